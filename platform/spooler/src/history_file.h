// history.jsonl: one JSON record a line, each with the key of the job end it
// records, so a record the state still holds is told from one the file
// holds already. Lines written before keys were kept read as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

namespace qz::spooler {

// The line of `entry` (without its line break).
std::string HistoryLine(const HistoryEntry& entry, std::uint64_t key);
// The record a line holds; nullopt for a damaged one, with what is wrong in
// `problem` (one short line) when given.
std::optional<HistoryEntry> ParseHistoryLine(std::string_view line, std::string* problem = nullptr);

// Appends `lines` in order, all or none: a write the disk does not take
// whole is cut off again. A file that would then hold twice kHistoryLimit
// records is replaced by its last kHistoryLimit, synced before the rename,
// as it holds the whole history. Throws StoreError naming history.jsonl.
// Called under the store's lock.
void AppendHistoryLines(const std::vector<std::string>& lines);

// The whole file ("" when there is none), or its end: at least its last
// `bytes` bytes, from a line's start. Throws StoreError when it is there
// but cannot be read.
std::string HistoryText(std::size_t bytes = static_cast<std::size_t>(-1));

// The last `count` lines of `text` that hold anything, in order.
std::vector<std::string_view> LastLines(std::string_view text, std::size_t count);

}  // namespace qz::spooler
