/*
 * Answers modal requests in tests from a queue. Answer records each request under the mutex, then
 * takes the next queued answer, or fails the test and cancels when there is none. It also checks a
 * message box's button answer against the box's buttons. asking_ marks the dialog opening whose
 * Run answer is being carried out, so that opening's later asks are not recorded again. Modals()
 * is one function-local static queue, which WhenModal and Answer fill.
 */
#include <gtest/gtest.h>

#include "box_buttons.h"
#include "platform/text.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"

namespace ui::testing {

namespace {

const char* KindName(ModalKind kind) {
    switch (kind) {
        case ModalKind::MessageBox: return "message box";
        case ModalKind::OpenFile: return "open-file dialog";
        case ModalKind::SaveFile: return "save-file dialog";
        case ModalKind::Colour: return "colour dialog";
        case ModalKind::Dialog: return "dialog";
        case ModalKind::Folder: return "folder dialog";
    }
    return "modal";
}

}  // namespace

std::optional<ModalAnswer> ModalQueue::Answer(const ModalRequest& request) {
    // A dialog asks again after each action; record it once per opening. A
    // dialog that closes and opens again (at the same address, as a stack
    // object does) is a new opening with a new number.
    {
        const std::lock_guard lock(recordsMutex_);
        // All of these must hold: a dialog with a nonzero opening, a last record with the same
        // opening, and that opening still being run. If a message box was recorded in between, the
        // dialog's next ask is recorded again.
        const bool again = request.kind == ModalKind::Dialog && request.opening != 0 && !records_.empty() &&
                           records_.back().kind == ModalKind::Dialog && records_.back().opening == request.opening &&
                           asking_ == request.opening;
        if (!again) {
            records_.push_back(request);
        }
    }
    asking_ = request.kind == ModalKind::Dialog ? request.opening : 0;
    if (answers_.empty()) {
        ADD_FAILURE() << "unanswered " << KindName(request.kind) << " '" << qz::Utf16ToUtf8(request.caption)
                      << "': " << qz::Utf16ToUtf8(request.text) << " (cancelled)";
        asking_ = 0;
        return ModalAnswer::Cancel();
    }
    ModalAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    // A button the box lacks fails the test, but the answer is still returned.
    if (request.kind == ModalKind::MessageBox && answer.kind == ModalAnswer::Kind::Button &&
        !ui::detail::BoxButtonFor(request.type, answer.button)) {
        ADD_FAILURE() << "the message box '" << qz::Utf16ToUtf8(request.caption) << "' ("
                      << ui::detail::BoxButtonNames(request.type) << ") has no button " << answer.button
                      << " (refused)";
    }
    // Any answer other than Run ends the opening, so its next ask is recorded anew.
    if (answer.kind != ModalAnswer::Kind::Run) {
        asking_ = 0;
    }
    return answer;
}

void ModalQueue::Push(ModalAnswer answer) { answers_.push_back(std::move(answer)); }

void ModalQueue::WhenModal(std::function<void(ui::Dialog&)> f) { Push(ModalAnswer::Run(std::move(f))); }

std::size_t ModalQueue::RecordCount() const {
    const std::lock_guard lock(recordsMutex_);
    return records_.size();
}

void ModalQueue::Reset() {
    answers_.clear();
    {
        const std::lock_guard lock(recordsMutex_);
        records_.clear();
    }
    asking_ = 0;
}

ModalQueue& Modals() {
    static ModalQueue queue;
    return queue;
}

void WhenModal(std::function<void(ui::Dialog&)> f) { Modals().WhenModal(std::move(f)); }

void Answer(ModalAnswer answer) { Modals().Push(std::move(answer)); }

}  // namespace ui::testing
