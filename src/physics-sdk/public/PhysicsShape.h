#pragma once
// The shape interface of the SDK's object layer: the shape kinds, the shape descriptors (the common
// ShapeDescriptor and the four primitive kinds' descriptors), the PhysicsShape interface common to every
// kind and the primitive kinds' interfaces. A shape is one allocation: the kind's interface part first,
// the common ShapeObject part (ShapeObject.h) second; the common part's address is the shape's identity at
// the remote debugger link.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/primitives/WorldShapes.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/simulation/RaycastHit.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsActor;
class ShapeCoreInterface;
class TriangleMesh;
class ConvexMesh;

// ShapeKind (the descriptor's type and PhysicsShape::getType): kShapePlane ... kShapeHeightfield of
// scenecore/ShapeTypes.h.
// The descriptor check accepts types below this one (8 and 9 make no shape object).
inline constexpr int32_t kShapeKindLimit = 10;

// The one negative float marking a descriptor value as not given (the SDK's default is taken).
inline constexpr float kShapeValueUnset = -1.0f;
// Collision groups index 32 x 32 pair tables.
inline constexpr uint32_t kShapeGroupLimit = 32;
// A material index no material has.
inline constexpr uint16_t kShapeMaterialIndexNone = 0xFFFF;
// The flag word of a new descriptor.
inline constexpr uint32_t kShapeDefaultFlags = 0x120008;
// Any of these bits makes the shape a trigger.
inline constexpr uint32_t kShapeTriggerBits = 0x7;
// Kept in the core's second flag word and changed without the scene write lock.
inline constexpr uint32_t kShapeFlagSecondWord = 0x4000;

// A reference-counted mesh used for the continuous collision of a fast body's shape: the SDK root's hull
// mesh (HullAndClothMeshes.h), which the shapes know by this name. The shapes count their holds; the SDK
// root creates and releases the mesh.
class PhysicsHullMesh;
using SweptCollisionMesh = PhysicsHullMesh;
class SkeletonMesh;
// What a shape core keeps of the mesh it holds.
struct SweptMeshInternal {
    PhysicsHullMesh* application = nullptr;
    // The edge and triangle data swept collision moves (null for a mesh the root did not build).
    SkeletonMesh* skeleton = nullptr;
};

// The shapes' own ray record.
using PhysicsRay = Ray;

// A shape ray test's answer: the raycast result every shape kind and the scene's raycasts fill.
using ShapeRaycastHit = RaycastHit;

// ---- descriptors ----

// Virtual operations in this order: destructor, setToDefault, isValid. A kind's isValid checks its own
// fields first and then the common ones.
class ShapeDescriptor {
public:
    explicit ShapeDescriptor(int32_t kind) : type(kind) { setCommonDefaults(); }
    virtual ~ShapeDescriptor() = default;
    virtual void setToDefault() { setCommonDefaults(); }
    // The pose finite, group below 32, type below 10 (signed), material index not 0xFFFF and the contact
    // tolerance unset or at least 0.
    virtual bool isValid() const;

    int32_t type;
    Matrix3x4 localPose;
    uint32_t flags;
    uint16_t group;
    uint16_t materialIndex;
    SweptCollisionMesh* sweptMesh;
    float density;
    float mass;
    float contactTolerance;
    void* userData;
    const char* name;
    uint32_t filterMask[4];
    uint32_t auxiliaryWord;

protected:
    ShapeDescriptor(const ShapeDescriptor&) = default;
    ShapeDescriptor& operator=(const ShapeDescriptor&) = default;

private:
    void setCommonDefaults();
};

class PlaneShapeDescriptor final : public ShapeDescriptor {
public:
    PlaneShapeDescriptor() : ShapeDescriptor(kShapePlane) {}
    PlaneShapeDescriptor(const PlaneShapeDescriptor&) = default;
    void setToDefault() override;
    // The normal and d finite (the normal's length is not checked).
    bool isValid() const override;
    Vector3 normal{0.0f, 1.0f, 0.0f};
    float d = 0.0f;
};

class SphereShapeDescriptor final : public ShapeDescriptor {
public:
    SphereShapeDescriptor() : ShapeDescriptor(kShapeSphere) {}
    SphereShapeDescriptor(const SphereShapeDescriptor&) = default;
    void setToDefault() override;
    bool isValid() const override; // radius finite and above 0
    float radius = 1.0f;
};

class BoxShapeDescriptor final : public ShapeDescriptor {
public:
    BoxShapeDescriptor() : ShapeDescriptor(kShapeBox) {}
    BoxShapeDescriptor(const BoxShapeDescriptor&) = default;
    void setToDefault() override;
    bool isValid() const override;        // each half extent finite and at least 0
    Vector3 dimensions{0.0f, 0.0f, 0.0f}; // half extents
};

// A capsule along the local y axis; height is the distance between the centres of its end spheres.
class CapsuleShapeDescriptor final : public ShapeDescriptor {
public:
    CapsuleShapeDescriptor() : ShapeDescriptor(kShapeCapsule) {}
    CapsuleShapeDescriptor(const CapsuleShapeDescriptor&) = default;
    void setToDefault() override;
    bool isValid() const override; // radius and height finite and above 0
    float radius = 1.0f;
    float height = 1.0f;
    uint32_t capsuleFlags = 0;
};

// ---- interfaces ----

// The operations every kind shares. Setters are checked operations under the scene write lock; getters
// and queries take no lock.
class PhysicsShape {
public:
    virtual ~PhysicsShape() = default;
    virtual PhysicsActor* getActor() const = 0;
    virtual void setGroup(uint16_t group) = 0; // groups above 31 refused with code 1
    virtual uint16_t getGroup() const = 0;
    virtual void getWorldBounds(MinMaxBox& out) const = 0;
    virtual void setFlag(uint32_t flag, bool value) = 0;
    virtual uint32_t readFlag(uint32_t flag) const = 0;
    virtual void setLocalPose(const Matrix3x4& pose) = 0;
    virtual void setLocalPosition(const Vector3& position) = 0;
    virtual void setLocalOrientation(const Matrix3x3& orientation) = 0;
    virtual void getLocalPose(Matrix3x4& out) const = 0;
    virtual void getLocalPosition(Vector3& out) const = 0;
    virtual void getLocalOrientation(Matrix3x3& out) const = 0;
    virtual void setWorldPose(const Matrix3x4& pose) = 0;
    virtual void setWorldPosition(const Vector3& position) = 0;
    virtual void setWorldOrientation(const Matrix3x3& orientation) = 0;
    virtual void getWorldPose(Matrix3x4& out) const = 0;
    virtual void getWorldPosition(Vector3& out) const = 0;
    virtual void getWorldOrientation(Matrix3x3& out) const = 0;
    virtual void setMaterialIndex(uint16_t index) = 0;
    virtual uint16_t getMaterialIndex() const = 0;
    virtual void setContactTolerance(float tolerance) = 0;
    virtual float getContactTolerance() const = 0;
    virtual int32_t getType() const = 0;
    virtual void setSweptMesh(SweptCollisionMesh* mesh) = 0;
    virtual SweptCollisionMesh* getSweptMesh() const = 0;
    virtual void setName(const char* name) = 0;
    // This shape when its type is kind, else null.
    virtual PhysicsShape* isKind(int32_t kind) = 0;
    virtual const char* getName() const = 0;
    // The shape's core (the second copy of its pointer, kept in the interface part).
    virtual ShapeCoreInterface* getCoreCopy() const = 0;
    virtual bool raycast(const PhysicsRay& ray, float maximumDistance, uint32_t hintFlags,
                         ShapeRaycastHit& hit, bool firstHit) const = 0;
    virtual bool checkCollidersInSphere(const Sphere& sphere) const = 0;
    virtual bool checkOverlapBox(const OrientedBox& box) const = 0;
    virtual bool checkOverlapCapsule(const Segment& segment, float radius) const = 0;
    virtual bool checkOverlapBounds(const MinMaxBox& bounds) const = 0;
    virtual void setFilterMask(const uint32_t* mask) = 0; // four words
    virtual void getFilterMask(uint32_t* out) const = 0;
    virtual void setAuxiliaryWord(uint32_t word) = 0;
    virtual uint32_t getAuxiliaryWord() const = 0;

    // What the character controllers read and change through the common interface; the kind-specific
    // ones answer for the primitive kinds and do nothing for the others.
    int32_t type() const { return getType(); }
    int32_t group() const { return getGroup(); }
    uint32_t testFlag(uint32_t bits) const { return readFlag(bits); }
    void globalPosition(Vector3& out) const { getWorldPosition(out); }
    void globalOrientation(Matrix3x3& out) const { getWorldOrientation(out); }
    virtual void worldSphere(Vector3& centre, float& radius) const;
    virtual void worldBox(OrientedBox& out) const;
    virtual void worldCapsule(Vector3& start, Vector3& end, float& radius) const;
    virtual void setBoxDimensions(const Vector3& halfExtents);
    virtual void setCapsuleRadius(float radius);
    virtual void setCapsuleHeight(float height);
    // The mesh kinds' triangle queries; false, null for every other kind.
    virtual bool overlapTriangles(const MinMaxBox& box, uint32_t option, uint32_t& count,
                                  const uint32_t*& indices);
    virtual void triangle(TriangleVertices& world, float* edgeTriangle, uint32_t& flags, uint32_t index,
                          uint32_t a, uint32_t b) const;
    virtual TriangleMesh* triangleMesh() const { return nullptr; }
    virtual ConvexMesh* convexMesh() const { return nullptr; }

    void* userData = nullptr;
    ShapeCoreInterface* coreCopy = nullptr;
    // The character controllers' tag of their own shapes.
    uint32_t userWord = 0;
};

class PhysicsPlaneShape : public PhysicsShape {
public:
    virtual void setPlane(const Vector3& normal, float d) = 0;
    virtual Plane getPlane() const = 0;
    virtual void writeDescriptor(PlaneShapeDescriptor& out) const = 0;
};

class PhysicsSphereShape : public PhysicsShape {
public:
    virtual void setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
    virtual void getWorldSphere(Sphere& out) const = 0;
    virtual void writeDescriptor(SphereShapeDescriptor& out) const = 0;
};

class PhysicsBoxShape : public PhysicsShape {
public:
    virtual void setDimensions(const Vector3& halfExtents) = 0;
    virtual void getDimensions(Vector3& out) const = 0;
    virtual void getWorldOBB(OrientedBox& out) const = 0;
    virtual void writeDescriptor(BoxShapeDescriptor& out) const = 0;
};

class PhysicsCapsuleShape : public PhysicsShape {
public:
    virtual void setDimensions(float radius, float height) = 0;
    virtual void setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
    virtual void setHeight(float height) = 0;
    virtual float getHeight() const = 0;
    virtual void getWorldCapsule(Capsule& out) const = 0;
    virtual void writeDescriptor(CapsuleShapeDescriptor& out) const = 0;
};

} // namespace vireo::physicssdk
