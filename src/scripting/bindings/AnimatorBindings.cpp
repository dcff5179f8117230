// Script access to the animator: its settings, its avatar and controller, the evaluation's inputs and the
// bones it drives, its layers with their current and next states, running transitions and playing clips,
// play and cross-fade requests by state hash, and the controller's parameters by name or by name hash.
// Parameter failures are result codes that the rows hand to the animator's silent result report; scripts
// see 0 or false from a getter that failed and nothing from a setter.

#include "scripting/bindings/AnimatorBindings.h"
#include "animation/animator/AnimationControllerBase.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/binding/NameHash.h"
#include "animation/component/AnimatorComponent.h"
#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/Transform.h"

#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// The managed value type of one playing clip: the clip's instance id and its weight.
constexpr char kAnimatorClipInfoClassName[] = "AnimatorClipInfo";

struct AnimatorClipInfoRecord {
    int32_t instanceId;
    float weight;
};
static_assert(sizeof(AnimatorClipInfoRecord) == 8);

AnimatorComponent& animatorBindingSelf(ManagedObject* self) {
    return *resolveBindingReceiver<AnimatorComponent>(self);
}

ObjectReference animatorBindingReference(ManagedObject* object, int32_t classId) {
    Object* resolved = resolveBindingArgument(object, classId);
    return ObjectReference{resolved != nullptr ? resolved->getInstanceId() : 0};
}

// ---- settings ----

uint8_t animatorBindingGetApplyRootMotion(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getApplyRootMotion());
}
void animatorBindingSetApplyRootMotion(ManagedObject* self, uint32_t value) {
    animatorBindingSelf(self).setApplyRootMotion(bindingBoolArgument(value));
}
int32_t animatorBindingGetUpdateMode(ManagedObject* self) {
    return animatorBindingSelf(self).getUpdateMode();
}
void animatorBindingSetUpdateMode(ManagedObject* self, int32_t mode) {
    animatorBindingSelf(self).setUpdateMode(mode);
}
uint8_t animatorBindingGetUsesTransformHierarchy(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getUsesTransformHierarchy());
}
uint8_t animatorBindingGetBindingOption(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getBindingFlag());
}
void animatorBindingSetBindingOption(ManagedObject* self, uint32_t value) {
    animatorBindingSelf(self).setBindingFlag(bindingBoolArgument(value));
}
float animatorBindingGetSpeed(ManagedObject* self) {
    return animatorBindingSelf(self).getSpeed();
}
void animatorBindingSetSpeed(ManagedObject* self, float value) {
    animatorBindingSelf(self).setSpeed(value);
}
int32_t animatorBindingGetCullingMode(ManagedObject* self) {
    return animatorBindingSelf(self).getCullingMode();
}
void animatorBindingSetCullingMode(ManagedObject* self, int32_t mode) {
    animatorBindingSelf(self).setCullingMode(mode);
}
ManagedObject* animatorBindingGetController(ManagedObject* self) {
    return bindingWrapperResult(
        animatorBindingSelf(self).getController().resolveChecked(AnimationControllerBase::kClassId));
}
void animatorBindingSetController(ManagedObject* self, ManagedObject* controller) {
    const ObjectReference reference = animatorBindingReference(controller, AnimationControllerBase::kClassId);
    animatorBindingSelf(self).setController(reference);
}
ManagedObject* animatorBindingGetAvatar(ManagedObject* self) {
    return bindingWrapperResult(animatorBindingSelf(self).getAvatar().resolveChecked(AvatarAsset::kClassId));
}
void animatorBindingSetAvatar(ManagedObject* self, ManagedObject* avatar) {
    const ObjectReference reference = animatorBindingReference(avatar, AvatarAsset::kClassId);
    animatorBindingSelf(self).setAvatar(reference);
}
uint8_t animatorBindingGetScriptOptionA(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getScriptOptionA());
}
void animatorBindingSetScriptOptionA(ManagedObject* self, uint32_t value) {
    animatorBindingSelf(self).setScriptOptionA(bindingBoolArgument(value));
}
uint8_t animatorBindingGetScriptOptionB(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getScriptOptionB());
}
void animatorBindingSetScriptOptionB(ManagedObject* self, uint32_t value) {
    animatorBindingSelf(self).setScriptOptionB(bindingBoolArgument(value));
}
void animatorBindingRebind(ManagedObject* self) {
    animatorBindingSelf(self).refresh();
}
void animatorBindingUpdateNow(ManagedObject* self, float deltaTime) {
    animatorBindingSelf(self).updateAlone(deltaTime);
}
uint8_t animatorBindingIsInUpdateList(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).isRegistered());
}

// ---- the avatar and the evaluation's inputs and results ----

uint8_t animatorBindingHasAvatar(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).hasAvatar());
}
uint8_t animatorBindingIsHuman(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).isHuman());
}
uint8_t animatorBindingHasValidAvatar(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).hasValidAvatar());
}
float animatorBindingGetHumanScale(ManagedObject* self) {
    return animatorBindingSelf(self).getHumanScale();
}
float animatorBindingGetVerticalBakeWeight(ManagedObject* self) {
    return animatorBindingSelf(self).getVerticalBakeWeight();
}
float animatorBindingGetPivotWeight(ManagedObject* self) {
    return animatorBindingSelf(self).getPivotWeight();
}
uint8_t animatorBindingGetStabiliseFeet(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getInputStabiliseFeet() != 0);
}
void animatorBindingSetStabiliseFeet(ManagedObject* self, uint32_t value) {
    animatorBindingSelf(self).setInputStabiliseFeet(bindingBoolArgument(value) ? 1 : 0);
}
uint8_t animatorBindingGetSinglePose(ManagedObject* self) {
    return bindingBoolResult(animatorBindingSelf(self).getInputSinglePose() != 0);
}
void animatorBindingSetSinglePose(ManagedObject* self, uint32_t value) {
    animatorBindingSelf(self).setInputSinglePose(bindingBoolArgument(value) ? 1 : 0);
}
float animatorBindingGetFeetPivotWeight(ManagedObject* self) {
    return animatorBindingSelf(self).getInputPivotWeight();
}
void animatorBindingSetFeetPivotWeight(ManagedObject* self, float value) {
    animatorBindingSelf(self).setInputPivotWeight(value);
}
float animatorBindingGetLeftFootBottomHeight(ManagedObject* self) {
    return animatorBindingSelf(self).getFootHeight(true);
}
float animatorBindingGetRightFootBottomHeight(ManagedObject* self) {
    return animatorBindingSelf(self).getFootHeight(false);
}
// A null or dead transform is asked about as null, which the animator never drives.
uint8_t animatorBindingIsControlled(ManagedObject* self, ManagedObject* transform) {
    const auto* target =
        static_cast<const Transform*>(resolveBindingArgument(transform, Transform::kClassId));
    return bindingBoolResult(animatorBindingSelf(self).isTransformBound(target));
}
// Without an avatar there is no skeleton to find a root for: null, not the animator's own transform.
ManagedObject* animatorBindingGetAvatarRoot(ManagedObject* self) {
    AnimatorComponent& animator = animatorBindingSelf(self);
    return bindingWrapperResult(animator.hasAvatar() ? animator.findAnimationRoot() : nullptr);
}
ManagedObject* animatorBindingGetBoneTransform(ManagedObject* self, int32_t humanBone) {
    return bindingWrapperResult(animatorBindingSelf(self).getBoneTransform(humanBone));
}
ManagedString* animatorBindingDescribe(ManagedObject* self) {
    return newManagedString(animatorBindingSelf(self).getInfoText().c_str());
}

// ---- layers and states ----

int32_t animatorBindingGetLayerCount(ManagedObject* self) {
    return animatorBindingSelf(self).getLayerCount();
}
ManagedString* animatorBindingGetLayerName(ManagedObject* self, int32_t layer) {
    return newManagedString(animatorBindingSelf(self).getLayerName(layer).c_str());
}
float animatorBindingGetLayerWeight(ManagedObject* self, int32_t layer) {
    return animatorBindingSelf(self).getLayerWeight(layer);
}
void animatorBindingSetLayerWeight(ManagedObject* self, int32_t layer, float weight) {
    animatorBindingSelf(self).setLayerWeight(layer, weight);
}
void animatorBindingGetCurrentState(ManagedObject* self, int32_t layer, LayerStateReport* out) {
    *out = LayerStateReport{};
    animatorBindingSelf(self).getStateInfo(layer, true, *out);
}
void animatorBindingGetNextState(ManagedObject* self, int32_t layer, LayerStateReport* out) {
    *out = LayerStateReport{};
    animatorBindingSelf(self).getStateInfo(layer, false, *out);
}
void animatorBindingGetTransition(ManagedObject* self, int32_t layer, LayerTransitionReport* out) {
    *out = LayerTransitionReport{};
    animatorBindingSelf(self).getTransitionInfo(layer, *out);
}

// The playing clips of one side as managed records; a clip that no longer exists has instance id 0.
ManagedArray* animatorBindingClipInfo(ManagedObject* self, int32_t layer, bool current) {
    DynamicArray<ClipWeight> clips(kMemLabelTemp);
    animatorBindingSelf(self).getClipWeights(layer, current, clips);
    ManagedClass* infoClass =
        findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, kAnimatorClipInfoClassName);
    ManagedArray* array =
        newManagedArray(infoClass, static_cast<int32_t>(sizeof(AnimatorClipInfoRecord)), clips.size());
    if (array == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < clips.size(); ++i) {
        const Object* clip = clips[i].clip.resolve();
        const AnimatorClipInfoRecord record{clip != nullptr ? clip->getInstanceId() : 0, clips[i].weight};
        std::memcpy(managedArrayElementAddress(array, i, sizeof(record)), &record, sizeof(record));
    }
    return array;
}
ManagedArray* animatorBindingGetCurrentClips(ManagedObject* self, int32_t layer) {
    return animatorBindingClipInfo(self, layer, true);
}
ManagedArray* animatorBindingGetNextClips(ManagedObject* self, int32_t layer) {
    return animatorBindingClipInfo(self, layer, false);
}
uint8_t animatorBindingIsInTransition(ManagedObject* self, int32_t layer) {
    return bindingBoolResult(animatorBindingSelf(self).isInTransition(layer));
}
void animatorBindingCrossFade(ManagedObject* self, int32_t stateHash, float duration, int32_t layer,
                              float normalizedTime) {
    animatorBindingSelf(self).play(
        AnimatorPlayRequest{layer, static_cast<uint32_t>(stateHash), normalizedTime, duration, 0.0f});
}
void animatorBindingPlay(ManagedObject* self, int32_t stateHash, int32_t layer, float normalizedTime) {
    animatorBindingSelf(self).play(
        AnimatorPlayRequest{layer, static_cast<uint32_t>(stateHash), normalizedTime, 0.0f, 0.0f});
}

// ---- parameters ----

void animatorBindingReportByName(ParameterResult result, ManagedString* name) {
    if (result == kParameterOk) {
        return;
    }
    String text;
    managedStringToString(text, name);
    AnimatorComponent::reportParameterResult(result, text.c_str());
}

void animatorBindingReportById(ParameterResult result, int32_t id) {
    if (result == kParameterOk) {
        return;
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%d", id);
    AnimatorComponent::reportParameterResult(result, text);
}

// Each parameter row once by name and once by hash: the by-name key hashes the string and reports with
// it, the by-id key passes the hash on and reports it as decimal text.
struct AnimatorParameterByName {
    static uint32_t hash(ManagedString* name) { return stringToNameHash(name); }
    static void report(ParameterResult result, ManagedString* name) {
        animatorBindingReportByName(result, name);
    }
};
struct AnimatorParameterById {
    static uint32_t hash(int32_t id) { return static_cast<uint32_t>(id); }
    static void report(ParameterResult result, int32_t id) { animatorBindingReportById(result, id); }
};

template <typename Key, typename Arg>
void animatorBindingSetFloat(ManagedObject* self, Arg key, float value) {
    const uint32_t hash = Key::hash(key);
    Key::report(animatorBindingSelf(self).setFloat(hash, value), key);
}
template <typename Key, typename Arg> float animatorBindingGetFloat(ManagedObject* self, Arg key) {
    const uint32_t hash = Key::hash(key);
    float value = 0.0f;
    Key::report(animatorBindingSelf(self).getFloat(hash, value), key);
    return value;
}
template <typename Key, typename Arg>
void animatorBindingSetBool(ManagedObject* self, Arg key, uint32_t value) {
    const uint32_t hash = Key::hash(key);
    Key::report(animatorBindingSelf(self).setBool(hash, bindingBoolArgument(value) ? 1 : 0), key);
}
template <typename Key, typename Arg> uint8_t animatorBindingGetBool(ManagedObject* self, Arg key) {
    const uint32_t hash = Key::hash(key);
    uint8_t value = 0;
    Key::report(animatorBindingSelf(self).getBool(hash, value), key);
    return bindingBoolResult(value != 0);
}
template <typename Key, typename Arg>
void animatorBindingSetInt(ManagedObject* self, Arg key, int32_t value) {
    const uint32_t hash = Key::hash(key);
    Key::report(animatorBindingSelf(self).setInt(hash, value), key);
}
template <typename Key, typename Arg> int32_t animatorBindingGetInt(ManagedObject* self, Arg key) {
    const uint32_t hash = Key::hash(key);
    int32_t value = 0;
    Key::report(animatorBindingSelf(self).getInt(hash, value), key);
    return value;
}
template <typename Key, typename Arg> void animatorBindingSetTrigger(ManagedObject* self, Arg key) {
    const uint32_t hash = Key::hash(key);
    Key::report(animatorBindingSelf(self).setTrigger(hash), key);
}
template <typename Key, typename Arg> void animatorBindingResetTrigger(ManagedObject* self, Arg key) {
    const uint32_t hash = Key::hash(key);
    Key::report(animatorBindingSelf(self).resetTrigger(hash), key);
}
template <typename Key, typename Arg> uint8_t animatorBindingIsDrivenByCurve(ManagedObject* self, Arg key) {
    const uint32_t hash = Key::hash(key);
    const ParameterResult result = animatorBindingSelf(self).isParameterDrivenByCurve(hash);
    Key::report(result, key);
    return bindingBoolResult(result == kParameterDrivenByCurve);
}
template <typename Key, typename Arg>
void animatorBindingSetFloatDamped(ManagedObject* self, Arg key, float value, float dampTime,
                                   float deltaTime) {
    const uint32_t hash = Key::hash(key);
    Key::report(animatorBindingSelf(self).setFloatDamped(hash, value, dampTime, deltaTime), key);
}

int32_t animatorBindingStringToHash(ManagedString* text) {
    return static_cast<int32_t>(stringToNameHash(text));
}

template <typename Function> const void* animatorBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

#define VIREO_ANIMATOR_ROW(name, function)                                                                   \
    { "VireoEngine.Animator::" name, animatorBindingFunction(function) }

const BindingEntry kAnimatorBindingRows[] = {
    VIREO_ANIMATOR_ROW("get_HasAvatar", &animatorBindingHasAvatar),
    VIREO_ANIMATOR_ROW("get_IsHuman", &animatorBindingIsHuman),
    VIREO_ANIMATOR_ROW("get_HasValidAvatar", &animatorBindingHasValidAvatar),
    VIREO_ANIMATOR_ROW("get_HumanScale", &animatorBindingGetHumanScale),
    VIREO_ANIMATOR_ROW("get_ApplyRootMotion", &animatorBindingGetApplyRootMotion),
    VIREO_ANIMATOR_ROW("set_ApplyRootMotion", &animatorBindingSetApplyRootMotion),
    VIREO_ANIMATOR_ROW("get_UpdateMode", &animatorBindingGetUpdateMode),
    VIREO_ANIMATOR_ROW("set_UpdateMode", &animatorBindingSetUpdateMode),
    VIREO_ANIMATOR_ROW("get_UsesTransformHierarchy", &animatorBindingGetUsesTransformHierarchy),
    VIREO_ANIMATOR_ROW("get_BindingOption", &animatorBindingGetBindingOption),
    VIREO_ANIMATOR_ROW("set_BindingOption", &animatorBindingSetBindingOption),
    VIREO_ANIMATOR_ROW("get_VerticalBakeWeight", &animatorBindingGetVerticalBakeWeight),
    VIREO_ANIMATOR_ROW("get_StabiliseFeet", &animatorBindingGetStabiliseFeet),
    VIREO_ANIMATOR_ROW("set_StabiliseFeet", &animatorBindingSetStabiliseFeet),
    VIREO_ANIMATOR_ROW("get_LayerCount", &animatorBindingGetLayerCount),
    VIREO_ANIMATOR_ROW("GetLayerName", &animatorBindingGetLayerName),
    VIREO_ANIMATOR_ROW("GetLayerWeight", &animatorBindingGetLayerWeight),
    VIREO_ANIMATOR_ROW("SetLayerWeight", &animatorBindingSetLayerWeight),
    VIREO_ANIMATOR_ROW("GetCurrentStateInfo", &animatorBindingGetCurrentState),
    VIREO_ANIMATOR_ROW("GetNextStateInfo", &animatorBindingGetNextState),
    VIREO_ANIMATOR_ROW("GetTransitionInfo", &animatorBindingGetTransition),
    VIREO_ANIMATOR_ROW("GetCurrentClipInfo", &animatorBindingGetCurrentClips),
    VIREO_ANIMATOR_ROW("GetNextClipInfo", &animatorBindingGetNextClips),
    VIREO_ANIMATOR_ROW("IsInTransition", &animatorBindingIsInTransition),
    VIREO_ANIMATOR_ROW("get_FeetPivotWeight", &animatorBindingGetFeetPivotWeight),
    VIREO_ANIMATOR_ROW("set_FeetPivotWeight", &animatorBindingSetFeetPivotWeight),
    VIREO_ANIMATOR_ROW("get_PivotWeight", &animatorBindingGetPivotWeight),
    VIREO_ANIMATOR_ROW("get_Speed", &animatorBindingGetSpeed),
    VIREO_ANIMATOR_ROW("set_Speed", &animatorBindingSetSpeed),
    VIREO_ANIMATOR_ROW("CrossFade", &animatorBindingCrossFade),
    VIREO_ANIMATOR_ROW("Play", &animatorBindingPlay),
    VIREO_ANIMATOR_ROW("IsControlled", &animatorBindingIsControlled),
    VIREO_ANIMATOR_ROW("get_AvatarRoot", &animatorBindingGetAvatarRoot),
    VIREO_ANIMATOR_ROW("GetBoneTransform", &animatorBindingGetBoneTransform),
    VIREO_ANIMATOR_ROW("get_CullingMode", &animatorBindingGetCullingMode),
    VIREO_ANIMATOR_ROW("set_CullingMode", &animatorBindingSetCullingMode),
    VIREO_ANIMATOR_ROW("get_Controller", &animatorBindingGetController),
    VIREO_ANIMATOR_ROW("set_Controller", &animatorBindingSetController),
    VIREO_ANIMATOR_ROW("get_Avatar", &animatorBindingGetAvatar),
    VIREO_ANIMATOR_ROW("set_Avatar", &animatorBindingSetAvatar),
    VIREO_ANIMATOR_ROW("GetDiagnosticText", &animatorBindingDescribe),
    VIREO_ANIMATOR_ROW("SetFloatByName", (&animatorBindingSetFloat<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("SetFloatById", (&animatorBindingSetFloat<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("GetFloatByName", (&animatorBindingGetFloat<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("GetFloatById", (&animatorBindingGetFloat<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("SetBoolByName", (&animatorBindingSetBool<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("SetBoolById", (&animatorBindingSetBool<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("GetBoolByName", (&animatorBindingGetBool<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("GetBoolById", (&animatorBindingGetBool<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("SetIntByName", (&animatorBindingSetInt<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("SetIntById", (&animatorBindingSetInt<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("GetIntByName", (&animatorBindingGetInt<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("GetIntById", (&animatorBindingGetInt<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("SetTriggerByName",
                       (&animatorBindingSetTrigger<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("SetTriggerById", (&animatorBindingSetTrigger<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("ResetTriggerByName",
                       (&animatorBindingResetTrigger<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("ResetTriggerById", (&animatorBindingResetTrigger<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("IsParameterControlledByCurveByName",
                       (&animatorBindingIsDrivenByCurve<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("IsParameterControlledByCurveById",
                       (&animatorBindingIsDrivenByCurve<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("SetFloatDampedByName",
                       (&animatorBindingSetFloatDamped<AnimatorParameterByName, ManagedString*>)),
    VIREO_ANIMATOR_ROW("SetFloatDampedById",
                       (&animatorBindingSetFloatDamped<AnimatorParameterById, int32_t>)),
    VIREO_ANIMATOR_ROW("get_SinglePose", &animatorBindingGetSinglePose),
    VIREO_ANIMATOR_ROW("set_SinglePose", &animatorBindingSetSinglePose),
    VIREO_ANIMATOR_ROW("get_LeftFootBottomHeight", &animatorBindingGetLeftFootBottomHeight),
    VIREO_ANIMATOR_ROW("get_RightFootBottomHeight", &animatorBindingGetRightFootBottomHeight),
    VIREO_ANIMATOR_ROW("Update", &animatorBindingUpdateNow),
    VIREO_ANIMATOR_ROW("Rebind", &animatorBindingRebind),
    VIREO_ANIMATOR_ROW("get_IsInUpdateList", &animatorBindingIsInUpdateList),
    VIREO_ANIMATOR_ROW("get_ScriptOptionA", &animatorBindingGetScriptOptionA),
    VIREO_ANIMATOR_ROW("set_ScriptOptionA", &animatorBindingSetScriptOptionA),
    VIREO_ANIMATOR_ROW("get_ScriptOptionB", &animatorBindingGetScriptOptionB),
    VIREO_ANIMATOR_ROW("set_ScriptOptionB", &animatorBindingSetScriptOptionB),
    VIREO_ANIMATOR_ROW("StringToHash", &animatorBindingStringToHash),
};

#undef VIREO_ANIMATOR_ROW

} // namespace

uint32_t stringToNameHash(const ManagedString* text) {
    if (text == nullptr) {
        return 0;
    }
    const uint16_t* units = text->characters();
    const int32_t length = text->length > 0 ? text->length : 0;
    bool ascii = true;
    for (int32_t i = 0; i < length && ascii; ++i) {
        ascii = units[i] < 128;
    }
    if (!ascii) {
        String utf8;
        managedStringToString(utf8, text);
        return crc32OfString(utf8.c_str());
    }
    uint32_t reg = kPathRegisterEmpty;
    for (int32_t i = 0; i < length; ++i) {
        reg = feedCrc32Byte(reg, static_cast<uint8_t>(units[i]));
    }
    return pathRegisterHash(reg);
}

void registerAnimatorBindings1() {
    registerBindingRows<kAnimatorBindingRows>();
}

} // namespace vireo
