// The schematic pictures of the adjustment pages: no words, so that one
// picture serves every language.
//   199, 201, 190  the 14 x 16 platen seen from above (the printer's back at
//                  the top), a white (199) or black (201, 190) letter sheet
//                  upright on its front right corner;
//   200, 198, 191  the printed sheet (white or black) and the printer's
//                  panel with its Print button;
//   195            blocks 1-9, block 2 the smoothest;
//   196, 197       a good print (4, 5, 6 smooth, the A line straight) and a
//                  bad one;
//   182            a white letter sheet in landscape on the front centre of
//                  the platen;
//   183            a printed white sheet (colour patches) and the panel;
//   194            density patches -4 ... +4, "0" the most uniform;
//   187, 202       a black sheet (187) or a T-shirt (202) in the middle of
//                  the platen;
//   188, 203       the printed black sheet or T-shirt and the panel;
//   189, 185       the 13 x 13 alignment matrix on paper or on a T-shirt,
//                  the clean square at (0, 0);
//   186, 184       the same with the clean square elsewhere, marked;
//   192            17 line groups +8 ... -8 of the two heads' lines, [0]
//                  the evenly spaced one, marked;
//   205            a white letter sheet upright on the front centre of the
//                  platen;
//   206            the printed feeding pattern and the panel;
//   207, 208       the FWD and RVS bands +10 ... -10, +4 and -5 the
//                  smoothest, marked;
//   211, 212       a good FWD and RVS print (-1, 0 or +1 the smoothest);
//   209, 210       a bad one (none of them).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "drawing.h"
#include "testprint/testprint_patterns.h"

namespace testprint {

namespace {

constexpr Rgb kFace = {240, 240, 240};
constexpr Rgb kDark = {48, 48, 48};
constexpr Rgb kPlaten = {150, 150, 150};
constexpr Rgb kBody = {96, 96, 104};
constexpr Rgb kWhiteSheet = {255, 255, 255};
constexpr Rgb kBlackSheet = {24, 24, 24};
constexpr Rgb kPrintInk = {40, 40, 160};
constexpr Rgb kWhiteInk = {236, 236, 236};
constexpr Rgb kButton = {40, 150, 70};
constexpr Rgb kShirt = {46, 46, 70};
constexpr Rgb kMark = {210, 40, 40};

constexpr std::array<int, 29> kIds = {182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
                                      192, 194, 195, 196, 197, 198, 199, 200, 201, 202,
                                      203, 205, 206, 207, 208, 209, 210, 211, 212};

// The 14 x 16 platen at 8 pixels to the inch, in pictures of 140 x 160 seen
// from above.
constexpr int px = 14, py = 22, pw = 14 * 8, ph = 16 * 8;  // the platen

Image EmptyPlaten() {
    Image image(140, 160, kFace);
    image.Fill(10, 4, 120, 12, kBody);  // the printer's back
    image.Fill(px, py, pw, ph, kPlaten);
    image.Frame(px, py, pw, ph, 2, kDark);
    return image;
}

// A letter sheet upright on the platen's front right corner.
Image PlatenPicture(Rgb sheet) {
    Image image = EmptyPlaten();
    constexpr int sw = 68, sh = 88;  // 8.5 x 11 inches
    const int sx = px + pw - 2 - sw, sy = py + ph - 2 - sh;
    image.Fill(sx, sy, sw, sh, sheet);
    image.Frame(sx, sy, sw, sh, 1, kDark);
    // An arrow from the middle of the platen to the sheet.
    for (int i = 0; i < 18; ++i) image.Fill(px + 16 + i, py + 30 + i, 3, 3, kDark);
    image.Fill(px + 30, py + 46, 8, 3, kDark);
    image.Fill(px + 35, py + 38, 3, 10, kDark);
    return image;
}

// 140 x 160: a white letter sheet, sw x sh, at the front centre of the
// platen.
Image FrontCentrePlatenPicture(int sw, int sh) {
    Image image = EmptyPlaten();
    const int sx = px + (pw - sw) / 2, sy = py + ph - 2 - sh;
    image.Fill(sx, sy, sw, sh, kWhiteSheet);
    image.Frame(sx, sy, sw, sh, 1, kDark);
    return image;
}

// The sheet lying landscape (11 x 8.5 inches), an arrow down the middle of
// the platen to it.
Image LandscapePlatenPicture() {
    Image image = FrontCentrePlatenPicture(88, 68);
    image.Fill(px + pw / 2 - 1, py + 10, 3, 34, kDark);
    for (int i = 0; i < 6; ++i) image.Fill(px + pw / 2 - 6 + i, py + 38 + i, 13 - 2 * i, 1, kDark);
    return image;
}

// 300 x 80: nine density patches -4 ... +4, each of fine bands in two tones
// whose difference grows with the distance from 0; patch "0" is flat.
Image DensityExample() {
    Image image(300, 80, kWhiteSheet);
    constexpr int w = 24, gap = 8;
    for (int n = -4; n <= 4; ++n) {
        const int left = 8 + (n + 4) * (w + gap);
        draw::CentredText(image, left, w, 6, n > 0 ? "+" + std::to_string(n) : std::to_string(n), 2, kDark);
        const int step = 16 * std::abs(n);
        const auto tone = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
        const Rgb light = {tone(110 + step), tone(110 + step), tone(190 + step / 2)};
        const Rgb dark = {tone(110 - step), tone(110 - step), tone(190 - step / 2)};
        for (int band = 0; band < 10; ++band) image.Fill(left, 28 + band * 5, w, 5, band % 2 == 0 ? light : dark);
        image.Frame(left, 28, w, 50, 1, kDark);
    }
    return image;
}

// A T-shirt seen from the front, its body w wide from (x, y).
void DrawShirt(Image& image, int x, int y, int w, int h, Rgb colour) {
    image.Fill(x, y, w, h, colour);
    image.Fill(x - w / 4, y, w / 4, h / 3, colour);  // the sleeves
    image.Fill(x + w, y, w / 4, h / 3, colour);
    image.Fill(x + w / 2 - w / 8, y, w / 4, h / 12, kFace);  // the neck
}

// 140 x 160: a black sheet or a T-shirt in the middle of the platen.
Image CentredPlatenPicture(bool shirt) {
    Image image = EmptyPlaten();
    if (shirt) {
        DrawShirt(image, px + 26, py + 14, pw - 52, ph - 20, kShirt);
    } else {
        constexpr int sw = 68, sh = 88;
        const int sx = px + (pw - sw) / 2, sy = py + (ph - sh) / 2;
        image.Fill(sx, sy, sw, sh, kBlackSheet);
        image.Frame(sx, sy, sw, sh, 1, kDark);
    }
    return image;
}

// 160 x 160: the 13 x 13 matrix on a dark ground. The square of column c and
// row r is printed in colour over a white square moved by its distance from
// the clean square, so the white shows as a line on its edges everywhere but
// there; the clean square gets a frame when `mark` is set.
Image AlignmentMatrix(Rgb ground, int cleanX, int cleanY, bool mark) {
    Image image(160, 160, ground);
    constexpr int cell = 11, square = 8, left = 8, top = 8;
    for (int r = 0; r < 13; ++r) {
        for (int c = 0; c < 13; ++c) {
            const int x = left + c * cell, y = top + r * cell;
            const int dx = std::clamp(c - 6 - cleanX, -2, 2), dy = std::clamp(6 - r - cleanY, -2, 2);
            image.Fill(x + 1 + dx, y + 1 - dy, square, square, kWhiteInk);
            image.Fill(x + 1, y + 1, square, square, kPrintInk);
        }
    }
    if (mark) image.Frame(left + (cleanX + 6) * cell - 1, top + (6 - cleanY) * cell - 1, cell + 2, cell + 2, 1, kMark);
    return image;
}

// 160 x 120: the printed sheet on the left, the panel with the Print button
// (a triangle on a round green key) on the right.
Image PrintPicture(Rgb sheet, Rgb ink) {
    Image image(160, 120, kFace);
    image.Fill(8, 10, 76, 100, sheet);
    image.Frame(8, 10, 76, 100, 1, kDark);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) image.Fill(16 + col * 22, 22 + row * 26, 16, 18, ink);
    }
    image.Fill(96, 20, 56, 80, kBody);
    image.Fill(102, 28, 44, 18, {180, 210, 190});  // the panel's display
    image.Disc(124, 74, 15, kButton);
    for (int col = 0; col < 12; ++col) {
        const int half = (12 - col) / 2;
        image.Fill(119 + col, 74 - half, 1, 2 * half + 1, kFace);
    }
    return image;
}

// 160 x 120: the printed T-shirt and the panel.
Image ShirtPrintPicture() {
    Image image = PrintPicture(kFace, kWhiteInk);
    image.Fill(0, 0, 90, 120, kFace);
    DrawShirt(image, 22, 12, 48, 96, kShirt);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) image.Fill(28 + col * 13, 40 + row * 18, 10, 12, kWhiteInk);
    }
    return image;
}

// 160 x 120: the printed feeding pattern, rows of bands down the sheet, and
// the panel.
Image FeedPrintPicture() {
    Image image = PrintPicture(kWhiteSheet, kPrintInk);
    image.Fill(9, 11, 74, 98, kWhiteSheet);
    for (int row = 0; row < 11; ++row) {
        image.Fill(22, 16 + row * 8, 54, 5, kPrintInk);
        image.Fill(14, 17 + row * 8, 5, 3, kDark);
    }
    return image;
}

// 300 x 110: blocks 1-9, block n moved by shift(n) (0 to 3, half the bar
// period: the roughest), and an A line below that is straight or broken.
template <typename Shift>
Image ExamplePrint(Shift shift, bool straightLine) {
    Image image(300, 110, kWhiteSheet);
    draw::FiringRow(image, 8, 6, 24, 8, 50, 2, 3, 6, 5, shift, kDark);
    DrawText(image, 8, 88, "A", 2, kDark);
    for (int seg = 0; seg < 11; ++seg) {
        const int y = straightLine || seg % 2 == 0 ? 92 : 96;
        image.Fill(24 + seg * 24, y, 24, 4, kDark);
    }
    return image;
}

// 520 x 84: 17 groups +8 ... -8, each of two lines of the first head (at 0
// and 10 in the group) and two of the second between them (at 5 and 15),
// moved by the group's offset: the value / 3 rounded away from 0, so that
// only [0] has its lines 5 pixels apart all along. [0] is framed.
Image LineSpacingExample() {
    Image image(520, 84, kWhiteSheet);
    constexpr int w = 24, gap = 6, top = 26, h = 48;
    for (int i = 0; i < 17; ++i) {
        const int value = 8 - i;
        const int left = 8 + i * (w + gap);
        draw::CentredText(image, left, w, 6, SignedLabel(value), 2, kDark);
        const int offset = value >= 0 ? (value + 2) / 3 : -((2 - value) / 3);
        for (int x : {2, 12}) {
            image.Fill(left + x, top, 2, h, kDark);
            image.Fill(left + x + 5 + offset, top, 2, h, kPrintInk);
        }
        if (value == 0) image.Frame(left - 3, 2, w + 6, 80, 1, kMark);
    }
    return image;
}

// 300 x 80: blocks 1-9 alone, block 2 the smoothest.
Image SmoothestExample() {
    Image image(300, 80, kWhiteSheet);
    draw::FiringRow(image, 8, 6, 24, 8, 50, 2, 3, 6, 5, [](int n) { return std::min(std::abs(n - 2), 3); },
                    kDark);
    return image;
}

}  // namespace

std::span<const int> PictureIds() { return kIds; }

bool HasPicture(int id) {
    for (int known : kIds) {
        if (known == id) return true;
    }
    return false;
}

Image Picture(int id) {
    switch (id) {
    case 182: return LandscapePlatenPicture();
    case 183: return PrintPicture(kWhiteSheet, kPrintInk);
    case 194: return DensityExample();
    case 187: return CentredPlatenPicture(false);
    case 202: return CentredPlatenPicture(true);
    case 188: return PrintPicture(kBlackSheet, kWhiteInk);
    case 203: return ShirtPrintPicture();
    case 189: return AlignmentMatrix(kBlackSheet, 0, 0, false);
    case 185: return AlignmentMatrix(kShirt, 0, 0, false);
    case 186: return AlignmentMatrix(kBlackSheet, 2, -1, true);
    case 184: return AlignmentMatrix(kShirt, 2, -1, true);
    case 199: return PlatenPicture(kWhiteSheet);
    case 190: case 201: return PlatenPicture(kBlackSheet);
    case 200: return PrintPicture(kWhiteSheet, kPrintInk);
    case 191: case 198: return PrintPicture(kBlackSheet, kWhiteInk);
    case 192: return LineSpacingExample();
    case 195: return SmoothestExample();
    case 205: return FrontCentrePlatenPicture(68, 88);  // upright
    case 206: return FeedPrintPicture();
    case 207: return draw::FeedBands(4, true);
    case 208: return draw::FeedBands(-5, true);
    case 209: return draw::FeedBands(6, false);
    case 210: return draw::FeedBands(-7, false);
    case 211: return draw::FeedBands(0, false);
    case 212: return draw::FeedBands(1, false);
    case 196: return ExamplePrint([](int n) { return std::abs(n - 5) <= 1 ? 0 : std::abs(n - 5); }, true);
    default: return ExamplePrint([](int n) { return 2 + std::abs(n - 5) % 2; }, false);
    }
}

}  // namespace testprint
