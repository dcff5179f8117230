#pragma once
// The remote debugger link's transport: a TCP client over BSD sockets with a buffered input part and an
// output buffer of 32 KiB. Reads never block without bound: the input part waits for bytes with a time-out
// (0 polls), so an idle tool cannot stall the thread that steps the SDK.

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// A text with a 16-byte inline buffer that moves to a zero-filled heap block of 2n + 1 bytes (from the
// engine's allocator) when a longer text is assigned.
class DebuggerString {
public:
    DebuggerString() { m_inline[0] = '\0'; }
    ~DebuggerString();
    DebuggerString(const DebuggerString&) = delete;
    DebuggerString& operator=(const DebuggerString&) = delete;

    void assign(const char* text);
    const char* c_str() const { return m_heap != nullptr ? m_heap : m_inline; }
    uint32_t length() const { return m_length; }
    uint32_t capacity() const { return m_capacity; }

private:
    char m_inline[16];
    char* m_heap = nullptr;
    uint32_t m_capacity = 15;
    uint32_t m_length = 0;
};

inline constexpr uint32_t kRemoteDebuggerBufferSize = 32768;

// Where the connection writes its messages.
class DebuggerOutput {
public:
    virtual ~DebuggerOutput() = default;
    virtual bool isConnected() const = 0;
    // Buffers the bytes, flushing whenever the buffer fills; the bytes accepted (fewer after a failed flush).
    virtual uint32_t write(const void* source, uint32_t bytes) = 0;
    // Sends everything buffered; true when all of it went.
    virtual bool flush() = 0;
};

// The buffered input part: bytes are made available from a source and consumed in order.
class DebuggerInput {
public:
    DebuggerInput() = default;
    virtual ~DebuggerInput();
    DebuggerInput(const DebuggerInput&) = delete;
    DebuggerInput& operator=(const DebuggerInput&) = delete;

    virtual bool isConnected() const = 0;
    // True when n unread bytes are available, receiving for at most timeoutMs milliseconds (0: one poll).
    bool ensureAvailable(uint32_t n, int32_t timeoutMs);
    uint32_t available() const { return m_valid - m_readPosition; }
    // Consumers; each needs its bytes available (false otherwise, nothing consumed).
    bool readByte(uint8_t& out);
    bool readU32(uint32_t& out);
    bool readFloats(float* out, uint32_t count);
    // The byte or word at offset past the read position, nothing consumed; false when not yet there.
    bool peekByte(uint32_t offset, uint8_t& out) const;
    bool peekU32(uint32_t offset, uint32_t& out) const;
    // Frees an owned buffer.
    void releaseBuffer();
    // Forgets every byte received and not read (the buffer is kept): a new connection starts clean.
    void discardReceived() { m_readPosition = m_valid = 0; }

protected:
    // Receives up to maximum bytes, waiting at most timeoutMs; the count, 0 when nothing came in time, -1
    // when the source has gone (it is then no longer connected).
    virtual int32_t receive(void* destination, uint32_t maximum, int32_t timeoutMs) = 0;

private:
    bool makeRoom(uint32_t n);

    bool m_notOwned = false;
    uint32_t m_capacity = 0;
    uint32_t m_readPosition = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_valid = 0;
};

class RemoteDebuggerSocket final : public DebuggerInput, public DebuggerOutput {
public:
    RemoteDebuggerSocket();
    ~RemoteDebuggerSocket() override;

    bool isConnected() const override { return m_connected; }
    // Resolves host (by name, else as a dotted address), connects over TCP and switches the socket to
    // non-blocking mode. False, with no socket left, when resolution or connection fails.
    bool open(const char* host, uint16_t port);
    void close();
    uint32_t write(const void* source, uint32_t bytes) override;
    bool flush() override;
    // Forgets the host and port (after a failed flush and at disconnection).
    void forgetPeer();
    const char* host() const { return m_host.c_str(); }
    uint16_t port() const { return m_port; }

protected:
    int32_t receive(void* destination, uint32_t maximum, int32_t timeoutMs) override;

private:
    int32_t sendSome(const uint8_t* source, uint32_t bytes);

    uint32_t m_fill = 0;
    uint8_t m_output[kRemoteDebuggerBufferSize];
    DebuggerString m_host;
    uint16_t m_port = 0;
    int m_socket = -1;
    bool m_connected = false;
};

} // namespace vireo::physicssdk
