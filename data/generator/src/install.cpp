// Writing the set into a directory: each file under a temporary name beside
// its final one, then renamed into place.
#include <cerrno>
#include <cstring>

#include "platform/replace_file.h"
#include "refdata/refdata.h"

namespace qzdata {

namespace {

std::string Failure(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

std::string InstallOne(const std::filesystem::path& dir, const RefFile& file) {
    const std::filesystem::path target = dir / file.name;
    // Private (0600), as every file the programs make.
    const std::string_view bytes(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    if (!qz::ReplaceFileContents(target, bytes)) {
        return Failure("cannot write", target, errno);
    }
    return {};
}

}  // namespace

std::string InstallFiles(const std::filesystem::path& dir, std::span<const RefFile> files) {
    for (const RefFile& file : files) {
        if (std::string error = InstallOne(dir, file); !error.empty()) return error;
    }
    return {};
}

}  // namespace qzdata
