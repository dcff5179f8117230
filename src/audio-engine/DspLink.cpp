/*
 * Adds one unit's interleaved float block into another's through a matrix of levels, and hands out
 * the links that hold such matrices from a pool. setLevels, setRowLevels, setPanLevels and setGain
 * change the targets or the gain and leave it to computeRamp to turn the distance from the current
 * levels into per-frame steps. mix plays a pending ramp first, then mixes the rest of the block
 * with a routine chosen by channel counts and levels. A freed link keeps its old levels, so its
 * next user must reset it or copy another link over it.
 */
#include "audio-engine/DspLink.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/MixKernels.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo {

namespace {

// Compares the magnitude, so -0.000005 counts as zero too. Dropping such a level lets mix pick a
// cheaper routine than the full matrix.
inline bool linkIsZero(float value) {
    return std::fabs(value) < kMixSilenceThreshold;
}

// Mixes single frames with plain arithmetic until out (and, when given, in) is 16-byte aligned.
template <typename Frame>
uint32_t linkAlignLeadIn(float*& out, const float*& in, uint32_t frames, int32_t outCh, int32_t inCh,
                         bool alignInput, Frame frame) {
    uint32_t done = 0;
    auto aligned = [&] {
        return (reinterpret_cast<uintptr_t>(out) & 15) == 0 &&
               (!alignInput || (reinterpret_cast<uintptr_t>(in) & 15) == 0);
    };
    // The two pointers may never line up: with out on a boundary and in 4 bytes past one, steps of
    // 8 and 4 bytes bring in to a boundary only when out is 8 bytes off. The loop then mixes the
    // whole block itself, and the kernel called next gets frames - done = 0.
    while (done < frames && !aligned()) {
        frame(out, in);
        // Both are references to the caller's pointers, so the kernel that follows starts at the
        // first frame not mixed yet.
        out += outCh;
        in += inCh;
        ++done;
    }
    return done;
}

// Sums a whole matrix row before it touches the output sample. The result is added to the target,
// because earlier inputs of the same unit may already be in it.
void linkMixFull(float* out, const float* in, int32_t outCh, int32_t inCh, uint32_t frames,
                 const float (&levels)[kDspMaxChannels][kDspMaxChannels]) {
    for (uint32_t f = 0; f < frames; ++f) {
        const float* source = in + size_t(f) * size_t(inCh);
        float* target = out + size_t(f) * size_t(outCh);
        for (int32_t r = 0; r < outCh; ++r) {
            float sum = 0.0f;
            for (int32_t c = 0; c < inCh; ++c)
                sum += levels[r][c] * source[c];
            target[r] += sum;
        }
    }
}

// out[f][r] += level r x in[f] for every output of a mono input.
void linkMixMonoToMany(float* out, const float* in, int32_t outCh, uint32_t frames,
                       const float (&levels)[kDspMaxChannels][kDspMaxChannels], bool simd) {
    // Only six and eight outputs have a kernel here. Mono to stereo has its own path in mix and
    // comes here only without SSE, for the plain loop.
    if (simd && (outCh == 6 || outCh == 8)) {
        float row[8];
        for (int32_t r = 0; r < outCh; ++r)
            row[r] = levels[r][0];
        uint32_t done = linkAlignLeadIn(out, in, frames, outCh, 1, false, [&](float* o, const float* i) {
            for (int32_t r = 0; r < outCh; ++r)
                o[r] += row[r] * i[0];
        });
        if (outCh == 6)
            mixMonoToSixSse(in, out, frames - done, row, row + 4);
        else
            mixMonoToEightSse(in, out, frames - done, row, row + 4);
        return;
    }
    for (uint32_t f = 0; f < frames; ++f)
        for (int32_t r = 0; r < outCh; ++r)
            out[size_t(f) * size_t(outCh) + size_t(r)] += levels[r][0] * in[f];
}

// Ignores the levels off the diagonal, so the caller must have found them negligible first. The
// row holds eight levels, which bounds channels to 8; mix calls this with 2, 6 or 8.
void linkMixDiagonal(float* out, const float* in, int32_t channels, uint32_t frames,
                     const float (&levels)[kDspMaxChannels][kDspMaxChannels], bool simd) {
    float row[8] = {};
    for (int32_t r = 0; r < channels && r < 8; ++r)
        row[r] = levels[r][r];
    if (simd && (channels == 2 || channels == 6 || channels == 8)) {
        uint32_t done =
            linkAlignLeadIn(out, in, frames, channels, channels, false, [&](float* o, const float* i) {
                for (int32_t r = 0; r < channels; ++r)
                    o[r] += row[r] * i[r];
            });
        if (channels == 2)
            mixStereoDiagonalSse(in, out, frames - done, row[0], row[1]);
        else if (channels == 6)
            mixSixDiagonalSse(in, out, frames - done, row, row + 4);
        else
            mixEightDiagonalSse(in, out, frames - done, row, row + 4);
        return;
    }
    for (uint32_t f = 0; f < frames; ++f)
        for (int32_t r = 0; r < channels; ++r)
            out[size_t(f) * size_t(channels) + size_t(r)] +=
                row[r] * in[size_t(f) * size_t(channels) + size_t(r)];
}

} // namespace

// A walk over a unit's inputs or outputs meets ring nodes, and the owner pointer is its way from a
// node back to the link.
DspLink::DspLink() {
    inputListNode.owner = this;
    outputListNode.owner = this;
}

// The row length is the larger of rows and columns, and it becomes inputChannels. With 2 rows and
// 6 columns, row 0 takes floats 0-5 for targets, 6-11 for current levels and 12-17 for steps, row
// 1 starts at 18, and the cursor ends 36 floats on.
void DspLink::setMatrixShape(float*& cursor, int32_t rows, int32_t columns) {
    outputChannels = int16_t(rows);
    inputChannels = int16_t(columns < rows ? rows : columns);
    for (int32_t r = 0; r < kDspMaxChannels; ++r) {
        if (r < rows) {
            targetLevels[r] = cursor;
            currentLevels[r] = cursor + inputChannels;
            levelSteps[r] = cursor + 2 * inputChannels;
            cursor += 3 * inputChannels;
        } else {
            targetLevels[r] = currentLevels[r] = levelSteps[r] = nullptr;
        }
    }
}

// Clears the current levels along with the targets, so levels set afterwards fade in from silence.
// levelsSet at 0 tells DspUnit::readInputs that it may choose default levels when it first has to
// mix this link.
void DspLink::reset() {
    gain = 1.0f;
    rampFrames = 0;
    for (int32_t r = 0; r < outputChannels; ++r) {
        std::memset(targetLevels[r], 0, sizeof(float) * size_t(inputChannels));
        std::memset(currentLevels[r], 0, sizeof(float) * size_t(inputChannels));
        std::memset(levelSteps[r], 0, sizeof(float) * size_t(inputChannels));
    }
    levelsSet = 0;
}

// Writes the current levels directly, so unlike the other setters it takes effect without a ramp.
// It does not touch levelsSet; the caller does that.
void DspLink::setIdentity() {
    for (int32_t r = 0; r < outputChannels; ++r)
        for (int32_t c = 0; c < inputChannels; ++c) {
            float value = r == c ? 1.0f : 0.0f;
            targetLevels[r][c] = value;
            currentLevels[r][c] = value;
            levelSteps[r][c] = 0.0f;
        }
    gain = 1.0f;
    rampFrames = 0;
}

AudioEngineResult DspLink::setLevels(const float* levels, int32_t count) {
    if (!levels)
        return kAudioResultInvalidParameter;
    if (count == 0)
        return kAudioResultOk;
    if (count > inputChannels)
        return kAudioResultTooManyChannels;
    // The whole packed array is checked before a target is written, so a refused call leaves the
    // link as it was.
    if (!audioAreFinite(levels, outputChannels * count))
        return kAudioResultInvalidParameter;
    // The input is packed by count, not by inputChannels: with count 2, row 1 column 0 is
    // levels[2]. Columns from count on are cleared, except for six or eight outputs given one or
    // two columns, where they keep their earlier targets.
    bool firstColumnsOnly = (outputChannels == 6 || outputChannels == 8) && (count == 1 || count == 2);
    for (int32_t r = 0; r < outputChannels; ++r) {
        for (int32_t c = 0; c < count; ++c)
            targetLevels[r][c] = levels[r * count + c];
        if (!firstColumnsOnly)
            for (int32_t c = count; c < inputChannels; ++c)
                targetLevels[r][c] = 0.0f;
    }
    levelsSet = 1;
    computeRamp();
    return kAudioResultOk;
}

AudioEngineResult DspLink::setRowLevels(int32_t row, const float* values, int32_t count) {
    if (!values)
        return kAudioResultInvalidParameter;
    if (count == 0)
        return kAudioResultOk;
    if (row < 0 || row >= outputChannels)
        return kAudioResultInvalidSpeaker;
    // Values past inputChannels are neither checked nor used, and columns past count become 0, so
    // the call replaces the complete row.
    if (!audioAreFinite(values, count < inputChannels ? count : inputChannels))
        return kAudioResultInvalidParameter;
    for (int32_t c = 0; c < inputChannels; ++c)
        targetLevels[row][c] = c < count ? values[c] : 0.0f;
    levelsSet = 1;
    computeRamp();
    return kAudioResultOk;
}

AudioEngineResult DspLink::setPanLevels(float pan, int32_t rows, int32_t columns, int32_t speakerLayout) {
    if (!inputUnit || !inputUnit->system)
        return kAudioResultNotFound;
    if (!audioIsFinite(pan))
        return kAudioResultInvalidParameter;
    rows = rows < outputChannels ? rows : outputChannels;
    columns = columns < inputChannels ? columns : inputChannels;
    for (int32_t r = 0; r < rows; ++r)
        std::memset(targetLevels[r], 0, sizeof(float) * size_t(inputChannels));
    // Maps pan -1, 0 and 1 to b = 0, 0.5 and 1.
    float b = (pan + 1.0f) * 0.5f;
    auto identity = [&] {
        for (int32_t i = 0; i < rows && i < columns; ++i)
            targetLevels[i][i] = 1.0f;
    };
    // The balance keeps the favoured side at full level and lowers only the other: pan 0.5 gives b
    // = 0.75, so left is 2 x 0.25 = 0.5 and right stays 1.
    float balanceLeft = b <= 0.5f ? 1.0f : 2.0f * (1.0f - b);
    float balanceRight = b <= 0.5f ? 2.0f * b : 1.0f;
    // The bounds check lets the layouts below name fixed rows and columns even when the link has
    // only one row or fewer columns.
    auto set = [&](int32_t row, int32_t column, float value) {
        if (row < rows && column < columns)
            targetLevels[row][column] = value;
    };
    bool stereoLike = speakerLayout == 2 || speakerLayout == 1000;
    if (speakerLayout == 0) {
        identity();
    } else if (speakerLayout == 1) {
        for (int32_t c = 0; c < columns; ++c)
            set(0, c, 1.0f);
    } else if (stereoLike || (speakerLayout >= 3 && speakerLayout <= 8)) {
        // A mono source takes square roots, which keep the summed power constant: the centre gives
        // 0.7071 on both sides. Layout 1000 uses b itself, so the centre gives 0.5 and the two
        // levels add up to 1.
        if (columns == 1) {
            set(0, 0, speakerLayout == 1000 ? 1.0f - b : std::sqrt(1.0f - b));
            set(1, 0, speakerLayout == 1000 ? b : std::sqrt(b));
        } else if (columns == 2) {
            set(0, 0, balanceLeft);
            set(1, 1, balanceRight);
        } else if (stereoLike && (columns == 4 || columns == 6 || columns == 8)) {
            const float L = balanceLeft, R = balanceRight;
            set(0, 0, L);
            set(1, 1, R);
            set(0, 2, L * kFoldDownLevel2);
            set(1, 2, R * kFoldDownLevel2);
            if (columns == 4) {
                set(0, 3, L * kFoldDownLevel3);
                set(1, 3, R * kFoldDownLevel3);
            } else {
                set(0, 4, L * kFoldDownLevel4Left);
                set(1, 4, R * kFoldDownLevel4Right);
                set(0, 5, L * kFoldDownLevel5Left);
                set(1, 5, R * kFoldDownLevel5Right);
                if (columns == 8) {
                    set(0, 6, L);
                    set(1, 7, R);
                }
            }
        } else {
            identity();
        }
    }
    levelsSet = 1;
    computeRamp();
    return kAudioResultOk;
}

AudioEngineResult DspLink::setGain(float value) {
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    value = value < kLinkGainMin ? kLinkGainMin : (value > kMaxVolume ? kMaxVolume : value);
    // An unchanged gain must not reach computeRamp, which would restart the 64-frame count of a
    // ramp in progress. The comparison comes after clamping, so repeated values above the maximum
    // also end here.
    if (value == gain)
        return kAudioResultOk;
    gain = value;
    computeRamp();
    return kAudioResultOk;
}

// Looks at the targets, not the current levels, which is enough because a pending ramp is refused
// first. The comparison is exact: a diagonal level of 0.999 is not the identity.
AudioEngineResult DspLink::isIdentity(int32_t rows, int32_t columns) const {
    if (rows != columns)
        return kAudioResultInvalidParameter;
    if (rampFrames > 0 || gain != 1.0f)
        return kAudioResultNotIdentity;
    for (int32_t r = 0; r < rows && r < outputChannels; ++r)
        for (int32_t c = 0; c < columns && c < inputChannels; ++c)
            if (targetLevels[r][c] != (r == c ? 1.0f : 0.0f))
                return kAudioResultNotIdentity;
    return kAudioResultOk;
}

// Copies the overlap of both shapes, including a ramp in progress. Links of one pool are given the
// same shape, so between them the overlap is the full matrix.
void DspLink::copyFrom(const DspLink& other) {
    gain = other.gain;
    for (int32_t r = 0; r < outputChannels && r < other.outputChannels; ++r) {
        size_t bytes =
            sizeof(float) * size_t(inputChannels < other.inputChannels ? inputChannels : other.inputChannels);
        std::memcpy(targetLevels[r], other.targetLevels[r], bytes);
        std::memcpy(currentLevels[r], other.currentLevels[r], bytes);
        std::memcpy(levelSteps[r], other.levelSteps[r], bytes);
    }
    rampFrames = other.rampFrames;
    levelsSet = other.levelsSet;
}

// Steps start from the current level, so a change during a ramp bends it without a jump. From 0 to
// target 1 at gain 0.5 the step is 0.5 / 64 = 0.0078125, and 64 frames reach 0.5.
void DspLink::computeRamp() {
    float sum = 0.0f;
    for (int32_t r = 0; r < outputChannels; ++r)
        for (int32_t c = 0; c < inputChannels; ++c) {
            float step = kRampScale * (targetLevels[r][c] * gain - currentLevels[r][c]);
            levelSteps[r][c] = step;
            sum += std::fabs(step);
        }
    if (sum >= kRampThreshold)
        rampFrames = kDspRampFrames;
}

void DspLink::finishRamp() {
    for (int32_t r = 0; r < outputChannels; ++r)
        for (int32_t c = 0; c < inputChannels; ++c) {
            currentLevels[r][c] = gain * targetLevels[r][c];
            levelSteps[r][c] = 0.0f;
        }
    rampFrames = 0;
}

// Each sample uses the current level before it is stepped, so the first frame still has the old
// level. frames must not exceed rampFrames; mix sees to that.
void DspLink::mixRampedFloat(float* out, const float* in, int32_t outCh, int32_t inCh, uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f) {
        const float* source = in + size_t(f) * size_t(inCh);
        float* target = out + size_t(f) * size_t(outCh);
        for (int32_t r = 0; r < outCh; ++r) {
            float accumulator = target[r];
            float* current = currentLevels[r];
            const float* step = levelSteps[r];
            for (int32_t c = 0; c < inCh; ++c) {
                accumulator += current[c] * source[c];
                current[c] += step[c];
            }
            target[r] = accumulator;
        }
    }
    // The end is detected before the count is reduced. Setting the current levels from the targets
    // then removes the rounding of 64 additions, and also brings in rows and columns outside outCh
    // and inCh, which the loop above did not step.
    bool ends = rampFrames == int16_t(frames);
    rampFrames = int16_t(rampFrames - int16_t(frames));
    if (ends)
        for (int32_t r = 0; r < outputChannels; ++r)
            for (int32_t c = 0; c < inputChannels; ++c)
                currentLevels[r][c] = gain * targetLevels[r][c];
}

AudioEngineResult DspLink::mix(float* out, const float* in, int32_t outCh, int32_t inCh, uint32_t frames) {
    if (!in)
        return kAudioResultOk;
    outCh = outCh < outputChannels ? outCh : outputChannels;
    inCh = inCh < inputChannels ? inCh : inputChannels;
    const bool simd = audioCpuHasSse() == 1;
    if (rampFrames > 0) {
        // A 256-frame block with a fresh ramp is split: 64 frames go through the ramp, and the
        // other 192 use the settled levels. A block shorter than the ramp leaves the remainder for
        // the next call.
        uint32_t k = frames < uint32_t(rampFrames) ? frames : uint32_t(rampFrames);
        mixRampedFloat(out, in, outCh, inCh, k);
        in += size_t(k) * size_t(inCh);
        out += size_t(k) * size_t(outCh);
        frames -= k;
    }
    if (frames == 0 || std::fabs(gain) < kMixSilenceThreshold)
        return kAudioResultOk;
    // The current levels already contain the gain, so no routine below multiplies by it again.
    float L[kDspMaxChannels][kDspMaxChannels];
    for (int32_t r = 0; r < outCh; ++r)
        std::memcpy(L[r], currentLevels[r], sizeof(float) * size_t(inCh));
    auto othersZero = [&](int32_t keepRows) {
        for (int32_t r = 0; r < outCh; ++r)
            for (int32_t c = 0; c < inCh; ++c)
                if (!(r == c && r < keepRows) && !linkIsZero(L[r][c]))
                    return false;
        return true;
    };
    if (outCh == 2 && inCh == 1) {
        if (simd) {
            float l0 = L[0][0], l1 = L[1][0];
            uint32_t done = linkAlignLeadIn(out, in, frames, 2, 1, true, [&](float* o, const float* i) {
                o[0] += l0 * i[0];
                o[1] += l1 * i[0];
            });
            mixMonoToStereoSse(in, out, frames - done, l0, l1);
        } else {
            linkMixMonoToMany(out, in, 2, frames, L, false);
        }
    } else if (outCh == 2 && inCh == 2) {
        if (linkIsZero(L[0][1]) && linkIsZero(L[1][0]))
            linkMixDiagonal(out, in, 2, frames, L, simd);
        else
            linkMixFull(out, in, outCh, inCh, frames, L);
    } else if ((outCh == 6 || outCh == 8) && inCh == 1) {
        linkMixMonoToMany(out, in, outCh, frames, L, simd);
    } else if ((outCh == 6 || outCh == 8) && inCh == 2 && othersZero(2)) {
        for (uint32_t f = 0; f < frames; ++f) {
            out[size_t(f) * size_t(outCh)] += L[0][0] * in[f * 2];
            out[size_t(f) * size_t(outCh) + 1] += L[1][1] * in[f * 2 + 1];
        }
    } else if ((outCh == 6 && inCh == 6) || (outCh == 8 && inCh == 8)) {
        // The diagonal routine is taken only for an exact identity at unit gain; other six- and
        // eight-channel matrices go through the full sum.
        if (isIdentity(outCh, inCh) == kAudioResultOk)
            linkMixDiagonal(out, in, outCh, frames, L, simd);
        else
            linkMixFull(out, in, outCh, inCh, frames, L);
    } else {
        linkMixFull(out, in, outCh, inCh, frames, L);
    }
    return kAudioResultOk;
}

// ---- pool ----

AudioEngineResult DspLinkPool::initialize(AudioEngineSystem* owner, int32_t count, int32_t rows,
                                          int32_t columns) {
    m_owner = owner;
    // Rounds to a multiple of 128 that is above count: 100 gives 128, 128 gives 256 and 300 gives
    // 384.
    m_perBlock = (count / 128 + 1) * 128;
    m_rows = rows > kDspMaxChannels ? kDspMaxChannels : rows;
    m_columns = columns > kDspMaxChannels ? kDspMaxChannels : columns;
    return addBlock();
}

AudioEngineResult DspLinkPool::addBlock() {
    if (m_blockCount >= kMaxBlocks)
        return kAudioResultNotFound;
    // At least two rows, and columns no fewer than rows, so that 3 x rows x columns floats are
    // just what setMatrixShape takes for one link.
    int32_t rows = m_rows < 2 ? 2 : m_rows;
    int32_t columns = m_columns < rows ? rows : m_columns;
    void* links = VIREO_AUDIO_ALLOC(sizeof(DspLink) * size_t(m_perBlock), kAudioMemoryTypeLocks);
    void* levels = VIREO_AUDIO_ALLOC(sizeof(float) * 3 * size_t(rows) * size_t(columns) * size_t(m_perBlock),
                                     kAudioMemoryTypeLocks);
    if (!links || !levels) {
        VIREO_AUDIO_FREE(links);
        VIREO_AUDIO_FREE(levels);
        return kAudioResultOutOfMemory;
    }
    float* cursor = static_cast<float*>(levels);
    DspLink* block = static_cast<DspLink*>(links);
    // Runs from the last link down, because pushing onto the free list reverses the order: links
    // are then handed out from the lowest address up. No level is written here, so a new link
    // needs reset or copyFrom before use.
    for (int32_t i = m_perBlock - 1; i >= 0; --i) {
        DspLink* link = new (block + i) DspLink();
        float* start = static_cast<float*>(levels) + size_t(i) * 3 * size_t(rows) * size_t(columns);
        cursor = start;
        link->setMatrixShape(cursor, rows, columns);
        link->poolNext = m_free;
        m_free = link;
        ++m_freeCount;
    }
    m_blocks[m_blockCount] = links;
    m_levelAreas[m_blockCount] = levels;
    ++m_blockCount;
    return kAudioResultOk;
}

// lock is false for callers that already hold the command lock. The link comes back with whatever
// levels and gain it last had.
AudioEngineResult DspLinkPool::allocate(DspLink** out, bool lock) {
    if (!m_owner)
        return kAudioResultNotInitialized;
    if (!out)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(lock ? m_owner->dspCommandLock : nullptr);
    if (!m_free) {
        AudioEngineResult result = addBlock();
        if (result != kAudioResultOk)
            return result;
    }
    DspLink* link = m_free;
    m_free = link->poolNext;
    --m_freeCount;
    link->poolNext = nullptr;
    link->inputListNode.owner = link;
    link->outputListNode.owner = link;
    *out = link;
    return kAudioResultOk;
}

AudioEngineResult DspLinkPool::free(DspLink* link, bool lock) {
    if (!link)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(lock && m_owner ? m_owner->dspCommandLock : nullptr);
    link->inputListNode.unlink();
    link->outputListNode.unlink();
    link->inputUnit = nullptr;
    link->outputUnit = nullptr;
    link->poolNext = m_free;
    m_free = link;
    ++m_freeCount;
    return kAudioResultOk;
}

// Links lie inside the blocks, so every pointer to one ends here, the free list included. With
// m_owner cleared, allocate refuses until initialize runs again.
void DspLinkPool::release() {
    for (int32_t i = 0; i < m_blockCount; ++i) {
        VIREO_AUDIO_FREE(m_blocks[i]);
        VIREO_AUDIO_FREE(m_levelAreas[i]);
        m_blocks[i] = m_levelAreas[i] = nullptr;
    }
    m_blockCount = 0;
    m_free = nullptr;
    m_freeCount = 0;
    m_owner = nullptr;
}

AudioEngineResult DspLink::reportMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryLink, uint32_t(sizeof(DspLink)));
    return kAudioResultOk;
}

AudioEngineResult DspLinkPool::reportMemory(AudioMemoryUsage* report) const {
    // Must round rows and columns as addBlock does, or the reported size would differ from the
    // allocated one.
    const int32_t rows = m_rows < 2 ? 2 : m_rows;
    const int32_t columns = m_columns < rows ? rows : m_columns;
    const uint32_t levelBytes = uint32_t(sizeof(float)) * 3u * uint32_t(rows) * uint32_t(columns);
    for (int32_t i = 0; i < m_blockCount; ++i) {
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryLink,
                              uint32_t(m_perBlock) * uint32_t(sizeof(DspLink)) + 16u);
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryLink, uint32_t(m_perBlock) * levelBytes);
    }
    return kAudioResultOk;
}

} // namespace vireo
