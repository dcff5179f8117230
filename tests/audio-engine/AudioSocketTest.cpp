// The audio engine's socket layer over loopback connections: connecting to a dotted address and to a
// name, refused connections, the non-blocking listening socket and accept, send-all and receive-exactly
// (a peer closing half-way), read-line with its carriage returns and its capacity cut, and the layer's
// start and stop.
#include "LoopbackPeer.h"

#include "audio-engine/AudioSockets.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

using test::LoopbackListener;
using test::LoopbackPeer;

// Runs the engine's socket calls against real loopback peers inside the test process, one end
// driven by the engine and the other by the test. The fixture starts the network layer before each
// of its tests and stops it afterwards; the last test does this itself, because it looks at the
// stopped state. Where a test reads until the end of the stream, the peer sends and closes first,
// so that a blocking read ends in data or end of file instead of waiting.
struct AudioSocketTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(AudioNetwork::startNetwork(), kAudioResultOk); }
    void TearDown() override { AudioNetwork::stopNetwork(); }
};

TEST_F(AudioSocketTest, ConnectReachesADottedAddressAndANameAndSendsWhatTheOtherEndReads) {
    LoopbackListener listener;
    ASSERT_NE(listener.port, 0);
    // The second host has to be looked up by name, which works only while the layer is started.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        AudioSocket socket = kAudioInvalidSocket;
        ASSERT_EQ(AudioNetwork::connectSocket(host, listener.port, &socket), kAudioResultOk) << host;
        // Accepting after connecting on the same thread works because the system completes the
        // connection from the listening queue.
        LoopbackPeer peer(listener.accept());
        uint32_t sent = 0;
        ASSERT_EQ(AudioNetwork::sendAll(socket, "hello", 5, &sent), kAudioResultOk);
        EXPECT_EQ(sent, 5u);
        std::vector<uint8_t> got = peer.receive(5, 2000);
        EXPECT_EQ(std::string(got.begin(), got.end()), "hello");
        AudioNetwork::closeSocket(socket);
    }
}

TEST_F(AudioSocketTest, AConnectionNobodyAcceptsFailsAndLeavesNoSocket) {
    const uint16_t port = test::loopbackFreePort();
    // Neither a real socket nor the invalid value, so the last check proves that the failed
    // connect overwrote it.
    AudioSocket socket = 1234;
    EXPECT_EQ(AudioNetwork::connectSocket("127.0.0.1", port, &socket), kAudioResultConnectFailed);
    EXPECT_EQ(socket, kAudioInvalidSocket);
}

TEST_F(AudioSocketTest, AListeningSocketAcceptsWithoutBlockingAndRefusesTheInvalidSocket) {
    AudioSocket listening = kAudioInvalidSocket, accepted = kAudioInvalidSocket;
    // Port 0 lets the system pick a free port, which then has to be asked for.
    ASSERT_EQ(AudioNetwork::listenSocket(0, &listening), kAudioResultOk);
    const uint16_t port = AudioNetwork::socketPort(listening);
    ASSERT_NE(port, 0);
    // Nobody has connected yet, so a blocking accept would hang here.
    EXPECT_EQ(AudioNetwork::acceptSocket(listening, &accepted), kAudioResultWouldBlock);
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(port));
    // The connection is queued by the time connect returns on loopback; poll for it to be certain.
    pollfd entry{listening, POLLIN, 0};
    // poll returns the number of ready sockets: 1 for the queued connection, 0 if two seconds pass
    // without one.
    ASSERT_EQ(poll(&entry, 1, 2000), 1);
    EXPECT_EQ(AudioNetwork::acceptSocket(listening, &accepted), kAudioResultOk);
    EXPECT_NE(accepted, kAudioInvalidSocket);
    AudioNetwork::closeSocket(accepted);
    AudioNetwork::closeSocket(listening);
    EXPECT_EQ(AudioNetwork::acceptSocket(kAudioInvalidSocket, &accepted), kAudioResultSocketError);
    uint32_t count = 7;
    char byte = 0;
    EXPECT_EQ(AudioNetwork::sendAll(kAudioInvalidSocket, "x", 1, &count), kAudioResultSocketError);
    EXPECT_EQ(AudioNetwork::receiveExactly(kAudioInvalidSocket, &byte, 1, &count), kAudioResultSocketError);
    // Closing the invalid socket succeeds, so clean-up code may close without checking first.
    EXPECT_EQ(AudioNetwork::closeSocket(kAudioInvalidSocket), kAudioResultOk);
}

// A connected pair: the engine's end and the test's.
struct SocketPair {
    LoopbackListener listener;
    AudioSocket engine = kAudioInvalidSocket;
    LoopbackPeer peer;
    // A constructor cannot use the fatal assertions, so a failed connect just leaves the peer
    // without a socket. Each test that builds a pair therefore checks peer.socket first.
    SocketPair() {
        if (AudioNetwork::connectSocket("127.0.0.1", listener.port, &engine) == kAudioResultOk)
            peer.socket = listener.accept();
    }
    ~SocketPair() { AudioNetwork::closeSocket(engine); }
};

TEST_F(AudioSocketTest, ReceiveExactlyReportsThePeersEarlyCloseWithWhatArrived) {
    SocketPair pair;
    ASSERT_GE(pair.peer.socket, 0);
    ASSERT_TRUE(pair.peer.send("abcd", 4));
    // Closing after the send still delivers the four bytes; the end of the stream follows them.
    pair.peer.close();
    char buffer[8] = {};
    uint32_t received = 99;
    // Eight bytes were asked for and four came, so the result is end of file while the count and
    // the buffer still hold what arrived.
    EXPECT_EQ(AudioNetwork::receiveExactly(pair.engine, buffer, 8, &received), kAudioResultEndOfFile);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Bad arguments are told apart from the closed connection, which would otherwise answer with
    // end of file.
    EXPECT_EQ(AudioNetwork::receiveExactly(pair.engine, nullptr, 8, &received), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioNetwork::receiveExactly(pair.engine, buffer, 0, &received), kAudioResultInvalidParameter);
}

struct LineCase {
    const char* bytes;
    // Includes the terminator, and must not exceed the 64 bytes of the buffer in the test.
    uint32_t capacity;
    const char* line;
    // What can still be received after the line has been read.
    const char* left;
};

class AudioSocketLineTest : public AudioSocketTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(AudioSocketLineTest, ReadLineStopsAtTheLineFeedOrTheCapacityAndLeavesTheRest) {
    SocketPair pair;
    ASSERT_GE(pair.peer.socket, 0);
    const LineCase& c = GetParam();
    // The length comes from strlen, so a case cannot contain a zero byte.
    ASSERT_TRUE(pair.peer.send(c.bytes, std::strlen(c.bytes)));
    pair.peer.close();
    char line[64];
    ASSERT_EQ(AudioNetwork::readLine(pair.engine, line, c.capacity), kAudioResultOk);
    EXPECT_STREQ(line, c.line);
    std::string rest;
    char byte = 0;
    uint32_t got = 0;
    // Drains the connection one byte at a time. The loop ends only because the peer has closed;
    // with an open peer it would block.
    while (AudioNetwork::receiveExactly(pair.engine, &byte, 1, &got) == kAudioResultOk)
        rest += byte;
    EXPECT_EQ(rest, c.left);
}

// With capacity 3, ABCDEF gives AB: the C is taken off the stream too, but its place goes to the
// terminator, so the rest starts at D. Carriage returns are dropped even in the middle of a line,
// and a close ends a line just as a line feed does.
INSTANTIATE_TEST_SUITE_P(Lines, AudioSocketLineTest,
                         ::testing::Values(LineCase{"ABC\r\nDEF", 64, "ABC", "DEF"},
                                           LineCase{"ABCDEF\n", 3, "AB", "DEF\n"},
                                           LineCase{"A\rB\n", 64, "AB", ""}, LineCase{"\nX", 64, "", "X"},
                                           LineCase{"closed early", 64, "closed early", ""}));

TEST_F(AudioSocketTest, ReadLineOnASocketWithNothingYetAnswersWouldBlockWithThePartRead) {
    AudioSocket listening = kAudioInvalidSocket, accepted = kAudioInvalidSocket;
    ASSERT_EQ(AudioNetwork::listenSocket(0, &listening), kAudioResultOk);
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(AudioNetwork::socketPort(listening)));
    pollfd entry{listening, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 2000), 1);
    ASSERT_EQ(AudioNetwork::acceptSocket(listening, &accepted), kAudioResultOk);
    ASSERT_TRUE(peer.send("GE", 2));
    pollfd readable{accepted, POLLIN, 0};
    // Waits until the two bytes have arrived; otherwise readLine could answer would-block with
    // nothing read.
    ASSERT_EQ(poll(&readable, 1, 2000), 1);
    char line[16];
    // The filler makes sure that the GE found afterwards was written by readLine.
    std::memset(line, 'z', sizeof line);
    EXPECT_EQ(AudioNetwork::readLine(accepted, line, sizeof line), kAudioResultWouldBlock);
    EXPECT_EQ(std::string(line, 2), "GE");
    // A capacity of 0 leaves no room even for the terminator.
    EXPECT_EQ(AudioNetwork::readLine(accepted, line, 0), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioNetwork::readLine(kAudioInvalidSocket, line, sizeof line), kAudioResultSocketError);
    AudioNetwork::closeSocket(accepted);
    AudioNetwork::closeSocket(listening);
}

TEST(AudioNetworkTest, ASecondStartCountsForNothingSoOneStopEndsTheLayer) {
    ASSERT_EQ(AudioNetwork::startNetwork(), kAudioResultOk);
    // Succeeds but adds no count, so starts and stops need not be paired.
    ASSERT_EQ(AudioNetwork::startNetwork(), kAudioResultOk);
    EXPECT_TRUE(AudioNetwork::networkStarted());
    EXPECT_EQ(AudioNetwork::stopNetwork(), kAudioResultOk);
    EXPECT_FALSE(AudioNetwork::networkStarted());
    // Without the layer a name cannot be looked up; a dotted address needs no look-up.
    LoopbackListener listener;
    AudioSocket socket = kAudioInvalidSocket;
    // The look-up is refused before any connection is tried, and the socket stays invalid.
    EXPECT_EQ(AudioNetwork::connectSocket("localhost", listener.port, &socket), kAudioResultNotInitialized);
    EXPECT_EQ(socket, kAudioInvalidSocket);
    EXPECT_EQ(AudioNetwork::connectSocket("127.0.0.1", listener.port, &socket), kAudioResultOk);
    AudioNetwork::closeSocket(socket);
    // Stopping a layer that is already stopped is no error.
    EXPECT_EQ(AudioNetwork::stopNetwork(), kAudioResultOk);
}

} // namespace
} // namespace vireo
