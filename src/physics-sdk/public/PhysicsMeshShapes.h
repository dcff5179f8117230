#pragma once
// The two mesh shape kinds as the SDK's users see them: the descriptors and interfaces of the convex mesh
// shape (kind 5) and the triangle mesh shape (kind 6), each over a shared cooked mesh (PhysicsConvexMesh,
// PhysicsTriangleMesh) the shape holds one reference on. The object layer's MeshShapes.h implements them.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsConvexMesh;
class PhysicsTriangleMesh;
class TriangleIndexCollector;

// ---- descriptors ----

class ConvexShapeDescriptor final : public ShapeDescriptor {
public:
    ConvexShapeDescriptor() : ShapeDescriptor(kShapeConvex) {}
    ConvexShapeDescriptor(const ConvexShapeDescriptor&) = default;
    void setToDefault() override;
    // A mesh, then the common checks; meshFlags are not checked.
    bool isValid() const override;
    PhysicsConvexMesh* mesh = nullptr;
    uint32_t meshFlags = 0;
};

class TriangleMeshShapeDescriptor final : public ShapeDescriptor {
public:
    TriangleMeshShapeDescriptor() : ShapeDescriptor(kShapeTriangleMesh) {}
    TriangleMeshShapeDescriptor(const TriangleMeshShapeDescriptor&) = default;
    void setToDefault() override;
    // A mesh, then the common checks; meshFlags and meshMode are not checked.
    bool isValid() const override;
    PhysicsTriangleMesh* mesh = nullptr;
    uint32_t meshFlags = 0;
    uint32_t meshMode = 0;
};

// ---- interfaces ----

class PhysicsConvexShape : public PhysicsShape {
public:
    // The mesh object and meshFlags, then the common fields.
    virtual void writeDescriptor(ConvexShapeDescriptor& out) const = 0;
    virtual uint32_t getMeshFlags() const = 0;
    virtual PhysicsConvexMesh* getMesh() const = 0;
};

class PhysicsTriangleMeshShape : public PhysicsShape {
public:
    // The mesh object, meshFlags and meshMode, then the common fields.
    virtual void writeDescriptor(TriangleMeshShapeDescriptor& out) const = 0;
    virtual uint32_t getMeshFlags() const = 0;
    virtual PhysicsTriangleMesh* getMesh() const = 0;
    // The stored triangle's corners (world space and rotation as the flags choose) with its edge normals
    // and flags when asked; false past the triangles.
    virtual bool meshQuery(uint32_t triangle, Vector3 (&corners)[3], Vector3* edgeNormals,
                           uint32_t* edgeFlags, bool worldSpace, bool useRotation) const = 0;
    virtual void setMeshParameter(uint32_t value) = 0;
    virtual uint32_t getMeshParameter() const = 0;
    // The triangles that overlap the world box, handed to the collector in batches; the core's answer.
    virtual bool overlapBoxTriangles(MinMaxBox box, uint32_t flags, TriangleIndexCollector& collector) = 0;
    // True with the count and the scene's shared index buffer (valid until the next such call on any
    // shape of the scene); false with 0 and null when the query finds nothing.
    virtual bool overlapBoxTriangleIndices(MinMaxBox box, uint32_t flags, uint32_t& count,
                                           const uint32_t*& indices) = 0;
    virtual uint32_t getMeshMode() const = 0;
};

} // namespace vireo::physicssdk
