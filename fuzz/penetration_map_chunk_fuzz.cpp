// libFuzzer entry point for the PMAP chunk loader (PenetrationMap::build asked to load first), read from a
// CookingBuffer holding exactly the input, for a fixed closed mesh of 12 triangles. Property: a damaged
// chunk is refused with the map released, nothing is read or written out of bounds, the grid words are
// allocated only for a resolution of 2 to 256 the input's side bits can cover; a map that loads keys every
// point with a triangle of the mesh (or none), answers the direction query in every cell whose lowest
// corner is not deep outside, and saves itself as a chunk that loads back to the same words.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"

#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_pmapChunkAllocator;
PhysicsFuzzOutput g_pmapChunkOutput;
PhysicsFuzzBoundedScratch g_pmapChunkScratch;

// A box of 2 x 1 x 0.5 inside bounds widened by two vertices no triangle uses.
struct PmapChunkFuzzMesh {
    PmapChunkFuzzMesh() {
        for (int i = 0; i < 8; ++i) {
            vertices.push_back(
                Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.25f : -0.25f});
        }
        vertices.push_back(Vector3{-1.3f, -0.8f, -0.6f});
        vertices.push_back(Vector3{1.4f, 0.7f, 0.5f});
        const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const auto& f : faces) {
            triangles.insert(triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
        }
        view.triangleCount = 12;
        view.vertexCount = static_cast<uint32_t>(vertices.size());
        view.triangles = triangles.data();
        view.vertices = vertices.data();
    }
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    MeshView view;
};

PmapChunkFuzzMesh& pmapChunkFuzzMesh() {
    static PmapChunkFuzzMesh mesh;
    return mesh;
}

std::vector<uint8_t> pmapChunkFuzzBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

// The mesh's map at resolutions 2, 8 and 33 (coordinates of 5 and 6 bits); the chunk has one byte order.
void pmapChunkFuzzWriteSeeds(FuzzSeeds& seeds) {
    static const char* const names[3] = {"box-2", "box-8", "box-33"};
    const uint32_t resolutions[3] = {2, 8, 33};
    for (int i = 0; i < 3; ++i) {
        PenetrationMap map;
        CookingBuffer buffer(4096, nullptr);
        if (map.build(&pmapChunkFuzzMesh().view, resolutions[i], nullptr, &buffer, false,
                      &g_pmapChunkOutput)) {
            const std::vector<uint8_t> bytes = pmapChunkFuzzBytes(buffer);
            seeds.add(names[i], bytes.data(), bytes.size());
        }
    }
}

void pmapChunkFuzzQuery(const PenetrationMap& map) {
    const uint32_t n = map.n;
    for (uint32_t i = 0; i < map.nCubed; ++i) {
        const uint32_t t = map.words[i] & kPmapTriangleMask;
        if (t != kPmapNoTriangle && t >= pmapChunkFuzzMesh().view.triangleCount) {
            __builtin_trap();
        }
    }
    const uint32_t step = n > 8 ? n / 8 : 1;
    for (uint32_t k = 0; k + 1 < n; k += step) {
        for (uint32_t j = 0; j + 1 < n; j += step) {
            for (uint32_t i = 0; i + 1 < n; i += step) {
                if (PenetrationMap::isDeepOutside(map.wordAt(i, j, k))) {
                    continue;
                }
                Vector3 centre = map.pointAt(i, j, k);
                centre.addInPlace(
                    Vector3{map.cellSize.x * 0.5f, map.cellSize.y * 0.5f, map.cellSize.z * 0.5f});
                Vector3 out;
                map.queryDirection(i, j, k, centre, out, nullptr, nullptr);
            }
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_pmapChunkOutput, &g_pmapChunkAllocator, &error);
    setSecondaryAllocator(&g_pmapChunkScratch);
    fuzzWriteSeedsWhenAsked(pmapChunkFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    CookingBuffer buffer(static_cast<uint32_t>(size), size != 0 ? data : nullptr);
    buffer.seek(0);
    // Scratch holds the load's own copies: at most a byte per grid point, which the side bits bound.
    g_pmapChunkScratch.bound = 64 * size + 4096;
    PenetrationMap map;
    const bool loaded = map.build(&pmapChunkFuzzMesh().view, 8, nullptr, &buffer, true, &g_pmapChunkOutput);
    g_pmapChunkScratch.bound = ~size_t{0};
    if (!loaded) {
        if (map.words != nullptr) {
            __builtin_trap();
        }
        return 0;
    }
    if (map.nCubed > 8 * uint64_t(size)) {
        __builtin_trap();
    }
    pmapChunkFuzzQuery(map);
    CookingBuffer written(4096, nullptr);
    if (!map.save(nullptr, &written)) {
        __builtin_trap();
    }
    const std::vector<uint8_t> bytes = pmapChunkFuzzBytes(written);
    CookingBuffer reader(static_cast<uint32_t>(bytes.size()), bytes.data());
    reader.seek(0);
    PenetrationMap again;
    if (!again.build(&pmapChunkFuzzMesh().view, 8, nullptr, &reader, true, &g_pmapChunkOutput) ||
        std::memcmp(again.words, map.words, 4 * map.nCubed) != 0) {
        __builtin_trap();
    }
    return 0;
}
