// A driver error on the print road reaches the user: the resident messenger
// runs in this process on the dialog layer (its boxes answered and recorded
// by the modal hook), `qzprint` prints in a process of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "dialog_ui.h"
#include "envhelpers/envhelpers.h"
#include "messenger.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"
#include "ui/modal.h"
#include "ui_testing/ui_testing.h"

namespace {

namespace fs = std::filesystem;

using qzprint_test::ProgramRun;
using qzprint_test::Shell;
using qzprint_test::Read;

bool EventExists(const char16_t* name) {
    win::HANDLE h = win::OpenEventW(win::SYNCHRONIZE, 0, name);
    if (h == nullptr) return false;
    win::CloseHandle(h);
    return true;
}

// Runs the messenger on this thread and `print` on another once the
// messenger is ready; ends the messenger when `print` returns.
void PrintWhileTheMessengerRuns(const std::function<void()>& print) {
    std::atomic<bool> messengerEnded{false};
    std::thread printer([&] {
        // The messenger is ready once its last object exists.
        qz::testing::WaitUntil([&] { return messengerEnded || EventExists(qz::messenger::kRetMessageEvent); });
        print();
        if (win::HANDLE terminal = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, qz::messenger::kTerminalEvent)) {
            win::SetEvent(terminal);
            win::CloseHandle(terminal);
        }
    });
    qz::messenger::DialogUi dialogs;
    EXPECT_EQ(qz::messenger::RunMessenger(dialogs), 1);
    messengerEnded = true;
    printer.join();
}

TEST(PrintRoadMessages, AMissingDriverFileIsShownOnceByTheMessenger) {
    qz::testing::TempRoot root;
    setenv("QZ_FIXED_TIME", "1700000000", 1);
    setenv("QZ_FIXED_SYSINFO", "1", 1);
    const fs::path dir = root.path() / "work";
    fs::create_directories(dir);
    ASSERT_EQ(Shell(std::string(QZ_QZDATAGEN) + " --out " + qz::OsPath(envhelpers::GetDriverDirW()).string()).code, 0);
    ASSERT_TRUE(fs::remove(qz::OsPath(envhelpers::GetDriverDirW() + u"QZK8n.ympi")));
    {
        std::string picture = "P6\n20 40\n255\n";
        for (int i = 0; i < 20 * 40; ++i) picture += std::string{static_cast<char>(i), 40, static_cast<char>(200)};
        std::ofstream(dir / "picture.ppm", std::ios::binary) << picture;
    }

    // The user closes the one box; a second box would find no answer and
    // fail the test.
    ui::testing::Answer(ui::ModalAnswer::Ok());
    ProgramRun printed;
    PrintWhileTheMessengerRuns([&] {
        printed = Shell(std::string(QZ_QZPRINT) + " --output " + (dir / "a.ymk8").string() + " --plugin " +
                        QZ_DRVRENDER + " --band-height 8 " + (dir / "picture.ppm").string());
    });
    unsetenv("QZ_FIXED_TIME");
    unsetenv("QZ_FIXED_SYSINFO");

    EXPECT_EQ(printed.code, 1) << printed.output;
    const std::u16string text = u"Some of Printer Driver files are missing.\nPlease reinstall.(-5)";
    const auto& boxes = ui::testing::Modals().Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, ui::ModalKind::MessageBox);
    EXPECT_EQ(boxes[0].caption, u"QZ Printer Driver");
    EXPECT_EQ(boxes[0].text, text);
    const std::string data = Read(qz::OsPath(qz::messenger::DataFilePath()));
    ASSERT_EQ(data.size(), 2024u);
    const std::string ansi = "Some of Printer Driver files are missing.\nPlease reinstall.(-5)";
    EXPECT_EQ(data.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(data.substr(4, ansi.size() + 1), ansi + std::string(1, '\0'));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(qz::OsPath(qz::LocalAppDataDir()) / "Kestova", ec))
        EXPECT_NE(e.path().filename().string().rfind("KSY", 0), 0u) << e.path();
}

// A print through a transfer file that is not there is the driver's to
// judge: its message reaches the user through the messenger, in the
// language set for the messages, and its data file; qzprint then names the
// settings on standard error.
TEST(PrintRoadMessages, AMissingTransferFileIsSaidByTheDriver) {
    qz::testing::TempRoot root;
    setenv("QZ_FIXED_TIME", "1700000000", 1);
    setenv("QZ_FIXED_SYSINFO", "1", 1);
    const fs::path dir = root.path() / "work";
    fs::create_directories(dir);
    ASSERT_EQ(Shell(std::string(QZ_QZDATAGEN) + " --out " + qz::OsPath(envhelpers::GetDriverDirW()).string()).code, 0);
    {
        std::string picture = "P6\n20 40\n255\n";
        for (int i = 0; i < 20 * 40; ++i) picture += std::string{static_cast<char>(i), 40, static_cast<char>(200)};
        std::ofstream(dir / "picture.ppm", std::ios::binary) << picture;
    }
    const fs::path missing = dir / "absent.ymtr";

    ui::testing::Answer(ui::ModalAnswer::Ok());
    ProgramRun printed;
    PrintWhileTheMessengerRuns([&] {
        printed = Shell(std::string(QZ_QZPRINT) + " --output " + (dir / "a.ymk8").string() + " --plugin " +
                        QZ_DRVRENDER + " --band-height 8 --set outputMode=2 --set transferPath=" + missing.string() +
                        " " + (dir / "picture.ppm").string());
    });
    unsetenv("QZ_FIXED_TIME");
    unsetenv("QZ_FIXED_SYSINFO");

    EXPECT_NE(printed.code, 0) << printed.output;
    const auto& boxes = ui::testing::Modals().Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"QZ Printer Driver");
    EXPECT_EQ(boxes[0].text, u"YMTR file is not found.(-496)");
    const std::string data = Read(qz::OsPath(qz::messenger::DataFilePath()));
    const std::string ansi = "YMTR file is not found.(-496)";
    ASSERT_EQ(data.size(), 2024u);
    EXPECT_EQ(data.substr(4, ansi.size() + 1), ansi + std::string(1, '\0'));
    EXPECT_NE(printed.output.find("qzprint: outputMode 2 prints through the transfer file that transferPath names (0 "
                                  "prints, 1 prints and makes the file, 2 prints through it), but '" +
                                  missing.string() + "' is not there\n"),
              std::string::npos)
        << printed.output;
}

// A spool write that fails anywhere in a job (the first, one in the middle,
// the last, which the job end empties into the spooler) loses the job
// whole: the plug-in deletes it, so the file port receives nothing of it
// and the history records it deleted; the user is told once, and qzprint
// fails.
TEST(PrintRoadMessages, AJobWhoseSpoolWriteFailsIsDeletedWhereverTheWriteIs) {
    namespace admin = qz::spooler::admin;
    qz::testing::TempRoot root;
    setenv("QZ_FIXED_TIME", "1700000000", 1);
    setenv("QZ_FIXED_SYSINFO", "1", 1);
    const fs::path dir = root.path() / "work";
    fs::create_directories(dir);
    const fs::path driverDir = qz::OsPath(envhelpers::GetDriverDirW());
    ASSERT_EQ(Shell(std::string(QZ_QZDATAGEN) + " --out " + driverDir.string()).code, 0);
    fs::copy_file(QZ_PACKAGE_DESCRIPTION, driverDir / "QZK8n.desc");
    admin::DriverEntry driver;
    driver.name = u"QZK-8n";
    driver.dataFile = u"QZK8n.desc";
    driver.renderPlugin = u"drvrender.dll";
    ASSERT_EQ(admin::AddDriver(driver), 0u);
    ASSERT_EQ(admin::AddPrinter(u"P", u"QZK-8n", u"FILE:"), 0u);
    {
        std::string picture = "P6\n40 40\n255\n";
        for (int i = 0; i < 40 * 40; ++i) picture += std::string{static_cast<char>(i), static_cast<char>(i / 7), 90};
        std::ofstream(dir / "picture.ppm", std::ios::binary) << picture;
    }
    const auto print = [&](const std::string& document) {
        return Shell(std::string(QZ_QZPRINT) + " --printer P --plugin " + QZ_DRVRENDER + " --band-height 8 --document '" +
                     document + "' " + (dir / "picture.ppm").string());
    };
    const fs::path port = root.path() / "spool/output/FILE_";
    const auto portFiles = [&] {
        std::error_code ec;
        return std::distance(fs::directory_iterator(port, ec), fs::directory_iterator());
    };

    // Without a fault the job goes out whole, in writes of 2048 bytes.
    const ProgramRun clean = print("clean");
    ASSERT_EQ(clean.code, 0) << clean.output;
    ASSERT_EQ(admin::History().size(), 1u);
    const std::uint64_t size = admin::History()[0].bytes;
    ASSERT_EQ(size % 2048, 0u);
    const std::uint32_t writes = static_cast<std::uint32_t>(size / 2048);
    ASSERT_GE(writes, 3u);
    ASSERT_EQ(portFiles(), 1);

    struct Case {
        const char* document;
        std::uint32_t write;  // the failing WritePrinter call, from 1
        std::u16string text;  // the one message
    };
    const Case cases[] = {
        {"first", 1, u"Printer Disconnected(-416)"},
        {"middle", (writes + 1) / 2, u"Printer Disconnected(-410)"},
        {"last", writes, u"Printer Disconnected(-416)"},
    };
    struct Outcome {
        ProgramRun run;
        std::size_t boxes = 0;  // shown while it ran
    };
    std::vector<Outcome> outcomes(std::size(cases));

    for (std::size_t k = 0; k < std::size(cases); ++k) ui::testing::Answer(ui::ModalAnswer::Ok());
    PrintWhileTheMessengerRuns([&] {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            admin::ClearFaultRules();
            admin::FaultRule rule;
            rule.function = "WritePrinter";
            rule.nth = cases[k].write;
            rule.error = win::ERROR_DEVICE_NOT_CONNECTED;
            admin::AddFaultRule(rule);
            // The writer returns only once the messenger has answered its
            // message, so the boxes counted here are all of its.
            const std::size_t before = ui::testing::Modals().RecordCount();
            outcomes[k].run = print(cases[k].document);
            outcomes[k].boxes = ui::testing::Modals().RecordCount() - before;
        }
        admin::ClearFaultRules();
    });
    unsetenv("QZ_FIXED_TIME");
    unsetenv("QZ_FIXED_SYSINFO");

    const auto history = admin::History();
    const auto& boxes = ui::testing::Modals().Records();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.document);
        EXPECT_NE(outcomes[k].run.code, 0) << outcomes[k].run.output;
        EXPECT_NE(outcomes[k].run.output.find("qzprint: "), std::string::npos) << outcomes[k].run.output;
        EXPECT_EQ(outcomes[k].boxes, 1u);
        std::vector<admin::HistoryRecord> records;
        for (const auto& h : history)
            if (h.document == qz::Utf8ToUtf16(c.document)) records.push_back(h);
        ASSERT_EQ(records.size(), 1u) << "one record, never a delivery";
        EXPECT_EQ(records[0].status & win::JOB_STATUS_DELETING, win::JOB_STATUS_DELETING);
        EXPECT_EQ(records[0].status & win::JOB_STATUS_PRINTED, 0u);
        EXPECT_EQ(records[0].bytes, 0u);
    }
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(boxes[k].caption, u"QZ Printer Driver");
        EXPECT_EQ(qz::Utf16ToUtf8(boxes[k].text), qz::Utf16ToUtf8(cases[k].text)) << cases[k].document;
    }
    EXPECT_EQ(portFiles(), 1) << "only the clean job reached the port";
    win::HANDLE queue = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"P", &queue, nullptr));
    std::vector<win::JOB_INFO_2W> jobs;
    EXPECT_TRUE(win::EnumJobsW(queue, 0, 100, 2, &jobs));
    EXPECT_TRUE(jobs.empty());
    win::ClosePrinter(queue);
}

}  // namespace
