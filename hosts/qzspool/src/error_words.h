// What a system error code means to the user of qzspool, in words.
#pragma once

#include <cstdint>
#include <string>

namespace qz::qzspool {

// The words for `code`: the spooler's own codes in this program's terms
// ("no such printer"), others in the system's text, lower-cased and without
// the full stop; "" for a code the system has no text for.
std::string ErrorWords(std::uint32_t code);

// `code` in words with its number, "no such port (error 1796)", and the cause
// `detail` after a colon when there is one; "failed (error N)" for a code
// without words.
std::string Described(std::uint32_t code, const std::string& detail);

}  // namespace qz::qzspool
