#pragma once
// The passes that prepare a triangle mesh's data between the user's description and the MESH chunk: the
// clean-up (vertices welded, degenerate and duplicate triangles dropped, non-manifold edges split), the
// patch pass (a patch and a region id per triangle), the collision model build (which puts the triangles
// and every per-triangle table into the model's leaf order) and the model's block of the chunk.

#include <cstdint>

namespace vireo::physicssdk {

class MeshCollisionModel;
class PhysicsStream;
class TriangleMeshData;

// Allocation tags of the passes (the other arrays keep the mesh data's tags).
inline constexpr int32_t kPhysicsTagCleanFaceRemap = 276;
inline constexpr int32_t kPhysicsTagPatchIds = 275;
inline constexpr int32_t kPhysicsTagRegionBytes = 274;
// Report lines.
inline constexpr int32_t kPreparerModelBuildLine = 164;
inline constexpr int32_t kPreparerTooManyPatchesLine = 411;
inline constexpr int32_t kPreparerTooManyRegionsLine = 417;
// The collision model's leaf limit and split rules for a triangle mesh.
inline constexpr uint32_t kPreparerLeafLimit = 34;
inline constexpr uint32_t kPreparerSplitRules = 1;
// The first block of the cooking buffer the model is written into.
inline constexpr uint32_t kPreparerModelBlock = 4096;
// A vertex copy of a split edge counts its pairs 1 to this, then starts again with the next alteration.
inline constexpr uint32_t kSplitPairCycle = 7;

class TriangleMeshPreparer {
public:
    explicit TriangleMeshPreparer(TriangleMeshData* mesh) : m_mesh(mesh) {}

    bool cleanUp();
    bool buildPatches();
    // False, with a code-4 report, when the model cannot be built. A height axis of 255 builds without a
    // fixed axis.
    bool buildCollisionModel(uint32_t heightAxis, float heightLimit);
    // Entry i of every per-triangle table becomes the old entry permutation[i]; a face remap is created
    // when there was none.
    void reorderTriangles(const uint32_t* permutation);
    // The model build's permutation callback: applies the order and answers false (applied).
    static bool reorderTrianglesCallback(uint32_t count, const uint32_t* permutation, void* preparer);

private:
    bool replaceWithConsolidated();
    bool splitNonManifoldEdges();

    TriangleMeshData* m_mesh;
};

// Item 15 of the MESH chunk: the model's byte size, then its KVO and HBM sections.
bool writeCollisionModelBlock(const MeshCollisionModel& model, bool swap, PhysicsStream& stream);

} // namespace vireo::physicssdk
