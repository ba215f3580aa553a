/*
 * Holds the script's lines and answers each modal the program opens with the next line, ending the
 * whole run when a line cannot be carried out. Answer is the entry: it resumes a click waiting on
 * the same dialog opening, cancels through RunOut once the lines are gone, and otherwise pops the
 * front line and gives it to Carry. Carry parses the verb and either answers at once or returns an
 * action that runs later on the live dialog and may still end the run. A click whose control is
 * not ready becomes pending_ and is retried each time that opening asks again; refused_ times a
 * dialog that keeps asking after it was cancelled.
 */
#include "script_hook.h"

#include <QBuffer>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "box_buttons.h"
#include "platform/replace_file.h"
#include "platform/text.h"
#include "script_actions.h"
#include "script_log.h"
#include "ui/dialog.h"

namespace ui::detail {

namespace {

using Line = ScriptHook::Line;

// A click waits this long for its control to be there, shown and enabled:
// long enough for a wizard's buttons, which come a moment after its page.
constexpr qint64 kClickSettleMs = 2000;
// How often a waiting click looks again, the dialog running meanwhile.
constexpr int kClickRetryMs = 10;

// Strips spaces, tabs and carriage returns at both ends, so a file with CRLF line ends reads like
// one with LF; an all-blank line becomes empty.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The return after the switch covers a value outside the listed kinds.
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

// Round-trips through UTF-16: invalid bytes come back as U+FFFD, so the result differs from the
// input and the check is false.
bool IsUtf8(std::string_view text) { return qz::Utf16ToUtf8(qz::Utf8ToUtf16(text)) == text; }

// A script line that cannot be carried out ends the run at once: what
// follows it was written for a program in another state. `detail` (whole
// lines) follows on standard error.
[[noreturn]] void Fail(const Line& line, const std::string& why, const std::string& detail = {}) {
    // Bytes that are not UTF-8 are shown as U+FFFD.
    const std::string text = qz::Utf16ToUtf8(qz::Utf8ToUtf16(line.text));
    // The number counts every line of the file, blank and comment lines included, so it points at
    // the line as the author sees it.
    EndScriptRun("QZ_UI_SCRIPT line " + std::to_string(line.number) + " '" + text + "' failed: " + why, detail);
}

// A Dialog request without a dialog object does not count, so dialog verbs refuse it like any
// other modal.
bool RunningDialog(const ModalRequest& request) {
    return request.kind == ModalKind::Dialog && request.dialog != nullptr;
}

// The modal that asks, as the script's author sees it.
std::string Describe(const ModalRequest& request) {
    if (RunningDialog(request)) {
        return DescribeWhere(*request.dialog);
    }
    return std::string("the ") + KindName(request.kind) + " '" + qz::Utf16ToUtf8(request.caption) + "'";
}

// A line that the modal asking does not take.
[[noreturn]] void Misplaced(const Line& line, const std::string& verb, const ModalRequest& request) {
    // For a message box the failure also prints its full text and buttons, so the author sees
    // which answers it offers.
    std::string takes;
    switch (request.kind) {
        case ModalKind::MessageBox: takes = "an answer among its buttons"; break;
        case ModalKind::OpenFile:
        case ModalKind::SaveFile: takes = "'file <path>', 'fail <code>' or 'cancel'"; break;
        case ModalKind::Colour: takes = "'colour <r> <g> <b>', 'fail <code>' or 'cancel'"; break;
        case ModalKind::Folder: takes = "'folder <path>' or 'cancel'"; break;
        case ModalKind::Dialog: takes = "the verbs of a dialog"; break;
    }
    Fail(line, "'" + verb + "' does not answer " + Describe(request) + ", which takes " + takes,
         request.kind == ModalKind::MessageBox ? DescribeMessageBox(request.text, request.type, "ui: ") : "");
}

// A whole word as a decimal number within [low, high].
std::optional<long long> Number(const std::string& word, long long low, long long high) {
    long long value = 0;
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value);
    // The word must be used up whole: '12a' stops at 'a' and is refused, '256' is refused for the
    // range 0 to 255, and from_chars takes no leading '+' or spaces.
    if (word.empty() || error != std::errc() || at != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Splits on any run of whitespace; empty text gives no words.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Every verb other than ok, cancel and yes maps to IDNO; Carry calls this only for those four and
// 'no'.
int ButtonOfVerb(const std::string& verb) {
    if (verb == "ok") return IDOK;
    if (verb == "cancel") return IDCANCEL;
    if (verb == "yes") return IDYES;
    return IDNO;
}

}  // namespace

ScriptHook::ScriptHook(const std::filesystem::path& path) {
    std::error_code error;
    // A folder gets a message of its own here rather than whatever the stream's open would report
    // for it.
    if (std::filesystem::is_directory(path, error)) {
        EndScriptRun("cannot read QZ_UI_SCRIPT '" + path.string() + "': it is a folder");
    }
    // errno is cleared so that a failed open shows the system's reason; when none was set, the
    // text of EIO is shown.
    errno = 0;
    std::ifstream in(path);
    if (!in) {
        EndScriptRun("cannot read QZ_UI_SCRIPT '" + path.string() + "': " + std::strerror(errno != 0 ? errno : EIO));
    }
    Read(in);
    // Only bad() counts as a read error: the end of the file sets eof and fail, which every
    // complete read ends with.
    if (in.bad()) {
        EndScriptRun("cannot read QZ_UI_SCRIPT '" + path.string() + "'");
    }
}

ScriptHook::ScriptHook(std::istream& script) { Read(script); }

ScriptHook::~ScriptHook() { DropPending(); }

void ScriptHook::Read(std::istream& in) {
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the numbers stored match the
        // file's own lines.
        ++number;
        line = Trim(line);
        // Tested after trimming, so an indented '#' still marks a comment line.
        if (!line.empty() && line[0] != '#') {
            lines_.push_back({number, line});
        }
    }
}

void ScriptHook::DropPending() {
    // The destroyed connection is cut before the pending click is cleared, so its handler never
    // reads an empty pending_.
    if (pending_) {
        QObject::disconnect(pending_->ended);
        pending_.reset();
    }
}

ModalAnswer ScriptHook::Click(const Line& line, const ModalRequest& request, int id, Qt::KeyboardModifiers held) {
    // A new click replaces any earlier one still waiting.
    DropPending();
    // opening ties the click to this showing of the dialog, so only its later asks resume it;
    // where is kept now because the dialog may already be gone when the failure is told.
    pending_ = PendingClick{line, id, held, request.opening, DescribeWhere(*request.dialog), {}, {}};
    // The settle clock starts at the first try and is not reset by retries.
    pending_->since.start();
    if (QWidget* window = request.dialog->widget()) {
        // The dialog ends before its control came: the line was never
        // carried out, and the next lines are meant for later.
        pending_->ended = QObject::connect(window, &QObject::destroyed, [this] {
            Fail(pending_->line, pending_->where + " ended while the click waited for control " +
                                     std::to_string(pending_->id));
        });
    }
    // A control that is already ready is clicked without waiting.
    return RetryClick(request);
}

ModalAnswer ScriptHook::RetryClick(const ModalRequest& request) {
    Dialog& dialog = *request.dialog;
    QWidget* control = FindControl(dialog, pending_->id);
    if (control != nullptr && control->isVisible() && control->isEnabled()) {
        // id and held are copied before DropPending clears pending_, from which they are read.
        const Qt::KeyboardModifiers held = pending_->held;
        const int id = pending_->id;
        DropPending();
        // The control is looked up again when the action runs; if it has gone meanwhile, the click
        // does nothing.
        return ModalAnswer::Run([id, held](Dialog& d) {
            if (QWidget* c = FindControl(d, id)) {
                ClickControl(*c, held);
            }
        });
    }
    // Example: with a settle of 2000 ms and a retry every 10 ms, about 200 asks pass before the
    // run ends.
    if (pending_->since.elapsed() >= kClickSettleMs) {
        // The reason names the first unmet condition, checked in order: missing, then hidden, then
        // disabled.
        const std::string what = control == nullptr    ? "no control " + std::to_string(pending_->id)
                                 : !control->isVisible() ? "control " + std::to_string(pending_->id) + " is hidden"
                                                         : "control " + std::to_string(pending_->id) + " is disabled";
        Fail(pending_->line, what + " on " + DescribeWhere(dialog));
    }
    // An empty action with askAgainMs lets the dialog run 10 ms and ask again, and Answer routes
    // that ask back here while pending_ matches.
    ModalAnswer later = ModalAnswer::Run([](Dialog&) {});
    later.askAgainMs = kClickRetryMs;
    return later;
}

ModalAnswer ScriptHook::RunOut(const ModalRequest& request) {
    // A dialog that asks again after the cancel is still open: its Cancel
    // was refused (a wizard page disables it while it works, or until its
    // user does something). It gets the time a click has to find its
    // control enabled; then the run ends, as for a line that fails.
    if (RunningDialog(request) && refused_ && refused_->opening == request.opening) {
        // Reached only on a repeat ask of the same opening, whose first ask started the clock
        // below.
        if (refused_->since.elapsed() >= kClickSettleMs) {
            EndScriptRun("QZ_UI_SCRIPT has run out and " + DescribeWhere(*request.dialog) +
                         " refuses Cancel");
        }
        return ModalAnswer::Cancel();
    }
    // Nobody is there to answer: cancel rather than wait.
    ReportUnanswered(request);
    if (RunningDialog(request)) {
        // Only a running dialog can refuse its Cancel, so only it starts the clock; a later
        // dialog's opening replaces an earlier record.
        refused_ = RefusedCancel{request.opening, {}};
        refused_->since.start();
    }
    return ModalAnswer::Cancel();
}

std::optional<ModalAnswer> ScriptHook::Answer(const ModalRequest& request) {
    // A waiting click goes on when its dialog asks again; other modals
    // opened meanwhile take the next lines.
    if (pending_ && RunningDialog(request) && request.opening == pending_->opening) {
        return RetryClick(request);
    }
    if (lines_.empty()) {
        return RunOut(request);
    }
    // Copied before pop_front destroys the front element.
    const Line line = lines_.front();
    lines_.pop_front();
    return Carry(line, request);
}

ModalAnswer ScriptHook::Carry(const Line& line, const ModalRequest& request) {
    // Checked before any verb, so paths and typed text passed on are valid UTF-8.
    if (!IsUtf8(line.text)) {
        Fail(line, "the line is not UTF-8 text");
    }
    std::istringstream in(line.text);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in, rest);
    // rest keeps the spacing inside the arguments, so a path or text with spaces arrives whole;
    // words splits it for the verbs that take numbers.
    rest = Trim(rest);
    const std::vector<std::string> words = Words(rest);
    const bool dialogVerb = verb == "grab" || verb == "click" || verb == "type" || verb == "sysmenu" ||
                            verb == "select" || verb == "wait" || verb == "tab";
    // Checked once here, so the branches below may use request.dialog for these verbs.
    if (dialogVerb && !RunningDialog(request)) {
        Misplaced(line, verb, request);
    }

    if (verb == "ok" || verb == "cancel" || verb == "yes" || verb == "no") {
        if (!words.empty()) {
            Fail(line, "'" + verb + "' takes nothing after it");
        }
        const int button = ButtonOfVerb(verb);
        switch (request.kind) {
            case ModalKind::MessageBox:
                // Fails unless the box's button type includes this button, e.g. 'yes' on a box
                // with only OK.
                if (!BoxButtonFor(request.type, button)) {
                    Fail(line, Describe(request) + " has no answer '" + verb + "'",
                         DescribeMessageBox(request.text, request.type, "ui: "));
                }
                break;
            case ModalKind::Dialog:
                // A dialog ends with OK or Cancel as by Enter or Esc; with
                // Yes or No only where it has that button.
                if ((button == IDYES || button == IDNO) &&
                    (request.dialog == nullptr || FindControl(*request.dialog, button) == nullptr)) {
                    Fail(line, Describe(request) + " has no button '" + verb + "'");
                }
                break;
            // File, colour and folder dialogs take only 'cancel' of these four verbs.
            default:
                if (button != IDCANCEL) {
                    Misplaced(line, verb, request);
                }
                break;
        }
        // Cancel is its own kind of answer; the other three go as the button id.
        return button == IDCANCEL ? ModalAnswer::Cancel() : ModalAnswer::Button(button);
    }
    if (verb == "file" || verb == "folder") {
        const bool fits = verb == "folder" ? request.kind == ModalKind::Folder
                                           : request.kind == ModalKind::OpenFile || request.kind == ModalKind::SaveFile;
        if (!fits) {
            Misplaced(line, verb, request);
        }
        if (rest.empty()) {
            Fail(line, "'" + verb + "' needs a path");
        }
        // The path is passed as written, spaces included; nothing here checks that it exists.
        return ModalAnswer::File(qz::Utf8ToUtf16(rest));
    }
    if (verb == "colour") {
        if (request.kind != ModalKind::Colour) {
            Misplaced(line, verb, request);
        }
        std::optional<long long> rgb[3];
        // Parsed only when exactly three words follow; otherwise all three stay empty and the
        // check below fails, e.g. 'colour 10 20' fails while 'colour 0 128 255' gives Rgb(0, 128,
        // 255).
        for (std::size_t i = 0; i < 3 && words.size() == 3; ++i) {
            rgb[i] = Number(words[i], 0, 255);
        }
        if (!rgb[0] || !rgb[1] || !rgb[2]) {
            Fail(line, "'colour' needs red, green and blue, each 0 to 255");
        }
        return ModalAnswer::Colour(
            Rgb(static_cast<unsigned>(*rgb[0]), static_cast<unsigned>(*rgb[1]), static_cast<unsigned>(*rgb[2])));
    }
    if (verb == "fail") {
        if (request.kind != ModalKind::OpenFile && request.kind != ModalKind::SaveFile &&
            request.kind != ModalKind::Colour) {
            Misplaced(line, verb, request);
        }
        char* end = nullptr;
        errno = 0;
        // Base 0 lets strtoull read decimal, 0x hexadecimal or octal with a leading 0, e.g. '5' or
        // '0x10'.
        const unsigned long long code = words.size() == 1 ? std::strtoull(words[0].c_str(), &end, 0) : 0;
        // strtoull takes a leading minus and wraps its value, so a '-' is refused by hand; zero
        // and values wider than 32 bits are refused too.
        if (words.size() != 1 || errno != 0 || *end != '\0' || words[0][0] == '-' || code == 0 || code > 0xFFFFFFFFull) {
            Fail(line, "'fail' needs an extended error code, 1 to 0xFFFFFFFF");
        }
        return ModalAnswer::Fail(static_cast<std::uint32_t>(code));
    }
    if (verb == "grab") {
        if (rest.empty()) {
            Fail(line, "'grab' needs a file name");
        }
        // The picture is taken when the action runs, not when the line is read; the file name is
        // rest as written.
        return ModalAnswer::Run([line, path = rest](Dialog& dialog) {
            // Pending events are handled first, so the picture shows the dialog's latest state.
            QCoreApplication::processEvents();
            // Written whole or not at all, private as every file the
            // programs make.
            QByteArray png;
            QBuffer buffer(&png);
            QWidget* w = dialog.widget();
            // Each failing step ends the run with the same message: no window, a buffer that will
            // not open, a PNG that will not encode, or a file that cannot be replaced.
            if (w == nullptr || !buffer.open(QIODevice::WriteOnly) || !w->grab().save(&buffer, "PNG") ||
                !qz::ReplaceFileContents(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())))) {
                Fail(line, "cannot write the picture of " + DescribeWhere(dialog));
            }
        });
    }
    if (verb == "click") {
        // The id may be any int, negative included; each word after it must be ctrl or shift, e.g.
        // 'click 1001 ctrl shift' holds both.
        const std::optional<long long> id = words.empty() ? std::nullopt : Number(words[0], INT_MIN, INT_MAX);
        Qt::KeyboardModifiers held;
        bool known = id.has_value();
        // The loop stops at the first word that is neither modifier.
        for (std::size_t i = 1; known && i < words.size(); ++i) {
            if (words[i] == "ctrl") {
                held |= Qt::ControlModifier;
            } else if (words[i] == "shift") {
                held |= Qt::ShiftModifier;
            } else {
                known = false;
            }
        }
        if (!known) {
            Fail(line, "'click' needs a control id, then ctrl or shift");
        }
        // Number limited the id to the int range, so the cast keeps its value.
        return Click(line, request, static_cast<int>(*id), held);
    }
    if (verb == "type") {
        if (rest.empty()) {
            Fail(line, "'type' needs a text");
        }
        const std::u16string text = qz::Utf8ToUtf16(rest);
        // Typed when the action runs, into whichever control has the focus then.
        return ModalAnswer::Run([line, text](Dialog& dialog) {
            if (!TypeIntoFocus(dialog, text)) {
                Fail(line, "no control has the focus on " + DescribeWhere(dialog));
            }
        });
    }
    if (verb == "sysmenu") {
        // The id is bounded by UINT_MAX to fit the UINT ids it is compared with below.
        const std::optional<long long> id = words.size() == 1 ? Number(words[0], 0, UINT_MAX) : std::nullopt;
        if (!id) {
            Fail(line, "'sysmenu' needs a command id");
        }
        Dialog& dialog = *request.dialog;
        const auto& items = dialog.GetSystemMenu().Items();
        const bool listed = std::any_of(items.begin(), items.end(), [id](const MenuItem& item) {
            // Separators are skipped, so an id that matches only a separator is not a command.
            return (item.flags & MF_SEPARATOR) == 0 && item.id == static_cast<UINT>(*id);
        });
        if (!listed) {
            Fail(line, "the system menu of " + DescribeWhere(dialog) + " has no command " + std::to_string(*id));
        }
        // Chosen from the menu: the command runs now, a box it opens
        // taking the next lines.
        return ModalAnswer::Run([command = static_cast<WPARAM>(*id)](Dialog& d) { d.SendMessage(WM_SYSCOMMAND, command, 0); });
    }
    if (verb == "select") {
        // Both words are parsed only when exactly two follow; the entry index may not be negative.
        const std::optional<long long> id = words.size() == 2 ? Number(words[0], INT_MIN, INT_MAX) : std::nullopt;
        const std::optional<long long> index = words.size() == 2 ? Number(words[1], 0, INT_MAX) : std::nullopt;
        if (!id || !index) {
            Fail(line, "'select' needs a list id and an entry index");
        }
        return ModalAnswer::Run([line, id = static_cast<int>(*id), index = static_cast<int>(*index)](Dialog& dialog) {
            QWidget* control = FindControl(dialog, id);
            auto* list = qobject_cast<QComboBox*>(control);
            if (list == nullptr) {
                Fail(line, (control == nullptr ? "no list " : "control is no drop-down list: ") + std::to_string(id) +
                               " on " + DescribeWhere(dialog));
            }
            // Number already refused a negative index, so only the upper end is checked here.
            if (index >= list->count()) {
                Fail(line, "list " + std::to_string(id) + " on " + DescribeWhere(dialog) + " has no entry " +
                               std::to_string(index) + " (it has " + std::to_string(list->count()) + ")");
            }
            // As the user's choice: the dialog hears CBN_SELCHANGE.
            list->setCurrentIndex(index);
            // setCurrentIndex alone does not emit activated, the signal Qt keeps for a user's own
            // choice, so it is emitted by hand.
            emit list->activated(index);
        });
    }
    if (verb == "wait") {
        const std::optional<long long> ms = words.size() == 1 ? Number(words[0], 0, INT_MAX) : std::nullopt;
        if (!ms) {
            Fail(line, "'wait' needs milliseconds, 0 to " + std::to_string(INT_MAX));
        }
        // The dialog's own loop runs on meanwhile, timers and posted
        // messages included, as while a user reads; the next line is taken
        // when it asks again.
        ModalAnswer later = ModalAnswer::Run([](Dialog&) {});
        // Example: 'wait 500' lets the dialog run on and asks for the next line after 500 ms.
        later.askAgainMs = static_cast<int>(*ms);
        return later;
    }
    if (verb == "tab") {
        const std::optional<long long> index = words.size() == 1 ? Number(words[0], 0, INT_MAX) : std::nullopt;
        if (!index) {
            Fail(line, "'tab' needs a page index");
        }
        return ModalAnswer::Run([line, index = static_cast<int>(*index)](Dialog& dialog) {
            // Only the first QTabBar found under the dialog's widget is used; tabs count from 0.
            auto* tabs = dialog.widget() != nullptr ? dialog.widget()->findChild<QTabBar*>() : nullptr;
            if (tabs == nullptr || index >= tabs->count()) {
                Fail(line, DescribeWhere(dialog) + " has no tab " + std::to_string(index));
            }
            tabs->setCurrentIndex(index);
        });
    }
    // Any verb not matched above ends the run here.
    Fail(line, "unknown verb '" + verb + "'");
}

ModalHook* ScriptHookFromEnvironment() {
    // Initialised on the first call only; every later call returns the same pointer, null
    // included.
    static ModalHook* const hook = []() -> ModalHook* {
        const char* path = std::getenv("QZ_UI_SCRIPT");
        // An unset or empty variable means no script and no hook.
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        // A function static, so the script is read on the first call and the hook lives until the
        // program exits.
        static ScriptHook script{std::filesystem::path(path)};
        return &script;
    }();
    return hook;
}

}  // namespace ui::detail
