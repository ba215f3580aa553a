// The printers this program sent an update that they may hold unapplied:
// one the printer took (its parts wait for its restart) or one it did not
// answer. Kept in the user's settings by queue name, so that a later run
// knows why such a printer says it is busy; forgotten once the printer shows
// its firmware versions again.
#pragma once

#include <string>

namespace firmware::detail {

bool IsUpdateHeld(const std::u16string& queue);
void NoteUpdateHeld(const std::u16string& queue);
void ForgetUpdateHeld(const std::u16string& queue);

}  // namespace firmware::detail
