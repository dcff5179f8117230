#pragma once
// The peer library's only road to the network: UDP sockets with a fixed set of options, single datagrams
// sent and received with a time stamp (one at a time, or what waits on a socket in one batch), small
// questions about the host, the wake-up an update thread waits on together with its sockets, and a
// receive thread that moves every datagram arriving on a socket into a queue. Failures are results (-1, null,
// 0 or the unassigned address) with a diagnostic line on the standard output where said; nothing throws.
#include "network/peer/NetAddress.h"
#include "network/peer/PeerContainers.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class ManualResetEvent;

inline constexpr int kNoSocket = -1;
// The largest datagram one receive accepts; a longer one is lost.
inline constexpr uint32_t kMaxDatagramBytes = 1492;
// The socket errors that callers test, with the values peers of this protocol know them by.
inline constexpr int kSocketErrorMessageTooLong = 10040;
inline constexpr int kSocketErrorAddressInUse = 10048;

// One received datagram, allocated by the receive thread and freed by the peer's update loop.
struct ReceivedDatagram {
    uint8_t data[kMaxDatagramBytes];
    int32_t byteCount = 0;
    NetAddress sender;
    uint64_t timeMicroseconds = 0;
    int socket = kNoSocket;
};

namespace UdpSocket {

// An IPv4 datagram socket with the options, bound to the port on the host address (any interface for null
// or empty text). With retry, an address in use is tried once more after 100 ms. -1 on failure; a
// failure other than a first address-in-use without retry writes a diagnostic line.
int createAndBind(uint16_t port, const char* hostAddress, bool retry);
// Receive buffer 256 KB, linger off, send buffer 16 KB, broadcast on; results not checked.
void applyOptions(int socket);
// True when a plain socket cannot be made or bound to the port.
bool isPortInUse(uint16_t port, const char* hostAddress);
void setDoNotFragment(int socket, bool on);
// The dotted text of the name's first IPv4 address in storage the next call overwrites, or null.
const char* resolveHostName(const char* name);
// One blocking receive of at most kMaxDatagramBytes; byteCount gets the count (-1 for an error or a longer
// datagram), and for a count of at least 1 the time and the sender.
void receiveFrom(int socket, uint8_t* data, int32_t* byteCount, NetAddress* sender, uint64_t* time);
// One datagram; repeated while the system sends 0 bytes; a negative result writes a diagnostic line.
int sendToRaw(int socket, const uint8_t* data, uint32_t length, uint32_t addressWord, uint16_t port);
// -1 for no socket; 0 on success, else the socket error (kSocketErrorMessageTooLong for a datagram that
// is too long).
int sendTo(int socket, const uint8_t* data, uint32_t length, uint32_t addressWord, uint16_t port);
// Several datagrams to one address in order, in one system call where the system allows; each is sent
// as sendTo would (a failed one writes the diagnostic line and the others still go). The number sent.
uint32_t sendBatch(int socket, const uint8_t* const* datagrams, const uint32_t* lengths, uint32_t count,
                   uint32_t addressWord, uint16_t port);
int sendToText(int socket, const uint8_t* data, uint32_t length, const char* dottedAddress, uint16_t port);
// Sends with the time-to-live and puts the socket's own back, whatever the send did.
int sendToWithTtl(int socket, const uint8_t* data, uint32_t length, const char* dottedAddress, uint16_t port,
                  int ttl);
// The first 10 IPv4 addresses of this host: texts of 16 characters and words; unused texts start with NUL.
void getLocalAddresses(char texts[10][16], uint32_t words[10]);
uint16_t getBoundPort(int socket);
NetAddress getBoundAddress(int socket);
// Takes the datagrams that wait on the socket, at most capacity, without blocking: one system call for the
// batch. Each record gets the count, the sender, the time right after the call and the socket; a longer
// datagram than kMaxDatagramBytes, or an empty one, is consumed and not returned. The number filled.
uint32_t receiveWaiting(int socket, ReceivedDatagram* out, uint32_t capacity);
// Makes a receive blocked on the socket return (the receive thread's end), then the socket may be closed.
void wakeReceiver(int socket);
void close(int socket);

} // namespace UdpSocket

// The update thread's wake-up: set by any thread (a send, a command, a shutdown), it ends the thread's wait
// on its sockets at once. The setter makes a system call only while the waiter sleeps.
class SocketWakeEvent {
public:
    SocketWakeEvent();
    ~SocketWakeEvent();
    SocketWakeEvent(const SocketWakeEvent&) = delete;
    SocketWakeEvent& operator=(const SocketWakeEvent&) = delete;

    void set();
    void reset() { m_set.store(false, std::memory_order_seq_cst); }
    bool isSet() const { return m_set.load(std::memory_order_acquire); }
    // One waiter at a time: returns when the event is set, a datagram waits on one of the sockets, or the
    // time (microseconds) passed. True unless the time passed with neither.
    bool waitWithSockets(const int* sockets, uint32_t socketCount, uint64_t microseconds);

private:
    std::atomic<bool> m_set{false};
    std::atomic<bool> m_sleeping{false};
    int m_handle = -1;
};

// A source of datagrams in place of the sockets (a relay, or a harness that feeds recorded traffic): a peer
// with one installed asks it for one datagram at the start of every update cycle.
class PeerSocketOverride {
public:
    virtual ~PeerSocketOverride() = default;
    // Fills the datagram (data, byteCount of at least 1, sender, time and the socket it counts as arriving
    // on) and returns true, or returns false when none waits. Called on the peer's update thread.
    virtual bool receiveDatagram(ReceivedDatagram& out) = 0;
};

// What a receive thread shares with its peer: the datagram store and queue, the wake-up event and flags.
struct PeerReceiveContext {
    int socket = kNoSocket;
    LockedQueue<ReceivedDatagram>* received = nullptr;
    ManualResetEvent* wakeUp = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool>* endThreads = nullptr;
};

// Thread entry (a core Thread): receives until the end flag is set, queueing every datagram of at least one
// byte and signalling the wake-up event. The starter waits for `running`; the stopper sets the end flag and
// calls UdpSocket::wakeReceiver.
uint32_t peerReceiveThreadMain(void* context);

} // namespace vireo
