// Wizard helpers shared by the maintenance program and the firmware updater:
// the application object with its demo flag and message-box caption, texts
// into controls, the two message boxes, the delayed wizard buttons, the
// About picture and the derived fonts. Texts come from the string tables of
// the current application object's module, in its language.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/app.h"
#include "ui/font.h"
#include "ui/types.h"
#include "ui/wizard.h"
#include "ui/wnd.h"
#include "wizardkit/startup.h"

namespace ui {
class Dialog;
}  // namespace ui

namespace wizardkit {

// A wizard program's application object. The most recently made one that
// still lives is the current one, which the message boxes use for their
// caption and owner.
class WizardApp : public ui::WinApp {
public:
    WizardApp(qz::res::Module& module, std::u16string boxCaption);
    ~WizardApp() override;

    bool IsDemo() const noexcept { return demo_; }
    // Demo mode is switched on and never off again.
    void SetDemo() noexcept { demo_ = true; }
    const std::u16string& BoxCaption() const noexcept { return boxCaption_; }

    // The main window when it has a window; else null.
    const ui::Wnd* MainWindow() const;

    static WizardApp* Current() noexcept;

private:
    std::u16string boxCaption_;
    bool demo_ = false;
    WizardApp* previous_ = nullptr;
};

inline constexpr std::int32_t kTextMissing = -100;
inline constexpr std::int32_t kControlMissing = -101;

// Texts `first` and `second` joined by "\n" into the control: 0; kTextMissing
// when either is missing, kControlMissing when both loaded and the control is
// null; nothing is set then.
std::int32_t SetLangText2(const ui::Wnd& control, std::uint32_t first, std::uint32_t second);

// Text `id` in a box with a warning icon and OK under the current
// application's caption, owned by its main window when there is one: the text
// alone when `code` is 0, else "text (code)". 0, or kTextMissing with nothing
// shown.
std::int32_t ShowWarning(std::uint32_t id, std::int32_t code);
// Text `id` in a box with OK and no icon, owned by `owner`, or when that is
// null by the main window when there is one. 0, or kTextMissing.
std::int32_t ShowInfo(std::uint32_t id, const ui::Wnd* owner);

// The property sheet's set-wizard-buttons message; lParam holds the flags
// (1 Back, 2 Next, 4 Finish, 8 disabled Finish).
inline constexpr ui::UINT kSetWizButtons = 0x470;
// Its flags, as both programs' pages ask for them.
inline constexpr unsigned kBack = 1;
inline constexpr unsigned kNext = 2;
inline constexpr unsigned kBackNext = kBack | kNext;
inline constexpr unsigned kFinish = 4;

// Wizard buttons shown after a short delay, so that a page's buttons never
// flash on while it is still being set up. The sheet routes every timer of
// its own to OnTimer: a timer's id is the flags it brings. The latest
// decision on the buttons wins: a request, or flags set at once, drops the
// delayed flags of an earlier request that are still to come, so that they
// never turn a button on after a later page or answer turned it off (nor
// off after it was turned on).
class DelayedButtons {
public:
    explicit DelayedButtons(DelayedButtonPolicy policy) noexcept : policy_(policy) {}

    // Drops the pending request, posts the immediate flags to the sheet and
    // arms timer `flags`.
    void Request(ui::Dialog& sheet, unsigned flags);
    // Kills timer `id` and posts `id` as the flags.
    void OnTimer(ui::Dialog& sheet, unsigned id);
    // Kills the timer of the pending request, if any: flags decided later
    // are posted in its place.
    void DropPending(ui::Dialog& sheet);

    const DelayedButtonPolicy& policy() const noexcept { return policy_; }

private:
    DelayedButtonPolicy policy_;
    std::optional<unsigned> pending_;
};

// The three fonts pages derive from a control's font: small (height one unit
// nearer to zero), bold (weight 600) and large bold (weight 600, height three
// units further from zero). They are made once, from the font of the first
// control handed in; every later call, whatever control it passes, gives the
// same three. A null control changes nothing and makes nothing.
class CFontSize {
public:
    CFontSize() = default;
    virtual ~CFontSize() = default;

    void SetSmallFont(ui::Wnd control);
    void SetBoldFont(ui::Wnd control);
    void SetLargeBoldFont(ui::Wnd control);

    // Makes the fonts from `controlFont` unless they are made already.
    void CreateFonts(const ui::Font& controlFont);
    bool IsMade() const noexcept { return made_ != 0; }

private:
    void Give(ui::Wnd& control, const ui::Font CFontSize::*font);

    int made_ = 0;
    ui::Font small_;
    ui::Font bold_;
    ui::Font largeBold_;
};

// An About box's picture control grows by the screen's horizontal logical
// pixels per inch / 96 (truncated), keeping its top-left corner.
void ScaleAboutPicture(ui::Dialog& dialog, int pictureId);

// The sheet both programs build on: the program's icon, an About entry in
// the system menu (commands 16-31 open the program's About box), the delayed
// buttons (every timer of the sheet's own is one of them: its id is the
// flags) and the fonts the pages share.
class KitSheet : public ui::WizardSheet {
public:
    KitSheet(const qz::res::Module& module, std::u16string caption, ui::Wnd* parent, DelayedButtonPolicy buttons,
             std::uint16_t icon);

    // Posts the immediate flags of the policy and the asked ones after its
    // delay.
    void SetWizardButtonsLater(unsigned flags);
    // Posts `flags` at once; the delayed flags of an earlier request are
    // dropped.
    void SetWizardButtons(ui::LPARAM flags) override;

    // The fonts every page shares, derived once from the first control
    // handed in.
    void SetBoldFont(ui::Wnd control) { fonts_.SetBoldFont(control); }
    void SetLargeBoldFont(ui::Wnd control) { fonts_.SetLargeBoldFont(control); }
    void SetSmallFont(ui::Wnd control) { fonts_.SetSmallFont(control); }

protected:
    // A separator and the About entry `text` at the end of the system menu;
    // nothing when the text is empty. Called from OnInitDialog.
    void AppendAboutEntry(const std::u16string& text);
    // Shows the program's About box.
    virtual void ShowAbout() = 0;

private:
    DelayedButtons buttons_;
    CFontSize fonts_;
};

// A wizard program's main. "--help" on the command line writes its help to
// standard output: the usage, `about` (what the program does, whole lines)
// and what every wizard program takes; the result is 0. Otherwise the
// process gets administrator rights and the dialog layer starts (when the
// program's windows cannot reach a user, ui::ProgramCanShowWindows says why
// on standard error and the result is 1), then `run` runs and its result is
// the program's.
int RunProgram(const char* name, const char* about, const std::function<int()>& run);

}  // namespace wizardkit
