// The connection tester: deciding whether a test starts, the two tests' start, and the messages of the
// testing service.
#include "network/ReachabilityTester.h"

#include "core/log/Log.h"
#include "network/AddressServices.h"
#include "network/peer/BitStream.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/UdpPeer.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace vireo {

namespace {

constexpr uint16_t kTesterConnections = 2;
constexpr uint32_t kTesterConnectAttempts = 12;
constexpr uint32_t kTesterConnectIntervalMs = 500;
constexpr uint32_t kTesterShutdownMs = 200;
constexpr int32_t kNatVerdictCount = 5;
// The NAT plug-in's verdicts 0-4 as test results.
constexpr int32_t kNatVerdictResults[kNatVerdictCount] = {2, 7, 8, 5, 6};

// Whole seconds of wall-clock time: every time limit in the tester is compared at that grain.
int64_t testerNow() {
    return int64_t(std::time(nullptr));
}

} // namespace

// Members are built in declaration order, so the peer exists before testPlugin does; attaching the
// plug-in has to wait for the body. The peer is not running yet: startPeer starts it when a test
// needs it.
ReachabilityTester::ReachabilityTester() : peer(createUdpPeer()) {
    peer->addPlugin(&testPlugin);
}

ReachabilityTester::~ReachabilityTester() {
    // The plug-in leaves a stopped peer: the update thread reads the plug-in list while the peer runs.
    peer->shutdown(0, 0, kPriorityLow);
    // testPlugin is destroyed only after this body, so the peer lets go of it and is itself
    // destroyed while the plug-in still exists. Pointers given out by getPeer end here.
    peer->removePlugin(&testPlugin);
    destroyUdpPeer(peer);
}

void ReachabilityTester::log(int32_t level, const char* format, ...) {
    // A line above the current detail returns before any formatting. With the default detail of 0,
    // the level 1 lines of this class stay silent.
    if (logDetail < level) {
        return;
    }
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the line to 255 characters and its terminator, so a long message is shortened
    // and never overruns the buffer.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    VIREO_REPORT(text, kDiagnosticLog, 0);
}

int32_t ReachabilityTester::test(bool natTest, bool isServer) {
    return testByPath(natTest || !hasPublicAddress(), isServer);
}

int32_t ReachabilityTester::testByPath(bool natPath, bool isServer) {
    // A failure holds back new tests until more than 60 seconds have passed since startTime. With
    // a start at 1000, a call at 1060 still answers -2, and one at 1061 goes on to a new test.
    // Other results, such as 2, hold nothing back: the next call tests again.
    if (status == kReachabilityError) {
        if (testerNow() - startTime <= kReachabilityTestSeconds) {
            return kReachabilityError;
        }
        startTime = testerNow();
        status = kReachabilityPending;
    }
    // One test at a time: while one runs, the caller's path and server flag are ignored and the
    // running test goes on.
    if (testKind != kReachabilityNoTest) {
        return kReachabilityPending;
    }
    if (!startPeer()) {
        return kReachabilityError;
    }
    // Set before the path is chosen, because both the time limit in poll and the hold after a
    // failure count from here.
    startTime = testerNow();
    return natPath ? startNatTest() : startPublicTest(isServer);
}

bool ReachabilityTester::startPeer() {
    if (peer->isRunning()) {
        return true;
    }
    const SocketSpec socket(0, "");
    if (!peer->startup(kTesterConnections, 0, &socket, 1, kNormalThreadPriority)) {
        VIREO_REPORT_ERROR("The connection tester's peer did not start");
        // testByPath sets startTime only once the peer runs, so a failed start must set it here;
        // otherwise the hold would count from an older test.
        startTime = testerNow();
        status = kReachabilityError;
        return false;
    }
    return true;
}

int32_t ReachabilityTester::startNatTest() {
    const AddressOrId service = AddressOrId::fromAddress(serviceAddress);
    if (!peer->hasConnection(service, false, false)) {
        char host[kNetAddressTextWithPortBytes];
        serviceAddress.toString(false, host, sizeof(host));
        log(1, "Connecting to the connection-test service at %s:%u for a NAT test", host,
            serviceAddress.port);
        if (!peer->connect(host, serviceAddress.port, nullptr, 0, 0, kTesterConnectAttempts,
                           kTesterConnectIntervalMs)) {
            VIREO_REPORT_ERROR("The connection tester could not connect to its service");
            status = kReachabilityError;
            return kReachabilityError;
        }
    }
    // Only the connection has been asked for so far. The plug-in starts in handleMessage when the
    // service accepts, and testKind tells that code which test to begin.
    testKind = kReachabilityNatTest;
    status = kReachabilityPending;
    return kReachabilityPending;
}

int32_t ReachabilityTester::startPublicTest(bool isServer) {
    log(1, "Testing whether this host's public address can be reached");
    if (!isServer) {
        status = kReachabilityNotAServer;
        // testByPath has already started the peer, so this early answer has to shut it down again.
        // The status of 4 stays and poll keeps returning it.
        endTest();
        return kReachabilityNotAServer;
    }
    char host[kNetAddressTextWithPortBytes];
    serviceAddress.toString(false, host, sizeof(host));
    if (!peer->connect(host, serviceAddress.port, nullptr, 0, 0, kTesterConnectAttempts,
                       kTesterConnectIntervalMs)) {
        VIREO_REPORT_ERROR("The connection tester could not connect to its service");
        status = kReachabilityError;
        return kReachabilityError;
    }
    testKind = kReachabilityPublicTest;
    status = kReachabilityPending;
    return kReachabilityPending;
}

int32_t ReachabilityTester::poll(uint16_t serverPort) {
    if (testKind != kReachabilityNoTest && testerNow() - startTime > kReachabilityTestSeconds) {
        VIREO_REPORT("The connection test took longer than a minute", kDiagnosticLog, 0);
        testKind = kReachabilityNoTest;
        return kReachabilityError;
    }
    // With no test running, the last result is returned again on each call and no message is read.
    if (!peer->isRunning() || testKind == kReachabilityNoTest) {
        return status;
    }
    while (InboundMessage* message = peer->nextMessage()) {
        const bool decided =
            message->length > 0 && handleMessage(message->data, message->length, message->sender, serverPort);
        // The message is released only after handleMessage is done, since data and sender are read
        // from it.
        peer->releaseInboundMessage(message);
        if (decided) {
            // endTest also empties the queue, so messages behind the deciding one are dropped and
            // cannot change the status.
            endTest();
            break;
        }
    }
    return status;
}

bool ReachabilityTester::handleMessage(const uint8_t* data, uint32_t length, const NetAddress& sender,
                                       uint16_t serverPort) {
    switch (data[0]) {
    case kMsgJoinAccepted:
    case kMsgDuplicateJoin:
        // An existing connection serves as well as a new one, so both messages go on to begin the
        // test.
        if (data[0] == kMsgDuplicateJoin) {
            log(1, "The connection tester was already connected to its service");
        }
        if (testKind == kReachabilityNatTest) {
            log(1, "Starting the NAT test");
            testPlugin.start(serviceAddress.address, serviceAddress.port);
        } else {
            BitStream request;
            const uint8_t id = kEngineMsgTestRequest;
            request.appendBytes(&id, 1);
            request.appendValue(uint32_t(serverPort));
            peer->queueSendStream(request, kPriorityHigh, kGuaranteed, 0,
                                  AddressOrId::fromAddress(serviceAddress), false);
            log(1, "Asked the connection-test service to reach port %u", serverPort);
        }
        // The request is only the start; the result comes later, through the verdict message or
        // finishWith.
        return false;
    case kMsgJoinFailed:
    case kMsgGoodbye:
    case kMsgAddressBlocked:
        log(1, "The connection-test service refused or closed the test (%u)", data[0]);
        status = kReachabilityError;
        return true;
    case kMsgServerFull:
    case kMsgLinkTimedOut:
        VIREO_REPORT_ERROR("The connection-test service is full or stopped answering");
        status = kReachabilityError;
        return true;
    case kMsgConnectivityResult: {
        // A message without a verdict byte becomes -1 and fails the range check like a verdict of
        // 5 or more. A verdict of 3 picks the fourth entry and gives status 5.
        const int32_t verdict = length >= 2 ? int32_t(data[1]) : -1;
        if (verdict < 0 || verdict >= kNatVerdictCount) {
            VIREO_REPORT_ERROR("The NAT test gave a verdict outside its codes");
            status = kReachabilityError;
        } else {
            status = kNatVerdictResults[verdict];
        }
        return true;
    }
    case kEngineMsgTestVerdict:
        status = kReachabilityServiceVerdict;
        return true;
    default:
        log(1, "The connection tester ignores message %u from %s", data[0], sender.toStringRotating(true));
        // Unknown messages leave the test running, and poll goes on to the next one.
        return false;
    }
}

void ReachabilityTester::endTest() {
    // The status is left alone here: callers set the result first, and it outlives the test.
    testKind = kReachabilityNoTest;
    testPlugin.stop();
    peer->shutdown(kTesterShutdownMs, 0, kPriorityLow);
    // The notices of the closed connection (its goodbye above all) belong to the test that ended: left in
    // the queue they would end the next test as refused.
    while (InboundMessage* stale = peer->nextMessage()) {
        peer->releaseInboundMessage(stale);
    }
}

void ReachabilityTester::finishWith(int32_t result) {
    status = result;
    endTest();
}

void ReachabilityTester::setServiceAddress(const NetAddress& address) {
    serviceAddress = address;
    // Clearing the status also lifts the hold of an earlier failure, so the new service can be
    // tested at once.
    status = kReachabilityPending;
    testKind = kReachabilityNoTest;
    endTest();
}

} // namespace vireo
