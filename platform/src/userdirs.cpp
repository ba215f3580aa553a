// The documents folder and the removable-drive test.
#include "platform/userdirs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace fs = std::filesystem;

namespace qz {
namespace {

// Both pointers are null unless an override is active, and null means the real lookup runs. Each
// Scoped object points one of them at its own member and puts the previous value back when
// destroyed, so overrides nest like a stack.
std::atomic<const std::u16string*> gDocumentsOverride{nullptr};
std::atomic<const ScopedRemovableProbe::Probe*> gRemovableOverride{nullptr};

// Gives an empty string when HOME is unset, which DocumentsFolder answers with "/".
std::string Home() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// XDG_DOCUMENTS_DIR="$HOME/Documents": the value, quotes removed, a leading
// $HOME expanded. Empty when the line is missing or malformed.
std::string DocumentsFromUserDirs(const std::string& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the file is looked for
    // under "$HOME/.config".
    const fs::path config = (configHome != nullptr && *configHome == '/')
                                ? fs::path(configHome)
                                : fs::path(home) / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        // rfind(key, 0) tests whether the line starts with the key. Only the first matching line
        // is used, because the loop returns on it whatever its form.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            // substr(5) drops "$HOME", so "$HOME/Docs" with home "/home/a" gives "/home/a/Docs".
            // Any other value must already be absolute.
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            return {};
        }
        return value;
    }
    return {};
}

// Keeps a lone "/", so the root stays a path. "/home/a//" becomes "/home/a".
std::string TrimSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool SysfsRemovable(const fs::path& path) {
    struct stat st {};
    // Looks up the device holding the path's filesystem under /sys/dev/block by "major:minor".
    // canonical follows that link to the device's sysfs directory.
    if (::stat(path.c_str(), &st) != 0) return false;
    std::error_code ec;
    const fs::path device = fs::canonical(
        "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)),
        ec);
    if (ec) return false;
    if (ReadFirstLine(device / "removable") == "1") return true;
    // A partition: the disk it belongs to says it.
    if (fs::exists(device / "partition", ec)) {
        // A partition's sysfs directory sits inside its disk's directory, so the parent holds the
        // disk's "removable" flag.
        return ReadFirstLine(device.parent_path() / "removable") == "1";
    }
    return false;
}

}  // namespace

std::u16string DocumentsFolder() {
    // An override set by ScopedDocumentsFolder takes precedence over every lookup below.
    if (const std::u16string* folder = gDocumentsOverride.load()) return *folder;
    const std::string home = Home();
    if (home.empty()) return u"/";
    const std::string fromConfig = DocumentsFromUserDirs(home);
    // The order of choice is the configured folder if it exists, then $HOME/Documents, then home
    // itself, each without trailing slashes.
    if (IsDirectory(fromConfig)) return Utf8ToUtf16(TrimSlashes(fromConfig));
    const std::string documents = TrimSlashes(home) + "/Documents";
    if (IsDirectory(documents)) return Utf8ToUtf16(documents);
    return Utf8ToUtf16(TrimSlashes(home));
}

bool IsOnRemovableDrive(const fs::path& path) {
    // A probe installed by ScopedRemovableProbe replaces the sysfs test entirely.
    if (const ScopedRemovableProbe::Probe* probe = gRemovableOverride.load()) return (*probe)(path);
    return SysfsRemovable(path);
}

ScopedDocumentsFolder::ScopedDocumentsFolder(std::u16string folder)
    : folder_(std::move(folder)), previous_(gDocumentsOverride.exchange(&folder_)) {}

ScopedDocumentsFolder::~ScopedDocumentsFolder() { gDocumentsOverride.store(previous_); }

ScopedRemovableProbe::ScopedRemovableProbe(Probe probe)
    : probe_(std::move(probe)), previous_(gRemovableOverride.exchange(&probe_)) {}

ScopedRemovableProbe::~ScopedRemovableProbe() { gRemovableOverride.store(previous_); }

}  // namespace qz
