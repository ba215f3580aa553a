// The driver package as the build assembles it, installed by the installer.
#include <cstdlib>
#include <fstream>

#include "platform/root.h"
#include "platform/text.h"
#include "setup_fixture.h"

namespace setuptest {
namespace {

// Single quotes keep each path or value one word for the /bin/sh command that std::system runs.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Builds the package with the CMake packaging script instead of using the INF the fixture writes,
// so the installer runs against the script's own output.
class PackageTest : public SetupTest {
protected:
    // Names read from the data manifest by Assemble; it appends, so each call adds the whole list
    // again.
    std::vector<std::string> dataFiles;

    // Assembles the package into the installer's folder from stand-in
    // modules, a recording language monitor and a stand-in data set.
    int Assemble(bool withLanguageMonitor = true) {
        // Removing the fixture's INF first means an INF found afterwards can only have come from
        // the script.
        fs::remove(package / "QZK-8n.inf");
        const fs::path refdata = root.path() / "refdata";
        fs::create_directories(refdata);
        std::ifstream manifest(QZ_REFDATA_MANIFEST);
        std::string name, rest;
        // Each manifest line gives the file name as its first word; the rest of the line is read
        // and dropped.
        while (manifest >> name && std::getline(manifest, rest)) {
            dataFiles.push_back(name);
            // Every data file gets distinct contents: "data " followed by its own name.
            std::ofstream(refdata / name) << "data " << name;
        }
        for (const char* f : {"drvui.dll", "drvrender.dll", "rasterprep.dll", "advdlg.dll"}) {
            std::ofstream(package / f) << "module " << f;
        }
        // Without the monitor, MODULES below still names langmon.dll, which is what makes the
        // script fail in the second test.
        if (withLanguageMonitor) fs::copy_file(QZ_RECORDING_MONITOR, package / "langmon.dll");
        // The module list is single-quoted as a whole so the shell does not take its semicolons as
        // command separators; script output is discarded and only the status matters.
        const std::string command =
            Quote(CMAKE_COMMAND) + " -DBIN=" + Quote(package.native()) + " -DREFDATA=" + Quote(refdata.native()) +
            " -DMANIFEST=" + Quote(QZ_REFDATA_MANIFEST) + " -DDESCRIPTION=" + Quote(QZ_PACKAGE_DESCRIPTION) +
            " '-DMODULES=drvui.dll;drvrender.dll;rasterprep.dll;advdlg.dll;langmon.dll' -P " +
            Quote(QZ_PACKAGE_SCRIPT) + " >/dev/null 2>&1";
        // The raw std::system status: 0 when the script succeeded, nonzero otherwise.
        return std::system(command.c_str());
    }
};

TEST_F(PackageTest, InstallsEveryFileItNames) {
    ASSERT_EQ(Assemble(), 0);
    std::ifstream inf(package / "QZK-8n.inf", std::ios::binary);
    std::string first;
    std::getline(inf, first);
    // Read in binary and split at '\n' only, so the trailing '\r' shows the script wrote CRLF line
    // ends.
    EXPECT_EQ(first, "; QZK-8n.inf\r");

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(recorder.boxes.empty());
    // The x64 version-3 driver folder under the test's machine root.
    const fs::path driverDir = root.path() / "Windows/System32/spool/drivers/x64/3";
    for (const char* f : {"drvui.dll", "drvrender.dll", "rasterprep.dll", "advdlg.dll", "QZK8n.desc"}) {
        EXPECT_TRUE(fs::is_regular_file(driverDir / f)) << f;
    }
    ASSERT_FALSE(dataFiles.empty());
    for (const auto& f : dataFiles) EXPECT_TRUE(fs::is_regular_file(driverDir / f)) << f;
    // The language monitor goes to System32, not to the driver folder.
    EXPECT_TRUE(fs::is_regular_file(SystemDir() / "langmon.dll"));

    win::HANDLE printer = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"Kestova QZK-8n FileOutput", &printer, nullptr));
    win::DRIVER_INFO_3W driver;
    ASSERT_TRUE(win::GetPrinterDriverW(printer, nullptr, 3, &driver));
    win::ClosePrinter(printer);
    // Only file names are compared, since the full paths lie under the temporary root.
    EXPECT_EQ(qz::OsPath(driver.pDriverPath).filename(), "drvrender.dll");
    EXPECT_EQ(qz::OsPath(driver.pConfigFile).filename(), "drvui.dll");
    EXPECT_EQ(qz::OsPath(driver.pDataFile).filename(), "QZK8n.desc");
    EXPECT_EQ(driver.pMonitorName, u"QZK-8n Language Monitor");
}

TEST_F(PackageTest, AssemblyFailsWhenAFileIsMissing) {
    EXPECT_NE(Assemble(false), 0);
    EXPECT_FALSE(fs::exists(package / "QZK-8n.inf"));
}

}  // namespace
}  // namespace setuptest
