/*
 * The viewer's main dialog. It loads a print file, fills the information rows, and draws a
 * zoomable, scrollable preview of the selected layer with axis labels and rulers. LoadPrintFile
 * parses into a new CYmpFile, replaces file_ only on success, and then rebuilds the values,
 * layout, view and preview in a fixed order. Zooming, the scroll bars and mouse drags change only
 * zoom_ and the scroll positions; they invalidate the preview, and DrawPreview repaints it on
 * WM_PAINT. In preview mode the browse button ends the dialog with a save code, and dropped files
 * are ignored.
 */
#include "main_dialog.h"

#include <algorithm>
#include <chrono>

#include "about_dialog.h"
#include "detail_dialog.h"
#include "envhelpers/envhelpers.h"
#include "envhelpers/envhelpers_ui.h"
#include "jobinfo.h"
#include "jobview/jobview.h"
#include "platform/resources.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "preview_paint.h"
#include "request.h"
#include "ui/app.h"
#include "ui/dc.h"
#include "ui/modal.h"

namespace jobview {

using envhelpers::GetErrorBoxOwner;
using envhelpers::LoadLangString;
using envhelpers::SetErrorBoxOwner;
using envhelpers::SetLangText;
using envhelpers::ShowError;
using envhelpers::ShowErrorDetail;

namespace {

constexpr int kTemplate = 102;
constexpr std::uint16_t kIcon = 100;
// The constructor handles system commands 16 to 31, and this id falls in that range.
constexpr ui::UINT kAboutCommand = 16;
// Delays relayout until 100 ms after the first WM_SIZE of a burst.
constexpr ui::UINT kResizeTimer = 1;
// Re-enables the send button 50 ms after a send.
constexpr ui::UINT kSendTimer = 2;

// The value statics bound to strings: the rows' values and the never-filled
// job comment.
constexpr std::array<int, 23> kValueIds = {4004, 4006, 4008, 4011, 4076, 4013, 4078, 4016,
                                           4080, 4018, 4020, 4082, 4022, 4024, 4084, 4026,
                                           4028, 4030, 4034, 4038, 4040, 4086, 4042};

// Pairs a control id with the language string its text is loaded from.
struct LabelText {
    int control;
    std::uint32_t id;
};
constexpr LabelText kLabels[] = {
    {4003, 519}, {4005, 520}, {4007, 521}, {4010, 522}, {4075, 611}, {4012, 523}, {4077, 606},
    {4015, 524}, {4079, 619}, {4017, 525}, {4019, 526}, {4081, 604}, {4021, 527}, {4023, 528},
    {4083, 617}, {4025, 529}, {4027, 530}, {4029, 531}, {4033, 533}, {4035, 506}, {4037, 534},
    {4039, 535}, {4085, 605}, {4041, 536}, {4044, 507}, {4045, 511}, {2, 512},    {4061, 514},
    {4064, 515}, {4066, 516}, {4063, 517}, {4068, 593},
};

// These controls move together in PlaceLayerControls, by the offset that brings 4061 to its
// computed place.
constexpr int kLayerGroup[] = {4061, 4062, 4063, 4068, 4064, 4065, 4066};
// ShowViewControls shows and hides all of these together.
constexpr int kViewControls[] = {4052, 4053, 4054, 4055, 4056, 4057, 4050, 4051, 4059, 4060, 4058};

constexpr std::u16string_view kOpenFilter =
    u"YMK8FFile (*.ymk8f;*.ymk8;*.ymkj;*.ymk5)|*.ymk8f;*.ymk8;*.ymkj;*.ymk5|All files (*.*)|*.*||";

// Both rectangle types store left, top, right and bottom, so conversion copies member by member.
geom::Rect ToGeom(const ui::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
ui::Rect ToUi(const geom::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Each char is copied to one UTF-16 unit, so only ASCII text keeps its meaning.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Maps the reader's error class to a message id; any class not listed, 0 and 1 included, gives
// 576.
std::uint32_t ErrorMessage(int errorClass) {
    switch (errorClass) {
        case 2: return 573;
        case 3: return 572;
        case 4: return 574;
        case 5: return 577;
        default: return 576;
    }
}

// The +1 keeps the value nonzero, because sizeTimerStart_ uses 0 to mean that no relayout is
// pending.
std::uint64_t Ticks() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count()) +
           1;
}

}  // namespace

CHEPLumoDlg::CHEPLumoDlg(ui::Wnd* parent)
    : Dialog(qz::res::ThisModule(), kTemplate, parent), seam_(&SendingPrinterSeam()) {
    // Any system command in this range opens the About box modally, including kAboutCommand.
    OnSysCommandRange(16, 31, [](ui::UINT) { CAboutDlg().DoModal(); });
    OnMessage(ui::WM_PAINT, [this](ui::WPARAM, ui::LPARAM) {
        DrawPreview();
        return Default();
    });
    Dialog::OnDropFiles([this](const std::vector<std::u16string>& paths) { OnDropFiles(paths); });
    OnMessage(ui::WM_SIZE, [this](ui::WPARAM, ui::LPARAM) {
        // One pending relayout at a time: a drag of the frame re-arms nothing.
        if (sizeTimerStart_ == 0) {
            sizeTimerStart_ = Ticks();
            SetTimer(kResizeTimer, 100);
        }
        return Default();
    });
    // Hands the error boxes back only if this window still owns them, and frees the file as the
    // window goes away.
    OnMessage(ui::WM_DESTROY, [this](ui::WPARAM, ui::LPARAM) {
        if (GetErrorBoxOwner() == this) SetErrorBoxOwner(previousBoxOwner_);
        file_.reset();
        return Default();
    });
    OnMessage(ui::WM_TIMER, [this](ui::WPARAM id, ui::LPARAM) {
        OnTimer(id);
        return 0;
    });
    // The whole window is repainted whenever the application gains or loses activation.
    OnMessage(ui::WM_ACTIVATEAPP, [this](ui::WPARAM, ui::LPARAM) {
        Invalidate(true);
        return Default();
    });
    OnScroll(ui::WM_HSCROLL, 4058, [this](ui::UINT, int) { OnZoom(); });
    OnScroll(ui::WM_HSCROLL, 4050, [this](ui::UINT code, int pos) { OnScrollBar(hBar_, code, pos, true); });
    OnScroll(ui::WM_VSCROLL, 4051, [this](ui::UINT code, int pos) { OnScrollBar(vBar_, code, pos, false); });
    OnCommand(4035, ui::BN_CLICKED, [this] { OnDetail(); });
    OnCommand(4045, ui::BN_CLICKED, [this] { OnBrowse(); });
    OnCommand(4044, ui::BN_CLICKED, [this] { OnSendToPrinter(); });
    OnCommand(4066, ui::BN_CLICKED, [this] { OnBackgroundColor(); });
    OnCommand(4063, ui::BN_CLICKED, [this] { OnImageOption(); });
    OnCommand(4068, ui::BN_CLICKED, [this] { OnImageOption(); });
    // All four white-channel radios reload the file, because the channel is an input to parsing.
    OnCommandRange(4046, 4049, ui::BN_CLICKED, [this](int) { OnWhiteChannel(); });
    OnCommand(4062, ui::CBN_SELCHANGE, [this] { OnLayerChange(); });
    OnMessage(ui::WM_LBUTTONDOWN, [this](ui::WPARAM, ui::LPARAM lp) {
        OnButtonDown({ui::GetXLParam(lp), ui::GetYLParam(lp)});
        return Default();
    });
    OnMessage(ui::WM_MOUSEMOVE, [this](ui::WPARAM, ui::LPARAM lp) {
        OnMouseMove({ui::GetXLParam(lp), ui::GetYLParam(lp)});
        return Default();
    });
    OnMessage(ui::WM_LBUTTONUP, [this](ui::WPARAM, ui::LPARAM) {
        OnButtonUp();
        return Default();
    });
}

CHEPLumoDlg::~CHEPLumoDlg() = default;

// ---- Initialisation -------------------------------------------------------------

bool CHEPLumoDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The error boxes belong to this window while it runs.
    previousBoxOwner_ = GetErrorBoxOwner();
    // The previous owner is kept so that WM_DESTROY can hand the error boxes back to it.
    SetErrorBoxOwner(this);
    AddAboutMenuItem();
    icon_ = ui::LoadIcon(module(), kIcon, 16);
    SetIcon(icon_, true);
    SetIcon(icon_, false);
    SetLabelTexts();
    InitWhiteChannelRadios();
    // The scale must be set before a file is opened, since row layout and preview placement both
    // use it.
    scale_ = static_cast<float>(ui::GetDeviceCaps(ui::LOGPIXELSX)) / 96.0f;
    if (requestMode_ == LUMO_MODE_PREVIEW) {
        OpenPreviewFile();
    } else {
        OpenStartFile();
    }
    // Pushes values_ and the check states into the controls once loading is done.
    UpdateData(false);
    return true;
}

void CHEPLumoDlg::AddAboutMenuItem() {
    // A preview dialog has no minimize box.
    if (requestMode_ == LUMO_MODE_PREVIEW) ModifyStyle(ui::WS_MINIMIZEBOX, 0);
    std::u16string about;
    LoadLangString(500, about);
    // The separator and the About entry are added only when string 500 loads as non-empty text.
    if (!about.empty()) {
        GetSystemMenu().AppendMenu(ui::MF_SEPARATOR);
        GetSystemMenu().AppendMenu(ui::MF_STRING, kAboutCommand, about);
    }
}

void CHEPLumoDlg::SetLabelTexts() {
    for (const LabelText& l : kLabels) SetLangText(GetDlgItem(l.control), l.id);
    std::u16string format;
    if (LoadLangString(587, format) == 0) {
        // The zoom bar's end labels use the same percentage template as the whiteness row: 100 and
        // 600.
        GetDlgItem(4059).SetWindowText(info::FormatPercent(100));
        GetDlgItem(4060).SetWindowText(info::FormatPercent(600));
    }
}

void CHEPLumoDlg::InitWhiteChannelRadios() {
    // The first radio is checked and all four are hidden, so WhiteChannel returns 0 unless another
    // radio is checked.
    ui::Button c(GetDlgItem(4046).widget());
    c.SetCheck(ui::BST_CHECKED);
    for (int id = 4046; id <= 4049; ++id) GetDlgItem(id).ShowWindow(ui::SW_HIDE);
}

// Returns the index of the first checked radio, or 0 if none is checked.
int CHEPLumoDlg::WhiteChannel() const {
    for (int i = 0; i < 4; ++i) {
        if (ui::Button(GetDlgItem(4046 + i).widget()).GetCheck() == ui::BST_CHECKED) return i;
    }
    return 0;
}

void CHEPLumoDlg::OpenStartFile() {
    LayoutInfoRows();
    const std::vector<std::u16string> args = qz::CommandLineArguments();
    // An argument after the program name is loaded at once, and currentPath_ is set only if
    // loading succeeds. With no argument the send button is blanked and the open dialog is shown
    // straight away.
    if (args.size() >= 2) {
        if (LoadPrintFile(args[1])) currentPath_ = args[1];
        return;
    }
    send_.SetWindowText(u"");
    OnBrowse();
}

void CHEPLumoDlg::OpenPreviewFile() {
    // A file that fails to load ends the dialog before it is shown; LoadPrintFile has already
    // reported the reason.
    if (!LoadPrintFile(requestPath_)) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    currentPath_ = requestPath_;
    send_.ShowWindow(ui::SW_HIDE);
    SetLangText(browse_, 510);
    // The middle of the desktop, on top, in the foreground.
    const ui::Rect desktop = ui::GetDesktopRect();
    const ui::Rect frame = GetWindowRect();
    // The desktop's right and bottom serve as its size: a 1920x1080 desktop and an 800x600 frame
    // give (560, 240).
    const int x = desktop.right / 2 - frame.Width() / 2;
    const int y = desktop.bottom / 2 - frame.Height() / 2;
    SetWindowPos(ui::ZOrder::Top, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_SHOWWINDOW);
    SetForegroundWindow();
    BringWindowToTop();
}

// An Escape key-down is swallowed, so it cannot close the dialog; every other message goes on as
// usual.
bool CHEPLumoDlg::PreTranslateMessage(ui::UINT message, ui::WPARAM wParam, ui::LPARAM) {
    return message == ui::WM_KEYDOWN && wParam == ui::VK_ESCAPE;
}

void CHEPLumoDlg::DoDataExchange(ui::DataExchange& dx) {
    ui::DDX_Control(dx, 4044, send_);
    ui::DDX_Control(dx, 4045, browse_);
    ui::DDX_Control(dx, 2, close_);
    ui::DDX_Control(dx, 4058, zoomBar_);
    ui::DDX_Control(dx, 4050, hBar_);
    ui::DDX_Control(dx, 4051, vBar_);
    ui::DDX_Control(dx, 4062, layers_);
    ui::DDX_Check(dx, 4063, whiteData_);
    ui::DDX_Check(dx, 4068, extraInk_);
    // values_ pairs index by index with kValueIds, including the one entry that UpdateJobInfo
    // never fills.
    for (std::size_t i = 0; i < kValueIds.size(); ++i) ui::DDX_Text(dx, kValueIds[i], values_[i]);
}

// ---- Loading ----------------------------------------------------------------------

void CHEPLumoDlg::SetSendText(std::uint32_t id) { SetLangText(send_, id); }

bool CHEPLumoDlg::LoadPrintFile(const std::u16string& path) {
    // String 508 stays on the send button while parsing runs.
    SetSendText(508);
    ui::WaitCursor wait;
    // Parsing into a new object means a failure leaves the current file_ and everything displayed
    // untouched.
    auto file = std::make_unique<ympreader::CYmpFile>(FsPath(path));
    std::string detail;
    std::uint32_t background = 0;
    // The parse uses the channel chosen by the radios and reports back a background colour.
    const int result = file->Parse(detail, WhiteChannel(), background, true);
    if (result < 0) {
        // Shown in both modes: in preview mode the caller deletes the file
        // after we return, so a silent failure would lose it unexplained.
        ShowErrorDetail(ErrorMessage(ympreader::CYmpFile::GetErrorClass(result)), result,
                        qz::Utf8ToUtf16(detail));
        // If a file was already loaded, the send button goes back to its usual text; if not, it
        // stays blank.
        if (file_) {
            SetSendText(507);
        } else {
            send_.SetWindowText(u"");
        }
        return false;
    }
    file_ = std::move(file);
    // ClearJobInfo resets zoom_ and colourMode_, so colourMode_ has to be set after it.
    ClearJobInfo();
    background_ = background;
    colourMode_ = file_->Settings().colourMode;

    // Redrawing is held back while the layer list and layout are rebuilt; the success path below
    // releases it at the end.
    LockWindowUpdate();
    layers_.ResetContent();
    std::vector<int> kinds;
    for (int i = 0; i < file_->GetLayerCount(); ++i) kinds.push_back(file_->GetLayerKind(i));
    std::u16string total;
    LoadLangString(568, total);
    for (const std::u16string& entry : geom::LayerEntries(kinds, total)) layers_.AddString(entry);
    // The last entry is selected.
    layers_.SetCurSel(layers_.GetCount() - 1);

    // The order matters: row values come before layout, layout before the view reset that applies
    // the layer options, the scroll ranges after that, and the preview last, once the layer
    // options are set.
    UpdateJobInfo();
    LayoutInfoRows();
    ResetView();
    PlaceScrollBars();
    UpdateScrollRanges();
    RefreshPreview();

    if (requestMode_ == LUMO_MODE_PREVIEW) {
        SetLangText(*this, 504);
    } else {
        SetWindowText(path);
    }
    SetSendText(507);
    UnlockWindowUpdate();
    return true;
}

void CHEPLumoDlg::ClearJobInfo() {
    for (std::u16string& v : values_) v.clear();
    zoom_ = 100;
    colourMode_ = 0;
    whiteData_ = 0;
    // A pending relayout timer and any drag capture are dropped, so neither acts on the newly
    // loaded file.
    if (sizeTimerStart_ != 0) KillTimer(kResizeTimer);
    sizeTimerStart_ = 0;
    if (dragging_) ui::Wnd::ReleaseCapture();
    dragging_ = false;
}

void CHEPLumoDlg::UpdateJobInfo() {
    // The rows stay empty while the file has no preview image.
    if (!file_ || file_->PreviewImage().empty()) return;
    const info::Job job = info::JobOf(*file_);
    for (const auto& [id, text] : info::MainRowValues(job)) {
        const auto at = std::find(kValueIds.begin(), kValueIds.end(), id);
        if (at != kValueIds.end()) values_[static_cast<std::size_t>(at - kValueIds.begin())] = text;
    }
    SetLangText(GetDlgItem(4033), info::MultiplePassLabelId(job));
    // Sending is enabled only when the job uses some ink.
    send_.EnableWindow(info::HasInkUse(job.ink));
}

// Converts a control's screen rectangle into this dialog's client coordinates.
geom::Rect CHEPLumoDlg::ControlRect(int id) const {
    ui::Rect r = GetDlgItem(id).GetWindowRect();
    ScreenToClient(r);
    return ToGeom(r);
}

void CHEPLumoDlg::MoveControl(int id, const geom::Rect& r) {
    GetDlgItem(id).MoveWindow(r.left, r.top, r.width(), r.height(), true);
}

void CHEPLumoDlg::LayoutInfoRows() {
    const geom::Rect first = ControlRect(4003);
    // LayoutRows decides for each row whether it is shown and may give it a new top. A shown row
    // without a top keeps its place.
    for (const geom::RowPlacement& p : geom::LayoutRows(first.top, colourMode_, scale_)) {
        ui::Wnd control = GetDlgItem(p.id);
        if (!p.shown) {
            control.ShowWindow(ui::SW_HIDE);
            continue;
        }
        if (p.top) {
            const geom::Rect r = ControlRect(p.id);
            // Only the vertical position changes; the left edge, right edge and height are kept.
            MoveControl(p.id, {r.left, *p.top, r.right, *p.top + r.height()});
        }
        control.ShowWindow(ui::SW_SHOW);
    }
    const bool layerChoice =
        geom::ShowLayerChoice(file_ != nullptr, file_ ? file_->GetLayerCount() : 0,
                              file_ ? file_->Settings().inkConfiguration : 0);
    GetDlgItem(4061).ShowWindow(layerChoice ? ui::SW_SHOW : ui::SW_HIDE);
    GetDlgItem(4062).ShowWindow(layerChoice ? ui::SW_SHOW : ui::SW_HIDE);
    GetDlgItem(4068).ShowWindow(ui::SW_HIDE);
}

void CHEPLumoDlg::ResetView() {
    // The zoom bar runs from 0 to 10 with a tick every 2, and position 0 goes with zoom_ 100.
    zoomBar_.SetRange(0, 10, false);
    zoomBar_.SetTicFreq(2);
    zoomBar_.SetThumbLength(15);
    zoomBar_.SetPos(0);
    zoom_ = 100;
    hBar_.SetScrollPos(0);
    vBar_.SetScrollPos(0);
    ApplyLayerChoice();
    GetDlgItem(4063).EnableWindow(whiteData_ == 0);
}

void CHEPLumoDlg::ApplyLayerChoice() {
    const int selected = SelectedLayer();
    // Without a file, layer kind 0 decides the options.
    const geom::LayerOptions o = geom::LayerChoice(file_ ? file_->GetLayerKind(selected) : 0);
    whiteData_ = o.whiteData;
    extraInk_ = o.extraInk;
    secondPair_ = o.secondPair;
    GetDlgItem(4063).EnableWindow(o.whiteDataEnabled);
    GetDlgItem(4068).EnableWindow(o.extraInkEnabled);
}

// GetCurSel gives -1 when nothing is selected; the clamp turns that into layer 0.
int CHEPLumoDlg::SelectedLayer() const { return std::max(0, layers_.GetCurSel()); }

// The width comes from the selected layer's plane set, and only when both indices are in range.
// The height is the file's plane row count for every layer.
geom::View CHEPLumoDlg::CurrentView() const {
    geom::View v;
    v.zoom = zoom_;
    if (file_) {
        const auto& layers = file_->Layers();
        const std::size_t layer = static_cast<std::size_t>(SelectedLayer());
        if (layer < layers.size()) {
            const std::size_t set = static_cast<std::size_t>(layers[layer].planeSet);
            if (set < file_->PlaneSets().size()) v.imageWidth = file_->PlaneSets()[set].width;
        }
        v.imageHeight = file_->PlaneRows();
    }
    v.hpos = hBar_.GetScrollPos();
    v.vpos = vBar_.GetScrollPos();
    return v;
}

void CHEPLumoDlg::UpdateScrollRanges() {
    const geom::View v = CurrentView();
    ui::ScrollInfo h;
    h.fMask = ui::SIF_RANGE | ui::SIF_PAGE;
    h.nMin = 0;
    // The range runs from 0 to size minus 1, so an empty image gives the range 0 to 0.
    h.nMax = std::max(0, v.imageWidth - 1);
    h.nPage = static_cast<ui::UINT>(geom::PageWidth(v));
    hBar_.SetScrollInfo(h);
    // The vertical bar copies the mask and minimum from the horizontal one, then replaces its
    // maximum and page.
    ui::ScrollInfo vi = h;
    vi.nMax = std::max(0, v.imageHeight - 1);
    vi.nPage = static_cast<ui::UINT>(geom::PageHeight(v));
    vBar_.SetScrollInfo(vi);
}

geom::Rect CHEPLumoDlg::GetPreviewRect() const {
    // Without a file, the platen sizes come from a default-constructed JobSettings.
    const auto& s = file_ ? file_->Settings() : ympreader::JobSettings{};
    return geom::PreviewRect(file_ != nullptr, ControlRect(4002), ToGeom(GetClientRect()), s.platenWidth,
                             s.platenHeight, scale_);
}

void CHEPLumoDlg::PlaceScrollBars() {
    const auto places = geom::PlaceViewControls(GetPreviewRect(), scale_, ui::GetSystemMetrics(ui::SM_CXVSCROLL),
                                                ui::GetSystemMetrics(ui::SM_CYHSCROLL));
    // When no placement is returned, the bars and labels keep their positions.
    if (!places) return;
    MoveControl(4050, places->horizontalBar);
    MoveControl(4051, places->verticalBar);
    MoveControl(4058, places->trackbar);
    MoveControl(4059, places->zoomMinLabel);
    MoveControl(4060, places->zoomMaxLabel);
}

void CHEPLumoDlg::PlaceLayerControls() {
    const geom::Rect preview = GetPreviewRect();
    const geom::Rect first = ControlRect(4061);
    const geom::Point to = geom::LayerControlsOrigin(scale_, GetClientRect().right, ControlRect(4052).left,
                                                     ControlRect(4043).top, preview.bottom);
    const int dx = to.x - first.left;
    const int dy = to.y - first.top;
    // This runs on every paint, so the group moves only when its place has actually changed.
    if (dx == 0 && dy == 0) return;
    for (int id : kLayerGroup) {
        geom::Rect r = ControlRect(id);
        MoveControl(id, {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
}

void CHEPLumoDlg::ShowViewControls(bool show) {
    for (int id : kViewControls) GetDlgItem(id).ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CHEPLumoDlg::UpdateAxisLabels() {
    const geom::Rect preview = GetPreviewRect();
    const geom::View v = CurrentView();
    // This is called only from DrawPreview after it has checked file_, which is dereferenced here.
    const auto& s = file_->Settings();
    const geom::Point centre = geom::PlatenCentre(preview, v);
    const geom::Rect h = ControlRect(4056);
    const geom::Rect vr = ControlRect(4053);
    const auto places = geom::PlaceAxisLabels(preview, centre, scale_, {h.width(), h.height()},
                                              {vr.width(), vr.height()});
    auto place = [&](int id, geom::Point at) {
        const geom::Rect r = ControlRect(id);
        // A label is moved only when its position differs, so an unchanged paint causes no moves.
        if (r.left != at.x || r.top != at.y) MoveControl(id, {at.x, at.y, at.x + r.width(), at.y + r.height()});
    };
    place(4057, places.left);
    place(4056, places.centreX);
    place(4055, places.right);
    place(4052, places.top);
    place(4053, places.centreY);
    place(4054, places.bottom);
    // The centre labels 4056 and 4053 are moved but get no new text here.
    const geom::AxisTexts t = geom::AxisLabelTexts(v, s.platenWidth, s.platenHeight);
    GetDlgItem(4057).SetWindowText(Widen(t.left));
    GetDlgItem(4055).SetWindowText(Widen(t.right));
    GetDlgItem(4052).SetWindowText(Widen(t.top));
    GetDlgItem(4054).SetWindowText(Widen(t.bottom));
}

void CHEPLumoDlg::RefreshPreview() {
    if (!file_) return;
    ui::WaitCursor wait;
    // The preview image is rebuilt for the current layer, white data, ink options and background,
    // and then the whole window is repainted.
    file_->MakePreview(SelectedLayer(), whiteData_, extraInk_ != 0, secondPair_ != 0, background_);
    Invalidate(true);
}

// ---- Handlers -----------------------------------------------------------------------

void CHEPLumoDlg::OnDetail() { CDetailDlg(this, file_.get()).DoModal(); }

void CHEPLumoDlg::OnBrowse() {
    if (requestMode_ == LUMO_MODE_PREVIEW) {
        // The browse button ends a preview with the save code: ink configuration 0x53 gives (0x40
        // << 3) | 1 = 0x201.
        EndDialog(LUMO_RESULT_SAVE(file_ ? file_->Settings().inkConfiguration : 0));
        return;
    }
    ui::FileDialogParams params;
    params.open = true;
    params.owner = this;
    params.defaultExt = u"ymk8f";
    params.filter = std::u16string(kOpenFilter);
    params.flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT | ui::OFN_EXPLORER | ui::OFN_ENABLESIZING;
    const std::optional<std::u16string> chosen = ui::GetFileName(params);
    if (!chosen) return;
    // currentPath_ changes only if the chosen file loads.
    if (LoadPrintFile(*chosen)) currentPath_ = *chosen;
    UpdateData(false);
    Invalidate(true);
    UpdateWindow();
}

void CHEPLumoDlg::OnSendToPrinter() {
    if (!file_) return;
    if (!info::HasInkUse(file_->GetInkFigures())) {
        ShowError(577, 0);
        return;
    }
    const int type = geom::SendFileType(currentPath_);
    const int selected = seam_->SelectPrinter(type);
    // A cancelled selection returns silently, while any other nonzero result is shown as a message
    // id.
    if (selected == kSelectCancelled) return;
    if (selected != 0) {
        ShowError(static_cast<std::uint32_t>(selected), 0);
        return;
    }
    SetSendText(509);
    int detail = 0;
    const int sent = seam_->SendFile(currentPath_, type, detail);
    if (sent != 0) ShowError(static_cast<std::uint32_t>(sent), detail);
    SetSendText(507);
    // The button is disabled whatever the outcome, and the send timer enables it again 50 ms
    // later.
    send_.EnableWindow(false);
    SetTimer(kSendTimer, 50);
}

void CHEPLumoDlg::OnBackgroundColor() {
    // The colour dialog starts from black; cancelling it keeps the current background.
    const std::optional<ui::COLORREF> chosen = ui::ChooseColour(this, ui::Rgb(0, 0, 0), 0);
    if (!chosen) return;
    background_ = *chosen;
    if (!currentPath_.empty()) RefreshPreview();
}

void CHEPLumoDlg::OnImageOption() {
    // Reads the check boxes into whiteData_ and extraInk_ before they are used.
    UpdateData(true);
    GetDlgItem(4068).EnableWindow(whiteData_ == 0);
    if (!currentPath_.empty()) RefreshPreview();
    UpdateData(false);
}

void CHEPLumoDlg::OnWhiteChannel() {
    // Parses again with the newly chosen channel. If that fails, the old file stays loaded.
    if (!currentPath_.empty()) LoadPrintFile(currentPath_);
    UpdateData(false);
}

void CHEPLumoDlg::OnLayerChange() {
    ApplyLayerChoice();
    UpdateData(false);
    RefreshPreview();
}

void CHEPLumoDlg::OnDropFiles(const std::vector<std::u16string>& paths) {
    // Only the first of several dropped files is used.
    if (requestMode_ == LUMO_MODE_PREVIEW || paths.empty()) return;
    const std::u16string& path = paths.front();
    // The name is checked before any parsing is attempted.
    if (!geom::IsPrintFileName(path)) {
        ShowError(576, 0);
        return;
    }
    if (LoadPrintFile(path)) currentPath_ = path;
    UpdateData(false);
}

// Invalidates the preview rectangle widened left and up by the given pixels, without erasing the
// background.
void CHEPLumoDlg::InvalidatePreview(int growLeft, int growTop) {
    geom::Rect r = GetPreviewRect();
    r.left -= growLeft;
    r.top -= growTop;
    const ui::Rect area = ToUi(r);
    InvalidateRect(&area, false);
}

void CHEPLumoDlg::OnZoom() {
    geom::View v = CurrentView();
    // Zoomed returns the new zoom and scroll positions. The ranges are updated before the
    // positions are set, so the new positions are not clamped to the old range.
    v = geom::Zoomed(v, zoomBar_.GetPos());
    zoom_ = v.zoom;
    UpdateScrollRanges();
    hBar_.SetScrollPos(v.hpos);
    vBar_.SetScrollPos(v.vpos);
    InvalidatePreview(10, 10);
}

void CHEPLumoDlg::OnScrollBar(ui::ScrollBar& bar, ui::UINT code, int pos, bool horizontal) {
    ui::ScrollInfo info;
    bar.GetScrollInfo(info, ui::SIF_ALL);
    // Scrolled works out the next position from the notification code and the bar's current range
    // and page, using pos for the codes that carry one.
    const int next = geom::Scrolled(static_cast<int>(code), info.nPos, info.nMin, info.nMax,
                                    static_cast<int>(info.nPage), pos);
    bar.SetScrollPos(next);
    if (horizontal) {
        // A horizontal scroll also redraws 10 pixels above the preview, and a vertical scroll 10
        // pixels to its left.
        InvalidatePreview(0, 10);
    } else {
        InvalidatePreview(10, 0);
    }
}

void CHEPLumoDlg::OnTimer(ui::WPARAM id) {
    if (id == kResizeTimer) {
        KillTimer(kResizeTimer);
        // Clearing the start time lets the next resize arm the timer again.
        sizeTimerStart_ = 0;
        Invalidate(true);
        PlaceScrollBars();
    } else if (id == kSendTimer) {
        KillTimer(kSendTimer);
        send_.EnableWindow(true);
    }
}

void CHEPLumoDlg::OnButtonDown(ui::Point at) {
    const geom::Rect preview = GetPreviewRect();
    const bool inside = at.x >= preview.left && at.x < preview.right && at.y >= preview.top && at.y < preview.bottom;
    // A drag starts only inside the preview and only when zoomed beyond 100.
    if (!inside || zoom_ <= 100) return;
    dragging_ = true;
    dragStart_ = at;
    // The view at press time is kept, and every move is computed from it and the total offset, so
    // steps do not build on each other.
    dragView_ = CurrentView();
    SetCapture();
}

void CHEPLumoDlg::OnMouseMove(ui::Point at) {
    if (!dragging_) return;
    const geom::View v = geom::Dragged(dragView_, GetPreviewRect(), {dragStart_.x, dragStart_.y}, {at.x, at.y});
    hBar_.SetScrollPos(v.hpos);
    vBar_.SetScrollPos(v.vpos);
    InvalidatePreview(10, 10);
}

void CHEPLumoDlg::OnButtonUp() {
    if (!dragging_) return;
    dragging_ = false;
    ui::Wnd::ReleaseCapture();
}

}  // namespace jobview

// ---- Painting ------------------------------------------------------------------------

namespace jobview {

void CHEPLumoDlg::DrawPreview() {
    // A loaded file without a preview image draws nothing and leaves the view controls as they
    // are.
    if (file_ && file_->PreviewImage().empty()) return;
    const geom::Rect preview = GetPreviewRect();
    // With no file, or a preview of 10 pixels or less in either direction, the view controls are
    // hidden and nothing is painted.
    if (!file_ || preview.width() <= 10 || preview.height() <= 10) {
        ShowViewControls(false);
        return;
    }
    ShowViewControls(true);
    UpdateAxisLabels();
    PlaceLayerControls();

    const geom::View view = CurrentView();
    const geom::Point centre = geom::PlatenCentre(preview, view);
    const auto& s = file_->Settings();
    ui::PaintDC dc(*this);
    if (dc.painter() == nullptr) return;
    DrawRulers(dc, preview, centre, view, s.platenWidth, s.platenHeight, scale_);
    const PreviewPicture picture{file_->PreviewImage().data(), view.imageWidth, view.imageHeight};
    // The image is drawn only when the buffer holds at least width x height x 3 bytes: 200 by 100
    // needs 60000. The product is taken in size_t.
    if (static_cast<std::size_t>(view.imageWidth) * static_cast<std::size_t>(view.imageHeight) * 3 <=
        file_->PreviewImage().size()) {
        DrawPreviewImage(dc, picture, preview, view);
    }
    DrawCentreLines(dc, preview, centre);
    // In colour modes 2 and 3, the rectangle of control 4065 is filled with the current background
    // colour.
    if (colourMode_ == 2 || colourMode_ == 3) dc.FillSolidRect(ToUi(ControlRect(4065)), background_);
}

}  // namespace jobview
