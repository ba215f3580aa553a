// Message boxes and common dialogs, each through the modal hook.
#include "ui/modal.h"

#include <algorithm>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <iostream>
#include <memory>
#include <optional>

#include "box_buttons.h"
#include "commdlg_error.h"
#include "platform/text.h"
#include "qt_text.h"
#include "script_hook.h"
#include "script_log.h"
#include "ui/app.h"

namespace ui {

using detail::FromQString;
using detail::ToQString;

namespace {

std::atomic<ModalHook*> g_hook{nullptr};

QWidget* OwnerWidget(const Wnd* owner) {
    return owner != nullptr && owner->widget() != nullptr ? owner->widget()->window() : nullptr;
}

// The button a hook's answer presses on a box of `type`: a button answer in
// the box's own terms ("ok" on a Yes/No box is Yes, "cancel" there is No,
// and on an OK-only box OK, as its close), any other answer as its close.
// Nothing when the box offers no such button.
std::optional<int> ButtonFor(const ModalAnswer& answer, UINT type) {
    return detail::BoxButtonFor(type, answer.kind == ModalAnswer::Kind::Button ? answer.button : IDCANCEL);
}

int RunMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) {
    QMessageBox box(owner);
    box.setText(text);
    box.setWindowTitle(caption);
    box.setWindowModality(Qt::ApplicationModal);
    if (type & MB_SYSTEMMODAL) {
        // A system-modal box: modal to the whole application and kept above
        // every other window.
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto& c : choices) buttons |= c.button;
    box.setStandardButtons(buttons);
    const std::size_t defaultIndex = (type & MB_DEFBUTTON2) && choices.size() > 1 ? 1 : 0;
    box.setDefaultButton(choices[defaultIndex].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& c : choices) {
        if (c.button == clicked) return c.id;
    }
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

}  // namespace

ModalHook* SetModalHook(ModalHook* hook) { return g_hook.exchange(hook); }

ModalHook* GetModalHook() {
    if (ModalHook* hook = g_hook.load()) {
        return hook;
    }
    return detail::ScriptHookFromEnvironment();
}

int MessageBox(const Wnd* owner, std::u16string_view text, std::u16string_view caption, UINT type) {
    detail::LogMessageBox(caption, text, type);
    if (InitGui() != kGuiOk) {
        return 0;
    }
    if (ModalHook* hook = GetModalHook()) {
        ModalRequest request;
        request.kind = ModalKind::MessageBox;
        request.owner = owner != nullptr ? *owner : Wnd();
        request.caption = std::u16string(caption);
        request.text = std::u16string(text);
        request.type = type;
        request.icon = type & MB_ICONMASK;
        if (const auto answer = hook->Answer(request)) {
            if (const auto button = ButtonFor(*answer, type)) {
                return *button;
            }
            // Refused: the box closes as its user would close it.
            std::cerr << "ui: the message box '" << qz::Utf16ToUtf8(caption) << "' (" << detail::BoxButtonNames(type)
                      << ") has no button " << answer->button << "; refused\n";
            return detail::BoxButtonFor(type, IDCANCEL).value_or(IDCANCEL);
        }
    }
    return RunMessageBox(OwnerWidget(owner), ToQString(text), ToQString(caption), type);
}

std::vector<std::u16string> QtFilters(std::u16string_view mfc) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= mfc.size()) {
        const std::size_t bar = mfc.find(u'|', start);
        const std::size_t end = bar == std::u16string_view::npos ? mfc.size() : bar;
        parts.emplace_back(mfc.substr(start, end - start));
        if (bar == std::u16string_view::npos) break;
        start = bar + 1;
    }
    std::vector<std::u16string> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::u16string name = parts[i];
        const std::u16string& patterns = parts[i + 1];
        if (name.empty() && patterns.empty()) {
            break;  // the "||" that ends the list
        }
        // Qt reads the patterns from the name's last "(...)", separated by
        // spaces: the name's own list (with ';') gives way to the patterns.
        if (!name.empty() && name.back() == u')') {
            if (const auto open = name.rfind(u'('); open != std::u16string::npos) {
                name.erase(open);
            }
        }
        while (!name.empty() && name.back() == u' ') name.pop_back();
        std::u16string list;
        std::size_t p = 0;
        while (p <= patterns.size()) {
            const std::size_t semi = patterns.find(u';', p);
            std::u16string pattern(patterns.substr(p, semi == std::u16string::npos ? std::u16string::npos : semi - p));
            if (pattern == u"*.*") pattern = u"*";  // every file, with or without a dot
            if (!pattern.empty()) {
                if (!list.empty()) list += u' ';
                list += pattern;
            }
            if (semi == std::u16string::npos) break;
            p = semi + 1;
        }
        filters.push_back(name + u" (" + list + u")");
    }
    return filters;
}

namespace {
thread_local std::uint32_t lastCommonDialogError = 0;
}  // namespace

std::uint32_t CommDlgExtendedError() { return lastCommonDialogError; }

namespace detail {
void SetCommDlgExtendedError(std::uint32_t code) { lastCommonDialogError = code; }
}  // namespace detail

std::optional<std::u16string> GetFileName(const FileDialogParams& params) {
    lastCommonDialogError = 0;
    if (InitGui() != kGuiOk) {
        return std::nullopt;
    }
    std::u16string defaultExt = params.defaultExt;
    if (!defaultExt.empty() && defaultExt.front() == u'.') {
        defaultExt.erase(0, 1);
    }
    const std::vector<std::u16string> filters = QtFilters(params.filter);
    // The dialog, made and set up once; onInit sees it before it shows. With
    // onInit it is made before a hook answers, so the answer stands for a
    // dialog that was made (and never shown) and onInit still runs once.
    std::unique_ptr<QFileDialog> dialog;
    const auto makeDialog = [&] {
        dialog = std::make_unique<QFileDialog>(OwnerWidget(params.owner));
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setAcceptMode(params.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog->setFileMode(params.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, (params.flags & OFN_OVERWRITEPROMPT) == 0);
        dialog->setWindowTitle(!params.title.empty() ? ToQString(params.title)
                                                     : (params.open ? QStringLiteral("Open") : QStringLiteral("Save As")));
        QStringList nameFilters;
        for (const auto& f : filters) nameFilters << ToQString(f);
        if (!nameFilters.isEmpty()) {
            dialog->setNameFilters(nameFilters);
            const int index = std::max(1, params.filterIndex);
            if (index <= nameFilters.size()) dialog->selectNameFilter(nameFilters[index - 1]);
        }
        dialog->setDefaultSuffix(ToQString(defaultExt));
        if (!params.fileName.empty()) dialog->selectFile(ToQString(params.fileName));
        if (params.onInit) params.onInit(Wnd(dialog.get()));
    };
    ModalHook* hook = GetModalHook();
    if (hook == nullptr || params.onInit) {
        makeDialog();
    }
    if (hook != nullptr) {
        ModalRequest request;
        request.kind = params.open ? ModalKind::OpenFile : ModalKind::SaveFile;
        request.owner = params.owner != nullptr ? *params.owner : Wnd();
        request.caption = params.title;
        request.text = params.fileName;
        request.type = params.flags;
        request.filters = filters;
        request.defaultExt = defaultExt;
        request.filterIndex = std::max(1, params.filterIndex);
        if (const auto answer = hook->Answer(request)) {
            if (answer->kind == ModalAnswer::Kind::File && !answer->path.empty()) {
                return answer->path;
            }
            if (answer->kind == ModalAnswer::Kind::Fail) {
                lastCommonDialogError = answer->error;
            }
            return std::nullopt;
        }
        if (!dialog) {
            makeDialog();
        }
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return FromQString(dialog->selectedFiles().front());
}

std::optional<COLORREF> ChooseColour(const Wnd* owner, COLORREF initial, std::uint32_t flags) {
    lastCommonDialogError = 0;
    if (InitGui() != kGuiOk) {
        return std::nullopt;
    }
    if (ModalHook* hook = GetModalHook()) {
        ModalRequest request;
        request.kind = ModalKind::Colour;
        request.owner = owner != nullptr ? *owner : Wnd();
        request.type = flags;
        request.colour = initial;
        if (const auto answer = hook->Answer(request)) {
            if (answer->kind == ModalAnswer::Kind::Colour) {
                return answer->colour;
            }
            if (answer->kind == ModalAnswer::Kind::Fail) {
                lastCommonDialogError = answer->error;
            }
            return std::nullopt;
        }
    }
    QColorDialog dialog(QColor(static_cast<int>(GetRValue(initial)), static_cast<int>(GetGValue(initial)),
                               static_cast<int>(GetBValue(initial))),
                        OwnerWidget(owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QColor c = dialog.selectedColor();
    return Rgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

}  // namespace ui
