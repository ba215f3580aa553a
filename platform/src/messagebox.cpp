// The process's message-box entry.
#include "platform/messagebox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace qz {
namespace {

std::mutex gMutex;
MessageBoxEntry& Entry() {
    static MessageBoxEntry entry;
    return entry;
}

}  // namespace

MessageBoxEntry ReplaceMessageBoxEntry(MessageBoxEntry entry) {
    std::lock_guard lock(gMutex);
    std::swap(Entry(), entry);
    return entry;
}

}  // namespace qz

namespace win {

int MessageBoxW(void* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t type) {
    qz::MessageBoxEntry entry;
    {
        std::lock_guard lock(qz::gMutex);
        entry = qz::Entry();
    }
    if (entry) return entry(owner, text, caption, type);
    // No box can be shown: the text goes to standard error on one line.
    std::string line = qz::Utf16ToUtf8(caption) + ": " + qz::Utf16ToUtf8(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return IDOK_ANSWER;
}

}  // namespace win
