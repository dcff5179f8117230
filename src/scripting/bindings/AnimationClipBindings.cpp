// Script access to animation events and clips. A managed event owns the native event record it made (its
// first field) and may change it; an event the engine hands to a method carries another source and is
// read-only. Scripts create legacy clips, set and remove curves by property path, clear them, add events,
// and read and set the frame rate, wrap mode and bounds.

#include "scripting/bindings/AnimationClipBindings.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/AnimationEventMethods.h"
#include "animation/component/ClipEntitySampling.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "math/AnimationCurve.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/SimpleAnimationBindings.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// The label of the events scripts make.
constexpr MemoryLabel kMemLabelScriptEvents = kMemLabelScriptHandlers;
// The source of events that scripts make; events the engine hands out carry 0.
constexpr int32_t kEventSourceScript = 1;

// The managed event's fields after the header: the record, then the source.
struct EventBindingFields {
    // Owned by the managed event only when source is kEventSourceScript. Null before
    // eventBindingCreate has run and again after eventBindingDestroy.
    AnimationEvent* record;
    // Decides both whether setters may write and whether the finalizer frees the record. The
    // bindings here only read it.
    int32_t source;
};

// Counts the header in bytes, hence the step through char*. The struct lies directly over the
// managed object's memory, so its field order and sizes must match the first two fields of the
// managed class. The pointer must not be null; callers test self first.
EventBindingFields* eventBindingFields(ManagedObject* self) {
    return reinterpret_cast<EventBindingFields*>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

// The getters reach the record through here, so a null event, one never constructed and one
// already destroyed all end in the same exception. The dereference below relies on the raise not
// returning.
AnimationEvent& eventBindingRecord(ManagedObject* self) {
    AnimationEvent* record = self != nullptr ? eventBindingFields(self)->record : nullptr;
    if (record == nullptr) {
        raiseNullReferenceErrorWithMessage("The animation event is null or has been released");
    }
    return *record;
}

// A setter's record: only an event a script made may change.
AnimationEvent& eventBindingWritable(ManagedObject* self) {
    // The source is tested before the record: an engine event whose record is already gone tells a
    // setter that it cannot be changed, while a getter on it reports a released event. A null self
    // skips this test and gets the null-reference error from eventBindingRecord.
    if (self != nullptr && eventBindingFields(self)->source != kEventSourceScript) {
        raiseEngineException("An animation event the engine handed to a script cannot be changed");
    }
    return eventBindingRecord(self);
}

// Only the C text is handed over, without a length, so a zero byte inside the string ends the
// managed text there.
ManagedString* eventBindingString(const String& text) {
    return newManagedString(text.c_str());
}

ManagedString* eventBindingGetStringParameter(ManagedObject* self) {
    return eventBindingString(eventBindingRecord(self).stringParameter);
}
float eventBindingGetFloatParameter(ManagedObject* self) {
    return eventBindingRecord(self).floatParameter;
}
void eventBindingSetFloatParameter(ManagedObject* self, float value) {
    eventBindingWritable(self).floatParameter = value;
}
int32_t eventBindingGetIntParameter(ManagedObject* self) {
    return eventBindingRecord(self).intParameter;
}
void eventBindingSetIntParameter(ManagedObject* self, int32_t value) {
    eventBindingWritable(self).intParameter = value;
}
ManagedString* eventBindingGetFunctionName(ManagedObject* self) {
    return eventBindingString(eventBindingRecord(self).functionName);
}
float eventBindingGetTime(ManagedObject* self) {
    return eventBindingRecord(self).time;
}
void eventBindingSetTime(ManagedObject* self, float value) {
    eventBindingWritable(self).time = value;
}
int32_t eventBindingGetMessageOptions(ManagedObject* self) {
    return eventBindingRecord(self).messageOptions;
}
// Stored as given, with no check of the range or the bits.
void eventBindingSetMessageOptions(ManagedObject* self, int32_t value) {
    eventBindingWritable(self).messageOptions = value;
}

// A second construction of the same object keeps its first record.
void eventBindingCreate(ManagedObject* self) {
    // Replacing a record that is already there would leak it, as the object holds the only pointer
    // by which eventBindingDestroy could free it.
    if (self == nullptr || eventBindingFields(self)->record != nullptr) {
        return;
    }
    // The label must be the one eventBindingDestroy frees with, so that the memory is taken from
    // and returned to the same account.
    eventBindingFields(self)->record = VIREO_NEW(AnimationEvent, kMemLabelScriptEvents);
}

// The finalizer's release: an engine event's record was taken away when its method returned.
void eventBindingDestroy(ManagedObject* self) {
    // Without this test the finalizer would free a record that belongs to the engine.
    if (self == nullptr || eventBindingFields(self)->source != kEventSourceScript) {
        return;
    }
    AnimationEvent* record = eventBindingFields(self)->record;
    // Cleared before the record is freed, so the managed object is never left with the address of
    // freed memory; a getter called afterwards raises instead of reading it.
    eventBindingFields(self)->record = nullptr;
    VIREO_DELETE(record, kMemLabelScriptEvents);
}

void eventBindingSetStringParameter(ManagedObject* self, ManagedString* text) {
    // The check comes before the conversion, so a read-only or released event raises with its text
    // still unchanged. The text is then written straight into the record's own string.
    AnimationEvent& record = eventBindingWritable(self);
    managedStringToString(record.stringParameter, text);
}
void eventBindingSetFunctionName(ManagedObject* self, ManagedString* text) {
    AnimationEvent& record = eventBindingWritable(self);
    managedStringToString(record.functionName, text);
}

// Null covers three cases: no object was set, the object no longer resolves, or it has no wrapper
// and none can be made for it, such as a script component without an instance.
ManagedObject* eventBindingGetObjectParameter(ManagedObject* self) {
    Object* object = eventBindingRecord(self).objectParameter.resolve();
    return object != nullptr ? asManagedObject(getOrCreateScriptWrapper(object)) : nullptr;
}

void eventBindingSetObjectParameter(ManagedObject* self, ManagedObject* wrapper) {
    AnimationEvent& record = eventBindingWritable(self);
    const int32_t id = getScriptWrapperInstanceId(asScriptWrapper(wrapper));
    // The reference keeps an id, not a pointer, and the id is kept only if it resolves now. A
    // wrapper whose object was destroyed therefore stores 0 and not a dead id. A null wrapper has
    // id 0 and stores 0 whichever way the test goes.
    record.objectParameter = ObjectReference{ObjectReference::resolve(id) != nullptr ? id : 0};
}

// ---- clips ----

AnimationClipAsset* clipBindingSelf(ManagedObject* self) {
    // The callers use the result at once without a null test, so a receiver that names no clip
    // must not come back from the resolver.
    return resolveBindingReceiver<AnimationClipAsset>(self);
}

// A new legacy clip for a script's new managed object: registered, reset, bound to the object, then awake
// as a run-time creation (its range marked for computing).
void clipBindingCreateForScript(ManagedObject* self) {
    // The label appears twice because the first is for the allocation and the second goes to the
    // clip's constructor.
    auto* clip = VIREO_NEW(AnimationClipAsset, kMemLabelAnimation, kMemLabelAnimation, kCreateRegistered);
    registerObjectInstance(clip);
    clip->reset();
    // Binding copies the clip's instance id into the managed object, so the id has to be settled
    // by now. The result can be ignored: a clip made a moment ago has no wrapper yet, so self is
    // the one that gets bound.
    bindScriptWrapper(asScriptWrapper(self), clip);
    clip->awake(kAwakeFieldsCopied);
}

// Poses the entity's hierarchy from the clip at the time, with the clip's own wrap mode; both are required.
uint8_t clipBindingSampleOnEntity(ManagedObject* entity, ManagedObject* clip, float time) {
    // The clip is resolved before the entity, so when both arguments are bad it is the clip that
    // is complained about.
    AnimationClipAsset& asset = *resolveBindingReceiver<AnimationClipAsset>(clip);
    Entity& target = *resolveBindingReceiver<Entity>(entity);
    // The result crosses to the managed side as one byte, hence the conversion from bool.
    return bindingBoolResult(sampleClipOnEntity(target, asset, time, asset.wrapMode));
}

float clipBindingGetLength(ManagedObject* self) {
    return clipBindingSelf(self)->getLength();
}
// The range is a pair with the start in x and the stop in y: a range of (0.5, 2) gives 0.5 here
// and 2 from clipBindingGetStopTime.
float clipBindingGetStartTime(ManagedObject* self) {
    return clipBindingSelf(self)->getRange().x;
}
float clipBindingGetStopTime(ManagedObject* self) {
    return clipBindingSelf(self)->getRange().y;
}
float clipBindingGetFrameRate(ManagedObject* self) {
    return clipBindingSelf(self)->sampleRate;
}
// Goes through the clip's setter, although the getter reads the field directly; writing the field
// here would skip whatever the setter does besides.
void clipBindingSetFrameRate(ManagedObject* self, float rate) {
    clipBindingSelf(self)->setSampleRate(rate);
}

void clipBindingSetCurve(ManagedObject* self, ManagedString* path, ManagedObject* type,
                         ManagedString* property, ManagedObject* curve) {
    // Comes first because the class look-ups below start from the type object.
    requireNonNullArgument(type);
    const int32_t classId = classifyManagedClass(classFromTypeObject(type));
    int32_t scriptAsset = 0;
    // Script classes share this one class id, so the id alone cannot say which script a curve
    // drives. Two script classes give the same classId and differ only in the asset id stored
    // below; for an engine class the asset stays 0.
    if (classId == ScriptComponent::kClassId) {
        ScriptManager* manager = getScriptManager();
        ScriptAsset* asset =
            manager != nullptr ? manager->findScriptAssetByClass(classFromTypeObject(type)) : nullptr;
        // A missing script manager ends here too. Returning before the clip is touched leaves its
        // curves as they were, and the script gets an error report, not an exception.
        if (asset == nullptr) {
            VIREO_REPORT("A curve of a script class needs the script asset of that class; none was found",
                         kDiagnosticError, 0);
            return;
        }
        scriptAsset = asset->getInstanceId();
    }
    String pathText;
    String propertyText;
    managedStringToString(pathText, path);
    managedStringToString(propertyText, property);
    // Null both for a null curve and for a curve object whose record was never made, and passed on
    // as such. The native curve still belongs to its managed object.
    const KeyframeCurve* native = curve != nullptr ? getWrappedRecord<KeyframeCurve>(curve) : nullptr;
    clipBindingSelf(self)->setCurveByPath(pathText.c_str(), classId, ObjectReference{scriptAsset},
                                          propertyText.c_str(), native);
}

void clipBindingEnsureQuaternionContinuity(ManagedObject* self) {
    clipBindingSelf(self)->alignQuaternionSigns();
}
void clipBindingClearCurves(ManagedObject* self) {
    clipBindingSelf(self)->clearCurves();
}
int32_t clipBindingGetWrapMode(ManagedObject* self) {
    return clipBindingSelf(self)->wrapMode;
}
void clipBindingSetWrapMode(ManagedObject* self, int32_t mode) {
    // Written without a range check. clipBindingSampleOnEntity reads this field at its next call,
    // so a change takes effect there at once.
    clipBindingSelf(self)->wrapMode = mode;
}

void clipBindingAddEvent(ManagedObject* self, ManagedObject* event) {
    // One check covers a null event and an event without a record, so the dereference below is
    // valid. The source is not tested: an event from the engine can be added as well while its
    // record is present.
    requireNonNullArgument(event != nullptr ? eventBindingFields(event)->record : nullptr);
    // The managed event goes on owning its record and its finalizer frees it later, so the clip
    // must not depend on that record's address after this call.
    clipBindingSelf(self)->addEvent(*eventBindingFields(event)->record);
}

// The box is returned through a pointer to the caller's storage, which must not be null;
// clipBindingSetLocalBounds takes its box by address in the same way.
void clipBindingGetLocalBounds(ManagedObject* self, CenterExtentBox* out) {
    *out = clipBindingSelf(self)->bounds;
}
void clipBindingSetLocalBounds(ManagedObject* self, const CenterExtentBox* bounds) {
    clipBindingSelf(self)->bounds = *bounds;
}

// The state that fired the event, null for an event that a script made.
ManagedObject* eventBindingGetAnimationState(ManagedObject* self) {
    return getAnimationStateScriptHandle(eventBindingRecord(self).firingState);
}

// Erases the signature so that functions of different types fit in one table. The compiler can
// then no longer compare a function with its managed declaration: parameters, their order and the
// result type have to be kept in step by hand.
template <typename Function> const void* clipBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Each row pairs a managed method's full name, written as Namespace.Class::Method, with the
// function that serves it. The text has to match the managed declaration exactly, and it can
// differ from the native name: AlignQuaternionSigns is served by
// clipBindingEnsureQuaternionContinuity and get_SampleRate by clipBindingGetFrameRate. A new
// binding needs its row here as well as its function.
const BindingEntry kAnimationClipBindingRows[] = {
    {"VireoEngine.AnimationEvent::get_StringParameter", clipBindingFunction(&eventBindingGetStringParameter)},
    {"VireoEngine.AnimationEvent::get_FloatParameter", clipBindingFunction(&eventBindingGetFloatParameter)},
    {"VireoEngine.AnimationEvent::set_FloatParameter", clipBindingFunction(&eventBindingSetFloatParameter)},
    {"VireoEngine.AnimationEvent::get_IntParameter", clipBindingFunction(&eventBindingGetIntParameter)},
    {"VireoEngine.AnimationEvent::set_IntParameter", clipBindingFunction(&eventBindingSetIntParameter)},
    {"VireoEngine.AnimationEvent::get_FunctionName", clipBindingFunction(&eventBindingGetFunctionName)},
    {"VireoEngine.AnimationEvent::get_Time", clipBindingFunction(&eventBindingGetTime)},
    {"VireoEngine.AnimationEvent::set_Time", clipBindingFunction(&eventBindingSetTime)},
    {"VireoEngine.AnimationEvent::get_MessageOptions", clipBindingFunction(&eventBindingGetMessageOptions)},
    {"VireoEngine.AnimationEvent::set_MessageOptions", clipBindingFunction(&eventBindingSetMessageOptions)},
    {"VireoEngine.AnimationEvent::get_AnimationState", clipBindingFunction(&eventBindingGetAnimationState)},
    {"VireoEngine.AnimationEvent::Create", clipBindingFunction(&eventBindingCreate)},
    {"VireoEngine.AnimationEvent::Destroy", clipBindingFunction(&eventBindingDestroy)},
    {"VireoEngine.AnimationEvent::set_StringParameter", clipBindingFunction(&eventBindingSetStringParameter)},
    {"VireoEngine.AnimationEvent::set_FunctionName", clipBindingFunction(&eventBindingSetFunctionName)},
    {"VireoEngine.AnimationEvent::get_ObjectParameter", clipBindingFunction(&eventBindingGetObjectParameter)},
    {"VireoEngine.AnimationEvent::set_ObjectParameter", clipBindingFunction(&eventBindingSetObjectParameter)},
    {"VireoEngine.AnimationClip::CreateForScript", clipBindingFunction(&clipBindingCreateForScript)},
    {"VireoEngine.AnimationClip::get_Length", clipBindingFunction(&clipBindingGetLength)},
    {"VireoEngine.AnimationClip::get_StartTime", clipBindingFunction(&clipBindingGetStartTime)},
    {"VireoEngine.AnimationClip::get_StopTime", clipBindingFunction(&clipBindingGetStopTime)},
    {"VireoEngine.AnimationClip::get_SampleRate", clipBindingFunction(&clipBindingGetFrameRate)},
    {"VireoEngine.AnimationClip::set_SampleRate", clipBindingFunction(&clipBindingSetFrameRate)},
    {"VireoEngine.AnimationClip::SetCurve", clipBindingFunction(&clipBindingSetCurve)},
    {"VireoEngine.AnimationClip::AlignQuaternionSigns",
     clipBindingFunction(&clipBindingEnsureQuaternionContinuity)},
    {"VireoEngine.AnimationClip::ClearCurves", clipBindingFunction(&clipBindingClearCurves)},
    {"VireoEngine.AnimationClip::get_WrapMode", clipBindingFunction(&clipBindingGetWrapMode)},
    {"VireoEngine.AnimationClip::set_WrapMode", clipBindingFunction(&clipBindingSetWrapMode)},
    {"VireoEngine.AnimationClip::AddEventInternal", clipBindingFunction(&clipBindingAddEvent)},
    {"VireoEngine.AnimationClip::GetBounds", clipBindingFunction(&clipBindingGetLocalBounds)},
    {"VireoEngine.AnimationClip::SetBounds", clipBindingFunction(&clipBindingSetLocalBounds)},
    {"VireoEngine.AnimationClip::SampleOnEntity", clipBindingFunction(&clipBindingSampleOnEntity)},
};

} // namespace

// The table is a template argument, not a call argument, so it has to stay a namespace-scope array
// whose address is known at compile time.
void registerAnimationClipBindingRows() {
    registerBindingRows<kAnimationClipBindingRows>();
}

} // namespace vireo
