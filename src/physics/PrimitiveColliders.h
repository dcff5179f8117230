#pragma once
// The four collider kinds that describe their shape with a few numbers: BoxCollider (class 65),
// SphereCollider (135), CapsuleCollider (136) and SegmentCollider (140, a thin capsule along the local Y
// axis that runs from its centre down by its length and gives its body no mass). Each turns its own
// sizes and the transform's approximate world scale into SDK shape sizes, places the shape at its centre
// (the capsule and the segment with an axis rotation as well), keeps a live shape in step with its
// setters, builds a small closed swept-collision mesh for fast bodies (box, sphere, capsule) and can fit
// itself to what its entity draws.
//
// Sizes go to the SDK as the setters give them (what a live shape accepts is the SDK's); a stored size
// that is negative or not finite is reported when loaded and takes the kind's reset value.

#include "math/Vector.h"
#include "physics/Collider.h"

#include <cstdint>

namespace vireo {

// The least sphere and capsule dimension sent to the SDK.
inline constexpr float kColliderMinimumDimension = 1.0e-5f;
// The segment's radius (also its least length), and its radius when it is a trigger at build time.
inline constexpr float kSegmentRadius = 1.0e-3f;
inline constexpr float kSegmentTriggerRadius = 0.05f;
// The capsule's axis: the local X, Y or Z axis carries the SDK capsule's Y axis.
inline constexpr int32_t kCapsuleAxisX = 0;
inline constexpr int32_t kCapsuleAxisY = 1;
inline constexpr int32_t kCapsuleAxisZ = 2;
// Bit 0 of the SDK capsule's flags: the segment collider's shape collides as a ray along its axis.
inline constexpr uint32_t kSegmentCapsuleFlags = 0x1;

// A closed triangle mesh in the form the SDK's swept meshes take: points (x, y, z) and 32-bit indices.
struct SweptMeshGeometry {
    static constexpr uint32_t kMostPoints = 10;
    static constexpr uint32_t kMostTriangles = 16;
    Vector3 points[kMostPoints];
    uint32_t triangles[kMostTriangles][3];
    uint32_t pointCount = 0;
    uint32_t triangleCount = 0;
};

// The kinds' swept meshes: a box of half extents, an octahedron of a radius, a capsule of a radius and an
// axis length (along Y), each scaled by s and wound outward.
void buildBoxSweptMesh(const Vector3& halfExtents, float s, SweptMeshGeometry& out);
void buildSphereSweptMesh(float radius, float s, SweptMeshGeometry& out);
void buildCapsuleSweptMesh(float radius, float axisLength, float s, SweptMeshGeometry& out);

class BoxCollider : public Collider {
public:
    static constexpr int32_t kClassId = 65;
    static constexpr char kClassName[] = "BoxCollider";
    static constexpr int32_t kTransferVersion = 2;

    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override;
    void awake(int32_t mode) override;
    void buildShape(RigidBody* excluded) override;
    void applyScale() override;
    bool computeLocalPose(Transform& own, Transform& body, physicssdk::Matrix3x4& out) const override;
    void updateStaticPose() override;
    void getStaticFrame(Quaternion& rotation, Vector3& position) const override;
    physicssdk::PhysicsHullMesh* createSweptMesh(float scale) const override;

    void setSize(const Vector3& value);
    const Vector3& getSize() const { return size; }
    void setCenter(const Vector3& value);
    const Vector3& getCenter() const { return center; }
    // The half extents the SDK box takes: |size x scale| / 2 per axis.
    Vector3 getScaledHalfExtents() const;
    // Size and centre of the entity's drawn box, or the reset values without one.
    void fitToBounds();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 center{0.0f, 0.0f, 0.0f};
    Vector3 size{0.0f, 0.0f, 0.0f};
};

class SphereCollider : public Collider {
public:
    static constexpr int32_t kClassId = 135;
    static constexpr char kClassName[] = "SphereCollider";
    static constexpr int32_t kTransferVersion = 2;

    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override;
    void awake(int32_t mode) override;
    void buildShape(RigidBody* excluded) override;
    void applyScale() override;
    CenterExtentBox getWorldBounds() const override;
    bool computeLocalPose(Transform& own, Transform& body, physicssdk::Matrix3x4& out) const override;
    void updateStaticPose() override;
    void getStaticFrame(Quaternion& rotation, Vector3& position) const override;
    physicssdk::PhysicsHullMesh* createSweptMesh(float scale) const override;

    void setRadius(float value);
    float getRadius() const { return radius; }
    void setCenter(const Vector3& value);
    const Vector3& getCenter() const { return center; }
    // max(kColliderMinimumDimension, |radius x the largest |scale| component|).
    float getScaledRadius() const;
    void fitToBounds();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float radius = 0.0f;
    Vector3 center{0.0f, 0.0f, 0.0f};
};

class CapsuleCollider : public Collider {
public:
    static constexpr int32_t kClassId = 136;
    static constexpr char kClassName[] = "CapsuleCollider";

    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // As the base, and an axis outside 0..2 reported and read as the Y axis.
    void validate() override;
    void awake(int32_t mode) override;
    void buildShape(RigidBody* excluded) override;
    void applyScale() override;
    CenterExtentBox getWorldBounds() const override;
    bool computeLocalPose(Transform& own, Transform& body, physicssdk::Matrix3x4& out) const override;
    void updateStaticPose() override;
    void getStaticFrame(Quaternion& rotation, Vector3& position) const override {
        getWorldFrame(rotation, position);
    }
    physicssdk::PhysicsHullMesh* createSweptMesh(float scale) const override;

    void setRadius(float value);
    float getRadius() const { return radius; }
    void setHeight(float value);
    float getHeight() const { return height; }
    void setAxis(int32_t value);
    int32_t getAxis() const { return axis; }
    void setCenter(const Vector3& value);
    const Vector3& getCenter() const { return center; }
    // The SDK radius max(kColliderMinimumDimension, r0) with r0 = radius x max(|scale.x|, |scale.z|).
    float getScaledRadius() const;
    // The SDK axis length: max(kMin, max(kMin, |height x scale.y|) - 2 r0).
    float getScaledAxisLength() const;
    // The capsule's world frame: the world point of the centre, the world rotation times the axis rotation.
    void getWorldFrame(Quaternion& rotation, Vector3& position) const;
    void fitToBounds();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float radius = 0.0f;
    float height = 0.0f;
    int32_t axis = kCapsuleAxisY;
    Vector3 center{0.0f, 0.0f, 0.0f};
};

class SegmentCollider : public Collider {
public:
    static constexpr int32_t kClassId = kSegmentColliderClassId;
    static constexpr char kClassName[] = "SegmentCollider";

    SegmentCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override;
    void awake(int32_t mode) override;
    void buildShape(RigidBody* excluded) override;
    void applyScale() override;
    bool computeLocalPose(Transform& own, Transform& body, physicssdk::Matrix3x4& out) const override;
    // The common pattern without the rigid-body check and the mass update.
    void onTransformChanged(uint32_t flags) override;
    void updateStaticPose() override;
    void getStaticFrame(Quaternion& rotation, Vector3& position) const override {
        getWorldFrame(rotation, position);
    }

    void setCenter(const Vector3& value);
    const Vector3& getCenter() const { return center; }
    void setLength(float value);
    float getLength() const { return length; }
    // max(kSegmentRadius, |length x scale.y|).
    float getScaledAxisLength() const;
    // The segment's world frame: the world point of its lower end, the world rotation turned half about X.
    void getWorldFrame(Quaternion& rotation, Vector3& position) const;
    void fitToBounds();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 center{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
};

void registerPrimitiveColliderClasses();

} // namespace vireo
