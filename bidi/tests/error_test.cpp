/*
 * Checks the library's error model: that the C header compiled as C agrees with C++, how
 * qzbidi_error_kind_of sorts codes into kinds, how GuardedCall turns each exception type into a
 * code and a detail pointer while returning a fallback, and the fixed codes and details of the
 * Error makers.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "bidi/error.h"

// Defined in c_header_check.c, which is compiled as C, so this call crosses from C++ into that
// translation unit.
extern "C" int qzbidi_c_header_check(void);

namespace QzBidi {
namespace {

using communications::TimeoutException;

TEST(BidiCHeader, CompilesAsCAndAgreesWithCxx) {
    // The C function returns TIMEOUT plus UNEXPECTED, so 1005 - 1 pins both values at once.
    EXPECT_EQ(qzbidi_c_header_check(), 1005 - 1);
}

// Any code that is not a named one counts as the printer's own, including negatives other than -1
// and both 32-bit limits.
TEST(BidiErrorKind, EveryNamedCodeHasItsKindAndOtherCodesAreThePrinters) {
    const struct {
        std::vector<std::int32_t> codes;
        qzbidi_error_kind kind;
    } table[] = {
        {{QZBIDI_OK}, QZBIDI_KIND_NONE},
        {{1001, 1003, 1005, 1006, 1011}, QZBIDI_KIND_CONNECTION},
        {{1009}, QZBIDI_KIND_PORT_BUSY},
        {{1002, 1004, 1007, 1010}, QZBIDI_KIND_HOST},
        {{1000, 1008, -1}, QZBIDI_KIND_INTERNAL},
        {{1012}, QZBIDI_KIND_UNANSWERED},
        {{1, 6, 999, 1013, -2, -223, INT32_MAX, INT32_MIN}, QZBIDI_KIND_PRINTER},
    };
    for (const auto& row : table) {
        for (const std::int32_t code : row.codes) EXPECT_EQ(qzbidi_error_kind_of(code), row.kind) << code;
    }
}

const char kTheDetail[] = "Connection::Send";

struct ConversionCase {
    const char* name;
    std::function<void()> thrower;
    std::int32_t code;
    const char* detail;  // nullptr: null; kUnexpected: the unexpected text
};

// The cases pin which handler catches each type: std::bad_array_new_length derives from
// std::bad_alloc and still gives 1007, while TimeoutException, domain_error, logic_error and a
// thrown int all fall to -1 with the shared unexpected text.
TEST(BidiGuardedCall, ConvertsEveryExceptionKindInOrder) {
    const ConversionCase cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, 1007, nullptr},
        {"bad_array_new_length", [] { throw std::bad_array_new_length(); }, 1007, nullptr},
        {"invalid response", [] { throw Error::InvalidResponse(); }, 1006, nullptr},
        {"printer result 12", [] { throw Error(12); }, 12, nullptr},
        {"unexpected without detail", [] { throw Error(-1); }, -1, nullptr},
        {"communication with detail", [] { throw Error::Communication(kTheDetail); }, 1011, kTheDetail},
        {"system_error", [] { throw std::system_error(EACCES, std::generic_category()); }, 1010, nullptr},
        {"domain_error", [] { throw std::domain_error("Invalid protocol type."); }, -1,
         kUnexpectedExceptionDetail},
        {"logic_error", [] { throw std::logic_error("x"); }, -1, kUnexpectedExceptionDetail},
        {"timeout exception", [] { throw TimeoutException("network timeout"); }, -1,
         kUnexpectedExceptionDetail},
        {"int", [] { throw 42; }, -1, kUnexpectedExceptionDetail},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        qzbidi_error_tag error{0, nullptr};
        // GuardedCall returns the fallback, -7 here, when the callable throws, and the callable's
        // own result otherwise.
        const int result = GuardedCall(&error, -7, [&] {
            c.thrower();
            return 1;
        });
        EXPECT_EQ(result, -7);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.detail);  // the same pointer, not an equal text
    }
}

TEST(BidiGuardedCall, SuccessResetsARecordAndANullRecordOnlyLosesTheInformation) {
    // The record starts with stale values so that the reset to 0 and null on success is visible.
    qzbidi_error_tag error{1006, "x"};
    EXPECT_EQ(GuardedCall(&error, 0, [] { return 5; }), 5);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.message, nullptr);

    EXPECT_EQ(GuardedCall(nullptr, -1, []() -> int { throw Error::Offline(); }), -1);
    bool ran = false;
    GuardedCall(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);

    // The overload without a fallback also fills the record on a throw: PortBusy gives 1009.
    error = {1006, "x"};
    GuardedCall(&error, [] { throw Error::PortBusy(); });
    EXPECT_EQ(error.code, 1009);
}

TEST(BidiError, MakersCarryTheirFixedCodesAndDetails) {
    // what() is one fixed text whatever the code or detail; these are read only through Code() and
    // Detail().
    EXPECT_STREQ(Error::Offline().what(), "QzBidi error");
    EXPECT_STREQ(Error(12, "d").what(), "QzBidi error");
    // Unlike every maker in the table below, Io carries a built-in detail.
    EXPECT_STREQ(Error::Io().Detail(), "UsbPort::Read");
    EXPECT_EQ(Error::Io().Code(), QZBIDI_ERROR_IO);
    const std::pair<Error, std::int32_t> makers[] = {
        {Error::InvalidParameter(), 1000}, {Error::InvalidPrinterName(), 1001},
        {Error::NotSupported(), 1002},     {Error::Offline(), 1003},
        {Error::AccessDenied(), 1004},     {Error::Timeout(), 1005},
        {Error::InvalidResponse(), 1006},  {Error::OutOfMemory(), 1007},
        {Error::System(), 1008},           {Error::PortBusy(), 1009},
        {Error::Communication(), 1011},    {Error::NoAnswer(), 1012},
        {Error::Unexpected(), -1},
    };
    for (const auto& [error, code] : makers) {
        EXPECT_EQ(error.Code(), code);
        EXPECT_EQ(error.Detail(), nullptr);
    }
    // Copying keeps the detail pointer itself, compared by address with kTheDetail.
    const Error copy = Error::Timeout(kTheDetail);
    EXPECT_EQ(Error(copy).Detail(), kTheDetail);
    EXPECT_STREQ(communications::UsbPortBusyException().what(), "USB port busy");
}

}  // namespace
}  // namespace QzBidi
