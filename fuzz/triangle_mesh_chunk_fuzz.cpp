// libFuzzer entry point for the MESH chunk loader (TriangleMesh::loadCookedTriangleMesh), read from a
// CookingBuffer holding exactly the input. Property: a damaged chunk is refused with the mesh reset,
// nothing is read or written out of bounds, no allocation exceeds four times the input (plus a fixed
// slack: a byte index widens to a 32-bit corner); a mesh that loads answers one closest-hit ray through
// its collision model, and writes itself back as a MESH chunk that loads again.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"
#include "physics-sdk/foundation/cooking/TriangleMeshBuilder.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

// The three service objects are globals because LLVMFuzzerInitialize hands their addresses to the
// physics code once, while the bounds on two of them are changed again for each input.
PhysicsFuzzBoundedAllocator g_meshChunkAllocator;
PhysicsFuzzOutput g_meshChunkOutput;
PhysicsFuzzBoundedScratch g_meshChunkScratch;

std::vector<uint8_t> meshChunkFuzzBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

// The description holds raw pointers into the two vectors, so the caller must keep both alive
// until cooking returns. A mesh that fails to cook adds no seed.
void meshChunkFuzzCookSeed(FuzzSeeds& seeds, const char* name, const std::vector<Vector3>& vertices,
                           const std::vector<uint32_t>& triangles, bool bigEndian) {
    MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(vertices.size());
    description.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    // Both strides are in bytes: three 32-bit indices per triangle, and three packed floats per
    // point, so Vector3 must stay free of padding.
    description.pointStride = 12;
    description.triangleStride = 12;
    description.points = vertices.data();
    description.triangles = triangles.data();
    // The cooking parameters are shared state that outlives this call. Setting the platform for
    // both byte orders keeps a native seed from inheriting the setting of a swapped one.
    CookingParams params = getCookingParams();
    params.targetPlatform = bigEndian ? 1 : 0;
    setCookingParams(params);
    CookingBuffer buffer(4096, nullptr);
    if (cookTriangleMesh(description, buffer)) {
        const std::vector<uint8_t> bytes = meshChunkFuzzBytes(buffer);
        seeds.add(name, bytes.data(), bytes.size());
    }
}

// A closed box (byte indices, with mass) and a bumpy grid of 289 vertices (16-bit indices, no mass), each
// in both byte orders.
void meshChunkFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<Vector3> box;
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: i = 5 gives (1, -2, 0.5).
    for (int i = 0; i < 8; ++i) {
        box.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 0.5f : -0.5f});
    }
    const std::vector<uint32_t> boxTriangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // The fixed generator seed makes the bumps repeat from run to run.
    std::mt19937 random(102);
    std::uniform_real_distribution<float> bump(0.0f, 0.4f);
    std::vector<Vector3> grid;
    std::vector<uint32_t> gridTriangles;
    const uint32_t side = 16;
    // The inclusive ends give 17 by 17 vertices, too many for a byte index to number.
    for (uint32_t z = 0; z <= side; ++z) {
        for (uint32_t x = 0; x <= side; ++x) {
            grid.push_back(Vector3{static_cast<float>(x), bump(random), static_cast<float>(z)});
        }
    }
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            // Corners of one grid square, in rows of 17: x = 2, z = 1 gives a = 19, b = 20, c =
            // 36, d = 37. Both triangles share the edge b-c and wind so that their normals point
            // up, towards the test ray.
            const uint32_t a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            gridTriangles.insert(gridTriangles.end(), {a, c, b, b, c, d});
        }
    }
    meshChunkFuzzCookSeed(seeds, "box-native", box, boxTriangles, false);
    meshChunkFuzzCookSeed(seeds, "box-swapped", box, boxTriangles, true);
    meshChunkFuzzCookSeed(seeds, "grid-native", grid, gridTriangles, false);
    meshChunkFuzzCookSeed(seeds, "grid-swapped", grid, gridTriangles, true);
}

// One closest-hit ray straight down through the middle of the mesh's bounds.
void meshChunkFuzzRay(TriangleMesh& mesh) {
    const MinMaxBox& box = mesh.bounds();
    const float cx = (box.minimum.x + box.maximum.x) * 0.5f;
    const float cz = (box.minimum.z + box.maximum.z) * 0.5f;
    const float top = box.maximum.y + 1.0f;
    // The ray starts one unit above the bounds and ends one unit below: for y from -2 to 2, top is
    // 3 and length is 6.
    const float length = top - box.minimum.y + 1.0f;
    // Finite bounds can still overflow when added, so the derived values are tested rather than
    // the bounds themselves.
    if (!std::isfinite(cx) || !std::isfinite(cz) || !std::isfinite(top) || !std::isfinite(length) ||
        mesh.data().collisionModel == nullptr) {
        return;
    }
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    collider.closestHitOnly = true;
    collider.maxDistance = length;
    collider.collide(Segment{Vector3{cx, top, cz}, Vector3{0.0f, -1.0f, 0.0f}}, mesh.data().collisionModel,
                     nullptr, nullptr);
    // hitTriangle is an index, so a value equal to the triangle count is already out of range.
    if (collider.hasContact() && collider.hitTriangle >= mesh.data().triangleCount) {
        __builtin_trap();
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    // The allocators must be in place before the seeds are written, since that step cooks meshes.
    initPhysicsCooking(&g_meshChunkAllocator, &g_meshChunkOutput);
    setSecondaryAllocator(&g_meshChunkScratch);
    fuzzWriteSeedsWhenAsked(meshChunkFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    CookingBuffer buffer(static_cast<uint32_t>(size), size != 0 ? data : nullptr);
    buffer.seek(0);
    // A 100-byte input gets 8592 bytes. The limit is set after the input buffer is built, so it
    // covers the mesh's construction and load but not that buffer.
    const size_t bound = 4 * size + 8192;
    g_meshChunkAllocator.bound = bound;
    g_meshChunkScratch.bound = bound;
    TriangleMeshBuilder mesh;
    const bool loaded = mesh.loadCookedTriangleMesh(buffer);
    // The largest size_t lifts the limit, leaving the ray, the rewrite and the second load
    // unrestricted.
    g_meshChunkAllocator.bound = ~size_t{0};
    g_meshChunkScratch.bound = ~size_t{0};
    const TriangleMeshData& meshData = mesh.data();
    if (!loaded) {
        if (meshData.vertices != nullptr || meshData.triangles != nullptr ||
            meshData.collisionModel != nullptr || meshData.triangleFlags != nullptr ||
            meshData.vertexCount != 0 || meshData.triangleCount != 0) {
            __builtin_trap();
        }
        return 0;
    }
    meshChunkFuzzRay(mesh);
    CookingBuffer written(4096, nullptr);
    if (!mesh.writeCooked(written)) {
        __builtin_trap();
    }
    const std::vector<uint8_t> bytes = meshChunkFuzzBytes(written);
    // The reader is built over the bytes vector, which stays alive until the second load is done.
    // That load is checked for acceptance; its contents are not compared with the first mesh.
    CookingBuffer reader(static_cast<uint32_t>(bytes.size()), bytes.data());
    reader.seek(0);
    TriangleMesh again;
    if (!again.loadCookedTriangleMesh(reader)) {
        __builtin_trap();
    }
    return 0;
}
