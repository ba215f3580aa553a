// state.json and history.jsonl: reading, writing, locking, tidying.
#include "store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "faults.h"
#include "platform/error_detail.h"
#include "platform/replace_file.h"
#include "platform/root.h"
#include "platform/text.h"

namespace qz::spooler {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kHistoryLimit = 1000;

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }
std::u16string U16(const json& j) { return Utf8ToUtf16(j.get<std::string>()); }

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::uint8_t> Unhex(const std::string& text) {
    if (text.size() % 2 != 0) throw std::invalid_argument("odd hex");
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = HexDigit(text[2 * i]);
        int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) throw std::invalid_argument("bad hex");
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

json Strings(const std::vector<std::u16string>& list) {
    json out = json::array();
    for (const auto& s : list) out.push_back(U8(s));
    return out;
}

std::vector<std::u16string> StringsFrom(const json& j) {
    std::vector<std::u16string> out;
    for (const auto& s : j) out.push_back(U16(s));
    return out;
}

json ProcessJson(const std::optional<ProcessRef>& p) {
    if (!p) return nullptr;
    return json{{"pid", p->pid}, {"start", p->start}};
}

// A job id as the file holds it: a whole number from 1 to kMaxJobId. The
// parser makes a negative number a signed one and a fraction or a number too
// large for 64 bits a float, which a conversion would take round to anything.
std::uint32_t JobIdFrom(const json& j, const char* field) {
    if (j.is_number_unsigned()) {
        const std::uint64_t id = j.get<std::uint64_t>();
        if (id >= 1 && id <= kMaxJobId) return static_cast<std::uint32_t>(id);
    }
    throw std::out_of_range(std::string(field) + " " + j.dump() + " is not a job id (1 to " +
                            std::to_string(kMaxJobId) + ")");
}

std::optional<ProcessRef> ProcessFrom(const json& j) {
    if (j.is_null()) return std::nullopt;
    return ProcessRef{j.at("pid").get<int>(), j.at("start").get<std::uint64_t>()};
}

json ToJson(const State& s) {
    json j;
    j["nextJobId"] = s.nextJobId;
    j["nextFaultId"] = s.nextFaultId;
    j["drivers"] = json::array();
    for (const auto& d : s.drivers) {
        j["drivers"].push_back({{"name", U8(d.name)},
                                {"environment", U8(d.environment)},
                                {"dataFile", U8(d.dataFile)},
                                {"renderPlugin", U8(d.renderPlugin)},
                                {"uiPlugin", U8(d.uiPlugin)},
                                {"dependentFiles", Strings(d.dependentFiles)},
                                {"monitor", U8(d.monitor)},
                                {"inf", U8(d.inf)}});
    }
    j["monitors"] = json::array();
    for (const auto& m : s.monitors) {
        j["monitors"].push_back({{"name", U8(m.name)},
                                 {"environment", U8(m.environment)},
                                 {"library", U8(m.library)}});
    }
    j["ports"] = json::array();
    for (const auto& p : s.ports) {
        j["ports"].push_back({{"name", U8(p.name)},
                              {"monitor", U8(p.monitor)},
                              {"host", U8(p.host)},
                              {"portNumber", p.portNumber}});
    }
    j["printers"] = json::array();
    for (const auto& p : s.printers) {
        json data = json::array();
        for (const auto& v : p.data) {
            data.push_back({{"name", U8(v.name)}, {"type", v.type}, {"bytes", Hex(v.bytes)}});
        }
        j["printers"].push_back({{"name", U8(p.name)},
                                 {"port", U8(p.port)},
                                 {"driver", U8(p.driver)},
                                 {"printProcessor", U8(p.printProcessor)},
                                 {"dataType", U8(p.dataType)},
                                 {"devMode", Hex(p.devMode)},
                                 {"attributes", p.attributes},
                                 {"holdJobs", p.holdJobs},
                                 {"keepPrinted", p.keepPrinted},
                                 {"managers", p.managersEveryone ? "everyone" : "administrators"},
                                 {"data", data}});
    }
    j["jobs"] = json::array();
    for (const auto& job : s.jobs) {
        j["jobs"].push_back({{"id", job.id},
                             {"printer", U8(job.printer)},
                             {"document", U8(job.document)},
                             {"dataType", U8(job.dataType)},
                             {"status", job.status},
                             {"pages", job.pages},
                             {"size", job.size},
                             {"writer", ProcessJson(job.writer)},
                             {"deliverer", ProcessJson(job.deliverer)},
                             {"controls", job.controls},
                             {"output", U8(job.output)},
                             {"error", job.error},
                             {"injected", job.injected}});
    }
    j["faults"] = json::array();
    for (const auto& f : s.faults) {
        j["faults"].push_back({{"id", f.id},
                               {"function", f.function},
                               {"nth", f.nth},
                               {"error", f.error},
                               {"written", f.written ? json(*f.written) : json(nullptr)}});
    }
    return j;
}

State FromJson(const json& j) {
    State s;
    s.nextJobId = JobIdFrom(j.at("nextJobId"), "nextJobId");
    s.nextFaultId = j.value("nextFaultId", 1u);
    for (const auto& d : j.at("drivers")) {
        s.drivers.push_back({U16(d.at("name")), U16(d.at("environment")), U16(d.at("dataFile")),
                             U16(d.at("renderPlugin")), U16(d.at("uiPlugin")),
                             StringsFrom(d.at("dependentFiles")), U16(d.at("monitor")),
                             U16(d.at("inf"))});
    }
    for (const auto& m : j.at("monitors")) {
        s.monitors.push_back({U16(m.at("name")), U16(m.at("environment")), U16(m.at("library"))});
    }
    for (const auto& p : j.at("ports")) {
        s.ports.push_back({U16(p.at("name")), U16(p.at("monitor")), U16(p.at("host")),
                           p.at("portNumber").get<std::uint32_t>()});
    }
    for (const auto& p : j.at("printers")) {
        PrinterRecord r;
        r.name = U16(p.at("name"));
        r.port = U16(p.at("port"));
        r.driver = U16(p.at("driver"));
        r.printProcessor = U16(p.at("printProcessor"));
        r.dataType = U16(p.at("dataType"));
        r.devMode = Unhex(p.at("devMode").get<std::string>());
        r.attributes = p.at("attributes").get<std::uint32_t>();
        r.holdJobs = p.at("holdJobs").get<bool>();
        r.keepPrinted = p.at("keepPrinted").get<bool>();
        r.managersEveryone = p.at("managers").get<std::string>() == "everyone";
        for (const auto& v : p.at("data")) {
            r.data.push_back({U16(v.at("name")), v.at("type").get<std::uint32_t>(),
                              Unhex(v.at("bytes").get<std::string>())});
        }
        s.printers.push_back(std::move(r));
    }
    for (const auto& jj : j.at("jobs")) {
        JobRecord r;
        r.id = JobIdFrom(jj.at("id"), "a job's id");
        r.printer = U16(jj.at("printer"));
        r.document = U16(jj.at("document"));
        r.dataType = U16(jj.at("dataType"));
        r.status = jj.at("status").get<std::uint32_t>();
        r.pages = jj.at("pages").get<std::uint32_t>();
        r.size = jj.at("size").get<std::uint64_t>();
        r.writer = ProcessFrom(jj.at("writer"));
        r.deliverer = ProcessFrom(jj.at("deliverer"));
        r.controls = jj.at("controls").get<std::vector<std::string>>();
        r.output = U16(jj.at("output"));
        r.error = jj.at("error").get<std::uint32_t>();
        r.injected = jj.at("injected").get<bool>();
        s.jobs.push_back(std::move(r));
    }
    for (const auto& f : j.value("faults", json::array())) {
        FaultRecord r;
        r.id = f.at("id").get<std::uint32_t>();
        r.function = f.at("function").get<std::string>();
        r.nth = f.at("nth").get<std::uint32_t>();
        r.error = f.at("error").get<std::uint32_t>();
        if (!f.at("written").is_null()) r.written = f.at("written").get<std::uint32_t>();
        s.faults.push_back(std::move(r));
    }
    return s;
}

template <typename T>
T* FindByName(std::vector<T>& list, std::u16string_view name) {
    for (auto& item : list) {
        if (EqualsNoCase(item.name, name)) return &item;
    }
    return nullptr;
}

// 1016 for a file of the spool folder that cannot be used, with its cause.
[[noreturn]] void ThrowIoFailure(const fs::path& file, const char* step, int error) {
    NoteSpoolFailure(1016, file, step, error);
    throw StoreError{1016};
}

// The exclusive lock of spool/.lock for one change.
class Lock {
public:
    Lock() {
        fs::path path = SpoolDir() / ".lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) ThrowIoFailure(path, "open", errno);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                int error = errno;
                ::close(fd_);
                ThrowIoFailure(path, "lock", error);
            }
        }
    }
    ~Lock() { ::close(fd_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    int fd_ = -1;
};

State Load() {
    fs::path path = SpoolDir() / "state.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int error = errno;
        std::error_code ec;
        if (fs::exists(path, ec)) ThrowIoFailure(path, "read", error);
        return DefaultState();
    }
    try {
        json j = json::parse(in);
        return FromJson(j);
    } catch (const std::exception& e) {
        NoteErrorDetail(1009, "spooler state " + path.string() + ": " + e.what());
        throw StoreError{1009};
    }
}

void WriteFileAtomically(const fs::path& path, const std::string& text) {
    if (!qz::ReplaceFileContents(path, text)) ThrowIoFailure(path, "write", errno);
}

void Save(const State& state) {
    WriteFileAtomically(SpoolDir() / "state.json", ToJson(state).dump(1));
}

// Jobs left behind by processes that ended.
bool Tidy(State& state) {
    bool changed = false;
    for (auto it = state.jobs.begin(); it != state.jobs.end();) {
        if ((it->status & 0x8) != 0 && it->writer && !IsAlive(*it->writer)) {
            std::error_code ec;
            fs::remove(JobFile(it->id), ec);
            it = state.jobs.erase(it);
            changed = true;
            continue;
        }
        if (it->deliverer && !IsAlive(*it->deliverer)) {
            it->deliverer.reset();
            it->status = (it->status & ~0x14u) | 0x2u;  // no longer printing or deleting
            changed = true;
        }
        ++it;
    }
    return changed;
}

}  // namespace

DriverRecord* State::FindDriver(std::u16string_view name) { return FindByName(drivers, name); }
MonitorRecord* State::FindMonitor(std::u16string_view name) { return FindByName(monitors, name); }
PortRecord* State::FindPort(std::u16string_view name) { return FindByName(ports, name); }
PrinterRecord* State::FindPrinter(std::u16string_view name) { return FindByName(printers, name); }
JobRecord* State::FindJob(std::uint32_t id) {
    for (auto& job : jobs) {
        if (job.id == id) return &job;
    }
    return nullptr;
}

std::uint32_t State::TakeJobId() {
    auto after = [](std::uint32_t id) { return id == kMaxJobId ? 1u : id + 1; };
    // Fewer jobs than ids: the search ends.
    std::uint32_t id = nextJobId;
    while (FindJob(id) != nullptr) id = after(id);
    nextJobId = after(id);
    return id;
}

State DefaultState() {
    State s;
    for (const char16_t* name : {u"Local Port", u"TCPMON.DLL", u"Dynamic Print Monitor"}) {
        s.monitors.push_back({name, u"Windows x64", u""});
    }
    s.ports.push_back({u"FILE:", u"Local Port", u"", 0});
    s.ports.push_back({u"LPT1:", u"Local Port", u"", 0});
    return s;
}

namespace {

struct StatFields {
    char state = '?';
    std::uint64_t start = 0;
};

// The state letter and start time of /proc/<pid>/stat; nullopt when gone.
std::optional<StatFields> ReadStat(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Fields count from the one after the command's ')': state is field 3,
    // starttime field 22.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    std::istringstream rest(text.substr(close + 2));
    StatFields out;
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 3) out.state = field[0];
        if (i == 22) out.start = std::strtoull(field.c_str(), nullptr, 10);
    }
    return out;
}

}  // namespace

ProcessRef ThisProcess() {
    // Asked afresh each time: a forked child is a process of its own.
    int pid = static_cast<int>(::getpid());
    auto stat = ReadStat(pid);
    return ProcessRef{pid, stat ? stat->start : 0};
}

bool IsAlive(const ProcessRef& process) {
    auto stat = ReadStat(process.pid);
    if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x') return false;
    return stat->start == process.start;
}

void NoteSpoolFailure(std::uint32_t code, const fs::path& file, const char* step, int error) {
    NoteErrorDetail(code, "spool folder " + file.parent_path().string() + ": cannot " + step + " " +
                              file.filename().string() + ": " + std::generic_category().message(error));
}

fs::path SpoolDir() {
    fs::path dir = MachineRoot() / "spool";
    std::error_code ec;
    fs::create_directories(dir / "jobs", ec);
    return dir;
}

fs::path JobFile(std::uint32_t id) { return SpoolDir() / "jobs" / (std::to_string(id) + ".spl"); }
fs::path JobDeleteMark(std::uint32_t id) {
    return SpoolDir() / "jobs" / (std::to_string(id) + ".del");
}
fs::path HistoryFile() { return SpoolDir() / "history.jsonl"; }

void Update(const std::function<bool(State&)>& change) {
    Lock lock;
    State state = Load();
    RememberFaults(state.faults);
    bool tidied = Tidy(state);
    bool changed = change(state);
    if (changed || tidied) Save(state);
}

State Snapshot() {
    State copy;
    Update([&](State& s) {
        copy = s;
        return false;
    });
    return copy;
}

namespace {

json HistoryJson(const HistoryEntry& e) {
    return {{"id", e.id},           {"printer", U8(e.printer)}, {"document", U8(e.document)},
            {"bytes", e.bytes},     {"status", e.status},       {"controls", e.controls},
            {"output", U8(e.output)}, {"error", e.error}};
}

}  // namespace

void AppendHistory(const HistoryEntry& entry) {
    Lock lock;
    std::deque<std::string> lines;
    {
        std::ifstream in(HistoryFile(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) lines.push_back(std::move(line));
        }
    }
    lines.push_back(HistoryJson(entry).dump());
    while (lines.size() > kHistoryLimit) lines.pop_front();
    std::string text;
    for (const auto& line : lines) text += line + '\n';
    WriteFileAtomically(HistoryFile(), text);
}

std::vector<HistoryEntry> ReadHistory() {
    std::vector<HistoryEntry> out;
    std::ifstream in(HistoryFile(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        try {
            json j = json::parse(line);
            HistoryEntry e;
            e.id = j.at("id").get<std::uint32_t>();
            e.printer = U16(j.at("printer"));
            e.document = U16(j.at("document"));
            e.bytes = j.at("bytes").get<std::uint64_t>();
            e.status = j.at("status").get<std::uint32_t>();
            e.controls = j.at("controls").get<std::vector<std::string>>();
            e.output = U16(j.at("output"));
            e.error = j.at("error").get<std::uint32_t>();
            out.push_back(std::move(e));
        } catch (const std::exception&) {
            // A damaged line is passed over; the others still count.
        }
    }
    return out;
}

}  // namespace qz::spooler
