#pragma once
// The value records the joint kinds keep (limit and drive records of the six-axis kinds, the hinge's
// limits, spring and motor) and the stored form of a record: a node of its own in the type tree, a field
// found by name in the converting read, its members in order in the stream kinds.

#include "physics/sdk/SdkScenes.h"
#include "serialize/ObjectTransfer.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

// A limit of one degree of freedom: an angle in degrees (a distance for the linear limit) and three values
// passed to the SDK as they are.
struct AxisLimit {
    float value = 0.0f;
    float coefficient = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
};

// A drive of one degree of freedom (or of the orientation): mode, spring and damping, force limit.
struct AxisDrive {
    int32_t mode = 0;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float maxForce = physicssdk::kLargeBound;
};

// The hinge's angle range in degrees, in the shape of the SDK's limit pair (each bound a value and two
// coefficients).
struct HingeAngleLimits {
    float lowAngle = 0.0f;
    float lowCoefficient1 = 0.0f;
    float lowCoefficient2 = 0.0f;
    float highAngle = 0.0f;
    float highCoefficient1 = 0.0f;
    float highCoefficient2 = 0.0f;
};

// The hinge's spring towards a target angle (degrees).
struct HingeSpringSettings {
    float stiffness = 0.0f;
    float damping = 0.0f;
    float targetAngle = 0.0f;
};

// The hinge's motor towards a target angular speed (degrees per second); the flag is passed through.
struct HingeMotorSettings {
    float targetVelocity = 0.0f;
    float maxForce = 0.0f;
    int32_t motorFlag = 0;
};

// Type-tree node flags of the members of the limit and drive records.
inline constexpr uint32_t kJointRecordMemberMetaFlags = 0x800;
// The drive record's version; version 1 records of mode 1 had no force limit of their own.
inline constexpr int32_t kAxisDriveVersion = 2;
inline constexpr int32_t kAxisDriveModeWithoutForceLimitV1 = 1;

// One record field. body(storedOlder) transfers the members; storedOlder is true in a converting read of
// a record stored with a version below the given one.
template <typename Kind, typename Body>
void transferJointRecord(Kind& kind, const char* fieldName, const char* typeName, void* address,
                         int32_t version, Body&& body) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, typeName, address, 0);
        if (version > 1) {
            kind.setVersion(version);
        }
        body(false);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(address, fieldName, typeName)) {
            kind.setVersion(version);
            body(version > 1 && kind.isVersionAtMost(version - 1));
            kind.endField();
        }
    } else {
        (void)fieldName;
        (void)typeName;
        (void)address;
        (void)version;
        body(false);
    }
}

template <typename Kind> void transferAxisLimit(Kind& kind, AxisLimit& limit, const char* fieldName) {
    transferJointRecord(kind, fieldName, "AxisLimit", &limit, 1, [&](bool) {
        kind.transfer(limit.value, "value", kJointRecordMemberMetaFlags);
        kind.transfer(limit.coefficient, "coefficient", kJointRecordMemberMetaFlags);
        kind.transfer(limit.stiffness, "stiffness", kJointRecordMemberMetaFlags);
        kind.transfer(limit.damping, "damping", kJointRecordMemberMetaFlags);
    });
}

template <typename Kind> void transferAxisDrive(Kind& kind, AxisDrive& drive, const char* fieldName) {
    transferJointRecord(kind, fieldName, "AxisDrive", &drive, kAxisDriveVersion, [&](bool storedOlder) {
        kind.transfer(drive.mode, "mode", kJointRecordMemberMetaFlags);
        kind.transfer(drive.stiffness, "stiffness", kJointRecordMemberMetaFlags);
        kind.transfer(drive.damping, "damping", kJointRecordMemberMetaFlags);
        kind.transfer(drive.maxForce, "maxForce", kJointRecordMemberMetaFlags);
        if (storedOlder && drive.mode == kAxisDriveModeWithoutForceLimitV1) {
            drive.maxForce = physicssdk::kLargeBound;
        }
    });
}

} // namespace vireo
