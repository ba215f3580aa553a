// The spooler's store: the layout of state.json as written, the parsed
// state kept between changes only while the file holds what was parsed, and
// the history file's bound.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/error_detail.h"
#include "spooler_fixture.h"
#include "state_file.h"
#include "store.h"

namespace spooltest {
namespace {

using namespace qz::spooler;
namespace fs = std::filesystem;

// A state with every kind of record and every kind of value.
State SampleState() {
    State s;
    s.nextJobId = 4294967295u;
    s.nextFaultId = 3;
    s.drivers.push_back({u"QZK-8n", u"Windows x64", u"QZK8n.desc", u"render.dll", u"ui.dll",
                         {u"QZK8n.ymf", u"Ärger \u65e5\u672c.dat"}, u"QZ Language Monitor", u"oem7.inf"});
    s.drivers.push_back({u"Bare", u"Windows x64", u"", u"", u"", {}, u"", u""});
    s.monitors.push_back({u"Local Port", u"Windows x64", u""});
    s.monitors.push_back({u"QZ Language Monitor", u"Windows x64", u"qzlm.dll"});
    s.ports.push_back({u"IP_192.168.0.7", u"TCPMON.DLL", u"192.168.0.7", 9100});
    s.ports.push_back({u"a\"b\\c", u"Local Port", u"", 0});
    PrinterRecord p;
    p.name = u"QZK-8n LAN";
    p.port = u"IP_192.168.0.7";
    p.driver = u"QZK-8n";
    p.printProcessor = u"winprint";
    p.dataType = u"RAW";
    p.devMode = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
    p.attributes = 0x240;
    p.holdJobs = true;
    p.keepPrinted = false;
    p.managersEveryone = true;
    p.data.push_back({u"PrinterStatus", 4, {1, 0, 0, 0}});
    p.data.push_back({u"Empty", 3, {}});
    s.printers.push_back(p);
    PrinterRecord q;
    q.name = u"Plain";
    q.port = u"FILE:";
    q.driver = u"Bare";
    s.printers.push_back(q);
    JobRecord a;
    a.id = 7;
    a.printer = u"QZK-8n LAN";
    a.document = u"say \"hi\"\\\n\t\r\b\f\x01\x1f \u00e9\u65e5 \U0001F600";
    a.dataType = u"RAW";
    a.status = 0x10;
    a.pages = 2;
    a.size = 18446744073709551615ull;
    a.writer = ProcessRef{-1, 0};
    a.deliverer = ProcessRef{4242, 123456789012345ull};
    a.controls = {"PAUSE", "RESTART"};
    a.output = u"C:\\out\\7.ymk8";
    a.error = 10054;
    s.jobs.push_back(a);
    JobRecord b;
    b.id = 8;
    b.printer = u"Plain";
    b.injected = true;
    s.jobs.push_back(b);
    s.faults.push_back({1, "WritePort", 2, 112, 4096u});
    s.faults.push_back({2, "StartDocPort", 1, 5, std::nullopt});
    return s;
}

// What the writer gives for SampleState(), as nlohmann::json's dump(1) laid
// out the same values.
constexpr char kSampleText[] = R"json({
 "drivers": [
  {
   "dataFile": "QZK8n.desc",
   "dependentFiles": [
    "QZK8n.ymf",
    "Ärger 日本.dat"
   ],
   "environment": "Windows x64",
   "inf": "oem7.inf",
   "monitor": "QZ Language Monitor",
   "name": "QZK-8n",
   "renderPlugin": "render.dll",
   "uiPlugin": "ui.dll"
  },
  {
   "dataFile": "",
   "dependentFiles": [],
   "environment": "Windows x64",
   "inf": "",
   "monitor": "",
   "name": "Bare",
   "renderPlugin": "",
   "uiPlugin": ""
  }
 ],
 "faults": [
  {
   "error": 112,
   "function": "WritePort",
   "id": 1,
   "nth": 2,
   "written": 4096
  },
  {
   "error": 5,
   "function": "StartDocPort",
   "id": 2,
   "nth": 1,
   "written": null
  }
 ],
 "jobs": [
  {
   "controls": [
    "PAUSE",
    "RESTART"
   ],
   "dataType": "RAW",
   "deliverer": {
    "pid": 4242,
    "start": 123456789012345
   },
   "document": "say \"hi\"\\\n\t\r\b\f\u0001\u001f é日 😀",
   "error": 10054,
   "id": 7,
   "injected": false,
   "output": "C:\\out\\7.ymk8",
   "pages": 2,
   "printer": "QZK-8n LAN",
   "size": 18446744073709551615,
   "status": 16,
   "writer": {
    "pid": -1,
    "start": 0
   }
  },
  {
   "controls": [],
   "dataType": "",
   "deliverer": null,
   "document": "",
   "error": 0,
   "id": 8,
   "injected": true,
   "output": "",
   "pages": 0,
   "printer": "Plain",
   "size": 0,
   "status": 0,
   "writer": null
  }
 ],
 "monitors": [
  {
   "environment": "Windows x64",
   "library": "",
   "name": "Local Port"
  },
  {
   "environment": "Windows x64",
   "library": "qzlm.dll",
   "name": "QZ Language Monitor"
  }
 ],
 "nextFaultId": 3,
 "nextJobId": 4294967295,
 "ports": [
  {
   "host": "192.168.0.7",
   "monitor": "TCPMON.DLL",
   "name": "IP_192.168.0.7",
   "portNumber": 9100
  },
  {
   "host": "",
   "monitor": "Local Port",
   "name": "a\"b\\c",
   "portNumber": 0
  }
 ],
 "printers": [
  {
   "attributes": 576,
   "data": [
    {
     "bytes": "01000000",
     "name": "PrinterStatus",
     "type": 4
    },
    {
     "bytes": "",
     "name": "Empty",
     "type": 3
    }
   ],
   "dataType": "RAW",
   "devMode": "00017f80abff",
   "driver": "QZK-8n",
   "holdJobs": true,
   "keepPrinted": false,
   "managers": "everyone",
   "name": "QZK-8n LAN",
   "port": "IP_192.168.0.7",
   "printProcessor": "winprint"
  },
  {
   "attributes": 0,
   "data": [],
   "dataType": "",
   "devMode": "",
   "driver": "Bare",
   "holdJobs": false,
   "keepPrinted": false,
   "managers": "administrators",
   "name": "Plain",
   "port": "FILE:",
   "printProcessor": ""
  }
 ]
})json";

std::string TextOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StateFile, WritesTheLayoutItReadsBack) {
    const std::string text = StateToJson(SampleState());
    EXPECT_EQ(text, kSampleText);
    EXPECT_EQ(StateToJson(StateFromJson(text)), text);
    const State back = StateFromJson(text);
    ASSERT_EQ(back.jobs.size(), 2u);
    EXPECT_EQ(back.jobs[0].document, SampleState().jobs[0].document);
    EXPECT_EQ(back.jobs[0].size, 18446744073709551615ull);
    EXPECT_EQ(back.jobs[0].writer->pid, -1);
    EXPECT_EQ(back.printers[0].devMode, SampleState().printers[0].devMode);
    EXPECT_FALSE(back.faults[1].written.has_value());
}

// Every character below 0x80 and a few beyond, in a document name: the text
// is what dump(1) makes of its own parse, and the name comes back.
TEST(StateFile, EscapesAsJsonDoes) {
    std::u16string every;
    for (char16_t c = 0; c < 0x80; ++c) every += c;
    for (const std::u16string& name : {every, std::u16string(u"\u00ff\u07ff\u0800\uffff"),
                                       std::u16string(u"\U00010000\U0010FFFF"), std::u16string()}) {
        State state;
        state.jobs.push_back({});
        state.jobs[0].id = 1;
        state.jobs[0].document = name;
        const std::string text = StateToJson(state);
        EXPECT_EQ(nlohmann::json::parse(text).dump(1), text);
        EXPECT_EQ(StateFromJson(text).jobs[0].document, name);
    }
}

// A narrow string that is not UTF-8 cannot go into JSON text: the write is
// refused, as the document tree refused it.
TEST(StateFile, RefusesANarrowStringThatIsNotUtf8) {
    for (const char* bad : {"\xff", "\x80", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xe6\x97", "ok\xc3"}) {
        SCOPED_TRACE(bad);
        State state;
        state.faults.push_back({1, bad, 1, 5, std::nullopt});
        EXPECT_THROW(StateToJson(state), std::invalid_argument);
        state.faults.clear();
        state.jobs.push_back({});
        state.jobs[0].id = 1;
        state.jobs[0].controls = {bad};
        EXPECT_THROW(StateToJson(state), std::invalid_argument);
    }
}

using StoreTest = SpoolerTest;

// The state parsed by one change is used by the next only while the file
// holds the same bytes: an edit of the same size made in place within the
// same clock tick is seen at once.
TEST_F(StoreTest, AnyChangeOfTheFileIsSeenByTheNextChange) {
    AddDriver(u"Test RAW");
    AddPrinter(u"P", u"FILE:");
    const fs::path path = Spool() / "state.json";
    std::string text = TextOf(path);
    const std::string field = "\"attributes\": 0";
    const std::size_t at = text.find(field);
    ASSERT_NE(at, std::string::npos) << text;
    for (const char digit : {'4', '6', '0'}) {
        SCOPED_TRACE(digit);
        text[at + field.size() - 1] = digit;
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(at + field.size() - 1));
            f.put(digit);
        }
        ASSERT_EQ(TextOf(path), text);
        EXPECT_EQ(Snapshot().FindPrinter(u"P")->attributes, static_cast<std::uint32_t>(digit - '0'));
        // A change made now starts from the edited state.
        Update([](State& s) {
            s.FindPrinter(u"P")->keepPrinted = !s.FindPrinter(u"P")->keepPrinted;
            return true;
        });
        text = TextOf(path);
        EXPECT_EQ(StateFromJson(text).FindPrinter(u"P")->attributes, static_cast<std::uint32_t>(digit - '0'));
    }
    // Damage written by someone else is damage, also after good reads.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
    EXPECT_THROW(Snapshot(), StoreError);
}

// The file grows to 2,000 records, then starts again from the last 1,000;
// the last 1,000 are read, in order, wherever it stands.
TEST_F(StoreTest, HistoryFileStaysBounded) {
    const auto lines = [] {
        const std::string text = TextOf(HistoryFile());
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    const std::map<std::uint32_t, std::size_t> expected = {{1000, 1000}, {2000, 2000}, {2001, 1000}, {2500, 1499}};
    for (std::uint32_t i = 1; i <= 2500; ++i) {
        AppendHistory({i, u"P", u"d", 0, 0x1080, {}, u"", 0});
        if (const auto it = expected.find(i); it != expected.end()) {
            EXPECT_EQ(lines(), it->second) << i;
        }
    }
    const auto history = ReadHistory();
    ASSERT_EQ(history.size(), 1000u);
    for (std::size_t k = 0; k < history.size(); ++k) ASSERT_EQ(history[k].id, 1501u + k);
}

// A record the disk did not take whole costs only itself: a failed append
// leaves the file as it was, and a record cut by a crash is passed over
// while the next one starts on a line of its own.
TEST_F(StoreTest, HistoryRecordThatCannotBeWrittenLeavesTheFileAsItWas) {
    AppendHistory({1, u"P", u"first", 0, 0x1080, {}, u"", 0});
    const std::string before = TextOf(HistoryFile());

    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = before.size() + 10;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        AppendHistory({2, u"P", u"second", 0, 0x1080, {}, u"", 0});
    } catch (const StoreError& e) {
        threw = e.code == 1016;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(threw);
    EXPECT_EQ(TextOf(HistoryFile()), before);
    EXPECT_NE(qz::ErrorDetail(1016).find("cannot write history.jsonl"), std::string::npos) << qz::ErrorDetail(1016);

    std::ofstream(HistoryFile(), std::ios::binary | std::ios::app) << "{\"id\": 2, \"prin";
    AppendHistory({3, u"P", u"third", 0, 0x1080, {}, u"", 0});
    const auto history = ReadHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].document, u"first");
    EXPECT_EQ(history[1].document, u"third");
}

}  // namespace
}  // namespace spooltest
