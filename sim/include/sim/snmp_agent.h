// The printer's SNMP agent: answers a v2c GET of its IEEE 1284 device id
// (the printer port monitor object, instance 1) over UDP, checks every
// datagram strictly and records each breach. One thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/codec.h"
#include "sim/usb_device.h"

namespace qzsim {

inline constexpr char kDeviceIdObject[] = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";

namespace rule {
inline constexpr const char* kSnmpEncoding = "snmp-encoding";  // not a well-formed message
inline constexpr const char* kSnmpVersion = "snmp-version";    // not v2c
inline constexpr const char* kSnmpPdu = "snmp-pdu";            // not a GET
inline constexpr const char* kSnmpBindings = "snmp-bindings";  // not the one object with NULL
}  // namespace rule

// What goes wrong with the answer; all off: the device id as OCTET STRING.
struct SnmpSwitches {
    bool noAnswer = false;
    bool noSuchObject = false;
    bool noSuchInstance = false;
    bool integerValue = false;
    bool errorStatus5 = false;      // error-status 5 (genErr) with a valid binding
    bool wrongIdFirst = false;      // a response with another request id first
    bool malformedFirst = false;    // a datagram that is no message first
};

class SnmpAgent {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 161;  // 0: any free port (see Port)
        std::string community = "public";
        std::string deviceId = kDefaultDeviceId;
    };

    explicit SnmpAgent(Options options);
    ~SnmpAgent();
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Binds and serves; throws std::system_error when the socket cannot be bound.
    void Start();
    void Stop();
    std::uint16_t Port() const { return port_; }

    void SetSwitches(const SnmpSwitches& switches);
    void SetDeviceId(std::string id);

    // The community of every datagram that decoded, in order.
    std::vector<std::string> Communities() const;
    std::size_t Requests() const;
    std::vector<Violation> TakeViolations();

private:
    void Serve();

    Options options_;
    int fd_ = -1;
    int stop_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    SnmpSwitches switches_;
    std::vector<std::string> communities_;
    std::size_t requests_ = 0;
    std::vector<Violation> violations_;
};

}  // namespace qzsim
