/*
 * Builds job byte streams for tests: JobBuilder appends commands to one byte vector, each sharp
 * command as a header, its payload and zero padding, with raster data encoded by this file's
 * PackBits and zlib encoders so the reader's decoders can be run on it. MinimalJob gives the
 * common opening, SampleJobs four named jobs, and WriteFile puts bytes on disk.
 */
#include "jobbuilder.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "joblang/joblang.h"

namespace ympreader::testing {

using joblang::Command;
using joblang::CodeOf;
using joblang::PutBe16;
using joblang::PutBe32;

// Example: {1, 2, 2, 2, 3} encodes as 00 01, FE 02, 00 03, six bytes, which the reader's PackBits
// decoder takes as one literal, three copies of 2 and one literal.
Bytes PackBits(std::span<const std::uint8_t> data) {
    Bytes out;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 1;
        while (i + run < data.size() && run < 129 && data[i + run] == data[i]) ++run;
        // Runs of 2 to 129 equal bytes become the control 257 - run, from 0xFF down to 0x80,
        // followed by the byte.
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        std::size_t lit = 1;
        // A literal grows to at most 128 bytes and stops before any pair of equal bytes, leaving
        // that pair to start a run.
        while (i + lit < data.size() && lit < 128 &&
               !(i + lit + 1 < data.size() && data[i + lit] == data[i + lit + 1])) {
            ++lit;
        }
        out.push_back(static_cast<std::uint8_t>(lit - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + lit));
        i += lit;
    }
    return out;
}

Bytes Deflate(std::span<const std::uint8_t> data) {
    // compress writes a zlib stream with its header, the form inflateInit reads; the buffer is
    // sized by compressBound and then cut to the bytes written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    out.resize(size);
    return out;
}

std::array<std::uint8_t, 16> GraphicsStartFields::Payload() const {
    // Unset bytes stay zero; the two DPI values are big-endian 16-bit fields.
    std::array<std::uint8_t, 16> p{};
    p[joblang::kGsColour] = colour;
    p[joblang::kGsWhiteMode] = whiteMode;
    p[joblang::kGsPassCode] = passCode;
    p[joblang::kGsLayerRepeats] = repeats;
    p[joblang::kGsPackBits] = packBits;
    p[joblang::kGsDirection] = direction;
    PutBe16(&p[joblang::kGsXDpi], xDpi);
    PutBe16(&p[joblang::kGsYDpi], yDpi);
    p[joblang::kGsLayerOption] = layerOption;
    p[joblang::kGsPauseFlag] = pause;
    p[joblang::kGsSpan] = span;
    p[joblang::kGsDotModes] = dotModes;
    p[joblang::kGsPassValue] = passValue;
    p[joblang::kGsLayerTag] = layerTag;
    return p;
}

JobBuilder& JobBuilder::Zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

JobBuilder& JobBuilder::Raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

JobBuilder& JobBuilder::Raw(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

JobBuilder& JobBuilder::Start(std::uint8_t ink, std::uint8_t blocks, std::uint8_t layers,
                              std::uint8_t startCode, std::uint8_t jobType) {
    std::array<std::uint8_t, joblang::kStartCommandSize> c{};
    std::copy(joblang::kEscapeIntroducer.begin(), joblang::kEscapeIntroducer.end(), c.begin());
    // The first bytes hold the escape introducer and byte 4 the command byte; blocks and layers go
    // to their own offsets and the output target is set to 1.
    c[4] = joblang::kStartCommandByte;
    c[joblang::kStartCodeOffset] = startCode;
    c[joblang::kJobTypeOffset] = jobType;
    // The stamp is little-endian, unlike the sharp commands' big-endian fields.
    joblang::PutLe32(&c[joblang::kStartStampOffset], 0x12345678);
    c[joblang::kInkConfigOffset] = ink;
    c[joblang::kBlockCountOffset] = blocks;
    c[joblang::kLayerCountOffset] = layers;
    c[joblang::kOutputTargetOffset] = 1;
    return Raw(c);
}

JobBuilder& JobBuilder::End() {
    std::array<std::uint8_t, joblang::kEndCommandSize> c{};
    std::copy(joblang::kEscapeIntroducer.begin(), joblang::kEscapeIntroducer.end(), c.begin());
    c[4] = joblang::kEndCommandByte;
    joblang::PutLe32(&c[joblang::kEndStampOffset], 0x12345678);
    return Raw(c);
}

JobBuilder& JobBuilder::Sharp(std::uint16_t code, std::span<const std::uint8_t> payload,
                              std::optional<std::uint32_t> declaredLength) {
    std::array<std::uint8_t, joblang::kSharpHeaderSize> h{joblang::kSharp, joblang::kSharp};
    PutBe16(&h[joblang::kSharpCodeOffset], code);
    // declaredLength lets a test write a length that disagrees with the payload; by default it is
    // the payload size, and the padding is not counted.
    PutBe32(&h[joblang::kSharpLengthOffset],
            declaredLength.value_or(static_cast<std::uint32_t>(payload.size())));
    Raw(h);
    Raw(payload);
    // PaddedSize gives the payload's padded length; only the zeros beyond the payload are added.
    return Zeros(joblang::PaddedSize(payload.size()) - payload.size());
}

JobBuilder& JobBuilder::SharpZeros(std::uint16_t code, std::uint32_t length) {
    const Bytes payload(length, 0);
    return Sharp(code, payload);
}

JobBuilder& JobBuilder::Platen(std::uint16_t width, std::uint16_t height, std::int16_t x, std::int16_t y,
                               std::uint8_t byte0) {
    std::array<std::uint8_t, joblang::kPlatenPayload> p{};
    p[0] = byte0;
    PutBe16(&p[2], width);
    PutBe16(&p[4], height);
    // Negative offsets go in as their two's-complement 16-bit form; byte 1 stays zero.
    PutBe16(&p[6], static_cast<std::uint16_t>(x));
    PutBe16(&p[8], static_cast<std::uint16_t>(y));
    return Sharp(CodeOf(Command::kPlaten), p);
}

JobBuilder& JobBuilder::PrintCount(std::uint16_t copies) {
    std::array<std::uint8_t, joblang::kPrintCountPayload> p{};
    PutBe16(p.data(), copies);
    return Sharp(CodeOf(Command::kPrintCount), p);
}

JobBuilder& JobBuilder::JobComment(std::string_view text) {
    // The text's bytes go in as they are, with no terminator, and are padded like any payload.
    return Sharp(CodeOf(Command::kJobComment),
                 {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

JobBuilder& JobBuilder::HeadMoveMode(std::uint8_t mode) {
    std::array<std::uint8_t, joblang::kHeadMoveModePayload> p{mode};
    return Sharp(CodeOf(Command::kHeadMoveMode), p);
}

JobBuilder& JobBuilder::Compress(std::uint8_t mode) {
    std::array<std::uint8_t, joblang::kCompressPayload> p{mode};
    return Sharp(CodeOf(Command::kCompress), p);
}

JobBuilder& JobBuilder::JobName(std::string_view text) {
    return Sharp(CodeOf(Command::kJobName), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

JobBuilder& JobBuilder::WithRoll(std::uint8_t byte0, std::uint8_t byte1) {
    std::array<std::uint8_t, joblang::kWithRollPayload> p{byte0, byte1};
    return Sharp(CodeOf(Command::kWithRoll), p);
}

JobBuilder& JobBuilder::DriverSettings2(const std::array<std::uint8_t, 32>& payload) {
    return Sharp(CodeOf(Command::kDriverSettings2), payload);
}

JobBuilder& JobBuilder::DriverSettings(const std::array<std::uint8_t, 32>& payload) {
    return Sharp(CodeOf(Command::kDriverSettings), payload);
}

JobBuilder& JobBuilder::DriverSettings3() { return SharpZeros(CodeOf(Command::kDriverSettings3), 32); }

JobBuilder& JobBuilder::PlatenName(std::string_view bytes) {
    return Sharp(CodeOf(Command::kPlatenName), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

JobBuilder& JobBuilder::GraphicsStart(const GraphicsStartFields& fields) {
    return Sharp(CodeOf(Command::kGraphicsStart), fields.Payload());
}

JobBuilder& JobBuilder::GraphicsEnd() { return SharpZeros(CodeOf(Command::kGraphicsEnd), 16); }

JobBuilder& JobBuilder::LineFeed(std::uint16_t line) {
    std::array<std::uint8_t, joblang::kLineFeedPayload> p{};
    PutBe16(p.data(), line);
    return Sharp(CodeOf(Command::kLineFeed), p);
}

JobBuilder& JobBuilder::FastMode(std::uint8_t flag) {
    std::array<std::uint8_t, joblang::kFastModePayload> p{flag};
    return Sharp(CodeOf(Command::kFastMode), p);
}

JobBuilder& JobBuilder::PlatenHeight(std::uint8_t index) {
    std::array<std::uint8_t, joblang::kPlatenHeightPayload> p{index};
    return Sharp(CodeOf(Command::kPlatenHeight), p);
}

JobBuilder& JobBuilder::Raster(std::uint16_t code, std::uint16_t firstDot, std::span<const std::uint8_t> data,
                               RasterForm form) {
    switch (form) {
    case RasterForm::kRaw: return RasterEncoded(code, firstDot, data);
    case RasterForm::kPackBits: return RasterEncoded(code, firstDot, PackBits(data));
    case RasterForm::kDeflate: return RasterEncoded(code, firstDot, Deflate(data));
    }
    // Reached only by a value outside the enum, which appends nothing.
    return *this;
}

JobBuilder& JobBuilder::RasterEncoded(std::uint16_t code, std::uint16_t firstDot,
                                      std::span<const std::uint8_t> encoded,
                                      std::optional<std::uint32_t> declaredLength) {
    Bytes payload(joblang::kRasterPrefixSize);
    PutBe16(payload.data(), firstDot);
    // The second field is the first dot plus eight per encoded byte, cut to 16 bits: 150 bytes
    // from dot 16 give 1216. Prefix bytes past the fourth stay zero.
    PutBe16(payload.data() + 2, static_cast<std::uint16_t>(firstDot + encoded.size() * 8));
    payload.insert(payload.end(), encoded.begin(), encoded.end());
    return Sharp(code, payload, declaredLength);
}

JobBuilder& JobBuilder::Cut(std::size_t n) {
    // Drops the last n bytes, all of them when n is at least the size, to make cut-off jobs.
    bytes_.resize(n < bytes_.size() ? bytes_.size() - n : 0);
    return *this;
}

JobBuilder MinimalJob(std::uint16_t width, std::uint16_t height, std::uint8_t ink) {
    JobBuilder b;
    // No End command is written; the caller adds the blocks and ends the job.
    b.Zeros(joblang::kLeadInZeros).Start(ink).Platen(width, height);
    return b;
}

std::vector<std::pair<std::string, Bytes>> SampleJobs() {
    std::vector<std::pair<std::string, Bytes>> jobs;
    // full is one run of 150 bytes: PackBits writes it as 0x80 0xFF for 129 bytes and 0xEC 0xFF
    // for the other 21.
    const Bytes full(150, 0xFF);
    const Bytes ramp = [] {
        Bytes r(100);
        // The ramp steps by 37 modulo 256, so ramp[7] is 3 and no two neighbours match: PackBits
        // turns all 100 bytes into one literal with control 99.
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 37);
        return r;
    }();
    {
        std::array<std::uint8_t, 32> ds{};
        ds[16] = 1;
        ds[17] = 0x11;
        ds[18] = 0x22;
        ds[19] = 0x33;
        std::array<std::uint8_t, 32> ds2{};
        ds2[6] = 1;
        JobBuilder b;
        b.Zeros(64).Start(0x14, 2, 2).Platen(600, 600).PrintCount(3).JobName("sample").JobComment("all")
            .HeadMoveMode(1).WithRoll(1, 0).DriverSettings(ds).DriverSettings2(ds2).DriverSettings3()
            .PlatenName("Platen \xFE").FastMode(1).PlatenHeight(2);
        // The first block uses raw records at line feeds 0 and 8, the second switches to PackBits
        // and then zlib, so one job takes every decoder; the platen name carries a non-ASCII byte.
        b.GraphicsStart({.colour = 0, .whiteMode = 2, .passCode = '8', .dotModes = 5, .passValue = 5});
        b.Compress(0).LineFeed(0).Raster(0x63, 0, ramp).LineFeed(8).Raster(0x5D, 16, full);
        b.GraphicsEnd();
        b.GraphicsStart({.colour = 1, .whiteMode = 0, .dotModes = 1});
        b.Compress(1).LineFeed(16).Raster(0x59, 0, full, RasterForm::kPackBits);
        b.Compress(2).LineFeed(24).Raster(0x57, 8, ramp, RasterForm::kDeflate);
        // Zero-filled sharp commands and 100 zero bytes follow the End command.
        b.GraphicsEnd().SharpZeros(0x53, 136).SharpZeros(0xA6, 40).SharpZeros(0xA7, 68).End().Zeros(100);
        jobs.emplace_back("white_colour", b.Take());
    }
    {
        JobBuilder b = MinimalJob(1200, 600, 0x34);
        b.GraphicsStart({.xDpi = 600, .yDpi = 600, .dotModes = 1});
        // Eight PackBits records of the ramp at line feeds 0 to 56 in steps of 8.
        for (std::uint16_t l = 0; l < 64; l += 8) b.LineFeed(l).Raster(0xAB, 0, ramp, RasterForm::kPackBits);
        b.GraphicsEnd();
        b.GraphicsStart({.colour = 0, .repeats = 1, .yDpi = 900, .dotModes = 1, .layerTag = 1});
        // Two records follow one line feed, the first starting at dot 8.
        b.LineFeed(0).Raster(0x93, 8, ramp).Raster(0x94, 0, full);
        b.GraphicsEnd().End();
        jobs.emplace_back("eight_channels", b.Take());
    }
    {
        JobBuilder b = MinimalJob(600, 600);
        // The first block sets mode 2; the second block's record is written raw with no Compress
        // command of its own.
        b.GraphicsStart({.direction = 0, .yDpi = 300, .dotModes = 0});
        b.Compress(2).LineFeed(7).Raster(0x5A, 40, full, RasterForm::kDeflate);
        b.GraphicsEnd();
        b.GraphicsStart({.colour = 0, .dotModes = 5});
        b.LineFeed(0).Raster(0x5A, 0, ramp);
        b.GraphicsEnd().End();
        jobs.emplace_back("skipped_block", b.Take());
    }
    {
        // A platen less than an inch high has no plane rows: every raster
        // record is decoded into the line and nothing is accumulated.
        JobBuilder b = MinimalJob(600, 300, 0x14);
        b.GraphicsStart({.whiteMode = 3, .passCode = ';', .dotModes = 4});
        // Four records follow one line feed with no other in between, the mode switched from raw
        // to PackBits to zlib among them.
        b.Compress(0).LineFeed(0).Raster(0x5B, 0, ramp).Raster(0x63, 8, full);
        b.Compress(1).Raster(0x59, 0, full, RasterForm::kPackBits);
        b.Compress(2).Raster(0x57, 8, ramp, RasterForm::kDeflate);
        b.GraphicsEnd().End();
        jobs.emplace_back("no_rows", b.Take());
    }
    return jobs;
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this one check covers opening and writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace ympreader::testing
