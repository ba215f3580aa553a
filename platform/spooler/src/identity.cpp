// The monitor's identity switches: this system runs everything as the
// calling user, so they only leave a record.
#include <mutex>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace qz::spooler {

namespace {

struct Calls {
    std::mutex mutex;
    std::vector<std::string> names;
};

Calls& TheCalls() {
    static Calls* calls = new Calls;
    return *calls;
}

void Record(const char* name) {
    Calls& c = TheCalls();
    std::lock_guard lock(c.mutex);
    c.names.emplace_back(name);
}

}  // namespace

std::vector<std::string> admin::IdentityCalls() {
    Calls& c = TheCalls();
    std::lock_guard lock(c.mutex);
    return c.names;
}

}  // namespace qz::spooler

namespace win {

// A token value that stands for the client's identity.
HANDLE RevertToPrinterSelf() {
    qz::spooler::Record("RevertToPrinterSelf");
    return reinterpret_cast<HANDLE>(std::uintptr_t{0x7E57});
}

BOOL ImpersonatePrinterClient(HANDLE) {
    qz::spooler::Record("ImpersonatePrinterClient");
    return 1;
}

BOOL RevertToSelf() {
    qz::spooler::Record("RevertToSelf");
    return 1;
}

}  // namespace win
