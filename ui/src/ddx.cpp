// Data exchange between a dialog's controls and its variables.
#include <QAbstractButton>

#include "dialog_access.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace ui {

void DDX_Control(DataExchange& dx, int id, Wnd& control) {
    if (!control.IsNull()) {
        return;
    }
    const Wnd item = dx.dialog().GetDlgItem(id);
    if (item.IsNull()) {
        return;
    }
    control.Attach(item.widget());
    DialogAccess::Bind(dx.dialog(), control);
}

void DDX_Text(DataExchange& dx, int id, std::u16string& value) {
    Wnd item = dx.dialog().GetDlgItem(id);
    if (item.IsNull()) {
        return;
    }
    if (dx.IsSaving()) {
        value = item.GetWindowText();
    } else {
        item.SetWindowText(value);  // an identical text is not set again
    }
}

void DDX_Check(DataExchange& dx, int id, int& value) {
    Button item(dx.dialog().GetDlgItem(id).widget());
    if (item.IsNull()) {
        return;
    }
    if (dx.IsSaving()) {
        value = item.GetCheck();
    } else {
        item.SetCheck(value);
    }
}

void DDX_IPAddress(DataExchange& dx, int id, std::uint32_t& value) {
    IPAddressCtrl item(dx.dialog().GetDlgItem(id).widget());
    if (item.IsNull()) {
        return;
    }
    if (dx.IsSaving()) {
        item.GetAddress(value);
    } else {
        std::uint32_t now = 0;
        if (item.GetAddress(now) != 4 || now != value) {
            item.SetAddress(value);
        }
    }
}

}  // namespace ui
