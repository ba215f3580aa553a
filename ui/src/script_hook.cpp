#include "script_hook.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "keystate.h"
#include "platform/text.h"
#include "ui/dialog.h"
#include "ui/wizard.h"

namespace ui::detail {

namespace {

// How long `click` waits for its button to exist and be enabled.
constexpr qint64 kClickWaitMs = 20000;

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

const char* KindName(ModalKind kind) {
    switch (kind) {
        case ModalKind::MessageBox: return "message box";
        case ModalKind::OpenFile: return "open-file dialog";
        case ModalKind::SaveFile: return "save-file dialog";
        case ModalKind::Colour: return "colour dialog";
        case ModalKind::Dialog: return "dialog";
        case ModalKind::Folder: return "folder dialog";
    }
    return "modal";
}

// The two box types the layer shows without naming them.
constexpr UINT kAbortRetryIgnore = 0x2;
constexpr UINT kCancelTryContinue = 0x6;

// The buttons a message box of `type` shows, as its user reads them.
const char* ButtonNames(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return "OK";
        case MB_OKCANCEL: return "OK, Cancel";
        case kAbortRetryIgnore: return "Abort, Retry, Ignore";
        case MB_YESNOCANCEL: return "Yes, No, Cancel";
        case MB_YESNO: return "Yes, No";
        case MB_RETRYCANCEL: return "Retry, Cancel";
        case kCancelTryContinue: return "Cancel, Try Again, Continue";
    }
    return "OK";
}

// A modal nobody answers is cancelled; so that the run's log still says what
// it asked, a message box is printed whole: caption, every line of its text
// and its buttons.
void ReportUnanswered(const ModalRequest& request) {
    std::cerr << "ui: QZ_UI_SCRIPT has no answer for the " << KindName(request.kind) << " '"
              << qz::Utf16ToUtf8(request.caption) << "'; cancelled\n";
    if (request.kind != ModalKind::MessageBox) {
        return;
    }
    std::istringstream text(qz::Utf16ToUtf8(request.text));
    const char* label = "ui:   text: ";
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::cerr << label << line << "\n";
        label = "ui:         ";
    }
    std::cerr << "ui:   buttons: " << ButtonNames(request.type) << "\n";
}

// A control of the dialog; on a wizard sheet the active page (with its
// child dialogs) first, then the sheet's own buttons.
Wnd FindControl(Dialog& dialog, int id) {
    if (auto* sheet = dynamic_cast<WizardSheet*>(&dialog)) {
        if (PropertyPage* page = sheet->GetActivePage()) {
            if (Wnd control = page->GetDlgItem(id)) {
                return control;
            }
        }
    }
    return dialog.GetDlgItem(id);
}

}  // namespace

ScriptHook::ScriptHook(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "ui: cannot read QZ_UI_SCRIPT " << path.string() << "\n";
        return;
    }
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (!line.empty() && line[0] != '#') {
            lines_.push_back(line);
        }
    }
}

std::optional<ModalAnswer> ScriptHook::Answer(const ModalRequest& request) {
    while (!lines_.empty()) {
        const std::string line = lines_.front();
        lines_.pop_front();
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::string rest;
        std::getline(words, rest);
        rest = Trim(rest);
        if (verb == "grab") {
            if (request.kind == ModalKind::Dialog && request.dialog != nullptr && !rest.empty()) {
                const std::string path = rest;
                return ModalAnswer::Run([path](Dialog& dialog) {
                    QCoreApplication::processEvents();
                    if (QWidget* w = dialog.widget(); w == nullptr || !w->grab().save(QString::fromStdString(path), "PNG")) {
                        std::cerr << "ui: cannot write " << path << "\n";
                    }
                });
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'grab' needs a dialog and a file name\n";
            continue;
        }
        if (verb == "click") {
            int id = 0;
            std::istringstream args(rest);
            Qt::KeyboardModifiers held;
            bool known = static_cast<bool>(args >> id);
            for (std::string word; known && args >> word;) {
                if (word == "ctrl") {
                    held |= Qt::ControlModifier;
                } else if (word == "shift") {
                    held |= Qt::ShiftModifier;
                } else {
                    known = false;
                }
            }
            if (request.kind == ModalKind::Dialog && request.dialog != nullptr && known) {
                return ModalAnswer::Run([id, held](Dialog& dialog) {
                    // A dialog may enable its buttons only when its start-up
                    // work is done (a file loaded once the window shows), which
                    // a busy machine delays: wait for the button a while.
                    const auto enabledButton = [&dialog, id] {
                        auto* b = qobject_cast<QAbstractButton*>(FindControl(dialog, id).widget());
                        return b != nullptr && b->isEnabled() ? b : nullptr;
                    };
                    QElapsedTimer waited;
                    waited.start();
                    QPointer<QAbstractButton> button = enabledButton();
                    while (button == nullptr && waited.elapsed() < kClickWaitMs) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                        button = enabledButton();
                    }
                    if (button == nullptr) {
                        std::cerr << "ui: QZ_UI_SCRIPT: no enabled button " << id << " to click\n";
                        return;
                    }
                    // The modifiers are held for this click only.
                    const InputModifiers keys(held);
                    button->click();
                });
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'click' needs a dialog and a control id (then ctrl, shift)\n";
            continue;
        }
        if (verb == "select") {
            int id = 0;
            int index = -1;
            std::istringstream args(rest);
            if (request.kind == ModalKind::Dialog && request.dialog != nullptr && args >> id >> index) {
                return ModalAnswer::Run([id, index](Dialog& dialog) {
                    auto* list = qobject_cast<QComboBox*>(FindControl(dialog, id).widget());
                    if (list == nullptr || index < 0 || index >= list->count()) {
                        std::cerr << "ui: QZ_UI_SCRIPT: no entry " << index << " of list " << id << " to select\n";
                        return;
                    }
                    // As the user's choice: the dialog hears CBN_SELCHANGE.
                    list->setCurrentIndex(index);
                    emit list->activated(index);
                });
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'select' needs a dialog, a list id and an entry index\n";
            continue;
        }
        if (verb == "wait") {
            int ms = -1;
            if (request.kind == ModalKind::Dialog && request.dialog != nullptr && std::istringstream(rest) >> ms &&
                ms >= 0) {
                // Timers and posted messages run meanwhile, as while a user reads.
                return ModalAnswer::Run([ms](Dialog&) {
                    QElapsedTimer waited;
                    waited.start();
                    while (waited.elapsed() < ms) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    }
                });
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'wait' needs a dialog and milliseconds\n";
            continue;
        }
        if (verb == "tab") {
            int index = -1;
            if (request.kind == ModalKind::Dialog && request.dialog != nullptr && std::istringstream(rest) >> index) {
                return ModalAnswer::Run([index](Dialog& dialog) {
                    auto* tabs = dialog.widget() != nullptr ? dialog.widget()->findChild<QTabBar*>() : nullptr;
                    if (tabs == nullptr || index < 0 || index >= tabs->count()) {
                        std::cerr << "ui: QZ_UI_SCRIPT: no tab " << index << " to select\n";
                        return;
                    }
                    tabs->setCurrentIndex(index);
                });
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'tab' needs a property sheet and a page index\n";
            continue;
        }
        if (verb == "fail") {
            if (request.kind == ModalKind::OpenFile || request.kind == ModalKind::SaveFile ||
                request.kind == ModalKind::Colour) {
                try {
                    std::size_t used = 0;
                    const unsigned long code = std::stoul(rest, &used, 0);
                    if (used == rest.size() && code > 0 && code <= 0xFFFFFFFFul) {
                        return ModalAnswer::Fail(static_cast<std::uint32_t>(code));
                    }
                } catch (const std::exception&) {
                }
            }
            std::cerr << "ui: QZ_UI_SCRIPT: cannot read the line '" << line << "'\n";
            continue;
        }
        if (verb == "ok" || verb == "yes") {
            return ModalAnswer::Button(verb == "ok" ? IDOK : IDYES);
        }
        if (verb == "cancel") {
            return ModalAnswer::Cancel();
        }
        if (verb == "no") {
            return ModalAnswer::Button(IDNO);
        }
        if ((verb == "file" || verb == "folder") && !rest.empty()) {
            return ModalAnswer::File(qz::Utf8ToUtf16(rest));
        }
        if (verb == "colour") {
            int r = -1, g = -1, b = -1;
            std::istringstream rgb(rest);
            if (rgb >> r >> g >> b && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) {
                return ModalAnswer::Colour(Rgb(static_cast<unsigned>(r), static_cast<unsigned>(g), static_cast<unsigned>(b)));
            }
        }
        std::cerr << "ui: QZ_UI_SCRIPT: cannot read the line '" << line << "'\n";
    }
    // Nobody is there to answer: cancel rather than wait.
    ReportUnanswered(request);
    return ModalAnswer::Cancel();
}

ModalHook* ScriptHookFromEnvironment() {
    static ModalHook* const hook = []() -> ModalHook* {
        const char* path = std::getenv("QZ_UI_SCRIPT");
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        static ScriptHook script{std::filesystem::path(path)};
        return &script;
    }();
    return hook;
}

}  // namespace ui::detail
