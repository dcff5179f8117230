// libFuzzer entry point for a web request's response head: the input is what a server sends, handed to a
// request (one made without a transfer thread) as libcurl hands it over: the head line by line, each line
// with its end, up to the first empty line, then the rest as body bytes in pieces of up to 1000 bytes.
// Any head must leave the request holding every header line it was given, in order, and an error only
// when the first status line names a status of 400 or more; a length a header announces may size the body
// buffer but never lose or corrupt a body byte: the body read back is the bytes given, however many there
// were. The seeds are response heads of the kinds the web request tests serve (plain, with a length, an
// error status, a redirect chain, a body that is a streamed archive).
#include "FuzzSupport.h"

#include "network/WebRequest.h"

#include <cstddef>
#include <cstdint>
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
    bool firstStatusFails = false;
    bool sawStatus = false;
    while (at < size) {
        const void* end = std::memchr(text + at, '\n', size - at);
        const size_t lineEnd = end != nullptr ? size_t(static_cast<const char*>(end) - text) + 1 : size;
        const std::string_view line(text + at, lineEnd - at);
        at = lineEnd;
        request->receiveHeaderLine(line.data(), uint32_t(line.size()));
        const std::string_view kept = line.substr(0, std::min(line.size(), line.find('\0')));
        expectedHeaders.append(kept);
        expectedHeaders.append("\r\n");
        if (!sawStatus && expectedHeaders.compare(0, 5, "HTTP/") == 0) {
            sawStatus = true;
            const std::string first = expectedHeaders.substr(0, expectedHeaders.find_first_of("\r\n"));
            const size_t space = first.find(' ');
            int code = 0;
            firstStatusFails = space != std::string::npos &&
                               std::sscanf(first.c_str() + space + 1, "%d", &code) == 1 && code >= 400;
        }
        if (line == "\r\n" || line == "\n") {
            break;
        }
    }
    if (!webRequestFuzzHeadersMatch(request->copyReceivedHeaders(), expectedHeaders)) {
        __builtin_trap(); // every header line is kept as it came
    }
    if ((request->getErrorText() != nullptr &&
         std::strcmp(request->getErrorText(), kWebRequestBodyWithoutLengthText) != 0) != firstStatusFails) {
        __builtin_trap(); // only a failing first status line sets an error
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
