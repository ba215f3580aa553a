// Sending a print file to a printer: the file passes unchanged in blocks of
// 40960 bytes, except that a file name command and a PC information command
// are inserted right after its job name command, and the job is padded with
// zeros. The bytes go through the raw job writer (spooler or TCP).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "envhelpers/pc_info.h"

namespace jobview::send {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kBlockSize = 40960;
inline constexpr std::size_t kPadUnit = 10240;
inline constexpr std::size_t kDocumentNameMax = 259;  // UTF-16 units

// The spooler's document name: the path after its last '/', at most 259
// units, cut at its last '.' (a Windows path keeps its folders).
std::u16string DocumentName(std::u16string_view path);

// "##" 00 21, the big-endian length, the file's name (after the last '\' or
// '/') in UTF-8 cut to at most 128 bytes at a whole character, zeros to a
// multiple of 4.
Bytes FileNameCommand(std::u16string_view path);

// "##" 00 75, length 64, the 58-byte record, 1 at payload offset 58, zeros:
// 72 bytes.
Bytes PcInfoCommand(const PC_INFO& info);

// The block transform of one send. The file is a stream; the pending bytes
// (the inserted commands) go in at the insertion point, a file position
// right after the first job name command's padded payload, and every block
// keeps its length: what it pushes out at its end is carried into the next
// block, and what is carried at the end goes into the final block.
class JobNameInsertion {
public:
    explicit JobNameInsertion(Bytes pending);

    // Transforms the next block of the file in place.
    void Transform(std::span<std::uint8_t> block);

    // What still has to be written after a file of `fileSize` bytes (all of
    // them passed through Transform): nothing, or the pending bytes followed
    // by zeros.
    Bytes FinalBlock(std::uint64_t fileSize) const;

    bool found() const { return found_; }
    const Bytes& pending() const { return pending_; }

private:
    void Search(std::span<const std::uint8_t> block);

    Bytes pending_;
    bool found_ = false;
    std::uint64_t insertAt_ = 0;  // file position, once found
    std::uint64_t position_ = 0;  // file bytes seen so far
    Bytes window_;                // the last bytes of earlier blocks still being searched
};

// Sends the print file `path` to `queue`: 0, or -1 (the file cannot be
// read), -2, -3, -4 (opening the job; network: no echo, no connection),
// -6, -7 (a write), -8, -9 (ending the spooler page or document).
int SendPrintFile(const char16_t* queue, const char16_t* path) noexcept;

}  // namespace jobview::send
