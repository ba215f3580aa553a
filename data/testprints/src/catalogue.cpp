// The seventeen test-print jobs and the settings each is printed with.
#include <array>

#include "testprint/testprint_patterns.h"

namespace testprint {

namespace {

constexpr std::array<TestPrintJob, 17> kJobs = {{
    {167, "FireColorA", "FIRING CHK COLOR_A", Inks::kColour},
    {168, "FireColorB", "FIRING CHK COLOR_B", Inks::kColour},
    {169, "FireWhiteA", "FIRING CHK WHITE_A", Inks::kWhite},
    {170, "FireWhiteB", "FIRING CHK WHITE_B", Inks::kWhite},
    {171, "FireFFA", "FIRING CHK FF_A", Inks::kFluid},
    {172, "FireFFB", "FIRING CHK FF_B", Inks::kFluid},
    {175, "ImpactPattern1", "FEEDING PATTERN(1)", Inks::kColour},
    {176, "ImpactPattern2", "FEEDING PATTERN(2)", Inks::kColour},
    {179, "SameColor", "HEAD POSITION ADJUSTMENT_COLOR", Inks::kColour},
    {180, "SameWhite", "HEAD POSITION ADJUSTMENT_WHITE", Inks::kWhite},
    {181, "SameFF", "HEAD POSITION ADJUSTMENT_FF", Inks::kFluid},
    {515, "ColorColor", "COLOR ADJUSTMENT_COLOR", Inks::kColour},
    {516, "ColorFF", "COLOR ADJUSTMENT_FF", Inks::kFluid},
    {520, "PosColorShirt", "ALIGN CHK_COLOR", Inks::kColourWhite},
    {521, "PosColorPaper", "ALIGN CHK_COLOR", Inks::kColourWhite},
    {522, "PosFFShirt", "ALIGN CHK_FF", Inks::kFluid},
    {523, "PosFFPaper", "ALIGN CHK_FF", Inks::kFluid},
}};

// The ink sets at 1200 x 1200 dpi, as the host examples give them.
constexpr std::string_view kColourKeys =
    "job.inkSelect = 0\n"
    "print.white.whiteUsed = 0\n"
    "print.white.inkSetCode = 3\n"
    "print.white.passMode = 2\n";

constexpr std::string_view kWhiteKeys =
    "job.inkSelect = 1\n"
    "print.white.whiteUsed = 1\n"
    "print.white.inkSetCode = 3\n"
    "print.white.passMode = 4\n"
    "print.white.maxWhite = 400\n"
    "print.white.minWhiteness = 2\n"
    "print.white.mask = 3\n"
    "print.white.maskLevel = 20\n"
    "print.white.highlight = 7\n";

constexpr std::string_view kColourWhiteKeys =
    "job.inkSelect = 2\n"
    "print.white.whiteUsed = 1\n"
    "print.white.inkSetCode = 2\n"
    "print.white.passMode = 4\n"
    "print.white.maxWhite = 400\n"
    "print.white.minWhiteness = 2\n"
    "print.white.mask = 3\n"
    "print.white.maskLevel = 20\n"
    "print.white.highlight = 7\n"
    "print.white.chokeX = 2\n"
    "print.white.chokeY = 2\n"
    "print.white.chokeWhite = 50\n"
    "print.whiteColorPause = 1\n";

// Colour and white with the finishing fluid laid after them.
constexpr std::string_view kFluidKeys =
    "job.extraInk = 3\n"
    "job.finishingFluid = 2\n";

// The platen holds the pattern, in whole inches of 600 units, as the
// print-file reader measures its planes.
int WholeInches(int pixels) { return (pixels + 599) / 600 * 600; }

}  // namespace

std::string_view InkName(Inks inks) {
    switch (inks) {
    case Inks::kColour: return "colour";
    case Inks::kWhite: return "white";
    case Inks::kColourWhite: return "colour+white";
    case Inks::kFluid: return "colour+white+fluid";
    }
    return "?";
}

std::span<const TestPrintJob> Jobs() { return kJobs; }

const TestPrintJob* FindJob(int id) {
    for (const TestPrintJob& job : kJobs) {
        if (job.id == id) return &job;
    }
    return nullptr;
}

std::string JobSettings(const TestPrintJob& job, const Image& image) {
    std::string text = "# Test print " + std::to_string(job.id) + " (" + std::string(job.name) +
                       "), ink set " + std::string(InkName(job.inks)) + ".\n";
    switch (job.inks) {
    case Inks::kColour: text += kColourKeys; break;
    case Inks::kWhite: text += kWhiteKeys; break;
    case Inks::kColourWhite: text += kColourWhiteKeys; break;
    case Inks::kFluid:
        text += kColourWhiteKeys;
        text += kFluidKeys;
        break;
    }
    text += "print.resolution.xMode = 3\n"
            "print.resolution.yMode = 3\n"
            "job.platen.name = \"\"\n"
            "job.platen.width = " + std::to_string(WholeInches(image.width())) + "\n"
            "job.platen.height = " + std::to_string(WholeInches(image.height())) + "\n"
            "job.platen.xOffset = 0\n"
            "job.platen.yOffset = 0\n"
            "job.copies = 1\n"
            "job.jobName = \"" + std::string(job.panelText) + "\"\n";
    return text;
}

}  // namespace testprint
