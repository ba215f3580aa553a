// The USB transport: a request goes to the printer as a RAW job of its own
// queue (through the language monitor and the USB port monitor), the answer
// is read straight from the USB printing device. A named mutex per device
// keeps two programs of the session off one printer, and a look at the queue
// keeps a request out of a print job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bidi/ports.h"
#include "bidi/printer.h"
#include "platform/sync.h"
#include "platform/usb.h"

namespace QzBidi::communications::win {

// The mutex of a device: this prefix and the instance id with every
// backslash turned into an underscore, in the session's namespace.
inline constexpr char16_t kUsbMutexPrefix[] = u"qzbidi_";
std::u16string UsbMutexName(const std::u16string& instanceId);

// Job states that make the queue busy: spooling, printing, printed,
// restarting, complete.
inline constexpr std::uint32_t kBusyJobStatus = 0x1898;
// The request's spooler document.
inline constexpr char16_t kRequestDocumentName[] = u"QZK5 Realtime Status";
inline constexpr char16_t kRequestDataType[] = u"RAW";
// How long a written request may stay queued, and the poll period (clock
// milliseconds); one read's limit.
inline constexpr std::uint64_t kRequestJobLimitMs = 120'000;
inline constexpr std::uint64_t kJobPollMs = 1'000;
inline constexpr std::uint32_t kUsbReadTimeoutMs = 5'000;
inline constexpr std::uint32_t kMutexWaitMs = 1'000;

// The state of one stream: the device's mutex, the printer and its device
// opened for reading, and whether this stream owns the mutex.
class UsbPort {
public:
    // Opens printer, device and mutex and takes the mutex; a mutex that is
    // not obtained in time throws UsbPortBusyException after writing
    // "Mutex already locked" to standard error.
    explicit UsbPort(const std::u16string& queueName);
    ~UsbPort();
    UsbPort(const UsbPort&) = delete;
    UsbPort& operator=(const UsbPort&) = delete;

    // Sends the request as a spooler job and waits for it to leave the
    // queue. False when the spooler refused the document, the page or the
    // bytes (the job is then removed); a busy queue throws
    // UsbPortBusyException; a job the spooler failed is deleted at once and
    // throws ErrorFromWin32 of a device gone (offline) or failing; a job
    // still queued after the limit is deleted and throws TimeoutException.
    // The spooler's delivery (in this thread) is bounded by the exchange's
    // progress time-out: a job whose delivery moves no byte for that long
    // is deleted, and throws TimeoutException "Timeout: job was not
    // completed" when it was being sent (the printer may have taken it),
    // UsbPortBusyException when it was still waiting for the port behind
    // another job.
    bool Write(const void* data, std::uint32_t length);
    // One read from the device: the count (0 allowed) with `received` set;
    // nothing in time throws Error 1005, a failure Error 1010.
    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received);

private:
    class MutexHandle {
    public:
        ~MutexHandle();
        ::win::HANDLE handle = nullptr;
    };

    SpoolerHandle printer_;
    std::unique_ptr<qz::usb::DeviceFile> device_;
    MutexHandle mutex_;
    bool owned_ = false;
};

class UsbStream final : public Stream {
public:
    explicit UsbStream(const std::u16string& queueName) : port_(queueName) {}
    bool Write(const void* data, std::uint32_t length) override { return port_.Write(data, length); }
    std::size_t Read(std::uint8_t* first, std::uint8_t* last, bool& received) override {
        return port_.Read(first, last, received);
    }

private:
    UsbPort port_;
};

class UsbConnector final : public Connector {
public:
    explicit UsbConnector(std::u16string queueName) : queueName_(std::move(queueName)) {}

    // Offline (1003) when the device is absent; else the spooler's
    // bidirectional answer.
    std::string GetDeviceId() override;
    std::unique_ptr<Stream> OpenUsbStream() override;
    // Throws std::logic_error.
    std::unique_ptr<Stream> OpenNetworkStream(std::uint16_t port) override;
    // Whether the queue's USB device is present.
    bool IsConnected() override;
    ProtocolType GetProtocolType() override { return ProtocolType::Usb; }
    // The packet size of the device's IN endpoint; 0 when the hub walk does
    // not find it.
    std::size_t GetReadBufferSize() override;

private:
    std::u16string queueName_;
};

}  // namespace QzBidi::communications::win
