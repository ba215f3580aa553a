// The listing and the checks of a transfer file: the header, then every LF
// and mask record, each on its own line.
//   T1 the header's length field is 8, its last four bytes are zero and its
//      width is one the writer makes (1 to 65531)
//   T2 LF records of length 8 whose last six bytes are zero; every mask
//      record padded with zeros to a multiple of 4
//   T3 the lines in increasing order (the reader passes over any other)
//   T4 every span holds ink and is trimmed: it neither begins nor ends
//      with 255
#pragma once

#include <ostream>

#include "byte_source.h"
#include "jobdump/jobdump.h"

namespace jobdump {

// Lists the transfer file that `source` holds, from its first byte.
// Ends with "eof size=N" then, with `check`, the check lines and "check ok"
// or "check failed N"; or with "error OFFSET text" where the image library's
// reader would fail, naming its code.
DumpStatus DumpTransfer(ByteSource& source, std::ostream& out, const DumpOptions& options);

}  // namespace jobdump
