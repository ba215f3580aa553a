// A stand-in for the resident messenger: its five objects and its loop,
// reduced to what a writer sees. Each pass reads the record under the
// communication mutex, keeps it, and answers (unless told not to).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "messenger/protocol.h"
#include "platform/fileops.h"
#include "platform/sync.h"

namespace qz::messengertest {

class FakeMessenger {
public:
    explicit FakeMessenger(bool answers = true) : answers_(answers) {
        using namespace qz::messenger;
        mark_ = win::CreateMutexW(nullptr, 0, kDovEzoMutex);
        communication_ = win::CreateMutexW(nullptr, 0, kCommunicationMutex);
        terminal_ = win::CreateEventW(nullptr, 1, 0, kTerminalEvent);
        message_ = win::CreateEventW(nullptr, 1, 0, kMessageEvent);
        answer_ = win::CreateEventW(nullptr, 1, 0, kRetMessageEvent);
    }
    ~FakeMessenger() {
        for (win::HANDLE h : {answer_, message_, terminal_, communication_, mark_}) {
            win::CloseHandle(h);
        }
    }
    FakeMessenger(const FakeMessenger&) = delete;
    FakeMessenger& operator=(const FakeMessenger&) = delete;

    // One pass: waits for a message (false on the terminal event) and keeps
    // the record; `check` runs on it before the answer.
    template <class Check>
    bool Serve(Check check) {
        using namespace qz::messenger;
        const win::HANDLE both[2] = {message_, terminal_};
        if (win::WaitForMultipleObjects(2, both, 0, win::INFINITE) != win::WAIT_OBJECT_0) {
            return false;
        }
        win::ResetEvent(message_);
        win::WaitForSingleObject(communication_, win::INFINITE);
        qz::ExclusiveFile file =
            qz::ExclusiveFile::Open(DataFilePath(), qz::ExclusiveFile::Mode::kReadExisting);
        unsigned char bytes[kRecordSize] = {};
        const long long got = file.is_open() ? file.Read(bytes, sizeof bytes) : -1;
        file.Close();
        win::ReleaseMutex(communication_);
        const MESSENGER_DATA record =
            RecordFromBytes(bytes, got < 0 ? 0 : static_cast<std::size_t>(got));
        check(record);
        {
            std::lock_guard lock(mutex_);
            records_.push_back(record);
        }
        if (answers_) win::SetEvent(answer_);
        return true;
    }
    bool Serve() {
        return Serve([](const qz::messenger::MESSENGER_DATA&) {});
    }

    void Stop() { win::SetEvent(terminal_); }

    std::vector<qz::messenger::MESSENGER_DATA> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& record : records()) out.push_back(qz::messenger::ErrorText(record));
        return out;
    }

private:
    bool answers_;
    win::HANDLE mark_, communication_, terminal_, message_, answer_;
    std::mutex mutex_;
    std::vector<qz::messenger::MESSENGER_DATA> records_;
};

}  // namespace qz::messengertest
