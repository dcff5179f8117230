// Covers a scene core made from its descriptor: the descriptor's values, default material, gravity and
// flags; the mapping of structure kinds to pruner types (a slot-0 octree or quadtree leaving slot 1's type
// alone); both pruners made for brute-force kinds; and the pruning settings read back.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

namespace vireo::physicssdk::geometrytest {
namespace {

using SceneCoreTest = GeometryTestScene;

// Kinds 1 and 2 still write their type although they answer false, so the answer and the target
// are checked apart. Kinds past the table, 5 and 0xFFFFFFFF, answer true and write nothing.
TEST_F(SceneCoreTest, TheStructureKindsMapToPrunerTypesAndOctreesAndQuadtreesAnswerFalse) {
    struct Case {
        uint32_t kind;
        int32_t type;
        bool answer;
    };
    const Case cases[] = {{0, kPrunerTypeBruteForce, true},
                          {1, kPrunerTypeOctree, false},
                          {2, kPrunerTypeQuadtree, false},
                          {3, kPrunerTypeDynamicTree, true},
                          {4, kPrunerTypeStaticTree, true},
                          {5, -7, true},
                          {0xFFFFFFFF, -7, true}};
    for (const Case& c : cases) {
        // The preset matches none of the mapped types the table expects, so a target that still
        // reads -7 shows that the call left it alone.
        int32_t target = -7;
        EXPECT_EQ(mapPrunerKind(c.kind, target), c.answer) << c.kind;
        EXPECT_EQ(target, c.type) << c.kind;
    }
}

TEST_F(SceneCoreTest, ASceneFromItsDescriptorTakesItsValuesMaterialGravityAndFlags) {
    SceneCoreDescriptor descriptor;
    descriptor.gravity.set(0.0f, -3.0f, 1.0f);
    descriptor.userValueB = 41;
    descriptor.descriptorValueD = 42;
    descriptor.descriptorValueE = 43;
    // The two bits act in opposite directions: the no-collision bit must leave the scene's
    // collision flag clear, while the swept-contacts bit must set its scene flag.
    descriptor.descriptorFlags = kSceneDescriptorNoCollision | kSceneDescriptorSweptContacts;
    descriptor.lowLevelVariant = 2;
    descriptor.defaultMaterialDescriptor.coefficients[1] = 0.75f;
    descriptor.staticPrunerKind = 0;
    descriptor.dynamicPrunerKind = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        // Each setting gets its own value, 10 to 14, so a shifted or swapped copy would show when
        // index 4 is read back as 14.
        descriptor.pruningSettings[i] = 10 + i;
    }
    int callback = 0;
    descriptor.contactPairCallback = &callback;
    SceneCore built(kTestContext, descriptor);
    EXPECT_EQ(built.userValueB, 41u);
    EXPECT_EQ(built.descriptorValueD, 42u);
    EXPECT_EQ(built.descriptorValueE, 43u);
    EXPECT_EQ(built.gravity.y, -3.0f);
    // A new scene already counts its gravity as changed, and its step stamp starts at 1 and not at
    // 0.
    EXPECT_EQ(built.gravityChanged, 1u);
    EXPECT_EQ(built.stepStamp, 1u);
    EXPECT_EQ(built.sceneFlags & kSceneFlagCollisionEnabled, 0u);
    EXPECT_NE(built.sceneFlags & kSceneFlagSweptContacts, 0u);
    EXPECT_TRUE(built.usesSecondLowLevelVariant());
    EXPECT_EQ(built.contactPairCallback, &callback);
    EXPECT_EQ(built.getMaterialCount(), 1u);
    EXPECT_EQ(built.getMaterial(0)->descriptor.coefficients[1], 0.75f);
    EXPECT_NE(built.pruningManager.pruner(0), nullptr);
    EXPECT_NE(built.pruningManager.pruner(1), nullptr);
    uint32_t settings[5];
    built.getPruningSettings(settings);
    EXPECT_EQ(settings[4], 14u);
    // Switching collision off for the scene leaves the group table alone, so groups 3 and 30 still
    // read as colliding.
    EXPECT_TRUE(built.getGroupCollisionFlag(3, 30));
}

TEST_F(SceneCoreTest, ASlotZeroOctreeLeavesTheSlotOneTypeAsItWas) {
    SceneCoreDescriptor descriptor;
    descriptor.staticPrunerKind = 0;
    descriptor.dynamicPrunerKind = 0;
    SceneCore built(kTestContext, descriptor);
    EXPECT_EQ(built.prunerTypes[1], kPrunerTypeBruteForce);
    // The type of slot 1 is checked before and after this call, because the point is that it
    // survives: slot 0 turns from brute force to octree while slot 1 keeps what construction gave
    // it.
    built.configurePruning(nullptr, 1, 6, 1, 4);
    EXPECT_EQ(built.prunerTypes[0], kPrunerTypeOctree);
    EXPECT_EQ(built.prunerTypes[1], kPrunerTypeBruteForce);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
