#pragma once
// The cloth tests' scene: the SDK root of SdkSceneFixture with cooking started, a scene made through the
// root whose scene core gets a cloth registry, cloth meshes cooked from grids of the tests' own vertices
// (a vertical or a horizontal sheet), cloths made from descriptors through the registry, and static
// shapes of every kind (sphere, box, capsule, convex hull, triangle mesh, heightfield) put into the scene
// core. Teardown releases the cloths, then the shapes, the meshes and the scene.

#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace vireo::physicssdk {

inline constexpr float kClothTestStep = 1.0f / 60.0f;
inline constexpr float kClothTestGravity = -9.81f;

// A grid of (columns + 1) x (rows + 1) vertices, two triangles per cell.
struct ClothTestGrid {
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> vertexFlags;

    uint32_t vertex(uint32_t column, uint32_t row) const { return row * (columns + 1) + column; }
};

// A vertical sheet in the x-y plane hanging down from its top row at height top.
inline ClothTestGrid clothVerticalGrid(uint32_t columns, uint32_t rows, float spacing, float top) {
    ClothTestGrid grid;
    grid.columns = columns;
    grid.rows = rows;
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            grid.vertices.push_back(Vector3{float(c) * spacing, top - float(r) * spacing, 0.0f});
        }
    }
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t a = grid.vertex(c, r), b = a + 1, d = grid.vertex(c, r + 1), e = d + 1;
            grid.triangles.insert(grid.triangles.end(), {a, d, b, b, d, e});
        }
    }
    return grid;
}

// A horizontal sheet centred on (cx, height, cz), normals up.
inline ClothTestGrid clothFlatGrid(uint32_t columns, uint32_t rows, float spacing, const Vector3& centre) {
    ClothTestGrid grid;
    grid.columns = columns;
    grid.rows = rows;
    const float x0 = centre.x - 0.5f * float(columns) * spacing;
    const float z0 = centre.z - 0.5f * float(rows) * spacing;
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            grid.vertices.push_back(Vector3{x0 + float(c) * spacing, centre.y, z0 + float(r) * spacing});
        }
    }
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t a = grid.vertex(c, r), b = a + 1, d = grid.vertex(c, r + 1), e = d + 1;
            grid.triangles.insert(grid.triangles.end(), {a, d, b, b, d, e});
        }
    }
    return grid;
}

class ClothTestScene : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    void TearDown() override {
        registries.clear();
        releaseShapes();
        if (m_root != nullptr) {
            m_root->release();
            m_root = nullptr;
        }
        clothMeshes.clear();
        triangleMeshes.clear();
        for (auto& hull : hulls) {
            hull->releaseData();
        }
        hulls.clear();
        heightfields.clear();
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }

    // The scene core of a new scene with the gravity, and its cloth registry.
    SceneClothRegistry* makeClothScene(float gravity = kClothTestGravity) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, gravity, 0.0f);
        SdkScene* scene = createScene(descriptor);
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr) {
            return nullptr;
        }
        sceneCore = scene->getLowLevelScene();
        registries.push_back(std::make_unique<SceneClothRegistry>(sceneCore));
        return registries.back().get();
    }

    // The grid cooked as a cloth mesh (with per-vertex flags when the grid has them); null when cooking
    // refuses it.
    ClothMeshData* cookClothMesh(const ClothTestGrid& grid, uint32_t meshFlags = 0) {
        ClothMeshDescription d;
        d.kind = kClothPrimitiveTriangles;
        d.vertexCount = uint32_t(grid.vertices.size());
        d.positionStride = sizeof(Vector3);
        d.positions = grid.vertices.data();
        d.triangleCount = uint32_t(grid.triangles.size() / 3);
        d.triangleStride = 12;
        d.triangles = grid.triangles.data();
        d.flags = meshFlags;
        if (!grid.vertexFlags.empty()) {
            d.vertexFlags = grid.vertexFlags.data();
            d.vertexFlagStride = 4;
        }
        auto mesh = std::make_unique<ClothMeshData>();
        if (!mesh->cook(d)) {
            return nullptr;
        }
        mesh->flags |= meshFlags;
        clothMeshes.push_back(std::move(mesh));
        return clothMeshes.back().get();
    }

    // A cloth of the mesh with the test's settings on top of the defaults.
    static CoreCloth* makeCloth(SceneClothRegistry* registry, const ClothMeshData* mesh,
                                const std::function<void(CoreClothDescriptor&)>& adjust = nullptr) {
        CoreClothDescriptor descriptor;
        descriptor.clothMesh = mesh;
        descriptor.thickness = 0.02f;
        descriptor.sleepLinearVelocity = 0.0f;
        descriptor.wakeUpCounter = 1.0e6f;
        if (adjust) {
            adjust(descriptor);
        }
        return registry->createCloth(descriptor);
    }
    static void stepCloths(SceneClothRegistry* registry, uint32_t steps, float dt = kClothTestStep) {
        for (uint32_t i = 0; i < steps; ++i) {
            registry->step(dt);
        }
    }

    // ---- static shapes of the scene core ----
    ShapeCore* addStaticShape(ShapeCreationRecord record) {
        return keepShape(sceneCore->createShape(record));
    }
    ShapeCore* addStaticSphere(const Vector3& position, float radius) {
        ShapeCreationRecord r;
        r.kind = kShapeSphere;
        r.localPosition = position;
        r.radius = radius;
        return addStaticShape(r);
    }
    ShapeCore* addStaticCapsule(const Vector3& position, float radius, float halfHeight,
                                const Quaternion& turn = Quaternion{0, 0, 0, 1}) {
        ShapeCreationRecord r;
        r.kind = kShapeCapsule;
        r.localPosition = position;
        r.localOrientation = turn;
        r.radius = radius;
        r.halfHeight = halfHeight;
        return addStaticShape(r);
    }
    ShapeCore* addStaticConvex(const Vector3& position, const std::vector<Vector3>& points) {
        MeshDescription description;
        description.vertexCount = uint32_t(points.size());
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookConvexMesh(description, cooked));
        hulls.push_back(std::make_unique<ConvexMeshCore>());
        hulls.back()->userObject = hulls.back().get();
        EXPECT_TRUE(hulls.back()->load(cooked));
        ShapeCreationRecord r;
        r.kind = kShapeConvex;
        r.localPosition = position;
        r.convexMesh = hulls.back().get();
        return addStaticShape(r);
    }
    ShapeCore* addStaticMesh(const std::vector<Vector3>& vertices, const std::vector<uint32_t>& triangles) {
        MeshDescription description;
        description.vertexCount = uint32_t(vertices.size());
        description.triangleCount = uint32_t(triangles.size() / 3);
        description.pointStride = 12;
        description.triangleStride = 12;
        description.points = vertices.data();
        description.triangles = triangles.data();
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookTriangleMesh(description, cooked));
        triangleMeshes.push_back(std::make_unique<TriangleMesh>());
        EXPECT_TRUE(triangleMeshes.back()->loadCookedTriangleMesh(cooked));
        ShapeCreationRecord r;
        r.kind = kShapeTriangleMesh;
        r.triangleMesh = triangleMeshes.back().get();
        return addStaticShape(r);
    }
    // A flat heightfield of lines x lines samples of the height (in units of 0.01) at the position.
    ShapeCore* addStaticHeightfield(const Vector3& position, uint32_t lines, int16_t height) {
        heightfieldSamples.emplace_back();
        std::vector<HeightfieldSample>& samples = heightfieldSamples.back();
        for (uint32_t i = 0; i < lines * lines; ++i) {
            samples.push_back(HeightfieldSample{height, 0, 0});
        }
        HeightFieldDescriptor descriptor;
        descriptor.rowCount = lines;
        descriptor.columnCount = lines;
        descriptor.sampleStride = sizeof(HeightfieldSample);
        descriptor.samples = samples.data();
        heightfields.push_back(std::make_unique<HeightFieldData>());
        EXPECT_TRUE(heightfields.back()->load(descriptor, samples.size() * sizeof(HeightfieldSample)));
        ShapeCreationRecord r;
        r.kind = kShapeHeightfield;
        r.heightField = heightfields.back().get();
        r.heightScale = 0.01f;
        r.holeMaterial = 127;
        r.localPosition = position;
        return addStaticShape(r);
    }

    SceneCore* sceneCore = nullptr;
    std::vector<std::unique_ptr<SceneClothRegistry>> registries;
    std::vector<std::unique_ptr<ClothMeshData>> clothMeshes;
    std::vector<std::unique_ptr<TriangleMesh>> triangleMeshes;
    std::vector<std::unique_ptr<ConvexMeshCore>> hulls;
    std::vector<std::vector<HeightfieldSample>> heightfieldSamples;
    std::vector<std::unique_ptr<HeightFieldData>> heightfields;
};

} // namespace vireo::physicssdk
