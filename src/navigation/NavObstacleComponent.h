#pragma once
// NavObstacleComponent (class 208): a scene component that agents keep away from. It works in one of two
// modes, chosen by its carve switch:
// - avoidance: a moving cylinder registered with the navigation manager's crowd, which steers agents
//   around it without changing the mesh;
// - carving: it owns a record in the manager's carving list (NavObstacleCarving.h), and the tiles under it
//   are cut again so that the mesh itself gets a hole; a carving obstacle leaves the crowd's avoidance set.
// It follows its transform through the transform-changed message and decides by movement thresholds when
// its hole must be cut again. Script input is checked here: a velocity that is not finite and a NaN
// re-carve distance are refused with a report.

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class Transform;
struct NavCarveRecord;

inline constexpr float kNavObstacleDefaultRadius = 0.5f;
inline constexpr float kNavObstacleDefaultHeight = 2.0f;
// Radius and height at or below this become it.
inline constexpr float kNavObstacleMinimumSize = 1.0e-5f;
// A re-carve distance at or below this (or NaN) becomes 0: every movement re-carves.
inline constexpr float kNavObstacleMoveThresholdFloor = 0.0f;

// Bits of NavObstacleComponent::carveDirtyFlags.
inline constexpr int32_t kNavObstacleMoved = 0x1;
inline constexpr int32_t kNavObstacleRotated = 0x2;
inline constexpr int32_t kNavObstacleScaled = 0x4;
inline constexpr int32_t kNavObstacleRecarveForced = 0x8;

class NavObstacleComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 208;
    static constexpr char kClassName[] = "NavObstacleComponent";

    NavObstacleComponent(MemoryLabel label, ObjectCreationMode mode);
    ~NavObstacleComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* produce(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- component operations ----
    // The entity flag that makes the 3D physics integration send the body-velocity message.
    uint32_t getEntityFlags() const override;
    // Carving off, radius and height at their defaults, re-carve distance 0.
    void reset() override;
    // Radius and height at least the minimum size; a re-carve distance at or below the floor becomes 0.
    void validate() override;
    void awake(int32_t mode) override;

    // ---- settings ----
    void setRadius(float value);
    void setHeight(float value);
    float getRadius() const { return radius; }
    float getHeight() const { return height; }
    // As the body-velocity message: stored, and passed to the crowd while registered. A velocity that is
    // not finite is refused with a report.
    void setVelocity(const Vector3& value);
    const Vector3& getVelocity() const { return velocity; }
    // Nothing when value equals the switch; otherwise stores it and updates the carving.
    void setCarving(bool value);
    bool isCarving() const { return carve != 0; }
    // NaN is refused with a report.
    void setRecarveDistance(float value);
    float getRecarveDistance() const { return carveMoveThreshold; }
    // Radius and height from the entity's world bounds (the box's maximum corner), else the defaults.
    void resetFromBounds();

    // ---- the crowd ----
    // Crowd half extents: radius x max(|sx|, |sz|), height x |sy|, radius x max(|sx|, |sz|) of the
    // transform's approximate world scale.
    Vector3 computeExtents();
    // While the game runs and a crowd exists: a crowd obstacle slot at the world position with the extents;
    // without a free slot the obstacle stays unregistered, silently.
    void syncCrowdObstacle();
    bool isInCrowd() const { return crowdIndex != -1; }
    // Leaves the crowd (the mesh is going away).
    void detach();
    // Joins the crowd of a newly installed mesh when it has no slot, and forces a re-carve.
    void reattach();
    void onTransformChanged(uint32_t changeFlags);

    // ---- carving ----
    // Adds or removes its carving record as the carve switch says; nothing while the manager has no
    // carving list.
    void updateCarving();
    // Whether the carved hole is out of date: forced, or moved, turned or scaled by more than the re-carve
    // distance since the last carve.
    bool needsCarveUpdate();
    // The record's matrix (the transform's local-to-world matrix) and half extents (the entity's world
    // bounds' extents, else radius, height, radius).
    void getCarveShape(NavCarveRecord& record);
    // The shape, and the world position, rotation and scale it was taken at; clears the dirty bits.
    void captureCarveState(NavCarveRecord& record);

    // Not stored.
    int32_t managerIndex = -1;
    int32_t crowdIndex = -1;
    // Stored.
    float radius = kNavObstacleDefaultRadius;
    float height = kNavObstacleDefaultHeight;
    // Not stored.
    Vector3 velocity{0, 0, 0};
    // Stored.
    float carveMoveThreshold = 0;
    // Not stored: the state of the last carve.
    Vector3 carvedPosition{0, 0, 0};
    Quaternion carvedRotation{0, 0, 0, 1};
    Vector3 carvedScale{0, 0, 0};
    float carvedExtentLengthSquared = 0;
    int32_t carveDirtyFlags = kNavObstacleRecarveForced;
    int32_t carveRecordIndex = -1;
    // Stored.
    uint8_t carve = 0;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Transform* transform();
    void pushCrowdExtents();
    void pushCrowdPosition();
    void leaveCrowd();
};

// The class callbacks of class 208: the class record, then the transform-changed and body-velocity
// handlers at start-up.
void registerNavObstacleComponentClass();

} // namespace vireo
