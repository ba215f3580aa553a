// The layout of spool/state.json: the spooler's state as JSON text and back.
//
// The text is laid out as nlohmann::json's dump(1) lays out the same values
// (members in key order, one space of indent per level), written straight
// from the records: a queue of a thousand jobs is written in a fraction of
// the time a document tree would take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "store.h"

namespace qz::spooler {

// The text of `state`, made in room for `sizeHint` bytes (the size of the
// text it replaces, say). Throws std::invalid_argument when a narrow string
// of the state is not UTF-8 (JSON text cannot hold it), std::length_error
// when a line would be longer than a reader takes (platform/text_bounds.h).
std::string StateToJson(const State& state, std::size_t sizeHint = 0);

// A history record from its JSON object (in history.jsonl and state.json).
// Throws std::exception when a member is missing or out of range.
HistoryEntry HistoryFrom(const nlohmann::json& j);

// The state `text` holds. Throws std::exception naming what is wrong when it
// is not JSON, is beyond the bounds of platform/text_bounds.h (checked
// before it is parsed), or a member is missing or out of range.
State StateFromJson(std::string_view text);

}  // namespace qz::spooler
