// The system's texts for error codes.
#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/winerror.h"

namespace {

// FormatSystemMessage returns the system's sentence for codes it knows, and "Error N." with the
// decimal code for any other. The largest 32-bit value shows that the number is printed unsigned.
TEST(FormatSystemMessage, KnownCodesHaveTheirSentenceOthersTheirNumber) {
    struct Case {
        std::uint32_t code;
        const char16_t* text;
    };
    const Case cases[] = {
        {win::ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
        {win::ERROR_ACCESS_DENIED, u"Access is denied."},
        {win::ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
        {win::ERROR_UNKNOWN_PRINT_MONITOR, u"The specified print monitor is unknown."},
        {win::ERROR_PRINT_MONITOR_IN_USE, u"The specified print monitor is currently in use."},
        {win::ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists."},
        {win::WAIT_TIMEOUT, u"The wait operation timed out."},
        {112, u"There is not enough space on the disk."},
        {10054, u"An existing connection was forcibly closed by the remote host."},
        {10061, u"No connection could be made because the target machine actively refused it."},
        {10065, u"A socket operation was attempted to an unreachable host."},
        {4242, u"Error 4242."},
        {0xFFFFFFFFu, u"Error 4294967295."},
    };
    // The code is streamed on failure, so a mismatch names the row that broke.
    for (const Case& c : cases) EXPECT_EQ(win::FormatSystemMessage(c.code), c.text) << c.code;
}

}  // namespace
