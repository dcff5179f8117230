// libFuzzer entry point for a cooked triangle mesh and its penetration map as the mesh shapes use them:
// the input is a 32-bit little-endian byte count, that many bytes of a MESH chunk, and then a PMAP chunk
// of the same mesh (or nothing). The mesh is read by TriangleMesh::loadCookedTriangleMesh and the map
// attached by attachPenetrationMap; what loads becomes a static mesh shape of a stepped scene, with a
// sphere, a capsule and a second shape of the same mesh falling onto it, and then answers rays cast down
// through its bounds.
// Property: a damaged mesh or map is refused (no shape is made of a refused mesh, a refused map leaves the
// mesh without one); nothing is read or written out of bounds while the scene steps its sphere, capsule
// and mesh-mesh contacts or while the rays run; every hit names a stored triangle of the mesh and, with a
// remap table, that triangle's remapped face.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_meshShapeFuzzAllocator;
PhysicsFuzzOutput g_meshShapeFuzzOutput;
SdkRoot* g_meshShapeFuzzRoot = nullptr;

constexpr uint32_t kMeshShapeFuzzSteps = 3;
constexpr uint32_t kMeshShapeFuzzRays = 5;

void* meshShapeFuzzLowLevelAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
void meshShapeFuzzLowLevelFree(void* block) {
    physicsFree(block);
}

std::vector<uint8_t> meshShapeFuzzBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

// A closed box with its map at resolution 8, the same box without a map, and a flat grid without one.
void meshShapeFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<Vector3> box;
    for (int i = 0; i < 8; ++i) {
        box.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 1.0f : -1.0f});
    }
    const std::vector<uint32_t> boxTriangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    std::vector<Vector3> grid;
    std::vector<uint32_t> gridTriangles;
    const uint32_t side = 6;
    for (uint32_t z = 0; z <= side; ++z) {
        for (uint32_t x = 0; x <= side; ++x) {
            grid.push_back(Vector3{static_cast<float>(x) - 3.0f, 0.0f, static_cast<float>(z) - 3.0f});
        }
    }
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            gridTriangles.insert(gridTriangles.end(), {a, c, b, b, c, d});
        }
    }
    const auto cook = [&seeds](const char* name, const std::vector<Vector3>& vertices,
                               const std::vector<uint32_t>& triangles, uint32_t mapResolution) {
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(vertices.size());
        description.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        description.pointStride = 12;
        description.triangleStride = 12;
        description.points = vertices.data();
        description.triangles = triangles.data();
        CookingBuffer buffer(4096, nullptr);
        if (!cookTriangleMesh(description, buffer)) {
            return;
        }
        const std::vector<uint8_t> mesh = meshShapeFuzzBytes(buffer);
        std::vector<uint8_t> input(4);
        const auto count = static_cast<uint32_t>(mesh.size());
        std::memcpy(input.data(), &count, 4);
        input.insert(input.end(), mesh.begin(), mesh.end());
        if (mapResolution != 0) {
            CookingBuffer reader(count, mesh.data());
            reader.seek(0);
            TriangleMesh loaded;
            CookedMemoryBlock block;
            if (loaded.loadCookedTriangleMesh(reader) &&
                cookToMemory(block, &loaded, mapResolution, nullptr)) {
                const auto* map = static_cast<const uint8_t*>(block.data);
                input.insert(input.end(), map, map + block.size);
                releaseCookedMemory(block);
            }
        }
        seeds.add(name, input.data(), input.size());
    };
    cook("box-with-map", box, boxTriangles, 8);
    cook("box", box, boxTriangles, 0);
    cook("grid", grid, gridTriangles, 0);
}

class MeshShapeFuzzScene {
public:
    explicit MeshShapeFuzzScene(SceneCore* scene) : m_scene(scene) {}
    ~MeshShapeFuzzScene() {
        for (ShapeCore* shape : m_shapes) {
            ActorCore* owner = shape->getOwner();
            shape->release();
            shape->~ShapeCore();
            physicsFree(shape);
            if (owner != nullptr && owner->isStatic()) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
    }
    ShapeCore* add(ShapeCreationRecord& record, const Vector3* bodyAt) {
        if (bodyAt != nullptr) {
            BodyCoreDescriptor body;
            body.globalPosition = *bodyAt;
            body.wakeCounter = 0.4f;
            body.inverseMass = 1.0f;
            body.inverseInertia.set(2.0f, 2.0f, 2.0f);
            body.maxAngularVelocitySq = 49.0f;
            body.solverIterationCount = 4;
            record.body = m_scene->createBody(body);
            if (record.body == nullptr) {
                return nullptr;
            }
        }
        auto* shape = static_cast<ShapeCore*>(m_scene->createShape(record));
        if (shape != nullptr) {
            m_shapes.push_back(shape);
        }
        return shape;
    }

private:
    SceneCore* m_scene;
    std::vector<ShapeCore*> m_shapes;
};

// Rays straight down through the mesh's bounds: every hit names a stored triangle and its face.
void meshShapeFuzzRays(TriangleMeshShape& shape) {
    const MinMaxBox& box = shape.getMeshData()->bounds();
    const TriangleMeshData& data = shape.meshData();
    for (uint32_t i = 0; i < kMeshShapeFuzzRays; ++i) {
        const float f = (static_cast<float>(i) + 0.5f) / static_cast<float>(kMeshShapeFuzzRays);
        const float x = box.minimum.x + (box.maximum.x - box.minimum.x) * f;
        const float z = box.minimum.z + (box.maximum.z - box.minimum.z) * (1.0f - f);
        const float top = box.maximum.y + 1.0f;
        const float reach = top - box.minimum.y + 1.0f;
        if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(top) || !std::isfinite(reach)) {
            return;
        }
        RaycastHit hit;
        if (!shape.raycast(Ray{Vector3{x, top, z}, Vector3{0.0f, -1.0f, 0.0f}}, reach,
                           kHitFaceNormal | kHitMaterial, hit, (i & 1) != 0)) {
            continue;
        }
        if (hit.meshTriangleIndex >= data.triangleCount ||
            (data.faceRemap != nullptr && hit.faceIndex != data.faceRemap[hit.meshTriangleIndex])) {
            __builtin_trap();
        }
    }
}

void meshShapeFuzzRun(TriangleMesh& mesh, SdkScene& scene) {
    SceneCore* core = scene.getLowLevelScene();
    MeshShapeFuzzScene shapes(core);
    ShapeCreationRecord ground;
    ground.kind = kShapeTriangleMesh;
    ground.triangleMesh = &mesh;
    auto* meshShape = static_cast<TriangleMeshShape*>(shapes.add(ground, nullptr));
    if (meshShape == nullptr) {
        return;
    }
    const MinMaxBox& box = mesh.bounds();
    Vector3 above;
    box.centerInto(above);
    above.y = box.maximum.y + 0.2f;
    if (!std::isfinite(above.x) || !std::isfinite(above.y) || !std::isfinite(above.z)) {
        return;
    }
    ShapeCreationRecord sphere;
    sphere.kind = kShapeSphere;
    sphere.radius = 0.5f;
    shapes.add(sphere, &above);
    ShapeCreationRecord capsule;
    capsule.kind = kShapeCapsule;
    capsule.radius = 0.3f;
    capsule.halfHeight = 0.4f;
    const Vector3 besides{above.x + 0.7f, above.y, above.z};
    shapes.add(capsule, &besides);
    ShapeCreationRecord second = ground;
    const Vector3 sunk{above.x + 0.3f, box.maximum.y, above.z - 0.2f};
    shapes.add(second, &sunk);
    for (uint32_t i = 0; i < kMeshShapeFuzzSteps; ++i) {
        scene.simulate(1.0f / 60.0f);
        scene.completeStep(kStepStatusFinished, true, nullptr);
    }
    meshShapeFuzzRays(*meshShape);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &meshShapeFuzzLowLevelAllocate;
    layer.free = &meshShapeFuzzLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    g_meshShapeFuzzRoot = createPhysicsSdk(kPhysicsSdkVersion, &g_meshShapeFuzzAllocator,
                                           &g_meshShapeFuzzOutput, kEngineSdkDescriptor, &code);
    if (g_meshShapeFuzzRoot == nullptr ||
        !initPhysicsCooking(&g_meshShapeFuzzAllocator, &g_meshShapeFuzzOutput)) {
        __builtin_trap();
    }
    fuzzWriteSeedsWhenAsked(meshShapeFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 4 || size > (1u << 16)) {
        return 0;
    }
    uint32_t meshBytes = 0;
    std::memcpy(&meshBytes, data, 4);
    if (meshBytes > size - 4) {
        return 0;
    }
    CookingBuffer buffer(meshBytes, meshBytes != 0 ? data + 4 : nullptr);
    buffer.seek(0);
    TriangleMesh mesh;
    if (!mesh.loadCookedTriangleMesh(buffer)) {
        return 0;
    }
    const size_t mapBytes = size - 4 - meshBytes;
    if (mapBytes != 0) {
        const bool attached =
            mesh.attachPenetrationMap(static_cast<uint32_t>(mapBytes), data + 4 + meshBytes);
        if (attached != mesh.hasPenetrationMap()) {
            __builtin_trap();
        }
    }
    SceneDescriptor descriptor;
    SdkScene* scene = g_meshShapeFuzzRoot->createScene(descriptor);
    if (scene == nullptr) {
        __builtin_trap();
    }
    meshShapeFuzzRun(mesh, *scene);
    g_meshShapeFuzzRoot->releaseScene(scene);
    return 0;
}
