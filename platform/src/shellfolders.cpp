// Shell folders and temporary file names.
#include "platform/shellfolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/winerror.h"

namespace win {
namespace {

// The next number to try: seeded once from the process id and the time, so
// two processes rarely start at the same number; 0 is never used.
std::uint32_t NextNumber() {
    static std::atomic<std::uint32_t> next{static_cast<std::uint32_t>(
        ::getpid() ^ std::chrono::steady_clock::now().time_since_epoch().count())};
    std::uint32_t n = 0;
    while ((n = next.fetch_add(1) & 0xFFFFu) == 0) {
    }
    return n;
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
    for (std::uint32_t attempt = 0; attempt < 0xFFFFu; ++attempt) {
        const std::uint32_t number = NextNumber();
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
