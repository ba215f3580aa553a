// Modal plain-procedure dialogs, topmost windows, the ANSI Save As record and
// the process's message-box entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/messagebox.h"
#include "platform/resources.h"
#include "platform/winerror.h"
#include "ui/app.h"
#include "ui/commdlg.h"
#include "ui/dialogbox.h"
#include "ui/ui.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::HWND;
using ui::ModalAnswer;
using ui::ModalKind;
using ui::testing::Modals;

// Template resource id of the notice dialog; the hook reports its caption as Notice.
constexpr std::uint16_t kNotice = 202;
// Id of the control that the procedure fills with the text passed as the init parameter.
constexpr int kText = 1000;

// What the procedure saw and did.
struct Seen {
    // Handle the procedure got in WM_INITDIALOG, kept to show that it is stale once the run ends.
    HWND dialog = nullptr;
    ui::LPARAM initParam = 0;
    std::vector<int> commands;
    // When set, the procedure ends the dialog with 42 inside WM_INITDIALOG.
    bool endInInit = false;
};

// Returns 1 only for WM_COMMAND, which it handles; every other message returns 0.
ui::INT_PTR NoticeProc(Seen& seen, HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) {
    switch (m) {
        case ui::WM_INITDIALOG: {
            seen.dialog = h;
            seen.initParam = l;
            // The LPARAM is the char16_t text pointer that RunNotice passed in, so that text must
            // outlive the run.
            ui::SetDlgItemTextW(h, kText, reinterpret_cast<const char16_t*>(l));
            ui::Rect r;
            ui::GetWindowRect(h, &r);
            // The window is placed topmost at (40, 30), keeping the width and height read from
            // GetWindowRect, so only position and z-order change.
            ui::SetWindowPos(h, ui::HWND_TOPMOST, 40, 30, r.Width(), r.Height(), 0);
            ui::BringWindowToTop(h);
            ui::SetActiveWindow(h);
            ui::SetFocus(h);
            // Ending here makes DialogBoxParam return 42 without a modal loop.
            if (seen.endInInit) ui::EndDialog(h, 42);
            return 0;
        }
        case ui::WM_COMMAND: {
            // The low word of wParam is the control id; only OK and Cancel end the run, each with
            // its own id as the result.
            const int id = ui::LoWord(w);
            seen.commands.push_back(id);
            if (id == ui::IDOK || id == ui::IDCANCEL) ui::EndDialog(h, id);
            return 1;
        }
        default: return 0;
    }
}

// The lambda adapts the four-argument procedure to NoticeProc with seen bound, and the text
// pointer travels as the init parameter.
ui::INT_PTR RunNotice(Seen& seen, const char16_t* text, HWND owner = nullptr) {
    return ui::DialogBoxParam(
        qz::res::ThisModule(), kNotice, owner,
        [&seen](HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) { return NoticeProc(seen, h, m, w, l); },
        reinterpret_cast<ui::LPARAM>(text));
}

TEST(DialogBoxParam, ProcedureGetsParamCommandsAndEndsTheRun) {
    Seen seen;
    std::u16string text;
    ui::LONG_PTR exStyle = 0;
    bool staysOnTop = false;
    bool appModal = false;
    ui::Rect placed;
    ui::testing::WhenModal([&](ui::Dialog& d) {
        text = d.GetDlgItem(kText).GetWindowText();
        // Everything is read while the loop runs, because the handle is stale once the run
        // returns.
        exStyle = ui::GetWindowLongPtrW(ui::HwndOf(d), ui::GWL_EXSTYLE);
        staysOnTop = d.widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        appModal = d.widget()->windowModality() == Qt::ApplicationModal;
        placed = d.GetWindowRect();
        ui::testing::Click(d.GetDlgItem(ui::IDOK));
    });
    static const char16_t kShown[] = u"Saved elsewhere.";
    EXPECT_EQ(RunNotice(seen, kShown), ui::IDOK);
    EXPECT_EQ(seen.initParam, reinterpret_cast<ui::LPARAM>(kShown));
    EXPECT_EQ(text, u"Saved elsewhere.");
    // The topmost request shows as WS_EX_TOPMOST and as the stay-on-top hint, and the run is
    // application-modal.
    EXPECT_NE(exStyle & ui::WS_EX_TOPMOST, 0);
    EXPECT_TRUE(staysOnTop);
    EXPECT_TRUE(appModal);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(seen.commands, std::vector<int>{ui::IDOK});
    // The run is over: the handle is stale and EndDialog refuses it.
    EXPECT_FALSE(ui::IsWindow(seen.dialog));
    EXPECT_FALSE(ui::EndDialog(seen.dialog, 1));
}

TEST(DialogBoxParam, EscapeComesToTheProcedureAsCancel) {
    Seen seen;
    // Esc reaches the procedure as a WM_COMMAND with IDCANCEL, and the procedure's own EndDialog
    // gives the result.
    ui::testing::WhenModal([](ui::Dialog& d) { ui::testing::KeyClick(d, ui::VK_ESCAPE); });
    EXPECT_EQ(RunNotice(seen, u"x"), ui::IDCANCEL);
    EXPECT_EQ(seen.commands, std::vector<int>{ui::IDCANCEL});
}

TEST(DialogBoxParam, EndDialogDuringInitialisationEndsBeforeTheLoop) {
    Seen seen;
    seen.endInInit = true;
    EXPECT_EQ(RunNotice(seen, u"x"), 42);
    EXPECT_TRUE(Modals().Records().empty());  // never ran modally
}

TEST(DialogBoxParam, OwnerAndHookButton) {
    QWidget owner;
    owner.show();
    Seen seen;
    ui::Wnd seenOwner;
    ui::testing::WhenModal([&](ui::Dialog& d) { seenOwner = d.GetParent(); });
    // The queued answer ends the run with button 7 while the WhenModal callback still sees the
    // dialog; the owner handle passed in becomes the dialog's parent.
    ui::testing::Answer(ModalAnswer::Button(7));
    EXPECT_EQ(RunNotice(seen, u"x", ui::HwndOf(ui::Wnd(&owner))), 7);
    EXPECT_EQ(seenOwner.widget(), &owner);
    EXPECT_EQ(Modals().Records().at(0).kind, ModalKind::Dialog);
    EXPECT_EQ(Modals().Records().at(0).caption, u"Notice");
}

TEST(DialogBoxParam, RefusesWhatCannotRun) {
    Seen seen;
    // Resource 999 does not exist and a null procedure cannot run, so both give -1.
    EXPECT_EQ(ui::DialogBoxParam(qz::res::ThisModule(), 999, nullptr,
                                 [](HWND, ui::UINT, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR { return 0; }, 0),
              -1);
    EXPECT_EQ(ui::DialogBoxParam(qz::res::ThisModule(), kNotice, nullptr, nullptr, 0), -1);
    // The last error is cleared first, so the check below shows that EndDialog on a null handle
    // set ERROR_INVALID_WINDOW_HANDLE itself.
    win::SetLastError(0);
    EXPECT_FALSE(ui::EndDialog(nullptr, 1));
    EXPECT_EQ(win::GetLastError(), ui::ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(ui::SetDlgItemTextW(nullptr, kText, u"x"));
    EXPECT_FALSE(ui::BringWindowToTop(nullptr));
    EXPECT_FALSE(ui::SetForegroundWindow(nullptr));
    EXPECT_EQ(ui::SetFocus(nullptr), nullptr);
}

TEST(TopmostWindows, NoTopmostTakesItBackAndKeepsVisibility) {
    QWidget w;
    w.resize(300, 120);
    w.show();
    const HWND h = ui::HwndOf(ui::Wnd(&w));
    // With SWP_NOMOVE and SWP_NOSIZE only the z-order changes: HWND_TOPMOST sets the stay-on-top
    // hint and WS_EX_TOPMOST, and the widget stays visible.
    ASSERT_TRUE(ui::SetWindowPos(h, ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui::GetWindowLongPtrW(h, ui::GWL_EXSTYLE) & ui::WS_EX_TOPMOST, ui::WS_EX_TOPMOST);
    ASSERT_TRUE(ui::SetWindowPos(h, ui::HWND_NOTOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(ui::GetWindowLongPtrW(h, ui::GWL_EXSTYLE) & ui::WS_EX_TOPMOST, 0);
    EXPECT_TRUE(w.isVisible());
    // SWP_NOZORDER leaves the hint alone.
    ui::SetWindowPos(h, ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(TopmostWindows, DesktopRectangleCanBeSetForTests) {
    const ui::Rect desktop{0, 0, 1920, 1080};
    // The test rectangle replaces the desktop until nullptr restores it; afterwards GetDesktopRect
    // and GetDesktopWindowRect must agree.
    ui::SetDesktopRectForTesting(&desktop);
    ui::Rect r;
    EXPECT_TRUE(ui::GetDesktopWindowRect(&r));
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1080);
    ui::SetDesktopRectForTesting(nullptr);
    EXPECT_EQ(ui::GetDesktopRect().right, ui::GetDesktopWindowRect(&r) ? r.right : -1);
}

// The real box, no hook: a system-modal one is application-modal and on top.
TEST(SystemModalBox, RealBoxIsApplicationModalAndOnTop) {
    // The hook is removed so the real message box shows, then restored afterwards; the timer below
    // answers the box in place of a user.
    ui::ModalHook* previous = ui::SetModalHook(nullptr);
    bool onTop = false;
    bool appModal = false;
    bool seen = false;
    QTimer poll;
    // Polls every 10 ms for the active modal QMessageBox, inspects it once, then closes it with Ok
    // so MessageBox returns.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen) return;
        seen = true;
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        appModal = box->windowModality() == Qt::ApplicationModal;
        box->done(QMessageBox::Ok);
    });
    poll.start(10);
    const int answer = ui::MessageBox(nullptr, u"Spooler Error(-401)", u"QZ Printer Driver",
                                      ui::MB_SYSTEMMODAL | ui::MB_ICONERROR);
    poll.stop();
    ui::SetModalHook(previous);
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, ui::IDOK);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(appModal);
}

// ---- GetSaveFileNameA --------------------------------------------------------------------

struct HookSeen {
    // The other fields keep only the last call, while calls counts all of them.
    int calls = 0;
    ui::UINT message = 0;
    ui::LPARAM lParam = 0;
    HWND child = nullptr;
    HWND parent = nullptr;
    bool parentIsTopLevel = false;
};
// This is global because the hook is a plain function with no context; each SaveAsRecord points it
// at its own HookSeen and clears it on destruction.
HookSeen* hookSeen = nullptr;

ui::UINT_PTR RecordingHook(HWND h, ui::UINT m, ui::WPARAM, ui::LPARAM l) {
    ++hookSeen->calls;
    hookSeen->message = m;
    hookSeen->lParam = l;
    hookSeen->child = h;
    hookSeen->parent = ui::GetParent(h);
    // True when the dialog's root window is the hook window's direct parent.
    hookSeen->parentIsTopLevel = ui::GetRootWindow(h) == hookSeen->parent;
    return 0;
}

// Description and pattern strings alternate, each ending in NUL, with an empty string at the end.
// The third description has no pattern and is reported with (*) added.
constexpr char kFilter[] = "QZK8F Print File (*.ymk8f)\0*.ymk8f\0QZK8 Print File (*.ymk8)\0*.ymk8\0All Files\0*.*\0";

// One record as the messenger fills it, with the hook recording into `seen`.
struct SaveAsRecord {
    // The 32768 bytes start with the initial name offered to the dialog; on cancel or failure they
    // must stay as they are.
    std::vector<char> buffer = std::vector<char>(32768, '\0');
    ui::OPENFILENAMEA ofn;
    HookSeen seen;

    SaveAsRecord() {
        hookSeen = &seen;
        std::strcpy(buffer.data(), "shirt.ymk8f");
        ofn.lpstrFilter = kFilter;
        // Filter index 2 passes through to the request unchanged.
        ofn.nFilterIndex = 2;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<std::uint32_t>(buffer.size());
        ofn.lpstrDefExt = "ymk8";
        ofn.Flags = 0x88002E;
        ofn.lpfnHook = RecordingHook;
    }
    // Copies are deleted because hookSeen points into this object, and the destructor drops that
    // pointer.
    ~SaveAsRecord() { hookSeen = nullptr; }
    SaveAsRecord(const SaveAsRecord&) = delete;
    SaveAsRecord& operator=(const SaveAsRecord&) = delete;
};

struct SaveAsFixture : ::testing::Test, SaveAsRecord {};

TEST_F(SaveAsFixture, RecordReachesTheDialogAndTheHookRunsOnce) {
    ui::testing::Answer(ModalAnswer::File(u"/tmp/out/caf\u00e9.v1.ymk8f"));
    ASSERT_TRUE(ui::GetSaveFileNameA(&ofn));
    EXPECT_EQ(ui::CommDlgExtendedError(), 0u);
    // The answer is converted to the ANSI code page, where the accented letter takes one byte.
    EXPECT_STREQ(buffer.data(), "/tmp/out/caf\xe9.v1.ymk8f");
    // nFileOffset 9 is the length of "/tmp/out/", and nFileExtension 17 is 9 + 8 for "café.v1.",
    // the index just after the last dot.
    EXPECT_EQ(ofn.nFileOffset, 9);
    EXPECT_EQ(ofn.nFileExtension, 17);
    const ui::ModalRequest& asked = Modals().Records().at(0);
    EXPECT_EQ(asked.kind, ModalKind::SaveFile);
    EXPECT_EQ(asked.text, u"shirt.ymk8f");
    EXPECT_EQ(asked.defaultExt, u"ymk8");
    EXPECT_EQ(asked.type, 0x88002Eu);
    EXPECT_EQ(asked.filterIndex, 2);
    EXPECT_EQ(asked.filters, (std::vector<std::u16string>{u"QZK8F Print File (*.ymk8f)", u"QZK8 Print File (*.ymk8)",
                                                          u"All Files (*)"}));
    // The hook ran once, with WM_INITDIALOG and the record's address as lParam, on a child window
    // whose parent is the top-level dialog.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.message, ui::WM_INITDIALOG);
    EXPECT_EQ(seen.lParam, reinterpret_cast<ui::LPARAM>(&ofn));
    EXPECT_NE(seen.parent, nullptr);
    EXPECT_TRUE(seen.parentIsTopLevel);
}

// A root whose folder has letters outside the code page: a place under it is
// named from drive C:, which the file functions read back as the root.
TEST_F(SaveAsFixture, APlaceUnderARootWithLettersOutsideTheCodePageIsNamedFromDriveC) {
    // QZ_ROOT is saved and then restored before any assertion, so a failing check cannot leave it
    // changed.
    const char* previous = std::getenv("QZ_ROOT");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("QZ_ROOT", "/qz-never-made/a\xE6\x97\xA5\xE6\x9C\xAC" "b", 1);
    ui::testing::Answer(ModalAnswer::File(u"/qz-never-made/a\u65e5\u672cb/demo/shirt.v1.ymk8f"));
    const bool chosen = ui::GetSaveFileNameA(&ofn);
    if (previous != nullptr) {
        setenv("QZ_ROOT", kept.c_str(), 1);
    } else {
        unsetenv("QZ_ROOT");
    }
    ASSERT_TRUE(chosen);
    EXPECT_STREQ(buffer.data(), "C:\\demo\\shirt.v1.ymk8f");
    // In C:\demo\shirt.v1.ymk8f the name starts after 8 characters and the extension after 17.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 17);
}

TEST_F(SaveAsFixture, HookOnlyWithTheFlag) {
    // Without OFN_ENABLEHOOK the hook is not called, even though lpfnHook is set.
    ofn.Flags &= ~ui::OFN_ENABLEHOOK;
    ui::testing::Answer(ModalAnswer::Cancel());
    EXPECT_FALSE(ui::GetSaveFileNameA(&ofn));
    EXPECT_EQ(ui::CommDlgExtendedError(), 0u);  // a cancel
    EXPECT_EQ(seen.calls, 0);
    EXPECT_STREQ(buffer.data(), "shirt.ymk8f");  // untouched
}

// A modal hook that leaves the dialog to the user: the real dialog runs, and
// the record's hook still runs once, on it.
TEST_F(SaveAsFixture, RealDialogRunsTheHookOnce) {
    // Returning no answer makes the real file dialog run.
    struct PassOn final : ui::ModalHook {
        std::optional<ModalAnswer> Answer(const ui::ModalRequest&) override { return std::nullopt; }
    } passOn;
    ui::ModalHook* previous = ui::SetModalHook(&passOn);
    bool shown = false;
    bool fileDialog = false;
    QTimer poll;
    // Polls for the active modal dialog, checks that it is a QFileDialog and rejects it, which
    // counts as a cancel with no extended error.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d != nullptr && !shown) {
            shown = true;
            fileDialog = d->inherits("QFileDialog");
            d->reject();
        }
    });
    poll.start(10);
    const bool chosen = ui::GetSaveFileNameA(&ofn);
    poll.stop();
    ui::SetModalHook(previous);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(ui::CommDlgExtendedError(), 0u);
    // The record's hook still ran once, on the real dialog.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(fileDialog);
}

TEST(SaveAsRecordErrors, FailuresGiveTheirExtendedError) {
    struct Case {
        const char* what;
        std::function<void(SaveAsRecord&)> setUp;
        std::optional<ModalAnswer> answer;
        std::uint32_t error;
    };
    // Each case fails with its own extended error. "/tmp/out/shirt.ymk8f" is 20 characters and
    // does not fit nMaxFile 12, and the non-ANSI path has letters with no code-page form. In every
    // case the buffer keeps the initial name.
    const Case cases[] = {
        {"struct size", [](SaveAsRecord& f) { f.ofn.lStructSize = 12; }, std::nullopt, ui::CDERR_STRUCTSIZE},
        {"no buffer", [](SaveAsRecord& f) { f.ofn.lpstrFile = nullptr; }, std::nullopt, ui::CDERR_INITIALIZATION},
        {"path too long", [](SaveAsRecord& f) { f.ofn.nMaxFile = 12; }, ModalAnswer::File(u"/tmp/out/shirt.ymk8f"),
         ui::FNERR_BUFFERTOOSMALL},
        {"not ANSI", [](SaveAsRecord&) {}, ModalAnswer::File(u"/tmp/\u30b7\u30e3\u30c4.ymk8f"),
         ui::FNERR_INVALIDFILENAME},
        {"hook fails", [](SaveAsRecord&) {}, ModalAnswer::Fail(0x3003), 0x3003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record per case keeps one case's setup from leaking into the next and repoints
        // hookSeen.
        SaveAsRecord f;
        c.setUp(f);
        if (c.answer) ui::testing::Answer(*c.answer);
        EXPECT_FALSE(ui::GetSaveFileNameA(&f.ofn));
        EXPECT_EQ(ui::CommDlgExtendedError(), c.error);
        EXPECT_STREQ(f.buffer.data(), "shirt.ymk8f");
    }
}

// ---- The message-box entry ---------------------------------------------------------------

TEST(MessageBoxEntry, PlatformCallsShowTheLayersBox) {
    QWidget owner;
    owner.show();
    ui::testing::Answer(ModalAnswer::Button(ui::IDYES));
    // The platform MessageBoxW goes to the layer's box, so the hook sees a MessageBox request with
    // the same text, caption and owner, and its IDYES comes back.
    const int answer = win::MessageBoxW(ui::HwndOf(ui::Wnd(&owner)), u"Ink low", u"QZ Printer Driver",
                                        win::MB_SYSTEMMODAL | win::MB_ICONERROR | ui::MB_YESNO);
    EXPECT_EQ(answer, ui::IDYES);
    const ui::ModalRequest& box = Modals().Records().at(0);
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_EQ(box.text, u"Ink low");
    EXPECT_EQ(box.caption, u"QZ Printer Driver");
    EXPECT_EQ(box.type, 0x1014u);
    EXPECT_EQ(box.owner.widget(), &owner);
}

TEST(MessageBoxEntry, OffTheGuiThreadTheTextGoesToStandardError) {
    int answer = 0;
    ::testing::internal::CaptureStderr();
    // Off the GUI thread no box is shown and no hook is asked. The caption and the text, with its
    // newline turned into a space, go to standard error, and the answer is IDOK_ANSWER.
    std::thread([&] { answer = win::MessageBoxW(nullptr, u"two\nlines", u"Caption", win::MB_OK); }).join();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, win::IDOK_ANSWER);
    EXPECT_NE(err.find("Caption: two lines\n"), std::string::npos);
    EXPECT_TRUE(Modals().Records().empty());
}

TEST(MessageBoxEntry, LayerEntryIsInstalledAndCanBeReplaced) {
    // ReplaceMessageBoxEntry returns the entry it replaces; the layer had installed one, so it is
    // non-empty.
    qz::MessageBoxEntry layer = qz::ReplaceMessageBoxEntry(
        [](void*, std::u16string_view, std::u16string_view, std::uint32_t) { return 9; });
    EXPECT_TRUE(static_cast<bool>(layer));
    EXPECT_EQ(win::MessageBoxW(nullptr, u"t", u"c", 0), 9);
    // Putting the old entry back restores the hooked box, which answers IDOK.
    qz::ReplaceMessageBoxEntry(std::move(layer));
    ui::testing::Answer(ModalAnswer::Ok());
    EXPECT_EQ(win::MessageBoxW(nullptr, u"t", u"c", 0), ui::IDOK);
}

}  // namespace
