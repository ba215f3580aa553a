// The system's text for an error code, as FormatMessage gives it for codes
// the layer sets (the print system's, disk and socket errors): one English
// sentence each; other codes read "Error <code>.".
#include <string>

#include "platform/error_detail.h"
#include "platform/net.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/winerror.h"

namespace win {

namespace {

// Disk codes the layer's parts set without a name in the shared header.
constexpr std::uint32_t kWriteFault = 29;
// Both codes mean a full disk but read differently: 39 gives "The disk is full." and 112 gives
// "There is not enough space on the disk."
constexpr std::uint32_t kHandleDiskFull = 39;
constexpr std::uint32_t kDiskFull = 112;

// Gives a string literal with static lifetime for each listed code and nullptr for every other
// code. Each case value must be distinct or the switch does not compile, so a new code equal to a
// listed one can only reuse that entry.
const char* KnownText(std::uint32_t code) {
    switch (code) {
        // Code zero gets its own sentence and never reads as "Error 0.".
        case ERROR_SUCCESS: return "The operation completed successfully.";
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_INVALID_HANDLE: return "The handle is invalid.";
        case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
        case ERROR_INVALID_DATA: return "The data is invalid.";
        case ERROR_NOT_READY: return "The device is not ready.";
        case kWriteFault: return "The system cannot write to the specified device.";
        case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
        case ERROR_SHARING_VIOLATION: return "The process cannot access the file because it is being used by another process.";
        case kHandleDiskFull: return "The disk is full.";
        case kDiskFull: return "There is not enough space on the disk.";
        case ERROR_NOT_SUPPORTED: return "The request is not supported.";
        case ERROR_DEV_NOT_EXIST: return "The specified network resource or device is no longer available.";
        // Print-system codes come from the spooler header and socket codes from the net header.
        // They share this one switch, so all of their values must differ.
        case ERROR_PRINT_CANCELLED: return "Your file waiting to be printed was deleted.";
        case ERROR_FILE_EXISTS: return "The file exists.";
        case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
        case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
        case ERROR_INVALID_LEVEL: return "The system call level is not correct.";
        case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
        case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
        case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
        case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
        case ERROR_MORE_DATA: return "More data is available.";
        case ERROR_NO_MORE_ITEMS: return "No more data is available.";
        // WAIT_TIMEOUT is listed with the error codes so that a timed-out wait stored as an error
        // still reads as a sentence.
        case WAIT_TIMEOUT: return "The wait operation timed out.";
        case ERROR_NOT_OWNER: return "Attempt to release mutex not owned by caller.";
        case ERROR_IO_PENDING: return "Overlapped I/O operation is in progress.";
        case ERROR_INVALID_FLAGS: return "Invalid flags.";
        case ERROR_BADDB: return "The configuration registry database is corrupt.";
        case ERROR_REGISTRY_IO_FAILED: return "An I/O operation initiated by the registry failed.";
        case ERROR_KEY_DELETED: return "Illegal operation attempted on a registry key that has been marked for deletion.";
        case ERROR_PROCESS_ABORTED: return "The process terminated unexpectedly.";
        case ERROR_IO_DEVICE: return "The request could not be performed because of an I/O device error.";
        case ERROR_DEVICE_NOT_CONNECTED: return "The device is not connected.";
        case ERROR_NOT_FOUND: return "Element not found.";
        case ERROR_FILE_CORRUPT: return "The file or directory is corrupted and unreadable.";
        case ERROR_INVALID_USER_BUFFER: return "The supplied user buffer is not valid for the requested operation.";
        case ERROR_UNKNOWN_PORT: return "The specified port is unknown.";
        case ERROR_UNKNOWN_PRINTER_DRIVER: return "The printer driver is unknown.";
        case ERROR_UNKNOWN_PRINTPROCESSOR: return "The print processor is unknown.";
        case ERROR_INVALID_PRINTER_NAME: return "The printer name is invalid.";
        case ERROR_PRINTER_ALREADY_EXISTS: return "The printer already exists.";
        case ERROR_INVALID_DATATYPE: return "The specified datatype is invalid.";
        case ERROR_INVALID_ENVIRONMENT: return "The environment specified is invalid.";
        case ERROR_INVALID_PRINTER_STATE: return "The state of the printer is invalid.";
        case ERROR_UNKNOWN_PRINT_MONITOR: return "The specified print monitor is unknown.";
        case ERROR_PRINTER_DRIVER_IN_USE: return "The specified printer driver is currently in use.";
        case ERROR_SPL_NO_STARTDOC: return "No printer document has been started.";
        case ERROR_PRINT_MONITOR_ALREADY_INSTALLED: return "The specified print monitor has already been installed.";
        case ERROR_INVALID_PRINT_MONITOR: return "The specified print monitor does not have the required functions.";
        case ERROR_PRINT_MONITOR_IN_USE: return "The specified print monitor is currently in use.";
        case ERROR_BIDI_DEVICE_OFFLINE: return "The device is offline.";
        case WSAENETDOWN: return "A socket operation encountered a dead network.";
        case WSAENETUNREACH: return "A socket operation was attempted to an unreachable network.";
        case WSAECONNABORTED: return "An established connection was aborted by the software in your host machine.";
        case WSAECONNRESET: return "An existing connection was forcibly closed by the remote host.";
        case WSAETIMEDOUT: return "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond.";
        case WSAECONNREFUSED: return "No connection could be made because the target machine actively refused it.";
        case WSAEHOSTDOWN: return "A socket operation failed because the destination host was down.";
        case WSAEHOSTUNREACH: return "A socket operation was attempted to an unreachable host.";
        case WSAHOST_NOT_FOUND: return "No such host is known.";
        // Returning nullptr for unlisted codes lets FormatSystemMessage build the numbered
        // fallback.
        default: return nullptr;
    }
}

}  // namespace

// Gives the sentence without a line ending. For example, 112 gives "There is not enough space on
// the disk." and an unlisted code n gives "Error n.".
std::u16string FormatSystemMessage(std::uint32_t code) {
    const char* text = KnownText(code);
    // std::to_string writes the code in decimal.
    const std::string line = text != nullptr ? text : "Error " + std::to_string(code) + ".";
    // Every text here is ASCII, so each byte becomes one UTF-16 unit.
    return qz::Utf8ToUtf16(line);
}

}  // namespace win

namespace qz {

// Builds one line for logs. For example, 112 gives "There is not enough space on the disk (error
// 112)", followed by ": " and the detail when ErrorDetail has any.
std::string DescribeError(std::uint32_t code) {
    std::string text = Utf16ToUtf8(win::FormatSystemMessage(code));
    // Dropping the final period lets the bracketed number close the sentence. The emptiness check
    // keeps back() from touching an empty string.
    if (!text.empty() && text.back() == '.') text.pop_back();
    text += " (error " + std::to_string(code) + ")";
    // The detail is appended only when ErrorDetail gives non-empty text for this code.
    if (const std::string detail = ErrorDetail(code); !detail.empty()) text += ": " + detail;
    return text;
}

}  // namespace qz
