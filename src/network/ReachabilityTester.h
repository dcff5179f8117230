#pragma once
// The connection tester: asks an outside testing service, over a peer of its own, whether this host can be
// reached directly (the public-address test: the service tries to connect to this process's server) or
// through address translation (the NAT test, run by the connectivity-test plug-in). Main thread only.
//
// Results: -2 an error (the peer did not start, a connect was refused, the service refused or dropped the
// test, an unknown verdict, or a test that ran longer than 60 seconds; for 60 seconds after a failed test
// began, further tests answer -2 at once), -1 no result yet, 2 reached (the service connected to the
// server, or the NAT verdict 0), 3 the service's answer 254 to a public-address test, 4 no public-address
// test without a server, and the NAT verdicts 1, 2, 3, 4 as 7, 8, 5, 6.
#include "network/peer/ConnectivityTestClient.h"
#include "network/peer/NetAddress.h"

#include <cstdint>

namespace vireo {

class UdpPeer;

// Sent to the testing service at the start of a public-address test: [253][u32 the server's port or 0].
inline constexpr uint8_t kEngineMsgTestRequest = 253;
// The testing service's answer to a public-address test whose connection did not come.
inline constexpr uint8_t kEngineMsgTestVerdict = 254;

inline constexpr int32_t kReachabilityError = -2;
inline constexpr int32_t kReachabilityPending = -1;
inline constexpr int32_t kReachabilityReached = 2;
inline constexpr int32_t kReachabilityServiceVerdict = 3;
inline constexpr int32_t kReachabilityNotAServer = 4;
// How long a test may run, and how long a failed test's result stands, in seconds.
inline constexpr int64_t kReachabilityTestSeconds = 60;

enum ReachabilityTestKind : int32_t {
    kReachabilityNoTest = 0,
    kReachabilityNatTest = 1,
    kReachabilityPublicTest = 2,
};

class ReachabilityTester {
public:
    ReachabilityTester();
    ~ReachabilityTester();
    ReachabilityTester(const ReachabilityTester&) = delete;
    ReachabilityTester& operator=(const ReachabilityTester&) = delete;

    // Starts a test when none runs and no failed result stands: the NAT test when asked or when the host
    // has no public address, else the public-address test. Returns the result so far.
    int32_t test(bool natTest, bool isServer);
    // The same with the path chosen by the caller: the NAT test when natPath is set.
    int32_t testByPath(bool natPath, bool isServer);
    // Reads the tester's peer (every frame while the tester exists); serverPort is the manager's own bound
    // port (0 when its peer is not running), sent to the service by a public-address test.
    int32_t poll(uint16_t serverPort);
    // The service connected to this process's server: the test ends with the result.
    void finishWith(int32_t result);
    // A new testing service: no result, no test, the peer shut down.
    void setServiceAddress(const NetAddress& address);
    // Log lines of level n are written while the log detail is at least n.
    void setLogDetail(int32_t level) { logDetail = level; }

    UdpPeer* getPeer() const { return peer; }

    int32_t status = kReachabilityPending;
    int32_t testKind = kReachabilityNoTest;
    NetAddress serviceAddress;
    int64_t startTime = 0; // wall-clock seconds

private:
    bool startPeer();
    int32_t startNatTest();
    int32_t startPublicTest(bool isServer);
    // Handles one message of the tester's peer; true when it decided the result.
    bool handleMessage(const uint8_t* data, uint32_t length, const NetAddress& sender, uint16_t serverPort);
    void endTest();
    void log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    UdpPeer* peer = nullptr;
    ConnectivityTestClient testPlugin;
    int32_t logDetail = 0;
};

} // namespace vireo
