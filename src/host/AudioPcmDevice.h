#pragma once
// Sound devices of the machine over ALSA: the stand-in for the wave-device and DirectSound interfaces that
// the audio engine's output and recording drivers call. The devices are the sound cards' PCM devices, then
// the PCMs that the ALSA configuration lists as devices to show (its name hints, for their direction),
// except those of the null type: ALSA's null device discards playback and captures silence, so it is no
// device. A machine without a sound card and without such a configured PCM reports none.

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

// The sample layouts a capture delivers: signed 8-bit, 16-bit, packed 24-bit and 32-bit integers and
// 32-bit floats, little-endian.
enum class AudioPcmSampleKind { Signed8, Signed16, Signed24, Signed32, Float32 };

// Opens device index for interleaved capture at the rate and starts it, without blocking: null with a
// reason when the device is missing or refuses the layout. A device running at another rate is resampled
// by ALSA, so the frames come at the rate asked for.
AudioPcmStream* openAudioPcmCapture(int32_t index, AudioPcmSampleKind kind, uint32_t rate, uint32_t channels);
// Reads at most frameCount captured frames without waiting: the frames read (0 when none are ready), or -1
// when the device failed and could not be recovered. An overrun is recovered (the frames lost are gone).
int32_t readAudioPcm(AudioPcmStream* stream, void* frames, uint32_t frameCount);

} // namespace vireo::host
