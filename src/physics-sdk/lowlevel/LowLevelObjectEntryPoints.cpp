/*
 * Turns handle-based calls into calls on the scene or pair record behind the handle. No state is
 * kept between calls: a handle is looked up anew each time, so callers hold handles and not
 * pointers. Object calls go through objectEntryConstraintOf and do nothing when it finds no pair,
 * while scene calls go through objectEntrySceneOf, which logs a miss. The start calls answer a
 * task handle that is passed to waitLowLevelTasks and then to releaseLowLevelTasks, in that order,
 * because the wait needs the task to be found.
 */
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/StepTask.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// Reports a bad scene handle itself, so callers only test for null and answer 0 without a second
// log line. The operation text serves the log line alone.
LowLevelScene* objectEntrySceneOf(LowLevelHandle scene, const char* operation) {
    LowLevelScene* found = findSceneByHandle(scene);
    if (found == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "%s: handle %x names no scene", operation, scene);
    }
    return found;
}

// The contact constraint an ordinary handle names, or null.
PairRecord* objectEntryConstraintOf(LowLevelHandle object) {
    // Two lookups, either of which may miss: the scene the handle belongs to, then the pair in it.
    // Neither miss is logged here, so a dead object handle stays silent where a bad scene handle
    // does not.
    LowLevelScene* scene = findSceneOfHandle(object);
    return scene != nullptr ? scene->findPair(object) : nullptr;
}

bool objectEntryIsSecondKind(LowLevelHandle object) {
    return lowLevelHandleType(object) == kLowLevelTypeSecondKind;
}

// An operation the object does not offer: one level-4 line naming it.
void objectEntryUnsupported(LowLevelHandle object, const char* operation) {
    lowLevelLog(kLowLevelLogWarning, "%s: not offered by object %x", operation, object);
}

// Reinterprets the bits and does not convert the number: 0x3F800000 gives 1.0f, not 1065353216.0f.
// The memcpy does this without breaking the aliasing rules.
float objectEntryFloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// A descriptor holding just the defaults gives frictions and restitution of 0, a contact distance
// of 0.01, both scales 1 and all three switches 0.
PairDescriptor objectEntryPairDescriptorOf(const LowLevelConstraintDesc& desc) {
    PairDescriptor pair;
    pair.userValue = desc.owner;
    pair.objectA = desc.body0;
    pair.objectB = desc.body1;
    pair.staticFriction = objectEntryFloatOf(desc.firstMaterialValue);
    pair.dynamicFriction = objectEntryFloatOf(desc.secondMaterialValue);
    pair.restitution = objectEntryFloatOf(desc.combinedValue);
    pair.switch0 = desc.optionWord;
    // Passed on as it is, while the two later words fold into one switch of 0 or 1: words {0, 0,
    // 5} give feedback 0 and switch2 1.
    pair.feedback = desc.optionWords[0];
    // Both later words ask for a point store: per-point impulses for forces, and per-point records for
    // the material pass and the user's modification, which change the points before the solve. Neither
    // takes the pair out of the solve.
    pair.switch2 = desc.optionWords[1] != 0 || desc.optionWords[2] != 0 ? 1 : 0;
    pair.contactDistance = desc.offset;
    pair.scaleA = desc.groupValues[0];
    pair.scaleB = desc.groupValues[1];
    return pair;
}

} // namespace

// Assigns a whole fresh value, so a reused descriptor keeps nothing from its last use. The pointer
// must not be null.
void initLowLevelConstraintDesc(LowLevelConstraintDesc* desc) {
    *desc = LowLevelConstraintDesc{};
}

LowLevelHandle createLowLevelConstraint(LowLevelHandle scene, const LowLevelConstraintDesc& desc) {
    // Tested before the scene lookup, so a wrong kind answers 0 with no log line even if the scene
    // handle is bad as well.
    if (desc.kind != kLowLevelConstraintKindContact) {
        return 0;
    }
    LowLevelScene* found = objectEntrySceneOf(scene, "create constraint");
    // The first body must be of the collision object type and the second must match the first, so
    // past this test both are of that type.
    if (found == nullptr || lowLevelHandleType(desc.body0) != kLowLevelTypeCollisionObject ||
        lowLevelHandleType(desc.body1) != lowLevelHandleType(desc.body0)) {
        return 0;
    }
    // The type is read from the handle value alone and does not show that the object exists; these
    // lookups ask the scene itself.
    if (found->findCollisionObject(desc.body0) == nullptr ||
        found->findCollisionObject(desc.body1) == nullptr) {
        return 0;
    }
    PairRecord* pair = found->createPair(objectEntryPairDescriptorOf(desc));
    return pair != nullptr ? pair->handle() : 0;
}

void releaseLowLevelObject(LowLevelHandle object) {
    if (PairRecord* pair = objectEntryConstraintOf(object)) {
        pair->release();
    }
}

void activateLowLevelObject(LowLevelHandle object) {
    if (PairRecord* pair = objectEntryConstraintOf(object)) {
        pair->activate();
    }
}

// The answer tells whether a constraint was found, not whether it was active: one that is already
// inactive also answers 1.
uint32_t deactivateLowLevelObject(LowLevelHandle object) {
    PairRecord* pair = objectEntryConstraintOf(object);
    if (pair == nullptr) {
        return 0;
    }
    pair->deactivate();
    return 1;
}

// An answer of 0 can mean a constraint without points, an unsupported object or a handle that
// finds nothing.
uint32_t getLowLevelObjectData(LowLevelHandle object) {
    if (objectEntryIsSecondKind(object)) {
        objectEntryUnsupported(object, "object data");
        return 0;
    }
    const PairRecord* pair = objectEntryConstraintOf(object);
    return pair != nullptr ? pair->contactPointCount() : 0;
}

// The buffer's length is not passed on, so the caller sizes it from getLowLevelObjectData; a
// buffer sized from an older count is too short if points were added since.
void fillLowLevelObjectHandles(LowLevelHandle object, LowLevelHandle* buffer) {
    if (objectEntryIsSecondKind(object)) {
        objectEntryUnsupported(object, "object handles");
        return;
    }
    if (PairRecord* pair = objectEntryConstraintOf(object); pair != nullptr && buffer != nullptr) {
        pair->buildContactPointHandles(buffer);
    }
}

// The handle is not resolved first, so the log line is written for a dead handle too, and the
// record is ignored.
uint32_t attachToLowLevelObject(LowLevelHandle object, void*) {
    objectEntryUnsupported(object, "attach");
    return 0;
}

void detachFromLowLevelObject(LowLevelHandle object, void*) {
    objectEntryUnsupported(object, "detach");
}

void setLowLevelObjectParameter(LowLevelHandle object, uint32_t id, float value) {
    if (objectEntryIsSecondKind(object)) {
        objectEntryUnsupported(object, "object parameter");
        return;
    }
    PairRecord* pair = objectEntryConstraintOf(object);
    if (pair == nullptr) {
        return;
    }
    // The ids have a gap: 13 and 14 match no case and reach the default, which drops the value
    // without a log line.
    switch (id) {
    case kConstraintParameterFirstMaterial:
        pair->setStaticFriction(value);
        break;
    case kConstraintParameterSecondMaterial:
        pair->setDynamicFriction(value);
        break;
    case kConstraintParameterCombined:
        pair->params[2] = value;
        break;
    case kConstraintParameterOffset:
        pair->setContactDistance(value);
        break;
    case kConstraintParameterForceThreshold:
        pair->setForceThreshold(value);
        break;
    case kConstraintParameterFirstBodyWeight:
        pair->setBodyWeightA(value);
        break;
    case kConstraintParameterSecondBodyWeight:
        pair->scaleB = value;
        break;
    default:
        break;
    }
}

// For a bad scene handle nothing is started and 0 comes back; otherwise the caller owns the task
// handle until it gives it to releaseLowLevelTasks.
LowLevelHandle startLowLevelTaskGroup(LowLevelHandle scene, float timeStep) {
    LowLevelScene* found = objectEntrySceneOf(scene, "start task group");
    return found != nullptr ? found->updatePairs(timeStep) : 0;
}

LowLevelHandle startLowLevelUntimedGroup(LowLevelHandle scene) {
    LowLevelScene* found = objectEntrySceneOf(scene, "start untimed group");
    return found != nullptr ? found->updateBroadPhase() : 0;
}

LowLevelHandle startLowLevelFinalGroup(LowLevelHandle scene, float timeStep) {
    LowLevelScene* found = objectEntrySceneOf(scene, "start final group");
    return found != nullptr ? found->simulate(timeStep) : 0;
}

uint32_t waitLowLevelTasks(LowLevelHandle group) {
    LowLevelScene* scene = findSceneOfHandle(group);
    if (scene == nullptr || scene->findTask(group) == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "wait tasks: handle %x names no task group", group);
        return 0;
    }
    // The list holds one handle, so waiting for any task means waiting for this one.
    scene->waitForAnyTask(&group, 1);
    // The task is looked up again after the wait, so the group must stay unreleased until this
    // call returns.
    return scene->findTask(group)->queryState();
}

void releaseLowLevelTasks(LowLevelHandle group) {
    LowLevelScene* scene = findSceneOfHandle(group);
    if (scene == nullptr || scene->findTask(group) == nullptr) {
        lowLevelLog(kLowLevelLogRejected, "release tasks: handle %x names no task group", group);
        return;
    }
    scene->releaseTask(group);
}

// With a bad scene handle neither count is written, so the caller must check for 1 before it reads
// them.
uint32_t getLowLevelTouchCounts(LowLevelHandle scene, uint32_t* started, uint32_t* stopped) {
    LowLevelScene* found = objectEntrySceneOf(scene, "touch counts");
    return found != nullptr && found->getTouchCounts(started, stopped) ? 1 : 0;
}

// The arrays take two entries per pair: 3 started pairs need room for 6 handles.
uint32_t getLowLevelTouchLists(LowLevelHandle scene, LowLevelHandle* started, LowLevelHandle* stopped) {
    LowLevelScene* found = objectEntrySceneOf(scene, "touch lists");
    return found != nullptr && found->getChangedPairs(started, stopped) ? 1 : 0;
}

uint32_t getLowLevelBrokenCount(LowLevelHandle scene) {
    LowLevelScene* found = objectEntrySceneOf(scene, "broken count");
    return found != nullptr ? found->getBrokenJointCount() : 0;
}

// Two body handles per joint: a broken count of 2 needs an array of 4.
uint32_t getLowLevelBrokenList(LowLevelHandle scene, LowLevelHandle* pairs) {
    LowLevelScene* found = objectEntrySceneOf(scene, "broken list");
    return found != nullptr && found->getBrokenJoints(pairs) ? 1 : 0;
}

} // namespace vireo::physicssdk
