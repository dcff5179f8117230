// libFuzzer entry point for the cooked-mesh memory stream and the SDK mesh creation that reads from it. The
// first byte picks the mode: 0 the rest wrapped in a MemoryStream and handed to the SDK root's
// createTriangleMesh, 1 to createConvexMesh, 2 a list of reads (each a 32-bit size: below 64 into a
// 64-byte destination, else one whose end would pass 4 GB) from a stream wrapping the rest's second
// half. Property: nothing is read outside the wrapped bytes and the wrapped buffer is never written; a
// read the bytes cannot meet yields zeros (or, for a wrapping size, leaves the destination as it was) and
// marks the stream failed; a mesh that loads is released again and no mesh stays listed. The seeds are a
// cooked quad and a cooked cube hull.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics/sdk/MemoryStream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

enum MeshStreamFuzzMode : uint8_t {
    kMeshStreamFuzzTriangles = 0,
    kMeshStreamFuzzConvex = 1,
    kMeshStreamFuzzReads = 2,
    kMeshStreamFuzzModes = 3,
};
constexpr uint32_t kMeshStreamFuzzDestination = 64;

PhysicsFuzzBoundedAllocator g_meshStreamFuzzAllocator;
PhysicsFuzzOutput g_meshStreamFuzzOutput;
SdkRoot* g_meshStreamFuzzRoot = nullptr;

void* meshStreamFuzzLowLevelAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void meshStreamFuzzLowLevelFree(void* block) {
    std::free(block);
}

void meshStreamFuzzAddSeed(FuzzSeeds& seeds, const char* name, uint8_t mode, const MemoryStream& stream) {
    std::vector<uint8_t> seed{mode};
    seed.insert(seed.end(), stream.data(), stream.data() + stream.getSize());
    seeds.add(name, seed.data(), seed.size());
}

void meshStreamFuzzWriteSeeds(FuzzSeeds& seeds) {
    const Vector3 quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const uint16_t quadTriangles[6] = {0, 2, 1, 0, 3, 2};
    Vector3 cube[8];
    for (int i = 0; i < 8; ++i) {
        cube[i] = Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    }
    PhysicsFuzzAllocator allocator;
    if (!initPhysicsCooking(&allocator, &g_meshStreamFuzzOutput)) {
        return;
    }
    MeshDescription mesh;
    mesh.vertexCount = 4;
    mesh.triangleCount = 2;
    mesh.pointStride = 12;
    mesh.triangleStride = 6;
    mesh.points = quad;
    mesh.triangles = quadTriangles;
    mesh.flags = kMeshFlag16BitIndices;
    MemoryStream meshStream(nullptr, 0);
    if (cookTriangleMesh(mesh, meshStream)) {
        meshStreamFuzzAddSeed(seeds, "quad-mesh", kMeshStreamFuzzTriangles, meshStream);
    }
    MeshDescription hull;
    hull.vertexCount = 8;
    hull.pointStride = 12;
    hull.points = cube;
    hull.flags = kConvexFlagComputeHull;
    MemoryStream hullStream(nullptr, 0);
    if (cookConvexMesh(hull, hullStream)) {
        meshStreamFuzzAddSeed(seeds, "cube-hull", kMeshStreamFuzzConvex, hullStream);
    }
    closePhysicsCooking();
}

// The reads of mode 2, against what the wrapped bytes allow.
void meshStreamFuzzReads(const uint8_t* data, size_t size) {
    const size_t half = size / 2;
    std::vector<uint8_t> wrapped(data + half, data + size);
    const std::vector<uint8_t> original = wrapped;
    MemoryStream stream(wrapped.empty() ? nullptr : wrapped.data(), static_cast<uint32_t>(wrapped.size()));
    uint64_t position = 0;
    bool failed = false;
    for (size_t at = 0; at + 4 <= half; at += 4) {
        uint32_t word = 0;
        std::memcpy(&word, data + at, 4);
        // A wrapping size needs a cursor past 0: the read's end then lies past 4 GB.
        const bool wraps = (word & 0x80000000u) != 0 && position != 0;
        const uint32_t n = wraps ? 0xFFFFFFFFu - static_cast<uint32_t>((word & 0xFFu) % position)
                                 : word % kMeshStreamFuzzDestination;
        uint8_t destination[kMeshStreamFuzzDestination];
        std::memset(destination, 0xA5, sizeof(destination));
        stream.readBuffer(destination, n);
        const bool fits = position + n <= wrapped.size();
        if (fits) {
            if (n != 0 && std::memcmp(destination, original.data() + position, n) != 0) {
                __builtin_trap();
            }
            position += n;
        } else if (wraps) {
            for (uint8_t byte : destination) {
                if (byte != 0xA5) {
                    __builtin_trap(); // a wrapping read wrote its destination
                }
            }
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                if (destination[i] != 0) {
                    __builtin_trap(); // a short read handed out bytes
                }
            }
        }
        failed = failed || !fits;
        if (stream.getReadPosition() != position || stream.readFailed() != failed) {
            __builtin_trap();
        }
    }
    if (wrapped != original) {
        __builtin_trap(); // the caller's buffer was written
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    fuzzWriteSeedsWhenAsked(meshStreamFuzzWriteSeeds);
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &meshStreamFuzzLowLevelAllocate;
    layer.free = &meshStreamFuzzLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    g_meshStreamFuzzRoot = createPhysicsSdk(kPhysicsSdkVersion, &g_meshStreamFuzzAllocator,
                                            &g_meshStreamFuzzOutput, kEngineSdkDescriptor, &code);
    if (g_meshStreamFuzzRoot == nullptr) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size == 0 || size > (1u << 16)) {
        return 0;
    }
    const uint8_t mode = data[0] % kMeshStreamFuzzModes;
    if (mode == kMeshStreamFuzzReads) {
        meshStreamFuzzReads(data + 1, size - 1);
        return 0;
    }
    // A copy the stream wraps, so that the check below sees any write into it.
    std::vector<uint8_t> wrapped(data + 1, data + size);
    MemoryStream stream(wrapped.empty() ? nullptr : wrapped.data(), static_cast<uint32_t>(wrapped.size()));
    SdkRoot& root = *g_meshStreamFuzzRoot;
    g_meshStreamFuzzAllocator.bound = 8 * size + 65536;
    if (mode == kMeshStreamFuzzTriangles) {
        if (PhysicsTriangleMesh* mesh = root.createTriangleMesh(stream)) {
            root.releaseTriangleMesh(mesh);
        }
    } else if (PhysicsConvexMesh* mesh = root.createConvexMesh(stream)) {
        root.releaseConvexMesh(mesh);
    }
    g_meshStreamFuzzAllocator.bound = ~size_t{0};
    if (root.getTriangleMeshCount() != 0 || root.getConvexMeshCount() != 0 ||
        (!wrapped.empty() && std::memcmp(wrapped.data(), data + 1, wrapped.size()) != 0)) {
        __builtin_trap();
    }
    return 0;
}
