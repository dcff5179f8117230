#pragma once
// AudioSourceComponent (class 82): the component that makes sound at its entity's position. It holds a
// clip reference and the playback settings, owns one main engine channel plus any number of one-shot
// channels, and routes them through two channel groups of its own (a source group inside a filter group)
// into one of the audio manager's four output groups. Sibling filter components and scripted filters form
// its filter chain. Each frame (or fixed step) it hands every channel its position, velocity, cone
// orientation and the values its curves give for the listener's distance; the engine asks it for the
// distance attenuation through the manager's rolloff callback.
//
// Engine channels carry one 32-bit user-data word. Pointers are wider here, so each channel's word is a
// ticket of the channel-owner table (audioChannelOwnerWord): bit 0 set names a one-shot playback record,
// clear names the source itself; 0 is no owner.

#include "audio-engine/AudioEngineTypes.h"
#include "audio/AudioLinks.h"
#include "audio/AudioListenerComponent.h"
#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/AnimationCurve.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"

#include <algorithm>
#include <cstdint>

namespace vireo {

class AudioClipAsset;
class AudioEngineChannel;
class AudioEngineChannelGroup;
class AudioEngineSound;
class AudioSourceComponent;
class DspUnit;
struct AudioChannel3dValues;
class AudioSourceFrameTable;
struct AudioSourceHandOff;
struct AudioSourceHandOffOwner;
struct Quaternion;

// Named constants of the source's settings.
inline constexpr float kFullSpreadDegrees = 360.0f;
inline constexpr double kSourceSpreadScale = 360.0;
inline constexpr float kMaxDopplerAmount = 5.0f;
inline constexpr float kDefaultFarDistance = 500.0f;
inline constexpr double kDistanceGap = 0.01;
inline constexpr float kSourceMinPan = -1.0f;
inline constexpr float kMinPitch = -3.0f;
inline constexpr float kMaxPitch = 3.0f;
// Attenuation and its legacy conversion.
inline constexpr float kMinAttenuationDistance = 0.000001f;
inline constexpr Vector3 kConeFallbackDirection{0.0f, 0.0f, 1.0f};
inline constexpr float kLowPassCutoffTop = 22000.0f;
inline constexpr float kLowPassCutoffSpan = 21990.0f;
inline constexpr float kLegacyMinimumRange = 1.0f;
inline constexpr float kLegacyFirstDistance = 1.0f;
inline constexpr float kLegacyTangentDivisor = 10.0f;

// Attenuation modes.
inline constexpr int32_t kAttenuationLogarithmic = 0;
inline constexpr int32_t kAttenuationLinear = 1;
inline constexpr int32_t kAttenuationCurve = 2;

// Channel modes and the delay kinds of scheduled starts and ends.
inline constexpr uint32_t kChannelModeLoopOff = 1;
inline constexpr uint32_t kChannelModeLoopOn = 2;
inline constexpr uint32_t kChannelMode2d = 8;
inline constexpr uint32_t kChannelMode3d = 16;
inline constexpr int32_t kChannelDelayStart = 1;
inline constexpr int32_t kChannelDelayEnd = 2;
// The send level of a source that skips the reverb zones (millibels: silent).
inline constexpr int32_t kReverbSendSilent = -10000;

// The engine's setMode replaces the loop, dimension and attenuation bits together: a change of one of them
// goes through this, which reads the channel's mode and writes it back with only the bits of mask changed.
AudioEngineResult setChannelModeBits(AudioEngineChannelHandle handle, uint32_t mask, uint32_t bits);
inline constexpr uint32_t kChannelLoopBits = kChannelModeLoopOff | kChannelModeLoopOn;
inline constexpr uint32_t kChannelDimensionBits = kChannelMode2d | kChannelMode3d;
// The same for a sound's mode.
AudioEngineResult setSoundModeBits(AudioEngineSound* sound, uint32_t mask, uint32_t bits);
// A channel made positional or not.
AudioEngineResult setChannelPositional(AudioEngineChannelHandle handle, bool threeD);

// A one-shot started by playAdditional.
struct AdditionalPlayback {
    AudioEngineChannelHandle channel = 0;
    AudioClipAsset* clip = nullptr;
    float volumeScale = 1.0f;
    AudioSourceComponent* source = nullptr;
    uint32_t ownerWord = 0;
};

class AudioSourceComponent : public AudioComponentBase {
public:
    static constexpr int32_t kClassId = 82;
    static constexpr char kClassName[] = "AudioSource";
    static constexpr int32_t kTransferVersion = 3;

    AudioSourceComponent(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSourceComponent() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- engine-facing ----
    void applyRouting();
    void applyAllSettings();
    void attachFilterUnits();
    // Appends the units of the entity's filters and scripted filters in component order.
    bool collectFilterUnits(DynamicArray<DspUnit*>& out, bool create);
    void releaseChannelGroups();

    // ---- playback ----
    void play(double delay);
    void playAdditional(AudioClipAsset* oneShotClip, float volumeScale);
    void stop(bool includeAdditional);
    void pause();
    bool isPlaying();
    void setStartClockTime(double seconds);
    void setEndClockTime(double seconds);
    void shiftScheduledClocks(uint64_t delta);
    void pauseAdditional();
    void resumeAdditional();
    void releaseEngineResources();
    void onChannelEnded(AudioEngineChannelHandle ended);

    // ---- time and data ----
    float getTime();
    void setTime(float seconds);
    uint32_t getTimeSamples();
    void setTimeSamples(uint32_t samples);
    int32_t readOutputSamples(float* out, int32_t count, int32_t channelOffset);
    int32_t readSpectrum(float* out, int32_t count, int32_t channelOffset, int32_t window);
    void setClip(AudioClipAsset* value);
    AudioClipAsset* getClip();

    // ---- setters ----
    void setVolume(float value);
    void setPitch(float value);
    void setStereoPan(float value);
    void setPriority(int32_t value);
    void setDopplerAmount(float value);
    void setNearDistance(float value);
    void setFarDistance(float value);
    void setConeInsideAngle(float value);
    void setConeOutsideAngle(float value);
    void setConeOutsideVolume(float value);
    void setLooping(bool value);
    void setMuted(bool value);
    void setSkipOwnFilters(bool value);
    void setSkipListenerFilters(bool value);
    void setSkipReverbZones(bool value);
    void setBypassManagerVolume(bool value);
    void setStartOnEnable(bool value) { startOnEnable = value; }
    void setPlaysDuringPause(bool value) { playsDuringPause = value; }
    void setAttenuationMode(int32_t value);
    void setPositionalLevel(float value);
    void setSpeakerSpread(float degrees);
    // The curves of the positional level and the spread over the normalised distance. The frame state
    // holds a single key's value: a curve changed in place is followed by refreshFrameSlot.
    void setPositionalLevelCurve(const KeyframeCurve& curve);
    void setSpeakerSpreadCurve(const KeyframeCurve& curve);
    void setUpdateMode(int32_t value);

    // ---- component hooks ----
    void validateSettings();
    void validate() override { validateSettings(); }
    void reset() override;
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override;

    // ---- 3D hand-off and attenuation (AudioSource3D.cpp) ----
    void frameUpdate() override;
    void fixedStepUpdate() override;
    void updateChannels();
    bool updateChannel3D(AudioEngineChannelHandle handle, AdditionalPlayback* record);
    // updateMode, decided on the first call from the entity's hierarchy.
    int32_t decideUpdateMode();
    // Appends an entry for each of the source's channels (one-shots first, then the main channel) with
    // its entity's values; nothing when the source is disabled or its entity missing or inactive.
    void collectHandOff(AudioSourceHandOff& handOff);
    // The entry at index at of the hand-off holds the source's values for its main channel: every one-shot
    // takes a copy before it (the entry stays for the main channel only while there is one).
    void appendOneShotEntries(AudioSourceHandOff& handOff, size_t at);
    // Takes the results of the source's entries first..end of the hand-off: drops the one-shots and the
    // main channel that ended, and keeps the position and the low-pass cutoff when a channel took them.
    void finishHandOff(AudioSourceHandOff& handOff, size_t first, size_t end);
    float computeAttenuation(float distance) const;
    void convertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);
    // The source's frame state: its slot (while in the manager's playing list) rewritten from the source,
    // or its position and cone axis from the entity's transform; nothing without a slot.
    void refreshFrameSlot();
    void onTransformChanged();
    // The position handed to the channels last (the slot's while the source has one), which the velocity
    // is measured from.
    Vector3 handedOffPosition() const;
    void setHandedOffPosition(const Vector3& position);
    // The distance low-pass: the entity's low-pass filter with a cutoff curve takes the curve's value at
    // the normalised distance.
    void applyDistanceLowPass(Entity* entity, float normalised);

    // ---- fields in the designed order ----
    KeyframeCurve positionalLevelCurve;
    KeyframeCurve speakerSpreadCurve;
    KeyframeCurve attenuationCurve;
    float coneInsideAngle = kFullSpreadDegrees;
    float coneOutsideAngle = kFullSpreadDegrees;
    float coneOutsideVolume = 1.0f;
    int32_t priority = 128;
    float dopplerAmount = 1.0f;
    float nearDistance = 1.0f;
    float farDistance = kDefaultFarDistance;
    float stereoPan = 0.0f;
    float pitch = 1.0f;
    float volume = 1.0f;
    int32_t attenuationMode = kAttenuationLogarithmic;
    bool looping = false;
    bool muted = false;
    bool skipOwnFilters = false;
    bool skipListenerFilters = false;
    bool skipReverbZones = false;
    bool playsDuringPause = false;
    DynamicArray<AdditionalPlayback*> additionalPlaybacks;
    LazyObjectReference clip;
    AudioListLink playLink{this};
    AudioEngineChannelHandle channel = 0;
    AudioListLink scheduleLink{this};
    double scheduledTime = 0.0;
    AudioEngineChannelGroup* sourceGroup = nullptr;
    AudioEngineChannelGroup* filterGroup = nullptr;
    bool bypassManagerVolume = false;
    bool startOnEnable = true;
    bool startClockSet = false;
    bool endClockSet = false;
    int32_t updateMode = kAudioUpdateModeUndecided;
    // The position handed off last while the source has no frame slot (the slot holds it meanwhile).
    Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    uint32_t startSample = 0;
    bool ownPause = true;
    DspUnit* generatorDsp = nullptr;
    // This source's ticket in the channel-owner table (0 until its first channel).
    uint32_t ownerWord = 0;
    // The manager's frame table and the source's slot in it, while the source is in the playing list.
    AudioSourceFrameTable* frameTable = nullptr;
    int32_t frameSlot = -1;

protected:
    void onEnable() override;
    void onDisable() override { releaseEngineResources(); }

private:
    void applyChannelMode3D();
    void playGenerator();
    void removeFilterUnitsFromChain();
    void freeAdditional(size_t index);
    uint32_t ownWord();
    // The entity's values for its channels: position, velocity and cone, and with a listener the curves'
    // values at its distance (kept in owner for the low-pass).
    void readHandOffValues(const AudioSourceHandOff& handOff, AudioChannel3dValues& values,
                           AudioSourceHandOffOwner& owner);
    // After a channel took the values: the distance low-pass and lastPosition.
    void finishChannelsHandedOff(const AudioChannel3dValues& values, const AudioSourceHandOffOwner& owner);
    void forEachChannel(void (*apply)(AudioSourceComponent&, AudioEngineChannelHandle, AdditionalPlayback*));
};

// ---- the channel-owner table ----
// A ticket for the source (additional false) or a one-shot record (true); tickets are never 0.
uint32_t audioChannelOwnerWord(void* owner, bool additional);
void releaseAudioChannelOwnerWord(uint32_t word);
// The source a channel belongs to, through its user-data word; null for none.
AudioSourceComponent* findSourceOfChannel(AudioEngineChannelHandle handle);
AdditionalPlayback* findAdditionalOfWord(uint32_t word);
// The source of a channel's user-data word; null for 0 or a released ticket.
AudioSourceComponent* findSourceOfOwnerWord(uint32_t word);
// A source's own ticket keeps the source's slot in the manager's frame table (-1 for none), so that the
// rolloff callback reads the slot instead of the source; one-shot tickets keep none.
void setAudioChannelOwnerFrameSlot(uint32_t word, int32_t frameSlot);
int32_t audioChannelOwnerFrameSlot(uint32_t word);
// The ticket also keeps a copy of its frame slot's attenuation mode and near distance, written with the
// slot, so that the rolloff callback of a source in the logarithmic mode reads the ticket alone.
void setAudioChannelOwnerRolloff(uint32_t word, int32_t attenuationMode, float nearDistance);
// The logarithmic mode's distance gain: the near distance over the distance, the part beyond the near
// distance scaled by the rolloff scale, clamped to 0..1.
inline float audioSourceLogarithmicAttenuation(float nearDistance, float rolloffScale, float distance) {
    float d = distance;
    if (d > nearDistance && rolloffScale != 1.0f) {
        d = nearDistance + (d - nearDistance) * rolloffScale;
    }
    return std::clamp(nearDistance / std::max(d, kMinAttenuationDistance), 0.0f, 1.0f);
}
// The distance gain of an attenuation mode (the curve read for the curve mode only), clamped to 0..1.
float audioSourceAttenuation(int32_t mode, float nearDistance, float farDistance, float rolloffScale,
                             const KeyframeCurve& curve, float distance);
// The rolloff callback the manager installs.
float sourceAttenuationCallback(AudioEngineChannelHandle handle, float distance);
// The same for the engine's own call, which hands the channel record it validated: its user data is read
// from the record (a record whose play is not handle's goes the checked way).
float sourceAttenuationOfChannel(const AudioEngineChannel* record, AudioEngineChannelHandle handle,
                                 float distance);
float legacyRolloffGain(float rolloffFactor, float volume, float minVolume, float maxVolume, float distance);
// A source curve at a normalised distance, the time kept inside the curve's keys; a single key is read as
// it is.
float audioSourceCurveAt(KeyframeCurve& curve, float normalised);
// The cone's axis: the entity's forward direction (its rotation applied to the fallback direction), which
// a rotation always gives at unit length; the fallback covers a degenerate rotation.
Vector3 audioSourceConeAxis(const Quaternion& rotation);

void registerAudioSourceClass();
void registerAudioSourceMessageHandler();

} // namespace vireo
