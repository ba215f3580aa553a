/*
 * Maps a message box's MB_* type to the buttons it shows, in order, and checks a modal hook's
 * answer against that same list. BoxButtons masks the type with MB_TYPEMASK, so icon and
 * default-button bits do not change the choice. BoxButtonNames and BoxButtonFor both read
 * BoxButtons, so the names shown and the answers accepted always agree.
 */
#include "box_buttons.h"

#include <algorithm>
#include <array>

namespace ui::detail {

namespace {

// The two box types the layer has no constant for, and their own buttons.
constexpr UINT kAbortRetryIgnore = 0x2;
constexpr UINT kCancelTryContinue = 0x6;
constexpr int kTryAgain = 10;
constexpr int kContinue = 11;

constexpr std::array<BoxButton, 1> kOk{{{IDOK, "OK"}}};
constexpr std::array<BoxButton, 2> kOkCancel{{{IDOK, "OK"}, {IDCANCEL, "Cancel"}}};
constexpr std::array<BoxButton, 3> kAbortRetryIgnoreButtons{{{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}};
constexpr std::array<BoxButton, 3> kYesNoCancel{{{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}};
constexpr std::array<BoxButton, 2> kYesNo{{{IDYES, "Yes"}, {IDNO, "No"}}};
constexpr std::array<BoxButton, 2> kRetryCancel{{{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}};
constexpr std::array<BoxButton, 3> kCancelTryContinueButtons{
    {{IDCANCEL, "Cancel"}, {kTryAgain, "Try Again"}, {kContinue, "Continue"}}};

}  // namespace

std::span<const BoxButton> BoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return kOkCancel;
        case kAbortRetryIgnore: return kAbortRetryIgnoreButtons;
        case MB_YESNOCANCEL: return kYesNoCancel;
        case MB_YESNO: return kYesNo;
        case MB_RETRYCANCEL: return kRetryCancel;
        case kCancelTryContinue: return kCancelTryContinueButtons;
    }
    // Every type not matched above, unknown ones included, shows a single OK.
    return kOk;
}

std::string BoxButtonNames(UINT type) {
    std::string names;
    for (const BoxButton& button : BoxButtons(type)) {
        // The separator goes only between names: MB_YESNO gives "Yes, No".
        names += (names.empty() ? "" : ", ") + std::string(button.name);
    }
    return names;
}

std::optional<int> BoxButtonFor(UINT type, int button) {
    const std::span<const BoxButton> buttons = BoxButtons(type);
    const auto shows = [buttons](int id) {
        return std::ranges::any_of(buttons, [id](const BoxButton& b) { return b.id == id; });
    };
    if (shows(button)) {
        return button;
    }
    // Yes is tried before Retry: an OK answer on an Abort/Retry/Ignore box presses Retry, on a
    // Yes/No/Cancel box Yes.
    if (button == IDOK) {
        for (const int affirmative : {IDYES, IDRETRY}) {
            if (shows(affirmative)) {
                return affirmative;
            }
        }
    }
    if (button == IDCANCEL) {
        // The close of a box without Cancel: OK on an OK-only box, No on a
        // Yes/No box.
        if (buttons.size() == 1) {
            return buttons.front().id;
        }
        if (shows(IDNO)) {
            return IDNO;
        }
    }
    // Anything else has no button here: a Cancel answer on an Abort/Retry/Ignore box, for one,
    // shows neither a single button nor No.
    return std::nullopt;
}

}  // namespace ui::detail
