// The send-monitor mirror: while an outside tool holds its mutex, each
// document to a port other than the file-output port is copied to one file,
// and the tool's event is set when the document ends.
//
// The copy is opened so that nothing planted at its path can redirect the
// write: no link is followed, only a regular file with one name is taken,
// and an exclusive lock stands for "no sharing" (a second port finds it
// held and goes without a copy). It is emptied only once held, and it is
// readable by its owner alone, the account the spooler and the tool run as.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "monitor.h"
#include "platform/private_files.h"
#include "platform/root.h"

namespace langmon {

namespace {

constexpr char16_t kSwitchName[] = u"Global\\QZSendMonitorMutex";
constexpr char16_t kEventName[] = u"Global\\QZSendMonitor_MessageEvent";
// The machine root stands for drive C:.
constexpr char16_t kCopyPath[] = u"C:\\SendMon.dat";

int OpenCopy(const std::u16string& path) {
    std::string name = qz::OsPath(path).native();
    int fd = qz::OpenPrivateFile(name, O_WRONLY | O_CREAT | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink != 1 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

void OpenSendMonitor(IniPort* port) {
    // Only opened, never created: a mutex a probe made would pass for the
    // tool's to a port probing at the same moment.
    HANDLE tool = win::OpenMutexW(win::SYNCHRONIZE, 0, kSwitchName);
    if (tool == nullptr) return;
    port->mirrorName = kCopyPath;
    port->mirror = OpenCopy(port->mirrorName);
    win::CloseHandle(tool);
}

void WriteSendMonitor(IniPort* port, const std::uint8_t* data, DWORD count) {
    if (port->mirror < 0) return;
    // A failing copy never affects printing.
    while (count > 0) {
        ssize_t n = ::write(port->mirror, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        count -= static_cast<DWORD>(n);
    }
}

void CloseSendMonitor(IniPort* port) {
    DropSendMonitor(port);
    Router& router = CurrentRouter();
    HANDLE token = router.RevertToPrinterSelf();
    HANDLE done = win::CreateEventW(nullptr, 1, 0, kEventName);
    if (done != nullptr) {
        win::SetEvent(done);
        win::CloseHandle(done);
    }
    router.ImpersonatePrinterClient(token);
}

void DropSendMonitor(IniPort* port) {
    if (port->mirror < 0) return;
    ::close(port->mirror);
    port->mirror = -1;
}

}  // namespace langmon
