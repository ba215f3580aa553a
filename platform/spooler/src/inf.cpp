/*
 * Parses driver INF text into sections of key lines. ParseInf decodes the bytes (UTF-16LE when
 * they open with FF FE, UTF-8 otherwise), splits them at line feeds, trims each line and skips
 * blank and ';' lines. A bracketed line opens a section; any other line is split at its first '='
 * outside quotes, and SplitValues turns each side into unquoted, trimmed values. A single
 * malformed line makes the whole parse return nullopt rather than being skipped. Find on a section
 * or on the file is a case-insensitive linear search returning the first match, so a repeated name
 * later in the file is never found.
 */
#include "inf.h"

#include "platform/text.h"

namespace qz::spooler {

namespace {

// Only space, tab and CR are trimmed; CR matters because lines are split at LF alone, so CRLF
// lines lose their CR here.
std::u16string Trim(std::u16string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\r')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\r')) --e;
    return std::u16string(s.substr(b, e - b));
}

// Splits at commas outside quotes and drops a comment outside quotes; quotes
// are removed ("" inside quotes stands for one quote).
std::optional<std::vector<std::u16string>> SplitValues(std::u16string_view text) {
    std::vector<std::u16string> out;
    std::u16string current;
    bool quoted = false;
    // Tells an empty text from one empty value: "" gives no values, a lone `""` gives one empty
    // value, and "a," gives {"a", ""}.
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes yields one quote character and consumes both.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    current.push_back(u'"');
                    ++i;
                } else {
                    // Text after a closing quote joins the same value: `"a b"c` gives "a bc". The
                    // whole value is trimmed afterwards, so spaces just inside quotes at its edges
                    // are lost.
                    quoted = false;
                }
            } else {
                current.push_back(c);
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u';') {
            // A ';' outside quotes ends the line; the value collected so far is still kept below.
            break;
        } else if (c == u',') {
            out.push_back(Trim(current));
            current.clear();
        } else {
            current.push_back(c);
            any = true;
        }
    }
    // An unclosed quote fails the whole line and so the whole parse.
    if (quoted) return std::nullopt;
    if (any || !out.empty()) out.push_back(Trim(current));
    return out;
}

}  // namespace

const InfLine* InfSection::Find(std::u16string_view key) const {
    for (const auto& line : lines) {
        if (EqualsNoCase(line.key, key)) return &line;
    }
    return nullptr;
}

const InfSection* Inf::Find(std::u16string_view name) const {
    for (const auto& section : sections) {
        if (EqualsNoCase(section.name, name)) return &section;
    }
    return nullptr;
}

std::optional<Inf> ParseInf(std::string_view bytes) {
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // An odd byte count fails; each pair is read low byte first.
        if (bytes.size() % 2 != 0) return std::nullopt;
        for (std::size_t i = 2; i < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
    } else {
        // A UTF-8 byte-order mark is dropped. Any U+FFFD in the decoded text rejects the file,
        // including one actually written in it.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        text = Utf8ToUtf16(bytes);
        if (text.find(u'\uFFFD') != std::u16string::npos) return std::nullopt;
    }
    Inf inf;
    std::size_t start = 0;
    // `<=` also processes the text after the last line feed; when the text ends in a line feed,
    // that last pass sees an empty line and skips it.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = Trim(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == u';') continue;
        if (line[0] == u'[') {
            // Text after the first ']' is ignored; duplicate section names are kept, but Find only
            // ever returns the first.
            std::size_t close = line.find(u']');
            if (close == std::u16string::npos) return std::nullopt;
            inf.sections.push_back({Trim(std::u16string_view(line).substr(1, close - 1)), {}});
            continue;
        }
        // A key line before any header fails the parse.
        if (inf.sections.empty()) return std::nullopt;
        // The key ends at the first '=' outside quotes.
        std::size_t eq = std::u16string::npos;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == u'"') quoted = !quoted;
            if (line[i] == u'=' && !quoted) {
                eq = i;
                break;
            }
        }
        if (eq == std::u16string::npos) return std::nullopt;
        auto key = SplitValues(std::u16string_view(line).substr(0, eq));
        auto values = SplitValues(std::u16string_view(line).substr(eq + 1));
        // The key side must give exactly one value: "=x" (no values) and "a,b=x" (two) both fail.
        if (!key || key->size() != 1 || !values) return std::nullopt;
        inf.sections.back().lines.push_back({(*key)[0], std::move(*values)});
    }
    return inf;
}

}  // namespace qz::spooler
