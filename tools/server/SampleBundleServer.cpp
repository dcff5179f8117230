// The sample game's loopback server: serves one file, read into memory at start, under its file name on
// 127.0.0.1 at a port the system picks, and writes its address into a file for the game to read. Every
// other path answers 404; no path of a request reaches the file system. It serves until SIGTERM, SIGINT or
// SIGHUP, and never for longer than the loopback server's lifetime bound.
//
//   vireo_sample_bundle_server <served file> <address file>

#include "support/LoopbackHttpServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The largest file it serves.
constexpr std::streamoff kMostServedBytes = 64 << 20;

// A stop signal, whichever thread it reaches, writes a byte into this pipe, which the main thread waits on.
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &stop, 1);
}

bool catchStopSignals() {
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return false;
        }
    }
    // Output that nobody reads any more (its reader gone) must not end the server before it stops.
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

// Until a stop signal, or the loopback server's lifetime bound.
void waitForStop() {
    pollfd waiting{g_stopPipe[0], POLLIN, 0};
    const int lifetimeMilliseconds = vireo::LoopbackHttpServer::kLifetimeSeconds * 1000;
    while (::poll(&waiting, 1, lifetimeMilliseconds) < 0 && errno == EINTR) {
    }
}

bool readServedFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMostServedBytes) {
        return false;
    }
    file.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return static_cast<std::streamoff>(bytes.size()) == size;
}

// Written beside and renamed into place, so that a reader never sees half an address.
bool writeAddress(const std::string& path, const std::string& address) {
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::trunc);
        file << address << '\n';
        if (!file) {
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

std::string servedName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vireo_sample_bundle_server <served file> <address file>\n");
        return 2;
    }
    const std::string servedPath = argv[1];
    const std::string addressPath = argv[2];
    vireo::LoopbackHttpRoute route;
    route.headerLines.push_back("Content-Type: application/octet-stream");
    if (!readServedFile(servedPath, route.body)) {
        std::fprintf(stderr, "vireo_sample_bundle_server: '%s' cannot be read\n", servedPath.c_str());
        return 1;
    }
    if (!catchStopSignals()) {
        std::fprintf(stderr, "vireo_sample_bundle_server: the stop signals cannot be caught\n");
        return 1;
    }
    vireo::LoopbackHttpServer server;
    const std::string path = "/" + servedName(servedPath);
    server.setRoute(path, route);
    if (!server.start()) {
        std::fprintf(stderr, "vireo_sample_bundle_server: no socket on 127.0.0.1\n");
        return 1;
    }
    if (!writeAddress(addressPath, server.url(path))) {
        std::fprintf(stderr, "vireo_sample_bundle_server: the address cannot be written into '%s'\n",
                     addressPath.c_str());
        return 1;
    }
    std::printf("vireo_sample_bundle_server: serving %s\n", server.url(path).c_str());
    std::fflush(stdout);
    waitForStop();
    server.stop();
    std::remove(addressPath.c_str());
    std::printf("vireo_sample_bundle_server: served %zu requests\n", server.requestCount());
    return 0;
}
