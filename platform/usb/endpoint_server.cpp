// The device side of an endpoint: one thread accepts, one thread serves each
// connection; reads wait for IN data that the device queues.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "endpoint_socket.h"
#include "platform/usb.h"

namespace qz::usb {

namespace {

void Signal(int eventFd) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(eventFd, &one, sizeof one);
}

void Drain(int eventFd) {
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(eventFd, &count, sizeof count);
}

// Whether the client end of the connection has been closed (what it sent
// before may still wait unread).
bool SenderGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

}  // namespace

struct EndpointServer::State {
    struct Connection {
        int fd = -1;
        int wake = -1;
        bool done = false;
        std::thread thread;
    };

    std::filesystem::path path;
    endpoint::FileId file;  // the socket file this server bound at `path`
    Device* device = nullptr;
    int listener = -1;
    int stopAccepting = -1;
    std::thread acceptor;

    mutable std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> in;  // an empty entry: a zero-length packet
    std::size_t frontRead = 0;  // bytes of in.front() already taken by reads
    std::size_t queued = 0;
    bool unplugged = false;
    bool stopping = false;
    bool frozen = false;  // Freeze: nothing is read or answered
    std::optional<std::size_t> stallAfter;  // Stall's byte count
    std::list<Connection> connections;

    void Accept();
    void Serve(Connection& c);
    // Takes up to `max` bytes of IN data, stopping before a zero-length
    // packet; nullopt when nothing is queued.
    std::optional<std::vector<std::uint8_t>> Take(std::uint32_t max);
    void WakeAll();
    void ReapFinished();
};

std::optional<std::vector<std::uint8_t>> EndpointServer::State::Take(std::uint32_t max) {
    std::lock_guard lock(mutex);
    if (in.empty()) return std::nullopt;
    std::vector<std::uint8_t> data;
    if (in.front().empty()) {
        in.pop_front();
        return data;
    }
    // Entries are read from an offset and dropped once read through, so a
    // large answer costs no more than its bytes however small the reads.
    data.reserve(std::min<std::size_t>(max, queued));
    while (!in.empty() && !in.front().empty() && data.size() < max) {
        const auto& front = in.front();
        const std::size_t n = std::min<std::size_t>(max - data.size(), front.size() - frontRead);
        const auto from = front.begin() + static_cast<std::ptrdiff_t>(frontRead);
        data.insert(data.end(), from, from + static_cast<std::ptrdiff_t>(n));
        frontRead += n;
        queued -= n;
        if (frontRead == front.size()) {
            in.pop_front();
            frontRead = 0;
        }
    }
    return data;
}

void EndpointServer::State::WakeAll() {
    for (Connection& c : connections) Signal(c.wake);
}

void EndpointServer::State::ReapFinished() {
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->done) {
            it->thread.join();
            ::close(it->wake);
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void EndpointServer::State::Accept() {
    for (;;) {
        pollfd polls[2] = {{stopAccepting, POLLIN, 0}, {listener, POLLIN, 0}};
        if (::poll(polls, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polls[0].revents) return;
        if (!(polls[1].revents & POLLIN)) continue;
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex);
        ReapFinished();
        if (unplugged || stopping) {
            ::close(fd);
            continue;
        }
        Connection& c = connections.emplace_back();
        c.fd = fd;
        c.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        c.thread = std::thread([this, &c] { Serve(c); });
    }
}

void EndpointServer::State::Serve(Connection& c) {
    using namespace endpoint;
    bool mute = false;  // a stalled answer went out: nothing follows
    auto reply = [this, &c, &mute](std::uint8_t status, std::span<const std::uint8_t> data = {}) {
        if (mute) return true;
        std::optional<std::size_t> cut;
        {
            std::lock_guard lock(mutex);
            cut = stallAfter;
        }
        if (!cut) return Send(c.fd, status, data);
        mute = true;
        Send(c.fd, status, data, *cut);
        return true;
    };
    // The byte count a read waiting for data asks for; 0: no read waits (a
    // zero-length read is answered at once).
    std::uint32_t pendingRead = 0;
    for (;;) {
        bool gone;
        bool still;
        {
            std::lock_guard lock(mutex);
            gone = unplugged || stopping;
            still = frozen;
        }
        if (gone) {
            if (pendingRead) reply(kStatusGone);
            break;
        }
        if (still) {
            pollfd wake{c.wake, POLLIN, 0};
            if (::poll(&wake, 1, -1) > 0) Drain(c.wake);
            continue;
        }
        if (pendingRead) {
            if (auto data = Take(pendingRead)) {
                pendingRead = 0;
                if (!reply(kStatusOk, *data)) break;
            }
        }
        pollfd polls[2] = {{c.fd, POLLIN, 0}, {c.wake, POLLIN, 0}};
        if (::poll(polls, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polls[1].revents) Drain(c.wake);
        if (!polls[0].revents) continue;

        auto request = Receive(c.fd);
        if (!request) break;
        // A request whose sender closed the connection before the device
        // took it was abandoned (a transfer the host cancelled): the device
        // never sees it, nor what follows it.
        if (SenderGone(c.fd)) break;
        bool sent = true;
        switch (request->code) {
            case kOpWrite: {
                Device::OutResult result = device->Out(request->data);
                std::uint8_t count[4];
                PutBe32(count, result.accepted);
                sent = result.status == kStatusOk ? reply(kStatusOk, count) : reply(result.status);
                break;
            }
            case kOpRead:
                if (request->data.size() != 4) {
                    sent = reply(kStatusIoError);
                } else if (auto max = GetBe32(request->data.data()); max == 0) {
                    sent = reply(kStatusOk);
                } else if (const Device::ReadPolicy policy = device->OnRead(max); policy.fail) {
                    sent = reply(kStatusIoError);
                } else {
                    if (policy.cap != 0 && policy.cap < max) max = policy.cap;
                    if (policy.zeroLengthWhenEmpty) {
                        auto data = Take(max);
                        sent = reply(kStatusOk, data ? *data : std::vector<std::uint8_t>());
                    } else {
                        pendingRead = max;  // answered at the top of the loop
                    }
                }
                break;
            case kOpCancel:
                if (pendingRead) {
                    pendingRead = 0;
                    sent = reply(kStatusOk);
                }
                sent = sent && reply(kStatusOk);
                break;
            case kOpDeviceId: {
                std::string id = device->DeviceId();
                if (id.size() > 0xFFFF - 2) id.resize(0xFFFF - 2);
                std::vector<std::uint8_t> data(2 + id.size());
                data[0] = static_cast<std::uint8_t>(data.size() >> 8);
                data[1] = static_cast<std::uint8_t>(data.size());
                std::copy(id.begin(), id.end(), data.begin() + 2);
                sent = reply(kStatusOk, data);
                break;
            }
            default:
                sent = reply(kStatusIoError);
        }
        if (!sent) break;
    }
    ::shutdown(c.fd, SHUT_RDWR);
    std::lock_guard lock(mutex);
    ::close(c.fd);
    c.fd = -1;
    c.done = true;
}

EndpointServer::EndpointServer(std::filesystem::path socketPath, Device& device)
    : state_(std::make_unique<State>()) {
    state_->path = std::move(socketPath);
    state_->device = &device;
    state_->listener = endpoint::Listen(state_->path, &state_->file);
    if (state_->listener < 0)
        throw std::system_error(errno, std::generic_category(), "endpoint " + state_->path.string());
    state_->stopAccepting = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state_->acceptor = std::thread([s = state_.get()] { s->Accept(); });
}

EndpointServer::~EndpointServer() {
    Signal(state_->stopAccepting);
    state_->acceptor.join();
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->WakeAll();
        // A connection thread may be waiting for a request: end its wait.
        for (auto& c : state_->connections)
            if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
    }
    for (auto& c : state_->connections) {
        c.thread.join();
        ::close(c.wake);
    }
    ::close(state_->listener);
    ::close(state_->stopAccepting);
    bool unplugged;
    {
        std::lock_guard lock(state_->mutex);
        unplugged = state_->unplugged;
    }
    if (!unplugged) endpoint::RemoveIfSame(state_->path, state_->file);
}

void EndpointServer::QueueIn(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    std::lock_guard lock(state_->mutex);
    state_->in.emplace_back(data.begin(), data.end());
    state_->queued += data.size();
    state_->WakeAll();
}

void EndpointServer::QueueZeroLengthPacket() {
    std::lock_guard lock(state_->mutex);
    state_->in.emplace_back();
    state_->WakeAll();
}

std::size_t EndpointServer::QueuedIn() const {
    std::lock_guard lock(state_->mutex);
    return state_->queued;
}

void EndpointServer::Stall(std::size_t replyBytes) {
    std::lock_guard lock(state_->mutex);
    state_->stallAfter = replyBytes;
}

void EndpointServer::Freeze() {
    std::lock_guard lock(state_->mutex);
    state_->frozen = true;
    state_->WakeAll();
}

void EndpointServer::Thaw() {
    std::lock_guard lock(state_->mutex);
    state_->frozen = false;
    state_->WakeAll();
}

void EndpointServer::Unplug() {
    std::lock_guard lock(state_->mutex);
    if (state_->unplugged) return;
    state_->unplugged = true;
    endpoint::RemoveIfSame(state_->path, state_->file);
    state_->WakeAll();
}

}  // namespace qz::usb
