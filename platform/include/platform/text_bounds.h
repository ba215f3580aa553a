// Bounds on the text files the programs keep (the spooler's state and
// history, the registry hives, the USB device store), checked before a
// parser sees the text: damaged text, however long or deeply nested, then
// costs neither the stack nor memory beyond its own size, and is named by
// its line. Messages about such text quote at most one short line of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

// The longest line these files hold: far above any the programs write (a
// printer's data, a device mode, a document name), far below damage of
// tens of MiB.
inline constexpr std::size_t kLongestTextLine = std::size_t{4} << 20;

// The deepest nesting of arrays and objects in their JSON: the files the
// programs write nest a few levels.
inline constexpr std::size_t kDeepestJsonNesting = 256;

// What keeps JSON `text` from being parsed within the bounds, as "nesting
// deeper than 256 levels" or "a line of 50331648 bytes, more than the
// 4194304 a line may have", and the number of its line (from 1) in `*line`
// when given; "" when it is within them. Whether it parses is the parser's
// to say.
std::string JsonBoundsProblem(std::string_view text, std::size_t* line = nullptr);

// `message` (a parser's, say, which may quote the damaged text) as one line
// of at most 200 bytes of UTF-8: control characters become spaces, bytes
// that are not UTF-8 U+FFFD, and a longer message is cut, "..." marking the
// cut.
std::string ShortMessage(std::string_view message);

}  // namespace qz
