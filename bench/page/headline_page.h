// What the page benchmarks share: the sample design's page under one of the
// sample settings files, with the fixed inputs that make its job the same on
// every machine (the clock, the host information, a root holding the
// reference data set), the page size option, and the machine's description
// for the benchmark context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostcommon/settings.h"
#include "sample/sample_design.h"

namespace qzbench {

// The headline page: the 14 x 16-inch platen at 600 ppi.
struct PageSize {
    std::int32_t width = 8400;
    std::int32_t height = 9600;
};

// The page size the program was given (--page=WxH), the headline page
// unless told otherwise; set by BenchmarkMain before any benchmark runs.
const PageSize& Page();

// The main of a page benchmark: takes "--page=WxH" out of the arguments,
// makes the Google Benchmark library repeat every benchmark 3 times and
// show the aggregates unless the command line says otherwise, fixes the
// inputs (the clock, and a temporary $QZ_ROOT holding the reference data
// set), names the machine, its load and the page in the
// context (with what `pageNote` says of the page after it), runs
// `registerCases` and then the benchmarks.
int BenchmarkMain(int argc, char** argv, const std::function<std::string(const PageSize&)>& pageNote,
                  const std::function<void()>& registerCases = {});

// The settings of data/sample/<name>.settings over qzraster's defaults, with
// the fixed host information. Exits with a message when the file is missing
// or wrong: a benchmark on other settings would measure something else.
hostcommon::Settings SampleSettings(const std::string& name);

// Fills `rows` (lines x width x 3 bytes) with rows top .. top + lines - 1 of
// the design.
void DesignRows(const qzsample::SampleDesign& design, std::int32_t top, std::int32_t lines,
                std::vector<std::uint8_t>& rows);

}  // namespace qzbench
