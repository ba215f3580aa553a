// Test helpers for code built on the dialog layer. Link ui_testing_main for
// a gtest main that forces the offscreen platform, makes the application and
// installs Modals() as the modal hook for every test.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/modal.h"
#include "ui/timers.h"
#include "ui/wnd.h"

namespace ui::testing {

// Records every modal request and answers from a queue. A modal that finds
// the queue empty fails the current test at once (ADD_FAILURE) and is
// cancelled, so nothing waits for a user. Run answers on a dialog that leave
// it open go on to the next queued answer.
class ModalQueue : public ui::ModalHook {
public:
    std::optional<ModalAnswer> Answer(const ModalRequest& request) override;

    void Push(ModalAnswer answer);
    // Runs f on the next dialog's modal loop (a Run answer).
    void WhenModal(std::function<void(ui::Dialog&)> f);
    const std::vector<ModalRequest>& Records() const noexcept { return records_; }
    // The number of records, safe to ask from a thread other than the one
    // that opens the modals.
    std::size_t RecordCount() const;
    std::size_t Pending() const noexcept { return answers_.size(); }
    // Forgets records and answers.
    void Reset();

private:
    std::deque<ModalAnswer> answers_;
    mutable std::mutex recordsMutex_;  // guards records_ against RecordCount
    std::vector<ModalRequest> records_;
    std::uint64_t asking_ = 0;  // the opening whose Run answers are being carried out, or 0
};

// The queue the test main installs; emptied before every test, and a test
// that ends with answers left over fails.
ModalQueue& Modals();

// Shorthands for Modals().
void WhenModal(std::function<void(ui::Dialog&)> f);
void Answer(ModalAnswer answer);

// While it lives, modals are answered from the QZ_UI_SCRIPT text `script`
// (see ui/modal.h) instead of the hook installed before, as in a program run
// with that script; a line that fails ends the process, as it ends the run.
class ScriptedModals {
public:
    explicit ScriptedModals(const std::string& script);
    ~ScriptedModals();
    ScriptedModals(const ScriptedModals&) = delete;
    ScriptedModals& operator=(const ScriptedModals&) = delete;

private:
    std::unique_ptr<ui::ModalHook> hook_;
    ui::ModalHook* previous_;
};

// Types text into the widget: Latin-1 characters as key clicks, others as
// input-method commits.
void TypeText(const ui::Wnd& wnd, std::u16string_view text);

// Saves a picture of the widget (QWidget::grab) as PNG; false on failure.
bool GrabPng(const ui::Wnd& wnd, const std::filesystem::path& path);

// Every visible single-line label (one without a picture) and button below
// `top` whose text needs more room than the control has (its size hint is
// wider), as "TEXT needs N has M"; and every label that wraps its words and
// needs more lines than its height holds, as "TEXT needs height N has M".
std::vector<std::string> Overflowing(const ui::Wnd& top);
// Whether the text of a label or button is drawn with real glyphs: none
// missing (index 0 draws a box) and as many different glyphs as different
// characters.
bool RealGlyphs(const ui::Wnd& control);

// Runs pending events (timers included) for about `ms` milliseconds.
void ProcessEvents(int ms = 0);
// Runs pending events until `done` holds or `timeoutMs` have passed; whether
// it holds. For waits on a timer, which a loaded machine may fire late.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Window timers on a clock of the test's own: while one exists, every
// Dialog::SetTimer arms its timer here rather than on Qt's clock, and it
// fires only in Advance. Make it on the GUI thread before the dialogs whose
// timers it should run; it restores the previous source when destroyed.
class ManualTimers final : public ui::TimerSource {
public:
    ManualTimers();
    ~ManualTimers() override;
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;

    // Moves this clock on by `step`, firing on the way each timer as it falls
    // due, in that order (a timer whose period fits several times fires that
    // often). What the timers post is left for the event loop.
    void Advance(std::chrono::milliseconds step);
    // The period of timer `id` of `window`; nullopt when it is not armed.
    std::optional<ui::UINT> Period(const ui::Wnd& window, ui::UINT id) const;

    void Arm(ui::HWND hwnd, ui::UINT id, ui::UINT ms, std::function<void()> fire) override;
    bool Disarm(ui::HWND hwnd, ui::UINT id) override;

private:
    struct Timer {
        ui::HWND hwnd;
        ui::UINT id;
        ui::UINT ms;
        std::int64_t due;
        std::uint64_t armed;  // arming order, for timers due at once
        std::function<void()> fire;
    };
    std::vector<Timer> timers_;
    std::int64_t now_ = 0;
    std::uint64_t armings_ = 0;
    ui::TimerSource* previous_;
};

// Key press and release as the user makes them, VK_* codes.
void KeyClick(const ui::Wnd& wnd, ui::UINT vk);
// A left click at the centre of the control (or at a client point).
void Click(const ui::Wnd& wnd);
void Click(const ui::Wnd& wnd, ui::Point at);
// The BN_CLICKED notice a button `id` of the dialog sends, without a click.
void SendClicked(ui::Dialog& d, int id);

}  // namespace ui::testing
