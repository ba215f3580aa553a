// The printer clock page: the PC's time shown and ticking, sent with Next.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "maintenance/pages/clock_page.h"
#include "procedure_fixture.h"
#include "ui/font.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::Answer;
using ui::ModalAnswer;

// Seconds since the Unix epoch. The tests that need a particular time of day add hours, minutes
// and seconds to it.
constexpr std::int64_t k20000101_0001 = 946684860;  // 2000-01-01 00:01:00 UTC

class ClockPage : public ProcedureTest {};

TEST_F(ClockPage, NextSendsThePcsTimeAndARefusalKeepsThePage) {
    clock_.set(k20000101_0001);
    Run([&](SpySheet& s) {
        s.SetReturnPage(101);
        s.GotoPage(kLocalTimeSetting1PageId);
        ASSERT_EQ(s.ActiveId(), kLocalTimeSetting1PageId);
        ui::Dialog& page = s.Active();

        // The first attempt gets a refusal carrying 19. The box it brings shows that number with
        // text 224 and is owned by the sheet, not the page.
        sim().QueueAnswer(128, 80, Refusal(19));
        // Queued before Next so that the modal box raised while Next runs is answered and the
        // press returns.
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), kLocalTimeSetting1PageId) << "the user corrects the PC's clock and tries again";
        // The same bytes go out on both attempts. The refusal changes nothing in what Next sends.
        EXPECT_EQ(NewOps(), (std::vector<Op>{{128, HexBytes("00 00 00 3C 00 00 00 00")}}));

        // Answers the success box (text 483), which has no icon and is owned by the page.
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(NewOps(), (std::vector<Op>{{128, HexBytes("00 00 00 3C 00 00 00 00")}}));

        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, LangText(224, 19));
        EXPECT_EQ(boxes[0].icon, ui::MB_ICONWARNING);
        EXPECT_EQ(boxes[0].owner.widget(), s.widget());
        EXPECT_EQ(boxes[1].text, LangText(483));
        EXPECT_EQ(boxes[1].icon, 0u);
        EXPECT_EQ(boxes[1].owner.widget(), page.widget());
    });
    EXPECT_TRUE(sim().TakeViolations().empty());
}

TEST_F(ClockPage, ShowsTheLocalTimeAndTicksEverySecond) {
    // 00:01:00 plus 9 h 4 min 59 s gives 09:05:59. The page shows only hours and minutes, so one
    // more second is what turns it to 09:06.
    clock_.set(k20000101_0001 + 9 * 3600 + 4 * 60 + 59);  // 09:05:59 UTC
    clock_.set_utc_offset(std::chrono::hours(0));
    ui::testing::ManualTimers timers;
    Run([&](SpySheet& s) {
        s.GotoPage(kLocalTimeSetting1PageId);
        ui::Dialog& page = s.Active();
        const ui::Wnd time = page.GetDlgItem(kClockText);
        EXPECT_EQ(time.GetWindowText(), u"09:05");
        EXPECT_EQ(timers.Period(page, kClockText), 1000u) << "the page's own timer, once a second";
        // The time is read when the timer fires, not before.
        clock_.advance(std::chrono::seconds(1));
        timers.Advance(std::chrono::milliseconds(999));
        EXPECT_EQ(time.GetWindowText(), u"09:05");
        timers.Advance(std::chrono::milliseconds(1));
        EXPECT_EQ(time.GetWindowText(), u"09:06");
        // Local time: an hour east of UTC.
        clock_.set_utc_offset(std::chrono::hours(1));
        timers.Advance(std::chrono::seconds(1));
        EXPECT_EQ(time.GetWindowText(), u"10:06");
        // The clock ticks on while another page shows.
        s.GotoPage(120);
        clock_.advance(std::chrono::minutes(1));
        timers.Advance(std::chrono::seconds(1));
        EXPECT_EQ(time.GetWindowText(), u"10:07");
    });
}

TEST_F(ClockPage, WarningIsLargeBoldAndRed) {
    Run([&](SpySheet& s) {
        s.GotoPage(kLocalTimeSetting1PageId);
        ui::Dialog& page = s.Active();
        const ui::Wnd warning = page.GetDlgItem(kClockWarning);
        const ui::Font plain = page.GetDlgItem(kClockHeading).GetFont();
        const ui::Font large = warning.GetFont();
        EXPECT_EQ(large.weight, ui::FW_SEMIBOLD);
        // Font heights here are negative. For example, a plain height of -11 gives -14 for the
        // warning.
        EXPECT_EQ(large.height, plain.height - 3) << "three units further from zero";
        EXPECT_EQ(page.GetDlgItem(kClockStepTitle).GetFont().weight, ui::FW_SEMIBOLD);

        const QImage picture = warning.widget()->grab().toImage();
        int red = 0;
        int dark = 0;
        // Counts strongly red pixels and near-black pixels in a grab of the warning. The warning
        // must have more than 20 red ones and no dark ones.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
                if (c.red() < 80 && c.green() < 80 && c.blue() < 80) ++dark;
            }
        }
        EXPECT_GT(red, 20);
        EXPECT_EQ(dark, 0) << "no black text";
    });
}

TEST_F(ClockPage, DemoModeSucceedsWithoutAPrinter) {
    // In demo mode nothing reaches the printer. Only the success box shows, and Next still leads
    // to the return page.
    app_.SetDemo();
    Run([&](SpySheet& s) {
        s.GotoPage(kLocalTimeSetting1PageId);
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(483));
    });
    EXPECT_TRUE(NewOps().empty());
}

}  // namespace
}  // namespace servicetool::testing
