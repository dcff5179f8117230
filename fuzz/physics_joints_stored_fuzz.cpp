// libFuzzer entry point for the stored forms of the 3D joint kinds (hinge, fixed, swing-twist, six-axis)
// and the steady force. The selector's bits 1-3 pick the class; the input is read as its stream (either
// byte order) through a block list with small pages, and a six-axis joint's bytes are also read through
// its type tree with version 1 drive records (the converting read that gives mode 1 drives no force
// limit). Whatever the bytes, nothing is read or written outside them, and after the load check every
// stored value is one the components can hand the SDK: motions locked, limited or free, thresholds not
// negative and not NaN, vectors, limits and drives finite, switch bytes 0 or 1. The seeds are one object
// of each class after reset, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "physics/JointKinds.h"
#include "physics/SteadyForce.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace vireo {
namespace {

enum JointsFuzzKind : uint8_t {
    kJointsFuzzHinge,
    kJointsFuzzFixed,
    kJointsFuzzSwingTwist,
    kJointsFuzzSixDof,
    kJointsFuzzSteadyForce,
    kJointsFuzzKinds,
};

const char* const kJointsFuzzKindNames[kJointsFuzzKinds] = {"hinge", "fixed", "swing-twist", "six-axis",
                                                            "steady-force"};

std::unique_ptr<Object> jointsFuzzMake(uint8_t kind) {
    switch (kind % kJointsFuzzKinds) {
    case kJointsFuzzHinge:
        return std::make_unique<HingeJoint>(kMemLabelDefault, kCreateRegistered);
    case kJointsFuzzFixed:
        return std::make_unique<FixedJoint>(kMemLabelDefault, kCreateRegistered);
    case kJointsFuzzSwingTwist:
        return std::make_unique<SwingTwistJoint>(kMemLabelDefault, kCreateRegistered);
    case kJointsFuzzSixDof:
        return std::make_unique<SixDofJoint>(kMemLabelDefault, kCreateRegistered);
    default:
        return std::make_unique<SteadyForce>(kMemLabelDefault, kCreateRegistered);
    }
}

void jointsFuzzRequire(bool condition) {
    if (!condition) {
        __builtin_trap(); // the load check left a value the SDK or the components cannot take
    }
}

void jointsFuzzRequireFinite(const Vector3& v) {
    jointsFuzzRequire(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

void jointsFuzzRequireLimit(const AxisLimit& limit) {
    jointsFuzzRequire(std::isfinite(limit.value) && std::isfinite(limit.coefficient) &&
                      std::isfinite(limit.stiffness) && std::isfinite(limit.damping));
}

void jointsFuzzRequireDrive(const AxisDrive& drive) {
    jointsFuzzRequire(std::isfinite(drive.stiffness) && std::isfinite(drive.damping) &&
                      std::isfinite(drive.maxForce));
}

void jointsFuzzCheckSixDof(const SixDofJoint& joint) {
    for (int i = 0; i < 3; ++i) {
        jointsFuzzRequire(joint.linearMotion[i] >= kJointMotionLocked &&
                          joint.linearMotion[i] <= kJointMotionFree);
        jointsFuzzRequire(joint.angularMotion[i] >= kJointMotionLocked &&
                          joint.angularMotion[i] <= kJointMotionFree);
        jointsFuzzRequireDrive(joint.linearDrive[i]);
    }
    for (const AxisLimit* limit : {&joint.translationLimit, &joint.angularXLowerLimit,
                                   &joint.angularXUpperLimit, &joint.swingLimitY, &joint.swingLimitZ}) {
        jointsFuzzRequireLimit(*limit);
    }
    for (const AxisDrive* drive : {&joint.swingAxesDrive, &joint.twistAxisDrive, &joint.orientationDrive}) {
        jointsFuzzRequireDrive(*drive);
    }
    jointsFuzzRequire(joint.axesInWorldSpace <= 1 && joint.bodiesSwapped <= 1);
}

// The stored values after the load check.
void jointsFuzzCheck(Object& object, uint8_t kind) {
    object.validate();
    if (kind % kJointsFuzzKinds == kJointsFuzzSteadyForce) {
        const auto& force = static_cast<const SteadyForce&>(object);
        for (const Vector3& v : {force.worldForce, force.localForce, force.worldTorque, force.localTorque}) {
            jointsFuzzRequireFinite(v);
        }
        return;
    }
    const auto& joint = static_cast<const Joint&>(object);
    jointsFuzzRequireFinite(joint.anchor);
    jointsFuzzRequireFinite(joint.otherAnchor);
    jointsFuzzRequireFinite(joint.axis);
    jointsFuzzRequire(joint.breakingForce >= 0.0f && joint.breakingTorque >= 0.0f);
    jointsFuzzRequire(joint.deriveOtherAnchor <= 1 && joint.bodiesCollide <= 1);
    if (kind % kJointsFuzzKinds == kJointsFuzzHinge) {
        const auto& hinge = static_cast<const HingeJoint&>(object);
        jointsFuzzRequire(std::isfinite(hinge.motorSettings.maxForce) &&
                          std::isfinite(hinge.angleLimits.lowAngle) &&
                          std::isfinite(hinge.springSettings.targetAngle));
        jointsFuzzRequire(hinge.limitsOn <= 1 && hinge.motorOn <= 1 && hinge.springOn <= 1);
    } else if (kind % kJointsFuzzKinds == kJointsFuzzSwingTwist) {
        const auto& swing = static_cast<const SwingTwistJoint&>(object);
        jointsFuzzRequireFinite(swing.swingReferenceAxis);
        jointsFuzzRequire(swing.swingLimitA.value >= 0.0f && swing.swingLimitA.value <= kSwingTwistAngleMax);
        jointsFuzzRequire(swing.twistLowerLimit.value >= kSwingTwistAngleMin);
    } else if (kind % kJointsFuzzKinds == kJointsFuzzSixDof) {
        jointsFuzzCheckSixDof(static_cast<const SixDofJoint&>(object));
    }
}

// A six-axis joint's bytes read through its type tree with every drive record at version 1.
void jointsFuzzReadOlderDrives(const uint8_t* data, size_t size) {
    SixDofJoint model(kMemLabelDefault, kCreateRegistered);
    TypeTree tree;
    generateTypeTree(model, tree, 0);
    for (const char* record : {"linearDriveX", "linearDriveY", "linearDriveZ", "twistAxisDrive",
                               "swingAxesDrive", "orientationDrive"}) {
        if (TypeTreeNode* node = findTypeTreeNodeByPath(tree, record)) {
            node->version = 1;
        }
    }
    DynamicArray<uint8_t> bytes;
    for (size_t i = 0; i < size; ++i) {
        bytes.pushBack(data[i]);
    }
    SixDofJoint read(kMemLabelDefault, kCreateRegistered);
    readObjectConverting(read, tree, bytes);
    jointsFuzzCheck(read, kJointsFuzzSixDof);
}

void jointsFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t kind = 0; kind < kJointsFuzzKinds; ++kind) {
        for (uint8_t swapped : {0, 1}) {
            std::unique_ptr<Object> object = jointsFuzzMake(kind);
            object->reset();
            const uint8_t selector = static_cast<uint8_t>(swapped | (kind << 1) | 0x20u);
            const DynamicArray<uint8_t> out =
                fuzzStoredObjectSeed(*object, selector, swapped != 0 ? kTransferSwapBytes : 0);
            char name[40];
            std::snprintf(name, sizeof(name), "%s%s", kJointsFuzzKindNames[kind], swapped ? "-swapped" : "");
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::jointsFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 16)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 1-3 the class, bits 4-7 the page size.
    const uint8_t kind = static_cast<uint8_t>((data[0] >> 1) & 7u);
    std::unique_ptr<Object> object = jointsFuzzMake(kind);
    fuzzReadStoredObject(*object, data, size);
    jointsFuzzCheck(*object, kind);
    if (kind % kJointsFuzzKinds == kJointsFuzzSixDof && (data[0] & 1u) == 0) {
        jointsFuzzReadOlderDrives(data + 1, size - 1);
    }
    return 0;
}
