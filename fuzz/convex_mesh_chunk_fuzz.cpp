// libFuzzer entry point for the CVXM chunk loader (loadCookedConvexMesh), read from a CookingBuffer holding
// exactly the input. Property: a damaged chunk is refused with the convex mesh reset (no hull, valencies,
// model or support map kept), nothing is read or written out of bounds, no scratch allocation exceeds
// eight times the input (plus a fixed slack); a mesh that loads answers a support query along the axes and
// the diagonals through its support map (a vertex of the hull) and its hull, and writes itself back as a
// CVXM chunk that loads again.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexMeshBuilder.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/SupportMap.h"

#include <cmath>
#include <random>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_convexChunkAllocator;
PhysicsFuzzOutput g_convexChunkOutput;
PhysicsFuzzBoundedScratch g_convexChunkScratch;

std::vector<uint8_t> convexChunkFuzzBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

void convexChunkFuzzCookSeed(FuzzSeeds& seeds, const char* name, const std::vector<Vector3>& points,
                             bool bigEndian) {
    MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(points.size());
    description.pointStride = 12;
    description.points = points.data();
    description.flags = kConvexFlagComputeHull;
    CookingParams params = getCookingParams();
    params.targetPlatform = bigEndian ? 1 : 0;
    setCookingParams(params);
    CookingBuffer buffer(4096, nullptr);
    if (cookConvexMesh(description, buffer)) {
        const std::vector<uint8_t> bytes = convexChunkFuzzBytes(buffer);
        seeds.add(name, bytes.data(), bytes.size());
    }
}

// A cube (no support map) and a 48-point ball (all on the hull, with a support map), each byte order.
void convexChunkFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<Vector3> cube;
    for (int i = 0; i < 8; ++i) {
        cube.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 0.5f : -0.5f});
    }
    std::vector<Vector3> ball;
    std::mt19937 random(102);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    while (ball.size() < 48) {
        Vector3 p{normal(random), normal(random), normal(random)};
        if (p.lengthSquared() > 1e-3f) {
            p.normalize();
            ball.push_back(p);
        }
    }
    convexChunkFuzzCookSeed(seeds, "cube-native", cube, false);
    convexChunkFuzzCookSeed(seeds, "cube-swapped", cube, true);
    convexChunkFuzzCookSeed(seeds, "ball-native", ball, false);
    convexChunkFuzzCookSeed(seeds, "ball-swapped", ball, true);
}

void convexChunkFuzzSupport(const ConvexMesh& mesh) {
    static const Vector3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0},
                                         {0, 0, 1}, {0, 0, -1}, {1, 1, 1}, {-1, 1, -1}};
    for (const Vector3& d : directions) {
        if (mesh.supportMap != nullptr && mesh.supportMap->supportVertex(d) >= mesh.hull.vertexCount) {
            __builtin_trap();
        }
        const uint32_t polygon = mesh.hull.findSupportFeature(d, nullptr, nullptr);
        if (mesh.hull.polygonCount > 0 && polygon >= mesh.hull.polygonCount) {
            __builtin_trap();
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_convexChunkOutput, &g_convexChunkAllocator, &error);
    initPhysicsCooking(&g_convexChunkAllocator, &g_convexChunkOutput);
    setSecondaryAllocator(&g_convexChunkScratch);
    fuzzWriteSeedsWhenAsked(convexChunkFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    CookingBuffer buffer(static_cast<uint32_t>(size), size != 0 ? data : nullptr);
    buffer.seek(0);
    g_convexChunkScratch.bound = 8 * size + 4096;
    ConvexMeshBuilder mesh;
    const bool loaded = loadCookedConvexMesh(mesh, buffer);
    g_convexChunkScratch.bound = ~size_t{0};
    if (!loaded) {
        if (mesh.hull.loadedBlock != nullptr || mesh.hull.vertexCount != 0 ||
            mesh.valencies.loadedBlock != nullptr || mesh.supportMap != nullptr ||
            mesh.collisionModel.tree() != nullptr) {
            __builtin_trap();
        }
        return 0;
    }
    convexChunkFuzzSupport(mesh);
    CookingBuffer written(4096, nullptr);
    if (!mesh.writeCooked(written, false)) {
        __builtin_trap();
    }
    const std::vector<uint8_t> bytes = convexChunkFuzzBytes(written);
    CookingBuffer reader(static_cast<uint32_t>(bytes.size()), bytes.data());
    reader.seek(0);
    ConvexMesh again;
    if (!loadCookedConvexMesh(again, reader)) {
        __builtin_trap();
    }
    return 0;
}
