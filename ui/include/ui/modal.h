// Message boxes and the common dialogs (open/save file, colour), and the
// one hook every modal goes through.
//
// Without a hook the real Qt dialogs run (non-native file dialogs). Tests
// install a hook that records every request and answers from a queue
// (ui_testing's ModalQueue). A program run with QZ_UI_SCRIPT=<file> answers
// from that file, one line per answer, read in order. Every modal takes the
// next line when it asks: a message box takes the next answer line, so a
// script answers each box where it comes.
//   ok | cancel | yes | no       a button of a box, in its own terms (ok on a Yes/No box is
//                                Yes, on a Retry/Cancel box Retry; cancel is the box's close:
//                                No on a Yes/No box, OK on an OK-only box); a button the box
//                                lacks is refused. A dialog ends with ok or cancel, with yes
//                                or no where it has that button; on a wizard sheet ok acts
//                                as Enter and cancel as Esc; cancel cancels a file, folder
//                                or colour dialog
//   file <path>                  an open or save file dialog's choice
//   folder <path>                a folder dialog's choice
//   colour <r> <g> <b>           a colour dialog's choice, each 0 to 255
//   grab <png>                   saves a picture of the current dialog (not an answer)
//   click <id> [ctrl] [shift]    clicks control <id> of the current dialog, with those keys
//                                held for the click (GetKeyState): a button is pressed, an
//                                edit takes the focus as by Tab (its text selected), another
//                                control a mouse click at its centre; on a wizard sheet the active page and its child
//                                dialogs first, then the sheet's buttons (not an answer)
//   type <text>                  types the text into the control that has the focus, one
//                                key per character as the user's keys (not an answer)
//   sysmenu <id>                 chooses command <id> of the current dialog's system menu;
//                                a box it opens takes the next line (not an answer)
//   select <list id> <index>     chooses entry <index> of a drop-down list as the user does
//   wait <ms>                    lets the dialog run that long (not an answer)
//   tab <n>                      selects page n of the current property sheet (not an answer)
//   fail <code>                  a file or colour dialog fails with that extended error
//                                (0x... or decimal)
// Blank lines and lines starting with '#' are skipped. A modal that the
// script has no answer for (the script has run out) is cancelled and named
// on stderr; a message box is printed whole there: caption, text and buttons.
// A click waits up to 2 s, the dialog running, for its control to be there,
// shown and enabled (a wizard enables its buttons a moment after its page
// shows). While a modal opened inside a dialog runs, that dialog takes no
// line: its waits and waiting clicks go on once the inner modal has ended.
// Every line is carried out or the run ends at once with exit status 3, the
// line's number, its text and why on stderr (and in the log): an unknown
// verb, a missing, unreadable or out-of-range argument, a line that is not
// UTF-8, a line the asking modal does not take, a control, list, entry or
// tab that is not there (a click: still not there, shown and enabled after
// 2 s, or its dialog ended first), a type with no control focused, a sysmenu
// command the menu lacks, a picture that cannot be written. A script that
// cannot be read ends the run likewise, when the program makes its
// application.
// With QZ_UI_SCRIPT_LOG=<file>, every message box (caption, text, buttons)
// and every wizard page shown (template id, caption) is appended to that
// file as it comes, answered or not, and a failing line too; a log that
// cannot be opened or written ends the run with exit status 3.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/types.h"
#include "ui/wnd.h"

namespace ui {

class Dialog;

enum class ModalKind { MessageBox, OpenFile, SaveFile, Colour, Dialog, Folder };

struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    Wnd owner;                // null when unowned
    std::u16string caption;   // box caption, file or folder dialog title, dialog caption
    std::u16string text;      // box text; file dialogs: the initial file name; folder: the start folder
    UINT type = 0;            // message boxes: MB_* flags; file dialogs: OFN_* flags
    UINT icon = 0;            // message boxes: type & MB_ICONMASK
    std::vector<std::u16string> filters;  // file dialogs: Qt filters "Name (*.a *.b)"
    std::u16string defaultExt;            // file dialogs: without the dot
    int filterIndex = 1;                  // file dialogs: the filter chosen first, from 1
    COLORREF colour = 0;                  // colour dialog: the initial colour
    Dialog* dialog = nullptr;             // ModalKind::Dialog: the running dialog
    // ModalKind::Dialog: which modal run of the process this is, from 1; the
    // same in every request of one run, new for each DoModal (two dialogs
    // opened one after another at one address differ in it alone).
    std::uint64_t opening = 0;
};

struct ModalAnswer {
    enum class Kind { Button, File, Colour, Cancel, Run, Fail };
    Kind kind = Kind::Cancel;
    int button = IDCANCEL;                 // Button: IDOK, IDYES ... (dialogs: EndDialog's result)
    std::u16string path;                   // File: a file dialog's file or a folder dialog's folder
    COLORREF colour = 0;                   // Colour
    std::function<void(Dialog&)> run;      // Run: acts on a running dialog (not an answer)
    std::uint32_t error = 0;               // Fail: the common dialog's extended error
    int askAgainMs = 0;                    // Run: how long the dialog runs on before it asks again
                                           // (0: once what the action posted has run)

    static ModalAnswer Ok() { return {Kind::Button, IDOK, {}, 0, {}}; }
    static ModalAnswer Cancel() { return {Kind::Cancel, IDCANCEL, {}, 0, {}}; }
    static ModalAnswer Button(int id) { return {Kind::Button, id, {}, 0, {}}; }
    static ModalAnswer File(std::u16string path) { return {Kind::File, IDOK, std::move(path), 0, {}}; }
    static ModalAnswer Colour(COLORREF c) { return {Kind::Colour, IDOK, {}, c, {}}; }
    static ModalAnswer Run(std::function<void(Dialog&)> f) {
        return {Kind::Run, 0, {}, 0, std::move(f)};
    }
    static ModalAnswer Fail(std::uint32_t code) { return {Kind::Fail, IDCANCEL, {}, 0, {}, code}; }
};

// Answers modals in place of the user.
//
// Message boxes and common dialogs: Answer is asked once; std::nullopt lets
// the real dialog run. Dialogs (DoModal): once the modal loop runs, Answer
// is asked again and again while the dialog stays open: Run answers are
// carried out inside the loop, Button ends it with EndDialog(button), Cancel
// with EndDialog(IDCANCEL); std::nullopt leaves the dialog to the user.
class ModalHook {
public:
    virtual ~ModalHook() = default;
    virtual std::optional<ModalAnswer> Answer(const ModalRequest& request) = 0;
};

// Installs the hook (null: none); returns the previous one. The hook must
// outlive its installation.
ModalHook* SetModalHook(ModalHook* hook);
// The installed hook; when none is installed and QZ_UI_SCRIPT is set, the
// script's hook.
ModalHook* GetModalHook();

// A message box; returns the button chosen (IDOK ...), IDCANCEL when closed,
// 0 when no box can be shown.
int MessageBox(const Wnd* owner, std::u16string_view text, std::u16string_view caption,
               UINT type = MB_OK);

struct FileDialogParams {
    bool open = true;              // false: Save As
    const Wnd* owner = nullptr;
    std::u16string title;          // empty: "Open" / "Save As"
    std::u16string fileName;       // initial name or path
    std::u16string defaultExt;     // appended to a name without extension; a leading '.' is dropped
    std::u16string filter;         // "Text (*.txt)|*.txt|All files (*.*)|*.*||"
    int filterIndex = 1;           // the pair chosen first, from 1 (0 counts as 1)
    std::uint32_t flags = 0;       // OFN_*: OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST ... honoured
    // Runs once with the file dialog's window after it is made and before it
    // shows. With it set the dialog is made before a modal hook is asked, so
    // it runs (on a dialog never shown) when the hook answers too.
    std::function<void(const Wnd& dialog)> onInit;
};

// The chosen path, or std::nullopt when cancelled or nothing can be shown.
std::optional<std::u16string> GetFileName(const FileDialogParams& params);

// The extended error of this thread's last file or colour dialog: 0 when it
// was answered or cancelled, else the code it failed with (CDERR_*, FNERR_*).
std::uint32_t CommDlgExtendedError();

// A folder chosen in a dialog that shows folders only, titled `title`, opened
// at `startFolder` (empty: the current directory); std::nullopt when
// cancelled or nothing can be shown. A hook answers it with a File answer.
std::optional<std::u16string> BrowseForFolder(const Wnd* owner, std::u16string_view title,
                                              std::u16string_view startFolder);

// The chosen colour, or std::nullopt when cancelled.
std::optional<COLORREF> ChooseColour(const Wnd* owner, COLORREF initial, std::uint32_t flags = 0);

// Turns an MFC filter string "a|b|c|d||" into Qt filters: each pair's
// patterns, ';'-separated, become "a (b1 b2)" (a name that already ends with
// its pattern list is kept as it is).
std::vector<std::u16string> QtFilters(std::u16string_view mfcFilter);

}  // namespace ui
