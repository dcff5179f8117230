// UDP sockets over POSIX and the receive thread.
#include "network/peer/UdpSocket.h"

#include "network/peer/PeerFoundation.h"

#include "core/threads/ManualResetEvent.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr int kSocketReceiveBufferBytes = 262144;
constexpr int kSocketSendBufferBytes = 16384;
constexpr uint32_t kSocketBindRetryMilliseconds = 100;

// The error as peers of this protocol number it: the two that callers test keep their values there.
int socketErrorCode(int error) {
    switch (error) {
    case EMSGSIZE:
        return kSocketErrorMessageTooLong;
    case EADDRINUSE:
        return kSocketErrorAddressInUse;
    default:
        return error;
    }
}

void socketReportError(const char* what, int error) {
    std::printf("peer socket: %s failed with error %d: %s\n", what, socketErrorCode(error),
                std::strerror(error));
}

sockaddr_in socketMakeAddress(uint32_t addressWord, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = addressWord;
    return address;
}

uint32_t socketHostWord(const char* hostAddress) {
    return hostAddress == nullptr || hostAddress[0] == '\0' ? htonl(INADDR_ANY) : inet_addr(hostAddress);
}

// -1, or the bound socket; *error gets errno of a failed bind.
int socketTryCreateAndBind(uint16_t port, const char* hostAddress, int* error) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0) {
        *error = errno;
        return -1;
    }
    UdpSocket::applyOptions(handle);
    const sockaddr_in address = socketMakeAddress(socketHostWord(hostAddress), port);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        return handle;
    }
    *error = errno;
    ::close(handle);
    return -1;
}

} // namespace

namespace UdpSocket {

int createAndBind(uint16_t port, const char* hostAddress, bool retry) {
    int error = 0;
    int handle = socketTryCreateAndBind(port, hostAddress, &error);
    if (handle >= 0) {
        return handle;
    }
    if (error == EADDRINUSE) {
        if (!retry) {
            return -1;
        }
        sleepMilliseconds(kSocketBindRetryMilliseconds);
        handle = socketTryCreateAndBind(port, hostAddress, &error);
        if (handle >= 0) {
            return handle;
        }
    }
    socketReportError("bind", error);
    return -1;
}

void applyOptions(int socket) {
    const int receiveBytes = kSocketReceiveBufferBytes;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes));
    const linger off{};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &off, sizeof(off));
    const int sendBytes = kSocketSendBufferBytes;
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof(sendBytes));
    const int broadcast = 1;
    setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof(broadcast));
}

bool isPortInUse(uint16_t port, const char* hostAddress) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0) {
        return true;
    }
    const sockaddr_in address = socketMakeAddress(socketHostWord(hostAddress), port);
    const bool failed = ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0;
    ::close(handle);
    return failed;
}

void setDoNotFragment(int socket, bool on) {
    const int value = on ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    setsockopt(socket, IPPROTO_IP, IP_MTU_DISCOVER, &value, sizeof(value));
}

const char* resolveHostName(const char* name) {
    static thread_local char dotted[INET_ADDRSTRLEN];
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return nullptr;
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof(dotted));
    freeaddrinfo(found);
    return dotted;
}

void receiveFrom(int socket, uint8_t* data, int32_t* byteCount, NetAddress* sender, uint64_t* time) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    // MSG_TRUNC reports a longer datagram's true length: such a datagram is lost, not cut.
    const ssize_t count =
        recvfrom(socket, data, kMaxDatagramBytes, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
    *byteCount = count > ssize_t(kMaxDatagramBytes) ? -1 : int32_t(count);
    if (*byteCount >= 1) {
        *time = getTimeMicroseconds();
        sender->port = ntohs(from.sin_port);
        sender->address = from.sin_addr.s_addr;
    }
}

int sendToRaw(int socket, const uint8_t* data, uint32_t length, uint32_t addressWord, uint16_t port) {
    const sockaddr_in address = socketMakeAddress(addressWord, port);
    ssize_t sent = 0;
    do {
        sent =
            ::sendto(socket, data, length, 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (sent == 0);
    if (sent < 0) {
        std::printf("peer socket: send returned %d (first byte %d, length %u)\n", int(sent), int(data[0]),
                    length);
    }
    return int(sent);
}

int sendTo(int socket, const uint8_t* data, uint32_t length, uint32_t addressWord, uint16_t port) {
    if (socket == kNoSocket) {
        return -1;
    }
    if (sendToRaw(socket, data, length, addressWord, port) < 0) {
        return socketErrorCode(errno);
    }
    return 0;
}

int sendToText(int socket, const uint8_t* data, uint32_t length, const char* dottedAddress, uint16_t port) {
    return sendTo(socket, data, length, inet_addr(dottedAddress), port);
}

int sendToWithTtl(int socket, const uint8_t* data, uint32_t length, const char* dottedAddress, uint16_t port,
                  int ttl) {
    int saved = 0;
    socklen_t savedLength = sizeof(saved);
    getsockopt(socket, IPPROTO_IP, IP_TTL, &saved, &savedLength);
    setsockopt(socket, IPPROTO_IP, IP_TTL, &ttl, sizeof(ttl));
    const int result = sendToText(socket, data, length, dottedAddress, port);
    setsockopt(socket, IPPROTO_IP, IP_TTL, &saved, sizeof(saved));
    return result;
}

void getLocalAddresses(char texts[10][16], uint32_t words[10]) {
    char hostName[81] = {};
    if (gethostname(hostName, 80) != 0) {
        socketReportError("host name query", errno);
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(hostName, nullptr, &hints, &found);
    if (lookup != 0) {
        std::printf("peer socket: host address lookup failed with error %d: %s\n", lookup,
                    gai_strerror(lookup));
        return;
    }
    int slot = 0;
    for (const addrinfo* at = found; at != nullptr && slot < 10; at = at->ai_next) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
        words[slot] = address->sin_addr.s_addr;
        inet_ntop(AF_INET, &address->sin_addr, texts[slot], 16);
        ++slot;
    }
    freeaddrinfo(found);
    for (; slot < 10; ++slot) {
        texts[slot][0] = '\0';
    }
}

uint16_t getBoundPort(int socket) {
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return 0;
    }
    return ntohs(bound.sin_port);
}

NetAddress getBoundAddress(int socket) {
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return NetAddress();
    }
    return NetAddress(bound.sin_addr.s_addr, ntohs(bound.sin_port));
}

void wakeReceiver(int socket) {
    if (socket != kNoSocket) {
        ::shutdown(socket, SHUT_RDWR);
    }
}

void close(int socket) {
    if (socket != kNoSocket) {
        ::close(socket);
    }
}

} // namespace UdpSocket

uint32_t peerReceiveThreadMain(void* parameter) {
    auto* context = static_cast<PeerReceiveContext*>(parameter);
    context->running.store(true, std::memory_order_release);
    while (!context->endThreads->load(std::memory_order_acquire)) {
        ReceivedDatagram* datagram = context->received->allocate();
        datagram->socket = context->socket;
        UdpSocket::receiveFrom(context->socket, datagram->data, &datagram->byteCount, &datagram->sender,
                               &datagram->timeMicroseconds);
        if (datagram->byteCount <= 0) {
            context->received->free(datagram);
            continue;
        }
        context->received->push(datagram);
        if (context->wakeUp != nullptr) {
            context->wakeUp->set();
        }
    }
    context->running.store(false, std::memory_order_release);
    return 0;
}

} // namespace vireo
