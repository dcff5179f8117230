// Connection security: SHA-1 and AES-128 against their standards' test vectors, the join cookie's input
// order, the envelope's sizes, that it opens what it sealed (also in place) and refuses truncated, odd
// and tampered datagrams and an impossible fill count (which once gave a negative data length), its
// checksum in network byte order, and RSA: the exponent chosen when p - 1 is divisible by 65537, a
// ciphertext against an independent computation, decryption by the Chinese remainder theorem, generated
// keys, and public keys the arithmetic must refuse (exponent 0, an even modulus).
#include "network/peer/PeerSecurity.h"

#include "network/peer/PeerRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

std::string securityHex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string securitySha1(const std::string& text) {
    Sha1 sha;
    sha.update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    sha.final();
    return securityHex(sha.digest(), Sha1::kDigestBytes);
}

const uint8_t kSecurityTestKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Primes of 256 bits; p - 1 is divisible by 65537.
const uint32_t kSecurityPrimeP[8] = {0x07E431D1u, 0x3E1EBFBDu, 0x7DA64E74u, 0x9F7F7405u,
                                     0x387B99CCu, 0x7599E595u, 0x595F3CDBu, 0xEBF5E64Eu};
const uint32_t kSecurityPrimeQ[8] = {0xA8C7D9E1u, 0x86A74A63u, 0x10E8AD01u, 0xBEE80626u,
                                     0xBC9E28EAu, 0x794EC926u, 0x408FC146u, 0xCF28F65Eu};
// The bytes 1..40 as words, and their ciphertext with e = 65539 under p x q.
const uint32_t kSecurityPlain[16] = {0x04030201u, 0x08070605u, 0x0C0B0A09u, 0x100F0E0Du, 0x14131211u,
                                     0x18171615u, 0x1C1B1A19u, 0x201F1E1Du, 0x24232221u, 0x28272625u};
const uint32_t kSecurityCipher[16] = {
    0x24B4434Eu, 0x482B0692u, 0x8CF22A28u, 0xEF907B83u, 0x2CC25B23u, 0x7A0029E6u, 0xD286E491u, 0xE3100FC5u,
    0xFD819DECu, 0xFBFCBF3Cu, 0x13353A90u, 0xCA352BCCu, 0x6B93A922u, 0xF1DC8287u, 0x5A927E68u, 0x8219363Au};

} // namespace

TEST(PeerSecurityTest, Sha1MatchesTheStandardVectors) {
    EXPECT_EQ(securitySha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(securitySha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(securitySha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(securitySha1(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(PeerSecurityTest, CookieHashesAddressPortThenSecret) {
    uint8_t secret[20];
    for (int i = 0; i < 20; ++i) {
        secret[i] = uint8_t(i * 3);
    }
    uint8_t cookie[20];
    const uint8_t address[4] = {127, 0, 0, 1};
    uint32_t word = 0;
    std::memcpy(&word, address, 4);
    makeJoinCookie(word, 0x1234, secret, cookie);
    Sha1 sha;
    const uint8_t port[2] = {0x34, 0x12};
    sha.update(address, 4);
    sha.update(port, 2);
    sha.update(secret, 20);
    sha.final();
    EXPECT_EQ(std::memcmp(cookie, sha.digest(), 20), 0);
}

TEST(PeerSecurityTest, Aes128MatchesTheStandardVector) {
    const uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    Aes128 aes;
    aes.setKey(kSecurityTestKey);
    uint8_t cipher[16];
    aes.encryptBlock(plain, cipher);
    EXPECT_EQ(securityHex(cipher, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    uint8_t back[16];
    aes.decryptBlock(cipher, back);
    EXPECT_EQ(std::memcmp(back, plain, 16), 0);
}

TEST(PeerSecurityTest, EnvelopeOpensWhatItSealed) {
    BlockCipherEnvelope envelope;
    envelope.loadKey(kSecurityTestKey);
    MersenneTwister random;
    random.seed(3);
    for (uint32_t length : {0u, 1u, 10u, 11u, 26u, 27u, 100u, 531u}) {
        std::vector<uint8_t> data(length + 1); // never empty: memcmp takes no null
        for (uint32_t i = 0; i < length; ++i) {
            data[i] = uint8_t(i * 7 + 1);
        }
        std::vector<uint8_t> sealed(length + BlockCipherEnvelope::kLargestOverheadBytes);
        uint32_t sealedLength = 0;
        envelope.seal(data.data(), length, sealed.data(), &sealedLength, random);
        EXPECT_EQ(sealedLength % 16, 0u);
        EXPECT_EQ(sealedLength, length + (15 - (length + 5) % 16) + 6);
        std::vector<uint8_t> opened(sealedLength);
        uint32_t openedLength = 0;
        ASSERT_TRUE(envelope.open(sealed.data(), sealedLength, opened.data(), &openedLength)) << length;
        ASSERT_EQ(openedLength, length);
        EXPECT_EQ(std::memcmp(opened.data(), data.data(), length), 0);
        // In place, as the delivery layer does it.
        std::vector<uint8_t> inPlace(length + BlockCipherEnvelope::kLargestOverheadBytes);
        std::memcpy(inPlace.data(), data.data(), length);
        envelope.seal(inPlace.data(), length, inPlace.data(), &sealedLength, random);
        ASSERT_TRUE(envelope.open(inPlace.data(), sealedLength, inPlace.data(), &openedLength));
        EXPECT_EQ(std::memcmp(inPlace.data(), data.data(), length), 0);
    }
    EXPECT_EQ(15 - (10 + 5) % 16, 0u);
    EXPECT_EQ(15 - (11 + 5) % 16, 15u);
}

TEST(PeerSecurityTest, EnvelopeRefusesTruncatedOddAndTamperedDatagrams) {
    BlockCipherEnvelope envelope;
    envelope.loadKey(kSecurityTestKey);
    MersenneTwister random;
    random.seed(9);
    uint8_t data[40];
    for (int i = 0; i < 40; ++i) {
        data[i] = uint8_t(i);
    }
    uint8_t sealed[64];
    uint32_t sealedLength = 0;
    envelope.seal(data, 40, sealed, &sealedLength, random);
    ASSERT_EQ(sealedLength, 48u);
    uint8_t out[64];
    uint32_t outLength = 0;
    EXPECT_FALSE(envelope.open(sealed, 31, out, &outLength));
    EXPECT_FALSE(envelope.open(sealed, 0, out, &outLength));
    EXPECT_FALSE(envelope.open(sealed, 32, out, &outLength)); // the last block cut off
    int refused = 0;
    for (uint32_t at = 0; at < sealedLength; ++at) {
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
            uint8_t tampered[64];
            std::memcpy(tampered, sealed, sealedLength);
            tampered[at] ^= flip;
            refused += envelope.open(tampered, sealedLength, out, &outLength) ? 0 : 1;
        }
    }
    // The checksum's own chance of a collision is small; allow none in this fixed case.
    EXPECT_EQ(refused, int(sealedLength) * 2);
    BlockCipherEnvelope otherKey;
    const uint8_t wrong[16] = {9};
    otherKey.loadKey(wrong);
    EXPECT_FALSE(otherKey.open(sealed, sealedLength, out, &outLength));
}

TEST(PeerSecurityTest, EnvelopeRefusesAFillCountLongerThanTheDatagram) {
    // One block whose fill count claims 15 bytes: 16 - 15 - 6 would be a data length of -5. Built with a
    // valid checksum, so only the length rule refuses it.
    Aes128 aes;
    aes.setKey(kSecurityTestKey);
    uint8_t block[16] = {};
    block[5] = 0x0F;
    uint32_t state = 0x3A5C, sum = 0;
    for (int i = 4; i < 16; ++i) {
        const uint32_t c = (block[i] ^ (state >> 8)) & 0xFF;
        sum += c;
        state = ((c + state) * 0x6D2B + 0x1F35) & 0xFFFF;
    }
    block[0] = uint8_t(sum >> 24);
    block[1] = uint8_t(sum >> 16);
    block[2] = uint8_t(sum >> 8);
    block[3] = uint8_t(sum);
    uint8_t sealed[16];
    aes.encryptBlock(block, sealed);
    BlockCipherEnvelope envelope;
    envelope.loadKey(kSecurityTestKey);
    uint8_t out[16];
    uint32_t outLength = 99;
    EXPECT_FALSE(envelope.open(sealed, 16, out, &outLength));
    EXPECT_EQ(outLength, 99u);
}

TEST(PeerSecurityTest, EnvelopeChecksumIsStoredInNetworkByteOrder) {
    // An empty datagram seals to one block; decrypted, bytes 0-3 are the checksum most significant first.
    BlockCipherEnvelope envelope;
    envelope.loadKey(kSecurityTestKey);
    MersenneTwister random;
    random.seed(21);
    uint8_t sealed[32];
    uint32_t sealedLength = 0;
    envelope.seal(nullptr, 0, sealed, &sealedLength, random);
    ASSERT_EQ(sealedLength, 16u);
    Aes128 aes;
    aes.setKey(kSecurityTestKey);
    uint8_t plain[16];
    aes.decryptBlock(sealed, plain);
    uint32_t state = 0x3A5C, sum = 0;
    for (int i = 4; i < 16; ++i) {
        const uint32_t c = (plain[i] ^ (state >> 8)) & 0xFF;
        sum += c;
        state = ((c + state) * 0x6D2B + 0x1F35) & 0xFFFF;
    }
    const uint8_t expected[4] = {uint8_t(sum >> 24), uint8_t(sum >> 16), uint8_t(sum >> 8), uint8_t(sum)};
    EXPECT_EQ(std::memcmp(plain, expected, 4), 0);
}

TEST(PeerSecurityTest, KeyFromPrimesSkipsExponentsThatShareAFactor) {
    RsaKeyPair key;
    ASSERT_TRUE(key.fromPrimes(kSecurityPrimeQ, kSecurityPrimeP)); // the larger becomes p either way
    EXPECT_EQ(key.exponent(), 65539u);
    uint32_t cipher[16];
    ASSERT_TRUE(key.encrypt(kSecurityPlain, cipher));
    EXPECT_EQ(std::memcmp(cipher, kSecurityCipher, sizeof(cipher)), 0);
    uint32_t plain[16];
    ASSERT_TRUE(key.decrypt(cipher, plain));
    EXPECT_EQ(std::memcmp(plain, kSecurityPlain, sizeof(plain)), 0);
    uint32_t modulus[16];
    key.modulus(modulus);
    RsaKeyPair publicOnly;
    ASSERT_TRUE(publicOnly.usePublicKey(modulus, 16, key.exponent()));
    ASSERT_TRUE(publicOnly.encrypt(kSecurityPlain, cipher));
    EXPECT_EQ(std::memcmp(cipher, kSecurityCipher, sizeof(cipher)), 0);
    EXPECT_FALSE(publicOnly.decrypt(cipher, plain));
}

TEST(PeerSecurityTest, PublicKeysTheArithmeticCannotUseAreRefused) {
    uint32_t modulus[16];
    RsaKeyPair key;
    ASSERT_TRUE(key.fromPrimes(kSecurityPrimeP, kSecurityPrimeQ));
    key.modulus(modulus);
    RsaKeyPair challenge;
    EXPECT_FALSE(challenge.usePublicKey(modulus, 16, 0));
    EXPECT_EQ(challenge.exponent(), 0u);
    uint32_t out[16];
    EXPECT_FALSE(challenge.encrypt(kSecurityPlain, out));
    EXPECT_FALSE(challenge.usePublicKey(modulus, 16, 65536));
    modulus[0] &= ~1u;
    EXPECT_FALSE(challenge.usePublicKey(modulus, 16, 65537));
    EXPECT_FALSE(challenge.encrypt(kSecurityPlain, out));
}

TEST(PeerSecurityTest, GeneratedKeysDecryptWhatTheyEncrypt) {
    processRandom().seed(1234);
    RsaKeyPair key;
    ASSERT_TRUE(key.generate());
    uint32_t modulus[16];
    key.modulus(modulus);
    EXPECT_NE(modulus[15] & 0xC0000000u, 0u);
    uint8_t secret[64] = {};
    ASSERT_TRUE(secureRandomBytes(secret, 20));
    uint32_t words[16];
    std::memcpy(words, secret, 64);
    uint32_t cipher[16];
    uint32_t plain[16];
    ASSERT_TRUE(key.encrypt(words, cipher));
    ASSERT_TRUE(key.decrypt(cipher, plain));
    EXPECT_EQ(std::memcmp(plain, words, 64), 0);
}

} // namespace vireo

namespace vireo {

TEST(PeerSecurityTest, CookieSecretsRenewAndKeepTheirPredecessor) {
    JoinCookieSecrets secrets;
    uint8_t cookie[20] = {};
    EXPECT_FALSE(secrets.matches(0x0100007F, 5000, cookie));
    ASSERT_TRUE(secrets.renewIfDue(1000));
    secrets.makeCookie(0x0100007F, 5000, cookie);
    EXPECT_TRUE(secrets.matches(0x0100007F, 5000, cookie));
    EXPECT_FALSE(secrets.matches(0x0100007F, 5001, cookie));
    ASSERT_TRUE(secrets.renewIfDue(10999)); // not yet due
    uint8_t same[20];
    secrets.makeCookie(0x0100007F, 5000, same);
    EXPECT_EQ(std::memcmp(cookie, same, 20), 0);
    ASSERT_TRUE(secrets.renewIfDue(11000));
    EXPECT_TRUE(secrets.matches(0x0100007F, 5000, cookie)); // under the previous secret
    ASSERT_TRUE(secrets.renewIfDue(21000));
    EXPECT_FALSE(secrets.matches(0x0100007F, 5000, cookie)); // two renewals later
}

TEST(PeerSecurityTest, PeerStartUpSeedsTheEnvelopeGeneratorFromTheIdentifier) {
    const uint64_t id = 0x0123456789ABCDEFull;
    seedRandomAtPeerStartUp(id);
    MersenneTwister expected;
    expected.seed(0x01234567u ^ 0x89ABCDEFu);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(envelopeRandom().next(), expected.next());
    }
}

} // namespace vireo
