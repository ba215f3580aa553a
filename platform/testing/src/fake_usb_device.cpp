/*
 * Simulates a USB printer. The constructor writes the device into the stored USB tree and plugs it
 * into the root hub; when the store has no controller, it first adds one with a four-port root
 * hub. It then starts an endpoint server that calls Out for each OUT transfer. Out records the
 * accepted bytes and counts the transfer, and it can hold the writer until acknowledgements are
 * released. The test thread's getters and waits share that state with it through mutex_ and
 * changed_. IN data, stalls and freezing go straight to the endpoint server.
 */
#include "platform_testing/fake_usb_device.h"

#include <cctype>

#include "platform/text.h"

namespace qz::testing {

namespace {

constexpr char16_t kController[] =
    u"\\\\?\\pci#ven_8086&dev_a36d&subsys_00000000&rev_10#3&11583659&0&a0#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}";
constexpr char16_t kRootHub[] = u"USB#ROOT_HUB30#4&2a5a3b8e&0&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
constexpr std::size_t kRootHubPorts = 4;

// Four hex digits from the low 16 bits, most significant first: 0x04b8 gives "04B8" when `upper`
// is set, "04b8" when not.
std::u16string Hex4(unsigned value, bool upper) {
    const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

// Lower-cases ASCII letters only; every other character passes unchanged.
std::u16string Lower(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

}  // namespace

FakeUsbDevice::FakeUsbDevice() : FakeUsbDevice(Options{}) {}

FakeUsbDevice::FakeUsbDevice(Options options) : options_(std::move(options)) {
    usb::Store store = usb::LoadStore();
    if (store.controllers.empty()) {
        store.controllers.push_back({kController, kRootHub});
        store.hubs.push_back({kRootHub, std::vector<usb::HubPort>(kRootHubPorts)});
    }
    usb::Hub* root = nullptr;
    // Looks for the hub named as the first controller's root hub; when several match, the last one
    // wins.
    for (usb::Hub& hub : store.hubs)
        if (hub.name == store.controllers.front().rootHub) root = &hub;
    // The root pointer is taken after this push_back, so growing store.hubs cannot leave it
    // dangling.
    if (!root) {
        store.hubs.push_back({store.controllers.front().rootHub, std::vector<usb::HubPort>(kRootHubPorts)});
        root = &store.hubs.back();
    }

    // Drops any record with the same instance id, so building the same device twice leaves a
    // single record.
    std::erase_if(store.devices, [&](const usb::Device& d) { return d.instanceId == instanceId(); });
    usb::Device device;
    device.instanceId = instanceId();
    device.vid = options_.vid;
    device.pid = options_.pid;
    device.serial = options_.serial;
    device.languageIds = options_.languageIds;
    device.pipes = options_.pipes;
    device.printer = usb::PrinterNode{options_.portName, interfacePath(),
                                      Utf16ToUtf8(options_.portName) + ".sock"};
    store.devices.push_back(device);

    // A device already on a root-hub port from an earlier run keeps it. Otherwise it takes the
    // first empty port, and with none free a new port is appended, so the hub can grow past four
    // ports.
    bool placed = false;
    for (usb::HubPort& port : root->ports)
        if (port.kind == usb::HubPort::Kind::Device && port.target == device.instanceId) placed = true;
    for (usb::HubPort& port : root->ports)
        if (!placed && port.kind == usb::HubPort::Kind::Empty) {
            port = {usb::HubPort::Kind::Device, device.instanceId};
            placed = true;
        }
    if (!placed) root->ports.push_back({usb::HubPort::Kind::Device, device.instanceId});
    // The store is saved before the endpoint starts, so the tree already lists the device when it
    // first answers.
    usb::SaveStore(store);

    // The endpoint server receives *this as its device, which is how its transfers reach Out.
    endpoint_ = std::make_unique<usb::EndpointServer>(usb::EndpointPath(*device.printer), *this);
}

FakeUsbDevice::~FakeUsbDevice() {
    {
        std::lock_guard lock(mutex_);
        // Clearing the hold and marking the device unplugged wakes any writer blocked in Out,
        // which then returns kStatusGone, so none stays blocked while the endpoint is torn down.
        hold_ = false;
        unplugged_ = true;  // writers held back leave
    }
    changed_.notify_all();
    endpoint_.reset();
}

std::u16string FakeUsbDevice::instanceId() const {
    // For example, vid 0x04B8, pid 0x0202 and serial AB1 give USB\VID_04B8&PID_0202\AB1.
    return u"USB\\VID_" + Hex4(options_.vid, true) + u"&PID_" + Hex4(options_.pid, true) + u"\\" + options_.serial;
}

std::u16string FakeUsbDevice::interfacePath() const {
    // The same ids in lower-case hex, with the serial lower-cased as well.
    return u"\\\\?\\usb#vid_" + Hex4(options_.vid, false) + u"&pid_" + Hex4(options_.pid, false) + u"#" +
           Lower(options_.serial) + u"#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
}

std::vector<std::uint8_t> FakeUsbDevice::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t FakeUsbDevice::outTransfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

bool FakeUsbDevice::WaitForReceived(std::size_t bytes, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Returns false when the limit passes with fewer bytes than asked for.
    return changed_.wait_for(lock, limit, [&] { return received_.size() >= bytes; });
}

void FakeUsbDevice::QueueIn(std::span<const std::uint8_t> data) { endpoint_->QueueIn(data); }

void FakeUsbDevice::QueueIn(std::string_view text) {
    // The text's chars are passed as raw bytes, unconverted.
    endpoint_->QueueIn({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void FakeUsbDevice::QueueZeroLengthPacket() { endpoint_->QueueZeroLengthPacket(); }

std::size_t FakeUsbDevice::QueuedIn() const { return endpoint_->QueuedIn(); }

void FakeUsbDevice::OnOut(std::function<void(std::span<const std::uint8_t>)> handler) {
    std::lock_guard lock(mutex_);
    onOut_ = std::move(handler);
}

void FakeUsbDevice::HoldAcknowledgements() {
    std::lock_guard lock(mutex_);
    hold_ = true;
}

void FakeUsbDevice::ReleaseAcknowledgements() {
    {
        std::lock_guard lock(mutex_);
        hold_ = false;
    }
    changed_.notify_all();
}

bool FakeUsbDevice::WaitForHeldWrite(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return heldWriters_ > 0; });
}

void FakeUsbDevice::LimitAccepted(std::optional<std::uint32_t> count) {
    std::lock_guard lock(mutex_);
    // nullopt removes the limit, so every transfer is accepted whole.
    acceptLimit_ = count;
}

void FakeUsbDevice::Unplug() {
    {
        std::lock_guard lock(mutex_);
        unplugged_ = true;
    }
    changed_.notify_all();
    // The record stays in the store, marked not present, rather than being removed.
    usb::Store store = usb::LoadStore();
    for (usb::Device& d : store.devices)
        if (d.instanceId == instanceId()) d.present = false;
    usb::SaveStore(store);
    endpoint_->Unplug();
}

void FakeUsbDevice::Stall(std::size_t replyBytes) { endpoint_->Stall(replyBytes); }

void FakeUsbDevice::Freeze() { endpoint_->Freeze(); }

void FakeUsbDevice::Thaw() { endpoint_->Thaw(); }

usb::EndpointServer::Device::OutResult FakeUsbDevice::Out(std::span<const std::uint8_t> data) {
    std::function<void(std::span<const std::uint8_t>)> handler;
    std::uint32_t accepted;
    {
        std::unique_lock lock(mutex_);
        if (unplugged_) return {usb::kStatusGone, 0};
        // Only the first `accepted` bytes are recorded and reported as taken: 100 bytes under a
        // limit of 64 record 64. The handler still gets all 100.
        accepted = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), acceptLimit_.value_or(UINT32_MAX)));
        received_.insert(received_.end(), data.begin(), data.begin() + accepted);
        ++transfers_;
        handler = onOut_;
        // Wakes WaitForReceived as soon as the bytes are recorded, before any hold, so a test sees
        // held data already received.
        changed_.notify_all();
        if (hold_) {
            ++heldWriters_;
            // Wakes WaitForHeldWrite once this writer counts as held.
            changed_.notify_all();
            changed_.wait(lock, [&] { return !hold_ || unplugged_; });
            --heldWriters_;
            // A writer released by an unplug reports the device gone, although its bytes were
            // already recorded.
            if (unplugged_) return {usb::kStatusGone, 0};
        }
    }
    // The handler was copied under the lock and runs outside it, so it can call members that take
    // mutex_ without deadlocking.
    if (handler) handler(data);
    return {usb::kStatusOk, accepted};
}

std::string FakeUsbDevice::DeviceId() { return options_.deviceId; }

}  // namespace qz::testing
