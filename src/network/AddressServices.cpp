// Address detection: the interface list, the public-address test, the route toward the internet and DNS
// resolution with its alias chain.
#include "network/AddressServices.h"

#include "core/log/Log.h"
#include "network/peer/NetAddress.h"
#include "network/peer/UdpSocket.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vireo {

namespace {

// Where localAddressTowardHost aims its unconnected datagram socket: an address outside every local network,
// so that the route chosen is the one toward the internet. No datagram is ever sent to it.
constexpr char kRouteProbeAddress[] = "198.51.100.1";
constexpr uint16_t kRouteProbePort = 80;
constexpr int kDnsAnswerBytes = 4096;

struct PrivateRange {
    uint32_t low;
    uint32_t high;
};
// Each range's bounds themselves count as public.
constexpr PrivateRange kPrivateRanges[] = {
    {0x0A000000u, 0x0AFFFFFFu},
    {0xA9FE0000u, 0xA9FEFFFFu},
    {0xAC100000u, 0xAC1FFFFFu},
    {0xC0A80000u, 0xC0A8FFFFu},
};
constexpr uint32_t kLoopbackAddress = 0x7F000001u;

// One query of the resolver: the first answer record, an address or an alias.
enum class DnsStep { Address, Alias, Failed };

// Only the first record of the answer section is judged. An answer that lists an alias and then
// its address therefore yields Alias, and dnsResolve asks again for the alias target. The result
// is written just before Alias or Address is returned and stays untouched on Failed.
DnsStep dnsQueryOnce(res_state state, const char* name, String* result) {
    unsigned char answer[kDnsAnswerBytes];
    const int length = res_nquery(state, name, ns_c_in, ns_t_a, answer, sizeof(answer));
    if (length < 0) {
        logPrintf("The DNS query for %s failed (%d)\n", name, state->res_h_errno);
        return DnsStep::Failed;
    }
    ns_msg message;
    ns_rr record;
    // The order matters: the count and the record can be read only from a message that
    // ns_initparse has accepted.
    if (ns_initparse(answer, length, &message) != 0 || ns_msg_count(message, ns_s_an) == 0 ||
        ns_parserr(&message, ns_s_an, 0, &record) != 0) {
        logPrintf("The DNS answer for %s holds no record (%d)\n", name, errno);
        return DnsStep::Failed;
    }
    if (ns_rr_type(record) == ns_t_cname) {
        char target[NS_MAXDNAME];
        // A name inside a DNS message may be compressed, with pointers back to earlier parts of
        // the message, so the expansion needs the bounds of the whole message and not just the
        // record's data.
        if (ns_name_uncompress(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record), target,
                               sizeof(target)) < 0) {
            logPrintf("The DNS alias of %s cannot be read\n", name);
            return DnsStep::Failed;
        }
        result->assign(target);
        return DnsStep::Alias;
    }
    // The length check comes before inet_ntop, which reads four bytes in network order straight
    // out of the record.
    if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4) {
        logPrintf("The DNS answer for %s is not an IPv4 address\n", name);
        return DnsStep::Failed;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof(text));
    result->assign(text);
    return DnsStep::Address;
}

// The loop makes at most nine queries, steps 0 to 8: eight aliases can be followed and the ninth
// query must then give the address. A ninth alias ends in the message below. On false, dotted
// keeps its old value.
bool dnsResolve(res_state state, const char* name, String* dotted) {
    String current(name);
    for (int32_t step = 0; step <= kMostDnsAliasSteps; ++step) {
        String next;
        switch (dnsQueryOnce(state, current.c_str(), &next)) {
        case DnsStep::Address:
            *dotted = next;
            return true;
        case DnsStep::Alias:
            current = next;
            // This leaves the switch only; the loop goes on with the alias target as the next
            // name.
            break;
        case DnsStep::Failed:
            return false;
        }
    }
    logPrintf("The DNS alias chain of %s is longer than %d steps\n", name, kMostDnsAliasSteps);
    return false;
}

} // namespace

int32_t collectLocalAddressTexts(const uint32_t* addressWords, size_t count, char* buffer) {
    std::memset(buffer, 0, kLocalAddressBufferBytes);
    int32_t kept = 0;
    for (size_t i = 0; i < count && kept < kMostLocalAddresses; ++i) {
        char* slot = buffer + size_t(kept) * kLocalAddressTextBytes;
        in_addr address{};
        address.s_addr = addressWords[i];
        inet_ntop(AF_INET, &address, slot, kLocalAddressTextBytes);
        if (std::strcmp(slot, kExcludedLocalAddressText) == 0) {
            // The excluded text has already been written into the slot. Without this clearing it
            // would stay behind the kept entries whenever no later address overwrites it.
            std::memset(slot, 0, kLocalAddressTextBytes);
            continue;
        }
        ++kept;
    }
    return kept;
}

int32_t listLocalIPv4Addresses(char* buffer) {
    // Zeroed here as well, since the failure return below never reaches collectLocalAddressTexts
    // and the caller must still find empty slots.
    std::memset(buffer, 0, kLocalAddressBufferBytes);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        logPrintf("The interface addresses cannot be listed: %s (%d)\n", std::strerror(errno), errno);
        return 0;
    }
    // More than ten are never kept, but the excluded address may be among them: take a few extra.
    uint32_t words[kMostLocalAddresses * 4];
    size_t count = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr && count < std::size(words); entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before its
        // family is read.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            words[count++] = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        }
    }
    // The words are copies, so the list can be released before they are turned into text.
    freeifaddrs(interfaces);
    return collectLocalAddressTexts(words, count, buffer);
}

bool isPrivateIPv4Address(uint32_t v) {
    if (v == kLoopbackAddress) {
        return true;
    }
    for (const PrivateRange& range : kPrivateRanges) {
        if (range.low < v && v < range.high) {
            return true;
        }
    }
    return false;
}

bool hasPublicAddress() {
    char buffer[kLocalAddressBufferBytes];
    const int32_t count = listLocalIPv4Addresses(buffer);
    for (int32_t i = 0; i < count; ++i) {
        in_addr address{};
        if (inet_pton(AF_INET, buffer + size_t(i) * kLocalAddressTextBytes, &address) == 1 &&
            !isPrivateIPv4Address(ntohl(address.s_addr))) {
            return true;
        }
    }
    return false;
}

String localAddressTowardHost() {
    String result(kUnknownLocalAddressText);
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        logPrintf("No socket for the route toward the internet: %s (%d)\n", std::strerror(errno), errno);
        return result;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kRouteProbePort);
    inet_pton(AF_INET, kRouteProbeAddress, &target.sin_addr);
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    // Connecting a datagram socket sends nothing: the kernel picks the route and binds the local
    // address that getsockname then reads. Every outcome from here on reaches the close below, and
    // the failures keep the fallback text.
    if (connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
        logPrintf("No route toward the internet: %s (%d)\n", std::strerror(errno), errno);
    } else if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        logPrintf("The local end of the route toward the internet is unknown: %s (%d)\n",
                  std::strerror(errno), errno);
    } else {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
        result.assign(text);
    }
    ::close(socket);
    return result;
}

bool resolveHostByDns(const char* name, String* dotted) {
    struct __res_state state {};
    // Each call has a resolver state of its own, which must be closed whether or not the name was
    // resolved.
    if (res_ninit(&state) != 0) {
        logPrintf("The DNS resolver cannot start for %s\n", name);
        return false;
    }
    const bool resolved = dnsResolve(&state, name, dotted);
    res_nclose(&state);
    return resolved;
}

bool resolveHostByDnsAt(const char* name, const NetAddress& nameServer, String* dotted) {
    struct __res_state state {};
    if (res_ninit(&state) != 0) {
        logPrintf("The DNS resolver cannot start for %s\n", name);
        return false;
    }
    // These settings must follow res_ninit, which fills the state from the system's configuration
    // and would overwrite them.
    state.nscount = 1;
    state.nsaddr_list[0].sin_family = AF_INET;
    // The address word is already in network order and is copied as it is; the port is in host
    // order and needs htons.
    state.nsaddr_list[0].sin_addr.s_addr = nameServer.address;
    state.nsaddr_list[0].sin_port = htons(nameServer.port);
    // One try with a one-second interval, so that a silent name server does not hold the caller
    // for long.
    state.retry = 1;
    state.retrans = 1;
    const bool resolved = dnsResolve(&state, name, dotted);
    res_nclose(&state);
    return resolved;
}

bool resolveServiceAddress(NetAddress& address, const char* defaultHost, const char* errorText) {
    if (address.address != 0) {
        return true;
    }
    // Declared outside the branch because text may point into it until fromString has run.
    String dotted;
    const char* text = nullptr;
    if (resolveHostByDns(defaultHost, &dotted)) {
        text = dotted.c_str();
    } else {
        text = UdpSocket::resolveHostName(defaultHost);
    }
    if (text == nullptr) {
        VIREO_REPORT_DETAIL(errorText, defaultHost, kDiagnosticError, 0);
        return false;
    }
    // Saved and put back, so the caller's port survives whatever fromString does to it.
    const uint16_t port = address.port;
    address.fromString(text);
    address.port = port;
    return true;
}

} // namespace vireo
