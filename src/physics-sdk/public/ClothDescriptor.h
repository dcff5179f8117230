#pragma once
// The record a scene creates a cloth from (PhysicsScene::createCloth) and into which a cloth writes its
// current state (PhysicsCloth::writeDescriptor). The numbered scalars are the cloth simulation's
// parameters (see ClothObject.cpp for which simulation value each one sets); only their rules live here.
// The scene refuses a descriptor that isValid does not accept with code 1, before it locks or allocates
// anything.
//
// Every range rule also refuses a value that is not finite: a NaN or an infinity in a checked field would
// reach the simulation as a stiffness, a thickness or a factor it divides by. Fields without a rule take
// any value.

#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstdint>

namespace vireo::physicssdk {

class PhysicsClothMesh;

// The flag bit that no cloth may be created with.
inline constexpr uint32_t kClothFlagRefused = 0x400000;
// The flag bit that chooses the device kind of cloth compartment at creation; a cloth keeps it for life.
inline constexpr uint32_t kClothFlagDeviceCompartment = 0x2000;
// Collision groups run below this.
inline constexpr uint32_t kClothCollisionGroupCount = 32;

// The defaults of the fields that take a constant of their own. kClothMinimumGridSpacing is both the
// smallest relative grid spacing a descriptor may ask for and the default thickness.
inline constexpr float kClothMinimumGridSpacing = 0.01f;
inline constexpr float kClothDefaultResponse = 0.2f;    // scalar2, scalar11 and scalar12
inline constexpr float kClothDefaultCoefficient = 0.5f; // scalar7 and scalar8
inline constexpr float kClothDefaultTearFactor = 1.5f;  // scalar10 and scalar13
inline constexpr float kClothDefaultWakeCountdown = 0.4f;
// A negative sleep speed (scalar17) asks for the SDK's default.
inline constexpr float kClothDefaultSleepSpeed = -1.0f;
inline constexpr float kClothDefaultGridSpacing = 0.25f;
inline constexpr uint32_t kClothDefaultIterationCount = 5;
inline constexpr int32_t kClothDefaultIntegerValue = 2;
inline constexpr uint32_t kClothDefaultFlags = kClothGravity;

// The float rules of the cloth's checked values; each refuses a value that is not finite.
inline bool clothRuleAtLeastZero(float v) {
    return std::isfinite(v) && v >= 0.0f;
}
inline bool clothRuleAboveZero(float v) {
    return std::isfinite(v) && v > 0.0f;
}
inline bool clothRuleAtLeastOne(float v) {
    return std::isfinite(v) && v >= 1.0f;
}
inline bool clothRuleAboveOne(float v) {
    return std::isfinite(v) && v > 1.0f;
}
inline bool clothRuleUnitClosed(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}
inline bool clothRuleUnitOpenBelow(float v) {
    return std::isfinite(v) && v > 0.0f && v <= 1.0f;
}

class ClothDescriptor {
public:
    ClothDescriptor() { setToDefault(); }
    virtual ~ClothDescriptor() = default;
    ClothDescriptor(const ClothDescriptor&) = default;
    ClothDescriptor& operator=(const ClothDescriptor&) = default;

    // Every field at its default.
    virtual void setToDefault();
    // True when every rule holds; the rules are tried in field order and the first failure ends the test.
    virtual bool isValid() const;

    PhysicsClothMesh* mesh;
    Matrix3x4 worldPose;
    float scalar1;
    float scalar2;
    float scalar3;
    float scalar4;
    float scalar5;
    float scalar6;
    float scalar7;
    float scalar8;
    float scalar9;
    float scalar10;
    float scalar11;
    float scalar12;
    float scalar13;
    float scalar14;
    float scalar15;
    float scalar16;
    uint32_t iterationCount;
    int32_t integerValue;
    Vector3 vector1;
    Vector3 vector2;
    float wakeCountdown;
    float scalar17;
    // The buffers each step writes the cloth's vertices, indices and parent indices into.
    ClothReceiveBuffers meshData;
    // The buffer each step writes the cloth's tears into.
    ClothSplitRecordBuffer secondRecord;
    uint16_t collisionGroup;
    uint32_t filterMask[4];
    uint32_t word18;
    MinMaxBox validBounds;
    float scalar19;
    uint32_t flags;
    void* userData;
    const char* name;
    const void* compartment;
};

} // namespace vireo::physicssdk
