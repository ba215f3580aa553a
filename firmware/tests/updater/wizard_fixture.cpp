/*
 * Sets up and drives the wizard tests. The constructor registers a LAN queue that points at the
 * simulator and grants administrator rights. It also sets the simulated printer's model code, its
 * apply-at-restart switch and its version table before any test body runs. Run makes a SpySheet
 * the application's main window, runs the test's steps inside the modal loop, then clears the main
 * window again. NewRequests keeps a cursor so that each call reports only jobs recorded since the
 * previous one.
 */
#include "wizard_fixture.h"

#include "platform/root.h"
#include "platform/text.h"
#include "ui_testing/ui_testing.h"

namespace fwupdate::testing {
namespace {

// Outlasts the program's 20 ms button delay.
constexpr unsigned kSettleMs = 40;

}  // namespace

SpySheet::SpySheet() : SpySheetOf(kSettleMs) {}

// A button counts as enabled only when it is also visible, so a hidden but enabled button reads as
// not enabled.
bool SpySheet::Enabled(int button) const {
    const ui::Wnd b = GetDlgItem(button);
    return b.IsWindowVisible() && b.IsWindowEnabled();
}

bool SpySheet::Shown(int button) const { return GetDlgItem(button).IsWindowVisible(); }

void SpySheet::Press(int button) {
    // Pumps events until the button becomes enabled, because the sheet sets its buttons late. If
    // it never does, the assertion fails, names the button and the active page, and returns
    // without clicking.
    ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return Enabled(button); }))
        << button << " on " << ActiveId();
    ui::testing::Click(GetDlgItem(button));
}

// Unlike Press, there is no wait: the control is looked up on the active page and clicked at once.
void SpySheet::ClickControl(int id) { ui::testing::Click(Active().GetDlgItem(id)); }

WizardTest::WizardTest() {
    world_.Add({kLanQueue, u"Kestova QZK-8n", u"IP_sim", qz::Utf8ToUtf16(world_.SimulatorAddress()), {}});
    world_.SetAdministrator(true);
    sim().WithPrinter([](qzsim::PrinterModel& m) {
        m.state.digits18Code = kSupportedCode;
        m.switches.firmwareUpdate.apply = qzsim::FirmwareApply::kRestart;
    });
    // Six heads; every version below the package's 1.01.0000.
    SetPrinterVersions({{0x0100, 0x01000000}, {0x0600, 0x01000002}, {0x0601, 0x01000002}, {0x0602, 0x01000002},
                        {0x0603, 0x01000002}, {0x0604, 0x01000002}, {0x0605, 0x01000002}});
}

WizardTest::~WizardTest() {
    // Each violation the simulator reports at teardown becomes a non-fatal failure, so a test
    // fails even when its own checks passed.
    for (const qzsim::Violation& v : sim().TakeViolations()) {
        ADD_FAILURE() << "simulator: " << v.name << " at " << v.offset;
    }
}

firmware::testing::VfxRecipe WizardTest::PackageRecipe() {
    firmware::testing::VfxRecipe recipe;
    recipe.versions = {0x01010000, 0x01010000, 0x01010000, 0x01010000, 0x01010000, 0x01010000};
    return recipe;
}

std::u16string WizardTest::WritePackage(const firmware::testing::VfxRecipe& recipe, const std::string& name) {
    const std::string path = (qz::MachineRoot() / name).string();
    // A failed write only marks the test failed; the path is still returned.
    EXPECT_TRUE(firmware::testing::WriteFile(path, firmware::testing::BuildVfx(recipe)));
    return qz::Utf8ToUtf16(path);
}

void WizardTest::SetPrinterVersions(const std::map<std::uint16_t, std::uint32_t>& entries) {
    sim().WithPrinter([&](qzsim::PrinterModel& m) {
        for (const auto& [id, version] : entries) m.state.firmware[id] = version;
    });
}

int WizardTest::Run(const std::function<void(SpySheet&)>& steps) {
    SpySheet sheet;
    // The program's main window, as the application object makes it.
    app_.SetMainWnd(&sheet);
    // The steps run from the modal hook inside DoModal, so they see the live sheet. Cancelling a
    // sheet still running lets DoModal return.
    ui::testing::WhenModal([&](ui::Dialog&) {
        steps(sheet);
        if (sheet.IsModalRunning()) sheet.EndDialog(ui::IDCANCEL);
    });
    const int result = sheet.DoModal();
    // The sheet lives on this stack frame, so the application must not keep pointing at it after
    // Run returns.
    app_.SetMainWnd(nullptr);
    return result;
}

void WizardTest::ToPrinterPage(SpySheet& sheet, const std::u16string& path) {
    ASSERT_EQ(sheet.ActiveId(), kSelectFilePage);
    // Control 1031 is the package page's path edit; the path is typed into it directly instead of
    // going through Browse.
    sheet.Active().GetDlgItem(1031).SetWindowText(path);
    sheet.Next();
    ASSERT_EQ(sheet.ActiveId(), kFirstPage);
    sheet.Next();
    ASSERT_EQ(sheet.ActiveId(), kSelectPrinterPage);
    sheet.Settle();
}

std::vector<std::vector<std::uint16_t>> WizardTest::NewRequests() {
    const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    std::vector<std::vector<std::uint16_t>> requests;
    // Example: if the last call saw 5 jobs and 7 are recorded now, only jobs 5 and 6 are returned
    // and seen_ becomes 7.
    for (std::size_t i = seen_; i < jobs.size(); ++i) {
        std::vector<std::uint16_t> codes;
        for (const qzsim::Item& item : jobs[i].items) codes.push_back(item.code);
        requests.push_back(codes);
    }
    seen_ = jobs.size();
    return requests;
}

std::u16string WizardTest::LastBoxText() const {
    const auto& records = ui::testing::Modals().Records();
    // Walks the records from newest to oldest so the latest message box wins; returns an empty
    // string when there was none.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->kind == ui::ModalKind::MessageBox) return it->text;
    }
    return {};
}

}  // namespace fwupdate::testing
