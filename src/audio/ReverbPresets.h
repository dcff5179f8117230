#pragma once
// The 27 reverb presets, shared by the reverb zone and the reverb filter: each is the 80-byte property
// record the engine takes (twenty little-endian words, AudioReverbSettings' layout).

#include <cstdint>

namespace vireo {

struct AudioReverbSettings;

inline constexpr int32_t kReverbPresetCount = 27;
// Words 2, 8 and 13 of every record, and its flags.
inline constexpr float kReverbEnvironmentValue = 1.0f;
inline constexpr float kReverbDecayLowRatio = 1.0f;
inline constexpr float kReverbWord13 = 0.25f;
inline constexpr uint32_t kReverbPropertyFlags = 0x33F;

// The record of preset index (0..26).
const AudioReverbSettings& reverbPresetRecord(int32_t index);

} // namespace vireo
