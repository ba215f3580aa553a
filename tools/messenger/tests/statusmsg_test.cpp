// statusmsg as its own process, offscreen, its boxes answered by a script.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#ifdef QZ_WITH_VIEWER
#include "jobbuilder.h"
#endif
#include "messenger/protocol.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"

// Passed to posix_spawn, so variables set before Start, such as QZ_UI_SCRIPT and LD_LIBRARY_PATH,
// reach the messenger.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace qz::messenger;

// The handle is closed at once, so the probe does not itself keep the named mutex alive after the
// messenger ends.
bool MarkExists() {
    win::HANDLE mark = win::OpenMutexW(win::SYNCHRONIZE, 0, kDovEzoMutex);
    if (mark != nullptr) win::CloseHandle(mark);
    return mark != nullptr;
}

class StatusmsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_ = root_.path() / "answers.txt";
        // Three "ok" lines answer the first three boxes; tests that need other answers rewrite
        // this script before Start.
        std::ofstream(script_) << "ok\nok\nok\n";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QZ_UI_SCRIPT", script_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QZ_UI_SCRIPT");
    }
    // argv holds only the program path; a failed spawn fails the expectation and returns -1.
    pid_t Start() {
        char* argv[] = {const_cast<char*>(STATUSMSG_PATH), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, STATUSMSG_PATH, nullptr, nullptr, argv, environ), 0);
        return pid;
    }
    // Reaps the child; after SIGKILL the result is -1 and is used only to wait for the process.
    static int Status(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // WaitUntil polls MarkExists, which shows that the messenger is up and ready to be sent
    // records.
    static void AwaitMark() { ASSERT_TRUE(qz::testing::WaitUntil(MarkExists)); }

    qz::testing::TempRoot root_;
    fs::path script_;
};

TEST_F(StatusmsgTest, ServesUntilTheTerminalEventAndASecondOneLeavesAtOnce) {
    const pid_t first = Start();
    AwaitMark();
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("Spooler Error(-401)")), SendResult::Shown);
    // While the first messenger holds the mark, a second one exits 0 at once and the first goes on
    // serving.
    EXPECT_EQ(Status(Start()), 0) << "the second messenger";
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("still served")), SendResult::Shown);

    // Setting the terminal event ends the first messenger with exit 0, and afterwards neither the
    // mark nor any named sync object is left.
    win::HANDLE terminal = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, kTerminalEvent);
    ASSERT_NE(terminal, nullptr);
    win::SetEvent(terminal);
    win::CloseHandle(terminal);
    EXPECT_EQ(Status(first), 0);
    EXPECT_FALSE(MarkExists());
    EXPECT_TRUE(qz::sync::ListObjects().empty());
}

TEST_F(StatusmsgTest, KilledMessengerLeavesNoMarkAndANewOneStarts) {
    const pid_t first = Start();
    AwaitMark();
    // A SIGKILL gives the messenger no chance to clean up, yet the mark is gone: sending reports
    // NoMessenger, and a new messenger can start and serve.
    kill(first, SIGKILL);
    Status(first);
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("nobody")), SendResult::NoMessenger);
    const pid_t second = Start();
    AwaitMark();
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("new one")), SendResult::Shown);
    kill(second, SIGKILL);
    Status(second);
}

TEST_F(StatusmsgTest, PreviewGoesThroughTheViewerOnTheLibraryPathAndIsSaved) {
    // The stand-in viewer comes first on the library path; it answers Save.
    const fs::path out = root_.path() / "out";
    fs::create_directories(out);
    // The "file" answer picks the Save As target; the copy is expected in that folder under the
    // suggested name's file name, shirt.ymk8f.
    std::ofstream(script_) << "file " << (out / "shirt.png").native() << "\n";
    const fs::path log = root_.path() / "lumo.log";
    // LD_LIBRARY_PATH is set only around Start, so only the messenger loads the stub viewer and
    // later spawns do not.
    setenv("LD_LIBRARY_PATH", fs::path(STUB_VIEWER).parent_path().c_str(), 1);
    // The stub returns this value, which it reads with strtol in base 0, that is as hexadecimal.
    setenv("QZ_STUB_LUMO_RESULT", "0x101", 1);
    setenv("QZ_STUB_LUMO_LOG", log.c_str(), 1);
    const pid_t messenger = Start();
    unsetenv("LD_LIBRARY_PATH");
    AwaitMark();
    const fs::path temp = root_.path() / "qz5678.tmp";
    std::ofstream(temp, std::ios::binary) << std::string("\0\0\0\0job", 7);
    // The six fields are the temporary path, the suggested name and four texts.
    const auto record = MakeOpenFileRecord({temp.native(), "C:\\prints\\shirt.ymk8f", "s2", "s3", "s4", "s5"});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(SendToMessenger(*record), SendResult::Shown);
    std::ifstream saved(out / "shirt.ymk8f", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()),
              std::string("\0\0\0\0job", 7));
    // After saving, the messenger has removed the temporary file.
    EXPECT_FALSE(fs::exists(temp));
    std::ifstream request(log);
    std::string line;
    std::getline(request, line);
    // The stub logs "mode flag path", so it was called with mode 1, flag 1 and the temporary path.
    EXPECT_EQ(line, "1 1 " + temp.native());
    // No terminal event is sent here, so the messenger is killed and then reaped.
    kill(messenger, SIGKILL);
    Status(messenger);
    unsetenv("QZ_STUB_LUMO_RESULT");
    unsetenv("QZ_STUB_LUMO_LOG");
}

TEST_F(StatusmsgTest, FailingSaveAsShowsTheMessageDialogAndSavesNothing) {
    // Save As fails with an extended error: dialog 129 follows (grabbed,
    // then closed); a cancel would show nothing.
    const fs::path png = root_.path() / "failed.png";
    // "fail 0x3003" makes Save As fail, "grab" saves the following dialog to the png, and "ok"
    // closes that dialog.
    std::ofstream(script_) << "fail 0x3003\ngrab " << png.native() << "\nok\n";
    setenv("LD_LIBRARY_PATH", fs::path(STUB_VIEWER).parent_path().c_str(), 1);
    setenv("QZ_STUB_LUMO_RESULT", "0x101", 1);
    const pid_t messenger = Start();
    unsetenv("LD_LIBRARY_PATH");
    AwaitMark();
    const fs::path temp = root_.path() / "qz5679.tmp";
    std::ofstream(temp, std::ios::binary) << std::string("\0\0\0\0job", 7);
    const auto record = MakeOpenFileRecord({temp.native(), "C:\\prints\\shirt.ymk8f", "s2", "s3", "s4", "s5"});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(SendToMessenger(*record), SendResult::Shown);
    EXPECT_TRUE(fs::exists(png));
    // The failed Save As leaves no copy beside the script.
    EXPECT_FALSE(fs::exists(root_.path() / "shirt.ymk8f"));
    kill(messenger, SIGKILL);
    Status(messenger);
    unsetenv("QZ_STUB_LUMO_RESULT");
}

// With no display variable left, statusmsg exits 1 and creates no named sync objects.
TEST_F(StatusmsgTest, WithoutADisplayItEndsBeforeMakingAnything) {
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(Status(Start()), 1);
    EXPECT_TRUE(qz::sync::ListObjects().empty());
}

#ifdef QZ_WITH_VIEWER
TEST_F(StatusmsgTest, RealViewerPreviewIsSavedWithItsSaveButton) {
    // jobview.dll beside the program shows the job in preview mode; its Save
    // button (4045) ends the preview, and the Save As answer names the copy.
    using ympreader::testing::JobBuilder;
    const std::vector<std::uint8_t> ink(40, 0xFF);
    JobBuilder b;
    b.Zeros(2432).Start(0x10, 1, 1).Platen(600, 600).JobName("shirt").PrintCount(1);
    b.GraphicsStart({.colour = 1, .whiteMode = 0, .dotModes = 1});
    for (std::uint16_t line = 0; line < 64; line += 4) b.LineFeed(line).Raster(0x59, 0, ink);
    b.GraphicsEnd();
    std::array<std::uint8_t, 136> dots{};
    dots[135] = 100;
    b.Sharp(0x53, dots).End();
    const std::vector<std::uint8_t> job = b.Take();

    const fs::path out = root_.path() / "out";
    fs::create_directories(out);
    // "click 4045" presses the viewer's Save button, and the "file" line then answers Save As.
    std::ofstream(script_) << "click 4045\nfile " << (out / "shirt.ymk8").native() << "\n";
    // LD_LIBRARY_PATH is not set here, so the real viewer beside the program is loaded.
    const pid_t messenger = Start();
    AwaitMark();
    const fs::path temp = root_.path() / "qz5680.tmp";
    std::ofstream(temp, std::ios::binary)
        .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
    const auto record = MakeOpenFileRecord({temp.native(), "C:\\prints\\shirt.ymk8", "s2", "s3", "s4", "s5"});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(SendToMessenger(*record), SendResult::Shown);

    std::ifstream saved(out / "shirt.ymk8", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    // The saved copy must equal the built job byte for byte.
    EXPECT_EQ(bytes, std::string(job.begin(), job.end()));
    EXPECT_FALSE(fs::exists(temp));
    kill(messenger, SIGKILL);
    Status(messenger);
}
#endif

}  // namespace
