// The platen-rolling adjustment from the main page to its end: what reaches
// the printer in each stage, where each button leads, the wizard buttons
// each page posts, failures, the example prints and the pages in every
// language.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "facade_fixture.h"
#include "maintenance/pages/main_page_ids.h"
#include "page_probe.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "procedure_fixture.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/controls.h"
#include "ui/image.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::Modals;

constexpr char16_t kPlatenDone[] = u"Platen-rolling adjustments are done.\nReturn to Main screen.";
constexpr std::uint16_t kPlatenRequest = 109;
constexpr std::uint16_t kFinalRequest = 114;

// The index of value v in a list "+10" ... "-10".
int At10(int v) { return 10 - v; }

class PlatenTest : public SheetTest {
protected:
    ~PlatenTest() override { EXPECT_TRUE(sim().TakeViolations().empty()); }

    // On 126 with FWD and RVS chosen, Next.
    void FirstStage(SpySheet& s, int fwd, int rvs) {
        if (s.ActiveId() != 126) s.GotoPage(126);
        Select(s.Active(), 1037, At10(fwd));
        Select(s.Active(), 1038, At10(rvs));
        s.Next();
    }

    // On 132 with [1] to [4] chosen, Next.
    void FinalStage(SpySheet& s, const std::array<int, 4>& values) {
        if (s.ActiveId() != 132) s.GotoPage(132);
        for (std::size_t i = 0; i < values.size(); ++i) Select(s.Active(), 1219 + static_cast<int>(i), At10(values[i]));
        s.Next();
    }
};

// On the main page, its buttons settled, the user chooses the
// platen-rolling adjustment and presses Next.
void StartPlaten(SpySheet& s) {
    s.Settle();
    StartOnMainPage(s, kOptionPlatenRolling);
    ASSERT_EQ(s.ActiveId(), 131);
}

// The two stages through every page: the reset, pattern 1, FWD "+4" and RVS
// "-5" (RVS first), pattern 2, the four final values; the completion box
// owned by 132; the main page ends with its own buttons.
class PlatenWalk : public PlatenTest {
protected:
    void Walk(bool demo) {
        Run([&](SpySheet& s) {
            StartPlaten(s);
            s.Settle();
            Click(s.Active().GetDlgItem(1181));
            s.Next();
            ASSERT_EQ(s.ActiveId(), 124);
            s.Next();
            ASSERT_EQ(s.ActiveId(), 125);
            if (!demo) {
                const auto jobs = ExpectNewJobs(2);
                ASSERT_EQ(jobs.size(), 2u);
                EXPECT_EQ(Payload(jobs[0], kPlatenRequest), Hex("01 00 00 00 00 00 00 00"));
                EXPECT_EQ(jobs[1].transport, "raw");
                EXPECT_TRUE(jobs[1].raw == Embedded(175)) << "feeding pattern 1, byte for byte";
            }
            s.Next();
            ASSERT_EQ(s.ActiveId(), 126);
            FirstStage(s, 4, -5);
            ASSERT_EQ(s.ActiveId(), 127);
            if (!demo) {
                const auto jobs = ExpectNewJobs(1);
                ASSERT_EQ(jobs.size(), 1u);
                EXPECT_EQ(Payload(jobs[0], kPlatenRequest), Hex("00 FB 04 00 00 00 00 00"));
            }
            s.Next();
            ASSERT_EQ(s.ActiveId(), 130);
            s.Settle();
            Click(s.Active().GetDlgItem(1017));
            s.Next();
            ASSERT_EQ(s.ActiveId(), 135);
            s.Next();
            ASSERT_EQ(s.ActiveId(), 136);
            if (!demo) {
                const auto jobs = ExpectNewJobs(1);
                ASSERT_EQ(jobs.size(), 1u);
                EXPECT_TRUE(jobs[0].raw == Embedded(176)) << "feeding pattern 2, byte for byte";
            }
            s.Next();
            ASSERT_EQ(s.ActiveId(), 132);
            Answer(ui::ModalAnswer::Ok());
            FinalStage(s, {10, -10, 1, 0});
            EXPECT_EQ(s.ActiveId(), 101);
            if (!demo) {
                const auto jobs = ExpectNewJobs(1);
                ASSERT_EQ(jobs.size(), 1u);
                EXPECT_EQ(Payload(jobs[0], kFinalRequest), Hex("0A F6 01 00 00 00 00 00"));
            }
            const ui::ModalRequest& box = Modals().Records().back();
            EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
            EXPECT_EQ(box.text, kPlatenDone);
            EXPECT_EQ(box.icon, 0u);
            EXPECT_EQ(box.owner.widget(), s.FindPage(132)->widget());
            EXPECT_EQ(s.GetReturnPage(), 132);
            const std::vector<Posted> posted = s.Settle();
            ASSERT_FALSE(posted.empty());
            EXPECT_EQ(posted.back(), Later(2));
            EXPECT_FALSE(s.BackEnabled());
            EXPECT_TRUE(s.NextEnabled());
        });
        EXPECT_TRUE(NewJobs().empty());
        if (demo) {
            EXPECT_TRUE(sim().Jobs().empty());
            EXPECT_TRUE(sim().PrintJobs().empty());
        }
    }
};

TEST_F(PlatenWalk, BothStagesOnTheWire) { Walk(false); }

TEST_F(PlatenWalk, DemoModeWalksWithoutTraffic) {
    app_.SetDemo();
    Walk(true);
}

// Where each button leads, what each page shows and the button messages it
// posts (at once, or "d" after the delay).
TEST_F(PlatenTest, NavigationAndButtons) {
    Run([&](SpySheet& s) {
        // From the main page: the box cleared, Back only after the delay,
        // and the origin cleared.
        s.SetReturnPage(101);
        s.GotoPage(131);
        ui::Button(s.Active().GetDlgItem(1181).widget()).SetCheck(ui::BST_CHECKED);
        s.GotoPage(101);
        StartPlaten(s);
        EXPECT_FALSE(Checked(s.Active(), 1181));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_EQ(s.GetReturnPage(), -1);
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        s.Next();
        ASSERT_EQ(s.ActiveId(), 124);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        EXPECT_TRUE(Shows(s.Active(), 1022, 205));
        s.Back();
        ASSERT_EQ(s.ActiveId(), 131);
        EXPECT_TRUE(s.Settle().empty());
        EXPECT_TRUE(Checked(s.Active(), 1181));

        // 126 reached from 125: both lists "+10" ... "-10" at "0"; Back to 125.
        s.GotoPage(125);
        EXPECT_TRUE(Shows(s.Active(), 1022, 206));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 126);
        EXPECT_EQ(TextOf(s.Active(), 1035), u"FWD");
        EXPECT_EQ(TextOf(s.Active(), 1036), u"RVS");
        for (int id : {1037, 1038}) {
            const ui::ComboBox list(s.Active().GetDlgItem(id).widget());
            ASSERT_EQ(list.GetCount(), 21);
            for (int i = 0; i < 21; ++i) {
                const int v = 10 - i;
                const std::string entry = (v > 0 ? "+" : "") + std::to_string(v);
                EXPECT_EQ(list.GetLBText(i), std::u16string(entry.begin(), entry.end())) << id << " " << i;
            }
            EXPECT_EQ(list.GetCurSel(), 10) << id;
        }
        s.Back();
        ASSERT_EQ(s.ActiveId(), 125);

        // 127: Next only, its picture.
        s.Settle();
        s.GotoPage(127);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(2)}));
        EXPECT_FALSE(s.BackEnabled());
        EXPECT_TRUE(Shows(s.Active(), 1022, 206));

        // 130: Back only; Yes and No at once; the platen-height note hidden.
        s.Next();
        ASSERT_EQ(s.ActiveId(), 130);
        ui::Dialog& result = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_FALSE(Visible(result, 1205));
        EXPECT_FALSE(Visible(result, 1203));
        Click(result.GetDlgItem(1017));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        EXPECT_TRUE(Visible(result, 1203));
        Click(result.GetDlgItem(1018));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(1)});
        EXPECT_TRUE(Visible(result, 1021));

        // Re-adjust: 126 with both at "0", whose Back returns to 130.
        Select(*s.FindPage(126), 1037, 0);
        Select(*s.FindPage(126), 1038, 20);
        Click(result.GetDlgItem(1021));
        ASSERT_EQ(s.ActiveId(), 126);
        EXPECT_EQ(Selected(s.Active(), 1037), 10);
        EXPECT_EQ(Selected(s.Active(), 1038), 10);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 130);

        // Back on 135: 130 with its options clear, Back only.
        s.Settle();
        Click(result.GetDlgItem(1017));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 135);
        EXPECT_TRUE(Shows(s.Active(), 1022, 205));
        s.Settle();
        s.Back();
        ASSERT_EQ(s.ActiveId(), 130);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_FALSE(Checked(result, 1017));
        EXPECT_FALSE(Checked(result, 1018));

        // 136 and 132: the pictures, the labels, four lists at "0"; Back on
        // 132 to 136.
        s.GotoPage(136);
        EXPECT_TRUE(Shows(s.Active(), 1022, 206));
        s.Settle();
        s.Next();
        ASSERT_EQ(s.ActiveId(), 132);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        const std::u16string labels[] = {u"[1]", u"[2]", u"[3]", u"[4]"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(TextOf(s.Active(), 1223 + i), labels[i]);
            EXPECT_EQ(ui::ComboBox(s.Active().GetDlgItem(1219 + i).widget()).GetCount(), 21);
            EXPECT_EQ(Selected(s.Active(), 1219 + i), 10);
        }
        s.Back();
        EXPECT_EQ(s.ActiveId(), 136);

        // Return to Step 2: 124, whose Next resets again.
        s.GotoPage(130);
        Click(result.GetDlgItem(1018));
        Click(result.GetDlgItem(1020));
        ASSERT_EQ(s.ActiveId(), 124);
        EXPECT_EQ(s.GetReturnPage(), 130);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 125);
        auto jobs = ExpectNewJobs(2);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(Payload(jobs[0], kPlatenRequest), Hex("01 00 00 00 00 00 00 00"));
        EXPECT_TRUE(jobs[1].raw == Embedded(175));

        // 135 prints pattern 2 alone.
        s.GotoPage(135);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 136);
        jobs = ExpectNewJobs(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].transport, "raw");
        EXPECT_TRUE(jobs[0].raw == Embedded(176));
    });
}

// The values each stage writes, as the printer receives them: RVS before
// FWD, each a signed byte; the four final values in their order.
TEST_F(PlatenTest, ValuesOnTheWire) {
    const struct {
        int fwd, rvs;
        const char* write;
    } first[] = {{10, -10, "00 F6 0A 00"}, {0, 0, "00 00 00 00"}, {-1, 7, "00 07 FF 00"}};
    const struct {
        std::array<int, 4> values;
        const char* write;
    } final[] = {{{0, 0, 0, 0}, "00 00 00 00 00 00 00 00"}, {{-10, 3, 10, -4}, "F6 03 0A FC 00 00 00 00"}};
    Run([&](SpySheet& s) {
        for (const auto& c : first) {
            SCOPED_TRACE(c.write);
            FirstStage(s, c.fwd, c.rvs);
            EXPECT_EQ(s.ActiveId(), 127);
            EXPECT_EQ(s.GetReturnPage(), 126);
            const auto jobs = ExpectNewJobs(1);
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_EQ(Payload(jobs[0], kPlatenRequest), Hex(c.write, true));
        }
        for (const auto& c : final) {
            SCOPED_TRACE(c.write);
            Answer(ui::ModalAnswer::Ok());
            FinalStage(s, c.values);
            EXPECT_EQ(s.ActiveId(), 101);
            EXPECT_EQ(Modals().Records().back().text, kPlatenDone);
            const auto jobs = ExpectNewJobs(1);
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_EQ(Payload(jobs[0], kFinalRequest), Hex(c.write));
        }
    });
}

// A refused reset, a spooler fault while pattern 1 is sent, a refused write
// on either value page: the message with its code, the page stays, and Next
// tries again.
TEST_F(PlatenTest, FailuresStayOnTheirPage) {
    Run([&](SpySheet& s) {
        s.GotoPage(124);
        sim().QueueAnswer(kPlatenRequest, 61, Refusal(1));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 124);
        EXPECT_EQ(Modals().Records().back().text, Text(223) + u" (1)");
        EXPECT_EQ(Modals().Records().back().icon, ui::MB_ICONWARNING);
        EXPECT_EQ(ExpectNewJobs(1).size(), 1u) << "the reset, and no print";

        ASSERT_EQ(qz::spooler::admin::AddFaultRule({"WritePrinter", 1, 5, std::nullopt}), 0u);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 124);
        EXPECT_EQ(Modals().Records().back().text, Text(218) + u" (-6)");
        ExpectNewJobs(1);  // the reset
        s.Next();
        ASSERT_EQ(s.ActiveId(), 125);
        auto jobs = ExpectNewJobs(2);
        ASSERT_EQ(jobs.size(), 2u) << "the reset again and the print";
        EXPECT_EQ(Payload(jobs[0], kPlatenRequest), Hex("01 00 00 00 00 00 00 00"));
        EXPECT_TRUE(jobs[1].raw == Embedded(175));

        sim().QueueAnswer(kPlatenRequest, 61, Refusal(7));
        Answer(ui::ModalAnswer::Ok());
        FirstStage(s, 4, -5);
        EXPECT_EQ(s.ActiveId(), 126);
        EXPECT_EQ(Modals().Records().back().text, Text(221) + u" (7)");
        EXPECT_NE(s.GetReturnPage(), 126);
        ExpectNewJobs(1);
        s.Next();
        EXPECT_EQ(s.ActiveId(), 127);
        ExpectNewJobs(1);

        sim().QueueAnswer(kFinalRequest, 62, Refusal(7));
        Answer(ui::ModalAnswer::Ok());
        FinalStage(s, {1, 2, 3, 4});
        EXPECT_EQ(s.ActiveId(), 132);
        EXPECT_EQ(Modals().Records().back().text, Text(221) + u" (7)");
        ExpectNewJobs(1);
        const std::vector<Posted> posted = s.Settle();
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.back(), Later(3)) << "the buttons back after a failed write";
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, kPlatenDone);
        ExpectNewJobs(1);
    });
}

// The pictures of `dialog`'s labels, from left to right and top to bottom,
// against bitmaps `ids`; the texts of its labels without an id (-1 in the
// template's 16 bits).
std::vector<std::uint16_t> PicturesOf(const ui::Dialog& dialog, std::initializer_list<std::uint16_t> ids) {
    std::vector<QLabel*> labels;
    for (QLabel* label : dialog.widget()->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) labels.push_back(label);
    }
    std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
        return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
    });
    std::vector<std::uint16_t> found;
    for (QLabel* label : labels) {
        const QImage shown = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        for (std::uint16_t id : ids) {
            if (shown == ui::LoadBitmap(qz::res::ThisModule(), id).image()->convertToFormat(QImage::Format_RGB32)) {
                found.push_back(id);
            }
        }
    }
    return found;
}

std::vector<std::u16string> FixedTexts(const ui::Dialog& dialog) {
    std::vector<std::u16string> texts;
    for (QLabel* label : dialog.widget()->findChildren<QLabel*>()) {
        if (ui::Wnd(label).GetDlgCtrlID() == 0xFFFF && !label->text().isEmpty()) {
            texts.push_back(label->text().toStdU16String());
        }
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Button 1019 of 126, 130 and 132 opens its example: the texts, the bold
// captions, the pictures, Close, the template's caption and labels, also in
// Japanese.
TEST_F(PlatenTest, Examples) {
    for (std::uint16_t language : {1033, 1041}) {
        app_.SetLanguage(language);
        Run([&](SpySheet& s) {
            const auto open = [&](int page, int example, const std::function<void(ui::Dialog&)>& check) {
                SCOPED_TRACE(std::to_string(language) + " " + std::to_string(page));
                // Each example lives where the one before did: a record of its own.
                Modals().Reset();
                s.GotoPage(page);
                int shown = 0;
                ui::testing::WhenModal([&](ui::Dialog& d) {
                    shown = d.templateId();
                    EXPECT_EQ(d.GetWindowText(), u"QZK-8n Maintenance");
                    EXPECT_EQ(TextOf(d, 1), Text(260));
                    check(d);
                    Click(d.GetDlgItem(1));
                });
                Click(s.Active().GetDlgItem(1019));
                EXPECT_EQ(shown, example);
                EXPECT_EQ(Modals().Records().back().owner.widget(), s.Active().widget());
            };
            open(126, 128, [](ui::Dialog& d) {
                EXPECT_EQ(TextOf(d, 1231), Text(430));
                EXPECT_EQ(PicturesOf(d, {207, 208}), (std::vector<std::uint16_t>{207, 208}));
                EXPECT_EQ(FixedTexts(d), (std::vector<std::u16string>{u"FWD:", u"RVS:"}));
            });
            open(130, 129, [](ui::Dialog& d) {
                EXPECT_EQ(TextOf(d, 1232), Text(336));
                EXPECT_EQ(TextOf(d, 1235), Text(337));
                EXPECT_EQ(TextOf(d, 1233), Text(431));
                EXPECT_EQ(TextOf(d, 1234), Text(432));
                for (const auto& [caption, text] : {std::pair(1232, 1233), std::pair(1235, 1234)}) {
                    EXPECT_EQ(d.GetDlgItem(caption).GetFont().weight, ui::FW_SEMIBOLD) << caption;
                    EXPECT_LT(d.GetDlgItem(text).GetFont().weight, ui::FW_SEMIBOLD) << text;
                }
                EXPECT_EQ(PicturesOf(d, {209, 210, 211, 212}), (std::vector<std::uint16_t>{211, 212, 209, 210}));
                EXPECT_EQ(FixedTexts(d), (std::vector<std::u16string>{u"FWD:", u"FWD:", u"RVS:", u"RVS:"}));
            });
            open(132, 134, [](ui::Dialog& d) {
                EXPECT_EQ(TextOf(d, 1236), Text(433));
                EXPECT_EQ(PicturesOf(d, {207}), std::vector<std::uint16_t>{207});
            });
        });
    }
    app_.SetLanguage(1033);
    EXPECT_EQ(Text(430), u"Print example : (FWD:\"+4\", RVS:\"-5\" is the smoothest)");
}

// Every page and the three examples in every language, grabbed for the eye.
TEST(PlatenScreens, PagesAndExamplesInEveryLanguage) {
    const int pages[] = {131, 124, 125, 126, 127, 130, 135, 136, 132};
    const int examples[] = {126, 130, 132};
    GrabProcedure([](SpySheet&) {}, pages, 130, examples);
}

}  // namespace
}  // namespace servicetool::testing
