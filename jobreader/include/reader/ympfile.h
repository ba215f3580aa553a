// The print-file reader: one pass over a print job that checks its command
// envelope, keeps the settings the viewer shows and accumulates the raster
// data into down-sampled 16-bit ink planes, one plane set per graphics block,
// then adds the Total layer. Any layer can afterwards be handed to the preview
// converters.
//
// A plane entry covers one raster data byte across and eight 1200-dpi raster
// lines down; 16384 is full coverage. Everything a parse allocates is charged
// to the object's memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ympreader {

// ---- Job settings ---------------------------------------------------------------

// The driver settings command, kept byte by byte as the settings display
// reads it.
struct DriverSettings {
    std::optional<std::tm> date;  // local time of bytes 2-5; none when it has no local form
    std::uint8_t byte6 = 0, byte7 = 0, byte8 = 0, byte10 = 0, byte11 = 0, byte13 = 0;
    std::uint8_t byte14 = 0, byte15 = 0, byte16 = 0, byte20 = 0, byte21 = 0, byte22 = 0;
    std::uint8_t byte28 = 0, byte29 = 0;
    bool byte9Is1 = false, byte9Is2 = false;
    bool byte12Bit0 = false, byte12Bit1 = false;
    bool byte30Bit0 = false, byte30Bit1 = false, byte30Bit2 = false;
    std::int8_t byte25 = 0, byte26 = 0, byte27 = 0, byte31 = 0;
    std::uint32_t background = 0;  // 0x00BBGGRR from bytes 17-19
    std::uint16_t gainValue = 0;   // bytes 23-24
};

// The driver settings2 command. 254 ("not set") in bytes 18-21 is kept as 0.
struct DriverSettings2 {
    std::uint8_t byte6 = 1;  // a job without the command counts as having it set
    std::int8_t byte7 = 0, byte8 = 0;
    std::uint8_t byte14 = 0, byte15 = 0, byte16 = 0;
    std::uint8_t byte18 = 0, byte19 = 0, byte20 = 0, byte21 = 0;
};

struct JobSettings {
    std::uint8_t inkConfiguration = 0;
    int colourMode = 0;  // 1 colour only, 2 colour and white, 3 the same with a roll
    int channels = 4;    // channels per colour-plane entry: 4 or 8
    int blockCount = 0;  // as announced by the start command
    int announcedLayers = 0;

    // Platen in whole inches, as the settings show it, with the exact values
    // (1/600 inch) beside it.
    double platenWidth = 14, platenHeight = 16, platenX = 0, platenY = 0;
    int platenWidthUnits = 8400, platenHeightUnits = 9600;
    std::int16_t platenXUnits = 0, platenYUnits = 0;
    bool platenHeightSpecified = false;
    std::uint8_t platenHeightIndex = 0;
    std::string platenName;  // raw bytes, at most 32

    int printCount = 0;
    std::string jobName;     // UTF-8, at most 128 bytes
    std::string jobComment;  // at most 128 bytes

    DriverSettings driver;
    DriverSettings2 driver2;
    std::uint8_t fastMode = 0;
    std::uint8_t rollValue = 0;

    int xResolution = 1200, yResolution = 1200;
    int resolutionClass = 1;
    std::uint8_t whiteMode = 0;
    std::uint8_t passCharacter = 0;
    int colourDotMode = 1, whiteDotMode = 1;
    std::uint8_t multiplePass = 0;
    std::uint8_t twoLayerWhitePause = 0, twoLayerWhiteInterval = 0;
    std::uint8_t whiteColourPause = 0, whiteColourInterval = 0;
    int whitenessLevel = 0;
    int gainIndex = 0;
};

// ---- Ink figures ------------------------------------------------------------------

// Ink use and the dot totals of the dot count records, in 1/100 cc. Each is 0
// before a parse and is overwritten by every record that carries it.
struct InkFigures {
    std::uint32_t whiteInkUse = 0;
    std::uint32_t colourInkUse = 0;
    std::uint32_t specialInkTotal = 0;      // special ink dot count record
    std::uint32_t finishingFluidTotal = 0;  // extra dot count record
};

// ---- Planes and layers ------------------------------------------------------------

// The planes of one graphics block, or of the Total. Values are zero until
// raster data falls on them.
struct PlaneSet {
    int width = 0;                      // entries per row
    std::span<std::uint16_t> colour;    // rows x width x channels, channels interleaved
    std::span<std::uint16_t> white;     // rows x width; empty when the block has no white
};

struct Layer {
    int planeSet = 0;
    int kind = 0;  // colour 1 + white 2 + extra layer tag x 16
};

// ---- Preview converters -----------------------------------------------------------

// One row converter: writes n 24-bit pixels (blue, green, red) into out from
// the 8-bit colour levels (channels per pixel) and the white levels (or null).
using PreviewConverter =
    std::function<void(std::uint8_t* out, const std::uint8_t* colour, int channels, int extras,
                       const std::uint8_t* white, std::size_t n, int whiteOnly,
                       std::uint32_t background)>;

struct PreviewConverterSet {
    PreviewConverter noWhite, overlay, under, underAlt;
};

// The set for resolution class 0 and the set for every other class.
struct PreviewConverters {
    PreviewConverterSet classZero, classOther;
};

// ---- The reader ---------------------------------------------------------------------

inline constexpr std::uint64_t kDefaultMemoryBudget = std::uint64_t{4} << 30;

class CYmpFile {
public:
    // A file to be read; nothing is read yet.
    explicit CYmpFile(std::filesystem::path path);
    // A job held in memory; the bytes must outlive Parse.
    explicit CYmpFile(std::span<const std::uint8_t> bytes);
    virtual ~CYmpFile();
    CYmpFile(const CYmpFile&) = delete;
    CYmpFile& operator=(const CYmpFile&) = delete;

    // Reads the job: 0, or a negative code with its detail text in `detail`.
    // `whiteChannel` (0 C, 1 M, 2 Y, 3 K) picks the white records that feed
    // the white plane; `background` may be replaced by the file's colour when
    // `takeColour` is set, and becomes 0xFFFFFF for a colour-only job.
    int Parse(std::string& detail, int whiteChannel, std::uint32_t& background, bool takeColour);

    // 0 for success, 1 data error, 2 internal error, 3 open error, 5 blank file.
    static int GetErrorClass(int code);

    // The layers listed before the Total.
    int GetLayerCount() const;
    // The kind of layer i; 0 outside the list.
    int GetLayerKind(int i) const;

    // Renders layer `layer` (the Total is the last) into the preview image:
    // 1 when rendered, 0 when there is nothing to render into or from.
    int MakePreview(int layer, int whiteOnly, bool extraColour, bool extraFlag,
                    std::uint32_t background);

    void SetPreviewConverters(PreviewConverters converters);
    // The most bytes a parse and its previews may hold at once.
    void SetMemoryBudget(std::uint64_t bytes);
    std::uint64_t MemoryCharged() const;
    std::uint64_t PeakMemoryCharged() const;

    const JobSettings& Settings() const;
    const InkFigures& GetInkFigures() const;
    // The print time estimated from the job's settings, in hundredths.
    int GetPrintTime() const;
    int PlaneRows() const;
    int LineBufferSize() const;
    const std::vector<PlaneSet>& PlaneSets() const;
    const std::vector<Layer>& Layers() const;
    // 3 x rows x (line buffer size rounded up to 4) bytes; empty before the
    // first graphics block.
    std::span<const std::uint8_t> PreviewImage() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace ympreader
