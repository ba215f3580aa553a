// The dispatch entries of the dot count records, and the ink figures they
// leave behind.
#include <array>

#include "ink_use.h"
#include "reader_state.h"

namespace ympreader {
namespace {

using joblang::Command;

// Local codes, passed to Fail with their texts.
constexpr ParseError kIllegalDotCount{-86, "illegal dot count command"};
constexpr ParseError kIncompleteDotCount{-87, "incomplete dot count command"};
constexpr ParseError kUndefinedDotCountMode{-35, "undefine dot count mode command"};

// The payload forms of the dot count record.
constexpr std::array<std::uint32_t, 3> kDotCountForms = {64, 128, joblang::kDotCountPayload};

}  // namespace

// Accepts only the three payload forms, reads the payload and weighs it with the current job
// settings. Driver byte 15 goes in as the pass index. A record naming an unknown channel still
// stores its figures but returns the -35 failure.
int CYmpFile::State::ReadDotCount(std::uint32_t length) {
    bool known = false;
    for (const std::uint32_t form : kDotCountForms) known = known || length == form;
    if (!known) return Fail(kIllegalDotCount);
    std::array<std::uint8_t, joblang::kDotCountPayload> payload{};
    const std::span<std::uint8_t> p = std::span(payload).first(length);
    if (!in->ReadStreamBytes(p)) return Fail(kIncompleteDotCount);

    const JobSettings& s = settings;
    const DotCountInputs inputs{s.yResolution,   s.whiteDotMode,     s.colourDotMode, s.passCharacter,
                                s.driver.byte15, s.gainIndex,        s.driver.gainValue};
    const InkUse use = InkUseFromDotCount(p, inputs);
    // The figures are kept even when a record names an unknown channel.
    ink.whiteInkUse = use.white;
    ink.colourInkUse = use.colour;
    return use.unknownChannel ? Fail(kUndefinedDotCountMode) : 0;
}

// The special-ink code needs exactly its own payload size, and any other code needs the extra
// size. A single 32-bit big-endian total is kept from either.
int CYmpFile::State::ReadDotTotal(std::uint16_t code, std::uint32_t length) {
    const bool special = code == static_cast<std::uint16_t>(Command::kSpecialInkDotCount);
    const std::size_t size = special ? joblang::kSpecialInkDotCountPayload : joblang::kExtraDotCountPayload;
    if (length != size) return Fail(kIllegalDotCount);
    std::array<std::uint8_t, joblang::kExtraDotCountPayload> payload{};
    const std::span<std::uint8_t> p = std::span(payload).first(size);
    if (!in->ReadStreamBytes(p)) return Fail(kIncompleteDotCount);
    if (special) {
        ink.specialInkTotal = joblang::LoadBe32(p.data() + joblang::kSpecialInkTotal);
    } else {
        ink.finishingFluidTotal = joblang::LoadBe32(p.data() + joblang::kExtraTotal);
    }
    return 0;
}

// Returns a reference into the reader state, valid only while that state lives.
const InkFigures& CYmpFile::GetInkFigures() const { return state_->ink; }

}  // namespace ympreader
