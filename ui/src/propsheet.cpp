// Plain-procedure dialogs and modal property sheets of them.
#include "ui/propsheet.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <algorithm>
#include <array>

#include "platform/resources.h"
#include "qt_text.h"
#include "ui/drawitem.h"
#include "ui/app.h"
#include "ui/modal.h"

namespace ui {

// ---- ProcDialog ------------------------------------------------------------------------

ProcDialog::ProcDialog(const qz::res::Module& module, std::uint16_t templateId, DialogProcedure proc,
                       LPARAM initParam, Wnd* parent)
    : Dialog(module, templateId, parent), proc_(std::move(proc)), initParam_(initParam) {
    for (UINT m : {WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                   WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_NOTIFY, WM_TIMER, WM_DESTROY, WM_DRAWITEM}) {
        OnMessage(m, [this, m](WPARAM w, LPARAM l) { return Forward(m, w, l); });
    }
}

ProcDialog::~ProcDialog() = default;

HWND ProcDialog::hwnd() const { return HwndOf(*this); }

bool ProcDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    const HWND h = hwnd();
    // Whatever comes to the handle goes to the procedure.
    SetWindowProc(h, [this](HWND, UINT m, WPARAM w, LPARAM l) { return Forward(m, w, l); });
    if (proc_) {
        proc_(h, WM_INITDIALOG, 0, initParam_);
    }
    return true;
}

LRESULT ProcDialog::Forward(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND h = hwnd();
    if (h == nullptr || !proc_) {
        return 0;
    }
    if (message == WM_NOTIFY) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc_(h, message, wParam, lParam);
        return handled != 0 ? GetWindowLongPtrW(h, DWLP_MSGRESULT) : 0;
    }
    return proc_(h, message, wParam, lParam);
}

// ---- The sheet -------------------------------------------------------------------------

namespace {

namespace style = qz::res::style;

// Dialog units of the frame around the pages.
constexpr int kMargin = 7;
constexpr int kTabHeight = 14;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;

// The sheet frame's template, made for the size of its largest page.
class FrameModule {
public:
    FrameModule(const std::u16string& caption, int pageWidth, int pageHeight) {
        qz::res::DialogTemplate t;
        t.id = 1;
        t.caption = caption;
        t.style = qz::res::dialog_style::kSysMenu;
        t.width = static_cast<std::int16_t>(pageWidth + 2 * kMargin);
        t.height = static_cast<std::int16_t>(pageHeight + kTabHeight + 4 * kMargin + kButtonHeight);
        const int y = t.height - kMargin - kButtonHeight;
        int x = t.width - kMargin - 3 * kButtonWidth - 2 * kButtonGap;
        const auto button = [&](std::uint16_t id, const char16_t* text, std::uint32_t s) {
            qz::res::DialogControl c;
            c.id = id;
            c.controlClass = qz::res::ControlClass::Button;
            c.style = s;
            c.x = static_cast<std::int16_t>(x);
            c.y = static_cast<std::int16_t>(y);
            c.width = kButtonWidth;
            c.height = kButtonHeight;
            c.text = text;
            t.controls.push_back(c);
            x += kButtonWidth + kButtonGap;
        };
        button(IDOK, u"OK", style::kDefault);
        button(IDCANCEL, u"Cancel", 0);
        button(ID_APPLY_NOW, u"Apply", style::kDisabled);
        bytes_ = qz::res::EncodeDialogTemplate(t);
        resources_[0] = qz::res::Resource{qz::res::RT_DIALOG, 1, qz::res::kLanguageNeutral, bytes_.data(), bytes_.size()};
        module_ = std::make_unique<qz::res::Module>(std::span<const qz::res::Resource>(resources_));
    }
    const qz::res::Module& module() const { return *module_; }

private:
    std::vector<unsigned char> bytes_;
    std::array<qz::res::Resource, 1> resources_{};
    std::unique_ptr<qz::res::Module> module_;
};

class SheetDialog final : public Dialog {
public:
    SheetDialog(const SheetHeader& header, const FrameModule& frame, int pageWidth, int pageHeight)
        : Dialog(frame.module(), 1, header.parent), header_(header), pageWidth_(pageWidth), pageHeight_(pageHeight) {
        pages_.resize(header_.pages.size());
        OnCommand(IDOK, BN_CLICKED, [this] { Press(IDOK); });
        OnCommand(IDCANCEL, BN_CLICKED, [this] { Press(IDCANCEL); });
        OnCommand(ID_APPLY_NOW, BN_CLICKED, [this] { Apply(); });
        OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
            for (auto& page : pages_) {
                if (page != nullptr) {
                    page->DestroyWindow();
                }
            }
            return 0;
        });
    }

    // OK, Cancel, or a modal hook's answer in their place.
    void Press(int button) {
        if (button == IDOK) {
            if (Apply()) {
                EndDialog(IDOK);
            }
            return;
        }
        EndDialog(IDCANCEL);
    }

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        QWidget* frame = widget();
        frame->setWindowFlag(Qt::WindowContextHelpButtonHint, header_.contextHelp);
        const Rect tabs = DialogUnitsToPixels(Rect{kMargin, kMargin, kMargin + pageWidth_ + 2, kMargin + kTabHeight});
        const Rect area = DialogUnitsToPixels(
            Rect{kMargin, kMargin + kTabHeight, kMargin + pageWidth_, kMargin + kTabHeight + pageHeight_});
        tabs_ = new QTabBar(frame);
        tabs_->setGeometry(tabs.left, tabs.top, tabs.Width(), tabs.Height());
        tabs_->setExpanding(false);
        stack_ = new QStackedWidget(frame);
        stack_->setGeometry(area.left, area.top, area.Width(), area.Height());
        for (std::size_t i = 0; i < header_.pages.size(); ++i) {
            const SheetPage& page = header_.pages[i];
            std::u16string title = page.title;
            if (title.empty()) {
                if (const auto t = qz::res::FindDialogTemplate(*page.module, page.templateId)) {
                    title = t->caption;
                }
            }
            tabs_->addTab(detail::ToQString(title));
            stack_->addWidget(new QWidget(stack_));
        }
        QObject::connect(tabs_, &QTabBar::currentChanged, tabs_, [this](int index) {
            if (!Select(index)) {
                const QSignalBlocker block(tabs_);
                tabs_->setCurrentIndex(current_);
            }
        });
        const HWND h = HwndOf(*this);
        SetWindowProc(h, [this](HWND, UINT m, WPARAM w, LPARAM l) { return SheetMessage(m, w, l); });
        if (header_.onCreate) {
            header_.onCreate(h);
        }
        Select(std::clamp(header_.startPage, 0, static_cast<int>(header_.pages.size()) - 1));
        return true;
    }

private:
    LRESULT SheetMessage(UINT m, WPARAM w, LPARAM l) {
        switch (m) {
            case PSM_SETCURSEL: return Select(static_cast<int>(w)) ? 1 : 0;
            case PSM_HWNDTOINDEX:
                for (std::size_t i = 0; i < pages_.size(); ++i) {
                    if (pages_[i] != nullptr && pages_[i]->hwnd() == reinterpret_cast<HWND>(w)) {
                        return static_cast<LRESULT>(i);
                    }
                }
                return -1;
            case PSM_INDEXTOHWND:
                return w < pages_.size() && pages_[w] != nullptr ? reinterpret_cast<LRESULT>(pages_[w]->hwnd()) : 0;
            case PSM_GETCURRENTPAGEHWND:
                return current_ >= 0 && pages_[static_cast<std::size_t>(current_)] != nullptr
                           ? reinterpret_cast<LRESULT>(pages_[static_cast<std::size_t>(current_)]->hwnd())
                           : 0;
            case PSM_CHANGED: GetDlgItem(ID_APPLY_NOW).EnableWindow(true); return 0;
            default: return SendMessage(m, w, l);
        }
    }

    LRESULT Notify(std::size_t index, UINT code) {
        ProcDialog* page = pages_[index].get();
        if (page == nullptr) {
            return 0;
        }
        NMHDR header{HwndOf(*this), 0, code};
        return SendMessageW(page->hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }

    bool Select(int index) {
        if (index < 0 || index >= static_cast<int>(pages_.size()) || IsNull()) {
            return false;
        }
        if (index == current_) {
            return true;
        }
        if (current_ >= 0 && Notify(static_cast<std::size_t>(current_), PSN_KILLACTIVE) != 0) {
            return false;  // the page keeps the focus
        }
        auto& page = pages_[static_cast<std::size_t>(index)];
        if (page == nullptr) {
            const SheetPage& p = header_.pages[static_cast<std::size_t>(index)];
            page = std::make_unique<ProcDialog>(*p.module, p.templateId, p.proc, p.initParam);
            if (!page->CreateChild(Wnd(stack_->widget(index)))) {
                page.reset();
                return false;
            }
        }
        current_ = index;
        stack_->setCurrentIndex(index);
        {
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(index);
        }
        Notify(static_cast<std::size_t>(index), PSN_SETACTIVE);
        return true;
    }

    bool Apply() {
        if (current_ >= 0 && Notify(static_cast<std::size_t>(current_), PSN_KILLACTIVE) != 0) {
            return false;
        }
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            if (Notify(i, PSN_APPLY) == PSNRET_INVALID) {
                Select(static_cast<int>(i));
                return false;
            }
        }
        if (header_.onApply && !header_.onApply()) {
            return false;
        }
        GetDlgItem(ID_APPLY_NOW).EnableWindow(false);
        return true;
    }

    const SheetHeader& header_;
    int pageWidth_;
    int pageHeight_;
    std::vector<std::unique_ptr<ProcDialog>> pages_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    int current_ = -1;
};

// Turns a hook's button answer for the sheet into a press of that button.
class SheetHook final : public ModalHook {
public:
    SheetHook(ModalHook* inner, SheetDialog& sheet) : inner_(inner), sheet_(sheet) {}
    std::optional<ModalAnswer> Answer(const ModalRequest& request) override {
        auto answer = inner_->Answer(request);
        if (request.dialog != &sheet_ || !answer) {
            return answer;
        }
        if (answer->kind == ModalAnswer::Kind::Button || answer->kind == ModalAnswer::Kind::Cancel) {
            const int button = answer->kind == ModalAnswer::Kind::Button ? answer->button : IDCANCEL;
            SheetDialog* sheet = &sheet_;
            return ModalAnswer::Run([sheet, button](Dialog&) { sheet->Press(button); });
        }
        return answer;
    }

private:
    ModalHook* inner_;
    SheetDialog& sheet_;
};

}  // namespace

int PropertySheet(const SheetHeader& header) {
    if (header.pages.empty()) {
        return -1;
    }
    int width = 0;
    int height = 0;
    for (const SheetPage& page : header.pages) {
        const auto t = page.module != nullptr ? qz::res::FindDialogTemplate(*page.module, page.templateId) : std::nullopt;
        if (!t) {
            return -1;
        }
        width = std::max<int>(width, t->width);
        height = std::max<int>(height, t->height);
    }
    const FrameModule frame(header.caption, width, height);
    SheetDialog sheet(header, frame, width, height);
    ModalHook* inner = GetModalHook();
    std::optional<SheetHook> wrapper;
    ModalHook* previous = nullptr;
    if (inner != nullptr) {
        wrapper.emplace(inner, sheet);
        previous = SetModalHook(&*wrapper);
    }
    const int result = sheet.DoModal();
    if (wrapper) {
        SetModalHook(previous);
    }
    return result;
}

}  // namespace ui
