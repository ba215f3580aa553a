#include "script_hook.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/text.h"
#include "script_actions.h"
#include "script_log.h"
#include "ui/dialog.h"

namespace ui::detail {

namespace {

// A click waits this long for its control to be there, shown and enabled:
// long enough for a wizard's buttons, which come a moment after its page.
constexpr qint64 kClickSettleMs = 2000;
// How often a waiting click looks again, the dialog running meanwhile.
constexpr int kClickRetryMs = 10;
// The exit status of a run whose script fails.
constexpr int kScriptFailed = 3;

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

// A modal nobody answers is cancelled; so that the run's log still says what
// it asked, a message box is printed whole: caption, every line of its text
// and its buttons.
void ReportUnanswered(const ModalRequest& request) {
    std::cerr << "ui: QZ_UI_SCRIPT has no answer for the " << KindName(request.kind) << " '"
              << qz::Utf16ToUtf8(request.caption) << "'; cancelled\n";
    if (request.kind == ModalKind::MessageBox) {
        std::cerr << DescribeMessageBox(request.text, request.type, "ui: ");
    }
}

// A script line that cannot be carried out ends the run at once, with
// kScriptFailed: what follows it was written for a program in another state.
[[noreturn]] void Fail(int number, const std::string& text, const std::string& why) {
    const std::string message =
        "ui: QZ_UI_SCRIPT line " + std::to_string(number) + " '" + text + "' failed: " + why;
    std::cerr << message << "; the run ends with exit status " << kScriptFailed << std::endl;
    LogText(message);
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(kScriptFailed);
}

bool RunningDialog(const ModalRequest& request) {
    return request.kind == ModalKind::Dialog && request.dialog != nullptr;
}

}  // namespace

ScriptHook::ScriptHook(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "ui: cannot read QZ_UI_SCRIPT " << path.string() << "\n";
        return;
    }
    Read(in);
}

ScriptHook::ScriptHook(std::istream& script) { Read(script); }

void ScriptHook::Read(std::istream& in) {
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = Trim(line);
        if (!line.empty() && line[0] != '#') {
            lines_.push_back({number, line});
        }
    }
}

std::optional<ModalAnswer> ScriptHook::Click(const Line& line, const ModalRequest& request, int id,
                                             Qt::KeyboardModifiers held) {
    pending_ = PendingClick{line, id, held, request.opening, {}};
    pending_->since.start();
    return RetryClick(request);
}

std::optional<ModalAnswer> ScriptHook::RetryClick(const ModalRequest& request) {
    Dialog& dialog = *request.dialog;
    QWidget* control = FindControl(dialog, pending_->id);
    if (control != nullptr && control->isVisible() && control->isEnabled()) {
        const Qt::KeyboardModifiers held = pending_->held;
        const int id = pending_->id;
        pending_.reset();
        return ModalAnswer::Run([id, held](Dialog& d) {
            if (QWidget* c = FindControl(d, id)) {
                ClickControl(*c, held);
            }
        });
    }
    if (pending_->since.elapsed() >= kClickSettleMs) {
        const std::string what = control == nullptr    ? "no control " + std::to_string(pending_->id)
                                 : !control->isVisible() ? "control " + std::to_string(pending_->id) + " is hidden"
                                                         : "control " + std::to_string(pending_->id) + " is disabled";
        Fail(pending_->line.number, pending_->line.text, what + " on " + DescribeWhere(dialog));
    }
    ModalAnswer later = ModalAnswer::Run([](Dialog&) {});
    later.askAgainMs = kClickRetryMs;
    return later;
}

std::optional<ModalAnswer> ScriptHook::Answer(const ModalRequest& request) {
    // A waiting click goes on when its dialog asks again; other modals
    // opened meanwhile take the next lines.
    if (pending_ && RunningDialog(request) && request.opening == pending_->opening) {
        return RetryClick(request);
    }
    while (!lines_.empty()) {
        const Line line = lines_.front();
        lines_.pop_front();
        std::istringstream words(line.text);
        std::string verb;
        words >> verb;
        std::string rest;
        std::getline(words, rest);
        rest = Trim(rest);
        if (verb == "grab") {
            if (RunningDialog(request) && !rest.empty()) {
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
            if (RunningDialog(request) && known) {
                return Click(line, request, id, held);
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'click' needs a dialog and a control id (then ctrl, shift)\n";
            continue;
        }
        if (verb == "type") {
            if (!RunningDialog(request) || rest.empty()) {
                Fail(line.number, line.text, "'type' needs a dialog and a text");
            }
            const std::u16string text = qz::Utf8ToUtf16(rest);
            return ModalAnswer::Run([line, text](Dialog& dialog) {
                if (!TypeIntoFocus(dialog, text)) {
                    Fail(line.number, line.text, "no control has the focus on " + DescribeWhere(dialog));
                }
            });
        }
        if (verb == "sysmenu") {
            int id = 0;
            if (!RunningDialog(request) || !(std::istringstream(rest) >> id)) {
                Fail(line.number, line.text, "'sysmenu' needs a dialog and a command id");
            }
            Dialog& dialog = *request.dialog;
            const auto& items = dialog.GetSystemMenu().Items();
            const bool listed = std::any_of(items.begin(), items.end(), [id](const MenuItem& item) {
                return (item.flags & MF_SEPARATOR) == 0 && item.id == static_cast<UINT>(id);
            });
            if (!listed) {
                Fail(line.number, line.text,
                     "the system menu of " + DescribeWhere(dialog) + " has no command " + std::to_string(id));
            }
            // Chosen from the menu: the command runs now, a box it opens
            // taking the next lines.
            return ModalAnswer::Run([id](Dialog& d) { d.SendMessage(WM_SYSCOMMAND, static_cast<WPARAM>(id), 0); });
        }
        if (verb == "select") {
            int id = 0;
            int index = -1;
            std::istringstream args(rest);
            if (RunningDialog(request) && args >> id >> index) {
                return ModalAnswer::Run([id, index](Dialog& dialog) {
                    auto* list = qobject_cast<QComboBox*>(FindControl(dialog, id));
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
            if (RunningDialog(request) && std::istringstream(rest) >> ms && ms >= 0) {
                // The dialog's own loop runs on meanwhile, timers and posted
                // messages included, as while a user reads; the next line is
                // taken when it asks again.
                ModalAnswer later = ModalAnswer::Run([](Dialog&) {});
                later.askAgainMs = ms;
                return later;
            }
            std::cerr << "ui: QZ_UI_SCRIPT: 'wait' needs a dialog and milliseconds\n";
            continue;
        }
        if (verb == "tab") {
            int index = -1;
            if (RunningDialog(request) && std::istringstream(rest) >> index) {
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
            std::cerr << "ui: QZ_UI_SCRIPT: cannot read the line '" << line.text << "'\n";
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
        std::cerr << "ui: QZ_UI_SCRIPT: cannot read the line '" << line.text << "'\n";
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
