// Every request member on the wire: what reaches the simulator for each call
// on a TCP/IP queue, byte for byte, with the sheet state that shapes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "facade_fixture.h"
#include "sim/printer_state.h"

namespace servicetool::testing {
namespace {

// The process's time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // This saves any earlier TZ so the destructor can put it back. If none was set, the
        // destructor removes the variable instead.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ. Without it, local-time conversions could keep the
        // old zone.
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

struct WireCase {
    std::string name;
    std::function<int(RequestFacade&)> call;
    std::uint16_t code;
    Bytes payload;
    // If true, the job holds only the request item, with no leading status item of code 22.
    bool alone = false;  // the item without the status item
    // An optional check of the facade's cached state, run after the call.
    std::function<void(const RequestFacade&)> check = nullptr;
};

// logChunks is taken by reference because the DownloadLog case stores the chunks in it. It must
// outlive the calls.
std::vector<WireCase> WireCases(std::vector<Bytes>& logChunks) {
    std::vector<WireCase> cases = {
        {"ReadIpMethod", [](RequestFacade& f) { return f.ReadIpMethod(); }, 77, Hex("", true), false,
         [](const RequestFacade& f) { EXPECT_EQ(f.GetIpMethod(), 1); }},
        {"WriteIpMethod", [](RequestFacade& f) { return f.WriteIpMethod(1); }, 76, Hex("00 00 00 01 00 00 00 00")},
        {"WriteIpAddress", [](RequestFacade& f) { return f.WriteIpAddress(0xC0A8000A, 0xFFFFFF00, 0xC0A800FE); },
         65, Hex("C0 A8 00 0A FF FF FF 00 C0 A8 00 FE")},
        {"WriteHostName", [](RequestFacade& f) { return f.WriteHostName(u"printer1"); }, 74,
         Hex("70 72 69 6E 74 65 72 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")},
        {"SetPrinterClock", [](RequestFacade& f) { return f.SetPrinterClock(946684860); }, 128,
         Hex("00 00 00 3C 00 00 00 00")},
    };
    for (HeadChoice h = 0; h < kHeadChoiceCount; ++h) {
        // In the firing payload, byte 1 is h/2 and byte 2 is h%2. For h=5 that gives "01 02 01
        // 00".
        const std::string group = std::to_string(h / 2);
        const std::string flag = std::to_string(h % 2);
        cases.push_back({"WriteFiring h=" + std::to_string(h),
                         [h](RequestFacade& f) {
                             f.SetFireHead(h);
                             return f.WriteFiring(1, 2, 3, 4);
                         },
                         48, Hex("01 0" + group + " 0" + flag + " 00 08 04 02 06")});
    }
    const std::vector<WireCase> more = {
        {"ResetFiring h=3",
         [](RequestFacade& f) {
             f.SetFireHead(3);
             return f.ResetFiring();
         },
         48, Hex("01 01 01 01 00 00 00 00")},
        {"WriteColorAdjust head 0",
         [](RequestFacade& f) {
             f.SetColorHead(0);
             return f.WriteColorAdjust(-4, 4);
         },
         116, Hex("00 00 FC 04", true)},
        {"WriteColorAdjust head 4",
         [](RequestFacade& f) {
             f.SetColorHead(4);
             return f.WriteColorAdjust(-4, 4);
         },
         116, Hex("02 00 FC 04", true)},
        {"ResetColorAdjust head 1",
         [](RequestFacade& f) {
             f.SetColorHead(1);
             return f.ResetColorAdjust();
         },
         116, Hex("00 01 00 00", true)},
        {"WriteAlignment head 0",
         [](RequestFacade& f) {
             f.SetPosHead(0);
             return f.WriteAlignment(-2, -3);
         },
         63, Hex("01 00 FA FC 00 00 00 00")},
        {"WriteAlignment head 4",
         [](RequestFacade& f) {
             f.SetPosHead(4);
             return f.WriteAlignment(-2, -3);
         },
         62, Hex("01 00 FA FC 00 00 00 00")},
        {"ResetAlignment head 4", [](RequestFacade& f) { return f.ResetAlignment(); }, 62,
         Hex("01 01 00 00 00 00 00 00")},
        {"WriteSamePosition head 2",
         [](RequestFacade& f) {
             f.SetSameHead(2);
             return f.WriteSamePosition(-1);
         },
         157, Hex("01 01 00 FF", true)},
        {"ResetSamePosition head 4",
         [](RequestFacade& f) {
             f.SetSameHead(4);
             return f.ResetSamePosition();
         },
         157, Hex("01 02 01 00", true)},
        {"ResetPlatenRolling", [](RequestFacade& f) { return f.ResetPlatenRolling(); }, 109, Hex("01 00 00 00", true)},
        {"WritePlatenRolling", [](RequestFacade& f) { return f.WritePlatenRolling(4, -5); }, 109,
         Hex("00 FB 04 00", true)},
        {"WritePlatenRollingFinal", [](RequestFacade& f) { return f.WritePlatenRollingFinal(1, 2, 3, 4); }, 114,
         Hex("01 02 03 04 00 00 00 00")},
        {"WriteHeadSerial head 3",
         [](RequestFacade& f) {
             f.SetVRatingHead(3);
             return f.WriteHeadSerial(u"6CA1234");
         },
         50, Hex("00 00 00 01 00 00 00 01 36 43 41 31 32 33 34 00")},
        {"WriteHeadVRating head 3", [](RequestFacade& f) { return f.WriteHeadVRating(17); }, 49,
         Hex("00 00 00 01 00 00 00 01 00 00 00 11 00 00 00 00")},
        {"WriteCirculationSchedule",
         [](RequestFacade& f) {
             const int times[] = {0x0600, 0x0C1E};
             const int longFlags[] = {0, 1};
             return f.WriteCirculationSchedule(2, times, longFlags);
         },
         130, Hex("02 00 00 00 01 00 06 00 02 00 0C 1E")},
        {"WriteCirculationSchedule count 0", [](RequestFacade& f) { return f.WriteCirculationSchedule(0, {}, {}); },
         130, Hex("01 00 00 00 01 00 FF FF")},
        {"WriteHumidSchedule",
         [](RequestFacade& f) {
             const int starts[] = {0x0800, -1, -1, -1, -1, -1, -1};
             const int ends[] = {0x1100, -1, -1, -1, -1, -1, -1};
             return f.WriteHumidSchedule(7, starts, ends);
         },
         153,
         Hex("07 00 00 00 00 00 00 00  01 00 08 00 11 00 00 00"
             "  01 01 FF FF FF FF 00 00  01 02 FF FF FF FF 00 00  01 03 FF FF FF FF 00 00"
             "  01 04 FF FF FF FF 00 00  01 05 FF FF FF FF 00 00  01 06 FF FF FF FF 00 00")},
        {"WriteHumidStopOption", [](RequestFacade& f) { return f.WriteHumidStopOption(2); }, 155, Hex("02", true)},
        {"ReadNetworkSettings", [](RequestFacade& f) { return f.ReadNetworkSettings(); }, 28,
         Hex("00 00 80 11 00 00 00 00"), true},
        {"ReadHeadVRatings",
         [](RequestFacade& f) {
             std::array<int, kHeadChoiceCount> r{};
             return f.ReadHeadVRatings(r);
         },
         28, Hex("00 00 80 16 00 00 00 00"), true},
        {"ReadAlignment",
         [](RequestFacade& f) {
             int a = 0, b = 0;
             return f.ReadAlignment(a, b);
         },
         28, Hex("00 00 80 13 00 00 00 00"), true},
        {"DownloadLog",
         [&logChunks](RequestFacade& f) {
             return f.DownloadLog(
                 [](void* context, const unsigned char* data, std::size_t length) {
                     // The callback casts the context back to the vector and appends each chunk in
                     // order of arrival.
                     static_cast<std::vector<Bytes>*>(context)->emplace_back(data, data + length);
                     return true;
                 },
                 &logChunks);
         },
         35, Hex("", true), true},
        {"ReadPrinterInfo",
         [](RequestFacade& f) {
             std::u16string code, serial, mac;
             return f.ReadPrinterInfo(code, serial, mac);
         },
         108, Hex("", true)},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

TEST_F(FacadeTest, EveryMemberReachesThePrinterAsOneRequest) {
    // The clock payload depends on the local zone, so UTC0 makes it fixed.
    ScopedTimeZone utc("UTC0");
    qzsim::LogSettings log;
    // 10000 bytes in 4096-byte chunks cannot arrive as a single chunk.
    log.size = 10000;
    log.chunkSize = 4096;
    sim().WithPrinter([&](qzsim::PrinterModel& m) { m.state.log = log; });
    std::vector<Bytes> logChunks;
    for (const WireCase& c : WireCases(logChunks)) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(facade_), 0);
        // Exactly one job must hold the call's request.
        const std::vector<qzsim::RecordedJob> jobs = NewJobs();
        ASSERT_EQ(jobs.size(), 1u);
        const std::vector<qzsim::Item>& items = jobs[0].items;
        ASSERT_EQ(items.size(), c.alone ? 1u : 2u);
        if (!c.alone) {
            // The status item leads every non-alone job with eight zero bytes.
            EXPECT_EQ(items[0].code, 22);
            EXPECT_EQ(items[0].data, Bytes(8, 0));
        }
        EXPECT_EQ(items.back().code, c.code);
        EXPECT_EQ(items.back().data, c.payload);
        EXPECT_TRUE(jobs[0].violations.empty());
        // The check runs only after the wire content matched.
        if (c.check) c.check(facade_);
    }
    // The log came whole, chunk by chunk in order.
    Bytes joined;
    for (const Bytes& chunk : logChunks) joined.insert(joined.end(), chunk.begin(), chunk.end());
    EXPECT_GE(logChunks.size(), 2u);
    // The joined chunks must equal the simulator's log for the same settings.
    EXPECT_EQ(joined, qzsim::GenerateLog(log));
}

}  // namespace
}  // namespace servicetool::testing
