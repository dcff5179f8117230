#pragma once
// A small HTTP/1.0 server on the loopback interface for the tests of web requests and downloads: it
// listens on a port the system picks, answers every request from a table of routes (status line, extra
// header lines, body, with or without a length header) and closes the connection after each answer. It
// serves on a thread of its own until stop() or destruction, and never for longer than its lifetime
// bound, so a test that forgets it cannot leave it running.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

struct LoopbackHttpRoute {
    std::string statusLine = "HTTP/1.0 200 OK";
    std::vector<std::string> headerLines;
    std::string body;
    bool sendLength = true;
    // Sends only this many body bytes, then waits for releaseHold() (or stop) before the rest: a slow
    // server that tests can hold mid-body without sleeping.
    size_t holdAfterBodyBytes = std::string::npos;
};

struct LoopbackHttpRequest {
    std::string method;
    std::string path;
    std::string headers;
    std::string body;
};

class LoopbackHttpServer {
public:
    // Seconds after which the server stops by itself.
    static constexpr int kLifetimeSeconds = 120;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Listens and starts serving; false when no socket could be made.
    bool start();
    void stop();
    int port() const { return listenPort; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

    // Unknown paths answer 404.
    void setRoute(const std::string& path, const LoopbackHttpRoute& route);
    std::vector<LoopbackHttpRequest> requests();
    size_t requestCount();
    // Lets a held answer send the rest of its body (and every later held answer at once).
    void releaseHold();

private:
    void serve();
    void answer(int connection);

    int listenSocket = -1;
    int listenPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> holdReleased{false};
    std::thread worker;
    std::mutex mutex;
    std::map<std::string, LoopbackHttpRoute> routes;
    std::vector<LoopbackHttpRequest> received;
};

} // namespace vireo
