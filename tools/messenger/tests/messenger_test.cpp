// The messenger's loop in a thread of the test, writers in this process or
// in a child.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_ui.h"
#include "messenger.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace qz::messenger;
using qz::messengertest::FakeUi;

// A whole record of `type` with an empty text, as the data file holds it.
std::string RecordBytesText(std::int32_t type) {
    // Value-initialisation zeroes the text, which is what makes it empty.
    MESSENGER_DATA record{};
    record.nType = type;
    const auto bytes = RecordBytes(record);
    // Turned into a std::string so that it can be streamed into the data file as raw bytes.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Opens the named object only to learn whether it exists, and closes it at once so the probe never
// keeps it alive. The flag chooses between a mutex and an event of that name.
bool Exists(const char16_t* name, bool mutex) {
    win::HANDLE h = mutex ? win::OpenMutexW(win::SYNCHRONIZE, 0, name)
                          : win::OpenEventW(win::SYNCHRONIZE, 0, name);
    if (h != nullptr) win::CloseHandle(h);
    return h != nullptr;
}

// The messenger running in a thread; ended by its terminal event.
class Running {
public:
    // The messenger creates the answer event last, so spinning until it exists keeps a test from
    // sending before the messenger can serve. result_ is written by the thread and is only
    // meaningful after Stop has joined.
    explicit Running(FakeUi& ui) : thread_([&] { result_ = RunMessenger(ui); }) {
        // Started once its last object exists.
        while (!Exists(kRetMessageEvent, false)) std::this_thread::yield();
    }
    // Skips the join when the test has already called Stop, so the thread is never joined twice.
    ~Running() {
        if (thread_.joinable()) Stop();
    }
    // RunMessenger returns once the terminal event is set, so the join after setting it does not
    // hang.
    void Stop() {
        win::HANDLE terminal = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, kTerminalEvent);
        win::SetEvent(terminal);
        win::CloseHandle(terminal);
        thread_.join();
    }
    int result() const { return result_; }

private:
    // Declared before thread_, so it is initialised before the thread that writes it starts.
    int result_ = 0;
    std::thread thread_;
};

class MessengerTest : public ::testing::Test {
protected:
    // A raw data file and a message, as a writer of any kind leaves them.
    void Deliver(const std::string* bytes) {
        // Removing the old file first means a null pointer leaves no data file at all. Otherwise
        // the bytes replace the file exactly.
        const fs::path file = qz::OsPath(DataFilePath());
        fs::remove(file);
        if (bytes != nullptr) std::ofstream(file, std::ios::binary) << *bytes;
        win::HANDLE message = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, kMessageEvent);
        win::HANDLE answer = win::OpenEventW(win::SYNCHRONIZE, 0, kRetMessageEvent);
        win::SetEvent(message);
        EXPECT_EQ(win::WaitForSingleObject(answer, win::INFINITE), win::WAIT_OBJECT_0);
        // Resetting the answer makes the next Deliver wait for a fresh answer rather than this
        // one.
        win::ResetEvent(answer);
        win::CloseHandle(message);
        win::CloseHandle(answer);
    }

    qz::testing::TempRoot root_;
    FakeUi ui_;
};

TEST_F(MessengerTest, StartMakesTheFiveObjectsAndASecondOneEndsAtOnce) {
    // A terminal event left set from before is reset at start.
    win::HANDLE stale = win::CreateEventW(nullptr, 1, 1, kTerminalEvent);
    {
        Running messenger(ui_);
        for (const char16_t* name : {kDovEzoMutex, kCommunicationMutex}) EXPECT_TRUE(Exists(name, true));
        for (const char16_t* name : {kTerminalEvent, kMessageEvent}) EXPECT_TRUE(Exists(name, false));
        EXPECT_EQ(win::WaitForSingleObject(stale, 0), win::WAIT_TIMEOUT);
        FakeUi other;
        // A second instance finds the first one's objects and returns 1 without serving.
        EXPECT_EQ(RunMessenger(other), 1);
        // The first still serves.
        EXPECT_EQ(SendToMessenger(MakeErrorRecord("still here")), SendResult::Shown);
        messenger.Stop();
        EXPECT_EQ(messenger.result(), 1);
    }
    win::CloseHandle(stale);
    // Checked after Stop and after the scope closes, to show that the messenger's mark mutex no
    // longer exists.
    EXPECT_FALSE(Exists(kDovEzoMutex, true));
    EXPECT_EQ(ui_.events(), std::vector<std::string>{"box still here"});
}

TEST_F(MessengerTest, ErrorTextIsShownBeforeTheAnswerIsSet) {
    // Starts true, so the test passes only if the hook ran and found the answer not yet set.
    bool answeredWhileOpen = true;
    ui_.whileBoxOpen = [&] {
        win::HANDLE answer = win::OpenEventW(win::SYNCHRONIZE, 0, kRetMessageEvent);
        answeredWhileOpen = win::WaitForSingleObject(answer, 0) == win::WAIT_OBJECT_0;
        win::CloseHandle(answer);
    };
    Running messenger(ui_);
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("Spooler Error(-401)")), SendResult::Shown);
    // The record carries the single byte 0xF6. The box receives it converted, and the recorded
    // event holds the two-byte UTF-8 form.
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("Datei \xF6" "ffnen fehlgeschlagen.(-4)")),
              SendResult::Shown);
    EXPECT_FALSE(answeredWhileOpen);
    EXPECT_EQ(ui_.events(), (std::vector<std::string>{"box Spooler Error(-401)",
                                                      "box Datei \xC3\xB6" "ffnen fehlgeschlagen.(-4)"}));
}

TEST_F(MessengerTest, ShortAndUnterminatedTextsAreShownWhole) {
    Running messenger(ui_);
    // Four type bytes giving type 1, then six text bytes with no terminator. The second file fills
    // the whole text with no NUL, and both are shown whole.
    const std::string tenBytes("\x01\0\0\0abcdef", 10);
    Deliver(&tenBytes);
    const std::string full = std::string("\x01\0\0\0", 4) + std::string(kTextSize, 'z');
    Deliver(&full);
    EXPECT_EQ(ui_.events(), (std::vector<std::string>{"box abcdef", "box " + std::string(kTextSize, 'z')}));
}

TEST_F(MessengerTest, WhatCannotBeReadIsADataError) {
    Running messenger(ui_);
    // Four unreadable cases: an unknown type 7, an empty file, no file, and a file held
    // exclusively. Each gives the same data-error box.
    const std::string typeSeven = RecordBytesText(7);
    const std::string empty;
    Deliver(&typeSeven);
    Deliver(&empty);
    Deliver(nullptr);
    {
        const std::string record = RecordBytesText(1);
        std::ofstream(qz::OsPath(DataFilePath()), std::ios::binary) << record;
        // The handshake is done by hand because Deliver would first remove the file being held.
        qz::ExclusiveFile held =
            qz::ExclusiveFile::Open(DataFilePath(), qz::ExclusiveFile::Mode::kReadExisting);
        win::HANDLE message = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, kMessageEvent);
        win::HANDLE answer = win::OpenEventW(win::SYNCHRONIZE, 0, kRetMessageEvent);
        win::SetEvent(message);
        EXPECT_EQ(win::WaitForSingleObject(answer, win::INFINITE), win::WAIT_OBJECT_0);
        win::ResetEvent(answer);
        win::CloseHandle(message);
        win::CloseHandle(answer);
    }
    EXPECT_EQ(ui_.events(), std::vector<std::string>(4, "box Ruraz Data Error"));
}

TEST_F(MessengerTest, OpenFileRecordThatDoesNotFitIsRefusedAndTouchesNothing) {
    const fs::path temp = root_.path() / "keep.tmp";
    std::ofstream(temp) << "print";
    Running messenger(ui_);
    // The text starts after the 4-byte type, so the six texts replace kTextSize bytes from offset
    // 4.
    std::string bytes = RecordBytesText(2);
    const std::string path = temp.native();
    // Six texts, the last running to the end of the record.
    std::string texts = path + std::string("\0b\0c\0d\0e\0", 9);
    texts += std::string(kTextSize - texts.size(), 'f');
    bytes.replace(4, kTextSize, texts);
    Deliver(&bytes);
    EXPECT_EQ(ui_.events(), std::vector<std::string>{"box Ruraz Data Error"});
    EXPECT_TRUE(fs::exists(temp));
}

TEST_F(MessengerTest, MessageAndTerminalTogetherShowTheMessageThenEnd) {
    win::HANDLE message = nullptr;
    win::HANDLE terminal = nullptr;
    bool first = true;
    // While the first box is open both events are set: the next round sees
    // them together.
    ui_.whileBoxOpen = [&] {
        // Only the first box sets the events, so the second showing does not set them again.
        if (!first) return;
        first = false;
        win::SetEvent(terminal);
        win::SetEvent(message);
    };
    // Runs RunMessenger directly instead of through Running, because the hook needs handles opened
    // after start. The result 1 is checked when the loop ends.
    std::thread run([&] { EXPECT_EQ(RunMessenger(ui_), 1); });
    while (!Exists(kRetMessageEvent, false)) std::this_thread::yield();
    message = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, kMessageEvent);
    terminal = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, kTerminalEvent);
    // Both events are set during this box, so the next round shows the data file's "last" again
    // and then ends; that gives two identical events.
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("last")), SendResult::Shown);
    run.join();
    win::CloseHandle(message);
    win::CloseHandle(terminal);
    EXPECT_EQ(ui_.events(), (std::vector<std::string>{"box last", "box last"}));
    // Opening the mark after the end fails with not-found, which shows the mutex is gone.
    EXPECT_EQ(win::OpenMutexW(win::SYNCHRONIZE, 0, kDovEzoMutex), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
