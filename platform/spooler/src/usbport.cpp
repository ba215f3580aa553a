// "Dynamic Print Monitor": the ports of the USB printing devices in the
// device store. A document starts once the device has told its id ('I',
// within the endpoint's answer time-out) and goes to the device's endpoint
// ('W'), reads come from it ('R', waiting the read constant of
// SetPortTimeOuts, 3000 ms until set; a time-out reads nothing), and the
// device id is its 'I' answer as text, without length or terminator. A
// document's write waits one step at most for the device's acknowledgement
// (see WritePort); ending the document abandons a write still pending. A
// write outside a document waits at most the write constant (3000 ms until
// set, or when set to 0), then fails and is abandoned.
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "common.h"
#include "errors.h"
#include "monitors.h"
#include "platform/clock.h"
#include "platform/error_detail.h"
#include "platform/text.h"
#include "platform/usb.h"
#include "send_wait.h"

namespace qz::spooler {

namespace {

constexpr win::DWORD kDefaultReadConstant = 3000;
constexpr win::DWORD kStoreUnreadable = win::ERROR_INVALID_DATA;
constexpr win::DWORD kDefaultWriteConstant = 3000;

struct UsbPort {
    explicit UsbPort(std::u16string_view name) : name(name), lock(name) {}
    std::u16string name;
    std::u16string interfacePath;
    PortLock lock;
    std::mutex mutex;
    std::unique_ptr<usb::DeviceFile> document;  // open between StartDocPort and EndDocPort
    win::DWORD readConstant = kDefaultReadConstant;
    win::DWORD writeConstant = kDefaultWriteConstant;
};

UsbPort* Port(win::HANDLE h) { return reinterpret_cast<UsbPort*>(h); }

// The printer of `port` in the device store; nullopt with the error to
// report (its cause noted) when there is none, or the store cannot be read.
std::optional<usb::PrinterNode> FindPrinter(std::u16string_view port, win::DWORD* error) {
    try {
        for (const auto& device : usb::LoadStore().devices) {
            if (device.printer && EqualsNoCase(device.printer->portName, port)) {
                return device.printer;
            }
        }
        *error = win::ERROR_UNKNOWN_PORT;
    } catch (const std::runtime_error& e) {
        *error = kStoreUnreadable;
        NoteErrorDetail(*error, e.what());
    }
    return std::nullopt;
}

// Runs `body` with a device connection: the document's, or (outside a
// document) one of its own under the port lock.
template <typename Body>
win::BOOL WithDevice(UsbPort& port, Body&& body) {
    if (port.document) return body(*port.document);
    if (!port.lock.Acquire()) return 0;
    std::uint32_t error = 0;
    auto file = usb::DeviceFile::Open(port.interfacePath, &error);
    win::BOOL result = file ? body(*file) : Fail(error);
    port.lock.Release();
    return result;
}

win::BOOL OpenPort(char16_t* name, win::HANDLE* handle) {
    if (name == nullptr || handle == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    win::DWORD error = 0;
    auto printer = FindPrinter(name, &error);
    if (!printer) return Fail(error);
    auto port = new UsbPort(printer->portName);
    port->interfacePath = printer->interfacePath;
    *handle = reinterpret_cast<win::HANDLE>(port);
    return 1;
}

win::BOOL StartDocPort(win::HANDLE h, char16_t*, win::DWORD, win::DWORD level,
                       std::uint8_t* docInfo) {
    UsbPort* port = Port(h);
    if (port == nullptr || docInfo == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    if (level != 1 && level != 2) return Fail(win::ERROR_INVALID_LEVEL);
    std::lock_guard guard(port->mutex);
    if (port->document) return Fail(err::kBusy);
    if (!port->lock.Acquire()) return 0;
    std::uint32_t error = 0;
    port->document = usb::DeviceFile::Open(port->interfacePath, &error);
    // A device that does not tell its id in time has stopped: the document
    // fails rather than waits on it. One that is only busy still answers.
    std::string id;
    if (port->document) error = port->document->DeviceId(id);
    if (error != 0) {
        port->document.reset();
        port->lock.Release();
        return Fail(error);
    }
    return 1;
}

win::BOOL WritePort(win::HANDLE h, std::uint8_t* data, win::DWORD size, win::DWORD* written) {
    UsbPort* port = Port(h);
    if (port == nullptr || written == nullptr || (data == nullptr && size > 0)) {
        return Fail(win::ERROR_INVALID_PARAMETER);
    }
    *written = 0;
    std::lock_guard guard(port->mutex);
    // A document's write waits on a printer that holds its acknowledgement
    // back for one step, then reports nothing written, so the spooler looks
    // at the job between the calls; the transfer stays pending for the next
    // call (a printer alive, however busy, keeps its job waiting). A write
    // outside a document (a language monitor's question) has a connection of
    // its own and no caller that comes back for it: it waits the write
    // constant (scaled, as the reads are), then fails, and closing the
    // connection abandons the transfer, so a printer that wakes later never
    // takes it.
    const bool document = port->document != nullptr;
    const std::uint32_t wait =
        document ? static_cast<std::uint32_t>(CurrentSenderTimes().step.count())
                 : static_cast<std::uint32_t>(ScaledWait(std::chrono::milliseconds(port->writeConstant)).count());
    return WithDevice(*port, [&](usb::DeviceFile& file) -> win::BOOL {
        auto result = file.Write({data, size}, wait);
        if (result.error == win::ERROR_IO_PENDING) return document ? 1 : Fail(err::kTimeout);
        if (result.error != 0) return Fail(result.error);
        *written = static_cast<win::DWORD>(result.count);
        return 1;
    });
}

win::BOOL ReadPort(win::HANDLE h, std::uint8_t* buffer, win::DWORD size, win::DWORD* read) {
    UsbPort* port = Port(h);
    if (port == nullptr || read == nullptr || (buffer == nullptr && size > 0)) {
        return Fail(win::ERROR_INVALID_PARAMETER);
    }
    *read = 0;
    std::lock_guard guard(port->mutex);
    return WithDevice(*port, [&](usb::DeviceFile& file) -> win::BOOL {
        auto result = file.Read({buffer, size}, port->readConstant);
        if (result.error == win::WAIT_TIMEOUT) return 1;
        if (result.error != 0) return Fail(result.error);
        *read = static_cast<win::DWORD>(result.count);
        return 1;
    });
}

win::BOOL EndDocPort(win::HANDLE h) {
    UsbPort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    std::lock_guard guard(port->mutex);
    port->document.reset();
    port->lock.Release();
    return 1;
}

win::BOOL ClosePort(win::HANDLE h) {
    UsbPort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    delete port;
    return 1;
}

// The device id takes no port lock: a connection of its own.
win::BOOL GetPrinterDataFromPort(win::HANDLE h, win::DWORD control, char16_t*, char16_t*,
                                 win::DWORD, char16_t* out, win::DWORD size,
                                 win::DWORD* returned) {
    UsbPort* port = Port(h);
    if (port == nullptr || returned == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (control != win::IOCTL_PAR_QUERY_DEVICE_ID) return Fail(win::ERROR_NOT_SUPPORTED);
    std::uint32_t error = 0;
    auto file = usb::DeviceFile::Open(port->interfacePath, &error);
    if (!file) return Fail(error);
    std::string id;
    if (std::uint32_t e = file->DeviceId(id); e != 0) return Fail(e);
    if (out == nullptr || size < id.size()) {
        *returned = static_cast<win::DWORD>(id.size());
        return Fail(win::ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(out, id.data(), id.size());
    *returned = static_cast<win::DWORD>(id.size());
    return 1;
}

win::BOOL SetPortTimeOuts(win::HANDLE h, win::COMMTIMEOUTS* timeouts, win::DWORD) {
    UsbPort* port = Port(h);
    if (port == nullptr || timeouts == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    std::lock_guard guard(port->mutex);
    port->readConstant = timeouts->ReadTotalTimeoutConstant;
    port->writeConstant =
        timeouts->WriteTotalTimeoutConstant != 0 ? timeouts->WriteTotalTimeoutConstant : kDefaultWriteConstant;
    return 1;
}

win::MONITOR kTable = {
    nullptr, OpenPort, nullptr, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort,
    nullptr, nullptr, nullptr, nullptr, GetPrinterDataFromPort, SetPortTimeOuts,
    nullptr, nullptr, nullptr};

}  // namespace

std::vector<std::u16string> UsbStorePorts(std::string* problem) {
    std::vector<std::u16string> ports;
    try {
        for (const auto& device : usb::LoadStore().devices) {
            if (device.printer) ports.push_back(device.printer->portName);
        }
    } catch (const std::runtime_error& e) {
        *problem = e.what();
    }
    return ports;
}

win::MONITOR* UsbPortMonitor() { return &kTable; }

}  // namespace qz::spooler
