// The container checksum: MD5's rounds over 64-byte blocks with a final block of the container format's
// own (the bit length leads, 2L + 1 closes it).

#include "gfx/direct3d/dxbc/DxbcContainer.h"

#include <cstring>

namespace vireo {
namespace {

// Hashes a byte range into four words, with the context carrying everything between steps.
// computeDxbcChecksum seeds state, then checksumUpdate gathers bytes in block and hands each full
// 64 bytes to checksumBlock, and checksumFinish pads the remainder and writes the result. How full
// block is between calls is not stored: it is the low six bits of lengthLow, so the length has to
// advance by exactly the bytes copied.
struct DxbcChecksumContext {
    uint32_t state[4];
    // The processed length in bytes: the low word modulo 2^29 and the high part.
    uint32_t lengthLow;
    // Counts units of 2^29 bytes: a length of 2^29 + 5 is held as lengthHigh 1 and lengthLow 5.
    uint32_t lengthHigh;
    uint8_t block[64];
};

constexpr uint32_t kChecksumLowLengthMask = 0x1FFFFFFFu;
constexpr uint32_t kChecksumInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
constexpr uint8_t kChecksumPadMarker = 0x80;
// Where the final block's closing word (2L + 1) lies in the buffer.
constexpr uint32_t kChecksumClosingWordOffset = 56;

constexpr uint32_t kChecksumShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                          5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                          4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                          6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kChecksumSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The shift has to lie in 1 to 31, since shifting by 32 is undefined; the table's values run from
// 4 to 23.
uint32_t checksumRotate(uint32_t value, uint32_t shift) {
    return value << shift | value >> (32 - shift);
}

void checksumBlock(uint32_t state[4], const uint8_t* block) {
    uint32_t words[16];
    for (uint32_t i = 0; i < 16; ++i) {
        // Assembled byte by byte as little-endian, so neither the host's byte order nor the
        // block's alignment matters.
        words[i] = readDxbcWord(block + 4 * i);
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t mixed = 0;
        uint32_t word = 0;
        if (i < 16) {
            mixed = (b & c) | (~b & d);
            word = i;
        } else if (i < 32) {
            mixed = (d & b) | (~d & c);
            // Walks the block in strides of 5 modulo 16: steps 16, 17 and 18 take words 1, 6 and
            // 11, and each word is used once in the round.
            word = (5 * i + 1) % 16;
        } else if (i < 48) {
            mixed = b ^ c ^ d;
            word = (3 * i + 5) % 16;
        } else {
            mixed = c ^ (b | ~d);
            word = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + checksumRotate(a + mixed + kChecksumSines[i] + words[word], kChecksumShifts[i]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void checksumUpdate(DxbcChecksumContext& context, const uint8_t* data, size_t length) {
    // Taken before the length advances, as it is the number of bytes earlier calls left in block.
    size_t buffered = context.lengthLow & 63;
    const uint64_t total = (static_cast<uint64_t>(context.lengthHigh) << 29 | context.lengthLow) + length;
    context.lengthLow = static_cast<uint32_t>(total) & kChecksumLowLengthMask;
    context.lengthHigh = static_cast<uint32_t>(total >> 29);
    while (length > 0) {
        // With 60 bytes buffered and 10 coming, 4 complete the block and the other 6 start the
        // next one.
        const size_t take = length < 64 - buffered ? length : 64 - buffered;
        std::memcpy(context.block + buffered, data, take);
        buffered += take;
        data += take;
        length -= take;
        if (buffered == 64) {
            checksumBlock(context.state, context.block);
            buffered = 0;
        }
    }
}

void checksumFinish(DxbcChecksumContext& context, uint8_t result[kDxbcChecksumBytes]) {
    const uint32_t lengthBytes = context.lengthLow | context.lengthHigh << 29;
    uint32_t remainder = context.lengthLow & 63;
    context.block[remainder++] = kChecksumPadMarker;
    // The marker fits because at most 63 bytes are buffered. 55 leftover bytes give 56 here and
    // still fit before the closing word; 56 give 57, so this block is zero-filled and hashed by
    // itself and the final block starts empty.
    if (remainder > kChecksumClosingWordOffset) {
        std::memset(context.block + remainder, 0, 64 - remainder);
        checksumBlock(context.state, context.block);
        remainder = 0;
    }
    std::memset(context.block + remainder, 0, kChecksumClosingWordOffset - remainder);
    writeDxbcWord(context.block + kChecksumClosingWordOffset, 2 * lengthBytes + 1);
    uint8_t last[64];
    writeDxbcWord(last, 8 * lengthBytes);
    // The bit length goes in front, so the buffer moves up by four bytes: data and zeros land at 4
    // to 59, the closing word at 60 to 63.
    std::memcpy(last + 4, context.block, 60);
    checksumBlock(context.state, last);
    for (uint32_t i = 0; i < 4; ++i) {
        writeDxbcWord(result + 4 * i, context.state[i]);
    }
}

} // namespace

void computeDxbcChecksum(const uint8_t* data, size_t length, uint8_t result[kDxbcChecksumBytes]) {
    DxbcChecksumContext context;
    std::memcpy(context.state, kChecksumInitialState, sizeof(context.state));
    context.lengthLow = 0;
    context.lengthHigh = 0;
    checksumUpdate(context, data, length);
    checksumFinish(context, result);
    // The context holds a copy of the last bytes; wipe it.
    volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(&context);
    // The volatile access keeps the compiler from dropping stores to an object that is about to go
    // out of scope.
    for (size_t i = 0; i < sizeof(context); ++i) {
        wipe[i] = 0;
    }
}

} // namespace vireo
