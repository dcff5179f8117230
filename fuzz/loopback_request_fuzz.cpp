// libFuzzer entry point for the reading of requests by the loopback HTTP server that the sample run serves
// its content bundle with: the input is a request's bytes as they arrived. Once a blank line ends the
// header, the bytes the request takes must lie between the header's end and the request limit past it
// whatever its length header says, and the request line, header lines and body read from it must come
// from inside the bytes. The seeds are a plain request, one with a body and one with a length that is no
// number.
#include "FuzzSupport.h"

#include "support/LoopbackHttpServer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo {
namespace {

constexpr size_t kLoopbackFuzzLimit = 1 << 20;

void loopbackRequestFuzzWriteSeeds(FuzzSeeds& seeds) {
    const char plain[] = "GET /banner.bundle HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    const char posted[] = "POST /form HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
    const char damaged[] = "GET / HTTP/1.0\r\nContent-Length: lots\r\n\r\n";
    seeds.add("plain", plain, sizeof(plain) - 1);
    seeds.add("posted", posted, sizeof(posted) - 1);
    seeds.add("damaged-length", damaged, sizeof(damaged) - 1);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::loopbackRequestFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t headerEnd = bytes.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
        return 0;
    }
    const size_t wanted = loopbackRequestBytesWanted(bytes, headerEnd, kLoopbackFuzzLimit);
    if (wanted < headerEnd + 4 || wanted > headerEnd + 4 + kLoopbackFuzzLimit) {
        __builtin_trap();
    }
    const LoopbackHttpRequest request = loopbackParseRequest(bytes, headerEnd);
    if (request.method.size() > headerEnd || request.path.size() > headerEnd ||
        request.headers.size() + request.body.size() > bytes.size() ||
        bytes.compare(headerEnd + 4, std::string::npos, request.body) != 0) {
        __builtin_trap();
    }
    return 0;
}
