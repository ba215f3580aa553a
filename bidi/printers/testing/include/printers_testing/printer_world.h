// A machine with printers for the printer helpers' tests: a fresh machine
// root, drivers and ports made on demand, printers from a table with their
// "KsHepCheck" answers stored as printer data, the caller's administrator
// right, the host table and the echo table, and a simulator on a loopback
// address of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"
#include "sim/simulator.h"

namespace printers_testing {

using Bytes = std::vector<std::uint8_t>;

struct WorldPrinter {
    std::u16string name;
    std::u16string driver;
    // An existing port ("FILE:"), a local port made on first use ("USB001"),
    // or, with `host`, a standard TCP/IP port of that host.
    std::u16string port;
    std::u16string host;
    // Stored as the printer's "KsHepCheck" data; nullopt: none stored (the
    // question then goes to the driver's language monitor, of which the
    // world's drivers have none).
    std::optional<Bytes> ksHepCheck;
};

class PrinterWorld {
public:
    PrinterWorld();
    ~PrinterWorld();
    PrinterWorld(const PrinterWorld&) = delete;
    PrinterWorld& operator=(const PrinterWorld&) = delete;

    void Add(const WorldPrinter& printer);
    void Add(const std::vector<WorldPrinter>& printers);

    // The caller's administrator right (off at first).
    void SetAdministrator(bool administrator);

    // Addresses that answer an echo, each after its delay; every other
    // address stays silent. Replaces the previous table.
    void SetEchoes(std::vector<qz::net::EchoAnswer> answers);
    // Host names of the world; a name listed without addresses does not
    // resolve. Replaces the previous table.
    void SetHosts(std::vector<qz::net::HostEntry> hosts);

    // A simulator on a loopback address of its own, started on first use;
    // its address answers echoes unless SetEchoes says otherwise later.
    qzsim::Simulator& Simulator();
    const std::string& SimulatorAddress();

    // The jobs delivered to a local port, oldest first: each job's bytes.
    static std::vector<Bytes> PortJobs(const std::u16string& port);
    // The jobs of a queue in the spooler right now.
    static std::vector<win::JOB_INFO_2W> QueueJobs(const std::u16string& queue);

private:
    void EnsureDriver(const std::u16string& driver);
    void EnsurePort(const WorldPrinter& printer);

    qz::testing::TempRoot root_;
    std::vector<std::u16string> drivers_;
    std::unique_ptr<qzsim::Simulator> sim_;
    std::string simAddress_;
    std::vector<qz::net::EchoAnswer> echoes_;
};

// IPv4 in network byte order of a dotted text.
std::uint32_t Ipv4(const char* dotted);

}  // namespace printers_testing
