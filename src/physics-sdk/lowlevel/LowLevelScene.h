#pragma once
// The low-level layer's world as far as its scene table needs it: its slot, its name and its creation and
// release. The pools, broad phase, dynamics and step state that a scene owns come with the step code.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo {

class BroadPhase;
class DynamicsWorld;

class LowLevelScene {
public:
    LowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag, uint32_t dynamicsArgument0,
                  uint32_t dynamicsArgument1);
    LowLevelScene(const LowLevelScene&) = delete;
    LowLevelScene& operator=(const LowLevelScene&) = delete;

    // Runs the destructor and gives the memory back through lowLevelFree; true.
    bool release();

    // The scene's type-1 handle: its slot times 0x4000001 plus 0x100000.
    LowLevelHandle handle() const { return makeLowLevelSceneHandle(m_slot); }
    uint32_t slot() const { return m_slot; }
    uint32_t broadPhaseKind() const { return m_broadPhaseKind; }
    uint8_t flag() const { return m_flag; }
    // The broad phase of the scene's kind (0 sweep-and-prune, 1 grid), made with the scene; null for another
    // kind.
    BroadPhase* broadPhase() const { return m_broadPhase; }
    DynamicsWorld* dynamics() const { return m_dynamics; }
    // Broad-phase proxies whose bounds changed since the last broad-phase update; the broad phase clears it.
    BitSet& dirtyProxies() { return m_dirtyProxies; }
    // Whether a broad phase's removal also drops every pair of the removed proxies at once (a broad phase
    // relies on it: a pair left behind would name a box that is reused).
    bool purgesRemovedPairs() const { return m_purgeRemovedPairs; }

private:
    ~LowLevelScene();

    uint32_t m_slot;
    uint32_t m_broadPhaseKind;
    uint8_t m_flag;
    BitSet m_dirtyProxies;
    BroadPhase* m_broadPhase = nullptr;
    DynamicsWorld* m_dynamics = nullptr;
    bool m_purgeRemovedPairs = true;
};

// Allocates the scene through lowLevelAllocate and constructs it for the slot; null when the allocation
// fails. The two dynamics arguments are kept for the scene's dynamics world.
LowLevelScene* createLowLevelScene(uint32_t slot, uint32_t broadPhaseKind, uint8_t flag,
                                   uint32_t dynamicsArgument0, uint32_t dynamicsArgument1);

} // namespace vireo
