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
#include <iterator>
#include <string>
#include <thread>

#include "program_run.h"
#include "dialog_ui.h"
#include "envhelpers/envhelpers.h"
#include "messenger.h"
#include "platform/root.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"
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

TEST(PrintRoadMessages, AMissingDriverFileIsShownOnceByTheMessenger) {
    qz::testing::TempRoot root;
    setenv("QZ_FIXED_TIME", "1700000000", 1);
    setenv("QZ_FIXED_SYSINFO", "1", 1);
    const fs::path dir = root.path() / "work";
    fs::create_directories(dir);
    ASSERT_EQ(Shell(std::string(QZ_QZDATAGEN) + " --out " + qz::OsPath(GetDriverDirW()).string()).code, 0);
    ASSERT_TRUE(fs::remove(qz::OsPath(GetDriverDirW() + u"QZK8n.ympi")));
    {
        std::string picture = "P6\n20 40\n255\n";
        for (int i = 0; i < 20 * 40; ++i) picture += std::string{static_cast<char>(i), 40, static_cast<char>(200)};
        std::ofstream(dir / "picture.ppm", std::ios::binary) << picture;
    }

    // The user closes the one box; a second box would find no answer and
    // fail the test.
    ui::testing::Answer(ui::ModalAnswer::Ok());
    std::atomic<bool> messengerEnded{false};
    ProgramRun printed;
    std::thread printer([&] {
        // The messenger is ready once its last object exists.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!messengerEnded && !EventExists(qz::messenger::kRetMessageEvent) &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        printed = Shell(std::string(QZ_QZPRINT) + " --output " + (dir / "a.ymk8").string() + " --plugin " +
                        QZ_DRVRENDER + " --band-height 8 " + (dir / "picture.ppm").string());
        if (win::HANDLE terminal = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, qz::messenger::kTerminalEvent)) {
            win::SetEvent(terminal);
            win::CloseHandle(terminal);
        }
    });
    qz::messenger::DialogUi dialogs;
    EXPECT_EQ(qz::messenger::RunMessenger(dialogs), 1);
    messengerEnded = true;
    printer.join();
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

}  // namespace
