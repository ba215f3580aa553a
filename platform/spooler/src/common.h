// Helpers shared by the spooler's entry points.
#pragma once

#include <string>
#include <string_view>

#include "platform/spooler.h"
#include "store.h"

namespace qz::spooler {

// Sets the last error and returns FALSE.
inline win::BOOL Fail(win::DWORD code) {
    win::SetLastError(code);
    return 0;
}

// Runs an entry point's body, turning a store failure into its error code.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) {
    try {
        return body();
    } catch (const StoreError& e) {
        win::SetLastError(e.code);
        return failure;
    } catch (const std::bad_alloc&) {
        win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
        return failure;
    }
}

// Adds the printer of `info` (level 2) without asking for elevation: 0 with
// its stored name, or the error (1802, 1796, 1797, 1798, 1804, 1801, 87).
std::uint32_t AddPrinterRecord(const win::PRINTER_INFO_2W& info, std::u16string* storedName);

inline std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The error of a file the spooler could not make or open: a name too long
// is said so, not reported as a missing right.
std::uint32_t FileError(int error);

}  // namespace qz::spooler
