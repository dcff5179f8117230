/*
 * Gives audio filter components and filter scripts their DSP units and runs the scripts on the
 * engine's mixing thread. Built-in filters make a unit on first demand and bypass it while
 * disabled; collectEntityFilterUnits gathers the units of an entity in component order. A scripted
 * filter has a record that ties behaviour and unit together; its read callback copies each block
 * into a preallocated managed array, calls the script and copies the result out. The record is
 * shared with the engine's unit, so destroying the behaviour first retires it, and the last share
 * dropped deletes it. Behaviour and wrapper are read under behaviourLock.
 */
#include "audio/AudioFilterBase.h"

#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/DspUnit.h"
#include "audio/AudioManager.h"
#include "audio/AudioSourceComponent.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/ThreadId.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptMethods.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr char kScriptFilterUnitName[] = "script filter";
// System.Single is the runtime's 32-bit float, so the managed arrays have the same element layout
// as the float buffers copied to and from them.
constexpr char kManagedFloatNamespace[] = "System";
constexpr char kManagedFloatClass[] = "Single";
constexpr char kScriptFilterExceptionPrefix[] = "Audio filter: ";

// The live records, one per behaviour that asked for a unit.
DynamicArray<ScriptFilterUnit*>& scriptFilterRecords() {
    static DynamicArray<ScriptFilterUnit*> records(kMemLabelAudioComponents);
    return records;
}

void scriptFilterBehaviourDestroyed(void* userData, Object*, int32_t eventCode) {
    if (eventCode != kObjectEventDestroyed) {
        return;
    }
    // The record leaves the list before retire runs, because retire may delete it. Walking from
    // the back keeps the remaining indices valid after an erase.
    auto* record = static_cast<ScriptFilterUnit*>(userData);
    DynamicArray<ScriptFilterUnit*>& records = scriptFilterRecords();
    for (size_t i = records.size(); i > 0; --i) {
        if (records[i - 1] == record) {
            records.erase(i - 1);
        }
    }
    record->retire();
}

} // namespace

// ---- the filter base ----

AudioFilterBase::AudioFilterBase(MemoryLabel label, ObjectCreationMode mode, int32_t kind)
    : EnableableComponent(label, mode), dspKind(kind) {
    enabled = true;
}

AudioFilterBase::~AudioFilterBase() {
    releaseDspUnit();
}

// Makes the unit on first demand. The result is null for a filter without a built-in kind, before
// the audio manager has its engine system, or when creation fails; since dspUnit then stays null,
// the next call tries again.
DspUnit* AudioFilterBase::getDspUnit() {
    AudioManager* manager = getAudioManager();
    if (dspUnit == nullptr && dspKind != kNoBuiltinDsp && manager != nullptr && manager->system != nullptr) {
        if (AudioEngineSystem::createBuiltinUnit(manager->system, dspKind, &dspUnit) != kAudioResultOk) {
            dspUnit = nullptr;
        } else {
            // A disabled filter's unit starts bypassed.
            DspUnit::setPassThrough(dspUnit, !enabled);
            // Runs with dspUnit already set, so a getDspUnit call made from within it returns this
            // unit instead of creating a second one.
            applyParameters();
        }
    }
    return dspUnit;
}

void AudioFilterBase::releaseDspUnit() {
    if (dspUnit != nullptr) {
        DspUnit::release(dspUnit);
        dspUnit = nullptr;
    }
}

// getDspUnit sets parameters and bypass only on a unit it has just made. A unit kept from an
// earlier enable needs both done here.
void AudioFilterBase::onEnable() {
    getDspUnit();
    applyParameters();
    DspUnit::setPassThrough(dspUnit, false);
}

// The unit is bypassed rather than released, so enabling again can reuse it. A filter that never
// had a unit does not get one here.
void AudioFilterBase::onDisable() {
    if (dspUnit != nullptr) {
        DspUnit::setPassThrough(dspUnit, true);
    }
}

void AudioFilterBase::awake(int32_t mode) {
    updateActiveState(mode);
    applyParameters();
}

// Adds no fields of its own: the kind comes from the constructor and the unit is made at run time,
// so neither is stored.
template <typename Kind> void AudioFilterBase::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AudioFilterBase, AudioFilterBase::kClassName);

void registerAudioFilterBaseClass() {
    // The parent class is registered first when its record is missing, so callers need not keep an
    // order between the two.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(AudioFilterBase::kClassId, EnableableComponent::kClassId, AudioFilterBase::kClassName,
                   static_cast<int32_t>(sizeof(AudioFilterBase)), nullptr, true);
}

// ---- the chain ----

bool collectEntityFilterUnits(Entity* entity, DynamicArray<DspUnit*>& out, bool create) {
    if (entity == nullptr) {
        return false;
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* component = entity->getComponentAt(i);
        if (component == nullptr) {
            continue;
        }
        DspUnit* unit = nullptr;
        // The create argument governs scripted filters only; a built-in filter makes its missing
        // unit in either case.
        if (isDerivedFrom(component->getClassId(), AudioFilterBase::kClassId)) {
            unit = static_cast<AudioFilterBase*>(component)->getDspUnit();
        } else if (isDerivedFrom(component->getClassId(), ScriptComponent::kClassId)) {
            unit = getScriptFilterDspUnit(static_cast<ScriptComponent*>(component), create);
        }
        if (unit != nullptr) {
            out.pushBack(unit);
        }
    }
    // Units are appended and out is not cleared, so the result also counts units it held on entry.
    return !out.empty();
}

// ---- scripted filters ----

ScriptFilterUnit* findScriptFilterUnit(ScriptComponent* behaviour, bool create) {
    // An existing record is returned whatever create says and even if the entity has since become
    // inactive; the conditions below apply only to making a new one.
    for (ScriptFilterUnit* record : scriptFilterRecords()) {
        if (record->behaviour == behaviour) {
            return record;
        }
    }
    Entity* owner = behaviour->getEntity();
    if (!create || !behaviour->hasEvent(kAudioFilterScriptEvent) || owner == nullptr ||
        !owner->isActiveInHierarchy()) {
        return nullptr;
    }
    auto* record = VIREO_NEW(ScriptFilterUnit, kMemLabelAudioComponents, behaviour);
    scriptFilterRecords().pushBack(record);
    // The record is the callback's user data, so the destroy event leads straight to the record to
    // retire.
    behaviour->addEventCallback(scriptFilterBehaviourDestroyed, record);
    return record;
}

// The user data is only compared as an address until it matches a live record. A unit of another
// kind, or one whose record was already retired, therefore gives null without being dereferenced.
ScriptFilterUnit* scriptFilterOfUnit(DspUnit* unit) {
    void* userData = nullptr;
    if (unit == nullptr || DspUnit::getUserData(unit, &userData) != kAudioResultOk || userData == nullptr) {
        return nullptr;
    }
    for (ScriptFilterUnit* record : scriptFilterRecords()) {
        if (record == userData) {
            return record;
        }
    }
    return nullptr;
}

DspUnit* getScriptFilterDspUnit(ScriptComponent* behaviour, bool create) {
    ScriptFilterUnit* record = findScriptFilterUnit(behaviour, create);
    if (record == nullptr) {
        return nullptr;
    }
    // A unit made by the record's constructor starts bypassed; this lifts the bypass for an
    // enabled behaviour before the unit is handed out.
    refreshScriptFilterBypass(behaviour);
    return create ? record->getUnit() : record->dspUnit;
}

// Keeps two switches in step: the atomic flag that filterBlock tests on the mixing thread, and the
// unit's own bypass. The flag is stored even while there is no unit. No record is ever created
// here.
void refreshScriptFilterBypass(ScriptComponent* behaviour) {
    ScriptFilterUnit* record = findScriptFilterUnit(behaviour, false);
    if (record == nullptr) {
        return;
    }
    record->behaviourActive.store(behaviour->isEnabled());
    if (record->dspUnit != nullptr) {
        DspUnit::setPassThrough(record->dspUnit, !behaviour->isEnabled());
    }
}

ScriptFilterUnit::ScriptFilterUnit(ScriptComponent* owner) : behaviour(owner) {
    // Set before createUnit, which hands the engine a read callback that tests this flag.
    behaviourActive.store(owner->isEnabled());
    createUnit();
}

ScriptFilterUnit::~ScriptFilterUnit() {
    releaseUnit();
}

// Called by the constructor and again by getUnit while there is no unit, so a record made before
// the engine system existed can still get one later.
void ScriptFilterUnit::createUnit() {
    AudioManager* manager = getAudioManager();
    if (dspUnit == nullptr && manager != nullptr && manager->system != nullptr) {
        DspPluginRecord description;
        std::strncpy(description.name, kScriptFilterUnitName, sizeof description.name - 1);
        description.read = readCallback;
        description.release = unitFreedCallback;
        description.userData = this;
        const AudioEngineResult result =
            AudioEngineSystem::createUnit(manager->system, &description, &dspUnit);
        if (result != kAudioResultOk) {
            reportAudioFailure("Creating a script filter's DSP unit", result, behaviour->getInstanceId());
            dspUnit = nullptr;
        } else {
            // The unit's share: its user data points here until the engine frees it.
            shares.fetch_add(1);
            DspUnit::setPassThrough(dspUnit, true);
        }
        // The sample arrays are made here, on the main thread, never on the mixing thread.
        manager->getScriptSampleBuffer();
    }
    // The process's one domain: taken once, since the mixing thread reads it while a unit made before plays.
    if (runtimeContext == nullptr) {
        runtimeContext = getRuntimeDomain();
    }
}

DspUnit* ScriptFilterUnit::getUnit() {
    if (dspUnit == nullptr) {
        createUnit();
    }
    return dspUnit;
}

void ScriptFilterUnit::releaseUnit() {
    if (dspUnit == nullptr) {
        return;
    }
    if (generatorSource != nullptr) {
        // The field is cleared before stop is called, so code reached from stop no longer finds a
        // generator source on this record.
        AudioSourceComponent* source = generatorSource;
        generatorSource = nullptr;
        source->stop(true);
    }
    reportAudioFailure("Releasing a script filter's DSP unit", DspUnit::release(dspUnit),
                       behaviour != nullptr ? behaviour->getInstanceId() : 0);
    dspUnit = nullptr;
}

// Shuts the record down in a fixed order: no new block may take the wrapper, then the unit is
// released, then the behaviour is forgotten. The behaviour pointer must outlast releaseUnit, which
// uses its instance id for reporting.
void ScriptFilterUnit::retire() {
    {
        MutexLock lock(behaviourLock);
        behaviourActive.store(false);
    }
    // The lock is free here, so a block waiting for behaviourLock on the mixing thread can go on
    // while the unit is released.
    releaseUnit();
    {
        MutexLock lock(behaviourLock);
        behaviour = nullptr;
    }
    // This may delete the record, so no member may be touched afterwards. The lock's scope has
    // ended by now, since the mutex is part of the record.
    dropShare();
}

void ScriptFilterUnit::dropShare() {
    // fetch_sub returns the count before the subtraction: from 2 it returns 2 and the record lives
    // on, from 1 it returns 1 and this caller deletes it. Either retire or the engine's free
    // callback can be last.
    if (shares.fetch_sub(1) == 1) {
        VIREO_DELETE(this, kMemLabelAudioComponents);
    }
}

int32_t ScriptFilterUnit::unitFreedCallback(DspCallbackContext* context) {
    // The unit's handle is no longer valid here: its user data is read from the unit itself.
    void* userData = nullptr;
    if (context != nullptr && context->unit != nullptr &&
        context->unit->getUserData(&userData) == kAudioResultOk && userData != nullptr) {
        // Gives back the share createUnit took for the unit, which keeps the record valid for read
        // callbacks until the engine frees the unit.
        static_cast<ScriptFilterUnit*>(userData)->dropShare();
    }
    return kAudioResultOk;
}

int32_t ScriptFilterUnit::readCallback(DspCallbackContext* context, float* input, void* output,
                                       uint32_t frames, int32_t inChannels, int32_t) {
    void* userData = nullptr;
    if (context == nullptr || DspUnit::getUserData(context->unit, &userData) != kAudioResultOk ||
        userData == nullptr) {
        return kAudioResultOk;
    }
    return static_cast<ScriptFilterUnit*>(userData)->filterBlock(input, output, frames, inChannels);
}

int32_t ScriptFilterUnit::filterBlock(float* input, void* output, uint32_t frames, int32_t inChannels) {
    if (!behaviourActive.load()) {
        return kAudioResultOk;
    }
    AudioManager* manager = getAudioManager();
    // The field is read directly instead of calling getScriptSampleBuffer, so the mixing thread
    // uses only arrays that already exist.
    ScriptSampleBuffer* buffer = manager != nullptr ? manager->scriptSampleBuffer : nullptr;
    // Samples over all channels: 1024 frames of 2 channels give 2048 floats. The same count sizes
    // the copies from input and to output.
    const int32_t count = static_cast<int32_t>(frames) * inChannels;
    ManagedArray* array = buffer != nullptr ? buffer->filterView(count) : nullptr;
    auto passInput = [&] {
        if (input != nullptr) {
            std::memcpy(output, input, static_cast<size_t>(count) * sizeof(float));
        }
        return kAudioResultOk;
    };
    // Without a buffer, or for a block larger than the allocated array, the script is skipped and
    // the input passes through unchanged.
    if (array == nullptr) {
        return passInput();
    }
    inCallback.store(true);
    // Attached before the wrapper is taken: from then on the runtime sees it on this thread's stack, even
    // once the behaviour (which kept it alive) is gone.
    const bool attached = !isMainThread() && attachThreadToRuntime(runtimeContext) != 0;
    ManagedObject* wrapper = nullptr;
    ScriptMethodHandle method = g_emptyScriptMethodHandle;
    int32_t instanceId = 0;
    {
        // The flag is tested again because retire clears it under this lock: a block that passed
        // the first test just before takes no wrapper. The lock covers only these reads, so retire
        // never waits for a running script.
        MutexLock lock(behaviourLock);
        if (behaviour != nullptr && behaviourActive.load()) {
            wrapper = behaviour->instance();
            method = behaviour->eventMethod(kAudioFilterScriptEvent);
            instanceId = behaviour->getInstanceId();
        }
    }
    if (wrapper != nullptr) {
        auto* elements = reinterpret_cast<float*>(managedArrayElementAddress(array, 0, sizeof(float)));
        if (input != nullptr) {
            std::memcpy(elements, input, static_cast<size_t>(count) * sizeof(float));
        } else {
            std::memset(elements, 0, static_cast<size_t>(count) * sizeof(float));
        }
        ScriptInvocationWithArguments invocation(method);
        invocation.target = wrapper;
        invocation.arguments.addManagedObject(reinterpret_cast<ManagedObject*>(array));
        invocation.arguments.addInt(inChannels);
        ManagedObject* exception = nullptr;
        invocation.run(&exception);
        if (exception != nullptr) {
            logManagedException(exception, instanceId, kScriptFilterExceptionPrefix);
        } else {
            // The script edits the array in place, so its elements are the filtered block.
            std::memcpy(output, elements, static_cast<size_t>(count) * sizeof(float));
        }
    } else {
        passInput();
    }
    // Undoes only an attach made by this call; the main thread is never detached here.
    if (attached) {
        detachThreadFromRuntime();
    }
    inCallback.store(false);
    return kAudioResultOk;
}

// ---- the script sample arrays ----

ManagedArray* ScriptSampleBuffer::makeArray(int32_t length, uint32_t* handle) {
    *handle = 0;
    ManagedImage* core = coreLibraryImage();
    ManagedClass* floatClass =
        core != nullptr ? findManagedClassInImage(core, kManagedFloatNamespace, kManagedFloatClass) : nullptr;
    // The handle stays 0 on every path without an array, and the destructor takes 0 as nothing to
    // free.
    if (floatClass == nullptr || length <= 0) {
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(floatClass, static_cast<int32_t>(sizeof(float)), static_cast<uintptr_t>(length));
    if (array != nullptr) {
        *handle = newStrongGcHandle(reinterpret_cast<ManagedObject*>(array));
    }
    return array;
}

ScriptSampleBuffer::ScriptSampleBuffer(int32_t clipLength, int32_t filterLength) {
    clipArray = makeArray(clipLength, &clipArrayHandle);
    // The allocated length is kept apart from the array's own count word, which the views
    // overwrite.
    clipArrayLength = clipArray != nullptr ? clipLength : 0;
    filterArray = makeArray(filterLength, &filterArrayHandle);
    filterArrayLength = filterArray != nullptr ? filterLength : 0;
}

ScriptSampleBuffer::~ScriptSampleBuffer() {
    if (clipArrayHandle != 0) {
        freeGcHandle(clipArrayHandle);
    }
    if (filterArrayHandle != 0) {
        freeGcHandle(filterArrayHandle);
    }
}

namespace {

// The array presented with n elements: its count word is written, its storage stays (n never passes the
// allocated length: a larger request gets no array).
ManagedArray* sampleBufferView(ManagedArray* array, int32_t allocated, int32_t n) {
    // The limit is the allocated length, not the current count, so a view can grow again. With
    // 4096 allocated, a request for 2048 sets the count to 2048, a later one for 4096 raises it
    // back, and 5000 gives null. Every view is the same array, so a new request also changes the
    // length seen through an earlier one.
    if (array == nullptr || n < 0 || n > allocated) {
        return nullptr;
    }
    if (static_cast<int32_t>(managedArrayLengthUnchecked(array)) != n) {
        array->length = static_cast<uint32_t>(n);
    }
    return array;
}

} // namespace

ManagedArray* ScriptSampleBuffer::clipView(int32_t n) {
    return sampleBufferView(clipArray, clipArrayLength, n);
}

// Filters have their own array, so a filter block overwrites neither the samples nor the count of
// a clip view.
ManagedArray* ScriptSampleBuffer::filterView(int32_t n) {
    return sampleBufferView(filterArray, filterArrayLength, n);
}

} // namespace vireo
