// Stand-ins for every stage of a page, for tests of the lifecycle: each
// call is logged as one line "<op> <arguments>", in call order, and any call
// can be made to fail with a code or to throw std::bad_alloc. The stand-in
// writer and encoders write short text records ("header", "gstart",
// "line"+"data", "zero", "gend", "dir", "dots", "preview", "end"), each ended
// by a NUL, through the host's callback, so a capture host sees the job take
// shape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rasterprep {
struct StageTable;
}  // namespace rasterprep

namespace rasterprep::kit {

// What the AutoSetting stand-in writes into the print record.
struct AutoValues {
    std::int32_t halftoneType = 5;
    std::int32_t inkLimit = 250;
    float inkLimitCurve = 2.5f;
    const char* calibrationPath = "auto.ymc";
    const char* lutPath = "auto.ymr";
    const char* improvePath = "auto.ymia";
};

class StandIns {
public:
    // Puts a table of stand-ins in force for the object's lifetime.
    StandIns();
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    const std::vector<std::string>& log() const;
    // The log lines that begin with `prefix`.
    std::vector<std::string> Log(std::string_view prefix) const;
    std::size_t Count(std::string_view prefix) const;
    // The op names (the log lines up to the first blank), in order, of the
    // lines that begin with one of `prefixes`.
    std::vector<std::string> Ops(std::initializer_list<std::string_view> prefixes) const;
    void ClearLog();

    // The `occurrence`-th call (1 for the first; 0 for every one) whose log
    // line begins with `prefix` returns `code`. Factories then make nothing.
    void Fail(std::string prefix, std::int32_t code, std::int32_t occurrence = 1);
    // The same call throws std::bad_alloc instead.
    void Throw(std::string prefix, std::int32_t occurrence = 1);

    // Changes the table in force (for example, empties an entry); callers
    // that edit it include the library's stages/stage_table.h.
    void Edit(const std::function<void(StageTable&)>& edit);

    AutoValues& autoValues();

    // Off by default: the writer and the encoders write short text records.
    // On: the writer hands every record to the production job-language
    // writer, and each encoder writes an LF and a raw raster record per
    // non-zero plane of a non-blank line (an empty block gets the line-0 LF
    // and an empty raster record), so the job is a well-formed print job.
    // Takes effect for pages opened afterwards.
    void WriteJobLanguage(bool on = true);

    struct State;

private:
    // The table and the scope that keeps it in force. Apart from the state:
    // the table's factories hold the state, so the state must not hold them.
    struct InForce;

    std::shared_ptr<State> state_;
    std::unique_ptr<InForce> inForce_;
};

}  // namespace rasterprep::kit
