/*
 * Tracks a temporary output file, a private scratch directory and one block file per stream, and
 * removes whatever is left on RemoveAll, at destruction, or on SIGINT or SIGTERM once
 * RemoveOnSignal has run. Each path is copied into fixed global arrays with Store as its file is
 * made, and cleared when the file is removed or committed. That lets the signal handler unlink the
 * files using only those arrays and async-signal-safe calls. The directory is made lazily by the
 * first CreateBlockFile.
 */
#include "hostcommon/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace hostcommon {
namespace {

// What the signal handler removes: plain arrays, filled before each file is
// made, so the handler touches nothing but them and async-signal-safe calls.
constexpr std::size_t kPathMax = 4096;
struct SignalPaths {
    char temp[kPathMax];
    char directory[kPathMax];
    char blocks[TempFiles::kBlockStreams][kPathMax];
};
SignalPaths gPaths;
// Set by RemoveOnSignal and never cleared here; while it is zero the handler only restores the
// default action and re-raises.
volatile std::sig_atomic_t gArmed = 0;

// The first byte goes in last, so a signal in between sees an empty slot.
void Store(char* slot, const std::string& path) {
    slot[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.empty()) return;
    // At most kPathMax - 1 characters are kept; byte 0 is written last.
    const std::size_t n = std::min(path.size(), kPathMax - 1);
    std::memcpy(slot + 1, path.data() + 1, n - 1);
    slot[n] = '\0';
    // The fences stop the compiler from moving the final store of byte 0 ahead of the copy, which
    // a handler on this thread could otherwise see half written.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot[0] = path[0];
}

// Block files go before the directory because rmdir removes only an empty one; the default action
// is then restored and the signal raised again, so the process ends as that signal would end it.
extern "C" void RemoveAndReraise(int signal) {
    if (gArmed) {
        if (gPaths.temp[0]) ::unlink(gPaths.temp);
        for (const char* block : gPaths.blocks) {
            if (block[0]) ::unlink(block);
        }
        if (gPaths.directory[0]) ::rmdir(gPaths.directory);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

TempFiles::TempFiles() = default;

TempFiles::~TempFiles() { RemoveAll(); }

void TempFiles::RemoveOnSignal() {
    gArmed = 1;
    struct sigaction action {};
    action.sa_handler = RemoveAndReraise;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int TempFiles::CreateOutput(const std::string& output, std::string& error) {
    Store(gPaths.temp, "");
    output_.emplace(output);
    if (!output_->isOpen()) {
        // errno from the failed open is saved before strerror and reset() can change it, and is
        // restored for the caller.
        const int e = errno;
        error = std::strerror(e);
        output_.reset();
        errno = e;
        return -1;
    }
    Store(gPaths.temp, output_->temporaryPath());
    // The caller's buffered writer owns and closes the descriptor.
    return output_->Release();
}

int TempFiles::CreateBlockFile(int stream, std::string& failed) {
    if (directory_.empty()) {
        std::string pattern = TempRoot() + "/qzraster.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            failed = pattern;
            return -1;
        }
        directory_ = pattern;
        Store(gPaths.directory, directory_);
    }
    // Streams run from 1 to kBlockStreams, as RemoveAll loops; stream 1 uses slot 0 of both
    // blocks_ and gPaths.blocks.
    std::string& path = blocks_[static_cast<std::size_t>(stream - 1)];
    path = blockPath(stream);
    // Stored before open, so a signal arriving just after O_CREAT still finds the file; O_EXCL
    // makes open fail rather than reuse an existing file.
    Store(gPaths.blocks[stream - 1], path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        failed = path;
        path.clear();
        errno = e;
        return -1;
    }
    return fd;
}

std::string TempFiles::blockPath(int stream) const {
    return (directory_.empty() ? TempRoot() + "/qzraster.*" : directory_) + "/stream" +
           std::to_string(stream);
}

void TempFiles::RemoveBlockFile(int stream) {
    std::string& path = blocks_[static_cast<std::size_t>(stream - 1)];
    if (path.empty()) return;
    ::unlink(path.c_str());
    path.clear();
    Store(gPaths.blocks[stream - 1], "");
}

bool TempFiles::Commit(std::string& error) {
    // Made private (0600) as every file the programs make; the commit gives
    // it that mode and renames it.
    if (!output_ || !output_->Commit()) {
        // errno still holds the commit's failure here; with no output open, EBADF is reported.
        error = std::strerror(output_ ? errno : EBADF);
        Store(gPaths.temp, "");
        output_.reset();
        return false;
    }
    Store(gPaths.temp, "");
    output_.reset();
    return true;
}

// Each step skips an empty slot, so a second call, such as the destructor's after an explicit one,
// does nothing more.
void TempFiles::RemoveAll() {
    Store(gPaths.temp, "");
    output_.reset();
    for (int s = 1; s <= kBlockStreams; ++s) RemoveBlockFile(s);
    if (!directory_.empty()) ::rmdir(directory_.c_str());
    directory_.clear();
    Store(gPaths.directory, "");
}

}  // namespace hostcommon
