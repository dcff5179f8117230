// MT19937, the secure random source and SuperFastHash.
#include "network/peer/PeerRandom.h"

#include "core/threads/Mutex.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace vireo {

namespace {

constexpr int kTwistOffset = 397;
constexpr uint32_t kTwistMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7FFFFFFFu;

uint32_t twisterTemper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// Assembles a little-endian pair byte by byte, so neither alignment nor the host's byte order
// affects the hash: 0x34, 0x12 gives 0x1234.
uint32_t hashHalf(const uint8_t* at) {
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8);
}

MersenneTwister g_processRandom;
MersenneTwister g_envelopeRandom;

} // namespace

void MersenneTwister::seed(uint32_t s) {
    // An odd start times an odd multiplier keeps every word odd, so the state is never all zero.
    // Seeds 4 and 5 therefore give the same sequence.
    uint32_t x = s | 1u;
    m_state[0] = x;
    for (int i = 1; i < kStateWords; ++i) {
        x *= 69069u;
        m_state[i] = x;
    }
    // Zero makes the next draw reload with m_left at exactly -1, which reload tells apart from a
    // generator never seeded.
    m_left = 0;
    m_next = m_state;
}

void MersenneTwister::reload() {
    // A fresh generator starts at -1, so its first draw arrives here with -2 and gets the default
    // seed.
    if (m_left < -1) {
        seed(kDefaultRandomSeed);
    }
    // Works in place and in ascending order: from i = 227 on, the word at the twist offset is one
    // already renewed in this pass.
    for (int i = 0; i < kStateWords; ++i) {
        const uint32_t following = m_state[(i + 1) % kStateWords];
        const uint32_t y = ((m_state[i] & kUpperBit) | (following & kLowerBits)) >> 1;
        m_state[i] =
            m_state[(i + kTwistOffset) % kStateWords] ^ y ^ ((following & 1u) != 0 ? kTwistMatrix : 0u);
    }
    // next() hands out word 0 itself after a reload, which leaves 623 words starting at word 1.
    m_left = kStateWords - 1;
    m_next = m_state + 1;
}

uint32_t MersenneTwister::next() {
    if (--m_left < 0) {
        reload();
        return twisterTemper(m_state[0]);
    }
    return twisterTemper(*m_next++);
}

// A function-local static is constructed on first use, so the lock is ready even for callers
// running during static initialisation.
Mutex& processRandomLock() {
    static Mutex lock;
    return lock;
}

MersenneTwister& processRandom() {
    return g_processRandom;
}
MersenneTwister& envelopeRandom() {
    return g_envelopeRandom;
}

void seedRandomAtPeerStartUp(uint64_t peerId) {
    static std::atomic<bool> processSeeded{false};
    MutexLock lock(processRandomLock());
    g_envelopeRandom.seed(uint32_t(peerId >> 32) ^ uint32_t(peerId));
    // exchange returns the earlier value, so only the first start-up enters; later peers leave the
    // running process sequence undisturbed.
    if (!processSeeded.exchange(true)) {
        uint32_t seed = kDefaultRandomSeed;
        secureRandomBytes(reinterpret_cast<uint8_t*>(&seed), sizeof(seed));
        g_processRandom.seed(seed);
    }
}

void fillRandom(uint8_t* out, size_t byteCount) {
    MutexLock lock(processRandomLock());
    size_t at = 0;
    for (; at + 4 <= byteCount; at += 4) {
        const uint32_t word = g_processRandom.next();
        // Copied with memcpy because out need not be aligned. For 10 bytes, two words are copied
        // here and the last 2 bytes come from a third draw, whose other half is dropped.
        std::memcpy(out + at, &word, 4);
    }
    if (at < byteCount) {
        const uint32_t word = g_processRandom.next();
        std::memcpy(out + at, &word, byteCount - at);
    }
}

bool secureRandomBytes(uint8_t* out, size_t byteCount) {
    size_t at = 0;
    while (at < byteCount) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, hence the
        // loop. On false, out may be partly filled and must not be used.
        const ssize_t got = getrandom(out + at, byteCount - at, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        at += size_t(got);
    }
    return true;
}

uint32_t superFastHash(const uint8_t* data, int32_t length, uint32_t seed) {
    if (data == nullptr || length <= 0) {
        return 0;
    }
    uint32_t h = seed;
    // Whole 4-byte groups go through the loop and the rest through the switch: length 11 makes 2
    // groups and remainder 3.
    const int32_t remainder = length & 3;
    for (int32_t groups = length >> 2; groups > 0; --groups) {
        h += hashHalf(data);
        const uint32_t t = (hashHalf(data + 2) << 11) ^ h;
        h = (h << 16) ^ t;
        data += 4;
        h += h >> 11;
    }
    switch (remainder) {
    case 3:
        h += hashHalf(data);
        h ^= h << 16;
        // The odd last byte is sign-extended, 0x80 becoming 0xFFFFFF80. Reading it as unsigned
        // would change the hash of data whose last odd byte is 0x80 or above.
        h ^= uint32_t(int32_t(int8_t(data[2]))) << 18;
        h += h >> 11;
        break;
    case 2:
        h += hashHalf(data);
        h ^= h << 11;
        h += h >> 17;
        break;
    case 1:
        h += uint32_t(int32_t(int8_t(data[0])));
        h ^= h << 10;
        h += h >> 1;
        break;
    default:
        break;
    }
    // These last shifts spread the final bytes over all 32 bits; without them, inputs differing
    // only at the end would hash close together.
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return h;
}

} // namespace vireo
