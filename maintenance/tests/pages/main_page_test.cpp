// The main page on a machine with printers of every kind: the list of
// supported printers, the IP item that only a local printer offers, Next to
// each procedure's first page, the return to the page, demo mode through
// Search, the scrolled panel of procedures and its keys.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bidi_testing/usb_sim_fixture.h"
#include "maintenance/pages/main_page.h"
#include "maintenance/pages/main_page_ids.h"
#include "maintenance/src/sheet.h"
#include "platform/clock.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/usb.h"
#include "printers_testing/printer_world.h"
#include "test_app.h"
#include "ui/hooks.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"
#include "win/regtypes.h"

namespace servicetool::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ui::testing::ProcessEventsUntil;

// Drives the maintenance program's main page inside a running sheet against a simulated printer
// world, and checks what the page lists, enables and opens. MainPageTest builds the world: it sets
// administrator rights, plugs one simulated USB device, then adds spooler queues of supported,
// unsupported and file-output kinds. OnSheet makes the sheet the app's main window and runs each
// test's body from the modal hook before DoModal returns. The helpers read the printer combo box,
// the procedure check boxes on the scrolled panel and the sheet's buttons. ButtonsSheet records
// every wizard-button value it is given, so tests can check their order.
constexpr char16_t kQzk[] = u"Kestova QZK-8n";
const Bytes kRecognised{0, 0, 0, 0};  // "KsHepCheck": the language monitor knows the printer

// One combo-box row as the tests compare it: the shown text and the item data read back as 32-bit
// flags. The defaulted == lets whole lists be compared with EXPECT_EQ.
struct Entry {
    std::u16string name;
    std::uint32_t flags;
    bool operator==(const Entry&) const = default;
};

// gtest calls this to print an Entry in a failure message, as the UTF-8 name followed by the flags
// in hexadecimal.
void PrintTo(const Entry& e, std::ostream* os) { *os << qz::Utf16ToUtf8(e.name) << "/0x" << std::hex << e.flags; }

// The list expected from World::Printers, in the order shown. The other model's queue and the
// FileOutput queue of the supported model are left out.
const std::vector<Entry> kListed = {{u"LAN", 0x20000100}, {u"shop a", 0x40000100}, {u"Shop B", 0x40000100}};
// Demo mode lists this in place of the machine's printers.
const std::vector<Entry> kVirtualOnly = {{u"Virtual printer", 0x40000100}};

// The program's sheet, noting the wizard-button flags it applies.
class ButtonsSheet : public CRuloSheet {
public:
    // Hooks the wizard-buttons message, records the flags, then passes the message to default
    // handling so the buttons still change on screen.
    ButtonsSheet() {
        OnMessage(ui::PSM_SETWIZBUTTONS, [this](ui::WPARAM, ui::LPARAM flags) {
            applied.push_back(static_cast<unsigned>(flags));
            return Default();
        });
    }
    // Flag values in the order they were sent, from the sheet's creation on; tests compare the
    // whole vector or a slice of it.
    std::vector<unsigned> applied;
};

// The machine of the main page's tests and a sheet to run on it.
class MainPageTest : public ::testing::Test {
protected:
    // Empty gives no printers at all. WithUnreachable adds a supported network queue at an address
    // nothing answers on.
    enum class World { Empty, Printers, WithUnreachable };

    // The world's printers: none, or supported and unsupported ones; with a
    // supported network printer that answers no echo, every listing waits
    // for its echo.
    void MakeWorld(World world = World::Printers) {
        // Set before the early return, so even the empty world runs as administrator.
        world_.SetAdministrator(true);
        if (world == World::Empty) return;
        // Held in usb_ until the fixture is destroyed.
        usb_ = QzBidi::testing::PlugUsbPrinter(world_.Simulator());
        // Two supported USB queues, one network queue pointing at the simulator's address, and two
        // queues the page must leave out: another model and a file-output port of the supported
        // model.
        world_.Add({
            {u"LAN", kQzk, u"IP_lan", qz::Utf8ToUtf16(world_.SimulatorAddress()), std::nullopt},
            {u"shop a", kQzk, u"USB001", u"", kRecognised},  // the simulator's USB device
            {u"Shop B", kQzk, u"USB002", u"", kRecognised},
            {u"Other model", u"Kestova Model 01", u"USB003", u"", kRecognised},
            {u"Kestova QZK-8n FileOutput", kQzk, u"QZK8nFPort:", u"", kRecognised},
        });
        // Listing waits on this queue's echo, which is why the test that uses it scales time down.
        if (world == World::WithUnreachable) world_.Add({u"Far", kQzk, u"IP_far", u"127.1.2.3", std::nullopt});
    }

    // Runs `f` on the running sheet; the sheet's result (Cancel unless `f`
    // ended it otherwise).
    int OnSheet(const std::function<void(CRuloSheet&, CMainPage&)>& f) {
        app_.SetMainWnd(sheet_.get());  // as the program makes it
        // The body runs once the sheet is modal, so its pages exist and FindPage works. Any sheet
        // still running afterwards is cancelled, so DoModal returns and the test cannot hang.
        ui::testing::WhenModal([&](ui::Dialog&) {
            f(*sheet_, Page());
            if (sheet_->IsModalRunning()) sheet_->EndDialog(ui::IDCANCEL);
        });
        // Blocks until the sheet closes and returns Cancel, or whatever result the body's
        // EndDialog or Cancel click gave.
        return sheet_->DoModal();
    }

    // Looks the main page up by its id; the static_cast assumes that page is a CMainPage.
    CMainPage& Page() { return *static_cast<CMainPage*>(sheet_->FindPage(kMainPageId)); }
    ui::ComboBox List() { return ui::ComboBox(Page().GetDlgItem(kPrinterList).widget()); }
    ui::Button Option(int id) { return ui::Button(Page().Panel().GetDlgItem(id).widget()); }

    // Reads every row together with its item data, the flags the page stored for that printer.
    std::vector<Entry> Entries() {
        ui::ComboBox list = List();
        std::vector<Entry> entries;
        for (int i = 0; i < list.GetCount(); ++i) {
            entries.push_back({list.GetLBText(i), static_cast<std::uint32_t>(list.GetItemData(i))});
        }
        return entries;
    }
    std::u16string Selected() {
        ui::ComboBox list = List();
        // No selection gives an empty string rather than failing.
        return list.GetCurSel() >= 0 ? list.GetLBText(list.GetCurSel()) : u"";
    }
    // The user picks `name` from the list.
    void Choose(const std::u16string& name) {
        ui::ComboBox list = List();
        // SelectString changes the selection without raising the CBN_SELCHANGE a user's pick
        // would, so that notification is sent by hand. If the name is not listed, the assert
        // returns from the helper before the notification is sent.
        ASSERT_GE(list.SelectString(-1, name), 0);
        Page().SendMessage(ui::WM_COMMAND, ui::MakeWParam(kPrinterList, ui::CBN_SELCHANGE), kPrinterList);
    }
    // The user checks one procedure; 0 leaves none checked.
    void Check(int button) {
        // Assumes the option ids run contiguously from head replacement to humidification. Every
        // other box is cleared first, so the page sees exactly one choice.
        for (int id = kOptionHeadReplacement; id <= kOptionHumidification; ++id) {
            if (id != button) Option(id).SetCheck(ui::BST_UNCHECKED);
        }
        if (button != 0) Option(button).SetCheck(ui::BST_CHECKED);
        // Verifies that every box holds the intended state before the test goes on.
        for (int id = kOptionHeadReplacement; id <= kOptionHumidification; ++id) {
            ASSERT_EQ(Option(id).GetCheck(), id == button ? ui::BST_CHECKED : ui::BST_UNCHECKED) << id;
        }
    }
    int ActiveId() {
        const ui::PropertyPage* page = sheet_->GetActivePage();
        // Gives -1 when no page is active.
        return page != nullptr ? page->templateId() : -1;
    }
    // Next once the delayed buttons have shown it.
    void Next() {
        // Next is enabled later by a timer after activation, so this waits for it before clicking.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(ui::ID_WIZNEXT); }));
        ui::testing::Click(sheet_->GetDlgItem(ui::ID_WIZNEXT));
    }
    bool Enabled(int sheetButton) { return sheet_->GetDlgItem(sheetButton).IsWindowEnabled(); }
    std::u16string CancelText() { return sheet_->GetDlgItem(ui::IDCANCEL).GetWindowText(); }
    // Vertical scroll position of the procedure panel, 0 at its top.
    int PanelPosition() { return Page().Panel().GetScrollPos(ui::SB_VERT); }

    printers_testing::PrinterWorld world_;
    std::unique_ptr<qzsim::UsbPrinterDevice> usb_;
    TestApp app_;
    // Made with the fixture, before each test's MakeWorld; every page is found through it.
    std::unique_ptr<ButtonsSheet> sheet_ = std::make_unique<ButtonsSheet>();
};

// The language monitor no longer knows the printer, so it is not offered.
void Unrecognise(const std::u16string& queue) {
    // Overwrites the printer data value that the world set to kRecognised, so the next listing
    // treats the queue as unknown. If the queue cannot be opened, the helper returns.
    win::PRINTER_DEFAULTSW defaults;
    defaults.DesiredAccess = win::PRINTER_ALL_ACCESS;
    win::HANDLE handle = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(queue.c_str(), &handle, &defaults));
    const Bytes unknown{1, 0, 0, 0};
    EXPECT_EQ(win::SetPrinterDataW(handle, u"KsHepCheck", win::REG_BINARY, unknown.data(),
                                   static_cast<win::DWORD>(unknown.size())),
              0u);
    // Reached even when the write's expectation fails, because EXPECT does not return.
    win::ClosePrinter(handle);
}

TEST_F(MainPageTest, FirstActivationListsTheSupportedPrinters) {
    // The scale stays in effect until fast leaves scope at the end of the test.
    const qz::ScopedTimeScale fast(0.1);  // the unreachable printer's echo
    MakeWorld(World::WithUnreachable);
    OnSheet([&](CRuloSheet&, CMainPage& page) {
        // The queue Far is missing even though it is the supported model, just like every
        // unsupported queue.
        EXPECT_EQ(Entries(), kListed);
        EXPECT_EQ(Selected(), u"LAN");
        // A network printer offers no IP address setting.
        EXPECT_FALSE(Option(kOptionIpAddress).IsWindowEnabled());
        EXPECT_FALSE(page.Panel().GetDlgItem(kIpAddressDescription).IsWindowEnabled());
        // Next at once from the printer's kind, all off from the activation,
        // then Next from the timer.
        EXPECT_TRUE(ProcessEventsUntil([&] { return sheet_->applied.size() >= 3; }));
        // The exact order of the three flag values recorded since the sheet was made.
        EXPECT_EQ(sheet_->applied, (std::vector<unsigned>{2, 0, 2}));
        EXPECT_TRUE(Enabled(ui::ID_WIZNEXT));
        EXPECT_FALSE(Enabled(ui::ID_WIZBACK));
        // On the main page the cancel button reads Close; the procedure pages set it back to
        // Cancel.
        EXPECT_EQ(CancelText(), u"Close");
        EXPECT_TRUE(Enabled(ui::IDCANCEL));
        // With nothing chosen before, head replacement is checked and the panel starts at its top.
        EXPECT_EQ(Option(kOptionHeadReplacement).GetCheck(), ui::BST_CHECKED);
        EXPECT_EQ(PanelPosition(), 0);
    });
    // Checked after DoModal has returned.
    EXPECT_TRUE(world_.Simulator().Jobs().empty()) << "listing asks no printer";
}

TEST_F(MainPageTest, OnlyALocalPrinterOffersTheIpAddress) {
    MakeWorld();
    OnSheet([&](CRuloSheet& sheet, CMainPage& page) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(ui::ID_WIZNEXT); }));
        // Next is disabled by hand, and the test waits for that, so the later enable can only come
        // from the choice.
        sheet.SetWizardButtons(0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Enabled(ui::ID_WIZNEXT); }));
        Choose(u"shop a");
        EXPECT_TRUE(Option(kOptionIpAddress).IsWindowEnabled());
        EXPECT_TRUE(page.Panel().GetDlgItem(kIpAddressDescription).IsWindowEnabled());
        // The enable is posted, so one pass of events is needed before Next shows.
        ui::testing::ProcessEvents();
        EXPECT_TRUE(Enabled(ui::ID_WIZNEXT)) << "a choice posts Next at once";

        // The IP option is checked first, so switching to the network printer must both disable it
        // and move the check to head replacement.
        Check(kOptionIpAddress);
        Choose(u"LAN");
        EXPECT_FALSE(Option(kOptionIpAddress).IsWindowEnabled());
        EXPECT_EQ(Option(kOptionIpAddress).GetCheck(), ui::BST_UNCHECKED);
        EXPECT_EQ(Option(kOptionHeadReplacement).GetCheck(), ui::BST_CHECKED);
    });
}

TEST_F(MainPageTest, NextOpensTheChosenProceduresFirstPage) {
    MakeWorld();
    // Each procedure box paired with the page id that Next must open. The last row, 0 for no box
    // checked, opens the same page as 1051.
    const struct {
        int button;
        int page;
    } table[] = {{1052, 112}, {1053, 159}, {1050, 156}, {1047, 120}, {1045, 122}, {1054, 131},
                 {1055, 147}, {1048, 144}, {1049, 145}, {1051, 103}, {0, 103}};
    OnSheet([&](CRuloSheet& sheet, CMainPage&) {
        for (const auto& row : table) {
            // Each row starts back on the main page with the return page cleared, so the check
            // below shows what this Next set.
            sheet.GotoPage(kMainPageId);
            ASSERT_EQ(ActiveId(), kMainPageId);
            EXPECT_EQ(CancelText(), u"Close");
            sheet.SetReturnPage(-1);
            Check(row.button);
            Next();
            EXPECT_EQ(ActiveId(), row.page) << row.button;
            // The background page and the platen-rolling pre-check take the
            // origin over and clear it.
            if (row.page != 112 && row.page != 131) {
                EXPECT_EQ(sheet.GetReturnPage(), kMainPageId) << row.button;
            }
            EXPECT_EQ(CancelText(), u"Cancel") << row.button;
            // With no choice made, the first entry LAN is the printer handed to the procedure,
            // with its flags from kListed.
            EXPECT_EQ(sheet.Requests().GetPrinterName(), u"LAN");
            EXPECT_EQ(sheet.Requests().GetPrinterFlags(), 0x20000100u);
        }
    });
    // Opening any of these first pages sends nothing to the printer.
    EXPECT_TRUE(world_.Simulator().Jobs().empty());
}

TEST_F(MainPageTest, TheIpAddressStartsFromTheMethodReadOverUsb) {
    MakeWorld();
    OnSheet([&](CRuloSheet& sheet, CMainPage&) {
        // The IP option needs a local printer, so a USB queue is chosen.
        Choose(u"shop a");
        Check(kOptionIpAddress);
        Next();
        EXPECT_EQ(ActiveId(), 142);
        const std::vector<qzsim::RecordedJob> jobs = world_.Simulator().Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].transport, "usb");
        ASSERT_FALSE(jobs[0].items.empty());
        // Only the code of the job's last item is checked.
        EXPECT_EQ(jobs[0].items.back().code, 77);
        EXPECT_EQ(sheet.GetReturnPage(), kMainPageId);

        // The device unplugged: the message of the code, and the page stays.
        qz::usb::Store store = qz::usb::LoadStore();
        // Every stored USB device is marked absent, so the next read cannot reach the printer.
        for (qz::usb::Device& d : store.devices) d.present = false;
        qz::usb::SaveStore(store);
        sheet.GotoPage(kMainPageId);
        sheet.SetReturnPage(-1);
        // The selection survives the return to the main page.
        EXPECT_EQ(Selected(), u"shop a");
        Check(kOptionIpAddress);
        // The OK answer is queued before Next, because the error box is modal.
        ui::testing::Answer(ui::ModalAnswer::Ok());
        Next();
        const auto& boxes = ui::testing::Modals().Records();
        ASSERT_EQ(boxes.size(), 2u);  // the sheet, then one box
        EXPECT_EQ(boxes[1].text,
                  u"Communication Error.\nCheck Connection and try again.\nIf another Communication Error occurs, the "
                  u"Printer needs to be restarted.  Reboot your PC and attempt the operation again. (1003)");
        // The box is owned by the sheet, not by the page.
        EXPECT_EQ(boxes[1].owner.widget(), sheet.widget());
        EXPECT_EQ(ActiveId(), kMainPageId);
        EXPECT_EQ(sheet.Requests().GetPrinterName(), u"shop a");
        // A failed read leaves the return page unset and the sheet on the main page showing Close.
        EXPECT_EQ(sheet.GetReturnPage(), -1);
        EXPECT_EQ(CancelText(), u"Close");
        // No second job was recorded, because the failed attempt reached no printer.
        EXPECT_EQ(world_.Simulator().Jobs().size(), 1u);
    });
    // The simulator recorded no violations during the whole run.
    EXPECT_TRUE(world_.Simulator().TakeViolations().empty());
}

TEST_F(MainPageTest, ReturningListsAgainAndAChangedPrinterClearsTheProgress) {
    MakeWorld();
    OnSheet([&](CRuloSheet& sheet, CMainPage&) {
        Choose(u"shop a");
        Check(kOptionHeadReplacement);
        Next();
        ASSERT_EQ(ActiveId(), 122);
        // Marks progress for two procedures. The values read back below as FireDone()[1] and
        // VRatingDone()[3] show the arguments are index, then value.
        sheet.Requests().SetDoneForTesting(Procedure::Fire, 1, 1);
        sheet.Requests().SetDoneForTesting(Procedure::VRating, 3, 1);

        // The same printer again keeps the progress.
        sheet.GotoPage(kMainPageId);
        EXPECT_EQ(Selected(), u"shop a");
        // Next with the same queue keeps both marks.
        Next();
        EXPECT_EQ(sheet.Requests().FireDone()[1], 1);
        EXPECT_EQ(sheet.Requests().VRatingDone()[3], 1);

        // Another one clears it; the colour and alignment presets stay.
        sheet.GotoPage(kMainPageId);
        Choose(u"Shop B");
        Next();
        EXPECT_EQ(sheet.Requests().GetPrinterName(), u"Shop B");
        EXPECT_EQ(sheet.Requests().GetPrinterFlags(), 0x40000100u);
        EXPECT_EQ(sheet.Requests().FireDone()[1], 0);
        EXPECT_EQ(sheet.Requests().VRatingDone()[3], 0);
        // ColorDone()[4] and PosDone()[4] read 1 after the change, although the test never set
        // them.
        EXPECT_EQ(sheet.Requests().ColorDone()[4], 1);
        EXPECT_EQ(sheet.Requests().PosDone()[4], 1);

        // A printer no longer offered: the first entry.
        sheet.GotoPage(kMainPageId);
        Choose(u"shop a");
        // The queue is chosen first and then unrecognised, so the remembered printer is one the
        // page no longer offers.
        Unrecognise(u"shop a");
        // Leaving and re-entering the page triggers a fresh listing.
        sheet.GotoPage(122);
        sheet.GotoPage(kMainPageId);
        EXPECT_EQ(Entries(), (std::vector<Entry>{{u"LAN", 0x20000100}, {u"Shop B", 0x40000100}}));
        // The vanished choice falls back to the first entry.
        EXPECT_EQ(Selected(), u"LAN");
    });
}

TEST_F(MainPageTest, WithoutPrintersOnlySearchAndCloseWork) {
    MakeWorld(World::Empty);
    const int result = OnSheet([&](CRuloSheet&, CMainPage& page) {
        // In the empty world the list has no rows, and the IP option stays enabled.
        EXPECT_EQ(List().GetCount(), 0);
        EXPECT_TRUE(Option(kOptionIpAddress).IsWindowEnabled());
        EXPECT_TRUE(ProcessEventsUntil([&] { return !Enabled(ui::ID_WIZNEXT); }));
        EXPECT_FALSE(Enabled(ui::ID_WIZBACK));
        // Next, however it comes, starts nothing without a printer.
        ui::testing::SendClicked(*sheet_, ui::ID_WIZNEXT);
        // The sheet is still on the main page, with no return page set.
        EXPECT_EQ(sheet_->GetActivePage(), &page);
        EXPECT_EQ(sheet_->GetReturnPage(), -1);
        // No entry reads as every kind bit: the IP choice moves away.
        Check(kOptionIpAddress);
        // A search that finds nothing still resets the checked IP option to head replacement.
        ui::testing::Click(page.GetDlgItem(kSearchButton));
        EXPECT_EQ(List().GetCount(), 0);
        EXPECT_EQ(Option(kOptionHeadReplacement).GetCheck(), ui::BST_CHECKED);
        ui::testing::ProcessEvents();
        EXPECT_FALSE(Enabled(ui::ID_WIZNEXT));
        EXPECT_FALSE(Enabled(ui::ID_WIZBACK));
        EXPECT_TRUE(Enabled(ui::IDCANCEL));
        // Close ends the modal loop directly, so OnSheet's fallback cancel does nothing here.
        ui::testing::Click(sheet_->GetDlgItem(ui::IDCANCEL));
        EXPECT_FALSE(sheet_->IsModalRunning());
    });
    // DoModal reports the cancel id.
    EXPECT_EQ(result, ui::IDCANCEL);
}

TEST_F(MainPageTest, SearchWithCtrlAndShiftShowsOnlyTheVirtualPrinter) {
    MakeWorld();
    OnSheet([&](CRuloSheet& sheet, CMainPage& page) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(ui::ID_WIZNEXT); }));
        // A plain search lists the printers again.
        ui::testing::SendClicked(page, kSearchButton);
        EXPECT_FALSE(app_.IsDemo());
        EXPECT_EQ(Entries(), kListed);

        sheet.SetWizardButtons(0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Enabled(ui::ID_WIZNEXT); }));
        // Remembers how many flags were recorded, so only the ones from this search are compared.
        const std::size_t before = sheet_->applied.size();
        // Ctrl and Shift are reported as down during this one click. The -1 right after resets
        // them, so later searches are plain.
        ui::SetAsyncKeyStateForTesting(ui::kTestControl | ui::kTestShift);
        ui::testing::SendClicked(page, kSearchButton);
        ui::SetAsyncKeyStateForTesting(-1);
        EXPECT_TRUE(app_.IsDemo());
        EXPECT_EQ(Entries(), kVirtualOnly);
        EXPECT_EQ(Selected(), u"Virtual printer");
        // Next at once, from the choice and from the search, without a delay.
        ui::testing::ProcessEvents();
        // Exactly two values arrive after the Ctrl+Shift search, both 2, and no delayed third one.
        EXPECT_EQ(std::vector<unsigned>(sheet_->applied.begin() + static_cast<std::ptrdiff_t>(before),
                                        sheet_->applied.end()),
                  (std::vector<unsigned>{2, 2}));
        EXPECT_TRUE(Enabled(ui::ID_WIZNEXT));

        // Later plain searches keep demo mode; a procedure asks no printer.
        ui::testing::SendClicked(page, kSearchButton);
        EXPECT_EQ(Entries(), kVirtualOnly);
        // The virtual printer offers the IP option.
        EXPECT_TRUE(Option(kOptionIpAddress).IsWindowEnabled());
        Check(kOptionIpAddress);
        Next();
        EXPECT_EQ(ActiveId(), 142);
        EXPECT_EQ(sheet.Requests().GetPrinterName(), u"Virtual printer");
        EXPECT_EQ(sheet.Requests().GetPrinterFlags(), 0x40000100u);
    });
    EXPECT_TRUE(world_.Simulator().Jobs().empty());
    // Neither the simulator nor the spooler's admin history saw anything.
    EXPECT_TRUE(qz::spooler::admin::History().empty());
}

TEST_F(MainPageTest, ADemoStartListsOnlyTheVirtualPrinter) {
    MakeWorld();
    // Demo mode is set before the sheet opens, so the very first listing already shows only the
    // virtual printer.
    app_.SetDemo();
    OnSheet([&](CRuloSheet&, CMainPage&) { EXPECT_EQ(Entries(), kVirtualOnly); });
}

TEST_F(MainPageTest, ThePanelScrollsInsideItsFrame) {
    MakeWorld();
    OnSheet([&](CRuloSheet& sheet, CMainPage& page) {
        CMainPanelDlg& panel = page.Panel();
        // The frame and panel rectangles are both converted to page client coordinates before
        // their placement is compared.
        ui::Rect frame = page.GetDlgItem(kPanelFrame).GetWindowRect();
        page.ScreenToClient(frame);
        ui::Rect placed = panel.GetWindowRect();
        page.ScreenToClient(placed);
        EXPECT_EQ(placed, frame);
        ui::ScrollInfo info;
        ASSERT_TRUE(panel.GetScrollInfo(ui::SB_VERT, info));
        EXPECT_EQ(info.nMin, 0);
        EXPECT_GT(info.nMax, frame.Height()) << "the panel is taller than its frame";
        // nPage equals the frame height, so the furthest position is nMax - nPage, kept as bottom.
        EXPECT_EQ(static_cast<int>(info.nPage), frame.Height());
        EXPECT_EQ(info.nPos, 0);
        const int bottom = info.nMax - static_cast<int>(info.nPage);
        // At the bottom the last description shows whole.
        const auto inPanel = [&](int id) {
            ui::Rect r = panel.GetDlgItem(id).GetWindowRect();
            panel.ScreenToClient(r);
            return r;
        };
        EXPECT_LE(inPanel(1062).bottom, info.nMax);
        // After scrolling to the bottom, description 1062 lies fully inside the panel's client
        // area.
        panel.ScrollPanel(ui::SB_BOTTOM, 0, 1);
        EXPECT_LE(inPanel(1062).bottom, panel.GetClientRect().bottom);
        EXPECT_GE(inPanel(1062).top, 0);
        panel.ScrollPanel(ui::SB_TOP, 0, 1);

        // The log and the IP address stand at the bottom.
        Choose(u"shop a");
        // Each option is checked, then the sheet leaves and returns. Log and IP address bring the
        // panel to bottom; colour and firing leave it at the top.
        for (const int button : {kOptionLog, kOptionColor, kOptionIpAddress, kOptionFiring}) {
            Check(button);
            sheet.GotoPage(122);
            sheet.GotoPage(kMainPageId);
            const bool atBottom = button == kOptionLog || button == kOptionIpAddress;
            EXPECT_EQ(PanelPosition(), atBottom ? bottom : 0) << button;
        }

        // The scroll codes on a panel of 300 pixels in a frame of 120.
        const auto setRange = [&](int max) {
            ui::ScrollInfo test;
            test.fMask = ui::SIF_ALL;
            test.nMin = 0;
            test.nMax = max;
            test.nPage = 120;
            test.nPos = 0;
            panel.ScrollPanel(ui::SB_TOP, 0, 1);
            panel.SetScrollInfo(ui::SB_VERT, test);
        };
        setRange(300);
        // The first option's top in panel coordinates tracks the scroll: at position p it sits p
        // pixels above where it sits at 0.
        const auto top = [&] { return inPanel(kOptionHeadReplacement).top; };
        const int first = top();
        const auto scroll = [&](ui::UINT code, int thumb) {
            // Sends the message the scroll bar would send, with the code in the low word and the
            // thumb in the high word.
            panel.SendMessage(ui::WM_VSCROLL, ui::MakeWParam(code, static_cast<unsigned>(thumb)), 0);
        };
        scroll(ui::SB_LINEDOWN, 0);
        EXPECT_EQ(PanelPosition(), 1);
        EXPECT_EQ(top(), first - 1);
        // Worked rows: PageDown from 100 adds the 120 page to give 220, capped at 180. PageUp from
        // 100 gives -20, clamped to 0. ThumbPosition 500 clamps to 180. EndScroll leaves 70 where
        // it was.
        const struct {
            ui::UINT code;
            int thumb;
            int from;
            int to;
        } table[] = {{ui::SB_LINEUP, 0, 0, 0},       {ui::SB_PAGEDOWN, 0, 100, 180}, {ui::SB_PAGEUP, 0, 100, 0},
                     {ui::SB_THUMBTRACK, 50, 0, 50}, {ui::SB_THUMBPOSITION, 500, 0, 180},
                     {ui::SB_BOTTOM, 0, 0, 180},     {ui::SB_TOP, 0, 100, 0},       {ui::SB_ENDSCROLL, 0, 70, 70}};
        for (const auto& row : table) {
            panel.ScrollPanel(ui::SB_TOP, 0, 1);
            // Every row starts at its from position, which is checked before the code is sent.
            panel.ScrollPanel(ui::SB_THUMBPOSITION, row.from, 1);
            ASSERT_EQ(PanelPosition(), row.from);
            ASSERT_EQ(top(), first - row.from);
            scroll(row.code, row.thumb);
            EXPECT_EQ(PanelPosition(), row.to) << row.code;
            EXPECT_EQ(top(), first - row.to) << "the children follow the bar, code " << row.code;
        }
        // A panel that fits its frame stays.
        setRange(100);
        // A max of 100 under a 120 page gives a furthest position of -20, so Bottom leaves the
        // position at 0.
        scroll(ui::SB_BOTTOM, 0);
        EXPECT_EQ(PanelPosition(), 0);
        EXPECT_EQ(top(), first);
    });
}

TEST_F(MainPageTest, EnterOnAnOptionIsTheSheetsNextAndEscClosesIt) {
    MakeWorld(World::Empty);
    // Demo mode with no printers still lists the virtual entry, so Next becomes enabled.
    app_.SetDemo();
    const int result = OnSheet([&](CRuloSheet& sheet, CMainPage&) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(ui::ID_WIZNEXT); }));
        Option(kOptionHeadReplacement).SetFocus();
        // Enter on a focused option acts as the sheet's Next and opens page 122.
        ui::testing::KeyClick(Option(kOptionHeadReplacement), ui::VK_RETURN);
        EXPECT_EQ(ActiveId(), 122);
        sheet.GotoPage(kMainPageId);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(ui::ID_WIZNEXT); }));
        Option(kOptionFiring).SetFocus();
        // Esc on another option ends the sheet with Cancel.
        ui::testing::KeyClick(Option(kOptionFiring), ui::VK_ESCAPE);
        EXPECT_FALSE(sheet.IsModalRunning());
    });
    EXPECT_EQ(result, ui::IDCANCEL);
}

TEST_F(MainPageTest, TheHeadingIsBoldAndTheDescriptionsSmall) {
    MakeWorld(World::Empty);
    OnSheet([&](CRuloSheet&, CMainPage& page) {
        const ui::Font normal = page.GetDlgItem(kSelectPrinterText).GetFont();
        // The checks rely on a negative height: adding 1 makes the descriptions one unit smaller,
        // for example -12 becomes -11.
        ASSERT_LT(normal.height, 0);
        EXPECT_EQ(page.GetDlgItem(kSelectItemText).GetFont(), ui::Font(normal.height, ui::FW_SEMIBOLD));
        // Assumes the description ids run contiguously from kFirstDescription.
        for (int id = kFirstDescription; id < kFirstDescription + kDescriptionCount; ++id) {
            EXPECT_EQ(page.Panel().GetDlgItem(id).GetFont(), ui::Font(normal.height + 1)) << id;
        }
        EXPECT_EQ(Option(kOptionFiring).GetFont(), normal);
    });
}

}  // namespace
}  // namespace servicetool::testing
