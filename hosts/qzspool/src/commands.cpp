/*
 * Turns qzspool's command line into calls on the spooler's print API and its admin layer, and
 * writes what they answer. Run handles --help and hands everything else to Dispatch. When a
 * command returns 2, Run prints the usage text, and it then passes on any notices the spooler
 * gathered. Dispatch parses the arguments after the command with Parse and routes to List, Jobs,
 * History, Print, ControlJob or an inline handler; each returns the exit status 0, 1, 2 or 3.
 * Print and ControlJob read spooler::LastJobOutcome right after the call that may have sent a job,
 * and Told turns it into delivered, deleted, failed or a status line.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

#include "error_words.h"
#include "job_state.h"
#include "platform/error_detail.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/winerror.h"

namespace qz::qzspool {

namespace {

namespace admin = spooler::admin;
namespace fs = std::filesystem;

// Run writes this to standard error whenever a command ends with status 2, so each usage refusal
// in Dispatch shows it once.
constexpr char kUsage[] =
    "usage: qzspool list\n"
    "       qzspool jobs [PRINTER]\n"
    "       qzspool history\n"
    "       qzspool add-port NAME [--host HOST [--port NUMBER]]\n"
    "       qzspool add-driver NAME [--data-file F] [--render F] [--ui F] [--files F,F...]\n"
    "                               [--monitor NAME]\n"
    "       qzspool add-printer NAME --driver DRIVER --port PORT\n"
    "       qzspool set PRINTER [--hold on|off] [--keep on|off] [--managers everyone|administrators]\n"
    "                           [--port PORT]\n"
    "       qzspool fault FUNCTION NTH (--error CODE | --written COUNT) | qzspool fault clear\n"
    "       qzspool inject PRINTER DOCUMENT STATUS\n"
    "       qzspool print PRINTER FILE\n"
    "       qzspool delete-job PRINTER ID\n"
    "       qzspool pause-job PRINTER ID | resume-job PRINTER ID | restart-job PRINTER ID\n"
    "       qzspool store [--sync on|off]\n"
    "       qzspool --help\n";

// The text of --help.
std::string Help() {
    // The count comes from the admin layer, so the text always names the number of records the
    // history actually keeps.
    const std::string kept = std::to_string(admin::kHistoryKept);
    return "usage: qzspool COMMAND [ARGUMENTS]\n"
           "\n"
           "Administers the spooler of the machine root $QZ_ROOT (ports, drivers,\n"
           "printers, jobs) and prints files through it. No command needs the\n"
           "administrator right.\n"
           "\n"
           "  list                    printers (port, driver, jobs), ports (monitor),\n"
           "                          drivers\n"
           "  jobs [PRINTER]          the jobs in the queues: id, printer, document,\n"
           "                          status, bytes, state\n"
           "  history                 the last " + kept + " jobs that ended (printed, failed\n"
           "                          or deleted), oldest first: id, printer, document,\n"
           "                          bytes, status, output file, error, state; older\n"
           "                          ones are removed\n"
           "  add-port NAME [--host HOST [--port NUMBER]]\n"
           "                          a local port (a file under spool/output/), or with\n"
           "                          --host a TCP port to HOST:NUMBER (default 9100)\n"
           "  add-driver NAME [--data-file F] [--render F] [--ui F] [--files F,F...]\n"
           "                  [--monitor NAME]\n"
           "                          a driver record of files in the driver folder,\n"
           "                          with the language monitor NAME when given\n"
           "  add-printer NAME --driver DRIVER --port PORT\n"
           "  set PRINTER [--hold on|off] [--keep on|off]\n"
           "              [--managers everyone|administrators] [--port PORT]\n"
           "                          the printer's options: hold new jobs, keep printed\n"
           "                          jobs, who may manage it; --port moves it to PORT\n"
           "  print PRINTER FILE      prints FILE as a RAW job and says what became of it\n"
           "  delete-job PRINTER ID\n"
           "  pause-job PRINTER ID    holds the job; it is not sent until resumed\n"
           "  resume-job PRINTER ID   releases a held job, which is sent at once\n"
           "  restart-job PRINTER ID  sends a failed job, or a printed one the printer\n"
           "                          keeps, again from its first byte\n"
           "  store [--sync on|off]   whether every change of the spooler's files is on\n"
           "                          the disk before the command ends (off by default)\n"
           "  fault FUNCTION NTH (--error CODE | --written COUNT) | fault clear\n"
           "                          for tests: the NTH call of FUNCTION in a process\n"
           "                          fails with CODE (WritePrinter: reports COUNT\n"
           "                          written)\n"
           "  inject PRINTER DOCUMENT STATUS\n"
           "                          for tests: a job record with STATUS bits that is\n"
           "                          never sent\n"
           "  --help                  this text\n"
           "\n"
           "jobs and history write one job a line, its columns separated by tabs,\n"
           "with a header row when the output is a terminal. The status is the\n"
           "job's status bits; the last column says the same in words:\n"
           "\n"
           "  queued             waiting to be sent, or for its port (0x0)\n"
           "  held               paused: sent when resumed (0x1)\n"
           "  spooling           its file is being written (0x8)\n"
           "  printing           being sent (0x10); 'printing, every byte sent'\n"
           "                     waits for the printer to confirm it (0x90)\n"
           "  printed            the printer took it whole (0x1080)\n"
           "  failed (N: words)  its delivery failed with error N (0x2);\n"
           "                     restart-job sends it again\n"
           "  being deleted      a delete is taking it (0x4); in the history,\n"
           "                     deleted\n"
           "  ..., the printer may hold it\n"
           "                     failed or deleted after its last byte went out,\n"
           "                     before the printer confirmed it (0x82)\n"
           "  ..., held          paused as well (0x1)\n"
           "  ..., offline       its port found the printer offline (0x20)\n"
           "\n"
           "print, resume-job and restart-job then say 'job N delivered' for a job\n"
           "the printer took whole, 'job N deleted' for one a delete stopped, or\n"
           "'job N status 0xS' and its state after a tab.\n"
           "\n"
           "Exit status: 0 done, 1 the operation failed, 2 usage, 3 the job was\n"
           "printed (or deleted) but its record could not be written.\n";
}

// SetJobW's answer for a job being spooled, printed or deleted (busy).
constexpr std::uint32_t kJobOnItsWay = 170;

// The exit status of a command whose job was printed or deleted while the
// spool folder would not take the job's end (a full disk, say).
constexpr int kNotRecorded = 3;

// Conversions between the command line's UTF-8 and the UTF-16 strings the spooler API takes and
// returns.
std::u16string W(const std::string& s) { return Utf8ToUtf16(s); }
std::string N(std::u16string_view s) { return Utf16ToUtf8(s); }

// Lowercase hex with a 0x prefix and no padding: 0x1080 stays 0x1080 and 0 becomes 0x0, matching
// the state table in --help.
std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// Positional words and "--name value" options.
struct Parsed {
    // Options are keyed by their name without the leading dashes, so --host becomes "host".
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
};

// Scans args from index `from`; a word starting with -- takes the next argument as its value, even
// when that one starts with -- too. An option at the very end with no value fails the whole parse,
// and Dispatch returns 2. A repeated option keeps its last value: --hold on --hold off leaves
// hold=off.
std::optional<Parsed> Parse(const std::vector<std::string>& args, std::size_t from) {
    Parsed p;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (args[i].starts_with("--")) {
            if (i + 1 >= args.size()) return std::nullopt;
            p.options[args[i].substr(2)] = args[i + 1];
            ++i;
        } else {
            p.words.push_back(args[i]);
        }
    }
    return p;
}

// Base 0 lets stoul read 0x1A as hex and a leading zero as octal, so 010 gives 8. Trailing text
// such as 12abc, an empty string, or a value over 0xFFFFFFFF gives nullopt. Stoul's
// invalid_argument and out_of_range land in the catch.
std::optional<std::uint32_t> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        unsigned long v = std::stoul(text, &used, 0);
        if (used != text.size() || v > 0xFFFFFFFFul) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Only the exact lowercase words count; On or yes give nullopt, which every caller treats as a
// usage error.
std::optional<bool> OnOff(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

// The path as shown: relative to the spool folder when inside it.
std::string Shown(std::u16string_view path) {
    // An empty path, as for a job with no output file, is shown as "-".
    if (path.empty()) return "-";
    fs::path p = OsPath(path);
    fs::path spool = spooler::SpoolDirectory();
    fs::path relative = p.lexically_relative(spool);
    // lexically_relative works on the text alone without touching the disk. A path outside the
    // spool folder gives a result starting with "..", and one with no common root gives an empty
    // result; both fall back to the full path. For example, <spool>/output/a.prn shows as
    // output/a.prn.
    if (!relative.empty() && !relative.native().starts_with("..")) return relative.generic_string();
    return p.native();
}

// The failure in words with its number, and the cause when the layer named
// one for that number (a file that cannot be read and where); `detail` in
// place of the thread's note when given.
int Failed(std::ostream& err, const std::string& what, std::uint32_t code,
           const std::optional<std::string>& detail = std::nullopt) {
    // Code 0 means the failing call set no error, so there is nothing for Described to name.
    if (code == 0) {
        err << "qzspool: " << what << " failed, and no error code says why\n";
        return 1;
    }
    // ErrorDetail(code) is read only when the caller passed no detail, so a caller can pass its
    // own text, even an empty one, in its place.
    err << "qzspool: " << what << " failed: " << Described(code, detail.value_or(ErrorDetail(code))) << "\n";
    return 1;
}

// The error a failed job `id` keeps: the one the call that left it so
// told, else its delivery's from the history (0 when none is recorded).
std::uint32_t DeliveryError(std::uint32_t id, const spooler::JobOutcome& outcome) {
    // The outcome wins only when it is about this same job and carries a nonzero error.
    if (outcome.jobId == id && outcome.error != 0) return outcome.error;
    const auto history = admin::History();
    // Walked from newest to oldest, so an id that appears more than once yields its latest record.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (it->id == id) return it->error;
    }
    return 0;
}

int List(std::ostream& out, std::ostream& err) {
    std::vector<win::PRINTER_INFO_2W> printers;
    // Level 2 records carry the port, driver and job count written for each printer.
    if (!win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers)) {
        return Failed(err, "listing printers", win::GetLastError());
    }
    out << "printers:\n";
    for (const auto& p : printers) {
        out << "  " << N(p.pPrinterName) << "\tport " << N(p.pPortName) << "\tdriver "
            << N(p.pDriverName) << "\tjobs " << p.cJobs << "\n";
    }
    // Jobs whose printer is not there have no line above.
    std::vector<win::JOB_INFO_2W> strays;
    // Stray jobs are counted by their stored printer name. The map compares names
    // case-sensitively, so names that differ only in case get separate lines, in sorted order.
    if (const std::uint32_t code = admin::JobsOfUnknownPrinters(&strays); code != 0) {
        return Failed(err, "listing jobs", code);
    }
    if (!strays.empty()) {
        std::map<std::u16string, std::size_t> counts;
        for (const auto& j : strays) ++counts[j.pPrinterName];
        out << "jobs of printers that are not there:\n";
        for (const auto& [name, count] : counts) out << "  " << N(name) << "\tjobs " << count << "\n";
    }
    // A failure in this or a later enumeration returns 1 after the earlier sections have already
    // been written to out.
    std::vector<win::PORT_INFO_2W> ports;
    if (!win::EnumPortsW(nullptr, 2, &ports)) return Failed(err, "listing ports", win::GetLastError());
    out << "ports:\n";
    for (const auto& p : ports) out << "  " << N(p.pPortName) << "\t" << N(p.pMonitorName) << "\n";
    std::vector<win::DRIVER_INFO_2W> drivers;
    if (!win::EnumPrinterDriversW(nullptr, nullptr, 2, &drivers)) {
        return Failed(err, "listing drivers", win::GetLastError());
    }
    out << "drivers:\n";
    for (const auto& d : drivers) out << "  " << N(d.pName) << "\n";
    return 0;
}

// How the listings are written: with a header row for a person at a
// terminal; scripts read the rows alone.
struct Listing {
    // Both Jobs and History write their rows here; the header rows go here too, but never to err.
    std::ostream& out;
    bool terminal = false;
};

// With a printer name, lists only that printer's jobs; with none, lists the jobs of every local
// printer and then every stray job whose record names an unknown printer.
int Jobs(const Parsed& p, const Listing& listing, std::ostream& err) {
    std::ostream& out = listing.out;
    std::vector<std::u16string> names;
    if (!p.words.empty()) {
        names.push_back(W(p.words[0]));
    } else {
        std::vector<win::PRINTER_INFO_2W> printers;
        if (!win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers)) {
            return Failed(err, "listing printers", win::GetLastError());
        }
        for (const auto& printer : printers) names.push_back(printer.pPrinterName);
    }
    // Jobs whose record names a printer that is not there are listed under
    // the name they hold, and said, so they can be deleted.
    bool strays = p.words.empty();
    std::vector<win::JOB_INFO_2W> jobs;
    for (const auto& name : names) {
        win::HANDLE h = nullptr;
        if (!win::OpenPrinterW(name.c_str(), &h, nullptr)) {
            const std::uint32_t code = win::GetLastError();
            // With no name given, every name came from the enumeration, so any open failure ends
            // the command, even that of a printer removed meanwhile. With a name given, an unknown
            // name is not yet an error: it sets strays so the name is looked for among the stray
            // records.
            if (code != win::ERROR_INVALID_PRINTER_NAME || p.words.empty()) {
                return Failed(err, "opening " + N(name), code);
            }
            strays = true;
            continue;
        }
        std::vector<win::JOB_INFO_2W> queue;
        // Asks for every job starting from the first. GetLastError is read before ClosePrinter so
        // that the close cannot replace the listing's error.
        const bool listed = win::EnumJobsW(h, 0, 0xFFFFFFFFu, 2, &queue);
        const std::uint32_t code = win::GetLastError();
        win::ClosePrinter(h);
        if (!listed) return Failed(err, "listing the jobs of " + N(name), code);
        jobs.insert(jobs.end(), queue.begin(), queue.end());
    }
    std::vector<win::JOB_INFO_2W> unknown;
    if (strays) {
        if (const std::uint32_t code = admin::JobsOfUnknownPrinters(&unknown); code != 0) {
            return Failed(err, "listing jobs", code);
        }
        if (!p.words.empty()) {
            // Keeps only the strays whose stored name matches the given one, ignoring case. If
            // none is left, the name names nothing at all and is reported as the open failure it
            // was.
            std::erase_if(unknown,
                          [&](const win::JOB_INFO_2W& j) { return !EqualsNoCase(j.pPrinterName, names[0]); });
            if (unknown.empty()) return Failed(err, "opening " + p.words[0], win::ERROR_INVALID_PRINTER_NAME);
        }
        jobs.insert(jobs.end(), unknown.begin(), unknown.end());
    }
    // A failed job's error: the one its record keeps, else the history's;
    // read only when one failed.
    std::map<std::uint32_t, std::uint32_t> errors;
    // History and JobErrors are read only when some job has the error bit. JobErrors is applied
    // second, so a queue record's own error overrides the history's for the same id; other jobs
    // get error 0.
    if (std::any_of(jobs.begin(), jobs.end(),
                    [](const win::JOB_INFO_2W& j) { return (j.Status & win::JOB_STATUS_ERROR) != 0; })) {
        for (const admin::HistoryRecord& h : admin::History()) errors[h.id] = h.error;
        for (const auto& [id, error] : admin::JobErrors()) errors[id] = error;
    }
    if (listing.terminal) out << "id\tprinter\tdocument\tstatus\tbytes\tstate\n";
    for (const auto& j : jobs) {
        const auto error = errors.find(j.JobId);
        out << j.JobId << "\t" << N(j.pPrinterName) << "\t" << N(j.pDocument) << "\t" << Hex(j.Status) << "\t"
            << j.Size << "\t"
            << JobStateWords(j.Status, error != errors.end() ? error->second : 0, JobPlace::kQueue) << "\n";
    }
    // The hints go to err after the rows, so the rows on out stay one job a line for scripts.
    for (const auto& j : unknown) {
        err << "qzspool: job " << j.JobId << " names printer \"" << N(j.pPrinterName)
            << "\", which is not there; delete-job with that name and id deletes it\n";
    }
    return 0;
}

// The history, oldest first, and when it holds all it keeps, that older
// records were removed: on the listing's last line at a terminal, else on
// standard error so that the rows stay the rows.
int History(const Listing& listing, std::ostream& err) {
    // A failure to read the history returns 1 before anything, header included, is written.
    std::vector<admin::HistoryRecord> history;
    if (const std::uint32_t code = admin::ReadHistory(&history); code != 0) {
        return Failed(err, "reading the history", code);
    }
    std::ostream& out = listing.out;
    if (listing.terminal) out << "id\tprinter\tdocument\tbytes\tstatus\toutput\terror\tstate\n";
    for (const auto& h : history) {
        out << h.id << "\t" << N(h.printer) << "\t" << N(h.document) << "\t" << h.bytes << "\t" << Hex(h.status)
            << "\t" << Shown(h.output) << "\t" << h.error << "\t"
            << JobStateWords(h.status, h.error, JobPlace::kHistory) << "\n";
    }
    const std::string kept = "the history keeps the last " + std::to_string(admin::kHistoryKept) + " jobs that ended";
    // A full history may have had no more records than it shows; said so.
    const bool full = history.size() >= admin::kHistoryKept;
    if (listing.terminal) {
        // At a terminal the note is always written, in parentheses, and the clause about removed
        // records is added only when the history is full.
        out << "(" << kept << (full ? "; any older ones were removed" : "") << ")\n";
    } else if (full) {
        err << "qzspool: " << kept << "; any older ones were removed\n";
    }
    return 0;
}

// The file to print, read in pieces.
class Input {
public:
    // O_CLOEXEC keeps the descriptor from passing to any program this process starts. A failed
    // open is kept as an error code, not thrown, and callers check OpenError before anything else.
    explicit Input(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) openError_ = ErrorFromErrno(errno);
    }
    ~Input() {
        if (fd_ >= 0) ::close(fd_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // 0 when the file is open; else the error of the open.
    std::uint32_t OpenError() const { return openError_; }
    // Runs fstat on the open descriptor, so the check concerns the file actually opened; a failed
    // fstat counts as not a folder.
    bool IsFolder() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Up to buffer.size() bytes (0 at the end), or -1 with errno set.
    long long Read(std::vector<char>& buffer) {
        // A read interrupted by a signal is retried; any other failure returns -1 with errno left
        // for the caller's ReadError.
        for (;;) {
            ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n >= 0 || errno != EINTR) return n;
        }
    }

private:
    // Stays -1 when the open failed, which the destructor uses to skip the close.
    int fd_ = -1;
    std::uint32_t openError_ = 0;
};

// Says that job `id` was `what` ("printed", "deleted") while its record
// could not be written, and why.
int NotRecorded(std::ostream& err, std::uint32_t id, const char* what, const spooler::JobOutcome& outcome) {
    // Returns 3 so that scripts can tell that the job itself succeeded and only its record was
    // lost.
    err << "qzspool: job " << id << " was " << what << ", but its record could not be written: "
        << Described(outcome.recordError, outcome.recordDetail) << "\n";
    return kNotRecorded;
}

// "job N status 0xS", and after a tab its state in words.
std::string StatusLine(std::uint32_t id, std::uint32_t status, std::uint32_t error) {
    // For example "job 7 status 0x1080", then a tab and the words for those bits from
    // JobStateWords.
    return "job " + std::to_string(id) + " status " + Hex(status) + "\t" +
           JobStateWords(status, error, JobPlace::kQueue) + "\n";
}

// What became of job `id` after the call that may have sent it (`outcome`,
// open printer `h`): "delivered" only for a job the printer took, "deleted"
// for one a delete took, the delivery's error for one that failed, and the
// job's status for one the call did not send.
int Told(win::HANDLE h, std::uint32_t id, const spooler::JobOutcome& outcome, bool control, std::ostream& out,
         std::ostream& err) {
    using Kind = spooler::JobOutcome::Kind;
    // Used as the "what" of every failure message below.
    const std::string printing = "printing job " + std::to_string(id);
    win::JOB_INFO_2W job;
    // For a printed outcome about this job, a failure to record it takes precedence over looking
    // the job up: the delivered line, then exit 3.
    if (outcome.jobId == id && outcome.kind == Kind::kPrinted) {
        if (outcome.recordError != 0) {
            out << "job " << id << " delivered\n";
            return NotRecorded(err, id, "printed", outcome);
        }
        // A printer that keeps printed jobs lists it, printed.
        if (win::GetJobW(h, id, 2, &job)) {
            out << StatusLine(id, job.Status, 0);
        } else {
            out << "job " << id << " delivered\n";
        }
        return 0;
    }
    if (outcome.jobId == id && outcome.kind == Kind::kDeleted) {
        out << "job " << id << " deleted\n";
        // The failure to record the deletion is reported, but its status 3 is dropped. The command
        // still exits 1 as a cancelled print, and the empty detail keeps the thread's note out of
        // that message.
        if (outcome.recordError != 0) NotRecorded(err, id, "deleted", outcome);
        return Failed(err, printing, win::ERROR_PRINT_CANCELLED, "");
    }
    const bool listed = win::GetJobW(h, id, 2, &job);
    // failed is true only when this call's outcome names this very job.
    const bool failed = outcome.jobId == id && outcome.kind == Kind::kFailed;
    // The error of a job that failed before this call.
    const std::uint32_t earlier =
        listed && !failed && (job.Status & win::JOB_STATUS_ERROR) != 0 ? DeliveryError(id, outcome) : 0;
    // A listed job in error that this call did not fail gets its earlier error from DeliveryError.
    // For example, pause-job on a job that failed before shows that old error in its status line.
    if (listed) out << StatusLine(id, job.Status, failed ? outcome.error : earlier);
    if (failed) {
        // The status line, if the job is still listed, comes before the failure message; a failure
        // to record the job's end adds a message but keeps status 1.
        const int code = Failed(err, printing, outcome.error, outcome.errorDetail);
        if (outcome.recordError != 0) {
            err << "qzspool: the end of job " << id << " could not be recorded: "
                << Described(outcome.recordError, outcome.recordDetail) << "\n";
        }
        return code;
    }
    // A job that has left the queue with no outcome about it counts as done, status 0.
    if (!listed) {
        out << "job " << id << " is not in the queue any more\n";
        return 0;
    }
    // For print, resume and restart, a job left in error fails the command with its earlier error;
    // pause passes control=false and gets 0. With no recorded error, code 0 gives the "no error
    // code says why" message.
    if (control && (job.Status & win::JOB_STATUS_ERROR) != 0) return Failed(err, printing, earlier);
    return 0;
}

// A failed read's error: a device error for EIO, else as for any file call.
std::uint32_t ReadError(int error) {
    return error == EIO ? win::ERROR_IO_DEVICE : ErrorFromErrno(error);
}

// Prints the file p.words[1] on the printer p.words[0]. A folder, a missing
// file and one that cannot be read are refused before a job is made; a file
// whose reading fails later takes its unfinished job with it.
int Print(const Parsed& p, std::ostream& out, std::ostream& err) {
    // Anything but exactly PRINTER FILE is a usage error; options are not checked here.
    if (p.words.size() != 2) return 2;
    const std::string& path = p.words[1];
    Input in(path);
    if (in.OpenError() != 0) return Failed(err, "reading " + path, in.OpenError());
    if (in.IsFolder()) {
        err << "qzspool: " << path << " is a folder, not a file\n";
        return 1;
    }
    std::vector<char> buffer(64 * 1024);
    // The first piece is read before the printer is opened, so a file that fails at once leaves no
    // job behind. An empty file gives n = 0 and still makes a job with no bytes.
    long long n = in.Read(buffer);
    if (n < 0) return Failed(err, "reading " + path, ReadError(errno));

    std::u16string printer = W(p.words[0]);
    win::HANDLE h = nullptr;
    if (!win::OpenPrinterW(printer.c_str(), &h, nullptr)) {
        return Failed(err, "opening " + p.words[0], win::GetLastError());
    }
    // The document name is the file's last path component: /tmp/a/report.txt becomes report.txt.
    std::u16string doc = W(fs::path(path).filename().native());
    // Only the document name is set; no output file and no data type are given.
    win::DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    win::DWORD id = win::StartDocPrinterW(h, 1, &info);
    if (id == 0) {
        std::uint32_t code = win::GetLastError();
        win::ClosePrinter(h);
        return Failed(err, "starting the document", code);
    }
    // Each pass sends the piece already read and then reads the next. The loop stops at end of
    // file (0) or on a read error (-1), which is handled after the loop.
    for (; n > 0; n = in.Read(buffer)) {
        win::DWORD written = 0;
        // A short write also counts as a failure, so a fault rule with --written below the piece's
        // size ends the print here.
        if (!win::WritePrinter(h, buffer.data(), static_cast<win::DWORD>(n), &written) ||
            written != n) {
            // The cause names the spool file; taken before the close, which
            // may note causes of its own.
            const std::uint32_t code = win::GetLastError();
            const std::string detail = ErrorDetail(code);
            win::ClosePrinter(h);  // the unfinished job goes with the handle
            return Failed(err, "writing", code, detail);
        }
    }
    if (n < 0) {
        std::uint32_t code = ReadError(errno);
        win::ClosePrinter(h);
        return Failed(err, "reading " + path, code);
    }
    // Like a failed write, the cause of a failed end is taken before the close, and the close then
    // drops the job.
    if (!win::EndDocPrinter(h)) {
        const std::uint32_t code = win::GetLastError();
        const std::string detail = ErrorDetail(code);
        win::ClosePrinter(h);
        return Failed(err, "ending the document", code, detail);
    }
    // The outcome is read right after EndDocPrinter and before ClosePrinter. control is true, so a
    // job left in error fails the command.
    const int told = Told(h, id, spooler::LastJobOutcome(), true, out, err);
    win::ClosePrinter(h);
    return told;
}

// Why a job control was refused: the words for a job that is not there and
// for one that cannot take it now, with the cause when one was noted (a job
// whose printer has it whole already); other codes as for any failure.
int JobRefused(std::ostream& err, const std::string& what, std::uint32_t code) {
    // Only these two codes get their own words; code is one value, so at most one of the two ifs
    // matches.
    const char* words = nullptr;
    if (code == win::ERROR_INVALID_PARAMETER) words = "no such job";
    if (code == kJobOnItsWay) words = "the job is being spooled, printed or deleted";
    if (words == nullptr) return Failed(err, what, code);
    err << "qzspool: " << what << " failed: " << words << " (error " << code << ")";
    // This gives, for example, "resuming job 4 failed: no such job (error N)" followed by any
    // noted cause.
    if (const std::string detail = ErrorDetail(code); !detail.empty()) err << ": " << detail;
    err << "\n";
    return 1;
}

// pause-job, resume-job and restart-job PRINTER ID. A resumed or restarted
// job has been sent when the control returns: what became of it, as for
// print; the job's status after any other.
int ControlJob(const Parsed& p, win::DWORD command, const std::string& verb, std::ostream& out,
               std::ostream& err) {
    // Needs exactly PRINTER and a numeric ID with no options; anything else returns 2.
    if (p.words.size() != 2 || !p.options.empty()) return 2;
    const auto id = Number(p.words[1]);
    if (!id) return 2;
    const std::u16string printer = W(p.words[0]);
    win::HANDLE h = nullptr;
    if (!win::OpenPrinterW(printer.c_str(), &h, nullptr)) {
        return Failed(err, "opening " + p.words[0], win::GetLastError());
    }
    const std::string what = verb + " job " + std::to_string(*id);
    // Level 0 with no record means SetJobW carries only the command.
    if (!win::SetJobW(h, *id, 0, nullptr, command)) {
        const std::uint32_t code = win::GetLastError();
        win::ClosePrinter(h);
        return JobRefused(err, what, code);
    }
    // Pause passes control=false, so a paused job that is already in error is reported by its
    // status line alone, with status 0.
    const int told = Told(h, *id, spooler::LastJobOutcome(), command != win::JOB_CONTROL_PAUSE, out, err);
    win::ClosePrinter(h);
    return told;
}

// Returns 2 for an unknown command or wrong arguments, so that Run adds the usage text.
int Dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    if (args.empty()) return 2;
    const Listing listing{out, terminal};
    const std::string& command = args[0];
    // Every command's arguments go through Parse first, so an option left without a value is
    // refused even for list or history, which otherwise ignore their arguments.
    auto parsed = Parse(args, 1);
    if (!parsed) return 2;
    const Parsed& p = *parsed;
    // Turns an admin call's code into the exit status: 0 stays 0, and any other code is reported
    // and gives 1.
    auto done = [&](std::uint32_t code, const std::string& what) {
        return code == 0 ? 0 : Failed(err, what, code);
    };
    if (command == "list") return List(out, err);
    if (command == "jobs") return Jobs(p, listing, err);
    if (command == "history") return History(listing, err);
    if (command == "add-port") {
        if (p.words.size() != 1) return 2;
        // --port without --host is refused, since a local port is a file and has no number.
        if (!p.options.count("host")) {
            if (p.options.count("port")) return 2;
            return done(admin::AddLocalPort(W(p.words[0])), "adding the port");
        }
        // Without --port the TCP port is 9100, as the help text says.
        std::uint32_t number = 9100;
        if (p.options.count("port")) {
            auto n = Number(p.options.at("port"));
            if (!n) return 2;
            number = *n;
        }
        return done(admin::AddTcpPort(W(p.words[0]), W(p.options.at("host")), number),
                    "adding the port");
    }
    if (command == "add-driver") {
        if (p.words.size() != 1) return 2;
        admin::DriverEntry entry;
        entry.name = W(p.words[0]);
        // Options are walked in the map's sorted order, and any unknown key is a usage error; a
        // repeated option has already kept only its last value.
        for (const auto& [key, value] : p.options) {
            if (key == "data-file") {
                entry.dataFile = W(value);
            } else if (key == "render") {
                entry.renderPlugin = W(value);
            } else if (key == "ui") {
                entry.uiPlugin = W(value);
            } else if (key == "monitor") {
                entry.languageMonitor = W(value);
            } else if (key == "files") {
                std::istringstream list(value);
                // Empty items are skipped, so --files a,,b, gives two files.
                for (std::string f; std::getline(list, f, ',');) {
                    if (!f.empty()) entry.dependentFiles.push_back(W(f));
                }
            } else {
                return 2;
            }
        }
        return done(admin::AddDriver(entry), "adding the driver");
    }
    if (command == "add-printer") {
        // Both options are required and no other is allowed, which the size check of exactly 2
        // enforces.
        if (p.words.size() != 1 || !p.options.count("driver") || !p.options.count("port") ||
            p.options.size() != 2) {
            return 2;
        }
        const std::uint32_t added =
            admin::AddPrinter(W(p.words[0]), W(p.options.at("driver")), W(p.options.at("port")));
        // Adding, this code speaks of the new name, not of a missing printer.
        if (added == win::ERROR_INVALID_PRINTER_NAME) {
            err << "qzspool: adding the printer failed: a printer's name is not empty and holds no control"
                   " character, ',' or '\\' (error "
                << added << ")\n";
            return 1;
        }
        return done(added, "adding the printer");
    }
    if (command == "set") {
        if (p.words.size() != 1) return 2;
        // Start from the printer's options as they are.
        admin::PrinterOptions options;
        // GetPrinterOptions reports failure through the thread's last error, unlike the admin
        // calls above, which return a code.
        if (!admin::GetPrinterOptions(W(p.words[0]), &options)) {
            return Failed(err, "reading the printer", win::GetLastError());
        }
        for (const auto& [key, value] : p.options) {
            // OnOff is called twice, once to check the value and once to take it. A bad value for
            // hold, keep or managers falls through to the last branch and, since the key is not
            // port, is a usage error.
            if (key == "hold" && OnOff(value)) {
                options.holdJobs = *OnOff(value);
            } else if (key == "keep" && OnOff(value)) {
                options.keepPrinted = *OnOff(value);
            } else if (key == "managers" && (value == "everyone" || value == "administrators")) {
                options.managersEveryone = value == "everyone";
            } else if (key != "port") {
                return 2;
            }
        }
        // The port is moved before the options are written. If the move fails no option changes;
        // if writing the options fails the move stays.
        if (const auto port = p.options.find("port"); port != p.options.end()) {
            // Only a port that is there: the printer's jobs must reach one.
            std::vector<win::PORT_INFO_2W> ports;
            // Port names are compared ignoring case, against the ports the spooler lists right
            // now.
            if (!win::EnumPortsW(nullptr, 2, &ports)) return Failed(err, "listing ports", win::GetLastError());
            const bool known = std::any_of(ports.begin(), ports.end(), [&](const win::PORT_INFO_2W& entry) {
                return EqualsNoCase(entry.pPortName, W(port->second));
            });
            if (!known) return Failed(err, "setting the port", win::ERROR_UNKNOWN_PORT);
            if (const int failed = done(admin::SetPrinterPort(W(p.words[0]), W(port->second)), "setting the port")) {
                return failed;
            }
        }
        return done(admin::SetPrinterOptions(W(p.words[0]), options), "setting the printer");
    }
    if (command == "fault") {
        // Only "fault clear" with no options clears the rules; any other single word falls to the
        // size check and is a usage error.
        if (p.words.size() == 1 && p.words[0] == "clear" && p.options.empty()) {
            admin::ClearFaultRules();
            return 0;
        }
        if (p.words.size() != 2) return 2;
        admin::FaultRule rule;
        rule.function = p.words[0];
        auto nth = Number(p.words[1]);
        if (!nth) return 2;
        rule.nth = *nth;
        // --error and --written may both be given or both left out, and any other option is
        // ignored here; the admin layer judges the rule.
        if (p.options.count("error")) {
            auto e = Number(p.options.at("error"));
            if (!e) return 2;
            rule.error = *e;
        }
        if (p.options.count("written")) {
            auto k = Number(p.options.at("written"));
            if (!k) return 2;
            rule.written = *k;
        }
        return done(admin::AddFaultRule(rule), "adding the fault rule");
    }
    if (command == "inject") {
        if (p.words.size() != 3 || !p.options.empty()) return 2;
        auto status = Number(p.words[2]);
        if (!status) return 2;
        std::uint32_t id = 0;
        // On success only the new job's id is written, for example "job 12".
        std::uint32_t code = admin::InjectJob(W(p.words[0]), W(p.words[1]), *status, &id);
        if (code != 0) return Failed(err, "injecting the job", code);
        out << "job " << id << "\n";
        return 0;
    }
    if (command == "print") return Print(p, out, err);
    if (command == "delete-job") {
        if (p.words.size() != 2) return 2;
        auto id = Number(p.words[1]);
        if (!id) return 2;
        std::u16string printer = W(p.words[0]);
        win::HANDLE h = nullptr;
        const std::string what = "deleting job " + std::to_string(*id);
        if (!win::OpenPrinterW(printer.c_str(), &h, nullptr)) {
            const std::uint32_t code = win::GetLastError();
            if (code != win::ERROR_INVALID_PRINTER_NAME) return Failed(err, "opening " + p.words[0], code);
            // A job whose record names a printer that is not there.
            const std::uint32_t deleted = admin::DeleteJobOfUnknownPrinter(printer, *id);
            // This code from the stray delete means no stray job has that name and id, so the
            // failed open is reported instead.
            if (deleted == win::ERROR_INVALID_PARAMETER) return Failed(err, "opening " + p.words[0], code);
            if (deleted != 0) return JobRefused(err, what, deleted);
        } else {
            // The error is read before the close so that the close cannot replace it.
            const bool ok = win::SetJobW(h, *id, 0, nullptr, win::JOB_CONTROL_DELETE);
            const std::uint32_t code = win::GetLastError();
            win::ClosePrinter(h);
            if (!ok) return JobRefused(err, what, code);
        }
        // The job is gone at this point; only a failure to record that changes the exit status, to
        // 3.
        const spooler::JobOutcome outcome = spooler::LastJobOutcome();
        return outcome.recordError != 0 ? NotRecorded(err, *id, "deleted", outcome) : 0;
    }
    if (command == "store") {
        // With no option, store only reads and prints the setting.
        if (!p.words.empty()) return 2;
        admin::StoreOptions options;
        if (const std::uint32_t code = admin::GetStoreOptions(&options); code != 0) {
            return Failed(err, "reading the store's settings", code);
        }
        for (const auto& [key, value] : p.options) {
            // sync is the only option and its value is checked before anything is written; each
            // key is held once by Parse, so this runs at most once.
            if (key != "sync" || !OnOff(value)) return 2;
            options.syncChanges = *OnOff(value);
            if (const std::uint32_t code = admin::SetStoreOptions(options); code != 0) {
                return Failed(err, "setting the store", code);
            }
        }
        out << "sync " << (options.syncChanges ? "on" : "off") << "\n";
        return 0;
    }
    if (command == "pause-job") return ControlJob(p, win::JOB_CONTROL_PAUSE, "pausing", out, err);
    if (command == "resume-job") return ControlJob(p, win::JOB_CONTROL_RESUME, "resuming", out, err);
    if (command == "restart-job") return ControlJob(p, win::JOB_CONTROL_RESTART, "restarting", out, err);
    return 2;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    // --help anywhere in the arguments, even as an option's value, prints the help and returns 0
    // before any parsing.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        out << Help();
        return 0;
    }
    int code = Dispatch(args, out, err, terminal);
    if (code == 2) err << kUsage;
    // The spooler's notices are taken after every command, whatever its status, and each line goes
    // to err with the qzspool: prefix.
    std::istringstream notices(spooler::TakeSpoolNotice());
    for (std::string line; std::getline(notices, line);) err << "qzspool: " << line << "\n";
    return code;
}

}  // namespace qz::qzspool
