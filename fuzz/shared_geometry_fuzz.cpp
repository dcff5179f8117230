// libFuzzer entry point for the SDK root's shared geometry entry points: the first byte picks
// createTriangleMesh (a MESH stream), createConvexMesh (a CVXM stream), createClothMesh (a CLTH stream) or
// createHullMeshFromMemory (a saved skeleton block), and the rest is the stream or block.
// Property: nothing is read or written out of bounds and no single allocation exceeds eight times the input
// (plus a fixed slack); a refused input gives null, registers nothing and leaves no block behind; an
// object that loads is listed once, answers its array accessors and its debugger upload (every triangle
// corner read through its index list) or its exported triangles (every index below its point count),
// and its release frees every block it took.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/GrowableWriteBuffer.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "support/PhysicsByteStream.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

// The C heap, counting the blocks it holds and trapping on a request past the bound.
class SharedGeometryFuzzAllocator final : public PhysicsAllocator {
public:
    void* allocate(size_t size, int32_t) override {
        if (size > bound) {
            __builtin_trap();
        }
        ++live;
        return std::malloc(size == 0 ? 1 : size);
    }
    void* reallocate(void* pointer, size_t size) override {
        if (size > bound) {
            __builtin_trap();
        }
        live += pointer == nullptr ? 1 : 0;
        return std::realloc(pointer, size == 0 ? 1 : size);
    }
    void free(void* pointer) override {
        live -= pointer != nullptr ? 1 : 0;
        std::free(pointer);
    }
    size_t bound = ~size_t{0};
    std::atomic<int64_t> live{0};
};

SharedGeometryFuzzAllocator g_geometryFuzzAllocator;
PhysicsFuzzOutput g_geometryFuzzOutput;
SdkRoot* g_geometryFuzzRoot = nullptr;

enum SharedGeometryFuzzEntry : uint8_t {
    kGeometryFuzzTriangleMesh = 0,
    kGeometryFuzzConvexMesh = 1,
    kGeometryFuzzClothMesh = 2,
    kGeometryFuzzHullMemory = 3,
    kGeometryFuzzEntryCount = 4,
};

void* geometryFuzzLowLevelAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void geometryFuzzLowLevelFree(void* block) {
    std::free(block);
}

// ---- seeds ----

void geometryFuzzAddSeed(FuzzSeeds& seeds, const char* name, uint8_t entry,
                         const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> seed{entry};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.add(name, seed.data(), seed.size());
}

void geometryFuzzWriteSeeds(FuzzSeeds& seeds) {
    const Vector3 quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const uint32_t quadTriangles[6] = {0, 2, 1, 0, 3, 2};
    std::vector<Vector3> cube;
    for (int i = 0; i < 8; ++i) {
        cube.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    }
    PhysicsFuzzAllocator allocator;
    if (!initPhysicsCooking(&allocator, &g_geometryFuzzOutput)) {
        return;
    }
    MeshDescription mesh;
    mesh.vertexCount = 4;
    mesh.triangleCount = 2;
    mesh.pointStride = 12;
    mesh.triangleStride = 12;
    mesh.points = quad;
    mesh.triangles = quadTriangles;
    PhysicsByteStream meshStream;
    if (cookTriangleMesh(mesh, meshStream)) {
        geometryFuzzAddSeed(seeds, "quad-mesh", kGeometryFuzzTriangleMesh, meshStream.bytes);
    }
    MeshDescription hull;
    hull.vertexCount = 8;
    hull.pointStride = 12;
    hull.points = cube.data();
    hull.flags = kConvexFlagComputeHull;
    PhysicsByteStream hullStream;
    if (cookConvexMesh(hull, hullStream)) {
        geometryFuzzAddSeed(seeds, "cube-hull", kGeometryFuzzConvexMesh, hullStream.bytes);
    }
    ClothMeshDescription cloth;
    cloth.vertexCount = 4;
    cloth.positionStride = 12;
    cloth.positions = quad;
    cloth.triangleCount = 2;
    cloth.triangleStride = 12;
    cloth.triangles = quadTriangles;
    PhysicsByteStream clothStream;
    if (cookClothMesh(cloth, clothStream)) {
        geometryFuzzAddSeed(seeds, "quad-cloth", kGeometryFuzzClothMesh, clothStream.bytes);
    }
    closePhysicsCooking();
    SkeletonMesh skeleton;
    SimpleTriangleMeshDescriptor tetrahedron;
    const uint32_t faces[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    tetrahedron.vertexCount = 4;
    tetrahedron.triangleCount = 4;
    tetrahedron.vertexStride = 12;
    tetrahedron.triangleStride = 12;
    tetrahedron.vertices = corners;
    tetrahedron.triangles = faces;
    if (skeleton.build(tetrahedron) != 0) {
        std::vector<uint8_t> block(skeleton.savedSize());
        if (skeleton.save(block.data(), static_cast<uint32_t>(block.size())) == block.size()) {
            geometryFuzzAddSeed(seeds, "tetrahedron-hull", kGeometryFuzzHullMemory, block);
        }
    }
}

// ---- queries on what loaded ----

// Every corner the upload reads lies in the vertex array: the upload reads them all.
void geometryFuzzUpload(uint32_t triangleCount, const void* indices, uint32_t vertexCount,
                        const void* vertices) {
    const auto* index = static_cast<const uint32_t*>(indices);
    for (uint32_t i = 0; i < 3 * triangleCount; ++i) {
        if (index[i] >= vertexCount) {
            __builtin_trap();
        }
    }
    GrowableWriteBuffer upload;
    if (buildMeshUpload(upload, triangleCount, index, static_cast<const Vector3*>(vertices))) {
        uint32_t bytes = 0;
        std::memcpy(&bytes, upload.data(), 4);
        if (bytes != 4 + kMeshUploadTriangleBytes * triangleCount || upload.used() != bytes) {
            __builtin_trap();
        }
    }
}

void geometryFuzzQueryTriangleMesh(PhysicsTriangleMesh& mesh) {
    geometryFuzzUpload(mesh.getCount(0, kMeshArrayTriangles), mesh.getBase(0, kMeshArrayTriangles),
                       mesh.getCount(0, kMeshArrayVertices), mesh.getBase(0, kMeshArrayVertices));
    float mass = 0.0f;
    Matrix3x3 inertia;
    Vector3 centre;
    mesh.getMassInformation(mass, inertia, centre);
}

void geometryFuzzQueryConvexMesh(PhysicsConvexMesh& mesh) {
    geometryFuzzUpload(mesh.getCount(0, 0), mesh.getBase(0, 0), mesh.getCount(0, 1), mesh.getBase(0, 1));
    float mass = 0.0f;
    Matrix3x3 inertia;
    Vector3 centre;
    mesh.getMassInformation(mass, inertia, centre);
}

void geometryFuzzQueryClothMesh(PhysicsClothMesh& mesh) {
    const ClothMeshData& data = mesh.getCore()->data();
    ClothMeshDescription described;
    data.describe(described);
    const auto* indices = static_cast<const uint32_t*>(described.triangles);
    for (uint32_t i = 0; indices != nullptr && i < 3 * described.triangleCount; ++i) {
        if (indices[i] >= described.vertexCount) {
            __builtin_trap();
        }
    }
}

void geometryFuzzQueryHullMesh(PhysicsHullMesh& mesh) {
    HullMeshDescriptor exported;
    const uint32_t triangles = mesh.exportTriangles(exported);
    const auto* indices = static_cast<const uint32_t*>(exported.triangles);
    for (uint32_t i = 0; indices != nullptr && i < 3 * triangles; ++i) {
        if (indices[i] >= exported.pointCount) {
            __builtin_trap();
        }
    }
}

// Creates through the entry point, queries what loaded and releases it; the count of objects still listed
// afterwards (0 unless a refused input was listed or a release failed).
uint32_t geometryFuzzRun(uint8_t entry, const uint8_t* data, size_t size) {
    PhysicsByteStream stream;
    stream.bytes.assign(data, data + size);
    SdkRoot& root = *g_geometryFuzzRoot;
    switch (entry) {
    case kGeometryFuzzTriangleMesh:
        if (PhysicsTriangleMesh* mesh = root.createTriangleMesh(stream)) {
            geometryFuzzQueryTriangleMesh(*mesh);
            root.releaseTriangleMesh(mesh);
        }
        return root.getTriangleMeshCount();
    case kGeometryFuzzConvexMesh:
        if (PhysicsConvexMesh* mesh = root.createConvexMesh(stream)) {
            geometryFuzzQueryConvexMesh(*mesh);
            root.releaseConvexMesh(mesh);
        }
        return root.getConvexMeshCount();
    case kGeometryFuzzClothMesh:
        if (PhysicsClothMesh* mesh = root.createClothMesh(stream)) {
            geometryFuzzQueryClothMesh(*mesh);
            root.releaseClothMesh(mesh);
        }
        return root.getClothMeshCount();
    default:
        if (PhysicsHullMesh* mesh = root.createHullMeshFromMemory(data, static_cast<uint32_t>(size))) {
            geometryFuzzQueryHullMesh(*mesh);
            root.releaseHullMesh(mesh);
        }
        return root.getHullMeshCount();
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    fuzzWriteSeedsWhenAsked(geometryFuzzWriteSeeds);
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &geometryFuzzLowLevelAllocate;
    layer.free = &geometryFuzzLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    g_geometryFuzzRoot = createPhysicsSdk(kPhysicsSdkVersion, &g_geometryFuzzAllocator, &g_geometryFuzzOutput,
                                          kEngineSdkDescriptor, &code);
    if (g_geometryFuzzRoot == nullptr) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size == 0 || size > (1u << 16)) {
        return 0;
    }
    const uint8_t entry = data[0] % kGeometryFuzzEntryCount;
    const int64_t blocks = g_geometryFuzzAllocator.live.load();
    g_geometryFuzzAllocator.bound = 8 * size + 65536;
    const uint32_t listed = geometryFuzzRun(entry, data + 1, size - 1);
    g_geometryFuzzAllocator.bound = ~size_t{0};
    // A refused input listed nothing; a loaded one was released; either way no block is left.
    if (listed != 0 || g_geometryFuzzAllocator.live.load() != blocks) {
        __builtin_trap();
    }
    return 0;
}
