// The About box: the program's name with its version, the maker's notice and
// the picture, grown with the screen's scale.
#pragma once

#include "ui/dialog.h"

namespace fwupdate {

class CAboutDlg : public ui::Dialog {
public:
    explicit CAboutDlg(ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
};

}  // namespace fwupdate
