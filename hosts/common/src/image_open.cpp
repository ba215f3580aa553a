/*
 * Opens an image by path, or from standard input for "-", and picks the PNG or PPM reader from its
 * first bytes. An unrecognised file is closed here. A recognised one goes to its reader with the
 * read position back at the start, and the reader then owns the stream and closes it whether or
 * not its Open succeeds. CheckImageSize is the bounds check each reader applies to its header's
 * width and height.
 */
#include <cerrno>
#include <cstring>

#include "hostcommon/image_reader.h"

namespace hostcommon {

ImageReader::~ImageReader() = default;

std::string CheckImageSize(std::uint32_t width, std::uint32_t height) {
    // Zero in either dimension fails before the limits are looked at.
    if (width == 0 || height == 0) return "image size out of range";
    if (width > kMaxImageWidth) {
        return "image width " + std::to_string(width) + " above the limit of " +
               std::to_string(kMaxImageWidth) + " pixels";
    }
    if (height > kMaxImageHeight) {
        return "image height " + std::to_string(height) + " above the limit of " +
               std::to_string(kMaxImageHeight) + " lines";
    }
    return {};
}

namespace {

// Standard input cannot be rewound: its first byte alone tells the formats
// apart, and is put back for the reader.
OpenedImage OpenStandardInput() {
    const int first = std::fgetc(stdin);
    if (first == EOF) {
        if (std::ferror(stdin)) return {nullptr, std::string("cannot read: ") + std::strerror(errno)};
        return {nullptr, "not a PNG or PPM image"};
    }
    // Only this one byte is put back, so the PPM case cannot be told from anything else starting
    // with 'P' until the reader's Open checks it.
    std::ungetc(first, stdin);
    if (first == 0x89) return OpenPng(stdin);
    if (first == 'P') return OpenPpm(stdin);
    return {nullptr, "not a PNG or PPM image"};
}

}  // namespace

OpenedImage OpenImage(const std::string& path) {
    if (path == "-") return OpenStandardInput();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {nullptr, std::string("cannot read: ") + std::strerror(errno)};
    unsigned char magic[8] = {};
    const std::size_t n = std::fread(magic, 1, sizeof magic, file);
    if (std::ferror(file)) {
        const int e = errno;
        std::fclose(file);
        return {nullptr, std::string("cannot read: ") + std::strerror(e)};
    }
    // Rewound so the reader reads and checks the signature itself, just as it must for standard
    // input.
    std::rewind(file);
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n == sizeof magic && std::memcmp(magic, kPng, sizeof kPng) == 0) return OpenPng(file);
    // A PPM needs P3 or P6 followed by whitespace or '#': "P6\n" matches, "P7" or "P6x" falls
    // through. A file shorter than 8 bytes can still be a PPM but never a PNG.
    if (n >= 3 && magic[0] == 'P' && (magic[1] == '3' || magic[1] == '6') &&
        std::strchr(" \t\r\n\v\f#", magic[2]) != nullptr) {
        return OpenPpm(file);
    }
    // The only path where this function closes the file itself.
    std::fclose(file);
    return {nullptr, "not a PNG or PPM image"};
}

}  // namespace hostcommon
