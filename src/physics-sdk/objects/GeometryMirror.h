#pragma once
// The geometry mirror: copies geometry of a source scene into client simulations that cannot see that
// scene. A client registers regions (boxes, each with a region callback); the mirror gathers the
// triangles of the source scene's meshes and heightfields (and, for some callback kinds, convex hulls)
// inside a region into a region mesh that the client builds, and hands the client a shape of it. Whole
// meshes and heightfields are also copied into client meshes (mesh copies), keyed by their source.
//
// Regions are kept in a hash table of 512 chains keyed by the region box's minimum corner; a region is
// identified by its callback and that corner (the maximum corner is not compared). Meshes no region holds
// any more move to a spare list at the start of a step and are freed through their client in batches.
//
// The source scene, the clients, their shapes and the region callbacks are reached only through the
// interfaces below; they belong to the scene interface.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class MirrorBodyAccess;
class MirrorClient;
class MirrorClientActor;
class MirrorRegionCallback;
class MirrorSourceActor;
class ProfileZoneTable;
struct MirrorActorRecord;
struct MirrorRegion;
struct MirrorShapeDescriptor;

// ---- constants ----

inline constexpr uint32_t kMirrorRegionBucketCount = 512;
inline constexpr uint32_t kMirrorRegionBucketMask = kMirrorRegionBucketCount - 1;
// The vertices a region mesh's triangle buffer reserves: at most 2730 whole triangles.
inline constexpr uint32_t kMirrorRegionBufferVertices = 8192;
// The vertices a mesh copy's buffer starts with; it grows to whatever the source holds.
inline constexpr uint32_t kMirrorCopyInitialVertices = 8192;
// Spare meshes freed per releaseSpareMeshes call.
inline constexpr uint32_t kMirrorSpareReleaseBatch = 100;
// The source scene's flag: regions and meshes are freed at once rather than kept for reuse.
inline constexpr uint32_t kMirrorSourceFreesAtOnce = 0x100;

// Source shape types as the mirror reads them.
inline constexpr uint32_t kMirrorShapePlane = 0;
inline constexpr uint32_t kMirrorShapeSphere = 1;
inline constexpr uint32_t kMirrorShapeBox = 2;
inline constexpr uint32_t kMirrorShapeCapsule = 3;
inline constexpr uint32_t kMirrorShapeWheel = 4;
inline constexpr uint32_t kMirrorShapeConvex = 5;
inline constexpr uint32_t kMirrorShapeTriangleMesh = 6;
inline constexpr uint32_t kMirrorShapeHeightfield = 7;
// A client shape made of parts, and the flags it is made with.
inline constexpr uint32_t kMirrorShapeCompound = 9;
inline constexpr uint32_t kMirrorShapeFlagsCompound = 0x4008;

// Shape flags that keep a shape out of every region mesh, and the one that keeps it out of the meshes of
// callback kinds 2 and 3.
inline constexpr uint32_t kMirrorShapeFlagsNeverGathered = 0x17;
inline constexpr uint32_t kMirrorShapeFlagNoConvexGather = 0x400;
// The flag every mirrored shape carries.
inline constexpr uint32_t kMirrorShapeFlagMirrored = 0x4000;

// A client shape of a mesh copy.
inline constexpr uint32_t kMirrorShapeMeshCopy = 8;
// The body flag every mirrored body carries (kinematic).
inline constexpr uint32_t kMirrorBodyFlagKinematic = 0x80;
// A new record's step countdown when its source is awake: the steps a source that fell asleep is still
// followed.
inline constexpr uint8_t kMirrorFollowSteps = 2;
// The wake counter a follower gives a client actor whose source's counter is not positive (a sleep
// request).
inline constexpr float kMirrorSleepRequest = -1.0f;
// A record's change flags, set by the source scene's observer and read by the record update.
// Actor changes (the low byte):
inline constexpr uint32_t kMirrorChangeCollisionGroup = 0x1;
inline constexpr uint32_t kMirrorChangeDominanceGroup = 0x2;
// A further reset of the actor; applied only together with another actor change.
inline constexpr uint32_t kMirrorChangeActorReset = 0x4;
// The solver setting; reaches clients of kind 1 only.
inline constexpr uint32_t kMirrorChangeSolverSetting = 0x8;
inline constexpr uint32_t kMirrorChangeBodySettingFirst = 0x10;
inline constexpr uint32_t kMirrorChangeBodyFlags = 0x20;
inline constexpr uint32_t kMirrorChangeCreationValue = 0x40;
inline constexpr uint32_t kMirrorChangeBodySettingSecond = 0x80;
// The actor changes that start an actor refresh.
inline constexpr uint32_t kMirrorActorRefreshMask = 0xFB;
// Shape changes:
inline constexpr uint32_t kMirrorChangeShapeFlags = 0x100;
inline constexpr uint32_t kMirrorChangeShapeGroup = 0x200;
inline constexpr uint32_t kMirrorChangeGroupsMask = 0x400;
inline constexpr uint32_t kMirrorChangeMaterial = 0x800;
inline constexpr uint32_t kMirrorChangeSkinWidth = 0x1000;
// The mesh setting; reaches clients of kind 1 only.
inline constexpr uint32_t kMirrorChangeMeshSetting = 0x2000;
// The local pose; reaches client shapes that have one.
inline constexpr uint32_t kMirrorChangeLocalPose = 0x4000;
// The kind's dimensions (sphere radius, box dimensions, capsule radius and height).
inline constexpr uint32_t kMirrorChangeDimensions = 0x8000;
inline constexpr uint32_t kMirrorShapeRefreshMask = 0x1FF00;
// The mirrored shapes are tested against the shape filter again.
inline constexpr uint32_t kMirrorChangePrune = 0x10000;
// Notification kinds of the queue kept while the source scene steps.
inline constexpr uint32_t kMirrorShapeEntered = 0;
inline constexpr uint32_t kMirrorShapeLeft = 1;

// MirrorMesh kinds.
inline constexpr uint32_t kMirrorMeshTriangleCopy = 6;
inline constexpr uint32_t kMirrorMeshHeightfieldCopy = 7;
inline constexpr uint32_t kMirrorMeshRegion = 8;

// The mirror's zones of its profiler: region registration and release, callback removal, entered shapes.
inline constexpr uint32_t kMirrorZoneRegions = 4;
inline constexpr uint32_t kMirrorZoneCallbackRemoval = 5;
inline constexpr uint32_t kMirrorZoneEnteredShapes = 6;

// Memory tags.
inline constexpr int32_t kMirrorTagTriangles = 1;
inline constexpr int32_t kMirrorTagMesh = 107;
inline constexpr int32_t kMirrorTagRegion = 108;
inline constexpr int32_t kMirrorTagScratch = 0;
inline constexpr int32_t kMirrorTagActorRecord = 109;
inline constexpr int32_t kMirrorTagMirroredActor = 110;
inline constexpr int32_t kMirrorTagClientObject = 111;
inline constexpr int32_t kMirrorTagProxyHolder = 113;

// ---- the interfaces of the other side ----

// Receives world-space triangles; answers false to stop.
class MirrorTriangleSink {
public:
    virtual ~MirrorTriangleSink() = default;
    virtual bool addTriangle(const Vector3& a, const Vector3& b, const Vector3& c) = 0;
};

// A shape of the source scene.
class MirrorSourceShape {
public:
    virtual ~MirrorSourceShape() = default;
    virtual uint32_t type() const = 0;
    virtual uint32_t shapeFlags() const = 0;
    // The mirror flags (0 passes every client).
    virtual uint32_t mirrorFlags() const = 0;
    virtual uint16_t collisionGroup() const = 0;
    virtual const uint32_t* groupsMask() const = 0;
    // The answer of the shape's actor to its query 8 (true keeps convex shapes out of callback kinds 2
    // and 3).
    virtual bool actorQueryEight() const = 0;
    // The mesh data object of a triangle mesh or heightfield (the key of its mesh copies).
    virtual const void* meshData() const = 0;
    virtual void getWorldBounds(MinMaxBox& out) const = 0;
    // Triangle meshes and heightfields: the world triangles that the box query finds inside the box.
    virtual void queryWorldTriangles(const MinMaxBox& box, MirrorTriangleSink& sink) const = 0;
    // Triangle meshes: every triangle of every part; convex shapes: a fan of each polygon; in world space.
    virtual void allWorldTriangles(MirrorTriangleSink& sink) const = 0;
    // The actor the shape belongs to (null for none).
    virtual MirrorSourceActor* actor() const { return nullptr; }
    virtual void getLocalPose(Matrix3x4& out) const { out.initOptionalIdentity(1); }
    // The kind's own values: plane, radius, dimensions, height or mesh data.
    virtual void describeKind(MirrorShapeDescriptor&) const {}
    virtual uint16_t materialIndex() const { return 0; }
    virtual float skinWidth() const { return 0.0f; }
    virtual uint32_t meshSetting() const { return 0; }
};

// The actor and body settings a mirrored actor copies from its source (kept by the refresh).
struct MirrorActorSettings {
    uint16_t collisionGroup = 0;
    uint16_t dominanceGroup = 0;
    uint32_t creationValue = 0;
    uint32_t bodyFlags = 0;
    // The body settings of kMirrorChangeBodySettingFirst and kMirrorChangeBodySettingSecond.
    float bodySettingFirst = 0.0f;
    float bodySettingSecond = 0.0f;
    uint32_t solverSetting = 0;
};

// An actor of the source scene.
class MirrorSourceActor {
public:
    virtual ~MirrorSourceActor() = default;
    virtual uint32_t shapeCount() const = 0;
    virtual MirrorSourceShape* shapeAt(uint32_t index) const = 0;
    virtual bool hasBody() const = 0;
    virtual bool isAwake() const = 0;
    virtual Vector3 position() const = 0;
    virtual Quaternion orientation() const = 0;
    virtual Vector3 linearVelocity() const = 0;
    virtual Vector3 angularVelocity() const = 0;
    virtual float wakeCounter() const = 0;
    virtual uint32_t bodyFlags() const = 0;
    // The mirror's record of the actor, which the actor keeps.
    virtual MirrorActorRecord* mirrorRecord() const = 0;
    virtual void setMirrorRecord(MirrorActorRecord* record) = 0;
    virtual void getSettings(MirrorActorSettings& out) const { out = MirrorActorSettings(); }
    // The actor's world bounds (its bounds proxies follow them).
    virtual void getWorldBounds(MinMaxBox& out) const { out.clearToEmpty(); }
    // The velocities of the actor's body; null without one.
    virtual MirrorBodyAccess* bodyAccess() const { return nullptr; }
};

// The scene whose geometry is mirrored.
class MirrorSourceScene {
public:
    virtual ~MirrorSourceScene() = default;
    // 0: nothing to gather.
    virtual uint32_t gatherCount() const = 0;
    // Their difference sizes the overlap array.
    virtual uint32_t shapeCountHigh() const = 0;
    virtual uint32_t shapeCountLow() const = 0;
    // The shapes whose bounds overlap the box and pass the groups mask (null: no mask), at most capacity.
    virtual uint32_t overlapBox(const MinMaxBox& box, uint32_t capacity, MirrorSourceShape** out,
                                const uint32_t* groupsMask) = 0;
    virtual bool groupsCollide(uint16_t a, uint16_t b) const = 0;
    // The mask test of a callback's groups mask against a shape's.
    virtual bool groupsMaskPasses(const uint32_t* callbackMask, const uint32_t* shapeMask) const = 0;
    // A placeholder shape id for a region box, and its release.
    virtual uint32_t createPlaceholder(const MinMaxBox& box) = 0;
    virtual void releasePlaceholder(uint32_t id) = 0;
    virtual uint32_t flags() const = 0;
};

// A shape the client made for the mirror.
class MirrorClientShape {
public:
    virtual ~MirrorClientShape() = default;
    virtual uint32_t type() const = 0;
    // A compound's parts; a released part leaves its compound.
    virtual uint32_t partCount() const { return 0; }
    virtual MirrorClientShape* partAt(uint32_t) const { return nullptr; }
    // False for shapes the client keeps no local pose for.
    virtual bool hasLocalPose() const { return true; }
    // Whether the shape's actor has a body, and the shape's world pose.
    virtual bool hasBody() const { return false; }
    virtual void getWorldPose(Matrix3x4& out) const { out.initOptionalIdentity(1); }
    // Triangle meshes: their triangles' bounds in the shape's frame, and switching one on or off (false
    // when the client refuses).
    virtual uint32_t triangleCount() const { return 0; }
    virtual void getTriangleBounds(uint32_t, MinMaxBox& out) const { out.clearToEmpty(); }
    virtual bool setTriangleEnabled(uint32_t, bool) { return true; }
    // Takes the values of the changes (kMirrorChange* shape bits) from the descriptor.
    virtual void refresh(uint32_t, const MirrorShapeDescriptor&) {}
    // The client frees the shape.
    virtual void release() = 0;
};

// What the mirror hands a client to make a shape from.
struct MirrorShapeDescriptor {
    uint32_t kind = kMirrorShapeCompound;
    uint32_t shapeFlags = kMirrorShapeFlagMirrored;
    uint16_t collisionGroup = 0;
    uint16_t materialIndex = 0;
    uint32_t groupsMask[4] = {0, 0, 0, 0};
    float skinWidth = 0.0f;
    uint32_t meshSetting = 0;
    // A compound: the parts it is made for (the client actor's next shapes become its parts).
    uint32_t partCount = 0;
    void* clientMesh = nullptr;
    Matrix3x4 localPose = Matrix3x4().initOptionalIdentity(1);
    // The kind's own values.
    Plane plane{{0.0f, 1.0f, 0.0f}, 0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    Vector3 dimensions{0.0f, 0.0f, 0.0f};
    // Convex and triangle meshes and heightfields: the source's shared mesh or heightfield data, its
    // mesh flags (a heightfield's flags), and a heightfield's five settings.
    const void* meshData = nullptr;
    uint32_t meshFlags = 0;
    float heightScale = 0.0f;
    float rowScale = 0.0f;
    float columnScale = 0.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t auxMaterialIndex = 0;
};

// What the mirror hands a client to make a mirrored body from: the source body's pose, wake counter and
// flags (with kMirrorBodyFlagKinematic), zero velocities, and the source actor.
struct MirrorBodyDescriptor {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float wakeCounter = 0.0f;
    uint32_t bodyFlags = kMirrorBodyFlagKinematic;
    MirrorSourceActor* sourceActor = nullptr;
};

// An actor a client made for the mirror.
class MirrorClientActor {
public:
    virtual ~MirrorClientActor() = default;
    virtual MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) = 0;
    virtual void setPose(const Vector3& position, const Quaternion& orientation) = 0;
    virtual void setKinematicTarget(const Vector3& position, const Quaternion& orientation) = 0;
    virtual void setWakeCounter(float counter) = 0;
    // Takes the values of the changes (kMirrorChange* actor bits) from the settings.
    virtual void refresh(uint32_t, const MirrorActorSettings&) {}
    // The client frees the actor (its shapes are released first by the mirror).
    // The velocities of the mirrored body; null when the client gives none.
    virtual MirrorBodyAccess* bodyAccess() const { return nullptr; }
    virtual void release() = 0;
};

class MirrorClient {
public:
    virtual ~MirrorClient() = default;
    // 1 to 5.
    virtual uint32_t kind() const = 0;
    // Bit 0: the client's first mode (read by the shape filter).
    virtual uint32_t flagByte() const = 0;
    virtual MirrorClientShape* createShape(const MirrorShapeDescriptor& descriptor) = 0;
    // The client's mesh of the triangles (three vertices each), or null on refusal; region is the region,
    // or null when box stands for it.
    virtual void* buildMesh(const Vector3* vertices, uint32_t triangleCount, const MinMaxBox& bounds,
                            MirrorRegion* region, const MinMaxBox* box, MirrorRegionCallback* callback,
                            uint32_t flag) = 0;
    virtual void releaseMesh(void* mesh) = 0;
    // A mirrored actor, or null on refusal.
    virtual MirrorClientActor* createActor(const MirrorBodyDescriptor&) { return nullptr; }
    // The client's step length (the followers' look-ahead).
    virtual float stepLength() const { return 0.0f; }
    // The share of a source body's velocities that the velocity exchange hands to its mirrored bodies.
    virtual float velocityFraction() const { return 0.0f; }
    // A bounds proxy of a source actor in the client's broad phase (null on refusal), its new bounds and
    // its release.
    virtual void* createBoundsProxy(const MinMaxBox&, MirrorSourceActor*) { return nullptr; }
    virtual void updateBoundsProxy(void*, const MinMaxBox&) {}
    virtual void releaseBoundsProxy(void*) {}
};

class MirrorRegionCallback {
public:
    virtual ~MirrorRegionCallback() = default;
    virtual uint32_t kind() const = 0;
    virtual MirrorClient* client() const = 0;
    virtual uint16_t collisionGroup() const = 0;
    // Null when the callback has no groups mask.
    virtual const uint32_t* groupsMask() const = 0;
    virtual bool acceptsMesh(void* clientMesh) const = 0;
    // A region's shape.
    virtual void receiveShape(MirrorClientShape* shape, MirrorRegion* region) = 0;
    // A source mesh or heightfield handed over whole (clients of kind 5).
    virtual void receiveSourceShape(MirrorSourceShape* shape, const MinMaxBox& box) = 0;
    // A mirrored shape made for the callback.
    virtual void registerShape(MirrorClientShape*) {}
    // Clients of kind 5: a mirrored shape, or a source shape handed over whole, is gone (box empty).
    virtual void removeShape(MirrorClientShape*, const MinMaxBox&) {}
    virtual void removeSourceShape(MirrorSourceShape*, const MinMaxBox&) {}
};

// ---- records ----

// Three 32-bit words: a source object's address, or a region box's minimum corner.
struct MirrorSourceKey {
    uint32_t words[3] = {0, 0, 0};
    static MirrorSourceKey ofObject(const void* object);
    static MirrorSourceKey ofCorner(const Vector3& corner);
    bool operator==(const MirrorSourceKey& other) const;
};

struct MirrorPlaceholder {
    uint32_t kind = 0;
    MirrorRegion* region = nullptr;
    uint32_t id = 0;
};

struct MirrorMesh {
    void* clientMesh = nullptr;
    uint32_t useCount = 0;
    MirrorSourceKey sourceKey;
    uint32_t kind = 0;
};

struct MirrorRegion {
    MinMaxBox box{};
    MirrorClient* client = nullptr;
    MirrorRegionCallback* callback = nullptr;
    uint32_t referenceCount = 1;
    MirrorPlaceholder* placeholder = nullptr;
    MirrorMesh* mesh = nullptr;
    MirrorClientShape* shape = nullptr;
    uintptr_t userWord = 0;
    MirrorRegion* next = nullptr;
};

// One source actor's mirrored copies, one per region callback.
struct MirroredActor {
    MirrorActorRecord* record = nullptr;
    MirrorClientShape* firstShape = nullptr;
    MirrorClientActor* clientActor = nullptr;
    // Every shape made for it, with (at the same index) the source shape it was made from and the mesh it
    // uses (null for none; each holds one use of its mesh).
    PointerArray shapes;
    PointerArray shapeSources;
    PointerArray meshes;
    MirrorClient* client = nullptr;
    MirrorRegionCallback* callback = nullptr;
    uint32_t useCount = 0;
};

struct MirrorActorRecord {
    MirrorSourceActor* sourceActor = nullptr;
    MirrorSourceActor* owner = nullptr;
    PointerArray mirroredActors;
    uint8_t countdown = 0;
    uint32_t changeFlags = 0;
};

// A source actor's bounds proxies: one (client, proxy) pair at the same index of both lists; a null proxy
// until the actor is awake.
struct MirrorProxyHolder {
    MirrorSourceActor* sourceActor = nullptr;
    PointerArray clients;
    PointerArray proxies;
};

// A client's object made from a source shape (with its actor when the source has a body), shared by its
// users through the use count.
struct MirrorClientObject {
    MirrorSourceShape* source = nullptr;
    MirrorClient* client = nullptr;
    MirrorClientShape* object = nullptr;
    MirrorClientActor* actor = nullptr;
    uint32_t useCount = 0;
};

// A region notification queued while the source scene steps.
struct MirrorNotification {
    MirrorPlaceholder* placeholder;
    MirrorSourceShape* shape;
    MirrorActorRecord* record;
    uint32_t kind;
};

// Vertices three per triangle, with their bounds. A fixed buffer drops a triangle that does not fit and
// keeps its overflow flag; a growable one moves to twice its capacity (dropping, with the flag, only when
// that allocation fails or the count would pass 32 bits).
class TriangleBuffer {
public:
    explicit TriangleBuffer(bool growable = false) : m_growable(growable) { m_bounds.clearToEmpty(); }
    ~TriangleBuffer() { clear(); }
    TriangleBuffer(const TriangleBuffer&) = delete;
    TriangleBuffer& operator=(const TriangleBuffer&) = delete;

    // Reallocates only when n differs from the capacity; the used count and overflow are reset. False when
    // the allocation fails (the buffer is then empty, capacity 0).
    bool reserve(uint32_t vertices);
    bool addTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
    // Frees the array; the bounds become empty.
    void clear();

    uint32_t usedCount() const { return m_used; }
    uint32_t capacity() const { return m_capacity; }
    uint32_t triangleCount() const { return m_used / 3; }
    const Vector3* vertices() const { return m_vertices; }
    const MinMaxBox& bounds() const { return m_bounds; }
    bool overflowed() const { return m_overflow; }

private:
    bool grow();

    uint32_t m_used = 0;
    uint32_t m_capacity = 0;
    Vector3* m_vertices = nullptr;
    MinMaxBox m_bounds;
    bool m_overflow = false;
    bool m_growable;
};

// The Jenkins mix of three-word blocks from the golden-ratio start value.
uint32_t hashWords(const uint32_t* words, uint32_t count);

// The velocities of a body on either side of a velocity exchange.
class MirrorBodyAccess {
public:
    virtual ~MirrorBodyAccess() = default;
    virtual Vector3 linearVelocity() const = 0;
    virtual Vector3 angularVelocity() const = 0;
    virtual void setLinearVelocity(const Vector3& v) = 0;
    virtual void setAngularVelocity(const Vector3& v) = 0;
    virtual void addVelocityChange(const Vector3& linear, const Vector3& angular) = 0;
    virtual bool isKinematic() const = 0;
    virtual float sleepLinearVelocity() const = 0;
    virtual float sleepAngularVelocity() const = 0;
    virtual void wake() = 0;
};

class GeometryMirror {
public:
    // The profiler's zones kMirrorZone* time the region operations (none without a profiler).
    explicit GeometryMirror(ProfileZoneTable* profiler = nullptr);
    ~GeometryMirror();
    GeometryMirror(const GeometryMirror&) = delete;
    GeometryMirror& operator=(const GeometryMirror&) = delete;

    void setSourceScene(MirrorSourceScene* scene) { m_sourceScene = scene; }

    // ---- regions ----
    static uint32_t regionBucket(const MinMaxBox& box);
    // The region of this callback whose box has the same minimum corner (exact comparison), with its
    // predecessor in the chain (null at the head).
    MirrorRegion* findRegion(MirrorRegionCallback* callback, const MinMaxBox& box, MirrorRegion** previous);
    void linkRegion(MirrorRegion* region);
    // Releases the placeholder and the region's shape, leaves the chain, then frees the region (source
    // flag kMirrorSourceFreesAtOnce) or keeps it for reuse.
    void unlinkRegion(MirrorRegion* region, MirrorRegion* previous);
    // A registered region gets one more reference; a new one is populated and linked. Under the lock.
    MirrorRegion* addRegion(MirrorRegionCallback* callback, const MinMaxBox& box, uintptr_t userWord);
    // A new region with a placeholder of the source scene (kind from the callback kind: 2 -> 1, 1 -> 3,
    // 4 -> 5, else 0); no registered region is looked up.
    MirrorRegion* addRegionWithPlaceholder(MirrorRegionCallback* callback, const MinMaxBox& box,
                                           uintptr_t userWord);
    // The registered region of the callback and box, when it has one reference and no placeholder yet,
    // gets a placeholder of the source scene (kind as for addRegionWithPlaceholder). Answers the region's
    // placeholder: null when no region was found, or when it had more references and none yet, or when the
    // placeholder's memory failed.
    MirrorPlaceholder* notePlaceholder(MirrorRegionCallback* callback, const MinMaxBox& box);
    // One reference less; at 0 the region is unlinked. A region that is not registered: code 2.
    void releaseRegion(MirrorRegionCallback* callback, const MinMaxBox& box);
    // Gives the region its mesh and shape: a matching built mesh, else one built from the triangles in its
    // box (warning 206 when they did not all fit). False when there is nothing to build from, for clients
    // of kind 1 and for clients of kind 4 (their shapes are mirrored one by one).
    bool populateRegion(MirrorRegion* region);
    // Builds the box's region mesh ahead of a region (kept as spare); true when one exists or was built.
    bool prebuildRegionMesh(MirrorClient* client, MirrorRegionCallback* callback, const MinMaxBox& box);
    // The first in-use, then spare, region mesh of the box's corner that the callback accepts; take moves
    // a spare one into use and raises the use count.
    MirrorMesh* findRegionMesh(MirrorRegionCallback* callback, const MinMaxBox& box, bool take);
    // The triangles of the source shapes in the box that pass the region's tests (region may be null).
    void collectRegionShapes(MirrorRegionCallback* callback, const MinMaxBox& box, const uint32_t* groupsMask,
                             TriangleBuffer& buffer, MirrorRegion* region);
    // Drops every region of the callback and every mirrored actor made for it (an emptied record goes).
    void removeCallback(MirrorRegionCallback* callback);
    // Clients of kind 4: every bodiless triangle mesh and heightfield in the region's box that passes the
    // group table, the groups mask and the shape filter is mirrored one shape at a time, and each shape is
    // handed to the region's callback. True when any of them has a mirrored actor.
    bool mirrorStaticMeshShapes(MirrorRegion* region);
    // The client shape of one static mesh or heightfield for the region's callback (the one made before
    // when there is one), in out; answers its mirrored actor (null when none could be made).
    MirroredActor* mirrorStaticShape(MirrorRegion* region, MirrorSourceShape* shape, MirrorClientShape** out);

    // ---- meshes ----
    MirrorMesh* findMeshBySource(uint32_t kind, const MirrorSourceKey& key) const;
    // The client mesh of all of a triangle mesh's triangles (or of a heightfield's triangles inside its
    // world bounds), made by the region's client once per source and kept in use; null when the client
    // refuses it.
    MirrorMesh* meshCopyOfTriangleMesh(MirrorSourceShape* source, MirrorRegion* region);
    MirrorMesh* meshCopyOfHeightfield(MirrorSourceShape* source, MirrorRegion* region);
    // Frees up to kMirrorSpareReleaseBatch spare meshes through the client; true when there were any.
    bool releaseSpareMeshes(MirrorClient* client);
    // Marks the step and moves unused meshes to the spare list (freed when they have no client mesh).
    void beforeStep();
    void afterStep() { m_stepping = false; }
    // Frees every region and mesh record (placeholders and shapes released).
    void clear();

    // ---- mirrored actors ----
    // A source shape entered the placeholder's region: its actor is mirrored for the region's callback
    // (queued while the source scene steps).
    void onShapeEnteredRegion(MirrorPlaceholder* placeholder, MirrorSourceShape* shape);
    // A source shape left it: its mirrored actor loses a use and goes at 0 (queued while stepping unless the
    // source frees at once).
    void onShapeLeftRegion(MirrorPlaceholder* placeholder, MirrorSourceShape* shape);
    // After the step (the stepping mark cleared): the queued notifications in order, then the queue is
    // emptied.
    void processPendingNotifications();
    // The actor's mirrored copy for the region: a client actor from its body (null when the client refuses
    // it), then a shape per source shape that passes the filter.
    MirroredActor* mirrorActor(MirrorSourceActor* actor, MirrorActorRecord* record, MirrorRegion* region);
    // The shape of the source shape's kind for the mirrored actor (mesh copies for meshes and
    // heightfields); null when none is made.
    MirrorClientShape* createMirroredShapeOfKind(MirrorSourceShape* shape, MirroredActor* mirrored,
                                                 MirrorRegion* region);
    // Follows the records' awake sources with their mirrored actors (the countdown keeps a source that fell
    // asleep followed for kMirrorFollowSteps more steps).
    void updateRecords();
    MirrorActorRecord* findOrCreateRecord(MirrorSourceActor* actor);
    // The source actor goes: every mirrored actor of it is released (kind-5 callbacks told of their
    // shapes), its record deleted and the queued notifications of its shapes dropped.
    void onSourceActorRemoved(MirrorSourceActor* actor);
    // The source shape goes: every client shape made from it is released (kind-5 callbacks told), a
    // mirrored actor left without shapes goes, and so does an emptied record.
    void onSourceShapeReleased(MirrorSourceShape* shape);
    // Releases the mirrored shapes that no longer pass the shape filter of their client; a mirrored actor
    // left without shapes goes. Entries that never had a shape are kept. True when the record was emptied
    // and deleted.
    bool pruneRecord(MirrorActorRecord* record);
    // An entry is spent when its use count is 0; a kind-4 entry, which counts no uses, once it has no
    // shapes. The three operations below remove spent entries and delete (and detach from their source
    // actor) the records they empty.
    static bool isSpent(const MirroredActor& mirrored);
    // A source shape left the placeholder's region: the region callback's mirrored actor in the record
    // loses one use. True when the record was emptied and deleted.
    bool releaseRecord(MirrorPlaceholder* placeholder, MirrorActorRecord* record);
    // The spent entries of the records made for clients of kind 4 (a static shape that could not be made
    // leaves its entry without shapes).
    void pruneKindFourRecords();
    // The callback's mirrored actor in every record loses one use.
    void decrementActorUse(MirrorRegionCallback* callback);
    // Clients of kind 1: switches on (or off) every triangle of the mirrored actor's bodiless triangle-mesh
    // shapes whose bounds meet the world box, walking from the last triangle; a refusal is warning 206 and
    // the walk goes on.
    void setTrianglesEnabled(const MinMaxBox& box, MirroredActor* mirrored, bool enable);
    // Copies the record's actor changes from the source actor to every client actor (body flags with
    // kMirrorBodyFlagKinematic; the solver setting for clients of kind 1 only).
    void refreshActors(MirrorActorRecord* record);
    // Copies the record's shape changes from each source shape to the client shapes made from it.
    void refreshShapes(MirrorActorRecord* record);
    // The changes (kMirrorChange* shape bits) from the source shape reach the client shape made from it for
    // the client: the mesh setting only for clients of kind 1, the local pose only for shapes that keep one.
    void refreshShape(MirrorClientShape* shape, const MirrorSourceShape& source, const MirrorClient& client,
                      uint32_t changes);
    MirroredActor* findMirroredActor(MirrorActorRecord* record, MirrorRegionCallback* callback,
                                     uint32_t* index) const;
    uint32_t recordCount() const { return m_actorRecords.size(); }
    uint32_t kindFourRecordCount() const { return m_kindFourRecords.size(); }
    uint32_t pendingNotificationCount() const { return m_pendingCount; }

    // ---- client objects ----
    // Fills the entry's object from the source shape (and its actor from the source body): planes,
    // spheres, boxes, capsules and convex shapes; triangle meshes with their data for clients of kind 4
    // and, as the direct routines give them, of kind 1; heightfields with their data and settings for
    // clients of kind 1. False for other types or when the client refuses.
    bool createClientObject(MirrorSourceShape* source, MirrorClient* client, MirrorClientObject& entry);
    // The client's object of the source with one more use, made on the first; null when it cannot be made.
    MirrorClientShape* acquireClientObject(MirrorClient* client, MirrorSourceShape* source);
    // The object, or null; under the lock.
    MirrorClientShape* findClientObject(MirrorClient* client, const MirrorSourceShape* source);
    // One use less; at 0 the object (its parts first) and its actor are released. Under the lock.
    void releaseClientObject(MirrorClientShape* object);
    // Release the entries whatever their use counts: all, those made from the actor's shapes, or those
    // made from a source object: the shape itself, or the shapes over it when it is mesh data
    // (MirrorSourceShape::meshData). Under the lock.
    void releaseAllClientObjects();
    void releaseClientObjectsOfActor(const MirrorSourceActor* actor);
    void releaseClientObjectsOfMeshes(const void* sourceObject);
    // The source actor's changes (kMirrorChange* bits) reach the client objects made from its shapes: the
    // shape bits refresh each object from its source, the actor bits its actor; with kMirrorChangePrune an
    // object whose source no longer passes its client's shape filter is released. Under the lock.
    void refreshClientObjectsOfActor(const MirrorSourceActor* actor, uint32_t changes);
    uint32_t clientObjectCount() const { return m_clientObjects.size(); }

    // ---- bounds proxies ----
    // The actor gets a proxy holder with a pair for each client (a proxy at once when the actor is awake).
    // False when memory fails (nothing kept).
    bool addProxyHolder(MirrorSourceActor* actor, MirrorClient* const* clients, uint32_t clientCount);
    // Releases every proxy of the actor's holder through its client and forgets the holder.
    void removeProxyHolder(MirrorSourceActor* actor);
    // The actor's proxies are brought up to date at the next updateBoundsProxies.
    void noteProxyOwner(MirrorSourceActor* actor);
    // For every noted actor: an awake one's proxies take its world bounds (made by their client when it
    // has none), a sleeping one's are released. The noted list is then emptied.
    void updateBoundsProxies();
    // A new client gets a pair in every holder.
    void addClientProxies(MirrorClient* client);
    uint32_t proxyHolderCount() const { return m_proxyHolders.size(); }

    // ---- shapes ----
    bool shapePassesFilter(const MirrorSourceShape& shape, const MirrorClient& client) const;
    void releaseClientShape(MirrorClientShape* shape);

    // ---- followers ----
    // The mirrored body gets x of the source's velocities as a velocity change, the source keeps 1 - x;
    // nothing for a zero velocity or a kinematic mirrored body.
    void exchangeVelocity(MirrorBodyAccess& source, MirrorBodyAccess& mirrored, float fraction);
    // The exchange between every source body and its mirrored bodies with their client's fraction (clients
    // of kind 1 aside), then between every client object's source body and its actor with fraction 1.
    void exchangeAllVelocities();

    uint32_t placeholderCount() const { return m_placeholderCount; }
    uint32_t mirroredShapeCount() const { return m_mirroredShapeCount; }
    uint32_t meshesInUseCount() const { return m_meshesInUse.size(); }
    uint32_t spareMeshCount() const { return m_spareMeshes.size(); }
    MirrorMesh* meshInUseAt(uint32_t i) const { return static_cast<MirrorMesh*>(m_meshesInUse.at(i)); }
    bool isStepping() const { return m_stepping; }

private:
    MirrorRegion* makeRegion(MirrorRegionCallback* callback, const MinMaxBox& box, uintptr_t userWord);
    void freeRegion(MirrorRegion* region);
    // The region's placeholder of the source scene, of the callback kind's placeholder kind; false, with an
    // out-of-memory report, when its memory fails.
    bool attachPlaceholder(MirrorRegion* region, MirrorRegionCallback* callback, const MinMaxBox& box);
    MirrorMesh* makeMesh(void* clientMesh, uint32_t kind, const MirrorSourceKey& key, uint32_t useCount);
    void freeMesh(MirrorMesh* mesh);
    void giveRegionItsMesh(MirrorRegion* region, MirrorMesh* mesh);
    MirrorMesh* meshCopy(MirrorSourceShape* source, MirrorRegion* region, uint32_t kind);
    MirroredActor* createMirroredActor(MirrorRegion* region, MirrorActorRecord* record, bool withBody);
    MirrorClientShape* createShapeCommon(MirrorShapeDescriptor& descriptor, MirrorSourceShape* source,
                                         MirroredActor* mirrored, MirrorMesh* mesh = nullptr);
    MirrorClientShape* createMirroredShape(MirrorSourceShape* source, MirrorMesh* mesh,
                                           MirroredActor* mirrored);
    // One routine per source kind: the kind's own values into the descriptor, then createShapeCommon. The
    // mesh kinds give a client of kind 1 the source's data, others a copy of its triangles.
    MirrorClientShape* mirrorPlane(MirrorSourceShape* shape, MirroredActor* mirrored);
    MirrorClientShape* mirrorSphere(MirrorSourceShape* shape, MirroredActor* mirrored);
    MirrorClientShape* mirrorBox(MirrorSourceShape* shape, MirroredActor* mirrored);
    // Radius and height; a sphere source gives height 0.
    MirrorClientShape* mirrorCapsule(MirrorSourceShape* shape, MirroredActor* mirrored);
    MirrorClientShape* mirrorConvex(MirrorSourceShape* shape, MirroredActor* mirrored, MirrorRegion* region);
    MirrorClientShape* mirrorTriangleMesh(MirrorSourceShape* shape, MirroredActor* mirrored,
                                          MirrorRegion* region);
    MirrorClientShape* mirrorHeightfield(MirrorSourceShape* shape, MirroredActor* mirrored,
                                         MirrorRegion* region);
    void removeRecordEntry(MirrorActorRecord* record, uint32_t index);
    // Releases the mirrored actor's shape at the index with its mesh use; the next shape becomes the first.
    void releaseMirroredShapeAt(MirroredActor* mirrored, uint32_t index);
    // The compound (kind 9, flags kMirrorShapeFlagsCompound) whose parts the mirrored actor's next shapes
    // become, made by its client actor for partCount parts; it becomes the mirrored actor's first shape and
    // is registered with its callback (clients of kind 4 aside). Nothing when the client refuses it.
    void mirrorMeshShape(MirroredActor* mirrored, uint32_t partCount);
    // A kind-4 client's region callback receives the shape made from the source shape (made now when none
    // was, wheels aside).
    void handStaticShapeToCallback(MirrorRegion* region, MirroredActor* mirrored, MirrorSourceShape* shape);
    // The shape of the mirrored actor made from the source shape (a compound's part), or null.
    static MirrorClientShape* shapeMadeFrom(const MirroredActor* mirrored, const MirrorSourceShape* source);
    // The source scene's shapes overlapping the box (the temporary array the caller frees), with their count;
    // null when the scene has none to give.
    MirrorSourceShape** overlapSourceShapes(const MinMaxBox& box, const uint32_t* groupsMask,
                                            uint32_t* count);
    // The values every mirrored shape takes from its source (flags with kMirrorShapeFlagMirrored).
    static void describeCommon(MirrorShapeDescriptor& descriptor, const MirrorSourceShape& source);
    // A client object's descriptor from its source: the common values and those of its kind that the
    // client takes; false for a type no client object is made of.
    static bool describeClientObject(MirrorShapeDescriptor& descriptor, const MirrorSourceShape& source,
                                     const MirrorClient& client);
    MirrorProxyHolder* findProxyHolder(const MirrorSourceActor* actor, uint32_t* index) const;
    // One pair brought up to date with the actor's state.
    static void updateProxyPair(MirrorProxyHolder& holder, uint32_t pair);
    void releaseProxyHolderAt(uint32_t index);
    // Forgets queued notifications of the shape (its pointer is about to go).
    void dropPendingOf(const MirrorSourceShape* shape);
    // Forgets queued notifications of the placeholder (its region is being unlinked).
    void dropPendingOfPlaceholder(const MirrorPlaceholder* placeholder);
    void deleteRecord(MirrorActorRecord* record);
    // One use less of the callback's mirrored actor in the record (kind-4 entries count none), which goes
    // once it is spent; true when that emptied the record and it was deleted.
    bool dropActorUse(MirrorActorRecord* record, MirrorRegionCallback* callback);
    // Gives back the mesh use every shape of the mirrored actor holds; its mesh list then holds none.
    static void releaseMeshUses(MirroredActor& mirrored);
    bool queueNotification(MirrorPlaceholder* placeholder, MirrorSourceShape* shape,
                           MirrorActorRecord* record, uint32_t kind);
    void moveMirroredActor(MirrorSourceActor& source, MirroredActor& mirrored);
    // The client actor follows the source body: its pose, or the look-ahead target for the client's kind.
    void moveClientActor(MirrorSourceActor& source, MirrorClientActor& actor, const MirrorClient& client);
    void releaseClientObjectAt(uint32_t index);
    // Releases every entry the predicate picks, whatever its use count; under the lock.
    template <typename Pick> void releaseClientObjectsWhere(Pick pick);
    bool gatherBoxTriangles(MirrorRegionCallback* callback, const MinMaxBox& box, const uint32_t* groupsMask,
                            TriangleBuffer& buffer, MirrorRegion* region);

    MirrorSourceScene* m_sourceScene = nullptr;
    ProfileZoneTable* m_profiler = nullptr;
    uint32_t m_placeholderCount = 0;
    uint32_t m_mirroredShapeCount = 0;
    PointerArray m_meshesInUse;
    PointerArray m_regionBuckets;
    PointerArray m_spareMeshes;
    PhysicsMutex m_lock;
    PointerArray m_reusableRegions;
    PointerArray m_actorRecords;
    PointerArray m_kindFourRecords;
    PointerArray m_clientObjects;
    PointerArray m_proxyHolders;
    PointerArray m_proxyOwners;
    MirrorNotification* m_pendingNotifications = nullptr;
    uint32_t m_pendingCount = 0;
    uint32_t m_pendingCapacity = 0;
    bool m_stepping = false;
};

} // namespace vireo::physicssdk
