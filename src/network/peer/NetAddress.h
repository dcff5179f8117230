#pragma once
// How every party of the peer library is named: an IPv4 address with a port (NetAddress), a 64-bit peer
// identifier (PeerId), or both (AddressOrId); their text forms, parse rules, orderings and bit-stream
// forms. The slot hints (systemIndex) take no part in equality, ordering or the wire form.
#include <cstddef>
#include <cstdint>

namespace vireo {

class BitStream;

// No slot of the peer's table.
inline constexpr uint16_t kNoSystemIndex = 0xFFFF;
inline constexpr uint32_t kUnassignedAddressWord = 0xFFFFFFFF;
inline constexpr uint16_t kUnassignedPort = 0xFFFF;
// The buffer NetAddress::toString needs when it writes the port.
inline constexpr size_t kNetAddressTextWithPortBytes = 22;

struct NetAddress {
    uint32_t address = kUnassignedAddressWord; // network byte order, first octet in the lowest byte
    uint16_t port = kUnassignedPort;           // host byte order
    uint16_t systemIndex = kNoSystemIndex;

    NetAddress() = default;
    NetAddress(uint32_t addressWord, uint16_t portNumber) : address(addressWord), port(portNumber) {}
    // Parses the text, then sets the port (overriding any port in the text).
    NetAddress(const char* text, uint16_t portNumber);

    bool equals(const NetAddress& other) const { return address == other.address && port == other.port; }
    bool notEquals(const NetAddress& other) const { return !equals(other); }
    // The in-memory network-order words as unsigned integers, then the ports.
    bool greaterThan(const NetAddress& other) const {
        return address > other.address || (address == other.address && port > other.port);
    }
    bool lessThan(const NetAddress& other) const { return other.greaterThan(*this); }
    bool operator==(const NetAddress& other) const { return equals(other); }
    bool isUnassigned() const { return address == kUnassignedAddressWord && port == kUnassignedPort; }

    // Dotted text, with ":port" when asked; the unassigned address gives kUnassignedAddressText whatever
    // the flag. The buffer holds kNetAddressTextWithPortBytes when the port is written.
    void toString(bool withPort, char* buffer, size_t size) const;
    // Into one of 8 static buffers taken in turn; valid until seven more calls. Not safe between threads.
    const char* toStringRotating(bool withPort) const;
    // Numeric text, the local-host word or a host name (looked up); fields it cannot set keep their values.
    void fromString(const char* text);

    void transferOut(BitStream& stream) const;
    bool transferIn(BitStream& stream);
};

// The process-wide unassigned address.
extern const NetAddress kUnassignedAddress;
// The texts printed for the unassigned address and identifier, and the 9-letter word for the local machine.
inline constexpr const char* kUnassignedAddressText = "UNASSIGNED";
inline constexpr const char* kUnassignedPeerIdText = "UNASSIGNED";
inline constexpr const char* kLocalHostWord = "localhost";

// False when the text begins with a decimal digit, or '-' and a digit: such text is numeric.
bool textIsHostName(const char* text);

struct PeerId {
    uint32_t low = 0xFFFFFFFF;
    uint32_t high = 0xFFFFFFFF;
    uint16_t systemIndex = kNoSystemIndex;

    PeerId() = default;
    explicit PeerId(uint64_t value) : low(uint32_t(value)), high(uint32_t(value >> 32)) {}
    uint64_t value() const { return (uint64_t(high) << 32) | low; }

    bool equals(const PeerId& other) const { return low == other.low && high == other.high; }
    bool notEquals(const PeerId& other) const { return !equals(other); }
    bool greaterThan(const PeerId& other) const {
        return high > other.high || (high == other.high && low > other.low);
    }
    bool lessThan(const PeerId& other) const { return other.greaterThan(*this); }
    bool operator==(const PeerId& other) const { return equals(other); }
    bool isUnassigned() const { return low == 0xFFFFFFFF && high == 0xFFFFFFFF; }

    void toString(char* buffer, size_t size) const;
    const char* toStringRotating() const;
    // Unsigned decimal (leading blanks and a sign accepted, stops at the first non-digit, overflow gives
    // the largest value). False only for null text.
    bool fromString(const char* text);

    void transferOut(BitStream& stream) const;
    bool transferIn(BitStream& stream);
};

extern const PeerId kUnassignedPeerId;

struct AddressOrId {
    PeerId id;
    NetAddress address;

    static AddressOrId fromPeerId(const PeerId& peerId) { return AddressOrId{peerId, NetAddress()}; }
    static AddressOrId fromAddress(const NetAddress& netAddress) { return AddressOrId{PeerId(), netAddress}; }
    bool isUnassigned() const { return id.isUnassigned() && address.isUnassigned(); }
};

struct NetMessageHeader {
    AddressOrId target;
    uint16_t value = 0xFFFF;

    // By identifier when this record's is assigned, else by address; then by value.
    bool equals(const NetMessageHeader& other) const;
    bool greaterThan(const NetMessageHeader& other) const;
    bool lessThan(const NetMessageHeader& other) const { return other.greaterThan(*this); }

    void transferOut(BitStream& stream) const;
    bool transferIn(BitStream& stream);
};

// A socket to open: the port (0 lets the system choose) and a host address text of at most 31 characters
// (empty: any local interface).
struct SocketSpec {
    uint16_t port = 0;
    char hostAddress[32] = {};

    SocketSpec() = default;
    SocketSpec(uint16_t portNumber, const char* text);
};

} // namespace vireo
