#include "old_packages.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "names.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace drvsetup {

namespace fs = std::filesystem;

namespace {

// As much of a file's start as a first line with a word of kMaxFirstWord
// characters can take, with room to tell a longer word: in UTF-16 two bytes
// a character, in UTF-8 up to three, behind blanks of any length.
constexpr std::size_t kReadLimit = 64 * 1024;

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string Decode(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return text;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return qz::Utf8ToUtf16(bytes.substr(3));
    }
    return qz::AnsiToUtf16(bytes);
}

// True for "oem*.inf" matched as the system matches names: without regard
// to case.
bool IsOemInfName(const std::u16string& name) {
    if (name.size() < 7) return false;
    return qz::EqualsNoCase(std::u16string_view(name).substr(0, 3), u"oem") &&
           qz::EqualsNoCase(std::u16string_view(name).substr(name.size() - 4), u".inf");
}

std::string ReadStart(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(kReadLimit, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

std::optional<std::u16string> FirstLineWord(std::string_view bytes) {
    std::u16string text = Decode(bytes);
    const std::size_t end = text.find(u'\n');
    if (end != std::u16string::npos) text.resize(end + 1);
    if (text.empty() || text[0] != u';') return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !IsBlank(text[j]) && text[j] != u'\0') ++j;
    if (j == i || j - i > kMaxFirstWord) return std::nullopt;
    return text.substr(i, j - i);
}

void UninstallOldPackages() {
    const std::u16string windows = win::GetWindowsDirectory();
    if (windows.empty()) return;
    const std::u16string infDir = windows + u"\\inf";
    std::error_code ec;
    fs::directory_iterator it(qz::OsPath(infDir), ec);
    if (ec) return;
    std::vector<std::u16string> ours;
    for (const auto& entry : it) {
        const std::u16string name = qz::Utf8ToUtf16(entry.path().filename().native());
        if (!IsOemInfName(name) || entry.is_directory(ec)) continue;
        const auto word = FirstLineWord(ReadStart(entry.path()));
        if (word && *word == kPackageName) ours.push_back(infDir + u"\\" + name);
    }
    for (const auto& path : ours) {
        win::BOOL reboot = 0;
        win::DiUninstallDriverW(nullptr, path.c_str(), 0, &reboot);
    }
}

}  // namespace drvsetup
