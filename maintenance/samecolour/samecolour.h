// The same-colour head position: the two heads of one pair (colour, white or
// FF) moved against each other along X, on the adjustment page pattern.
//
//   156 CSame0Page  pre-check          152 CSame3Page  print the pattern
//   150 CSame1Page  pair choice        153 CSame4Page  X of -8 ... +8, written
//   151 CSame2Page  reset, send        154 CSame5Page  print again
//                                      155 CSame6Page  result, next pair
//
// The pair is HeadChoice 0 (colour), 2 (white) or 4 (FF); its check pattern
// is test print 179, 180 or 181. When the colour and white pairs (and a
// printer's FF pair) are done the procedure ends on the main page.
#pragma once

#include "maintenance/adjust/adjust.h"

namespace servicetool {

class CSame0Page : public adjust::PreCheckPage {
public:
    explicit CSame0Page(PageContext& context);
};

// The pair to adjust, with each pair's Done mark; the first pair not done is
// offered on every activation.
class CSame1Page : public adjust::AdjustPage {
public:
    explicit CSame1Page(PageContext& context);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    int origin_ = -1;
};

class CSame2Page : public adjust::ResetPrintPage {
public:
    explicit CSame2Page(PageContext& context);

protected:
    void OnActivate() override;
    int Reset() override;
    TestPrintId PrintId() const override;
};

class CSame3Page : public adjust::InstructionPage {
public:
    explicit CSame3Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CSame4Page : public adjust::ValuePage {
public:
    explicit CSame4Page(PageContext& context);

protected:
    bool OnInitDialog() override;
    ui::LRESULT OnWizardNext() override;
    void ResetValues() override;
    int WriteValues() override;
    void OpenExample() override;
};

class CSame5Page : public adjust::CheckPrintPage {
public:
    explicit CSame5Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CSame6Page : public adjust::ResultPage {
public:
    explicit CSame6Page(PageContext& context);

protected:
    ui::LRESULT Complete() override;
    void OpenExample() override;
};

// Line groups +8 ... -8 with [0] the evenly spaced one (dialog 157).
class CSameExam1Dlg : public adjust::ExampleDialog {
public:
    explicit CSameExam1Dlg(ui::Wnd* parent = nullptr);
};

}  // namespace servicetool
