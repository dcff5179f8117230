#pragma once
// The SDK's convex mesh object: a convex hull with its valencies, the collision model over the hull's
// triangles, bounds, mass properties and (for hulls of more than 32 vertices) a support map; and its
// loader of the cooked CVXM chunk, the inverse of the convex mesh builder's writer.
//
// CVXM after its chunk header: a zero word; the CLHL container header with the CVHL hull and the VALE
// valency sub-chunks; the collision model's byte size and its KVO and HBM sections; the tolerance, the
// bounding sphere (centre, radius) and box (minimum, maximum); the mass, followed by the nine inertia
// values and the centre of mass unless it is the no-mass marker; the SUPM support map when the hull has
// more than 32 vertices (every hull of a version-1 chunk).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"

#include <cstdint>

namespace vireo::physicssdk {

class HullSupportMap;
class PhysicsStream;

// The CVXM version written, and the oldest read (the versions differ only in when a support map follows).
inline constexpr uint32_t kConvexCookedVersion = 3;
inline constexpr uint32_t kConvexOldestVersion = 1;
// Hulls of more vertices than this carry a support map; below this version every hull carries one.
inline constexpr uint32_t kConvexSmallHullLimit = 32;
inline constexpr uint32_t kConvexSmallHullMapVersion = 2;
// flags bit 0: the hull was computed from the points of a description that also had triangles.
inline constexpr uint32_t kConvexMeshHullFromPoints = 1;

// The mass block: a negative mass means not computed (kNoMassMarker when cooking found none).
struct ConvexMassBlock {
    float mass = kNoMassMarker;
    float inertia[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // row-major
    float centreOfMass[3] = {0, 0, 0};
};

class ConvexMesh {
public:
    ConvexMesh();
    virtual ~ConvexMesh();
    ConvexMesh(const ConvexMesh&) = delete;
    ConvexMesh& operator=(const ConvexMesh&) = delete;

    // Everything owned freed and the object as constructed.
    void reset();
    // The triangle count for kind 0 (part 0); 0 for anything else.
    uint32_t elementCount(uint32_t part, uint32_t kind) const;
    // Kind 0: the triangles (three 32-bit vertex indices each); kind 1: the vertices. Null otherwise.
    const void* elementBase(uint32_t part, uint32_t kind) const;
    bool hasMass() const { return massBlock.mass >= 0.0f; }
    // Binds the mesh view to the hull's arrays (after they were replaced).
    void bindMeshView();

    ConvexHullCooker hullCooker;
    MeshView meshView;
    uint32_t flags = 0;
    MinMaxBox bounds;
    BoundingSphere boundingSphere{{0.0f, 0.0f, 0.0f}, kEmptySphereRadius};
    float tolerance = 0.0f;
    ConvexHullData hull;
    HullValencies valencies;
    MeshCollisionModel collisionModel;
    HullSupportMap* supportMap = nullptr;
    ConvexMassBlock massBlock;
    uint32_t userData = 0;
    uint32_t extraCount = 0;
    void* extraFirst = nullptr;
    void* extraSecond = nullptr;
};

// Reads a CVXM chunk into the mesh, which is reset first. False on a wrong magic or tag (no report);
// with a code 4 report for a version outside kConvexOldestVersion to kConvexCookedVersion, a damaged hull,
// valency table, collision model or support map, parts that do not agree (valencies or model for other
// counts), a non-finite tolerance, bound or mass value, a negative mass other than the no-mass marker, or a
// cut stream; the mesh is then reset again.
bool loadCookedConvexMesh(ConvexMesh& mesh, PhysicsStream& stream);

// The body of boolean operations that always succeed.
bool answerTrue();

} // namespace vireo::physicssdk
