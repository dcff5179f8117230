// libFuzzer entry point for the mesh collision model's readers: the input is a KVO section (the compact
// tree of any of the four variants) followed by an HBM section (the leaf and triangle-order tables), read
// from a CookingBuffer holding exactly the input. Property: a damaged input is refused with no tree or
// table kept, nothing is read or written out of bounds, no allocation exceeds twice what the input could
// describe, and a model that loads answers one closest-hit ray through the mesh ray collider over a
// mesh with as many triangles as its tables name, every node walk staying inside the node array.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_meshModelAllocator;
PhysicsFuzzOutput g_meshModelOutput;
PhysicsFuzzBoundedScratch g_meshModelScratch;

struct MeshModelFuzzMesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    MeshView view;
};

// A grid of quads, two triangles each, on the plane y = 0 around the origin.
void meshModelFuzzMakeGrid(MeshModelFuzzMesh& mesh, uint32_t triangleCount) {
    const uint32_t quads = (triangleCount + 1) / 2;
    const uint32_t side = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(quads)))) + 1;
    mesh.vertices.clear();
    mesh.triangles.clear();
    for (uint32_t z = 0; z <= side; ++z)
        for (uint32_t x = 0; x <= side; ++x)
            mesh.vertices.push_back(Vector3{x - side * 0.5f, 0.0f, z - side * 0.5f});
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t quad = t / 2;
        const uint32_t a = (quad / side) * (side + 1) + quad % side;
        const uint32_t b = a + 1, c = a + side + 1, d = c + 1;
        if (t % 2 == 0) {
            mesh.triangles.insert(mesh.triangles.end(), {a, c, b});
        } else {
            mesh.triangles.insert(mesh.triangles.end(), {b, c, d});
        }
    }
    mesh.view.triangleCount = triangleCount;
    mesh.view.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.view.triangles = mesh.triangles.data();
    mesh.view.vertices = mesh.vertices.data();
}

void meshModelFuzzWriteSeeds(FuzzSeeds& seeds) {
    static const char* const names[4][2] = {{"full-native", "full-swapped"},
                                            {"packed-full-native", "packed-full-swapped"},
                                            {"lean-native", "lean-swapped"},
                                            {"packed-lean-native", "packed-lean-swapped"}};
    MeshModelFuzzMesh mesh;
    meshModelFuzzMakeGrid(mesh, 40);
    for (int variant = 0; variant < 4; ++variant) {
        TreeBuildSettings settings;
        settings.mesh = &mesh.view;
        settings.variantLean = (variant & 2) != 0;
        settings.variantQuantised = (variant & 1) != 0;
        MeshCollisionModel model;
        if (!model.build(settings)) {
            continue;
        }
        for (bool swap : {false, true}) {
            CookingBuffer buffer(256, nullptr);
            model.writeModel(swap, buffer);
            std::vector<uint8_t> bytes(buffer.totalSize());
            buffer.contiguousCopy(bytes.data());
            seeds.add(names[variant][swap ? 1 : 0], bytes.data(), bytes.size());
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_meshModelOutput, &g_meshModelAllocator, &error);
    setSecondaryAllocator(&g_meshModelScratch);
    fuzzWriteSeedsWhenAsked(meshModelFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    static MeshModelFuzzMesh mesh;
    CookingBuffer buffer(static_cast<uint32_t>(size), size != 0 ? data : nullptr);
    buffer.seek(0);
    g_meshModelScratch.bound = 2 * size + 8192;
    MeshCollisionModel model;
    const bool loaded = model.readModel(buffer);
    g_meshModelScratch.bound = ~size_t{0};
    if (!loaded) {
        if (model.tree() != nullptr || model.firstTable() != nullptr || model.secondTable() != nullptr) {
            __builtin_trap();
        }
        return 0;
    }
    // A mesh just large enough for the tables (a model without tables gets a few triangles).
    const uint32_t triangles = model.triangleLimit() > 0 ? model.triangleLimit() : 4;
    if (triangles > (1u << 16)) {
        return 0;
    }
    if (mesh.view.triangleCount != triangles) {
        meshModelFuzzMakeGrid(mesh, triangles);
    }
    model.bindMesh(&mesh.view);
    GrowableArray hits;
    MeshRayCollider collider;
    collider.hits = &hits;
    collider.closestHitOnly = true;
    collider.maxDistance = 50.0f;
    collider.collide(Segment{Vector3{0.25f, 10.0f, 0.25f}, Vector3{0.0f, -1.0f, 0.0f}}, &model, nullptr,
                     nullptr);
    return 0;
}
