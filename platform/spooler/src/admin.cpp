// The administration interface: ports, drivers without a package, printers,
// printer options, fault rules, injected jobs, the history.
#include <climits>
#include <string>

#include "common.h"
#include "devmode.h"
#include "monitors.h"
#include "platform/error_detail.h"
#include "platform/text.h"

namespace qz::spooler {

namespace {

// Rejects control characters, ',' and '\\'; any other text, including spaces, is allowed.
bool IsValidName(std::u16string_view name) {
    if (name.empty()) return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == u',' || c == u'\\') return false;
    }
    return true;
}

// The longest file name a port's name may become: its lock, "<name>.lock",
// is one file name.
constexpr std::size_t kMaxPortFileName = NAME_MAX - 5;

// Checks the name's shape and its file-name length before touching the store. Inside the update,
// the monitor must exist and no port may share the name when case is ignored. A refusal returns
// false from the lambda, and error carries the reason out.
std::uint32_t AddPort(PortRecord port) {
    if (!IsValidName(port.name)) return win::ERROR_INVALID_PARAMETER;
    // The length is measured in the escaped form: "a b" becomes "a%20b", 6 bytes, against NAME_MAX
    // - 5, which leaves room for ".lock".
    if (const std::size_t bytes = PortFileName(port.name).size(); bytes > kMaxPortFileName) {
        NoteErrorDetail(win::ERROR_FILENAME_EXCED_RANGE,
                        "the port's name makes a file name of " + std::to_string(bytes) + " bytes; at most " +
                            std::to_string(kMaxPortFileName) + " fit");
        return win::ERROR_FILENAME_EXCED_RANGE;
    }
    std::uint32_t error = 0;
    Update([&](State& state) {
        if (state.FindMonitor(port.monitor) == nullptr) {
            error = win::ERROR_UNKNOWN_PRINT_MONITOR;
            return false;
        }
        // Compares against every port that AllPorts lists, not only state.ports.
        for (const auto& p : AllPorts(state)) {
            if (EqualsNoCase(p.name, port.name)) {
                error = win::ERROR_ALREADY_EXISTS;
                return false;
            }
        }
        state.ports.push_back(std::move(port));
        return true;
    });
    return error;
}

// Turns a StoreError thrown while reading or writing the store into its Windows code; any other
// exception passes through.
template <typename Body>
std::uint32_t Run(Body&& body) {
    try {
        return body();
    } catch (const StoreError& e) {
        return e.code;
    }
}

}  // namespace

// Letters, digits, '.', '-' and '_' stand for themselves, and so does every
// letter beyond ASCII (as UTF-8); a ':' that ends the name becomes '_', as
// it always has ("LPT1:" keeps "LPT1_"), so a '_' that ends the name is
// escaped. Every other byte, and '%' itself, is "%XX" (a lone surrogate as
// the three bytes it would take). So each name has a file name of its own.
std::string PortFileName(std::u16string_view port) {
    // Uses upper-case hex digits, so each byte has exactly one spelling.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    const auto escape = [&out](unsigned byte) {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    for (std::size_t i = 0; i < port.size(); ++i) {
        const char16_t c = port[i];
        // last matters twice: a final ':' becomes '_', and a final '_' is escaped to "%5F", so
        // "LPT1_" and "LPT1:" stay distinct.
        const bool last = i + 1 == port.size();
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'-' || (c == u'_' && !last);
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == u':' && last) {
            out += '_';
        } else if (c < 0x80) {
            // ASCII punctuation, spaces and control characters: ' ' becomes "%20" and '%' becomes
            // "%25".
            escape(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && !last && port[i + 1] >= 0xDC00 && port[i + 1] <= 0xDFFF) {
            // A proper surrogate pair is a single code point, written as its four UTF-8 bytes.
            out += Utf16ToUtf8(port.substr(i, 2));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate is escaped as the three bytes it would take in UTF-8: 0xD800 gives
            // %ED%A0%80.
            escape(0xE0 | (c >> 12));
            escape(0x80 | ((c >> 6) & 0x3F));
            escape(0x80 | (c & 0x3F));
        } else {
            // Any other non-ASCII code unit is written as UTF-8.
            out += Utf16ToUtf8(port.substr(i, 1));
        }
    }
    // "." and ".." would name a folder itself or its parent.
    if (out == "." || out == "..") out = "%2E" + out.substr(1);
    return out;
}

std::string SpoolDirectory() { return SpoolDir().native(); }

namespace admin {

// Local ports have no host and a port number of 0.
std::uint32_t AddLocalPort(std::u16string_view name) {
    return Run([&] { return AddPort({std::u16string(name), u"Local Port", u"", 0}); });
}

std::uint32_t AddTcpPort(std::u16string_view name, std::u16string_view host,
                         std::uint32_t portNumber) {
    // The host and number are checked before any store access; the name is checked later, in
    // AddPort.
    if (host.empty() || portNumber == 0 || portNumber > 65535) return win::ERROR_INVALID_PARAMETER;
    return Run([&] {
        return AddPort({std::u16string(name), u"TCPMON.DLL", std::u16string(host), portNumber});
    });
}

std::uint32_t AddMonitorPort(std::u16string_view name, std::u16string_view monitor) {
    return Run([&] { return AddPort({std::u16string(name), std::u16string(monitor), u"", 0}); });
}

// Adds a driver, or replaces one whose name matches when case is ignored. A replaced driver keeps
// its stored spelling and INF; a new one gets an empty INF. The environment is always "Windows
// x64".
std::uint32_t AddDriver(const DriverEntry& driver) {
    if (!IsValidName(driver.name)) return win::ERROR_INVALID_PARAMETER;
    return Run([&] {
        std::uint32_t error = 0;
        Update([&](State& state) {
            // An empty language monitor is allowed; a named one must be installed.
            if (!driver.languageMonitor.empty()) {
                const MonitorRecord* m = state.FindMonitor(driver.languageMonitor);
                if (m == nullptr) {
                    error = win::ERROR_UNKNOWN_PRINT_MONITOR;
                    return false;
                }
            }
            DriverRecord record{driver.name,     u"Windows x64",          driver.dataFile,
                                driver.renderPlugin, driver.uiPlugin,     driver.dependentFiles,
                                driver.languageMonitor, u""};
            if (DriverRecord* existing = state.FindDriver(driver.name)) {
                record.name = existing->name;
                record.inf = existing->inf;
                *existing = std::move(record);
            } else {
                state.drivers.push_back(std::move(record));
            }
            return true;
        });
        return error;
    });
}

// Refused while any printer uses the driver, with names compared regardless of case.
std::uint32_t DeleteDriver(std::u16string_view name) {
    return Run([&] {
        std::uint32_t error = 0;
        Update([&](State& state) {
            if (state.FindDriver(name) == nullptr) {
                error = win::ERROR_UNKNOWN_PRINTER_DRIVER;
                return false;
            }
            for (const auto& p : state.printers) {
                if (EqualsNoCase(p.driver, name)) {
                    error = win::ERROR_PRINTER_DRIVER_IN_USE;
                    return false;
                }
            }
            // Removes every entry whose name matches when case is ignored.
            std::erase_if(state.drivers,
                          [&](const DriverRecord& d) { return EqualsNoCase(d.name, name); });
            return true;
        });
        return error;
    });
}

// Fills in only name, driver and port, with WinPrint and RAW as defaults; AddPrinterRecord does
// the checks, and the stored name it returns is discarded.
std::uint32_t AddPrinter(std::u16string_view name, std::u16string_view driver,
                         std::u16string_view port) {
    win::PRINTER_INFO_2W info;
    info.pPrinterName = name;
    info.pDriverName = driver;
    info.pPortName = port;
    info.pPrintProcessor = u"WinPrint";
    info.pDatatype = u"RAW";
    std::u16string stored;
    return Run([&] { return AddPrinterRecord(info, &stored); });
}

std::uint32_t SetPrinterPort(std::u16string_view printer, std::u16string_view port) {
    // An empty port is refused; any other port is set without checking that it exists.
    if (port.empty()) return win::ERROR_INVALID_PARAMETER;
    return Run([&] {
        std::uint32_t error = 0;
        Update([&](State& state) {
            PrinterRecord* p = state.FindPrinter(printer);
            if (p == nullptr) {
                error = win::ERROR_INVALID_PRINTER_NAME;
                return false;
            }
            p->port = port;
            return true;
        });
        return error;
    });
}

// Replaces all three options at once.
std::uint32_t SetPrinterOptions(std::u16string_view printer, const PrinterOptions& options) {
    return Run([&] {
        std::uint32_t error = 0;
        Update([&](State& state) {
            PrinterRecord* p = state.FindPrinter(printer);
            if (p == nullptr) {
                error = win::ERROR_INVALID_PRINTER_NAME;
                return false;
            }
            p->holdJobs = options.holdJobs;
            p->keepPrinted = options.keepPrinted;
            p->managersEveryone = options.managersEveryone;
            return true;
        });
        return error;
    });
}

bool GetPrinterOptions(std::u16string_view printer, PrinterOptions* options) {
    try {
        State state = Snapshot();
        const PrinterRecord* p = state.FindPrinter(printer);
        // A null options pointer is reported first, even when the printer is also unknown.
        if (p == nullptr || options == nullptr) {
            win::SetLastError(options == nullptr ? win::ERROR_INVALID_PARAMETER
                                                 : win::ERROR_INVALID_PRINTER_NAME);
            return false;
        }
        *options = PrinterOptions{p->holdJobs, p->keepPrinted, p->managersEveryone};
        return true;
    } catch (const StoreError& e) {
        win::SetLastError(e.code);
        return false;
    }
}

// Only the listed calls can take a rule, and nth counts from 1. A rule with written set applies
// only to WritePrinter; any other rule needs a nonzero error.
std::uint32_t AddFaultRule(const FaultRule& rule) {
    static const char* const kFunctions[] = {
        "EnumPrintersW", "AddPrinterW",    "SetPrinterW",    "OpenPrinterW", "StartDocPrinterW",
        "StartPagePrinter", "WritePrinter", "EndPagePrinter", "EndDocPrinter"};
    bool known = false;
    for (const char* f : kFunctions) known = known || rule.function == f;
    if (!known || rule.nth == 0) return win::ERROR_INVALID_PARAMETER;
    if (rule.written && rule.function != "WritePrinter") return win::ERROR_INVALID_PARAMETER;
    if (!rule.written && rule.error == 0) return win::ERROR_INVALID_PARAMETER;
    return Run([&] {
        Update([&](State& state) {
            // Ids come from nextFaultId, which ClearFaultRules leaves as it is.
            state.faults.push_back(
                {state.nextFaultId++, rule.function, rule.nth, rule.error, rule.written});
            return true;
        });
        return 0u;
    });
}

// Store errors are dropped, since this returns nothing.
void ClearFaultRules() {
    Run([&] {
        Update([&](State& state) {
            state.faults.clear();
            return true;
        });
        return 0u;
    });
}

// The job takes the printer's stored spelling of its name and a fresh id, and it is marked as
// injected.
std::uint32_t InjectJob(std::u16string_view printer, std::u16string_view document,
                        std::uint32_t status, std::uint32_t* jobId) {
    return Run([&] {
        std::uint32_t error = 0;
        Update([&](State& state) {
            const PrinterRecord* p = state.FindPrinter(printer);
            if (p == nullptr) {
                error = win::ERROR_INVALID_PRINTER_NAME;
                return false;
            }
            JobRecord job;
            job.id = state.TakeJobId();
            job.printer = p->name;
            job.document = document;
            job.dataType = u"RAW";
            job.status = status;
            job.injected = true;
            if (jobId != nullptr) *jobId = job.id;
            state.jobs.push_back(std::move(job));
            return true;
        });
        return error;
    });
}

// Reads a snapshot; the store is not changed.
std::uint32_t GetStoreOptions(StoreOptions* options) {
    if (options == nullptr) return win::ERROR_INVALID_PARAMETER;
    return Run([&] {
        options->syncChanges = Snapshot().syncChanges;
        return 0u;
    });
}

std::uint32_t SetStoreOptions(const StoreOptions& options) {
    return Run([&] {
        Update([&](State& state) {
            state.syncChanges = options.syncChanges;
            return true;
        });
        return 0u;
    });
}

// Any error is dropped, so an empty list can mean either no history or a failed read.
std::vector<HistoryRecord> History() {
    std::vector<HistoryRecord> records;
    ReadHistory(&records);
    return records;
}

// The qualified call picks the namespace-level ReadHistory that takes no arguments, not this
// function.
std::uint32_t ReadHistory(std::vector<HistoryRecord>* records) {
    return Run([&] {
        *records = qz::spooler::ReadHistory();
        return 0u;
    });
}

}  // namespace admin
}  // namespace qz::spooler
