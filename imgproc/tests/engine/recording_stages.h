// Stand-ins for the engine's own stages (converter, lookup table, halftone
// engine, choke) and for the plane encoders, safe to call from the band
// threads. They write lines the tests can trace back to their page line and
// log each call with the thread it ran on; any of them can be made to fail.
//
// Page line L enters as RGB rows of grey pixels (L, L, L). The converter
// writes plane 0 as R << 8 | G, plane 1 as B << 8 | x and every other plane
// p as R << 8 | p, so the page line of a 16-bit line is the high byte of its
// first sample. The halftone engine writes, in every plane of its range,
// byte 0 = that page line, byte 1 = its own call count for the range, and
// the other bytes from the samples and the count.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/thread_runner.h"
#include "stages/stage_table.h"

namespace rasterprep::testing {

// The log of every stage call, in call order, with the thread of each.
class CallLog {
public:
    void Add(std::string line);
    void Clear();
    // The lines that begin with `prefix`, on any thread or only on the
    // thread that made the log (the calling thread of the band) or off it.
    std::vector<std::string> Lines(std::string_view prefix = "") const;
    std::vector<std::string> OnCaller(std::string_view prefix) const;
    std::vector<std::string> OffCaller(std::string_view prefix) const;

    // Nothing is logged while quiet (for counting allocations).
    std::atomic<bool> quiet{false};

private:
    struct Entry {
        std::string line;
        std::thread::id thread;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::thread::id caller_ = std::this_thread::get_id();
};

// Failures to inject; 0 codes fail nothing.
struct Failures {
    std::int32_t slice = -1;  // the converter fails the first line of this slice
    std::int32_t sliceCode = 0;
    std::array<std::int32_t, 8> rangeCode{};  // by first plane: the first halftone call fails
    std::int32_t cutAt = -1;  // the CutLine numbered so (RecordingStages::cuts) fails
    std::int32_t cutCode = 0;
    std::int32_t halftoneMake = 0;  // the halftone engine is not made
};

class RecordingStages {
public:
    // Puts a table of these stages in force for the object's lifetime
    // (unless `install` is false); the line sets are made as in production.
    explicit RecordingStages(bool install = true);

    CallLog log;
    Failures fail;

    // Logs the line `make` gives, unless the log is quiet (then nothing is
    // made, so nothing is allocated).
    template <class Make>
    void Log(const Make& make) {
        if (!log.quiet) log.Add(make());
    }

    // Puts these stages into `table` (converter, lookup table, halftone
    // engine, choke, line sets).
    void Into(StageTable& table);

    // CutLine calls so far, over every choke made; chokes are used on the
    // band's calling thread only.
    std::int32_t cuts = 0;
    // What the factories were last given.
    std::int32_t chokesMade = 0;
    std::optional<HalftoneConfig> halftoneConfig;

private:
    std::optional<ScopedStages> scope_;
};

// RGB rows of page lines top .. top + lines - 1, `width` pixels each.
std::vector<std::uint8_t> BandRows(std::int32_t top, std::int32_t lines, std::int32_t width);

// The page line a 16-bit line carries; -1 for a blank line.
std::int32_t PageLineOf16(const LineRecord& line);
// The page line byte 0 of halftoned plane `plane` carries; -1 for a blank line.
std::int32_t PageLineOf8(const LineRecord& line, std::int32_t plane);

// One call that reached a plane encoder.
struct EncoderCall {
    std::int32_t encoder = 0;
    bool fluid = false;  // EncodeFluidLine (else EncodeLine)
    bool blank = false;
    std::int32_t pageLine = -1;       // the page line the call carries; -1 when blank
    std::vector<std::uint8_t> bytes;  // every plane line of an EncodeLine, one after another

    bool operator==(const EncoderCall&) const = default;
};

// The calls of a page's encoders, in order. Encoders are used only on the
// band's calling thread.
class EncoderTrace {
public:
    std::vector<EncoderCall> calls;
    // Page lines of the non-blank EncodeLine (or EncodeFluidLine) calls of
    // one encoder.
    std::vector<std::int32_t> Lines(std::int32_t encoder, bool fluid = false) const;
};

class RecordingEncoder final : public PlaneEncoder {
public:
    RecordingEncoder(EncoderTrace& trace, std::int32_t index) : trace_(trace), index_(index) {}

    bool HasWrittenLine() const override { return false; }
    std::int32_t WriteZeroLine(std::int32_t) override { return 0; }
    std::int32_t EncodeLine(const LineRecord& line, std::int32_t altFlag) override;
    std::int32_t EncodeFluidLine(const LineRecord& wideLine, std::int32_t altFlag) override;
    const DotCounters& DotCounts() const override { return counts_; }
    std::int32_t Release() override { return 0; }

    // Lines seen, blank ones included, as the production encoder counts them.
    std::int32_t lineNumber = 0;
    std::int32_t failCode = 0;  // every call returns this once set
    bool record = true;         // keep the calls in the trace

private:
    EncoderTrace& trace_;
    std::int32_t index_;
    DotCounters counts_{};
};

// Logs the threads of the band stages as "start n", "caller n", "join n"
// (all on the calling thread), and refuses the start of piece `refuse`.
class ThreadLog final : public ThreadObserver {
public:
    bool OnStart(std::int32_t piece) override {
        events.push_back("start " + std::to_string(piece));
        return piece != refuse;
    }
    void OnCaller(std::int32_t piece) override {
        events.push_back("caller " + std::to_string(piece));
    }
    void OnJoin(std::int32_t piece) override { events.push_back("join " + std::to_string(piece)); }

    std::vector<std::string> events;
    std::int32_t refuse = -1;
};

}  // namespace rasterprep::testing
