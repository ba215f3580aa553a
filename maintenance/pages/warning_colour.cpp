/*
 * For a control's colour request, sets red text only when the control is the warning one; always
 * returns 0.
 */
#include "maintenance/pages/schedules.h"
#include "ui/font.h"

namespace servicetool {

ui::LRESULT PaintWarningRed(ui::WPARAM colours, ui::LPARAM control, int warning) {
    if (control == warning) ui::CtlColorOf(colours).SetTextColor(ui::Rgb(255, 0, 0));
    return 0;
}

}  // namespace servicetool
