// The test-print jobs as the maintenance program holds them: every job is
// embedded, reads back with the print-file reader and the dump tool's checks,
// names itself with its panel text, uses the inks of its kind, stays small
// and tells nothing of the machine that built it; and a job made again in a
// fresh machine root is byte for byte the embedded one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "joblang/joblang.h"
#include "jobdump/jobdump.h"
#include "platform/resources.h"
#include "platform_testing/temp_root.h"
#include "testprint/testprint_patterns.h"
#include "reader/ympfile.h"

namespace testprint {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Embedded(int id) {
    const auto found = qz::res::FindYmp(qz::res::ThisModule(), static_cast<std::uint16_t>(id));
    if (!found) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(found->data());
    return Bytes(p, p + found->size());
}

// The payload of the first job-name record, up to its NUL.
std::string JobName(const Bytes& job) {
    std::size_t at = joblang::kLeadInZeros + joblang::kStartCommandSize;
    while (at + joblang::kSharpHeaderSize <= job.size() && job[at] == joblang::kSharp &&
           job[at + 1] == joblang::kSharp) {
        const std::uint16_t code = joblang::LoadBe16(&job[at + joblang::kSharpCodeOffset]);
        const std::size_t length = joblang::LoadBe32(&job[at + joblang::kSharpLengthOffset]);
        const std::size_t payload = at + joblang::kSharpHeaderSize;
        if (payload + length > job.size()) break;
        if (code == joblang::CodeOf(joblang::Command::kJobName)) {
            std::string name(job.begin() + static_cast<std::ptrdiff_t>(payload),
                             job.begin() + static_cast<std::ptrdiff_t>(payload + length));
            return name.substr(0, name.find('\0'));
        }
        at = payload + joblang::PaddedSize(length);
    }
    return "(none)";
}

// The processor's name as this machine reports it; empty when unknown.
std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) return "";
        std::string name = line.substr(colon + 1);
        name.erase(0, name.find_first_not_of(' '));
        return name;
    }
    return "";
}

bool Contains(const Bytes& bytes, const std::string& text) {
    return !text.empty() && std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Whether any plane value of a layer of kind `kind` is set.
bool LayerHoldsDots(const ympreader::CYmpFile& file, int kind) {
    for (const ympreader::Layer& layer : file.Layers()) {
        if (layer.kind != kind) continue;
        const ympreader::PlaneSet& set = file.PlaneSets()[static_cast<std::size_t>(layer.planeSet)];
        for (std::uint16_t v : set.colour) {
            if (v != 0) return true;
        }
        for (std::uint16_t v : set.white) {
            if (v != 0) return true;
        }
    }
    return false;
}

TEST(TestPrintJobs, EveryJobIsEmbeddedReadableNamedAndInked) {
    const std::string cpu = CpuName();
    for (const TestPrintJob& job : Jobs()) {
        SCOPED_TRACE(job.id);
        const Bytes bytes = Embedded(job.id);
        ASSERT_FALSE(bytes.empty());
        EXPECT_LE(bytes.size(), std::size_t{1} << 20);
        EXPECT_EQ(JobName(bytes), job.panelText);
        EXPECT_FALSE(Contains(bytes, cpu)) << cpu;

        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        std::ostringstream listing;
        jobdump::DumpOptions options;
        options.check = true;
        EXPECT_EQ(jobdump::DumpJob(in, listing, options), jobdump::DumpStatus::kOk);
        EXPECT_NE(listing.str().find("\ncheck ok\n"), std::string::npos) << listing.str().substr(0, 2000);

        ympreader::CYmpFile file{std::span<const std::uint8_t>(bytes)};
        std::string detail;
        std::uint32_t background = 0;
        ASSERT_EQ(file.Parse(detail, 0, background, false), 0) << detail;
        const ympreader::InkFigures& ink = file.GetInkFigures();
        const bool colour = job.inks != Inks::kWhite;
        const bool white = job.inks != Inks::kColour;
        EXPECT_EQ(ink.colourInkUse > 0, colour) << ink.colourInkUse;
        EXPECT_EQ(ink.whiteInkUse > 0, white) << ink.whiteInkUse;
        // The fluid block: layer tag 1, colour flag clear.
        EXPECT_EQ(LayerHoldsDots(file, 1 * 16), job.inks == Inks::kFluid);
    }
    EXPECT_TRUE(Embedded(173).empty());
}

TEST(TestPrintJobs, PicturesAreEmbedded) {
    for (int id : PictureIds()) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(qz::res::FindBitmap(qz::res::ThisModule(), static_cast<std::uint16_t>(id)).has_value());
    }
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TestPrintJobs, MadeAgainInAFreshRootTheJobIsTheEmbeddedOne) {
    qz::testing::TempRoot root;
    const fs::path dir = root.path();
    const std::string env = "QZ_ROOT='" + dir.string() + "' ";
    ASSERT_EQ(RunCommand(env + QZ_DATAGEN " > /dev/null"), 0);
    const std::string image = (dir / "167.ppm").string(), settings = (dir / "167.txt").string(),
                      out = (dir / "167.ymp").string();
    ASSERT_EQ(RunCommand(std::string(QZ_TESTPRINT) + " --image 167 '" + image + "'"), 0);
    ASSERT_EQ(RunCommand(std::string(QZ_TESTPRINT) + " --settings 167 '" + settings + "'"), 0);
    ASSERT_EQ(RunCommand(env + QZ_RASTER " --fixed-time 946684800 --fixed-host '" + settings + "' '" + image + "' '" +
                  out + "' > /dev/null"),
              0);
    std::ifstream in(out, std::ios::binary);
    const Bytes made((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(made.size(), Embedded(167).size());
    EXPECT_TRUE(made == Embedded(167));
}

}  // namespace
}  // namespace testprint
