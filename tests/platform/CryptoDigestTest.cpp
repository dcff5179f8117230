// The raw digests through the crypto library: the published MD5 and SHA-1 values of known messages (the
// empty one included), only the digest's own bytes written, and bytes that are not there reported with a
// zeroed digest.
#include "platform/CryptoDigest.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace vireo {

namespace {

// Each byte becomes two lowercase digits with a leading zero, so 0x0a gives "0a"; the third
// character of the pair holds the terminator.
std::string digestTestHex(const uint8_t* bytes, size_t count) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

} // namespace

TEST(CryptoDigestTest, KnownMessagesGiveTheirPublishedDigestsAndNothingPastTheDigestIsWritten) {
    struct Case {
        bool useMd5;
        const char* message;
        const char* digest;
    };
    const Case cases[] = {
        {true, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {true, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {true, "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {false, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {false, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        uint8_t buffer[32];
        // The fill value makes untouched bytes recognisable. The buffer is larger than either
        // digest: MD5 writes 16 bytes and leaves 16 to check, SHA-1 writes 20 and leaves 12.
        std::memset(buffer, 0xAB, sizeof(buffer));
        const size_t bytes = c.useMd5 ? kMd5DigestBytes : kSha1DigestBytes;
        ASSERT_TRUE(hashWithCryptoApi(c.useMd5, buffer, c.message, std::strlen(c.message)));
        EXPECT_EQ(digestTestHex(buffer, bytes), c.digest);
        for (size_t i = bytes; i < sizeof(buffer); ++i) {
            EXPECT_EQ(buffer[i], 0xAB) << "byte " << i << " lies past the digest";
        }
    }
    uint8_t md5[kMd5DigestBytes];
    // Unlike the empty string above, this passes a null pointer; with a length of zero it still
    // counts as a valid message.
    ASSERT_TRUE(computeMd5(nullptr, 0, md5)) << "no bytes at all are the empty message";
    EXPECT_EQ(digestTestHex(md5, sizeof(md5)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CryptoDigestTest, BytesThatAreNotThereAreReportedAndLeaveTheDigestZeroed) {
    // The capture has to exist before the failing call, whose report is looked for below.
    ReportCapture reports;
    uint8_t digest[kSha1DigestBytes];
    std::memset(digest, 0xAB, sizeof(digest));
    // Null with a length of 12 is an error, unlike null with zero. The earlier fill proves that
    // the zeros were written by the call.
    EXPECT_FALSE(hashWithCryptoApi(false, digest, nullptr, 12));
    for (const uint8_t byte : digest) {
        EXPECT_EQ(byte, 0);
    }
    EXPECT_TRUE(reports.contains("bytes that are not there"));
    // Here the message is valid but there is nowhere to put the digest, which also answers false.
    EXPECT_FALSE(computeMd5("abc", 3, nullptr));
}

} // namespace vireo
