// The closers through which CloseHandle reaches handles that components
// other than the named objects make (hub files, for instance).
#include <mutex>
#include <vector>

#include "win/handle.h"

namespace qz {
namespace {

std::mutex gClosersMutex;

// Never destroyed: a handle may still be closed while the process exits.
std::vector<HandleCloser>& Closers() {
    static auto* closers = new std::vector<HandleCloser>();
    return *closers;
}

}  // namespace

void RegisterHandleCloser(HandleCloser closer) {
    std::lock_guard lock(gClosersMutex);
    for (HandleCloser registered : Closers())
        if (registered == closer) return;
    Closers().push_back(closer);
}

bool CloseForeignHandle(win::HANDLE handle) {
    std::vector<HandleCloser> closers;
    {
        std::lock_guard lock(gClosersMutex);
        closers = Closers();
    }
    for (HandleCloser closer : closers)
        if (closer(handle)) return true;
    return false;
}

}  // namespace qz
