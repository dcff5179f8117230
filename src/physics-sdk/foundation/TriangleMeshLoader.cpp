// The MESH chunk loader. Every count is bounded by the bytes the stream still holds (and by what its
// arrays can address) before it sizes an allocation, every index is checked against the vertex count,
// every per-triangle table must cover the triangles exactly, and a short read fails the load; on any
// failure the mesh is reset and the damage reported with code 4.
#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Callers return this result as their own, so a refusal counts as a failed load only while
// reportPhysicsError returns false. __LINE__ is the line of this helper for each refusal, which
// leaves the text in what as the way to tell them apart.
bool meshLoadRefuse(const char* what) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr, "damaged MESH chunk: %s",
                              what);
}

// count elements of size bytes still fit in what the stream holds.
bool meshLoadFits(const PhysicsStream& stream, uint64_t count, uint64_t size) {
    // The 64-bit product matters: in 32 bits, 0x80000001 elements of 2 bytes would wrap to 2 and
    // seem to fit.
    return count * size <= stream.bytesLeft();
}

// True for a count of 0, so a mesh without vertices passes.
bool meshLoadFinite(const float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// Takes void* because vertex floats come through here too. They are swapped as integers, so no
// value is handled as a float while its bytes are still in the wrong order.
void meshLoadSwapWords(void* words, uint32_t count) {
    auto* w = static_cast<uint32_t*>(words);
    for (uint32_t i = 0; i < count; ++i) {
        w[i] = cookedSwap32(w[i]);
    }
}

void meshLoadSwapHalves(uint16_t* halves, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        halves[i] = cookedSwap16(halves[i]);
    }
}

// A short read goes unnoticed here; the caller has to ask stream.readFailed() afterwards.
void meshLoadFloats(float* out, uint32_t count, bool swap, PhysicsStream& stream) {
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = readCookedF32(swap, stream);
    }
}

} // namespace

bool TriangleMesh::loadCookedTriangleMesh(PhysicsStream& stream) {
    // The old mesh is dropped before the header is read, so it is gone even when the stream turns
    // out to hold another chunk. Clearing the failure flag keeps an earlier short read from being
    // blamed on this one.
    resetMembers();
    stream.clearReadFailed();
    uint32_t version = 0;
    bool swap = false;
    if (!readCookedHeader('M', 'E', 'S', 'H', version, swap, stream)) {
        // Another chunk is no damage; a header cut short is.
        return stream.readFailed() ? meshLoadRefuse("the chunk ends inside its header") : false;
    }
    // The header can match and the stream still run out inside it, so version is not judged before
    // this test.
    if (stream.readFailed()) {
        return meshLoadRefuse("the chunk ends inside its header");
    }
    if (version < kMeshOldestCookedVersion) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, kMeshVersionTooOldLine, nullptr,
                                  "MESH version %u is older than the oldest supported (%u)", version,
                                  kMeshOldestCookedVersion);
    }
    if (version > kMeshCookedVersion) {
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "MESH version %u is newer than the newest supported (%u)", version,
                                  kMeshCookedVersion);
    }
    // The stages fill the members as they read and return at once on failure, leaving a half-built
    // mesh. This one reset cleans up for all of them.
    if (!loadCookedBody(stream, swap)) {
        resetMembers();
        return false;
    }
    return true;
}

bool TriangleMesh::loadCookedBody(PhysicsStream& stream, bool swap) {
    const uint32_t chunkFlags = readCookedU32(swap, stream);
    // The chunk's flag word describes the stream's layout and is not copied into m_data.flags; the
    // one bit that carries over is translated at the end of this method.
    m_data.flags = 0;
    m_data.flatEdgeTolerance = readCookedF32(swap, stream);
    m_heightAxis = readCookedU32(swap, stream);
    m_heightLimit = readCookedF32(swap, stream);
    if (m_heightAxis > 2 && m_heightAxis != 255) {
        return meshLoadRefuse("a height axis other than 0, 1, 2 or none");
    }
    const uint32_t vertexCount = readCookedU32(swap, stream);
    const uint32_t triangleCount = readCookedU32(swap, stream);
    // The byte flag wins when both width flags are set. loadCookedIndices tests them in the same
    // order and must keep doing so, or the size test below would measure a different width from
    // the one read.
    const uint64_t indexWidth = (chunkFlags & kMeshChunkByteIndices)   ? 1
                                : (chunkFlags & kMeshChunkWordIndices) ? 2
                                                                       : 4;
    // For 8 vertices and 12 triangles with byte indices this asks for 96 + 36 = 132 bytes. Later
    // code multiplies both counts by up to 12 in 32 bits, so kMeshMaxElementCount must not exceed
    // 357913941.
    if (stream.readFailed() || vertexCount > kMeshMaxElementCount || triangleCount > kMeshMaxElementCount ||
        uint64_t{vertexCount} * 12 + uint64_t{triangleCount} * 3 * indexWidth > stream.bytesLeft()) {
        return meshLoadRefuse("a vertex or triangle count larger than the chunk");
    }
    if (m_data.allocateVertices(vertexCount) == nullptr && vertexCount != 0) {
        return meshLoadRefuse("no memory for the vertices");
    }
    stream.readBuffer(m_data.vertices, vertexCount * 12);
    if (swap) {
        meshLoadSwapWords(m_data.vertices, vertexCount * 3);
    }
    // Runs after the swap, since the bits of a float in foreign byte order say nothing about
    // whether the value is finite.
    if (!meshLoadFinite(reinterpret_cast<const float*>(m_data.vertices), vertexCount * 3)) {
        return meshLoadRefuse("a vertex position that is not finite");
    }
    if (m_data.allocateTriangles(triangleCount) == nullptr && triangleCount != 0) {
        return meshLoadRefuse("no memory for the triangles");
    }
    // The order is the order of the chunk: each stage starts at the byte where the one before
    // stopped, and || ends the chain at the first failure. The stages also take the triangle count
    // from m_data, so the triangles must be allocated first.
    if (!loadCookedIndices(stream, swap, chunkFlags) || !loadCookedTables(stream, swap, chunkFlags) ||
        !loadCookedModel(stream, swap) || !loadCookedBoundsAndMass(stream, swap) ||
        !loadCookedTriangleFlags(stream, swap)) {
        return false;
    }
    if (chunkFlags & kMeshChunkMeshFlag) {
        m_data.flags |= kMeshDataMeshFlag;
    }
    return true;
}

// Widens 1-byte and 2-byte indices to the 32-bit ones kept in memory, so code after loading need
// not know the stored width.
bool TriangleMesh::loadCookedIndices(PhysicsStream& stream, bool swap, uint32_t chunkFlags) {
    const uint32_t count = m_data.triangleCount * 3;
    uint32_t* indices = m_data.triangles;
    if (chunkFlags & kMeshChunkByteIndices) {
        for (uint32_t i = 0; i < count; ++i) {
            indices[i] = stream.readByte();
        }
    } else if (chunkFlags & kMeshChunkWordIndices) {
        for (uint32_t i = 0; i < count; ++i) {
            indices[i] = readCookedU16(swap, stream);
        }
    } else {
        stream.readBuffer(indices, count * 4);
        if (swap) {
            meshLoadSwapWords(indices, count);
        }
    }
    // Tested before the corners are, so that a truncated array is not reported as a bad corner.
    if (stream.readFailed()) {
        return meshLoadRefuse("the triangles end early");
    }
    // With 8 vertices, corners 0 to 7 pass and 8 is refused; with none, any triangle is refused. A
    // triangle that repeats a corner passes.
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= m_data.vertexCount) {
            return meshLoadRefuse("a triangle corner that names no vertex");
        }
    }
    return true;
}

bool TriangleMesh::loadCookedTables(PhysicsStream& stream, bool swap, uint32_t chunkFlags) {
    const uint32_t t = m_data.triangleCount;
    if (chunkFlags & kMeshChunkHasMaterials) {
        if (!meshLoadFits(stream, t, 2)) {
            return meshLoadRefuse("material indices past the end");
        }
        if (m_data.allocateMaterialIndices() != nullptr) {
            stream.readBuffer(m_data.materialIndices, t * 2);
            if (swap) {
                meshLoadSwapHalves(m_data.materialIndices, t);
            }
        }
    }
    if (chunkFlags & kMeshChunkHasFaceRemap) {
        // The largest entry is stored ahead of the table because it decides how wide the entries
        // are.
        const uint32_t largest = readCookedU32(swap, stream);
        if (!meshLoadFits(stream, t, cookedIndexWidth(largest))) {
            return meshLoadRefuse("a face remap past the end");
        }
        if (m_data.allocateFaceRemap() != nullptr) {
            readCookedIndexArray(largest, t, m_data.faceRemap, stream, swap);
        }
    }
    m_data.triangleGroupCount = readCookedU32(swap, stream);
    m_data.triangleRegionCount = readCookedU32(swap, stream);
    const uint32_t groups = m_data.triangleGroupCount;
    const uint32_t regions = m_data.triangleRegionCount;
    if (groups > kMeshMaxGroupCount || regions > kMeshMaxGroupCount) {
        return meshLoadRefuse("a patch or region count above the most a mesh carries");
    }
    // A count of 0 means that table is absent from the chunk. The two tables are measured
    // together: 100 triangles with patches and 1-byte regions need 200 + 100 = 300 bytes.
    const uint32_t regionWidth = regions < kMeshByteRegionLimit ? 1 : 2;
    if (!meshLoadFits(stream,
                      uint64_t{t} * (groups != 0 ? 2 : 0) + uint64_t{t} * (regions != 0 ? regionWidth : 0),
                      1)) {
        return meshLoadRefuse("patch or region ids past the end");
    }
    // Skipping empty tables means a null from physicsAllocate can be treated as lack of memory.
    if (groups != 0 && t != 0) {
        m_data.triangleGroupIds =
            static_cast<uint16_t*>(physicsAllocate(size_t{t} * 2, kPhysicsTagMeshWordTable));
        if (m_data.triangleGroupIds == nullptr) {
            return meshLoadRefuse("no memory for the patch ids");
        }
        stream.readBuffer(m_data.triangleGroupIds, t * 2);
        if (swap) {
            meshLoadSwapHalves(m_data.triangleGroupIds, t);
        }
    }
    if (regions != 0 && t != 0) {
        // The pointer is typed as bytes even when each id takes two. The width is not stored, so a
        // reader has to derive it again from triangleRegionCount and kMeshByteRegionLimit.
        m_data.triangleRegionIds = static_cast<uint8_t*>(physicsAllocate(
            size_t{t} * regionWidth, regionWidth == 1 ? kPhysicsTagMeshByteTable : kPhysicsTagMeshWordTable));
        if (m_data.triangleRegionIds == nullptr) {
            return meshLoadRefuse("no memory for the region ids");
        }
        stream.readBuffer(m_data.triangleRegionIds, t * regionWidth);
    }
    if (stream.readFailed()) {
        return meshLoadRefuse("the per-triangle tables end early");
    }
    return true;
}

bool TriangleMesh::loadCookedModel(PhysicsStream& stream, bool swap) {
    const uint32_t size = readCookedU32(swap, stream);
    // Taken after the size word is read, so that the word itself does not count towards the tree.
    const uint64_t before = stream.bytesLeft();
    if (stream.readFailed() || size > before) {
        return meshLoadRefuse("a collision tree larger than the chunk");
    }
    StreamForwarder forwarder(stream);
    if (!m_data.loadCollisionModel(forwarder)) {
        return false;
    }
    // The tree must use up exactly its stored size: with 1000 bytes left before and a size of 400,
    // 600 must remain. Otherwise the bounds would be read from the wrong place.
    if (forwarder.readFailed() || stream.readFailed() || before - stream.bytesLeft() != size) {
        return meshLoadRefuse("a collision tree whose size is not the size stored before it");
    }
    // A matching size says nothing about the triangles the tree refers to. For 12 triangles a
    // limit of 12 passes and 13 is refused.
    if (m_data.collisionModel->triangleLimit() > m_data.triangleCount) {
        return meshLoadRefuse("a collision tree naming more triangles than the mesh has");
    }
    return true;
}

bool TriangleMesh::loadCookedBoundsAndMass(PhysicsStream& stream, bool swap) {
    // In stream order: the tolerance, three for the sphere's centre, its radius, and six for the
    // box.
    float values[11];
    meshLoadFloats(values, 11, swap, stream);
    if (!meshLoadFinite(values, 11)) {
        return meshLoadRefuse("a tolerance, sphere or box that is not finite");
    }
    m_tolerance = values[0];
    m_sphereCentre.set(values[1], values[2], values[3]);
    m_sphereRadius = values[4];
    m_bounds.set(values[5], values[6], values[7], values[8], values[9], values[10]);
    // Comes after the bounds are set and after loadCookedBody has read the height axis and limit.
    updateHeightMode();
    // Tolerance and bounds are held twice, in the mesh and in m_data; a change to one must reach
    // the other.
    m_data.geometricTolerance = m_tolerance;
    m_data.bounds = m_bounds;
    m_massBlock.mass = readCookedF32(swap, stream);
    if (!std::isfinite(m_massBlock.mass)) {
        return meshLoadRefuse("a mass that is not finite");
    }
    // With the marker, no inertia or centre follows. Reading those 48 bytes anyway would swallow
    // the triangle flags. The marker has to be a finite number, as the test above refuses others.
    if (m_massBlock.mass != kNoMassMarker) {
        meshLoadFloats(m_massBlock.inertia.m, 9, swap, stream);
        float centre[3];
        meshLoadFloats(centre, 3, swap, stream);
        m_massBlock.centreOfMass.set(centre[0], centre[1], centre[2]);
        if (!meshLoadFinite(m_massBlock.inertia.m, 9) || !meshLoadFinite(&m_massBlock.centreOfMass.x, 3)) {
            return meshLoadRefuse("an inertia or centre of mass that is not finite");
        }
    }
    if (stream.readFailed()) {
        return meshLoadRefuse("the bounds or mass end early");
    }
    return true;
}

bool TriangleMesh::loadCookedTriangleFlags(PhysicsStream& stream, bool swap) {
    // The table covers all triangles or is absent: for 12 triangles, 0 and 12 pass and 11 is
    // refused. The flags are single bytes, so swap matters for the count alone.
    const uint32_t count = readCookedU32(swap, stream);
    if (stream.readFailed() || (count != 0 && count != m_data.triangleCount) ||
        !meshLoadFits(stream, count, 1)) {
        return meshLoadRefuse("triangle flags that do not cover the triangles");
    }
    if (count != 0) {
        m_data.triangleFlags = static_cast<uint8_t*>(physicsAllocate(count, kPhysicsTagTriangleFlags));
        if (m_data.triangleFlags == nullptr) {
            return meshLoadRefuse("no memory for the triangle flags");
        }
        stream.readBuffer(m_data.triangleFlags, count);
    }
    if (stream.readFailed()) {
        return meshLoadRefuse("the triangle flags end early");
    }
    return true;
}

} // namespace vireo::physicssdk
