/*
 * Derives small, bold and large bold fonts from the first non-null control's font, then gives one
 * of them to each control that is passed in.
 */
#include "wizardkit/wizardkit.h"

namespace wizardkit {

void CFontSize::CreateFonts(const ui::Font& controlFont) {
    // Because made_ guards the copies, a later control with a different font still gets the fonts
    // derived from the first control.
    if (made_ != 0) {
        return;
    }
    made_ = 1;
    small_ = controlFont;
    // A height of -12 gives -11 here and -15 for large bold; a height of 12 gives 11 and 15.
    small_.height = SmallFontHeight(controlFont.height);
    bold_ = controlFont;
    bold_.weight = kSemiBoldWeight;
    largeBold_ = controlFont;
    largeBold_.weight = kSemiBoldWeight;
    largeBold_.height = LargeFontHeight(controlFont.height);
}

void CFontSize::Give(ui::Wnd& control, const ui::Font CFontSize::*font) {
    if (control.IsNull()) {
        return;
    }
    CreateFonts(control.GetFont());
    control.SetFont(this->*font, true);
}

void CFontSize::SetSmallFont(ui::Wnd control) { Give(control, &CFontSize::small_); }
void CFontSize::SetBoldFont(ui::Wnd control) { Give(control, &CFontSize::bold_); }
void CFontSize::SetLargeBoldFont(ui::Wnd control) { Give(control, &CFontSize::largeBold_); }

}  // namespace wizardkit
