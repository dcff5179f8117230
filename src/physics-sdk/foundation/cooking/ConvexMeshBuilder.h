#pragma once
// The cooking side of the convex mesh: builds a convex mesh description (or a loaded convex mesh) into
// the hull, collision model, bounds, mass properties and support map that a loaded convex mesh holds,
// scales it, and writes it as the CVXM chunk that loadCookedConvexMesh reads.

#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"

#include <cstdint>

namespace vireo::physicssdk {

struct MeshDescription;

// The physicsAllocate tag of the builder object and of the packed point copy.
inline constexpr int32_t kPhysicsTagConvexMeshBuilder = 13;
inline constexpr int32_t kPhysicsTagConvexPoints = 261;
// Hulls with this many polygons or vertices cannot be cooked (polygon and vertex indices are bytes).
inline constexpr uint32_t kConvexPolygonLimit = 256;
inline constexpr uint32_t kConvexVertexLimit = 256;
// Report lines of the builder.
inline constexpr int32_t kConvexRefusedLine = 79;
inline constexpr int32_t kConvexHullFromPointsLine = 53;
inline constexpr int32_t kConvexModelBuildLine = 376;
inline constexpr int32_t kConvexInwardHullLine = 420;
inline constexpr int32_t kConvexHullFromDescriptionPointsLine = 446;
inline constexpr int32_t kConvexHullFromDescriptionMeshLine = 497;
inline constexpr int32_t kConvexTooManyPolygonsLine = 547;
inline constexpr int32_t kConvexTooManyVerticesLine = 553;
inline constexpr int32_t kConvexModelUpdateLine = 730;
inline constexpr int32_t kConvexModelRebuildLine = 738;

class ConvexMeshBuilder final : public ConvexMesh {
public:
    ConvexMeshBuilder() = default;
    ~ConvexMeshBuilder() override = default;

    // Checks the description (code 1 when refused) and builds the hull, collision model, bounds and
    // support map; false, with a code 4 report, when a step fails.
    bool loadDescriptor(const MeshDescription& description);
    // The CVXM chunk in the byte order of the cooking target; the hull's normals as floats with
    // saveOption. False only when a header or the hull's sub-chunks cannot be written.
    bool writeCooked(PhysicsStream& stream, bool saveOption);
    // Multiplies every length by factor (inertia by its square, the mass kept) and rebuilds the collision
    // model; false without a hull or when the model cannot be rebuilt.
    bool scale(float factor);
    // The mass block, computed on first use at density 1; null when it comes out not finite. An inside-out
    // hull's negative mass and inertia are negated with a code 206 report.
    const ConvexMassBlock* computeMassProperties();
    bool isSmallConvex() const {
        return hull.triangleCount <= kConvexSmallHullLimit && hull.vertexCount <= kConvexSmallHullLimit;
    }

    bool buildHullFromPoints(uint32_t count, const Vector3* points, float inflation);
    bool buildHullFromDescriptorPoints(const MeshDescription& description);
    bool buildHullFromDescriptorMesh(const MeshDescription& description);
    bool buildCollisionTree();
    void computeBounds();
    bool buildSupportMap();
};

// The description rules shared by the builder and cookConvexMesh.
bool isValidConvexDescription(const MeshDescription& description);

} // namespace vireo::physicssdk
