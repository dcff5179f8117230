#pragma once
// The two mesh shape kinds: the convex mesh shape (kind 5) and the triangle mesh shape (kind 6). Each places
// a shared, reference-counted cooked mesh (PhysicsConvexMesh, PhysicsTriangleMesh; SharedGeometry.h) on an
// actor and holds one reference on it from creation to release; the shape never frees the mesh, whose
// owner releases it once no shape holds it. Their sizes are the mesh's, fixed for the shape's life. The
// triangle mesh adds box queries of its triangles and one checked setting (the mesh parameter, the lock
// only: no argument check, no debugger call, no change bit).

#include "physics-sdk/objects/ShapeObject.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsConvexMesh;
class PhysicsTriangleMesh;
namespace api {
struct ShapeCoreRecord;
} // namespace api

// Shape flag that a triangle mesh takes with a warning (code 206) at creation, and keeps.
inline constexpr uint32_t kTriangleMeshWarnedShapeFlag = 0x100;
// Allocation tags of the two kinds' shape objects.
inline constexpr int32_t kPhysicsTagConvexShape = 57;
inline constexpr int32_t kPhysicsTagTriangleMeshShape = 58;
// The debugger type code both kinds announce themselves with, and the group of their mesh attachment.
inline constexpr uint32_t kShapeDebugTypeMesh = 0;
inline constexpr uint32_t kShapeDebugGroupMesh = 1;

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

// ---- the kinds ----

class ConvexShapeImpl final : public ShapeImpl<PhysicsConvexShape> {
public:
    ConvexShapeImpl();
    // Gives back the shape's hold on its mesh while the core is still of this kind.
    ~ConvexShapeImpl() override;
    void writeDescriptor(ConvexShapeDescriptor& out) const override;
    uint32_t getMeshFlags() const override { return core->getMeshFlags(); }
    PhysicsConvexMesh* getMesh() const override;
    // The mesh's unit-density mass information moved to the local pose; false for a mesh without one.
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;
    ConvexMesh* convexMesh() const override;
};

class TriangleMeshShapeImpl final : public ShapeImpl<PhysicsTriangleMeshShape> {
public:
    TriangleMeshShapeImpl();
    // Gives back the shape's hold on its mesh whenever the core exists.
    ~TriangleMeshShapeImpl() override;
    void writeDescriptor(TriangleMeshShapeDescriptor& out) const override;
    uint32_t getMeshFlags() const override { return core->getMeshFlags(); }
    PhysicsTriangleMesh* getMesh() const override;
    bool meshQuery(uint32_t triangle, Vector3 (&corners)[3], Vector3* edgeNormals, uint32_t* edgeFlags,
                   bool worldSpace, bool useRotation) const override;
    void setMeshParameter(uint32_t value) override;
    uint32_t getMeshParameter() const override { return core->getMeshParameter(); }
    bool overlapBoxTriangles(MinMaxBox box, uint32_t flags, TriangleIndexCollector& collector) override;
    bool overlapBoxTriangleIndices(MinMaxBox box, uint32_t flags, uint32_t& count,
                                   const uint32_t*& indices) override;
    uint32_t getMeshMode() const override { return core->getMeshMode(); }
    // As the convex kind; false for a mesh without mass information (the actor's mass computation fails).
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;
    // The character controllers' view of the kind.
    bool overlapTriangles(const MinMaxBox& box, uint32_t option, uint32_t& count,
                          const uint32_t*& indices) override;
    void triangle(TriangleVertices& world, float* edgeTriangle, uint32_t& flags, uint32_t index, uint32_t a,
                  uint32_t b) const override;
    TriangleMesh* triangleMesh() const override;
};

// The mesh kinds' part of the actor core's shape factory. fillMeshShapeRecord puts the descriptor's mesh
// (its SDK-side data, the object itself, flags and mode) into the core record: false for a kind that is
// not a mesh kind or a descriptor without a mesh. The construction takes the shape's hold on the mesh
// (null for another kind or a failed allocation); the initialisation attaches the core, puts the shape
// under the owner, reads the descriptor and warns about shape flag 0x100 on a triangle mesh (null when
// the object is not a mesh shape). The release destroys and frees a mesh shape object (false for another
// kind, which is left alone).
bool fillMeshShapeRecord(const ShapeDescriptor& descriptor, api::ShapeCoreRecord& record);
ShapeObject* constructMeshShape(const ShapeDescriptor& descriptor);
PhysicsShape* initialiseMeshShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                  ShapeCoreInterface* core, ShapeOwnerActor* owner);
bool releaseMeshShape(PhysicsShape* shape);

} // namespace vireo::physicssdk
