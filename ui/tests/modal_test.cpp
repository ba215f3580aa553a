// The modal hook: what it records, how the queue answers, an unanswered
// modal, and QZ_UI_SCRIPT in a subprocess.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QImage>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "test_dialogs.h"
#include "ui_testing/ui_testing.h"

namespace {

using ui::ModalAnswer;
using ui::ModalKind;
using ui::testing::Modals;
using ui::testing::WhenModal;

TEST(ModalHook, RecordsMessageBoxesAndAnswersInTheirTerms) {
    uitest::ControlsDialog owner;
    int first = 0, second = 0, third = 0;
    QWidget* ownerWidget = nullptr;
    // Answers in the order asked: the dialog first, then the boxes it shows.
    WhenModal([&](ui::Dialog& d) {
        ownerWidget = d.widget();
        first = ui::MessageBox(&d, u"Ymk8 Data Error (-21)\n(illegal command 41)", u"QZK-8n File Viewer",
                               ui::MB_OK | ui::MB_ICONERROR);
        second = ui::MessageBox(&d, u"Overwrite?", u"Save", ui::MB_YESNO);
        third = ui::MessageBox(nullptr, u"Overwrite?", u"Save", ui::MB_YESNO);
        d.EndDialog(ui::IDOK);
    });
    ui::testing::Answer(ModalAnswer::Ok());
    ui::testing::Answer(ModalAnswer::Ok());
    ui::testing::Answer(ModalAnswer::Cancel());
    EXPECT_EQ(owner.DoModal(), ui::IDOK);
    EXPECT_EQ(first, ui::IDOK);
    EXPECT_EQ(second, ui::IDYES);
    EXPECT_EQ(third, ui::IDNO);
    const auto& records = Modals().Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, ModalKind::Dialog);
    const ui::ModalRequest& box = records[1];
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_EQ(box.caption, u"QZK-8n File Viewer");
    EXPECT_EQ(box.text, u"Ymk8 Data Error (-21)\n(illegal command 41)");
    EXPECT_EQ(box.icon, ui::MB_ICONERROR);
    EXPECT_EQ(box.owner.widget(), ownerWidget) << "owned by the dialog";
    EXPECT_TRUE(records[3].owner.IsNull());
}

// A dialog opened twice in a row from one place lives at one address both
// times, closed from inside its loop as a user's click does: each opening is
// a record of its own, with its own owner.
TEST(ModalHook, RecordsEachOpeningOfADialogAtOneAddress) {
    uitest::ControlsDialog pageA;
    uitest::ControlsDialog pageB;
    ASSERT_TRUE(pageA.Create());
    ASSERT_TRUE(pageB.Create());
    std::set<const ui::Dialog*> addresses;
    const auto openFrom = [&addresses](ui::Wnd& owner) {
        uitest::ControlsDialog example(&owner);
        addresses.insert(&example);
        return example.DoModal();
    };
    for (int i = 0; i < 2; ++i) {
        WhenModal([](ui::Dialog& d) { ui::testing::SendClicked(d, ui::IDCANCEL); });
    }
    EXPECT_EQ(openFrom(pageA), ui::IDCANCEL);
    EXPECT_EQ(openFrom(pageB), ui::IDCANCEL);
    ASSERT_EQ(addresses.size(), 1u) << "both openings must share an address to show the fault";
    const auto& records = Modals().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].owner.widget(), pageA.widget());
    EXPECT_EQ(records[1].owner.widget(), pageB.widget());
    EXPECT_NE(records[0].opening, records[1].opening);
}

TEST(ModalHook, FileAndColourDialogs) {
    ui::testing::Answer(ModalAnswer::File(u"/tmp/job.ymk8f"));
    ui::testing::Answer(ModalAnswer::Cancel());
    ui::testing::Answer(ModalAnswer::Colour(ui::Rgb(12, 34, 56)));
    ui::testing::Answer(ModalAnswer::Cancel());

    ui::FileDialogParams open;
    open.defaultExt = u"ymk8f";
    open.flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT | ui::OFN_EXPLORER | ui::OFN_ENABLESIZING;
    open.filter = u"YMK8FFile (*.ymk8f;*.ymk8;*.ymkj;*.ymk5)|*.ymk8f;*.ymk8;*.ymkj;*.ymk5|All files (*.*)|*.*||";
    EXPECT_EQ(ui::GetFileName(open), std::optional<std::u16string>(u"/tmp/job.ymk8f"));
    ui::FileDialogParams save;
    save.open = false;
    save.defaultExt = u".ymtr";
    save.filter = u"QZK-8n Trans File (*.ymtr)|*.ymtr|All Files (*.*)|*.*|";
    EXPECT_EQ(ui::GetFileName(save), std::nullopt);
    EXPECT_EQ(ui::ChooseColour(nullptr, 0), std::optional<ui::COLORREF>(ui::Rgb(12, 34, 56)));
    EXPECT_EQ(ui::ChooseColour(nullptr, 0), std::nullopt);

    const auto& r = Modals().Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, ModalKind::OpenFile);
    EXPECT_EQ(r[0].defaultExt, u"ymk8f");
    EXPECT_EQ(r[0].type, open.flags);
    EXPECT_EQ(r[0].filters, (std::vector<std::u16string>{u"YMK8FFile (*.ymk8f *.ymk8 *.ymkj *.ymk5)", u"All files (*)"}));
    EXPECT_EQ(r[1].kind, ModalKind::SaveFile);
    EXPECT_EQ(r[1].defaultExt, u"ymtr");
    EXPECT_EQ(r[1].filters, (std::vector<std::u16string>{u"QZK-8n Trans File (*.ymtr)", u"All Files (*)"}));
    EXPECT_EQ(r[2].kind, ModalKind::Colour);
    EXPECT_EQ(r[2].colour, 0u);
}

// A failing common dialog leaves its extended error until the next one asks;
// the Save As filter index reaches the hook (0 counts as the first pair).
TEST(ModalHook, FilterIndexAndExtendedError) {
    ui::testing::Answer(ModalAnswer::Fail(0x3003));
    ui::testing::Answer(ModalAnswer::Cancel());
    ui::testing::Answer(ModalAnswer::Fail(0xFFFF));
    ui::testing::Answer(ModalAnswer::File(u"/tmp/a.ymk8"));
    ui::FileDialogParams save;
    save.open = false;
    save.filter = u"A (*.ymk8f)|*.ymk8f|B (*.ymk8)|*.ymk8|All Files (*.*)|*.*||";
    save.filterIndex = 2;
    EXPECT_EQ(ui::GetFileName(save), std::nullopt);
    EXPECT_EQ(ui::CommDlgExtendedError(), 0x3003u);
    save.filterIndex = 0;
    EXPECT_EQ(ui::GetFileName(save), std::nullopt);
    EXPECT_EQ(ui::CommDlgExtendedError(), 0u) << "a cancel is no failure";
    EXPECT_EQ(ui::ChooseColour(nullptr, 0), std::nullopt);
    EXPECT_EQ(ui::CommDlgExtendedError(), 0xFFFFu);
    EXPECT_EQ(ui::GetFileName(save), std::optional<std::u16string>(u"/tmp/a.ymk8"));
    EXPECT_EQ(ui::CommDlgExtendedError(), 0u);
    const auto& r = Modals().Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].filterIndex, 2);
    EXPECT_EQ(r[1].filterIndex, 1);
}

TEST(ModalHook, UnansweredModalFailsTheTestAtOnce) {
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = ui::MessageBox(nullptr, u"Nobody answers", u"Lonely", ui::MB_OKCANCEL),
                            "unanswered message box 'Lonely'");
    EXPECT_EQ(result, ui::IDCANCEL);
    std::optional<std::u16string> path;
    EXPECT_NONFATAL_FAILURE(path = ui::GetFileName({}), "unanswered open-file dialog");
    EXPECT_EQ(path, std::nullopt);
}

// Runs a program through the shell; returns its standard output, with
// "exit N" appended when it does not exit with 0 (a leak report under the
// sanitizers, a crash).
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        if (const int status = pclose(pipe); status != 0) {
            out += "exit " + std::to_string(status) + "\n";
        }
    }
    return out;
}

std::string RunProbe(const std::string& environment, const char* mode) {
    return RunCommand("env " + environment + " '" QZ_UI_SCRIPT_PROBE "' " + mode);
}

TEST(ScriptFile, AnswersEveryKindInOrderAndCancelsWhenItRunsOut) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ui_script";
    std::filesystem::create_directories(dir);
    const auto png = dir / "plain.png";
    std::filesystem::remove(png);
    const auto script = dir / "answers.txt";
    std::ofstream(script) << "# answers\nyes\nfile /tmp/saved.ymtr\n\ncolour 12 34 56\nfail 0x3003\ngrab "
                          << png.string() << "\nclick 3 ctrl shift\nselect 1003 9\nwait 50\nselect 1003 2\nclick 1\n"
                          << "folder /tmp/logs\ncancel\n"
                          << "click 12324\nclick 1001 shift\ncancel\n";
    const std::string out =
        RunProbe("QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + script.string() + "'", "script");
    EXPECT_EQ(out,
              "box 6\n"
              "file /tmp/saved.ymtr\n"
              "colour 12 34 56\n"
              "save none 0x3003\n"
              "dialog 3 ctrl shift\n"
              "choice 1: entry 2, 1 change, late\n"
              "folder /tmp/logs\n"
              "folder none\n"
              "wizard 2, button 212 shift\n"
              "after 2\n");
    const QImage picture(QString::fromStdString(png.string()));
    EXPECT_FALSE(picture.isNull());
    // Template 201 is 120 x 60 dialog units.
    EXPECT_EQ(picture.size(), QSize(180, 97));
}

TEST(ScriptFile, AnUnansweredBoxIsPrintedWholeOnStderr) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ui_script_empty";
    std::filesystem::create_directories(dir);
    const auto script = dir / "answers.txt";
    std::ofstream(script) << "# no answers\n";
    const auto log = dir / "stderr.txt";
    // The probe's own stderr goes to the log; RunCommand drops the shell's.
    RunCommand("{ env QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + script.string() + "' '" QZ_UI_SCRIPT_PROBE
               "' script 2>'" + log.string() + "'; }");
    std::ifstream in(log);
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("ui: QZ_UI_SCRIPT has no answer for the message box 'Box'; cancelled\n"
                       "ui:   text: Save?\n"
                       "ui:   buttons: Yes, No\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("ui: QZ_UI_SCRIPT has no answer for the message box 'Again'; cancelled\n"
                       "ui:   text: More?\n"
                       "ui:         The script has run out.\n"
                       "ui:   buttons: OK, Cancel\n"),
              std::string::npos)
        << err;
    // Other modals are named by their caption alone.
    EXPECT_NE(err.find("no answer for the save-file dialog"), std::string::npos) << err;
}

// A run of the probe's wizard ("verbs"): its standard output and error,
// the QZ_UI_SCRIPT_LOG file and the exit status.
struct VerbRun {
    std::string out;
    std::string err;
    std::string log;
    int status = -1;
};

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

VerbRun RunVerbs(const std::string& script, int enableMs) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ui_script_verbs";
    std::filesystem::create_directories(dir);
    for (const char* name : {"out.txt", "err.txt", "log.txt"}) std::filesystem::remove(dir / name);
    std::ofstream(dir / "script.txt") << script;
    const std::string command = "env QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + (dir / "script.txt").string() +
                                "' QZ_UI_SCRIPT_LOG='" + (dir / "log.txt").string() + "' '" QZ_UI_SCRIPT_PROBE
                                "' verbs " + std::to_string(enableMs) + " >'" + (dir / "out.txt").string() +
                                "' 2>'" + (dir / "err.txt").string() + "'";
    const int rc = std::system(command.c_str());
    return {FileText(dir / "out.txt"), FileText(dir / "err.txt"), FileText(dir / "log.txt"),
            WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
}

// Keys go where the focus is, through the dialog's key handling (page A
// swallows Q), text beyond Latin-1 as an input method's; a click on an edit
// gives it the focus; a click waits for a button the page enables a moment
// after it shows; the system menu's command opens its box, which takes the
// next line. The log holds every page and every box, answered or not.
TEST(ScriptVerbs, TypeSysmenuAndClickActAsTheUsersInputAndTheLogFollows) {
    const VerbRun run = RunVerbs("click 1000\ntype AbQ1 \xC3\xBC\xE6\x97\xA5\xE6\x9C\xACx\nclick 1001\n"
                                 "sysmenu 40\nok\n"
                                 "click 12324\nclick 1000\ntype 42\nclick 1001\nclick 2\n",
                                 100);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "pressed 211: 'Ab1 \xC3\xBC\xE6\x97\xA5\xE6\x9C\xACx', 7 changes\n"
              "about 1\n"
              "pressed 212: '42', 2 changes\n"
              "wizard 2\n"
              "after 2\n");
    EXPECT_EQ(run.log,
              "page 211 'Page A'\n"
              "message box 'About'\n"
              "  text: Probe 1.0\n"
              "        All rights reserved.\n"
              "  buttons: OK\n"
              "page 212 'Page B'\n"
              "message box 'Again'\n"
              "  text: More?\n"
              "  buttons: OK, Cancel\n");
}

// A line that cannot be carried out ends the run at once with status 3,
// saying which line, what is wrong and on which page.
TEST(ScriptVerbs, AClickOnAMissingOrDisabledControlEndsTheRunNamingThePage) {
    const struct {
        const char* line;
        int enableMs;
        const char* why;
    } cases[] = {
        {"click 4242", 0, "no control 4242 on page 211 'Page A'"},
        {"click 1001", -1, "control 1001 is disabled on page 211 'Page A'"},
        {"sysmenu 41", 0, "the system menu of page 211 'Page A' has no command 41"},
    };
    for (const auto& c : cases) {
        const VerbRun run = RunVerbs(std::string("# the second line fails\n") + c.line + "\nclick 2\n", c.enableMs);
        const std::string said = std::string("ui: QZ_UI_SCRIPT line 2 '") + c.line + "' failed: " + c.why;
        EXPECT_EQ(run.status, 3) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_NE(run.err.find(said + "; the run ends with exit status 3\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.log, "page 211 'Page A'\n" + said + "\n") << c.line;
    }
}

TEST(ScriptFile, NoDisplayIsAnErrorCode) {
    EXPECT_EQ(RunProbe("-u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY", "init"), "init -2\n");
    EXPECT_EQ(RunProbe("QT_QPA_PLATFORM=offscreen", "init"), "init 0\n");
}

TEST(ScriptFile, ModuleLoadedTwiceKeepsTheLayerAndOneApplication) {
    const std::filesystem::path script = std::filesystem::path(::testing::TempDir()) / "ui_dlopen_answers.txt";
    std::ofstream(script) << "cancel\ncancel\n";
    EXPECT_EQ(RunCommand("env QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + script.string() + "' '" QZ_UI_DLOPEN_PROBE
                  "' '" QZ_UI_PROBE_MODULE "'"),
              "round 1: 2 same 1 mapped 1\n"
              "round 2: 2 same 1 mapped 1\n");
}

}  // namespace

namespace {

TEST(FolderPicker, AsksTheHookWithTitleAndStartFolder) {
    ui::testing::Answer(ui::ModalAnswer::File(u"/srv/logs"));
    ui::testing::Answer(ui::ModalAnswer::Cancel());
    EXPECT_EQ(ui::BrowseForFolder(nullptr, u"Save the logs in", u"/home/user"), std::optional<std::u16string>(u"/srv/logs"));
    EXPECT_EQ(ui::BrowseForFolder(nullptr, u"Again", u""), std::nullopt);
    const auto& records = ui::testing::Modals().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, ui::ModalKind::Folder);
    EXPECT_EQ(records[0].caption, u"Save the logs in");
    EXPECT_EQ(records[0].text, u"/home/user");
}

}  // namespace
