// Seam: reading a transfer file's mask band by band. The file is opened and
// its header checked by the page open; the reader takes it from there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace rasterprep {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// An open transfer file, positioned after its 16-byte header.
struct TransferFile {
    FileHandle file;
    std::int32_t width = 0;              // the header's line width
    std::int32_t currentLine = -1;       // page line of the mask line held in `line`
    std::vector<std::uint8_t> line;      // `width` bytes
};

class TransferReader {
public:
    virtual ~TransferReader() = default;

    // Fills `mask` with `lineCount` lines of `width` bytes for page lines
    // topLine onwards.
    virtual std::int32_t ReadMask(std::int32_t width, std::int32_t topLine, std::int32_t lineCount,
                                  std::uint8_t* mask) = 0;

    // Closes the file and frees the buffer.
    virtual std::int32_t Release() = 0;
};

}  // namespace rasterprep
