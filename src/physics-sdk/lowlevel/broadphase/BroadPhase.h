#pragma once
// The interface a low-level scene's broad phase offers (the standalone sweep-and-prune and the grid), the
// proxy descriptor and the pair report. A proxy is the broad phase's record of one axis-aligned box with a
// group (proxies of equal group never pair) and a user word; proxies are named outside by type-11 handles.

#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

class CollisionObject;
class LowLevelScene;

inline constexpr uint32_t kLowLevelTypeBroadPhaseProxy = 11;
inline constexpr uint32_t kBroadPhaseKindSweep = 0;
inline constexpr uint32_t kBroadPhaseKindGrid = 1;
inline constexpr uint32_t kProxyKindExplicit = 1; // bounds given by the descriptor and the setters
inline constexpr uint32_t kProxyKindShape = 3;    // bounds from a collision object's world bounds
// Proxy ids are 16 bits, and 0xFFFF marks empty slots and list ends, so a broad phase holds proxies from 0
// up to 65,533 (one id more would need a box index of 0xFFFF in its sweep-and-prune core).
inline constexpr uint32_t kBroadPhaseMaxProxies = 65534;

struct BroadPhaseProxyDesc {
    uint32_t kind = kProxyKindExplicit;
    uint32_t group = 0;
    uint32_t userData = 0;
    float centre[3] = {0, 0, 0}; // for kind 3 the collision object's handle in the first word
    float extents[3] = {0, 0, 0};
};

// One reported pair: the two proxies' handles (written when handles are reported) and their user words
// (written when values are reported); unwritten words keep what the caller had there.
struct BroadPhasePairReport {
    uint32_t handle0;
    uint32_t handle1;
    uint32_t value0;
    uint32_t value1;
};

class BroadPhaseProxy {
public:
    virtual LowLevelHandle handle() const = 0;
    // The setters refuse non-finite values (logged, the old bounds kept) and return whether they stored.
    virtual bool setCentre(const float (&centre)[3]) = 0;
    virtual bool setExtents(const float (&extents)[3]) = 0;
    virtual bool setCentreAndExtents(const float (&centre)[3], const float (&extents)[3]) = 0;
    virtual const float* centre() const = 0;
    virtual const float* extents() const = 0;
    virtual uint32_t kind() const = 0;
    virtual uint32_t userData() const = 0;

protected:
    ~BroadPhaseProxy() = default;
};

class BroadPhase {
public:
    // Destroys the broad phase and gives its memory back.
    virtual void destroy() = 0;
    // Null when the pool is exhausted, past the proxy limit, or for non-finite bounds.
    virtual BroadPhaseProxy* createProxy(const BroadPhaseProxyDesc& desc) = 0;
    virtual void releaseProxy(BroadPhaseProxy* proxy) = 0;
    virtual BroadPhaseProxy* findProxy(LowLevelHandle handle) const = 0;
    // One step: proxies released, added and moved since the last step turn into created and deleted pairs.
    virtual bool update() = 0;
    virtual void setReportCreated(bool on) = 0;
    virtual bool reportCreated() const = 0;
    virtual void setReportDeleted(bool on) = 0;
    virtual bool reportDeleted() const = 0;
    virtual void setReportHandles(bool on) = 0;
    virtual bool reportHandles() const = 0;
    virtual void setReportValues(bool on) = 0;
    virtual bool reportValues() const = 0;
    virtual uint32_t createdPairCount() const = 0;
    virtual uint32_t deletedPairCount() const = 0;
    // One entry per pair in ascending slot order; false when the matching report flag is clear. The caller
    // sizes the array with the count.
    virtual bool writeCreatedPairs(BroadPhasePairReport* out) const = 0;
    virtual bool writeDeletedPairs(BroadPhasePairReport* out) const = 0;

protected:
    ~BroadPhase() = default;
};

// Creates the broad phase of a scene's kind (0 sweep-and-prune, 1 grid); null for another kind or when the
// allocation fails.
BroadPhase* createBroadPhase(LowLevelScene* scene, uint32_t kind);

// Whether every component is finite.
bool boundsAreFinite(const float (&values)[3]);

// The handle a kind-3 descriptor carries in the first word of its centre.
LowLevelHandle proxyDescShapeHandle(const BroadPhaseProxyDesc& desc);
// A kind-3 descriptor for the collision object's handle.
BroadPhaseProxyDesc makeShapeProxyDesc(LowLevelHandle object, uint32_t group, uint32_t userData);
// Checks a proxy descriptor before a record is taken: explicit bounds must be finite and a kind-3 handle must
// name a live collision object of the scene (found into object, null for other kinds). False, with a level-1
// line naming the broad phase, when it is refused.
bool acceptProxyDesc(const LowLevelScene& scene, const BroadPhaseProxyDesc& desc, const char* broadPhaseName,
                     CollisionObject*& object);
// A kind-3 proxy's bounds grow by this on every side beyond its object's world bounds: the contact functions
// report points of shapes up to kKernelContactMargin apart, so two shapes that near are a pair (a resting
// body lifted by a fraction of a millimetre keeps its pair, its contacts and the impulses they keep).
inline constexpr float kShapeProxyContactMargin = 0.5f * 0.005f;

// A kind-3 proxy's bounds from its collision object's world bounds (negative extents clamped to 0 when
// asked), grown by kShapeProxyContactMargin. False, the old bounds kept, when the object gives none or
// non-finite ones (logged at level 1).
bool refreshShapeProxyBounds(const CollisionObject& object, uint32_t proxyIndex, float (&centre)[3],
                             float (&extents)[3], bool clampNegative);

} // namespace vireo::physicssdk
