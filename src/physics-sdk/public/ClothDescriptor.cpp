/*
 * Fills a cloth creation record with defaults and tests whether a cloth may be made from it. A
 * fresh record does not pass, because its mesh is null until the caller sets one. The ranges of
 * scalars 1 to 16 sit in a table that pairs each field with a predicate, so the check walks them
 * in one loop and a range is changed in its row alone.
 */
#include "physics-sdk/public/ClothDescriptor.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Gives scalar6 a row like the others, so the loop can call each rule without testing for null;
// even a NaN passes.
bool clothAnyValue(float) {
    return true;
}

using ClothScalarRule = bool (*)(float);
// The member pointer is bound to a descriptor only when the check runs, so one constant table
// serves every instance.
struct ClothScalarField {
    float ClothDescriptor::*field;
    ClothScalarRule rule;
};
// The numbered scalars 1 to 16 in field order with their rules.
constexpr ClothScalarField kClothScalarFields[] = {
    {&ClothDescriptor::scalar1, clothRuleAtLeastZero},   {&ClothDescriptor::scalar2, clothRuleAboveZero},
    {&ClothDescriptor::scalar3, clothRuleAboveZero},     {&ClothDescriptor::scalar4, clothRuleUnitClosed},
    {&ClothDescriptor::scalar5, clothRuleUnitOpenBelow}, {&ClothDescriptor::scalar6, clothAnyValue},
    {&ClothDescriptor::scalar7, clothRuleUnitClosed},    {&ClothDescriptor::scalar8, clothRuleUnitClosed},
    {&ClothDescriptor::scalar9, clothRuleAtLeastZero},   {&ClothDescriptor::scalar10, clothRuleAboveOne},
    {&ClothDescriptor::scalar11, clothRuleAtLeastZero},  {&ClothDescriptor::scalar12, clothRuleUnitClosed},
    {&ClothDescriptor::scalar13, clothRuleAboveOne},     {&ClothDescriptor::scalar14, clothRuleAtLeastZero},
    {&ClothDescriptor::scalar15, clothRuleAtLeastZero},  {&ClothDescriptor::scalar16, clothRuleAtLeastZero},
};

} // namespace

// When the constructor calls this, virtual dispatch stops at this class, so an override in a
// derived class does not run then.
void ClothDescriptor::setToDefault() {
    mesh = nullptr;
    worldPose.rotation.setIdentity();
    worldPose.translation.setZero();
    scalar1 = kClothMinimumGridSpacing;
    scalar2 = kClothDefaultResponse;
    scalar3 = scalar4 = scalar5 = scalar6 = 1.0f;
    scalar7 = scalar8 = kClothDefaultCoefficient;
    scalar9 = 1.0f;
    // The rule for both tear factors is strictly above 1: 1.5 passes, 1.0 would be refused.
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

bool ClothDescriptor::isValid() const {
    if (mesh == nullptr || !worldPose.isFinite()) {
        return false;
    }
    for (const ClothScalarField& scalar : kClothScalarFields) {
        if (!scalar.rule(this->*scalar.field)) {
            return false;
        }
    }
    // A countdown of 0 is accepted, an iteration count of 0 is not.
    if (iterationCount == 0 || !clothRuleAtLeastZero(wakeCountdown)) {
        return false;
    }
    if (!meshData.isValid() || !secondRecord.isValid()) {
        return false;
    }
    if (collisionGroup >= kClothCollisionGroupCount) {
        return false;
    }
    // The spacing has a positive floor: 0.01 passes, 0 does not. The refused bit fails the record
    // whatever other flags are set.
    return std::isfinite(scalar19) && scalar19 >= kClothMinimumGridSpacing &&
           (flags & kClothFlagRefused) == 0;
}

} // namespace vireo::physicssdk
