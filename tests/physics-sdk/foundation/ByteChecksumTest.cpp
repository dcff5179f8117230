// The byte checksum: the table is the reflected table of the CRC-32 polynomial (each entry recomputed
// bit by bit here), "123456789" gives what a Python rendering of the loop gives (start 0, no final
// inversion, so not the usual check value), one zero byte gives entry 0, a length of 0 gives 0.
#include "physics-sdk/foundation/cooking/ByteChecksum.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo::physicssdk {

TEST(ByteChecksumTest, TheTableIsTheReflectedPolynomialTable) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        EXPECT_EQ(kChecksumTable[i], c) << i;
    }
}

TEST(ByteChecksumTest, TheCheckStringGivesThePythonRenderingsValue) {
    // python3: h = 0; for b in b"123456789": h = (h >> 8) ^ table[(h ^ b) & 0xFF]
    const char* text = "123456789";
    EXPECT_EQ(computeByteChecksum(text, std::strlen(text)), 0x2DFD2D88u);
}

TEST(ByteChecksumTest, EmptyAndSingleZeroInputs) {
    EXPECT_EQ(computeByteChecksum(nullptr, 0), 0u);
    const uint8_t zero = 0;
    EXPECT_EQ(computeByteChecksum(&zero, 1), kChecksumTable[0]);
    const uint8_t one = 1;
    EXPECT_EQ(computeByteChecksum(&one, 1), kChecksumTable[1]);
}

} // namespace vireo::physicssdk
