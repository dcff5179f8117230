// Covers the material record: its defaults and index, loading a descriptor with and without an extra
// record (the extra record is copied into one the material owns, a previous one is freed, loading twice
// leaks nothing, loading its own descriptor keeps the values), saving without the extra pointer, and the
// destructor freeing the extra record.

#include "physics-sdk/scenecore/MaterialCore.h"
#include "GeometryTestScene.h"

namespace vireo::physicssdk::geometrytest {
namespace {

class MaterialCoreTest : public GeometryTestScene {
protected:
    static MaterialCoreDescriptor withExtra(MaterialExtra& extra) {
        MaterialCoreDescriptor d;
        for (int i = 0; i < 5; ++i) {
            d.coefficients[i] = 0.5f + static_cast<float>(i);
        }
        d.scale = 3.0f;
        d.flags = 0x11;
        d.moreWords[1] = 77;
        d.extra = &extra;
        return d;
    }
};

TEST_F(MaterialCoreTest, ANewMaterialHoldsTheDefaultDescriptorAndItsIndex) {
    MaterialCore material(12);
    EXPECT_EQ(material.materialIndex, 12);
    EXPECT_EQ(material.nextFree, 0);
    EXPECT_EQ(material.reservedWord, 0u);
    for (float c : material.descriptor.coefficients) {
        EXPECT_EQ(c, 0.0f);
    }
    EXPECT_EQ(material.descriptor.scale, 1.0f);
    EXPECT_EQ(material.descriptor.flags, 0u);
    EXPECT_EQ(material.descriptor.extra, nullptr);
    EXPECT_FALSE(material.isReleased());
}

TEST_F(MaterialCoreTest, LoadingCopiesTheWordsAndOwnsACopyOfTheExtraRecord) {
    MaterialExtra extra{{1.5f, -2.0f, 8.25f}};
    const size_t before = allocator.liveBlocks();
    MaterialCore material(1);
    ASSERT_TRUE(material.loadDescriptor(withExtra(extra)));
    EXPECT_EQ(allocator.liveBlocks(), before + 1);
    ASSERT_NE(material.descriptor.extra, nullptr);
    EXPECT_NE(material.descriptor.extra, &extra);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(material.descriptor.extra->values[i], extra.values[i]);
    }
    EXPECT_EQ(material.descriptor.coefficients[4], 4.5f);
    EXPECT_EQ(material.descriptor.scale, 3.0f);
    EXPECT_EQ(material.descriptor.moreWords[1], 77u);
    EXPECT_EQ(allocator.requests().back().tag, kPhysicsTagMaterialExtra);
}

TEST_F(MaterialCoreTest, LoadingWithoutAnExtraRecordFreesTheOneOwnedAndTwiceLeaksNothing) {
    MaterialExtra extra{{1.0f, 2.0f, 3.0f}};
    const size_t before = allocator.liveBlocks();
    {
        MaterialCore material(1);
        ASSERT_TRUE(material.loadDescriptor(withExtra(extra)));
        ASSERT_TRUE(material.loadDescriptor(withExtra(extra)));
        EXPECT_EQ(allocator.liveBlocks(), before + 1);
        material.loadDescriptor(MaterialCoreDescriptor{});
        EXPECT_EQ(material.descriptor.extra, nullptr);
        EXPECT_EQ(allocator.liveBlocks(), before);
        ASSERT_TRUE(material.loadDescriptor(withExtra(extra)));
    }
    // The destructor frees the extra record of the last load.
    EXPECT_EQ(allocator.liveBlocks(), before);
}

TEST_F(MaterialCoreTest, LoadingItsOwnDescriptorKeepsTheExtraValues) {
    MaterialExtra extra{{4.0f, 5.0f, 6.0f}};
    MaterialCore material(1);
    ASSERT_TRUE(material.loadDescriptor(withExtra(extra)));
    ASSERT_TRUE(material.loadDescriptor(material.descriptor));
    ASSERT_NE(material.descriptor.extra, nullptr);
    EXPECT_EQ(material.descriptor.extra->values[2], 6.0f);
}

TEST_F(MaterialCoreTest, ASavedDescriptorNeverCarriesTheExtraPointer) {
    MaterialExtra extra{{1.0f, 2.0f, 3.0f}};
    MaterialCore material(1);
    ASSERT_TRUE(material.loadDescriptor(withExtra(extra)));
    MaterialCoreDescriptor out;
    out.extra = &extra;
    material.saveDescriptor(out);
    EXPECT_EQ(out.extra, nullptr);
    EXPECT_EQ(out.coefficients[2], 2.5f);
    EXPECT_EQ(out.flags, 0x11u);
}

TEST_F(MaterialCoreTest, AFailedExtraAllocationLeavesThePointerNull) {
    MaterialExtra extra{{1.0f, 2.0f, 3.0f}};
    MaterialCore material(1);
    allocator.failAfter(0);
    EXPECT_FALSE(material.loadDescriptor(withExtra(extra)));
    allocator.failAfter(-1);
    EXPECT_EQ(material.descriptor.extra, nullptr);
    EXPECT_EQ(material.descriptor.scale, 3.0f);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
