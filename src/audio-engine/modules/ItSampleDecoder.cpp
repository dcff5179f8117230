/*
 * Expands compressed 8-bit and 16-bit samples by reading variable-width deltas from
 * length-prefixed blocks and summing them into the caller's buffer. The decode8 and decode16 entry
 * points hand the decoder itself to one shared template, which calls readBlock to load a block and
 * then readBits to draw codes from it. The loaded block and its bit position live in the decoder
 * and change with every read, so one instance can serve only one decode at a time. The caller's
 * cursor moves past each block as it is loaded, which lets a further call continue from there.
 */
#include "audio-engine/modules/ItSampleDecoder.h"

#include "audio-engine/AudioEngineMemory.h"

#include <cstring>

namespace vireo {

namespace {

// The shape both sample sizes share: the width-change rules and the value's sign extension differ only
// by the sample's bits.
template <typename Sample, int Bits>
AudioEngineResult decodeChannel(ItSampleDecoder& decoder, const uint8_t** cursor, const uint8_t* end,
                                Sample* destination, uint32_t count, bool doubleDelta, uint32_t stride,
                                uint32_t blockSamples) {
    if (!destination || !cursor || !*cursor)
        return kAudioResultInvalidParameter;
    constexpr int32_t startWidth = Bits + 1;
    constexpr uint32_t lowWidthExtraBits = Bits == 8 ? 3 : 4;
    constexpr uint32_t borderSpan = Bits == 8 ? 8 : 16;
    constexpr uint32_t fullMask = Bits == 8 ? 0xFF : 0xFFFF;
    uint32_t done = 0;
    while (done < count) {
        // A failure here leaves the samples of earlier blocks in the destination and the cursor
        // after the last block loaded.
        AudioEngineResult result = decoder.readBlock(cursor, end);
        if (result != kAudioResultOk)
            return result;
        uint32_t inBlock = count - done < blockSamples ? count - done : blockSamples;
        int32_t width = startWidth;
        // Width and both sums start afresh in each block, so no delta carries over from the one
        // before.
        Sample sum1 = 0, sum2 = 0;
        uint32_t produced = 0;
        while (produced < inBlock) {
            // A width code can yield 0 or a value above the start width, as 0x1FF does for 8 bits:
            // (0x1FF + 1) & 0xFF is 0.
            if (width < 1 || width > startWidth)
                return kAudioResultUnsupportedFormat;
            uint32_t v = decoder.readBits(uint32_t(width));
            if (width <= 6) {
                if (v == 1u << (width - 1)) {
                    int32_t next = int32_t(decoder.readBits(lowWidthExtraBits)) + 1;
                    // The current width is never encoded, so values from it upwards move up by
                    // one: at width 3, a stored 3 means 4.
                    width = next < width ? next : next + 1;
                    continue;
                }
            } else if (width < startWidth) {
                // For 8-bit samples at width 7, border is 63 - 4 = 59, so codes 60 to 67 give 1 to
                // 8, which become widths 1 to 6, 8 and 9.
                uint32_t border = (fullMask >> (startWidth - width)) - borderSpan / 2;
                if (v > border && v <= border + borderSpan) {
                    int32_t next = int32_t(v - border);
                    width = next < width ? next : next + 1;
                    continue;
                }
            } else if (v & (1u << Bits)) {
                // At the start width the top bit marks a width change: for 8 bits, 0x104 selects
                // width 5.
                width = int32_t((v + 1) & 0xFF);
                continue;
            }
            int32_t value = int32_t(v);
            // Wider codes need no extension, because the cast to Sample already takes the sign
            // from its own top bit.
            if (width < Bits) {
                int32_t shift = 32 - width;
                value = int32_t(uint32_t(value) << shift) >> shift;
            }
            // Sums wrap at the sample's size. Deltas 3, 2, -1 give 3, 5, 4 in sum1 and 3, 8, 12 in
            // sum2.
            sum1 = Sample(sum1 + Sample(value));
            sum2 = Sample(sum2 + sum1);
            destination[size_t(done + produced) * stride] = doubleDelta ? sum2 : sum1;
            produced += 1;
        }
        done += inBlock;
    }
    return kAudioResultOk;
}

} // namespace

ItSampleDecoder::~ItSampleDecoder() {
    freeBlock();
}

// Also resets the read position, so repeated calls are harmless and readBits returns 0 until
// another block is loaded.
void ItSampleDecoder::freeBlock() {
    if (block_)
        VIREO_AUDIO_FREE(block_);
    block_ = nullptr;
    blockWords_ = 0;
    word_ = 0;
    bitsLeft_ = 0;
}

AudioEngineResult ItSampleDecoder::readBlock(const uint8_t** cursor, const uint8_t* end) {
    freeBlock();
    const uint8_t* at = *cursor;
    if (end < at || end - at < 2)
        return kAudioResultEndOfFile;
    // The length prefix is little-endian and counts only the bytes after it.
    uint32_t length = uint32_t(at[0] | at[1] << 8);
    at += 2;
    if (uint32_t(end - at) < length)
        return kAudioResultEndOfFile;
    // Twice the data's length (at least two words beyond it), zeroed past the data.
    blockWords_ = (2 * length + 8 + 3) / 4;
    block_ = static_cast<uint32_t*>(VIREO_AUDIO_ALLOC(blockWords_ * 4, 0));
    if (!block_) {
        blockWords_ = 0;
        return kAudioResultOutOfMemory;
    }
    std::memset(block_, 0, blockWords_ * 4);
    for (uint32_t i = 0; i < length; ++i)
        block_[i / 4] |= uint32_t(at[i]) << (8 * (i % 4));
    *cursor = at + length;
    word_ = 0;
    bitsLeft_ = 32;
    return kAudioResultOk;
}

// Takes bits from the low end and shifts them out of the block itself, so a block can be read only
// once. Past the end it returns zeros, which the decoding loop takes as zero deltas rather than
// width changes, so it still finishes.
uint32_t ItSampleDecoder::readBits(uint32_t n) {
    if (!block_ || n == 0 || n > 17)
        return 0;
    if (word_ >= blockWords_)
        return 0;
    uint32_t& current = block_[word_];
    if (bitsLeft_ >= n) {
        uint32_t value = current & ((1u << n) - 1);
        current = n == 32 ? 0 : current >> n;
        bitsLeft_ -= n;
        return value;
    }
    // The code straddles two words: with 5 bits left and n = 9, these 5 form the low part, the
    // next word supplies 4 above them, and 28 remain there.
    uint32_t value = bitsLeft_ ? current & ((1u << bitsLeft_) - 1) : 0;
    uint32_t taken = bitsLeft_;
    word_ += 1;
    uint32_t need = n - taken;
    if (word_ >= blockWords_) {
        bitsLeft_ = 0;
        return value;
    }
    uint32_t& next = block_[word_];
    value |= (next & ((1u << need) - 1)) << taken;
    next >>= need;
    bitsLeft_ = 32 - need;
    return value;
}

AudioEngineResult ItSampleDecoder::decode8(const uint8_t** cursor, const uint8_t* end, int8_t* destination,
                                           uint32_t count, bool doubleDelta, uint32_t stride) {
    // An empty request succeeds without consuming a block, while null pointers fall through to the
    // template's parameter check.
    if (count == 0 && destination && cursor && *cursor)
        return kAudioResultOk;
    AudioEngineResult result = decodeChannel<int8_t, 8>(*this, cursor, end, destination, count, doubleDelta,
                                                        stride, kItBlockSamples8);
    freeBlock();
    return result;
}

AudioEngineResult ItSampleDecoder::decode16(const uint8_t** cursor, const uint8_t* end, int16_t* destination,
                                            uint32_t count, bool doubleDelta, uint32_t stride) {
    if (count == 0 && destination && cursor && *cursor)
        return kAudioResultOk;
    AudioEngineResult result = decodeChannel<int16_t, 16>(*this, cursor, end, destination, count, doubleDelta,
                                                          stride, kItBlockSamples16);
    // Runs after failures too, so no block outlives the call.
    freeBlock();
    return result;
}

} // namespace vireo
