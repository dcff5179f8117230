/*
 * Carries bytes between the process and a remote tool over one TCP connection. Incoming bytes are
 * pulled by ensureAvailable, which makes room, calls receive and leaves the data buffered for the
 * peek and read methods to take in order. Outgoing bytes collect in a fixed array through write
 * and leave through flush and sendSome. Both directions share the descriptor and the connected
 * flag; receive and sendSome clear the flag when the link fails, while the descriptor stays open
 * until close.
 */
#include "physics-sdk/foundation/debugger/RemoteDebuggerSocket.h"

#include "core/memory/MemoryManager.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo::physicssdk {

namespace {

// How long a send waits for room in the socket's buffer before the link counts as broken.
constexpr int kDebuggerSendTimeoutMs = 2000;

// Rounds n up to the next multiple of the buffer size above it.
uint32_t debuggerGrownCapacity(uint32_t n) {
    // An exact multiple moves a whole buffer further: 12 gives 32768, while 32768 gives 65536.
    return (n / kRemoteDebuggerBufferSize + 1) * kRemoteDebuggerBufferSize;
}

// The IPv4 address of host: by name first, then as a dotted address.
bool debuggerResolve(const char* host, in_addr& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found != nullptr) {
        // The first address found is used; hints limits the results to IPv4, which makes the cast
        // to sockaddr_in valid.
        out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
        return true;
    }
    return inet_pton(AF_INET, host, &out) == 1;
}

} // namespace

// ---- DebuggerString ----

DebuggerString::~DebuggerString() {
    globalDelete(m_heap);
}

void DebuggerString::assign(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    // The capacity leaves out the terminator: a text of 20 characters gets a block of 41 bytes and
    // a capacity of 40, so later texts of up to 40 characters reuse it.
    if (length > m_capacity) {
        auto* grown = static_cast<char*>(globalNewArray(2 * static_cast<size_t>(length) + 1));
        std::memset(grown, 0, 2 * static_cast<size_t>(length) + 1);
        std::memcpy(grown, c_str(), m_length);
        globalDelete(m_heap);
        m_heap = grown;
        m_capacity = 2 * length;
    }
    m_length = length;
    std::memcpy(m_heap != nullptr ? m_heap : m_inline, text, static_cast<size_t>(length) + 1);
}

// ---- the input part ----

DebuggerInput::~DebuggerInput() {
    releaseBuffer();
}

void DebuggerInput::releaseBuffer() {
    if (!m_notOwned && m_buffer != nullptr) {
        freeScratch(m_buffer);
    }
    m_buffer = nullptr;
    m_capacity = m_readPosition = m_valid = 0;
}

// Makes the buffer able to hold n unread bytes from the read position on, those already there
// included. Moving them to the front comes first, as that may save an allocation: with a capacity
// of 32768, a read position of 32760 and 6 unread bytes, a request for 12 finds 8 places, moves
// the 6 bytes down and then fits. A buffer that is not owned is neither moved nor replaced.
bool DebuggerInput::makeRoom(uint32_t n) {
    if (m_capacity - m_readPosition >= n) {
        return true;
    }
    if (!m_notOwned && m_readPosition != 0) {
        std::memmove(m_buffer, m_buffer + m_readPosition, m_valid - m_readPosition);
        m_valid -= m_readPosition;
        m_readPosition = 0;
    }
    if (m_capacity < n && !m_notOwned) {
        const uint32_t capacity = debuggerGrownCapacity(n);
        auto* grown = static_cast<uint8_t*>(allocateScratch(capacity, 0));
        if (grown == nullptr) {
            return false;
        }
        if (m_valid != 0) {
            std::memcpy(grown, m_buffer, m_valid);
        }
        freeScratch(m_buffer);
        m_buffer = grown;
        m_capacity = capacity;
    }
    return m_capacity - m_readPosition >= n;
}

bool DebuggerInput::ensureAvailable(uint32_t n, int32_t timeoutMs) {
    if (available() >= n) {
        return true;
    }
    if (!makeRoom(n)) {
        return false;
    }
    // One receive attempt per call to the source; each waits for what is left of the time-out.
    while (available() < n && isConnected()) {
        // Asks for as much as fits rather than the missing bytes, so later commands may be
        // buffered along with this one. makeRoom has left at least one free place, so the maximum
        // passed is not 0.
        const int32_t got = receive(m_buffer + m_valid, m_capacity - m_valid, timeoutMs);
        if (got <= 0) {
            break;
        }
        m_valid += static_cast<uint32_t>(got);
    }
    return available() >= n;
}

bool DebuggerInput::readByte(uint8_t& out) {
    if (available() < 1) {
        return false;
    }
    out = m_buffer[m_readPosition++];
    return true;
}

bool DebuggerInput::readU32(uint32_t& out) {
    if (available() < 4) {
        return false;
    }
    // Copied because a word that follows a one-byte command code need not be aligned in the
    // buffer.
    std::memcpy(&out, m_buffer + m_readPosition, 4);
    m_readPosition += 4;
    return true;
}

bool DebuggerInput::peekByte(uint32_t offset, uint8_t& out) const {
    if (available() <= offset) {
        return false;
    }
    out = m_buffer[m_readPosition + offset];
    return true;
}

bool DebuggerInput::peekU32(uint32_t offset, uint32_t& out) const {
    // Subtracting after the first test keeps a large offset from wrapping; offset + 4 could come
    // out small and pass.
    if (available() < offset || available() - offset < 4) {
        return false;
    }
    std::memcpy(&out, m_buffer + m_readPosition + offset, 4);
    return true;
}

bool DebuggerInput::readFloats(float* out, uint32_t count) {
    if (available() < 4 * count) {
        return false;
    }
    std::memcpy(out, m_buffer + m_readPosition, 4 * static_cast<size_t>(count));
    m_readPosition += 4 * count;
    return true;
}

// ---- the socket ----

RemoteDebuggerSocket::RemoteDebuggerSocket() = default;

RemoteDebuggerSocket::~RemoteDebuggerSocket() {
    close();
}

bool RemoteDebuggerSocket::open(const char* host, uint16_t port) {
    close();
    m_host.assign(host);
    m_port = port;
    in_addr address{};
    if (host == nullptr || !debuggerResolve(host, address)) {
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        m_socket = -1;
        return false;
    }
    // connect runs while the socket still blocks, so its result is final here; with O_NONBLOCK set
    // earlier it would usually return EINPROGRESS.
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        close();
        return false;
    }
    const int flags = fcntl(m_socket, F_GETFL, 0);
    fcntl(m_socket, F_SETFL, flags | O_NONBLOCK);
    m_connected = true;
    return true;
}

void RemoteDebuggerSocket::close() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
    m_socket = -1;
    m_connected = false;
}

void RemoteDebuggerSocket::forgetPeer() {
    m_host.assign(nullptr);
    m_port = 0;
}

int32_t RemoteDebuggerSocket::receive(void* destination, uint32_t maximum, int32_t timeoutMs) {
    if (m_socket < 0 || maximum == 0) {
        return 0;
    }
    pollfd waitFor{m_socket, POLLIN, 0};
    const int ready = ::poll(&waitFor, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return 0;
    }
    // A 0 from recv is the peer's orderly close and takes the same path as an error. When poll
    // itself failed, recv is skipped and poll's errno is the one tested below.
    const ssize_t got = ready > 0 ? ::recv(m_socket, destination, maximum, 0) : -1;
    if (got > 0) {
        return static_cast<int32_t>(got);
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return 0;
    }
    // The peer closed the connection or the socket failed.
    m_connected = false;
    return -1;
}

// One send; waits a bounded time for room when the socket's buffer is full. A failure clears connected.
int32_t RemoteDebuggerSocket::sendSome(const uint8_t* source, uint32_t bytes) {
    if (m_socket < 0) {
        return 0;
    }
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return; without it SIGPIPE
        // would by default end the process.
        const ssize_t sent = ::send(m_socket, source, bytes, MSG_NOSIGNAL);
        if (sent >= 0) {
            return static_cast<int32_t>(sent);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd waitFor{m_socket, POLLOUT, 0};
            if (::poll(&waitFor, 1, kDebuggerSendTimeoutMs) > 0) {
                continue;
            }
        } else if (errno == EINTR) {
            continue;
        }
        m_connected = false;
        return 0;
    }
}

bool RemoteDebuggerSocket::flush() {
    uint32_t sent = 0;
    while (sent < m_fill) {
        const int32_t n = sendSome(m_output + sent, m_fill - sent);
        if (n <= 0) {
            break;
        }
        sent += static_cast<uint32_t>(n);
    }
    const bool complete = sent == m_fill;
    // The buffer is emptied after a failure too, so the unsent rest is dropped and not sent again.
    m_fill = 0;
    return complete;
}

uint32_t RemoteDebuggerSocket::write(const void* source, uint32_t bytes) {
    const auto* from = static_cast<const uint8_t*>(source);
    uint32_t accepted = 0;
    while (accepted < bytes) {
        // There is room here on every pass, because a full buffer is flushed at the end of the
        // pass that fills it. With 32760 bytes held, a write of 20 puts in 8, flushes and buffers
        // the other 12.
        const uint32_t room = kRemoteDebuggerBufferSize - m_fill;
        const uint32_t piece = bytes - accepted < room ? bytes - accepted : room;
        std::memcpy(m_output + m_fill, from + accepted, piece);
        m_fill += piece;
        accepted += piece;
        if (m_fill == kRemoteDebuggerBufferSize && !flush()) {
            close();
            forgetPeer();
            return accepted;
        }
    }
    return accepted;
}

} // namespace vireo::physicssdk
