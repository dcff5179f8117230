#pragma once
// The four primitive shape kinds: plane, sphere, box and capsule. Each is a shape object (ShapeImpl over
// the kind's interface) adding its size setters (checked: the lock only, no argument check), getters, a
// world query, writeDescriptor, unit-density mass properties and its debugger parameters. The plane is
// kept in the core as its normal and negated distance; the debugger sees that form.

#include "physics-sdk/objects/ShapeObject.h"

#include <cstdint>

namespace vireo::physicssdk {

// Debugger type codes of the shape reports.
inline constexpr uint32_t kShapeDebugTypePlane = 2;
inline constexpr uint32_t kShapeDebugTypeBox = 3;
inline constexpr uint32_t kShapeDebugTypeSphere = 4;
inline constexpr uint32_t kShapeDebugTypeCapsule = 5;

class PlaneShapeImpl final : public ShapeImpl<PhysicsPlaneShape> {
public:
    PlaneShapeImpl();
    void setPlane(const Vector3& normal, float d) override;
    Plane getPlane() const override;
    void writeDescriptor(PlaneShapeDescriptor& out) const override;
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;
};

class SphereShapeImpl final : public ShapeImpl<PhysicsSphereShape> {
public:
    SphereShapeImpl();
    void setRadius(float radius) override;
    float getRadius() const override { return core->getRadius(); }
    void getWorldSphere(Sphere& out) const override { core->getWorldSphere(out); }
    void writeDescriptor(SphereShapeDescriptor& out) const override;
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;
    void worldSphere(Vector3& centre, float& radius) const override;
};

class BoxShapeImpl final : public ShapeImpl<PhysicsBoxShape> {
public:
    BoxShapeImpl();
    void setDimensions(const Vector3& halfExtents) override;
    void getDimensions(Vector3& out) const override { core->getDimensions(out); }
    void getWorldOBB(OrientedBox& out) const override;
    void writeDescriptor(BoxShapeDescriptor& out) const override;
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;
    void worldBox(OrientedBox& out) const override { getWorldOBB(out); }
    void setBoxDimensions(const Vector3& halfExtents) override { setDimensions(halfExtents); }
};

class CapsuleShapeImpl final : public ShapeImpl<PhysicsCapsuleShape> {
public:
    CapsuleShapeImpl();
    void setDimensions(float radius, float height) override;
    void setRadius(float radius) override;
    float getRadius() const override { return core->getRadius(); }
    void setHeight(float height) override;
    float getHeight() const override { return core->getHeight(); }
    void getWorldCapsule(Capsule& out) const override { core->getWorldCapsule(out); }
    void writeDescriptor(CapsuleShapeDescriptor& out) const override;
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;
    void worldCapsule(Vector3& start, Vector3& end, float& radius) const override;
    void setCapsuleRadius(float radius) override { setRadius(radius); }
    void setCapsuleHeight(float height) override { setHeight(height); }
};

// Creates the shape object of a primitive descriptor over its core, as the actor core does: allocates
// it with the kind's tag and constructs it (announcing it to the debugger), attaches the core, puts it
// under the owner and initialises it from the descriptor; the descriptor's swept mesh (which the core
// holds) counts the shape's hold. Null, with a report, for a descriptor that is
// not a valid primitive one (code 1), a null core (code 1) or when the allocation fails (code 3).
// A checked descriptor's shape: constructed, then initialised over the core for the owner. Null (code 1)
// for an invalid descriptor, no core or a kind that is not primitive.
PhysicsShape* createPrimitiveShape(const ShapeDescriptor& descriptor, ShapeCoreInterface* core,
                                   ShapeOwnerActor* owner);
// The two halves of creation as the actor core's shape factory runs them around making the core: the
// kind's object allocated with its tag and constructed (null for a kind that is not primitive or when the
// allocation fails), then given its core and owner and initialised from the descriptor (null when the
// object is not a primitive shape).
ShapeObject* constructPrimitiveShape(int32_t kind);
PhysicsShape* initialisePrimitiveShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                       ShapeCoreInterface* core, ShapeOwnerActor* owner);
// The shape's common part (null for null).
ShapeObject* shapeObjectOf(PhysicsShape* shape);
// Destroys a shape made by createPrimitiveShape and frees its memory; the core stays (its owner releases
// it).
void releasePrimitiveShape(PhysicsShape* shape);

} // namespace vireo::physicssdk
