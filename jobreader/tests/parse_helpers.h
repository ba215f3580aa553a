// Parsing builder jobs from memory in the reader tests.
#pragma once

#include <memory>
#include <string>

#include "jobbuilder.h"
#include "reader/ympfile.h"

namespace ympreader::testing {

// Eight bytes of every dot on.
inline const Bytes kFull8(8, 0xFF);

struct Parsed {
    std::unique_ptr<Bytes> bytes;
    std::unique_ptr<CYmpFile> file;
    int code = 0;
    std::string detail;
    std::uint32_t background = 0x123456;
};

inline Parsed ParseJob(Bytes bytes, int whiteChannel = 0, bool takeColour = true,
                       std::uint64_t budget = kDefaultMemoryBudget) {
    Parsed p;
    p.bytes = std::make_unique<Bytes>(std::move(bytes));
    p.file = std::make_unique<CYmpFile>(std::span<const std::uint8_t>(*p.bytes));
    p.file->SetMemoryBudget(budget);
    p.code = p.file->Parse(p.detail, whiteChannel, p.background, takeColour);
    return p;
}

// The colour value of channel c at entry (row, i) of plane set s.
inline std::uint16_t ColourAt(const CYmpFile& f, int s, int row, int i, int c) {
    const PlaneSet& set = f.PlaneSets().at(static_cast<std::size_t>(s));
    const std::size_t ch = static_cast<std::size_t>(f.Settings().channels);
    return set.colour[(static_cast<std::size_t>(row) * static_cast<std::size_t>(set.width) +
                       static_cast<std::size_t>(i)) * ch + static_cast<std::size_t>(c)];
}

inline std::uint16_t WhiteAt(const CYmpFile& f, int s, int row, int i) {
    const PlaneSet& set = f.PlaneSets().at(static_cast<std::size_t>(s));
    return set.white[static_cast<std::size_t>(row) * static_cast<std::size_t>(set.width) +
                     static_cast<std::size_t>(i)];
}

}  // namespace ympreader::testing
