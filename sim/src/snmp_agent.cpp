/*
 * Answers SNMP queries for one object, the device id, on a UDP port, and notes each way a query
 * breaks the rules. Start binds the socket and starts a thread in Serve, which polls the socket
 * and an eventfd; Stop writes the eventfd to end that thread, then closes both descriptors. For
 * each datagram Serve counts it, records its community and violations, and answers a valid v2c GET
 * for the object under the right community, with the switches from SetSwitches shaping the answer.
 * mutex_ guards the switches, the device id, the counters and the violations the other methods
 * read.
 */
#include "sim/snmp_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "snmp_ber.h"

namespace qzsim {

namespace {
// The version field's value for SNMPv2c, the only version answered.
constexpr std::int32_t kVersion2c = 1;
// The SNMP error status genErr.
constexpr std::int32_t kGenErr = 5;
}  // namespace

SnmpAgent::SnmpAgent(Options options) : options_(std::move(options)) {}

SnmpAgent::~SnmpAgent() { Stop(); }

void SnmpAgent::Start() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "snmp socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    int error = 0;
    if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1) {
        error = EINVAL;
    } else if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(error, std::generic_category(),
                                "snmp on " + options_.address + ":" + std::to_string(options_.port));
    }
    // port_ holds the port actually bound, which the system picks when options_.port is 0.
    socklen_t length = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
    port_ = ntohs(addr.sin_port);
    // Written by Stop to wake the poll in Serve.
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Serve(); });
}

void SnmpAgent::Stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // Any write makes the eventfd readable, which Serve takes as the signal to return.
        [[maybe_unused]] ssize_t n = ::write(stop_, &one, sizeof one);
        thread_.join();
    }
    // Closing after the join keeps Serve from polling a closed descriptor. Afterwards both are -1
    // and the thread is not joinable, so a second Stop, as from the destructor, does nothing.
    if (fd_ >= 0) ::close(fd_);
    if (stop_ >= 0) ::close(stop_);
    fd_ = stop_ = -1;
}

void SnmpAgent::SetSwitches(const SnmpSwitches& switches) {
    std::lock_guard lock(mutex_);
    switches_ = switches;
}

void SnmpAgent::SetDeviceId(std::string id) {
    std::lock_guard lock(mutex_);
    options_.deviceId = std::move(id);
}

std::vector<std::string> SnmpAgent::Communities() const {
    std::lock_guard lock(mutex_);
    // A copy; every decoded datagram adds its community, answered or not, repeats included.
    return communities_;
}

std::size_t SnmpAgent::Requests() const {
    std::lock_guard lock(mutex_);
    // Counts every datagram received, undecodable ones too.
    return requests_;
}

std::vector<Violation> SnmpAgent::TakeViolations() {
    std::lock_guard lock(mutex_);
    std::vector<Violation> out;
    out.swap(violations_);
    return out;
}

void SnmpAgent::Serve() {
    const auto object = snmp::ParseOid(kDeviceIdObject);
    // Room for the largest UDP datagram, so none is cut short.
    std::vector<std::uint8_t> datagram(65535);
    for (;;) {
        pollfd polls[2] = {{stop_, POLLIN, 0}, {fd_, POLLIN, 0}};
        if (::poll(polls, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the eventfd, an error too, ends the loop.
        if (polls[0].revents) return;
        if (!(polls[1].revents & POLLIN)) continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t got = ::recvfrom(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                                       &peerLength);
        if (got < 0) continue;
        auto send = [&](const std::vector<std::uint8_t>& bytes) {
            ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), peerLength);
        };

        // Held from decoding until the answer is built; sending runs unlocked, from a copy of the
        // switches.
        std::unique_lock lock(mutex_);
        ++requests_;
        const auto message = snmp::Decode({datagram.data(), static_cast<std::size_t>(got)});
        // An undecodable datagram gets one violation and no answer, and its community is not
        // recorded.
        if (!message) {
            violations_.push_back({rule::kSnmpEncoding, 0});
            continue;
        }
        communities_.push_back(message->community);
        bool valid = true;
        if (message->version != kVersion2c) {
            violations_.push_back({rule::kSnmpVersion, 0});
            valid = false;
        }
        if (message->pduType != snmp::kGetRequest) {
            violations_.push_back({rule::kSnmpPdu, 0});
            valid = false;
        }
        // Exactly one binding passes: the device id object with an empty NULL value.
        if (message->bindings.size() != 1 || message->bindings[0].oid != *object ||
            message->bindings[0].valueTag != snmp::kNull || !message->bindings[0].value.empty()) {
            violations_.push_back({rule::kSnmpBindings, 0});
            valid = false;
        }
        // A wrong community is not answered, as agents do.
        if (!valid || message->community != options_.community || switches_.noAnswer) continue;

        snmp::Message answer;
        answer.version = kVersion2c;
        answer.community = message->community;
        answer.pduType = snmp::kResponse;
        answer.requestId = message->requestId;
        snmp::Binding binding{*object, snmp::kOctetString,
                              std::vector<std::uint8_t>(options_.deviceId.begin(), options_.deviceId.end())};
        // The first switch set wins: noSuchObject, then noSuchInstance, then integerValue; with
        // none set the value is the device id as an octet string.
        if (switches_.noSuchObject) {
            binding.valueTag = snmp::kNoSuchObject;
            binding.value.clear();
        } else if (switches_.noSuchInstance) {
            binding.valueTag = snmp::kNoSuchInstance;
            binding.value.clear();
        } else if (switches_.integerValue) {
            binding.valueTag = snmp::kInteger;
            binding.value = {0x07};
        }
        if (switches_.errorStatus5) {
            answer.errorStatus = kGenErr;
            answer.errorIndex = 1;
        }
        answer.bindings.push_back(std::move(binding));
        const SnmpSwitches switches = switches_;
        lock.unlock();

        // A fixed malformed datagram, then a reply with another request id, then the answer: one
        // query can bring up to three datagrams.
        if (switches.malformedFirst) send({0x30, 0x84, 0xFF, 0x00, 0x01, 0x02});
        if (switches.wrongIdFirst) {
            snmp::Message other = answer;
            // XOR with a nonzero constant always changes the id.
            other.requestId = answer.requestId ^ 0x5A5A;
            send(snmp::Encode(other));
        }
        send(snmp::Encode(answer));
    }
}

}  // namespace qzsim
