// The touched-geometry cache of a controller: the scene's shapes and the other controllers around the
// swept volume, copied into records relative to the centre of the box they were gathered for. The static
// part is kept while later query boxes stay inside the inflated cache box; the dynamic part and the
// other controllers are gathered again once per move.
#include "physics-sdk/controller/TouchedGeometry.h"

#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/controller/ControllerSweepTest.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/public/SceneInterfaces.h"

namespace vireo::physicssdk {

namespace {

// Debug colours of the cache box (refreshed in this call, or kept) and of the query box.
constexpr uint32_t kTouchedColourRefreshed = 0xFFFF0000;
// A call that only gathers the dynamic part again also draws with this colour, since the box
// itself has not moved.
constexpr uint32_t kTouchedColourKept = 0xFF00FF00;
constexpr uint32_t kTouchedColourQuery = 0xFFFFFF00;

// The flags word of every convex hull triangle in the cache.
constexpr uint32_t kTouchedConvexTriangleFlags = 7;
// ConvexMesh::elementBase kinds.
constexpr uint32_t kConvexElementTriangles = 0;
constexpr uint32_t kConvexElementVertices = 1;

// Shape flags that keep a shape out of the cache (tested, not interpreted, here).
constexpr uint32_t kTouchedSkipFlagsFirst = 0x10;
constexpr uint32_t kTouchedSkipFlagsSecond = 0x7;
// The option of PhysicsShape::overlapTriangles the gathering asks for.
constexpr uint32_t kTouchedOverlapOption = 1;

// Room for count more triangles: twice what the array must hold when it is short.
bool touchedReserveTriangles(ControllerArray<TriangleVertices>& array, uint32_t count) {
    // Comparing the free room with count, not size + count with the capacity, keeps the test free
    // of overflow. With 10 triangles stored and room for 16, a count of 6 fits; a count of 7 grows
    // the storage to 2 * (10 + 7) = 34.
    const uint32_t size = array.size();
    if (array.capacity() - size >= count) {
        return true;
    }
    return array.growTo(2 * (size + count));
}

// Flag words are not reserved ahead like triangles, so each append may grow the storage. The + 2
// lets an empty array start: the capacity goes 0, 2, 6, 14 and so on. On false nothing was
// appended, and the caller must not store the matching triangle.
bool touchedAppendFlag(ControllerArray<uint32_t>& flags, uint32_t word) {
    if (flags.end == flags.capacityEnd && !flags.growTo(2 * flags.size() + 2)) {
        return false;
    }
    *flags.end++ = word;
    return true;
}

// The subtraction runs in double, because the offset is double, and only the small difference is
// rounded to float. A point at 100000.5 with an offset of 100000.25 gives exactly 0.25. Every
// record and triangle shifted by this function must use the offset stored in its record's head.
Vector3 touchedRelative(const Vector3& point, const ExtendedVector3& offset) {
    return Vector3{static_cast<float>(point.x - offset.x), static_cast<float>(point.y - offset.y),
                   static_cast<float>(point.z - offset.z)};
}

// References to the sweep test's own arrays, so whatever the gatherers append lands directly in
// the cache. World triangles and flag words grow in step, one word per triangle; edge triangles do
// so too when edges is set.
struct TouchedTriangleArrays {
    ControllerArray<TriangleVertices>& world;
    ControllerArray<TriangleVertices>* edges; // null for a capsule mover
    ControllerArray<uint32_t>& flags;
};

// Copies the sphere in world space, then shifts its centre into the cache's frame. When the record
// can't be appended the shape is left out and gathering goes on with the next one; the box and
// capsule gatherers below behave the same way.
void gatherTouchedSphere(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset) {
    Vector3 centre;
    float radius = 0.0f;
    shape.worldSphere(centre, radius);
    if (auto* record = static_cast<TouchedSphere*>(sweep.appendTouched(kTouchedSphere, &shape, offset))) {
        record->centre = touchedRelative(centre, offset);
        record->radius = radius;
    }
}

void gatherTouchedBox(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset) {
    OrientedBox box;
    shape.worldBox(box);
    if (auto* record = static_cast<TouchedBox*>(sweep.appendTouched(kTouchedBox, &shape, offset))) {
        // Only the centre depends on the offset; extents and rotation are unaffected by a shift
        // and are copied as they are.
        record->centre = touchedRelative(box.centre, offset);
        record->extents = box.extents;
        record->rotation = box.rotation;
    }
}

void gatherTouchedCapsule(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset) {
    Vector3 start, end;
    float radius = 0.0f;
    shape.worldCapsule(start, end, radius);
    if (auto* record = static_cast<TouchedCapsule*>(sweep.appendTouched(kTouchedCapsule, &shape, offset))) {
        // Both segment ends move by the same offset, so the segment keeps its direction and, up to
        // float rounding, its length.
        record->start = touchedRelative(start, offset);
        record->end = touchedRelative(end, offset);
        record->radius = radius;
    }
}

// The triangles of a mesh or height field that the gather box overlaps, moved by the shape's position
// relative to the offset (the shape answers them rotated into the world but not translated).
void gatherTouchedTriangles(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset,
                            const ExtendedBox& gatherBox, const TouchedTriangleArrays& arrays, bool reverse) {
    uint32_t count = 0;
    const uint32_t* indices = nullptr;
    // A failed query, or a count without an index list, adds nothing. A query that succeeds with a
    // count of 0 passes on and leaves a mesh record without triangles.
    if (!shape.overlapTriangles(gatherBox.toFloats(), kTouchedOverlapOption, count, indices) ||
        (count != 0 && indices == nullptr)) {
        return;
    }
    Vector3 position;
    shape.globalPosition(position);
    const Vector3 r = touchedRelative(position, offset);

    // Room for all triangles is secured before the record is appended, so a failed allocation
    // leaves no record behind, and the loop below can write through end without checking the
    // capacity.
    if (!touchedReserveTriangles(arrays.world, count) ||
        (arrays.edges != nullptr && !touchedReserveTriangles(*arrays.edges, count))) {
        return;
    }
    auto* record = static_cast<TouchedMesh*>(sweep.appendTouched(kTouchedMesh, &shape, offset));
    if (record == nullptr) {
        return;
    }
    // The record refers to its triangles by start index, not by pointer, so it stays right when a
    // later shape makes the arrays grow and move. The starts must be read before the loop appends
    // anything.
    record->triangleCount = 0;
    record->firstTriangle = arrays.world.size();
    record->firstEdgeTriangle = arrays.edges != nullptr ? arrays.edges->size() : 0;
    record->firstFlag = arrays.flags.size();
    // The record pointer stays usable through the loop because only the triangle and flag arrays
    // grow here, not the touched-record stream that holds it.
    for (uint32_t i = 0; i < count; ++i) {
        TriangleVertices world;
        TriangleVertices edge{};
        uint32_t flags = 0;
        shape.triangle(world, &edge.a.x, flags, indices[i], 0, 1);
        // The flag word goes in first, as it is the only append that can fail. Stopping here
        // leaves triangleCount equal to the triangles actually stored, so the record stays
        // consistent but shorter.
        if (!touchedAppendFlag(arrays.flags, flags)) {
            break;
        }
        world.a.addInPlace(r);
        world.b.addInPlace(r);
        world.c.addInPlace(r);
        // Swapping the second and third corner turns the triangle's normal round. Corners (0,0,0),
        // (1,0,0), (0,1,0) have a cross product along +z; after the swap it points along -z.
        if (reverse) {
            const Vector3 second = world.b;
            world.b = world.c;
            world.c = second;
        }
        *arrays.world.end++ = world;
        if (arrays.edges != nullptr) {
            *arrays.edges->end++ = edge;
        }
        ++record->triangleCount;
    }
}

// A mesh with a height axis and a height limit above 0 keeps its triangles the other way round.
bool touchedMeshReversesWinding(const PhysicsShape& shape) {
    const TriangleMesh* mesh = shape.triangleMesh();
    if (mesh == nullptr) {
        return false;
    }
    // The two fields are preset to "no height axis" and 0 before the mesh fills the descriptor, so
    // a mesh that leaves them alone counts as not reversed.
    TriangleMeshDescriptor descriptor;
    descriptor.heightAxis = kHeightAxisNone;
    descriptor.heightLimit = 0.0f;
    mesh->describe(descriptor);
    return descriptor.heightAxis != kHeightAxisNone && descriptor.heightLimit > 0.0f;
}

void gatherTouchedMesh(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset,
                       const ExtendedBox& gatherBox, const TouchedTriangleArrays& arrays) {
    gatherTouchedTriangles(sweep, shape, offset, gatherBox, arrays, touchedMeshReversesWinding(shape));
}

void gatherTouchedHeightField(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset,
                              const ExtendedBox& gatherBox, const TouchedTriangleArrays& arrays) {
    gatherTouchedTriangles(sweep, shape, offset, gatherBox, arrays, false);
}

// Every triangle of the convex mesh's hull (no overlap query), turned and moved by the shape's pose
// relative to the offset, with zero edge triangles and flags 7.
void gatherTouchedConvex(ControllerSweepTest& sweep, PhysicsShape& shape, const ExtendedVector3& offset,
                         const TouchedTriangleArrays& arrays) {
    // A convex shape without a mesh, triangles, indices or vertices is left out before anything is
    // appended to the cache.
    const ConvexMesh* mesh = shape.convexMesh();
    if (mesh == nullptr) {
        return;
    }
    const uint32_t count = mesh->elementCount(0, kConvexElementTriangles);
    const auto* indices = static_cast<const uint32_t*>(mesh->elementBase(0, kConvexElementTriangles));
    const auto* vertices = static_cast<const Vector3*>(mesh->elementBase(0, kConvexElementVertices));
    if (count == 0 || indices == nullptr || vertices == nullptr) {
        return;
    }
    Matrix3x3 rotation;
    shape.globalOrientation(rotation);
    Vector3 position;
    shape.globalPosition(position);
    const Vector3 r = touchedRelative(position, offset);
    // Same order as for meshes: reserve, append the record, then fill, so that the unchecked
    // writes below stay within the storage.
    if (!touchedReserveTriangles(arrays.world, count) ||
        (arrays.edges != nullptr && !touchedReserveTriangles(*arrays.edges, count))) {
        return;
    }
    auto* record = static_cast<TouchedMesh*>(sweep.appendTouched(kTouchedMesh, &shape, offset));
    if (record == nullptr) {
        return;
    }
    record->triangleCount = 0;
    record->firstTriangle = arrays.world.size();
    record->firstEdgeTriangle = arrays.edges != nullptr ? arrays.edges->size() : 0;
    record->firstFlag = arrays.flags.size();
    for (uint32_t i = 0; i < count; ++i) {
        if (!touchedAppendFlag(arrays.flags, kTouchedConvexTriangleFlags)) {
            break;
        }
        TriangleVertices world;
        Vector3* corners[3] = {&world.a, &world.b, &world.c};
        for (int k = 0; k < 3; ++k) {
            // Three indices in a row form one triangle: triangle 2 reads indices 6, 7 and 8. The
            // corner is rotated first and then shifted, since r is already expressed along the
            // world axes.
            rotation.transformInto(vertices[indices[3 * i + k]], *corners[k]);
            corners[k]->addInPlace(r);
        }
        *arrays.world.end++ = world;
        // The zero triangle is a placeholder that keeps edge entries lined up with world
        // triangles, so one index within the record serves both arrays.
        if (arrays.edges != nullptr) {
            *arrays.edges->end++ = TriangleVertices{};
        }
        ++record->triangleCount;
    }
}

// Whether the shape stays out of the cache: another controller's shape, a shape whose flags say so, the
// mover's own shape, or one the scene never lets collide with it.
bool touchedSkipsShape(const PhysicsScene& scene, const PhysicsShape& shape, const PhysicsShape* own) {
    if (shape.userWord == kControllerShapeTag || shape.testFlag(kTouchedSkipFlagsFirst) != 0) {
        return true;
    }
    // Without a shape of its own the mover has nothing to compare or to look up pair flags with,
    // so only the flag and tag tests decide.
    if (own != nullptr && (&shape == own || (scene.pairFlags(own, &shape) & kPairFlagNeverCollide) != 0)) {
        return true;
    }
    return shape.testFlag(kTouchedSkipFlagsSecond) != 0;
}

// Appends the scene's shapes of the chosen kinds that overlap the gather box; false when the scene query
// found nothing.
bool findTouchedGeometry(ControllerSweepTest& sweep, const MoveContext& context, const ExtendedBox& gatherBox,
                         bool withEdges, bool staticShapes, bool dynamicShapes) {
    PhysicsScene* scene = context.scene;
    if (scene == nullptr) {
        return false;
    }
    const PhysicsShape* own = context.core->firstShape();
    // The offset is the centre of the gather box. The static pass, the dynamic pass and
    // addObstacles are all given the cache box, so every record of one cache shares the same
    // origin, even when the dynamic part is gathered again later.
    const ExtendedVector3 offset = gatherBox.centre();
    // The scene's shape count bounds what the query can return, so one scratch array of that size
    // is enough. An empty scene ends here without an allocation.
    const uint32_t capacity = scene->shapeCount();
    if (capacity == 0) {
        return false;
    }
    auto** shapes = static_cast<PhysicsShape**>(
        allocateScratch(size_t(capacity) * sizeof(PhysicsShape*), kScratchFlagsCallScratch));
    if (shapes == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory to gather %u shapes around a controller", capacity);
        return false;
    }
    const uint32_t filter =
        (staticShapes ? kShapeFilterStatic : 0) | (dynamicShapes ? kShapeFilterDynamic : 0);
    uint32_t found = scene->overlapBoxShapes(gatherBox.toFloats(), filter, capacity, shapes, nullptr,
                                             context.activeGroups, context.groupsMask, nullptr);
    // The loop below must not read past the scratch array, whatever number the query answers.
    found = minUnsigned(found, capacity);
    const TouchedTriangleArrays arrays{sweep.worldTriangles, withEdges ? &sweep.edgeTriangles : nullptr,
                                       sweep.triangleFlags};
    for (uint32_t i = 0; i < found; ++i) {
        PhysicsShape& shape = *shapes[i];
        if (touchedSkipsShape(*scene, shape, own)) {
            continue;
        }
        // A shape type without a case leaves no record, so the controller doesn't sweep against
        // it.
        switch (shape.type()) {
        case kShapeSphere:
            gatherTouchedSphere(sweep, shape, offset);
            break;
        case kShapeBox:
            gatherTouchedBox(sweep, shape, offset);
            break;
        case kShapeCapsule:
            gatherTouchedCapsule(sweep, shape, offset);
            break;
        case kShapeConvex:
            gatherTouchedConvex(sweep, shape, offset, arrays);
            break;
        case kShapeTriangleMesh:
            gatherTouchedMesh(sweep, shape, offset, gatherBox, arrays);
            break;
        case kShapeHeightfield:
            gatherTouchedHeightField(sweep, shape, offset, gatherBox, arrays);
            break;
        default:
            break;
        }
    }
    freeScratch(shapes);
    // The result counts what the query found before the skip test, so it can be true although no
    // record was added.
    return found != 0;
}

// Whether the other controller's shape may collide with the mover's (both shapes needed).
bool touchedObstacleCollides(const MoveContext& context, ControllerCore* other, const PhysicsShape* own) {
    // Only a known pair of shapes can rule an obstacle out. If a core, a shape or the scene is
    // absent, the other controller stays an obstacle.
    const PhysicsShape* theirs = other != nullptr ? other->firstShape() : nullptr;
    if (own == nullptr || theirs == nullptr || context.scene == nullptr) {
        return true;
    }
    return (context.scene->pairFlags(own, theirs) & kPairFlagNeverCollide) == 0;
}

} // namespace

void ControllerSweepTest::addObstacles(const MoveContext& context, const ExtendedBox& gatherBox) {
    const PhysicsShape* own = context.core->firstShape();
    const ExtendedVector3 offset = gatherBox.centre();
    const BoxObstacles& boxes = context.boxObstacles;
    for (uint32_t i = 0; i < boxes.count; ++i) {
        if (!boxes.boxes[i].overlaps(gatherBox) || !touchedObstacleCollides(context, boxes.cores[i], own)) {
            continue;
        }
        if (auto* record =
                static_cast<TouchedUserBox*>(appendTouched(kTouchedUserBox, boxes.cores[i], offset))) {
            // Obstacle boxes and capsules are stored in world doubles, unlike scene shapes, which
            // are stored relative to the offset; here the offset only goes into the record's head.
            record->box = boxes.boxes[i];
        }
    }
    const CapsuleObstacles& capsules = context.capsuleObstacles;
    for (uint32_t i = 0; i < capsules.count; ++i) {
        const CapsuleObstacle& capsule = capsules.capsules[i];
        ExtendedBox bounds;
        for (uint32_t k = 0; k < 3; ++k) {
            const double a = capsule.start[k];
            const double b = capsule.end[k];
            // The capsule's bounds are its segment's range on each axis, grown by the radius. The
            // ends may come in either order: y values of 3 and 1 with radius 0.5 give 0.5 to 3.5.
            bounds.minimum.at(k) = (a < b ? a : b) - capsule.radius;
            bounds.maximum.at(k) = (a < b ? b : a) + capsule.radius;
        }
        if (!bounds.overlaps(gatherBox) || !touchedObstacleCollides(context, capsules.cores[i], own)) {
            continue;
        }
        if (auto* record = static_cast<TouchedUserCapsule*>(
                appendTouched(kTouchedUserCapsule, capsules.cores[i], offset))) {
            record->start = capsule.start;
            record->end = capsule.end;
            record->radius = capsule.radius;
        }
    }
}

// Takes one of three paths: a full rebuild when the query box leaves the cache box, a dynamic-only
// refresh when the flag is set, or no gathering at all. An emptied cache box contains no query
// box, so invalidateCache leads to the first path.
void ControllerSweepTest::updateTouchedGeometry(const MoveContext& context, const ControllerVolume& volume,
                                                const ExtendedBox& queryBox) {
    bool refreshed = false;
    if (!cacheBox.contains(queryBox)) {
        const ExtendedVector3 c = queryBox.centre();
        ExtendedVector3 h;
        for (uint32_t k = 0; k < 3; ++k) {
            // Half the query's size times the inflation. A query 2 wide with inflation 4 gets a
            // half size of 4, so the cache is 8 wide and the query can shift by 3 either way
            // before the next rebuild.
            h.at(k) = static_cast<float>(queryBox.maximum[k] - queryBox.minimum[k]) * 0.5f * cacheInflation;
        }
        cacheBox = ExtendedBox{c.minus(h), c.plus(h)};

        worldTriangles.cutTo(0);
        edgeTriangles.cutTo(0);
        triangleFlags.cutTo(0);
        touchedRecords.cutTo(0);
        passIndex = 0;
        cachedTriangle[0] = cachedTriangle[1] = cachedTriangle[2] = 0;

        const bool withEdges = volume.kind == kVolumeBox;
        findTouchedGeometry(*this, context, cacheBox, withEdges, true, false);
        // These sizes mark where the static part ends, so they must be taken after the static pass
        // and before the dynamic one. Taken later, a refresh would keep outdated dynamic shapes as
        // if they were static.
        staticTouchedBytes = touchedRecords.size();
        staticTriangles = worldTriangles.size();
        staticEdgeTriangles = edgeTriangles.size();
        staticFlags = triangleFlags.size();
        findTouchedGeometry(*this, context, cacheBox, withEdges, false, true);
        addObstacles(context, cacheBox);
        // A full rebuild has just gathered the dynamic part as well, so a pending refresh is
        // already served.
        refreshDynamicGeometry = false;
        refreshed = true;
    } else if (refreshDynamicGeometry) {
        // Cutting all four arrays back to the static sizes drops the old dynamic shapes and
        // obstacles together. The static records' start indices stay valid because their entries
        // lie before the cut.
        touchedRecords.cutTo(staticTouchedBytes);
        worldTriangles.cutTo(staticTriangles);
        edgeTriangles.cutTo(staticEdgeTriangles);
        triangleFlags.cutTo(staticFlags);
        refreshDynamicGeometry = false;
        // Gathers for the cache box, not the smaller query box, so later queries inside the cache
        // box still find every dynamic shape, and the new records keep the static part's offset.
        findTouchedGeometry(*this, context, cacheBox, volume.kind == kVolumeBox, false, true);
        addObstacles(context, cacheBox);
    }
    if (debugRender != nullptr) {
        debugRender->addExtendedBox(cacheBox, refreshed ? kTouchedColourRefreshed : kTouchedColourKept);
        debugRender->addExtendedBox(queryBox, kTouchedColourQuery);
    }
}

} // namespace vireo::physicssdk
