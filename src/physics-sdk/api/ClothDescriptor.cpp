/*
 * Fills a cloth creation record with defaults and decides whether a record may be used to make a
 * cloth. The range rules for the numbered scalars sit in a table that pairs each field with a test
 * function, and the validity check walks that table before looking at the remaining fields. The
 * check changes nothing in the record and gives no reason for a refusal, just false. Defaults
 * leave the mesh null, which the check refuses, so a caller has to supply a mesh after resetting
 * the record.
 */
#include "physics-sdk/api/ClothDescriptor.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Each range rule is written so that a value that is not finite fails it.
bool clothAtLeastZero(float value) {
    return std::isfinite(value) && value >= 0.0f;
}
bool clothAboveZero(float value) {
    return std::isfinite(value) && value > 0.0f;
}
bool clothAboveOne(float value) {
    return std::isfinite(value) && value > 1.0f;
}
bool clothUnitClosed(float value) {
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}
// Zero is refused and one is accepted: 0.0 fails, 0.5 and 1.0 pass.
bool clothUnitOpenBelow(float value) {
    return std::isfinite(value) && value > 0.0f && value <= 1.0f;
}
// Keeps the table complete for a scalar without a limit; even a not-a-number value passes here.
bool clothAnyValue(float) {
    return true;
}

using ClothScalarRule = bool (*)(float);
struct ClothScalarField {
    // A pointer to member, so one static table serves every descriptor: the check reads the value
    // through this->*field.
    float ClothDescriptor::*field;
    ClothScalarRule rule;
};
// The numbered scalars 1 to 16 in field order with their rules.
constexpr ClothScalarField kClothScalarFields[] = {
    {&ClothDescriptor::scalar1, clothAtLeastZero},   {&ClothDescriptor::scalar2, clothAboveZero},
    {&ClothDescriptor::scalar3, clothAboveZero},     {&ClothDescriptor::scalar4, clothUnitClosed},
    {&ClothDescriptor::scalar5, clothUnitOpenBelow}, {&ClothDescriptor::scalar6, clothAnyValue},
    {&ClothDescriptor::scalar7, clothUnitClosed},    {&ClothDescriptor::scalar8, clothUnitClosed},
    {&ClothDescriptor::scalar9, clothAtLeastZero},   {&ClothDescriptor::scalar10, clothAboveOne},
    {&ClothDescriptor::scalar11, clothAtLeastZero},  {&ClothDescriptor::scalar12, clothUnitClosed},
    {&ClothDescriptor::scalar13, clothAboveOne},     {&ClothDescriptor::scalar14, clothAtLeastZero},
    {&ClothDescriptor::scalar15, clothAtLeastZero},  {&ClothDescriptor::scalar16, clothAtLeastZero},
};

} // namespace

void ClothDescriptor::setToDefault() {
    mesh = nullptr;
    worldPose.rotation.setIdentity();
    worldPose.translation.setZero();
    scalar1 = kClothMinimumGridSpacing;
    scalar2 = kClothDefaultResponse;
    scalar3 = scalar4 = scalar5 = scalar6 = 1.0f;
    scalar7 = scalar8 = kClothDefaultCoefficient;
    scalar9 = 1.0f;
    scalar10 = kClothDefaultTearFactor;
    scalar11 = scalar12 = kClothDefaultResponse;
    scalar13 = kClothDefaultTearFactor;
    scalar14 = scalar15 = scalar16 = 1.0f;
    iterationCount = kClothDefaultIterationCount;
    integerValue = kClothDefaultIntegerValue;
    vector1.setZero();
    vector2.setZero();
    wakeCountdown = kClothDefaultWakeCountdown;
    scalar17 = kClothDefaultSleepSpeed;
    meshData = ClothReceiveBuffers{};
    secondRecord = ClothSplitRecordBuffer{};
    collisionGroup = 0;
    std::memset(filterMask, 0, sizeof(filterMask));
    word18 = 0;
    validBounds.clearToEmpty();
    scalar19 = kClothDefaultGridSpacing;
    flags = kClothDefaultFlags;
    userData = nullptr;
    name = nullptr;
    compartment = nullptr;
}

// Cheap tests come first and the first failure ends the check. The mesh is tested for null only;
// its contents are not looked at.
bool ClothDescriptor::isValid() const {
    if (mesh == nullptr || !worldPose.isFinite()) {
        return false;
    }
    for (const ClothScalarField& scalar : kClothScalarFields) {
        if (!scalar.rule(this->*scalar.field)) {
            return false;
        }
    }
    if (iterationCount == 0 || !clothAtLeastZero(wakeCountdown)) {
        return false;
    }
    if (!meshData.isValid() || !secondRecord.isValid()) {
        return false;
    }
    // Groups are numbered from zero: 31 passes, 32 is refused.
    if (collisionGroup >= kClothCollisionGroupCount) {
        return false;
    }
    // The spacing may equal the minimum. A single refused flag bit fails the record whatever the
    // other bits are.
    return std::isfinite(scalar19) && scalar19 >= kClothMinimumGridSpacing &&
           (flags & kClothFlagRefused) == 0;
}

} // namespace vireo::physicssdk
