/*
 * Fails to link unless the math library supplies its anchor symbol.
 */
#include <gtest/gtest.h>
namespace vireo {
int mathLibraryAnchor();
}
TEST(MathLibrary, Links) { EXPECT_EQ(vireo::mathLibraryAnchor(), 0); }
