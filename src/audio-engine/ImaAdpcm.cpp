/*
 * Turns blocks of 4-bit IMA ADPCM into 16-bit samples. Each channel of a block runs through its
 * own ImaChannel, which start seeds from the 4-byte header and decode then advances one nibble at
 * a time, so nibbles must be fed in stored order. The state is rebuilt for every block and nothing
 * carries over from the block before. The header's sample is the first output, which leaves
 * samplesPerBlock - 1 nibbles per channel. The mono and stereo decoders rely on the caller for a
 * blockSize that holds samplesPerBlock, while the interleaved one checks it through
 * imaAdpcmSamplesPerBlockLimit.
 */
#include "audio-engine/ImaAdpcm.h"

namespace vireo {

namespace {

constexpr int32_t kImaStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int32_t kImaMaxIndex = 88;
constexpr uint32_t kImaHeaderBytes = 4;

struct ImaChannel {
    int32_t predictor = 0;
    int32_t index = 0;

    // false when the header's step index is out of range.
    bool start(const uint8_t* header) {
        // The cast to int16_t restores the sign: bytes FF FF give 65535 and then -1.
        predictor = int16_t(uint16_t(header[0] | header[1] << 8));
        index = header[2];
        return index <= kImaMaxIndex;
    }
    // Bits 0 to 2 add a quarter, a half and the whole of the step to a base of one eighth, and bit
    // 3 negates the sum. From predictor 0 and index 0 (step 7), nibble 7 gives 0 + 1 + 3 + 7 = 11,
    // and the index moves to 8 (step 16).
    int16_t decode(uint32_t nibble) {
        int32_t step = kImaStepTable[index];
        int32_t diff = step >> 3;
        if (nibble & 1)
            diff += step >> 2;
        if (nibble & 2)
            diff += step >> 1;
        if (nibble & 4)
            diff += step;
        if (nibble & 8)
            diff = -diff;
        predictor += diff;
        if (predictor < -32768 || predictor > 32767)
            predictor = predictor < -32768 ? -32768 : 32767;
        index += kImaIndexTable[nibble & 15];
        // The clamp keeps the next lookup inside the 89 steps; start has to refuse a larger header
        // index because decode reads the table before it clamps.
        index = index < 0 ? 0 : (index > kImaMaxIndex ? kImaMaxIndex : index);
        return int16_t(predictor);
    }
};

} // namespace

uint32_t imaAdpcmSamplesPerBlockLimit(uint32_t blockSize, int32_t channels) {
    if (channels <= 0 || blockSize < kImaHeaderBytes * uint32_t(channels))
        return 0;
    // A mono block of 36 bytes leaves 32 data bytes, which is 8 words and so 8 * 8 + 1 = 65
    // samples.
    uint32_t dataBytes = blockSize - kImaHeaderBytes * uint32_t(channels);
    // Whole words per channel, 8 samples each, plus the header sample.
    return dataBytes / (4u * uint32_t(channels)) * 8u + 1u;
}

AudioEngineResult decodeImaAdpcmMono(const uint8_t* source, int16_t* destination, uint32_t blockCount,
                                     uint32_t blockSize, uint32_t samplesPerBlock, uint32_t stride) {
    for (uint32_t block = 0; block < blockCount; ++block) {
        const uint8_t* in = source + uint64_t(block) * blockSize;
        int16_t* out = destination + uint64_t(block) * samplesPerBlock * stride;
        ImaChannel channel;
        if (!channel.start(in))
            return kAudioResultFileError;
        *out = int16_t(channel.predictor);
        out += stride;
        const uint8_t* data = in + kImaHeaderBytes;
        // Written as i + 1 < samplesPerBlock so that a count of 0 cannot wrap around. Even i takes
        // the low half of a byte, odd i the high half.
        for (uint32_t i = 0; i + 1 < samplesPerBlock; ++i) {
            uint32_t nibble = (i & 1) ? data[i >> 1] >> 4 : data[i >> 1] & 15;
            *out = channel.decode(nibble);
            out += stride;
        }
    }
    return kAudioResultOk;
}

AudioEngineResult decodeImaAdpcmStereo(const uint8_t* source, int16_t* destination, uint32_t blockCount,
                                       uint32_t blockSize, uint32_t samplesPerBlock) {
    for (uint32_t block = 0; block < blockCount; ++block) {
        const uint8_t* in = source + uint64_t(block) * blockSize;
        int16_t* out = destination + uint64_t(block) * samplesPerBlock * 2;
        ImaChannel left;
        ImaChannel right;
        if (!left.start(in) || !right.start(in + kImaHeaderBytes))
            return kAudioResultFileError;
        if (samplesPerBlock == 0)
            continue;
        *out++ = int16_t(left.predictor);
        *out++ = int16_t(right.predictor);
        const uint8_t* group = in + 2 * kImaHeaderBytes;
        for (uint32_t done = 0; done + 1 < samplesPerBlock; group += 8) {
            uint32_t leftWord = uint32_t(group[0]) | uint32_t(group[1]) << 8 | uint32_t(group[2]) << 16 |
                                uint32_t(group[3]) << 24;
            uint32_t rightWord = uint32_t(group[4]) | uint32_t(group[5]) << 8 | uint32_t(group[6]) << 16 |
                                 uint32_t(group[7]) << 24;
            // The last group may be used only in part: with 12 samples per block, 11 follow the
            // header, so the groups give 8 and then 3.
            uint32_t frames = samplesPerBlock - 1 - done < 8 ? samplesPerBlock - 1 - done : 8;
            for (uint32_t i = 0; i < frames; ++i) {
                *out++ = left.decode((leftWord >> (4 * i)) & 15);
                *out++ = right.decode((rightWord >> (4 * i)) & 15);
            }
            done += frames;
        }
    }
    return kAudioResultOk;
}

AudioEngineResult decodeImaAdpcmInterleaved(const uint8_t* source, int16_t* destination, uint32_t blockSize,
                                            uint32_t samplesPerBlock, int32_t channels) {
    if (channels <= 0 || samplesPerBlock == 0 ||
        samplesPerBlock > imaAdpcmSamplesPerBlockLimit(blockSize, channels))
        return kAudioResultInvalidParameter;
    ImaChannel state[16];
    if (channels > 16)
        return kAudioResultInvalidParameter;
    uint32_t count = uint32_t(channels);
    for (uint32_t c = 0; c < count; ++c) {
        if (!state[c].start(source + c * kImaHeaderBytes))
            return kAudioResultFileError;
        destination[c] = int16_t(state[c].predictor);
    }
    const uint8_t* group = source + count * kImaHeaderBytes;
    for (uint32_t done = 0; done + 1 < samplesPerBlock; group += 4 * count) {
        uint32_t frames = samplesPerBlock - 1 - done < 8 ? samplesPerBlock - 1 - done : 8;
        for (uint32_t c = 0; c < count; ++c) {
            const uint8_t* word = group + 4 * c;
            // Each channel decodes its whole word before the next one starts, so its samples are
            // written count apart, behind the header frame and the frames already done.
            int16_t* out = destination + (1 + done) * count + c;
            for (uint32_t i = 0; i < frames; ++i) {
                uint32_t nibble = (i & 1) ? word[i >> 1] >> 4 : word[i >> 1] & 15;
                out[i * count] = state[c].decode(nibble);
            }
        }
        done += frames;
    }
    return kAudioResultOk;
}

} // namespace vireo
