// Address detection on the real system: the interface list against getifaddrs, the route toward the
// internet (an interface address or the fallback), DNS resolution through a name server of the test's own
// on loopback (a direct answer, an alias chain, an endless alias loop stopped after its step limit, and a
// table of damaged answers), and pings through the ping worker (the second waits for the first; the
// outcome follows what net.ipv4.ping_group_range allows this process).
#include "network/AddressServices.h"
#include "network/PingRequest.h"
#include "network/peer/NetAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

namespace {

std::set<std::string> addressDetectionInterfaceTexts() {
    std::set<std::string> texts;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return texts;
    }
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                      sizeof(text));
            texts.insert(text);
        }
    }
    freeifaddrs(list);
    return texts;
}

// One answer of the test's name server: an address, an alias, or raw damage.
struct DnsTestAnswer {
    enum Kind { Address, Alias, ShortAddress, NoAnswer, Truncated } kind;
    std::string value;
};

void dnsPut16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void dnsPutName(std::vector<uint8_t>& out, const std::string& name) {
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos) {
            dot = name.size();
        }
        out.push_back(uint8_t(dot - start));
        out.insert(out.end(), name.begin() + long(start), name.begin() + long(dot));
        start = dot + 1;
    }
    out.push_back(0);
}

// A name server on 127.0.0.1 that answers each name from its table; it counts the queries it served.
class LoopbackNameServer {
public:
    explicit LoopbackNameServer(std::map<std::string, DnsTestAnswer> table) : answers(std::move(table)) {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~LoopbackNameServer() {
        stop = true;
        worker.join();
        ::close(socket);
    }

    NetAddress address() const { return NetAddress(htonl(INADDR_LOOPBACK), port); }
    std::atomic<int> queries{0};

private:
    void serve() {
        uint8_t query[512];
        while (!stop) {
            pollfd entry{socket, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t got =
                recvfrom(socket, query, sizeof(query), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 12) {
                continue;
            }
            ++queries;
            const std::vector<uint8_t> reply = answer(query, size_t(got));
            sendto(socket, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    std::vector<uint8_t> answer(const uint8_t* query, size_t length) {
        std::string name;
        size_t at = 12;
        while (at < length && query[at] != 0) {
            if (!name.empty()) {
                name += '.';
            }
            name.append(reinterpret_cast<const char*>(query + at + 1), query[at]);
            at += size_t(query[at]) + 1;
        }
        const size_t questionEnd = at + 5; // the terminator, type and class
        const auto found = answers.find(name);
        const DnsTestAnswer reply =
            found != answers.end() ? found->second : DnsTestAnswer{DnsTestAnswer::NoAnswer, ""};
        std::vector<uint8_t> out(query, query + 2); // the id
        dnsPut16(out, 0x8180);                      // a response, recursion desired and available
        dnsPut16(out, 1);
        dnsPut16(out, reply.kind == DnsTestAnswer::NoAnswer ? 0 : 1);
        dnsPut16(out, 0);
        dnsPut16(out, 0);
        out.insert(out.end(), query + 12, query + questionEnd);
        if (reply.kind == DnsTestAnswer::NoAnswer) {
            return out;
        }
        dnsPut16(out, 0xC00C); // the question's name
        dnsPut16(out, reply.kind == DnsTestAnswer::Alias ? 5 : 1);
        dnsPut16(out, 1);
        dnsPut16(out, 0);
        dnsPut16(out, 60);
        if (reply.kind == DnsTestAnswer::Alias) {
            std::vector<uint8_t> target;
            dnsPutName(target, reply.value);
            dnsPut16(out, uint16_t(target.size()));
            out.insert(out.end(), target.begin(), target.end());
        } else {
            in_addr word{};
            inet_pton(AF_INET, reply.value.c_str(), &word);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word.s_addr);
            const size_t kept = reply.kind == DnsTestAnswer::ShortAddress ? 3 : 4;
            dnsPut16(out, uint16_t(kept));
            out.insert(out.end(), bytes, bytes + kept);
        }
        if (reply.kind == DnsTestAnswer::Truncated) {
            out.resize(out.size() - 6);
        }
        return out;
    }

    std::map<std::string, DnsTestAnswer> answers;
    int socket = -1;
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// Whether the kernel lets this process open ICMP echo sockets: one of its groups lies in the range.
bool addressDetectionPingAllowed() {
    std::ifstream file("/proc/sys/net/ipv4/ping_group_range");
    long low = 1, high = 0;
    if (!(file >> low >> high)) {
        return false;
    }
    // The process's supplementary groups (none when the count cannot be read), then its own group.
    std::vector<gid_t> groups;
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        groups.resize(size_t(count));
        const int read = getgroups(count, groups.data());
        groups.resize(read > 0 ? size_t(read) : 0);
    }
    groups.push_back(getgid());
    for (gid_t group : groups) {
        if (long(group) >= low && long(group) <= high) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(AddressDetectionTest, TheLocalListHoldsTheInterfaceAddressesButLoopback) {
    std::set<std::string> expected = addressDetectionInterfaceTexts();
    expected.erase(kExcludedLocalAddressText);
    char buffer[kLocalAddressBufferBytes];
    const int32_t count = listLocalIPv4Addresses(buffer);
    ASSERT_EQ(size_t(count), std::min(expected.size(), size_t(kMostLocalAddresses)));
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(expected.count(buffer + size_t(i) * kLocalAddressTextBytes), 1u);
    }
    const String toward = localAddressTowardHost();
    EXPECT_TRUE(std::strcmp(toward.c_str(), kUnknownLocalAddressText) == 0 ||
                expected.count(toward.c_str()) == 1)
        << toward.c_str();
}

TEST(AddressDetectionTest, DnsResolutionFollowsAliasesUpToItsStepLimit) {
    LoopbackNameServer server({
        {"direct.test", {DnsTestAnswer::Address, "10.1.2.3"}},
        {"first.test", {DnsTestAnswer::Alias, "second.test"}},
        {"second.test", {DnsTestAnswer::Alias, "direct.test"}},
        {"loop.test", {DnsTestAnswer::Alias, "loop.test"}},
        {"short.test", {DnsTestAnswer::ShortAddress, "10.1.2.3"}},
        {"cut.test", {DnsTestAnswer::Truncated, "10.1.2.3"}},
        {"alias-to-nothing.test", {DnsTestAnswer::Alias, "unknown.test"}},
    });
    struct Case {
        const char* name;
        bool resolved;
        const char* address;
        int queries;
    };
    const Case cases[] = {
        {"direct.test", true, "10.1.2.3", 1},
        {"first.test", true, "10.1.2.3", 3},
        {"loop.test", false, "", kMostDnsAliasSteps + 1},
        {"short.test", false, "", 1},
        {"unknown.test", false, "", 1},
        {"alias-to-nothing.test", false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.queries = 0;
        String dotted;
        EXPECT_EQ(resolveHostByDnsAt(c.name, server.address(), &dotted), c.resolved);
        EXPECT_STREQ(dotted.c_str(), c.address);
        EXPECT_EQ(server.queries.load(), c.queries);
    }
    // A cut answer is refused by the resolver or by the record parser; either way nothing is resolved.
    String dotted;
    EXPECT_FALSE(resolveHostByDnsAt("cut.test", server.address(), &dotted));
}

TEST(AddressDetectionTest, APingOfLoopbackFollowsWhatTheSystemAllows) {
    const bool allowed = addressDetectionPingAllowed();
    PingRequest* request = PingRequest::create("127.0.0.1");
    PingWorker worker;
    worker.startPing(request);
    worker.waitForExit();
    EXPECT_EQ(request->isAnswered(), allowed);
    if (allowed) {
        EXPECT_GE(request->getRoundTrip(), 0);
    } else {
        EXPECT_EQ(request->getRoundTrip(), -1);
    }
    request->release();
}

namespace {

// A ping that holds its thread until the test lets it go, so that the test decides when it ends.
std::atomic<int> g_pingGateOpenings{0};
std::atomic<int> g_pingsStarted{0};
std::atomic<int> g_pingsEnded{0};

void addressDetectionGatedPing(PingRequest* request) {
    const int own = g_pingsStarted.fetch_add(1);
    while (g_pingGateOpenings.load() <= own) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    request->setAnswered(true);
    request->release();
    g_pingsEnded.fetch_add(1);
}

template <typename Condition> bool addressDetectionWaitFor(Condition condition) {
    // Only a guard against a broken worker: the conditions hold within milliseconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

} // namespace

TEST(AddressDetectionTest, ASecondPingWaitsForTheFirstsThreadAndStartsAtTheNextUpdate) {
    g_pingGateOpenings = 0;
    g_pingsStarted = 0;
    g_pingsEnded = 0;
    PingWorker worker(&addressDetectionGatedPing);
    PingRequest* first = PingRequest::create("127.0.0.1");
    PingRequest* second = PingRequest::create("127.0.0.1");
    worker.startPing(first);
    worker.startPing(second);
    EXPECT_TRUE(worker.isBusy());
    EXPECT_EQ(worker.getPendingCount(), 1u);
    worker.update(); // the first still runs: the second keeps waiting
    EXPECT_EQ(worker.getPendingCount(), 1u);

    g_pingGateOpenings = 1;
    ASSERT_TRUE(addressDetectionWaitFor([&] { return !worker.isBusy(); }));
    EXPECT_EQ(g_pingsStarted.load(), 1); // nothing starts the second but the update
    worker.update();
    EXPECT_EQ(worker.getPendingCount(), 0u);
    ASSERT_TRUE(addressDetectionWaitFor([] { return g_pingsStarted.load() == 2; }));
    g_pingGateOpenings = 2;
    worker.waitForExit();
    EXPECT_EQ(g_pingsEnded.load(), 2);
    EXPECT_TRUE(first->isAnswered() && second->isAnswered());
    first->release();
    second->release();
}

TEST(AddressDetectionTest, APingOfTextThatIsNoAddressStaysUnanswered) {
    PingRequest* request = PingRequest::create("not an address");
    request->addReference();
    pingThread(request);
    EXPECT_FALSE(request->isAnswered());
    EXPECT_EQ(request->getRoundTrip(), -1);
    request->release();
}

} // namespace vireo
