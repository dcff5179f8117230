// The profiling connection: a system initialised with profiling listens on a loopback port; a test client
// subscribes and reads the data modules' packets (the DSP network's records, processor usage) at the
// intervals it asked for; malformed, stalled and abruptly closed clients are dropped while the engine and
// the other clients go on; the server's 50 ms pacing, the per-slot queue and the DSP walk's visits.
#include "AudioEngineTestSystem.h"
#include "LoopbackPeer.h"

#include "audio-engine/AudioProfileModules.h"
#include "audio-engine/AudioProfileServer.h"
#include "audio-engine/DspUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;
using test::LoopbackPeer;

uint32_t g_profileTestClock = 0;
uint32_t profileTestClock() {
    return g_profileTestClock;
}

uint32_t profileWord(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::vector<uint8_t> profileSubscription(uint8_t kind, uint32_t interval) {
    std::vector<uint8_t> request(12 + kAudioProfileSubscriptionBody, 0);
    const uint32_t size = uint32_t(request.size());
    std::memcpy(request.data(), &size, 4);
    request[12] = kind;
    request[13] = 0;
    std::memcpy(request.data() + 14, &interval, 4);
    return request;
}

// A profiling system on a free loopback port whose server runs on the test's clock.
struct ProfileFixture : ::testing::Test {
    AudioEngineSystem* system = nullptr;
    AudioProfileServer* server = nullptr;
    uint16_t port = 0;

    void SetUp() override {
        g_profileTestClock = 1000;
        ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
        AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
        AudioEngineSystem::setMixBlock(system, test::kTestBlock, 4);
        system->profilePort = test::loopbackFreePort();
        ASSERT_EQ(AudioEngineSystem::init(system, 8, kSystemInitProfile, nullptr), kAudioResultOk);
        server = audioProfileServer();
        ASSERT_NE(server, nullptr);
        server->clock = profileTestClock;
        server->startTime = g_profileTestClock;
        port = server->port();
        ASSERT_EQ(port, system->profilePort);
    }
    void TearDown() override {
        if (system)
            AudioEngineSystem::release(system);
    }

    // One server pass of the given elapsed time, the clock moved on by as much.
    AudioEngineResult pass(uint32_t elapsedMs = kAudioProfileUpdateMs) {
        g_profileTestClock += elapsedMs;
        return updateProfileServer(g_profileTestClock, elapsedMs);
    }
    // Connects and lets the server accept the client.
    bool join(LoopbackPeer& peer) {
        const int32_t before = server->clientCount();
        if (!peer.connect(port))
            return false;
        for (int32_t i = 0; i < 100 && server->clientCount() == before; ++i) {
            pass();
            AudioPlatform::sleep(1);
        }
        return server->clientCount() == before + 1;
    }
    // Packets of one kind read from the peer over a number of passes; parsedWhole tells whether the bytes
    // read were whole packets and nothing else.
    std::vector<std::vector<uint8_t>> collect(LoopbackPeer& peer, int32_t passes, uint32_t stepMs,
                                              bool* parsedWhole = nullptr) {
        std::vector<uint8_t> stream;
        for (int32_t i = 0; i < passes; ++i) {
            EXPECT_EQ(pass(stepMs), kAudioResultOk);
            std::vector<uint8_t> got = peer.receive(1 << 16, 5);
            stream.insert(stream.end(), got.begin(), got.end());
        }
        std::vector<uint8_t> rest = peer.receive(1 << 16, 50);
        stream.insert(stream.end(), rest.begin(), rest.end());
        std::vector<std::vector<uint8_t>> packets;
        size_t at = 0;
        while (at + 12 <= stream.size()) {
            const uint32_t size = profileWord(stream, at);
            if (size < 12 || at + size > stream.size())
                break;
            packets.emplace_back(stream.begin() + long(at), stream.begin() + long(at + size));
            at += size;
        }
        if (parsedWhole)
            *parsedWhole = at == stream.size();
        return packets;
    }
};

TEST_F(ProfileFixture, ASubscribedClientReadsTheDspNetworkFromTheOutputUnitDown) {
    // A mix runs the queued connections (the root group's head joins the group target).
    ASSERT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    LoopbackPeer peer;
    ASSERT_TRUE(join(peer));
    ASSERT_TRUE(peer.send(profileSubscription(kProfilePacketDspGraph, 1)));
    std::vector<std::vector<uint8_t>> packets = collect(peer, 4, 60);
    ASSERT_FALSE(packets.empty());
    const std::vector<uint8_t>& packet = packets.front();
    EXPECT_EQ(packet[8], kProfilePacketDspGraph);
    EXPECT_EQ(packet[10], kProfileDspGraphVersion);
    ASSERT_EQ((packet.size() - kProfileDspGraphHeaderSize) % kProfileDspRecordSize, 0u);
    const size_t records = (packet.size() - kProfileDspGraphHeaderSize) / kProfileDspRecordSize;
    ASSERT_GE(records, 3u);
    // The first record is the system's output unit, the next its first input.
    uint64_t identifier = 0;
    std::memcpy(&identifier, packet.data() + kProfileDspGraphHeaderSize, sizeof identifier);
    EXPECT_EQ(identifier, uint64_t(reinterpret_cast<uintptr_t>(system->masterUnit)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.data() + kProfileDspGraphHeaderSize + 8)),
              std::string(system->masterUnit->pluginRecord.name));
    EXPECT_EQ(profileWord(packet, kProfileDspGraphHeaderSize + 40), uint32_t(system->masterUnit->inputCount));
    EXPECT_EQ(packet[kProfileDspGraphHeaderSize + 44], 1);
    EXPECT_GE(packet[16], uint8_t(system->outputChannels));
    std::memcpy(&identifier, packet.data() + kProfileDspGraphHeaderSize + kProfileDspRecordSize,
                sizeof identifier);
    EXPECT_EQ(identifier, uint64_t(reinterpret_cast<uintptr_t>(system->groupTargetUnit)));
}

TEST_F(ProfileFixture, ASubscriptionIntervalSpacesThePacketsOfItsKindAndZeroEndsIt) {
    LoopbackPeer peer;
    ASSERT_TRUE(join(peer));
    ASSERT_TRUE(peer.send(profileSubscription(kProfilePacketCpuUsage, 100)));
    std::vector<std::vector<uint8_t>> packets = collect(peer, 30, 50);
    ASSERT_GE(packets.size(), 5u);
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].size(), kProfileCpuUsageSize);
        EXPECT_EQ(packets[i][8], kProfilePacketCpuUsage);
        EXPECT_EQ(packets[i][10], kProfileCpuUsageVersion);
        if (i > 0) {
            EXPECT_GT(profileWord(packets[i], 4) - profileWord(packets[i - 1], 4), 100u);
        }
    }
    ASSERT_TRUE(peer.send(profileSubscription(kProfilePacketCpuUsage, 0)));
    collect(peer, 2, 50);
    EXPECT_TRUE(collect(peer, 10, 200).empty());
}

TEST_F(ProfileFixture, AClientThatReadsSlowlyGetsWholePacketsWhenItCatchesUp) {
    ASSERT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    LoopbackPeer peer;
    int small = 2048;
    setsockopt(peer.socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(join(peer));
    AudioProfileClient* client = static_cast<AudioProfileClient*>(server->clients.next->owner);
    setsockopt(client->socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ASSERT_TRUE(peer.send(profileSubscription(kProfilePacketDspGraph, 1)));
    // The peer reads nothing while far more than both socket buffers hold is offered to it.
    for (int32_t i = 0; i < 600; ++i)
        ASSERT_EQ(pass(60), kAudioResultOk);
    bool whole = false;
    std::vector<std::vector<uint8_t>> packets = collect(peer, 50, 60, &whole);
    EXPECT_TRUE(whole);
    ASSERT_GT(packets.size(), 10u);
    for (const std::vector<uint8_t>& packet : packets) {
        ASSERT_EQ(packet[8], kProfilePacketDspGraph);
        ASSERT_EQ((packet.size() - kProfileDspGraphHeaderSize) % kProfileDspRecordSize, 0u);
    }
    EXPECT_EQ(server->clientCount(), 1);
}

// Ways a client can misbehave.
enum class Misbehaviour {
    HugeRequest,
    RequestShorterThanItsHeader,
    StallInsideTheBody,
    HalfAHeaderThenGone,
    Reset
};

struct MisbehaviourCase {
    Misbehaviour kind;
    const char* name;
};

class ProfileMisbehaviourTest : public ProfileFixture,
                                public ::testing::WithParamInterface<MisbehaviourCase> {};

void profileMisbehave(LoopbackPeer& peer, Misbehaviour kind) {
    std::vector<uint8_t> header(12, 0);
    uint32_t size = 0;
    switch (kind) {
    case Misbehaviour::HugeRequest:
        size = 0xFFFFFFFFu;
        break;
    case Misbehaviour::RequestShorterThanItsHeader:
        size = 5;
        break;
    case Misbehaviour::StallInsideTheBody:
        size = 100;
        header.resize(15, 7);
        break;
    case Misbehaviour::HalfAHeaderThenGone:
        header.resize(6);
        break;
    case Misbehaviour::Reset:
        peer.send(profileSubscription(kProfilePacketCpuUsage, 1));
        peer.abort();
        return;
    }
    std::memcpy(header.data(), &size, std::min<size_t>(4, header.size()));
    peer.send(header);
    if (kind == Misbehaviour::HalfAHeaderThenGone)
        peer.close();
}

TEST_P(ProfileMisbehaviourTest, TheClientIsDroppedWhileTheEngineAndTheOtherClientGoOn) {
    LoopbackPeer good, bad;
    ASSERT_TRUE(join(good));
    ASSERT_TRUE(good.send(profileSubscription(kProfilePacketCpuUsage, 1)));
    ASSERT_TRUE(join(bad));
    ASSERT_TRUE(bad.send(profileSubscription(kProfilePacketCpuUsage, 1)));
    collect(good, 2, 50);
    profileMisbehave(bad, GetParam().kind);
    for (int32_t i = 0; i < 20 && server->clientCount() > 1; ++i) {
        pass();
        AudioPlatform::sleep(1);
    }
    EXPECT_EQ(server->clientCount(), 1);
    EXPECT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    EXPECT_FALSE(collect(good, 3, 50).empty());
    if (bad.socket >= 0) {
        // The engine closed its end: the client reads the end of the stream after what was queued.
        std::vector<uint8_t> drained = bad.receive(1 << 20, 200);
        char byte = 0;
        EXPECT_EQ(::recv(bad.socket, &byte, 1, MSG_DONTWAIT), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clients, ProfileMisbehaviourTest,
    ::testing::Values(MisbehaviourCase{Misbehaviour::HugeRequest, "HugeRequest"},
                      MisbehaviourCase{Misbehaviour::RequestShorterThanItsHeader,
                                       "RequestShorterThanItsHeader"},
                      MisbehaviourCase{Misbehaviour::StallInsideTheBody, "StallInsideTheBody"},
                      MisbehaviourCase{Misbehaviour::HalfAHeaderThenGone, "HalfAHeaderThenGone"},
                      MisbehaviourCase{Misbehaviour::Reset, "Reset"}),
    [](const ::testing::TestParamInfo<MisbehaviourCase>& info) { return info.param.name; });

// A module that counts its updates.
struct CountingModule : AudioProfileModule {
    int32_t* updates = nullptr;
    AudioEngineResult update(AudioProfileServer*, uint32_t) override {
        ++*updates;
        return kAudioResultOk;
    }
};

TEST_F(ProfileFixture, TheServerListensOnTheLoopbackAddressUnlessTheSettingAsksForAnother) {
    auto boundAddress = [](AudioSocket socket) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        EXPECT_EQ(getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        return ntohl(address.sin_addr.s_addr);
    };
    EXPECT_EQ(boundAddress(server->listenSocket), kAudioNetworkLoopbackAddress);
    AudioEngineSystem::release(system);
    system = nullptr;
    ASSERT_EQ(audioProfileServer(), nullptr);
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    system->profilePort = test::loopbackFreePort();
    system->profileAddress = kAudioNetworkAnyAddress;
    ASSERT_EQ(AudioEngineSystem::init(system, 8, kSystemInitProfile, nullptr), kAudioResultOk);
    ASSERT_NE(audioProfileServer(), nullptr);
    EXPECT_EQ(boundAddress(audioProfileServer()->listenSocket), kAudioNetworkAnyAddress);
}

TEST_F(ProfileFixture, AFloodOfRequestsIsReadAFewAtATimeSoTheUpdateGoesOn) {
    LoopbackPeer peer;
    ASSERT_TRUE(join(peer));
    std::vector<uint8_t> flood;
    for (int32_t i = 0; i < kAudioProfileRequestsPerPass * 3; ++i) {
        std::vector<uint8_t> request = profileSubscription(kProfilePacketCpuUsage, uint32_t(i + 1));
        flood.insert(flood.end(), request.begin(), request.end());
    }
    std::vector<uint8_t> last = profileSubscription(kProfilePacketDspGraph, 1);
    flood.insert(flood.end(), last.begin(), last.end());
    ASSERT_TRUE(peer.send(flood));
    AudioProfileClient* client = static_cast<AudioProfileClient*>(server->clients.next->owner);
    auto subscribedToGraph = [&] {
        for (const AudioProfileSlot& slot : client->slots)
            if (slot.kind == kProfilePacketDspGraph)
                return true;
        return false;
    };
    ASSERT_EQ(pass(), kAudioResultOk);
    EXPECT_FALSE(subscribedToGraph()) << "one pass read the whole flood";
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(pass(), kAudioResultOk);
    EXPECT_TRUE(subscribedToGraph());
    EXPECT_EQ(server->clientCount(), 1);
}

TEST_F(ProfileFixture, TheServerWorksOncePer50MillisecondsOfUpdatesAndAtOnceAfterItStarts) {
    int32_t updates = 0;
    CountingModule* module = VIREO_AUDIO_NEW(CountingModule);
    module->updates = &updates;
    server->addModule(module);
    server->elapsed = kAudioProfileUpdateMs;
    EXPECT_EQ(pass(0), kAudioResultOk);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(pass(20), kAudioResultOk);
    EXPECT_EQ(pass(20), kAudioResultOk);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(pass(20), kAudioResultOk);
    EXPECT_EQ(updates, 2);
    // Without a client every module's packet goes nowhere, and the pass still succeeds.
    AudioProfilePacket packet;
    packet.size = sizeof packet;
    EXPECT_EQ(server->broadcast(&packet), kAudioResultWouldBlock);
}

TEST(ProfileClientTest, AQueuedPacketHoldsBackTheNextOfItsKindUntilItIsSent) {
    AudioProfileClient client(kAudioInvalidSocket);
    client.slots[3].kind = kProfilePacketCounters;
    client.slots[3].interval = 0;
    uint8_t bytes[kProfileCountersSize] = {};
    AudioProfilePacket header;
    header.size = kProfileCountersSize;
    header.kind = kProfilePacketCounters;
    header.time = 10;
    std::memcpy(bytes, &header, sizeof header);
    auto* packet = reinterpret_cast<AudioProfilePacket*>(bytes);
    ASSERT_EQ(client.queuePacket(packet), kAudioResultOk);
    EXPECT_EQ(client.slots[3].filled, kProfileCountersSize);
    packet->time = 500;
    ASSERT_EQ(client.queuePacket(packet), kAudioResultOk);
    EXPECT_EQ(client.slots[3].filled, kProfileCountersSize);
    EXPECT_EQ(client.slots[3].lastTime, 10u);
    // A kind nobody subscribed to is dropped.
    packet->kind = kProfilePacketDecoderPools;
    ASSERT_EQ(client.queuePacket(packet), kAudioResultOk);
    for (int32_t i = 0; i < kAudioProfileSlotCount; ++i) {
        if (i != 3) {
            EXPECT_EQ(client.slots[i].filled, 0u);
        }
    }
}

TEST(ProfileDspGraphTest, AUnitReachedAlongTwoPathsIsRecordedTwiceButItsInputsOnce) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // shared feeds both left and right, which both feed the group target; below shared sits source.
    DspPluginRecord plain;
    DspUnit *shared = nullptr, *left = nullptr, *right = nullptr, *source = nullptr;
    for (DspUnit** unit : {&shared, &left, &right, &source})
        ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &plain, unit), kAudioResultOk);
    ASSERT_EQ(left->queueAttachInput(shared, true, nullptr, nullptr), kAudioResultOk);
    ASSERT_EQ(right->queueAttachInput(shared, true, nullptr, nullptr), kAudioResultOk);
    ASSERT_EQ(shared->queueAttachInput(source, true, nullptr, nullptr), kAudioResultOk);
    ASSERT_EQ(engine.system->groupTargetUnit->queueAttachInput(left, true, nullptr, nullptr), kAudioResultOk);
    ASSERT_EQ(engine.system->groupTargetUnit->queueAttachInput(right, true, nullptr, nullptr),
              kAudioResultOk);
    engine.system->flushUnitCommands(true, nullptr);
    DspGraphModule* module = VIREO_AUDIO_NEW(DspGraphModule);
    ASSERT_EQ(module->init(), kAudioResultOk);
    ASSERT_EQ(module->build(engine.system), kAudioResultOk);
    auto visits = [&](const DspUnit* unit) {
        const uint64_t identifier = uint64_t(reinterpret_cast<uintptr_t>(unit));
        int32_t count = 0;
        for (int32_t i = 0; i < module->recordCount; ++i)
            count +=
                std::memcmp(module->records + kProfileDspGraphHeaderSize + size_t(i) * kProfileDspRecordSize,
                            &identifier, sizeof identifier) == 0;
        return count;
    };
    EXPECT_EQ(visits(engine.system->masterUnit), 1);
    EXPECT_EQ(visits(shared), 2);
    EXPECT_EQ(visits(source), 1);
    EXPECT_EQ(visits(left), 1);
    EXPECT_EQ(profileWord(std::vector<uint8_t>(module->records, module->records + 4), 0),
              uint32_t(module->recordCount) * kProfileDspRecordSize + kProfileDspGraphHeaderSize);
    module->release();
    for (DspUnit* unit : {shared, left, right, source})
        unit->release(true);
}

TEST(ProfileServerLifeTest, TheLastSystemsShutDownStopsTheServerAndFreesItsPort) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    system->profilePort = test::loopbackFreePort();
    ASSERT_EQ(AudioEngineSystem::init(system, 4, kSystemInitProfile, nullptr), kAudioResultOk);
    ASSERT_NE(audioProfileServer(), nullptr);
    EXPECT_NE(audioEngineGlobals().dspGraphModule, nullptr);
    const uint16_t port = audioProfileServer()->port();
    AudioEngineSystem::release(system);
    EXPECT_EQ(audioProfileServer(), nullptr);
    EXPECT_EQ(audioEngineGlobals().dspGraphModule, nullptr);
    EXPECT_EQ(updateProfileServer(0, 50), kAudioResultNotInitialized);
    LoopbackPeer peer;
    EXPECT_FALSE(peer.connect(port));
}

TEST(ProfileServerLifeTest, AnInitWhosePortIsTakenFailsAndLeavesNoServer) {
    test::LoopbackListener holder;
    // The holder listens on the loopback address only; the server binds every address on the same port.
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    system->profilePort = holder.port;
    EXPECT_EQ(AudioEngineSystem::init(system, 4, kSystemInitProfile, nullptr), kAudioResultSocketError);
    EXPECT_EQ(audioProfileServer(), nullptr);
    EXPECT_EQ(audioEngineGlobals().userCount, 0);
    AudioEngineSystem::release(system);
}

} // namespace
} // namespace vireo
