// Driver error messages: the code table, the texts, the language, and the
// hand-off to a messenger double that follows the messenger's loop.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "fake_messenger.h"
#include "messages.h"
#include "messenger/protocol.h"
#include "platform/messagebox.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/root.h"
#include "platform/sync.h"
#include "platform_testing/sysinfo_fakes.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"

namespace drvrender {
namespace {

namespace fs = std::filesystem;
using qz::messengertest::FakeMessenger;

// Writes SetupLangID under the tools key in the 32-bit registry view. type and size can be set
// wrong on purpose, and TextsInTheUsersLanguage shows that such a value falls back to 1033.
void SetLanguage(std::uint32_t value, std::uint32_t type = win::REG_DWORD, std::uint32_t size = 4) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova\\QZK-8n Tools", 0,
                                  win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY, &key),
              win::ERROR_SUCCESS);
    // The bytes are little-endian whatever the host: 1034 = 0x040A is written as {0x0A, 0x04, 0,
    // 0}.
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // With size 2, only the first two bytes are stored. The result is not checked.
    win::RegSetValueEx(key, u"SetupLangID", type, bytes, size);
    win::RegCloseKey(key);
}

// Every box that YMLog shows is recorded in `boxes` instead of being displayed. TearDown puts back
// the entry that SetUp replaced.
class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder answers 1 to every box. The entry it replaces is kept in previous_ for
        // TearDown.
        previous_ = qz::ReplaceMessageBoxEntry(
            [this](void* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t type) {
                boxes.push_back({owner, std::u16string(text), std::u16string(caption), type});
                return 1;
            });
    }
    void TearDown() override { qz::ReplaceMessageBoxEntry(previous_); }
    // The text YMLog hands over, seen through an old system's own box.
    std::u16string Shown(std::int32_t code) {
        qz::testing::ScopedOsVersion old(qz::DefaultOsVersion());
        boxes.clear();
        {
            win::OSVERSIONINFOEXW v = qz::DefaultOsVersion();
            // Version 5.1 is in force only while YMLog runs, which is the old-system path that
            // shows its own box.
            v.dwMajorVersion = 5;
            v.dwMinorVersion = 1;
            qz::testing::ScopedOsVersion xp(v);
            YMLog(code);
        }
        return boxes.empty() ? u"<none>" : boxes.back().text;
    }
    struct Box {
        void* owner;
        std::u16string text, caption;
        std::uint32_t type;
    };
    qz::testing::TempRoot root;
    std::vector<Box> boxes;
    qz::MessageBoxEntry previous_;
};

TEST_F(Messages, CodeTable) {
    // The message id for each listed driver code. Zero and positive codes map to 0, which means no
    // message.
    const std::pair<std::uint32_t, std::vector<std::int32_t>> table[] = {
        {200, {-5, -63, -64, -65, -71, -84, -85, -86, -102, -103, -104, -501, -502, -503, -521, -522, -712}},
        {201, {-4, -492}},
        {202, {-422}},
        {203, {-410, -412, -415, -416, -419, -421, -423, -427, -428, -429, -437, -440, -444, -451, -452, -457,
               -462, -470, -471, -475, -480, -482, -484, -488, -493}},
        {204, {-401}},
        {205, {-1, -3, -469, -481, -497, -9999, -494}},
        {206, {-496}},
    };
    for (const auto& [id, codes] : table)
        for (const std::int32_t code : codes) EXPECT_EQ(MessageIdFor(code), id) << code;
    EXPECT_EQ(MessageIdFor(0), 0u);
    EXPECT_EQ(MessageIdFor(5), 0u);
}

TEST_F(Messages, TextsInTheUsersLanguage) {
    // With no language in the registry, the texts are in English.
    EXPECT_EQ(Shown(-401), u"Spooler Error(-401)");
    EXPECT_EQ(Shown(-497), u"Internal Error(-497)");
    EXPECT_EQ(Shown(0), u"<none>");
    EXPECT_EQ(Shown(5), u"<none>");
    SetLanguage(7);
    EXPECT_EQ(Shown(-496), u"YMTR Datei nicht gefunden wird.(-496)");
    SetLanguage(12);
    EXPECT_EQ(Shown(-4), u"Echec ouverture fichier.(-4)");
    EXPECT_EQ(Shown(-9999), u"Erreur interne (-9999)");
    SetLanguage(1034);
    EXPECT_EQ(Shown(-422), u"Error de tama\u00f1o de platina(-422)");
    SetLanguage(16);
    EXPECT_EQ(Shown(-401), u"Errore scarto inchiostro(-401)");
    // For these languages no box appears, and ShowDriverError answers -100.
    for (const std::uint32_t none : {17u, 4u, 1041u, 2052u}) {
        SetLanguage(none);
        EXPECT_EQ(Shown(-401), u"<none>") << none;
        EXPECT_EQ(ShowDriverError(nullptr, 204, GetMessageLanguage(), -401), -100);
    }
    SetLanguage(18);
    // 18 falls back to the English text.
    EXPECT_EQ(Shown(-401), u"Spooler Error(-401)");
    // A value of the wrong type or the wrong size gives 1033.
    SetLanguage(7, win::REG_BINARY);
    EXPECT_EQ(GetMessageLanguage(), 1033);
    SetLanguage(7, win::REG_DWORD, 2);
    EXPECT_EQ(GetMessageLanguage(), 1033);
}

TEST_F(Messages, LongEntriesGetNoCode) {
    // A string table of one block (ids 192-207) whose entry 200 holds 195
    // characters and entry 201 holds 250.
    std::vector<unsigned char> block;
    for (unsigned i = 192; i < 208; ++i) {
        // Each entry is a length word followed by that many UTF-16 characters. Entry 200 has 195
        // of them, entry 201 has 250, and all the others are empty.
        const std::size_t n = i == 200 ? 195 : i == 201 ? 250 : 0;
        block.push_back(static_cast<unsigned char>(n));
        block.push_back(0);
        for (std::size_t k = 0; k < n; ++k) {
            block.push_back('x');
            block.push_back(0);
        }
    }
    // Type 6 is a string table, and ids 192-207 share block 200 / 16 + 1 = 13.
    const qz::res::Resource resources[] = {{6, 200 / 16 + 1, 1033, block.data(), block.size()}};
    const qz::res::Module module{std::span<const qz::res::Resource>(resources)};
    std::u16string text;
    ASSERT_TRUE(DriverErrorText(module, 200, 1033, -401, text));
    // The 195-character entry comes back whole, with no code appended.
    EXPECT_EQ(text, std::u16string(195, u'x'));
    ASSERT_TRUE(DriverErrorText(module, 201, 1033, -401, text));
    // The 250-character entry comes back cut to 199 characters.
    EXPECT_EQ(text.size(), 199u);
    // Empty entry 202 gives false.
    EXPECT_FALSE(DriverErrorText(module, 202, 1033, -401, text));
}

TEST_F(Messages, OldSystemShowsItsOwnBoxAndWritesNoFile) {
    EXPECT_EQ(Shown(-401), u"Spooler Error(-401)");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"QZK-8n");
    // A system-modal error box with no owner and the fixed caption.
    EXPECT_EQ(boxes[0].type, win::MB_SYSTEMMODAL | win::MB_ICONERROR);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_FALSE(fs::exists(qz::OsPath(qz::messenger::DataFilePath())));
}

TEST_F(Messages, WithoutAMessengerNothingIsWrittenAndNoMarkAppears) {
    std::atomic<bool> done{false}, seen{false};
    // Polls for the mutex's name during all 1000 calls. If seen stays false, YMLog never created
    // that mutex while no messenger was running.
    std::thread watcher([&] {
        while (!done) {
            if (win::HANDLE h = win::OpenMutexW(win::SYNCHRONIZE, 0, qz::messenger::kDovEzoMutex)) {
                seen = true;
                win::CloseHandle(h);
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) YMLog(-401);
    done = true;
    watcher.join();
    EXPECT_FALSE(seen);
    // No call waits for a messenger: a thousand take a fraction of a second,
    // where a one-second wait each would take a quarter of an hour; the bound
    // is far above the first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(fs::exists(qz::OsPath(qz::messenger::DataFilePath())));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Messages, TheMessengerGetsTheWholeRecordAndAnswersBeforeTheWriterReturns) {
    SetLanguage(12);
    FakeMessenger messenger;
    std::atomic<bool> returned{false};
    const pid_t writer = qz::testing::ThisThreadId();
    bool complete = false, mutexFree = false;
    std::thread served([&] {
        messenger.Serve([&](const qz::messenger::MESSENGER_DATA&) {
            std::ifstream in(qz::OsPath(qz::messenger::DataFilePath()), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // When the messenger is told about the record, the data file already holds all 2024
            // bytes.
            complete = bytes.size() == 2024;
            win::HANDLE m = win::OpenMutexW(win::SYNCHRONIZE, 0, qz::messenger::kCommunicationMutex);
            // The communication mutex is already free at this point: the writer releases it before
            // it waits.
            mutexFree = m != nullptr && win::WaitForSingleObject(m, 0) == win::WAIT_OBJECT_0;
            if (mutexFree) win::ReleaseMutex(m);
            if (m != nullptr) win::CloseHandle(m);
            // The writer waits for the answer, asleep.
            EXPECT_TRUE(qz::testing::AwaitAsleep(writer));
            EXPECT_FALSE(returned);
        });
    });
    // An answer left set from before does not release the writer early.
    win::HANDLE answer = win::CreateEventW(nullptr, 1, 0, qz::messenger::kRetMessageEvent);
    win::SetEvent(answer);
    YMLog(-496);
    returned = true;
    served.join();
    EXPECT_TRUE(complete);
    EXPECT_TRUE(mutexFree);
    // After YMLog returns, the event is no longer set.
    EXPECT_EQ(win::WaitForSingleObject(answer, 0), static_cast<win::DWORD>(win::WAIT_TIMEOUT));
    win::CloseHandle(answer);

    std::ifstream in(qz::OsPath(qz::messenger::DataFilePath()), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 2024u);
    const std::string text = "YMTR fichier n'est pas trouv\xE9.(-496)";
    // The record is a 4-byte little-endian 1, then the text in Windows-1252 (é as 0xE9), then
    // zeros up to 2024 bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, text.size()), text);
    EXPECT_EQ(bytes.find_first_not_of('\0', 4 + text.size()), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Messages, AMessengerThatEndsWithoutAnsweringReleasesTheWriter) {
    auto messenger = std::make_unique<FakeMessenger>(false);
    std::thread served([&] {
        messenger->Serve();
        messenger.reset();  // ends without an answer
    });
    const auto start = std::chrono::steady_clock::now();
    YMLog(-401);
    served.join();
    // The writer looks for the messenger once a second while it waits for the
    // answer: released at its next look, well within ten of them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(Messages, AFileThatCannotBeMadeIsNotAnnounced) {
    FakeMessenger messenger;
    // A directory now sits at the data file's path, so the file cannot be created and the message
    // event must stay unset.
    fs::create_directories(qz::OsPath(qz::messenger::DataFilePath()));
    YMLog(-401);
    win::HANDLE message = win::OpenEventW(win::SYNCHRONIZE, 0, qz::messenger::kMessageEvent);
    // Makes sure the event exists, so the wait below checks its state rather than a null handle.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(win::WaitForSingleObject(message, 0), static_cast<win::DWORD>(win::WAIT_TIMEOUT));
    win::CloseHandle(message);
}

TEST_F(Messages, AWriterProceedsPastTheMutexOfAKilledHolder) {
    FakeMessenger messenger;
    // The child takes the communication mutex and is killed while it still holds it. The writer in
    // the parent must still get through and reach the messenger.
    const pid_t child = ::fork();
    if (child == 0) {
        win::HANDLE m = win::CreateMutexW(nullptr, 0, qz::messenger::kCommunicationMutex);
        win::WaitForSingleObject(m, win::INFINITE);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the child ended by the signal and not through _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    std::thread served([&] { messenger.Serve(); });
    YMLog(-401);
    served.join();
    EXPECT_EQ(messenger.texts(), std::vector<std::string>{"Spooler Error(-401)"});
}

TEST_F(Messages, TwoWritersAtOnceAreShownOnceEachAndReleasedByTheirOwnAnswer) {
    FakeMessenger messenger;
    std::mutex mutex;
    std::vector<std::string> log;  // "shown T" before T's answer, "returned T" after YMLog
    auto note = [&](std::string entry) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(entry));
    };
    // Each stays 0 until its thread records its id. The handler waits only on writers whose id is
    // already set.
    std::array<std::atomic<pid_t>, 2> writers{};
    std::thread served([&] {
        for (int i = 0; i < 2; ++i) {
            const bool served = messenger.Serve([&](const qz::messenger::MESSENGER_DATA& record) {
                note("shown " + qz::messenger::ErrorText(record));
                // A writer wrongly released would return first: every writer
                // still running goes as far as it can, until it sleeps.
                for (const std::atomic<pid_t>& tid : writers) {
                    if (tid != 0) qz::testing::AwaitAsleep(tid);
                }
            });
            // Serve answers false once it is stopped, which ends the loop early.
            if (!served) break;
        }
    });
    auto writer = [&](std::atomic<pid_t>& tid, std::int32_t code, const char* text) {
        return std::thread([&note, &tid, code, text] {
            tid = qz::testing::ThisThreadId();
            YMLog(code);
            note(std::string("returned ") + text);
        });
    };
    std::thread first = writer(writers[0], -401, "Spooler Error(-401)");
    std::thread second = writer(writers[1], -4, "File open failed.(-4)");
    first.join();
    second.join();
    messenger.Stop();  // a messenger still waiting for a second message
    served.join();

    std::vector<std::string> texts = messenger.texts();
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"File open failed.(-4)", "Spooler Error(-401)"}));
    // Each writer returned after its own text was shown, never before.
    EXPECT_EQ(log.size(), 4u);
    for (const char* text : {"Spooler Error(-401)", "File open failed.(-4)"}) {
        const auto shown = std::find(log.begin(), log.end(), std::string("shown ") + text);
        const auto returned = std::find(log.begin(), log.end(), std::string("returned ") + text);
        ASSERT_NE(shown, log.end()) << text;
        // Iterator order within log is order in time, so each "shown" entry must come before its
        // "returned" entry.
        EXPECT_LT(shown, returned) << text;
    }
}

}  // namespace
}  // namespace drvrender
