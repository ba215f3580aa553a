// The maintenance road headless on a fresh machine root: every procedure
// leaves its picture, the log lands in the demo folder, the printer received
// the schedule and the firmware and restarted with it, and the simulator the
// road started is stopped afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A PNG file with more in it than one flat colour would need.
bool LooksLikeAPicture(const fs::path& path) {
    const std::string bytes = ReadAll(path);
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && bytes.size() > 4096;
}

TEST(DemoMaintenance, HeadlessRoadWalksEveryProcedureOnTheSimulator) {
    qz::testing::TempRoot root;
    // An address of this run's own, away from a simulator a user runs and
    // from the test addresses other tests take (127.64 to 127.128): every
    // process id its own host address, never .0.
    const unsigned pid = static_cast<unsigned>(::getpid());
    const unsigned above = pid / 255u;
    const std::string address = "127." + std::to_string(190u + ((above >> 8) & 0x3Fu)) + "." +
                                std::to_string(above & 0xFFu) + "." + std::to_string(pid % 255u + 1u);
    // The road's programs keep every sanitizer check but the leak check at
    // their exit, which their own tests make; this test is about the road and
    // what reaches the printer.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
                            " QZ_ROOT=" + Quote(root.path().native()) +
                            " QZ_BIN_DIR=" + Quote(QZ_BIN) + " QZ_VFX=" + Quote(QZ_SAMPLE_VFX) +
                            " QZ_SIM_ADDRESS=" + address;
    const fs::path out = root.path() / "road.log";
    const std::string road = env + " bash " + Quote(QZ_ROAD_SCRIPT) + " --no-install --no-build --no-display >" +
                             Quote(out.native()) + " 2>&1";
    const int status = std::system(road.c_str());
    const std::string stop = env + " bash " + Quote(QZ_PRINTER_SCRIPT) + " --stop >/dev/null 2>&1";
    const int stopped = std::system(stop.c_str());
    const std::string said = ReadAll(out);
    ASSERT_EQ(status, 0) << said;
    EXPECT_EQ(stopped, 0);

    const fs::path demo = root.path() / "demo";
    for (const char* picture : {"maintenance-main.png", "maintenance-firing.png", "maintenance-circulation.png",
                                "maintenance-log.png", "firmware-update.png"}) {
        EXPECT_TRUE(LooksLikeAPicture(demo / picture)) << picture;
    }
    std::size_t logs = 0;
    for (const auto& entry : fs::directory_iterator(demo)) {
        if (entry.path().extension() == ".log") {
            ++logs;
            EXPECT_EQ(fs::file_size(entry.path()), 262144u) << entry.path();
        }
    }
    EXPECT_EQ(logs, 1u);

    // The summary lists what the simulator logged: the test print, the
    // schedule written and read again, the log, the parts and the restart.
    for (const char* line : {"bytes name=\"FIRING CHK COLOR_A\"",
                             "SetCirculationSchedule count=6 03:00/long 05:00/normal", "usb  FetchLog",
                             "FirmwarePart part=7 size=1024 version=01.03.0000 sum ok", "  0100 01.03.0000\n"}) {
        EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
    }
    const std::string sim = ReadAll(root.path() / "sim/qzsim.log");
    const std::size_t written = sim.find("[SetCirculationSchedule");
    ASSERT_NE(written, std::string::npos) << sim;
    EXPECT_NE(sim.find("[GetCirculationSchedule]", written), std::string::npos) << "read back after the write";
    EXPECT_NE(sim.find("qzsim: restart: firmware applied"), std::string::npos) << sim;
    EXPECT_EQ(sim.find(" !"), std::string::npos) << "a request broke the rules:\n" << sim;
}

}  // namespace
