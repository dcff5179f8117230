// Random numbers and hashing: MT19937 against the published output of its reference seeding, the forced
// odd seed, a generator drawn before seeding using the default seed, fills of odd lengths, the secure
// source, and SuperFastHash against values of the published algorithm and its empty input.
#include "network/peer/PeerRandom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

TEST(PeerRandomTest, TwisterMatchesThePublishedReferenceOutput) {
    // The reference program's first outputs for the seed 4357.
    const uint32_t expected[] = {3510405877u, 4290933890u, 2191955339u, 564929546u,  152112058u,
                                 4262624192u, 2687398418u, 268830360u,  1763988213u, 578848526u};
    MersenneTwister twister;
    twister.seed(4357);
    for (uint32_t value : expected) {
        EXPECT_EQ(twister.next(), value);
    }
    // Past the first reload too.
    for (int i = 0; i < 2000; ++i) {
        twister.next();
    }
}

TEST(PeerRandomTest, SeedIsForcedOddAndUnseededDrawsUseTheDefault) {
    MersenneTwister zero;
    MersenneTwister one;
    zero.seed(0);
    one.seed(1);
    MersenneTwister unseeded;
    MersenneTwister defaulted;
    defaulted.seed(kDefaultRandomSeed);
    for (int i = 0; i < 1300; ++i) {
        ASSERT_EQ(zero.next(), one.next());
        ASSERT_EQ(unseeded.next(), defaulted.next());
    }
}

TEST(PeerRandomTest, FillsTakeWholeWordsThenOneMoreDraw) {
    processRandom().seed(77);
    uint8_t filled[7];
    fillRandom(filled, sizeof(filled));
    MersenneTwister same;
    same.seed(77);
    const uint32_t first = same.next();
    const uint32_t second = same.next();
    EXPECT_EQ(std::memcmp(filled, &first, 4), 0);
    EXPECT_EQ(std::memcmp(filled + 4, &second, 3), 0);
    uint8_t secret[20] = {};
    uint8_t other[20] = {};
    ASSERT_TRUE(secureRandomBytes(secret, sizeof(secret)));
    ASSERT_TRUE(secureRandomBytes(other, sizeof(other)));
    EXPECT_NE(std::memcmp(secret, other, sizeof(secret)), 0);
}

TEST(PeerRandomTest, SuperFastHashMatchesThePublishedAlgorithm) {
    struct HashCase {
        const char* bytes;
        int32_t length;
        uint32_t seed;
        uint32_t expected;
    };
    // Every remainder length, and bytes above 127 (taken as signed where the algorithm says so).
    const HashCase cases[] = {
        {"hello world", 11, 11, 0xa68c6882u}, {"abc", 3, 3, 0xd2be198au},
        {"\xff\xfe", 2, 0, 0xcc30d943u},      {"\x80", 1, 1, 0xf30533c4u},
        {"1234567", 7, 99, 0xa66cee60u},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(superFastHash(reinterpret_cast<const uint8_t*>(c.bytes), c.length, c.seed), c.expected)
            << c.bytes;
    }
    const uint8_t some[] = {1, 2, 3};
    EXPECT_EQ(superFastHash(some, 0, 1234), 0u);
    EXPECT_EQ(superFastHash(some, -4, 1234), 0u);
    EXPECT_EQ(superFastHash(nullptr, 3, 1234), 0u);
}

} // namespace vireo
