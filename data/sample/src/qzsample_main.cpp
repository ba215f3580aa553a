// qzsample: writes the sample design as binary PPM or as a reduced PNG.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/replace_file.h"
#include "sample/sample_design.h"
#include "sample/writers.h"

namespace {

constexpr const char* kUsage = "usage: qzsample [--help] [--png [--scale N]] WIDTH HEIGHT OUTPUT\n";

constexpr const char* kHelp =
    "usage: qzsample [--help] [--png [--scale N]] WIDTH HEIGHT OUTPUT\n"
    "\n"
    "Writes the sample design, WIDTH x HEIGHT pixels, to OUTPUT ('-' for\n"
    "standard output), made row by row so that any size streams.\n"
    "\n"
    "  --png       an 8-bit RGB PNG instead of binary PPM\n"
    "  --scale N   with --png: each pixel the mean of N x N design pixels,\n"
    "              so the PNG is ceil(WIDTH/N) x ceil(HEIGHT/N) (1)\n"
    "\n"
    "Exit status: 0 written, 1 the output failed, 2 usage.\n";

// Only a whole base-10 integer passes: from_chars refuses a leading '+' or space, the end check
// refuses trailing text such as '12px', and an out-of-range value sets ec.
bool ParseInt(std::string_view text, std::int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Prints the message, then the short usage, to stderr and returns 2, the usage status listed in
// the help.
int Usage(const std::string& message) {
    std::fprintf(stderr, "qzsample: %s\nqzsample: %s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool png = false;
    std::int64_t scale = 1;
    bool scaleGiven = false;
    std::string_view args[3];
    int count = 0;
    // Arguments are taken in order: --help exits 0 when it is reached, but an earlier bad argument
    // has already returned 2.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--png") {
            png = true;
        } else if (arg == "--scale") {
            // The value is the next argument and is skipped along with it. At the upper bound,
            // 4096 x 4096 x 255 = 4,278,190,080 still fits the 32-bit block sums that WritePng
            // checks.
            if (i + 1 >= argc || !ParseInt(argv[i + 1], scale) || scale < 1 || scale > 4096) {
                return Usage("--scale needs a whole number from 1 to 4096");
            }
            scaleGiven = true;
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option '" + std::string(arg) + "'");
        } else if (count == 3) {
            return Usage("too many arguments");
        } else {
            args[count++] = arg;
        }
    }
    if (count != 3) return Usage("WIDTH, HEIGHT and OUTPUT are needed");
    // Checked after the loop so that --png may come before or after --scale.
    if (scaleGiven && !png) return Usage("--scale goes with --png");
    std::int64_t width = 0, height = 0;
    // Valid keeps both sides in 1..kMaxSide, so the int32 casts below cannot truncate.
    if (!ParseInt(args[0], width) || !ParseInt(args[1], height) || !qzsample::SampleDesign::Valid(width, height)) {
        return Usage("WIDTH and HEIGHT must be whole numbers from 1 to " +
                     std::to_string(qzsample::SampleDesign::kMaxSide));
    }

    // A file is replaced whole or not at all: a failed write leaves the
    // earlier one as it was.
    const std::string output(args[2]);
    const bool toStdout = output == "-";
    std::optional<qz::ReplacementFile> file;
    if (!toStdout) file.emplace(output);
    std::FILE* out = toStdout ? stdout : file->isOpen() ? file->stream() : nullptr;
    if (!out) {
        std::fprintf(stderr, "qzsample: %s: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    const qzsample::SampleDesign design(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    std::string error = png ? qzsample::WritePng(design, static_cast<std::int32_t>(scale), out)
                            : qzsample::WritePpm(design, out);
    // Only an error-free write is committed; standard output has nothing to commit, and an error
    // there still exits 1.
    if (!toStdout && error.empty() && !file->Commit()) error = std::strerror(errno);
    if (!error.empty()) {
        std::fprintf(stderr, "qzsample: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
