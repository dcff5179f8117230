#pragma once
// The growable arrays the scene keeps beside PointerArray (the SDK's array under the scene array tag:
// runs of 32-bit, float or 16-bit values and small plain records), and the scene's set of pair lists, each
// a list of two-word pairs that broadcastPair appends to all at once.

#include "physics-sdk/foundation/SdkArray.h"

#include <cstdint>

namespace vireo::physicssdk {

// Allocation tag of a scene array's storage and of a pair list record.
inline constexpr int32_t kPhysicsTagSceneArray = 289;
inline constexpr int32_t kPhysicsTagScenePairList = 290;

// The scene's arrays: the SDK array under the scene array tag, its storage at most 4 GiB.
template <typename T> using SceneArray = SdkArray<T, kPhysicsTagSceneArray, UINT32_MAX>;

// Two 32-bit words (ids, never pointers: the lists outlive no object they name).
struct ScenePair {
    uint32_t first;
    uint32_t second;
};
using ScenePairList = SceneArray<ScenePair>;

class ScenePairListSet {
public:
    ScenePairListSet() = default;
    ~ScenePairListSet() { destroyAll(); }
    ScenePairListSet(const ScenePairListSet&) = delete;
    ScenePairListSet& operator=(const ScenePairListSet&) = delete;

    // A new empty list, listed last; null when it cannot be allocated.
    ScenePairList* add();
    // The listed list is destroyed and the last list takes its place; nothing for one not listed.
    void remove(ScenePairList* list);
    void popBack();
    void destroyAll();
    // Appends the pair to every list; the number of lists.
    uint32_t broadcast(const ScenePair& pair);
    uint32_t size() const { return m_lists.size(); }
    ScenePairList* at(uint32_t index) const { return m_lists[index]; }

private:
    void destroyAt(uint32_t index);

    SceneArray<ScenePairList*> m_lists;
};

} // namespace vireo::physicssdk
