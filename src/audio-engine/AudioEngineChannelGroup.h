#pragma once
// A channel group: a mixing point (its head DSP unit feeds its parent's, the top groups feed the system's
// group target unit) with a volume, a pitch, pause and mute that apply to every channel in it and in its
// sub-groups.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/DspUnit.h"

namespace vireo {

class AudioEngineSystem;
class DspLink;
struct AudioMemoryUsage;

class AudioEngineChannelGroup {
public:
    AudioEngineChannelGroup();
    ~AudioEngineChannelGroup();
    AudioEngineChannelGroup(const AudioEngineChannelGroup&) = delete;
    AudioEngineChannelGroup& operator=(const AudioEngineChannelGroup&) = delete;

    // 36 for a null group, 37 for a null out.
    static AudioEngineResult validateHandle(AudioEngineChannelGroup* group, AudioEngineChannelGroup** out);
    static AudioEngineResult create(AudioEngineSystem* system, const char* name,
                                    AudioEngineChannelGroup** out, bool withUnit);

    // ---- entry points ----
    static AudioEngineResult release(AudioEngineChannelGroup* handle);
    static AudioEngineResult setVolume(AudioEngineChannelGroup* handle, float volume);
    static AudioEngineResult setPitch(AudioEngineChannelGroup* handle, float pitch);
    static AudioEngineResult setPaused(AudioEngineChannelGroup* handle, bool paused);
    // The group's own paused flag (1 or 0); 37 for a null out.
    static AudioEngineResult getPaused(AudioEngineChannelGroup* handle, uint8_t* out);
    static AudioEngineResult setMute(AudioEngineChannelGroup* handle, bool muted);
    static AudioEngineResult attachChild(AudioEngineChannelGroup* handle, AudioEngineChannelGroup* child);
    static AudioEngineResult getParent(AudioEngineChannelGroup* handle, AudioEngineChannelGroup** out);
    static AudioEngineResult getHeadUnit(AudioEngineChannelGroup* handle, DspUnit** out);
    // Puts the unit directly below the group's head (the first insertion gives the group a head of its
    // own above its mixing unit) and hands out the connection from the head to it: 37 for a null unit, 16
    // for a group without head unit.
    static AudioEngineResult insertUnit(AudioEngineChannelGroup* handle, DspUnit* unit,
                                        DspLink** outConnection);
    // The spectrum (count of 64 to 8192, a power of two) or the newest count samples of one output
    // channel of the group's mix: 16 without a head unit, 37 for a bad count or channel.
    // Adds the record (category 0x40), its name with its terminator (0x2) and its head unit (0x4000).
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const;
    static AudioEngineResult analyseSpectrum(AudioEngineChannelGroup* handle, float* out, int32_t count,
                                             int32_t channelOffset, int32_t windowKind);
    static AudioEngineResult getOutputData(AudioEngineChannelGroup* handle, float* out, int32_t count,
                                           int32_t channelOffset);

    AudioEngineResult destroy(bool releaseChildren);
    // A group without a mixing unit of its own mixes into unit (as do its sub-groups without one): its
    // channels' voices are connected to it again. Nothing for a group with its own unit.
    AudioEngineResult setOutputUnit(DspUnit* unit);
    AudioEngineResult makeInsertHead();
    void updateVolume();
    void updatePitch();
    void setPausedState(bool paused, bool setOwn);
    void setMuteState(bool muted, bool setOwn);
    bool effectivelyPaused() const;
    bool effectivelyMuted() const;
    // The unit the group's mix leaves by: the head above inserted units, else the mixing unit (null
    // without software mixer).
    DspUnit* head() { return insertHead ? insertHead : (hasHeadUnit ? &headUnit : nullptr); }

    AudioEngineSystem* system = nullptr;
    AudioEngineListNode systemNode; // in the system's group list, or in the parent's child ring
    AudioEngineListNode children;
    AudioEngineListNode channels; // records mixing into the group
    int32_t channelCount = 0;
    AudioEngineChannelGroup* parent = nullptr;
    char* name = nullptr;
    // The mixing unit the group's channels and sub-groups feed.
    DspUnit headUnit;
    bool hasHeadUnit = false;
    // Made by the first insertUnit: the group's head, above the inserted units.
    DspUnit* insertHead = nullptr;
    // The unit the group's channels and sub-groups connect to: its own mixing unit, else the system's
    // group target unit or what setOutputUnit gave (null without software mixer).
    DspUnit* outputUnit = nullptr;
    float volume = 1.0f;
    float effectiveVolume = 1.0f;
    float pitch = 1.0f;
    float effectivePitch = 1.0f;
    float directGain = 1.0f;
    float reverbGain = 1.0f;
    bool paused = false;
    bool muted = false;
};

} // namespace vireo
