/*
 * Maps 64-bit tokens to object addresses in one per-process table guarded by a mutex. Registering
 * hands out increasing tokens, resolving looks a token up, and removing forgets it.
 */
#include "live_objects.h"

#include <mutex>
#include <unordered_map>

namespace drvui {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, void*> objects;
    // Tokens only increase, so a removed token is not handed out again within the process.
    std::uint64_t next = 0x51000001;
};

Table& LiveTable() {
    static Table table;
    return table;
}

}  // namespace

std::uint64_t RegisterLiveObject(void* object) {
    Table& t = LiveTable();
    const std::lock_guard lock(t.mutex);
    const std::uint64_t token = t.next++;
    t.objects[token] = object;
    return token;
}

void* ResolveLiveObject(std::uint64_t token) {
    Table& t = LiveTable();
    const std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(token);
    return it == t.objects.end() ? nullptr : it->second;
}

void RemoveLiveObject(std::uint64_t token) {
    Table& t = LiveTable();
    const std::lock_guard lock(t.mutex);
    t.objects.erase(token);
}

}  // namespace drvui
