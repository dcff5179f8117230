#pragma once
// The host's IPv4 addresses as the network layer uses them: the local interface addresses (at most ten,
// loopback left out), whether one of them is public, the local address the host would use toward the
// internet, and DNS resolution of a host name that follows alias (CNAME) records a bounded number of steps.
// Every failure is logged and answered with the fixed fallback named at each function.
#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

struct NetAddress;

inline constexpr int32_t kMostLocalAddresses = 10;
inline constexpr size_t kLocalAddressTextBytes = 16;
inline constexpr size_t kLocalAddressBufferBytes = kMostLocalAddresses * kLocalAddressTextBytes;
// The interface address that the list leaves out: it names this host to nobody else.
inline constexpr char kExcludedLocalAddressText[] = "127.0.0.1";
// What localAddressTowardHost answers when the host has no route (7 characters).
inline constexpr char kUnknownLocalAddressText[] = "0.0.0.0";
// Alias records followed before a resolution is given up.
inline constexpr int32_t kMostDnsAliasSteps = 8;

// Writes the dotted texts of the addresses (network-order words, in order) into 16-byte slots of the
// zeroed 160-byte buffer, skipping the excluded address, and stops after ten; returns the count kept.
int32_t collectLocalAddressTexts(const uint32_t* addressWords, size_t count, char* buffer);
// The interfaces' IPv4 addresses (getifaddrs order) into the buffer as above; 0, logged, on failure.
int32_t listLocalIPv4Addresses(char* buffer);

// v in host byte order. Private: inside 10/8, 169.254/16, 172.16/12 or 192.168/16 with both bounds of each
// range excluded, or exactly 127.0.0.1.
bool isPrivateIPv4Address(uint32_t v);
// True when one listed local address is public; false without addresses.
bool hasPublicAddress();
// The dotted address of the interface that a datagram toward the internet would leave by (no data is
// sent); kUnknownLocalAddressText, logged, when there is none.
String localAddressTowardHost();

// The dotted IPv4 address of the name through the system's DNS resolver (A records; an alias is resolved
// in turn, at most kMostDnsAliasSteps times). False, logged, when the query fails or the chain is longer.
bool resolveHostByDns(const char* name, String* dotted);
// The same through the name server at the address (for a resolver other than the system's).
bool resolveHostByDnsAt(const char* name, const NetAddress& nameServer, String* dotted);

// Resolves a service address whose address word is still 0 from its default host name: through DNS, else
// the socket layer's host-name look-up, then parsed into the address (its port kept). Both failing is
// reported with the error text and leaves the address unresolved; false then.
bool resolveServiceAddress(NetAddress& address, const char* defaultHost, const char* errorText);

} // namespace vireo
