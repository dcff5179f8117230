// A controller's sweep state and its closest-hit search: one pair test per combination of the mover's
// volume (box or capsule) and a touched record kind. Each test builds float shapes relative to the
// record's offset and hands them to the SDK's query object, whose sweeps do the geometry; the tests fix
// the direction and normal conventions, so that every contact normal points from what was hit towards
// the mover, and turn the results back into world values.
#include "physics-sdk/controller/ControllerSweepTest.h"

#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

// ---- arrays ----

template <typename Record> bool ControllerArray<Record>::growTo(uint32_t newCapacity) {
    // Moves the records to a larger block. newCapacity counts records and must be at least the
    // current size. On failure the old block stays in place with its contents, so the caller can
    // carry on with what it has.
    const uint32_t count = size();
    auto* grown = static_cast<Record*>(
        controllerAllocate(size_t(newCapacity) * sizeof(Record), kControllerTagCacheArray));
    if (grown == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a controller cache array of %u records", newCapacity);
        return false;
    }
    if (count != 0) {
        // The records are copied as raw bytes, so Record must be a type that allows it. Pointers
        // into the old block are invalid once it is freed below.
        std::memcpy(grown, begin, size_t(count) * sizeof(Record));
    }
    controllerFree(begin);
    begin = grown;
    end = grown + count;
    capacityEnd = grown + newCapacity;
    return true;
}

template <typename Record> void ControllerArray<Record>::release() {
    controllerFree(begin);
    // Clearing the three pointers leaves an empty array that can grow again.
    begin = end = capacityEnd = nullptr;
}

// The template's bodies live in this source file, so the record types used elsewhere have to be
// instantiated here; a new type needs a line of its own.
template struct ControllerArray<TriangleVertices>;
template struct ControllerArray<uint32_t>;
template struct ControllerArray<unsigned char>;

// The record's size is also the stride to the next record in the touched stream. 0 marks an
// unknown kind: appendTouched refuses it and findClosestHit stops at it. A new kind needs an entry
// here, in sweepConstructRecord and in both rows of the pair table.
size_t touchedRecordSize(TouchedKind kind) {
    switch (kind) {
    case kTouchedUserBox:
        return sizeof(TouchedUserBox);
    case kTouchedUserCapsule:
        return sizeof(TouchedUserCapsule);
    case kTouchedMesh:
        return sizeof(TouchedMesh);
    case kTouchedBox:
        return sizeof(TouchedBox);
    case kTouchedSphere:
        return sizeof(TouchedSphere);
    case kTouchedCapsule:
        return sizeof(TouchedCapsule);
    default:
        return 0;
    }
}

static_assert(sizeof(TouchedUserBox) % 8 == 0 && sizeof(TouchedUserCapsule) % 8 == 0 &&
                  sizeof(TouchedMesh) % 8 == 0 && sizeof(TouchedBox) % 8 == 0 &&
                  sizeof(TouchedSphere) % 8 == 0 && sizeof(TouchedCapsule) % 8 == 0,
              "touched records follow one another and must keep their doubles aligned");

// ---- sweep test ----

ControllerSweepTest::ControllerSweepTest() : cacheBox(emptyExtendedBox()) {}

ControllerSweepTest::~ControllerSweepTest() {
    worldTriangles.release();
    edgeTriangles.release();
    triangleFlags.release();
    touchedRecords.release();
}

namespace {

// Starts the lifetime of a zeroed record of the kind at the address and returns its head.
TouchedRecord* sweepConstructRecord(TouchedKind kind, unsigned char* at) {
    // The default case takes the capsule, because appendTouched has already turned away the kinds
    // that have no size.
    switch (kind) {
    case kTouchedUserBox:
        return &(new (at) TouchedUserBox{})->head;
    case kTouchedUserCapsule:
        return &(new (at) TouchedUserCapsule{})->head;
    case kTouchedMesh:
        return &(new (at) TouchedMesh{})->head;
    case kTouchedBox:
        return &(new (at) TouchedBox{})->head;
    case kTouchedSphere:
        return &(new (at) TouchedSphere{})->head;
    default:
        return &(new (at) TouchedCapsule{})->head;
    }
}

} // namespace

// Appends one record to the byte stream and returns its head, or null for an unknown kind or when
// memory runs out, in which case the stream is unchanged. The caller fills in the shape's own
// fields. The pointer lasts only until the stream grows again.
void* ControllerSweepTest::appendTouched(TouchedKind kind, void* user, const ExtendedVector3& offset) {
    const size_t bytes = touchedRecordSize(kind);
    if (bytes == 0) {
        return nullptr;
    }
    const uint32_t size = touchedRecords.size();
    // The capacity of this array is counted in bytes. With 100 bytes used and a record of 64, the
    // new capacity is 2 * 164 = 328, so repeated appends seldom have to copy.
    if (touchedRecords.capacity() - size < bytes) {
        // Twice the words the stream needs with the new record.
        if (!touchedRecords.growTo(static_cast<uint32_t>(2 * (size + bytes)))) {
            return nullptr;
        }
    }
    unsigned char* at = touchedRecords.end;
    touchedRecords.end += bytes;
    TouchedRecord* head = sweepConstructRecord(kind, at);
    // The head is filled after construction, which zeroes the whole record.
    head->kind = kind;
    head->user = user;
    head->offset = offset;
    return head;
}

void ControllerVolume::sweptBounds(const ControllerSweepTest& sweep, ExtendedBox& out,
                                   const ExtendedVector3& from, const Vector3& displacement) const {
    // Half sizes of the volume along each axis, widened by the skin so that surfaces within reach
    // of a sweep's extra skin width are gathered too.
    double half[3];
    if (kind == kVolumeBox) {
        half[0] = halfExtents.x + sweep.skinWidth;
        half[1] = halfExtents.y + sweep.skinWidth;
        half[2] = halfExtents.z + sweep.skinWidth;
    } else if (kind == kVolumeCapsule) {
        half[0] = half[1] = half[2] = radius + sweep.skinWidth;
        // Only the up axis gets half the height, with axis 1 as the fallback for an index out of
        // range. Radius 0.5, height 2 and skin 0.1 give 0.6 sideways and 1.6 along the up axis.
        half[sweep.upAxis < 3 ? sweep.upAxis : 1] += height * 0.5f;
    } else {
        // A volume of another kind is treated as a point with a skin.
        half[0] = half[1] = half[2] = sweep.skinWidth;
    }
    const ExtendedVector3 to = from.plus(displacement);
    for (uint32_t k = 0; k < 3; ++k) {
        const double a = from[k];
        const double b = to[k];
        // Ordering the two ends lets the displacement have either sign: from 0 to -3 with a half
        // size of 0.6, the box spans -3.6 to 0.6.
        out.minimum.at(k) = (a < b ? a : b) - half[k];
        out.maximum.at(k) = (a < b ? b : a) + half[k];
    }
}

// ---- pair tests ----

namespace {

// The mover's shapes relative to a record's offset.
OrientedBox sweepMoverBox(const ControllerVolume& volume, const Vector3& relative) {
    // The mover's box is not rotated. Its centre is the double-precision position taken relative
    // to the record's offset, which keeps the float values small far from the world origin.
    OrientedBox box;
    box.centre = relative;
    box.extents = volume.halfExtents;
    box.rotation.setIdentity();
    return box;
}

// The first point is the upper end and the second the lower one, each half the height from the
// centre; the radius is passed to the sweeps separately.
Segment sweepMoverSegment(const ControllerVolume& volume, uint32_t upAxis, const Vector3& relative) {
    Segment segment{relative, relative};
    *segment.first.componentAt(static_cast<int>(upAxis)) += volume.height * 0.5f;
    *segment.second.componentAt(static_cast<int>(upAxis)) -= volume.height * 0.5f;
    return segment;
}

// Centre and extents are worked out in double precision and only then narrowed to float, so a box
// far from the origin keeps its size.
OrientedBox sweepUserBox(const TouchedUserBox& record) {
    const ExtendedVector3& o = record.head.offset;
    OrientedBox box;
    box.centre = record.box.centre().relativeTo(o);
    box.extents.set(static_cast<float>((record.box.maximum.x - record.box.minimum.x) * 0.5),
                    static_cast<float>((record.box.maximum.y - record.box.minimum.y) * 0.5),
                    static_cast<float>((record.box.maximum.z - record.box.minimum.z) * 0.5));
    box.rotation.setIdentity();
    return box;
}

Vector3 sweepNegated(const Vector3& v) {
    Vector3 out;
    return v.negatedInto(out);
}

// box centre + rotation x local point + offset, in double precision.
ExtendedVector3 sweepBoxPointToWorld(const OrientedBox& box, const Vector3& local,
                                     const ExtendedVector3& offset) {
    // The closest-point queries give the point in the box's own axes, so it has to be turned by
    // the rotation before the centre and offset are added.
    Vector3 turned;
    box.rotation.transformInto(local, turned);
    return ExtendedVector3{offset.x + box.centre.x + turned.x, offset.y + box.centre.y + turned.y,
                           offset.z + box.centre.z + turned.z};
}

// Stores a hit that overlapped at the start as no hit: distance 0, point and normal zero.
bool sweepStartOverlapIsNoHit(SweptContact& contact) {
    // findClosestHit ignores what a failed test left in its local contact, so an obstacle that the
    // mover already overlaps does not block it and the mover can get out. The capsule tests and
    // the sphere tests end here at distance 0; the box against box and triangle tests keep such a
    // hit.
    contact.worldPoint = {0.0, 0.0, 0.0};
    contact.normal.setZero();
    return false;
}

// A closer hit found by a sweep that returns the impact point.
bool sweepStorePointHit(SweptContact& contact, float distance, const Vector3& normal, const Vector3& impact,
                        const ExtendedVector3& offset) {
    // The impact is relative to the record's offset, which is added back here. The triangle index
    // is reset as well, so a triangle test must set its own afterwards.
    contact.distance = distance;
    contact.normal = normal;
    contact.triangleIndex = kNoTriangle;
    contact.worldPoint = offset.plus(impact);
    return true;
}

// Holds references only, into the frame of findClosestHit, so it must not be kept beyond the call
// of the pair test.
struct PairTestInput {
    ControllerSweepTest& sweep;
    const ControllerVolume& volume;
    const TouchedRecord& record;
    const ExtendedVector3& position;
    const Vector3& direction;
};

// On entry contact.distance is the farthest distance of interest, on success the distance of the
// hit. The cast relies on the pair table, which picks this test by the record's kind.
bool sweepBoxVsUserBox(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedUserBox&>(in.record);
    const OrientedBox mover = sweepMoverBox(in.volume, in.position.relativeTo(record.head.offset));
    const OrientedBox obstacle = sweepUserBox(record);
    Vector3 impact, normal;
    float distance = 0.0f;
    // The negated comparison turns down a hit at exactly the limit, and also a distance that is
    // not a number.
    if (!in.sweep.utility->sweepBoxBox(mover, obstacle, in.direction, contact.distance, impact, normal,
                                       distance) ||
        !(distance < contact.distance)) {
        return false;
    }
    return sweepStorePointHit(contact, distance, normal, impact, record.head.offset);
}

// The box mover against a capsule (user or scene): the capsule sweeps against the box the other way.
bool sweepBoxVsCapsuleShape(const PairTestInput& in, const Segment& capsule, float radius,
                            SweptContact& contact) {
    const ExtendedVector3& o = in.record.offset;
    // The mover's box stands still in this query and the capsule travels towards it, which gives
    // the same distance as the real motion.
    const OrientedBox mover = sweepMoverBox(in.volume, in.position.relativeTo(o));
    float distance = 0.0f;
    Vector3 normal;
    if (!in.sweep.utility->sweepBoxCapsule(mover, capsule, radius, sweepNegated(in.direction),
                                           contact.distance, distance, normal) ||
        !(distance < contact.distance)) {
        return false;
    }
    contact.distance = distance;
    // The query's normal belongs to the reversed sweep, so it is turned round to point towards the
    // mover.
    contact.normal = sweepNegated(normal);
    contact.triangleIndex = kNoTriangle;
    // Checked before the contact point is computed, since an overlap at the start has no use for
    // one.
    if (distance == 0.0f) {
        return sweepStartOverlapIsNoHit(contact);
    }
    float parameter = 0.0f;
    Vector3 boxPoint;
    in.sweep.utility->closestPointSegmentBox(capsule, mover.centre, mover.extents, mover.rotation, parameter,
                                             boxPoint);
    contact.worldPoint = sweepBoxPointToWorld(mover, boxPoint, o);
    return true;
}

bool sweepBoxVsUserCapsule(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedUserCapsule&>(in.record);
    // Another controller's capsule is stored in world doubles, so both ends are made relative to
    // the offset before they are narrowed to float.
    const Segment capsule{record.start.relativeTo(record.head.offset),
                          record.end.relativeTo(record.head.offset)};
    return sweepBoxVsCapsuleShape(in, capsule, record.radius, contact);
}

bool sweepBoxVsCapsule(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedCapsule&>(in.record);
    // A scene capsule is already stored relative to its offset, so its ends go in as they are.
    return sweepBoxVsCapsuleShape(in, Segment{record.start, record.end}, record.radius, contact);
}

bool sweepBoxVsBox(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedBox&>(in.record);
    const OrientedBox mover = sweepMoverBox(in.volume, in.position.relativeTo(record.head.offset));
    OrientedBox obstacle;
    // Unlike another controller's box, a scene box can be rotated. Its centre is already relative
    // to the offset.
    obstacle.set(record.centre, record.extents, record.rotation);
    Vector3 impact, normal;
    float distance = 0.0f;
    if (!in.sweep.utility->sweepBoxBox(mover, obstacle, in.direction, contact.distance, impact, normal,
                                       distance) ||
        !(distance < contact.distance)) {
        return false;
    }
    return sweepStorePointHit(contact, distance, normal, impact, record.head.offset);
}

bool sweepBoxVsSphere(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedSphere&>(in.record);
    const ExtendedVector3& o = record.head.offset;
    const OrientedBox mover = sweepMoverBox(in.volume, in.position.relativeTo(o));
    float distance = 0.0f;
    Vector3 normal;
    // The sphere travels against the mover's direction while the box stands still.
    if (!in.sweep.utility->sweepBoxSphere(mover, record.centre, record.radius, sweepNegated(in.direction),
                                          contact.distance, distance, normal) ||
        !(distance < contact.distance)) {
        return false;
    }
    contact.distance = distance;
    // Stored as the query returns it, whereas the capsule test above has to negate its normal.
    contact.normal = normal;
    contact.triangleIndex = kNoTriangle;
    if (distance == 0.0f) {
        return sweepStartOverlapIsNoHit(contact);
    }
    // The sphere's centre placed where it meets the box, and the box point closest to it.
    Vector3 travel;
    // The sphere was moved towards the box, so the point found on the resting box has to be
    // shifted forward by the same travel. For a box at 0 with extent 1 moving along +x and a
    // sphere of radius 1 at x = 5, the distance is 3: the sphere meets the box with its centre at
    // 2, the box point is 1, and the world point is 3 + 1 = 4.
    in.direction.scaledInto(travel, distance);
    Vector3 metCentre;
    record.centre.subtractInto(metCentre, travel);
    Vector3 boxPoint;
    in.sweep.utility->closestPointOnBox(metCentre, mover.centre, mover.extents, mover.rotation, boxPoint);
    Vector3 turned;
    mover.rotation.transformInto(boxPoint, turned);
    contact.worldPoint = {o.x + travel.x + mover.centre.x + turned.x,
                          o.y + travel.y + mover.centre.y + turned.y,
                          o.z + travel.z + mover.centre.z + turned.z};
    return true;
}

// The first triangle to test: the one hit last in this pass, when it lies in this run.
uint32_t sweepTriangleHint(const ControllerSweepTest& sweep, const TouchedMesh& record) {
    // Each pass remembers its own triangle, as an index within a run. The index may stem from a
    // different mesh, so it is checked against this run's count and falls back to 0.
    const uint32_t cached = sweep.cachedTriangle[sweep.passIndex < kPassCount ? sweep.passIndex : 0];
    return cached < record.triangleCount ? cached : 0;
}

bool sweepStoreTriangleHit(ControllerSweepTest& sweep, const TouchedMesh& record, SweptContact& contact,
                           float distance, const Vector3& normal, const Vector3& impact, uint32_t hitIndex) {
    // Has to come first, because it resets the triangle index that is set below.
    sweepStorePointHit(contact, distance, normal, impact, record.head.offset);
    if (sweep.passIndex < kPassCount) {
        // Stored relative to the run, the form sweepTriangleHint expects; a pass index out of
        // range stores nothing.
        sweep.cachedTriangle[sweep.passIndex] = hitIndex;
    }
    // The contact carries the index into the shared triangle array: a run that starts at 40 with
    // hit 3 gives 43.
    contact.triangleIndex = record.firstTriangle + hitIndex;
    return true;
}

bool sweepBoxVsMesh(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedMesh&>(in.record);
    // An empty run has no triangle to hint at or to sweep against.
    if (record.triangleCount == 0) {
        return false;
    }
    const Vector3 relative = in.position.relativeTo(record.head.offset);
    MinMaxBox mover;
    minMaxFromCenterExtents(mover, relative, in.volume.halfExtents);
    // Edge triangles are optional: with an empty array the query gets null. Triangles, edge
    // triangles and flags lie in separate arrays, and the record keeps its own start index for
    // each.
    const float* edges =
        in.sweep.edgeTriangles.size() != 0
            ? reinterpret_cast<const float*>(in.sweep.edgeTriangles.begin + record.firstEdgeTriangle)
            : nullptr;
    Vector3 impact, normal;
    float distance = 0.0f;
    uint32_t hitIndex = 0;
    // The box goes in as minimum and maximum corners relative to the offset, the same frame in
    // which the triangles are handed over. The last argument lets the query begin with the
    // triangle that stopped this pass before, which is likely to be hit again.
    if (!in.sweep.utility->sweepBoxTriangles(
            record.triangleCount, in.sweep.worldTriangles.begin + record.firstTriangle, edges,
            in.sweep.triangleFlags.begin + record.firstFlag, mover, in.direction, contact.distance, impact,
            normal, distance, hitIndex, sweepTriangleHint(in.sweep, record)) ||
        !(distance < contact.distance)) {
        return false;
    }
    return sweepStoreTriangleHit(in.sweep, record, contact, distance, normal, impact, hitIndex);
}

bool sweepCapsuleVsMesh(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedMesh&>(in.record);
    if (record.triangleCount == 0) {
        return false;
    }
    const Vector3 relative = in.position.relativeTo(record.head.offset);
    Vector3 impact, normal;
    float distance = 0.0f;
    uint32_t hitIndex = 0;
    // The query builds the capsule itself from up axis, centre, radius and height, so no segment
    // is made here, and it takes no edge triangles.
    if (!in.sweep.utility->sweepCapsuleTriangles(
            in.sweep.upAxis, record.triangleCount, in.sweep.worldTriangles.begin + record.firstTriangle,
            in.sweep.triangleFlags.begin + record.firstFlag, relative, in.volume.radius, in.volume.height,
            in.direction, contact.distance, impact, normal, distance, hitIndex,
            sweepTriangleHint(in.sweep, record)) ||
        !(distance < contact.distance)) {
        return false;
    }
    return sweepStoreTriangleHit(in.sweep, record, contact, distance, normal, impact, hitIndex);
}

// The capsule mover against a box (user or scene): the mover sweeps against the box as given.
bool sweepCapsuleVsBoxShape(const PairTestInput& in, const OrientedBox& box, SweptContact& contact) {
    const ExtendedVector3& o = in.record.offset;
    const Segment mover = sweepMoverSegment(in.volume, in.sweep.upAxis, in.position.relativeTo(o));
    float distance = 0.0f;
    Vector3 normal;
    // Here the capsule is the mover and the box the obstacle, so direction and normal are used as
    // they are. The same query in sweepBoxVsCapsuleShape has the roles swapped and needs both
    // reversed.
    if (!in.sweep.utility->sweepBoxCapsule(box, mover, in.volume.radius, in.direction, contact.distance,
                                           distance, normal) ||
        !(distance < contact.distance)) {
        return false;
    }
    contact.distance = distance;
    contact.normal = normal;
    contact.triangleIndex = kNoTriangle;
    if (distance == 0.0f) {
        return sweepStartOverlapIsNoHit(contact);
    }
    float parameter = 0.0f;
    Vector3 boxPoint;
    // The box is the obstacle here, so its own centre and rotation turn the local point back into
    // world values.
    in.sweep.utility->closestPointSegmentBox(mover, box.centre, box.extents, box.rotation, parameter,
                                             boxPoint);
    contact.worldPoint = sweepBoxPointToWorld(box, boxPoint, o);
    return true;
}

bool sweepCapsuleVsUserBox(const PairTestInput& in, SweptContact& contact) {
    // Brings another controller's box into the common box form, so that it shares its test with
    // scene boxes.
    return sweepCapsuleVsBoxShape(in, sweepUserBox(reinterpret_cast<const TouchedUserBox&>(in.record)),
                                  contact);
}

bool sweepCapsuleVsBox(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedBox&>(in.record);
    OrientedBox box;
    box.set(record.centre, record.extents, record.rotation);
    return sweepCapsuleVsBoxShape(in, box, contact);
}

// The capsule mover against a capsule (user or scene): the obstacle sweeps against the mover the other way.
bool sweepCapsuleVsCapsuleShape(const PairTestInput& in, const Segment& capsule, float radius,
                                SweptContact& contact) {
    const ExtendedVector3& o = in.record.offset;
    const Segment mover = sweepMoverSegment(in.volume, in.sweep.upAxis, in.position.relativeTo(o));
    float distance = 0.0f;
    Vector3 impact, normal;
    // The obstacle is the capsule that travels, hence the negated direction; the mover's segment
    // stands still.
    if (!in.sweep.utility->sweepCapsuleCapsule(mover, in.volume.radius, capsule, radius,
                                               sweepNegated(in.direction), contact.distance, distance, impact,
                                               normal) ||
        !(distance < contact.distance)) {
        return false;
    }
    sweepStorePointHit(contact, distance, normal, impact, o);
    // The hit is stored first, and at distance 0 its point and normal are cleared again and the
    // test fails.
    return distance == 0.0f ? sweepStartOverlapIsNoHit(contact) : true;
}

bool sweepCapsuleVsUserCapsule(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedUserCapsule&>(in.record);
    // Brings the world-space ends into the record's frame, as the box mover's test does.
    const Segment capsule{record.start.relativeTo(record.head.offset),
                          record.end.relativeTo(record.head.offset)};
    return sweepCapsuleVsCapsuleShape(in, capsule, record.radius, contact);
}

bool sweepCapsuleVsCapsule(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedCapsule&>(in.record);
    return sweepCapsuleVsCapsuleShape(in, Segment{record.start, record.end}, record.radius, contact);
}

bool sweepCapsuleVsSphere(const PairTestInput& in, SweptContact& contact) {
    const auto& record = reinterpret_cast<const TouchedSphere&>(in.record);
    const ExtendedVector3& o = record.head.offset;
    const Segment mover = sweepMoverSegment(in.volume, in.sweep.upAxis, in.position.relativeTo(o));
    float distance = 0.0f;
    Vector3 impact, normal;
    // The sphere plays the moving part against the resting mover, so the direction is reversed as
    // in the capsule test.
    if (!in.sweep.utility->sweepSphereCapsule(record.centre, record.radius, mover, in.volume.radius,
                                              sweepNegated(in.direction), contact.distance, distance, impact,
                                              normal) ||
        !(distance < contact.distance)) {
        return false;
    }
    sweepStorePointHit(contact, distance, normal, impact, o);
    return distance == 0.0f ? sweepStartOverlapIsNoHit(contact) : true;
}

using PairTest = bool (*)(const PairTestInput&, SweptContact&);

// By mover volume kind, then touched record kind.
constexpr PairTest kPairTests[2][kTouchedKindCount] = {
    {sweepBoxVsUserBox, sweepBoxVsUserCapsule, sweepBoxVsMesh, sweepBoxVsBox, sweepBoxVsSphere,
     sweepBoxVsCapsule},
    {sweepCapsuleVsUserBox, sweepCapsuleVsUserCapsule, sweepCapsuleVsMesh, sweepCapsuleVsBox,
     sweepCapsuleVsSphere, sweepCapsuleVsCapsule},
};

} // namespace

// Walks the touched stream and keeps the nearest hit. The caller sets contact.distance to the
// search limit beforehand; when nothing is closer, the distance stays at that limit, touched stays
// null and the result is false.
bool ControllerSweepTest::findClosestHit(SweptContact& contact, const ControllerVolume& volume,
                                         const ExtendedVector3& position, const Vector3& direction) {
    contact.triangleIndex = kNoTriangle;
    contact.touched = nullptr;
    // The volume kind indexes the pair table, which has rows for box and capsule only.
    if (volume.kind > kVolumeCapsule || utility == nullptr) {
        return false;
    }
    bool found = false;
    const unsigned char* at = touchedBegin();
    while (at < touchedEnd()) {
        const auto* record = reinterpret_cast<const TouchedRecord*>(at);
        const size_t size = touchedRecordSize(record->kind);
        // Without a size the start of the next record is unknown, so the walk ends and keeps what
        // it has found so far.
        if (size == 0) {
            break;
        }
        SweptContact local{};
        // Each test starts from the best distance so far, so later records only have to beat it.
        // With a limit of 1.1 and a first hit at 0.7, a second record at 0.7 is turned down: on a
        // tie the earlier record stays.
        local.distance = contact.distance;
        local.triangleIndex = kNoTriangle;
        const PairTestInput input{*this, volume, *record, position, direction};
        // The tests write to a local contact, because a failed one may already have changed its
        // distance or normal.
        if (kPairTests[volume.kind][record->kind](input, local) && local.distance < contact.distance) {
            contact.worldPoint = local.worldPoint;
            contact.normal = local.normal;
            contact.distance = local.distance;
            contact.triangleIndex = local.triangleIndex;
            // Points into the touched stream, so it is valid only until the stream is next rebuilt
            // or grown. collideAndSlide uses it before it updates the geometry again.
            contact.touched = record;
            found = true;
        }
        at += size;
    }
    return found;
}

} // namespace vireo::physicssdk
