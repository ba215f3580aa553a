// The production page path with a recording image library: the spool sink's
// callback, the band and page-end steps, and what a failure reports.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drvcommon/oemdev.h"
#include "fake_rasterprep.h"
#include "fakes.h"
#include "oemuni.h"
#include "envhelpers/envhelpers.h"
#include "platform/messagebox.h"
#include "platform/root.h"
#include "platform_testing/sysinfo_fakes.h"
#include "platform_testing/temp_root.h"
#include "spool_sink.h"

namespace drvrender {
namespace {

using testing::Fake;
using testing::FakeDriver;
using testing::HostPdev;

namespace fs = std::filesystem;

fs::path BlockFolder() { return qz::OsPath(qz::LocalAppDataDir()) / "Kestova"; }

int BlockFiles() {
    std::error_code ec;
    int n = 0;
    for (const auto& e : fs::directory_iterator(BlockFolder(), ec))
        if (e.path().filename().string().rfind("KSY", 0) == 0) ++n;
    return n;
}

win::OSVERSIONINFOEXW Version(std::uint32_t major, std::uint32_t minor) {
    win::OSVERSIONINFOEXW v = qz::DefaultOsVersion();
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    return v;
}

class PagePath : public ::testing::Test {
public:
    PagePath() : boxes_(Version(5, 1)) {}
    void SetUp() override {
        testing::ResetFake();
        std::ofstream(qz::OsPath(envhelpers::GetDriverDirW() + u"QZK8n.ympi"), std::ios::binary)
            << "platens\nNum:1\n203,14x16,8400,9600,0,0\n";
        previous_ = qz::ReplaceMessageBoxEntry([this](void*, std::u16string_view text, std::u16string_view, std::uint32_t) {
            shown.emplace_back(text);
            return 1;
        });
        uni = new IOemUni();
        driver.answersCopies = true;
        ASSERT_EQ(uni->PublishDriverInterface(&driver), win::S_OK);
        std::memset(static_cast<void*>(&dev), 0, sizeof dev);
        SetDefaultOEMDev(dev, DefaultsFor::Render);
        host.devobj.pOEMDM = &dev;
        Enable(host);
    }
    void TearDown() override {
        if (host.devobj.pdevOEM != nullptr) uni->DisablePDEV(&host.devobj);
        uni->Release();
        qz::ReplaceMessageBoxEntry(previous_);
    }
    void Enable(HostPdev& h) {
        win::DEVINFO info;
        void* pdev = nullptr;
        ASSERT_EQ(uni->EnablePDEV(&h.devobj, nullptr, 0, nullptr, 0, nullptr, sizeof info, &info, nullptr, &pdev),
                  win::S_OK);
        h.devobj.pdevOEM = pdev;
    }
    OEMPDEV& pdev() { return *PdevOf(&host.devobj); }
    // One band of `lines` lines of 4 pixels at `top`.
    win::HRESULT Band(std::int32_t top, bool blank = false, win::BOOL* flag = nullptr) {
        BITMAPINFOHEADER header{};
        header.biWidth = 4;
        header.biHeight = 2;
        win::IPPARAMS params;
        params.ptOffset.y = top;
        params.bBlankBand = blank ? 1 : 0;
        win::BOOL result = 2;
        const win::HRESULT hr = uni->ImageProcessing(&host.devobj, rows_, &header, nullptr, 0, &params, &result);
        if (flag != nullptr) *flag = result;
        return hr;
    }
    void PageEnd() {
        int result = 0;
        uni->CommandCallback(&host.devobj, 21, 0, nullptr, &result);
    }
    std::string Spooled() const { return std::string(driver.spooled.begin(), driver.spooled.end()); }

    qz::testing::TempRoot root;
    qz::testing::ScopedOsVersion boxes_;
    qz::MessageBoxEntry previous_;
    std::vector<std::u16string> shown;
    FakeDriver driver;
    IOemUni* uni = nullptr;
    OEMDEV dev;
    HostPdev host;
    std::uint8_t rows_[24] = {};
};

// ---- The callback ------------------------------------------------------------------------------

class Callback : public ::testing::Test {
protected:
    void SetUp() override {
        std::int32_t code = 1;
        sink = static_cast<SpoolSink*>(CreateSpoolSink(nullptr, &driver, code));
        ASSERT_EQ(code, 0);
    }
    void TearDown() override { DestroySpoolSink(sink); }
    std::int32_t Write(const std::string& bytes, std::int32_t stream, std::int32_t pad4 = 0) {
        return SpoolWriteCallback(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sink, pad4, stream, 0);
    }
    std::int32_t Flush(std::int32_t stream) { return SpoolWriteCallback(nullptr, 0, sink, 0, stream, 1); }
    std::string Spooled() const { return std::string(driver.spooled.begin(), driver.spooled.end()); }

    qz::testing::TempRoot root;
    FakeDriver driver;
    SpoolSink* sink = nullptr;
};

TEST_F(Callback, PaddingIsSharedAcrossStreamsAndFlushesLeaveItAlone) {
    EXPECT_EQ(Write("12345", 0, 1), 0);
    EXPECT_EQ(Spooled(), std::string("12345\0\0\0", 8));
    EXPECT_EQ(Write("abcd", 0, 1), 0);
    EXPECT_EQ(Spooled().size(), 12u);
    EXPECT_EQ(Write("xy", 2), 0);        // padCount 2, carried to stream 0
    EXPECT_EQ(Write("zz", 0, 1), 0);     // 2 + 2: nothing to pad
    EXPECT_EQ(Spooled().size(), 14u);
    EXPECT_EQ(Write("q", 1, 1), 0);      // stream 1 padded in its own file
    EXPECT_EQ(Flush(1), 0);
    EXPECT_EQ(Spooled().substr(14), std::string("q\0\0\0", 4));
    EXPECT_EQ(sink->padCount, 0);
    EXPECT_EQ(Write("z", 0, 0), 0);
    EXPECT_EQ(Flush(2), 0);               // "xy" appended; padCount stays 1
    EXPECT_EQ(sink->padCount, 1);
}

TEST_F(Callback, FlushCopiesInOrderAndDeletesTheFile) {
    std::string big;
    for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
    EXPECT_EQ(Write(big.substr(0, 1000), 3), 0);
    EXPECT_EQ(Write(big.substr(1000), 3), 0);
    const fs::path file = qz::OsPath(sink->files[2].path());
    EXPECT_TRUE(fs::exists(file));
    driver.writes = 0;
    EXPECT_EQ(Flush(3), 0);
    EXPECT_EQ(Spooled(), big);
    EXPECT_EQ(driver.writes, (300000 + 1023) / 1024);  // 1024-byte pieces
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Flush(3), kFlushStreamClosed);
    EXPECT_EQ(Write("x", 3), kBadWriteStream);
}

TEST_F(Callback, CodesOfTheCallback) {
    EXPECT_EQ(Flush(1), 0);
    EXPECT_EQ(Flush(1), kFlushStream1Closed);
    EXPECT_EQ(Flush(0), kBadFlushStream);
    EXPECT_EQ(Flush(5), kBadFlushStream);
    EXPECT_EQ(Write("x", 5), kBadWriteStream);
    EXPECT_EQ(Write("x", -1), kBadWriteStream);
    // The file vanished before its flush.
    fs::remove(qz::OsPath(sink->files[1].path()));
    EXPECT_EQ(Flush(2), kReopenFailed);
    // A failing spool write while copying: -493, and the copy goes on.
    EXPECT_EQ(Write(std::string(3000, 'b'), 4), 0);
    driver.failWrites = true;
    driver.writes = 0;
    EXPECT_EQ(Flush(4), kFlushSpoolFailed);
    EXPECT_EQ(driver.writes, 3);
    EXPECT_EQ(Write("x", 0), kSpoolWriteFailed);
    EXPECT_EQ(BlockFiles(), 1);  // stream 3's, never flushed
}

TEST_F(Callback, ALostBlockWriteFailsThePage) {
    // The file system refuses to let the block file grow.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::int32_t big = Write(std::string(BlockFile::kBufferSize + 10, 'w'), 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(big, kBlockIoFailed);
    EXPECT_EQ(Write("more", 1), kBlockIoFailed);
    EXPECT_EQ(Flush(1), kBlockIoFailed);
}

// The block file's reads fail during its flush: a directory stands at its
// path, so the reopen succeeds and the first read is refused.
void MakeReadsFail(const BlockFile& file) {
    const fs::path path = qz::OsPath(file.path());
    ASSERT_TRUE(fs::remove(path));
    ASSERT_TRUE(fs::create_directory(path));
}

TEST_F(Callback, AReadFailingDuringTheFlushFailsIt) {
    EXPECT_EQ(Write(std::string(BlockFile::kBufferSize + 5000, 'r'), 2), 0);  // on the file
    EXPECT_EQ(Write("tail", 2), 0);                                           // in the buffer
    const fs::path path = qz::OsPath(sink->files[1].path());
    MakeReadsFail(sink->files[1]);
    driver.writes = 0;
    EXPECT_EQ(Flush(2), kBlockIoFailed);
    EXPECT_EQ(driver.writes, 0);
    EXPECT_TRUE(driver.spooled.empty());
    // The stream is done with: no second flush, no more writes.
    EXPECT_EQ(Flush(2), kFlushStreamClosed);
    EXPECT_EQ(Write("x", 2), kBadWriteStream);
    // The other streams are untouched.
    EXPECT_EQ(Write("ok", 1), 0);
    EXPECT_EQ(Flush(1), 0);
    EXPECT_EQ(Spooled(), "ok");
    fs::remove(path);
}

// ---- Bands and the page end -----------------------------------------------------------------------

TEST_F(PagePath, APageThroughTheSink) {
    EXPECT_EQ(Band(0), win::S_OK);
    EXPECT_EQ(BlockFiles(), 4);
    EXPECT_EQ(Band(2, true), win::S_OK);
    PageEnd();
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"open 4", "band 0", "band 2", "end", "close"}));
    EXPECT_EQ(Fake().bandRows[0], rows_);
    EXPECT_EQ(Fake().bandRows[1], nullptr);
    EXPECT_EQ(Spooled(), std::string("HEADLF\0\0LF\0\0BLOCK\0\0\0BLOCK\0\0\0END\0", 32));
    EXPECT_EQ(Fake().job.copies, 1);
    EXPECT_STREQ(Fake().job.platen.name, "16x21");
    EXPECT_EQ(BlockFiles(), 0);
    EXPECT_TRUE(shown.empty());
    // A second page: its bands take nothing, its end does nothing.
    EXPECT_EQ(Band(0), win::S_OK);
    PageEnd();
    EXPECT_EQ(Fake().calls.size(), 5u);
}

TEST_F(PagePath, AReadFailingDuringThePageEndFlushFailsThePage) {
    EXPECT_EQ(Band(0), win::S_OK);
    EXPECT_EQ(Band(2), win::S_OK);
    SpoolSink* sink = LiveSink(pdev().sink);
    ASSERT_NE(sink, nullptr);
    const fs::path path = qz::OsPath(sink->files[0].path());
    MakeReadsFail(sink->files[0]);
    PageEnd();
    fs::remove(path);
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"open 4", "band 0", "band 2", "end", "close"}));
    // Block stream 1 never reached the spool stream; the failure is shown once.
    EXPECT_EQ(Spooled(), std::string("HEADLF\0\0LF\0\0END\0", 16));
    EXPECT_EQ(shown, std::vector<std::u16string>{u"Internal Error(-497)"});
    EXPECT_EQ(BlockFiles(), 0);
}

TEST_F(PagePath, OutputModeOneFeedsOnlyTheTransferWriter) {
    dev.outputMode = 1;
    dev.resolution = 2;
    EXPECT_EQ(Band(0), win::S_OK);
    EXPECT_EQ(Band(2), win::S_OK);
    PageEnd();
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"open 4", "transfer open 4 2 3", "transfer band 0",
                                                      "transfer band 2", "transfer close", "end", "close"}));
}

TEST_F(PagePath, OutputModeTwoWithoutItsFileFailsEveryBand) {
    dev.outputMode = 2;
    std::strcpy(dev.transferPath, "/nonexistent/mask.ymtr");
    win::BOOL flag = 2;
    EXPECT_EQ(Band(0, false, &flag), win::E_FAIL);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Band(2), win::E_FAIL);
    EXPECT_TRUE(Fake().calls.empty());
    EXPECT_EQ(BlockFiles(), 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"YMTR file is not found.(-496)");
}

TEST_F(PagePath, NoCopiesFailsTheStartOnceAndTheFilesStayToThePageEnd) {
    driver.copies = 0;
    EXPECT_EQ(Band(0), win::E_FAIL);
    EXPECT_EQ(BlockFiles(), 4);
    EXPECT_EQ(Band(2), win::E_FAIL);  // quietly: no library call, no message
    EXPECT_TRUE(Fake().calls.empty());
    PageEnd();
    EXPECT_EQ(BlockFiles(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], u"Internal Error(-2)");
}

TEST_F(PagePath, StartFailures) {
    struct Case {
        const char* name;
        std::function<void(PagePath&)> arrange;
        std::u16string text;
    };
    const Case cases[] = {
        {"copy count unreadable", [](PagePath& t) { t.driver.answersCopies = false; }, u"Internal Error(-2)"},
        {"sink allocation", [](PagePath&) { g_failNextSinkAllocation = true; }, u"Internal Error(-3)"},
        {"block folder is a file",
         [](PagePath&) {
             fs::create_directories(BlockFolder().parent_path());
             std::ofstream(BlockFolder()) << "x";
         },
         u"File open failed.(-4)"},
        {"platen list missing", [](PagePath&) { fs::remove(qz::OsPath(envhelpers::GetDriverDirW() + u"QZK8n.ympi")); },
         u"Some of Printer Driver files are missing.\nPlease reinstall.(-5)"},
        {"library open", [](PagePath&) { Fake().openError = -63; },
         u"Some of Printer Driver files are missing.\nPlease reinstall.(-63)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        fs::remove_all(BlockFolder());
        shown.clear();
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(Band(0), win::E_FAIL);
        EXPECT_EQ(Band(2), win::E_FAIL);
        PageEnd();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.text);
        EXPECT_EQ(BlockFiles(), 0);
        for (const std::string& call : Fake().calls) EXPECT_EQ(call.rfind("band", 0), std::string::npos);
    }
}

TEST_F(PagePath, PageEndCodes) {
    for (const std::int32_t quiet : {-23, -874, -20, -2}) {
        TearDown();
        SetUp();
        EXPECT_EQ(Band(0), win::S_OK);
        Fake().endResult = quiet;
        PageEnd();
        EXPECT_TRUE(shown.empty()) << quiet;
    }
    TearDown();
    SetUp();
    EXPECT_EQ(Band(0), win::S_OK);
    Fake().closeResult = -410;
    PageEnd();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], u"Printer Disconnected(-410)");
    // No handle and no sink: nothing.
    TearDown();
    SetUp();
    shown.clear();
    PageEnd();
    EXPECT_TRUE(shown.empty());
}

TEST_F(PagePath, BandBeforeTheInterfaceIsPublishedChangesNothing) {
    IOemUni* bare = new IOemUni();
    std::swap(bare, uni);
    win::BOOL flag = 2;
    EXPECT_EQ(Band(0, false, &flag), win::E_FAIL);
    EXPECT_EQ(flag, 0);
    std::swap(bare, uni);
    bare->Release();
    EXPECT_EQ(pdev().firstBand, 1);
    EXPECT_TRUE(Fake().calls.empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(PagePath, DisablingAnOpenPageLeavesNothing) {
    EXPECT_EQ(Band(0), win::S_OK);
    const std::size_t before = driver.spooled.size();
    uni->DisablePDEV(&host.devobj);
    host.devobj.pdevOEM = nullptr;
    EXPECT_EQ(BlockFiles(), 0);
    EXPECT_EQ(driver.spooled.size(), before);  // the close's end command was refused
    EXPECT_EQ(Fake().calls.back(), "close");
    EXPECT_TRUE(shown.empty());
}

TEST_F(PagePath, ResetMovesTheOpenPageToTheNewDevice) {
    EXPECT_EQ(Band(0), win::S_OK);
    HostPdev moved;
    moved.devobj.pOEMDM = &dev;
    Enable(moved);
    ASSERT_EQ(uni->ResetPDEV(&host.devobj, &moved.devobj), win::S_OK);
    uni->DisablePDEV(&host.devobj);
    host.devobj.pdevOEM = nullptr;
    EXPECT_EQ(BlockFiles(), 4);
    std::swap(host, moved);
    EXPECT_EQ(Band(2), win::S_OK);
    PageEnd();
    EXPECT_EQ(static_cast<SpoolSink*>(nullptr), LiveSink(pdev().sink));
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"open 4", "band 0", "band 2", "end", "close"}));
    EXPECT_EQ(BlockFiles(), 0);
    EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace drvrender
