#pragma once
// The filter chain. AudioFilterBase (class 181) is the base of the built-in filter components; each owns
// one engine DSP unit of a built-in kind and its bypass state. A scripted behaviour whose script class has
// the audio-filter method (the OnAudioSamples event) gets a ScriptFilterUnit: a custom DSP unit whose read
// callback hands each block of samples to the script. Sources and listeners collect the units of their
// entity in component order (collectEntityFilterUnits) and hang them into their groups.
//
// The custom unit's description is the engine's DspPluginRecord (audio-engine/DspUnit.h): the scripted
// filter zeroes it and sets only its read callback and its user data (the ScriptFilterUnit).
//
// The ScriptSampleBuffer holds the two managed float arrays the script callbacks are handed; the arrays
// are pinned by strong handles and large enough to live in the runtime's non-moving space.

#include "world/EnableableComponent.h"

#include "core/containers/DynamicArray.h"
#include "scripting/ManagedRuntimeApi.h"
#include "serialize/ObjectTransfer.h"

#include "core/threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class AudioSourceComponent;
class DspUnit;
class Entity;
class ScriptComponent;
struct DspCallbackContext;

// The DSP kind of a filter that has no built-in unit.
inline constexpr int32_t kNoBuiltinDsp = 0x10000;
// The script event that marks an audio filter (float[] samples, int channels).
inline constexpr int32_t kAudioFilterScriptEvent = 19;

class AudioFilterBase : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 181;
    static constexpr char kClassName[] = "AudioFilter";

    AudioFilterBase(MemoryLabel label, ObjectCreationMode mode, int32_t kind);
    ~AudioFilterBase() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The unit, created on first request (bypassed while the component is disabled); null when there is
    // none or the engine refused it.
    DspUnit* getDspUnit();
    void releaseDspUnit();
    // Sends the mapped fields to the unit when it exists.
    virtual void applyParameters() {}
    void awake(int32_t mode) override;

    int32_t dspKind = kNoBuiltinDsp;
    DspUnit* dspUnit = nullptr;

protected:
    void onEnable() override;
    void onDisable() override;
};

// The record of a scripted behaviour's filter unit. The mixing thread reads it through its units' user data
// for as long as a unit lives, which is longer than the release call (the engine frees a unit as it next
// runs its commands): the record is shared by its behaviour and each unit made for it, and the last of them
// to let go deletes it (on the mixing thread when that is the engine freeing a unit). The read callback
// takes what it needs of the behaviour under behaviourLock and never holds it across the script call, so
// the behaviour's destruction waits only for that short read (it may run under the object table's lock).
class ScriptFilterUnit {
public:
    explicit ScriptFilterUnit(ScriptComponent* owner);
    virtual ~ScriptFilterUnit();
    ScriptFilterUnit(const ScriptFilterUnit&) = delete;
    ScriptFilterUnit& operator=(const ScriptFilterUnit&) = delete;

    void createUnit();
    DspUnit* getUnit();
    void releaseUnit();
    // The behaviour lets go (main thread, its behaviour being destroyed): a read callback that is taking
    // the behaviour's fields is waited for and later ones find none, the unit is released and the
    // behaviour's share of the record dropped. The caller must not use the record afterwards.
    void retire();
    // The engine's read callback: the block goes through the script's filter method.
    static int32_t readCallback(DspCallbackContext* context, float* input, void* output, uint32_t frames,
                                int32_t inChannels, int32_t outChannels);
    // The engine's callback as it frees one of the record's units.
    static int32_t unitFreedCallback(DspCallbackContext* context);

    ManagedDomain* runtimeContext = nullptr;
    DspUnit* dspUnit = nullptr;
    // Written on the main thread under behaviourLock (null once retired); the mixing thread reads it only
    // under that lock.
    ScriptComponent* behaviour = nullptr;
    std::atomic<bool> inCallback{false};
    AudioSourceComponent* generatorSource = nullptr;
    // The behaviour's enabled byte as the mixing thread reads it (set on the main thread).
    std::atomic<bool> behaviourActive{false};

private:
    // The read callback's work: the block through the script's filter method.
    int32_t filterBlock(float* input, void* output, uint32_t frames, int32_t inChannels);
    void dropShare();

    Mutex behaviourLock;
    // The behaviour's share plus one per unit the engine has not freed yet.
    std::atomic<int32_t> shares{1};
};

// The filter record of a behaviour: created (when its class has the filter method and its owner is
// active) or only looked up.
ScriptFilterUnit* findScriptFilterUnit(ScriptComponent* behaviour, bool create);
// The record whose unit this is (null for a built-in filter's unit).
ScriptFilterUnit* scriptFilterOfUnit(DspUnit* unit);
// The behaviour's unit, with or without creation (null when it has none).
DspUnit* getScriptFilterDspUnit(ScriptComponent* behaviour, bool create);
// Sets the bypass of the behaviour's unit from its active state (the bridge's enable and disable).
void refreshScriptFilterBypass(ScriptComponent* behaviour);

// The units of the entity's filters (class 181) and scripted filters (class 114), in component order.
bool collectEntityFilterUnits(Entity* entity, DynamicArray<DspUnit*>& out, bool create);

class ScriptSampleBuffer {
public:
    ScriptSampleBuffer(int32_t clipLength, int32_t filterLength);
    ~ScriptSampleBuffer();
    ScriptSampleBuffer(const ScriptSampleBuffer&) = delete;
    ScriptSampleBuffer& operator=(const ScriptSampleBuffer&) = delete;

    // The array presented with n elements (its count word set to n; never beyond its allocation: a larger
    // n gives null).
    ManagedArray* clipView(int32_t n);
    ManagedArray* filterView(int32_t n);

    ManagedArray* clipArray = nullptr;
    uint32_t clipArrayHandle = 0;
    int32_t clipArrayLength = 0;
    ManagedArray* filterArray = nullptr;
    uint32_t filterArrayHandle = 0;
    int32_t filterArrayLength = 0;

private:
    static ManagedArray* makeArray(int32_t length, uint32_t* handle);
};

void registerAudioFilterBaseClass();

} // namespace vireo
