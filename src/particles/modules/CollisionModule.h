#pragma once
// CollisionModule: makes a system's particles bounce off up to six planes given by scene objects (planes
// mode) or off the colliders of the 3D physics world (world mode). Once per simulation step it finds the
// plane each particle hit during the step, reflects the particle's motion off it with dampen and bounce,
// takes away part of its lifetime, kills particles that became too slow or ran out of life, spawns the
// collision sub-emitters and records collision events. World queries go through the physics query
// interface in one batched call per step; with a quality above 0 they are spread over several steps under
// a budget, the rest answered from a cache of planes found earlier (keyed by cell and direction). World
// queries run only where the frame allows them: on the calling thread, or in a job with a query budget.
// Disabled by default.
//
// Stored layout (no version): the module base, type (i32), the six plane references, dampen, bounce,
// lifetimeLoss, minKillSpeed, particleRadius (f32 each), align, collidesWith (a layer mask), quality (i32),
// align, cacheCellSize (f32), sendCollisionMessages (bool), then alignment to 4.

#include "core/containers/DynamicArray.h"
#include "core/hash/SpatialCellCache.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "particles/modules/ParticleModule.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleSystemComponent;
class ParticleSystemSettings;
class ParticleStore;
struct ParticleSystemState;

inline constexpr int32_t kCollisionPlanes = 0;
inline constexpr int32_t kCollisionWorld = 1;
inline constexpr int32_t kCollisionPlaneSlots = 6;
inline constexpr float kCollisionMaxBounce = 2.0f;
// The least distance at which a particle meets a plane; also the default.
inline constexpr float kCollisionMinParticleRadius = 0.01f;
inline constexpr float kCollisionDefaultCacheCellSize = 0.4f;
// The smallest cache cell: smaller cells (and 0, negative or non-numbers) would make every cell
// coordinate saturate and every budgeted query segment empty.
inline constexpr float kCollisionMinCacheCellSize = 0.01f;
// A hit distance no real plane produces: the particle hit nothing.
inline constexpr float kNoCollision = 3.402823466e38f;
// How far in front of a world surface a bounced particle is put.
inline constexpr float kWorldCollisionOffset = 0.001f;
// A budgeted query segment is this many cells long (at least one).
inline constexpr float kCachedSegmentScale = 2.0f;
// The factor of reflectVector: -2 mirrors.
inline constexpr float kReflectFactor = -2.0f;

// v + n x (kReflectFactor x (v . n)).
Vector3 reflectVector(const Vector3& v, const Vector3& n);

// The per-particle hit of one step.
struct CollisionHit {
    Vector3 normal;
    float distance;
    uint8_t unconditional;
    int32_t colliderA;
    int32_t colliderB;
};

// What one collision step works with.
struct CollisionStepArgs {
    const ParticleSystemSettings* settings;
    ParticleSystemState* state;
    ParticleStore* store;
    ParticleSystemComponent* system;
    size_t first;
    float dt;
};

class CollisionModule : public ParticleModule {
public:
    CollisionModule() : ParticleModule(false) {}
    ~CollisionModule() override { planeCache.clear(); }

    // The frame's plane list in the state, in the system's simulation space (main thread).
    void preparePlanes(const ParticleSystemSettings& settings, ParticleSystemState& state) const;
    static void freeCollisionPlanes(ParticleSystemState& state);
    // One step of collisions for the particles from args.first to the end of the store.
    void update(const CollisionStepArgs& args);
    // The post-read clamps.
    void validate();
    bool collidesWithWorld() const { return type != kCollisionPlanes; }

    template <typename Kind> void transfer(Kind& kind);

    SpatialCellCache planeCache;
    int32_t type = kCollisionPlanes;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float lifetimeLoss = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = kCollisionMinParticleRadius;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t quality = 0;
    float cacheCellSize = kCollisionDefaultCacheCellSize;
    bool sendCollisionMessages = false;
    ObjectReference planes[kCollisionPlaneSlots];

    // The steps of update, public for their tests.
    size_t findPlaneHits(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits) const;
    size_t findWorldHits(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits, bool cached,
                         size_t windowStart, int32_t budget, size_t& queried);
    size_t findCachedHits(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits, size_t from,
                          size_t to) const;
    void respond(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits) const;
    void bounceParticle(const CollisionStepArgs& args, size_t i, const Vector3& contact,
                        const CollisionHit& hit, const Vector3& v) const;
};

} // namespace vireo
