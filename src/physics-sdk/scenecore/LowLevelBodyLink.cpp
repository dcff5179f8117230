/*
 * Routes the body and shape calls of the scene core through one replaceable table of functions.
 * The public setters, getters, create and destroy forward to whatever g_bodyCalls points at, while
 * the two record initialisers bypass it. The default table translates each numbered property into
 * a body code of the low-level layer and unpacks byte payloads into floats on the way. An unknown
 * integer property is logged; the other routes ignore properties they do not handle.
 */
#include "physics-sdk/scenecore/LowLevelBodyLink.h"

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// ---- the low-level layer's routing ----

LowLevelHandle linkCreateBody(LowLevelHandle context, const LowLevelBodyRecord& record) {
    return lowLevelCreateBody(context, record);
}

void linkDestroyBody(LowLevelHandle body) {
    lowLevelReleaseBody(body);
}

// Awake and asleep both choose whether the body is in the world's list of simulated bodies and whether
// it is kept out of the islands the dynamics solves: a sleeping body stays where it fell asleep unless an
// island of awake bodies takes it in. The layer keeps no swept-collision switch, so property 9 has nothing
// to change there.
void linkSetAwake(LowLevelHandle body, bool awake) {
    // The two values are always written as opposites: awake gives listed 1 and excluded 0, asleep
    // gives listed 0 and excluded 1.
    lowLevelSetBodyValue(body, kBodyCodeListed, awake ? 1u : 0u);
    lowLevelSetBodyValue(body, kBodyCodeExcluded, awake ? 0u : 1u);
}

void linkSetInt(LowLevelHandle body, uint32_t property, int32_t value) {
    switch (property) {
    case kLowLevelBodyAwake:
        linkSetAwake(body, value != 0);
        return;
    // Same switch with the sense reversed: asleep 1 and awake 0 have the same effect.
    case kLowLevelBodyAsleep:
        linkSetAwake(body, value == 0);
        return;
    case kLowLevelBodyIterations:
        lowLevelSetBodyValue(body, kBodyCodeIterations, static_cast<uint32_t>(value));
        return;
    case kLowLevelBodySweptCollision:
        return;
    default:
        lowLevelLog(kLowLevelLogRejected, "set body int: unsupported property %u", property);
        return;
    }
}

void linkSetBytes(LowLevelHandle body, uint32_t property, const void* buffer, uint32_t size) {
    // At most 24 bytes are taken, the size of the largest payload, and a shorter one leaves the
    // remaining floats zero. Eight bytes of damping fill values[0] and values[1] only. Copying
    // also spares the caller's buffer any alignment requirement.
    float values[6] = {};
    std::memcpy(values, buffer, size < sizeof(values) ? size : sizeof(values));
    switch (property) {
    case kLowLevelBodyMass:
        lowLevelSetBodyVector(body, kBodyCodeMass, values);
        return;
    // One 24-byte payload becomes two calls: floats 0 to 2 are the linear velocity, floats 3 to 5
    // the angular one.
    case kLowLevelBodyVelocities:
        lowLevelSetBodyVector(body, kBodyCodeLinearVelocity, values);
        lowLevelSetBodyVector(body, kBodyCodeAngularVelocity, values + 3);
        return;
    case kLowLevelBodyAcceleration:
        // Floats passed as variadic arguments are promoted to double anyway; the casts spell out
        // what the callee has to read.
        lowLevelSetBodyVariadic(body, double(values[0]), double(values[1]), double(values[2]),
                                double(values[3]), double(values[4]), double(values[5]));
        return;
    case kLowLevelBodyDamping:
        lowLevelSetBodyVector(body, kBodyCodeDamping, values);
        return;
    case kLowLevelBodyVelocityLimits:
        lowLevelSetBodyVector(body, kBodyCodeSpeedLimits, values);
        return;
    default:
        return;
    }
}

void linkGetBytes(LowLevelHandle body, uint32_t property, void* buffer, uint32_t size) {
    // The result is 13 floats, 52 bytes. A smaller buffer is left untouched rather than partly
    // filled, so the caller gets no sign that nothing was read.
    if (property != kLowLevelBodyPoseAndVelocities || size < 52) {
        return;
    }
    float values[13] = {};
    // The pose takes floats 0 to 6, position then quaternion, so the linear velocity starts at 7
    // and the angular at 10.
    lowLevelGetBodyVector(body, kBodyCodePose, values);
    lowLevelGetBodyVector(body, kBodyCodeLinearVelocity, values + 7);
    lowLevelGetBodyVector(body, kBodyCodeAngularVelocity, values + 10);
    std::memcpy(buffer, values, sizeof(values));
}

// The pair setting is the body's contact force report threshold.
void linkSetFloat(LowLevelHandle body, uint32_t property, float value) {
    if (property == kLowLevelBodyPairSetting) {
        lowLevelSetBodyFloat(body, kBodyCodeReportThreshold, value);
    }
}

void linkSetPose(LowLevelHandle body, uint32_t property, RigidPose pose) {
    if (property != kLowLevelBodyMassPose) {
        return;
    }
    // The order is position, then the quaternion with w last, matching the seven floats
    // linkGetBytes reads back under the same code.
    const float values[7] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                             pose.rotation.y, pose.rotation.z, pose.rotation.w};
    lowLevelSetBodyVector(body, kBodyCodePose, values);
}

// The pose goes out as seven doubles in the same order as a body's pose: position, then x, y, z, w
// of the rotation.
void linkSetShapeItem(LowLevelHandle shape, uint32_t item, RigidPose pose) {
    if (item != kLowLevelShapeItemPose) {
        return;
    }
    lowLevelSetCollisionObjectVariadic(
        shape, double(pose.position.x), double(pose.position.y), double(pose.position.z),
        double(pose.rotation.x), double(pose.rotation.y), double(pose.rotation.z), double(pose.rotation.w));
}

// The entries are positional and must follow the field order of LowLevelBodyCalls. linkSetPose and
// linkSetShapeItem have the same signature, so swapping those two would still compile.
const LowLevelBodyCalls kLayerBodyCalls{linkCreateBody, linkDestroyBody, linkSetInt,  linkSetBytes,
                                        linkGetBytes,   linkSetFloat,    linkSetPose, linkSetShapeItem};

// Points at the layer's table from the start, so calls work without any installation.
const LowLevelBodyCalls* g_bodyCalls = &kLayerBodyCalls;

} // namespace

// Only the pointer is kept, so an installed table must outlive its use. The change applies from
// the next call on, also to bodies created through the previous table. Null restores the default,
// which keeps g_bodyCalls from ever being null; the forwarding functions rely on that and do not
// check.
void setLowLevelBodyCalls(const LowLevelBodyCalls* calls) {
    g_bodyCalls = calls != nullptr ? calls : &kLayerBodyCalls;
}

const LowLevelBodyCalls& getLowLevelBodyCalls() {
    return *g_bodyCalls;
}

// Filled by the layer directly, so a substituted table still receives records with the layer's own
// defaults.
void initLowLevelBodyRecord(LowLevelBodyRecord& record) {
    lowLevelInitBodyDescriptor(&record);
}

LowLevelHandle createLowLevelBody(LowLevelHandle context, const LowLevelBodyRecord& record) {
    return g_bodyCalls->createBody(context, record);
}

void destroyLowLevelBody(LowLevelHandle body) {
    g_bodyCalls->destroyBody(body);
}

void setLowLevelBodyInt(LowLevelHandle body, uint32_t property, int32_t value) {
    g_bodyCalls->setInt(body, property, value);
}

void setLowLevelBodyBytes(LowLevelHandle body, uint32_t property, const void* buffer, uint32_t size) {
    g_bodyCalls->setBytes(body, property, buffer, size);
}

void getLowLevelBodyBytes(LowLevelHandle body, uint32_t property, void* buffer, uint32_t size) {
    g_bodyCalls->getBytes(body, property, buffer, size);
}

void setLowLevelBodyFloat(LowLevelHandle body, uint32_t property, float value) {
    g_bodyCalls->setFloat(body, property, value);
}

void setLowLevelBodyPose(LowLevelHandle body, uint32_t property, RigidPose pose) {
    g_bodyCalls->setPose(body, property, pose);
}

// Assigning a fresh value resets every field to its default, so a reused record carries nothing
// over from an earlier shape.
void initLowLevelShapeRecord(LowLevelShapeRecord& record) {
    record = LowLevelShapeRecord{};
}

void setLowLevelShapeItem(LowLevelHandle shape, uint32_t item, RigidPose pose) {
    g_bodyCalls->setShapeItem(shape, item, pose);
}

} // namespace vireo::physicssdk
