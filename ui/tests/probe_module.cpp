// A module loaded and unloaded per call, as the viewer library is: it links
// the layer and runs a dialog of its own.
#include <QCoreApplication>
#include <cstdint>

#include "platform/resources.h"
#include "ui/dialog.h"

extern "C" [[gnu::visibility("default")]] int RunProbeDialog() {
    ui::Dialog dialog(qz::res::ThisModule(), 201);
    return dialog.DoModal();
}

extern "C" [[gnu::visibility("default")]] std::uintptr_t ProbeApplication() {
    return reinterpret_cast<std::uintptr_t>(QCoreApplication::instance());
}
