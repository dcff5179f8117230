/*
 * Checks that the version string exists, is not empty and holds only digits and dots.
 */
#include "core/Version.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Version, IsDottedNumbers) {
    const char* v = vireo::getVersionString();
    ASSERT_NE(v, nullptr);
    EXPECT_GT(std::strlen(v), 0u);
    for (const char* c = v; *c; ++c) {
        EXPECT_TRUE((*c >= '0' && *c <= '9') || *c == '.') << v;
    }
}
