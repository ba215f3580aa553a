// Shell folders and temporary file names.
#include "platform/shellfolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/fileops.h"
#include "platform/random_seed.h"
#include "platform/root.h"
#include "platform/winerror.h"

namespace win {
namespace {

// The number after `number` among the 65535 a name can hold (0 is never
// used).
std::uint32_t After(std::uint32_t number) {
    const std::uint32_t next = (number + 1) & 0xFFFFu;
    return next == 0 ? 1 : next;
}

std::u16string NameFor(std::u16string_view directory, std::u16string_view prefix, std::uint32_t number) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string path(directory);
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    path += prefix.substr(0, 3);
    for (int shift = 12; shift >= 0; shift -= 4) path += kHex[(number >> shift) & 0xFu];
    path += u".tmp";
    return path;
}

}  // namespace

HRESULT SHGetFolderPathW(int csidl, std::u16string& path) {
    path.clear();
    if (csidl != CSIDL_LOCAL_APPDATA) return E_INVALIDARG;
    path = qz::LocalAppDataDir();
    return S_OK;
}

std::uint32_t GetTempFileNameW(std::u16string_view directory, std::u16string_view prefix,
                               std::uint32_t unique, std::u16string& path) {
    path.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(qz::OsPath(directory), ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (unique != 0) {
        path = NameFor(directory, prefix, unique & 0xFFFFu);
        return unique & 0xFFFFu;
    }
    // A random first number, so that two processes rarely try the same
    // names; then each next one while a name is taken.
    std::uint32_t number = qz::RandomSeed() & 0xFFFFu;
    if (number == 0) number = 1;
    for (std::uint32_t attempt = 0; attempt < 0xFFFFu; ++attempt, number = After(number)) {
        std::u16string candidate = NameFor(directory, prefix, number);
        const int fd = ::open(qz::OsPath(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            path = std::move(candidate);
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(qz::ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

}  // namespace win
