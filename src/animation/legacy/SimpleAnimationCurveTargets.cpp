// The curve-target table of SimpleAnimationComponent: the distinct animated properties of all its clips,
// bound to the scene, and per state the array that maps each table entry to the curve of the state's clip.

#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// Maps the curves of all the component's clips onto one table of distinct animated properties.
// rebuildCurveTargets makes two passes over the states: the first gathers the clips' keys into a
// shared set, and the second, once that set is bound and compacted, looks the same keys up again
// to find the slot for each state's curve. Both passes walk the records through one visitor, so
// they build equal keys. onClipChanged rebuilds nothing itself; it refreshes the clip's states and
// marks them dirty.
template <typename Record> uint32_t curveTargetCachedHash(Record& record, const char* attribute) {
    // Zero means not computed yet, so a hash that really is 0 is worked out again on each call,
    // with the same result. The cached value holds only while the record's path stays the same.
    if (record.bindingKeyHash == 0) {
        record.bindingKeyHash = static_cast<int32_t>(hashLegacyBindingKey(record.path.c_str(), attribute));
    }
    return static_cast<uint32_t>(record.bindingKeyHash);
}

LegacyBindingKey curveTargetTransformKey(const char* path, const char* attribute, uint32_t hash) {
    LegacyBindingKey key;
    key.path = path;
    key.classId = kLegacyTransformClassId;
    key.attribute = attribute;
    key.hash = hash;
    return key;
}

// The hash covers only the path and the attribute, so two float records that differ just in class
// or script share a hash and are told apart by the key's other fields.
LegacyBindingKey curveTargetFloatKey(FloatCurveRecord& record) {
    LegacyBindingKey key;
    key.path = record.path.c_str();
    key.classId = record.classId;
    key.attribute = record.attribute.c_str();
    key.script = record.script.instanceId != 0 ? record.script.resolve() : nullptr;
    key.hash = curveTargetCachedHash(record, record.attribute.c_str());
    return key;
}

// Visits every curve record of the clip as (key, curve, key count), in the order rotation, position,
// scale, float.
template <typename Visit> void curveTargetForEachRecord(AnimationClipAsset& clip, Visit&& visit) {
    // The hash cache is written into the records during the walk, which is why the clip cannot be
    // const. The curve's type is erased here; the slot it ends up in has to tell what it is.
    for (QuaternionCurveRecord& record : clip.rotationCurves) {
        visit(curveTargetTransformKey(record.path.c_str(), kLegacyRotationAttribute,
                                      curveTargetCachedHash(record, kLegacyRotationAttribute)),
              static_cast<void*>(&record.curve), record.curve.keyCount());
    }
    for (Vector3CurveRecord& record : clip.positionCurves) {
        visit(curveTargetTransformKey(record.path.c_str(), kLegacyPositionAttribute,
                                      curveTargetCachedHash(record, kLegacyPositionAttribute)),
              static_cast<void*>(&record.curve), record.curve.keyCount());
    }
    for (Vector3CurveRecord& record : clip.scaleCurves) {
        visit(curveTargetTransformKey(record.path.c_str(), kLegacyScaleAttribute,
                                      curveTargetCachedHash(record, kLegacyScaleAttribute)),
              static_cast<void*>(&record.curve), record.curve.keyCount());
    }
    for (FloatCurveRecord& record : clip.floatCurves) {
        visit(curveTargetFloatKey(record), static_cast<void*>(&record.curve), record.curve.keyCount());
    }
}

} // namespace

void collectClipBindingKeys(LegacyBindingKeySet& set, AnimationClipAsset& clip) {
    // The key count is ignored, so a record with a single key still puts its property into the set
    // although assignStateCurves later passes it over.
    curveTargetForEachRecord(clip,
                             [&](const LegacyBindingKey& key, void*, int) { insertLegacyKey(set, key); });
}

void assignStateCurves(LegacyBindingKeySet& set, AnimationClipAsset& clip,
                       const LegacyCurveTargetArray& table, AnimationState& state) {
    curveTargetForEachRecord(clip, [&](const LegacyBindingKey& key, void* curve, int keyCount) {
        // A curve with no key or one key is not assigned; the state's slot for that property stays
        // as allocateCurves left it.
        if (keyCount <= 1) {
            return;
        }
        const int64_t bucket = set.find(key);
        if (bucket < 0) {
            return;
        }
        const size_t index = static_cast<size_t>(set.at(static_cast<size_t>(bucket)).index);
        // The index comes from the set but is used on the table and on the state's curve array, so
        // one beyond the table is dropped before either is touched.
        if (index >= table.size()) {
            return;
        }
        const uint32_t kind = table[index].kind;
        // Only these three kinds have a Transform as target, so the kind must be tested before the
        // cast. A state that does not affect the transform gets no curve for it.
        if ((kind == kLegacyKindPosition || kind == kLegacyKindRotation || kind == kLegacyKindScale) &&
            !state.affectsTransform(static_cast<Transform*>(table[index].target))) {
            return;
        }
        state.curves[index] = curve;
    });
}

void SimpleAnimationComponent::rebuildCurveTargets() {
    targetsChecked = false;
    LegacyBindingKeySet set;
    createLegacyKeySet(set);
    Entity* entity = getEntity();
    auto* root = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (root != nullptr) {
        // Every clip's keys must be in the set before binding, because all states share the one
        // table and its indexes.
        for (AnimationState* state : states) {
            if (state->clip != nullptr) {
                collectClipBindingKeys(set, *state->clip);
            }
        }
        bindLegacyKeys(getLegacyTypeTreeCache(), set, *root, curveTargets, animatedTransforms,
                       transformChangeMask);
        compactLegacyCurveTargets(set, curveTargets);
        // This pass comes after compaction since both the array size, liveCount, and the slot
        // indexes depend on it. A state without a clip still gets an array of the full length, so
        // one table index fits every state.
        for (AnimationState* state : states) {
            state->releaseCurves();
            state->allocateCurves(set.liveCount());
            if (state->clip != nullptr) {
                assignStateCurves(set, *state->clip, curveTargets, *state);
            }
        }
    }
    dirtyFlags &= ~kStateDirtyCurveTargets;
    // The cached list of active states was gathered against the old table and arrays, so it is
    // emptied.
    activeStateCount = 0;
}

int onClipChanged(AnimationClipAsset* clip, ListNode* stateList) {
    if (stateList == nullptr) {
        return 0;
    }
    // The list is circular with stateList as its head, so the walk ends on coming back to it.
    // Nodes are not unlinked here because the loop still needs their links.
    for (ListNode* node = stateList->next; node != nullptr && node != stateList; node = node->next) {
        AnimationState* state = static_cast<AnimationStateListNode*>(node)->owner;
        if (clip != nullptr) {
            const Vector2 range = state->clip != nullptr ? state->clip->getRange() : state->range();
            state->rangeStart = range.x;
            state->rangeStop = range.y;
            state->setFlag(kStateHasEvents, state->clip != nullptr && state->clip->hasEvents());
        } else {
            // The clip is gone: the state stays in its component without a clip and keeps its last
            // range, and the next table rebuild assigns it no curves.
            state->setFlag(kStateHasEvents, false);
            state->clip = nullptr;
        }
        state->dirtyFlags |= kStateDirtyCurveTargets;
    }
    if (clip == nullptr) {
        while (!stateList->isEmptyList()) {
            stateList->next->unlink();
        }
    }
    return 0;
}

} // namespace vireo
