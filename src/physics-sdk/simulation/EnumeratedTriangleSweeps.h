#pragma once
// Sweeps of a box or a capsule against a shape that enumerates its own triangles: the shape lists the
// indices of its triangles under a world box (the swept volume's bounds) to a triangle callback, and hands
// out each triangle in world space by index. A box sweep keeps the nearest box-triangle hit as the indices
// arrive; a capsule sweep gathers the listed triangles and runs the triangle batch sweep on them once.
// Results follow ShapeSweep.h, with triangleIndex and faceIndex both the shape's own triangle index.
//
// A hit must lie within the motion (fraction in [0, 1]), as for the mesh sweeps; no triangle or no hit
// answers false with the hit untouched, except that the box form presets the fraction to kUnlimitedValue.
// When the gathering array cannot grow, the capsule form reports and answers no hit.

#include "physics-sdk/foundation/SdkArray.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/ShapeSweep.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <cstdint>

namespace vireo::physicssdk {

// The memory tag of a triangle array's block.
inline constexpr int32_t kPhysicsTagTriangleArray = 289;
// The entries a capsule sweep's gathering reserves before the enumeration starts.
inline constexpr uint32_t kTriangleGatherReserve = 128;

// The gathered triangles: the SDK's array, its block at most the sweeps' scratch limit.
using TriangleArray = SdkArray<Triangle, kPhysicsTagTriangleArray, kSweepScratchMaxBytes>;

// Receives the lists of triangle indices a shape's enumeration reports; answers false to stop it.
class TriangleCallback {
public:
    TriangleCallback() {}
    virtual ~TriangleCallback() = default;
    virtual bool processTriangles(uint32_t count, const uint32_t* indices) = 0;
};

// A shape whose triangles come from its own enumeration. The kinds built on it answer the two
// operations; the sweeps are the same for all of them.
class EnumeratedTriangleShape {
public:
    virtual ~EnumeratedTriangleShape() = default;
    // Reports the indices of the triangles that may overlap the world box, in lists, until the callback
    // answers false.
    virtual void enumerateTriangles(const MinMaxBox& worldBox, TriangleCallback& callback) const = 0;
    // Triangle index in world space.
    virtual void getWorldTriangle(uint32_t index, Triangle& out) const = 0;

    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) const;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) const;
};

} // namespace vireo::physicssdk
