// The machine root, its directory map, and path conversion.
#include "platform/root.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/private_files.h"
#include "platform/text.h"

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

// The password database's entry for `uid`: calls `take` with it when there
// is one.
template <typename Take>
void WithUserEntry(uid_t uid, Take take) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) take(*found);
}

// $HOME, else the password database's entry for this user. With neither the
// root lands under "/", where an ordinary user cannot create it: every later
// file operation then fails visibly instead of writing somewhere unexpected.
fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    fs::path home = "/";
    WithUserEntry(getuid(), [&](const passwd& entry) {
        if (entry.pw_dir != nullptr && *entry.pw_dir != '\0') home = entry.pw_dir;
    });
    return home;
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

// "alice (uid 1000)", or the number alone for a user the database lacks.
std::string UserName(uid_t uid) {
    std::string name;
    WithUserEntry(uid, [&](const passwd& entry) {
        if (entry.pw_name != nullptr) name = entry.pw_name;
    });
    const std::string number = "uid " + std::to_string(uid);
    return name.empty() ? number : name + " (" + number + ")";
}

// What is wrong with `folder` as the root (`holder` false) or as the folder
// holding it; nullopt when nothing, or when it is not there (it is made
// then, by this user). The folder holding the root may be root's own, as
// system folders are, and may be open to all when sticky (as /tmp is): no
// one can take or replace a folder of another user's in it.
std::optional<std::string> FolderProblem(const fs::path& folder, bool holder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return std::string("cannot be looked at: ") + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "is not a folder";
    const uid_t me = ::geteuid();
    if (st.st_uid != me && !(holder && st.st_uid == 0)) {
        return "belongs to " + UserName(st.st_uid) + ", not to " + UserName(me);
    }
    const bool group = (st.st_mode & S_IWGRP) != 0, others = (st.st_mode & S_IWOTH) != 0;
    if ((group || others) && !(holder && (st.st_mode & S_ISVTX) != 0)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is writable by ") + (group && others ? "group and others" : group ? "group" : "others") +
               " (mode " + mode + ")";
    }
    return std::nullopt;
}

// A root that another user could change under the programs is not used: the
// process says which folder and what is wrong, and ends, as a careful
// program refuses a key in a folder others may write.
[[noreturn]] void Refuse(const fs::path& root, const fs::path& folder, const std::string& problem) {
    std::string words = std::string(program_invocation_short_name) + ": refusing the machine root " + root.string() +
                        ": ";
    words += folder == root ? "it " : "the folder holding it, " + folder.string() + ", ";
    words += problem +
             "; the root and the folder holding it must be the user's own and closed to writing by others: "
             "set QZ_ROOT to such a folder, or change the owner or mode of this one\n";
    std::fflush(stdout);
    std::fputs(words.c_str(), stderr);
    // No exit handlers: other threads may be running in the process.
    std::_Exit(1);
}

// Refuses the root when it or the folder holding it is unsafe; makes the
// root and the folders on the way to it when missing.
void CheckAndMakeRoot(const fs::path& root) {
    const fs::path holder = root.parent_path();
    if (!holder.empty() && holder != root) {
        if (auto problem = FolderProblem(holder, true)) Refuse(root, holder, *problem);
    }
    if (auto problem = FolderProblem(root, false)) Refuse(root, root, *problem);
    std::error_code ec;
    qz::MakePrivateFolders(root, ec);
}

// Checks the root and makes its directory map, once per root and process;
// again if the root itself has gone (removed while the process ran). Every
// folder is private (0700); one an earlier version made open to others is
// tightened.
void MakeDirectoryMap(const fs::path& root) {
    static std::mutex mutex;
    static std::set<std::string> made;
    std::lock_guard lock(mutex);
    std::error_code ec;
    if (made.count(root.native()) != 0 && fs::is_directory(root, ec)) return;
    CheckAndMakeRoot(root);
    bool complete = true;
    for (const char* dir : kDirectoryMap) {
        if (!qz::MakePrivateFolders(root / dir, ec)) complete = false;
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
