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

// The reading of a request's bytes, whose header ends at headerEnd (the blank line's position): the bytes
// the whole request takes, its body by the length header (the digits it starts with: a length that is no
// number, or a negative one, counts as none, and one past the limit as the limit); and its request line's
// method and path, its header lines and its body.
inline size_t loopbackRequestBytesWanted(const std::string& bytes, size_t headerEnd, size_t limit) {
    constexpr char kLengthField[] = "Content-Length: ";
    size_t length = 0;
    const size_t field = bytes.find(kLengthField);
    if (field != std::string::npos && field < headerEnd) {
        for (size_t at = field + sizeof(kLengthField) - 1;
             at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
            length = length * 10 + static_cast<size_t>(bytes[at] - '0');
            if (length >= limit) {
                length = limit;
                break;
            }
        }
    }
    return headerEnd + 4 + length;
}

inline LoopbackHttpRequest loopbackParseRequest(const std::string& bytes, size_t headerEnd) {
    LoopbackHttpRequest request;
    const size_t lineEnd = bytes.find("\r\n");
    const std::string requestLine = bytes.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // A request without header lines has its blank line right after the request line.
    if (lineEnd < headerEnd) {
        request.headers = bytes.substr(lineEnd + 2, headerEnd - lineEnd - 2);
    }
    request.body = bytes.substr(headerEnd + 4);
    return request;
}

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
