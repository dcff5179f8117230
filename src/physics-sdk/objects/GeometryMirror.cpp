#include "physics-sdk/objects/GeometryMirrorInternal.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kMirrorGoldenRatio = 0x9e3779b9u;
// The largest vertex count a growable buffer may reach: a whole number of triangles below 2^32.
constexpr uint32_t kMirrorBufferVertexLimit = 0xFFFFFFFCu / 2u;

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

} // namespace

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
    const uint64_t address = reinterpret_cast<uintptr_t>(object);
    key.words[0] = static_cast<uint32_t>(address);
    key.words[1] = static_cast<uint32_t>(address >> 32);
    return key;
}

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
    m_used = 0;
    m_overflow = false;
    m_bounds.clearToEmpty();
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
    if (m_used != 0) {
        std::memcpy(moved, m_vertices, sizeof(Vector3) * size_t(m_used));
    }
    physicsFreeIfSet(m_vertices);
    m_vertices = moved;
    m_capacity = next;
    return true;
}

bool TriangleBuffer::addTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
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

GeometryMirror::GeometryMirror(ProfileZoneTable* profiler) : m_profiler(profiler) {
    m_regionBuckets.resizeFilled(kMirrorRegionBucketCount, nullptr);
}

GeometryMirror::~GeometryMirror() {
    clear();
}

uint32_t GeometryMirror::regionBucket(const MinMaxBox& box) {
    const MirrorSourceKey key = MirrorSourceKey::ofCorner(box.minimum);
    return hashWords(key.words, 3) & kMirrorRegionBucketMask;
}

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

void GeometryMirror::linkRegion(MirrorRegion* region) {
    void** head = m_regionBuckets.begin() + regionBucket(region->box);
    region->next = static_cast<MirrorRegion*>(*head);
    *head = region;
}

MirrorRegion* GeometryMirror::makeRegion(MirrorRegionCallback* callback, const MinMaxBox& box,
                                         uintptr_t userWord) {
    if (m_regionBuckets.size() != kMirrorRegionBucketCount) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "the mirror has no memory for its region table");
        return nullptr;
    }
    auto* region = sdkNew<MirrorRegion>(kMirrorTagRegion);
    if (region == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror region");
        return nullptr;
    }
    region->box = box;
    region->callback = callback;
    region->client = callback->client();
    region->userWord = userWord;
    return region;
}

void GeometryMirror::freeRegion(MirrorRegion* region) {
    if (region->placeholder != nullptr) {
        physicsFree(region->placeholder);
    }
    sdkDelete(region);
}

void GeometryMirror::unlinkRegion(MirrorRegion* region, MirrorRegion* previous) {
    if (region->placeholder != nullptr) {
        // Notifications queued during the step must not reach the placeholder once it is freed.
        dropPendingOfPlaceholder(region->placeholder);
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
    if (m_sourceScene != nullptr && (m_sourceScene->flags() & kMirrorSourceFreesAtOnce) != 0) {
        freeRegion(region);
    } else if (!m_reusableRegions.pushBack(region)) {
        freeRegion(region);
    }
}

MirrorRegion* GeometryMirror::addRegion(MirrorRegionCallback* callback, const MinMaxBox& box,
                                        uintptr_t userWord) {
    ScopedPhysicsLock hold(&m_lock);
    MirrorZoneScope zone(m_profiler, kMirrorZoneRegions);
    if (MirrorRegion* existing = findRegion(callback, box, nullptr)) {
        ++existing->referenceCount;
        existing->userWord = userWord;
        if (existing->client->kind() == kMirrorClientStaticShapes) {
            populateRegion(existing);
        }
        return existing;
    }
    MirrorRegion* region = makeRegion(callback, box, userWord);
    if (region == nullptr) {
        return nullptr;
    }
    populateRegion(region);
    linkRegion(region);
    return region;
}

MirrorRegion* GeometryMirror::addRegionWithPlaceholder(MirrorRegionCallback* callback, const MinMaxBox& box,
                                                       uintptr_t userWord) {
    MirrorZoneScope zone(m_profiler, kMirrorZoneRegions);
    MirrorRegion* region = makeRegion(callback, box, userWord);
    if (region == nullptr) {
        return nullptr;
    }
    if (!attachPlaceholder(region, callback, box)) {
        freeRegion(region);
        return nullptr;
    }
    populateRegion(region);
    linkRegion(region);
    return region;
}

MirrorPlaceholder* GeometryMirror::notePlaceholder(MirrorRegionCallback* callback, const MinMaxBox& box) {
    MirrorZoneScope zone(m_profiler, kMirrorZoneRegions);
    MirrorRegion* previous = nullptr;
    MirrorRegion* region = findRegion(callback, box, &previous);
    if (region == nullptr) {
        return nullptr;
    }
    if (region->referenceCount == 1 && region->placeholder == nullptr) {
        attachPlaceholder(region, callback, box);
    }
    return region->placeholder;
}

bool GeometryMirror::attachPlaceholder(MirrorRegion* region, MirrorRegionCallback* callback,
                                       const MinMaxBox& box) {
    region->placeholder = sdkNew<MirrorPlaceholder>(kMirrorTagRegion);
    if (region->placeholder == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a region placeholder");
        return false;
    }
    region->placeholder->region = region;
    region->placeholder->kind = mirrorPlaceholderKind(callback->kind());
    region->placeholder->id = m_sourceScene != nullptr ? m_sourceScene->createPlaceholder(box) : 0;
    ++m_placeholderCount;
    return true;
}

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
        if (take && m_meshesInUse.pushBack(mesh)) {
            mirrorEraseKeepingOrder(m_spareMeshes, mesh);
            ++mesh->useCount;
        }
        return mesh;
    }
    return nullptr;
}

MirrorSourceShape** GeometryMirror::overlapSourceShapes(const MinMaxBox& box, const uint32_t* groupsMask,
                                                        uint32_t* count) {
    *count = 0;
    if (m_sourceScene == nullptr || m_sourceScene->gatherCount() == 0) {
        return nullptr;
    }
    const uint32_t high = m_sourceScene->shapeCountHigh();
    const uint32_t low = m_sourceScene->shapeCountLow();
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
    const uint32_t n = m_sourceScene->overlapBox(box, capacity, found, groupsMask);
    *count = n < capacity ? n : capacity;
    return found;
}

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

MirrorClientShape* GeometryMirror::shapeMadeFrom(const MirroredActor* mirrored,
                                                 const MirrorSourceShape* source) {
    for (uint32_t i = 0; i < mirrored->shapes.size(); ++i) {
        if (mirrored->shapeSources.at(i) == source) {
            return static_cast<MirrorClientShape*>(mirrored->shapes.at(i));
        }
    }
    return nullptr;
}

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
        if (mirrorIsMeshType(type)) {
            shape->queryWorldTriangles(box, sink);
        } else if (type == kMirrorShapeConvex && mirrorCallbackGathersConvex(callbackKind)) {
            shape->allWorldTriangles(sink);
        }
    }
    physicsFree(found);
}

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
    // A deleted record's place is taken by the last one, so the walk runs from the end.
    for (uint32_t r = m_actorRecords.size(); r-- != 0;) {
        auto* record = static_cast<MirrorActorRecord*>(m_actorRecords.at(r));
        uint32_t index = 0;
        if (findMirroredActor(record, callback, &index) == nullptr) {
            continue;
        }
        removeRecordEntry(record, index);
        if (record->mirroredActors.size() == 0) {
            deleteRecord(record);
        }
    }
}

// ---- meshes ----

MirrorMesh* GeometryMirror::makeMesh(void* clientMesh, uint32_t kind, const MirrorSourceKey& key,
                                     uint32_t useCount) {
    auto* mesh = sdkNew<MirrorMesh>(kMirrorTagMesh);
    if (mesh == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a mirror mesh");
        return nullptr;
    }
    mesh->clientMesh = clientMesh;
    mesh->kind = kind;
    mesh->sourceKey = key;
    mesh->useCount = useCount;
    return mesh;
}

void GeometryMirror::freeMesh(MirrorMesh* mesh) {
    sdkDelete(mesh);
}

MirrorMesh* GeometryMirror::findMeshBySource(uint32_t kind, const MirrorSourceKey& key) const {
    for (uint32_t i = 0; i < m_meshesInUse.size(); ++i) {
        auto* mesh = static_cast<MirrorMesh*>(m_meshesInUse.at(i));
        if (mesh->clientMesh != nullptr && mesh->kind == kind && mesh->sourceKey == key) {
            return mesh;
        }
    }
    return nullptr;
}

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

void GeometryMirror::beforeStep() {
    m_stepping = true;
    for (uint32_t i = 0; i < m_clientObjects.size(); ++i) {
        auto* entry = static_cast<MirrorClientObject*>(m_clientObjects.at(i));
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
        m_meshesInUse.eraseRange(i, i + 1);
        if (mesh->clientMesh == nullptr || !m_spareMeshes.pushBack(mesh)) {
            freeMesh(mesh);
        }
    }
}

void GeometryMirror::clear() {
    while (m_actorRecords.size() != 0) {
        auto* record = static_cast<MirrorActorRecord*>(m_actorRecords.at(m_actorRecords.size() - 1));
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
    physicsFreeIfSet(m_pendingNotifications);
    m_pendingNotifications = nullptr;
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

} // namespace vireo::physicssdk
