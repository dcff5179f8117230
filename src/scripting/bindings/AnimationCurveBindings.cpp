// The animation binding unit: the curve rows here, then the event and clip rows. The script side of the
// float curve: evaluation and key editing of the native curve a managed curve
// object owns (its first field). Every entry raises the null-reference error for a released curve and the
// index error for an index outside the keys of the moment, before anything changes. Setting all keys
// copies them and then sorts them by time, so scripts may pass them in any order (equal times stay).

#include "animation/clips/CurveEditing.h"
#include "core/memory/MemoryManager.h"
#include "math/AnimationCurve.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/AnimationClipBindings.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/SimpleAnimationBindings.h"
#include "world/components/ScriptComponentServices.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The label of the curves scripts make, and of their keys.
constexpr MemoryLabel kMemLabelScriptCurves = kMemLabelScriptHandlers;
constexpr char kKeyframeScriptClassName[] = "Keyframe";

KeyframeCurve& curveBindingSelf(ManagedObject* self) {
    KeyframeCurve* curve = self != nullptr ? getWrappedRecord<KeyframeCurve>(self) : nullptr;
    if (curve == nullptr) {
        raiseNullReferenceErrorWithMessage("The animation curve is null or has been released");
    }
    return *curve;
}

void curveBindingCheckIndex(const KeyframeCurve& curve, int32_t index) {
    if (index < 0 || index >= curve.keyCount()) {
        raiseIndexOutOfRangeError("The key index %d is outside the curve's %d keys", index, curve.keyCount());
    }
}

void curveBindingSetKeys(KeyframeCurve& curve, ManagedArray* keys) {
    const uint32_t count = keys != nullptr ? managedArrayLength(keys) : 0;
    curve.keys.resizeUninitialized(count);
    if (count != 0) {
        std::memcpy(curve.keys.data(), managedArrayElementAddress(keys, 0, sizeof(Keyframe)),
                    static_cast<size_t>(count) * sizeof(Keyframe));
    }
    curve.invalidateCache();
    std::sort(curve.keys.begin(), curve.keys.end(),
              [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    curve.invalidateCache();
}

float curveBindingEvaluate(ManagedObject* self, float time) {
    return curveBindingSelf(self).evaluate(time);
}

int32_t curveBindingAddKeySmooth(ManagedObject* self, float time, float value) {
    return addCurveKeySmooth(curveBindingSelf(self), Keyframe(time, value));
}

int32_t curveBindingAddKey(ManagedObject* self, const Keyframe* key) {
    const Keyframe copy = *key;
    return curveBindingSelf(self).addKey(copy);
}

int32_t curveBindingMoveKey(ManagedObject* self, int32_t index, const Keyframe* key) {
    if (index < 0) {
        raiseIndexOutOfRangeError("The key index %d is negative", index);
    }
    KeyframeCurve& curve = curveBindingSelf(self);
    curveBindingCheckIndex(curve, index);
    return moveCurveKey(curve, index, *key);
}

void curveBindingRemoveKey(ManagedObject* self, int32_t index) {
    if (index < 0) {
        raiseIndexOutOfRangeError("The key index %d is negative", index);
    }
    KeyframeCurve& curve = curveBindingSelf(self);
    curveBindingCheckIndex(curve, index);
    curve.eraseKeys(index, index + 1);
}

void curveBindingGetKey(ManagedObject* self, int32_t index, Keyframe* out) {
    KeyframeCurve& curve = curveBindingSelf(self);
    curveBindingCheckIndex(curve, index);
    *out = curve.key(index);
}

ManagedArray* curveBindingGetKeys(ManagedObject* self) {
    KeyframeCurve& curve = curveBindingSelf(self);
    ManagedClass* keyClass =
        findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, kKeyframeScriptClassName);
    const uint32_t count = static_cast<uint32_t>(curve.keyCount());
    ManagedArray* array = keyClass != nullptr ? newManagedArray(keyClass, sizeof(Keyframe), count) : nullptr;
    if (array != nullptr && count != 0) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(Keyframe)), curve.keys.data(),
                    static_cast<size_t>(count) * sizeof(Keyframe));
    }
    return array;
}

void curveBindingSetKeysEntry(ManagedObject* self, ManagedArray* keys) {
    curveBindingSetKeys(curveBindingSelf(self), keys);
}

void curveBindingSmoothTangents(ManagedObject* self, int32_t index, float weight) {
    KeyframeCurve& curve = curveBindingSelf(self);
    curveBindingCheckIndex(curve, index);
    smoothCurveTangents(curve, index, weight);
}

int32_t curveBindingGetPreWrap(ManagedObject* self) {
    return curveBindingSelf(self).getPreWrapMode();
}
void curveBindingSetPreWrap(ManagedObject* self, int32_t mode) {
    curveBindingSelf(self).setPreWrapMode(mode);
}
int32_t curveBindingGetPostWrap(ManagedObject* self) {
    return curveBindingSelf(self).getPostWrapMode();
}
void curveBindingSetPostWrap(ManagedObject* self, int32_t mode) {
    curveBindingSelf(self).setPostWrapMode(mode);
}

// Construction with keys: a second construction of the same object keeps its first curve.
void curveBindingInitFromKeys(ManagedObject* self, ManagedArray* keys) {
    if (self == nullptr) {
        return;
    }
    KeyframeCurve* curve = getWrappedRecord<KeyframeCurve>(self);
    if (curve == nullptr) {
        curve = VIREO_NEW(KeyframeCurve, kMemLabelScriptCurves, kMemLabelScriptCurves);
        setWrappedRecord(self, curve);
    }
    if (keys != nullptr) {
        curveBindingSetKeys(*curve, keys);
    }
}

template <typename Function> const void* curveBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

const BindingEntry kAnimationCurveBindingRows[] = {
    {"VireoEngine.AnimationCurve::Evaluate", curveBindingFunction(&curveBindingEvaluate)},
    {"VireoEngine.AnimationCurve::AddKey", curveBindingFunction(&curveBindingAddKeySmooth)},
    {"VireoEngine.AnimationCurve::AddKeyInternal", curveBindingFunction(&curveBindingAddKey)},
    {"VireoEngine.AnimationCurve::MoveKeyInternal", curveBindingFunction(&curveBindingMoveKey)},
    {"VireoEngine.AnimationCurve::RemoveKey", curveBindingFunction(&curveBindingRemoveKey)},
    {"VireoEngine.AnimationCurve::GetKey", curveBindingFunction(&curveBindingGetKey)},
    {"VireoEngine.AnimationCurve::get_Keys", curveBindingFunction(&curveBindingGetKeys)},
    {"VireoEngine.AnimationCurve::SmoothTangents", curveBindingFunction(&curveBindingSmoothTangents)},
    {"VireoEngine.AnimationCurve::get_PreWrapMode", curveBindingFunction(&curveBindingGetPreWrap)},
    {"VireoEngine.AnimationCurve::set_PreWrapMode", curveBindingFunction(&curveBindingSetPreWrap)},
    {"VireoEngine.AnimationCurve::get_PostWrapMode", curveBindingFunction(&curveBindingGetPostWrap)},
    {"VireoEngine.AnimationCurve::set_PostWrapMode", curveBindingFunction(&curveBindingSetPostWrap)},
    {"VireoEngine.AnimationCurve::set_Keys", curveBindingFunction(&curveBindingSetKeysEntry)},
    {"VireoEngine.AnimationCurve::InitFromKeys", curveBindingFunction(&curveBindingInitFromKeys)},
};

} // namespace

void registerAnimationBindings2() {
    registerBindingRows<kAnimationCurveBindingRows>();
    registerAnimationClipBindingRows();
    registerSimpleAnimationBindingRows();
}

} // namespace vireo
