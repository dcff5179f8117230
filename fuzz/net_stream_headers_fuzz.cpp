// libFuzzer entry point for the response head of a sound streamed over HTTP: the input is what a server
// sends, read by a streamed sound's file from one end of a socket pair, as from a server's connection.
// Any head must end in a result code without writing past the line buffer, reading past a line or
// leaving the record half made: 200 and 206 give the announced length (the content-length header's, else
// unknown), the metadata buffer exactly when an interval was announced, and tags whose values are no
// longer than a line; a redirect is reported only with its location line. The seeds are response heads of
// the kinds the streamed-sound tests serve (a plain length, chunked transfer, internet radio with its
// metadata interval and station headers, a redirect, refusals).
#include "FuzzSupport.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioText.h"
#include "audio-engine/NetStreamFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace vireo {
namespace {

// The line buffer the streamed sound's request reads each line into.
constexpr uint32_t kNetStreamFuzzLineBytes = 8192;
// The most input written into the socket pair (well inside its buffer, so the write never blocks).
constexpr size_t kNetStreamFuzzMostBytes = 1u << 16;

void netStreamFuzzAdd(FuzzSeeds& seeds, const char* name, const std::string& text) {
    seeds.add(name, text.data(), text.size());
}

void netStreamFuzzWriteSeeds(FuzzSeeds& seeds) {
    netStreamFuzzAdd(seeds, "length",
                     "HTTP/1.0 200 OK\r\nContent-Length: 4410\r\nContent-Type: audio/wav\r\n\r\nRIFF");
    netStreamFuzzAdd(seeds, "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3E8\r\n");
    netStreamFuzzAdd(seeds, "radio",
                     "ICY 200 OK\r\nicy-metaint: 8192\r\nicy-name: Test radio\r\nicy-genre: Bells\r\n"
                     "icy-br: 128\r\nicy-url: http://example.invalid/\r\nicy-description: A test\r\n\r\n");
    netStreamFuzzAdd(seeds, "partial", "HTTP/1.1 206 Partial Content\r\nContent-Length: 100\r\n\r\n");
    netStreamFuzzAdd(
        seeds, "redirect",
        "HTTP/1.0 302 Found\r\nServer: loopback\r\nLocation: http://127.0.0.1:8000/a.wav\r\n\r\n");
    netStreamFuzzAdd(seeds, "redirect-without-location", "HTTP/1.0 301 Moved Permanently\r\n\r\n");
    netStreamFuzzAdd(seeds, "unauthorized", "HTTP/1.0 401 Unauthorized\r\n\r\n");
    netStreamFuzzAdd(seeds, "unavailable", "HTTP/1.0 503 Service Unavailable\r\n\r\n");
}

// Every tag's value fits in a line.
void netStreamFuzzCheckTags(NetStreamFile& file) {
    AudioTagList* tags = nullptr;
    if (file.takeTags(&tags) != kAudioResultOk || tags == nullptr) {
        return;
    }
    AudioTagView view{};
    for (int32_t i = 0; tags->get(nullptr, i, &view) == kAudioResultOk; ++i) {
        if (view.dataLength >= kNetStreamFuzzLineBytes) {
            __builtin_trap();
        }
    }
    audioDelete(tags);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::netStreamFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > kNetStreamFuzzMostBytes) {
        return 0;
    }
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::abort();
    }
    int sendBuffer = int(kNetStreamFuzzMostBytes) * 2;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::send(ends[1], data + written, size - written, MSG_NOSIGNAL);
        if (n <= 0) {
            std::abort();
        }
        written += size_t(n);
    }
    ::shutdown(ends[1], SHUT_WR);
    {
        auto* line = static_cast<char*>(VIREO_AUDIO_ALLOC(kNetStreamFuzzLineBytes, 0));
        NetStreamFile file;
        file.socket = ends[0];
        uint32_t announced = 0;
        bool redirected = false;
        const AudioEngineResult result =
            file.receiveResponseHead(line, kNetStreamFuzzLineBytes, &announced, &redirected);
        if (result == kAudioResultOk && !redirected) {
            if ((file.metadataInterval != 0) != (file.metadataBuffer != nullptr)) {
                __builtin_trap(); // the metadata buffer exists exactly for an announced interval
            }
        }
        if (redirected && audioStringCompareNoCaseN(line, "Location: ", 10) != 0) {
            __builtin_trap(); // a redirect hands back its location line
        }
        netStreamFuzzCheckTags(file);
        VIREO_AUDIO_FREE(line);
    }
    ::close(ends[1]);
    return 0;
}
