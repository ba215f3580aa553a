// Answers modals from the QZ_UI_SCRIPT file (see ui/modal.h).
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <Qt>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

#include "ui/modal.h"

namespace ui::detail {

// Every line is carried out or the run ends (exit status 3, the line and why
// on standard error and in the log): a line that cannot be read, that does
// not fit the modal that asks, or whose control, list, entry or tab is not
// there, and a click whose dialog ends while it waits for its control. Once
// the lines have run out every modal is cancelled; a dialog that still
// refuses Cancel after a click's settle time ends the run likewise.
class ScriptHook final : public ModalHook {
public:
    // The lines of the file; the run ends when it cannot be read.
    explicit ScriptHook(const std::filesystem::path& path);
    // The lines of `script`, numbered from 1.
    explicit ScriptHook(std::istream& script);
    ~ScriptHook() override;
    ScriptHook(const ScriptHook&) = delete;
    ScriptHook& operator=(const ScriptHook&) = delete;

    std::optional<ModalAnswer> Answer(const ModalRequest& request) override;

    struct Line {
        int number;
        std::string text;
    };

private:
    void Read(std::istream& in);

    // A click whose control is not there, shown and enabled yet: its
    // dialog runs on and asks again.
    struct PendingClick {
        Line line;
        int id;
        Qt::KeyboardModifiers held;
        std::uint64_t opening;
        std::string where;             // its dialog, for the failure when it ends first
        QElapsedTimer since;
        QMetaObject::Connection ended;  // its dialog's window going
    };

    // The cancel of a dialog that asks after the lines have run out: the
    // first ask of a dialog starts the clock, its later asks (its Cancel
    // refused) end the run once that has run a click's settle time.
    struct RefusedCancel {
        std::uint64_t opening;
        QElapsedTimer since;
    };

    ModalAnswer RunOut(const ModalRequest& request);
    ModalAnswer Carry(const Line& line, const ModalRequest& request);
    ModalAnswer Click(const Line& line, const ModalRequest& request, int id, Qt::KeyboardModifiers held);
    ModalAnswer RetryClick(const ModalRequest& request);
    void DropPending();

    std::deque<Line> lines_;
    std::optional<PendingClick> pending_;
    std::optional<RefusedCancel> refused_;
};

// The hook of $QZ_UI_SCRIPT, read once (the run ends when it cannot be);
// null without the variable.
ModalHook* ScriptHookFromEnvironment();

}  // namespace ui::detail
