// The overlap table of trigger pairs: for every pair of solid kinds (plane, sphere, box, capsule, convex
// mesh shapes over loaded convex mesh cores, triangle mesh shapes over a cooked quad) random poses placed by
// the test's own support points at a small known overlap and at a small known gap, against the entry's
// answer; mesh-mesh never overlapping; the pairs without an entry; the boundary cases (touching spheres
// apart, a sphere centre exactly at the plane's radius inside); the cached hull test answering a sphere that
// moved inside the hull from its cache without a polygon read, its witness following the hull when the hull
// moves, and a stale separating polygon changing nothing; the triangle-box test against a brute-force
// separating-axis search; and the start-up installing the table.

#include "physics-sdk/simulation/ShapeOverlaps.h"

#include "OverlapTestShapes.h"

#include <array>
#include <functional>

namespace vireo::physicssdk::overlaptest {
namespace {

// The depth or gap of the random poses: small enough to test the surfaces closely, yet far above
// float rounding for shapes of about unit size.
constexpr double kMargin = 0.02;

// The dimensions every case uses.
constexpr float kSphereRadius = 0.5f;
const Vector3 kBoxExtents{0.4f, 0.3f, 0.5f};
constexpr float kCapsuleRadius = 0.3f;
constexpr float kCapsuleHalfHeight = 0.4f;
constexpr float kQuadHalf = 1.0f;

// Builds the frame from the same float rotation and position that the shape's record gets and
// converts afterwards, so the model starts from the shape's rounded pose and not from a more exact
// one.
FrameD frameOfRotation(const Quaternion& rotation, V3 position) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(rotation);
    pose.translation = f3(position);
    return frameOf(pose);
}

class ShapeOverlapsTest : public OverlapTestScene {
protected:
    void SetUp() override {
        OverlapTestScene::SetUp();
        // A fixed seed gives the same hulls in each run, so a failing trial can be repeated by its
        // number.
        std::mt19937 random(77);
        for (int i = 0; i < 4; ++i) {
            hullPool.push_back(&loadConvex(randomHullPoints(random)));
        }
        const std::vector<Vector3> quad = {{-kQuadHalf, 0, -kQuadHalf},
                                           {kQuadHalf, 0, -kQuadHalf},
                                           {kQuadHalf, 0, kQuadHalf},
                                           {-kQuadHalf, 0, kQuadHalf}};
        // Both triangles are wound to face +y. For 0, 2, 1 the edges (2, 0, 2) and (2, 0, 0) have
        // the cross product (0, 4, 0).
        quadMesh = &cookMesh(quad, {0, 2, 1, 0, 3, 2});
    }

    // The shape of the kind at the pose, and the test's model of its world points.
    ShapeCore* place(uint32_t kind, const Quaternion& rotation, V3 position, const ConvexMeshData* convex,
                     std::unique_ptr<SupportModel>& model) {
        const FrameD frame = frameOfRotation(rotation, position);
        ShapeCreationRecord record = placedRecord(kind, f3(position), rotation);
        switch (kind) {
        case kShapeSphere: {
            auto m = std::make_unique<RoundedModel>();
            // A sphere is one core point grown by the radius, so rotation does not matter to its
            // model. The capsule uses the two ends of its segment in the same way.
            m->core = {frame.position};
            m->radius = kSphereRadius;
            model = std::move(m);
            return makeShape<SphereShape>(record, nullptr, kSphereRadius);
        }
        case kShapeBox: {
            auto m = std::make_unique<PointsModel>();
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i choose the signs along x, y and z: i = 5 gives the
                // corner (0.4, -0.3, 0.5) before the frame is applied.
                m->points.push_back(frame.apply(V3{(i & 1) ? kBoxExtents.x : -kBoxExtents.x,
                                                   (i & 2) ? kBoxExtents.y : -kBoxExtents.y,
                                                   (i & 4) ? kBoxExtents.z : -kBoxExtents.z}));
            }
            model = std::move(m);
            return makeShape<BoxShape>(record, nullptr, kBoxExtents);
        }
        case kShapeCapsule: {
            auto m = std::make_unique<RoundedModel>();
            // The segment runs along the shape's local y axis. The round caps reach a further 0.3,
            // so the whole length is 2 * (0.4 + 0.3) = 1.4.
            m->core = {frame.apply(V3{0, -kCapsuleHalfHeight, 0}), frame.apply(V3{0, kCapsuleHalfHeight, 0})};
            m->radius = kCapsuleRadius;
            model = std::move(m);
            return makeShape<CapsuleShape>(record, nullptr, kCapsuleRadius, kCapsuleHalfHeight);
        }
        case kShapeConvex: {
            auto m = std::make_unique<PointsModel>();
            // The convex argument is read for this kind alone, so a caller placing another kind
            // may pass null.
            const ConvexHullData& hull = convex->hull();
            for (uint32_t i = 0; i < hull.vertexCount; ++i) {
                m->points.push_back(frame.apply(v3(hull.vertices[i])));
            }
            model = std::move(m);
            record.convexMesh = convex;
            return makeShape<ConvexShape>(record, nullptr);
        }
        // Covers the triangle mesh, the one remaining kind the tests pass in. The order of the
        // cooked corners does not matter, because the model is used as a set of points.
        default: {
            auto m = std::make_unique<PointsModel>();
            for (int i = 0; i < 4; ++i) {
                m->points.push_back(frame.apply(v3(quadMesh->data().vertices[i])));
            }
            model = std::move(m);
            record.triangleMesh = quadMesh;
            return makeShape<TriangleMeshShape>(record, nullptr);
        }
        }
    }

    ShapeCore* plane(V3 normal) {
        ShapeCreationRecord record;
        record.kind = kShapePlane;
        record.planeNormal = f3(normal);
        // The plane passes through the origin, so the height of a point above it is simply its dot
        // product with the normal.
        record.planeDistance = 0.0f;
        return makeShape<PlaneShape>(record, nullptr);
    }

    // Looks the test up by the two kinds, the lower one first, and gives it an empty cache so that
    // nothing carries over from an earlier pair. A missing entry is recorded as a failure and
    // answers false instead of being called.
    static bool entryAnswer(ShapeCore* lower, ShapeCore* higher) {
        const TriggerTest test =
            getShapePairDispatch().triggerTests[shapePairSlot(lower->getKind(), higher->getKind())];
        EXPECT_NE(test, nullptr);
        OverlapPairCache cache;
        return test != nullptr && test(lower, higher, &cache, nullptr);
    }

    std::vector<const ConvexMeshData*> hullPool;
    TriangleMesh* quadMesh = nullptr;
};

struct PairCase {
    const char* name;
    uint32_t lower;
    uint32_t higher;
};

// Five solid kinds make 15 pairs, of which 13 are listed, lower kind first as entryAnswer needs.
// Convex with mesh has no entry and mesh with mesh does not overlap, so those two are checked in a
// test of their own.
constexpr PairCase kSolidPairs[] = {
    {"sphere-sphere", kShapeSphere, kShapeSphere},     {"sphere-box", kShapeSphere, kShapeBox},
    {"sphere-capsule", kShapeSphere, kShapeCapsule},   {"sphere-convex", kShapeSphere, kShapeConvex},
    {"sphere-mesh", kShapeSphere, kShapeTriangleMesh}, {"box-box", kShapeBox, kShapeBox},
    {"box-capsule", kShapeBox, kShapeCapsule},         {"box-convex", kShapeBox, kShapeConvex},
    {"box-mesh", kShapeBox, kShapeTriangleMesh},       {"capsule-capsule", kShapeCapsule, kShapeCapsule},
    {"capsule-convex", kShapeCapsule, kShapeConvex},   {"capsule-mesh", kShapeCapsule, kShapeTriangleMesh},
    {"convex-convex", kShapeConvex, kShapeConvex},
};

TEST_F(ShapeOverlapsTest, EveryPairOfSolidKindsOverlapsAtASmallKnownOverlapAndNotAtASmallKnownGap) {
    std::mt19937 random(5);
    for (const PairCase& c : kSolidPairs) {
        for (int trial = 0; trial < 30; ++trial) {
            for (const bool touching : {true, false}) {
                const Quaternion rotationA = randomRotation(random);
                const Quaternion rotationB = randomRotation(random);
                const ConvexMeshData* hullA = hullPool[random() % hullPool.size()];
                const ConvexMeshData* hullB = hullPool[random() % hullPool.size()];
                // The direction in which b is set off from a. The farthest point of a along d and
                // the farthest point of b against d are the ones that face each other.
                const V3 d = randomUnit(random);
                std::unique_ptr<SupportModel> modelA;
                std::unique_ptr<SupportModel> modelB;
                ShapeCore* a = place(c.lower, rotationA, V3{0, 0, 0}, hullA, modelA);
                // B's model at the origin first, to find where it goes.
                std::unique_ptr<SupportModel> probe;
                // Made for its model alone; the shape created with it is not passed to the entry.
                place(c.higher, rotationB, V3{0, 0, 0}, hullB, probe);
                const V3 supportA = modelA->support(d);
                const V3 supportB = probe->support(d * -1.0);
                V3 offset;
                if (touching) {
                    // A point just inside both: each volume's support point moved towards its inside.
                    const V3 insideA = supportA + unitOf(modelA->interior() - supportA) * kMargin;
                    const V3 insideB = supportB + unitOf(probe->interior() - supportB) * kMargin;
                    offset = insideA - insideB;
                } else {
                    // Puts the nearest point of b 0.02 beyond the farthest point of a along d, so
                    // a plane across d separates them whatever their shapes. Two spheres end up
                    // with centres 1.02 apart.
                    offset = supportA + d * kMargin - supportB;
                }
                ShapeCore* b = place(c.higher, rotationB, offset, hullB, modelB);
                EXPECT_EQ(entryAnswer(a, b), touching) << c.name << " trial " << trial;
            }
        }
    }
}

TEST_F(ShapeOverlapsTest, APlaneOverlapsWhatReachesAHairBelowItAndNothingAHairAbove) {
    std::mt19937 random(9);
    for (const uint32_t kind : {kShapeSphere, kShapeBox, kShapeCapsule, kShapeConvex, kShapeTriangleMesh}) {
        for (int trial = 0; trial < 30; ++trial) {
            for (const bool touching : {true, false}) {
                const V3 n = randomUnit(random);
                const Quaternion rotation = randomRotation(random);
                const ConvexMeshData* hull = hullPool[random() % hullPool.size()];
                std::unique_ptr<SupportModel> probe;
                place(kind, rotation, V3{0, 0, 0}, hull, probe);
                const V3 lowest = probe->support(n * -1.0);
                // Subtracting the lowest point moves it to the origin, which lies on the plane.
                // The first term then sets it 0.02 below or above, and the rest of the shape is no
                // lower.
                const V3 offset = n * (touching ? -kMargin : kMargin) - lowest;
                std::unique_ptr<SupportModel> model;
                ShapeCore* other = place(kind, rotation, offset, hull, model);
                EXPECT_EQ(entryAnswer(plane(n), other), touching) << kind << " trial " << trial;
            }
        }
    }
}

TEST_F(ShapeOverlapsTest, TwoMeshesNeverOverlapAndPairsWithoutAnEntryAreNeverTested) {
    std::unique_ptr<SupportModel> model;
    ShapeCore* a = place(kShapeTriangleMesh, Quaternion{0, 0, 0, 1}, V3{0, 0, 0}, nullptr, model);
    // The second quad stands upright through the first.
    ShapeCore* b =
        place(kShapeTriangleMesh, Quaternion{0.70710678f, 0, 0, 0.70710678f}, V3{0, 0, 0}, nullptr, model);
    // The quarter turn about x takes the second quad from the xz plane to the xy plane, so the two
    // really cross along the x axis. The answer is false all the same, and entryAnswer also checks
    // that this pair does have an entry.
    EXPECT_FALSE(entryAnswer(a, b));

    const ShapePairDispatch& dispatch = getShapePairDispatch();
    const std::array<std::pair<uint32_t, uint32_t>, 5> untested = {{{kShapePlane, kShapePlane},
                                                                    {kShapePlane, kShapeHeightfield},
                                                                    {kShapeConvex, kShapeTriangleMesh},
                                                                    {kShapeTriangleMesh, kShapeHeightfield},
                                                                    {kShapeHeightfield, kShapeHeightfield}}};
    for (const auto& [lower, higher] : untested) {
        EXPECT_EQ(dispatch.triggerTests[shapePairSlot(lower, higher)], nullptr) << lower << "-" << higher;
    }
    for (uint32_t kind = 0; kind <= kShapeHeightfield; ++kind) {
        // Puts the smaller kind first, as in the other slot lookups. When kind is the wheel
        // itself, both values become the wheel, so the pair of two wheels is covered as well.
        const uint32_t lower = kind < kShapeWheel ? kind : kShapeWheel;
        const uint32_t higher = kind < kShapeWheel ? kShapeWheel : kind;
        EXPECT_EQ(dispatch.triggerTests[shapePairSlot(lower, higher)], nullptr) << "wheel with " << kind;
    }
}

TEST_F(ShapeOverlapsTest, TouchingSpheresStayApartWhileASphereCentreExactlyAtThePlanesRadiusOverlaps) {
    std::unique_ptr<SupportModel> model;
    ShapeCore* a = place(kShapeSphere, Quaternion{0, 0, 0, 1}, V3{0, 0, 0}, nullptr, model);
    // The centres are exactly 1 apart, and both 0.5 and 1 are exact in float, so this is true
    // equality and not a rounding case. Contact alone does not count for two spheres.
    ShapeCore* b = place(kShapeSphere, Quaternion{0, 0, 0, 1}, V3{2 * kSphereRadius, 0, 0}, nullptr, model);
    EXPECT_FALSE(entryAnswer(a, b));
    ShapeCore* resting = place(kShapeSphere, Quaternion{0, 0, 0, 1}, V3{0, kSphereRadius, 0}, nullptr, model);
    // Here the centre is exactly one radius above the plane, and this comparison includes
    // equality, as does the point test that follows.
    EXPECT_TRUE(entryAnswer(plane(V3{0, 1, 0}), resting));
    EXPECT_TRUE(sphereContainsPoint(BoundingSphere{{0, 0, 0}, 1.0f}, Vector3{1.0f, 0, 0}));
}

// A cube hull of half extent 1 at the pose.
class CachedHullTest : public ShapeOverlapsTest {
protected:
    TestHullShape* cube(const Vector3& position) {
        // Cooked at first use and shared by later cubes of the same test, which differ only in
        // their pose.
        if (cubeHull == nullptr) {
            std::vector<Vector3> corners;
            for (int i = 0; i < 8; ++i) {
                corners.push_back(
                    Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
            }
            cubeHull = &cookHull(corners);
        }
        return makeShape<TestHullShape>(placedRecord(kShapeConvex, position, Quaternion{0, 0, 0, 1}), nullptr,
                                        cubeHull);
    }
    const ConvexHullData* cubeHull = nullptr;
};

TEST_F(CachedHullTest, ASphereThatMovedInsideTheHullByLessThanTheCachedRadiusIsAnsweredWithoutAPolygonRead) {
    TestHullShape* hull = cube(Vector3{0, 0, 0});
    OverlapPairCache cache;
    const Matrix3x4& pose = *hull->getGlobalPose();
    // The cache is still empty, so this call has to scan the polygons. It finds the centre inside
    // and stores a witness for the calls below.
    ASSERT_TRUE(sphereOverlapsHull(BoundingSphere{{0.2f, 0, 0}, 0.1f}, *hull, pose, cache));
    EXPECT_EQ(cache.cacheKind, kCacheWitnessInside);
    float radius = 0.0f;
    // For a witness inside the hull, the index field carries the bits of a float radius, so they
    // are copied out and not converted as a number.
    std::memcpy(&radius, &cache.cachedIndex, sizeof radius);
    EXPECT_FLOAT_EQ(radius, 0.8f); // the centre lies 0.8 inside the nearest face
    // Cleared so that the reads of the first scan do not count against the cached answer.
    hull->polygonReads = 0;
    // The centre moved by sqrt(0.5 * 0.5 + 0.3 * 0.3), about 0.58, which is less than 0.8. The
    // cached ball lies wholly within the hull, so a centre in the ball is inside without looking
    // at a face.
    EXPECT_TRUE(sphereOverlapsHull(BoundingSphere{{0.2f, 0.5f, 0.3f}, 0.1f}, *hull, pose, cache));
    EXPECT_EQ(hull->polygonReads, 0u);
    // Beyond the cached ball the scan runs again and answers anew.
    EXPECT_TRUE(sphereOverlapsHull(BoundingSphere{{0.2f, 0.95f, 0.3f}, 0.1f}, *hull, pose, cache));
    EXPECT_GT(hull->polygonReads, 0u);
}

TEST_F(CachedHullTest, TheWitnessBallFollowsTheHullSoAHullThatMovedAwayNoLongerOverlaps) {
    TestHullShape* here = cube(Vector3{0, 0, 0});
    TestHullShape* moved = cube(Vector3{10, 0, 0});
    OverlapPairCache cache;
    // The centre lies 0.9 inside the face at x = 1, so the first call can store a witness.
    const BoundingSphere sphere{{0.1f, 0, 0}, 0.2f};
    ASSERT_TRUE(sphereOverlapsHull(sphere, *here, *here->getGlobalPose(), cache));
    ASSERT_EQ(cache.cacheKind, kCacheWitnessInside);
    // The same pair's cache after the hull moved 10 along x: the sphere is far outside it.
    EXPECT_FALSE(sphereOverlapsHull(sphere, *moved, *moved->getGlobalPose(), cache));
}

TEST_F(CachedHullTest, AStaleOrPersistentCacheGivesTheAnswersOfAFreshOne) {
    std::mt19937 random(31);
    TestHullShape* hull = makeShape<TestHullShape>(
        placedRecord(kShapeConvex, Vector3{0.1f, -0.2f, 0.3f}, randomRotation(random)), nullptr,
        &hullPool[0]->hull());
    const Matrix3x4& pose = *hull->getGlobalPose();
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    // One cache for each of the three tests, carried over all trials, so each call starts from
    // what the previous pose left in it.
    OverlapPairCache persistent[3];
    for (int trial = 0; trial < 400; ++trial) {
        // Values in braces are evaluated left to right, so the draws fall to x, y and z in a fixed
        // order.
        const Vector3 centre{u(random), u(random), u(random)};
        const BoundingSphere sphere{centre, 0.25f};
        OrientedBox box;
        Matrix3x3 turn;
        turn.fromQuaternion(randomRotation(random));
        box.set(centre, Vector3{0.2f, 0.1f, 0.3f}, turn);
        simulation::CapsuleVolume capsule{{centre, Vector3{centre.x + 0.3f, centre.y - 0.2f, centre.z}},
                                          0.15f};
        // The functions capture this trial's volumes by reference and are used up before the trial
        // ends. Their common signature lets one loop compare all three.
        const std::array<std::function<bool(OverlapPairCache&)>, 3> tests = {
            [&](OverlapPairCache& c) { return sphereOverlapsHull(sphere, *hull, pose, c); },
            [&](OverlapPairCache& c) { return orientedBoxOverlapsHull(box, *hull, pose, c); },
            [&](OverlapPairCache& c) { return capsuleOverlapsHull(capsule, *hull, pose, c); }};
        for (size_t t = 0; t < tests.size(); ++t) {
            OverlapPairCache fresh;
            const bool expected = tests[t](fresh);
            OverlapPairCache stale;
            // The remainder runs up to polygonCount + 3, so some indices lie past the last
            // polygon. Such an index must be tolerated, just like a valid one naming a polygon
            // that does not separate.
            stale.cachedIndex = static_cast<uint32_t>(random() % (hull->polygonCount() + 4));
            EXPECT_EQ(tests[t](stale), expected) << "stale, test " << t << " trial " << trial;
            EXPECT_EQ(tests[t](persistent[t]), expected) << "persistent, test " << t << " trial " << trial;
        }
    }
}

// The brute-force separating-axis search of a triangle against a box at the origin: the three box axes,
// the triangle's normal and the nine edge crosses, in double precision.
bool bruteTriangleBox(const std::array<V3, 3>& v, V3 e) {
    std::vector<V3> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const V3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    const auto cross = [](V3 a, V3 b) {
        return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    // Two edges suffice for the normal, because the third lies in the same plane.
    axes.push_back(cross(edges[0], edges[1]));
    for (const V3& edge : edges) {
        for (const V3 k : {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}}) {
            // An edge parallel to k gives a zero axis. Its projections and r are then all 0, and
            // the strict comparisons below keep it from counting as separating.
            axes.push_back(cross(edge, k));
        }
    }
    for (const V3& axis : axes) {
        double low = 1e300;
        double high = -1e300;
        for (const V3& p : v) {
            low = std::min(low, dot(p, axis));
            high = std::max(high, dot(p, axis));
        }
        // Half the length of the box's projection on the axis. The axis is not normalised, which
        // does no harm because the corner projections and r scale alike.
        const double r = e.x * std::fabs(axis.x) + e.y * std::fabs(axis.y) + e.z * std::fabs(axis.z);
        // Corners with x of at least 0.6 against a half extent of 0.5 give low 0.6 > 0.5 on the x
        // axis, so they are apart. Equality does not separate, so mere contact counts as overlap.
        if (low > r || high < -r) {
            return false;
        }
    }
    // For a triangle and a box these 13 axes are sufficient: if none of them separates the two,
    // they overlap.
    return true;
}

TEST(TriangleBoxOverlapTest, TheTriangleBoxTestEqualsABruteForceSeparatingAxisSearch) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    const Vector3 extents{0.5f, 0.3f, 0.7f};
    int overlaps = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const Vector3 p[3] = {{u(random), u(random), u(random)},
                              {u(random), u(random), u(random)},
                              {u(random), u(random), u(random)}};
        // The reference takes the same float corners widened to double, so both tests judge the
        // same triangle and differ only in method and precision.
        const bool expected = bruteTriangleBox({v3(p[0]), v3(p[1]), v3(p[2])}, v3(extents));
        overlaps += expected ? 1 : 0;
        EXPECT_EQ(triangleBoxOverlap(p[0], p[1], p[2], extents), expected) << trial;
    }
    // Both answers are well represented.
    EXPECT_GT(overlaps, 400);
    EXPECT_LT(overlaps, 3600);
}

TEST_F(ShapeOverlapsTest, TheStartUpInstallsTheTableAndReinstallingChangesNothing) {
    const TriggerTest before = getShapePairDispatch().triggerTests[shapePairSlot(kShapeSphere, kShapeConvex)];
    EXPECT_NE(before, nullptr);
    // A second installation must leave the same function in the slot, so calling it again after
    // the start-up is harmless to the table.
    installSimulationShapeKinds();
    EXPECT_EQ(getShapePairDispatch().triggerTests[shapePairSlot(kShapeSphere, kShapeConvex)], before);
    // A dispatch made later gets the same entries.
    ShapePairDispatch later;
    EXPECT_EQ(later.triggerTests[shapePairSlot(kShapeSphere, kShapeConvex)], before);
}

} // namespace
} // namespace vireo::physicssdk::overlaptest
