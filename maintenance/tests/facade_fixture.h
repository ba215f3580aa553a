// A machine for the request facade's tests: the queue "LAN" on a TCP/IP port
// of a simulator that answers echoes, and a facade on it whose demo mode the
// test switches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/requests/request_facade.h"
#include "printers_testing/printer_world.h"

namespace servicetool::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char16_t kLanQueue[] = u"LAN";
inline constexpr std::uint32_t kLanFlags = 0x20000100;

// "C0 A8 00 0A" as bytes; with pad8, zeros up to eight bytes.
Bytes Hex(const std::string& text, bool pad8 = false);

class FacadeTest : public ::testing::Test {
protected:
    FacadeTest();

    qzsim::Simulator& sim() { return world_.Simulator(); }
    // The jobs the simulator recorded since the last call.
    std::vector<qzsim::RecordedJob> NewJobs();

    printers_testing::PrinterWorld world_;
    bool demo_ = false;
    RequestFacade facade_{[this] { return demo_; }};

private:
    std::size_t seen_ = 0;
};

}  // namespace servicetool::testing
