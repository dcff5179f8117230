#pragma once
// The object layer's core over a scene's real scene core: what the actor cores of an SdkScene create their
// bodies and shapes on. createBody makes a RigidBodyCore in the scene core's body pool and binds it to the
// actor object (the sleep and wake reports name it); createShapeCore makes the kind's shape through the
// scene core's createShape (so its broad phase, pruners and step see it), or for kind kShapeOwnerOnly a
// compound that only owns its members. A static actor's shapes share one static owner in the scene core,
// made with its first shape and released with the core that owns it last.
//
// The scene's actor ids, step number, change tracker and object events come from here too; the ids are
// the object layer's own and apart from the scene's low-level actor ids. Every call runs under the scene
// write lock (the scene's createActor, releaseActor and the actors' checked operations).

#include "physics-sdk/objects/ActorCoreServices.h"
#include "physics-sdk/objects/SceneIdPool.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class SdkScene;
class ShapeCore;
class ActorCore;
class QueryRegionCache;
class RigidBodyCore;

namespace api {

// Allocation tags of the object core and of its body and shape adapters.
inline constexpr int32_t kPhysicsTagSceneObjectCore = 156;
inline constexpr int32_t kPhysicsTagSceneBodyAdapter = 157;
inline constexpr int32_t kPhysicsTagSceneShapeAdapter = 158;
// The tag of a scene's sweep caches.
inline constexpr int32_t kPhysicsTagSweepCache = 0;

class SceneObjectCore final : public SceneCoreInterface, public ActorScene, public SceneChangeTracker {
public:
    SceneObjectCore(SdkScene* scene, SceneCore* sceneCore) : m_scene(scene), m_sceneCore(sceneCore) {}
    // Frees the sweep caches the application did not release.
    ~SceneObjectCore() override;
    SceneObjectCore(const SceneObjectCore&) = delete;
    SceneObjectCore& operator=(const SceneObjectCore&) = delete;

    // ---- SceneCoreInterface ----
    ActorScene* getScene() override { return this; }
    uint32_t getMode() const override;
    // The compartment whose scene core this is; null for the scene's own.
    const void* getCompartmentIdentity() const override { return m_compartment; }
    void setCompartmentIdentity(const void* compartment) { m_compartment = compartment; }
    // Null for a kind the scene core cannot build or unusable sizes (the scene core reports code 1), and
    // when memory fails.
    ShapeCoreInterface* createShapeCore(const ShapeCoreRecord& descriptor) override;
    // Null when the body pool cannot grow or the body gets no low-level body.
    BodyCoreInterface* createBody(const BodyCoreRecord& descriptor) override;
    void useMaterial(uint16_t) override {}
    // The scene's sweeps: the shapes under the swept bounds sweep the box or capsule through their kinds'
    // operations (triggers and the sweeping actor's shapes left out); the hit fractions are of the motion.
    // With the data of a sweep cache this core made, the candidates are the cache's shapes (its static
    // part when statics are asked for, its dynamic part for dynamics) in place of a pruner query.
    uint32_t sweepBox(const OrientedBox& box, const Vector3& motion, uint32_t flags, void* userData,
                      uint32_t capacity, SweepHit* hits, SweepReport* report, uint32_t groupMask,
                      const ActorObject* sweeping, void* cacheData) override;
    uint32_t sweepCapsule(const Capsule& capsule, const Vector3& motion, uint32_t flags, void* userData,
                          uint32_t capacity, SweepHit* hits, SweepReport* report, uint32_t groupMask,
                          const ActorObject* sweeping, void* cacheData) override;
    // For a cache this core made: refills what is out of date for the swept bounds (an axis-aligned query
    // box); another cache is left alone.
    void updateSweepCache(SweepCache* cache, const MinMaxBox& sweptBounds) override;
    // A sweep cache over a query region cache of the scene core; null when memory fails. Its data is the
    // region cache (QueryRegionCache*), and it asks for an update on every sweep: the region cache itself
    // decides what to refill.
    SweepCache* createSweepCache();
    // False for a cache this core did not make (or made and freed).
    bool releaseSweepCache(SweepCache* cache);
    // The scene core's group collision word of the group (0 for a group past its table).
    uint32_t getGroupMask(uint16_t shapeGroup) const override;

    // ---- ActorScene ----
    uint32_t allocateActorId() override { return m_actorIds.allocate(); }
    void freeActorId(uint32_t id) override { m_actorIds.free(id); }
    uint32_t getStepNumber() const override;
    SceneChangeTracker& getChangeTracker() override { return *this; }
    PhysicsScene* getInterface() override;
    // A released shape's copies leave the scene's compartments (only its address is used).
    void notifyObjectEvent(uint32_t event, void* object) override;
    const void* getDebuggerIdentity() const override { return m_scene; }
    GrowableArray& getTriangleIndexBuffer() override { return m_triangleIndices; }

    // ---- SceneChangeTracker: the scene keeps no per-actor change record; the changes reach the mirror
    // manager, whose copies of the actor's shapes take them ----
    void markActorChanged(const ActorObject* actor, uint32_t mask) override;
    // A shape about to be released on its own: the objects of the scene's compartments drop it.
    void forgetShape(const ShapeObject* object) override;

    SdkScene* getSdkScene() const { return m_scene; }
    SceneCore* getSceneCore() const { return m_sceneCore; }

private:
    SdkScene* m_scene;
    SceneCore* m_sceneCore;
    const void* m_compartment = nullptr;
    IdPool m_actorIds;
    GrowableArray m_triangleIndices;
    // The region cache of the sweep caches whose data the pointer is, looked up under the scene core's
    // lock (the one its queries and region refills take); null when none.
    const QueryRegionCache* lockedSweepRegion(const void* cacheData) const;

    // The sweep caches made by createSweepCache (RegionSweepCache*): changed and read under the scene
    // core's lock, since sweeps run without the write lock.
    PointerArray m_sweepCaches;
};

// The object core of a scene, allocated with its tag; null when memory fails. Freed by
// destroySceneObjectCore once every actor on it is gone.
SceneObjectCore* createSceneObjectCore(SdkScene* scene, SceneCore* sceneCore);
// The scene core's body behind a body an object core of this kind made; null for null or another body.
RigidBodyCore* sceneBodyOf(const BodyCoreInterface* body);
void destroySceneObjectCore(SceneObjectCore* core);

// For an actor core whose body and shapes a SceneObjectCore made: the scene core's actor behind it (its
// body, else the owner of its shapes); null without either.
physicssdk::ActorCore* sceneObjectLowLevelActor(const ActorCore& actor);
// For a shape core a SceneObjectCore made: the scene core's shape behind it; null for a compound or null.
physicssdk::ShapeCore* sceneObjectLowLevelShape(const ShapeCoreInterface* shape);

} // namespace api
} // namespace vireo::physicssdk
