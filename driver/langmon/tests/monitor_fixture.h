// The monitor's unit-test fixture: a fresh machine root, the scripted port
// monitor, the recording print system and the test clock; ports opened
// through the fixture are closed after the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor.h"
#include "platform/clock.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/test_clock.h"
#include "recording_router.h"
#include "scripted_port_monitor.h"

namespace langmon_test {

using Bytes = std::vector<std::uint8_t>;
using win::BOOL;
using win::DWORD;
using win::HANDLE;

inline constexpr char kHepId[] = "MFG:Kestova;CMD:PJL,HEP;MDL:QZK-8n;";

class MonitorTest : public ::testing::Test {
protected:
    MonitorTest();
    ~MonitorTest() override;

    qz::testing::TempRoot root;
    qz::testing::TestClock clock;
    qz::ScopedClockOverride clockOverride{clock};
    langmon_kit::ScriptedPortMonitor pm;
    langmon_kit::RecordingRouter router;
    const win::MONITOR& lm;  // the language monitor's table

    // Opens `port` through OpenPortEx against the scripted monitor; the test
    // fails when it does not open.
    HANDLE Open(const std::u16string& port = u"USB001", const std::u16string& printer = u"P");
    // Closes a port the fixture opened.
    void Close(HANDLE port);
    BOOL StartDoc(HANDLE port, DWORD jobId = 7, const std::u16string& printer = u"P");
    BOOL Write(HANDLE port, const Bytes& data, DWORD* written = nullptr);

    // GetPrinterDataFromPort with control id 0; `out` keeps its size.
    struct Answer {
        BOOL ok = 0;
        DWORD error = 0;  // the last error after the call (0 set before)
        DWORD returned = 0;
    };
    Answer Ask(HANDLE port, const char16_t* name, Bytes* out);
    Answer Ask(HANDLE port, const char16_t* name, std::uint8_t* out, DWORD size);

    std::uint32_t Flags(HANDLE port) const;

private:
    std::vector<HANDLE> open_;
};

// A status frame carrying `seven`.
Bytes StatusFrame(const Bytes& seven = {1, 2, 3, 4, 5, 6, 7});
Bytes Cat(std::initializer_list<Bytes> parts);

}  // namespace langmon_test
