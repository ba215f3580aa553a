// The reader's state: the job settings, the geometry, the buffers and the
// lists of one parse, and the parse's progress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <new>
#include <utility>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "joblang/joblang.h"
#include "memory_budget.h"
#include "parse_error.h"
#include "preview_converters.h"
#include "reader/ympfile.h"
#include "stream_buffer.h"

namespace ympreader {

// The planes' geometry follows the platen in its own units (1/600 inch, a
// pixel of the page), a part of an inch rounded up: a 1200-dpi line of 2-bit
// dots, four to a byte, takes 300 bytes an inch, and eight raster lines to a
// plane row give 150 rows an inch.
inline constexpr int kPlatenUnitsPerInch = 600;
inline constexpr int kLineBytesPerInch = 300;
inline constexpr int kPlaneRowsPerInch = 150;

// The buffers of one plane set.
struct PlaneStore {
    int width = 0;
    BudgetBuffer<std::uint16_t> colour;
    BudgetBuffer<std::uint16_t> white;
};

struct CYmpFile::State {
    // Source.
    std::filesystem::path path;
    std::span<const std::uint8_t> memory;
    bool fromMemory = false;

    MemoryBudget budget{kDefaultMemoryBudget};
    PreviewConverters converters = ProductionPreviewConverters();

    // Results.
    JobSettings settings;
    InkFigures ink;
    int planeRows = 0;
    int lineBufferSize = 0;
    std::vector<PlaneStore> planeStores;
    std::vector<PlaneSet> planeSets;  // views of planeStores, refreshed after every change
    std::vector<Layer> layers;
    std::uint64_t listCharge = 0;  // bytes of list capacity charged to the budget
    BudgetBuffer<std::uint8_t> preview;

    // Parse progress.
    StreamBuffer* in = nullptr;
    std::string* detail = nullptr;
    int whiteChannel = 0;
    bool started = false;
    bool ended = false;
    std::uint64_t bytesTaken = 0;
    int compression = 1;
    int rasterLine = 0;
    int direction = 0;
    bool blockOpen = false;      // a graphics start awaits its graphics end
    bool blockSkipped = false;   // the open block is not accumulated
    bool geometryFixed = false;
    int planeSetCount = 0;       // plane sets whose block has ended
    BudgetBuffer<std::uint8_t> line;

    // Failing: sets the detail text and returns the code.
    int Fail(const ParseError& e) const;
    int FailAlloc(int code) const;
    int FailRaster(const ParseError& e, const joblang::RasterChannel& ch) const;

    void ResetForParse();
    // Line buffer size and plane rows from the platen kept so far.
    void SetGeometry();
    void RefreshPlaneViews();
    // Grows a list by one entry, charging its capacity: false when refused.
    template <typename T>
    bool Append(std::vector<T>& list, T item);
    // Makes room for `count` entries, charging it: false when refused.
    template <typename T>
    bool Reserve(std::vector<T>& list, std::size_t count);

    // The top loop and the readers (command_readers.cpp, graphics_block.cpp).
    int ParseStream(bool takeColour, std::uint32_t& background);
    int ReadEscape();
    int ReadStart();
    int ReadEnd();
    int ReadSharp();
    int ReadFixed(std::uint16_t code, std::uint32_t length, std::span<std::uint8_t> payload);
    int ReadText(std::uint32_t length, std::string& text, std::size_t keep, const ParseError& cut);
    int ReadPlatenName(std::uint32_t length);
    int ReadUnknown(std::uint32_t length);
    int ReadDotCount(std::uint32_t length);
    int ReadDotTotal(std::uint16_t code, std::uint32_t length);
    void ApplyPlaten(std::span<const std::uint8_t> p);
    void ApplyDriverSettings(std::span<const std::uint8_t> p);
    void ApplyDriverSettings2(std::span<const std::uint8_t> p);
    void ApplyWithRoll(std::span<const std::uint8_t> p);

    int GraphicsStart(std::span<const std::uint8_t> p);
    void GraphicsEnd();
    int RasterRecord(const joblang::RasterChannel& ch, std::uint32_t length);
    void SetResolutionClass();

    int AddTotal();
};

template <typename T>
bool CYmpFile::State::Reserve(std::vector<T>& list, std::size_t count) {
    if (count <= list.capacity()) return true;
    const std::uint64_t extra = (count - list.capacity()) * sizeof(T);
    if (!budget.Charge(extra)) return false;
    try {
        list.reserve(count);
    } catch (const std::bad_alloc&) {
        budget.Release(extra);
        return false;
    }
    listCharge += extra;
    return true;
}

template <typename T>
bool CYmpFile::State::Append(std::vector<T>& list, T item) {
    if (list.size() == list.capacity() && !Reserve(list, list.capacity() < 8 ? 8 : list.capacity() * 2)) {
        return false;
    }
    list.push_back(std::move(item));
    return true;
}

}  // namespace ympreader
