// Waiting for an exclusive lock on a file of the machine, within a bound.
//
// The locks the programs take on their files (a registry hive's, the
// spooler's state) are held for a moment each. One held past the bound has
// a stuck holder (a process stopped or hung while it held the lock): the
// wait ends in words that name the lock and, where /proc/locks tells, the
// process that holds it, instead of hanging the program that waits.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace qz {

// The bound of a wait: 30 seconds unless set. The wait is multiplied by the
// process's time scale (platform/clock.h). SetLockWaitBound returns the
// bound it replaces; a bound below one second is one second.
std::chrono::seconds LockWaitBound();
std::chrono::seconds SetLockWaitBound(std::chrono::seconds bound);

// Takes an exclusive flock on `fd`, the open file `name`, waiting at most
// the bound. 0 once held; else the errno of the failure, ETIMEDOUT when the
// bound passed, and `*words` (when given) what failed, as "the lock <name>
// is held by process 1234 (qzprint) and was not freed within 30 s".
int LockWithinBound(int fd, const std::filesystem::path& name, std::string* words);

// The process that holds a flock on the file open as `fd`, as
// "process 1234 (qzprint)"; "" when /proc/locks names none this process can
// see.
std::string LockHolder(int fd);

}  // namespace qz
