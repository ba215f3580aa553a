// "Local Port": a document on "FILE:", "LPT1:" or an added local port goes to
// output/<port>/<job id>.prn, the port's name made a file name. The document
// is written beside it and takes its place whole at its end, so a document
// whose write fails leaves an earlier output of that name as it was. Reads answer nothing; the device id is not supported.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "common.h"
#include "errors.h"
#include "monitors.h"
#include "port_entries.h"
#include "platform/error_detail.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "portlock.h"

namespace qz::spooler {

namespace {

struct LocalPort {
    explicit LocalPort(std::u16string_view port) : name(port), lock(port) {}
    std::u16string name;
    PortLock lock;
    std::mutex mutex;
    int fd = -1;  // the open document's file: its replacement's descriptor
    std::unique_ptr<ReplacementFile> document;
    std::uint32_t jobId = 0;
    bool writeFailed = false;
};

LocalPort* Port(win::HANDLE h) { return reinterpret_cast<LocalPort*>(h); }

std::filesystem::path OutputDir(const LocalPort& port) { return LocalPortOutput(port.name, 0).parent_path(); }

// Opens output/<port>/<name> for writing; -1 with the last error set.
int OpenOutput(const LocalPort& port, const std::string& name, int flags) {
    std::filesystem::path dir = OutputDir(port);
    std::error_code ec;
    MakePrivateFolders(dir, ec);
    int fd = OpenPrivateFile(dir / name, O_WRONLY | O_CREAT | flags);
    if (fd < 0) {
        const int cause = errno;
        const std::uint32_t code = FileError(cause);
        NoteErrorDetail(code, "output folder " + dir.native() + ": cannot open " + name + ": " +
                                  std::generic_category().message(cause));
        win::SetLastError(code);
    }
    return fd;
}

win::BOOL OpenPort(char16_t* name, win::HANDLE* handle) {
    if (name == nullptr || handle == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *handle = reinterpret_cast<win::HANDLE>(new LocalPort(name));
    return 1;
}

win::BOOL StartDocPort(win::HANDLE h, char16_t*, win::DWORD jobId, win::DWORD level,
                       std::uint8_t* docInfo) {
    LocalPort* port = Port(h);
    if (port == nullptr || docInfo == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    if (level != 1 && level != 2) return Fail(win::ERROR_INVALID_LEVEL);
    std::lock_guard guard(port->mutex);
    if (port->fd >= 0) return Fail(err::kBusy);  // a document is open already
    if (!port->lock.Acquire()) return 0;
    const std::filesystem::path output = LocalPortOutput(port->name, jobId);
    std::error_code ec;
    MakePrivateFolders(output.parent_path(), ec);
    auto document = std::make_unique<ReplacementFile>(output);
    if (!document->isOpen()) {
        const int cause = errno;
        const std::uint32_t code = FileError(cause);
        NoteErrorDetail(code, "output folder " + output.parent_path().native() + ": cannot open " +
                                  output.filename().native() + ": " + std::generic_category().message(cause));
        port->lock.Release();
        return Fail(code);
    }
    port->fd = document->fd();
    port->document = std::move(document);
    port->jobId = jobId;
    port->writeFailed = false;
    NoteJobOutput(jobId, Utf8ToUtf16(output.native()));
    return 1;
}

win::BOOL WritePort(win::HANDLE h, std::uint8_t* data, win::DWORD size, win::DWORD* written) {
    LocalPort* port = Port(h);
    if (port == nullptr || written == nullptr || (data == nullptr && size > 0)) {
        return Fail(win::ERROR_INVALID_PARAMETER);
    }
    *written = 0;
    std::lock_guard guard(port->mutex);
    if (port->fd >= 0) {
        if (!WriteAll(port->fd, data, size)) {
            port->writeFailed = true;
            return Fail(err::kWriteFault);
        }
        *written = size;
        return 1;
    }
    // Outside a document the bytes go to output/<port>/0.prn.
    if (!port->lock.Acquire()) return 0;
    int fd = OpenOutput(*port, "0.prn", O_APPEND);
    bool ok = fd >= 0 && WriteAll(fd, data, size);
    if (fd >= 0) ::close(fd);
    port->lock.Release();
    if (!ok) return Fail(err::kWriteFault);
    *written = size;
    return 1;
}

win::BOOL ReadPort(win::HANDLE h, std::uint8_t*, win::DWORD, win::DWORD* read) {
    if (h == nullptr || read == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *read = 0;
    return 1;
}

win::BOOL EndDocPort(win::HANDLE h) {
    LocalPort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    std::lock_guard guard(port->mutex);
    if (port->document) {
        // A document whose write failed never takes the place of what the
        // output held; one a delete cut off is what the port took, as a
        // printer prints the part it got.
        if (port->writeFailed) {
            port->document->Abandon();
        } else if (!port->document->Commit()) {
            const int cause = errno;
            const std::uint32_t code = FileError(cause);
            NoteErrorDetail(code, "output folder " + port->document->target().parent_path().native() +
                                      ": cannot put " + port->document->target().filename().native() +
                                      " in place: " + std::generic_category().message(cause));
            NoteJobFailure(port->jobId, code);
        }
        port->document.reset();
        port->fd = -1;
    }
    port->lock.Release();
    return 1;
}

win::BOOL ClosePort(win::HANDLE h) {
    LocalPort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    delete port;  // a document still open is abandoned with it
    return 1;
}

win::MONITOR kTable = {
    nullptr, OpenPort, nullptr, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort,
    nullptr, nullptr, nullptr, nullptr, NoPrinterDataFromPort, AcceptPortTimeOuts,
    nullptr, nullptr, nullptr};

}  // namespace

win::MONITOR* LocalPortMonitor() { return &kTable; }

std::filesystem::path LocalPortOutput(std::u16string_view port, std::uint32_t jobId) {
    return MachineRoot() / "spool" / "output" / PortFileName(port) / (std::to_string(jobId) + ".prn");
}

}  // namespace qz::spooler
