// The patterns of the test-print jobs, at 600 pixels to the inch. Marks are
// solid and at least 8 pixels wide, so that the white under-base and the
// fluid, which follow the choked white, keep them; they are full cyan, whose
// solid dot runs keep a job small, with lighter and darker tones of it where
// a pattern needs a second tone.
#include <cstdlib>
#include <string>

#include "drawing.h"
#include "testprint/testprint_patterns.h"

namespace testprint {

namespace {

constexpr Rgb kInk = {0, 255, 255};
// A lighter and a darker tone for marks drawn over the ink.
constexpr Rgb kLight = {160, 255, 255};
constexpr Rgb kDarker = {0, 96, 160};
// The colour adjustment's tones: the reference and a step.
constexpr int kReferenceRed = 96, kToneStep = 10;
constexpr int kMargin = 24;

// Blocks 1-9 and under them the "A" line. Block n's second bands are moved
// by 2 (n - 5) pixels: the neutral setting 5 prints straight bars.
Image FiringPattern() {
    constexpr int kBlockW = 96, kGap = 24, kBlockH = 120, kScale = 4;
    const int width = 2 * kMargin + 9 * kBlockW + 8 * kGap;
    const int blocksBottom = kMargin + (kGlyphHeight + 3) * kScale + kBlockH;
    const int lineTop = blocksBottom + 32;
    Image image(width, lineTop + kGlyphHeight * kScale + kMargin);
    draw::FiringRow(image, kMargin, kMargin, kBlockW, kGap, kBlockH, kScale, 8, 16, 12,
                    [](int n) { return 2 * (n - 5); }, kInk);
    DrawText(image, kMargin, lineTop, "A", kScale, kInk);
    const int lineLeft = kMargin + TextWidth("A", kScale) + 16;
    image.Fill(lineLeft, lineTop + (kGlyphHeight * kScale - 8) / 2, width - kMargin - lineLeft, 8, kInk);
    return image;
}

// Patches -4 ... +4: the left half at the reference tone, the right half
// kToneStep levels lighter per step up; 0 is even.
Image ColourPattern() {
    constexpr int kPatch = 96, kGap = 24, kScale = 4;
    const int width = 2 * kMargin + 9 * kPatch + 8 * kGap;
    const int top = kMargin + (kGlyphHeight + 3) * kScale;
    Image image(width, top + kPatch + kMargin);
    for (int i = 0; i < 9; ++i) {
        const int value = i - 4;
        const int left = kMargin + i * (kPatch + kGap);
        draw::CentredText(image, left, kPatch, kMargin, SignedLabel(value), kScale, kInk);
        const auto tone = static_cast<std::uint8_t>(kReferenceRed + kToneStep * value);
        image.Fill(left, top, kPatch / 2, kPatch, {kReferenceRed, 255, 255});
        image.Fill(left + kPatch / 2, top, kPatch - kPatch / 2, kPatch, {tone, 255, 255});
    }
    return image;
}

// 13 x 13 squares; X runs 6 ... -6 from left to right, Y 6 ... -6 from top
// to bottom. Each square has a light window moved by (X, Y) pixels from its
// centre: the square (0, 0) has it centred.
Image AlignmentPattern() {
    constexpr int kSquare = 32, kPitch = 44, kScale = 3, kWindow = 12;
    const int labelW = TextWidth("-6", kScale) + 16;
    const int left = kMargin + labelW;
    const int top = kMargin + (kGlyphHeight + 3) * kScale;
    Image image(left + 13 * kPitch - (kPitch - kSquare) + kMargin,
                top + 13 * kPitch - (kPitch - kSquare) + kMargin);
    for (int i = 0; i < 13; ++i) {
        const int value = 6 - i;
        draw::CentredText(image, left + i * kPitch, kSquare, kMargin, std::to_string(value), kScale, kInk);
        DrawText(image, kMargin, top + i * kPitch + (kSquare - kGlyphHeight * kScale) / 2,
                 std::to_string(value), kScale, kInk);
    }
    for (int row = 0; row < 13; ++row) {
        for (int col = 0; col < 13; ++col) {
            const int x = left + col * kPitch, y = top + row * kPitch;
            image.Fill(x, y, kSquare, kSquare, kInk);
            const int dx = 6 - col, dy = 6 - row;
            image.Fill(x + (kSquare - kWindow) / 2 + dx, y + (kSquare - kWindow) / 2 + dy, kWindow, kWindow,
                       kLight);
        }
    }
    return image;
}

// 17 line groups +8 ... -8: three bars above, the same three bars below
// moved by the group's value.
Image HeadPositionPattern() {
    constexpr int kGroup = 48, kGap = 16, kScale = 3, kHalf = 60;
    const int width = 2 * kMargin + 17 * kGroup + 16 * kGap;
    const int top = kMargin + (kGlyphHeight + 3) * kScale;
    Image image(width, top + 2 * kHalf + kMargin);
    for (int i = 0; i < 17; ++i) {
        const int value = 8 - i;
        const int left = kMargin + i * (kGroup + kGap);
        draw::CentredText(image, left, kGroup, kMargin, SignedLabel(value), kScale, kInk);
        for (int bar = 0; bar < 3; ++bar) {
            image.Fill(left + 4 + bar * 16, top, 8, kHalf, kInk);
            image.Fill(left + 4 + bar * 16 + value, top + kHalf, 8, kHalf, kInk);
        }
    }
    return image;
}

// Rows of 21 bands +10 ... -10. A band is solid with a seam every 12 rows:
// a light gap for a positive value, a dark overlap for a negative one, as
// wide as a third of the value; 0 has none.
Image FeedingPattern(std::span<const std::string_view> rows) {
    constexpr int kBand = 40, kGap = 8, kScale = 2, kRowH = 72, kRowGap = 24, kRowScale = 4;
    const int labelW = TextWidth("FWD", kRowScale) + 24;
    const int left = kMargin + labelW;
    const int top = kMargin + (kGlyphHeight + 3) * kScale;
    const int rowCount = static_cast<int>(rows.size());
    Image image(left + 21 * kBand + 20 * kGap + kMargin,
                top + rowCount * kRowH + (rowCount - 1) * kRowGap + kMargin);
    for (int i = 0; i < 21; ++i) {
        draw::CentredText(image, left + i * (kBand + kGap), kBand, kMargin, SignedLabel(10 - i), kScale, kInk);
    }
    for (int r = 0; r < rowCount; ++r) {
        const int y = top + r * (kRowH + kRowGap);
        DrawText(image, kMargin, y + (kRowH - kGlyphHeight * kRowScale) / 2, rows[static_cast<std::size_t>(r)],
                 kRowScale, kInk);
        for (int i = 0; i < 21; ++i) {
            const int value = 10 - i;
            const int x = left + i * (kBand + kGap);
            image.Fill(x, y, kBand, kRowH, kInk);
            const int seam = (std::abs(value) + 2) / 3;
            if (seam == 0) continue;
            const Rgb tone = value > 0 ? kLight : kDarker;
            for (int s = 12; s + seam <= kRowH; s += 12) image.Fill(x, y + s, kBand, seam, tone);
        }
    }
    return image;
}

}  // namespace

Image JobImage(const TestPrintJob& job) {
    static constexpr std::string_view kStage1[] = {"FWD", "RVS"};
    static constexpr std::string_view kStage2[] = {"[1]", "[2]", "[3]", "[4]"};
    switch (job.id) {
    case 167: case 168: case 169: case 170: case 171: case 172: return FiringPattern();
    case 175: return FeedingPattern(kStage1);
    case 176: return FeedingPattern(kStage2);
    case 179: case 180: case 181: return HeadPositionPattern();
    case 515: case 516: return ColourPattern();
    default: return AlignmentPattern();
    }
}

}  // namespace testprint
