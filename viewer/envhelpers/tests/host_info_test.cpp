/*
 * A placeholder test that registers one empty case and checks nothing.
 */
#include <gtest/gtest.h>
TEST(Placeholder, host_info) {}
