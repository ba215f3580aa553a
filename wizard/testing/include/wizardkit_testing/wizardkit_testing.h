// What the two wizard programs' tests share: a sheet that records every
// wizard-button message it gets, the checks of a program run as a process
// (without a display, as a second copy), and the picture of a message box.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform_testing/temp_root.h"
#include "ui/wizard.h"
#include "ui_testing/ui_testing.h"

namespace wizardkit::testing {

// One wizard-button message: its flags and whether the delay brought it.
struct Posted {
    unsigned flags;
    bool delayed;
    bool operator==(const Posted&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Posted& p);
// "0", "1 d" and so on.
Posted At(unsigned flags);
Posted Later(unsigned flags);

// A program's sheet with its delayed buttons as the program has them, each
// button message recorded before the sheet applies it. `settleMs` outlasts
// every button delay of the program.
template <class Sheet>
class SpySheetOf : public Sheet {
public:
    explicit SpySheetOf(unsigned settleMs) : settleMs_(settleMs) {
        // The sheet's own timer handler posts the timer's id as the flags;
        // this one does the same and marks the message as a delayed one.
        this->OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
            this->KillTimer(static_cast<ui::UINT>(id));
            this->PostMessage(ui::PSM_SETWIZBUTTONS, kFromTimer, static_cast<ui::LPARAM>(id));
            return 0;
        });
        this->OnMessage(ui::PSM_SETWIZBUTTONS, [this](ui::WPARAM from, ui::LPARAM flags) -> ui::LRESULT {
            if (flags == kMarker) {
                marked_ = true;
                return 0;
            }
            posted_.push_back({static_cast<unsigned>(flags), from == kFromTimer});
            return this->Default();
        });
    }

    // Every button message since the last call, up to the moment when every
    // delay already running has passed.
    std::vector<Posted> Settle() {
        marked_ = false;
        this->SetTimer(kMarker, settleMs_);
        LetDelaysPass();
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([this] { return marked_; }));
        std::vector<Posted> out;
        out.swap(posted_);
        return out;
    }

    // On the test's own timers (ui::testing::ManualTimers) time moves only
    // when told: on past every button delay armed so far. Nothing otherwise.
    void LetDelaysPass() {
        if (auto* manual = dynamic_cast<ui::testing::ManualTimers*>(ui::CurrentTimerSource())) {
            manual->Advance(std::chrono::milliseconds(settleMs_));
        }
    }

    int ActiveId() const {
        const ui::PropertyPage* page = this->GetActivePage();
        return page != nullptr ? page->templateId() : -1;
    }
    ui::Dialog& Active() const { return *this->GetActivePage(); }

private:
    // A timer of the spy's own that outlasts every button delay armed before it.
    static constexpr unsigned kMarker = 0x5E771E;
    static constexpr ui::WPARAM kFromTimer = 0xD;

    unsigned settleMs_;
    std::vector<Posted> posted_;
    bool marked_ = false;
};

// A test of a program run as a process, in a fresh machine root.
class ProgramTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root_;
};

// The program at `path`, started without a display, says "`name`: no
// display" and ends with 1. Its output goes to a file in `folder`.
void ExpectNoDisplay(const char* path, const std::string& name, const std::filesystem::path& folder);

// While a first copy of the program at `path` waits on its sheet (its
// single-instance mutex `mutex` taken), a second copy shows only the box
// "`caption` has already started." and ends with 0, and the first runs on;
// then the first is ended. Outputs go to files in `folder`.
void ExpectSecondCopyRefused(const char* path, const std::u16string& mutex, const std::string& caption,
                             const std::filesystem::path& folder);

// Runs `show`, which shows one message box, with the real box in place of
// the test's answers, and saves a picture of the box at `path` before it is
// closed with OK: whether a box came and was saved.
bool GrabBox(const std::function<void()>& show, const std::filesystem::path& path);

}  // namespace wizardkit::testing
