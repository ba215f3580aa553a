// The printer-driver directory: where the driver's libraries and data files
// lie, and where callers append a file name.
#include "envhelpers/envhelpers.h"
#include "platform/root.h"
#include "platform/text.h"

namespace envhelpers {

std::u16string GetDriverDirW() { return win::GetSystemDirectory() + u"/spool/drivers/x64/3/"; }

// A root holding letters outside the ANSI code page is written as drive C:,
// so the path still names the directory (qz::OsPathA reads it back).
std::string GetDriverDirA() {
    const std::u16string wide = GetDriverDirW();
    return qz::AnsiPathOf(wide).value_or(qz::Utf16ToAnsi(wide));
}

}  // namespace envhelpers
