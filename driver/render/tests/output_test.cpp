#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "fakes.h"
#include "oemuni.h"
#include "output_buffer.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace drvrender {
namespace {

using testing::FakeDriver;
using testing::HostPdev;

// A spooler stand-in that logs the size of every write and can fail the k-th.
struct WriteLog {
    std::vector<win::DWORD> sizes;  // successful writes
    std::vector<std::uint8_t> bytes;
    std::vector<win::HANDLE> printers;
    int calls = 0;
    int failAt = 0;  // 1-based; 0: never
};
WriteLog g_writes;

win::BOOL LoggedWrite(win::HANDLE printer, const void* data, win::DWORD size, win::DWORD* written) {
    ++g_writes.calls;
    if (g_writes.calls == g_writes.failAt) {
        *written = 0;
        return 0;
    }
    const auto* b = static_cast<const std::uint8_t*>(data);
    g_writes.sizes.push_back(size);
    g_writes.bytes.insert(g_writes.bytes.end(), b, b + size);
    g_writes.printers.push_back(printer);
    *written = size;
    return 1;
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed = 0) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 256);
    return b;
}

class OutputTest : public ::testing::Test {
protected:
    OutputTest() {
        g_writes = {};
        host_.devobj.hPrinter = reinterpret_cast<win::HANDLE>(std::uintptr_t{0xA1});
    }
    ~OutputTest() override { uni_->Release(); }
    win::HRESULT Write(const std::vector<std::uint8_t>& data) {
        win::DWORD written = 99;
        const win::HRESULT hr =
            uni_->WritePrinter(&host_.devobj, const_cast<std::uint8_t*>(data.data()),
                               static_cast<win::DWORD>(data.size()), &written);
        EXPECT_EQ(written, hr == win::S_OK ? data.size() : 0u);
        return hr;
    }
    void JobEnd() {
        int result = 1;
        EXPECT_EQ(uni_->CommandCallback(&host_.devobj, 11, 0, nullptr, &result), win::S_OK);
    }

    IOemUni* uni_ = new IOemUni(&LoggedWrite);
    HostPdev host_;
};

TEST_F(OutputTest, FullBuffersGoOutAndTheRestWaitsForTheJobEnd) {
    const auto data = Bytes(5000);
    ASSERT_EQ(Write(data), win::S_OK);
    EXPECT_EQ(g_writes.sizes, (std::vector<win::DWORD>{2048, 2048}));
    EXPECT_EQ(uni_->output().count(), 904u);
    JobEnd();
    EXPECT_EQ(g_writes.sizes, (std::vector<win::DWORD>{2048, 2048, 904}));
    EXPECT_EQ(g_writes.bytes, data);
    EXPECT_EQ(uni_->output().count(), 0u);
}

TEST_F(OutputTest, WritesJoinIntoWholeBuffers) {
    const auto a = Bytes(1000, 1), b = Bytes(1048, 2);
    ASSERT_EQ(Write(a), win::S_OK);
    EXPECT_TRUE(g_writes.sizes.empty());
    ASSERT_EQ(Write(b), win::S_OK);
    EXPECT_EQ(g_writes.sizes, (std::vector<win::DWORD>{2048}));
    auto both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(g_writes.bytes, both);

    g_writes = {};
    ASSERT_EQ(Write(Bytes(6144)), win::S_OK);
    EXPECT_EQ(g_writes.sizes, (std::vector<win::DWORD>{2048, 2048, 2048}));
    EXPECT_EQ(uni_->output().count(), 0u);
    JobEnd();  // an empty buffer writes nothing
    EXPECT_EQ(g_writes.calls, 3);
}

TEST_F(OutputTest, FailingSpoolerWrite) {
    g_writes.failAt = 2;
    EXPECT_EQ(Write(Bytes(5000)), win::E_FAIL);
    EXPECT_EQ(g_writes.sizes, (std::vector<win::DWORD>{2048}));
    EXPECT_EQ(uni_->output().count(), 0u);

    // A failure while the buffer held bytes keeps them held.
    g_writes = {};
    ASSERT_EQ(Write(Bytes(100)), win::S_OK);
    g_writes.failAt = 1;
    EXPECT_EQ(Write(Bytes(3000)), win::E_FAIL);
    EXPECT_EQ(uni_->output().count(), 100u);

    // The job-end write failing still empties the buffer.
    g_writes.failAt = g_writes.calls + 1;
    JobEnd();
    EXPECT_EQ(g_writes.sizes, std::vector<win::DWORD>{});
    EXPECT_EQ(uni_->output().count(), 0u);
}

TEST_F(OutputTest, SlotWithoutDataWritesNothing) {
    std::uint8_t byte = 1;
    win::DWORD written = 5;
    EXPECT_EQ(uni_->WritePrinter(nullptr, &byte, 1, &written), win::S_OK);
    EXPECT_EQ(uni_->WritePrinter(&host_.devobj, nullptr, 1, &written), win::S_OK);
    EXPECT_EQ(uni_->WritePrinter(&host_.devobj, &byte, 0, &written), win::S_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(uni_->output().count(), 0u);
    EXPECT_EQ(g_writes.calls, 0);
}

TEST_F(OutputTest, HeldBytesStayWithTheirPrinter) {
    ASSERT_EQ(Write(Bytes(100, 7)), win::S_OK);
    HostPdev other;
    other.devobj.hPrinter = reinterpret_cast<win::HANDLE>(std::uintptr_t{0xB2});
    win::DWORD written = 0;
    auto data = Bytes(2048, 9);
    ASSERT_EQ(uni_->WritePrinter(&other.devobj, data.data(), 2048, &written), win::S_OK);
    ASSERT_EQ(g_writes.printers.size(), 2u);
    EXPECT_EQ(g_writes.printers[0], host_.devobj.hPrinter);
    EXPECT_EQ(g_writes.sizes[0], 100u);
    EXPECT_EQ(g_writes.printers[1], other.devobj.hPrinter);
    EXPECT_EQ(g_writes.sizes[1], 2048u);

    // Disabling the owner's PDEV sends what it still holds; another's does not.
    ASSERT_EQ(uni_->WritePrinter(&other.devobj, data.data(), 10, &written), win::S_OK);
    uni_->DisablePDEV(&host_.devobj);
    EXPECT_EQ(uni_->output().count(), 10u);
    uni_->DisablePDEV(&other.devobj);
    EXPECT_EQ(uni_->output().count(), 0u);
    EXPECT_EQ(g_writes.sizes.back(), 10u);
    EXPECT_EQ(g_writes.printers.back(), other.devobj.hPrinter);
}

TEST(FilterGraphics, PassesTheBytesToTheSpoolStream) {
    IOemUni* uni = new IOemUni(&LoggedWrite);
    HostPdev host;
    std::uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(uni->FilterGraphics(&host.devobj, data, 10), win::S_FALSE);  // nothing published
    FakeDriver driver;
    ASSERT_EQ(uni->PublishDriverInterface(&driver), win::S_OK);
    EXPECT_EQ(uni->FilterGraphics(&host.devobj, data, 10), win::S_OK);
    EXPECT_EQ(driver.spooled, std::vector<std::uint8_t>(data, data + 10));
    driver.failWrites = true;
    EXPECT_EQ(uni->FilterGraphics(&host.devobj, data, 10), win::S_FALSE);
    uni->Release();
    EXPECT_EQ(driver.refs, 1);
}

// Bytes written after the job end on printer A do not open printer B's job.
TEST(OutputToSpooler, BytesAfterTheJobEndNeverReachAnotherPrinter) {
    qz::testing::TempRoot root;
    namespace admin = qz::spooler::admin;
    admin::DriverEntry entry;
    entry.name = u"QZK-8n";
    ASSERT_EQ(admin::AddDriver(entry), 0u);
    for (const char16_t* name : {u"A", u"B"}) {
        const std::u16string port = std::u16string(u"PORT") + name;
        ASSERT_EQ(admin::AddLocalPort(port), 0u);
        ASSERT_EQ(admin::AddPrinter(name, u"QZK-8n", port), 0u);
    }
    HostPdev a, b;
    ASSERT_TRUE(win::OpenPrinterW(u"A", &a.devobj.hPrinter, nullptr));
    ASSERT_TRUE(win::OpenPrinterW(u"B", &b.devobj.hPrinter, nullptr));
    IOemUni* uni = new IOemUni();
    auto print = [&](HostPdev& p, const char16_t* doc, std::size_t size, std::size_t after) {
        win::DOC_INFO_1W info{const_cast<char16_t*>(doc), nullptr, const_cast<char16_t*>(u"RAW")};
        ASSERT_NE(win::StartDocPrinterW(p.devobj.hPrinter, 1, &info), 0u);
        auto data = Bytes(size);
        win::DWORD written = 0;
        ASSERT_EQ(uni->WritePrinter(&p.devobj, data.data(), static_cast<win::DWORD>(size), &written), win::S_OK);
        int result = 0;
        uni->CommandCallback(&p.devobj, 11, 0, nullptr, &result);
        if (after != 0) {
            auto tail = Bytes(after, 3);
            ASSERT_EQ(uni->WritePrinter(&p.devobj, tail.data(), static_cast<win::DWORD>(after), &written),
                      win::S_OK);
        }
        ASSERT_TRUE(win::EndDocPrinter(p.devobj.hPrinter));
    };
    print(a, u"first", 3000, 100);
    print(b, u"second", 500, 0);
    uni->Release();
    win::ClosePrinter(a.devobj.hPrinter);
    win::ClosePrinter(b.devobj.hPrinter);

    std::uint64_t bytesA = 0, bytesB = 0;
    for (const auto& record : admin::History()) {
        if (record.document == u"first") bytesA = record.bytes;
        if (record.document == u"second") bytesB = record.bytes;
    }
    EXPECT_EQ(bytesA, 3000u);
    EXPECT_EQ(bytesB, 500u);
}

// A spool write that fails, in the middle or when the job end empties the
// buffer, deletes the document's job: the spooler delivers nothing of it,
// and the page and job ends answer E_FAIL.
TEST(OutputToSpooler, AJobWithAFailedWriteIsDeletedAndNeverDelivered) {
    qz::testing::TempRoot root;
    namespace admin = qz::spooler::admin;
    admin::DriverEntry entry;
    entry.name = u"QZK-8n";
    ASSERT_EQ(admin::AddDriver(entry), 0u);
    ASSERT_EQ(admin::AddPrinter(u"P", u"QZK-8n", u"FILE:"), 0u);
    struct Case {
        const char* document;
        std::size_t size;    // written in one call
        std::uint32_t fail;  // the failing spooler write, from 1
        bool writeFails;     // the plug-in's write reports it
    };
    const Case cases[] = {
        {"second of three buffers", 3 * 2048, 2, true},
        {"the rest at the job end", 2048 + 100, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        admin::ClearFaultRules();
        ASSERT_EQ(admin::AddFaultRule({"WritePrinter", c.fail, win::ERROR_DEVICE_NOT_CONNECTED, std::nullopt}), 0u);
        IOemUni* uni = new IOemUni();
        HostPdev host;
        ASSERT_TRUE(win::OpenPrinterW(u"P", &host.devobj.hPrinter, nullptr));
        void* oem = nullptr;
        ASSERT_EQ(uni->EnablePDEV(&host.devobj, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &oem), win::S_OK);
        host.devobj.pdevOEM = oem;
        const std::u16string document = qz::Utf8ToUtf16(c.document);
        win::DOC_INFO_1W info{const_cast<char16_t*>(document.c_str()), nullptr, const_cast<char16_t*>(u"RAW")};
        const win::DWORD job = win::StartDocPrinterW(host.devobj.hPrinter, 1, &info);
        ASSERT_NE(job, 0u);
        PdevOf(&host.devobj)->jobId = job;  // as the document start keeps it

        auto data = Bytes(c.size);
        win::DWORD written = 0;
        EXPECT_EQ(uni->WritePrinter(&host.devobj, data.data(), static_cast<win::DWORD>(c.size), &written),
                  c.writeFails ? win::E_FAIL : win::S_OK);
        int result = 0;
        EXPECT_EQ(uni->CommandCallback(&host.devobj, 11, 0, nullptr, &result), win::E_FAIL);
        EXPECT_FALSE(win::EndDocPrinter(host.devobj.hPrinter));
        EXPECT_EQ(win::GetLastError(), win::ERROR_PRINT_CANCELLED);
        uni->DisablePDEV(&host.devobj);
        uni->Release();
        win::ClosePrinter(host.devobj.hPrinter);

        const auto history = admin::History();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().document, document);
        EXPECT_EQ(history.back().bytes, 0u);
        EXPECT_NE(history.back().status & win::JOB_STATUS_DELETING, 0u);
    }
    admin::ClearFaultRules();
    std::error_code ec;
    EXPECT_TRUE(!std::filesystem::exists(root.path() / "spool/output/FILE_", ec) ||
                std::filesystem::is_empty(root.path() / "spool/output/FILE_", ec));
}

}  // namespace
}  // namespace drvrender
