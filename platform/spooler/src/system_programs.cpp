// The layer's system libraries and programs, found beside libqzplatform.so.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common.h"
#include "platform/sysinfo.h"
#include "platform/text.h"

// Lets posix_spawn hand the child the same environment as this process.
extern char** environ;

namespace qz::spooler {

namespace {

// <directory of libqzplatform.so>/<fileName>; empty for a name with a path.
std::filesystem::path BesideThisLibrary(const char16_t* fileName) {
    // A name that is empty, holds a slash or backslash, or is "." or ".." is refused, so the
    // result can only name a file in the library's own folder.
    std::u16string name = Text(fileName);
    if (name.empty() || name.find_first_of(u"/\\") != std::u16string::npos || name == u"." ||
        name == u"..") {
        return {};
    }
    // The address of this function finds the module file that holds its code, so the path follows
    // the library wherever it was installed.
    std::filesystem::path self = Utf16ToUtf8(ModuleFileName(reinterpret_cast<const void*>(&BesideThisLibrary)));
    return self.parent_path() / Utf16ToUtf8(name);
}

}  // namespace

}  // namespace qz::spooler

namespace win {

using namespace qz::spooler;

HMODULE LoadSystemLibrary(const char16_t* fileName) {
    std::filesystem::path path = BesideThisLibrary(fileName);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at its first
    // call; RTLD_LOCAL keeps the library's symbols out of later lookups by other modules.
    void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
    return reinterpret_cast<HMODULE>(module);
}

void* GetSystemProcAddress(HMODULE module, const char* name) {
    void* f = module == nullptr || name == nullptr ? nullptr : ::dlsym(module, name);
    if (f == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return f;
}

// The program's exit status, or -1 with the last error set; a child ended by a signal also gives
// -1 but sets no error.
int RunSystemProgram(const char16_t* fileName, const std::vector<std::u16string>& arguments) {
    std::filesystem::path path = BesideThisLibrary(fileName);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    // argv[0] is the full path; argv points into these strings, so `args` must outlive the spawn.
    std::vector<std::string> args{path.native()};
    for (const auto& a : arguments) args.push_back(qz::Utf16ToUtf8(a));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    int status = 0;
    // A wait cut short by a signal (EINTR) is retried, so the child is still reaped and its status
    // read.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            SetLastError(ERROR_GEN_FAILURE);
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace win
