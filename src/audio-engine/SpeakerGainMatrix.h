#pragma once
// Turns a channel's eight speaker gains into the level matrix of its voice's link (output rows by input
// columns) for the system's speaker layout and the order of the sound's channels.

#include "audio-engine/AudioEngineTypes.h"

namespace vireo {

constexpr float kFoldGain = 0.5f;
constexpr float kSecondFoldGain = 0.5f;
constexpr float kSideFoldGain = 0.70710677f;

// Input orders: standard, every input alike, left/right pairs, six channels as L C R BL BR LFE.
constexpr int32_t kInputOrderStandard = 0;
constexpr int32_t kInputOrderAlike = 1;
constexpr int32_t kInputOrderPairs = 2;
constexpr int32_t kInputOrderSixAlternate = 3;

// Gains a..h: front left, front right, center, low-frequency, back left, back right, side left, side right.
// Writes the matrix row by row (room for 8 x inputs values); columnsOut stays 0 when nothing was written.
AudioEngineResult buildSpeakerGainMatrix(float a, float b, float c, float d, float e, float f, float g,
                                         float h, int32_t layout, int32_t inputs, int32_t inputOrder,
                                         float* matrix, int32_t* columnsOut);

// Output rows of a speaker layout (0 for a layout that writes nothing).
int32_t speakerLayoutRows(int32_t layout);

} // namespace vireo
