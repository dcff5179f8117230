#pragma once
// Volume shapes: simple volumes (sphere, box, capsule, convex hull) posed relative to the owner of their
// group, which answer whether a world point lies inside them. Each caches its world form when prepared and
// answers containment from that cache; it reports its world bounds, draws itself for debugging and keeps
// its settings. Users reach the settings through the volume's user-facing interface, whose setters
// try-lock the group's mutex: while another thread holds it they report code 2 naming the method and
// change nothing; the getters read without locking.
//
// A VolumeShapeGroup makes its volumes (memory tag 0), hands them its mutex and user word, lists them and
// counts each change of their settings, so the owner knows to prepare them again.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/SdkObjectBase.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConvexMesh;
class DebugRenderer;
class PhysicsActor;
class VolumeShape;
class VolumeShapeGroup;

inline constexpr uint32_t kVolumeKindSphere = 1;
inline constexpr uint32_t kVolumeKindBox = 2;
inline constexpr uint32_t kVolumeKindCapsule = 3;
inline constexpr uint32_t kVolumeKindConvex = 5;
// The debug colours of the solid kinds and of the convex hull's edges.
inline constexpr uint32_t kVolumeDebugColour = 0xff8000ffu;
inline constexpr uint32_t kVolumeConvexDebugColour = 0x00ff8040u;
// The circle style of the debug drawing.
inline constexpr uint32_t kVolumeDebugCircleStyle = 20;

// What a group's volumes are posed against: the owner's pose and, when it is attached to one, an actor
// whose pose comes first.
class VolumeShapeOwner {
public:
    virtual ~VolumeShapeOwner() = default;
    virtual void getPose(Matrix3x4& out) const = 0;
    virtual const PhysicsActor* getActor() const { return nullptr; }
};

// The creation record of one volume. The fields after name belong to the kind: radius (sphere and
// capsule), dimensions (box half extents), height (capsule), convexMesh (convex; it must outlive the
// volume).
struct VolumeShapeDescriptor {
    uint32_t kind = kVolumeKindSphere;
    Matrix3x4 localPose = Matrix3x4().initOptionalIdentity(1);
    uint32_t savedWord = 0;
    const char* name = nullptr;
    float radius = 1.0f;
    Vector3 dimensions{1.0f, 1.0f, 1.0f};
    float height = 1.0f;
    const ConvexMesh* convexMesh = nullptr;
};

// The user-facing interface embedded in every volume.
class VolumeShapeInterface {
public:
    explicit VolumeShapeInterface(VolumeShape* volume) : m_volume(volume) {}
    VolumeShape* getVolume() const { return m_volume; }

    void setName(const char* name);
    void setPose(const Matrix3x4& pose);
    // The sphere's and the capsule's radius.
    void setRadius(float radius);
    // The box's half extents.
    void setDimensions(const Vector3& dimensions);
    void setRadiusAndHeight(float radius, float height);
    void setHeight(float height);

    const char* getName() const;
    void getPose(Matrix3x4& out) const;
    // 0 for a kind without the value.
    float getRadius() const;
    float getHeight() const;
    // Zero for a kind that is no box.
    Vector3 getDimensions() const;
    VolumeShapeGroup* getGroup() const;
    uint32_t getKind() const;
    const VolumeShapeOwner* getOwner() const;

private:
    // Takes the group's mutex without waiting, runs change and tells the group; reports code 2 naming the
    // method when another thread holds the mutex.
    template <typename Change> void lockedChange(const char* method, Change&& change);

    VolumeShape* m_volume;
};

class VolumeShape : public SdkObjectBase {
public:
    ~VolumeShape() override;

    // Caches the world form from the current pose.
    virtual void prepare() = 0;
    // From the cache of the last prepare.
    virtual bool containsPoint(const Vector3& point) const = 0;
    virtual void getWorldBounds(MinMaxBox& out) const = 0;
    virtual void drawDebug(DebugRenderer& renderer) const = 0;
    // The saved word, the name and the local pose, then the kind's own fields.
    virtual void saveToDescriptor(VolumeShapeDescriptor& out) const;

    // localPose without an owner; else owner pose x localPose, and actor pose x that for an owner on an
    // actor.
    void getWorldPose(Matrix3x4& out) const;
    // A null name changes nothing.
    void setName(const char* name);
    const char* getName() const;

    VolumeShapeInterface& userInterface() { return m_interface; }
    const Matrix3x4& getLocalPose() const { return localPose; }
    uint32_t getKind() const { return kind; }
    VolumeShapeGroup* getGroup() const { return group; }
    const VolumeShapeOwner* getOwner() const { return owner; }

    Matrix3x4 localPose;
    const VolumeShapeOwner* owner = nullptr;
    VolumeShapeGroup* group = nullptr;
    uint32_t kind = 0;
    uint32_t savedWord = 0;

protected:
    VolumeShape(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor);

private:
    VolumeShapeInterface m_interface;
};

class VolumeSphere final : public VolumeShape {
public:
    VolumeSphere(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor);
    void prepare() override;
    bool containsPoint(const Vector3& point) const override;
    void getWorldBounds(MinMaxBox& out) const override;
    void drawDebug(DebugRenderer& renderer) const override;
    void saveToDescriptor(VolumeShapeDescriptor& out) const override;

    Vector3 cachedCentre{0.0f, 0.0f, 0.0f};
    float cachedRadiusSquared = 0.0f;
    float radius;
};

class VolumeBox final : public VolumeShape {
public:
    VolumeBox(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor);
    void prepare() override;
    // Strictly inside along every axis: a point on a face is outside.
    bool containsPoint(const Vector3& point) const override;
    void getWorldBounds(MinMaxBox& out) const override;
    void drawDebug(DebugRenderer& renderer) const override;
    void saveToDescriptor(VolumeShapeDescriptor& out) const override;

    OrientedBox cachedBox{};
    Vector3 dimensions;
};

// The capsule's axis is the y column of its world rotation; height is the length of its core segment.
class VolumeCapsule final : public VolumeShape {
public:
    VolumeCapsule(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor);
    void prepare() override;
    bool containsPoint(const Vector3& point) const override;
    void getWorldBounds(MinMaxBox& out) const override;
    void drawDebug(DebugRenderer& renderer) const override;
    void saveToDescriptor(VolumeShapeDescriptor& out) const override;

    Segment cachedSegment{};
    float cachedRadius = 0.0f;
    float radius;
    float height;
};

// The hull of a convex mesh. Its world planes are made on the first prepare (one per hull polygon); the
// containment test answers inside at once within the centre's inner sphere, and otherwise tries the plane
// that rejected the last outside point first.
class VolumeConvex final : public VolumeShape {
public:
    VolumeConvex(VolumeShapeGroup* owningGroup, const VolumeShapeDescriptor& descriptor);
    ~VolumeConvex() override;
    void prepare() override;
    bool containsPoint(const Vector3& point) const override;
    void getWorldBounds(MinMaxBox& out) const override;
    void drawDebug(DebugRenderer& renderer) const override;
    void saveToDescriptor(VolumeShapeDescriptor& out) const override;

    Plane* planes = nullptr;
    uint32_t planeCount = 0;
    Vector3 cachedCentre{0.0f, 0.0f, 0.0f};
    float cachedInnerDistanceSquared = 0.0f;
    mutable uint32_t cachedPlaneIndex = 0;
    const ConvexMesh* mesh;
};

class VolumeShapeGroup {
public:
    explicit VolumeShapeGroup(const VolumeShapeOwner* owner = nullptr, void* userWord = nullptr);
    ~VolumeShapeGroup();
    VolumeShapeGroup(const VolumeShapeGroup&) = delete;
    VolumeShapeGroup& operator=(const VolumeShapeGroup&) = delete;

    // A volume of the descriptor's kind; null, with a code-1 report, for another kind, a convex kind
    // without a mesh, or a negative or not-a-number size.
    VolumeShape* createVolume(const VolumeShapeDescriptor& descriptor);
    void releaseVolume(VolumeShape* volume);
    uint32_t volumeCount() const { return m_volumes.size(); }
    VolumeShape* volumeAt(uint32_t index) const { return static_cast<VolumeShape*>(m_volumes.at(index)); }

    // Prepares every volume.
    void prepare();
    // True when a volume holds the point (from their caches).
    bool containsPoint(const Vector3& point) const;
    void onVolumesChanged() { ++m_changeCount; }
    uint32_t changeCount() const { return m_changeCount; }

    PhysicsMutex& mutex() { return m_mutex; }
    const VolumeShapeOwner* owner() const { return m_owner; }

private:
    PhysicsMutex m_mutex;
    const VolumeShapeOwner* m_owner;
    void* m_userWord;
    PointerArray m_volumes;
    uint32_t m_changeCount = 0;
};

} // namespace vireo::physicssdk
