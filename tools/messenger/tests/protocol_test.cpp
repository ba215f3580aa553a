/*
 * Checks the messenger record and the writer's side of the handshake. The record tests turn
 * MESSENGER_DATA into bytes and back, covering short, overlong and unterminated input, cutting a
 * text to keep its terminator, and building and splitting the type-2 record of six NUL-ended
 * texts. SendTest drives SendToMessenger against FakeMessenger, served from a thread or a forked
 * child, and checks each SendResult: no messenger, shown, write failed, and messenger gone. It
 * also checks that a writer waits while a messenger holds its mark during set-up. Each test has
 * its own TempRoot, where the data file lives.
 */
#include "messenger/protocol.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/sync.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"
#include "fake_messenger.h"

namespace {

namespace fs = std::filesystem;
using namespace qz::messenger;
using qz::messengertest::FakeMessenger;

// --- the record ---------------------------------------------------------------

TEST(MessengerRecord, BytesAreLittleEndianTypeThenText) {
    MESSENGER_DATA record = MakeErrorRecord("Spooler Error(-401)");
    // Four distinct bytes make the order visible: the lowest, 0x04, comes first.
    record.nType = 0x01020304;
    const auto bytes = RecordBytes(record);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    // The text starts at offset 4. The string stops at its NUL, so trailing zero fill is not
    // compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 4), "Spooler Error(-401)");
    const MESSENGER_DATA back = RecordFromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(back.nType, 0x01020304);
    EXPECT_EQ(ErrorText(back), "Spooler Error(-401)");
}

TEST(MessengerRecord, ShortAndLongInputs) {
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t type;
        std::string text;
    };
    const std::string full2020(2020, 'x');
    // Missing bytes read as zero: two bytes 07 01 give type 0x107. Text past the record is
    // dropped, a full 2020 bytes without NUL is read whole, and ANSI bytes stay unconverted.
    const std::vector<Case> cases = {
        {"10-byte file", std::string("\x01\0\0\0abcdef", 10), 1, "abcdef"},
        {"empty file", "", 0, ""},
        {"two bytes of type", std::string("\x07\x01", 2), 0x107, ""},
        {"2020 bytes without NUL", std::string("\x01\0\0\0", 4) + full2020, 1, full2020},
        {"longer than a record", std::string("\x01\0\0\0", 4) + full2020 + "tail", 1, full2020},
        {"ANSI bytes kept", std::string("\x01\0\0\0Datei \xF6" "ffnen(-4)", 20), 1, "Datei \xF6" "ffnen(-4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MESSENGER_DATA record = RecordFromBytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(record.nType, c.type);
        EXPECT_EQ(ErrorText(record), c.text);
    }
}

TEST(MessengerRecord, ErrorTextIsCutToKeepItsTerminator) {
    // 3000 characters are cut to kTextSize − 1, keeping the last byte for the NUL.
    const MESSENGER_DATA record = MakeErrorRecord(std::string(3000, 'y'));
    EXPECT_EQ(ErrorText(record).size(), kTextSize - 1);
    EXPECT_EQ(record.szText[kTextSize - 1], '\0');
}

MESSENGER_DATA OpenFileBytes(const std::string& texts) {
    // A type-2 record whose text is the given bytes, zero-filled to full size.
    std::string bytes("\x02\0\0\0", 4);
    bytes += texts;
    return RecordFromBytes(bytes.data(), bytes.size());
}

TEST(MessengerRecord, SplitOpenFileRecordTakesSixTextsOrRefuses) {
    using namespace std::string_literals;
    // Anything after the sixth terminator is ignored.
    const auto good = SplitOpenFileRecord(OpenFileBytes("/tmp/j.tmp\0C:\\prints\\shirt.ymk8f\0s2\0s3\0s4\0s5\0junk"s));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->tempPath, "/tmp/j.tmp");
    EXPECT_EQ(good->suggestedName, "C:\\prints\\shirt.ymk8f");
    EXPECT_EQ(good->noViewerText, "s2");
    EXPECT_EQ(good->copyFailedText, "s3");
    EXPECT_EQ(good->deleteFailedText, "s4");
    EXPECT_EQ(good->saveAsFailedText, "s5");
    // Six empty texts are six texts.
    EXPECT_TRUE(SplitOpenFileRecord(OpenFileBytes("")).has_value());

    struct Case {
        const char* what;
        MESSENGER_DATA record;
        bool accepted;
    };
    // Five texts, then a sixth that fills szText to its last byte.
    std::string five = "a\0b\0c\0d\0e\0"s;
    std::string unterminated = five + std::string(kTextSize - five.size(), 'f');
    // One byte shorter than unterminated, so zero fill supplies the sixth terminator and the
    // record is accepted.
    std::string lastByte = five + std::string(kTextSize - five.size() - 1, 'f');
    MESSENGER_DATA typeOne = OpenFileBytes("a\0b\0c\0d\0e\0f\0"s);
    // Six valid texts with the error type are still refused: the type is checked as well.
    typeOne.nType = MSG_TYPE_ERROR;
    const std::vector<Case> cases = {
        {"sixth text runs to the end", OpenFileBytes(unterminated), false},
        {"sixth text ends at the last byte", OpenFileBytes(lastByte), true},
        {"s0 of 259 characters", OpenFileBytes(std::string(259, 'p') + "\0\0\0\0\0\0"s), true},
        {"s0 of 260 characters", OpenFileBytes(std::string(260, 'p') + "\0\0\0\0\0\0"s), false},
        {"type 1", typeOne, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitOpenFileRecord(c.record).has_value(), c.accepted);
    }
}

TEST(MessengerRecord, MakeOpenFileRecordRoundTripsAndRefusesWhatCannotBeRead) {
    OpenFileRequest request{"/tmp/q.tmp", "shirt.ymk8f", "no viewer", "copy failed", "delete failed",
                            "dialog failed"};
    const auto record = MakeOpenFileRecord(request);
    ASSERT_TRUE(record.has_value());
    const auto back = SplitOpenFileRecord(*record);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->tempPath, request.tempPath);
    EXPECT_EQ(back->saveAsFailedText, request.saveAsFailedText);

    OpenFileRequest tooLong = request;
    tooLong.copyFailedText = std::string(2000, 'c');
    // A text too long for the record, a 260-character path, and an embedded NUL (which would split
    // a text) are all refused rather than cut.
    EXPECT_FALSE(MakeOpenFileRecord(tooLong).has_value());
    OpenFileRequest longPath = request;
    longPath.tempPath = std::string(260, 'p');
    EXPECT_FALSE(MakeOpenFileRecord(longPath).has_value());
    OpenFileRequest withNul = request;
    withNul.suggestedName = std::string("a\0b", 3);
    EXPECT_FALSE(MakeOpenFileRecord(withNul).has_value());
}

// The suggested name gives way to the others: cut at its end as far as the
// record needs, never the path or the texts.
TEST(MessengerRecord, MakeOpenFileRecordCutsTheSuggestedNameToFit) {
    const OpenFileRequest base{"C:\\spool\\fileport\\7.tmp", "", "no viewer", "copy failed", "delete failed",
                               "dialog failed"};
    // Room for the name: the 2020 bytes less the other five texts and the
    // six terminating zeros.
    const std::size_t room = 2020 - (base.tempPath.size() + 9 + 11 + 13 + 13) - 6;
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // Lengths at or under room (0, 1850) come back whole; longer ones stop at 1945.
    const Case cases[] = {{0, 0}, {room, room}, {room + 1, room}, {1850, room}, {5000, room}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        OpenFileRequest request = base;
        // Alternating an ASCII byte with 0xE9 shows that the cut counts bytes and keeps them
        // unconverted.
        for (std::size_t i = 0; i < c.length; ++i) request.suggestedName += i % 2 == 0 ? 'a' : '\xE9';
        const auto record = MakeOpenFileRecord(request);
        ASSERT_TRUE(record.has_value());
        const auto back = SplitOpenFileRecord(*record);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->suggestedName, request.suggestedName.substr(0, c.kept));
        EXPECT_EQ(back->tempPath, base.tempPath);
        EXPECT_EQ(back->saveAsFailedText, base.saveAsFailedText);
    }
}

// --- the writer against a stand-in messenger ---------------------------------------

class SendTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
    fs::path DataFile() const { return qz::OsPath(DataFilePath()); }
};

TEST_F(SendTest, WithoutMessengerNothingIsWrittenAndNothingStays) {
    // With no messenger the writer neither writes the file nor leaves any named object behind.
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("dropped")), SendResult::NoMessenger);
    EXPECT_FALSE(fs::exists(DataFile()));
    EXPECT_TRUE(qz::sync::ListObjects().empty());
}

TEST_F(SendTest, MessengerGetsTheWholeRecordAndTheWriterItsAnswer) {
    FakeMessenger messenger;
    std::thread serve([&] { messenger.Serve(); });
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("Spooler Error(-401)")), SendResult::Shown);
    serve.join();
    EXPECT_EQ(messenger.texts(), std::vector<std::string>{"Spooler Error(-401)"});
    // The whole record is written even though the text is short, and it is readable and writable
    // only by its owner.
    EXPECT_EQ(fs::file_size(DataFile()), kRecordSize);
    EXPECT_EQ(fs::status(DataFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The answer was taken back.
    win::HANDLE answer = win::OpenEventW(win::SYNCHRONIZE, 0, kRetMessageEvent);
    EXPECT_EQ(win::WaitForSingleObject(answer, 0), win::WAIT_TIMEOUT);
    win::CloseHandle(answer);
}

TEST_F(SendTest, WritersQueueAndEachGetsItsOwnTurn) {
    FakeMessenger messenger;
    std::thread serve([&] {
        messenger.Serve();
        // Two rounds, one per writer. Each writer gets Shown, and their order is not fixed, so the
        // texts are sorted before comparing.
        messenger.Serve();
    });
    std::atomic<int> shown{0};
    std::thread first([&] { shown += SendToMessenger(MakeErrorRecord("first")) == SendResult::Shown; });
    std::thread second([&] { shown += SendToMessenger(MakeErrorRecord("second")) == SendResult::Shown; });
    first.join();
    second.join();
    serve.join();
    EXPECT_EQ(shown.load(), 2);
    std::vector<std::string> texts = messenger.texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "second"}));
}

// A data file that cannot be written (held by another, a folder in its
// place) fails the send without announcing anything, in words that name the
// file and the cause.
TEST_F(SendTest, DataFileThatCannotBeWrittenFailsWithoutAnnouncing) {
    // A messenger exists but never serves, so the failure must come from the write itself.
    FakeMessenger messenger;
    const std::string file = DataFile().native();
    {
        std::ofstream(DataFile()) << "x";
        qz::ExclusiveFile held =
            qz::ExclusiveFile::Open(DataFilePath(), qz::ExclusiveFile::Mode::kReadExisting);
        ASSERT_TRUE(held.is_open());
        std::string problem;
        EXPECT_EQ(SendToMessenger(MakeErrorRecord("blocked"), &problem), SendResult::WriteFailed);
        EXPECT_EQ(problem, "the messenger data file " + file + " cannot be written: The process cannot access "
                           "the file because it is being used by another process (error 32)");
    }
    fs::remove(DataFile());
    fs::create_directory(DataFile());
    std::string problem;
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("a folder"), &problem), SendResult::WriteFailed);
    EXPECT_EQ(problem, "the messenger data file " + file + " cannot be written: Access is denied (error 5)");
    win::HANDLE message = win::OpenEventW(win::SYNCHRONIZE, 0, kMessageEvent);
    // The message event stayed unset, so nothing was announced.
    EXPECT_EQ(win::WaitForSingleObject(message, 0), win::WAIT_TIMEOUT);
    win::CloseHandle(message);
}

TEST_F(SendTest, MessageWaitsForAMessengerStillSettingUp) {
    // A messenger in its set-up: it holds its mark while it makes and resets
    // its events.
    win::HANDLE mark = win::CreateMutexW(nullptr, 1, kDovEzoMutex);
    win::HANDLE message = win::CreateEventW(nullptr, 1, 0, kMessageEvent);
    win::HANDLE answer = win::CreateEventW(nullptr, 1, 0, kRetMessageEvent);
    SendResult result = SendResult::WriteFailed;
    std::atomic<pid_t> sender{0};
    std::thread writer([&] {
        sender = qz::testing::ThisThreadId();
        result = SendToMessenger(MakeErrorRecord("early"));
    });
    std::error_code ec;
    // The error_code keeps a missing file from throwing while polling.
    EXPECT_TRUE(qz::testing::WaitUntil([&] { return fs::file_size(DataFile(), ec) == kRecordSize; }));
    // The record is written; the writer waits for the mark, asleep.
    EXPECT_TRUE(qz::testing::AwaitAsleep(sender));
    EXPECT_EQ(win::WaitForSingleObject(message, 0), win::WAIT_TIMEOUT) << "announced too early";
    // Because the writer has not yet set the message, this set-up reset cannot lose it.
    win::ResetEvent(message);  // the set-up's reset
    EXPECT_TRUE(win::ReleaseMutex(mark));
    // Ready: the message comes.
    EXPECT_EQ(win::WaitForSingleObject(message, win::INFINITE), win::WAIT_OBJECT_0);
    win::ResetEvent(message);
    // The test answers as the messenger would, which releases the writer with Shown.
    win::SetEvent(answer);
    writer.join();
    EXPECT_EQ(result, SendResult::Shown);
    for (win::HANDLE h : {answer, message, mark}) win::CloseHandle(h);
}

TEST_F(SendTest, MessengerThatDiesBeforeAnsweringIsReportedGone) {
    int ready[2];
    // The parent reads one byte from the pipe, so it sends only once the child's messenger exists.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A messenger that takes the message and never answers.
        FakeMessenger silent(false);
        const char byte = 'r';
        // _exit leaves the child without running the parent's exit handlers.
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        silent.Serve();
        while (true) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // The writer looks for the messenger every second while it waits for the
    // answer; here every 50 ms.
    const qz::ScopedTimeScale fast(0.05);
    const pid_t sender = qz::testing::ThisThreadId();
    std::thread killer([&] {
        // Killed while the writer waits for the answer.
        EXPECT_TRUE(qz::testing::AwaitAsleep(sender));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    });
    // The writer notices the messenger is gone instead of waiting forever for an answer.
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("unanswered")), SendResult::MessengerGone);
    killer.join();
    close(ready[0]);
    close(ready[1]);
    // The writer's mutex went with the writer: the next one is not held up.
    EXPECT_EQ(SendToMessenger(MakeErrorRecord("later")), SendResult::NoMessenger);
}

}  // namespace
