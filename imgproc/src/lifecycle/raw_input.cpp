#include "lifecycle/raw_input.h"

#include <algorithm>
#include <cstring>

#include "imgproc/rasterprep_codes.h"
#include "platform/root.h"

namespace rasterprep {

namespace {

// A byte of 255 is no ink: the rest of a short line reads as white.
constexpr std::uint8_t kNoInk = 255;

// Reads the next line of the file into `buffer`; what the file does not
// give stays white.
void ReadRawLine(std::FILE* file, std::vector<std::uint8_t>& buffer) {
    std::size_t got = 0;
    if (file != nullptr) got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), kNoInk);
}

}  // namespace

bool IsRawInputPage(const YMPrintParam& print) {
    return print.rawInput != 0 && print.rawPath[0] != '\0';
}

std::int32_t RunRawInput(ProcessRecord& record) {
    const YMPrintParam& print = record.print;
    record.rawDone = true;
    if (print.rawWidth < 1 || record.blockCount < 1) return 0;

    record.rawLine.assign(static_cast<std::size_t>(record.planeCount) *
                              static_cast<std::size_t>(print.rawWidth),
                          kNoInk);
    const std::string_view path(print.rawPath, strnlen(print.rawPath, sizeof print.rawPath));
    FileHandle file(win::FileOpenA(path, "rb"));
    if (!file) return 0;

    PlaneEncoder* encoder = record.Encoder(0);
    if (encoder == nullptr) return kErrEncoderMissing;
    Engine* engine = record.engine.get();
    if (engine == nullptr) return kErrRawNoEngine;
    const std::int32_t altFlag = record.job.altStartFlags;
    for (std::int32_t i = 0; i < kRawPageLines; ++i) {
        const std::uint8_t* line = nullptr;
        if (i < print.rawLineCount) {
            ReadRawLine(file.get(), record.rawLine);
            line = record.rawLine.data();
        }
        const std::int32_t code = engine->RawLine(line, print.rawWidth, *encoder, altFlag);
        if (code < 0) return code;
    }
    return 0;
}

}  // namespace rasterprep
