// What the object table needs to know about processes and threads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qz::sync {

// The kernel's id of the calling thread.
std::uint32_t CurrentThreadId();

// The start time of a process (field 22 of /proc/<pid>/stat, in clock ticks
// since boot); 0 when the process does not exist or has ended (a zombie).
std::uint64_t ProcessStartTime(std::uint32_t pid);

// The calling process's start time (cached per process id).
std::uint64_t OwnStartTime();

// True when thread `tid` of process `pid` runs and the process started at
// `start`.
bool ThreadAlive(std::uint32_t pid, std::uint32_t tid, std::uint64_t start);

// The kernel's boot id (36 characters), empty when unknown.
std::string BootId();

// The start-time field of a /proc/<pid>/stat text; 0 when the text cannot be
// parsed or shows an ended process (state Z or X).
std::uint64_t StartTimeFromStat(const std::string& stat);

}  // namespace qz::sync
