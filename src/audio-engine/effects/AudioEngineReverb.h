#pragma once
// A system's reverbs: the system's own reverb with four instances (slots), each backed on demand by a
// reverb effect unit that feeds the group target unit; reverb zones (spheres with a position, a minimum
// and a maximum distance and one settings record); and the zone reverb, to which every system update
// applies the zones around the first listener blended by distance with the system's ambient settings.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;
class DspUnit;
struct AudioMemoryUsage;

// The result of an instance or slot outside 0..3.
constexpr AudioEngineResult kAudioResultInvalidReverbInstance = 71;
constexpr int32_t kReverbSlotCount = 4;
// Settings flag: never create a unit for these settings.
constexpr uint32_t kReverbFlagNoUnit = 0x1000;
constexpr int32_t kReverbKindSystem = 0;
constexpr int32_t kReverbKindGain = 1;
constexpr int32_t kReverbKindBlended = 2;

// The listener reverb properties with low-frequency fields (80 bytes); every value is clamped when set.
struct AudioReverbSettings {
    int32_t instance;
    int32_t environment; // -1 = off
    float environmentValue;
    int32_t room;    // mB
    int32_t roomHF;  // mB
    int32_t roomLF;  // mB
    float decayTime; // s
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;    // mB
    float reflectionsDelay; // s
    int32_t reverb;         // mB
    float reverbDelay;      // s
    float extraValue1;
    float extraValue2;
    float hfReference; // Hz
    float lfReference; // Hz
    float diffusion;   // %
    float density;     // %
    uint32_t flags;
};
static_assert(sizeof(AudioReverbSettings) == 80, "the settings record is 20 words");

// The defaults of init, of the ambient settings and of every new zone (instance 0).
AudioReverbSettings audioReverbDefaultSettings();

// A channel's send into one instance: two words, flags (16 shifted left by the slot), a word, the
// connection object and a level.
struct AudioReverbSendRecord {
    uint32_t words[2];
    uint32_t flags;
    uint32_t word;
};
struct AudioReverbSend {
    AudioReverbSendRecord record;
    void* object;
    float level;
};

struct AudioReverbSlot {
    DspUnit* unit = nullptr;
    AudioReverbSend* sends = nullptr;
    AudioReverbSettings settings{};
    // The unit was made and has been sent no settings yet.
    bool unitFresh = false;
};

class AudioEngineReverb {
public:
    AudioEngineReverb();
    ~AudioEngineReverb() = default;
    AudioEngineReverb(const AudioEngineReverb&) = delete;
    AudioEngineReverb& operator=(const AudioEngineReverb&) = delete;

    // ---- entry points (a null reverb is an invalid handle, 36; then they forward) ----
    // Frees the reverb's buffers and units and the object.
    static AudioEngineResult release(AudioEngineReverb* handle);
    static AudioEngineResult setPlacement(AudioEngineReverb* handle, const float* where, float minimum,
                                          float maximum);
    static AudioEngineResult setSettings(AudioEngineReverb* handle, const AudioReverbSettings* settings);
    static AudioEngineResult setActive(AudioEngineReverb* handle, uint8_t value);

    // Releases what the reverb holds, then default settings in every slot and slot 0's send table; 43
    // without memory.
    AudioEngineResult init(AudioEngineSystem* owner, bool withPosition, int32_t reverbKind);
    // Frees the slots' tables and units, leaves the system's ring; frees the object when asked.
    AudioEngineResult release(bool free);
    AudioEngineResult setPlacement(const float* where, float minimum, float maximum);
    // 71 for an instance above 3; clamps and stores, then sends the changed values to the slot's unit.
    AudioEngineResult setSettings(const AudioReverbSettings* settings);
    // 37 for null; the instance is read from the record; 71 outside 0..3.
    AudioEngineResult getSettings(AudioReverbSettings* inOut) const;
    AudioEngineResult setActive(bool value);
    AudioEngineResult getActive(uint8_t* out) const;
    // Sets every slot's settings again, with activeForSystem as given.
    AudioEngineResult reapplyAll(bool forSystem);
    // The slot's unit (type 17) and send table; 71, 31 without system, 66 without the reverb kind, 43.
    AudioEngineResult createSlotDsp(int32_t slot);
    AudioEngineResult releaseSlot(int32_t slot);
    // Gain and weight of the listener's distance (both 1 without a position).
    void getDistanceGains(const float* listener, float* gain, float* weight) const;
    AudioEngineResult reportMemory(AudioMemoryUsage* tracker) const;

    // ---- per-channel sends ----
    AudioEngineResult getChannelSend(int32_t slot, int32_t channel, AudioReverbSendRecord* out,
                                     void** object) const;
    AudioEngineResult setChannelSend(int32_t slot, int32_t channel, const AudioReverbSendRecord* record,
                                     void* object);
    AudioEngineResult clearChannelSendObject(int32_t slot, int32_t channel);
    AudioEngineResult setChannelSendLevel(int32_t slot, int32_t channel, float level);
    AudioEngineResult getChannelSendLevel(int32_t slot, int32_t channel, float* out) const;
    AudioEngineResult resetChannelSend(int32_t slot, int32_t channel);

    AudioEngineListNode node;
    AudioReverbSlot slots[kReverbSlotCount];
    AudioEngineSystem* system = nullptr;
    float wetLevel = 0.0f;
    bool activeForSystem = false;
    bool hasPosition = false;
    bool active = true;
    int32_t kind = kReverbKindSystem;
    float position[3] = {0, 0, 0};
    float minimumDistance = 0.0f;
    float maximumDistance = 0.0f;
    float range = 0.0f;

private:
    int32_t sendCount() const;
    AudioEngineResult allocateSends(int32_t slot);
    AudioEngineResult checkSend(int32_t slot, int32_t channel) const;
};

// What a system holds of reverb: its reverb and the zone reverb (kind 0), the ring of zones, the
// zone-reverb active flag and the ambient settings.
struct AudioSystemReverbs {
    AudioEngineReverb systemReverb;
    AudioEngineReverb zoneReverb;
    AudioEngineListNode zones;
    bool zoneReverbActive = false;
    AudioReverbSettings ambient = audioReverbDefaultSettings();
};

// Made by the system's init (43 without memory), released by its shut-down.
AudioEngineResult audioSystemCreateReverbs(AudioEngineSystem* system);
void audioSystemReleaseReverbs(AudioEngineSystem* system);

} // namespace vireo
