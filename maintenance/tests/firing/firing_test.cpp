// The firing adjustment from its first page to its end: what reaches the
// printer head after head, where each button leads, the wizard buttons each
// page posts, failures, and the texts and pictures that follow the head.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "facade_fixture.h"
#include "maintenance/pages/main_page_ids.h"
#include "page_probe.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "sheet_fixture.h"
#include "ui/controls.h"
#include "ui/image.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::Modals;

constexpr char16_t kAllDone[] = u"All combinations of firing adjustment are done.\nGo back to the Main Menu.";

// On the main page the user chooses the firing adjustment and presses Next.
void StartFromMainPage(SpySheet& s) {
    StartOnMainPage(s, kOptionFiring);
    ASSERT_EQ(s.ActiveId(), 103);
}

// From the main page into the procedure, the box checked, on 104.
void Start(SpySheet& s) {
    StartFromMainPage(s);
    Click(s.Active().GetDlgItem(1181));
    s.Next();
    ASSERT_EQ(s.ActiveId(), 104);
}

struct HeadStep {
    HeadChoice head;
    const char* reset;
    int pattern;
    const char* write;
};

// Every head in turn: the reset and the write on the wire, the embedded check
// pattern byte for byte on the raw port, nothing from the other pages.
class FiringWalk : public SheetTest {
protected:
    void Walk(bool demo) {
        const HeadStep steps[] = {
            {0, "01 00 00 01 00 00 00 00", 1, "01 00 00 00 08 00 00 00"},
            {1, "01 00 01 01 00 00 00 00", 5, "01 00 01 00 00 00 00 00"},
            {2, "01 01 00 01 00 00 00 00", 9, "01 01 00 00 F8 00 00 00"},
            {3, "01 01 01 01 00 00 00 00", 3, "01 01 01 00 04 00 00 00"},
            {4, "01 02 00 01 00 00 00 00", 7, "01 02 00 00 FC 00 00 00"},
            {5, "01 02 01 01 00 00 00 00", 2, "01 02 01 00 06 00 00 00"},
        };
        Run([&](SpySheet& s) {
            Start(s);
            std::size_t total = 0;
            for (const HeadStep& step : steps) {
                SCOPED_TRACE("head " + std::to_string(step.head));
                ui::Dialog& choice = s.Active();
                ASSERT_EQ(s.ActiveId(), 104);
                for (int h = 0; h < 6; ++h) {
                    EXPECT_EQ(TextOf(choice, 1001 + h), h < step.head ? u"Done" : u"Not Done") << h;
                    EXPECT_EQ(Checked(choice, 1011 + h), h == step.head) << h;
                }
                s.Next();
                ASSERT_EQ(s.ActiveId(), 105);
                s.Next();
                ASSERT_EQ(s.ActiveId(), 106);
                if (!demo) {
                    total += 2;
                    ASSERT_TRUE(WaitForJobs(total));
                    const auto jobs = NewJobs();
                    ASSERT_EQ(jobs.size(), 2u);
                    EXPECT_EQ(jobs[0].transport, "tcp");
                    EXPECT_EQ(Payload(jobs[0], 48), Hex(step.reset));
                    EXPECT_EQ(jobs[1].transport, "raw");
                    EXPECT_TRUE(jobs[1].raw == Embedded(167 + step.head)) << "the check pattern of the head";
                }
                s.Next();
                ASSERT_EQ(s.ActiveId(), 107);
                ui::ComboBox(s.Active().GetDlgItem(1029).widget()).SetCurSel(step.pattern - 1);
                s.Next();
                ASSERT_EQ(s.ActiveId(), 108);
                if (!demo) {
                    ++total;
                    ASSERT_TRUE(WaitForJobs(total));
                    const auto jobs = NewJobs();
                    ASSERT_EQ(jobs.size(), 1u);
                    EXPECT_EQ(Payload(jobs[0], 48), Hex(step.write));
                }
                s.Next();
                ASSERT_EQ(s.ActiveId(), 109);
                ui::Dialog& result = s.Active();
                Click(result.GetDlgItem(1017));
                if (step.head == 5) Answer(ui::ModalAnswer::Ok());
                s.Next();
            }
            EXPECT_EQ(s.ActiveId(), 101);
            const ui::ModalRequest& box = Modals().Records().back();
            EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
            EXPECT_EQ(box.text, kAllDone);
            EXPECT_EQ(box.icon, 0u);
            EXPECT_EQ(box.owner.widget(), s.FindPage(109)->widget());
            EXPECT_TRUE(s.Requests().IsFireDone());
        });
        EXPECT_TRUE(NewJobs().empty());
        if (demo) {
            EXPECT_TRUE(sim().PrintJobs().empty());
        }
    }
};

TEST_F(FiringWalk, SixHeadsOnTheWire) { Walk(false); }

TEST_F(FiringWalk, DemoModeWalksWithoutTraffic) {
    app_.SetDemo();
    Walk(true);
}


// Each step of the table: where the sheet goes, what the page shows and the
// button messages it posts (at once, or "d" after the delay).
TEST_F(SheetTest, FiringNavigationAndButtons) {
    Run([](SpySheet& s) {
        // From the main page: the box cleared, Back only after the delay.
        s.SetReturnPage(101);
        s.GotoPage(103);
        ui::Button(s.Active().GetDlgItem(1181).widget()).SetCheck(ui::BST_CHECKED);
        s.GotoPage(101);
        s.Settle();
        StartFromMainPage(s);
        EXPECT_FALSE(Checked(s.Active(), 1181));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(1)});
        Click(s.Active().GetDlgItem(1181));
        s.Settle();

        // 104 with nothing done; Back to 103 posts nothing and keeps the box.
        s.Next();
        ASSERT_EQ(s.ActiveId(), 104);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        EXPECT_TRUE(Checked(s.Active(), 1011));
        for (int id = 1001; id <= 1006; ++id) EXPECT_EQ(TextOf(s.Active(), id), u"Not Done") << id;
        s.Back();
        ASSERT_EQ(s.ActiveId(), 103);
        EXPECT_TRUE(s.Settle().empty());
        EXPECT_TRUE(Checked(s.Active(), 1181));
        EXPECT_TRUE(s.NextEnabled());

        // Back from 105 keeps the chosen head, although an earlier one is not done.
        s.Next();
        Click(s.Active().GetDlgItem(1014));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 105);
        EXPECT_EQ(s.Requests().GetFireHead(), 3);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 104);
        EXPECT_TRUE(Checked(s.Active(), 1014));
        EXPECT_FALSE(Checked(s.Active(), 1011));
        s.Back();
        EXPECT_EQ(s.ActiveId(), 103);

        // The check print page: Next only.
        s.Settle();
        s.GotoPage(108);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(2)}));
        EXPECT_FALSE(s.BackEnabled());

        // The result page: both options clear, Re-adjust and the label hidden.
        s.Next();
        ASSERT_EQ(s.ActiveId(), 109);
        ui::Dialog& result = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_FALSE(Checked(result, 1017));
        EXPECT_FALSE(Checked(result, 1018));
        EXPECT_FALSE(Visible(result, 1021));
        EXPECT_FALSE(Visible(result, 1138));
        EXPECT_FALSE(Visible(result, 1135));
        Click(result.GetDlgItem(1017));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        EXPECT_TRUE(Visible(result, 1138));
        EXPECT_FALSE(Visible(result, 1021));
        Click(result.GetDlgItem(1018));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(1)});
        EXPECT_FALSE(Visible(result, 1138));
        EXPECT_TRUE(Visible(result, 1021));

        // Re-adjust: the value page at "5", whose Back returns to the result.
        ui::ComboBox(s.FindPage(107)->GetDlgItem(1029).widget()).SetCurSel(0);
        Click(result.GetDlgItem(1021));
        ASSERT_EQ(s.ActiveId(), 107);
        EXPECT_EQ(Selected(s.Active(), 1029), 4);
        EXPECT_EQ(ui::ComboBox(s.Active().GetDlgItem(1029).widget()).GetLBText(4), u"5");
        EXPECT_EQ(ui::ComboBox(s.Active().GetDlgItem(1030).widget()).GetCount(), 9);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 109);
        // Reached from 106, Back goes to 106.
        s.GotoPage(106);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 107);
        s.Back();
        EXPECT_EQ(s.ActiveId(), 106);

        // Return to Step 2: the choice kept, and Back returns to the result.
        s.GotoPage(109);
        Click(s.Active().GetDlgItem(1020));
        ASSERT_EQ(s.ActiveId(), 104);
        EXPECT_TRUE(Checked(s.Active(), 1014));
        s.Back();
        EXPECT_EQ(s.ActiveId(), 109);
        EXPECT_FALSE(Checked(s.Active(), 1018)) << "cleared on every activation";
        EXPECT_FALSE(Visible(s.Active(), 1021));

        // Next after a done head: the next head not done, and the Done mark.
        s.Requests().SetFireHead(0);
        Click(s.Active().GetDlgItem(1017));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 104);
        EXPECT_TRUE(Checked(s.Active(), 1012));
        EXPECT_EQ(TextOf(s.Active(), 1001), u"Done");
        EXPECT_EQ(TextOf(s.Active(), 1002), u"Not Done");
    });
}

// A printer without FF heads: four heads, their rows only; the FF rows show
// again with a printer that has them.
TEST_F(SheetTest, FiringWithoutFFHeads) {
    Run([](SpySheet& s) {
        s.Requests().SetPrinter(u"LAN", 0x40000000);
        s.SetReturnPage(101);
        s.GotoPage(104);
        ui::Dialog& choice = s.Active();
        for (int id : {1015, 1016, 1005, 1006}) EXPECT_FALSE(Visible(choice, id)) << id;
        for (int id : {1011, 1014, 1001, 1004}) EXPECT_TRUE(Visible(choice, id)) << id;
        for (HeadChoice h = 0; h < 3; ++h) s.Requests().SetDoneForTesting(Procedure::Fire, h, 1);
        s.GotoPage(101);
        s.GotoPage(104);
        EXPECT_TRUE(Checked(choice, 1014));
        s.Next();
        s.GotoPage(109);
        Click(s.Active().GetDlgItem(1017));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, kAllDone);

        s.Requests().SetPrinter(u"LAN", 0x40000100);
        s.GotoPage(104);
        for (int id : {1015, 1016, 1005, 1006}) EXPECT_TRUE(Visible(choice, id)) << id;
        EXPECT_TRUE(Checked(choice, 1015));
    });
}

// A refused reset, a spooler fault while the pattern is sent, a refused
// write: the message with its code, the page stays, and Next tries again.
TEST_F(SheetTest, FiringFailuresStayOnTheirPage) {
    Run([&](SpySheet& s) {
        s.Requests().SetFireHead(1);
        s.Requests().SetDoneForTesting(Procedure::Fire, 1, 1);
        s.GotoPage(105);
        Bytes busy(16, 0);
        busy[3] = 1;
        sim().QueueAnswer(48, 34, busy);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 105);
        EXPECT_EQ(Modals().Records().back().text,
                  u"The printer is operating.\nAfter the operation stops, press \"Next\". (1)");
        EXPECT_EQ(Modals().Records().back().icon, ui::MB_ICONWARNING);
        EXPECT_EQ(s.Requests().FireDone()[1], 0);
        ASSERT_TRUE(WaitForJobs(1));
        EXPECT_EQ(NewJobs().size(), 1u) << "the reset, and no print";

        ASSERT_EQ(qz::spooler::admin::AddFaultRule({"WritePrinter", 1, 5, std::nullopt}), 0u);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 105);
        EXPECT_EQ(Modals().Records().back().text, Text(218) + u" (-6)");
        s.Next();
        ASSERT_EQ(s.ActiveId(), 106);
        ASSERT_TRUE(WaitForJobs(4));
        const auto jobs = NewJobs();
        ASSERT_EQ(jobs.size(), 3u) << "a reset, a reset and the print";
        EXPECT_EQ(Payload(jobs[1], 48), Hex("01 00 01 01 00 00 00 00"));
        EXPECT_TRUE(jobs[2].raw == Embedded(168));

        s.Next();
        ASSERT_EQ(s.ActiveId(), 107);
        Bytes refused(16, 0);
        refused[3] = 7;
        sim().QueueAnswer(48, 34, refused);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 107);
        EXPECT_EQ(Modals().Records().back().text, Text(221) + u" (7)");
        s.Next();
        EXPECT_EQ(s.ActiveId(), 108);
    });
}

// The three hidden lists too reach the printer, each in its own place for
// every head group: 1029, 1032, 1031, 1030.
TEST_F(SheetTest, FiringEveryListHasItsPlaceOnTheWire) {
    Run([&](SpySheet& s) {
        const std::pair<int, const char*> heads[] = {{0, "01 00 00"}, {3, "01 01 01"}, {4, "01 02 00"}};
        for (const auto& [head, start] : heads) {
            SCOPED_TRACE("head " + std::to_string(head));
            s.Requests().SetFireHead(head);
            s.GotoPage(107);
            for (int i = 0; i < 4; ++i) ui::ComboBox(s.Active().GetDlgItem(1029 + i).widget()).SetCurSel(i);
            s.Next();
            ASSERT_EQ(s.ActiveId(), 108);
            const auto jobs = ExpectNewJobs(1);
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_EQ(Payload(jobs[0], 48), Hex(std::string(start) + " 00 08 02 04 06"));
        }
    });
}

// The head's texts and pictures on 105, 106 and 108, as the controls show
// them; the value label is the same in every language.
TEST_F(SheetTest, FiringTextsAndPicturesFollowTheHead) {
    struct Expected {
        std::uint32_t place;
        std::uint16_t platen;
        std::uint32_t panel[2];
        std::uint16_t print;
        std::uint32_t reprint;
        std::u16string label;
    };
    const Expected groups[] = {
        {300, 199, {309, 310}, 200, 321, u"CMYK (1 - 9)"},
        {303, 201, {311, 312}, 198, 323, u"W (1 - 9)"},
        {302, 190, {313, 314}, 191, 322, u"FF (1 - 9)"},
    };
    for (std::uint16_t language : {1033, 1041}) {
        app_.SetLanguage(language);
        Run([&](SpySheet& s) {
            for (HeadChoice h = 0; h < kHeadChoiceCount; ++h) {
                SCOPED_TRACE(std::to_string(language) + " head " + std::to_string(h));
                const Expected& e = groups[h / 2];
                s.Requests().SetFireHead(h);
                s.GotoPage(105);
                EXPECT_EQ(TextOf(s.Active(), 1115), Text(e.place));
                EXPECT_TRUE(Shows(s.Active(), 1022, e.platen));
                s.GotoPage(106);
                EXPECT_EQ(TextOf(s.Active(), 1122), Text(e.panel[h % 2]));
                EXPECT_TRUE(Shows(s.Active(), 1022, e.print));
                s.GotoPage(107);
                EXPECT_EQ(TextOf(s.Active(), 1025), e.label);
                s.GotoPage(108);
                EXPECT_EQ(TextOf(s.Active(), 1130), Text(e.reprint));
                EXPECT_TRUE(Shows(s.Active(), 1022, e.print));
            }
        });
    }
}

// Every activation loads the picture anew; the pictures go with the sheet
// (the leak checker of the sanitizer build watches).
TEST_F(SheetTest, FiringPictureOnEveryActivation) {
    Run([](SpySheet& s) {
        for (int i = 0; i < 200; ++i) {
            s.Requests().SetFireHead(i % kHeadChoiceCount);
            s.GotoPage(105);
        }
        EXPECT_TRUE(Shows(s.Active(), 1022, 199));  // colour head B last
    });
}

// The example dialogs: their texts, Close, the sheet's page as owner, the
// template's caption and pictures.
TEST_F(SheetTest, FiringExamples) {
    Run([](SpySheet& s) {
        s.GotoPage(107);
        ui::Dialog& value = s.Active();
        int shown = 0;
        ui::testing::WhenModal([&](ui::Dialog& d) {
            shown = d.templateId();
            EXPECT_EQ(d.GetWindowText(), u"QZK-8n Maintenance");
            EXPECT_EQ(TextOf(d, 1139), u"Print example : (2 is the smoothest)");
            EXPECT_EQ(TextOf(d, 1), u"Close");
            bool picture = false;
            for (QLabel* label : d.widget()->findChildren<QLabel*>()) {
                if (!label->pixmap().isNull()) {
                    picture = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32) ==
                              ui::LoadBitmap(qz::res::ThisModule(), 195).image()->convertToFormat(QImage::Format_RGB32);
                }
            }
            EXPECT_TRUE(picture);
            Click(d.GetDlgItem(1));
        });
        Click(value.GetDlgItem(1019));
        EXPECT_EQ(shown, 110);
        EXPECT_EQ(Modals().Records().back().owner.widget(), value.widget());

        s.GotoPage(109);
        ui::Dialog& result = s.Active();
        ui::testing::WhenModal([&](ui::Dialog& d) {
            shown = d.templateId();
            EXPECT_EQ(TextOf(d, 1142), u"Good example :");
            EXPECT_EQ(TextOf(d, 1143), u"Bad example :");
            EXPECT_EQ(TextOf(d, 1140), Text(334));
            EXPECT_EQ(TextOf(d, 1141), Text(335));
            EXPECT_EQ(TextOf(d, 1), u"Close");
            EXPECT_GT(d.GetDlgItem(1142).widget()->font().weight(), d.GetDlgItem(1140).widget()->font().weight());
            EXPECT_GT(d.GetDlgItem(1143).widget()->font().weight(), d.GetDlgItem(1141).widget()->font().weight());
            d.EndDialog(ui::IDOK);
        });
        Click(result.GetDlgItem(1019));
        EXPECT_EQ(shown, 111);
        EXPECT_EQ(s.ActiveId(), 109);
    });
}

}  // namespace
}  // namespace servicetool::testing
