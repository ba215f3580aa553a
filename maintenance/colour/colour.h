// The colour adjustment: the density of the two heads of one colour pair (the
// colour heads or the FF heads) balanced against each other, on the
// adjustment page pattern.
//
//   159 CColor1Page  pre-check          161 CColor3Page  print the pattern
//   512 CColor0Page  pair choice        162 CColor4Page  density -4 ... +4, written
//   160 CColor2Page  reset, send        163 CColor5Page  print again
//                                       164 CColor6Page  result, next pair
//
// The pair is HeadChoice 0 (colour heads) or 4 (FF heads); its check pattern
// is test print 515 or 516. When the colour pair (and a printer's FF pair) is
// done the procedure ends on the main page, else the pair choice follows.
#pragma once

#include "maintenance/adjust/adjust.h"

namespace servicetool {

class CColor1Page : public adjust::PreCheckPage {
public:
    explicit CColor1Page(PageContext& context);
};

// The pair to adjust.
class CColor0Page : public adjust::PairChoicePage {
public:
    explicit CColor0Page(PageContext& context);

protected:
    const std::array<int, kHeadChoiceCount>& Done() const override;
    void Choose(HeadChoice pair) override;
};

class CColor2Page : public adjust::ResetPrintPage {
public:
    explicit CColor2Page(PageContext& context);

protected:
    void OnActivate() override;
    int Reset() override;
    TestPrintId PrintId() const override;
};

class CColor3Page : public adjust::InstructionPage {
public:
    explicit CColor3Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CColor4Page : public adjust::ValuePage {
public:
    explicit CColor4Page(PageContext& context);

protected:
    void OnActivate() override;
    void ResetValues() override;
    int WriteValues() override;
    void OpenExample() override;
};

class CColor5Page : public adjust::CheckPrintPage {
public:
    explicit CColor5Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CColor6Page : public adjust::ResultPage {
public:
    explicit CColor6Page(PageContext& context);

protected:
    ui::LRESULT Complete() override;
    void OpenExample() override;
};

// Patches -4 ... +4 with "0" the most uniform (dialog 165).
class CColorExam1Dlg : public adjust::ExampleDialog {
public:
    explicit CColorExam1Dlg(ui::Wnd* parent = nullptr);
};

}  // namespace servicetool
