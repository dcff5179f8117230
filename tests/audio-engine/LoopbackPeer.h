#pragma once
// Shared by the audio-engine socket and profiling tests: the other end of a loopback TCP connection,
// written with the plain socket calls so the engine's layer is checked against them, not against itself.
// Every wait is bounded by a poll time-out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::test {

struct LoopbackPeer {
    int socket = -1;

    LoopbackPeer() = default;
    explicit LoopbackPeer(int accepted) : socket(accepted) {}
    ~LoopbackPeer() { close(); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool connect(uint16_t port) {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool send(const void* data, size_t length) const {
        return ::send(socket, data, length, MSG_NOSIGNAL) == ssize_t(length);
    }
    bool send(const std::vector<uint8_t>& bytes) const { return send(bytes.data(), bytes.size()); }
    // Bytes that arrive within the time-out (fewer when the peer is slower or closes).
    std::vector<uint8_t> receive(size_t length, int timeoutMs) const {
        std::vector<uint8_t> bytes;
        while (bytes.size() < length) {
            pollfd entry{socket, POLLIN, 0};
            if (poll(&entry, 1, timeoutMs) <= 0)
                break;
            uint8_t piece[4096];
            ssize_t got = ::recv(socket, piece, std::min(sizeof piece, length - bytes.size()), 0);
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), piece, piece + got);
        }
        return bytes;
    }
    // Ends the connection with a reset instead of an orderly close.
    void abort() {
        linger option{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        close();
    }
    void close() {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
};

// A listening socket on a port the system chose, for tests that need something to connect to.
struct LoopbackListener {
    int socket = -1;
    uint16_t port = 0;

    LoopbackListener() {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(socket, 4) == 0 &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~LoopbackListener() {
        if (socket >= 0)
            ::close(socket);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int accept() const { return ::accept(socket, nullptr, nullptr); }
};

// A port that was free a moment ago (bound and released), for servers that take a port number.
inline uint16_t loopbackFreePort() {
    LoopbackListener probe;
    return probe.port;
}

} // namespace vireo::test
