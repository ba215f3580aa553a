// USB devices of the emulated machine: the device store, the device
// installation (SetupAPI) subset and the hub control codes that answer from
// it, and the printing devices' endpoints.
//
// The store is $QZ_ROOT/usb/devices.json (format below). Each USB printing
// device has an endpoint: a Unix stream socket in $QZ_ROOT/usb/ (the folder
// is the owner's only), served by the device side (EndpointServer, used by
// the test kit's FakeUsbDevice and by the printer simulator) and opened by
// DeviceFile. Socket paths longer than 107 bytes are reached through
// /proc/self/fd/<folder descriptor>/<name>.
//
// devices.json:
//   { "controllers": [ { "path": "\\\\?\\pci#...", "root_hub": "USB#ROOT_HUB30#1" } ],
//     "hubs": [ { "name": "USB#ROOT_HUB30#1",
//                 "ports": [ null, { "device": "USB\\VID_1A2B&PID_0001\\S1" },
//                            { "hub": "USB#HUB#2" } ] } ],
//     "devices": [ { "instance_id": "USB\\VID_1A2B&PID_0001\\S1",
//                    "vid": 6699, "pid": 1, "serial": "S1",
//                    "language_ids": [1033], "present": true,
//                    "pipes": [ { "address": 129, "max_packet": 512 },
//                               { "address": 2, "max_packet": 512 } ],
//                    "printer": { "port_name": "USB001",
//                                 "interface_path": "\\\\?\\usb#vid_1a2b&pid_0001#s1#{28d78fad-...}",
//                                 "endpoint": "USB001.sock" },
//                    "no_parent": false, "is_present_type": 17 } ] }
// A hub's port list gives its port count; a port holds nothing (null), a
// device or a hub. "printer", "no_parent" and "is_present_type" (the
// property type reported for IsPresent in place of BOOLEAN) are optional.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/fileops.h"
#include "platform/winerror.h"
#include "win/handle.h"
#include "win/setupapi.h"
#include "win/usbioctl.h"

namespace qz::usb {

struct Pipe {
    std::uint8_t address = 0;  // bit 7: IN
    std::uint16_t maxPacket = 0;
    std::uint8_t attributes = 2;  // bulk
    std::uint8_t interval = 0;
};

struct PrinterNode {
    std::u16string portName;       // the custom property "PortName", e.g. USB001
    std::u16string interfacePath;  // the USB printing interface's device path
    std::string endpoint;          // socket file name in StoreDir()
};

struct Device {
    std::u16string instanceId;  // USB\VID_vvvv&PID_pppp\serial
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::u16string serial;      // empty: no serial-number string
    std::vector<std::uint16_t> languageIds;
    bool present = true;
    std::vector<Pipe> pipes;
    std::optional<PrinterNode> printer;
    bool noParent = false;                         // the printer node has no Parent
    std::optional<win::DEVPROPTYPE> isPresentType; // IsPresent reported with this type
};

struct HubPort {
    enum class Kind { Empty, Device, Hub } kind = Kind::Empty;
    std::u16string target;  // device instance id or hub name
};

struct Hub {
    std::u16string name;
    std::vector<HubPort> ports;  // port i + 1
};

struct Controller {
    std::u16string path;     // host-controller interface path
    std::u16string rootHub;  // a hub name
};

struct Store {
    std::vector<Controller> controllers;
    std::vector<Hub> hubs;
    std::vector<Device> devices;

    // The device with exactly this instance id; the hub of this name
    // (without regard to case, as hub files are opened). nullptr: none.
    const Device* FindDevice(std::u16string_view instanceId) const;
    const Hub* FindHub(std::u16string_view name) const;
};

// $QZ_ROOT/usb, owner-only (0700): made so when missing, tightened when not.
std::filesystem::path StoreDir();

// Reads the store: a missing file is an empty store; a file that cannot be
// read or is not a valid store throws std::runtime_error whose words name
// the file and the fault.
Store LoadStore();
// Writes the store (temporary file and rename).
void SaveStore(const Store& store);
// JSON text of a store and back (throws std::runtime_error as LoadStore).
std::string StoreToJson(const Store& store);
Store StoreFromJson(std::string_view json);

// The endpoint socket path of a printing device, in StoreDir().
std::filesystem::path EndpointPath(const PrinterNode& printer);

// Endpoint protocol (over a Unix stream socket, any number of connections):
//   request: opcode (1 byte), BE32 length, data
//   reply:   status (1 byte), BE32 length, data
// 'W' data        -> BE32 count the device accepted
// 'R' BE32 max    -> 1..max bytes once any are queued; empty at once for a
//                    zero-length packet; no reply while the device has
//                    nothing
// 'C'             -> answers the pending 'R' of this connection (empty when
//                    unanswered), then acknowledges with an empty reply
// 'I'             -> BE16 length counting itself, then the device id
// A request the device reads after its sender closed the connection was
// abandoned (a cancelled transfer): the device drops it, and the rest.
enum : std::uint8_t {
    kOpWrite = 'W',
    kOpRead = 'R',
    kOpCancel = 'C',
    kOpDeviceId = 'I',
};
enum : std::uint8_t {
    kStatusOk = 0,
    kStatusGone = 1,
    kStatusIoError = 2,
};

// The device side of one endpoint.
class EndpointServer {
public:
    // What the endpoint asks of the device it serves. Called on the
    // endpoint's connection threads, possibly at the same time.
    class Device {
    public:
        virtual ~Device() = default;
        // An OUT transfer. Returns the reply status and the count accepted;
        // may block (an acknowledgement held back).
        struct OutResult {
            std::uint8_t status = kStatusOk;
            std::uint32_t accepted = 0;
        };
        virtual OutResult Out(std::span<const std::uint8_t> data) = 0;
        // The IEEE 1284 device id text.
        virtual std::string DeviceId() = 0;
        // How one read asking for up to `max` bytes is served (called once
        // per read request). The default: up to `max` queued bytes, the read
        // waiting while nothing is queued.
        struct ReadPolicy {
            std::uint32_t cap = 0;             // at most this many bytes; 0: no cap
            bool zeroLengthWhenEmpty = false;  // nothing queued: a zero-length packet at once
            bool fail = false;                 // the read fails (kStatusIoError)
        };
        virtual ReadPolicy OnRead(std::uint32_t max) {
            (void)max;
            return {};
        }
    };

    // Binds `socketPath` (replacing a stale socket file), owner-only, and
    // serves it until destroyed or unplugged, then removes it unless the
    // path names another server's socket by then. Throws std::system_error
    // when the socket cannot be bound; EADDRINUSE when a live server answers
    // on the path.
    EndpointServer(std::filesystem::path socketPath, Device& device);
    ~EndpointServer();
    EndpointServer(const EndpointServer&) = delete;
    EndpointServer& operator=(const EndpointServer&) = delete;

    // IN data for the reads: bytes, or one zero-length packet.
    void QueueIn(std::span<const std::uint8_t> data);
    void QueueZeroLengthPacket();
    // Bytes queued and not yet read.
    std::size_t QueuedIn() const;

    // The device goes away: pending and later requests are answered "gone",
    // every connection is closed and the socket file removed, so new opens
    // fail. Blocked Out calls are the device's own to end.
    void Unplug();

    // The device stops answering, as one whose firmware hangs: requests are
    // still taken, but on each connection the next answer stops after
    // `replyBytes` bytes of its frame (0: none) and nothing follows.
    void Stall(std::size_t replyBytes = 0);

    // The device reads and answers nothing until Thaw, as a printer whose
    // process is stopped: requests wait unread in their connections (and
    // those whose senders closed meanwhile are dropped when it reads again).
    void Freeze();
    void Thaw();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// How long a device may take over what it answers at once (the device id, a
// cancelled read) and over the rest of an answer it has begun, in
// milliseconds, scaled by the time scale. A device that lets this pass has
// stopped: its connection is given up.
inline constexpr std::uint32_t kAnswerTimeoutMs = 5'000;

// The client side: one connection to a printing device's endpoint. Any
// number may be open on one device at the same time.
//
// A device that stops answering (kAnswerTimeoutMs) ends the call with
// WAIT_TIMEOUT and the connection: every later call on it fails with
// ERROR_IO_DEVICE.
class DeviceFile {
public:
    struct Result {
        std::uint32_t error = 0;  // 0, win::WAIT_TIMEOUT (reads), or a Win32 error
        std::size_t count = 0;
    };

    // Opens the device whose printer node has `interfacePath` (compared
    // without regard to case). Errors: ERROR_FILE_NOT_FOUND no such
    // interface; ERROR_DEVICE_NOT_CONNECTED the device is absent or its
    // endpoint does not answer. *error is set in every case.
    static std::unique_ptr<DeviceFile> Open(std::u16string_view interfacePath,
                                            std::uint32_t* error);
    ~DeviceFile();
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;

    // Sends the bytes as one OUT transfer and waits for the device's
    // acknowledgement (a busy device holds it back), at most `milliseconds`
    // (win::INFINITE: without limit; not scaled): the count it accepted.
    // An acknowledgement that does not come in time leaves the transfer
    // pending: ERROR_IO_PENDING, nothing counted. The next Write on the
    // connection sends nothing but waits for that acknowledgement again and
    // reports its count (at most the size of its own data, which begins with
    // the pending bytes when the caller writes again from its first unwritten
    // byte); a Read or DeviceId first waits for it within its own limit.
    // Closing the connection abandons the transfer: a device that has not
    // taken it yet never does. Errors: ERROR_DEVICE_NOT_CONNECTED
    // (unplugged), ERROR_IO_DEVICE, WAIT_TIMEOUT (the acknowledgement stopped
    // halfway).
    Result Write(std::span<const std::uint8_t> data, std::uint32_t milliseconds = win::INFINITE);

    // Reads up to buffer.size() bytes, waiting at most `milliseconds`
    // (win::INFINITE: without limit; scaled by the time scale). A
    // zero-length packet completes with count 0. Nothing in time: the read
    // is cancelled, error WAIT_TIMEOUT (258); data that raced the
    // cancellation is dropped. An answer that stops halfway, or a cancel
    // the device does not answer, stops the connection (WAIT_TIMEOUT).
    // Errors as Write.
    Result Read(std::span<std::uint8_t> buffer, std::uint32_t milliseconds);

    // The device id text (without its length). 0 or an error as Write;
    // no answer within kAnswerTimeoutMs stops the connection (WAIT_TIMEOUT).
    std::uint32_t DeviceId(std::string& id);

private:
    explicit DeviceFile(int fd);
    static int AnswerWait();
    // A wait in milliseconds as poll takes it (-1 for win::INFINITE).
    static int WaitOf(std::uint32_t milliseconds);
    // Waits up to `wait` for the acknowledgement of a pending write, keeping
    // its count: 0 (also with nothing pending), ERROR_IO_PENDING when it did
    // not come, or the error that ended the write.
    std::uint32_t Settle(int wait);
    // Returns `error`; WAIT_TIMEOUT (the device stopped answering) gives
    // the connection up first.
    std::uint32_t Failed(std::uint32_t error);
    int fd_;
    bool stopped_ = false;
    std::optional<std::size_t> pending_;       // bytes of a write not yet acknowledged
    std::optional<std::size_t> acknowledged_;  // its count, once acknowledged
};

}  // namespace qz::usb

namespace win {

struct OVERLAPPED;

// Device information sets.
using HDEVINFO = void*;

inline constexpr DWORD DIGCF_DEFAULT = 0x01;
inline constexpr DWORD DIGCF_PRESENT = 0x02;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x04;
inline constexpr DWORD DIGCF_PROFILE = 0x08;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

// {28D78FAD-5A12-11D1-AE5B-0000F803A8C2}
inline constexpr GUID GUID_DEVINTERFACE_USBPRINT = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
// {3ABF6F2D-71C4-462A-8A92-1E6861E6AF27}
inline constexpr GUID GUID_DEVINTERFACE_USB_HOST_CONTROLLER = {
    0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};

inline constexpr DEVPROPKEY DEVPKEY_Device_Parent = {
    {0x4340A6C5, 0x93FA, 0x4706, {0x97, 0x2C, 0x7B, 0x64, 0x80, 0x08, 0xA5, 0xA7}}, 8};
inline constexpr DEVPROPKEY DEVPKEY_Device_IsPresent = {
    {0x540B947E, 0x8B40, 0x45BC, {0xA8, 0xA2, 0x6A, 0x0B, 0x89, 0x4C, 0xBD, 0xA2}}, 5};
inline constexpr DEVPROPKEY DEVPKEY_Device_InstanceId = {
    {0x78C34FC8, 0x104A, 0x4ACA, {0x9E, 0xA4, 0x52, 0x4D, 0x52, 0x99, 0x6E, 0x57}}, 256};

// A snapshot of the store's devices. Without DIGCF_DEVICEINTERFACE: every
// device node (USB devices and their printer nodes) when DIGCF_ALLCLASSES
// is given, else none. With it: the devices that expose the interface class
// `classGuid` (USB printing interfaces, host controllers) and their
// interfaces, device i exposing interface i. DIGCF_PRESENT leaves out absent
// devices. A store that cannot be read: INVALID_HANDLE_VALUE, ERROR_INVALID_DATA.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const char16_t* enumerator,
                              void* parentWindow, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// Enumeration: past the end FALSE, ERROR_NO_MORE_ITEMS; a cbSize other than
// the record's size: FALSE, ERROR_INVALID_USER_BUFFER.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device,
                                 const GUID* interfaceClass, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* interfaceData);

// The size protocol of every query below: without a buffer (or with one too
// small) FALSE, ERROR_INSUFFICIENT_BUFFER and the needed size in *required.
// The detail record's cbSize must be 8. `device`, when given, receives the
// device that exposes the interface.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                      DWORD detailSize, DWORD* required,
                                      SP_DEVINFO_DATA* device);

// Device properties: Parent (STRING, the USB device of a printer node),
// IsPresent (BOOLEAN), InstanceId (STRING). A property the device lacks:
// FALSE, ERROR_NOT_FOUND. `flags` must be 0 (else ERROR_INVALID_FLAGS).
BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, std::uint8_t* buffer, DWORD bufferSize,
                               DWORD* required, DWORD flags);
// Interface properties: InstanceId, the USB device's instance id.
BOOL SetupDiGetDeviceInterfacePropertyW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                        const DEVPROPKEY* key, DEVPROPTYPE* type,
                                        std::uint8_t* buffer, DWORD bufferSize, DWORD* required,
                                        DWORD flags);
// Custom property "PortName" (REG_SZ) of a printer node; names compare
// without regard to case. Absent: FALSE, ERROR_INVALID_DATA.
BOOL SetupDiGetCustomDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device,
                                     const char16_t* propertyName, DWORD flags,
                                     DWORD* regDataType, std::uint8_t* buffer,
                                     DWORD bufferSize, DWORD* required);

// Files: host-controller interface paths and hubs ("\\.\" + hub name). Any
// other name: INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND. Close with
// CloseHandle.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD OPEN_EXISTING = 3;
// FILE_ATTRIBUTE_NORMAL and the other attributes: platform/fileops.h.
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

HANDLE CreateFileW(const char16_t* name, DWORD access, DWORD shareMode,
                   SECURITY_ATTRIBUTES* attributes, DWORD disposition, DWORD flags,
                   HANDLE templateFile);

// The hub control codes of win/usbioctl.h, input and output in one buffer
// (`in` and `out` may be the same). A code the handle does not answer:
// FALSE, ERROR_NOT_SUPPORTED; a port number out of range: FALSE,
// ERROR_INVALID_PARAMETER; a string the device lacks: FALSE,
// ERROR_GEN_FAILURE; an input or output too small for the fixed part: FALSE,
// ERROR_INSUFFICIENT_BUFFER. A name query whose output holds the fixed part
// but not the name succeeds with the needed size in ActualLength.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                     DWORD outSize, DWORD* returned, OVERLAPPED* overlapped);

}  // namespace win
