// The loopback HTTP server's reading of a request (the tests' server, and the sample run's bundle
// server): the request line's method and path, the header lines and the body of whole requests, with and
// without header lines, and the bytes a request takes by its length header, which a length that is no
// number, a negative one or one past the limit cannot push outside the header's end and the limit.
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

TEST(LoopbackRequestReadingTest, TheRequestLineHeaderLinesAndBodyAreReadFromWhereTheyStand) {
    struct Case {
        std::string requestLine;
        std::string headers;
        std::string body;
        const char* method;
        const char* path;
    };
    const Case cases[] = {
        {"GET /banner.bundle HTTP/1.0", "Host: 127.0.0.1", "", "GET", "/banner.bundle"},
        {"POST /form HTTP/1.1", "Content-Length: 5\r\nAccept: */*", "hello", "POST", "/form"},
        // Without header lines the blank line follows the request line, and the body is no header.
        {"GET / HTTP/1.0", "", "", "GET", "/"},
        {"PUT /x HTTP/1.0", "", "body bytes", "PUT", "/x"},
    };
    for (const Case& c : cases) {
        const std::string head = c.requestLine + "\r\n" + (c.headers.empty() ? "" : c.headers + "\r\n");
        const std::string bytes = head + "\r\n" + c.body;
        const size_t headerEnd = bytes.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos) << c.requestLine;
        const LoopbackHttpRequest request = loopbackParseRequest(bytes, headerEnd);
        EXPECT_EQ(request.method, c.method) << c.requestLine;
        EXPECT_EQ(request.path, c.path) << c.requestLine;
        EXPECT_EQ(request.headers, c.headers) << c.requestLine;
        EXPECT_EQ(request.body, c.body) << c.requestLine;
    }
}

TEST(LoopbackRequestReadingTest, TheLengthHeaderSetsTheBytesARequestTakesWithinTheLimit) {
    constexpr size_t kLimit = 1000;
    struct Case {
        const char* length;
        size_t bodyBytes;
    };
    const Case cases[] = {
        {"5", 5}, {"0", 0}, {"lots", 0}, {"-5", 0}, {"99999999999999999999", kLimit}, {"1000", kLimit},
    };
    for (const Case& c : cases) {
        const std::string head = "POST /p HTTP/1.0\r\nContent-Length: " + std::string(c.length) + "\r\n\r\n";
        const size_t headerEnd = head.size() - 4;
        EXPECT_EQ(loopbackRequestBytesWanted(head, headerEnd, kLimit), head.size() + c.bodyBytes) << c.length;
    }
    // A length field in the body is no length.
    const std::string bodyField = "GET / HTTP/1.0\r\n\r\nContent-Length: 7";
    EXPECT_EQ(loopbackRequestBytesWanted(bodyField, bodyField.find("\r\n\r\n"), kLimit),
              bodyField.find("\r\n\r\n") + 4);
}

} // namespace
} // namespace vireo
