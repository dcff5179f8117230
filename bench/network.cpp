// A 100 MB download from a loopback server the benchmark starts: received whole into memory by a web
// request, against libcurl's easy interface fetching the same route in this process, its write callback
// appending every byte to one buffer sized once from the announced length, in the same run. Both read the
// same bytes over the loopback interface from the same single-threaded server and keep the whole body; an
// untimed first download on each side checks that body against the server's. libcurl runs twice: with its
// default read block, as a user would call it, and with the web request's larger block, so that the second
// ratio shows the web request's own costs apart from that setting.
// Counters: each side's milliseconds per download, ours_ratio (ours / libcurl's default) and
// ours_ratio_same_block (ours / libcurl with the web request's block), and beside them ours_aim (at most
// 1 / 0.9).
#include "network/WebRequest.h"

#include "core/memory/MemoryManager.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using NetworkBenchClock = std::chrono::steady_clock;

constexpr size_t kNetworkBenchBodyBytes = size_t{100} << 20;
// The most the web request's time over libcurl's aims at: 1 / 0.9.
constexpr double kNetworkBenchAim = 1.0 / 0.9;

// An HTTP/1.0 server on 127.0.0.1 that answers every request with the same 100 MB body and its length,
// one connection at a time, until the process ends.
class NetworkBenchServer {
public:
    NetworkBenchServer()
        : response("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kNetworkBenchBodyBytes) +
                   "\r\n\r\n") {
        response.append(kNetworkBenchBodyBytes, 'v');
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/large.bin"; }
    int port = 0;

private:
    void serve() {
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            std::string request;
            char chunk[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, chunk, sizeof(chunk), 0);
                if (got <= 0) {
                    break;
                }
                request.append(chunk, static_cast<size_t>(got));
            }
            for (size_t sent = 0; sent < response.size();) {
                const ssize_t put =
                    ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (put <= 0) {
                    break;
                }
                sent += static_cast<size_t>(put);
            }
            ::close(connection);
        }
    }
    std::string response;
    int listener = -1;
};

// libcurl's side: the body kept in one buffer sized once from the announced length, every byte appended as
// it arrives, as the web request keeps its body.
struct NetworkBenchCurlBody {
    CURL* handle = nullptr;
    std::string bytes;
    bool sized = false;
};

size_t networkBenchKeepBody(char* data, size_t size, size_t count, void* user) {
    NetworkBenchCurlBody& body = *static_cast<NetworkBenchCurlBody*>(user);
    if (!body.sized) {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(body.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0) {
            body.bytes.reserve(static_cast<size_t>(announced));
        }
        body.sized = true;
    }
    body.bytes.append(data, size * count);
    return size * count;
}

// A block of 0 keeps libcurl's default read block.
bool networkBenchCurlDownload(const std::string& url, long block, NetworkBenchCurlBody& body) {
    body.handle = curl_easy_init();
    if (body.handle == nullptr) {
        return false;
    }
    curl_easy_setopt(body.handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(body.handle, CURLOPT_WRITEFUNCTION, networkBenchKeepBody);
    curl_easy_setopt(body.handle, CURLOPT_WRITEDATA, &body);
    if (block > 0) {
        curl_easy_setopt(body.handle, CURLOPT_BUFFERSIZE, block);
    }
    const CURLcode result = curl_easy_perform(body.handle);
    curl_easy_cleanup(body.handle);
    body.handle = nullptr;
    return result == CURLE_OK && body.bytes.size() == kNetworkBenchBodyBytes;
}

// Whether a received body is the server's: every byte of it 'v'.
bool networkBenchServersBody(const uint8_t* bytes, size_t count) {
    return bytes != nullptr && count == kNetworkBenchBodyBytes &&
           std::all_of(bytes, bytes + count, [](uint8_t byte) { return byte == 'v'; });
}

NetworkBenchServer& networkBenchServer() {
    // Lives until the process ends: its thread serves for as long.
    static NetworkBenchServer* server = new NetworkBenchServer();
    return *server;
}

void networkBenchDownload(benchmark::State& state) {
    NetworkBenchServer& server = networkBenchServer();
    if (server.port == 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::string url = server.url();
    // One download on each side, the web request's and libcurl's (with the given read block). Each side's
    // body comes from fresh pages: the reference's buffer is global new's, which the memory manager serves,
    // and the large block it frees would otherwise be kept and handed, already touched, to its next download,
    // while the web request's body mapping goes back to the kernel; the untimed trim after each download
    // gives kept blocks back. With check, the body's bytes are compared with the server's after the timing.
    auto downloadOurs = [&](NetworkBenchClock::duration& took, bool check) {
        const auto start = NetworkBenchClock::now();
        vireo::WebRequest* request = vireo::createWebRequest(url.c_str(), nullptr, -1, nullptr, false, 0, 0);
        request->waitForCompletion();
        took += NetworkBenchClock::now() - start;
        const bool whole =
            request->sizeNoWait() == kNetworkBenchBodyBytes && request->getErrorText() == nullptr &&
            (!check || networkBenchServersBody(request->data(), static_cast<size_t>(request->sizeNoWait())));
        request->release();
        return whole;
    };
    auto downloadTheirs = [&](NetworkBenchClock::duration& took, long block, bool check) {
        bool whole = false;
        {
            const auto start = NetworkBenchClock::now();
            NetworkBenchCurlBody body;
            whole = networkBenchCurlDownload(url, block, body);
            took += NetworkBenchClock::now() - start;
            whole = whole &&
                    (!check || networkBenchServersBody(reinterpret_cast<const uint8_t*>(body.bytes.data()),
                                                       body.bytes.size()));
        }
        vireo::trimSystemHeap();
        return whole;
    };
    // An untimed download on each side first: the process's first touches of the loopback and of fresh
    // memory fall on neither side, and each side's body is checked against the server's.
    NetworkBenchClock::duration ours{}, theirs{}, theirsSameBlock{};
    constexpr long kSameBlock = vireo::kWebRequestReceiveBlockBytes;
    if (!downloadOurs(ours, true) || !downloadTheirs(theirs, 0, true) ||
        !downloadTheirs(theirsSameBlock, kSameBlock, true)) {
        state.SkipWithError("a download did not receive the server's whole body");
        return;
    }
    ours = theirs = theirsSameBlock = {};
    // The order turns between iterations so that no side always follows the same other side's release.
    int first = 0;
    for (auto _ : state) {
        bool whole = true;
        for (int turn = 0; turn < 3 && whole; ++turn) {
            switch ((first + turn) % 3) {
            case 0:
                whole = downloadOurs(ours, false);
                break;
            case 1:
                whole = downloadTheirs(theirs, 0, false);
                break;
            default:
                whole = downloadTheirs(theirsSameBlock, kSameBlock, false);
                break;
            }
        }
        if (!whole) {
            state.SkipWithError("a download did not receive the whole body");
            return;
        }
        first = (first + 1) % 3;
    }
    const double iterations = double(state.iterations());
    auto milliseconds = [&](NetworkBenchClock::duration took) {
        return std::chrono::duration<double>(took).count() * 1e3 / iterations;
    };
    state.counters["ours_ms"] = milliseconds(ours);
    state.counters["reference_ms"] = milliseconds(theirs);
    state.counters["reference_same_block_ms"] = milliseconds(theirsSameBlock);
    state.counters["ours_ratio"] = milliseconds(ours) / milliseconds(theirs);
    state.counters["ours_ratio_same_block"] = milliseconds(ours) / milliseconds(theirsSameBlock);
    state.counters["ours_aim"] = kNetworkBenchAim;
    std::printf("100 MB download over the loopback: web request %.1f ms, libcurl into memory %.1f ms, ratio "
                "%.2f; libcurl with the web request's %ld kB read block %.1f ms, ratio %.2f (aim at most "
                "%.2f)\n",
                milliseconds(ours), milliseconds(theirs), milliseconds(ours) / milliseconds(theirs),
                kSameBlock >> 10, milliseconds(theirsSameBlock),
                milliseconds(ours) / milliseconds(theirsSameBlock), kNetworkBenchAim);
}

} // namespace

BENCHMARK(networkBenchDownload)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
