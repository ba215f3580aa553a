// The maintenance sheet on a printer for the procedure pages' tests: the
// queue "LAN" of the emulated spooler on a TCP/IP port to an in-process
// simulator (requests on its framed port, print jobs on its raw port), the program elevated, and a sheet that records every wizard
// button message it gets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "maintenance/src/sheet.h"
#include "printers_testing/printer_world.h"
#include "test_app.h"
#include "ui/wizard.h"
#include "wizardkit_testing/wizardkit_testing.h"

namespace servicetool::testing {

using Bytes = std::vector<std::uint8_t>;

using wizardkit::testing::At;
using wizardkit::testing::Later;
using wizardkit::testing::Posted;

// The sheet with its delayed buttons as the program has them, each button
// message recorded before the sheet applies it.
class SpySheet : public wizardkit::testing::SpySheetOf<CRuloSheet> {
public:
    SpySheet();

    bool BackEnabled() const;
    bool NextEnabled() const;
    // Clicks Next (Back) once the sheet has enabled it.
    void Next();
    void Back();
};

// On the main page the user chooses procedure `option` alone and presses
// Next.
void StartOnMainPage(SpySheet& s, int option);

class SheetTest : public ::testing::Test {
protected:
    SheetTest();

    // Runs `steps` on the running sheet with printer LAN of kind `flags`,
    // then closes the sheet.
    void Run(const std::function<void(SpySheet&)>& steps, std::uint32_t flags = 0x20000100);

    qzsim::Simulator& sim() { return printer_; }
    // The jobs the simulator recorded since the last call.
    std::vector<qzsim::RecordedJob> NewJobs();
    // Waits until the simulator holds `count` jobs in all.
    bool WaitForJobs(std::size_t count);
    // Waits for `count` jobs after those seen and returns them (expected to
    // be exactly `count`).
    std::vector<qzsim::RecordedJob> ExpectNewJobs(std::size_t count);

    printers_testing::PrinterWorld world_;
    TestApp app_;

private:
    // With its raw print port, where the spooler delivers the check patterns.
    static qzsim::Simulator::Options PrinterOptions();
    qzsim::Simulator printer_{PrinterOptions()};
    std::size_t seen_ = 0;
};

}  // namespace servicetool::testing
