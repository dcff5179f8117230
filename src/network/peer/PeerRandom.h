#pragma once
// Random numbers and hashing of the peer library: the MT19937 generator with the seeding by the multiplier
// 69069, its two process-wide instances, the operating system's secure random source for key material, and
// SuperFastHash for the address table. The process-wide generators are drawn under one lock: several
// peers of one process use them from their own update threads.
#include <cstddef>
#include <cstdint>

namespace vireo {

class Mutex;

// The seed of a generator drawn before it was ever seeded.
inline constexpr uint32_t kDefaultRandomSeed = 5489u;

class MersenneTwister {
public:
    static constexpr int kStateWords = 624;

    // x = s | 1, state[i] = x * 69069^i (mod 2^32).
    void seed(uint32_t s);
    uint32_t next();

private:
    void reload();

    uint32_t m_state[kStateWords] = {};
    uint32_t* m_next = m_state;
    int32_t m_left = -1;
};

// The two generators below are shared by every peer of the process (each on its own update thread): a
// draw from either holds this lock. Seeding and fillRandom take it themselves.
Mutex& processRandomLock();
// For Miller-Rabin bases and other random fills; seeded once from the secure source at the first start-up.
MersenneTwister& processRandom();
// For the fill bytes of sealed datagrams; seeded at each peer's start-up from its identifier.
MersenneTwister& envelopeRandom();

// At a peer's start-up: the envelope generator from the XOR of the identifier's two halves, and, at the
// first start-up of the process only, the process generator from the secure source.
void seedRandomAtPeerStartUp(uint64_t peerId);

// Whole words from the process generator, then the remaining 0 to 3 bytes from one more draw.
void fillRandom(uint8_t* out, size_t byteCount);
// The system's cryptographically secure source (getrandom); false when it failed.
bool secureRandomBytes(uint8_t* out, size_t byteCount);
// The published SuperFastHash; 0 for no data or a length of 0 or below.
uint32_t superFastHash(const uint8_t* data, int32_t length, uint32_t seed);

} // namespace vireo
