// The animator's parameters as scripts read and write them: each is found by its name hash in the
// controller's parameter layout and kept in the parameter value set of the controller's evaluation state.
// Bools and triggers share the bool group; a parameter that a clip curve drives can be read but not set.

#include "animation/animator/ClipSetRecords.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"

#include <cmath>

namespace vireo {

namespace {

// Where one parameter lives: its layout slot and the value set that holds it.
struct ParameterSlot {
    // This default is what parameterFind hands back when it leaves before the lookup, so an
    // animator without a controller needs no assignment of its own.
    ParameterResult result = kParameterNoController;
    int32_t index = -1;
    uint32_t kind = kValueKindUnset;
    uint32_t valueIndex = 0;
    AnimationValueSet* values = nullptr;
};

// Turns a name hash into a slot in two steps: the hash gives an index into the layout's
// descriptors, and the descriptor gives the kind and the position inside that kind's group. The
// evaluation state is dereferenced without a check, so the runtime test has to come first.
ParameterSlot parameterFind(const AnimatorRuntime& runtime, bool hasRuntime, uint32_t hash) {
    ParameterSlot slot;
    if (!hasRuntime || runtime.controllerBlob == nullptr) {
        return slot;
    }
    ControllerEvaluationState* state = runtime.evaluationState->controllerState.get();
    const AnimationValueLayout* layout = runtime.controllerBlob->valueLayout.get();
    slot.values = state != nullptr ? state->parameterValues.get() : nullptr;
    slot.index = findValueIndex(layout, hash);
    // A hash the layout lacks and a controller state without a value set give the same result, so
    // callers cannot tell them apart.
    if (slot.index < 0 || slot.values == nullptr) {
        slot.result = kParameterNotFound;
        return slot;
    }
    // The two indices differ: the parameter at layout index 5 may be the third float, with value
    // index 2. The curve map is read with the first, the value groups with the second.
    const FourWordRecord& record = layout->descriptors[static_cast<uint32_t>(slot.index)];
    slot.kind = record.words[kValueSlotKindWord];
    slot.valueIndex = record.words[kValueSlotIndexWord];
    slot.result = kParameterOk;
    return slot;
}

// Values are never converted between kinds: asking for an int where a float is stored is a
// mismatch. Only a wanted bool accepts a second kind.
bool parameterKindMatches(uint32_t wanted, uint32_t kind) {
    if (wanted == kValueKindBool) {
        return kind == kValueKindBool || kind == kValueKindTrigger;
    }
    return kind == wanted;
}

// The map runs parallel to the layout, and an entry of -1 means that no curve writes the
// parameter. Without a map, or past its end, a parameter counts as not driven.
bool parameterDrivenByCurve(const AnimatorRuntime& runtime, int32_t index) {
    const ClipSet* clips = runtime.clipBindings;
    if (clips == nullptr || clips->parameterMap == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= clips->parameterCount) {
        return false;
    }
    return clips->parameterMap[index] != -1;
}

// The group element of a found parameter of the wanted kind; null when the slot points past its group
// (stored data that does not agree with itself is never written through).
template <typename T> T* parameterElement(OffsetArray<T>& group, uint32_t index) {
    return index < group.count ? &group[index] : nullptr;
}

uint8_t* parameterBool(ParameterSlot& slot) {
    return parameterElement(slot.values->bools, slot.valueIndex);
}
int32_t* parameterInt(ParameterSlot& slot) {
    return parameterElement(slot.values->ints, slot.valueIndex);
}
float* parameterFloat(ParameterSlot& slot) {
    return parameterElement(slot.values->floats, slot.valueIndex);
}

// The output is zeroed before any check, so every failure leaves zero in it; setFloatDamped relies
// on that. The kind is compared before access runs, because the value index means something only
// within the group of its own kind.
template <typename T, typename Access>
ParameterResult parameterGet(ParameterSlot slot, uint32_t kind, T& out, Access access) {
    out = T{};
    if (slot.result != kParameterOk) {
        return slot.result;
    }
    if (!parameterKindMatches(kind, slot.kind)) {
        return kParameterWrongType;
    }
    if (T* element = access(slot)) {
        out = *element;
        return kParameterOk;
    }
    return kParameterNotFound;
}

} // namespace

// Recording forwards or at speed zero still accepts writes; recording at a negative speed and
// playback refuse them.
bool AnimatorComponent::isParameterLockedByRecorder() const {
    return recorderMode == kRecorderPlayback || (recorderMode == kRecorderRecord && speed < 0.0f);
}

ParameterResult AnimatorComponent::getFloat(uint32_t hash, float& out) const {
    return parameterGet(parameterFind(runtime, hasRuntime(), hash), kValueKindFloat, out, parameterFloat);
}

ParameterResult AnimatorComponent::getInt(uint32_t hash, int32_t& out) const {
    return parameterGet(parameterFind(runtime, hasRuntime(), hash), kValueKindInt, out, parameterInt);
}

ParameterResult AnimatorComponent::getBool(uint32_t hash, uint8_t& out) const {
    return parameterGet(parameterFind(runtime, hasRuntime(), hash), kValueKindBool, out, parameterBool);
}

namespace {

// The order of the checks decides which failure is reported. During playback even an unknown hash
// yields the locked result, and a curve-driven parameter set through the wrong type yields the
// curve result.
template <typename T, typename Access>
ParameterResult parameterSet(const AnimatorComponent& animator, uint32_t hash, uint32_t kind, T value,
                             Access access) {
    if (animator.isParameterLockedByRecorder()) {
        return kParameterLockedByRecorder;
    }
    ParameterSlot slot = parameterFind(animator.getRuntime(), animator.hasRuntime(), hash);
    if (slot.result != kParameterOk) {
        return slot.result;
    }
    if (parameterDrivenByCurve(animator.getRuntime(), slot.index)) {
        return kParameterDrivenByCurve;
    }
    if (!parameterKindMatches(kind, slot.kind)) {
        return kParameterWrongType;
    }
    T* element = access(slot);
    if (element == nullptr) {
        return kParameterNotFound;
    }
    *element = value;
    return kParameterOk;
}

} // namespace

ParameterResult AnimatorComponent::setFloat(uint32_t hash, float value) {
    return parameterSet(*this, hash, kValueKindFloat, value, parameterFloat);
}

ParameterResult AnimatorComponent::setInt(uint32_t hash, int32_t value) {
    return parameterSet(*this, hash, kValueKindInt, value, parameterInt);
}

// The byte is stored as given, not reduced to 0 or 1.
ParameterResult AnimatorComponent::setBool(uint32_t hash, uint8_t value) {
    return parameterSet(*this, hash, kValueKindBool, value, parameterBool);
}

// Since this goes through setBool, it also works on a plain bool parameter.
ParameterResult AnimatorComponent::setTrigger(uint32_t hash) {
    return setBool(hash, 1);
}

ParameterResult AnimatorComponent::resetTrigger(uint32_t hash) {
    return setBool(hash, 0);
}

// Moves the value part of the way to the target, by step / (dampTime + step). From 0 towards 10
// with dampTime 0.1 and deltaTime 0.1 the factor is 0.5, so the first call stores 5 and the second
// 7.5.
ParameterResult AnimatorComponent::setFloatDamped(uint32_t hash, float value, float dampTime,
                                                  float deltaTime) {
    // Written as a negation so that a NaN damp time also takes the undamped path.
    if (!(dampTime > 0.0f)) {
        return setFloat(hash, value);
    }
    float current = 0.0f;
    // The result can be ignored: if the read fails, setFloat below fails as well and the value
    // computed from zero is never stored.
    getFloat(hash, current);
    // The absolute value keeps the divisor positive for a negative delta, so the step never points
    // away from the target; a zero delta leaves the value as it is.
    const float step = std::fabs(deltaTime);
    return setFloat(hash, current + (value - current) * step / (dampTime + step));
}

// The answer is a result code: the curve result means driven, ok means found and free to set, and
// other codes mean that the lookup failed.
ParameterResult AnimatorComponent::isParameterDrivenByCurve(uint32_t hash) const {
    const ParameterSlot slot = parameterFind(runtime, hasRuntime(), hash);
    if (slot.result != kParameterOk) {
        return slot.result;
    }
    return parameterDrivenByCurve(runtime, slot.index) ? kParameterDrivenByCurve : kParameterOk;
}

void AnimatorComponent::reportParameterResult(ParameterResult result, const char* name) {
    (void)result;
    (void)name;
}

} // namespace vireo
