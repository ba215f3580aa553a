// The hive: key tree, text form and the locked file.
#include "hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/error_detail.h"
#include "platform/file_lock.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/registry.h"
#include "platform/replace_file.h"
#include "platform/text.h"
#include "platform/text_bounds.h"
#include "platform/winerror.h"

namespace qz::registry {

// ---- Key tree -------------------------------------------------------------------

Key* Key::FindSubkey(std::u16string_view wanted) {
    for (Key& k : subkeys) {
        if (EqualsNoCase(k.name, wanted)) return &k;
    }
    return nullptr;
}

Key& Key::SubkeyOrAdd(std::u16string_view wanted, bool* created) {
    auto at = std::lower_bound(subkeys.begin(), subkeys.end(), wanted,
                               [](const Key& k, std::u16string_view n) {
                                   return CompareNoCase(k.name, n) < 0;
                               });
    const bool found = at != subkeys.end() && EqualsNoCase(at->name, wanted);
    if (created != nullptr) *created = !found;
    if (found) return *at;
    Key fresh;
    fresh.name = std::u16string(wanted);
    return *subkeys.insert(at, std::move(fresh));
}

Value* Key::FindValue(std::u16string_view wanted) {
    for (Value& v : values) {
        if (EqualsNoCase(v.name, wanted)) return &v;
    }
    return nullptr;
}

void Key::SetValue(std::u16string_view valueName, std::uint32_t type,
                   std::vector<std::uint8_t> data) {
    if (Value* v = FindValue(valueName)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(Value{std::u16string(valueName), type, std::move(data)});
}

bool Key::DeleteValue(std::u16string_view valueName) {
    auto it = std::find_if(values.begin(), values.end(), [&](const Value& v) {
        return EqualsNoCase(v.name, valueName);
    });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

bool IsValidName(std::u16string_view name) {
    return std::none_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20; });
}

// ---- Text form ------------------------------------------------------------------

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsSpace(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to maxDigits hex digits and nothing else.
bool ParseHexNumber(std::string_view s, std::size_t maxDigits, std::uint64_t* out) {
    if (s.empty() || s.size() > maxDigits) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    *out = v;
    return true;
}

std::vector<std::uint8_t> LittleEndian(std::uint64_t v, std::size_t bytes) {
    std::vector<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return out;
}

std::uint64_t FromLittleEndian(const std::vector<std::uint8_t>& data) {
    std::uint64_t v = 0;
    for (std::size_t i = data.size(); i-- > 0;) v = (v << 8) | data[i];
    return v;
}

// A quoted text at the start of `s` ("..." with \" and \\), consumed from `s`.
bool ParseQuoted(std::string_view& s, std::u16string* out) {
    if (s.empty() || s.front() != '"') return false;
    std::string utf8;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            *out = Utf8ToUtf16(utf8);
            return true;
        }
        if (c == '\\') {
            if (++i == s.size() || (s[i] != '"' && s[i] != '\\')) return false;
            utf8.push_back(s[i]);
        } else {
            utf8.push_back(c);
        }
    }
    return false;  // no closing quote
}

std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);  // terminator
    out.push_back(0);
    return out;
}

// "01,02,ff" (possibly empty; spaces allowed around the commas).
bool ParseHexBytes(std::string_view s, std::vector<std::uint8_t>* out) {
    out->clear();
    s = Trim(s);
    if (s.empty()) return true;
    while (true) {
        const std::size_t comma = s.find(',');
        const std::string_view item = Trim(s.substr(0, comma));
        std::uint64_t byte = 0;
        if (item.size() != 2 || !ParseHexNumber(item, 2, &byte)) return false;
        out->push_back(static_cast<std::uint8_t>(byte));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

bool ParseData(std::string_view s, Value* value) {
    std::uint64_t number = 0;
    if (!s.empty() && s.front() == '"') {
        std::u16string text;
        if (!ParseQuoted(s, &text) || !Trim(s).empty()) return false;
        value->type = win::REG_SZ;
        value->data = Utf16Bytes(text);
        return true;
    }
    if (s.starts_with("dword:")) {
        if (!ParseHexNumber(s.substr(6), 8, &number)) return false;
        value->type = win::REG_DWORD;
        value->data = LittleEndian(number, 4);
        return true;
    }
    if (s.starts_with("qword:")) {
        if (!ParseHexNumber(s.substr(6), 16, &number)) return false;
        value->type = win::REG_QWORD;
        value->data = LittleEndian(number, 8);
        return true;
    }
    if (s.starts_with("hex(")) {
        const std::size_t close = s.find("):");
        if (close == std::string_view::npos || !ParseHexNumber(s.substr(4, close - 4), 8, &number)) {
            return false;
        }
        value->type = static_cast<std::uint32_t>(number);
        return ParseHexBytes(s.substr(close + 2), &value->data);
    }
    return false;
}

// Adds the value of a value line to `key`: nullptr, or what is wrong.
const char* ParseValueLine(std::string_view line, Key* key) {
    Value value;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!ParseQuoted(line, &value.name) || !IsValidName(value.name)) {
        return "a value line without a valid quoted name or '@'";
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') return "a value name without '='";
    if (!ParseData(Trim(line.substr(1)), &value)) return "value data that does not parse";
    // Named twice: which one holds?
    if (key->FindValue(value.name) != nullptr) return "a value named twice in one key";
    key->values.push_back(std::move(value));
    return nullptr;
}

// The key a header names, made along the way into `*key`: nullptr, or what
// is wrong with the header.
const char* ParseHeader(std::string_view line, Key* root, Key** key) {
    if (line.size() < 2 || line.back() != ']') return "a key header without its closing ']'";
    const std::u16string path = Utf8ToUtf16(line.substr(1, line.size() - 2));
    *key = root;
    if (path.empty()) return nullptr;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(u'\\', start);
        const std::u16string_view part =
            std::u16string_view(path).substr(start, end == std::u16string::npos ? end : end - start);
        if (part.empty() || !IsValidName(part)) return "a key header with an empty or invalid key name";
        *key = &(*key)->SubkeyOrAdd(part);
        if (end == std::u16string::npos) return nullptr;
        start = end + 1;
    }
}

void AppendQuoted(std::string& out, std::u16string_view text) {
    out.push_back('"');
    for (char c : Utf16ToUtf8(text)) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// The text of a REG_SZ whose bytes are exactly UTF-16LE text and one
// terminator, holding no other NUL, no line break and no unpaired surrogate;
// anything else goes out as hex so that its bytes come back unchanged.
std::optional<std::u16string> PlainText(const Value& v) {
    if (v.type != win::REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i + 2 < v.data.size(); i += 2) {
        text.push_back(static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8)));
    }
    if (v.data[v.data.size() - 2] != 0 || v.data.back() != 0) return std::nullopt;
    for (char16_t c : text) {
        if (c == 0 || c == u'\n' || c == u'\r') return std::nullopt;
    }
    if (Utf8ToUtf16(Utf16ToUtf8(text)) != text) return std::nullopt;  // unpaired surrogate
    return text;
}

void AppendValue(std::string& out, const Value& v) {
    if (v.name.empty()) out += '@';
    else AppendQuoted(out, v.name);
    out += '=';
    char number[32];
    if (v.type == win::REG_DWORD && v.data.size() == 4) {
        std::snprintf(number, sizeof number, "dword:%08llx",
                      static_cast<unsigned long long>(FromLittleEndian(v.data)));
        out += number;
    } else if (v.type == win::REG_QWORD && v.data.size() == 8) {
        std::snprintf(number, sizeof number, "qword:%016llx",
                      static_cast<unsigned long long>(FromLittleEndian(v.data)));
        out += number;
    } else if (auto text = PlainText(v)) {
        AppendQuoted(out, *text);
    } else {
        std::snprintf(number, sizeof number, "hex(%x):", v.type);
        out += number;
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            std::snprintf(number, sizeof number, i == 0 ? "%02x" : ",%02x", v.data[i]);
            out += number;
        }
    }
    out += '\n';
}

// A key gets a header when it has values, or when nothing else would show
// that it exists (an empty key); a header of a subkey names the keys above it.
void AppendKey(std::string& out, const Key& key, const std::u16string& path) {
    if (!key.values.empty() || (!path.empty() && key.subkeys.empty())) {
        out += '[';
        out += Utf16ToUtf8(path);
        out += "]\n";
        for (const Value& v : key.values) AppendValue(out, v);
        out += '\n';
    }
    for (const Key& sub : key.subkeys) {
        AppendKey(out, sub, path.empty() ? sub.name : path + u'\\' + sub.name);
    }
}

}  // namespace

std::optional<Key> ParseHive(std::string_view text, HiveProblem* problem) {
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    Key root;
    Key* current = nullptr;
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t eol = text.find('\n');
        const std::string_view raw = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const char* wrong = nullptr;
        const std::string_view line = Trim(raw);
        // A line far longer than any value makes is damage, refused before
        // its text is copied. Invalid UTF-8 would turn into U+FFFD and be
        // written back so: refuse it, comments included.
        if (raw.size() > kLongestTextLine) {
            wrong = "a line longer than any value makes";
        } else if (!IsUtf8(raw)) {
            wrong = "text that is not UTF-8";
        } else if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        } else if (line.front() == '[') {
            // Headers restart from the root, so `current` never outlives an
            // insertion into a subkey list.
            wrong = ParseHeader(line, &root, &current);
        } else if (current == nullptr) {
            wrong = "a value line before any key header";
        } else {
            wrong = ParseValueLine(line, current);
        }
        if (wrong != nullptr) {
            if (problem != nullptr) *problem = HiveProblem{number, wrong};
            return std::nullopt;
        }
    }
    return root;
}

std::string FormatHive(const Key& root) {
    std::string out;
    AppendKey(out, root, u"");
    return out;
}

// ---- The file -------------------------------------------------------------------

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::uint32_t ErrorFromErrno(int error) {
    return (error == EACCES || error == EPERM || error == EROFS) ? win::ERROR_ACCESS_DENIED
                                                                   : win::ERROR_REGISTRY_IO_FAILED;
}

// A reader sees the old hive or the new one, never a part; the new one is on
// the disk before it replaces the old.
std::uint32_t ReplaceFile(const std::filesystem::path& file, std::string_view text) {
    if (ReplaceFileContents(file, text, {.sync = true})) return win::ERROR_SUCCESS;
    return ErrorFromErrno(errno);
}

// The error of a hive's file (or its lock) that cannot be opened or read,
// the file noted as the cause.
std::uint32_t Unusable(const std::filesystem::path& file, int error) {
    const std::uint32_t code = ErrorFromErrno(error);
    NoteErrorDetail(code, "registry hive " + file.string() + ": " + std::generic_category().message(error));
    return code;
}

}  // namespace

std::uint32_t ReadHiveFile(const std::filesystem::path& file, Key* root) {
    std::string text;
    if (const int error = ReadWholeFile(file, &text); error == ENOENT) {
        *root = Key{};
        return win::ERROR_SUCCESS;
    } else if (error != 0) {
        return Unusable(file, error);
    }
    HiveProblem problem;
    std::optional<Key> parsed = ParseHive(text, &problem);
    if (!parsed) {
        NoteErrorDetail(win::ERROR_BADDB, "registry hive " + file.string() + ", line " +
                                              std::to_string(problem.line) + ": " + problem.what);
        return win::ERROR_BADDB;
    }
    *root = std::move(*parsed);
    return win::ERROR_SUCCESS;
}

std::uint32_t UpdateHiveFile(const std::filesystem::path& file, const HiveEdit& edit) {
    // The lock lives in a file of its own: the hive itself is replaced by
    // rename, and a lock on a replaced inode would exclude nobody.
    // It is private like the hive: a lock that others could open, others
    // could hold.
    const std::string lockName = file.native() + ".lock";
    FileDescriptor lock(OpenPrivateFile(lockName, O_RDWR | O_CREAT));
    if (lock.get() < 0) return Unusable(lockName, errno);
    std::string words;
    if (const int error = LockWithinBound(lock.get(), lockName, &words); error != 0) {
        const std::uint32_t code = ErrorFromErrno(error);
        NoteErrorDetail(code, "registry hive " + file.string() + ": " + words);
        return code;
    }
    Key root;
    if (const std::uint32_t rc = ReadHiveFile(file, &root); rc != win::ERROR_SUCCESS) return rc;
    bool changed = false;
    if (const std::uint32_t rc = edit(root, changed); rc != win::ERROR_SUCCESS || !changed) {
        return rc;
    }
    return ReplaceFile(file, FormatHive(root));  // closing `lock` then releases it
}

}  // namespace qz::registry
