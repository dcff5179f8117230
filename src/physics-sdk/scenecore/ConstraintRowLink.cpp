/*
 * Packs single-axis row parameters into descriptor words and forwards row creation, release and
 * value access to the low level's entry points. A caller initialises a descriptor, fills it in,
 * creates the row and from then on works through the returned handle. Nothing is stored on this
 * side, so a row's kind is looked up in the low-level scene's own record. The two joint-row
 * functions read a multi-axis joint instead and answer only the codes they know.
 */
#include "physics-sdk/scenecore/ConstraintRowLink.h"

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"

#include <cstring>

namespace vireo::physicssdk {

// Kinds and modes pass between the two sides without translation, so their numbers have to agree.
static_assert(kConstraintRowKindLinear == kSingleAxisLinear &&
                  kConstraintRowKindAngular == kSingleAxisAngular,
              "a row's kind is its single-axis mode");
static_assert(kJointRowQueryBroken == kConstraintCValueBroken &&
                  kJointRowReadImpulses == kConstraintCVectorsImpulses,
              "the multi-axis row's query and read are the six-axis joint's codes");

void ConstraintRowDescriptor::setVector(uint32_t firstWord, const Vector3& value) {
    setFloat(firstWord, value.x);
    setFloat(firstWord + 1, value.y);
    setFloat(firstWord + 2, value.z);
}

void ConstraintRowDescriptor::setFloat(uint32_t word, float value) {
    // Copies the bits, since an assignment to the integer word would convert the number: 1.0f is
    // stored as 0x3F800000, not as 1.
    std::memcpy(&words[word], &value, sizeof(value));
}

float ConstraintRowDescriptor::getFloat(uint32_t word) const {
    float value;
    std::memcpy(&value, &words[word], sizeof(value));
    return value;
}

void initConstraintRowDescriptor(ConstraintRowDescriptor& descriptor) {
    std::memset(descriptor.words, 0, sizeof(descriptor.words));
    // Has to come after the zero fill, which would wipe it.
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
    lowLevelSetConstraintAVariadic(row, index, double(value.x), double(value.y), double(value.z));
}

// The entry points offer no read of the mode, so it is taken from the row's record.
uint32_t getConstraintRowKind(LowLevelHandle row) {
    const LowLevelScene* scene = findSceneOfHandle(row);
    const Joint* joint =
        scene != nullptr ? scene->findConstraint(kConstraintFamilySingleAxisJoint, row) : nullptr;
    // The downcast holds because the lookup is confined to the single-axis family.
    return joint != nullptr ? static_cast<const SingleAxisJoint*>(joint)->mode : 0;
}

uint32_t queryJointRow(LowLevelHandle row, uint32_t query) {
    return query == kJointRowQueryBroken ? lowLevelGetConstraintCValue(row, query) : 0;
}

void readJointRow(LowLevelHandle row, uint32_t read, float* out, uint32_t size) {
    if (read != kJointRowReadImpulses) {
        return;
    }
    float linear[3] = {0.0f, 0.0f, 0.0f};
    float angular[3] = {0.0f, 0.0f, 0.0f};
    lowLevelGetConstraintCVectors(row, read, linear, angular);
    float values[6];
    std::memcpy(values, linear, sizeof(linear));
    std::memcpy(values + 3, angular, sizeof(angular));
    // A size of 12 copies the linear part alone; a size above 24 copies 24 bytes and leaves the
    // rest of out untouched.
    std::memcpy(out, values, size < sizeof(values) ? size : sizeof(values));
}

} // namespace vireo::physicssdk
