// Script access to the older animation component and its states. A state reaches scripts as a handle
// wrapper (the wrapper keeps the address of the state's handle word, the state's first field, so the state
// is found from the wrapper without an instance id); a state that goes away clears its wrapper, after which
// every call on it raises a null-reference error. The component's rows play, cross-fade, blend, queue,
// stop, rewind and sample its states and read and set its options. The animation event's state row lives
// here too, since it hands out a state.

#include "scripting/bindings/SimpleAnimationBindings.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/log/Log.h"
#include "math/Bounds.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/Transform.h"

namespace vireo {

namespace {

// The managed class of states.
constexpr char kAnimationStateScriptClassName[] = "AnimationState";
// What the bounds row of the component answers: it has no bounds of its own.
constexpr CenterExtentBox kSimpleAnimationFixedBounds{Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f}};

// Looks the managed class up by assembly, namespace and name on each call and keeps nothing
// between calls. Its one user is stateBindingHandle, which needs the class to make a state's
// wrapper.
ManagedClass* stateBindingClass() {
    return findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace,
                            kAnimationStateScriptClassName);
}

// Every row that hands a state to a script ends here. A null state gives a null object, so a name
// that findState can't match, or a queue request that yields no state, reaches the script as null
// and raises nothing here.
ManagedObject* stateBindingHandle(AnimationState* state) {
    if (state == nullptr) {
        return nullptr;
    }
    // What goes in is the address of the handle word, not the word's value, so that the call can
    // both find an existing wrapper and record a new one there. stateBindingSelf later reads the
    // same address back from the wrapper.
    return getOrCreateHandleWrapper(&state->scriptHandle, stateBindingClass());
}

// Turns a script's state object back into the native state for every state row. A null object, a
// wrapper that isn't there and a wrapper with a cleared address all end as a null state, so the
// one check below covers the three cases.
AnimationState& stateBindingSelf(ManagedObject* self) {
    auto* wrapper = self != nullptr ? asScriptWrapper(self) : nullptr;
    // The handle word is the state's first field: its address is the state's.
    auto* state = wrapper != nullptr ? reinterpret_cast<AnimationState*>(wrapper->cachedObject) : nullptr;
    // The raise must leave this function, since the return after it dereferences the pointer. The
    // rows take the result as a reference and make no check of their own.
    if (state == nullptr) {
        raiseNullReferenceErrorWithMessage("The animation state is null or its animation component is gone");
    }
    return *state;
}

// Copies a managed string into a native one that the caller owns. The rows keep the result in a
// local named text, so the pointer from c_str() stays valid for the whole component call. Passing
// c_str() of a shorter-lived copy to code that runs later would leave it dangling.
String stateBindingText(ManagedString* text) {
    String out;
    managedStringToString(out, text);
    return out;
}

// ---- states ----

uint8_t stateBindingGetEnabled(ManagedObject* self) {
    // Booleans cross the script boundary as integers: results go out as one byte through
    // bindingBoolResult, and arguments come in as 32 bits through bindingBoolArgument. All boolean
    // rows in this table follow that pattern.
    return bindingBoolResult(stateBindingSelf(self).isEnabled());
}
void stateBindingSetEnabled(ManagedObject* self, uint32_t value) {
    stateBindingSelf(self).setEnabled(bindingBoolArgument(value));
}
float stateBindingGetWeight(ManagedObject* self) {
    return stateBindingSelf(self).weight;
}
void stateBindingSetWeight(ManagedObject* self, float value) {
    // The weight is written straight to the field and takes any float as given, with no clamp to
    // the range 0 to 1.
    stateBindingSelf(self).weight = value;
}
int32_t stateBindingGetWrapMode(ManagedObject* self) {
    return stateBindingSelf(self).wrapMode;
}
void stateBindingSetWrapMode(ManagedObject* self, int32_t mode) {
    // Reading the wrap mode takes the field directly, but writing goes through the state's own
    // setter. Keep the two apart, as a plain field write would skip whatever the setter does
    // besides.
    stateBindingSelf(self).setWrapMode(mode);
}
float stateBindingGetTime(ManagedObject* self) {
    // The script property is a float, so the state's time is narrowed here. The normalized getter
    // does the same cast before it divides.
    return static_cast<float>(stateBindingSelf(self).time);
}
void stateBindingSetTime(ManagedObject* self, float value) {
    stateBindingSelf(self).setTime(value);
}
float stateBindingGetNormalizedTime(ManagedObject* self) {
    AnimationState& state = stateBindingSelf(self);
    // Time as a fraction of the state's length, neither wrapped nor clamped. A time of 3 seconds
    // in a state 2 seconds long reads as 1.5, so a script can see how many passes have gone by.
    return static_cast<float>(state.time) / state.getLength();
}
void stateBindingSetNormalizedTime(ManagedObject* self, float value) {
    AnimationState& state = stateBindingSelf(self);
    // The reverse of the getter: 0.5 on a state 4 seconds long becomes setTime(2). It shares
    // setTime with the plain time row, so both ways of moving a state have the same effects.
    state.setTime(value * state.getLength());
}
float stateBindingGetSpeed(ManagedObject* self) {
    return stateBindingSelf(self).speed;
}
void stateBindingSetSpeed(ManagedObject* self, float value) {
    stateBindingSelf(self).setSpeed(value);
}
float stateBindingGetNormalizedSpeed(ManagedObject* self) {
    AnimationState& state = stateBindingSelf(self);
    // Speed divided by length, that is, passes per second: a state 4 seconds long at speed 1 reads
    // as 0.25, as one pass takes 4 seconds.
    return state.speed / state.getLength();
}
void stateBindingSetNormalizedSpeed(ManagedObject* self, float value) {
    AnimationState& state = stateBindingSelf(self);
    // Undoes the getter's division: 0.5 passes per second on a state 4 seconds long stores a speed
    // of 2.
    state.speed = value * state.getLength();
    // This row writes the fields itself and doesn't call setSpeed, so it has to bring
    // effectiveSpeed into line by hand. Without this line the state would hold a new speed beside
    // an effective speed from before.
    state.effectiveSpeed = state.speed;
}
float stateBindingGetLength(ManagedObject* self) {
    return stateBindingSelf(self).getLength();
}
int32_t stateBindingGetLayer(ManagedObject* self) {
    return stateBindingSelf(self).layer;
}
void stateBindingSetLayer(ManagedObject* self, int32_t layer) {
    AnimationState& state = stateBindingSelf(self);
    // The layer is a bare field, so the change has to be announced here by raising the order flag.
    // The flag is or-ed in, which keeps other pending dirty bits, and it is raised even when the
    // new layer equals the old one.
    state.dirtyFlags |= kStateDirtyOrder;
    state.layer = layer;
}
ManagedObject* stateBindingGetClip(ManagedObject* self) {
    // The clip goes out as its script wrapper through the framework's helper, unlike states, which
    // have their own handle path in stateBindingHandle.
    return bindingWrapperResult(stateBindingSelf(self).clip);
}
ManagedString* stateBindingGetName(ManagedObject* self) {
    return newManagedString(stateBindingSelf(self).name.c_str());
}
void stateBindingSetName(ManagedObject* self, ManagedString* text) {
    // The state is resolved before the text is read, so a call on a state that is gone raises
    // before anything is converted. The text is then written directly into the state's own name.
    AnimationState& state = stateBindingSelf(self);
    managedStringToString(state.name, text);
}
int32_t stateBindingGetBlendMode(ManagedObject* self) {
    return stateBindingSelf(self).blendMode;
}
void stateBindingSetBlendMode(ManagedObject* self, int32_t mode) {
    // The mode is stored as the plain integer the script passed, with no range check and no dirty
    // flag raised here.
    stateBindingSelf(self).blendMode = mode;
}
void stateBindingAddMixingTransform(ManagedObject* self, ManagedObject* transformWrapper,
                                    uint32_t recursive) {
    auto* transform = resolveBindingArgument<Transform>(transformWrapper);
    // The transform is checked ahead of the state. If both are bad, the script gets the plain
    // null-reference error for the argument and not the longer message about the state.
    if (transform == nullptr) {
        raiseNullReferenceError();
    }
    // The recursive choice is handed on to the state as a bool. The state keeps the mask, and this
    // row holds no data of its own.
    stateBindingSelf(self).addMaskTransform(transform, bindingBoolArgument(recursive));
}
void stateBindingRemoveMixingTransform(ManagedObject* self, ManagedObject* transformWrapper) {
    // The transform is resolved and checked before the state, in the same order as in the add row,
    // so the two rows raise the same error for the same bad input.
    auto* transform = resolveBindingArgument<Transform>(transformWrapper);
    if (transform == nullptr) {
        raiseNullReferenceError();
    }
    stateBindingSelf(self).removeMaskTransform(transform);
}

// ---- the component ----

SimpleAnimationComponent* animationBindingSelf(ManagedObject* self) {
    // Finds the component behind a script object for every component row. The rows use the
    // returned pointer without a null check, so a missing or destroyed component has to be dealt
    // with inside resolveBindingReceiver.
    return resolveBindingReceiver<SimpleAnimationComponent>(self);
}

// Shared by the rows that add and remove a clip by object. It either returns a usable clip or
// raises, so those rows can pass the result on unchecked.
AnimationClipAsset* animationBindingRequiredClip(ManagedObject* clipWrapper) {
    auto* clip = resolveBindingArgument<AnimationClipAsset>(clipWrapper);
    if (clip == nullptr) {
        raiseNullReferenceError();
    }
    return clip;
}

ManagedObject* animationBindingGetDefaultClip(ManagedObject* self) {
    // The component holds its default clip as an instance id, not a pointer, so the object is
    // looked up again on every read.
    return bindingWrapperResult(ObjectReference::resolve(animationBindingSelf(self)->defaultClip.instanceId));
}
void animationBindingSetDefaultClip(ManagedObject* self, ManagedObject* clipWrapper) {
    // Null is a valid value here and becomes id 0, which clears the default clip. The id is read
    // from the wrapper without resolving the asset, in contrast to the add and remove rows, which
    // need a live clip.
    const int32_t id = clipWrapper != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(clipWrapper)) : 0;
    animationBindingSelf(self)->setDefaultClip(ObjectReference{id});
}
uint8_t animationBindingGetPlayAutomatically(ManagedObject* self) {
    return bindingBoolResult(animationBindingSelf(self)->autoStart);
}
void animationBindingSetPlayAutomatically(ManagedObject* self, uint32_t value) {
    animationBindingSelf(self)->autoStart = bindingBoolArgument(value);
}
int32_t animationBindingGetWrapMode(ManagedObject* self) {
    // Reports the component's default mode only. States may hold other modes set through their own
    // row, and those don't show here.
    return animationBindingSelf(self)->defaultWrapMode;
}
void animationBindingSetWrapMode(ManagedObject* self, int32_t mode) {
    // Writing is wider than reading: it goes through setWrapModeAll, not into the defaultWrapMode
    // field that the getter returns.
    animationBindingSelf(self)->setWrapModeAll(mode);
}
void animationBindingStopAll(ManagedObject* self) {
    animationBindingSelf(self)->stopAll();
}
void animationBindingStop(ManagedObject* self, ManagedString* name) {
    // The name is copied before the component is resolved, as in the other rows that take a name.
    // The copy is a local, so it is released when the row returns.
    const String text = stateBindingText(name);
    animationBindingSelf(self)->stopByName(text.c_str());
}
void animationBindingRewind(ManagedObject* self, ManagedString* name) {
    const String text = stateBindingText(name);
    animationBindingSelf(self)->rewindByName(text.c_str());
}
void animationBindingRewindAll(ManagedObject* self) {
    animationBindingSelf(self)->rewindAll();
}
void animationBindingSample(ManagedObject* self) {
    animationBindingSelf(self)->sample();
}
uint8_t animationBindingIsAnyPlaying(ManagedObject* self) {
    // Bound to the script property get_IsPlaying, which asks about the component as a whole. The
    // question about one named state is a separate row, bound as IsPlayingState.
    return bindingBoolResult(animationBindingSelf(self)->isAnyPlaying());
}
uint8_t animationBindingIsPlaying(ManagedObject* self, ManagedString* name) {
    const String text = stateBindingText(name);
    return bindingBoolResult(animationBindingSelf(self)->isPlaying(text.c_str()));
}
uint8_t animationBindingPlay(ManagedObject* self, ManagedString* name, int32_t playMode) {
    const String text = stateBindingText(name);
    // The component's answer is returned to the script, so a caller can tell whether the play
    // request was taken. The cross-fade and blend rows return nothing.
    return bindingBoolResult(animationBindingSelf(self)->playByName(text.c_str(), playMode));
}
void animationBindingCrossFade(ManagedObject* self, ManagedString* name, float fadeLength, int32_t playMode) {
    const String text = stateBindingText(name);
    animationBindingSelf(self)->crossFadeByName(text.c_str(), fadeLength, playMode);
}
void animationBindingBlend(ManagedObject* self, ManagedString* name, float targetWeight, float fadeLength) {
    const String text = stateBindingText(name);
    animationBindingSelf(self)->blendByName(text.c_str(), targetWeight, fadeLength);
}
// Returns the state that the queue call yields, so the script can adjust that very state. It
// passes through stateBindingHandle, so no state means null.
ManagedObject* animationBindingCrossFadeQueued(ManagedObject* self, ManagedString* name, float fadeLength,
                                               int32_t queueMode, int32_t playMode) {
    const String text = stateBindingText(name);
    return stateBindingHandle(
        animationBindingSelf(self)->queueByName(text.c_str(), fadeLength, queueMode, playMode));
}
ManagedObject* animationBindingPlayQueued(ManagedObject* self, ManagedString* name, int32_t queueMode,
                                          int32_t playMode) {
    const String text = stateBindingText(name);
    // A queued play is a queued cross-fade with a fade length of 0. Both rows share queueByName,
    // so a change to the queue rules reaches both.
    return stateBindingHandle(
        animationBindingSelf(self)->queueByName(text.c_str(), 0.0f, queueMode, playMode));
}
void animationBindingAddClip(ManagedObject* self, ManagedObject* clipWrapper, ManagedString* name,
                             int32_t firstFrame, int32_t lastFrame, uint32_t addLoopFrame) {
    // The clip is resolved first, so a null clip raises before the name is copied or the component
    // is touched. The frame numbers go on unchecked, and the component has to judge their range.
    AnimationClipAsset* clip = animationBindingRequiredClip(clipWrapper);
    const String text = stateBindingText(name);
    animationBindingSelf(self)->addClip(clip, text.c_str(), firstFrame, lastFrame,
                                        bindingBoolArgument(addLoopFrame));
}
void animationBindingRemoveClip(ManagedObject* self, ManagedObject* clipWrapper) {
    AnimationClipAsset* clip = animationBindingRequiredClip(clipWrapper);
    animationBindingSelf(self)->removeClip(clip);
}
int32_t animationBindingGetClipCount(ManagedObject* self) {
    // Counts the clips in the component's list, not its states, so unlike GetStateCount it doesn't
    // need ensureStates first.
    return static_cast<int32_t>(animationBindingSelf(self)->clips.size());
}
void animationBindingRemoveClipNamed(ManagedObject* self, ManagedString* name) {
    const String text = stateBindingText(name);
    animationBindingSelf(self)->removeClipByName(text.c_str());
}
uint8_t animationBindingPlayDefault(ManagedObject* self, int32_t playMode) {
    return bindingBoolResult(animationBindingSelf(self)->playDefault(playMode));
}
void animationBindingSyncLayer(ManagedObject* self, int32_t layer) {
    animationBindingSelf(self)->addTimeLockedLayer(layer);
}
ManagedObject* animationBindingGetState(ManagedObject* self, ManagedString* name) {
    const String text = stateBindingText(name);
    // Looks a state up by name. An unknown name is not an error here: a null from findState is
    // passed on as a null handle.
    return stateBindingHandle(animationBindingSelf(self)->findState(text.c_str()));
}
int32_t animationBindingGetStateCount(ManagedObject* self) {
    SimpleAnimationComponent* component = animationBindingSelf(self);
    // The state list may not be built yet, so it is brought up to date before its size is read.
    // Leaving this out could give a count that doesn't match the clips.
    component->ensureStates();
    return static_cast<int32_t>(component->states.size());
}
ManagedObject* animationBindingGetStateAt(ManagedObject* self, int32_t index) {
    SimpleAnimationComponent* component = animationBindingSelf(self);
    // Must come before the range check, because the check is made against the size of the list
    // that this call prepares.
    component->ensureStates();
    // The index comes straight from the script, so both ends are tested: with three states, 0 to 2
    // pass, while -1 and 3 raise. The negative test also keeps the cast to size_t below from
    // turning -1 into a huge index.
    if (index < 0 || index >= static_cast<int32_t>(component->states.size())) {
        raiseEngineException("Animation state index %d is out of range", index);
    }
    return stateBindingHandle(component->states[static_cast<size_t>(index)]);
}
uint8_t animationBindingGetAnimatePhysics(ManagedObject* self) {
    return bindingBoolResult(animationBindingSelf(self)->stepsWithPhysics);
}
void animationBindingSetAnimatePhysics(ManagedObject* self, uint32_t value) {
    // The getter reads the field, but the setter goes through the component's method. Follow that
    // split when adding rows for the same option.
    animationBindingSelf(self)->setStepsWithPhysics(bindingBoolArgument(value));
}
uint8_t animationBindingGetOnlyWhenVisible(ManagedObject* self) {
    // A two-way view of offscreenMode, the same field that the culling type row shows as a number.
    // Any mode other than kOffscreenAnimateWhenVisible reads as false.
    return bindingBoolResult(animationBindingSelf(self)->offscreenMode == kOffscreenAnimateWhenVisible);
}
void animationBindingSetOnlyWhenVisible(ManagedObject* self, uint32_t value) {
    // This row can set only these two modes. Writing false therefore replaces whatever mode was
    // set before with kOffscreenAnimateAlways.
    animationBindingSelf(self)->setOffscreenMode(bindingBoolArgument(value) ? kOffscreenAnimateWhenVisible
                                                                            : kOffscreenAnimateAlways);
}
int32_t animationBindingGetCullingType(ManagedObject* self) {
    return animationBindingSelf(self)->offscreenMode;
}
void animationBindingSetCullingType(ManagedObject* self, int32_t type) {
    // The number goes to the component as given, so this row can pass values that the boolean row
    // above can't.
    animationBindingSelf(self)->setOffscreenMode(type);
}
// The component is resolved although its data isn't used, so a call on a bad receiver goes through
// the same check as in every other row. Only then is the fixed empty box written to the output.
void animationBindingGetBounds(ManagedObject* self, CenterExtentBox* out) {
    (void)animationBindingSelf(self);
    *out = kSimpleAnimationFixedBounds;
}
// Accepts a box and drops it: the receiver is checked, nothing is stored, and a later GetBounds
// still answers the fixed box.
void animationBindingSetBounds(ManagedObject* self, const CenterExtentBox* value) {
    (void)value;
    (void)animationBindingSelf(self);
}

// Function pointers of many signatures have to fit one table column, so their type is erased here.
// The compiler can no longer check a row against its script declaration: parameter order, widths
// and return type must be matched by hand.
template <typename Function> const void* animationBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Pairs each script method name with its native function. The names are plain strings, so a typo
// or a pair of swapped functions still compiles. Some script names differ from the native ones:
// get_Clip is the default clip, and SyncLayer calls addTimeLockedLayer. When adding a method, add
// its row here too, or it won't be registered.
const BindingEntry kSimpleAnimationBindingRows[] = {
    {"VireoEngine.AnimationState::get_Enabled", animationBindingFunction(&stateBindingGetEnabled)},
    {"VireoEngine.AnimationState::set_Enabled", animationBindingFunction(&stateBindingSetEnabled)},
    {"VireoEngine.AnimationState::get_Weight", animationBindingFunction(&stateBindingGetWeight)},
    {"VireoEngine.AnimationState::set_Weight", animationBindingFunction(&stateBindingSetWeight)},
    {"VireoEngine.AnimationState::get_WrapMode", animationBindingFunction(&stateBindingGetWrapMode)},
    {"VireoEngine.AnimationState::set_WrapMode", animationBindingFunction(&stateBindingSetWrapMode)},
    {"VireoEngine.AnimationState::get_Time", animationBindingFunction(&stateBindingGetTime)},
    {"VireoEngine.AnimationState::set_Time", animationBindingFunction(&stateBindingSetTime)},
    {"VireoEngine.AnimationState::get_NormalizedTime",
     animationBindingFunction(&stateBindingGetNormalizedTime)},
    {"VireoEngine.AnimationState::set_NormalizedTime",
     animationBindingFunction(&stateBindingSetNormalizedTime)},
    {"VireoEngine.AnimationState::get_Speed", animationBindingFunction(&stateBindingGetSpeed)},
    {"VireoEngine.AnimationState::set_Speed", animationBindingFunction(&stateBindingSetSpeed)},
    {"VireoEngine.AnimationState::get_NormalizedSpeed",
     animationBindingFunction(&stateBindingGetNormalizedSpeed)},
    {"VireoEngine.AnimationState::set_NormalizedSpeed",
     animationBindingFunction(&stateBindingSetNormalizedSpeed)},
    {"VireoEngine.AnimationState::get_Length", animationBindingFunction(&stateBindingGetLength)},
    {"VireoEngine.AnimationState::get_Layer", animationBindingFunction(&stateBindingGetLayer)},
    {"VireoEngine.AnimationState::set_Layer", animationBindingFunction(&stateBindingSetLayer)},
    {"VireoEngine.AnimationState::get_Clip", animationBindingFunction(&stateBindingGetClip)},
    {"VireoEngine.AnimationState::get_Name", animationBindingFunction(&stateBindingGetName)},
    {"VireoEngine.AnimationState::get_BlendMode", animationBindingFunction(&stateBindingGetBlendMode)},
    {"VireoEngine.AnimationState::set_BlendMode", animationBindingFunction(&stateBindingSetBlendMode)},
    {"VireoEngine.AnimationState::set_Name", animationBindingFunction(&stateBindingSetName)},
    {"VireoEngine.AnimationState::AddMixingTransform",
     animationBindingFunction(&stateBindingAddMixingTransform)},
    {"VireoEngine.AnimationState::RemoveMixingTransform",
     animationBindingFunction(&stateBindingRemoveMixingTransform)},
    {"VireoEngine.SimpleAnimation::get_Clip", animationBindingFunction(&animationBindingGetDefaultClip)},
    {"VireoEngine.SimpleAnimation::set_Clip", animationBindingFunction(&animationBindingSetDefaultClip)},
    {"VireoEngine.SimpleAnimation::get_PlayAutomatically",
     animationBindingFunction(&animationBindingGetPlayAutomatically)},
    {"VireoEngine.SimpleAnimation::set_PlayAutomatically",
     animationBindingFunction(&animationBindingSetPlayAutomatically)},
    {"VireoEngine.SimpleAnimation::get_WrapMode", animationBindingFunction(&animationBindingGetWrapMode)},
    {"VireoEngine.SimpleAnimation::set_WrapMode", animationBindingFunction(&animationBindingSetWrapMode)},
    {"VireoEngine.SimpleAnimation::StopAll", animationBindingFunction(&animationBindingStopAll)},
    {"VireoEngine.SimpleAnimation::Stop", animationBindingFunction(&animationBindingStop)},
    {"VireoEngine.SimpleAnimation::Rewind", animationBindingFunction(&animationBindingRewind)},
    {"VireoEngine.SimpleAnimation::RewindAll", animationBindingFunction(&animationBindingRewindAll)},
    {"VireoEngine.SimpleAnimation::Sample", animationBindingFunction(&animationBindingSample)},
    {"VireoEngine.SimpleAnimation::get_IsPlaying", animationBindingFunction(&animationBindingIsAnyPlaying)},
    {"VireoEngine.SimpleAnimation::IsPlayingState", animationBindingFunction(&animationBindingIsPlaying)},
    {"VireoEngine.SimpleAnimation::Play", animationBindingFunction(&animationBindingPlay)},
    {"VireoEngine.SimpleAnimation::CrossFade", animationBindingFunction(&animationBindingCrossFade)},
    {"VireoEngine.SimpleAnimation::Blend", animationBindingFunction(&animationBindingBlend)},
    {"VireoEngine.SimpleAnimation::CrossFadeQueued",
     animationBindingFunction(&animationBindingCrossFadeQueued)},
    {"VireoEngine.SimpleAnimation::PlayQueued", animationBindingFunction(&animationBindingPlayQueued)},
    {"VireoEngine.SimpleAnimation::AddClip", animationBindingFunction(&animationBindingAddClip)},
    {"VireoEngine.SimpleAnimation::RemoveClip", animationBindingFunction(&animationBindingRemoveClip)},
    {"VireoEngine.SimpleAnimation::GetClipCount", animationBindingFunction(&animationBindingGetClipCount)},
    {"VireoEngine.SimpleAnimation::RemoveClipNamed",
     animationBindingFunction(&animationBindingRemoveClipNamed)},
    {"VireoEngine.SimpleAnimation::PlayDefault", animationBindingFunction(&animationBindingPlayDefault)},
    {"VireoEngine.SimpleAnimation::SyncLayer", animationBindingFunction(&animationBindingSyncLayer)},
    {"VireoEngine.SimpleAnimation::GetState", animationBindingFunction(&animationBindingGetState)},
    {"VireoEngine.SimpleAnimation::GetStateCount", animationBindingFunction(&animationBindingGetStateCount)},
    {"VireoEngine.SimpleAnimation::GetStateAt", animationBindingFunction(&animationBindingGetStateAt)},
    {"VireoEngine.SimpleAnimation::get_AnimatePhysics",
     animationBindingFunction(&animationBindingGetAnimatePhysics)},
    {"VireoEngine.SimpleAnimation::set_AnimatePhysics",
     animationBindingFunction(&animationBindingSetAnimatePhysics)},
    {"VireoEngine.SimpleAnimation::get_OnlyWhenVisible",
     animationBindingFunction(&animationBindingGetOnlyWhenVisible)},
    {"VireoEngine.SimpleAnimation::set_OnlyWhenVisible",
     animationBindingFunction(&animationBindingSetOnlyWhenVisible)},
    {"VireoEngine.SimpleAnimation::get_CullingType",
     animationBindingFunction(&animationBindingGetCullingType)},
    {"VireoEngine.SimpleAnimation::set_CullingType",
     animationBindingFunction(&animationBindingSetCullingType)},
    {"VireoEngine.SimpleAnimation::GetBounds", animationBindingFunction(&animationBindingGetBounds)},
    {"VireoEngine.SimpleAnimation::SetBounds", animationBindingFunction(&animationBindingSetBounds)},
};

} // namespace

// Gives other native code the same handle path that the rows use, so a state handed out elsewhere
// gets its wrapper through the same handle word.
ManagedObject* getAnimationStateScriptHandle(AnimationState* state) {
    return stateBindingHandle(state);
}

void registerSimpleAnimationBindingRows() {
    // The table is a template argument, which works because it has static storage. The function
    // itself passes no count or pointer that could fall out of step with the rows.
    registerBindingRows<kSimpleAnimationBindingRows>();
}

} // namespace vireo
