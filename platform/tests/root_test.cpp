#include <gtest/gtest.h>
TEST(Placeholder, root) {}
