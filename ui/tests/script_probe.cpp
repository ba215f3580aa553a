// Run by the tests as a subprocess.
//   ui_script_probe init          prints InitGui()'s result
//   ui_script_probe script        asks every kind of modal, printing each answer
//   ui_script_probe verbs <ms>    a wizard whose page A enables its button <ms>
//                                 after it shows (-1: never), for typing, the
//                                 system menu and clicks
//   ui_script_probe busy <ms>     a wizard whose Cancel is disabled for <ms>
//                                 after it shows (-1: for good), as while a
//                                 page works or waits for its user
//   ui_script_probe nested        dialog 201, which opens dialog 219 20 ms
//                                 after it shows, printing what each ended with
//   ui_script_probe selfend       dialog 201, which ends itself with 7 200 ms
//                                 after it shows, then an OK/Cancel box
//   ui_script_probe teardown      a thread posts to a window and asks for its
//                                 repaint without a pause while the
//                                 application goes away under it
//   ui_script_probe workers       a session during which Qt's thread pool
//                                 (which its painting uses) runs work, one of
//                                 its workers slow to end; prints how many
//                                 workers are left once the session has ended
// All but the first answer from QZ_UI_SCRIPT.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ui/hooks.h"

#include "platform/resources.h"
#include "platform/text.h"
#include "ui/ui.h"

namespace {

// Button 3 ends it with 3, noting the modifier keys held for the click.
class ProbeDialog : public ui::Dialog {
public:
    ProbeDialog() : Dialog(qz::res::ThisModule(), 201) {
        OnCommand(3, ui::BN_CLICKED, [this] {
            keys = std::string(ui::GetKeyState(ui::VK_CONTROL) < 0 ? " ctrl" : "") +
                   (ui::GetKeyState(ui::VK_SHIFT) < 0 ? " shift" : "");
            EndDialog(3);
        });
    }
    std::string keys;
};

// List 1003 of three entries; notes the choices made and whether they came
// 50 ms or more after the dialog showed.
class ChoiceDialog : public ui::Dialog {
public:
    ChoiceDialog() : Dialog(qz::res::ThisModule(), 219) {
        OnCommand(1003, ui::CBN_SELCHANGE, [this] {
            ++changes;
            late = shown.elapsed() >= 50;
        });
    }
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        ui::ComboBox list(GetDlgItem(1003).widget());
        for (const char16_t* entry : {u"A", u"B", u"C"}) list.AddString(entry);
        list.SetCurSel(0);
        shown.start();
        return true;
    }
    void OnOK() override {
        chosen = ui::ComboBox(GetDlgItem(1003).widget()).GetCurSel();
        Dialog::OnOK();
    }
    QElapsedTimer shown;
    int changes = 0;
    int chosen = -1;
    bool late = false;
};

// Dialog 201 that does `then` once, `ms` after it shows (from its timer).
class TimedDialog : public ui::Dialog {
public:
    TimedDialog(ui::UINT ms, std::function<void(TimedDialog&)> then)
        : Dialog(qz::res::ThisModule(), 201), ms_(ms), then_(std::move(then)) {
        OnMessage(ui::WM_TIMER, [this](ui::WPARAM, ui::LPARAM) {
            KillTimer(1);
            then_(*this);
            return 0;
        });
    }
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        SetTimer(1, ms_);
        return true;
    }

private:
    ui::UINT ms_;
    std::function<void(TimedDialog&)> then_;
};

// Two pages (templates 211, 212); button 1001 notes its page and the keys held.
class ProbePage : public ui::PropertyPage {
public:
    ProbePage(std::uint16_t id, std::string& keys) : PropertyPage(qz::res::ThisModule(), id) {
        OnCommand(1001, ui::BN_CLICKED, [&keys, id] {
            keys = std::to_string(id) + (ui::GetKeyState(ui::VK_SHIFT) < 0 ? " shift" : " none");
        });
    }
};

class ProbeSheet : public ui::WizardSheet {
public:
    ProbeSheet() : WizardSheet(qz::res::ThisModule(), u"Probe") {
        AddPage(&a_);
        AddPage(&b_);
    }
    std::string keys;

private:
    ProbePage a_{211, keys};
    ProbePage b_{212, keys};
};

// Page A or B of VerbSheet: edit 1000, whose changes it counts and where it
// swallows the key Q as a dialog may; button 1001 prints the edit's text,
// enabled `enableMs` after the page shows (-1: never).
class VerbPage : public ui::PropertyPage {
public:
    VerbPage(std::uint16_t id, int enableMs) : PropertyPage(qz::res::ThisModule(), id), enableMs_(enableMs) {
        OnCommand(1000, ui::EN_CHANGE, [this] { ++changes_; });
        OnCommand(1001, ui::BN_CLICKED, [this, id] {
            std::printf("pressed %d: '%s', %d changes\n", id, qz::Utf16ToUtf8(GetDlgItem(1000).GetWindowText()).c_str(),
                        changes_);
        });
        OnMessage(ui::WM_TIMER, [this](ui::WPARAM, ui::LPARAM) {
            KillTimer(1);
            GetDlgItem(1001).EnableWindow(true);
            return 0;
        });
    }
    bool OnSetActive() override {
        if (enableMs_ != 0) {
            GetDlgItem(1001).EnableWindow(false);
            if (enableMs_ > 0) SetTimer(1, static_cast<ui::UINT>(enableMs_));
        }
        return PropertyPage::OnSetActive();
    }
    bool PreTranslateMessage(ui::UINT message, ui::WPARAM key, ui::LPARAM) override {
        return message == ui::WM_KEYDOWN && key == 'Q';
    }

private:
    int enableMs_;
    int changes_ = 0;
};

// Its system menu's entry 40 shows a box and prints the answer.
class VerbSheet : public ui::WizardSheet {
public:
    explicit VerbSheet(int enableMs) : WizardSheet(qz::res::ThisModule(), u"Verbs"), a_(211, enableMs), b_(212, 0) {
        AddPage(&a_);
        AddPage(&b_);
        OnSysCommandRange(40, 40, [this](ui::UINT) {
            std::printf("about %d\n", ui::MessageBox(this, u"Probe 1.0\nAll rights reserved.", u"About", ui::MB_OK));
        });
    }
    bool OnInitDialog() override {
        WizardSheet::OnInitDialog();
        GetSystemMenu().AppendMenu(ui::MF_SEPARATOR);
        GetSystemMenu().AppendMenu(ui::MF_STRING, 40, u"About...");
        return true;
    }

private:
    VerbPage a_;
    VerbPage b_;
};

// Cancel disabled from the first page on, enabled again `enableMs` after the
// sheet shows (-1: never).
class BusySheet : public ui::WizardSheet {
public:
    explicit BusySheet(int enableMs) : WizardSheet(qz::res::ThisModule(), u"Busy"), enableMs_(enableMs) {
        AddPage(&a_);
        AddPage(&b_);
        OnMessage(ui::WM_TIMER, [this](ui::WPARAM, ui::LPARAM) {
            KillTimer(1);
            GetDlgItem(ui::IDCANCEL).EnableWindow(true);
            return 0;
        });
    }
    bool OnInitDialog() override {
        WizardSheet::OnInitDialog();
        GetDlgItem(ui::IDCANCEL).EnableWindow(false);
        if (enableMs_ >= 0) SetTimer(1, static_cast<ui::UINT>(enableMs_));
        return true;
    }

private:
    int enableMs_;
    std::string keys_;
    ProbePage a_{211, keys_};
    ProbePage b_{212, keys_};
};

// Prints what the posting thread saw: posts taken while the application ran,
// posts taken after it ended (none may be), posts refused after the end.
int Teardown() {
    std::atomic<bool> ended{false};
    std::atomic<bool> stop{false};
    std::atomic<int> before{0};
    std::atomic<int> takenAfter{0};
    std::atomic<int> refusedAfter{0};
    std::thread poster;
    {
        const ui::GuiSession gui;
        ProbeDialog dialog;
        if (gui.status() != ui::kGuiOk || !dialog.Create()) {
            return 2;
        }
        const ui::HWND hwnd = ui::HwndOf(dialog);
        poster = std::thread([&, hwnd] {
            while (!stop.load()) {
                const bool late = ended.load();
                const bool posted = ui::PostMessageW(hwnd, ui::WM_USER, 0, 0);
                const bool repaint = ui::InvalidateRect(hwnd, nullptr, true);
                for (const bool taken : {posted, repaint}) {
                    if (!late) {
                        before += taken ? 1 : 0;
                    } else if (taken) {
                        ++takenAfter;
                    } else {
                        ++refusedAfter;
                    }
                }
            }
        });
        QElapsedTimer clock;
        clock.start();
        while (before.load() < 200 && clock.elapsed() < 10000) {
            QCoreApplication::processEvents();
        }
        // The window, then the application go while the thread posts.
    }
    ended = true;
    QElapsedTimer clock;
    clock.start();
    while (refusedAfter.load() < 1000 && clock.elapsed() < 10000) {
        std::this_thread::yield();
    }
    stop = true;
    poster.join();
    std::printf("taken while it ran: %s\ntaken after the end: %d\nrefused after the end: %s\n",
                before.load() >= 200 ? "yes" : "no", takenAfter.load(), refusedAfter.load() >= 1000 ? "yes" : "no");
    return 0;
}

// The threads of this process that Qt's pool made, by their name.
int PoolWorkers() {
    int workers = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)") ++workers;
    }
    return workers;
}

int Workers() {
    static pthread_key_t slowEnd;
    {
        const ui::GuiSession gui;
        // Made after the application's own, so a worker that ran the task
        // spends half a second on its way out after the pool has let it go.
        pthread_key_create(&slowEnd, [](void*) { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
        QThreadPool::globalInstance()->start([] { pthread_setspecific(slowEnd, &slowEnd); });
        QThreadPool::globalInstance()->waitForDone();
        std::printf("pool workers during the session: %s\n", PoolWorkers() > 0 ? "yes" : "no");
    }
    std::printf("pool workers after the session: %d\n", PoolWorkers());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    if (std::strcmp(argv[1], "init") == 0) {
        std::printf("init %d\n", ui::InitGui());
        return 0;
    }
    if (std::strcmp(argv[1], "verbs") == 0 && argc == 3) {
        const ui::GuiSession gui;
        VerbSheet sheet(std::atoi(argv[2]));
        std::printf("wizard %d\n", sheet.DoModal());
        std::printf("after %d\n", ui::MessageBox(nullptr, u"More?", u"Again", ui::MB_OKCANCEL));
        std::fflush(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "busy") == 0 && argc == 3) {
        const ui::GuiSession gui;
        BusySheet sheet(std::atoi(argv[2]));
        std::printf("wizard %d\n", sheet.DoModal());
        std::fflush(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "teardown") == 0) {
        return Teardown();
    }
    if (std::strcmp(argv[1], "workers") == 0) {
        return Workers();
    }
    if (std::strcmp(argv[1], "nested") == 0) {
        const ui::GuiSession gui;
        int inner = -1;
        TimedDialog outer(20, [&inner](TimedDialog&) { inner = ChoiceDialog().DoModal(); });
        const int ended = outer.DoModal();
        std::printf("inner %d, outer %d\n", inner, ended);
        std::fflush(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "selfend") == 0) {
        const ui::GuiSession gui;
        TimedDialog dialog(200, [](TimedDialog& d) { d.EndDialog(7); });
        std::printf("dialog %d\n", dialog.DoModal());
        std::printf("box %d\n", ui::MessageBox(nullptr, u"Go on?", u"Box", ui::MB_OKCANCEL));
        std::fflush(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "script") != 0) {
        return 2;
    }
    const ui::GuiSession gui;
    std::printf("box %d\n", ui::MessageBox(nullptr, u"Save?", u"Box", ui::MB_YESNO | ui::MB_ICONQUESTION));
    ui::FileDialogParams params;
    params.open = false;
    params.filter = u"Trans File (*.ymtr)|*.ymtr|All Files (*.*)|*.*|";
    const auto file = ui::GetFileName(params);
    std::printf("file %s\n", file ? qz::Utf16ToUtf8(*file).c_str() : "none");
    const auto colour = ui::ChooseColour(nullptr, 0);
    if (colour) {
        std::printf("colour %u %u %u\n", ui::GetRValue(*colour), ui::GetGValue(*colour), ui::GetBValue(*colour));
    } else {
        std::printf("colour none\n");
    }
    params.filterIndex = 2;
    const auto failed = ui::GetFileName(params);
    std::printf("save %s %#x\n", failed ? "chosen" : "none", ui::CommDlgExtendedError());
    ProbeDialog dialog;
    const int result = dialog.DoModal();
    std::printf("dialog %d%s\n", result, dialog.keys.c_str());
    ChoiceDialog choice;
    const int chose = choice.DoModal();
    std::printf("choice %d: entry %d, %d change%s\n", chose, choice.chosen, choice.changes,
                choice.late ? ", late" : "");
    for (int i = 0; i < 2; ++i) {
        const auto folder = ui::BrowseForFolder(nullptr, u"Log folder", u"/tmp");
        std::printf("folder %s\n", folder ? qz::Utf16ToUtf8(*folder).c_str() : "none");
    }
    ProbeSheet sheet;
    const int ended = sheet.DoModal();
    std::printf("wizard %d, button %s\n", ended, sheet.keys.c_str());
    // The script has run out: cancelled, not waited for.
    std::printf("after %d\n", ui::MessageBox(nullptr, u"More?\nThe script has run out.", u"Again", ui::MB_OKCANCEL));
    std::fflush(stdout);
    return 0;
}
