// The scene core's collision filtering: the symmetric group collision table, the dominance table, the
// 128-bit group-mask filter, the shape, actor and group pair-flag maps, and the decision whether two
// shapes may collide.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The bit must be below 32, since a wider shift of a 32-bit word is undefined. The callers pass
// group numbers that isKnownGroup has accepted.
uint32_t filterBit(uint32_t word, uint32_t bit) {
    return (word >> bit) & 1u;
}

void filterSetBit(uint32_t& word, uint32_t bit, bool value) {
    word = value ? (word | (1u << bit)) : (word & ~(1u << bit));
}

// Taking a by reference to the array keeps sizeof(a) at 16 bytes; a plain array parameter would
// decay to a pointer, and only its size would be compared.
bool filterMasksEqual(const uint32_t (&a)[4], const GroupMask& b) {
    return std::memcmp(a, b, sizeof(a)) == 0;
}

// The pair-flag maps key on 16 bits, so an index has to stay below 65536 to keep a key of its own:
// 65541 would become key 5.
uint16_t filterKey(uint32_t index) {
    return static_cast<uint16_t>(index);
}

// The pair's flags as getPairFlags answers them.
uint32_t filterAnswer(const PairFlagEntry* entry) {
    if (entry == nullptr) {
        return 0;
    }
    // Ignore hides the pair's other flags here. getShapePairFlags and getActorPairFlags return the
    // stored word whole instead.
    return (entry->flags & kPairFlagIgnore) != 0 ? kPairFlagIgnore : entry->flags;
}

// Each step either erases an entry or moves past one, so the initial count is enough steps to
// examine every entry once. With entries X, K, Y, K and key K, position 1 is erased twice (the
// last K moves into it first), then Y lands there and is kept.
void filterRemoveKey(PairFlagMap& map, uint16_t key) {
    const uint32_t steps = map.count();
    uint32_t position = 0;
    for (uint32_t step = 0; step < steps && position < map.count(); ++step) {
        const PairFlagEntry& entry = map.at(position);
        if (entry.first == key || entry.second == key) {
            map.eraseAt(position); // the last entry moved here: examine the same position again
        } else {
            ++position;
        }
    }
}

// A shape without a body counts as static, and a kinematic body counts as not dynamic.
bool filterIsDynamic(const ShapeCore& shape) {
    return shape.body != nullptr && !shape.body->isKinematic();
}

// Both bodies must be non-null, as their joint lists are read directly. One joint between the two
// with collision off is enough to answer true, even if another joint between them allows it.
// Joints to the world or to a third body don't match.
bool filterJoinedWithoutCollision(const RigidBodyCore* a, const RigidBodyCore* b) {
    for (const RigidBodyCore* body : {a, b}) {
        for (uint32_t i = 0; i < body->joints.size(); ++i) {
            const auto* joint = static_cast<const JointCore*>(body->joints.at(i));
            if (joint->joins(a, b) && (joint->state & kJointStateCollisionEnabled) == 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// One operation over the four words (out may be a or b): the filter runs for every pair every step, so the
// operation is chosen once, not once per word.
template <typename Combine>
void filterCombineWords(const GroupMask& a, const GroupMask& b, GroupMask& out, Combine combine) {
    uint32_t r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = combine(a[i], b[i]);
    }
    std::memcpy(out, r, sizeof(r));
}

void applyFilterOp(uint32_t op, const GroupMask& a, const GroupMask& b, GroupMask& out) {
    switch (static_cast<FilterOp>(op)) {
    case FilterOp::And:
        filterCombineWords(a, b, out, [](uint32_t x, uint32_t y) { return x & y; });
        return;
    case FilterOp::Or:
        filterCombineWords(a, b, out, [](uint32_t x, uint32_t y) { return x | y; });
        return;
    case FilterOp::Xor:
        filterCombineWords(a, b, out, [](uint32_t x, uint32_t y) { return x ^ y; });
        return;
    // The three negated operations complement whole words, so two zero masks give all bits set.
    // That is why zero constants alone don't make a filter ignore its masks.
    case FilterOp::Nand:
        filterCombineWords(a, b, out, [](uint32_t x, uint32_t y) { return ~(x & y); });
        return;
    case FilterOp::Nor:
        filterCombineWords(a, b, out, [](uint32_t x, uint32_t y) { return ~(x | y); });
        return;
    case FilterOp::Nxor:
        filterCombineWords(a, b, out, [](uint32_t x, uint32_t y) { return ~(x ^ y); });
        return;
    case FilterOp::SwapAnd: {
        // The halves of b trade places, so a's words 0 and 1 meet b's words 2 and 3, and the other
        // way round. With a = {1,0,0,0} and b = {0,0,1,0} the result is {1,0,0,0}, where a plain
        // And gives zero. The copy is complete before out is written, so out may be b.
        const GroupMask swapped = {b[2], b[3], b[0], b[1]};
        filterCombineWords(a, swapped, out, [](uint32_t x, uint32_t y) { return x & y; });
        return;
    }
    // An unknown operation still writes out, so the caller never reads an uninitialized mask.
    // setFilterOps refuses such values before they are stored.
    default: {
        const uint32_t zero[4] = {0, 0, 0, 0};
        std::memcpy(out, zero, sizeof(zero));
        return;
    }
    }
}

namespace {

// True when the filter's operations are all And and its constants 0 (a new scene's settings): both masks are
// then anded with 0, and the answer is the same for every pair.
bool filterIgnoresMasks(const SceneCore& scene) {
    // The OR of the eight words is 0 only when each of them is 0.
    const uint32_t constants = scene.filterConstant0[0] | scene.filterConstant0[1] |
                               scene.filterConstant0[2] | scene.filterConstant0[3] |
                               scene.filterConstant1[0] | scene.filterConstant1[1] |
                               scene.filterConstant1[2] | scene.filterConstant1[3];
    constexpr auto kAnd = static_cast<uint32_t>(FilterOp::And);
    // This condition is sufficient, not exact: with zero constants, Or as the third operation
    // would also end in 0. Such settings take the full evaluation and get the same answer.
    return constants == 0 && scene.filterOps[0] == kAnd && scene.filterOps[1] == kAnd &&
           scene.filterOps[2] == kAnd;
}

} // namespace

// Computes (a op0 constant0) op2 (b op1 constant1) and lets the pair through when "some bit is
// set" equals filterBool. With three Ands, both constants {1,0,0,0} and filterBool 1, word 0
// values of 3 and 1 pass, while 2 and 1 fail. a and b go through different operations and
// constants, so swapping them keeps the answer only when those settings treat both sides alike.
bool evaluateGroupMaskFilter(const SceneCore& scene, const GroupMask& a, const GroupMask& b) {
    if (filterIgnoresMasks(scene)) {
        return scene.filterBool == 0; // 0 and 0 is 0: no bit is set
    }
    GroupMask r0;
    GroupMask r1;
    GroupMask r2;
    applyFilterOp(scene.filterOps[0], a, scene.filterConstant0, r0);
    applyFilterOp(scene.filterOps[1], b, scene.filterConstant1, r1);
    applyFilterOp(scene.filterOps[2], r0, r1, r2);
    const bool any = (r2[0] | r2[1] | r2[2] | r2[3]) != 0;
    return any == (scene.filterBool != 0);
}

// ---- group and dominance tables ----

bool SceneCore::isKnownGroup(uint16_t group, const char* operation) const {
    if (group < kSceneGroupCount) {
        return true;
    }
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                       "%s: collision group %u is not below %u", operation, group, kSceneGroupCount);
    return false;
}

// Keeps the table symmetric by writing both rows: groups 2 and 5 set bit 5 of row 2 and bit 2 of
// row 5. getGroupCollisionFlag relies on this, as it reads one row only.
void SceneCore::setGroupCollisionFlag(uint16_t g0, uint16_t g1, bool enable) {
    if (!isKnownGroup(g0, "setGroupCollisionFlag") || !isKnownGroup(g1, "setGroupCollisionFlag")) {
        return;
    }
    const uint32_t before0 = groupCollision[g0];
    const uint32_t before1 = groupCollision[g1];
    filterSetBit(groupCollision[g0], g1, enable);
    filterSetBit(groupCollision[g1], g0, enable);
    // Both rows are compared because setGroupCollisionTable copies rows as given, so the two bits
    // may have differed before. A call that changes nothing triggers no refiltering.
    if (groupCollision[g0] != before0 || groupCollision[g1] != before1) {
        sceneFlags |= kSceneFlagFilteringChanged;
        noteFilterChanged();
    }
}

bool SceneCore::getGroupCollisionFlag(uint16_t g0, uint16_t g1) const {
    // The all-groups value is handled before the range check, so it is neither reported as an
    // error nor used as an index.
    if (g0 == kSceneGroupAll || g1 == kSceneGroupAll) {
        return true;
    }
    if (!isKnownGroup(g0, "getGroupCollisionFlag") || !isKnownGroup(g1, "getGroupCollisionFlag")) {
        return false;
    }
    return filterBit(groupCollision[g0], g1) != 0;
}

uint32_t SceneCore::getGroupCollisionMask(uint16_t group) const {
    if (group == kSceneGroupAll) {
        return 0xFFFFFFFFu;
    }
    return isKnownGroup(group, "getGroupCollisionMask") ? groupCollision[group] : 0;
}

// Factors are kept as single bits, so any nonzero value reads back as 1. For two different groups,
// the second group's words hold the same pair swapped: after (2, 5, 1, 0), getDominancePair(2, 5)
// gives 1, 0 and getDominancePair(5, 2) gives 0, 1.
void SceneCore::setDominancePair(uint16_t g0, uint16_t g1, float d0, float d1) {
    if (!isKnownGroup(g0, "setDominancePair") || !isKnownGroup(g1, "setDominancePair")) {
        return;
    }
    filterSetBit(dominanceMasks[g0][0], g1, d0 != 0.0f);
    filterSetBit(dominanceMasks[g0][1], g1, d1 != 0.0f);
    filterSetBit(dominanceMasks[g1][0], g0, d1 != 0.0f);
    filterSetBit(dominanceMasks[g1][1], g0, d0 != 0.0f);
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
    // Every joint's rows carry the dominance factors they were made with.
    for (JointCore* joint = jointListHead; joint != nullptr; joint = joint->next) {
        // Joints without an interaction are skipped. For the others the call drops the joint's
        // rows, and its next step builds them with the new factors.
        if (joint->interaction != nullptr) {
            joint->interaction->forwardToJoint();
        }
    }
}

void SceneCore::getDominancePair(uint16_t g0, uint16_t g1, float (&out)[2]) const {
    // Cleared first, so an unknown group leaves 0, 0 rather than the caller's old values.
    out[0] = 0.0f;
    out[1] = 0.0f;
    if (!isKnownGroup(g0, "getDominancePair") || !isKnownGroup(g1, "getDominancePair")) {
        return;
    }
    out[0] = static_cast<float>(filterBit(dominanceMasks[g0][0], g1));
    out[1] = static_cast<float>(filterBit(dominanceMasks[g0][1], g1));
}

uint32_t SceneCore::getGroupCollisionTable(uint32_t (&out)[kSceneGroupCount]) const {
    std::memcpy(out, groupCollision, sizeof(groupCollision));
    return sizeof(groupCollision);
}

// Rows are copied unchecked, so the caller must supply a symmetric table: bit j of row i equal to
// bit i of row j.
void SceneCore::setGroupCollisionTable(const uint32_t (&table)[kSceneGroupCount]) {
    std::memcpy(groupCollision, table, sizeof(groupCollision));
    noteFilterChanged();
}

uint32_t SceneCore::getDominanceTable(uint32_t (&out)[kSceneGroupCount][2]) const {
    std::memcpy(out, dominanceMasks, sizeof(dominanceMasks));
    return sizeof(dominanceMasks);
}

void SceneCore::setDominanceTable(const uint32_t (&table)[kSceneGroupCount][2]) {
    std::memcpy(dominanceMasks, table, sizeof(dominanceMasks));
}

// Word 0 of group i gets bits 0 to i and word 1 gets bits i to 31. Groups 2 and 5 therefore read
// 0, 1, the reverse order reads 1, 0, and a group with itself reads 1, 1.
void SceneCore::initDominanceDefaults() {
    for (uint32_t i = 0; i < kSceneGroupCount; ++i) {
        // Group 31 has its own case because 1u << 32 is undefined.
        dominanceMasks[i][0] = i == 31 ? 0xFFFFFFFFu : (1u << (i + 1)) - 1u;
        dominanceMasks[i][1] = 0xFFFFFFFFu << i;
    }
}

// ---- group-mask filter ----

void SceneCore::setFilterOps(uint32_t op0, uint32_t op1, uint32_t op2) {
    // All three are checked before any is stored, so a refused call leaves the old operations in
    // force.
    if (op0 >= kFilterOpCount || op1 >= kFilterOpCount || op2 >= kFilterOpCount) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "filter operations (%u, %u, %u): each must be below %u", op0, op1, op2,
                           kFilterOpCount);
        return;
    }
    if (filterOps[0] == op0 && filterOps[1] == op1 && filterOps[2] == op2) {
        return;
    }
    filterOps[0] = op0;
    filterOps[1] = op1;
    filterOps[2] = op2;
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

void SceneCore::getFilterOps(uint32_t& op0, uint32_t& op1, uint32_t& op2) const {
    op0 = filterOps[0];
    op1 = filterOps[1];
    op2 = filterOps[2];
}

void SceneCore::setFilterBool(bool value) {
    // Stored as exactly 0 or 1, so the comparison below detects a real change.
    const uint8_t byte = value ? 1 : 0;
    if (filterBool == byte) {
        return;
    }
    filterBool = byte;
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

void SceneCore::setFilterConstant0(const GroupMask& mask) {
    if (filterMasksEqual(filterConstant0, mask)) {
        return;
    }
    std::memcpy(filterConstant0, mask, sizeof(filterConstant0));
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

void SceneCore::setFilterConstant1(const GroupMask& mask) {
    if (filterMasksEqual(filterConstant1, mask)) {
        return;
    }
    std::memcpy(filterConstant1, mask, sizeof(filterConstant1));
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

void SceneCore::getFilterConstant0(GroupMask& out) const {
    std::memcpy(out, filterConstant0, sizeof(filterConstant0));
}

void SceneCore::getFilterConstant1(GroupMask& out) const {
    std::memcpy(out, filterConstant1, sizeof(filterConstant1));
}

// ---- pair flags ----

void SceneCore::setPairFlags(ShapeCore* a, ShapeCore* b, uint32_t flags) {
    const uint16_t ka = filterKey(a->shapeIndex);
    const uint16_t kb = filterKey(b->shapeIndex);
    // Zero flags remove the entry instead of storing it, so a pair without an entry and a pair
    // with no flags read the same.
    if (flags != 0) {
        shapePairFlags.set(ka, kb, flags);
    } else {
        shapePairFlags.erase(ka, kb);
    }
    // The map is updated before the pairs are marked and re-examined, so whatever reads the flags
    // from here on finds the new ones.
    a->markPairs(kRefreshShapeFilter, b, isContactPair);
    if (stepPairManager != nullptr) {
        stepPairManager->reexaminePair(a, b);
    }
    // The pair observer's records of the pair follow at the next step.
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

void SceneCore::setPairFlags(ActorCore* a, ActorCore* b, uint32_t flags) {
    const uint16_t ka = filterKey(a->actorId);
    const uint16_t kb = filterKey(b->actorId);
    if (flags != 0) {
        actorPairFlags.set(ka, kb, flags);
    } else {
        actorPairFlags.erase(ka, kb);
    }
    a->markPairs(kRefreshActorFilter, b, isContactPair);
    if (stepPairManager != nullptr) {
        // Actor flags cover every shape combination: actors with 3 and 4 shapes cause 12
        // re-examinations.
        for (uint32_t i = 0; i < a->shapes.size(); ++i) {
            for (uint32_t k = 0; k < b->shapes.size(); ++k) {
                stepPairManager->reexaminePair(static_cast<ShapeCore*>(a->shapes.at(i)),
                                               static_cast<ShapeCore*>(b->shapes.at(k)));
            }
        }
    }
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

uint32_t SceneCore::getPairFlags(const ShapeCore* a, const ShapeCore* b) const {
    return filterAnswer(shapePairFlags.find(filterKey(a->shapeIndex), filterKey(b->shapeIndex)));
}

uint32_t SceneCore::getPairFlags(const ActorCore* a, const ActorCore* b) const {
    return filterAnswer(actorPairFlags.find(filterKey(a->actorId), filterKey(b->actorId)));
}

// Entries know a shape only by its index. One left behind would apply to whichever shape takes
// that index next.
void SceneCore::removePairFlagsOf(const ShapeCore* shape) {
    filterRemoveKey(shapePairFlags, filterKey(shape->shapeIndex));
    noteFilterChanged();
}

void SceneCore::removePairFlagsOf(const ActorCore* actor) {
    filterRemoveKey(actorPairFlags, filterKey(actor->actorId));
    noteFilterChanged();
}

uint32_t SceneCore::getShapePairFlags(const ShapeCore* a, const ShapeCore* b) const {
    const PairFlagEntry* entry = shapePairFlags.find(filterKey(a->shapeIndex), filterKey(b->shapeIndex));
    return entry != nullptr ? entry->flags : 0;
}

uint32_t SceneCore::getActorPairFlags(const ActorCore* a, const ActorCore* b) const {
    const PairFlagEntry* entry = actorPairFlags.find(filterKey(a->actorId), filterKey(b->actorId));
    return entry != nullptr ? entry->flags : 0;
}

void SceneCore::setGroupPairFlags(uint16_t a, uint16_t b, uint32_t flags) {
    // Zero goes through set as well here, unlike the shape and actor maps, where it erases.
    groupPairFlags.set(a, b, flags);
    sceneFlags |= kSceneFlagFilteringChanged;
    noteFilterChanged();
}

uint32_t SceneCore::getGroupPairFlags(uint16_t a, uint16_t b) const {
    const PairFlagEntry* entry = groupPairFlags.find(a, b);
    return entry != nullptr ? entry->flags : 0;
}

// Pages through the map: the caller starts iterator at 0 and repeats until 0 comes back. With 5
// entries and capacity 2, the calls return 2, 2, 1 and 0.
uint32_t SceneCore::getGroupPairFlagArray(PairFlagEntry* out, uint32_t capacity, uint32_t& iterator) const {
    const uint32_t count = groupPairFlags.count();
    if (iterator >= count) {
        return 0;
    }
    // The check above keeps iterator below count, so the subtraction cannot wrap.
    const uint32_t n = capacity < count - iterator ? capacity : count - iterator;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = groupPairFlags.at(iterator + i);
    }
    iterator += n;
    return n;
}

// ---- the pair flag query ----

uint32_t SceneCore::getPairFlagArray(PairFlagRecord* out, uint32_t capacity) const {
    // One table over every 16-bit index (0xFFFF is never looked up) serves both passes.
    constexpr uint32_t kLookupSize = 0xFFFF;
    auto** table =
        static_cast<void**>(allocateScratch(kLookupSize * sizeof(void*), kScratchFlagsCallScratch));
    // A failed allocation returns 0, which the caller cannot tell from having no pairs.
    if (table == nullptr) {
        return 0;
    }
    auto lookup = [table](uint16_t index) { return index < kLookupSize ? table[index] : nullptr; };
    // An index that no live shape holds must look up as null, so the table is cleared before it is
    // filled.
    std::memset(table, 0, kLookupSize * sizeof(void*));
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        const auto* actor = static_cast<const ActorCore*>(liveActors.at(i));
        for (uint32_t k = 0; k < actor->attached.size(); ++k) {
            auto* shape = static_cast<ShapeCore*>(actor->attached.at(k));
            if (shape->shapeIndex < kLookupSize) {
                table[shape->shapeIndex] = shape;
            }
        }
    }
    uint32_t written = 0;
    for (uint32_t i = 0; i < shapePairFlags.count() && written < capacity; ++i) {
        const PairFlagEntry& entry = shapePairFlags.at(i);
        // An entry whose shape is not attached to a live actor is still reported, with null in
        // that place.
        out[written++] = {lookup(entry.first), lookup(entry.second), entry.flags};
    }
    // Shape indexes and actor ids share the same number range. Without this second clear, an
    // unused actor id could return a shape left from the first pass.
    std::memset(table, 0, kLookupSize * sizeof(void*));
    for (uint32_t i = 0; i < liveActors.size(); ++i) {
        auto* actor = static_cast<ActorCore*>(liveActors.at(i));
        if (actor->actorId < kLookupSize) {
            table[actor->actorId] = actor;
        }
    }
    // written carries on from the shape pairs, so both kinds share the capacity: with room for 4
    // and 3 shape pairs, one actor pair fits. A return equal to capacity may mean that more exist.
    for (uint32_t i = 0; i < actorPairFlags.count() && written < capacity; ++i) {
        const PairFlagEntry& entry = actorPairFlags.at(i);
        // The record holds untyped pointers, and this added flag tells the reader that they are
        // actors rather than shapes.
        out[written++] = {lookup(entry.first), lookup(entry.second), entry.flags | kPairFlagRecordActorPair};
    }
    freeScratch(table);
    return written;
}

// ---- the collision decision ----

bool SceneCore::shouldCollide(const ShapeCore& a, const ShapeCore& b) const {
    // Every test can only reject, so a pair collides when it passes them all. No later test can
    // bring back a rejected pair.
    if ((sceneFlags & kSceneFlagCollisionEnabled) == 0) {
        return false;
    }
    if (a.hasAnyFlag(kShapeFlagNoCollision) || b.hasAnyFlag(kShapeFlagNoCollision)) {
        return false;
    }
    const ActorCore* actorA = a.getOwner();
    const ActorCore* actorB = b.getOwner();
    if ((actorA != nullptr && (actorA->actorFlags & kActorFlagNoCollision) != 0) ||
        (actorB != nullptr && (actorB->actorFlags & kActorFlagNoCollision) != 0)) {
        return false;
    }
    if (!getGroupCollisionFlag(a.group, b.group)) {
        return false;
    }
    // Two shapes that are both static or kinematic are dropped, unless at least one has trigger
    // bits.
    if (!filterIsDynamic(a) && !filterIsDynamic(b) && a.triggerBits() == 0 && b.triggerBits() == 0) {
        return false;
    }
    if (!evaluateGroupMaskFilter(*this, a.groupMask, b.groupMask)) {
        return false;
    }
    if ((getShapePairFlags(&a, &b) & kPairFlagIgnore) != 0) {
        return false;
    }
    // Actor flags need two owners; a pair with an ownerless shape skips this test.
    if (actorA != nullptr && actorB != nullptr &&
        (getActorPairFlags(actorA, actorB) & kPairFlagIgnore) != 0) {
        return false;
    }
    // The null checks must come first, since the helper dereferences both bodies. The walk over
    // both joint lists runs last, only for pairs that passed everything else and only while the
    // SDK parameter is nonzero.
    if (a.body != nullptr && b.body != nullptr && getSdkParameter(kSdkParameterJointCollision) != 0.0f &&
        filterJoinedWithoutCollision(a.body, b.body)) {
        return false;
    }
    return true;
}

} // namespace vireo::physicssdk
