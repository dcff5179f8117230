#pragma once
// The simple collision shape kinds: sphere, capsule and plane, and what every shape kind of the
// simulation library shares: the raycast result, the bounds and bounding-sphere operations, the overlap
// tests against spheres, boxes and capsules, the low-level geometry record and the debug drawing. The
// scene core makes a kind's shape through the constructor installSimulationShapeKinds gives it.
//
// Kinds and their low-level geometry: plane 0 (low-level 2), sphere 1 (1), box 2 (5, BoxShape.h),
// capsule 3 (3). The low-level capsule and plane lie along their local x axis: the capsule's geometry
// offset turns x onto the shape's y axis, and the plane's instance pose turns x onto its normal.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/BoundingSphere.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/simulation/BoxUtilities.h"
#include "physics-sdk/simulation/RaycastHit.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;

// ---- drawing ----

// SDK parameters of the shapes' debug drawing (beside the drawing scale, kSdkParameterVisualizationScale).
inline constexpr uint32_t kSdkParameterShapeOutlines = 36;
inline constexpr uint32_t kSdkParameterActiveEdges = 37;
inline constexpr uint32_t kSdkParameterFaceNormals = 39;
inline constexpr uint32_t kSdkParameterVertexNormals = 40;
inline constexpr uint32_t kShapeColourTrigger = 0xFFFF00FFu;
inline constexpr uint32_t kShapeColourPlain = 0xFFFFFFFFu;
inline constexpr uint32_t kShapeDebugCircleSegments = 20;

// ---- bounds ----

// The radius of the plane's bounding spheres, and the reach of its unbounded world box.
inline constexpr float kPlaneSphereRadius = 1.0e10f;
inline constexpr float kPlaneBoundsReach = 1.0e10f;
// The capsule's low-level geometry lies along x: its offset turns it by this angle about z.
inline constexpr float kCapsuleLowLevelTurnDegrees = 90.0f;
inline constexpr float kDegreesToRadians = 0.017453292519943295f;

// The base of the simulation library's shape kinds.
class SimulationShape : public ShapeCore {
public:
    SimulationShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index)
        : ShapeCore(record, scene, owner, index) {}

    // ---- the operations every kind has ----
    void getLocalBounds(MinMaxBox& out) const final { computeLocalBounds(out); }
    virtual void computeLocalBounds(MinMaxBox& out) const = 0;
    // The world box at the global pose (the cached query is ShapeCore::getWorldBounds).
    void computeWorldBounds(MinMaxBox& out) { computeWorldBoundsAt(*getGlobalPose(), out); }
    virtual void computeLocalSphere(BoundingSphere& out) const = 0;
    virtual void computeWorldSphere(BoundingSphere& out) = 0;
    using ShapeCore::computeWorldSphere;
    // The ray's first entry within maxDistance; firstHit matters only to mesh kinds.
    virtual bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                         bool firstHit) = 0;
    virtual bool overlapSphere(const BoundingSphere& sphere) = 0;
    virtual bool overlapOrientedBox(const OrientedBox& box) = 0;
    bool overlapMinMaxBox(const MinMaxBox& box);
    virtual bool overlapCapsule(const simulation::CapsuleVolume& capsule) = 0;
    // The flag word of a surface kind (a triangle mesh's or heightfield's; bit 0x1: smooth normals); 0 for
    // the others.
    virtual uint32_t getSurfaceFlags() const { return 0; }
    // Nothing unless the shape has kShapeFlagVisualization and the outline parameter is on.
    void drawDebug(DebugRenderer& renderer);
    void visualize(DebugRenderer& renderer) override { drawDebug(renderer); }
    uint32_t shapeColour() const { return triggerBits() != 0 ? kShapeColourTrigger : kShapeColourPlain; }

protected:
    // Marks the body for a mass and bounds update and tells the kind its geometry changed.
    void notifyGeometryChanged();
    virtual void drawKind(DebugRenderer& renderer, float scale) = 0;
    // The primitive hit's common fields: shape, face and barycentric values, distance, flags and the
    // material when asked.
    void fillPrimitiveHit(RaycastHit& hit, float distance, uint32_t hintFlags) const;
};

class SphereShape final : public SimulationShape {
public:
    SphereShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    uint32_t getKind() const override { return kShapeSphere; }
    const void* getGeometry() const override { return &radius; }
    bool isValid() const override { return radius > 0.0f && radius <= kCoordinateMax; }
    bool fillLowLevelGeometry(LowLevelShapeDescriptor& out) const override;
    float getSphereRadius() const override { return radius; }

    float getRadius() const { return radius; }
    // Stores r (code 1 when r <= 0, the value kept all the same).
    void setRadius(float r);

    void computeLocalBounds(MinMaxBox& out) const override;
    void computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;

    float radius;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;
};

// The capsule's axis is its local y axis: its segment runs from -halfHeight to +halfHeight along y.
class CapsuleShape final : public SimulationShape {
public:
    CapsuleShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    uint32_t getKind() const override { return kShapeCapsule; }
    const void* getGeometry() const override { return &radius; }
    bool isValid() const override {
        return radius > 0.0f && radius <= kCoordinateMax && halfHeight >= 0.0f &&
               halfHeight <= kCoordinateMax;
    }
    bool fillLowLevelGeometry(LowLevelShapeDescriptor& out) const override;
    float getCapsuleRadius() const override { return radius; }
    float getCapsuleHalfHeight() const override { return halfHeight; }

    float getRadius() const { return radius; }
    // Stores r without a check.
    void setRadius(float r);
    float getHeight() const { return 2.0f * halfHeight; }
    void setHeight(float h);
    uint32_t getCapsuleFlags() const { return capsuleFlags; }
    void setCapsuleFlags(uint32_t flags) { capsuleFlags = flags; }
    // The world capsule: position +- halfHeight along the pose's second column.
    void getWorldCapsule(simulation::CapsuleVolume& out);

    void computeLocalBounds(MinMaxBox& out) const override;
    void computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;

    float radius;
    float halfHeight;
    uint32_t capsuleFlags;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;
};

// What axisCode says of a plane's normal: exactly (+-1, 0, 0), (0, +-1, 0), (0, 0, +-1), or another.
inline constexpr uint32_t kPlaneAxisX = 0;
inline constexpr uint32_t kPlaneAxisY = 1;
inline constexpr uint32_t kPlaneAxisZ = 2;
inline constexpr uint32_t kPlaneAxisNone = 3;

// The plane {p : dot(normal, p) + distance = 0}, in world space whatever the actor's pose; its solid side
// is where the signed distance is <= 0.
class PlaneShape final : public SimulationShape {
public:
    PlaneShape(const ShapeCreationRecord& record, SceneCore* scene, ActorCore* owner, uint32_t index);
    uint32_t getKind() const override { return kShapePlane; }
    const void* getGeometry() const override { return &normal; }
    bool isValid() const override;
    bool fillLowLevelGeometry(LowLevelShapeDescriptor& out) const override;
    void lowLevelInstancePose(RigidPose& out) const override;
    void getPlaneGeometry(Vector3& outNormal, float& outDistance) const override;

    void getPlane(Vector3& outNormal, float& outDistance) const;
    void setPlane(const Vector3& planeNormal, float planeDistance);
    // The pose of the low-level plane: translation -distance normal, the rotation whose columns are (normal,
    // uAxis, vAxis).
    void computePlanePose(RigidPose& out) const;
    float signedDistance(const Vector3& point) const { return normal.dot(point) + distance; }

    void computeLocalBounds(MinMaxBox& out) const override;
    void computeWorldBoundsAt(const Matrix3x4& pose, MinMaxBox& out) const override;
    void computeLocalSphere(BoundingSphere& out) const override;
    void computeWorldSphere(BoundingSphere& out) override;
    bool raycast(const Ray& ray, float maxDistance, uint32_t hintFlags, RaycastHit& hit,
                 bool firstHit) override;
    bool overlapSphere(const BoundingSphere& sphere) override;
    bool overlapOrientedBox(const OrientedBox& box) override;
    bool overlapCapsule(const simulation::CapsuleVolume& capsule) override;
    bool sweepBox(const BoxSweepQuery& query, const Vector3& motion, SweepHit& hit) override;
    bool sweepCapsule(const CapsuleSweepQuery& query, const Vector3& motion, SweepHit& hit) override;

    Vector3 normal;
    float distance;
    Vector3 uAxis;
    Vector3 vAxis;
    uint32_t axisCode;

protected:
    void drawKind(DebugRenderer& renderer, float scale) override;

private:
    void computeAxes();
};

// The normal's axis code: only exact unit axes count (bit comparison of the absolute components).
uint32_t planeAxisCode(const Vector3& normal);

// Lets the scene core make the simulation library's shape kinds (plane, sphere, box, capsule). The SDK
// root's start-up calls it; calling it again changes nothing.
void installSimulationShapeKinds();

} // namespace vireo::physicssdk
