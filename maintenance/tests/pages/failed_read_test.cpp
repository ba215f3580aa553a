// Reads that fail on the pages that read from the printer before they go
// on, over the LAN and through the language monitor over USB, with a
// printer that takes the read and stalls: each page says so in the box of
// the code and stays, nothing is written in place of what it could not
// read, and the page reads again once the printer answers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bidi/limits.h"
#include "maintenance/context/page_ids.h"
#include "maintenance/pages/network_pages.h"
#include "page_probe.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "printers_testing/printer_world.h"
#include "printers_testing/usb_printer.h"
#include "procedure_fixture.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using namespace std::chrono_literals;
using ui::ModalAnswer;
using ui::testing::Answer;

constexpr int kTimeOut = 1005;
constexpr int kCommunicationError = 217;
constexpr auto kProgressTimeout = 100ms;
// Far above what a page may take to say that its read got no answer, far
// below a wait without a bound.
constexpr auto kPageBound = 8s;

constexpr int kHumidSetOption = 1241;
constexpr int kHumidCancelOption = 1242;
constexpr int kFirstDayBox = 1252;  // day d: box 1252 + d, start 1259 + d, end 1266 + d
constexpr int kFirstStart = 1259;
constexpr int kFirstEnd = 1266;

enum class Transport { kLan, kUsb };
constexpr double kUsbTimeScale = 0.1;

std::string Name(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::kLan ? "Lan" : "Usb";
}

class FailedReadTest : public ::testing::TestWithParam<Transport> {
protected:
    FailedReadTest() : previous_(QzBidi::ReplaceExchangeLimits(Limits(GetParam()))) {
        world_.SetAdministrator(true);
        if (GetParam() == Transport::kUsb) {
            // Real time, shortened: the USB device's 5 s reads in 500 ms.
            fast_ = std::make_unique<qz::ScopedTimeScale>(kUsbTimeScale);
            usb_ = std::make_unique<printers_testing::LangmonUsbPrinter>(QZ_LANGMON_DLL, kUsbQueue);
        } else {
            world_.Add({kLanQueue, u"Kestova QZK-8n", u"IP_lan", qz::Utf8ToUtf16(world_.SimulatorAddress()),
                        std::nullopt});
        }
        Seed();
    }
    ~FailedReadTest() override {
        printer().Wake();
        QzBidi::ReplaceExchangeLimits(previous_);
    }

    // Over the LAN a stalled read waits the progress time-out. Over USB it
    // ends with the device's first read that brings nothing (5 s, scaled);
    // the progress time-out there only has to pass answers that come 64
    // bytes a read behind an earlier one, as the held read's does.
    static QzBidi::ExchangeLimits Limits(Transport transport) {
        QzBidi::ExchangeLimits limits;
        limits.progressTimeout = transport == Transport::kLan ? kProgressTimeout : 5s;
        return limits;
    }

    qzsim::Simulator& printer() { return usb_ ? usb_->Simulator() : world_.Simulator(); }

    // The printer's settings the pages read: a fixed address, a week of
    // Sunday 08:00-17:00 and Wednesday 09:30-12:00, the stop after an hour.
    void Seed() {
        printer().WithPrinter([](qzsim::PrinterModel& p) {
            p.state.ipAddressMethod = 0;
            p.state.humidificationCancelled = false;
            p.state.humidification = {};
            p.state.humidification[0] = {8, 0, 17, 0};
            p.state.humidification[3] = {9, 30, 12, 0};
            p.state.humidificationStop = 2;
        });
    }

    // Runs `steps` on the sheet with the test's printer, then closes it.
    void Run(const std::function<void(SpySheet&)>& steps) {
        SpySheet sheet;
        app_.SetMainWnd(&sheet);
        sheet.Requests().SetPrinter(usb_ ? kUsbQueue : kLanQueue, 0x40000100);
        ui::testing::WhenModal([&](ui::Dialog&) {
            steps(sheet);
            sheet.EndDialog(ui::IDCANCEL);
        });
        sheet.DoModal();
        app_.SetMainWnd(nullptr);
    }

    // Whether the printer has stalled, waiting up to 5 s of real time.
    bool Stalled() {
        return printer().WaitForStall(usb_ ? 50s : 5s);  // scaled by kUsbTimeScale
    }

    // The printer stalls on the next request that carries `code`.
    void StallOn(std::uint16_t code) {
        qzsim::Faults faults;
        faults.stallOn = code;
        printer().SetFaults(faults);
    }

    // The request codes the printer acted on since the last call, status
    // items left out.
    std::vector<std::uint16_t> NewCodes() {
        const std::vector<qzsim::RecordedJob> jobs = printer().Jobs();
        std::vector<std::uint16_t> codes;
        for (std::size_t i = seen_; i < jobs.size(); ++i) {
            for (const qzsim::Item& item : jobs[i].items) {
                if (item.code != 22) codes.push_back(item.code);
            }
        }
        seen_ = jobs.size();
        return codes;
    }

    // Presses Next (or Back), with the box it brings answered when `box`: how
    // long the page took.
    static std::chrono::milliseconds Press(SpySheet& s, bool back, bool box = true) {
        s.Settle();
        if (box) Answer(ModalAnswer::Ok());
        const auto start = std::chrono::steady_clock::now();
        if (back) {
            PressBack(s);
        } else {
            PressNext(s);
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // The texts of the message boxes shown since the test began.
    static std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> out;
        for (const ui::ModalRequest& r : ui::testing::Modals().Records()) {
            if (r.kind == ui::ModalKind::MessageBox) out.push_back(r.text);
        }
        return out;
    }

    static constexpr char16_t kLanQueue[] = u"LAN";
    static constexpr char16_t kUsbQueue[] = u"QZK-8n USB";

    printers_testing::PrinterWorld world_;
    std::unique_ptr<qz::ScopedTimeScale> fast_;
    // The wizard's button delays pass when a test waits for them.
    ui::testing::ManualTimers timers_;
    std::unique_ptr<printers_testing::LangmonUsbPrinter> usb_;
    TestApp app_;

private:
    QzBidi::ExchangeLimits previous_;
    std::size_t seen_ = 0;
};

// From the main page to `page`.
void Open(SpySheet& s, int page) {
    s.SetReturnPage(kMainPageId);
    s.GotoPage(page);
    ASSERT_EQ(s.ActiveId(), page);
}

void Click(const ui::Dialog& page, int id) { ui::testing::Click(page.GetDlgItem(id)); }

// Each page whose step reads: the read stalls, the page says so in the box
// of the code within its bound and stays, having sent nothing more; once the
// printer answers, the same step reads and goes on. Over USB the pages take
// the same road through the facade, with the USB road's codes: the cases
// there are a first read, a read after writes, and a read on Back (each USB
// stall costs a device read, half a second here).
TEST_P(FailedReadTest, EachReadingPageSaysSoAndStays) {
    const struct {
        bool overUsb;
        const char* name;
        std::function<void(SpySheet&)> open;  // up to the page, its choices made
        int page;
        bool back;  // the step is Back, not Next
        std::uint16_t stallOn;
        std::vector<std::uint16_t> sent;  // what the step sends, the stalled read last
        int next;                         // where the step leads once the read succeeds
        std::vector<std::uint16_t> then;  // and what it sends then
    } cases[] = {
        {true, "circulation times", [](SpySheet& s) { Open(s, kCirculationSchedule1PageId); }, kCirculationSchedule1PageId,
         false, 131, {131}, kCirculationSchedule2PageId, {131}},
        {false, "humidification week", [](SpySheet& s) { Open(s, kHumid1PageId); }, kHumid1PageId, false, 154, {154},
         kHumid2PageId, {154}},
        {false, "stop option after a cancel",
         [](SpySheet& s) {
             Open(s, kHumid1PageId);
             Click(s.Active(), kHumidCancelOption);
         },
         kHumid1PageId, false, 156, {153, 156}, kHumid3PageId, {153, 156}},
        {true, "stop option after the week",
         [](SpySheet& s) {
             Open(s, kHumid1PageId);
             PressNext(s);
             ASSERT_EQ(s.ActiveId(), kHumid2PageId);
         },
         kHumid2PageId, false, 156, {128, 153, 156}, kHumid3PageId, {128, 153, 156}},
        {true, "network settings", [](SpySheet& s) { Open(s, kIp3PageId); }, kIp3PageId, false, 28, {76, 28}, kIp1PageId,
         {76, 28}},
        {false, "host name",
         [](SpySheet& s) {
             Open(s, kIp3PageId);
             Click(s.Active(), kAutomaticOption);
         },
         kIp3PageId, false, 75, {76, 75}, kIp4PageId, {76, 75}},
        {true, "method on Back", [](SpySheet& s) { Open(s, kIp1PageId); }, kIp1PageId, true, 77, {77}, kIp3PageId, {77}},
        {false, "V-ratings", [](SpySheet& s) { Open(s, kVRating1PageId); }, kVRating1PageId, false, 28, {28},
         kVRating2PageId, {28}},
        // Read before the offsets are added to: written once read.
        {false, "alignment", [](SpySheet& s) { Open(s, kPos4PageId); }, kPos4PageId, false, 28, {28}, kPos5PageId,
         {28, 63}},
    };
    for (const auto& c : cases) {
        if (usb_ && !c.overUsb) continue;
        SCOPED_TRACE(c.name);
        Seed();
        Run([&](SpySheet& s) {
            c.open(s);
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_EQ(s.ActiveId(), c.page);
            NewCodes();
            StallOn(c.stallOn);
            const std::size_t boxes = Boxes().size();
            const auto took = Press(s, c.back);
            EXPECT_EQ(s.ActiveId(), c.page);
            const std::vector<std::u16string> shown = Boxes();
            EXPECT_EQ(std::vector<std::u16string>(shown.begin() + static_cast<std::ptrdiff_t>(boxes), shown.end()),
                      std::vector<std::u16string>{LangText(kCommunicationError, kTimeOut)});
            // Over the LAN the read waits the progress time-out; over USB a
            // read of the device that brings nothing ends it sooner.
            if (GetParam() == Transport::kLan) {
                EXPECT_GE(took, kProgressTimeout);
            }
            EXPECT_LT(took, kPageBound);
            ASSERT_TRUE(Stalled());
            printer().Wake();
            EXPECT_EQ(NewCodes(), c.sent);

            // The printer answers again: the same step goes on.
            Press(s, c.back, false);
            EXPECT_EQ(s.ActiveId(), c.next);
            EXPECT_EQ(NewCodes(), c.then);
            EXPECT_EQ(Boxes().size(), shown.size());
        });
    }
}

// Back on the stop option page reads the option but uses nothing it brings:
// a read that gets no answer still goes back the way the user came, with no
// box, nothing written and the option the page showed kept.
TEST_P(FailedReadTest, BackFromTheStopOptionLeavesThoughItsReadFails) {
    Run([&](SpySheet& s) {
        Open(s, kHumid1PageId);
        Click(s.Active(), kHumidCancelOption);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kHumid3PageId);
        ASSERT_EQ(s.Requests().GetHumidStopOption(), 2);
        NewCodes();
        StallOn(156);
        const std::size_t boxes = Boxes().size();
        Press(s, true, false);
        EXPECT_EQ(s.ActiveId(), kHumid1PageId);
        EXPECT_EQ(Boxes().size(), boxes);
        ASSERT_TRUE(Stalled());
        printer().Wake();
        EXPECT_EQ(NewCodes(), std::vector<std::uint16_t>{156});
        EXPECT_EQ(s.Requests().GetHumidStopOption(), 2);
    });
    printer().WithPrinter([](qzsim::PrinterModel& p) { EXPECT_EQ(p.state.humidificationStop, 2); });
}

// The printer holds Sunday and Wednesday. A read of its week that gets no
// answer leaves the week unshown, and nothing is written while the printer
// does not answer; read once it does, the week shows, and a day the user
// adds is written beside the printer's days, not over them.
TEST_P(FailedReadTest, AWeekThatCouldNotBeReadIsNeverWrittenOver) {
    Run([&](SpySheet& s) {
        Open(s, kHumid1PageId);
        ASSERT_TRUE(ui::Button(s.Active().GetDlgItem(kHumidSetOption).widget()).GetCheck() == ui::BST_CHECKED);
        NewCodes();
        StallOn(154);
        for (int attempt = 0; attempt < 2; ++attempt) {
            Press(s, false);
            EXPECT_EQ(s.ActiveId(), kHumid1PageId);
            EXPECT_EQ(Boxes().back(), LangText(kCommunicationError, kTimeOut));
        }
        ASSERT_TRUE(Stalled());
        printer().Wake();
        EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{154, 154}));

        Press(s, false, false);
        ASSERT_EQ(s.ActiveId(), kHumid2PageId);
        ui::Dialog& week = s.Active();
        for (int d = 0; d < 7; ++d) EXPECT_EQ(Checked(week, kFirstDayBox + d), d == 0 || d == 3) << d;
        EXPECT_EQ(week.GetDlgItem(kFirstStart + 3).GetWindowText(), u"09:30");
        EXPECT_EQ(week.GetDlgItem(kFirstEnd + 3).GetWindowText(), u"12:00");

        Click(week, kFirstDayBox + 1);
        week.GetDlgItem(kFirstStart + 1).SetWindowText(u"08:00");
        week.GetDlgItem(kFirstEnd + 1).SetWindowText(u"17:00");
        Press(s, false, false);
        EXPECT_EQ(s.ActiveId(), kHumid3PageId);
    });
    printer().WithPrinter([](qzsim::PrinterModel& p) {
        const auto& days = p.state.humidification;
        for (int d = 0; d < 7; ++d) {
            const bool set = d == 0 || d == 1 || d == 3;
            EXPECT_EQ(days[d].startHour != 255, set) << d;
        }
        EXPECT_EQ(days[1].startHour, 8);
        EXPECT_EQ(days[1].endHour, 17);
        EXPECT_EQ(days[3].startMinute, 30);
    });
}

INSTANTIATE_TEST_SUITE_P(Transports, FailedReadTest, ::testing::Values(Transport::kLan, Transport::kUsb), Name);

}  // namespace
}  // namespace servicetool::testing
