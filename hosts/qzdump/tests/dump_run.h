// A run of the dumper over job bytes held in memory: its status and the text
// it wrote.
#pragma once

#include <sstream>
#include <string>

#include "job_builder.h"
#include "jobdump/jobdump.h"

namespace jobdump::testing {

struct DumpRun {
    DumpStatus status;
    std::string text;
};

// `run(in, out)` (DumpJob with its options, ListJobStable) with `bytes` as
// its input.
template <class Run>
DumpRun RunOver(const Bytes& bytes, Run run) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::ostringstream out;
    const DumpStatus status = run(in, out);
    return {status, out.str()};
}

}  // namespace jobdump::testing
