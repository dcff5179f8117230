// The remote debugger link against a TCP peer that the test runs on 127.0.0.1: the magic word first,
// every message kind framed with the size its table gives (and the property without its name), the name
// hash, an event mask of 0 sending nothing, a full output buffer flushed, a peer gone making the link
// disconnect; the tool's commands '*', '+' and ',' updating the stored values; an idle peer not stalling
// processInput; a value split across sends read whole once its rest comes, the call in between not
// waiting for it; a table of damaged input (an unknown command, a peer gone mid-value) failing
// clearly; and the process-wide count of connections with streams, by which reports are dropped before any
// look-up while no debugger is attached.
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "support/DebuggerTestPeer.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vireo::physicssdk {

class RemoteDebuggerTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        m_link = m_services->getDebuggerLink();
        ASSERT_NE(m_link, nullptr);
    }
    void TearDown() override {
        m_link->disconnect();
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    void connectPeer(uint32_t mask = 0xFFFFFFFFu) {
        ASSERT_TRUE(m_link->connect("127.0.0.1", m_peer.port, mask));
        m_peer.accept();
    }
    // Runs processInput until done() holds, the link reports a failure or it is no longer connected; the
    // bytes the peer sent arrive in their own time.
    bool pump(const std::function<bool()>& done) {
        for (;;) {
            const bool result = m_link->processInput();
            if (!result || done() || !m_link->isConnected()) {
                return result;
            }
            std::this_thread::yield();
        }
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    RemoteDebuggerConnection* m_link = nullptr;
    DebuggerTestPeer m_peer;
};

TEST(RemoteDebuggerNameTest, TheNameHashWeighsEachCharacterByItsPosition) {
    EXPECT_EQ(hashDebuggerName("ab"), 293u);
    EXPECT_EQ(hashDebuggerName(""), 0u);
    EXPECT_EQ(hashDebuggerName(nullptr), 0u);
    // A character above 127 counts as a negative signed byte: 1 x 97 + 2 x (0xE9 - 256).
    EXPECT_EQ(hashDebuggerName("a\xE9"), static_cast<uint32_t>(97 + 2 * (0xE9 - 256)));
}

TEST(RemoteDebuggerNameTest, AHostNameMovesToTheHeapPastFifteenCharacters) {
    DebuggerString text;
    text.assign("fifteen-chars-x");
    EXPECT_EQ(text.capacity(), 15u);
    text.assign("sixteen-chars-xy");
    EXPECT_EQ(text.capacity(), 32u);
    EXPECT_STREQ(text.c_str(), "sixteen-chars-xy");
    text.assign(nullptr);
    EXPECT_EQ(text.length(), 0u);
    EXPECT_STREQ(text.c_str(), "");
}

TEST_F(RemoteDebuggerTest, EveryMessageKindHasTheSizeOfItsTable) {
    connectPeer();
    EXPECT_TRUE(m_link->isConnected());
    const Vector3 v{1.0f, 2.0f, 3.0f};
    const Quaternion q{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix3x4 pose{};
    pose.initOptionalIdentity(1);
    Matrix3x3 rotation;
    rotation.setIdentity();
    const int32_t i = -5;
    const float f = 0.5f;
    const bool yes = true;
    const uint32_t e = 3;
    const uint32_t block[3] = {12, 0xAAAAAAAAu, 0xBBBBBBBBu};
    const Vector3 points[5] = {v, v, v, v, v};
    const DebuggerEnumerationPair pairs[2] = {{1, "one"}, {2, "three"}};
    const uint32_t mask = 1;

    m_link->sendCreateObject(77, 4, "actor", mask);
    m_link->sendFrameMarker(9, mask);
    m_link->sendPair(kDebuggerPairFirst, 1, 2, mask);
    m_link->sendPair(kDebuggerPairSecond, 1, 2, mask);
    m_link->sendPropertyInt(77, &i, true, "mass", mask);
    m_link->sendPropertyFloat(77, &f, true, "mass", mask);
    m_link->sendPropertyVector3(77, &v, true, "mass", mask);
    m_link->sendPropertyQuaternion(77, &q, true, "mass", mask);
    m_link->sendPropertyMatrix3x4(77, &pose, true, "mass", mask);
    m_link->sendPropertyMatrix3x3(77, &rotation, true, "mass", mask);
    m_link->sendPropertyBlock(77, block, true, "mass", mask);
    m_link->sendPropertyText(77, "hello", true, "mass", mask);
    m_link->sendPropertyBool(77, &yes, true, "mass", mask);
    m_link->sendPropertyEnum(77, &e, true, "mass", mask);
    m_link->sendPropertyInt(77, &i, false, "mass", mask);
    m_link->sendLink(1, 2, 3, v, v, 4, mask);
    m_link->sendObjectState(77, 1, pose, points, mask);
    m_link->sendStart(mask);
    m_link->sendEnumeration(77, "kind", 2, pairs, mask);
    m_link->disconnect();

    const std::vector<uint8_t> bytes = m_peer.receiveAll();
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(debuggerU32At(bytes, 0), kRemoteDebuggerMagic);
    std::vector<DebuggerMessage> messages;
    ASSERT_TRUE(debuggerSplit(bytes, messages));
    const uint32_t name = 4; // "mass"
    struct Expected {
        uint8_t kind;
        uint32_t size;
    };
    const Expected expected[] = {
        {kDebuggerCreateObject, 5 + 9},
        {kDebuggerFrameMarker, 4},
        {kDebuggerPairFirst, 8},
        {kDebuggerPairSecond, 8},
        {kDebuggerProperty, name + 4 + 13},
        {kDebuggerProperty, name + 4 + 13},
        {kDebuggerProperty, name + 12 + 13},
        {kDebuggerProperty, name + 16 + 13},
        {kDebuggerProperty, name + 48 + 13},
        {kDebuggerProperty, name + 36 + 13},
        {kDebuggerProperty, name + 12 + 13},
        {kDebuggerProperty, name + 4 + 5 + 13},
        {kDebuggerProperty, name + 1 + 13},
        {kDebuggerProperty, name + 4 + 13},
        {kDebuggerProperty, 0 + 4 + 13},
        {kDebuggerLink, 40},
        {kDebuggerObjectState, 116},
        {kDebuggerStart, 4},
        {kDebuggerEnumeration, (3 + 5) + 8 * 2 + 12},
    };
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t k = 0; k < messages.size(); ++k) {
        EXPECT_EQ(messages[k].kind, expected[k].kind) << k;
        EXPECT_EQ(messages[k].size, expected[k].size) << k;
    }
    // The create message: type byte, id, the name as a length and its bytes.
    EXPECT_EQ(messages[0].body[0], 4);
    EXPECT_EQ(debuggerU32At(messages[0].body, 1), 77u);
    EXPECT_EQ(debuggerU32At(messages[0].body, 5), 5u);
    EXPECT_EQ(std::string(messages[0].body.begin() + 9, messages[0].body.end()), "actor");
    // A property without its name still carries the name's hash and an empty name string.
    const DebuggerMessage& nameless = messages[14];
    EXPECT_EQ(debuggerU32At(nameless.body, 4), hashDebuggerName("mass"));
    EXPECT_EQ(nameless.body[8], kDebuggerPropertyInt);
    EXPECT_EQ(debuggerU32At(nameless.body, 13), 0u);
    EXPECT_EQ(messages[17].body, debuggerBytes({1, 0, 0, 0}));
}

TEST_F(RemoteDebuggerTest, ListenersHearTheConnectionAndMaskChanges) {
    struct Recorder final : RemoteDebuggerListener {
        void connected() override { calls.push_back("connected"); }
        void maskAboutToChange(uint32_t o, uint32_t n) override {
            calls.push_back("about " + std::to_string(o) + " " + std::to_string(n));
        }
        void maskChanged(uint32_t o, uint32_t n) override {
            calls.push_back("changed " + std::to_string(o) + " " + std::to_string(n));
        }
        void disconnected() override { calls.push_back("disconnected"); }
        std::vector<std::string> calls;
    } recorder;
    m_link->addListener(&recorder);
    connectPeer(5);
    m_link->setEventMask(9);
    EXPECT_EQ(m_link->getEventMask(), 9u);
    m_link->disconnect();
    m_link->removeListener(&recorder);
    m_link->setEventMask(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"disconnected", "connected", "about 5 9",
                                                        "changed 5 9", "disconnected"}));
}

TEST_F(RemoteDebuggerTest, AnEventMaskOfZeroSendsNothing) {
    connectPeer(0);
    const float f = 1.0f;
    m_link->sendCreateObject(1, 1, "x", 0xFFFFFFFFu);
    m_link->sendPropertyFloat(1, &f, true, "y", 0xFFFFFFFFu);
    m_link->sendStart(0xFFFFFFFFu);
    m_link->setEventMask(2);
    m_link->sendStart(1); // no shared bit
    m_link->disconnect();
    EXPECT_EQ(m_peer.receiveAll().size(), 4u) << "only the magic word";
}

TEST_F(RemoteDebuggerTest, AFullOutputBufferIsSentAtOnce) {
    connectPeer();
    // magic 4 + kind 1 + size 4 + id 4 + hash 4 + type 1 + block + empty name 4 = 32768.
    std::vector<uint32_t> block((kRemoteDebuggerBufferSize - 22) / 4 + 1);
    const uint32_t length = kRemoteDebuggerBufferSize - 22;
    block[0] = length;
    m_link->sendPropertyBlock(1, block.data(), false, "b", 1);
    EXPECT_EQ(m_peer.receiveExactly(kRemoteDebuggerBufferSize).size(), kRemoteDebuggerBufferSize);
}

TEST_F(RemoteDebuggerTest, APeerThatGoesMakesTheLinkDisconnect) {
    connectPeer();
    m_peer.closeConnection();
    std::vector<uint32_t> block(kRemoteDebuggerBufferSize / 4);
    block[0] = kRemoteDebuggerBufferSize;
    for (int i = 0; i < 64 && m_link->isConnected(); ++i) {
        m_link->sendPropertyBlock(1, block.data(), false, "b", 1);
    }
    EXPECT_FALSE(m_link->isConnected());
    m_link->sendStart(1); // skipped, no crash
}

TEST_F(RemoteDebuggerTest, TheToolsCommandsUpdateTheStoredValues) {
    connectPeer();
    const uint32_t request = 42;
    const float position[3] = {1.5f, -2.0f, 8.0f};
    const float second[3] = {4.0f, 5.0f, 6.0f};
    std::vector<uint8_t> input = debuggerBytes({'+'}, &request, 4);
    input.insert(input.end(), reinterpret_cast<const uint8_t*>(position),
                 reinterpret_cast<const uint8_t*>(position) + 12);
    input.push_back('x'); // unknown: skipped
    input.push_back(',');
    input.insert(input.end(), reinterpret_cast<const uint8_t*>(second),
                 reinterpret_cast<const uint8_t*>(second) + 12);
    input.push_back('*');
    m_peer.send(input);
    // '*' answers with one zero byte once everything before it was read.
    ASSERT_TRUE(pump([&] { return m_link->getLastPosition().z == 6.0f; }));
    EXPECT_EQ(m_peer.receiveExactly(5), debuggerBytes({0x56, 0x52, 0x44, 0x4C, 0}));
    EXPECT_EQ(m_link->getLastRequestValue(), 42u);
    EXPECT_EQ(m_link->getLastPosition().x, 4.0f);

    // A '+' with a zero value reads no position; the frame marker of the requested value clears it.
    const uint32_t zero = 0;
    std::vector<uint8_t> more = debuggerBytes({'+'}, &zero, 4);
    more.push_back(',');
    more.insert(more.end(), reinterpret_cast<const uint8_t*>(position),
                reinterpret_cast<const uint8_t*>(position) + 12);
    m_peer.send(more);
    ASSERT_TRUE(pump([&] { return m_link->getLastPosition().x == 1.5f; }));
    EXPECT_EQ(m_link->getLastRequestValue(), 0u);
    m_peer.send(debuggerBytes({'+'}, &request, 4));
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    m_peer.send(debuggerBytes({}, origin, 12));
    ASSERT_TRUE(pump([&] { return m_link->getLastRequestValue() == 42u; }));
    m_link->sendFrameMarker(42, 1);
    EXPECT_EQ(m_link->getLastRequestValue(), 0u);
}

TEST_F(RemoteDebuggerTest, AnIdlePeerDoesNotStallTheInput) {
    connectPeer();
    // Should processInput wait for the tool, the tool gives up after a long bound and the wait ends there.
    std::mutex mutex;
    std::condition_variable returned;
    bool inputReturned = false;
    std::atomic<bool> peerGaveUp{false};
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(30), [&] { return inputReturned; })) {
            peerGaveUp.store(true);
            m_peer.closeConnection();
        }
    });
    const bool result = m_link->processInput();
    {
        std::lock_guard<std::mutex> lock(mutex);
        inputReturned = true;
    }
    returned.notify_all();
    guard.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(peerGaveUp.load()) << "processInput waited for an idle tool";
    EXPECT_TRUE(m_link->isConnected());
}

TEST_F(RemoteDebuggerTest, AValueSplitAcrossSendsWaitsForItsRestWithoutHoldingTheCaller) {
    connectPeer();
    // A request for value 7, whose position follows it.
    const uint32_t request = 7;
    std::vector<uint8_t> whole = debuggerBytes({'+'}, &request, 4);
    const float position[3] = {0.5f, 1.5f, 2.5f};
    const std::vector<uint8_t> positionBytes = debuggerBytes({}, position, 12);
    whole.insert(whole.end(), positionBytes.begin(), positionBytes.end());
    m_peer.send(std::vector<uint8_t>(whole.begin(), whole.begin() + 3));
    // Should processInput wait for the rest, the rest never comes while it waits.
    std::mutex mutex;
    std::condition_variable returned;
    bool inputReturned = false;
    std::atomic<bool> peerGaveUp{false};
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(30), [&] { return inputReturned; })) {
            peerGaveUp.store(true);
            m_peer.closeConnection();
        }
    });
    const bool result = m_link->processInput();
    {
        std::lock_guard<std::mutex> lock(mutex);
        inputReturned = true;
    }
    returned.notify_all();
    guard.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(peerGaveUp.load()) << "processInput waited for the rest of the value";
    ASSERT_TRUE(m_link->isConnected());
    EXPECT_EQ(m_link->getLastRequestValue(), 0u);
    // The rest, and the value is read whole.
    m_peer.send(std::vector<uint8_t>(whole.begin() + 3, whole.end()));
    EXPECT_TRUE(pump([&] { return m_link->getLastRequestValue() == request; }));
    EXPECT_EQ(m_link->getLastPosition().z, 2.5f);
    EXPECT_TRUE(m_link->isConnected());
}

TEST_F(RemoteDebuggerTest, DamagedInputFailsClearly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool peerGoes; // the peer closes after sending
        bool result;
        uint32_t requestValue;
    };
    const Case cases[] = {
        {"a peer gone mid-value", {'+', 7, 0}, true, false, 0},
        {"a position cut short", {',', 0, 0, 0x80, 0x3F, 0}, true, false, 0},
        {"unknown commands",
         {'?', 0xFF, 0, '+', 9, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         true,
         9},
    };
    for (const Case& c : cases) {
        DebuggerTestPeer peer;
        ASSERT_TRUE(m_link->connect("127.0.0.1", peer.port, 0xFFFFFFFFu)) << c.name;
        peer.accept();
        peer.send(c.bytes);
        if (c.peerGoes) {
            peer.closeConnection();
        }
        const bool result = pump([&] { return m_link->getLastRequestValue() == c.requestValue && c.result; });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(m_link->getLastRequestValue(), c.requestValue) << c.name;
        if (!c.result) {
            EXPECT_FALSE(m_link->isConnected()) << c.name;
        }
        m_link->disconnect();
    }
}

TEST_F(RemoteDebuggerTest, AHostThatCannotBeReachedLeavesNoLink) {
    // A port nobody listens on: the listener of a peer that is gone.
    uint16_t port;
    {
        DebuggerTestPeer gone;
        port = gone.port;
    }
    EXPECT_FALSE(m_link->connect("127.0.0.1", port, 1));
    EXPECT_FALSE(m_link->isConnected());
    EXPECT_FALSE(m_link->connect("no-such-host.invalid", 1, 1));
    EXPECT_TRUE(m_link->processInput());
}

namespace {

// An output that takes every byte and is always connected.
class RemoteDebuggerTestOutput final : public DebuggerOutput {
public:
    bool isConnected() const override { return true; }
    uint32_t write(const void*, uint32_t bytes) override { return bytes; }
    bool flush() override { return true; }
};

} // namespace

TEST_F(RemoteDebuggerTest, AConnectionCountsAsHavingStreamsFromConnectOrAttachUntilItsStreamsGo) {
    EXPECT_FALSE(anyDebuggerConnectionHasStreams()) << "no connection of this process has streams yet";
    connectPeer();
    EXPECT_TRUE(anyDebuggerConnectionHasStreams());
    m_link->disconnect();
    EXPECT_FALSE(anyDebuggerConnectionHasStreams());
    RemoteDebuggerTestOutput output;
    {
        RemoteDebuggerConnection second;
        second.attachStreams(nullptr, &output);
        m_link->attachStreams(nullptr, &output);
        EXPECT_TRUE(second.isConnected());
        m_link->attachStreams(nullptr, &output); // attached again: still one connection
        m_link->attachStreams(nullptr, nullptr);
        EXPECT_TRUE(anyDebuggerConnectionHasStreams()) << "the second connection still has its output";
    }
    EXPECT_FALSE(anyDebuggerConnectionHasStreams()) << "a connection gone takes its streams with it";
}

} // namespace vireo::physicssdk
