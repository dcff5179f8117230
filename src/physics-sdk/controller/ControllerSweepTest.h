#pragma once
// A controller's sweep state: the touched-geometry cache it sweeps against, kept from move to move, and
// the settings and flags of the move in progress; with the volume that is swept and the closest-hit
// search over the cache. One lives in every controller.

#include "physics-sdk/controller/ControllerTypes.h"
#include "physics-sdk/controller/TouchedGeometry.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

class ControllerCore;
class ControllerDebugRender;
class ControllerSweepTest;
class PhysicsScene;
class SweepQueryUtility;

// The height of the box the touched-geometry cache covers, over the box it was asked for.
inline constexpr float kTouchedCacheInflation = 4.0f;
// The iterations of a collide-and-slide loop of the side pass.
inline constexpr uint32_t kControllerMaxIterations = 10;
// Storage tag of the cache arrays.
inline constexpr int32_t kControllerTagCacheArray = 289;

// The pass of a move in progress.
inline constexpr uint32_t kPassUp = 0;
inline constexpr uint32_t kPassSide = 1;
inline constexpr uint32_t kPassDown = 2;
inline constexpr uint32_t kPassCount = 3;

// Volume kinds.
inline constexpr uint32_t kVolumeBox = 0;
inline constexpr uint32_t kVolumeCapsule = 1;
inline constexpr uint32_t kVolumeNone = 2;

// The collision volume of a controller at a position.
struct ControllerVolume {
    ExtendedVector3 position{0.0, 0.0, 0.0};
    uint32_t kind = kVolumeNone;
    Vector3 halfExtents{0.0f, 0.0f, 0.0f}; // box
    float radius = 0.0f;                   // capsule
    float height = 0.0f;                   // capsule: the inner segment's length

    // The box covering the volume grown by the sweep test's skin width, from position to position +
    // displacement, in double precision.
    void sweptBounds(const ControllerSweepTest& sweep, ExtendedBox& out, const ExtendedVector3& from,
                     const Vector3& displacement) const;
};

// The result of one closest-hit search.
struct SweptContact {
    ExtendedVector3 worldPoint;
    Vector3 normal;
    float distance;
    uint32_t triangleIndex;       // kNoTriangle when the hit is not on a mesh triangle
    const TouchedRecord* touched; // null without a hit
};
inline constexpr uint32_t kNoTriangle = 0xFFFFFFFF;

// The other controllers a move treats as obstacles, with the cores they came from.
struct BoxObstacles {
    const ExtendedBox* boxes = nullptr;
    ControllerCore* const* cores = nullptr;
    uint32_t count = 0;
};
struct CapsuleObstacle {
    ExtendedVector3 start, end;
    float radius;
};
struct CapsuleObstacles {
    const CapsuleObstacle* capsules = nullptr;
    ControllerCore* const* cores = nullptr;
    uint32_t count = 0;
};

// What the passes of one move share: the scene, filters and obstacles.
struct MoveContext {
    PhysicsScene* scene;
    ControllerCore* core;
    BoxObstacles boxObstacles;
    CapsuleObstacles capsuleObstacles;
    uint32_t activeGroups;
    float minimumDistance;
    const uint32_t* groupsMask;
};

// A growable array of plain records whose storage comes from the remembered allocator (tag 289).
template <typename Record> struct ControllerArray {
    Record* begin = nullptr;
    Record* end = nullptr;
    Record* capacityEnd = nullptr;

    uint32_t size() const { return static_cast<uint32_t>(end - begin); }
    uint32_t capacity() const { return static_cast<uint32_t>(capacityEnd - begin); }
    // Grows the storage to capacity records, copying the old ones; false when the allocation fails.
    bool growTo(uint32_t capacity);
    void cutTo(uint32_t count) { end = begin + count; }
    void release();
};

class ControllerSweepTest {
public:
    ControllerSweepTest();
    ~ControllerSweepTest();
    ControllerSweepTest(const ControllerSweepTest&) = delete;
    ControllerSweepTest& operator=(const ControllerSweepTest&) = delete;

    // ---- move (collide and slide) ----
    // The three passes of a move; moves the volume's position and writes the collision flags.
    void moveCharacter(const MoveContext& context, ControllerVolume& volume, const Vector3& displacement,
                       uint32_t& flagsOut);
    // One collide-and-slide loop along direction; true when at least one sweep ran.
    bool collideAndSlide(const MoveContext& context, ControllerVolume& volume, const Vector3& direction,
                         uint32_t iterations, uint32_t* collisionCountOut, bool obstacleBonus);
    // The constrained pass's slide down a slope too steep to stand on.
    void slideDown(const MoveContext& context, ControllerVolume& volume, const Vector3& displacement,
                   double h0);
    // The direction after a hit: the sweep direction mirrored about the contact plane, then projected on it
    // (normalised in a slide down); in the constrained pass the normal loses its up component first.
    Vector3 slideDirection(const Vector3& normal, const Vector3& direction) const;

    // ---- touched-geometry cache ----
    // Makes the cache cover the query box: the static part is kept while the box stays inside the cache
    // box, the dynamic part and the other controllers are gathered again when refresh is set.
    void updateTouchedGeometry(const MoveContext& context, const ControllerVolume& volume,
                               const ExtendedBox& queryBox);
    // Appends the other controllers whose volumes overlap the gather box.
    void addObstacles(const MoveContext& context, const ExtendedBox& gatherBox);
    // Empties the cache box so that the next query gathers everything again.
    void invalidateCache() { cacheBox = emptyExtendedBox(); }

    // ---- closest hit ----
    // True when some record is hit closer than the contact's distance on entry; the contact then holds
    // the closest hit (an earlier record wins a tie).
    bool findClosestHit(SweptContact& contact, const ControllerVolume& volume,
                        const ExtendedVector3& position, const Vector3& direction);

    // Appends a record of the kind (its head filled) and returns it; null when the allocation fails.
    void* appendTouched(TouchedKind kind, void* user, const ExtendedVector3& offset);
    // The touched-record stream.
    const unsigned char* touchedBegin() const { return touchedRecords.begin; }
    const unsigned char* touchedEnd() const { return touchedRecords.end; }

    ControllerDebugRender* debugRender = nullptr;
    ControllerArray<TriangleVertices> worldTriangles;
    ControllerArray<TriangleVertices> edgeTriangles;
    ControllerArray<uint32_t> triangleFlags;
    ControllerArray<unsigned char> touchedRecords;
    ExtendedBox cacheBox;
    uint32_t passIndex = 0;
    uint32_t cachedTriangle[kPassCount] = {0, 0, 0};
    // The static part's sizes: touched bytes, world triangles, edge triangles, flag words.
    uint32_t staticTouchedBytes = 0;
    uint32_t staticTriangles = 0;
    uint32_t staticEdgeTriangles = 0;
    uint32_t staticFlags = 0;
    Vector3 lastWorldNormal{0.0f, 0.0f, 0.0f}; // of the last hit on scene geometry
    float slopeLimit = 0.0f;
    float skinWidth = 0.0f;
    float stepOffset = 0.0f;
    float cacheInflation = kTouchedCacheInflation;
    uint32_t upAxis = 0;
    uint32_t maxIterations = kControllerMaxIterations;
    bool needsConstrainedPass = false;
    bool constrainedPass = false;
    bool slopeHandlingOn = false;
    bool hitWorldGeometry = false;
    bool reportsOn = false;
    bool normaliseSlide = false;
    bool refreshDynamicGeometry = false;
    // The query object of the move in progress.
    SweepQueryUtility* utility = nullptr;
};

} // namespace vireo::physicssdk
