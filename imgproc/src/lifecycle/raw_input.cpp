#include "lifecycle/raw_input.h"

#include <algorithm>
#include <cstring>

#include "lifecycle/codes.h"
#include "platform/root.h"

namespace rasterprep {

namespace {

// A raw pixel is four bytes; only these are converted, whatever the file's
// line holds beyond them.
constexpr std::int32_t kRawPixelBytes = 4;
// A byte of 255 is no ink: the rest of a short line reads as white.
constexpr std::uint8_t kNoInk = 255;

void ClearLine(LineRecord& line) {
    for (std::int32_t p = 0; p < line.planes; ++p) {
        std::fill_n(line.lines16[p], line.samples, std::uint16_t{0});
    }
    line.blank = 0;
    line.leadIn = 0;
}

// Reads the next line of the file into `buffer`; what the file does not
// give stays white.
void ReadRawLine(std::FILE* file, std::vector<std::uint8_t>& buffer) {
    std::size_t got = 0;
    if (file != nullptr) got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), kNoInk);
}

// Where the raw line lands on the engine line: centred, and cropped about
// the centre when it is wider.
struct Placement {
    std::int32_t firstPixel;   // first file pixel converted
    std::int32_t pixelCount;
    std::int32_t offset;       // engine sample of that pixel
};

Placement Place(std::int32_t rawWidth, std::int32_t engineWidth) {
    if (rawWidth <= engineWidth) return {0, rawWidth, (engineWidth - rawWidth) / 2};
    return {(rawWidth - engineWidth) / 2, engineWidth, 0};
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
    const std::int32_t altFlag = record.job.altStartFlags;
    for (std::int32_t i = 0; i < kRawPageLines; ++i) {
        Engine* engine = record.engine.get();
        if (engine == nullptr || engine->Halftone() == nullptr || engine->WorkingLine() == nullptr ||
            engine->OutputLine() == nullptr || engine->OutputLine()->size() < 1) {
            return kErrRawNoEngine;
        }
        ColourConverter* converter = engine->Converter();
        if (converter == nullptr) return kErrRawNoConverter;
        HalftoneEngine& halftone = *engine->Halftone();
        LineRecord& working = *engine->WorkingLine();
        LineRecord& output = (*engine->OutputLine())[0];

        ClearLine(working);
        if (i < print.rawLineCount) {
            ReadRawLine(file.get(), record.rawLine);
            const Placement at = Place(print.rawWidth, engine->EngineWidth());
            const std::int32_t code = halftone.ConvertRawLine(
                *converter, record.rawLine.data() + static_cast<std::size_t>(at.firstPixel) * kRawPixelBytes,
                working.lines16, at.pixelCount, engine->EngineWidth(), at.offset);
            if (code < 0) return code;
        } else {
            working.blank = 1;
        }
        std::int32_t code = halftone.Line(working, output, 0, record.planeCount - 1);
        if (code < 0) return code;
        code = encoder->EncodeLine(output, altFlag);
        if (code < 0) return code;
    }
    return 0;
}

}  // namespace rasterprep
