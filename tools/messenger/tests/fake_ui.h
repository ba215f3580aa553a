// The messenger's windows replaced by a record of what it showed and a queue
// of Save As answers (an empty queue cancels).
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "messenger.h"
#include "platform/text.h"

namespace qz::messengertest {

class FakeUi : public qz::messenger::MessengerUi {
public:
    // Runs the whileBoxOpen hook before recording, so a test can look at shared state while the
    // messenger is still inside the box call and has not yet answered the writer.
    void ShowErrorBox(std::u16string_view text) override {
        if (whileBoxOpen) whileBoxOpen();
        Record("box " + qz::Utf16ToUtf8(text));
    }
    // Always returns 1, whatever the text.
    int ShowMessageDialog(std::u16string_view text) override {
        Record("dialog " + qz::Utf16ToUtf8(text));
        return 1;
    }
    // The lock covers the whole call, so the event, the request and the dequeued answer stay
    // together. An empty queue returns a value-initialised result, which the tests treat as a
    // cancel.
    qz::messenger::SaveAsResult SaveAs(const qz::messenger::SaveAsRequest& request) override {
        std::lock_guard lock(mutex_);
        events_.push_back("saveas " + qz::Utf16ToUtf8(request.fileName));
        requests_.push_back(request);
        if (answers.empty()) return {};
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // File builds a successful answer carrying the path in UTF-16 with code 0. Fail carries only
    // the code.
    static qz::messenger::SaveAsResult File(const std::string& utf8) {
        return {true, qz::Utf8ToUtf16(utf8), 0};
    }
    static qz::messenger::SaveAsResult Fail(std::uint32_t code) { return {false, {}, code}; }

    // Returns copies under the lock, so a test thread can read while the messenger thread still
    // records.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<qz::messenger::SaveAsRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Not guarded by the mutex: tests set these before the messenger starts.
    std::deque<qz::messenger::SaveAsResult> answers;
    std::function<void()> whileBoxOpen;

private:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<qz::messenger::SaveAsRequest> requests_;
};

}  // namespace qz::messengertest
