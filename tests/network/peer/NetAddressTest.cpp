// Addresses and identifiers: text forms with and without the port, the numeric parse rules (host and port
// parts, their limits), the local-host word in any case, host-name tests, orderings that ignore the slot
// hint, message-header comparison by identifier or address, and the exact bit-stream bytes.
#include "network/peer/NetAddress.h"

#include "network/peer/BitStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

NetAddress netAddressParsed(const char* text, NetAddress start = NetAddress(inet_addr("9.9.9.9"), 99)) {
    start.fromString(text);
    return start;
}

} // namespace

TEST(NetAddressTest, TextFormsWithAndWithoutPort) {
    char buffer[kNetAddressTextWithPortBytes];
    NetAddress().toString(true, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, kUnassignedAddressText);
    const NetAddress address(inet_addr("1.2.3.4"), 80);
    address.toString(true, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "1.2.3.4:80");
    address.toString(false, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "1.2.3.4");
    // The longest dotted form with a port: 21 characters plus the terminator have to fit the
    // buffer.
    NetAddress(inet_addr("255.255.255.254"), 65535).toString(true, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "255.255.255.254:65535");
    EXPECT_STREQ(address.toStringRotating(true), "1.2.3.4:80");
}

TEST(NetAddressTest, NumericTextSetsHostAndPortParts) {
    struct ParseCase {
        const char* text;
        const char* host;
        uint16_t port;
    };
    // A missing or empty port keeps the start's 99. Of an overlong port only the first ten digits
    // count, then the low 16 bits: 1234567890 becomes 722, and 70000 becomes 4464.
    const ParseCase cases[] = {
        {"192.168.0.1:7777", "192.168.0.1", 7777},
        {"10.0.0.2", "10.0.0.2", 99},
        {"10.0.0.2:", "10.0.0.2", 99},
        {"-1:5", "255.255.255.255", 5},
        {"1.1.1.1:123456789012", "1.1.1.1", uint16_t(1234567890u % 65536u)},
        {"1.1.1.1:70000", "1.1.1.1", uint16_t(70000 % 65536)},
    };
    for (const ParseCase& c : cases) {
        const NetAddress parsed = netAddressParsed(c.text);
        EXPECT_EQ(parsed.address, inet_addr(c.host)) << c.text;
        EXPECT_EQ(parsed.port, c.port) << c.text;
    }
    // Only ':' and a port: the address stays.
    const NetAddress portOnly = netAddressParsed(":4000");
    EXPECT_EQ(portOnly.address, inet_addr("9.9.9.9"));
    EXPECT_EQ(portOnly.port, 4000);
    NetAddress withIndex(inet_addr("1.2.3.4"), 5);
    // The text carries no slot hint, so parsing must leave the one already there.
    withIndex.systemIndex = 7;
    withIndex.fromString("5.6.7.8:9");
    EXPECT_EQ(withIndex.systemIndex, 7);
}

TEST(NetAddressTest, LocalHostWordInAnyCaseIsLoopback) {
    const NetAddress plain = netAddressParsed("LocalHost");
    EXPECT_EQ(plain.address, inet_addr("127.0.0.1"));
    EXPECT_EQ(plain.port, 99);
    const NetAddress withPort = netAddressParsed("LOCALHOST:1234");
    EXPECT_EQ(withPort.address, inet_addr("127.0.0.1"));
    EXPECT_EQ(withPort.port, 1234);
    // A host name with a port is looked up whole; the failed lookup changes nothing.
    const NetAddress unknown = netAddressParsed("no-such-host.invalid:80");
    // Port 99 shows that the 80 is not stored ahead of the lookup. The .invalid domain is
    // reserved, so the name should not resolve on any network.
    EXPECT_EQ(unknown.address, inet_addr("9.9.9.9"));
    EXPECT_EQ(unknown.port, 99);
    // The port argument wins over the 5 in the text.
    const NetAddress constructed("127.0.0.1:5", 6000);
    EXPECT_EQ(constructed.port, 6000);
    EXPECT_EQ(constructed.systemIndex, kNoSystemIndex);
}

TEST(NetAddressTest, HostNameTestLooksAtTheFirstCharacters) {
    EXPECT_FALSE(textIsHostName("1.2.3.4"));
    // A leading minus is judged by the character after it: a digit makes the text numeric, a
    // letter a host name.
    EXPECT_FALSE(textIsHostName("-5"));
    EXPECT_TRUE(textIsHostName("-a"));
    EXPECT_TRUE(textIsHostName("example"));
    EXPECT_TRUE(textIsHostName(":80"));
}

TEST(NetAddressTest, OrderingsIgnoreTheSlotHint) {
    NetAddress a(inet_addr("1.2.3.4"), 80);
    NetAddress b = a;
    b.systemIndex = 3;
    EXPECT_TRUE(a.equals(b));
    // Neither being greater has to agree with equals, or sorted containers would treat equal
    // addresses as distinct.
    EXPECT_FALSE(a.greaterThan(b) || b.greaterThan(a));
    // Compared as in-memory words, whose last octet is the most significant on this host.
    const NetAddress low(inet_addr("2.0.0.1"), 1);
    const NetAddress high(inet_addr("1.0.0.2"), 1);
    EXPECT_TRUE(high.greaterThan(low));
    // With equal addresses the port decides.
    EXPECT_TRUE(NetAddress(inet_addr("1.2.3.4"), 81).greaterThan(a));
    PeerId small(5);
    // The low 32 bits are zero, so a comparison cut to 32 bits would put this identifier below 5.
    PeerId large(uint64_t(1) << 32);
    EXPECT_TRUE(large.greaterThan(small));
    EXPECT_TRUE(small.lessThan(large));
}

TEST(NetAddressTest, PeerIdTextRoundTrips) {
    char buffer[22];
    PeerId().toString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, kUnassignedPeerIdText);
    PeerId id(18446744073709551614ull);
    id.toString(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "18446744073709551614");
    PeerId parsed;
    // Leading blanks and a plus sign are skipped, and reading stops at the first non-digit.
    EXPECT_TRUE(parsed.fromString("  +1234x"));
    EXPECT_EQ(parsed.value(), 1234u);
    // Too large a number is clamped to the maximum and still reported as parsed, so the return
    // value does not reveal overflow.
    EXPECT_TRUE(parsed.fromString("99999999999999999999999"));
    EXPECT_EQ(parsed.value(), UINT64_MAX);
    EXPECT_FALSE(parsed.fromString(nullptr));
}

TEST(NetAddressTest, HeaderWithoutIdentifierComparesByAddress) {
    NetMessageHeader mine;
    mine.target.address = NetAddress(inet_addr("1.2.3.4"), 80);
    mine.value = 7;
    NetMessageHeader other = mine;
    other.target.id = PeerId(42);
    // The left side's identifier picks the rule: unassigned here, so the equal addresses decide
    // and 42 is ignored. Equality is therefore not symmetric.
    EXPECT_TRUE(mine.equals(other));
    EXPECT_FALSE(other.equals(mine)); // its identifier is assigned, mine is not
    other.value = 6;
    EXPECT_TRUE(mine.greaterThan(other));
    EXPECT_TRUE(other.lessThan(mine) == mine.greaterThan(other));
}

TEST(NetAddressTest, BitStreamFormIsInvertedBytesThenBigEndianPort) {
    BitStream stream;
    NetAddress address(inet_addr("1.2.3.4"), 0x1F90);
    address.systemIndex = 3;
    address.transferOut(stream);
    // Each address octet is complemented (1 becomes 0xFE), while the port 0x1F90 goes out
    // unchanged, high byte first. The slot hint is not sent, hence 48 bits.
    const uint8_t expected[] = {0xFE, 0xFD, 0xFC, 0xFB, 0x1F, 0x90};
    ASSERT_EQ(stream.getBitsUsed(), 48u);
    EXPECT_EQ(std::memcmp(stream.getData(), expected, 6), 0);
    NetAddress back;
    back.systemIndex = 9;
    ASSERT_TRUE(back.transferIn(stream));
    EXPECT_TRUE(back.equals(address));
    EXPECT_EQ(back.systemIndex, 9);

    BitStream headerStream;
    NetMessageHeader header;
    header.target.id = PeerId(0x0102030405060708ull);
    header.value = 0xABCD;
    header.transferOut(headerStream);
    // One flag bit precedes the 64-bit identifier and another the 16-bit value; the address is not
    // written when an identifier is assigned.
    EXPECT_EQ(headerStream.getBitsUsed(), 1u + 64u + 1u + 16u);
    NetMessageHeader read;
    // Filled beforehand to show that reading an identifier clears an old address.
    read.target.address = address;
    ASSERT_TRUE(read.transferIn(headerStream));
    EXPECT_EQ(read.target.id.value(), 0x0102030405060708ull);
    EXPECT_TRUE(read.target.address.isUnassigned());
    EXPECT_EQ(read.value, 0xABCD);
    // Five bytes hold 40 bits, so the data ends inside the identifier and the read must fail.
    BitStream cut(headerStream.getData(), 5, false);
    EXPECT_FALSE(read.transferIn(cut));
}

TEST(NetAddressTest, SocketSpecCutsLongText) {
    const SocketSpec spec(10, "0123456789012345678901234567890123456789");
    // Of 40 characters 31 are kept, followed by a terminator; null text gives an empty host.
    EXPECT_EQ(std::string(spec.hostAddress).size(), 31u);
    EXPECT_EQ(SocketSpec(0, nullptr).hostAddress[0], '\0');
}

} // namespace vireo
