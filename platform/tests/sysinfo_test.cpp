#include <gtest/gtest.h>
TEST(Placeholder, sysinfo) {}
