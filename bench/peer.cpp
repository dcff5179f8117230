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
//
// Two more compare whole peers, the engine's UdpPeer (its update thread, which also receives, the
// handshake and the application's message queue) against an ENet host, again between two processes: a
// forked child accepts (one process, one host, four slots) and the parent connects. Connections: the parent
// opens a connection, waits until it is established (the engine's join-accepted message, ENet's connect
// event), closes it gracefully (the engine's goodbye, ENet's disconnect) and waits until the close is
// complete (the engine's release notice, ENet's disconnect event), 300 times; reported as whole connections a
// second and as connections established a second (over the time from each connect call to its
// establishment alone). A connection the engine's acceptor has not released yet when the next attempt
// arrives refuses it as a duplicate; the attempt is made again and the retries are reported.
// Round trips: over one connection the parent sends a 16-byte reliable in-order message, the child
// answers each with the same bytes reliably, and the parent waits for the answer before it sends the
// next, 20,000 times; reported as round trips a second. Each application waits as its library lets it:
// ENet's service call waits at most 1 ms for a datagram (and the connecting side flushes the
// acknowledgement of the acceptor's answer before it disconnects, which would otherwise drop it); the
// engine's application thread asks for the next message and yields the processor between tries while
// the peer's update thread sleeps on its socket. Ratios are engine over ENet (above 1: the engine does
// more a second). Processor time is not compared: the engine's waiting loop spins by design. The round
// trips print their aim beside the ratio (counter "aim_at_least", 1); the connections carry no aim (the
// wire format's four-message handshake bounds them) and their label says so.
#include "network/peer/DeliveryLayer.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpSocket.h"

#include <benchmark/benchmark.h>
#if defined(VIREO_BENCH_ENET)
#include <enet/enet.h>
#endif

#include <arpa/inet.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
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

// ---- whole peers: connections and round trips ----

constexpr uint32_t kPeerBenchConnections = 300;
constexpr uint32_t kPeerBenchRoundTrips = 20000;
constexpr uint32_t kPeerBenchSmallBytes = 16;
constexpr uint16_t kPeerBenchAcceptorSlots = 4;
// The first byte of the round trips' messages: above the peer's own message ids.
constexpr uint8_t kPeerBenchEchoId = 200;
// One wait for one step of a turn (a connection, a close, an answer): longer means a side stopped.
constexpr double kPeerBenchStepLimitSeconds = 10;

// A forked child running the accepting side until the parent closes the control pipe.
struct PeerBenchAcceptor {
    pid_t child = -1;
    int controlWrite = -1;
    uint16_t port = 0;
};

// Whether the parent closed the control pipe (a poll without waiting).
bool peerBenchControlClosed(int controlRead) {
    pollfd control{controlRead, POLLIN, 0};
    return poll(&control, 1, 0) > 0;
}

// Forks the acceptor; serve(controlRead, portWrite) writes the bound port (2 bytes, 0 on failure) and
// serves until the control pipe closes. False when the child did not report a port.
template <typename Serve> bool peerBenchStartAcceptor(Serve serve, PeerBenchAcceptor* out) {
    int control[2];
    int ports[2];
    if (pipe(control) != 0 || pipe(ports) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(control[1]);
        close(ports[0]);
        serve(control[0], ports[1]);
        _exit(0);
    }
    close(control[0]);
    close(ports[1]);
    out->child = child;
    out->controlWrite = control[1];
    uint16_t port = 0;
    const bool got = read(ports[0], &port, 2) == 2 && port != 0;
    close(ports[0]);
    out->port = port;
    return got;
}

void peerBenchStopAcceptor(PeerBenchAcceptor& acceptor) {
    if (acceptor.child <= 0) {
        return;
    }
    close(acceptor.controlWrite);
    int status = 0;
    waitpid(acceptor.child, &status, 0);
    acceptor.child = -1;
}

double peerBenchSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What one turn of the whole-peer benchmarks measured: operations a second, and whether all completed.
struct PeerBenchRate {
    double perSecond = 0;
    double establishedPerSecond = 0; // connections: over the time from each connect call to its acceptance
    bool complete = false;
    uint32_t retries = 0; // connection attempts refused as duplicates and made again
};

// ---- the engine's whole peers ----

// The accepting child: answers every echo message with the same bytes, reliable and in order.
void peerBenchEngineServe(int controlRead, int portWrite) {
    UdpPeer peer;
    peer.setIncomingLimit(kPeerBenchAcceptorSlots);
    const SocketSpec spec(0, "127.0.0.1");
    uint16_t port = 0;
    if (peer.startup(kPeerBenchAcceptorSlots, 0, &spec, 1)) {
        port = UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
    }
    if (write(portWrite, &port, 2) != 2 || port == 0) {
        _exit(1);
    }
    while (!peerBenchControlClosed(controlRead)) {
        InboundMessage* packet = peer.nextMessage();
        if (packet == nullptr) {
            sched_yield();
            continue;
        }
        if (packet->length == kPeerBenchSmallBytes && packet->data[0] == kPeerBenchEchoId) {
            peer.queueSend(packet->data, int32_t(packet->length), kPriorityUrgent, kGuaranteedInOrder, 0,
                           AddressOrId::fromAddress(packet->sender), false);
        }
        peer.releaseInboundMessage(packet);
    }
    peer.shutdown(0);
}

// Takes messages until one with the id (and, for an echo, the sequence) comes, or a refusal as a duplicate
// (its id goes to refused when asked for); the others are released. The sender of the one that came, or
// the unassigned address when none came in time.
NetAddress peerBenchEngineWait(UdpPeer& peer, uint8_t id, uint32_t sequence, bool* refused = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    uint32_t tries = 0;
    for (;;) {
        InboundMessage* packet = peer.nextMessage();
        if (packet == nullptr) {
            if ((++tries & 0x3FF) == 0 && peerBenchSecondsSince(start) > kPeerBenchStepLimitSeconds) {
                return NetAddress();
            }
            sched_yield();
            continue;
        }
        uint32_t got = sequence;
        if (id == kPeerBenchEchoId && packet->length == kPeerBenchSmallBytes) {
            std::memcpy(&got, packet->data + 1, 4);
        }
        const bool wanted = packet->length > 0 && packet->data[0] == id && got == sequence;
        const bool duplicate =
            refused != nullptr && packet->length > 0 && packet->data[0] == kMsgDuplicateJoin;
        const NetAddress sender = packet->sender;
        peer.releaseInboundMessage(packet);
        if (wanted || duplicate) {
            if (refused != nullptr) {
                *refused = duplicate;
            }
            return sender;
        }
    }
}

// Runs measure(peer, acceptorPort) on a connecting peer in this process against an accepting child.
template <typename Measure> PeerBenchRate peerBenchEngineWholeTurn(Measure measure) {
    PeerBenchAcceptor acceptor;
    PeerBenchRate rate;
    if (peerBenchStartAcceptor(peerBenchEngineServe, &acceptor)) {
        UdpPeer peer;
        const SocketSpec spec(0, "127.0.0.1");
        if (peer.startup(1, 0, &spec, 1)) {
            rate = measure(peer, acceptor.port);
        }
        peer.shutdown(0);
    }
    peerBenchStopAcceptor(acceptor);
    return rate;
}

// Connects and waits for the acceptance; a connection the acceptor still holds from the last turn (a
// close it has not released yet) refuses the new one as a duplicate, and the attempt is made again.
NetAddress peerBenchEngineJoin(UdpPeer& peer, uint16_t port, uint32_t* retries) {
    for (uint32_t attempt = 0; attempt < 100; ++attempt) {
        if (!peer.connect("127.0.0.1", port, nullptr, 0)) {
            return NetAddress();
        }
        bool refused = false;
        const NetAddress acceptor = peerBenchEngineWait(peer, kMsgJoinAccepted, 0, &refused);
        if (!refused) {
            return acceptor;
        }
        ++*retries;
    }
    return NetAddress();
}

PeerBenchRate peerBenchEngineConnections() {
    return peerBenchEngineWholeTurn([](UdpPeer& peer, uint16_t port) {
        PeerBenchRate rate;
        const auto start = std::chrono::steady_clock::now();
        double establishing = 0;
        for (uint32_t i = 0; i < kPeerBenchConnections; ++i) {
            const auto joinStart = std::chrono::steady_clock::now();
            const NetAddress acceptor = peerBenchEngineJoin(peer, port, &rate.retries);
            if (acceptor.isUnassigned()) {
                return rate;
            }
            establishing += peerBenchSecondsSince(joinStart);
            peer.disconnect(AddressOrId::fromAddress(acceptor), true, 0, kPriorityUrgent);
            // The release notice of a connection this side closed.
            if (peerBenchEngineWait(peer, kMsgGoodbye, 0).isUnassigned()) {
                return rate;
            }
        }
        rate.perSecond = double(kPeerBenchConnections) / peerBenchSecondsSince(start);
        rate.establishedPerSecond = double(kPeerBenchConnections) / establishing;
        rate.complete = true;
        return rate;
    });
}

PeerBenchRate peerBenchEngineRoundTrips() {
    return peerBenchEngineWholeTurn([](UdpPeer& peer, uint16_t port) {
        PeerBenchRate rate;
        if (!peer.connect("127.0.0.1", port, nullptr, 0)) {
            return rate;
        }
        const NetAddress acceptor = peerBenchEngineWait(peer, kMsgJoinAccepted, 0);
        if (acceptor.isUnassigned()) {
            return rate;
        }
        uint8_t bytes[kPeerBenchSmallBytes] = {kPeerBenchEchoId};
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kPeerBenchRoundTrips; ++i) {
            std::memcpy(bytes + 1, &i, 4);
            peer.queueSend(bytes, int32_t(kPeerBenchSmallBytes), kPriorityUrgent, kGuaranteedInOrder, 0,
                           AddressOrId::fromAddress(acceptor), false);
            if (peerBenchEngineWait(peer, kPeerBenchEchoId, i).isUnassigned()) {
                return rate;
            }
        }
        rate.perSecond = double(kPeerBenchRoundTrips) / peerBenchSecondsSince(start);
        rate.complete = true;
        return rate;
    });
}

// ---- ENet's whole hosts ----

#if defined(VIREO_BENCH_ENET)
void peerBenchEnetServe(int controlRead, int portWrite) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* server = enet_host_create(&address, kPeerBenchAcceptorSlots, 1, 0, 0);
    uint16_t port = 0;
    if (server != nullptr) {
        sockaddr_in bound{};
        socklen_t boundLength = sizeof(bound);
        getsockname(server->socket, reinterpret_cast<sockaddr*>(&bound), &boundLength);
        port = ntohs(bound.sin_port);
    }
    if (write(portWrite, &port, 2) != 2 || port == 0) {
        _exit(1);
    }
    ENetEvent event;
    while (!peerBenchControlClosed(controlRead)) {
        while (enet_host_service(server, &event, kPeerBenchWaitMilliseconds) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE) {
                continue;
            }
            if (event.packet->dataLength == kPeerBenchSmallBytes &&
                event.packet->data[0] == kPeerBenchEchoId) {
                enet_peer_send(event.peer, 0,
                               enet_packet_create(event.packet->data, event.packet->dataLength,
                                                  ENET_PACKET_FLAG_RELIABLE));
            }
            enet_packet_destroy(event.packet);
        }
    }
    enet_host_destroy(server);
}

// Services the host until an event of the type (and, for a receive, the echo of the sequence) comes.
bool peerBenchEnetWait(ENetHost* host, ENetEventType type, uint32_t sequence) {
    const auto start = std::chrono::steady_clock::now();
    ENetEvent event;
    while (peerBenchSecondsSince(start) < kPeerBenchStepLimitSeconds) {
        while (enet_host_service(host, &event, kPeerBenchWaitMilliseconds) > 0) {
            bool wanted = event.type == type;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                uint32_t got = 0;
                if (event.packet->dataLength == kPeerBenchSmallBytes) {
                    std::memcpy(&got, event.packet->data + 1, 4);
                }
                wanted = wanted && got == sequence;
                enet_packet_destroy(event.packet);
            }
            if (wanted) {
                return true;
            }
        }
    }
    return false;
}

template <typename Measure> PeerBenchRate peerBenchEnetWholeTurn(Measure measure) {
    PeerBenchAcceptor acceptor;
    PeerBenchRate rate;
    if (peerBenchStartAcceptor(peerBenchEnetServe, &acceptor)) {
        ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = acceptor.port;
        if (client != nullptr) {
            rate = measure(client, address);
            enet_host_destroy(client);
        }
    }
    peerBenchStopAcceptor(acceptor);
    return rate;
}

PeerBenchRate peerBenchEnetConnections() {
    return peerBenchEnetWholeTurn([](ENetHost* client, const ENetAddress& address) {
        PeerBenchRate rate;
        const auto start = std::chrono::steady_clock::now();
        double establishing = 0;
        for (uint32_t i = 0; i < kPeerBenchConnections; ++i) {
            const auto joinStart = std::chrono::steady_clock::now();
            ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
            if (peer == nullptr || !peerBenchEnetWait(client, ENET_EVENT_TYPE_CONNECT, 0)) {
                return rate;
            }
            establishing += peerBenchSecondsSince(joinStart);
            // The acknowledgement of the acceptor's answer leaves first: a disconnect drops what is queued.
            enet_host_flush(client);
            enet_peer_disconnect(peer, 0);
            if (!peerBenchEnetWait(client, ENET_EVENT_TYPE_DISCONNECT, 0)) {
                return rate;
            }
        }
        rate.perSecond = double(kPeerBenchConnections) / peerBenchSecondsSince(start);
        rate.establishedPerSecond = double(kPeerBenchConnections) / establishing;
        rate.complete = true;
        return rate;
    });
}

PeerBenchRate peerBenchEnetRoundTrips() {
    return peerBenchEnetWholeTurn([](ENetHost* client, const ENetAddress& address) {
        PeerBenchRate rate;
        ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
        if (peer == nullptr || !peerBenchEnetWait(client, ENET_EVENT_TYPE_CONNECT, 0)) {
            return rate;
        }
        uint8_t bytes[kPeerBenchSmallBytes] = {kPeerBenchEchoId};
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kPeerBenchRoundTrips; ++i) {
            std::memcpy(bytes + 1, &i, 4);
            enet_peer_send(peer, 0,
                           enet_packet_create(bytes, kPeerBenchSmallBytes, ENET_PACKET_FLAG_RELIABLE));
            if (!peerBenchEnetWait(client, ENET_EVENT_TYPE_RECEIVE, i)) {
                return rate;
            }
        }
        rate.perSecond = double(kPeerBenchRoundTrips) / peerBenchSecondsSince(start);
        rate.complete = true;
        enet_peer_disconnect_now(peer, 0);
        return rate;
    });
}
#else
// Without ENet only the engine's turns run.
PeerBenchRate peerBenchEnetConnections() {
    return PeerBenchRate();
}
PeerBenchRate peerBenchEnetRoundTrips() {
    return PeerBenchRate();
}
#endif

// Runs the engine's turn and ENet's, and reports both rates and their ratio under the name.
template <typename Engine, typename Enet>
void peerBenchCompareRates(benchmark::State& state, const char* name, Engine engineTurn, Enet enetTurn) {
    (void)enetTurn;
#if defined(VIREO_BENCH_ENET)
    enet_initialize();
#endif
    for (auto _ : state) {
        const PeerBenchRate engine = engineTurn();
        state.counters[std::string("engine_") + name + "_per_second"] = engine.perSecond;
        if (engine.establishedPerSecond > 0) {
            state.counters["engine_established_per_second"] = engine.establishedPerSecond;
        }
        state.counters["engine_refused_retries"] = double(engine.retries);
        if (!engine.complete) {
            state.SkipWithError("the engine's turn did not complete");
        }
#if defined(VIREO_BENCH_ENET)
        const PeerBenchRate enet = enetTurn();
        state.counters[std::string("enet_") + name + "_per_second"] = enet.perSecond;
        if (!enet.complete) {
            state.SkipWithError("ENet's turn did not complete");
        }
        state.counters["ratio_vs_enet"] = enet.perSecond > 0 ? engine.perSecond / enet.perSecond : 0.0;
        if (enet.establishedPerSecond > 0) {
            state.counters["enet_established_per_second"] = enet.establishedPerSecond;
            state.counters["ratio_vs_enet_established"] =
                engine.establishedPerSecond / enet.establishedPerSecond;
        }
#endif
    }
#if defined(VIREO_BENCH_ENET)
    enet_deinitialize();
#endif
}

void BM_PeerConnections(benchmark::State& state) {
    peerBenchCompareRates(state, "connections", peerBenchEngineConnections, peerBenchEnetConnections);
    state.SetLabel("reference: an ENet host; no aim, the wire format's four-message handshake bounds it");
}
BENCHMARK(BM_PeerConnections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerRoundTrips(benchmark::State& state) {
    peerBenchCompareRates(state, "round_trips", peerBenchEngineRoundTrips, peerBenchEnetRoundTrips);
    // The least the engine's round trips a second over ENet's aim at.
    state.counters["aim_at_least"] = 1.0;
    state.SetLabel("reference: an ENet host");
}
BENCHMARK(BM_PeerRoundTrips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
