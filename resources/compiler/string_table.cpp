#include "string_table.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "platform/text.h"

namespace qzrc {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number not above 65535.
std::optional<std::uint16_t> ParseUint16(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 0xFFFF) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint16_t>(value);
}

// The converter replaces every ill-formed sequence with U+FFFD, so valid
// UTF-8 is exactly what survives the round trip unchanged.
bool IsValidUtf8(std::string_view text) { return qz::Utf16ToUtf8(qz::Utf8ToUtf16(text)) == text; }

// The whole UTF-8 character starting at `pos`, for messages.
std::string_view CharacterAt(std::string_view text, std::size_t pos) {
    std::size_t end = pos + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return text.substr(pos, end - pos);
}

class LineParser {
public:
    LineParser(const std::filesystem::path& path, std::size_t lineNumber, std::string_view line,
               Diagnostics& diagnostics)
        : path_(path), lineNumber_(lineNumber), line_(line), diagnostics_(diagnostics) {}

    // The entry of the line; std::nullopt for a blank or comment line and
    // after a fault, which is reported.
    std::optional<StringEntry> parse() {
        skipBlanks();
        if (atEnd() || peek() == '#') {
            return std::nullopt;
        }
        const std::size_t idStart = pos_;
        while (!atEnd() && IsDigit(peek())) {
            ++pos_;
        }
        const std::string_view digits = line_.substr(idStart, pos_ - idStart);
        if (digits.empty()) {
            return fail("expected a string id (a decimal number) at the start of the entry");
        }
        const auto id = ParseUint16(digits);
        if (!id) {
            return fail("string id " + std::string(digits) + " is out of range (0-65535)");
        }
        skipBlanks();
        if (atEnd() || peek() != '"') {
            return fail("expected a quoted text after string id " + std::string(digits));
        }
        ++pos_;
        std::string text;
        if (!readQuoted(text)) {
            return std::nullopt;
        }
        skipBlanks();
        if (!atEnd() && peek() != '#') {
            return fail("unexpected characters after the closing quote");
        }
        std::u16string utf16 = qz::Utf8ToUtf16(text);
        if (utf16.size() > kMaxTextUnits) {
            return fail("the text of string id " + std::to_string(*id) + " has " + std::to_string(utf16.size()) +
                        " UTF-16 units; at most " + std::to_string(kMaxTextUnits) + " can be loaded");
        }
        return StringEntry{*id, std::move(utf16), lineNumber_};
    }

private:
    bool atEnd() const { return pos_ >= line_.size(); }
    char peek() const { return line_[pos_]; }
    void skipBlanks() {
        while (!atEnd() && IsBlank(peek())) {
            ++pos_;
        }
    }

    std::nullopt_t fail(const std::string& message) {
        diagnostics_.error(path_, lineNumber_, message);
        return std::nullopt;
    }

    // Reads up to the closing quote, resolving escapes.
    bool readQuoted(std::string& text) {
        while (!atEnd()) {
            const char c = line_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            if (atEnd()) {
                break;
            }
            const char escaped = peek();
            switch (escaped) {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                default:
                    fail("unknown escape sequence '\\" + std::string(CharacterAt(line_, pos_)) +
                         "' (known: \\\" \\\\ \\n \\t)");
                    return false;
            }
            ++pos_;
        }
        fail("the text has no closing quote");
        return false;
    }

    const std::filesystem::path& path_;
    std::size_t lineNumber_;
    std::string_view line_;
    Diagnostics& diagnostics_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<StringTable> ReadStringTable(const std::filesystem::path& path, Diagnostics& diagnostics) {
    const std::size_t errorsBefore = diagnostics.messages().size();
    StringTable table{path, 0, {}};

    const auto language = path.extension() == ".txt" ? ParseUint16(path.stem().string()) : std::nullopt;
    if (!language) {
        diagnostics.error(path, 0, "a string table is named <language id>.txt (0-65535)");
        return std::nullopt;
    }
    table.language = *language;

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(path, 0, "cannot open the file");
        return std::nullopt;
    }
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        diagnostics.error(path, 0, "cannot read the file");
        return std::nullopt;
    }

    std::string_view rest = content;
    if (rest.starts_with(kUtf8Bom)) {
        rest.remove_prefix(kUtf8Bom.size());
    }
    std::map<std::uint16_t, std::size_t> firstLineOfId;
    for (std::size_t lineNumber = 1; !rest.empty(); ++lineNumber) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!IsValidUtf8(line)) {
            diagnostics.error(path, lineNumber, "the line is not valid UTF-8");
            continue;
        }
        LineParser parser(path, lineNumber, line, diagnostics);
        auto entry = parser.parse();
        if (!entry) {
            continue;
        }
        const auto [first, inserted] = firstLineOfId.emplace(entry->id, lineNumber);
        if (!inserted) {
            diagnostics.error(path, lineNumber,
                              "duplicate string id " + std::to_string(entry->id) + " (first at line " +
                                  std::to_string(first->second) + ")");
            continue;
        }
        table.entries.push_back(std::move(*entry));
    }

    if (diagnostics.messages().size() != errorsBefore) {
        return std::nullopt;
    }
    return table;
}

}  // namespace qzrc
