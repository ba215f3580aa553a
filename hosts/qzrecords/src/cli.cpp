/*
 * Builds the two records the rendering plug-in opens the image library with and prints them as
 * settings text. It parses the options, then builds an OEMDEV device mode in a fixed order: the
 * render defaults, then the private block of an optional device-mode file merged in, then each
 * --set. After a range check of the whole device mode, it fills an open context with the job name,
 * platen id, host program, copies and plug-in folder. drvrender::BuildOpenRecords then fills the
 * job and print records, and WriteSettings turns them into text. Any fault before output returns 2
 * with nothing written; a negative build code still prints the text but returns 1.
 */
#include "cli.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drvcommon/oemdev.h"
#include "drvcommon/oemdevfields.h"
#include "drvrender/jobrecords.h"
#include "hostcommon/devmode_checks.h"
#include "hostcommon/devmode_file.h"
#include "hostcommon/options.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "platform/text.h"
#include "settings_writer.h"

namespace qzrecords {
namespace {

// Handed to UsageExit together with the help flag and any parse fault.
constexpr const char* kUsage =
    "usage: qzrecords [--help] [--devmode FILE] [--set FIELD=VALUE]... [--port NAME]\n"
    "                 [--document NAME] [--copies N] [--platen-id N] [--plugin PATH] [--host FILE]\n"
    "\n"
    "Writes to standard output, as a qzraster settings file, the two records the\n"
    "rendering plug-in opens the image library with for the device mode: the\n"
    "plug-in's defaults, merged with the private block of FILE, then each --set.\n"
    "\n"
    "  --port NAME      the printer's port (QZK8nFPort: the file-output port)\n"
    "  --document NAME  the document name, kept as the plug-in keeps it\n"
    "  --copies N       the host's copy count (1)\n"
    "  --platen-id N    the platen command's id (200 + platenIndex)\n"
    "  --plugin PATH    the plug-in whose folder holds the default colour files\n"
    "                   (drvrender.dll of the driver directory, else beside qzrecords)\n"
    "  --host FILE      the program whose version the job names (qzprint beside qzrecords)\n"
    "\n"
    "Output mode 1 adds host.resolutionCode and host.platenIndex. Exit status: 0\n"
    "written; 1 the records carry a failure code (written all the same); 2 usage,\n"
    "device mode or setting.\n";

// Fields left empty get their defaults in RunQzrecords. settings keeps command-line order, which
// is the order the values are applied in.
struct Options {
    std::optional<std::string> devmode, port, document, plugin, host;
    std::vector<std::string> settings;
    std::int32_t copies = 1;
    std::optional<std::int32_t> platenId;
};

// Fills o and help through the shared option table. The text it returns is the parse fault that
// UsageExit receives, and the --copies rule refuses 0.
std::string Parse(int argc, const char* const* argv, Options& o, bool& help) {
    const hostcommon::Option options[] = {
        hostcommon::Flag("--help", help),
        hostcommon::Text("--devmode", o.devmode),
        hostcommon::Text("--port", o.port),
        hostcommon::Text("--document", o.document),
        hostcommon::Text("--plugin", o.plugin),
        hostcommon::Text("--host", o.host),
        hostcommon::Texts("--set", o.settings),
        hostcommon::Count("--copies", o.copies, "--copies needs a count above 0"),
        hostcommon::Number("--platen-id", o.platenId, "--platen-id needs a number"),
    };
    return hostcommon::ParseOptions(argc, argv, options);
}

// The running executable's folder, where the default qzprint is looked for.
std::filesystem::path ProgramDir() { return qz::OsPath(qz::ProgramFileName()).parent_path(); }

}  // namespace

int RunQzrecords(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options o;
    bool help = false;
    const std::string fault = Parse(argc, argv, o, help);
    // When done holds a value, the run ends there with that status (help or a parse fault);
    // otherwise building goes on.
    const std::optional<int> done = hostcommon::UsageExit("qzrecords", kUsage, help, fault, out, err);
    if (done) return *done;

    // The device mode as the plug-in's device-mode service makes it for a
    // printer on the port: defaults, the stored block merged, then --set.
    std::vector<std::uint8_t> privateBlock;
    if (o.devmode) {
        std::vector<std::uint8_t> devmode;
        if (!hostcommon::ReadDevModeFile(*o.devmode, devmode)) {
            err << "qzrecords: " << *o.devmode << ": cannot be read\n";
            return 2;
        }
        // A non-empty text from PrivateBlockOf names what is wrong with the file's private block.
        if (const std::string bad = hostcommon::PrivateBlockOf(devmode, privateBlock); !bad.empty()) {
            err << "qzrecords: device mode " << *o.devmode << ": " << bad << "\n";
            return 2;
        }
    }
    // Without --port, the file-output port name is used.
    const std::u16string port = o.port ? qz::Utf8ToUtf16(*o.port) : std::u16string(FILE_OUTPUT_PORT_NAME);
    qz::spooler::HostPrinter printer(u"qzrecords", port);
    OEMDEV dev;
    // Zeroed first so that fields the defaults leave alone start at 0 rather than holding garbage.
    std::memset(static_cast<void*>(&dev), 0, sizeof dev);
    win::OEMDMPARAM param;
    param.hPrinter = printer.handle();
    param.pOEMDMOut = &dev;
    param.cbBufSize = sizeof dev;
    // The defaults must be in dev before the merge, because merging overlays the stored block onto
    // them.
    if (win::FAILED(hrOEMDevMode(win::OEMDM_DEFAULT, &param, DefaultsFor::Render))) {
        err << "qzrecords: the device mode cannot be made\n";
        return 2;
    }
    // The merge runs only when --devmode supplied a block. pOEMDMIn points into privateBlock,
    // which stays alive until the function returns.
    if (!privateBlock.empty()) {
        param.pOEMDMIn = privateBlock.data();
        if (win::FAILED(hrOEMDevMode(win::OEMDM_MERGE, &param, DefaultsFor::Render))) {
            err << "qzrecords: device mode " << *o.devmode << ": cannot be merged\n";
            return 2;
        }
    }
    // The sets are applied in command-line order, so a later --set of the same field wins.
    // DevModeSetFault is consulted only when SetOemDevField accepted the text.
    for (const std::string& s : o.settings) {
        std::string e = SetOemDevField(dev, s);
        if (e.empty()) e = hostcommon::DevModeSetFault(s);
        if (!e.empty()) {
            err << "qzrecords: --set " << s << ": " << e << "\n";
            return 2;
        }
    }
    // Checked once all sets are in, so faults that only show up in the combined device mode are
    // caught, such as a developer-override value out of a record's range.
    if (const std::string range = hostcommon::DevModeRecordsFault(dev); !range.empty()) {
        err << "qzrecords: " << range << "\n";
        return 2;
    }

    drvrender::OpenContext context;
    // With no --document, the job name is empty.
    context.job.jobName = o.document ? drvrender::DocumentJobName(qz::Utf8ToUtf16(*o.document)) : std::string();
    // The default id comes from the platen index: platenIndex 4 gives 204.
    context.job.platenId = o.platenId ? *o.platenId : 200 + dev.platenIndex;
    context.job.hostProgram =
        o.host ? qz::Utf8ToUtf16(*o.host) : qz::Utf8ToUtf16((ProgramDir() / "qzprint").string());
    context.copies = o.copies;
    // The plug-in's folder is converted to an ANSI path. If the conversion gives nothing,
    // pluginDirectory is not set here.
    const std::filesystem::path plugin = o.plugin ? std::filesystem::path(*o.plugin) : hostcommon::DefaultPlugin();
    if (const std::optional<std::string> folder = qz::AnsiPathOf(qz::Utf8ToUtf16(plugin.parent_path().string())))
        context.pluginDirectory = *folder + "/";

    YMJobParam job{};
    YMPrintParam print{};
    // A negative code marks a failure, but the records are still filled and still written below.
    const std::int32_t code = drvrender::BuildOpenRecords(dev, context, job, print);
    std::optional<TransferHeader> transfer;
    // The header is written only for output mode 1. For example, resolution 2 with platenIndex 4
    // adds host.resolutionCode = 2 and host.platenIndex = 4.
    if (dev.outputMode == 1) transfer = TransferHeader{dev.resolution, dev.platenIndex};
    std::string error;
    // On error the text is empty and nothing reaches out, so the exit is 2.
    const std::string text = WriteSettings(job, print, transfer, error);
    if (!error.empty()) {
        err << "qzrecords: " << error << "\n";
        return 2;
    }
    // The text is written before the code is checked, so a failed build still leaves its records
    // on out. A missing platen list, for example, gives code -5 and exit 1.
    out << text;
    if (code < 0) {
        err << "qzrecords: the records carry code " << code << "\n";
        return 1;
    }
    return 0;
}

}  // namespace qzrecords
