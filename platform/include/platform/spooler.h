// The print spooler: drivers, monitors, ports, printers with device modes and
// printer data, RAW jobs, access rights, and the administration interface the
// tools and tests use.
//
// The spooler is a library working on the files in <root>/spool/: every call
// reads and changes them under a lock, so processes see each other's printers
// and jobs at once. There is no spooler process: EndDocPrinter delivers the
// job in the calling thread, through the driver's language monitor (when it
// names one) and the port's monitor, before it returns; the outcome shows in
// the job's status and in the history, and the caller has it from
// LastJobOutcome. A job's change and its history record reach the disk in
// one step, so a crash or a full disk never loses a job from both the queue
// and the history; the next call finishes what a process that ended left
// (a job whose sender ended fails with ERROR_PROCESS_ABORTED, and a restart
// sends it again).
//
// Enumerations and record reads return C++ records in one call (no size
// query); printer data, Xcv and WritePrinter keep their byte buffers. Every
// call sets the thread's last error on failure. Names compare without regard
// to case and are reported as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printmonitor.h"
#include "platform/sync.h"
#include "platform/winerror.h"

namespace win {

// ---- Error codes of the print system ---------------------------------------
inline constexpr DWORD ERROR_PRINT_CANCELLED = 63;
inline constexpr DWORD ERROR_INVALID_LEVEL = 124;
// A job's error when the process that was to send it ended first.
inline constexpr DWORD ERROR_PROCESS_ABORTED = 1067;
inline constexpr DWORD ERROR_UNKNOWN_PORT = 1796;
inline constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
inline constexpr DWORD ERROR_UNKNOWN_PRINTPROCESSOR = 1798;
inline constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
inline constexpr DWORD ERROR_INVALID_DATATYPE = 1804;
inline constexpr DWORD ERROR_INVALID_ENVIRONMENT = 1805;
inline constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
inline constexpr DWORD ERROR_UNKNOWN_PRINT_MONITOR = 3000;
inline constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;
inline constexpr DWORD ERROR_SPL_NO_STARTDOC = 3003;
inline constexpr DWORD ERROR_PRINT_MONITOR_ALREADY_INSTALLED = 3006;
inline constexpr DWORD ERROR_INVALID_PRINT_MONITOR = 3007;
inline constexpr DWORD ERROR_PRINT_MONITOR_IN_USE = 3008;
inline constexpr DWORD ERROR_BIDI_DEVICE_OFFLINE = 13004;

// ---- Access rights -----------------------------------------------------------
inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x4;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x8;
inline constexpr DWORD PRINTER_ALL_ACCESS = 0xF000C;
inline constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x1;

inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x2;

// ---- Job status bits and controls ------------------------------------------
inline constexpr DWORD JOB_STATUS_PAUSED = 0x1;
inline constexpr DWORD JOB_STATUS_ERROR = 0x2;
inline constexpr DWORD JOB_STATUS_DELETING = 0x4;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x8;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x10;
inline constexpr DWORD JOB_STATUS_OFFLINE = 0x20;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x80;
inline constexpr DWORD JOB_STATUS_COMPLETE = 0x1000;

inline constexpr DWORD JOB_CONTROL_PAUSE = 1;
inline constexpr DWORD JOB_CONTROL_RESUME = 2;
inline constexpr DWORD JOB_CONTROL_CANCEL = 3;
inline constexpr DWORD JOB_CONTROL_RESTART = 4;
inline constexpr DWORD JOB_CONTROL_DELETE = 5;
inline constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
inline constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;

// ---- Records -----------------------------------------------------------------
struct PRINTER_INFO_2W {
    std::u16string pServerName;
    std::u16string pPrinterName;
    std::u16string pShareName;
    std::u16string pPortName;
    std::u16string pDriverName;
    std::u16string pComment;
    std::u16string pLocation;
    std::vector<std::uint8_t> pDevMode;  // the device mode's bytes; empty: none
    std::u16string pSepFile;
    std::u16string pPrintProcessor;
    std::u16string pDatatype;
    std::u16string pParameters;
    DWORD Attributes = 0;
    DWORD Priority = 0;
    DWORD DefaultPriority = 0;
    DWORD StartTime = 0;
    DWORD UntilTime = 0;
    DWORD Status = 0;
    DWORD cJobs = 0;
    DWORD AveragePPM = 0;
};

struct PRINTER_INFO_5W {
    std::u16string pPrinterName;
    std::u16string pPortName;
    DWORD Attributes = 0;
    DWORD DeviceNotSelectedTimeout = 0;
    DWORD TransmissionRetryTimeout = 0;
};

// This user's own printing preferences for a printer: the device mode a
// document of theirs starts from in place of the printer's own (level 2).
struct PRINTER_INFO_9W {
    std::vector<std::uint8_t> pDevMode;  // the device mode's bytes; empty: none
    // GetPrinterW: the user keeps a value for the printer that is no device
    // mode (cut short, empty, or sizes running past its end). pDevMode is then
    // empty, and the value stays in the hive as it is.
    bool damaged = false;
};

struct PRINTER_DEFAULTSW {
    const char16_t* pDatatype = nullptr;
    const std::vector<std::uint8_t>* pDevMode = nullptr;
    DWORD DesiredAccess = 0;
};

struct DRIVER_INFO_2W {
    DWORD cVersion = 3;
    std::u16string pName;
    std::u16string pEnvironment;
    std::u16string pDriverPath;  // the rendering plug-in, full path
    std::u16string pDataFile;    // full path
    std::u16string pConfigFile;  // the user-interface plug-in, full path
};

struct DRIVER_INFO_3W : DRIVER_INFO_2W {
    std::u16string pHelpFile;
    std::vector<std::u16string> pDependentFiles;  // full paths
    std::u16string pMonitorName;                  // the language monitor; empty: none
    std::u16string pDefaultDataType;
};

struct MONITOR_INFO_2W {
    std::u16string pName;
    std::u16string pEnvironment;
    std::u16string pDLLName;
};

struct PORT_INFO_2W {
    std::u16string pPortName;
    std::u16string pMonitorName;
    std::u16string pDescription;
    DWORD fPortType = PORT_TYPE_WRITE;
    DWORD Reserved = 0;
};

struct JOB_INFO_2W {
    DWORD JobId = 0;
    std::u16string pPrinterName;
    std::u16string pDocument;
    std::u16string pDatatype;
    DWORD Status = 0;
    DWORD TotalPages = 0;
    DWORD PagesPrinted = 0;
    std::uint64_t Size = 0;
};

// ---- Printers ------------------------------------------------------------------
// Local printers at level 2; `name` must be null or empty, `flags` hold
// PRINTER_ENUM_LOCAL.
BOOL EnumPrintersW(DWORD flags, const char16_t* name, DWORD level,
                   std::vector<PRINTER_INFO_2W>* printers);

// A printer queue by name, or a port's transceive object as ",XcvPort <port>".
// Default access is use; administer access needs elevation or a printer whose
// managers are "everyone" (else 5). Unknown name: 1801.
BOOL OpenPrinterW(const char16_t* name, HANDLE* printer, const PRINTER_DEFAULTSW* defaults);
// Closes the handle; a document still open on it is deleted, never delivered.
BOOL ClosePrinter(HANDLE printer);

BOOL GetPrinterW(HANDLE printer, DWORD level, PRINTER_INFO_2W* info);  // level 2
BOOL GetPrinterW(HANDLE printer, DWORD level, PRINTER_INFO_5W* info);  // level 5
BOOL GetPrinterW(HANDLE printer, DWORD level, PRINTER_INFO_9W* info);  // level 9
// Level 2 with command 0: port, driver, device mode, data type (empty fields
// keep their values; the name is kept). Needs an administer handle.
BOOL SetPrinterW(HANDLE printer, DWORD level, const PRINTER_INFO_2W& info, DWORD command);
// Level 9 with command 0: stores this user's device mode for the printer (an
// empty one forgets it), in HKEY_CURRENT_USER\Printers\DevModePerUser under
// the printer's name. Any handle of the printer may: it changes nothing of
// the printer's own.
BOOL SetPrinterW(HANDLE printer, DWORD level, const PRINTER_INFO_9W& info, DWORD command);
// Level 2; needs elevation. Without a device mode the printer gets a 220-byte
// one naming it. Returns an administer handle to the new printer, or null.
HANDLE AddPrinterW(const char16_t* server, DWORD level, const PRINTER_INFO_2W& info);

BOOL EnumPrinterDriversW(const char16_t* server, const char16_t* environment, DWORD level,
                         std::vector<DRIVER_INFO_2W>* drivers);
BOOL GetPrinterDriverW(HANDLE printer, const char16_t* environment, DWORD level,
                       DRIVER_INFO_3W* driver);

// ---- Monitors and ports -----------------------------------------------------
// Level 2, environment "Windows x64", a library in the system directory; needs
// elevation.
BOOL AddMonitorW(const char16_t* server, DWORD level, const MONITOR_INFO_2W& monitor);
BOOL DeleteMonitorW(const char16_t* server, const char16_t* environment,
                    const char16_t* monitorName);
BOOL EnumPortsW(const char16_t* server, DWORD level, std::vector<PORT_INFO_2W>* ports);

// The port monitor's answer to `dataName`. `status` always receives the
// monitor's status; a status other than 0 also makes the call FALSE with that
// status as the last error. `needed` receives the output size required.
BOOL XcvDataW(HANDLE xcv, const char16_t* dataName, const std::uint8_t* input, DWORD inputSize,
              std::uint8_t* output, DWORD outputSize, DWORD* needed, DWORD* status);

// ---- Printer data ------------------------------------------------------------
// Results are error codes. A name the printer does not store goes to the
// driver's language monitor (type REG_BINARY); without one: 2.
DWORD SetPrinterDataW(HANDLE printer, const char16_t* name, DWORD type,
                      const std::uint8_t* data, DWORD size);
DWORD GetPrinterDataW(HANDLE printer, const char16_t* name, DWORD* type, std::uint8_t* data,
                      DWORD size, DWORD* needed);

// ---- Jobs -----------------------------------------------------------------------
// Level 1, data type RAW. The job id, or 0.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, const DOC_INFO_1W* info);
BOOL StartPagePrinter(HANDLE printer);
BOOL WritePrinter(HANDLE printer, const void* data, DWORD size, DWORD* written);
BOOL EndPagePrinter(HANDLE printer);
BOOL EndDocPrinter(HANDLE printer);

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, JOB_INFO_2W* job);
BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level,
               std::vector<JOB_INFO_2W>* jobs);
// Level 0 with a JOB_CONTROL_ command.
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, const void* info, DWORD command);

// A monitor's identity switches: recorded (qz::spooler::admin::IdentityCalls),
// without effect.
HANDLE RevertToPrinterSelf();
BOOL ImpersonatePrinterClient(HANDLE token);
BOOL RevertToSelf();

// ---- Driver packages -----------------------------------------------------------
// Removes the installed package `infPath` (a Windows\inf\oem<N>.inf), and
// each driver it installed that no printer uses. Needs elevation.
BOOL DiUninstallDriverW(void* owner, const char16_t* infPath, DWORD flags, BOOL* needReboot);

// ---- The layer's system libraries and programs ---------------------------------
// printui.dll and rundll32 lie beside libqzplatform.so and are found only
// there, never through PATH or the current directory.
using HMODULE = struct SystemModule__*;
inline constexpr int SW_SHOW = 5;
// The print-installation entry of printui.dll (and any rundll32 entry).
using PrintUIEntryFn = DWORD (*)(void* owner, HMODULE module, const char16_t* command,
                                 int show);

// Loads the library `fileName` from that directory: null with 126 when it is
// missing or no library.
HMODULE LoadSystemLibrary(const char16_t* fileName);
// An exported function of a module from LoadSystemLibrary: null with 127.
void* GetSystemProcAddress(HMODULE module, const char* name);
// Runs the program `fileName` of that directory with `arguments` and waits
// for it: its exit code, or -1 (last error set) when it could not start.
int RunSystemProgram(const char16_t* fileName, const std::vector<std::u16string>& arguments);

}  // namespace win

namespace qz {

// Whether the process runs with administrator rights. Programs whose manifest
// asks for them call SetElevated(true) at start; child processes inherit it.
void SetElevated(bool elevated);
bool IsElevated();

// Elevated (or not) until destroyed; for tests.
class ElevatedScope {
public:
    explicit ElevatedScope(bool elevated = true);
    ~ElevatedScope();
    ElevatedScope(const ElevatedScope&) = delete;
    ElevatedScope& operator=(const ElevatedScope&) = delete;

private:
    bool previous_;
};

}  // namespace qz

namespace qz::spooler {

// Called by the layer's port monitors while delivering a job: the file the
// document went to, named in the job's history record.
void NoteJobOutput(std::uint32_t jobId, std::u16string_view path);
// ... and a failure after the document's last byte was taken (the printer's
// end of the connection failed before it closed, the file the port made
// could not be handed on): the job ends in error with `error` instead of
// printed, whatever the language monitor makes of the port's EndDocPort
// result.
void NoteJobFailure(std::uint32_t jobId, std::uint32_t error);

// What became of the job that this thread's last EndDocPrinter or SetJobW
// (resume, restart, delete) acted on, as the call itself saw it: the job was
// printed (the port took every byte without an error), its delivery failed,
// it was deleted, or the call did not send it (held, failed before, sent by
// another caller). A job that ended while the spool folder would not take
// its end (a full disk) has `recordError`: the job is listed as printing or
// being deleted until a later call can write the end.
struct JobOutcome {
    enum class Kind { kNotSent, kPrinted, kFailed, kDeleted };
    std::uint32_t jobId = 0;
    Kind kind = Kind::kNotSent;
    // kFailed: the delivery's error; kNotSent: the error of a job that
    // stays failed (a held and failed job resumed), 0 for any other.
    std::uint32_t error = 0;
    std::string errorDetail;        // the cause noted for `error`, if any
    std::uint32_t recordError = 0;  // 0: the job's end is recorded
    std::string recordDetail;       // which file could not be written, and why
};
JobOutcome LastJobOutcome();

// Words about the spooler's files that a program should pass on to its user
// although the call succeeded, one line each: state.json missing beside
// earlier jobs' files (the spooler started afresh past their ids), or
// damaged (the state before its last change is used), a damaged line of the
// history (its record not shown), the USB device store that cannot be read
// (its ports not listed); "" when there are none. Taking them clears them.
std::string TakeSpoolNotice();

// The bytes of job `jobId` that a delivery running in this process has
// handed to its port so far; 0 when none runs here. EndDocPrinter delivers
// in the calling thread: another thread sees the delivery move (or not)
// through this.
std::uint64_t DeliveredBytes(std::uint32_t jobId);

// The file name a port gets in output/ and other folders, one of its own
// for every name: letters, digits, ".", "-", "_" and every letter beyond
// ASCII as they are, a ':' ending the name as '_', anything else "%XX".
// Adding a port whose file names would not fit fails with
// ERROR_FILENAME_EXCED_RANGE.
std::string PortFileName(std::u16string_view port);

// <root>/spool as UTF-8 path text.
std::string SpoolDirectory();

// The machine-wide lock of one port, held by the layer's port monitors from
// StartDocPort to EndDocPort and around a single write or read outside a
// document, so processes printing to one port never interleave. A holder that
// ends, killed or not, leaves the lock to the next waiter. A thread that
// holds a port's lock already (the spooler holds the port of the job it
// delivers) takes it again at once through any other PortLock of the port;
// other threads, of this process too, wait for the last of its holds to go.
class PortLock {
public:
    explicit PortLock(std::u16string_view port);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Waits without limit for the lock; false with the last error set when
    // the lock cannot be made.
    bool Acquire();
    // Takes the lock only when it is free now: false with last error
    // ERROR_BUSY (170) when another holds it, another error when the lock
    // cannot be made.
    bool TryAcquire();
    void Release();
    bool held() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

// Installs driver `model` of the package INF `infPath` (the subset the
// printer-installation entry takes): copies its files from the INF's folder
// into the driver directory and its language monitor's library into the
// system directory, adds monitor and driver, and keeps the INF as
// Windows\inf\oem<N>.inf. 0 or a Windows error code; needs elevation.
std::uint32_t InstallDriverPackage(std::u16string_view model, std::u16string_view infPath);

// The spooler's bidirectional device-id question about a queue: 0 with the
// device's IEEE 1284 id as the one answer; 50 for a port that cannot answer
// (file, TCP/IP); 13004 when the device is absent; 1801 for an unknown queue.
std::uint32_t QueryDeviceId(std::u16string_view queue, std::vector<std::u16string>* answers);

// While set, QueryDeviceId answers this (any code, any list) for every queue.
struct DeviceIdAnswer {
    std::uint32_t code = 0;
    std::vector<std::u16string> answers;
};
void SetDeviceIdHook(std::optional<DeviceIdAnswer> answer);

// A printer handle of the host's own, made in-process from a printer name
// and a port name: for a host that prints somewhere other than a queue (a
// file) and for tests that watch how a writer calls the spooler. GetPrinterW
// levels 2 and 5 answer the two names. StartDocPrinterW, WritePrinter,
// EndDocPrinter and ClosePrinter go to the sink; the handle logs each of
// them with its byte count and fails the calls its rules name. Every other
// spooler call refuses the handle (ERROR_INVALID_HANDLE). Documents are RAW
// and numbered from 1.
struct HostPrinterState;
class HostPrinter {
public:
    // Where the handle's documents go. The handle's mutex serialises the
    // calls. Each returns 0 or the Windows error that fails the call.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual std::uint32_t StartDoc(std::u16string_view document) = 0;
        // Takes all `size` bytes or fails.
        virtual std::uint32_t Write(const std::uint8_t* data, std::uint32_t size) = 0;
        virtual std::uint32_t EndDoc() = 0;
        // The handle closes; `documentOpen`: a document was started and not ended.
        virtual void Close(bool documentOpen) = 0;
    };

    struct Call {
        // "StartDocPrinterW", "WritePrinter", "EndDocPrinter" or "ClosePrinter"
        std::string function;
        std::uint32_t bytes = 0;  // WritePrinter: the bytes handed over (taken or not)
        std::uint32_t error = 0;  // 0: succeeded
    };

    // Without a sink every document is taken and dropped.
    HostPrinter(std::u16string_view printer, std::u16string_view port,
                std::shared_ptr<Sink> sink = nullptr);
    // Closes the handle unless ClosePrinter has.
    ~HostPrinter();
    HostPrinter(const HostPrinter&) = delete;
    HostPrinter& operator=(const HostPrinter&) = delete;

    win::HANDLE handle() const { return handle_; }

    // The `nth` call (from 1) of `function` on this handle fails with `error`
    // and does nothing else: no sink call, the document's state unchanged.
    void FailCall(std::string_view function, std::uint32_t nth, std::uint32_t error);

    // The calls so far, in order; those a rule failed included.
    std::vector<Call> Calls() const;
    // The sizes of the writes that succeeded, in order.
    std::vector<std::uint32_t> WriteSizes() const;

private:
    std::shared_ptr<HostPrinterState> state_;
    win::HANDLE handle_ = nullptr;
};

namespace admin {

struct DriverEntry {
    std::u16string name;
    std::u16string dataFile;      // file names inside the driver directory
    std::u16string renderPlugin;
    std::u16string uiPlugin;
    std::vector<std::u16string> dependentFiles;
    std::u16string languageMonitor;  // a monitor's name; empty: none
};

struct PrinterOptions {
    bool holdJobs = false;
    bool keepPrinted = false;
    bool managersEveryone = false;  // else "administrators"
};

// The functions a fault rule can hit.
struct FaultRule {
    std::string function;  // "EnumPrintersW", "WritePrinter", ...
    std::uint32_t nth = 1;  // the n-th call in a process (from 1)
    std::uint32_t error = 0;  // fails with this error
    std::optional<std::uint32_t> written;  // WritePrinter only: reports this count instead
};

struct HistoryRecord {
    std::uint32_t id = 0;
    std::u16string printer;
    std::u16string document;
    std::uint64_t bytes = 0;
    std::uint32_t status = 0;
    std::vector<std::string> controls;
    std::u16string output;
    std::uint32_t error = 0;
};

// All return a Windows error code (0: done). They need no elevation.
std::uint32_t AddLocalPort(std::u16string_view name);
std::uint32_t AddTcpPort(std::u16string_view name, std::u16string_view host,
                         std::uint32_t portNumber = 9100);
// A port of the installed monitor `monitor` (found without regard to case)
// that reports the monitor's name spelt as given here, as a monitor that
// spells its own name differently does; 3000 when no monitor has that name.
std::uint32_t AddMonitorPort(std::u16string_view name, std::u16string_view monitor);
std::uint32_t AddDriver(const DriverEntry& driver);
std::uint32_t DeleteDriver(std::u16string_view name);
std::uint32_t AddPrinter(std::u16string_view name, std::u16string_view driver,
                         std::u16string_view port);
// Sets the printer's port text as it stands, without looking it up: a pool of
// ports ("USB001,USB002") or a port that has no entry. Jobs are delivered to
// one port entry only, so a job on such a printer fails as on a port that is
// gone (1796).
std::uint32_t SetPrinterPort(std::u16string_view printer, std::u16string_view port);
std::uint32_t SetPrinterOptions(std::u16string_view printer, const PrinterOptions& options);
// False with the last error when there is no such printer (1801) or the
// spooler's state cannot be read (its error).
bool GetPrinterOptions(std::u16string_view printer, PrinterOptions* options);
std::uint32_t AddFaultRule(const FaultRule& rule);
void ClearFaultRules();
// A job record with the given status bits that is never delivered; its id in
// `jobId`.
std::uint32_t InjectJob(std::u16string_view printer, std::u16string_view document,
                        std::uint32_t status, std::uint32_t* jobId);
// Jobs whose record names a printer that is not among the printers (a state
// changed by hand or damaged), as their records hold them: EnumJobsW has no
// printer to list them by.
std::uint32_t JobsOfUnknownPrinters(std::vector<win::JOB_INFO_2W>* jobs);
// The error each failed job in the queues keeps, by id, as its record holds
// it (the history may no longer have it); empty when the state cannot be read.
std::map<std::uint32_t, std::uint32_t> JobErrors();
// Deletes job `id` whose record names `printer`, which is not among the
// printers, as SetJobW's delete does (LastJobOutcome tells the same): 0, or
// ERROR_INVALID_PARAMETER when no such job of such a printer is there.
std::uint32_t DeleteJobOfUnknownPrinter(std::u16string_view printer, std::uint32_t id);

// The store's settings, the machine's: with `syncChanges`, every change of
// the spooler's files is on the disk before the call that made it returns
// (state.json and its folder, the history, the marks, a spool file before
// its job is queued), so a power loss loses none; without (the default) a
// power loss may lose the last change, and a state.json it leaves empty or
// cut gives way to the state before that change, in words.
struct StoreOptions {
    bool syncChanges = false;
};
std::uint32_t GetStoreOptions(StoreOptions* options);
std::uint32_t SetStoreOptions(const StoreOptions& options);

// The history keeps the records of the last kHistoryKept jobs that ended;
// History and ReadHistory give them, oldest first, and older ones are
// removed.
inline constexpr std::size_t kHistoryKept = 1000;
std::vector<HistoryRecord> History();
// The same, or the error when the history cannot be read (1016, the file
// and its cause noted).
std::uint32_t ReadHistory(std::vector<HistoryRecord>* records);

// The identity switches this process made, in order ("RevertToPrinterSelf",
// "ImpersonatePrinterClient", "RevertToSelf").
std::vector<std::string> IdentityCalls();

}  // namespace admin
}  // namespace qz::spooler
