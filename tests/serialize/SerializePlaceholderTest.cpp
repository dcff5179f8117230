/*
 * Builds only if serializeLibraryAnchor links, then checks that it returns 0.
 */
#include <gtest/gtest.h>
namespace vireo {
int serializeLibraryAnchor();
}
TEST(SerializeLibrary, Links) { EXPECT_EQ(vireo::serializeLibraryAnchor(), 0); }
