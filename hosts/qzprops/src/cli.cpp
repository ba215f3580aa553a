/*
 * Turns the qzprops command line into Options and runs a PropsHost with them, mapping its outcome
 * to the exit status 0, 1 or 2. RunCommand checks for --help first, then parses, and opens a GUI
 * session only after that, so a parse error never needs a desktop.
 */
#include "cli.h"

#include <algorithm>

#include "hostcommon/options.h"
#include "platform/text.h"
#include "ui/app.h"
#include "ui/program_start.h"

namespace qzprops {

namespace {
// The usage lines, printed with the help and again after every parse error.
constexpr char kUsage[] =
    "usage: qzprops doc [--printer NAME] [--devmode FILE] [--user-default]\n"
    "       qzprops printer --printer NAME\n"
    "       qzprops --help\n";

constexpr char kAbout[] =
    "\n"
    "Shows a printer's printing preferences (doc) or its properties\n"
    "(printer) through the driver's drvui.dll and keeps them when you press\n"
    "OK or Apply:\n"
    "\n"
    "  doc --devmode FILE [--printer NAME]\n"
    "        in FILE, starting from it when it is there\n"
    "  doc --printer NAME --user-default\n"
    "        as your own preferences for NAME, which your prints on it use\n"
    "        (qzprint --printer); the right to use the printer is enough\n"
    "  doc --printer NAME\n"
    "        as the printer's defaults, for every user without preferences of\n"
    "        their own: this needs the administrator right (QZ_ELEVATED=1)\n"
    "  printer --printer NAME\n"
    "        the printer's properties: needs the administrator right too\n"
    "\n";

constexpr char kExit[] = "\nExit status: 0 OK, 1 Cancel, 2 error.\n";
}  // namespace

std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // The command must come first: 'qzprops --printer X doc' fails here because args[0] is an
    // option.
    if (args.empty() || (args[0] != "doc" && args[0] != "printer")) {
        error = "give the command doc or printer (qzprops --help says what each does)";
        return std::nullopt;
    }
    o.document = args[0] == "doc";
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        // A value option at the end of the list has no value, so it falls through to the error
        // below; for example 'doc --printer' reports '--printer'. A repeated option keeps its last
        // value.
        const bool hasValue = k + 1 < args.size();
        if (a == "--printer" && hasValue) {
            o.printer = qz::Utf8ToUtf16(args[++k]);
        } else if (a == "--devmode" && hasValue && o.document) {
            o.devmodeFile = args[++k];
        } else if (a == "--user-default" && o.document) {
            o.userDefault = true;
        } else if (a == "--plugin" && hasValue) {
            o.plugin = args[++k];
        } else {
            error = "cannot read the argument '" + a + "'";
            return std::nullopt;
        }
    }
    // doc may still lack both --printer and --devmode here; PropsHost::Run reports that case.
    if (!o.document && !o.printer) {
        error = "printer needs --printer NAME";
        return std::nullopt;
    }
    return o;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // --help anywhere in the list wins, even after an unknown argument, and needs no desktop.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        out << kUsage << kAbout << "It shows its windows on a desktop (DISPLAY or WAYLAND_DISPLAY).\n"
            << ui::RunOffscreenHint("qzprops") << kExit;
        return 0;
    }
    std::string error;
    const auto options = ParseArguments(args, error);
    if (!options) {
        err << "qzprops: " << error << "\n" << kUsage;
        return 2;
    }
    // The application lives as long as the sheet (a test's own is adopted).
    ui::GuiSession gui;
    if (!ui::ProgramCanShowWindows("qzprops", gui.status())) return 2;
    PropsHost host;
    const Outcome outcome = host.Run(*options);
    if (outcome.exitCode == 2) err << "qzprops: " << outcome.message << "\n";
    // Passed on after every run of the host, whatever its outcome.
    hostcommon::PassOnSpoolNotices("qzprops", err);
    return outcome.exitCode;
}

}  // namespace qzprops
