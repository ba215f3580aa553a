#include <gtest/gtest.h>
TEST(Placeholder, fileversion) {}
