#pragma once
// A sound set groups sounds so that the system can limit how many of their plays are audible at once:
// it keeps the sounds of the set and, sorted by their sound-set key (the most audible first), the channel
// records that play them. The system keeps its sets in an active ring (plays started since the last fade
// pass) and an inactive ring; its master set takes every sound that names no other.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;

// What a launch does when the set already plays maxAudible times.
constexpr int32_t kSoundSetBehaviourFail = 0;
constexpr int32_t kSoundSetBehaviourMute = 1;
constexpr int32_t kSoundSetBehaviourSteal = 2;
// Fade times below this jump straight to the target level.
constexpr float kSoundSetFadeJumpTime = 0.001f;

class AudioEngineSoundSet {
public:
    // Empty rings, no limit, behaviour fail, fade time 0, volume 1 and no name.
    AudioEngineSoundSet();
    ~AudioEngineSoundSet();
    AudioEngineSoundSet(const AudioEngineSoundSet&) = delete;
    AudioEngineSoundSet& operator=(const AudioEngineSoundSet&) = delete;

    // 37 for a null out; the plays of the set's sounds.
    AudioEngineResult getPlayingCount(int32_t* out) const;
    // 36 for the system's master set. Otherwise the records leave the set at full fade level, the sounds
    // go to the master set, the records that no longer fade get their volume again, and the set is freed.
    static AudioEngineResult release(AudioEngineSoundSet* set);
    // The set's sounds and records leave it and it is freed (the system's shut-down).
    void destroy();
    // Moves the set to the front of the system's active ring (a play of one of its sounds began).
    void activate();
    void deactivate();

    AudioEngineListNode node; // in the system's active or inactive ring
    AudioEngineSystem* system = nullptr;
    AudioEngineListNode sounds;   // the sounds' groupNode
    AudioEngineListNode channels; // the records' soundSetNode, by soundSetKey
    char* name = nullptr;
    int32_t maxAudible = -1;
    int32_t behaviour = kSoundSetBehaviourFail;
    int32_t fadeStep = 0;
    float fadeTime = 0.0f;
    float volume = 1.0f;
};

} // namespace vireo
