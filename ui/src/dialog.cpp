// Dialog: creation from the template, the modal loop, message dispatch and
// data exchange.
#include "ui/dialog.h"
#include "ui/timers.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <ranges>

#include "dialog_access.h"
#include "dialog_impl.h"
#include "dialog_widget.h"
#include "platform/resources.h"
#include "post_queue.h"
#include "qt_text.h"
#include "template_builder.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/hwnd.h"
#include "ui/modal.h"
#include "widgets.h"

namespace ui {

using detail::DialogWidget;

// ---- Notifications from controls ---------------------------------------------

namespace detail {

void NotifyCommand(QWidget* control, UINT code) {
    DialogWidget* d = DialogOf(control);
    // Data exchange sets texts and checks: what that makes controls say is
    // not the user's doing and is not dispatched (a change handler that
    // exchanges data is not re-entered by it).
    if (d == nullptr || DialogAccess::Exchanging(d->dialog())) {
        return;
    }
    const int id = ControlId(control);
    d->dialog().SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id), code), id);
}

void NotifyScroll(QWidget* control, UINT message, UINT code, int pos) {
    DialogWidget* d = DialogOf(control);
    if (d == nullptr) {
        return;
    }
    DialogAccess::Scroll(d->dialog(), message, ControlId(control), code, pos);
}

}  // namespace detail

void DialogAccess::Scroll(Dialog& dialog, UINT message, int id, UINT code, int pos) {
    dialog.impl_->DispatchScroll(message, id, code, pos);
}

bool DialogAccess::Dying(const Dialog& dialog) { return dialog.impl_->dying; }

bool DialogAccess::Exchanging(const Dialog& dialog) { return dialog.impl_->exchanging > 0; }

bool DialogAccess::Enter(Dialog& dialog) {
    auto enter = dialog.impl_->enterKey;
    return enter && enter();
}

void DialogAccess::SetEnter(Dialog& dialog, std::function<bool()> enter) { dialog.impl_->enterKey = std::move(enter); }

void DialogAccess::SetDefault(Dialog& dialog, UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
    dialog.impl_->defaults[message] = std::move(handler);
}

// ---- Dispatch ----------------------------------------------------------------

LRESULT Dialog::Impl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (dying) {
        return 0;
    }
    current.push_back({message, wParam, lParam});
    struct Pop {
        std::vector<Current>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{current};

    if (message == WM_COMMAND) {
        const int id = static_cast<int>(LoWord(wParam));
        const UINT code = HiWord(wParam);
        for (const auto& e : std::views::reverse(commands)) {
            if (id >= e.first && id <= e.last && code == e.code) {
                auto handler = e.handler;  // the map may change inside
                handler(id);
                return 0;
            }
        }
    } else if (message == WM_HSCROLL || message == WM_VSCROLL) {
        const int id = static_cast<int>(lParam);
        for (const auto& e : std::views::reverse(scrolls)) {
            if (e.message == message && e.id == id) {
                auto handler = e.handler;
                handler(LoWord(wParam), static_cast<int>(HiWord(wParam)));
                return 0;
            }
        }
    } else if (message == WM_SYSCOMMAND) {
        const auto id = static_cast<UINT>(wParam);
        for (const auto& e : std::views::reverse(sysCommands)) {
            if (id >= e.first && id <= e.last) {
                auto handler = e.handler;
                handler(id);
                return 0;
            }
        }
    }
    if (const auto it = messages.find(message); it != messages.end()) {
        auto handler = it->second;
        return handler(wParam, lParam);
    }
    return DefaultFor(current.back());
}

void Dialog::Impl::DispatchScroll(UINT message, int id, UINT code, int pos) {
    if (dying) {
        return;
    }
    for (const auto& e : std::views::reverse(scrolls)) {
        if (e.message == message && e.id == id) {
            current.push_back({message, MakeWParam(code, static_cast<unsigned>(pos)), id});
            auto handler = e.handler;
            handler(code, pos);
            current.pop_back();
            return;
        }
    }
    Dispatch(message, MakeWParam(code, static_cast<unsigned>(pos)), id);
}

LRESULT Dialog::Impl::DefaultFor(const Current& c) {
    switch (c.message) {
        case WM_COMMAND:
            if (HiWord(c.wParam) == BN_CLICKED) {
                if (LoWord(c.wParam) == IDOK) {
                    dialog.OnOK();
                } else if (LoWord(c.wParam) == IDCANCEL) {
                    dialog.OnCancel();
                }
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((c.wParam & 0xFFF0) == SC_CLOSE) {
                return Dispatch(WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CLOSE:
            // A dialog's close means Cancel.
            return Dispatch(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), IDCANCEL);
        default:
            if (const auto it = defaults.find(c.message); it != defaults.end()) {
                auto handler = it->second;
                return handler(c.wParam, c.lParam);
            }
            return 0;
    }
}

std::vector<Dialog::Impl*> Dialog::Impl::modalRuns;

void Dialog::Impl::AskHook() {
    ModalHook* hook = GetModalHook();
    if (hook == nullptr || !running || ended || widget == nullptr) {
        return;
    }
    if (!modalRuns.empty() && modalRuns.back() != this) {
        // A modal opened inside this one runs: the hook hears this dialog
        // again once that one has ended, so answers are taken in the order
        // the modals ask, not as this dialog's timers fire.
        askWhenInnermost = true;
        return;
    }
    ModalRequest request;
    request.kind = ModalKind::Dialog;
    request.owner = dialog.parent_ != nullptr ? Wnd(dialog.parent_->widget()) : Wnd();
    request.caption = detail::FromQString(widget->windowTitle());
    request.dialog = &dialog;
    request.opening = opening;
    const auto answer = hook->Answer(request);
    if (!answer) {
        return;  // left to the user
    }
    switch (answer->kind) {
        case ModalAnswer::Kind::Run:
            if (answer->run) {
                answer->run(dialog);
            }
            // Ask again once what the action posted has run (or later,
            // when the answer says so).
            if (running && !ended && widget != nullptr) {
                QTimer::singleShot(std::max(0, answer->askAgainMs), widget.data(), [this] { AskHook(); });
            }
            return;
        case ModalAnswer::Kind::Button: dialog.EndDialog(answer->button); return;
        default: dialog.EndDialog(IDCANCEL); return;
    }
}

void Dialog::Impl::EndModalRun() {
    std::erase(modalRuns, this);
    askWhenInnermost = false;
    if (modalRuns.empty()) {
        return;
    }
    Impl* outer = modalRuns.back();
    if (outer->askWhenInnermost && outer->widget != nullptr) {
        outer->askWhenInnermost = false;
        QTimer::singleShot(0, outer->widget.data(), [outer] { outer->AskHook(); });
    }
}

void Dialog::Impl::Destroy(bool sendDestroy) {
    if (widget == nullptr) {
        return;
    }
    if (sendDestroy) {
        Dispatch(WM_DESTROY, 0, 0);
    }
    // Child dialogs go with their parent, after it was told.
    std::vector<QPointer<detail::DialogWidget>> children;
    for (QObject* child : widget->children()) {
        if (auto* d = dynamic_cast<detail::DialogWidget*>(child)) {
            children.emplace_back(d);
        }
    }
    for (const auto& child : children) {
        if (child != nullptr) {
            child->dialog().DestroyWindow();
        }
    }
    if (widget == nullptr) {
        return;
    }
    for (auto& [id, timer] : timers) {
        delete timer.data();
    }
    timers.clear();
    for (Wnd* w : bound) {
        w->Detach();
    }
    bound.clear();
    dying = true;
    hwnd.store(nullptr);
    delete widget.data();
    dying = false;
    childOf = nullptr;
    dialog.Detach();
    // Last: the dialog (and this Impl) may be deleted inside.
    dialog.PostNcDestroy();
}

// ---- Dialog ------------------------------------------------------------------

Dialog::Dialog(const qz::res::Module& module, std::uint16_t templateId, Wnd* parent)
    : module_(module), templateId_(templateId), parent_(parent), impl_(std::make_unique<Impl>(*this)) {}

Dialog::~Dialog() {
    // The derived object is gone: no handler may run any more.
    impl_->dying = true;
    std::erase(Impl::modalRuns, impl_.get());
    if (impl_->loop != nullptr) {
        impl_->loop->exit(0);
    }
    delete impl_->widget.data();
}

// Makes the widget and its controls; false when the dialog cannot be made.
bool Dialog::Impl::MakeWindow() {
    if (InitGui() != kGuiOk || widget != nullptr) {
        return false;
    }
    const auto dialogTemplate = qz::res::FindDialogTemplate(dialog.module_, dialog.templateId_);
    if (!dialogTemplate) {
        return false;
    }
    QWidget* parentWidget = childOf != nullptr            ? childOf
                            : dialog.parent_ != nullptr ? dialog.parent_->widget()
                                                        : nullptr;
    auto* w = new DialogWidget(dialog, parentWidget, childOf != nullptr);
    detail::BuildFromTemplate(*w, dialog.module_, *dialogTemplate);
    if (childOf != nullptr) {
        // A child is sized by its parent (MoveWindow), not by its template.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    widget = w;
    dialog.Attach(w);
    hwnd.store(HwndOf(dialog));
    ended = false;
    result = IDCANCEL;
    if (childOf == nullptr) {
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, w, [this](Qt::ApplicationState state) {
            Dispatch(WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0, 0);
        });
    }
    return true;
}

int Dialog::DoModal() {
    if (!impl_->MakeWindow()) {
        return -1;
    }
    // Counted across the process: a dialog opened again at the address of
    // one that has closed is a new opening to the hook.
    static std::uint64_t openings = 0;
    impl_->opening = ++openings;
    impl_->running = true;
    Impl::modalRuns.push_back(impl_.get());
    OnInitDialog();
    if (!impl_->ended && impl_->widget != nullptr) {
        impl_->widget->setWindowModality(Qt::ApplicationModal);
        impl_->widget->show();
        if (GetModalHook() != nullptr) {
            QTimer::singleShot(0, impl_->widget.data(), [impl = impl_.get()] { impl->AskHook(); });
        }
        QEventLoop loop;
        impl_->loop = &loop;
        if (!impl_->ended) {
            loop.exec(QEventLoop::DialogExec);
        }
        impl_->loop = nullptr;
    }
    impl_->running = false;
    impl_->EndModalRun();
    const int result = impl_->result;
    impl_->Destroy(true);
    return result;
}

void Dialog::EndDialog(int result) {
    impl_->result = result;
    impl_->ended = true;
    if (impl_->widget != nullptr) {
        impl_->widget->hide();
    }
    if (impl_->loop != nullptr) {
        impl_->loop->exit(0);
    }
}

bool Dialog::IsModalRunning() const noexcept { return impl_->running && !impl_->ended; }

bool Dialog::Create() {
    if (!impl_->MakeWindow()) {
        return false;
    }
    OnInitDialog();
    if (impl_->widget != nullptr && !impl_->ended) {
        impl_->widget->show();
    }
    return impl_->widget != nullptr;
}

bool Dialog::CreateChild(const Wnd& parent) {
    if (parent.IsNull() || impl_->widget != nullptr) {
        return false;
    }
    impl_->childOf = parent.widget();
    if (!impl_->MakeWindow()) {
        impl_->childOf = nullptr;
        return false;
    }
    OnInitDialog();
    if (impl_->widget != nullptr && !impl_->ended) {
        impl_->widget->show();
    }
    return impl_->widget != nullptr;
}

void Dialog::DestroyWindow() { impl_->Destroy(true); }

bool Dialog::UpdateData(bool saveAndValidate) {
    if (IsNull()) {
        return false;
    }
    DataExchange dx(*this, saveAndValidate);
    struct Exchanging {
        int& depth;
        explicit Exchanging(int& d) : depth(d) { ++depth; }
        ~Exchanging() { --depth; }
    } exchanging(impl_->exchanging);
    DoDataExchange(dx);
    return true;
}

LRESULT Dialog::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        impl_->DispatchScroll(message, static_cast<int>(lParam), LoWord(wParam), static_cast<int>(HiWord(wParam)));
        return 0;
    }
    return impl_->Dispatch(message, wParam, lParam);
}

bool Dialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND h = impl_->hwnd.load();
    return h != nullptr && detail::PostToWindow(h, message, wParam, lParam, true);
}

void Dialog::DropFiles(const std::vector<std::u16string>& paths) {
    if (impl_->dying || paths.empty()) {
        return;
    }
    if (impl_->drop) {
        auto handler = impl_->drop;
        handler(paths);
    }
}

void Dialog::SetTimer(UINT id, UINT ms) {
    if (impl_->widget == nullptr) {
        return;
    }
    if (TimerSource* source = CurrentTimerSource()) {
        KillTimer(id);
        source->Arm(impl_->hwnd.load(), id, ms, [impl = impl_.get(), widget = QPointer(impl_->widget), id] {
            if (widget != nullptr) impl->Dispatch(WM_TIMER, id, 0);
        });
        return;
    }
    QPointer<QTimer>& timer = impl_->timers[id];
    if (timer == nullptr) {
        timer = new QTimer(impl_->widget.data());
        // A window timer never fires before its interval is up; Qt's default
        // coarse timers may fire up to 5 % early.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [impl = impl_.get(), id] { impl->Dispatch(WM_TIMER, id, 0); });
    }
    // Re-arming replaces the running interval.
    timer->start(static_cast<int>(ms));
}

bool Dialog::KillTimer(UINT id) {
    TimerSource* source = CurrentTimerSource();
    const bool armedThere = source != nullptr && source->Disarm(impl_->hwnd.load(), id);
    const auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) {
        return armedThere;
    }
    const bool armed = it->second != nullptr;
    delete it->second.data();
    impl_->timers.erase(it);
    return armed || armedThere;
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

bool Dialog::PreTranslateMessage(UINT, WPARAM, LPARAM) { return false; }

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnCommand(int id, UINT code, std::function<void()> handler) {
    impl_->commands.push_back({id, id, code, [h = std::move(handler)](int) { h(); }});
}

void Dialog::OnCommandRange(int first, int last, UINT code, std::function<void(int)> handler) {
    impl_->commands.push_back({first, last, code, std::move(handler)});
}

void Dialog::OnScroll(UINT message, int id, std::function<void(UINT, int)> handler) {
    impl_->scrolls.push_back({message, id, std::move(handler)});
}

void Dialog::OnSysCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
    impl_->sysCommands.push_back({first, last, std::move(handler)});
}

void Dialog::OnDropFiles(std::function<void(const std::vector<std::u16string>&)> handler) {
    impl_->drop = std::move(handler);
}

void Dialog::OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
    impl_->messages[message] = std::move(handler);
}

LRESULT Dialog::Default() {
    if (impl_->current.empty()) {
        return 0;
    }
    const Impl::Current c = impl_->current.back();
    return impl_->DefaultFor(c);
}

// ---- Bound controls ------------------------------------------------------------

void DialogAccess::Bind(Dialog& dialog, Wnd& control) {
    auto& bound = dialog.impl_->bound;
    if (std::find(bound.begin(), bound.end(), &control) == bound.end()) {
        bound.push_back(&control);
    }
}

// ---- System menu ---------------------------------------------------------------

void SystemMenu::AppendMenu(UINT flags, UINT id, std::u16string_view text) {
    items_.push_back({flags, id, std::u16string(text)});
}

}  // namespace ui
