// The "KsHep" value names, the status exchange and the control codes.
#include <ctime>
#include <memory>
#include <optional>

#include "monitor_fixture.h"

namespace langmon_test {
namespace {

using langmon_kit::ReadStep;
using langmon_kit::ScriptedPortMonitor;
using langmon_kit::WriteStep;

// The exact bytes that KsHepStatus writes, 26 of them, as checked through Writes() and Written().
// The statistics and version names write 1 and 5 at byte 12, where this request has 0.
const Bytes kRequest0 = {0x1B, 0x7C, 0x31, 0x30, 0x40, 0x00, 0x44, 0x00, 0x40,
                         0x1B, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x7C,
                         0x31, 0x30, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00};

// KsHepCheck reads the CMD or COMMAND SET key of the device id. HEP there replies 0 and sets 0x40,
// another value replies 1 and sets 0x80, and no key keeps 0x80 but clears 0x40.
TEST_F(MonitorTest, KsHepCheckAnswersFromTheDeviceId) {
    HANDLE h = Open();
    const struct {
        const char* what;
        std::optional<std::string> id;
        std::uint32_t before;
        std::uint8_t reply;
        std::uint32_t after;
    } cases[] = {
        {"HEP among the commands", std::string(kHepId), 0, 0, 0x40},
        {"another command set", std::string("COMMAND SET:PJL;"), 0, 1, 0x80},
        {"no command set, 0x80 kept", std::string("MFG:X;MDL:Y;"), 0x80, 1, 0x80},
        {"no command set, 0x40 cleared", std::string("MFG:X;MDL:Y;"), 0x40, 1, 0},
        {"lower-case key", std::string("cmd:HEP;"), 0, 1, 0},
        {"last key wins", std::string("CMD:HEP;COMMAND SET:PJL;"), 0x40, 1, 0x80},
        {"empty value", std::string("CMD:;"), 0, 1, 0x80},
        {"1023 bytes", std::string(1015, 'x') + ";CMD:HEP", 0x80, 0, 0x40},
        {"0 bytes", std::string(), 0x40, 1, 0},
        {"1024 bytes", std::string(1016, 'x') + ";CMD:HEP", 0, 1, 0},
        {"query failing", std::nullopt, 0x40, 1, 0},
    };
    auto* port = reinterpret_cast<langmon::IniPort*>(h);
    // Size cases: 1015 x's plus ";CMD:HEP" make 1023 bytes and still parse. 1016 make 1024 and are
    // treated like a failed query, clearing 0x40 without setting 0x80.
    for (const auto& c : cases) {
        pm.SetDeviceId(c.id);
        // kWriteFailed is set as well, to show that only the 0x40 and 0x80 bits change.
        port->flags = c.before | langmon::kWriteFailed;
        Bytes out(4, 0xAA);
        auto a = Ask(h, u"KsHepCheck", &out);
        EXPECT_TRUE(a.ok) << c.what;
        EXPECT_EQ(a.returned, 4u) << c.what;
        EXPECT_EQ(out, (Bytes{c.reply, 0xAA, 0xAA, 0xAA})) << c.what;
        // Other bits stay as they were.
        EXPECT_EQ(Flags(h), c.after | langmon::kWriteFailed) << c.what;
    }
    pm.SetDeviceId(std::string(kHepId));
    Bytes out(4, 0xAA);
    // Value names match without case.
    EXPECT_TRUE(Ask(h, u"kshepcheck", &out).ok);
    EXPECT_EQ(out[0], 0);
    // Without a buffer: size 4 and no question to the port.
    pm.ClearRecord();
    // ClearRecord just before lets Count show that this call asked the port monitor nothing.
    auto a = Ask(h, u"KsHepCheck", nullptr, 0);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 4u);
    EXPECT_EQ(pm.Count("GetPrinterDataFromPort"), 0);
}

// Without the port monitor's GetPrinterDataFromPort, KsHepCheck replies 1, KsHepDeviceID succeeds
// with error 87 and nothing counted, and control codes fail with 87.
TEST_F(MonitorTest, KsHepCheckWithoutAQueryEntry) {
    ScriptedPortMonitor noQuery(ScriptedPortMonitor::kAll &
                                ~ScriptedPortMonitor::kGetPrinterData);
    std::u16string name = u"USB002", printer = u"P";
    HANDLE h = nullptr;
    ASSERT_TRUE(lm.pfnOpenPortEx(name.data(), printer.data(), &h, noQuery.table()));
    Bytes out(4, 0xAA);
    auto a = Ask(h, u"KsHepCheck", &out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(out, (Bytes{1, 0xAA, 0xAA, 0xAA}));
    // Nor does a device-id question get an answer.
    Bytes id(100, 0xAA);
    a = Ask(h, u"KsHepDeviceID", &id);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.error, 87u);
    EXPECT_EQ(a.returned, 0u);
    EXPECT_EQ(id[0], 1);
    // Nor a control code.
    DWORD n = 0;
    win::SetLastError(0);
    EXPECT_FALSE(lm.pfnGetPrinterDataFromPort(h, 0x16000C, nullptr, nullptr, 0, nullptr, 0, &n));
    EXPECT_EQ(win::GetLastError(), 87u);
    EXPECT_TRUE(lm.pfnClosePort(h));
}

// Unknown names, the empty name and the bare prefix fail with 87; so does a null name with control
// id 0.
TEST_F(MonitorTest, NamesOutsideTheTable) {
    HANDLE h = Open();
    for (const char16_t* name : {u"KsHepNothing", u"KsHepStatistics", u"", u"KsHep"}) {
        Bytes out(200, 0);
        auto a = Ask(h, name, &out);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, 87u);
    }
    DWORD n = 0;
    win::SetLastError(0);
    EXPECT_FALSE(lm.pfnGetPrinterDataFromPort(h, 0, nullptr, nullptr, 0, nullptr, 0, &n));
    EXPECT_EQ(win::GetLastError(), 87u);
}

// With a non-zero control id every argument, pointers included, reaches the port monitor
// unchanged, and its refusal comes back as ERROR_NOT_SUPPORTED.
TEST_F(MonitorTest, ControlCodesGoToThePortMonitorUnchanged) {
    HANDLE h = Open();
    pm.ClearRecord();
    std::u16string name = u"Anything";
    char16_t in[4] = {1, 2, 3, 4};
    char16_t out[8] = {};
    DWORD n = 0;
    EXPECT_FALSE(lm.pfnGetPrinterDataFromPort(h, 0x220000, name.data(), in, 8, out, 16, &n));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
    auto q = pm.Queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].port, reinterpret_cast<langmon::IniPort*>(h)->port);
    EXPECT_EQ(q[0].controlId, 0x220000u);
    EXPECT_EQ(q[0].valueName, name.data());
    EXPECT_EQ(q[0].inBuffer, in);
    EXPECT_EQ(q[0].inSize, 8u);
    EXPECT_EQ(q[0].outBuffer, out);
    EXPECT_EQ(q[0].outSize, 16u);
    EXPECT_EQ(q[0].returned, &n);
    // The device id answered through a control code.
    EXPECT_TRUE(lm.pfnGetPrinterDataFromPort(h, 0x16000C, nullptr, nullptr, 0, out, 16, &n) ==
                0);  // 35 bytes do not fit 16
}

// A buffer one byte short of a name's size succeeds with ERROR_MORE_DATA and the needed size in
// returned. The buffer is left untouched, and neither a write nor a time-out call reaches the
// port.
TEST_F(MonitorTest, SmallOutputsLearnTheSizeAndSendNothing) {
    HANDLE h = Open();
    const struct {
        const char16_t* name;
        DWORD size;
        DWORD needed;
    } cases[] = {
        {u"KsHepStatus", 10, 11},
        {u"KsHepStatictics", 147, 148},
        {u"KsHepVersion", 19, 20},
        {u"KsHepTestPJL", 0, 1024},
    };
    for (const auto& c : cases) {
        pm.ClearRecord();
        Bytes out(c.size, 0xAA);
        auto a = Ask(h, c.name, &out);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.error, win::ERROR_MORE_DATA);
        EXPECT_EQ(a.returned, c.needed);
        EXPECT_EQ(out, Bytes(c.size, 0xAA));
        EXPECT_EQ(pm.Count("WritePort"), 0);
        EXPECT_EQ(pm.Count("SetPortTimeOuts"), 0);
    }
}

// Adds a port opened for each test and a helper that clears the record, scripts the reads and
// times one query on the test clock.
class StatusTest : public MonitorTest {
protected:
    HANDLE port = Open();

    // "KsHepStatus" after scripting `reads`; the reply in `out` (pre-filled AA).
    Answer Status(const std::vector<ReadStep>& reads, Bytes* out, const char16_t* name = u"KsHepStatus",
                  std::size_t size = 11) {
        pm.ClearRecord();
        for (const auto& r : reads) pm.QueueRead(r);
        *out = Bytes(size, 0xAA);
        // Elapsed counts test-clock ticks from just before the query.
        start = clock.tick_count();
        return Ask(port, name, out);
    }
    std::uint64_t Elapsed() const { return clock.tick_count() - start; }

    std::uint64_t start = 0;
};

const Bytes kSeven = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

// kOtherCommandSet alone refuses status queries with 87 without asking the device id. With neither
// bit set, the device id is asked first and sets kIsHep before the request goes out.
TEST_F(StatusTest, AStatusFrameAnswersWithItsBytes) {
    reinterpret_cast<langmon::IniPort*>(port)->flags &= ~langmon::kIsHep;
    reinterpret_cast<langmon::IniPort*>(port)->flags |= langmon::kOtherCommandSet;
    // 0x80 set: no device-id query, and the class is missing.
    Bytes out;
    auto a = Status({}, &out);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, 87u);
    EXPECT_EQ(pm.Count("GetPrinterDataFromPort"), 0);
    // Neither flag: the device id is asked first.
    reinterpret_cast<langmon::IniPort*>(port)->flags &= ~langmon::kOtherCommandSet;
    a = Status({ReadStep::Bytes(StatusFrame(kSeven))}, &out);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(pm.Calls().front(), "GetPrinterDataFromPort 0x16000C");
    EXPECT_EQ(a.returned, 11u);
    // The reply is a four-byte head, with byte 0 equal to 0 when a frame was found and bytes 1 to
    // 3 untouched, then the frame's seven bytes: 4 + 7 = 11 returned.
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, kSeven}));
    EXPECT_EQ(pm.Writes().back(), kRequest0);
    EXPECT_EQ(Flags(port) & langmon::kIsHep, langmon::kIsHep);
    // The answer is whole with the frame: the pause and one read.
    EXPECT_EQ(pm.Reads(), 1);
    EXPECT_EQ(Elapsed(), 300u);

    a = Status({ReadStep::Bytes(StatusFrame(kSeven))}, &out, u"KsHepStatictics", 148);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 148u);
    // For 148 bytes the seven status bytes are followed by 137 zeros: 4 + 7 + 137 = 148.
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, kSeven, Bytes(137, 0)}));
    EXPECT_EQ(pm.Writes().back()[12], 1);

    a = Status({ReadStep::Bytes(StatusFrame(kSeven))}, &out, u"KsHepVersion", 20);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 20u);
    // The version reply is the head plus 16 zero bytes, 20 in all, and does not carry the status
    // bytes.
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, Bytes(16, 0)}));
    EXPECT_EQ(pm.Writes().back()[12], 5);
}

// The header is found at any byte, even inside what another header would call its payload. It
// counts only with 0x40, code 0 and length 7, and it may be split across reads.
TEST_F(StatusTest, FramesInTheReply) {
    const Bytes frame = StatusFrame(kSeven);
    const struct {
        const char* what;
        std::vector<ReadStep> reads;
        bool found;
    } cases[] = {
        {"garbage first", {ReadStep::Bytes(Cat({{0x24, 0x00, 0x7F}, frame}))}, true},
        {"split over two reads",
         {ReadStep::Bytes({0x40, 0x00, 0x00}), ReadStep::Empty(),
          ReadStep::Bytes(Bytes(frame.begin() + 3, frame.end()))},
         true},
        {"'A' with code 0", {ReadStep::Bytes(Cat({{0x41, 0x00, 0x00, 0x07}, kSeven}))}, false},
        {"'@' with code 6", {ReadStep::Bytes(Cat({{0x40, 0x06, 0x00, 0x07}, kSeven}))}, false},
        {"code 9", {ReadStep::Bytes(Cat({{0x40, 0x09, 0x00, 0x07}, kSeven}))}, false},
        {"'A' code 6 then status",
         {ReadStep::Bytes(Cat({{0x41, 0x06, 0, 0, 0, 2, 0x31, 0x32}, frame}))},
         true},
        {"in a payload", {ReadStep::Bytes(Cat({{0x40, 0x01, 0x00, 0x03}, frame}))}, true},
        {"code 0 length 8", {ReadStep::Bytes(Cat({{0x40, 0x00, 0x00, 0x08}, kSeven}))}, false},
    };
    for (const auto& c : cases) {
        Bytes out;
        auto a = Status(c.reads, &out);
        EXPECT_TRUE(a.ok) << c.what;
        if (c.found) {
            EXPECT_EQ(a.returned, 11u) << c.what;
            EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, kSeven})) << c.what;
        } else {
            // Not found: byte 0 is 1, a single byte is counted, and the seven data bytes stay as
            // they were.
            EXPECT_EQ(a.returned, 1u) << c.what;
            EXPECT_EQ(out, Cat({{1, 0xAA, 0xAA, 0xAA}, Bytes(7, 0xAA)})) << c.what;
        }
    }
}

// With nothing to read, the exchange makes 20 reads and waits 300 + 3000 ms before answering 1.
TEST_F(StatusTest, SilenceFailuresAndUnwrittenRequests) {
    Bytes out;
    auto a = Status({}, &out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 1u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(pm.Reads(), 20);
    EXPECT_EQ(Elapsed(), 300u + 3000u);

    // A read failure before any frame leaves ok true but sets ERROR_NOT_SUPPORTED, counts nothing
    // and leaves the buffer untouched.
    a = Status({ReadStep::Bytes({0x40, 0x00}), ReadStep::Fail()}, &out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.error, win::ERROR_NOT_SUPPORTED);
    EXPECT_EQ(a.returned, 0u);
    EXPECT_EQ(out, Bytes(11, 0xAA));
    // A failure after the status frame keeps the answer: the frame ends a
    // read that filled the whole buffer, so one more read is made, and fails.
    a = Status({ReadStep::Bytes(Cat({Bytes(1012, 0x24), StatusFrame(kSeven)})), ReadStep::Fail()}, &out);
    EXPECT_EQ(a.returned, 11u);
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, kSeven}));
    EXPECT_EQ(pm.Reads(), 2);

    // The request not written: nothing answered, 0x100 set. A port that
    // takes some bytes and then none has not taken the request either.
    for (auto step : {WriteStep::Fail(), WriteStep::Accept(0)}) {
        // The first write takes 10 of the 26 request bytes. The next step either fails or takes
        // nothing, so the exchange stops before any read.
        pm.QueueWrite(WriteStep::Accept(10));
        pm.QueueWrite(step);
        a = Status({ReadStep::Bytes(StatusFrame(kSeven))}, &out);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.returned, 0u);
        EXPECT_EQ(out, Bytes(11, 0xAA));
        EXPECT_EQ(Flags(port) & langmon::kWriteFailed, langmon::kWriteFailed);
        EXPECT_EQ(pm.Reads(), 0);
    }
    // A request taken in pieces is whole.
    pm.QueueWrite(WriteStep::Accept(10));
    a = Status({ReadStep::Bytes(StatusFrame(kSeven))}, &out);
    EXPECT_EQ(a.returned, 11u);
    EXPECT_EQ(pm.Written(), kRequest0);
    EXPECT_EQ(Flags(port) & langmon::kWriteFailed, 0u);
}

// An answer longer than one read (1023 bytes) is read to its end, past its
// status frame, a later frame winning: nothing of it is left in the port for
// the next question. An answer of exactly one full read costs one silent
// refill more.
TEST_F(StatusTest, AnAnswerThatFillsAReadIsReadToItsEnd) {
    const Bytes later = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};
    const Bytes filler(1012, 0x24);  // with a frame, one full read
    Bytes out;
    // The first read returns 1012 + 11 = 1023 bytes and the second returns the later frame, which
    // replaces the first. Ending with data, it costs only the 300 ms pause.
    auto a = Status({ReadStep::Bytes(Cat({filler, StatusFrame(kSeven), StatusFrame(later)}))}, &out);
    EXPECT_EQ(a.returned, 11u);
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, later}));
    EXPECT_EQ(pm.Reads(), 2);
    EXPECT_EQ(Elapsed(), 300u);

    a = Status({ReadStep::Bytes(StatusFrame(kSeven))}, &out);
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, kSeven}));
    EXPECT_EQ(pm.Reads(), 1);

    // 1012 + 11 fills one read exactly, so the monitor reads on into silence: 1 + 20 reads = 21,
    // with the 3000 ms wait.
    a = Status({ReadStep::Bytes(Cat({filler, StatusFrame(later)}))}, &out);
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, later}));
    EXPECT_EQ(pm.Reads(), 21);
    EXPECT_EQ(Elapsed(), 300u + 3000u);
}

// An answer that never becomes whole ends within its bounds: a silent port
// whose reads wait themselves (a USB port waits its read constant) costs one
// such read, and a printer that keeps sending bytes that hold no status
// frame is cut off at 30 s.
TEST_F(StatusTest, AnAnswerThatNeverComesEndsAtItsBounds) {
    Bytes out;
    std::chrono::milliseconds readTakes{3000};
    pm.SetHook([&](const std::string& entry) {
        // Each ReadPort moves the test clock on by readTakes, so every read itself uses up time.
        if (entry == "ReadPort") clock.advance(readTakes);
    });
    auto a = Status({}, &out);
    EXPECT_EQ(a.returned, 1u);
    EXPECT_EQ(out[0], 1);
    // One 3000 ms read uses the whole silence wait, so no second read is made.
    EXPECT_EQ(pm.Reads(), 1);
    EXPECT_EQ(Elapsed(), 300u + 3000u);

    // One byte that starts no frame per read, each read a second.
    readTakes = std::chrono::milliseconds(1000);
    a = Status(std::vector<ReadStep>(100, ReadStep::Bytes({0x24})), &out);
    EXPECT_EQ(a.returned, 1u);
    EXPECT_EQ(out[0], 1);
    // Thirty one-second reads reach the 30 s cut-off; the other 70 queued bytes are never read.
    EXPECT_EQ(pm.Reads(), 30);
    EXPECT_EQ(Elapsed(), 300u + 30000u);
    pm.SetHook(nullptr);
}

// Without HEP in the device id, the four status-class names fail with 87 and never read or touch
// out; the port lock is then free for KsHepDeviceID.
TEST_F(MonitorTest, StatusClassIsNeededAndTheLockFreedAfterARefusal) {
    pm.SetDeviceId(std::string("COMMAND SET:PJL;"));
    HANDLE h = Open();
    for (const char16_t* name : {u"KsHepRawRead", u"KsHepStatus", u"KsHepStatictics",
                                 u"KsHepVersion"}) {
        Bytes out(200, 0xAA);
        auto a = Ask(h, name, &out);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, 87u);
        EXPECT_EQ(out, Bytes(200, 0xAA));
    }
    EXPECT_EQ(pm.Count("ReadPort"), 0);
    // The lock is free: a query without the class answers.
    Bytes out(100, 0xAA);
    auto a = Ask(h, u"KsHepDeviceID", &out);
    EXPECT_TRUE(a.ok);
    // 4 head bytes plus the 16 bytes of "COMMAND SET:PJL;".
    EXPECT_EQ(a.returned, 4u + 16u);
}

// KsHepDeviceID asks the port monitor with control code 0x16000C into a 1025-byte buffer and
// copies the id after a four-byte head.
TEST_F(MonitorTest, KsHepDeviceID) {
    pm.SetDeviceId(std::string("MFG:X;CMD:HEP;"));
    HANDLE h = Open();
    pm.ClearRecord();
    Bytes out(100, 0xAA);
    auto a = Ask(h, u"KsHepDeviceID", &out);
    EXPECT_TRUE(a.ok);
    // 4 + 14 bytes of "MFG:X;CMD:HEP;" = 18, and byte 18 is left untouched.
    EXPECT_EQ(a.returned, 18u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 18), "MFG:X;CMD:HEP;");
    EXPECT_EQ(out[18], 0xAA);
    auto q = pm.Queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].controlId, 0x16000Cu);
    EXPECT_EQ(q[0].outSize, 1025u);
    EXPECT_EQ(q[0].valueName, nullptr);
    EXPECT_EQ(q[0].inBuffer, nullptr);
    EXPECT_EQ(q[0].inSize, 0u);

    out.assign(10, 0xAA);
    a = Ask(h, u"KsHepDeviceID", &out);
    // A 10-byte buffer takes the first 6 id bytes, and returned is the buffer size, not the id's
    // length.
    EXPECT_EQ(a.returned, 10u);
    EXPECT_EQ(std::string(out.begin() + 4, out.end()), "MFG:X;");

    // Ids of 0, 1024 and 1025 bytes are all refused: byte 0 becomes 1, nothing is counted and
    // nothing after the head is written.
    for (std::size_t size : {std::size_t{0}, std::size_t{1024}, std::size_t{1025}}) {
        pm.SetDeviceId(std::string(size, 'x'));
        out.assign(100, 0xAA);
        a = Ask(h, u"KsHepDeviceID", &out);
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.returned, 0u) << size;
        EXPECT_EQ(out[0], 1) << size;
        EXPECT_EQ(out[4], 0xAA) << size;
    }
}

// KsHepRawRead puts the first 16 waiting bytes after the head of a 20-byte buffer.
TEST_F(MonitorTest, KsHepRawReadAndControlTransfer) {
    HANDLE h = Open();
    Bytes waiting(64);
    for (std::size_t i = 0; i < waiting.size(); ++i) waiting[i] = static_cast<std::uint8_t>(i);
    pm.QueueRead(ReadStep::Bytes(waiting));
    Bytes out(20, 0xAA);
    auto a = Ask(h, u"KsHepRawRead", &out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 20u);
    EXPECT_EQ(out, Cat({{0, 0xAA, 0xAA, 0xAA}, Bytes(waiting.begin(), waiting.begin() + 16)}));
    pm.QueueRead(ReadStep::Fail());
    // The test name needs no status class and reads the same way; the rest
    // of the earlier bytes are still waiting, so the failure comes second.
    a = Ask(h, u"KsHepRawReadTest", &out);
    EXPECT_EQ(a.returned, 20u);
    // The second read goes on from byte 16 of the 64. Reads three and four take bytes 32 to 63, so
    // the fifth meets the queued failure and answers 1 with only the head.
    EXPECT_EQ(out[4], 16);
    a = Ask(h, u"KsHepRawReadTest", &out);
    EXPECT_EQ(a.returned, 20u);
    a = Ask(h, u"KsHepRawReadTest", &out);
    EXPECT_EQ(a.returned, 20u);
    a = Ask(h, u"KsHepRawReadTest", &out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 4u);
    EXPECT_EQ(out[0], 1);

    // KsHepControlTransfer succeeds with nothing returned.
    a = Ask(h, u"KsHepControlTransfer", &out);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.returned, 0u);
}

// For buffers of 0 to 3 bytes, every name reports 4 as needed. The raw-read and device-id names
// add ERROR_MORE_DATA without reading, and only KsHepCheck writes, to byte 0.
TEST_F(MonitorTest, ReplyBuffersUnderFourBytes) {
    HANDLE h = Open();
    // Each size gets its own allocation, so that a write past it shows.
    for (DWORD size = 0; size < 4; ++size) {
        for (const char16_t* name : {u"KsHepCheck", u"KsHepRawRead", u"KsHepRawReadTest",
                                     u"KsHepDeviceID"}) {
            pm.ClearRecord();
            pm.QueueRead(ReadStep::Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
            // The 8 guard bytes past size catch any write beyond the buffer.
            auto guarded = std::make_unique<std::uint8_t[]>(size + 8);
            std::fill_n(guarded.get(), size + 8, 0xAA);
            auto a = Ask(h, name, size == 0 ? nullptr : guarded.get(), size);
            EXPECT_TRUE(a.ok);
            EXPECT_EQ(a.returned, 4u);
            const bool check = std::u16string_view(name) == u"KsHepCheck";
            if (!check) {
                EXPECT_EQ(a.error, win::ERROR_MORE_DATA);
                EXPECT_EQ(pm.Count("ReadPort"), 0);
            }
            for (DWORD i = 0; i < size + 8; ++i) {
                // "KsHepCheck" writes byte 0 of a buffer it is given.
                std::uint8_t expected = (check && size > 0 && i == 0) ? 0 : 0xAA;
                EXPECT_EQ(guarded[i], expected) << i;
            }
        }
    }
}

// KsHepTestPJL sets a 200 ms read interval, a 5000 ms read constant and no write limit, then sends
// a PJL ECHO carrying the clock's month/day-hour:minute without padding. It reads the reply 300 ms
// later.
TEST_F(MonitorTest, KsHepTestPJL) {
    HANDLE h = Open();
    const struct {
        int month, day, hour, minute;
        const char* echo;
    } cases[] = {
        {3, 3, 14, 5, "PjlEchoTest-3/3-14:5"},
        {12, 25, 9, 0, "PjlEchoTest-12/25-9:0"},
    };
    for (const auto& c : cases) {
        std::tm t{};
        t.tm_year = 2025 - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        // timegm reads t as UTC, so the clock's time does not depend on the local zone.
        clock.set(timegm(&t));
        pm.ClearRecord();
        const std::string answer = "@PJL ECHO ";
        pm.QueueRead(ReadStep::Bytes(Bytes(answer.begin(), answer.end())));
        std::uint64_t start = clock.tick_count();
        std::uint64_t readAt = 0;
        pm.SetHook([&](const std::string& f) {
            if (f == "ReadPort") readAt = clock.tick_count();
        });
        Bytes out(64, 0xAA);
        auto a = Ask(h, u"KsHepTestPJL", &out);
        pm.SetHook(nullptr);
        EXPECT_TRUE(a.ok);
        auto t2 = pm.TimeOuts();
        ASSERT_EQ(t2.size(), 1u);
        EXPECT_EQ(t2[0].ReadIntervalTimeout, 200u);
        EXPECT_EQ(t2[0].ReadTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(t2[0].ReadTotalTimeoutConstant, 5000u);
        EXPECT_EQ(t2[0].WriteTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(t2[0].WriteTotalTimeoutConstant, 0u);
        const std::string sent = std::string("\x1b%-12345X@PJL\r\n@PJL ECHO ") + c.echo + "\r\n";
        EXPECT_EQ(pm.Written(), Bytes(sent.begin(), sent.end()));
        EXPECT_EQ(readAt - start, 300u);
        EXPECT_EQ(a.returned, answer.size());
        EXPECT_EQ(std::string(out.begin(), out.begin() + answer.size()), answer);
    }
    // ESC %-12345X (9) + "@PJL" CRLF (6) + "@PJL ECHO " (10) + the 21-byte echo + CRLF (2) = 48.
    EXPECT_EQ(pm.Written().size(), 48u);  // the second text: 12/25 is one byte longer
    // Time-outs failing or absent: nothing sent.
    pm.FailTimeOuts(31);
    // The time-out call fails with 31, so the request is never written.
    pm.ClearRecord();
    Bytes out(64, 0xAA);
    EXPECT_TRUE(Ask(h, u"KsHepTestPJL", &out).ok);
    EXPECT_EQ(pm.Count("WritePort"), 0);
    ScriptedPortMonitor noTimeOuts(ScriptedPortMonitor::kAll &
                                   ~ScriptedPortMonitor::kSetPortTimeOuts);
    std::u16string name = u"USB003", printer = u"P";
    HANDLE h2 = nullptr;
    ASSERT_TRUE(lm.pfnOpenPortEx(name.data(), printer.data(), &h2, noTimeOuts.table()));
    auto a = Ask(h2, u"KsHepTestPJL", &out);
    EXPECT_TRUE(a.ok);
    // Without SetPortTimeOuts nothing is sent and returned stays 0.
    EXPECT_EQ(a.returned, 0u);
    EXPECT_EQ(noTimeOuts.Count("WritePort"), 0);
    EXPECT_TRUE(lm.pfnClosePort(h2));
}

}  // namespace
}  // namespace langmon_test
