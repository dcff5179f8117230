#pragma once
// The character controllers as the SDK's users see them: the Controller every controller is, the capsule
// controller's own operations, and the manager that creates and releases them, with the manager's creation
// and release. A controller moves a kinematic actor of its scene by sweeping its volume through the scene.
// The controller library (controller/) implements them; the value types and descriptors are in
// ControllerTypes.h.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/ControllerTypes.h"

#include <cstdint>

namespace vireo::physicssdk {

class ControllerCore;
class PhysicsActor;
class PhysicsAllocator;
class PhysicsScene;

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

// The capsule controller's own operations (a controller of kind kControllerKindCapsule is one).
class PhysicsCapsuleController : public Controller {
public:
    virtual float getRadius() const = 0;
    virtual float getHeight() const = 0;
    virtual uint32_t getClimbingMode() const = 0;
    // Store the value and resize the actor's capsule shape; true.
    virtual bool setRadius(float radius) = 0;
    virtual bool setHeight(float height) = 0;
    // Modes below kClimbingModeCount are stored (true); others are refused (false).
    virtual bool setClimbingMode(uint32_t mode) = 0;

protected:
    ~PhysicsCapsuleController() = default;
};

// The manager of a process's controllers, which creates them from descriptors and frees them.
class PhysicsControllerManager {
public:
    // Purges the controllers and destroys the manager.
    virtual void release() = 0;
    // Null when the descriptor's validity test fails, the kind is unknown or an allocation fails;
    // otherwise the new controller, listed with this manager.
    virtual Controller* createController(const ControllerDescriptor& descriptor, PhysicsScene* scene) = 0;
    virtual uint32_t controllerCount() const = 0;
    virtual Controller* controllerAt(uint32_t index) const = 0;
    // Unlists the controller when it is listed, then destroys and frees it.
    virtual void releaseController(Controller* controller) = 0;
    // Releases every controller.
    virtual void purgeControllers() = 0;

protected:
    ~PhysicsControllerManager() = default;
};

// The controller library's createControllerManager and releaseControllerManager through the face: null for
// a null allocator or when the manager cannot be allocated; otherwise the allocator is remembered
// process-wide (the controllers' caches allocate through it) and the new manager returned. Release takes
// null.
PhysicsControllerManager* createPhysicsControllerManager(PhysicsAllocator* allocator);
void releasePhysicsControllerManager(PhysicsControllerManager* manager);

} // namespace vireo::physicssdk
