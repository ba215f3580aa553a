// Settings after a head replacement: the heads in turn, each one's serial
// number checked and written with its V-rating.
#include <gtest/gtest.h>

#include "maintenance/pages/vrating_pages.h"
#include "platform/text.h"
#include "procedure_fixture.h"
#include "sim/printer_state.h"
#include "ui/controls.h"
#include "ui/dialogbox.h"
#include "ui/hwnd.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::ModalAnswer;
using ui::testing::Answer;

// Head serial request: group, flag, then the eight serial bytes.
Op SerialOp(int group, int flag, const std::string& serial) {
    // Builds the 16-byte serial request (code 50): the group goes in the fourth byte, the flag in
    // the eighth, then the serial's characters.
    Bytes data = {0, 0, 0, static_cast<std::uint8_t>(group), 0, 0, 0, static_cast<std::uint8_t>(flag)};
    data.insert(data.end(), serial.begin(), serial.end());
    // Pads or cuts the request to 16 bytes: eight header bytes plus a seven-character serial such
    // as "6CA1234" make 15, so one zero byte follows.
    data.resize(16, 0);
    return {50, data};
}
// Builds the 16-byte rating request (code 49): group in byte 3, flag in byte 7, rating in byte 11,
// every other byte zero.
Op RatingOp(int group, int flag, int rating) {
    return {49, {0, 0, 0, static_cast<std::uint8_t>(group), 0, 0, 0, static_cast<std::uint8_t>(flag), 0, 0, 0,
                 static_cast<std::uint8_t>(rating), 0, 0, 0, 0}};
}

// Runs the head serial and V-rating pages (122 lists the heads, 123 takes one head's serial and
// rating) against the simulated printer, with helpers that reach their controls by page id.
class VRatingPages : public ProcedureTest {
protected:
    // Gives every head a known stored rating, so the list tests can expect "3" for head 0 and "17"
    // for head 5.
    VRatingPages() { SetStoredRatings({3, 5, 7, 9, 11, 17}); }

    // Writes the six ratings into the simulated printer's heads block at the V-rating offset; a
    // test can call it again mid-run, and page 123 shows the new values the next time it is
    // reached.
    void SetStoredRatings(const std::array<std::uint8_t, 6>& ratings) {
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            auto& data = m.state.blocks[qzsim::block::kHeads].data;
            std::copy(ratings.begin(), ratings.end(), data.begin() + qzsim::block::kVRatings);
        });
    }
    // The cast relies on page 123 being a CVRating2Page.
    static CVRating2Page& Page123(const SpySheet& s) { return *static_cast<CVRating2Page*>(s.FindPage(123)); }
    static ui::Edit Serial(const SpySheet& s) { return ui::Edit(s.FindPage(123)->GetDlgItem(kSerialEdit).widget()); }
    static ui::ComboBox Ratings(const SpySheet& s) {
        return ui::ComboBox(s.FindPage(123)->GetDlgItem(kRatingList).widget());
    }
    // Returns "none" when the list has no selection, so a missing selection shows up as a text
    // mismatch in the assertions.
    static std::u16string Rating(const SpySheet& s) {
        const ui::ComboBox list = Ratings(s);
        return list.GetCurSel() < 0 ? u"none" : list.GetLBText(list.GetCurSel());
    }
    static ui::Button HeadOption(const SpySheet& s, int head) {
        return ui::Button(s.FindPage(122)->GetDlgItem(kFirstHeadOption + head).widget());
    }
    // Compares the application-wide focus with the control's handle.
    static bool Focused(const ui::Wnd& control) { return ui::GetFocus() == ui::HwndOf(control); }
    // True when the selection runs from 0 to the text's length; for an empty field a selection
    // from 0 to 0 also counts.
    static bool AllSelected(const ui::Edit& edit) {
        int start = 0;
        int end = 0;
        edit.GetSel(start, end);
        return start == 0 && end == static_cast<int>(edit.GetWindowText().size());
    }
    // Page 122 with head `head` checked, then Next to 123.
    void ToHead(SpySheet& s, int head) {
        // Page 122 is only re-entered when it is not active. Exactly one option ends up checked,
        // and the requests sent on the way to 123 are then drained, so callers see only what
        // follows.
        if (s.ActiveId() != 122) s.GotoPage(122);
        ASSERT_EQ(s.ActiveId(), 122);
        for (int h = 0; h < 6; ++h) HeadOption(s, h).SetCheck(h == head ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 123);
        NewOps();
    }
};

// The expected write is SerialOp(head / 2, head % 2, serial): head 3 gives group 1, flag 1. Lower
// case, surrounding whitespace and full-width characters all end up as "6CA1234". A serial whose
// prefix does not suit the head, has the wrong length, a letter among the digits or a non-ASCII
// letter gets -223. 248 spaces plus seven characters (255 in all) are accepted; 249 (256 in all)
// are refused.
TEST_F(VRatingPages, SerialNormalisedAndCheckedAgainstTheHead) {
    const struct {
        std::u16string typed;
        int head;
        int result;  // 0: written
    } table[] = {
        {u"6ca1234", 0, 0},
        {u"  6CA1234\t", 0, 0},
        {u"\uff16\uff43\uff41\uff11\uff12\uff13\uff14", 0, 0},
        {u"6WA1234", 3, 0},
        {u"6CA1234", 4, 0},
        {u"6WA1234", 0, -223},
        {u"6CA1234", 2, -223},
        {u"6CA12345", 0, -223},
        {u"6C11234", 0, -223},
        {u"6CA123", 0, -223},
        {u"6CA12Z4", 0, -223},
        {u"6C\u00c41234", 0, -223},
        {std::u16string(249, u' ') + u"6CA1234", 0, -223},
        {std::u16string(248, u' ') + u"6CA1234", 0, 0},
    };
    Run([&](SpySheet& s) {
        ToHead(s, 0);
        for (const auto& row : table) {
            SCOPED_TRACE(qz::Utf16ToUtf8(row.typed) + " head " + std::to_string(row.head));
            // Sets the head the check compares against directly, so one page 123 serves every row
            // without going back through page 122.
            s.Requests().SetVRatingHead(row.head);
            EXPECT_EQ(Page123(s).CheckSerial(row.typed), row.result);
            const std::vector<Op> ops = NewOps();
            if (row.result != 0) {
                EXPECT_TRUE(ops.empty());
            } else {
                // Among the accepted rows only the head 3 row carries a "6W" serial; every other
                // accepted row writes "6CA1234".
                const std::string serial = row.head == 3 ? "6WA1234" : "6CA1234";
                EXPECT_EQ(ops, (std::vector<Op>{SerialOp(row.head / 2, row.head % 2, serial)}));
            }
        }
    });
    // Across all rows the simulator must have recorded no requests it objects to.
    EXPECT_TRUE(sim().TakeViolations().empty());
}

// Head 3 wants a "6W" serial, so "6CA1234" is refused before any request. A warning box appears,
// and the serial is focused and fully selected so that retyping replaces it.
TEST_F(VRatingPages, WrongSerialRefusedBeforeAnyRequest) {
    Run([&](SpySheet& s) {
        ToHead(s, 3);
        ui::Edit serial = Serial(s);
        serial.SetWindowText(u"6CA1234");
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 123);
        EXPECT_TRUE(NewOps().empty());
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(225, -223));
        EXPECT_EQ(Boxes()[0].icon, ui::MB_ICONWARNING);
        EXPECT_TRUE(Focused(serial));
        EXPECT_TRUE(AllSelected(serial));

        // White head B with rating 12.
        serial.SetWindowText(u"6wa1234");
        // List entry i shows i + 1, so index 11 sends a rating of 12.
        Ratings(s).SetCurSel(11);
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 122);
        EXPECT_EQ(NewOps(), (std::vector<Op>{SerialOp(1, 1, "6WA1234"), RatingOp(1, 1, 12)}));
    });
}

// The list holds "1" to "17" and preselects the head's stored rating: "3" for head 0 and "17" for
// head 5 under the fixture's ratings.
TEST_F(VRatingPages, RatingListShowsTheStoredRatingAndNeverSendsZero) {
    Run([&](SpySheet& s) {
        ToHead(s, 0);
        const ui::ComboBox list = Ratings(s);
        ASSERT_EQ(list.GetCount(), 17);
        for (int i = 0; i < 17; ++i) EXPECT_EQ(list.GetLBText(i), qz::Utf8ToUtf16(std::to_string(i + 1)));
        EXPECT_EQ(Rating(s), u"3");
        PressBack(s);
        ToHead(s, 5);
        EXPECT_EQ(Rating(s), u"17");

        // Ratings the list does not hold show its own "9", and 9 is sent.
        SetStoredRatings({0, 18, 7, 9, 11, 17});
        // Heads 0 and 1 are group 0, with the head as the flag. Their stored 0 and 18 are not in
        // the list, so "9" is shown and 9 is sent.
        for (const int head : {0, 1}) {
            PressBack(s);
            ToHead(s, head);
            EXPECT_EQ(Rating(s), u"9") << head;
            Serial(s).SetWindowText(u"6CA1234");
            PressNext(s);
            EXPECT_EQ(NewOps(), (std::vector<Op>{SerialOp(0, head, "6CA1234"), RatingOp(0, head, 9)}));
        }
    });
}

// Pasting a serial, a space and a rating keeps the serial in the field, selects the rating and
// moves focus to the list.
TEST_F(VRatingPages, PastedRatingAndEnterMoveBetweenSerialAndList) {
    Run([&](SpySheet& s) {
        ToHead(s, 0);
        ui::Edit serial = Serial(s);
        const ui::ComboBox list = Ratings(s);
        serial.SetFocus();
        serial.SetWindowText(u"6CA1234 12");
        EXPECT_EQ(serial.GetWindowText(), u"6CA1234");
        EXPECT_EQ(Rating(s), u"12");
        EXPECT_TRUE(Focused(list));
        serial.SetWindowText(u"6CA1234 1");
        // The entries that begin with 1 are "1" and "10" to "17", and the page picks "10", the
        // next of them after "1".
        EXPECT_EQ(Rating(s), u"10") << "the first entry after the first that begins with 1";

        // Enter in the list: back to the serial, all of it selected.
        ui::testing::KeyClick(list, ui::VK_RETURN);
        EXPECT_TRUE(Focused(serial));
        EXPECT_TRUE(AllSelected(serial));
        EXPECT_EQ(s.ActiveId(), 123);
        // Enter in the serial without a selection: to the list.
        serial.SetSel(-1, -1);
        serial.SetSel(3, 3);
        ui::testing::KeyClick(serial, ui::VK_RETURN);
        EXPECT_TRUE(Focused(list));
        EXPECT_EQ(s.ActiveId(), 123);
        // Enter in the serial with a selection: Next.
        ui::testing::KeyClick(list, ui::VK_RETURN);
        // Enter in the list has selected the whole serial again. Settle lets Next's enabled state
        // catch up before Enter in the serial presses it, with "10" still chosen from the paste.
        ASSERT_TRUE(AllSelected(serial));
        s.Settle();
        ui::testing::KeyClick(serial, ui::VK_RETURN);
        EXPECT_EQ(s.ActiveId(), 122);
        EXPECT_EQ(NewOps(), (std::vector<Op>{SerialOp(0, 0, "6CA1234"), RatingOp(0, 0, 10)}));
    });
}

// Each pass on page 122 has the current head checked; heads already done show text 239 and the
// rest show 240. Next sends one read (code 28), and Next stays disabled until a serial is typed.
// Heads 2 and 3 take "6W". After head 5 a box with text 410, owned by page 123, comes up and the
// sheet returns to page 101.
TEST_F(VRatingPages, EveryHeadInTurnThenBackToTheMainPage) {
    Run([&](SpySheet& s) {
        s.SetReturnPage(101);
        s.GotoPage(122);
        for (int head = 0; head < 6; ++head) {
            SCOPED_TRACE(head);
            ASSERT_EQ(s.ActiveId(), 122);
            const ui::Dialog& list = *s.FindPage(122);
            for (int h = 0; h < 6; ++h) {
                EXPECT_EQ(HeadOption(s, h).GetCheck(), h == head ? ui::BST_CHECKED : ui::BST_UNCHECKED) << h;
                EXPECT_EQ(list.GetDlgItem(kFirstHeadStatus + h).GetWindowText(), LangText(h < head ? 239 : 240)) << h;
            }
            PressNext(s);
            ASSERT_EQ(s.ActiveId(), 123);
            EXPECT_EQ(NewOps(), (std::vector<Op>{{28, HexBytes("00 00 80 16 00 00 00 00")}}));
            // Back only, an empty serial, until the user types.
            s.Settle();
            EXPECT_TRUE(s.BackEnabled());
            EXPECT_FALSE(s.NextEnabled());
            EXPECT_EQ(Serial(s).GetWindowText(), u"");
            Serial(s).SetFocus();
            ui::testing::TypeText(Serial(s), head / 2 == 1 ? u"6W" : u"6C");
            s.Settle();
            EXPECT_TRUE(s.NextEnabled());
            ui::testing::TypeText(Serial(s), u"A1234");
            if (head == 5) Answer(ModalAnswer::Ok());
            PressNext(s);
            EXPECT_EQ(NewOps().size(), 2u);
        }
        EXPECT_EQ(s.ActiveId(), 101);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(410));
        EXPECT_EQ(Boxes()[0].owner.widget(), s.FindPage(123)->widget());
    });
}

// Under the value this Run is given, page 122 hides four of the head controls and shows 1014. A
// refused read keeps the page with message 223, and only four heads are walked.
TEST_F(VRatingPages, FourHeadsWithoutFFAndFailuresKeepThePage) {
    Run(
        [&](SpySheet& s) {
            s.GotoPage(122);
            const ui::Dialog& list = *s.FindPage(122);
            for (const int id : {1015, 1016, 1005, 1006}) EXPECT_FALSE(list.GetDlgItem(id).IsWindowVisible()) << id;
            EXPECT_TRUE(list.GetDlgItem(1014).IsWindowVisible());

            // A failed read: its message, page 122 stays.
            sim().QueueAnswer(28, 7, Refusal(1));
            Answer(ModalAnswer::Ok());
            PressNext(s);
            EXPECT_EQ(s.ActiveId(), 122);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, LangText(223, 1));

            for (int head = 0; head < 4; ++head) {
                ToHead(s, head);
                Serial(s).SetWindowText(head / 2 == 1 ? u"6WA1234" : u"6CA1234");
                if (head == 1) {
                    // The serial goes out, the rating is refused: both again.
                    sim().QueueAnswer(49, 52, Refusal(7));
                    Answer(ModalAnswer::Ok());
                    PressNext(s);
                    EXPECT_EQ(s.ActiveId(), 123);
                    EXPECT_EQ(Boxes().back().text, LangText(221, 7));
                    EXPECT_EQ(NewOps().size(), 2u);
                }
                // Head 3 is the last of four, so its Next brings the completion box.
                if (head == 3) Answer(ModalAnswer::Ok());
                PressNext(s);
                EXPECT_EQ(NewOps().size(), 2u);
            }
            EXPECT_EQ(s.ActiveId(), 101) << "four heads are all";
            EXPECT_EQ(Boxes().back().text, LangText(410));
        },
        0x40000000);
}

// In demo mode each head arrives with a sample serial and rating, with Next already enabled, and
// no request reaches the simulator.
TEST_F(VRatingPages, DemoPresetsAndSampleSerials) {
    app_.SetDemo();
    Run([&](SpySheet& s) {
        const std::u16string serials[] = {u"6CA1234", u"6CA1234", u"6WA1234", u"6WA1234", u"6CA1234", u"6CA1234"};
        const char16_t* ratings[] = {u"6", u"6", u"9", u"9", u"12", u"12"};
        for (int head = 0; head < 6; ++head) {
            ToHead(s, head);
            s.Settle();
            EXPECT_TRUE(s.NextEnabled());
            EXPECT_EQ(Serial(s).GetWindowText(), serials[head]);
            EXPECT_EQ(Rating(s), ratings[head]);
            PressBack(s);
        }
    });
    EXPECT_TRUE(NewOps().empty());
}

}  // namespace
}  // namespace servicetool::testing
