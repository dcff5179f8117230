/*
 * Applies a scene's settings and reads them back. Setters typically take the write lock, check
 * their arguments, then pass the value to the low-level core if there is one, to the descriptor if
 * it has a field for it, and to the compartments if they share the setting. Getters read the
 * descriptor or the core, and apart from the statistics one they take no lock. Calls on actors and
 * shapes first turn the public objects into their cores with lowLevelActorOf and lowLevelShapeOf,
 * and the enumerations turn cores back into public objects. An argument that is refused leaves the
 * setting as it was.
 */
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/ShapeObject.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The highest group number, inclusive, so there are 32 groups. It bounds the groups of collision
// flags and pair weights; actor groups are a separate range, in which just 0xFFFF is refused.
constexpr uint32_t kSettingsGroupLimit = 31;
// The actor group that stands for none, and the pair flag bit the actor group pairs do not take.
constexpr uint16_t kSettingsNoActorGroup = 0xFFFF;
constexpr uint32_t kSettingsRefusedActorGroupFlag = 0x1;
// Shape pair flags take only 0 and 1.
constexpr uint32_t kSettingsShapePairFlagLimit = 2;
// The least pair structure capacity the setter stores.
constexpr uint32_t kSettingsLeastPairStructureCapacity = 5;

// The groups are unsigned, so an upper bound is enough: (31, 0) passes and (32, 0) fails. Two
// equal groups pass here, and setGroupPairWeights refuses them in a test of its own.
bool settingsGroupsAreKnown(uint16_t group1, uint16_t group2) {
    return group1 <= kSettingsGroupLimit && group2 <= kSettingsGroupLimit;
}

// Three pairs pass: both weights at kGroupPairWeight, or one at it and the other 0. Both at 0
// fails, and since the comparison is exact, so does a value that is merely close.
bool settingsWeightsAreAccepted(const GroupPairWeights& w) {
    return (w.first == kGroupPairWeight && (w.second == kGroupPairWeight || w.second == 0.0f)) ||
           (w.first == 0.0f && w.second == kGroupPairWeight);
}

} // namespace

// Every setter opens with the write guard: another thread holding the lock (the step on the simulation
// thread) refuses the call with code 2 and changes nothing.
#define VIREO_SCENE_SETTER_GUARD(operation)                                                                  \
    PhysicsWriteGuard guard(m_writeLock, operation, __FILE__, __LINE__);                                     \
    if (!guard.isLocked()) {                                                                                 \
        return;                                                                                              \
    }

// A probe that takes the lock and gives it back at once. The answer can be outdated by the time
// the caller uses it, because another thread may lock in between, so a setter called afterwards
// can still be refused.
bool SdkScene::isWriteAvailable() {
    if (!m_writeLock->tryLockForWrite()) {
        return false;
    }
    m_writeLock->unlock();
    return true;
}

// The copy is shallow where limits are concerned: out.limits points at a member of this scene, so
// it is valid only while the scene lives, and the next call refreshes the values behind it.
bool SdkScene::copyDescriptor(SceneDescriptor& out) const {
    out = m_descriptor;
    if (m_hasLimits != 0) {
        // Fetches the current values from the core before the pointer is handed out. Without a
        // core, getLimits writes nothing and m_limits keeps what it held.
        getLimits(m_limits);
        out.limits = &m_limits;
    }
    return true;
}

// Without a core the caller's structure is left untouched, so it should hold sensible values
// before the call.
void SdkScene::getLimits(SceneCapacities& out) const {
    if (m_lowLevelScene == nullptr) {
        return;
    }
    uint32_t settings[5] = {};
    m_lowLevelScene->getPruningSettings(settings);
    // The five values are matched to the fields by position alone, so the order in
    // getPruningSettings and the field order of SceneCapacities have to stay in step.
    out = SceneCapacities{settings[0], settings[1], settings[2], settings[3], settings[4]};
}

// Takes the write guard although it only reads, so during a step on another thread the call is
// refused and out is not even cleared. The record is put together from two sources: the core's
// counters and the counts the scene keeps itself.
void SdkScene::getStatistics(SceneStatisticsRecord& out) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::getStatistics");
    std::memset(&out, 0, sizeof(out));
    if (m_lowLevelScene != nullptr) {
        uint32_t counters[kSceneStatisticsWords] = {};
        m_lowLevelScene->getStatistics(counters);
        // The core's 14 counters are split around the scene's own words: counters 0 to 9 go to
        // words 0 to 9, and counters 10 to 13 go to words 14 to 17. That leaves words 10 to 13 and
        // 18 to 19 for the counts below.
        std::memcpy(&out.words[0], &counters[0], 10 * sizeof(uint32_t));
        std::memcpy(&out.words[14], &counters[10], 4 * sizeof(uint32_t));
    }
    // These are written with or without a core. Without one, the remaining words stay at the 0 set
    // by the memset.
    out.words[10] = m_statistics.actorCount;
    out.words[11] = m_statistics.actorMax;
    out.words[12] = m_statistics.dynamicActorCount;
    out.words[13] = m_statistics.dynamicActorMax;
    out.words[18] = m_statistics.jointCount;
    out.words[19] = m_statistics.jointMax;
}

void SdkScene::setGravity(const Vector3& gravity) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setGravity");
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setGravity(gravity);
    }
    m_descriptor.gravity = gravity;
    // Called last because it is given no vector: the core and the descriptor already hold the new
    // gravity at this point, and that order should be kept.
    m_extension.compartments().forwardGravity();
}

void SdkScene::getGravity(Vector3& out) const {
    out = m_descriptor.gravity;
}

// The three values are accepted or refused together, so the descriptor never holds a mix of old
// and new timing from this call. They are stored in the descriptor alone; no core or compartment
// is told here.
void SdkScene::setStepTiming(float fixedSubStep, int32_t maxSubSteps, int32_t method) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setStepTiming");
    // The rules of scene creation hold for the setter too: a step of 0 with a count of -1 would run
    // 0xFFFFFFFF sub-steps, and a negative step would run time backwards.
    if (method == kSubStepMethodRefused || !isValidStepTiming(fixedSubStep, maxSubSteps)) {
        reportPhysicsError(
            kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
            "PhysicsScene::setStepTiming: the timing is refused (step %g, count %d, method %d)",
            static_cast<double>(fixedSubStep), maxSubSteps, method);
        return;
    }
    m_descriptor.fixedSubStep = fixedSubStep;
    m_descriptor.maxSubSteps = static_cast<uint32_t>(maxSubSteps);
    m_descriptor.subStepMethod = method;
}

void SdkScene::getStepTiming(float& fixedSubStep, uint32_t& maxSubSteps, int32_t& method,
                             uint32_t* subStepCount) const {
    fixedSubStep = m_descriptor.fixedSubStep;
    maxSubSteps = m_descriptor.maxSubSteps;
    method = m_descriptor.subStepMethod;
    // The sub-step count is the scene's own counter, not part of the timing setting, and a caller
    // that does not need it passes null.
    if (subStepCount != nullptr) {
        *subStepCount = m_subStepCount;
    }
}

// ---- actor and shape pair flags ----

ActorCore* SdkScene::lowLevelActorOf(PhysicsActor* actor) const {
    // A null actor and an actor of another scene both give null, which the callers take as a
    // reason to refuse. The test comes first because the casts below rely on an actor that belongs
    // to this scene.
    if (actor == nullptr || actor->getScene() != this) {
        return nullptr;
    }
    // An actor of a compartment was built on the compartment's object core, of the same kind.
    const bool inCompartment =
        m_extension.compartments().find(static_cast<api::ActorObject*>(actor)->getCompartment()) != nullptr;
    // An actor outside the compartments is built on the scene's own object core, and its core is
    // unwrapped only if that object core is m_sceneObjectCore. The null test is needed as well,
    // since two null pointers would compare equal and pass.
    if (!inCompartment && (m_sceneObjectCore == nullptr ||
                           m_objectCore != static_cast<api::SceneCoreInterface*>(m_sceneObjectCore))) {
        return nullptr;
    }
    return api::sceneObjectLowLevelActor(static_cast<api::ActorObject*>(actor)->getCore());
}

// A shape counts as belonging to this scene when its actor does, so the scene check is left to
// lowLevelActorOf. The object is tested first in the condition, so the shape is not dereferenced
// when shapeObjectOf gives null.
ShapeCore* SdkScene::lowLevelShapeOf(PhysicsShape* shape) const {
    ShapeObject* object = shapeObjectOf(shape);
    if (object == nullptr || lowLevelActorOf(shape->getActor()) == nullptr) {
        return nullptr;
    }
    return api::sceneObjectLowLevelShape(object->getCore());
}

void SdkScene::setActorPairFlags(PhysicsActor* a, PhysicsActor* b, uint32_t flags) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setActorPairFlags");
    // Comes before the lookup, so two null actors are reported as the same actor rather than as
    // actors without a core.
    if (a == b) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setActorPairFlags: the two actors are the same");
        return;
    }
    ActorCore* first = lowLevelActorOf(a);
    ActorCore* second = lowLevelActorOf(b);
    if (first == nullptr || second == nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setActorPairFlags: an actor has no actor in this scene's core");
        return;
    }
    // Both actors belong to this scene here, yet their cores may still differ: a compartment has a
    // scene core of its own. An actor of the main scene and one of a compartment are therefore
    // refused, because a pair's flags are kept in one core.
    if (first->scene != second->scene) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setActorPairFlags: the actors are in different scenes");
        return;
    }
    // Goes through the actors' core rather than m_lowLevelScene, so that two actors of the same
    // compartment get their flags in the compartment's core.
    first->scene->setPairFlags(first, second, flags);
}

// A refused call returns 0, just as a pair without flags does, so only the error report tells the
// two apart.
uint32_t SdkScene::getActorPairFlags(PhysicsActor* a, PhysicsActor* b) const {
    if (a == b) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getActorPairFlags: the two actors are the same");
        return 0;
    }
    if (a == nullptr || b == nullptr || a->getScene() != b->getScene()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getActorPairFlags: the actors are in different scenes");
        return 0;
    }
    const ActorCore* first = lowLevelActorOf(a);
    const ActorCore* second = lowLevelActorOf(b);
    // An actor without a core in this scene reads as no flags and is not reported, unlike in
    // setActorPairFlags.
    if (first == nullptr || second == nullptr) {
        return 0;
    }
    return first->scene->getPairFlags(first, second);
}

void SdkScene::setShapePairFlags(PhysicsShape* a, PhysicsShape* b, uint32_t flags) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setShapePairFlags");
    // The flags are checked before the shapes are looked at: 1 passes, 2 is refused whatever the
    // shapes are.
    if (flags >= kSettingsShapePairFlagLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setShapePairFlags: shape pair flags are 0 or 1 (%u)", flags);
        return;
    }
    if (a == b) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setShapePairFlags: the two shapes are the same");
        return;
    }
    ShapeCore* first = lowLevelShapeOf(a);
    ShapeCore* second = lowLevelShapeOf(b);
    // One report covers three cases: a shape with no core here, a shape of another scene, and two
    // shapes whose cores lie in different scene cores, such as the main one and a compartment's.
    if (first == nullptr || second == nullptr || first->scene != second->scene) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setShapePairFlags: the shapes are not both shapes of this scene");
        return;
    }
    first->scene->setPairFlags(first, second, flags);
}

uint32_t SdkScene::getShapePairFlags(PhysicsShape* a, PhysicsShape* b) const {
    if (a == b) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getShapePairFlags: the two shapes are the same");
        return 0;
    }
    const ShapeCore* first = lowLevelShapeOf(a);
    const ShapeCore* second = lowLevelShapeOf(b);
    // Refuses the same pairs as the setter and returns 0 for them, which is also the value of a
    // pair without flags.
    if (first == nullptr || second == nullptr || first->scene != second->scene) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getShapePairFlags: the shapes are not both shapes of this scene");
        return 0;
    }
    return first->scene->getPairFlags(first, second);
}

// ---- notifier and interfaces ----

void SdkScene::setStepNotifier(SceneStepNotifier* notifier) {
    // The notifier is kept in the descriptor and by the compartments; the low-level core is not
    // involved. Passing null is not refused.
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setStepNotifier");
    m_descriptor.stepNotifier = notifier;
    m_extension.compartments().forwardUserNotify(notifier);
}

SceneStepNotifier* SdkScene::getStepNotifier() const {
    return static_cast<SceneStepNotifier*>(m_descriptor.stepNotifier);
}

void SdkScene::setShapeEventInterface(void* events) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setShapeEventInterface");
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setShapeEventInterface(events);
    }
    // Only the pointer is kept, so the object behind it has to stay alive until another one is
    // installed.
    m_descriptor.shapeEventInterface = events;
    m_extension.compartments().forwardShapeEventInterface(events);
}

void SdkScene::setPairEventInterface(void* events) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setPairEventInterface");
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setPairEventInterface(events);
    }
    m_descriptor.pairEventInterface = events;
    m_extension.compartments().forwardPairEventInterface(events);
}

void SdkScene::setLowLevelInterfaceC(void* value) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setLowLevelInterfaceC");
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setLowLevelInterfaceC(value);
    }
    m_descriptor.lowLevelInterfaceC = value;
    m_extension.compartments().forwardLowLevelInterfaceC(value);
}

// The flag is not kept in the descriptor, so getGroupCollision can answer only from the core. The
// compartments receive it even when the scene has no core of its own.
void SdkScene::setGroupCollision(uint16_t group1, uint16_t group2, bool enable) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setGroupCollision");
    if (group1 > kSettingsGroupLimit || group2 > kSettingsGroupLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setGroupCollision: groups are 0 to 31 (%u, %u)", group1, group2);
        return;
    }
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setGroupCollisionFlag(group1, group2, enable);
    }
    m_extension.compartments().forwardGroupCollisionFlag(group1, group2, enable);
}

bool SdkScene::getGroupCollision(uint16_t group1, uint16_t group2) const {
    if (group1 > kSettingsGroupLimit || group2 > kSettingsGroupLimit) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getGroupCollision: groups are 0 to 31 (%u, %u)", group1, group2);
        return false;
    }
    // False means either that collision is off for the pair or that there is no core to ask.
    return m_lowLevelScene != nullptr && m_lowLevelScene->getGroupCollisionFlag(group1, group2);
}

void SdkScene::setGroupPairWeights(uint16_t group1, uint16_t group2, const GroupPairWeights& weights) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setGroupPairWeights");
    // The tests run in order and the first that fails names the reason: groups (32, 32) are
    // reported as out of range, (3, 3) as the same group. The weights are looked at only once the
    // groups are good.
    const char* refusal = !settingsGroupsAreKnown(group1, group2) ? "groups are 0 to 31"
                          : group1 == group2                      ? "the two groups are the same"
                          : !settingsWeightsAreAccepted(weights)  ? "the weights are not an accepted pair"
                                                                  : nullptr;
    if (refusal != nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setGroupPairWeights: %s", refusal);
        return;
    }
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setDominancePair(group1, group2, weights.first, weights.second);
    }
    m_extension.compartments().forwardGroupPairWeights(group1, group2, weights);
}

void SdkScene::getGroupPairWeights(GroupPairWeights& out, uint16_t group1, uint16_t group2) const {
    // Set before any test, so refused groups and a scene without a core both read as equal weights
    // of 1.
    out = {1.0f, 1.0f};
    if (!settingsGroupsAreKnown(group1, group2)) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getGroupPairWeights: groups are 0 to 31 (%u, %u)", group1, group2);
        return;
    }
    if (m_lowLevelScene != nullptr) {
        float weights[2] = {0.0f, 0.0f};
        m_lowLevelScene->getDominancePair(group1, group2, weights);
        // The core's weights are scaled by kGroupPairWeight on the way out: a pair of (1, 0) from
        // the core becomes (kGroupPairWeight, 0), and a 0 stays 0.
        out = {weights[0] * kGroupPairWeight, weights[1] * kGroupPairWeight};
    }
}

void SdkScene::setActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t flags) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setActorGroupPairFlags");
    // Actor groups run up to 0xFFFE, and two equal groups are allowed, unlike in
    // setGroupPairWeights.
    if (group1 == kSettingsNoActorGroup || group2 == kSettingsNoActorGroup) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setActorGroupPairFlags: group 0xFFFF stands for none");
        return;
    }
    if ((flags & kSettingsRefusedActorGroupFlag) != 0) {
        // Reported, and the flags are applied all the same.
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setActorGroupPairFlags: bit 0 has no meaning for actor groups");
    }
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setGroupPairFlags(group1, group2, flags);
    }
    m_extension.compartments().forwardActorGroupPairFlags(group1, group2, flags);
}

uint32_t SdkScene::getActorGroupPairFlags(uint16_t group1, uint16_t group2) const {
    if (group1 == kSettingsNoActorGroup || group2 == kSettingsNoActorGroup) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getActorGroupPairFlags: group 0xFFFF stands for none");
        return 0;
    }
    return m_lowLevelScene != nullptr ? m_lowLevelScene->getGroupPairFlags(group1, group2) : 0;
}

// The three values go to the scene's own core and nowhere else: the descriptor has no copy, the
// compartments are not told, and without a core the call has no effect.
void SdkScene::setLowLevelTriple(uint32_t op0, uint32_t op1, uint32_t op2) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setLowLevelTriple");
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setFilterOps(op0, op1, op2);
    }
}

void SdkScene::setLowLevelValueA(bool value) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setLowLevelValueA");
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->setFilterBool(value);
    }
}

// The caller supplies four readable words, which are copied before the call into the core, so the
// array may be reused afterwards. A null pointer is ignored without a report.
void SdkScene::setLowLevelValueB(const uint32_t* constant) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setLowLevelValueB");
    if (m_lowLevelScene != nullptr && constant != nullptr) {
        const GroupMask mask = {constant[0], constant[1], constant[2], constant[3]};
        m_lowLevelScene->setFilterConstant0(mask);
    }
}

void SdkScene::setLowLevelValueC(const uint32_t* constant) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setLowLevelValueC");
    if (m_lowLevelScene != nullptr && constant != nullptr) {
        const GroupMask mask = {constant[0], constant[1], constant[2], constant[3]};
        m_lowLevelScene->setFilterConstant1(mask);
    }
}

void SdkScene::setPairStructureCapacity(uint32_t capacity) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setPairStructureCapacity");
    // A capacity of 4 is refused and the earlier value stays; 5 is the least that is stored.
    if (capacity < kSettingsLeastPairStructureCapacity) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::setPairStructureCapacity: %u is below %u", capacity,
                           kSettingsLeastPairStructureCapacity);
        return;
    }
    m_descriptor.pairStructureCapacity = capacity;
}

void SdkScene::setAuxiliaryCount(uint32_t count) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setAuxiliaryCount");
    // The count is taken only when the descriptor carries the flag for it; otherwise the call is
    // ignored without a report.
    if ((m_descriptor.flags & kSceneFlagAuxiliaryCount) != 0) {
        m_descriptor.auxiliaryCount = count;
    }
}

void SdkScene::setUserInterfaceB(void* value) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setUserInterfaceB");
    m_descriptor.userInterfaceB = value;
}

void SdkScene::setUserInterfaceC(void* value) {
    VIREO_SCENE_SETTER_GUARD("PhysicsScene::setUserInterfaceC");
    m_descriptor.userInterfaceC = value;
}

// ---- the group-mask filter read back ----

void SdkScene::getLowLevelTriple(uint32_t& op0, uint32_t& op1, uint32_t& op2) const {
    // Without a core the three outputs keep what the caller put in them, so they should be
    // initialised before the call.
    if (m_lowLevelScene != nullptr) {
        m_lowLevelScene->getFilterOps(op0, op1, op2);
    }
}

bool SdkScene::getLowLevelValueA() const {
    return m_lowLevelScene != nullptr && m_lowLevelScene->getFilterBool();
}

// The buffer must have room for the four words of a mask. The same pointer comes back in every
// case, so the return value does not tell whether anything was written: without a core the buffer
// is untouched.
uint32_t* SdkScene::getLowLevelValueB(uint32_t* out) const {
    if (m_lowLevelScene != nullptr && out != nullptr) {
        GroupMask mask;
        m_lowLevelScene->getFilterConstant0(mask);
        std::memcpy(out, mask, sizeof(mask));
    }
    return out;
}

uint32_t* SdkScene::getLowLevelValueC(uint32_t* out) const {
    if (m_lowLevelScene != nullptr && out != nullptr) {
        GroupMask mask;
        m_lowLevelScene->getFilterConstant1(mask);
        std::memcpy(out, mask, sizeof(mask));
    }
    return out;
}

// ---- linked actors ----

namespace {

// The linked actor queries take a null result as an actor that stands alone.
RigidBodyCore* settingsBodyOf(PhysicsActor* actor) {
    return actor != nullptr ? api::sceneBodyOf(actor->getBodyCore()) : nullptr;
}

} // namespace

uint32_t SdkScene::getLinkedActorCount(PhysicsActor* actor) const {
    RigidBodyCore* body = settingsBodyOf(actor);
    if (body == nullptr || m_lowLevelScene == nullptr) {
        // An actor without a body counts as a group of one, which matches getLinkedActors handing
        // back that actor by itself.
        return 1;
    }
    return m_lowLevelScene->getIslandActorCount(body);
}

// Fills the array from where the cursor stands. A caller starts with a cursor of 0 and passes the
// same variable again to get the next part, until fewer actors than the capacity come back.
uint32_t SdkScene::getLinkedActors(PhysicsActor* actor, PhysicsActor** out, uint32_t capacity,
                                   uint32_t& cursor) const {
    if (out == nullptr || capacity == 0) {
        return 0;
    }
    RigidBodyCore* body = settingsBodyOf(actor);
    if (body == nullptr || m_lowLevelScene == nullptr) {
        // For a lone actor the cursor serves as a done mark: the first call moves it from 0 to 1
        // and returns the actor, the next one returns 0. Without it, a caller looping until
        // nothing is left would never finish.
        if (cursor != 0) {
            return 0;
        }
        cursor = 1;
        out[0] = actor;
        return 1;
    }
    // The scene core's actors in chunks, each written as the actor in front of it.
    constexpr uint32_t kChunk = 32;
    ActorCore* cores[kChunk];
    uint32_t written = 0;
    while (written < capacity) {
        // The request is bounded both by the local array and by what is left of the caller's: a
        // capacity of 70 is asked for as 32, 32 and 6.
        const uint32_t room = capacity - written < kChunk ? capacity - written : kChunk;
        const uint32_t found = m_lowLevelScene->getIslandActors(body, cores, room, cursor);
        for (uint32_t i = 0; i < found; ++i) {
            // The count grows for each core found, also when actorOfLowLevel has no match, so an
            // entry may be null.
            out[written++] = actorOfLowLevel(cores[i]);
        }
        // A chunk that is not full means the list has ended. When the actors fill their chunks
        // exactly, one more request finds 0: 64 actors with a capacity of 100 take requests of 32,
        // 32 and 32, the last one empty.
        if (found < room) {
            break;
        }
    }
    return written;
}

// ---- pair flag enumeration ----

PhysicsActor* SdkScene::actorOfLowLevel(const ActorCore* core) const {
    // A linear search over the scene's actors, so its cost grows with the scene for each core
    // translated. It compares through lowLevelActorOf, which also lets it find actors of
    // compartments. A null core skips the loop and gives null.
    for (uint32_t i = 0; core != nullptr && i < m_actors.size(); ++i) {
        auto* actor = static_cast<PhysicsActor*>(m_actors.at(i));
        if (lowLevelActorOf(actor) == core) {
            return actor;
        }
    }
    return nullptr;
}

// Adds up the scene's core and its compartments, the same cores in the same order as
// getPairFlagArray reads, so it can be used to size that array. Without a core of its own the
// scene answers 0 and the compartments are not asked.
uint32_t SdkScene::getPairFlagCount() const {
    if (m_lowLevelScene == nullptr) {
        return 0;
    }
    uint32_t count = m_lowLevelScene->getPairFlagCount();
    for (uint32_t i = 0; i < m_extension.getCompartmentCount(); ++i) {
        if (const SceneCore* compartment = m_extension.getCompartmentScene(i)) {
            count += compartment->getPairFlagCount();
        }
    }
    return count;
}

uint32_t SdkScene::getPairFlagArray(PairFlagRecord* out, uint32_t capacity) const {
    if (out == nullptr || capacity == 0 || m_lowLevelScene == nullptr) {
        return 0;
    }
    uint32_t written = m_lowLevelScene->getPairFlagArray(out, capacity);
    for (uint32_t i = 0; i < m_extension.getCompartmentCount() && written < capacity; ++i) {
        if (const SceneCore* compartment = m_extension.getCompartmentScene(i)) {
            // Each compartment continues where the previous core stopped, with only the room that
            // is left. With a capacity of 10 and 6 records from the main core, the first
            // compartment writes from out + 6 and may add 4.
            written += compartment->getPairFlagArray(out + written, capacity - written);
        }
    }
    // The scene cores mark actor pairs; the scene interface marks shape pairs and names its own objects.
    for (uint32_t i = 0; i < written; ++i) {
        PairFlagRecord& record = out[i];
        // Up to here the record holds core pointers, and this bit alone tells whether they are
        // actor or shape cores. It must therefore be read before it is cleared, and the casts
        // below depend on it.
        if ((record.flags & kPairFlagRecordActorPair) != 0) {
            record.first = actorOfLowLevel(static_cast<const ActorCore*>(record.first));
            record.second = actorOfLowLevel(static_cast<const ActorCore*>(record.second));
            record.flags &= ~kPairFlagRecordActorPair;
        } else {
            const auto* first = static_cast<const ShapeCore*>(record.first);
            const auto* second = static_cast<const ShapeCore*>(record.second);
            // A shape core knows its public object, so no search is needed as it is for actors. A
            // null side stays null.
            record.first = first != nullptr ? first->interfaceObject : nullptr;
            record.second = second != nullptr ? second->interfaceObject : nullptr;
            record.flags |= kScenePairFlagShapePair;
        }
    }
    return written;
}

uint32_t SdkScene::getActorGroupPairFlagArray(PairFlagEntry* out, uint32_t capacity, uint32_t& cursor) const {
    if (out == nullptr || capacity == 0) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsScene::getActorGroupPairFlagArray: no array or no room in it");
        return 0;
    }
    // Only the scene's own core is read, as setActorGroupPairFlags hands the compartments the same
    // flags. The cursor belongs to the core's enumeration and is left alone when there is no core.
    return m_lowLevelScene != nullptr ? m_lowLevelScene->getGroupPairFlagArray(out, capacity, cursor) : 0;
}

#undef VIREO_SCENE_SETTER_GUARD

} // namespace vireo::physicssdk
