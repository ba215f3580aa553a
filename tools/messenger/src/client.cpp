// The writer's side of the hand-off.
//
// It never creates the messenger's single-instance mark (a probe that made it
// would briefly make a starting messenger think another one runs), it queues
// writers on a mutex of their own so that one cannot overwrite another's
// record, it announces a record only once the messenger has set up, and it
// stops waiting when the messenger ends without answering.
#include <string>

#include "messenger/protocol.h"
#include "platform/error_detail.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/sync.h"

namespace qz::messenger {
namespace {

// The thread's last error in words with its number and noted cause.
std::string Cause() { return DescribeError(win::GetLastError()); }

// Waits without limit; a mutex whose owner died counts as obtained.
bool Acquire(win::HANDLE mutex) {
    const win::DWORD result = win::WaitForSingleObject(mutex, win::INFINITE);
    return result == win::WAIT_OBJECT_0 || result == win::WAIT_ABANDONED;
}

// Waits until the running messenger is ready for messages: it holds its
// mark while it sets up. False when no messenger runs.
bool MessengerReady() {
    win::HANDLE mark = win::OpenMutexW(win::SYNCHRONIZE, 0, kDovEzoMutex);
    if (mark == nullptr) return false;
    const win::DWORD result = win::WaitForSingleObject(mark, win::INFINITE);
    if (result == win::WAIT_OBJECT_0 || result == win::WAIT_ABANDONED) win::ReleaseMutex(mark);
    win::CloseHandle(mark);
    // A messenger that died in its set-up leaves no mark behind.
    return result == win::WAIT_OBJECT_0;
}

// Whether a messenger runs: its mark exists. The probe handle is closed at
// once, so a messenger that ends takes the mark with it.
bool MessengerRuns() {
    win::HANDLE mark = win::OpenMutexW(win::SYNCHRONIZE, 0, kDovEzoMutex);
    if (mark == nullptr) return false;
    win::CloseHandle(mark);
    return true;
}

// The handles of one exchange, closed on every way out.
struct Handles {
    win::HANDLE writer = nullptr;
    win::HANDLE communication = nullptr;
    win::HANDLE message = nullptr;
    win::HANDLE answer = nullptr;
    bool writerHeld = false;

    ~Handles() {
        if (writerHeld) win::ReleaseMutex(writer);
        for (win::HANDLE h : {answer, message, communication, writer}) {
            if (h != nullptr) win::CloseHandle(h);
        }
    }
};

// Writes the record as the data file; false with what failed in `*problem`.
bool WriteDataFile(const MESSENGER_DATA& record, std::string* problem) {
    const std::u16string path = DataFilePath();
    ExclusiveFile file = ExclusiveFile::Open(path, ExclusiveFile::Mode::kWriteCreateAlways);
    bool written = file.is_open();
    if (written) {
        const auto bytes = RecordBytes(record);
        written = file.Write(bytes.data(), bytes.size());
        written = file.Close() && written;
    }
    if (!written) *problem = "the messenger data file " + OsPath(path).native() + " cannot be written: " + Cause();
    return written;
}

}  // namespace

std::u16string DataFilePath() { return win::GetWindowsDirectory() + u"\\" + kDataFileName; }

SendResult SendToMessenger(const MESSENGER_DATA& record, std::string* problem) {
    std::string ignored;
    if (problem == nullptr) problem = &ignored;
    const auto failed = [&](const char* what) {
        *problem = std::string(what) + ": " + Cause();
        return SendResult::WriteFailed;
    };
    if (!MessengerRuns()) return SendResult::NoMessenger;

    Handles h;
    h.writer = win::CreateMutexW(nullptr, 0, kWriterMutex);
    if (h.writer == nullptr) return failed("the writers' mutex cannot be made");
    if (!Acquire(h.writer)) return failed("the writers' mutex cannot be taken");
    h.writerHeld = true;

    h.communication = win::CreateMutexW(nullptr, 0, kCommunicationMutex);
    h.message = win::CreateEventW(nullptr, 1, 0, kMessageEvent);
    h.answer = win::CreateEventW(nullptr, 1, 0, kRetMessageEvent);
    if (h.communication == nullptr || h.message == nullptr || h.answer == nullptr) {
        return failed("the messenger's objects cannot be made");
    }
    win::ResetEvent(h.message);
    win::ResetEvent(h.answer);
    // The messenger may have ended while this writer queued.
    if (!MessengerRuns()) return SendResult::NoMessenger;

    if (!Acquire(h.communication)) return failed("the communication mutex cannot be taken");
    const bool written = WriteDataFile(record, problem);
    win::ReleaseMutex(h.communication);
    if (!written) return SendResult::WriteFailed;

    // Only a complete record is announced, and only to a messenger that has
    // set up its objects (their resets would swallow it).
    if (!MessengerReady()) return SendResult::NoMessenger;
    win::SetEvent(h.message);
    while (true) {
        const win::DWORD result = win::WaitForSingleObject(h.answer, 1000);
        if (result == win::WAIT_OBJECT_0) break;
        if (result != win::WAIT_TIMEOUT) return failed("the wait for the messenger's answer failed");
        if (!MessengerRuns()) return SendResult::MessengerGone;
    }
    win::ResetEvent(h.answer);
    return SendResult::Shown;
}

}  // namespace qz::messenger
