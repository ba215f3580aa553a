// `make demo` as CI runs it: the small page, nothing installed or built, no
// display, in a fresh machine root. The script must succeed, the reader must
// read the job it wrote, and every preview must decode at the reader's
// preview size.
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reader/ympfile.h"

namespace {

namespace fs = std::filesystem;

struct Decoded {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
};

Decoded DecodePng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return {true, image.width, image.height};
}

class DemoSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qzdemo-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    int RunDemo(std::string& output) const {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QZ_ROOT=" + (root_ / "root").string() +
                                    " QZ_BIN_DIR=" QZ_BIN_DIR " TMPDIR=" + root_.string() + " bash " DEMO_SCRIPT
                                    " --small --no-install --no-build --no-display --direct 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        const int raw = ::pclose(pipe);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path root_;
};

TEST_F(DemoSmoke, SmallPageEndToEnd) {
    std::string output;
    ASSERT_EQ(RunDemo(output), 0) << output;

    const fs::path demo = root_ / "root" / "demo";
    fs::path job = demo / "sample-design.ymk8";
    if (!fs::exists(job)) job = demo / "sample-design.ymk8f";
    ASSERT_TRUE(fs::exists(job)) << output;
    EXPECT_EQ(fs::file_size(job) % 2048, 0u);
    EXPECT_TRUE(DecodePng(demo / "sample-design.png").ok);
    EXPECT_FALSE(fs::exists(demo / ".sample-design.partial"));

    ympreader::CYmpFile reader{job};
    std::string detail;
    std::uint32_t background = 0;
    ASSERT_EQ(reader.Parse(detail, 0, background, true), 0) << detail;

    // One preview per entry of the layer list: the layers, then the Total
    // when there is more than one.
    const int layers = reader.GetLayerCount();
    const int entries = layers > 1 ? layers + 1 : layers;
    ASSERT_GT(entries, 0);
    for (int n = 1; n <= entries; ++n) {
        SCOPED_TRACE(n);
        const Decoded png = DecodePng(demo / ("preview-" + std::to_string(n) + ".png"));
        ASSERT_TRUE(png.ok);
        const int set = reader.Layers()[static_cast<std::size_t>(n - 1)].planeSet;
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(reader.PlaneSets()[static_cast<std::size_t>(set)].width));
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(reader.PlaneRows()));
    }
    EXPECT_FALSE(fs::exists(demo / ("preview-" + std::to_string(entries + 1) + ".png")));

    // The data set is in the driver folder, and a second run rewrites none of it.
    const fs::path driver = root_ / "root" / "Windows/System32/spool/drivers/x64/3";
    ASSERT_TRUE(fs::is_directory(driver));
    std::string again;
    ASSERT_EQ(RunDemo(again), 0) << again;
    EXPECT_NE(again.find(", 0 written,"), std::string::npos) << again;
}

TEST_F(DemoSmoke, UnknownOptionStopsWithUsage) {
    const std::string command = "bash " DEMO_SCRIPT " --colour 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int raw = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(output.find("demo: unknown option '--colour'"), std::string::npos) << output;
    EXPECT_NE(output.find("--no-display"), std::string::npos) << output;
}

}  // namespace
