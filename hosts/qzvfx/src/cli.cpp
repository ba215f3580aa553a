#include "cli.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "firmware/vfx.h"
#include "firmware_testing/vfx_build.h"

namespace qzvfx {
namespace {

using firmware::FirmwareVersion;
using firmware::kComponentCount;
using firmware::kFirmwareComponents;

// The option names of the six components, in the fixed order.
constexpr std::array<const char*, kComponentCount> kKeys = {"main", "actuator", "message",
                                                            "testprint", "head", "lcd"};

constexpr char kUsage[] =
    "usage: qzvfx make OUT [--version NAME=V ...] [--part-size N] [--seed S]\n"
    "       qzvfx check FILE\n"
    "       qzvfx --help\n";

int Usage(std::ostream& err) {
    err << kUsage << "NAME: main, actuator, message, testprint, head, lcd; V: 1.02.0003\n";
    return 2;
}

int Help(std::ostream& out) {
    out << kUsage
        << "\n"
           "Makes synthetic firmware packages (.vfx) and checks a package as the\n"
           "firmware updater does.\n"
           "\n"
           "  make     writes the package OUT: --version gives a part's version,\n"
           "           NAME one of main, actuator, message, testprint, head, lcd,\n"
           "           V as the user reads it (1.02.0003); --part-size the bytes of\n"
           "           every part (1 to 268435456); --seed the seed of their bytes\n"
           "  check    prints ok, the six versions and where each part lies\n"
           "           (inside the checked area, outside it, past the end), or\n"
           "           'failed at step N: ...' with the step that failed\n"
           "\n"
           "Exit status: 0 done, 1 the check failed or OUT cannot be written,\n"
           "2 usage.\n";
    return 0;
}

std::optional<FirmwareVersion> ParseVersion(const std::string& text) {
    unsigned major = 0, minor = 0, build = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%x.%x.%x%c", &major, &minor, &build, &extra) != 3 || major > 0xFF ||
        minor > 0xFF || build > 0xFFFF) {
        return std::nullopt;
    }
    return (major << 24) | (minor << 16) | build;
}

std::optional<std::uint64_t> ParseNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) {
        return std::nullopt;
    }
    return std::stoull(text);
}

int Make(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 2) return Usage(err);
    firmware::testing::VfxRecipe recipe;
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage(err);
        const std::string& option = args[i];
        const std::string& value = args[i + 1];
        if (option == "--version") {
            const std::size_t eq = value.find('=');
            std::size_t c = 0;
            while (c < kComponentCount && (eq == std::string::npos || value.compare(0, eq, kKeys[c]) != 0)) ++c;
            const auto version = eq == std::string::npos ? std::nullopt : ParseVersion(value.substr(eq + 1));
            if (c == kComponentCount || !version) {
                err << "qzvfx: not NAME=VERSION: " << value << "\n";
                return Usage(err);
            }
            recipe.versions[c] = *version;
        } else if (option == "--part-size") {
            const auto size = ParseNumber(value);
            if (!size || *size == 0 || *size > (std::uint64_t{1} << 28)) {
                err << "qzvfx: part size is 1 to 268435456 bytes\n";
                return 2;
            }
            recipe.partSizes.fill(static_cast<std::size_t>(*size));
        } else if (option == "--seed") {
            const auto seed = ParseNumber(value);
            if (!seed) return Usage(err);
            recipe.seed = *seed;
        } else {
            return Usage(err);
        }
    }
    if (!firmware::testing::WriteFile(args[1], firmware::testing::BuildVfx(recipe))) {
        err << "qzvfx: cannot write " << args[1] << "\n";
        return 1;
    }
    out << "wrote " << args[1] << "\n";
    return 0;
}

const char* StepName(firmware::VfxStep step) {
    switch (step) {
    case firmware::VfxStep::kPass: return "pass";
    case firmware::VfxStep::kEmptyPath: return "empty path";
    case firmware::VfxStep::kNotARegularFile: return "not a regular file of at most 1 GiB";  // see FileFault
    case firmware::VfxStep::kModel: return "model code";
    case firmware::VfxStep::kFormat: return "format";
    case firmware::VfxStep::kLength: return "checked-area length not below the file size";
    case firmware::VfxStep::kAreaRead: return "checked area runs past the end";
    case firmware::VfxStep::kCrc: return "CRC";
    }
    return "?";
}

// What is wrong with the file the file step refused, as the file system
// sees it.
std::string FileFault(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return "no such file";
    if (ec) return "cannot be read: " + ec.message();
    if (fs::is_directory(status)) return "a folder, not a file";
    if (!fs::is_regular_file(status)) return "not a regular file";
    return "larger than 1 GiB";
}

std::string Hex16(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

int Check(const std::vector<std::string>& args, std::ostream& out) {
    firmware::VfxPackage package;
    const firmware::VfxCheck check = package.Check(args[1]);
    if (!check.Passed()) {
        out << "failed at step " << static_cast<int>(check.failedStep) << ": ";
        if (check.failedStep == firmware::VfxStep::kNotARegularFile) {
            out << FileFault(args[1]);
        } else {
            out << StepName(check.failedStep);
        }
        if (check.failedStep == firmware::VfxStep::kCrc) {
            out << ": stored " << Hex16(check.storedCrc) << ", computed " << Hex16(check.computedCrc);
        }
        out << "\n";
        return 1;
    }
    out << "ok\n";
    const std::uint64_t areaFrom = package.ReadVfxWord(firmware::vfx::kAreaOffsetWord);
    const std::uint64_t areaTo = areaFrom + package.ReadVfxWord(firmware::vfx::kAreaLengthWord);
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        out << "version " << kKeys[c] << ' ' << firmware::FormatVersionText(package.ReadVfxWord(kFirmwareComponents[c].versionWord))
            << "\n";
    }
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        const firmware::FirmwareComponent& component = kFirmwareComponents[c];
        const std::uint64_t offset = package.ReadVfxWord(component.offsetWord);
        const std::uint64_t size = package.ReadVfxWord(component.sizeWord);
        const char* where = !package.PackageBytes(offset, size) ? "past the end"
                            : (offset >= areaFrom && offset + size <= areaTo) ? "inside the checked area"
                                                                              : "outside the checked area";
        out << "part " << component.partId << ' ' << kKeys[c] << " offset=" << offset << " size=" << size << ' '
            << where << "\n";
    }
    return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err);
    if (args[0] == "--help") return Help(out);
    if (args[0] == "make") return Make(args, out, err);
    if (args[0] == "check" && args.size() == 2) return Check(args, out);
    return Usage(err);
}

}  // namespace qzvfx
