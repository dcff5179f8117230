#pragma once
// SteadyForce (class 75, an enableable component): pushes the RigidBody of its entity with four constant
// vectors once in every fixed step: a force and a torque in world space, a force and a torque in the
// body's own space. It holds no SDK object and works through the body's force operations (which do
// nothing for a kinematic body). While it is active it is in the frame's fixed-step list (order key -1).

#include "math/Vector.h"
#include "world/ComponentUpdateList.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

// The fixed-step list order key of the steady force.
inline constexpr int32_t kSteadyForceFixedStepOrder = -1;
// The error of a fixed step that finds no rigid body on the entity.
inline constexpr char kSteadyForceWithoutBodyMessage[] =
    "A steady force needs a rigid body on its entity; no force is applied";

class SteadyForce final : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 75;
    static constexpr char kClassName[] = "SteadyForce";

    SteadyForce(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the fixed-step list when still in it.
    ~SteadyForce() override;
    int32_t getClassId() const override { return kClassId; }

    // The four vectors to zero.
    void reset() override;
    // Owner link check; a stored vector with a component that is not finite is reported (one error) and
    // set to zero.
    void validate() override;
    void onEnable() override;
    void onDisable() override;
    // The fixed-step list's call: fixedUpdate.
    void onFixedStep() override { fixedUpdate(); }
    // The four vectors to the entity's rigid body, in the order world force, local force, world torque,
    // local torque; without a body, an error report and nothing else (again at every step).
    void fixedUpdate();

    void setWorldForce(const Vector3& value) { worldForce = value; }
    void setLocalForce(const Vector3& value) { localForce = value; }
    void setWorldTorque(const Vector3& value) { worldTorque = value; }
    void setLocalTorque(const Vector3& value) { localTorque = value; }
    const Vector3& getWorldForce() const { return worldForce; }
    const Vector3& getLocalForce() const { return localForce; }
    const Vector3& getWorldTorque() const { return worldTorque; }
    const Vector3& getLocalTorque() const { return localTorque; }
    bool isInFixedStepList() const { return fixedStepNode.isLinked(); }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    Vector3 worldForce{0.0f, 0.0f, 0.0f};
    Vector3 localForce{0.0f, 0.0f, 0.0f};
    Vector3 worldTorque{0.0f, 0.0f, 0.0f};
    Vector3 localTorque{0.0f, 0.0f, 0.0f};

private:
    UpdateListNode fixedStepNode;
};

// Registers class 75, registering class 8 first when it is missing.
void registerSteadyForceClass();

} // namespace vireo
