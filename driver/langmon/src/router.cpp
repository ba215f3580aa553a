// The print system as the monitor reaches it: the spooler of this process.
#include <atomic>

#include "monitor.h"

namespace langmon {

namespace {

// Forwards each Router call unchanged to the win:: print-system function of the same name and
// returns that function's result as is.
class SpoolerRouter final : public Router {
public:
    BOOL OpenPrinter(const char16_t* name, HANDLE* printer) override {
        return win::OpenPrinterW(name, printer, nullptr);
    }
    BOOL SetJob(HANDLE printer, DWORD jobId, DWORD level, const void* info,
                DWORD command) override {
        return win::SetJobW(printer, jobId, level, info, command);
    }
    BOOL ClosePrinter(HANDLE printer) override { return win::ClosePrinter(printer); }
    HANDLE RevertToPrinterSelf() override { return win::RevertToPrinterSelf(); }
    BOOL ImpersonatePrinterClient(HANDLE token) override {
        return win::ImpersonatePrinterClient(token);
    }
};

SpoolerRouter gSpooler;
// Null means no router is installed. It is atomic so that a router set on one thread is seen by
// calls made on another.
std::atomic<Router*> gRouter{nullptr};

}  // namespace

// Returns the installed router, or the spooler forwarder when none is set.
Router& CurrentRouter() {
    Router* r = gRouter.load();
    return r != nullptr ? *r : gSpooler;
}

// Passing nullptr brings back the spooler forwarder. Only the pointer is stored, so the router
// must outlive its installation.
void SetRouter(Router* router) { gRouter.store(router); }

}  // namespace langmon
