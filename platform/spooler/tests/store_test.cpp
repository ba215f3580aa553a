// The spooler's store: the layout of state.json as written, the parsed
// state kept between changes only while the file holds what was parsed, and
// the history file's bound.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "history_file.h"
#include "platform/error_detail.h"
#include "platform/root.h"
#include "platform_testing/file_size_limit.h"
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

// The ends of jobs the state holds go in only while there are any, laid
// out as dump(1) lays them out, and come back whole.
TEST(StateFile, KeepsTheEndsOfJobsWhileThereAreAny) {
    State state;
    EXPECT_EQ(StateToJson(state).find("\"ends\""), std::string::npos);
    state.ends.push_back({7, 18446744073709551615ull, true, HistoryEntry{7, u"P", u"d\u00e9", 5000, 0x1080, {"RESTART"}, u"/o/7.prn", 0}});
    state.ends.push_back({8, 1, false, std::nullopt});
    const std::string text = StateToJson(state);
    EXPECT_EQ(nlohmann::json::parse(text).dump(1), text);
    EXPECT_LT(text.find("\"drivers\""), text.find("\"ends\""));
    EXPECT_LT(text.find("\"ends\""), text.find("\"faults\""));
    const State back = StateFromJson(text);
    ASSERT_EQ(back.ends.size(), 2u);
    EXPECT_EQ(back.ends[0].jobId, 7u);
    EXPECT_EQ(back.ends[0].key, 18446744073709551615ull);
    EXPECT_TRUE(back.ends[0].removeFiles);
    ASSERT_TRUE(back.ends[0].record);
    EXPECT_EQ(back.ends[0].record->document, u"d\u00e9");
    EXPECT_EQ(back.ends[0].record->controls, std::vector<std::string>{"RESTART"});
    EXPECT_EQ(back.ends[0].record->bytes, 5000u);
    EXPECT_FALSE(back.ends[1].record);
    EXPECT_EQ(StateToJson(back), text);
}

class StoreTest : public SpoolerTest {
protected:
    // Printer "P", which holds its jobs.
    void AddHoldingPrinter() {
        AddDriver(u"Test RAW");
        AddPrinter(u"P", u"LPT1:");
        admin::PrinterOptions hold;
        hold.holdJobs = true;
        ASSERT_EQ(admin::SetPrinterOptions(u"P", hold), 0u);
    }
};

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
    // Damage written by someone else is damage, also after good reads: the
    // state before the last change stands in for it, in words; without
    // that one it is an error.
    const State before = StateFromJson(TextOf(Spool() / "state.before.json"));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
    TakeSpoolNotice();
    EXPECT_EQ(Snapshot().FindPrinter(u"P")->keepPrinted, before.FindPrinter(u"P")->keepPrinted);
    EXPECT_NE(TakeSpoolNotice().find("state.json does not parse"), std::string::npos);
    std::filesystem::remove(Spool() / "state.before.json");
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

// Jobs ended while history.jsonl cannot take their records: the records wait
// in the state, the history shows them, and the next call that can append
// them does so once, in the order the changes were made (a kept job's
// printing before its deletion); the state lets them go at its next write.
TEST_F(StoreTest, RecordsTheHistoryCannotTakeWaitInTheStateInTheirOrder) {
    AddDriver(u"Test RAW");
    AddPrinter(u"P", u"LPT1:");
    admin::PrinterOptions keep;
    keep.keepPrinted = true;
    ASSERT_EQ(admin::SetPrinterOptions(u"P", keep), 0u);
    // A history longer than the state, so that a file size limit stops the
    // history and not the state.
    std::string lines;
    for (std::uint32_t i = 1; i <= 200; ++i) lines += HistoryLine({1000 + i, u"P", u"old", 1, 0x1080, {}, u"", 0}, i) + "\n";
    std::ofstream(HistoryFile(), std::ios::binary) << lines;
    const std::string before = TextOf(HistoryFile());
    std::uint32_t id = 0;
    const auto lastTwo = [&](const std::vector<HistoryEntry>& history) {
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2].id, id);
        EXPECT_EQ(history[history.size() - 2].status, 0x1080u);
        EXPECT_EQ(history.back().id, id);
        EXPECT_EQ(history.back().status, 0x1084u);
    };
    {
        qz::testing::ScopedFileSizeLimit limit(before.size());
        id = Print(u"P", Pattern(10));
        ASSERT_NE(id, 0u);
        EXPECT_EQ(qz::spooler::LastJobOutcome().kind, qz::spooler::JobOutcome::Kind::kPrinted);
        EXPECT_EQ(qz::spooler::LastJobOutcome().recordError, 0u);
        HANDLE h = Open(u"P");
        ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
        EXPECT_EQ(qz::spooler::LastJobOutcome().recordError, 0u);
        ClosePrinter(h);
        EXPECT_EQ(TextOf(HistoryFile()), before);
        lastTwo(ReadHistory());
        ASSERT_EQ(StateFromJson(TextOf(Spool() / "state.json")).ends.size(), 2u);
    }
    const auto count = [&] {
        const std::string text = TextOf(HistoryFile());
        return std::count(text.begin(), text.end(), '\n');
    };
    lastTwo(ReadHistory());
    EXPECT_EQ(count(), 202);
    const std::string text = TextOf(HistoryFile());
    std::vector<HistoryEntry> inFile;
    for (const std::string_view line : LastLines(text, 2)) inFile.push_back(*ParseHistoryLine(line));
    lastTwo(inFile);
    lastTwo(ReadHistory());
    EXPECT_EQ(count(), 202);
    AddPrinter(u"Q", u"LPT1:");  // a write
    EXPECT_TRUE(StateFromJson(TextOf(Spool() / "state.json")).ends.empty());
    EXPECT_EQ(count(), 202);
    EXPECT_EQ(ReadHistory().size(), 202u);
}

// A history that cannot be read is an error that names it, not an empty
// history.
TEST_F(StoreTest, AHistoryThatCannotBeReadIsAnError) {
    std::filesystem::create_directories(HistoryFile());
    std::vector<admin::HistoryRecord> records;
    EXPECT_EQ(admin::ReadHistory(&records), 1016u);
    EXPECT_NE(qz::ErrorDetail(1016).find("cannot read history.jsonl: Is a directory"), std::string::npos)
        << qz::ErrorDetail(1016);
}

// When state.json cannot be written (here a file size limit below its size,
// as a full disk), reads still show the queue as the tidy leaves it, a
// change is refused naming the file and the cause, and a delete goes ahead
// all the same: its mark needs no room. The next call that can write
// finishes it.
TEST_F(StoreTest, AStateThatCannotBeWrittenLocksNobodyOut) {
    AddHoldingPrinter();
    const std::uint32_t held = Print(u"P", Pattern(3000));
    int out = -1;
    const pid_t writer = StartChild({"spool", "P"}, &out);  // left spooling by a process that ends
    const std::string line = ReadLine(out);
    ASSERT_TRUE(line.starts_with("id ")) << line;
    const auto spooling = static_cast<std::uint32_t>(std::stoul(line.substr(3)));
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(out);
    const std::string state = TextOf(Spool() / "state.json");
    {
        qz::testing::ScopedFileSizeLimit limit(100);
        HANDLE h = Open(u"P");
        std::vector<JOB_INFO_2W> jobs;
        ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs)) << GetLastError();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].JobId, held);
        EXPECT_EQ(TextOf(Spool() / "state.json"), state);
        EXPECT_FALSE(SetJobW(h, held, 0, nullptr, JOB_CONTROL_PAUSE));
        EXPECT_EQ(GetLastError(), 1016u);
        EXPECT_NE(qz::ErrorDetail(1016).find("cannot write state.json: File too large"), std::string::npos)
            << qz::ErrorDetail(1016);
        ASSERT_TRUE(SetJobW(h, held, 0, nullptr, JOB_CONTROL_DELETE));
        EXPECT_EQ(qz::spooler::LastJobOutcome().kind, qz::spooler::JobOutcome::Kind::kDeleted);
        EXPECT_EQ(qz::spooler::LastJobOutcome().recordError, 1016u);
        EXPECT_FALSE(std::filesystem::exists(JobFile(held)));
        ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs));
        EXPECT_TRUE(jobs.empty());
        ClosePrinter(h);
        EXPECT_EQ(TextOf(Spool() / "state.json"), state);
    }
    const State after = Snapshot();  // finishes both
    EXPECT_TRUE(after.jobs.empty());
    EXPECT_FALSE(std::filesystem::exists(JobFile(spooling)));
    EXPECT_FALSE(std::filesystem::exists(JobDeleteMark(held)));
    EXPECT_TRUE(StateFromJson(TextOf(Spool() / "state.json")).jobs.empty());
    const auto history = ReadHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, held);
    EXPECT_EQ(history[0].status, JOB_STATUS_PAUSED | JOB_STATUS_DELETING);
}

// state.json gone while earlier jobs' files are there: said in words, and
// new jobs take ids past every id those files hold, leaving them as they
// are. A new machine's spool folder says nothing.
TEST_F(StoreTest, AMissingStateBesideEarlierJobsIsSaidAndItsIdsArePassed) {
    TakeSpoolNotice();  // what earlier tests of this process left
    EXPECT_EQ(Snapshot().nextJobId, 1u);
    EXPECT_EQ(TakeSpoolNotice(), "");
    const struct {
        const char* what;
        std::filesystem::path file;
        std::uint32_t next;
    } cases[] = {
        {"a spool file", "jobs/7.spl", 8},
        {"a delete mark", "marks/12.del", 13},
        {"an output", "output/LPT1_/30.prn", 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories((Spool() / c.file).parent_path());
        std::ofstream(Spool() / c.file) << "earlier";
        EXPECT_EQ(Snapshot().nextJobId, c.next);
        const std::string notice = TakeSpoolNotice();
        EXPECT_NE(notice.find("state.json is missing"), std::string::npos) << notice;
        EXPECT_NE(notice.find("new jobs take ids from " + std::to_string(c.next)), std::string::npos) << notice;
    }
    AppendHistory({45, u"P", u"d", 0, 0x1080, {}, u"", 0});
    EXPECT_EQ(Snapshot().nextJobId, 46u);
    AddDriver(u"Test RAW");
    AddPrinter(u"P", u"LPT1:");
    EXPECT_EQ(Print(u"P", Pattern(10)), 46u);
    EXPECT_EQ(TextOf(Spool() / "jobs/7.spl"), "earlier");
    EXPECT_EQ(TextOf(Spool() / "output/LPT1_/30.prn"), "earlier");
    EXPECT_EQ(TakeSpoolNotice().empty(), false);  // said until the state was written again
    EXPECT_EQ(Snapshot().nextJobId, 47u);
    EXPECT_EQ(TakeSpoolNotice(), "");
}

// What processes that ended left in the spool folder: temporary files, an
// empty spool file that no job names (a print killed before its state was
// written) and a Local Port's replacement file of an output whose port is
// free are removed; a spool file or output of an id that no job names is
// kept as it is. The ids of all of them are passed over.
TEST_F(StoreTest, LeftOversOfEndedProcessesAreRemovedOrPassedOver) {
    namespace fs = std::filesystem;
    AddDriver(u"Test RAW");
    AddPrinter(u"P", u"LPT1:");
    AddPrinter(u"F", u"FILE:");
    for (const char* name : {".state.json.a1b2c3", ".history.jsonl.zz9zz9"}) std::ofstream(Spool() / name) << "cut";
    std::ofstream(Spool() / ".state.json.keepme-not-ours") << "not a temporary of ours";
    const std::uint32_t printed = Print(u"P", Pattern(10));
    const std::uint32_t next = Snapshot().nextJobId;
    std::ofstream(JobFile(next)) << "left";
    const fs::path lpt = Spool() / "output/LPT1_";
    const fs::path file = Spool() / "output/FILE_";
    fs::create_directories(lpt);
    fs::create_directories(file);
    std::ofstream(lpt / (std::to_string(next + 1) + ".prn")) << "printed before";
    std::ofstream(JobFile(next + 2)).flush();  // empty
    // A delivery of the printed job again, killed as it wrote.
    const std::string replacement = "." + std::to_string(printed) + ".prn.q7x2kz";
    std::ofstream(lpt / replacement) << "a document cut off";
    std::ofstream(lpt / ".4.prn.notours") << "not a replacement";
    // FILE: is held by a document of a process that runs: its file stays.
    int held = -1;
    const pid_t holder = StartChild({"hold-port", "FILE:"}, &held);
    ASSERT_EQ(ReadLine(held), "held");
    std::ofstream(file / replacement) << "a document being written";

    EXPECT_EQ(RunChild({"list", "P"}).out, "");  // the next command, in a process of its own
    EXPECT_FALSE(fs::exists(Spool() / ".state.json.a1b2c3"));
    EXPECT_FALSE(fs::exists(Spool() / ".history.jsonl.zz9zz9"));
    EXPECT_TRUE(fs::exists(Spool() / ".state.json.keepme-not-ours"));
    EXPECT_FALSE(fs::exists(JobFile(next + 2)));
    EXPECT_FALSE(fs::exists(lpt / replacement));
    EXPECT_TRUE(fs::exists(lpt / ".4.prn.notours"));
    EXPECT_TRUE(fs::exists(file / replacement));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(held);
    EXPECT_EQ(RunChild({"list", "P"}).out, "");
    EXPECT_FALSE(fs::exists(file / replacement));

    EXPECT_EQ(Print(u"P", Pattern(10)), next + 3);
    EXPECT_EQ(TextOf(JobFile(next)), "left");
    EXPECT_EQ(TextOf(lpt / (std::to_string(next + 1) + ".prn")), "printed before");
}

// A state.json that is gone, empty or damaged (cut by a power loss, changed
// by hand) gives way to the state before its last change, in words; the
// damaged file is kept beside it, and the next change writes state.json
// whole again. Without a state before it, the damage is an error that
// names the file and quotes no more than a line of it.
TEST_F(StoreTest, ADamagedStateGivesWayToTheStateBeforeItsLastChange) {
    namespace fs = std::filesystem;
    const auto deep = [](std::string text) {
        const std::string field = "\"nextJobId\": ";
        const std::size_t at = text.find(field) + field.size();
        return text.insert(at, std::string(100000, '[') + std::string(100000, ']') + ", \"x\": ");
    };
    const struct {
        const char* what;
        std::function<std::optional<std::string>(std::string)> damage;  // nullopt: removed
        const char* words;
    } cases[] = {
        {"gone", [](std::string) { return std::nullopt; }, "state.json is missing"},
        {"empty", [](std::string) { return std::string(); }, "state.json is empty"},
        {"cut short", [](std::string text) { return text.substr(0, text.size() / 3); }, "state.json does not parse"},
        {"a flipped byte",
         [](std::string text) {
             text[text.find("\"jobs\":") + 6] = ';';
             return text;
         },
         "state.json does not parse"},
        {"a wrong type",
         [](std::string text) {
             const std::size_t at = text.find("\"nextJobId\": ") + 13;
             return text.replace(at, text.find(',', at) - at, "\"7\"");
         },
         "state.json does not parse"},
        {"nested 100,000 deep", deep, "state.json does not parse: line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Spool());
        AddDriver(u"Test RAW");
        AddPrinter(u"P", u"LPT1:");
        AddPrinter(u"Q", u"LPT1:");  // the last change
        const fs::path path = Spool() / "state.json";
        const std::string good = TextOf(path);
        const std::optional<std::string> damaged = c.damage(good);
        fs::remove(path);
        if (damaged) std::ofstream(path, std::ios::binary) << *damaged;
        TakeSpoolNotice();
        const State state = Snapshot();
        EXPECT_NE(state.FindPrinter(u"P"), nullptr);
        EXPECT_EQ(state.FindPrinter(u"Q"), nullptr);
        const std::string notice = TakeSpoolNotice();
        EXPECT_TRUE(notice.starts_with("spool folder " + Spool().native() + ": " + c.words)) << notice;
        EXPECT_NE(notice.find("the state before its last change (state.before.json) is used"), std::string::npos)
            << notice;
        EXPECT_EQ(notice.find('\n'), std::string::npos);
        EXPECT_LT(notice.size(), 500u);
        EXPECT_EQ(StateFromJson(TextOf(path)).printers.size(), 1u);
        if (damaged) {
            EXPECT_EQ(TextOf(Spool() / "state.damaged.json"), *damaged);
        }
        EXPECT_EQ(TakeSpoolNotice(), "");
        AddPrinter(u"Q", u"LPT1:");
        EXPECT_EQ(StateFromJson(TextOf(Spool() / "state.before.json")).printers.size(), 1u);

        if (!damaged) continue;
        fs::remove(Spool() / "state.before.json");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << *damaged;
        EXPECT_THROW(Snapshot(), StoreError);
        const std::string detail = qz::ErrorDetail(1009);
        EXPECT_TRUE(detail.starts_with("spooler state " + path.native() + " ")) << detail;
        EXPECT_NE(detail.find("there is no state.before.json"), std::string::npos) << detail;
        EXPECT_LT(detail.size(), 500u);
    }
}

// A marks folder that cannot be read (here a name that loops) fails every
// call in words and removes nothing; once it can be read again, the delete
// that a mark stands for is carried out.
TEST_F(StoreTest, AMarksFolderThatCannotBeReadFailsTheCallAndRemovesNothing) {
    namespace fs = std::filesystem;
    AddHoldingPrinter();
    const std::uint32_t id = Print(u"P", Pattern(3000));
    {
        qz::testing::ScopedFileSizeLimit limit(100);  // the state cannot be written
        HANDLE h = Open(u"P");
        ASSERT_TRUE(SetJobW(h, id, 0, nullptr, JOB_CONTROL_DELETE));
        EXPECT_EQ(qz::spooler::LastJobOutcome().recordError, 1016u);
        ClosePrinter(h);
    }
    ASSERT_TRUE(fs::exists(JobDeleteMark(id)));
    fs::rename(Spool() / "marks", Spool() / "marks.aside");
    fs::create_symlink("marks", Spool() / "marks");
    std::vector<JOB_INFO_2W> jobs;
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(u"P", &h, nullptr));
    EXPECT_EQ(GetLastError(), 1016u);
    EXPECT_EQ(qz::ErrorDetail(1016), "spool folder " + Spool().native() + ": cannot read marks: " +
                                         std::generic_category().message(ELOOP));
    EXPECT_TRUE(StateFromJson(TextOf(Spool() / "state.json")).FindJob(id) != nullptr);
    fs::remove(Spool() / "marks");
    fs::rename(Spool() / "marks.aside", Spool() / "marks");
    ASSERT_TRUE(fs::exists(JobDeleteMark(id)));
    h = Open(u"P");
    ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs));
    EXPECT_TRUE(jobs.empty());
    ClosePrinter(h);
    const auto history = ReadHistory();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().id, id);
    EXPECT_EQ(history.back().status, JOB_STATUS_PAUSED | JOB_STATUS_DELETING);
}

// A delete that another process made on a full disk (its mark made, the
// state not written) is seen by a process that read the state before, at
// every call.
TEST_F(StoreTest, ADeleteMarkIsSeenByAProcessThatReadTheStateBefore) {
    AddHoldingPrinter();
    const std::uint32_t id = Print(u"P", Pattern(3000));
    ASSERT_NE(Snapshot().FindJob(id), nullptr);
    const std::string state = TextOf(Spool() / "state.json");
    {
        qz::testing::ScopedFileSizeLimit limit(100);
        EXPECT_EQ(RunChild({"delete", "P", std::to_string(id)}).out, "deleted, not recorded");
        ASSERT_EQ(TextOf(Spool() / "state.json"), state);
        for (int call = 0; call < 2; ++call) {
            HANDLE h = Open(u"P");
            std::vector<JOB_INFO_2W> jobs;
            ASSERT_TRUE(EnumJobsW(h, 0, 10, 2, &jobs));
            EXPECT_TRUE(jobs.empty()) << "call " << call;
            ClosePrinter(h);
        }
    }
    EXPECT_EQ(Snapshot().FindJob(id), nullptr);
    EXPECT_EQ(StateFromJson(TextOf(Spool() / "state.json")).FindJob(id), nullptr);
}

// The spool folder, or its jobs folder, removed while a program runs: the
// next print makes it again, as a program started afresh would.
TEST_F(StoreTest, ASpoolFolderRemovedWhileTheProgramRunsIsMadeAgain) {
    AddDriver(u"Test RAW");
    AddPrinter(u"P", u"LPT1:");
    const Bytes data = Pattern(1000);
    for (const char* removed : {"spool/jobs", "spool"}) {
        SCOPED_TRACE(removed);
        Print(u"P", data);
        std::filesystem::remove_all(root.path() / removed);
        if (std::string_view(removed) == "spool") {
            AddDriver(u"Test RAW");
            AddPrinter(u"P", u"LPT1:");
        }
        const std::uint32_t id = Print(u"P", data);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(ReadFile(Spool() / "output/LPT1_" / (std::to_string(id) + ".prn")), data);
    }
}

}  // namespace
}  // namespace spooltest
