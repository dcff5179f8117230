// Reliable in-order delivery of 100-byte messages between two processes over loopback: the peer library's
// delivery layer against ENet (reliable packets on one channel), in the same run, with the same work. A
// turn forks a sender child that keeps up to 4096 messages queued or unacknowledged (ENet's count from
// its packets' free callbacks, which run when a reliable packet is acknowledged; the engine's from its
// queue and resend counts) and a receiver (the parent) that takes them in order; the receiver answers the
// last one with one reliable message, after which the sender ends. Both sides run one loop on one thread,
// the shape of ENet's service call: a send pass, a wait of at most 1 ms for a datagram, handling what
// arrived, and a second send pass (acknowledgements leave at once). Both send datagrams of ENet's default
// size. Reported per side: messages a second over the turn and processor time (both processes, user and
// system) per message, with the engine's over ENet's: ratio_vs_enet_rate (above 1: the engine delivers
// more messages a second) and ratio_vs_enet_cpu (below 1: it costs less processor time per message).
//
// The engine's side drives the delivery layer directly over its UDP sockets (the peer that wraps it in
// its own threads is not part of this benchmark). ENet is a reference only where it is installed (./build.sh
// bench installs libenet-dev); without it the engine side runs alone.
#include "network/peer/DeliveryLayer.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpSocket.h"

#include <benchmark/benchmark.h>
#if defined(VIREO_BENCH_ENET)
#include <enet/enet.h>
#endif

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace vireo {
namespace {

constexpr uint32_t kPeerBenchMessages = 200000;
constexpr uint32_t kPeerBenchMessageBytes = 100;
constexpr int kPeerBenchWaitMilliseconds = 1;
constexpr uint32_t kPeerBenchDoneValue = 0xD0D0D0D0u;
// Datagrams of ENet's default size, 1392 bytes above the IP and UDP headers, on both sides.
constexpr uint32_t kPeerBenchMtu = 1392 + kIpUdpHeaderBytes;
// Messages a sender keeps queued or unacknowledged.
constexpr uint32_t kPeerBenchWindow = 4096;
// A turn that takes longer has failed (a side stopped answering).
constexpr double kPeerBenchTurnLimitSeconds = 120;

struct PeerBenchTurn {
    double seconds = 0;
    double processorSeconds = 0;
    bool complete = false;
};

double peerBenchProcessorSeconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void peerBenchPayload(uint8_t* bytes, uint32_t sequence) {
    std::memset(bytes, int(sequence & 0xFF), kPeerBenchMessageBytes);
    std::memcpy(bytes, &sequence, 4);
}

// Runs the receiver in this process and the sender in a forked child; adds the child's processor time.
template <typename Receiver, typename Sender> PeerBenchTurn peerBenchTurn(Receiver receive, Sender send) {
    PeerBenchTurn turn;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        send();
        _exit(0);
    }
    turn.complete = receive(child);
    int status = 0;
    rusage childUsage{};
    wait4(child, &status, 0, &childUsage);
    turn.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    turn.processorSeconds = peerBenchProcessorSeconds(after) - peerBenchProcessorSeconds(before) +
                            peerBenchProcessorSeconds(childUsage);
    turn.complete = turn.complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return turn;
}

// Whether the child has not ended yet (it is left to be reaped by wait4).
bool peerBenchChildRunning(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// ---- the engine's side ----

// Hands every datagram waiting on the socket to the layer; returns the sender of the last one.
void peerBenchDrain(int socket, DeliveryLayer& layer, NetAddress* from) {
    pollfd wait{socket, POLLIN, 0};
    poll(&wait, 1, kPeerBenchWaitMilliseconds);
    uint8_t data[kMaxDatagramBytes];
    for (;;) {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        const ssize_t got = recvfrom(socket, data, sizeof(data), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&address), &length);
        if (got <= 0) {
            return;
        }
        *from = NetAddress(address.sin_addr.s_addr, ntohs(address.sin_port));
        layer.handleDatagram(data, uint32_t(got), getTimeMicroseconds(), nullptr);
    }
}

PeerBenchTurn peerBenchEngineTurn() {
    const int receiverSocket = UdpSocket::createAndBind(0, "127.0.0.1", false);
    const int senderSocket = UdpSocket::createAndBind(0, "127.0.0.1", false);
    const NetAddress receiverAddress(inet_addr("127.0.0.1"), UdpSocket::getBoundPort(receiverSocket));
    const NetAddress senderAddress(inet_addr("127.0.0.1"), UdpSocket::getBoundPort(senderSocket));
    auto send = [&] {
        DeliveryLayer layer;
        layer.reset(true, kPeerBenchMtu, getTimeMicroseconds());
        uint8_t bytes[kPeerBenchMessageBytes];
        uint32_t sent = 0;
        DeliveryStatistics statistics;
        NetAddress from;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               kPeerBenchTurnLimitSeconds) {
            // One clock reading for the messages queued together and the pass that follows, as a peer's
            // update cycle makes it (ENet reads its clock once per service call).
            const uint64_t now = getTimeMicroseconds();
            layer.statisticsSnapshot(&statistics, now);
            uint32_t outstanding = statistics.queuedMessages[kPriorityNormal] + statistics.resendMessages;
            for (; sent < kPeerBenchMessages && outstanding < kPeerBenchWindow; ++sent, ++outstanding) {
                peerBenchPayload(bytes, sent);
                layer.send(bytes, kPeerBenchMessageBytes * 8, kPriorityNormal, kGuaranteedInOrder, 0, true,
                           now, 0);
            }
            layer.update(senderSocket, receiverAddress, now, 0, nullptr);
            peerBenchDrain(senderSocket, layer, &from);
            layer.update(senderSocket, receiverAddress, getTimeMicroseconds(), 0, nullptr);
            uint8_t* data = nullptr;
            if (layer.receive(&data) != 0) {
                VIREO_PEER_FREE(data);
                break;
            }
        }
    };
    auto receive = [&](pid_t child) {
        DeliveryLayer layer;
        layer.reset(true, kPeerBenchMtu, getTimeMicroseconds());
        uint32_t expected = 0;
        bool inOrder = true;
        NetAddress from = senderAddress;
        while (peerBenchChildRunning(child)) {
            layer.update(receiverSocket, from, getTimeMicroseconds(), 0, nullptr);
            peerBenchDrain(receiverSocket, layer, &from);
            layer.update(receiverSocket, from, getTimeMicroseconds(), 0, nullptr);
            uint8_t* data = nullptr;
            while (layer.receive(&data) != 0) {
                uint32_t sequence = 0;
                std::memcpy(&sequence, data, 4);
                inOrder = inOrder && sequence == expected;
                ++expected;
                VIREO_PEER_FREE(data);
                if (expected == kPeerBenchMessages) {
                    const uint32_t done = kPeerBenchDoneValue;
                    layer.send(reinterpret_cast<const uint8_t*>(&done), 32, kPriorityNormal, kGuaranteed, 0,
                               true, getTimeMicroseconds(), 0);
                }
            }
        }
        return inOrder && expected == kPeerBenchMessages;
    };
    const PeerBenchTurn turn = peerBenchTurn(receive, send);
    UdpSocket::close(receiverSocket);
    UdpSocket::close(senderSocket);
    return turn;
}

// ---- ENet's side ----

#if defined(VIREO_BENCH_ENET)
// Reliable packets acknowledged (ENet frees a reliable packet when its acknowledgement arrives).
uint32_t g_peerBenchEnetFreed = 0;

void peerBenchEnetPacketFreed(ENetPacket*) {
    ++g_peerBenchEnetFreed;
}

PeerBenchTurn peerBenchEnetTurn() {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 1, 1, 0, 0);
    if (server == nullptr) {
        return PeerBenchTurn();
    }
    // The bound port, as the child must reach it.
    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    getsockname(server->socket, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    address.port = ntohs(bound.sin_port);
    auto send = [&] {
        enet_host_destroy(server); // the parent's; the child has its own
        ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
        ENetEvent event;
        bool connected = false;
        const auto start = std::chrono::steady_clock::now();
        bool done = false;
        uint32_t sent = 0;
        uint8_t bytes[kPeerBenchMessageBytes];
        while (!done && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                            kPeerBenchTurnLimitSeconds) {
            for (; connected && sent < kPeerBenchMessages && sent - g_peerBenchEnetFreed < kPeerBenchWindow;
                 ++sent) {
                peerBenchPayload(bytes, sent);
                ENetPacket* packet =
                    enet_packet_create(bytes, kPeerBenchMessageBytes, ENET_PACKET_FLAG_RELIABLE);
                packet->freeCallback = peerBenchEnetPacketFreed;
                enet_peer_send(peer, 0, packet);
            }
            while (enet_host_service(client, &event, kPeerBenchWaitMilliseconds) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    connected = true;
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(event.packet);
                    done = true;
                }
            }
        }
        enet_host_destroy(client);
    };
    auto receive = [&](pid_t child) {
        uint32_t expected = 0;
        bool inOrder = true;
        ENetEvent event;
        while (peerBenchChildRunning(child)) {
            while (enet_host_service(server, &event, kPeerBenchWaitMilliseconds) > 0) {
                if (event.type != ENET_EVENT_TYPE_RECEIVE) {
                    continue;
                }
                uint32_t sequence = 0;
                std::memcpy(&sequence, event.packet->data, 4);
                inOrder =
                    inOrder && sequence == expected && event.packet->dataLength == kPeerBenchMessageBytes;
                ++expected;
                enet_packet_destroy(event.packet);
                if (expected == kPeerBenchMessages) {
                    const uint32_t doneValue = kPeerBenchDoneValue;
                    enet_peer_send(event.peer, 0,
                                   enet_packet_create(&doneValue, 4, ENET_PACKET_FLAG_RELIABLE));
                }
            }
        }
        return inOrder && expected == kPeerBenchMessages;
    };
    const PeerBenchTurn turn = peerBenchTurn(receive, send);
    enet_host_destroy(server);
    return turn;
}
#endif

void peerBenchReport(benchmark::State& state, const char* name, const PeerBenchTurn& turn) {
    state.counters[std::string(name) + "_messages_per_second"] =
        turn.seconds > 0 ? double(kPeerBenchMessages) / turn.seconds : 0.0;
    state.counters[std::string(name) + "_cpu_ns_per_message"] =
        turn.processorSeconds * 1e9 / double(kPeerBenchMessages);
    state.counters[std::string(name) + "_complete"] = turn.complete ? 1.0 : 0.0;
}

void BM_PeerReliableInOrder(benchmark::State& state) {
#if defined(VIREO_BENCH_ENET)
    enet_initialize();
#endif
    for (auto _ : state) {
        const PeerBenchTurn engine = peerBenchEngineTurn();
        peerBenchReport(state, "engine", engine);
        if (!engine.complete) {
            state.SkipWithError("the engine's turn did not deliver every message in order");
        }
#if defined(VIREO_BENCH_ENET)
        const PeerBenchTurn enet = peerBenchEnetTurn();
        peerBenchReport(state, "enet", enet);
        if (!enet.complete) {
            state.SkipWithError("ENet's turn did not deliver every message in order");
        }
        // Rate: engine over ENet (above 1 is faster); processor time: engine over ENet (below 1 is cheaper).
        state.counters["ratio_vs_enet_rate"] = enet.seconds > 0 ? enet.seconds / engine.seconds : 0.0;
        state.counters["ratio_vs_enet_cpu"] =
            enet.processorSeconds > 0 ? engine.processorSeconds / enet.processorSeconds : 0.0;
#endif
    }
#if defined(VIREO_BENCH_ENET)
    enet_deinitialize();
#endif
}
BENCHMARK(BM_PeerReliableInOrder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
