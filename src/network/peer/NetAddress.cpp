// Addresses and peer identifiers: text forms, parsing and bit-stream forms.
#include "network/peer/NetAddress.h"

#include "network/peer/BitStream.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpSocket.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vireo {

const NetAddress kUnassignedAddress;
const PeerId kUnassignedPeerId;

namespace {

// Rotating text buffers for logging (8 each, taken in turn by an 8-bit counter).
char g_addressRotating[8][30];
uint8_t g_addressRotatingNext = 0;
char g_peerIdRotating[8][22];
uint8_t g_peerIdRotatingNext = 0;

// The longest host part of numeric text, and the longest port part.
constexpr size_t kAddressHostPartLimit = 22;
constexpr size_t kAddressPortPartLimit = 10;
// Only characters at text positions below this are taken into the port part.
constexpr size_t kAddressPortTextEnd = 32;

uint32_t addressFromDotted(const char* dotted) {
    return inet_addr(dotted);
}

// Decimal with leading blanks and a sign, stopping at the first non-digit; no digits give 0.
long addressReadDecimal(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
           *text == '\v') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    unsigned long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + unsigned(*text - '0');
        if (value > 0xFFFFFFFFFFull) {
            value = 0xFFFFFFFFFFull; // the port's digits are at most 10; this only bounds the loop
        }
        ++text;
    }
    return negative ? -long(value) : long(value);
}

void addressParseNumeric(NetAddress& address, const char* text) {
    char host[kAddressHostPartLimit + 1] = {};
    size_t hostLength = 0;
    while (text[hostLength] != '\0' && text[hostLength] != ':' && hostLength < kAddressHostPartLimit) {
        host[hostLength] = text[hostLength];
        ++hostLength;
    }
    char port[kAddressPortPartLimit + 1] = {};
    size_t portLength = 0;
    if (text[hostLength] != '\0' && text[hostLength + 1] != '\0') {
        for (size_t at = hostLength + 1;
             text[at] != '\0' && portLength < kAddressPortPartLimit && at < kAddressPortTextEnd; ++at) {
            port[portLength++] = text[at];
        }
    }
    if (hostLength > 0) {
        address.address = addressFromDotted(host);
    }
    if (portLength > 0) {
        address.port = uint16_t(uint64_t(addressReadDecimal(port)) % 65536u);
    }
}

void addressParseHostName(NetAddress& address, const char* text) {
    const size_t wordLength = std::strlen(kLocalHostWord);
    if (strncasecmp(text, kLocalHostWord, wordLength) == 0) {
        address.address = addressFromDotted("127.0.0.1");
        const char* rest = text + wordLength;
        if (*rest == ':') {
            ++rest;
        }
        if (*rest != '\0') {
            char port[kAddressPortPartLimit + 1] = {};
            std::strncpy(port, rest, kAddressPortPartLimit);
            address.port = uint16_t(uint64_t(addressReadDecimal(port)) % 65536u);
        }
        return;
    }
    const char* dotted = UdpSocket::resolveHostName(text);
    if (dotted != nullptr) {
        address.address = addressFromDotted(dotted);
    }
}

} // namespace

// ---- NetAddress ----

NetAddress::NetAddress(const char* text, uint16_t portNumber) {
    fromString(text);
    port = portNumber;
    systemIndex = kNoSystemIndex;
}

void NetAddress::toString(bool withPort, char* buffer, size_t size) const {
    if (size == 0) {
        return;
    }
    if (isUnassigned()) {
        std::snprintf(buffer, size, "%s", kUnassignedAddressText);
        return;
    }
    in_addr word{};
    word.s_addr = address;
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &word, dotted, sizeof(dotted));
    std::snprintf(buffer, size, "%s", dotted);
    if (withPort) {
        char digits[33];
        const size_t used = std::strlen(buffer);
        std::snprintf(buffer + used, size - used, ":%s", integerToText(int32_t(port), digits, 10));
    }
}

const char* NetAddress::toStringRotating(bool withPort) const {
    char* buffer = g_addressRotating[g_addressRotatingNext++ % 8];
    toString(withPort, buffer, sizeof(g_addressRotating[0]));
    return buffer;
}

void NetAddress::fromString(const char* text) {
    if (text == nullptr) {
        return;
    }
    // Text that begins with the port separator has an empty host part: only its port is taken.
    if (textIsHostName(text) && text[0] != ':') {
        addressParseHostName(*this, text);
    } else {
        addressParseNumeric(*this, text);
    }
}

void NetAddress::transferOut(BitStream& stream) const {
    const uint32_t inverted = ~address;
    uint8_t bytes[4];
    std::memcpy(bytes, &inverted, 4);
    stream.appendBits(bytes, 32, true);
    stream.appendValue(port);
}

bool NetAddress::transferIn(BitStream& stream) {
    uint8_t bytes[4];
    uint16_t portRead = 0;
    if (!stream.takeBits(bytes, 32, true) || !stream.takeValue(&portRead)) {
        return false;
    }
    uint32_t inverted = 0;
    std::memcpy(&inverted, bytes, 4);
    address = ~inverted;
    port = portRead;
    return true;
}

bool textIsHostName(const char* text) {
    if (text == nullptr) {
        return true;
    }
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    return !(text[0] == '-' && std::isdigit(static_cast<unsigned char>(text[1])));
}

// ---- PeerId ----

void PeerId::toString(char* buffer, size_t size) const {
    if (isUnassigned()) {
        std::snprintf(buffer, size, "%s", kUnassignedPeerIdText);
    } else {
        std::snprintf(buffer, size, "%llu", static_cast<unsigned long long>(value()));
    }
}

const char* PeerId::toStringRotating() const {
    char* buffer = g_peerIdRotating[g_peerIdRotatingNext++ % 8];
    toString(buffer, sizeof(g_peerIdRotating[0]));
    return buffer;
}

bool PeerId::fromString(const char* text) {
    if (text == nullptr) {
        return false;
    }
    // strtoull: leading blanks and a sign, stops at the first non-digit, saturates on overflow.
    const uint64_t parsed = std::strtoull(text, nullptr, 10);
    low = uint32_t(parsed);
    high = uint32_t(parsed >> 32);
    return true;
}

void PeerId::transferOut(BitStream& stream) const {
    stream.appendValue(value());
}

bool PeerId::transferIn(BitStream& stream) {
    uint64_t read = 0;
    if (!stream.takeValue(&read)) {
        return false;
    }
    low = uint32_t(read);
    high = uint32_t(read >> 32);
    return true;
}

// ---- NetMessageHeader ----

bool NetMessageHeader::equals(const NetMessageHeader& other) const {
    const bool sameTarget = !target.id.isUnassigned() ? target.id.equals(other.target.id)
                                                      : target.address.equals(other.target.address);
    return sameTarget && value == other.value;
}

bool NetMessageHeader::greaterThan(const NetMessageHeader& other) const {
    if (!target.id.isUnassigned()) {
        return target.id.greaterThan(other.target.id) ||
               (target.id.equals(other.target.id) && value > other.value);
    }
    return target.address.greaterThan(other.target.address) ||
           (target.address.equals(other.target.address) && value > other.value);
}

void NetMessageHeader::transferOut(BitStream& stream) const {
    stream.appendFlag(!target.id.isUnassigned());
    if (!target.id.isUnassigned()) {
        target.id.transferOut(stream);
    }
    stream.appendFlag(!target.address.isUnassigned());
    if (!target.address.isUnassigned()) {
        target.address.transferOut(stream);
    }
    stream.appendValue(value);
}

bool NetMessageHeader::transferIn(BitStream& stream) {
    bool hasId = false;
    bool hasAddress = false;
    if (!stream.takeFlag(&hasId)) {
        return false;
    }
    target.id = PeerId();
    if (hasId && !target.id.transferIn(stream)) {
        return false;
    }
    if (!stream.takeFlag(&hasAddress)) {
        return false;
    }
    const uint16_t index = target.address.systemIndex;
    target.address = NetAddress();
    target.address.systemIndex = index;
    if (hasAddress && !target.address.transferIn(stream)) {
        return false;
    }
    return stream.takeValue(&value);
}

SocketSpec::SocketSpec(uint16_t portNumber, const char* text) : port(portNumber) {
    if (text != nullptr) {
        std::strncpy(hostAddress, text, sizeof(hostAddress) - 1);
    }
}

} // namespace vireo
