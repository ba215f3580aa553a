/*
 * Each item from the splitter becomes one listing line: its offset right-aligned in ten columns,
 * then its kind, then fields decoded from fixed positions of the record or payload. The start and
 * end records have their own layouts, and each sharp command has its own field set. If a payload
 * is too short for its fields, the partly written fields are cut back and a hex field of at most
 * 32 bytes is shown instead. ListingContext supplies the previous record's word sum for checksum
 * commands and the block tallies for a brief graphics end. A stream directory adds one indented
 * line per entry, and the hex option adds dump lines after everything else.
 */
#include "formatter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "bytes.h"
#include "joblang/joblang.h"

namespace jobdump {
namespace jl = joblang;
namespace {

using Bytes = std::span<const std::uint8_t>;

// Payload layouts of the host information commands.
// Driver version command: [0] source kind, BE32 host, second and UI versions.
constexpr std::size_t kVersionKind = 0;
// Each version is a big-endian 32-bit word at 4-byte steps, and the static_assert ties the UI
// version's end to the payload size.
constexpr std::size_t kVersionHost = 4;
constexpr std::size_t kVersionSecond = 8;
constexpr std::size_t kVersionUi = 12;
static_assert(kVersionUi + 4 == jl::kDriverVersionPayload);
// Driver PC information command: the first 52 bytes of PC_INFO as they are,
// then its three memory sizes BE16, then a flag byte.
constexpr std::size_t kPcServer = 0;
constexpr std::size_t kPcOsMajor = 1;
constexpr std::size_t kPcOsMinor = 2;
constexpr std::size_t kPcCpu = 4;
constexpr std::size_t kPcCpuSize = 48;
constexpr std::size_t kPcTotalMb = 52;
constexpr std::size_t kPcAvailMb = 54;
constexpr std::size_t kPcVirtMb = 56;
constexpr std::size_t kPcFlag = 58;
// These asserts make the CPU text end exactly where the memory sizes begin, and keep the flag byte
// within the payload.
static_assert(kPcCpu + kPcCpuSize == kPcTotalMb);
static_assert(kPcFlag < jl::kDriverPcInfoPayload);
// Driver settings command: the second clock reading, least significant first.
constexpr std::size_t kSettingsTime = 2;
// The unknown command's hex field shows at most this many bytes.
constexpr std::size_t kUnknownHexMax = 32;
constexpr std::size_t kHexLineBytes = 32;
constexpr const char* kIndent = "            ";  // 12 columns

// PNG signature, then the IHDR chunk: BE32 length, "IHDR", BE32 width, height.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The IHDR type sits at 12, after the 8-byte signature and the 4-byte chunk length. Width and
// height follow at 16 and 20, so reading the height needs 24 bytes.
constexpr std::size_t kPngIhdrType = 12;
constexpr std::size_t kPngWidth = 16;
constexpr std::size_t kPngHeight = 20;

// snprintf returns the length it wanted, so on truncation only the 159 characters actually written
// are appended. An encoding error (a negative n) appends nothing.
void Appendf(std::string& out, const char* format, auto... args) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, args...);
    if (n > 0) out.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

// Reads `seconds` as seconds since the Unix epoch and formats them as ISO 8601 UTC; for example, 0
// gives 1970-01-01T00:00:00Z.
void AppendUtc(std::string& out, std::uint32_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    Appendf(out, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
            tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Text up to its first NUL: printable ASCII as it is, every other byte
// (and '"' and '\') as \xNN.
void AppendText(std::string& out, Bytes bytes) {
    // For example, the bytes 'a', '"', 0x01, 0, 'b' give "a\x22\x01", because the NUL ends the
    // text.
    out += '"';
    for (std::uint8_t b : bytes) {
        if (b == 0) break;
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            Appendf(out, "\\x%02x", b);
        }
    }
    out += '"';
}

void AppendHexField(std::string& out, Bytes bytes) {
    out += " hex=";
    AppendHex(out, bytes);
}

// One dot entry: channel:large/medium/small.
void AppendDotEntry(std::string& out, const std::uint8_t* entry) {
    Appendf(out, "%u:%" PRIu32 "/%" PRIu32 "/%" PRIu32, entry[jl::kDotChannel],
            LoadBe32(entry + jl::kDotLarge), LoadBe32(entry + jl::kDotMedium), LoadBe32(entry + jl::kDotSmall));
}

// The caller must make sure that `entries` whole entries fit in `p`, since the entries are read
// without a bound check.
void AppendDots(std::string& out, Bytes p, std::size_t entries) {
    out += " dots=";
    for (std::size_t i = 0; i < entries; ++i) {
        if (i > 0) out += ',';
        AppendDotEntry(out, &p[i * jl::kDotEntrySize]);
    }
}

// The plane field of a raster command: the writer's plane type (0-9), or the
// reader's channel for the codes the writer never uses.
void AppendRasterPlane(std::string& out, std::uint16_t code) {
    // Every plane type is tried with alt off and then on, and the first match wins. Only codes the
    // writer never produces reach the fixed table below, and any code it lacks is shown as "?".
    for (int type = 0; type < jl::kPlaneTypeCount; ++type) {
        if (jl::RasterCode(type, false) == code) return Appendf(out, " plane=%d alt=0", type);
        if (jl::RasterCode(type, true) == code) return Appendf(out, " plane=%d alt=1", type);
    }
    const char* channel = "?";
    switch (code) {
    case 0x5F: channel = "W5"; break;
    case 0x60: channel = "W8"; break;
    case 0x61: channel = "W7"; break;
    case 0x62: channel = "W6"; break;
    case 0xAD: channel = "ch6"; break;
    case 0xAE: channel = "ch7"; break;
    default: break;
    }
    Appendf(out, " plane=%s alt=0", channel);
}

void AppendPng(std::string& out, Bytes p) {
    // The check needs 24 bytes, the signature and the IHDR type. Width and height are then read as
    // they stand, without any further check.
    const bool valid = p.size() >= kPngHeight + 4 &&
                       std::equal(std::begin(kPngSignature), std::end(kPngSignature), p.begin()) &&
                       p[kPngIhdrType] == 'I' && p[kPngIhdrType + 1] == 'H' &&
                       p[kPngIhdrType + 2] == 'D' && p[kPngIhdrType + 3] == 'R';
    if (!valid) {
        out += " png=invalid";
        return;
    }
    Appendf(out, " png=%" PRIu32 "x%" PRIu32, LoadBe32(&p[kPngWidth]), LoadBe32(&p[kPngHeight]));
}

// The fields of a sharp command. Returns false when the payload is too short
// for them; the caller then shows its bytes instead.
bool AppendSharpFields(std::string& out, const Item& item, const ListingContext& context,
                       const DumpOptions& options) {
    using C = jl::Command;
    // Each case checks the length of exactly the bytes it reads. Returning false lets FormatItem
    // erase whatever fields were already appended.
    const Bytes p = item.payload();
    const std::uint16_t code = item.code;
    if (jl::IsRasterCode(code)) {
        if (p.size() < jl::kRasterPrefixSize) return false;
        AppendRasterPlane(out, code);
        Appendf(out, " lead=%u trail=%u data=%zu", LoadBe16(&p[0]), LoadBe16(&p[2]),
                p.size() - jl::kRasterPrefixSize);
        return true;
    }
    switch (static_cast<C>(code)) {
    case C::kPlaten:
        if (p.size() < 10) return false;
        // x and y are signed: a stored 0xFFFF is cast to -1.
        Appendf(out, " w=%u h=%u x=%d y=%d", LoadBe16(&p[2]), LoadBe16(&p[4]),
                static_cast<std::int16_t>(LoadBe16(&p[6])), static_cast<std::int16_t>(LoadBe16(&p[8])));
        return true;
    case C::kPrintCount:
        if (p.size() < 2) return false;
        Appendf(out, " copies=%u", LoadBe16(&p[0]));
        return true;
    case C::kHeadMoveMode:
    case C::kCompress:
    case C::kOutputTarget:
    case C::kFastMode:
    case C::kPlatenHeight:
        if (p.empty()) return false;
        Appendf(out, " value=%u", p[0]);
        return true;
    case C::kJobComment:
    case C::kFileName:
    case C::kJobName:
    case C::kPlatenName:
        out += " text=";
        AppendText(out, p);
        return true;
    case C::kOption:
    case C::kWithRoll:
        if (p.size() < 2) return false;
        Appendf(out, " b0=%u b1=%u", p[0], p[1]);
        return true;
    // The hex field always shows the whole payload. The time is added only when the 4 bytes at
    // offset 2 exist, and it is little-endian, unlike most fields.
    case C::kDriverSettings:
        AppendHexField(out, p);
        if (p.size() >= kSettingsTime + 4) {
            const std::uint32_t time = LoadLe32(&p[kSettingsTime]);
            Appendf(out, " time=%" PRIu32 " utc=", time);
            AppendUtc(out, time);
        }
        return true;
    case C::kDriverSettings2:
    case C::kDriverSettings3:
    case C::kPcInfo:
    case C::kSendOption:
        AppendHexField(out, p);
        return true;
    case C::kChecksum: {
        if (p.size() < jl::kChecksumPayload) return false;
        const std::uint32_t sum = LoadBe32(&p[jl::kChecksumSum]);
        // ok needs a preceding record with an equal word sum. A checksum that is the very first
        // record therefore always shows ok=no.
        const bool ok = context.previousSum && *context.previousSum == sum;
        Appendf(out, " number=%" PRIu32 " sum=0x%08" PRIx32 " ok=%s", LoadBe32(&p[jl::kChecksumNumber]),
                sum, ok ? "yes" : "no");
        return true;
    }
    case C::kGraphicsStart:
        if (p.size() < jl::kGraphicsStartPayload) return false;
        Appendf(out, " color=%u white=%u pass=%u repeats=%u packbits=%u dir=%u", p[jl::kGsColour],
                p[jl::kGsWhiteMode], p[jl::kGsPassCode], p[jl::kGsLayerRepeats],
                p[jl::kGsPackBits], p[jl::kGsDirection]);
        Appendf(out, " xdpi=%u ydpi=%u layeropt=%u pauseflag=%u span=%u", LoadBe16(&p[jl::kGsXDpi]),
                LoadBe16(&p[jl::kGsYDpi]), p[jl::kGsLayerOption], p[jl::kGsPauseFlag],
                p[jl::kGsSpan]);
        Appendf(out, " dotmodes=%u passval=%u tag=%u", p[jl::kGsDotModes], p[jl::kGsPassValue],
                p[jl::kGsLayerTag]);
        return true;
    case C::kGraphicsEnd: {
        if (p.size() < jl::kGeFirstLine + 2) return false;
        Appendf(out, " first=%u", LoadBe16(&p[jl::kGeFirstLine]));
        const auto& blocks = context.blocks.blocks();
        // The tallies appear only in brief mode, where the in-block records are hidden. They need
        // the last block to be marked ended, which holds because DumpJob lists an item only after
        // blocks.Observe has seen it.
        if (options.brief && !blocks.empty() && blocks.back().ended) {
            const BlockTally& b = blocks.back();
            Appendf(out, " lf=%" PRIu32 " raster=%" PRIu32 " compress=%" PRIu32 " bytes=%" PRIu64,
                    b.lfCount, b.rasterCount, b.compressCount, b.bytes);
        }
        return true;
    }
    case C::kDotCount: {
        // The entry count is capped at kDotCountEntries, and the two totals appear only with the
        // full payload. A payload without even one whole entry falls back to hex.
        const std::size_t entries = std::min(p.size() / jl::kDotEntrySize, jl::kDotCountEntries);
        if (entries == 0) return false;
        AppendDots(out, p, entries);
        if (p.size() >= jl::kDotCountPayload) {
            Appendf(out, " white=%" PRIu32 " colour=%" PRIu32, LoadBe32(&p[jl::kDotCountWhiteTotal]),
                    LoadBe32(&p[jl::kDotCountColourTotal]));
        }
        return true;
    }
    case C::kSpecialInkDotCount:
    case C::kExtraDotCount: {
        // The two commands differ only in where their total sits. Both show two dot entries and
        // need the 4 total bytes.
        const std::size_t total = code == jl::CodeOf(C::kExtraDotCount) ? jl::kExtraTotal
                                                                          : jl::kSpecialInkTotal;
        if (p.size() < total + 4) return false;
        AppendDots(out, p, 2);
        Appendf(out, " total=%" PRIu32, LoadBe32(&p[total]));
        return true;
    }
    case C::kStreamDirectory:
        // Only whole entries are counted; FormatItem lists each entry on a line of its own.
        Appendf(out, " entries=%zu", p.size() / jl::kDirectoryEntrySize);
        return true;
    case C::kLineFeed:
        if (p.size() < jl::kLfLine + 2) return false;
        Appendf(out, " line=%u", LoadBe16(&p[jl::kLfLine]));
        return true;
    case C::kPreview:
        AppendPng(out, p);
        return true;
    case C::kDriverVersion:
        if (p.size() < jl::kDriverVersionPayload) return false;
        Appendf(out, " kind=%u host=0x%08" PRIx32 " second=0x%08" PRIx32 " ui=0x%08" PRIx32,
                p[kVersionKind], LoadBe32(&p[kVersionHost]), LoadBe32(&p[kVersionSecond]),
                LoadBe32(&p[kVersionUi]));
        return true;
    case C::kDriverPcInfo:
        // A payload no longer than kPcFlag lacks the flag byte, the last field read.
        if (p.size() <= kPcFlag) return false;
        Appendf(out, " server=%u os=%u.%u cpu=", p[kPcServer], p[kPcOsMajor], p[kPcOsMinor]);
        AppendText(out, p.subspan(kPcCpu, kPcCpuSize));
        Appendf(out, " mem=%u/%u/%u flag=%u", LoadBe16(&p[kPcTotalMb]), LoadBe16(&p[kPcAvailMb]),
                LoadBe16(&p[kPcVirtMb]), p[kPcFlag]);
        return true;
    case C::kEmpty:
        return true;
    }
    // Codes that none of the cases name end up here, and at most the first 32 payload bytes are
    // shown.
    AppendHexField(out, p.first(std::min(p.size(), kUnknownHexMax)));
    return true;
}

void AppendStart(std::string& out, Bytes r) {
    // Bytes 0x21 to 0x7E are shown as characters, so a space shows as 0x20. Other job types read
    // the 4 bytes big-endian as an id, while a print job reads them little-endian as a time stamp.
    const std::uint8_t type = r[jl::kJobTypeOffset];
    Appendf(out, "start code=0x%02x type=", r[jl::kStartCodeOffset]);
    if (type > 0x20 && type < 0x7F) {
        out += static_cast<char>(type);
    } else {
        Appendf(out, "0x%02x", type);
    }
    if (type != static_cast<std::uint8_t>(jl::JobType::kPrint)) {
        // Other jobs carry an identifier where print jobs have their stamp.
        Appendf(out, " id=0x%08" PRIx32, LoadBe32(&r[jl::kStartStampOffset]));
        return;
    }
    const std::uint32_t stamp = LoadLe32(&r[jl::kStartStampOffset]);
    Appendf(out, " stamp=%" PRIu32 " utc=", stamp);
    AppendUtc(out, stamp);
    Appendf(out, " ink=0x%02x blocks=%u layers=%u target=%u", r[jl::kInkConfigOffset],
            r[jl::kBlockCountOffset], r[jl::kLayerCountOffset], r[jl::kOutputTargetOffset]);
}

void AppendHexLines(std::string& out, Bytes bytes) {
    // Each line holds 32 bytes separated by spaces, so a 70-byte payload gives lines of 32, 32 and
    // 6 bytes. An empty span gives no lines.
    for (std::size_t i = 0; i < bytes.size(); i += kHexLineBytes) {
        out += kIndent;
        const Bytes line = bytes.subspan(i, std::min(kHexLineBytes, bytes.size() - i));
        for (std::size_t j = 0; j < line.size(); ++j) {
            if (j > 0) out += ' ';
            AppendHex(out, line.subspan(j, 1));
        }
        out += '\n';
    }
}

void AppendDirectoryEntries(std::string& out, Bytes p) {
    // A trailing partial entry is not listed. The header field copies kGraphicsStartPayload bytes,
    // the payload layout of a graphics start command.
    const std::size_t n = p.size() / jl::kDirectoryEntrySize;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* e = &p[i * jl::kDirectoryEntrySize];
        Appendf(out, "%sentry %zu bytes=%" PRIu32 " first=%u lf=%" PRIu32 " header=", kIndent, i,
                LoadBe32(e + jl::kDirBytes), LoadBe16(e + jl::kDirFirstLine), LoadBe32(e + jl::kDirLfCount));
        AppendHex(out, Bytes(e + jl::kDirHeader, jl::kGraphicsStartPayload));
        out += '\n';
    }
}

}  // namespace

void AppendPayloadHex(std::string& out, std::span<const std::uint8_t> bytes) {
    AppendHexLines(out, bytes);
}

// Only sharp records inside a block can be hidden, and only line feeds, raster, compress and
// checksum commands. Graphics start and end, and everything outside a block, are always listed.
bool HiddenWhenBrief(const Item& item, bool inBlock) {
    if (!inBlock || item.kind != ItemKind::kSharp) return false;
    return item.code == jl::CodeOf(jl::Command::kLineFeed) || jl::IsRasterCode(item.code) ||
           item.code == jl::CodeOf(jl::Command::kCompress) ||
           item.code == jl::CodeOf(jl::Command::kChecksum);
}

void FormatItem(const Item& item, const ListingContext& context, const DumpOptions& options,
                std::string& out) {
    switch (item.kind) {
    // The eof and error lines have no offset column, and eof shows the input's total size.
    case ItemKind::kEof:
        Appendf(out, "eof size=%" PRIu64 "\n", item.count);
        return;
    case ItemKind::kError:
        Appendf(out, "error %" PRIu64 " ", item.offset);
        out += item.error;
        out += '\n';
        return;
    default:
        break;
    }
    Appendf(out, "%10" PRIu64 " ", item.offset);
    switch (item.kind) {
    case ItemKind::kZeros:
        Appendf(out, "zeros n=%" PRIu64 "\n", item.count);
        return;
    case ItemKind::kStart:
        AppendStart(out, item.record);
        break;
    case ItemKind::kEnd:
        Appendf(out, "end stamp=%" PRIu32 " trailer=%u", LoadLe32(&item.record[jl::kEndStampOffset]),
                LoadBe16(&item.record[jl::kEndTrailerOffset]));
        break;
    case ItemKind::kSharp: {
        Appendf(out, "#0x%04x ", item.code);
        out += jl::CommandName(item.code);
        Appendf(out, " len=%" PRIu32 " pad=%" PRIu32, item.length, item.pad);
        // `mark` lets a failed field decode be undone, so no partial fields stay before the
        // fallback hex field.
        const std::size_t mark = out.size();
        if (!AppendSharpFields(out, item, context, options)) {
            out.resize(mark);
            const Bytes p = item.payload();
            AppendHexField(out, p.first(std::min(p.size(), kUnknownHexMax)));
        }
        break;
    }
    default:
        break;
    }
    out += '\n';
    if (item.IsSharp(jl::CodeOf(jl::Command::kStreamDirectory))) {
        AppendDirectoryEntries(out, item.payload());
    }
    if (options.hex) {
        // Sharp commands dump only their payload, while start and end records dump the whole
        // record.
        AppendHexLines(out, item.kind == ItemKind::kSharp ? item.payload() : item.record);
    }
}

}  // namespace jobdump
