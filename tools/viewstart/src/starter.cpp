/*
 * Tries each viewer place in order with dlopen and calls the exported entry once with a zeroed
 * viewer-mode request. The Library wrapper unloads the library when it leaves scope at the end of
 * StartViewer. A missing library shows a box only when the neutral text exists; a missing entry
 * returns without any box.
 */
#include "starter.h"

#include <dlfcn.h>

#include <string>

#include "jobview/jobview.h"
#include "neutral_text.h"
#include "platform/root.h"
#include "ui/modal.h"

namespace viewstart {

namespace {

constexpr unsigned kMissingLibraryText = 102;
constexpr char16_t kCaption[] = u"viewstart";

// A loaded library, unloaded when it goes.
class Library {
public:
    explicit Library(void* handle) noexcept : handle_(handle) {}
    ~Library() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    // No copies, so each handle is closed once.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    explicit operator bool() const noexcept { return handle_ != nullptr; }
    void* Symbol(const char* name) const noexcept { return dlsym(handle_, name); }

private:
    void* handle_;
};

// RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here and the
// next place is tried.
void* LoadFirst(const std::vector<std::filesystem::path>& places) {
    for (const auto& place : places) {
        // A path with a slash: the dynamic linker takes exactly this file.
        if (void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return handle;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> ViewerLibraryPlaces(const std::filesystem::path& programDir) {
    std::vector<std::filesystem::path> places;
    if (!programDir.empty()) {
        places.push_back(programDir / kViewerLibrary);
    }
    // Built from the Windows directory with backslashes and turned into a local path by OsPath.
    places.push_back(qz::OsPath(win::GetWindowsDirectory() + u"\\SysWOW64\\jobview.dll"));
    return places;
}

StartOutcome StartViewer(const std::filesystem::path& programDir) {
    const Library library(LoadFirst(ViewerLibraryPlaces(programDir)));
    if (!library) {
        if (const auto text = LoadNeutralText(kMissingLibraryText)) {
            ui::MessageBox(nullptr, *text, kCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        }
        return StartOutcome::kLibraryMissing;
    }
    const auto entry = reinterpret_cast<QZK8LumoFn>(library.Symbol(kViewerEntry));
    if (entry == nullptr) {
        return StartOutcome::kNoEntry;
    }
    // Value-initialised: every field is zero except the mode.
    LUMO_REQUEST request{};
    request.nMode = LUMO_MODE_VIEWER;
    static_cast<void>(entry(&request));
    return StartOutcome::kViewerRan;
}

}  // namespace viewstart
