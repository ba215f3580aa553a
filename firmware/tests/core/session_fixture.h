// A machine for the updater's requests: the queue "QZK-8n LAN" on a TCP/IP
// port of an in-process simulator that answers echoes, a package written
// under the machine root, and a session on both whose demo mode the test
// switches. The simulator's violations fail the test at its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "component_names.h"
#include "firmware/update.h"
#include "firmware_testing/vfx_build.h"
#include "platform/root.h"
#include "platform/text.h"
#include "printers_testing/printer_world.h"
#include "sim/simulator.h"

namespace firmware::testing {

inline constexpr char16_t kLanQueue[] = u"QZK-8n LAN";

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        world_.Add({kLanQueue, u"Kestova QZK-8n", u"IP_sim", qz::Utf8ToUtf16(world_.SimulatorAddress()), {}});
        session_.SetPrinter(kLanQueue);
    }

    qzsim::Simulator& sim() { return world_.Simulator(); }

    // Writes the package under the machine root and checks it in the session.
    void UsePackage(const VfxRecipe& recipe, const std::string& name = "package.vfx") {
        packageBytes_ = BuildVfx(recipe);
        const std::string path = (qz::MachineRoot() / name).string();
        ASSERT_TRUE(WriteFile(path, packageBytes_));
        ASSERT_TRUE(session_.CheckVfxFile(path));
    }
    const std::vector<std::uint8_t>& PackageBytes() const { return packageBytes_; }

    // The printer's version table, from its defaults with the given entries.
    void SetPrinterVersions(const std::map<std::uint16_t, std::uint32_t>& entries) {
        sim().WithPrinter([&](qzsim::PrinterModel& m) {
            for (const auto& [id, version] : entries) m.state.firmware[id] = version;
        });
    }

    // The item codes of each request the simulator recorded since the last
    // call.
    std::vector<std::vector<std::uint16_t>> NewRequests() {
        const std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
        std::vector<std::vector<std::uint16_t>> requests;
        for (std::size_t i = seen_; i < jobs.size(); ++i) {
            std::vector<std::uint16_t> codes;
            for (const qzsim::Item& item : jobs[i].items) codes.push_back(item.code);
            requests.push_back(codes);
        }
        seen_ = jobs.size();
        return requests;
    }

    printers_testing::PrinterWorld world_;
    bool demo_ = false;
    UpdateSession session_{[this] { return demo_; }, EnglishName};

private:
    std::vector<std::uint8_t> packageBytes_;
    std::size_t seen_ = 0;
};

}  // namespace firmware::testing
