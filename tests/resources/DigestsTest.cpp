/*
 * Tests the CRC-32 and SHA-1 functions against fixed known answers and, for SHA-1, against the
 * digests OpenSSL computes for the same input. The CRC tests drive the begin, update and end steps
 * as one chain: the running value goes from one update to the next and is finished once. Longer
 * inputs come from a seeded generator, so a failing length or split repeats on the next run.
 */
#include "resources/Digests.h"

#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// A linear congruential generator whose state wraps modulo 2^32. The top byte is taken because the
// low bits of such a generator repeat after short periods. Seed 7 gives state 1025555898 after one
// step, so the first byte is 61.
std::vector<uint8_t> digestsTestBytes(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

uint32_t digestsTestCrc(const void* data, size_t length) {
    return crc32End(crc32Update(crc32Begin(), data, length));
}

// The failure text is not 40 hex digits, so comparing it with a real digest fails and shows the
// reason.
std::string digestsTestOpenSslSha1(const void* data, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_sha1(), nullptr) != 1) {
        return "EVP_Digest failed";
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 15]);
    }
    return text;
}

} // namespace

TEST(Crc32Test, MatchesPublishedCheckValues) {
    EXPECT_EQ(digestsTestCrc(nullptr, 0), 0u); // 0xFFFFFFFF complemented
    EXPECT_EQ(digestsTestCrc("123456789", 9), 0xCBF43926u);
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(digestsTestCrc(fox, std::strlen(fox)), 0x414FA339u);
    const uint8_t zeros[32] = {};
    EXPECT_EQ(digestsTestCrc(zeros, sizeof(zeros)), 0x190A55ADu);
    std::vector<uint8_t> ones(32, 0xFF);
    EXPECT_EQ(digestsTestCrc(ones.data(), ones.size()), 0xFF6CAB0Bu);
}

TEST(Crc32Test, TableHoldsTheReflectedPolynomialRemainders) {
    uint32_t* table = makeCrc32Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    // The single set bit of index 128 is shifted out at the eighth step, so this entry is the
    // reflected polynomial itself.
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    freeLabeled(table, kMemLabelDefault);
}

TEST(Crc32Test, RunningValueCarriesAcrossBlocks) {
    const std::vector<uint8_t> bytes = digestsTestBytes(1000, 7);
    const uint32_t whole = digestsTestCrc(bytes.data(), bytes.size());
    // Splits 0 and 1000 make one of the two blocks empty, which must leave the running value
    // unchanged.
    for (size_t split : {size_t{0}, size_t{1}, size_t{3}, size_t{499}, size_t{999}, size_t{1000}}) {
        uint32_t crc = crc32Begin();
        crc = crc32Update(crc, bytes.data(), split);
        crc = crc32Update(crc, bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(crc32End(crc), whole) << "split at " << split;
    }
    uint32_t byteByByte = crc32Begin();
    for (uint8_t b : bytes) {
        byteByByte = crc32Update(byteByByte, &b, 1);
    }
    EXPECT_EQ(crc32End(byteByByte), whole);
}

TEST(Sha1Test, MatchesPublishedTestVectors) {
    EXPECT_EQ(std::string(computeSha1(nullptr, 0).view()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(std::string(computeSha1("abc", 3).view()), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes leave no room in a 64-byte block for the marker byte and the 8-byte length, so the
    // padding needs a second block.
    const char* twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(std::string(computeSha1(twoBlocks, std::strlen(twoBlocks)).view()),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // 1000000 bytes are exactly 15625 blocks, so the padding fills a block of its own.
    const std::vector<uint8_t> million(1000000, 'a');
    EXPECT_EQ(std::string(computeSha1(million.data(), million.size()).view()),
              "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1Test, AgreesWithLibcryptoAcrossPaddingBoundaries) {
    const std::vector<uint8_t> bytes = digestsTestBytes(70000, 11);
    // Every length up to three blocks covers the padding that fits in the last block and the padding that
    // needs one more block; a few long inputs cover many blocks.
    std::vector<size_t> lengths;
    // 55 is the longest input that shares one block with its padding: 55 + 1 + 8 = 64.
    for (size_t n = 0; n <= 192; ++n) {
        lengths.push_back(n);
    }
    for (size_t n : {size_t{1000}, size_t{4095}, size_t{4096}, size_t{65537}, size_t{70000}}) {
        lengths.push_back(n);
    }
    for (size_t n : lengths) {
        const String digest = computeSha1(bytes.data(), n);
        EXPECT_EQ(digest.size(), 40u);
        EXPECT_EQ(std::string(digest.view()), digestsTestOpenSslSha1(bytes.data(), n)) << "length " << n;
    }
}

} // namespace vireo
