#include <gtest/gtest.h>
TEST(Transfer, Builds) {}
