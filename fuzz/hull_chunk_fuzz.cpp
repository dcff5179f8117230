// libFuzzer entry point for the convex hull's CVHL sub-chunk reader, read from a CookingBuffer holding
// exactly the input. Property: a damaged input is refused with the hull left empty, nothing is read or
// written out of bounds, no allocation exceeds five times the input (plus the reader's fixed slack); a
// hull that loads answers the point test and the support queries along the axes and along every edge
// normal, and writes itself back as a sub-chunk that loads again and then writes the same bytes.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/HullTestClouds.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_hullChunkAllocator;
PhysicsFuzzOutput g_hullChunkOutput;
PhysicsFuzzBoundedScratch g_hullChunkScratch;

std::vector<uint8_t> hullChunkFuzzBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

// A cooked hull of the points: computed, merged into polygons, with its centroid.
bool hullChunkFuzzCook(ConvexHullData& hull, const std::vector<Vector3>& points) {
    HullRequest request;
    request.vertexCount = static_cast<uint32_t>(points.size());
    request.vertices = points.data();
    request.maxVertices = 64;
    HullResult result;
    if (computeConvexHull(request, result) != 0) {
        return false;
    }
    hull.vertexCount = result.outputVertexCount;
    hull.vertices =
        static_cast<Vector3*>(allocateScratch(sizeof(Vector3) * hull.vertexCount, kHullVerticesFlags));
    std::memcpy(hull.vertices, result.outputVertices, sizeof(Vector3) * hull.vertexCount);
    hull.triangleCount = result.faceCount;
    hull.triangles = static_cast<uint32_t*>(allocateScratch(4 * result.indexCount, kHullTrianglesFlags));
    std::memcpy(hull.triangles, result.indices, 4 * result.indexCount);
    releaseHullResult(result);
    ConvexHullCooker cooker(&hull);
    return cooker.buildPolygons() && hull.computeCentroid(hull.centroid);
}

void hullChunkFuzzWriteSeeds(FuzzSeeds& seeds) {
    static const char* const names[2][2][2] = {
        {{"cube-codes-native", "cube-codes-swapped"}, {"cube-floats-native", "cube-floats-swapped"}},
        {{"cloud-codes-native", "cloud-codes-swapped"}, {"cloud-floats-native", "cloud-floats-swapped"}}};
    std::vector<Vector3> clouds[2];
    for (int i = 0; i < 8; ++i) {
        clouds[0].push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    }
    std::mt19937 random(1701);
    clouds[1] = hullTestRandomCloud(random, 0, 40);
    for (int c = 0; c < 2; ++c) {
        for (int raw = 0; raw < 2; ++raw) {
            for (int swap = 0; swap < 2; ++swap) {
                ConvexHullData hull;
                if (!hullChunkFuzzCook(hull, clouds[c])) {
                    continue;
                }
                ConvexHullCooker cooker(&hull);
                cooker.rawNormals = static_cast<uint16_t>(raw);
                CookingBuffer buffer(256, nullptr);
                if (cooker.writeHullChunk(buffer, swap != 0)) {
                    const std::vector<uint8_t> bytes = hullChunkFuzzBytes(buffer);
                    seeds.add(names[c][raw][swap], bytes.data(), bytes.size());
                }
            }
        }
    }
}

void hullChunkFuzzQuery(const ConvexHullData& hull) {
    static const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    hull.containsPoint(hull.centroid);
    for (const Vector3& axis : axes) {
        bool isEdge = false;
        const uint32_t p = hull.findSupportFeature(axis, nullptr, &isEdge);
        if (hull.polygonCount > 0 && p >= hull.polygonCount) {
            __builtin_trap();
        }
        hull.findExtremePolygon(axis, nullptr);
    }
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        hull.findSupportFeature(hull.edgeNormals[e], nullptr, nullptr);
    }
}

// Writes the hull with float normals (so nothing is lost) and reads the bytes into a fresh hull.
std::vector<uint8_t> hullChunkFuzzRewrite(ConvexHullData& hull, ConvexHullData& again) {
    ConvexHullCooker cooker(&hull);
    cooker.rawNormals = 1;
    CookingBuffer buffer(256, nullptr);
    if (!cooker.writeHullChunk(buffer, false)) {
        __builtin_trap();
    }
    std::vector<uint8_t> bytes = hullChunkFuzzBytes(buffer);
    CookingBuffer reader(static_cast<uint32_t>(bytes.size()), bytes.data());
    reader.seek(0);
    if (!again.readHullChunk(reader)) {
        __builtin_trap();
    }
    return bytes;
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_hullChunkOutput, &g_hullChunkAllocator, &error);
    setSecondaryAllocator(&g_hullChunkScratch);
    fuzzWriteSeedsWhenAsked(hullChunkFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    CookingBuffer buffer(static_cast<uint32_t>(size), size != 0 ? data : nullptr);
    buffer.seek(0);
    g_hullChunkScratch.bound = 5 * size + 4096;
    ConvexHullData hull;
    const bool loaded = hull.readHullChunk(buffer);
    g_hullChunkScratch.bound = ~size_t{0};
    if (!loaded) {
        if (hull.loadedBlock != nullptr || hull.vertexCount != 0 || hull.polygonCount != 0) {
            __builtin_trap();
        }
        return 0;
    }
    hullChunkFuzzQuery(hull);
    ConvexHullData first;
    const std::vector<uint8_t> written = hullChunkFuzzRewrite(hull, first);
    ConvexHullData second;
    if (hullChunkFuzzRewrite(first, second) != written) {
        __builtin_trap();
    }
    return 0;
}
