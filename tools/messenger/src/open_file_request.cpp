// A preview request: the viewer shows the temporary print file, the user may
// save it under a name of their choosing, and the temporary file goes.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "jobview/jobview.h"
#include "messenger.h"
#include "platform/fileops.h"
#include "platform/root.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "platform/userdirs.h"
#include "save_names.h"

namespace qz::messenger {
namespace {

// Explorer style, resizable, hook, no directory change, hide read-only,
// prompt before overwriting.
constexpr std::uint32_t kSaveAsFlags = 0x88002E;
constexpr int kViewerMissing = 1;

// A bare module name found as the loader finds it for this program: the
// library path first, then the program's own folder. Resolved here because a
// sanitizer runtime that wraps dlopen hides the program's folder from the
// loader's search.
std::string ResolveModule(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.find('/') != std::string::npos) return name;
    std::error_code ec;
    if (const char* path = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (dir.empty()) continue;
            const fs::path candidate = fs::path(dir) / name;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    if (const std::u16string program = qz::ProgramFileName(); !program.empty()) {
        const fs::path candidate = qz::OsPath(program).parent_path() / name;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return name;
}

// Runs the viewer for `request`: its end code, 0 when the library has no
// entry, nullopt when the library cannot be loaded.
std::optional<int> RunViewer(const std::string& library, LUMO_REQUEST* request) {
    void* module = ::dlopen(ResolveModule(library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return std::nullopt;
    int result = 0;
    if (auto entry = reinterpret_cast<QZK8LumoFn>(::dlsym(module, "QZK8Lumo"))) {
        result = entry(request);
    }
    ::dlclose(module);
    return result;
}

std::u16string CurrentDirectory() {
    std::vector<char16_t> buffer(win::GetCurrentDirectoryW(0, nullptr) + 1);
    const win::DWORD length =
        win::GetCurrentDirectoryW(static_cast<win::DWORD>(buffer.size()), buffer.data());
    return length < buffer.size() ? std::u16string(buffer.data(), length) : std::u16string();
}

void OfferToSave(const OpenFileRequest& request, const std::u16string& source, bool extended,
                 MessengerUi& ui) {
    SaveAsRequest dialog;
    dialog.fileName = ProposedName(qz::AnsiToUtf16(request.suggestedName), extended);
    dialog.filter = {{u"QZK8F Print File (*.ymk8f)", u"*.ymk8f"},
                     {u"QZK8 Print File (*.ymk8)", u"*.ymk8"},
                     {u"All Files", u"*.*"}};
    dialog.filterIndex = extended ? 1 : 2;
    dialog.defaultExtension = u"ymk8";
    dialog.flags = kSaveAsFlags;

    if (InsideWindowsDirectory(CurrentDirectory(), win::GetWindowsDirectory())) {
        win::SetCurrentDirectoryW(qz::DocumentsFolder().c_str());
    }
    while (true) {
        const SaveAsResult answer = ui.SaveAs(dialog);
        if (!answer.chosen) {
            if (answer.extendedError != 0) ui.ShowMessageDialog(qz::AnsiToUtf16(request.saveAsFailedText));
            return;
        }
        const std::optional<std::u16string> target = SavePath(answer.path, extended);
        if (target && win::CopyFileW(source.c_str(), target->c_str(), 0)) return;
        ui.ShowMessageDialog(qz::AnsiToUtf16(request.copyFailedText));
        // Again, starting from the name that failed.
        dialog.fileName = target ? *target : answer.path;
    }
}

}  // namespace

int OpenPrintFileRequest(const OpenFileRequest& request, MessengerUi& ui,
                         const MessengerOptions& options) {
    const std::u16string source = qz::AnsiToUtf16(request.tempPath);
    LUMO_REQUEST lumo{};
    lumo.nMode = LUMO_MODE_PREVIEW;
    lumo.nFlag = 1;
    const std::size_t units = std::min<std::size_t>(source.size(), LUMO_PATH_UNITS - 1);
    std::memcpy(lumo.szPath, source.data(), units * sizeof(char16_t));

    int result = 0;
    if (const std::optional<int> ended = RunViewer(options.viewerLibrary, &lumo)) {
        result = *ended;
    } else {
        ui.ShowMessageDialog(qz::AnsiToUtf16(request.noViewerText));
        result = kViewerMissing;
    }
    if (lumo.nFlag == 1 && (result & 0xFF) == 1) {
        OfferToSave(request, source, result >= 256, ui);
    }
    if (!win::DeleteFileW(source.c_str())) {
        ui.ShowMessageDialog(qz::AnsiToUtf16(request.deleteFailedText));
    }
    if (qz::IsOnRemovableDrive(qz::OsPath(CurrentDirectory()))) {
        win::SetCurrentDirectoryW(qz::DocumentsFolder().c_str());
    }
    return 0;
}

}  // namespace qz::messenger
