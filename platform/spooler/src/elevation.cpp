// Whether the process has administrator rights. The flag travels to child
// processes through QZ_ELEVATED, as a process started by an elevated one is
// elevated too.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/spooler.h"

namespace qz {

namespace {

std::atomic<int>& Flag() {
    static std::atomic<int> flag{[] {
        const char* env = std::getenv("QZ_ELEVATED");
        return env != nullptr && std::strcmp(env, "1") == 0 ? 1 : 0;
    }()};
    return flag;
}

}  // namespace

void SetElevated(bool elevated) {
    Flag().store(elevated ? 1 : 0);
    if (elevated) {
        setenv("QZ_ELEVATED", "1", 1);
    } else {
        unsetenv("QZ_ELEVATED");
    }
}

bool IsElevated() { return Flag().load() != 0; }

ElevatedScope::ElevatedScope(bool elevated) : previous_(IsElevated()) { SetElevated(elevated); }

ElevatedScope::~ElevatedScope() { SetElevated(previous_); }

}  // namespace qz
