// CDetailDlg: the job's settings as a two-column list beside the main window.
#pragma once

#include "reader/ympfile.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace jobview {

class CDetailDlg : public ui::Dialog {
public:
    // `file` may be null: the list then has only its column headers.
    CDetailDlg(ui::Wnd* parent, const ympreader::CYmpFile* file);

    void FillDetails();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void OnSize(int cx, int cy);

    ui::Wnd* parent_;
    const ympreader::CYmpFile* file_;
    ui::ListCtrl list_;
    ui::Button close_;
    float scale_ = 1.0f;
};

}  // namespace jobview
