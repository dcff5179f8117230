#pragma once
// Cooked hulls and meshes for the tests of the convex and mesh kernels: a fixture that starts cooking and the
// low-level layer over counting allocators, cooks point clouds into hulls and triangle lists into meshes
// through the cookers and reads them back through the loaders, and makes the low-level shape records and
// shape poses the kernels are called with. A recording sink keeps every contact reported.

#include "LowLevelTestLayer.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

struct RecordedContact {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

class RecordingContactSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        contacts.push_back({point, normal, separation, featureA, featureB});
    }
    std::vector<RecordedContact> contacts;
};

// A low-level shape record of a kind over a geometry record, outside any scene.
struct KernelTestShape {
    ShapeRecord record{nullptr, 0};
    ConvexGeometry convex;
    TriangleMeshGeometry mesh;
};

inline Quaternion convexTestQuaternion(double x, double y, double z, double w) {
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion{float(x / n), float(y / n), float(z / n), float(w / n)};
}
inline Quaternion convexTestRandomRotation(std::mt19937& random) {
    std::normal_distribution<double> g(0.0, 1.0);
    return convexTestQuaternion(g(random), g(random), g(random), g(random));
}
// The rotation by angle about the unit axis.
inline Quaternion convexTestAxisAngle(const Vector3& axis, double angle) {
    const double s = std::sin(angle / 2);
    return convexTestQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}
inline Quaternion convexTestMultiply(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    a.multiplyInto(out, b);
    return out;
}

inline ShapePose convexTestPose(const Quaternion& rotation, const Vector3& position) {
    ShapePose pose;
    pose.rotation.fromQuaternion(rotation);
    pose.position = position;
    pose.orientation = rotation;
    pose.bodyRotation = pose.rotation;
    pose.bodyPosition = position;
    pose.bodyOrientation = rotation;
    return pose;
}

// The corners of a box of half extents h about the origin.
inline std::vector<Vector3> convexTestBoxCorners(float hx, float hy, float hz) {
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(Vector3{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz});
    }
    return out;
}

class ConvexKernelFixture : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    void TearDown() override {
        m_hulls.clear();
        m_meshes.clear();
        m_built.clear();
        closePhysicsCooking();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
        LowLevelLayerFixture::TearDown();
    }

    // The hull of the points, cooked and read back.
    ConvexHullData& cookHull(const std::vector<Vector3>& points) {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(points.size());
        d.pointStride = sizeof(Vector3);
        d.points = points.data();
        d.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookConvexMesh(d, cooked));
        m_hulls.push_back(std::make_unique<ConvexMesh>());
        EXPECT_TRUE(loadCookedConvexMesh(*m_hulls.back(), cooked));
        return m_hulls.back()->hull;
    }
    // The mesh of the triangles, cooked and read back.
    TriangleMeshData& cookMesh(const std::vector<Vector3>& vertices, const std::vector<uint32_t>& triangles) {
        MeshDescription d;
        d.vertexCount = static_cast<uint32_t>(vertices.size());
        d.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        d.pointStride = 12;
        d.triangleStride = 12;
        d.points = vertices.data();
        d.triangles = triangles.data();
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookTriangleMesh(d, cooked));
        m_meshes.push_back(std::make_unique<TriangleMesh>());
        EXPECT_TRUE(m_meshes.back()->loadCookedTriangleMesh(cooked));
        return m_meshes.back()->data();
    }

    // The mesh of the triangles built in memory without cooking (for meshes too large to cook in a test):
    // the triangles as given, one group and one polygon id for all, no active edges, and a collision model
    // over them.
    TriangleMeshData& buildMesh(const std::vector<Vector3>& vertices,
                                const std::vector<uint32_t>& triangles) {
        m_built.push_back(std::make_unique<TriangleMeshData>());
        TriangleMeshData& data = *m_built.back();
        const uint32_t count = static_cast<uint32_t>(triangles.size() / 3);
        std::copy(vertices.begin(), vertices.end(),
                  data.allocateVertices(static_cast<uint32_t>(vertices.size())));
        std::copy(triangles.begin(), triangles.end(), data.allocateTriangles(count));
        data.triangleGroupIds =
            static_cast<uint16_t*>(physicsAllocate(size_t{count} * 2, kPhysicsTagMeshTriangles));
        data.triangleRegionIds = static_cast<uint8_t*>(physicsAllocate(count, kPhysicsTagMeshTriangles));
        std::fill(data.triangleGroupIds, data.triangleGroupIds + count, uint16_t{0});
        std::fill(data.triangleRegionIds, data.triangleRegionIds + count, uint8_t{0});
        data.triangleFlags = static_cast<uint8_t*>(physicsAllocate(count, kPhysicsTagMeshTriangles));
        std::fill(data.triangleFlags, data.triangleFlags + count, uint8_t{0});
        data.triangleGroupCount = 1;
        data.triangleRegionCount = 1;
        data.meshView.triangleCount = count;
        data.meshView.vertexCount = data.vertexCount;
        bindMeshView(data.meshView, data.triangles, data.vertices);
        void* memory = allocateScratch(sizeof(MeshCollisionModel), kMeshDataModelFlags);
        data.collisionModel = new (memory) MeshCollisionModel();
        EXPECT_TRUE(data.collisionModel->buildForMesh(&data.meshView, false));
        return data;
    }

    static void makeConvexShape(KernelTestShape& shape, const ConvexHullData& hull) {
        ASSERT_TRUE(makeConvexGeometry(shape.convex, hull));
        shape.record.kind = kShapeKindConvex;
        shape.record.cooked = &shape.convex.bounds;
    }
    static void makeMeshShape(KernelTestShape& shape, const TriangleMeshData& mesh) {
        ASSERT_TRUE(makeTriangleMeshGeometry(shape.mesh, mesh));
        shape.record.kind = kShapeKindTriangleMesh;
        shape.record.cooked = &shape.mesh.bounds;
    }
    static void makeBoxShape(KernelTestShape& shape, float hx, float hy, float hz) {
        shape.record.kind = kShapeKindBox;
        shape.record.halfExtents[0] = hx;
        shape.record.halfExtents[1] = hy;
        shape.record.halfExtents[2] = hz;
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    std::vector<std::unique_ptr<ConvexMesh>> m_hulls;
    std::vector<std::unique_ptr<TriangleMesh>> m_meshes;
    std::vector<std::unique_ptr<TriangleMeshData>> m_built;
};

// side x side unit quads on y = 0 from the origin along +x and +z, two triangles each, normals up.
inline void convexTestGrid(uint32_t side, float cell, std::vector<Vector3>& vertices,
                           std::vector<uint32_t>& triangles) {
    vertices.clear();
    triangles.clear();
    for (uint32_t z = 0; z <= side; ++z) {
        for (uint32_t x = 0; x <= side; ++x) {
            vertices.push_back(Vector3{cell * x, 0.0f, cell * z});
        }
    }
    for (uint32_t z = 0; z < side; ++z) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    }
}

} // namespace vireo::physicssdk::lowleveltest
