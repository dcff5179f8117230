// SHA-1, AES-128, the datagram envelope and the RSA key pair.
//
// ---- index ----
// sha-1; aes-128; envelope; big-number words; montgomery arithmetic; primes; rsa key pair
#include "network/peer/PeerSecurity.h"

#include "core/threads/Mutex.h"
#include "network/peer/PeerRandom.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// ---- sha-1 ----

uint32_t shaRotate(uint32_t value, int bits) {
    // The count must be 1 to 31, because a count of 0 would shift right by 32, which C++ leaves
    // undefined for a 32-bit value. SHA-1 passes 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

// ---- aes-128 ----

struct AesTables {
    uint8_t sbox[256];
    uint8_t inverse[256];
    AesTables() {
        // The S-box from the multiplicative inverse in GF(2^8) and the affine map of the standard.
        uint8_t p = 1;
        uint8_t q = 1;
        // Each pass multiplies p by 3 and divides q by 3, so q stays the inverse of p. 3 generates
        // the whole multiplicative group, so p takes all 255 nonzero values before it is 1 again.
        // The first pass gives p = 0x03 and q = 0xF6, and sbox[0x03] becomes 0x7B.
        do {
            p = uint8_t(p ^ (p << 1) ^ ((p & 0x80) != 0 ? 0x1B : 0));
            q ^= uint8_t(q << 1);
            q ^= uint8_t(q << 2);
            q ^= uint8_t(q << 4);
            if ((q & 0x80) != 0) {
                q ^= 0x09;
            }
            const uint8_t x = uint8_t(q ^ rotl(q, 1) ^ rotl(q, 2) ^ rotl(q, 3) ^ rotl(q, 4));
            sbox[p] = uint8_t(x ^ 0x63);
        } while (p != 1);
        // Zero has no inverse and the loop never reaches it, so its entry is the affine constant
        // alone.
        sbox[0] = 0x63;
        // The S-box is a permutation of the 256 byte values, so this fills every entry of the
        // inverse table.
        for (int i = 0; i < 256; ++i) {
            inverse[sbox[i]] = uint8_t(i);
        }
    }
    static uint8_t rotl(uint8_t v, int s) { return uint8_t((v << s) | (v >> (8 - s))); }
};

// The tables are built on the first call and shared from then on. C++ runs the constructor of a
// local static once, even when two threads arrive together.
const AesTables& aesTables() {
    static const AesTables tables;
    return tables;
}

// Multiplies by x in GF(2^8): when bit 7 is shifted out, 0x1B folds it back in. 0x40 becomes 0x80,
// and 0x80 becomes 0x1B.
uint8_t aesTimes2(uint8_t v) {
    return uint8_t((v << 1) ^ ((v & 0x80) != 0 ? 0x1B : 0));
}

// Shift and add in GF(2^8), where addition is XOR. For b = 14 (binary 1110) the result is a times
// 2, 4 and 8 XORed together.
uint8_t aesMultiply(uint8_t a, uint8_t b) {
    uint8_t result = 0;
    while (b != 0) {
        if ((b & 1) != 0) {
            result ^= a;
        }
        a = aesTimes2(a);
        b >>= 1;
    }
    return result;
}

void aesAddRoundKey(uint8_t* state, const uint8_t* key) {
    for (int i = 0; i < 16; ++i) {
        state[i] ^= key[i];
    }
}

// The state is stored column by column, with row r of column c at c * 4 + r. Row r turns left by r
// columns, or right by r for the inverse. In row 1, column 3 is filled from column 0 when
// encrypting and column 0 from column 3 when decrypting.
void aesShiftRows(uint8_t* s, bool inverse) {
    uint8_t t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // The + 4 keeps the left operand of % from going negative, since C++ would then give a
            // negative column.
            const int from = inverse ? ((c - r + 4) % 4) : ((c + r) % 4);
            t[c * 4 + r] = s[from * 4 + r];
        }
    }
    std::memcpy(s, t, 16);
}

void aesMixColumns(uint8_t* s, bool inverse) {
    for (int c = 0; c < 4; ++c) {
        uint8_t* col = s + c * 4;
        // The old column is copied first because each new byte depends on all four old ones.
        const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        if (!inverse) {
            // The matrix row is 2 3 1 1, turned by one place for each following row. Times 3 is
            // written as aesTimes2(a) ^ a.
            col[0] = uint8_t(aesTimes2(a0) ^ aesTimes2(a1) ^ a1 ^ a2 ^ a3);
            col[1] = uint8_t(a0 ^ aesTimes2(a1) ^ aesTimes2(a2) ^ a2 ^ a3);
            col[2] = uint8_t(a0 ^ a1 ^ aesTimes2(a2) ^ aesTimes2(a3) ^ a3);
            col[3] = uint8_t(aesTimes2(a0) ^ a0 ^ a1 ^ a2 ^ aesTimes2(a3));
        } else {
            // The inverse matrix row is 14 11 13 9, again turned by one place for each following
            // row.
            col[0] =
                uint8_t(aesMultiply(a0, 14) ^ aesMultiply(a1, 11) ^ aesMultiply(a2, 13) ^ aesMultiply(a3, 9));
            col[1] =
                uint8_t(aesMultiply(a0, 9) ^ aesMultiply(a1, 14) ^ aesMultiply(a2, 11) ^ aesMultiply(a3, 13));
            col[2] =
                uint8_t(aesMultiply(a0, 13) ^ aesMultiply(a1, 9) ^ aesMultiply(a2, 14) ^ aesMultiply(a3, 11));
            col[3] =
                uint8_t(aesMultiply(a0, 11) ^ aesMultiply(a1, 13) ^ aesMultiply(a2, 9) ^ aesMultiply(a3, 14));
        }
    }
}

// ---- envelope ----

// The envelope checksum's fixed 16-bit state and step.
constexpr uint16_t kEnvelopeChecksumStart = 0x3A5C;
constexpr uint32_t kEnvelopeChecksumMultiplier = 0x6D2B;
constexpr uint32_t kEnvelopeChecksumAddend = 0x1F35;
// Four checksum bytes, one random byte, and one byte with the fill count in its low four bits and
// random bits above them.
constexpr uint32_t kEnvelopeHeaderBytes = 6;

// Sums the bytes after XORing each with the high half of a running 16-bit state. The state takes
// in every byte passed so far, so the sum depends on the order of the bytes and not just on their
// values. seal and open must run it over the same span, from byte 4 to the end.
uint32_t envelopeChecksum(const uint8_t* bytes, uint32_t count) {
    uint32_t state = kEnvelopeChecksumStart;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t c = (bytes[i] ^ (state >> 8)) & 0xFF;
        sum += c;
        // c + state is at most 65,790, so the product and addend stay below 2^32 before the mask
        // cuts the state back to 16 bits.
        state = ((c + state) * kEnvelopeChecksumMultiplier + kEnvelopeChecksumAddend) & 0xFFFF;
    }
    return sum;
}

void envelopeXorBlock(uint8_t* block, const uint8_t* with) {
    for (uint32_t i = 0; i < BlockCipherEnvelope::kBlockBytes; ++i) {
        block[i] ^= with[i];
    }
}

// ---- big-number words ----

int bigCompare(const uint32_t* a, const uint32_t* b, int n) {
    // The most significant word is last, so the scan runs downwards and the first difference
    // decides.
    for (int i = n - 1; i >= 0; --i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// r may be a or b, since each word is read before it is written. The returned carry is bit 32n of
// the sum, and a caller whose numbers can fill all n words has to look at it.
uint32_t bigAdd(uint32_t* r, const uint32_t* a, const uint32_t* b, int n) {
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        carry += uint64_t(a[i]) + b[i];
        r[i] = uint32_t(carry);
        carry >>= 32;
    }
    return uint32_t(carry);
}

uint32_t bigSubtract(uint32_t* r, const uint32_t* a, const uint32_t* b, int n) {
    uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t difference = uint64_t(a[i]) - b[i] - borrow;
        r[i] = uint32_t(difference);
        // A negative difference wraps in 64 bits and sets bit 63. 0 - 1 leaves the word 0xFFFFFFFF
        // and a borrow of 1 for the next word.
        borrow = (difference >> 63) & 1;
    }
    return uint32_t(borrow);
}

bool bigIsOne(const uint32_t* a, int n) {
    if (a[0] != 1) {
        return false;
    }
    for (int i = 1; i < n; ++i) {
        if (a[i] != 0) {
            return false;
        }
    }
    return true;
}

void bigMultiply(uint32_t* r, const uint32_t* a, int an, const uint32_t* b, int bn) {
    // r needs an + bn words and must not overlap a or b, because it is cleared before they are
    // read.
    std::memset(r, 0, sizeof(uint32_t) * size_t(an + bn));
    for (int i = 0; i < an; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < bn; ++j) {
            // This cannot overflow: (2^32 - 1)^2 plus two more values of at most 2^32 - 1 is
            // exactly 2^64 - 1.
            carry += uint64_t(a[i]) * b[j] + r[i + j];
            r[i + j] = uint32_t(carry);
            carry >>= 32;
        }
        r[i + bn] = uint32_t(carry);
    }
}

uint32_t bigModWord(const uint32_t* a, int n, uint32_t m) {
    uint64_t remainder = 0;
    for (int i = n - 1; i >= 0; --i) {
        // The remainder is below m and so below 2^32, which leaves room for the next word under
        // it. m must not be 0.
        remainder = ((remainder << 32) | a[i]) % m;
    }
    return uint32_t(remainder);
}

// r = a mod m for a of an words and m of n words (bit by bit: the numbers are small and this runs only
// while keys are made and opened).
void bigReduce(uint32_t* r, const uint32_t* a, int an, const uint32_t* m, int n) {
    // The spare word is for the shift: acc is below m before it and at most 2m - 1 after it, which
    // can need one bit more than n words. For the same reason a single subtraction is enough. For
    // 13 mod 5 the bits 1101 take acc through 1, 3, 6 - 5 = 1 and 3.
    uint32_t acc[kRsaModulusWords + 1] = {};
    uint32_t wide[kRsaModulusWords + 1] = {};
    std::memcpy(wide, m, sizeof(uint32_t) * size_t(n));
    for (int bit = an * 32 - 1; bit >= 0; --bit) {
        uint32_t top = 0;
        for (int i = 0; i <= n; ++i) {
            const uint32_t next = acc[i] >> 31;
            acc[i] = (acc[i] << 1) | top;
            top = next;
        }
        acc[0] |= (a[bit / 32] >> (bit % 32)) & 1;
        if (bigCompare(acc, wide, n + 1) >= 0) {
            bigSubtract(acc, acc, wide, n + 1);
        }
    }
    // r is written only here, so it may be the same array as a.
    std::memcpy(r, acc, sizeof(uint32_t) * size_t(n));
}

// ---- montgomery arithmetic ----

// -m^-1 mod 2^32 for an odd m.
uint32_t montgomeryConstant(uint32_t m0) {
    // Newton's iteration: 1 is the inverse of any odd number mod 2, and each step doubles the
    // number of correct low bits, so five steps give 32. For m0 = 3 the values run 1, -1, -5, -85,
    // and 3 x -85 = -255 is already 1 mod 256. An even m0 has no inverse.
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2 - m0 * inverse;
    }
    return 0u - inverse;
}

// r = a x b x R^-1 mod m (R = 2^(32n)); a and b below m.
void montgomeryMultiply(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* m, int n,
                        uint32_t constant) {
    uint32_t t[kRsaModulusWords + 2] = {};
    for (int i = 0; i < n; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < n; ++j) {
            carry += uint64_t(a[j]) * b[i] + t[j];
            t[j] = uint32_t(carry);
            carry >>= 32;
        }
        carry += t[n];
        t[n] = uint32_t(carry);
        t[n + 1] = uint32_t(carry >> 32);
        // The factor makes the low word of t + factor x m zero. That word can then be dropped,
        // which divides by 2^32 exactly; after n rounds the division by R is complete.
        const uint32_t factor = t[0] * constant;
        carry = uint64_t(factor) * m[0] + t[0];
        carry >>= 32;
        for (int j = 1; j < n; ++j) {
            carry += uint64_t(factor) * m[j] + t[j];
            t[j - 1] = uint32_t(carry);
            carry >>= 32;
        }
        carry += t[n];
        t[n - 1] = uint32_t(carry);
        t[n] = t[n + 1] + uint32_t(carry >> 32);
    }
    // With a and b below m, t is below 2m here, so one subtraction brings it into range. When t[n]
    // is set, the borrow out of the n words cancels it, which is why the return value is not used.
    if (t[n] != 0 || bigCompare(t, m, n) >= 0) {
        bigSubtract(t, t, m, n);
    }
    // The work is done in t, so r may be a or b, as the squarings in montgomeryPower rely on.
    std::memcpy(r, t, sizeof(uint32_t) * size_t(n));
}

// r = base^exponent mod m; base below m.
void montgomeryPower(uint32_t* r, const uint32_t* base, const uint32_t* exponent, int exponentWords,
                     const uint32_t* m, int n, uint32_t constant) {
    // R^2 mod m by doubling 1 through 2 x 32n places.
    uint32_t rSquared[kRsaModulusWords + 1] = {1};
    // After 64n doublings the 1 has become 2^(64n), which is R^2, kept below m all the way. The
    // carry counts too, because a modulus with its top bit set lets the doubled value run past n
    // words.
    for (int i = 0; i < 64 * n; ++i) {
        const uint32_t carry = bigAdd(rSquared, rSquared, rSquared, n);
        if (carry != 0 || bigCompare(rSquared, m, n) >= 0) {
            bigSubtract(rSquared, rSquared, m, n);
        }
    }
    uint32_t baseForm[kRsaModulusWords];
    uint32_t result[kRsaModulusWords] = {1};
    // Multiplying by R^2 takes one R out again and leaves base x R, the Montgomery form. The 1 in
    // result becomes R mod m in the same way.
    montgomeryMultiply(baseForm, base, rSquared, m, n, constant);
    montgomeryMultiply(result, result, rSquared, m, n, constant);
    // Square and multiply from the top bit: exponent 5 (101) gives base, base^2, then base^4 x
    // base. Leading zero bits only square the 1.
    for (int bit = exponentWords * 32 - 1; bit >= 0; --bit) {
        montgomeryMultiply(result, result, result, m, n, constant);
        if (((exponent[bit / 32] >> (bit % 32)) & 1) != 0) {
            montgomeryMultiply(result, result, baseForm, m, n, constant);
        }
    }
    const uint32_t one[kRsaModulusWords] = {1};
    // Multiplying by a plain 1 removes the remaining factor R and gives the ordinary number.
    montgomeryMultiply(r, result, one, m, n, constant);
}

// ---- primes ----

constexpr int kMillerRabinRounds = 40;

// The candidate must be odd and above 1. The Montgomery constant exists only for an odd modulus,
// and a candidate of 1 would leave d at 0, so the halving loop would never end.
bool millerRabinProbablyPrime(const uint32_t* candidate, int n) {
    uint32_t minusOne[kRsaModulusWords];
    const uint32_t one[kRsaModulusWords] = {1};
    bigSubtract(minusOne, candidate, one, n);
    // candidate - 1 = d x 2^s.
    uint32_t d[kRsaModulusWords];
    std::memcpy(d, minusOne, sizeof(uint32_t) * size_t(n));
    int s = 0;
    while ((d[0] & 1) == 0) {
        for (int i = 0; i < n; ++i) {
            d[i] = (d[i] >> 1) | (i + 1 < n ? d[i + 1] << 31 : 0);
        }
        ++s;
    }
    const uint32_t constant = montgomeryConstant(candidate[0]);
    for (int round = 0; round < kMillerRabinRounds; ++round) {
        uint32_t base[kRsaModulusWords];
        // Redraws until the base lies between 2 and candidate - 1; 0 and 1 tell nothing about the
        // candidate. The lock is taken for each draw, so other threads can use the shared
        // generator while the powers are computed.
        do {
            MutexLock lock(processRandomLock());
            for (int i = 0; i < n; ++i) {
                base[i] = processRandom().next();
            }
        } while (bigCompare(base, candidate, n) >= 0 || bigCompare(base, one, n) <= 0);
        uint32_t x[kRsaModulusWords];
        montgomeryPower(x, base, d, n, candidate, n, constant);
        // A prime gives 1 or -1 here, or reaches -1 in the squarings below. Either result now
        // means that this base has nothing against the candidate.
        if (bigIsOne(x, n) || bigCompare(x, minusOne, n) == 0) {
            continue;
        }
        bool witness = true;
        // At most s - 1 squarings remain before the exponent would reach candidate - 1. With s = 1
        // there are none, and the base is a witness at once.
        for (int i = 1; i < s && witness; ++i) {
            uint32_t squared[2 * kRsaModulusWords];
            bigMultiply(squared, x, n, x, n);
            bigReduce(x, squared, 2 * n, candidate, n);
            witness = bigCompare(x, minusOne, n) != 0;
        }
        if (witness) {
            // One witness proves the candidate composite. A composite passes a single random base
            // with a chance of at most 1/4, hence the many rounds before true is returned.
            return false;
        }
    }
    return true;
}

// x = e^-1 mod m for a small e: x = (1 + m k) / e with m k = -1 mod e. False when no inverse exists.
bool inverseOfWord(uint32_t e, const uint32_t* m, int n, uint32_t* x) {
    const uint32_t mModE = bigModWord(m, n, e);
    // k = -(m^-1) mod e by the extended Euclid on words.
    int64_t oldR = mModE, r = e, oldS = 1, s = 0;
    // Each step keeps oldR equal to oldS x m mod e. When r reaches 0, oldR is the greatest common
    // divisor, and oldS is the inverse if that divisor is 1.
    while (r != 0) {
        const int64_t quotient = oldR / r;
        int64_t kept = r;
        r = oldR - quotient * r;
        oldR = kept;
        kept = s;
        s = oldS - quotient * s;
        oldS = kept;
    }
    if (oldR != 1) {
        return false;
    }
    // oldS can be negative, so it is brought into 0 to e - 1. For e = 5 and m = 7, oldS ends at -2
    // and the inverse is 3; then k = 2 and x = (1 + 14) / 5 = 3, and indeed 3 x 5 = 15 is 1 mod 7.
    const uint64_t inverse = uint64_t(((oldS % int64_t(e)) + int64_t(e)) % int64_t(e));
    const uint32_t k = uint32_t((e - inverse) % e);
    uint32_t product[kRsaModulusWords + 1];
    bigMultiply(product, m, n, &k, 1);
    uint32_t one[kRsaModulusWords + 1] = {1};
    bigAdd(product, product, one, n + 1);
    // Divide by e.
    uint64_t remainder = 0;
    uint32_t quotient[kRsaModulusWords + 1];
    // Long division from the top word. The remainder stays below e, so each quotient digit fits 32
    // bits.
    for (int i = n; i >= 0; --i) {
        const uint64_t value = (remainder << 32) | product[i];
        quotient[i] = uint32_t(value / e);
        remainder = value % e;
    }
    // k is at most e - 1, so the quotient does not exceed m and its extra top word is 0.
    std::memcpy(x, quotient, sizeof(uint32_t) * size_t(n));
    return remainder == 0;
}

} // namespace

// ---- sha-1 ----

void Sha1::init() {
    m_state[0] = 0x67452301u;
    m_state[1] = 0xEFCDAB89u;
    m_state[2] = 0x98BADCFEu;
    m_state[3] = 0x10325476u;
    m_state[4] = 0xC3D2E1F0u;
    m_length = 0;
    m_buffered = 0;
}

void Sha1::block(const uint8_t* bytes) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // SHA-1 reads its words most significant byte first, whatever the host's byte order.
        w[i] = (uint32_t(bytes[i * 4]) << 24) | (uint32_t(bytes[i * 4 + 1]) << 16) |
               (uint32_t(bytes[i * 4 + 2]) << 8) | bytes[i * 4 + 3];
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = shaRotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f = 0;
        uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = shaRotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = shaRotate(b, 30);
        b = a;
        a = t;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void Sha1::update(const uint8_t* bytes, size_t length) {
    // The length counts every byte given, including the padding that final sends through here.
    m_length += length;
    while (length > 0) {
        const size_t take = std::min<size_t>(64 - m_buffered, length);
        std::memcpy(m_buffer + m_buffered, bytes, take);
        m_buffered += uint32_t(take);
        bytes += take;
        length -= take;
        // A full buffer is hashed at once, so m_buffered is always below 64 between calls. final
        // depends on that for its padding.
        if (m_buffered == 64) {
            block(m_buffer);
            m_buffered = 0;
        }
    }
}

void Sha1::final() {
    // Taken before the padding, because the updates below raise m_length as well.
    const uint64_t bits = m_length * 8;
    const uint8_t pad = 0x80;
    update(&pad, 1);
    const uint8_t zero = 0;
    // Stops at 56 to leave 8 bytes for the length. The 26 bytes of a join cookie get 0x80 and 29
    // zeros and fill one block; a message of 56 bytes goes past 56 with its 0x80, so the zeros run
    // on through a second block.
    while (m_buffered != 56) {
        update(&zero, 1);
    }
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = uint8_t(bits >> (56 - 8 * i));
    }
    update(length, 8);
    for (int i = 0; i < 5; ++i) {
        m_digest[i * 4] = uint8_t(m_state[i] >> 24);
        m_digest[i * 4 + 1] = uint8_t(m_state[i] >> 16);
        m_digest[i * 4 + 2] = uint8_t(m_state[i] >> 8);
        m_digest[i * 4 + 3] = uint8_t(m_state[i]);
    }
}

void makeJoinCookie(uint32_t addressWord, uint16_t port, const uint8_t secret[20], uint8_t cookie[20]) {
    Sha1 sha;
    uint8_t address[4];
    // The bytes are hashed as they lie in memory, so the word must already be in network order for
    // the cookie to be the same on every host.
    std::memcpy(address, &addressWord, 4);
    // Port 1000 (0x03E8) is hashed as E8 03.
    const uint8_t portBytes[2] = {uint8_t(port), uint8_t(port >> 8)};
    sha.update(address, 4);
    sha.update(portBytes, 2);
    sha.update(secret, 20);
    sha.final();
    std::memcpy(cookie, sha.digest(), 20);
}

bool JoinCookieSecrets::renewIfDue(uint64_t nowMilliseconds) {
    // With a secret made at 5,000, a call at 14,999 keeps it and a call at 15,000 renews it.
    if (m_made && nowMilliseconds < m_renewedAt + kRenewalMilliseconds) {
        return true;
    }
    // Drawn into a local first, so a failed draw leaves both secrets and the renewal time
    // unchanged, and the next call tries again.
    uint8_t fresh[20];
    if (!secureRandomBytes(fresh, sizeof(fresh))) {
        return false;
    }
    // The first secret has no predecessor to keep. Later, the secret being replaced moves down one
    // place, so a cookie stays valid until the second renewal after it was issued.
    if (m_made) {
        std::memcpy(m_previous, m_current, sizeof(m_previous));
        m_hasPrevious = true;
    }
    std::memcpy(m_current, fresh, sizeof(m_current));
    m_made = true;
    m_renewedAt = nowMilliseconds;
    return true;
}

void JoinCookieSecrets::makeCookie(uint32_t addressWord, uint16_t port, uint8_t cookie[20]) const {
    makeJoinCookie(addressWord, port, m_current, cookie);
}

bool JoinCookieSecrets::matches(uint32_t addressWord, uint16_t port, const uint8_t cookie[20]) const {
    if (!m_made) {
        return false;
    }
    uint8_t expected[20];
    makeJoinCookie(addressWord, port, m_current, expected);
    if (std::memcmp(expected, cookie, sizeof(expected)) == 0) {
        return true;
    }
    if (!m_hasPrevious) {
        return false;
    }
    makeJoinCookie(addressWord, port, m_previous, expected);
    return std::memcmp(expected, cookie, sizeof(expected)) == 0;
}

// ---- aes-128 ----

void Aes128::setKey(const uint8_t key[16]) {
    const AesTables& tables = aesTables();
    std::memcpy(m_roundKeys, key, 16);
    uint8_t roundConstant = 1;
    for (int i = 16; i < 176; i += 4) {
        uint8_t t[4] = {m_roundKeys[i - 4], m_roundKeys[i - 3], m_roundKeys[i - 2], m_roundKeys[i - 1]};
        // The first word of each round key is special: the previous word is turned by one byte,
        // put through the S-box and XORed with the round constant. The constant doubles in
        // GF(2^8), so the ten rounds use 1, 2, 4 up to 0x80, then 0x1B and 0x36.
        if (i % 16 == 0) {
            const uint8_t first = t[0];
            t[0] = uint8_t(tables.sbox[t[1]] ^ roundConstant);
            t[1] = tables.sbox[t[2]];
            t[2] = tables.sbox[t[3]];
            t[3] = tables.sbox[first];
            roundConstant = aesTimes2(roundConstant);
        }
        for (int j = 0; j < 4; ++j) {
            // Each word is the word 16 bytes back XOR t, so the round keys have to be made in
            // order.
            m_roundKeys[i + j] = uint8_t(m_roundKeys[i - 16 + j] ^ t[j]);
        }
    }
}

void Aes128::encryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    const AesTables& tables = aesTables();
    uint8_t s[16];
    std::memcpy(s, in, 16);
    aesAddRoundKey(s, m_roundKeys);
    for (int round = 1; round <= 10; ++round) {
        for (uint8_t& b : s) {
            b = tables.sbox[b];
        }
        aesShiftRows(s, false);
        // The last round of AES has no column mixing, and decryptBlock relies on this by leaving
        // it out next to that round's key.
        if (round != 10) {
            aesMixColumns(s, false);
        }
        aesAddRoundKey(s, m_roundKeys + round * 16);
    }
    std::memcpy(out, s, 16);
}

void Aes128::decryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    const AesTables& tables = aesTables();
    uint8_t s[16];
    std::memcpy(s, in, 16);
    // Runs encryption backwards, from the last round key to the first.
    aesAddRoundKey(s, m_roundKeys + 160);
    for (int round = 9; round >= 0; --round) {
        aesShiftRows(s, true);
        for (uint8_t& b : s) {
            b = tables.inverse[b];
        }
        aesAddRoundKey(s, m_roundKeys + round * 16);
        // Encryption mixes before it adds the round key, so here the key comes off first and the
        // mixing is undone after it. Key 0 was added before any mixing.
        if (round != 0) {
            aesMixColumns(s, true);
        }
    }
    std::memcpy(out, s, 16);
}

// ---- envelope ----

void BlockCipherEnvelope::loadKey(const uint8_t key[16]) {
    m_cipher.setKey(key);
    m_active = true;
}

void BlockCipherEnvelope::seal(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength,
                               MersenneTwister& random) const {
    // Chosen so that data, fill and the 6 header bytes end on a block boundary. 0 bytes take a
    // fill of 10 and 10 bytes a fill of 0, both 16 in total; 11 bytes take 15 and make 32.
    const uint32_t fill = 15 - ((length + 5) % 16);
    const uint32_t total = length + fill + kEnvelopeHeaderBytes;
    if (length > 0) {
        // The data moves first because in may be out, and the header and fill written below would
        // overwrite it.
        std::memmove(out + kEnvelopeHeaderBytes + fill, in, length);
    }
    out[4] = uint8_t(random.next());
    // The fill count goes into the low four bits and random bits above them, so a fill of 10 under
    // random bits of 3 is stored as 0x3A.
    out[5] = uint8_t((random.next() * 16 + fill) & 0xFF);
    for (uint32_t i = 0; i < fill; ++i) {
        out[kEnvelopeHeaderBytes + i] = uint8_t(random.next());
    }
    // Network byte order: the peer reads it so whatever its host.
    const uint32_t sum = envelopeChecksum(out + 4, total - 4);
    out[0] = uint8_t(sum >> 24);
    out[1] = uint8_t(sum >> 16);
    out[2] = uint8_t(sum >> 8);
    out[3] = uint8_t(sum);
    const uint32_t blocks = total / kBlockBytes;
    // Block 0 is encrypted first, since its ciphertext is the chain value of the last block. The
    // others follow from the last down to block 1, each XORed with the ciphertext of the block
    // after it. Thus blocks 0, 1, 2 are encrypted in the order 0, 2, 1.
    m_cipher.encryptBlock(out, out);
    for (uint32_t k = blocks - 1; k >= 1; --k) {
        const uint8_t* chain = k + 1 < blocks ? out + (k + 1) * kBlockBytes : out;
        envelopeXorBlock(out + k * kBlockBytes, chain);
        m_cipher.encryptBlock(out + k * kBlockBytes, out + k * kBlockBytes);
    }
    *outLength = total;
}

bool BlockCipherEnvelope::open(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength) const {
    if (length < kBlockBytes || length % kBlockBytes != 0) {
        return false;
    }
    const uint32_t blocks = length / kBlockBytes;
    // Goes upwards so that sealing can be undone in place: block k needs the ciphertext of block k
    // + 1, or of block 0 for the last one, and neither has been overwritten yet. Block 0 is
    // therefore decrypted after the loop.
    for (uint32_t k = 1; k < blocks; ++k) {
        m_cipher.decryptBlock(in + k * kBlockBytes, out + k * kBlockBytes);
        const uint8_t* chain = k + 1 < blocks ? in + (k + 1) * kBlockBytes : in;
        envelopeXorBlock(out + k * kBlockBytes, chain);
    }
    m_cipher.decryptBlock(in, out);
    // The upper four bits are random and are dropped. In a single block a fill of 10 leaves no
    // data, and one of 11 is refused because 11 + 6 exceeds 16.
    const uint32_t fill = out[5] % 16;
    // The fill count must be the one sealing gives for this length: a short datagram cannot claim more
    // fill than it holds.
    if (length < fill + kEnvelopeHeaderBytes ||
        15 - ((length - fill - kEnvelopeHeaderBytes + 5) % 16) != fill) {
        return false;
    }
    // By now out already holds decrypted bytes. When this or the fill test fails, they must not be
    // used, and outLength is left unset.
    const uint32_t sum = envelopeChecksum(out + 4, length - 4);
    const uint32_t stored =
        (uint32_t(out[0]) << 24) | (uint32_t(out[1]) << 16) | (uint32_t(out[2]) << 8) | uint32_t(out[3]);
    if (sum != stored) {
        return false;
    }
    const uint32_t dataLength = length - fill - kEnvelopeHeaderBytes;
    if (dataLength > 0) {
        std::memmove(out, out + kEnvelopeHeaderBytes + fill, dataLength);
    }
    *outLength = dataLength;
    return true;
}

// ---- rsa key pair ----

bool generatePrime(uint32_t* out, int words) {
    for (;;) {
        if (!secureRandomBytes(reinterpret_cast<uint8_t*>(out), sizeof(uint32_t) * size_t(words))) {
            return false;
        }
        // With the top bit set in both primes, their product is at least 2^510, so the modulus
        // always has a nonzero top word, as usePublicKey demands.
        out[words - 1] |= 0x80000000u;
        out[0] |= 1u;
        if (millerRabinProbablyPrime(out, words)) {
            return true;
        }
    }
}

bool RsaKeyPair::generate() {
    uint32_t p[kRsaPrimeWords];
    uint32_t q[kRsaPrimeWords];
    if (!generatePrime(p, kRsaPrimeWords)) {
        return false;
    }
    // Equal primes would make the modulus a square, and q would have no inverse mod p.
    do {
        if (!generatePrime(q, kRsaPrimeWords)) {
            return false;
        }
    } while (bigCompare(p, q, kRsaPrimeWords) == 0);
    return fromPrimes(p, q);
}

bool RsaKeyPair::fromPrimes(const uint32_t* p, const uint32_t* q) {
    *this = RsaKeyPair();
    // decrypt needs q < p, so the pair is put in order here whichever way it was given.
    const bool pLarger = bigCompare(p, q, kRsaPrimeWords) > 0;
    std::memcpy(m_p, pLarger ? p : q, sizeof(m_p));
    std::memcpy(m_q, pLarger ? q : p, sizeof(m_q));
    const uint32_t one[kRsaPrimeWords] = {1};
    uint32_t pMinusOne[kRsaPrimeWords];
    uint32_t qMinusOne[kRsaPrimeWords];
    bigSubtract(pMinusOne, m_p, one, kRsaPrimeWords);
    bigSubtract(qMinusOne, m_q, one, kRsaPrimeWords);
    uint32_t e = 65537;
    // Both inverses must belong to the same e, so a failure of either one moves e on and starts
    // both again.
    while (!inverseOfWord(e, pMinusOne, kRsaPrimeWords, m_dP) ||
           !inverseOfWord(e, qMinusOne, kRsaPrimeWords, m_dQ)) {
        e += 2;
        // e has wrapped past 2^32. m_e is still 0 at this point, so the object counts as having no
        // key.
        if (e < 65537) {
            return false;
        }
    }
    bigMultiply(m_n, m_p, kRsaPrimeWords, m_q, kRsaPrimeWords);
    m_pInverse = montgomeryConstant(m_p[0]);
    m_qInverse = montgomeryConstant(m_q[0]);
    m_nInverse = montgomeryConstant(m_n[0]);
    // qInv = q^(p-2) mod p (p is prime).
    uint32_t pMinusTwo[kRsaPrimeWords];
    const uint32_t two[kRsaPrimeWords] = {2};
    bigSubtract(pMinusTwo, m_p, two, kRsaPrimeWords);
    uint32_t qReduced[kRsaPrimeWords];
    bigReduce(qReduced, m_q, kRsaPrimeWords, m_p, kRsaPrimeWords);
    montgomeryPower(m_qInv, qReduced, pMinusTwo, kRsaPrimeWords, m_p, kRsaPrimeWords, m_pInverse);
    // Set last, because a nonzero m_e and m_private are what encrypt and decrypt take as a usable
    // key.
    m_e = e;
    m_private = true;
    return true;
}

// The word count is tested first, as it guards the read of the top word. The modulus must be odd
// because Montgomery arithmetic has no constant for an even one.
bool RsaKeyPair::usePublicKey(const uint32_t* modulus, int words, uint32_t exponent) {
    *this = RsaKeyPair();
    // A key the arithmetic cannot use, or one that makes encryption the identity: no key.
    if (words != kRsaModulusWords || exponent < 3 || (exponent & 1) == 0 || (modulus[0] & 1) == 0 ||
        modulus[kRsaModulusWords - 1] == 0) {
        return false;
    }
    std::memcpy(m_n, modulus, sizeof(m_n));
    m_nInverse = montgomeryConstant(m_n[0]);
    m_e = exponent;
    return true;
}

bool RsaKeyPair::encrypt(const uint32_t* in, uint32_t* out) const {
    if (m_e == 0) {
        return false;
    }
    uint32_t reduced[kRsaModulusWords];
    // The power needs a base below the modulus. An input of n or more is accepted, but decrypting
    // gives back its remainder mod n and not the input itself.
    bigReduce(reduced, in, kRsaModulusWords, m_n, kRsaModulusWords);
    montgomeryPower(out, reduced, &m_e, 1, m_n, kRsaModulusWords, m_nInverse);
    return true;
}

bool RsaKeyPair::decrypt(const uint32_t* in, uint32_t* out) const {
    if (m_e == 0 || !m_private) {
        return false;
    }
    uint32_t reduced[kRsaPrimeWords];
    uint32_t m1[kRsaPrimeWords];
    uint32_t m2[kRsaPrimeWords];
    // Works mod p and mod q apart, with half the words and half the exponent length, which is much
    // cheaper than one power mod n.
    bigReduce(reduced, in, kRsaModulusWords, m_p, kRsaPrimeWords);
    montgomeryPower(m1, reduced, m_dP, kRsaPrimeWords, m_p, kRsaPrimeWords, m_pInverse);
    bigReduce(reduced, in, kRsaModulusWords, m_q, kRsaPrimeWords);
    montgomeryPower(m2, reduced, m_dQ, kRsaPrimeWords, m_q, kRsaPrimeWords, m_qInverse);
    // h = (m1 - m2) qInv mod p, with m2 reduced mod p first (q < p, so m2 already is).
    uint32_t h[kRsaPrimeWords];
    // A borrow means m1 < m2, and adding p once brings h back into 0 to p - 1.
    if (bigSubtract(h, m1, m2, kRsaPrimeWords) != 0) {
        bigAdd(h, h, m_p, kRsaPrimeWords);
    }
    uint32_t product[2 * kRsaPrimeWords];
    bigMultiply(product, h, kRsaPrimeWords, m_qInv, kRsaPrimeWords);
    bigReduce(h, product, 2 * kRsaPrimeWords, m_p, kRsaPrimeWords);
    uint32_t hq[kRsaModulusWords];
    bigMultiply(hq, h, kRsaPrimeWords, m_q, kRsaPrimeWords);
    uint32_t wideM2[kRsaModulusWords] = {};
    std::memcpy(wideM2, m2, sizeof(m2));
    // m2 + h x q is the one number below n with both remainders. For p = 11, q = 7, m1 = 3 and m2
    // = 5: h = 3 - 5 + 11 = 9, times qInv 8 is 72, which is 6 mod 11, and 6 x 7 + 5 = 47.
    bigAdd(out, hq, wideM2, kRsaModulusWords);
    return true;
}

void RsaKeyPair::modulus(uint32_t* out) const {
    std::memcpy(out, m_n, sizeof(m_n));
}

void keyFromAgreement(const uint8_t cookie[20], const uint8_t plaintext[20], uint8_t key[16]) {
    // Only 16 of the 20 bytes on each side go into the AES key; the last four of both are not
    // used.
    for (int i = 0; i < 16; ++i) {
        key[i] = uint8_t(cookie[i] ^ plaintext[i]);
    }
}

} // namespace vireo
