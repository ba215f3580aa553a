// qzsync: looks at and drives the named mutexes and events of the machine
// root ($QZ_ROOT), for tests and demonstrations.
//
//   qzsync list                 every named object: kind, name, handles,
//                               state (events) or owner pid:tid (mutexes)
//   qzsync set NAME             sets an existing event
//   qzsync reset NAME           resets an existing event
//   qzsync hold NAME            owns the mutex (creating it), prints "held",
//                               and sleeps until killed
//   qzsync wait NAME [MS]       waits for the event or mutex (default without
//                               limit): prints "signalled", "abandoned" or
//                               "timeout"
//   qzsync --help               the usage and what each command does
//
// Exit status: 0 done (a wait that was signalled or abandoned), 1 a wait that
// timed out, 2 a usage error, an object that does not exist or a table of
// named objects that cannot be opened (said on standard error).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/error_detail.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace {

constexpr char kUsage[] =
    "usage: qzsync list\n"
    "       qzsync set NAME | reset NAME | hold NAME\n"
    "       qzsync wait NAME [MS]\n"
    "       qzsync --help\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::printf(
        "%s"
        "\n"
        "Looks at and drives the named mutexes and events of the machine root\n"
        "$QZ_ROOT, for tests and demonstrations.\n"
        "\n"
        "  list          every named object: kind, name, handles, state (events)\n"
        "                or owner pid:tid (mutexes)\n"
        "  set NAME      sets an existing event; reset NAME resets it\n"
        "  hold NAME     owns the mutex (making it), prints 'held' and sleeps\n"
        "                until killed\n"
        "  wait NAME [MS]\n"
        "                waits for the event or mutex (default without limit):\n"
        "                prints 'signalled', 'abandoned' or 'timeout'\n"
        "\n"
        "Exit status: 0 done, 1 a wait that timed out, 2 usage, an object that\n"
        "does not exist or a table of named objects that cannot be opened.\n",
        kUsage);
    return 0;
}

int NotFound(const char* kind, const char* name) {
    std::fprintf(stderr, "qzsync: no %s named '%s'\n", kind, name);
    return 2;
}

int List() {
    std::uint32_t error = 0;
    const std::vector<qz::sync::ObjectInfo> objects = qz::sync::ListObjects(&error);
    if (error != 0) {
        std::fprintf(stderr, "qzsync: cannot open the table of named objects: %s\n", qz::DescribeError(error).c_str());
        return 2;
    }
    if (objects.empty()) std::puts("none");
    for (const qz::sync::ObjectInfo& object : objects) {
        std::string name = qz::Utf16ToUtf8(object.name);
        if (!object.sessionKey.empty()) name += " [session " + object.sessionKey + "]";
        std::string state;
        if (object.isMutex) {
            state = object.ownerPid == 0 ? "free"
                                         : "owner " + std::to_string(object.ownerPid) + ":" +
                                               std::to_string(object.ownerTid);
        } else {
            state = std::string(object.manualReset ? "manual " : "auto ") +
                    (object.signalled ? "set" : "unset");
        }
        std::printf("%s\t%s\thandles %u\t%s\n", object.isMutex ? "mutex" : "event", name.c_str(),
                    object.handles, state.c_str());
    }
    return 0;
}

int SetOrReset(const char* nameArg, bool set) {
    const std::u16string name = qz::Utf8ToUtf16(nameArg);
    win::HANDLE event = win::OpenEventW(win::EVENT_MODIFY_STATE, 0, name.c_str());
    if (event == nullptr) return NotFound("event", nameArg);
    const bool ok = set ? win::SetEvent(event) : win::ResetEvent(event);
    win::CloseHandle(event);
    return ok ? 0 : 2;
}

int Hold(const char* nameArg) {
    const std::u16string name = qz::Utf8ToUtf16(nameArg);
    win::HANDLE mutex = win::CreateMutexW(nullptr, 0, name.c_str());
    if (mutex == nullptr) {
        std::fprintf(stderr, "qzsync: cannot make mutex '%s' (error %u)\n", nameArg,
                     win::GetLastError());
        return 2;
    }
    const win::DWORD result = win::WaitForSingleObject(mutex, win::INFINITE);
    if (result != win::WAIT_OBJECT_0 && result != win::WAIT_ABANDONED) return 2;
    std::puts("held");
    std::fflush(stdout);
    while (true) pause();
}

int Wait(const char* nameArg, const char* msArg) {
    win::DWORD ms = win::INFINITE;
    if (msArg != nullptr) {
        errno = 0;
        char* end = nullptr;
        const unsigned long value = std::strtoul(msArg, &end, 10);
        if (errno != 0 || end == msArg || *end != '\0' || value >= win::INFINITE) return Usage();
        ms = static_cast<win::DWORD>(value);
    }
    const std::u16string name = qz::Utf8ToUtf16(nameArg);
    bool isMutex = false;
    win::HANDLE object = win::OpenEventW(win::SYNCHRONIZE, 0, name.c_str());
    if (object == nullptr && win::GetLastError() == win::ERROR_INVALID_HANDLE) {
        object = win::OpenMutexW(win::SYNCHRONIZE, 0, name.c_str());
        isMutex = true;
    }
    if (object == nullptr) return NotFound("event or mutex", nameArg);
    const win::DWORD result = win::WaitForSingleObject(object, ms);
    int status = 0;
    switch (result) {
        case win::WAIT_OBJECT_0:
            std::puts("signalled");
            break;
        case win::WAIT_ABANDONED:
            std::puts("abandoned");
            break;
        case win::WAIT_TIMEOUT:
            std::puts("timeout");
            status = 1;
            break;
        default:
            std::fprintf(stderr, "qzsync: wait failed (error %u)\n", win::GetLastError());
            status = 2;
            break;
    }
    // A mutex taken only to see that it is free is handed back at once.
    if (isMutex && status == 0) win::ReleaseMutex(object);
    win::CloseHandle(object);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view verb = argv[1];
    if (verb == "--help") return Help();
    if (verb == "list" && argc == 2) return List();
    if ((verb == "set" || verb == "reset") && argc == 3) return SetOrReset(argv[2], verb == "set");
    if (verb == "hold" && argc == 3) return Hold(argv[2]);
    if (verb == "wait" && (argc == 3 || argc == 4)) return Wait(argv[2], argc == 4 ? argv[3] : nullptr);
    return Usage();
}
