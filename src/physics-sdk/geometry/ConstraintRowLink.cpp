/*
 * Packs the parameters of a constraint row into a block of words that starts out in
 * initConstraintRowDescriptor and goes to createConstraintRow, whose handle the remaining
 * functions pass on to the low-level layer.
 */
#include "physics-sdk/geometry/ConstraintRowLink.h"

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"

#include <cstring>

namespace vireo::physicssdk {

void ConstraintRowDescriptor::setVector(uint32_t firstWord, const Vector3& value) {
    setFloat(firstWord, value.x);
    setFloat(firstWord + 1, value.y);
    setFloat(firstWord + 2, value.z);
}

void ConstraintRowDescriptor::setFloat(uint32_t word, float value) {
    // Copies the float's bits unchanged: 1.0f is stored as 0x3F800000, not as the integer 1.
    std::memcpy(&words[word], &value, sizeof(value));
}

float ConstraintRowDescriptor::getFloat(uint32_t word) const {
    float value;
    std::memcpy(&value, &words[word], sizeof(value));
    return value;
}

void initConstraintRowDescriptor(ConstraintRowDescriptor& descriptor) {
    std::memset(descriptor.words, 0, sizeof(descriptor.words));
    // Has to come after the memset, which would put this word back to zero.
    descriptor.setFloat(19, kUnlimitedValue);
    descriptor.setDominance(1.0f, 1.0f);
}

LowLevelHandle createConstraintRow(LowLevelHandle context, const ConstraintRowDescriptor& descriptor) {
    return lowLevelCreateConstraintA(context, descriptor.words);
}

void releaseConstraintRow(LowLevelHandle row) {
    lowLevelReleaseConstraintA(row);
}

void setConstraintRowValue(LowLevelHandle row, uint32_t index, float value) {
    lowLevelSetConstraintAFloat(row, index, value);
}

float getConstraintRowValue(LowLevelHandle row, uint32_t index) {
    return lowLevelGetConstraintAFloat(row, index);
}

void setConstraintRowVector(LowLevelHandle row, uint32_t index, const Vector3& value) {
    // Variadic arguments of type float are promoted to double anyway; the casts spell out that the
    // callee receives three doubles.
    lowLevelSetConstraintAVariadic(row, index, double(value.x), double(value.y), double(value.z));
}

} // namespace vireo::physicssdk
