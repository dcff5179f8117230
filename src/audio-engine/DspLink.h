#pragma once
// The edge of the DSP network: it names the unit that produces audio (input unit) and the unit that
// consumes it (output unit), and carries a level matrix from the producer's channels to the consumer's, a
// scalar gain and a 64-frame linear ramp that smooths every change. Links come from the system's pool.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSystem;
class DspUnit;
struct AudioMemoryUsage;

constexpr int32_t kDspMaxChannels = 16;
constexpr int16_t kDspRampFrames = 64;
// Levels and gains below this magnitude mix nothing.
constexpr float kMixSilenceThreshold = 0.00001f;
constexpr float kRampScale = 1.0f / 64.0f;
// A change whose summed per-frame steps stay below this starts no ramp.
constexpr float kRampThreshold = 0.0000001f;
constexpr float kLinkGainMin = 0.0f;
// Stereo fold-down levels of the extra input channels of a four-, six- or eight-channel source.
constexpr float kFoldDownLevel2 = 0.70710677f;
constexpr float kFoldDownLevel3 = 0.70710677f;
constexpr float kFoldDownLevel4Left = 0.70710677f;
constexpr float kFoldDownLevel4Right = 0.0f;
constexpr float kFoldDownLevel5Left = 0.0f;
constexpr float kFoldDownLevel5Right = 0.70710677f;

class DspLink {
public:
    DspLink();
    DspLink(const DspLink&) = delete;
    DspLink& operator=(const DspLink&) = delete;

    // Rows get consecutive slices of columns floats (target, current, step per row) from the cursor.
    void setMatrixShape(float*& cursor, int32_t rows, int32_t columns);
    void reset();
    void setIdentity();
    // Target row r, column c = levels[r x count + c]; 37 for null levels, 0 without change for count 0.
    AudioEngineResult setLevels(const float* levels, int32_t count);
    // 39 for a row not below outputChannels.
    AudioEngineResult setRowLevels(int32_t row, const float* values, int32_t count);
    // Fills the levels of a pan by the speaker layout; 33 when the input unit has no system.
    AudioEngineResult setPanLevels(float pan, int32_t rows, int32_t columns, int32_t speakerLayout);
    AudioEngineResult setGain(float value);
    // 0 for the identity at unit gain without a ramp, 63 otherwise, 37 when rows differ from columns.
    AudioEngineResult isIdentity(int32_t rows, int32_t columns) const;
    void copyFrom(const DspLink& other);
    void computeRamp();
    // Adds frames of the input, scaled by the levels, into the output (never overwrites).
    AudioEngineResult mix(float* out, const float* in, int32_t outChannels, int32_t inChannels,
                          uint32_t frames);
    void mixRampedFloat(float* out, const float* in, int32_t outChannels, int32_t inChannels,
                        uint32_t frames);
    // Ends a pending ramp at once (current = gain x target).
    void finishRamp();
    // The record (category 0x2000); its level rows belong to the pool's level area.
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const;

    AudioEngineListNode inputListNode;  // in the output unit's ring of inputs
    AudioEngineListNode outputListNode; // in the input unit's ring of outputs
    int16_t outputChannels = 0;
    int16_t inputChannels = 0;
    float* targetLevels[kDspMaxChannels] = {};
    float* currentLevels[kDspMaxChannels] = {};
    float* levelSteps[kDspMaxChannels] = {};
    DspUnit* inputUnit = nullptr;
    DspUnit* outputUnit = nullptr;
    int16_t rampFrames = 0;
    uint8_t levelsSet = 0;
    float gain = 1.0f;
    // The pool's free list.
    DspLink* poolNext = nullptr;
};

class DspLinkPool {
public:
    static constexpr int32_t kMaxBlocks = 128;

    // perBlock = (count / 128 + 1) x 128 links per block; 43 when an allocation fails.
    AudioEngineResult initialize(AudioEngineSystem* owner, int32_t count, int32_t rows, int32_t columns);
    // A free link (a new block when none is left); 33 when all 128 blocks are used.
    AudioEngineResult allocate(DspLink** out, bool lock);
    AudioEngineResult free(DspLink* link, bool lock);
    void release();
    // Every block of links (plus 16) and its level area, under category 0x2000.
    AudioEngineResult reportMemory(AudioMemoryUsage* report) const;
    int32_t freeCount() const { return m_freeCount; }
    int32_t blockCount() const { return m_blockCount; }

private:
    AudioEngineResult addBlock();

    AudioEngineSystem* m_owner = nullptr;
    void* m_blocks[kMaxBlocks] = {};
    void* m_levelAreas[kMaxBlocks] = {};
    int32_t m_blockCount = 0;
    int32_t m_perBlock = 0;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    DspLink* m_free = nullptr;
    int32_t m_freeCount = 0;
};

} // namespace vireo
