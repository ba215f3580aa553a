// The log download: the folder and the file's name on page 120, the download
// on a worker into the file on page 121.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "maintenance/pages/log_pages.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/other_user.h"
#include "procedure_fixture.h"
#include "sim/printer_state.h"
#include "ui/controls.h"
#include "ui/hwnd.h"
#include "ui_testing/ui_testing.h"

namespace servicetool::testing {
namespace {

using ui::ModalAnswer;
using ui::testing::Answer;

// Seconds value set on the fixture's clock; the expected file names below carry its UTC form,
// whatever the local offset.
constexpr std::int64_t k20251213_1845 = 1765651500;  // 2025-12-13 18:45:00 UTC

// ReadFile returns the whole file as bytes; a missing or unreadable file gives an empty Bytes
// because the stream fails at once.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PathOf turns the pages' UTF-16 text into a filesystem path by way of UTF-8.
std::filesystem::path PathOf(const std::u16string& text) { return std::filesystem::path(qz::Utf16ToUtf8(text)); }

// The file seam: writes go to the real file, counted, from a thread noted;
// one write can be held until the test lets it go, and writes can fail from
// a chosen one on.
struct Seam {
    // Guards every field below; the download's worker and the test thread both reach them.
    std::mutex mutex;
    std::condition_variable changed;
    // Counts each Write call from 1, held and failed ones included, so holdAt and failFrom number
    // writes the same way.
    int writes = 0;
    int holdAt = 0;    // 0: none
    int failFrom = 0;  // 0: none
    // Set when the write numbered holdAt blocks, for the test to poll through Holding.
    bool holding = false;
    // Set by Release; the held write waits for it.
    bool released = false;
    // Thread id of the latest write, for the test to tell the worker from itself.
    std::thread::id writer;
};

// Wraps the log file page 121 opened: each Write is counted and may be held or failed before it
// reaches the real file, while Close and Remove pass straight through.
class SeamFile final : public LogFile {
public:
    SeamFile(Seam& seam, std::unique_ptr<LogFile> real) : seam_(seam), real_(std::move(real)) {}
    bool Write(std::span<const unsigned char> bytes) override {
        std::unique_lock lock(seam_.mutex);
        // n is the 1-based number of this write: with holdAt 150, the 150th chunk write blocks
        // here.
        const int n = ++seam_.writes;
        seam_.writer = std::this_thread::get_id();
        // The wait gives up the mutex while it sleeps, so Release and Holding can take it; the
        // writing thread stays here until released is true.
        if (n == seam_.holdAt) {
            seam_.holding = true;
            seam_.changed.notify_all();
            seam_.changed.wait(lock, [&] { return seam_.released; });
        }
        // A failed write never reaches the real file: with failFrom 3, writes 1 and 2 land and
        // each from 3 on returns false, a held write included once released.
        if (seam_.failFrom != 0 && n >= seam_.failFrom) return false;
        return real_->Write(bytes);
    }
    bool Close() override { return real_->Close(); }
    void Remove() override { real_->Remove(); }

private:
    Seam& seam_;
    std::unique_ptr<LogFile> real_;
};

// Fixture for pages 120 and 121 with the clock fixed at k20251213_1845 and one Seam shared by
// every SeamFile the tests make.
class LogPages : public ProcedureTest {
protected:
    LogPages() { clock_.set(k20251213_1845); }

    // Replaces page 121's file opener with one that opens the file as before and wraps it in
    // SeamFile; a failed open still gives nullptr, so the page's own failure path runs unchanged.
    // Must be called before the download opens its file.
    void UseSeam(SpySheet& s) {
        static_cast<CLog2Page*>(s.FindPage(121))->SetFileOpener([this](const std::u16string& path) {
            std::unique_ptr<LogFile> real = OpenLogFile(path);
            return real ? std::make_unique<SeamFile>(seam_, std::move(real)) : nullptr;
        });
    }
    // Gives the simulated printer a log of chunks times chunkSize bytes: SetLog(300, 64) makes
    // 19200 bytes in 300 chunks; the returned settings let GenerateLog rebuild the expected
    // content.
    qzsim::LogSettings SetLog(std::size_t chunks, std::uint32_t chunkSize) {
        qzsim::LogSettings log;
        log.size = chunks * chunkSize;
        log.chunkSize = chunkSize;
        sim().WithPrinter([&](qzsim::PrinterModel& m) { m.state.log = log; });
        return log;
    }
    void Release() {
        std::lock_guard lock(seam_.mutex);
        seam_.released = true;
        seam_.changed.notify_all();
    }
    bool Holding() {
        std::lock_guard lock(seam_.mutex);
        return seam_.holding;
    }
    // Bar reads page 121's progress position and State its status text, whichever page is active.
    static int Bar(const SpySheet& s) { return ui::ProgressCtrl(s.FindPage(121)->GetDlgItem(kLogProgressBar).widget()).GetPos(); }
    static std::u16string State(const SpySheet& s) { return s.FindPage(121)->GetDlgItem(kLogStateText).GetWindowText(); }
    // Waits for the end of the download: Cancel comes back.
    static void WaitForEnd(SpySheet& s) {
        // Cancel enabled again marks the end of a download, success or failure; the wait is capped
        // at 60000 ms, and Settle runs before any check reads the buttons.
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return CancelEnabled(s); }, 60000));
        s.Settle();
    }
    // From the main page to page 121 with Next on 120.
    void StartDownload(SpySheet& s) {
        // Return page 101 is where Back from 120 and the final Next on 121 lead.
        s.SetReturnPage(101);
        s.GotoPage(120);
        ASSERT_EQ(s.ActiveId(), 120);
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 121);
    }

    Seam seam_;
};

TEST_F(LogPages, FolderFromTheDocumentsOrBrowseAndTheFileNamedFromTheSerial) {
    // The expected name shows only the serial's last four characters, the others written as x:
    // "A0000000" gives xxxx0000.
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.serialNumber = "A0000000"; });
    std::filesystem::create_directories(Dir() / "x");
    std::filesystem::create_directories(Dir() / "y");
    const std::u16string d = qz::Utf8ToUtf16(Dir().string());
    clock_.set_utc_offset(std::chrono::hours(1));  // the name keeps UTC
    Run([&](SpySheet& s) {
        s.SetReturnPage(101);
        s.GotoPage(120);
        ui::Wnd edit = s.Active().GetDlgItem(kLogFolderEdit);
        // The folder edit starts at Docs().
        EXPECT_EQ(edit.GetWindowText(), Docs());

        // Browse: the picker starts at the folder text; its choice is kept.
        Answer(ModalAnswer::File(d + u"/x"));
        ui::testing::Click(s.Active().GetDlgItem(kLogBrowseButton));
        const auto& picker = ui::testing::Modals().Records().back();
        EXPECT_EQ(picker.kind, ui::ModalKind::Folder);
        EXPECT_EQ(picker.caption, LangText(342));
        EXPECT_EQ(picker.text, Docs());
        EXPECT_EQ(picker.owner.widget(), s.Active().widget());
        // The chosen folder gains a trailing slash, and the request keeps it as the log folder
        // too.
        EXPECT_EQ(edit.GetWindowText(), d + u"/x/");
        EXPECT_EQ(s.Requests().GetLogFolder(), d + u"/x/");
        // A cancelled picker leaves the folder text as it was.
        Answer(ModalAnswer::Cancel());
        ui::testing::Click(s.Active().GetDlgItem(kLogBrowseButton));
        EXPECT_EQ(edit.GetWindowText(), d + u"/x/");

        // Back to the main page and in again: the browsed folder.
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), 101);
        EXPECT_EQ(s.GetReturnPage(), 120);
        s.GotoPage(120);
        EXPECT_EQ(edit.GetWindowText(), d + u"/x/");

        // A typed folder serves this file only. The file is made empty.
        edit.SetWindowText(d + u"/y");
        const std::u16string expected = d + u"/y/QZK-8n_xxxx0000_251213_1845.log";
        { std::ofstream(PathOf(expected)) << "old content"; }
        UseSeam(s);
        seam_.holdAt = 1;  // keeps the download from overwriting it
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 121);
        EXPECT_EQ(s.Requests().GetLogFilePath(), expected);
        EXPECT_EQ(s.Requests().GetLogFolder(), d + u"/x/");
        ASSERT_TRUE(std::filesystem::exists(PathOf(expected)));
        // Lets the held first write go on so the download can end before the sheet closes.
        Release();
        WaitForEnd(s);
    });
}

TEST_F(LogPages, FileThatCannotBeMadeOrPrinterThatDoesNotAnswerKeepsPage120) {
    const std::u16string d = qz::Utf8ToUtf16(Dir().string());
    Run([&](SpySheet& s) {
        s.GotoPage(120);
        ui::Wnd edit = s.Active().GetDlgItem(kLogFolderEdit);
        // A folder that does not exist leaves the file unmakeable: Next stays on 120 and shows
        // text 343 without an icon, owned by the page.
        edit.SetWindowText(d + u"/missing");
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 120);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, LangText(343));
        EXPECT_EQ(Boxes()[0].icon, 0u);
        EXPECT_EQ(Boxes()[0].owner.widget(), s.Active().widget());

        edit.SetWindowText(Docs());
        // With a valid folder the printer's reply is a queued 16 zero bytes; the box then carries
        // text 217 with 1006 and is owned by the sheet, not the page.
        sim().QueueAnswer(108, 60, Bytes(16, 0));
        Answer(ModalAnswer::Ok());
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 120);
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[1].text, LangText(217, 1006));
        EXPECT_EQ(Boxes()[1].owner.widget(), s.widget());
        // The documents folder stays empty, so no log file is left behind when the printer step
        // fails.
        EXPECT_TRUE(std::filesystem::is_empty(PathOf(Docs())));
    });
}

TEST_F(LogPages, DownloadOnAWorkerIntoTheFile) {
    // 300 chunks of 64 bytes sent in shuffled order; the file must still equal GenerateLog's
    // output, so chunks must land in their places, not in arrival order.
    const qzsim::LogSettings log = SetLog(300, 64);
    // Under umask 022 a new file would normally stay readable by group and others; the permission
    // check below expects owner read and write only, and the old umask is put back after Run.
    const mode_t umask = ::umask(022);
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.logOrder = qzsim::ChunkOrder::kShuffled; });
    Run([&](SpySheet& s) {
        UseSeam(s);
        // Holding the 150th write keeps the worker blocked midway while the checks below run.
        seam_.holdAt = 150;
        StartDownload(s);
        // While it runs: no buttons, no Cancel, Esc and the close box refused.
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return Holding(); }));
        s.Settle();
        EXPECT_FALSE(s.BackEnabled());
        EXPECT_FALSE(s.NextEnabled());
        EXPECT_FALSE(CancelEnabled(s));
        // Escape and the close box are both sent; the sheet still being modal shows both were
        // refused.
        ui::testing::KeyClick(s, ui::VK_ESCAPE);
        s.SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
        ui::testing::ProcessEvents();
        EXPECT_TRUE(s.IsModalRunning());
        // Next and Back leave the page to the worker, however they come.
        ui::testing::SendClicked(s, ui::ID_WIZNEXT);
        ui::testing::SendClicked(s, ui::ID_WIZBACK);
        EXPECT_EQ(s.ActiveId(), 121);
        EXPECT_EQ(State(s), LangText(345));
        EXPECT_NE(seam_.writer, std::this_thread::get_id());
        Release();

        WaitForEnd(s);
        // One write per chunk: 300.
        EXPECT_EQ(seam_.writes, 300);
        EXPECT_EQ(Bar(s), LOG_PROGRESS_STEPS);
        EXPECT_EQ(State(s), s.Requests().GetLogFilePath() + u"\nA Log File was successfully created. Thanks for your cooperation.");
        EXPECT_TRUE(s.BackEnabled());
        EXPECT_TRUE(s.NextEnabled());
        EXPECT_EQ(ReadFile(PathOf(s.Requests().GetLogFilePath())), qzsim::GenerateLog(log));
        // The user's alone, whatever the umask.
        EXPECT_EQ(std::filesystem::status(PathOf(s.Requests().GetLogFilePath())).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        // Back to 120, whose Next downloads again into a new name.
        const std::u16string first = s.Requests().GetLogFilePath();
        PressBack(s);
        EXPECT_EQ(s.ActiveId(), 120);
        EXPECT_EQ(s.GetReturnPage(), 121);
        // A minute later on the clock gives the second download a different name.
        clock_.advance(std::chrono::minutes(1));
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 121);
        EXPECT_NE(s.Requests().GetLogFilePath(), first);
        WaitForEnd(s);
        EXPECT_EQ(ReadFile(PathOf(s.Requests().GetLogFilePath())), qzsim::GenerateLog(log));
        // Next on a finished page 121 leads to return page 101.
        PressNext(s);
        EXPECT_EQ(s.ActiveId(), 101);
    });
    ::umask(umask);
    // Neither download may leave a protocol violation in the simulator.
    EXPECT_TRUE(sim().TakeViolations().empty());
}

TEST_F(LogPages, MoreChunksThanStepsKeepTheBarFull) {
    // 42100 chunks of 16 bytes, more than the bar has steps; holding the last write shows the bar
    // already full before the download ends.
    SetLog(42100, 16);
    Run([&](SpySheet& s) {
        UseSeam(s);
        seam_.holdAt = 42100;
        StartDownload(s);
        // Wait limits are longer because of the number of chunks.
        ASSERT_TRUE(ui::testing::ProcessEventsUntil([&] { return Holding(); }, 120000));
        EXPECT_TRUE(ui::testing::ProcessEventsUntil([&] { return Bar(s) == LOG_PROGRESS_STEPS; }, 60000));
        Release();
        WaitForEnd(s);
        EXPECT_EQ(Bar(s), LOG_PROGRESS_STEPS);
        // The end state must not be the failure text 347.
        EXPECT_NE(State(s), LangText(347));
    });
}

TEST_F(LogPages, FailuresShowTheMessageAndLeaveNoLogFile) {
    SetLog(10, 64);
    Run([&](SpySheet& s) {
        // No last chunk: the download fails; the cut log is removed.
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.logNoLast = true; });
        StartDownload(s);
        WaitForEnd(s);
        EXPECT_EQ(Bar(s), 0);
        EXPECT_EQ(State(s), LangText(347));
        EXPECT_FALSE(std::filesystem::exists(PathOf(s.Requests().GetLogFilePath())));
        // Cleared so the next download gets its last chunk and fails only through the seam.
        sim().WithPrinter([](qzsim::PrinterModel& m) { m.switches.logNoLast = false; });

        // Writes failing from the third chunk: a cut log is not a success.
        PressBack(s);
        // The seam must be installed before Next so the new file is wrapped.
        UseSeam(s);
        seam_.failFrom = 3;
        // Drains the ops recorded so far, so the next NewOps sees only this download's requests.
        NewOps();
        PressNext(s);
        ASSERT_EQ(s.ActiveId(), 121);
        WaitForEnd(s);
        EXPECT_EQ(Bar(s), 0);
        EXPECT_EQ(State(s), LangText(347));
        EXPECT_FALSE(std::filesystem::exists(PathOf(s.Requests().GetLogFilePath())));
        const std::vector<Op> ops = NewOps();
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.back().code, 35) << "the download was asked for once and ran to its end";

        // The file gone before page 121 opens it: no request, no worker.
        s.Requests().SetLogFilePath(qz::Utf8ToUtf16((Dir() / "gone" / "x.log").string()));
        // Restarts the write count so any write by page 121 would show.
        seam_.writes = 0;
        s.GotoPage(121);
        EXPECT_EQ(State(s), LangText(347));
        // Cancel is enabled at once, as no worker was started.
        EXPECT_TRUE(CancelEnabled(s));
        s.Settle();
        EXPECT_TRUE(s.BackEnabled());
        EXPECT_TRUE(s.NextEnabled());
        EXPECT_TRUE(NewOps().empty());
        EXPECT_EQ(seam_.writes, 0);
    });
}

// Another user plants something under the log's coming name: the pages
// refuse it with the "cannot make" text, and what it points at stays as it
// was; a file another user made there is never written, not even emptied.
TEST_F(LogPages, SomethingPlantedUnderTheLogsNameIsRefusedAndLeftAlone) {
    sim().WithPrinter([](qzsim::PrinterModel& m) { m.state.serialNumber = "A0000000"; });
    const std::filesystem::path folder = Dir() / "shared";
    const std::filesystem::path victim = Dir() / "victim.txt";
    // The name the pages derive from the serial and the fixed clock, where each plant is put.
    const std::filesystem::path name = folder / "QZK-8n_xxxx0000_251213_1845.log";
    const std::string own = "the user's own";
    struct Plant {
        const char* what;
        std::function<void()> make;
    };
    const std::string theirs = "their bytes";
    // Each plant puts a different kind of entry under the name: a link to an existing file, a link
    // to nothing, a hard link, a pipe, a folder.
    std::vector<Plant> plants = {
        {"link to a file", [&] { std::filesystem::create_symlink(victim, name); }},
        {"link to nothing", [&] { std::filesystem::create_symlink(Dir() / "made-by-link", name); }},
        {"second name of a file", [&] { std::filesystem::create_hard_link(victim, name); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }},
        {"folder", [&] { std::filesystem::create_directory(name); }},
    };
    // The other-user case is added only where the environment can act as another user.
    const bool otherUser = qz::testing::CanActAsOtherUser();
    if (otherUser) {
        plants.push_back({"file of another user, open to all", [&] {
                              // The folder and the file are opened to all before the file is
                              // handed over, so only its owner differs from a file the user could
                              // write.
                              std::filesystem::permissions(folder, std::filesystem::perms::all);
                              { std::ofstream(name, std::ios::binary) << theirs; }
                              std::filesystem::permissions(name, std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::owner_write |
                                                                     std::filesystem::perms::group_read |
                                                                     std::filesystem::perms::group_write |
                                                                     std::filesystem::perms::others_read |
                                                                     std::filesystem::perms::others_write);
                              ASSERT_TRUE(qz::testing::GiveToOtherUser(name));
                          }});
    }
    Run([&](SpySheet& s) {
        for (const Plant& plant : plants) {
            SCOPED_TRACE(plant.what);
            // Folder and victim are rebuilt each round so no plant's leftovers touch the next.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            { std::ofstream(victim, std::ios::binary) << own; }
            plant.make();
            // Box count before the round, so exactly one new box is checked.
            const std::size_t boxes = Boxes().size();

            s.GotoPage(120);
            s.Active().GetDlgItem(kLogFolderEdit).SetWindowText(qz::Utf8ToUtf16(folder.string()));
            Answer(ModalAnswer::Ok());
            PressNext(s);
            EXPECT_EQ(s.ActiveId(), 120);
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, LangText(343));

            // Page 121 opens the name the same way.
            s.GotoPage(121);
            EXPECT_EQ(State(s), LangText(347));

            // The victim keeps its content, the link to nothing made no file, and the planted
            // entry is still there.
            EXPECT_EQ(ReadFile(victim), Bytes(own.begin(), own.end()));
            EXPECT_FALSE(std::filesystem::exists(Dir() / "made-by-link"));
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name)));
            // Content is checked only for a regular file with one link, which is the other user's
            // file; the hard link has two and shares the victim's content checked above.
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(name)) &&
                std::filesystem::hard_link_count(name) == 1) {
                EXPECT_EQ(ReadFile(name), Bytes(theirs.begin(), theirs.end()));
            }
            // Back to 101 before the next plant.
            s.GotoPage(101);
        }
    });
}

// A typed folder is read as every path is: "C:" the machine root, a
// backslash a separator; a relative one is shown as the folder it became.
TEST_F(LogPages, TypedFoldersLandWhereThePageSays) {
    SetLog(3, 64);
    const std::filesystem::path root = qz::MachineRoot();
    std::filesystem::create_directories(root / "logs" / "sub");
    std::filesystem::create_directories(Dir() / "logs");
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    // Relative typed folders resolve under Dir() while it is the working folder; the old one is
    // restored after Run.
    std::filesystem::current_path(Dir());
    struct Case {
        std::u16string typed;
        std::filesystem::path lands;
    };
    // "c:/logs/sub\\" mixes separators and a lower-case drive yet lands at root/logs/sub;
    // "logs\\..\\logs" is reduced to Dir()/logs.
    const std::vector<Case> cases = {
        {u"C:\\logs\\", root / "logs"},
        {u"C:\\logs", root / "logs"},
        {u"c:/logs/sub\\", root / "logs" / "sub"},
        {u"logs\\", Dir() / "logs"},
        {u"logs\\..\\logs", Dir() / "logs"},
    };
    Run([&](SpySheet& s) {
        for (const Case& c : cases) {
            SCOPED_TRACE(qz::Utf16ToUtf8(c.typed));
            s.GotoPage(120);
            ui::Wnd edit = s.Active().GetDlgItem(kLogFolderEdit);
            edit.SetWindowText(c.typed);
            PressNext(s);
            ASSERT_EQ(s.ActiveId(), 121);
            // The edit must show the landing folder as an absolute path with one trailing slash.
            const std::u16string folder = qz::Utf8ToUtf16(c.lands.string()) + u"/";
            EXPECT_EQ(edit.GetWindowText(), folder);
            const std::u16string path = s.Requests().GetLogFilePath();
            EXPECT_EQ(path.substr(0, folder.size()), folder);
            WaitForEnd(s);
            // Success shows the path followed by text 346.
            EXPECT_EQ(State(s), path + LangText(346));
            EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(path)));
            EXPECT_EQ(PathOf(path).parent_path(), c.lands);
            // The file is removed and Next returns to 101 before the next case.
            std::filesystem::remove(PathOf(path));
            PressNext(s);
        }
    });
    std::filesystem::current_path(workingFolder);
}

// In demo mode the download runs the bar to full and reports success, yet no file is opened, no
// write reaches the seam and no request reaches the printer.
TEST_F(LogPages, DemoRunsTheBarWithoutAFile) {
    app_.SetDemo();
    Run([&](SpySheet& s) {
        UseSeam(s);
        StartDownload(s);
        WaitForEnd(s);
        EXPECT_EQ(Bar(s), LOG_PROGRESS_STEPS);
        EXPECT_EQ(State(s), s.Requests().GetLogFilePath() + LangText(346));
        EXPECT_EQ(seam_.writes, 0);
        EXPECT_FALSE(std::filesystem::exists(PathOf(s.Requests().GetLogFilePath())));
    });
    EXPECT_TRUE(NewOps().empty());
}

}  // namespace
}  // namespace servicetool::testing
