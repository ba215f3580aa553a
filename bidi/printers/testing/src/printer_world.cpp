/*
 * Builds a per-test printer environment on the fake spooler: drivers, ports and queues are added
 * on demand, and the elevation flag and the fake echo and host tables are reset when a world is
 * made and again when it ends. A simulator is started lazily on a free loopback address. Add runs
 * EnsureDriver and EnsurePort before creating the queue, then may store KsHepCheck data while
 * elevated. echoes_ holds the test's ping answers so that Simulator can append its own address and
 * reinstall the whole table. PortJobs and QueueJobs read back what the spooler delivered or still
 * holds.
 */
#include "printers_testing/printer_world.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/root.h"
#include "win/regtypes.h"
#include "platform/text.h"

namespace printers_testing {

namespace admin = qz::spooler::admin;

PrinterWorld::PrinterWorld() {
    // Each world starts non-elevated with empty echo and host tables, so answers set in one test
    // do not leak into the next.
    qz::SetElevated(false);
    qz::net::SetEchoTable(std::vector<qz::net::EchoAnswer>{});
    qz::net::SetHostTable({});
}

PrinterWorld::~PrinterWorld() {
    if (sim_) {
        // Violations are taken only after Stop, so any raised during shutdown are included; each
        // one becomes a non-fatal test failure.
        sim_->Stop();
        for (const qzsim::Violation& v : sim_->TakeViolations()) {
            ADD_FAILURE() << "simulator violation " << v.name << " at " << v.offset;
        }
    }
    admin::ClearFaultRules();
    qz::net::SetEchoTable(std::nullopt);
    qz::net::SetHostTable({});
    qz::SetElevated(false);
}

void PrinterWorld::EnsureDriver(const std::u16string& driver) {
    // drivers_ remembers the drivers this world added, so several printers sharing a driver add it
    // only once.
    if (std::find(drivers_.begin(), drivers_.end(), driver) != drivers_.end()) return;
    admin::DriverEntry entry;
    entry.name = driver;
    entry.dataFile = u"data.gpd";
    entry.renderPlugin = u"render.dll";
    entry.uiPlugin = u"ui.dll";
    // ASSERT_EQ returns from this void function on failure, so a driver that failed to add is not
    // recorded.
    ASSERT_EQ(admin::AddDriver(entry), 0u) << qz::Utf16ToUtf8(driver);
    drivers_.push_back(driver);
}

void PrinterWorld::EnsurePort(const WorldPrinter& printer) {
    std::vector<win::PORT_INFO_2W> existing;
    ASSERT_TRUE(win::EnumPortsW(nullptr, 2, &existing));
    // A port the spooler already lists is reused, so printers sharing a port create it once.
    for (const win::PORT_INFO_2W& port : existing) {
        if (port.pPortName == printer.port) return;
    }
    const std::uint32_t error = printer.host.empty() && printer.port.rfind(u"IP_", 0) != 0
                                    ? admin::AddLocalPort(printer.port)
                                    : admin::AddTcpPort(printer.port, printer.host);
    ASSERT_EQ(error, 0u) << qz::Utf16ToUtf8(printer.port);
}

void PrinterWorld::Add(const WorldPrinter& printer) {
    EnsureDriver(printer.driver);
    EnsurePort(printer);
    ASSERT_EQ(admin::AddPrinter(printer.name, printer.driver, printer.port), 0u) << qz::Utf16ToUtf8(printer.name);
    // Without KsHepCheck data the queue stays as added; an empty vector still writes a zero-length
    // value.
    if (!printer.ksHepCheck) return;
    // The printer is opened with full access while elevated, which the data write needs.
    qz::ElevatedScope elevated(true);
    win::PRINTER_DEFAULTSW defaults;
    defaults.DesiredAccess = win::PRINTER_ALL_ACCESS;
    win::HANDLE handle = nullptr;
    ASSERT_TRUE(win::OpenPrinterW(printer.name.c_str(), &handle, &defaults));
    const Bytes& value = *printer.ksHepCheck;
    EXPECT_EQ(win::SetPrinterDataW(handle, u"KsHepCheck", win::REG_BINARY, value.data(),
                                   static_cast<win::DWORD>(value.size())),
              0u);
    win::ClosePrinter(handle);
}

void PrinterWorld::Add(const std::vector<WorldPrinter>& printers) {
    for (const WorldPrinter& p : printers) Add(p);
}

void PrinterWorld::SetAdministrator(bool administrator) { qz::SetElevated(administrator); }

void PrinterWorld::SetEchoes(std::vector<qz::net::EchoAnswer> answers) {
    // A copy is kept so Simulator can later add its own address to the same table.
    echoes_ = answers;
    qz::net::SetEchoTable(std::move(answers));
}

void PrinterWorld::SetHosts(std::vector<qz::net::HostEntry> hosts) { qz::net::SetHostTable(std::move(hosts)); }

qzsim::Simulator& PrinterWorld::Simulator() {
    if (sim_) return *sim_;
    // Up to 64 addresses are tried; only EADDRINUSE moves on to the next address, and any other
    // start error propagates.
    for (int attempt = 0; attempt < 64 && !sim_; ++attempt) {
        qzsim::Simulator::Options options;
        options.address = qzsim::NextTestAddress();
        options.rawPort = 0;
        auto sim = std::make_unique<qzsim::Simulator>(options);
        try {
            sim->Start();
        } catch (const std::system_error& e) {
            if (e.code().value() == EADDRINUSE) continue;
            throw;
        }
        simAddress_ = options.address;
        sim_ = std::move(sim);
    }
    if (!sim_) throw std::runtime_error("no free loopback address for the simulator");
    // The simulator's address answers pings at once; it is appended to echoes_ so that answers set
    // earlier through SetEchoes stay in force.
    echoes_.push_back({simAddress_, std::chrono::milliseconds(0)});
    qz::net::SetEchoTable(echoes_);
    return *sim_;
}

const std::string& PrinterWorld::SimulatorAddress() {
    // Starting the simulator here is what fills simAddress_.
    Simulator();
    return simAddress_;
}

std::vector<Bytes> PrinterWorld::PortJobs(const std::u16string& port) {
    namespace fs = std::filesystem;
    const fs::path dir = qz::MachineRoot() / "spool" / "output" / qz::spooler::PortFileName(port);
    std::vector<std::pair<unsigned long, fs::path>> files;
    std::error_code ec;
    // Passing ec makes a missing output directory yield no jobs instead of throwing.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".prn") continue;
        // Each .prn stem is a job number. Pairs are sorted by that number, so 10.prn follows
        // 9.prn, and a stem that is not a number makes stoul throw.
        files.emplace_back(std::stoul(entry.path().stem().string()), entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> jobs;
    for (const auto& [id, path] : files) {
        std::ifstream in(path, std::ios::binary);
        jobs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return jobs;
}

std::vector<win::JOB_INFO_2W> PrinterWorld::QueueJobs(const std::u16string& queue) {
    std::vector<win::JOB_INFO_2W> jobs;
    win::HANDLE handle = nullptr;
    // A queue that cannot be opened gives an empty list.
    if (!win::OpenPrinterW(queue.c_str(), &handle, nullptr)) return jobs;
    // Lists at most 1000 jobs at level 2, starting from the first.
    win::EnumJobsW(handle, 0, 1000, 2, &jobs);
    win::ClosePrinter(handle);
    return jobs;
}

// Returns s_addr as stored, in network byte order, to compare with the resolvers' results; text
// that does not parse leaves it 0.
std::uint32_t Ipv4(const char* dotted) {
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

}  // namespace printers_testing
