// The adjustment page pattern: the pages that the head adjustments (firing,
// colour, white/colour alignment, same-colour position) and the platen-rolling
// adjustment share, as base classes parameterised by data.
//
//   A  PreCheckPage     a box the user checks before the procedure starts
//   B  head choice      per procedure; the Done marks and FF rows from here
//   C  ResetPrintPage   optional reset, then the check pattern is sent
//   D  InstructionPage  how to print the pattern on the printer's panel
//   E  ValuePage        the value read from the print, written to the printer
//   F  CheckPrintPage   print again for confirmation (Next only)
//   G  ResultPage       Yes / No, Re-adjust, restart, completion
//
// Every page sets its texts from a table in OnInitDialog and its buttons in
// OnSetActive with the sheet's delayed buttons; OnActivate is the procedure's
// hook for what depends on the head (texts and pictures) and runs on every
// activation after the role's own work. A request that fails is reported
// with the sheet's ShowRequestError and the page stays.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "maintenance/requests/request_facade.h"
#include "maintenance/context/page_ids.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/wizard.h"
#include "wizardkit/wizardkit.h"

namespace servicetool {

class PageContext;

namespace adjust {

// ---- Texts ------------------------------------------------------------------------------

// Control `control` shows string `text`, or with `second` the two strings on
// two lines; `bold` gives it the sheet's bold font.
struct TextRow {
    int control;
    std::uint32_t text;
    bool bold = false;
    std::uint32_t second = 0;
};

// Sets every row's text in `dialog`; the bold rows get the bold font of
// `sheet` when there is one.
void SetTexts(ui::Dialog& dialog, std::span<const TextRow> rows, PageContext* context);

// Shows or hides the controls of `dialog`.
void ShowControls(ui::Dialog& dialog, std::span<const int> ids, bool show);

// A value list's entry: "+1" and up with their sign ("%+d"), "0" and the
// negative values plain ("%d").
std::u16string SignedEntry(int value);

// ---- Ids the pattern shares ---------------------------------------------------------------

inline constexpr int kPictureControl = 1022;
inline constexpr int kPreCheckBox = 1181;
inline constexpr int kResetBox = 1080;
inline constexpr int kExampleButton = 1019;
inline constexpr int kYesOption = 1017;
inline constexpr int kNoOption = 1018;
inline constexpr int kRestartButton = 1020;
inline constexpr int kReadjustButton = 1021;

using wizardkit::kBack;
using wizardkit::kBackNext;
using wizardkit::kNext;

// ---- The pages ----------------------------------------------------------------------------

// A page of a procedure: its sheet, its text table and the picture of
// control 1022.
class AdjustPage : public ui::PropertyPage {
public:
    AdjustPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts);
    ~AdjustPage() override;

    PageContext& Context() const noexcept { return context_; }
    // The bitmap control 1022 shows (null before the first).
    const ui::Bitmap& Picture() const noexcept { return picture_; }

protected:
    bool OnInitDialog() override;
    // The procedure's head-dependent texts and pictures; every activation.
    virtual void OnActivate() {}

    // Loads bitmap `bitmapId`, keeps it and shows it in control 1022.
    void ShowPicture(std::uint16_t bitmapId);
    // String `stringId` into control `control`.
    void SetText(int control, std::uint32_t stringId);
    bool IsChecked(int control) const;
    void SetChecked(int control, bool checked);

private:
    PageContext& context_;
    std::span<const TextRow> texts_;
    ui::Bitmap picture_;
};

// A: the box 1181 says that what the procedure needs is done. Started from
// the main page (origin 101) the box is cleared and only Back shows; coming
// back from a later page changes nothing. The box posts its buttons at once.
// Back goes to the main page, Next to `nextPage` while the box is checked
// (else the page stays).
class PreCheckPage : public AdjustPage {
public:
    struct Form {
        std::uint16_t nextPage;
        // Started from the main page, the origin becomes -1 as well.
        bool clearsStartOrigin = false;
    };
    PreCheckPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    Form form_;
};

// C: Next resets the adjustment (by the rule), sends the check pattern and
// goes on; a failure of either is reported and the page stays, and a failed
// reset sends no print. Back may first record the page's own id as origin.
// The box 1080 of the box rule is cleared on every activation.
class ResetPrintPage : public AdjustPage {
public:
    enum class ResetRule { Always, Never, WhenBoxChecked };
    struct Form {
        ResetRule reset;
        bool backRecordsOrigin;
        std::uint16_t backPage = 0;  // 0: the previous page in the sheet's order
    };
    ResetPrintPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

    // The procedure's reset request (0 or the code).
    virtual int Reset() { return 0; }
    // The check pattern of the current head.
    virtual TestPrintId PrintId() const = 0;

private:
    Form form_;
};

// D: no request; Back and Next.
class InstructionPage : public AdjustPage {
public:
    InstructionPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts,
                    unsigned buttons = kBackNext);

protected:
    bool OnSetActive() override;

private:
    unsigned buttons_;
};

// F: the new value is written; the user prints again. Next only: the page
// never goes back, however Back was reached.
class CheckPrintPage : public InstructionPage {
public:
    CheckPrintPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts)
        : InstructionPage(context, dialogId, texts, kNext) {}

protected:
    ui::LRESULT OnWizardBack() override;
};

// E: the lists are reset on every activation, the origin it was entered from
// is remembered (and cleared unless the form keeps it). Back returns to the
// result page when that was the origin (its Re-adjust), else to the
// instruction page. Next writes the values; a failure is reported and the
// page stays. Button 1019 opens the example.
class ValuePage : public AdjustPage {
public:
    struct Form {
        std::uint16_t resultPage;
        std::uint16_t instructionPage;
        bool clearsOrigin = true;
    };
    ValuePage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

    // Every list back at its neutral value.
    virtual void ResetValues() = 0;
    // The chosen values through the sheet: 0 or the code.
    virtual int WriteValues() = 0;
    // After a successful write: where Next goes (0 the next page).
    virtual ui::LRESULT AfterWrite() { return 0; }
    virtual void OpenExample() {}

private:
    Form form_;
    int origin_ = -1;
};

// G: "Yes" (1017) lets Next run the procedure's completion, "No" (1018)
// offers Re-adjust (1021); the restart button (1020) goes back further. Both
// buttons make the page's own id the origin first.
class ResultPage : public AdjustPage {
public:
    struct Form {
        int clickNextLabel;       // "- Click "Next"." shown after Yes
        bool answersAtOnce;       // Yes/No post their buttons at once, else delayed
        std::uint16_t valuePage;  // Re-adjust
        std::uint16_t restartPage;
    };
    // `texts` holds the page's own rows; the answers (Yes, No, the example,
    // Re-adjust) take their shared texts.
    ResultPage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardNext() override;

    // Next after Yes: where the procedure goes on.
    virtual ui::LRESULT Complete() = 0;
    virtual void OpenExample() {}

    // Next after Yes in a procedure that goes over heads or pairs: the
    // current one is marked done; when every one is, `completeText` shows
    // and the procedure ends on the main page, else the sheet records
    // `returnPage` (when it is not -1) and the procedure goes on at
    // `nextPage`.
    struct Completion {
        void (ProcedureState::*markDone)();
        bool (ProcedureState::*allDone)() const;
        std::uint32_t completeText;
        int returnPage;
        std::uint16_t nextPage;
    };
    ui::LRESULT CompleteItem(const Completion& completion);

private:
    void Answer(bool yes);
    void Buttons(unsigned flags);
    void Restart(std::uint16_t page);

    Form form_;
};

// ---- Head choice helpers ------------------------------------------------------------------

// "Done" or "Not Done" into a head's status text.
void SetDoneText(const ui::Wnd& status, bool done);

// B for the procedures of a head pair (colour heads 0, FF heads 4): option
// 1011 and status 1001 for the colour pair, 1015 and 1005 for the FF pair,
// which are hidden at creation and never shown. The FF option is checked
// only when the printer has FF heads, the colour pair is done and the FF pair
// is not. Back goes to `backPage`, Next chooses the pair and goes to
// `nextPage`, first clearing the origin when the form says so.
class PairChoicePage : public AdjustPage {
public:
    struct Form {
        std::uint16_t backPage;
        std::uint16_t nextPage;
        bool nextClearsOrigin = false;
    };
    PairChoicePage(PageContext& context, std::uint16_t dialogId, std::span<const TextRow> texts, Form form);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

    // The procedure's done flags and its pair setter.
    virtual const std::array<int, kHeadChoiceCount>& Done() const = 0;
    virtual void Choose(HeadChoice pair) = 0;

private:
    Form form_;
};

// ---- Example dialogs ----------------------------------------------------------------------

// A modal example of a good print: texts from a table, button 1 "Close", the
// caption and pictures of its template. With a sheet the bold rows are bold.
class ExampleDialog : public ui::Dialog {
public:
    ExampleDialog(std::uint16_t templateId, std::span<const TextRow> texts, ui::Wnd* parent);

    // The sheet whose bold font the captions get; set by the opener.
    void SetContext(PageContext* context) noexcept { context_ = context; }

protected:
    bool OnInitDialog() override;

private:
    std::span<const TextRow> texts_;
    PageContext* context_ = nullptr;
};

}  // namespace adjust
}  // namespace servicetool
