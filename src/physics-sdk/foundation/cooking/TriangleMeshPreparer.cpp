// The triangle mesh preparation passes.
#include "physics-sdk/foundation/cooking/TriangleMeshPreparer.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/MeshConsolidator.h"
#include "physics-sdk/foundation/cooking/MeshPatchBuilder.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/foundation/cooking/TripleReducer.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

// The option bytes of the clean-up's consolidation, in order.
constexpr uint8_t kPreparerConsolidateOptions[kConsolidateOptionCount] = {1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0};
// Given to every face alike, so the consolidation sees no material differences. The real material
// ids stay outside it and are reordered afterwards through the face remap.
constexpr uint32_t kPreparerNoMaterial = 0xFFFFFFFFu;

template <typename T> T* preparerAllocate(size_t count, int32_t tag) {
    return static_cast<T*>(physicsAllocate(count * sizeof(T), tag));
}

// A copy of table whose entry i is table[permutation[i]], each entry width bytes.
void* preparerPermuted(const void* table, uint32_t count, size_t width, const uint32_t* permutation,
                       int32_t tag) {
    auto* out = static_cast<uint8_t*>(physicsAllocate(count * width, tag));
    if (out == nullptr) {
        return nullptr;
    }
    const auto* in = static_cast<const uint8_t*>(table);
    for (uint32_t i = 0; i < count; ++i) {
        // With permutation {2, 0} and count 2, a table {a, b, c} gives {c, a}. The count is that
        // of the output, so the source may be longer, as it is when the clean-up has dropped
        // triangles.
        std::memcpy(out + i * width, in + size_t{permutation[i]} * width, width);
    }
    return out;
}

// The bit pattern of a split-edge copy: pair p of an edge alters x, y and z with the counter's bits.
Vector3 preparerAlteredCopy(const Vector3& v, uint32_t pair) {
    // The counter runs from 1 to 7 and is never 0, so at least one axis changes and the copy
    // always differs in bits from its original. Pair 0 flips the lowest bit of x, pair 2 (counter
    // 3) that of x and y, pair 6 that of all three. Pair 7 starts again at counter 1 with word 2,
    // which flips the second lowest bit of x.
    const uint32_t counter = pair % kSplitPairCycle + 1;
    const uint32_t word = 1 + pair / kSplitPairCycle;
    uint32_t bits[3];
    std::memcpy(bits, &v, 12);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        if (counter & (1u << axis)) {
            // Works on the float's bit pattern, so for ordinary values the shift is a few units in
            // the last place: 1.0f, 0x3F800000, becomes 0x3F800001 with word 1.
            bits[axis] ^= word;
        }
    }
    Vector3 out;
    std::memcpy(&out, bits, 12);
    return out;
}

} // namespace

// The order matters: triangles share an edge only when they use the same vertex indices, so the
// split has to see the welded mesh. Welding afterwards could also join the copies again.
bool TriangleMeshPreparer::cleanUp() {
    return replaceWithConsolidated() && splitNonManifoldEdges();
}

// Feeds every triangle to the consolidator under its own index, then replaces the mesh's arrays by
// the result. Each failure return comes before the first change to the mesh, so a failed
// consolidation leaves it as it was.
bool TriangleMeshPreparer::replaceWithConsolidated() {
    TriangleMeshData& mesh = *m_mesh;
    MeshConsolidator consolidator;
    ConsolidationInput input;
    input.positionCount = mesh.vertexCount;
    input.faceCount = mesh.triangleCount;
    input.positions = mesh.vertices;
    std::memcpy(input.options, kPreparerConsolidateOptions, sizeof(input.options));
    if (!consolidator.init(input)) {
        return false;
    }
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        ConsolidationFace face;
        face.faceId = t;
        face.material = kPreparerNoMaterial;
        face.smoothingMask = 1;
        face.positions = mesh.triangles + 3 * size_t{t};
        if (!consolidator.addFace(face)) {
            return false;
        }
    }
    ConsolidationResult result;
    if (!consolidator.build(result)) {
        return false;
    }
    // Kept aside because it is still indexed by the old triangle numbers; it can be put in order
    // only once the new face remap is known.
    uint16_t* oldMaterials = mesh.materialIndices;
    mesh.materialIndices = nullptr;
    physicsFreeIfSet(mesh.triangles);
    physicsFreeIfSet(mesh.vertices);
    physicsFreeIfSet(mesh.faceRemap);
    mesh.triangles = nullptr;
    mesh.vertices = nullptr;
    mesh.faceRemap = nullptr;

    Vector3* vertices = mesh.allocateVertices(result.vertexCount);
    uint32_t* triangles = mesh.allocateTriangles(result.faceCount);
    for (uint32_t j = 0; j < result.vertexCount; ++j) {
        // Output vertex j is found through an index: with positionIndices {0, 2}, the new vertices
        // are positions 0 and 2.
        vertices[j] = result.positions[result.positionIndices[j]];
    }
    std::memcpy(triangles, result.triangles, size_t{result.faceCount} * 12);
    // No remap table is stored when each remaining triangle kept its number. That includes
    // dropping triangles from the end: 5 triangles reduced to 4 with remap {0, 1, 2, 3} still
    // count as identity, as does a result without a remap.
    bool identity = true;
    for (uint32_t i = 0; result.faceRemap != nullptr && i < result.faceCount; ++i) {
        identity = identity && result.faceRemap[i] == i;
    }
    if (!identity) {
        mesh.faceRemap = preparerAllocate<uint32_t>(result.faceCount, kPhysicsTagCleanFaceRemap);
        std::memcpy(mesh.faceRemap, result.faceRemap, size_t{result.faceCount} * 4);
    }
    if (oldMaterials != nullptr) {
        if (mesh.faceRemap != nullptr) {
            mesh.materialIndices = static_cast<uint16_t*>(preparerPermuted(
                oldMaterials, result.faceCount, 2, mesh.faceRemap, kPhysicsTagMeshMaterials));
            physicsFree(oldMaterials);
        } else {
            // With an identity remap the first faceCount entries already belong to the right
            // triangles, so the old array is handed back without a copy.
            mesh.materialIndices = oldMaterials;
        }
    }
    consolidator.release();
    return true;
}

// Leaves at most two triangles on each edge of the list by moving the surplus ones, two at a time,
// onto slightly altered copies of the edge's end points. The last two triangles in the edge's face
// list keep the original vertices.
bool TriangleMeshPreparer::splitNonManifoldEdges() {
    TriangleMeshData& mesh = *m_mesh;
    TriangleEdgeList edges;
    EdgeListDescription description;
    description.triangleCount = mesh.triangleCount;
    description.triangles32 = mesh.triangles;
    // The loop below finds the triangles to move through edgeFaces, so the list has to be kept.
    description.keepEdgeFaces = true;
    if (!edges.build(description)) {
        return false;
    }
    uint64_t pairs = 0;
    for (uint32_t e = 0; e < edges.edgeCount; ++e) {
        const uint32_t n = edges.edgeDescriptors[e].faceCount;
        // An edge with n faces moves n - 2 of them, and (n - 1) / 2 is half of that rounded up: 3
        // or 4 faces need one pair of copies, 5 need two.
        pairs += n > 2 ? (n - 1) / 2 : 0;
    }
    if (pairs == 0) {
        return true;
    }
    const uint32_t oldCount = mesh.vertexCount;
    const uint32_t newCount = static_cast<uint32_t>(oldCount + 2 * pairs);
    Vector3* vertices = preparerAllocate<Vector3>(newCount, kPhysicsTagMeshVertices);
    if (vertices == nullptr) {
        return false;
    }
    std::memcpy(vertices, mesh.vertices, size_t{oldCount} * 12);
    uint32_t next = oldCount;
    for (uint32_t e = 0; e < edges.edgeCount; ++e) {
        const EdgeDescriptor& d = edges.edgeDescriptors[e];
        if (d.faceCount <= 2) {
            continue;
        }
        const uint32_t a = edges.edges[e].first;
        const uint32_t b = edges.edges[e].second;
        const uint32_t moved = d.faceCount - 2u;
        // For 5 faces, moved is 3: faces 0 and 1 share the first pair of copies, face 2 gets a
        // second pair, and faces 3 and 4 stay.
        for (uint32_t k = 0; k < moved; ++k) {
            if (k % 2 == 0) {
                // Copies are made from the old array, where a and b both lie, since the edge list
                // was built before any vertex was added. An even k opens a new pair; the odd k
                // after it uses the same one through next - 2 and next - 1.
                vertices[next] = preparerAlteredCopy(mesh.vertices[a], k / 2);
                vertices[next + 1] = preparerAlteredCopy(mesh.vertices[b], k / 2);
                next += 2;
            }
            uint32_t* triangle = mesh.triangles + 3 * size_t{edges.edgeFaces[d.firstFace + k]};
            replaceCorner(triangle, a, next - 2);
            replaceCorner(triangle, b, next - 1);
        }
    }
    // The old array can go only now, because the loop reads the original end points from it.
    physicsFree(mesh.vertices);
    mesh.vertices = vertices;
    mesh.vertexCount = newCount;
    return true;
}

// Runs the patch builder over the triangles and narrows its ids into the mesh's per-triangle
// tables. The ids follow the current triangle order, so the pass belongs after the clean-up and
// before the collision model build, which reorders these tables too.
bool TriangleMeshPreparer::buildPatches() {
    TriangleMeshData& mesh = *m_mesh;
    MeshPatchBuilder builder;
    if (!builder.build(mesh.triangleCount, mesh.triangles, mesh.vertices)) {
        return false;
    }
    mesh.triangleGroupCount = builder.patchCount;
    mesh.triangleRegionCount = builder.regionCount;
    // 65536 is the largest count whose ids, numbered from 0, still fit in 16 bits; the last one is
    // then 65535. The old id tables are not touched when a limit is exceeded.
    if (builder.patchCount > 65536) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, kPreparerTooManyPatchesLine, nullptr,
                                  "%u patches are more than a mesh can carry", builder.patchCount);
    }
    if (builder.regionCount > 65536) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, kPreparerTooManyRegionsLine, nullptr,
                                  "%u regions are more than a mesh can carry", builder.regionCount);
    }
    const uint32_t t = mesh.triangleCount;
    physicsFreeIfSet(mesh.triangleGroupIds);
    physicsFreeIfSet(mesh.triangleRegionIds);
    mesh.triangleGroupIds = preparerAllocate<uint16_t>(t, kPhysicsTagPatchIds);
    // 255 regions take one byte per triangle, 256 take two. reorderTriangles derives the same
    // width from triangleRegionCount, so the two tests must change together.
    const bool wide = builder.regionCount > 255;
    mesh.triangleRegionIds = static_cast<uint8_t*>(
        physicsAllocate(size_t{t} * (wide ? 2 : 1), wide ? kPhysicsTagPatchIds : kPhysicsTagRegionBytes));
    for (uint32_t i = 0; i < t; ++i) {
        mesh.triangleGroupIds[i] = static_cast<uint16_t>(builder.patchIds[i]);
        if (wide) {
            const uint16_t id = static_cast<uint16_t>(builder.regionIds[i]);
            // The table is declared as bytes, so a two-byte id is copied in rather than stored
            // through a cast pointer.
            std::memcpy(mesh.triangleRegionIds + 2 * size_t{i}, &id, 2);
        } else {
            mesh.triangleRegionIds[i] = static_cast<uint8_t>(builder.regionIds[i]);
        }
    }
    return true;
}

// Builds the model over a fresh view of the mesh. The view carries a callback through which the
// build hands back its triangle order, so the triangle array and its tables may have been replaced
// when this returns; pointers to them taken earlier must not be used afterwards.
bool TriangleMeshPreparer::buildCollisionModel(uint32_t heightAxis, float heightLimit) {
    TriangleMeshData& mesh = *m_mesh;
    sdkDeleteFrom(ScratchHeap{kMeshDataModelFlags}, mesh.collisionModel);
    mesh.collisionModel = nullptr;
    mesh.meshView = MeshView{};
    mesh.meshView.triangleCount = mesh.triangleCount;
    mesh.meshView.vertexCount = mesh.vertexCount;
    bindMeshView(mesh.meshView, mesh.triangles, mesh.vertices);
    // Has to be in place before build, since the order is applied while the build runs.
    mesh.meshView.permute = &TriangleMeshPreparer::reorderTrianglesCallback;
    mesh.meshView.userData = this;

    TreeBuildSettings settings;
    settings.mesh = &mesh.meshView;
    settings.variantLean = 1;
    settings.variantQuantised = getCookingParams().flag == 0 ? 1 : 0;
    settings.splitRules = kPreparerSplitRules;
    settings.leafLimit = kPreparerLeafLimit;
    // For 255 both settings keep their defaults and heightLimit is not used.
    if (heightAxis != 255) {
        settings.fixedAxis = static_cast<int32_t>(heightAxis);
        settings.referenceCoordinate = heightLimit;
    }
    settings.keepFirstTree = 0;
    settings.reorderTriangles = 1;

    mesh.collisionModel = sdkNewFrom<MeshCollisionModel>(ScratchHeap{kMeshDataModelFlags});
    if (mesh.collisionModel == nullptr || !mesh.collisionModel->build(settings)) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, kPreparerModelBuildLine, nullptr,
                                  "the mesh's collision model cannot be built");
    }
    // The view stays with the mesh and can outlive this preparer, so it must not keep a pointer to
    // it.
    mesh.meshView.permute = nullptr;
    mesh.meshView.userData = nullptr;
    return true;
}

// Expects one entry per triangle, each a valid old index. Per-vertex arrays are left alone,
// because only the order of the triangles changes and not the vertex numbers they hold.
void TriangleMeshPreparer::reorderTriangles(const uint32_t* p) {
    TriangleMeshData& mesh = *m_mesh;
    const uint32_t n = mesh.triangleCount;
    if (n == 0) {
        return;
    }
    // Builds the reordered copy before freeing the old table, as the copy reads from it. A table
    // the mesh does not have stays null.
    auto replace = [&](auto*& table, size_t width, int32_t tag) {
        if (table == nullptr) {
            return;
        }
        void* fresh = preparerPermuted(table, n, width, p, tag);
        physicsFree(table);
        table = static_cast<std::remove_reference_t<decltype(table)>>(fresh);
    };
    replace(mesh.triangles, 12, kPhysicsTagMeshTriangles);
    replace(mesh.materialIndices, 2, kPhysicsTagMeshTriangles);
    // Without a remap, triangle i is still the user's triangle i, so the permutation itself is the
    // remap. Otherwise the two are chained: remap {0, 2, 3} with permutation {2, 0, 1} becomes {3,
    // 0, 2}, which still names the user's triangles.
    if (mesh.faceRemap == nullptr) {
        mesh.faceRemap = preparerAllocate<uint32_t>(n, kPhysicsTagMeshFaceRemap);
        std::memcpy(mesh.faceRemap, p, size_t{n} * 4);
    } else {
        replace(mesh.faceRemap, 4, kPhysicsTagMeshFaceRemap);
    }
    replace(mesh.triangleGroupIds, 2, kPhysicsTagPatchIds);
    const bool wide = mesh.triangleRegionCount >= 256;
    replace(mesh.triangleRegionIds, wide ? 2 : 1, wide ? kPhysicsTagPatchIds : kPhysicsTagRegionBytes);
    // The view still points to the triangle array just freed, and the model build goes on using
    // the view after the callback.
    mesh.meshView.triangles = mesh.triangles;
}

// A static function, so the preparer arrives as the view's userData. The count is ignored;
// reorderTriangles uses the mesh's own triangleCount.
bool TriangleMeshPreparer::reorderTrianglesCallback(uint32_t, const uint32_t* permutation, void* preparer) {
    static_cast<TriangleMeshPreparer*>(preparer)->reorderTriangles(permutation);
    return false;
}

// The model's size stands before its bytes but is known only after writing, so the model goes to a
// buffer first. A failed write therefore returns before the stream has received anything.
bool writeCollisionModelBlock(const MeshCollisionModel& model, bool swap, PhysicsStream& stream) {
    CookingBuffer buffer(kPreparerModelBlock, nullptr);
    if (!model.writeModel(swap, buffer) || buffer.writeFailed()) {
        return false;
    }
    const uint32_t size = buffer.totalSize();
    // Only the size is swapped here; writeModel has already been given the swap flag, so the
    // model's bytes are stored as they are. An empty model leaves just a size of 0.
    writeCookedU32(size, swap, stream);
    if (size != 0) {
        stream.storeBuffer(buffer.contiguousCopy(nullptr), size);
    }
    return true;
}

} // namespace vireo::physicssdk
