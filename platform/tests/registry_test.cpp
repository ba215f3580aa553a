#include <gtest/gtest.h>
TEST(Placeholder, registry) {}
