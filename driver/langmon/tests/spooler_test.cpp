// langmon.dll in the emulated spooler: loaded by its print-monitor entry and
// put in front of the scripted port monitor, itself a monitor library.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/root.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"
#include "scripted_port_monitor.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using langmon_kit::ScriptedPortMonitor;

class SpoolerTest : public ::testing::Test {
protected:
    SpoolerTest() {
        pm.SetDeviceId(std::string("MFG:Kestova;CMD:PJL,HEP;MDL:QZK-8n;"));
        const fs::path system = qz::MachineRoot() / "Windows/System32";
        fs::copy_file(QZ_KIT_PORTMON, system / "kitport.dll");
        fs::copy_file(QZ_LANGMON_DLL, system / "langmon.dll");
        qz::ElevatedScope elevated;
        EXPECT_TRUE(win::AddMonitorW(nullptr, 2, {u"Kit Port", u"Windows x64", u"kitport.dll"}))
            << win::GetLastError();
        EXPECT_TRUE(
            win::AddMonitorW(nullptr, 2, {u"Kestova Langmon", u"Windows x64", u"langmon.dll"}))
            << win::GetLastError();
        EXPECT_EQ(qz::spooler::admin::AddMonitorPort(u"KIT001", u"Kit Port"), 0u);
        qz::spooler::admin::DriverEntry driver;
        driver.name = u"Kestova QZK-8n";
        driver.dataFile = u"data.gpd";
        driver.renderPlugin = u"render.dll";
        driver.uiPlugin = u"ui.dll";
        driver.languageMonitor = u"Kestova Langmon";
        EXPECT_EQ(qz::spooler::admin::AddDriver(driver), 0u);
        EXPECT_EQ(qz::spooler::admin::AddPrinter(u"QZ", u"Kestova QZK-8n", u"KIT001"), 0u);
    }

    win::HANDLE Open(win::DWORD access = 0) {
        win::HANDLE h = nullptr;
        win::PRINTER_DEFAULTSW defaults;
        defaults.DesiredAccess = access;
        EXPECT_TRUE(win::OpenPrinterW(u"QZ", &h, &defaults)) << win::GetLastError();
        return h;
    }

    std::uint32_t Print(const Bytes& data) {
        win::HANDLE h = Open();
        std::u16string doc = u"doc", raw = u"RAW";
        win::DOC_INFO_1W info{doc.data(), nullptr, raw.data()};
        std::uint32_t id = win::StartDocPrinterW(h, 1, &info);
        win::DWORD written = 0;
        EXPECT_TRUE(win::WritePrinter(h, data.data(), static_cast<win::DWORD>(data.size()),
                                      &written));
        EXPECT_TRUE(win::EndDocPrinter(h));
        win::ClosePrinter(h);
        return id;
    }

    // "KsHepCheck" as the printer lists ask it.
    struct Check {
        win::DWORD result = 0;
        win::DWORD needed = 0;
        std::uint8_t first = 0xAA;
    };
    Check AskCheck() {
        qz::ElevatedScope elevated;  // full access, as the tools open it
        win::HANDLE h = Open(win::PRINTER_ALL_ACCESS);
        std::uint8_t reply[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        Check c;
        c.result = win::GetPrinterDataW(h, u"KsHepCheck", nullptr, reply, 4, &c.needed);
        c.first = reply[0];
        win::ClosePrinter(h);
        return c;
    }

    qz::testing::TempRoot root;
    ScriptedPortMonitor pm;
};

TEST_F(SpoolerTest, ARawJobPassesThroughByteForByte) {
    Bytes data(100000);
    std::uint32_t x = 7;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    std::uint32_t id = Print(data);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(pm.Written(), data);
    auto history = qz::spooler::admin::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].error, 0u);
    EXPECT_EQ(history[0].bytes, data.size());
    EXPECT_EQ(history[0].controls, std::vector<std::string>{"LAST_PAGE_EJECTED"});
    EXPECT_EQ(pm.Count("OpenPort KIT001"), 1);
    EXPECT_EQ(pm.Count("SetPortTimeOuts 200 0 3000 0 3000"), 1);
}

TEST_F(SpoolerTest, KsHepCheckForThePrinterLists) {
    Check c = AskCheck();
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.needed, 4u);
    EXPECT_EQ(c.first, 0);
    pm.SetDeviceId(std::string("MFG:Kestova;CMD:PJL;"));
    c = AskCheck();
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.needed, 4u);
    EXPECT_EQ(c.first, 1);
}

TEST_F(SpoolerTest, KsHepCheckDoesNotWaitForAPrintingJob) {
    std::atomic<bool> writing{false};
    std::atomic<bool> release{false};
    pm.SetHook([&](const std::string& function) {
        if (function != "WritePort") return;
        writing = true;
        qz::testing::WaitUntil([&] { return release.load(); });
    });
    std::thread job([&] { Print(Bytes(100, 1)); });
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return writing.load(); }));
    Check c = AskCheck();
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.first, 0);
    EXPECT_FALSE(release.load());  // answered while the job was held
    release = true;
    job.join();
    pm.SetHook(nullptr);
    EXPECT_EQ(pm.Written(), Bytes(100, 1));
}

}  // namespace
