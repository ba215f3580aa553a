/*
 * Assembles a transfer file in memory as a chain of records, each an 8-byte head of "##", a 16-bit
 * code and a 32-bit length, all big-endian, followed by its payload. The constructor writes the
 * header record; LineFeed, Mask and RawLine append records, Append and Cut add or remove raw bytes
 * to form malformed files, and Write saves the buffer. Mutators return the builder so calls chain.
 */
#include "kit/transfer_builder.h"

#include "kit/test_files.h"

namespace rasterprep::kit {

namespace {

void Be16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Be16(out, v >> 16);
    Be16(out, v);
}

void Head(std::vector<std::uint8_t>& out, std::uint16_t code, std::uint32_t length) {
    out.push_back('#');
    out.push_back('#');
    Be16(out, code);
    Be32(out, length);
}

}  // namespace

TransferBuilder::TransferBuilder(std::uint16_t width, std::uint16_t code, std::uint8_t resolution,
                                 std::uint8_t platen) {
    // These are the same 16 bytes TransferHeader gives; the length 8 counts only the payload after
    // the head.
    Head(bytes_, code, 8);
    Be16(bytes_, width);
    bytes_.push_back(resolution);
    bytes_.push_back(platen);
    Be32(bytes_, 0);
}

TransferBuilder& TransferBuilder::LineFeed(std::uint16_t line, std::uint16_t code) {
    Head(bytes_, code, 8);
    Be16(bytes_, line);
    // Six zeros fill the 8-byte payload after the 2-byte line number.
    bytes_.insert(bytes_.end(), 6, 0);
    return *this;
}

TransferBuilder& TransferBuilder::Mask(std::uint16_t left, std::uint16_t right,
                                       const std::vector<std::uint8_t>& data,
                                       std::optional<std::uint32_t> length, std::uint16_t code) {
    // By default the length counts left, right and data but not padding; e.g. from 16 bytes with 5
    // data bytes the length is 9, the buffer reaches 33 bytes and Pad brings it to 36.
    Head(bytes_, code, length.value_or(static_cast<std::uint32_t>(4 + data.size())));
    Be16(bytes_, left);
    Be16(bytes_, right);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    Pad();
    return *this;
}

TransferBuilder& TransferBuilder::RawLine(std::uint16_t line, std::uint16_t width,
                                          std::uint16_t left,
                                          const std::vector<std::uint8_t>& data) {
    LineFeed(line);
    // Right is the width left over after left and data; e.g. width 10, left 2 and 3 data bytes
    // give right 5.
    return Mask(left, static_cast<std::uint16_t>(width - left - data.size()), data);
}

TransferBuilder& TransferBuilder::Append(const std::vector<std::uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

TransferBuilder& TransferBuilder::Cut(std::size_t count) {
    // Cutting more bytes than the buffer holds empties it instead of underflowing.
    bytes_.resize(count < bytes_.size() ? bytes_.size() - count : 0);
    return *this;
}

void TransferBuilder::Write(const std::filesystem::path& path) const { WriteBytes(path, bytes_); }

// Pads the whole buffer, not just the last record, so it also absorbs any odd length left by an
// earlier Append.
void TransferBuilder::Pad() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
}

}  // namespace rasterprep::kit
