#pragma once
// The triangle mesh shape tests' scene: the stepped scene core of SceneStepTestScene with cooking started,
// meshes cooked from the tests' own vertices and triangles (with a height axis when asked), loaded back as
// the shapes' shared TriangleMesh, optionally with a penetration map; mesh shapes made in the least scene
// (for shape-level tests) or through the stepped scene's createShape; and double-precision brute-force
// geometry the tests compare against.

#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/PenetrationMap.h"
#include "physics-sdk/scenecore/SceneStepTestScene.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"
#include "support/PhysicsByteStream.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace vireo::physicssdk::geometrytest {

struct DoubleVector {
    double x, y, z;
};
inline DoubleVector toDouble(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline DoubleVector operator-(DoubleVector a, DoubleVector b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline DoubleVector operator+(DoubleVector a, DoubleVector b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline DoubleVector operator*(DoubleVector a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dotD(DoubleVector a, DoubleVector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline DoubleVector crossD(DoubleVector a, DoubleVector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The distance along the ray to the triangle, when the ray meets it (one-sided: only a triangle whose
// front, right-handed face looks at the ray).
inline std::optional<double> rayMeetsTriangleD(DoubleVector origin, DoubleVector direction, DoubleVector a,
                                               DoubleVector b, DoubleVector c, bool bothSides) {
    const DoubleVector n = crossD(b - a, c - a);
    const double facing = dotD(n, direction);
    if (facing == 0.0 || (!bothSides && facing > 0.0)) {
        return std::nullopt;
    }
    const double t = dotD(n, a - origin) / facing;
    if (t < 0.0) {
        return std::nullopt;
    }
    const DoubleVector p = origin + direction * t;
    const DoubleVector edges[3] = {b - a, c - b, a - c};
    const DoubleVector corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        if (dotD(crossD(edges[k], p - corners[k]), n) < 0.0) {
            return std::nullopt;
        }
    }
    return t;
}

// The stored triangle's corners through the shape's pose, in double precision.
inline void worldCornersD(TriangleMeshShape& shape, uint32_t triangle, DoubleVector (&out)[3]) {
    const TriangleMeshData& data = shape.meshData();
    const Matrix3x4& pose = *shape.getGlobalPose();
    for (int k = 0; k < 3; ++k) {
        Vector3 p;
        pose.transformPointInto(data.vertices[data.triangles[3 * triangle + k]], p);
        out[k] = toDouble(p);
    }
}

class MeshShapeTestScene : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&allocator, &stream));
    }
    void TearDown() override {
        releaseStepScene();
        shapes.clear();
        meshes.clear();
        closePhysicsCooking();
        SceneStepTestScene::TearDown();
    }

    struct MeshDeleter {
        void operator()(TriangleMesh* mesh) const { delete mesh; }
    };

    // The cooked and reloaded mesh of the input; null when cooking or loading fails.
    TriangleMesh* cookMesh(const MeshCookingInput& input, uint32_t heightAxis = kHeightAxisNone,
                           uint32_t mapResolution = 0) {
        MeshDescription description = input.description();
        description.heightAxis = heightAxis;
        if (heightAxis != kHeightAxisNone) {
            description.heightLimit = -1.0f;
        }
        PhysicsByteStream cooked;
        if (!cookTriangleMesh(description, cooked)) {
            return nullptr;
        }
        std::unique_ptr<TriangleMesh, MeshDeleter> mesh(new TriangleMesh());
        if (!mesh->loadCookedTriangleMesh(cooked)) {
            return nullptr;
        }
        if (mapResolution != 0) {
            CookedMemoryBlock block;
            if (!cookToMemory(block, mesh.get(), mapResolution, nullptr) ||
                !mesh->attachPenetrationMap(block.size, block.data)) {
                releaseCookedMemory(block);
                return nullptr;
            }
            releaseCookedMemory(block);
        }
        meshes.push_back(std::move(mesh));
        return meshes.back().get();
    }
    static ShapeCreationRecord meshRecord(TriangleMesh* mesh, const Vector3& position = Vector3{0, 0, 0},
                                          const Quaternion& turn = Quaternion{0, 0, 0, 1},
                                          uint32_t flags = 0) {
        ShapeCreationRecord record;
        record.kind = kShapeTriangleMesh;
        record.triangleMesh = mesh;
        record.meshFlags = flags;
        record.localPosition = position;
        record.localOrientation = turn;
        record.materialIndex = 3;
        return record;
    }
    // A mesh shape of the least scene, without an owner.
    TriangleMeshShape* meshShape(TriangleMesh* mesh, const Vector3& position = Vector3{0, 0, 0},
                                 const Quaternion& turn = Quaternion{0, 0, 0, 1}, uint32_t flags = 0) {
        return makeShape<TriangleMeshShape>(meshRecord(mesh, position, turn, flags), nullptr);
    }
    // A static mesh shape of the stepped scene.
    TriangleMeshShape* staticMeshShape(TriangleMesh* mesh, const Vector3& position = Vector3{0, 0, 0},
                                       uint32_t flags = 0) {
        ShapeCreationRecord record = meshRecord(mesh, position, Quaternion{0, 0, 0, 1}, flags);
        record.skinWidth = shapeSkinWidth;
        auto* shape = static_cast<TriangleMeshShape*>(stepScene->createShape(record));
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }
    std::vector<std::unique_ptr<TriangleMesh, MeshDeleter>> meshes;
};

// A square of side 2 at height 0 in x, z from 0 to 2: two triangles with normals up.
inline MeshCookingInput meshTestQuad() {
    MeshCookingInput quad;
    quad.vertices = {Vector3{0, 0, 0}, Vector3{2, 0, 0}, Vector3{0, 0, 2}, Vector3{2, 0, 2}};
    quad.triangles = {0, 2, 1, 1, 2, 3};
    return quad;
}

} // namespace vireo::physicssdk::geometrytest
