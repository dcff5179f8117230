// The manager's 3D scene queries. On random scenes of box, sphere and capsule colliders (PhysicsQueryModel.h)
// the raycasts (any, closest, every), the sphere and capsule overlaps, the sphere's collider list and the
// capsule casts (closest and every) equal the model, and the service's closest ray names the collider and
// its body. Then: the infinite ray distance; the sphere list's exact test and its reuse; the capsule cast's
// travelled distance; refused non-finite arguments; no main scene.

#include "physics/PhysicsQueries.h"
#include "math/Intersection.h"
#include "math/ModuleInterfaceSlots.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsQueryModel.h"
#include "support/ReportCapture.h"

#include <map>

namespace vireo {
namespace {

using PhysicsQueriesTest = PhysicsQueryTestWorld;

// Asks each random ray of the manager in three forms and of the service once, and compares all
// with the model. Rays for which the model gives no answer are left out.
TEST_F(PhysicsQueriesTest, RaycastsAnswerAsTheNearestAndEveryColliderTheRayEntersInTheModel) {
    // The seeds are fixed, so a failing scene can be built again from the seed in the message.
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        int compared = 0;
        for (int r = 0; r < 200; ++r) {
            // Starts 25 units from the world's origin in any direction and aims at a random point
            // of the scene, so that many rays cross colliders while some miss.
            const Vector3 origin = vectorOf(modelOf(randomDirection()) * 25.0);
            const ModelVec toward = modelOf(randomPoint(kSceneHalfSide)) - modelOf(origin);
            const Vector3 direction = vectorOf(toward * (1.0 / modelLength(toward)));
            const float maxDistance = static_cast<float>(uniform(5.0, 50.0));
            const uint32_t mask = randomMask();
            // The model's ray is taken back from the rounded floats, so both sides work on the
            // same ray and rounding cannot set them apart.
            const ModelVec o = modelOf(origin), u = modelOf(direction);
            // Two kinds of nothing must be kept apart: an empty optional means that the model
            // gives no answer, an answer with a null shape means that the ray surely hits nothing.
            std::optional<ModelRayAnswer> nearest =
                nearestEntry(o, u, maxDistance, [&](const ModelShape& s) { return inMask(s, mask); });
            std::optional<std::set<int32_t>> every = everyEntry(o, u, maxDistance, mask);
            if (!nearest || !every) {
                continue;
            }
            ++compared;
            const Ray ray{origin, direction};
            EXPECT_EQ(manager->raycast(ray, maxDistance, mask), nearest->shape != nullptr);
            PhysicsHit hit;
            const bool struck = manager->raycastClosest(ray, maxDistance, hit, mask);
            // Asserted because the block below reads the nearest shape, which is null after a
            // miss.
            ASSERT_EQ(struck, nearest->shape != nullptr) << "seed " << seed << " ray " << r;
            if (struck) {
                EXPECT_EQ(hit.collider, nearest->shape->collider);
                EXPECT_NEAR(hit.distance, nearest->distance, kDistanceTolerance);
                expectNear(hit.point, o + u * nearest->distance, kDistanceTolerance);
                expectNear(hit.normal, nearest->normal, kNormalTolerance);
            }
            // The list comes back by reference and belongs to the manager, so it is read out
            // before another query is made.
            const DynamicArray<PhysicsHit>& all = manager->raycastEvery(ray, maxDistance, mask);
            std::set<int32_t> found;
            for (const PhysicsHit& each : all) {
                ASSERT_NE(each.collider, nullptr);
                // insert returns false for an id already present, so a collider listed twice fails
                // here; comparing the sets alone would not show it.
                EXPECT_TRUE(found.insert(each.collider->getInstanceId()).second);
                const ModelShape* shape = modelShapeOf(each.collider);
                ASSERT_NE(shape, nullptr);
                // The model looks 1 unit further than the query, so a hit close to the end still
                // has a distance to compare with. If the model finds no entry at all, -1 stands in
                // and cannot match a real distance.
                EXPECT_NEAR(each.distance, shape->rayEntry(o, u, maxDistance + 1.0, 0.0).value_or(-1.0),
                            kDistanceTolerance);
            }
            EXPECT_EQ(found, *every) << "seed " << seed << " ray " << r;
            // The service's closest ray is the manager's, as instance ids.
            PhysicsQueryHit queryHit;
            ASSERT_NE(getPhysicsQueryInterface(), nullptr);
            // The service is compared exactly with the manager's hit, without a tolerance, since
            // both are to give the same result.
            ASSERT_EQ(
                getPhysicsQueryInterface()->raycastClosest(origin, direction, maxDistance, mask, queryHit),
                struck);
            if (struck) {
                EXPECT_EQ(queryHit.colliderId, nearest->shape->colliderId);
                EXPECT_EQ(queryHit.bodyId, nearest->shape->bodyId);
                EXPECT_EQ(queryHit.point.x, hit.point.x);
                EXPECT_EQ(queryHit.normal.y, hit.normal.y);
            }
        }
        // At least 151 of the 200 rays of each scene must have been compared, or the skipping
        // above could leave the test without content.
        EXPECT_GT(compared, 150);
    }
}

// One loop over the shapes works out the model's answers for a sphere and for a capsule that
// starts at the same centre. Each has its own doubt flag, so a doubtful capsule does not discard
// the sphere.
TEST_F(PhysicsQueriesTest, OverlapsAnswerAsTheShapesWithinTheRadiusInTheModel) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        int compared = 0;
        for (int q = 0; q < 60; ++q) {
            const uint32_t mask = randomMask();
            // Centres may lie up to 2 units outside the scene, which brings in queries that touch
            // little or nothing.
            const Vector3 centre = randomPoint(kSceneHalfSide + 2.0);
            const float radius = static_cast<float>(uniform(0.2, 3.0));
            const Vector3 point1 = vectorOf(modelOf(centre) + modelOf(randomDirection()) * uniform(0.5, 4.0));
            std::set<int32_t> inSphere;
            bool sphereAmbiguous = false, capsuleAny = false, capsuleAmbiguous = false;
            for (const ModelShape& shape : shapes) {
                if (!inMask(shape, mask)) {
                    continue;
                }
                // The distance left between the shape and the sphere's surface: 0 or less is an
                // overlap. A shape 1.5 from the centre with radius 2 gives -0.5 and counts.
                const double toSphere = shape.pointDistance(modelOf(centre)) - radius;
                // So close to contact, rounding in floats could decide either way. One such shape
                // is enough to make the expected answer doubtful.
                sphereAmbiguous |= std::fabs(toSphere) < kModelBand;
                if (toSphere <= 0.0) {
                    inSphere.insert(shape.colliderId);
                }
                // A capsule is its middle segment widened by the radius, so the same rule applies
                // with the distance to the segment.
                const double toCapsule = shape.segmentDistance(modelOf(centre), modelOf(point1)) - radius;
                capsuleAmbiguous |= std::fabs(toCapsule) < kModelBand;
                capsuleAny |= toCapsule <= 0.0;
            }
            // The yes-or-no query and the list are held to the same set, so the two cannot
            // disagree with each other either.
            if (!sphereAmbiguous) {
                ++compared;
                EXPECT_EQ(manager->anyColliderInSphere(centre, radius, mask), !inSphere.empty());
                std::set<int32_t> listed;
                for (Collider* collider : manager->collidersInSphere(centre, radius, mask)) {
                    EXPECT_TRUE(listed.insert(collider->getInstanceId()).second);
                }
                EXPECT_EQ(listed, inSphere) << "seed " << seed << " sphere " << q;
            }
            if (!capsuleAmbiguous) {
                EXPECT_EQ(manager->anyColliderInCapsule(centre, point1, radius, mask), capsuleAny)
                    << "seed " << seed << " capsule " << q;
            }
        }
        // Counts the sphere queries: more than 45 of the 60 must have been free of doubt.
        EXPECT_GT(compared, 45);
    }
}

// The model finds for each shape how far the capsule travels before first contact. The closest
// cast must give the smallest of these distances, the full cast all of them.
TEST_F(PhysicsQueriesTest, CapsuleCastsStopAtTheFirstSolidColliderTheMovingCapsuleTouchesInTheModel) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        int compared = 0;
        for (int q = 0; q < 30; ++q) {
            const uint32_t mask = randomMask();
            const float radius = static_cast<float>(uniform(0.2, 1.0));
            const ModelVec a = modelOf(randomPoint(kSceneHalfSide + 3.0));
            // The length may come close to 0, where the capsule is nearly a sphere.
            const ModelVec b = a + modelOf(randomDirection()) * uniform(0.0, 2.0);
            const ModelVec toward = modelOf(randomPoint(kSceneHalfSide)) - a;
            const ModelVec u = toward * (1.0 / modelLength(toward));
            const double maxDistance = uniform(3.0, 25.0);
            // Per solid shape in the mask: the distance at which the capsule first touches it, if within
            // maxDistance; a start inside or a graze within the band makes the cast ambiguous.
            bool ambiguous = false;
            std::map<int32_t, double> touches;
            for (const ModelShape& shape : shapes) {
                // Casts pass through triggers, so the model leaves them out; the overlap test
                // above counts them.
                if (!inMask(shape, mask) || shape.trigger) {
                    continue;
                }
                // The moving capsule stays away from the shape's bounding sphere: no touch.
                const ModelVec mid = modelClosestOnSegment(shape.centre, a, a + u * maxDistance);
                // Only the path of end a is measured. Adding the capsule's length covers its other
                // points, the reach covers the shape, and 1 is spare. A shape beyond that cannot
                // be touched, and the costly search below is saved.
                if (modelLength(mid - shape.centre) > shape.reach() + radius + modelLength(b - a) + 1.0) {
                    continue;
                }
                // The free space between capsule and shape after travelling t. As u has length 1,
                // it changes by at most 1 for each unit travelled.
                const auto gap = [&](double t) {
                    return shape.segmentDistance(a + u * t, b + u * t) - radius;
                };
                // Also true for a negative gap, a start inside the shape. Leaving the loop gives
                // up the whole cast, not only this shape.
                if (gap(0.0) < kModelBand) {
                    ambiguous = true;
                    break;
                }
                // Boxes, spheres and capsules are convex, so along a straight path the gap falls
                // to a single minimum and then rises. The search relies on this; a shape with
                // hollows could have several.
                const double closest = modelMinimise(gap, 0.0, maxDistance);
                const double least = gap(closest);
                // A least gap near 0 is a graze. It also catches a first contact just past
                // maxDistance, since the gap at the end is then no larger than the missing
                // distance.
                if (std::fabs(least) < kModelBand) {
                    ambiguous = true;
                    break;
                }
                if (least > 0.0) {
                    continue;
                }
                // The gap falls until closest: the touch is where it reaches 0.
                double lo = 0.0, hi = closest;
                // Halves the interval while the gap stays positive at lo and not positive at hi.
                // It is at most 25 long, so 60 halvings bring it below what a double can tell
                // apart.
                for (int i = 0; i < 60; ++i) {
                    const double middle = (lo + hi) * 0.5;
                    (gap(middle) > 0.0 ? lo : hi) = middle;
                }
                const double touch = (lo + hi) * 0.5;
                // A touch this close to the end may be missed once the numbers are rounded to
                // floats.
                if (maxDistance - touch < kModelBand) {
                    ambiguous = true;
                    break;
                }
                touches[shape.colliderId] = touch;
            }
            if (ambiguous) {
                continue;
            }
            ++compared;
            // Rounded to floats only now, after the model has worked in doubles; the band keeps
            // out the cases that this rounding could tip.
            const Vector3 p0 = vectorOf(a), p1 = vectorOf(b), direction = vectorOf(u);
            PhysicsHit hit;
            const bool struck =
                manager->castCapsule(p0, p1, radius, direction, static_cast<float>(maxDistance), hit, mask);
            // Asserted because the smallest entry is read next, and an empty map has none.
            ASSERT_EQ(struck, !touches.empty()) << "seed " << seed << " cast " << q;
            if (struck) {
                // The map is ordered by collider id, so the nearest touch has to be searched for
                // by distance.
                const auto first =
                    std::min_element(touches.begin(), touches.end(),
                                     [](const auto& x, const auto& y) { return x.second < y.second; });
                ASSERT_NE(hit.collider, nullptr);
                EXPECT_NEAR(hit.distance, first->second, 10.0 * kDistanceTolerance);
                // Another shape touched at nearly the same distance may come first.
                EXPECT_NEAR(touches.at(hit.collider->getInstanceId()), first->second,
                            10.0 * kDistanceTolerance);
            }
            std::map<int32_t, double> found;
            for (const PhysicsHit& each :
                 manager->castCapsuleAll(p0, p1, radius, direction, static_cast<float>(maxDistance), mask)) {
                ASSERT_NE(each.collider, nullptr);
                found[each.collider->getInstanceId()] = each.distance;
            }
            // Equal sizes here and every model id found below together mean that both hold the
            // same colliders.
            ASSERT_EQ(found.size(), touches.size()) << "seed " << seed << " cast " << q;
            for (const auto& [id, distance] : touches) {
                // Checked before reading, because found[id] would add a missing id with distance
                // 0.
                ASSERT_EQ(found.count(id), 1u);
                EXPECT_NEAR(found[id], distance, 10.0 * kDistanceTolerance);
            }
        }
        // More than 15 of the 30 casts must count. The limit is lower than for the overlaps, since
        // one doubtful shape discards a whole cast.
        EXPECT_GT(compared, 15);
    }
}

TEST_F(PhysicsQueriesTest, AnInfiniteRayDistanceReachesAsFarAsTheLargeFiniteOne) {
    const float infinity = std::numeric_limits<float>::infinity();
    // One sphere well within the finite stand-in, one beyond it.
    auto* near = add<SphereCollider>(makeEntity({0.0f, 0.0f, kPhysicsRaycastDistanceLimit * 0.5f}));
    near->setRadius(1.0f);
    // Set 10 units aside so that neither sphere hides the other. The ray to this one passes the
    // near sphere's depth at a height of 10 * 0.5 / 1.5 = 3.3, clear of its radius of 1.
    auto* far = add<SphereCollider>(makeEntity({0.0f, 10.0f, kPhysicsRaycastDistanceLimit * 1.5f}));
    far->setRadius(1.0f);
    const Ray towardNear{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    PhysicsHit withInfinity, withLimit;
    ASSERT_TRUE(manager->raycastClosest(towardNear, infinity, withInfinity, kAllLayers));
    ASSERT_TRUE(manager->raycastClosest(towardNear, kPhysicsRaycastDistanceLimit, withLimit, kAllLayers));
    EXPECT_EQ(withInfinity.collider, near);
    // Exactly equal, because an infinite distance is to be the same query as one with the limit.
    EXPECT_EQ(withInfinity.distance, withLimit.distance);
    EXPECT_EQ(manager->raycastEvery(towardNear, infinity, kAllLayers).size(), 1u);
    EXPECT_TRUE(manager->raycast(towardNear, infinity, kAllLayers));
    // Normalised in doubles and rounded once, which keeps the aim at such a distance as true as a
    // float direction allows.
    const ModelVec toFar = ModelVec{0.0, 10.0, kPhysicsRaycastDistanceLimit * 1.5} *
                           (1.0 / modelLength({0.0, 10.0, kPhysicsRaycastDistanceLimit * 1.5}));
    const Ray towardFar{{0.0f, 0.0f, 0.0f}, vectorOf(toFar)};
    // The ray aims straight at the far sphere, so only the range can make it miss: infinite means
    // as far as the limit, not without end.
    EXPECT_FALSE(manager->raycastClosest(towardFar, infinity, withInfinity, kAllLayers));
    EXPECT_FALSE(manager->raycast(towardFar, infinity, kAllLayers));
    PhysicsQueryHit queryHit;
    // The service must accept an infinite distance just as the manager does.
    EXPECT_TRUE(getPhysicsQueryInterface()->raycastClosest({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, infinity,
                                                           kAllLayers, queryHit));
    EXPECT_EQ(queryHit.colliderId, near->getInstanceId());
}

TEST_F(PhysicsQueriesTest, TheSphereListHoldsOnlyTrueOverlapsAndIsRefilledByTheNextCall) {
    // A box turned 45 degrees about z: the corner of its world bounds at (+x, +y) lies outside the box.
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f});
    // The quaternion holds the sine and cosine of half the angle, 22.5 degrees, which makes a turn
    // of 45.
    transformOf(entity)->setWorldRotation({0.0f, 0.0f, 0.38268343f, 0.92387953f});
    auto* box = add<BoxCollider>(entity);
    box->setSize({2.0f, 2.0f, 2.0f});
    auto* sphere = add<SphereCollider>(makeEntity({5.0f, 0.0f, 0.0f}));
    sphere->setRadius(1.0f);
    // The bounds reach sqrt 2 on x and y; a small sphere at (1.3, 1.3, 0) lies inside them, 0.64 away from
    // the box's face.
    EXPECT_FALSE(manager->anyColliderInSphere({1.3f, 1.3f, 0.0f}, 0.2f, kAllLayers));
    EXPECT_TRUE(manager->collidersInSphere({1.3f, 1.3f, 0.0f}, 0.2f, kAllLayers).empty());
    const DynamicArray<Collider*>& first = manager->collidersInSphere({0.0f, 0.0f, 0.0f}, 0.5f, kAllLayers);
    // Checked before the next call, which refills the list that first refers to.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], box);
    // The centres are 1.5 apart and the radii add up to 1.6, so they overlap by 0.1.
    const DynamicArray<Collider*>& second = manager->collidersInSphere({5.0f, 0.0f, 1.5f}, 0.6f, kAllLayers);
    // Both references name one list. A caller who needs the earlier result must copy it before
    // asking again.
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], sphere);
}

TEST_F(PhysicsQueriesTest, ACapsuleCastReportsTheTravelledDistanceForEveryMaximumDistance) {
    // A wall whose face is at x = 5; a capsule of radius 0.5 from x = 0 touches it after 4.5.
    auto* wall = add<BoxCollider>(makeEntity({6.0f, 0.0f, 0.0f}));
    wall->setSize({2.0f, 10.0f, 10.0f});
    // The same hit is asked for with very different ranges, so a distance reported as a fraction
    // of the range, or lost by scaling an infinite one, would show.
    for (float maxDistance : {5.0f, 20.0f, 1000.0f, std::numeric_limits<float>::infinity()}) {
        PhysicsHit hit;
        ASSERT_TRUE(manager->castCapsule({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f},
                                         maxDistance, hit, kAllLayers));
        EXPECT_EQ(hit.collider, wall);
        EXPECT_NEAR(hit.distance, 4.5f, 10.0f * kDistanceTolerance) << maxDistance;
        // The normal points back against the direction of travel, out of the wall.
        EXPECT_NEAR(hit.normal.x, -1.0f, kNormalTolerance);
        EXPECT_EQ(hit.u, 0.0f);
        ASSERT_EQ(manager
                      ->castCapsuleAll({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f},
                                       maxDistance, kAllLayers)
                      .size(),
                  1u);
    }
    PhysicsHit hit;
    // A range of 4 ends 0.5 short of the contact at 4.5.
    EXPECT_FALSE(manager->castCapsule({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f}, 4.0f,
                                      hit, kAllLayers));
}

TEST_F(PhysicsQueriesTest, NonFiniteQueryArgumentsAreReportedAndHitNothing) {
    // The box lies in the way of these queries, so an empty answer comes from the refusal and not
    // from a lack of something to hit.
    auto* box = add<BoxCollider>(makeEntity({0.0f, 0.0f, 0.0f}));
    box->setSize({2.0f, 2.0f, 2.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    ReportCapture capture;
    PhysicsHit hit;
    EXPECT_FALSE(
        manager->raycastClosest(Ray{{nan, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, 10.0f, hit, kAllLayers));
    // NaN is refused as a distance, while infinity is accepted there.
    EXPECT_FALSE(manager->raycast(Ray{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, nan, kAllLayers));
    EXPECT_FALSE(manager->anyColliderInSphere({0.0f, 0.0f, 0.0f}, nan, kAllLayers));
    // For a position, infinity is refused too; only distances may be infinite.
    EXPECT_FALSE(manager->anyColliderInCapsule({0.0f, 0.0f, 0.0f}, {infinity, 0.0f, 0.0f}, 1.0f, kAllLayers));
    // A negative radius is finite but is refused and reported like the others.
    EXPECT_TRUE(manager->collidersInSphere({0.0f, 0.0f, 0.0f}, -1.0f, kAllLayers).empty());
    // The two ends coincide, which is allowed: the capsule is then a sphere. The NaN in the
    // direction is what is refused.
    EXPECT_FALSE(manager->castCapsule({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, nan, 1.0f},
                                      10.0f, hit, kAllLayers));
    EXPECT_TRUE(manager
                    ->castCapsuleAll({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, 0.0f, 1.0f}, nan,
                                     kAllLayers)
                    .empty());
    // One report for each of the seven calls above, so none is silent and none reports twice.
    EXPECT_EQ(capture.count(), 7u);
    EXPECT_TRUE(capture.contains("not a finite number"));
    // A segment with a non-finite end is skipped; the others are answered.
    const QuerySegment segments[] = {{0, {0.0f, 0.0f, -5.0f}, {nan, 0.0f, 0.0f}},
                                     {1, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}}};
    SegmentHit hits[2];
    // The return value is the number of hits written, not the number of segments asked.
    ASSERT_EQ(getPhysicsQueryInterface()->testSegments(segments, 2, hits, kAllLayers, false), 1u);
    // Hits are packed from the front, so the second segment's hit stands at index 0 and only
    // queryIndex leads back to its segment.
    EXPECT_EQ(hits[0].queryIndex, 1u);
}

TEST_F(PhysicsQueriesTest, WithoutAMainSceneEveryQueryHitsNothing) {
    // As after an SDK that could not be created: the module stopped, the service there.
    shutdownPhysicsModule();
    // Comes after the shutdown, so that the service is there while the main scene is not.
    installPhysicsQueryService();
    ASSERT_EQ(getMainPhysicsScene(), nullptr);
    const Ray ray{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    PhysicsHit hit;
    EXPECT_FALSE(manager->raycast(ray, 10.0f, kAllLayers));
    EXPECT_FALSE(manager->raycastClosest(ray, 10.0f, hit, kAllLayers));
    // The list queries still return a list to refer to, only an empty one, so callers need no
    // extra check for a missing scene.
    EXPECT_TRUE(manager->raycastEvery(ray, 10.0f, kAllLayers).empty());
    EXPECT_FALSE(manager->anyColliderInSphere({0.0f, 0.0f, 0.0f}, 1.0f, kAllLayers));
    EXPECT_FALSE(manager->anyColliderInCapsule({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, kAllLayers));
    EXPECT_TRUE(manager->collidersInSphere({0.0f, 0.0f, 0.0f}, 1.0f, kAllLayers).empty());
    EXPECT_FALSE(manager->castCapsule({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, 0.0f, 1.0f},
                                      10.0f, hit, kAllLayers));
    EXPECT_TRUE(manager
                    ->castCapsuleAll({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, 0.0f, 1.0f},
                                     10.0f, kAllLayers)
                    .empty());
    // The service has to be there for the calls below to test its own handling of the missing
    // scene.
    ASSERT_NE(getPhysicsQueryInterface(), nullptr);
    const QuerySegment segment{0, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}};
    SegmentHit segmentHit;
    EXPECT_EQ(getPhysicsQueryInterface()->testSegments(&segment, 1, &segmentHit, kAllLayers, false), 0u);
    PhysicsQueryHit queryHit;
    EXPECT_FALSE(
        getPhysicsQueryInterface()->raycastClosest(ray.origin, ray.direction, 10.0f, kAllLayers, queryHit));
}

} // namespace
} // namespace vireo
