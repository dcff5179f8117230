#pragma once
// Box and capsule character controllers. A controller is one allocation holding two parts: the public
// Controller interface that callers hold and the ControllerCore that the manager lists and the movement
// works on. Each owns one kinematic actor in its scene, carrying one shape of the controller's size scaled
// by kControllerSkinFactor, so that the rest of the simulation sees the character; a move sweeps the
// controller's volume through the scene and then places the actor where the sweep ended.

#include "physics-sdk/controller/ControllerSweepTest.h"
#include "physics-sdk/controller/ControllerTypes.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ControllerCore;
class ControllerManager;
class PhysicsActor;
class PhysicsScene;
class ShapeDescriptor;

// The controller's actor shape is the controller's volume scaled by this, so the simulation's contacts
// with it stay inside the skin the sweeps keep.
inline constexpr float kControllerSkinFactor = 0.8f;
// The density of a controller's actor.
inline constexpr float kControllerDensity = 10.0f;
// The turn about x that carries a capsule shape's y axis onto the world's z axis (up axis 2).
inline constexpr float kUpAxisZTurn = 1.57079632679489662f;
// The user word of every controller's shape ('S', 'T', 'C', 'C' in memory order): the geometry gathering
// skips these shapes, since other controllers enter a move as obstacles of their own.
inline constexpr uint32_t kControllerShapeTag = 0x43435453;
// Shape flags of a controller's shape.
inline constexpr uint32_t kControllerShapeFlags = 0x120008;
// Iteration count of a controller's body.
inline constexpr uint32_t kControllerBodyIterations = 4;

class Controller {
public:
    // Moves by the displacement as far as the scene allows, sliding along what it touches, and writes
    // which passes collided (kCollisionSides, kCollisionUp, kCollisionDown) to flagsOut. Sharpness below 0
    // reports only; |sharpness| below 1 smooths the up coordinate of the filtered position.
    virtual void move(const Vector3& displacement, uint32_t activeGroups, float minimumDistance,
                      uint32_t& flagsOut, float sharpness, const uint32_t* groupsMask) = 0;
    // Sets position, filtered and reported position, and the actor's kinematic target; true.
    virtual bool setPosition(const ExtendedVector3& position) = 0;
    virtual const ExtendedVector3& getFilteredPosition() const = 0;
    virtual const ExtendedVector3& getPosition() const = 0;
    // Null when the actor could not be created.
    virtual PhysicsActor* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    // Enabled clears, disabled raises the actor's no-collision flag; false without an actor.
    virtual bool setCollision(bool enabled) = 0;
    // The next move gathers the scene's geometry again.
    virtual void invalidateCache() = 0;
    virtual void setInteraction(ControllerInteraction mode) = 0;
    virtual ControllerInteraction getInteraction() const = 0;
    virtual void* getUserData() const = 0;
    virtual uint32_t getKind() const = 0;
    // The core of the same object.
    virtual ControllerCore* core() = 0;

protected:
    ~Controller() = default;
};

class ControllerCore {
public:
    ControllerCore(const ControllerDescriptor& descriptor, PhysicsScene* scene);
    // Releases the actor (when both it and the scene exist).
    virtual ~ControllerCore();
    ControllerCore(const ControllerCore&) = delete;
    ControllerCore& operator=(const ControllerCore&) = delete;

    // The volume's box at the current position; true.
    virtual bool worldBounds(ExtendedBox& out) const = 0;
    virtual Controller* controller() = 0;
    virtual PhysicsActor* actor() const { return m_actor; }
    // The volume at the current position.
    virtual ControllerVolume volume() const = 0;

    // The move of Controller::move with the volume of this controller.
    void move(ControllerVolume& volume, const Vector3& displacement, uint32_t activeGroups,
              float minimumDistance, uint32_t& flagsOut, float sharpness, const uint32_t* groupsMask);
    void reportShapeHit(const SweptContact& contact, const Vector3& direction, float length);
    void reportControllerHit(const SweptContact& contact);
    // The core's half of Controller::setPosition.
    void placeAt(const ExtendedVector3& position);
    bool setCollisionEnabled(bool enabled);
    // The first shape of the actor; null without an actor.
    PhysicsShape* firstShape() const;

    uint32_t kind = kControllerKindUnset;
    ControllerInteraction interactionMode;
    uint32_t upAxis;
    float slopeLimit;
    float skinWidth;
    float stepOffset;
    ControllerReport* report;
    void* userData;
    ControllerSweepTest sweepTest;
    ExtendedVector3 position;
    ExtendedVector3 filteredPosition;
    ExtendedVector3 reportedPosition;
    double filteredUp;
    PhysicsScene* scene;
    ControllerManager* manager = nullptr;
    bool slopeHandlingOn;

protected:
    // Creates the actor from the shape descriptor and the pose's rotation; stores null when that fails.
    void createActor(ShapeDescriptor& shape, const Matrix3x3& rotation);

    PhysicsActor* m_actor = nullptr;
};

class BoxController final : public Controller, public ControllerCore {
public:
    BoxController(const BoxControllerDescriptor& descriptor, PhysicsScene* scene);
    ~BoxController() override = default;

    void move(const Vector3& displacement, uint32_t activeGroups, float minimumDistance, uint32_t& flagsOut,
              float sharpness, const uint32_t* groupsMask) override;
    bool setPosition(const ExtendedVector3& value) override;
    const ExtendedVector3& getFilteredPosition() const override { return reportedPosition; }
    const ExtendedVector3& getPosition() const override { return position; }
    PhysicsActor* getActor() const override { return m_actor; }
    void setStepOffset(float offset) override { stepOffset = offset; }
    bool setCollision(bool enabled) override { return setCollisionEnabled(enabled); }
    void invalidateCache() override { sweepTest.invalidateCache(); }
    void setInteraction(ControllerInteraction mode) override { interactionMode = mode; }
    ControllerInteraction getInteraction() const override { return interactionMode; }
    void* getUserData() const override { return userData; }
    uint32_t getKind() const override { return kind; }
    ControllerCore* core() override { return this; }

    bool worldBounds(ExtendedBox& out) const override;
    Controller* controller() override { return this; }
    ControllerVolume volume() const override;

    const Vector3& getExtents() const { return m_extents; }
    // Stores the half extents and resizes the actor's box shape (scaled by the skin factor); true.
    bool setExtents(const Vector3& extents);

private:
    Vector3 m_extents;
};

class CapsuleController final : public Controller, public ControllerCore {
public:
    CapsuleController(const CapsuleControllerDescriptor& descriptor, PhysicsScene* scene);
    ~CapsuleController() override = default;

    void move(const Vector3& displacement, uint32_t activeGroups, float minimumDistance, uint32_t& flagsOut,
              float sharpness, const uint32_t* groupsMask) override;
    bool setPosition(const ExtendedVector3& value) override;
    const ExtendedVector3& getFilteredPosition() const override { return reportedPosition; }
    const ExtendedVector3& getPosition() const override { return position; }
    PhysicsActor* getActor() const override { return m_actor; }
    void setStepOffset(float offset) override { stepOffset = offset; }
    bool setCollision(bool enabled) override { return setCollisionEnabled(enabled); }
    void invalidateCache() override { sweepTest.invalidateCache(); }
    void setInteraction(ControllerInteraction mode) override { interactionMode = mode; }
    ControllerInteraction getInteraction() const override { return interactionMode; }
    void* getUserData() const override { return userData; }
    uint32_t getKind() const override { return kind; }
    ControllerCore* core() override { return this; }

    // position -+ (r, r + h / 2, r), the second axis being the capsule's length axis; true.
    bool worldBounds(ExtendedBox& out) const override;
    Controller* controller() override { return this; }
    ControllerVolume volume() const override;

    float getRadius() const { return m_radius; }
    float getHeight() const { return m_height; }
    uint32_t getClimbingMode() const { return m_climbingMode; }
    // Store the value and resize the actor's capsule shape (scaled by the skin factor); true.
    bool setRadius(float radius);
    bool setHeight(float height);
    // Modes below kClimbingModeCount are stored (true); others are refused (false).
    bool setClimbingMode(uint32_t mode);

private:
    float m_radius;
    float m_height;
    uint32_t m_climbingMode;
};

} // namespace vireo::physicssdk
