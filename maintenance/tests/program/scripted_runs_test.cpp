// The program run from scripts as a process, on the printer "LAN" and on
// "QZK-8n USB" (the simulator behind the language monitor), which the main
// page's sorted list shows in that order:
// - a user who presses Next again at once: every procedure that begins with
//   a pre-check page is started from the main page, and Enter is pressed on
//   that page straight away and again while its buttons settle, the box never
//   ticked. The page stays and nothing reaches the printer;
// - runs that end as soon as they have painted their pages end cleanly, time
//   after time, the leak check at the program's exit included (the tests run
//   the program with the sanitizers' options they have themselves).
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

class ScriptedRun : public SheetTest {
protected:
    ScriptedRun()
        : dir_(fs::temp_directory_path() /
               ("servicetool_runs_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ScriptedRun() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The entry of "QZK-8n USB" in the main page's list.
    static int UsbEntry() { return MayPing() ? 1 : 0; }

    struct Ran {
        int status;
        std::string output;
        std::vector<int> pages;
    };
    Ran RunProgram(const std::string& script) {
        const fs::path out = dir_ / "run.txt";
        const fs::path log = dir_ / "shown.log";
        fs::remove(log);
        ::setenv("QZ_UI_SCRIPT_LOG", log.c_str(), 1);
        const int status = ui::testing::WaitProgram(ui::testing::StartProgram(SERVICETOOL_PATH, script, out));
        ::unsetenv("QZ_UI_SCRIPT_LOG");
        return {status, ReadWholeFile(out), PagesShown(ReadWholeFile(log))};
    }

    // Through every pre-check page on the printer at `entry` of the list.
    void NextAtOnceOnEveryPreCheckPage(int entry) {
        constexpr struct {
            int option;
            int page;
        } kProcedures[] = {{1051, 103}, {1054, 131}, {1050, 156}, {1053, 159}};
        std::string script;
        std::vector<int> expected{101};
        for (const auto& p : kProcedures) {
            // Choosing the printer shows Next at once, while the main page's
            // own delayed Next is still to come.
            script += "select 1042 " + std::to_string(entry) + "\nclick " + std::to_string(p.option) +
                      "\nclick 12324\n";
            for (int i = 0; i < 12; ++i) script += "ok\nwait 5\n";
            script += "click 12323\n";
            expected.insert(expected.end(), {p.page, 101});
        }
        script += "click 2\n";
        const Ran ran = RunProgram(script);
        EXPECT_EQ(ran.status, 0) << ran.output;
        EXPECT_EQ(ran.pages, expected) << ran.output;
    }

    fs::path dir_;
};

TEST_F(ScriptedRun, OverTheNetworkNextAtOnceLeavesThePreCheckPageAndThePrinterAlone) {
    if (!MayPing()) GTEST_SKIP() << "this user may not send a ping, so the network printer is not listed";
    NextAtOnceOnEveryPreCheckPage(0);
    EXPECT_TRUE(NewJobs().empty());
    EXPECT_TRUE(sim().PrintJobs().empty());
}

TEST_F(ScriptedRun, OverUsbNextAtOnceLeavesThePreCheckPageAndThePrinterAlone) {
    printers_testing::LangmonUsbPrinter usb(QZ_LANGMON_DLL, u"QZK-8n USB");
    NextAtOnceOnEveryPreCheckPage(UsbEntry());
    EXPECT_TRUE(usb.Simulator().Jobs().empty());
    EXPECT_TRUE(usb.Device().PrintJobs().empty());
}

// The firing adjustment on USB: its box ticked, the head page, the reset
// page and back, then the wizard closed at once.
TEST_F(ScriptedRun, RunsThatCloseRightAfterPaintingEndCleanlyEveryTime) {
    printers_testing::LangmonUsbPrinter usb(QZ_LANGMON_DLL, u"QZK-8n USB");
    const std::string script = "select 1042 " + std::to_string(UsbEntry()) +
                               "\nclick 1051\nclick 12324\nclick 1181\nclick 12324\nclick 12324\n"
                               "click 12323\nclick 12324\nclick 2\n";
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const Ran ran = RunProgram(script);
        EXPECT_EQ(ran.status, 0) << ran.output;
        EXPECT_EQ(ran.output.find("LeakSanitizer"), std::string::npos) << ran.output;
        EXPECT_EQ(ran.pages, (std::vector<int>{101, 103, 104, 105, 104, 105})) << ran.output;
    }
    EXPECT_TRUE(usb.Simulator().Jobs().empty());
}

}  // namespace
}  // namespace servicetool::testing
