// The machine root, its directory map, and path conversion.
#include "platform/root.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/text.h"
#include "root_check.h"
#include "user_db.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDirectoryMap[] = {
    "Windows",
    "Windows/System32",
    "Windows/System32/spool",
    "Windows/System32/spool/drivers",
    "Windows/System32/spool/drivers/x64",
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
    const std::optional<qz::user_db::User> user = qz::user_db::UserOf(::getuid());
    return user && !user->home.empty() ? fs::path(user->home) : fs::path("/");
}

// The root as given: $QZ_ROOT or the default, absolute and lexically
// normal, without a trailing separator.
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

// A root that another user could change under the programs is not used: the
// process says which folder and what is wrong, and ends, as a careful
// program refuses a key in a folder others may write.
[[noreturn]] void Refuse(const fs::path& root, const qz::root_check::Refusal& refusal) {
    const std::string words = std::string(program_invocation_short_name) + ": refusing the machine root " +
                              root.string() + ": " + refusal.subject + " " + refusal.problem + "; " +
                              refusal.remedy + "\n";
    std::fflush(stdout);
    std::fputs(words.c_str(), stderr);
    // No exit handlers: other threads may be running in the process.
    std::_Exit(1);
}

// The roots taken in this process: each root as given, and where it led.
// The rest of the process uses that path, so that a link on the way
// changed later changes nothing it opens.
struct TakenRoots {
    std::mutex mutex;
    std::map<std::string, fs::path> roots;
};

TakenRoots& Taken() {
    static TakenRoots taken;
    return taken;
}

// The root `given` leads to, taken (checked, its directory map made) once
// per root and process; again if the root itself has gone (removed while
// the process ran). A root that is refused ends the process.
fs::path ResolvedRoot(const fs::path& given) {
    TakenRoots& taken = Taken();
    std::lock_guard lock(taken.mutex);
    std::error_code ec;
    if (auto known = taken.roots.find(given.native());
        known != taken.roots.end() && fs::is_directory(known->second, ec)) {
        return known->second;
    }
    const qz::root_check::Taken now = qz::root_check::TakeRoot(given, kDirectoryMap);
    if (now.refusal) Refuse(given, *now.refusal);
    if (now.complete) taken.roots[given.native()] = now.root;
    return now.root;
}

// Where `given` led when this process took it, without taking it.
std::optional<fs::path> KnownRoot(const fs::path& given) {
    TakenRoots& taken = Taken();
    std::lock_guard lock(taken.mutex);
    auto known = taken.roots.find(given.native());
    if (known == taken.roots.end()) return std::nullopt;
    return known->second;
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

fs::path MachineRoot() { return ResolvedRoot(RootFromEnvironment()); }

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
    // front of a separator turns back into "C:" exactly: the root as it was
    // taken, or as given (which leads to the same folder). Neither takes
    // the root.
    const fs::path given = RootFromEnvironment();
    for (const std::optional<fs::path>& candidate : {KnownRoot(given), std::optional<fs::path>(given)}) {
        if (!candidate) continue;
        const std::string& root = candidate->native();
        if (root == "/" || name.size() <= root.size() || name.compare(0, root.size(), root) != 0 ||
            name[root.size()] != '/') {
            continue;
        }
        std::u16string windows = u"C:\\" + Utf8ToUtf16(std::string_view(name).substr(root.size() + 1));
        std::replace(windows.begin(), windows.end(), u'/', u'\\');
        return inCodePage(windows);
    }
    return std::nullopt;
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
