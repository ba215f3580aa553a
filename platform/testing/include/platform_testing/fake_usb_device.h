// An emulated USB printing device for tests: an entry in the machine root's
// device store and the device side of its endpoint.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb.h"

namespace qz::testing {

class FakeUsbDevice final : public usb::EndpointServer::Device {
public:
    struct Options {
        std::u16string portName = u"USB001";
        std::uint16_t vid = 0x1A2B;
        std::uint16_t pid = 0x0001;
        std::u16string serial = u"S1";
        std::vector<std::uint16_t> languageIds = {1033};
        std::vector<usb::Pipe> pipes = {{0x81, 512}, {0x02, 512}};
        std::string deviceId = "MFG:Kestova;CMD:HEP;MDL:QZK-8n;";
    };

    // Adds the device (and, in an empty store, a host controller whose root
    // hub has four ports) to $QZ_ROOT/usb/devices.json, on the root hub's
    // first free port, and starts its endpoint.
    FakeUsbDevice();
    explicit FakeUsbDevice(Options options);
    // Stops the endpoint; the store entry stays.
    ~FakeUsbDevice() override;

    std::u16string instanceId() const;    // USB\VID_1A2B&PID_0001\S1
    std::u16string interfacePath() const;
    const std::u16string& portName() const { return options_.portName; }

    // OUT capture: every byte the device accepted, in order, and the number
    // of OUT transfers.
    std::vector<std::uint8_t> received() const;
    std::size_t outTransfers() const;
    // Waits until at least `bytes` were received (false on time-out).
    bool WaitForReceived(std::size_t bytes, std::chrono::milliseconds limit) const;

    // Scripted IN: bytes for the next reads, or a zero-length packet. With
    // nothing queued the device stays silent.
    void QueueIn(std::span<const std::uint8_t> data);
    void QueueIn(std::string_view text);
    void QueueZeroLengthPacket();
    // IN bytes queued and not yet read.
    std::size_t QueuedIn() const;
    // Called with each OUT transfer, after it was captured (for answers
    // that depend on what was sent).
    void OnOut(std::function<void(std::span<const std::uint8_t>)> handler);

    // While held, an OUT transfer is captured but its acknowledgement waits
    // (the writer blocks) until Release or Unplug.
    void HoldAcknowledgements();
    void ReleaseAcknowledgements();
    // Waits until an OUT transfer is waiting for its acknowledgement.
    bool WaitForHeldWrite(std::chrono::milliseconds limit) const;

    // Accepts only `count` bytes of each later OUT transfer (a short write);
    // nullopt accepts all.
    void LimitAccepted(std::optional<std::uint32_t> count);

    // The device goes away: marked absent in the store, its endpoint closed;
    // writers held back are answered "gone".
    void Unplug();

    // The device stops answering but keeps its connections, as a printer
    // whose firmware hangs: each connection's next answer stops after
    // `replyBytes` bytes of its frame (0: none). Writes are still captured.
    void Stall(std::size_t replyBytes = 0);

    // The device reads nothing until Thaw, as a printer whose process is
    // stopped (usb::EndpointServer::Freeze).
    void Freeze();
    void Thaw();

    // EndpointServer::Device
    OutResult Out(std::span<const std::uint8_t> data) override;
    std::string DeviceId() override;

private:
    Options options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::uint8_t> received_;
    std::size_t transfers_ = 0;
    bool hold_ = false;
    bool unplugged_ = false;
    std::size_t heldWriters_ = 0;
    std::optional<std::uint32_t> acceptLimit_;
    std::function<void(std::span<const std::uint8_t>)> onOut_;
    std::unique_ptr<usb::EndpointServer> endpoint_;
};

}  // namespace qz::testing
