// Words that say more about a failure than its error code does: which file,
// which line. A component that knows the cause notes it for the code it
// returns; a caller that got that code asks for the words to put in its
// message. Kept per thread, like the last error, and in the one platform
// library, so a module loaded into the process notes for its host.
#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Notes `text` as the cause behind `code` on this thread, in place of any
// earlier note.
void NoteErrorDetail(std::uint32_t code, std::string text);

// The thread's note when it was made for `code`; "" when the last note was
// for another code, or there is none.
std::string ErrorDetail(std::uint32_t code);

// A failure told whole, for a message: the system's sentence for `code`
// without its full stop, the number, and the thread's note for it, as
// "The configuration registry database is corrupt (error 1009): registry
// hive <file>, line 3: ...".
std::string DescribeError(std::uint32_t code);

}  // namespace qz
