#pragma once
// Sound devices of the machine over ALSA: the stand-in for the wave-device and DirectSound interfaces that
// the audio engine's output and recording drivers call. Only sound cards count as devices (ALSA's null
// and plug-in devices are not hardware), so a machine without a sound card reports none.

#include <cstddef>
#include <cstdint>

namespace vireo::host {

enum class AudioPcmDirection { Playback, Capture };

// Number of hardware PCM devices of that direction (0 without a sound card).
int32_t countAudioPcmDevices(AudioPcmDirection direction);
// The device's display name into name (at most length bytes with the terminator); false for a bad index.
bool describeAudioPcmDevice(AudioPcmDirection direction, int32_t index, char* name, size_t length);

class AudioPcmStream;

// Opens device index for interleaved playback of 16-bit or float frames; null with a reason when the
// device is missing or refuses the format. rate and channels may be changed to what the device took.
AudioPcmStream* openAudioPcmPlayback(int32_t index, bool floatSamples, uint32_t* rate, uint32_t* channels,
                                     uint32_t periodFrames, uint32_t periodCount);
// Writes frames (blocking); false when the device failed and could not be recovered.
bool writeAudioPcm(AudioPcmStream* stream, const void* frames, uint32_t frameCount);
void closeAudioPcm(AudioPcmStream* stream);

} // namespace vireo::host
