/*
 * Accepts loopback connections on one worker thread and answers them one after another, so a held
 * answer keeps later clients waiting. Each connection goes from accept through reading and parsing
 * the request to a route lookup and the reply. The mutex guards the route table and the request
 * log, which the test's thread uses while the worker runs; the stop and release flags are atomics.
 * Blocking waits are short polls, so a flag change is noticed within about 50 ms.
 */
#include "support/LoopbackHttpServer.h"

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo {

namespace {

// How long one wait for a connection or for request bytes lasts before the stop flag is looked at again.
constexpr int kLoopbackPollMilliseconds = 50;
// Bytes of one request the server reads at most.
constexpr size_t kLoopbackRequestLimit = 1 << 20;

// A send may take only part of the bytes, so it repeats from the first unsent one. MSG_NOSIGNAL
// turns a client that has gone into a false result, where SIGPIPE would end the test process.
bool loopbackSendAll(int connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer() {
    stop();
}

bool LoopbackHttpServer::start() {
    listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenSocket, 16) != 0) {
        ::close(listenSocket);
        listenSocket = -1;
        return false;
    }
    // Port 0 let the system choose, so the real port has to be read back before url() can name it.
    socklen_t length = sizeof(address);
    ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
    // Cleared before the thread exists, since serve() would otherwise leave at once on a start
    // after a stop.
    stopping = false;
    worker = std::thread([this] { serve(); });
    return true;
}

// The worker is joined before the socket closes because it still polls that descriptor. A second
// call, such as the destructor's, finds nothing left to do.
void LoopbackHttpServer::stop() {
    stopping = true;
    if (worker.joinable()) {
        worker.join();
    }
    if (listenSocket >= 0) {
        ::close(listenSocket);
        listenSocket = -1;
    }
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listenPort) + path;
}

void LoopbackHttpServer::setRoute(const std::string& path, const LoopbackHttpRoute& route) {
    std::lock_guard<std::mutex> hold(mutex);
    routes[path] = route;
}

std::vector<LoopbackHttpRequest> LoopbackHttpServer::requests() {
    std::lock_guard<std::mutex> hold(mutex);
    return received;
}

size_t LoopbackHttpServer::requestCount() {
    std::lock_guard<std::mutex> hold(mutex);
    return received.size();
}

void LoopbackHttpServer::serve() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLifetimeSeconds);
    while (!stopping && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{listenSocket, POLLIN, 0};
        if (::poll(&waiting, 1, kLoopbackPollMilliseconds) <= 0) {
            continue;
        }
        const int connection = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        answer(connection);
        ::close(connection);
    }
}

// The flag stays set; a waiting answer sees it after its current poll.
void LoopbackHttpServer::releaseHold() {
    holdReleased = true;
}

void LoopbackHttpServer::answer(int connection) {
    std::string bytes;
    size_t headerEnd = std::string::npos;
    size_t wanted = std::string::npos;
    char buffer[4096];
    while (!stopping && bytes.size() < kLoopbackRequestLimit) {
        if (headerEnd != std::string::npos && bytes.size() >= wanted) {
            break;
        }
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, kLoopbackPollMilliseconds) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            // Searches from the beginning each time, since the blank line may be split between two
            // reads.
            headerEnd = bytes.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                // With the blank line at 15 and a length of 5, reading goes on until 15 + 4 + 5 =
                // 24 bytes are there.
                wanted = loopbackRequestBytesWanted(bytes, headerEnd, kLoopbackRequestLimit);
            }
        }
    }
    if (headerEnd == std::string::npos) {
        return;
    }
    const LoopbackHttpRequest request = loopbackParseRequest(bytes, headerEnd);
    LoopbackHttpRoute route;
    {
        // The request is logged before any reply byte leaves, so a client holding its answer is
        // already counted. The route is copied, so sending needs no lock.
        std::lock_guard<std::mutex> hold(mutex);
        received.push_back(request);
        const auto found = routes.find(request.path);
        if (found != routes.end()) {
            route = found->second;
        } else {
            route.statusLine = "HTTP/1.0 404 Not Found";
            route.body = "not found";
        }
    }
    std::string response = route.statusLine + "\r\n";
    for (const std::string& line : route.headerLines) {
        response += line + "\r\n";
    }
    if (route.sendLength) {
        response += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    }
    response += "\r\n";
    // The default npos is never below the body size, so it never holds. With 10 body bytes and a
    // hold at 4, the headers and 4 bytes go first, then the other 6.
    if (route.holdAfterBodyBytes < route.body.size()) {
        response += route.body.substr(0, route.holdAfterBodyBytes);
        loopbackSendAll(connection, response);
        // Held until released, or until the client goes away (an aborted request).
        while (!stopping && !holdReleased) {
            pollfd waiting{connection, POLLIN, 0};
            char peek = 0;
            if (::poll(&waiting, 1, kLoopbackPollMilliseconds) > 0 &&
                ::recv(connection, &peek, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                return;
            }
        }
        response = route.body.substr(route.holdAfterBodyBytes);
    } else {
        response += route.body;
    }
    loopbackSendAll(connection, response);
    ::shutdown(connection, SHUT_WR);
}

} // namespace vireo
