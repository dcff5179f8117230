#pragma once
// Connection security of the peer library: SHA-1 (FIPS 180) for join cookies, AES-128 (FIPS 197) and the
// datagram envelope sealed with it (random fill, a checksum, and a chaining of the envelope's own), and
// the RSA key pair of the key agreement with its 512-bit Montgomery arithmetic.
#include <cstddef>
#include <cstdint>

namespace vireo {

class MersenneTwister;

// ---- SHA-1 ----

class Sha1 {
public:
    static constexpr size_t kDigestBytes = 20;

    Sha1() { init(); }
    void init();
    void update(const uint8_t* bytes, size_t length);
    void final();
    const uint8_t* digest() const { return m_digest; }

private:
    void block(const uint8_t* bytes);

    uint32_t m_state[5] = {};
    uint64_t m_length = 0;
    uint8_t m_buffer[64] = {};
    uint32_t m_buffered = 0;
    uint8_t m_digest[kDigestBytes] = {};
};

// The join cookie: SHA-1 over the IPv4 address (network order), the port (least significant byte first) and
// the 20-byte secret.
void makeJoinCookie(uint32_t addressWord, uint16_t port, const uint8_t secret[20], uint8_t cookie[20]);

// The secret behind join cookies and its predecessor: renewed from the secure random source when older than
// 10,000 ms (tested when a challenge is about to be sent), so a cookie made just before a renewal still
// matches.
class JoinCookieSecrets {
public:
    static constexpr uint64_t kRenewalMilliseconds = 10000;

    // The first call makes the secret; later ones renew it when it is older than the renewal time. False
    // when the secure source failed (the old secrets stay).
    bool renewIfDue(uint64_t nowMilliseconds);
    // The cookie a challenge to the address carries, from the current secret.
    void makeCookie(uint32_t addressWord, uint16_t port, uint8_t cookie[20]) const;
    // Whether the cookie is the address's under the current or the previous secret.
    bool matches(uint32_t addressWord, uint16_t port, const uint8_t cookie[20]) const;

private:
    uint8_t m_current[20] = {};
    uint8_t m_previous[20] = {};
    bool m_made = false;
    bool m_hasPrevious = false;
    uint64_t m_renewedAt = 0;
};

// ---- AES-128 ----

class Aes128 {
public:
    void setKey(const uint8_t key[16]);
    void encryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void decryptBlock(const uint8_t in[16], uint8_t out[16]) const;

private:
    uint8_t m_roundKeys[176] = {};
};

// ---- datagram envelope ----

class BlockCipherEnvelope {
public:
    static constexpr uint32_t kBlockBytes = 16;
    // Bytes an envelope adds at most: 6 header bytes and 15 fill bytes.
    static constexpr uint32_t kLargestOverheadBytes = 21;

    void loadKey(const uint8_t key[16]);
    void clear() { m_active = false; }
    bool isRunning() const { return m_active; }
    // Seals L bytes into out (room for L + 21 bytes; in and out may be the same buffer); outLength gets the
    // sealed length, a multiple of 16.
    void seal(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength,
              MersenneTwister& random) const;
    // False when the length is not a positive multiple of 16, the fill count is impossible for it, or the
    // checksum differs; out (room for length bytes; may be in) gets the data, outLength its length.
    bool open(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t* outLength) const;

private:
    bool m_active = false;
    Aes128 m_cipher;
};

// ---- RSA ----

// Numbers of the key agreement: 32-bit words, least significant first.
inline constexpr int kRsaPrimeWords = 8;
inline constexpr int kRsaModulusWords = 16;

class RsaKeyPair {
public:
    // Two random primes of 8 words, then fromPrimes. False (no key) on failure.
    bool generate();
    // p is the larger; e starts at 65537 and steps by 2 until both inverses exist.
    bool fromPrimes(const uint32_t* p, const uint32_t* q);
    // A key for encryption only; refused (no key) for an exponent below 3 or even, or a modulus that is even
    // or has its top word 0.
    bool usePublicKey(const uint32_t* modulus, int words, uint32_t exponent);
    // out = in^e mod n; false without a key.
    bool encrypt(const uint32_t* in, uint32_t* out) const;
    // By the Chinese remainder theorem; false without a private key.
    bool decrypt(const uint32_t* in, uint32_t* out) const;
    uint32_t exponent() const { return m_e; }
    void modulus(uint32_t* out) const;
    bool hasPrivateKey() const { return m_private; }

private:
    uint32_t m_p[kRsaPrimeWords] = {};
    uint32_t m_q[kRsaPrimeWords] = {};
    uint32_t m_dP[kRsaPrimeWords] = {};
    uint32_t m_dQ[kRsaPrimeWords] = {};
    uint32_t m_qInv[kRsaPrimeWords] = {};
    uint32_t m_pInverse = 0; // -p^-1 mod 2^32
    uint32_t m_qInverse = 0;
    uint32_t m_nInverse = 0;
    uint32_t m_e = 0; // 0: no key
    uint32_t m_n[kRsaModulusWords] = {};
    bool m_private = false;
};

// A random prime of the words (top bit and bit 0 set), 40 Miller-Rabin rounds.
bool generatePrime(uint32_t* out, int words);
// The key both sides take: the first 16 cookie bytes XOR the first 16 plaintext bytes.
void keyFromAgreement(const uint8_t cookie[20], const uint8_t plaintext[20], uint8_t key[16]);

} // namespace vireo
