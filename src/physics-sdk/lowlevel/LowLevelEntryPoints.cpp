/*
 * Turns calls that name their target by handle into calls on the scene, body, joint, shape and
 * broad-phase objects behind the handles. A call resolves its handle through the scene table,
 * mostly by way of a small entry helper, and a handle that finds nothing ends it without touching
 * an object. Settings travel as a numeric code with a value, and the code picks the field or
 * method. No state is kept here; what persists lives in the objects. The descriptor initialisers
 * clear the whole block, so they have to run before the caller fills in its own words.
 */
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"

#include <cstdarg>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The count is in words while memset takes bytes: a count of 4 clears 16 bytes.
void entryFillWords(uint32_t* words, uint32_t count) {
    std::memset(words, 0, sizeof(uint32_t) * count);
}

void entrySetFloatWord(uint32_t* words, uint32_t word, float value) {
    std::memcpy(&words[word], &value, sizeof(value));
}

// The scene a type-1 handle names; null, with a level-1 line, for any other handle.
LowLevelScene* entrySceneOf(LowLevelHandle scene, const char* operation) {
    LowLevelScene* found = findSceneByHandle(scene);
    if (found == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "%s: handle %x names no scene", operation, scene);
    }
    return found;
}

// Finds the body through the scene its own handle belongs to, so body calls need no scene
// argument. A miss gives null and logs nothing here, unlike the scene and shape lookups, so a body
// call on a stale handle has only its return value to tell of it.
LowLevelBody* entryBodyOf(LowLevelHandle body) {
    LowLevelScene* scene = findSceneOfHandle(body);
    return scene != nullptr ? scene->findBody(body) : nullptr;
}

// The family has to match the type the caller casts the result to, because the pointer comes back
// untyped and nothing checks it later.
void* entryConstraintOf(uint32_t family, LowLevelHandle constraint) {
    LowLevelScene* scene = findSceneOfHandle(constraint);
    return scene != nullptr ? scene->findConstraint(family, constraint) : nullptr;
}

// The broad phase of a scene handle; null, with a level-5 line, when the scene has none.
BroadPhase* entryBroadPhaseOf(LowLevelHandle scene, const char* operation) {
    LowLevelScene* found = entrySceneOf(scene, operation);
    // The scene lookup has already logged this miss, so the function leaves before the second
    // message, which is about a scene that exists but has no broad phase.
    if (found == nullptr) {
        return nullptr;
    }
    if (found->broadPhase() == nullptr) {
        lowLevelLog(kLowLevelLogMissingPart, "%s: the scene has no broad phase", operation);
    }
    return found->broadPhase();
}

// The kind test is what permits the unchecked downcast, so the scene must be the one the broad
// phase was taken from. It must not be null, since it is read without a test.
GridBroadPhase* entryGridOf(BroadPhase* broadPhase, LowLevelScene* scene) {
    return scene->broadPhaseKind() == kBroadPhaseKindGrid ? static_cast<GridBroadPhase*>(broadPhase)
                                                          : nullptr;
}

// The type in the handle is tested before the scene table is asked, so a body or joint handle is
// turned away at once. A wrong type, an unknown scene and an unknown shape all end in the same log
// line and a null result.
ShapeRecord* entryShapeOf(LowLevelHandle shape, const char* operation) {
    LowLevelScene* scene =
        lowLevelHandleType(shape) == kLowLevelTypeShape ? findSceneOfHandle(shape) : nullptr;
    ShapeRecord* found = scene != nullptr ? scene->findShape(shape) : nullptr;
    if (found == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "%s: handle %x names no shape", operation, shape);
    }
    return found;
}

} // namespace

// ---- descriptors ----

void lowLevelInitBodyDescriptor(LowLevelBodyDescriptor* descriptor) {
    auto* words = reinterpret_cast<uint32_t*>(descriptor);
    // Clearing comes first because the defaults are written over the zeros; in the other order
    // they would be lost. The struct is addressed as plain words, so word 7 is the four bytes at
    // offset 28, and moving a member of the struct means moving its index here as well.
    entryFillWords(words, sizeof(LowLevelBodyDescriptor) / sizeof(uint32_t));
    entrySetFloatWord(words, 7, 1.0f);
    // This default is an integer, stored as the number 4 itself; the others in this function are
    // float bits.
    words[28] = 4;
    entrySetFloatWord(words, 24, kLowLevelLargeDefault);
    entrySetFloatWord(words, 25, kLowLevelLargeDefault);
    entrySetFloatWord(words, 29, kLowLevelLargeDefault);
}

// Taking the array by reference makes the compiler refuse a block of another length. The fixed
// indices therefore stay inside it as long as the length constant is above the highest one used:
// 24 here, 32 for constraint B and 77 for constraint C.
void lowLevelInitConstraintADescriptor(uint32_t (&words)[kConstraintADescriptorWords]) {
    entryFillWords(words, kConstraintADescriptorWords);
    entrySetFloatWord(words, 23, 1.0f);
    entrySetFloatWord(words, 24, 1.0f);
    entrySetFloatWord(words, 19, kLowLevelLargeDefault);
}

void lowLevelInitConstraintBDescriptor(uint32_t (&words)[kConstraintBDescriptorWords]) {
    entryFillWords(words, kConstraintBDescriptorWords);
    for (uint32_t word : {8u, 15u, 31u, 32u}) {
        entrySetFloatWord(words, word, 1.0f);
    }
    entrySetFloatWord(words, 23, kLowLevelLargeDefault);
}

void lowLevelInitConstraintCDescriptor(uint32_t (&words)[kConstraintCDescriptorWords]) {
    entryFillWords(words, kConstraintCDescriptorWords);
    for (uint32_t word : {8u, 15u, 63u, 73u, 76u, 77u}) {
        entrySetFloatWord(words, word, 1.0f);
    }
    // Both ends are included, so six words in a row get the large default.
    for (uint32_t word = 50; word <= 55; ++word) {
        entrySetFloatWord(words, word, kLowLevelLargeDefault);
    }
    words[74] = 0;
    words[75] = 0;
}

void lowLevelInitShortDescriptor(uint32_t (&words)[kShortDescriptorWords]) {
    entryFillWords(words, kShortDescriptorWords);
}

void lowLevelInitSmallRecord(uint32_t (&words)[kSmallRecordWords]) {
    entryFillWords(words, kSmallRecordWords);
}

// ---- creation and release ----

LowLevelHandle lowLevelCreateScene(uint32_t refuse, uint32_t broadPhaseKind, uint8_t flag,
                                   uint32_t dynamicsArgument0, uint32_t dynamicsArgument1) {
    LowLevelScene* scene =
        registerLowLevelScene(refuse, broadPhaseKind, flag, dynamicsArgument0, dynamicsArgument1);
    // Zero stands for no scene, so a caller tests the handle against 0 to learn that the creation
    // failed.
    return scene != nullptr ? scene->handle() : 0;
}

bool lowLevelReleaseScene(LowLevelHandle scene) {
    LowLevelScene* found = entrySceneOf(scene, "release scene");
    // The short circuit keeps a null scene from reaching the scene table; the answer is true only
    // when the scene was found and the table also agreed to drop it.
    return found != nullptr && unregisterLowLevelScene(found);
}

LowLevelHandle lowLevelCreateBody(LowLevelHandle scene, const LowLevelBodyDescriptor& descriptor) {
    LowLevelScene* found = entrySceneOf(scene, "create body");
    // A missing scene and a refused body both become a null body here and so a zero handle. Only
    // the missing scene is logged at this level.
    LowLevelBody* body = found != nullptr ? found->createBody(descriptor) : nullptr;
    return body != nullptr ? body->handle() : 0;
}

namespace {

// Shared by the three constraint creators, which differ only in the family they pass. The
// descriptor arrives as a bare pointer without a length, so the caller must hand over the block
// laid out for that family.
LowLevelHandle entryCreateConstraint(LowLevelHandle scene, uint32_t family, const uint32_t* words) {
    LowLevelScene* found = entrySceneOf(scene, "create constraint");
    Joint* joint = found != nullptr ? found->createConstraint(family, words) : nullptr;
    return joint != nullptr ? joint->handle() : 0;
}

} // namespace

LowLevelHandle lowLevelCreateConstraintA(LowLevelHandle scene, const uint32_t* descriptorWords) {
    return entryCreateConstraint(scene, kConstraintFamilySingleAxisJoint, descriptorWords);
}

LowLevelHandle lowLevelCreateConstraintB(LowLevelHandle scene, const uint32_t* descriptorWords) {
    return entryCreateConstraint(scene, kConstraintFamilyPointFrictionJoint, descriptorWords);
}

LowLevelHandle lowLevelCreateConstraintC(LowLevelHandle scene, const uint32_t* descriptorWords) {
    return entryCreateConstraint(scene, kConstraintFamilySixAxisJoint, descriptorWords);
}

LowLevelHandle lowLevelCreateGeometry(LowLevelHandle scene, const void* descriptor) {
    LowLevelScene* found = entrySceneOf(scene, "create geometry");
    // The scene is looked up first, so a bad scene handle is logged even when the descriptor is
    // null too; a null descriptor alone returns 0 without a line.
    if (found == nullptr || descriptor == nullptr) {
        return 0;
    }
    uint32_t kind;
    // The first word of the descriptor holds the kind. It is read on its own before the pointer is
    // cast, because the kind decides which of the two descriptor structs the memory holds; both
    // must therefore keep the kind as their first member.
    std::memcpy(&kind, descriptor, sizeof(kind));
    switch (kind) {
    case kShapeKindSphere:
    case kShapeKindPlane:
    case kShapeKindCapsule:
    case kShapeKindBox:
    case kShapeKindHeightfield:
    case kShapeKindCookedA:
    case kShapeKindCookedB:
    // The eight shape kinds share one descriptor type and one creation path. A new shape kind
    // needs its case added here, or it ends in the unknown branch.
    case kShapeKindCustom: {
        ShapeRecord* shape = found->createShape(*static_cast<const LowLevelShapeDescriptor*>(descriptor));
        return shape != nullptr ? shape->handle() : 0;
    }
    // A collision object goes through the same entry point but has its own descriptor struct, and
    // the handle returned is of another type than a shape's, which the release call uses to tell
    // them apart.
    case kGeometryKindCollisionObject: {
        CollisionObject* object =
            found->createCollisionObject(*static_cast<const CollisionObjectDescriptor*>(descriptor));
        return object != nullptr ? object->handle() : 0;
    }
    case kGeometryKindRefused:
        lowLevelLog(kLowLevelLogRejected, "create geometry: kind %d is not supported", kind);
        return 0;
    // An unknown kind is logged as a warning, while the kind refused by name above is logged as a
    // rejection; both give a zero handle.
    default:
        lowLevelLog(kLowLevelLogWarning, "create geometry: unknown kind %d", kind);
        return 0;
    }
}

// Undoes a geometry creation of either sort. The type stored in the handle picks the table to
// search, and the object found releases itself. A handle of no scene, of another type or of an
// object already gone is ignored, so nothing tells the caller that the release did not happen.
void lowLevelReleaseGeometry(LowLevelHandle object) {
    LowLevelScene* scene = findSceneOfHandle(object);
    if (scene == nullptr) {
        return;
    }
    switch (lowLevelHandleType(object)) {
    case kLowLevelTypeShape:
        if (ShapeRecord* shape = scene->findShape(object)) {
            shape->release();
        }
        return;
    case kLowLevelTypeCollisionObject:
        if (CollisionObject* found = scene->findCollisionObject(object)) {
            found->release();
        }
        return;
    case kLowLevelTypeKindSixObject:
        lowLevelLog(kLowLevelLogWarning, "release geometry: kind-6 objects are not offered");
        return;
    default:
        return;
    }
}

void lowLevelReleaseBody(LowLevelHandle body) {
    if (LowLevelBody* found = entryBodyOf(body)) {
        found->release();
    }
}

// Constraints are released by the scene from the family and the handle, not by the joint itself as
// bodies and shapes are. The joint is not looked up here, so whether the handle fits the family is
// left to the scene.
void lowLevelReleaseConstraintA(LowLevelHandle constraint) {
    if (LowLevelScene* scene = findSceneOfHandle(constraint)) {
        scene->releaseConstraint(kConstraintFamilySingleAxisJoint, constraint);
    }
}

void lowLevelReleaseConstraintB(LowLevelHandle constraint) {
    if (LowLevelScene* scene = findSceneOfHandle(constraint)) {
        scene->releaseConstraint(kConstraintFamilyPointFrictionJoint, constraint);
    }
}

void lowLevelReleaseConstraintC(LowLevelHandle constraint) {
    if (LowLevelScene* scene = findSceneOfHandle(constraint)) {
        scene->releaseConstraint(kConstraintFamilySixAxisJoint, constraint);
    }
}

// ---- bodies ----

uint32_t lowLevelSetBodyValue(LowLevelHandle body, uint32_t code, uint32_t value) {
    // This call answers 1 for a value that was taken and 0 for a missing body or an unknown code.
    // The vector setter below answers the other way round, with 0 for success.
    LowLevelBody* found = entryBodyOf(body);
    if (found == nullptr) {
        return 0;
    }
    switch (code) {
    case kBodyCodeListed:
        if (value != 0) {
            found->addToWorldList();
        } else {
            found->removeFromWorldList();
        }
        return 1;
    case kBodyCodeRotationLimit:
        // Reduced to 0 or 1, so a value of 8 is stored as 1; the iteration count below is stored
        // unchanged.
        found->limitsRotationPerStep = value != 0 ? 1 : 0;
        return 1;
    case kBodyCodeIterations:
        found->iterationCount = value;
        return 1;
    case kBodyCodeExcluded:
        // Goes through the body's world instead of writing a field on the body, because leaving
        // the islands is a matter the world handles.
        found->world->setExcludedFromIslands(*found, value != 0);
        return 1;
    default:
        lowLevelLog(kLowLevelLogRejected, "set body value: unknown code %d", code);
        return 0;
    }
}

// The code fixes how many floats are read from v: four for the mass, three for either velocity,
// two for the damping and the speed limits, seven for the pose. No length is passed, so the caller
// must supply at least that many. The answer is 0 when the value was taken, and the code itself
// when the body or the code is unknown.
uint32_t lowLevelSetBodyVector(LowLevelHandle body, uint32_t code, const float* v) {
    LowLevelBody* found = entryBodyOf(body);
    if (found == nullptr) {
        return code;
    }
    switch (code) {
    case kBodyCodeMass:
        // The inverse is stored as it comes, with no division here: a body of mass 4 is given as
        // 0.25, and the three inertia values are inverses as well.
        found->inverseMass = v[0];
        found->inverseInertia.set(v[1], v[2], v[3]);
        return 0;
    case kBodyCodeLinearVelocity:
        found->linearVelocity.set(v[0], v[1], v[2]);
        return 0;
    case kBodyCodeAngularVelocity:
        found->angularVelocity.set(v[0], v[1], v[2]);
        return 0;
    case kBodyCodeDamping:
        found->linearDamping = v[0];
        found->angularDamping = v[1];
        return 0;
    case kBodyCodeSpeedLimits:
        found->setSpeedLimits(v[0], v[1]);
        return 0;
    case kBodyCodePose:
        // Position and rotation go in together through one call, so the body never holds a new
        // position with an old rotation between two calls of this layer.
        found->setPose(Vector3{v[0], v[1], v[2]}, Quaternion{v[3], v[4], v[5], v[6]});
        return 0;
    default:
        return code;
    }
}

// Reads back what the vector setter takes, with the same codes and the same order, so a result can
// be passed straight to the setter. Here 1 means written; on 0 the output is left untouched.
uint32_t lowLevelGetBodyVector(LowLevelHandle body, uint32_t code, float* out) {
    const LowLevelBody* found = entryBodyOf(body);
    if (found == nullptr) {
        return 0;
    }
    // The length of the list decides how much is written: a pose fills out[0] to out[6], with the
    // rotation as x, y, z, w from index 3 on. The caller's array must have room for the code it
    // asks for.
    auto put = [out](std::initializer_list<float> values) {
        uint32_t i = 0;
        for (float value : values) {
            out[i++] = value;
        }
    };
    switch (code) {
    case kBodyCodeMass:
        put({found->inverseMass, found->inverseInertia.x, found->inverseInertia.y, found->inverseInertia.z});
        return 1;
    case kBodyCodeLinearVelocity:
        put({found->linearVelocity.x, found->linearVelocity.y, found->linearVelocity.z});
        return 1;
    case kBodyCodeAngularVelocity:
        put({found->angularVelocity.x, found->angularVelocity.y, found->angularVelocity.z});
        return 1;
    case kBodyCodeDamping:
        put({found->linearDamping, found->angularDamping});
        return 1;
    case kBodyCodeSpeedLimits:
        put({found->linearSpeedLimit(), found->angularSpeedLimit()});
        return 1;
    case kBodyCodePose:
        put({found->position.x, found->position.y, found->position.z, found->orientation.x,
             found->orientation.y, found->orientation.z, found->orientation.w});
        return 1;
    default:
        return 0;
    }
}

void lowLevelSetBodyFloat(LowLevelHandle body, uint32_t code, float value) {
    LowLevelBody* found = entryBodyOf(body);
    // A missing body and any code but the report threshold are both ignored without a log line or
    // an answer.
    if (found != nullptr && code == kBodyCodeReportThreshold) {
        found->reportThreshold = value;
    }
}

// Sets both accelerations at once: the first three values are the linear one, the last three the
// angular one. They replace what the body held and are not added to it.
void lowLevelSetBodyVariadic(LowLevelHandle body, ...) {
    va_list arguments;
    va_start(arguments, body);
    float values[6];
    for (float& value : values) {
        // Floats passed through an ellipsis are promoted to double, so they must be read as
        // double; asking for float is undefined. For the same reason the caller has to write 0.0f
        // and not 0, since an int argument would not match.
        value = static_cast<float>(va_arg(arguments, double));
    }
    va_end(arguments);
    if (LowLevelBody* found = entryBodyOf(body)) {
        found->linearAcceleration.set(values[0], values[1], values[2]);
        found->angularAcceleration.set(values[3], values[4], values[5]);
    }
}

// ---- constraints ----

namespace {

// The single-axis joint's float fields by property code: 4 the row's value (its position error as a bias
// velocity), 5 the target velocity, 6 and 7 the impulse bounds, 9 the spring, 10 the damper, 12 and 13 the
// two body factors; null for any other code.
float* entrySingleAxisFloat(SingleAxisJoint& joint, uint32_t code) {
    // Code 8 is left out on purpose of the table's use for writing: it is a result of the solve,
    // which the getter answers before it comes here, so a setter finds no field for it.
    switch (code) {
    case 4:
        return &joint.biasVelocity;
    case 5:
        return &joint.targetVelocity;
    case 6:
        return &joint.minImpulse;
    case 7:
        return &joint.maxImpulse;
    case 9:
        return &joint.stiffness;
    case 10:
        return &joint.damping;
    case 12:
        return &joint.bodyFactor0;
    case 13:
        return &joint.bodyFactor1;
    default:
        return nullptr;
    }
}

// The single-axis joint's vectors by property code: 0 and 1 the points on the two bodies, 2 and 3 the axes.
Vector3* entrySingleAxisVector(SingleAxisJoint& joint, uint32_t code) {
    switch (code) {
    case 0:
        return &joint.anchor0;
    case 1:
        return &joint.anchor1;
    case 2:
        return &joint.axis0;
    case 3:
        return &joint.axis1;
    default:
        return nullptr;
    }
}

// The pointer goes from void to Joint and only then down to the derived type, so that the compiler
// can adjust it if the base does not lie at the start. A null result passes through both casts as
// null.
SingleAxisJoint* entrySingleAxisJointOf(LowLevelHandle constraint) {
    return static_cast<SingleAxisJoint*>(
        static_cast<Joint*>(entryConstraintOf(kConstraintFamilySingleAxisJoint, constraint)));
}

SixAxisJoint* entrySixAxisJointOf(LowLevelHandle constraint) {
    return static_cast<SixAxisJoint*>(
        static_cast<Joint*>(entryConstraintOf(kConstraintFamilySixAxisJoint, constraint)));
}

} // namespace

int32_t lowLevelSetConstraintAFloat(LowLevelHandle constraint, uint32_t code, float value) {
    SingleAxisJoint* joint = entrySingleAxisJointOf(constraint);
    float* field = joint != nullptr ? entrySingleAxisFloat(*joint, code) : nullptr;
    if (field == nullptr) {
        return static_cast<int32_t>(code) - 4;
    }
    *field = value;
    return 0;
}

// A missing joint and an unknown code both read as 0, which a caller cannot tell from a field that
// holds 0.
float lowLevelGetConstraintAFloat(LowLevelHandle constraint, uint32_t code) {
    SingleAxisJoint* joint = entrySingleAxisJointOf(constraint);
    if (joint == nullptr) {
        return 0.0f;
    }
    // 8: the impulse the row took in the last solve.
    if (code == 8) {
        return joint->appliedImpulse();
    }
    const float* field = entrySingleAxisFloat(*joint, code);
    return field != nullptr ? *field : 0.0f;
}

uint32_t lowLevelSetConstraintAVariadic(LowLevelHandle constraint, uint32_t code, ...) {
    SingleAxisJoint* joint = entrySingleAxisJointOf(constraint);
    Vector3* field = joint != nullptr ? entrySingleAxisVector(*joint, code) : nullptr;
    if (field == nullptr) {
        return code;
    }
    // The arguments are read only once the field is known, so a failed lookup leaves them alone.
    // Each component is read in its own statement because the order of evaluation among function
    // arguments is not fixed, and x, y and z could otherwise change places.
    va_list arguments;
    va_start(arguments, code);
    const float x = static_cast<float>(va_arg(arguments, double));
    const float y = static_cast<float>(va_arg(arguments, double));
    const float z = static_cast<float>(va_arg(arguments, double));
    va_end(arguments);
    field->set(x, y, z);
    return 0;
}

void lowLevelSetConstraintBFloat(LowLevelHandle constraint, uint32_t, float) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
}

float lowLevelGetConstraintBFloat(LowLevelHandle constraint, uint32_t) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
    return 0.0f;
}

void lowLevelSetConstraintBBool(LowLevelHandle constraint, uint32_t, bool) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
}

uint32_t lowLevelGetConstraintBValue(LowLevelHandle constraint, uint32_t) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
    return 0;
}

void lowLevelGetConstraintBVector(LowLevelHandle constraint, uint32_t, float (&out)[3]) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
    out[0] = out[1] = out[2] = 0.0f;
}

void lowLevelGetConstraintBFrame(LowLevelHandle constraint, uint32_t, float (&out)[7]) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
    for (float& value : out) {
        value = 0.0f;
    }
    out[6] = 1.0f;
}

void lowLevelSetConstraintBVectorVariadic(LowLevelHandle constraint, uint32_t, ...) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
}

void lowLevelSetConstraintBFrameVariadic(LowLevelHandle constraint, uint32_t, ...) {
    entryConstraintOf(kConstraintFamilyPointFrictionJoint, constraint);
}

void lowLevelSetConstraintCFloat(LowLevelHandle constraint, uint32_t, float) {
    entryConstraintOf(kConstraintFamilySixAxisJoint, constraint);
}

int32_t lowLevelSetConstraintCValue(LowLevelHandle constraint, uint32_t code, uint32_t) {
    entryConstraintOf(kConstraintFamilySixAxisJoint, constraint);
    return static_cast<int32_t>(code) - 2;
}

uint32_t lowLevelGetConstraintCValue(LowLevelHandle constraint, uint32_t code) {
    // A missing joint and any other code give 0, the same answer as a joint that is still whole.
    const SixAxisJoint* joint = entrySixAxisJointOf(constraint);
    // 21: whether the joint's feedback found a lock or limit row at its break force or torque.
    if (joint != nullptr && code == kConstraintCValueBroken) {
        return joint->broken;
    }
    return 0;
}

void lowLevelSetConstraintCVectors(LowLevelHandle constraint, uint32_t, const float (&)[3],
                                   const float (&)[3]) {
    entryConstraintOf(kConstraintFamilySixAxisJoint, constraint);
}

int32_t lowLevelGetConstraintCVectors(LowLevelHandle constraint, uint32_t code, float (&first)[3],
                                      float (&second)[3]) {
    const SixAxisJoint* joint = entrySixAxisJointOf(constraint);
    // 14: the linear and the angular impulse the joint's rows took in the last solve.
    if (joint != nullptr && code == kConstraintCVectorsImpulses) {
        const Vector3& linear = joint->feedback.linearImpulse;
        const Vector3& angular = joint->feedback.angularImpulse;
        first[0] = linear.x;
        first[1] = linear.y;
        first[2] = linear.z;
        second[0] = angular.x;
        second[1] = angular.y;
        second[2] = angular.z;
        return 0;
    }
    return static_cast<int32_t>(code) - kConstraintCVectorsImpulses;
}

void* lowLevelSetConstraintCVariadic(LowLevelHandle constraint, uint32_t, ...) {
    return entryConstraintOf(kConstraintFamilySixAxisJoint, constraint);
}

// ---- shapes and collision objects ----

uint32_t lowLevelSetShapeFloat(LowLevelHandle shape, uint32_t code, float value) {
    ShapeRecord* found = entryShapeOf(shape, "set shape float");
    if (found == nullptr) {
        return 0;
    }
    if (code == kShapeCodeRadius) {
        found->setRadius(value);
        return 1;
    }
    if (code == kShapeCodeHalfLength) {
        found->setHalfLength(value);
        return 1;
    }
    // Both ends of the range belong to it. The subtraction below turns the code into an index from
    // zero, so the third code of the range addresses custom float 2.
    if (code >= kShapeCodeFirstCustomFloat && code <= kShapeCodeLastCustomFloat) {
        found->setCustomFloat(code - kShapeCodeFirstCustomFloat, value);
        return 1;
    }
    lowLevelLog(kLowLevelLogRejected, "set shape float: unknown code %d", code);
    return 0;
}

namespace {

// One operation of the shape value chain; the answer of the last (the mesh flag) is the chain's.
uint32_t entryShapeValueOperation(ShapeRecord& shape, uint32_t position, uint32_t value) {
    // Positions 0 to 3 double as the index of the custom word, so the order of kShapeValueChain is
    // bound to this switch: moving an entry there changes what its code does.
    switch (position) {
    case 0:
    case 1:
    case 2:
    case 3:
        shape.setCustomWord(position, value);
        return 1;
    case 4:
        shape.userValue = value;
        return 1;
    default:
        shape.setMeshFlag(value != 0 ? 1 : 0);
        return 1;
    }
}

} // namespace

uint32_t lowLevelSetShapeValue(LowLevelHandle shape, uint32_t code, uint32_t value) {
    ShapeRecord* found = entryShapeOf(shape, "set shape value");
    if (found == nullptr) {
        return 0;
    }
    constexpr uint32_t chainLength = sizeof(kShapeValueChain) / sizeof(kShapeValueChain[0]);
    // The chain's length serves as the mark for not found, since no valid position can equal it.
    uint32_t start = chainLength;
    for (uint32_t i = 0; i < chainLength; ++i) {
        if (kShapeValueChain[i] == code) {
            start = i;
            break;
        }
    }
    if (start == chainLength) {
        lowLevelLog(kLowLevelLogRejected, "set shape value: unknown code %d", code);
        return 0;
    }
    uint32_t answer = 0;
    // The chain runs on from the code's position to its end with the same value. A code at
    // position 2 writes custom words 2 and 3, then the user value, then the mesh flag; only the
    // code at the last position changes a single thing.
    for (uint32_t i = start; i < chainLength; ++i) {
        answer = entryShapeValueOperation(*found, i, value);
    }
    return answer;
}

uint32_t lowLevelSetShapeVariadic(LowLevelHandle shape, uint32_t code, ...) {
    va_list arguments;
    va_start(arguments, code);
    float values[3] = {0, 0, 0};
    // The arguments are read only for the one code known to bring three of them; reading values
    // that were not passed is undefined.
    if (code == kShapeCodeHalfExtents) {
        for (float& value : values) {
            value = static_cast<float>(va_arg(arguments, double));
        }
    }
    va_end(arguments);
    ShapeRecord* found = entryShapeOf(shape, "set shape");
    if (found == nullptr) {
        return 0;
    }
    // Tested after the shape, so a call that is wrong in both ways is logged for its handle and
    // not for its code.
    if (code != kShapeCodeHalfExtents) {
        lowLevelLog(kLowLevelLogRejected, "set shape: unknown code %d", code);
        return 0;
    }
    found->setHalfExtents(values);
    return 1;
}

void lowLevelSetCollisionObjectVariadic(LowLevelHandle object, ...) {
    va_list arguments;
    va_start(arguments, object);
    // The seven values are taken in the order they were passed and handed on as one pose. They are
    // read before the lookup, so for an unknown handle they are simply dropped.
    float pose[7];
    for (float& value : pose) {
        value = static_cast<float>(va_arg(arguments, double));
    }
    va_end(arguments);
    LowLevelScene* scene = findSceneOfHandle(object);
    if (CollisionObject* found = scene != nullptr ? scene->findCollisionObject(object) : nullptr) {
        found->setLocalPose(pose);
    }
}

// ---- broad phase ----

uint32_t lowLevelGetBroadPhaseValue(LowLevelHandle scene, uint32_t code) {
    BroadPhase* broadPhase = entryBroadPhaseOf(scene, "broad phase value");
    if (broadPhase == nullptr) {
        return 0;
    }
    // An unknown code returns 0 without a log line, which looks the same as a count of no pairs.
    if (code == kBroadPhaseCodeCreatedCount) {
        return broadPhase->createdPairCount();
    }
    if (code == kBroadPhaseCodeDeletedCount) {
        return broadPhase->deletedPairCount();
    }
    return 0;
}

uint8_t lowLevelQueryBroadPhase(LowLevelHandle scene, uint32_t code, void* out) {
    BroadPhase* broadPhase = entryBroadPhaseOf(scene, "broad phase query");
    if (broadPhase == nullptr || out == nullptr) {
        return 0;
    }
    // The output is taken as an array of BroadPhasePairReport for either code, and no capacity
    // goes along with it, so the caller must have made it large enough for the whole list.
    auto* reports = static_cast<BroadPhasePairReport*>(out);
    if (code == kBroadPhaseCodeCreatedPairs) {
        return broadPhase->writeCreatedPairs(reports) ? 1 : 0;
    }
    if (code == kBroadPhaseCodeDeletedPairs) {
        return broadPhase->writeDeletedPairs(reports) ? 1 : 0;
    }
    return 0;
}

uint32_t lowLevelSetBroadPhaseValue(LowLevelHandle scene, uint32_t code, uint32_t value) {
    BroadPhase* broadPhase = entryBroadPhaseOf(scene, "set broad phase value");
    if (broadPhase == nullptr) {
        return 0;
    }
    // The four report switches only look at zero or not zero. The grid settings further down take
    // the number itself, so they use value and not this flag.
    const bool on = value != 0;
    switch (code) {
    case kBroadPhaseCodeReportCreated:
        broadPhase->setReportCreated(on);
        return 1;
    case kBroadPhaseCodeReportDeleted:
        broadPhase->setReportDeleted(on);
        return 1;
    case kBroadPhaseCodeReportHandles:
        broadPhase->setReportHandles(on);
        return 1;
    case kBroadPhaseCodeReportValues:
        broadPhase->setReportValues(on);
        return 1;
    default:
        break;
    }
    // The scene can be passed on without a null test, because the same handle has just led to a
    // broad phase. For a broad phase of another kind the grid is null, and the grid codes fall
    // through to the rejection at the end.
    GridBroadPhase* grid = entryGridOf(broadPhase, findSceneByHandle(scene));
    if (grid != nullptr && code == kBroadPhaseCodeGridUpAxis) {
        grid->setUpAxis(value);
        return 1;
    }
    if (grid != nullptr && code == kBroadPhaseCodeGridCellsU) {
        grid->setCellCountU(value);
        return 1;
    }
    if (grid != nullptr && code == kBroadPhaseCodeGridCellsV) {
        grid->setCellCountV(value);
        return 1;
    }
    lowLevelLog(kLowLevelLogRejected, "set broad phase value: code %d is not accepted", code);
    return 0;
}

uint32_t lowLevelSetBroadPhaseFloat(LowLevelHandle scene, uint32_t code, float value) {
    BroadPhase* broadPhase = entryBroadPhaseOf(scene, "set broad phase float");
    if (broadPhase == nullptr) {
        return 0;
    }
    // The spans exist only on the grid, so with any other broad phase each code is rejected here.
    GridBroadPhase* grid = entryGridOf(broadPhase, findSceneByHandle(scene));
    if (grid != nullptr && code == kBroadPhaseCodeGridSpanU) {
        grid->setSpanU(value);
        return 1;
    }
    if (grid != nullptr && code == kBroadPhaseCodeGridSpanV) {
        grid->setSpanV(value);
        return 1;
    }
    lowLevelLog(kLowLevelLogRejected, "set broad phase float: code %d is not accepted", code);
    return 0;
}

// ---- scene-level calls ----

LowLevelHandle lowLevelSimulate(LowLevelHandle scene, float timeStep) {
    LowLevelScene* found = entrySceneOf(scene, "simulate");
    return found != nullptr ? found->simulate(timeStep) : 0;
}

LowLevelHandle lowLevelUpdatePairs(LowLevelHandle scene, float timeStep, uint32_t refuse) {
    LowLevelScene* found = entrySceneOf(scene, "update pairs");
    if (found == nullptr) {
        return 0;
    }
    // The flag is looked at only after the scene has been found, so a bad handle is reported as
    // such even when the call would be refused anyway.
    if (refuse != 0) {
        lowLevelLog(kLowLevelLogRejected, "update pairs: refused by its flag");
        return 0;
    }
    return found->updatePairs(timeStep);
}

uint32_t lowLevelSetSceneValue(LowLevelHandle scene, uint32_t code, uint32_t value) {
    LowLevelScene* found = entrySceneOf(scene, "set scene value");
    if (found == nullptr) {
        return 0;
    }
    if (code != kSceneCodeBodiesPerTask) {
        lowLevelLog(kLowLevelLogRejected, "set scene value: unknown code %d", code);
        return 0;
    }
    // The value is passed to the scene's dynamics unchecked, zero included; this function judges
    // only the code.
    found->dynamics()->setBodiesPerTask(value);
    return 1;
}

LowLevelHandle lowLevelUpdateBroadPhase(LowLevelHandle scene) {
    LowLevelScene* found = entrySceneOf(scene, "update broad phase");
    return found != nullptr ? found->updateBroadPhase() : 0;
}

uint32_t lowLevelGetForceReportCount(LowLevelHandle scene) {
    LowLevelScene* found = entrySceneOf(scene, "force report count");
    return found != nullptr ? found->getForceReportCount() : 0;
}

uint32_t lowLevelGetTaskState(LowLevelHandle scene, LowLevelHandle task) {
    LowLevelScene* found = entrySceneOf(scene, "task state");
    // The task is searched for in the scene given, so a task of another scene must be asked for
    // with its own. An unknown task gives 0, and only a missing scene is logged here.
    const StepTask* record = found != nullptr ? found->findTask(task) : nullptr;
    return record != nullptr ? record->queryState() : 0;
}

uint32_t lowLevelReleaseTask(LowLevelHandle scene, LowLevelHandle task) {
    LowLevelScene* found = entrySceneOf(scene, "release task");
    if (found == nullptr) {
        return 0;
    }
    found->releaseTask(task);
    // The answer says that the scene was found; it does not tell whether the task was still there.
    return 1;
}

uint32_t lowLevelSetDispatcher(LowLevelHandle scene, LowLevelDispatcher dispatcher, void* userData) {
    LowLevelScene* found = entrySceneOf(scene, "set dispatcher");
    if (found == nullptr) {
        return 0;
    }
    found->setDispatcher(dispatcher, userData);
    return 1;
}

// Like the broad-phase query, this takes a bare array without a length, so the caller has to
// provide the room before the call.
uint32_t lowLevelGetForceReports(LowLevelHandle scene, LowLevelHandle* outPairs) {
    LowLevelScene* found = entrySceneOf(scene, "force reports");
    if (found == nullptr) {
        return 0;
    }
    return found->getForceReports(outPairs) ? 1 : 0;
}

// The handle is not looked at, so the log line and the 0 are the same for a valid handle as for an
// unknown one.
uint32_t lowLevelUnofferedOperation(LowLevelHandle) {
    lowLevelLog(kLowLevelLogWarning, "the low-level layer does not offer this operation");
    return 0;
}

} // namespace vireo::physicssdk
