// Writes the printer takes and then stalls on, before it acts on them: each
// page says within its bound that the printer may have taken the setting,
// the printer holds it once it wakes, and the pages read it back before they
// show it or send it again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bidi/limits.h"
#include "maintenance/context/page_ids.h"
#include "maintenance/pages/network_pages.h"
#include "page_probe.h"
#include "procedure_fixture.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using namespace std::chrono_literals;
using ui::ModalAnswer;
using ui::testing::Answer;

constexpr int kNoAnswer = 1012;
constexpr int kTimeOut = 1005;  // a read that gets no answer
constexpr int kFirstOption = 1321;  // circulation page: the long options
constexpr int kFirstEdit = 1329;    // and the time fields

// The bound the tests set for an answer, and far above it the time a page
// may take to say that none came (a wait without a bound never ends).
constexpr auto kProgressTimeout = 300ms;
constexpr auto kPageBound = 8s;

// The six circulation times the tests write, the first one long.
const std::vector<std::u16string> kTimes = {u"03:00", u"07:00", u"11:00", u"15:00", u"19:00", u"23:00"};

class UnansweredWriteTest : public ProcedureTest {
protected:
    UnansweredWriteTest() : previous_(QzBidi::ReplaceExchangeLimits(Limits())) {}
    ~UnansweredWriteTest() override {
        sim().Wake();
        QzBidi::ReplaceExchangeLimits(previous_);
    }

    static QzBidi::ExchangeLimits Limits() {
        QzBidi::ExchangeLimits limits;
        limits.progressTimeout = kProgressTimeout;
        return limits;
    }

    // The printer stalls on the next request that carries `code`.
    void StallOn(std::uint16_t code) {
        qzsim::Faults faults;
        faults.stallOn = code;
        sim().SetFaults(faults);
    }

    // Next, with the box it brings answered: how long the page took.
    static std::chrono::milliseconds TimedNext(SpySheet& s, bool box = true) {
        s.Settle();
        if (box) Answer(ModalAnswer::Ok());
        const auto start = std::chrono::steady_clock::now();
        PressNext(s);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    static std::u16string LastBox() {
        const auto boxes = Boxes();
        return boxes.empty() ? std::u16string() : boxes.back().text;
    }

    // The circulation times page, reached from 145 with "set".
    static void OpenCirculation(SpySheet& s) {
        s.SetReturnPage(kMainPageId);
        s.GotoPage(kCirculationSchedule1PageId);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kCirculationSchedule2PageId);
    }
    static void FillTimes(ui::Dialog& page, const std::vector<std::u16string>& times) {
        for (int k = 0; k < 8; ++k) {
            page.GetDlgItem(kFirstEdit + k).SetWindowText(k < static_cast<int>(times.size()) ? times[k] : u"");
            ui::Button(page.GetDlgItem(kFirstOption + k).widget()).SetCheck(k == 0 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        }
    }
    static std::vector<std::u16string> Fields(const ui::Dialog& page) {
        std::vector<std::u16string> out;
        for (int k = 0; k < 8; ++k) out.push_back(page.GetDlgItem(kFirstEdit + k).GetWindowText());
        return out;
    }
    // The printer's schedule, as "HH:MM" with " long" after the long time.
    std::vector<std::string> PrinterSchedule() {
        std::vector<std::string> out;
        sim().WithPrinter([&](qzsim::PrinterModel& p) {
            for (const qzsim::CirculationEntry& e : p.state.circulation) {
                char text[16];
                std::snprintf(text, sizeof text, "%02u:%02u%s", e.hour, e.minute, e.mode == 2 ? " long" : "");
                out.push_back(text);
            }
        });
        return out;
    }
    void SetPrinterSchedule(const std::vector<std::pair<int, int>>& times) {
        sim().WithPrinter([&](qzsim::PrinterModel& p) {
            p.state.circulation.clear();
            for (const auto& [hour, minute] : times) {
                p.state.circulation.push_back(
                    {1, static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute)});
            }
        });
    }
    // The request codes received since the last call, status items left out.
    std::vector<std::uint16_t> NewCodes() {
        std::vector<std::uint16_t> codes;
        for (const Op& op : NewOps()) codes.push_back(op.code);
        return codes;
    }

private:
    QzBidi::ExchangeLimits previous_;
};

// One write per kind of words: the page stays, its box says within the
// bound that the printer may have taken the setting, and the printer holds
// it once it wakes.
TEST_F(UnansweredWriteTest, EachPageSaysThePrinterMayHaveTakenTheSetting) {
    const struct {
        const char* name;
        std::uint16_t stallOn;
        std::function<void(SpySheet&)> open;  // up to the page whose Next writes
        int page;
        std::uint32_t words;
        std::function<void(qzsim::PrinterModel&)> held;  // checks the woken printer
    } cases[] = {
        {"printer's clock", 128,
         [](SpySheet& s) { s.GotoPage(kLocalTimeSetting1PageId); }, kLocalTimeSetting1PageId, 533,
         [](qzsim::PrinterModel& p) { EXPECT_TRUE(p.state.clock.has_value()); }},
        {"host name", 74,
         [](SpySheet& s) {
             s.GotoPage(kIp4PageId);
             s.Active().GetDlgItem(kHostNameEdit).SetWindowText(u"shop-7");
         },
         kIp4PageId, 531,
         [](qzsim::PrinterModel& p) {
             const std::string name(p.state.hostName.begin(), p.state.hostName.end());
             EXPECT_EQ(name.substr(0, name.find('\0')), "shop-7");
         }},
        {"circulation schedule", 130,
         [](SpySheet& s) {
             OpenCirculation(s);
             FillTimes(s.Active(), kTimes);
         },
         kCirculationSchedule2PageId, 531,
         [](qzsim::PrinterModel& p) {
             ASSERT_EQ(p.state.circulation.size(), 6u);
             EXPECT_EQ(p.state.circulation[0].hour, 3);
             EXPECT_EQ(p.state.circulation[0].mode, 2);
         }},
        {"white/colour alignment", 63,
         [](SpySheet& s) {
             s.GotoPage(kPos4PageId);
             Select(s.Active(), 1092, 0);   // X +6
             Select(s.Active(), 1091, 0);   // Y +6: y = -2Y
         },
         kPos4PageId, 534,
         [](qzsim::PrinterModel& p) {
             const auto& data = p.state.blocks[0x8013].data;
             EXPECT_EQ(data[54] << 8 | data[55], 12);       // x
             EXPECT_EQ(data[6] << 8 | data[7], 0xFFF4);     // y = -12
         }},
        {"firing adjustment", 48, [](SpySheet& s) { s.GotoPage(kFire4PageId); }, kFire4PageId, 532,
         [](qzsim::PrinterModel& p) { EXPECT_EQ(p.state.firing.size(), 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run([&](SpySheet& s) {
            c.open(s);
            ASSERT_EQ(s.ActiveId(), c.page);
            StallOn(c.stallOn);
            const auto took = TimedNext(s);
            EXPECT_EQ(s.ActiveId(), c.page);
            EXPECT_EQ(LastBox(), LangText(c.words, kNoAnswer));
            EXPECT_GE(took, kProgressTimeout);
            EXPECT_LT(took, kPageBound);
        });
        ASSERT_TRUE(sim().WaitForStall(1s));
        sim().Wake();
        sim().WithPrinter(c.held);
        NewOps();
    }
}

// The schedule write the printer took and stalled on: the next Next reads
// the schedule back and sends nothing the printer holds already; while the
// printer still does not answer, nothing is sent either.
TEST_F(UnansweredWriteTest, CirculationIsReadBackBeforeItIsSentAgain) {
    clock_.set(1'700'000'000);
    Run([&](SpySheet& s) {
        OpenCirculation(s);
        FillTimes(s.Active(), kTimes);
        NewOps();
        StallOn(130);
        TimedNext(s);
        EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{128}));  // the schedule is held
        EXPECT_TRUE(s.Requests().MayHaveChanged(Setting::Circulation));

        // Still stalled: the read gets no answer, and nothing is written.
        TimedNext(s);
        EXPECT_EQ(s.ActiveId(), kCirculationSchedule2PageId);
        EXPECT_EQ(LastBox(), LangText(217, kTimeOut));
        sim().Wake();
        EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{130, 131}));
        EXPECT_EQ(PrinterSchedule(),
                  (std::vector<std::string>{"03:00 long", "07:00", "11:00", "15:00", "19:00", "23:00"}));

        // Awake and holding it: read back, not sent again.
        TimedNext(s);
        EXPECT_EQ(s.ActiveId(), kMainPageId);
        EXPECT_EQ(LastBox(), LangText(502));
        EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{131}));
        EXPECT_FALSE(s.Requests().MayHaveChanged(Setting::Circulation));
    });
}

// A schedule the printer does not hold after all is sent again, after the
// read; the page then shows the printer's schedule, not the copy it had.
TEST_F(UnansweredWriteTest, CirculationThePrinterDoesNotHoldIsSentAgainAndShownAsRead) {
    clock_.set(1'700'000'000);
    SetPrinterSchedule({{6, 0}, {10, 0}, {14, 0}, {18, 0}, {22, 0}, {2, 0}});
    Run([&](SpySheet& s) {
        OpenCirculation(s);
        EXPECT_EQ(Fields(s.Active())[0], u"02:00");
        FillTimes(s.Active(), kTimes);
        StallOn(130);
        TimedNext(s);
        sim().Wake();
        // The printer lost it (a restart, say) and holds another schedule.
        SetPrinterSchedule({{5, 0}, {9, 0}, {13, 0}, {17, 0}, {21, 0}, {1, 0}});
        NewOps();

        // Back and forth: the page shows what the printer holds now.
        s.Back();
        ASSERT_EQ(s.ActiveId(), kCirculationSchedule1PageId);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), kCirculationSchedule2PageId);
        EXPECT_EQ(Fields(s.Active()),
                  (std::vector<std::u16string>{u"01:00", u"05:00", u"09:00", u"13:00", u"17:00", u"21:00", u"", u""}));
        EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{131}));

        FillTimes(s.Active(), kTimes);
        TimedNext(s);
        EXPECT_EQ(s.ActiveId(), kMainPageId);
        EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{128, 130}));
    });
    EXPECT_EQ(PrinterSchedule(), (std::vector<std::string>{"03:00 long", "07:00", "11:00", "15:00", "19:00", "23:00"}));
}

// A cancel the printer may have made unanswered: the times page does not
// show the schedule read before it as the printer's while the printer does
// not answer.
TEST_F(UnansweredWriteTest, CirculationCopyThatMayBeStaleIsNotShown) {
    SetPrinterSchedule({{6, 0}, {10, 0}, {14, 0}, {18, 0}, {22, 0}, {2, 0}});
    Run([&](SpySheet& s) {
        ASSERT_EQ(s.Requests().ReadCirculationSchedule(), 0);
        s.SetReturnPage(kMainPageId);
        s.GotoPage(kCirculationSchedule1PageId);
        ui::Button(s.Active().GetDlgItem(1312).widget()).SetCheck(ui::BST_UNCHECKED);
        ui::Button(s.Active().GetDlgItem(1313).widget()).SetCheck(ui::BST_CHECKED);
        StallOn(130);
        TimedNext(s);
        EXPECT_EQ(LastBox(), LangText(531, kNoAnswer));
        // The read gets no answer either.
        EXPECT_EQ(s.Requests().ReadCirculationSchedule(), kTimeOut);
        s.GotoPage(kCirculationSchedule2PageId);
        ASSERT_EQ(s.ActiveId(), kCirculationSchedule2PageId);
        EXPECT_EQ(Fields(s.Active()), std::vector<std::u16string>(8));
    });
}

// The alignment adds to what the printer holds: one the printer took
// unanswered is read back and not sent a second time; one it does not hold
// is sent again, after the read.
TEST_F(UnansweredWriteTest, AlignmentIsNeverAddedTwice) {
    const auto setOffsets = [&](int y, int x) {
        sim().WithPrinter([&](qzsim::PrinterModel& p) {
            auto& data = p.state.blocks[0x8013].data;
            data[6] = static_cast<std::uint8_t>(y >> 8), data[7] = static_cast<std::uint8_t>(y);
            data[54] = static_cast<std::uint8_t>(x >> 8), data[55] = static_cast<std::uint8_t>(x);
        });
    };
    Run([&](SpySheet& s) {
        for (const bool taken : {true, false}) {
            SCOPED_TRACE(taken ? "taken" : "lost");
            setOffsets(0, 0);
            s.GotoPage(kPos4PageId);
            Select(s.Active(), 1092, 0);   // X +6
            Select(s.Active(), 1091, 0);   // Y +6: y = -2Y
            NewOps();
            StallOn(63);
            TimedNext(s);
            EXPECT_EQ(LastBox(), LangText(534, kNoAnswer));
            sim().Wake();
            if (!taken) setOffsets(0, 0);
            EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{28, 63}));

            s.GotoPage(kPos4PageId);
            Select(s.Active(), 1092, 0);
            Select(s.Active(), 1091, 0);
            TimedNext(s, taken);
            EXPECT_EQ(s.ActiveId(), kPos5PageId);
            if (taken) {
                EXPECT_EQ(LastBox(), LangText(535));
                EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{28}));
            } else {
                EXPECT_EQ(NewCodes(), (std::vector<std::uint16_t>{28, 63}));
            }
        }
    });
}

}  // namespace
}  // namespace servicetool::testing
