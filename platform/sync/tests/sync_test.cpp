/*
 * Checks the win-style named mutexes and events: already-exists errors, handle counts across
 * processes, abandonment when an owning thread or process ends, recursive ownership, manual and
 * auto reset, wait-for-any, namespaces, name limits, a full or stale table, and closing handles.
 * Cross-process cases drive Child processes with text commands, and Opened turns their one-line
 * answers into "h"/"null" plus the error, so they compare directly with Answer. When a step must
 * happen while another thread or process already sleeps in a wait, the test first calls
 * AwaitAsleep or AwaitBlocked. main doubles as the child program.
 */
#include "platform/sync.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/test_clock.h"
#include "platform_testing/waiting.h"
#include "handles.h"
#include "procinfo.h"
#include "sync_child.h"
#include "table_layout.h"
#include "win/handle.h"

namespace {

using namespace std::chrono_literals;
using qz::synctest::Child;
using Steady = std::chrono::steady_clock;

// "h <last error>" or "null <last error>" after the call that gave `handle`.
std::string Answer(win::HANDLE handle) {
    // Reads the last error at once, so it must wrap the call that produced `handle` directly, with
    // no other win call in between.
    return std::string(handle != nullptr ? "h" : "null") + " " +
           std::to_string(win::GetLastError());
}

// "<handle#> <error>" from a child: whether it got a handle, and the error.
std::string Opened(const std::string& reply) {
    const std::size_t space = reply.find(' ');
    // "3 0" becomes "h 0" and "0 2" becomes "null 2". substr(space) keeps the leading space.
    return std::string(reply.substr(0, space) != "0" ? "h" : "null") + reply.substr(space);
}

class SyncTest : public ::testing::Test {
protected:
    // The table file lives under this root (see TableFromAnotherBootIsRebuilt), so each test
    // starts from its own table.
    qz::testing::TempRoot root_;
};

// --- creation, existence, lifetime --------------------------------------

TEST_F(SyncTest, SecondCreatorSeesAlreadyExistsAndLastCloseRemovesIt) {
    win::HANDLE a = win::CreateMutexW(nullptr, 0, u"Global\\T1");
    EXPECT_EQ(Answer(a), "h 0");
    {
        Child b;
        // The second creator gets a handle to the existing object, along with the already-exists
        // error named in the test.
        EXPECT_EQ(Opened(b.Ask("cm Global\\T1 0")), "h 183");
        EXPECT_EQ(b.Ask("close 1").substr(0, 2), "1 ");
    }
    EXPECT_TRUE(win::CloseHandle(a));
    Child c;
    // With every handle closed, a fresh creator gets error 0, so the name no longer existed.
    EXPECT_EQ(Opened(c.Ask("cm Global\\T1 0")), "h 0");
}

TEST_F(SyncTest, ProbeThatMadeTheMarkItselfLeavesNothingBehind) {
    win::HANDLE mark = win::CreateMutexW(nullptr, 0, u"Global\\QZK-8n_DovEzo_Mutex");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    win::CloseHandle(mark);
    Child other;
    // The other process must not find the name; 2 is the error checked below as
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Opened(other.Ask("om Global\\QZK-8n_DovEzo_Mutex")), "null 2");
    EXPECT_EQ(win::OpenMutexW(win::SYNCHRONIZE, 0, u"Global\\QZK-8n_DovEzo_Mutex"), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

TEST_F(SyncTest, KilledProcessDropsItsHandles) {
    {
        Child b;
        // The child holds two handles to the event, one from the create and one from the open,
        // when it is killed.
        EXPECT_EQ(Opened(b.Ask("ce Global\\T2 1 0")), "h 0");
        EXPECT_EQ(Opened(b.Ask("oe Global\\T2")), "h 0");
        b.Kill();
    }
    win::HANDLE a = win::CreateEventW(nullptr, 1, 0, u"Global\\T2");
    // Error 0 rather than already-exists shows that both of the killed child's handles were
    // dropped.
    EXPECT_EQ(Answer(a), "h 0");
    win::CloseHandle(a);
}

TEST_F(SyncTest, ProcessThatEndsWithoutClosingDropsItsHandles) {
    {
        Child b;
        EXPECT_EQ(Opened(b.Ask("cm Global\\T2b 1")), "h 0");
    }  // killed, reaped
    auto names = qz::sync::ListObjects();
    // Even the child's owned mutex is gone, because its handle and its owning thread ended
    // together.
    EXPECT_TRUE(names.empty());
}

TEST_F(SyncTest, HandlesOfOneNameAreCountedAcrossProcesses) {
    win::HANDLE a = win::CreateEventW(nullptr, 1, 0, u"Global\\Count");
    win::HANDLE a2 = win::OpenEventW(win::SYNCHRONIZE, 0, u"Global\\Count");
    Child b;
    b.Ask("oe Global\\Count");
    auto objects = qz::sync::ListObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name, u"Global\\Count");
    // Three handles: a and a2 here, plus the child's open.
    EXPECT_EQ(objects[0].handles, 3u);
    EXPECT_FALSE(objects[0].isMutex);
    EXPECT_TRUE(objects[0].manualReset);
    win::CloseHandle(a);
    win::CloseHandle(a2);
    // The child's handle alone keeps it.
    EXPECT_EQ(Opened(Child().Ask("oe Global\\Count")), "h 0");
}

// --- mutex ownership ------------------------------------------------------

TEST_F(SyncTest, MutexOfKilledOwnerIsAbandonedToTheWaiter) {
    Child b;
    // A name without a prefix; the child creates it owned, so this process's waits block.
    EXPECT_EQ(Opened(b.Ask("cm T3 1")), "h 0");
    win::HANDLE a = win::OpenMutexW(win::SYNCHRONIZE, 0, u"T3");
    ASSERT_NE(a, nullptr);
    // Killed while this thread waits for the mutex.
    const pid_t waiter = qz::testing::ThisThreadId();
    std::thread killer([&] {
        // The killer waits until this thread sleeps in the wait, so the kill happens during the
        // wait and not before it.
        EXPECT_TRUE(qz::testing::AwaitAsleep(waiter));
        b.Kill();
    });
    EXPECT_EQ(win::WaitForSingleObject(a, win::INFINITE), win::WAIT_ABANDONED);
    killer.join();
    auto objects = qz::sync::ListObjects();
    ASSERT_EQ(objects.size(), 1u);
    // The abandoned mutex now belongs to this process and thread.
    EXPECT_EQ(objects[0].ownerPid, static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(objects[0].ownerTid, qz::sync::CurrentThreadId());
    // Now owned and recursive.
    EXPECT_EQ(win::WaitForSingleObject(a, 0), win::WAIT_OBJECT_0);
    EXPECT_TRUE(win::ReleaseMutex(a));
    EXPECT_TRUE(win::ReleaseMutex(a));
    EXPECT_FALSE(win::ReleaseMutex(a));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
    win::CloseHandle(a);
}

TEST_F(SyncTest, MutexOfEndedThreadIsAbandoned) {
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, u"T4");
    // The thread takes the mutex and ends without releasing it.
    std::thread owner([&] { EXPECT_EQ(win::WaitForSingleObject(mutex, win::INFINITE), 0u); });
    owner.join();
    // The next wait gets WAIT_ABANDONED and ownership, and one release gives the mutex up.
    EXPECT_EQ(win::WaitForSingleObject(mutex, 5000), win::WAIT_ABANDONED);
    EXPECT_TRUE(win::ReleaseMutex(mutex));
    // Handed over cleanly the second time.
    EXPECT_EQ(win::WaitForSingleObject(mutex, 0), win::WAIT_OBJECT_0);
    EXPECT_TRUE(win::ReleaseMutex(mutex));
    win::CloseHandle(mutex);
}

// The owner ends while this thread already waits, with a deadline or without:
// the wait takes the mutex as abandoned, and then owns it like any other.
TEST_F(SyncTest, MutexOfThreadEndingDuringTheWaitIsAbandonedToTheWaiter) {
    for (const win::DWORD wait : {win::INFINITE, win::DWORD{600000}}) {
        SCOPED_TRACE(wait);
        win::HANDLE mutex = win::CreateMutexW(nullptr, 0, nullptr);
        ASSERT_NE(mutex, nullptr);
        const pid_t waiter = qz::testing::ThisThreadId();
        std::atomic<bool> taken{false};
        std::thread owner([&] {
            EXPECT_EQ(win::WaitForSingleObject(mutex, win::INFINITE), win::WAIT_OBJECT_0);
            taken = true;
            // The owner returns, and so ends holding the mutex, only after the main thread sleeps
            // in its wait.
            EXPECT_TRUE(qz::testing::AwaitAsleep(waiter));
        });
        // Waiting for `taken` keeps the main thread from taking the free mutex before the owner
        // does.
        ASSERT_TRUE(qz::testing::WaitUntil([&] { return taken.load(); }));
        EXPECT_EQ(win::WaitForSingleObject(mutex, wait), win::WAIT_ABANDONED);
        owner.join();
        // As at 411: the abandoned level plus this one need two releases, and a third is refused.
        EXPECT_EQ(win::WaitForSingleObject(mutex, 0), win::WAIT_OBJECT_0);
        EXPECT_TRUE(win::ReleaseMutex(mutex));
        EXPECT_TRUE(win::ReleaseMutex(mutex));
        EXPECT_FALSE(win::ReleaseMutex(mutex));
        EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
        win::CloseHandle(mutex);
    }
}

TEST_F(SyncTest, OwnedMutexOutlivesItsHandlesUntilItsOwnerEnds) {
    {
        Child b;
        ASSERT_EQ(Opened(b.Ask("cm Global\\Kept 1")), "h 0");
        // The creator closes its only handle while it still owns the mutex.
        EXPECT_EQ(b.Ask("close 1").substr(0, 2), "1 ");
        // No handle is open, but a live thread owns it.
        EXPECT_EQ(Opened(Child().Ask("om Global\\Kept")), "h 0");
    }
    // Once b is killed, the owner is gone and the name is gone too.
    EXPECT_EQ(Answer(win::OpenMutexW(win::SYNCHRONIZE, 0, u"Global\\Kept")), "null 2");
}

TEST_F(SyncTest, WaitOnHeldMutexTimesOutNotBeforeItsTime) {
    Child b;
    ASSERT_EQ(Opened(b.Ask("cm T5 1")), "h 0");
    win::HANDLE a = win::OpenMutexW(win::SYNCHRONIZE, 0, u"T5");
    const auto start = Steady::now();
    EXPECT_EQ(win::WaitForSingleObject(a, 1000), win::WAIT_TIMEOUT);
    // The timeout must not come early: at least the full 1000 ms passes.
    EXPECT_GE(Steady::now() - start, 1000ms);

    // Creating it owned while it exists neither waits nor takes it.
    win::HANDLE again = win::CreateMutexW(nullptr, 1, u"T5");
    EXPECT_EQ(Answer(again), "h 183");
    // again was not made owner by the create, so releasing through it is refused.
    EXPECT_FALSE(win::ReleaseMutex(again));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);

    // Once the child releases, a zero-timeout wait here takes the mutex.
    EXPECT_EQ(b.Ask("release 1"), "1 0");
    EXPECT_EQ(win::WaitForSingleObject(a, 0), win::WAIT_OBJECT_0);
    EXPECT_TRUE(win::ReleaseMutex(a));
    win::CloseHandle(again);
    win::CloseHandle(a);
}

// Three threads here and a second process take one mutex in turn, each with
// timed waits (taking it again while held, too), and add one to a shared count
// while they hold it: no round is lost, and every release is the owner's.
TEST_F(SyncTest, TimedWaitsTakeTurnsAcrossThreadsAndProcesses) {
    constexpr int kRounds = 150;
    constexpr int kThreads = 3;
    const std::string counter = (root_.path() / "counter").string();
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, u"Global\\Turns");
    ASSERT_NE(mutex, nullptr);
    Child other;
    ASSERT_EQ(Opened(other.Ask("om Global\\Turns")), "h 0");
    // Sent without waiting for the answer, so the child's 150 rounds run at the same time as the
    // threads.
    other.Send("count 1 " + std::to_string(kRounds) + " " + counter);
    int inside = 0;  // written only by the holder
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (win::WaitForSingleObject(mutex, 10000) != win::WAIT_OBJECT_0) {
                    ++faults;
                    continue;
                }
                // A second, recursive take while the mutex is held, released at once, so each
                // round leaves exactly one level for the final release.
                if (win::WaitForSingleObject(mutex, 10000) != win::WAIT_OBJECT_0 || !win::ReleaseMutex(mutex)) {
                    ++faults;
                }
                // A plain int: it ends at kThreads * kRounds only if the mutex really excludes the
                // other threads.
                ++inside;
                qz::synctest::AddOne(counter);
                if (!win::ReleaseMutex(mutex)) ++faults;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // The child answers only after all its rounds, each allowed up to 10 s, hence the long limit.
    EXPECT_EQ(other.Reply(std::chrono::minutes(2)), std::to_string(kRounds));
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(inside, kThreads * kRounds);
    long total = 0;
    std::ifstream(counter) >> total;
    // The file starts missing, so it reads 0; three threads and the child each add 150, giving 4 *
    // 150 = 600.
    EXPECT_EQ(total, (kThreads + 1) * kRounds);
    win::CloseHandle(mutex);
}

TEST_F(SyncTest, ReleaseByAnotherThreadIsRefused) {
    win::HANDLE mutex = win::CreateMutexW(nullptr, 1, nullptr);
    ASSERT_NE(mutex, nullptr);
    std::thread other([&] {
        // Another thread is refused both the release and the mutex, and the creator still owns it
        // afterwards.
        EXPECT_FALSE(win::ReleaseMutex(mutex));
        EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
        EXPECT_EQ(win::WaitForSingleObject(mutex, 0), win::WAIT_TIMEOUT);
    });
    other.join();
    EXPECT_TRUE(win::ReleaseMutex(mutex));
    win::CloseHandle(mutex);
}

// A release whose unlock fails leaves the owner and the levels as they were:
// the lock under the mutex is let go behind its back, so the records say
// owned while the unlock is refused. Taken again, every level releases.
TEST_F(SyncTest, FailedUnlockLeavesTheOwnerAndLevels) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer rightly reports the unlock of a mutex that is not held";
#endif
    for (const int levels : {1, 2}) {
        SCOPED_TRACE(levels);
        win::HANDLE mutex = win::CreateMutexW(nullptr, 1, u"Global\\Unlocked");
        ASSERT_NE(mutex, nullptr);
        for (int i = 1; i < levels; ++i) ASSERT_EQ(win::WaitForSingleObject(mutex, 0), win::WAIT_OBJECT_0);
        // Finds the table slot behind the handle so the test can reach the pthread mutex under it.
        const auto target = qz::sync::FindHandle(mutex);
        ASSERT_TRUE(target);
        pthread_mutex_t* lock = &target->table->slot(target->slot).mutex;
        // Unlocks the lock once per level behind the sync layer's back; ReleaseMutex must then
        // fail and keep its records.
        for (int i = 0; i < levels; ++i) ASSERT_EQ(pthread_mutex_unlock(lock), 0);

        EXPECT_FALSE(win::ReleaseMutex(mutex));
        EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
        const auto objects = qz::sync::ListObjects();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].ownerPid, static_cast<std::uint32_t>(getpid()));
        EXPECT_EQ(objects[0].ownerTid, qz::sync::CurrentThreadId());

        // Relocking to the same depth brings the lock back in line with the records, so every
        // level releases again.
        for (int i = 0; i < levels; ++i) ASSERT_EQ(pthread_mutex_lock(lock), 0);
        for (int i = 0; i < levels; ++i) EXPECT_TRUE(win::ReleaseMutex(mutex)) << i;
        EXPECT_FALSE(win::ReleaseMutex(mutex));
        EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
        win::CloseHandle(mutex);
    }
}

// --- events ---------------------------------------------------------------

TEST_F(SyncTest, ManualResetSetReleasesEveryWaiterEvenIfResetAtOnce) {
    win::HANDLE event = win::CreateEventW(nullptr, 1, 0, u"Global\\M1");
    Child first;
    Child second;
    for (Child* c : {&first, &second}) {
        c->Ask("oe Global\\M1");
        c->Send("wait 1 inf");
        // Both children must sleep in the wait before the set, or the immediate reset could come
        // before they wait.
        c->AwaitBlocked();
    }
    EXPECT_TRUE(win::SetEvent(event));
    EXPECT_TRUE(win::ResetEvent(event));
    // Both children are released, even though the reset followed the set at once.
    EXPECT_EQ(first.Reply(), "0");
    EXPECT_EQ(second.Reply(), "0");
    // The event is reset again, so a 100 ms wait does not answer 0.
    EXPECT_EQ(first.Ask("wait 1 100"), "258");
    win::CloseHandle(event);
}

TEST_F(SyncTest, AutoResetSetReleasesExactlyOneWaiter) {
    win::HANDLE event = win::CreateEventW(nullptr, 0, 0, u"Global\\A1");
    Child first;
    Child second;
    for (Child* c : {&first, &second}) {
        c->Ask("oe Global\\A1");
        c->Send("wait 1 inf");
        c->AwaitBlocked();
    }
    EXPECT_TRUE(win::SetEvent(event));
    // One of them returns; the other is still waiting once it sleeps again.
    std::optional<std::string> r1 = first.Reply(100ms);
    std::optional<std::string> r2 = second.Reply(100ms);
    const auto deadline = Steady::now() + 20s;
    // Polls the two children in turn, for up to 20 s, until one of them answers.
    while (!r1 && !r2 && Steady::now() < deadline) {
        r1 = first.Reply(50ms);
        if (!r1) r2 = second.Reply(50ms);
    }
    // Exactly one child must have been released by the single set.
    ASSERT_TRUE(r1.has_value() != r2.has_value());
    Child& waiting = r1 ? second : first;
    EXPECT_EQ(r1 ? *r1 : *r2, "0");
    // Confirms the other child is asleep in its wait again before checking that it has not
    // answered.
    waiting.AwaitBlocked();
    EXPECT_FALSE(waiting.Reply(1ms).has_value());
    EXPECT_TRUE(win::SetEvent(event));
    EXPECT_EQ(waiting.Reply(), "0");
    // Each set was taken: nothing is left signalled.
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
    win::CloseHandle(event);
}

TEST_F(SyncTest, AutoResetCreatedSignalledIsTakenOnce) {
    win::HANDLE event = win::CreateEventW(nullptr, 0, 1, u"Global\\A2");
    Child other;
    other.Ask("oe Global\\A2");
    // A zero-timeout wait in the child takes the initial signal, which leaves it unsignalled here.
    EXPECT_EQ(other.Ask("wait 1 0"), "0");
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
    // A set with no waiter stays until one wait takes it.
    EXPECT_EQ(other.Ask("set 1"), "1 0");
    // The first wait takes the set and the second times out, so the signal was used up once.
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_OBJECT_0);
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
    win::CloseHandle(event);
}

TEST_F(SyncTest, AutoResetSetByAnotherThreadWakesTheWaiter) {
    win::HANDLE event = win::CreateEventW(nullptr, 0, 0, nullptr);
    const pid_t waiter = qz::testing::ThisThreadId();
    std::thread setter([&] {
        // The set comes only once the waiter sleeps, so it must wake a thread that is already
        // blocked.
        EXPECT_TRUE(qz::testing::AwaitAsleep(waiter));
        win::SetEvent(event);
    });
    EXPECT_EQ(win::WaitForSingleObject(event, win::INFINITE), win::WAIT_OBJECT_0);
    setter.join();
    win::CloseHandle(event);
}

TEST_F(SyncTest, WaitForAnyGivesTheLowestSignalled) {
    win::HANDLE message = win::CreateEventW(nullptr, 1, 0, u"Global\\Msg");
    win::HANDLE terminal = win::CreateEventW(nullptr, 1, 0, u"Global\\Term");
    // Index 0 is message and index 1 is terminal; the result is WAIT_OBJECT_0 plus the index.
    const win::HANDLE both[2] = {message, terminal};
    Child other;
    other.Ask("oe Global\\Msg");
    other.Ask("oe Global\\Term");

    EXPECT_EQ(other.Ask("set 2"), "1 0");
    EXPECT_EQ(win::WaitForMultipleObjects(2, both, 0, win::INFINITE), win::WAIT_OBJECT_0 + 1);
    EXPECT_EQ(other.Ask("set 1"), "1 0");
    // Both manual-reset events are now set, and the lower index, 0, is the one reported.
    EXPECT_EQ(win::WaitForMultipleObjects(2, both, 0, win::INFINITE), win::WAIT_OBJECT_0);
    other.Ask("reset 1");
    other.Ask("reset 2");
    const auto start = Steady::now();
    EXPECT_EQ(win::WaitForMultipleObjects(2, both, 0, 50), win::WAIT_TIMEOUT);
    // Nothing is signalled, so the wait returns only after the full 50 ms.
    EXPECT_GE(Steady::now() - start, 50ms);

    // Set from the other process while this one waits.
    const pid_t waiter = qz::testing::ThisThreadId();
    std::thread setter([&] {
        EXPECT_TRUE(qz::testing::AwaitAsleep(waiter));
        // The main thread does not use `other` while it waits, so Ask is called here from this
        // thread alone.
        other.Ask("set 2");
    });
    EXPECT_EQ(win::WaitForMultipleObjects(2, both, 0, win::INFINITE), win::WAIT_OBJECT_0 + 1);
    setter.join();
    win::CloseHandle(message);
    win::CloseHandle(terminal);
}

TEST_F(SyncTest, WaitForAnyRefusesWhatItDoesNotSupport) {
    win::HANDLE event = win::CreateEventW(nullptr, 1, 1, nullptr);
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, nullptr);
    struct Case {
        const char* what;
        std::vector<win::HANDLE> handles;
        win::DWORD count;
        win::BOOL waitAll;
    };
    // Each case needs an argument the call refuses: a mutex in the set, more than 64 handles, a
    // count of 0, or wait-for-all.
    const std::vector<Case> cases = {
        {"a mutex among events", {event, mutex}, 2, 0},
        {"65 handles", std::vector<win::HANDLE>(65, event), 65, 0},
        {"none", {event}, 0, 0},
        {"wait for all", {event, event}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first, so the error checked is the one this call set.
        win::SetLastError(0);
        EXPECT_EQ(win::WaitForMultipleObjects(c.count, c.handles.data(), c.waitAll, 0),
                  win::WAIT_FAILED);
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    }
    win::CloseHandle(event);
    win::CloseHandle(mutex);
}

// --- names ----------------------------------------------------------------

TEST_F(SyncTest, NameOfTheOtherKindOrAbsentName) {
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, u"Global\\Kind");
    // The name already belongs to a mutex, so both creating and opening an event by it fail.
    EXPECT_EQ(Answer(win::CreateEventW(nullptr, 1, 0, u"Global\\Kind")),
              "null 6");
    EXPECT_EQ(Answer(win::OpenEventW(win::SYNCHRONIZE, 0, u"Global\\Kind")),
              "null 6");
    // An absent name fails with 2, as at 348.
    EXPECT_EQ(Answer(win::OpenEventW(win::SYNCHRONIZE, 0, u"Global\\None")),
              "null 2");
    win::CloseHandle(mutex);
}

TEST_F(SyncTest, NamespacesSeparateWhatTheyShould) {
    qz::testing::TempRoot* root = &root_;
    const std::string otherRoot = root->path().string() + "-other";
    std::filesystem::create_directories(otherRoot);
    struct Case {
        const char* what;
        std::map<std::string, std::string> envA, envB;
        const char* nameA;
        const char* nameB;
        const char* second;  // the second creator's answer
    };
    // A second answer of "h 183" means the two names reached one object, and "h 0" means separate
    // objects. An unprefixed name goes to the session, so it differs from Global; Local matches
    // it; QZ_SESSION separates sessions but not Global; names are case-sensitive; and QZ_ROOT
    // separates even Global names.
    const std::vector<Case> cases = {
        {"global and session", {}, {}, "Global\\N", "N", "h 0"},
        {"Local prefix is the session", {}, {}, "Local\\N", "N", "h 183"},
        {"two sessions", {{"QZ_SESSION", "1"}}, {{"QZ_SESSION", "2"}}, "N", "N", "h 0"},
        {"global in two sessions", {{"QZ_SESSION", "1"}}, {{"QZ_SESSION", "2"}}, "Global\\N",
         "Global\\N", "h 183"},
        {"case", {}, {}, "Global\\n", "Global\\N", "h 0"},
        {"two roots", {}, {{"QZ_ROOT", otherRoot}}, "Global\\N", "Global\\N", "h 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a and b are destroyed at the end of each iteration, so no name carries over to the next
        // case.
        Child a(c.envA);
        Child b(c.envB);
        EXPECT_EQ(Opened(a.Ask(std::string("cm ") + c.nameA + " 0")), "h 0");
        EXPECT_EQ(Opened(b.Ask(std::string("cm ") + c.nameB + " 0")), c.second);
    }
    std::filesystem::remove_all(otherRoot);
}

TEST_F(SyncTest, OverlongNameIsRefused) {
    // One unit over the limit is refused, and exactly MAX_OBJECT_NAME units is accepted.
    const std::u16string name(win::MAX_OBJECT_NAME + 1, u'x');
    EXPECT_EQ(Answer(win::CreateMutexW(nullptr, 0, name.c_str())),
              "null 87");
    const std::u16string longest(win::MAX_OBJECT_NAME, u'x');
    win::HANDLE made = win::CreateMutexW(nullptr, 0, longest.c_str());
    EXPECT_NE(made, nullptr);
    win::CloseHandle(made);
}

// --- the table --------------------------------------------------------------

TEST_F(SyncTest, TableFromAnotherBootIsRebuilt) {
    // A table of another boot in which this very process seems to hold a
    // handle to "Global\Old".
    using namespace qz::sync;
    const auto file = root_.path() / "objects" / "table";
    std::filesystem::create_directories(file.parent_path());
    auto table = std::make_unique<Table>();
    std::memset(static_cast<void*>(table.get()), 0, sizeof(Table));
    table->header.magic = kTableMagic;
    table->header.layoutVersion = kLayoutVersion;
    // The header carries a valid magic and layout version, so only the boot id makes it stale.
    std::strcpy(table->header.bootId, "00000000-0000-0000-0000-000000000000");
    ObjectSlot& slot = table->slots[0];
    slot.kind = static_cast<std::uint32_t>(ObjectKind::kMutex);
    slot.handles = 1;
    std::strcpy(slot.nameSpace, "G");
    // Six bytes are the three UTF-16 units of "Old", matching nameUnits.
    std::memcpy(slot.name, u"Old", 6);
    slot.nameUnits = 3;
    table->processes[0].pid = static_cast<std::uint32_t>(getpid());
    table->processes[0].startTime = OwnStartTime();
    // Marks this process as holding one handle to slot 0, with its real start time.
    table->processes[0].handles[0] = 1;
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, table.get(), sizeof(Table)), static_cast<ssize_t>(sizeof(Table)));
        ::close(fd);
    }
    win::HANDLE made = win::CreateMutexW(nullptr, 0, u"Global\\Old");
    // Error 0 rather than already-exists shows that the stale slot was discarded, and ListObjects
    // holds only the new mutex.
    EXPECT_EQ(Answer(made), "h 0");
    EXPECT_EQ(qz::sync::ListObjects().size(), 1u);
    // The table file ends up readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    win::CloseHandle(made);
}

TEST_F(SyncTest, FullTableRefusesTheNextObjectUntilOneCloses) {
    std::vector<win::HANDLE> handles;
    for (std::size_t i = 0; i < qz::sync::kObjectSlots; ++i) {
        const std::u16string name = u"Global\\F" + qz::Utf8ToUtf16(std::to_string(i));
        win::HANDLE h = win::CreateEventW(nullptr, 1, 0, name.c_str());
        ASSERT_NE(h, nullptr) << i;
        handles.push_back(h);
    }
    // With every slot taken, both a named and an unnamed create fail with 8.
    EXPECT_EQ(Answer(win::CreateEventW(nullptr, 1, 0, u"Global\\Extra")),
              "null 8");
    EXPECT_EQ(Answer(win::CreateMutexW(nullptr, 0, nullptr)), "null 8");
    win::CloseHandle(handles.back());
    handles.pop_back();
    // Closing one handle frees its slot, so the same create now succeeds.
    win::HANDLE extra = win::CreateEventW(nullptr, 1, 0, u"Global\\Extra");
    EXPECT_EQ(Answer(extra), "h 0");
    handles.push_back(extra);
    for (win::HANDLE h : handles) win::CloseHandle(h);
    EXPECT_TRUE(qz::sync::ListObjects().empty());
}

TEST_F(SyncTest, LoadedModuleSharesLastErrorHandlesAndClock) {
    qz::testing::TestClock clock(1234567);
    qz::ScopedClockOverride use(clock);
    // Loaded RTLD_LOCAL, the module must still see the clock override, the handle and the last
    // error of the program.
    void* module = dlopen(QZ_SYNC_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Probe = std::int64_t (*)(win::HANDLE);
    auto probe = reinterpret_cast<Probe>(dlsym(module, "QzSyncProbe"));
    ASSERT_NE(probe, nullptr);
    win::HANDLE event = win::CreateEventW(nullptr, 1, 0, nullptr);
    win::SetLastError(0);
    // The module returns the overridden clock's time, closes the event and sets error 170.
    EXPECT_EQ(probe(event), 1234567);
    EXPECT_EQ(win::GetLastError(), 170u);
    // The module's close took effect in the program's table, so closing the event again fails.
    EXPECT_FALSE(win::CloseHandle(event));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    dlclose(module);
}

TEST_F(SyncTest, ClosedHandleIsInvalidEverywhere) {
    win::HANDLE event = win::CreateEventW(nullptr, 1, 1, u"Global\\C");
    EXPECT_TRUE(win::CloseHandle(event));
    struct Case {
        const char* what;
        bool ok;
    };
    win::SetLastError(0);
    EXPECT_FALSE(win::CloseHandle(event));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    win::SetLastError(0);
    // Each call on the closed handle fails with ERROR_INVALID_HANDLE; the error is cleared before
    // each so the check belongs to that call.
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_FAILED);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    win::SetLastError(0);
    EXPECT_FALSE(win::SetEvent(event));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    EXPECT_FALSE(win::SetEvent(nullptr));
    // A mutex handle is not an event, and the reverse.
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, nullptr);
    EXPECT_FALSE(win::SetEvent(mutex));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
    win::CloseHandle(mutex);
}

TEST_F(SyncTest, HandleOfAnotherComponentGoesToItsCloser) {
    // Statics, so the captureless lambda can reach them without a capture.
    static win::HANDLE closed = nullptr;
    static const auto foreign = reinterpret_cast<win::HANDLE>(std::uintptr_t{0x7000'0000'0010});
    // The registered closer takes only `foreign`; any other unknown handle falls through and fails
    // as invalid.
    qz::RegisterHandleCloser([](win::HANDLE h) {
        if (h != foreign) return false;
        closed = h;
        return true;
    });
    EXPECT_TRUE(win::CloseHandle(foreign));
    EXPECT_EQ(closed, foreign);
    const auto unknown = reinterpret_cast<win::HANDLE>(std::uintptr_t{0x7000'0000'0020});
    EXPECT_FALSE(win::CloseHandle(unknown));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST_F(SyncTest, TimeScaleShortensWaitsButNotBelowTheScaledTime) {
    // At a scale of 0.01 a 1000 ms wait becomes 10 ms, which is the lower bound checked below.
    qz::ScopedTimeScale fast(0.01);
    // The test clock's instant sleeps do not apply to waits.
    qz::testing::TestClock clock;
    qz::ScopedClockOverride use(clock);
    Child owner;
    ASSERT_EQ(Opened(owner.Ask("cm Held 1")), "h 0");
    win::HANDLE event = win::CreateEventW(nullptr, 1, 0, nullptr);
    // The event is never set and the child holds the mutex, so both waits time out.
    win::HANDLE mutex = win::OpenMutexW(win::SYNCHRONIZE, 0, u"Held");
    for (win::HANDLE h : {event, mutex}) {
        const auto start = Steady::now();
        EXPECT_EQ(win::WaitForSingleObject(h, 1000), win::WAIT_TIMEOUT);
        EXPECT_GE(Steady::now() - start, 10ms);
    }
    win::CloseHandle(event);
    win::CloseHandle(mutex);
}

TEST(SyncProcInfo, StartTimeIsReadAfterTheLastParenthesis) {
    using qz::sync::StartTimeFromStat;
    std::string tail;
    // Fields 4 to 21 are filler, so the number after them is field 22, the start time in the /proc
    // stat layout.
    for (int field = 4; field <= 21; ++field) tail += " 7";
    struct Case {
        const char* what;
        std::string stat;
        std::uint64_t start;
    };
    const std::vector<Case> cases = {
        {"plain", "12 (qzsync) S" + tail + " 4242 0 0", 4242},
        {"name with ') Z ('", "12 (a) Z (b) S" + tail + " 99 0", 99},
        {"zombie", "12 (qzsync) Z" + tail + " 4242 0", 0},
        {"cut short", "12 (qzsync) S 1 2", 0},
        {"no name", "garbage", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StartTimeFromStat(c.stat), c.start);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before InitGoogleTest, so a child started by Child runs the command loop and no
    // tests.
    if (argc >= 2 && std::strcmp(argv[1], qz::synctest::kChildFlag) == 0) {
        return qz::synctest::RunChild();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
