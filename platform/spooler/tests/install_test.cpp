// Driver packages through the printer-installation entry, rundll32 and the
// uninstaller; the INF subset.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "inf.h"
#include "store.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/file_size_limit.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

namespace fs = std::filesystem;
using namespace win;

// CRLF lines, ';' comments and quoted values. The model's display name maps to section QZK8N,
// whose Files value has a quoted name containing a comma that must stay one value.
constexpr char kInf[] =
    "; QZK-8n.inf\r\n"
    "[Version]\r\n"
    "Signature = \"$Windows NT$\" ; the kind\r\n"
    "\r\n"
    "[Models]\r\n"
    "\"Kestova QZK-8n\" = QZK8N\r\n"
    "[QZK8N]\r\n"
    "Environment = \"Windows x64\"\r\n"
    "DataFile = data.gpd\r\n"
    "RenderPlugin = render.dll\r\n"
    "UIPlugin = ui.dll\r\n"
    "Files = extra.dat, \"help, text.txt\"\r\n"
    "LanguageMonitor = \"QZ Langmon\", qzlangmon.dll\r\n";

class InstallTest : public SpoolerTest {
protected:
    fs::path package;
    void SetUp() override {
        package = root.path() / "package";
        fs::create_directories(package);
        std::ofstream(package / "QZK-8n.inf", std::ios::binary) << kInf;
        // Each file gets a seed of its own (301 to 305 bytes, in distinct patterns), so a file
        // copied under the wrong name fails the comparison.
        unsigned seed = 1;
        for (const char* f : {"data.gpd", "render.dll", "ui.dll", "extra.dat", "help, text.txt"}) {
            Bytes bytes = Pattern(300 + seed, seed);
            std::ofstream(package / f, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            ++seed;
        }
        // The recording monitor's library stands in the package as the language monitor's file.
        fs::copy_file(QZ_RECORDING_MONITOR, package / "qzlangmon.dll");
    }
    DWORD Install(const std::u16string& model, bool elevated = true) {
        // The scope sets whether the install runs elevated; false exercises the refusal.
        qz::ElevatedScope scope(elevated);
        HMODULE printui = LoadSystemLibrary(u"printui.dll");
        EXPECT_NE(printui, nullptr);
        auto entry = reinterpret_cast<PrintUIEntryFn>(GetSystemProcAddress(printui, "PrintUIEntryW"));
        EXPECT_NE(entry, nullptr);
        // The model and INF path are quoted so each stays one argument even with spaces.
        std::u16string command = u"/ia /m \"" + model + u"\" /f \"" +
                                 qz::Utf8ToUtf16((package / "QZK-8n.inf").native()) +
                                 u"\" /h \"x64\"";
        // Cleared first, so the check below shows that the entry itself set the last error to its
        // result.
        SetLastError(0);
        DWORD result = entry(nullptr, printui, command.c_str(), SW_SHOW);
        EXPECT_EQ(GetLastError(), result);
        return result;
    }
    std::vector<std::u16string> Drivers() {
        std::vector<DRIVER_INFO_2W> drivers;
        EXPECT_TRUE(EnumPrinterDriversW(nullptr, nullptr, 2, &drivers));
        std::vector<std::u16string> names;
        for (const auto& d : drivers) names.push_back(d.pName);
        return names;
    }
    fs::path DriverDir() { return root.path() / "Windows/System32/spool/drivers/x64/3"; }
};

TEST_F(InstallTest, InstallsTheModelsFilesMonitorAndDriver) {
    ASSERT_EQ(Install(u"Kestova QZK-8n"), 0u);
    EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Kestova QZK-8n"});
    for (const char* f : {"data.gpd", "render.dll", "ui.dll", "extra.dat", "help, text.txt"}) {
        EXPECT_EQ(ReadFile(DriverDir() / f), ReadFile(package / f)) << f;
    }
    EXPECT_EQ(ReadFile(root.path() / "Windows/System32/qzlangmon.dll"),
              ReadFile(package / "qzlangmon.dll"));
    AddPrinter(u"Q", u"LPT1:", u"Kestova QZK-8n");
    HANDLE h = Open(u"Q");
    DRIVER_INFO_3W info;
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, &info));
    ClosePrinter(h);
    EXPECT_EQ(info.pMonitorName, u"QZ Langmon");
    EXPECT_EQ(info.pDependentFiles.size(), 2u);
    // The package's INF is kept as oem0.inf.
    EXPECT_EQ(ReadFile(root.path() / "Windows/inf/oem0.inf"), ReadFile(package / "QZK-8n.inf"));
    ASSERT_EQ(Install(u"Kestova QZK-8n"), 0u);
    // Installing the same package again reuses oem0.inf, and no oem1.inf appears.
    EXPECT_FALSE(fs::exists(root.path() / "Windows/inf/oem1.inf"));
}

TEST_F(InstallTest, Refusals) {
    EXPECT_EQ(Install(u"Kestova QZK-8n", false), 5u);
    // An unknown model is refused with its own code.
    EXPECT_EQ(Install(u"Kestova QZK-9"), 1797u);
    fs::remove(package / "extra.dat");
    // A file listed in the INF that is missing from the package fails the whole install.
    EXPECT_EQ(Install(u"Kestova QZK-8n"), 2u);
    // A failed install leaves no driver, INF copy, driver file or monitor behind.
    EXPECT_TRUE(Drivers().empty());
    EXPECT_FALSE(fs::exists(root.path() / "Windows/inf/oem0.inf"));
    EXPECT_FALSE(fs::exists(DriverDir() / "data.gpd"));
    EXPECT_FALSE(qz::spooler::Snapshot().FindMonitor(u"QZ Langmon"));
}

TEST_F(InstallTest, RundllRunsTheEntryAsAProcess) {
    qz::ElevatedScope elevated;
    std::vector<std::u16string> args = {
        u"printui.dll,PrintUIEntry", u"/ia", u"/m", u"Kestova QZK-8n", u"/f",
        qz::Utf8ToUtf16((package / "QZK-8n.inf").native()), u"/h", u"x64"};
    EXPECT_EQ(RunSystemProgram(u"rundll32", args), 0);
    EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Kestova QZK-8n"});
    // An unknown library or entry makes rundll32 exit with 1. A program name with ".." is not run
    // at all and gives -1.
    EXPECT_EQ(RunSystemProgram(u"rundll32", {u"nothere.dll,PrintUIEntry"}), 1);
    EXPECT_EQ(RunSystemProgram(u"rundll32", {u"printui.dll,Nothing"}), 1);
    EXPECT_EQ(RunSystemProgram(u"../rundll32", {}), -1);
}

TEST_F(InstallTest, UninstallKeepsADriverInUse) {
    ASSERT_EQ(Install(u"Kestova QZK-8n"), 0u);
    AddPrinter(u"Q", u"LPT1:", u"Kestova QZK-8n");
    std::u16string oem = GetWindowsDirectory() + u"\\inf\\oem0.inf";
    {
        qz::ElevatedScope notElevated(false);
        // Without elevation, uninstalling is refused with 5.
        EXPECT_FALSE(DiUninstallDriverW(nullptr, oem.c_str(), 0, nullptr));
        EXPECT_EQ(GetLastError(), 5u);
    }
    qz::ElevatedScope elevated;
    // The package is removed, but the driver stays, because printer Q still uses it.
    ASSERT_TRUE(DiUninstallDriverW(nullptr, oem.c_str(), 0, nullptr));
    EXPECT_FALSE(fs::exists(root.path() / "Windows/inf/oem0.inf"));
    EXPECT_EQ(Drivers().size(), 1u);

    ASSERT_EQ(Install(u"Kestova QZK-8n"), 0u);
    HANDLE h = Open(u"Q", PRINTER_ALL_ACCESS);
    PRINTER_INFO_2W info;
    ASSERT_TRUE(GetPrinterW(h, 2, &info));
    ClosePrinter(h);
    // Deleting a driver still used by a printer is refused with 3001.
    ASSERT_EQ(qz::spooler::admin::DeleteDriver(u"Kestova QZK-8n"), 3001u);
    // Without a printer on it the driver goes with its package.
    AddDriver(u"Test RAW");
    // Moves Q to another driver by setting back the level-2 record read earlier, with only the
    // driver changed.
    info.pDriverName = u"Test RAW";
    h = Open(u"Q", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(SetPrinterW(h, 2, info, 0));
    ClosePrinter(h);
    ASSERT_TRUE(DiUninstallDriverW(nullptr, oem.c_str(), 0, nullptr));
    EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Test RAW"});
}

// Under a file size limit, as on a full disk, the copy of a package file
// fails with its error and the file an earlier install left stays as it was,
// with no temporary file beside it.
TEST_F(InstallTest, AFailedCopyLeavesTheEarlierFileWhole) {
    // The monitor library must exceed 16 KiB, as the assert below checks, so its copy fails. The
    // rewritten render.dll is 4 × 16 KiB = 64 KiB.
    constexpr rlim_t kLimit = 16 * 1024;
    const auto files = [](const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.is_regular_file()) out.push_back(e.path().filename());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // Records the file's bytes and its folder's listing, installs under the limit, then checks
    // that neither changed. A temporary file left behind would change the listing.
    const auto failsAndKeeps = [&](const fs::path& installed) {
        const Bytes earlier = ReadFile(installed);
        const auto before = files(installed.parent_path());
        {
            qz::testing::ScopedFileSizeLimit limit(kLimit);
            EXPECT_EQ(Install(u"Kestova QZK-8n"), ERROR_GEN_FAILURE);
        }
        EXPECT_EQ(ReadFile(installed), earlier);
        EXPECT_EQ(files(installed.parent_path()), before);
    };

    // The language monitor's library, left by an earlier version.
    const fs::path library = root.path() / "Windows/System32/qzlangmon.dll";
    fs::create_directories(library.parent_path());
    const Bytes earlierLibrary = Pattern(500, 9);
    std::ofstream(library, std::ios::binary)
        .write(reinterpret_cast<const char*>(earlierLibrary.data()), static_cast<std::streamsize>(earlierLibrary.size()));
    ASSERT_GT(fs::file_size(package / "qzlangmon.dll"), kLimit);
    failsAndKeeps(library);
    // The failed copy leaves no driver registered.
    EXPECT_TRUE(Drivers().empty());

    // A driver file of a whole install.
    ASSERT_EQ(Install(u"Kestova QZK-8n"), 0u);
    const Bytes larger = Pattern(4 * kLimit, 3);
    std::ofstream(package / "render.dll", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(larger.data()), static_cast<std::streamsize>(larger.size()));
    failsAndKeeps(DriverDir() / "render.dll");

    // Without the limit, the 64 KiB render.dll replaces the earlier one.
    ASSERT_EQ(Install(u"Kestova QZK-8n"), 0u);
    EXPECT_EQ(ReadFile(DriverDir() / "render.dll"), larger);
}

TEST(Inf, ParsesTheSubset) {
    // Returns an empty result on a parse error.
    auto inf = qz::spooler::ParseInf(kInf);
    ASSERT_TRUE(inf);
    // Section names match without regard to case.
    const auto* section = inf->Find(u"qzk8n");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Find(u"Files")->values,
              (std::vector<std::u16string>{u"extra.dat", u"help, text.txt"}));
    // The quotes and the trailing ';' comment are removed from the value.
    EXPECT_EQ(inf->Find(u"Version")->Find(u"Signature")->values,
              std::vector<std::u16string>{u"$Windows NT$"});
    // Refused: a key before any section, a line without '=', an unclosed quote and an unclosed
    // bracket.
    for (const char* bad : {"key = value\n", "[A]\nno equals\n", "[A]\nk = \"open\n", "[A\n"}) {
        EXPECT_FALSE(qz::spooler::ParseInf(bad)) << bad;
    }
    // UTF-16LE with its mark.
    std::string wide = "\xFF\xFE";
    // Each character is followed by a zero byte, which gives little-endian UTF-16 for this ASCII
    // text.
    for (char c : std::string("[A]\r\nk = v\r\n")) {
        wide.push_back(c);
        wide.push_back(0);
    }
    auto parsed = qz::spooler::ParseInf(wide);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Find(u"A")->Find(u"k")->values, std::vector<std::u16string>{u"v"});
}

}  // namespace
}  // namespace spooltest
