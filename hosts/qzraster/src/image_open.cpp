/*
 * Opens an image file and picks the PNG or PPM reader from its first bytes, returning a reader or
 * an error message.
 */
#include <cerrno>
#include <cstring>

#include "image_reader.h"

namespace qzraster {

ImageReader::~ImageReader() = default;

OpenedImage OpenImage(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {nullptr, std::string("cannot read: ") + std::strerror(errno)};
    unsigned char magic[8] = {};
    const std::size_t n = std::fread(magic, 1, sizeof magic, file);
    if (std::ferror(file)) {
        const int e = errno;
        std::fclose(file);
        return {nullptr, std::string("cannot read: ") + std::strerror(e)};
    }
    // The readers start at byte 0 and see the signature again.
    std::rewind(file);
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n == sizeof magic && std::memcmp(magic, kPng, sizeof kPng) == 0) return OpenPng(file);
    // A file shorter than 8 bytes can still be PPM. 'P3' or 'P6' must be followed by whitespace or
    // '#': P6 followed by a newline matches, P61 does not.
    if (n >= 3 && magic[0] == 'P' && (magic[1] == '3' || magic[1] == '6') &&
        std::strchr(" \t\r\n\v\f#", magic[2]) != nullptr) {
        return OpenPpm(file);
    }
    std::fclose(file);
    return {nullptr, "not a PNG or PPM image"};
}

}  // namespace qzraster
