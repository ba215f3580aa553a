// qzsim: the printer simulator for hand use.
//
//   qzsim [--listen ADDR] [--config FILE] [--record DIR]
//         [--usb PATH] [--device-id TEXT] [--snmp ADDR:PORT]
//   qzsim --decode FILE
//   qzsim --help
//
// Serving: listens on ADDR:48000 (default 127.0.0.1) and on the raw print
// port, prints one line per job and runs until interrupted, or until a port
// can no longer listen (exit status 1). --config reads a
// JSON file ({"status_word": n, "raw_port": n, "connections": n,
// "idle_seconds": s, "job_idle_seconds": s, "answers": [{"request": code,
// "answer": code, "payload": "hex"}], "printer": {...}}, the printer state
// as sim/examples/printer.json shows it); --record writes every job's bytes to
// DIR/job-N.bin, N the job's number in the log, numbering on after the
// highest N an earlier run left there, and keeps the newest jobs within a
// bound, the oldest files removed and said (sim/job_record.h). Decoding: lists
// the items and violations of a request file, framed or not; exit 0 when it
// is valid, 1 when not, 2 on a usage error.
// --usb serves the USB printing device at the socket PATH (the endpoint the
// device store names; refused while another live device answers there),
// --snmp the SNMP agent; both answer the device id
// TEXT (default MFG:Kestova;CMD:HEP;MDL:QZK-8n;CLS:PRINTER;).
//
// Firmware: the printer state's "firmware_update" says when parts take
// effect; with "restart", the line `restart` on standard input restarts the
// printer and prints the entries that changed. --record also writes each
// firmware part's data to DIR/fw-<update>-part<id>.bin.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "sim/codec.h"
#include "sim/job_record.h"
#include "sim/simulator.h"
#include "sim/snmp_agent.h"
#include "sim/usb_device.h"

namespace {

constexpr char kUsage[] =
    "usage: qzsim [--listen ADDR] [--config FILE] [--record DIR]\n"
    "             [--usb PATH] [--device-id TEXT] [--snmp ADDR:PORT]\n"
    "       qzsim --decode FILE\n"
    "       qzsim --help\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

int Help() {
    std::cout << kUsage
              << "\n"
                 "The QZK-8n printer simulator: serves the request port 48000 and the\n"
                 "raw print port on ADDR (default 127.0.0.1), prints one line per job\n"
                 "and runs until interrupted; the line 'restart' on standard input\n"
                 "restarts the printer. --decode lists the items of a request file.\n"
                 "sim/README.md describes every option and the printer state that\n"
                 "--config reads (sim/examples/printer.json).\n";
    return 0;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Decode(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::cerr << "qzsim: cannot read " << path << "\n";
        return 2;
    }
    const qzsim::DecodedJob job = qzsim::DecodeRequest(bytes);
    std::printf("job type=%c id=0x%08X items=%zu\n",
                job.type >= 0x20 && job.type < 0x7F ? static_cast<char>(job.type) : '?', job.id,
                job.items.size());
    for (const qzsim::Item& item : job.items) {
        std::printf("item %u length=%zu at %zu\n", item.code, item.data.size(), item.offset);
    }
    for (const qzsim::Violation& v : job.violations) {
        std::printf("violation %s at %zu\n", v.name.c_str(), v.offset);
    }
    return job.violations.empty() ? 0 : 1;
}

std::vector<std::uint8_t> FromHex(const std::string& text) {
    if (text.size() % 2 != 0) throw std::invalid_argument("payload hex has an odd length");
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

struct Config {
    std::uint32_t statusWord = 0;
    std::uint16_t rawPort = 9100;
    std::size_t connections = qzsim::Simulator::Options{}.connections;
    std::chrono::milliseconds idle = qzsim::Simulator::Options{}.idle;
    std::chrono::milliseconds jobIdle = qzsim::Simulator::Options{}.jobIdle;
    struct Answer {
        std::uint16_t request, answer;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Answer> answers;
    std::optional<qzsim::PrinterState> printer;
    qzsim::FirmwareUpdateSettings firmwareUpdate;
};

Config LoadConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    const nlohmann::json doc = nlohmann::json::parse(in);
    Config config;
    config.statusWord = doc.value("status_word", 0u);
    config.rawPort = doc.value("raw_port", std::uint16_t{9100});
    config.connections = doc.value("connections", config.connections);
    if (config.connections == 0) throw std::runtime_error("connections: at least 1");
    const double idle = doc.value("idle_seconds", std::chrono::duration<double>(config.idle).count());
    if (!(idle >= 0.001 && idle <= 86400)) throw std::runtime_error("idle_seconds: 0.001 to 86400");
    config.idle = std::chrono::milliseconds(static_cast<std::int64_t>(idle * 1000 + 0.5));
    const double jobIdle = doc.value("job_idle_seconds", std::chrono::duration<double>(config.jobIdle).count());
    if (!(jobIdle >= 0.001 && jobIdle <= 86400)) throw std::runtime_error("job_idle_seconds: 0.001 to 86400");
    config.jobIdle = std::chrono::milliseconds(static_cast<std::int64_t>(jobIdle * 1000 + 0.5));
    for (const auto& a : doc.value("answers", nlohmann::json::array())) {
        config.answers.push_back({a.at("request").get<std::uint16_t>(),
                                  a.at("answer").get<std::uint16_t>(),
                                  FromHex(a.value("payload", std::string()))});
    }
    if (doc.contains("printer")) {
        config.printer = qzsim::LoadPrinterState(doc["printer"].dump());
        config.firmwareUpdate = qzsim::LoadFirmwareUpdateSettings(doc["printer"].dump());
    }
    return config;
}

// Waits for SIGINT or SIGTERM (blocked in every thread), or for `failed` to
// become readable, and hands each line of standard input to `onLine`
// meanwhile; the end of the input is not the end of the program. Returns
// false when it was `failed`.
bool WaitForSignal(const sigset_t& signals, int failed, const std::function<void(const std::string&)>& onLine) {
    const int sfd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (sfd < 0) {
        int signal = 0;
        sigwait(&signals, &signal);
        return true;
    }
    pollfd fds[3] = {{sfd, POLLIN, 0}, {failed, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    nfds_t count = 3;
    std::string pending;
    bool signalled = true;
    for (;;) {
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents & POLLIN) break;
        if (fds[1].revents & POLLIN) {
            signalled = false;
            break;
        }
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[256];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                count = 2;  // input closed: signals and failure only
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty()) onLine(line);
            }
        }
    }
    ::close(sfd);
    return signalled;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1", configPath, recordDir, decodePath;
    // The USB printing device's socket, its device id, the SNMP agent's ADDR:PORT.
    std::string usbPath, deviceId = qzsim::kDefaultDeviceId, snmpAddress;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") return Help();
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (arg == "--listen") {
            listen = value;
        } else if (arg == "--config") {
            configPath = value;
        } else if (arg == "--record") {
            recordDir = value;
        } else if (arg == "--decode") {
            decodePath = value;
        } else if (arg == "--usb") {
            usbPath = value;
        } else if (arg == "--device-id") {
            deviceId = value;
        } else if (arg == "--snmp") {
            snmpAddress = value;
        } else {
            return Usage();
        }
    }
    if (!decodePath.empty()) return Decode(decodePath);

    Config config;
    try {
        if (!configPath.empty()) config = LoadConfig(configPath);
    } catch (const std::exception& e) {
        std::cerr << "qzsim: config: " << e.what() << "\n";
        return 2;
    }

    // Signals go to the main thread alone; the server threads inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::mutex outMutex;
    auto say = [&](const std::string& line) {
        std::lock_guard lock(outMutex);
        std::cout << line << std::endl;
    };
    // A port that can no longer listen ends the program: the failure is
    // told to the main thread through a pipe.
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "qzsim: " << std::strerror(errno) << "\n";
        return 1;
    }
    qzsim::Simulator::Options options;
    options.address = listen;
    options.rawPort = config.rawPort;
    options.connections = config.connections;
    options.idle = config.idle;
    options.jobIdle = config.jobIdle;
    options.log = say;
    options.notice = [&](const std::string& line) { say("qzsim: " + line); };
    options.onFailure = [&](const std::string&) {
        const char failed = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(failure[1], &failed, 1);
    };
    // Nothing here reads past jobs: each is gone once logged and recorded.
    options.history = 0;
    std::unique_ptr<qzsim::JobRecord> record;
    if (!recordDir.empty()) {
        try {
            record = std::make_unique<qzsim::JobRecord>(recordDir);
        } catch (const std::exception& e) {
            std::cerr << "qzsim: record: " << e.what() << "\n";
            return 1;
        }
        options.firstNumber = record->FirstJobNumber();
        // No job is larger than the record holds.
        options.jobBytes = record->Bound().bytes;
        const auto sayRecord = [&](const std::string& line) { say("qzsim: record: " + line); };
        options.openSink = [&, sayRecord](std::uint64_t number) { return record->Begin(number, sayRecord); };
        options.onJob = [&, sayRecord](const qzsim::RecordedJob& job) {
            for (const std::string& line : record->Write(job)) sayRecord(line);
        };
    }
    qzsim::Simulator sim(options);
    sim.SetStatusWord(config.statusWord);
    for (const auto& a : config.answers) sim.SetAnswer(a.request, a.answer, a.payload);
    sim.WithPrinter([&](qzsim::PrinterModel& model) {
        if (config.printer) model.state = *config.printer;
        model.switches.firmwareUpdate = config.firmwareUpdate;
    });
    try {
        sim.Start();
    } catch (const std::exception& e) {
        std::cerr << "qzsim: " << e.what() << "\n";
        return 1;
    }
    say("qzsim: listening on " + listen + ":48000");
    if (record) {
        for (const std::string& note : record->Notes()) say("qzsim: record: " + note);
        say("qzsim: recording to " + record->Dir().string() + "/, from job-" +
            std::to_string(record->FirstJobNumber()) + ".bin");
    }
    std::unique_ptr<qzsim::UsbPrinterDevice> usb;
    std::unique_ptr<qzsim::SnmpAgent> snmp;
    try {
        if (!usbPath.empty()) {
            try {
                usb = std::make_unique<qzsim::UsbPrinterDevice>(sim, usbPath, deviceId);
            } catch (const std::system_error& e) {
                if (e.code() != std::errc::address_in_use) throw;
                throw std::runtime_error("another device answers on " + usbPath +
                                         " (a simulator still running?): stop it, or give another --usb path");
            }
            say("qzsim: USB printing device on " + usbPath);
        }
        if (!snmpAddress.empty()) {
            const std::size_t colon = snmpAddress.rfind(':');
            qzsim::SnmpAgent::Options snmpOptions;
            snmpOptions.deviceId = deviceId;
            if (colon == std::string::npos) throw std::invalid_argument("--snmp wants ADDR:PORT");
            snmpOptions.address = snmpAddress.substr(0, colon);
            const unsigned long port = std::stoul(snmpAddress.substr(colon + 1));
            if (port > 65535) throw std::invalid_argument("--snmp port out of range");
            snmpOptions.port = static_cast<std::uint16_t>(port);
            snmp = std::make_unique<qzsim::SnmpAgent>(snmpOptions);
            snmp->Start();
            std::lock_guard lock(outMutex);
            std::cout << "qzsim: SNMP agent on " << snmpOptions.address << ":" << snmp->Port() << std::endl;
        }
    } catch (const std::exception& e) {
        std::cerr << "qzsim: " << e.what() << "\n";
        sim.Stop();
        return 1;
    }
    const bool signalled = WaitForSignal(signals, failure[0], [&](const std::string& line) {
        if (line != "restart") {
            std::lock_guard lock(outMutex);
            std::cout << "qzsim: unknown command: " << line << std::endl;
            return;
        }
        const auto changed = sim.RestartPrinter();
        std::lock_guard lock(outMutex);
        std::cout << "qzsim: restart: " << (changed.empty() ? "no firmware applied" : "firmware applied") << std::endl;
        for (const auto& [id, version] : changed) {
            char text[8];
            std::snprintf(text, sizeof text, "%04x", id);
            std::cout << "qzsim:   " << text << " " << qzsim::FormatVersion(version) << std::endl;
        }
    });
    if (snmp) snmp->Stop();
    usb.reset();
    sim.Stop();
    if (!signalled) {
        std::cerr << "qzsim: ends, since a port it serves can no longer listen (above)\n";
        return 1;
    }
    return 0;
}
