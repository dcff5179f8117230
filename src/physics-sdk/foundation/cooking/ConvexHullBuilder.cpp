// The convex mesh cooker's hull builder: the order in which it computes, completes and writes a hull.
#include "physics-sdk/foundation/cooking/ConvexHullBuilder.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"

#include <new>

namespace vireo::physicssdk {

// Runs the base hull cooker and adds the valencies object, which it owns and frees.
// buildFromPoints makes the valencies at once, while buildFromMesh leaves them to writeHullChunks,
// which makes them when the pointer is still null. A null valencies pointer therefore means that
// there are none, and createValencies goes back to that state when it fails.
ConvexHullBuilder::~ConvexHullBuilder() {
    destroyValencies();
}

// The noexcept matters: a null return then makes the new-expression yield null without running the
// constructor.
void* ConvexHullBuilder::operator new(size_t size) noexcept {
    return allocateScratch(size, kHullValencyObjectFlags);
}

void ConvexHullBuilder::operator delete(void* pointer) {
    freeScratch(pointer);
}

void ConvexHullBuilder::destroyValencies() {
    sdkDeleteFrom(ScratchHeap{kHullValencyObjectFlags}, valencies);
    valencies = nullptr;
}

bool ConvexHullBuilder::buildFromPoints(const HullPointsDescription& description) {
    return computeFromPoints(description) && createValencies();
}

bool ConvexHullBuilder::buildFromMesh(uint32_t vertexCount, const Vector3* vertices, uint32_t triangleCount,
                                      const uint32_t* triangles) {
    HullMeshDescription mesh;
    mesh.vertexCount = vertexCount;
    mesh.vertices = vertices;
    mesh.triangleCount = triangleCount;
    mesh.triangles = triangles;
    return computeFromMesh(mesh, nullptr, nullptr, nullptr);
}

bool ConvexHullBuilder::createValencies() {
    // An earlier set is freed first, so calling this again does not leak it.
    destroyValencies();
    valencies = sdkNewFrom<HullValencies>(ScratchHeap{kHullValencyObjectFlags});
    if (valencies == nullptr) {
        return false;
    }
    // The stored valencies count the neighbours along the hull's polygon edges.
    if ((meshHull->edgeCount == 0 && !buildEdges()) ||
        !valencies->buildFromEdges(meshHull->vertexCount, meshHull->edgeCount, meshHull->edgeVertexPairs)) {
        destroyValencies();
        return false;
    }
    return true;
}

bool ConvexHullBuilder::writeHullChunks(PhysicsStream& stream) {
    const bool swap = isBigEndianTarget();
    if (!writeSubChunkHeader('C', 'L', 'H', 'L', kHullContainerVersion, swap, stream)) {
        return false;
    }
    if (!writeHullChunk(stream)) {
        return false;
    }
    // Valencies are made only after the CVHL part has been written, so a false return can leave
    // the earlier chunks in the stream.
    if (valencies == nullptr && !createValencies()) {
        return false;
    }
    return valencies->writeChunk(stream, swap);
}

} // namespace vireo::physicssdk
