// The process's table of spooler handles: printer queues, transceive objects
// and host printers. A handle value is an opaque number, never a pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/spooler.h"

namespace qz::spooler {

// The document open on a printer handle, between StartDocPrinterW and
// EndDocPrinter.
struct OpenDocument {
    std::uint32_t jobId = 0;
    int fd = -1;  // jobs/<id>.spl, append only
    std::uint64_t bytes = 0;
    std::uint32_t pages = 0;
    bool pageOpen = false;
};

struct HostPrinterState;  // host_printer.cpp

struct HandleData {
    enum class Kind { Printer, Xcv, Host };
    Kind kind = Kind::Printer;
    std::u16string printer;  // as stored
    std::u16string port;     // transceive objects
    std::u16string monitor;
    win::DWORD access = win::PRINTER_ACCESS_USE;
    std::mutex mutex;  // one call at a time per handle
    std::optional<OpenDocument> document;
    std::shared_ptr<HostPrinterState> host;  // host printers
};

win::HANDLE AddHandle(std::shared_ptr<HandleData> data);
std::shared_ptr<HandleData> FindHandle(win::HANDLE handle);
// Removes the handle from the table; null when it was not open.
std::shared_ptr<HandleData> TakeHandle(win::HANDLE handle);

}  // namespace qz::spooler
