/*
 * Holds a job's source, a path cut to 259 native characters or a memory span, and runs one parse
 * over it: Parse opens the file, resets the shared State, runs ParseStream, then AddTotal, which
 * adds a Total plane set summing every finished plane set by the number of layers showing it. The
 * accessors read what the last parse left.
 */
#include "reader/ympfile.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "reader_state.h"

namespace ympreader {
namespace {

constexpr std::size_t kPathMax = 259;
constexpr std::uint32_t kWhiteBackground = 0xFFFFFF;
constexpr std::uint32_t kFull = 16384;

// Closes the file when Parse returns by any path; a null pointer, as with memory input, is left
// alone.
class FileCloser {
public:
    explicit FileCloser(std::FILE* f) : f_(f) {}
    ~FileCloser() {
        if (f_ != nullptr) std::fclose(f_);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    std::FILE* f_;
};

// Adds `times` x `from` into `into`, limited to full coverage.
void AddInto(std::span<std::uint16_t> into, std::span<const std::uint16_t> from, std::uint32_t times) {
    for (std::size_t i = 0; i < into.size(); ++i) {
        // Widened to 64 bits before multiplying, then capped: 10000 + 3000 x 2 gives 16000, while
        // x 3 gives 19000 and is stored as 16384.
        const std::uint64_t v = into[i] + std::uint64_t{from[i]} * times;
        into[i] = static_cast<std::uint16_t>(v > kFull ? kFull : v);
    }
}

}  // namespace

CYmpFile::CYmpFile(std::filesystem::path path) : state_(std::make_unique<State>()) {
    std::filesystem::path::string_type s = path.native();
    if (s.size() > kPathMax) s.resize(kPathMax);
    state_->path = std::filesystem::path(std::move(s));
}

CYmpFile::CYmpFile(std::span<const std::uint8_t> bytes) : state_(std::make_unique<State>()) {
    state_->memory = bytes;
    state_->fromMemory = true;
}

CYmpFile::~CYmpFile() = default;

void CYmpFile::State::ResetForParse() {
    settings = JobSettings{};
    ink = InkFigures{};
    planeSets.clear();
    planeStores.clear();
    layers.clear();
    planeStores.shrink_to_fit();
    layers.shrink_to_fit();
    // The lists were charged by capacity as they grew, so the whole recorded charge is given back
    // once they are emptied.
    budget.Release(listCharge);
    listCharge = 0;
    preview.Reset();
    line.Reset();
    planeRows = 0;
    lineBufferSize = 0;
    started = ended = false;
    bytesTaken = 0;
    compression = 1;
    rasterLine = 0;
    direction = 0;
    blockOpen = blockSkipped = geometryFixed = false;
    planeSetCount = 0;
}

void CYmpFile::State::SetGeometry() {
    // The platen's sides are 16-bit values: the products stay far inside int.
    const auto perUnit = [](int units, int perInch) {
        // Rounds up: a width of 601 units gives (601 x 300 + 599) / 600 = 301 line bytes, and a
        // height of 600 units gives 150 plane rows.
        return (units * perInch + kPlatenUnitsPerInch - 1) / kPlatenUnitsPerInch;
    };
    lineBufferSize = perUnit(settings.platenWidthUnits, kLineBytesPerInch);
    planeRows = perUnit(settings.platenHeightUnits, kPlaneRowsPerInch);
}

void CYmpFile::State::RefreshPlaneViews() {
    planeSets.clear();
    planeSets.reserve(planeStores.capacity());
    for (const PlaneStore& s : planeStores) planeSets.push_back({s.width, s.colour.span(), s.white.span()});
}

int CYmpFile::State::AddTotal() {
    const JobSettings& s = settings;
    const bool withWhite = s.colourMode == 2 || s.colourMode == 3;
    if (!geometryFixed) SetGeometry();
    while (planeStores.size() > static_cast<std::size_t>(planeSetCount)) planeStores.pop_back();
    int result = 0;
    const int index = planeSetCount;
    if (!Append(planeStores, PlaneStore{})) {
        result = FailAlloc(kErrWhitePlane);
    } else {
        PlaneStore& total = planeStores.back();
        // The first plane set's width is reused so the sums line up; with none, the line size is
        // rounded up to a multiple of 4, 301 giving 304.
        total.width = planeSetCount > 0 ? planeStores.front().width : (lineBufferSize + 3) / 4 * 4;
        const std::uint64_t entries =
            static_cast<std::uint64_t>(planeRows) * static_cast<std::uint64_t>(total.width);
        if (!total.colour.Allocate(budget, entries * static_cast<std::uint64_t>(s.channels)) ||
            (withWhite && !total.white.Allocate(budget, entries))) {
            total.colour.Reset();
            total.white.Reset();
            result = FailAlloc(kErrWhitePlane);
        } else {
            // Each plane set once, times the layers that show it.
            std::vector<std::uint32_t> uses(static_cast<std::size_t>(planeSetCount), 0);
            for (const Layer& l : layers) {
                if (l.planeSet >= 0 && l.planeSet < planeSetCount) ++uses[static_cast<std::size_t>(l.planeSet)];
            }
            for (int i = 0; i < planeSetCount; ++i) {
                const PlaneStore& set = planeStores[static_cast<std::size_t>(i)];
                const std::uint32_t times = uses[static_cast<std::size_t>(i)];
                // Sets shown by no layer, or with another width or buffer size, add nothing.
                if (times == 0 || set.width != total.width) continue;
                if (set.colour.size() == total.colour.size()) AddInto(total.colour.span(), set.colour.span(), times);
                if (withWhite && set.white.size() == total.white.size()) {
                    AddInto(total.white.span(), set.white.span(), times);
                }
            }
        }
    }
    const std::uint8_t ink = s.inkConfiguration;
    // Example: ink 0x34 gives (0x1A & ~0x0F) = 16, plus 2 for a nonzero low nibble, plus 1 for bit
    // 0x10, so kind 19; ink 0x14 gives 0 + 2 + 1 = 3.
    const int kind = ((ink >> 1) & ~0x0F) + ((ink & 0x0F) != 0 ? 2 : 0) + ((ink & 0x10) != 0 ? 1 : 0);
    // The Total layer is appended even when its planes could not be made.
    if (!Append(layers, Layer{index, kind})) {
        // When the budget refuses, the entry is pushed without a charge; only a failed allocation
        // reports kListMemory, and then only if no earlier error is kept.
        try {
            layers.push_back({index, kind});
        } catch (const std::bad_alloc&) {
            if (result >= 0) result = Fail(kListMemory);
        }
    }
    ++planeSetCount;
    RefreshPlaneViews();
    return result;
}

int CYmpFile::Parse(std::string& detail, int whiteChannel, std::uint32_t& background, bool takeColour) {
    State& st = *state_;
    detail.clear();
    if (!st.fromMemory && st.path.empty()) return kErrEmptyPath;
    st.whiteChannel = whiteChannel;
    st.detail = &detail;

    std::FILE* file = nullptr;
    if (!st.fromMemory) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(st.path, ec)) return kErrOpen;
        file = std::fopen(st.path.c_str(), "rb");
        if (file == nullptr) return kErrOpen;
    }
    const FileCloser closer(file);
    StreamBuffer stream = st.fromMemory ? StreamBuffer(st.memory) : StreamBuffer(file);

    // Reset comes after the source opens, so an early return above leaves the previous parse's
    // results in place.
    st.ResetForParse();
    st.in = &stream;
    int result = st.ParseStream(takeColour, background);
    if (result >= 0) result = st.AddTotal();
    // The background is forced to white for every colour mode except 2 and 3, whatever the result.
    if (st.settings.colourMode != 2 && st.settings.colourMode != 3) background = kWhiteBackground;
    st.RefreshPlaneViews();
    // in and detail point at this call's stream and string, so they are cleared before those go
    // away.
    st.in = nullptr;
    st.detail = nullptr;
    return result;
}

int CYmpFile::GetErrorClass(int code) {
    if (code >= 0) return 0;
    if (code == kErrEmptyPath) return 2;
    if (code == kErrOpen) return 3;
    if (code == kErrBlank) return 5;
    return 1;
}

int CYmpFile::GetLayerCount() const {
    const int n = static_cast<int>(state_->layers.size());
    // When AddTotal has run, the last layer is its Total layer; n - 1 leaves that out whenever
    // there is more than one layer.
    return n > 1 ? n - 1 : n;
}

int CYmpFile::GetLayerKind(int i) const {
    const auto& layers = state_->layers;
    if (i < 0 || static_cast<std::size_t>(i) >= layers.size()) return 0;
    return layers[static_cast<std::size_t>(i)].kind;
}

void CYmpFile::SetPreviewConverters(PreviewConverters converters) {
    state_->converters = std::move(converters);
}
void CYmpFile::SetMemoryBudget(std::uint64_t bytes) { state_->budget.SetLimit(bytes); }
std::uint64_t CYmpFile::MemoryCharged() const { return state_->budget.charged(); }
std::uint64_t CYmpFile::PeakMemoryCharged() const { return state_->budget.peak(); }
const JobSettings& CYmpFile::Settings() const { return state_->settings; }
int CYmpFile::PlaneRows() const { return state_->planeRows; }
int CYmpFile::LineBufferSize() const { return state_->lineBufferSize; }
const std::vector<PlaneSet>& CYmpFile::PlaneSets() const { return state_->planeSets; }
const std::vector<Layer>& CYmpFile::Layers() const { return state_->layers; }
std::span<const std::uint8_t> CYmpFile::PreviewImage() const { return state_->preview.span(); }

}  // namespace ympreader
