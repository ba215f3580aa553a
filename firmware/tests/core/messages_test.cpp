// Which message each request code brings: a warning that keeps the page, a
// failure text that ends the pass, or nothing.
#include <gtest/gtest.h>

#include <vector>

#include "firmware/update.h"

namespace firmware {
namespace {

TEST(UpdateMessages, EveryCodeHasItsRetryAndFailText) {
    const struct {
        int code;
        std::uint32_t retry;
        std::uint32_t fail;
    } cases[] = {
        {0, 0, 0},
        // Printer busy, port busy: try again.
        {1, 155, 0}, {14, 155, 0}, {15, 155, 0}, {16, 155, 0}, {17, 155, 0}, {18, 155, 0},
        {1009, 158, 0},
        {6, 0, 159}, {7, 0, 160},
        {1002, 0, 161}, {1004, 0, 161}, {1007, 0, 161}, {1010, 0, 161},
        // A package whose part lies outside the file: the damaged-package
        // text, never a connection or printer text.
        {kPartOutsidePackage, 0, 147},
        // Every other code, just outside the ranges above, and negative ones.
        {2, 0, 130}, {13, 0, 130}, {19, 0, 130}, {1000, 0, 130}, {1001, 0, 130}, {1003, 0, 130},
        {1005, 0, 130}, {1006, 0, 130}, {1008, 0, 130}, {1011, 0, 130}, {1012, 0, 130}, {-1, 0, 130},
        {-223, 0, 130},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetRetryMessage(c.code), c.retry) << c.code;
        EXPECT_EQ(GetFailMessage(c.code), c.fail) << c.code;
    }
}

// With an update the printer may hold: an unanswered update, and a busy
// printer before or after its restart, lead to the restart; every other code
// keeps its own message.
TEST(UpdateMessages, AHeldUpdateLeadsToTheRestart) {
    using enum HeldUpdateStep;
    const struct {
        HeldUpdateStep step;
        std::vector<int> codes;
        std::uint32_t message;
    } cases[] = {
        {kSent, {1012}, 162},
        {kSent, {0, 1, 14, 1005, 1006, 1009, -1}, 0},
        {kChosen, {1, 14, 15, 16, 17, 18}, 164},
        {kChosen, {0, 2, 13, 19, 1009, 1012}, 0},
        {kRestarted, {1, 14, 15, 16, 17, 18}, 163},
        {kRestarted, {0, 6, 1003, 1009, 1012}, 0},
    };
    for (const auto& c : cases) {
        for (const int code : c.codes) {
            EXPECT_EQ(GetHeldUpdateMessage(c.step, code), c.message) << static_cast<int>(c.step) << " " << code;
        }
    }
}

}  // namespace
}  // namespace firmware
