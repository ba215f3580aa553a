/*
 * Checks KeptExtension on built jobs, then runs the monitor end to end under a temporary machine
 * root. Each fixture installs the monitor library, a raw driver and the printer "Kept" on the
 * monitor's port, prints through the spooler calls, and inspects spool/fileport and the job
 * history. StubMessenger plays the other side of the hand-over through a named mutex, named events
 * and the data file, and answers at most one request from its own thread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fileport_monitor.h"
#include "messenger/protocol.h"
#include "platform/sync.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace win;
using Bytes = std::vector<std::uint8_t>;

// A job as the driver writes it: leading zero bytes, then the start command
// with `ink` at its byte 12, then some payload.
Bytes Job(std::uint8_t ink, std::size_t zeros = 2432) {
    // The default 2432 zeros put the start command at offset 2432, and Job(ink, 0) puts it at
    // offset 0.
    Bytes job(zeros, 0);
    Bytes start = {0x1B, '|', '1', '0', '@', 0x0C, 'P', 0, 1, 2, 3, 4, ink};
    // Pads the start command to 32 bytes, so its byte 12 always lies inside the job.
    start.resize(32, 0);
    job.insert(job.end(), start.begin(), start.end());
    job.insert(job.end(), 100, 0x55);
    return job;
}

TEST(KeptExtension, FollowsBitsFiveToSevenOfTheInkConfiguration) {
    struct Case {
        Bytes job;
        const char* extension;
    };
    // Traced through the code: 0x34 & 0xE0 = 0x20 and 0x80 & 0xE0 = 0x80 give ".ymk8f", while 0x14
    // & 0xE0 = 0 gives ".ymk8". The 3000 zeros hold no start command, and the six-byte command
    // ends before its byte 12.
    const Case cases[] = {
        {Job(0x34), ".ymk8f"}, {Job(0x14), ".ymk8"}, {Job(0x80, 0), ".ymk8f"},
        {Bytes(3000, 0), ".ymk8"}, {Bytes{0x1B, '|', '1', '0', '@', 0}, ".ymk8"},
    };
    for (const auto& c : cases) EXPECT_EQ(qz::fport::KeptExtension(c.job), c.extension);
}

class FilePortTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root;
    qz::ElevatedScope elevated;

    void SetUp() override {
        fs::copy_file(QZ_FPORTMON, qz::MachineRoot() / "Windows/System32/QZK8nFportmon.dll");
        ASSERT_TRUE(AddMonitorW(nullptr, 2, {u"QZK8nFPort", u"Windows x64", u"QZK8nFportmon.dll"}))
            << GetLastError();
        ASSERT_EQ(qz::spooler::admin::AddDriver({u"Test RAW", u"", u"", u"", {}, u""}), 0u);
        // The printer is bound to the port by the same name kPortName holds, so each job printed
        // on "Kept" goes to this monitor.
        ASSERT_EQ(qz::spooler::admin::AddPrinter(u"Kept", u"Test RAW", u"QZK8nFPort"), 0u);
    }

    // Returns the job id from StartDocPrinterW, which the tests use to name the spool files; the
    // document name reaches the messenger as the suggested name.
    std::uint32_t Print(const Bytes& data, std::u16string doc = u"job.ymk8f") {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(u"Kept", &h, nullptr));
        DOC_INFO_1W info{doc.data(), nullptr, nullptr};
        DWORD id = StartDocPrinterW(h, 1, &info);
        DWORD written = 0;
        EXPECT_TRUE(WritePrinter(h, data.data(), static_cast<DWORD>(data.size()), &written));
        EXPECT_TRUE(EndDocPrinter(h));
        ClosePrinter(h);
        return id;
    }
};

TEST_F(FilePortTest, MonitorListsItsPort) {
    std::vector<PORT_INFO_2W> ports;
    ASSERT_TRUE(EnumPortsW(nullptr, 2, &ports));
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[2].pPortName, u"QZK8nFPort");
    EXPECT_EQ(ports[2].pMonitorName, u"QZK8nFPort");
}

TEST_F(FilePortTest, WithoutMessengerTheFileIsKept) {
    Bytes first = Job(0x34);
    Bytes second = Job(0x14);
    // No StubMessenger exists here, so both files are kept and named by ink: 0x34 gives ".ymk8f"
    // and 0x14 gives ".ymk8".
    std::uint32_t a = Print(first);
    std::uint32_t b = Print(second);
    fs::path dir = root.path() / "spool/fileport";
    std::ifstream in(dir / (std::to_string(a) + ".ymk8f"), std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), {}), first);
    EXPECT_TRUE(fs::exists(dir / (std::to_string(b) + ".ymk8")));
    EXPECT_FALSE(fs::exists(dir / (std::to_string(a) + ".tmp")));
    auto history = qz::spooler::admin::History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_NE(history[0].output.find(u".ymk8f"), std::u16string::npos);
    // Keeping the file without a messenger still ends the job with error 0, unlike the failed
    // hand-over further down.
    EXPECT_EQ(history[0].error, 0u);
}

// A messenger that answers one open-file request: it records the request and
// the print file it names, deletes the file as the viewer does, then answers.
class StubMessenger {
public:
    // Creates the mutex and both events before Serve starts, so the names exist before any job is
    // printed.
    StubMessenger() {
        using namespace qz::messenger;
        mark_ = CreateMutexW(nullptr, 0, kDovEzoMutex);
        message_ = CreateEventW(nullptr, 1, 0, kMessageEvent);
        answer_ = CreateEventW(nullptr, 1, 0, kRetMessageEvent);
        thread_ = std::thread([this] { Serve(); });
    }
    ~StubMessenger() {
        // A record that never came: the stub stops waiting for it.
        SetEvent(message_);
        thread_.join();
        for (HANDLE h : {answer_, message_, mark_}) CloseHandle(h);
    }
    std::optional<qz::messenger::OpenFileRequest> request;
    Bytes file;

private:
    void Serve() {
        // Waits at most 10 seconds; on a timeout it returns without answering.
        if (WaitForSingleObject(message_, 10000) != WAIT_OBJECT_0) return;
        const fs::path data = qz::OsPath(qz::messenger::DataFilePath());
        // An absent data file, or a directory in its place, gets an answer with no request
        // recorded.
        if (!fs::is_regular_file(data)) {
            ResetEvent(message_);
            SetEvent(answer_);
            return;
        }
        std::ifstream in(data, std::ios::binary);
        Bytes record((std::istreambuf_iterator<char>(in)), {});
        request = qz::messenger::SplitOpenFileRecord(
            qz::messenger::RecordFromBytes(record.data(), record.size()));
        if (request) {
            std::ifstream print(qz::OsPathA(request->tempPath), std::ios::binary);
            file = Bytes((std::istreambuf_iterator<char>(print)), {});
            // The file is removed as the viewer does, and the tests then expect no kept file.
            fs::remove(qz::OsPathA(request->tempPath));
        }
        // message_ is manual-reset, so it is reset before answer_ is set, which keeps it from
        // staying signalled.
        ResetEvent(message_);
        SetEvent(answer_);
    }
    HANDLE mark_ = nullptr;
    HANDLE message_ = nullptr;
    HANDLE answer_ = nullptr;
    std::thread thread_;
};

TEST_F(FilePortTest, TheMessengerGetsTheFileAndAnswersBeforeTheJobEnds) {
    Bytes job = Job(0x34);
    std::uint32_t id = 0;
    {
        StubMessenger messenger;
        id = Print(job);
        // EndDocPrinter returned: the answer came first.
        ASSERT_TRUE(messenger.request);
        EXPECT_EQ(messenger.file, job);
        EXPECT_EQ(messenger.request->suggestedName, "job.ymk8f");
        EXPECT_EQ(messenger.request->noViewerText, "The print file viewer could not be loaded.");
        EXPECT_EQ(messenger.request->saveAsFailedText, "The Save As dialog could not be opened.");
        EXPECT_EQ(qz::OsPathA(messenger.request->tempPath),
                  root.path() / "spool/fileport" / (std::to_string(id) + ".tmp"));
    }
    // Once the messenger has taken the file, nothing is kept.
    EXPECT_FALSE(fs::exists(root.path() / "spool/fileport" / (std::to_string(id) + ".ymk8f")));
}

// A document name longer than the record holds: the viewer still gets the
// file, under the name's beginning.
TEST_F(FilePortTest, ALongDocumentNameIsCutAndTheViewerOpens) {
    std::u16string document;
    while (document.size() < 1850) document += u"Caf\u00e9 design ";
    document.resize(1850);
    const std::string ansi = qz::Utf16ToAnsi(document);
    const Bytes job = Job(0x34);
    std::uint32_t id = 0;
    {
        StubMessenger messenger;
        id = Print(job, document);
        ASSERT_TRUE(messenger.request);
        EXPECT_EQ(messenger.file, job);
        const std::string& name = messenger.request->suggestedName;
        // The name must be cut, still keep more than 1500 bytes, and be the leading bytes of the
        // full ANSI text.
        EXPECT_GT(name.size(), 1500u);
        EXPECT_LT(name.size(), ansi.size());
        EXPECT_EQ(name, ansi.substr(0, name.size()));
    }
    const auto history = qz::spooler::admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, id);
    EXPECT_EQ(history[0].error, 0u);
    EXPECT_NE(history[0].status & JOB_STATUS_PRINTED, 0u);
    EXPECT_FALSE(fs::exists(root.path() / "spool/fileport" / (std::to_string(id) + ".ymk8f")));
}

// A messenger runs but the record cannot reach it: not "printed" but a job
// in error, its file kept for the user.
TEST_F(FilePortTest, AHandOverThatFailsLeavesTheJobInError) {
    // A directory at the data-file path makes the stub answer without a request, as Serve shows.
    fs::create_directory(qz::OsPath(qz::messenger::DataFilePath()));  // the data file cannot be written
    const Bytes job = Job(0x34);
    std::uint32_t id = 0;
    {
        StubMessenger messenger;
        id = Print(job);
        EXPECT_FALSE(messenger.request);
    }
    const auto history = qz::spooler::admin::History();
    ASSERT_EQ(history.size(), 1u);
    // A failed hand-over leaves error 29 and the error status without the printed flag, and the
    // job's bytes are kept under ".ymk8f" for ink 0x34.
    EXPECT_EQ(history[0].error, 29u);
    EXPECT_NE(history[0].status & JOB_STATUS_ERROR, 0u);
    EXPECT_EQ(history[0].status & JOB_STATUS_PRINTED, 0u);
    std::ifstream in(root.path() / "spool/fileport" / (std::to_string(id) + ".ymk8f"), std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), {}), job);
}

// A machine root whose folder has letters without a byte in the code page:
// the messenger is handed the file from drive C:, which names it.
class FilePortUnicodeRootTest : public FilePortTest {
protected:
    void SetUp() override {
        // QZ_ROOT is set before the base SetUp, so the monitor, driver and printer are installed
        // while it points at this folder.
        unicodeRoot = root.path() / "a\u65e5\u672cb";
        setenv("QZ_ROOT", unicodeRoot.c_str(), 1);
        FilePortTest::SetUp();
    }
    fs::path unicodeRoot;
};

TEST_F(FilePortUnicodeRootTest, TheFileIsNamedFromDriveC) {
    const Bytes job = Job(0x14);
    StubMessenger messenger;
    const std::uint32_t id = Print(job);
    ASSERT_TRUE(messenger.request);
    EXPECT_EQ(messenger.request->tempPath, "C:\\spool\\fileport\\" + std::to_string(id) + ".tmp");
    EXPECT_EQ(messenger.file, job);
}

TEST_F(FilePortTest, MonitorWithAPrinterOnItsPortStays) {
    // Deleting the monitor fails with 3008 while "Kept" still uses its port; after the printer
    // moves to LPT1:, the same delete succeeds.
    EXPECT_FALSE(DeleteMonitorW(nullptr, u"Windows x64", u"QZK8nFPort"));
    EXPECT_EQ(GetLastError(), 3008u);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults;
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    ASSERT_TRUE(OpenPrinterW(u"Kept", &h, &defaults));
    PRINTER_INFO_2W info;
    ASSERT_TRUE(GetPrinterW(h, 2, &info));
    info.pPortName = u"LPT1:";
    ASSERT_TRUE(SetPrinterW(h, 2, info, 0));
    ClosePrinter(h);
    EXPECT_TRUE(DeleteMonitorW(nullptr, u"Windows x64", u"QZK8nFPort"));
    std::vector<PORT_INFO_2W> ports;
    ASSERT_TRUE(EnumPortsW(nullptr, 2, &ports));
    EXPECT_EQ(ports.size(), 2u);
}

}  // namespace
