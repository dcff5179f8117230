#pragma once
// The convex mesh cooker's hull cooker: computes the hull (from points or from a convex mesh), adds the
// per-vertex valencies the convex mesh needs, and writes the hull's sub-chunks under one container
// header: CLHL (version 0), then CVHL, then VALE. A reader of the convex mesh expects them in that order.

#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"

#include <cstdint>

namespace vireo::physicssdk {

// Secondary allocator flags of the valency object.
inline constexpr uint32_t kHullValencyObjectFlags = 4;
inline constexpr uint32_t kHullContainerVersion = 0;

class ConvexHullBuilder final : public ConvexHullCooker {
public:
    explicit ConvexHullBuilder(ConvexHullData* hullData) : ConvexHullCooker(hullData), meshHull(hullData) {}
    ~ConvexHullBuilder() override;
    // The deleting form returns the object to the SecondaryAllocator.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pointer);

    // The hull of the points, then its valencies; false when either fails.
    bool buildFromPoints(const HullPointsDescription& description);
    // The hull of a convex mesh; the valencies follow when the chunks are written.
    bool buildFromMesh(uint32_t vertexCount, const Vector3* vertices, uint32_t triangleCount,
                       const uint32_t* triangles);
    // Valencies along the hull's polygon edges (numbered first when missing); false, with none kept, when
    // the allocation or the build fails.
    bool createValencies();
    // CLHL header, CVHL and VALE in the target's byte order (valencies made first when missing); false at
    // the first part that fails.
    bool writeHullChunks(PhysicsStream& stream);

    ConvexHullData* meshHull;

private:
    void destroyValencies();
};

} // namespace vireo::physicssdk
