// Reading a viewer request: its path, and what the file it names is.
#pragma once

#include <filesystem>
#include <string>

#include "jobview/jobview.h"

namespace jobview {

// The request's path: up to the first zero unit, at most LUMO_PATH_UNITS
// units (the record comes from another program and may lack the zero).
std::u16string RequestPath(const LUMO_REQUEST& request);

// What the first bytes of a file say. A print file begins with the job
// language's run of zero bytes; anything else non-empty is taken for a
// transfer file.
enum class LeadKind {
    kUnusable,   // empty path, a file that cannot be opened, or an empty file
    kPrintFile,  // four zero bytes
    kTransfer,   // 1 to 3 bytes, or a first four that are not all zero
};
LeadKind ReadLeadKind(const std::u16string& path);

// The file-system path of a UTF-16 path text, as every path is read
// (qz::OsPath: "C:" the machine root, a backslash a separator).
std::filesystem::path FsPath(const std::u16string& path);

}  // namespace jobview
