// state.json: the writer lays the records out itself, the reader goes
// through nlohmann::json.
#include "state_file.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/text.h"
#include "platform/text_bounds.h"

namespace qz::spooler {

using nlohmann::json;

namespace {

// get<std::string> throws nlohmann's type_error when the value is not a JSON string, so a field of
// the wrong kind fails the whole read instead of yielding an empty name.
std::u16string Utf16Of(const json& j) { return Utf8ToUtf16(j.get<std::string>()); }

// Two lower-case digits per byte, high half first: 0xA5 gives "a5" (0xA5 >> 4 is 10, 'a'; 0xA5 &
// 15 is 5). An empty vector gives "", which Unhex reads back as no bytes.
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

// Upper case is taken too, so text edited by hand still reads; -1 marks a character that is no
// digit, which Unhex turns into an error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of Hex: "0F" gives hi 0 and lo 15, the byte 0x0F. An odd length or any non-hex
// character throws std::invalid_argument, so no partial bytes are ever returned.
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

// Each element is converted in order; one that is not a string throws through Utf16Of.
std::vector<std::u16string> StringsFrom(const json& j) {
    std::vector<std::u16string> out;
    for (const auto& s : j) out.push_back(Utf16Of(s));
    return out;
}

// A job id as the file holds it: a whole number from 1 to kMaxJobId. The
// parser makes a negative number a signed one and a fraction or a number too
// large for 64 bits a float, which a conversion would take round to anything.
std::uint32_t JobIdFrom(const json& j, const char* field) {
    // The parser keeps "5" as unsigned, "-1" as signed and "5.0" or "1e3" as float, so only the
    // first kind gets here; 0 and values above kMaxJobId fall through to the throw as well.
    if (j.is_number_unsigned()) {
        const std::uint64_t id = j.get<std::uint64_t>();
        if (id >= 1 && id <= kMaxJobId) return static_cast<std::uint32_t>(id);
    }
    // The message leads with the field's name and quotes the offending value, shortened, so a
    // reader of the error can find it in the file.
    throw std::out_of_range(std::string(field) + " " + ShortMessage(j.dump()) + " is not a job id (1 to " +
                            std::to_string(kMaxJobId) + ")");
}

// JSON null is no process, as WriteProcess writes it; otherwise both "pid" and "start" must be
// there, and at() throws std::out_of_range when one is missing.
std::optional<ProcessRef> ProcessFrom(const json& j) {
    if (j.is_null()) return std::nullopt;
    return ProcessRef{j.at("pid").get<int>(), j.at("start").get<std::uint64_t>()};
}

}  // namespace

// Every field is required: at() throws on a missing key and get() on a value of the wrong type, so
// a record reads whole or not at all.
HistoryEntry HistoryFrom(const json& j) {
    HistoryEntry e;
    e.id = j.at("id").get<std::uint32_t>();
    e.printer = Utf16Of(j.at("printer"));
    e.document = Utf16Of(j.at("document"));
    e.bytes = j.at("bytes").get<std::uint64_t>();
    e.status = j.at("status").get<std::uint32_t>();
    e.controls = j.at("controls").get<std::vector<std::string>>();
    e.output = Utf16Of(j.at("output"));
    e.error = j.at("error").get<std::uint32_t>();
    return e;
}

namespace {

// "drivers", "monitors", "ports", "printers", "jobs" and "nextJobId" must be there; "nextFaultId",
// "syncChanges", "ends" and "faults" fall back to 1, false and empty. StateToJson leaves out
// "ends" when empty and "syncChanges" when off, so those two must stay optional here.
State FromJson(const json& j) {
    State s;
    s.nextJobId = JobIdFrom(j.at("nextJobId"), "nextJobId");
    s.nextFaultId = j.value("nextFaultId", 1u);
    s.syncChanges = j.value("syncChanges", false);
    for (const auto& d : j.at("drivers")) {
        // The braces fill DriverRecord's members in their declared order, so these reads must
        // follow the order of that struct's fields, not the file's key order.
        s.drivers.push_back({Utf16Of(d.at("name")), Utf16Of(d.at("environment")), Utf16Of(d.at("dataFile")),
                             Utf16Of(d.at("renderPlugin")), Utf16Of(d.at("uiPlugin")),
                             StringsFrom(d.at("dependentFiles")), Utf16Of(d.at("monitor")),
                             Utf16Of(d.at("inf"))});
    }
    for (const auto& m : j.at("monitors")) {
        s.monitors.push_back({Utf16Of(m.at("name")), Utf16Of(m.at("environment")), Utf16Of(m.at("library"))});
    }
    for (const auto& p : j.at("ports")) {
        s.ports.push_back({Utf16Of(p.at("name")), Utf16Of(p.at("monitor")), Utf16Of(p.at("host")),
                           p.at("portNumber").get<std::uint32_t>()});
    }
    for (const auto& p : j.at("printers")) {
        PrinterRecord r;
        r.name = Utf16Of(p.at("name"));
        r.port = Utf16Of(p.at("port"));
        r.driver = Utf16Of(p.at("driver"));
        r.printProcessor = Utf16Of(p.at("printProcessor"));
        r.dataType = Utf16Of(p.at("dataType"));
        // The device mode is held in the file as hex text, as WritePrinter writes it.
        r.devMode = Unhex(p.at("devMode").get<std::string>());
        r.attributes = p.at("attributes").get<std::uint32_t>();
        r.holdJobs = p.at("holdJobs").get<bool>();
        r.keepPrinted = p.at("keepPrinted").get<bool>();
        // Only the exact text "everyone" reads as true; "administrators", or anything else, reads
        // as false.
        r.managersEveryone = p.at("managers").get<std::string>() == "everyone";
        for (const auto& v : p.at("data")) {
            r.data.push_back({Utf16Of(v.at("name")), v.at("type").get<std::uint32_t>(),
                              Unhex(v.at("bytes").get<std::string>())});
        }
        s.printers.push_back(std::move(r));
    }
    for (const auto& jj : j.at("jobs")) {
        JobRecord r;
        r.id = JobIdFrom(jj.at("id"), "a job's id");
        r.printer = Utf16Of(jj.at("printer"));
        r.document = Utf16Of(jj.at("document"));
        r.dataType = Utf16Of(jj.at("dataType"));
        r.status = jj.at("status").get<std::uint32_t>();
        r.pages = jj.at("pages").get<std::uint32_t>();
        r.size = jj.at("size").get<std::uint64_t>();
        r.writer = ProcessFrom(jj.at("writer"));
        r.deliverer = ProcessFrom(jj.at("deliverer"));
        r.controls = jj.at("controls").get<std::vector<std::string>>();
        r.output = Utf16Of(jj.at("output"));
        r.error = jj.at("error").get<std::uint32_t>();
        r.injected = jj.at("injected").get<bool>();
        s.jobs.push_back(std::move(r));
    }
    // A missing "ends" reads as an empty list, so the loop runs zero times.
    for (const auto& e : j.value("ends", json::array())) {
        JobEnd end;
        end.jobId = JobIdFrom(e.at("id"), "an end's id");
        end.key = e.at("key").get<std::uint64_t>();
        end.removeFiles = e.at("files").get<bool>();
        // A null record means the end carries no history entry; the optional stays empty.
        if (const json& r = e.at("record"); !r.is_null()) end.record = HistoryFrom(r);
        s.ends.push_back(std::move(end));
    }
    for (const auto& f : j.value("faults", json::array())) {
        FaultRecord r;
        r.id = f.at("id").get<std::uint32_t>();
        r.function = f.at("function").get<std::string>();
        r.nth = f.at("nth").get<std::uint32_t>();
        r.error = f.at("error").get<std::uint32_t>();
        // Null leaves `written` unset, matching how WriteFault writes an unset value.
        if (!f.at("written").is_null()) r.written = f.at("written").get<std::uint32_t>();
        s.faults.push_back(std::move(r));
    }
    return s;
}

// Writes JSON laid out as nlohmann::json's dump(1): a container's members
// one to a line, indented one space per level, "{}" and "[]" when empty, a
// key followed by ": ". Objects get their members in key order from the
// callers (a std::map orders them so when the text is parsed and dumped
// again; the tests hold the writer to that).
class Writer {
public:
    // The capacity is only a hint to avoid the string growing while it is written; any value
    // works.
    explicit Writer(std::size_t capacity) { out_.reserve(capacity); }

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // The next member of the object being written.
    Writer& Key(std::string_view key) {
        // NextLine puts the comma between members and the line break and indent before each, so
        // callers never write separators themselves; returning *this lets the value follow in one
        // expression.
        NextLine();
        String(key);
        out_ += ": ";
        return *this;
    }
    // The next element of the array being written.
    Writer& Element() {
        NextLine();
        return *this;
    }

    void String(std::string_view text) {
        out_ += '"';
        Escape(text);
        out_ += '"';
    }
    // The UTF-16 text is turned into UTF-8 first, so the same escaping and UTF-8 checks apply to
    // both kinds of string.
    void String(std::u16string_view text) { String(Utf16ToUtf8(text)); }
    void Unsigned(std::uint64_t value) { Number(value); }
    void Signed(std::int64_t value) { Number(value); }
    void Bool(bool value) { out_ += value ? "true" : "false"; }
    void Null() { out_ += "null"; }

    // The text; throws std::length_error when a line of it is longer than
    // a reader takes.
    std::string Take() {
        // The last line has no line break after it, so it is measured here, or a too-long final
        // line would pass unseen.
        NextLineStarts();
        if (longest_ > kLongestTextLine) {
            throw std::length_error("a line of " + std::to_string(longest_) + " bytes is longer than the " +
                                    std::to_string(kLongestTextLine) + " a line may have");
        }
        return std::move(out_);
    }

private:
    template <typename T>
    void Number(T value) {
        // 24 characters hold any 64-bit value: at most 20 digits unsigned, or a sign and 19 digits
        // signed, so to_chars cannot run out of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out_.append(digits, end);
    }

    // Each open container pushes one flag; the stack's size is the depth that sets the indent of
    // its members.
    void Open(char bracket) {
        out_ += bracket;
        empty_.push_back(true);
    }
    void Close(char bracket) {
        const bool empty = empty_.back();
        empty_.pop_back();
        // An empty container closes right after its bracket, giving "{}" or "[]"; otherwise the
        // bracket goes on its own line, indented by the depth after the pop, e.g. 0 spaces for the
        // outermost object.
        if (!empty) {
            out_ += '\n';
            NextLineStarts();
            out_.append(empty_.size(), ' ');
        }
        out_ += bracket;
    }
    void NextLine() {
        // The first member gets no comma; at depth 2, for an object inside an array inside the
        // outer object, a member is indented by 2 spaces.
        out_ += empty_.back() ? "\n" : ",\n";
        NextLineStarts();
        empty_.back() = false;
        out_.append(empty_.size(), ' ');
    }

    // Measures the line that ends here.
    void NextLineStarts() {
        // Called just after a line break is appended, so a line's measured length includes its
        // trailing comma and line break.
        longest_ = std::max(longest_, out_.size() - lineStart_);
        lineStart_ = out_.size();
    }

    // JSON's escapes for the quote, the backslash and the control characters
    // (the short forms where there are any, else \u00xx in lower case); every
    // other character as its UTF-8 bytes, which must be well formed.
    void Escape(std::string_view text) {
        static const char hex[] = "0123456789abcdef";
        for (std::size_t i = 0; i < text.size();) {
            // A run that needs no escape goes in at once.
            std::size_t plain = i;
            while (plain < text.size() && NeedsNoEscape(static_cast<unsigned char>(text[plain]))) ++plain;
            // Plain ASCII is appended in one piece rather than byte by byte.
            if (plain > i) {
                out_.append(text.substr(i, plain - i));
                i = plain;
                continue;
            }
            const auto c = static_cast<unsigned char>(text[i]);
            // A byte of 0x80 or more starts a multi-byte sequence, copied unchanged once it has
            // been checked; invalid UTF-8 throws instead of being written.
            if (c >= 0x80) {
                const std::size_t length = Utf8SequenceLength(text, i);
                out_.append(text.substr(i, length));
                i += length;
                continue;
            }
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out_ += "\\u00";
                        out_ += hex[c >> 4];
                        out_ += hex[c & 15];
                    } else {
                        out_ += static_cast<char>(c);
                    }
            }
            ++i;
        }
    }

    // 0x7F is passed through unescaped, which JSON allows.
    static bool NeedsNoEscape(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    // The length of the well-formed UTF-8 sequence at `i` (a lead byte of
    // 0x80 or more); throws when there is none.
    static std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
        // Leads 0xC0 and 0xC1 (always overlong), 0xF5 and above, and continuation bytes 0x80–0xBF
        // leave length at 0 and so throw below.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
        }
        // A sequence cut short by the end of the text throws rather than reading past it.
        if (length == 0 || i + length > text.size()) throw std::invalid_argument("a state string is not UTF-8");
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) throw std::invalid_argument("a state string is not UTF-8");
            // Each continuation byte adds six bits to the code point.
            c = c << 6 | (next & 0x3Fu);
        }
        // No overlong form, no surrogate, nothing past U+10FFFF.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a
        // surrogate; F4 90 80 80 decodes to 0x110000, past the last code point. All three throw.
        if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            throw std::invalid_argument("a state string is not UTF-8");
        }
        return length;
    }

    std::string out_;
    // Its size is also the nesting depth used for indenting.
    std::vector<bool> empty_;  // per open container: no member written yet
    std::size_t lineStart_ = 0;
    std::size_t longest_ = 0;
};

void WriteStrings(Writer& w, const std::vector<std::u16string>& list) {
    w.BeginArray();
    for (const auto& s : list) w.Element().String(s);
    w.EndArray();
}

// None is written as null, which ProcessFrom reads back as no process.
void WriteProcess(Writer& w, const std::optional<ProcessRef>& process) {
    if (!process) {
        w.Null();
        return;
    }
    w.BeginObject();
    // The pid is written signed, as ProcessFrom reads it back with get<int>.
    w.Key("pid").Signed(process->pid);
    w.Key("start").Unsigned(process->start);
    w.EndObject();
}

void WriteDriver(Writer& w, const DriverRecord& d) {
    // Keys are written in byte order of their names, the order a dump of the parsed text gives; a
    // new key must go in its sorted place here and in every writer below.
    w.BeginObject();
    w.Key("dataFile").String(d.dataFile);
    WriteStrings(w.Key("dependentFiles"), d.dependentFiles);
    w.Key("environment").String(d.environment);
    w.Key("inf").String(d.inf);
    w.Key("monitor").String(d.monitor);
    w.Key("name").String(d.name);
    w.Key("renderPlugin").String(d.renderPlugin);
    w.Key("uiPlugin").String(d.uiPlugin);
    w.EndObject();
}

void WriteFault(Writer& w, const FaultRecord& f) {
    w.BeginObject();
    w.Key("error").Unsigned(f.error);
    w.Key("function").String(f.function);
    w.Key("id").Unsigned(f.id);
    w.Key("nth").Unsigned(f.nth);
    // An unset value is written as null, which FromJson reads back as unset.
    if (f.written) {
        w.Key("written").Unsigned(*f.written);
    } else {
        w.Key("written").Null();
    }
    w.EndObject();
}

void WriteJob(Writer& w, const JobRecord& job) {
    w.BeginObject();
    w.Key("controls").BeginArray();
    for (const auto& control : job.controls) w.Element().String(control);
    w.EndArray();
    w.Key("dataType").String(job.dataType);
    WriteProcess(w.Key("deliverer"), job.deliverer);
    w.Key("document").String(job.document);
    w.Key("error").Unsigned(job.error);
    w.Key("id").Unsigned(job.id);
    w.Key("injected").Bool(job.injected);
    w.Key("output").String(job.output);
    w.Key("pages").Unsigned(job.pages);
    w.Key("printer").String(job.printer);
    w.Key("size").Unsigned(job.size);
    w.Key("status").Unsigned(job.status);
    WriteProcess(w.Key("writer"), job.writer);
    w.EndObject();
}

void WriteEnd(Writer& w, const JobEnd& end) {
    w.BeginObject();
    w.Key("files").Bool(end.removeFiles);
    w.Key("id").Unsigned(end.jobId);
    w.Key("key").Unsigned(end.key);
    // No history entry is written as null; FromJson then leaves the end's record empty.
    if (!end.record) {
        w.Key("record").Null();
    } else {
        const HistoryEntry& r = *end.record;
        w.Key("record").BeginObject();
        w.Key("bytes").Unsigned(r.bytes);
        w.Key("controls").BeginArray();
        for (const auto& control : r.controls) w.Element().String(control);
        w.EndArray();
        w.Key("document").String(r.document);
        w.Key("error").Unsigned(r.error);
        w.Key("id").Unsigned(r.id);
        w.Key("output").String(r.output);
        w.Key("printer").String(r.printer);
        w.Key("status").Unsigned(r.status);
        w.EndObject();
    }
    w.EndObject();
}

void WriteMonitor(Writer& w, const MonitorRecord& m) {
    w.BeginObject();
    w.Key("environment").String(m.environment);
    w.Key("library").String(m.library);
    w.Key("name").String(m.name);
    w.EndObject();
}

void WritePort(Writer& w, const PortRecord& p) {
    w.BeginObject();
    w.Key("host").String(p.host);
    w.Key("monitor").String(p.monitor);
    w.Key("name").String(p.name);
    w.Key("portNumber").Unsigned(p.portNumber);
    w.EndObject();
}

void WritePrinter(Writer& w, const PrinterRecord& p) {
    w.BeginObject();
    w.Key("attributes").Unsigned(p.attributes);
    w.Key("data").BeginArray();
    for (const auto& v : p.data) {
        w.Element().BeginObject();
        w.Key("bytes").String(Hex(v.bytes));
        w.Key("name").String(v.name);
        w.Key("type").Unsigned(v.type);
        w.EndObject();
    }
    w.EndArray();
    w.Key("dataType").String(p.dataType);
    w.Key("devMode").String(Hex(p.devMode));
    w.Key("driver").String(p.driver);
    w.Key("holdJobs").Bool(p.holdJobs);
    w.Key("keepPrinted").Bool(p.keepPrinted);
    // False is written as "administrators", which FromJson reads back as false.
    w.Key("managers").String(std::string_view(p.managersEveryone ? "everyone" : "administrators"));
    w.Key("name").String(p.name);
    w.Key("port").String(p.port);
    w.Key("printProcessor").String(p.printProcessor);
    w.EndObject();
}

// Record is deduced from both the list and the function, so the two must name exactly the same
// type.
template <typename Record>
void WriteList(Writer& w, const std::vector<Record>& list, void (*write)(Writer&, const Record&)) {
    w.BeginArray();
    for (const auto& record : list) write(w.Element(), record);
    w.EndArray();
}

}  // namespace

// The top-level keys follow the same byte order; "ends" falls between "drivers" and "faults" when
// it is written. A string that is not UTF-8 throws std::invalid_argument and a line that is too
// long throws std::length_error, so no partial text is ever returned.
std::string StateToJson(const State& state, std::size_t sizeHint) {
    Writer w(sizeHint);
    w.BeginObject();
    WriteList(w.Key("drivers"), state.drivers, &WriteDriver);
    // Only while there are any: a state without them reads as it always has.
    if (!state.ends.empty()) WriteList(w.Key("ends"), state.ends, &WriteEnd);
    WriteList(w.Key("faults"), state.faults, &WriteFault);
    WriteList(w.Key("jobs"), state.jobs, &WriteJob);
    WriteList(w.Key("monitors"), state.monitors, &WriteMonitor);
    w.Key("nextFaultId").Unsigned(state.nextFaultId);
    w.Key("nextJobId").Unsigned(state.nextJobId);
    WriteList(w.Key("ports"), state.ports, &WritePort);
    WriteList(w.Key("printers"), state.printers, &WritePrinter);
    // Only when on: a state without it reads as it always has.
    if (state.syncChanges) w.Key("syncChanges").Bool(true);
    w.EndObject();
    return w.Take();
}

State StateFromJson(std::string_view text) {
    std::size_t line = 0;
    if (const std::string problem = JsonBoundsProblem(text, &line); !problem.empty()) {
        throw std::length_error("line " + std::to_string(line) + ": " + problem);
    }
    // json::parse throws nlohmann's parse_error on malformed text, and FromJson throws on missing
    // or ill-typed fields.
    return FromJson(json::parse(text));
}

}  // namespace qz::spooler
