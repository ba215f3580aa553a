// Arguments, --help and --keys, reading the settings and opening the image.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine_controls.h"
#include "fixed_inputs.h"
#include "hostcommon/image_reader.h"
#include "hostcommon/settings.h"
#include "hostcommon/settings_keys.h"
#include "hostcommon/value_parse.h"
#include "library_exports.h"
#include "qzraster/qzraster.h"
#include "run.h"

namespace qzraster {

using hostcommon::Entry;
using hostcommon::KeyType;
using hostcommon::Record;
using hostcommon::Settings;
using hostcommon::SettingsKey;

namespace {

// Printed after each usage error, and on its own when the operand count is wrong.
constexpr const char* kUsage = "usage: qzraster [--help | --keys] [OPTIONS] SETTINGS IMAGE OUTPUT\n";

// Printed to standard output with exit 0 as soon as --help is met; arguments after it are not
// read.
constexpr const char* kHelp =
    "usage: qzraster [--help | --keys] [OPTIONS] SETTINGS IMAGE OUTPUT\n"
    "\n"
    "Prints IMAGE (PNG or PPM; '-' reads standard input) through the image\n"
    "library into the job file OUTPUT, with the settings of the file SETTINGS.\n"
    "\n"
    "  --help      this text\n"
    "  --keys      every settings key with its type, range and default\n"
    "  --progress  a progress line on standard error, rewritten after each band\n"
    "  --threads N the engine's threads: 1 runs every stage on the calling\n"
    "              thread, 4 its usual layout (four slices, plane pairs)\n"
    "  --times     after the 'wrote' line, the seconds spent in the open, the\n"
    "              band calls (and within them the preview accumulation and\n"
    "              the engine's separation, choke, halftoning and output), the\n"
    "              page end (and within it the drain, and the page-end records\n"
    "              and the preview) and the close\n"
    "  --fixed-time SECONDS\n"
    "              the job's time stamps read SECONDS since 1970 (UTC), 0 to\n"
    "              4294967295: the 32 bits a stamp holds\n"
    "  --fixed-host\n"
    "              the host information of no particular computer in place of\n"
    "              this one's (version 1.0.0.0, CPU 'fixed host', 16384 MB);\n"
    "              print.hostInfo keys still apply over it\n"
    "With both fixed options, equal inputs give equal job files anywhere.\n"
    "\n"
    "Settings file (UTF-8): blank lines and lines starting with '#' are\n"
    "skipped; every other line is 'key = value'. The keys are the fields of\n"
    "the job and print records under 'job.' and 'print.', nested by dots\n"
    "(job.platen.width, print.white.maxWhite,\n"
    "print.hostInfo.pcInfo.cpuName), and the host keys:\n"
    "  host.bandHeight  lines per band, at least 1 (64)\n"
    "  host.entry       rgb (YMImgProcess) or rgba (YMImgProcess_RGBA) (rgb)\n"
    "  host.background  r,g,b under transparent pixels with rgb (255,255,255)\n"
    "  host.blankBands  1: an all-white rgb band goes as null rows (1). Null\n"
    "                   rows are blank lines, which move no halftone error:\n"
    "                   with an error diffusion (print.halftoneType 1, 2, 3,\n"
    "                   5 or 6) the job then depends on where the bands\n"
    "                   fall; with 0 it is one job at every band height\n"
    "  host.resolutionCode, host.platenIndex\n"
    "                   stored in the transfer file (0)\n"
    "Numbers are decimal or 0x hex, floats decimal; each lies in its key's\n"
    "range (--keys), the values the library and the printer take, or the\n"
    "settings file is refused. Text may be double-quoted (\\\" and \\\\ inside)\n"
    "and holds at most the field's size less 1 bytes; job names, the reserved\n"
    "name and the platen name are stored in Windows-1252, paths byte for\n"
    "byte. Each field reaches the library as written: no settings rule is\n"
    "applied.\n"
    "\n"
    "Image: PNG of any colour type and depth (palette and grey expanded,\n"
    "16 bits scaled to 8, gamma and colour profiles ignored), or PPM P6/P3\n"
    "(maxval 1-65535, rounded to 8 bits). The bands are the image's width,\n"
    "host.bandHeight lines each, top first.\n"
    "\n"
    "Sizes: the image fits the platen (job.platen.width x job.platen.height\n"
    "pixels, each 1-65535). A job's lines hold at most 65528 pixels, 32760\n"
    "with print.resolution.xMode 3, half that again with finishing fluid at\n"
    "print.halftoneType 5. Finishing fluid takes two bits a pixel in lines\n"
    "of the ink planes' bytes: at an xMode other than 3 with a one-bit\n"
    "print.halftoneType (0, 1, 2 or 6) its lines hold at most 4 pixels\n"
    "(the driver never makes that pair). A job addresses 65536 raster\n"
    "lines: 65536 image lines with print.resolution.yMode 0, 43691 with 4,\n"
    "32768 with the others. A transfer file takes 65531 pixels a line and\n"
    "65536 lines.\n"
    "A larger image is refused, naming its size and the limit.\n"
    "\n"
    "print.transferMode 1 makes OUTPUT a transfer file: the bands go to\n"
    "YMMakeTransFile instead of YMImgProcess. print.transferMode 2 prints\n"
    "through the transfer file named by print.transferPath.\n"
    "\n"
    "OUTPUT is written under a temporary name beside it and renamed onto it\n"
    "only when every call succeeded; otherwise it is left as it was.\n"
    "\n"
    "Exit status: 0 written; 1 a library call or the write callback failed;\n"
    "2 usage, settings or image; 3 the output or a temporary file.\n";

// Reads the settings file whole as bytes. A directory is refused up front with the EISDIR message
// rather than being handed to the stream; an empty file reads as empty text.
bool ReadFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = std::strerror(EISDIR);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Only a hard read error counts; reaching end of file is the normal way out.
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    text = s.str();
    return true;
}

// A default in settings-file syntax.
std::string QuotedText(const char* field, std::size_t size) {
    // Copies up to size bytes, stopping at the first NUL, and escapes quote and backslash as the
    // settings syntax expects. Example: a"b becomes "a\"b".
    std::string s = "\"";
    for (std::size_t i = 0; i < size && field[i]; ++i) {
        if (field[i] == '"' || field[i] == '\\') s += '\\';
        s += field[i];
    }
    return s + '"';
}

// Reads the default of one key out of the default records, at the key's offset in the job or print
// record. memcpy avoids unaligned reads, and 32-bit unsigned fields are shown as 8 hex digits (255
// gives 0x000000ff). The host keys read s.host, and kHostInt32 uses its offset within it.
// job.jobName is worded by hand because it takes its default from the image name.
std::string DefaultOf(const Settings& s, const SettingsKey& key) {
    if (key.name == "job.jobName") return "(the image's file name)";
    const auto* base = key.record == Record::kJob ? reinterpret_cast<const std::uint8_t*>(&s.job)
                                                  : reinterpret_cast<const std::uint8_t*>(&s.print);
    const std::uint8_t* field = base + key.offset;
    char text[64];
    switch (key.type) {
    case KeyType::kInt32: {
        std::int32_t v;
        std::memcpy(&v, field, sizeof v);
        return std::to_string(v);
    }
    case KeyType::kUint8: return std::to_string(field[0]);
    case KeyType::kUint16: {
        std::uint16_t v;
        std::memcpy(&v, field, sizeof v);
        return std::to_string(v);
    }
    case KeyType::kUint32: {
        std::uint32_t v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "0x%08" PRIx32, v);
        return text;
    }
    case KeyType::kFloat: {
        float v;
        std::memcpy(&v, field, sizeof v);
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    case KeyType::kAnsiText:
    case KeyType::kBytes: return QuotedText(reinterpret_cast<const char*>(field), key.size);
    case KeyType::kBandHeight: return std::to_string(s.host.bandHeight);
    case KeyType::kEntry: return s.host.entry == Entry::kRgba ? "rgba" : "rgb";
    case KeyType::kBackground:
        return std::to_string(s.host.background[0]) + "," + std::to_string(s.host.background[1]) +
               "," + std::to_string(s.host.background[2]);
    case KeyType::kBlankBands: return s.host.blankBands ? "1" : "0";
    case KeyType::kHostInt32: {
        std::int32_t v;
        std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&s.host) + key.offset, sizeof v);
        return std::to_string(v);
    }
    }
    // Reached only for a type that no case covers, giving an empty default.
    return {};
}

void PrintKeys(std::ostream& out) {
    // Built with an empty image name; DefaultOf words the job name itself.
    const Settings defaults = hostcommon::DefaultSettings("");
    for (const SettingsKey& key : hostcommon::SettingsKeys()) {
        // Columns are padded to 40, 10 and 24 characters; std::left stays set, so each padded
        // field is left-aligned.
        out << std::left << std::setw(40) << key.name << ' ' << std::setw(10) << hostcommon::TypeName(key) << ' '
            << std::setw(24) << hostcommon::RangeText(key) << ' ' << DefaultOf(defaults, key) << '\n';
    }
}

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const EngineControls* controls) {
    std::vector<std::string> args;
    bool progress = false;
    bool fixedHost = false;
    std::optional<std::int64_t> fixedTime;
    RunOptions options;
    options.controls = controls;
    // Prints the message followed by the usage line and gives exit status 2.
    const auto usageError = [&](const std::string& message) {
        err << "qzraster: " << message << '\n' << "qzraster: " << kUsage;
        return 2;
    };
    // Options and operands may be mixed in any order; --help and --keys stop the scan wherever
    // they appear.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            out << kHelp;
            return 0;
        }
        if (arg == "--keys") {
            PrintKeys(out);
            return 0;
        }
        if (arg == "--progress") {
            progress = true;
            continue;
        }
        if (arg == "--times") {
            options.times = true;
            continue;
        }
        if (arg == "--fixed-host") {
            fixedHost = true;
            continue;
        }
        // Both options take the next argument as their value; a missing value, or one that is not
        // an integer, is a usage error.
        if (arg == "--threads" || arg == "--fixed-time") {
            if (i + 1 == argc) return usageError("'" + std::string(arg) + "' needs a value");
            const std::string_view value = argv[++i];
            std::int64_t n = 0;
            const bool number = hostcommon::ParseInteger(value, n) == hostcommon::NumberStatus::kOk;
            if (arg == "--threads") {
                // Only 1 (serial) and 4 (parallel) are accepted; 2 or 3 is refused rather than
                // rounded.
                if (!number || (n != 1 && n != 4)) return usageError("--threads takes 1 or 4");
                options.threads = n == 1 ? ThreadChoice::kSerial : ThreadChoice::kParallel;
            } else {
                // The job stamp holds 32 bits of seconds: no value wraps.
                if (!number || n < 0 || n > std::numeric_limits<std::uint32_t>::max()) {
                    return usageError("--fixed-time takes seconds since 1970, 0 to " +
                                      std::to_string(std::numeric_limits<std::uint32_t>::max()) +
                                      " (the job stamp's 32 bits)");
                }
                fixedTime = n;
            }
            continue;
        }
        // A lone '-' is kept as an operand, so the image can be read from standard input.
        if (arg.size() > 1 && arg[0] == '-') {
            err << "qzraster: unknown option '" << arg << "'\n" << "qzraster: " << kUsage;
            return 2;
        }
        args.emplace_back(arg);
    }
    // Operands in order: the settings file, the image and the output.
    if (args.size() != 3) {
        err << "qzraster: " << kUsage;
        return 2;
    }
    const std::string& settingsPath = args[0];
    const RunNames names{args[1], args[2]};

    std::string text;
    std::string error;
    if (!ReadFile(settingsPath, text, error)) {
        err << "qzraster: " << settingsPath << ": cannot read: " << error << '\n';
        return 2;
    }
    // The image's file name, such as cat.png for /tmp/cat.png, becomes the default job name before
    // the settings file is parsed.
    Settings settings = hostcommon::DefaultSettings(std::filesystem::path(names.image).filename().string());
    // Applied before parsing, so print.hostInfo keys in the file override the fixed record.
    if (fixedHost) settings.print.hostInfo = FixedHostInfo();
    if (!hostcommon::ParseSettings(text, settings, error)) {
        err << "qzraster: " << settingsPath << ':' << error << '\n';
        return 2;
    }
    hostcommon::OpenedImage image = hostcommon::OpenImage(names.image);
    if (!image.reader) {
        err << "qzraster: " << names.image << ": " << image.error << '\n';
        return 2;
    }
    // Progress lines go to the error stream, which keeps standard output for the 'wrote' line and
    // --times.
    options.progress = progress ? &err : nullptr;
    // Both objects live until PrintImage returns. The clock is declared first, so the override,
    // which refers to it, is destroyed before it.
    std::optional<FixedClock> clock;
    std::optional<qz::ScopedClockOverride> clockOverride;
    if (fixedTime) {
        clock.emplace(*fixedTime);
        clockOverride.emplace(*clock);
    }
    return PrintImage(settings, *image.reader, names, RasterprepExports(), out, err, options);
}

}  // namespace

// Turns an escaping exception into a message and exit status 1, after the run's objects have been
// unwound.
int RunQzraster(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                const EngineControls* controls) {
    // Whatever stops a run, its files go with it: an exception unwinds
    // through the run's temporary files, which are removed on the way.
    try {
        return Run(argc, argv, out, err, controls);
    } catch (const std::bad_alloc&) {
        err << "qzraster: out of memory\n";
    } catch (const std::exception& e) {
        err << "qzraster: " << e.what() << '\n';
    }
    return 1;
}

}  // namespace qzraster
