/*
 * Exchanges a small binary protocol with a debugging tool through an input and an output stream,
 * either the connection's own socket or streams attached from outside. Each outgoing message
 * passes the event mask check, then goes out as a kind byte, a 32-bit body size and the body.
 * Incoming commands are polled by processInput, which takes one only when all its bytes have
 * arrived and records the requested value and the last position. Streams are swapped through
 * setStreams alone, which keeps a global count of connections that have any. Listeners hear of
 * connecting, disconnecting and mask changes.
 */
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"

#include <cstring>

namespace vireo::physicssdk {

// Sums the characters, each times its position counted from 1, modulo 2^32. "ab" gives 97 + 2 * 98
// = 293, and so does "ca" with 99 + 2 * 97, so different names can share a hash.
uint32_t hashDebuggerName(const char* name) {
    uint32_t h = 0;
    if (name == nullptr) {
        return 0;
    }
    for (uint32_t i = 0; name[i] != '\0'; ++i) {
        // The explicit signed char gives the same hash whether plain char is signed or not: byte
        // 233 counts as -23.
        const int32_t c = static_cast<signed char>(name[i]);
        h += (i + 1) * static_cast<uint32_t>(c);
    }
    return h;
}

namespace {

uint32_t debuggerTextLength(const char* text) {
    return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0u;
}

} // namespace

RemoteDebuggerConnection::RemoteDebuggerConnection() = default;

RemoteDebuggerConnection::~RemoteDebuggerConnection() {
    // Flushing comes first, while the output is still attached and the socket open. Unlike
    // disconnect, this does not call the listeners.
    if (m_output != nullptr) {
        m_output->flush();
    }
    setStreams(nullptr, nullptr);
    m_socket.close();
    m_socket.releaseBuffer();
    m_listeners.release();
    m_socket.forgetPeer();
}

bool RemoteDebuggerConnection::connect(const char* host, uint16_t port, uint32_t mask) {
    // Ends an earlier session first, which calls disconnected() on the listeners even if nothing
    // was open.
    disconnect();
    m_eventMask = mask;
    const bool opened = m_socket.open(host, port);
    setStreams(&m_socket, &m_socket);
    if (!isConnected()) {
        return false;
    }
    // Written before the listeners run, so it precedes anything they send from connected().
    putU32(kRemoteDebuggerMagic);
    for (uint32_t i = 0; i < m_listeners.size(); ++i) {
        static_cast<RemoteDebuggerListener*>(m_listeners.at(i))->connected();
    }
    return opened;
}

void RemoteDebuggerConnection::disconnect() {
    // Listeners are told while the output is still attached, so what they send last is covered by
    // the flush below.
    for (uint32_t i = 0; i < m_listeners.size(); ++i) {
        static_cast<RemoteDebuggerListener*>(m_listeners.at(i))->disconnected();
    }
    if (m_output != nullptr) {
        m_output->flush();
    }
    m_socket.close();
    m_socket.forgetPeer();
    // Drops bytes left from this session so that they are not parsed as commands of the next one.
    m_socket.discardReceived();
    setStreams(nullptr, nullptr);
}

void RemoteDebuggerConnection::attachStreams(DebuggerInput* input, DebuggerOutput* output) {
    // Sends no opening word and calls no listener, unlike connect.
    setStreams(input, output);
}

void RemoteDebuggerConnection::setStreams(DebuggerInput* input, DebuggerOutput* output) {
    const bool had = m_input != nullptr || m_output != nullptr;
    const bool has = input != nullptr || output != nullptr;
    m_input = input;
    m_output = output;
    // The count moves only between no stream and at least one; replacing one stream by another
    // leaves it alone. Relaxed order suffices for the count itself but publishes no other data to
    // a thread that reads it.
    if (has && !had) {
        debuggerconnection_detail::g_connectionsWithStreams.fetch_add(1, std::memory_order_relaxed);
    } else if (had && !has) {
        debuggerconnection_detail::g_connectionsWithStreams.fetch_sub(1, std::memory_order_relaxed);
    }
}

void RemoteDebuggerConnection::setEventMask(uint32_t mask) {
    // During the first round maySend still tests the old mask, during the second the new one, so a
    // listener can send under either.
    const uint32_t old = m_eventMask;
    for (uint32_t i = 0; i < m_listeners.size(); ++i) {
        static_cast<RemoteDebuggerListener*>(m_listeners.at(i))->maskAboutToChange(old, mask);
    }
    m_eventMask = mask;
    for (uint32_t i = 0; i < m_listeners.size(); ++i) {
        static_cast<RemoteDebuggerListener*>(m_listeners.at(i))->maskChanged(old, mask);
    }
}

void RemoteDebuggerConnection::addListener(RemoteDebuggerListener* listener) {
    m_listeners.pushBack(listener);
}

void RemoteDebuggerConnection::removeListener(RemoteDebuggerListener* listener) {
    m_listeners.removeSwapLast(listener, nullptr);
}

// ---- input ----

bool RemoteDebuggerConnection::readPosition() {
    float xyz[3];
    if (!m_input->readFloats(xyz, 3)) {
        return false;
    }
    // Reached only after all three floats were read; a failed read leaves the last position as it
    // was.
    m_lastPosition = Vector3{xyz[0], xyz[1], xyz[2]};
    return true;
}

// Gives the full length of the next command, its own byte included, without consuming anything;
// the caller must have made sure of one byte. 0 means that a request's value has not arrived yet.
// Unknown commands count as 1 byte, so processInput drops them and moves on.
uint32_t RemoteDebuggerConnection::pendingCommandBytes() {
    uint8_t command = 0;
    m_input->peekByte(0, command);
    if (command == kDebuggerCommandPosition) {
        return 1 + kDebuggerPositionBytes;
    }
    if (command != kDebuggerCommandRequest) {
        return 1;
    }
    // The request's value tells whether a position follows it.
    uint32_t value = 0;
    if (!m_input->ensureAvailable(1 + 4, 0) || !m_input->peekU32(1, value)) {
        return 0;
    }
    return value == 0 ? 1 + 4 : 1 + 4 + kDebuggerPositionBytes;
}

bool RemoteDebuggerConnection::processInput() {
    while (isConnected() && m_input != nullptr && m_input->ensureAvailable(1, 0)) {
        // A command is taken only whole: the step polls once for the rest and never waits for the tool.
        const uint32_t bytes = pendingCommandBytes();
        if (bytes == 0 || !m_input->ensureAvailable(bytes, 0)) {
            if (m_input->isConnected()) {
                return true; // the rest comes with a later call
            }
            // The tool went in the middle of a value.
            m_socket.close();
            m_socket.discardReceived();
            // Only the input is detached. While an output remains, the connection still counts as
            // having streams.
            setStreams(nullptr, m_output);
            return false;
        }
        uint8_t command = 0;
        m_input->readByte(command);
        if (command == kDebuggerCommandPing) {
            if (m_output != nullptr) {
                const uint8_t zero = 0;
                m_output->write(&zero, 1);
                // Answering a ping ends the call, so commands queued behind it wait for the next
                // one.
                return m_output->flush();
            }
        } else if (command == kDebuggerCommandRequest) {
            uint32_t value = 0;
            m_input->readU32(value);
            m_lastRequestValue = value;
            // Has to agree with pendingCommandBytes, which counted position bytes only for a
            // non-zero value; otherwise the next command would be read from the wrong byte.
            if (value != 0) {
                readPosition();
            }
        } else if (command == kDebuggerCommandPosition) {
            readPosition();
        }
    }
    return true;
}

// ---- output ----

bool RemoteDebuggerConnection::flushOutput() {
    return m_output != nullptr && m_output->flush();
}

bool RemoteDebuggerConnection::maySend(uint32_t mask) const {
    // One shared bit is enough: mask 6 passes an event mask of 4, and mask 0 never passes. The put
    // helpers do not test the mask, so senders check here before writing their first byte.
    return isConnected() && (mask & m_eventMask) != 0 && m_output != nullptr;
}

void RemoteDebuggerConnection::putU32(uint32_t value) {
    if (m_output != nullptr) {
        // The four bytes go out in the host's own byte order.
        m_output->write(&value, 4);
    }
}

void RemoteDebuggerConnection::putBytes(const void* data, uint32_t bytes) {
    if (m_output != nullptr && bytes != 0) {
        m_output->write(data, bytes);
    }
}

// Writes the length and then the characters without a terminator. A length of 0 writes the length
// word alone, so text may then be null.
void RemoteDebuggerConnection::putString(const char* text, uint32_t length) {
    putU32(length);
    putBytes(text, length);
}

// size counts the body only, not these five bytes. It has to equal what the caller writes next, so
// a changed body needs a changed size.
void RemoteDebuggerConnection::beginMessage(uint8_t kind, uint32_t size) {
    putBytes(&kind, 1);
    putU32(size);
}

void RemoteDebuggerConnection::sendCreateObject(uint32_t objectId, uint8_t type, const char* name,
                                                uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    const uint32_t length = debuggerTextLength(name);
    // The 9 covers the type byte, the object id and the name's length word: 1 + 4 + 4.
    beginMessage(kDebuggerCreateObject, length + 9);
    putBytes(&type, 1);
    putU32(objectId);
    putString(name, length);
}

void RemoteDebuggerConnection::sendFrameMarker(uint32_t value, uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    beginMessage(kDebuggerFrameMarker, 4);
    putU32(value);
    // The tool's request is answered once the frame it asked for has been marked.
    if (m_lastRequestValue == value) {
        m_lastRequestValue = 0;
    }
}

void RemoteDebuggerConnection::sendPair(uint8_t kind, uint32_t first, uint32_t second, uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    beginMessage(kind, 8);
    putU32(first);
    putU32(second);
}

void RemoteDebuggerConnection::sendPropertyPayload(uint32_t objectId, uint8_t type, const void* payload,
                                                   uint32_t payloadBytes, bool sendName, const char* name,
                                                   uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    const uint32_t nameLength = sendName ? debuggerTextLength(name) : 0u;
    // The 13 covers object id 4, name hash 4, type 1 and the name's length word 4. An int property
    // with the sent name "mass" has a body of 4 + 4 + 13 = 21 bytes.
    beginMessage(kDebuggerProperty, nameLength + payloadBytes + 13);
    putU32(objectId);
    // The hash goes out even when the name is left out, which keeps the property identifiable; the
    // name field is then just a zero length.
    putU32(hashDebuggerName(name));
    putBytes(&type, 1);
    putBytes(payload, payloadBytes);
    putString(name, nameLength);
}

// Like the other fixed-size senders below, passes the value's bytes as they lie in memory together
// with their count, so value must point to at least that many.
void RemoteDebuggerConnection::sendPropertyInt(uint32_t objectId, const int32_t* value, bool sendName,
                                               const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyInt, value, 4, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyFloat(uint32_t objectId, const float* value, bool sendName,
                                                 const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyFloat, value, 4, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyVector3(uint32_t objectId, const Vector3* value, bool sendName,
                                                   const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyVector3, value, 12, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyQuaternion(uint32_t objectId, const Quaternion* value,
                                                      bool sendName, const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyQuaternion, value, 16, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyMatrix3x4(uint32_t objectId, const Matrix3x4* value, bool sendName,
                                                     const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyMatrix3x4, value, 48, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyMatrix3x3(uint32_t objectId, const Matrix3x3* value, bool sendName,
                                                     const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyMatrix3x3, value, 36, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyBlock(uint32_t objectId, const void* block, bool sendName,
                                                 const char* name, uint32_t mask) {
    uint32_t length = 0;
    if (block != nullptr) {
        // The block starts with its own length, and that length includes the length word, since
        // the payload is sent from the block's start: a 20-byte block begins with 20. A null block
        // sends an empty payload.
        std::memcpy(&length, block, 4);
    }
    sendPropertyPayload(objectId, kDebuggerPropertyBlock, block, length, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyText(uint32_t objectId, const char* text, bool sendName,
                                                const char* name, uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    const uint32_t textLength = debuggerTextLength(text);
    const uint32_t nameLength = sendName ? debuggerTextLength(name) : 0u;
    // The extra 4 is the text's own length word, which fixed-size payloads do not have. With text
    // "on" and no name sent the size is 0 + 4 + 2 + 13 = 19.
    beginMessage(kDebuggerProperty, nameLength + 4 + textLength + 13);
    putU32(objectId);
    putU32(hashDebuggerName(name));
    const uint8_t type = kDebuggerPropertyText;
    putBytes(&type, 1);
    putString(text, textLength);
    putString(name, nameLength);
}

void RemoteDebuggerConnection::sendPropertyBool(uint32_t objectId, const bool* value, bool sendName,
                                                const char* name, uint32_t mask) {
    // Read before the mask is tested, so value must be valid even when nothing gets sent. The copy
    // makes the payload exactly one byte, 0 or 1.
    const uint8_t byte = *value ? 1 : 0;
    sendPropertyPayload(objectId, kDebuggerPropertyBool, &byte, 1, sendName, name, mask);
}

void RemoteDebuggerConnection::sendPropertyEnum(uint32_t objectId, const uint32_t* value, bool sendName,
                                                const char* name, uint32_t mask) {
    sendPropertyPayload(objectId, kDebuggerPropertyEnum, value, 4, sendName, name, mask);
}

void RemoteDebuggerConnection::sendLink(uint32_t a, uint32_t b, uint32_t c, const Vector3& first,
                                        const Vector3& second, uint32_t d, uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    // Four 32-bit words and two vectors of 12 bytes: 16 + 24 = 40.
    beginMessage(kDebuggerLink, 40);
    putU32(a);
    putU32(b);
    putU32(c);
    putBytes(&first, 12);
    putBytes(&second, 12);
    putU32(d);
}

void RemoteDebuggerConnection::sendObjectState(uint32_t objectId, uint32_t value, const Matrix3x4& pose,
                                               const Vector3* points, uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    // The body is 4 + 4 + 36 + 12 + 60 = 116 bytes. The last part is fixed, so points must hold 60
    // bytes, five vectors of 12.
    beginMessage(kDebuggerObjectState, 116);
    putU32(objectId);
    putU32(value);
    putBytes(&pose.rotation, 36);
    putBytes(&pose.translation, 12);
    putBytes(points, 60);
}

void RemoteDebuggerConnection::sendStart(uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    beginMessage(kDebuggerStart, 4);
    putU32(1);
}

void RemoteDebuggerConnection::sendEnumeration(uint32_t objectId, const char* name, uint32_t count,
                                               const DebuggerEnumerationPair* pairs, uint32_t mask) {
    if (!maySend(mask)) {
        return;
    }
    // 12 bytes for the id, the hash and the count, then 8 per pair for its value and text length;
    // the loop adds the characters. Two pairs with the texts "on" and "off" give 12 + 16 + 5 = 33.
    uint32_t size = 12 + 8 * count;
    for (uint32_t i = 0; i < count; ++i) {
        size += debuggerTextLength(pairs[i].text);
    }
    beginMessage(kDebuggerEnumeration, size);
    putU32(objectId);
    putU32(hashDebuggerName(name));
    putU32(count);
    for (uint32_t i = 0; i < count; ++i) {
        putU32(pairs[i].value);
        putString(pairs[i].text, debuggerTextLength(pairs[i].text));
    }
}

} // namespace vireo::physicssdk
