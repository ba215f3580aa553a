// The drvsetup program: started from another folder it installs the files
// that lie beside it; its exit code; no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A minimal CRLF INF mapping the given model name to section M; the name is a parameter so the
// copy in `elsewhere` can name a different model.
std::string PackageInf(const char* model) {
    return std::string("; QZK-8n.inf\r\n[Models]\r\n\"") + model +
           "\" = M\r\n[M]\r\nEnvironment = \"Windows x64\"\r\nDataFile = QZK8n.desc\r\n"
           "RenderPlugin = drvrender.dll\r\nUIPlugin = drvui.dll\r\n";
}

// Runs the built drvsetup as a child process through the shell, with the machine root redirected
// into a temporary folder, instead of calling the installer in-process.
class ProgramTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root;
    fs::path installer;  // a copy of the program with its libraries and package
    fs::path elsewhere;  // the folder it is started from

    void SetUp() override {
        installer = root.path() / "setup";
        elsewhere = root.path() / "elsewhere";
        // The program's libraries and helpers are copied with it, so the copy in `installer` runs
        // as it would from its own folder.
        const fs::path bin = fs::path(DRVSETUP_PATH).parent_path();
        for (const fs::path& dir : {installer / "FPort", elsewhere / "FPort"}) fs::create_directories(dir);
        for (const char* f : {"drvsetup", "libqzplatform.so", "libqzui.so", "printui.dll", "rundll32"}) {
            fs::copy_file(bin / f, installer / f);
        }
        // Only the installer folder gets the built port monitor and its UI library; the tests
        // compare System32 against these.
        fs::copy_file(QZ_FPORTMON, installer / "FPort/QZK8nFportmon.dll");
        fs::copy_file(QZ_FPORTUI, installer / "FPort/QZK8nFportui.dll");
        std::ofstream(installer / "QZK-8n.inf", std::ios::binary) << PackageInf("Kestova QZK-8n");
        for (const char* f : {"QZK8n.desc", "drvrender.dll", "drvui.dll"}) {
            std::ofstream(installer / f) << f;
        }
        // What the starting folder holds must not be used.
        std::ofstream(elsewhere / "FPort/QZK8nFportmon.dll") << "not the monitor";
        std::ofstream(elsewhere / "FPort/QZK8nFportui.dll") << "not the monitor's ui";
        // A second INF naming another model: if the program read the starting folder, the
        // installed driver's name would differ.
        std::ofstream(elsewhere / "QZK-8n.inf", std::ios::binary) << PackageInf("Someone Else");
        // The file named by QZ_UI_SCRIPT holds only a comment line.
        std::ofstream(root.path() / "script.txt") << "# no answers\n";
    }

    // Runs the installed copy from `elsewhere`; its exit code, stderr in `err`.
    int Run(const std::string& args, std::string* err, bool display = true) {
        const fs::path errFile = root.path() / "stderr.txt";
        // Changing into `elsewhere` makes the current folder differ from the program's; DISPLAY
        // and WAYLAND_DISPLAY are always removed.
        std::string command = "cd " + Quote(elsewhere.native()) + " && env -u DISPLAY -u WAYLAND_DISPLAY";
        // With a display, Qt's offscreen platform lets windows open without a desktop; without
        // one, QT_QPA_PLATFORM is removed too, so nothing can show them.
        command += display ? " QT_QPA_PLATFORM=offscreen" : " -u QT_QPA_PLATFORM";
        // QZ_ROOT points the machine folders into the temporary root; stderr goes to a file that
        // is read back after the run.
        command += " QZ_ROOT=" + Quote(root.path().native()) + " QZ_ELEVATED=1 QZ_UI_SCRIPT=" +
                   Quote((root.path() / "script.txt").native()) + " " +
                   Quote((installer / "drvsetup").native()) + " " + args + " 2>" + Quote(errFile.native());
        const int status = std::system(command.c_str());
        *err = ReadAll(errFile);
        // std::system returns a wait status: a normal exit gives its exit code, a death by signal
        // gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(ProgramTest, InstallsTheFilesBesideItself) {
    std::string err;
    // "1033" is passed as the language argument.
    EXPECT_EQ(Run("1033", &err), 0) << err;
    const fs::path system = root.path() / "Windows/System32";
    // Must be byte-equal to the built monitor, not to the "not the monitor" text placed in
    // `elsewhere`.
    EXPECT_EQ(ReadAll(system / "QZK8nFportmon.dll"), ReadAll(QZ_FPORTMON));
    EXPECT_EQ(ReadAll(system / "QZK8nFportui.dll"), ReadAll(QZ_FPORTUI));
    std::vector<win::PRINTER_INFO_2W> printers;
    ASSERT_TRUE(win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
    ASSERT_EQ(printers.size(), 1u);
    // The driver name comes from the installer's INF, not the "Someone Else" model of the starting
    // folder.
    EXPECT_EQ(printers[0].pDriverName, u"Kestova QZK-8n");
    EXPECT_EQ(printers[0].pPortName, u"QZK8nFPort");
    // Box captions reach stderr, as the next test checks, so no "ERROR!" means no API error box
    // was shown.
    EXPECT_EQ(err.find("ERROR!"), std::string::npos) << err;
}

TEST_F(ProgramTest, ExitCodeIsOneAfterAFailedInstallation) {
    // Removing the monitor makes the port step's file copy fail.
    fs::remove(installer / "FPort/QZK8nFportmon.dll");
    std::string err;
    EXPECT_EQ(Run("", &err), 1);
    EXPECT_NE(err.find("'ERROR!   InstallPort:CopyFile1 = 2'"), std::string::npos) << err;
    EXPECT_NE(err.find("'drvsetup - Error'"), std::string::npos) << err;
}

TEST_F(ProgramTest, WithoutADisplayItSaysSo) {
    std::string err;
    EXPECT_EQ(Run("", &err, false), 1);
    // The message must be the first output, and nothing may be installed.
    EXPECT_TRUE(err.starts_with("drvsetup: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n")) << err;
    EXPECT_FALSE(fs::exists(root.path() / "Windows/System32/QZK8nFportmon.dll"));
}

}  // namespace
