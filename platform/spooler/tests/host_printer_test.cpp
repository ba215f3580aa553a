// Host printer handles: the names they answer, the calls they hand to their
// sink, the log and the rules that fail the n-th call.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

using namespace win;
using qz::spooler::HostPrinter;

// Records what reaches it; fails the write whose 1-based number is failWrite.
struct RecordingSink : HostPrinter::Sink {
    // Each reached call in order, with its argument. The tests compare the whole vector, so any
    // extra or missing call fails them.
    std::vector<std::string> events;
    Bytes bytes;
    int writes = 0;
    // 0 never fails a write, because the counter is at least 1 after its increment. With 2, the
    // first Write counts 1 and passes, and the second counts 2 and returns 112.
    int failWrite = 0;
    // Returned by EndDoc after it is logged, so a failing end still shows as "EndDoc".
    std::uint32_t failEndDoc = 0;

    std::uint32_t StartDoc(std::u16string_view document) override {
        events.push_back("StartDoc " + qz::Utf16ToUtf8(document));
        return 0;
    }
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t size) override {
        // A failed write is counted but neither logged nor added to the bytes.
        if (++writes == failWrite) return 112;
        events.push_back("Write " + std::to_string(size));
        bytes.insert(bytes.end(), data, data + size);
        return 0;
    }
    std::uint32_t EndDoc() override {
        events.push_back("EndDoc");
        return failEndDoc;
    }
    void Close(bool documentOpen) override { events.push_back(documentOpen ? "Close open" : "Close"); }
};

using Events = std::vector<std::string>;

// Returns StartDocPrinterW's job number, 0 on refusal. The casts are needed because DOC_INFO_1W's
// fields are non-const. A null type takes the default data type.
DWORD Start(HANDLE h, const char16_t* name = u"doc", const char16_t* type = nullptr) {
    DOC_INFO_1W info{const_cast<char16_t*>(name), nullptr, const_cast<char16_t*>(type)};
    return StartDocPrinterW(h, 1, &info);
}

BOOL Write(HANDLE h, const Bytes& data, DWORD* written) {
    return WritePrinter(h, data.data(), static_cast<DWORD>(data.size()), written);
}

TEST_F(SpoolerTest, HostPrinterAnswersItsNamesAndHandsDocumentsToTheSink) {
    auto sink = std::make_shared<RecordingSink>();
    HostPrinter host(u"Desk", u"QZK8nFPort", sink);
    const HANDLE h = host.handle();

    PRINTER_INFO_2W info2;
    ASSERT_TRUE(GetPrinterW(h, 2, &info2));
    EXPECT_EQ(info2.pPrinterName, u"Desk");
    EXPECT_EQ(info2.pPortName, u"QZK8nFPort");
    PRINTER_INFO_5W info5;
    ASSERT_TRUE(GetPrinterW(h, 5, &info5));
    EXPECT_EQ(info5.pPrinterName, u"Desk");
    EXPECT_EQ(info5.pPortName, u"QZK8nFPort");
    // A level-2 structure asked for at level 5 is refused. The level and the structure's type must
    // match.
    EXPECT_FALSE(GetPrinterW(h, 5, &info2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

    // Two documents, numbered from 1; the bytes reach the sink in order.
    const Bytes a = Pattern(2048), b = Pattern(904, 7);
    DWORD written = 0;
    // Documents are numbered 1, 2, … on this handle.
    EXPECT_EQ(Start(h, u"first"), 1u);
    ASSERT_TRUE(Write(h, a, &written));
    EXPECT_EQ(written, 2048u);
    ASSERT_TRUE(Write(h, b, &written));
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(Start(h, u"second", u"raw"), 2u);
    ASSERT_TRUE(EndDocPrinter(h));
    ASSERT_TRUE(ClosePrinter(h));

    EXPECT_EQ(sink->events, (Events{"StartDoc first", "Write 2048", "Write 904", "EndDoc", "StartDoc second",
                                    "EndDoc", "Close"}));
    Bytes expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(sink->bytes, expected);
    // Only successful writes are recorded here, as 2048 then 904.
    EXPECT_EQ(host.WriteSizes(), (std::vector<std::uint32_t>{2048, 904}));
    const auto calls = host.Calls();
    // The seven calls are StartDoc, Write, Write, EndDoc, StartDoc, EndDoc and Close, so the first
    // WritePrinter is at index 1 and ClosePrinter at index 6.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[1].function, "WritePrinter");
    EXPECT_EQ(calls[1].bytes, 2048u);
    EXPECT_EQ(calls[6].function, "ClosePrinter");

    // Closed: the handle is gone, and nothing reached the spooler's store.
    EXPECT_FALSE(Write(h, a, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(qz::spooler::admin::History().empty());
    // The jobs folder may exist, but it must hold nothing.
    EXPECT_FALSE(std::filesystem::exists(Spool() / "jobs") &&
                 !std::filesystem::is_empty(Spool() / "jobs"));
}

TEST_F(SpoolerTest, HostPrinterRefusesOutOfOrderCallsAndQueueCalls) {
    auto sink = std::make_shared<RecordingSink>();
    HostPrinter host(u"Desk", u"P", sink);
    const HANDLE h = host.handle();
    // Preset to 5 so the check shows that a refused write sets it to 0.
    DWORD written = 5;
    EXPECT_FALSE(Write(h, Pattern(4), &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    // EMF is refused as a data type, while the default and "raw" are taken.
    EXPECT_EQ(Start(h, u"doc", u"EMF"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
    ASSERT_EQ(Start(h), 1u);
    // A second StartDoc while a document is open is refused.
    EXPECT_EQ(Start(h), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
    // A null buffer with a nonzero size is refused before the sink is reached.
    EXPECT_FALSE(WritePrinter(h, nullptr, 4, &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A host printer is no queue: the queue's other calls refuse it.
    DRIVER_INFO_3W driver;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, &driver));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(StartPagePrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    JOB_INFO_2W job;
    EXPECT_FALSE(GetJobW(h, 1, 2, &job));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    const std::uint8_t value[4] = {};
    EXPECT_EQ(SetPrinterDataW(h, u"x", 4, value, 4), ERROR_INVALID_HANDLE);

    // Closing with the document open tells the sink so.
    ASSERT_TRUE(ClosePrinter(h));
    // The refused calls never reached the sink. It sees only the start and a close with the
    // document still open.
    EXPECT_EQ(sink->events, (Events{"StartDoc doc", "Close open"}));
}

TEST_F(SpoolerTest, HostPrinterFailsTheNthCallWithoutTouchingTheSink) {
    // One document of three writes; each case fails one call.
    struct Case {
        const char* function;
        std::uint32_t nth;
        Events events;  // what the sink saw
        std::vector<std::uint32_t> sizes;
    };
    // With WritePrinter at 2, the 20-byte write fails with 1234 and the sink gets 10 and 30. A
    // failed StartDocPrinterW makes every write fail for want of a document, so the sink sees only
    // Close.
    const std::vector<Case> cases = {
        {"WritePrinter", 2, {"StartDoc doc", "Write 10", "Write 30", "EndDoc", "Close"}, {10, 30}},
        {"StartDocPrinterW", 1, {"Close"}, {}},
        // The document stays open; the second EndDocPrinter ends it.
        {"EndDocPrinter", 1, {"StartDoc doc", "Write 10", "Write 20", "Write 30", "EndDoc", "Close"}, {10, 20, 30}},
        {"ClosePrinter", 1, {"StartDoc doc", "Write 10", "Write 20", "Write 30", "EndDoc", "Close"}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        auto sink = std::make_shared<RecordingSink>();
        {
            HostPrinter host(u"Desk", u"P", sink);
            host.FailCall(c.function, c.nth, 1234);
            const HANDLE h = host.handle();
            DWORD written = 0;
            // False only in the case that fails StartDocPrinterW.
            const bool started = Start(h) != 0;
            EXPECT_EQ(started, std::string(c.function) != "StartDocPrinterW");
            for (std::size_t size : {10, 20, 30}) {
                const bool ok = Write(h, Pattern(size), &written);
                if (!ok) {
                    // An injected failure gives the injected code. Without a started document, the
                    // refusal for a missing StartDoc comes instead.
                    EXPECT_EQ(GetLastError(), started ? 1234u : ERROR_SPL_NO_STARTDOC);
                }
                // A failed write reports 0 bytes written. A successful one reports its whole size.
                EXPECT_EQ(written, ok ? size : 0u);
            }
            // Only the EndDocPrinter case fails here while started. The document stays open, so
            // the retry must end it.
            if (!EndDocPrinter(h) && started) {
                EXPECT_EQ(GetLastError(), 1234u);
                EXPECT_TRUE(EndDocPrinter(h));
            }
            const bool closed = ClosePrinter(h);
            // Only the ClosePrinter case fails to close. The handle then stays open until the host
            // object goes.
            EXPECT_EQ(closed, std::string(c.function) != "ClosePrinter");
            if (!closed) {
                EXPECT_EQ(GetLastError(), 1234u);
            }
            EXPECT_EQ(host.WriteSizes(), c.sizes);
            // The failed call is in the log with its error.
            bool logged = false;
            // The log holds failed calls too, each with the error it returned.
            for (const auto& call : host.Calls()) logged |= call.function == c.function && call.error == 1234;
            EXPECT_TRUE(logged);
        }  // a handle still open closes with its object
        EXPECT_EQ(sink->events, c.events);
    }
}

TEST_F(SpoolerTest, HostPrinterReportsTheSinksFailures) {
    auto sink = std::make_shared<RecordingSink>();
    sink->failWrite = 2;
    sink->failEndDoc = 29;
    HostPrinter host(u"Desk", u"P", sink);
    const HANDLE h = host.handle();
    DWORD written = 0;
    ASSERT_EQ(Start(h), 1u);
    EXPECT_TRUE(Write(h, Pattern(8), &written));
    // The sink's 112 becomes the last error, and written stays 0.
    EXPECT_FALSE(Write(h, Pattern(9), &written));
    EXPECT_EQ(GetLastError(), 112u);
    EXPECT_EQ(written, 0u);
    // A sink that fails the end still ends the document.
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), 29u);
    // The document was ended despite the sink's 29, so the next one is numbered 2.
    EXPECT_EQ(Start(h), 2u);
    const auto calls = host.Calls();
    ASSERT_GE(calls.size(), 3u);
    // Index 0 is StartDoc and index 1 the first write, so index 2 is the failed 9-byte write with
    // its error.
    EXPECT_EQ(calls[2].bytes, 9u);
    EXPECT_EQ(calls[2].error, 112u);
    // The failed write is left out of the sizes.
    EXPECT_EQ(host.WriteSizes(), (std::vector<std::uint32_t>{8}));
}

TEST_F(SpoolerTest, HostPrinterWithoutSinkTakesAndDropsDocuments) {
    // Without a sink, documents are taken and written bytes are dropped, yet the write sizes are
    // still recorded.
    HostPrinter host(u"Desk", u"P");
    DWORD written = 0;
    ASSERT_EQ(Start(host.handle()), 1u);
    EXPECT_TRUE(Write(host.handle(), Pattern(100), &written));
    EXPECT_EQ(written, 100u);
    EXPECT_TRUE(EndDocPrinter(host.handle()));
    EXPECT_EQ(host.WriteSizes(), (std::vector<std::uint32_t>{100}));
}

}  // namespace
}  // namespace spooltest
