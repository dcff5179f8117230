#pragma once
// The six-axis joint (type 9), the configurable joint, behind the public face's descriptor and interface
// (public/PhysicsSixAxisJoint.h): each of its three linear and three angular degrees
// of freedom is locked, limited or free, with limits, drives towards target poses and velocities, and
// projection settings. Everything but the four drive targets changes through a descriptor load; the
// drive-target setters take any value and work on a broken joint. The debugger sees the joint with three
// sub-objects (limits, drives, projection) at the identities just below the joint's.

#include "physics-sdk/objects/JointObject.h"
#include "physics-sdk/public/PhysicsSixAxisJoint.h"

#include <cstdint>

namespace vireo::physicssdk {

class SixAxisJointImpl final : public JointFront<PhysicsSixAxisJoint> {
public:
    using JointFront<PhysicsSixAxisJoint>::JointFront;
    ~SixAxisJointImpl() override;

    void setDriveTargetPosition(const Vector3& position) override;
    void setDriveTargetOrientation(const Quaternion& orientation) override;
    void setDriveTargetLinearVelocity(const Vector3& velocity) override;
    void setDriveTargetAngularVelocity(const Vector3& velocity) override;
    void applyDescriptor(const JointDescriptor& descriptor) override;
    void writeDescriptor(JointDescriptor& out) const override;

    void mirrorKind(bool create, bool zeroValues, bool includeCommon) override {
        mirrorToDebugger(create, zeroValues, includeCommon);
    }
    using JointObject::mirrorToDebugger;
    // The six-axis mirror: the common one first when includeCommon is set.
    void mirrorToDebugger(bool create, bool zeroValues, bool includeCommon);
    // Withdraws the three sub-objects.
    void removeFromDebugger();

    // Identities of the three sub-objects.
    const void* limitsIdentity() const;
    const void* drivesIdentity() const;
    const void* projectionIdentity() const;

    static void fillRecord(const SixAxisJointDescriptor& descriptor, SixAxisCoreRecord& out);

private:
    void sendJointValues(bool create, bool zeroValues);
    void sendProjectionValues(bool create, bool zeroValues);
    void sendLimitValues(bool create, bool zeroValues);
    void sendDriveValues(bool create, bool zeroValues);
};

// The factory's six-axis joint: null when the memory or the core cannot be had.
PhysicsJoint* createSixAxisJointObject(JointSceneCore& sceneCore, const SixAxisJointDescriptor& descriptor);

} // namespace vireo::physicssdk
