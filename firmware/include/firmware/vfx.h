// The firmware package (".vfx"): the fields fwupdate reads at fixed offsets,
// the acceptance check, the readers through which every version and part is
// taken, and the table of the six firmware components.
//
// Every multi-byte field is big-endian; word w sits at byte 4 x w. The check
// reads the file once and checks that copy; every later word and part comes
// from the same copy, so a package that is replaced or removed after its
// check can neither change nor vanish under the sending. The CRC is an
// integrity check of the checked area, not a signature: the version words
// and parts may lie outside that area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace firmware {

// Major in bits 31-24, minor in bits 23-16, build in bits 15-0; compared as
// unsigned numbers.
using FirmwareVersion = std::uint32_t;
inline constexpr FirmwareVersion kUnknownVersion = 0xFFFFFFFF;

// The user's form: "%01x.%02x.%04x" of major, minor and build ("1.02.0003").
std::string FormatVersionText(FirmwareVersion version);

// ---- Layout ----------------------------------------------------------------------

namespace vfx {
inline constexpr std::size_t kFormatOffset = 114;  // 2 bytes
inline constexpr std::uint16_t kFormat = 0x0400;
inline constexpr std::size_t kModelOffset = 116;  // 7 bytes, each complemented
inline constexpr std::size_t kModelLength = 7;
// The first seven characters of the program's model constant "KQZ8ANB00000000000".
inline constexpr char kModelCode[] = "KQZ8ANB";
inline constexpr std::uint32_t kAreaOffsetWord = 71;
inline constexpr std::uint32_t kAreaLengthWord = 83;
inline constexpr std::uint32_t kCrcWord = 96;  // CRC in bits 31-16
inline constexpr std::uint32_t kMainVersionWord = 104;
// A larger file is refused before it is read.
inline constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 30;

static_assert(sizeof kModelCode - 1 == kModelLength);
static_assert(kFormatOffset + 2 == kModelOffset);
static_assert(4 * kAreaOffsetWord == 284 && 4 * kAreaLengthWord == 332 && 4 * kCrcWord == 384 &&
              4 * kMainVersionWord == 416);
}  // namespace vfx

// ---- Components ------------------------------------------------------------------

// One firmware component of a package: where its version and its part's
// offset and size lie, the part id it is sent under, the entries of the
// printer's version table that it updates (ids firstId to lastId), the
// string id of its display name in fwupdate, and the members of the
// printer's versions document that give its current version
// (kPrinterVersionKeys[firstKey] and the keyCount - 1 after it).
struct FirmwareComponent {
    const char* name;
    std::uint32_t versionWord;
    std::uint32_t offsetWord;
    std::uint32_t sizeWord;
    std::int32_t partId;
    std::uint16_t firstId;
    std::uint16_t lastId;
    std::uint32_t nameId;
    std::uint8_t firstKey;
    std::uint8_t keyCount;
};

inline constexpr std::size_t kComponentCount = 6;

// The members of the printer's firmware versions document that fwupdate
// reads, in this order: main PCB, actuators 1-3, message data, test print
// data, the six heads (colour A/B, white A/B, special A/B), LCD.
// "actuator_pcb_firmware_4" and "font_data" are not read.
inline constexpr std::size_t kPrinterVersionCount = 13;
extern const std::array<const char*, kPrinterVersionCount> kPrinterVersionKeys;

// In the fixed order: main PCB firmware, actuator firmware, message data,
// test print data, head firmware, LCD firmware.
extern const std::array<FirmwareComponent, kComponentCount> kFirmwareComponents;

// ---- Check -----------------------------------------------------------------------

// The steps of the check that can fail, numbered as they run.
enum class VfxStep : int {
    kPass = 0,
    kEmptyPath = 2,
    kNotARegularFile = 3,  // missing, folder, FIFO, device, socket, over 1 GiB
    kModel = 4,            // also a file that cannot be read
    kFormat = 5,
    kLength = 7,    // the area's length is not below the file's size
    kAreaRead = 9,  // the area runs past the end
    kCrc = 10,
};

struct VfxCheck {
    VfxStep failedStep = VfxStep::kPass;
    std::uint16_t storedCrc = 0;    // bits 31-16 of word 96, from the area step on
    std::uint16_t computedCrc = 0;  // of the checked area, at the CRC step

    bool Passed() const { return failedStep == VfxStep::kPass; }
};

// CRC-16/GENIBUS: polynomial 0x1021, initial value 0xFFFF, no reflection,
// final XOR 0xFFFF ("123456789" gives 0xD64E).
std::uint16_t Crc16Genibus(std::span<const std::uint8_t> bytes);

// The steps from the model code on, over a package image in memory.
VfxCheck CheckVfxImage(std::span<const std::uint8_t> image);

// The readers over an image, in 64-bit arithmetic: a word that does not lie
// whole inside it is 0; a range outside it is none; a range of 0 bytes is
// an empty span.
std::uint32_t VfxWordAt(std::span<const std::uint8_t> image, std::uint64_t index);
std::optional<std::span<const std::uint8_t>> VfxBytesAt(std::span<const std::uint8_t> image,
                                                        std::uint64_t offset, std::uint64_t size);

// The package fwupdate works on: its path and, after a passing check, the
// checked copy.
class VfxPackage {
public:
    // Stores the path (also when the check then fails), reads the file once
    // and checks the copy; a pass keeps the copy, a failure leaves none.
    bool CheckVfxFile(const std::string& path);
    // The same, with the failing step and the two CRCs.
    VfxCheck Check(const std::string& path);

    // Word `index` of the checked copy; 0 past its end or without a passing
    // check.
    std::uint32_t ReadVfxWord(std::uint64_t index) const;
    // Copies `count` bytes at `offset` of the checked copy; false when they do
    // not all lie inside it or without a passing check. Count 0 is true.
    bool ReadVfxBytes(std::uint64_t offset, std::uint64_t count, std::uint8_t* buffer) const;
    // The same range without a copy; none where ReadVfxBytes is false.
    std::optional<std::span<const std::uint8_t>> PackageBytes(std::uint64_t offset, std::uint64_t size) const;
    FirmwareVersion GetPackageMainVersion() const;

    const std::string& PackagePath() const { return path_; }

private:
    std::span<const std::uint8_t> Copy() const { return {copy_.get(), copySize_}; }

    std::string path_;
    // Read straight into memory that is never zero-filled first.
    std::unique_ptr<std::uint8_t[]> copy_;
    std::size_t copySize_ = 0;
    bool checked_ = false;
};

}  // namespace firmware
