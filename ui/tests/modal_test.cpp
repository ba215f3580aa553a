// The modal hook: what it records, how the queue answers, an unanswered
// modal, and QZ_UI_SCRIPT in a subprocess.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QImage>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/text.h"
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

// A hook answers a box with one of its buttons, in the box's own terms: the
// close of an OK-only box is its OK, as the system's box gives. A button the
// box does not show is refused (the test fails) and the box closes.
TEST(ModalHook, AnAnswerIsOneOfTheBoxsButtons) {
    const struct {
        ui::UINT type;
        ModalAnswer answer;
        int gives;
        bool refused;
    } cases[] = {
        {ui::MB_OK, ModalAnswer::Ok(), ui::IDOK, false},
        {ui::MB_OK, ModalAnswer::Cancel(), ui::IDOK, false},
        {ui::MB_OK, ModalAnswer::Button(ui::IDCANCEL), ui::IDOK, false},
        {ui::MB_OK, ModalAnswer::Button(ui::IDNO), ui::IDOK, true},
        {ui::MB_OKCANCEL, ModalAnswer::Cancel(), ui::IDCANCEL, false},
        {ui::MB_OKCANCEL, ModalAnswer::Button(ui::IDYES), ui::IDCANCEL, true},
        {ui::MB_YESNOCANCEL, ModalAnswer::Button(ui::IDNO), ui::IDNO, false},
        {ui::MB_YESNOCANCEL, ModalAnswer::Cancel(), ui::IDCANCEL, false},
        {ui::MB_YESNO, ModalAnswer::Button(ui::IDRETRY), ui::IDNO, true},
        {ui::MB_RETRYCANCEL, ModalAnswer::Ok(), ui::IDRETRY, false},
        {ui::MB_RETRYCANCEL, ModalAnswer::Button(ui::IDNO), ui::IDCANCEL, true},
    };
    for (const auto& c : cases) {
        ui::testing::Answer(c.answer);
        int result = -1;
        if (c.refused) {
            EXPECT_NONFATAL_FAILURE(result = ui::MessageBox(nullptr, u"Go on?", u"Box", c.type), "(refused)");
        } else {
            result = ui::MessageBox(nullptr, u"Go on?", u"Box", c.type);
        }
        EXPECT_EQ(result, c.gives) << "type " << c.type << ", button " << c.answer.button;
    }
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

// A folder of this process under the test's temporary folder: test runs of
// other builds on the machine use the same names at the same time.
std::filesystem::path ScratchDir(const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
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
    const std::filesystem::path dir = ScratchDir("ui_script");
    std::filesystem::create_directories(dir);
    const auto png = dir / "plain.png";
    std::filesystem::remove(png);
    const auto script = dir / "answers.txt";
    std::ofstream(script) << "# answers\nyes\nfile /tmp/saved.ymtr\n\ncolour 12 34 56\nfail 0x3003\ngrab "
                          << png.string() << "\nclick 3 ctrl shift\nwait 50\nselect 1003 2\nclick 1\n"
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
    const std::filesystem::path dir = ScratchDir("ui_script_empty");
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

// A run of the probe: its standard output and error, the QZ_UI_SCRIPT_LOG
// file and the exit status.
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

// The probe in `mode`, answering from `script`, its log beside it; or from
// the script and log files `scriptFile` and `logFile` where they are given.
VerbRun RunScripted(const std::string& mode, const std::string& script, std::filesystem::path scriptFile = {},
                    std::filesystem::path logFile = {}) {
    const std::filesystem::path dir = ScratchDir("ui_script_verbs");
    std::filesystem::create_directories(dir);
    for (const char* name : {"out.txt", "err.txt", "log.txt"}) std::filesystem::remove(dir / name);
    if (scriptFile.empty()) {
        scriptFile = dir / "script.txt";
        std::ofstream(scriptFile) << script;
    }
    if (logFile.empty()) {
        logFile = dir / "log.txt";
    }
    const std::string command = "env QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + scriptFile.string() +
                                "' QZ_UI_SCRIPT_LOG='" + logFile.string() + "' '" QZ_UI_SCRIPT_PROBE "' " + mode +
                                " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int rc = std::system(command.c_str());
    return {FileText(dir / "out.txt"), FileText(dir / "err.txt"), FileText(dir / "log.txt"),
            WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
}

VerbRun RunVerbs(const std::string& script, int enableMs) {
    return RunScripted("verbs " + std::to_string(enableMs), script);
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

// A script that runs out on a wizard page cancels the sheet; a page that
// keeps its Cancel disabled gets a click's settle time (2 s) to enable it,
// then the run ends naming the page. The unanswered sheet is named once.
TEST(ScriptFile, ARunOutOnAPageThatRefusesCancelEndsTheRunNamingThePage) {
    const struct {
        int enableMs;  // -1: never
        int status;
        const char* out;
    } cases[] = {
        {-1, 3, ""},
        {300, 0, "wizard 2\n"},
    };
    const std::string refused =
        "ui: QZ_UI_SCRIPT has run out and page 211 'Page A' refuses Cancel; the run ends with exit status 3\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enableMs);
        const VerbRun run = RunScripted("busy " + std::to_string(c.enableMs), "# nothing for the sheet\n");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        const std::string unanswered = "ui: QZ_UI_SCRIPT has no answer for the dialog 'Page A'; cancelled\n";
        const std::size_t first = run.err.find(unanswered);
        EXPECT_NE(first, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(unanswered, first + 1), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(refused) != std::string::npos, c.status == 3) << run.err;
        EXPECT_EQ(run.log.find(refused.substr(0, refused.find(';')) + "\n") != std::string::npos, c.status == 3)
            << run.log;
    }
}

// Every line is carried out or the run ends: a line that cannot be read,
// that does not fit the modal asking, or whose control, list, entry or tab
// is not there ends the run with status 3 when its modal asks, naming the
// line and why on standard error and in the log.
TEST(ScriptFile, ALineThatCannotBeCarriedOutEndsTheRun) {
    // The lines that bring the probe's "script" run to each of its modals.
    const std::string toSave = "yes\n";
    const std::string toColour = toSave + "file /tmp/saved.ymtr\n";
    const std::string toFailing = toColour + "colour 1 2 3\n";
    const std::string toDialog = toFailing + "fail 0x3003\n";
    const std::string toChoice = toDialog + "click 3\n";
    const std::string toFolder = toChoice + "ok\n";
    const struct {
        const char* mode;
        std::string before;
        std::string line;
        const char* why;
    } cases[] = {
        {"script", "", "frobnicate 12", "unknown verb 'frobnicate'"},
        {"script", "", "clik 3", "unknown verb 'clik'"},
        {"script", "", "click 3", "'click' does not answer the message box 'Box', which takes an answer among its buttons"},
        {"script", "", "ok now", "'ok' takes nothing after it"},
        {"verbs 0", "sysmenu 40\n", "no", "the message box 'About' has no answer 'no'"},
        {"script", toSave, "file", "'file' needs a path"},
        {"script", toSave, "ok", "'ok' does not answer the save-file dialog '', which takes 'file <path>'"},
        {"script", toSave, "folder /tmp", "'folder' does not answer the save-file dialog ''"},
        {"script", toSave, "file /tmp/\xFF.ymtr", "the line is not UTF-8 text"},
        {"script", toColour, "colour 256 0 0", "'colour' needs red, green and blue, each 0 to 255"},
        {"script", toColour, "colour 1 2", "'colour' needs red, green and blue, each 0 to 255"},
        {"script", toFailing, "fail abc", "'fail' needs an extended error code"},
        {"script", toDialog, "click", "'click' needs a control id, then ctrl or shift"},
        {"script", toDialog, "click abc", "'click' needs a control id, then ctrl or shift"},
        {"script", toDialog, "click 3 alt", "'click' needs a control id, then ctrl or shift"},
        {"script", toDialog, "wait", "'wait' needs milliseconds"},
        {"script", toDialog, "wait 99999999999", "'wait' needs milliseconds"},
        {"script", toDialog, "wait -5", "'wait' needs milliseconds"},
        {"script", toDialog, "grab", "'grab' needs a file name"},
        {"script", toDialog, "grab /nonexistent/plain.png", "cannot write the picture of dialog 201 'Plain'"},
        {"script", toDialog, "select 1042", "'select' needs a list id and an entry index"},
        {"script", toDialog, "select 9999 0", "no list 9999 on dialog 201 'Plain'"},
        {"script", toDialog, "tab 0", "dialog 201 'Plain' has no tab 0"},
        {"script", toDialog, "yes", "dialog 201 'Plain' has no button 'yes'"},
        {"script", toDialog, "type \xC3(", "the line is not UTF-8 text"},
        {"script", toChoice, "select 1003 7", "list 1003 on dialog 219 'Choice' has no entry 7 (it has 3)"},
        {"script", toFolder, "folder", "'folder' needs a path"},
        {"script", toFolder, "file /tmp", "'file' does not answer the folder dialog 'Log folder'"},
    };
    for (const auto& c : cases) {
        const int number = static_cast<int>(std::count(c.before.begin(), c.before.end(), '\n')) + 1;
        const VerbRun run = RunScripted(c.mode, c.before + c.line + "\nok\n");
        // Bytes that are not UTF-8 are shown as U+FFFD.
        const std::string shown = qz::Utf16ToUtf8(qz::Utf8ToUtf16(c.line));
        const std::string said = "ui: QZ_UI_SCRIPT line " + std::to_string(number) + " '" + shown + "' failed: " + c.why;
        EXPECT_EQ(run.status, 3) << c.line << "\n" << run.err;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("; the run ends with exit status 3\n"), std::string::npos) << run.err;
        EXPECT_NE(run.log.find(said), std::string::npos) << run.log;
    }
}

// A script or log that cannot be used ends the run before its first modal.
TEST(ScriptFile, AScriptOrLogThatCannotBeUsedEndsTheRun) {
    const std::filesystem::path dir = ScratchDir("ui_script_unusable");
    std::filesystem::create_directories(dir);
    const auto script = dir / "answers.txt";
    std::ofstream(script) << "yes\n";
    const struct {
        std::filesystem::path script;
        std::filesystem::path log;
        std::string why;
    } cases[] = {
        {dir / "nosuch.script", {}, "cannot read QZ_UI_SCRIPT '" + (dir / "nosuch.script").string() + "': No such file or directory"},
        {dir, {}, "cannot read QZ_UI_SCRIPT '" + dir.string() + "': it is a folder"},
        {script, dir / "nosuchdir" / "log.txt",
         "cannot open QZ_UI_SCRIPT_LOG '" + (dir / "nosuchdir" / "log.txt").string() + "': No such file or directory"},
        {script, dir, "cannot open QZ_UI_SCRIPT_LOG '" + dir.string() + "': Is a directory"},
        {script, "/dev/full", "cannot write QZ_UI_SCRIPT_LOG '/dev/full': No space left on device"},
    };
    for (const auto& c : cases) {
        const VerbRun run = RunScripted("script", "", c.script, c.log);
        EXPECT_EQ(run.status, 3) << c.why;
        EXPECT_EQ(run.out, "") << c.why;
        EXPECT_NE(run.err.find("ui: " + c.why + "; the run ends with exit status 3\n"), std::string::npos) << run.err;
    }
}

// Lines go to the modals in the order they ask. Dialog 201 waits, opening
// dialog 219 meanwhile, which takes the next wait and then "ok"; the outer
// dialog's wait ends while the inner one runs, and it takes no line before
// the inner one has ended.
TEST(ScriptFile, AModalInsideADialogTakesTheLinesUntilItEnds) {
    const VerbRun run = RunScripted("nested", "wait 100\nwait 300\nok\ncancel\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "inner 1, outer 2\n") << run.err;
}

// A click still waiting for its control when its dialog ends was never
// carried out: the run ends there, and the next line does not answer the
// box that comes after.
TEST(ScriptFile, AClickWaitingWhenItsDialogEndsEndsTheRun) {
    const VerbRun run = RunScripted("selfend", "click 999\nok\n");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "") << run.err;
    EXPECT_NE(run.err.find("ui: QZ_UI_SCRIPT line 1 'click 999' failed: dialog 201 'Plain' ended while the click "
                           "waited for control 999; the run ends with exit status 3\n"),
              std::string::npos)
        << run.err;
}

// A thread posts to a window and asks for its repaint without a pause while
// the window, then the application go: what it posted before runs or goes
// with the application, nothing is taken after the end, and the program ends
// cleanly, the sanitizers watching the hand-over.
TEST(PostedMessages, AThreadPostingWhileTheApplicationEndsIsRefusedAfterTheEnd) {
    const VerbRun run = RunScripted("teardown", "");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "taken while it ran: yes\ntaken after the end: 0\nrefused after the end: yes\n") << run.err;
}

// Qt's painting runs work on its thread pool; the application's end waits
// for that work, but a worker frees its thread data only as it ends, a
// moment later. The session ends once every worker has, so the process's
// exit (and the leak check there) never meets one half gone.
TEST(GuiSession, EndsOnceQtsPoolWorkersHaveEnded) {
    EXPECT_EQ(RunProbe("QT_QPA_PLATFORM=offscreen", "workers"),
              "pool workers during the session: yes\npool workers after the session: 0\n");
}

TEST(ScriptFile, NoDisplayIsAnErrorCode) {
    EXPECT_EQ(RunProbe("-u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY", "init"), "init -2\n");
    EXPECT_EQ(RunProbe("QT_QPA_PLATFORM=offscreen", "init"), "init 0\n");
}

TEST(ScriptFile, ModuleLoadedTwiceKeepsTheLayerAndOneApplication) {
    const std::filesystem::path script = ScratchDir("ui_dlopen") / "answers.txt";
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
