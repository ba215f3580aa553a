/*
 * Shows a loaded job's settings as a two-column list in a modal dialog placed beside its parent
 * window. The constructor hooks resizing, DoDataExchange binds the list and the close button, and
 * OnInitDialog fills the list from info::DetailRows before sizing the window to the parent's
 * height. Every later resize re-places both controls through geom::PlaceDetailControls. scale_ is
 * the screen's pixels per inch over 96, so it must be set before the first placement that uses it.
 */
#include "detail_dialog.h"

#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "jobinfo.h"
#include "platform/resources.h"
#include "ui/app.h"
#include "viewgeom.h"

namespace jobview {

CDetailDlg::CDetailDlg(ui::Wnd* parent, const ympreader::CYmpFile* file)
    : Dialog(qz::res::ThisModule(), 104, parent), parent_(parent), file_(file) {
    OnMessage(ui::WM_SIZE, [this](ui::WPARAM type, ui::LPARAM size) {
        // A minimized window reports no usable client size, so layout is skipped then; the default
        // handling runs either way.
        if (type != ui::SIZE_MINIMIZED) OnSize(ui::GetXLParam(size), ui::GetYLParam(size));
        return Default();
    });
}

void CDetailDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::DDX_Control(dx, 4071, list_);
    ui::DDX_Control(dx, 2, close_);
}

bool CDetailDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (parent_ != nullptr) {
        SetIcon(parent_->GetIcon(true), true);
        SetIcon(parent_->GetIcon(false), false);
    }
    envhelpers::SetLangText(*this, 505);
    envhelpers::SetLangText(close_, 513);
    FillDetails();
    // This is set before the MoveWindow below, whose resize runs OnSize with this scale; at 144
    // pixels per inch the scale is 1.5.
    scale_ = static_cast<float>(ui::GetDeviceCaps(ui::LOGPIXELSX)) / 96.0f;
    if (parent_ != nullptr) {
        const ui::Rect p = parent_->GetWindowRect();
        MoveWindow(p.left, p.top, geom::DetailWidth(p.left, scale_), p.Height(), true);
    }
    return true;
}

void CDetailDlg::OnSize(int cx, int cy) {
    const geom::DetailPlaces d = geom::PlaceDetailControls(cx, cy, scale_);
    close_.MoveWindow(d.close.left, d.close.top, d.close.width(), d.close.height(), true);
    list_.MoveWindow(d.list.left, d.list.top, d.list.width(), d.list.height(), true);
    // The value column takes whatever client width remains after the label column, which
    // FillDetails sized to fit its contents.
    list_.SetColumnWidth(1, list_.GetClientRect().Width() - list_.GetColumnWidth(0));
}

void CDetailDlg::FillDetails() {
    list_.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    std::u16string item, value;
    envhelpers::LoadLangString(550, item);
    envhelpers::LoadLangString(551, value);
    list_.InsertColumn(0, item, ui::LVCFMT_LEFT, 100);
    list_.InsertColumn(1, value, ui::LVCFMT_LEFT, 100);
    // Without a file the list keeps only the two headers, each 100 pixels wide.
    if (file_ == nullptr) return;
    const info::Job job = info::JobOf(*file_);
    int row = 0;
    for (const info::DetailRow& r : info::DetailRows(&job)) {
        list_.InsertItem(row, r.label);
        list_.SetItemText(row, 1, r.value);
        ++row;
    }
    // The label column is sized only after every row is inserted, so it fits the widest label.
    list_.SetColumnWidth(0, ui::LVSCW_AUTOSIZE);
}

}  // namespace jobview
