// libFuzzer entry point for a web request's response head: the input is what a server sends, handed to a
// request (one made without a transfer thread) as libcurl hands it over: the head line by line, each line
// with its end, up to an empty line that no further status line follows (libcurl hands every response
// of a redirect chain over, each head with its empty line), then the rest as body bytes in pieces of up
// to 1000 bytes. Any head must leave the request holding every header line it was given, in order, and
// an error exactly when one of its status lines (a line that starts with "HTTP/", wherever it stands in
// the head) names a status of 400 or more: each line received makes the latest status line decide, and
// an error once set stays, so a redirect to a missing page fails. A length a header announces may size
// the body buffer but never lose or corrupt a body byte: the body read back is the bytes given, however
// many there were. The seeds are response heads of the kinds the web request tests serve (plain, with a
// length, an error status, a redirect chain, a redirect to a missing page, a status line that is not the
// head's first line, a body that is a streamed archive).
#include "FuzzSupport.h"

#include "network/WebRequest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace vireo {
namespace {

// The most body bytes libcurl hands over in one call in this target.
constexpr size_t kWebRequestFuzzBodyPiece = 1000;

void webRequestFuzzAdd(FuzzSeeds& seeds, const char* name, const std::string& text) {
    seeds.add(name, text.data(), text.size());
}

void webRequestFuzzWriteSeeds(FuzzSeeds& seeds) {
    webRequestFuzzAdd(seeds, "plain", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nhello");
    webRequestFuzzAdd(seeds, "with-length",
                      "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nServer: loopback\r\n\r\nhello world!");
    webRequestFuzzAdd(seeds, "lower-case-length", "HTTP/1.0 200 OK\r\ncontent-length: 3\r\n\r\nabc");
    webRequestFuzzAdd(seeds, "not-found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    webRequestFuzzAdd(seeds, "redirected",
                      "HTTP/1.1 302 Found\r\nLocation: /other\r\nContent-Length: 0\r\n\r\n"
                      "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
    webRequestFuzzAdd(seeds, "redirected-to-missing",
                      "HTTP/1.1 301 Moved Permanently\r\nLocation: /gone\r\nContent-Length: 0\r\n\r\n"
                      "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\nmissing");
    webRequestFuzzAdd(seeds, "status-line-not-first",
                      "X-Proxy: loopback\r\nHTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\n\r\nbusy");
    webRequestFuzzAdd(seeds, "archive-body",
                      std::string("HTTP/1.1 200 OK\r\nContent-Length: 24\r\n\r\nVireoWeb\0\0\0\x02"
                                  "3.x\0"
                                  "1.0\0\0\0\0\0",
                                  62));
}

// Whether text is exactly the lines, each followed by the request's line end (a line keeps its text up
// to its first terminator, as the request copies it).
bool webRequestFuzzHeadersMatch(const String& text, const std::string& expected) {
    return std::string_view(text.c_str(), text.size()) == expected;
}

// A status line that fails the request: it starts with the status prefix, and the number after its first
// space (up to the line's end) is 400 or more.
bool webRequestFuzzStatusFails(std::string_view kept) {
    if (kept.substr(0, 5) != "HTTP/") {
        return false;
    }
    const std::string status(kept.substr(0, kept.find_first_of("\r\n")));
    const size_t space = status.find(' ');
    int code = 0;
    return space != std::string::npos && std::sscanf(status.c_str() + space + 1, "%d", &code) == 1 &&
           code >= 400;
}

// Whether the bytes after an empty line begin the next response of a redirect chain.
bool webRequestFuzzStatusFollows(const char* rest, size_t size) {
    return std::string_view(rest, size).substr(0, 5) == "HTTP/";
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::webRequestFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    // A request with a body length but no body is refused at creation: it starts no transfer, and its
    // callbacks can be fed by hand.
    StringMap headers;
    auto* request = new WebRequest("http://127.0.0.1/fuzz", nullptr, 1, headers, false, 0, 0);
    const char* text = reinterpret_cast<const char*>(data);
    size_t at = 0;
    std::string expectedHeaders;
    bool statusFails = false;
    while (at < size) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t lineEnd = end != nullptr ? size_t(static_cast<const char*>(end) - text) + 1 : size;
        const std::string_view line(text + at, lineEnd - at);
        at = lineEnd;
        request->receiveHeaderLine(line.data(), uint32_t(line.size()));
        const std::string_view kept = line.substr(0, std::min(line.size(), line.find('\0')));
        expectedHeaders.append(kept);
        expectedHeaders.append("\r\n");
        statusFails = statusFails || webRequestFuzzStatusFails(kept);
        if ((line == "\r\n" || line == "\n") && !webRequestFuzzStatusFollows(text + at, size - at)) {
            break;
        }
    }
    if (!webRequestFuzzHeadersMatch(request->copyReceivedHeaders(), expectedHeaders)) {
        __builtin_trap(); // every header line is kept as it came
    }
    if ((request->getErrorText() != nullptr &&
         std::strcmp(request->getErrorText(), kWebRequestBodyWithoutLengthText) != 0) != statusFails) {
        __builtin_trap(); // an error exactly when a status line of the head fails
    }
    const size_t bodyStart = at;
    while (at < size) {
        const size_t piece = std::min(kWebRequestFuzzBodyPiece, size - at);
        if (request->appendReceivedBytes(data + at, uint32_t(piece)) != piece) {
            __builtin_trap(); // a body of a few kilobytes always fits
        }
        at += piece;
    }
    if (request->sizeNoWait() != size - bodyStart ||
        (size > bodyStart && std::memcmp(request->dataNoWait(), data + bodyStart, size - bodyStart) != 0)) {
        __builtin_trap(); // the body read back is the body given
    }
    request->release();
    return 0;
}
