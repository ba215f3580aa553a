/*
 * Shared command-line handling for the host programs. ParseOptions walks argv once and stops at
 * the first fault. UsageExit turns that fault and a help request into an exit code, or nullopt to
 * go on. DefaultPlugin finds the renderer DLL. PassOnSpoolNotices copies pending spooler notices
 * to the error stream.
 */
#include "hostcommon/options.h"

#include <algorithm>
#include <sstream>

#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"

namespace hostcommon {

std::string ParseOptions(int argc, const char* const* argv, std::span<const Option> options,
                         const std::function<std::string(std::string_view)>& operand) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const auto found = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == a; });
        const Option* option = found == options.end() ? nullptr : &*found;
        std::string fault;
        // A flag option takes no value. Any other known option takes the next argument as its
        // value, so "--size -5" hands "-5" to --size even though it starts with '-'.
        if (option != nullptr && option->flag) {
            option->flag();
        } else if (option != nullptr) {
            if (i + 1 >= argc) return std::string(a) + " needs a value";
            fault = option->take(argv[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            fault = "unknown option " + std::string(a);
        } else {
            // With no operand callback, every non-option argument is a fault.
            fault = operand ? operand(a) : "unknown argument " + std::string(a);
        }
        if (!fault.empty()) return fault;
    }
    return "";
}

std::optional<int> UsageExit(std::string_view program, std::string_view usage, bool help,
                             const std::string& fault, std::ostream& out, std::ostream& err) {
    // Help wins over a fault: usage goes to `out` and the exit code is 0 even when parsing failed.
    if (help) {
        out << usage;
        return 0;
    }
    if (fault.empty()) return std::nullopt;
    err << program << ": " << fault << "\n" << usage;
    return 2;
}

std::filesystem::path DefaultPlugin() {
    const std::filesystem::path installed = qz::OsPath(envhelpers::GetDriverDirW() + u"drvrender.dll");
    std::error_code ec;
    // The installed copy in the driver directory is preferred. The error_code keeps a failed check
    // from throwing, so it falls back to the DLL beside the program.
    if (std::filesystem::is_regular_file(installed, ec)) return installed;
    return qz::OsPath(qz::ProgramFileName()).parent_path() / "drvrender.dll";
}

void PassOnSpoolNotices(std::string_view program, std::ostream& err) {
    std::istringstream notices(qz::spooler::TakeSpoolNotice());
    // Each line of the notice is prefixed with the program name.
    for (std::string line; std::getline(notices, line);) err << program << ": " << line << "\n";
}

}  // namespace hostcommon
