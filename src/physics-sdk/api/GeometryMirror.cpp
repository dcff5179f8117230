/*
 * Keeps copies of a source scene's geometry in the forms its clients need: region meshes,
 * kinematic client actors, bounds proxies and shared client objects. A region usually gathers the
 * triangles in its box, has its client build a mesh and hands the resulting shape to its callback.
 * Shapes that enter or leave a placeholder add or release entries in the record kept on their
 * source actor. A step runs from beforeStep, which moves the copies and retires unused meshes, to
 * processPendingNotifications, which replays the queued enters and leaves. Source actors and
 * shapes are held by raw pointer, so their removal must be reported while they still exist.
 */
#include "physics-sdk/api/GeometryMirror.h"

#include "physics-sdk/api/SceneProfileZones.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/RigidBodyCore.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kMirrorGoldenRatio = 0x9e3779b9u;
// Client and callback kinds the operations tell apart.
constexpr uint32_t kMirrorClientDirect = 1;
// Clients of this kind create shapes for bodiless sources directly, without a client actor. Their
// moving actors get a kinematic target instead of a pose, and their shapes go to the callback
// through receiveShape instead of registerShape.
constexpr uint32_t kMirrorClientStaticShapes = 4;
// For a region of this kind of client, triangle meshes and heightfields never reach the triangle
// buffer: the callback receives the source shape itself. Its callback is also told with
// removeShape before a mirrored shape is released.
constexpr uint32_t kMirrorClientHandsMeshes = 5;
// These two callback kinds are the ones whose regions also take in the triangles of convex shapes;
// with other kinds a convex is left out of the buffer.
constexpr uint32_t kMirrorCallbackConvexA = 2;
constexpr uint32_t kMirrorCallbackConvexB = 3;
// The largest vertex count a growable buffer may reach: a whole number of triangles below 2^32.
constexpr uint32_t kMirrorBufferVertexLimit = 0xFFFFFFFCu / 2u;

// Mixes three words so that a change in one spreads to the others. Each statement uses the results
// of those before it, and the unsigned arithmetic wraps on purpose, so neither the order nor the
// shift counts can change without changing every hash value.
void mirrorMix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b, a -= c, a ^= c >> 13;
    b -= c, b -= a, b ^= a << 8;
    c -= a, c -= b, c ^= b >> 13;
    a -= b, a -= c, a ^= c >> 12;
    b -= c, b -= a, b ^= a << 16;
    c -= a, c -= b, c ^= b >> 5;
    a -= b, a -= c, a ^= c >> 3;
    b -= c, b -= a, b ^= a << 10;
    c -= a, c -= b, c ^= b >> 15;
}

bool mirrorIsMeshType(uint32_t type) {
    return type == kMirrorShapeTriangleMesh || type == kMirrorShapeHeightfield;
}

// Decides both whether a convex shape is gathered and whether the extra exclusions for convex
// gathering apply in collectRegionShapes. Those exclusions then hold for every shape type, meshes
// included.
bool mirrorCallbackGathersConvex(uint32_t callbackKind) {
    return callbackKind == kMirrorCallbackConvexA || callbackKind == kMirrorCallbackConvexB;
}

// Translates a callback's kind into the kind word stored in its placeholder. The two numberings
// are separate: callback kind 2 gives 1, kind 1 gives 3, kind 4 gives 5, and every other kind
// gives 0.
uint32_t mirrorPlaceholderKind(uint32_t callbackKind) {
    switch (callbackKind) {
    case 2:
        return 1;
    case 1:
        return 3;
    case 4:
        return 5;
    default:
        return 0;
    }
}

// Removes the entry from the array keeping the order of the rest; false when absent.
bool mirrorEraseKeepingOrder(PointerArray& array, void* entry) {
    // Stops at the first match, so a pointer stored twice loses only its first entry. The return
    // inside the loop also means that the array is never indexed after it has become shorter.
    for (uint32_t i = 0; i < array.size(); ++i) {
        if (array.at(i) == entry) {
            array.eraseRange(i, i + 1);
            return true;
        }
    }
    return false;
}

bool mirrorContains(const PointerArray& array, const void* entry) {
    for (uint32_t i = 0; i < array.size(); ++i) {
        if (array.at(i) == entry) {
            return true;
        }
    }
    return false;
}

// A triangle sink over a buffer: every triangle the source finds goes to the buffer.
class MirrorBufferSink final : public MirrorTriangleSink {
public:
    explicit MirrorBufferSink(TriangleBuffer& buffer) : m_buffer(buffer) {}
    // Answers true even when the buffer refused the triangle, so the source is not told of a full
    // buffer. The loss shows only in the buffer's overflow mark, which the gathering methods check
    // once the source is done.
    bool addTriangle(const Vector3& a, const Vector3& b, const Vector3& c) override {
        m_buffer.addTriangle(a, b, c);
        return true;
    }

private:
    TriangleBuffer& m_buffer;
};

} // namespace

// Takes three words a round, then mixes in the total count and the one or two words left. For five
// words the loop takes words 0 to 2, then c gains 5, b gains word 4 and a gains word 3 before the
// last mix. Adding the count keeps inputs that differ only by trailing zero words apart.
uint32_t hashWords(const uint32_t* words, uint32_t count) {
    uint32_t a = kMirrorGoldenRatio;
    uint32_t b = kMirrorGoldenRatio;
    uint32_t c = 0;
    uint32_t left = count;
    while (left >= 3) {
        a += words[0], b += words[1], c += words[2];
        mirrorMix(a, b, c);
        words += 3;
        left -= 3;
    }
    c += count;
    if (left == 2) {
        b += words[1];
    }
    if (left >= 1) {
        a += words[0];
    }
    mirrorMix(a, b, c);
    return c;
}

// ---- keys ----

MirrorSourceKey MirrorSourceKey::ofObject(const void* object) {
    MirrorSourceKey key;
    // Widened to 64 bits first, because shifting a 32-bit pointer value by 32 below would be
    // undefined.
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    key.words[0] = static_cast<uint32_t>(address);
    key.words[1] = static_cast<uint32_t>(address >> 32);
    return key;
}

// Identifies a region by the bits of its minimum corner alone. Boxes that share that corner give
// the same key whatever their maximum is. Object keys use the same three words, which is why mesh
// lookups compare the mesh kind along with the key.
MirrorSourceKey MirrorSourceKey::ofCorner(const Vector3& corner) {
    MirrorSourceKey key;
    key.words[0] = sdkFloatBits(corner.x);
    key.words[1] = sdkFloatBits(corner.y);
    key.words[2] = sdkFloatBits(corner.z);
    return key;
}

bool MirrorSourceKey::operator==(const MirrorSourceKey& other) const {
    return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2];
}

// ---- triangle buffer ----

bool TriangleBuffer::reserve(uint32_t vertices) {
    // The state of the last use is reset before anything can fail, so the buffer is empty and
    // carries no overflow mark whichever way this returns.
    m_used = 0;
    m_overflow = false;
    m_bounds.clearToEmpty();
    // An allocation of exactly the requested size is kept and reused; any other size, larger or
    // smaller, is freed and allocated again. Asking for 0 vertices leaves the buffer without
    // memory.
    if (vertices == m_capacity && (m_vertices != nullptr || vertices == 0)) {
        return true;
    }
    physicsFreeIfSet(m_vertices);
    m_vertices = nullptr;
    m_capacity = 0;
    if (vertices == 0) {
        return true;
    }
    m_vertices =
        static_cast<Vector3*>(physicsAllocate(sizeof(Vector3) * size_t(vertices), kMirrorTagTriangles));
    if (m_vertices == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for a mirror triangle buffer of %u vertices", vertices);
    }
    m_capacity = vertices;
    return true;
}

// Doubles the capacity and moves the stored vertices over. An empty buffer starts at 192 vertices,
// which is 64 triangles, and then goes to 384 and 768. Above half the limit the next size is the
// limit itself, so the doubling cannot wrap. When memory runs out the old vertices and capacity
// stay as they were.
bool TriangleBuffer::grow() {
    if (m_capacity >= kMirrorBufferVertexLimit) {
        return false;
    }
    const uint32_t next =
        m_capacity < 3
            ? 3 * 64
            : (m_capacity > kMirrorBufferVertexLimit / 2 ? kMirrorBufferVertexLimit : m_capacity * 2);
    auto* moved = static_cast<Vector3*>(physicsAllocate(sizeof(Vector3) * size_t(next), kMirrorTagTriangles));
    if (moved == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory to grow a mirror triangle buffer to %u vertices", next);
    }
    // With nothing stored the old pointer may be null, which memcpy must not be given even for 0
    // bytes.
    if (m_used != 0) {
        std::memcpy(moved, m_vertices, sizeof(Vector3) * size_t(m_used));
    }
    physicsFreeIfSet(m_vertices);
    m_vertices = moved;
    m_capacity = next;
    return true;
}

// Stores all three corners or none, so the used count stays a multiple of three. A refused
// triangle marks the overflow and leaves the bounds alone, so the bounds cover exactly the
// triangles that are stored.
bool TriangleBuffer::addTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    // The subtraction cannot wrap because the used count never passes the capacity. With a
    // capacity of 192, a used count of 189 still takes one triangle, while 192 leaves no room and
    // a growable buffer grows first.
    if (m_capacity - m_used < 3 && !(m_growable && grow())) {
        m_overflow = true;
        return false;
    }
    m_vertices[m_used] = a;
    m_vertices[m_used + 1] = b;
    m_vertices[m_used + 2] = c;
    m_used += 3;
    m_bounds.includePoint(a);
    m_bounds.includePoint(b);
    m_bounds.includePoint(c);
    return true;
}

void TriangleBuffer::clear() {
    physicsFreeIfSet(m_vertices);
    m_vertices = nullptr;
    m_capacity = 0;
    m_used = 0;
    m_bounds.clearToEmpty();
}

// ---- the mirror ----

namespace {

// The profiler's zone for the scope, when the mirror has a profiler.
class MirrorZoneScope {
public:
    // Without a profiler the optional stays empty and the scope costs only this test. Otherwise
    // the zone object lives until the end of the enclosing block, early returns included.
    MirrorZoneScope(ProfileZoneTable* profiler, uint32_t zone) {
        if (profiler != nullptr) {
            m_zone.emplace(*profiler, zone);
        }
    }
    MirrorZoneScope(const MirrorZoneScope&) = delete;
    MirrorZoneScope& operator=(const MirrorZoneScope&) = delete;

private:
    std::optional<ScopedProfileZone> m_zone;
};

} // namespace

// The bucket table is sized once here. If that fails the mirror still exists: findRegion then
// finds nothing and makeRegion refuses new regions, both by checking the table's size.
GeometryMirror::GeometryMirror(ProfileZoneTable* profiler) : m_profiler(profiler) {
    m_regionBuckets.resizeFilled(kMirrorRegionBucketCount, nullptr);
}

GeometryMirror::~GeometryMirror() {
    clear();
}

// Depends on the box's minimum corner only. Since unlinkRegion computes the bucket again from the
// region's box, that corner must not change while the region is linked.
uint32_t GeometryMirror::regionBucket(const MinMaxBox& box) {
    const MirrorSourceKey key = MirrorSourceKey::ofCorner(box.minimum);
    return hashWords(key.words, 3) & kMirrorRegionBucketMask;
}

// A region is identified by its callback and the minimum corner of its box; the maximum is not
// compared, so a box of another size at the same corner finds the same region. The entry before it
// in the chain goes to the previous argument, null for a chain head, which is what unlinkRegion
// needs to cut the region out.
MirrorRegion* GeometryMirror::findRegion(MirrorRegionCallback* callback, const MinMaxBox& box,
                                         MirrorRegion** previous) {
    MirrorRegion* before = nullptr;
    if (m_regionBuckets.size() == kMirrorRegionBucketCount) {
        auto* region = static_cast<MirrorRegion*>(m_regionBuckets.at(regionBucket(box)));
        for (; region != nullptr; before = region, region = region->next) {
            if (region->callback == callback && region->box.minimum.x == box.minimum.x &&
                region->box.minimum.y == box.minimum.y && region->box.minimum.z == box.minimum.z) {
                if (previous != nullptr) {
                    *previous = before;
                }
                return region;
            }
        }
    }
    if (previous != nullptr) {
        *previous = nullptr;
    }
    return nullptr;
}

// Puts the region at the head of its chain, so of several regions with the same callback and
// corner the newest is found first. The table must have its full size here, which makeRegion has
// checked before the region existed.
void GeometryMirror::linkRegion(MirrorRegion* region) {
    void** head = m_regionBuckets.begin() + regionBucket(region->box);
    region->next = static_cast<MirrorRegion*>(*head);
    *head = region;
}

// Builds a region that is not yet in the table. The caller has to link it or give it to
// freeRegion. The client is asked from the callback once and kept, so later code uses
// region->client without asking again.
MirrorRegion* GeometryMirror::makeRegion(MirrorRegionCallback* callback, const MinMaxBox& box,
                                         uintptr_t userWord) {
    if (m_regionBuckets.size() != kMirrorRegionBucketCount) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "the mirror has no memory for its region table");
        return nullptr;
    }
    void* memory = physicsAllocate(sizeof(MirrorRegion), kMirrorTagRegion);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror region");
        return nullptr;
    }
    auto* region = new (memory) MirrorRegion();
    region->box = box;
    region->callback = callback;
    region->client = callback->client();
    region->userWord = userWord;
    return region;
}

// Frees memory only. The client shape, the mesh use, the scene's placeholder and the chain link
// must have been dealt with by the caller, as unlinkRegion and clear do.
void GeometryMirror::freeRegion(MirrorRegion* region) {
    if (region->placeholder != nullptr) {
        physicsFree(region->placeholder);
    }
    region->~MirrorRegion();
    physicsFree(region);
}

// Takes a region apart in the order its parts depend on each other: the scene's placeholder first,
// then the client shape, then the use of the mesh that shape was made from, then the chain link.
// The region passed as previous must be the direct predecessor in the same chain, or null when the
// region is the head.
void GeometryMirror::unlinkRegion(MirrorRegion* region, MirrorRegion* previous) {
    if (region->placeholder != nullptr) {
        if (m_sourceScene != nullptr) {
            m_sourceScene->releasePlaceholder(region->placeholder->id);
        }
        --m_placeholderCount;
        physicsFree(region->placeholder);
        region->placeholder = nullptr;
    }
    if (region->shape != nullptr) {
        releaseClientShape(region->shape);
        region->shape = nullptr;
        if (region->mesh != nullptr && region->mesh->useCount != 0) {
            --region->mesh->useCount;
        }
    }
    region->mesh = nullptr;
    if (previous != nullptr) {
        previous->next = region->next;
    } else {
        m_regionBuckets.begin()[regionBucket(region->box)] = region->next;
    }
    region->next = nullptr;
    // Unless the source scene asks for freeing at once, the region is parked in the reusable list
    // and its memory stays valid until clear frees it. If the list cannot take it, it is freed
    // here so that it is not lost.
    if (m_sourceScene != nullptr && (m_sourceScene->flags() & kMirrorSourceFreesAtOnce) != 0) {
        freeRegion(region);
    } else if (!m_reusableRegions.pushBack(region)) {
        freeRegion(region);
    }
}

// Returns the region for this callback and corner, counting one more reference when it exists
// already; the user word of the latest caller replaces the older one. The lock is held throughout,
// also while the client and the callback are called from populateRegion.
MirrorRegion* GeometryMirror::addRegion(MirrorRegionCallback* callback, const MinMaxBox& box,
                                        uintptr_t userWord) {
    ScopedPhysicsLock hold(&m_lock);
    MirrorZoneScope zone(m_profiler, kMirrorZoneRegions);
    if (MirrorRegion* existing = findRegion(callback, box, nullptr)) {
        ++existing->referenceCount;
        existing->userWord = userWord;
        // Regions of kind 4 clients are filled again on each further reference, which picks up
        // static shapes that have come into the box since. Shapes mirrored earlier are found again
        // and handed over once more, not made twice.
        if (existing->client->kind() == kMirrorClientStaticShapes) {
            populateRegion(existing);
        }
        return existing;
    }
    MirrorRegion* region = makeRegion(callback, box, userWord);
    if (region == nullptr) {
        return nullptr;
    }
    // The result is ignored on purpose of registration: a region with no geometry is linked and
    // returned like any other. Filling comes before linking, so while the callback runs for a new
    // region findRegion cannot return it yet.
    populateRegion(region);
    linkRegion(region);
    return region;
}

// Makes a region that the source scene can report shapes for, through the placeholder it creates
// there. Unlike addRegion it does not look for an existing region, so each call makes a new one.
// Without a source scene the placeholder gets id 0.
MirrorRegion* GeometryMirror::addRegionWithPlaceholder(MirrorRegionCallback* callback, const MinMaxBox& box,
                                                       uintptr_t userWord) {
    MirrorZoneScope zone(m_profiler, kMirrorZoneRegions);
    MirrorRegion* region = makeRegion(callback, box, userWord);
    if (region == nullptr) {
        return nullptr;
    }
    void* memory = physicsAllocate(sizeof(MirrorPlaceholder), kMirrorTagRegion);
    if (memory == nullptr) {
        freeRegion(region);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a region placeholder");
        return nullptr;
    }
    region->placeholder = new (memory) MirrorPlaceholder();
    region->placeholder->region = region;
    region->placeholder->kind = mirrorPlaceholderKind(callback->kind());
    region->placeholder->id = m_sourceScene != nullptr ? m_sourceScene->createPlaceholder(box) : 0;
    ++m_placeholderCount;
    populateRegion(region);
    linkRegion(region);
    return region;
}

// Gives back one reference, and takes the region apart when the last one goes. Releasing a region
// that is not registered is reported and changes nothing.
void GeometryMirror::releaseRegion(MirrorRegionCallback* callback, const MinMaxBox& box) {
    MirrorZoneScope zone(m_profiler, kMirrorZoneRegions);
    MirrorRegion* previous = nullptr;
    MirrorRegion* region = findRegion(callback, box, &previous);
    if (region == nullptr) {
        reportInvalidOperation("GeometryMirror::releaseRegion: the region is not registered", __FILE__,
                               __LINE__);
        return;
    }
    if (--region->referenceCount == 0) {
        unlinkRegion(region, previous);
    }
}

// Lets the client make a shape from the mesh and hands it to the callback. The caller has already
// counted the region's use of the mesh, either in findRegionMesh or by making the mesh with a
// count of 1.
void GeometryMirror::giveRegionItsMesh(MirrorRegion* region, MirrorMesh* mesh) {
    region->mesh = mesh;
    MirrorShapeDescriptor descriptor;
    descriptor.clientMesh = mesh->clientMesh;
    MirrorClientShape* shape = region->client->createShape(descriptor);
    if (shape == nullptr) {
        return;
    }
    ++m_mirroredShapeCount;
    region->callback->receiveShape(shape, region);
    region->shape = shape;
}

// Fills a region in one of three ways. Clients of kind 1 get nothing here, since their shapes come
// in through the placeholder; kind 4 clients get separate static shapes; the others get one mesh
// for the whole box, an existing one when the callback accepts it. False means that nothing was
// put in the region, which its callers do not treat as a failure.
bool GeometryMirror::populateRegion(MirrorRegion* region) {
    const uint32_t clientKind = region->client->kind();
    if (clientKind == kMirrorClientDirect) {
        return false;
    }
    if (clientKind == kMirrorClientStaticShapes) {
        return mirrorStaticMeshShapes(region);
    }
    if (MirrorMesh* found = findRegionMesh(region->callback, region->box, true)) {
        giveRegionItsMesh(region, found);
        return true;
    }
    TriangleBuffer buffer;
    if (!gatherBoxTriangles(region->callback, region->box, region->callback->groupsMask(), buffer, region)) {
        return false;
    }
    void* clientMesh = region->client->buildMesh(buffer.vertices(), buffer.triangleCount(), buffer.bounds(),
                                                 region, nullptr, region->callback, 1);
    if (clientMesh == nullptr) {
        return false;
    }
    MirrorMesh* mesh =
        makeMesh(clientMesh, kMirrorMeshRegion, MirrorSourceKey::ofCorner(region->box.minimum), 1);
    // The mesh entry and the client's mesh are two separate things until the entry is in the list,
    // so on failure both are given back: the entry to freeMesh, the mesh to the client that built
    // it.
    if (mesh == nullptr || !m_meshesInUse.pushBack(mesh)) {
        if (mesh != nullptr) {
            freeMesh(mesh);
        }
        region->client->releaseMesh(clientMesh);
        return false;
    }
    giveRegionItsMesh(region, mesh);
    return true;
}

// Fills the buffer from the shapes in the box and answers whether it holds a triangle. The buffer
// has a fixed size, so a crowded region keeps the triangles that came first and reports a warning.
// With a kind 5 client the answer can be false although the callback received source shapes on the
// way.
bool GeometryMirror::gatherBoxTriangles(MirrorRegionCallback* callback, const MinMaxBox& box,
                                        const uint32_t* groupsMask, TriangleBuffer& buffer,
                                        MirrorRegion* region) {
    if (!buffer.reserve(kMirrorRegionBufferVertices)) {
        return false;
    }
    collectRegionShapes(callback, box, groupsMask, buffer, region);
    if (buffer.overflowed()) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a mirror region holds more than %u triangles; the rest are left out",
                           kMirrorRegionBufferVertices / 3);
    }
    return buffer.usedCount() != 0;
}

// Builds the mesh of a box before a region asks for it. The mesh goes to the spare list with a use
// count of 0, and a later populateRegion for the same corner takes it from there instead of
// gathering again. As no region exists yet, null is passed for region and mask, and the group and
// filter checks are left out.
bool GeometryMirror::prebuildRegionMesh(MirrorClient* client, MirrorRegionCallback* callback,
                                        const MinMaxBox& box) {
    if (findRegionMesh(callback, box, false) != nullptr) {
        return true;
    }
    TriangleBuffer buffer;
    if (!gatherBoxTriangles(callback, box, nullptr, buffer, nullptr)) {
        return false;
    }
    void* clientMesh = client->buildMesh(buffer.vertices(), buffer.triangleCount(), buffer.bounds(), nullptr,
                                         &box, callback, 1);
    if (clientMesh == nullptr) {
        return false;
    }
    MirrorMesh* mesh = makeMesh(clientMesh, kMirrorMeshRegion, MirrorSourceKey::ofCorner(box.minimum), 0);
    if (mesh == nullptr || !m_spareMeshes.pushBack(mesh)) {
        if (mesh != nullptr) {
            freeMesh(mesh);
        }
        client->releaseMesh(clientMesh);
        return false;
    }
    return true;
}

// Looks for a region mesh built for the same minimum corner that the callback accepts, first among
// the meshes in use and then among the spare ones. With take set the mesh counts one more use, and
// a spare mesh moves to the list in use. Without it nothing changes, as prebuildRegionMesh needs
// for its plain check.
MirrorMesh* GeometryMirror::findRegionMesh(MirrorRegionCallback* callback, const MinMaxBox& box, bool take) {
    const MirrorSourceKey key = MirrorSourceKey::ofCorner(box.minimum);
    const auto matches = [&](const MirrorMesh* mesh) {
        return mesh->kind == kMirrorMeshRegion && mesh->sourceKey == key &&
               callback->acceptsMesh(mesh->clientMesh);
    };
    for (uint32_t i = 0; i < m_meshesInUse.size(); ++i) {
        auto* mesh = static_cast<MirrorMesh*>(m_meshesInUse.at(i));
        if (matches(mesh)) {
            mesh->useCount += take ? 1 : 0;
            return mesh;
        }
    }
    for (uint32_t i = 0; i < m_spareMeshes.size(); ++i) {
        auto* mesh = static_cast<MirrorMesh*>(m_spareMeshes.at(i));
        if (!matches(mesh)) {
            continue;
        }
        // Added to the list in use before it leaves the spare list, so a failed push leaves the
        // mesh in the list that owned it.
        if (take && m_meshesInUse.pushBack(mesh)) {
            mirrorEraseKeepingOrder(m_spareMeshes, mesh);
            ++mesh->useCount;
        }
        return mesh;
    }
    return nullptr;
}

// Returns an array that the caller must free with physicsFree, or null when there is nothing to
// ask or no memory. An array with a count of 0 is possible and has to be freed too.
MirrorSourceShape** GeometryMirror::overlapSourceShapes(const MinMaxBox& box, const uint32_t* groupsMask,
                                                        uint32_t* count) {
    *count = 0;
    if (m_sourceScene == nullptr || m_sourceScene->gatherCount() == 0) {
        return nullptr;
    }
    const uint32_t high = m_sourceScene->shapeCountHigh();
    const uint32_t low = m_sourceScene->shapeCountLow();
    // The room is the difference of the two counts: 12 and 2 give space for 10 pointers. The
    // comparison keeps a low count above the high one from wrapping to a huge size.
    const uint32_t capacity = high > low ? high - low : 0;
    if (capacity == 0) {
        return nullptr;
    }
    auto* found = static_cast<MirrorSourceShape**>(
        physicsAllocate(sizeof(MirrorSourceShape*) * size_t(capacity), kMirrorTagScratch));
    if (found == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory to gather a mirror region's shapes");
        return nullptr;
    }
    // The scene's answer is cut to the capacity, so callers never read past the array even if more
    // shapes overlapped than it could hold.
    const uint32_t n = m_sourceScene->overlapBox(box, capacity, found, groupsMask);
    *count = n < capacity ? n : capacity;
    return found;
}

// Mirrors the triangle meshes and heightfields in the box whose actors have no body, one client
// shape for each source shape. Moving actors are left to the placeholder notifications. The answer
// tells whether a mirrored entry was found or made, which can be true even when the client refused
// the shape itself.
bool GeometryMirror::mirrorStaticMeshShapes(MirrorRegion* region) {
    MirrorRegionCallback* callback = region->callback;
    uint32_t count = 0;
    MirrorSourceShape** found = overlapSourceShapes(region->box, callback->groupsMask(), &count);
    if (found == nullptr) {
        return false;
    }
    const uint32_t* callbackMask = callback->groupsMask();
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        MirrorSourceShape* shape = found[i];
        const MirrorSourceActor* actor = shape->actor();
        if ((actor != nullptr && actor->hasBody()) || !mirrorIsMeshType(shape->type()) ||
            !m_sourceScene->groupsCollide(callback->collisionGroup(), shape->collisionGroup()) ||
            (callbackMask != nullptr &&
             !m_sourceScene->groupsMaskPasses(callbackMask, shape->groupsMask())) ||
            !shapePassesFilter(*shape, *region->client)) {
            continue;
        }
        MirrorClientShape* made = nullptr;
        MirroredActor* mirrored = mirrorStaticShape(region, shape, &made);
        if (mirrored == nullptr) {
            continue;
        }
        any = true;
        if (mirrored->shapes.size() != 0 && made != nullptr) {
            callback->receiveShape(made, region);
        }
    }
    physicsFree(found);
    return any;
}

// Finds or makes the one entry that a bodiless actor has for this callback, then the shape within
// it. Regions of the same callback that overlap the same mesh therefore share one client shape.
// The out argument stays null when the shape could not be made, while the returned entry remains
// valid.
MirroredActor* GeometryMirror::mirrorStaticShape(MirrorRegion* region, MirrorSourceShape* shape,
                                                 MirrorClientShape** out) {
    *out = nullptr;
    MirrorSourceActor* actor = shape->actor();
    if (actor == nullptr) {
        return nullptr;
    }
    MirrorActorRecord* record = findOrCreateRecord(actor);
    if (record == nullptr) {
        return nullptr;
    }
    MirroredActor* mirrored = findMirroredActor(record, region->callback, nullptr);
    if (mirrored != nullptr) {
        if (MirrorClientShape* made = shapeMadeFrom(mirrored, shape)) {
            *out = made;
            return mirrored;
        }
    } else {
        mirrored = createMirroredActor(region, record, false);
        if (mirrored == nullptr) {
            // A record that was made just for this attempt holds no entries and must not stay
            // behind. One that already serves other callbacks is kept.
            if (record->mirroredActors.size() == 0) {
                deleteRecord(record);
            }
            return nullptr;
        }
        if (!mirrorContains(m_kindFourRecords, record)) {
            m_kindFourRecords.pushBack(record);
        }
    }
    MirrorShapeDescriptor descriptor;
    descriptor.kind = shape->type();
    shape->describeKind(descriptor);
    *out = createShapeCommon(descriptor, shape, mirrored);
    return mirrored;
}

// The shape list and the source list run in parallel, so the index of a source is also the index
// of the client shape made from it. Null means this entry has no shape for the source.
MirrorClientShape* GeometryMirror::shapeMadeFrom(const MirroredActor* mirrored,
                                                 const MirrorSourceShape* source) {
    for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
        if (mirrored->shapeSources.at(i) == source) {
            return static_cast<MirrorClientShape*>(mirrored->shapes.at(i));
        }
    }
    return nullptr;
}

// Sends the geometry of each overlapping shape to the buffer. With a region, the group, mask and
// filter tests apply first; without one, as when prebuilding, only the shape flags and the convex
// rules decide. Shapes that are neither meshes nor gathered convexes add nothing.
void GeometryMirror::collectRegionShapes(MirrorRegionCallback* callback, const MinMaxBox& box,
                                         const uint32_t* groupsMask, TriangleBuffer& buffer,
                                         MirrorRegion* region) {
    uint32_t count = 0;
    MirrorSourceShape** found = overlapSourceShapes(box, groupsMask, &count);
    if (found == nullptr) {
        return;
    }
    const uint32_t callbackKind = callback->kind();
    MirrorBufferSink sink(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        MirrorSourceShape* shape = found[i];
        if (region != nullptr) {
            const uint32_t* callbackMask = callback->groupsMask();
            if (!m_sourceScene->groupsCollide(callback->collisionGroup(), shape->collisionGroup()) ||
                (callbackMask != nullptr &&
                 !m_sourceScene->groupsMaskPasses(callbackMask, shape->groupsMask())) ||
                !shapePassesFilter(*shape, *region->client)) {
                continue;
            }
        }
        const uint32_t flags = shape->shapeFlags();
        // For the two kinds that gather convexes, a shape can opt out by its flag or through its
        // actor. The test comes before the type is known, so it also leaves out meshes that carry
        // the flag.
        if (mirrorCallbackGathersConvex(callbackKind) &&
            ((flags & kMirrorShapeFlagNoConvexGather) != 0 || shape->actorQueryEight())) {
            continue;
        }
        if ((flags & kMirrorShapeFlagsNeverGathered) != 0) {
            continue;
        }
        const uint32_t type = shape->type();
        if (region != nullptr && region->client->kind() == kMirrorClientHandsMeshes &&
            mirrorIsMeshType(type)) {
            callback->receiveSourceShape(shape, box);
            continue;
        }
        // Meshes are asked only for the triangles near the box, since they may be far larger than
        // the region. A convex goes in whole, including parts that reach outside the box.
        if (mirrorIsMeshType(type)) {
            shape->queryWorldTriangles(box, sink);
        } else if (type == kMirrorShapeConvex && mirrorCallbackGathersConvex(callbackKind)) {
            shape->allWorldTriangles(sink);
        }
    }
    physicsFree(found);
}

// Removes every region of the callback whatever its reference count. The next pointer is read
// before unlinkRegion, which clears it and may free the region. The previous pointer moves on only
// past regions that stay, so it is always the true predecessor in the chain.
void GeometryMirror::removeCallback(MirrorRegionCallback* callback) {
    MirrorZoneScope zone(m_profiler, kMirrorZoneCallbackRemoval);
    for (uint32_t b = 0; b < m_regionBuckets.size(); ++b) {
        MirrorRegion* previous = nullptr;
        auto* region = static_cast<MirrorRegion*>(m_regionBuckets.at(b));
        while (region != nullptr) {
            MirrorRegion* next = region->next;
            if (region->callback == callback) {
                unlinkRegion(region, previous);
            } else {
                previous = region;
            }
            region = next;
        }
    }
}

// ---- meshes ----

MirrorMesh* GeometryMirror::makeMesh(void* clientMesh, uint32_t kind, const MirrorSourceKey& key,
                                     uint32_t useCount) {
    void* memory = physicsAllocate(sizeof(MirrorMesh), kMirrorTagMesh);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror mesh");
        return nullptr;
    }
    auto* mesh = new (memory) MirrorMesh();
    mesh->clientMesh = clientMesh;
    mesh->kind = kind;
    mesh->sourceKey = key;
    mesh->useCount = useCount;
    return mesh;
}

// Frees the mirror's entry only. The client's own mesh is not released here, so a caller that
// still owns it has to give it back to the client.
void GeometryMirror::freeMesh(MirrorMesh* mesh) {
    mesh->~MirrorMesh();
    physicsFree(mesh);
}

// Searches only the meshes in use. Kind and key must both match, since a mesh copy is keyed by its
// source data and a region mesh by its corner.
MirrorMesh* GeometryMirror::findMeshBySource(uint32_t kind, const MirrorSourceKey& key) const {
    for (uint32_t i = 0; i < m_meshesInUse.size(); ++i) {
        auto* mesh = static_cast<MirrorMesh*>(m_meshesInUse.at(i));
        if (mesh->clientMesh != nullptr && mesh->kind == kind && mesh->sourceKey == key) {
            return mesh;
        }
    }
    return nullptr;
}

// Returns the client mesh made from the source's mesh data, building it on first use. The key is
// the mesh data and not the shape, so two shapes on the same data share one copy. A new copy
// enters the list in use with a count of 0; it must get a shape before the next beforeStep, which
// retires meshes without uses.
MirrorMesh* GeometryMirror::meshCopy(MirrorSourceShape* source, MirrorRegion* region, uint32_t kind) {
    const MirrorSourceKey key = MirrorSourceKey::ofObject(source->meshData());
    if (MirrorMesh* existing = findMeshBySource(kind, key)) {
        return existing;
    }
    // A copy holds the whole source: its buffer grows to every triangle collected.
    TriangleBuffer buffer(true);
    if (!buffer.reserve(kMirrorCopyInitialVertices)) {
        return nullptr;
    }
    MirrorBufferSink sink(buffer);
    // A triangle mesh hands over all its triangles directly. A heightfield is queried with its own
    // world bounds, which covers it completely through the box query.
    if (kind == kMirrorMeshTriangleCopy) {
        source->allWorldTriangles(sink);
    } else {
        MinMaxBox bounds;
        source->getWorldBounds(bounds);
        source->queryWorldTriangles(bounds, sink);
    }
    if (buffer.overflowed()) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a mirror mesh copy could not hold every triangle; %u were copied",
                           buffer.triangleCount());
    }
    void* clientMesh = region->client->buildMesh(buffer.vertices(), buffer.triangleCount(), buffer.bounds(),
                                                 region, nullptr, region->callback, 0);
    if (clientMesh == nullptr) {
        return nullptr;
    }
    MirrorMesh* mesh = makeMesh(clientMesh, kind, key, 0);
    if (mesh == nullptr || !m_meshesInUse.pushBack(mesh)) {
        if (mesh != nullptr) {
            freeMesh(mesh);
        }
        region->client->releaseMesh(clientMesh);
        return nullptr;
    }
    return mesh;
}

MirrorMesh* GeometryMirror::meshCopyOfTriangleMesh(MirrorSourceShape* source, MirrorRegion* region) {
    return meshCopy(source, region, kMirrorMeshTriangleCopy);
}

MirrorMesh* GeometryMirror::meshCopyOfHeightfield(MirrorSourceShape* source, MirrorRegion* region) {
    return meshCopy(source, region, kMirrorMeshHeightfieldCopy);
}

// Frees at most one batch of spare meshes, taken from the end of the list so that nothing has to
// move. It answers true when there was something to free, so a caller can spread the work over
// several calls until it gets false.
bool GeometryMirror::releaseSpareMeshes(MirrorClient* client) {
    if (m_spareMeshes.size() == 0) {
        return false;
    }
    for (uint32_t freed = 0; freed < kMirrorSpareReleaseBatch && m_spareMeshes.size() != 0; ++freed) {
        auto* mesh = static_cast<MirrorMesh*>(m_spareMeshes.at(m_spareMeshes.size() - 1));
        m_spareMeshes.popBack();
        if (mesh->clientMesh != nullptr) {
            client->releaseMesh(mesh->clientMesh);
        }
        freeMesh(mesh);
    }
    return true;
}

// Starts a step. From here on enters and leaves are queued, until processPendingNotifications ends
// the step. Client objects with an actor are moved first, then the mirrored actors, and meshes are
// sorted last because updateRecords may have released the final use of some.
void GeometryMirror::beforeStep() {
    m_stepping = true;
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        // Reads through the kept source pointer, which is why a source shape has to be reported to
        // onSourceShapeReleased before it goes away.
        MirrorSourceActor* source = entry->source->actor();
        if (entry->actor != nullptr && source != nullptr && source->hasBody()) {
            moveClientActor(*source, *entry->actor, *entry->client);
            entry->actor->setWakeCounter(source->wakeCounter());
        }
    }
    updateRecords();
    uint32_t i = 0;
    while (i < m_meshesInUse.size()) {
        auto* mesh = static_cast<MirrorMesh*>(m_meshesInUse.at(i));
        if (mesh->useCount != 0) {
            ++i;
            continue;
        }
        // The next mesh slides into this index, so the index is not advanced. Meshes without uses
        // move to the spare list, where region meshes can be taken up again and releaseSpareMeshes
        // can free them.
        m_meshesInUse.eraseRange(i, i + 1);
        if (mesh->clientMesh == nullptr || !m_spareMeshes.pushBack(mesh)) {
            freeMesh(mesh);
        }
    }
}

// Takes everything down with users before the things they use: records and their shapes, proxies
// and client objects go first, then the regions, and the mesh entries last, because the earlier
// steps still lower their use counts. The lists are empty afterwards, so the destructor can run it
// again after an explicit call.
void GeometryMirror::clear() {
    while (m_actorRecords.size() != 0) {
        auto* record = static_cast<MirrorActorRecord*>(m_actorRecords.at(m_actorRecords.size() - 1));
        // Entries are removed from the end until none is left, because deleteRecord frees the
        // record itself but does not look at the entries in it.
        while (record->mirroredActors.size() != 0) {
            removeRecordEntry(record, record->mirroredActors.size() - 1);
        }
        deleteRecord(record);
    }
    m_kindFourRecords.clear();
    while (m_proxyHolders.size() != 0) {
        releaseProxyHolderAt(m_proxyHolders.size() - 1);
    }
    releaseAllClientObjects();
    m_proxyOwners.clear();
    physicsFreeIfSet(m_pending);
    m_pending = nullptr;
    m_pendingCount = 0;
    m_pendingCapacity = 0;
    for (uint32_t i = 0; i < m_reusableRegions.size(); ++i) {
        freeRegion(static_cast<MirrorRegion*>(m_reusableRegions.at(i)));
    }
    m_reusableRegions.clear();
    for (uint32_t b = 0; b < m_regionBuckets.size(); ++b) {
        auto* region = static_cast<MirrorRegion*>(m_regionBuckets.at(b));
        while (region != nullptr) {
            MirrorRegion* next = region->next;
            if (region->placeholder != nullptr && m_sourceScene != nullptr) {
                m_sourceScene->releasePlaceholder(region->placeholder->id);
                --m_placeholderCount;
            }
            if (region->mesh != nullptr && region->mesh->useCount != 0) {
                --region->mesh->useCount;
            }
            if (region->shape != nullptr) {
                releaseClientShape(region->shape);
            }
            freeRegion(region);
            region = next;
        }
        m_regionBuckets.begin()[b] = nullptr;
    }
    for (PointerArray* list : {&m_meshesInUse, &m_spareMeshes}) {
        for (uint32_t i = 0; i < list->size(); ++i) {
            freeMesh(static_cast<MirrorMesh*>(list->at(i)));
        }
        list->clear();
    }
}

// ---- bounds proxies ----

MirrorProxyHolder* GeometryMirror::findProxyHolder(const MirrorSourceActor* actor, uint32_t* index) const {
    for (uint32_t i = 0; i < m_proxyHolders.size(); ++i) {
        auto* holder = static_cast<MirrorProxyHolder*>(m_proxyHolders.at(i));
        if (holder->sourceActor == actor) {
            if (index != nullptr) {
                *index = i;
            }
            return holder;
        }
    }
    return nullptr;
}

// Brings one client's proxy in line with the source actor: a sleeping actor has none, an awake one
// has a proxy with its current bounds. A client that returned no proxy is asked again at the next
// update while the actor is awake.
void GeometryMirror::updateProxyPair(MirrorProxyHolder& holder, uint32_t pair) {
    auto* client = static_cast<MirrorClient*>(holder.clients.at(pair));
    void* proxy = holder.proxies.at(pair);
    if (!holder.sourceActor->isAwake()) {
        if (proxy != nullptr) {
            client->releaseBoundsProxy(proxy);
            holder.proxies.begin()[pair] = nullptr;
        }
        return;
    }
    MinMaxBox bounds;
    holder.sourceActor->getWorldBounds(bounds);
    if (proxy != nullptr) {
        client->updateBoundsProxy(proxy, bounds);
    } else {
        holder.proxies.begin()[pair] = client->createBoundsProxy(bounds, holder.sourceActor);
    }
}

// Gives the actor one proxy for each client. When the actor has a holder already the call succeeds
// without looking at the clients passed in; clients that come later are added by addClientProxies.
bool GeometryMirror::addProxyHolder(MirrorSourceActor* actor, MirrorClient* const* clients,
                                    uint32_t clientCount) {
    if (findProxyHolder(actor, nullptr) != nullptr) {
        return true;
    }
    void* memory = physicsAllocate(sizeof(MirrorProxyHolder), kMirrorTagProxyHolder);
    if (memory == nullptr) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for a bounds-proxy holder");
    }
    auto* holder = new (memory) MirrorProxyHolder();
    holder->sourceActor = actor;
    bool kept = m_proxyHolders.pushBack(holder);
    for (uint32_t i = 0; kept && i < clientCount; ++i) {
        kept = holder->clients.pushBack(clients[i]) && holder->proxies.pushBack(nullptr);
        if (kept) {
            updateProxyPair(*holder, holder->proxies.size() - 1);
        }
    }
    // After a failure the holder may or may not be in the list. If it is, releaseProxyHolderAt
    // undoes the proxies made so far as well; if not, only the memory is freed.
    if (!kept) {
        uint32_t index = 0;
        if (findProxyHolder(actor, &index) != nullptr) {
            releaseProxyHolderAt(index);
        } else {
            holder->~MirrorProxyHolder();
            physicsFree(holder);
        }
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "no memory for the bounds proxies of a source actor");
    }
    return true;
}

// Takes the actor out of the noted owners too, so updateBoundsProxies does not visit an actor
// whose holder is gone. The loop runs over the proxies and not the clients, because after a failed
// addition the client list can be one entry longer.
void GeometryMirror::releaseProxyHolderAt(uint32_t index) {
    auto* holder = static_cast<MirrorProxyHolder*>(m_proxyHolders.at(index));
    m_proxyOwners.removeSwapLast(holder->sourceActor, nullptr);
    m_proxyHolders.removeSwapLast(holder, nullptr);
    for (uint32_t i = 0; i < holder->proxies.size(); ++i) {
        if (void* proxy = holder->proxies.at(i)) {
            static_cast<MirrorClient*>(holder->clients.at(i))->releaseBoundsProxy(proxy);
        }
    }
    holder->~MirrorProxyHolder();
    physicsFree(holder);
}

void GeometryMirror::removeProxyHolder(MirrorSourceActor* actor) {
    uint32_t index = 0;
    if (findProxyHolder(actor, &index) != nullptr) {
        releaseProxyHolderAt(index);
    }
}

// Marks an actor for the next updateBoundsProxies. Actors without a holder are ignored, and a
// second note before the update adds nothing.
void GeometryMirror::noteProxyOwner(MirrorSourceActor* actor) {
    if (findProxyHolder(actor, nullptr) != nullptr && !mirrorContains(m_proxyOwners, actor)) {
        m_proxyOwners.pushBack(actor);
    }
}

// Updates the noted actors only and then empties the list, so an actor has to be noted again for
// each update it needs.
void GeometryMirror::updateBoundsProxies() {
    for (uint32_t i = 0; i < m_proxyOwners.size(); ++i) {
        auto* actor = static_cast<MirrorSourceActor*>(m_proxyOwners.at(i));
        if (MirrorProxyHolder* holder = findProxyHolder(actor, nullptr)) {
            for (uint32_t pair = 0; pair < holder->proxies.size(); ++pair) {
                updateProxyPair(*holder, pair);
            }
        }
    }
    m_proxyOwners.clear();
}

void GeometryMirror::addClientProxies(MirrorClient* client) {
    for (uint32_t i = 0; i < m_proxyHolders.size(); ++i) {
        auto* holder = static_cast<MirrorProxyHolder*>(m_proxyHolders.at(i));
        if (!holder->clients.pushBack(client)) {
            continue;
        }
        // Clients and proxies are matched by index, so a client whose proxy entry could not be
        // stored is taken back. That holder then goes without the new client while the others
        // still get it.
        if (!holder->proxies.pushBack(nullptr)) {
            holder->clients.popBack();
            continue;
        }
        updateProxyPair(*holder, holder->proxies.size() - 1);
    }
}

// ---- shapes ----

bool GeometryMirror::shapePassesFilter(const MirrorSourceShape& shape, const MirrorClient& client) const {
    const uint32_t flags = shape.mirrorFlags();
    if (flags == 0) {
        return true;
    }
    const bool firstMode = (client.flagByte() & 1u) != 0;
    switch (client.kind()) {
    case 0:
        if ((flags & 0x2u) != 0 && firstMode) {
            return false;
        }
        return (flags & 0x1u) == 0 || firstMode;
    case 1:
        if ((flags & 0x8u) != 0 && firstMode) {
            return false;
        }
        return (flags & 0x4u) == 0 || firstMode;
    case 2:
        if (((flags & 0x20u) != 0 && firstMode) || ((flags & 0x10u) != 0 && !firstMode) ||
            ((flags & 0x80u) != 0 && firstMode)) {
            return false;
        }
        return (flags & 0x40u) == 0 || firstMode;
    default:
        return true;
    }
}

// Releases a client shape and lowers the shape count, for a compound also once for each part. Null
// is accepted, which mirrorActor relies on when no compound was made. The count is never taken
// below zero.
void GeometryMirror::releaseClientShape(MirrorClientShape* shape) {
    if (shape == nullptr) {
        return;
    }
    if (m_mirroredShapeCount != 0) {
        --m_mirroredShapeCount;
    }
    if (shape->type() == kMirrorShapeCompound) {
        // A part takes itself out of its compound when released: take the last one each time.
        while (shape->partCount() != 0) {
            MirrorClientShape* part = shape->partAt(shape->partCount() - 1);
            if (part == nullptr) {
                break;
            }
            m_mirroredShapeCount -= m_mirroredShapeCount != 0 ? 1 : 0;
            part->release();
        }
    }
    shape->release();
}

// ---- followers ----

void GeometryMirror::exchangeVelocity(MirrorBodyAccess& source, MirrorBodyAccess& mirrored, float fraction) {
    if (mirrored.isKinematic()) {
        return;
    }
    const float keep = 1.0f - fraction;
    const Vector3 linear = source.linearVelocity();
    if (!linear.isZero()) {
        mirrored.addVelocityChange(Vector3(linear.x * fraction, linear.y * fraction, linear.z * fraction),
                                   Vector3(0.0f, 0.0f, 0.0f));
        source.setLinearVelocity(Vector3(linear.x * keep, linear.y * keep, linear.z * keep));
        const float threshold = mirrored.sleepLinearVelocity();
        // Compares squares to avoid a square root, and uses the source's speed before the split.
        // With a threshold of 2, a source speed of 3 wakes the body since 9 is above 4, however
        // small the fraction passed on.
        if (linear.dot(linear) > threshold * threshold) {
            mirrored.wake();
        }
    }
    const Vector3 angular = source.angularVelocity();
    if (!angular.isZero()) {
        mirrored.addVelocityChange(Vector3(0.0f, 0.0f, 0.0f),
                                   Vector3(angular.x * fraction, angular.y * fraction, angular.z * fraction));
        source.setAngularVelocity(Vector3(angular.x * keep, angular.y * keep, angular.z * keep));
        const float threshold = mirrored.sleepAngularVelocity();
        if (angular.dot(angular) > threshold * threshold) {
            mirrored.wake();
        }
    }
}

// ---- mirrored actors ----

MirrorActorRecord* GeometryMirror::findOrCreateRecord(MirrorSourceActor* actor) {
    if (MirrorActorRecord* kept = actor->mirrorRecord()) {
        return kept;
    }
    void* memory = physicsAllocate(sizeof(MirrorActorRecord), kMirrorTagActorRecord);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror record");
        return nullptr;
    }
    auto* record = new (memory) MirrorActorRecord();
    record->sourceActor = actor;
    record->owner = actor;
    // An awake source is followed from the start. For a sleeping one the countdown is 0, and
    // updateRecords does not move its copies until it wakes.
    record->countdown = actor->isAwake() ? kMirrorFollowSteps : 0;
    if (!m_actorRecords.pushBack(record)) {
        record->~MirrorActorRecord();
        physicsFree(record);
        return nullptr;
    }
    actor->setMirrorRecord(record);
    return record;
}

// Removes the record from both lists and from its actor. Its entries must be gone already, as they
// are not released here. The actor is skipped when it is null, which is how onSourceActorRemoved
// leaves the record.
void GeometryMirror::deleteRecord(MirrorActorRecord* record) {
    m_actorRecords.removeSwapLast(record, nullptr);
    m_kindFourRecords.removeSwapLast(record, nullptr);
    if (record->sourceActor != nullptr && record->sourceActor->mirrorRecord() == record) {
        record->sourceActor->setMirrorRecord(nullptr);
    }
    record->~MirrorActorRecord();
    physicsFree(record);
}

MirroredActor* GeometryMirror::findMirroredActor(MirrorActorRecord* record, MirrorRegionCallback* callback,
                                                 uint32_t* index) const {
    for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
        if (mirrored->callback == callback) {
            if (index != nullptr) {
                *index = i;
            }
            return mirrored;
        }
    }
    return nullptr;
}

// Makes the entry that ties a record to one callback and adds it to the record. With a body it
// also creates a client actor at the source's pose, always kinematic, since the source alone
// decides its motion. If any step fails, everything made so far is released and the record is
// unchanged.
MirroredActor* GeometryMirror::createMirroredActor(MirrorRegion* region, MirrorActorRecord* record,
                                                   bool withBody) {
    void* memory = physicsAllocate(sizeof(MirroredActor), kMirrorTagMirroredActor);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirrored actor");
        return nullptr;
    }
    auto* mirrored = new (memory) MirroredActor();
    mirrored->record = record;
    mirrored->client = region->client;
    mirrored->callback = region->callback;
    if (withBody) {
        MirrorSourceActor& source = *record->sourceActor;
        MirrorBodyDescriptor body;
        body.position = source.position();
        body.orientation = source.orientation();
        body.wakeCounter = source.wakeCounter();
        body.bodyFlags = source.bodyFlags() | kMirrorBodyFlagKinematic;
        body.sourceActor = &source;
        mirrored->clientActor = region->client->createActor(body);
        if (mirrored->clientActor == nullptr) {
            mirrored->~MirroredActor();
            physicsFree(mirrored);
            return nullptr;
        }
        // With a countdown of 0 updateRecords will not move this actor, so for kind 4 clients the
        // pose is set outright instead of waiting for a kinematic target.
        if (record->countdown == 0 && region->client->kind() == kMirrorClientStaticShapes) {
            mirrored->clientActor->setPose(body.position, body.orientation);
        }
    }
    if (!record->mirroredActors.pushBack(mirrored)) {
        if (mirrored->clientActor != nullptr) {
            mirrored->clientActor->release();
        }
        mirrored->~MirroredActor();
        physicsFree(mirrored);
        return nullptr;
    }
    return mirrored;
}

// Mirrors a whole actor for one callback, with every shape that passes the client's filter and
// that the client can take. The entry is returned even when it ended up without shapes, so the
// actor counts as handled for this callback and is not tried again at each entering shape.
MirroredActor* GeometryMirror::mirrorActor(MirrorSourceActor* actor, MirrorActorRecord* record,
                                           MirrorRegion* region) {
    MirroredActor* mirrored = createMirroredActor(region, record, actor->hasBody());
    if (mirrored == nullptr) {
        return nullptr;
    }
    // The compound has to exist before the parts are made on the same actor. It is sized by the
    // source's full shape count, before the filter has left any out.
    if (mirrored->clientActor != nullptr && actor->shapeCount() > 1) {
        createCompoundShape(mirrored, actor->shapeCount());
    }
    for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
        MirrorSourceShape* shape = actor->shapeAt(i);
        if (shape != nullptr && shapePassesFilter(*shape, *region->client)) {
            createMirroredShapeOfKind(shape, mirrored, region);
        }
    }
    // An actor without shapes is useless to the client, so the empty compound and then the actor
    // are released. Later steps recognise such an entry by its null first shape and null actor.
    if (mirrored->clientActor != nullptr && mirrored->shapes.size() == 0) {
        releaseClientShape(mirrored->firstShape);
        mirrored->firstShape = nullptr;
        mirrored->clientActor->release();
        mirrored->clientActor = nullptr;
    }
    return mirrored;
}

// The compound is kept only as the entry's first shape and never in the shape list, which holds
// the parts. If the client refuses it, the first shape stays null and the first part takes that
// place.
void GeometryMirror::createCompoundShape(MirroredActor* mirrored, uint32_t partCount) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeCompound;
    descriptor.shapeFlags = kMirrorShapeFlagsCompound;
    descriptor.partCount = partCount;
    MirrorClientShape* compound = mirrored->clientActor->createShape(descriptor);
    if (compound == nullptr) {
        return;
    }
    ++m_mirroredShapeCount;
    if (mirrored->client->kind() != kMirrorClientStaticShapes) {
        mirrored->callback->registerShape(compound);
    }
    mirrored->firstShape = compound;
}

// Copies what every shape kind shares. Without a groups mask on the source the descriptor keeps
// its initial mask. The added flag marks the client shape as a mirrored one.
void GeometryMirror::describeCommon(MirrorShapeDescriptor& descriptor, const MirrorSourceShape& source) {
    descriptor.shapeFlags = source.shapeFlags() | kMirrorShapeFlagMirrored;
    descriptor.collisionGroup = source.collisionGroup();
    descriptor.materialIndex = source.materialIndex();
    descriptor.skinWidth = source.skinWidth();
    descriptor.meshSetting = source.meshSetting();
    if (const uint32_t* mask = source.groupsMask()) {
        std::memcpy(descriptor.groupsMask, mask, sizeof(descriptor.groupsMask));
    }
    source.getLocalPose(descriptor.localPose);
}

// Every shape of an entry is made here, so the lists, the mesh use, the shape count, the
// registration and the first shape are kept in one place. A bodiless source gets a shape only from
// a kind 4 client; for other clients the result is null.
MirrorClientShape* GeometryMirror::createShapeCommon(MirrorShapeDescriptor& descriptor,
                                                     MirrorSourceShape* source, MirroredActor* mirrored,
                                                     MirrorMesh* mesh) {
    // Clients of kind 4 make the static shapes of bodiless sources themselves; other shapes need an actor.
    const bool staticShape =
        mirrored->clientActor == nullptr && mirrored->client->kind() == kMirrorClientStaticShapes;
    if (mirrored->clientActor == nullptr && !staticShape) {
        return nullptr;
    }
    describeCommon(descriptor, *source);
    MirrorClientShape* shape = staticShape ? mirrored->client->createShape(descriptor)
                                           : mirrored->clientActor->createShape(descriptor);
    if (shape == nullptr) {
        return nullptr;
    }
    // The three lists stay in step: a shape is kept only when all three took their entry.
    const uint32_t at = mirrored->shapes.size();
    if (!mirrored->shapes.pushBack(shape) || !mirrored->shapeSources.pushBack(source) ||
        !mirrored->meshes.pushBack(mesh)) {
        // The lists are cut back to their earlier length. The mesh list needs no such step,
        // because its push comes last: if that one failed, it added nothing.
        mirrored->shapes.resizeFilled(at, nullptr);
        mirrored->shapeSources.resizeFilled(at, nullptr);
        shape->release();
        return nullptr;
    }
    // Counted only once the shape is certain to stay, so the failure paths above need not lower it
    // again. releaseMirroredShapeAt and removeRecordEntry give this use back.
    if (mesh != nullptr) {
        ++mesh->useCount;
    }
    ++m_mirroredShapeCount;
    if (mirrored->client->kind() != kMirrorClientStaticShapes) {
        mirrored->callback->registerShape(shape);
    }
    if (mirrored->firstShape == nullptr) {
        mirrored->firstShape = shape;
    }
    return shape;
}

MirrorClientShape* GeometryMirror::createMirroredShape(MirrorSourceShape* source, MirrorMesh* mesh,
                                                       MirroredActor* mirrored) {
    MirrorShapeDescriptor descriptor;
    descriptor.kind = kMirrorShapeMeshCopy;
    descriptor.clientMesh = mesh->clientMesh;
    return createShapeCommon(descriptor, source, mirrored, mesh);
}

// Decides for each shape type how the client gets it: described directly, made from a mesh copy,
// or not at all. Null is a normal answer for a pair that is not supported, and callers go on with
// the next shape.
MirrorClientShape* GeometryMirror::createMirroredShapeOfKind(MirrorSourceShape* shape,
                                                             MirroredActor* mirrored, MirrorRegion* region) {
    const uint32_t clientKind = region->client->kind();
    const uint32_t type = shape->type();
    const bool hasActor = mirrored->clientActor != nullptr;
    MirrorShapeDescriptor descriptor;
    descriptor.kind = type;
    switch (type) {
    case kMirrorShapePlane:
    case kMirrorShapeBox:
    case kMirrorShapeCapsule:
        shape->describeKind(descriptor);
        return createShapeCommon(descriptor, shape, mirrored);
    case kMirrorShapeSphere:
        shape->describeKind(descriptor);
        // Other clients than kind 4 take a sphere as a capsule of height 0.
        if (clientKind != kMirrorClientStaticShapes) {
            descriptor.kind = kMirrorShapeCapsule;
            descriptor.height = 0.0f;
        }
        return createShapeCommon(descriptor, shape, mirrored);
    case kMirrorShapeConvex:
        if (clientKind == 2 && !hasActor) {
            return nullptr;
        }
        shape->describeKind(descriptor);
        return createShapeCommon(descriptor, shape, mirrored);
    case kMirrorShapeTriangleMesh:
        if (clientKind == kMirrorClientDirect) {
            shape->describeKind(descriptor);
            return createShapeCommon(descriptor, shape, mirrored);
        }
        // Copies are made only for moving actors. Kind 4 and kind 5 clients get no triangle mesh
        // copy: their static meshes reach them through regions, as separate shapes or as the
        // source shape itself.
        if (hasActor && clientKind != kMirrorClientStaticShapes && clientKind != kMirrorClientHandsMeshes) {
            if (MirrorMesh* copy = meshCopyOfTriangleMesh(shape, region)) {
                return createMirroredShape(shape, copy, mirrored);
            }
        }
        return nullptr;
    case kMirrorShapeHeightfield:
        if (clientKind == kMirrorClientDirect || clientKind == kMirrorClientHandsMeshes) {
            shape->describeKind(descriptor);
            return createShapeCommon(descriptor, shape, mirrored);
        }
        if (hasActor && clientKind != kMirrorClientStaticShapes) {
            if (MirrorMesh* copy = meshCopyOfHeightfield(shape, region)) {
                return createMirroredShape(shape, copy, mirrored);
            }
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// Removes one shape from all three lists at the same index, keeping the order, so callers that
// walk from the end may go on. If it was the entry's first shape, the next remaining one takes
// over, or null when none is left. A compound is never found in the list and so stays the first
// shape.
void GeometryMirror::releaseMirroredShapeAt(MirroredActor* mirrored, uint32_t index) {
    auto* shape = static_cast<MirrorClientShape*>(mirrored->shapes.at(index));
    if (auto* mesh = static_cast<MirrorMesh*>(mirrored->meshes.at(index))) {
        mesh->useCount -= mesh->useCount != 0 ? 1 : 0;
    }
    releaseClientShape(shape);
    mirrored->shapes.eraseRange(index, index + 1);
    mirrored->shapeSources.eraseRange(index, index + 1);
    mirrored->meshes.eraseRange(index, index + 1);
    if (mirrored->firstShape == shape) {
        mirrored->firstShape =
            mirrored->shapes.size() != 0 ? static_cast<MirrorClientShape*>(mirrored->shapes.at(0)) : nullptr;
    }
}

// Releases an entry with its shapes and client actor. Kind 5 callbacks hear of each shape first,
// while it is still valid. The record's last entry moves into the freed index, so loops over
// entries must run downwards or look the index up again.
void GeometryMirror::removeRecordEntry(MirrorActorRecord* record, uint32_t index) {
    auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(index));
    if (mirrored->client->kind() == kMirrorClientHandsMeshes) {
        MinMaxBox empty;
        empty.clearToEmpty();
        for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
            mirrored->callback->removeShape(static_cast<MirrorClientShape*>(mirrored->shapes.at(i)), empty);
        }
    }
    if (mirrored->firstShape != nullptr && mirrored->firstShape->type() == kMirrorShapeCompound) {
        // The compound releases its parts with it.
        for (uint32_t i = 0; i < mirrored->meshes.size(); ++i) {
            if (auto* mesh = static_cast<MirrorMesh*>(mirrored->meshes.at(i))) {
                mesh->useCount -= mesh->useCount != 0 ? 1 : 0;
            }
        }
        mirrored->shapes.clear();
        mirrored->shapeSources.clear();
        mirrored->meshes.clear();
        releaseClientShape(mirrored->firstShape);
        mirrored->firstShape = nullptr;
    }
    while (mirrored->shapes.size() != 0) {
        releaseMirroredShapeAt(mirrored, mirrored->shapes.size() - 1);
    }
    if (mirrored->clientActor != nullptr) {
        mirrored->clientActor->release();
    }
    // The record itself is left alone even when this was its last entry; the callers check for
    // that and delete it.
    record->mirroredActors.removeSwapLast(mirrored, nullptr);
    mirrored->~MirroredActor();
    physicsFree(mirrored);
}

// Packs the remaining notifications forward in their order. With entries for shapes A, B, A, C,
// dropping A leaves B, C and a count of 2. Without this, processPendingNotifications would read a
// shape that no longer exists.
void GeometryMirror::dropPendingOf(const MirrorSourceShape* shape) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_pendingCount; ++i) {
        if (m_pending[i].shape != shape) {
            m_pending[kept++] = m_pending[i];
        }
    }
    m_pendingCount = kept;
}

// Must be called while the actor and its shapes are still valid, as both are read here. Queued
// notifications, proxies and client objects go first, then the record with all its entries,
// whatever their use counts.
void GeometryMirror::onSourceActorRemoved(MirrorSourceActor* actor) {
    for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
        dropPendingOf(actor->shapeAt(i));
    }
    removeProxyHolder(actor);
    releaseClientObjectsOfActor(actor);
    MirrorActorRecord* record = actor->mirrorRecord();
    if (record == nullptr) {
        return;
    }
    // Nothing can reach the record through the actor any more, so every entry goes with it (a record
    // kept for its region uses would never be found again).
    actor->setMirrorRecord(nullptr);
    record->sourceActor = nullptr;
    MinMaxBox empty;
    empty.clearToEmpty();
    while (record->mirroredActors.size() != 0) {
        const uint32_t last = record->mirroredActors.size() - 1;
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(last));
        // Such an entry made no shape of its own, so the callback is told to drop the source
        // shapes instead. removeRecordEntry below reports only shapes that are in the entry's
        // list.
        if (mirrored->firstShape == nullptr && mirrored->client->kind() == kMirrorClientHandsMeshes) {
            for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
                mirrored->callback->removeSourceShape(actor->shapeAt(i), empty);
            }
        }
        removeRecordEntry(record, last);
    }
    deleteRecord(record);
}

// Removes everything made from one shape while its actor stays. An entry that loses its last shape
// goes too, and so does a record without entries.
void GeometryMirror::onSourceShapeReleased(MirrorSourceShape* shape) {
    dropPendingOf(shape);
    releaseClientObjectsOfShape(shape);
    MirrorSourceActor* actor = shape->actor();
    MirrorActorRecord* record = actor != nullptr ? actor->mirrorRecord() : nullptr;
    if (record == nullptr) {
        return;
    }
    MinMaxBox empty;
    empty.clearToEmpty();
    // Runs downwards because removeRecordEntry moves the last entry into the freed index; that
    // entry has been visited by then.
    for (uint32_t e = record->mirroredActors.size(); e-- != 0;) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(e));
        const bool hadShapes = mirrored->shapes.size() != 0;
        for (uint32_t i = mirrored->shapes.size(); i-- != 0;) {
            if (mirrored->shapeSources.at(i) != shape) {
                continue;
            }
            if (mirrored->client->kind() == kMirrorClientHandsMeshes) {
                mirrored->callback->removeShape(static_cast<MirrorClientShape*>(mirrored->shapes.at(i)),
                                                empty);
            }
            releaseMirroredShapeAt(mirrored, i);
        }
        // Only an entry that had shapes before is removed. One that never had any stands for an
        // actor handled without shapes and stays as it is.
        if (hadShapes && mirrored->shapes.size() == 0) {
            removeRecordEntry(record, e);
        }
    }
    if (record->mirroredActors.size() == 0) {
        deleteRecord(record);
    }
}

namespace {

// The box's bounds in the frame of the pose: its eight corners taken into that frame.
MinMaxBox mirrorBoxInFrame(const MinMaxBox& box, const Matrix3x4& pose) {
    Vector3 corners[8];
    box.corners(corners);
    MinMaxBox local;
    local.clearToEmpty();
    for (const Vector3& corner : corners) {
        Vector3 inFrame;
        // A rotated box gets larger this way: a box from -1 to 1 seen from a frame turned by 45
        // degrees about z spans about -1.414 to 1.414 in x and y. The overlap test can therefore
        // pick a few triangles too many, but none that touch the box are missed.
        pose.inverseTransformPointInto(corner, inFrame);
        local.includePoint(inFrame);
    }
    return local;
}

} // namespace

// Switches the triangles near the box in the mirrored meshes of a kind 1 client; other clients are
// left alone. Only triangle meshes without a body take part, either directly or as parts of a
// compound. A triangle the client refuses to switch is reported and the rest go on.
void GeometryMirror::setTrianglesEnabled(const MinMaxBox& box, MirroredActor* mirrored, bool enable) {
    if (mirrored->client->kind() != kMirrorClientDirect) {
        return;
    }
    const auto switchPart = [&](MirrorClientShape* part) {
        if (part == nullptr || part->type() != kMirrorShapeTriangleMesh || part->hasBody()) {
            return;
        }
        Matrix3x4 pose;
        part->getWorldPose(pose);
        const MinMaxBox local = mirrorBoxInFrame(box, pose);
        for (uint32_t t = part->triangleCount(); t-- != 0;) {
            MinMaxBox bounds;
            part->getTriangleBounds(t, bounds);
            if (MinMaxBox::overlaps(bounds, local) && !part->setTriangleEnabled(t, enable)) {
                reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                                   "a mirrored mesh refused to switch triangle %u %s", t,
                                   enable ? "on" : "off");
            }
        }
    };
    for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
        auto* shape = static_cast<MirrorClientShape*>(mirrored->shapes.at(i));
        if (shape->type() != kMirrorShapeCompound) {
            switchPart(shape);
            continue;
        }
        for (uint32_t p = 0; p < shape->partCount(); ++p) {
            switchPart(shape->partAt(p));
        }
    }
}

// Passes changed body settings on to every client actor of the record. The kinematic flag is added
// again each time, because the source's own flags may lack it and would otherwise set the copy
// free.
void GeometryMirror::refreshActors(MirrorActorRecord* record) {
    if (record->sourceActor == nullptr) {
        return;
    }
    MirrorActorSettings settings;
    record->sourceActor->getSettings(settings);
    settings.bodyFlags |= kMirrorBodyFlagKinematic;
    const uint32_t changes = record->changeFlags & 0xFFu;
    for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
        if (mirrored->clientActor == nullptr) {
            continue;
        }
        // The solver setting goes to kind 1 clients only. For them the dropped mask is 0 and all
        // changes pass; for the others just that one bit is taken out.
        const uint32_t solver =
            mirrored->client->kind() == kMirrorClientDirect ? kMirrorChangeSolverSetting : 0;
        mirrored->clientActor->refresh(changes & ~(kMirrorChangeSolverSetting & ~solver), settings);
    }
}

// Describes each source shape afresh and lets the client shape pick out what changed. The prune
// bit is masked off since pruneRecord has dealt with it before.
void GeometryMirror::refreshShapes(MirrorActorRecord* record) {
    const uint32_t changes = record->changeFlags & (kMirrorShapeRefreshMask & ~kMirrorChangePrune);
    for (uint32_t e = 0; e < record->mirroredActors.size(); ++e) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(e));
        const uint32_t meshSetting =
            mirrored->client->kind() == kMirrorClientDirect ? kMirrorChangeMeshSetting : 0;
        for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
            auto* shape = static_cast<MirrorClientShape*>(mirrored->shapes.at(i));
            const auto* source = static_cast<const MirrorSourceShape*>(mirrored->shapeSources.at(i));
            MirrorShapeDescriptor descriptor;
            descriptor.kind = source->type();
            describeCommon(descriptor, *source);
            source->describeKind(descriptor);
            const uint32_t pose = shape->hasLocalPose() ? kMirrorChangeLocalPose : 0;
            // Collects the bits this shape must not see. For a client of another kind than 1 and a
            // shape with a local pose, only the mesh setting is dropped; for a kind 1 client and a
            // shape without one, only the local pose is.
            const uint32_t dropped =
                (kMirrorChangeMeshSetting & ~meshSetting) | (kMirrorChangeLocalPose & ~pose);
            shape->refresh(changes & ~dropped, descriptor);
        }
    }
}

// Releases shapes that no longer pass their client's filter, after the source's mirror flags have
// changed. True means the record emptied and was deleted, so the caller must not touch it again.
// Shapes that newly pass are not made here.
bool GeometryMirror::pruneRecord(MirrorActorRecord* record) {
    for (uint32_t e = record->mirroredActors.size(); e-- != 0;) {
        auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(e));
        if (mirrored->firstShape == nullptr) {
            continue;
        }
        for (uint32_t i = mirrored->shapes.size(); i-- != 0;) {
            const auto* source = static_cast<const MirrorSourceShape*>(mirrored->shapeSources.at(i));
            if (!shapePassesFilter(*source, *mirrored->client)) {
                releaseMirroredShapeAt(mirrored, i);
            }
        }
        if (mirrored->shapes.size() == 0) {
            removeRecordEntry(record, e);
        }
    }
    if (record->mirroredActors.size() != 0) {
        return false;
    }
    deleteRecord(record);
    return true;
}

// Gives back one use of the entry that the placeholder's callback has in the record, and removes
// the entry when no use is left. It answers true only when the record itself was deleted. Null
// arguments and a missing entry are accepted, since a queued leave may arrive after its record is
// gone.
bool GeometryMirror::releaseRecord(MirrorPlaceholder* placeholder, MirrorActorRecord* record) {
    if (record == nullptr || placeholder == nullptr || placeholder->region == nullptr) {
        return false;
    }
    uint32_t index = 0;
    MirroredActor* mirrored = findMirroredActor(record, placeholder->region->callback, &index);
    if (mirrored == nullptr) {
        return false;
    }
    mirrored->useCount -= mirrored->useCount != 0 ? 1 : 0;
    if (mirrored->useCount == 0) {
        removeRecordEntry(record, index);
    }
    if (record->mirroredActors.size() != 0) {
        return false;
    }
    deleteRecord(record);
    return true;
}

bool GeometryMirror::queueNotification(MirrorPlaceholder* placeholder, MirrorSourceShape* shape,
                                       MirrorActorRecord* record, uint32_t kind) {
    // The capacity goes 0, 8, 24, 56: twice the old one plus 8, so the first call needs no special
    // case. The array is kept after the queue is emptied and is freed only by clear.
    if (m_pendingCount == m_pendingCapacity) {
        const uint32_t capacity = m_pendingCapacity * 2 + 8;
        auto* moved = static_cast<MirrorNotification*>(
            physicsAllocate(sizeof(MirrorNotification) * size_t(capacity), kMirrorTagScratch));
        if (moved == nullptr) {
            return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                      "no memory to queue a mirror region notification");
        }
        if (m_pendingCount != 0) {
            std::memcpy(moved, m_pending, sizeof(MirrorNotification) * size_t(m_pendingCount));
        }
        physicsFreeIfSet(m_pending);
        m_pending = moved;
        m_pendingCapacity = capacity;
    }
    m_pending[m_pendingCount++] = MirrorNotification{placeholder, shape, record, kind};
    return true;
}

// Makes sure the shape's actor is mirrored for the region's callback and counts this shape's use
// of the entry. During a step it only queues the event. The checks come before the record is made,
// so a rejected shape leaves no empty record behind.
void GeometryMirror::onShapeEnteredRegion(MirrorPlaceholder* placeholder, MirrorSourceShape* shape) {
    if (m_stepping) {
        queueNotification(placeholder, shape, nullptr, kMirrorShapeEntered);
        return;
    }
    MirrorZoneScope zone(m_profiler, kMirrorZoneEnteredShapes);
    MirrorRegion* region = placeholder->region;
    const uint32_t clientKind = region->client->kind();
    if (region->referenceCount == 0 &&
        (clientKind == kMirrorClientStaticShapes || clientKind == kMirrorClientHandsMeshes)) {
        return;
    }
    MirrorSourceActor* actor = shape->actor();
    if (actor == nullptr) {
        return;
    }
    if (clientKind != kMirrorClientDirect && m_sourceScene != nullptr) {
        const uint32_t* callbackMask = region->callback->groupsMask();
        const bool checkGroups = clientKind != 3 && clientKind != kMirrorClientHandsMeshes;
        // The whole actor is mirrored at once, so every one of its shapes has to pass the group
        // and mask tests, and one failing shape keeps the actor out. Kind 1 clients skip this, and
        // kinds 3 and 5 skip only the collision group.
        for (uint32_t i = 0; i < actor->shapeCount(); ++i) {
            const MirrorSourceShape* other = actor->shapeAt(i);
            if ((checkGroups && !m_sourceScene->groupsCollide(region->callback->collisionGroup(),
                                                              other->collisionGroup())) ||
                (callbackMask != nullptr &&
                 !m_sourceScene->groupsMaskPasses(callbackMask, other->groupsMask()))) {
                return;
            }
        }
    }
    // The filter, in contrast, is asked here for the entering shape only; mirrorActor applies it
    // to each of the others and leaves out just those that fail.
    if (!shapePassesFilter(*shape, *region->client)) {
        return;
    }
    MirrorActorRecord* record = findOrCreateRecord(actor);
    if (record == nullptr) {
        return;
    }
    MirroredActor* mirrored = findMirroredActor(record, region->callback, nullptr);
    if (mirrored == nullptr) {
        mirrored = mirrorActor(actor, record, region);
        if (mirrored == nullptr) {
            if (record->mirroredActors.size() == 0) {
                deleteRecord(record);
            }
            return;
        }
        if (clientKind == kMirrorClientStaticShapes) {
            m_kindFourRecords.pushBack(record);
        }
    }
    // Every shape that enters adds a use and releaseRecord takes one back for each that leaves. An
    // actor with two shapes in the region is therefore kept until both have left.
    if (clientKind != kMirrorClientStaticShapes) {
        ++mirrored->useCount;
    }
    setTrianglesEnabled(region->box, mirrored, true);
    if (clientKind == kMirrorClientStaticShapes && mirrored->shapes.size() != 0 &&
        region->referenceCount != 0) {
        handStaticShapeToCallback(region, mirrored, shape);
    }
}

void GeometryMirror::handStaticShapeToCallback(MirrorRegion* region, MirroredActor* mirrored,
                                               MirrorSourceShape* shape) {
    MirrorClientShape* made = shapeMadeFrom(mirrored, shape);
    // The shape may be absent because the entry was made for another region or the filter then
    // left it out, so it is made now. Wheels are never made this way.
    if (made == nullptr && shape->type() != kMirrorShapeWheel) {
        made = createMirroredShapeOfKind(shape, mirrored, region);
    }
    if (made != nullptr) {
        region->callback->receiveShape(made, region);
    }
}

// Outside a step, or when the source scene frees at once, the use is given back immediately.
// Otherwise the event waits in the queue behind the enters of the same step, so that an enter and
// a leave are handled in the order they came.
void GeometryMirror::onShapeLeftRegion(MirrorPlaceholder* placeholder, MirrorSourceShape* shape) {
    MirrorSourceActor* actor = shape->actor();
    MirrorActorRecord* record = actor != nullptr ? actor->mirrorRecord() : nullptr;
    const bool freesAtOnce =
        m_sourceScene != nullptr && (m_sourceScene->flags() & kMirrorSourceFreesAtOnce) != 0;
    if (freesAtOnce || !m_stepping) {
        releaseRecord(placeholder, record);
        return;
    }
    queueNotification(placeholder, shape, record, kMirrorShapeLeft);
}

void GeometryMirror::processPendingNotifications() {
    // The step is over: nothing below queues again.
    m_stepping = false;
    for (uint32_t i = 0; i < m_pendingCount; ++i) {
        // Copied out of the array, so the entry stays whole whatever the calls below do to the
        // queue.
        const MirrorNotification entry = m_pending[i];
        if (entry.kind == kMirrorShapeEntered) {
            onShapeEnteredRegion(entry.placeholder, entry.shape);
        } else {
            // The record may have gone since the entry was queued: look it up again.
            MirrorSourceActor* actor = entry.shape->actor();
            releaseRecord(entry.placeholder, actor != nullptr ? actor->mirrorRecord() : nullptr);
        }
    }
    m_pendingCount = 0;
}

void GeometryMirror::moveMirroredActor(MirrorSourceActor& source, MirroredActor& mirrored) {
    moveClientActor(source, *mirrored.clientActor, *mirrored.client);
}

// Places a client actor where its source will be at the end of the client's step, unless the
// source scene frees at once, when the present pose is used. A source at x = 2 moving at 3 with a
// step of 0.5 puts the copy at 3.5.
void GeometryMirror::moveClientActor(MirrorSourceActor& source, MirrorClientActor& actor,
                                     const MirrorClient& client) {
    Vector3 position = source.position();
    Quaternion orientation = source.orientation();
    const bool freesAtOnce =
        m_sourceScene != nullptr && (m_sourceScene->flags() & kMirrorSourceFreesAtOnce) != 0;
    if (!freesAtOnce) {
        const float step = client.stepLength();
        const Vector3 linear = source.linearVelocity();
        position.set(position.x + linear.x * step, position.y + linear.y * step,
                     position.z + linear.z * step);
        Vector3 axis = source.angularVelocity();
        const float rate = axis.length();
        // A source that does not turn has no axis, and dividing by its rate would give infinity.
        // Otherwise the angular velocity is split into a unit axis and an angle of rate times
        // step, applied on top of the present orientation.
        if (rate > 0.0f) {
            axis.scaleInPlace(1.0f / rate);
            const Quaternion turn = quaternionFromAngleAxis(rate * step, axis);
            Quaternion turned;
            turn.multiplyInto(turned, orientation);
            orientation = turned;
        }
    }
    if (client.kind() == kMirrorClientStaticShapes) {
        actor.setKinematicTarget(position, orientation);
    } else {
        actor.setPose(position, orientation);
    }
}

// ---- client objects ----

bool GeometryMirror::createClientObject(MirrorSourceShape* source, MirrorClient* client,
                                        MirrorClientObject& entry) {
    entry.source = source;
    entry.client = client;
    const uint32_t type = source->type();
    MirrorShapeDescriptor descriptor;
    descriptor.kind = type;
    describeCommon(descriptor, *source);
    switch (type) {
    case kMirrorShapePlane:
    case kMirrorShapeSphere:
    case kMirrorShapeBox:
    case kMirrorShapeCapsule:
    case kMirrorShapeConvex:
        source->describeKind(descriptor);
        break;
    case kMirrorShapeTriangleMesh:
        if (client->kind() == kMirrorClientStaticShapes) {
            source->describeKind(descriptor);
        }
        break;
    default:
        return false;
    }
    MirrorSourceActor* actor = source->actor();
    if (actor != nullptr && actor->hasBody()) {
        MirrorBodyDescriptor body;
        body.position = actor->position();
        body.orientation = actor->orientation();
        body.wakeCounter = actor->wakeCounter();
        body.bodyFlags = actor->bodyFlags() | kMirrorBodyFlagKinematic;
        body.sourceActor = actor;
        entry.actor = client->createActor(body);
        if (entry.actor == nullptr) {
            return false;
        }
    }
    entry.object =
        entry.actor != nullptr ? entry.actor->createShape(descriptor) : client->createShape(descriptor);
    if (entry.object == nullptr) {
        if (entry.actor != nullptr) {
            entry.actor->release();
            entry.actor = nullptr;
        }
        return false;
    }
    ++m_mirroredShapeCount;
    return true;
}

// Returns the one object for this client and source, making it on first use. Each successful call
// must be matched by a releaseClientObject, which releases the object at the last one. Null means
// the shape type is not supported or something could not be made.
MirrorClientShape* GeometryMirror::acquireClientObject(MirrorClient* client, MirrorSourceShape* source) {
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->client == client && entry->source == source) {
            ++entry->useCount;
            return entry->object;
        }
    }
    void* memory = physicsAllocate(sizeof(MirrorClientObject), kMirrorTagClientObject);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror client object");
        return nullptr;
    }
    auto* entry = new (memory) MirrorClientObject();
    if (!createClientObject(source, client, *entry) || !m_clientObjects.pushBack(entry)) {
        // The object and actor are set here only when the object was made but the list could not
        // take the entry; createClientObject leaves both null when it fails itself.
        if (entry->object != nullptr) {
            releaseClientShape(entry->object);
        }
        if (entry->actor != nullptr) {
            entry->actor->release();
        }
        entry->~MirrorClientObject();
        physicsFree(entry);
        return nullptr;
    }
    entry->useCount = 1;
    return entry->object;
}

// Looks the object up without counting a use, so the result stays valid only as long as someone
// else holds one.
MirrorClientShape* GeometryMirror::findClientObject(MirrorClient* client, const MirrorSourceShape* source) {
    ScopedPhysicsLock hold(&m_lock);
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->client == client && entry->source == source) {
            return entry->object;
        }
    }
    return nullptr;
}

// Expects the lock to be held, as both of its callers do. The shape is released before the actor
// it was created on.
void GeometryMirror::releaseClientObjectAt(uint32_t index) {
    auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(index));
    releaseClientShape(entry->object);
    if (entry->actor != nullptr) {
        entry->actor->release();
    }
    // The last entry moves into its place.
    m_clientObjects.removeSwapLast(entry, nullptr);
    entry->~MirrorClientObject();
    physicsFree(entry);
}

// Gives back one use. An object that is not in the list is ignored, which covers objects already
// removed together with their source shape or actor.
void GeometryMirror::releaseClientObject(MirrorClientShape* object) {
    ScopedPhysicsLock hold(&m_lock);
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
        if (entry->object == object) {
            if (--entry->useCount == 0) {
                releaseClientObjectAt(i);
            }
            return;
        }
    }
}

// Releases the picked objects whatever their use counts, because their source is going away. It
// runs downwards, so the entry that releaseClientObjectAt moves into a freed index has been looked
// at already.
template <typename Pick> void GeometryMirror::releaseClientObjectsWhere(Pick pick) {
    ScopedPhysicsLock hold(&m_lock);
    for (uint32_t i = m_clientObjects.size(); i-- != 0;) {
        if (pick(*static_cast<const MirrorClientObject*>(m_clientObjects.at(i)))) {
            releaseClientObjectAt(i);
        }
    }
}

void GeometryMirror::releaseAllClientObjects() {
    releaseClientObjectsWhere([](const MirrorClientObject&) { return true; });
}

void GeometryMirror::releaseClientObjectsOfActor(const MirrorSourceActor* actor) {
    releaseClientObjectsWhere(
        [actor](const MirrorClientObject& entry) { return entry.source->actor() == actor; });
}

void GeometryMirror::releaseClientObjectsOfShape(const MirrorSourceShape* shape) {
    releaseClientObjectsWhere([shape](const MirrorClientObject& entry) { return entry.source == shape; });
}

// Applies pending changes and then lets the copies follow their source. Pruning comes first, so
// that no refresh is spent on shapes about to go and a deleted record is not touched.
void GeometryMirror::updateRecords() {
    for (uint32_t r = 0; r < m_actorRecords.size(); ++r) {
        auto* record = static_cast<MirrorActorRecord*>(m_actorRecords.at(r));
        MirrorSourceActor* source = record->sourceActor;
        if (source == nullptr) {
            continue;
        }
        // A pruned record that was emptied is gone: the record moved into its place is visited next.
        if ((record->changeFlags & kMirrorChangePrune) != 0 && pruneRecord(record)) {
            // At index 0 this wraps to the largest value and the loop's increment brings it back
            // to 0, which is well defined for unsigned numbers.
            --r;
            continue;
        }
        if ((record->changeFlags & kMirrorActorRefreshMask) != 0) {
            refreshActors(record);
        }
        if ((record->changeFlags & kMirrorShapeRefreshMask & ~kMirrorChangePrune) != 0) {
            refreshShapes(record);
        }
        record->changeFlags = 0;
        // The countdown is spent before an awake source renews it, so a source that fell asleep is
        // followed for kMirrorFollowSteps more steps.
        const bool follow = record->countdown != 0;
        record->countdown -= follow ? 1 : 0;
        if (source->isAwake()) {
            record->countdown = kMirrorFollowSteps;
        }
        // Uses the countdown from before the renewal, so a source that has just woken after a long
        // sleep is followed from the next step on.
        if (!follow || !source->hasBody()) {
            continue;
        }
        const float counter = source->wakeCounter();
        for (uint32_t i = 0; i < record->mirroredActors.size(); ++i) {
            auto* mirrored = static_cast<MirroredActor*>(record->mirroredActors.at(i));
            if (mirrored->firstShape == nullptr || mirrored->clientActor == nullptr) {
                continue;
            }
            // Kind 1 clients get the source's present pose, without the prediction over the step
            // that moveClientActor makes for the others.
            if (mirrored->client->kind() == kMirrorClientDirect) {
                mirrored->clientActor->setPose(source->position(), source->orientation());
            } else {
                moveMirroredActor(*source, *mirrored);
            }
            // A wake counter that has run out is replaced by the sleep request, so the copy goes
            // to sleep along with its source.
            mirrored->clientActor->setWakeCounter(counter > 0.0f ? counter : kMirrorSleepRequest);
        }
    }
}

} // namespace vireo::physicssdk
