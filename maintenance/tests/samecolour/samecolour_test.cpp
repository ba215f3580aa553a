// The same-colour head position from the main page to its end: what reaches
// the printer pair after pair, where each button leads, the wizard buttons
// each page posts, failures, a printer without FF heads, the example print
// and the pages in every language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "facade_fixture.h"
#include "maintenance/pages/main_page_ids.h"
#include "page_probe.h"
#include "platform/spooler.h"
#include "procedure_fixture.h"
#include "sheet_fixture.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::Modals;

constexpr char16_t kSamePairsDone[] =
    u"All combinations of 2 same color heads position adjustment are done.\nGo back to the Main Menu.";
constexpr std::uint16_t kSameRequest = 157;
constexpr std::uint16_t kSameAnswer = 103;
// A local printer without the model bit: no FF heads.
constexpr std::uint32_t kWithoutFF = 0x40000000;

class SameColourTest : public SheetTest {
protected:
    ~SameColourTest() override { EXPECT_TRUE(sim().TakeViolations().empty()); }

    // From the main page through the pre-check, its box checked, to 150.
    static void Start(SpySheet& s) {
        StartOnMainPage(s, kOptionSameColor);
        ASSERT_EQ(s.ActiveId(), 156);
        Click(s.Active().GetDlgItem(1181));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 150);
    }

    // On 155 "Yes", then Next.
    static void Confirm(SpySheet& s) {
        ASSERT_EQ(s.ActiveId(), 155);
        s.Settle();
        Click(s.Active().GetDlgItem(1017));
        s.Next();
    }
};

// One pair of the walk: its option on 150, the reset and the check pattern of
// 151 with the box checked, the entry chosen on 153 and its write, and the
// texts and pictures of 151, 152 and 154.
struct PairStep {
    int option;
    HeadChoice pair;
    const char* reset;
    std::uint16_t pattern;
    int index;
    const char16_t* entry;
    const char* write;
    std::uint32_t place, panel, reprint;
    std::uint16_t platen, print;
};

constexpr PairStep kPairs[] = {
    {1011, 0, "01 00 01 00 00 00 00 00", 179, 0, u"+8", "01 00 00 08 00 00 00 00", 300, 395, 321, 199, 200},
    {1013, 2, "01 01 01 00 00 00 00 00", 180, 16, u"-8", "01 01 00 F8 00 00 00 00", 303, 396, 323, 201, 198},
    {1015, 4, "01 02 01 00 00 00 00 00", 181, 8, u"0", "01 02 00 00 00 00 00 00", 302, 397, 322, 190, 191},
};

class SameColourWalk : public SameColourTest {
protected:
    void Walk(bool demo) {
        Run([&](SpySheet& s) {
            Start(s);
            for (const PairStep& step : kPairs) {
                SCOPED_TRACE("pair " + std::to_string(step.pair));
                ASSERT_EQ(s.ActiveId(), 150);
                ui::Dialog& choice = s.Active();
                for (const PairStep& other : kPairs) {
                    EXPECT_EQ(Checked(choice, other.option), other.option == step.option) << other.option;
                    EXPECT_EQ(TextOf(choice, other.option - 10), other.pair < step.pair ? u"Done" : u"Not Done");
                }
                s.Next();
                ASSERT_EQ(s.ActiveId(), 151);
                EXPECT_EQ(s.Requests().GetSameHead(), step.pair);
                EXPECT_EQ(TextOf(s.Active(), 1075), Text(step.place));
                EXPECT_TRUE(Shows(s.Active(), 1022, step.platen));
                Click(s.Active().GetDlgItem(1080));
                s.Next();
                ASSERT_EQ(s.ActiveId(), 152);
                if (!demo) {
                    const auto jobs = ExpectNewJobs(2);
                    ASSERT_EQ(jobs.size(), 2u);
                    EXPECT_EQ(jobs[0].transport, "tcp");
                    EXPECT_EQ(Payload(jobs[0], kSameRequest), Hex(step.reset));
                    EXPECT_EQ(jobs[1].transport, "raw");
                    EXPECT_TRUE(jobs[1].raw == Embedded(step.pattern)) << "the pair's check pattern";
                }
                EXPECT_EQ(TextOf(s.Active(), 1083), Text(step.panel));
                EXPECT_TRUE(Shows(s.Active(), 1022, step.print));
                s.Next();
                ASSERT_EQ(s.ActiveId(), 153);
                Select(s.Active(), 1092, step.index);
                EXPECT_EQ(ui::ComboBox(s.Active().GetDlgItem(1092).widget()).GetLBText(step.index), step.entry);
                s.Next();
                ASSERT_EQ(s.ActiveId(), 154);
                EXPECT_EQ(ui::WaitCursorDepth(), 0);
                if (!demo) {
                    const auto jobs = ExpectNewJobs(1);
                    ASSERT_EQ(jobs.size(), 1u);
                    EXPECT_EQ(Payload(jobs[0], kSameRequest), Hex(step.write));
                }
                EXPECT_EQ(TextOf(s.Active(), 1095), Text(step.reprint));
                EXPECT_TRUE(Shows(s.Active(), 1022, step.print));
                s.Next();
                if (step.pair == 4) Answer(ui::ModalAnswer::Ok());
                Confirm(s);
            }
            EXPECT_EQ(s.ActiveId(), 101);
            const ui::ModalRequest& box = Modals().Records().back();
            EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
            EXPECT_EQ(box.text, kSamePairsDone);
            EXPECT_EQ(box.icon, 0u);
            EXPECT_EQ(box.owner.widget(), s.FindPage(155)->widget());
            EXPECT_TRUE(s.Requests().IsSameDone());
        });
        EXPECT_TRUE(NewJobs().empty());
        if (demo) {
            EXPECT_TRUE(sim().Jobs().empty());
            EXPECT_TRUE(sim().PrintJobs().empty());
        }
    }
};

TEST_F(SameColourWalk, ThreePairsOnTheWire) { Walk(false); }

TEST_F(SameColourWalk, DemoModeWalksWithoutTraffic) {
    app_.SetDemo();
    Walk(true);
}

// Each step of the table: where the sheet goes, what the page shows and the
// button messages it posts (at once, or "d" after the delay).
TEST_F(SameColourTest, StepsAndButtons) {
    Run([&](SpySheet& s) {
        // From the main page: the box cleared, Back only after the delay; the
        // box answers at once.
        s.SetReturnPage(101);
        s.GotoPage(156);
        ui::Button(s.Active().GetDlgItem(1181).widget()).SetCheck(ui::BST_CHECKED);
        s.GotoPage(101);
        s.Settle();
        StartOnMainPage(s, kOptionSameColor);
        ASSERT_EQ(s.ActiveId(), 156);
        EXPECT_FALSE(Checked(s.Active(), 1181));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(1)});
        Click(s.Active().GetDlgItem(1181));
        s.Settle();

        // 150 with nothing done: the colour pair, every mark "Not Done".
        s.Next();
        ASSERT_EQ(s.ActiveId(), 150);
        ui::Dialog& choice = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        EXPECT_TRUE(Checked(choice, 1011));
        for (int id : {1001, 1003, 1005}) {
            EXPECT_EQ(TextOf(choice, id), u"Not Done") << id;
            EXPECT_TRUE(Visible(choice, id)) << id;
        }

        // The colour pair done through 155: the white pair offered, Back to
        // the pre-check; with white done too, the FF pair.
        s.Requests().SetSameHead(0);
        s.GotoPage(155);
        Confirm(s);
        ASSERT_EQ(s.ActiveId(), 150);
        EXPECT_TRUE(Checked(choice, 1013));
        EXPECT_FALSE(Checked(choice, 1011));
        EXPECT_EQ(TextOf(choice, 1001), u"Done");
        s.Back();
        ASSERT_EQ(s.ActiveId(), 156);
        s.Requests().SetDoneForTesting(Procedure::Same, 2, 1);
        s.GotoPage(150);
        EXPECT_TRUE(Checked(choice, 1015));
        EXPECT_EQ(TextOf(choice, 1003), u"Done");

        // FF chosen with the colour pair not done: Back from 151 offers the
        // colour pair again.
        s.Requests().SetDoneForTesting(Procedure::Same, 0, 0);
        s.Requests().SetDoneForTesting(Procedure::Same, 2, 0);
        s.GotoPage(150);
        Click(choice.GetDlgItem(1015));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 151);
        EXPECT_EQ(s.Requests().GetSameHead(), 4);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 150);
        EXPECT_TRUE(Checked(choice, 1011));
        EXPECT_FALSE(Checked(choice, 1015));

        // The box clear: the pattern alone, no reset; the next visit clears
        // the box again.
        s.Next();
        ASSERT_EQ(s.ActiveId(), 151);
        EXPECT_FALSE(Checked(s.Active(), 1080));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 152);
        auto jobs = ExpectNewJobs(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].transport, "raw");
        EXPECT_TRUE(jobs[0].raw == Embedded(179));
        s.Back();
        ASSERT_EQ(s.ActiveId(), 151);
        Click(s.Active().GetDlgItem(1080));
        s.GotoPage(152);
        s.GotoPage(151);
        EXPECT_FALSE(Checked(s.Active(), 1080));

        // 153: +8 ... -8 with "0" selected, its label; reached from 152,
        // Back returns there.
        s.GotoPage(152);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 153);
        const ui::ComboBox list(s.Active().GetDlgItem(1092).widget());
        ASSERT_EQ(list.GetCount(), 17);
        const std::u16string entries[] = {u"+8", u"+7", u"+6", u"+5", u"+4", u"+3", u"+2", u"+1", u"0",
                                          u"-1", u"-2", u"-3", u"-4", u"-5", u"-6", u"-7", u"-8"};
        for (int i = 0; i < 17; ++i) EXPECT_EQ(list.GetLBText(i), entries[i]) << i;
        EXPECT_EQ(list.GetCurSel(), 8);
        EXPECT_EQ(TextOf(s.Active(), 1090), u"X (-8 to +8)");
        s.Back();
        ASSERT_EQ(s.ActiveId(), 152);

        // 154 Next only; 155: Back only, then every answer after the delay.
        s.Settle();
        s.GotoPage(154);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(2)}));
        EXPECT_FALSE(s.BackEnabled());
        s.Next();
        ASSERT_EQ(s.ActiveId(), 155);
        ui::Dialog& result = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_FALSE(Visible(result, 1021));
        EXPECT_FALSE(Visible(result, 1101));
        Click(result.GetDlgItem(1017));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        EXPECT_TRUE(Visible(result, 1101));
        Click(result.GetDlgItem(1018));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_TRUE(Visible(result, 1021));

        // Re-adjust: 153 at "0", whose Back returns to 155.
        Select(*s.FindPage(153), 1092, 0);
        Click(result.GetDlgItem(1021));
        ASSERT_EQ(s.ActiveId(), 153);
        EXPECT_EQ(Selected(s.Active(), 1092), 8);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 155);

        // Return to Step 2: 150 with the first pair not done, Back to 155.
        s.Requests().SetDoneForTesting(Procedure::Same, 0, 1);
        Click(result.GetDlgItem(1018));
        Click(result.GetDlgItem(1020));
        ASSERT_EQ(s.ActiveId(), 150);
        EXPECT_TRUE(Checked(choice, 1013));
        s.Back();
        EXPECT_EQ(s.ActiveId(), 155);
    });
    EXPECT_TRUE(NewJobs().empty());
}

// A refused reset (and no print), a spooler fault while the pattern is sent,
// a refused write: the message with its code, the page stays, Next again.
TEST_F(SameColourTest, FailuresStayOnTheirPage) {
    Run([&](SpySheet& s) {
        s.Requests().SetSameHead(2);
        s.Requests().SetDoneForTesting(Procedure::Same, 2, 1);
        s.GotoPage(151);
        Click(s.Active().GetDlgItem(1080));
        sim().QueueAnswer(kSameRequest, kSameAnswer, Refusal(1));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 151);
        EXPECT_EQ(Modals().Records().back().text, Text(223) + u" (1)");
        EXPECT_EQ(s.Requests().SameDone()[2], 0);
        ExpectNewJobs(1);  // the reset, and no print

        Click(s.Active().GetDlgItem(1080));  // clear: the print alone
        ASSERT_EQ(qz::spooler::admin::AddFaultRule({"WritePrinter", 1, 5, std::nullopt}), 0u);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 151);
        EXPECT_EQ(Modals().Records().back().text, Text(218) + u" (-6)");
        s.Next();
        ASSERT_EQ(s.ActiveId(), 152);
        auto jobs = ExpectNewJobs(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].raw == Embedded(180));

        s.Next();
        ASSERT_EQ(s.ActiveId(), 153);
        sim().QueueAnswer(kSameRequest, kSameAnswer, Refusal(7));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 153);
        EXPECT_EQ(Modals().Records().back().text, Text(221) + u" (7)");
        EXPECT_EQ(ui::WaitCursorDepth(), 0);
        s.Next();
        EXPECT_EQ(s.ActiveId(), 154);
        ExpectNewJobs(2);  // the refused write and the second one
    });
}

// A printer without FF heads: the FF row hidden, two pairs complete the
// procedure; the row shows again with a printer that has FF heads.
TEST_F(SameColourTest, WithoutFFHeads) {
    Run(
        [&](SpySheet& s) {
            s.Requests().ResetProgress();
            s.GotoPage(150);
            ui::Dialog& choice = s.Active();
            for (int id : {1015, 1005}) EXPECT_FALSE(Visible(choice, id)) << id;
            for (int id : {1011, 1013, 1001, 1003}) EXPECT_TRUE(Visible(choice, id)) << id;
            s.Requests().SetDoneForTesting(Procedure::Same, 0, 1);
            s.GotoPage(155);
            s.GotoPage(150);
            EXPECT_TRUE(Checked(choice, 1013));
            s.Next();
            EXPECT_EQ(s.Requests().GetSameHead(), 2);
            s.GotoPage(155);
            Answer(ui::ModalAnswer::Ok());
            Confirm(s);
            EXPECT_EQ(s.ActiveId(), 101);
            EXPECT_EQ(Modals().Records().back().text, kSamePairsDone);

            // All done: the colour pair is offered.
            s.GotoPage(150);
            EXPECT_TRUE(Checked(choice, 1011));
            s.Requests().SetPrinter(u"LAN", 0x40000100);
            s.GotoPage(155);
            s.GotoPage(150);
            for (int id : {1015, 1005}) EXPECT_TRUE(Visible(choice, id)) << id;
            EXPECT_TRUE(Checked(choice, 1015));
        },
        kWithoutFF);
}

// Button 1019 of 153 and 155 opens the example: its two lines, Close, the
// template's caption and picture, the page as owner.
TEST_F(SameColourTest, Example) {
    Run([](SpySheet& s) {
        for (int id : {153, 155}) {
            s.GotoPage(id);
            ui::Dialog& page = s.Active();
            int shown = 0;
            ui::testing::WhenModal([&](ui::Dialog& d) {
                shown = d.templateId();
                EXPECT_EQ(d.GetWindowText(), u"QZK-8n Maintenance");
                EXPECT_EQ(TextOf(d, 1105),
                          u"Print result example: (Most consistent [0] pattern)\nLine-to-line spacing is uniform.");
                EXPECT_EQ(TextOf(d, 1), u"Close");
                EXPECT_TRUE(ShowsAnywhere(d, 192));
                Click(d.GetDlgItem(1));
            });
            Click(page.GetDlgItem(1019));
            EXPECT_EQ(shown, 157) << id;
            EXPECT_EQ(Modals().Records().back().owner.widget(), page.widget()) << id;
            EXPECT_EQ(s.ActiveId(), id);
        }
    });
}

// Every page and the example in every language, grabbed for the eye: a
// printer with FF heads, the white pair's longer texts.
TEST(SameColourScreens, PagesAndExampleInEveryLanguage) {
    const int pages[] = {156, 150, 151, 152, 153, 154, 155};
    const int examples[] = {153};
    GrabProcedure(
        [](SpySheet& s) {
            s.Requests().SetPrinter(u"LAN", 0x20000100);
            s.Requests().SetSameHead(2);
        },
        pages, 155, examples);
}

}  // namespace
}  // namespace servicetool::testing
