#pragma once
// The remote debugger tool's side for tests: DebuggerTestPeer listens on an ephemeral loopback port and
// accepts the link's one connection, sends bytes and receives what the link sent (everything until it
// closes, or an exact count); debuggerSplit frames the link's stream after its magic word into messages
// (kind, size, body), and debuggerBytes / debuggerU32At build and read raw bytes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vireo::physicssdk {

// The tool's side: a listening socket on an ephemeral loopback port and the one connection it accepts.
class DebuggerTestPeer {
public:
    DebuggerTestPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listener, 1);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~DebuggerTestPeer() {
        closeConnection();
        ::close(m_listener);
    }
    void accept() { m_connection = ::accept(m_listener, nullptr, nullptr); }
    void send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::send(m_connection, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Everything until the link closes its end.
    std::vector<uint8_t> receiveAll() {
        std::vector<uint8_t> out;
        uint8_t chunk[4096];
        ssize_t n;
        while ((n = ::recv(m_connection, chunk, sizeof(chunk), 0)) > 0) {
            out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }
    std::vector<uint8_t> receiveExactly(size_t count) {
        std::vector<uint8_t> out(count);
        const ssize_t n = ::recv(m_connection, out.data(), count, MSG_WAITALL);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0u);
        return out;
    }
    void closeConnection() {
        if (m_connection >= 0) {
            ::close(m_connection);
            m_connection = -1;
        }
    }

    uint16_t port = 0;

private:
    int m_listener = -1;
    int m_connection = -1;
};

inline std::vector<uint8_t> debuggerBytes(std::initializer_list<uint8_t> head, const void* tail = nullptr,
                                          size_t n = 0) {
    std::vector<uint8_t> out(head);
    const auto* b = static_cast<const uint8_t*>(tail);
    if (b != nullptr) {
        out.insert(out.end(), b, b + n);
    }
    return out;
}

inline uint32_t debuggerU32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

struct DebuggerMessage {
    uint8_t kind;
    uint32_t size;
    std::vector<uint8_t> body;
};

// Splits the stream after the magic word into framed messages; false when a frame runs past the end.
inline bool debuggerSplit(const std::vector<uint8_t>& bytes, std::vector<DebuggerMessage>& out) {
    size_t at = 4;
    while (at < bytes.size()) {
        if (bytes.size() - at < 5) {
            return false;
        }
        DebuggerMessage m{bytes[at], debuggerU32At(bytes, at + 1), {}};
        at += 5;
        if (bytes.size() - at < m.size) {
            return false;
        }
        m.body.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + m.size));
        at += m.size;
        out.push_back(m);
    }
    return true;
}

} // namespace vireo::physicssdk
