// The raw job writer in spooler mode (a local port keeps each job's bytes)
// and network mode (the simulator, a sink, listeners that hang up), and the
// test-print sender over this program's own "YMP" resources.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bidi/printers.h"
#include "bidi/rawjob.h"
#include "joblang/joblang.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/tcp_sink.h"
#include "printers_testing/closing_listener.h"
#include "printers_testing/printer_world.h"
#include "resource_job.h"

namespace QzBidi {
namespace {

using namespace std::chrono_literals;
using printers_testing::Bytes;
using printers_testing::ClosingListener;
using printers_testing::PrinterWorld;

namespace admin = qz::spooler::admin;

// Deterministic bytes (i * 31 + seed) % 253; with seed 1 this gives 1, 32, 63, and i = 9 gives 280
// % 253 = 27.
Bytes Pattern(std::size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) % 253);
    return bytes;
}

// A print job the simulator accepts: lead-in zeros, start command, end
// command, zeros up to `size`.
Bytes PrintJob(std::size_t size) {
    // The buffer is zero-filled first, so the lead-in and the tail after the end command are
    // zeros; size must cover the lead-in and both commands.
    Bytes job(size, 0);
    std::uint8_t* start = job.data() + joblang::kLeadInZeros;
    std::memcpy(start, joblang::kEscapeIntroducer.data(), joblang::kEscapeIntroducer.size());
    start[4] = joblang::kStartCommandByte;
    start[joblang::kStartCodeOffset] = joblang::kStartCodePrint;
    start[joblang::kJobTypeOffset] = static_cast<std::uint8_t>(joblang::JobType::kPrint);
    // The end command starts right after kStartCommandSize bytes of the start command.
    std::uint8_t* end = start + joblang::kStartCommandSize;
    std::memcpy(end, joblang::kEscapeIntroducer.data(), joblang::kEscapeIntroducer.size());
    end[4] = joblang::kEndCommandByte;
    return job;
}

int Write(RawJob* job, const Bytes& bytes) {
    // The size is narrowed to unsigned; every size these tests pass fits.
    return WriteRawJob(job, reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

// ---- Spooler mode ------------------------------------------------------------

class SpoolerMode : public ::testing::Test {
protected:
    void SetUp() override {
        // One queue on local port USB001, whose delivered jobs PortJobs reads back; every test in
        // this group then runs as administrator.
        world_.Add({u"P", u"Kestova QZK-8n", u"USB001", u"", std::nullopt});
        world_.SetAdministrator(true);
    }
    // The bytes the spooler holds of the one job in the queue.
    static std::uint64_t QueuedBytes() {
        const auto jobs = PrinterWorld::QueueJobs(u"P");
        // ~0ull marks anything but exactly one queued job, so the size check fails visibly.
        if (jobs.size() != 1) return ~0ull;
        std::error_code ec;
        const auto path = qz::MachineRoot() / "spool" / "jobs" / (std::to_string(jobs[0].JobId) + ".spl");
        // With ec set, file_size returns static_cast<uintmax_t>(-1) when the file is missing.
        return std::filesystem::file_size(path, ec);
    }
    PrinterWorld world_;
};

TEST_F(SpoolerMode, PiecesOf2048AndTheRestAtClose) {
    for (const std::size_t size : {std::size_t{5000}, std::size_t{4096}}) {
        SCOPED_TRACE(size);
        const Bytes data = Pattern(size);
        RawJob* job = nullptr;
        ASSERT_EQ(OpenRawJob(&job, u"P"), 0);
        ASSERT_NE(job, nullptr);
        // Spooler mode collects 2048 bytes before each WritePrinter.
        EXPECT_EQ(job->capacity, 2048u);
        EXPECT_EQ(Write(job, data), 0);
        // For 5000 bytes two full pieces (4096) are written and 904 stay buffered; for 4096 both
        // pieces are written and none stay. Either way 4096 bytes are spooled before close.
        EXPECT_EQ(QueuedBytes(), 4096u) << "two pieces during the write";
        const auto queued = PrinterWorld::QueueJobs(u"P");
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].pDocument, u"resource");
        EXPECT_EQ(queued[0].pDatatype, u"RAW");
        // Close writes the rest and ends the job; the queue empties and the port receives every
        // byte in order.
        EXPECT_EQ(CloseRawJob(&job), 0);
        EXPECT_EQ(job, nullptr);
        EXPECT_TRUE(PrinterWorld::QueueJobs(u"P").empty());
        const auto delivered = PrinterWorld::PortJobs(u"USB001");
        ASSERT_FALSE(delivered.empty());
        EXPECT_EQ(delivered.back(), data);
    }
}

TEST_F(SpoolerMode, NullRecordsAndTheDocumentName) {
    // A null record, or a pointer to a null record, makes write and close succeed with nothing
    // done.
    EXPECT_EQ(WriteRawJob(nullptr, "x", 1), 0);
    EXPECT_EQ(CloseRawJob(nullptr), 0);
    RawJob* none = nullptr;
    EXPECT_EQ(CloseRawJob(&none), 0);

    RawJob* job = nullptr;
    // The named variant uses the given document name where OpenRawJob uses "resource".
    ASSERT_EQ(OpenRawJobNamed(&job, u"P", u"C:\\prints\\shirt"), 0);
    EXPECT_EQ(PrinterWorld::QueueJobs(u"P").at(0).pDocument, u"C:\\prints\\shirt");
    EXPECT_EQ(CloseRawJob(&job), 0);
}

TEST_F(SpoolerMode, OpenFailures) {
    world_.SetHosts({{"no-such-host.invalid", {}}});
    RawJob* job = nullptr;
    // A name that is no queue returns -2 but still hands out a record; writes to it return 0 and
    // closing frees it.
    EXPECT_EQ(OpenRawJob(&job, u"no-such-host.invalid"), -2);
    ASSERT_NE(job, nullptr) << "the record is handed out";
    EXPECT_EQ(Write(job, Pattern(3000)), 0);
    EXPECT_EQ(CloseRawJob(&job), 0);
    EXPECT_EQ(job, nullptr);

    struct Case {
        const char* function;
        int result;
    };
    // A StartDocPrinterW failure gives -3 and a StartPagePrinter failure -4; in each case the
    // record must still be closed.
    for (const Case& c : {Case{"StartDocPrinterW", -3}, Case{"StartPagePrinter", -4}}) {
        SCOPED_TRACE(c.function);
        // The previous case's rule is dropped first; otherwise StartDocPrinterW would fail again
        // and StartPagePrinter would never be reached.
        admin::ClearFaultRules();
        ASSERT_EQ(admin::AddFaultRule({c.function, 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
        EXPECT_EQ(OpenRawJob(&job, u"P"), c.result);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(CloseRawJob(&job), 0);
    }
}

TEST_F(SpoolerMode, FailedWriteDeletesTheJob) {
    struct Case {
        const char* what;
        admin::FaultRule rule;
        int write;
    };
    // With 5000 bytes the first piece goes through and the second WritePrinter call fails outright
    // (-6) or reports a short write of 100 bytes (-7).
    const Case cases[] = {
        {"failed", {"WritePrinter", 2, win::ERROR_ACCESS_DENIED, std::nullopt}, -6},
        {"short", {"WritePrinter", 2, 0, 100}, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        admin::ClearFaultRules();
        ASSERT_EQ(admin::AddFaultRule(c.rule), 0u);
        const std::size_t before = PrinterWorld::PortJobs(u"USB001").size();
        RawJob* job = nullptr;
        ASSERT_EQ(OpenRawJob(&job, u"P"), 0);
        EXPECT_EQ(Write(job, Pattern(5000)), c.write);
        // The failed piece is dropped, not kept for another try.
        EXPECT_EQ(job->length, 0u) << "the piece is dropped";
        // Once a write fails, every later write returns the same error.
        EXPECT_EQ(Write(job, Pattern(100)), c.write) << "later data is not taken";
        EXPECT_EQ(job->length, 0u);
        EXPECT_EQ(CloseRawJob(&job), 0);
        // The job is deleted instead of printed.
        EXPECT_TRUE(PrinterWorld::QueueJobs(u"P").empty());
        EXPECT_EQ(PrinterWorld::PortJobs(u"USB001").size(), before) << "nothing printed";
    }
}

TEST_F(SpoolerMode, CloseOutcomes) {
    struct Case {
        const char* what;
        std::vector<admin::FaultRule> rules;
        int close;
        bool delivered;
    };
    // The two 2048-byte pieces are WritePrinter calls 1 and 2, so a rule on call 3 hits the final
    // 904-byte write at close. A page-end failure gives -8 yet still delivers, a document-end
    // failure gives -9, and when both fail -9 is returned.
    const Case cases[] = {
        {"final write", {{"WritePrinter", 3, win::ERROR_ACCESS_DENIED, std::nullopt}}, -6, false},
        {"final write short", {{"WritePrinter", 3, 0, 10}}, -7, false},
        {"page end", {{"EndPagePrinter", 1, win::ERROR_ACCESS_DENIED, std::nullopt}}, -8, true},
        {"document end", {{"EndDocPrinter", 1, win::ERROR_ACCESS_DENIED, std::nullopt}}, -9, false},
        {"both", {{"EndPagePrinter", 1, 5, std::nullopt}, {"EndDocPrinter", 1, 5, std::nullopt}}, -9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        admin::ClearFaultRules();
        for (const auto& rule : c.rules) ASSERT_EQ(admin::AddFaultRule(rule), 0u);
        const std::size_t before = PrinterWorld::PortJobs(u"USB001").size();
        RawJob* job = nullptr;
        ASSERT_EQ(OpenRawJob(&job, u"P"), 0);
        EXPECT_EQ(Write(job, Pattern(5000)), 0);
        EXPECT_EQ(CloseRawJob(&job), c.close);
        EXPECT_EQ(job, nullptr);
        // Only write failures at close are checked to have deleted the queued job.
        if (c.close == -6 || c.close == -7) {
            EXPECT_TRUE(PrinterWorld::QueueJobs(u"P").empty());
        }
        if (c.delivered) {
            EXPECT_EQ(PrinterWorld::PortJobs(u"USB001").size(), before + 1);
        }
    }
    admin::ClearFaultRules();
    // The handle was closed each time: a new job opens and prints.
    RawJob* job = nullptr;
    ASSERT_EQ(OpenRawJob(&job, u"P"), 0);
    EXPECT_EQ(CloseRawJob(&job), 0);
}

// ---- Network mode ------------------------------------------------------------

class NetworkMode : public ::testing::Test {
protected:
    PrinterWorld world_;
};

TEST_F(NetworkMode, TwentyMiBInOneFrame) {
    const std::string address = world_.SimulatorAddress();
    // 20u << 20 is 20,971,520 bytes, more than the starting buffer.
    const Bytes data = PrintJob(20u << 20);
    RawJob* job = nullptr;
    ASSERT_EQ(OpenRawJob(&job, qz::Utf8ToUtf16(address).c_str()), 0);
    // Network mode starts with a 16 MiB buffer.
    EXPECT_EQ(job->capacity, 16u << 20);
    // Seven writes of 3 MiB, the last one 2 MiB. After the sixth, 18 MiB exceed 16 MiB, and the
    // buffer ends at 32 MiB.
    for (std::size_t at = 0; at < data.size(); at += 3u << 20) {
        const std::size_t n = std::min<std::size_t>(3u << 20, data.size() - at);
        ASSERT_EQ(WriteRawJob(job, reinterpret_cast<const char*>(data.data() + at), static_cast<unsigned>(n)), 0);
    }
    EXPECT_EQ(job->capacity, 32u << 20);
    // All bytes stay in memory until close, where they go out as one frame.
    EXPECT_EQ(job->length, 20u << 20);
    EXPECT_EQ(CloseRawJob(&job), 0);
    // SimulatorAddress already started the simulator, so this call returns that same one.
    ASSERT_TRUE(world_.Simulator().WaitForJobs(1, 5000ms));
    const auto jobs = world_.Simulator().Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].transport, "tcp");
    EXPECT_TRUE(jobs[0].raw == data);
}

TEST_F(NetworkMode, NeverPastTheFramesLength) {
    const std::string address = world_.SimulatorAddress();
    RawJob* job = nullptr;
    ASSERT_EQ(OpenRawJob(&job, qz::Utf8ToUtf16(address).c_str()), 0);
    // As if 4 GiB - 16 bytes were collected already.
    job->length = 0xFFFFFFF0u;
    // 0xFFFFFFF0 + 16 would reach 2^32, more than the frame's length can carry, so the write is
    // refused with -6.
    EXPECT_EQ(Write(job, Pattern(16)), -6);
    EXPECT_EQ(job->length, 0xFFFFFFF0u) << "nothing taken";
    // Reset so the close has nothing to send.
    job->length = 0;
    EXPECT_EQ(CloseRawJob(&job), 0) << "a failed job is not sent";
    EXPECT_TRUE(world_.Simulator().Jobs().empty());
}

TEST_F(NetworkMode, FrameHeaderBytes) {
    // A sink on the printer port records the raw bytes so the frame header can be compared.
    const std::string address = qzsim::NextTestAddress();
    qz::testing::TcpSink sink(address, kPrinterTcpPort);
    // The address must answer pings or nothing is sent, as the next test shows.
    world_.SetEchoes({{address, 0ms}});
    const Bytes data = Pattern(300);
    RawJob* job = nullptr;
    ASSERT_EQ(OpenRawJob(&job, qz::Utf8ToUtf16(address).c_str()), 0);
    ASSERT_EQ(Write(job, data), 0);
    ASSERT_EQ(CloseRawJob(&job), 0);
    ASSERT_TRUE(sink.WaitForClosed(1, 5000ms));
    // The header's last two bytes, 0x01 0x2C, are 300, the data length, high byte first; the data
    // follows right after.
    Bytes expected = {0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2C};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(sink.connections().at(0).data, expected);
}

TEST_F(NetworkMode, NoEchoNobodyListeningAndHangingUp) {
    qz::ScopedTimeScale fast(0.01);
    // silent has a listener but no echo entry; empty answers pings but nobody listens; hangUp
    // answers pings, and its listener closes after reading 8 bytes.
    const std::string silent = qzsim::NextTestAddress();
    qz::testing::TcpSink sink(silent, kPrinterTcpPort);
    const std::string empty = qzsim::NextTestAddress();
    const std::string hangUp = qzsim::NextTestAddress();
    ClosingListener listener(hangUp, kPrinterTcpPort, 8);
    world_.SetEchoes({{empty, 0ms}, {hangUp, 0ms}});
    // At 16 MiB the hanging-up listener closes long before all the data is sent, so the send
    // fails.
    const Bytes data = PrintJob(16u << 20);

    struct Case {
        std::string address;
        int close;
    };
    // -2 means no echo, -4 that no one accepted the connection, and -6 that sending failed after
    // the peer closed.
    for (const Case& c : {Case{silent, -2}, Case{empty, -4}, Case{hangUp, -6}}) {
        SCOPED_TRACE(c.address);
        RawJob* job = nullptr;
        ASSERT_EQ(OpenRawJob(&job, qz::Utf8ToUtf16(c.address).c_str()), 0);
        ASSERT_EQ(Write(job, data), 0);
        EXPECT_EQ(CloseRawJob(&job), c.close);
    }
    EXPECT_TRUE(sink.connections().empty()) << "no connection without an echo";
    // Only hangUp ever accepted a connection.
    EXPECT_EQ(listener.connections(), 1u);
}

TEST(Connect, PortAndSocket) {
    qz::ScopedTimeScale fast(0.01);
    PrinterWorld world;
    const std::string address = qzsim::NextTestAddress();
    qz::testing::TcpSink sink(address, 9101);
    world.SetEchoes({{address, 0ms}});
    win::WSADATA data;
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    win::SOCKET socket = 0;
    // ConnectPrinterPort connects to whatever port it is given. ConnectPrinterSocket uses the
    // printer port, where nothing listens at this address, so it gives -4.
    EXPECT_EQ(ConnectPrinterPort(&socket, printers_testing::Ipv4(address.c_str()), 9101), 0);
    EXPECT_NE(socket, win::INVALID_SOCKET);
    win::closesocket(socket);
    EXPECT_EQ(ConnectPrinterSocket(&socket, printers_testing::Ipv4(address.c_str())), -4);
    win::closesocket(socket);
    EXPECT_EQ(ConnectPrinterSocket(&socket, printers_testing::Ipv4("127.0.0.10")), -2);
    EXPECT_EQ(socket, win::INVALID_SOCKET);
    win::WSACleanup();
}

// ---- Test prints ---------------------------------------------------------------

Bytes Resource(std::uint16_t id) {
    // A missing resource gives the same empty bytes as an empty one.
    const auto bytes = qz::res::FindYmp(qz::res::ThisModule(), id);
    if (!bytes) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
    return Bytes(p, p + bytes->size());
}

TEST(YmpResources, ByIdAndByNameInAnyCase) {
    const qz::res::Module& module = qz::res::ThisModule();
    // 7 has 5000 bytes, 9 exists but is empty, and 8 and 0 are absent. Names match in any case,
    // but only in full.
    ASSERT_TRUE(qz::res::FindYmp(module, 7).has_value());
    EXPECT_EQ(qz::res::FindYmp(module, 7)->size(), 5000u);
    EXPECT_EQ(qz::res::FindYmp(module, 9)->size(), 0u);
    EXPECT_FALSE(qz::res::FindYmp(module, 8).has_value());
    EXPECT_FALSE(qz::res::FindYmp(module, 0).has_value());
    EXPECT_EQ(qz::res::FindYmp(module, u"TESTPRINT")->size(), 300u);
    EXPECT_EQ(qz::res::FindYmp(module, u"TestPrint")->size(), 300u);
    EXPECT_FALSE(qz::res::FindYmp(module, u"TESTPRIN").has_value());
    EXPECT_FALSE(qz::res::FindYmp(module, u"").has_value());
}

TEST_F(SpoolerMode, SendResourceJob) {
    const Bytes seven = Resource(7);
    ASSERT_EQ(seven.size(), 5000u);
    // Resource 7 goes through the spooler, and the port receives exactly its bytes.
    EXPECT_EQ(SendResourceJob(u"P", std::uint16_t{7}), 0);
    ASSERT_EQ(PrinterWorld::PortJobs(u"USB001").size(), 1u);
    EXPECT_EQ(PrinterWorld::PortJobs(u"USB001").back(), seven);

    // A missing id returns -1, yet an empty job named resource is still opened and ended, and it
    // shows in the history and as an empty port file.
    EXPECT_EQ(SendResourceJob(u"P", std::uint16_t{8}), -1);
    const auto history = admin::History();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().document, u"resource");
    EXPECT_EQ(history.back().bytes, 0u) << "opened and ended empty";
    EXPECT_EQ(PrinterWorld::PortJobs(u"USB001").back(), Bytes{});

    // An empty resource returns -3.
    EXPECT_EQ(SendResourceJob(u"P", std::uint16_t{9}), -3);
    EXPECT_EQ(SendResourceJob(u"P", u"testprint"), 0);
    EXPECT_EQ(PrinterWorld::PortJobs(u"USB001").back().size(), 300u);
    EXPECT_EQ(SendResourceJob(u"P", u"NOPRINT"), -1);

    // A lookup that reports LoadFailed yields -2.
    const auto failing = [] { return detail::ResourceLookup{detail::ResourceLookup::Status::LoadFailed, {}}; };
    EXPECT_EQ(detail::SendResourceJobWith(u"P", failing), -2);

    admin::ClearFaultRules();
    // The rule fires only on the first StartDocPrinterW call, so the next send opens, fails at its
    // first write with -6 and leaves no queued job.
    ASSERT_EQ(admin::AddFaultRule({"StartDocPrinterW", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
    EXPECT_EQ(SendResourceJob(u"P", std::uint16_t{7}), -3);
    ASSERT_EQ(admin::AddFaultRule({"WritePrinter", 1, win::ERROR_ACCESS_DENIED, std::nullopt}), 0u);
    EXPECT_EQ(SendResourceJob(u"P", std::uint16_t{7}), -6);
    EXPECT_TRUE(PrinterWorld::QueueJobs(u"P").empty());
}

}  // namespace
}  // namespace QzBidi
