#include "script_log.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/text.h"

namespace ui::detail {

namespace {

// The two box types the layer shows without naming them.
constexpr UINT kAbortRetryIgnore = 0x2;
constexpr UINT kCancelTryContinue = 0x6;

// The buttons a message box of `type` shows, as its user reads them.
const char* ButtonNames(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return "OK";
        case MB_OKCANCEL: return "OK, Cancel";
        case kAbortRetryIgnore: return "Abort, Retry, Ignore";
        case MB_YESNOCANCEL: return "Yes, No, Cancel";
        case MB_YESNO: return "Yes, No";
        case MB_RETRYCANCEL: return "Retry, Cancel";
        case kCancelTryContinue: return "Cancel, Try Again, Continue";
    }
    return "OK";
}

std::mutex g_mutex;

// The log file, opened for appending on first use; null without the variable.
std::ofstream* LogFile() {
    static std::ofstream* const file = []() -> std::ofstream* {
        const char* path = std::getenv("QZ_UI_SCRIPT_LOG");
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        static std::ofstream out(path, std::ios::app);
        return &out;
    }();
    return file;
}

void Append(const std::string& text) {
    const std::lock_guard lock(g_mutex);
    if (std::ofstream* file = LogFile(); file != nullptr && *file) {
        *file << text << std::flush;
    }
}

}  // namespace

std::string DescribeMessageBox(std::u16string_view text, UINT type, std::string_view prefix) {
    std::string out;
    std::istringstream lines(qz::Utf16ToUtf8(text));
    std::string label = "  text: ";
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out += std::string(prefix) + label + line + "\n";
        label = "        ";
    }
    out += std::string(prefix) + "  buttons: " + ButtonNames(type) + "\n";
    return out;
}

void LogMessageBox(std::u16string_view caption, std::u16string_view text, UINT type) {
    if (LogFile() != nullptr) {
        Append("message box '" + qz::Utf16ToUtf8(caption) + "'\n" + DescribeMessageBox(text, type, ""));
    }
}

void LogPage(int templateId, std::u16string_view caption) {
    if (LogFile() != nullptr) {
        Append("page " + std::to_string(templateId) + " '" + qz::Utf16ToUtf8(caption) + "'\n");
    }
}

void LogText(const std::string& line) {
    if (LogFile() != nullptr) {
        Append(line + "\n");
    }
}

}  // namespace ui::detail
