// The maintenance road headless on a fresh machine root, twice in a row:
// every procedure leaves its picture, the log lands in the demo folder, the
// printer received the schedule and the firmware and restarted with it, the
// second walk passes on what the first left, and the simulator the road
// started is stopped afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "platform_testing/temp_root.h"
#include "script_files.h"

namespace {

namespace fs = std::filesystem;

using qz::scripts_testing::Quote;
using qz::scripts_testing::ReadAll;

// A PNG file with more in it than one flat colour would need.
bool LooksLikeAPicture(const fs::path& path) {
    const std::string bytes = ReadAll(path);
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && bytes.size() > 4096;
}

// Every file of the record folder with its bytes.
std::map<std::string, std::string> RecordFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename()] = ReadAll(entry.path());
    return files;
}

// What one walk of the road left: its exit status, what it said, the
// simulator's log of the run.
struct Walk {
    int status = -1;
    std::string said;
    std::string sim;
};

// Each walk checks what the road made, the first as much as the second.
void CheckWalk(const fs::path& root, const Walk& walk) {
    const fs::path demo = root / "demo";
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
                             "FirmwarePart part=7 size=1024 version=01.01.0000 sum ok", "  0100 01.03.0000\n"}) {
        EXPECT_NE(walk.said.find(line), std::string::npos) << line << " in\n" << walk.said;
    }
    const std::size_t written = walk.sim.find("[SetCirculationSchedule");
    ASSERT_NE(written, std::string::npos) << walk.sim;
    EXPECT_NE(walk.sim.find("[GetCirculationSchedule]", written), std::string::npos) << "read back after the write";
    EXPECT_NE(walk.sim.find("qzsim: restart: firmware applied"), std::string::npos) << walk.sim;
    EXPECT_EQ(walk.sim.find(" !"), std::string::npos) << "a request broke the rules:\n" << walk.sim;

    // The log's #N is the record's job-N.bin: a print job's file holds as
    // many bytes as its line says.
    const std::regex print(R"(^#([0-9]+) raw \S+ P ([0-9]+) bytes)");
    std::size_t prints = 0;
    std::istringstream lines(walk.sim);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, print)) continue;
        ++prints;
        const fs::path file = root / "sim/record" / ("job-" + m[1].str() + ".bin");
        ASSERT_TRUE(fs::exists(file)) << line;
        EXPECT_EQ(std::to_string(fs::file_size(file)), m[2].str()) << line;
    }
    EXPECT_EQ(prints, 1u) << walk.sim;
}

// The road twice in a row on one machine root: the second walk finds the
// printer, the queues, the pictures and the record the first one left, and
// passes as the first did, adding to the record without overwriting it.
TEST(DemoMaintenance, HeadlessRoadWalksEveryProcedureOnTheSimulatorTwice) {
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
    auto walk = [&] {
        const std::string road = env + " bash " + Quote(QZ_ROAD_SCRIPT) +
                                 " --no-install --no-build --no-display >" + Quote(out.native()) + " 2>&1";
        Walk w;
        w.status = std::system(road.c_str());
        w.said = ReadAll(out);
        w.sim = ReadAll(root.path() / "sim/qzsim.log");
        return w;
    };
    const Walk first = walk();
    const std::map<std::string, std::string> recorded = RecordFiles(root.path() / "sim/record");
    const Walk second = first.status == 0 ? walk() : Walk{};
    const std::string stop = env + " bash " + Quote(QZ_PRINTER_SCRIPT) + " --stop >/dev/null 2>&1";
    const int stopped = std::system(stop.c_str());
    ASSERT_EQ(first.status, 0) << first.said;
    ASSERT_EQ(second.status, 0) << second.said;
    EXPECT_EQ(stopped, 0);
    {
        SCOPED_TRACE("first walk");
        CheckWalk(root.path(), first);
    }
    {
        SCOPED_TRACE("second walk");
        CheckWalk(root.path(), second);
    }

    // Nothing the first walk recorded was overwritten, and the second
    // walk's summary names its own files, numbered on after the first's.
    const std::map<std::string, std::string> after = RecordFiles(root.path() / "sim/record");
    for (const auto& [name, bytes] : recorded) {
        const auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name << " is gone";
        EXPECT_TRUE(it->second == bytes) << name << " was overwritten";
    }
    const std::regex named(R"(\(job-([0-9]+)\.bin to job-([0-9]+)\.bin\))");
    std::smatch m1, m2;
    ASSERT_TRUE(std::regex_search(first.said, m1, named)) << first.said;
    ASSERT_TRUE(std::regex_search(second.said, m2, named)) << second.said;
    const std::string m1last = m1[2].str(), m2first = m2[1].str(), m2last = m2[2].str();
    EXPECT_GT(std::stoul(m2first), std::stoul(m1last));
    for (const std::string& n : {m2first, m2last}) {
        EXPECT_EQ(after.count("job-" + n + ".bin"), 1u) << n;
        EXPECT_EQ(recorded.count("job-" + n + ".bin"), 0u) << n;
    }
    EXPECT_NE(second.sim.find("#" + m2first + " "), std::string::npos) << second.sim;
}

}  // namespace
