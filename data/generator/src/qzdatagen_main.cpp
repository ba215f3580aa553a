// qzdatagen: writes the reference printer data set.
//
//   qzdatagen [--out DIR]   write every file into DIR (default: the driver
//                           directory of the machine root), made if missing
//   qzdatagen --list        print "name size" for every file
//   qzdatagen --manifest    print "name size crc32" for every file
//   qzdatagen --help        the usage and what each option does
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "envhelpers/envhelpers.h"
#include "platform/private_files.h"
#include "platform/root.h"
#include "refdata/refdata.h"

namespace {

constexpr char kUsage[] = "usage: qzdatagen [--out DIR] | --list | --manifest | --help\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::printf(
        "%s"
        "\n"
        "Writes the reference printer data set (colour tables, white and\n"
        "halftone tables, ink curves), so that jobs open without the printer's\n"
        "own data.\n"
        "\n"
        "  --out DIR   into DIR, made when missing (default: the driver folder of\n"
        "              the machine root, $QZ_ROOT/Windows/System32/spool/drivers/x64/3/)\n"
        "  --list      print 'name size' for every file instead\n"
        "  --manifest  print 'name size crc32' for every file instead\n"
        "\n"
        "Exit status: 0 written (or listed), 1 a file could not be written,\n"
        "2 usage.\n",
        kUsage);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    enum class Mode { Write, List, Manifest } mode = Mode::Write;
    std::filesystem::path out;
    bool haveOut = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return Help();
        if (arg == "--list" && mode == Mode::Write && !haveOut) {
            mode = Mode::List;
        } else if (arg == "--manifest" && mode == Mode::Write && !haveOut) {
            mode = Mode::Manifest;
        } else if (arg == "--out" && i + 1 < argc && mode == Mode::Write && !haveOut) {
            out = argv[++i];
            haveOut = true;
        } else {
            return Usage();
        }
    }

    const std::vector<qzdata::RefFile> files = qzdata::BuildReferenceSet();
    if (mode == Mode::List || mode == Mode::Manifest) {
        const std::string text =
            mode == Mode::List ? qzdata::ListText(files) : qzdata::ManifestText(files);
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    if (!haveOut) out = qz::OsPathA(envhelpers::GetDriverDirA());
    if (out.empty()) return Usage();
    // A folder made here is private; one the user named and made is left
    // as it is.
    std::error_code ec;
    if (!std::filesystem::exists(out, ec)) qz::MakePrivateFolders(out, ec);
    if (ec || !std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "qzdatagen: cannot create %s: %s\n", out.c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return 1;
    }
    if (const std::string error = qzdata::InstallFiles(out, files); !error.empty()) {
        std::fprintf(stderr, "qzdatagen: %s\n", error.c_str());
        return 1;
    }
    std::string shown = out.string();
    if (shown.back() != '/') shown += '/';
    std::printf("%zu files written to %s\n", files.size(), shown.c_str());
    return 0;
}
