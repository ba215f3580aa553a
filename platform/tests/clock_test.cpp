#include <gtest/gtest.h>
TEST(Placeholder, clock) {}
