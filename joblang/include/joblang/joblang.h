// The printer's job language: framing, command codes, record sizes, byte
// order and the raster code and channel tables. Header-only and free of any library code, so that every
// module that writes or reads jobs (the image library, the print-file reader,
// the communication library, the dump tool) shares one set of numbers.
//
// A job is a run of zero bytes, one start command, sharp commands, one end
// command and closing zero padding:
//
//   escape command  ESC "|10" <command byte> ...          (start 32, end 16 bytes)
//   sharp command   "##" <code BE16> <payload length BE32> <payload> <zeros to 4>
//
// Numbers in payloads are big-endian, except the job stamp and the time value
// of the driver settings command, which are stored least significant byte
// first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace joblang {

// ---- Byte order -----------------------------------------------------------------

constexpr std::uint16_t LoadBe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
constexpr std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}
constexpr std::uint32_t LoadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

constexpr void PutBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
constexpr void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}
constexpr void PutLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// ---- Framing ------------------------------------------------------------------

inline constexpr std::uint8_t kEsc = 0x1B;
// ESC "|10": every escape command begins with these four bytes.
inline constexpr std::array<std::uint8_t, 4> kEscapeIntroducer = {0x1B, 0x7C, 0x31, 0x30};
inline constexpr std::uint8_t kStartCommandByte = 0x40;  // '@'
inline constexpr std::uint8_t kEndCommandByte = 0x24;    // '$'

inline constexpr std::uint8_t kSharp = 0x23;  // '#', twice at the head of a sharp command
inline constexpr std::size_t kSharpHeaderSize = 8;
inline constexpr std::size_t kSharpCodeOffset = 2;    // BE16
inline constexpr std::size_t kSharpLengthOffset = 4;  // BE32, payload bytes, padding not counted

// Records are padded with zeros to a multiple of this; jobs to a multiple of
// kJobAlignment, followed by kJobAlignment more zeros.
inline constexpr std::size_t kRecordAlignment = 4;
inline constexpr std::size_t kJobAlignment = 2048;
// Zero bytes ahead of the start command of a print job.
inline constexpr std::size_t kLeadInZeros = 2432;

constexpr std::size_t PaddedSize(std::size_t bytes) {
    return (bytes + kRecordAlignment - 1) / kRecordAlignment * kRecordAlignment;
}

// ---- Start command (32 bytes) -------------------------------------------------

inline constexpr std::size_t kStartCommandSize = 32;
inline constexpr std::size_t kStartCodeOffset = 5;
inline constexpr std::size_t kJobTypeOffset = 6;
inline constexpr std::size_t kStartStampOffset = 8;  // 4 bytes, least significant first
inline constexpr std::size_t kInkConfigOffset = 12;
inline constexpr std::size_t kBlockCountOffset = 13;
inline constexpr std::size_t kLayerCountOffset = 14;
inline constexpr std::size_t kOutputTargetOffset = 15;
// Bytes 16-31 are zero.

inline constexpr std::uint8_t kStartCodePrint = 0x0C;   // print jobs and requests
inline constexpr std::uint8_t kStartCodeStatus = 0x00;  // the language monitor's status request

enum class JobType : std::uint8_t {
    kPrint = 0x50,    // 'P'
    kRequest = 0x43,  // 'C': bidirectional request or answer (stamp = transaction id, BE)
    kStatus = 0x44,   // 'D': status request
};

// Ink configuration byte: 0x10 colour planes present, 0x04 white planes
// present; the extra ink kind in bits 5-7.
inline constexpr std::uint8_t kInkColour = 0x10;
inline constexpr std::uint8_t kInkWhite = 0x04;

// ---- End command (16 bytes) ---------------------------------------------------

inline constexpr std::size_t kEndCommandSize = 16;
inline constexpr std::size_t kEndStampOffset = 8;     // the start command's four stamp bytes
inline constexpr std::size_t kEndTrailerOffset = 14;  // BE16: directory start to end command start

static_assert(kStartStampOffset + 4 <= kInkConfigOffset);
static_assert(kOutputTargetOffset < kStartCommandSize);
static_assert(kEndTrailerOffset + 2 == kEndCommandSize);

// ---- Requests and answers (job type 'C') ----------------------------------------

// A request is the lead-in zeros, the start command (stamp = transaction id,
// most significant byte first, bytes 12-31 zero), sharp commands back to back
// without padding, the end command (end code 0, the same stamp), then
// kRequestTailZeros zeros and 1 to kRequestAlignment more, so that the whole
// job is a multiple of kRequestAlignment. Answers carry no padding rule.
inline constexpr std::size_t kRequestTailZeros = 2048;
inline constexpr std::size_t kRequestAlignment = 10240;
inline constexpr std::size_t kEndCodeOffset = 5;
inline constexpr std::size_t kEndIntroducerSize = 5;  // ESC "|10$"

// Everything sent to or read from the printer's TCP port travels in frames:
// '@' '@', two bytes (zero on sending, ignored on reading), the BE32 length
// of the bytes that follow.
inline constexpr std::uint16_t kBidiTcpPort = 48000;
inline constexpr std::uint8_t kFrameMark = 0x40;  // '@', twice
struct NetworkFrameHeader {
    std::uint8_t mark[2];
    std::uint8_t reserved[2];
    std::uint8_t length[4];  // BE32
};
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kFrameReservedOffset = 2;
inline constexpr std::size_t kFrameLengthOffset = 4;
static_assert(sizeof(NetworkFrameHeader) == kFrameHeaderSize);
static_assert(offsetof(NetworkFrameHeader, reserved) == kFrameReservedOffset);
static_assert(offsetof(NetworkFrameHeader, length) == kFrameLengthOffset);
static_assert(kEndCodeOffset < kEndStampOffset && kEndIntroducerSize == kEscapeIntroducer.size() + 1);

// ---- Sharp command codes --------------------------------------------------------

enum class Command : std::uint16_t {
    kPlaten = 0x04,
    kPrintCount = 0x05,
    kJobComment = 0x06,  // read by the viewer, never written by the image library
    kHeadMoveMode = 0x08,
    kCompress = 0x0B,
    kFileName = 0x21,  // written by the print-file sender
    kJobName = 0x22,
    kOption = 0x24,
    kWithRoll = 0x2B,
    kDriverSettings2 = 0x2C,
    kDriverSettings = 0x2D,
    kChecksum = 0x31,
    kDriverSettings3 = 0x33,
    kPlatenName = 0x34,
    kGraphicsStart = 0x50,
    kGraphicsEnd = 0x51,
    kEmpty = 0x52,  // readers accept it at once and read no payload
    kDotCount = 0x53,
    kStreamDirectory = 0x54,
    kLineFeed = 0x56,
    kPreview = 0x65,
    kOutputTarget = 0x6F,
    kDriverVersion = 0x70,
    kDriverPcInfo = 0x71,
    kPcInfo = 0x75,  // written by the print-file sender
    kSendOption = 0x8D,  // written by the print-file sender
    kFastMode = 0x90,
    kSpecialInkDotCount = 0xA6,
    kExtraDotCount = 0xA7,
    kPlatenHeight = 0xB5,
};

constexpr std::uint16_t CodeOf(Command c) { return static_cast<std::uint16_t>(c); }

// Raster commands: 0x57-0x64, 0x93, 0x94, 0xAB-0xAE. 0x5F-0x62, 0xAD and 0xAE
// are never written by the image library; readers accept them.
constexpr bool IsRasterCode(std::uint16_t code) {
    return (code >= 0x57 && code <= 0x64) || code == 0x93 || code == 0x94 ||
           (code >= 0xAB && code <= 0xAE);
}

// ---- Payload sizes ----------------------------------------------------------------

inline constexpr std::size_t kPlatenPayload = 32;
inline constexpr std::size_t kPrintCountPayload = 8;
inline constexpr std::size_t kHeadMoveModePayload = 8;
inline constexpr std::size_t kCompressPayload = 8;
inline constexpr std::size_t kOptionPayload = 2;
inline constexpr std::size_t kWithRollPayload = 8;
inline constexpr std::size_t kDriverSettingsPayload = 32;  // 0x2C, 0x2D and 0x33 alike
inline constexpr std::size_t kChecksumPayload = 8;
inline constexpr std::size_t kGraphicsStartPayload = 16;
inline constexpr std::size_t kGraphicsEndPayload = 16;
inline constexpr std::size_t kDotCountPayload = 136;
inline constexpr std::size_t kDirectoryEntrySize = 32;  // stream directory: one per block
inline constexpr std::size_t kLineFeedPayload = 8;
inline constexpr std::size_t kOutputTargetPayload = 4;
inline constexpr std::size_t kDriverVersionPayload = 16;
inline constexpr std::size_t kDriverPcInfoPayload = 64;
inline constexpr std::size_t kPcInfoPayload = 64;
inline constexpr std::size_t kSendOptionPayload = 8;
inline constexpr std::size_t kFastModePayload = 8;
inline constexpr std::size_t kSpecialInkDotCountPayload = 40;
inline constexpr std::size_t kExtraDotCountPayload = 68;
inline constexpr std::size_t kPlatenHeightPayload = 8;

// Variable payloads.
inline constexpr std::size_t kPlatenNameMax = 32;     // 1-32 bytes, no NUL
inline constexpr std::size_t kJobNameMax = 128;       // UTF-8 (at most 127 bytes) plus a NUL
inline constexpr std::size_t kFileNameMax = 128;
inline constexpr std::size_t kRasterPrefixSize = 4;   // BE16 leading dots, BE16 trailing dots
inline constexpr std::size_t kRasterHeaderSize = kSharpHeaderSize + kRasterPrefixSize;
// Only the low 16 bits of a raster command's length are ever filled.
inline constexpr std::size_t kRasterDataMax = 0xFFFF - kRasterPrefixSize;  // 65531
// A raster line holds at most this many dots (a blank line's leading count
// covers it whole), 4 or 8 of them a byte: so at most this many data bytes
// once decoded.
inline constexpr std::size_t kRasterLineDotsMax = 0xFFFF;
inline constexpr std::size_t kRasterLineBytesMax = (kRasterLineDotsMax + 3) / 4;

// Whole-record sizes (header + payload, before padding) of the fixed records.
constexpr std::size_t RecordSize(std::size_t payload) { return kSharpHeaderSize + payload; }
inline constexpr std::size_t kCompressRecordSize = RecordSize(kCompressPayload);        // 16
inline constexpr std::size_t kLineFeedRecordSize = RecordSize(kLineFeedPayload);        // 16
inline constexpr std::size_t kChecksumRecordSize = RecordSize(kChecksumPayload);        // 16
inline constexpr std::size_t kGraphicsStartRecordSize = RecordSize(kGraphicsStartPayload);  // 24
inline constexpr std::size_t kGraphicsEndRecordSize = RecordSize(kGraphicsEndPayload);  // 24
inline constexpr std::size_t kDotCountRecordSize = RecordSize(kDotCountPayload);        // 144
inline constexpr std::size_t kSpecialInkDotCountRecordSize =
    RecordSize(kSpecialInkDotCountPayload);  // 48
inline constexpr std::size_t kExtraDotCountRecordSize = RecordSize(kExtraDotCountPayload);  // 76

static_assert(kRasterDataMax == 65531);
static_assert(kDotCountRecordSize == 144 && kSpecialInkDotCountRecordSize == 48 &&
              kExtraDotCountRecordSize == 76);

// ---- Payload layouts of the block and page-end records ----------------------------

// Compress modes of the raster commands that follow.
enum class Compression : std::uint8_t { kRaw = 0, kPackBits = 1, kDeflate = 2 };
constexpr bool IsCompression(std::uint8_t mode) {
    return mode <= static_cast<std::uint8_t>(Compression::kDeflate);
}

// Graphics start command (16 bytes).
inline constexpr std::size_t kGsColour = 0;
inline constexpr std::size_t kGsWhiteMode = 1;
inline constexpr std::size_t kGsPassCode = 2;
inline constexpr std::size_t kGsLayerRepeats = 3;
inline constexpr std::size_t kGsPackBits = 4;
inline constexpr std::size_t kGsDirection = 5;
inline constexpr std::size_t kGsXDpi = 6;  // BE16
inline constexpr std::size_t kGsYDpi = 8;  // BE16
inline constexpr std::size_t kGsLayerOption = 10;
inline constexpr std::size_t kGsPauseFlag = 11;
inline constexpr std::size_t kGsSpan = 12;
inline constexpr std::size_t kGsDotModes = 13;
inline constexpr std::size_t kGsPassValue = 14;
inline constexpr std::size_t kGsLayerTag = 15;
static_assert(kGsLayerTag + 1 == kGraphicsStartPayload);

// Graphics end command: BE16 first line of the block at 2-3.
inline constexpr std::size_t kGeFirstLine = 2;

// LF command: BE16 line number at 0-1, so a block names raster lines 0 to
// 65535 only.
inline constexpr std::size_t kLfLine = 0;
inline constexpr std::int64_t kLineFeedLines = 0x10000;

// Checksum command: BE32 running number, BE32 word sum of the previous record.
inline constexpr std::size_t kChecksumNumber = 0;
inline constexpr std::size_t kChecksumSum = 4;

// Stream directory entry (32 bytes per block).
inline constexpr std::size_t kDirHeader = 0;      // 16 bytes: the block's graphics start payload
inline constexpr std::size_t kDirBytes = 16;      // BE32 padded bytes of the block, checksums excluded
inline constexpr std::size_t kDirFirstLine = 22;  // BE16
inline constexpr std::size_t kDirLfCount = 24;    // BE32
static_assert(kDirHeader + kGraphicsStartPayload == kDirBytes);
static_assert(kDirLfCount + 4 + 4 == kDirectoryEntrySize);

// Dot entry (16 bytes): channel, then BE32 large, medium and small dot counts.
inline constexpr std::size_t kDotEntrySize = 16;
inline constexpr std::size_t kDotChannel = 0;
inline constexpr std::size_t kDotLarge = 4;
inline constexpr std::size_t kDotMedium = 8;
inline constexpr std::size_t kDotSmall = 12;
static_assert(kDotSmall + 4 == kDotEntrySize);

// Dot count command: eight entries, BE32 white and colour ink totals.
inline constexpr std::size_t kDotCountEntries = 8;
inline constexpr std::size_t kDotCountWhiteTotal = 128;
inline constexpr std::size_t kDotCountColourTotal = 132;
static_assert(kDotCountEntries * kDotEntrySize == kDotCountWhiteTotal);
static_assert(kDotCountColourTotal + 4 == kDotCountPayload);

// Special ink and extra dot count commands: two entries, BE32 total at the end.
inline constexpr std::size_t kSpecialInkTotal = 36;
inline constexpr std::size_t kExtraTotal = 64;
static_assert(2 * kDotEntrySize <= kSpecialInkTotal && kSpecialInkTotal + 4 == kSpecialInkDotCountPayload);
static_assert(2 * kDotEntrySize <= kExtraTotal && kExtraTotal + 4 == kExtraDotCountPayload);

// ---- The job header ---------------------------------------------------------------

// Output target (start command byte 15): where the job goes, and so where its
// preview lies. The output target command says 1 at byte 0 for the file-output
// port, 0 otherwise.
enum class OutputTarget : std::uint8_t {
    kNone = 0,        // no port: no preview
    kFileOutput = 1,  // the file-output port: the preview right after the job header
    kPrinter = 2,     // a printer port: the preview last, before the end command
};
inline constexpr std::uint8_t kOutputTargetMax = 2;
inline constexpr std::size_t kOtFileOutput = 0;

// The commands between the start command and the first graphics block. The
// header of every print job holds each of these once ...
inline constexpr std::array<Command, 8> kHeaderAlways = {
    Command::kOutputTarget, Command::kDriverVersion,   Command::kDriverPcInfo, Command::kDriverSettings3,
    Command::kDriverSettings, Command::kDriverSettings2, Command::kPlaten,      Command::kPrintCount,
};
// ... and each of these at most once, as its settings ask.
inline constexpr std::array<Command, 7> kHeaderOptional = {
    Command::kPlatenName, Command::kWithRoll, Command::kOption,       Command::kPlatenHeight,
    Command::kJobName,    Command::kFastMode, Command::kHeadMoveMode,
};

// Variable payloads: the platen name without a NUL, the job name with its
// closing NUL.
inline constexpr std::size_t kPlatenNameMin = 1;
inline constexpr std::size_t kJobNameMin = 2;

// ---- Bytes of a fixed value ----------------------------------------------------------

// Bytes [first, end) of a command that always hold `value`: zero where the
// command holds nothing, or a constant of its layout. Written so, and a
// reader passes them over.
struct FixedBytes {
    std::size_t first;
    std::size_t end;
    std::uint8_t value = 0;
};

// Start command: byte 7 after the job type, 16-31 after the output target.
inline constexpr std::array<FixedBytes, 2> kStartFixedBytes = {
    {{kJobTypeOffset + 1, kStartStampOffset}, {kOutputTargetOffset + 1, kStartCommandSize}}};
// End command: 5-7 after the introducer, 12-13 between the stamp and the trailer.
inline constexpr std::array<FixedBytes, 2> kEndFixedBytes = {
    {{kEndIntroducerSize, kEndStampOffset}, {kEndStampOffset + 4, kEndTrailerOffset}}};
// A stream directory entry: 20-21 before the first line, 28-31 after the LF count.
inline constexpr std::array<FixedBytes, 2> kDirEntryFixedBytes = {
    {{kDirBytes + 4, kDirFirstLine}, {kDirLfCount + 4, kDirectoryEntrySize}}};

namespace fixed_bytes {
// Payloads, byte positions from the first payload byte.
inline constexpr FixedBytes kPlaten[] = {{0, 1, 1}, {1, 2}, {10, kPlatenPayload}};  // [2-9] four BE16 sizes
inline constexpr FixedBytes kPrintCount[] = {{2, kPrintCountPayload}};              // [0-1] BE16 copies
inline constexpr FixedBytes kOneValue[] = {{1, 8}};                                 // 8 bytes, a value at [0]
inline constexpr FixedBytes kFastMode[] = {{0, 1, 1}, {1, kFastModePayload}};
inline constexpr FixedBytes kWithRoll[] = {{0, 2, 1}, {2, kWithRollPayload}};
inline constexpr FixedBytes kOption[] = {{0, 1, 4}};  // [1] the option value
// [0] 0, [1] 7, [2-31] values.
inline constexpr FixedBytes kDriverSettings[] = {{0, 1}, {1, 2, 7}};
// [0-16], [18-21] values ([5] and [18] as the roll asks, [16] read by the
// viewer); 0xFE, "not set", in the others.
inline constexpr FixedBytes kDriverSettings2[] = {{17, 18, 0xFE}, {22, kDriverSettingsPayload, 0xFE}};
inline constexpr FixedBytes kDriverSettings3[] = {{2, 3, 1}, {3, kDriverSettingsPayload}};  // [0-1] values
inline constexpr FixedBytes kOutputTargetCmd[] = {{kOtFileOutput + 1, kOutputTargetPayload}};
inline constexpr FixedBytes kDriverVersion[] = {{1, 4}};  // [0] source kind, [4-15] three BE32
// [0-2] server flag, OS version, [3] zero, [4-51] CPU name, [52-57] memory, [58] 1.
inline constexpr FixedBytes kDriverPcInfo[] = {{3, 4}, {58, 59, 1}, {59, kDriverPcInfoPayload}};
inline constexpr FixedBytes kCompress[] = {{1, kCompressPayload}};  // [0] mode
inline constexpr FixedBytes kLineFeed[] = {{kLfLine + 2, kLineFeedPayload}};
inline constexpr FixedBytes kGraphicsEnd[] = {{0, kGeFirstLine}, {kGeFirstLine + 2, kGraphicsEndPayload}};
// Dot entries: [1-3] after the channel.
inline constexpr std::array<FixedBytes, kDotCountEntries> DotEntries() {
    std::array<FixedBytes, kDotCountEntries> spans{};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        spans[i] = {i * kDotEntrySize + kDotChannel + 1, i * kDotEntrySize + kDotLarge};
    }
    return spans;
}
inline constexpr std::array<FixedBytes, kDotCountEntries> kDotCount = DotEntries();
// Two entries, then zeros up to the total.
inline constexpr FixedBytes kSpecialInkDotCount[] = {kDotCount[0], kDotCount[1],
                                                     {2 * kDotEntrySize, kSpecialInkTotal}};
inline constexpr FixedBytes kExtraDotCount[] = {kDotCount[0], kDotCount[1], {2 * kDotEntrySize, kExtraTotal}};
}  // namespace fixed_bytes

// The payload bytes of a command that hold a fixed value; none for a command
// without (the checksum and graphics start commands) or without a fixed
// layout.
constexpr std::span<const FixedBytes> PayloadFixedBytes(std::uint16_t code) {
    namespace f = fixed_bytes;
    switch (static_cast<Command>(code)) {
    case Command::kPlaten: return f::kPlaten;
    case Command::kPrintCount: return f::kPrintCount;
    case Command::kHeadMoveMode:
    case Command::kPlatenHeight: return f::kOneValue;
    case Command::kFastMode: return f::kFastMode;
    case Command::kWithRoll: return f::kWithRoll;
    case Command::kOption: return f::kOption;
    case Command::kDriverSettings: return f::kDriverSettings;
    case Command::kDriverSettings2: return f::kDriverSettings2;
    case Command::kDriverSettings3: return f::kDriverSettings3;
    case Command::kOutputTarget: return f::kOutputTargetCmd;
    case Command::kDriverVersion: return f::kDriverVersion;
    case Command::kDriverPcInfo: return f::kDriverPcInfo;
    case Command::kCompress: return f::kCompress;
    case Command::kLineFeed: return f::kLineFeed;
    case Command::kGraphicsEnd: return f::kGraphicsEnd;
    case Command::kDotCount: return f::kDotCount;
    case Command::kSpecialInkDotCount: return f::kSpecialInkDotCount;
    case Command::kExtraDotCount: return f::kExtraDotCount;
    default: return {};
    }
}

// Commands a job carries without a checksum command after them, even in
// verify mode: the stream directory and the dot counts, which the page end
// writes as they are.
constexpr bool IsUncountedCommand(std::uint16_t code) {
    switch (static_cast<Command>(code)) {
    case Command::kChecksum:
    case Command::kStreamDirectory:
    case Command::kDotCount:
    case Command::kSpecialInkDotCount:
    case Command::kExtraDotCount: return true;
    default: return false;
    }
}

// ---- Raster code table -----------------------------------------------------------

// Plane types 0-9 (colour 0-3, special inks 4-5, white 6-7, finishing fluid
// 8-9) and their raster codes; with the alternative flag only types 0-3 have
// a code (0 = none).
inline constexpr int kPlaneTypeCount = 10;
inline constexpr std::array<std::uint8_t, kPlaneTypeCount> kRasterCodes = {
    0x57, 0x58, 0x59, 0x5A, 0xAB, 0xAC, 0x63, 0x64, 0x93, 0x94};
inline constexpr std::array<std::uint8_t, kPlaneTypeCount> kRasterCodesAlt = {
    0x5B, 0x5C, 0x5D, 0x5E, 0, 0, 0, 0, 0, 0};

// The raster code of a plane type, 0 when the type has none under this flag
// or lies outside 0-9.
constexpr std::uint8_t RasterCode(int planeType, bool altFlag) {
    if (planeType < 0 || planeType >= kPlaneTypeCount) return 0;
    return altFlag ? kRasterCodesAlt[static_cast<std::size_t>(planeType)]
                   : kRasterCodes[static_cast<std::size_t>(planeType)];
}

// ---- Raster channel table --------------------------------------------------------

// Where a raster command's data goes: a colour channel (0 cyan, 1 magenta,
// 2 yellow, 3 black, 4-7 the extra channels) or the white plane. White codes
// 0x5B-0x62 feed the white plane only for one white channel choice (0 cyan,
// 1 magenta, 2 yellow, 3 black); 0x63 and 0x64 always do.
enum class RasterPlane : std::uint8_t { kColour, kWhite };
inline constexpr std::int8_t kWhiteAlways = -1;

struct RasterChannel {
    std::uint8_t code;
    RasterPlane plane;
    std::int8_t channel;       // colour: channel 0-7; white: the choice it feeds, or kWhiteAlways
    bool whiteDots;            // the data is packed at the block's white dot mode
    std::string_view suffix;   // appended to the detail text of a raster error
    std::int16_t errorOffset;  // added to the code of a raster error
};

// Codes of plane types 0-5 carry colour-mode dots and those of types 6-9
// white-mode dots, as the writer packs them; 0x5F-0x62, 0xAD and 0xAE, which
// no writer emits, follow their plane.
inline constexpr std::array<RasterChannel, 20> kRasterChannels = {{
    {0x59, RasterPlane::kColour, 0, false, "C", -1000},
    {0x5A, RasterPlane::kColour, 1, false, "M", -1100},
    {0x58, RasterPlane::kColour, 2, false, "Y", -1200},
    {0x57, RasterPlane::kColour, 3, false, "K", -1300},
    {0x5B, RasterPlane::kWhite, 3, false, "W1", -1400},
    {0x5E, RasterPlane::kWhite, 1, false, "W2", -1500},
    {0x5D, RasterPlane::kWhite, 0, false, "W3", -1600},
    {0x5C, RasterPlane::kWhite, 2, false, "W4", -1700},
    {0x5F, RasterPlane::kWhite, 3, true, "W5", -1800},
    {0x62, RasterPlane::kWhite, 1, true, "W6", -1900},
    {0x61, RasterPlane::kWhite, 0, true, "W7", -2000},
    {0x60, RasterPlane::kWhite, 2, true, "W8", -2100},
    {0x63, RasterPlane::kWhite, kWhiteAlways, true, "W4ch Normal", -2200},
    {0x64, RasterPlane::kWhite, kWhiteAlways, true, "W4ch Reverse", -2300},
    {0xAB, RasterPlane::kColour, 4, false, "", 0},
    {0xAC, RasterPlane::kColour, 5, false, "", 0},
    {0x93, RasterPlane::kColour, 6, true, "", 0},
    {0xAD, RasterPlane::kColour, 6, false, "", 0},
    {0x94, RasterPlane::kColour, 7, true, "", 0},
    {0xAE, RasterPlane::kColour, 7, false, "", 0},
}};

// The index of a raster code's channel entry, or -1 for a code that is not one.
constexpr int RasterChannelIndex(std::uint16_t code) {
    for (std::size_t i = 0; i < kRasterChannels.size(); ++i) {
        if (kRasterChannels[i].code == code && code != 0) return static_cast<int>(i);
    }
    return -1;
}

// The channel entry of a raster code, or null for a code that is not one.
constexpr const RasterChannel* FindRasterChannel(std::uint16_t code) {
    const int i = RasterChannelIndex(code);
    return i < 0 ? nullptr : &kRasterChannels[static_cast<std::size_t>(i)];
}

// ---- Resolution ----------------------------------------------------------------------

// Across the line: 0 -> 600, 4 -> 900, anything else 1200.
constexpr std::uint16_t XDpi(std::int32_t xMode) {
    return xMode == 0 ? 600 : xMode == 4 ? 900 : 1200;
}
// Along the page: 2 -> 300, 0 -> 600, 4 -> 900, anything else 1200.
constexpr std::uint16_t YDpi(std::int32_t yMode) {
    return yMode == 2 ? 300 : yMode == 0 ? 600 : yMode == 4 ? 900 : 1200;
}

// ---- Names -----------------------------------------------------------------------------

// The short name under which tools list a sharp command; "raster" for every
// raster code, "unknown" for codes the language does not define.
constexpr std::string_view CommandName(std::uint16_t code) {
    if (IsRasterCode(code)) return "raster";
    switch (static_cast<Command>(code)) {
    case Command::kPlaten: return "platen";
    case Command::kPrintCount: return "print-count";
    case Command::kJobComment: return "job-comment";
    case Command::kHeadMoveMode: return "head-move-mode";
    case Command::kCompress: return "compress";
    case Command::kFileName: return "file-name";
    case Command::kJobName: return "job-name";
    case Command::kOption: return "option";
    case Command::kWithRoll: return "with-roll";
    case Command::kDriverSettings2: return "driver-settings2";
    case Command::kDriverSettings: return "driver-settings";
    case Command::kChecksum: return "checksum";
    case Command::kDriverSettings3: return "driver-settings3";
    case Command::kPlatenName: return "platen-name";
    case Command::kGraphicsStart: return "graphics-start";
    case Command::kGraphicsEnd: return "graphics-end";
    case Command::kEmpty: return "empty";
    case Command::kDotCount: return "dot-count";
    case Command::kStreamDirectory: return "stream-directory";
    case Command::kLineFeed: return "LF";
    case Command::kPreview: return "preview";
    case Command::kOutputTarget: return "output-target";
    case Command::kDriverVersion: return "driver-version";
    case Command::kDriverPcInfo: return "driver-pc-info";
    case Command::kPcInfo: return "pc-info";
    case Command::kSendOption: return "send-option";
    case Command::kFastMode: return "fastmode";
    case Command::kSpecialInkDotCount: return "special-ink-dot-count";
    case Command::kExtraDotCount: return "extra-dot-count";
    case Command::kPlatenHeight: return "platen-height";
    }
    return "unknown";
}

// The fixed payload length of a command, or -1 when its length varies
// (names, preview, stream directory, raster) or the code is unknown.
constexpr long FixedPayloadSize(std::uint16_t code) {
    if (IsRasterCode(code)) return -1;
    switch (static_cast<Command>(code)) {
    case Command::kPlaten: return kPlatenPayload;
    case Command::kPrintCount: return kPrintCountPayload;
    case Command::kHeadMoveMode: return kHeadMoveModePayload;
    case Command::kCompress: return kCompressPayload;
    case Command::kOption: return kOptionPayload;
    case Command::kWithRoll: return kWithRollPayload;
    case Command::kDriverSettings2:
    case Command::kDriverSettings:
    case Command::kDriverSettings3: return kDriverSettingsPayload;
    case Command::kChecksum: return kChecksumPayload;
    case Command::kGraphicsStart: return kGraphicsStartPayload;
    case Command::kGraphicsEnd: return kGraphicsEndPayload;
    case Command::kDotCount: return kDotCountPayload;
    case Command::kLineFeed: return kLineFeedPayload;
    case Command::kOutputTarget: return kOutputTargetPayload;
    case Command::kDriverVersion: return kDriverVersionPayload;
    case Command::kDriverPcInfo: return kDriverPcInfoPayload;
    case Command::kPcInfo: return kPcInfoPayload;
    case Command::kSendOption: return kSendOptionPayload;
    case Command::kFastMode: return kFastModePayload;
    case Command::kSpecialInkDotCount: return kSpecialInkDotCountPayload;
    case Command::kExtraDotCount: return kExtraDotCountPayload;
    case Command::kPlatenHeight: return kPlatenHeightPayload;
    case Command::kJobComment:
    case Command::kFileName:
    case Command::kJobName:
    case Command::kPlatenName:
    case Command::kEmpty:
    case Command::kStreamDirectory:
    case Command::kPreview: return -1;
    }
    return -1;
}

static_assert(CommandName(0x5F) == "raster" && CommandName(0xAE) == "raster");
constexpr bool EveryRasterCodeHasAChannel() {
    for (std::uint16_t code = 0; code < 0x100; ++code) {
        if (IsRasterCode(code) != (RasterChannelIndex(code) >= 0)) return false;
    }
    return true;
}
static_assert(EveryRasterCodeHasAChannel());
static_assert(kRasterChannels[static_cast<std::size_t>(RasterChannelIndex(0x64))].errorOffset == -2300 &&
              RasterChannelIndex(0x65) < 0);
static_assert(CommandName(0x41) == "unknown");
static_assert(RasterCode(7, true) == 0 && RasterCode(3, true) == 0x5E && RasterCode(10, false) == 0);

}  // namespace joblang
