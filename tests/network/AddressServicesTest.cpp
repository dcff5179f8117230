// Address detection without the network: the interface list's slots (at most ten kept, the loopback address
// skipped without taking a slot, zero-filled texts) and the private-address classification with its
// exclusive range bounds and the one loopback address.
#include "network/AddressServices.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Both tests build address words from dotted texts with this helper, which returns them in network
// byte order, or 0 for a text that does not parse. The list test hands the words over as they are
// and compares the slots with the texts. The classification takes host order, so its test turns
// each word with ntohl before comparing it with a table of expected answers.
uint32_t addressServicesWord(const std::string& text) {
    in_addr address{};
    inet_pton(AF_INET, text.c_str(), &address);
    return address.s_addr;
}

} // namespace

TEST(AddressServicesTest, TheListKeepsTheFirstTenAddressesAndSkipsLoopbackWithoutTakingASlot) {
    std::vector<std::string> texts = {"127.0.0.1"};
    for (int i = 1; i <= 11; ++i) {
        texts.push_back("10.0.0." + std::to_string(i));
    }
    std::vector<uint32_t> words;
    for (const std::string& text : texts) {
        words.push_back(addressServicesWord(text));
    }
    char buffer[kLocalAddressBufferBytes];
    // The fill is not zero, so a byte left unwritten after a text fails the check for zeros below.
    std::memset(buffer, 0x7F, sizeof(buffer));
    ASSERT_EQ(collectLocalAddressTexts(words.data(), words.size(), buffer), kMostLocalAddresses);
    for (int i = 0; i < kMostLocalAddresses; ++i) {
        const char* slot = buffer + size_t(i) * kLocalAddressTextBytes;
        EXPECT_EQ(std::string(slot), texts[size_t(i) + 1]);
        for (size_t b = std::strlen(slot); b < kLocalAddressTextBytes; ++b) {
            EXPECT_EQ(slot[b], '\0') << "slot " << i;
        }
    }
    EXPECT_EQ(collectLocalAddressTexts(words.data(), 1, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(AddressServicesTest, PrivateRangesExcludeTheirBoundsAndOnlyOneLoopbackAddressIsPrivate) {
    struct Case {
        const char* text;
        bool isPrivate;
    };
    const Case cases[] = {
        {"10.0.0.0", false},       {"10.0.0.1", true},         {"10.255.255.254", true},
        {"10.255.255.255", false}, {"169.254.0.0", false},     {"169.254.1.1", true},
        {"172.16.0.0", false},     {"172.16.0.1", true},       {"172.31.255.254", true},
        {"172.31.255.255", false}, {"172.32.0.1", false},      {"192.168.0.0", false},
        {"192.168.1.1", true},     {"192.168.255.255", false}, {"127.0.0.1", true},
        {"127.0.0.2", false},      {"8.8.4.4", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPrivateIPv4Address(ntohl(addressServicesWord(c.text))), c.isPrivate) << c.text;
    }
}

} // namespace vireo
