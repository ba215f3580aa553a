// Driver packages: installing a model from its INF, and uninstalling the
// package again.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common.h"
#include "inf.h"
#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/root.h"
#include "platform/text.h"

namespace qz::spooler {

namespace fs = std::filesystem;

namespace {

// The bytes are compared verbatim by OemName and parsed by ParseInf; nullopt when the file cannot
// be opened.
std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies `from` over `to` through a file beside it renamed over it: a copy
// that fails (a full disk, a file size limit) leaves the earlier file whole.
// 0, or the copy's error.
std::uint32_t CopyWhole(const fs::path& from, const fs::path& to) {
    if (win::CopyFileW(Utf8ToUtf16(from.native()).c_str(), Utf8ToUtf16(to.native()).c_str(), 0)) return 0;
    return win::GetLastError();
}

// Rejects separators and dot names, so a name from the INF joined to the source or driver folder
// cannot leave it.
bool IsPlainFileName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"/\\") == std::u16string_view::npos;
}

fs::path DriverDir() { return MachineRoot() / "Windows/System32/spool/drivers/x64/3"; }
fs::path InfDir() { return MachineRoot() / "Windows/inf"; }

// The oem<N>.inf that holds `bytes` already, or the lowest free name.
std::string OemName(const std::string& bytes) {
    std::error_code ec;
    MakePrivateFolders(InfDir(), ec);
    // Example: oem0.inf holding other bytes and no oem1.inf gives oem1.inf; a file with identical
    // bytes reuses its name, so reinstalling the same INF adds no copy. An unreadable name counts
    // as free.
    for (int n = 0;; ++n) {
        std::string name = "oem" + std::to_string(n) + ".inf";
        auto existing = ReadBytes(InfDir() / name);
        if (!existing || *existing == bytes) return name;
    }
}

struct Package {
    std::u16string environment;
    std::u16string dataFile, renderPlugin, uiPlugin;
    std::vector<std::u16string> files;
    std::u16string monitorName, monitorLibrary;
};

// The model's section: 0, 1797 (no such model), 2 (no section), 87 (a key
// that is not a plain file name).
std::uint32_t ReadModel(const Inf& inf, std::u16string_view model, Package* out) {
    const InfSection* models = inf.Find(u"Models");
    const InfLine* entry = models != nullptr ? models->Find(model) : nullptr;
    // The model's entry must have exactly one value, the name of its section.
    if (entry == nullptr || entry->values.size() != 1) return win::ERROR_UNKNOWN_PRINTER_DRIVER;
    const InfSection* section = inf.Find(entry->values[0]);
    if (section == nullptr) return win::ERROR_FILE_NOT_FOUND;
    // A missing key or one with no values gives an empty string; extra values are ignored.
    auto one = [&](const char16_t* key) -> std::u16string {
        const InfLine* line = section->Find(key);
        return line != nullptr && !line->values.empty() ? line->values[0] : std::u16string();
    };
    out->environment = one(u"Environment");
    out->dataFile = one(u"DataFile");
    out->renderPlugin = one(u"RenderPlugin");
    out->uiPlugin = one(u"UIPlugin");
    if (const InfLine* files = section->Find(u"Files")) {
        for (const auto& f : files->values) {
            // Empty entries, as in "a,,b", are dropped rather than rejected.
            if (!f.empty()) out->files.push_back(f);
        }
    }
    if (const InfLine* lm = section->Find(u"LanguageMonitor")) {
        // LanguageMonitor must give exactly a name and a library.
        if (lm->values.size() != 2) return win::ERROR_INVALID_PARAMETER;
        out->monitorName = lm->values[0];
        out->monitorLibrary = lm->values[1];
        if (!IsPlainFileName(out->monitorLibrary)) return win::ERROR_INVALID_PARAMETER;
    }
    // Checked only after every key is read, so a bad name here fails after the LanguageMonitor
    // check above.
    for (const auto* f : {&out->dataFile, &out->renderPlugin, &out->uiPlugin}) {
        if (!f->empty() && !IsPlainFileName(*f)) return win::ERROR_INVALID_PARAMETER;
    }
    for (const auto& f : out->files) {
        if (!IsPlainFileName(f)) return win::ERROR_INVALID_PARAMETER;
    }
    return 0;
}

std::uint32_t Install(std::u16string_view model, std::u16string_view infPath) {
    // Elevation is checked before the INF is even read.
    if (!IsElevated()) return win::ERROR_ACCESS_DENIED;
    fs::path inf = OsPath(infPath);
    auto bytes = ReadBytes(inf);
    if (!bytes) return win::ERROR_FILE_NOT_FOUND;
    auto parsed = ParseInf(*bytes);
    if (!parsed) return win::ERROR_INVALID_DATA;
    Package package;
    if (std::uint32_t error = ReadModel(*parsed, model, &package)) return error;
    // A section without Environment is accepted and recorded as "Windows x64" below.
    if (!package.environment.empty() && !EqualsNoCase(package.environment, u"Windows x64")) {
        return win::ERROR_INVALID_ENVIRONMENT;
    }
    // Every file must be there before anything is copied or registered.
    fs::path source = inf.parent_path();
    std::vector<std::u16string> driverFiles;
    for (const auto* f : {&package.dataFile, &package.renderPlugin, &package.uiPlugin}) {
        if (!f->empty()) driverFiles.push_back(*f);
    }
    driverFiles.insert(driverFiles.end(), package.files.begin(), package.files.end());
    std::error_code ec;
    // An error from the check counts as a missing file.
    for (const auto& f : driverFiles) {
        if (!fs::is_regular_file(source / OsPath(f), ec)) return win::ERROR_FILE_NOT_FOUND;
    }
    if (!package.monitorLibrary.empty() &&
        !fs::is_regular_file(source / OsPath(package.monitorLibrary), ec)) {
        return win::ERROR_FILE_NOT_FOUND;
    }
    MakePrivateFolders(DriverDir(), ec);
    for (const auto& f : driverFiles) {
        // Copied one by one: a failing copy returns its error with earlier files already in the
        // driver folder and nothing registered.
        if (std::uint32_t error = CopyWhole(source / OsPath(f), DriverDir() / OsPath(f))) return error;
    }
    if (!package.monitorName.empty()) {
        // The monitor library is copied and registered only when no monitor of that name exists;
        // an installed one is kept as it is.
        bool installed = Snapshot().FindMonitor(package.monitorName) != nullptr;
        if (!installed) {
            fs::path target = MachineRoot() / "Windows/System32" / OsPath(package.monitorLibrary);
            if (std::uint32_t error = CopyWhole(source / OsPath(package.monitorLibrary), target)) return error;
            if (!win::AddMonitorW(nullptr, 2, {package.monitorName, u"Windows x64",
                                               package.monitorLibrary})) {
                return win::GetLastError();
            }
        }
    }
    // OemName returns an existing file only when it holds these same bytes, so an existing file is
    // left and only a free name is written.
    std::string oem = OemName(*bytes);
    if (!fs::exists(InfDir() / oem, ec) && !ReplaceFileContents(InfDir() / oem, *bytes)) {
        return FileError(errno);
    }
    // Keyed by model name: reinstalling replaces the record. The lambda's result tells Update
    // whether the state changed, as `changed` does in the uninstall.
    Update([&](State& state) {
        DriverRecord record{std::u16string(model), u"Windows x64", package.dataFile,
                            package.renderPlugin,  package.uiPlugin, package.files,
                            package.monitorName,   Utf8ToUtf16(oem)};
        if (DriverRecord* existing = state.FindDriver(model)) {
            *existing = std::move(record);
        } else {
            state.drivers.push_back(std::move(record));
        }
        return true;
    });
    return 0;
}

}  // namespace

// StoreError from the state update becomes its code; other exceptions pass through.
std::uint32_t InstallDriverPackage(std::u16string_view model, std::u16string_view infPath) {
    try {
        return Install(model, infPath);
    } catch (const StoreError& e) {
        return e.code;
    }
}

}  // namespace qz::spooler

namespace win {

using namespace qz::spooler;

BOOL DiUninstallDriverW(void*, const char16_t* infPath, DWORD, BOOL* needReboot) {
    return Guarded<BOOL>(0, [&]() -> BOOL {
        // needReboot is cleared before any check, so every failure also reports no reboot.
        if (needReboot != nullptr) *needReboot = 0;
        if (infPath == nullptr || *infPath == 0) return Fail(ERROR_INVALID_PARAMETER);
        if (!qz::IsElevated()) return Fail(ERROR_ACCESS_DENIED);
        // Only a package kept in Windows\inf: the file name is what counts.
        fs::path path = qz::OsPath(infPath);
        std::u16string name = qz::Utf8ToUtf16(path.filename().native());
        // Only the file name counts: "C:\x\oem3.inf" removes Windows/inf/oem3.inf whatever folder
        // was given.
        fs::path kept = qz::MachineRoot() / "Windows/inf" / path.filename();
        std::error_code ec;
        if (!fs::is_regular_file(kept, ec)) return Fail(ERROR_FILE_NOT_FOUND);
        // The file is removed before the records change; removal failure is reported as access
        // denied.
        fs::remove(kept, ec);
        if (ec) return Fail(ERROR_ACCESS_DENIED);
        Update([&](State& state) {
            bool changed = false;
            // Drivers from this INF go unless a printer uses them. Example: oem2.inf installed
            // models A and B and a printer uses B: A is removed, B is kept and the loop below
            // clears its inf.
            std::erase_if(state.drivers, [&](const DriverRecord& d) {
                if (!qz::EqualsNoCase(d.inf, name)) return false;
                for (const auto& p : state.printers) {
                    if (qz::EqualsNoCase(p.driver, d.name)) return false;
                }
                changed = true;
                return true;
            });
            for (auto& d : state.drivers) {
                if (qz::EqualsNoCase(d.inf, name)) {
                    d.inf.clear();
                    changed = true;
                }
            }
            // Without a matching driver the state is reported unchanged, though the file was still
            // removed.
            return changed;
        });
        return 1;
    });
}

}  // namespace win
