// The library's one export.
#include "app.h"
#include "jobview/jobview.h"

extern "C" int32_t QZK8Lumo(const LUMO_REQUEST* request) {
    if (request == nullptr) return LUMO_REFUSED;
    try {
        return jobview::RunLumoViewer(jobview::TheApp(), *request);
    } catch (...) {
        // Nothing crosses into the caller, which may not be C++ at all.
        return LUMO_REFUSED;
    }
}
