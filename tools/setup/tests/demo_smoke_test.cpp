// The demo on the driver road, headless on a fresh machine root and from a
// folder that holds only what the demo's build target makes: the saved
// print file is the job qzraster makes from the same records, the grabbed
// preview window is a picture, and nothing is left behind.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "messenger/protocol.h"
#include "platform/spooler.h"
#include "platform/sync.h"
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

// The number of distinct colours of a PNG; 0 when it does not decode.
std::size_t PngColours(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
    image.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 0;
    std::set<std::string> colours;
    for (std::size_t i = 0; i + 3 <= pixels.size() && colours.size() < 2; i += 3) colours.insert(pixels.substr(i, 3));
    return colours.size();
}

// Links (or copies) into `stage` every file of the demo target's list, each
// at its place below bin/: the programs find their libraries and modules
// beside themselves, so the road run from there sees only these. Empty, or
// the fault.
std::string StageDemoFiles(const fs::path& stage) {
    std::ifstream list(QZ_DEMO_FILES);
    if (!list) return std::string("cannot read ") + QZ_DEMO_FILES;
    std::size_t count = 0;
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) continue;
        const fs::path file(line);
        const fs::path relative = file.lexically_relative(QZ_BIN);
        if (relative.empty() || *relative.begin() == "..") return line + " lies outside " + QZ_BIN;
        if (!fs::exists(file)) return line + " was not built";
        const fs::path target = stage / relative;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fs::create_hard_link(file, target, ec);
        if (ec && !fs::copy_file(file, target, ec)) return "cannot stage " + line + ": " + ec.message();
        ++count;
    }
    return count == 0 ? std::string(QZ_DEMO_FILES) + " lists nothing" : std::string();
}

TEST(DemoSmoke, DriverRoadSavesTheJobQzrasterMakes) {
    qz::testing::TempRoot root;
    const std::string bin = fs::path(QZ_BIN).native();
    const fs::path stage = root.path() / "demo-bin";
    const std::string staged = StageDemoFiles(stage);
    ASSERT_EQ(staged, "");
    const std::string env = "QZ_ROOT=" + Quote(root.path().native()) + " QZ_FIXED_TIME=1700000000 QZ_FIXED_SYSINFO=1";
    const fs::path log = root.path() / "demo.log";
    const std::string demo = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " QZ_BIN_DIR=" + Quote(stage.native()) +
                             " bash " + Quote(QZ_DEMO_SCRIPT) + " --small --no-install --no-build --no-display >" +
                             Quote(log.native()) + " 2>&1";
    ASSERT_EQ(std::system(demo.c_str()), 0) << ReadAll(log);

    const fs::path saved = root.path() / "demo/sample-design.ymk8";
    ASSERT_TRUE(fs::is_regular_file(saved)) << ReadAll(log);
    const fs::path records = root.path() / "records.settings";
    const fs::path expected = root.path() / "expected.ymk8";
    const std::string direct =
        env + " " + Quote(bin + "/qzrecords") +
        " --set whiteEnhance=0 --set finishingFluid=0 --port QZK8nFPort --document 'QZK-8n demo' --copies 1 >" +
        Quote(records.native()) + " && " + env + " " + Quote(bin + "/qzsample") + " 96 64 - | " + env + " " +
        Quote(bin + "/qzraster") + " " + Quote(records.native()) + " - " + Quote(expected.native());
    ASSERT_EQ(std::system(direct.c_str()), 0);
    EXPECT_TRUE(ReadAll(saved) == ReadAll(expected)) << "the driver road's job differs from qzraster's";
    const std::string info = Quote(bin + "/qzpreview") + " --info " + Quote(saved.native()) + " >/dev/null";
    EXPECT_EQ(std::system(info.c_str()), 0);

    EXPECT_GT(PngColours(root.path() / "demo/viewer-window.png"), 1u);

    win::HANDLE printer = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"Kestova QZK-8n FileOutput", &printer, nullptr));
    std::vector<win::JOB_INFO_2W> jobs;
    EXPECT_TRUE(win::EnumJobsW(printer, 0, 100, 2, &jobs));
    EXPECT_TRUE(jobs.empty());
    win::ClosePrinter(printer);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root.path() / "spool/fileport", ec)) {
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    win::HANDLE mark = win::OpenMutexW(win::SYNCHRONIZE, 0, qz::messenger::kDovEzoMutex);
    EXPECT_EQ(mark, nullptr) << "a messenger still runs";
    if (mark != nullptr) win::CloseHandle(mark);
}

}  // namespace
