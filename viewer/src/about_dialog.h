// CAboutDlg: the viewer's name, version, legal notice and logo.
#pragma once

#include "ui/dialog.h"

namespace jobview {

class CAboutDlg : public ui::Dialog {
public:
    CAboutDlg();

protected:
    bool OnInitDialog() override;
};

}  // namespace jobview
