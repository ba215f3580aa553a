// The program run from a script, as a user who presses Next again at once:
// every procedure that begins with a pre-check page is started from the main
// page, and Enter is pressed on the pre-check page straight away and again
// and again while its buttons settle, the box never ticked. The page stays,
// and nothing reaches the printer, over the network and over USB.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "printers_testing/usb_printer.h"
#include "sheet_fixture.h"
#include "ui_testing/program_run.h"

namespace servicetool::testing {
namespace {

namespace fs = std::filesystem;
using ui::testing::ReadWholeFile;

// The options of the procedures and their pre-check pages.
constexpr struct {
    int option;
    int page;
} kProcedures[] = {{1051, 103}, {1054, 131}, {1050, 156}, {1053, 159}};

// The program lists a network printer only when it answers a ping, which
// needs an ICMP socket of this user.
bool MayPing() {
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// The template ids of the pages a run's log shows, in order.
std::vector<int> PagesShown(const std::string& log) {
    std::vector<int> pages;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("page ", 0) == 0) pages.push_back(std::stoi(line.substr(5)));
    }
    return pages;
}

// The printer "LAN" of the sheet tests, and for the USB runs "QZK-8n USB",
// which the sorted list shows after it.
class PreCheckScript : public SheetTest {
protected:
    PreCheckScript()
        : dir_(fs::temp_directory_path() /
               ("servicetool_precheck_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~PreCheckScript() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Runs the program through every pre-check page on the printer at
    // `listIndex` of the main page's list.
    void RunThroughThePreChecks(int listIndex) {
        std::string script;
        std::vector<int> expected{101};
        for (const auto& p : kProcedures) {
            // Choosing the printer shows Next at once, while the main page's
            // own delayed Next is still to come.
            script += "select 1042 " + std::to_string(listIndex) + "\nclick " + std::to_string(p.option) +
                      "\nclick 12324\n";
            for (int i = 0; i < 12; ++i) script += "ok\nwait 5\n";
            script += "click 12323\n";
            expected.insert(expected.end(), {p.page, 101});
        }
        script += "click 2\n";

        const fs::path out = dir_ / "run.txt";
        const fs::path log = dir_ / "shown.log";
        ::setenv("QZ_UI_SCRIPT_LOG", log.c_str(), 1);
        const int status = ui::testing::WaitProgram(ui::testing::StartProgram(SERVICETOOL_PATH, script, out));
        ::unsetenv("QZ_UI_SCRIPT_LOG");
        EXPECT_EQ(status, 0) << ReadWholeFile(out);
        EXPECT_EQ(PagesShown(ReadWholeFile(log)), expected) << ReadWholeFile(log);
    }

    fs::path dir_;
};

TEST_F(PreCheckScript, OverTheNetworkNextAtOnceLeavesThePageAndThePrinterAlone) {
    if (!MayPing()) GTEST_SKIP() << "this user may not send a ping, so the network printer is not listed";
    RunThroughThePreChecks(0);
    EXPECT_TRUE(NewJobs().empty());
    EXPECT_TRUE(sim().PrintJobs().empty());
}

TEST_F(PreCheckScript, OverUsbNextAtOnceLeavesThePageAndThePrinterAlone) {
    printers_testing::LangmonUsbPrinter usb(QZ_LANGMON_DLL, u"QZK-8n USB");
    RunThroughThePreChecks(MayPing() ? 1 : 0);
    EXPECT_TRUE(usb.Simulator().Jobs().empty());
    EXPECT_TRUE(usb.Device().PrintJobs().empty());
}

}  // namespace
}  // namespace servicetool::testing
