// The print-file sender: its pure pieces (document name, the two inserted
// commands, the block transform) and whole sends through the emulated
// spooler and to the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform_testing/sysinfo_fakes.h"
#include "printers_testing/printer_world.h"
#include "reader/ympfile.h"
#include "send_print_file.h"
#include "viewer_jobs.h"

namespace jobview::send {
namespace {

using namespace std::chrono_literals;
using printers_testing::PrinterWorld;
namespace admin = qz::spooler::admin;

// ---- Document name and the inserted commands ------------------------------------

TEST(DocumentName, AfterTheLastSlashCutAtTheLastDot) {
    // Only '/' separates here: the backslash path keeps its drive and folders and loses just the
    // extension. A dot in a folder name (a.b) does not count, and of two dots only the last cuts,
    // so archive.tar.ymk8 gives archive.tar.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\prints\\shirt.ymk8f", u"C:\\prints\\shirt"},
        {u"/home/u/prints/shirt.ymk8f", u"shirt"},
        {u"/home/u/a.b/plain", u"plain"},
        {u"/home/u/archive.tar.ymk8", u"archive.tar"},
        {u"noext", u"noext"},
        {u"", u""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(DocumentName(path), name) << qz::Utf16ToUtf8(path);

    // With 300 x's and the extension, the name is first cut to 259 UTF-16 units, which drops the
    // dot at 300, so 259 x's remain and nothing further is removed.
    const std::u16string longName(300, u'x');
    EXPECT_EQ(DocumentName(u"/p/" + longName + u".ymk8f"), std::u16string(259, u'x'));
    EXPECT_EQ(DocumentName(u"/p/" + std::u16string(250, u'x') + u".a" + std::u16string(20, u'y')),
              std::u16string(250, u'x')) << "the dot within the first 259 counts";
    // A pair cut by the limit loses both halves.
    const std::u16string pairs = std::u16string(258, u'x') + u"😀😀";
    // 258 x's plus two surrogate pairs make 262 units. The cut at 259 would keep only the high
    // half of the first emoji, so both its halves go and 258 remain.
    EXPECT_EQ(DocumentName(pairs), std::u16string(258, u'x'));
}

// The expected file-name command is 23 23 00 21, three zero bytes, the name length in one byte,
// the name, then `padding` zero bytes.
Bytes Record(const std::string& name, std::size_t padding) {
    Bytes out = {0x23, 0x23, 0x00, 0x21, 0, 0, 0, static_cast<std::uint8_t>(name.size())};
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), padding, 0);
    return out;
}

TEST(FileNameCommand, NameAfterEitherSeparatorCutAtAWholeCharacter) {
    // shirt.ymk8f is 11 bytes, so one zero pads it to 12 and the record to 20. Unlike
    // DocumentName, the backslash also separates here and the extension stays.
    EXPECT_EQ(FileNameCommand(u"C:\\prints\\shirt.ymk8f"), Record("shirt.ymk8f", 1));
    EXPECT_EQ(FileNameCommand(u"/home/u/prints/shirt.ymk8f"), Record("shirt.ymk8f", 1));
    EXPECT_EQ(FileNameCommand(u"abcd").size(), 12u) << "no padding at a multiple of 4";

    std::u16string accents(100, u'é');  // 200 bytes in UTF-8
    // 100 é's are 200 UTF-8 bytes. The name is cut to 128 bytes, which here ends on a character
    // boundary (64 whole é's), and 128 needs no padding.
    const Bytes cut = FileNameCommand(u"/p/" + accents);
    EXPECT_EQ(cut[7], 128u);
    EXPECT_EQ(cut.size(), 8u + 128u);

    // 127 a's plus a two-byte é would make 129 bytes. The é is dropped, leaving 127 bytes padded
    // by one zero to 128.
    const Bytes edge = FileNameCommand(u"/p/" + std::u16string(127, u'a') + u"é");
    EXPECT_EQ(edge[7], 0x7Fu) << "the character that does not fit whole is left out";
    EXPECT_EQ(edge.size(), 8u + 127u + 1u);
    EXPECT_EQ(edge.back(), 0u);
}

TEST(PcInfoCommand, SeventyTwoBytes) {
    PC_INFO info{};
    info.osMajor = 0x0A;
    std::memcpy(info.cpuName, "GenuineIntel", 12);
    info.totalPhysMb = 16384;
    info.availPhysMb = 8192;
    info.availVirtMb = 65535;
    // The header is 23 23 00 75 with payload length 0x40, so the record is 8 + 64 = 72 bytes;
    // osMajor 0x0A sits in the second payload byte.
    Bytes expected = {0x23, 0x23, 0x00, 0x75, 0x00, 0x00, 0x00, 0x40, 0x00, 0x0A, 0x00, 0x00};
    for (char c : std::string("GenuineIntel")) expected.push_back(static_cast<std::uint8_t>(c));
    expected.insert(expected.end(), 36, 0);
    // The memory figures 16384, 8192 and 65535 appear low byte first, as 00 40, 00 20 and FF FF.
    for (std::uint8_t b : {0x00, 0x40, 0x00, 0x20, 0xFF, 0xFF, 0x01}) expected.push_back(b);
    expected.insert(expected.end(), 5, 0);
    EXPECT_EQ(PcInfoCommand(info), expected);
}

// ---- The block transform -------------------------------------------------------------

// A fixture file: non-zero bytes that never form the job name pattern, with
// the job name command "abc" at `commandAt` (none when nullopt) and the
// last `zeroTail` bytes zero.
Bytes FixtureFile(std::size_t size, std::optional<std::size_t> commandAt, std::size_t zeroTail = 0) {
    // Each byte is 0x30 + i % 61, within 0x30..0x6C, so neither 0x23 nor 0x00 appears and no job
    // name pattern can arise by chance.
    Bytes file(size);
    for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(0x30 + i % 61);
    if (commandAt) {
        // The job name command for "abc" is an 8-byte header with length 3, then the name, then
        // one zero padding it to 4.
        const Bytes command = {0x23, 0x23, 0x00, 0x22, 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c', 0x00};
        std::copy(command.begin(), command.end(), file.begin() + static_cast<std::ptrdiff_t>(*commandAt));
    }
    std::fill(file.end() - static_cast<std::ptrdiff_t>(zeroTail), file.end(), 0);
    return file;
}

// The stream the send must write, from the rules: X = file[0, P) ‖ F ‖
// file[P, s) in the file's own length, then the final block.
Bytes Expected(const Bytes& file, std::optional<std::size_t> insertAt, const Bytes& pending) {
    const std::size_t s = file.size();
    Bytes x(file.begin(), file.end());
    // Without an insertion point, the whole pending data is carried to the final block unchanged.
    Bytes carried = pending;
    if (insertAt) {
        x.insert(x.begin() + static_cast<std::ptrdiff_t>(*insertAt), pending.begin(), pending.end());
        // Bytes pushed past the original size s by the insertion become the carried tail; the
        // first s bytes keep the file's length.
        carried.assign(x.begin() + static_cast<std::ptrdiff_t>(s), x.end());
        x.resize(s);
    }
    // c is the padding to the next multiple of 10240. For s = 50000, 50000 % 10240 = 9040, so c =
    // 1200 and the final block is 1200 + 10240 = 11440 bytes.
    std::size_t c = s % 10240 == 0 ? 0 : 10240 - s % 10240;
    const bool nonZero = std::any_of(carried.begin(), carried.end(), [](std::uint8_t b) { return b; });
    // A non-zero carry that does not fit in c needs a whole extra 10240. For example, s = 40960
    // gives c = 0 and a 92-byte carry, so the last block becomes 20480. An all-zero carry on a
    // multiple of 10240 adds nothing.
    const bool widened = insertAt && nonZero && c < carried.size();
    if (widened) c = 10240;
    if (s % 10240 != 0 || widened) {
        Bytes last(c + 10240, 0);
        std::copy(carried.begin(), carried.end(), last.begin());
        x.insert(x.end(), last.begin(), last.end());
    }
    return x;
}

// Records what a transform run produced: the length of each write in order, and all written bytes
// joined.
struct Sent {
    std::vector<std::size_t> writes;
    Bytes bytes;
};

// Feeds the file to one JobNameInsertion in kBlockSize pieces (40960, judging by the expected
// writes), the last piece short, then appends FinalBlock when it is non-empty. One object sees
// every block, so a command split across a block end has to be caught from state kept between
// calls.
Sent Transform(const Bytes& file, const Bytes& pending) {
    JobNameInsertion insertion(pending);
    Sent run;
    for (std::size_t at = 0; at < file.size(); at += kBlockSize) {
        Bytes block(file.begin() + static_cast<std::ptrdiff_t>(at),
                    file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), at + kBlockSize)));
        insertion.Transform(block);
        run.writes.push_back(block.size());
        run.bytes.insert(run.bytes.end(), block.begin(), block.end());
    }
    const Bytes last = insertion.FinalBlock(file.size());
    if (!last.empty()) {
        run.writes.push_back(last.size());
        run.bytes.insert(run.bytes.end(), last.begin(), last.end());
    }
    return run;
}

// The inserted data is the 20-byte file name command for shirt.ymk8f followed by the 72-byte PC
// info command, 92 bytes in all.
Bytes Pending() {
    Bytes pending = FileNameCommand(u"/p/shirt.ymk8f");
    PC_INFO info{};
    std::memcpy(info.cpuName, "GenuineIntel", 12);
    const Bytes pc = PcInfoCommand(info);
    pending.insert(pending.end(), pc.begin(), pc.end());
    return pending;
}

TEST(JobNameInsertion, BlocksKeepTheirLengthsAndTheTailGoesLast) {
    const Bytes pending = Pending();
    struct Case {
        const char* what;
        std::size_t size;
        std::optional<std::size_t> commandAt;
        std::size_t zeroTail;
        std::vector<std::size_t> writes;
    };
    // Offsets 40948 to 40958 place the 12-byte command so that it ends at the first block end
    // (40960), or its header, pattern or payload straddles it. In the 90000-byte case, 90000 -
    // 81920 = 8080 leaves c = 2160 and a last block of 12400.
    const Case cases[] = {
        {"50000", 50000, 2464, 0, {40960, 9040, 11440}},
        {"40960 with a zero tail", 40960, 2464, 400, {40960}},
        {"40960 with a non-zero tail", 40960, 2464, 0, {40960, 20480}},
        {"no job name, 50000", 50000, std::nullopt, 0, {40960, 9040, 11440}},
        {"no job name, 40960", 40960, std::nullopt, 0, {40960}},
        {"payload crosses the block end", 50000, 40950, 0, {40960, 9040, 11440}},
        {"pattern crosses the block end", 50000, 40958, 0, {40960, 9040, 11440}},
        {"header crosses the block end", 50000, 40955, 0, {40960, 9040, 11440}},
        {"insertion at the block end", 50000, 40948, 0, {40960, 9040, 11440}},
        {"in the second block", 90000, 45000, 0, {40960, 40960, 8080, 12400}},
        {"close to the end", 50000, 49980, 0, {40960, 9040, 11440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = FixtureFile(c.size, c.commandAt, c.zeroTail);
        // The insertion goes right after the 12-byte command.
        const std::optional<std::size_t> insertAt =
            c.commandAt ? std::optional<std::size_t>(*c.commandAt + 12) : std::nullopt;
        const Sent run = Transform(file, pending);
        EXPECT_EQ(run.writes, c.writes);
        EXPECT_TRUE(run.bytes == Expected(file, insertAt, pending));
    }
}

TEST(JobNameInsertion, FirstMatchWinsAndTheLengthsLowByteCounts) {
    const Bytes pending = Pending();
    Bytes file = FixtureFile(30000, 5000);
    // An earlier pattern in "raster data", with a length of 0x0105 whose low
    // byte is 5: the insertion follows 8 + 8 bytes.
    const Bytes early = {0x23, 0x23, 0x00, 0x22, 0x00, 0x00, 0x01, 0x05};
    std::copy(early.begin(), early.end(), file.begin() + 100);
    // Expected with 116 models a single insertion, so the well-formed command at 5000 gets
    // nothing: only the first pattern found counts, even inside raster data.
    EXPECT_TRUE(Transform(file, pending).bytes == Expected(file, 116, pending));
}

// ---- Whole sends -------------------------------------------------------------------

class SendPrintFileTest : public ::testing::Test {
protected:
    // Writes the bytes under the machine root and returns the path in UTF-16, the form
    // SendPrintFile takes.
    std::u16string Write(const std::string& name, const Bytes& bytes) {
        const std::filesystem::path path = qz::MachineRoot() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return qz::Utf8ToUtf16(path.string());
    }
    // Builds the data expected to be inserted for the file at this path, with the PC info read
    // through the fakes below.
    static Bytes PendingFor(const std::u16string& path) {
        Bytes pending = FileNameCommand(path);
        const Bytes pc = PcInfoCommand(envhelpers::MakePcInfo());
        pending.insert(pending.end(), pc.begin(), pc.end());
        return pending;
    }

    // A computer whose figures stay put between two looks.
    qz::testing::ScopedCpuid cpu_{qz::testing::VendorLeaves("GenuineIntel")};
    // Memory is given in bytes: 16384, 8192 and 65535 MiB, each shifted left by 20.
    qz::testing::ScopedMemoryStatus memory_{qz::testing::MemoryBytes{16384ull << 20, 8192ull << 20, 65535ull << 20}};
    PrinterWorld world_;
};

TEST_F(SendPrintFileTest, SpoolerModeWithTheAdministratorRight) {
    world_.Add({u"P", u"Kestova QZK-8n", u"USB001", u"", std::nullopt});
    world_.SetAdministrator(true);
    const Bytes file = FixtureFile(50000, 2464);
    const std::u16string path = Write("shirt.ymk8f", file);
    EXPECT_EQ(SendPrintFile(u"P", path.c_str()), 0);
    const auto jobs = PrinterWorld::PortJobs(u"USB001");
    ASSERT_EQ(jobs.size(), 1u);
    // The spooled job matches the transform with the insertion at 2464 + 12 = 2476, and the
    // document name is the file name without its extension.
    EXPECT_TRUE(jobs[0] == Expected(file, 2476, PendingFor(path)));
    EXPECT_EQ(admin::History().back().document, u"shirt");
}

TEST_F(SendPrintFileTest, NetworkQueueWithoutTheRightGoesToItsPortsHost) {
    const std::string address = world_.SimulatorAddress();
    world_.Add({u"LAN", u"Kestova QZK-8n", u"IP_LAN", qz::Utf8ToUtf16(address), std::nullopt});
    world_.SetHosts({{"LAN", {}}});
    const Bytes file = FixtureFile(50000, 2464);
    const std::u16string path = Write("shirt.ymk8f", file);
    EXPECT_EQ(SendPrintFile(u"LAN", path.c_str()), 0);
    // Delivery is awaited for up to five seconds before the simulator's jobs are read.
    ASSERT_TRUE(world_.Simulator().WaitForJobs(1, 5000ms));
    const auto jobs = world_.Simulator().Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].raw == Expected(file, 2476, PendingFor(path)));
    world_.Simulator().TakeViolations();  // the fixture is no well-formed job
}

TEST_F(SendPrintFileTest, TheReaderReadsWhatWasSent) {
    world_.Add({u"P", u"Kestova QZK-8n", u"USB001", u"", std::nullopt});
    world_.SetAdministrator(true);
    // A real job with a white block and 500 in the white dot count, sent under a file name that
    // contains spaces.
    viewertest::JobOptions options;
    options.ink = 0x14;
    options.whiteBlock = true;
    options.whiteUse = 500;
    const Bytes job = viewertest::MakeJob(options);
    const std::u16string path = Write("colour and white.ymk8f", job);
    ASSERT_EQ(SendPrintFile(u"P", path.c_str()), 0);
    const auto sent = PrinterWorld::PortJobs(u"USB001");
    ASSERT_EQ(sent.size(), 1u);
    const std::string text(sent[0].begin(), sent[0].end());
    EXPECT_NE(text.find("colour and white.ymk8f"), std::string::npos);

    // Both the job as built and the bytes as spooled must parse, and the inserted commands must
    // leave the layer count and ink figures unchanged.
    ympreader::CYmpFile original{std::span<const std::uint8_t>(job)};
    ympreader::CYmpFile received{std::span<const std::uint8_t>(sent[0])};
    std::string detail;
    std::uint32_t background = 0;
    ASSERT_EQ(original.Parse(detail, 0, background, false), 0) << detail;
    ASSERT_EQ(received.Parse(detail, 0, background, false), 0) << detail;
    EXPECT_EQ(received.GetLayerCount(), original.GetLayerCount());
    EXPECT_EQ(received.GetInkFigures().whiteInkUse, 500u);
    EXPECT_EQ(received.GetInkFigures().colourInkUse, original.GetInkFigures().colourInkUse);
}

TEST_F(SendPrintFileTest, FailuresEndTheSend) {
    world_.Add({u"P", u"Kestova QZK-8n", u"USB001", u"", std::nullopt});
    world_.SetAdministrator(true);
    world_.SetHosts({{"nowhere", {}}});
    const std::u16string path = Write("a.ymk8f", FixtureFile(50000, 2464));

    // A missing file returns -1 after the spooler job was already opened; that job is ended with 0
    // bytes.
    EXPECT_EQ(SendPrintFile(u"P", (path + u".missing").c_str()), -1);
    EXPECT_EQ(admin::History().back().bytes, 0u) << "the job opened first ended empty";
    // "nowhere" is only a host entry, with no printer added under that name, and the send returns
    // -2.
    EXPECT_EQ(SendPrintFile(u"nowhere", path.c_str()), -2);

    // A fault rule makes WritePrinter fail with access denied; the send returns -6 and removes its
    // job from the queue.
    ASSERT_EQ(admin::AddFaultRule({"WritePrinter", 3, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
    EXPECT_EQ(SendPrintFile(u"P", path.c_str()), -6);
    EXPECT_TRUE(PrinterWorld::QueueJobs(u"P").empty()) << "no job of the send is left";
    // The rules are cleared first so the WritePrinter fault cannot end this send before
    // EndDocPrinter fails with -9.
    admin::ClearFaultRules();
    ASSERT_EQ(admin::AddFaultRule({"EndDocPrinter", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
    EXPECT_EQ(SendPrintFile(u"P", path.c_str()), -9);
}

}  // namespace
}  // namespace jobview::send
