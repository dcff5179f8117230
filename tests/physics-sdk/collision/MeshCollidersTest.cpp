// Covers the five mesh colliders against a random 10,000-triangle mesh: with triangle tests on, each
// answer equals the set of triangles that a double-precision model of the shape computed here touches
// (leaving aside only triangles within rounding reach of the boundary), for the four node layouts, a model
// whose leaves name triangles directly and a model without a tree, with and without shape-to-world and
// model-to-world matrices; with triangle tests off the answer holds every touching triangle and counts no
// test. Also the touch caches of the box, sphere, capsule and axis-aligned box (the first coherent query
// equals a fresh query of the enlarged shape, an unchanged or contained shape is answered from the cache
// without a node test, a grown shape or another model runs a full query), the query flags left after a
// mesh query, and the failures: no model, no mesh, a cache without a result list.
#include "physics-sdk/collision/MeshColliders.h"
#include "ColliderReference.h"
#include "physics-sdk/collision/CapsuleBoundingBox.h"
#include "physics-sdk/foundation/MeshTreeTestSupport.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace vireo::physicssdk {
namespace {

using namespace collidertest;

// The last two values use the same sphere and capsule colliders as Sphere and Capsule, but with
// the bounds form of the triangle test switched on. The numeric values are added to the random
// seeds, so changing the order of the list changes the queries that each shape is tested with.
enum class QueryShape { Box, Sphere, Capsule, Aabb, Planes, SphereBounds, CapsuleBounds };

// The results also serve as the parameter names of the test suites, so they must be distinct and
// made of letters, digits and underscores, as GoogleTest requires.
const char* queryShapeName(QueryShape s) {
    switch (s) {
    case QueryShape::Box:
        return "box";
    case QueryShape::Sphere:
        return "sphere";
    case QueryShape::Capsule:
        return "capsule";
    case QueryShape::Aabb:
        return "aabb";
    case QueryShape::Planes:
        return "planes";
    case QueryShape::SphereBounds:
        return "sphere_bounds";
    default:
        return "capsule_bounds";
    }
}

// Triangles closer than this to the shape's boundary (in distance or separation) are not judged.
constexpr double kBoundaryReach = 2e-3;

struct NamedModel {
    std::string name;
    std::unique_ptr<MeshCollisionModel> model;
};

// The random mesh and every kind of model over it.
class MeshCollidersFixture : public MeshTreeFixture {
protected:
    // The order in which models are added matters: the cache tests take m_models[0], the full
    // unpacked layout, and m_models[1], the full packed one, by index. The agreement test picks
    // out the model without a tree by its name.
    void SetUp() override {
        MeshTreeFixture::SetUp();
        m_mesh = makeSoupMesh(10000, 0, 104);
        for (int lean = 0; lean < 2; ++lean) {
            for (int quantised = 0; quantised < 2; ++quantised) {
                TreeBuildSettings settings;
                settings.mesh = &m_mesh.view;
                settings.variantLean = static_cast<uint8_t>(lean);
                settings.variantQuantised = static_cast<uint8_t>(quantised);
                auto model = std::make_unique<MeshCollisionModel>();
                ASSERT_TRUE(model->build(settings));
                ASSERT_EQ(model->flags(),
                          (lean ? kModelTreeLean : 0u) | (quantised ? kModelTreeQuantised : 0u));
                // A second table means that leaf groups reach triangles through the order table,
                // which is the case these four layouts are here to cover.
                ASSERT_NE(model->secondTable(), nullptr);
                m_models.push_back(
                    {std::string(lean ? "lean" : "full") + (quantised ? "_packed" : ""), std::move(model)});
            }
        }
        TreeBuildSettings plain;
        plain.mesh = &m_mesh.view;
        plain.variantLean = 0;
        plain.variantQuantised = 0;
        // With one triangle per leaf there is no need for groups, and the null first table checked
        // below shows that the leaves name triangles directly.
        plain.leafLimit = 1;
        auto direct = std::make_unique<PlainMeshCollisionModel>();
        ASSERT_TRUE(direct->build(plain));
        ASSERT_EQ(direct->firstTable(), nullptr);
        m_models.push_back({"triangle_leaves", std::move(direct)});
        m_models.push_back({"no_tree", makeModelWithoutTree()});
    }

    // A one-leaf model has no tree; its stored form read back and bound to the big mesh gives a model of
    // 10,000 triangles without one.
    std::unique_ptr<MeshCollisionModel> makeModelWithoutTree() {
        // The small mesh dies when this function returns, so the source model cannot be used
        // itself. The model read back from its bytes keeps the no-tree state and is bound to
        // m_mesh, which has to be filled before this runs. The checks are EXPECT because
        // GoogleTest's ASSERT needs a function that returns void.
        TestMesh small = makeSoupMesh(1, 0, 7);
        MeshCollisionModel source;
        EXPECT_TRUE(source.buildForMesh(&small.view, false));
        EXPECT_NE(source.flags() & kModelNoTree, 0u);
        const std::vector<uint8_t> bytes = modelBytes(source, false);
        ByteReader reader(bytes);
        auto model = std::make_unique<MeshCollisionModel>();
        EXPECT_TRUE(model->readModel(reader.buffer));
        model->bindMesh(&m_mesh.view);
        return model;
    }

    // Declared before the models so that it is destroyed after them: they hold pointers to its
    // view.
    TestMesh m_mesh;
    std::vector<NamedModel> m_models;
};

// One random query, in world space for the reference and in the colliders' own terms.
struct ShapeQuery {
    // The shape says which of the members below is in use; the others keep their defaults. The
    // helpers that enlarge, move or grow a query change all four solid shapes without looking at
    // it, which is harmless for the unused ones.
    QueryShape shape;
    OrientedBox box{};
    Sphere sphere{};
    Capsule capsule{};
    AabbQueryBox aabb{};
    std::vector<Plane> planes;
    bool withMatrices = false;
    ColumnMatrix4x4 shapeToWorld{};
    ColumnMatrix4x4 modelToWorld{};
};

Vector3 randomPoint(std::mt19937& rng, float reach) {
    std::uniform_real_distribution<float> place(-reach, reach);
    // Braces evaluate their elements from left to right, so x, y and z take the random numbers in
    // that order with every compiler.
    return Vector3{place(rng), place(rng), place(rng)};
}

ShapeQuery makeQuery(QueryShape shape, std::mt19937& rng, bool withMatrices) {
    std::uniform_real_distribution<float> size(0.4f, 3.0f);
    ShapeQuery q;
    q.shape = shape;
    // The axis-aligned query takes no matrices, so its reference must not apply any either;
    // otherwise the two would describe different placements.
    q.withMatrices = withMatrices && shape != QueryShape::Aabb;
    // Both frames are drawn even when they will not be used, so the same random numbers are
    // consumed before the shape with or without matrices.
    const DFrame model = randomFrame(rng, 5.0f);
    const DFrame placement = randomFrame(rng, 5.0f);
    q.modelToWorld = model.matrix();
    q.shapeToWorld = placement.matrix();
    switch (shape) {
    case QueryShape::Box:
        q.box.set(randomPoint(rng, 10.0f), Vector3{size(rng), size(rng), size(rng)}, randomRotation(rng));
        break;
    case QueryShape::Sphere:
    case QueryShape::SphereBounds:
        q.sphere = Sphere{randomPoint(rng, 10.0f), size(rng)};
        break;
    case QueryShape::Capsule:
    case QueryShape::CapsuleBounds: {
        const Vector3 a = randomPoint(rng, 10.0f);
        const Vector3 d = randomPoint(rng, 3.0f);
        q.capsule = Capsule{Segment{a, Vector3{a.x + d.x, a.y + d.y, a.z + d.z}}, size(rng) * 0.5f};
        break;
    }
    case QueryShape::Aabb:
        q.aabb = AabbQueryBox{randomPoint(rng, 10.0f), Vector3{size(rng), size(rng), size(rng)}};
        break;
    case QueryShape::Planes: {
        // The faces of a random box (outward normals) and up to three further random planes; sometimes none.
        std::uniform_int_distribution<int> extra(0, 3);
        const Vector3 c = randomPoint(rng, 8.0f);
        const Matrix3x3 r = randomRotation(rng);
        // One query in four has no planes at all, which covers the case where every triangle
        // counts as touched. The number of further planes is drawn afresh below, so there are at
        // most 6 + 3 = 9.
        if (extra(rng) != 0) {
            for (int i = 0; i < 3; ++i) {
                const Vector3 n{r.at(i, 0), r.at(i, 1), r.at(i, 2)};
                const float e = size(rng) * 1.5f;
                // Negative values of n.p + d are inside. With n = (1, 0, 0), c.x = 2 and e = 1 the
                // pair becomes x - 3 and -x + 1, which leaves the slab from 1 to 3 around c.
                q.planes.push_back(Plane{n, -(n.dot(c) + e)});
                q.planes.push_back(Plane{Vector3{-n.x, -n.y, -n.z}, n.dot(c) - e});
            }
            for (int k = extra(rng); k > 0; --k) {
                Vector3 n = randomPoint(rng, 1.0f);
                // Unit length makes the plane values true distances, which is what the boundary
                // reach is measured in. The offset then puts c between 0.4 and 3 inside the new
                // plane.
                n.normalize();
                q.planes.push_back(Plane{n, -n.dot(c) - size(rng)});
            }
        }
        break;
    }
    }
    return q;
}

// The shape's signed margin to a world-space triangle: negative when it touches with room to spare.
class WorldReference {
public:
    explicit WorldReference(const ShapeQuery& q) : m_query(q) {
        const DFrame identity;
        // The matrices are read back from their float form, so the reference and the colliders
        // start from the same rounded numbers. The query is kept by reference and has to outlive
        // this object.
        m_model = q.withMatrices ? DFrame::fromMatrix(q.modelToWorld) : identity;
        const DFrame place = q.withMatrices ? DFrame::fromMatrix(q.shapeToWorld) : identity;
        switch (q.shape) {
        case QueryShape::Box:
            m_centre = place.apply(DVec(q.box.centre));
            for (int i = 0; i < 3; ++i)
                m_axes[i] = place.rotate(
                    DVec(q.box.rotation.at(i, 0), q.box.rotation.at(i, 1), q.box.rotation.at(i, 2)));
            m_extents = DVec(q.box.extents);
            break;
        case QueryShape::Sphere:
            m_centre = place.apply(DVec(q.sphere.centre));
            break;
        case QueryShape::SphereBounds:
            // The collider's bounding box of a sphere is aligned with the model's axes, so in
            // world space its axes are the columns of the model frame. The shape's own rotation
            // has no influence on it.
            m_centre = place.apply(DVec(q.sphere.centre));
            for (int i = 0; i < 3; ++i)
                m_axes[i] = m_model.column[i];
            m_extents = DVec(q.sphere.radius, q.sphere.radius, q.sphere.radius);
            break;
        case QueryShape::Capsule:
            m_first = place.apply(DVec(q.capsule.segment.first));
            m_second = place.apply(DVec(q.capsule.segment.second));
            break;
        case QueryShape::CapsuleBounds:
            setCapsuleBounds(place);
            break;
        case QueryShape::Aabb:
            m_centre = DVec(q.aabb.centre);
            m_axes[0] = DVec(1, 0, 0);
            m_axes[1] = DVec(0, 1, 0);
            m_axes[2] = DVec(0, 0, 1);
            m_extents = DVec(q.aabb.extents);
            break;
        // Nothing to prepare: the planes are already in world space, and the triangles are brought
        // there before margin is called.
        case QueryShape::Planes:
            break;
        }
    }

    const DFrame& modelFrame() const { return m_model; }

    double margin(const DVec* tri) const {
        switch (m_query.shape) {
        case QueryShape::Box:
        case QueryShape::SphereBounds:
        case QueryShape::CapsuleBounds:
        case QueryShape::Aabb:
            return triangleBoxMargin(tri, m_centre, m_axes, m_extents);
        case QueryShape::Sphere:
            return pointTriangleDistance(m_centre, tri) - m_query.sphere.radius;
        case QueryShape::Capsule: {
            // Far triangles are told apart by their bounding sphere before the exact distance.
            const DVec centroid = (tri[0] + tri[1] + tri[2]) * (1.0 / 3.0);
            // No point of the triangle is further from the centroid than the spread, so the
            // centroid's distance less the spread is a lower bound. At distance 5 with spread 1
            // and radius 1.5, the bound 4 exceeds 1.6 and the result is 2.5, enough to call the
            // triangle untouched without three golden-section searches. The 0.1 keeps close cases
            // on the exact path.
            const double spread =
                std::max({length(tri[0] - centroid), length(tri[1] - centroid), length(tri[2] - centroid)});
            const double lowerBound = pointSegmentDistance(centroid, m_first, m_second) - spread;
            if (lowerBound > m_query.capsule.radius + 0.1) {
                return lowerBound - m_query.capsule.radius;
            }
            return segmentTriangleDistance(m_first, m_second, tri) - m_query.capsule.radius;
        }
        case QueryShape::Planes:
            return planesMargin(tri);
        }
        return 0;
    }

private:
    // The capsule's bounding box in model space: along the segment, its second axis perpendicular by the
    // rule of the capsule bounding box (the largest of x and y against z).
    void setCapsuleBounds(const DFrame& place) {
        // The box has to be built in model space because the choice of its second axis depends on
        // the coordinates: the same capsule seen from another frame may get a box rolled about its
        // segment. The end points must differ, since the direction is divided by their distance.
        const DVec a = place.apply(DVec(m_query.capsule.segment.first));
        const DVec b = place.apply(DVec(m_query.capsule.segment.second));
        const double r = m_query.capsule.radius;
        const DVec localA = toModel(a), localB = toModel(b);
        const DVec d = localB - localA;
        const DVec u = d * (1.0 / length(d));
        DVec v;
        const bool useY = std::fabs(u.x) < std::fabs(u.y);
        // Each choice of v has a zero dot product with u and contains the largest component of u,
        // so it cannot vanish. For u = (0, 0, 1) the test 0 >= 1 fails, v becomes (1, 0, 0) and w
        // = (0, 1, 0).
        if ((useY ? std::fabs(u.y) : std::fabs(u.x)) >= std::fabs(u.z)) {
            v = useY ? DVec(0, -u.z, u.y) : DVec(-u.y, u.x, 0);
        } else {
            v = DVec(u.z, 0, -u.x);
        }
        v = v * (1.0 / length(v));
        const DVec w = cross(u, v);
        const DVec localAxes[3] = {u, v, w};
        m_centre = m_model.apply((localA + localB) * 0.5);
        for (int i = 0; i < 3; ++i)
            m_axes[i] = m_model.rotate(localAxes[i]);
        // The radius is added to the half length along the segment so that the box also covers the
        // round caps. A segment of length 4 with radius 0.5 gives (2.5, 0.5, 0.5).
        m_extents = DVec(length(d) * 0.5 + r, r, r);
    }
    DVec toModel(const DVec& p) const {
        // This inverts the rigid frame by removing the translation and then projecting on the
        // columns. It holds because the columns are orthonormal; a frame with scale would need a
        // real inverse.
        const DVec o = p - m_model.translation;
        return DVec(dot(o, m_model.column[0]), dot(o, m_model.column[1]), dot(o, m_model.column[2]));
    }
    // Positive when some plane has every corner outside; the deciding distance otherwise.
    double planesMargin(const DVec* tri) const {
        // A list of 32 planes or more is treated like an empty one, and then each triangle is
        // touched with a margin of -1, well clear of the boundary reach. The generated queries
        // stay far below that limit.
        const size_t active = m_query.planes.size() >= 32 ? 0 : m_query.planes.size();
        double margin = -1e300;
        for (size_t i = 0; i < active; ++i) {
            const Plane& p = m_query.planes[i];
            const DVec n(p.normal);
            // The least corner value is positive when the whole triangle lies outside this plane,
            // and one such plane is enough to separate it, hence the largest over the planes. A
            // triangle outside the volume that no single plane separates still counts as touched.
            double nearest = 1e300;
            for (int k = 0; k < 3; ++k)
                nearest = std::min(nearest, dot(n, tri[k]) + p.d);
            margin = std::max(margin, nearest);
        }
        return active == 0 ? -1.0 : margin;
    }

    const ShapeQuery& m_query;
    DFrame m_model;
    DVec m_centre, m_axes[3], m_extents, m_first, m_second;
};

struct ExpectedSet {
    std::set<uint32_t> sure;      // touched with room to spare
    std::set<uint32_t> undecided; // within rounding reach of the boundary
};

ExpectedSet bruteForce(const TestMesh& mesh, const ShapeQuery& q) {
    const WorldReference reference(q);
    ExpectedSet out;
    for (uint32_t t = 0; t < mesh.view.triangleCount; ++t) {
        DVec tri[3];
        for (int k = 0; k < 3; ++k)
            tri[k] = reference.modelFrame().apply(DVec(mesh.vertices[mesh.triangles[3 * t + k]]));
        const double margin = reference.margin(tri);
        // A margin of -0.003 makes the triangle required and 0.003 makes it forbidden, while
        // -0.0015 is undecided and accepted either way. Both limits themselves fall on the
        // undecided side.
        if (margin < -kBoundaryReach) {
            out.sure.insert(t);
        } else if (margin <= kBoundaryReach) {
            out.undecided.insert(t);
        }
    }
    return out;
}

// The colliders of every shape and one cache each over one caller list.
struct ColliderSet {
    BoxMeshCollider box;
    SphereMeshCollider sphere;
    CapsuleMeshCollider capsule;
    AabbMeshCollider aabb;
    PlanesMeshCollider planes;
    GrowableArray list;
    BoxTouchCache boxCache;
    SphereTouchCache sphereCache;
    CapsuleTouchCache capsuleCache;
    AabbTouchCache aabbCache;
    PlanesTouchCache planesCache;

    ColliderSet() {
        // The five caches point at this object's own list, so the set must not be copied or moved.
        // As they share it, each query replaces the last answer, whichever shape gave it, and run
        // hands out a copy.
        boxCache.resultList = sphereCache.resultList = capsuleCache.resultList = &list;
        aabbCache.resultList = planesCache.resultList = &list;
    }

    VolumeCollider& collider(QueryShape shape) {
        switch (shape) {
        case QueryShape::Box:
            return box;
        case QueryShape::Sphere:
        case QueryShape::SphereBounds:
            return sphere;
        case QueryShape::Capsule:
        case QueryShape::CapsuleBounds:
            return capsule;
        case QueryShape::Aabb:
            return aabb;
        default:
            return planes;
        }
    }

    // Runs the query with triangle tests on or off; the answer as the list's contents.
    bool run(const ShapeQuery& q, const MeshCollisionModel* model, bool tested, std::vector<uint32_t>& out) {
        VolumeCollider& c = collider(q.shape);
        // This has to be set on each run, because a mesh query leaves the collider with its
        // triangle tests switched off.
        c.setPrimitiveTests(tested);
        // One collider serves both the exact and the bounds form of a shape, so the setting is
        // written for both. Setting it just for the bounds shapes would leak into the next exact
        // query.
        const bool bounds = q.shape == QueryShape::SphereBounds || q.shape == QueryShape::CapsuleBounds;
        const ColumnMatrix4x4* shapeMatrix = q.withMatrices ? &q.shapeToWorld : nullptr;
        const ColumnMatrix4x4* modelMatrix = q.withMatrices ? &q.modelToWorld : nullptr;
        bool ran = false;
        switch (q.shape) {
        case QueryShape::Box:
            ran = box.collide(boxCache, q.box, model, shapeMatrix, modelMatrix);
            break;
        case QueryShape::Sphere:
        case QueryShape::SphereBounds:
            sphere.setBoundsPrimitiveTests(bounds);
            ran = sphere.collide(sphereCache, q.sphere, model, shapeMatrix, modelMatrix);
            break;
        case QueryShape::Capsule:
        case QueryShape::CapsuleBounds:
            capsule.setBoundsPrimitiveTests(bounds);
            ran = capsule.collide(capsuleCache, q.capsule, model, shapeMatrix, modelMatrix);
            break;
        case QueryShape::Aabb:
            ran = aabb.collide(aabbCache, q.aabb, model);
            break;
        case QueryShape::Planes:
            ran = planes.collide(planesCache, q.planes.data(), static_cast<uint32_t>(q.planes.size()), model,
                                 modelMatrix);
            break;
        }
        // The list is copied whether or not the query ran, so callers have to look at the returned
        // value before they trust the answer.
        out.assign(list.data, list.data + list.count);
        return ran;
    }
};

class MeshColliderAgreementTest : public MeshCollidersFixture,
                                  public testing::WithParamInterface<QueryShape> {};

TEST_P(MeshColliderAgreementTest, EveryModelAnswersTheTrianglesTheShapeTouches) {
    const QueryShape shape = GetParam();
    std::mt19937 rng(1000 + static_cast<uint32_t>(shape));
    // The same colliders and caches serve all 24 queries on six models, so state left over from
    // one query or model would show up as a wrong answer in a later one.
    ColliderSet colliders;
    uint32_t touchedTotal = 0;
    for (int i = 0; i < 24; ++i) {
        const ShapeQuery q = makeQuery(shape, rng, (i & 1) != 0);
        // With bounds tests the leaf-group pass answers at least the shape's triangles and at most its
        // bounding box's; the pass without a tree always tests the exact shape.
        ShapeQuery exactQuery = q;
        if (shape == QueryShape::SphereBounds || shape == QueryShape::CapsuleBounds) {
            exactQuery.shape = shape == QueryShape::SphereBounds ? QueryShape::Sphere : QueryShape::Capsule;
        }
        // The lower bound comes from the exact shape and the upper bound from the bounding box
        // where bounds tests are on. For the other shapes both are the same set, and the costly
        // second pass over the mesh is saved.
        const ExpectedSet expected = bruteForce(m_mesh, exactQuery);
        const ExpectedSet bounds = exactQuery.shape == shape ? expected : bruteForce(m_mesh, q);
        touchedTotal += static_cast<uint32_t>(expected.sure.size());
        for (const NamedModel& named : m_models) {
            SCOPED_TRACE(named.name + " query " + std::to_string(i));
            std::vector<uint32_t> answer;
            ASSERT_TRUE(colliders.run(q, named.model.get(), true, answer));
            const std::set<uint32_t> found(answer.begin(), answer.end());
            EXPECT_EQ(found.size(), answer.size()) << "a triangle reported twice";
            for (uint32_t t : expected.sure) {
                EXPECT_EQ(found.count(t), 1u) << "missed triangle " << t;
            }
            // Without a tree even the bounds shapes are held to the exact answer, so their upper
            // bound is the tighter set.
            const ExpectedSet& limit = named.name == "no_tree" ? expected : bounds;
            for (uint32_t t : found) {
                EXPECT_TRUE(limit.sure.count(t) != 0 || limit.undecided.count(t) != 0)
                    << "reported triangle " << t << " that the shape does not touch";
            }
            VolumeCollider& c = colliders.collider(shape);
            EXPECT_EQ(c.hasContact(), !answer.empty());
            EXPECT_NE(c.flags() & kQueryNoPrimitiveTests, 0u);
            // With no nodes to cull by, the test count must equal the mesh's triangle count: none
            // is skipped and none is tested twice.
            if (named.name == "no_tree") {
                EXPECT_EQ(c.nodeTestCount(), 0u);
                EXPECT_EQ(c.primitiveTestCount(), m_mesh.view.triangleCount);
            }

            std::vector<uint32_t> untested;
            // Turning the triangle tests off can only add triangles whose node was touched.
            // Everything found before must still be there, but extra triangles are no error, so
            // there is no upper check.
            ASSERT_TRUE(colliders.run(q, named.model.get(), false, untested));
            EXPECT_EQ(c.primitiveTestCount(), 0u);
            const std::set<uint32_t> all(untested.begin(), untested.end());
            for (uint32_t t : found) {
                EXPECT_EQ(all.count(t), 1u) << "untested query lost triangle " << t;
            }
        }
    }
    // If all the queries missed the mesh, the loops above would pass without having checked
    // anything. More than one sure triangle per query on average rules that out.
    EXPECT_GT(touchedTotal, 24u) << "the queries should touch something";
}

INSTANTIATE_TEST_SUITE_P(Shapes, MeshColliderAgreementTest,
                         testing::Values(QueryShape::Box, QueryShape::Sphere, QueryShape::Capsule,
                                         QueryShape::Aabb, QueryShape::Planes, QueryShape::SphereBounds,
                                         QueryShape::CapsuleBounds),
                         [](const testing::TestParamInfo<QueryShape>& info) {
                             return std::string(queryShapeName(info.param));
                         });

// ---- touch caches ----

// The enlarged form of a query shape: box and axis-aligned box half extents times 2, sphere and capsule
// radii times 2 (their caches scale the squared radius by 4, so both sides compute the same floats).
ShapeQuery enlargedQuery(const ShapeQuery& q) {
    ShapeQuery out = q;
    out.box.extents.scaleInPlace(2.0f);
    out.aabb.extents.scaleInPlace(2.0f);
    out.sphere.radius *= 2.0f;
    out.capsule.radius *= 2.0f;
    return out;
}

void setCoherence(ColliderSet& colliders, bool on) {
    // The planes collider is left out because the cache tests do not cover it. The factors differ
    // because box caches scale half extents and round ones the squared radius: a radius of 1.5
    // gives 2.25 * 4 = 9, the square of 3.
    for (QueryShape s : {QueryShape::Box, QueryShape::Sphere, QueryShape::Capsule, QueryShape::Aabb}) {
        colliders.collider(s).setTemporalCoherence(on);
    }
    colliders.boxCache.enlargement = 2.0f;
    colliders.aabbCache.enlargement = 2.0f;
    colliders.sphereCache.enlargement = 4.0f;
    colliders.capsuleCache.enlargement = 4.0f;
}

// The query moved by a tenth of its size: inside the enlarged shape.
ShapeQuery nudgedQuery(const ShapeQuery& q) {
    ShapeQuery out = q;
    // The move is at most 0.1 * 3 = 0.3, while doubling adds at least the smallest half extent,
    // 0.4, on each side. So the moved box stays inside the enlarged one even when its axes are
    // turned against x.
    out.box.centre.x += 0.1f * q.box.extents.x;
    out.aabb.centre.y += 0.1f * q.aabb.extents.y;
    out.sphere.centre.z += 0.1f * q.sphere.radius;
    // Both end points move by the same amount, so the segment keeps its length and direction and
    // just its place changes.
    out.capsule.segment.first.x += 0.1f * q.capsule.radius;
    out.capsule.segment.second.x += 0.1f * q.capsule.radius;
    return out;
}

ShapeQuery grownQuery(const ShapeQuery& q) {
    ShapeQuery out = q;
    // A factor of 3 exceeds the enlargement of 2, so no cached shape can contain the result. The
    // full query that follows stores the grown shape enlarged again, at 6 times the first size.
    out.box.extents.scaleInPlace(3.0f);
    out.aabb.extents.scaleInPlace(3.0f);
    out.sphere.radius *= 3.0f;
    out.capsule.radius *= 3.0f;
    return out;
}

class TouchCacheTest : public MeshCollidersFixture, public testing::WithParamInterface<QueryShape> {};

TEST_P(TouchCacheTest, CachedAnswersMatchFreshQueriesOfTheEnlargedShape) {
    const QueryShape shape = GetParam();
    std::mt19937 rng(77 + static_cast<uint32_t>(shape));
    const MeshCollisionModel* model = m_models[0].model.get();
    const MeshCollisionModel* other = m_models[1].model.get();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("query " + std::to_string(i));
        ShapeQuery q = makeQuery(shape, rng, (i & 1) != 0);
        // New sets for each query leave the caches empty, so the first coherent run has nothing to
        // answer from. The second set has coherence off and gives the answers to compare with.
        ColliderSet coherent;
        ColliderSet fresh;
        setCoherence(coherent, true);
        VolumeCollider& c = coherent.collider(shape);

        std::vector<uint32_t> first, expected;
        ASSERT_TRUE(coherent.run(q, model, true, first));
        EXPECT_EQ(c.flags() & kQueryFromCache, 0u);
        ASSERT_TRUE(fresh.run(enlargedQuery(q), model, true, expected));
        // Both sides walk the same model with the same enlarged shape, so even the order of the
        // triangles has to agree.
        EXPECT_EQ(first, expected) << "the first coherent query walks with the enlarged shape";

        std::vector<uint32_t> again;
        // The address of the list's storage is kept to show that a cached answer leaves the array
        // in place instead of building it again.
        const uint32_t* storage = coherent.list.data;
        ASSERT_TRUE(coherent.run(q, model, true, again));
        // An empty cached list stands too, but only a non-empty one is flagged.
        EXPECT_EQ((c.flags() & kQueryFromCache) != 0, !first.empty());
        EXPECT_EQ(c.hasContact(), !first.empty());
        EXPECT_EQ(c.nodeTestCount(), 0u);
        EXPECT_EQ(c.primitiveTestCount(), 0u);
        EXPECT_EQ(again, first);
        EXPECT_EQ(coherent.list.data, storage);

        std::vector<uint32_t> nudged, nudgedFresh;
        // The moved shape has to get the old answer unchanged, which may hold more than it
        // touches. The fresh query then shows that the old answer lacks nothing, so a cached
        // answer is a superset and not an exact result.
        ASSERT_TRUE(coherent.run(nudgedQuery(q), model, true, nudged));
        EXPECT_EQ(c.nodeTestCount(), 0u);
        EXPECT_EQ(nudged, first);
        ASSERT_TRUE(fresh.run(nudgedQuery(q), model, true, nudgedFresh));
        const std::set<uint32_t> cached(nudged.begin(), nudged.end());
        for (uint32_t t : nudgedFresh) {
            EXPECT_EQ(cached.count(t), 1u) << "the cached answer lost triangle " << t;
        }

        std::vector<uint32_t> grown, grownFresh;
        // No cached shape covers the grown one, so nodes have to be tested again, and the result
        // must match a fresh query at twice the grown size.
        ASSERT_TRUE(coherent.run(grownQuery(q), model, true, grown));
        EXPECT_EQ(c.flags() & kQueryFromCache, 0u);
        EXPECT_GT(c.nodeTestCount(), 0u);
        ASSERT_TRUE(fresh.run(enlargedQuery(grownQuery(q)), model, true, grownFresh));
        EXPECT_EQ(grown, grownFresh);

        std::vector<uint32_t> moved, movedFresh;
        // The shape is the one just stored, so it lies inside the cached one and would be answered
        // from the cache if the model were the same. The change of model is the sole reason for
        // the full run.
        ASSERT_TRUE(coherent.run(grownQuery(q), other, true, moved));
        EXPECT_EQ(c.flags() & kQueryFromCache, 0u);
        EXPECT_EQ(c.currentModel(), other);
        ASSERT_TRUE(fresh.run(enlargedQuery(grownQuery(q)), other, true, movedFresh));
        EXPECT_EQ(std::set<uint32_t>(moved.begin(), moved.end()),
                  std::set<uint32_t>(movedFresh.begin(), movedFresh.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TouchCacheTest,
                         testing::Values(QueryShape::Box, QueryShape::Sphere, QueryShape::Capsule,
                                         QueryShape::Aabb),
                         [](const testing::TestParamInfo<QueryShape>& info) {
                             return std::string(queryShapeName(info.param));
                         });

TEST_F(MeshCollidersFixture, AShapePastTheEnlargedOneRunsAFullQueryAndAShrunkOneIsAnsweredFromTheCache) {
    // Each shape's queries run back to back. The caches share one list, so a query of another
    // shape in between would overwrite the answer that the next cached query relies on.
    ColliderSet colliders;
    setCoherence(colliders, true);
    const MeshCollisionModel* model = m_models[0].model.get();
    std::vector<uint32_t> answer;
    // A sphere whose radius exceeds the enlarged radius runs a full query wherever its centre is.
    ShapeQuery sphere;
    sphere.shape = QueryShape::Sphere;
    sphere.sphere = Sphere{Vector3{0, 0, 0}, 1.0f};
    ASSERT_TRUE(colliders.run(sphere, model, true, answer));
    sphere.sphere.radius = 2.5f; // the enlarged radius is 2
    ASSERT_TRUE(colliders.run(sphere, model, true, answer));
    EXPECT_EQ(colliders.sphere.flags() & kQueryFromCache, 0u);
    // An axis-aligned box equal to the enlarged box is answered from the cache; one sticking out by a
    // little on one axis is not.
    ShapeQuery box;
    box.shape = QueryShape::Aabb;
    box.aabb = AabbQueryBox{Vector3{1, 2, 3}, Vector3{1, 1, 1}};
    ASSERT_TRUE(colliders.run(box, model, true, answer));
    // A cached answer without triangles is not flagged as coming from the cache, so the flag check
    // below needs a list that holds something.
    ASSERT_FALSE(answer.empty());
    box.aabb.extents.set(2, 2, 2);
    ASSERT_TRUE(colliders.run(box, model, true, answer));
    EXPECT_NE(colliders.aabb.flags() & kQueryFromCache, 0u);
    // The enlarged box ends at 3 + 2 = 5 in z, and this moves the query's face to about 5.00001.
    // The step is many times the float spacing there, so it is not rounded away, and it shows that
    // the containment test has no tolerance.
    box.aabb.centre.z += 1e-5f;
    ASSERT_TRUE(colliders.run(box, model, true, answer));
    EXPECT_EQ(colliders.aabb.flags() & kQueryFromCache, 0u);
    // A capsule with a larger radius than the enlarged one runs a full query.
    ShapeQuery capsule;
    capsule.shape = QueryShape::Capsule;
    capsule.capsule = Capsule{Segment{Vector3{0, 0, 0}, Vector3{2, 0, 0}}, 1.0f};
    ASSERT_TRUE(colliders.run(capsule, model, true, answer));
    capsule.capsule.radius = 2.1f;
    // The radius check is strict about small excesses as well: in squared terms, 2.1 * 2.1 = 4.41
    // against the stored 4.
    ASSERT_TRUE(colliders.run(capsule, model, true, answer));
    EXPECT_EQ(colliders.capsule.flags() & kQueryFromCache, 0u);
    // A box that only shrank is answered from the cache.
    ShapeQuery oriented;
    oriented.shape = QueryShape::Box;
    std::mt19937 rotations(5);
    oriented.box.set(Vector3{0, 1, 0}, Vector3{1, 2, 3}, randomRotation(rotations));
    ASSERT_TRUE(colliders.run(oriented, model, true, answer));
    // The rotation and centre stay as they were, so halving the extents leaves the box well inside
    // the cached one, whose half extents are (2, 4, 6).
    oriented.box.extents.set(0.5f, 1.0f, 1.5f);
    ASSERT_TRUE(colliders.run(oriented, model, true, answer));
    EXPECT_NE(colliders.box.flags() & kQueryFromCache, 0u);
}

// ---- flags and failures ----

TEST_F(MeshCollidersFixture, AMeshQueryLeavesItsTrianglesUntestedUntilTheCallerAsksAgain) {
    ColliderSet colliders;
    ShapeQuery q;
    q.shape = QueryShape::Sphere;
    q.sphere = Sphere{Vector3{0, 0, 0}, 3.0f};
    std::vector<uint32_t> tested;
    ASSERT_TRUE(colliders.run(q, m_models[0].model.get(), true, tested));
    ASSERT_GT(colliders.sphere.primitiveTestCount(), 0u);
    EXPECT_NE(colliders.sphere.flags() & kQueryNoPrimitiveTests, 0u);
    Sphere again = q.sphere;
    // The collider is called directly because run would switch the triangle tests on again. With
    // them off the second answer takes whole leaves, so it can hold as many triangles as the first
    // or more, but not fewer.
    ASSERT_TRUE(
        colliders.sphere.collide(colliders.sphereCache, again, m_models[0].model.get(), nullptr, nullptr));
    EXPECT_EQ(colliders.sphere.primitiveTestCount(), 0u);
    EXPECT_GE(colliders.list.count, tested.size());
}

TEST_F(MeshCollidersFixture, AQueryThatTouchesNothingRunsAndLeavesTheListEmpty) {
    ColliderSet colliders;
    ShapeQuery q;
    q.shape = QueryShape::Box;
    std::mt19937 rotations(3);
    q.box.set(Vector3{100, 100, 100}, Vector3{1, 1, 1}, randomRotation(rotations));
    // A left-over entry shows that the query clears the list itself. The box lies far from the
    // mesh, so a 42 in the first answer could come from nowhere else.
    colliders.list.pushBack(42);
    for (const NamedModel& named : m_models) {
        std::vector<uint32_t> answer;
        EXPECT_TRUE(colliders.run(q, named.model.get(), true, answer)) << named.name;
        EXPECT_TRUE(answer.empty()) << named.name;
        EXPECT_FALSE(colliders.box.hasContact()) << named.name;
    }
}

TEST_F(MeshCollidersFixture, QueriesWithoutAModelMeshOrResultListFail) {
    ColliderSet colliders;
    MeshCollisionModel empty;
    for (QueryShape shape :
         {QueryShape::Box, QueryShape::Sphere, QueryShape::Capsule, QueryShape::Aabb, QueryShape::Planes}) {
        SCOPED_TRACE(queryShapeName(shape));
        std::mt19937 rng(9);
        const ShapeQuery q = makeQuery(shape, rng, false);
        std::vector<uint32_t> answer;
        // A missing model and a model without a mesh both fail without a report, unlike a missing
        // result list. The second still becomes the current model, so currentModel() after a
        // failed query does not show that the model was usable.
        EXPECT_FALSE(colliders.run(q, nullptr, true, answer));
        EXPECT_FALSE(colliders.run(q, &empty, true, answer));
        EXPECT_EQ(colliders.collider(shape).currentModel(), &empty);
        EXPECT_TRUE(m_stream.reports.empty());
    }
    // A separate set is used so that the caches above keep their list. No report has been made up
    // to here, so the count of 3 at the end belongs to the box, sphere and planes calls alone, one
    // each.
    ColliderSet unlisted;
    unlisted.boxCache.resultList = unlisted.sphereCache.resultList = unlisted.capsuleCache.resultList =
        nullptr;
    unlisted.aabbCache.resultList = unlisted.planesCache.resultList = nullptr;
    std::mt19937 rng(10);
    EXPECT_FALSE(unlisted.box.collide(unlisted.boxCache, makeQuery(QueryShape::Box, rng, false).box,
                                      m_models[0].model.get(), nullptr, nullptr));
    EXPECT_FALSE(unlisted.sphere.collide(unlisted.sphereCache, Sphere{Vector3{0, 0, 0}, 1},
                                         m_models[0].model.get(), nullptr, nullptr));
    const Plane plane{Vector3{1, 0, 0}, 0};
    EXPECT_FALSE(unlisted.planes.collide(unlisted.planesCache, &plane, 1, m_models[0].model.get(), nullptr));
    ASSERT_EQ(m_stream.reports.size(), 3u);
    for (const auto& report : m_stream.reports) {
        EXPECT_EQ(report.code, kPhysicsErrorInvalidOperation);
    }
}

} // namespace
} // namespace vireo::physicssdk
