// The world queries of PlanarPhysicsWorld: segments and rays, circle and box sweeps, overlaps at a point,
// in a circle or a rectangle, and depth rays through the stack of planes at the colliders' depths. None
// changes the Box2D world; none reports an error (degenerate arguments give fewer or no results).
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vireo {

namespace {

// A segment no longer than this (squared) casts no ray.
constexpr float kQuerySegmentEpsilonSquared = 1e-10f;
// Shapes closer than this overlap.
constexpr float kQueryOverlapEpsilon = 1e-5f;
// A circle of a smaller radius is tested as its centre.
constexpr float kQueryPointRadius = 1e-5f;
// A depth ray closer than this to parallel with the planes meets none.
constexpr float kQueryParallelEpsilon = 1e-6f;

// A null entity or a missing transform counts as depth 0, the same value queryPassingCollider
// assumes for a collider without a transform, so filtering and sorting agree on where such a
// collider lies.
float queryEntityDepth(Entity* entity) {
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    return transform != nullptr ? transform->getWorldPosition().z : 0.0f;
}

float queryColliderDepth(PlanarColliderBase* collider) {
    return queryEntityDepth(collider->getEntity());
}

// The filter with its depth range made finite and ordered.
PlanarQueryFilter queryNormalizeFilter(const PlanarQueryFilter& filter) {
    // Works on a copy, so the caller's filter stays as it was. Normalising twice gives the same
    // range, which matters because querySegmentHits passes its already normalised filter on to
    // findCollidersAtPoint.
    PlanarQueryFilter out = filter;
    if (out.minDepth == -INFINITY) {
        out.minDepth = -FLT_MAX;
    }
    if (out.maxDepth == INFINITY) {
        out.maxDepth = FLT_MAX;
    }
    // Reversed limits are accepted: 5 and -3 become the range -3 to 5. queryDepthRayHits relies on
    // this, since it passes the ray's start and end depths in travel order, whichever is larger.
    if (!(out.minDepth < out.maxDepth)) {
        std::swap(out.minDepth, out.maxDepth);
    }
    return out;
}

// The collider of a fixture that passes the (normalised) filter, else null.
PlanarColliderBase* queryPassingCollider(b2Fixture* fixture, const PlanarQueryFilter& filter) {
    // Sensors are dropped only when settings exist and turn them off; without a settings object
    // they are reported.
    if (fixture->IsSensor()) {
        const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
        if (settings != nullptr && !settings->getQueriesReportSensors()) {
            return nullptr;
        }
    }
    // The fixture's user data holds the PlanarColliderBase pointer itself. A fixture with none
    // there belongs to no collider and is passed over.
    auto* collider = reinterpret_cast<PlanarColliderBase*>(fixture->GetUserData().pointer);
    if (collider == nullptr) {
        return nullptr;
    }
    Entity* entity = planarEntityOf(*collider);
    // The layer is cut to 0..31 so that the shift stays within the mask's 32 bits. An entity in
    // layer 3 passes a mask of 8, because 8 >> 3 leaves bit 0 set; with a mask of 4 it is skipped.
    if (entity == nullptr || ((filter.layerMask >> (entity->getLayer() & 31u)) & 1u) == 0) {
        return nullptr;
    }
    Transform* transform = collider->getTransform();
    const float z = transform != nullptr ? transform->getWorldPosition().z : 0.0f;
    // Both ends of the range are inclusive. Written as a negated test so that a NaN depth is
    // refused too.
    if (!(z >= filter.minDepth && z <= filter.maxDepth)) {
        return nullptr;
    }
    return collider;
}

// Says whether a cast reports colliders it already touches at its start; without a settings object
// the answer is yes.
bool queryStartInside() {
    const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    return settings == nullptr || settings->getQueriesReportStartInside();
}

// A zero vector stays zero instead of dividing by zero. A ray or sweep with no direction therefore
// ends where it starts.
Vector2 queryNormalize(const Vector2& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2{v.x / length, v.y / length} : Vector2{0.0f, 0.0f};
}

// std::sort is not stable, so hits with equal fractions come in no particular order.
void querySortHitsByFraction(DynamicArray<PlanarRaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(),
              [](const PlanarRaycastHit& a, const PlanarRaycastHit& b) { return a.fraction < b.fraction; });
}

// Used after casts of infinite distance, which are run with the finite length kPlanarHugeValue:
// their fractions relate to that length and are multiplied here by kPlanarQueryLongDistanceScale.
// The distances in the hits are left alone. Entries before from are not touched.
void queryScaleFractions(DynamicArray<PlanarRaycastHit>& hits, size_t from) {
    for (size_t i = from; i < hits.size(); ++i) {
        hits[i].fraction *= kPlanarQueryLongDistanceScale;
    }
}

// The bounded form of a collecting query: the first min(capacity, found) hits of a temporary list.
template <typename Collect> size_t queryIntoArray(PlanarRaycastHit* out, size_t capacity, Collect&& collect) {
    // With no room for results the query is not run at all.
    if (capacity == 0 || out == nullptr) {
        return 0;
    }
    DynamicArray<PlanarRaycastHit> hits(kMemLabelPlanarPhysics);
    collect(hits);
    // The collecting queries sort before they return, so the cut keeps the first hits along the
    // cast: with room for 4 and 7 found, the 4 earliest are copied. The return value is capped as
    // well, so a completely filled array does not tell whether there were more.
    const size_t count = std::min(capacity, hits.size());
    std::copy(hits.begin(), hits.begin() + count, out);
    return count;
}

// Gathers the hits of one Box2D ray cast. Box2D reports fixtures in no useful order, so the caller
// sorts afterwards. The filter and the list are held by reference and must outlive the callback;
// the filter has to be normalised already.
class QuerySegmentCallback : public b2RayCastCallback {
public:
    QuerySegmentCallback(const PlanarQueryFilter& f, const b2Vec2& s, DynamicArray<PlanarRaycastHit>& h)
        : filter(f), start(s), hits(h) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        PlanarColliderBase* collider = queryPassingCollider(fixture, filter);
        if (collider == nullptr) {
            // Minus one tells Box2D to ignore this fixture and go on with the ray at its present
            // length.
            return -1.0f;
        }
        PlanarRaycastHit hit;
        hit.castCentre = hit.point = {point.x, point.y};
        hit.normal = {normal.x, normal.y};
        hit.fraction = fraction;
        hit.distance = fraction > 0.0f ? (point - start).Length() : 0.0f;
        hit.collider = collider;
        // A collider of several fixtures is reported once, at its nearest hit.
        if (collider->getShapeCount() > 1) {
            for (PlanarRaycastHit& existing : hits) {
                if (existing.collider == collider) {
                    // The list may already hold a start-inside hit of this collider with fraction
                    // 0. No ray hit is smaller than that, so the start-inside hit stays.
                    if (fraction < existing.fraction) {
                        existing = hit;
                    }
                    return 1.0f;
                }
            }
        }
        hits.pushBack(hit);
        // Returning 1 keeps the ray at full length, so fixtures behind this one are reported too.
        // Returning the fraction would clip the ray and lose them.
        return 1.0f;
    }

private:
    const PlanarQueryFilter& filter;
    b2Vec2 start;
    DynamicArray<PlanarRaycastHit>& hits;
};

// Hands the fixtures of a Box2D box query to a visitor. Box2D calls once per broad-phase proxy,
// and a chain has one proxy for each child, so the same fixture can be visited several times. The
// proxies' boxes are also larger than the shapes, so a visit means only a possible overlap and the
// visitor must test exactly.
class QueryCollectCallback : public b2QueryCallback {
public:
    template <typename Visit> explicit QueryCollectCallback(Visit&& v) : visit(v) {}
    bool ReportFixture(b2Fixture* fixture) override {
        visit(fixture);
        // True keeps the query running; false would end it at the first fixture.
        return true;
    }

private:
    std::function<void(b2Fixture*)> visit;
};

// The edge of a child of an edge or chain shape, or the shape itself.
const b2Shape* queryChildShape(const b2Shape* shape, int32 child, b2EdgeShape& edgeStorage) {
    // Box2D has no collide routine for a whole chain, only for its single edges. For a chain the
    // result points into edgeStorage, which must therefore live as long as the result is used; for
    // other shapes child is not needed.
    if (shape->GetType() == b2Shape::e_chain) {
        static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edgeStorage, child);
        return &edgeStorage;
    }
    return shape;
}

// The manifold of two convex shapes: Box2D's collide routine for the pair, in the order it takes them.
// swapped says that the routine took b as its first shape.
bool queryCollide(b2Manifold& manifold, const b2Shape* a, const b2Transform& xfA, const b2Shape* b,
                  const b2Transform& xfB, bool& swapped) {
    const b2Shape::Type ta = a->GetType();
    const b2Shape::Type tb = b->GetType();
    // The caller needs swapped to pass transforms and radii in matching order and to turn the
    // normal the right way.
    swapped = false;
    auto circle = [](const b2Shape* s) { return static_cast<const b2CircleShape*>(s); };
    auto polygon = [](const b2Shape* s) { return static_cast<const b2PolygonShape*>(s); };
    auto edge = [](const b2Shape* s) { return static_cast<const b2EdgeShape*>(s); };
    // Box2D offers routines only for polygon before circle and for edge before circle or polygon,
    // hence the exchanged arguments in some branches. The first shape must be a circle or polygon;
    // an edge there, or a chain on either side, gives false and leaves the manifold unfilled.
    if (ta == b2Shape::e_circle && tb == b2Shape::e_circle) {
        b2CollideCircles(&manifold, circle(a), xfA, circle(b), xfB);
    } else if (ta == b2Shape::e_polygon && tb == b2Shape::e_circle) {
        b2CollidePolygonAndCircle(&manifold, polygon(a), xfA, circle(b), xfB);
    } else if (ta == b2Shape::e_circle && tb == b2Shape::e_polygon) {
        b2CollidePolygonAndCircle(&manifold, polygon(b), xfB, circle(a), xfA);
        swapped = true;
    } else if (ta == b2Shape::e_polygon && tb == b2Shape::e_polygon) {
        b2CollidePolygons(&manifold, polygon(a), xfA, polygon(b), xfB);
    } else if (tb == b2Shape::e_edge && ta == b2Shape::e_circle) {
        b2CollideEdgeAndCircle(&manifold, edge(b), xfB, circle(a), xfA);
        swapped = true;
    } else if (tb == b2Shape::e_edge && ta == b2Shape::e_polygon) {
        b2CollideEdgeAndPolygon(&manifold, edge(b), xfB, polygon(a), xfA);
        swapped = true;
    } else {
        return false;
    }
    return true;
}

// The earliest contact found in one visit of a fixture: which child was met, at what part of the
// sweep, how far the cast shape had moved, and its placement at that moment, from which the
// contact point and normal are worked out later.
struct QuerySweepCandidate {
    b2Fixture* fixture;
    int32 child;
    float fraction;
    float distance;
    b2Transform castTransform;
};

} // namespace

// ---- segments and rays ----

size_t PlanarPhysicsWorld::querySegmentHits(const Vector2& start, const Vector2& end,
                                            const PlanarQueryFilter& filter,
                                            DynamicArray<PlanarRaycastHit>& hits) const {
    // Appends to the list instead of clearing it, and returns the size of the whole list,
    // including whatever the caller had in it.
    b2World* world = getPlanarB2World();
    if (world == nullptr) {
        return hits.size();
    }
    const PlanarQueryFilter normalized = queryNormalizeFilter(filter);
    const b2Vec2 s(start.x, start.y);
    const b2Vec2 e(end.x, end.y);
    const float lengthSquared = (e - s).LengthSquared();
    // Box2D's ray test gives no hit for a circle or polygon that contains the start, so those
    // colliders are found by a point test. They get fraction 0 and a normal pointing back along
    // the segment: from (0, 0) to (4, 0) it is (-1, 0). A segment too short to have a direction
    // gets a zero normal.
    if (queryStartInside()) {
        Vector2 back{0.0f, 0.0f};
        if (lengthSquared > kQuerySegmentEpsilonSquared) {
            back = queryNormalize({start.x - end.x, start.y - end.y});
        }
        DynamicArray<PlanarColliderBase*> inside(kMemLabelPlanarPhysics);
        findCollidersAtPoint(start, normalized, inside);
        for (PlanarColliderBase* collider : inside) {
            hits.pushBack({start, start, back, 0.0f, 0.0f, collider});
        }
    }
    // Box2D requires a ray of non-zero length. A shorter segment ends with the start-inside hits
    // alone, in the depth order of the point test.
    if (lengthSquared > kQuerySegmentEpsilonSquared) {
        QuerySegmentCallback callback(normalized, s, hits);
        world->RayCast(&callback, s, e);
        querySortHitsByFraction(hits);
    }
    return hits.size();
}

size_t PlanarPhysicsWorld::querySegmentHitsInto(const Vector2& start, const Vector2& end,
                                                const PlanarQueryFilter& filter, PlanarRaycastHit* out,
                                                size_t capacity) const {
    return queryIntoArray(out, capacity, [&](DynamicArray<PlanarRaycastHit>& hits) {
        querySegmentHits(start, end, filter, hits);
    });
}

// Turns the ray into a segment and leaves the rest to querySegmentHits, whose results are
// appended. The direction need not be of unit length: from (1, 1) along (0, 2) with distance 10
// the segment ends at (1, 11).
size_t PlanarPhysicsWorld::queryRayHits(const Vector2& origin, const Vector2& direction, float distance,
                                        const PlanarQueryFilter& filter,
                                        DynamicArray<PlanarRaycastHit>& hits) const {
    const Vector2 n = queryNormalize(direction);
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kPlanarHugeValue : distance;
    Vector2 end{origin.x + n.x * length, origin.y + n.y * length};
    // A length that overflows, or a NaN distance, would give Box2D a useless end point. The
    // segment then runs kPlanarQueryLongDistanceScale along the direction instead, which is finite
    // for a finite origin and direction.
    if (!std::isfinite(std::hypot(end.x - origin.x, end.y - origin.y))) {
        end = {origin.x + n.x * kPlanarQueryLongDistanceScale,
               origin.y + n.y * kPlanarQueryLongDistanceScale};
    }
    const size_t before = hits.size();
    querySegmentHits(origin, end, filter, hits);
    if (infinite) {
        queryScaleFractions(hits, before);
    }
    return hits.size();
}

size_t PlanarPhysicsWorld::queryRayHitsInto(const Vector2& origin, const Vector2& direction, float distance,
                                            const PlanarQueryFilter& filter, PlanarRaycastHit* out,
                                            size_t capacity) const {
    return queryIntoArray(out, capacity, [&](DynamicArray<PlanarRaycastHit>& hits) {
        queryRayHits(origin, direction, distance, filter, hits);
    });
}

// ---- sweeps ----

namespace {

// Moves a convex shape in a straight line without turning it. A box query collects the fixtures
// near the path, the time of impact gives each one's first contact, and a collide routine at that
// placement yields point and normal. For a circle of radius 1 sent from (0, 0) along (1, 0) for 10
// units toward a box whose left side is at x = 5, the hit has about castCentre (4, 0), point (5,
// 0), normal (-1, 0), distance 4 and fraction 0.4.
size_t querySweep(const PlanarPhysicsWorld& planarWorld, const b2Shape& shape, const Vector2& origin,
                  float angle, const Vector2& direction, float distance, const PlanarQueryFilter& filter,
                  DynamicArray<PlanarRaycastHit>& hits) {
    (void)planarWorld;
    // Unlike querySegmentHits, a sweep replaces what the list held, even when there is no world.
    hits.clear();
    b2World* world = getPlanarB2World();
    if (world == nullptr) {
        return 0;
    }
    const PlanarQueryFilter normalized = queryNormalizeFilter(filter);
    const Vector2 n = queryNormalize(direction);
    const bool infinite = distance == INFINITY;
    const float length = infinite ? kPlanarHugeValue : distance;
    const b2Vec2 start(origin.x, origin.y);
    const b2Vec2 end(origin.x + n.x * length, origin.y + n.y * length);
    const b2Transform startTransform(start, b2Rot(angle));
    const b2Transform endTransform(end, b2Rot(angle));
    b2AABB bounds;
    b2AABB endBounds;
    shape.ComputeAABB(&bounds, startTransform, 0);
    shape.ComputeAABB(&endBounds, endTransform, 0);
    // Because the shape only translates, the box around its first and last placement encloses
    // every placement between them.
    bounds.Combine(endBounds);

    DynamicArray<QuerySweepCandidate> candidates(kMemLabelPlanarPhysics);
    const bool acceptOverlap = queryStartInside();
    b2DistanceProxy castProxy;
    castProxy.Set(&shape, 0);
    // The shape's own origin serves as its centre, and equal start and end angles keep it from
    // rotating during the time-of-impact search.
    b2Sweep castSweep;
    castSweep.localCenter.SetZero();
    castSweep.c0 = start;
    castSweep.c = end;
    castSweep.a0 = castSweep.a = angle;
    castSweep.alpha0 = 0.0f;
    QueryCollectCallback collect([&](b2Fixture* fixture) {
        if (queryPassingCollider(fixture, normalized) == nullptr) {
            return;
        }
        const b2Body* body = fixture->GetBody();
        // The fixture's body is taken as standing still. Its local centre must be given along with
        // the world centre, because b2Sweep places the body by subtracting the rotated local
        // centre from the world centre; with a zero local centre an off-centre body would be
        // tested in the wrong place.
        b2Sweep still;
        still.localCenter = body->GetLocalCenter();
        still.c0 = still.c = body->GetWorldCenter();
        still.a0 = still.a = body->GetAngle();
        still.alpha0 = 0.0f;
        const b2Shape* fixtureShape = fixture->GetShape();
        float tMax = 1.0f;
        bool found = false;
        QuerySweepCandidate candidate{fixture, 0, 0.0f, 0.0f, startTransform};
        for (int32 child = 0; child < fixtureShape->GetChildCount(); ++child) {
            b2TOIInput input;
            input.proxyA = castProxy;
            input.proxyB.Set(fixtureShape, child);
            input.sweepA = castSweep;
            input.sweepB = still;
            // Each child is searched only up to the earliest contact so far. If child 0 is met at
            // 0.6, child 1 is searched up to 0.6, and a contact at 0.4 replaces the first one.
            input.tMax = tMax;
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            // Touching means a contact during the sweep. Overlapped means the shapes already
            // intersect at the start, which counts only if start-inside hits are wanted. Other
            // states, such as separated, are no hit.
            if (output.state == b2TOIOutput::e_touching ||
                (output.state == b2TOIOutput::e_overlapped && acceptOverlap)) {
                candidate.child = child;
                candidate.fraction = output.t;
                castSweep.GetTransform(&candidate.castTransform, output.t);
                candidate.distance = (candidate.castTransform.p - start).Length();
                tMax = output.t;
                found = true;
            }
        }
        if (found) {
            candidates.pushBack(candidate);
        }
    });
    world->QueryAABB(&collect, bounds);
    // This order makes the final list run from nearest to farthest, and brings a collider's
    // earliest contact up before its later ones.
    std::sort(
        candidates.begin(), candidates.end(),
        [](const QuerySweepCandidate& a, const QuerySweepCandidate& b) { return a.fraction < b.fraction; });
    for (const QuerySweepCandidate& candidate : candidates) {
        auto* collider = reinterpret_cast<PlanarColliderBase*>(candidate.fixture->GetUserData().pointer);
        PlanarRaycastHit* existing = nullptr;
        for (PlanarRaycastHit& hit : hits) {
            if (hit.collider == collider) {
                existing = &hit;
            }
        }
        // One hit per collider: several fixtures, or repeated visits of a chain, produce several
        // candidates, and those no nearer than the recorded hit are dropped.
        if (existing != nullptr && existing->fraction <= candidate.fraction) {
            continue;
        }
        b2EdgeShape edge;
        const b2Shape* target = queryChildShape(candidate.fixture->GetShape(), candidate.child, edge);
        const b2Transform& targetTransform = candidate.fixture->GetBody()->GetTransform();
        b2Manifold manifold;
        manifold.pointCount = 0;
        bool swapped = false;
        // Without a contact point there is neither position nor normal to report, so the candidate
        // is passed over. It leaves no entry in hits, so a later candidate of the same collider
        // can still be reported.
        if (!queryCollide(manifold, &shape, candidate.castTransform, target, targetTransform, swapped) ||
            manifold.pointCount == 0) {
            continue;
        }
        b2WorldManifold worldManifold;
        // Initialize needs each transform paired with its own shape's radius, in the order the
        // collide routine took the shapes; the manifold's local points are meaningless in any
        // other order.
        if (swapped) {
            worldManifold.Initialize(&manifold, targetTransform, target->m_radius, candidate.castTransform,
                                     shape.m_radius);
        } else {
            worldManifold.Initialize(&manifold, candidate.castTransform, shape.m_radius, targetTransform,
                                     target->m_radius);
        }
        // The world normal runs from the routine's first shape to its second: out of the hit collider
        // when the collider came first.
        const float sign = swapped ? 1.0f : -1.0f;
        PlanarRaycastHit hit;
        hit.castCentre = {candidate.castTransform.p.x, candidate.castTransform.p.y};
        // A manifold of two boxes can have two points, as when flat sides meet; only the first is
        // reported.
        hit.point = {worldManifold.points[0].x, worldManifold.points[0].y};
        hit.normal = {worldManifold.normal.x * sign, worldManifold.normal.y * sign};
        hit.fraction = candidate.fraction;
        hit.distance = candidate.distance;
        hit.collider = collider;
        if (existing != nullptr) {
            *existing = hit;
        } else {
            hits.pushBack(hit);
        }
    }
    if (infinite) {
        queryScaleFractions(hits, 0);
    }
    return hits.size();
}

} // namespace

size_t PlanarPhysicsWorld::queryCircleSweepHits(const Vector2& origin, float radius, const Vector2& direction,
                                                float distance, const PlanarQueryFilter& filter,
                                                DynamicArray<PlanarRaycastHit>& hits) const {
    // Negated so that a NaN radius is refused along with zero, tiny and negative ones. The list is
    // cleared here because querySweep, which otherwise does so, is not reached.
    if (!(radius > kPhysicsEpsilon)) {
        hits.clear();
        return 0;
    }
    b2CircleShape circle;
    circle.m_radius = radius;
    // The shape stays at its local origin; querySweep adds the start position through the
    // transform, and setting it here as well would count it twice.
    circle.m_p.SetZero();
    return querySweep(*this, circle, origin, 0.0f, direction, distance, filter, hits);
}

size_t PlanarPhysicsWorld::queryCircleSweepHitsInto(const Vector2& origin, float radius,
                                                    const Vector2& direction, float distance,
                                                    const PlanarQueryFilter& filter, PlanarRaycastHit* out,
                                                    size_t capacity) const {
    return queryIntoArray(out, capacity, [&](DynamicArray<PlanarRaycastHit>& hits) {
        queryCircleSweepHits(origin, radius, direction, distance, filter, hits);
    });
}

// The box keeps the given angle, in degrees, for the whole sweep.
size_t PlanarPhysicsWorld::queryBoxSweepHits(const Vector2& origin, const Vector2& size, float angleDegrees,
                                             const Vector2& direction, float distance,
                                             const PlanarQueryFilter& filter,
                                             DynamicArray<PlanarRaycastHit>& hits) const {
    if (!(size.x > kPhysicsEpsilon) || !(size.y > kPhysicsEpsilon)) {
        hits.clear();
        return 0;
    }
    b2PolygonShape box;
    // SetAsBox takes half extents: a size of (2, 4) is passed as 1 and 2.
    box.SetAsBox(size.x * 0.5f, size.y * 0.5f);
    box.m_radius = b2_polygonRadius;
    return querySweep(*this, box, origin, angleDegrees * kPlanarDegreesToRadians, direction, distance, filter,
                      hits);
}

size_t PlanarPhysicsWorld::queryBoxSweepHitsInto(const Vector2& origin, const Vector2& size,
                                                 float angleDegrees, const Vector2& direction, float distance,
                                                 const PlanarQueryFilter& filter, PlanarRaycastHit* out,
                                                 size_t capacity) const {
    return queryIntoArray(out, capacity, [&](DynamicArray<PlanarRaycastHit>& hits) {
        queryBoxSweepHits(origin, size, angleDegrees, direction, distance, filter, hits);
    });
}

// ---- overlaps ----

namespace {

// Lowest z first, which also decides the result of the single-collider queries, since they take
// the first entry.
void querySortCollidersByDepth(DynamicArray<PlanarColliderBase*>& out) {
    std::sort(out.begin(), out.end(), [](PlanarColliderBase* a, PlanarColliderBase* b) {
        return queryColliderDepth(a) < queryColliderDepth(b);
    });
}

// Keeps a collider of several fixtures, or of a chain with several children, from entering a
// result list twice.
bool queryContains(const DynamicArray<PlanarColliderBase*>& list, const PlanarColliderBase* collider) {
    return std::find(list.begin(), list.end(), collider) != list.end();
}

// The colliders whose shapes overlap a query shape at the identity transform.
size_t queryOverlapShape(const b2Shape& shape, const PlanarQueryFilter& filter,
                         DynamicArray<PlanarColliderBase*>& out) {
    // The list must arrive empty: it serves as the record of colliders already found, and it is
    // not cleared here. Both callers clear it first.
    b2World* world = getPlanarB2World();
    if (world == nullptr) {
        return 0;
    }
    const PlanarQueryFilter normalized = queryNormalizeFilter(filter);
    b2Transform identity;
    identity.SetIdentity();
    b2AABB bounds;
    shape.ComputeAABB(&bounds, identity, 0);
    QueryCollectCallback collect([&](b2Fixture* fixture) {
        PlanarColliderBase* collider = queryPassingCollider(fixture, normalized);
        if (collider == nullptr || queryContains(out, collider)) {
            return;
        }
        const b2Shape* other = fixture->GetShape();
        // A circle's proxy is just its centre point, so its radius has to be counted. Between two
        // shapes without circles the radii are left out, because a polygon's radius is only a thin
        // skin around its real outline. A circle of radius 1 at (0, 0) thus overlaps a box whose
        // left side is at x = 0.9, but not one at x = 1.5.
        const bool useRadii = shape.GetType() == b2Shape::e_circle || other->GetType() == b2Shape::e_circle;
        for (int32 child = 0; child < other->GetChildCount(); ++child) {
            b2DistanceInput input;
            input.proxyA.Set(&shape, 0);
            input.proxyB.Set(other, child);
            input.transformA = identity;
            input.transformB = fixture->GetBody()->GetTransform();
            input.useRadii = useRadii;
            b2SimplexCache cache;
            // b2Distance reads the cache as a starting guess, so it must be marked empty before
            // each pair.
            cache.count = 0;
            b2DistanceOutput output;
            b2Distance(&output, &cache, &input);
            if (output.distance < kQueryOverlapEpsilon) {
                out.pushBack(collider);
                // One overlapping child is enough to accept the collider; the other children need
                // no test.
                return;
            }
        }
    });
    world->QueryAABB(&collect, bounds);
    querySortCollidersByDepth(out);
    return out.size();
}

// Null when nothing was found.
PlanarColliderBase* queryFirst(const DynamicArray<PlanarColliderBase*>& list) {
    return list.empty() ? nullptr : list[0];
}

} // namespace

size_t PlanarPhysicsWorld::findCollidersAtPoint(const Vector2& point, const PlanarQueryFilter& filter,
                                                DynamicArray<PlanarColliderBase*>& out) const {
    // Cleared before the world is looked up, so without a world the caller gets an empty list, not
    // an old one.
    out.clear();
    b2World* world = getPlanarB2World();
    if (world == nullptr) {
        return 0;
    }
    const PlanarQueryFilter normalized = queryNormalizeFilter(filter);
    const b2Vec2 p(point.x, point.y);
    b2AABB bounds;
    // A box without area is enough to collect the fixtures whose broad-phase boxes cover the
    // point.
    bounds.lowerBound = p;
    bounds.upperBound = p;
    QueryCollectCallback collect([&](b2Fixture* fixture) {
        PlanarColliderBase* collider = queryPassingCollider(fixture, normalized);
        // TestPoint makes the exact decision. In Box2D it is false for edges and chains, which
        // have no inside, so such colliders are never found by a point query, though a circle or
        // rectangle query can find them.
        if (collider != nullptr && !queryContains(out, collider) && fixture->TestPoint(p)) {
            out.pushBack(collider);
        }
    });
    world->QueryAABB(&collect, bounds);
    querySortCollidersByDepth(out);
    return out.size();
}

PlanarColliderBase* PlanarPhysicsWorld::findColliderAtPoint(const Vector2& point,
                                                            const PlanarQueryFilter& filter) const {
    DynamicArray<PlanarColliderBase*> out(kMemLabelPlanarPhysics);
    findCollidersAtPoint(point, filter, out);
    return queryFirst(out);
}

size_t PlanarPhysicsWorld::findCollidersInCircle(const Vector2& centre, float radius,
                                                 const PlanarQueryFilter& filter,
                                                 DynamicArray<PlanarColliderBase*>& out) const {
    // Tiny, negative and NaN radii all take the point test, with its rule that edges and chains
    // are not found.
    if (!(radius >= kQueryPointRadius)) {
        return findCollidersAtPoint(centre, filter, out);
    }
    out.clear();
    b2CircleShape circle;
    // The centre goes into the shape itself, because queryOverlapShape tests at the identity
    // transform.
    circle.m_p.Set(centre.x, centre.y);
    circle.m_radius = radius;
    return queryOverlapShape(circle, filter, out);
}

PlanarColliderBase* PlanarPhysicsWorld::findColliderInCircle(const Vector2& centre, float radius,
                                                             const PlanarQueryFilter& filter) const {
    DynamicArray<PlanarColliderBase*> out(kMemLabelPlanarPhysics);
    findCollidersInCircle(centre, radius, filter, out);
    return queryFirst(out);
}

size_t PlanarPhysicsWorld::findCollidersInRectangle(const Vector2& cornerA, const Vector2& cornerB,
                                                    const PlanarQueryFilter& filter,
                                                    DynamicArray<PlanarColliderBase*>& out) const {
    out.clear();
    // Any two opposite corners will do: (3, 0) and (1, 2) give lower (1, 0) and upper (3, 2).
    const Vector2 lower{std::min(cornerA.x, cornerB.x), std::min(cornerA.y, cornerB.y)};
    const Vector2 upper{std::max(cornerA.x, cornerB.x), std::max(cornerA.y, cornerB.y)};
    // An infinite corner finds nothing; the list has been cleared by then.
    if (!std::isfinite(lower.x) || !std::isfinite(lower.y) || !std::isfinite(upper.x) ||
        !std::isfinite(upper.y)) {
        return 0;
    }
    // Counter-clockwise from the lower left, the winding of Box2D polygons.
    const b2Vec2 corners[4] = {b2Vec2(lower.x, lower.y), b2Vec2(upper.x, lower.y), b2Vec2(upper.x, upper.y),
                               b2Vec2(lower.x, upper.y)};
    // Corners that validatePolygon refuses end the query with an empty list before
    // b2PolygonShape::Set sees them. The cast relies on Vector2 and b2Vec2 both being two floats,
    // x then y.
    if (!validatePolygon(reinterpret_cast<const Vector2*>(corners), 4)) {
        return 0;
    }
    b2PolygonShape rectangle;
    rectangle.Set(corners, 4);
    rectangle.m_radius = b2_polygonRadius;
    return queryOverlapShape(rectangle, filter, out);
}

PlanarColliderBase* PlanarPhysicsWorld::findColliderInRectangle(const Vector2& cornerA,
                                                                const Vector2& cornerB,
                                                                const PlanarQueryFilter& filter) const {
    DynamicArray<PlanarColliderBase*> out(kMemLabelPlanarPhysics);
    findCollidersInRectangle(cornerA, cornerB, filter, out);
    return queryFirst(out);
}

// ---- depth rays ----

size_t PlanarPhysicsWorld::queryDepthRayHits(const Vector3& origin, const Vector3& direction, float distance,
                                             uint32_t layerMask, DynamicArray<PlanarRaycastHit>& hits) const {
    // Works in two stages: the ray is flattened onto the xy plane to find colliders it might meet,
    // then each one is tested where the ray really crosses that collider's depth.
    hits.clear();
    Vector3 n = direction;
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = length > 0.0f ? Vector3{n.x / length, n.y / length, n.z / length} : Vector3{0.0f, 0.0f, 0.0f};
    const bool infinite = distance == INFINITY;
    const float reach = infinite ? kPlanarHugeValue : distance;
    // Turns a distance along the ray into a fraction of its length. For an infinite ray the factor
    // is 1, so fraction and distance are the same number.
    const float scale = infinite ? 1.0f : 1.0f / distance;
    const Vector3 end{origin.x + n.x * reach, origin.y + n.y * reach, origin.z + n.z * reach};
    // Compares the depth actually travelled, so a very short ray is refused as well as a parallel
    // one. A distance of 0 also ends here, before its infinite scale could be used.
    if (std::fabs(origin.z - end.z) < kQueryParallelEpsilon) {
        return 0;
    }
    PlanarQueryFilter filter;
    filter.layerMask = layerMask;
    // Limits the search to colliders between the two ends of the ray. For a ray toward smaller z
    // the limits are reversed, and the called query puts them in order.
    filter.minDepth = origin.z;
    filter.maxDepth = end.z;
    DynamicArray<PlanarRaycastHit> found(kMemLabelPlanarPhysics);
    // A ray straight along z projects to a point: the colliders under it are found by the point test
    // whatever queriesReportStartInside says.
    const Vector2 start{origin.x, origin.y};
    const Vector2 finish{end.x, end.y};
    if ((finish.x - start.x) * (finish.x - start.x) + (finish.y - start.y) * (finish.y - start.y) <=
        kQuerySegmentEpsilonSquared) {
        DynamicArray<PlanarColliderBase*> under(kMemLabelPlanarPhysics);
        findCollidersAtPoint(start, filter, under);
        for (PlanarColliderBase* collider : under) {
            found.pushBack({start, start, {0.0f, 0.0f}, 0.0f, 0.0f, collider});
        }
    } else {
        querySegmentHits(start, finish, filter, found);
    }
    if (found.empty()) {
        return 0;
    }
    // The flat query orders its hits along the projection, but the ray meets the planes in order
    // of z, so the hits are sorted again in its travel direction.
    const bool towardIncreasingZ = direction.z > 0.0f;
    std::sort(found.begin(), found.end(), [&](const PlanarRaycastHit& a, const PlanarRaycastHit& b) {
        const float za = queryColliderDepth(a.collider);
        const float zb = queryColliderDepth(b.collider);
        return towardIncreasingZ ? za < zb : za > zb;
    });
    for (PlanarRaycastHit hit : found) {
        // Still needed after the earlier test: with n.z = 1e-7 and a length of 1000 the ray
        // travels 1e-4 in depth and gets past that test, but the division by n.z below would be
        // unreliable.
        if (std::fabs(n.z) < kQueryParallelEpsilon) {
            continue;
        }
        // As n has unit length, t is the distance along the ray to the collider's plane. From (0,
        // 0, -10) along (0.6, 0, 0.8), a collider at z = -2 gives t = 8 / 0.8 = 10 and the
        // crossing point (6, 0); with distance 20 the fraction is 0.5.
        const float t = (queryColliderDepth(hit.collider) - origin.z) / n.z;
        // A collider exactly at the origin's depth passes the inclusive filter but gives t = 0 and
        // is not reported.
        if (!(t > 0.0f)) {
            continue;
        }
        const Vector2 p{origin.x + n.x * t, origin.y + n.y * t};
        // The flattened ray may cross a collider's outline while the real ray passes that depth
        // elsewhere, so the crossing point decides. Only point, distance and fraction are
        // replaced; normal and castCentre keep their values from the flat query.
        if (hit.collider->overlapPoint(p)) {
            hit.point = p;
            hit.distance = hit.fraction = t * scale;
            hits.pushBack(hit);
        }
    }
    return hits.size();
}

size_t PlanarPhysicsWorld::queryDepthRayHitsInto(const Vector3& origin, const Vector3& direction,
                                                 float distance, uint32_t layerMask, PlanarRaycastHit* out,
                                                 size_t capacity) const {
    return queryIntoArray(out, capacity, [&](DynamicArray<PlanarRaycastHit>& hits) {
        queryDepthRayHits(origin, direction, distance, layerMask, hits);
    });
}

} // namespace vireo
