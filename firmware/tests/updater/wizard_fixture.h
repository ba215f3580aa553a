// The firmware update wizard on a printer: the queue "QZK-8n LAN" of the
// emulated spooler on a TCP/IP port to an in-process simulator that answers
// echoes, a supported model with six heads whose versions lie below the
// package's, updates that take effect at the printer's restart; a package
// from the builder (main 1.01.0000) under the machine root; and a sheet that
// records every wizard-button message it gets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/updater/app.h"
#include "firmware/updater/sheet.h"
#include "firmware_testing/vfx_build.h"
#include "printers_testing/printer_world.h"
#include "sim/simulator.h"
#include "wizardkit_testing/wizardkit_testing.h"

namespace fwupdate::testing {

inline constexpr char16_t kLanQueue[] = u"QZK-8n LAN";
inline constexpr char kSupportedCode[] = "KQZ8ANBJ2000052XYZ";

// The application object of one test. The language lives in the program's
// resource descriptor, which outlives every application object, so it goes
// back to English when the test's object goes.
class TestApp : public CFwupdateApp {
public:
    ~TestApp() override { SetLanguage(1033); }
};

using wizardkit::testing::At;
using wizardkit::testing::Later;
using wizardkit::testing::Posted;

// The sheet with its delayed buttons as the program has them, each button
// message recorded before the sheet applies it.
class SpySheet : public wizardkit::testing::SpySheetOf<CFirmUpSheet> {
public:
    SpySheet();

    std::u16string Text(int id) const { return Active().GetDlgItem(id).GetWindowText(); }
    bool Enabled(int button) const;
    bool Shown(int button) const;
    // Clicks the sheet button (Next, Back, Finish) once it is enabled; a
    // control of the active page at once.
    void Press(int button);
    void Next() { Press(ui::ID_WIZNEXT); }
    void ClickControl(int id);
};

class WizardTest : public ::testing::Test {
public:
    WizardTest();
    ~WizardTest() override;

    qzsim::Simulator& sim() { return world_.Simulator(); }
    // Writes the package (main 1.01.0000 and the given other versions) and
    // returns its path.
    std::u16string WritePackage(const firmware::testing::VfxRecipe& recipe, const std::string& name = "update.vfx");
    std::u16string WritePackage() { return WritePackage(PackageRecipe()); }
    static firmware::testing::VfxRecipe PackageRecipe();
    // Entries of the printer's version table.
    void SetPrinterVersions(const std::map<std::uint16_t, std::uint32_t>& entries);

    // Runs the sheet modally: `steps` on the running sheet, then Cancel
    // unless the steps ended it. DoModal's result.
    int Run(const std::function<void(SpySheet&)>& steps);
    // From the package page to the printer page with the package at `path`.
    void ToPrinterPage(SpySheet& sheet, const std::u16string& path);

    // The item codes of each request the simulator recorded since the last
    // call.
    std::vector<std::vector<std::uint16_t>> NewRequests();
    // The text and caption of the last message box.
    std::u16string LastBoxText() const;

    printers_testing::PrinterWorld world_;
    TestApp app_;

private:
    std::size_t seen_ = 0;
};

}  // namespace fwupdate::testing
