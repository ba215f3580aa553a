// The request facade against the simulator's state: what is written reads
// back, failures keep what was read before, demo mode reaches nothing, and
// the progress of the head procedures.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <optional>

#include "bidi/limits.h"
#include "bidi_testing/usb_sim_fixture.h"
#include "facade_fixture.h"
#include "maintenance/src/app.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "sim/printer_state.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using Times8 = std::array<int, kMaxCirculationEntries>;
using Days = std::array<int, kWeekDays>;

// A facade that has read nothing yet, on the same printer.
class Reader : public RequestFacade {
public:
    // The callable answers false, and the reader points at the fixture's LAN queue with the same
    // flags, so any value it reports must come from a read of the printer and not from the fixture
    // facade's cached sheet state.
    Reader() : RequestFacade([] { return false; }) { SetPrinter(kLanQueue, kLanFlags); }
};

TEST_F(FacadeTest, WhatIsWrittenReadsBack) {
    // A result of 0 means success. The three values go in as ip, mask and gateway, and the fresh
    // Reader below must get them back in the same order.
    ASSERT_EQ(facade_.WriteIpAddress(0xC0A8000A, 0xFFFF0000, 0xC0A80001), 0);
    {
        Reader reader;
        ASSERT_EQ(reader.ReadNetworkSettings(), 0);
        std::uint32_t ip = 0, mask = 0, gateway = 0;
        reader.GetNetworkSettings(ip, mask, gateway);
        EXPECT_EQ(ip, 0xC0A8000Au);
        EXPECT_EQ(mask, 0xFFFF0000u);
        EXPECT_EQ(gateway, 0xC0A80001u);
    }

    // The head chosen here is the one WriteHeadVRating writes to.
    facade_.SetVRatingHead(3);
    ASSERT_EQ(facade_.WriteHeadVRating(17), 0);
    std::array<int, kHeadChoiceCount> ratings{};
    // Filling with -5 makes a slot the read failed to fill visible. Only slot 3 is checked against
    // the written 17.
    ratings.fill(-5);
    ASSERT_EQ(facade_.ReadHeadVRatings(ratings), 0);
    EXPECT_EQ(ratings[3], 17);

    // Heads 0 and 4 go out under different request codes (63 and 62 in the wire test), so each
    // path is checked for a round trip.
    for (const HeadChoice head : {0, 4}) {
        facade_.SetPosHead(head);
        ASSERT_EQ(facade_.WriteAlignment(-2, 3), 0);
        int first = 0, second = 0;
        ASSERT_EQ(facade_.ReadAlignment(first, second), 0) << head;
        // The read gives each written value doubled, in the same order: -2 comes back as -4 and 3
        // as 6.
        EXPECT_EQ(first, -4) << head;
        EXPECT_EQ(second, 6) << head;
    }

    // Times are packed as first*256+second, as the 7*256+30 check in the failure test shows. Each
    // entry's long flag travels with it.
    const int times[] = {0x0600, 0x0C1E};
    const int longFlags[] = {0, 1};
    ASSERT_EQ(facade_.WriteCirculationSchedule(2, times, longFlags), 0);
    // -1 marks a day without that bound. A day may have a start without an end (index 2) or an end
    // without a start (index 6), and both arrays must still read back unchanged.
    const Days starts = {0x0800, -1, 0x0000, -1, -1, 0x0A05, -1};
    const Days ends = {0x1100, -1, -1, -1, -1, 0x173B, 0x0100};
    ASSERT_EQ(facade_.WriteHumidSchedule(7, starts, ends), 0);
    ASSERT_EQ(facade_.WriteHumidStopOption(3), 0);
    {
        Reader reader;
        ASSERT_EQ(reader.ReadCirculationSchedule(), 0);
        Times8 t{}, l{};
        // The getter returns the entry count that was read, 2 here, and fills only that many
        // slots.
        ASSERT_EQ(reader.GetCirculationSchedule(t, l), 2);
        EXPECT_EQ(t[0], 0x0600);
        EXPECT_EQ(t[1], 0x0C1E);
        EXPECT_EQ(l[0], 0);
        EXPECT_EQ(l[1], 1);

        ASSERT_EQ(reader.ReadHumidSchedule(), 0);
        Days s{}, e{};
        // For the humidification schedule the getter returns 7, one per week day.
        ASSERT_EQ(reader.GetHumidSchedule(s, e), 7);
        EXPECT_EQ(s, starts);
        EXPECT_EQ(e, ends);

        ASSERT_EQ(reader.ReadHumidStopOption(), 0);
        EXPECT_EQ(reader.GetHumidStopOption(), 3);
    }

    // The host name travels in UTF-8 both ways.
    for (const std::u16string name : {u"printer1", u"h\u00F4te"}) {
        // Each name is written through the fixture facade and read back by a new Reader, so the
        // UTF-16 to UTF-8 and back conversion is checked on both sides.
        ASSERT_EQ(facade_.WriteHostName(name), 0);
        Reader reader;
        ASSERT_EQ(reader.ReadHostName(), 0);
        EXPECT_EQ(reader.GetHostName(), name);
    }
    // After the loop the printer holds the last name. The simulator keeps it as raw UTF-8, with
    // the accented letter as two bytes and no terminator byte.
    sim().WithPrinter([](qzsim::PrinterModel& m) {
        EXPECT_EQ(m.state.hostName, (Bytes{'h', 0xC3, 0xB4, 't', 'e'}));
    });

    std::u16string code, serial, mac;
    ASSERT_EQ(facade_.ReadPrinterInfo(code, serial, mac), 0);
    // These identity strings are what the simulator reports for itself.
    EXPECT_EQ(code, u"QZK8N0000000000001");
    EXPECT_EQ(serial, u"SIM00001");
    EXPECT_EQ(mac, u"00:1a:ff:00:0b:7c");
}

TEST_F(FacadeTest, InvalidUtf8FromThePrinterBecomesReplacementCharacters) {
    // 0xFF can never start a UTF-8 sequence, and the trailing 0xC3 starts one that never finishes.
    // Each becomes exactly one U+FFFD while 'a' and 'b' pass through.
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.hostName = {'a', 0xFF, 'b', 0xC3}; });
    ASSERT_EQ(facade_.ReadHostName(), 0);
    EXPECT_EQ(facade_.GetHostName(), u"a\uFFFDb\uFFFD");
}

TEST_F(FacadeTest, TestPrintSendsTheProgramsOwnJob) {
    // The expected bytes are the job embedded in the program's own resources under the same id
    // that SendTestPrint is given.
    const std::optional<std::span<const std::byte>> found = qz::res::FindYmp(qz::res::ThisModule(), FireWhiteA);
    ASSERT_TRUE(found.has_value());
    const auto* first = reinterpret_cast<const std::uint8_t*>(found->data());
    const Bytes job(first, first + found->size());
    ASSERT_FALSE(job.empty());

    // The program runs with the administrator right: the job goes through
    // the spooler to the printer's raw print port.
    qzsim::Simulator::Options options;
    // A second simulator with a raw print port stands in as the target printer. Its log callback
    // may be called while this thread also reads the log, hence the mutex.
    options.address = qzsim::NextTestAddress();
    options.rawPort = 9100;
    std::mutex logMutex;
    std::vector<std::string> log;
    options.log = [&](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    };
    qzsim::Simulator printer(options);
    printer.Start();
    world_.SetEchoes({{world_.SimulatorAddress()}, {options.address}});
    // The queue's port is the raw IP port at the second simulator's address.
    world_.Add({u"Raw LAN", u"Kestova QZK-8n", u"IP_raw", qz::Utf8ToUtf16(options.address), std::nullopt});
    // With the administrator right set, the job goes through the spooler to the raw port, as the
    // comment above says.
    world_.SetAdministrator(true);
    facade_.SetPrinter(u"Raw LAN", kLanFlags);

    ASSERT_EQ(facade_.SendTestPrint(FireWhiteA), 0);
    // The job is delivered asynchronously, so the test waits up to ten seconds for it before
    // comparing.
    ASSERT_TRUE(printer.WaitForJobs(1, std::chrono::seconds(10)));
    const std::vector<Bytes> printed = printer.PrintJobs();
    ASSERT_EQ(printed.size(), 1u);
    // The printer must receive the resource bytes unchanged, with nothing added or dropped.
    EXPECT_TRUE(printed[0] == job);

    // An id with no embedded job gives -1. The job count checked after Stop shows nothing more was
    // sent.
    EXPECT_EQ(facade_.SendTestPrint(static_cast<TestPrintId>(173)), -1) << "no such job in the program";
    printer.Stop();
    EXPECT_EQ(printer.PrintJobs().size(), 1u);
    {
        // The printer names the job as its panel shows it. The line is
        // written after the job is stored: read once the printer stopped.
        std::lock_guard lock(logMutex);
        // Exactly one line is expected: the one for the single stored job. It names the sender
        // address, the byte count and the panel name.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(" raw " + options.address + " P " + std::to_string(job.size()) +
                              " bytes name=\"FIRING CHK WHITE_A\""),
                  std::string::npos)
            << log[0];
    }
    // Any protocol rule the simulator saw broken becomes a test failure, with its name and byte
    // offset.
    for (const qzsim::Violation& v : printer.TakeViolations()) ADD_FAILURE() << v.name << " at " << v.offset;
}

TEST_F(FacadeTest, FailuresGiveTheirCodeAndKeepWhatWasRead) {
    // The printer's own result code in the answer's status word.
    Bytes refused(16, 0);
    // Byte 3 of the queued answer carries the printer's result code, and the facade returns it as
    // is.
    refused[3] = 19;
    // 128 is the clock request's code in the wire test, so this answer is consumed by
    // SetPrinterClock.
    sim().QueueAnswer(128, 80, refused);
    EXPECT_EQ(facade_.SetPrinterClock(946684860), 19);

    // The IP values are the sheet's before the write is tried.
    refused[3] = 12;
    sim().QueueAnswer(65, 45, refused);
    // The write is refused, yet the getter reports the attempted values. The sheet state is
    // updated before the request is sent, and it stays that way on failure.
    EXPECT_EQ(facade_.WriteIpAddress(0x0A000002, 0xFF000000, 0x0A000001), 12);
    std::uint32_t ip = 0, mask = 0, gateway = 0;
    facade_.GetNetworkSettings(ip, mask, gateway);
    EXPECT_EQ(ip, 0x0A000002u);
    EXPECT_EQ(mask, 0xFF000000u);
    EXPECT_EQ(gateway, 0x0A000001u);

    // Blocks shorter than the fields read: refused, the outs and the state
    // untouched.
    ASSERT_EQ(facade_.ReadNetworkSettings(), 0);
    sim().WithPrinter([](qzsim::PrinterModel& m) {
        // 0x8016 and 0x8011 are the blocks that ReadHeadVRatings and ReadNetworkSettings ask for
        // in the wire test. Each is cut short of the fields those reads take.
        m.state.blocks[0x8016].data.resize(100);
        m.state.blocks[0x8011].data.resize(71);
        m.state.blocks[0x8011].data[60] = 0x7F;
    });
    std::array<int, kHeadChoiceCount> ratings{1, 2, 3, 4, 5, 6};
    // A short block gives 1006 and leaves the caller's array exactly as it was passed in.
    EXPECT_EQ(facade_.ReadHeadVRatings(ratings), 1006);
    EXPECT_EQ(ratings, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    // This takes a snapshot of the network values before the failing read, to compare after it.
    facade_.GetNetworkSettings(ip, mask, gateway);
    EXPECT_EQ(facade_.ReadNetworkSettings(), 1006);
    std::uint32_t ip2 = 0, mask2 = 0, gateway2 = 0;
    facade_.GetNetworkSettings(ip2, mask2, gateway2);
    EXPECT_EQ(ip2, ip);
    EXPECT_EQ(mask2, mask);
    EXPECT_EQ(gateway2, gateway);

    // A failed read keeps the earlier values.
    sim().WithPrinter([](qzsim::PrinterModel& m) {
        // One circulation entry whose first field 2 reads back as long flag 1, and whose 7 and 30
        // pack to 7*256+30.
        m.state.circulation = {{2, 7, 30}};
        // Only day 4 has a humidification window. It reads back as start 8*256 and end 9*256, and
        // -1 on every other day.
        m.state.humidification[4] = {8, 0, 9, 0};
    });
    // Both reads succeed first, so there are earlier values to keep.
    ASSERT_EQ(facade_.ReadCirculationSchedule(), 0);
    ASSERT_EQ(facade_.ReadHumidSchedule(), 0);
    // The circulation refusal reuses the 16-byte answer, which still has 12 at byte 3.
    sim().QueueAnswer(131, 83, refused);
    Bytes refusedSchedule(64, 0);  // the whole answer, with result code 12
    refusedSchedule[3] = 12;
    // The humidification read gets its own full-length refused answer under its own codes.
    sim().QueueAnswer(154, 100, refusedSchedule);
    EXPECT_EQ(facade_.ReadCirculationSchedule(), 12);
    EXPECT_EQ(facade_.ReadHumidSchedule(), 12);
    Times8 t{}, l{};
    // The counts and values are still those of the successful reads, not anything from the refused
    // answers.
    ASSERT_EQ(facade_.GetCirculationSchedule(t, l), 1);
    EXPECT_EQ(t[0], 7 * 256 + 30);
    EXPECT_EQ(l[0], 1);
    Days s{}, e{};
    ASSERT_EQ(facade_.GetHumidSchedule(s, e), 7);
    EXPECT_EQ(s, (Days{-1, -1, -1, -1, 8 * 256, -1, -1}));
    EXPECT_EQ(e, (Days{-1, -1, -1, -1, 9 * 256, -1, -1}));
}

// A write the printer takes and stalls on is noted as one it may have made,
// until a read of it or an answered write of it succeeds; a read that gets
// no answer is no such write, and another setting's write leaves it noted.
TEST_F(FacadeTest, AWriteWithoutAnswerIsNotedUntilItIsReadBack) {
    QzBidi::ExchangeLimits limits;
    // A short progress timeout makes the stalled exchange fail fast. The limits are swapped
    // globally, and since only EXPECT checks follow, the restore at the end always runs.
    limits.progressTimeout = std::chrono::milliseconds(300);
    const QzBidi::ExchangeLimits previous = QzBidi::ReplaceExchangeLimits(limits);
    qzsim::Faults faults;
    // 74 is the host-name write's request code, so only that request stalls.
    faults.stallOn = 74;
    sim().SetFaults(faults);

    // The request was taken but never answered, so the facade cannot tell whether the name
    // changed, and it notes the setting.
    EXPECT_EQ(facade_.WriteHostName(u"shop-7"), QZBIDI_ERROR_NO_ANSWER);
    EXPECT_EQ(facade_.UnansweredWrite(), Setting::HostName);
    EXPECT_TRUE(facade_.MayHaveChanged(Setting::HostName));
    // The read also gets no answer. It clears the pending unanswered write, yet the setting stays
    // marked as possibly changed.
    EXPECT_EQ(facade_.ReadHostName(), QZBIDI_ERROR_TIMEOUT);  // still stalled
    EXPECT_EQ(facade_.UnansweredWrite(), std::nullopt);
    EXPECT_TRUE(facade_.MayHaveChanged(Setting::HostName));
    // This releases the stalled simulator so the next exchanges are answered.
    sim().Wake();

    // An answered write of a different setting does not clear the host-name note.
    EXPECT_EQ(facade_.SetPrinterClock(0), 0);
    EXPECT_TRUE(facade_.MayHaveChanged(Setting::HostName));
    EXPECT_FALSE(facade_.MayHaveChanged(Setting::Clock));
    // A successful read clears the note. The read value shows the stalled write did take effect.
    EXPECT_EQ(facade_.ReadHostName(), 0);
    EXPECT_FALSE(facade_.MayHaveChanged(Setting::HostName));
    EXPECT_EQ(facade_.GetHostName(), u"shop-7");
    QzBidi::ReplaceExchangeLimits(previous);
}

TEST_F(FacadeTest, AUsbQueueWithoutItsDeviceIsOffline) {
    // The device is marked absent in the USB store, and the store is saved before the queue that
    // uses it is added.
    qz::usb::Store store = QzBidi::testing::UsbPrinterStore();
    store.devices[0].present = false;
    qz::usb::SaveStore(store);
    world_.Add({u"USB printer", u"Kestova QZK-8n", u"USB001", u"", std::nullopt});
    facade_.SetPrinter(u"USB printer", 0x40000100);
    // With no device behind the queue, the read gives 1003, and the cached method keeps its
    // initial 0.
    EXPECT_EQ(facade_.ReadIpMethod(), 1003);
    EXPECT_EQ(facade_.GetIpMethod(), 0);
}

TEST_F(FacadeTest, DemoModeReachesNoPrinter) {
    // With demo_ set, the reads below return fixed values or leave their outputs alone, and the
    // writers only store what they are given.
    demo_ = true;
    std::u16string code = u"x", serial, mac;
    // The demo identity strings overwrite the "x" that code held on entry.
    EXPECT_EQ(facade_.ReadPrinterInfo(code, serial, mac), 0);
    EXPECT_EQ(code, u"KQZK424H0000000");
    EXPECT_EQ(serial, u"A0000000");
    EXPECT_EQ(mac, u"00-00-00-00-00-00");

    EXPECT_EQ(facade_.ReadHumidSchedule(), 0);
    Days s{}, e{};
    ASSERT_EQ(facade_.GetHumidSchedule(s, e), 7);
    // In demo mode two days get the same window and the rest are -1.
    EXPECT_EQ(s, (Days{-1, 0x0900, -1, 0x0900, -1, -1, -1}));
    EXPECT_EQ(e, (Days{-1, 0x113B, -1, 0x113B, -1, -1, -1}));
    EXPECT_EQ(facade_.ReadHumidStopOption(), 0);
    EXPECT_EQ(facade_.GetHumidStopOption(), 2);

    std::array<int, kHeadChoiceCount> ratings{6, 6, 9, 9, 12, 12};
    // In demo mode the ratings and the alignment outputs keep what the caller passed in, while the
    // call still returns 0.
    EXPECT_EQ(facade_.ReadHeadVRatings(ratings), 0);
    EXPECT_EQ(ratings, (std::array<int, 6>{6, 6, 9, 9, 12, 12}));
    int first = 7, second = 8;
    EXPECT_EQ(facade_.ReadAlignment(first, second), 0);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);

    // The writers keep what they were given.
    EXPECT_EQ(facade_.WriteIpMethod(1), 0);
    EXPECT_EQ(facade_.GetIpMethod(), 1);
    EXPECT_EQ(facade_.WriteIpAddress(1, 2, 3), 0);
    std::uint32_t ip = 0, mask = 0, gateway = 0;
    facade_.GetNetworkSettings(ip, mask, gateway);
    // 1+2+3 = 6, so the three given values were kept.
    EXPECT_EQ(ip + mask + gateway, 6u);
    EXPECT_EQ(facade_.WriteHostName(u"demo"), 0);
    EXPECT_EQ(facade_.GetHostName(), u"demo");
    EXPECT_EQ(facade_.WriteHumidStopOption(3), 0);
    EXPECT_EQ(facade_.GetHumidStopOption(), 3);

    // A reset clears its head's done flag first.
    facade_.SetFireHead(2);
    // This marks done the fire head chosen just before, index 2.
    facade_.MarkFireDone();
    ASSERT_EQ(facade_.FireDone()[2], 1);
    // The reset itself returns 0, and it also clears the done flag of its head.
    EXPECT_EQ(facade_.ResetFiring(), 0);
    EXPECT_EQ(facade_.FireDone()[2], 0);
    // No head is chosen for these three procedures, so the resets act on head 0, the head whose
    // flags were set here.
    for (Procedure p : {Procedure::Color, Procedure::Pos, Procedure::Same}) facade_.SetDoneForTesting(p, 0, 1);
    EXPECT_EQ(facade_.ResetColorAdjust(), 0);
    EXPECT_EQ(facade_.ResetAlignment(), 0);
    EXPECT_EQ(facade_.ResetSamePosition(), 0);
    EXPECT_EQ(facade_.ColorDone()[0] + facade_.PosDone()[0] + facade_.SameDone()[0], 0);

    // Every other member.
    const int times[] = {0x0600};
    const int flags[] = {1};
    const Days days{};
    // Each remaining member must return 0 in demo mode.
    EXPECT_EQ(facade_.ReadHostName(), 0);
    EXPECT_EQ(facade_.ReadIpMethod(), 0);
    EXPECT_EQ(facade_.ReadNetworkSettings(), 0);
    EXPECT_EQ(facade_.ReadCirculationSchedule(), 0);
    EXPECT_EQ(facade_.SetPrinterClock(0), 0);
    EXPECT_EQ(facade_.DownloadLog([](void*, const unsigned char*, std::size_t) { return true; }, nullptr), 0);
    EXPECT_EQ(facade_.SendTestPrint(FireColorA), 0);
    EXPECT_EQ(facade_.WriteHeadSerial(u"6CA1234"), 0);
    EXPECT_EQ(facade_.WriteHeadVRating(3), 0);
    EXPECT_EQ(facade_.WriteColorAdjust(1, 2), 0);
    EXPECT_EQ(facade_.WriteFiring(1, 2, 3, 4), 0);
    EXPECT_EQ(facade_.WriteAlignment(1, 2), 0);
    EXPECT_EQ(facade_.WriteSamePosition(1), 0);
    EXPECT_EQ(facade_.ResetPlatenRolling(), 0);
    EXPECT_EQ(facade_.WritePlatenRolling(1, 2), 0);
    EXPECT_EQ(facade_.WritePlatenRollingFinal(1, 2, 3, 4), 0);
    EXPECT_EQ(facade_.WriteCirculationSchedule(1, times, flags), 0);
    EXPECT_EQ(facade_.WriteHumidSchedule(7, days, days), 0);

    // Nothing may have reached the simulator, the spooler history or the LAN queue.
    EXPECT_TRUE(sim().Jobs().empty());
    EXPECT_TRUE(qz::spooler::admin::History().empty());
    EXPECT_TRUE(printers_testing::PrinterWorld::QueueJobs(kLanQueue).empty());
}

TEST(ProcedureProgress, ResetAndHeadPredicates) {
    // The facade is built with a callable that answers false. No printer is set until later in
    // this test.
    RequestFacade f([] { return false; });
    for (Procedure p : {Procedure::Color, Procedure::Fire, Procedure::Pos, Procedure::Same, Procedure::VRating}) {
        for (HeadChoice h = 0; h < kHeadChoiceCount; ++h) f.SetDoneForTesting(p, h, 1);
    }
    // After the reset, Color and Pos keep the flag at index 4, while every other procedure's flags
    // are all cleared.
    f.ResetProgress();
    const std::array<int, 6> none{}, fourth{0, 0, 0, 0, 1, 0};
    EXPECT_EQ(f.ColorDone(), fourth);
    EXPECT_EQ(f.PosDone(), fourth);
    EXPECT_EQ(f.FireDone(), none);
    EXPECT_EQ(f.SameDone(), none);
    EXPECT_EQ(f.VRatingDone(), none);

    // The initial kind flags are those of a local QZK-8n: six heads.
    EXPECT_TRUE(f.HasFFHeads());
    // With the initial flags the facade reports six heads and FF heads.
    EXPECT_EQ(f.GetHeadPairCount(), 6);
    for (HeadChoice h = 0; h < 4; ++h) {
        f.SetFireHead(h);
        // This marks heads 0 to 3 done for firing, which is not enough while six heads count.
        f.MarkFireDone();
    }
    EXPECT_FALSE(f.IsFireDone());
    // These flags give four heads, so the same four marks now complete firing.
    f.SetPrinter(u"other model", 0x40000000);
    EXPECT_FALSE(f.HasFFHeads());
    EXPECT_EQ(f.GetHeadPairCount(), 4);
    EXPECT_TRUE(f.IsFireDone());

    // Even indexes are A heads. Indexes 0 and 1 are color and 2 and 3 are white. Indexes 4 and 5
    // are neither color nor white.
    const bool isA[] = {true, false, true, false, true, false};
    const bool isColor[] = {true, true, false, false, false, false};
    const bool isWhite[] = {false, false, true, true, false, false};
    for (HeadChoice h = 0; h < kHeadChoiceCount; ++h) {
        f.SetFireHead(h);
        f.SetSameHead(h);
        f.SetVRatingHead(h);
        f.SetColorHead(h);
        f.SetPosHead(h);
        // Every procedure's head predicate is checked against the same table, since each one was
        // set to the same index.
        EXPECT_EQ(f.FireHeadIsA(), isA[h]) << h;
        EXPECT_EQ(f.FireHeadIsColor(), isColor[h]) << h;
        EXPECT_EQ(f.FireHeadIsWhite(), isWhite[h]) << h;
        EXPECT_EQ(f.SameHeadIsColor(), isColor[h]) << h;
        EXPECT_EQ(f.SameHeadIsWhite(), isWhite[h]) << h;
        EXPECT_EQ(f.VRatingHeadIsColor(), isColor[h]) << h;
        EXPECT_EQ(f.VRatingHeadIsWhite(), isWhite[h]) << h;
        EXPECT_EQ(f.ColorHeadIsColor(), isColor[h]) << h;
        EXPECT_EQ(f.PosHeadIsColor(), isColor[h]) << h;
    }
}

TEST(ProcedureProgress, CompleteWhenItsHeadsAreDone) {
    struct Case {
        Procedure procedure;
        std::uint32_t flags;
        // These are the only heads whose done flags the procedure's completion needs under these
        // flags.
        std::vector<HeadChoice> heads;  // just enough
        std::function<bool(const RequestFacade&)> done;
    };
    const std::vector<Case> cases = {
        {Procedure::Color, 0x40000100, {0, 4}, [](const RequestFacade& f) { return f.IsColorDone(); }},
        {Procedure::Color, 0x40000000, {0}, [](const RequestFacade& f) { return f.IsColorDone(); }},
        {Procedure::Pos, 0x40000100, {0, 4}, [](const RequestFacade& f) { return f.IsPosDone(); }},
        {Procedure::Pos, 0x40000000, {0}, [](const RequestFacade& f) { return f.IsPosDone(); }},
        {Procedure::Fire, 0x40000100, {0, 1, 2, 3, 4, 5}, [](const RequestFacade& f) { return f.IsFireDone(); }},
        {Procedure::Fire, 0x40000000, {0, 1, 2, 3}, [](const RequestFacade& f) { return f.IsFireDone(); }},
        {Procedure::Same, 0x40000100, {0, 2, 4}, [](const RequestFacade& f) { return f.IsSameDone(); }},
        {Procedure::Same, 0x40000000, {0, 2}, [](const RequestFacade& f) { return f.IsSameDone(); }},
        {Procedure::VRating, 0x20000100, {0, 1, 2, 3, 4, 5}, [](const RequestFacade& f) { return f.IsVRatingDone(); }},
        {Procedure::VRating, 0x40000000, {0, 1, 2, 3}, [](const RequestFacade& f) { return f.IsVRatingDone(); }},
    };
    // For example, Same with 0x40000100 needs heads 0, 2 and 4. Leaving out any one of them must
    // keep IsSameDone false.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Every head needed, and each one missing.
        for (std::size_t missing = 0; missing <= c.heads.size(); ++missing) {
            // Each run gets a fresh facade so no flags carry over from another case.
            RequestFacade f([] { return false; });
            f.SetPrinter(u"P", c.flags);
            for (std::size_t k = 0; k < c.heads.size(); ++k) {
                if (k != missing) f.SetDoneForTesting(c.procedure, c.heads[k], 1);
            }
            EXPECT_EQ(c.done(f), missing == c.heads.size()) << "case " << i << " missing " << missing;
        }
    }
}

TEST(ProcedureProgress, TheHeadReplacementReadsItsHeadsVRating) {
    RequestFacade f([] { return false; });
    // Before any ratings are set, the selected head's rating reads as 2.
    EXPECT_EQ(f.GetHeadVRating(), 2);
    f.SetHeadVRatings({6, 6, 9, 9, 12, 13});
    f.SetVRatingHead(5);
    EXPECT_EQ(f.GetVRatingHead(), 5);
    // The value comes from the selected head's entry: head 5 reads 13 from the list passed in.
    EXPECT_EQ(f.GetHeadVRating(), 13);
}

TEST(ShowRequestError, TheCodesMessageWithTheCodeInAWarningBox) {
    CServicetoolApp app;
    const struct {
        int code;
        const char16_t* text;
    } shown[] = {
        {1009,
         u"A communication error has occurred.\n\nRetry the operation.\n\nRestart your PC and try again if the "
         u"communication error occurs again. (1009)"},
        {1003,
         u"Communication Error.\nCheck Connection and try again.\nIf another Communication Error occurs, the Printer "
         u"needs to be restarted.  Reboot your PC and attempt the operation again. (1003)"},
        {-1,
         u"Internal Error.\nPlease contact your dealer or Kestova Customer Service. Please contact a representative "
         u"of the Kestova support network. (-1)"},
    };
    for (const auto& row : shown) {
        // The recorder is cleared and an OK answer is queued, so each modal box gets a reply and
        // the records hold only this call's box.
        ui::testing::Modals().Reset();
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ShowRequestError(row.code);
        const auto& records = ui::testing::Modals().Records();
        ASSERT_EQ(records.size(), 1u) << row.code;
        EXPECT_EQ(records[0].kind, ui::ModalKind::MessageBox);
        EXPECT_EQ(records[0].caption, u"QZK-8n Maintenance");
        EXPECT_EQ(records[0].icon, ui::MB_ICONWARNING);
        // The text is the message for the code with the code appended in parentheses, shown in a
        // warning box under the program's caption.
        EXPECT_EQ(records[0].text, row.text) << row.code;
    }
    ui::testing::Modals().Reset();
    // Code 0 shows no box at all.
    ShowRequestError(0);
    EXPECT_TRUE(ui::testing::Modals().Records().empty());
}

}  // namespace
}  // namespace servicetool::testing
