#pragma once
// Rays and segments cast against triangles organised in trees. RayCollider walks a BoxTree and returns
// the primitives of the leaves it crosses, or calls back for them front to back; MeshRayCollider walks
// the compact tree of a grouped MeshCollisionModel down to its triangles and records hits (triangle,
// distance, u, v), with first-contact, closest-hit, back-face culling and temporal-coherence options.
// maxDistance at the largest finite float casts an infinite ray; a finite one casts the segment
// [0, maxDistance] along the direction, which shortens to the closest hit while a query runs and is
// given back when it ends.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class BoxTree;
class GrowableArray;
class MeshCollisionModel;
struct MeshView;

// TreeCollider flag bits.
inline constexpr uint32_t kFirstContact = 0x1;      // stop at the first hit
inline constexpr uint32_t kTemporalCoherence = 0x2; // test a cached triangle first
inline constexpr uint32_t kContactFound = 0x4;      // status: something was hit
inline constexpr uint32_t kTemporalHit = 0x8;       // status: the cached triangle was hit
inline constexpr uint32_t kModelQuery = 0x10;       // the query came through a collision model
inline constexpr uint32_t kHitRecordWords = 4;      // triangle, distance, u, v

class TreeCollider {
public:
    virtual ~TreeCollider() = default;
    uint32_t hasContact() const { return flags & kContactFound; }
    void clearStatus() { flags &= ~(kContactFound | kTemporalHit); }

    uint32_t flags = 0;
    const MeshCollisionModel* model = nullptr;
    const MeshView* mesh = nullptr;
};

// The number of four-word hit records in a hits array.
uint32_t countHitRecords(const GrowableArray& hits);

class RayCollider : public TreeCollider {
public:
    // (primitives, count, the collider's maxDistance, user data) -> bit 0: stop, bit 1: maxDistance changed.
    using LeafCallback = uint32_t (*)(const uint32_t* primitives, uint32_t count, float* maxDistance,
                                      void* user);

    // Null when the settings can be used, else what is wrong with them.
    const char* validateSettings() const;
    // Resets status and statistics, brings the ray into the model's frame and answers the queries that
    // need no walk; true when the query is already answered.
    bool initQuery(const Segment& ray, const ColumnMatrix4x4* world, const uint32_t* cachedTriangle);
    // Appends the primitives of every leaf the ray or segment crosses to indices.
    bool collectAlongRay(const Segment& ray, const BoxTree* tree, GrowableArray& indices);
    // Visits the leaves a segment crosses, nearer child first; nothing for an infinite ray.
    bool walkAlongSegment(const Segment& ray, const BoxTree* tree, LeafCallback callback, void* user);

    Vector3 origin{};
    Vector3 direction{};
    Vector3 extents{}; // |half-vector| for a segment, |direction| for a ray
    Vector3 halfVector{};
    Vector3 centre{};
    uint32_t hitTriangle = 0;
    float hitDistance = 0.0f;
    float hitU = 0.0f;
    float hitV = 0.0f;
    GrowableArray* hits = nullptr;
    uint32_t nodesVisited = 0;
    uint32_t triangleTests = 0;
    uint32_t hitsFound = 0;
    float dequantisation[6] = {0, 0, 0, 0, 0, 0};
    float maxDistance = kCoordinateMax;
    float barycentricTolerance = 0.0f;
    bool closestHitOnly = false;
    bool cullBackFaces = true;

protected:
    bool infinite() const { return sdkFloatBits(maxDistance) == sdkFloatBits(kCoordinateMax); }
    void updateSegment();
    // The triangle test against the mesh's triangle; records a hit.
    void testTriangle(uint32_t triangle);
    void recordHit(uint32_t triangle, float t, float u, float v);
    bool stopped() const {
        return (flags & (kFirstContact | kContactFound)) == (kFirstContact | kContactFound);
    }
    bool segmentOverlapsBox(const float* c, const float* e) const;
    bool rayOverlapsBox(const float* c, const float* e) const;
    void collectNode(const void* node, GrowableArray& indices);
    void walkNode(const void* node, LeafCallback callback, void* user);

    bool m_shrinkSegment = false; // a compact-tree segment walk is running
};

class MeshRayCollider final : public RayCollider {
public:
    // False only when the model or its mesh view is missing, or the model's tables name triangles the
    // mesh does not have.
    bool collide(const Segment& ray, const MeshCollisionModel* model, const ColumnMatrix4x4* world,
                 const uint32_t* cachedTriangle);

    template <typename Node, bool Lean, bool Packed, bool Finite>
    void walkCompact(const Node* nodes, uint32_t count);

private:
    void testGroup(uint32_t group);
};

} // namespace vireo::physicssdk
