// The sample game's music: a four-note tune of a tracker module that the builder writes. The sound test
// listens for these notes in the mix, so they are kept here for both.
#pragma once

#include <cstdint>

namespace vireo {

// One cycle of the module's looping sine sample, in samples.
inline constexpr uint32_t kSampleTuneCycleSamples = 32;
// The tune's notes as tracker periods (C, F and A of the lower octave, then the octave's C): played at
// the rate the period gives, the sample sounds from 131 to 262 Hz, some 44 Hz apart and away from the
// 440 Hz tone.
inline constexpr uint16_t kSampleTunePeriods[] = {856, 640, 508, 428};
// Rows each note lasts, and ticks a row lasts (at the default tempo a tick is 20 ms).
inline constexpr int32_t kSampleTuneRowsPerNote = 2;
inline constexpr int32_t kSampleTuneTicksPerRow = 3;
// The music's volume on its source: quieter than the tone.
inline constexpr float kSampleTuneVolume = 0.4f;

} // namespace vireo
