// libFuzzer entry point for the convex mesh core's load of a CVXM stream (ConvexMeshCore::load), read from a
// CookingBuffer holding exactly the input. Property: a refused stream leaves the core unloaded with nothing
// kept (no hull, support map or low-level geometry) and nothing read or written out of bounds; a core that
// loads answers its support queries without leaving the hull: projectOnAxis on the axes and diagonals at a
// turned pose gives an interval within the scan of the placed vertices (equal to it for a convex hull; a
// damaged but well-formed stream may hold vertices its planes do not bound, where a climb can stop early),
// and the hill climb from every vertex ends on a vertex of the hull.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/ConvexMeshCore.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_coreAllocator;
PhysicsFuzzOutput g_coreOutput;
PhysicsFuzzBoundedScratch g_coreScratch;
ContactWorkspace* g_coreWorkspace = nullptr;

void* coreFuzzLowLevelAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void coreFuzzLowLevelFree(void* block) {
    std::free(block);
}
void coreFuzzLowLevelLog(int32_t, const char*) {}

// The workspace goes at exit, so that the leak check sees only what an input left.
void coreFuzzRelease() {
    delete g_coreWorkspace;
    g_coreWorkspace = nullptr;
}

void coreFuzzCookSeed(FuzzSeeds& seeds, const char* name, const std::vector<Vector3>& points,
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
        std::vector<uint8_t> bytes(buffer.totalSize());
        buffer.contiguousCopy(bytes.data());
        seeds.add(name, bytes.data(), bytes.size());
    }
}

// A box (no support map) and a 40-point ball (with one), each byte order.
void coreFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<Vector3> box;
    for (int i = 0; i < 8; ++i) {
        box.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 2.0f : -2.0f});
    }
    std::vector<Vector3> ball;
    std::mt19937 random(28107);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    while (ball.size() < 40) {
        Vector3 p{normal(random), normal(random), normal(random)};
        if (p.lengthSquared() > 1e-3f) {
            p.normalize();
            ball.push_back(p);
        }
    }
    coreFuzzCookSeed(seeds, "box-native", box, false);
    coreFuzzCookSeed(seeds, "box-swapped", box, true);
    coreFuzzCookSeed(seeds, "ball-native", ball, false);
    coreFuzzCookSeed(seeds, "ball-swapped", ball, true);
}

float coreFuzzDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void coreFuzzQueries(const ConvexMeshCore& core) {
    const ConvexHullData& hull = core.hull();
    float extent = 1.0f;
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        extent = std::fmax(extent, std::fabs(hull.vertices[v].x) + std::fabs(hull.vertices[v].y) +
                                       std::fabs(hull.vertices[v].z));
    }
    Matrix3x4 pose;
    // A quarter turn about z, then a shift.
    pose.rotation.setElements(0, -1, 0, 1, 0, 0, 0, 0, 1);
    pose.translation.set(1.0f, -2.0f, 3.0f);
    static const Vector3 axes[] = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.57735f, 0.57735f, 0.57735f}, {-0.57735f, 0.57735f, -0.57735f}};
    for (const Vector3& axis : axes) {
        float minimum = 0.0f, maximum = 0.0f;
        core.projectOnAxis(*g_coreWorkspace, minimum, maximum, axis, pose);
        float low = 3.4e38f, high = -3.4e38f;
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            Vector3 world;
            pose.transformPointInto(hull.vertices[v], world);
            low = std::fmin(low, coreFuzzDot(world, axis));
            high = std::fmax(high, coreFuzzDot(world, axis));
        }
        const float tolerance = 1e-4f * (extent + 10.0f);
        if (!(minimum <= maximum) || minimum < low - tolerance || maximum > high + tolerance) {
            __builtin_trap();
        }
    }
    std::vector<uint32_t> stamps(hull.vertexCount, 0);
    const Vector3 direction{0.3f, -0.8f, 0.52f};
    for (uint32_t start = 0; start < hull.vertexCount; ++start) {
        uint32_t vertex = start;
        if (!hullHillClimb(vertex, direction, hull.vertices, &core.cooked().valencies, start + 1,
                           stamps.data()) ||
            vertex >= hull.vertexCount) {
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
    createPhysicsServices(kPhysicsServicesVersion, &g_coreOutput, &g_coreAllocator, &error);
    initPhysicsCooking(&g_coreAllocator, &g_coreOutput);
    setSecondaryAllocator(&g_coreScratch);
    LowLevelLayerDescriptor layer;
    layer.allocate = &coreFuzzLowLevelAllocate;
    layer.free = &coreFuzzLowLevelFree;
    layer.log = &coreFuzzLowLevelLog;
    initializeLowLevelLayer(layer);
    fuzzWriteSeedsWhenAsked(coreFuzzWriteSeeds);
    g_coreWorkspace = new ContactWorkspace();
    std::atexit(&coreFuzzRelease);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    CookingBuffer buffer(static_cast<uint32_t>(size), size != 0 ? data : nullptr);
    buffer.seek(0);
    g_coreScratch.bound = 8 * size + 4096;
    ConvexMeshCore core;
    const bool loaded = core.load(buffer);
    g_coreScratch.bound = ~size_t{0};
    if (!loaded) {
        if (core.isLoaded() || core.lowLevelGeometry() != nullptr || core.hull().vertexCount != 0 ||
            core.hull().loadedBlock != nullptr || core.cooked().supportMap != nullptr) {
            __builtin_trap();
        }
        return 0;
    }
    coreFuzzQueries(core);
    return 0;
}
