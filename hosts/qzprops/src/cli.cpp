#include "cli.h"

#include "hostcommon/options.h"
#include "platform/text.h"
#include "ui/app.h"

namespace qzprops {

namespace {
constexpr char kUsage[] =
    "usage: qzprops doc [--printer NAME] [--devmode FILE] [--user-default]\n"
    "       qzprops printer --printer NAME\n";
}  // namespace

std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error) {
    Options o;
    if (args.empty() || (args[0] != "doc" && args[0] != "printer")) {
        error = "give the command doc or printer";
        return std::nullopt;
    }
    o.document = args[0] == "doc";
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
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
    if (!o.document && !o.printer) {
        error = "printer needs --printer NAME";
        return std::nullopt;
    }
    return o;
}

int RunCommand(const std::vector<std::string>& args, std::ostream& err) {
    std::string error;
    const auto options = ParseArguments(args, error);
    if (!options) {
        err << "qzprops: " << error << "\n" << kUsage;
        return 2;
    }
    if (ui::InitGui() != ui::kGuiOk) {
        err << "qzprops: no display\n";
        return 2;
    }
    PropsHost host;
    const Outcome outcome = host.Run(*options);
    if (outcome.exitCode == 2) err << "qzprops: " << outcome.message << "\n";
    hostcommon::PassOnSpoolNotices("qzprops", err);
    return outcome.exitCode;
}

}  // namespace qzprops
