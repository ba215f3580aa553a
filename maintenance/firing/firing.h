// The firing adjustment: the firing timing of each print head, one head at a
// time, on the adjustment page pattern.
//
//   103 CFire0Page  pre-check          106 CFire3Page  print the pattern
//   104 CFire1Page  head choice        107 CFire4Page  pattern number, written
//   105 CFire2Page  reset, send        108 CFire5Page  print again
//                                      109 CFire6Page  result, next head
//
// The check pattern of a head is test print 167 + its HeadChoice. The done
// flags live in the sheet; when every head of the printer is done the
// procedure ends on the main page.
#pragma once

#include "maintenance/adjust/adjust.h"

namespace servicetool {

class CFire0Page : public adjust::PreCheckPage {
public:
    explicit CFire0Page(PageContext& context);
};

class CFire1Page : public adjust::AdjustPage {
public:
    explicit CFire1Page(PageContext& context);

protected:
    bool OnSetActive() override;
    ui::LRESULT OnWizardBack() override;
    ui::LRESULT OnWizardNext() override;

private:
    // The checked head option (0 for 1011 ...), -1 when none is.
    int CheckedHead() const;
    int origin_ = -1;
};

class CFire2Page : public adjust::ResetPrintPage {
public:
    explicit CFire2Page(PageContext& context);

protected:
    void OnActivate() override;
    int Reset() override;
    TestPrintId PrintId() const override;
};

class CFire3Page : public adjust::InstructionPage {
public:
    explicit CFire3Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CFire4Page : public adjust::ValuePage {
public:
    explicit CFire4Page(PageContext& context);

protected:
    void OnActivate() override;
    void ResetValues() override;
    int WriteValues() override;
    void OpenExample() override;
};

class CFire5Page : public adjust::CheckPrintPage {
public:
    explicit CFire5Page(PageContext& context);

protected:
    void OnActivate() override;
};

class CFire6Page : public adjust::ResultPage {
public:
    explicit CFire6Page(PageContext& context);

protected:
    ui::LRESULT Complete() override;
    void OpenExample() override;
};

// Blocks 1-9 with the smoothest one named (dialog 110).
class CFireExam1Dlg : public adjust::ExampleDialog {
public:
    explicit CFireExam1Dlg(ui::Wnd* parent = nullptr);
};

// A good and a bad print (dialog 111); the opener sets the sheet for the
// bold captions.
class CFireExam2Dlg : public adjust::ExampleDialog {
public:
    explicit CFireExam2Dlg(ui::Wnd* parent = nullptr);
};

}  // namespace servicetool
