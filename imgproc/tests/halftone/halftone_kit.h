// Small fixtures of the halftone tests: one-line input and output sets, a
// page halftoned range by range, an engine that closes itself, and reference
// runs of the error-diffusion kernels in a chosen direction.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "halftone/errdiff_kernel.h"
#include "halftone/errdiff_state.h"
#include "halftone/ym_halftone.h"
#include "lines/line_set.h"

namespace rasterprep::halftone_test {

// One input line (16-bit, `width` pixels) and one output line (8-bit,
// `bytes` per plane line), `planes` channels each.
class Lines {
public:
    Lines(std::int32_t planes, std::int32_t width, std::int32_t bytes)
        : in_(LineSetShape{1, width, planes, 4, true}),
          out_(LineSetShape{1, bytes, planes, 4, false}) {}

    LineRecord& In() { return in_[0]; }
    LineRecord& Out() { return out_[0]; }

    void Set(std::int32_t c, const std::vector<std::uint16_t>& levels) {
        for (std::size_t i = 0; i < levels.size(); ++i) in_[0].lines16[c][i] = levels[i];
    }
    void SetAll(const std::vector<std::uint16_t>& levels) {
        for (std::int32_t c = 0; c < in_[0].planes; ++c) Set(c, levels);
    }
    void FillOut(std::uint8_t value) {
        for (std::int32_t c = 0; c < out_[0].planes; ++c) {
            std::fill_n(out_[0].lines8[c], out_[0].samples, value);
        }
    }
    std::vector<std::uint8_t> Bytes(std::int32_t c) const {
        const std::uint8_t* line = out_[0].lines8[c];
        return {line, line + out_[0].samples};
    }

private:
    LineSet in_;
    LineSet out_;
};

// Planes first .. last of a line: one lead slot's share, as the band
// pipeline hands the shares out.
struct Range {
    int first;
    int last;
};
// One range per lead slot of seven planes.
// Half the full level of a channel.
inline constexpr std::uint16_t kHalf = 0x7F80;

inline constexpr Range kLeadRanges[] = {{0, 1}, {2, 3}, {4, 5}, {6, 6}};

// A page of `in.lines` input lines and as many output lines of `bytes` per
// plane line, halftoned line by line and range by range. Plane c of line i
// holds levels(in.samples, i * in.planes + c).
class BandPage {
public:
    using Levels = std::function<std::vector<std::uint16_t>(std::int32_t width, std::int32_t seed)>;

    BandPage(const LineSetShape& in, std::int32_t bytes, const Levels& levels)
        : in_(in), out_(LineSetShape{in.lines, bytes, in.planes, in.channels, false}) {
        for (std::int32_t i = 0; i < in.lines; ++i) {
            for (std::int32_t c = 0; c < in.planes; ++c) {
                const std::vector<std::uint16_t> line = levels(in.samples, i * in.planes + c);
                std::copy(line.begin(), line.end(), in_[i].lines16[c]);
            }
        }
    }

    // Line i of `range`; the record is copied, as the band pipeline does, so
    // that threads share no flag word.
    int Halftone(YMHalftone* engine, int i, Range range) {
        LineRecord out = out_[i];
        return YMHalftoneLine(engine, &in_[i], &out, range.first, range.last);
    }

    // Every output plane line in order.
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes;
        for (std::int32_t i = 0; i < out_.shape().lines; ++i) {
            for (std::int32_t c = 0; c < out_.shape().planes; ++c)
                bytes.insert(bytes.end(), out_[i].lines8[c], out_[i].lines8[c] + out_.shape().samples);
        }
        return bytes;
    }

private:
    LineSet in_;
    LineSet out_;
};

struct EngineClose {
    void operator()(YMHalftone* engine) const { CloseYMHalftone(engine); }
};
using EnginePtr = std::unique_ptr<YMHalftone, EngineClose>;

struct EngineArgs {
    HalftoneType type = From2_Variable;
    std::int32_t planes = 4;
    std::int32_t width = 8;
    std::int32_t splitChannel = 4;
    std::int32_t xMode = 0;
    std::int32_t rawInput = 0;
};

inline EnginePtr Open(const EngineArgs& a) {
    int error = 0;
    YMHalftone* engine = OpenYMHalftone(a.type, RESOLUTION{a.xMode, 0}, a.rawInput, a.width,
                                        a.planes, a.splitChannel, 0, nullptr, 0, nullptr, &error);
    if (!IsUsableHalftone(engine)) return nullptr;
    return EnginePtr(engine);
}

inline ErrdiffState& Errdiff(YMHalftone& engine) {
    return *std::get<std::unique_ptr<ErrdiffState, ErrdiffStateFree>>(engine.state);
}

struct ErrdiffDestroy {
    void operator()(ErrdiffState* state) const { DestroyErrdiffState(state); }
};
using ErrdiffPtr = std::unique_ptr<ErrdiffState, ErrdiffDestroy>;

// The residual of dot x in the row based at `base`.
inline std::int32_t Residual(const errdiff_f_st_tag& channel, std::int32_t base, std::int32_t x) {
    return channel.residuals[static_cast<std::size_t>(base + 2 * x)];
}
// The row the last line wrote.
inline std::int32_t LastRow(const errdiff_f_st_tag& channel) { return channel.previousRow; }

// One kernel run in the given direction; returns the noise index after it.
template <class DotStep>
std::uint32_t RunKernel(errdiff_f_st_tag& channel, bool leftToRight, bool doubled,
                        const std::vector<std::uint16_t>& levels, std::vector<std::uint8_t>& out,
                        std::uint32_t noiseStart,
                        const ErrdiffTables& tables = BuiltInErrdiffTables()) {
    const auto width = static_cast<std::int32_t>(levels.size());
    if (leftToRight) {
        return doubled ? ErrdiffKernel<DotStep, Walk::kLeftToRight, true>(
                             channel, levels.data(), out.data(), width, noiseStart, tables)
                       : ErrdiffKernel<DotStep, Walk::kLeftToRight, false>(
                             channel, levels.data(), out.data(), width, noiseStart, tables);
    }
    return doubled ? ErrdiffKernel<DotStep, Walk::kRightToLeft, true>(
                         channel, levels.data(), out.data(), width, noiseStart, tables)
                   : ErrdiffKernel<DotStep, Walk::kRightToLeft, false>(
                         channel, levels.data(), out.data(), width, noiseStart, tables);
}

// A deterministic, uneven line (a ramp with a ripple and a few white and
// full-ink pixels), so that direction and noise start show in the dots.
inline std::vector<std::uint16_t> Ramp(std::int32_t width, std::int32_t phase = 0) {
    std::vector<std::uint16_t> levels(static_cast<std::size_t>(width));
    for (std::int32_t i = 0; i < width; ++i) {
        const std::int32_t k = (i * 37 + phase * 101) % 311;
        std::int32_t v = (i * 0xFF00) / (width > 1 ? width - 1 : 1);
        v = (v + k * 97) % 0xFF01;
        if (k % 29 == 0) v = 0;
        if (k % 31 == 0) v = 0xFF00;
        levels[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v);
    }
    return levels;
}

// Error-diffusion tables whose noise is one value everywhere and whose seed
// residuals are all 0, so a test can work out each threshold by hand. The
// state keeps references to the arrays: the object outlives it.
struct ConstantNoiseTables {
    explicit ConstantNoiseTables(std::uint8_t value) { noise.fill(value); }
    ErrdiffTables tables() const { return {noise, seeds}; }

    std::array<std::uint8_t, kThresholdNoiseSize> noise{};
    std::array<std::int16_t, kResidualSeedsSize> seeds{};
};

// One channel's error diffusion walked one dot at a time, as the method
// states it, for checking the kernels against: `Rule` holds the channel's
// state (`residuals`, `current`, `previous`, the noise `index`) and decides
// one dot with `Dot(before, above, level, residual)`.
template <class Rule>
struct PlainWalk : Rule {
    // One line of `levels` (each taken twice when doubled); the line's bytes.
    std::vector<std::uint8_t> Line(const std::vector<std::uint16_t>& levels, bool leftToRight,
                                   bool doubled, std::uint32_t noiseStart) {
        const auto dots = static_cast<std::int32_t>(levels.size()) * (doubled ? 2 : 1);
        std::vector<std::uint8_t> out(static_cast<std::size_t>((dots + 7) / 8));
        auto& residuals = this->residuals;
        this->index = noiseStart & 0xFFF;
        std::int32_t before = leftToRight ? residuals[static_cast<std::size_t>(this->current - 2)]
                                          : residuals[static_cast<std::size_t>(this->current + 2 * dots)];
        for (std::int32_t i = 0; i < dots; ++i) {
            const std::int32_t x = leftToRight ? i : dots - 1 - i;
            std::int32_t residual;
            const std::uint32_t bit =
                this->Dot(before, residuals[static_cast<std::size_t>(this->previous + 2 * x)],
                          levels[static_cast<std::size_t>(doubled ? x / 2 : x)], residual);
            residuals[static_cast<std::size_t>(this->current + 2 * x)] = residual;
            before = residual;
            out[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(bit << (7 - x % 8));
        }
        std::swap(this->current, this->previous);
        return out;
    }
};

// The single and the paired kernel of `DotStep` against `Plain`, a PlainWalk
// of the same rule, line after line: channel 0 of one state alone, and
// channels 0 and 1 of another walked together, each against its own plain
// run; bytes, the end noise index and the channel state (`matches(plain,
// channel)`) after each line.
template <class DotStep, class Plain, class Matches>
class KernelsAgainstPlain {
public:
    template <class PlainOf>
    KernelsAgainstPlain(std::int32_t width, bool doubled, PlainOf plainOf, Matches matches,
                        const std::function<void(ErrdiffState&, ErrdiffState&)>& prepare)
        : width_(width),
          doubled_(doubled),
          matches_(matches),
          single_(CreateErrdiffState(width, doubled ? 1 : 0, 1)),
          paired_(CreateErrdiffState(width, doubled ? 1 : 0, 2)) {
        if (prepare) prepare(*single_, *paired_);
        plain_.push_back(plainOf(paired_->channels[0]));
        plain_.push_back(plainOf(paired_->channels[1]));
        plain_.push_back(plainOf(single_->channels[0]));
    }

    // One line: levels[0] alone and as channel 0 of the pair, levels[1] as
    // its channel 1. Fails fatally once a channel's state differs.
    void Line(const std::vector<std::uint16_t> (&levels)[2], bool leftToRight,
              const std::uint32_t (&noise)[2], int line) {
        std::vector<std::uint8_t> expected[2];
        for (int c = 0; c < 2; ++c) {
            expected[c] =
                plain_[static_cast<std::size_t>(c)].Line(levels[c], leftToRight, doubled_, noise[c]);
        }
        Plain& plainAlone = plain_[2];
        const std::vector<std::uint8_t> expectedAlone =
            plainAlone.Line(levels[0], leftToRight, doubled_, noise[0]);

        std::vector<std::uint8_t> alone(expectedAlone.size(), 0xA5);
        const std::uint32_t end = RunKernel<DotStep>(single_->channels[0], leftToRight, doubled_,
                                                     levels[0], alone, noise[0]);
        EXPECT_EQ(alone, expectedAlone) << "alone, line " << line;
        EXPECT_EQ(end, plainAlone.index) << "alone, line " << line;
        ASSERT_TRUE(matches_(plainAlone, single_->channels[0])) << "alone, line " << line;

        std::vector<std::uint8_t> out[2] = {std::vector<std::uint8_t>(expected[0].size(), 0xA5),
                                            std::vector<std::uint8_t>(expected[1].size(), 0x5A)};
        errdiff_f_st_tag& a = paired_->channels[0];
        errdiff_f_st_tag& b = paired_->channels[1];
        const auto run = [&]<Walk kWalk>() {
            return doubled_ ? ErrdiffKernelPair<DotStep, kWalk, true>(
                                  a, levels[0].data(), out[0].data(), noise[0], b, levels[1].data(),
                                  out[1].data(), noise[1], width_)
                            : ErrdiffKernelPair<DotStep, kWalk, false>(
                                  a, levels[0].data(), out[0].data(), noise[0], b, levels[1].data(),
                                  out[1].data(), noise[1], width_);
        };
        const std::array<std::uint32_t, 2> ends = leftToRight
                                                      ? run.template operator()<Walk::kLeftToRight>()
                                                      : run.template operator()<Walk::kRightToLeft>();
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(out[c], expected[c]) << "paired channel " << c << ", line " << line;
            EXPECT_EQ(ends[static_cast<std::size_t>(c)], plain_[static_cast<std::size_t>(c)].index)
                << "paired channel " << c << ", line " << line;
        }
        ASSERT_TRUE(matches_(plain_[0], a)) << "paired channel 0, line " << line;
        ASSERT_TRUE(matches_(plain_[1], b)) << "paired channel 1, line " << line;
    }

private:
    std::int32_t width_;
    bool doubled_;
    Matches matches_;
    ErrdiffPtr single_;
    ErrdiffPtr paired_;
    std::vector<Plain> plain_;  // paired channels 0 and 1, then the lone channel
};

// KernelsAgainstPlain over six lines, alternating direction, for widths 1
// to 33 (every tail of a byte), single and double width. Levels are random,
// a quarter of them from `edges` and a quarter under 1024. `prepare` may
// set up the two states before the first line.
template <class DotStep, class Plain, class PlainOf, class Matches>
void CheckKernelsAgainstPlain(std::span<const std::uint16_t> edges, std::uint32_t seed,
                              PlainOf plainOf, Matches matches,
                              const std::function<void(ErrdiffState& single, ErrdiffState& paired)>&
                                  prepare = {}) {
    std::mt19937 random(seed);
    const auto randomLevels = [&](std::int32_t width) {
        std::vector<std::uint16_t> levels(static_cast<std::size_t>(width));
        for (auto& level : levels) {
            const std::uint32_t pick = random() % 4;
            level = pick == 0   ? edges[random() % edges.size()]
                    : pick == 1 ? static_cast<std::uint16_t>(random() % 1024)
                                : static_cast<std::uint16_t>(random() % 0xFF01);
        }
        return levels;
    };
    for (int doubled = 0; doubled < 2; ++doubled) {
        for (std::int32_t width = 1; width <= 33; ++width) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " doubled " << doubled);
            KernelsAgainstPlain<DotStep, Plain, Matches> check(width, doubled != 0, plainOf,
                                                               matches, prepare);
            for (int line = 0; line < 6; ++line) {
                const std::vector<std::uint16_t> levels[2] = {randomLevels(width), randomLevels(width)};
                const std::uint32_t noise[2] = {static_cast<std::uint32_t>(random() % 4096),
                                                static_cast<std::uint32_t>(random() % 4096)};
                check.Line(levels, line % 2 == 0, noise, line);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// A named way of filling a line of `width` levels; `line` counts the lines
// of a run, so a shape may move from line to line.
struct LineShape {
    std::string name;
    std::function<std::vector<std::uint16_t>(std::int32_t width, std::int32_t line)> levels;
};

// Shapes of whole lines for the kernels of any level rule: flat at each of
// `edges`, rising and falling ramps over the whole range, uniform noise,
// random picks from `edges`, and runs of 37 pixels stepping through `edges`
// (an edge between every two of them).
inline std::vector<LineShape> LineShapes(std::span<const std::uint16_t> edges) {
    using Levels = std::vector<std::uint16_t>;
    const Levels steps(edges.begin(), edges.end());
    // Level i of a ramp from 0 to full ink over the line, moved on by `line`.
    const auto rampLevel = [](std::int32_t i, std::int32_t width, std::int32_t line) {
        const std::int64_t span = width > 1 ? width - 1 : 1;
        return static_cast<std::uint16_t>((i + line) % width * std::int64_t{0xFF00} / span);
    };
    std::vector<LineShape> shapes;
    for (const std::uint16_t level : steps) {
        shapes.push_back({"flat " + std::to_string(level), [level](std::int32_t width, std::int32_t) {
                              return Levels(static_cast<std::size_t>(width), level);
                          }});
    }
    shapes.push_back({"rising", [rampLevel](std::int32_t width, std::int32_t line) {
                          Levels levels(static_cast<std::size_t>(width));
                          for (std::int32_t i = 0; i < width; ++i)
                              levels[static_cast<std::size_t>(i)] = rampLevel(i, width, line);
                          return levels;
                      }});
    shapes.push_back({"falling", [rampLevel](std::int32_t width, std::int32_t line) {
                          Levels levels(static_cast<std::size_t>(width));
                          for (std::int32_t i = 0; i < width; ++i)
                              levels[static_cast<std::size_t>(i)] =
                                  static_cast<std::uint16_t>(0xFF00 - rampLevel(i, width, line));
                          return levels;
                      }});
    shapes.push_back({"ramp", [](std::int32_t width, std::int32_t line) { return Ramp(width, line); }});
    shapes.push_back({"noise", [](std::int32_t width, std::int32_t line) {
                          std::mt19937 random(static_cast<std::uint32_t>(1000 + line));
                          Levels levels(static_cast<std::size_t>(width));
                          for (auto& level : levels)
                              level = static_cast<std::uint16_t>(random() % 0xFF01);
                          return levels;
                      }});
    shapes.push_back({"edges", [steps](std::int32_t width, std::int32_t line) {
                          std::mt19937 random(static_cast<std::uint32_t>(2000 + line));
                          Levels levels(static_cast<std::size_t>(width));
                          for (auto& level : levels) level = steps[random() % steps.size()];
                          return levels;
                      }});
    shapes.push_back({"runs", [steps](std::int32_t width, std::int32_t line) {
                          Levels levels(static_cast<std::size_t>(width));
                          for (std::int32_t i = 0; i < width; ++i) {
                              const auto step = static_cast<std::size_t>(i / 37 + line) % steps.size();
                              levels[static_cast<std::size_t>(i)] = steps[step];
                          }
                          return levels;
                      }});
    return shapes;
}

// The shape named `name` (which must be there).
inline const LineShape& ShapeNamed(const std::vector<LineShape>& shapes, const std::string& name) {
    return *std::find_if(shapes.begin(), shapes.end(),
                         [&](const LineShape& shape) { return shape.name == name; });
}

// KernelsAgainstPlain on long lines: every shape of `shapes` (channel 0)
// beside the next one (channel 1), eight lines, two one way and two the
// other in turn, on widths around powers of two and not multiples of 8 or
// 16, single and double width; each shape starts from a fresh state made by
// `prepare`.
template <class DotStep, class Plain, class PlainOf, class Matches>
void CheckKernelsOnLineShapes(const std::vector<LineShape>& shapes, PlainOf plainOf,
                              Matches matches,
                              const std::function<void(ErrdiffState& single, ErrdiffState& paired)>&
                                  prepare = {}) {
    const std::int32_t widths[] = {127, 128, 129, 255, 257, 1001};
    std::mt19937 random(77);
    for (int doubled = 0; doubled < 2; ++doubled) {
        for (const std::int32_t width : widths) {
            for (std::size_t s = 0; s < shapes.size(); ++s) {
                const LineShape& shape = shapes[s];
                const LineShape& beside = shapes[(s + 1) % shapes.size()];
                SCOPED_TRACE(::testing::Message() << shape.name << " beside " << beside.name << ", width "
                                                  << width << " doubled " << doubled);
                KernelsAgainstPlain<DotStep, Plain, Matches> check(width, doubled != 0, plainOf, matches,
                                                                   prepare);
                for (int line = 0; line < 8; ++line) {
                    const std::vector<std::uint16_t> levels[2] = {shape.levels(width, line),
                                                                  beside.levels(width, line)};
                    const std::uint32_t noise[2] = {static_cast<std::uint32_t>(random() % 4096),
                                                    static_cast<std::uint32_t>(random() % 4096)};
                    // Two lines one way, two the other, and again.
                    check.Line(levels, (line / 2) % 2 == 0, noise, line);
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
        }
    }
}

}  // namespace rasterprep::halftone_test
