// The printer as a USB printing device: the device side of the usb layer's
// endpoint. Everything written to it (OUT) is one byte stream, parsed as it
// comes: requests ('C') are checked and answered by the simulator's state
// into the IN queue, which lives as long as the device (answers wait there
// for whichever connection reads next); print jobs ('P') are walked record
// by record and stored; the language monitor's status requests ('D') get
// the status frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/usb.h"
#include "sim/codec.h"

namespace qzsim {

class Simulator;

inline constexpr char kDefaultDeviceId[] = "MFG:Kestova;CMD:HEP;MDL:QZK-8n;CLS:PRINTER;";

// Names of the rules the OUT stream can break (besides the job rules).
namespace rule {
inline constexpr const char* kUsbLeadIn = "usb-lead-in";          // zeros before a request
inline constexpr const char* kUsbStray = "usb-stray-byte";        // outside any job
inline constexpr const char* kUsbJobType = "usb-job-type";        // neither 'C', 'P' nor 'D'
inline constexpr const char* kStatusRequest = "status-request";   // the 26 bytes differ
inline constexpr const char* kUsbRecordLength = "usb-record-length";  // a record longer than allowed
}  // namespace rule

struct UsbSwitches {
    enum class EmptyRead { Nak, Zlp };
    EmptyRead emptyRead = EmptyRead::Nak;  // a read with nothing queued: silence, or a zero-length packet
    std::uint32_t readCap = 0;             // bytes per read at most; 0: as asked
    bool readError = false;                // every read fails
    bool dropAnswers = false;              // requests are checked and recorded, not answered
    bool statusPrelude = false;            // other frames before the status frame
    std::array<std::uint8_t, 7> statusBytes{};
};

struct UsbStatusRequest {
    std::uint8_t requestByte = 0;  // 0 status, 1 statistics, 5 version
    std::size_t offset = 0;        // in the OUT stream
};

struct UsbPrintJob {
    std::vector<std::uint8_t> raw;  // from the start command to the end command
    std::vector<Item> records;
    std::size_t leadZeros = 0;
    std::size_t trailZeros = 0;     // grows until the next job starts
};

class UsbPrinterDevice final : public qz::usb::EndpointServer::Device {
public:
    // Serves `socketPath` (see qz::usb::EndpointPath) until destroyed;
    // requests are answered from `sim`, which must outlive the device.
    // Throws std::system_error when the socket cannot be bound.
    UsbPrinterDevice(Simulator& sim, std::filesystem::path socketPath,
                     std::string deviceId = kDefaultDeviceId);
    ~UsbPrinterDevice() override;
    UsbPrinterDevice(const UsbPrinterDevice&) = delete;
    UsbPrinterDevice& operator=(const UsbPrinterDevice&) = delete;

    void SetSwitches(const UsbSwitches& switches);
    void SetDeviceId(std::string id);
    // The device stops answering, as one whose firmware hangs (see
    // qz::usb::EndpointServer::Stall).
    void Stall(std::size_t replyBytes = 0);

    // Bytes for the next reads, as if the device had queued them.
    void QueueIn(std::span<const std::uint8_t> bytes);
    std::size_t QueuedIn() const;

    // The sizes reads asked for, in order; the status requests and the
    // print jobs: each the latest as many as the simulator's history keeps.
    std::vector<std::uint32_t> ReadSizes() const;
    std::vector<UsbStatusRequest> StatusRequests() const;
    std::vector<UsbPrintJob> PrintJobs() const;
    // OUT bytes received in all.
    std::size_t OutBytes() const;

    // qz::usb::EndpointServer::Device
    OutResult Out(std::span<const std::uint8_t> data) override;
    std::string DeviceId() override;
    ReadPolicy OnRead(std::uint32_t max) override;

private:
    struct Parser;
    // What an answer that comes after a stall reaches: this device while it
    // lives.
    struct Door {
        std::mutex mutex;
        UsbPrinterDevice* device = nullptr;
    };

    // An answer the printer gives when it wakes from a stall.
    void AnswerLater(std::vector<std::uint8_t> answer);

    Simulator& sim_;
    std::shared_ptr<Door> door_ = std::make_shared<Door>();
    mutable std::mutex mutex_;
    std::string deviceId_;
    UsbSwitches switches_;
    std::deque<std::uint32_t> readSizes_;
    std::deque<UsbStatusRequest> statusRequests_;
    std::deque<UsbPrintJob> printJobs_;
    std::unique_ptr<Parser> parser_;
    std::unique_ptr<qz::usb::EndpointServer> endpoint_;
};

}  // namespace qzsim
