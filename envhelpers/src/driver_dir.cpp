// The printer-driver directory: where the driver's libraries and data files
// lie, and where callers append a file name.
#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform/text.h"

namespace envhelpers {

std::u16string GetDriverDirW() { return win::GetSystemDirectory() + u"/spool/drivers/x64/3/"; }

// A root holding characters outside the ANSI code page gives '?' in their
// place, as any ANSI path does.
std::string GetDriverDirA() { return qz::Utf16ToAnsi(GetDriverDirW()); }

}  // namespace envhelpers
