// The colour adjustment from its first page to its end: what reaches the
// printer for each pair, where each button leads, the wizard buttons each
// page posts, failures, the pair choice that only injected state reaches,
// and the example print.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <string>
#include <vector>

#include "facade_fixture.h"
#include "page_probe.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "platform/resources.h"
#include "platform/spooler.h"
#include "ui/controls.h"
#include "ui/image.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::testing::Answer;
using ui::testing::Click;
using ui::testing::Modals;

constexpr char16_t kColourDone[] =
    u"Color adjustments between the two color heads have been completed.\nReturn to Main screen.";
constexpr std::uint16_t kColourAnswer = 97;

class ColourTest : public SheetTest {
protected:
    ~ColourTest() override { EXPECT_TRUE(sim().TakeViolations().empty()); }

    // Waits for `count` new jobs and returns them.
    std::vector<qzsim::RecordedJob> Expect(std::size_t count) {
        total_ += count;
        EXPECT_TRUE(WaitForJobs(total_));
        auto jobs = NewJobs();
        EXPECT_EQ(jobs.size(), count);
        return jobs;
    }

    // From 162 with entry `index` to 163: the write's payload.
    Bytes WriteFrom162(SpySheet& s, int index) {
        s.GotoPage(162);
        Select(s.Active(), 1029, index);
        s.Next();
        EXPECT_EQ(s.ActiveId(), 163);
        const auto jobs = Expect(1);
        return jobs.size() == 1 ? Payload(jobs[0], 116) : Bytes{};
    }

    std::size_t total_ = 0;
};

Bytes Status(std::uint8_t code) {
    Bytes status(16, 0);
    status[3] = code;
    return status;
}

// The colour pair from the main page: the pre-check's buttons, the print
// alone and after a reset, the result page, completion with the FF pair
// preset as done.
TEST_F(ColourTest, ColourPairFromTheMainPage) {
    Run([&](SpySheet& s) {
        s.Settle();  // what the main page asked for
        s.Requests().ResetProgress();
        s.SetReturnPage(101);
        s.GotoPage(159);
        ASSERT_EQ(s.ActiveId(), 159);
        EXPECT_FALSE(Checked(s.Active(), 1181));
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        Click(s.Active().GetDlgItem(1181));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(1)});
        Click(s.Active().GetDlgItem(1181));
        s.Next();

        // Box clear: the pattern alone, byte for byte.
        ASSERT_EQ(s.ActiveId(), 160);
        EXPECT_FALSE(Checked(s.Active(), 1080));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 161);
        auto jobs = Expect(1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].transport, "raw");
        EXPECT_TRUE(jobs[0].raw == Embedded(515));

        // Box checked: the reset, then the pattern; the next visit clears it.
        s.Back();
        ASSERT_EQ(s.ActiveId(), 160);
        EXPECT_FALSE(Checked(s.Active(), 1080));
        Click(s.Active().GetDlgItem(1080));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 161);
        jobs = Expect(2);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(Payload(jobs[0], 116), Hex("00 01 00 00 00 00 00 00"));
        EXPECT_TRUE(jobs[1].raw == Embedded(515));
        s.GotoPage(160);
        EXPECT_FALSE(Checked(s.Active(), 1080));
        s.GotoPage(161);

        // The value list: -4 ... +4, "0" selected.
        s.Next();
        ASSERT_EQ(s.ActiveId(), 162);
        const ui::ComboBox list(s.Active().GetDlgItem(1029).widget());
        const std::u16string entries[] = {u"-4", u"-3", u"-2", u"-1", u"0", u"+1", u"+2", u"+3", u"+4"};
        ASSERT_EQ(list.GetCount(), 9);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(list.GetLBText(i), entries[i]) << i;
        EXPECT_EQ(list.GetCurSel(), 4);
        EXPECT_EQ(TextOf(s.Active(), 1025), u"(-4 to +4)");
        for (int id : {1026, 1027, 1028, 1030, 1031, 1032}) EXPECT_FALSE(Visible(s.Active(), id)) << id;
        s.Back();
        EXPECT_EQ(s.ActiveId(), 161);

        // Each value and its negation.
        const struct {
            int index;
            const char* write;
        } values[] = {
            {0, "00 00 FC 04"}, {4, "00 00 00 00"}, {5, "00 00 01 FF"}, {8, "00 00 04 FC"},
        };
        for (const auto& v : values) EXPECT_EQ(WriteFrom162(s, v.index), Hex(v.write, true)) << v.write;

        // 163: Next only; 164: Back, then Yes and No at once.
        s.Settle();
        s.GotoPage(163);
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(2)}));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 164);
        ui::Dialog& result = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(1)}));
        EXPECT_FALSE(Visible(result, 1135));
        Click(result.GetDlgItem(1017));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(3)});
        Click(result.GetDlgItem(1018));
        EXPECT_EQ(s.Settle(), std::vector<Posted>{At(1)});

        // Re-adjust: 162 at "0", whose Back returns to 164.
        Select(*s.FindPage(162), 1029, 0);
        Click(result.GetDlgItem(1021));
        ASSERT_EQ(s.ActiveId(), 162);
        EXPECT_EQ(Selected(s.Active(), 1029), 4);
        s.Back();
        ASSERT_EQ(s.ActiveId(), 164);

        // Return to Step 2: 160 with its box clear; Back to 159, which posts
        // nothing and keeps its box.
        Click(result.GetDlgItem(1018));
        Click(result.GetDlgItem(1020));
        ASSERT_EQ(s.ActiveId(), 160);
        EXPECT_FALSE(Checked(s.Active(), 1080));
        s.Back();
        ASSERT_EQ(s.ActiveId(), 159);
        s.Settle();
        EXPECT_TRUE(s.Settle().empty());
        EXPECT_TRUE(Checked(s.Active(), 1181));

        // Completion.
        s.GotoPage(164);
        s.Settle();
        Click(result.GetDlgItem(1017));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        const ui::ModalRequest& box = Modals().Records().back();
        EXPECT_EQ(box.kind, ui::ModalKind::MessageBox);
        EXPECT_EQ(box.text, kColourDone);
        EXPECT_EQ(box.icon, 0u);
        EXPECT_TRUE(s.Requests().IsColorDone());
    });
    EXPECT_TRUE(NewJobs().empty());
}

// A refused reset, a spooler fault while the pattern is sent, a refused
// write: the message with its code, the page stays.
TEST_F(ColourTest, FailuresStayOnTheirPage) {
    Run([&](SpySheet& s) {
        s.Requests().ResetProgress();
        s.Requests().SetDoneForTesting(Procedure::Color, 0, 1);
        s.GotoPage(160);
        Click(s.Active().GetDlgItem(1080));
        sim().QueueAnswer(116, kColourAnswer, Status(7));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 160);
        EXPECT_EQ(Modals().Records().back().text, Text(221) + u" (7)");
        EXPECT_EQ(s.Requests().ColorDone()[0], 0);
        EXPECT_EQ(Expect(1).size(), 1u) << "the reset, and no print";

        Click(s.Active().GetDlgItem(1080));  // clear: the print alone
        ASSERT_EQ(qz::spooler::admin::AddFaultRule({"WritePrinter", 1, 5, std::nullopt}), 0u);
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 160);
        EXPECT_EQ(Modals().Records().back().text, Text(218) + u" (-6)");

        s.GotoPage(162);
        sim().QueueAnswer(116, kColourAnswer, Status(1));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 162);
        EXPECT_EQ(Modals().Records().back().text, Text(223) + u" (1)");
        s.Next();
        EXPECT_EQ(s.ActiveId(), 163);
    });
}

// The FF pair, reached only when its preset mark is cleared: the choice
// page with its hidden FF row checked, and the FF pair's texts, reset,
// pattern and write; a later run starts with the FF pair.
TEST_F(ColourTest, FFPairThroughInjectedState) {
    Run([&](SpySheet& s) {
        s.Requests().ResetProgress();
        s.Requests().SetDoneForTesting(Procedure::Color, 4, 0);
        s.GotoPage(164);
        s.Settle();
        Click(s.Active().GetDlgItem(1017));
        s.Settle();
        s.Next();
        ASSERT_EQ(s.ActiveId(), 512);
        ui::Dialog& choice = s.Active();
        EXPECT_EQ(s.Settle(), (std::vector<Posted>{At(0), Later(3)}));
        EXPECT_FALSE(Visible(choice, 1015));
        EXPECT_FALSE(Visible(choice, 1005));
        EXPECT_TRUE(Checked(choice, 1015));
        EXPECT_FALSE(Checked(choice, 1011));
        EXPECT_EQ(TextOf(choice, 1001), u"Done");
        EXPECT_EQ(TextOf(choice, 1005), u"Not Done");
        s.Back();
        ASSERT_EQ(s.ActiveId(), 159);
        s.GotoPage(512);
        s.Next();
        ASSERT_EQ(s.ActiveId(), 160);
        EXPECT_EQ(s.Requests().GetColorHead(), 4);
        EXPECT_EQ(TextOf(s.Active(), 1118), Text(526));
        EXPECT_TRUE(Shows(s.Active(), 1022, 182));
        Click(s.Active().GetDlgItem(1080));
        s.Next();
        ASSERT_EQ(s.ActiveId(), 161);
        auto jobs = Expect(2);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(Payload(jobs[0], 116), Hex("02 01 00 00 00 00 00 00"));
        EXPECT_TRUE(jobs[1].raw == Embedded(516));
        EXPECT_EQ(TextOf(s.Active(), 1122), Text(514));
        EXPECT_TRUE(Shows(s.Active(), 1022, 183));
        s.Next();
        EXPECT_EQ(TextOf(s.Active(), 1125), Text(527));
        EXPECT_EQ(WriteFrom162(s, 2), Hex("02 00 FE 02", true));
        EXPECT_EQ(TextOf(s.Active(), 1130), Text(476));
        EXPECT_TRUE(Shows(s.Active(), 1022, 183));
        s.Next();
        s.Settle();
        Click(s.Active().GetDlgItem(1017));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, kColourDone);

        // A later run: the FF pair's texts still.
        s.SetReturnPage(101);
        s.GotoPage(159);
        Click(s.Active().GetDlgItem(1181));
        s.Next();
        EXPECT_EQ(TextOf(s.Active(), 1118), Text(526));
    });
}

// Demo mode: the whole walk, no traffic, the completion message.
TEST_F(ColourTest, DemoModeWalksWithoutTraffic) {
    app_.SetDemo();
    Run([&](SpySheet& s) {
        s.Requests().ResetProgress();
        s.SetReturnPage(101);
        s.GotoPage(159);
        Click(s.Active().GetDlgItem(1181));
        s.Next();
        Click(s.Active().GetDlgItem(1080));
        for (int id : {160, 161, 162, 163}) {
            ASSERT_EQ(s.ActiveId(), id);
            s.Next();
        }
        ASSERT_EQ(s.ActiveId(), 164);
        s.Settle();
        Click(s.Active().GetDlgItem(1017));
        Answer(ui::ModalAnswer::Ok());
        s.Next();
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(Modals().Records().back().text, kColourDone);
    });
    EXPECT_TRUE(sim().Jobs().empty());
    EXPECT_TRUE(sim().PrintJobs().empty());
}

// Button 1019 of 162 and 164 opens the example: its text, Close, the
// template's caption and picture.
TEST_F(ColourTest, Example) {
    Run([](SpySheet& s) {
        for (int id : {162, 164}) {
            s.GotoPage(id);
            ui::Dialog& page = s.Active();
            int shown = 0;
            ui::testing::WhenModal([&](ui::Dialog& d) {
                shown = d.templateId();
                EXPECT_EQ(d.GetWindowText(), u"QZK-8n Maintenance");
                EXPECT_EQ(TextOf(d, 1139),
                          u"Print result example: (\u201C0\u201D is the number with the most uniform density)");
                EXPECT_EQ(TextOf(d, 1), u"Close");
                bool picture = false;
                for (QLabel* label : d.widget()->findChildren<QLabel*>()) {
                    if (!label->pixmap().isNull()) {
                        picture = label->pixmap().toImage().convertToFormat(QImage::Format_RGB32) ==
                                  ui::LoadBitmap(qz::res::ThisModule(), 194).image()->convertToFormat(
                                      QImage::Format_RGB32);
                    }
                }
                EXPECT_TRUE(picture);
                Click(d.GetDlgItem(1));
            });
            Click(page.GetDlgItem(1019));
            EXPECT_EQ(shown, 165) << id;
            EXPECT_EQ(Modals().Records().back().owner.widget(), page.widget()) << id;
        }
    });
}

// Every page and the example in every language, grabbed for the eye; the FF
// pair shows the longer texts.
TEST(ColourScreens, PagesAndExampleInEveryLanguage) {
    const int pages[] = {159, 512, 160, 161, 162, 163, 164};
    const int examples[] = {162};
    GrabProcedure([](SpySheet& s) { s.Requests().SetColorHead(4); }, pages, 164, examples);
}

}  // namespace
}  // namespace servicetool::testing
