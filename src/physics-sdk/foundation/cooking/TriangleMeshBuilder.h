#pragma once
// The cooking side of the triangle mesh: it takes a triangle-mesh description, prepares the mesh data
// (clean-up, patches, collision model, bounds, edge flags) and writes the MESH chunk in exactly the layout
// TriangleMesh::loadCookedTriangleMesh reads. It is a TriangleMesh, so a loaded chunk can be written again.

#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;

// Allocation tags.
inline constexpr int32_t kPhysicsTagTriangleMeshBuilder = 49;
inline constexpr int32_t kPhysicsTagGeneratedIndices = 262;
// Report line of a refused description.
inline constexpr int32_t kMeshDescriptionRefusedLine = 35;
// Mass properties whose mass is not above this in magnitude are not kept.
inline constexpr float kMinMeshMass = 1.0e-8f;

class TriangleMeshBuilder : public TriangleMesh {
public:
    TriangleMeshBuilder() = default;

    // Validates (code 1, line 35, when refused), copies and prepares the description's mesh; false when
    // refused or when a preparation step fails.
    bool loadDescriptor(const MeshDescription& description);
    // Resets the mesh data, copies vertices and triangles (honouring strides, 16-bit indices and the
    // flip flag) and materials, then runs the clean-up and, without a height axis, the patch pass.
    bool copyDescriptorData(const MeshDescription& description);
    void computeBounds();
    // The mass block, computed once: null when not finite or too small; an inward-facing mesh's
    // negative mass and inertia are negated.
    const MeshMassBlock* computeMassProperties();
    // The MESH chunk, byte-swapped for a big-endian cooking target.
    bool writeCooked(PhysicsStream& stream);
    // Takes the description's extra data; this builder keeps none.
    virtual bool acceptExtraData(const void* extraData);

private:
    void writeIndices(PhysicsStream& stream, bool swap, uint32_t chunkFlags) const;
    void writeTables(PhysicsStream& stream, bool swap);
    void writeMass(PhysicsStream& stream, bool swap);
    void writeTriangleFlags(PhysicsStream& stream, bool swap);

    bool m_massTried = false;
};

// Whether a triangle-mesh description is acceptable for cooking (the checks of cookTriangleMesh).
bool isCookableTriangleMeshDescription(const MeshDescription& description);

} // namespace vireo::physicssdk
