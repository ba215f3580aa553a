// Printer queues: enumeration, opening with access rights, reading and
// changing their records, adding them; the installed drivers.
#include <algorithm>

#include "common.h"
#include "devmode.h"
#include "faults.h"
#include "handles.h"
#include "host_printer.h"
#include "jobs.h"
#include "monitors.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "win/regtypes.h"

namespace qz::spooler {

namespace {

// Names starting with this prefix, trailing space included, open a port's Xcv handle: ",XcvPort
// LPT1:" addresses port "LPT1:".
constexpr char16_t kXcvPort[] = u",XcvPort ";
// The only print processor and data type accepted; records store these spellings whatever case the
// caller used.
constexpr char16_t kPrintProcessor[] = u"WinPrint";
constexpr char16_t kRaw[] = u"RAW";
// Asking for any one of these bits counts as asking to administer the printer in OpenPrinterW.
constexpr win::DWORD kAdministerRights = win::PRINTER_ACCESS_ADMINISTER | 0x00010000u /*DELETE*/ |
                                         0x00040000u /*WRITE_DAC*/ | 0x00080000u /*WRITE_OWNER*/;

// Counts queued jobs whose printer name matches case-insensitively; it fills cJobs.
win::DWORD JobCount(const State& state, std::u16string_view printer) {
    return static_cast<win::DWORD>(std::count_if(
        state.jobs.begin(), state.jobs.end(),
        [&](const JobRecord& j) { return qz::EqualsNoCase(j.printer, printer); }));
}

// The job count comes from the same state as the record, so both describe one moment.
win::PRINTER_INFO_2W Info2(const State& state, const PrinterRecord& p) {
    win::PRINTER_INFO_2W info;
    info.pPrinterName = p.name;
    info.pPortName = p.port;
    info.pDriverName = p.driver;
    info.pDevMode = p.devMode;
    info.pPrintProcessor = p.printProcessor;
    info.pDatatype = p.dataType;
    info.Attributes = p.attributes;
    info.cJobs = JobCount(state, p.name);
    return info;
}

// Empty file names stay empty rather than becoming the bare directory. For "render.dll" the result
// is the system directory followed by \spool\drivers\x64\3\render.dll.
std::u16string DriverPath(std::u16string_view file) {
    if (file.empty()) return {};
    return win::GetSystemDirectory() + u"\\spool\\drivers\\x64\\3\\" + std::u16string(file);
}

// Null, empty or "Windows x64" in any case pass; any other environment fails with
// ERROR_INVALID_ENVIRONMENT.
bool IsEnvironment(const char16_t* environment) {
    return environment == nullptr || *environment == 0 ||
           qz::EqualsNoCase(environment, u"Windows x64");
}

std::shared_ptr<HandleData> PrinterHandle(win::HANDLE printer) {
    auto data = FindHandle(printer);
    if (data == nullptr || data->kind != HandleData::Kind::Printer) return nullptr;
    return data;
}

// Each user's own device modes: one binary value per printer, named as the
// printer is.
constexpr char16_t kPerUserDevModes[] = u"Printers\\DevModePerUser";

// The stored name of the handle's printer; ERROR_INVALID_PRINTER_NAME when
// it is gone.
win::DWORD PrinterName(const HandleData& data, std::u16string* name) {
    // A fresh snapshot, so a printer deleted since the handle was opened is reported instead of
    // named.
    State state = Snapshot();
    const PrinterRecord* p = state.FindPrinter(data.printer);
    if (p == nullptr) return win::ERROR_INVALID_PRINTER_NAME;
    *name = p->name;
    return 0;
}

}  // namespace

// Name rules are checked before the state is touched: non-empty, with no comma, no backslash and
// no character below 0x20. The state checks then run in order (duplicate, port, driver, print
// processor, data type), and the first failure is returned with nothing added.
std::uint32_t AddPrinterRecord(const win::PRINTER_INFO_2W& info, std::u16string* storedName) {
    using namespace win;
    if (info.pPrinterName.empty() || info.pPrinterName.find_first_of(u",\\") != std::u16string::npos ||
        std::ranges::any_of(info.pPrinterName, [](char16_t c) { return c < 0x20; })) {
        return ERROR_INVALID_PRINTER_NAME;
    }
    if (!info.pDevMode.empty() && !IsValidDevMode(info.pDevMode)) return ERROR_INVALID_PARAMETER;
    std::u16string& stored = *storedName;
    DWORD error = 0;
    Update([&](State& state) {
        if (state.FindPrinter(info.pPrinterName) != nullptr) {
            error = ERROR_PRINTER_ALREADY_EXISTS;
            return false;
        }
        PrinterRecord p;
        p.name = info.pPrinterName;
        // No break, and the port's stored spelling is taken, so "lpt1:" is kept as the port's own
        // spelling.
        for (const auto& candidate : AllPorts(state)) {
            if (qz::EqualsNoCase(candidate.name, info.pPortName)) p.port = candidate.name;
        }
        if (p.port.empty()) {
            error = ERROR_UNKNOWN_PORT;
            return false;
        }
        const DriverRecord* d = state.FindDriver(info.pDriverName);
        // The empty-name check also stops a lookup that would match an empty driver name.
        if (d == nullptr || info.pDriverName.empty()) {
            error = ERROR_UNKNOWN_PRINTER_DRIVER;
            return false;
        }
        p.driver = d->name;
        // An empty print processor fails here as well; only WinPrint in any case passes.
        if (!qz::EqualsNoCase(info.pPrintProcessor, kPrintProcessor)) {
            error = ERROR_UNKNOWN_PRINTPROCESSOR;
            return false;
        }
        p.printProcessor = kPrintProcessor;
        // An empty data type is allowed and stored as RAW, like an explicit RAW.
        if (!info.pDatatype.empty() && !qz::EqualsNoCase(info.pDatatype, kRaw)) {
            error = ERROR_INVALID_DATATYPE;
            return false;
        }
        p.dataType = kRaw;
        // Without a device mode the printer gets a default one built for its name.
        p.devMode = info.pDevMode.empty() ? DefaultDevMode(p.name) : info.pDevMode;
        p.attributes = info.Attributes;
        stored = p.name;
        state.printers.push_back(std::move(p));
        return true;
    });
    return error;
}

}  // namespace qz::spooler

namespace win {

using namespace qz::spooler;

// Only local enumeration at level 2 is served: a server name or a missing PRINTER_ENUM_LOCAL flag
// is an invalid parameter.
BOOL EnumPrintersW(DWORD flags, const char16_t* name, DWORD level,
                   std::vector<PRINTER_INFO_2W>* printers) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        if (printers == nullptr || (name != nullptr && *name != 0) ||
            (flags & PRINTER_ENUM_LOCAL) == 0) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        State state = Snapshot();
        // When CountCall reports a hit for this entry point, the call fails with the hit's error
        // before the output vector is touched.
        if (auto hit = CountCall("EnumPrintersW")) return Fail(hit->error);
        printers->clear();
        for (const auto& p : state.printers) printers->push_back(Info2(state, p));
        return 1;
    });
}

// Opens either a port's Xcv handle or a printer handle. The printer's access is
// PRINTER_ACCESS_USE, widened to the requested rights when administration is asked for and
// allowed.
BOOL OpenPrinterW(const char16_t* name, HANDLE* printer, const PRINTER_DEFAULTSW* defaults) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        if (printer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        *printer = nullptr;
        std::u16string text = Text(name);
        State state = Snapshot();
        if (auto hit = CountCall("OpenPrinterW")) return Fail(hit->error);
        DWORD desired = defaults != nullptr ? defaults->DesiredAccess : 0;
        auto data = std::make_shared<HandleData>();
        std::u16string_view prefix = kXcvPort;
        // The name must be longer than the prefix, so ",XcvPort " alone falls through to the
        // printer lookup and fails there.
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
            std::u16string port = text.substr(prefix.size());
            for (const auto& p : AllPorts(state)) {
                if (qz::EqualsNoCase(p.name, port)) {
                    data->kind = HandleData::Kind::Xcv;
                    data->port = p.name;
                    data->monitor = p.monitor;
                }
            }
            if (data->kind != HandleData::Kind::Xcv) return Fail(ERROR_INVALID_PRINTER_NAME);
            // With no desired access an Xcv handle gets SERVER_ACCESS_ADMINISTER.
            data->access = desired != 0 ? desired : SERVER_ACCESS_ADMINISTER;
            *printer = AddHandle(std::move(data));
            return 1;
        }
        const PrinterRecord* record = state.FindPrinter(text);
        // The empty check also refuses a match for an empty name.
        if (record == nullptr || text.empty()) return Fail(ERROR_INVALID_PRINTER_NAME);
        // Administer rights need an elevated process, or a printer whose managersEveryone flag is
        // set; plain use needs neither.
        if ((desired & kAdministerRights) != 0 && !qz::IsElevated() &&
            !record->managersEveryone) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        if (defaults != nullptr && defaults->pDatatype != nullptr &&
            !qz::EqualsNoCase(defaults->pDatatype, kRaw)) {
            return Fail(ERROR_INVALID_DATATYPE);
        }
        data->printer = record->name;
        // Asking for PRINTER_ACCESS_ADMINISTER yields it plus PRINTER_ACCESS_USE. A request with
        // no administer bit, even one holding other rights, is cut down to PRINTER_ACCESS_USE
        // alone.
        data->access = (desired & kAdministerRights) != 0
                           ? (desired | PRINTER_ACCESS_USE)
                           : PRINTER_ACCESS_USE;
        *printer = AddHandle(std::move(data));
        return 1;
    });
}

BOOL ClosePrinter(HANDLE printer) {
    // Host handles are closed by their own path before the local handle table is consulted.
    if (auto host = HostHandle(printer)) return HostClose(printer, *host);
    // The handle is removed from the table before its mutex is taken, so no other call can find it
    // while its open document is abandoned.
    auto data = TakeHandle(printer);
    if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
    return Guarded<BOOL>(0, [&]() -> BOOL {
        std::lock_guard lock(data->mutex);
        if (data->document) AbandonDocument(*data);
        return 1;
    });
}

BOOL GetPrinterW(HANDLE printer, DWORD level, PRINTER_INFO_2W* info) {
    // Host handles answer through their own path; local ones need level 2 and an output.
    if (auto host = HostHandle(printer)) return HostGetPrinter(*host, level, info);
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        State state = Snapshot();
        const PrinterRecord* p = state.FindPrinter(data->printer);
        if (p == nullptr) return Fail(ERROR_INVALID_PRINTER_NAME);
        *info = Info2(state, *p);
        return 1;
    });
}

BOOL GetPrinterW(HANDLE printer, DWORD level, PRINTER_INFO_5W* info) {
    if (auto host = HostHandle(printer)) return HostGetPrinter(*host, level, info);
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 5) return Fail(ERROR_INVALID_LEVEL);
        if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        State state = Snapshot();
        const PrinterRecord* p = state.FindPrinter(data->printer);
        if (p == nullptr) return Fail(ERROR_INVALID_PRINTER_NAME);
        *info = PRINTER_INFO_5W{p->name, p->port, p->attributes, 15000, 45000};
        return 1;
    });
}

// Reads the current user's own device mode for the printer from the registry. An empty pDevMode
// with damaged false means the user has none.
BOOL GetPrinterW(HANDLE printer, DWORD level, PRINTER_INFO_9W* info) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 9) return Fail(ERROR_INVALID_LEVEL);
        if (info == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        std::u16string name;
        if (DWORD error = PrinterName(*data, &name); error != 0) return Fail(error);
        // Both outputs are reset first, so every successful return leaves them defined.
        info->pDevMode.clear();
        info->damaged = false;
        // No key: no preferences of the user's. A hive that cannot be read
        // fails the call, so that its user hears of it rather than getting
        // the printer's defaults in silence.
        HKEY key = nullptr;
        if (DWORD error = RegOpenKeyEx(HKEY_CURRENT_USER, kPerUserDevModes, 0, KEY_READ, &key);
            error != ERROR_SUCCESS) {
            // A missing key only means the user has no preferences yet; any other error fails the
            // call.
            return error == ERROR_FILE_NOT_FOUND ? 1 : Fail(error);
        }
        std::uint32_t type = 0, size = 0;
        // The first query only sizes the value. A value of another type is ignored, leaving
        // pDevMode empty.
        if (RegQueryValueEx(key, name, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
            std::vector<std::uint8_t> bytes(size);
            if (RegQueryValueEx(key, name, &type, bytes.data(), &size) == ERROR_SUCCESS) {
                // Trimmed to the size the second query reported, which may be smaller than the
                // first.
                bytes.resize(size);
                // A value that is no device mode is none, said as damage so
                // that the user hears why the printer's defaults hold.
                if (IsValidDevMode(bytes))
                    info->pDevMode = std::move(bytes);
                else
                    info->damaged = true;
            }
        }
        RegCloseKey(key);
        return 1;
    });
}

// Writes the user's own device mode, so unlike level 2 it needs no administer access. An empty
// device mode removes the value instead.
BOOL SetPrinterW(HANDLE printer, DWORD level, const PRINTER_INFO_9W& info, DWORD command) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 9) return Fail(ERROR_INVALID_LEVEL);
        if (command != 0) return Fail(ERROR_INVALID_PARAMETER);
        if (!info.pDevMode.empty() && !IsValidDevMode(info.pDevMode)) return Fail(ERROR_INVALID_PARAMETER);
        std::u16string name;
        if (DWORD error = PrinterName(*data, &name); error != 0) return Fail(error);
        HKEY key = nullptr;
        // Created on demand, so the first save for a user succeeds without setup.
        if (DWORD error = RegCreateKeyEx(HKEY_CURRENT_USER, kPerUserDevModes, 0, KEY_ALL_ACCESS, &key);
            error != ERROR_SUCCESS) {
            return Fail(error);
        }
        DWORD error = 0;
        if (info.pDevMode.empty()) {
            error = RegDeleteValue(key, name);
            // Removing a value that is not there counts as success.
            if (error == ERROR_FILE_NOT_FOUND) error = 0;
        } else {
            error = RegSetValueEx(key, name, REG_BINARY, info.pDevMode.data(),
                                  static_cast<std::uint32_t>(info.pDevMode.size()));
        }
        RegCloseKey(key);
        return error == 0 ? 1 : Fail(error);
    });
}

// Empty fields in `info` keep the record's current port, driver, device mode and data type. Port
// and driver are stored in their recorded spelling.
BOOL SetPrinterW(HANDLE printer, DWORD level, const PRINTER_INFO_2W& info, DWORD command) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        if (command != 0) return Fail(ERROR_INVALID_PARAMETER);
        // Checked before the state is read; access comes from how the handle was opened.
        if ((data->access & PRINTER_ACCESS_ADMINISTER) == 0) return Fail(ERROR_ACCESS_DENIED);
        if (!info.pDevMode.empty() && !IsValidDevMode(info.pDevMode)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (!info.pDatatype.empty() && !qz::EqualsNoCase(info.pDatatype, kRaw)) {
            return Fail(ERROR_INVALID_DATATYPE);
        }
        DWORD error = 0;
        Update([&](State& state) {
            if (auto hit = CountCall("SetPrinterW")) {
                error = hit->error;
                return false;
            }
            PrinterRecord* p = state.FindPrinter(data->printer);
            if (p == nullptr) {
                error = ERROR_INVALID_PRINTER_NAME;
                return false;
            }
            // Port and driver are resolved into locals and applied together below, so an unknown
            // driver leaves the port unchanged.
            std::u16string port = p->port;
            if (!info.pPortName.empty()) {
                bool found = false;
                for (const auto& candidate : AllPorts(state)) {
                    if (qz::EqualsNoCase(candidate.name, info.pPortName)) {
                        port = candidate.name;
                        found = true;
                    }
                }
                if (!found) {
                    error = ERROR_UNKNOWN_PORT;
                    return false;
                }
            }
            std::u16string driver = p->driver;
            if (!info.pDriverName.empty()) {
                const DriverRecord* d = state.FindDriver(info.pDriverName);
                if (d == nullptr) {
                    error = ERROR_UNKNOWN_PRINTER_DRIVER;
                    return false;
                }
                driver = d->name;
            }
            p->port = port;
            p->driver = driver;
            if (!info.pDevMode.empty()) p->devMode = info.pDevMode;
            // Any non-empty data type has passed the RAW check above, so RAW is stored in its
            // canonical spelling.
            if (!info.pDatatype.empty()) p->dataType = kRaw;
            return true;
        });
        if (error != 0) return Fail(error);
        return 1;
    });
}

// Only local, level-2, elevated callers may add printers. The new printer's handle carries
// PRINTER_ALL_ACCESS.
HANDLE AddPrinterW(const char16_t* server, DWORD level, const PRINTER_INFO_2W& info) {
    return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
        if (server != nullptr && *server != 0) {
            Fail(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (level != 2) {
            Fail(ERROR_INVALID_LEVEL);
            return nullptr;
        }
        if (!qz::IsElevated()) {
            Fail(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        Snapshot();  // the fault rules as they stand
        if (auto hit = CountCall("AddPrinterW")) {
            Fail(hit->error);
            return nullptr;
        }
        std::u16string stored;
        // The stored name is the one the handle records, so later lookups by handle find the new
        // printer.
        DWORD error = AddPrinterRecord(info, &stored);
        if (error != 0) {
            Fail(error);
            return nullptr;
        }
        auto data = std::make_shared<HandleData>();
        data->printer = stored;
        data->access = PRINTER_ALL_ACCESS;
        return AddHandle(std::move(data));
    });
}

// Lists every installed driver for the local server. Each file becomes a full path under the x64
// driver directory, and empty file names stay empty.
BOOL EnumPrinterDriversW(const char16_t* server, const char16_t* environment, DWORD level,
                         std::vector<DRIVER_INFO_2W>* drivers) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        if (drivers == nullptr || (server != nullptr && *server != 0)) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        if (level != 2) return Fail(ERROR_INVALID_LEVEL);
        if (!IsEnvironment(environment)) return Fail(ERROR_INVALID_ENVIRONMENT);
        State state = Snapshot();
        drivers->clear();
        for (const auto& d : state.drivers) {
            DRIVER_INFO_2W info;
            info.pName = d.name;
            info.pEnvironment = d.environment;
            info.pDriverPath = DriverPath(d.renderPlugin);
            info.pDataFile = DriverPath(d.dataFile);
            info.pConfigFile = DriverPath(d.uiPlugin);
            drivers->push_back(std::move(info));
        }
        return 1;
    });
}

// Finds the printer's driver through the printer's record, so a driver removed after the printer
// was added fails with ERROR_UNKNOWN_PRINTER_DRIVER.
BOOL GetPrinterDriverW(HANDLE printer, const char16_t* environment, DWORD level,
                       DRIVER_INFO_3W* driver) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        auto data = PrinterHandle(printer);
        if (data == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (level != 3) return Fail(ERROR_INVALID_LEVEL);
        if (driver == nullptr) return Fail(ERROR_INVALID_PARAMETER);
        if (!IsEnvironment(environment)) return Fail(ERROR_INVALID_ENVIRONMENT);
        State state = Snapshot();
        const PrinterRecord* p = state.FindPrinter(data->printer);
        if (p == nullptr) return Fail(ERROR_INVALID_PRINTER_NAME);
        const DriverRecord* d = state.FindDriver(p->driver);
        if (d == nullptr) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
        DRIVER_INFO_3W info;
        info.pName = d->name;
        info.pEnvironment = d->environment;
        info.pDriverPath = DriverPath(d->renderPlugin);
        info.pDataFile = DriverPath(d->dataFile);
        info.pConfigFile = DriverPath(d->uiPlugin);
        // Each dependent file gets the same directory as the main driver files.
        for (const auto& f : d->dependentFiles) info.pDependentFiles.push_back(DriverPath(f));
        info.pMonitorName = d->monitor;
        // Always RAW, the only data type printers here accept.
        info.pDefaultDataType = kRaw;
        *driver = std::move(info);
        return 1;
    });
}

}  // namespace win
