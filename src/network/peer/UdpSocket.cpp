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
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr int kSocketReceiveBufferBytes = 262144;
constexpr int kSocketSendBufferBytes = 16384;
constexpr uint32_t kSocketBindRetryMilliseconds = 100;
// Datagrams taken by one batched receive, and the sockets one wait watches beside the wake-up (a peer
// with more still reads every socket in each cycle, which the wait's time-out bounds).
constexpr uint32_t kSocketBatchLimit = 32;
constexpr uint32_t kSocketWaitLimit = 15;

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

uint32_t receiveWaiting(int socket, ReceivedDatagram* out, uint32_t capacity) {
    if (socket == kNoSocket || out == nullptr) {
        return 0;
    }
    mmsghdr headers[kSocketBatchLimit];
    iovec vectors[kSocketBatchLimit];
    sockaddr_in senders[kSocketBatchLimit];
    uint32_t filled = 0;
    while (filled < capacity) {
        const uint32_t batch = capacity - filled < kSocketBatchLimit ? capacity - filled : kSocketBatchLimit;
        std::memset(headers, 0, sizeof(mmsghdr) * batch);
        for (uint32_t i = 0; i < batch; ++i) {
            vectors[i].iov_base = out[filled + i].data;
            vectors[i].iov_len = kMaxDatagramBytes;
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = recvmmsg(socket, headers, batch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (got <= 0) {
            break;
        }
        const uint64_t time = getTimeMicroseconds();
        uint32_t kept = filled;
        for (int i = 0; i < got; ++i) {
            const uint32_t length = headers[i].msg_len;
            // A cut datagram is lost, as is an empty one: neither is handed on.
            if (length == 0 || length > kMaxDatagramBytes ||
                (headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0) {
                continue;
            }
            ReceivedDatagram& record = out[kept];
            if (kept != filled + uint32_t(i)) {
                std::memcpy(record.data, out[filled + uint32_t(i)].data, length);
            }
            record.byteCount = int32_t(length);
            record.sender = NetAddress(senders[i].sin_addr.s_addr, ntohs(senders[i].sin_port));
            record.timeMicroseconds = time;
            record.socket = socket;
            ++kept;
        }
        filled = kept;
        if (uint32_t(got) < batch) {
            break;
        }
    }
    return filled;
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

uint32_t sendBatch(int socket, const uint8_t* const* datagrams, const uint32_t* lengths, uint32_t count,
                   uint32_t addressWord, uint16_t port) {
    if (socket == kNoSocket || count == 0) {
        return 0;
    }
    sockaddr_in address = socketMakeAddress(addressWord, port);
    mmsghdr headers[kSocketBatchLimit];
    iovec vectors[kSocketBatchLimit];
    uint32_t sent = 0;
    uint32_t next = 0;
    while (next < count) {
        const uint32_t batch = count - next < kSocketBatchLimit ? count - next : kSocketBatchLimit;
        std::memset(headers, 0, sizeof(mmsghdr) * batch);
        for (uint32_t i = 0; i < batch; ++i) {
            vectors[i].iov_base = const_cast<uint8_t*>(datagrams[next + i]);
            vectors[i].iov_len = lengths[next + i];
            headers[i].msg_hdr.msg_name = &address;
            headers[i].msg_hdr.msg_namelen = sizeof(address);
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
        }
        const int done = sendmmsg(socket, headers, batch, 0);
        if (done <= 0) {
            // The first of the rest failed (or the call is not there): it goes on its own, with its report,
            // and the batch resumes after it.
            if (sendToRaw(socket, datagrams[next], lengths[next], addressWord, port) >= 0) {
                ++sent;
            }
            ++next;
            continue;
        }
        sent += uint32_t(done);
        next += uint32_t(done);
    }
    return sent;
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

SocketWakeEvent::SocketWakeEvent() : m_handle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketWakeEvent::~SocketWakeEvent() {
    if (m_handle >= 0) {
        ::close(m_handle);
    }
}

void SocketWakeEvent::set() {
    // Both sides order their two steps (the waiter: sleeping, then the flag; this side: the flag, then
    // sleeping), so either the waiter sees the flag before it sleeps or this side sees it asleep.
    m_set.store(true, std::memory_order_seq_cst);
    if (m_sleeping.load(std::memory_order_seq_cst) && m_handle >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_handle, &one, sizeof(one));
    }
}

bool SocketWakeEvent::waitWithSockets(const int* sockets, uint32_t socketCount, uint64_t microseconds) {
    pollfd watched[kSocketWaitLimit + 1];
    uint32_t count = 0;
    if (m_handle >= 0) {
        watched[count++] = pollfd{m_handle, POLLIN, 0};
    }
    for (uint32_t i = 0; i < socketCount && i < kSocketWaitLimit; ++i) {
        watched[count++] = pollfd{sockets[i], POLLIN, 0};
    }
    m_sleeping.store(true, std::memory_order_seq_cst);
    bool woken = m_set.load(std::memory_order_seq_cst);
    if (!woken) {
        timespec limit{};
        limit.tv_sec = time_t(microseconds / 1000000);
        limit.tv_nsec = long(microseconds % 1000000) * 1000L;
        woken = ::ppoll(watched, count, &limit, nullptr) > 0;
    }
    m_sleeping.store(false, std::memory_order_seq_cst);
    if (m_handle >= 0 && count > 0 && (watched[0].revents & POLLIN) != 0) {
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_handle, &drained, sizeof(drained));
    }
    return woken || isSet();
}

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
