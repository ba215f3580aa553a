// The maintenance program's test-print jobs and pictures, drawn from integer
// arithmetic alone so that every machine makes the same pixels: the catalogue
// of the seventeen jobs (id, name, panel text, inks), the pattern image and
// the qzraster settings of each job, the schematic pictures of the adjustment
// pages, a small pixel font, and PPM and PNG writers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testprint {

// ---- Images -------------------------------------------------------------------------

struct Rgb {
    std::uint8_t r = 255, g = 255, b = 255;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// 8-bit RGB, rows top first, white when made.
class Image {
public:
    Image(int width, int height, Rgb background = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& rgb() const { return rgb_; }

    Rgb At(int x, int y) const;
    // Pixels outside the image are skipped.
    void Set(int x, int y, Rgb c);
    void Fill(int x, int y, int w, int h, Rgb c);
    void Frame(int x, int y, int w, int h, int thickness, Rgb c);
    // A filled disc of radius r about (cx, cy).
    void Disc(int cx, int cy, int r, Rgb c);

private:
    int width_, height_;
    std::vector<std::uint8_t> rgb_;
};

// ---- Pixel font ---------------------------------------------------------------------

// Glyphs of 5 x 7 cells: the digits, '+', '-', '[', ']', 'A' and the letters
// of the row names FWD and RVS. Each cell is `scale` pixels square; glyphs
// stand one cell apart.
bool HasGlyph(char c);
int TextWidth(std::string_view text, int scale);
inline constexpr int kGlyphHeight = 7;
// Draws `text` with its top left corner at (x, y); characters without a glyph
// leave a gap.
void DrawText(Image& image, int x, int y, std::string_view text, int scale, Rgb colour);
// The signed label of an adjustment value: "+4", "0", "-4".
std::string SignedLabel(int value);

// ---- The test-print jobs ------------------------------------------------------------

enum class Inks {
    kColour,       // the four colour inks
    kWhite,        // white only
    kColourWhite,  // a white block under the colour block
    kFluid,        // colour, white and a finishing-fluid block (layer tag 1)
};
std::string_view InkName(Inks inks);

struct TestPrintJob {
    int id;                      // the "YMP" resource id
    std::string_view name;       // the program's name for it
    std::string_view panelText;  // the job name, shown on the printer's panel
    Inks inks;
};

// The seventeen jobs in id order.
std::span<const TestPrintJob> Jobs();
const TestPrintJob* FindJob(int id);

// The pattern of job `id` (which must be in Jobs()).
Image JobImage(const TestPrintJob& job);
// The qzraster settings file that prints `image` as job `job`: its ink set,
// the pattern's area as platen, the panel text as job name, no platen name.
std::string JobSettings(const TestPrintJob& job, const Image& image);

// ---- Pictures -----------------------------------------------------------------------

// Ids of the pictures this library draws, ascending.
std::span<const int> PictureIds();
bool HasPicture(int id);
// Picture `id` (which must be in PictureIds()).
Image Picture(int id);

// ---- Writers ------------------------------------------------------------------------

// Binary PPM (P6, maxval 255). "" or what went wrong.
std::string WritePpm(const Image& image, std::FILE* out);
// 8-bit RGB PNG without time or text chunks. "" or what went wrong.
std::string WritePng(const Image& image, std::FILE* out);

}  // namespace testprint
