// The progress window shown while the installer works: modeless, taking no
// input, deleting itself when its window is destroyed.
#pragma once

#include "ui/dialog.h"
#include "ui/types.h"

namespace drvsetup {

class CZanfoldApp;

// The top-left corner of a window of `size` centred on `desktop` and kept
// inside it: the left edge no further left than the desktop's and the right
// edge no further right, the left edge winning when the window is wider
// (likewise top and bottom).
ui::Point CenteredOrigin(const ui::Rect& desktop, ui::Size size);

class CCopyingDlg : public ui::Dialog {
public:
    // Made with new; Create shows it, DestroyWindow deletes it.
    explicit CCopyingDlg(const CZanfoldApp& app);

protected:
    bool OnInitDialog() override;
    void PostNcDestroy() override;

private:
    const CZanfoldApp& app_;
};

}  // namespace drvsetup
