/*
 * Answers culls, raycasts and overlap queries by testing a plain list of objects one after another
 * against their world bounds. Each list kernel first drops objects by group mask, then refreshes
 * the bounds lazily, runs its geometric test, and appends the object to the results or hands it to
 * the raycast callback. The single-box tests apply the same geometry to a box that belongs to no
 * object. The brute-force pruner at the end has no structure of its own beyond its pool and passes
 * the pool's first two partitions to these kernels.
 */
#include "physics-sdk/collision/PrunerListKernels.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/primitives/DistanceTests.h"
#include "physics-sdk/primitives/OverlapTests.h"

#include <cmath>
#include <cstdint>

namespace vireo::physicssdk {

namespace {

// One shared bit is enough: 6 and 3 share bit 1 and match. A mask of 0 on either side matches
// nothing.
bool meetsMask(const PrunerObject& object, uint32_t groupMask) {
    return (object.groupMask & groupMask) != 0;
}

void boxTerms(const MinMaxBox& b, Vector3& c, Vector3& e) {
    b.centerInto(c);
    b.extentsInto(e);
}

// Unbounded ray against a box (centre c, half extents e): the separating axes of the ray's half line.
bool rayTouchesBox(const Vector3& o, const Vector3& u, const Vector3& c, const Vector3& e) {
    const Vector3 w{o.x - c.x, o.y - c.y, o.z - c.z};
    // On each axis, an origin outside the slab misses unless the ray heads back towards it. With
    // half extent 1, w.x = 3 and u.x = 1 the product is positive, so the ray is rejected; u.x = 0
    // is rejected too.
    if ((std::fabs(w.x) > e.x && u.x * w.x >= 0.0f) || (std::fabs(w.y) > e.y && u.y * w.y >= 0.0f) ||
        (std::fabs(w.z) > e.z && u.z * w.z >= 0.0f)) {
        return false;
    }
    if (std::fabs(u.y * w.z - u.z * w.y) > std::fabs(u.z) * e.y + std::fabs(u.y) * e.z)
        return false;
    if (std::fabs(u.z * w.x - u.x * w.z) > std::fabs(u.x) * e.z + std::fabs(u.z) * e.x)
        return false;
    // The cross-product tests catch rays that pass beside the box. With w = (-5, 0, 0), u = (1, 1,
    // 0) and half extents 1, the slab tests pass, but 5 > 2 here, a miss. Both sides scale with u,
    // so the direction need not have unit length.
    if (std::fabs(u.x * w.y - u.y * w.x) > std::fabs(u.y) * e.x + std::fabs(u.x) * e.y)
        return false;
    return true;
}

// Segment o-q against the box (min, max), on doubled quantities.
bool segmentTouchesBox(const Vector3& o, const Vector3& q, const MinMaxBox& b) {
    // D is the whole segment, S twice the offset between the midpoints and E the full box size,
    // which saves the halving. For a segment from x = 3 to 5 and a box from -1 to 1, S.x = 8
    // exceeds D.x + E.x = 4, a miss.
    const Vector3 D{q.x - o.x, q.y - o.y, q.z - o.z};
    const Vector3 S{(q.x + o.x) - (b.minimum.x + b.maximum.x), (q.y + o.y) - (b.minimum.y + b.maximum.y),
                    (q.z + o.z) - (b.minimum.z + b.maximum.z)};
    const Vector3 E{b.maximum.x - b.minimum.x, b.maximum.y - b.minimum.y, b.maximum.z - b.minimum.z};
    if (std::fabs(S.x) > std::fabs(D.x) + E.x || std::fabs(S.y) > std::fabs(D.y) + E.y ||
        std::fabs(S.z) > std::fabs(D.z) + E.z) {
        return false;
    }
    if (std::fabs(D.y * S.z - D.z * S.y) > std::fabs(D.y) * E.z + std::fabs(D.z) * E.y)
        return false;
    if (std::fabs(D.z * S.x - D.x * S.z) > std::fabs(D.z) * E.x + std::fabs(D.x) * E.z)
        return false;
    if (std::fabs(D.x * S.y - D.y * S.x) > std::fabs(D.x) * E.y + std::fabs(D.y) * E.x)
        return false;
    return true;
}

// Sums the squared gap on each axis and gives 0 for a point inside. For the point (3, 5, 0) and a
// box from -1 to 1 on each axis it is 4 + 16 = 20.
float pointBoundsSquaredDistance(const Vector3& p, const MinMaxBox& b) {
    float sum = 0.0f;
    const float pc[3] = {p.x, p.y, p.z};
    const float lo[3] = {b.minimum.x, b.minimum.y, b.minimum.z};
    const float hi[3] = {b.maximum.x, b.maximum.y, b.maximum.z};
    for (int i = 0; i < 3; ++i) {
        if (pc[i] < lo[i]) {
            const float g = lo[i] - pc[i];
            sum += g * g;
        } else if (pc[i] > hi[i]) {
            const float g = pc[i] - hi[i];
            sum += g * g;
        }
    }
    return sum;
}

Matrix3x3 identityAxes() {
    Matrix3x3 m;
    m.setIdentity();
    return m;
}

// Hits are appended to whatever out already holds, and the result is true even without a hit, so
// callers have to look at the list.
template <typename Test>
bool overlapList(PrunerObject* const* list, uint32_t count, PrunerResults& out, bool firstOnly,
                 uint32_t groupMask, Test test) {
    for (uint32_t i = 0; i < count; ++i) {
        PrunerObject* object = list[i];
        // The mask is checked before the bounds are read, so a filtered object never costs a
        // bounds computation.
        if (!meetsMask(*object, groupMask)) {
            continue;
        }
        if (test(refreshPooledBounds(*object))) {
            out.pushBack(reinterpret_cast<void* const&>(object));
            if (firstOnly) {
                break;
            }
        }
    }
    return true;
}

} // namespace

bool unboundedRayTouchesBounds(const Vector3& origin, const Vector3& direction, const MinMaxBox& bounds) {
    Vector3 c, e;
    boxTerms(bounds, c, e);
    return rayTouchesBox(origin, direction, c, e);
}

bool segmentTouchesBounds(const Vector3& start, const Vector3& end, const MinMaxBox& bounds) {
    return segmentTouchesBox(start, end, bounds);
}

// The comparisons are strict, so boxes that share only a face, such as a maximum of 1 against a
// minimum of 1, count as touching.
bool aabbTouchesBounds(const MinMaxBox& box, const MinMaxBox& b) {
    return !(b.minimum.x > box.maximum.x || box.minimum.x > b.maximum.x || b.minimum.y > box.maximum.y ||
             box.minimum.y > b.maximum.y || b.minimum.z > box.maximum.z || box.minimum.z > b.maximum.z);
}

bool sphereTouchesBounds(const Sphere& sphere, const MinMaxBox& b) {
    return pointBoundsSquaredDistance(sphere.centre, b) <= sphere.radius * sphere.radius;
}

bool orientedBoxTouchesBounds(const SweepBox& box, const MinMaxBox& b) {
    const Matrix3x3 identity = identityAxes();
    Vector3 c, e;
    boxTerms(b, c, e);
    return overlapBoxBox(box.centre, box.extents, box.axes, e, c, identity, true);
}

bool capsuleTouchesBounds(const Capsule& capsule, const MinMaxBox& b) {
    const Matrix3x3 identity = identityAxes();
    Vector3 c, e;
    boxTerms(b, c, e);
    // Strictly less: a capsule whose surface only just reaches the box is not a hit, whereas the
    // sphere test accepts equality.
    return segmentBoxSquaredDistance(capsule.segment, c, identity, e, nullptr, nullptr) <
           capsule.radius * capsule.radius;
}

// Plane normals point outwards. For the normal (1, 0, 0), d = -10 and half extent 1, a centre at x
// = 12 gives s = 2 > 1, outside; 10.5 gives 0.5, crossing; 5 gives -5, fully inside. True
// therefore includes crossing boxes. straddleOut is written only on true, and anything contained
// in this box needs testing only against the planes marked there.
bool boxInsidePlanes(const Vector3& c, const Vector3& e, const Plane* planes, uint32_t mask,
                     uint32_t& straddleOut) {
    uint32_t straddle = 0;
    for (uint32_t k = 0; k < 32; ++k) {
        if ((mask & (1u << k)) == 0) {
            continue;
        }
        const Plane& p = planes[k];
        const float s = p.normal.dot(c) + p.d;
        const float r =
            std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
        if (s > r) {
            return false;
        }
        if (s > -r) {
            straddle |= 1u << k;
        }
    }
    straddleOut = straddle;
    return true;
}

void appendCulledObject(PrunerResults& out, PrunerObject* object, bool tagged) {
    // Object addresses are even, which leaves bit 0 free for the tag. A reader of tagged results
    // has to clear it before using the pointer.
    uintptr_t value = reinterpret_cast<uintptr_t>(object);
    if (tagged) {
        if ((value & 1u) != 0) {
            reportInvalidOperation("pruner cull: an object pointer already carries the tag bit", __FILE__,
                                   __LINE__);
        }
        value |= 1u;
    }
    void* entry = reinterpret_cast<void*>(value);
    out.pushBack(entry);
}

bool cullObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out, const Plane* planes,
                    uint32_t planeCount, uint32_t flags, uint32_t groupMask) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Six planes give 0x3F;
    // zero planes give an empty mask, and no object is rejected by a plane.
    const uint32_t mask = planeCount >= 32 ? 0xFFFFFFFFu : (1u << planeCount) - 1u;
    for (uint32_t i = 0; i < count; ++i) {
        PrunerObject* object = list[i];
        if (!meetsMask(*object, groupMask)) {
            continue;
        }
        if ((object->flags & kPrunerObjectHidden) != 0 && (flags & kCullIncludeHidden) == 0) {
            continue;
        }
        Vector3 c, e;
        boxTerms(refreshPooledBounds(*object), c, e);
        uint32_t straddle = 0;
        bool outside = false;
        for (uint32_t k = 0; k < 32 && !outside; ++k) {
            if ((mask & (1u << k)) == 0) {
                continue;
            }
            // The same classification as in boxInsidePlanes; the two have to stay in step, or
            // lists and single boxes would be culled differently.
            const Plane& p = planes[k];
            const float s = p.normal.dot(c) + p.d;
            const float r =
                std::fabs(p.normal.x) * e.x + std::fabs(p.normal.y) * e.y + std::fabs(p.normal.z) * e.z;
            if (s > r) {
                outside = true;
            } else if (s > -r) {
                straddle |= 1u << k;
            }
        }
        if (outside) {
            continue;
        }
        appendCulledObject(out, object, (flags & kCullTagIntersecting) != 0 && straddle != 0);
    }
    return true;
}

uint32_t raycastObjectList(PrunerObject* const* list, uint32_t count, PrunerRaycastCallback callback,
                           void* user, const PrunerRay& ray, float& maxDistance, uint32_t groupMask) {
    const Vector3& o = ray.origin;
    const Vector3& u = ray.direction;
    if (maxDistance == kUnlimitedValue) {
        for (uint32_t i = 0; i < count; ++i) {
            PrunerObject* object = list[i];
            if (!meetsMask(*object, groupMask)) {
                continue;
            }
            Vector3 c, e;
            boxTerms(refreshPooledBounds(*object), c, e);
            if (!rayTouchesBox(o, u, c, e)) {
                continue;
            }
            // Without a limit each callback gets its own copy of the distance, so maxDistance
            // stays unlimited and later objects are tested against the whole ray.
            float distance = maxDistance;
            if ((callback(object, &distance, user) & kRaycastStop) != 0) {
                return 1;
            }
        }
        return 0;
    }
    Vector3 q{o.x + u.x * maxDistance, o.y + u.y * maxDistance, o.z + u.z * maxDistance};
    for (uint32_t i = 0; i < count; ++i) {
        PrunerObject* object = list[i];
        if (!meetsMask(*object, groupMask)) {
            continue;
        }
        if (!segmentTouchesBox(o, q, refreshPooledBounds(*object))) {
            continue;
        }
        // The callback writes straight into the caller's maxDistance, so a shortened ray also
        // holds after this list is done.
        const uint32_t answer = callback(object, &maxDistance, user);
        if ((answer & kRaycastStop) != 0) {
            return 1;
        }
        // The end point follows the distance only when this bit is set. If a hit cuts a ray along
        // x from 10 to 4, q.x becomes 4 and a later box from 6 to 8 is skipped without a callback.
        if ((answer & kRaycastDistanceChanged) != 0) {
            q.set(o.x + u.x * maxDistance, o.y + u.y * maxDistance, o.z + u.z * maxDistance);
        }
    }
    return 0;
}

bool overlapAabbObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                           const MinMaxBox& box, bool firstOnly, uint32_t groupMask) {
    return overlapList(list, count, out, firstOnly, groupMask, [&](const MinMaxBox& b) {
        return !(b.minimum.x > box.maximum.x || box.minimum.x > b.maximum.x || b.minimum.y > box.maximum.y ||
                 box.minimum.y > b.maximum.y || b.minimum.z > box.maximum.z || box.minimum.z > b.maximum.z);
    });
}

bool overlapOrientedBoxObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                                  const SweepBox& box, bool firstOnly, uint32_t groupMask) {
    // The bounds are axis-aligned, so their rotation is the identity; it is built once for the
    // whole list.
    const Matrix3x3 identity = identityAxes();
    return overlapList(list, count, out, firstOnly, groupMask, [&](const MinMaxBox& b) {
        Vector3 c, e;
        boxTerms(b, c, e);
        return overlapBoxBox(box.centre, box.extents, box.axes, e, c, identity, true);
    });
}

bool overlapSphereObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                             const Sphere& sphere, bool firstOnly, uint32_t groupMask) {
    const float r2 = sphere.radius * sphere.radius;
    return overlapList(list, count, out, firstOnly, groupMask, [&](const MinMaxBox& b) {
        return pointBoundsSquaredDistance(sphere.centre, b) <= r2;
    });
}

bool overlapCapsuleObjectList(PrunerObject* const* list, uint32_t count, PrunerResults& out,
                              const Capsule& capsule, bool firstOnly, uint32_t groupMask) {
    const Matrix3x3 identity = identityAxes();
    const float r2 = capsule.radius * capsule.radius;
    return overlapList(list, count, out, firstOnly, groupMask, [&](const MinMaxBox& b) {
        Vector3 c, e;
        boxTerms(b, c, e);
        return segmentBoxSquaredDistance(capsule.segment, c, identity, e, nullptr, nullptr) < r2;
    });
}

// ---- the brute-force pruner ----

bool BruteForcePruner::add(PrunerObject& object) {
    // Counted before the pool answers, so the counter also changes when the pool cannot grow.
    ++m_id.modificationCount;
    // No remap callback is needed, since this pruner keeps no indices into the pool.
    return m_pool.add(object, nullptr, nullptr);
}

bool BruteForcePruner::remove(PrunerObject& object) {
    ++m_id.modificationCount;
    // The pool fills the hole with other entries, so the order of the list, and with it the order
    // of results, can change.
    m_pool.remove(object, nullptr, nullptr);
    return true;
}

// There is no structure to adjust. New bounds are picked up by the next query that finds the
// object's bounds flag clear.
bool BruteForcePruner::update(PrunerObject&) {
    ++m_id.modificationCount;
    return true;
}

bool BruteForcePruner::cull(QueryScratch&, PrunerResults& out, const Plane* planes, uint32_t planeCount,
                            uint32_t flags, uint32_t groupMask) {
    // treeCount covers partitions 0 and 1 only: with counts 2, 3, 4 the first five entries are
    // tested, and objects of partition 2 are never reported. The other queries below use the same
    // range.
    return cullObjectList(m_pool.objects, m_pool.treeCount(), out, planes, planeCount, flags, groupMask);
}

uint32_t BruteForcePruner::raycast(QueryScratch&, PrunerRaycastCallback callback, void* user,
                                   const PrunerRay& ray, float& maxDistance, uint32_t groupMask) {
    return raycastObjectList(m_pool.objects, m_pool.treeCount(), callback, user, ray, maxDistance, groupMask);
}

bool BruteForcePruner::overlapAabb(QueryScratch&, PrunerResults& out, const MinMaxBox& box, bool firstOnly,
                                   uint32_t groupMask) {
    return overlapAabbObjectList(m_pool.objects, m_pool.treeCount(), out, box, firstOnly, groupMask);
}

bool BruteForcePruner::overlapOrientedBox(QueryScratch&, PrunerResults& out, const SweepBox& box,
                                          bool firstOnly, uint32_t groupMask) {
    return overlapOrientedBoxObjectList(m_pool.objects, m_pool.treeCount(), out, box, firstOnly, groupMask);
}

bool BruteForcePruner::overlapSphere(QueryScratch&, PrunerResults& out, const Sphere& sphere, bool firstOnly,
                                     uint32_t groupMask) {
    return overlapSphereObjectList(m_pool.objects, m_pool.treeCount(), out, sphere, firstOnly, groupMask);
}

bool BruteForcePruner::overlapCapsule(QueryScratch&, PrunerResults& out, const Capsule& capsule,
                                      bool firstOnly, uint32_t groupMask) {
    // The scratch goes unused in this and the other queries, because the list kernels need no tree
    // traversal state.
    return overlapCapsuleObjectList(m_pool.objects, m_pool.treeCount(), out, capsule, firstOnly, groupMask);
}

} // namespace vireo::physicssdk
