// The white-ink circulation pages against the simulator: typing and keys in
// the eight time fields, the checks of Next with the boxes they show, what
// reaches the printer byte for byte, and how the fields load and are kept.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "bidi/requests.h"
#include "envhelpers/envhelpers.h"
#include "facade_fixture.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform_testing/test_clock.h"
#include "sheet_fixture.h"
#include "ui/controls.h"
#include "ui/dialogbox.h"
#include "ui/hooks.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing::circulation_pages {
namespace {

using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::KeyClick;
using ui::testing::Modals;
using ui::testing::TypeText;

constexpr int kFirstOption = 1321;
constexpr int kFirstEdit = 1329;
constexpr std::int64_t kNow = 1'700'000'000;

std::u16string Text(std::uint32_t id) {
    std::u16string text;
    envhelpers::LoadLangString(id, text);
    return text;
}

ui::Wnd Focused() { return ui::FromHandle(ui::GetFocus()); }
ui::Wnd Field(const ui::Dialog& page, int k) { return page.GetDlgItem(kFirstEdit + k); }
std::u16string FieldText(const ui::Dialog& page, int k) { return Field(page, k).GetWindowText(); }
bool Checked(const ui::Dialog& page, int id) {
    return ui::Button(page.GetDlgItem(id).widget()).GetCheck() == ui::BST_CHECKED;
}

// The boxes shown since `from`, as their texts.
std::vector<std::u16string> BoxesSince(std::size_t from) {
    std::vector<std::u16string> out;
    const auto& records = Modals().Records();
    for (std::size_t i = from; i < records.size(); ++i) out.push_back(records[i].text);
    return out;
}

Bytes Payload(const qzsim::RecordedJob& job, std::uint16_t code) {
    if (job.items.size() != 2) {
        ADD_FAILURE() << job.items.size() << " items";
        return {};
    }
    EXPECT_EQ(job.items[1].code, code);
    return job.items[1].data;
}

class CirculationTest : public SheetTest {
protected:
    CirculationTest() : override_(clock_) { clock_.set(kNow); }

    // From the main page to 146 with "set".
    static void Open(SpySheet& s) {
        s.SetReturnPage(101);
        s.GotoPage(145);
        ASSERT_EQ(s.ActiveId(), 145);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 146);
    }

    // The eight fields as the user leaves them, the long option on field
    // `longField` (-1: none), without formatting.
    static void Fill(ui::Dialog& page, const std::vector<std::u16string>& fields, int longField) {
        for (int k = 0; k < 8; ++k) {
            Field(page, k).SetWindowText(k < static_cast<int>(fields.size()) ? fields[k] : u"");
            ui::Button(page.GetDlgItem(kFirstOption + k).widget())
                .SetCheck(k == longField ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        }
    }

    void ExpectNoViolations() {
        for (const qzsim::Violation& v : sim().TakeViolations()) ADD_FAILURE() << v.name << " at " << v.offset;
    }

    qz::testing::TestClock clock_;
    qz::ScopedClockOverride override_;
};

TEST_F(CirculationTest, TypingFormatsAndKeysMoveRoundTheFields) {
    Run([](SpySheet& s) {
        Open(s);
        ui::Dialog& page = s.Active();
        EXPECT_EQ(page.GetDlgItem(1315).GetWindowText(), u"--:--");
        EXPECT_EQ(s.Settle().back(), Later(1)) << "all fields empty: Back only";

        // A fourth digit formats at once; a full field takes no more.
        Field(page, 0).SetFocus();
        TypeText(Field(page, 0), u"0800");
        EXPECT_EQ(FieldText(page, 0), u"08:00");
        EXPECT_EQ(s.Settle().back(), Later(3));
        TypeText(Field(page, 1), u"12345");
        EXPECT_EQ(FieldText(page, 1), u"12:34");

        // Three digits wait for Tab, which moves to the next field.
        Field(page, 2).SetFocus();
        TypeText(Field(page, 2), u"800");
        EXPECT_EQ(FieldText(page, 2), u"800");
        KeyClick(Field(page, 2), ui::VK_TAB);
        EXPECT_EQ(FieldText(page, 2), u"08:00");
        EXPECT_EQ(Focused(), Field(page, 3));

        // Out of range: one warning, the field emptied.
        const std::size_t before = Modals().Records().size();
        Answer(ui::ModalAnswer::Ok());
        TypeText(Field(page, 3), u"2500");
        EXPECT_EQ(FieldText(page, 3), u"");
        ASSERT_EQ(BoxesSince(before), std::vector<std::u16string>{u"Input a time range of \"0:00\" to \"23:59\"."});
        EXPECT_EQ(Modals().Records().back().icon, ui::MB_ICONWARNING);
        // "25:00" stays while typed and is refused at Tab.
        TypeText(Field(page, 3), u"25:00");
        EXPECT_EQ(FieldText(page, 3), u"25:00");
        Answer(ui::ModalAnswer::Ok());
        KeyClick(Field(page, 3), ui::VK_TAB);
        EXPECT_EQ(FieldText(page, 3), u"");
        EXPECT_EQ(BoxesSince(before).size(), 2u);
        // Letters are emptied without a box.
        Field(page, 4).SetFocus();
        TypeText(Field(page, 4), u"ab");
        KeyClick(Field(page, 4), ui::VK_TAB);
        EXPECT_EQ(FieldText(page, 4), u"");
        EXPECT_EQ(BoxesSince(before).size(), 2u);
        // A pasted five-digit text keeps its last four digits.
        Field(page, 5).SetWindowText(u"12345");
        EXPECT_EQ(FieldText(page, 5), u"23:45");

        // Round the fields: Tab from the last to the first, Shift+Tab back,
        // Enter on; the page stays.
        Field(page, 7).SetFocus();
        KeyClick(Field(page, 7), ui::VK_TAB);
        EXPECT_EQ(Focused(), Field(page, 0));
        QTest::keyClick(Field(page, 0).widget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), Field(page, 7));
        Field(page, 2).SetFocus();
        KeyClick(Field(page, 2), ui::VK_RETURN);
        EXPECT_EQ(Focused(), Field(page, 3));
        EXPECT_EQ(s.ActiveId(), 146);
        // Tab on an option does nothing.
        page.GetDlgItem(kFirstOption + 1).SetFocus();
        KeyClick(page.GetDlgItem(kFirstOption + 1), ui::VK_TAB);
        EXPECT_EQ(Focused(), page.GetDlgItem(kFirstOption + 1));

        // A click on a static formats every field.
        Field(page, 6).SetWindowText(u"800");
        Click(page.GetDlgItem(1316));
        EXPECT_EQ(FieldText(page, 6), u"08:00");
        EXPECT_EQ(s.ActiveId(), 146);

        for (int k = 0; k < 8; ++k) Field(page, k).SetWindowText(u"");
        EXPECT_EQ(s.Settle().back(), Later(1));
    });
    EXPECT_TRUE(Modals().Records().size() >= 2u);
}

TEST_F(CirculationTest, TheClockShowsThePcsTime) {
    clock_.set(kNow - kNow % 86400 + 9 * 3600 + 5 * 60 + 59);
    ui::testing::ManualTimers timers;
    Run([&](SpySheet& s) {
        Open(s);
        ui::Dialog& page = s.Active();
        EXPECT_EQ(timers.Period(page, 1315), 1000u);
        // Shown from the first tick on.
        timers.Advance(std::chrono::seconds(1));
        EXPECT_EQ(page.GetDlgItem(1315).GetWindowText(), u"09:05");
        clock_.advance(std::chrono::seconds(1));
        timers.Advance(std::chrono::seconds(1));
        EXPECT_EQ(page.GetDlgItem(1315).GetWindowText(), u"09:06");
    });
}

struct NextCase {
    const char* name;
    std::vector<std::u16string> fields;
    int longField;
    std::vector<std::uint32_t> boxes;
    const char* written;  // the schedule's payload, or null: nothing sent
    std::vector<std::u16string> after;  // the fields afterwards
    int longAfter;
};

const char* const kSixWritten =
    "06 00 00 00 02 00 00 00 01 00 04 00 01 00 08 00 01 00 0C 00 01 00 10 00 01 00 14 00";

TEST_F(CirculationTest, NextChecksWritesAndRepacksTheFields) {
    const std::vector<std::u16string> six{u"00:00", u"04:00", u"08:00", u"12:00", u"16:00", u"20:00"};
    const NextCase cases[] = {
        {"six times", six, 0, {502}, kSixWritten, six, 0},
        {"gaps of 360 and 60",
         {u"0000", u"600", u"12:00", u"18:00", u"19:00", u"20:00"}, 0, {502},
         "06 00 00 00 02 00 00 00 01 00 06 00 01 00 0C 00 01 00 12 00 01 00 13 00 01 00 14 00",
         {u"00:00", u"06:00", u"12:00", u"18:00", u"19:00", u"20:00"}, 0},
        {"gap 361", {u"00:00", u"06:01", u"10:00", u"14:00", u"18:00", u"21:00"}, 0, {501}, nullptr,
         {u"00:00", u"06:01", u"10:00", u"14:00", u"18:00", u"21:00"}, 0},
        {"gap 59", {u"00:00", u"00:59", u"04:00", u"08:00", u"12:00", u"18:00"}, 0, {501}, nullptr,
         {u"00:00", u"00:59", u"04:00", u"08:00", u"12:00", u"18:00"}, 0},
        {"wrap of 19 hours", {u"01:00", u"02:00", u"03:00", u"04:00", u"05:00", u"06:00"}, 0, {501}, nullptr,
         {u"01:00", u"02:00", u"03:00", u"04:00", u"05:00", u"06:00"}, 0},
        {"five times", {u"00:00", u"04:00", u"08:00", u"12:00", u"16:00"}, 0, {505}, nullptr,
         {u"00:00", u"04:00", u"08:00", u"12:00", u"16:00"}, 0},
        {"a duplicate counts once", {u"00:00", u"04:00", u"08:00", u"12:00", u"16:00", u"20:00", u"08:00"}, 0,
         {502}, kSixWritten, six, 0},
        {"no long option", six, -1, {506}, nullptr, six, -1},
        {"long option on an empty field", six, 7, {507}, nullptr, six, -1},
        {"the last field out of range", {u"00:00", u"04:00", u"08:00", u"12:00", u"16:00", u"20:00", u"25:00"}, 0,
         {503, 501}, nullptr, six, 0},
        {"sorted after a refusal", {u"20:00", u"04:00", u"08:00", u"12:00", u"16:00"}, 0, {505}, nullptr,
         {u"04:00", u"08:00", u"12:00", u"16:00", u"20:00"}, 4},
    };
    Run([&](SpySheet& s) {
        Open(s);
        NewJobs();
        for (const NextCase& c : cases) {
            SCOPED_TRACE(c.name);
            s.GotoPage(146);
            ASSERT_EQ(s.ActiveId(), 146);
            ui::Dialog& page = s.Active();
            Fill(page, c.fields, c.longField);
            const std::size_t before = Modals().Records().size();
            for (std::size_t i = 0; i < c.boxes.size(); ++i) Answer(ui::ModalAnswer::Ok());
            s.Next();
            ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return Modals().Records().size() == before + c.boxes.size(); }));
            std::vector<std::u16string> expectedBoxes;
            for (std::uint32_t id : c.boxes) expectedBoxes.push_back(Text(id));
            EXPECT_EQ(BoxesSince(before), expectedBoxes);
            const auto jobs = NewJobs();
            if (c.written != nullptr) {
                EXPECT_EQ(s.ActiveId(), 101);
                ASSERT_EQ(jobs.size(), 2u);
                EXPECT_EQ(jobs[0].items[1].code, 128) << "the clock first";
                EXPECT_EQ(Payload(jobs[1], 130), Hex(c.written));
                EXPECT_EQ(Modals().Records().back().icon, 0u);
            } else {
                EXPECT_EQ(s.ActiveId(), 146);
                EXPECT_TRUE(jobs.empty());
                EXPECT_EQ(Modals().Records().back().icon, ui::MB_ICONWARNING);
            }
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(FieldText(page, k), k < static_cast<int>(c.after.size()) ? c.after[k] : u"") << k;
                EXPECT_EQ(Checked(page, kFirstOption + k), k == c.longAfter) << k;
            }
        }
    });
    ExpectNoViolations();
}

TEST_F(CirculationTest, RefusedRequestsStayOnThePage) {
    const std::vector<std::u16string> six{u"00:00", u"04:00", u"08:00", u"12:00", u"16:00", u"20:00"};
    Run([&](SpySheet& s) {
        Open(s);
        NewJobs();
        ui::Dialog& page = s.Active();
        // The clock refused: nothing more is sent.
        Bytes refused(16, 0);
        refused[3] = 19;
        sim().QueueAnswer(128, 80, refused);
        Fill(page, six, 0);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(Modals().Records().back().text, Text(224) + u" (19)");
        EXPECT_EQ(s.ActiveId(), 146);
        auto jobs = NewJobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].items[1].code, 128);

        // The schedule refused: the clock is set already.
        refused[3] = 1;
        sim().QueueAnswer(130, 82, refused);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(Modals().Records().back().text, Text(223) + u" (1)");
        EXPECT_EQ(s.ActiveId(), 146);
        EXPECT_EQ(NewJobs().size(), 2u);
        std::optional<std::uint32_t> clock;
        sim().WithPrinter([&](qzsim::PrinterModel& m) { clock = m.state.clock; });
        EXPECT_EQ(clock, QzBidi::ClockValue(kNow));

        // Cancel refused on 145.
        s.Back();
        ASSERT_EQ(s.ActiveId(), 145);
        Click(s.Active().GetDlgItem(1313));
        sim().QueueAnswer(130, 82, refused);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(Modals().Records().back().text, Text(223) + u" (1)");
        EXPECT_EQ(s.ActiveId(), 145);
    });
    ExpectNoViolations();
}

TEST_F(CirculationTest, CancelLoadAndKeep) {
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.circulation = {{1, 6, 0}, {2, 12, 30}}; });
    Run([&](SpySheet& s) {
        // Cancel: an empty schedule, box 488, the main page.
        s.SetReturnPage(101);
        s.GotoPage(145);
        EXPECT_TRUE(Checked(s.Active(), 1312));
        Click(s.Active().GetDlgItem(1313));
        NewJobs();
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, Text(488));
        auto jobs = NewJobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(Payload(jobs[0], 130), Hex("01 00 00 00 01 00 FF FF"));
        bool empty = false;
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            empty = m.state.circulation.empty();
            m.state.circulation = {{1, 6, 0}, {2, 12, 30}};
        });
        EXPECT_TRUE(empty);

        // Set: the printer's schedule in the fields, "set" checked again.
        s.GotoPage(145);
        EXPECT_TRUE(Checked(s.Active(), 1312));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 146);
        ui::Dialog& page = s.Active();
        EXPECT_EQ(FieldText(page, 0), u"06:00");
        EXPECT_EQ(FieldText(page, 1), u"12:30");
        EXPECT_EQ(FieldText(page, 2), u"");
        EXPECT_FALSE(Checked(page, kFirstOption));
        EXPECT_TRUE(Checked(page, kFirstOption + 1));

        // The user's fields outlive a changed printer schedule.
        Field(page, 2).SetWindowText(u"18:00");
        s.Back();
        ASSERT_EQ(s.ActiveId(), 145);
        s.Back();
        EXPECT_EQ(s.GetReturnPage(), 145);
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.circulation = {{2, 1, 0}}; });
        s.GotoPage(145);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 146);
        EXPECT_EQ(FieldText(page, 0), u"06:00");
        EXPECT_EQ(FieldText(page, 2), u"18:00");
        int count = 0;
        std::array<int, 8> times{}, longs{};
        count = s.Requests().GetCirculationSchedule(times, longs);
        EXPECT_EQ(count, 1) << "the sheet's copy is read again";
    });
    ExpectNoViolations();
}

// A read the printer refuses is said with its code on the first page, which
// stays: the next one would show the sheet's earlier copy as the printer's.
TEST_F(CirculationTest, AReadThePrinterRefusesIsSaidAndThePageStays) {
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.circulation = {{1, 6, 0}, {2, 12, 30}}; });
    Run([&](SpySheet& s) {
        ASSERT_EQ(s.Requests().ReadCirculationSchedule(), 0);
        Bytes refused(16, 0);
        refused[3] = 1;
        sim().QueueAnswer(131, 83, refused);
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.circulation = {{1, 1, 0}}; });
        s.SetReturnPage(101);
        s.GotoPage(145);
        const std::size_t boxes = Modals().Records().size();
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 145);
        EXPECT_EQ(BoxesSince(boxes), std::vector<std::u16string>{Text(223) + u" (1)"});

        s.Next();
        ASSERT_EQ(s.ActiveId(), 146);
        EXPECT_EQ(FieldText(s.Active(), 0), u"01:00");
        EXPECT_EQ(FieldText(s.Active(), 1), u"");
    });
    EXPECT_EQ(NewJobs().size(), 3u) << "every read reached the printer";
}

// A printer that does not answer the read is said on the first page, in
// its words, and the page stays: the next one would show a schedule that is
// not the printer's (or none, with Next disabled and no word).
TEST_F(CirculationTest, APrinterThatDoesNotAnswerTheReadIsSaidAndThePageStays) {
    Run([&](SpySheet& s) {
        qzsim::Faults silent;
        silent.closeWithoutReply = true;
        sim().SetFaults(silent);
        s.SetReturnPage(101);
        s.GotoPage(145);
        const std::size_t boxes = Modals().Records().size();
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 145);
        const std::vector<std::u16string> shown = BoxesSince(boxes);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(Text(217) + u" (", 0), 0u) << qz::Utf16ToUtf8(shown[0]);

        // Answering again, the printer's schedule is read for the next page.
        sim().SetFaults({});
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.circulation = {{1, 6, 0}}; });
        s.Next();
        ASSERT_EQ(s.ActiveId(), 146);
        EXPECT_EQ(FieldText(s.Active(), 0), u"06:00");
    });
}

TEST_F(CirculationTest, WrittenTimesReadBackInANewSheet) {
    Run([](SpySheet& s) {
        Open(s);
        Fill(s.Active(), {u"23:00", u"03:00", u"05:30", u"10:00", u"15:00", u"19:00", u"21:00"}, 2);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        // The main page's buttons win over anything 146 asked for.
        s.Settle();
        EXPECT_TRUE(s.NextEnabled());
        EXPECT_FALSE(s.BackEnabled());
    });
    Run([](SpySheet& s) {
        Open(s);
        const std::vector<std::u16string> expected{u"03:00", u"05:30", u"10:00", u"15:00",
                                                   u"19:00", u"21:00", u"23:00", u""};
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(FieldText(s.Active(), k), expected[k]) << k;
            EXPECT_EQ(Checked(s.Active(), kFirstOption + k), k == 1) << k;
        }
    });
    ExpectNoViolations();
}

TEST_F(CirculationTest, DemoModeSendsNothing) {
    app_.SetDemo();
    Run([](SpySheet& s) {
        Open(s);
        ui::Dialog& page = s.Active();
        for (int k = 0; k < 8; ++k) EXPECT_EQ(FieldText(page, k), u"") << k;
        // Typed as a user does, each field left with Tab.
        Field(page, 0).SetFocus();
        const std::u16string typed[] = {u"0", u"400", u"800", u"1200", u"1600", u"2000"};
        for (int k = 0; k < 6; ++k) {
            TypeText(Field(page, k), typed[k]);
            KeyClick(Field(page, k), ui::VK_TAB);
        }
        const std::u16string shown[] = {u"00:00", u"04:00", u"08:00", u"12:00", u"16:00", u"20:00"};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(FieldText(page, k), shown[k]) << k;
        Click(page.GetDlgItem(kFirstOption));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, Text(502));
        s.GotoPage(145);
        Click(s.Active().GetDlgItem(1313));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
    });
    EXPECT_TRUE(NewJobs().empty());
}

// A user's QZ_UI_SCRIPT from the main page: the first time field clicked
// and "0800" typed (the others likewise), the long option on it, Next; the
// printer receives 08:00 in the schedule, with its long circulation.
TEST_F(CirculationTest, AScriptTypesATimeThatThePrinterReceives) {
    NewJobs();
    {
        const ui::testing::ScriptedModals script(
            "click 1049\nclick 12324\nclick 12324\n"
            "click 1329\ntype 0800\nclick 1330\ntype 1200\nclick 1331\ntype 1600\n"
            "click 1332\ntype 2000\nclick 1333\ntype 0000\nclick 1334\ntype 0400\n"
            "click 1321\nclick 12324\nok\nclick 2\n");
        SpySheet sheet;
        sheet.DoModal();
    }
    const auto jobs = NewJobs();
    ASSERT_EQ(jobs.size(), 3u);  // the schedule read, the clock and the schedule written
    EXPECT_EQ(jobs[1].items[1].code, 128);
    EXPECT_EQ(Payload(jobs[2], 130),
              Hex("06 00 00 00 01 00 00 00 01 00 04 00 02 00 08 00 01 00 0C 00 01 00 10 00 01 00 14 00"));
    ExpectNoViolations();
}

}  // namespace
}  // namespace servicetool::testing::circulation_pages
