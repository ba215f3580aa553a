/*
 * Builds synthetic job byte streams for the dump tests. BuildSmallJob lays down a zero lead-in, a
 * 32-byte start record and a run of '#' header records. Unless the header stands alone, it then
 * adds an optional PNG preview, one graphics block of two raster lines, a directory, a dot count
 * and an end record, and pads the job with zeros past a 2048-byte boundary. Writer appends each
 * record padded to 4 bytes and notes its offset and padded size by name in job.records; in verify
 * mode each counted record is followed by a 0x31 checksum record. Erase and WithByte return
 * altered copies of a finished job.
 */
#include "job_builder.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace jobdump::testing {
namespace {

// Written little-endian into the start and end records, and plus one into the driver settings.
constexpr std::uint32_t kStamp = 1700000000;  // 2023-11-14T22:13:20Z

// Each Put helper writes into bytes that already exist, so the caller must size b to hold the
// whole field; PutBe16 keeps only the low 16 bits of v.
void PutBe16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Sums the bytes as big-endian 32-bit words, wrapping modulo 2^32, with a short last word read as
// if zero-padded: 01 02 03 04 05 gives 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t WordSumOf(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += std::uint32_t{p[i]} << (24 - 8 * (i % 4));
    return sum;
}
// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
std::size_t Padded(std::size_t n) { return (n + 3) / 4 * 4; }

class Writer {
public:
    explicit Writer(bool verify) : verify_(verify) {}

    BuiltJob job;
    std::size_t blockBytes = 0;  // of the open block, checksums excluded

    std::size_t size() const { return job.bytes.size(); }

    void Zeros(std::size_t n) { job.bytes.insert(job.bytes.end(), n, 0); }

    // A record counted by the stream: followed by its checksum in verify mode.
    void Counted(const std::string& name, const Bytes& record) {
        Raw(name, record);
        // blockBytes gains the record's padded size but never the checksum record's. The checksum
        // carries the stream's sequence number, pre-incremented so the first is 1, and the word
        // sum of the unpadded record; its name uses a job-wide count so it stays distinct across
        // streams.
        blockBytes += Padded(record.size());
        if (!verify_) return;
        Bytes sum(8);
        PutBe32(sum, 0, ++streamChecksums_);
        PutBe32(sum, 4, WordSumOf(record.data(), record.size()));
        Raw("checksum" + std::to_string(++checksums_), Sharp(0x31, sum));
    }

    // The records that follow go on a stream of their own, whose checksums
    // count from 1.
    void NewStream() { streamChecksums_ = 0; }

    void Raw(const std::string& name, const Bytes& record) {
        // The offset is taken before appending, so it includes the zero lead-in; the stored size
        // is the padded one.
        job.records[name] = {size(), Padded(record.size())};
        job.bytes.insert(job.bytes.end(), record.begin(), record.end());
        Zeros(Padded(record.size()) - record.size());
    }

    // Unlike the test file's helper, this writes the full 32-bit length and leaves the padding to
    // Raw.
    static Bytes Sharp(std::uint16_t code, const Bytes& payload) {
        Bytes r(8);
        r[0] = r[1] = '#';
        PutBe16(r, 2, code);
        PutBe32(r, 4, static_cast<std::uint32_t>(payload.size()));
        r.insert(r.end(), payload.begin(), payload.end());
        return r;
    }

private:
    bool verify_;
    std::uint32_t checksums_ = 0;        // in the job, for the names
    std::uint32_t streamChecksums_ = 0;  // on the stream, for the numbers
};

// A line's bytes as a raster command carries them. PackBits: two equal
// bytes as one repeat, other lines as one literal run.
Bytes Encoded(const Bytes& line, int mode) {
    if (mode == 0) return line;
    if (mode == 1) {
        // 0xFF is a repeat count of -1, meaning the next byte twice, so {0x81, 0x81} becomes
        // {0xFF, 0x81}; a literal run starts with size - 1, so {0xAA, 0x55} becomes {0x01, 0xAA,
        // 0x55}.
        if (line.size() == 2 && line[0] == line[1]) return {0xFF, line[0]};
        Bytes out = {static_cast<std::uint8_t>(line.size() - 1)};
        out.insert(out.end(), line.begin(), line.end());
        return out;
    }
    // Any other mode uses zlib: compress into a compressBound-sized buffer, then shrink to the
    // size it wrote.
    uLongf size = compressBound(static_cast<uLong>(line.size()));
    Bytes out(size);
    compress(out.data(), &size, line.data(), static_cast<uLong>(line.size()));
    out.resize(size);
    return out;
}

Bytes Text(std::string_view s, bool nul) {
    Bytes b(s.begin(), s.end());
    if (nul) b.push_back(0);
    return b;
}

}  // namespace

BuiltJob BuildSmallJob(const SmallJobOptions& options) {
    Writer w(options.verify);
    const auto sharp = Writer::Sharp;
    // 2432 zero bytes come first, so the start record's offset in records is 2432.
    w.Zeros(2432);

    Bytes start(32);
    const Bytes esc = {0x1B, '|', '1', '0', '@', 0x0C, 'P', 0};
    std::copy(esc.begin(), esc.end(), start.begin());
    PutLe32(start, 8, kStamp);
    start[12] = 0x14;  // colour and white
    // With headerAlone the block and layer counts are zero, and the build returns after
    // head-move-mode with no end record or trailing zeros.
    start[13] = options.headerAlone ? 0 : 1;  // blocks
    start[14] = options.headerAlone ? 0 : 2;  // layers
    start[15] = static_cast<std::uint8_t>(options.target);
    w.Counted("start", start);

    w.Counted("output-target", sharp(0x6F, {options.target == 1 ? std::uint8_t{1} : std::uint8_t{0}, 0, 0, 0}));
    Bytes version(16);
    version[0] = 3;
    PutBe32(version, 4, 0x01020304);
    PutBe32(version, 8, 0xFFFFFFFF);
    w.Counted("driver-version", sharp(0x70, version));
    Bytes pc(64);
    pc[1] = 10;
    const std::string_view cpu = "Test CPU";
    std::copy(cpu.begin(), cpu.end(), pc.begin() + 4);
    PutBe16(pc, 52, 16384);
    PutBe16(pc, 54, 8192);
    PutBe16(pc, 56, 65535);
    pc[58] = 1;
    w.Counted("driver-pc-info", sharp(0x71, pc));
    Bytes settings3(32);
    settings3[2] = 1;
    w.Counted("driver-settings3", sharp(0x33, settings3));
    Bytes settings(32);
    settings[1] = 7;
    PutLe32(settings, 2, kStamp + 1);
    w.Counted("driver-settings", sharp(0x2D, settings));
    w.Counted("driver-settings2", sharp(0x2C, Bytes(32, 0xFE)));
    Bytes platen(32);
    platen[0] = 1;
    PutBe16(platen, 2, 8400);
    PutBe16(platen, 4, 9600);
    // -120 is stored as its 16-bit two's complement, 0xFF88.
    PutBe16(platen, 6, static_cast<std::uint16_t>(-120));
    PutBe16(platen, 8, 60);
    w.Counted("platen", sharp(0x04, platen));
    w.Counted("platen-name", sharp(0x34, Text("Adult \"L\"", false)));
    w.Counted("option", sharp(0x24, {4, 1}));
    Bytes copies(8);
    PutBe16(copies, 0, 1);
    w.Counted("print-count", sharp(0x05, copies));
    w.Counted("job-name", sharp(0x22, Text("caf\xC3\xA9.png", true)));
    w.Counted("head-move-mode", sharp(0x08, {1, 0, 0, 0, 0, 0, 0, 0}));
    if (options.headerAlone) return w.job;

    // The preview payload: the PNG signature and an IHDR chunk of 5 x 3.
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                 0,    0,   0,   5,   0,    0,    0,    3,    8, 2, 0, 0,  0,   0x12, 0x34, 0x56, 0x78};
    // The preview goes before the block at target 1 and after the dot count at target 2, and it is
    // left out for any other target.
    if (!options.preview.empty()) png = options.preview;
    if (options.target == 1) w.Counted("preview", sharp(0x65, png));

    // One colour + white block: PackBits, lines 7 and 8; on a stream of
    // its own at output target 1, else on stream 0 after the header.
    w.blockBytes = 0;
    if (options.target == 1) w.NewStream();
    const Bytes gs = {1, 2, 0, 2, 1, 0, 0x04, 0xB0, 0x04, 0xB0, 0, 0, 0, 0, 0, 0};
    w.Counted("graphics-start", sharp(0x50, gs));
    const auto mode = static_cast<std::uint8_t>(options.compression);
    w.Counted("compress", sharp(0x0B, {mode, 0, 0, 0, 0, 0, 0, 0}));
    // A raster command: the blank dots cut at either end, then the line's
    // bytes in the block's compression.
    const auto raster = [&](std::uint16_t code, unsigned lead, unsigned trail, const Bytes& line) {
        Bytes p = {static_cast<std::uint8_t>(lead >> 8), static_cast<std::uint8_t>(lead),
                   static_cast<std::uint8_t>(trail >> 8), static_cast<std::uint8_t>(trail)};
        const Bytes data = Encoded(line, options.compression);
        p.insert(p.end(), data.begin(), data.end());
        return sharp(code, p);
    };
    const Bytes black = {0x81, 0x81};
    w.Counted("lf7", sharp(0x56, {0, 7, 0, 0, 0, 0, 0, 0}));
    if (options.lines == BlockLines::kColourAndWhite) w.Counted("raster-black", raster(0x57, 16, 8, black));
    w.Counted("lf8", sharp(0x56, {0, 8, 0, 0, 0, 0, 0, 0}));
    if (options.lines == BlockLines::kColourAndWhite || options.lines == BlockLines::kFirstLineBare) {
        w.Counted("raster-white", raster(0x63, 0, 0, {0xAA, 0x55}));
    } else if (options.lines == BlockLines::kAltFirstDropped) {
        w.Counted("raster-alt", raster(0x5B, 16, 8, black));
    }
    w.Counted("graphics-end", sharp(0x51, {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Taken here because a target-2 preview, being counted, would add to w.blockBytes later.
    const std::size_t blockBytes = w.blockBytes;

    // Page end: directory, dot count (raw writes, no checksums).
    const std::size_t directoryOffset = w.size();
    Bytes entry(32);
    std::copy(gs.begin(), gs.end(), entry.begin());
    // The entry holds the graphics-start payload in bytes 0 to 15, then the block size, 7 and 2 as
    // big-endian fields.
    PutBe32(entry, 16, static_cast<std::uint32_t>(blockBytes));
    PutBe16(entry, 22, 7);
    PutBe32(entry, 24, 2);
    w.Raw("directory", sharp(0x54, entry));
    Bytes dots(136);
    // Eight 16-byte entries, entry i with id i and count i*100 + 1, followed by 24 and 8 in the
    // last two words.
    for (std::size_t i = 0; i < 8; ++i) {
        dots[i * 16] = static_cast<std::uint8_t>(i);
        PutBe32(dots, i * 16 + 4, static_cast<std::uint32_t>(i * 100 + 1));
    }
    PutBe32(dots, 128, 24);
    PutBe32(dots, 132, 8);
    w.Raw("dot-count", sharp(0x53, dots));
    if (options.target == 2) w.Counted("preview", sharp(0x65, png));

    const std::size_t endOffset = w.size();
    Bytes end(16);
    const Bytes endEsc = {0x1B, '|', '1', '0', '$'};
    std::copy(endEsc.begin(), endEsc.end(), end.begin());
    PutLe32(end, 8, kStamp);
    // Distance from the directory to the end record: a 40-byte directory plus a 144-byte dot count
    // gives 184, and it grows when a target-2 preview and its checksum lie between them.
    PutBe16(end, 14, static_cast<unsigned>(endOffset - directoryOffset));
    w.Raw("end", end);

    // The job to a multiple of 2048, then 2048 more zeros.
    w.Zeros((2048 - w.size() % 2048) % 2048 + 2048);
    return w.job;
}

// offset + count must not pass the end of job; the input is left unchanged.
Bytes Erase(const Bytes& job, std::size_t offset, std::size_t count) {
    Bytes out = job;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(offset),
              out.begin() + static_cast<std::ptrdiff_t>(offset + count));
    return out;
}

Bytes WithByte(const Bytes& job, std::size_t offset, std::uint8_t value) {
    Bytes out = job;
    // at() throws std::out_of_range for an offset past the end.
    out.at(offset) = value;
    return out;
}

}  // namespace jobdump::testing
