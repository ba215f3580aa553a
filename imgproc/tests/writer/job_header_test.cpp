// The job header and graphics start writers against a capture host: order,
// conditions, failure codes, precedence and verify mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kit/capture_host.h"
#include "envhelpers/envhelpers.h"
#include "joblang/joblang.h"
#include "job_records.h"
#include "page_run.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/test_clock.h"
#include "writer/checksum.h"
#include "writer/job_header.h"
#include "writer/verify_copy.h"

namespace rasterprep {
namespace {

using kit::CaptureHost;
using testing::Hex;
using testing::JobItem;
using testing::SharpCodes;
using testing::SplitJob;
using testing::StreamOn;

// Colour present, no white codes, white mode 0, variant 0.
constexpr YMBlockDesc kColourBlock{1, -1, -1, 0, 1, 0};

// Every optional header command switched on.
struct FullHeader {
    YMJobParam job{};
    YMPrintParam print{};
    FullHeader() {
        // Three bytes and no NUL in the copy, so the 0x34 payload is exactly 53 74 64. withRoll,
        // optionValue, platenHeightSet, copies, jobName and fastMode each switch on one optional
        // command.
        std::memcpy(job.platen.name, "Std", 3);
        job.platen.width = 8400;
        job.platen.height = 9600;
        job.withRoll = 2;
        print.white.optionValue = 1;
        job.platenHeightSet = 1;
        job.platenHeight = 3;
        job.copies = 1;
        std::memcpy(job.jobName, "job", 3);
        print.white.fastMode = 1;
        job.headMoveMode = 1;
        job.compression = 1;
        // Target 2 makes stream 0 also start a block, so its header ends with 0x50 and 0x0B.
        print.outputTarget = 2;
        print.resolution = {3, 3};
    }
};

class JobHeaderTest : public ::testing::Test {
protected:
    // clock_ is declared before useClock_, so the override is built after the test clock and
    // removed before it.
    qz::testing::TempRoot root_;  // the registry and the verify copy's folder
    qz::testing::TestClock clock_;
    qz::ScopedClockOverride useClock_{clock_};
};

TEST_F(JobHeaderTest, StreamZeroCarriesLeadInStartAndHeaderInOrder) {
    FullHeader h;
    h.job.inkSelect = 2;
    h.job.extraInk = 1;
    CaptureHost host;
    YMJobStream s = StreamOn(host, 0);
    // The last two arguments, 2 and 3, appear as bytes 13 and 14 of the start record. job_end_test
    // reads byte 13 as the block count, 3 for three blocks.
    ASSERT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 2, 3), 0);

    const auto items = SplitJob(host.spool());
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].kind, JobItem::Kind::kZeros);
    EXPECT_EQ(items[0].size, joblang::kLeadInZeros);
    ASSERT_EQ(items[1].kind, JobItem::Kind::kStart);
    // Bytes 8-11 are the job stamp 00 F1 53 65, which is also kept in s.jobStamp.
    EXPECT_EQ(items[1].bytes, Hex("1B 7C 31 30 40 0C 50 00 00 F1 53 65 54 02 03 02"
                                  "00000000000000000000000000000000"));
    EXPECT_EQ(SharpCodes(items),
              (std::vector<std::uint16_t>{0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x34, 0x2B, 0x24,
                                          0xB5, 0x05, 0x22, 0x90, 0x08, 0x50, 0x0B}));
    // The option command is 10 bytes, padded to 12; the names carry their lengths.
    for (const JobItem& item : items) {
        if (item.code == 0x24) {
            EXPECT_EQ(item.padding, 2u);
        }
        if (item.code == 0x34) {
            EXPECT_EQ(item.payload, Hex("53 74 64"));
        }
        if (item.code == 0x22) {
            EXPECT_EQ(item.payload, Hex("6A 6F 62 00"));
        }
    }
    EXPECT_EQ(s.jobStamp, (JobStamp{0x00, 0xF1, 0x53, 0x65}));
}

TEST_F(JobHeaderTest, EachOptionalCommandIsWrittenExactlyWhenItsConditionHolds) {
    struct Option {
        const char* name;
        std::uint16_t code;
        void (*set)(YMJobParam&, YMPrintParam&);
    };
    const Option options[] = {
        {"platen name", 0x34, [](YMJobParam& j, YMPrintParam&) { j.platen.name[0] = 'P'; }},
        {"with roll", 0x2B, [](YMJobParam& j, YMPrintParam&) { j.withRoll = 1; }},
        {"option", 0x24, [](YMJobParam&, YMPrintParam& p) { p.white.optionValue = 9; }},
        {"platen height", 0xB5, [](YMJobParam& j, YMPrintParam&) { j.platenHeightSet = 1; }},
        {"job name", 0x22, [](YMJobParam& j, YMPrintParam&) { j.jobName[0] = 'J'; }},
        {"fast mode", 0x90, [](YMJobParam&, YMPrintParam& p) { p.white.fastMode = 1; }},
    };
    // In every case of this loop these nine are written. 0x50 and 0x0B are absent because output
    // target 1 starts no block on stream 0.
    const std::vector<std::uint16_t> always = {0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x05, 0x08};
    for (const Option& option : options) {
        YMJobParam job{};
        YMPrintParam print{};
        print.outputTarget = 1;
        job.headMoveMode = 0;
        // Each case switches on exactly one option from all-zero records, so any extra or missing
        // code belongs to that option.
        option.set(job, print);
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        ASSERT_EQ(YMWriteJobHeader(&s, &kColourBlock, job, print, 1, 1), 0) << option.name;
        // The commands always written, with the option's own at its place.
        const std::vector<std::uint16_t> order = {0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x34,
                                                  0x2B, 0x24, 0xB5, 0x05, 0x22, 0x90, 0x08};
        std::vector<std::uint16_t> expected;
        for (std::uint16_t c : order) {
            if (std::find(always.begin(), always.end(), c) != always.end() || c == option.code) {
                expected.push_back(c);
            }
        }
        EXPECT_EQ(SharpCodes(SplitJob(host.spool())), expected) << option.name;
    }
}

TEST_F(JobHeaderTest, OutputTargetDecidesWhetherStreamZeroStartsABlock) {
    for (int target : {0, 1, 2}) {
        YMJobParam job{};
        YMPrintParam print{};
        print.outputTarget = target;
        job.compression = 2;
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        ASSERT_EQ(YMWriteJobHeader(&s, &kColourBlock, job, print, 1, 1), 0);
        const auto codes = SharpCodes(SplitJob(host.spool()));
        if (target == 1) {
            EXPECT_EQ(codes.back(), 0x08) << target;
        } else {
            ASSERT_GE(codes.size(), 2u);
            EXPECT_EQ(codes[codes.size() - 2], 0x50) << target;
            EXPECT_EQ(codes.back(), 0x0B) << target;
            // The compress command's first payload byte is job.compression, 2 here.
            EXPECT_EQ(SplitJob(host.spool()).back().payload[0], 2);
        }
    }
    // A block stream gets only its graphics start and compress commands.
    YMJobParam job{};
    YMPrintParam print{};
    print.outputTarget = 1;
    CaptureHost host;
    // A block stream, index 1: its records are held, not spooled, so they are read back with
    // held(1).
    YMJobStream s = StreamOn(host, 1);
    ASSERT_EQ(YMWriteJobHeader(&s, &kColourBlock, job, print, 1, 1), 0);
    EXPECT_EQ(SharpCodes(SplitJob(host.held(1))), (std::vector<std::uint16_t>{0x50, 0x0B}));
    // 24 bytes of graphics start plus 16 of compress. The stream was fresh, so the total equals
    // the block count.
    EXPECT_EQ(s.blockBytes, 40u);
    EXPECT_EQ(s.totalBytes, 40u);
    EXPECT_EQ(s.firstLinePending, 1);
}

// A clock that moves one second per reading.
class SteppingClock final : public qz::Clock {
public:
    // Each reading returns the current value and then moves on by one. next_ is mutable because
    // now() is const.
    std::int64_t now() const override { return next_++; }
    std::tm local_time() const override { return {}; }
    std::uint64_t tick_count() const override { return 0; }
    void sleep_for(std::chrono::milliseconds) override {}  // a test clock: no real sleep

private:
    mutable std::int64_t next_ = 0x1'6553'F100LL;  // the low 32 bits are 1700000000
};

TEST_F(JobHeaderTest, JobStampAndSettingsTimeAreTwoClockReadings) {
    SteppingClock stepping;
    qz::ScopedClockOverride use(stepping);
    YMJobParam job{};
    YMPrintParam print{};
    print.outputTarget = 1;
    CaptureHost host;
    YMJobStream s = StreamOn(host, 0);
    ASSERT_EQ(YMWriteJobHeader(&s, &kColourBlock, job, print, 1, 1), 0);
    const auto items = SplitJob(host.spool());
    // The first reading, 0x6553F100 written low byte first, is the start record's stamp.
    EXPECT_EQ(std::vector<std::uint8_t>(items[1].bytes.begin() + 8, items[1].bytes.begin() + 12),
              Hex("00 F1 53 65"));
    for (const JobItem& item : items) {
        if (item.code == 0x2D) {
            // The second reading, one second later, is the time in the driver settings, so the
            // stamp is read first.
            EXPECT_EQ(std::vector<std::uint8_t>(item.payload.begin() + 2, item.payload.begin() + 6),
                      Hex("01 F1 53 65"));
        }
    }
}

// Call k of the full header at output target 2, and the code its refusal gives.
struct FailureRow {
    const char* step;
    std::int32_t code;
};
// Row k is host call k + 1 of FullHeader at output target 2, 21 calls in all. The platen name and
// the job name each take two calls, a header and then the bytes.
const FailureRow kFailureRows[] = {
    {"2432 zeros", -416},       {"start", -415},         {"output target", -480},
    {"driver version", -481},   {"driver pc info", -482}, {"driver settings3", -452},
    {"driver settings", -437},  {"driver settings2", -437}, {"platen", -423},
    {"platen name header", -443}, {"platen name bytes", -479}, {"with roll", -476},
    {"option", -436},           {"platen height", -465},  {"print count", -475},
    {"job name header", -432},  {"job name bytes", -488}, {"fast mode", -433},
    {"head move mode", -427},   {"graphics start", -473}, {"compress", -428},
};

TEST_F(JobHeaderTest, EveryStepReportsItsOwnCodeAndTheRestIsStillWritten) {
    FullHeader h;
    CaptureHost reference;
    YMJobStream r = StreamOn(reference, 0);
    ASSERT_EQ(YMWriteJobHeader(&r, &kColourBlock, h.job, h.print, 1, 1), 0);
    // The reference run fixes the call count that each failing run is measured against.
    ASSERT_EQ(reference.calls().size(), std::size(kFailureRows));

    for (std::size_t k = 0; k < std::size(kFailureRows); ++k) {
        CaptureHost host;
        // FailCall counts from 1, so k + 1 refuses exactly the step in row k.
        host.FailCall(k + 1);
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), kFailureRows[k].code)
            << kFailureRows[k].step;
        // Every later step is attempted; a refused name header sends no name.
        const bool splitHeader = kFailureRows[k].code == -443 || kFailureRows[k].code == -432;
        EXPECT_EQ(host.calls().size(), reference.calls().size() - (splitHeader ? 1 : 0))
            << kFailureRows[k].step;
    }
}

TEST_F(JobHeaderTest, CompressOfModeZeroHasItsOwnCode) {
    FullHeader h;
    // With compression 0, a refused compress command reports -429 instead of -428.
    h.job.compression = 0;
    CaptureHost host;
    host.FailCall(std::size(kFailureRows));  // the compress command, last
    YMJobStream s = StreamOn(host, 0);
    EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -429);
}

TEST_F(JobHeaderTest, LaterFailureWinsUnlessTheCompressCommandFailed) {
    FullHeader h;
    // Indices into kFailureRows, 0-based, so each gets + 1 for FailCall.
    const std::size_t platen = 8, printCount = 14, graphicsStart = 19, compress = 20;
    {
        CaptureHost host;
        host.FailCall(platen + 1);
        host.FailCall(printCount + 1);
        YMJobStream s = StreamOn(host, 0);
        // Platen (-423) and print count (-475) both fail, and the later print count code is
        // returned.
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -475);
    }
    {
        CaptureHost host;
        host.FailCall(printCount + 1);
        host.FailCall(graphicsStart + 1);
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -473);
    }
    {
        CaptureHost host;
        host.FailCall(graphicsStart + 1);
        host.FailCall(compress + 1);
        YMJobStream s = StreamOn(host, 0);
        // Graphics start (-473) and compress (-428) both fail, and the compress code is returned.
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -428);
    }
    {
        // An invalid head move mode loses to a later failure and beats an earlier one.
        h.job.headMoveMode = 5;
        CaptureHost host;
        host.FailCall(platen + 1);
        YMJobStream s = StreamOn(host, 0);
        // The head move mode step comes after the platen step, and its -426 is returned over the
        // refused platen's -423.
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -426);
    }
}

TEST_F(JobHeaderTest, InvalidValuesWriteNothingForTheirCommand) {
    {
        FullHeader h;
        h.job.headMoveMode = 2;
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -426);
        // 0x08 is missing, so an invalid head move mode writes no command. Graphics start and
        // compress still follow.
        EXPECT_EQ(SharpCodes(SplitJob(host.spool())),
                  (std::vector<std::uint16_t>{0x6F, 0x70, 0x71, 0x33, 0x2D, 0x2C, 0x04, 0x34, 0x2B,
                                              0x24, 0xB5, 0x05, 0x22, 0x90, 0x50, 0x0B}));
    }
    {
        FullHeader h;
        h.job.compression = 3;
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -460);
        // Compression 3 is refused with -460, and the header ends at 0x50 with no compress
        // command.
        EXPECT_EQ(SharpCodes(SplitJob(host.spool())).back(), 0x50);
    }
    {
        FullHeader h;
        // 33 bytes is one over the 32 that the next case accepts whole: -443, and no 0x34 is
        // written.
        std::memset(h.job.platen.name, 'N', 33);
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -443);
        const auto codes = SharpCodes(SplitJob(host.spool()));
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x34), 0);
    }
    {
        FullHeader h;
        std::memset(h.job.platen.name, 'N', 32);
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), 0);
        for (const JobItem& item : SplitJob(host.spool())) {
            if (item.code == 0x34) {
            EXPECT_EQ(item.payload, std::vector<std::uint8_t>(32, 'N'));
        }
        }
    }
    {
        FullHeader h;
        // Without a NUL, BuildJobNamePayload reports too long. The header returns -432 and writes
        // no 0x22.
        std::memset(h.job.jobName, 'x', sizeof h.job.jobName);  // no NUL in its field
        CaptureHost host;
        YMJobStream s = StreamOn(host, 0);
        EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -432);
        const auto codes = SharpCodes(SplitJob(host.spool()));
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x22), 0);
    }
}

TEST_F(JobHeaderTest, MissingStreamsAndStreamModes) {
    FullHeader h;
    // A null stream is reported as -442 by the header writer and as -434 by the graphics start
    // writer.
    EXPECT_EQ(YMWriteJobHeader(nullptr, &kColourBlock, h.job, h.print, 1, 1), -442);
    EXPECT_EQ(YMWriteGraphicsStart(nullptr, &kColourBlock, h.job, h.print), -434);

    CaptureHost host;
    // The third argument, 2, is the stream mode. This mode makes the header return -445.
    YMJobStream s = StreamOn(host, 0, 2);
    EXPECT_EQ(YMWriteJobHeader(&s, &kColourBlock, h.job, h.print, 1, 1), -445);
    EXPECT_EQ(SharpCodes(SplitJob(host.spool())).size(), 17u);  // written, but never checked
}

TEST_F(JobHeaderTest, SetupModeBitTwoSelectsTheOtherHighQualityPassCode) {
    YMJobParam job{};
    YMPrintParam print{};
    print.highQuality = 1;
    print.white.passMode = 4;
    print.outputTarget = 1;
    // Each call writes a graphics start on a fresh block stream and returns its pass code. A
    // change to the registry value between calls therefore shows in the next result.
    const auto passCode = [&] {
        CaptureHost host;
        YMJobStream s = StreamOn(host, 1);
        EXPECT_EQ(YMWriteGraphicsStart(&s, &kColourBlock, job, print), 0);
        return s.blockHeader[joblang::kGsPassCode];
    };
    EXPECT_EQ(passCode(), 60);

    win::HKEY key = nullptr;
    // The value lives under the tools key in the 32-bit registry view, which is kept in the
    // fixture's temporary root.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, envhelpers::kToolsKeyPath, 0,
                                  win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY, &key),
              0u);
    const std::uint32_t setupMode = 4;
    ASSERT_EQ(win::RegSetValueEx(key, envhelpers::kSetupModeValue, win::REG_DWORD,
                                 reinterpret_cast<const std::uint8_t*>(&setupMode), 4),
              0u);
    // Value 4 has bit 2 set, which selects 59 instead of 60.
    EXPECT_EQ(passCode(), 59);
    const std::uint32_t otherBits = 3;
    ASSERT_EQ(win::RegSetValueEx(key, envhelpers::kSetupModeValue, win::REG_DWORD,
                                 reinterpret_cast<const std::uint8_t*>(&otherBits), 4),
              0u);
    // Value 3 sets bits 0 and 1 but not bit 2, so the code returns to 60.
    EXPECT_EQ(passCode(), 60);
    win::RegCloseKey(key);
}

TEST_F(JobHeaderTest, GraphicsStartResetsTheBlockCountersAndKeepsThePayload) {
    YMJobParam job{};
    YMPrintParam print{};
    print.outputTarget = 2;
    CaptureHost host;
    YMJobStream s = StreamOn(host, 1);
    s.blockBytes = 999;
    s.totalBytes = 100;
    s.lfCount = 4;
    s.firstLine = 77;
    ASSERT_EQ(YMWriteGraphicsStart(&s, &kColourBlock, job, print), 0);
    // blockBytes is reset to the 24-byte graphics start alone, and totalBytes grows from 100 to
    // 124.
    EXPECT_EQ(s.blockBytes, 24u);
    EXPECT_EQ(s.totalBytes, 124u);
    EXPECT_EQ(s.lfCount, 0);
    EXPECT_EQ(s.firstLine, 0);
    EXPECT_EQ(s.firstLinePending, 1);
    // blockHeader keeps the same bytes that were written as the record's payload.
    EXPECT_EQ(SplitJob(host.held(1)).at(0).payload,
              std::vector<std::uint8_t>(s.blockHeader.begin(), s.blockHeader.end()));
}

// ---- Verify mode ------------------------------------------------------------------------------

class VerifyModeTest : public JobHeaderTest {
protected:
    // The folder is created before each test, since the copy is written only into an existing
    // folder.
    void SetUp() override { std::filesystem::create_directories(Folder()); }
    std::filesystem::path Folder() const { return root_.path() / "ProgramData" / "Kestova"; }
    std::filesystem::path File() const { return Folder() / "prndata.dat"; }
    // Reads the whole copy back as raw bytes.
    std::vector<std::uint8_t> CopyBytes() const {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The bytes every write of the page handed over, in call order, each padded
// record as the host pads it: what the verify copy must hold.
std::vector<std::uint8_t> WrittenInCallOrder(const CaptureHost& host) {
    std::vector<std::uint8_t> out;
    std::size_t sincePad = 0;
    for (const kit::HostCall& call : host.calls()) {
        if (call.flush) continue;
        out.insert(out.end(), call.data.begin(), call.data.end());
        sincePad += call.data.size();
        if (call.pad4) {
            // sincePad counts bytes since the last padded call, so a record split over several
            // calls is padded as a whole. For example, 10 bytes get (4 - 2) % 4 = 2 zeros, and 12
            // bytes get 0.
            out.insert(out.end(), (4 - sincePad % 4) % 4, 0);
            sincePad = 0;
        }
    }
    return out;
}

TEST_F(VerifyModeTest, EveryCountedRecordIsFollowedByItsChecksumNumberedPerStream) {
    testing::PageSpec def = testing::ColourPage(1, 2);
    def.job.streamMode = 1;
    CaptureHost host;
    const testing::PageRun run = RunPage(host, def);
    ASSERT_EQ(run.header, 0);
    ASSERT_EQ(run.pageEnd, 0);
    ASSERT_EQ(run.end, 0);

    // Per stream: each checksum follows a record of its own stream, numbered from 1.
    std::map<std::int32_t, std::uint32_t> numbers;
    const kit::HostCall* previous = nullptr;
    std::vector<std::uint8_t> record;
    for (const kit::HostCall& call : host.calls()) {
        if (call.flush) continue;
        // A checksum is a 16-byte write with 0 at byte 2 and 0x31, the checksum code, at byte 3.
        const bool isChecksum = call.data.size() == 16 && call.data[3] == 0x31 && call.data[2] == 0;
        if (isChecksum) {
            ASSERT_NE(previous, nullptr);
            EXPECT_EQ(previous->stream, call.stream);
            // Bytes 8-11 are this stream's running checksum number from 1, and bytes 12-15 are the
            // WordSum of the record before it.
            EXPECT_EQ(testing::Be32(call.data, 8), ++numbers[call.stream]);
            EXPECT_EQ(testing::Be32(call.data, 12), WordSum(record));
        }
        // A call after a padded call starts a new record. Checksums are left out of the bytes that
        // the next checksum sums.
        if (previous == nullptr || previous->pad4) record.clear();
        if (!isChecksum) record.insert(record.end(), call.data.begin(), call.data.end());
        previous = &call;
    }
    // Stream 0: start, nine header commands, preview. Each block: graphics
    // start, compress, two LF and raster commands, graphics end.
    EXPECT_EQ(numbers, (std::map<std::int32_t, std::uint32_t>{{0, 11}, {1, 7}, {2, 7}}));
}

TEST_F(VerifyModeTest, CopyHoldsEveryStreamsRecordsInWriteOrder) {
    // Two blocks at output target 2: stream 0 carries the header and block
    // 0, stream 1 block 1. The copy keeps everything from the first header
    // record on, whichever stream wrote it.
    std::filesystem::create_directories(Folder());
    {
        std::ofstream old(File(), std::ios::binary);
        // Content that is already there must be replaced, not appended to, so the copy starts with
        // this page's first header record.
        old << "left over from an earlier page";
    }
    testing::PageSpec def = testing::ColourPage(2, 2);
    def.job.streamMode = 1;
    CaptureHost host;
    const testing::PageRun run = RunPage(host, def);
    ASSERT_EQ(run.end, 0);
    EXPECT_EQ(CopyBytes(), WrittenInCallOrder(host));

    // Every counted record in it is followed by its checksum.
    const auto items = SplitJob(CopyBytes());
    // 0x54 and 0x53 get no checksum, and a checksum is not followed by another.
    const std::vector<std::uint16_t> raw = {0x54, 0x53, 0x31};
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const JobItem& item = items[i];
        if (item.kind == JobItem::Kind::kZeros || item.kind == JobItem::Kind::kEnd) continue;
        if (item.kind == JobItem::Kind::kSharp &&
            std::find(raw.begin(), raw.end(), item.code) != raw.end()) {
            continue;
        }
        ASSERT_EQ(items[i + 1].code, 0x31) << "after item at " << item.offset;
        // The checksum's payload holds the WordSum of the whole preceding item at offset 4.
        EXPECT_EQ(testing::Be32(items[i + 1].payload, 4), WordSum(item.bytes));
    }
}

TEST_F(VerifyModeTest, ChecksumsCountInTotalBytesButNotInBlockBytes) {
    YMJobParam job{};
    job.streamMode = 1;
    job.compression = 1;
    YMPrintParam print{};
    print.outputTarget = 1;
    CaptureHost host;
    // Block stream 1 with stream mode 1, which is verify mode, and a copy at the default path.
    YMJobStream s = StreamOn(host, 1, 1);
    s.verifyCopy = std::make_shared<VerifyCopy>();
    ASSERT_EQ(YMWriteJobHeader(&s, &kColourBlock, job, print, 1, 1), 0);
    EXPECT_EQ(s.blockBytes, 24u + 16u);
    EXPECT_EQ(s.totalBytes, 24u + 16u + 2 * 16u);
    // Checksums do not count in blockBytes, which is graphics start plus compress. They do count
    // in totalBytes: two 16-byte checksums, one after each record.
    EXPECT_EQ(s.checksumCount, 2);
    // The copy holds this stream's held bytes, checksums included.
    EXPECT_EQ(CopyBytes(), host.held(1));
}

TEST_F(VerifyModeTest, RefusedChecksumGivesItsCode) {
    YMJobParam job{};
    YMPrintParam print{};
    print.outputTarget = 1;
    CaptureHost host;
    host.FailCall(2);  // the checksum after the graphics start
    YMJobStream s = StreamOn(host, 1, 1);
    EXPECT_EQ(YMWriteGraphicsStart(&s, &kColourBlock, job, print), -444);
}

// The copy holds the user's print data: it is the user's alone whatever the
// umask, and a link planted in its place is not followed.
TEST_F(VerifyModeTest, TheCopyIsPrivateAndNeverWrittenThroughALink) {
    const std::vector<std::uint8_t> piece{1, 2, 3, 4};
    // ::umask returns the previous mask, which is restored right after the write. Under 022 a
    // plainly created file would still give group and others read access, so the 0600 check shows
    // the copy sets its own mode.
    const mode_t umask = ::umask(022);
    VerifyCopy(File()).Append(piece);
    ::umask(umask);
    EXPECT_EQ(CopyBytes(), piece);
    EXPECT_EQ(std::filesystem::status(File()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::filesystem::remove(File());
    const std::filesystem::path victim = root_.path() / "victim";
    std::ofstream(victim) << "the user's file";
    // A symbolic link at the copy's path pointing to another file. After the Append, that file's
    // content is unchanged.
    std::filesystem::create_symlink(victim, File());
    VerifyCopy(File()).Append(piece);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's file");
}

TEST_F(VerifyModeTest, MissingFolderIsNeverCreatedAndTheJobIsUnaffected) {
    std::filesystem::remove_all(Folder());
    testing::PageSpec def = testing::ColourPage(1, 1);
    CaptureHost plain;
    // The same page is first run without verify mode, as the baseline the verifying run's codes
    // are compared with.
    ASSERT_EQ(RunPage(plain, def).end, 0);
    def.job.streamMode = 1;
    CaptureHost verifying;
    ASSERT_EQ(RunPage(verifying, def).end, 0);
    // Verify mode does not create the missing folder, and the page still ends with 0.
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    // The same job, with the checksums in it.
    const auto codes = SharpCodes(SplitJob(verifying.spool()));
    std::vector<std::uint16_t> withoutChecksums;
    for (std::uint16_t c : codes) {
        if (c != 0x31) withoutChecksums.push_back(c);
    }
    // Removing every 0x31 leaves the plain job's command sequence, so verify mode adds only the
    // checksums.
    EXPECT_EQ(withoutChecksums, SharpCodes(SplitJob(plain.spool())));
}

}  // namespace
}  // namespace rasterprep
