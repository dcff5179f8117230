// The connection tester against a testing service of the test's own on loopback (a peer that answers the
// NAT plug-in's request with a verdict and a public-address request with 254 or a connection to the
// server): the NAT verdicts and their results, an unknown verdict, the public-address test's two outcomes
// and its refusal on a client, a service that refuses the connection, the minute for which a failed result
// stands, and a test that runs longer than a minute.
#include "network/ReachabilityTester.h"

#include "network/peer/BitStream.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace vireo {

namespace {

uint16_t reachabilityPeerPort(UdpPeer* peer) {
    int socket = kNoSocket;
    peer->listSockets(&socket, 1);
    return UdpSocket::getBoundPort(socket);
}

} // namespace

// What the test's service does with a public-address request.
enum class ReachabilityServiceAnswer { Answer254, ConnectToServer };

class ReachabilityTesterTest : public testing::Test {
protected:
    void SetUp() override {
        service = createUdpPeer();
        const SocketSpec socket(0, "127.0.0.1");
        ASSERT_TRUE(service->startup(4, 0, &socket, 1));
        service->setIncomingLimit(4);
        renewTester();
        server = createUdpPeer();
        ASSERT_TRUE(server->startup(4, 0, &socket, 1));
        server->setIncomingLimit(4);
    }
    void TearDown() override {
        testerObject.reset();
        destroyUdpPeer(service);
        destroyUdpPeer(server);
    }

    // The service's side of one exchange: the NAT plug-in's start request (107 with a 1 bit) gets the
    // verdict; a public-address request (253) gets the chosen answer, after the port it names was checked.
    void serveOnce() {
        while (InboundMessage* message = service->nextMessage()) {
            const AddressOrId sender = AddressOrId::fromAddress(message->sender);
            if (message->length >= 2 && message->data[0] == kMsgConnectivityTest &&
                (message->data[1] & 0x80) != 0) {
                const uint8_t reply[2] = {kMsgConnectivityResult, verdict};
                service->queueSend(reply, 2, kPriorityHigh, kGuaranteed, 0, sender, false);
            } else if (message->length == 5 && message->data[0] == kEngineMsgTestRequest) {
                BitStream reader(message->data, message->length, false);
                reader.skipBytes(1);
                uint32_t port = 0;
                reader.takeValue(&port);
                requestedPort = port;
                if (answer == ReachabilityServiceAnswer::Answer254) {
                    const uint8_t reply = kEngineMsgTestVerdict;
                    service->queueSend(&reply, 1, kPriorityHigh, kGuaranteed, 0, sender, false);
                } else {
                    service->connect("127.0.0.1", uint16_t(port), nullptr, 0);
                }
            }
            service->releaseInboundMessage(message);
        }
        // The manager's part: a connection from the service to its server ends the test as reached.
        while (InboundMessage* message = server->nextMessage()) {
            if (message->length > 0 && message->data[0] == kMsgJoinConfirm) {
                tester().finishWith(kReachabilityReached);
            }
            server->releaseInboundMessage(message);
        }
    }

    // Polls until the test ends; the guard keeps a broken exchange from hanging the test.
    int32_t runUntilDecided(uint16_t serverPort) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int32_t result = kReachabilityPending;
        while (std::chrono::steady_clock::now() < giveUp) {
            serveOnce();
            result = tester().poll(serverPort);
            if (tester().testKind == kReachabilityNoTest) {
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result;
    }

    // A tester of its own for each exchange: a peer restarted at once may get its old port back while the
    // service still closes the old connection, which would make the exchanges depend on each other.
    void renewTester() {
        testerObject = std::make_unique<ReachabilityTester>();
        testerObject->serviceAddress = NetAddress("127.0.0.1", reachabilityPeerPort(service));
    }

    UdpPeer* service = nullptr;
    UdpPeer* server = nullptr;
    std::unique_ptr<ReachabilityTester> testerObject;
    ReachabilityTester& tester() { return *testerObject; }
    uint8_t verdict = 0;
    ReachabilityServiceAnswer answer = ReachabilityServiceAnswer::Answer254;
    uint32_t requestedPort = 0;
};

TEST_F(ReachabilityTesterTest, TheNatTestGivesThePluginsVerdictAsItsResult) {
    struct Case {
        uint8_t verdict;
        int32_t result;
    };
    for (const Case c :
         {Case{0, 2}, Case{1, 7}, Case{2, 8}, Case{3, 5}, Case{4, 6}, Case{5, kReachabilityError}}) {
        SCOPED_TRACE(int(c.verdict));
        verdict = c.verdict;
        renewTester();
        ASSERT_EQ(tester().testByPath(true, false), kReachabilityPending);
        EXPECT_EQ(tester().testKind, kReachabilityNatTest);
        EXPECT_EQ(runUntilDecided(0), c.result);
        EXPECT_FALSE(tester().getPeer()->isRunning()); // shut down once decided
    }
}

TEST_F(ReachabilityTesterTest, ThePublicAddressTestEndsByTheServicesAnswerOrItsConnection) {
    const uint16_t serverPort = reachabilityPeerPort(server);
    answer = ReachabilityServiceAnswer::Answer254;
    ASSERT_EQ(tester().testByPath(false, true), kReachabilityPending);
    EXPECT_EQ(tester().testKind, kReachabilityPublicTest);
    EXPECT_EQ(runUntilDecided(serverPort), kReachabilityServiceVerdict);
    EXPECT_EQ(requestedPort, serverPort);

    answer = ReachabilityServiceAnswer::ConnectToServer;
    renewTester();
    ASSERT_EQ(tester().testByPath(false, true), kReachabilityPending);
    EXPECT_EQ(runUntilDecided(serverPort), kReachabilityReached);

    renewTester();
    EXPECT_EQ(tester().testByPath(false, false), kReachabilityNotAServer); // a client: at once
    EXPECT_EQ(tester().testKind, kReachabilityNoTest);
}

TEST_F(ReachabilityTesterTest, AFailedTestsResultStandsForAMinute) {
    service->setIncomingLimit(0); // the service refuses every connection
    ASSERT_EQ(tester().testByPath(true, false), kReachabilityPending);
    EXPECT_EQ(runUntilDecided(0), kReachabilityError);
    // Within the minute the failure is the answer and no connection is tried.
    EXPECT_EQ(tester().testByPath(true, false), kReachabilityError);
    EXPECT_FALSE(tester().getPeer()->isRunning());
    // Once the minute has passed since the failed test began, a new test starts.
    tester().startTime -= kReachabilityTestSeconds + 1;
    service->setIncomingLimit(4);
    EXPECT_EQ(tester().testByPath(true, false), kReachabilityPending);
    EXPECT_EQ(runUntilDecided(0), 2);
}

TEST_F(ReachabilityTesterTest, ATestRunningLongerThanAMinuteFails) {
    ASSERT_EQ(tester().testByPath(true, false), kReachabilityPending);
    tester().startTime = int64_t(std::time(nullptr)) - kReachabilityTestSeconds - 1;
    EXPECT_EQ(tester().poll(0), kReachabilityError);
    EXPECT_EQ(tester().testKind, kReachabilityNoTest);
    EXPECT_EQ(tester().status, kReachabilityPending); // kept, so that the next request starts a new test
}

} // namespace vireo
