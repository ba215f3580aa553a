// The maintenance sheet on a printer for the procedure pages' tests: the
// queue "LAN" of the emulated spooler on a TCP/IP port to an in-process
// simulator, a test clock, a documents folder of the test's own, the sheet
// with its delayed wizard buttons recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/src/sheet.h"
#include "platform/clock.h"
#include "platform/userdirs.h"
#include "platform_testing/test_clock.h"
#include "printers_testing/printer_world.h"
#include "sheet_fixture.h"
#include "test_app.h"
#include "ui/modal.h"

namespace servicetool::testing {

// "C0 A8 00 0A" as bytes.
Bytes HexBytes(const std::string& text);

// Text `id` of the current language; with a code, as a box shows it: "text (code)".
std::u16string LangText(std::uint32_t id, int code = 0);
// A 16-byte answer whose status word is `code`.
Bytes Refusal(std::uint8_t code);

// One request item as the simulator received it.
struct Op {
    std::uint16_t code;
    Bytes data;
    bool operator==(const Op&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Op& op);

// The sheet's Cancel button is enabled.
bool CancelEnabled(const SpySheet& s);
// Waits for every button change asked for, then clicks Next (Back), which
// must be enabled.
void PressNext(SpySheet& s);
void PressBack(SpySheet& s);

class ProcedureTest : public ::testing::Test {
protected:
    // A local QZK-8n (six heads).
    static constexpr std::uint32_t kLocalFlags = 0x40000100;

    ProcedureTest();
    ~ProcedureTest() override;

    // Runs `steps` on the running sheet (printer LAN), then closes it.
    void Run(const std::function<void(SpySheet&)>& steps, std::uint32_t flags = kLocalFlags);

    qzsim::Simulator& sim() { return world_.Simulator(); }
    // The request items (status items left out) received since the last call.
    std::vector<Op> NewOps();
    // The message boxes shown since the test began.
    static std::vector<ui::ModalRequest> Boxes();
    // A scratch folder of the test (the documents folder is `Docs()`).
    const std::filesystem::path& Dir() const { return dir_; }
    std::u16string Docs() const;

    printers_testing::PrinterWorld world_;
    TestApp app_;
    qz::testing::TestClock clock_;

private:
    std::optional<std::string> oldZone_;
    qz::ScopedClockOverride clockOverride_{clock_};
    std::filesystem::path dir_;
    std::unique_ptr<qz::ScopedDocumentsFolder> documents_;
    std::size_t seen_ = 0;
};

}  // namespace servicetool::testing
