// The bounds of the programs' text files.
#include "platform/text_bounds.h"

#include "platform/text.h"

namespace qz {

namespace {

constexpr std::size_t kShortMessage = 200;

std::string LineTooLong(std::size_t length) {
    return "a line of " + std::to_string(length) + " bytes, more than the " + std::to_string(kLongestTextLine) +
           " a line may have";
}

}  // namespace

std::string JsonBoundsProblem(std::string_view text, std::size_t* lineOf) {
    std::size_t ignored = 0;
    std::size_t& line = lineOf != nullptr ? *lineOf : ignored;
    // Brackets count only outside strings; a backslash in a string escapes
    // the character after it.
    std::size_t depth = 0;
    line = 1;
    std::size_t lineStart = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (i - lineStart > kLongestTextLine) return LineTooLong(i - lineStart);
            ++line;
            lineStart = i + 1;
        } else if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepestJsonNesting) {
                return "nesting deeper than " + std::to_string(kDeepestJsonNesting) + " levels";
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    if (text.size() - lineStart > kLongestTextLine) return LineTooLong(text.size() - lineStart);
    return {};
}

std::string ShortMessage(std::string_view message) {
    // Bytes that are not UTF-8 would reach a terminal as they are.
    const std::string utf8 = IsUtf8(message) ? std::string() : Utf16ToUtf8(Utf8ToUtf16(message));
    if (!utf8.empty()) message = utf8;
    std::string out;
    const bool cut = message.size() > kShortMessage;
    for (const char c : message.substr(0, cut ? kShortMessage - 3 : message.size())) {
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    if (cut) {
        // A cut inside a UTF-8 character drops the bytes of it that came.
        std::size_t lead = out.size();
        while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const auto b = static_cast<unsigned char>(out[lead - 1]);
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (out.size() - (lead - 1) < length) out.resize(lead - 1);
        }
        out += "...";
    }
    return out;
}

}  // namespace qz
