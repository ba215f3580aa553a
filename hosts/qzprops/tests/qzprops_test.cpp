// qzprops around the real drvui.dll: the document sheet's OK, Cancel and
// errors, the stored device modes, and the printer sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

#include "cli.h"
#include "drvcommon/oemdev.h"
#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"
#include "props_host.h"
#include "ui/propsheet.h"
#include "ui_testing/ui_testing.h"
#include "platform/registry.h"
#include "win/regtypes.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector, so later
// size checks fail rather than crash.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QzpropsTest : public ::testing::Test {
protected:
    // Each call builds fresh options that store the document settings in my.dm under the test's
    // temporary root and load the plugin named by QZ_DRVUI; no printer is set.
    qzprops::Options DocOptions() {
        qzprops::Options o;
        o.devmodeFile = root_.path() / "my.dm";
        o.plugin = QZ_DRVUI;
        return o;
    }
    // Registers a driver, a local port and the printer "P" on that port, in that order, since the
    // printer names both; each step must report 0.
    void AddPrinter() {
        namespace admin = qz::spooler::admin;
        admin::DriverEntry entry;
        entry.name = u"QZK-8n";
        entry.dataFile = u"QZK8n.desc";
        EXPECT_EQ(admin::AddDriver(entry), 0u);
        EXPECT_EQ(admin::AddLocalPort(u"QZPORT"), 0u);
        EXPECT_EQ(admin::AddPrinter(u"P", u"QZK-8n", u"QZPORT"), 0u);
    }
    qz::testing::TempRoot root_;
};

// The modal hook switches the sheet to page 1 before the OK answer, so OK is pressed with the
// second page active.
TEST_F(QzpropsTest, OkStoresTheDefaultSettingsAsSaveWritesThem) {
    qzprops::PropsHost host;
    ui::testing::WhenModal([](ui::Dialog& d) { ui::SendMessageW(ui::HwndOf(d), ui::PSM_SETCURSEL, 1, 0); });
    ui::testing::Answer(ui::ModalAnswer::Ok());
    const qzprops::Outcome out = host.Run(DocOptions());
    ASSERT_EQ(out.exitCode, 0) << out.message;
    const auto bytes = ReadAll(root_.path() / "my.dm");
    // The stored mode is the 220-byte public part followed at once by the private block, so the
    // file must be exactly 220 + OEMDEV_SIZE bytes.
    ASSERT_EQ(bytes.size(), 220u + OEMDEV_SIZE);
    win::DEVMODEW pub;
    std::memcpy(&pub, bytes.data(), sizeof pub);
    EXPECT_EQ(pub.dmSize, 220);
    EXPECT_EQ(pub.dmDriverExtra, OEMDEV_SIZE);
    EXPECT_EQ(pub.dmPrintQuality, 600);
    OEMDEV dev;
    // The private block starts right after the public part, at byte 220.
    std::memcpy(&dev, bytes.data() + 220, sizeof dev);
    EXPECT_EQ(dev.dwSize, OEMDEV_SIZE);
    EXPECT_EQ(dev.maxWhite, 400);
    EXPECT_EQ(dev.reserved388, 1);
    EXPECT_EQ(dev.reserved676, 1);
    EXPECT_EQ(dev.resolution, 1);
    EXPECT_EQ(dev.finishingFluid, 2);
    // Unidrv's items got the stored codes, in item order.
    const auto& updates = host.service().updates;
    // Three item updates are expected; only the first and third selections are checked, and the
    // second is checked only for its item id.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].dmPubId, win::DMPUB_PRINTQUALITY);
    EXPECT_EQ(updates[0].sel, 1);
    EXPECT_EQ(updates[1].dmPubId, win::DMPUB_FORMNAME);
    EXPECT_EQ(updates[2].dmPubId, win::DMPUB_ICMMETHOD);
    EXPECT_EQ(updates[2].sel, 2);
    EXPECT_EQ(host.headerMessages(), (std::vector<win::LPARAM>{1}));
    EXPECT_EQ(host.log(), (std::vector<std::string>{"add sheet", "stored"}));
}

TEST_F(QzpropsTest, CancelStoresNothing) {
    qzprops::PropsHost host;
    // The sheet opens on Unidrv's page, which moves it to "Main Setting" by itself.
    int shown = -1;
    // The sheet changes page by itself after it opens, so events are pumped until the current
    // page's index reads 1; shown keeps the last index seen so the check after the run can tell if
    // it never got there.
    ui::testing::WhenModal([&shown](ui::Dialog& d) {
        const auto sheet = ui::HwndOf(d);
        ui::testing::ProcessEventsUntil([&] {
            const auto page = ui::SendMessageW(sheet, ui::PSM_GETCURRENTPAGEHWND, 0, 0);
            shown = static_cast<int>(ui::SendMessageW(sheet, ui::PSM_HWNDTOINDEX, static_cast<ui::WPARAM>(page), 0));
            return shown == 1;
        });
    });
    ui::testing::Answer(ui::ModalAnswer::Cancel());
    // Cancel ends the run with exit code 1, and no file is created.
    EXPECT_EQ(host.Run(DocOptions()).exitCode, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fs::exists(root_.path() / "my.dm"));
}

TEST_F(QzpropsTest, AStoredBlockIsMergedAndABadOneRefused) {
    // A stored device mode with Highlight 7: it comes back after OK.
    {
        // A first run with OK writes a default my.dm, which is then edited in place.
        qzprops::PropsHost first;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ASSERT_EQ(first.Run(DocOptions()).exitCode, 0);
    }
    auto bytes = ReadAll(root_.path() / "my.dm");
    OEMDEV dev;
    std::memcpy(&dev, bytes.data() + 220, sizeof dev);
    // Both highlight fields are set to 7 so the stored block differs from the defaults in a way
    // the next run must carry through.
    dev.highlight = 7;
    dev.highlightKept = 7;
    std::memcpy(bytes.data() + 220, &dev, sizeof dev);
    // The edited bytes overwrite my.dm whole, with the same size as before.
    std::ofstream(root_.path() / "my.dm", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
    {
        qzprops::PropsHost second;
        // The second run moves to page 1 before OK, as in the first test, and its result must
        // still hold highlight 7 read from the file.
        ui::testing::WhenModal([](ui::Dialog& d) { ui::SendMessageW(ui::HwndOf(d), ui::PSM_SETCURSEL, 1, 0); });
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ASSERT_EQ(second.Run(DocOptions()).exitCode, 0);
    }
    bytes = ReadAll(root_.path() / "my.dm");
    std::memcpy(&dev, bytes.data() + 220, sizeof dev);
    EXPECT_EQ(dev.highlight, 7);

    // A private block claiming more bytes than it has: refused, nothing shown.
    dev.dwSize = OEMDEV_SIZE + 10;
    std::memcpy(bytes.data() + 220, &dev, sizeof dev);
    std::ofstream(root_.path() / "my.dm", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
    qzprops::PropsHost third;
    const auto out = third.Run(DocOptions());
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_NE(out.message.find("claims"), std::string::npos) << out.message;
}

TEST_F(QzpropsTest, ThePrinterKeepsItsDeviceModeAndItsItemValue) {
    // The scope stays active for the whole test, so both runs below have the administrator right.
    const qz::ElevatedScope admin;  // the printer's own device mode needs administer access
    AddPrinter();
    qzprops::Options o;
    o.printer = u"P";
    o.plugin = QZ_DRVUI;
    {
        qzprops::PropsHost host;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        // A document run with a printer and no file stores the mode as the printer's own defaults,
        // read back below at level 2.
        const auto out = host.Run(o);
        ASSERT_EQ(out.exitCode, 0) << out.message;
    }
    win::HANDLE printer = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(u"P", &printer, nullptr));
    win::PRINTER_INFO_2W info;
    ASSERT_TRUE(win::GetPrinterW(printer, 2, &info));
    EXPECT_EQ(info.pDevMode.size(), 220u + OEMDEV_SIZE);

    // With document off the run shows the printer's properties sheet instead of the document
    // sheet; its log has only the applied-items line.
    o.document = false;
    {
        qzprops::PropsHost host;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ASSERT_EQ(host.Run(o).exitCode, 0);
        EXPECT_EQ(host.log(), (std::vector<std::string>{"printer items applied"}));
    }
    win::DWORD type = 0;
    // Starts at 99 so that reading back 0 shows the sheet really wrote the value.
    std::uint32_t value = 99;
    win::DWORD needed = 0;
    // The value is read as a 4-byte REG_DWORD under the name OEMUI_VALUE, with a 4-byte buffer.
    EXPECT_EQ(win::GetPrinterDataW(printer, u"OEMUI_VALUE", &type, reinterpret_cast<std::uint8_t*>(&value), 4, &needed),
              0u);
    EXPECT_EQ(type, win::REG_DWORD);
    EXPECT_EQ(value, 0u);
    win::ClosePrinter(printer);
}

// Each run opens the printer with the least access it needs: the user's
// own preferences and a device-mode file need only its use; the printer's
// defaults need the administrator right, and without it the run says so.
TEST_F(QzpropsTest, EachRunAsksForTheRightItNeeds) {
    AddPrinter();
    win::HANDLE printer = nullptr;
    // The test's own handle, opened with no access request, is used only to read and write the
    // printer's data around the runs.
    ASSERT_TRUE(win::OpenPrinterW(u"P", &printer, nullptr));
    qzprops::Options o;
    o.printer = u"P";
    o.plugin = QZ_DRVUI;
    {
        qzprops::PropsHost host;
        // No modal answer is set because the run must stop with exit 2 before any sheet is shown.
        const auto out = host.Run(o);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_EQ(out.message,
                  "doc --printer \"P\" keeps the preferences as the printer's defaults for every user, which needs "
                  "the administrator right (QZ_ELEVATED=1); --user-default keeps them as yours alone, --devmode FILE "
                  "in a file");
    }
    // With userDefault the same printer run keeps the mode as this user's own preferences, read at
    // level 9.
    o.userDefault = true;
    {
        qzprops::PropsHost host;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        const auto out = host.Run(o);
        ASSERT_EQ(out.exitCode, 0) << out.message;
    }
    win::PRINTER_INFO_9W mine;
    ASSERT_TRUE(win::GetPrinterW(printer, 9, &mine));
    EXPECT_EQ(mine.pDevMode.size(), 220u + OEMDEV_SIZE);
    OEMDEV kept;
    std::memcpy(&kept, mine.pDevMode.data() + 220, sizeof kept);
    win::PRINTER_INFO_2W info;
    ASSERT_TRUE(win::GetPrinterW(printer, 2, &info));
    // The level-2 mode must differ from the user's, showing the run did not write the printer's
    // defaults.
    EXPECT_NE(info.pDevMode, mine.pDevMode) << "the printer's own defaults stay as they were";

    // A second run starts from what the user kept.
    kept.resolution = 3;
    std::memcpy(mine.pDevMode.data() + 220, &kept, sizeof kept);
    ASSERT_TRUE(win::SetPrinterW(printer, 9, mine, 0));
    {
        qzprops::PropsHost host;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        ASSERT_EQ(host.Run(o).exitCode, 0);
    }
    ASSERT_TRUE(win::GetPrinterW(printer, 9, &mine));
    std::memcpy(&kept, mine.pDevMode.data() + 220, sizeof kept);
    EXPECT_EQ(kept.resolution, 3);
    // Turning userDefault off and setting a file sends the next run's result to mine.dm; the
    // printer is still named, and the run succeeds without the administrator right.
    o.userDefault = false;
    o.devmodeFile = root_.path() / "mine.dm";
    {
        qzprops::PropsHost host;
        ui::testing::Answer(ui::ModalAnswer::Ok());
        const auto out = host.Run(o);
        ASSERT_EQ(out.exitCode, 0) << out.message;
    }
    EXPECT_EQ(ReadAll(*o.devmodeFile).size(), 220u + OEMDEV_SIZE);
    win::ClosePrinter(printer);
}

TEST_F(QzpropsTest, CommandLineErrors) {
    // Both streams gather the output of every call below, so the messages are looked for with
    // find, and out must stay empty after all of them.
    std::ostringstream out;
    std::ostringstream err;
    // No arguments, "printer" alone, an unknown option and "doc" with nowhere to store all end in
    // exit code 2.
    EXPECT_EQ(qzprops::RunCommand({}, out, err), 2);
    EXPECT_EQ(qzprops::RunCommand({"printer"}, out, err), 2);
    EXPECT_EQ(qzprops::RunCommand({"doc", "--bogus"}, out, err), 2);
    EXPECT_EQ(qzprops::RunCommand({"doc"}, out, err), 2);  // nowhere to store
    EXPECT_NE(err.str().find("qzprops: doc needs --devmode FILE or --printer NAME, where it keeps the preferences\n"),
              std::string::npos)
        << err.str();
    // An unknown printer name fails at opening the printer, and the message includes the system
    // error text and number.
    EXPECT_EQ(qzprops::RunCommand({"doc", "--printer", "nope", "--plugin", QZ_DRVUI}, out, err), 2);
    EXPECT_NE(err.str().find("qzprops: cannot open the printer \"nope\": The printer name is invalid (error 1801); "
                             "qzspool list names the printers\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
}

// Without the administrator right the printer's properties are refused
// before anything is shown, saying what the run would have done.
TEST_F(QzpropsTest, ThePrinterSheetWithoutTheRightSaysWhatItNeeds) {
    AddPrinter();
    std::ostringstream out;
    std::ostringstream err;
    // Without ElevatedScope the printer sheet is refused; the whole of err is compared, so the run
    // prints only this one line.
    EXPECT_EQ(qzprops::RunCommand({"printer", "--printer", "P", "--plugin", QZ_DRVUI}, out, err), 2);
    EXPECT_EQ(err.str(),
              "qzprops: printer --printer \"P\" shows and keeps the printer's properties, which needs the "
              "administrator right (QZ_ELEVATED=1)\n");
}

// The texts that do not fit their controls on a page: single-line statics
// and buttons of every language must.
std::vector<std::string> Overflowing(QWidget* page) {
    std::vector<std::string> bad;
    // Looks at every descendant widget, not only direct children, but skips those that would be
    // hidden when the page is shown.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page)) continue;
        int needed = 0;
        QString text;
        // Only single-line labels that show text, not a picture, are measured, by the advance
        // width of their text.
        if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->wordWrap() && label->pixmap().isNull()) {
            text = label->text();
            needed = label->fontMetrics().horizontalAdvance(text);
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            text = push->text();
            // A push button needs its text width plus 6 pixels; for example, text 80 pixels wide
            // in a button 84 wide needs 86 and is reported as "(86 > 84)".
            needed = push->fontMetrics().horizontalAdvance(text) + 6;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            // Other buttons, such as check boxes and radio buttons, are measured by their size
            // hint, which includes the indicator.
            needed = button->sizeHint().width();
        }
        // Widgets with no text, or of other types, leave text empty and are never reported.
        if (!text.isEmpty() && needed > w->width()) {
            bad.push_back(text.toStdString() + " (" + std::to_string(needed) + " > " + std::to_string(w->width()) + ")");
        }
    }
    return bad;
}

// Both pages in every language, as pictures for the developer to look at.
TEST_F(QzpropsTest, PagesInEveryLanguageFitTheirTexts) {
    // Pictures are written under QZ_ARTIFACTS; the folder is created first so that GrabPng has
    // somewhere to write.
    const fs::path artifacts = QZ_ARTIFACTS;
    fs::create_directories(artifacts);
    // Each value is written as the language setting before a fresh host runs, so each run shows
    // the pages in that language.
    for (std::uint32_t language : {1031u, 1033u, 1036u, 1040u, 1041u, 1042u, 1046u, 1049u, 1055u, 2052u, 3082u}) {
        SCOPED_TRACE(language);
        win::HKEY key = nullptr;
        // The setting sits in the 32-bit view of the machine hive; the key is created if missing
        // and the DWORD is overwritten on each pass.
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova\\QZK-8n Tools", 0,
                                      win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY, &key),
                  0u);
        win::RegSetValueEx(key, u"SetupLangID", win::REG_DWORD, reinterpret_cast<const std::uint8_t*>(&language), 4);
        win::RegCloseKey(key);
        qzprops::PropsHost host;
        ui::testing::WhenModal([&](ui::Dialog& d) {
            const std::string suffix = std::to_string(language) + ".png";
            // For pages 0 and 1: select the page, let its events run so it is laid out, then look
            // up its window and the widget behind it.
            for (int page = 0; page < 2; ++page) {
                ui::SendMessageW(ui::HwndOf(d), ui::PSM_SETCURSEL, static_cast<ui::WPARAM>(page), 0);
                ui::testing::ProcessEvents();
                const auto hwnd = reinterpret_cast<ui::HWND>(
                    ui::SendMessageW(ui::HwndOf(d), ui::PSM_INDEXTOHWND, static_cast<ui::WPARAM>(page), 0));
                QWidget* widget = ui::FromHandle(hwnd).widget();
                ASSERT_NE(widget, nullptr);
                // Page 0 is saved as the unidrv picture and page 1 as the main picture, each named
                // after the language, for example drvui-main-1033.png.
                EXPECT_TRUE(ui::testing::GrabPng(d, artifacts / ((page == 0 ? "drvui-unidrv-" : "drvui-main-") + suffix)));
                // Any text wider than its control fails the check, with each entry naming the text
                // and both widths.
                EXPECT_EQ(Overflowing(widget), std::vector<std::string>{});
            }
        });
        // Cancel closes each sheet, so no device mode is written and the run ends with exit code
        // 1.
        ui::testing::Answer(ui::ModalAnswer::Cancel());
        EXPECT_EQ(host.Run(DocOptions()).exitCode, 1);
    }
}

// The program as a user's script drives it: page 1, a picture, OK.
TEST_F(QzpropsTest, ScriptedRunWritesThePictureAndTheDeviceMode) {
    const fs::path script = root_.path() / "s.txt";
    const fs::path picture = root_.path() / "main.png";
    const fs::path devmode = root_.path() / "my.dm";
    const fs::path err = root_.path() / "err.txt";
    // Reads whatever the program wrote to standard error, to show it when an exit status check
    // fails.
    const auto errText = [&] {
        const auto bytes = ReadAll(err);
        return std::string(bytes.begin(), bytes.end());
    };
    // The script selects page 1, grabs a picture to the given path and presses OK, one command per
    // line.
    std::ofstream(script) << "tab 1\ngrab " << picture.string() << "\nok\n";
    // The command runs through the shell: paths are single-quoted, Qt draws offscreen, and
    // standard error goes to err.txt.
    const std::string command = "QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + script.string() + "' '" + QZ_QZPROPS +
                                "' doc --devmode '" + devmode.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // A run killed by a signal fails here, before its exit status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errText();
    EXPECT_GT(fs::file_size(picture), 0u);
    const auto bytes = ReadAll(devmode);
    ASSERT_EQ(bytes.size(), 220u + OEMDEV_SIZE);
    OEMDEV dev;
    std::memcpy(&dev, bytes.data() + 220, sizeof dev);
    EXPECT_EQ(dev.dwSize, OEMDEV_SIZE);
    EXPECT_EQ(dev.maxWhite, 400);

    // Cancel: exit 1 and the file stays as it was.
    std::ofstream(script) << "cancel\n";
    const auto before = ReadAll(devmode);
    const int cancelled = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(cancelled));
    EXPECT_EQ(WEXITSTATUS(cancelled), 1) << errText();
    // Cancel must leave the bytes written by the first run unchanged.
    EXPECT_EQ(ReadAll(devmode), before);
}

// The program for the user's own preferences of printer P, driven by
// `script`: its exit status, its message and the boxes it showed.
struct UserRun {
    // -1 until the run reports a normal exit; a run ended by a signal keeps it.
    int status = -1;
    std::string err;
    std::string boxes;
};
// Writes the script, removes any earlier box log so only this run's boxes are read, runs the
// program for printer P with --user-default, and collects the results.
UserRun RunForTheUser(const fs::path& dir, const std::string& script) {
    const fs::path file = dir / "s.txt", log = dir / "boxes.log", err = dir / "err.txt";
    std::ofstream(file) << script;
    fs::remove(log);
    const std::string command = "QT_QPA_PLATFORM=offscreen QZ_UI_SCRIPT='" + file.string() + "' QZ_UI_SCRIPT_LOG='" +
                                log.string() + "' '" + QZ_QZPROPS + "' doc --printer P --user-default --plugin '" +
                                QZ_DRVUI + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    auto text = [](const fs::path& path) {
        const auto bytes = ReadAll(path);
        return std::string(bytes.begin(), bytes.end());
    };
    // Qt may say a word of its own first; the program's message ends the output.
    std::string said = text(err);
    // Keeps the text from the last "qzprops: " that starts a line; for "warning\nqzprops: x\n" it
    // keeps "qzprops: x\n". Text with no such line, even one that starts with "qzprops: ", stays
    // whole.
    if (const std::size_t at = said.rfind("\nqzprops: "); at != std::string::npos) said.erase(0, at + 1);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said, text(log)};
}

// Preferences kept in a hive that cannot be read: a box names the hive and
// its line before any sheet shows, the run ends in error, and the hive is
// left as it was (the printer's defaults are not put in their place).
TEST_F(QzpropsTest, AnUnreadableUserHiveIsNamedInABox) {
    AddPrinter();
    // The current user's hive is this file under the temporary root; it holds one key header with
    // no closing bracket, so it cannot be read.
    const fs::path hive = root_.path() / "registry/HKCU.hive";
    fs::create_directories(hive.parent_path());
    const std::string unclosed = "[Printers\\DevModePerUser\n";
    std::ofstream(hive, std::ios::binary) << unclosed;
    // The script answers OK once; that dismisses the error box, and no sheet follows.
    const UserRun run = RunForTheUser(root_.path(), "ok\n");
    const std::string cause = "The configuration registry database is corrupt (error 1009): registry hive " +
                              hive.string() + ", line 1: a key header without its closing ']'";
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.boxes, "message box 'Printing Preferences'\n"
                         "  text: Your printing preferences for P cannot be read, so they are not shown.\n"
                         "        \n"
                         "        " + cause + "\n"
                         "  buttons: OK\n");
    // The same cause goes to standard error after the box, with the run's own lead-in.
    EXPECT_EQ(run.err, "qzprops: your printing preferences for P cannot be read: " + cause + "\n");
    const auto kept = ReadAll(hive);
    // The hive's text is compared byte for byte, so the run must not rewrite it.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), unclosed);
}

// A device mode of the user's that cannot be read is named in a box before
// the sheet, which shows the printer's defaults; Cancel leaves the damaged
// value in the hive as it was.
TEST_F(QzpropsTest, TheUsersDamagedDeviceModeIsNamedInABox) {
    AddPrinter();
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, win::KEY_ALL_ACCESS, &key),
              win::ERROR_SUCCESS);
    // 100 bytes of 7 under the user's per-printer value for P, far fewer than a full mode, so the
    // stored mode cannot be read.
    const std::vector<std::uint8_t> cut(100, 7);
    ASSERT_EQ(win::RegSetValueEx(key, u"P", win::REG_BINARY, cut.data(), 100), win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    // The first OK dismisses the warning box; the sheet then shows the printer's defaults and is
    // cancelled, so the run ends with 1.
    const UserRun run = RunForTheUser(root_.path(), "ok\ncancel\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.boxes, "message box 'Printing Preferences'\n"
                         "  text: Your printing preferences for P are damaged and cannot be read. The printer's "
                         "defaults are shown in their place; OK stores them as your preferences, Cancel leaves the "
                         "damaged ones as they are.\n"
                         "  buttons: OK\n");
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, win::KEY_READ, &key),
              win::ERROR_SUCCESS);
    // The buffer holds 200 bytes, twice the stored value; the size returned then cuts it back so
    // it can be compared with cut.
    std::vector<std::uint8_t> kept(200);
    std::uint32_t type = 0, size = 200;
    ASSERT_EQ(win::RegQueryValueEx(key, u"P", &type, kept.data(), &size), win::ERROR_SUCCESS);
    kept.resize(size);
    EXPECT_EQ(kept, cut);
    win::RegCloseKey(key);
}

// OK whose store fails says why in a box and keeps the sheet open; Cancel
// then ends the run with that reason.
TEST_F(QzpropsTest, AStoreThatFailsIsToldInABox) {
    AddPrinter();
    // The hive reads, but its lock cannot be taken.
    const fs::path lock = root_.path() / "registry/HKCU.hive.lock";
    // A directory where the lock file belongs: the hive itself reads, but taking its lock fails,
    // so only the store fails.
    fs::create_directories(lock);
    // OK on the sheet fails to store and raises a box; the second OK dismisses the box with the
    // sheet still open; cancel then closes the sheet.
    const UserRun run = RunForTheUser(root_.path(), "ok\nok\ncancel\n");
    const std::string cause = "your device mode for the printer cannot be stored: An I/O operation initiated by the "
                              "registry failed (error 1016): registry hive " + lock.string() + ": Is a directory";
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.boxes, "message box 'Printing Preferences'\n"
                         "  text: Y" + cause.substr(1) + ".\n"
                         "  buttons: OK\n");
    EXPECT_EQ(run.err, "qzprops: " + cause + "\n");
}

// Unidrv's page becomes the banner: its own controls hidden, the picture at
// the top and four lines from the two statics' rectangles, drawn once.
TEST_F(QzpropsTest, UnidrvPageShowsTheBanner) {
    qzprops::PropsHost host;
    ui::testing::WhenModal([](ui::Dialog& d) {
        const auto sheet = ui::HwndOf(d);
        const auto page = reinterpret_cast<ui::HWND>(ui::SendMessageW(sheet, ui::PSM_INDEXTOHWND, 0, 0));
        // These four controls on page 0 must be hidden.
        for (int id : {1200, 1221, 1222, 8000}) EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(page, id))) << id;
        ui::Rect a;
        ui::Rect b;
        // The two statics' rectangles in page coordinates give the position and height of the
        // added lines.
        ASSERT_TRUE(ui::GetChildRect(ui::GetDlgItem(page, 1221), &a));
        ASSERT_TRUE(ui::GetChildRect(ui::GetDlgItem(page, 1222), &b));
        std::vector<QLabel*> lines;
        QLabel* picture = nullptr;
        for (QLabel* label : ui::FromHandle(page).widget()->findChildren<QLabel*>()) {
            // Controls from the page template carry a nonzero qz_id, so only labels with none,
            // those added for the banner, are counted.
            if (label->property("qz_id").toInt() != 0) continue;  // the template's own
            if (!label->pixmap().isNull()) {
                picture = label;
            } else {
                lines.push_back(label);
            }
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->geometry(), QRect(0, 0, 559, 121));
        ASSERT_EQ(lines.size(), 4u);  // drawn once, though the page was activated again
        const int hA = a.Height();
        const int hB = b.Height();
        // The lines start 60 pixels below the first static's top, each 4 pixels below the one
        // before; with both heights 13 the tops are a.top + 60, 77, 94 and 111.
        const int tops[4] = {a.top + 60, a.top + 60 + hA + 4, a.top + 60 + hA + 4 + hB + 4,
                             a.top + 60 + 2 * (hA + 4) + hB + 4};
        for (int k = 0; k < 4; ++k) {
            // Each line begins 6 pixels left of the first static, is as wide as the span from its
            // left edge to the second static's right edge, and as tall as the first static.
            EXPECT_EQ(lines[static_cast<std::size_t>(k)]->geometry(), QRect(a.left - 6, tops[k], b.right - a.left, hA)) << k;
        }
        EXPECT_EQ(lines[0]->text(), "Kestova QZK-8n Printer Driver");
        // Only the start of the second line is checked.
        EXPECT_TRUE(lines[1]->text().startsWith("Version "));
        EXPECT_EQ(lines[2]->text(), "This driver prints on QZK-8n garment printers.");
    });
    ui::testing::Answer(ui::ModalAnswer::Cancel());
    // The checks run inside the modal hook; Cancel then ends the run with 1 and nothing stored.
    EXPECT_EQ(host.Run(DocOptions()).exitCode, 1);
}

}  // namespace
