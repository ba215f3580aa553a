/*
 * Grows an About box's picture by the screen's horizontal DPI over 96 and keeps its top-left
 * corner in dialog coordinates.
 */
#include "ui/app.h"
#include "ui/dialog.h"
#include "wizardkit/wizardkit.h"

namespace wizardkit {

void ScaleAboutPicture(ui::Dialog& dialog, int pictureId) {
    ui::Wnd picture = dialog.GetDlgItem(pictureId);
    if (picture.IsNull()) return;
    ui::Rect r = picture.GetWindowRect();
    dialog.ScreenToClient(r);
    const int dpi = ui::GetDeviceCaps(ui::LOGPIXELSX);
    // Multiplying before dividing matters: at 120 DPI a 100-pixel width becomes 12000 / 96 = 125,
    // not 100.
    picture.MoveWindow(r.left, r.top, r.Width() * dpi / 96, r.Height() * dpi / 96, true);
}

}  // namespace wizardkit
