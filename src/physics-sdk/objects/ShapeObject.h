#pragma once
// The common part of every shape object (ShapeObject) and the one implementation of the operations every
// kind shares (ShapeImpl). The common part holds the shape core, the owning actor, density and mass; its
// address is the shape's identity at the remote debugger link (identity + 1 names the trigger companion,
// identity + 2 the geometry child). Pose setters convert between the actor's frame and the world: a
// dynamic actor's core stores the pose relative to the actor, a static actor's the world pose.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/objects/ObjectLayer.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"
#include "physics-sdk/objects/ShapeMassProperties.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class RemoteDebuggerLink;
class RenderBuffer;

// Shape flag: the shape draws itself in its actor's debug view.
inline constexpr uint32_t kShapeFlagVisualize = 8;
// SDK parameters of the shapes' debug view (beside the drawing scale, kSdkParameterVisualizationScale).
inline constexpr uint32_t kSdkParameterShapeAxes = 40;
inline constexpr uint32_t kSdkParameterShapeSpheres = 45;

// Allocation tags of the shape objects, per kind.
inline constexpr int32_t kPhysicsTagPlaneShape = 53;
inline constexpr int32_t kPhysicsTagSphereShape = 54;
inline constexpr int32_t kPhysicsTagBoxShape = 55;
inline constexpr int32_t kPhysicsTagCapsuleShape = 56;

// Change bits a shape reports for its actor to the scene's change tracker.
inline constexpr uint32_t kShapeChangedFlags = 0x100;
inline constexpr uint32_t kShapeChangedGroup = 0x200;
inline constexpr uint32_t kShapeChangedFilterMask = 0x400;
inline constexpr uint32_t kShapeChangedMaterial = 0x800;
inline constexpr uint32_t kShapeChangedContactTolerance = 0x1000;
inline constexpr uint32_t kShapeChangedSweptMesh = 0x2000;
inline constexpr uint32_t kShapeChangedPose = 0x4000;
inline constexpr uint32_t kShapeChangedGeometry = 0x8000;
inline constexpr uint32_t kShapeChangedAuxiliaryWord = 0x10000;

// Debugger group words of the shape's reports.
inline constexpr uint32_t kShapeDebugGroupObject = 1;   // the shape, its pose, name and size
inline constexpr uint32_t kShapeDebugGroupGeometry = 2; // the geometry child and its bounds
inline constexpr uint32_t kShapeDebugGroupValues = 4;   // material, group, flags and the other values
inline constexpr uint32_t kShapeDebugGroupTrigger = 128;
// Debugger type codes of the shape and of its geometry child.
inline constexpr uint32_t kShapeDebugTypeShapeObject = 0;
inline constexpr uint32_t kShapeDebugTypeGeometryChild = 12;

// What a shape uses of its owning actor: its API interface and debugger identity, whether it has a body,
// its global pose and the scene's change record of the actor.
class ShapeOwnerActor {
public:
    virtual ~ShapeOwnerActor() = default;
    virtual PhysicsActor* getActorInterface() = 0;
    virtual const void* getDebuggerIdentity() const = 0;
    virtual bool hasBody() const = 0;
    virtual void getOwnerGlobalPose(Matrix3x4& out) const = 0;
    // ORs the mask into the scene's change record of the actor (nothing when the scene does not track it).
    virtual void markActorChanged(uint32_t mask) = 0;
    // The triangle-index buffer the shapes of the actor's scene share.
    virtual GrowableArray& getTriangleIndexBuffer() = 0;
};

class ShapeObject : public SceneObjectBase {
public:
    explicit ShapeObject(PhysicsShape& shapeInterface);
    ~ShapeObject() override;

    // Stores the core in the common part and in the interface part's second copy.
    void attachCore(ShapeCoreInterface* shapeCore);
    // Moves the shape under a new actor at the debugger link.
    void setActor(ShapeOwnerActor* owner);
    // Name, user data, density and mass from the descriptor; the common parameters to the debugger.
    bool initFromDescriptor(const ShapeDescriptor& descriptor, void** userDataField);
    void writeDescriptor(ShapeDescriptor& out, void* userDataValue) const;
    // The common full report: announce at construction, declare values or send the current ones.
    void mirrorToDebugger(bool announce, bool declare);
    // The kind's part of the report (its object and size); nothing for a kind without one.
    virtual void mirrorKind(bool, bool) const {}
    // The whole shape announced again with its current values (the common part, then the kind's).
    void announceToDebugger();
    // The shape, its geometry child and its trigger companion withdrawn from a connected debugger.
    void withdrawFromDebugger() const;
    // For density 1 in the actor's frame; false when the kind has none.
    virtual bool computeMassProperties(ShapeMassProperties& out) const = 0;
    // The core's triangles that overlap the bounds (flags as the core's query takes them), collected into
    // the scene's shared triangle-index buffer: true with the count and the first index, valid until the
    // next collection by any shape of the scene; false with 0 and null when the query finds none, the
    // shape has no actor, or the buffer cannot hold them (code 3).
    bool collectTrianglesInBounds(const MinMaxBox& bounds, uint32_t flags, uint32_t& outCount,
                                  const uint32_t*& outIndices) const;
    // The shape's debug view, each item scaled by SDK parameter 9: its axes (parameter 40) and its bounding
    // sphere as three circles (parameter 45).
    void visualize(RenderBuffer& buffer) const;

    ShapeCoreInterface* getCore() const { return core; }
    PhysicsShape& getShapeInterface() const { return m_interface; }
    ShapeOwnerActor* getOwner() const { return actor; }
    const void* identity() const { return this; }
    float getDensity() const { return density; }
    float getMass() const { return mass; }

    // ---- the common operations, as every kind's interface carries them ----
    PhysicsActor* commonGetActor() const;
    void commonSetGroup(uint16_t group);
    void commonSetFlag(uint32_t flag, bool value);
    uint32_t commonReadFlag(uint32_t flag) const;
    void commonSetLocalPose(const Matrix3x4& pose);
    void commonSetLocalPosition(const Vector3& position);
    void commonSetLocalOrientation(const Matrix3x3& orientation);
    void commonGetLocalPose(Matrix3x4& out) const;
    void commonSetWorldPose(const Matrix3x4& pose);
    void commonSetWorldPosition(const Vector3& position);
    void commonSetWorldOrientation(const Matrix3x3& orientation);
    void commonGetWorldPose(Matrix3x4& out) const;
    void commonSetMaterialIndex(uint16_t index);
    void commonSetContactTolerance(float tolerance);
    void commonSetSweptMesh(SweptCollisionMesh* mesh);
    SweptCollisionMesh* commonGetSweptMesh() const;
    void commonSetName(const char* name);
    const char* commonGetName() const;
    void commonSetFilterMask(const uint32_t* mask);
    void commonSetAuxiliaryWord(uint32_t word);

protected:
    // The kind's setters: the change bit for the owning actor, when there is one.
    void markChanged(uint32_t bits) const;
    // The new local pose to the debugger after a pose setter, then the change bit.
    void reportPoseChanged() const;
    // The core's pose as a matrix.
    void corePose(Matrix3x4& out) const;
    void setCorePose(const Matrix3x4& pose);
    void globalPoseOfActor(Matrix3x4& out) const;
    bool ownerIsDynamic() const;
    // The trigger companion at the debugger, as setFlag announces and removes it.
    void announceTriggerCompanion() const;
    void storeName(const char* name);

    PhysicsShape& m_interface;
    ShapeCoreInterface* core = nullptr;
    ShapeOwnerActor* actor = nullptr;
    float density = 1.0f;
    float mass = kShapeValueUnset;

private:
    void sendCommonValues(bool initial) const;
};

// The common operations of PhysicsShape, written once and carried by every kind: Kind is the kind's
// interface, whose own operations the kind's class adds.
template <class Kind> class ShapeImpl : public Kind, public ShapeObject {
public:
    ShapeImpl() : ShapeObject(static_cast<PhysicsShape&>(*this)) {}

    PhysicsActor* getActor() const override { return commonGetActor(); }
    void setGroup(uint16_t group) override { commonSetGroup(group); }
    uint16_t getGroup() const override { return core->getShapeGroup(); }
    void getWorldBounds(MinMaxBox& out) const override { core->getWorldBounds(out); }
    void setFlag(uint32_t flag, bool value) override { commonSetFlag(flag, value); }
    uint32_t readFlag(uint32_t flag) const override { return commonReadFlag(flag); }
    void setLocalPose(const Matrix3x4& pose) override { commonSetLocalPose(pose); }
    void setLocalPosition(const Vector3& position) override { commonSetLocalPosition(position); }
    void setLocalOrientation(const Matrix3x3& orientation) override {
        commonSetLocalOrientation(orientation);
    }
    void getLocalPose(Matrix3x4& out) const override { commonGetLocalPose(out); }
    void getLocalPosition(Vector3& out) const override {
        Matrix3x4 pose;
        commonGetLocalPose(pose);
        out = pose.translation;
    }
    void getLocalOrientation(Matrix3x3& out) const override {
        Matrix3x4 pose;
        commonGetLocalPose(pose);
        out = pose.rotation;
    }
    void setWorldPose(const Matrix3x4& pose) override { commonSetWorldPose(pose); }
    void setWorldPosition(const Vector3& position) override { commonSetWorldPosition(position); }
    void setWorldOrientation(const Matrix3x3& orientation) override {
        commonSetWorldOrientation(orientation);
    }
    void getWorldPose(Matrix3x4& out) const override { commonGetWorldPose(out); }
    void getWorldPosition(Vector3& out) const override {
        Matrix3x4 pose;
        commonGetWorldPose(pose);
        out = pose.translation;
    }
    void getWorldOrientation(Matrix3x3& out) const override {
        Matrix3x4 pose;
        commonGetWorldPose(pose);
        out = pose.rotation;
    }
    void setMaterialIndex(uint16_t index) override { commonSetMaterialIndex(index); }
    uint16_t getMaterialIndex() const override { return core->getMaterialIndex(); }
    void setContactTolerance(float tolerance) override { commonSetContactTolerance(tolerance); }
    float getContactTolerance() const override { return core->getContactTolerance(); }
    int32_t getType() const override { return core->getKind(); }
    void setSweptMesh(SweptCollisionMesh* mesh) override { commonSetSweptMesh(mesh); }
    SweptCollisionMesh* getSweptMesh() const override { return commonGetSweptMesh(); }
    void setName(const char* name) override { commonSetName(name); }
    PhysicsShape* isKind(int32_t kind) override { return getType() == kind ? this : nullptr; }
    const char* getName() const override { return commonGetName(); }
    ShapeCoreInterface* getCoreCopy() const override { return PhysicsShape::coreCopy; }
    bool raycast(const PhysicsRay& ray, float maximumDistance, uint32_t hintFlags, ShapeRaycastHit& hit,
                 bool firstHit) const override {
        return core->raycast(ray, maximumDistance, hintFlags, hit, firstHit);
    }
    bool checkCollidersInSphere(const Sphere& sphere) const override {
        return core->testSphereOverlap(sphere);
    }
    bool checkOverlapBox(const OrientedBox& box) const override { return core->testBoxOverlap(box); }
    bool checkOverlapCapsule(const Segment& segment, float radius) const override {
        return core->testCapsuleOverlap(segment, radius);
    }
    bool checkOverlapBounds(const MinMaxBox& bounds) const override {
        return core->testBoundsOverlap(bounds);
    }
    void setFilterMask(const uint32_t* mask) override { commonSetFilterMask(mask); }
    void getFilterMask(uint32_t* out) const override { core->getFilterMask(out); }
    void setAuxiliaryWord(uint32_t word) override { commonSetAuxiliaryWord(word); }
    uint32_t getAuxiliaryWord() const override { return core->getAuxiliaryWord(); }
};

} // namespace vireo::physicssdk
