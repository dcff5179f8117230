#pragma once
// The standalone sweep-and-prune broad phase: a thin shell around one sweep-and-prune core whose proxies
// are the scene's proxies. With the scene's tasks going to two or more threads, a large update's moves run
// as tasks on them (SapCore's split update), with the same results as on one thread.

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/SapCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class SapBroadPhase;

class SapProxy final : public BroadPhaseProxy {
public:
    SapProxy(SapBroadPhase* owner, uint32_t index) : owner(owner), index(index) {}
    uint32_t poolIndex() const { return index; }

    LowLevelHandle handle() const override;
    bool setCentre(const float (&value)[3]) override;
    bool setExtents(const float (&value)[3]) override;
    bool setCentreAndExtents(const float (&centreValue)[3], const float (&extentsValue)[3]) override;
    const float* centre() const override { return centreValues; }
    const float* extents() const override { return extentsValues; }
    uint32_t kind() const override { return shape != nullptr ? kProxyKindShape : kProxyKindExplicit; }
    uint32_t userData() const override { return user; }

    SapBroadPhase* owner;
    uint32_t index;
    uint32_t boxIndex = 0;
    CollisionObject* shape = nullptr; // kind 3: the collision object whose world bounds it takes
    uint32_t group = 0;
    uint32_t user = 0;
    float centreValues[3] = {0, 0, 0};
    float extentsValues[3] = {0, 0, 0};
};

class SapBroadPhase final : public BroadPhase {
public:
    explicit SapBroadPhase(LowLevelScene* scene);
    ~SapBroadPhase();

    void destroy() override;
    BroadPhaseProxy* createProxy(const BroadPhaseProxyDesc& desc) override;
    void releaseProxy(BroadPhaseProxy* proxy) override;
    BroadPhaseProxy* findProxy(LowLevelHandle handle) const override;
    bool update() override;
    void setReportCreated(bool on) override { m_reportCreated = on; }
    bool reportCreated() const override { return m_reportCreated; }
    void setReportDeleted(bool on) override { m_reportDeleted = on; }
    bool reportDeleted() const override { return m_reportDeleted; }
    void setReportHandles(bool on) override { m_reportHandles = on; }
    bool reportHandles() const override { return m_reportHandles; }
    void setReportValues(bool on) override { m_reportValues = on; }
    bool reportValues() const override { return m_reportValues; }
    uint32_t createdPairCount() const override;
    uint32_t deletedPairCount() const override;
    bool writeCreatedPairs(BroadPhasePairReport* out) const override;
    bool writeDeletedPairs(BroadPhasePairReport* out) const override;

    LowLevelScene* scene() const { return m_scene; }
    const SapCore& core() const { return m_core; }

private:
    bool writePairs(const BitSet& slots, BroadPhasePairReport* out) const;
    void refreshShapeBounds();
    // The moves split over the scene's task threads; false, nothing done, when they are not split.
    [[gnu::noinline]] bool splitMoves(const BitSet& updated);
    static void runMoveTask(void* data);

    // A task of the split update: an axis's preparation (piece kSapPiecesPerAxis), or one of its pieces.
    struct MoveTask {
        SapBroadPhase* owner;
        uint32_t axis;
        uint32_t piece;
    };

    bool m_reportCreated = true;
    bool m_reportDeleted = true;
    bool m_reportHandles = true;
    bool m_reportValues = true;
    LowLevelScene* m_scene;
    ObjectPool<SapProxy, SapBroadPhase> m_proxies;
    BitSet m_removed;
    BitSet m_added;
    // The live proxies of the shape kind, whose bounds refreshShapeBounds takes from their objects.
    uint32_t m_shapeProxyCount = 0;
    SapCore m_core;
    MoveTask m_moveTasks[kSapAxisCount * kSapPiecesPerAxis] = {};
};

SapBroadPhase* createSapBroadPhase(LowLevelScene* scene);

} // namespace vireo::physicssdk
