// The wizard sheet: its frame, navigation between pages, the wizard buttons
// and the modal hook's answers for it.
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <optional>

#include "dialog_access.h"
#include "language_font.h"
#include "post_queue.h"
#include "platform/resources.h"
#include "script_log.h"
#include "ui/app.h"
#include "ui/modal.h"
#include "ui/wizard.h"
#include "wizard_labels.h"

namespace ui {

namespace {

namespace style = qz::res::style;

// Dialog units of the frame below the pages.
constexpr int kMargin = 7;
// Wide enough for the longest label of the eleven languages ("< Précédent")
// and for the push buttons' least width in the Qt styles (80 px at 96 DPI).
constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 14;
constexpr int kLineId = 0xFFFF;

// The frame's template: the buttons and the line above them, placed when the
// pages' size is known. One for every sheet; the caption is set at run time.
const qz::res::Module& FrameModule() {
    static const auto* const module = [] {
        qz::res::DialogTemplate t;
        t.id = 1;
        t.style = qz::res::dialog_style::kSysMenu;
        t.width = 3 * kButtonWidth + 3 * kMargin;
        t.height = kButtonHeight + 2 * kMargin;
        const auto control = [&t](int id, qz::res::ControlClass c, std::uint32_t s) {
            qz::res::DialogControl d;
            d.id = static_cast<std::uint16_t>(id);
            d.controlClass = c;
            d.style = s;
            d.width = kButtonWidth;
            d.height = kButtonHeight;
            t.controls.push_back(d);
        };
        control(kLineId, qz::res::ControlClass::Static, style::kEtched);
        control(ID_WIZBACK, qz::res::ControlClass::Button, 0);
        control(ID_WIZNEXT, qz::res::ControlClass::Button, 0);
        control(ID_WIZFINISH, qz::res::ControlClass::Button, style::kHidden);
        control(IDCANCEL, qz::res::ControlClass::Button, 0);
        static const std::vector<unsigned char> bytes = qz::res::EncodeDialogTemplate(t);
        static const std::array<qz::res::Resource, 1> resources{
            qz::res::Resource{qz::res::RT_DIALOG, 1, qz::res::kLanguageNeutral, bytes.data(), bytes.size()}};
        return new qz::res::Module(std::span<const qz::res::Resource>(resources));
    }();
    return *module;
}

// Turns the hook's answers for the sheet into the user's keys and clicks.
class SheetHook final : public ModalHook {
public:
    SheetHook(ModalHook* inner, WizardSheet& sheet, std::function<void(int)> press)
        : inner_(inner), sheet_(sheet), press_(std::move(press)) {}

    std::optional<ModalAnswer> Answer(const ModalRequest& request) override {
        auto answer = inner_->Answer(request);
        if (request.dialog != &sheet_ || !answer) {
            return answer;
        }
        int button = 0;
        if (answer->kind == ModalAnswer::Kind::Cancel) {
            button = IDCANCEL;
        } else if (answer->kind == ModalAnswer::Kind::Button) {
            button = answer->button;
        } else {
            return answer;
        }
        return ModalAnswer::Run([press = press_, button](Dialog&) { press(button); });
    }

private:
    ModalHook* inner_;
    WizardSheet& sheet_;
    std::function<void(int)> press_;
};

// Shown unless hidden, also while the frame itself is not (yet) on screen.
bool Shown(const Wnd& control) { return control.widget() != nullptr && !control.widget()->isHidden(); }

}  // namespace

WizardSheet::WizardSheet(const qz::res::Module& module, std::u16string caption, Wnd* parent)
    : Dialog(FrameModule(), 1, parent), labelModule_(module), caption_(std::move(caption)) {
    OnCommand(ID_WIZBACK, BN_CLICKED, [this] { Navigate(Travel::Backward); });
    OnCommand(ID_WIZNEXT, BN_CLICKED, [this] { Navigate(Travel::Forward); });
    OnCommand(ID_WIZFINISH, BN_CLICKED, [this] { Finish(); });
    OnCommand(IDCANCEL, BN_CLICKED, [this] { Cancel(); });
    // The sheet's own processing: a derived sheet's entry for the message
    // sees the flags first and applies them with Default().
    DialogAccess::SetDefault(*this, PSM_SETWIZBUTTONS, [this](WPARAM, LPARAM flags) {
        ApplyButtons(flags);
        return 0;
    });
    DialogAccess::SetEnter(*this, [this] { return PressDefault(); });
}

WizardSheet::~WizardSheet() = default;

void WizardSheet::AddPage(PropertyPage* page) {
    if (page == nullptr || GetPageIndex(page) >= 0) {
        return;
    }
    page->sheet_ = this;
    pages_.push_back(page);
}

PropertyPage* WizardSheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int WizardSheet::GetPageIndex(const PropertyPage* page) const {
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

PropertyPage* WizardSheet::GetActivePage() const { return GetPage(active_); }

bool WizardSheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) {
        return false;
    }
    if (IsNull()) {
        startPage_ = index;
        return true;
    }
    if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnKillActive()) {
        return false;
    }
    return ActivateFrom(index, Travel::Forward);
}

bool WizardSheet::SetActivePage(const PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void WizardSheet::SetWizardButtons(LPARAM flags) { PostMessage(PSM_SETWIZBUTTONS, 0, flags); }

void WizardSheet::SetTitle(std::u16string_view caption) {
    caption_ = caption;
    UpdateTitle();
}

void WizardSheet::SetSheetIcon(const Icon& icon) {
    icon_ = icon;
    if (!IsNull()) {
        SetIcon(icon_, false);
        SetIcon(icon_, true);
    }
}

int WizardSheet::DoModal() {
    if (pages_.empty()) {
        return -1;
    }
    int width = 0;
    int height = 0;
    for (const PropertyPage* page : pages_) {
        const auto t = qz::res::FindDialogTemplate(page->module(), page->templateId());
        if (!t) {
            return -1;
        }
        width = std::max<int>(width, t->width);
        height = std::max<int>(height, t->height);
    }
    pageSize_ = {width, height};
    active_ = -1;

    ModalHook* inner = GetModalHook();
    std::optional<SheetHook> wrapper;
    ModalHook* previous = nullptr;
    if (inner != nullptr) {
        wrapper.emplace(inner, *this, [this](int button) { PressForHook(button); });
        previous = SetModalHook(&*wrapper);
    }
    const int result = Dialog::DoModal();
    if (wrapper) {
        SetModalHook(previous);
    }
    active_ = -1;
    return result;
}

bool WizardSheet::OnInitDialog() {
    Dialog::OnInitDialog();
    QWidget* frame = widget();
    frame->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The buttons' labels are in the pages' language.
    detail::SetTextLanguage(*frame, labelModule_.language());

    // The pages at the top left, a line, then the buttons at the right.
    const int width = std::max(pageSize_.x, 3 * kButtonWidth + 3 * kMargin);
    const int lineTop = pageSize_.y;
    const int buttonTop = lineTop + kMargin;
    const int height = buttonTop + kButtonHeight + kMargin;
    const Rect client = DialogUnitsToPixels(Rect{0, 0, width, height});
    frame->setFixedSize(client.Width(), client.Height());
    pageRect_ = DialogUnitsToPixels(Rect{0, 0, pageSize_.x, pageSize_.y});
    const Rect line = DialogUnitsToPixels(Rect{kMargin, lineTop, width - kMargin, lineTop + 1});
    GetDlgItem(kLineId).MoveWindow(line.left, line.top, line.Width(), 2);
    int x = width - kMargin - kButtonWidth;
    GetDlgItem(IDCANCEL).MoveWindow(DialogUnitsToPixels(Rect{x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight}));
    x -= kMargin + kButtonWidth;
    const Rect next = DialogUnitsToPixels(Rect{x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight});
    GetDlgItem(ID_WIZNEXT).MoveWindow(next);
    GetDlgItem(ID_WIZFINISH).MoveWindow(next);
    x -= kButtonWidth;
    GetDlgItem(ID_WIZBACK).MoveWindow(DialogUnitsToPixels(Rect{x, buttonTop, x + kButtonWidth, buttonTop + kButtonHeight}));

    const detail::WizardLabels& labels = detail::WizardLabelsFor(labelModule_.language());
    GetDlgItem(ID_WIZBACK).SetWindowText(labels.back);
    GetDlgItem(ID_WIZNEXT).SetWindowText(labels.next);
    GetDlgItem(ID_WIZFINISH).SetWindowText(labels.finish);
    GetDlgItem(IDCANCEL).SetWindowText(labels.cancel);
    ApplyButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (!icon_.IsNull()) {
        SetIcon(icon_, false);
        SetIcon(icon_, true);
    }
    UpdateTitle();
    ActivateFrom(std::clamp(startPage_, 0, GetPageCount() - 1), Travel::Forward);
    return true;
}

void WizardSheet::Navigate(Travel travel) {
    PropertyPage* page = GetActivePage();
    if (page == nullptr) {
        return;
    }
    const LRESULT r = travel == Travel::Forward ? page->OnWizardNext() : page->OnWizardBack();
    if (r == -1 || IsNull() || !IsModalRunning()) {
        return;
    }
    int target = -1;
    if (r == 0) {
        target = active_ + (travel == Travel::Forward ? 1 : -1);
    } else {
        for (int i = 0; i < GetPageCount() && target < 0; ++i) {
            if (pages_[static_cast<std::size_t>(i)]->templateId() == r) {
                target = i;
            }
        }
    }
    if (target < 0 || target >= GetPageCount()) {
        return;
    }
    if (!page->OnKillActive() || IsNull()) {
        return;
    }
    ActivateFrom(target, travel);
}

bool WizardSheet::MakePage(int index) {
    PropertyPage* page = pages_[static_cast<std::size_t>(index)];
    if (!page->IsNull()) {
        return true;
    }
    page->activated_ = false;
    if (!page->CreateChild(*this)) {
        return false;
    }
    page->ShowWindow(SW_HIDE);
    page->MoveWindow(pageRect_);
    return !page->IsNull();
}

bool WizardSheet::ActivateFrom(int index, Travel travel) {
    const int step = travel == Travel::Forward ? 1 : -1;
    for (int i = index; i >= 0 && i < GetPageCount(); i += step) {
        if (!MakePage(i)) {
            continue;
        }
        PropertyPage* page = pages_[static_cast<std::size_t>(i)];
        // Button changes not yet applied were asked for the page being left
        // (or for one that refused): this page asks for its own.
        detail::DropPosted(HwndOf(*this), PSM_SETWIZBUTTONS);
        if (!page->OnSetActive()) {
            continue;
        }
        if (IsNull() || page->IsNull()) {
            return false;
        }
        // What the activation asked for is in force before the page shows,
        // so no input reaches a button that it turns off.
        detail::DeliverPostedNow(HwndOf(*this), PSM_SETWIZBUTTONS);
        if (IsNull() || page->IsNull()) {
            return false;
        }
        if (PropertyPage* old = GetActivePage(); old != nullptr && old != page) {
            old->ShowWindow(SW_HIDE);
        }
        active_ = i;
        page->ShowWindow(SW_SHOW);
        UpdateTitle();
        detail::LogPage(page->templateId(), GetWindowText());
        return true;
    }
    return false;
}

void WizardSheet::ApplyButtons(LPARAM flags) {
    GetDlgItem(ID_WIZBACK).EnableWindow((flags & PSWIZB_BACK) != 0);
    Wnd next = GetDlgItem(ID_WIZNEXT);
    Wnd finish = GetDlgItem(ID_WIZFINISH);
    if (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) {
        finish.EnableWindow((flags & PSWIZB_FINISH) != 0);
        finish.ShowWindow(SW_SHOW);
        next.ShowWindow(SW_HIDE);
    } else {
        next.EnableWindow((flags & PSWIZB_NEXT) != 0);
        next.ShowWindow(SW_SHOW);
        finish.ShowWindow(SW_HIDE);
    }
}

void WizardSheet::Finish() {
    PropertyPage* page = GetActivePage();
    if (page != nullptr && !page->OnWizardFinish()) {
        return;
    }
    if (!IsNull()) {
        EndDialog(ID_WIZFINISH);
    }
}

void WizardSheet::Cancel() {
    // While Cancel is disabled (a worker may be writing into the page) Esc
    // and the close box do nothing either.
    if (!GetDlgItem(IDCANCEL).IsWindowEnabled()) {
        return;
    }
    if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnQueryCancel()) {
        return;
    }
    for (PropertyPage* page : pages_) {
        if (!page->IsNull()) {
            page->OnReset();
        }
    }
    if (!IsNull()) {
        EndDialog(IDCANCEL);
    }
}

bool WizardSheet::PressDefault() {
    for (int id : {ID_WIZNEXT, ID_WIZFINISH}) {
        const Wnd button = GetDlgItem(id);
        if (Shown(button)) {
            if (button.IsWindowEnabled()) {
                SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), id);
            }
            return true;
        }
    }
    return true;
}

void WizardSheet::PressForHook(int button) {
    if (button == IDOK) {
        PressDefault();
        return;
    }
    if (button == IDCANCEL) {
        SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), IDCANCEL);
        if (IsModalRunning() && !GetDlgItem(IDCANCEL).IsWindowEnabled()) {
            // Ignored: the hook is asked again soon, so let the page's work
            // go on a while first rather than ask at once.
            QEventLoop wait;
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return;
    }
    const Wnd control = GetDlgItem(button);
    if (Shown(control) && control.IsWindowEnabled()) {
        SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(button), BN_CLICKED), button);
    }
}

void WizardSheet::UpdateTitle() {
    if (IsNull()) {
        return;
    }
    std::u16string title = caption_;
    if (const PropertyPage* page = GetActivePage()) {
        if (const auto t = qz::res::FindDialogTemplate(page->module(), page->templateId()); t && !t->caption.empty()) {
            title = t->caption;
        }
    }
    SetWindowText(title);
}

}  // namespace ui
