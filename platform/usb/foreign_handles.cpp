// Closers of handles that components other than the named objects make.
#include <mutex>
#include <vector>

#include "win/handle.h"

namespace qz {

namespace {
std::mutex gMutex;
std::vector<HandleCloser>& Closers() {
    static std::vector<HandleCloser> closers;
    return closers;
}
}  // namespace

void RegisterHandleCloser(HandleCloser closer) {
    std::lock_guard lock(gMutex);
    for (HandleCloser c : Closers())
        if (c == closer) return;
    Closers().push_back(closer);
}

bool CloseForeignHandle(win::HANDLE handle) {
    std::vector<HandleCloser> closers;
    {
        std::lock_guard lock(gMutex);
        closers = Closers();
    }
    for (HandleCloser closer : closers)
        if (closer(handle)) return true;
    return false;
}

}  // namespace qz
