#pragma once
// Speaker placement and 3D panning: the system's eight speaker records (positions in the horizontal
// plane), their ring in order of pseudo-angle around the listener with each pair's kind of panning, and
// the computation that turns a source's direction, spread and 3D pan level into per-speaker gains.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

constexpr int32_t kSpeakerCount = 8;
constexpr int32_t kSpeakerLowFrequency = 3;
constexpr int32_t kSpatialMaxChannels = 16;

// The pseudo-angle's constants: a turn is 8 units, 0 at the front-left diagonal, clockwise from above.
constexpr float kPseudoAngleFront = 1.0f;
constexpr float kPseudoAngleRearMirror = 6.0f;
constexpr float kPseudoAngleRight = 3.0f;
constexpr float kPseudoAngleLeftMirror = 10.0f;
// Speakers further apart than this (just under half a turn) are re-aimed along the line between them.
constexpr float kSpeakerHalfCircle = 3.999f;
// A pair this close to half a turn apart pans by power, not by vector base.
constexpr float kSpeakerPairTolerance = 0.01f;
constexpr float kSpeakerSortStart = 1.0e30f;
// Listener-relative direction components outside these bounds (a badly scaled listener) give 41.
constexpr float kDirectionMin = -1.001f;
constexpr float kDirectionMax = 1.001f;
constexpr float kSourceAngleScale = 57.29577951f; // degrees per radian
constexpr float kSpreadScale = 0.01745329252f;    // radians per degree of spread
// Eight-channel spread factors of the front pair (channels 0, 1) and the side pair (6, 7).
constexpr float kSpread8Front = 0.25f;
constexpr float kSpread8Side = 0.75f;
// The total gain a source at the listener's own position spreads evenly over the panned speakers.
constexpr float kEvenGain = 1.41421356f;
// With 2, the squares of a power-panned pair's two gains add up to 1.
constexpr float kPairPowerConstant = 2.0f;

// Pseudo-angle of a direction with right component x and forward component z (see the constants).
float audioPseudoAngle(float x, float z);

struct AudioSpeaker {
    int32_t index = 0;
    float position[3] = {};
    float direction[3] = {};
    float pseudoAngle = 0.0f;
    bool active = false;
    // The pair that starts at this speaker pans by vector base; sideSign orients it.
    bool paired = false;
    float sideSign = 1.0f;
};

// The speakers of a system and their ring (sorted by pseudo-angle, null-terminated when shorter).
struct AudioSpeakerSet {
    AudioSpeakerSet();

    // Places all eight speakers at their default positions, every one active.
    void placeDefaults();
    // Places the speakers of a layout (2 to 8; 0 and 1 place none) and sorts; false for other layouts.
    bool applyLayout(int32_t layout, int32_t outputChannels);
    // 37 for an index above 7.
    AudioEngineResult setPosition(int32_t speaker, float x, float z, bool active);
    void sort();
    void computeGeometry();
    int32_t ringLength() const;

    AudioSpeaker speakers[kSpeakerCount];
    AudioSpeaker* sorted[kSpeakerCount + 1] = {};
    int32_t layout = 2;
    int32_t outputChannels = 2;
};

// What a 3D update needs of the channel (2D settings and 3D state) and of the listener-relative direction.
struct SpatialSource {
    int32_t channels = 1;
    bool hasDirection = false; // false with no listener or several: every channel keeps (0, 0)
    float x = 0.0f;            // direction: right component
    float y = 0.0f;            // direction: forward component
    float spread = 0.0f;       // degrees
    float panLevel = 1.0f;     // 0: only the 2D settings, 1: only the 3D result
    int32_t speakerMode = 2;
    int32_t levelMode = 0; // 0 pan, 1 speaker mix
    float pan = 0.0f;
    float speakerMix[kSpeakerCount] = {};
    int32_t channelOrder = 0;
};

struct SpatialGains {
    float gains[kSpeakerCount][kSpatialMaxChannels] = {};
    // Output rows sent to the voice and the channel count it receives (1 for a spread mono source).
    int32_t rows = 0;
    int32_t channels = 0;
    // True when the source plays as one channel through a speaker mix (rows 0..7 of column 0).
    bool speakerMixOnly = false;
    float sourceAngle = 0.0f;
};

// The listener-relative direction of a position: x along the right vector, y along the forward one,
// clamped to [-1, 1]; 41 when either lies outside the direction bounds. Head-relative positions use the
// listener's own axes.
AudioEngineResult spatialDirection(const float* position, const float* listenerPosition, const float* forward,
                                   const float* right, bool headRelative, bool mirrorZ, float* x, float* y);

// Per-speaker gains of a source. A speaker mode of 0 or 1 leaves every gain 0 (only frequency and volume
// apply); 77 for more than 16 channels.
AudioEngineResult computeSpatialGains(const AudioSpeakerSet& speakers, const SpatialSource& source,
                                      SpatialGains* out);

} // namespace vireo
