// A TCP listener that accepts one connection at a time, reads `keep` bytes
// of it and closes it: a printer that hangs up in the middle of a job.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace printers_testing {

class ClosingListener {
public:
    ClosingListener(std::string address, std::uint16_t port, std::size_t keep);
    ~ClosingListener();
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    std::size_t connections() const { return connections_.load(); }

private:
    void Serve();

    int listener_ = -1;
    std::size_t keep_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connections_{0};
    std::thread thread_;
};

}  // namespace printers_testing
