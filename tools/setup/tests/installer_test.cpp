// Runs of the installer on an emulated machine: what ends up installed, the
// printers it parks and moves back, and the boxes of failed steps.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <fstream>

#include "copying_dlg.h"
#include "devmode_fields.h"
#include "names.h"
#include "old_packages.h"
#include "platform/clock.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/file_size_limit.h"
#include "platform_testing/waiting.h"
#include "setup_fixture.h"
#include "ui/app.h"
#include "ver_info.h"

namespace setuptest {
namespace {

using drvsetup::SystemCalls;
namespace admin = qz::spooler::admin;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

win::DEVMODEW Head(const std::vector<std::uint8_t>& devMode) {
    win::DEVMODEW head{};
    if (devMode.size() >= drvsetup::kDevModeHeadBytes) {
        std::memcpy(&head, devMode.data(), drvsetup::kDevModeHeadBytes);
    }
    return head;
}

const std::u16string kFileOutput(drvsetup::kFilePrinterName);

TEST_F(SetupTest, CleanMachineGetsMonitorDriverAndFilePrinter) {
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(recorder.boxes.empty());

    std::vector<win::PORT_INFO_2W> ports;
    ASSERT_TRUE(win::EnumPortsW(nullptr, 2, &ports));
    bool port = false;
    for (const auto& p : ports) port = port || (p.pPortName == u"QZK8nFPort" && p.pMonitorName == u"QZK8nFPort");
    EXPECT_TRUE(port);
    EXPECT_EQ(ReadAll(SystemDir() / "QZK8nFportmon.dll"), ReadAll(QZ_FPORTMON));
    EXPECT_EQ(ReadAll(SystemDir() / "QZK8nFportui.dll"), ReadAll(QZ_FPORTUI));
    EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Kestova QZK-8n"});
    EXPECT_EQ(OemFiles(), std::vector<std::u16string>{u"oem0.inf"});
    EXPECT_TRUE(ReadAll(root.path() / "Windows/inf/oem0.inf").starts_with("; QZK-8n.inf\r\n"));

    const auto printer = Printer(kFileOutput);
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->pPortName, u"QZK8nFPort");
    EXPECT_EQ(printer->pDriverName, u"Kestova QZK-8n");
    EXPECT_EQ(printer->pPrintProcessor, u"WinPrint");
    EXPECT_EQ(printer->pDatatype, u"RAW");
    ASSERT_EQ(printer->pDevMode.size(), 220u);
    const auto head = Head(printer->pDevMode);
    EXPECT_EQ(head.dmFields & (drvsetup::DM_PAPERSIZE | drvsetup::DM_PAPERLENGTH | drvsetup::DM_PAPERWIDTH),
              drvsetup::DM_PAPERSIZE);
    EXPECT_EQ(head.dmPaperSize, 137);
    EXPECT_EQ(head.dmDriverExtra, 0);
    EXPECT_EQ(qz::Utf16ToUtf8(head.dmDeviceName), qz::Utf16ToUtf8(kFileOutput));
}

TEST_F(SetupTest, SecondRunParksThePrinterAndPutsItBack) {
    ASSERT_EQ(Run(), 0);
    const auto before = Printer(kFileOutput);
    ASSERT_TRUE(before);
    // Stamps no copy can give them: file times come from the kernel's coarse
    // clock, so a copy within its tick would keep the old ones.
    const auto monTime = fs::last_write_time(SystemDir() / "QZK8nFportmon.dll") - std::chrono::hours(1);
    const auto uiTime = fs::last_write_time(SystemDir() / "QZK8nFportui.dll") - std::chrono::hours(1);
    fs::last_write_time(SystemDir() / "QZK8nFportmon.dll", monTime);
    fs::last_write_time(SystemDir() / "QZK8nFportui.dll", uiTime);

    EXPECT_EQ(Run(), 0);
    // No box: DeleteMonitorW found no port in use, as the printer was parked.
    EXPECT_TRUE(recorder.boxes.empty()) << qz::Utf16ToUtf8(recorder.boxes[0].caption);
    EXPECT_EQ(fs::last_write_time(SystemDir() / "QZK8nFportmon.dll"), monTime);
    EXPECT_EQ(fs::last_write_time(SystemDir() / "QZK8nFportui.dll"), uiTime);
    EXPECT_EQ(OemFiles(), std::vector<std::u16string>{u"oem0.inf"});
    ASSERT_EQ(Printers().size(), 1u);
    const auto after = Printer(kFileOutput);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pPortName, u"QZK8nFPort");
    EXPECT_EQ(after->pDevMode, before->pDevMode);
}

TEST_F(SetupTest, FilePrinterOnAnotherPortIsMovedToTheFilePort) {
    const std::uint32_t port = admin::AddLocalPort(u"FILE:");
    ASSERT_TRUE(port == 0 || port == win::ERROR_ALREADY_EXISTS) << port;
    ASSERT_EQ(admin::AddDriver({u"Kestova QZK-8n", u"", u"", u"", {}, u""}), 0u);
    ASSERT_EQ(admin::AddPrinter(kFileOutput, u"Kestova QZK-8n", u"FILE:"), 0u);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(recorder.boxes.empty());
    ASSERT_EQ(Printers().size(), 1u);
    EXPECT_EQ(Printer(kFileOutput)->pPortName, u"QZK8nFPort");
}

TEST_F(SetupTest, PrinterThatSatOnTheParkingPortStaysThere) {
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(admin::AddPrinter(u"Shop", u"Kestova QZK-8n", u"LPT1:"), 0u);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(Printer(kFileOutput)->pPortName, u"QZK8nFPort");
    EXPECT_EQ(Printer(u"Shop")->pPortName, u"LPT1:");
}

TEST_F(SetupTest, ReadOnlyOlderMonitorIsReplaced) {
    const fs::path target = SystemDir() / "QZK8nFportmon.dll";
    WriteVersioned(target, qz::FileVersion{0, 0, 0, 1});
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadAll(target), ReadAll(QZ_FPORTMON));
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(SetupTest, MissingPortMonitorFilesFailThePortStep) {
    struct Case {
        const char* missing;
        const char16_t* box;
    };
    for (const Case& c : {Case{"FPort/QZK8nFportmon.dll", u"ERROR!   InstallPort:CopyFile1 = 2"},
                          Case{"FPort/QZK8nFportui.dll", u"ERROR!   InstallPort:CopyFile2 = 2"}}) {
        SCOPED_TRACE(c.missing);
        recorder.boxes.clear();
        fs::copy_file(QZ_FPORTMON, package / "FPort/QZK8nFportmon.dll", fs::copy_options::skip_existing);
        fs::copy_file(QZ_FPORTUI, package / "FPort/QZK8nFportui.dll", fs::copy_options::skip_existing);
        fs::remove(SystemDir() / "QZK8nFportmon.dll");
        fs::remove(SystemDir() / "QZK8nFportui.dll");
        fs::remove(package / c.missing);
        EXPECT_EQ(Run(), drvsetup::kPortFailed);
        ASSERT_EQ(recorder.boxes.size(), 2u);
        EXPECT_EQ(recorder.boxes[0].caption, c.box);
        EXPECT_EQ(recorder.boxes[0].text, u"The system cannot find the file specified.");
        EXPECT_EQ(recorder.boxes[0].icon, ui::MB_ICONINFORMATION);
        EXPECT_EQ(recorder.boxes[1].caption, u"drvsetup - Error");
        EXPECT_EQ(recorder.boxes[1].icon, ui::MB_ICONERROR);
        EXPECT_FALSE(recorder.boxes[1].owned);
        EXPECT_TRUE(Drivers().empty());
        EXPECT_TRUE(Printers().empty());
    }
}

TEST_F(SetupTest, WithoutAdministratorRightTheMonitorIsRefused) {
    qz::ElevatedScope user(false);
    EXPECT_EQ(Run(), drvsetup::kPortFailed);
    ASSERT_GE(recorder.boxes.size(), 2u);
    const auto& last = recorder.boxes.back();
    const auto& api = recorder.boxes[recorder.boxes.size() - 2];
    EXPECT_EQ(api.caption, u"ERROR!   InstallPort:AddMonitor = 5");
    EXPECT_EQ(api.text, u"Access is denied.");
    EXPECT_EQ(last.text,
              u"Failed to install QZK-8n Printer Driver.  (-10)  \n\nPlease install from the start once again.");
    EXPECT_TRUE(Drivers().empty());
}

// ---- The two ways of installing the driver ----------------------------------

std::vector<std::u16string>& EntryCommands() {
    static std::vector<std::u16string> commands;
    return commands;
}

win::DWORD RecordingEntry(void* owner, win::HMODULE module, const char16_t* command, int show) {
    EntryCommands().push_back(command);
    win::HMODULE real = win::LoadSystemLibrary(u"printui.dll");
    auto entry = reinterpret_cast<win::PrintUIEntryFn>(win::GetSystemProcAddress(real, "PrintUIEntryW"));
    return entry(owner, module, command, show);
}

TEST_F(SetupTest, InProcessWayGetsTheInstallCommand) {
    EntryCommands().clear();
    SystemCalls calls;
    calls.getProcAddress = [](win::HMODULE, const char* name) -> void* {
        return std::strcmp(name, "PrintUIEntryW") == 0 ? reinterpret_cast<void*>(&RecordingEntry) : nullptr;
    };
    std::vector<std::u16string> programs;
    calls.runProgram = [&](const char16_t* program, const std::vector<std::u16string>&) {
        programs.push_back(program);
        return 0;
    };
    EXPECT_EQ(Run(u"", calls), 0);
    EXPECT_EQ(EntryCommands(), std::vector<std::u16string>{u"/ia /m \"Kestova QZK-8n\" /f \".\\QZK-8n.inf\" /h \"x64\""});
    EXPECT_TRUE(programs.empty());
    EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Kestova QZK-8n"});
}

class Rundll32WayTest : public SetupTest {
protected:
    // The in-process way fails as `calls` make it; rundll32 installs.
    void ExpectRundll32Installs(SystemCalls calls) {
        std::vector<std::vector<std::u16string>> runs;
        calls.runProgram = [&](const char16_t* program, const std::vector<std::u16string>& args) {
            runs.push_back(args);
            return win::RunSystemProgram(program, args);
        };
        EXPECT_EQ(Run(u"", calls), 0);
        EXPECT_TRUE(recorder.boxes.empty());
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], (std::vector<std::u16string>{u"printui.dll,PrintUIEntry", u"/ia", u"/m", u"Kestova QZK-8n",
                                                        u"/f", u".\\QZK-8n.inf", u"/h", u"x64"}));
        EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Kestova QZK-8n"});
        EXPECT_TRUE(Printer(kFileOutput));
    }
};

TEST_F(Rundll32WayTest, AfterTheModuleIsMissing) {
    SystemCalls calls;
    calls.loadLibrary = [](const char16_t*) -> win::HMODULE { return nullptr; };
    ExpectRundll32Installs(calls);
}

TEST_F(Rundll32WayTest, AfterTheExportIsMissing) {
    SystemCalls calls;
    calls.getProcAddress = [](win::HMODULE, const char*) -> void* { return nullptr; };
    ExpectRundll32Installs(calls);
}

TEST_F(SetupTest, DriverWaysFailingGiveTheirCodes) {
    // Neither way can run.
    SystemCalls none;
    none.loadLibrary = [](const char16_t*) -> win::HMODULE { return nullptr; };
    none.runProgram = [](const char16_t*, const std::vector<std::u16string>&) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return -1;
    };
    EXPECT_EQ(Run(u"", none), drvsetup::kRundllNotStarted);
    EXPECT_TRUE(Drivers().empty());
    EXPECT_TRUE(Printers().empty());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_NE(recorder.boxes[0].text.find(u"(-5)"), std::u16string::npos);

    // Both ways run, but the package lacks the model.
    recorder.boxes.clear();
    std::ofstream(package / "QZK-8n.inf", std::ios::binary | std::ios::trunc) << PackageInf(false);
    EXPECT_EQ(Run(), drvsetup::kDriverNotInstalled);
    EXPECT_TRUE(Drivers().empty());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_NE(recorder.boxes[0].text.find(u"(-4)"), std::u16string::npos);
}

// Each scenario builds on the machine the one before left.
TEST_F(SetupTest, LaterFailuresTakePrecedence) {
    // AddPrinterW refused.
    ASSERT_EQ(admin::AddFaultRule({"AddPrinterW", 1, win::ERROR_ACCESS_DENIED, {}}), 0u);
    EXPECT_EQ(Run(), drvsetup::kAddPrinterFailed);
    EXPECT_EQ(BoxCaptions(), (std::vector<std::u16string>{u"ERROR!   AddNewQZFPrinter2:AddPrinter = 5",
                                                          u"drvsetup - Error"}));
    EXPECT_TRUE(Printers().empty());
    admin::ClearFaultRules();
    recorder.boxes.clear();
    ASSERT_EQ(Run(), 0);

    // The parked printer cannot be moved back (the second SetPrinterW).
    ASSERT_EQ(admin::AddFaultRule({"SetPrinterW", 2, win::ERROR_ACCESS_DENIED, {}}), 0u);
    EXPECT_EQ(Run(), drvsetup::kMoveBackFailed);
    EXPECT_EQ(BoxCaptions(), (std::vector<std::u16string>{u"ERROR!   SetPrinterPort:SetPrinter = 5",
                                                          u"drvsetup - Error"}));
    EXPECT_NE(recorder.boxes[1].text.find(u"(-11)"), std::u16string::npos);
    EXPECT_EQ(Printer(kFileOutput)->pPortName, u"LPT1:");
    admin::ClearFaultRules();
    recorder.boxes.clear();

    // Also after the port step failed.
    ASSERT_EQ(Run(), 0);  // back on the file port
    recorder.boxes.clear();
    ASSERT_EQ(Printer(kFileOutput)->pPortName, u"QZK8nFPort");
    ASSERT_EQ(admin::AddFaultRule({"SetPrinterW", 2, win::ERROR_ACCESS_DENIED, {}}), 0u);
    fs::remove(package / "FPort/QZK8nFportmon.dll");
    EXPECT_EQ(Run(), drvsetup::kMoveBackFailed);
    EXPECT_EQ(BoxCaptions(), (std::vector<std::u16string>{u"ERROR!   InstallPort:CopyFile1 = 2",
                                                          u"ERROR!   SetPrinterPort:SetPrinter = 5",
                                                          u"drvsetup - Error"}));
    admin::ClearFaultRules();
}

// The driver package is copied under a file size limit, as on a full disk:
// the file an earlier version left in the driver folder (its package was
// removed, its files stay) is kept whole, and the run ends with the box of a
// driver that did not install. Once there is room, the same run installs.
TEST_F(SetupTest, AFailedDriverCopyKeepsTheEarlierFile) {
    constexpr rlim_t kLimit = 16 * 1024;
    // The port monitor of this version is installed: nothing of it is copied.
    fs::copy_file(package / "FPort/QZK8nFportmon.dll", SystemDir() / "QZK8nFportmon.dll");
    fs::copy_file(package / "FPort/QZK8nFportui.dll", SystemDir() / "QZK8nFportui.dll");
    const fs::path installed = root.path() / "Windows/System32/spool/drivers/x64/3/drvrender.dll";
    fs::create_directories(installed.parent_path());
    std::ofstream(installed, std::ios::binary) << "the earlier version's render plug-in";
    const std::string earlier = ReadAll(installed);
    const std::string larger(4 * kLimit, 'r');
    std::ofstream(package / "drvrender.dll", std::ios::binary | std::ios::trunc) << larger;

    {
        qz::testing::ScopedFileSizeLimit limit(kLimit);
        EXPECT_EQ(Run(), drvsetup::kDriverNotInstalled);
    }
    EXPECT_TRUE(ReadAll(installed) == earlier) << "the earlier file changed";
    EXPECT_TRUE(Drivers().empty());
    ASSERT_EQ(BoxCaptions(), std::vector<std::u16string>{u"drvsetup - Error"});
    EXPECT_NE(recorder.boxes[0].text.find(u"(-4)"), std::u16string::npos);

    recorder.boxes.clear();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_TRUE(ReadAll(installed) == larger) << "the new file is not whole";
    EXPECT_EQ(Drivers(), std::vector<std::u16string>{u"Kestova QZK-8n"});
}

// ---- Versions ------------------------------------------------------------------

TEST(IsNewerFile, ComparesPartByPartFromTheLeft) {
    qz::testing::TempRoot root;
    using V = std::optional<qz::FileVersion>;
    struct Case {
        V source;
        V target;  // nullopt with `targetExists` false: no file
        bool targetExists;
        int newer;
    };
    const Case cases[] = {
        {qz::FileVersion{4, 1, 0, 0}, qz::FileVersion{4, 1, 0, 0}, true, 0},
        {qz::FileVersion{4, 1, 0, 1}, qz::FileVersion{4, 1, 0, 0}, true, 1},
        {qz::FileVersion{4, 2, 0, 0}, qz::FileVersion{4, 1, 9, 9}, true, 1},
        {qz::FileVersion{4, 0, 9, 9}, qz::FileVersion{4, 1, 0, 0}, true, 0},
        {std::nullopt, qz::FileVersion{4, 1, 0, 0}, true, 1},
        {qz::FileVersion{4, 1, 0, 0}, std::nullopt, false, 1},
        {qz::FileVersion{4, 1, 0, 0}, std::nullopt, true, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const fs::path source = root.path() / ("s" + std::to_string(n));
        const fs::path target = root.path() / ("t" + std::to_string(n));
        ++n;
        WriteVersioned(source, c.source);
        if (c.targetExists) WriteVersioned(target, c.target);
        EXPECT_EQ(drvsetup::IsNewerFile(qz::Utf8ToUtf16(source.native()), qz::Utf8ToUtf16(target.native())),
                  c.newer);
    }
    // Any output may be left out.
    drvsetup::CFVerInfo info(qz::Utf8ToUtf16((root.path() / "s1").native()));
    std::uint16_t revision = 0;
    EXPECT_EQ(info.GetFileVersion(nullptr, nullptr, nullptr, &revision), 1);
    EXPECT_EQ(revision, 1);
}

// ---- Old packages ------------------------------------------------------------------

TEST(OldPackages, OnlyAnExactFirstLineWordIsUninstalled) {
    qz::testing::TempRoot root;
    qz::ElevatedScope elevated;
    const fs::path inf = root.path() / "Windows/inf";
    fs::create_directories(inf);
    struct Case {
        std::string bytes;
        bool uninstalled;
    };
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string_view(u"; QZK-8n.inf\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    const Case cases[] = {
        {"; QZK-8n.inf\r\n[Version]\r\n", true},
        {utf16, true},
        {"\xEF\xBB\xBF; QZK-8n.inf\r\n", true},
        {";QZK-8n.inf\r\n", true},
        {";\tQZK-8n.inf rest\r\n", true},
        {"; qzk-8n.inf\r\n", false},
        {"; QZK-8n.inf.old\r\n", false},
        {" ; QZK-8n.inf\r\n", false},
        {"", false},
        {"; " + std::string(5000, 'Q') + "\r\n", false},
        {";\r\nQZK-8n.inf\r\n", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::ofstream(inf / ("oem" + std::to_string(i) + ".inf"), std::ios::binary) << cases[i].bytes;
    }
    fs::create_directories(inf / "oem99.inf");
    drvsetup::UninstallOldPackages();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fs::exists(inf / ("oem" + std::to_string(i) + ".inf")), !cases[i].uninstalled);
    }
    EXPECT_TRUE(fs::is_directory(inf / "oem99.inf"));
}

TEST(OldPackages, WordsUpToTheLimitAreRead) {
    const std::string longest(drvsetup::kMaxFirstWord, 'w');
    EXPECT_EQ(drvsetup::FirstLineWord("; " + longest), qz::Utf8ToUtf16(longest));
    EXPECT_EQ(drvsetup::FirstLineWord("; " + longest + "w"), std::nullopt);
    EXPECT_EQ(drvsetup::FirstLineWord("; \xC4pfel.inf"), u"\u00C4pfel.inf");  // the ANSI page
    EXPECT_EQ(drvsetup::FirstLineWord(";"), std::nullopt);
}

// ---- The progress window ------------------------------------------------------------

QWidget* ProgressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("Kestova QZK-8n")) return w;
    }
    return nullptr;
}

std::atomic<bool>& HoldRelease() {
    static std::atomic<bool> release{false};
    return release;
}
std::atomic<bool>& HoldReached() {
    static std::atomic<bool> reached{false};
    return reached;
}

// The printer-installation entry that holds the install until released.
win::DWORD HoldingEntry(void* owner, win::HMODULE module, const char16_t* command, int show) {
    HoldReached().store(true);
    qz::testing::WaitUntil([] { return HoldRelease().load(); });
    return RecordingEntry(owner, module, command, show);
}

TEST_F(SetupTest, ProgressWindowShowsWhileTheDriverInstalls) {
    qz::ScopedTimeScale fast(0.2);
    HoldRelease().store(false);
    HoldReached().store(false);
    SystemCalls calls;
    calls.getProcAddress = [](win::HMODULE, const char*) -> void* { return reinterpret_cast<void*>(&HoldingEntry); };
    bool seen = false;
    // A user-interface timer that fires while the installer waits in the
    // held entry.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        if (!HoldReached().load()) return;
        poll.stop();
        QWidget* w = ProgressWindow();
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(ui::Wnd(w).GetDlgItem(drvsetup::IDC_COPYING_TEXT).GetWindowText(), u"Copying Files...");
        const ui::Rect frame = ui::Wnd(w).GetWindowRect();
        const ui::Point at = drvsetup::CenteredOrigin(ui::GetDesktopRect(), {frame.Width(), frame.Height()});
        EXPECT_EQ(frame.left, at.x);
        EXPECT_EQ(frame.top, at.y);
        ui::PostQuitMessage(3);
        HoldRelease().store(true);
    });
    poll.start(10);
    EXPECT_EQ(Run(u"", calls), 0);
    EXPECT_TRUE(seen);
    int code = 0;
    EXPECT_TRUE(ui::IsQuitPending(&code));
    EXPECT_FALSE(ui::PumpMessages());
    EXPECT_TRUE(ui::TakeQuitMessage(&code));
    EXPECT_EQ(code, 3);
    QApplication::processEvents();
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST(CopyingDlg, CentresInsideTheDesktop) {
    struct Case {
        ui::Rect desktop;
        ui::Size size;
        ui::Point at;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {260, 60}, {270, 270}},
        {{0, 0, 800, 600}, {900, 60}, {0, 270}},
        {{100, 50, 900, 650}, {260, 700}, {370, 50}},
        {{0, 0, 800, 600}, {800, 600}, {0, 0}},
    };
    for (const Case& c : cases) {
        const ui::Point at = drvsetup::CenteredOrigin(c.desktop, c.size);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

}  // namespace
}  // namespace setuptest
