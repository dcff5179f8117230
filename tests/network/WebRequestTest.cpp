// Web requests over libcurl against file URLs and a loopback HTTP server the tests start themselves: the
// body and header lines, the requests refused at creation, error statuses (only the first status line
// counts), uploads, and bodies that are streamed archives decoded while they arrive; body sizes past 4 GiB,
// abort and release of a running transfer, a connection never taken timing out, the error text read while the
// transfer sets it, proxies, and the body held in the memory manager's account.
#include "network/WebRequest.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/time/Clock.h"
#include "resources/ArchiveDirectory.h"
#include "resources/StreamedArchive.h"
#include "support/LoopbackHttpServer.h"
#include "support/StreamedArchiveWriter.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vireo {

namespace {

// A request released at the end of the scope.
struct WebRequestTestHandle {
    explicit WebRequestTestHandle(WebRequest* made) : request(made) {}
    ~WebRequestTestHandle() { request->release(); }
    WebRequest* operator->() const { return request; }
    WebRequest* request;
};

std::string webRequestTestBody(WebRequest& request) {
    const uint8_t* bytes = request.data();
    return std::string(reinterpret_cast<const char*>(bytes), request.size());
}

std::string webRequestTestError(WebRequest& request) {
    const char* error = request.getErrorText();
    return error != nullptr ? error : "";
}

bool webRequestTestQuiet(int, const char*, va_list) {
    return false;
}

class WebRequestTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        char pattern[] = "/tmp/vireo-web-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setLogHook(webRequestTestQuiet);
    }
    void TearDown() override {
        setLogHook(nullptr);
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        releasePooledArchiveChunks();
    }

    static WebRequest* get(const std::string& url) {
        return createWebRequest(url.c_str(), nullptr, -1, nullptr, false, 0, 0);
    }

    LoopbackHttpServer server;
    std::string folder;
};

TEST_F(WebRequestTest, RequestsWithAMismatchedBodyAreRefusedWithoutATransfer) {
    const uint8_t body[] = {1, 2, 3};
    struct Case {
        const char* name;
        const uint8_t* data;
        int32_t length;
        const char* error;
    };
    const Case cases[] = {
        {"a length without a body", nullptr, 5, kWebRequestBodyWithoutLengthText},
        {"a body of length 0", body, 0, kWebRequestEmptyBodyText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebRequestTestHandle request(
            createWebRequest(server.url("/x").c_str(), c.data, c.length, nullptr, false, 0, 0));
        EXPECT_EQ(request->getResult(), -1);
        EXPECT_EQ(webRequestTestError(*request.request), c.error);
        EXPECT_EQ(request->getReceiveProgress(), 1.0f);
        EXPECT_TRUE(request->isDone());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebRequestTest, FileUrlDeliversTheFileAndAMissingFileItsError) {
    const std::string file = folder + "/content.txt";
    std::ofstream(file, std::ios::binary) << "file bytes\n";
    WebRequestTestHandle found(get("file://" + file));
    EXPECT_EQ(webRequestTestBody(*found.request), "file bytes\n");
    EXPECT_TRUE(found->isDone());
    EXPECT_EQ(found->getErrorText(), nullptr);
    EXPECT_EQ(found->getResult(), 0);

    WebRequestTestHandle missing(get("file://" + folder + "/absent.txt"));
    missing->waitForCompletion();
    EXPECT_NE(missing->getResult(), 0);
    EXPECT_FALSE(webRequestTestError(*missing.request).empty());
    EXPECT_FALSE(missing->checkUsable());
}

TEST_F(WebRequestTest, HttpBodyHeadersAndTheMarkHeaderArriveFromTheLoopbackServer) {
    LoopbackHttpRoute route;
    route.headerLines = {"X-Test: yes"};
    route.body = std::string(300000, 'b');
    server.setRoute("/big", route);
    WebRequestTestHandle request(get(server.url("/big")));
    EXPECT_EQ(webRequestTestBody(*request.request), route.body);
    EXPECT_EQ(request->getErrorText(), nullptr);
    EXPECT_TRUE(request->checkUsable());
    EXPECT_EQ(request->getReceiveProgress(), 1.0f);
    const String headers = request->copyReceivedHeaders();
    EXPECT_NE(std::string(headers.c_str()).find("X-Test: yes\r\n"), std::string::npos);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_NE(server.requests()[0].headers.find("X-Vireo-Request: runtime"), std::string::npos);
}

TEST_F(WebRequestTest, TheLastResponsesStatusLineDecidesTheError) {
    LoopbackHttpRoute ok;
    ok.body = "fine";
    server.setRoute("/ok", ok);
    struct Case {
        const char* name;
        const char* statusLine;
        const char* location;
        const char* error;
    };
    const Case cases[] = {
        {"not found", "HTTP/1.0 404 Not Found", nullptr, "404 Not Found"},
        {"399", "HTTP/1.0 399 Odd", nullptr, ""},
        {"400", "HTTP/1.0 400 Bad Request", nullptr, "400 Bad Request"},
        {"redirect to success", "HTTP/1.0 302 Found", "/ok", ""},
        {"redirect to a missing page", "HTTP/1.0 302 Found", "/nowhere", "404 Not Found"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpRoute route;
        route.statusLine = c.statusLine;
        route.body = "page";
        if (c.location != nullptr) {
            route.headerLines = {std::string("Location: ") + c.location};
        }
        const std::string path = "/case" + std::to_string(index++);
        server.setRoute(path, route);
        WebRequestTestHandle request(get(server.url(path)));
        request->waitForCompletion();
        EXPECT_EQ(request->getResult(), 0);
        EXPECT_EQ(webRequestTestError(*request.request), c.error);
    }
}

// Before anything arrives there is no rate: the estimate is the unknown value, never infinite or NaN.
TEST(WebRequestEstimateTest, TheTimeRemainingIsUnknownUntilBytesArriveThenFollowsTheRate) {
    const double tenSecondsAgo = getRealtimeSeconds() - 10.0;
    EXPECT_EQ(estimateSecondsRemaining(0.0, 100.0, tenSecondsAgo), kWebRequestSecondsRemainingUnknown);
    EXPECT_EQ(estimateSecondsRemaining(0.0, 0.0, tenSecondsAgo), kWebRequestSecondsRemainingUnknown);
    EXPECT_NEAR(estimateSecondsRemaining(50.0, 100.0, tenSecondsAgo), 10.0, 0.5);
    EXPECT_EQ(estimateSecondsRemaining(100.0, 100.0, tenSecondsAgo), 0.0);
}

// The announced length comes from the server: a hostile one announcing 2 GB and sending four bytes must not
// make the request hold 2 GB, and a real body longer than what is reserved up front still arrives whole.
TEST_F(WebRequestTest, AnnouncedLengthReservesLittleUpFrontAndLongBodiesStillArriveWhole) {
    LoopbackHttpRoute liar;
    liar.sendLength = false;
    liar.headerLines = {"Content-Length: 2000000000"};
    liar.body = "four";
    server.setRoute("/liar", liar);
    WebRequestTestHandle lied(get(server.url("/liar")));
    lied->waitForCompletion();
    EXPECT_NE(lied->getResult(), 0) << "the body ended before its announced length";
    EXPECT_LE(lied->bufferCapacityAfterTransfer(), 64u << 20);

    LoopbackHttpRoute large;
    large.body.resize((20u << 20) + 7);
    for (size_t i = 0; i < large.body.size(); ++i) {
        large.body[i] = static_cast<char>('a' + i % 23);
    }
    server.setRoute("/large", large);
    WebRequestTestHandle received(get(server.url("/large")));
    EXPECT_EQ(webRequestTestBody(*received.request), large.body);
    EXPECT_EQ(received->getResult(), 0);
    EXPECT_EQ(received->bufferCapacityAfterTransfer(), large.body.size())
        << "a known length ends in a buffer of its size";
}

// The body lives in the memory manager's account (it was the C heap's, which no memory report sees) from its
// first bytes to the request's release, through the growth past the up-front part.
TEST_F(WebRequestTest, TheBodyIsHeldInTheMemoryManagersAccountUntilTheRequestGoes) {
    LoopbackHttpRoute large;
    large.body.resize((24u << 20) + 5);
    for (size_t i = 0; i < large.body.size(); ++i) {
        large.body[i] = static_cast<char>(i * 131 >> 7);
    }
    server.setRoute("/counted", large);
    const size_t before = systemHeapBytes();
    size_t held = 0;
    {
        WebRequestTestHandle received(get(server.url("/counted")));
        EXPECT_EQ(webRequestTestBody(*received.request), large.body);
        held = systemHeapBytes();
    }
    const size_t after = systemHeapBytes();
    EXPECT_GE(held, before + large.body.size()) << "the body is counted while the request holds it";
    EXPECT_LT(after, held - large.body.size() / 2) << "and no longer once the request is released";
}

TEST_F(WebRequestTest, BodyIsPostedWithItsLengthAndWithoutTheExpectHeader) {
    server.setRoute("/post", LoopbackHttpRoute());
    const uint8_t body[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    StringMap headers;
    headers[String("X-One")] = "first";
    headers[String("X-One")] = "last";
    WebRequestTestHandle request(
        createWebRequest(server.url("/post").c_str(), body, 10, &headers, false, 0, 0));
    request->waitForCompletion();
    ASSERT_EQ(server.requestCount(), 1u);
    const LoopbackHttpRequest seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "0123456789");
    EXPECT_NE(seen.headers.find("Content-Length: 10"), std::string::npos);
    EXPECT_EQ(seen.headers.find("Expect:"), std::string::npos);
    EXPECT_NE(seen.headers.find("X-One: last"), std::string::npos);
    EXPECT_EQ(request->getSendProgress(), 1.0f);

    WebRequestTestHandle plain(get(server.url("/post")));
    plain->waitForCompletion();
    EXPECT_EQ(server.requests()[1].method, "GET");
}

TEST_F(WebRequestTest, ArchiveBodyIsDecodedWhileItArrivesWithOrWithoutALength) {
    StreamedArchiveWriter writer;
    std::string first(200000, 'x');
    for (size_t k = 0; k < first.size(); ++k) {
        first[k] = static_cast<char>('a' + k * 7 % 26);
    }
    writer.addFile("BundleEntry-main", first.data(), static_cast<uint32_t>(first.size()));
    writer.addFile("second", "tail", 4);
    const DynamicArray<uint8_t> archive = writer.write();
    for (const bool sendLength : {true, false}) {
        SCOPED_TRACE(sendLength ? "with length" : "without length");
        LoopbackHttpRoute route;
        route.body.assign(reinterpret_cast<const char*>(archive.data()), archive.size());
        route.sendLength = sendLength;
        server.setRoute("/bundle", route);
        WebRequestTestHandle request(get(server.url("/bundle")));
        request->waitForCompletion();
        EXPECT_TRUE(request->isDone());
        EXPECT_EQ(request->getErrorText(), nullptr);
        StreamedArchive* decoded = request->getArchive();
        ASSERT_NE(decoded, nullptr);
        ASSERT_NE(decoded->getDirectory(), nullptr);
        const DynamicArray<ArchiveFileEntry> entries = decoded->getDirectory()->copyEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].path, String("BundleEntry-main"));
        EXPECT_EQ(entries[0].end - entries[0].start, first.size());
        std::string copy;
        for (uint32_t at = entries[0].start; at < entries[0].end; ++at) {
            copy += static_cast<char>(entries[0].pages[at / kArchivePageSize][at % kArchivePageSize]);
        }
        EXPECT_EQ(copy, first);
        EXPECT_EQ(request->size(), archive.size());
    }
}

TEST_F(WebRequestTest, AbortOfAFinishedRequestOnlySetsItsError) {
    server.setRoute("/done", LoopbackHttpRoute());
    WebRequestTestHandle request(get(server.url("/done")));
    request->waitForCompletion();
    EXPECT_EQ(request->getErrorText(), nullptr);
    request->abort();
    EXPECT_EQ(webRequestTestError(*request.request), kWebRequestAbortedText);
    EXPECT_TRUE(request->isDone());
}

TEST_F(WebRequestTest, ConnectionRefusedEndsWithLibcurlsMessage) {
    LoopbackHttpServer closed;
    ASSERT_TRUE(closed.start());
    const std::string url = closed.url("/gone");
    closed.stop();
    WebRequestTestHandle request(get(url));
    request->waitForCompletion();
    EXPECT_NE(request->getResult(), 0);
    EXPECT_FALSE(webRequestTestError(*request.request).empty());
    EXPECT_TRUE(request->isDone());
}

// A loopback port that listens but never takes a connection: its one-place queue is filled by a connection
// of its own, so the system drops every later connection attempt and a client's connect never completes.
class UnansweredLoopbackPort {
public:
    UnansweredLoopbackPort() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port = ntohs(address.sin_port);
        filler = socket(AF_INET, SOCK_STREAM, 0);
        filled = filler >= 0 && connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~UnansweredLoopbackPort() {
        if (filler >= 0) {
            close(filler);
        }
        if (listener >= 0) {
            close(listener);
        }
    }
    UnansweredLoopbackPort(const UnansweredLoopbackPort&) = delete;
    UnansweredLoopbackPort& operator=(const UnansweredLoopbackPort&) = delete;

    int listener = -1;
    int filler = -1;
    int port = 0;
    bool filled = false;
};

// The request's only time limit is the connect time-out: a server that never takes the connection ends
// the transfer after it with libcurl's time-out code and message, as a failure and never as a success.
TEST_F(WebRequestTest, AConnectionNeverTakenTimesOutWithLibcurlsTimeOutAndMessage) {
    UnansweredLoopbackPort port;
    ASSERT_TRUE(port.filled);
    WebRequestTestHandle request(get("http://127.0.0.1:" + std::to_string(port.port) + "/held"));
    request->waitForCompletion();
    EXPECT_EQ(request->getResult(), CURLE_OPERATION_TIMEDOUT);
    const std::string error = webRequestTestError(*request.request);
    EXPECT_NE(error.find("imeout"), std::string::npos) << error;
    EXPECT_EQ(request->size(), 0u);
    EXPECT_TRUE(request->isDone());
}

// Sizes are 64-bit: growing a body near 4 GiB gives a capacity past it, never a small wrapped one.
TEST(WebRequestGrowthTest, BodyBufferGrowthNeverWrapsPast4GiB) {
    constexpr uint64_t kGiB = 1ull << 30;
    struct Case {
        const char* name;
        uint64_t capacity, needed, count, target, expected;
    };
    const Case cases[] = {
        {"no size known", 1000, 1100, 100, 0, 1600},
        {"the known total caps the growth", 1000, 1100, 100, 1200, 1200},
        {"a body past its total grows by the factor", 1000, 1300, 300, 1200, 1800},
        {"near 4 GiB", 3 * kGiB, 3 * kGiB + 4096, 4096, 0, 9 * kGiB / 2 + 4096},
        {"a total past 4 GiB", 4 * kGiB - 1, 4 * kGiB + 99, 100, 5 * kGiB, 5 * kGiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebRequest::grownCapacity(c.capacity, c.needed, c.count, c.target), c.expected);
    }
}

// A length past 4 GiB is a length too: it reserves no more than a short one up front.
TEST_F(WebRequestTest, ALengthPast4GiBIsKeptAndReservesLittle) {
    LoopbackHttpRoute liar;
    liar.sendLength = false;
    liar.headerLines = {"Content-Length: 5000000000"};
    liar.body = "four";
    server.setRoute("/huge", liar);
    WebRequestTestHandle lied(get(server.url("/huge")));
    lied->waitForCompletion();
    EXPECT_NE(lied->getResult(), 0) << "the body ended before its announced length";
    EXPECT_LE(lied->bufferCapacityAfterTransfer(), 64u << 20);
    EXPECT_EQ(lied->size(), 4u);
}

// The server holds its answer mid-body: an abort ends the transfer at libcurl's next callback with the abort
// message, and releasing the last reference of another running request waits for its thread.
TEST_F(WebRequestTest, AbortAndReleaseOfARunningRequestEndItsTransfer) {
    LoopbackHttpRoute slow;
    slow.body = std::string(100000, 's');
    slow.holdAfterBodyBytes = 1000;
    server.setRoute("/slow", slow);
    WebRequestTestHandle request(get(server.url("/slow")));
    while (request->sizeNoWait() == 0 && !request->isTransferFinished()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(request->isDone());
    EXPECT_FALSE(request->checkUsable()) << "results of a running request are refused";
    request->abort();
    request->waitForCompletion();
    EXPECT_NE(request->getResult(), 0);
    EXPECT_EQ(webRequestTestError(*request.request), kWebRequestAbortedText);
    EXPECT_LT(request->sizeNoWait(), slow.body.size());

    WebRequest* released = get(server.url("/slow"));
    while (server.requestCount() < 2) {
        std::this_thread::yield();
    }
    released->release();
    server.releaseHold();
}

// A local-file request may be read while it runs: data waits for it.
TEST_F(WebRequestTest, ALocalFileRequestIsUsableAtOnceAndItsDataWaits) {
    const std::string file = folder + "/early.txt";
    std::ofstream(file, std::ios::binary) << "early";
    WebRequestTestHandle request(get("file://" + file));
    EXPECT_TRUE(request->checkUsable());
    EXPECT_EQ(webRequestTestBody(*request.request), "early");
}

// The request's thread sets the error of an error status on every header line that follows; the main thread
// reads it meanwhile (the thread sanitizer build shows a race here).
TEST_F(WebRequestTest, TheErrorTextIsReadWhileTheTransferSetsIt) {
    LoopbackHttpRoute missing;
    missing.statusLine = "HTTP/1.0 404 Not Found";
    for (int k = 0; k < 200; ++k) {
        missing.headerLines.push_back("X-Line-" + std::to_string(k) + ": value");
    }
    missing.body = "gone";
    server.setRoute("/missing", missing);
    WebRequestTestHandle request(get(server.url("/missing")));
    std::string seen;
    while (!request->isTransferFinished()) {
        if (const char* error = request->getErrorText()) {
            seen = error;
        }
    }
    EXPECT_TRUE(seen.empty() || seen == "404 Not Found") << seen;
    EXPECT_EQ(webRequestTestError(*request.request), "404 Not Found");
}

TEST(WebRequestProxyTest, TheHttpEntryOfAProxyListIsChosen) {
    struct Case {
        const char* list;
        const char* proxy;
    };
    const Case cases[] = {
        {"proxy.example:8080", "proxy.example:8080"},
        {"first:1;second:2", "first:1"},
        {"https=secure:443;http=plain:80;ftp=files:21", "plain:80"},
        {"http=plain:80", "plain:80"},
        {"https=secure:443;ftp=files:21", ""},
        {"xhttp=odd:1", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(std::string(selectProxyFromList(c.list).c_str()), c.proxy);
    }
}

// The proxy variable routes a request through the loopback server (which then sees the absolute URL) even
// when the user's own setting names another proxy; a local-file request takes no proxy at all.
TEST_F(WebRequestTest, TheProxyVariableWinsOverTheUsersSettingAndFilesTakeNone) {
    LoopbackHttpServer unused;
    ASSERT_TRUE(unused.start());
    const std::string deadProxy = unused.url("");
    unused.stop();
    setenv(kWebRequestProxyVariable, server.url("").c_str(), 1);
    setenv("http_proxy", deadProxy.c_str(), 1);
    WebRequestTestHandle proxied(get("http://example.invalid/through"));
    proxied->waitForCompletion();
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "http://example.invalid/through");

    unsetenv(kWebRequestProxyVariable);
    WebRequestTestHandle viaUserSetting(get("http://example.invalid/refused"));
    viaUserSetting->waitForCompletion();
    EXPECT_NE(viaUserSetting->getResult(), 0) << "the user's proxy is closed";
    EXPECT_EQ(server.requestCount(), 1u);

    setenv(kWebRequestProxyVariable, deadProxy.c_str(), 1);
    const std::string file = folder + "/direct.txt";
    std::ofstream(file, std::ios::binary) << "direct";
    WebRequestTestHandle local(get("file://" + file));
    EXPECT_EQ(webRequestTestBody(*local.request), "direct");
    unsetenv(kWebRequestProxyVariable);
    unsetenv("http_proxy");
}

} // namespace

} // namespace vireo
