#pragma once
// The engine's own network messages, whose ids lie above the peer library's, and the readers of those
// whose fields come from outside: each checks every field and count against the bits present.

#include "network/ReplicaId.h"
#include "network/peer/BitStream.h"
#include "network/peer/NetAddress.h"

#include <cstdint>

namespace vireo {

inline constexpr uint8_t kEngineMsgStateUpdate = 127;
inline constexpr uint8_t kEngineMsgStateInitial = 128;
inline constexpr uint8_t kEngineMsgWelcome = 129;
inline constexpr uint8_t kEngineMsgRemoveBufferedCalls = 130;
inline constexpr uint8_t kEngineMsgHello = 131;
inline constexpr uint8_t kEngineMsgRelayConnect = 132;
inline constexpr uint8_t kEngineMsgRelayToServer = 133;
inline constexpr uint8_t kEngineMsgRelayToClient = 134;
inline constexpr uint8_t kEngineMsgRelayed = 135;
inline constexpr uint8_t kEngineMsgRelayRegister = 136;

// A relayed message: its id, the 48-bit address of the process that sent it to the relay server, then
// the message, whose own id follows its time stamp when it has one.
inline constexpr uint32_t kRelayedInnerOffset = 7;
inline constexpr uint32_t kRelayedStampedInnerOffset = 16;

inline void writeEngineMessageId(BitStream& stream, uint8_t id) {
    stream.appendBits(&id, 8, true);
}

struct WelcomeMessage {
    uint32_t serverPlayerId = 0;
    uint32_t ownPlayerId = 0;
    uint32_t batchSize = 0;
    uint32_t batchCount = 0;
    const char* error = nullptr; // why the message was refused
};
// Reads the welcome up to its batch numbers (left for the caller to read: all of them are present).
// False, with the reason in error, for a cut message, a batch size of 0 or beyond the replica numbers,
// or a count above kMostWelcomeBatches or above what the message carries.
bool readWelcomeMessage(BitStream& stream, WelcomeMessage& out);

struct RelayedHeader {
    NetAddress origin;
    uint32_t innerOffset = 0;   // where the relayed message starts
    uint32_t innerIdOffset = 0; // where its id is (after a time stamp)
    uint8_t innerId = 0;
};
// False when the message is too short for the address and the inner id it must carry.
bool readRelayedHeader(const uint8_t* data, uint32_t length, RelayedHeader& out);

struct RemoveBufferedCallsMessage {
    uint32_t playerId = 0;
    ReplicaId replicaId;
    uint32_t groupMask = 0;
};
bool readRemoveBufferedCallsMessage(BitStream& stream, RemoveBufferedCallsMessage& out);

// The spawn payload up to its replica ids; the ids follow, count of them, each in the compact form.
struct SpawnHeader {
    uint32_t group = 0;
    uint32_t assetId[4] = {};
    uint8_t componentIndex = 0;
    float position[3] = {};
    float rotation[4] = {};
    uint32_t idCount = 0;
};
inline constexpr uint8_t kSpawnWholeEntity = 255;
// The most replica ids one spawn may carry; a count above it, or above what the payload could hold at
// 16 bits an id, refuses the spawn.
inline constexpr uint32_t kMostSpawnReplicaIds = 4096;
bool readSpawnHeader(BitStream& stream, SpawnHeader& out);
// The replica id and the 3-bit mode that start a script call's parameters.
bool readScriptCallHeader(BitStream& stream, ReplicaId& id, uint32_t& mode);

} // namespace vireo
