// Wizards: a modal sheet of pages with Back, Next, Finish and Cancel.
//
// A PropertyPage is a Dialog on a template of its own, made as a child window
// of its sheet the first time it is to be shown and kept (hidden while
// another page shows) until the sheet closes. The sheet calls the page's
// virtuals:
//
//   Next     r = OnWizardNext(): -1 stays; 0 means the next page in add
//            order, another value the first page whose template id it is
//            (none: stay). Then OnKillActive (false: stay). From the target
//            on, in the direction of travel, each page is made if new and
//            asked OnSetActive: false passes on to the one after, true shows
//            it and hides the old page. Nothing past the end: stay.
//   Back     the same with OnWizardBack, towards the first page.
//   Finish   OnWizardFinish true: DoModal returns ID_WIZFINISH.
//   Cancel   (also Esc, the close box; nothing while the Cancel button is
//            disabled) OnQueryCancel true: OnReset on every made page, then
//            DoModal returns IDCANCEL.
//   Enter    presses the focused push button, else the shown Next or Finish
//            when enabled.
//
// The buttons follow PSM_SETWIZBUTTONS (lParam: PSWIZB_* flags) when it is
// dispatched; post it (SetWizardButtons, PostMessage, PostMessageW) from a
// handler and it applies after the handler. A page's activation is the
// exception: what its OnSetActive posts is applied before the page shows,
// so no click or key reaches a button that the activation turns off, and
// what was posted before the activation and not yet applied (for the page
// being left) is dropped. Back is enabled with
// PSWIZB_BACK; PSWIZB_FINISH (enabled) or PSWIZB_DISABLEDFINISH (disabled)
// shows Finish in place of Next, else Next shows, enabled with PSWIZB_NEXT.
// Until the first PSM_SETWIZBUTTONS, Back and Next are enabled. Applying the
// flags is the sheet's default processing: a derived sheet's map entry for
// PSM_SETWIZBUTTONS sees them first and applies them by calling Default().
//
// The sheet's title is the active page's template caption when it has one,
// else the sheet's caption. The button labels are the layer's own, in the
// language of the sheet's module (eleven languages; others read English).
//
//   class MySheet : public ui::WizardSheet {
//   public:
//       MySheet() : WizardSheet(qz::res::ThisModule(), u"Maintenance") {
//           AddPage(&first_);
//           AddPage(&second_);
//       }
//   private:
//       FirstPage first_;     // : ui::PropertyPage
//       SecondPage second_;
//   };
//   MySheet sheet;
//   if (sheet.DoModal() == ui::ID_WIZFINISH) { ... }
//
// A modal hook's answer for the sheet acts as the user's key: Cancel as Esc,
// OK as Enter; any other button id presses that sheet button when enabled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/image.h"

namespace ui {

inline constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;  // 0x470
inline constexpr LPARAM PSWIZB_BACK = 0x1;
inline constexpr LPARAM PSWIZB_NEXT = 0x2;
inline constexpr LPARAM PSWIZB_FINISH = 0x4;
inline constexpr LPARAM PSWIZB_DISABLEDFINISH = 0x8;

// The sheet's buttons (control ids) and DoModal's result after Finish.
inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;

class WizardSheet;

class PropertyPage : public Dialog {
public:
    PropertyPage(const qz::res::Module& module, std::uint16_t templateId);
    ~PropertyPage() override;

    // The sheet it was added to; null before.
    WizardSheet* GetSheet() const noexcept { return sheet_; }

    // The page is to be shown. Default: UpdateData(false), except on the
    // first activation (OnInitDialog loaded the controls); true.
    virtual bool OnSetActive();
    // The page is to be left. Default: UpdateData(true).
    virtual bool OnKillActive();
    // Default 0: the next (previous) page in add order.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    // Default true: the sheet ends with ID_WIZFINISH.
    virtual bool OnWizardFinish();
    // Default true: the sheet may be cancelled.
    virtual bool OnQueryCancel();
    // The sheet was cancelled (every made page is told). Default: OnCancel.
    virtual void OnReset();

protected:
    // Enter and Esc are the sheet's: a page's OnOK and OnCancel do nothing
    // unless it overrides them.
    void OnOK() override;
    void OnCancel() override;

private:
    friend class WizardSheet;
    WizardSheet* sheet_ = nullptr;
    bool activated_ = false;
};

class WizardSheet : public Dialog {
public:
    // `module`: its language chooses the button labels (when DoModal runs).
    WizardSheet(const qz::res::Module& module, std::u16string caption, Wnd* parent = nullptr);
    ~WizardSheet() override;

    // Pages are shown in add order; the sheet does not own them.
    void AddPage(PropertyPage* page);
    int GetPageCount() const noexcept { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;  // -1: not added
    // The active page; -1 / null while no page shows.
    int GetActiveIndex() const noexcept { return active_; }
    PropertyPage* GetActivePage() const;

    // Before DoModal: the page to start on. While running: OnKillActive of
    // the active page (false: stay), then from `index` forward the first
    // page whose OnSetActive agrees; the active page's own index activates
    // it again. Whether a page was activated.
    bool SetActivePage(int index);
    bool SetActivePage(const PropertyPage* page);

    // Posts PSM_SETWIZBUTTONS with `flags`.
    virtual void SetWizardButtons(LPARAM flags);

    // The caption (shown while the active page's template has none).
    void SetTitle(std::u16string_view caption);
    const std::u16string& GetTitle() const noexcept { return caption_; }
    // The frame's icon, kept for when the window is made.
    void SetSheetIcon(const Icon& icon);

    // Runs the sheet: ID_WIZFINISH after Finish, IDCANCEL after Cancel, -1
    // when it cannot be shown (no pages, no display, a page template missing).
    int DoModal();

protected:
    // Default: lays out the frame, shows the first page that agrees.
    bool OnInitDialog() override;

private:
    enum class Travel { Forward, Backward };

    void Navigate(Travel travel);
    bool ActivateFrom(int index, Travel travel);
    bool MakePage(int index);
    void ApplyButtons(LPARAM flags);
    void Finish();
    void Cancel();
    bool PressDefault();
    void PressForHook(int button);
    void UpdateTitle();

    const qz::res::Module& labelModule_;
    std::u16string caption_;
    Icon icon_;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    int startPage_ = 0;
    Point pageSize_{};  // dialog units: the largest page template
    Rect pageRect_{};   // pixels, in the sheet's client area
};

}  // namespace ui
