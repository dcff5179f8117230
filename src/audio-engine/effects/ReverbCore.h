#pragma once
// The room reverb's signal network: a mono input path (two one-pole smoothing filters and an optional low
// shelf), one predelay line with nine taps, an early-reflection path of two all-pass diffusers into a
// seven-tap line, and a late network of eight damped feedback lines mixed by a three-stage rotation. The
// reverb effect turns its parameters into the settings here; the network is sample-rate dependent (every
// delay is in seconds, turned into frames with the rate given at init).
//
// Delay lines are power-of-two rings whose positions move downwards: each frame the write position
// becomes (write - 1) & mask, and a tap of length n reads n - 1 places ahead of it (the sample written
// n - 1 frames earlier).

#include <cstdint>

namespace vireo {

// Failure codes of the core's allocations (the effect reports each as out of memory).
constexpr int32_t kReverbCoreAllpassFailed = 4500;
constexpr int32_t kReverbCorePredelayFailed = 4501;
constexpr int32_t kReverbCoreEarlyFailed = 4502;
constexpr int32_t kReverbCoreLateLineFailed = 4503;
constexpr int32_t kReverbCoreWorkBufferFailed = 4505;

constexpr int32_t kReverbLineCount = 8;
constexpr int32_t kReverbPredelayTaps = 9;
constexpr int32_t kReverbEarlyTaps = 7;

// The network's geometry constants (seconds and ratios).
struct ReverbGeometry {
    // Late input taps: tap 1 at d1, tap k at d1 + spacing x ratio^(k - 2).
    static constexpr float kLateTapSpacing = 0.0015f;
    static constexpr float kLateTapRatio = 1.3f;
    // Line i: feedback delay base x ratio^i, output tap outputBase x outputRatio^i.
    static constexpr float kLineBase = 0.04f;
    static constexpr float kLineRatio = 1.13f;
    static constexpr float kOutputTapBase = 0.03f;
    static constexpr float kOutputTapRatio = 1.1f;
    static constexpr float kRounding = 0.5f;
    static constexpr float kEarlyTapBase = 0.004f;
    static constexpr float kEarlyTapRatio = 1.4f;
    static constexpr float kAllpassDelays[2] = {0.0047f, 0.0031f};
    static constexpr float kDefaultReflectionsDelay = 0.007f;
    static constexpr float kDefaultLateDelay = 0.018f;
    // The predelay ring's room beyond its late taps: the longest reflections delay plus the longest
    // reverb delay the effect accepts (0.3 s + 0.1 s), with some spare.
    static constexpr float kPredelayMargin = 0.45f;
};

// A setting the effect writes at any time; sampled once at the start of a block, and ramped over that
// block from old to current when it changed.
struct ReverbSmoothed {
    float target = 0.0f;
    bool changed = false;
    float current = 0.0f;
    float old = 0.0f;
    float previous = 0.0f;

    void setAll(float value) { target = current = old = previous = value; }
    void latch() {
        current = target;
        changed = target != previous;
        if (changed) {
            old = previous;
            previous = target;
        }
    }
};

struct ReverbLateLine {
    float* buffer = nullptr;
    float delay = 0.0f;
    int32_t length = 0;
    int32_t previousLength = 0;
    int32_t tapLength = 0;
    uint32_t size = 0;
    bool changed = false;
    uint32_t mask = 0;
    uint32_t write = 0;
    uint32_t read = 0;
    uint32_t oldRead = 0;
    uint32_t tapRead = 0;
};

struct ReverbPredelayTap {
    float delay = 0.0f;
    int32_t length = 0;
    int32_t previousLength = 0;
    bool changed = false;
    uint32_t read = 0;
    uint32_t oldRead = 0;
};

struct ReverbAllpassLine {
    float* buffer = nullptr;
    float delay = 0.0f;
    int32_t length = 0;
    uint32_t size = 0;
    uint32_t mask = 0;
    uint32_t write = 0;
    uint32_t read = 0;
};

class ReverbCore {
public:
    ReverbCore() = default;
    ~ReverbCore() { release(); }
    ReverbCore(const ReverbCore&) = delete;
    ReverbCore& operator=(const ReverbCore&) = delete;

    // Builds the geometry for the rate and allocates every line; 0 or the first failure's code (the
    // lines allocated before it stay for release).
    int32_t init(float rate);
    // Late input taps 1-8: d1, then d1 + s x q^(k - 2) seconds.
    void setLateInputTaps(float d1, float s, float q, float rate);
    // Line i: delay D x r^i, feedback length trunc(D r^i rate + h), output tap trunc(T rate u^i + h); the
    // read positions are placed from the current write positions.
    void setLineLengths(float base, float ratio, float tapBase, float tapRatio, float rate);
    // Predelay tap 0 (the early path's input), at least one frame.
    void setReflectionsDelay(float seconds, float rate);
    // The mono work buffer of one block; unchanged when the capacity is the same. 0 or 4505.
    int32_t setBlockCapacity(uint32_t frames);
    // Zeroes the work buffer, then clear.
    void reset();
    // Zeroes every line, the scratch arrays and the filter states; positions, lengths and settings stay.
    void clear();
    void release();
    // One block: output = (late + early + dryGain x input) for the masked channels (below 16), a copy of
    // the input for the others. frames at most the capacity; output must not overlap input.
    void process(const float* input, float* output, int32_t channels, uint32_t frames, float dryGain,
                 uint16_t channelMask);

    // ---- the buffers' bytes, for memory reports ----
    uint32_t lateLineBytes(int32_t line) const { return lines[line].buffer ? lines[line].size * 4u : 0; }
    uint32_t predelayBytes() const { return predelay ? predelaySize * 4u : 0; }
    uint32_t allpassBytes(int32_t index) const {
        return allpass[index].buffer ? allpass[index].size * 4u : 0;
    }
    uint32_t earlyBytes() const { return early ? earlySize * 4u : 0; }
    uint32_t workBytes() const { return workRaw ? workCapacity * 4u + 16u : 0; }

    // ---- record ----
    void* workRaw = nullptr;
    float* work = nullptr;
    int32_t workCapacity = 0;
    ReverbSmoothed inputSmoothing;
    float filterState1 = 0.0f;
    float filterState2 = 0.0f;
    // Low shelf: a1 and a2 are added in the recursion (the negated denominator coefficients).
    float shelfB0 = 1.0f, shelfB1 = 0.0f, shelfB2 = 0.0f, shelfA1 = 0.0f, shelfA2 = 0.0f;
    float shelfActive = 0.0f;
    float shelfState1 = 0.0f;
    float shelfState2 = 0.0f;
    ReverbSmoothed damping[kReverbLineCount];
    float dampingComplement[kReverbLineCount] = {};
    alignas(16) float lineInputs[kReverbLineCount] = {};
    alignas(16) float matrixStages[3 * kReverbLineCount] = {};
    ReverbSmoothed feedbackGain[kReverbLineCount];
    ReverbSmoothed rotation;
    ReverbSmoothed earlyGain;
    ReverbSmoothed lateGain;
    ReverbSmoothed loopGain;
    float allpassCoefficient = 0.0f;
    int32_t lineCount = kReverbLineCount;
    ReverbLateLine lines[kReverbLineCount];
    float* predelay = nullptr;
    ReverbPredelayTap predelayTaps[kReverbPredelayTaps];
    uint32_t predelaySize = 0;
    uint32_t predelayMask = 0;
    uint32_t predelayWrite = 0;
    float* early = nullptr;
    float earlyDelays[kReverbEarlyTaps] = {};
    int32_t earlyLengths[kReverbEarlyTaps] = {};
    uint32_t earlySize = 0;
    uint32_t earlyMask = 0;
    uint32_t earlyWrite = 0;
    uint32_t earlyReads[kReverbEarlyTaps] = {};
    ReverbAllpassLine allpass[2];
    // The line lengths at init: density only shortens the lines.
    float initialLineBase = 0.0f;

private:
    void latchBlockSettings();
    void downmix(const float* guarded, int32_t channels, uint32_t frames);
};

// The ring size for a longest delay of d seconds: the smallest power of two above trunc(d x rate) + 1.
uint32_t reverbRingSize(float seconds, float rate);

} // namespace vireo
