// The convex cooking calls: a convex mesh description (optionally replaced by the hull of its points)
// cooked into a CVXM chunk, and a cooked convex mesh scaled into a new chunk.
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "physics-sdk/foundation/cooking/ConvexMeshBuilder.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {

namespace {

// Points closer than this (in the unit box of the cloud) are welded by the hull computation.
constexpr float kConvexCookingDuplicateTolerance = 0.001f;
constexpr uint32_t kConvexCookingVertexLimit = 4096;
constexpr uint32_t kConvexCookingPointStride = 12;

ConvexMeshBuilder* convexCookingCreateBuilder() {
    return sdkNew<ConvexMeshBuilder>(kPhysicsTagConvexMeshBuilder);
}

void convexCookingDestroyBuilder(ConvexMeshBuilder* builder) {
    if (builder != nullptr) {
        sdkDelete(builder);
    }
}

// Replaces the copy's points and triangles with their hull when it can be computed. The hull's
// triangles are 32-bit, so the copy's 16-bit flag goes with the compute flag.
void convexCookingTakeHull(MeshDescription& copy, HullResult& hull) {
    HullRequest request;
    request.flags = kHullTriangles | kHullUseSkinWidth;
    request.vertexCount = copy.vertexCount;
    request.vertices = static_cast<const Vector3*>(copy.points);
    request.vertexStrideBytes = copy.pointStride;
    request.normalEpsilon = kConvexCookingDuplicateTolerance;
    request.skinWidth = (copy.flags & kConvexFlagInflate) != 0 ? getCookingParams().hullInflation : 0.0f;
    request.maxVertices = kConvexCookingVertexLimit;
    if (computeConvexHull(request, hull) != 0) {
        return;
    }
    copy.vertexCount = hull.outputVertexCount;
    copy.points = hull.outputVertices;
    copy.triangleCount = hull.faceCount;
    copy.triangles = hull.indices;
    copy.pointStride = kConvexCookingPointStride;
    copy.triangleStride = kConvexCookingPointStride;
    copy.flags &= ~(kConvexFlagComputeHull | kMeshFlag16BitIndices);
}

} // namespace

bool cookConvexMesh(const MeshDescription& description, PhysicsStream& stream) {
    if (!isCookingStarted() || !isValidConvexDescription(description)) {
        return false;
    }
    MeshDescription copy = description;
    ConvexMeshBuilder* builder = convexCookingCreateBuilder();
    if (builder == nullptr) {
        return false;
    }
    HullResult hull;
    if ((copy.flags & kConvexFlagComputeHull) != 0) {
        convexCookingTakeHull(copy, hull);
    }
    bool cooked = builder->loadDescriptor(copy);
    if (cooked) {
        cooked = builder->writeCooked(stream, (description.flags & kConvexFlagSaveOption) != 0);
    }
    convexCookingDestroyBuilder(builder);
    releaseHullResult(hull);
    return cooked;
}

bool scaleCookedConvexMesh(PhysicsStream& input, float scale, PhysicsStream& output) {
    // A factor that is not a finite positive number would write a mesh no loader takes back.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        return false;
    }
    ConvexMeshBuilder* builder = convexCookingCreateBuilder();
    if (builder == nullptr) {
        return false;
    }
    const bool scaled =
        loadCookedConvexMesh(*builder, input) && builder->scale(scale) && builder->writeCooked(output, false);
    convexCookingDestroyBuilder(builder);
    return scaled;
}

} // namespace vireo::physicssdk
