#include "engine/recording_stages.h"

#include <algorithm>

namespace rasterprep::testing {

namespace {

// Gives "first-last", such as "2-3"; the tests parse this exact text back out of the log.
std::string Range(std::int32_t first, std::int32_t last) {
    return std::to_string(first) + "-" + std::to_string(last);
}

std::string LineText(std::int32_t pageLine) {
    // A blank line is logged as "blank" rather than "L=-1".
    return pageLine < 0 ? std::string("blank") : "L=" + std::to_string(pageLine);
}

class Converter final : public ColourConverter {
public:
    explicit Converter(RecordingStages& stages) : stages_(stages) {}

    // rgb[0] is the red of the first pixel, which BandRows sets to the page line.
    std::int32_t RegisterTransparentRow(std::int32_t slice, const std::uint8_t* rgb) override {
        stages_.Log([&] {
            return std::string("register s=" + std::to_string(slice) +
                               " L=" + std::to_string(rgb[0]));
        });
        return 0;
    }

    std::int32_t ConvertLine(const LookupTable&, const ColourLine& in, LineRecord& out) override {
        stages_.Log([&] {
            return std::string("convert s=" + std::to_string(in.slice) +
                               " L=" + std::to_string(in.rgb[0]));
        });
        // The extra "inputs" entry is logged only when a mask or special input is present, so
        // plain colour bands log one entry per line.
        if (in.mask != nullptr || in.special != nullptr) {
            const auto first = [](const std::uint8_t* p) {
                return p != nullptr ? std::to_string(p[0]) : std::string("none");
            };
            stages_.Log([&] {
                return std::string("inputs L=" + std::to_string(in.rgb[0]) +
                                   " m=" + first(in.mask) + " sp=" + first(in.special));
            });
        }
        const Failures& fail = stages_.fail;
        // Every call for the chosen slice returns the code, and it does so before anything is
        // written to `out`.
        if (in.slice == fail.slice && fail.sliceCode < 0) return fail.sliceCode;
        // Clamps to the narrower of input and output so neither buffer is overrun.
        const std::int32_t width = std::min(in.width, out.samples);
        for (std::int32_t p = 0; p < out.planes; ++p) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* pixel = in.rgb + 3 * x;
                std::int32_t value;
                if (p == 0)
                    value = pixel[0] << 8 | pixel[1];
                else if (p == 1)
                    value = pixel[2] << 8 | (x & 0xFF);
                else
                    value = pixel[0] << 8 | p;
                out.lines16[p][x] = static_cast<std::uint16_t>(value);
            }
        }
        return 0;
    }

    std::int32_t ApplyCalibration(LineRecord&, std::int32_t) override { return 0; }
    std::int32_t Release() override {
        stages_.Log([&] { return std::string("converter.Release"); });
        return 0;
    }

private:
    RecordingStages& stages_;
};

class Lookup final : public LookupTable {
public:
    explicit Lookup(RecordingStages& stages) : stages_(stages) {}
    std::int32_t Release() override {
        stages_.Log([&] { return std::string("lookup.Release"); });
        return 0;
    }

private:
    RecordingStages& stages_;
};

class Halftone final : public HalftoneEngine {
public:
    explicit Halftone(RecordingStages& stages) : stages_(stages) {}

    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) override {
        return Call("ht", in, out, first, last);
    }
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override {
        return Call("split", in, out, first, last);
    }
    std::int32_t ConvertRawLine(ColourConverter&, const std::uint8_t*, std::uint16_t* const*,
                                std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    std::int32_t Reset() override { return 0; }
    std::int32_t Release() override {
        stages_.Log([&] { return std::string("halftone.Release"); });
        return 0;
    }

private:
    // As the production engine: the flags go across, a blank line writes
    // nothing and leaves the range's state alone. The count of a range is
    // touched only by the thread of that range.
    std::int32_t Call(const char* op, const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) {
        // The flags are copied before the failure check, so even a failing call leaves them set on
        // `out`.
        out.blank = in.blank;
        out.leadIn = in.leadIn;
        const std::int32_t pageLine = in.blank != 0 ? -1 : PageLineOf16(in);
        stages_.Log([&] {
            return std::string(std::string(op) + " " + Range(first, last) + " " +
                               LineText(pageLine));
        });
        // The range is keyed by its first plane, which indexes both rangeCode and counts_.
        const auto slot = static_cast<std::size_t>(first);
        // This check comes before the blank test, so a blank line also fails, and a failing call
        // never advances the count.
        if (slot < stages_.fail.rangeCode.size() && stages_.fail.rangeCode[slot] < 0) {
            return stages_.fail.rangeCode[slot];
        }
        if (in.blank != 0) return 0;
        // Each range has its own slot, touched only by that range's thread, so no lock is needed.
        // The uint8_t count wraps after 255.
        const std::uint8_t count = ++counts_[slot % counts_.size()];
        // Planes past out.planes are skipped even if `last` is larger.
        for (std::int32_t p = first; p <= last && p < out.planes; ++p) {
            std::uint8_t* bytes = out.lines8[p];
            for (std::int32_t b = 0; b < out.samples; ++b) {
                // b % in.samples repeats the input samples when the output line is wider.
                const std::uint16_t sample = in.lines16[p][b % in.samples];
                // For sample 1285 and count 2, the later bytes get (1285*31+2) & 0xFF = 39837 &
                // 0xFF = 157. Byte 0 keeps the page line truncated to a byte.
                if (b == 0)
                    bytes[b] = static_cast<std::uint8_t>(pageLine);
                else if (b == 1)
                    bytes[b] = count;
                else
                    bytes[b] = static_cast<std::uint8_t>(sample * 31 + count);
            }
        }
        return 0;
    }

    RecordingStages& stages_;
    std::array<std::uint8_t, 8> counts_{};
};

class Choke final : public CutWhite {
public:
    explicit Choke(RecordingStages& stages) : stages_(stages) {}

    void PushLine(const LineRecord* line) override {
        stages_.Log([&] {
            // A null push (no line) is logged as blank.
            return std::string("push " + LineText(line != nullptr ? PageLineOf16(*line) : -1));
        });
    }
    std::int32_t CutLine(LineRecord& line) override {
        stages_.Log([&] {
            return std::string("cut " + LineText(line.blank != 0 ? -1 : PageLineOf16(line)));
        });
        const Failures& fail = stages_.fail;
        // The count is compared before it is incremented, so cutAt = n fails the call made while
        // cuts was n.
        return stages_.cuts++ == fail.cutAt ? fail.cutCode : 0;
    }

private:
    RecordingStages& stages_;
};

}  // namespace

void CallLog::Add(std::string line) {
    // The flag is read before locking, so a quiet log costs no lock.
    if (quiet) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // The thread id is kept so OnCaller and OffCaller can split entries by thread.
    entries_.push_back({std::move(line), std::this_thread::get_id()});
}

void CallLog::Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

std::vector<std::string> CallLog::Lines(std::string_view prefix) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const Entry& e : entries_) {
        if (e.line.starts_with(prefix)) lines.push_back(e.line);
    }
    return lines;
}

std::vector<std::string> CallLog::OnCaller(std::string_view prefix) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const Entry& e : entries_) {
        // caller_ is the thread that constructed the log, normally the test's thread, which drives
        // the band.
        if (e.thread == caller_ && e.line.starts_with(prefix)) lines.push_back(e.line);
    }
    return lines;
}

std::vector<std::string> CallLog::OffCaller(std::string_view prefix) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const Entry& e : entries_) {
        if (e.thread != caller_ && e.line.starts_with(prefix)) lines.push_back(e.line);
    }
    return lines;
}

// With install false, no table is put in force; the owner must call Into on a table of its own.
RecordingStages::RecordingStages(bool install) {
    if (!install) return;
    StageTable table;
    Into(table);
    // scope_ holds the table in force until this object is destroyed.
    scope_.emplace(std::move(table));
}

void RecordingStages::Into(StageTable& t) {
    // Every factory captures this, and the stages it makes keep references to *this.
    t.colourConverter = [this](const ColourConverterConfig&, std::int32_t&) {
        return std::unique_ptr<ColourConverter>(std::make_unique<Converter>(*this));
    };
    t.lookupTable = [this](const LookupTableConfig&, std::int32_t&) {
        return std::unique_ptr<LookupTable>(std::make_unique<Lookup>(*this));
    };
    t.halftone = [this](const HalftoneConfig& config, std::int32_t& error) {
        // The config is recorded even when the make is made to fail, so tests can inspect it
        // either way.
        halftoneConfig = config;
        if (fail.halftoneMake < 0) {
            error = fail.halftoneMake;
            return std::unique_ptr<HalftoneEngine>();
        }
        return std::unique_ptr<HalftoneEngine>(std::make_unique<Halftone>(*this));
    };
    t.choke = [this](const ChokeConfig&, std::int32_t&) {
        ++chokesMade;
        return std::unique_ptr<CutWhite>(std::make_unique<Choke>(*this));
    };
    // Line sets are real objects, so buffer shapes match production.
    t.lineSet = [](const LineSetShape& shape) { return std::make_unique<LineSet>(shape); };
}

// Each pixel is (L, L, L) with L = top + l, truncated to a byte for page lines above 255.
std::vector<std::uint8_t> BandRows(std::int32_t top, std::int32_t lines, std::int32_t width) {
    // Grey, so that the grey of a white-only page is the same line.
    std::vector<std::uint8_t> rows;
    for (std::int32_t l = 0; l < lines; ++l) {
        rows.insert(rows.end(), static_cast<std::size_t>(width) * 3,
                    static_cast<std::uint8_t>(top + l));
    }
    return rows;
}

std::int32_t PageLineOf16(const LineRecord& line) {
    // Returns -1 for a blank line, a line without 16-bit buffers, or one with no samples.
    if (line.blank != 0 || line.lines16 == nullptr || line.samples < 1) return -1;
    // The page line is the high byte of plane 0's first sample.
    return line.lines16[0][0] >> 8;
}

std::int32_t PageLineOf8(const LineRecord& line, std::int32_t plane) {
    if (line.blank != 0 || line.lines8 == nullptr || line.samples < 1) return -1;
    return line.lines8[plane][0];
}

// Blank calls are left out, so the result lists only lines that carried data.
std::vector<std::int32_t> EncoderTrace::Lines(std::int32_t encoder, bool fluid) const {
    std::vector<std::int32_t> lines;
    for (const EncoderCall& call : calls) {
        if (call.encoder == encoder && call.fluid == fluid && !call.blank) {
            lines.push_back(call.pageLine);
        }
    }
    return lines;
}

std::int32_t RecordingEncoder::EncodeLine(const LineRecord& line, std::int32_t) {
    // A failing call returns before lineNumber moves, so failed calls are not counted.
    if (failCode < 0) return failCode;
    ++lineNumber;
    // With record off, lines are still counted but nothing is traced.
    if (!record) return 0;
    EncoderCall call;
    call.encoder = index_;
    call.blank = line.blank != 0;
    if (!call.blank) {
        // The page line of the first plane that holds one: plane 0, or the
        // white plane of a white-only page.
        call.pageLine =
            PageLineOf8(line, line.planes > 0 && line.lines8[0][0] != 0 ? 0 : line.planes - 1);
        for (std::int32_t p = 0; p < line.planes; ++p) {
            // The plane lines are stored one after another, out.samples bytes each, so two calls
            // compare equal only if every plane byte matches.
            call.bytes.insert(call.bytes.end(), line.lines8[p], line.lines8[p] + line.samples);
        }
    }
    trace_.calls.push_back(std::move(call));
    return 0;
}

std::int32_t RecordingEncoder::EncodeFluidLine(const LineRecord& wideLine, std::int32_t) {
    if (failCode < 0) return failCode;
    ++lineNumber;
    if (!record) return 0;
    EncoderCall call;
    call.encoder = index_;
    call.fluid = true;
    call.blank = wideLine.blank != 0;
    // Fluid lines carry 16-bit planes, so the page line is read from the 16-bit data.
    call.pageLine = PageLineOf16(wideLine);
    trace_.calls.push_back(std::move(call));
    return 0;
}

}  // namespace rasterprep::testing
