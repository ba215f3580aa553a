// The stable listing: the records of a job without file offsets, each
// payload as a hash (or in full when short), so two runs that make the same
// job give the same text even where PNG encoders differ.
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "block_tracker.h"
#include "byte_source.h"
#include "bytes.h"
#include "checker.h"
#include "jobdump/jobdump.h"
#include "joblang/joblang.h"
#include "png_pixels.h"
#include "sha256.h"
#include "splitter.h"

namespace jobdump {
namespace jl = joblang;
namespace {

// Records up to this size are listed byte for byte.
constexpr std::size_t kFullHexMax = 32;

constexpr std::uint16_t Code(jl::Command c) { return jl::CodeOf(c); }

void Appendf(std::string& out, const char* format, auto... args) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, args...);
    if (n > 0) out.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

// The preview's PNG bytes vary with the encoder; its decoded pixels do not.
void AppendPreview(std::string& out, std::span<const std::uint8_t> png) {
    const PngPixels image = DecodePng(png);
    if (!image.ok) {
        out += " png=undecodable (" + image.error + ")";
        return;
    }
    Appendf(out, " png=%" PRIu32 "x%" PRIu32 " channels=%u pixels=", image.width, image.height,
            image.channels);
    out += Sha256::HexOf(image.pixels);
}

// A checksum after the preview carries the word sum of PNG bytes: listed as
// its running number and whether the sum is right.
void AppendChecksumAfterPreview(std::string& out, std::span<const std::uint8_t> payload,
                                std::optional<std::uint32_t> previousSum) {
    if (payload.size() < jl::kChecksumSum + 4) {
        out += " hex=";
        AppendHex(out, payload);
        return;
    }
    Appendf(out, " number=%" PRIu32, LoadBe32(&payload[jl::kChecksumNumber]));
    const bool right = previousSum && LoadBe32(&payload[jl::kChecksumSum]) == *previousSum;
    out += right ? " sum=ok" : " sum=wrong";
}

}  // namespace

DumpStatus ListJobStable(std::istream& in, std::ostream& out) {
    ByteSource source(in);
    Splitter splitter(source);
    BlockTracker blocks;
    Checker checker;
    std::optional<std::uint32_t> previousSum;
    std::optional<std::uint64_t> directoryOffset;
    std::optional<std::uint64_t> endOffset;
    bool trailerRight = false;
    bool afterPreview = false;
    std::uint64_t index = 0;
    std::string text;

    for (;;) {
        const Item& item = splitter.Next();
        text.clear();
        if (item.kind == ItemKind::kError) {
            if (splitter.readFailed()) return DumpStatus::kUnreadable;
            out << "error record " << index << ": " << item.error << '\n';
            return DumpStatus::kFramingError;
        }
        if (item.kind == ItemKind::kEof) {
            if (splitter.readFailed()) return DumpStatus::kUnreadable;
            if (endOffset) {
                // Padded to a multiple of the job alignment, then one more
                // alignment of zeros (the checker holds the same rule).
                const std::uint64_t t = *endOffset + jl::kEndCommandSize;
                const std::uint64_t expected =
                    (t + jl::kJobAlignment - 1) / jl::kJobAlignment * jl::kJobAlignment + jl::kJobAlignment;
                out << (item.count == expected ? "padding ok\n" : "padding wrong\n");
            } else {
                out << "no end command\n";
            }
            checker.Finish(item.count, blocks);
            if (checker.skipped()) {
                out << "check skipped\n";
                return DumpStatus::kOk;
            }
            for (const std::string& line : checker.lines()) out << line << '\n';
            if (checker.failureCount() == 0) {
                out << "check ok\n";
                return DumpStatus::kOk;
            }
            out << "check failed " << checker.failureCount() << '\n';
            return DumpStatus::kCheckFailed;
        }
        checker.Observe(item, blocks, previousSum);
        blocks.Observe(item);
        if (item.kind == ItemKind::kZeros) {
            // Zeros after the end command are the closing padding, listed once.
            if (!endOffset) out << "zeros " << item.count << '\n';
            continue;
        }

        Appendf(text, "%" PRIu64, index++);
        if (item.kind == ItemKind::kStart) {
            text += " start";
        } else if (item.kind == ItemKind::kEnd) {
            text += " end";
        } else {
            Appendf(text, " %s 0x%04x", std::string(jl::CommandName(item.code)).c_str(), item.code);
        }
        // The preview's size is the PNG's, which is not stable.
        if (!item.IsSharp(Code(jl::Command::kPreview))) Appendf(text, " size=%zu", item.record.size());

        if (item.kind == ItemKind::kEnd) {
            // The trailer size counts the bytes from the stream directory to
            // the end command, so it follows the preview's length at output
            // target 2: the rest of the command is listed, the trailer checked.
            if (!endOffset) {
                endOffset = item.offset;
                trailerRight = directoryOffset &&
                               LoadBe16(&item.record[jl::kEndTrailerOffset]) == item.offset - *directoryOffset;
            }
            text += " hex=";
            AppendHex(text, item.record.first(jl::kEndTrailerOffset));
            text += trailerRight ? " trailer=ok" : " trailer=wrong";
        } else if (item.IsSharp(Code(jl::Command::kPreview))) {
            AppendPreview(text, item.payload());
        } else if (afterPreview && item.IsSharp(Code(jl::Command::kChecksum))) {
            AppendChecksumAfterPreview(text, item.payload(), previousSum);
        } else if (item.record.size() <= kFullHexMax) {
            text += " hex=";
            AppendHex(text, item.record);
        } else {
            text += " sha256=" + Sha256::HexOf(item.record);
        }
        if (item.IsSharp(Code(jl::Command::kStreamDirectory)) && !directoryOffset) {
            directoryOffset = item.offset;
        }
        afterPreview = item.IsSharp(Code(jl::Command::kPreview));
        previousSum = WordSum(item.record);
        out << text << '\n';
    }
}

}  // namespace jobdump
