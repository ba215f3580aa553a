// The white/colour alignment: the read, range check and write on the wire,
// the background and pair the pages follow, the pair choice that only
// injected state reaches, and the pages in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "facade_fixture.h"
#include "page_probe.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::Modals;

constexpr char16_t kPosDone[] = u"White/Color alignments are done.\nReturn to Main screen.";

class AlignmentTest : public SheetTest {
protected:
    ~AlignmentTest() override { EXPECT_TRUE(sim().TakeViolations().empty()); }

    std::vector<qzsim::RecordedJob> Expect(std::size_t count) {
        total_ += count;
        EXPECT_TRUE(WaitForJobs(total_));
        auto jobs = NewJobs();
        EXPECT_EQ(jobs.size(), count);
        return jobs;
    }

    // The second alignment value R as the printer keeps it (bytes 54-55 or 58-59).
    void SetR(bool ff, int r) {
        sim().WithPrinter([&](qzsim::PrinterModel& p) {
            auto& data = p.state.blocks[0x8013].data;
            data.resize(std::max<std::size_t>(data.size(), 60), 0);
            const std::size_t at = ff ? 58 : 54;
            data[at] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
            data[at + 1] = static_cast<std::uint8_t>(r & 0xFF);
        });
    }

    // On 115 with X and Y chosen, Next.
    void Values(SpySheet& s, int x, int y) {
        s.GotoPage(115);
        Select(s.Active(), 1092, 6 - x);
        Select(s.Active(), 1091, 6 - y);
        s.Next();
    }

    std::size_t total_ = 0;
};

// The walk from the main page with the pattern, the read and the write on
// the wire, and completion.
TEST_F(AlignmentTest, ColourPairOnTheWire) {
    Run([&](SpySheet& s) {
        s.Settle();  // what the main page asked for
        s.Requests().ResetProgress();
        s.SetReturnPage(101);
        s.GotoPage(112);
        ui::Dialog& background = s.Active();
        EXPECT_FALSE(background.GetDlgItem(1009).IsWindowEnabled());
        EXPECT_TRUE(Checked(background, 1010));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 113);
        EXPECT_EQ(s.Requests().GetPosBackground(), 1);
        EXPECT_EQ(TextOf(s.Active(), 1075), Text(357));
        EXPECT_TRUE(Shows(s.Active(), 1022, 187));
        EXPECT_EQ(TextOf(s.Active(), 1079), Text(356));
        s.Next();
        auto jobs = Expect(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].raw == Embedded(521));
        s.Back();
        ASSERT_EQ(s.ActiveId(), 113);
        Click(s.Active().GetDlgItem(1080));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 114);
        jobs = Expect(2);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(Payload(jobs[0], 63), Hex("01 01 00 00 00 00 00 00"));
        EXPECT_TRUE(jobs[1].raw == Embedded(521));
        EXPECT_EQ(TextOf(s.Active(), 1083), Text(518));
        EXPECT_TRUE(Shows(s.Active(), 1022, 188));

        s.Next();
        ASSERT_EQ(s.ActiveId(), 115);
        for (int id : {1091, 1092}) {
            const ui::ComboBox list(s.Active().GetDlgItem(id).widget());
            ASSERT_EQ(list.GetCount(), 13);
            for (int i = 0; i < 13; ++i) {
                const std::string entry = std::to_string(6 - i);
                EXPECT_EQ(list.GetLBText(i), std::u16string(entry.begin(), entry.end())) << i;
            }
            EXPECT_EQ(list.GetCurSel(), 6);
        }
        EXPECT_EQ(TextOf(s.Active(), 1089), u"Y (-6 to 6)");
        EXPECT_EQ(TextOf(s.Active(), 1090), u"X (-6 to 6)");
        s.Back();
        ASSERT_EQ(s.ActiveId(), 114);

        const struct {
            int x, y;
            const char* write;
        } values[] = {{-3, 2, "01 00 FA FC"}, {6, -6, "01 00 0C 0C"}, {0, 0, "01 00 00 00"}};
        for (const auto& v : values) {
            Values(s, v.x, v.y);
            EXPECT_EQ(s.ActiveId(), 116) << v.write;
            jobs = Expect(2);
            ASSERT_EQ(jobs.size(), 2u);
            EXPECT_EQ(jobs[0].items.size(), 1u);
            EXPECT_EQ(jobs[0].items[0].code, 28);
            EXPECT_EQ(jobs[0].items[0].data, Hex("00 00 80 13 00 00 00 00"));
            EXPECT_EQ(Payload(jobs[1], 63), Hex(v.write, true)) << v.write;
        }
        EXPECT_EQ(ui::WaitCursorDepth(), 0);
        EXPECT_EQ(TextOf(s.Active(), 1095), Text(364));
        EXPECT_TRUE(Shows(s.Active(), 1022, 188));

        // 117: every answer posts its buttons after the delay.
        s.Settle();
        s.Next();
        ASSERT_EQ(s.ActiveId(), 117);
        ui::Dialog& result = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        Click(result.GetDlgItem(1017));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        Click(result.GetDlgItem(1018));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        Click(result.GetDlgItem(1021));
        ASSERT_EQ(s.ActiveId(), 115);
        EXPECT_EQ(Selected(s.Active(), 1092), 6);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 117);
        Click(result.GetDlgItem(1017));
        s.Settle();
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, kPosDone);
        EXPECT_EQ(Modals().Records().back().icon, 0u);
    });
}

// The range check against R: at the edges written, beyond them box 368 and
// nothing written; a refused read or write reported with its code.
TEST_F(AlignmentTest, RangeCheckAndFailures) {
    const struct {
        int r, x;
        bool written;
    } cases[] = {{60, 3, true}, {60, 4, false}, {-70, 6, true}, {-70, 5, false}};
    Run([&](SpySheet& s) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.x));
            SetR(false, c.r);
            if (!c.written) Answer(ui::ModalAnswer::Ok());
            Values(s, c.x, 0);
            EXPECT_EQ(s.ActiveId(), c.written ? 116 : 115);
            const auto jobs = Expect(c.written ? 2 : 1);
            if (!c.written) {
                const ui::ModalRequest& box = Modals().Records().back();
                EXPECT_EQ(box.text, Text(368));
                EXPECT_EQ(box.icon, ui::MB_ICONSTOP);
                EXPECT_EQ(box.caption, u"QZK-8n Maintenance");
            }
        }
        Bytes refused(16, 0);
        refused[3] = 7;
        sim().QueueAnswer(63, 35, refused);
        SetR(false, 0);
        Answer(ui::ModalAnswer::Ok());
        Values(s, 1, 1);
        EXPECT_EQ(s.ActiveId(), 115);
        EXPECT_EQ(Modals().Records().back().text, Text(221) + u" (7)");
        Expect(2);
        EXPECT_EQ(ui::WaitCursorDepth(), 0);

        // The block's read refused: its message, and no write follows.
        refused[3] = 6;
        sim().QueueAnswer(28, 7, refused);
        Answer(ui::ModalAnswer::Ok());
        Values(s, 1, 1);
        EXPECT_EQ(s.ActiveId(), 115);
        EXPECT_EQ(Modals().Records().back().text, Text(220) + u" (6)");
        const auto read = Expect(1);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].items[0].code, 28);
        EXPECT_EQ(ui::WaitCursorDepth(), 0);
    });
}

// The FF pair through injected state: 517 with its hidden FF option checked,
// the FF pattern and requests, R read at bytes 58-59.
TEST_F(AlignmentTest, FFPairThroughInjectedState) {
    Run([&](SpySheet& s) {
        s.Requests().ResetProgress();
        s.Requests().SetDoneForTesting(Procedure::Pos, 4, 0);
        s.Requests().SetPosBackground(1);
        s.GotoPage(117);
        s.Settle();
        Click(s.Active().GetDlgItem(1017));
        s.Settle();
        s.Next();
        ASSERT_EQ(s.ActiveId(), 517);
        EXPECT_TRUE(Checked(s.Active(), 1015));
        EXPECT_FALSE(Visible(s.Active(), 1015));
        s.Back();
        ASSERT_EQ(s.ActiveId(), 112);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 117);
        s.GotoPage(517);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 113);
        EXPECT_EQ(TextOf(s.Active(), 1079), Text(530));
        Click(s.Active().GetDlgItem(1080));
        s.Next();
        auto jobs = Expect(2);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(Payload(jobs[0], 62), Hex("01 01 00 00 00 00 00 00"));
        EXPECT_TRUE(jobs[1].raw == Embedded(523));
        EXPECT_EQ(TextOf(s.Active(), 1083), Text(519));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 115);
        s.Back();
        EXPECT_EQ(s.ActiveId(), 114);
        SetR(true, 60);
        Answer(ui::ModalAnswer::Ok());
        Values(s, 4, 0);
        EXPECT_EQ(s.ActiveId(), 115);
        Expect(1);
        Values(s, 3, 0);
        jobs = Expect(2);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(Payload(jobs[1], 62), Hex("01 00 06 00", true));
    });
}

// Demo mode: no traffic, R = 0, so both ends of X pass.
TEST_F(AlignmentTest, DemoPassesTheRangeWithoutTraffic) {
    app_.SetDemo();
    Run([&](SpySheet& s) {
        Values(s, 6, 0);
        EXPECT_EQ(s.ActiveId(), 116);
        Values(s, -6, 0);
        EXPECT_EQ(s.ActiveId(), 116);
    });
    EXPECT_TRUE(sim().Jobs().empty());
}

// The picture 1022 of example `dialog` or its pictures 1023 and 1024.
// Example 119 shows its two captions (1107, 1108) bold over plain texts.
void ExpectExample(ui::Dialog& page, int id, std::vector<std::pair<int, std::uint16_t>> pictures) {
    int shown = 0;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        shown = d.templateId();
        for (const auto& [control, bitmap] : pictures) EXPECT_TRUE(Shows(d, control, bitmap)) << control;
        if (shown == 119) {
            for (const int caption : {1107, 1108}) {
                EXPECT_EQ(d.GetDlgItem(caption).GetFont().weight, ui::FW_SEMIBOLD) << caption;
            }
            for (const int text : {1106, 1109}) {
                EXPECT_LT(d.GetDlgItem(text).GetFont().weight, ui::FW_SEMIBOLD) << text;
            }
        }
        EXPECT_EQ(d.GetWindowText(), u"QZK-8n Maintenance");
        Click(d.GetDlgItem(1));
    });
    Click(page.GetDlgItem(1019));
    EXPECT_EQ(shown, id);
}

// A T-shirt background (checked by the test, as the option stays disabled):
// its texts, pictures, pattern and examples; Return to Step 1 keeps it, a
// fresh start chooses paper again.
TEST_F(AlignmentTest, BackgroundFollowsThePages) {
    Run([&](SpySheet& s) {
        s.Requests().ResetProgress();
        s.SetReturnPage(101);
        s.GotoPage(112);
        ui::Button(s.Active().GetDlgItem(1009).widget()).SetCheck(ui::BST_CHECKED);
        ui::Button(s.Active().GetDlgItem(1010).widget()).SetCheck(ui::BST_UNCHECKED);
        s.Next();
        EXPECT_EQ(s.Requests().GetPosBackground(), 0);
        ASSERT_EQ(s.ActiveId(), 113);
        EXPECT_EQ(TextOf(s.Active(), 1075), Text(354));
        EXPECT_TRUE(Shows(s.Active(), 1022, 202));
        s.Next();
        auto jobs = Expect(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].raw == Embedded(520));
        EXPECT_TRUE(Shows(s.Active(), 1022, 203));
        s.Next();
        ExpectExample(s.Active(), 118, {{1022, 184}});
        s.GotoPage(116);
        EXPECT_EQ(TextOf(s.Active(), 1095), Text(363));
        EXPECT_TRUE(Shows(s.Active(), 1022, 203));
        s.GotoPage(117);
        ExpectExample(s.Active(), 119, {{1023, 185}, {1024, 184}});
        Click(s.Active().GetDlgItem(1018));
        Click(s.Active().GetDlgItem(1020));
        ASSERT_EQ(s.ActiveId(), 112);
        EXPECT_TRUE(Checked(s.Active(), 1009));
        s.Back();
        ASSERT_EQ(s.ActiveId(), 117);
        s.SetReturnPage(101);
        s.GotoPage(112);
        EXPECT_TRUE(Checked(s.Active(), 1010));
        EXPECT_FALSE(Checked(s.Active(), 1009));
        s.Next();
        s.GotoPage(115);
        ExpectExample(s.Active(), 118, {{1022, 186}});
        s.GotoPage(117);
        ExpectExample(s.Active(), 119, {{1023, 189}, {1024, 186}});
    });
}

// Every page and both examples in every language, grabbed for the eye; the
// FF pair on a T-shirt shows the longer texts.
TEST(AlignmentScreens, PagesAndExamplesInEveryLanguage) {
    const int pages[] = {112, 517, 113, 114, 115, 116, 117};
    const int examples[] = {115, 117};
    GrabProcedure(
        [](SpySheet& s) {
            s.Requests().SetPosHead(4);
            s.Requests().SetPosBackground(0);
        },
        pages, 117, examples);
}

}  // namespace
}  // namespace servicetool::testing
