// The white/colour alignment: the print of a colour head pair (the colour
// heads or the FF heads) moved against the white printed under it, on the
// adjustment page pattern.
//
//   112 CPos1Page  background choice   114 CPos3Page  print the pattern
//   517 CPos0Page  pair choice         115 CPos4Page  X and Y, range check, written
//   113 CPos2Page  reset, send         116 CPos5Page  print again
//                                      117 CPos6Page  result, next pair
//
// The check pattern is test print 520 + 2 x (FF pair) + (black paper): a
// 13 x 13 matrix of squares, the user reads the square where no white shows.
#pragma once

#include "maintenance/adjust/adjust.h"
#include "ui/image.h"

namespace servicetool {

// The background of the check pattern: a pretreated T-shirt (1009, never
// enabled) or black paper (1010), chosen anew on every fresh start.
class CPos1Page : public adjust::AdjustPage {
public:
    explicit CPos1Page(PageContext& context);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    int origin_ = -1;
};

class CPos0Page : public adjust::PairChoicePage {
public:
    explicit CPos0Page(PageContext& context);

protected:
    const std::array<int, kHeadChoiceCount>& Done() const override;
    void Choose(HeadChoice pair) override;
};

class CPos2Page : public adjust::ResetPrintPage {
public:
    explicit CPos2Page(PageContext& context);

protected:
    void OnActivate() override;
    int Reset() override;
    TestPrintId PrintId() const override;
};

class CPos3Page : public adjust::InstructionPage {
public:
    explicit CPos3Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CPos4Page : public adjust::ValuePage {
public:
    explicit CPos4Page(PageContext& context);

protected:
    bool OnInitDialog() override;
    ui::LRESULT OnWizardNext() override;
    void ResetValues() override;
    int WriteValues() override;
    void OpenExample() override;

private:
    // The selected value of list `id`, -6 ... 6.
    int Value(int id) const;
};

class CPos5Page : public adjust::CheckPrintPage {
public:
    explicit CPos5Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CPos6Page : public adjust::ResultPage {
public:
    explicit CPos6Page(PageContext& context);

protected:
    ui::LRESULT Complete() override;
    void OpenExample() override;
};

// The matrix with its clean square marked (dialog 118), on the background.
class CPosExam1Dlg : public adjust::ExampleDialog {
public:
    CPosExam1Dlg(int blackPaper, ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    int blackPaper_;
    ui::Bitmap picture_;
};

// A good and a bad matrix (dialog 119); the opener sets the sheet for the
// bold captions.
class CPosExam2Dlg : public adjust::ExampleDialog {
public:
    CPosExam2Dlg(int blackPaper, ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    int blackPaper_;
    ui::Bitmap good_;
    ui::Bitmap bad_;
};

}  // namespace servicetool
