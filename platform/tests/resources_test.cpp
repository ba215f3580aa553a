#include <gtest/gtest.h>
TEST(Placeholder, resources) {}
