/*
 * Maps opaque handle values to shared HandleData under one mutex: AddHandle issues a new value,
 * FindHandle looks one up and leaves it registered, TakeHandle removes it so later lookups return
 * null.
 */
#include "handles.h"

#include <map>

namespace qz::spooler {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<HandleData>> handles;
    // Values step by 4 (0x51000, 0x51004, …) and are never reused within a process.
    std::uintptr_t next = 0x51000;  // numbers apart from other handle kinds
};

Table& TheTable() {
    static Table* table = new Table;  // outlives handles closed at exit
    return *table;
}

std::uintptr_t Key(win::HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

win::HANDLE AddHandle(std::shared_ptr<HandleData> data) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    std::uintptr_t key = t.next;
    t.next += 4;
    t.handles.emplace(key, std::move(data));
    return reinterpret_cast<win::HANDLE>(key);
}

std::shared_ptr<HandleData> FindHandle(win::HANDLE handle) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.handles.find(Key(handle));
    // A shared copy, so the data outlives a concurrent TakeHandle while the caller holds it.
    return it == t.handles.end() ? nullptr : it->second;
}

std::shared_ptr<HandleData> TakeHandle(win::HANDLE handle) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.handles.find(Key(handle));
    if (it == t.handles.end()) return nullptr;
    // The table's reference moves to the caller; an unknown or already taken handle gives null.
    auto data = std::move(it->second);
    t.handles.erase(it);
    return data;
}

}  // namespace qz::spooler
