/*
 * Installs a stage table whose factories and stage objects log each call as a text line into a
 * shared State. Each call returns 0 unless a rule added with Fail or Throw picks an error code or
 * a std::bad_alloc. Every object made through the table holds the same State through a shared_ptr,
 * so all calls land in one ordered log. The writer and encoders write short text records such as
 * "header", "gstart" and "line" through the stream's host callback. When job-language mode is on,
 * the writer passes work to the production job writer and the encoders emit line-feed, compress
 * and raster commands instead. The engine's SetUp builds its parts through Stages(), so their
 * "make" lines are logged too. StandIns keeps a ScopedStages over its table for as long as it
 * lives.
 */
#include "kit/stand_ins.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>

#include "joblang/joblang.h"
#include "stages/stage_table.h"
#include "writer/block_writer.h"
#include "writer/job_stream.h"
#include "writer/production_job_writer.h"

namespace rasterprep::kit {

// Shared by StandIns and every object its table makes: the log, the failure rules, the values the
// autoSetting step writes, and the job-language switch.
struct StandIns::State {
    // A rule matches each call whose log line starts with `prefix`. `occurrence` is the 1-based
    // count of matching calls at which it fires, and 0 makes it fire on every match. `seen` counts
    // matches for the life of the rule.
    struct Rule {
        std::string prefix;
        std::int32_t code = 0;
        bool throws = false;
        std::int32_t occurrence = 1;
        std::int32_t seen = 0;
    };

    std::vector<std::string> log;
    std::vector<Rule> rules;
    AutoValues autoValues;
    bool jobLanguage = false;

    // Logs the call and applies the rules that match it: 0, a code, or a throw.
    std::int32_t Call(std::string line) {
        // Every matching rule counts the call, even when it does not fire. Among the rules that
        // fire, a throw wins over any code, and otherwise the first code found wins. Example:
        // after Fail("writer.", -5, 2), the second call whose line starts with "writer." returns
        // -5, and every other writer call returns 0.
        std::int32_t code = 0;
        bool throws = false;
        for (Rule& rule : rules) {
            if (line.compare(0, rule.prefix.size(), rule.prefix) != 0) continue;
            ++rule.seen;
            if (rule.occurrence != 0 && rule.seen != rule.occurrence) continue;
            if (rule.throws) throws = true;
            else if (code == 0) code = rule.code;
        }
        // The line is logged before the throw, so a call that throws still shows in the log.
        log.push_back(std::move(line));
        if (throws) throw std::bad_alloc();
        return code;
    }
};

namespace {

using State = StandIns::State;

// Builds a log line from its parts.
template <class... Parts>
std::string Line(const Parts&... parts) {
    // A fold expression streams each part in order with no separator, for example Line("a=", 1)
    // gives "a=1".
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// Renders a block description as six comma-separated numbers in braces.
std::string Desc(const YMBlockDesc& b) {
    return Line("{", b.colorPresent, ",", b.whiteCodeA, ",", b.whiteCodeB, ",", b.whiteMode, ",",
                b.layerRepeats, ",", b.passVariant, "}");
}

// Writes `n` bytes in decimal joined by dots, so {1, 2, 3} gives "1.2.3", and a null pointer gives
// "null".
std::string Bytes(const std::uint8_t* p, std::size_t n) {
    if (p == nullptr) return "null";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += (i ? "." : "") + std::to_string(p[i]);
    return s;
}

// ---- job writer -----------------------------------------------------------

struct StandInStream : JobStream {
    // Keeps its own copy of the stream spec, so the write callback, user value and stream number
    // stay reachable from the stream.
    explicit StandInStream(const StreamSpec& s) : def(s) {}
    StreamSpec def;
    std::unique_ptr<JobStream> real;  // the production writer's stream, in job-language mode
};

// Assumes every JobStream that reaches this writer was made by StandInWriter::MakeStream.
StandInStream* AsStream(JobStream* stream) { return static_cast<StandInStream*>(stream); }

// The production writer's stream behind a stand-in stream; null for none.
JobStream* Real(JobStream* stream) { return stream ? AsStream(stream)->real.get() : nullptr; }

// One text record on a stream; a failed callback gives `failure`. The last
// part of a record (pad4 set) carries its terminating NUL, so records stay
// apart on the spool whatever their length.
std::int32_t WriteText(const StreamSpec& def, std::int32_t stream, std::string_view text,
                       std::int32_t failure, std::int32_t pad4 = 1) {
    // Copying into a std::string gives a terminating NUL that c_str includes. With pad4 set, the
    // length counts it: "header" goes out as 7 bytes, which the host pads to 8.
    const std::string bytes(text);
    const std::size_t length = bytes.size() + (pad4 != 0 ? 1 : 0);
    const std::int32_t result = def.write(bytes.c_str(), static_cast<std::uint32_t>(length),
                                           def.user, pad4, stream, 0);
    // Any negative result from the host is replaced by the caller's own failure code.
    return result < 0 ? failure : 0;
}

class StandInWriter final : public JobWriter {
public:
    // The job-language switch is read only here, so changing it later has no effect on writers
    // already made.
    explicit StandInWriter(std::shared_ptr<State> state) : state_(std::move(state)) {
        if (state_->jobLanguage) real_ = MakeProductionJobWriter();
    }

    std::unique_ptr<JobStream> MakeStream(const StreamSpec& def, std::int32_t& error) override {
        error = state_->Call(Line("writer.MakeStream stream=", def.number, " mode=", def.mode,
                                  " mode2=", def.mode2));
        if (error < 0) return nullptr;
        auto stream = std::make_unique<StandInStream>(def);
        // If the production writer cannot make its stream, its error is already in `error` and the
        // new stream is dropped.
        if (real_ && !(stream->real = real_->MakeStream(def, error))) return nullptr;
        return stream;
    }

    std::int32_t WriteJobHeader(JobStream* stream, const YMBlockDesc& block, const YMJobParam& job,
                                const YMPrintParam& print, std::uint8_t blockCount,
                                std::uint8_t layerCount) override {
        // Each method first logs the call and applies the rules. A failing rule returns before
        // anything is written or passed on to the production writer.
        const std::int32_t number = stream ? AsStream(stream)->def.number : -1;
        std::int32_t code = state_->Call(Line("writer.WriteJobHeader stream=", number, " block=",
                                              Desc(block), " yMode=", print.resolution.yMode,
                                              " blocks=", int{blockCount}, " layers=", int{layerCount}));
        if (code < 0) return code;
        if (real_) return real_->WriteJobHeader(Real(stream), block, job, print, blockCount, layerCount);
        if (stream == nullptr) return -442;
        const StreamSpec& def = AsStream(stream)->def;
        // Only stream 0 gets a "header" record, and it comes before that stream's "gstart".
        if (number == 0 && (code = WriteText(def, 0, "header", -415)) < 0) return code;
        // Stream 0 with output target 1 gets only the header. Every other case writes "gstart" to
        // the stream's own number.
        if (number != 0 || print.outputTarget != 1) return WriteText(def, number, "gstart", -473);
        return 0;
    }

    std::int32_t WritePreviewCommand(JobStream* stream0, std::span<const std::uint8_t> png,
                                     std::int32_t& paddedSize) override {
        const std::int32_t code = state_->Call(Line("writer.WritePreviewCommand png=", png.size()));
        if (code < 0) return code;
        if (real_) return real_->WritePreviewCommand(Real(stream0), png, paddedSize);
        if (stream0 == nullptr) return -489;
        // 8 plus the PNG size rounded up to a multiple of 4. The 5-byte PNG from StandInPreview
        // gives 8 + 8 = 16.
        paddedSize = static_cast<std::int32_t>(8 + (png.size() + 3) / 4 * 4);
        return WriteText(AsStream(stream0)->def, 0, "preview", -490);
    }

    std::int32_t WriteGraphicsEnd(JobStream* stream) override {
        const std::int32_t number = stream ? AsStream(stream)->def.number : -1;
        const std::int32_t code = state_->Call(Line("writer.WriteGraphicsEnd stream=", number));
        if (code < 0) return code;
        if (real_) return real_->WriteGraphicsEnd(Real(stream));
        if (stream == nullptr) return -413;
        return WriteText(AsStream(stream)->def, number, "gend", -474);
    }

    std::int32_t FlushStream(JobStream* stream) override {
        const std::int32_t number = stream ? AsStream(stream)->def.number : -1;
        const std::int32_t code = state_->Call(Line("writer.FlushStream stream=", number));
        if (code < 0) return code;
        if (real_) return real_->FlushStream(Real(stream));
        if (stream == nullptr) return -483;
        const StreamSpec& def = AsStream(stream)->def;
        // A flush sends no data. Unlike WriteText, any negative host result is returned as it is,
        // not replaced.
        const std::int32_t result = def.write(nullptr, 0, def.user, 0, number, 1);
        return result < 0 ? result : 0;
    }

    std::int32_t WriteStreamDirectory(JobStream* stream0,
                                      std::span<JobStream* const> blocks) override {
        std::string streams;
        // Logs the stream numbers joined by commas, with -1 for a null entry.
        for (JobStream* s : blocks) streams += Line(streams.empty() ? "" : ",", s ? AsStream(s)->def.number : -1);
        const std::int32_t code =
            state_->Call(Line("writer.WriteStreamDirectory streams=", streams));
        if (code < 0) return code;
        if (real_) {
            std::vector<JobStream*> reals;
            for (JobStream* s : blocks) reals.push_back(Real(s));
            // Null entries become null production streams. The checks below are only for the text
            // mode.
            return real_->WriteStreamDirectory(Real(stream0), reals);
        }
        if (stream0 == nullptr) return -430;
        for (JobStream* s : blocks) {
            if (s == nullptr) return -482;
        }
        return WriteText(AsStream(stream0)->def, 0, "dir", -477);
    }

    std::int32_t WriteDotCounts(JobStream* stream0, std::span<const BlockDots> blocks,
                                const YMJobParam& job, const YMPrintParam& print,
                                std::int32_t altFlag) override {
        std::string counts;
        for (const BlockDots& b : blocks) {
            // Each block is logged as its first dot counter and its layer repeats, for example
            // "1000x1" for block 0 with one layer, or -1 when the block has no counters.
            counts += Line(counts.empty() ? "" : ",", b.counts ? (*b.counts)[0] : -1, "x",
                           b.block.layerRepeats);
        }
        const std::int32_t code = state_->Call(Line("writer.WriteDotCounts blocks=", blocks.size(),
                                                    " alt=", altFlag, " extraInk=", job.extraInk,
                                                    " counts=", counts));
        if (code < 0) return code;
        if (real_) return real_->WriteDotCounts(Real(stream0), blocks, job, print, altFlag);
        if (stream0 == nullptr) return -430;
        return WriteText(AsStream(stream0)->def, 0, "dots", -477);
    }

    std::int32_t WriteEndCommand(const EndOfJob& end) override {
        const std::int32_t code = state_->Call(Line("writer.WriteEndCommand blocks=", end.blockCount,
                                                    " streams=", end.streams.size(), " preview=",
                                                    end.previewSize));
        if (code < 0) return code;
        if (real_) {
            std::vector<JobStream*> reals;
            for (JobStream* s : end.streams) reals.push_back(Real(s));
            EndOfJob real = end;
            real.stream0 = Real(end.stream0);
            real.streams = reals;
            return real_->WriteEndCommand(real);
        }
        // A job with no blocks writes no end record and succeeds, although the call is still
        // logged.
        if (end.blockCount == 0) return 0;
        if (end.stream0 == nullptr) return -459;
        return WriteText(AsStream(end.stream0)->def, 0, "end", -470);
    }

    std::int32_t ReleaseStream(std::unique_ptr<JobStream> stream) override {
        const std::int32_t code = state_->Call(
            Line("writer.ReleaseStream stream=", stream ? AsStream(stream.get())->def.number : -1));
        // The production stream is released even when a rule made the call fail. The rule's code
        // wins, and otherwise the production result is returned. The wrapper stream is destroyed
        // when `stream` goes out of scope.
        if (real_ && stream && AsStream(stream.get())->real) {
            const std::int32_t released = real_->ReleaseStream(std::move(AsStream(stream.get())->real));
            if (code == 0) return released;
        }
        return code;
    }

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<JobWriter> real_;  // the production writer, in job-language mode
};

// ---- plane encoder --------------------------------------------------------

class StandInEncoder final : public PlaneEncoder {
public:
    // Counter k of block b is (b + 1) * 1000 + k. Block 0 starts at 1000 and block 2 starts at
    // 3000, so the dot-count log shows which block each count came from.
    StandInEncoder(std::shared_ptr<State> state, const PlaneEncoderConfig& config)
        : state_(std::move(state)), config_(config), name_(Line("encoder[", config.blockIndex, "]")),
          jobLanguage_(state_->jobLanguage), compressed_(config.compression != 0) {
        for (std::size_t k = 0; k < counts_.size(); ++k) {
            counts_[k] = (config.blockIndex + 1) * 1000 + static_cast<std::int32_t>(k);
        }
    }

    bool HasWrittenLine() const override { return written_; }

    std::int32_t WriteZeroLine(std::int32_t planeType) override {
        const std::int32_t code = state_->Call(Line(name_, ".WriteZeroLine type=", planeType));
        if (code < 0) return code;
        written_ = true;
        if (jobLanguage_) {
            // Line 0, no data: the leading blank dots cover the whole line.
            bool lineFed = false;
            // The leading blank dots cover the whole line: for example, 100 line bytes at 8 dots
            // per byte gives 800 dots with no data.
            const auto dots = static_cast<std::uint32_t>(config_.lineBytes) * DotsPerByte(planeType);
            return Raster(0, planeType, {}, dots, 0, lineFed);
        }
        // Outside job-language mode, a zero line is a single padded "zero" record.
        return Text("zero", 1, -440);
    }

    std::int32_t EncodeLine(const LineRecord& line, std::int32_t altFlag) override {
        const std::int32_t code =
            state_->Call(Line(name_, ".EncodeLine blank=", line.blank, " alt=", altFlag));
        if (code < 0) return code;
        // In job-language mode, blank lines go to EncodeRecords as well, so the line number keeps
        // counting them.
        if (jobLanguage_) return EncodeRecords(line, altFlag);
        // A blank line writes nothing and leaves `written_` unchanged.
        if (line.blank != 0) return code;
        written_ = true;
        // A raster command goes out in two parts, the padding after the data.
        std::int32_t result = Text("line", 0, -410);
        return result < 0 ? result : Text("data", 1, -410);
    }

    std::int32_t EncodeFluidLine(const LineRecord& line, std::int32_t altFlag) override {
        // Fluid lines are logged and ruled on, but write nothing.
        return state_->Call(Line(name_, ".EncodeFluidLine blank=", line.blank, " alt=", altFlag));
    }

    const DotCounters& DotCounts() const override { return counts_; }

    std::int32_t Release() override { return state_->Call(Line(name_, ".Release")); }

private:
    std::int32_t Text(std::string_view text, std::int32_t pad4, std::int32_t failure) {
        // An encoder made without a stream fails every text write with -408.
        if (config_.stream == nullptr) return -408;
        const StreamSpec& def = AsStream(config_.stream)->def;
        return WriteText(def, def.number, text, failure, pad4);
    }

    // ---- job-language mode ----

    // The block's plane type of line channel i, -1 when the channel is not
    // the block's: colour channels when the block has colour, then its
    // white codes.
    std::int32_t PlaneType(std::int32_t i, std::int32_t channels) const {
        // Example with 4 channels: channels 0 to 3 map to plane types 0 to 3 when the block has
        // colour and to -1 when it does not. Channel 4 maps to whiteCodeA, channel 5 to
        // whiteCodeB, and any later channel to -1.
        const YMBlockDesc& b = config_.block;
        if (i < channels) return b.colorPresent != 0 ? i : -1;
        if (i == channels) return b.whiteCodeA;
        if (i == channels + 1) return b.whiteCodeB;
        return -1;
    }

    std::uint32_t DotsPerByte(std::int32_t planeType) const {
        const std::int32_t t = config_.halftoneType;
        // Halftone types 3 and 4 use 4 dots per byte, as does type 5 for plane types up to 5.
        // Every other case uses 8.
        return t == 3 || t == 4 || (t == 5 && planeType <= 5) ? 4 : 8;
    }

    // The line's LF command when it is still due, a compress command of mode
    // 0 while the stream is set to compress (the data goes raw), then the
    // raster command.
    std::int32_t Raster(std::int32_t lineNumber, std::int32_t planeType,
                        std::span<const std::uint8_t> data, std::uint32_t leadingDots,
                        std::int32_t altFlag, bool& lineFed) {
        const std::uint8_t code = joblang::RasterCode(planeType, altFlag != 0);
        // A plane with raster code 0 writes nothing at all, not even the line feed, and the call
        // still succeeds.
        if (code == 0) return 0;
        // Needs job-language mode, since otherwise there is no production stream behind the
        // wrapper.
        YMJobStream* stream = AsJobStream(Real(config_.stream));
        std::int32_t result = 0;
        // `lineFed` is shared across the planes of one line, so the line feed is sent once, before
        // that line's first raster command.
        if (!lineFed) {
            if ((result = YMWriteLineFeedCommand(stream, lineNumber)) < 0) return result;
            lineFed = true;
            written_ = true;
        }
        // The mode-0 compress command is sent once for each encoder, before its first raster
        // command, and the stream is then treated as raw.
        if (compressed_) {
            if ((result = YMWriteCompressCommand(stream, 0)) < 0) return result;
            compressed_ = false;
        }
        return YMWriteRasterCommand(stream, code, data, leadingDots, 0);
    }

    std::int32_t EncodeRecords(const LineRecord& line, std::int32_t altFlag) {
        // The number goes up for every line, blank or not, so line numbers match the line's
        // position in the block.
        const std::int32_t lineNumber = lineNumber_++;
        if (line.blank != 0 || line.lines8 == nullptr) return 0;
        bool lineFed = false;
        for (std::int32_t i = 0; i < line.planes; ++i) {
            const std::int32_t type = PlaneType(i, line.channels);
            if (type < 0) continue;
            const std::span<const std::uint8_t> bytes(line.lines8[i],
                                                      static_cast<std::size_t>(line.samples));
            // All-zero planes are skipped. A line whose planes are all zero therefore writes
            // nothing, not even a line feed.
            if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
                continue;
            }
            const std::int32_t result = Raster(lineNumber, type, bytes, 0, altFlag, lineFed);
            if (result < 0) return result;
        }
        return 0;
    }

    std::shared_ptr<State> state_;
    PlaneEncoderConfig config_;
    std::string name_;
    DotCounters counts_{};
    bool written_ = false;
    bool jobLanguage_ = false;
    bool compressed_ = false;       // the stream's compression is the job's, not raw
    std::int32_t lineNumber_ = 0;   // the block's next output line
};

// ---- the engine's own stages ---------------------------------------------

class StandInConverter final : public ColourConverter {
public:
    explicit StandInConverter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::int32_t RegisterTransparentRow(std::int32_t slice, const std::uint8_t*) override {
        return state_->Call(Line("converter.RegisterTransparentRow slice=", slice));
    }
    std::int32_t ConvertLine(const LookupTable&, const ColourLine& line, LineRecord&) override {
        return state_->Call(Line("converter.ConvertLine slice=", line.slice));
    }
    std::int32_t ApplyCalibration(LineRecord&, std::int32_t width) override {
        return state_->Call(Line("converter.ApplyCalibration width=", width));
    }
    std::int32_t Release() override { return state_->Call("converter.Release"); }

private:
    std::shared_ptr<State> state_;
};

class StandInLookup final : public LookupTable {
public:
    explicit StandInLookup(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::int32_t Release() override { return state_->Call("lookup.Release"); }

private:
    std::shared_ptr<State> state_;
};

class StandInHalftone final : public HalftoneEngine {
public:
    explicit StandInHalftone(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::int32_t Line(const LineRecord& in, LineRecord& out, std::int32_t first,
                      std::int32_t last) override {
        // Only the blank flag passes through. No plane data is computed.
        out.blank = in.blank;
        return state_->Call(kit::Line("halftone.Line first=", first, " last=", last, " blank=", in.blank));
    }
    std::int32_t LineSplit(const LineRecord& in, LineRecord& out, std::int32_t first,
                           std::int32_t last) override {
        out.blank = in.blank;
        return state_->Call(kit::Line("halftone.LineSplit first=", first, " last=", last));
    }
    std::int32_t ConvertRawLine(ColourConverter&, const std::uint8_t* pixels,
                                std::uint16_t* const* lines, std::int32_t pixelCount,
                                std::int32_t lineWidth, std::int32_t offset) override {
        // Byte offset of the last pixel. Three pixels give offset 8, and zero pixels give 0.
        const std::size_t last = pixelCount > 0 ? static_cast<std::size_t>(pixelCount - 1) * 4 : 0;
        const std::int32_t code = state_->Call(kit::Line(
            "halftone.ConvertRawLine pixels=", pixelCount, " width=", lineWidth, " offset=", offset,
            " first=", Bytes(pixels, 4), " last=", Bytes(pixels + last, 4)));
        // Bytes 3, 2, 0, 1 to planes 0-3, as ink: 255 is none.
        static constexpr int kPlaneOfByte[4] = {2, 3, 1, 0};
        // Pixels that would land at or past `lineWidth` are dropped. Worked values: byte 0 becomes
        // (255 - 0) * 256 = 65280, and byte 255 becomes 0.
        for (std::int32_t i = 0; i < pixelCount && offset + i < lineWidth; ++i) {
            for (int b = 0; b < 4; ++b) {
                lines[kPlaneOfByte[b]][offset + i] =
                    static_cast<std::uint16_t>((255 - pixels[i * 4 + b]) * 256);
            }
        }
        // The planes are filled even when a rule returns an error code.
        return code;
    }
    std::int32_t Reset() override { return state_->Call("halftone.Reset"); }
    std::int32_t Release() override { return state_->Call("halftone.Release"); }

private:
    std::shared_ptr<State> state_;
};

class StandInChoke final : public Choke {
public:
    explicit StandInChoke(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void PushLine(const LineRecord* line) override {
        // The result cannot be returned, so only Throw rules have an effect here.
        state_->Call(Line("choke.PushLine line=", line ? "set" : "null"));
    }
    std::int32_t CutLine(LineRecord&) override { return state_->Call("choke.CutLine"); }

private:
    std::shared_ptr<State> state_;
};

// ---- engine ---------------------------------------------------------------

class StandInEngine final : public Engine {
public:
    explicit StandInEngine(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // After its own log line, SetUp makes the converter, the halftone engine, two line sets, the
    // lookup table and the choke through the table Stages() returns. Their "make" lines follow in
    // that order, and the first failure returns and skips the rest.
    std::int32_t SetUp(const EngineSetUp& s) override {
        const YMPrintParam& print = *s.print;
        std::string blocks;
        for (const YMBlockDesc& b : s.blocks) blocks += Desc(b);
        std::int32_t code = state_->Call(Line(
            "engine.SetUp whiteOnly=", s.whiteOnly ? 1 : 0, " inkSetCode=", print.white.inkSetCode,
            " planes=", s.planes, " channels=", s.channels, " bandWidth=", s.bandWidth,
            " engineWidth=", s.engineWidth, " lineBytes=", s.planeLineBytes, " blocks=", blocks,
            " halftoneType=", print.halftoneType, " inkLimit=", print.inkLimit, " whiteScale=",
            print.white.whiteScale, " minWhiteScale=", print.white.minWhiteScale, " whiteLevels=",
            print.white.whiteLevels, " whiteCapacity=", print.white.whiteCapacity));
        if (code < 0) return code;
        const StageTable& stages = Stages();
        converter_ = stages.colourConverter(ColourConverterConfig{&print, s.channels, s.bandWidth, s.whiteOnly}, code);
        if (!converter_) return code;
        HalftoneConfig halftone;
        halftone.type = print.halftoneType;
        halftone.width = s.engineWidth;
        halftone.planes = s.planes;
        halftone_ = stages.halftone(halftone, code);
        if (!halftone_) return code;
        // The window holds `engineWidth` samples and is the wide set. The output set holds
        // `planeLineBytes` samples and is not wide. Either one failing gives -46.
        window_ = stages.lineSet({1, s.engineWidth, s.planes, s.channels, true});
        output_ = stages.lineSet({1, s.planeLineBytes, s.planes, s.channels, false});
        if (!window_ || !output_) return -46;
        lookup_ = stages.lookupTable(LookupTableConfig{&print, s.job, s.planes}, code);
        if (!lookup_) return code;
        choke_ = stages.choke(ChokeConfig{print.white, s.engineWidth, s.planes, s.channels}, code);
        return choke_ ? 0 : code;
    }

    // The engine's own rule code comes first. Next comes a negative halftone result, and then the
    // converter's result. The lookup release is logged but its result is ignored, and the choke
    // has no release call.
    std::int32_t Release() override {
        std::int32_t code = state_->Call("engine.Release");
        const std::int32_t halftone = halftone_ ? halftone_->Release() : 0;
        const std::int32_t converter = converter_ ? converter_->Release() : 0;
        if (lookup_) lookup_->Release();
        if (code == 0) code = halftone < 0 ? halftone : converter;
        return code;
    }

    std::int32_t SeparateBand(const BandInput& band, std::int32_t top, std::int32_t lines,
                              LineSet& separated, std::int32_t whiteCurve) override {
        // A band with no RGB data marks the band blank, so the next OutputBand only logs.
        blankBand_ = band.rgb == nullptr;
        return state_->Call(Line("engine.SeparateBand top=", top, " lines=", lines, " rgb=",
                                 Bytes(band.rgb, 3), " mask=", Bytes(band.mask, 1), " special=",
                                 Bytes(band.special, 2), " set=", separated.size(),
                                 " whiteCurve=", whiteCurve));
    }

    std::int32_t CutWhiteBand(const LineSet&, LineSet& choked, std::int32_t lines) override {
        return state_->Call(Line("engine.CutWhiteBand lines=", lines, " set=", choked.size()));
    }

    std::int32_t MakeBlockData(const LineSet&, LineSet& halftoned, std::int32_t lines,
                               const RESOLUTION& resolution) override {
        return state_->Call(Line("engine.MakeBlockData lines=", lines, " set=", halftoned.size(),
                                 " yMode=", resolution.yMode));
    }

    // A band with rows gives every block one line.
    std::int32_t OutputBand(const PageOutput& output, const LineSet& halftoned, const LineSet&,
                            std::int32_t lines, std::int32_t slotFactor, std::int32_t altFlag) override {
        std::int32_t code = state_->Call(Line("engine.OutputBand lines=", lines, " slotFactor=",
                                              slotFactor, " alt=", altFlag, " encoders=",
                                              output.encoders.size()));
        if (code < 0 || blankBand_) return code;
        // Whatever `lines` is, only the first halftoned line is sent, marked not blank, once to
        // each encoder in order.
        LineRecord line = halftoned[0];
        line.blank = 0;
        line.leadIn = 0;
        for (PlaneEncoder* encoder : output.encoders) {
            // A null encoder gives -241, and the encoders after it get nothing.
            if (encoder == nullptr) return -241;
            if ((code = encoder->EncodeLine(line, altFlag)) < 0) return code;
        }
        return 0;
    }

    std::int32_t DrainChoke(const PageOutput& output, std::int32_t altFlag) override {
        return state_->Call(Line("engine.DrainChoke alt=", altFlag, " encoders=", output.encoders.size()));
    }

    // A raw line is logged with its first pixel, not converted.
    std::int32_t RawLine(const std::uint8_t* pixels, std::int32_t width, PlaneEncoder&,
                         std::int32_t altFlag) override {
        return state_->Call(Line("engine.RawLine width=", width, " alt=", altFlag, " first=",
                                 Bytes(pixels, 4)));
    }

private:
    std::shared_ptr<State> state_;
    bool blankBand_ = false;
    std::unique_ptr<ColourConverter> converter_;
    std::unique_ptr<HalftoneEngine> halftone_;
    std::unique_ptr<LookupTable> lookup_;
    std::unique_ptr<Choke> choke_;
    std::unique_ptr<LineSet> window_;
    std::unique_ptr<LineSet> output_;
};

// ---- preview and transfer reader -------------------------------------------

class StandInPreview final : public Preview {
public:
    explicit StandInPreview(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::int32_t Accumulate(const std::uint8_t* rgb, const std::uint8_t* mask,
                            const std::uint8_t* special, std::int32_t firstLine,
                            std::int32_t lineCount) override {
        return state_->Call(Line("preview.Accumulate top=", firstLine, " lines=", lineCount,
                                 " rgb=", Bytes(rgb, 3), " mask=", Bytes(mask, 1), " special=",
                                 Bytes(special, 2)));
    }

    std::int32_t EncodePng(std::vector<std::uint8_t>& png) override {
        const std::int32_t code = state_->Call("preview.EncodePng");
        if (code < 0) return code;
        // Five fixed bytes, so the preview's padded size works out to 16.
        png = {0x89, 'P', 'N', 'G', 0x0D};
        return 0;
    }

private:
    std::shared_ptr<State> state_;
};

class StandInTransfer final : public TransferReader {
public:
    StandInTransfer(std::shared_ptr<State> state, TransferFile file)
        : state_(std::move(state)), file_(std::move(file)) {}

    std::int32_t ReadMask(std::int32_t width, std::int32_t top, std::int32_t lines,
                          std::uint8_t* mask) override {
        const std::int32_t code = state_->Call(
            Line("transfer.ReadMask width=", width, " top=", top, " lines=", lines));
        // The mask is filled with width * lines bytes of 255 even when a rule fails, so the buffer
        // must be at least that large.
        std::fill_n(mask, static_cast<std::size_t>(width) * static_cast<std::size_t>(lines),
                    std::uint8_t{255});
        return code;
    }

    std::int32_t Release() override { return state_->Call("transfer.Release"); }

private:
    std::shared_ptr<State> state_;
    TransferFile file_;
};

// Logs `line` and applies the rules before anything is built. A negative code gives null with that
// code in `error`. Otherwise `error` keeps whatever code the rules gave, and the object is built.
template <class T, class... Args>
std::unique_ptr<T> MakeUnlessFailed(State& state, std::string line, std::int32_t& error,
                                    Args&&... args) {
    error = state.Call(std::move(line));
    if (error < 0) return nullptr;
    return std::make_unique<T>(std::forward<Args>(args)...);
}

StageTable MakeTable(const std::shared_ptr<State>& state) {
    StageTable t;
    // Logs the halftone type as it was on entry, then overwrites it from autoValues. Each path
    // copies at most size - 1 bytes, so the last byte of each field keeps its earlier value.
    t.autoSetting = [state](YMPrintParam& print, const YMJobParam&) {
        const std::int32_t code = state->Call(Line("autoSetting halftoneType=", print.halftoneType));
        if (code < 0) return code;
        const AutoValues& v = state->autoValues;
        std::strncpy(print.calibrationPath, v.calibrationPath, sizeof print.calibrationPath - 1);
        std::strncpy(print.lutPath, v.lutPath, sizeof print.lutPath - 1);
        std::strncpy(print.improvePath, v.improvePath, sizeof print.improvePath - 1);
        print.halftoneType = v.halftoneType;
        print.inkLimit = v.inkLimit;
        print.inkLimitCurve = v.inkLimitCurve;
        print.reserved988 = 0;
        return 0;
    };
    t.engine = [state]() -> std::unique_ptr<Engine> {
        // A failure here gives null with no error code to pass back.
        if (state->Call("engine.make") < 0) return nullptr;
        return std::make_unique<StandInEngine>(state);
    };
    t.colourConverter = [state](const ColourConverterConfig& c, std::int32_t& error) {
        return MakeUnlessFailed<StandInConverter>(
            *state, Line("converter.make channels=", c.channels, " whiteOnly=", c.whiteOnly ? 1 : 0),
            error, state);
    };
    t.lookupTable = [state](const LookupTableConfig& c, std::int32_t& error) {
        return MakeUnlessFailed<StandInLookup>(*state, Line("lookup.make planes=", c.planes), error,
                                               state);
    };
    t.halftone = [state](const HalftoneConfig& c, std::int32_t& error) {
        return MakeUnlessFailed<StandInHalftone>(*state, Line("halftone.make type=", c.type), error,
                                                 state);
    };
    t.choke = [state](const ChokeConfig& c, std::int32_t& error) {
        return MakeUnlessFailed<StandInChoke>(*state, Line("choke.make samples=", c.samples), error,
                                              state);
    };
    t.jobWriter = [state]() -> std::unique_ptr<JobWriter> {
        if (state->Call("writer.make") < 0) return nullptr;
        return std::make_unique<StandInWriter>(state);
    };
    t.planeEncoder = [state](const PlaneEncoderConfig& c, std::int32_t& error) {
        // The log line takes the stream number from the stream spec, or -1 when there is no
        // stream.
        return MakeUnlessFailed<StandInEncoder>(
            *state,
            Line("encoder.make block=", c.blockIndex, " stream=",
                 c.stream ? AsStream(c.stream)->def.number : -1, " desc=", Desc(c.block),
                 " lineBytes=", c.lineBytes, " chokeWhite=", c.white.chokeWhite),
            error, state, c);
    };
    t.preview = [state](const YMJobParam&, const YMPrintParam&, std::int32_t bandWidth,
                        std::int32_t& error) {
        return MakeUnlessFailed<StandInPreview>(*state, Line("preview.make bandWidth=", bandWidth),
                                                error, state);
    };
    t.transferReader = [state](TransferFile file, std::int32_t& error) {
        std::string line = Line("transfer.make width=", file.width, " line=", file.line.size(),
                                " currentLine=", file.currentLine, " open=", file.file ? 1 : 0);
        // The transfer file is moved into the reader only after the rules allow it.
        return MakeUnlessFailed<StandInTransfer>(*state, std::move(line), error, state,
                                                 std::move(file));
    };
    t.lineSet = [state](const LineSetShape& s) -> std::unique_ptr<LineSet> {
        if (state->Call(Line("lineSet lines=", s.lines, " samples=", s.samples, " planes=",
                             s.planes, " wide=", s.wide ? 1 : 0)) < 0) {
            return nullptr;
        }
        // A failure gives null, which SetUp turns into -46.
        return std::make_unique<LineSet>(s);
    };
    return t;
}

}  // namespace

struct StandIns::InForce {
    // The scope is built after `table` and refers to it. It is held in an optional so that Edit
    // can end it and start it again around a change.
    explicit InForce(StageTable stages) : table(std::move(stages)) { scope.emplace(table); }

    StageTable table;
    std::optional<ScopedStages> scope;
};

StandIns::StandIns()
    : state_(std::make_shared<State>()), inForce_(std::make_unique<InForce>(MakeTable(state_))) {}

// Defined here, where InForce is a complete type, so the unique_ptr can delete it.
StandIns::~StandIns() = default;

const std::vector<std::string>& StandIns::log() const { return state_->log; }

// An empty prefix matches every line.
std::vector<std::string> StandIns::Log(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : state_->log) {
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    }
    return lines;
}

std::size_t StandIns::Count(std::string_view prefix) const {
    return static_cast<std::size_t>(std::count_if(
        state_->log.begin(), state_->log.end(),
        [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
}

// Each matching line is cut at its first space, leaving the operation name such as
// "writer.MakeStream". A line is added only once even if several prefixes match, and log order is
// kept.
std::vector<std::string> StandIns::Ops(std::initializer_list<std::string_view> prefixes) const {
    std::vector<std::string> ops;
    for (const std::string& line : state_->log) {
        for (std::string_view prefix : prefixes) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                ops.push_back(line.substr(0, line.find(' ')));
                break;
            }
        }
    }
    return ops;
}

// Only the log is cleared. Rules and their match counts remain, so occurrence counting carries on
// past a clear.
void StandIns::ClearLog() { state_->log.clear(); }

// Rules are checked in the order they are added, so an earlier code rule wins over a later one
// that fires on the same call.
void StandIns::Fail(std::string prefix, std::int32_t code, std::int32_t occurrence) {
    state_->rules.push_back({std::move(prefix), code, false, occurrence, 0});
}

void StandIns::Throw(std::string prefix, std::int32_t occurrence) {
    state_->rules.push_back({std::move(prefix), 0, true, occurrence, 0});
}

void StandIns::Edit(const std::function<void(StageTable&)>& edit) {
    // The scope ends before the edit and starts again after it, so the table is never in force
    // while it is being changed.
    inForce_->scope.reset();
    edit(inForce_->table);
    inForce_->scope.emplace(inForce_->table);
}

AutoValues& StandIns::autoValues() { return state_->autoValues; }

// Read when writers and encoders are built, so this affects only those made afterwards.
void StandIns::WriteJobLanguage(bool on) { state_->jobLanguage = on; }

}  // namespace rasterprep::kit
