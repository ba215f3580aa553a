/*
 * Serves as a spooler print monitor with a single file port. The spooler opens the port, then
 * starts, writes and ends one document at a time. StartDocPort takes a port-wide lock and creates
 * a new private file in a fileport folder under the spool directory, and WritePort appends to it.
 * EndDocPort closes the file and offers it to a messenger process that shows it to the user. If
 * that hand-over does not succeed, the file is renamed with an extension picked from its first
 * bytes and kept. Each open port is a heap FilePort hidden behind the opaque handle, and its mutex
 * serialises the start, write and end calls.
 */
#include "fileport_monitor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "messenger/protocol.h"
#include "platform/error_detail.h"
#include "platform/private_files.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace qz::fport {

namespace {

namespace fs = std::filesystem;

// The first bytes of a document, enough to find its start command after the
// leading zero bytes.
constexpr std::size_t kHeadBytes = 4096;

// Per-handle state. fd is -1 whenever no document is open, which is how the other calls tell "no
// document" apart. head collects at most kHeadBytes of the first written data and is kept only so
// EndDocPort can choose the kept file's extension. lock is named by kPortName, so it is shared by
// every handle of this port.
struct FilePort {
    FilePort() : lock(kPortName) {}
    spooler::PortLock lock;
    std::mutex mutex;
    int fd = -1;
    std::uint32_t jobId = 0;
    std::u16string document;
    fs::path file;
    std::vector<std::uint8_t> head;
};

// The handle is the FilePort pointer made by OpenPort. Nothing else is checked, so any non-null
// handle is taken as a port.
FilePort* Port(win::HANDLE h) { return reinterpret_cast<FilePort*>(h); }

// Sets the thread's last error and returns FALSE, so each failure path is a single "return
// Fail(code)".
win::BOOL Fail(win::DWORD code) {
    win::SetLastError(code);
    return 0;
}

fs::path FilePortDir() { return fs::path(spooler::SpoolDirectory()) / "fileport"; }

// Fills the caller's buffer with one port record, followed by the port name and, at level 2, the
// monitor name, which is the same text. The record's string pointers point into that same buffer.
win::BOOL EnumPorts(char16_t*, win::DWORD level, std::uint8_t* ports, win::DWORD size,
                    win::DWORD* needed, win::DWORD* returned) {
    if (needed == nullptr || returned == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *returned = 0;
    if (level != 1 && level != 2) return Fail(124);
    std::size_t record = level == 2 ? sizeof(win::PORT_INFO_2W_LAYOUT)
                                    : sizeof(win::PORT_INFO_1W_LAYOUT);
    std::size_t text = sizeof kPortName;
    *needed = static_cast<win::DWORD>(record + (level == 2 ? 2 * text : text));
    if (ports == nullptr || size < *needed) return Fail(win::ERROR_INSUFFICIENT_BUFFER);
    // Only the needed bytes are cleared, which leaves the record's unset fields zero or null.
    std::memset(ports, 0, *needed);
    auto* name = reinterpret_cast<char16_t*>(ports + record);
    std::memcpy(name, kPortName, text);
    if (level == 2) {
        auto* monitor = reinterpret_cast<char16_t*>(ports + record + text);
        std::memcpy(monitor, kPortName, text);
        win::PORT_INFO_2W_LAYOUT info{name, monitor, nullptr,
                                      win::PORT_TYPE_WRITE | win::PORT_TYPE_READ, 0};
        std::memcpy(ports, &info, sizeof info);
    } else {
        win::PORT_INFO_1W_LAYOUT info{name};
        std::memcpy(ports, &info, sizeof info);
    }
    *returned = 1;
    return 1;
}

// The name is only checked for null. Every call makes a fresh FilePort, which ClosePort must later
// delete.
win::BOOL OpenPort(char16_t* name, win::HANDLE* handle) {
    if (name == nullptr || handle == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *handle = reinterpret_cast<win::HANDLE>(new FilePort);
    return 1;
}

win::BOOL StartDocPort(win::HANDLE h, char16_t*, win::DWORD jobId, win::DWORD level,
                       std::uint8_t* docInfo) {
    FilePort* port = Port(h);
    if (port == nullptr || docInfo == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    if (level != 1 && level != 2) return Fail(124);
    std::lock_guard guard(port->mutex);
    // A second StartDocPort before EndDocPort is refused while the first file is still open.
    if (port->fd >= 0) return Fail(170);
    // The port lock is held from here until EndDocPort. Every failure path after this point must
    // release it.
    if (!port->lock.Acquire()) return 0;
    std::error_code ec;
    // A failure here is ignored: if the folder is missing, the open below fails and is reported
    // instead.
    MakePrivateFolders(FilePortDir(), ec);
    fs::path file = FilePortDir() / (std::to_string(jobId) + ".tmp");
    // No sharing while the document is written: an exclusive lock on a file
    // that did not exist before.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A file that already exists, or one whose lock is already taken, undoes the start. The fd is
    // closed and the port lock released before the error is reported.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        port->lock.Release();
        return Fail(errno == EEXIST ? win::ERROR_ALREADY_EXISTS : win::ERROR_ACCESS_DENIED);
    }
    auto* info = reinterpret_cast<win::DOC_INFO_1W*>(docInfo);
    port->fd = fd;
    port->jobId = jobId;
    // A null document name becomes empty, so HandOver always has a string to convert.
    port->document = info->pDocName != nullptr ? info->pDocName : u"";
    port->file = file;
    port->head.clear();
    // The spooler is told the .tmp path now. EndDocPort reports the new path again if it renames
    // the file.
    spooler::NoteJobOutput(jobId, Utf8ToUtf16(file.native()));
    return 1;
}

// Writes the whole buffer, resuming after short writes and retrying on EINTR. On a write error,
// *written holds the bytes that did reach the file.
win::BOOL WritePort(win::HANDLE h, std::uint8_t* data, win::DWORD size, win::DWORD* written) {
    FilePort* port = Port(h);
    if (port == nullptr || written == nullptr || (data == nullptr && size > 0)) {
        return Fail(win::ERROR_INVALID_PARAMETER);
    }
    *written = 0;
    std::lock_guard guard(port->mutex);
    if (port->fd < 0) return Fail(win::ERROR_NOT_SUPPORTED);  // no document
    win::DWORD done = 0;
    while (done < size) {
        ssize_t n = ::write(port->fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *written = done;
            return Fail(29);
        }
        done += static_cast<win::DWORD>(n);
    }
    // Only the room left in head is copied. For example, with 4000 bytes already held and 200 more
    // written, keep is min(200, 96) = 96. Once head is full, keep is 0.
    std::size_t keep = std::min<std::size_t>(size, kHeadBytes - std::min(kHeadBytes, port->head.size()));
    port->head.insert(port->head.end(), data, data + keep);
    *written = size;
    return 1;
}

// The port has nothing to read back: any call with a handle succeeds with zero bytes.
win::BOOL ReadPort(win::HANDLE h, std::uint8_t*, win::DWORD, win::DWORD* read) {
    if (h == nullptr || read == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    *read = 0;
    return 1;
}

// What became of the hand-over besides 0 (the user answered): no messenger
// ran or it ended before it answered (the file is kept for the user), or the
// errors that fail the job: the file's path does not fit the record
// (ERROR_FILENAME_EXCED_RANGE), the record could not be written
// (ERROR_WRITE_FAULT).
constexpr win::DWORD kNoMessenger = ~win::DWORD{0};
constexpr win::DWORD kNameDoesNotFit = 206;
constexpr win::DWORD kNotHandedOver = 29;

// Hands the finished file to the messenger, the document's name cut where
// the record needs it.
win::DWORD HandOver(const FilePort& port) {
    // The file's path must be expressible in the ANSI code page for the record. If it is not, the
    // job fails with kNameDoesNotFit.
    const std::optional<std::string> ansiPath = AnsiPathOf(Utf8ToUtf16(port.file.native()));
    if (!ansiPath) return kNameDoesNotFit;
    messenger::OpenFileRequest request;
    request.tempPath = *ansiPath;
    request.suggestedName = Utf16ToAnsi(port.document);
    request.noViewerText = "The print file viewer could not be loaded.";
    request.copyFailedText = "The print file could not be saved.";
    request.deleteFailedText = "The temporary print file could not be deleted.";
    request.saveAsFailedText = "The Save As dialog could not be opened.";
    // Building the record can also fail, and that gives the same code as an unrepresentable path.
    auto record = messenger::MakeOpenFileRecord(request);
    if (!record) return kNameDoesNotFit;
    std::string problem;
    switch (messenger::SendToMessenger(*record, &problem)) {
        case messenger::SendResult::Shown:
            return 0;
        case messenger::SendResult::NoMessenger:
        case messenger::SendResult::MessengerGone:
            return kNoMessenger;
        case messenger::SendResult::WriteFailed:
            break;
    }
    // Only WriteFailed reaches this point. The messenger's problem text is stored as detail for
    // kNotHandedOver.
    NoteErrorDetail(kNotHandedOver, problem);
    return kNotHandedOver;
}

// With no document open, this only releases the port lock and succeeds. Otherwise the file is
// closed first, so the hand-over sees the complete data. fd is reset so ClosePort does not close
// it again.
win::BOOL EndDocPort(win::HANDLE h) {
    FilePort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    std::lock_guard guard(port->mutex);
    if (port->fd < 0) {
        port->lock.Release();
        return 1;
    }
    ::close(port->fd);
    port->fd = -1;
    const win::DWORD handed = HandOver(*port);
    if (handed != 0) {
        fs::path kept = port->file;
        // The extension is derived from the first bytes the spooler wrote, which are stored in
        // head.
        kept.replace_extension(KeptExtension(port->head));
        std::error_code ec;
        // A failed rename is ignored. The file then stays under its .tmp name, which the spooler
        // already has.
        fs::rename(port->file, kept, ec);
        if (!ec) spooler::NoteJobOutput(port->jobId, Utf8ToUtf16(kept.native()));
    }
    // The lock is released before any failure is reported, so the next job can start either way.
    port->lock.Release();
    // A file the viewer never got is not printed: the job ends in error
    // (its file kept), unless no messenger was there to take it.
    if (handed != 0 && handed != kNoMessenger) {
        spooler::NoteJobFailure(port->jobId, handed);
        return Fail(handed);
    }
    return 1;
}

// The mutex is not taken here. A document that was never ended has its fd closed, but it is
// neither handed over nor renamed, and its port lock is not released here.
win::BOOL ClosePort(win::HANDLE h) {
    FilePort* port = Port(h);
    if (port == nullptr) return Fail(win::ERROR_INVALID_PARAMETER);
    if (port->fd >= 0) ::close(port->fd);
    delete port;
    return 1;
}

// Printer data is never available from this port, and the returned size is zeroed when given.
win::BOOL GetPrinterDataFromPort(win::HANDLE, win::DWORD, char16_t*, char16_t*, win::DWORD,
                                 char16_t*, win::DWORD, win::DWORD* returned) {
    if (returned != nullptr) *returned = 0;
    return Fail(win::ERROR_NOT_SUPPORTED);
}

// Any timeouts are accepted and ignored.
win::BOOL SetPortTimeOuts(win::HANDLE h, win::COMMTIMEOUTS*, win::DWORD) {
    return h == nullptr ? Fail(win::ERROR_INVALID_PARAMETER) : 1;
}

// Entries follow the order of the MONITOR table. The null slots are functions this port does not
// provide.
win::MONITOR gTable = {EnumPorts, OpenPort, nullptr, StartDocPort, WritePort, ReadPort,
                       EndDocPort, ClosePort, nullptr, nullptr, nullptr, nullptr,
                       GetPrinterDataFromPort, SetPortTimeOuts, nullptr, nullptr, nullptr};

}  // namespace

// Returns the same static table on every call.
win::MONITOR* FilePortMonitor() { return &gTable; }

}  // namespace qz::fport
