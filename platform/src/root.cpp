// The machine root, its directory map, and path conversion.
#include "platform/root.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDirectoryMap[] = {
    "Windows",
    "Windows/System32",
    "Windows/System32/spool/drivers/x64/3",
    "ProgramData",
    "AppData/Local",
    "registry",
    "spool",
    "objects",
};

// $HOME, else the password database's entry for this user. With neither the
// root lands under "/", where an ordinary user cannot create it: every later
// file operation then fails visibly instead of writing somewhere unexpected.
fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    return "/";
}

fs::path RootFromEnvironment() {
    const char* env = std::getenv("QZ_ROOT");
    fs::path root = (env != nullptr && *env != '\0') ? fs::path(env)
                                                     : HomeDirectory() / ".local/share/qzk8n";
    std::error_code ec;
    if (fs::path absolute = fs::absolute(root, ec); !ec) root = std::move(absolute);
    std::string text = root.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Makes the directory map under `root` once per root and process; again if
// the root itself has gone (removed while the process ran).
void MakeDirectoryMap(const fs::path& root) {
    static std::mutex mutex;
    static std::set<std::string> made;
    std::lock_guard lock(mutex);
    std::error_code ec;
    if (made.count(root.native()) != 0 && fs::is_directory(root, ec)) return;
    bool complete = true;
    for (const char* dir : kDirectoryMap) {
        fs::create_directories(root / dir, ec);
        if (ec) complete = false;
    }
    if (complete) made.insert(root.native());
}

std::u16string ToUtf16(const fs::path& path) { return qz::Utf8ToUtf16(path.native()); }

std::FILE* OpenOsPath(const fs::path& path, const char* mode) {
    if (mode == nullptr || path.native().find('\0') != std::string::npos) {
        errno = EINVAL;
        return nullptr;
    }
    std::string withCloseOnExec = mode;
    if (withCloseOnExec.find('e') == std::string::npos) withCloseOnExec += 'e';
    return std::fopen(path.c_str(), withCloseOnExec.c_str());
}

}  // namespace

namespace qz {

fs::path MachineRoot() {
    fs::path root = RootFromEnvironment();
    MakeDirectoryMap(root);
    return root;
}

std::u16string CommonAppDataDir() { return ToUtf16(MachineRoot() / "ProgramData"); }

std::u16string LocalAppDataDir() { return ToUtf16(MachineRoot() / "AppData" / "Local"); }

fs::path OsPath(std::u16string_view path) {
    // Drive C: is the machine root: "C:\x" is <root>/x.
    const bool driveC = path.size() >= 3 && (path[0] == u'C' || path[0] == u'c') &&
                        path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    std::string name = Utf16ToUtf8(driveC ? path.substr(3) : path);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (driveC) return fs::path(MachineRoot().native() + (name.empty() ? "" : "/" + name));
    return fs::path(std::move(name));
}

fs::path OsPathA(std::string_view ansiPath) { return OsPath(AnsiToUtf16(ansiPath)); }

std::optional<std::string> AnsiPathOf(std::u16string_view path) {
    const auto inCodePage = [](const std::u16string& text) -> std::optional<std::string> {
        std::string ansi = Utf16ToAnsi(text);
        if (AnsiToUtf16(ansi) != text) return std::nullopt;
        return ansi;
    };
    const std::string name = OsPath(path).native();
    if (std::optional<std::string> plain = inCodePage(Utf8ToUtf16(name))) return plain;
    // OsPath puts the root's text in place of "C:", so the root's text in
    // front of a separator turns back into "C:" exactly.
    const std::string root = RootFromEnvironment().native();
    if (root == "/" || name.size() <= root.size() || name.compare(0, root.size(), root) != 0 ||
        name[root.size()] != '/') {
        return std::nullopt;
    }
    std::u16string windows = u"C:\\" + Utf8ToUtf16(std::string_view(name).substr(root.size() + 1));
    std::replace(windows.begin(), windows.end(), u'/', u'\\');
    return inCodePage(windows);
}

}  // namespace qz

namespace win {

std::u16string GetWindowsDirectory() { return ToUtf16(qz::MachineRoot() / "Windows"); }

std::u16string GetSystemDirectory() {
    return ToUtf16(qz::MachineRoot() / "Windows" / "System32");
}

std::FILE* FileOpenA(std::string_view ansiPath, const char* mode) {
    return OpenOsPath(qz::OsPathA(ansiPath), mode);
}

std::FILE* FileOpenW(std::u16string_view path, const char* mode) {
    return OpenOsPath(qz::OsPath(path), mode);
}

}  // namespace win
