// A program run from a test in a child process, with the most memory it
// held: for tests that bound what an input makes a program take.
#pragma once

#include <string>

namespace qz::testing {

struct MeasuredRun {
    int status = -1;     // the exit status; -1 when it did not exit
    long peakKib = 0;    // the peak resident set (getrusage ru_maxrss) of the
                         // command and everything it waited for
    std::string output;  // standard output and standard error
};

// Runs `command` through /bin/sh. The child may reserve at most
// `addressLimitMib` of address space (under AddressSanitizer, which reserves
// its shadow up front, no single allocation may exceed it instead), so that
// a program that regresses fails rather than takes the machine's memory.
MeasuredRun RunMeasured(const std::string& command, long addressLimitMib = 4096);

}  // namespace qz::testing
