// The cooking object: one process-wide instance whose operations do what the cooking calls of the same
// names do (the same chunk bytes for a triangle mesh and a convex hull, the same refusals, levels pushed and
// popped), a penetration map cooked into a block the caller then releases, and the operation it does not
// offer answering false.
#include "physics-sdk/foundation/cooking/CookingInterface.h"
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk {
namespace {

class CookingInterfaceTest : public TriangleMeshFixture {};

TEST_F(CookingInterfaceTest, ItsCookingOperationsWriteWhatTheCookingCallsWrite) {
    CookingInterface* cooking = getCookingInterface();
    ASSERT_NE(cooking, nullptr);
    EXPECT_EQ(cooking, getCookingInterface());
    const MeshCookingInput box = meshTestBox(1.0f, 2.0f, 3.0f);
    PhysicsByteStream direct;
    PhysicsByteStream through;
    ASSERT_TRUE(cookTriangleMesh(box.description(), direct));
    ASSERT_TRUE(cooking->cookTriangleMesh(box.description(), through));
    EXPECT_EQ(through.bytes, direct.bytes);
    // The hull of the box's corners.
    MeshDescription hull = box.description();
    hull.triangles = nullptr;
    hull.triangleCount = 0;
    hull.flags = kConvexFlagComputeHull;
    PhysicsByteStream hullDirect;
    PhysicsByteStream hullThrough;
    ASSERT_TRUE(cookConvexMesh(hull, hullDirect));
    ASSERT_TRUE(cooking->cookConvexMesh(hull, hullThrough));
    EXPECT_EQ(hullThrough.bytes, hullDirect.bytes);
    // Scaling: the same bytes as the call.
    PhysicsByteStream scaledDirect;
    PhysicsByteStream scaledThrough;
    PhysicsByteStream input1;
    PhysicsByteStream input2;
    input1.bytes = hullDirect.bytes;
    input2.bytes = hullDirect.bytes;
    ASSERT_TRUE(scaleCookedConvexMesh(input1, 2.0f, scaledDirect));
    ASSERT_TRUE(cooking->scaleCookedConvexMesh(input2, 2.0f, scaledThrough));
    EXPECT_EQ(scaledThrough.bytes, scaledDirect.bytes);
    // The refusals are the calls' too: two vertices, and a scale that is not above zero.
    MeshDescription tiny = box.description();
    tiny.vertexCount = 2;
    PhysicsByteStream refused;
    EXPECT_FALSE(cooking->cookTriangleMesh(tiny, refused));
    EXPECT_FALSE(cooking->cookConvexMesh(tiny, refused));
    PhysicsByteStream input3;
    input3.bytes = hullDirect.bytes;
    EXPECT_FALSE(cooking->scaleCookedConvexMesh(input3, 0.0f, refused));
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_FALSE(cooking->unsupportedOperation());
}

TEST_F(CookingInterfaceTest, ItsLevelsArePushedAndPoppedLikeTheCallsAndAPenetrationMapBlockIsReleased) {
    CookingInterface* cooking = getCookingInterface();
    const int32_t levels = getCookingLevelCount();
    ASSERT_TRUE(cooking->initialise(nullptr, nullptr));
    EXPECT_EQ(getCookingLevelCount(), levels + 1);
    EXPECT_TRUE(cooking->close());
    EXPECT_EQ(getCookingLevelCount(), levels);
    EXPECT_TRUE(isCookingStarted());

    const MeshCookingInput box = meshTestBox(1.0f, 1.0f, 1.0f);
    PhysicsByteStream cooked;
    ASSERT_TRUE(cooking->cookTriangleMesh(box.description(), cooked));
    TriangleMesh mesh;
    ASSERT_TRUE(mesh.loadCookedTriangleMesh(cooked));
    CookedMemoryBlock block;
    ASSERT_TRUE(cooking->cookToMemory(block, &mesh, 4, &m_stream));
    ASSERT_NE(block.data, nullptr);
    EXPECT_GT(block.size, 0u);
    EXPECT_TRUE(cooking->releaseCookedMemory(block));
    EXPECT_EQ(block.data, nullptr);
}

} // namespace
} // namespace vireo::physicssdk
