// The humidification pages against the simulator: the set/cancel choice, the
// week's times with their typing, refusals and enabling, the stop option,
// what reaches the printer byte for byte, and what the pages keep.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QTest>

#include "bidi/requests.h"
#include "page_probe.h"
#include "procedure_fixture.h"
#include "ui/controls.h"
#include "ui/dialogbox.h"
#include "ui/modal.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing::humid_pages {
namespace {

using ui::ModalAnswer;
using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::KeyClick;
using ui::testing::TypeText;

constexpr int kSetOption = 1241;
constexpr int kCancelOption = 1242;
constexpr int kStepTitle = 1273;
// The three stop options are consecutive ids. The printer's option n is checked as kStopOption1 +
// n - 1 and written as StopPayload(n).
constexpr int kStopOption1 = 1277;  // 30 minutes; 1278 1 hour, 1279 2 hours

// Day d runs from 0 to 6, each day with its own checkbox, start edit and end edit. For example,
// day 3 uses box 1255, start 1262 and end 1269.
constexpr int Box(int day) { return 1252 + day; }
constexpr int Start(int day) { return 1259 + day; }
constexpr int End(int day) { return 1266 + day; }

// A day left unset in the written schedule: day d, every time byte 255.
std::string Unset(int day) { return " 01 0" + std::to_string(day) + " FF FF FF FF 00 00"; }
// The bytes the cancel request (code 153) must carry, compared whole in the cancel test.
const std::string kCancelPayload = "01 00 00 00 00 00 00 00 01 FF 00 00 00 00 00 00";
// The stop option request's payload for option `n`.
std::string StopPayload(int n) { return "0" + std::to_string(n) + " 00 00 00 00 00 00 00"; }

// Wraps whichever window holds the keyboard focus, so it can be compared with an edit after Tab or
// Enter.
ui::Wnd Focused() { return ui::FromHandle(ui::GetFocus()); }
ui::Wnd Item(const ui::Dialog& page, int id) { return page.GetDlgItem(id); }

// Drops the payloads, leaving only the order of request codes.
std::vector<std::uint16_t> Codes(const std::vector<Op>& ops) {
    std::vector<std::uint16_t> codes;
    for (const Op& op : ops) codes.push_back(op.code);
    return codes;
}

// One day as the user leaves it: checked, with its two texts.
struct Day {
    // Day index as Box, Start and End take it, 0 to 6.
    int day;
    std::u16string start;
    std::u16string end;
};

// A box takes the focus as a real one does (to `elsewhere`), then the test's
// own hook answers and records it.
class FocusTakingBoxes : public ui::ModalHook {
public:
    // Installs itself as the modal hook and keeps the previous hook. It answers through that hook
    // and restores it in the destructor, so copying is forbidden to keep the restore to one.
    explicit FocusTakingBoxes(ui::Wnd elsewhere) : elsewhere_(elsewhere), previous_(ui::SetModalHook(this)) {}
    ~FocusTakingBoxes() override { ui::SetModalHook(previous_); }
    FocusTakingBoxes(const FocusTakingBoxes&) = delete;
    FocusTakingBoxes& operator=(const FocusTakingBoxes&) = delete;

    // Moving the focus before the box is answered lets the page's own focus-loss handling run
    // while a box is up, as it would with a real box.
    std::optional<ui::ModalAnswer> Answer(const ui::ModalRequest& request) override {
        if (request.kind == ui::ModalKind::MessageBox) elsewhere_.SetFocus();
        return previous_->Answer(request);
    }

private:
    ui::Wnd elsewhere_;
    ui::ModalHook* previous_;
};

class HumidTest : public ProcedureTest {
protected:
    // From the main page to 147.
    static void Open(SpySheet& s) {
        // 101 is where a finished procedure leads, checked after the last Next.
        s.SetReturnPage(101);
        s.GotoPage(147);
        ASSERT_EQ(s.ActiveId(), 147);
    }
    // From the main page to 148 with "set".
    static void OpenDays(SpySheet& s) {
        Open(s);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 148);
    }
    // Exactly the listed days checked, by clicks, with their texts; the
    // other days' texts stay.
    static void SetDays(ui::Dialog& page, const std::vector<Day>& days) {
        // Clicks only the boxes whose state differs, so every checked day ends up checked through
        // the page's own click handling. The texts are set only after all seven boxes are settled.
        for (int d = 0; d < 7; ++d) {
            bool listed = false;
            for (const Day& day : days) listed = listed || day.day == d;
            if (Checked(page, Box(d)) != listed) Click(Item(page, Box(d)));
        }
        for (const Day& day : days) {
            Item(page, Start(day.day)).SetWindowText(day.start);
            Item(page, End(day.day)).SetWindowText(day.end);
        }
    }
    std::size_t BoxCount() const { return Boxes().size(); }
    void ExpectNoViolations() {
        // Each violation the simulator reports becomes a separate failure naming where it
        // happened.
        for (const qzsim::Violation& v : sim().TakeViolations()) ADD_FAILURE() << v.name << " at " << v.offset;
    }
};

TEST_F(HumidTest, CancelGoesToStepTwoAndSetsTheStopOption) {
    Run([&](SpySheet& s) {
        Open(s);
        ui::Dialog& choice = s.Active();
        EXPECT_TRUE(Checked(choice, kSetOption)) << "started from the main page";
        EXPECT_FALSE(Checked(choice, kCancelOption));
        NewOps();

        // A refused cancel: reported, nothing read after it, the page stays.
        Click(Item(choice, kCancelOption));
        // Refusal 1 to the cancel request shows in the box as text 223 with that number. No read
        // follows it.
        sim().QueueAnswer(153, 99, Refusal(1));
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 147);
        EXPECT_EQ(Boxes().back().text, LangText(223, 1));
        EXPECT_EQ(Codes(NewOps()), std::vector<std::uint16_t>{153});

        // The cancel, then the printer's stop option for step 2.
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.humidificationStop = 1; });
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        auto ops = NewOps();
        ASSERT_EQ(Codes(ops), (std::vector<std::uint16_t>{153, 156}));
        EXPECT_EQ(ops[0].data, HexBytes(kCancelPayload));
        ui::Dialog& stop = s.Active();
        EXPECT_EQ(TextOf(stop, kStepTitle), LangText(228));
        EXPECT_TRUE(Checked(stop, kStopOption1));

        // Back re-reads the option and returns to the choice, still "cancel".
        PressBack(s);
        ASSERT_EQ(s.ActiveId(), 147);
        EXPECT_EQ(Codes(NewOps()), std::vector<std::uint16_t>{156});
        EXPECT_TRUE(Checked(choice, kCancelOption));
        EXPECT_FALSE(Checked(choice, kSetOption));

        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        NewOps();
        // The third button is printer option 3, so the write is StopPayload(3) under code 155.
        Click(Item(stop, kStopOption1 + 2));  // "Finish in 2 hours"
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(NewOps(), (std::vector<Op>{{155, HexBytes(StopPayload(3))}}));
        EXPECT_EQ(Boxes().back().text, LangText(468));
        EXPECT_EQ(Boxes().back().icon, 0u);
    });
    ExpectNoViolations();
}

TEST_F(HumidTest, SundayOnlyIsWrittenAfterTheClock) {
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.humidificationStop = 3; });
        NewOps();
        SetDays(page, {});
        Click(Item(page, Box(0)));
        Item(page, Start(0)).SetFocus();
        // Three digits could still grow into a fourth, so the text stays as typed until Tab
        // formats it to 08:00 and moves to the end edit. "1700" formats at its fourth digit
        // without leaving.
        TypeText(Item(page, Start(0)), u"800");
        EXPECT_EQ(TextOf(page, Start(0)), u"800") << "three digits wait";
        KeyClick(Item(page, Start(0)), ui::VK_TAB);
        EXPECT_EQ(TextOf(page, Start(0)), u"08:00");
        EXPECT_EQ(Focused(), Item(page, End(0)));
        TypeText(Item(page, End(0)), u"1700");
        EXPECT_EQ(TextOf(page, End(0)), u"17:00");
        KeyClick(Item(page, End(0)), ui::VK_TAB);

        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        auto ops = NewOps();
        ASSERT_EQ(Codes(ops), (std::vector<std::uint16_t>{128, 153, 156}));
        // Sunday's entry comes first, then the six other days each in the Unset form. The write
        // runs after the clock (128), and the stop option read (156) follows it.
        std::string week = "07 00 00 00 00 00 00 00 01 00 08 00 11 00 00 00";
        for (int d = 1; d < 7; ++d) week += Unset(d);
        EXPECT_EQ(ops[1].data, HexBytes(week));
        std::optional<std::uint32_t> clock;
        sim().WithPrinter([&](qzsim::PrinterModel& m) { clock = m.state.clock; });
        EXPECT_EQ(clock, QzBidi::ClockValue(clock_.now()));
        EXPECT_EQ(TextOf(s.Active(), kStepTitle), LangText(229));
        EXPECT_TRUE(Checked(s.Active(), kStopOption1 + 2)) << "the printer's option";

        PressBack(s);
        ASSERT_EQ(s.ActiveId(), 148);
        EXPECT_TRUE(Checked(page, Box(0)));
        EXPECT_EQ(TextOf(page, Start(0)), u"08:00");
        EXPECT_EQ(TextOf(page, End(0)), u"17:00");
    });
    ExpectNoViolations();
}

struct Refused {
    const char* name;
    std::vector<Day> days;
    std::uint32_t box;
};

TEST_F(HumidTest, NextRefusesMissingOrReversedTimes) {
    // Box 449 is for equal or reversed times and 448 for a missing or unreadable time. In the last
    // case Monday's reversed times are met before Tuesday's missing end, so the days are checked
    // in order and the first failure decides.
    const Refused cases[] = {
        {"same start and end", {{0, u"09:00", u"09:00"}}, 449},
        {"across midnight", {{0, u"23:00", u"01:00"}}, 449},
        {"start only", {{0, u"08:00", u""}}, 448},
        {"end only", {{2, u"", u"08:00"}}, 448},
        {"a text that is no time", {{0, u"ab", u"17:00"}}, 448},
        {"the first failing day decides",
         {{0, u"08:00", u"17:00"}, {1, u"10:00", u"09:00"}, {2, u"08:00", u""}}, 449},
    };
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        NewOps();
        for (const Refused& c : cases) {
            SCOPED_TRACE(c.name);
            SetDays(page, c.days);
            const std::size_t before = BoxCount();
            Answer(ModalAnswer::Ok());
            PressNext(s);
            // The box may come only once events are processed, so the test waits for exactly one
            // new box.
            ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return BoxCount() == before + 1; }));
            EXPECT_EQ(Boxes().back().text, LangText(c.box));
            EXPECT_EQ(Boxes().back().icon, ui::MB_ICONWARNING);
            EXPECT_EQ(s.ActiveId(), 148);
            EXPECT_TRUE(NewOps().empty());
            // Only the first listed day's start is checked to show that the refusal left the edits
            // as the user typed them.
            EXPECT_EQ(TextOf(page, Start(c.days[0].day)), c.days[0].start) << "the entries stay";
        }
    });
    ExpectNoViolations();
}

TEST_F(HumidTest, TimeEditsFormatAndRefuseAsTyped) {
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        SetDays(page, {{0, u"", u""}, {1, u"", u""}});
        const std::size_t before = BoxCount();

        // Out of range at the fourth digit: one box, though it takes the
        // focus from the edit, and the edit emptied.
        Item(page, Start(0)).SetFocus();
        Answer(ModalAnswer::Ok());
        {
            // Scoped so the hook is removed before the other typing. "2500" is refused at its
            // fourth digit with text 503 and a single box, even though the focus leaves the edit.
            FocusTakingBoxes boxes(Item(page, Box(6)));
            TypeText(Item(page, Start(0)), u"2500");
        }
        EXPECT_EQ(TextOf(page, Start(0)), u"");
        EXPECT_EQ(BoxCount(), before + 1);
        Item(page, Start(0)).SetFocus();
        EXPECT_EQ(Boxes().back().text, LangText(503));
        EXPECT_EQ(Boxes().back().icon, ui::MB_ICONWARNING);
        // Five characters that are no time: emptied without a box.
        TypeText(Item(page, Start(0)), u"1:2:3");
        EXPECT_EQ(TextOf(page, Start(0)), u"");
        // A pasted five-digit text keeps its last four digits.
        Item(page, End(0)).SetWindowText(u"12345");
        EXPECT_EQ(TextOf(page, End(0)), u"23:45");
        // Letters wait for the focus to leave, then go without a box.
        Item(page, Start(1)).SetFocus();
        TypeText(Item(page, Start(1)), u"ab");
        EXPECT_EQ(TextOf(page, Start(1)), u"ab");
        Item(page, End(1)).SetFocus();
        EXPECT_EQ(TextOf(page, Start(1)), u"");
        EXPECT_EQ(BoxCount(), before + 1);

        // Enter moves on as Tab does and formats; the page stays.
        Item(page, Start(0)).SetWindowText(u"800");
        Item(page, Start(0)).SetFocus();
        // Enter behaves like Tab here: it formats "800" and moves to the end edit without pressing
        // Next.
        KeyClick(Item(page, Start(0)), ui::VK_RETURN);
        EXPECT_EQ(TextOf(page, Start(0)), u"08:00");
        EXPECT_EQ(Focused(), Item(page, End(0)));
        EXPECT_EQ(s.ActiveId(), 148);
        EXPECT_EQ(BoxCount(), before + 1);
    });
}

TEST_F(HumidTest, UncheckedDaysAreDisabledAndGoUnset) {
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        SetDays(page, {{0, u"08:00", u"17:00"}, {1, u"10:00", u"12:00"}});
        // Unchecking Monday disables its edits but keeps its texts.
        Click(Item(page, Box(1)));  // Monday off, its texts kept
        EXPECT_FALSE(Item(page, Start(1)).IsWindowEnabled());
        EXPECT_FALSE(Item(page, End(1)).IsWindowEnabled());
        EXPECT_TRUE(Item(page, Start(0)).IsWindowEnabled());
        EXPECT_EQ(TextOf(page, Start(1)), u"10:00");
        EXPECT_EQ(s.Settle().back(), Later(3));

        NewOps();
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        const auto ops = NewOps();
        ASSERT_EQ(ops.size(), 3u);
        // The payload matches the Sunday-only test byte for byte, so Monday's kept 10:00–12:00 is
        // written unset.
        std::string week = "07 00 00 00 00 00 00 00 01 00 08 00 11 00 00 00";
        for (int d = 1; d < 7; ++d) week += Unset(d);
        EXPECT_EQ(ops[1].data, HexBytes(week));

        // No day checked: Back only, also after a new start of the procedure.
        PressBack(s);
        ASSERT_EQ(s.ActiveId(), 148);
        Click(Item(page, Box(0)));
        EXPECT_EQ(s.Settle().back(), Later(1));
        EXPECT_FALSE(s.NextEnabled());
        // Nothing is written then, however Next comes.
        NewOps();
        // Sends the Next click straight to the sheet despite the disabled button. The page still
        // stays and writes nothing.
        ui::testing::SendClicked(s, ui::ID_WIZNEXT);
        EXPECT_EQ(s.ActiveId(), 148);
        EXPECT_TRUE(NewOps().empty());
        PressBack(s);
        ASSERT_EQ(s.ActiveId(), 147);
        EXPECT_TRUE(Checked(s.Active(), kSetOption));
        // The choice page's round trip keeps Sunday unchecked: Next stays disabled and the kept
        // texts remain.
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 148);
        EXPECT_EQ(s.Settle().back(), Later(1));
        EXPECT_FALSE(s.NextEnabled());
        EXPECT_EQ(TextOf(page, Start(0)), u"08:00");
    });
    ExpectNoViolations();
}

TEST_F(HumidTest, StopOptionIsThePrintersAndARefusalStays) {
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.humidificationStop = 1; });
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        SetDays(page, {{3, u"07:00", u"08:00"}});
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        ui::Dialog& stop = s.Active();
        EXPECT_TRUE(Checked(stop, kStopOption1));

        // A choice left with Back is not kept: the printer still has 1.
        Click(Item(stop, kStopOption1 + 2));
        PressBack(s);
        ASSERT_EQ(s.ActiveId(), 148);
        EXPECT_TRUE(Checked(page, Box(3)));
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        EXPECT_TRUE(Checked(stop, kStopOption1));
        EXPECT_FALSE(Checked(stop, kStopOption1 + 2));

        // A refused write: the box, the page stays.
        Click(Item(stop, kStopOption1 + 1));
        NewOps();
        // Refusal 7 to the write of option 2 shows as text 221 with that number, and the page
        // stays.
        sim().QueueAnswer(155, 101, Refusal(7));
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 149);
        EXPECT_EQ(Boxes().back().text, LangText(221, 7));
        EXPECT_EQ(NewOps(), (std::vector<Op>{{155, HexBytes(StopPayload(2))}}));
    });
    ExpectNoViolations();
}

TEST_F(HumidTest, ClockShowsAtOnceAndTicks) {
    // 1,700,000,000 rounded down to a midnight, plus 09:05:59, shows 09:05 and turns to 09:06 one
    // second later. Control 1244 ticks once a second on page 148 too.
    clock_.set(1'700'000'000 - 1'700'000'000 % 86400 + 9 * 3600 + 5 * 60 + 59);
    clock_.set_utc_offset(std::chrono::hours(0));
    ui::testing::ManualTimers timers;
    Run([&](SpySheet& s) {
        OpenDays(s);
        const ui::Wnd time = Item(s.Active(), 1244);
        EXPECT_EQ(time.GetWindowText(), u"09:05");
        EXPECT_EQ(timers.Period(s.Active(), 1244), 1000u);
        clock_.advance(std::chrono::seconds(1));
        timers.Advance(std::chrono::seconds(1));
        EXPECT_EQ(time.GetWindowText(), u"09:06");
    });
}

TEST_F(HumidTest, WrittenWeekReadsBackInANewSheet) {
    Run([&](SpySheet& s) {
        OpenDays(s);
        // The first sheet writes three days, including the edge times 00:00, 23:59 and a
        // one-minute span. A second sheet reads them back from the printer.
        SetDays(s.Active(), {{1, u"06:30", u"07:45"}, {4, u"00:00", u"23:59"}, {6, u"12:00", u"12:01"}});
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
    });
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        // An empty start marks a day that should come back unchecked with both edits empty.
        const std::array<std::array<const char16_t*, 2>, 7> week{{{u"", u""},
                                                                  {u"06:30", u"07:45"},
                                                                  {u"", u""},
                                                                  {u"", u""},
                                                                  {u"00:00", u"23:59"},
                                                                  {u"", u""},
                                                                  {u"12:00", u"12:01"}}};
        for (int d = 0; d < 7; ++d) {
            EXPECT_EQ(Checked(page, Box(d)), week[d][0][0] != u'\0') << d;
            EXPECT_EQ(TextOf(page, Start(d)), week[d][0]) << d;
            EXPECT_EQ(TextOf(page, End(d)), week[d][1]) << d;
        }
    });
    ExpectNoViolations();
}

TEST_F(HumidTest, DemoModeSendsNothing) {
    app_.SetDemo();
    Run([&](SpySheet& s) {
        OpenDays(s);
        ui::Dialog& page = s.Active();
        for (int d = 0; d < 7; ++d) {
            // Demo mode presets Monday and Wednesday to 09:00–17:59, with the 1-hour stop option.
            const bool demoDay = d == 1 || d == 3;
            EXPECT_EQ(Checked(page, Box(d)), demoDay) << d;
            EXPECT_EQ(TextOf(page, Start(d)), demoDay ? u"09:00" : u"") << d;
            EXPECT_EQ(TextOf(page, End(d)), demoDay ? u"17:59" : u"") << d;
        }
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 149);
        EXPECT_TRUE(Checked(s.Active(), kStopOption1 + 1)) << "Finish in 1 hour";
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Boxes().back().text, LangText(468));
    });
    EXPECT_TRUE(NewOps().empty());
}

}  // namespace
}  // namespace servicetool::testing::humid_pages
