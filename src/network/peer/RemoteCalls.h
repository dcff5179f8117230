#pragma once
// Remote procedure calls of the peer: the registry of callable names (one per peer), the map of the names a
// remote peer gave indices (one per connection), what a called function receives, and the directory that
// resolves the target object of member calls.
#include "network/peer/BitStream.h"
#include "network/peer/NetAddress.h"
#include "network/peer/PeerContainers.h"

#include <cstdint>

namespace vireo {

class UdpPeer;

// The index that names no entry.
inline constexpr uint8_t kNoRemoteIndex = 255;
// Names of 257 characters or more are refused by the caller; the receiver decodes at most 256.
inline constexpr uint32_t kRemoteNameCapacity = 256;

struct CallArguments {
    const uint8_t* input = nullptr;
    uint32_t inputBits = 0;
    NetAddress sender;
    uint64_t timeStamp = 0; // 0 when the call carried none
    BitStream* reply = nullptr;
    UdpPeer* peer = nullptr;
};

using RemoteFunction = void (*)(CallArguments* arguments);
using RemoteMethod = void (*)(void* object, CallArguments* arguments);

struct RemoteFunctionEntry {
    char* name = nullptr;
    void* function = nullptr;
    bool isMember = false;
};

class RemoteFunctionRegistry {
public:
    RemoteFunctionRegistry() = default;
    ~RemoteFunctionRegistry() { clear(); }
    RemoteFunctionRegistry(const RemoteFunctionRegistry&) = delete;
    RemoteFunctionRegistry& operator=(const RemoteFunctionRegistry&) = delete;

    // The index of a registered name; else the first empty slot or a new one; kNoRemoteIndex when all 255
    // are taken.
    uint8_t add(const char* name, void* function, bool isMember);
    void remove(const char* name);
    uint8_t find(const char* name) const;
    const RemoteFunctionEntry* get(uint8_t index) const;
    void clear();

private:
    NetList<RemoteFunctionEntry> m_entries;
};

// Names to the indices the remote peer uses for them.
class RemoteNameMap {
public:
    RemoteNameMap() = default;
    ~RemoteNameMap() { clear(); }
    RemoteNameMap(const RemoteNameMap&) = delete;
    RemoteNameMap& operator=(const RemoteNameMap&) = delete;

    void set(const char* name, uint8_t index);
    uint8_t find(const char* name) const;
    // The name at the index, or null.
    const char* nameAt(uint8_t index) const;
    void clear();

private:
    NetList<char*> m_names;
};

// Objects keyed by their network header, for member calls. A found entry with a replacement gives that.
class NetworkObjectDirectory {
public:
    void add(const NetMessageHeader& key, void* object, void* replacement = nullptr);
    void remove(const NetMessageHeader& key);
    void* find(const NetMessageHeader& key) const;

private:
    struct Entry {
        NetMessageHeader key;
        void* object = nullptr;
        void* replacement = nullptr;
    };
    // Sorted by key.
    uint32_t lowerBound(const NetMessageHeader& key) const;
    NetList<Entry> m_entries;
};

} // namespace vireo
