#pragma once
// CharacterMover (class 143, a Collider): moves a character as an upright capsule that slides along the
// world instead of being simulated as a rigid body. It owns one capsule controller made by the module-wide
// controller manager in the main scene; the controller's kinematic actor carries the capsule shape, which
// is the collider's shape, so queries and contact reports treat the mover like any collider. Scripts move
// it with move (a displacement) or moveWithGravity (a speed, with gravity); the animator's root motion
// reaches it through the root-motion message. After every move the mover puts its transform where the
// controller ended, derives its velocity and sends a hit message for every shape the move touched.
//
// The controller exists only while the entity is active in the hierarchy and the mover enabled; every awake
// on an active entity, setMaxSlopeAngle and setCenter replace it. The mover is never a trigger and takes no
// material. Its destructor releases the controller itself (which releases the controller's actor once);
// shutdown of the module releases the controllers of movers that still live before the scenes go.

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"
#include "physics/Collider.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class Controller;
class PhysicsControllerManager;
} // namespace physicssdk

struct MessageIdentifier;
struct RootMotionRecord;

// The reset values of the mover's settings: the controller's contact margin, the steepest walkable slope
// in degrees, the capsule's radius (also the step height) and its total height.
inline constexpr float kDefaultContactMargin = 0.08f;
inline constexpr float kDefaultMaxSlopeAngle = 45.0f;
inline constexpr float kDefaultMoverRadius = 0.4f;
inline constexpr float kDefaultMoverHeight = 2.0f;
// Move flag of a move that ended touching something below: the mover stands on the ground.
inline constexpr uint32_t kMoverFlagGrounded = 0x4;

// One shape a move touched, as the controller reported it.
struct ControllerHitRecord {
    Collider* collider = nullptr; // the touched shape's user data
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    Vector3 moveDirection{0.0f, 0.0f, 0.0f};
    float moveLength = 0.0f;
};

class CharacterMover : public Collider {
public:
    static constexpr int32_t kClassId = 143;
    static constexpr char kClassName[] = "CharacterMover";
    static constexpr int32_t kTransferVersion = 2;

    CharacterMover(MemoryLabel label, ObjectCreationMode mode);
    // Releases the controller before the base destructor runs (the base cannot reach this kind's
    // destroyShape).
    ~CharacterMover() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // As the base, and stored sizes that are negative or not finite, a slope or centre that is not finite,
    // reported and read as their reset values.
    void validate() override;
    // On an active entity a new controller, then the base awake.
    void awake(int32_t mode) override;

    // ---- the collider family's operations ----
    bool supportsMaterial() const override { return false; }
    // Asking for true is reported; the mover is never a trigger.
    void setTriggerMode(bool value) override;
    // The upright capsule around the world point of the centre, whatever the transform's rotation.
    CenterExtentBox getWorldBounds() const override;
    // Fills the controller descriptor and replaces the controller (the argument is not used).
    void buildShape(RigidBody* excluded) override;
    void applyScale() override;
    void destroyShape() override;
    // Scale: new capsule sizes; position: the controller teleported and the fall speed cleared.
    void onTransformChanged(uint32_t flags) override;
    // The controller places its own actor.
    void updateStaticPose() override {}

    // ---- moving ----
    // Moves by the displacement; the move flags (0 without a controller, which changes nothing).
    uint32_t move(const Vector3& displacement);
    // Moves at the speed's x and z (the last grounded ones while in the air) with the fall speed that
    // gravity builds up; whether the mover is on the ground afterwards.
    bool moveWithGravity(const Vector3& speed);
    // The animator's root motion, while the mover is enabled: its displacement with gravity weighed in,
    // then its rotation.
    void onRootMotion(RootMotionRecord& record);

    // ---- settings ----
    void setRadius(float value);
    float getRadius() const { return radius; }
    void setHeight(float value);
    float getHeight() const { return height; }
    void setCenter(const Vector3& value);
    const Vector3& getCenter() const { return center; }
    void setMaxSlopeAngle(float value);
    float getMaxSlopeAngle() const { return maxSlopeAngle; }
    void setStepHeight(float value);
    float getStepHeight() const { return stepHeight; }
    void setCollisionsEnabled(bool value);
    bool getCollisionsEnabled() const { return collisionsEnabled != 0; }
    float getContactMargin() const { return contactMargin; }
    float getMoveThreshold() const { return moveThreshold; }
    // Radius and height from the entity's drawn box (measured from the pivot), or 0.5 and the default
    // height without one.
    void fitToBounds();

    const Vector3& getVelocity() const { return velocity; }
    bool isOnGround() const { return (moveFlags & kMoverFlagGrounded) != 0; }
    uint32_t getMoveFlags() const { return moveFlags; }
    float getFallSpeed() const { return fallSpeed; }
    physicssdk::Controller* getController() const { return controller; }

    // The controller's radius max(kColliderMinimumDimension, r0), r0 = radius x max(|scale.x|, |scale.z|).
    float getScaledRadius() const;
    // The controller's height, the caps excluded: max(kMin, max(kMin, |height x scale.y|) - 2 r0).
    float getScaledHeight() const;
    // The world point of the centre.
    Vector3 getWorldCentre() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    float moveThreshold = 0.0f;
    float contactMargin = kDefaultContactMargin;
    float maxSlopeAngle = kDefaultMaxSlopeAngle;
    float stepHeight = kDefaultMoverRadius;
    float height = kDefaultMoverHeight;
    float radius = kDefaultMoverRadius;
    Vector3 center{0.0f, 0.0f, 0.0f};

private:
    void sendScaledSizes();
    // Sends the hit messages of the move in order; false when the controller went during one of them.
    bool deliverHits(DynamicArray<ControllerHitRecord>& hits, physicssdk::Controller* moving);
    // Puts the transform where the controller ended without reacting to the change.
    void placeTransformAt(const Vector3& worldCentre);

    physicssdk::Controller* controller = nullptr;
    uint8_t collisionsEnabled = 1;
    float fallSpeed = 0.0f;
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    Vector3 groundedVelocity{0.0f, 0.0f, 0.0f};
    uint32_t moveFlags = 0;
};

// The message a move sends to the mover's entity for every shape it touched. Data: any object
// (kMessageParameterAnyObject), the script object the installed maker builds from the hit (null without
// one).
extern MessageIdentifier kControllerHitMessage;

// Builds the script object of a hit message; the script bindings install it.
using ControllerHitScriptMaker = void* (*)(CharacterMover& mover, const ControllerHitRecord& hit);
void setControllerHitScriptMaker(ControllerHitScriptMaker maker);

// ---- the module-wide controller manager ----
// Created by the physics module's start-up after its scenes; destroyed by its shutdown before they go:
// every live mover's controller is released first (each controller's actor once), then the manager.
void createControllerManagerHolder();
void destroyControllerManagerHolder();
// Null outside the module's life or when the manager could not be made.
physicssdk::PhysicsControllerManager* getMoverControllerManager();

void registerCharacterMoverClass();
void registerCharacterMoverMessageHandlers();

} // namespace vireo
