// Covers every structured pruner against the brute-force pruner: 10,000 random boxes, spheres and capsules
// (as their bounds) moved, added and removed over 100 commits; after every commit each raycast (all hits,
// and the first hit through a callback that shortens the ray), sphere, box, oriented-box and capsule
// overlap and plane-set cull must report the same set (with the same intersect tags) as the reference.
// Also the static tree's own edge cases: one build per change, no tree once empty, the finite and the
// infinite raycast's stop answers.
#include "PrunerTestSupport.h"

#include "physics-sdk/collision/DynamicTreePruner.h"
#include "physics-sdk/collision/LooseTreePruners.h"
#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/collision/StaticTreePruner.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

namespace vireo::physicssdk::prunertest {
namespace {

// One random object registered twice, once in each pruner, with both owner pointers set to this
// box. Results from the two pruners are therefore compared by box address, since the PrunerObject
// addresses differ.
struct Entity {
    MinMaxBox box{};
    PrunerObject reference;
    PrunerObject tested;
};

// The owner is the MinMaxBox itself and not the Entity around it, so the cast holds only for
// objects whose owner was set to the box, as addEntity does.
void entityBounds(void* owner, MinMaxBox& out) {
    out = *static_cast<MinMaxBox*>(owner);
}

// Writes the centre and then the radius. The radius is the length of the extents vector, so the
// sphere reaches the corners of the box: extents (1, 2, 2) give radius 3.
void entitySphere(void* owner, float* out) {
    const MinMaxBox& b = *static_cast<MinMaxBox*>(owner);
    Vector3 c, e;
    b.centerInto(c);
    b.extentsInto(e);
    out[0] = c.x;
    out[1] = c.y;
    out[2] = c.z;
    out[3] = e.length();
}

// The entry distance of a ray into a box by the slab rule (the test's own model of the first hit).
float slabEntry(const MinMaxBox& b, const Vector3& o, const Vector3& d) {
    // Starting t0 at 0 cuts off the part of the line behind the origin, so a ray that starts
    // inside the box gets entry distance 0.
    double t0 = 0.0, t1 = 1e30;
    const double lo[3] = {b.minimum.x, b.minimum.y, b.minimum.z},
                 hi[3] = {b.maximum.x, b.maximum.y, b.maximum.z};
    const double oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and the division below would
        // give infinity or NaN. The origin alone decides: between the faces or on one of them, the
        // axis sets no limit, otherwise the ray misses.
        if (dd[i] == 0.0) {
            if (oo[i] < lo[i] || oo[i] > hi[i])
                return kUnlimitedValue;
            continue;
        }
        double a = (lo[i] - oo[i]) / dd[i], c = (hi[i] - oo[i]) / dd[i];
        if (a > c)
            std::swap(a, c);
        // The ray is inside the box from the latest near crossing to the earliest far one. For x
        // from 2 to 3, origin x 0 and direction (1, 0, 0), with the origin between the other
        // faces, t0 becomes 2 and t1 becomes 3, so the entry is 2.
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
    }
    // A miss answers kUnlimitedValue, which is not below the finite distance that record compares
    // it with, so a box this model misses never shortens the ray.
    return t0 <= t1 ? static_cast<float>(t0) : kUnlimitedValue;
}

// The user data of one raycast. Hits are kept as a set of boxes, so the order in which a pruner
// visits objects does not matter and an object reported twice counts once. The origin and
// direction are needed only when shorten is set.
struct RayLog {
    std::set<const MinMaxBox*> hit;
    bool shorten = false;
    Vector3 origin, direction;
    static uint32_t record(PrunerObject* o, float* distance, void* user) {
        auto* log = static_cast<RayLog*>(user);
        const auto* box = static_cast<const MinMaxBox*>(o->owner);
        log->hit.insert(box);
        if (log->shorten) {
            const float t = slabEntry(*box, log->origin, log->direction);
            // The distance only goes down, so it ends as the smallest entry among the reported
            // boxes, whatever order they came in. That makes the final value comparable between a
            // tree and a plain list.
            if (t < *distance) {
                *distance = t;
                // The changed distance is announced through the return value; 0 means that the ray
                // goes on unchanged.
                return kRaycastDistanceChanged;
            }
        }
        return 0;
    }
};

using PrunerMaker = std::function<Pruner*()>;

// Holds a maker and not a pruner, because the parameters exist before the fixture is set up. The
// test body calls make, so the pruner is created after SetUp.
struct PrunerCase {
    const char* name;
    PrunerMaker make;
};

class PrunerComparisonTest : public PrunerFixture, public testing::WithParamInterface<PrunerCase> {
protected:
    // The callbacks are installed after the base SetUp so that these are the ones in force: here
    // the owners are plain boxes, not the TestObject owners of the other fixtures.
    void SetUp() override {
        PrunerFixture::SetUp();
        setObjectBoundsCallback(entityBounds);
        setObjectSphereCallback(entitySphere);
    }

    // Turns a result list into a set of owner boxes. When keepTag is set, the owners of tagged
    // entries are also collected in tags, as addresses, because the two pruners return different
    // PrunerObjects for the same box.
    static std::set<const MinMaxBox*> owners(const PrunerResults& r, bool keepTag,
                                             std::set<uintptr_t>* tags) {
        std::set<const MinMaxBox*> s;
        for (uint32_t i = 0; i < r.size(); ++i) {
            const uintptr_t value = reinterpret_cast<uintptr_t>(r.at(i));
            // The lowest bit of a result may carry the intersect tag, so it must be cleared before
            // the pointer is followed. This works because a PrunerObject is aligned and its real
            // address has that bit at zero.
            const auto* object = reinterpret_cast<const PrunerObject*>(value & ~uintptr_t(1));
            s.insert(static_cast<const MinMaxBox*>(object->owner));
            if (keepTag && tags != nullptr && (value & 1u) != 0)
                tags->insert(reinterpret_cast<uintptr_t>(object->owner));
        }
        return s;
    }

    // Centres lie within 200 of the origin on each axis and the extents stay at or below 4.5, so
    // each box fits inside the 256 world bounds given to the tested pruner. The braced
    // initialisers draw their random numbers from left to right.
    MinMaxBox randomShapeBounds(std::mt19937& rng) {
        std::uniform_real_distribution<float> pos(-200, 200), size(0.2f, 3.0f), unit(-1, 1);
        const Vector3 c{pos(rng), pos(rng), pos(rng)};
        MinMaxBox b;
        switch (rng() % 3) {
        case 0: { // box
            const Vector3 e{size(rng), size(rng), size(rng)};
            b.setCentreExtents(c, e);
            break;
        }
        case 1: { // sphere
            const float r = size(rng);
            b.setCentreExtents(c, Vector3{r, r, r});
            break;
        }
        default: { // capsule: segment plus radius
            // Here h is half the segment length. On each axis the bounds reach as far as the
            // segment's share of that axis plus the radius: axis (0, 1, 0) with h 2 and r 0.5
            // gives extents (0.5, 2.5, 0.5).
            const float r = size(rng) * 0.5f, h = size(rng);
            Vector3 axis{unit(rng), unit(rng), unit(rng)};
            axis.normalize();
            const Vector3 e{std::fabs(axis.x) * h + r, std::fabs(axis.y) * h + r, std::fabs(axis.z) * h + r};
            b.setCentreExtents(c, e);
            break;
        }
        }
        return b;
    }

    // Sends eight rounds of identical queries to both pruners. A failed ASSERT returns only from
    // this method, so the caller has to check HasFatalFailure afterwards.
    void compareQueries(Pruner& tested, Pruner& reference, std::mt19937& rng, int commit) {
        std::uniform_real_distribution<float> pos(-200, 200), unit(-1, 1), radius(1, 30);
        const uint32_t all = 0xFFFFFFFFu;
        for (int q = 0; q < 8; ++q) {
            // Even rounds let every group through. Odd rounds allow one or two of the four group
            // bits, one when both draws agree, and as each entity has a single bit, part of the
            // objects must be filtered out.
            const uint32_t mask = q % 2 == 0 ? all : (1u << (rng() % 4)) | (1u << (rng() % 4));
            const Vector3 o{pos(rng), pos(rng), pos(rng)};
            Vector3 d{unit(rng), unit(rng), unit(rng)};
            d.normalize();
            // All hits, unbounded and bounded.
            for (float length : {kUnlimitedValue, 150.0f}) {
                RayLog a, b;
                // The raycast takes the distance by reference and may change it, so each pruner
                // gets its own copy.
                float da = length, db = length;
                tested.raycast(m_scratch, RayLog::record, &a, PrunerRay{o, d}, da, mask);
                reference.raycast(m_scratch, RayLog::record, &b, PrunerRay{o, d}, db, mask);
                ASSERT_EQ(a.hit, b.hit) << GetParam().name << " ray " << length << ", commit " << commit;
            }
            // First hit: the callback shortens the ray to each entry it sees; the nearest entry remains.
            {
                RayLog a, b;
                // The hit sets are not compared here. A pruner that meets a far box before the
                // near one logs both, while another order may skip the far one, so only the final
                // distance has to agree.
                a.shorten = b.shorten = true;
                a.origin = b.origin = o;
                a.direction = b.direction = d;
                float da = 400.0f, db = 400.0f;
                tested.raycast(m_scratch, RayLog::record, &a, PrunerRay{o, d}, da, mask);
                reference.raycast(m_scratch, RayLog::record, &b, PrunerRay{o, d}, db, mask);
                // Exact float equality is right here: both values come from slabEntry on the same
                // box, or are still 400 when nothing shortened the ray.
                ASSERT_EQ(da, db) << GetParam().name << " first hit, commit " << commit;
            }
            const Sphere sphere{o, radius(rng)};
            MinMaxBox box;
            box.setCentreExtents(o, Vector3{radius(rng), radius(rng), radius(rng)});
            Matrix3x3 rotation;
            Quaternion quat{unit(rng), unit(rng), unit(rng), unit(rng)};
            const float ql = std::sqrt(quat.x * quat.x + quat.y * quat.y + quat.z * quat.z + quat.w * quat.w);
            // The four random numbers are scaled to length 1 because only a unit quaternion gives
            // a pure rotation matrix.
            quat = Quaternion{quat.x / ql, quat.y / ql, quat.z / ql, quat.w / ql};
            rotation.fromQuaternion(quat);
            SweepBox obb;
            SweepBox::fromParts(obb, Vector3{radius(rng), radius(rng), radius(rng)}, &o, &rotation);
            const Capsule capsule{Segment{o, Vector3{o.x + d.x * 40, o.y + d.y * 40, o.z + d.z * 40}},
                                  radius(rng) / 3};
            // Runs one query on both pruners with fresh result lists. The ASSERT inside leaves
            // only this lambda, so after a mismatch the remaining queries of the round still run.
            auto same = [&](const char* what, auto run) {
                PrunerResults a, b;
                run(tested, a);
                run(reference, b);
                ASSERT_EQ(owners(a, false, nullptr), owners(b, false, nullptr))
                    << GetParam().name << " " << what << ", commit " << commit;
            };
            same("sphere",
                 [&](Pruner& p, PrunerResults& r) { p.overlapSphere(m_scratch, r, sphere, false, mask); });
            same("box", [&](Pruner& p, PrunerResults& r) { p.overlapAabb(m_scratch, r, box, false, mask); });
            same("oriented box",
                 [&](Pruner& p, PrunerResults& r) { p.overlapOrientedBox(m_scratch, r, obb, false, mask); });
            same("capsule",
                 [&](Pruner& p, PrunerResults& r) { p.overlapCapsule(m_scratch, r, capsule, false, mask); });
            // A view-like cull: five planes around a random direction.
            Plane planes[5];
            Vector3 side0, side1;
            // This vector is perpendicular to d, since -d.y * d.x + d.x * d.y is 0. It shrinks to
            // almost nothing when d points along z and could not be normalised then, so a second
            // perpendicular in the yz plane takes over.
            side0.set(-d.y, d.x, 0.0f);
            if (side0.lengthSquared() < 1e-6f)
                side0.set(0, -d.z, d.y);
            side0.normalize();
            // Completes the frame with a direction perpendicular to both. Its sign does not
            // matter, because the planes use side1 and its negative alike.
            d.crossInto(side1, side0);
            const float spread = 0.6f;
            // The normals point outwards. The first plane bounds the view from behind, and the
            // other four lean by spread, so that 10 units ahead of the origin the view reaches 6
            // units to each side.
            const Vector3 n[5] = {
                Vector3{-d.x, -d.y, -d.z},
                Vector3{side0.x - d.x * spread, side0.y - d.y * spread, side0.z - d.z * spread},
                Vector3{-side0.x - d.x * spread, -side0.y - d.y * spread, -side0.z - d.z * spread},
                Vector3{side1.x - d.x * spread, side1.y - d.y * spread, side1.z - d.z * spread},
                Vector3{-side1.x - d.x * spread, -side1.y - d.y * spread, -side1.z - d.z * spread}};
            for (int k = 0; k < 5; ++k) {
                Vector3 nk = n[k];
                nk.normalize();
                // With this offset each plane passes through o.
                planes[k].set(nk, -nk.dot(o));
            }
            // Moves the back plane five units behind the origin, against the view direction.
            planes[0].d -= 5.0f;
            PrunerResults a, b;
            // The cull lets every group through and asks for tags, so the round checks both which
            // objects survive and which of them are marked as crossing a plane.
            tested.cull(m_scratch, a, planes, 5, kCullTagIntersecting, all);
            reference.cull(m_scratch, b, planes, 5, kCullTagIntersecting, all);
            std::set<uintptr_t> ta, tb;
            ASSERT_EQ(owners(a, true, &ta), owners(b, true, &tb))
                << GetParam().name << " cull, commit " << commit;
            ASSERT_EQ(ta, tb) << GetParam().name << " cull tags, commit " << commit;
        }
    }

    // Shared by both pruners and all queries of a test, and released at its end before the reports
    // are checked.
    QueryScratch m_scratch;
};

// Both pruners get the same changes in the same order, and are compared only after both have
// committed. Each round moves 200 picks and swaps 40 objects for new ones, so the population stays
// at 10,000 while its members change.
TEST_P(PrunerComparisonTest, TenThousandMovingObjectsGetTheBruteForceAnswersAfterEveryCommit) {
    Pruner* tested = GetParam().make();
    BruteForcePruner* reference = createPrunerIn<BruteForcePruner>(kBruteForcePrunerTag);
    ASSERT_NE(tested, nullptr);
    ASSERT_NE(reference, nullptr);
    PruningDescriptor descriptor;
    descriptor.worldMin.set(-256, -256, -256);
    descriptor.worldMax.set(256, 256, 256);
    descriptor.subdivisionLevel = 5;
    ASSERT_TRUE(tested->init(descriptor));
    // The fixed seed repeats the same sequence of draws on each run, so a failing commit can be
    // reproduced.
    std::mt19937 rng(2026);
    std::vector<std::unique_ptr<Entity>> entities;
    std::set<int32_t> rebuildStates;
    bool pendingSeen = false;
    // Entities are allocated one by one because the owner pointers and both pruners refer to
    // addresses inside them, which must stay put when the vector grows or its entries are moved.
    auto addEntity = [&]() {
        entities.push_back(std::make_unique<Entity>());
        Entity& e = *entities.back();
        e.box = randomShapeBounds(rng);
        const uint32_t group = 1u << (rng() % 4);
        for (PrunerObject* o : {&e.reference, &e.tested}) {
            o->owner = &e.box;
            o->partition = 1;
            o->groupMask = group;
        }
        ASSERT_TRUE(tested->add(e.tested));
        ASSERT_TRUE(reference->add(e.reference));
    };
    for (int i = 0; i < 10000; ++i)
        addEntity();
    for (int commit = 0; commit < 100; ++commit) {
        for (int m = 0; m < 200; ++m) { // moves
            Entity& e = *entities[rng() % entities.size()];
            e.box = randomShapeBounds(rng);
            // The box has just been rewritten, so both copies lose the flag that calls their
            // bounds current before update is called. A copy that kept it could be answered from
            // its old bounds.
            for (PrunerObject* o : {&e.reference, &e.tested})
                o->flags &= ~kPrunerObjectBoundsCurrent;
            tested->update(e.tested);
            reference->update(e.reference);
        }
        // Both pruners must let go of the entity before pop_back frees it. The last entry then
        // fills the gap: picking 3 of 10,000 moves entry 9,999 into slot 3. Picking the last entry
        // moves it onto itself and then drops it.
        for (int r = 0; r < 40 && !entities.empty(); ++r) { // removals
            const size_t pick = rng() % entities.size();
            tested->remove(entities[pick]->tested);
            reference->remove(entities[pick]->reference);
            entities[pick] = std::move(entities.back());
            entities.pop_back();
        }
        for (int a = 0; a < 40; ++a)
            addEntity();
        tested->commit();
        reference->commit();
        compareQueries(*tested, *reference, rng, commit);
        // The cast gives null for the other pruners. The state is read after the queries and
        // before the next commit, so each recorded state is one in which the answers were
        // compared.
        if (auto* dynamic = dynamic_cast<DynamicTreePruner*>(tested)) {
            rebuildStates.insert(dynamic->state());
            pendingSeen = pendingSeen || dynamic->pendingCount() != 0;
        }
        // Leaves the loop after a failed comparison but still runs the removal and destruction
        // below.
        if (HasFatalFailure())
            break;
    }
    if (dynamic_cast<DynamicTreePruner*>(tested) != nullptr) {
        // The answers were compared mid-rebuild as well as between rebuilds, with objects pending.
        EXPECT_EQ(rebuildStates, (std::set<int32_t>{0, 1, 2, 3}));
        EXPECT_TRUE(pendingSeen);
    }
    // The objects leave both pruners while the entities are still alive and before the pruners are
    // destroyed.
    for (auto& e : entities) {
        tested->remove(e->tested);
        reference->remove(e->reference);
    }
    destroyPruner(tested);
    destroyPruner(reference);
    m_scratch.release();
    EXPECT_TRUE(m_stream.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pruners, PrunerComparisonTest,
    testing::Values(
        PrunerCase{
            "static tree",
            [] { return static_cast<Pruner*>(createPrunerIn<StaticTreePruner>(kStaticTreePrunerTag)); }},
        PrunerCase{"quadtree",
                   [] { return static_cast<Pruner*>(createPrunerIn<QuadtreePruner>(kLooseTreePrunerTag)); }},
        PrunerCase{"octree",
                   [] { return static_cast<Pruner*>(createPrunerIn<OctreePruner>(kLooseTreePrunerTag)); }},
        PrunerCase{
            "dynamic tree",
            [] { return static_cast<Pruner*>(createPrunerIn<DynamicTreePruner>(kDynamicTreePrunerTag)); }}),
    [](const testing::TestParamInfo<PrunerCase>& info) {
        // Test names may hold only letters, digits and underscores, so "dynamic tree" becomes
        // "dynamic_tree".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// ---- the static tree's own rules ----

uint32_t countCalls(PrunerObject*, float*, void* user) {
    // The pair holds the number of calls so far and the answer to give from the second call on.
    // The first call answers 0, so a count of exactly 2 shows that the raycast obeyed the stop.
    auto* state = static_cast<std::pair<int, uint32_t>*>(user);
    ++state->first;
    return state->first >= 2 ? state->second : 0;
}

class StaticTreePrunerTest : public PrunerFixture {};

TEST_F(StaticTreePrunerTest, AChangeRebuildsOnceAndAnEmptyPoolHasNoTree) {
    auto* pruner = createPrunerIn<StaticTreePruner>(kStaticTreePrunerTag);
    QueryScratch scratch;
    PrunerResults out;
    MinMaxBox b;
    b.set(0, 0, 0, 1, 1, 1);
    TestObject& a = makeObject(b);
    ASSERT_TRUE(pruner->add(a.object));
    // Adding an object builds nothing; the first query below does.
    EXPECT_EQ(pruner->tree(), nullptr);
    EXPECT_TRUE(pruner->overlapAabb(scratch, out, b, false, 0xFFFFFFFFu));
    const BoxTree* built = pruner->tree();
    ASSERT_NE(built, nullptr);
    // Building the tree and answering the query read the object's bounds through the callback just
    // once.
    EXPECT_EQ(g_boundsCalls, 1);
    pruner->overlapAabb(scratch, out, b, false, 0xFFFFFFFFu);
    EXPECT_EQ(pruner->tree(), built); // no change: the same tree
    // The list was not cleared between the two queries, so the single object appears once from
    // each.
    EXPECT_EQ(out.size(), 2u);
    pruner->remove(a.object);
    // The tree goes with the last object at once, without waiting for a query or commit.
    EXPECT_EQ(pruner->tree(), nullptr);
    out.release();
    out.clear();
    Plane plane;
    plane.set(Vector3{1, 0, 0}, 0);
    // With no objects left, the cull answers false and adds nothing to the list.
    EXPECT_FALSE(pruner->cull(scratch, out, &plane, 1, 0, 0xFFFFFFFFu));
    EXPECT_EQ(out.size(), 0u);
    scratch.release();
    destroyPruner(pruner);
}

TEST_F(StaticTreePrunerTest, AFiniteRaycastAnswersZeroEvenWhenStoppedAndAnInfiniteOneStopsAtTheSecondObject) {
    auto* pruner = createPrunerIn<StaticTreePruner>(kStaticTreePrunerTag);
    QueryScratch scratch;
    for (int i = 0; i < 4; ++i) {
        MinMaxBox b;
        // The boxes span x 0 to 1, 3 to 4, 6 to 7 and 9 to 10. The ray runs through the middle of
        // all four, so only the callback's answer can end it at two.
        b.set(float(i) * 3, 0, 0, float(i) * 3 + 1, 1, 1);
        ASSERT_TRUE(pruner->add(makeObject(b).object));
    }
    const PrunerRay ray{Vector3{-1, 0.5f, 0.5f}, Vector3{1, 0, 0}};
    std::pair<int, uint32_t> state{0, kRaycastStop};
    float unbounded = kUnlimitedValue;
    EXPECT_EQ(pruner->raycast(scratch, countCalls, &state, ray, unbounded, 0xFFFFFFFFu), 1u);
    EXPECT_EQ(state.first, 2);
    state = {0, kRaycastStop};
    float finite = 100.0f;
    // The finite raycast stops at the second object too, as the count below shows, but its return
    // value does not tell the caller so.
    EXPECT_EQ(pruner->raycast(scratch, countCalls, &state, ray, finite, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(state.first, 2);
    for (auto& o : m_objects)
        pruner->remove(o->object);
    scratch.release();
    destroyPruner(pruner);
}

} // namespace
} // namespace vireo::physicssdk::prunertest

namespace vireo::physicssdk::prunertest {
namespace {

class DynamicTreePrunerTest : public PrunerFixture {
protected:
    // Objects still registered are removed before the pruner is destroyed, and before the base
    // TearDown. The check is needed because some tests remove objects themselves.
    void TearDown() override {
        for (auto& o : m_objects)
            if (o->object.isRegistered())
                m_pruner->remove(o->object);
        destroyPruner(m_pruner);
        m_out.release();
        m_scratch.release();
        PrunerFixture::TearDown();
    }
    TestObject& addAt(float x) {
        MinMaxBox b;
        b.set(x, 0, 0, x + 1, 1, 1);
        TestObject& o = makeObject(b);
        EXPECT_TRUE(m_pruner->add(o.object));
        return o;
    }
    // Clears the shared list first, since queries append to it.
    std::set<PrunerObject*> overlapping(const MinMaxBox& box) {
        m_out.clear();
        m_pruner->overlapAabb(m_scratch, m_out, box, false, 0xFFFFFFFFu);
        std::set<PrunerObject*> s;
        for (uint32_t i = 0; i < m_out.size(); ++i)
            s.insert(static_cast<PrunerObject*>(m_out.at(i)));
        return s;
    }
    DynamicTreePruner* m_pruner = createPrunerIn<DynamicTreePruner>(kDynamicTreePrunerTag);
    QueryScratch m_scratch;
    PrunerResults m_out;
};

TEST_F(DynamicTreePrunerTest, TheFirstCommitBuildsAtOnceAndLaterObjectsArePendingButFound) {
    TestObject& first = addAt(0);
    m_pruner->commit();
    ASSERT_NE(m_pruner->tree(), nullptr);
    EXPECT_GT(m_pruner->leafMapSize(), 0u);
    TestObject& later = addAt(0.5f);
    // The object arrived after the tree was built, so it waits in the pending list, and the query
    // below has to search both places.
    EXPECT_EQ(m_pruner->pendingCount(), 1u);
    MinMaxBox all;
    all.set(-10, -10, -10, 10, 10, 10);
    EXPECT_EQ(overlapping(all), (std::set<PrunerObject*>{&first.object, &later.object}));
}

TEST_F(DynamicTreePrunerTest, ARebuildTakesAboutAHundredBuildingCommitsAndLeavesOnlyNewerObjectsPending) {
    std::vector<TestObject*> objects;
    for (int i = 0; i < 2000; ++i)
        objects.push_back(&addAt(float(i) * 2));
    m_pruner->commit(); // the static build of the first tree
    // Added after the first tree exists, so it is pending and gives the following commits a reason
    // to rebuild.
    TestObject& extra = addAt(-5);
    int commits = 0;
    bool addedDuringRebuild = false;
    TestObject* late = nullptr;
    TestObject* removed = objects[10];
    do {
        m_pruner->commit();
        ++commits;
        // On the first building commit, one object is added that the snapshot cannot contain, and
        // one is removed that it does contain. The new tree must neither lose the first nor bring
        // back the second.
        if (!addedDuringRebuild && m_pruner->state() == kDynamicTreeBuilding) {
            late = &addAt(-9);
            m_pruner->remove(removed->object);
            addedDuringRebuild = true;
        }
    } while (m_pruner->state() != kDynamicTreeIdle && commits < 1000);
    // One commit each for the snapshot, the start and the installation, the rest building.
    const uint32_t building = m_pruner->stepCount();
    EXPECT_EQ(uint32_t(commits), building + 3);
    EXPECT_GE(building, 50u);
    EXPECT_LE(building, 150u);
    EXPECT_EQ(m_pruner->pendingCount(), 1u); // only the one added during the rebuild
    MinMaxBox around;
    // The range covers the sixteen boxes starting at x 0, 2, up to 30. The last only touches the
    // range at 30 and still counts. Without the removed one at 20, and with the two at -5 and -9,
    // 17 objects are expected.
    around.set(-10, -1, -1, 30, 2, 2);
    std::set<PrunerObject*> expected{&extra.object, &late->object};
    for (TestObject* o : objects)
        if (o != removed && o->box.minimum.x <= 30)
            expected.insert(&o->object);
    EXPECT_EQ(overlapping(around), expected);
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(DynamicTreePrunerTest, RemovingTheLastObjectReleasesBothTreesTheMapAndThePendingList) {
    TestObject& a = addAt(0);
    m_pruner->commit();
    // This object is pending beside the first tree, so the next two commits bring the pruner to a
    // state where both trees exist.
    TestObject& b = addAt(3);
    m_pruner->commit(); // snapshot
    m_pruner->commit(); // building starts
    ASSERT_NE(m_pruner->rebuildTree(), nullptr);
    m_pruner->remove(a.object);
    // Removing the last object in the middle of a rebuild drops the unfinished work and returns
    // the state to idle at once, with no commit needed.
    m_pruner->remove(b.object);
    EXPECT_EQ(m_pruner->tree(), nullptr);
    EXPECT_EQ(m_pruner->rebuildTree(), nullptr);
    EXPECT_EQ(m_pruner->leafMapSize(), 0u);
    EXPECT_EQ(m_pruner->pendingCount(), 0u);
    EXPECT_EQ(m_pruner->state(), kDynamicTreeIdle);
    TestObject& c = addAt(1); // the cycle starts again
    MinMaxBox all;
    all.set(-10, -10, -10, 10, 10, 10);
    // The new object is found before any commit, although no tree exists yet.
    EXPECT_EQ(overlapping(all), (std::set<PrunerObject*>{&c.object}));
}

} // namespace
} // namespace vireo::physicssdk::prunertest
