// Where the printer page's Next leads for each answer of the printer, the
// printer list's own cases, the list page's sending errors and the demo road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/app.h"
#include "ui/modal.h"
#include "ui/hooks.h"
#include "ui_testing/ui_testing.h"
#include "wizard_fixture.h"

namespace fwupdate::testing {
namespace {

using ui::ID_WIZBACK;
using ui::ID_WIZFINISH;
using ui::ID_WIZNEXT;
using ui::IDCANCEL;

constexpr std::u16string_view kBusy = u"The printer is operating.\nAfter the operation stops, press \"Next\".";
constexpr std::u16string_view kConnection =
    u"Check Connection and try again.\nThe wizard starts from the beginning of Firmware Update.\n\nIf another "
    u"Communication Error occurs, the printer needs to be restarted.\nTurn the Printer OFF and ON and try again.";
constexpr std::u16string_view kUnexpected =
    u"An unexpected error has occurred.\n\nRestart the application and try again.\n\nIf that does not work, "
    u"please contact your dealer or us.";
constexpr std::u16string_view kFailedToOperate =
    u"The printer has failed to operate.\n\nRestart the printer and try again.\n\nIf that does not work, please "
    u"contact your dealer or us.";
constexpr std::u16string_view kSettingFailed =
    u"The printer setting change has failed.\n\nRestart the printer and try again.\n\nIf that does not work, "
    u"please contact your dealer or us.";
constexpr std::u16string_view kCurrent = u"The version is already VFX data or above.\nNo Update is necessary.";
constexpr std::u16string_view kSelectPackage = u"Select the QZK-8n VFX file.";

constexpr std::uint16_t kStatusRequest = 22;
constexpr std::uint16_t kVersionsRequest = 27;
constexpr std::uint16_t kInformationRequest = 108;
constexpr std::uint16_t kInformationAnswer = 60;

// The item codes of one request each.
using Requests = std::vector<std::vector<std::uint16_t>>;
const std::vector<std::uint16_t> kInformation{kStatusRequest, kInformationRequest};
const std::vector<std::uint16_t> kVersions{kStatusRequest, kVersionsRequest};

// The printer's information answer (status word, 18-byte product code,
// 18-byte serial number, 6-byte MAC address) from a busy printer of the
// supported model: the status word alone decides.
std::vector<std::uint8_t> BusyInformation() {
    std::vector<std::uint8_t> answer(46, 0);
    answer[3] = 14;
    std::copy_n(kSupportedCode, std::char_traits<char>::length(kSupportedCode), answer.begin() + 4);
    return answer;
}

// Ctrl and Shift held while a test presses a button.
struct HeldKeys {
    explicit HeldKeys(bool held) {
        if (held) ui::SetAsyncKeyStateForTesting(ui::kTestControl | ui::kTestShift);
    }
    ~HeldKeys() { ui::SetAsyncKeyStateForTesting(-1); }
};

// Passes every modal on to the test's queue, noting whether the wait cursor
// showed when a message box came.
class CursorAtBox : public ui::ModalHook {
public:
    CursorAtBox() : previous_(ui::SetModalHook(this)) {}
    ~CursorAtBox() override { ui::SetModalHook(previous_); }
    std::optional<ui::ModalAnswer> Answer(const ui::ModalRequest& request) override {
        if (request.kind == ui::ModalKind::MessageBox) waiting = ui::WaitCursorDepth() > 0;
        return previous_->Answer(request);
    }
    bool waiting = false;

private:
    ui::ModalHook* previous_;
};

// What the sheet shows after a Next: the page, the box (empty: none), the
// result text on the finish page, and the buttons that end up enabled.
struct Outcome {
    int page;
    std::u16string box;
    std::u16string result;
    bool back, next, finish, cancel;
};

void ExpectOutcome(SpySheet& sheet, const Outcome& want, const std::u16string& box) {
    sheet.Settle();
    EXPECT_EQ(sheet.ActiveId(), want.page);
    EXPECT_EQ(box, want.box);
    if (want.page == kFinishPage) {
        EXPECT_EQ(sheet.Text(1005), want.result);
    }
    EXPECT_EQ(sheet.Enabled(ID_WIZBACK), want.back);
    EXPECT_EQ(sheet.Enabled(ID_WIZNEXT), want.next);
    EXPECT_EQ(sheet.Enabled(ID_WIZFINISH), want.finish);
    EXPECT_EQ(sheet.GetDlgItem(IDCANCEL).IsWindowEnabled(), want.cancel);
}

class RoutesTest : public WizardTest {
protected:
    // Next on the printer page (with Ctrl and Shift held when `held`); the
    // box it showed, answered with OK.
    std::u16string NextOnPrinterPage(SpySheet& sheet, bool expectBox, bool held = false) {
        const std::size_t before = ui::testing::Modals().Records().size();
        if (expectBox) ui::testing::Answer(ui::ModalAnswer::Ok());
        CursorAtBox cursor;
        {
            const HeldKeys keys(held);
            sheet.Next();
        }
        if (expectBox) {
            EXPECT_TRUE(cursor.waiting) << "the box shows under the wait cursor";
        }
        EXPECT_EQ(ui::WaitCursorDepth(), 0);
        return ui::testing::Modals().Records().size() > before ? LastBoxText() : std::u16string();
    }

    // A Next sent to the printer page (not clicked: the button may be
    // disabled) keeps the page, asks the printer nothing and shows no box.
    void ExpectSentNextIgnored(SpySheet& sheet) {
        const std::size_t boxes = ui::testing::Modals().Records().size();
        ui::testing::SendClicked(sheet, ID_WIZNEXT);
        EXPECT_EQ(sheet.ActiveId(), kSelectPrinterPage);
        EXPECT_TRUE(NewRequests().empty());
        EXPECT_EQ(ui::testing::Modals().Records().size(), boxes);
    }
};

TEST_F(RoutesTest, FromThePrinterPageByThePrintersAnswer) {
    const struct {
        const char* name;
        std::function<void(RoutesTest&)> setUp;
        bool held;
        Outcome want;
        Requests requests;  // what reached the printer at Next
    } cases[] = {
        {"another model",
         [](RoutesTest& t) { t.sim().WithPrinter([](auto& m) { m.state.digits18Code = "KQZ8ANBJ2000053000"; }); },
         false, {kSelectPrinterPage, u"Not supported by this model.", {}, true, false, false, true},
         {kInformation}},
        {"another model, Ctrl and Shift held",
         [](RoutesTest& t) { t.sim().WithPrinter([](auto& m) { m.state.digits18Code = "KQZ8ANBJ2000053000"; }); },
         true, {kListPage, {}, {}, true, true, false, true}, {kVersions}},
        {"information answer with status 14 (busy)",
         [](RoutesTest& t) { t.sim().QueueAnswer(kInformationRequest, kInformationAnswer, BusyInformation()); },
         false, {kSelectPrinterPage, std::u16string(kBusy) + u" (14)", {}, true, true, false, true}, {kInformation}},
        {"versions answer with status 14 (busy)",
         [](RoutesTest& t) { t.sim().WithPrinter([](auto& m) { m.switches.versionsStatus = 14; }); }, false,
         {kSelectPrinterPage, std::u16string(kBusy) + u" (14)", {}, true, true, false, true},
         {kInformation, kVersions}},
        {"no echo", [](RoutesTest& t) { t.world_.SetEchoes({}); }, false,
         {kFinishPage, {}, std::u16string(kConnection), false, true, false, true}, {}},
        {"versions answer with status 6", [](RoutesTest& t) { t.sim().WithPrinter([](auto& m) {
             m.switches.versionsStatus = 6; }); },
         false, {kFinishPage, {}, std::u16string(kFailedToOperate), false, true, false, true},
         {kInformation, kVersions}},
        {"versions answer with status 7", [](RoutesTest& t) { t.sim().WithPrinter([](auto& m) {
             m.switches.versionsStatus = 7; }); },
         false, {kFinishPage, {}, std::u16string(kSettingFailed), false, true, false, true},
         {kInformation, kVersions}},
        {"all current",
         [](RoutesTest& t) {
             t.SetPrinterVersions({{0x0100, 0x01010000}, {0x0200, 0x01010000}, {0x0201, 0x01010000},
                                   {0x0202, 0x01010000}, {0x0300, 0x01010000}, {0x0500, 0x01020000},
                                   {0x0600, 0x01010000}, {0x0601, 0x01010000}, {0x0602, 0x01010000},
                                   {0x0603, 0x01010000}, {0x0604, 0x01010000}, {0x0605, 0x01010000},
                                   {0x0700, 0x01010000}});
         },
         false, {kFinishPage, {}, std::u16string(kCurrent), false, false, true, false}, {kInformation, kVersions}},
        // Last: the simulator does not listen again.
        {"not listening", [](RoutesTest& t) { t.sim().StopListening(); }, false,
         {kFinishPage, {}, std::u16string(kUnexpected), false, true, false, true}, {}},
    };
    const std::u16string path = WritePackage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh printer for each case.
        sim().SetStatusWord(0);
        sim().WithPrinter([](qzsim::PrinterModel& m) {
            m.state.digits18Code = kSupportedCode;
            m.switches.versionsStatus.reset();
        });
        world_.SetEchoes({{world_.SimulatorAddress()}});
        Run([&](SpySheet& sheet) {
            ToPrinterPage(sheet, path);
            c.setUp(*this);  // on the printer page, its list made
            NewRequests();
            const std::u16string box = NextOnPrinterPage(sheet, !c.want.box.empty(), c.held);
            ExpectOutcome(sheet, c.want, box);
            EXPECT_EQ(NewRequests(), c.requests);
            if (c.want.page == kSelectPrinterPage && !c.want.next) {
                // A Next sent while the page offers Back alone asks the
                // printer nothing and shows nothing; Re-search offers it
                // again, and it asks again.
                ExpectSentNextIgnored(sheet);
                sheet.ClickControl(1002);
                sheet.Settle();
                EXPECT_TRUE(sheet.Enabled(ID_WIZNEXT));
                EXPECT_EQ(NextOnPrinterPage(sheet, true), c.want.box);
                EXPECT_EQ(NewRequests(), c.requests);
            }
            if (c.want.page == kFinishPage && c.want.next) {
                // Next after a failure starts over with the path kept.
                sheet.Next();
                EXPECT_EQ(sheet.ActiveId(), kSelectFilePage);
                EXPECT_EQ(sheet.Text(1031), path);
            }
        });
    }
}

TEST_F(RoutesTest, WithoutAPrinterOnlyBackAndCtrlShiftResearchSwitchesToTheVirtualPrinter) {
    world_.SetEchoes({});  // the one printer does not answer: not listed
    const std::u16string path = WritePackage();
    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        EXPECT_TRUE(sheet.Text(1001).empty());
        EXPECT_TRUE(sheet.Enabled(ID_WIZBACK));
        EXPECT_FALSE(sheet.Enabled(ID_WIZNEXT));
        // No printer: Next asks nothing, however it comes.
        NewRequests();
        ExpectSentNextIgnored(sheet);

        // Re-search alone finds nothing new; with Ctrl and Shift it is demo.
        sheet.ClickControl(1002);
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(1)}));
        EXPECT_FALSE(app_.IsDemo());
        {
            const HeldKeys keys(true);
            sheet.ClickControl(1002);
        }
        EXPECT_EQ(sheet.Settle(), (std::vector<Posted>{At(3)}));
        EXPECT_TRUE(app_.IsDemo());
        ui::ComboBox list(sheet.Active().GetDlgItem(1001).widget());
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetLBText(0), u"Virtual printer");
        EXPECT_EQ(list.GetCurSel(), 0);
        NewRequests();
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kListPage);
        EXPECT_TRUE(NewRequests().empty());
    });
}

TEST_F(RoutesTest, AVanishedSelectionLeavesNothingSelectedAndNextUsesTheOldName) {
    // A second printer on an address of its own, with no simulator behind it.
    const std::string office = qzsim::NextTestAddress();
    world_.Add({u"QZK-8n Office", u"Kestova QZK-8n", u"IP_office", qz::Utf8ToUtf16(office), {}});
    world_.SetEchoes({{world_.SimulatorAddress()}, {office}});
    const std::u16string path = WritePackage();
    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        ui::ComboBox list(sheet.Active().GetDlgItem(1001).widget());
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetLBText(0), kLanQueue);  // sorted
        list.SetCurSel(1);
        sheet.Active().SendMessage(ui::WM_COMMAND, ui::MakeWParam(1001, ui::CBN_SELCHANGE), 1001);
        EXPECT_EQ(sheet.SelectPrinterPage().QueueName(), u"QZK-8n Office");

        // The office printer goes away; the list keeps no selection.
        world_.SetEchoes({{world_.SimulatorAddress()}});
        sheet.ClickControl(1002);
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetCurSel(), -1);
        EXPECT_EQ(sheet.SelectPrinterPage().QueueName(), u"QZK-8n Office");
        NewRequests();
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), kConnection);
        EXPECT_TRUE(NewRequests().empty());  // nothing reached the simulator
    });
}

TEST_F(RoutesTest, SendingErrorsOnTheListPage) {
    const std::u16string path = WritePackage();
    // A busy printer at the status query keeps the page; nothing is sent.
    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        NewRequests();
        sim().SetStatusWord(14);
        ui::testing::Answer(ui::ModalAnswer::Ok());
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kListPage);
        EXPECT_EQ(LastBoxText(), std::u16string(kBusy) + u" (14)");
        EXPECT_EQ(NewRequests(), (std::vector<std::vector<std::uint16_t>>{{22}}));
        sim().SetStatusWord(0);
    });
    // The update itself refused with status 6: the pass ends with 159.
    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        sim().QueueAnswer(22, 48, std::vector<std::uint8_t>(16, 0));  // the status query passes
        sim().SetStatusWord(6);
        sheet.Next();
        EXPECT_EQ(sheet.ActiveId(), kFinishPage);
        EXPECT_EQ(sheet.Text(1005), kFailedToOperate);
        sim().SetStatusWord(0);
    });
}

TEST_F(RoutesTest, APackageWhosePartLiesOutsideTheFileEndsThePassAsADamagedPackage) {
    // The main part's size runs past the end of the file; the checked area
    // does not cover the header word, so the package is accepted and listed.
    firmware::testing::VfxRecipe recipe = PackageRecipe();
    recipe.words = {{firmware::kFirmwareComponents[0].sizeWord, 0xFFFFFFFF}};
    const std::u16string path = WritePackage(recipe);
    Run([&](SpySheet& sheet) {
        ToPrinterPage(sheet, path);
        sheet.Next();
        ASSERT_EQ(sheet.ActiveId(), kListPage);
        NewRequests();
        const std::size_t boxes = ui::testing::Modals().Records().size();
        sheet.Next();
        ExpectOutcome(sheet, {kFinishPage, {}, std::u16string(kSelectPackage), false, true, false, true}, {});
        EXPECT_EQ(ui::testing::Modals().Records().size(), boxes);  // no retry box
        EXPECT_EQ(NewRequests(), Requests{{kStatusRequest}});     // no part reached the printer
        // Next leads back to the package page, the path kept.
        sheet.Next();
        sheet.Settle();
        EXPECT_EQ(sheet.ActiveId(), kSelectFilePage);
        EXPECT_EQ(sheet.Text(1031), path);
    });
}

TEST_F(RoutesTest, DemoUpdatesFromTheFixedVersionsWithoutTraffic) {
    app_.SetDemo();
    const struct {
        std::uint32_t version;
        int listPage;
        std::u16string result;
    } cases[] = {
        {0x01010000, kListPage, u"Firmware is successfully updated."},
        {0x00010000, kFinishPage, std::u16string(kCurrent)},
    };
    for (const auto& c : cases) {
        firmware::testing::VfxRecipe recipe = PackageRecipe();
        recipe.versions.fill(c.version);
        const std::u16string path = WritePackage(recipe, "demo.vfx");
        NewRequests();
        Run([&](SpySheet& sheet) {
            ToPrinterPage(sheet, path);
            EXPECT_EQ(sheet.Text(1001), u"Virtual printer");
            sheet.Next();
            ASSERT_EQ(sheet.ActiveId(), c.listPage);
            if (c.listPage == kListPage) {
                std::u16string six;
                for (int i = 0; i < 6; ++i) six += u"0.01.0000 -> 1.01.0000\r\n";
                EXPECT_EQ(sheet.Text(1011), u"\r\n" + six);
                sheet.Next();
                ASSERT_EQ(sheet.ActiveId(), kRestartPage);
                sheet.ClickControl(1027);
                sheet.Next();
            }
            ASSERT_EQ(sheet.ActiveId(), kFinishPage);
            EXPECT_EQ(sheet.Text(1005), c.result);
        });
        EXPECT_TRUE(NewRequests().empty());
    }
}

}  // namespace
}  // namespace fwupdate::testing
