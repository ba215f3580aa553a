#include "hostcommon/devmode_checks.h"

#include <cstring>

#include "drvcommon/oemdevfields.h"
#include "drvrender/jobrecords.h"
#include "hostcommon/settings.h"

namespace hostcommon {

std::string DevModeSetFault(std::string_view assignment) {
    // The assignment on two blocks of different bytes: the field it writes
    // is the one that reads alike in both.
    OEMDEV zeros;
    OEMDEV ones;
    std::memset(static_cast<void*>(&zeros), 0, sizeof zeros);
    std::memset(static_cast<void*>(&ones), 0xFF, sizeof ones);
    if (!SetOemDevField(zeros, assignment).empty() || !SetOemDevField(ones, assignment).empty()) return {};
    const std::string_view name = assignment.substr(0, assignment.find('='));
    std::size_t count = 0;
    const OemDevRange* ranges = OemDevRanges(count);
    for (std::size_t i = 0; i < count; ++i) {
        const OemDevRange& r = ranges[i];
        const std::int32_t value = zeros.*r.field;
        if (value != ones.*r.field || (value >= r.low && value <= r.high)) continue;
        const std::string field = name == r.name ? std::string(name) : std::string(r.name) + " (" + std::string(name) + ")";
        return std::to_string(value) + " does not fit " + field + " (" + std::to_string(r.low) + " to " +
               std::to_string(r.high) + ")";
    }
    return {};
}

std::string DevModeRecordsFault(const OEMDEV& dev) {
    YMJobParam job{};
    YMPrintParam print{};
    // The platen list's own code does not matter here: the records hold
    // everything else all the same.
    drvrender::BuildJobRecords(dev, drvrender::JobContext{}, job, print);
    job.copies = 1;  // the page start adds the host's copy count
    const std::string fault = RecordsRangeFault(job, print);
    if (fault.empty()) return {};
    return "in the records of the device mode, " + fault +
           (drvrender::OverrideInForce(dev) ? " (the developer override is in force)" : "");
}

}  // namespace hostcommon
