#pragma once
// A sound with more channels than one voice plays, kept as one single-channel child sound per channel:
// settings made on the parent reach every child, and lock/unlock present the children's data as one
// interleaved buffer (at most 16384 bytes at a time), so a decoder can write interleaved data into it.

#include "audio-engine/AudioEngineSound.h"

#include <cstdint>

namespace vireo {

constexpr int32_t kChannelSplitSoundType = 19;
constexpr int32_t kChannelSplitMaxChildren = 16;
constexpr uint32_t kChannelSplitInterleaveBytes = 16384;
// Release refused while the sound is busy: two states of the sound's state flags.
constexpr uint32_t kSoundStateSplitBusyA = 0x100;
constexpr uint32_t kSoundStateSplitBusyB = 0x200;
constexpr AudioEngineResult kAudioResultSoundBusyA = 68;
constexpr AudioEngineResult kAudioResultSoundBusyB = 69;

class ChannelSplitSound : public AudioEngineSound {
public:
    ChannelSplitSound() = default;

    // A parent of channels (1-16, else 37) children of frames frames each, in format 1-10 (25 otherwise);
    // the children's data are zeroed. 43 without memory.
    static AudioEngineResult create(AudioEngineSystem* system, int32_t format, int32_t channels,
                                    float frequency, uint32_t frames, uint32_t soundMode,
                                    ChannelSplitSound** out);
    // 68 / 69 while the sound is busy; otherwise every child, the shared buffer's reference and the sound.
    static AudioEngineResult release(ChannelSplitSound* sound);
    // 68 / 69 while the sound is busy (being opened, in use by a stream), else 0.
    AudioEngineResult busyResult() const;

    // offset and length in bytes of the interleaved data: 37 for a null first pointer or length or an
    // offset past the data, 25 for a compressed sound or a format without an interleave rule. The length
    // is cut to the data and to the buffer; the interleave lock stays held until unlock.
    AudioEngineResult lock(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                           uint32_t* length1, uint32_t* length2);
    // Copies each child's channel back out of the buffer and lets the interleave lock go.
    AudioEngineResult unlock(void* pointer1, void* pointer2, uint32_t length1, uint32_t length2);

    // Settings that reach every child after the parent's own succeeds (the children's results are ignored).
    AudioEngineResult setMode(uint32_t soundMode);
    AudioEngineResult setPlaybackDefaults(float frequency, float volume, float pan, int32_t priority);
    AudioEngineResult set3dDistances(float minimum, float maximum);
    AudioEngineResult setLoopPoints(uint32_t start, uint32_t end);
    AudioEngineResult setLoopCount(int32_t count);

    // The interleave unit and whether the format has one.
    static bool interleaveUnit(int32_t format, int32_t children, uint32_t* unit);

    int32_t soundType = kChannelSplitSoundType;
    int32_t childCount = 0;
    AudioEngineSound* children[kChannelSplitMaxChildren] = {};
    uint8_t* interleaveBuffer = nullptr;
    uint32_t lockedLength = 0;
    uint32_t lockedOffset = 0;
};

} // namespace vireo
