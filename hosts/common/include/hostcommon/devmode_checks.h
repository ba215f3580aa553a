// The ranges of what the programs that drive the rendering plug-in (qzprint,
// qzrecords) take: a --set of a device-mode field, and the records the
// plug-in makes of the device mode.
#pragma once

#include <string>
#include <string_view>

#include "drvcommon/oemdev.h"

namespace hostcommon {

// "" when the assignment "FIELD=VALUE" or "@OFFSET=VALUE" (as
// SetOemDevField reads it) sets a field of the device mode's range table
// within its range, or a field without one; else "VALUE does not fit FIELD
// (LOW to HIGH)". What SetOemDevField refuses is left to it.
std::string DevModeSetFault(std::string_view assignment);

// "" when the records the plug-in opens the image library with for `dev`
// hold every value in its settings key's range (RecordsRangeFault); else
// "in the records of the device mode, VALUE does not fit KEY (LOW to HIGH)",
// naming the developer override when it is in force: only its values reach
// the records without being brought into range.
std::string DevModeRecordsFault(const OEMDEV& dev);

}  // namespace hostcommon
