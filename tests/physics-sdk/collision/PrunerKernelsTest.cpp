// Covers the list kernels through the brute-force pruner: the group mask (mask 0 never reported nor
// called back), hidden objects and the tag bit of a cull, a cull with no planes, partition 2 never
// reported, a raycast callback that shortens the ray excluding farther objects and one that stops, the
// strict capsule and inclusive sphere touch, and random rays, boxes and spheres against a reference
// computed here in double precision (slab test, per-axis gaps).
#include "PrunerTestSupport.h"

#include "physics-sdk/collision/PrunerListKernels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace vireo::physicssdk::prunertest {
namespace {

// The parameter h is half the edge length, so the default gives a unit cube: boxAt(2, 0, 0) spans
// x from 1.5 to 2.5.
MinMaxBox boxAt(float x, float y, float z, float h = 0.5f) {
    MinMaxBox b;
    b.set(x - h, y - h, z - h, x + h, y + h, z + h);
    return b;
}

// Casts the entries as they are, so it suits only results without the tag bit; the tagging test
// compares integers instead.
std::set<PrunerObject*> asSet(const PrunerResults& r) {
    std::set<PrunerObject*> s;
    for (uint32_t i = 0; i < r.size(); ++i)
        s.insert(static_cast<PrunerObject*>(r.at(i)));
    return s;
}

// The user data of one raycast. Hits stay in a vector because these tests also check the order and
// number of calls.
struct HitLog {
    std::vector<PrunerObject*> hits;
    std::vector<float> distances; // per object: where the test's own model says the ray enters
    // Returned from each call, combined with the distance flag when the ray was shortened. Setting
    // it to kRaycastStop ends the raycast at the first object.
    uint32_t answer = 0;
    // While this is empty, the callback leaves the distance alone.
    std::function<float(PrunerObject*)> entry;
    static uint32_t record(PrunerObject* o, float* distance, void* user) {
        auto* log = static_cast<HitLog*>(user);
        log->hits.push_back(o);
        if (log->entry) {
            const float t = log->entry(o);
            if (t < *distance) {
                *distance = t;
                return log->answer | kRaycastDistanceChanged;
            }
        }
        return log->answer;
    }
};

class PrunerKernelsTest : public PrunerFixture {
protected:
    void SetUp() override {
        PrunerFixture::SetUp();
        m_pruner = createPrunerIn<BruteForcePruner>(kBruteForcePrunerTag);
        ASSERT_NE(m_pruner, nullptr);
    }
    // Objects still registered leave the pruner before it is destroyed, and the base TearDown
    // comes last.
    void TearDown() override {
        for (auto& o : m_objects)
            if (o->object.isRegistered())
                m_pruner->remove(o->object);
        destroyPruner(m_pruner);
        m_out.release();
        m_scratch.release();
        PrunerFixture::TearDown();
    }
    TestObject& addBox(const MinMaxBox& b, uint8_t partition = 1) {
        TestObject& o = makeObject(b, partition);
        EXPECT_TRUE(m_pruner->add(o.object));
        return o;
    }
    BruteForcePruner* m_pruner = nullptr;
    QueryScratch m_scratch;
    PrunerResults m_out;
};

// Four boxes share one place, so only their mask, flag or partition can keep them out. The mask
// and the hidden flag are changed after add, which shows that queries read them from the object
// and not from a copy made on adding.
TEST_F(PrunerKernelsTest, GroupMaskZeroHiddenObjectsAndPartitionTwoStayOutOfResults) {
    TestObject& plain = addBox(boxAt(0, 0, 0));
    TestObject& masked = addBox(boxAt(0, 0, 0));
    masked.object.groupMask = 0;
    TestObject& hidden = addBox(boxAt(0, 0, 0));
    hidden.object.flags |= kPrunerObjectHidden;
    addBox(boxAt(0, 0, 0), 2);

    EXPECT_TRUE(
        m_pruner->cull(m_scratch, m_out, nullptr, 0, 0, 0xFFFFFFFFu)); // no planes: every unhidden one
    EXPECT_EQ(asSet(m_out), (std::set<PrunerObject*>{&plain.object}));
    m_out.clear();
    m_pruner->cull(m_scratch, m_out, nullptr, 0, kCullIncludeHidden, 0xFFFFFFFFu);
    EXPECT_EQ(asSet(m_out), (std::set<PrunerObject*>{&plain.object, &hidden.object}));

    m_out.clear();
    m_pruner->overlapSphere(m_scratch, m_out, Sphere{Vector3{0, 0, 0}, 1.0f}, false, 0xFFFFFFFFu);
    // Hiding affects culls only: the overlap here and the raycast below still report the hidden
    // object.
    EXPECT_EQ(asSet(m_out), (std::set<PrunerObject*>{&plain.object, &hidden.object}));
    HitLog log;
    float distance = kUnlimitedValue;
    m_pruner->raycast(m_scratch, HitLog::record, &log, PrunerRay{Vector3{-5, 0, 0}, Vector3{1, 0, 0}},
                      distance, 0xFFFFFFFFu);
    EXPECT_EQ(std::count(log.hits.begin(), log.hits.end(), &masked.object), 0);
    EXPECT_EQ(log.hits.size(), 2u);
}

TEST_F(PrunerKernelsTest, ACullTagsObjectsThatCrossAPlaneAndDropsThoseOutside) {
    TestObject& inside = addBox(boxAt(-3, 0, 0));
    TestObject& crossing = addBox(boxAt(0, 0, 0));
    addBox(boxAt(3, 0, 0));
    Plane planes[1];
    planes[0].set(Vector3{1, 0, 0}, 0.0f); // outside where x > 0
    // The boxes span x from -3.5 to -2.5, -0.5 to 0.5 and 2.5 to 3.5, so one is inside, one
    // crosses the plane and one is outside.
    m_pruner->cull(m_scratch, m_out, planes, 1, kCullTagIntersecting, 0xFFFFFFFFu);
    ASSERT_EQ(m_out.size(), 2u);
    // Compared as integers because the crossing object's entry has its lowest bit set and is not a
    // usable pointer until that is cleared.
    std::set<uintptr_t> got{reinterpret_cast<uintptr_t>(m_out.at(0)),
                            reinterpret_cast<uintptr_t>(m_out.at(1))};
    EXPECT_EQ(got, (std::set<uintptr_t>{reinterpret_cast<uintptr_t>(&inside.object),
                                        reinterpret_cast<uintptr_t>(&crossing.object) | 1u}));
}

TEST_F(PrunerKernelsTest, ARaycastThatShortensToTheFirstHitSkipsObjectsBeyondIt) {
    // Listed far first, so the shortening only shows on the objects after the near one.
    TestObject& far = addBox(boxAt(8, 0, 0));
    TestObject& near = addBox(boxAt(2, 0, 0));
    TestObject& farther = addBox(boxAt(12, 0, 0));
    HitLog log;
    // The ray starts at x 0 and runs along +x with unit length, so the box's lowest x is its entry
    // distance.
    log.entry = [](PrunerObject* o) { return static_cast<TestObject*>(o->owner)->box.minimum.x; };
    float distance = 20.0f;
    EXPECT_EQ(m_pruner->raycast(m_scratch, HitLog::record, &log,
                                PrunerRay{Vector3{0, 0, 0}, Vector3{1, 0, 0}}, distance, 0xFFFFFFFFu),
              0u);
    // The far box enters at 7.5 and shortens the ray from 20, then the near one shortens it to
    // 1.5. The third enters at 11.5 and is never called back.
    EXPECT_EQ(log.hits, (std::vector<PrunerObject*>{&far.object, &near.object}));
    EXPECT_EQ(distance, 1.5f);
    (void)farther;

    HitLog stop;
    // All three boxes lie on the ray, but the first call already answers stop, so the raycast
    // returns 1 after a single hit.
    stop.answer = kRaycastStop;
    float unbounded = kUnlimitedValue;
    EXPECT_EQ(m_pruner->raycast(m_scratch, HitLog::record, &stop,
                                PrunerRay{Vector3{0, 0, 0}, Vector3{1, 0, 0}}, unbounded, 0xFFFFFFFFu),
              1u);
    EXPECT_EQ(stop.hits.size(), 1u);
}

TEST_F(PrunerKernelsTest, ACapsuleJustTouchingIsNotReportedWhileASphereJustTouchingIs) {
    TestObject& o = addBox(boxAt(0, 0, 0));
    // The box face is at x 0.5 and the centre at 1.5, so the gap equals the radius of 1. These
    // values are exact in floats, which makes this a true touch.
    m_pruner->overlapSphere(m_scratch, m_out, Sphere{Vector3{1.5f, 0, 0}, 1.0f}, false, 0xFFFFFFFFu);
    EXPECT_EQ(asSet(m_out), (std::set<PrunerObject*>{&o.object}));
    m_out.clear();
    m_pruner->overlapCapsule(m_scratch, m_out,
                             Capsule{Segment{Vector3{1.5f, -2, 0}, Vector3{1.5f, 2, 0}}, 1.0f}, false,
                             0xFFFFFFFFu);
    // The capsule has the same gap of 1 as the sphere above, but its test needs a gap smaller than
    // the radius. At x 1.4 the gap is about 0.9 and the box is reported.
    EXPECT_EQ(m_out.size(), 0u);
    m_pruner->overlapCapsule(m_scratch, m_out,
                             Capsule{Segment{Vector3{1.4f, -2, 0}, Vector3{1.4f, 2, 0}}, 1.0f}, false,
                             0xFFFFFFFFu);
    EXPECT_EQ(m_out.size(), 1u);
}

// Reference tests in double precision.
bool slabHit(const MinMaxBox& b, const Vector3& o, const Vector3& d, double tMax) {
    // The ray is limited by starting t1 at tMax. With a limit of 60, a box entered at 70 leaves t0
    // at 70 above t1 and is a miss. Distances count in multiples of d, which need not have unit
    // length.
    double t0 = 0.0, t1 = tMax;
    const double lo[3] = {b.minimum.x, b.minimum.y, b.minimum.z},
                 hi[3] = {b.maximum.x, b.maximum.y, b.maximum.z};
    const double oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        // Treats a nearly parallel ray as parallel, to avoid dividing by a tiny number; an origin
        // on a face counts as inside.
        if (std::fabs(dd[i]) < 1e-12) {
            if (oo[i] < lo[i] || oo[i] > hi[i])
                return false;
            continue;
        }
        double a = (lo[i] - oo[i]) / dd[i], c = (hi[i] - oo[i]) / dd[i];
        if (a > c)
            std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
    }
    return t0 <= t1;
}

// Adds up the squared distance from the point to the box on each axis, where an axis on which the
// point lies within the box adds 0. For a box from -0.5 to 0.5 and the point (3, 0, 0), the result
// is 2.5 squared, 6.25.
double gapSquared(const MinMaxBox& b, const Vector3& p) {
    double s = 0;
    const double lo[3] = {b.minimum.x, b.minimum.y, b.minimum.z},
                 hi[3] = {b.maximum.x, b.maximum.y, b.maximum.z};
    const double pp[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
        const double g = pp[i] < lo[i] ? lo[i] - pp[i] : pp[i] > hi[i] ? pp[i] - hi[i] : 0.0;
        s += g * g;
    }
    return s;
}

TEST_F(PrunerKernelsTest, RandomQueriesAgreeWithADoublePrecisionReference) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> pos(-50, 50), size(0.1f, 4), unit(-1, 1);
    for (int i = 0; i < 500; ++i) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        MinMaxBox b;
        b.set(x, y, z, x + size(rng), y + size(rng), z + size(rng));
        addBox(b);
    }
    int mismatches = 0;
    for (int q = 0; q < 300; ++q) {
        const Vector3 o{pos(rng), pos(rng), pos(rng)};
        // The direction is deliberately not normalised here, so the reference takes the length of
        // 60 as a multiple of d: a direction half a unit long gives a segment of 30 units.
        Vector3 d{unit(rng), unit(rng), unit(rng)};
        const float length = 60.0f;
        HitLog log;
        float distance = length;
        m_pruner->raycast(m_scratch, HitLog::record, &log, PrunerRay{o, d}, distance, 0xFFFFFFFFu);
        std::set<PrunerObject*> got(log.hits.begin(), log.hits.end()), want;
        for (auto& t : m_objects)
            if (slabHit(t->box, o, d, length))
                want.insert(&t->object);
        // The kernel is a separating-axis test in floats: a box grazed within rounding may differ.
        for (PrunerObject* p : want)
            mismatches += got.count(p) == 0 ? 1 : 0;
        // Together with the loop above this counts both missed and surplus objects. The total is
        // checked once, after all queries.
        for (PrunerObject* p : got)
            mismatches += want.count(p) == 0 ? 1 : 0;

        const Sphere s{o, size(rng) * 3};
        m_out.clear();
        m_pruner->overlapSphere(m_scratch, m_out, s, false, 0xFFFFFFFFu);
        std::set<PrunerObject*> wantSphere;
        for (auto& t : m_objects)
            if (gapSquared(t->box, s.centre) <= double(s.radius) * s.radius)
                wantSphere.insert(&t->object);
        EXPECT_EQ(asSet(m_out), wantSphere);

        MinMaxBox query;
        query.set(o.x - 5, o.y - 5, o.z - 5, o.x + 5, o.y + 5, o.z + 5);
        m_out.clear();
        m_pruner->overlapAabb(m_scratch, m_out, query, false, 0xFFFFFFFFu);
        std::set<PrunerObject*> wantBox;
        for (auto& t : m_objects)
            if (MinMaxBox::overlaps(t->box, query))
                wantBox.insert(&t->object);
        EXPECT_EQ(asSet(m_out), wantBox);
        m_out.clear();
        // With this argument true the query ends at the first object found, so the list holds one
        // entry, or none when nothing overlaps.
        m_pruner->overlapAabb(m_scratch, m_out, query, true, 0xFFFFFFFFu);
        EXPECT_EQ(m_out.size(), wantBox.empty() ? 0u : 1u);
    }
    // No difference at all is accepted over the 300 rays, not even for a grazed box.
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace vireo::physicssdk::prunertest
