#pragma once
// The profiling connection: one process-wide server listening on a TCP port (on when a system is
// initialised with profiling). Every 50 ms of updates it accepts a waiting client, lets its data modules
// produce packets (broadcast to every client subscribed to their kind), reads the clients' subscription
// requests and sends what is queued without blocking. A client that sends malformed requests, stalls
// inside a request or goes away is dropped; the engine never waits on it for long.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/AudioSockets.h"

#include <cstdint>

namespace vireo {

class AudioProfileServer;
struct AudioCriticalSection;
struct AudioMemoryUsage;

constexpr uint16_t kAudioProfileDefaultPort = 9264;
constexpr uint32_t kAudioProfileUpdateMs = 50;
constexpr int32_t kAudioProfileSlotCount = 32;
constexpr uint8_t kAudioProfileFreeSlot = 255;
constexpr uint32_t kAudioProfileClientClosed = 0x1;
// Requests longer than this are malformed (a subscription is 6 bytes of body).
constexpr uint32_t kAudioProfileMaxRequest = 1024;
// How long a request that has begun may take to arrive in full before its client is dropped.
constexpr uint32_t kAudioProfileRequestWaitMs = 100;
// What one client's requests may take of one server pass (which runs inside the system update): at most
// this many requests, and this long waiting for the rest of begun ones in all (past it the client is
// dropped). Requests beyond the count wait for the next pass.
constexpr int32_t kAudioProfileRequestsPerPass = 32;
constexpr uint32_t kAudioProfileClientHoldMs = 100;
// Memory report category of the server and its modules.
constexpr uint32_t kAudioMemoryCategoryProfiler = 0x10000;

// Every packet and request starts with this header (little-endian); a module's payload follows it.
struct AudioProfilePacket {
    uint32_t size = 0; // header included
    uint32_t time = 0; // milliseconds since the server started (set by broadcast)
    uint8_t kind = 0;
    uint8_t subKind = 0;
    uint8_t version = 0;
    uint8_t reserved = 0;
};
static_assert(sizeof(AudioProfilePacket) == 12, "the packet header is 12 bytes on the wire");

// A request header whose kind and sub-kind bytes (its flag bytes) are both 0 carries a subscription.
constexpr uint32_t kAudioProfileSubscriptionBody = 6; // kind byte, sub-kind byte, u32 interval

class AudioProfileModule {
public:
    AudioProfileModule() { node.owner = this; }
    virtual ~AudioProfileModule() = default;
    AudioProfileModule(const AudioProfileModule&) = delete;
    AudioProfileModule& operator=(const AudioProfileModule&) = delete;

    virtual AudioEngineResult init() { return kAudioResultOk; }
    // Frees the module (it is out of the server's ring by then).
    virtual AudioEngineResult release();
    virtual AudioEngineResult update(AudioProfileServer* server, uint32_t elapsedMs) = 0;
    virtual void reportMemory(AudioMemoryUsage*) {}

    AudioEngineListNode node;
    // Milliseconds between two updates (0: every server update).
    uint32_t interval = 0;
    uint32_t accumulated = 0;
};

struct AudioProfileSlot {
    uint8_t kind = kAudioProfileFreeSlot;
    uint8_t subKind = 0;
    uint32_t interval = 0;
    uint32_t lastTime = 0;
    uint32_t capacity = 0;
    uint8_t* buffer = nullptr;
    uint32_t filled = 0;
    uint32_t sent = 0;
};

class AudioProfileClient {
public:
    explicit AudioProfileClient(AudioSocket connection) : socket(connection) { node.owner = this; }
    ~AudioProfileClient();
    AudioProfileClient(const AudioProfileClient&) = delete;
    AudioProfileClient& operator=(const AudioProfileClient&) = delete;

    // Appends the packet to the slot subscribed to its kind when that slot has nothing left to send and
    // its interval has passed; otherwise drops it (0). 43 when the slot's buffer cannot grow.
    AudioEngineResult queuePacket(const AudioProfilePacket* packet);
    // Reads the complete requests waiting, at most kAudioProfileRequestsPerPass of them; a malformed,
    // stalled or broken one closes the client, as does waiting longer than kAudioProfileClientHoldMs.
    AudioEngineResult receive();
    // One non-blocking send per slot with bytes queued, from the send cursor on; what the socket does not
    // take stays queued for the next pass.
    AudioEngineResult send();
    bool closed() const { return (stateFlags & kAudioProfileClientClosed) != 0; }

    AudioEngineListNode node;
    uint32_t stateFlags = 0;
    AudioSocket socket = kAudioInvalidSocket;
    int32_t sendCursor = 0;
    AudioProfileSlot slots[kAudioProfileSlotCount];

private:
    // 0 with the bytes, 53 when none waited (only when idle is allowed), else the client is closed (22).
    // The waits count in heldMs.
    AudioEngineResult receivePart(void* buffer, uint32_t length, bool idleAllowed, uint32_t* heldMs);
    void subscribe(uint8_t kind, uint8_t subKind, uint32_t interval);
};

class AudioProfileServer {
public:
    using Clock = uint32_t (*)();

    AudioProfileServer();
    ~AudioProfileServer();
    AudioProfileServer(const AudioProfileServer&) = delete;
    AudioProfileServer& operator=(const AudioProfileServer&) = delete;

    // Closes the listening socket, releases the clients and modules, the lock and the network layer.
    AudioEngineResult release();
    void addModule(AudioProfileModule* module);
    // Stamps the packet with the time since the start and queues it to every client: 53 when no client is
    // connected, else the first failure.
    AudioEngineResult broadcast(AudioProfilePacket* packet);
    AudioEngineResult update(uint32_t time, uint32_t elapsedMs);
    void reportMemory(AudioMemoryUsage* report);
    // The port the server listens on.
    uint16_t port() const { return AudioNetwork::socketPort(listenSocket); }
    int32_t clientCount() const { return audioListCount(clients); }
    uint32_t now() const;

    AudioSocket listenSocket = kAudioInvalidSocket;
    AudioEngineListNode clients;
    AudioEngineListNode modules;
    AudioCriticalSection* lock = nullptr;
    uint32_t elapsed = kAudioProfileUpdateMs;
    uint32_t startTime = 0;
    // The millisecond clock (the platform's unless a test gives its own).
    Clock clock = nullptr;

private:
    AudioEngineResult acceptClient();
    AudioEngineResult updateModules(uint32_t elapsedMs);
    AudioEngineResult serveClients();
    void dropClosedClients();
};

// Starts the process-wide server on the port (0: the default port) and address (host order; the system's
// setting, the loopback address unless it asks for another): nothing when one runs; 43 without memory,
// else the socket layer's code.
AudioEngineResult startProfileServer(uint16_t port, uint32_t address = kAudioNetworkLoopbackAddress);
AudioEngineResult stopProfileServer();
// 79 when no server runs.
AudioEngineResult updateProfileServer(uint32_t time, uint32_t elapsedMs);
AudioProfileServer* audioProfileServer();

} // namespace vireo
