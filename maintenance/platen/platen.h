// The platen-rolling adjustment: how far the platen is fed between passes,
// tuned against banding in two stages on the adjustment page pattern (no
// head choice, no done flags).
//
//   131 CImpactPreCheckPage  pre-check
//   124 CImpact1Page  reset to defaults, send feeding pattern 1 (175)
//   125 CImpact2Page  print it                    first stage
//   126 CImpact3Page  FWD and RVS, -10 ... +10, written
//   127 CImpact4Page  print again
//   130 CImpact5Page  result: Yes goes on, No re-adjusts or restarts at 124
//   135 CImpact6Page  send feeding pattern 2 (176), no reset
//   136 CImpact7Page  print it                    final stage
//   132 CImpact8Page  [1] to [4], -10 ... +10, written; back to the main page
//
// The value pages keep the origin they read: 126's Back returns to 130 when
// it was reached by Re-adjust.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "maintenance/adjust/adjust.h"
#include "ui/controls.h"

namespace servicetool {

namespace platen {

// The entries of a value list: "+10" ... "+1", "0", "-1" ... "-10"; index i
// is the value 10 - i, so "0" is index 10.
inline constexpr int kSteps = 10;
void FillValueList(ui::ComboBox& list);
// The value of an entry of that list, or nothing for any other text.
std::optional<int> EntryValue(std::u16string_view text);

}  // namespace platen

// Started from the main page the origin becomes -1, so that the pages after
// it see a fresh run.
class CImpactPreCheckPage : public adjust::PreCheckPage {
public:
    explicit CImpactPreCheckPage(PageContext& context);
};

// The platen's settings back at their defaults, then feeding pattern 1.
class CImpact1Page : public adjust::ResetPrintPage {
public:
    explicit CImpact1Page(PageContext& context);

protected:
    void OnActivate() override;
    int Reset() override;
    TestPrintId PrintId() const override;
};

class CImpact2Page : public adjust::InstructionPage {
public:
    explicit CImpact2Page(PageContext& context);

protected:
    void OnActivate() override;
    ui::LRESULT OnWizardNext() override;
};

// FWD (1037) and RVS (1038), written RVS first.
class CImpact3Page : public adjust::ValuePage {
public:
    explicit CImpact3Page(PageContext& context);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void ResetValues() override;
    int WriteValues() override;
    ui::LRESULT AfterWrite() override;
    void OpenExample() override;

private:
    ui::ComboBox fwd_;
    ui::ComboBox rvs_;
};

// Its picture is set once, when the page is made.
class CImpact4Page : public adjust::CheckPrintPage {
public:
    explicit CImpact4Page(PageContext& context);

protected:
    bool OnInitDialog() override;
    ui::LRESULT OnWizardNext() override;
};

// Yes leads to the final stage; the label 1205 stays hidden.
class CImpact5Page : public adjust::ResultPage {
public:
    explicit CImpact5Page(PageContext& context);

protected:
    ui::LRESULT Complete() override;
    void OpenExample() override;
};

// Feeding pattern 2, without a reset.
class CImpact6Page : public adjust::ResetPrintPage {
public:
    explicit CImpact6Page(PageContext& context);

protected:
    void OnActivate() override;
    TestPrintId PrintId() const override;
};

class CImpact7Page : public adjust::InstructionPage {
public:
    explicit CImpact7Page(PageContext& context);

protected:
    void OnActivate() override;
    ui::LRESULT OnWizardNext() override;
};

// The final values [1] to [4] (1219-1222), read from the entries' texts.
class CImpact8Page : public adjust::ValuePage {
public:
    explicit CImpact8Page(PageContext& context);

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;
    void ResetValues() override;
    int WriteValues() override;
    ui::LRESULT AfterWrite() override;
    void OpenExample() override;

private:
    ui::ComboBox lists_[4];
    std::array<std::int8_t, 4> values_{};
};

// The FWD and RVS bands, +4 and -5 the smoothest (dialog 128).
class CImpactExam1Dlg : public adjust::ExampleDialog {
public:
    explicit CImpactExam1Dlg(ui::Wnd* parent = nullptr);
};

// A good and a bad confirmation print (dialog 129); the opener sets the
// sheet for the bold captions.
class CImpactExam2Dlg : public adjust::ExampleDialog {
public:
    explicit CImpactExam2Dlg(ui::Wnd* parent = nullptr);
};

// The bands of the final values (dialog 134).
class CImpactExam3Dlg : public adjust::ExampleDialog {
public:
    explicit CImpactExam3Dlg(ui::Wnd* parent = nullptr);
};

}  // namespace servicetool
