#pragma once
// The audio engine's thin layer over the operating system's TCP sockets: start and stop of the layer,
// a connect whose time-out also bounds the host-name look-up, a non-blocking listening socket, accept,
// close, send-all, receive-exactly and read-line. Every call answers an engine result code.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

constexpr AudioEngineResult kAudioResultConnectFailed = 50;
constexpr AudioEngineResult kAudioResultSocketError = 51;
constexpr AudioEngineResult kAudioResultLookupTimedOut = 52;
constexpr AudioEngineResult kAudioResultWouldBlock = 53;

using AudioSocket = int32_t;
constexpr AudioSocket kAudioInvalidSocket = -1;
// Bounds a connect, host-name look-up included.
constexpr uint32_t kAudioNetworkTimeoutMs = 10000;
// IPv4 addresses (host order) a listening socket binds: this machine only, or every interface.
constexpr uint32_t kAudioNetworkLoopbackAddress = 0x7F000001;
constexpr uint32_t kAudioNetworkAnyAddress = 0;

namespace AudioNetwork {

// A start while the layer runs does nothing; a stop takes it down (host-name look-ups then answer 79).
AudioEngineResult startNetwork();
AudioEngineResult stopNetwork();
bool networkStarted();

// A blocking TCP socket connected to host (a dotted address, or a name looked up under the resolver
// lock) within the network time-out: 43 when no socket can be made, 52 when the look-up outlasts the
// time-out, 50 when the name is unknown or the connection fails or times out (the out socket is then
// invalid).
AudioEngineResult connectSocket(const char* host, uint16_t port, AudioSocket* out);
// Non-blocking, bound to the address (host order; the loopback address unless asked otherwise) on the
// port, backlog 3: 43 without a socket, else 51.
AudioEngineResult listenSocket(uint16_t port, AudioSocket* out,
                               uint32_t address = kAudioNetworkLoopbackAddress);
// The port a socket is bound to (0 when unknown); a listening socket on port 0 has one the system chose.
uint16_t socketPort(AudioSocket socket);
// 53 when no connection waits, 51 for another failure or the invalid socket.
AudioEngineResult acceptSocket(AudioSocket listening, AudioSocket* out);
AudioEngineResult closeSocket(AudioSocket socket);
// Sends until every byte went (sent counts them): 53 when the socket would block, 51 on failure.
AudioEngineResult sendAll(AudioSocket socket, const void* data, uint32_t length, uint32_t* sent);
// Receives exactly length bytes: 22 when the peer closes first (received holds what came), 53 when the
// socket would block, 51 on failure, 37 for a null buffer or zero length.
AudioEngineResult receiveExactly(AudioSocket socket, void* buffer, uint32_t length, uint32_t* received);
// One line without its carriage return and line feed, cut to capacity - 1 characters (the character that
// reached the capacity is consumed): 53 when the socket would block first (the buffer holds what came,
// unterminated), 37 for capacity 0, 51 for the invalid socket.
AudioEngineResult readLine(AudioSocket socket, char* buffer, uint32_t capacity);

} // namespace AudioNetwork

} // namespace vireo
