#pragma once
// The link to an external remote debugging tool: messages about the SDK's objects, filtered by an event
// mask, framed as a kind byte, a 32-bit size of what follows and the body (machine byte order, no
// padding); and the tool's one-character commands read back by processInput.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerSocket.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

namespace debuggerconnection_detail {
// The connections of the process that have streams attached (a socket opened, or streams given); kept by
// the connections themselves.
inline std::atomic<uint32_t> g_connectionsWithStreams{0};
} // namespace debuggerconnection_detail

// False while no connection of the process has streams attached: then none is connected, and a report can
// be dropped before any look-up of the services or their connection.
inline bool anyDebuggerConnectionHasStreams() {
    return debuggerconnection_detail::g_connectionsWithStreams.load(std::memory_order_relaxed) != 0;
}

// The word sent first after connecting, raw in machine byte order: "VRDL".
inline constexpr uint32_t kRemoteDebuggerMagic = 0x4C445256;
// The bytes of a position the tool sends: three floats.
inline constexpr uint32_t kDebuggerPositionBytes = 12;

// Message kinds.
inline constexpr uint8_t kDebuggerCreateObject = 1;
inline constexpr uint8_t kDebuggerFrameMarker = 2;
inline constexpr uint8_t kDebuggerPairFirst = 3;
inline constexpr uint8_t kDebuggerPairSecond = 4;
inline constexpr uint8_t kDebuggerProperty = 5;
inline constexpr uint8_t kDebuggerLink = 7;
inline constexpr uint8_t kDebuggerObjectState = 8;
inline constexpr uint8_t kDebuggerStart = 9;
inline constexpr uint8_t kDebuggerEnumeration = 10;

// Property type codes.
inline constexpr uint8_t kDebuggerPropertyInt = 1;
inline constexpr uint8_t kDebuggerPropertyFloat = 2;
inline constexpr uint8_t kDebuggerPropertyVector3 = 3;
inline constexpr uint8_t kDebuggerPropertyQuaternion = 4;
inline constexpr uint8_t kDebuggerPropertyMatrix3x4 = 5;
inline constexpr uint8_t kDebuggerPropertyMatrix3x3 = 6;
inline constexpr uint8_t kDebuggerPropertyBlock = 7;
inline constexpr uint8_t kDebuggerPropertyText = 8;
inline constexpr uint8_t kDebuggerPropertyBool = 9;
inline constexpr uint8_t kDebuggerPropertyEnum = 10;

// The tool's commands.
inline constexpr uint8_t kDebuggerCommandPing = '*';     // answer one zero byte
inline constexpr uint8_t kDebuggerCommandRequest = '+';  // a value, then a position when it is not 0
inline constexpr uint8_t kDebuggerCommandPosition = ','; // a position

// h = sum of (1-based position x signed character), 32-bit wrap-around.
uint32_t hashDebuggerName(const char* name);

class RemoteDebuggerListener {
public:
    virtual ~RemoteDebuggerListener() = default;
    virtual void connected() = 0;
    virtual void maskAboutToChange(uint32_t oldMask, uint32_t newMask) = 0;
    virtual void maskChanged(uint32_t oldMask, uint32_t newMask) = 0;
    virtual void disconnected() = 0;
};

struct DebuggerEnumerationPair {
    uint32_t value;
    const char* text;
};

class RemoteDebuggerConnection {
public:
    RemoteDebuggerConnection();
    ~RemoteDebuggerConnection();
    RemoteDebuggerConnection(const RemoteDebuggerConnection&) = delete;
    RemoteDebuggerConnection& operator=(const RemoteDebuggerConnection&) = delete;

    // Disconnects, stores host, port and mask and opens the socket; when connected sends the magic word
    // and tells the listeners. False when the socket could not be opened.
    bool connect(const char* host, uint16_t port, uint32_t mask);
    void disconnect();
    // Inline: the object layer asks before every report it would send, and with no streams attached (no
    // debugger) the answer takes no call.
    bool isConnected() const {
        return (m_output != nullptr && m_output->isConnected()) ||
               (m_input != nullptr && m_input->isConnected());
    }
    void setEventMask(uint32_t mask);
    uint32_t getEventMask() const { return m_eventMask; }
    uint32_t getLastRequestValue() const { return m_lastRequestValue; }
    const Vector3& getLastPosition() const { return m_lastPosition; }
    void addListener(RemoteDebuggerListener* listener);
    void removeListener(RemoteDebuggerListener* listener);

    // Reads the tool's commands while whole ones are pending, polling the socket without waiting: a command
    // whose value has not all come yet stays for a later call. False when the tool went in the middle of a
    // value (the link is then closed, its framing being lost) or the answer to '*' could not be sent.
    bool processInput();
    // Sends what the output has buffered; false when there is no output or not all of it went.
    bool flushOutput();

    void sendCreateObject(uint32_t objectId, uint8_t type, const char* name, uint32_t mask);
    void sendFrameMarker(uint32_t value, uint32_t mask);
    // Kind kDebuggerPairFirst or kDebuggerPairSecond.
    void sendPair(uint8_t kind, uint32_t first, uint32_t second, uint32_t mask);
    void sendPropertyInt(uint32_t objectId, const int32_t* value, bool sendName, const char* name,
                         uint32_t mask);
    void sendPropertyFloat(uint32_t objectId, const float* value, bool sendName, const char* name,
                           uint32_t mask);
    void sendPropertyVector3(uint32_t objectId, const Vector3* value, bool sendName, const char* name,
                             uint32_t mask);
    void sendPropertyQuaternion(uint32_t objectId, const Quaternion* value, bool sendName, const char* name,
                                uint32_t mask);
    void sendPropertyMatrix3x4(uint32_t objectId, const Matrix3x4* value, bool sendName, const char* name,
                               uint32_t mask);
    void sendPropertyMatrix3x3(uint32_t objectId, const Matrix3x3* value, bool sendName, const char* name,
                               uint32_t mask);
    // block's first 32-bit word holds its total length, itself included.
    void sendPropertyBlock(uint32_t objectId, const void* block, bool sendName, const char* name,
                           uint32_t mask);
    void sendPropertyText(uint32_t objectId, const char* text, bool sendName, const char* name,
                          uint32_t mask);
    void sendPropertyBool(uint32_t objectId, const bool* value, bool sendName, const char* name,
                          uint32_t mask);
    void sendPropertyEnum(uint32_t objectId, const uint32_t* value, bool sendName, const char* name,
                          uint32_t mask);
    void sendLink(uint32_t a, uint32_t b, uint32_t c, const Vector3& first, const Vector3& second, uint32_t d,
                  uint32_t mask);
    // points holds p1 to p5.
    void sendObjectState(uint32_t objectId, uint32_t value, const Matrix3x4& pose, const Vector3* points,
                         uint32_t mask);
    void sendStart(uint32_t mask);
    void sendEnumeration(uint32_t objectId, const char* name, uint32_t count,
                         const DebuggerEnumerationPair* pairs, uint32_t mask);

    // Runs the link over other streams than its socket (a recorded session, a fuzzer's bytes).
    void attachStreams(DebuggerInput* input, DebuggerOutput* output);

private:
    // Every change of the two streams goes through here, so that the process-wide count stays right.
    void setStreams(DebuggerInput* input, DebuggerOutput* output);
    bool maySend(uint32_t mask) const;
    void beginMessage(uint8_t kind, uint32_t size);
    void putU32(uint32_t value);
    void putBytes(const void* data, uint32_t bytes);
    void putString(const char* text, uint32_t length);
    void sendPropertyPayload(uint32_t objectId, uint8_t type, const void* payload, uint32_t payloadBytes,
                             bool sendName, const char* name, uint32_t mask);
    bool readPosition();
    // The bytes of the command at the head of the input, its code included; 0 while too little of it is
    // there to tell.
    uint32_t pendingCommandBytes();

    RemoteDebuggerSocket m_socket;
    DebuggerOutput* m_output = nullptr;
    DebuggerInput* m_input = nullptr;
    uint32_t m_eventMask = 0xFFFFFFFFu;
    uint32_t m_lastRequestValue = 0;
    Vector3 m_lastPosition{0.0f, 0.0f, 0.0f};
    PointerArray m_listeners;
};

} // namespace vireo::physicssdk
