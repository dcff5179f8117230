// The edge and polygon colliders: polygon paths decompose into convex fixtures of at most 8 corners that
// cover exactly the paths' region under the odd winding rule (areas summed, grid points tested against the
// paths), share body, material and trigger flag, drop bad paths and sliver pieces, and come from the
// primitive and the sprite outline; edge chains drop near-duplicate points, refuse what collapses, keep
// their points when given too few, and stop bodies on one side only.

#include "PlanarTestWorld.h"

#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "support/TextureTestWorld.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ComponentRules.h"
#include "world/components/ObjectDestruction.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {
namespace {

using ShapesTestPath = std::vector<Vector2>;

// Even-odd membership over all paths (a ray to the right, counting crossings).
bool shapesTestInsidePaths(const std::vector<ShapesTestPath>& paths, const Vector2& p) {
    // The flag is carried across all paths, which is what makes an inner path a hole. With squares
    // of half-width 2 and 1, the point (0, 0) crosses x = 1 and x = 2 and ends outside, while
    // (1.5, 0) crosses only x = 2 and ends inside.
    bool inside = false;
    for (const ShapesTestPath& path : paths) {
        // Starting j at the last point includes the closing edge. For an empty path j wraps round,
        // but the loop body never runs.
        for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
            const Vector2& a = path[i];
            const Vector2& b = path[j];
            // The strict comparison on both ends counts a corner at p's height once, not twice. It
            // also skips horizontal edges, so the division never sees b.y equal to a.y.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

float shapesTestPolygonArea(const b2PolygonShape& shape) {
    // The sign is kept on purpose. Box2D polygons run counter-clockwise and give positive areas,
    // so a reversed piece would subtract from the sum and fail the area check.
    float area = 0.0f;
    for (int32 i = 0; i < shape.m_count; ++i) {
        const b2Vec2& a = shape.m_vertices[i];
        const b2Vec2& b = shape.m_vertices[(i + 1) % shape.m_count];
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return area;
}

ShapesTestPath shapesTestRectangle(float x0, float y0, float x1, float y1) {
    // Counter-clockwise as long as x0 < x1 and y0 < y1.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

ShapesTestPath shapesTestStar() {
    ShapesTestPath star;
    for (int k = 0; k < 10; ++k) {
        // Ten corners, 36 degrees apart, alternate between radius 2 and 0.8. The five inner ones
        // are concave, so no single convex piece can cover the star.
        const float radius = k % 2 == 0 ? 2.0f : 0.8f;
        const float a = static_cast<float>(k) * 0.6283185f;
        star.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return star;
}

ShapesTestPath shapesTestRegular(int sides, float radius) {
    ShapesTestPath ring;
    for (int k = 0; k < sides; ++k) {
        // Corner k sits k / sides of a turn round from (radius, 0); with 20 sides that is 18
        // degrees a step.
        const float a = static_cast<float>(k) * 6.2831853f / static_cast<float>(sides);
        ring.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return ring;
}

float shapesTestShoelace(const ShapesTestPath& path) {
    float area = 0.0f;
    for (size_t i = 0; i < path.size(); ++i) {
        const Vector2& a = path[i];
        const Vector2& b = path[(i + 1) % path.size()];
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    // The absolute value makes either winding acceptable. The result matches the odd winding
    // region only for a path that does not cross itself, which holds for the star and the regular
    // ring.
    return std::fabs(area);
}

struct DecompositionCase {
    const char* name;
    std::vector<ShapesTestPath> paths;
    float area;
    // A lower bound, since how the region is cut is left open. For the twenty-gon it follows from
    // the corner limit: cutting along diagonals, the pieces' corner counts less two add up to 18,
    // and a piece of 8 corners supplies 6, so three are needed.
    size_t minPieces;
};

void shapesTestSetPaths(PlanarPolygonCollider& collider, const std::vector<ShapesTestPath>& paths) {
    PolygonPathList& list = collider.editPaths();
    // The list is sized first so that setPath has a slot for each index; paths left from an
    // earlier call do not survive beyond the new count.
    list.setPathCount(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        PolygonPathList::Path path(kMemLabelPolygonPaths);
        for (const Vector2& p : paths[i]) {
            path.pushBack(p);
        }
        list.setPath(i, path);
    }
    // Building waits until every path is in place, because a path's effect depends on the others:
    // a hole is only a hole together with its surround.
    collider.rebuild();
}

// Sprite fitting needs textures, so this fixture puts a recording graphics device underneath the
// physics world for all of its tests.
class PlanarShapesTest : public PlanarTestWorld {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        // The device is in place before the world is set up, and TearDown goes in reverse: the
        // world first, then texture state, then the device. Objects destroyed with the world
        // therefore still have a device.
        setGraphicsDevice(VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice));
        PlanarTestWorld::SetUp();
    }
    void TearDown() override {
        PlanarTestWorld::TearDown();
        resetTextureProcessState();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }
    static std::vector<const b2ChainShape*> chainsOf(const PlanarColliderBase& collider) {
        std::vector<const b2ChainShape*> chains;
        for (const b2Fixture* fixture : collider.getFixtures()) {
            // The cast is unchecked, so pass only colliders whose fixtures are chains. The shapes
            // belong to the fixtures and die with them on a rebuild, which is why the tests call
            // this again after each change.
            chains.push_back(static_cast<const b2ChainShape*>(fixture->GetShape()));
        }
        return chains;
    }
};

TEST_F(PlanarShapesTest, PolygonPathsDecomposeIntoConvexPiecesThatCoverExactlyTheOddWindingRegion) {
    // Expected areas: the L is 3 x 1 plus 1 x 2 = 5; the ring is 16 - 4 = 12; the overlapping
    // squares are 4 + 4 less the 1 x 1 overlap counted twice = 6.
    const std::vector<DecompositionCase> cases = {
        {"concave L", {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}}, 5.0f, 2},
        {"nested squares make a ring",
         {shapesTestRectangle(-2, -2, 2, 2), shapesTestRectangle(-1, -1, 1, 1)},
         12.0f,
         4},
        {"overlapping squares leave their overlap out",
         {shapesTestRectangle(0, 0, 2, 2), shapesTestRectangle(1, 1, 3, 3)},
         6.0f,
         2},
        {"star", {shapesTestStar()}, shapesTestShoelace(shapesTestStar()), 3},
        {"twenty-gon", {shapesTestRegular(20, 1.5f)}, shapesTestShoelace(shapesTestRegular(20, 1.5f)), 3},
    };
    for (const DecompositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Entity* entity = makeEntity();
        auto* collider = add<PlanarPolygonCollider>(entity);
        // Set before the paths, so the fixtures made by the later rebuild have to carry the flag.
        collider->setTrigger(true);
        shapesTestSetPaths(*collider, c.paths);
        ASSERT_EQ(collider->getShapeState(), kPlanarShapeStateBuilt);
        ASSERT_GE(static_cast<size_t>(collider->getShapeCount()), c.minPieces);
        float area = 0.0f;
        for (const b2Fixture* fixture : collider->getFixtures()) {
            ASSERT_EQ(fixture->GetShape()->GetType(), b2Shape::e_polygon);
            const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
            EXPECT_LE(polygon->m_count, 8);
            area += shapesTestPolygonArea(*polygon);
            // The entity has no rigid body, so its fixtures hang on the shared ground body.
            EXPECT_EQ(fixture->GetBody(), getPlanarGroundBody());
            EXPECT_TRUE(fixture->IsSensor());
            EXPECT_EQ(fixture->GetFriction(), kDefaultFriction);
        }
        // The area and the grid check each other. A gap and an overlap of equal size would cancel
        // in the sum, but the grid sees the gap; pieces lying on top of each other look right on
        // the grid, but the sum grows.
        EXPECT_NEAR(area, c.area, 1e-4f);
        // The odd starting offsets keep samples off the whole-number edges of the squares and the
        // L, where rounding would decide between inside and outside. The grid also extends past
        // the shapes, so spill-over is caught.
        for (float y = -3.0f + 0.0371f; y < 3.5f; y += 0.1f) {
            for (float x = -3.0f + 0.0213f; x < 3.5f; x += 0.1f) {
                ASSERT_EQ(collider->overlapPoint({x, y}), shapesTestInsidePaths(c.paths, {x, y}))
                    << "at " << x << ", " << y;
            }
        }
        destroyObjectImmediately(entity, true);
    }
}

TEST_F(PlanarShapesTest, BadPathsAreDroppedWholeAndSliversOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Entity* entity = makeEntity();
    auto* collider = add<PlanarPolygonCollider>(entity);
    // A path with a non-finite point goes; the square after it is still built.
    shapesTestSetPaths(*collider, {shapesTestRectangle(0, 0, 1, 1), {{5, 5}, {nan, 5}, {6, 6}}});
    // Dropping a whole path is not a refusal: the state is still built, unlike the sliver case
    // below.
    EXPECT_EQ(collider->getShapeState(), kPlanarShapeStateBuilt);
    EXPECT_TRUE(collider->overlapPoint({0.5f, 0.5f}));
    // A path of two points is ignored; a first path of two points builds nothing at all.
    shapesTestSetPaths(*collider, {shapesTestRectangle(0, 0, 1, 1), {{5, 5}, {6, 6}}});
    EXPECT_EQ(collider->getShapeCount(), 1);
    shapesTestSetPaths(*collider, {{{5, 5}, {6, 6}}, shapesTestRectangle(0, 0, 1, 1)});
    // Built does not promise a fixture. With too few points in the first path there are no shapes,
    // and the state still says built.
    EXPECT_EQ(collider->getShapeCount(), 0);
    EXPECT_EQ(collider->getShapeState(), kPlanarShapeStateBuilt);
    // A sliver beside a square: the sliver is dropped, the square kept.
    shapesTestSetPaths(*collider, {shapesTestRectangle(0, 0, 1, 1), {{5, 0}, {6, 0}, {5.5f, 1e-7f}}});
    // The triangle is 1 wide and 1e-7 high. It gets as far as being a piece and is turned down
    // there, which is what makes the state partly refused.
    EXPECT_EQ(collider->getShapeState(), kPlanarShapeStatePartlyRefused);
    EXPECT_EQ(collider->getShapeCount(), 1);
    // Only far points: nothing is left.
    shapesTestSetPaths(*collider, {shapesTestRectangle(2e6f, 0, 2e6f + 1, 1)});
    // With nothing kept at all the state is refused, not partly refused.
    EXPECT_EQ(collider->getShapeState(), kPlanarShapeStateRefused);
    EXPECT_EQ(collider->getShapeCount(), 0);
}

TEST_F(PlanarShapesTest, ThePrimitiveRunsClockwiseFromStraightAboveAndResetMakesAPentagonOnTheBody) {
    Entity* entity = makeEntity({1.0f, 2.0f, 0.0f});
    // The body is added before the collider, so the collider's first build finds it and attaches.
    add<PlanarRigidBody>(entity);
    auto* collider = add<PlanarPolygonCollider>(entity);
    ASSERT_EQ(collider->getPaths().getPathCount(), 1u);
    EXPECT_EQ(collider->getPaths().getPath(0).size(), 5u);
    EXPECT_EQ(collider->getTotalPointCount(), 5u);
    EXPECT_GE(collider->getShapeCount(), 1);
    EXPECT_NE(collider->getAttachedRigidBody(), nullptr);
    collider->createPrimitive(4, {1.0f, 1.0f}, {0.0f, 0.0f});
    // Corner k lies k quarter turns clockwise from the top, so k = 1 is (1, 0). Counter-clockwise
    // order would swap the second and fourth corners.
    const Vector2 expected[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(collider->getPaths().getPath(0)[k].x, expected[k].x, 1e-6f) << k;
        EXPECT_NEAR(collider->getPaths().getPath(0)[k].y, expected[k].y, 1e-6f) << k;
    }
}

TEST_F(PlanarShapesTest, FittingFollowsTheSpritesAlphaElseAPentagonOverTheDrawnBounds) {
    Entity* entity = makeEntity();
    auto* collider = add<PlanarPolygonCollider>(entity);
    const CenterExtentBox bounds{{2.0f, 3.0f, 0.0f}, {0.5f, 1.5f, 0.0f}};
    // Without a sprite the bounds decide: the first corner is above the centre, at y = 3 + 1.5 =
    // 4.5.
    collider->fitToRendererBounds(nullptr, &bounds);
    ASSERT_EQ(collider->getPaths().getPathCount(), 1u);
    EXPECT_NEAR(collider->getPaths().getPath(0)[0].x, 2.0f, 1e-6f);
    EXPECT_NEAR(collider->getPaths().getPath(0)[0].y, 4.5f, 1e-6f);

    // An opaque disc of radius 10 pixels in a 32 x 32 sprite of 16 pixels a unit.
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(32, 32, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    std::vector<ColorRGBA32> pixels(32 * 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // Half a pixel is added to measure from pixel centres, and 16 is the middle of the
            // 32-pixel side, so the disc is symmetric.
            const float dx = static_cast<float>(x) + 0.5f - 16.0f;
            const float dy = static_cast<float>(y) + 0.5f - 16.0f;
            // Colour is black everywhere; only alpha separates the disc from its surroundings.
            pixels[static_cast<size_t>(y) * 32 + x] =
                ColorRGBA32{0, 0, 0, dx * dx + dy * dy <= 100.0f ? uint8_t{255} : uint8_t{0}};
        }
    }
    texture->setPixels32(0, pixels.data(), 32 * 32);
    auto* sprite = static_cast<Sprite*>(Sprite::create(kMemLabelDefault, kCreateRegistered));
    registerObjectInstance(sprite);
    // The middle pivot puts the disc's centre at the sprite's origin, and 16 pixels a unit make
    // its radius 10 / 16 = 0.625.
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 32, 32}, Vector2{0.5f, 0.5f}, 16.0f, 1,
                                   kSpriteMeshQuad, Vector4{0, 0, 0, 0}));
    collider->fitToRendererBounds(sprite, &bounds);
    PolygonPathList expected;
    // The reference comes from the same outline code with the settings the collider is expected to
    // use. Comparing the two cannot show that the outline itself is right, so the loop below also
    // checks corner counts and positions against the disc.
    expected.setFromSpriteOutline(*sprite, {0.0f, 0.0f}, kSpriteOutlineTolerance, 200.0f, true);
    ASSERT_GE(expected.getPathCount(), 1u);
    ASSERT_EQ(collider->getPaths().getPathCount(), expected.getPathCount());
    for (size_t i = 0; i < expected.getPathCount(); ++i) {
        ASSERT_EQ(collider->getPaths().getPath(i).size(), expected.getPath(i).size());
        ASSERT_GE(expected.getPath(i).size(), 3u);
        for (const Vector2& p : collider->getPaths().getPath(i)) {
            // The disc is 1.25 units across, centred on the pivot.
            EXPECT_LT(std::fabs(p.x), 0.9f);
            EXPECT_LT(std::fabs(p.y), 0.9f);
        }
    }
    // Fitting is followed by a rebuild so that the point tests run against fixtures made from the
    // new paths.
    collider->rebuild();
    EXPECT_TRUE(collider->overlapPoint({0.0f, 0.0f}));
    // The whole sprite spans 1 unit either side, so a polygon over its full rectangle would
    // contain this point. The disc, with radius 0.625, does not.
    EXPECT_FALSE(collider->overlapPoint({0.85f, 0.85f}));
}

TEST_F(PlanarShapesTest, EdgePointsCloseToTheLastKeptOneAreDroppedAndTooFewBuildNothing) {
    Entity* entity = makeEntity();
    auto* edge = add<PlanarEdgeCollider>(entity);
    EXPECT_EQ(edge->getPointCount(), 2);
    EXPECT_EQ(edge->getEdgeCount(), 1);
    const Vector2 repeated[3] = {{0, 0}, {0, 0}, {1, 0}};
    ASSERT_TRUE(edge->setPoints(repeated, 3));
    ASSERT_EQ(chainsOf(*edge).size(), 1u);
    EXPECT_EQ(chainsOf(*edge)[0]->m_count, 2);
    EXPECT_EQ(chainsOf(*edge)[0]->m_vertices[1].x, 1.0f);
    // The edge count follows the points as given, 3 - 1 = 2, although the chain was left with a
    // single segment.
    EXPECT_EQ(edge->getEdgeCount(), 2);
    // A, A + tiny, B keeps A and B, even though B is far from A + tiny.
    const Vector2 creeping[3] = {{0, 0}, {0.001f, 0}, {2, 0}};
    edge->setPoints(creeping, 3);
    // Distance is measured from the last point kept. The second point is dropped, and (2, 0) is
    // then compared with (0, 0).
    EXPECT_EQ(chainsOf(*edge)[0]->m_count, 2);
    EXPECT_EQ(chainsOf(*edge)[0]->m_vertices[0].x, 0.0f);
    EXPECT_EQ(chainsOf(*edge)[0]->m_vertices[1].x, 2.0f);
    // One point is refused and changes nothing.
    EXPECT_FALSE(edge->setPoints(repeated, 1));
    // The three points are those of the creeping set, and its chain is still there too.
    EXPECT_EQ(edge->getPointCount(), 3);
    EXPECT_EQ(edge->getShapeCount(), 1);
    // Scaled to nothing: refused, and the edge count still follows the points.
    transformOf(entity)->setLocalScale({0.0f, 0.0f, 1.0f});
    // The new scale takes effect without an explicit rebuild here.
    EXPECT_EQ(edge->getShapeCount(), 0);
    EXPECT_EQ(edge->getShapeState(), kPlanarShapeStateRefused);
    EXPECT_EQ(edge->getEdgeCount(), 2);
    // Fitting spans the drawn width at the centre height.
    const CenterExtentBox bounds{{1.0f, 2.0f, 0.0f}, {3.0f, 1.0f, 0.0f}};
    edge->fitToRendererBounds(&bounds);
    ASSERT_EQ(edge->getPointCount(), 2);
    // Centre 1 and extent 3 give x from 1 - 3 = -2 to 1 + 3 = 4, at the centre's y of 2.
    EXPECT_EQ(edge->getPoints()[0].x, -2.0f);
    EXPECT_EQ(edge->getPoints()[1].x, 4.0f);
    EXPECT_EQ(edge->getPoints()[1].y, 2.0f);
}

TEST_F(PlanarShapesTest, AnEdgeStopsBodiesOnTheRightOfItsDirectionAndLetsThemPassFromTheOtherSide) {
    for (const bool facingUp : {true, false}) {
        SCOPED_TRACE(facingUp ? "right to left: faces up" : "left to right: faces down");
        Entity* ground = makeEntity();
        auto* edge = add<PlanarEdgeCollider>(ground);
        // Heading toward -x, the right-hand side is +y, so this order makes the upper side solid.
        // The reverse order makes it the lower side.
        const Vector2 rightToLeft[2] = {{5, 0}, {-5, 0}};
        const Vector2 leftToRight[2] = {{-5, 0}, {5, 0}};
        edge->setPoints(facingUp ? rightToLeft : leftToRight, 2);
        Entity* falling = makeEntity({0.0f, 2.0f, 0.0f});
        PlanarRigidBody* body = add<PlanarRigidBody>(falling);
        add<PlanarBoxCollider>(falling);
        step(150);
        if (facingUp) {
            // The box is one unit high and the edge lies at y = 0, so its centre comes to rest at
            // 0.5.
            EXPECT_NEAR(body->getPosition().y, 0.5f, 0.05f);
        } else {
            EXPECT_LT(body->getPosition().y, -5.0f);
        }
        // Both entities go before the next pass. An upward-facing edge left behind would catch the
        // second body, which is meant to fall through.
        destroyObjectImmediately(falling, true);
        destroyObjectImmediately(ground, true);
    }
}

} // namespace
} // namespace vireo

namespace vireo {
namespace {

TEST_F(PlanarShapesTest, CollidersAddedAtRunTimeFitWhatTheirEntityDraws) {
    // An entity at (2, 3) whose linked mesh spans 1.5 either side in x and 0.5 in y about (1, -1) locally.
    // A collider's size and offset are in its entity's space, so it fits that local box (centred at (1, -1)
    // with extents (1.5, 0.5)), not the box in the world (centred at (3, 2)), which would place it a second
    // time by the entity's position.
    Entity* drawn = makeEntity({2.0f, 3.0f, 0.0f});
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // The bounds are written directly, so the mesh needs no vertices for this test.
    mesh->setLocalBoundsRaw(CenterExtentBox{{1.0f, -1.0f, 0.0f}, {1.5f, 0.5f, 0.0f}});
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    drawn->attachComponent(link);
    link->setMeshFromObject(mesh);
    // The rules are created before the first addComponentWithRequirements call and destroyed after
    // the last.
    createComponentRules();
    String message;
    auto* box = static_cast<PlanarBoxCollider*>(
        addComponentWithRequirements(drawn, PlanarBoxCollider::kClassId, nullptr, message));
    ASSERT_NE(box, nullptr) << message.c_str();
    // Size is twice the extents: 2 x 1.5 = 3 and 2 x 0.5 = 1.
    EXPECT_FLOAT_EQ(box->getSize().x, 3.0f);
    EXPECT_FLOAT_EQ(box->getSize().y, 1.0f);
    EXPECT_FLOAT_EQ(box->getOffset().x, 1.0f);
    EXPECT_FLOAT_EQ(box->getOffset().y, -1.0f);
    auto* circle = static_cast<PlanarCircleCollider*>(
        addComponentWithRequirements(drawn, PlanarCircleCollider::kClassId, nullptr, message));
    ASSERT_NE(circle, nullptr) << message.c_str();
    // The circle takes the larger extent, 1.5, so it covers the box's full width.
    EXPECT_FLOAT_EQ(circle->getRadius(), 1.5f);
    auto* edge = static_cast<PlanarEdgeCollider*>(
        addComponentWithRequirements(drawn, PlanarEdgeCollider::kClassId, nullptr, message));
    ASSERT_NE(edge, nullptr) << message.c_str();
    ASSERT_EQ(edge->getPointCount(), 2);
    // The edge runs from 1 - 1.5 = -0.5 to 1 + 1.5 = 2.5 at the centre height, -1.
    EXPECT_FLOAT_EQ(edge->getPoints()[0].x, -0.5f);
    EXPECT_FLOAT_EQ(edge->getPoints()[1].x, 2.5f);
    EXPECT_FLOAT_EQ(edge->getPoints()[1].y, -1.0f);
    auto* polygon = static_cast<PlanarPolygonCollider*>(
        addComponentWithRequirements(drawn, PlanarPolygonCollider::kClassId, nullptr, message));
    ASSERT_NE(polygon, nullptr) << message.c_str();
    ASSERT_EQ(polygon->getPaths().getPathCount(), 1u);
    // The pentagon's first corner is straight above the centre by the larger extent.
    EXPECT_FLOAT_EQ(polygon->getPaths().getPath(0)[0].x, 1.0f);
    // The centre height is -1 and the larger extent 1.5, so the corner is at 0.5. The y extent
    // alone would have put it at -0.5.
    EXPECT_FLOAT_EQ(polygon->getPaths().getPath(0)[0].y, 0.5f);

    // An entity that draws nothing keeps the defaults.
    Entity* bare = makeEntity();
    auto* plain = static_cast<PlanarBoxCollider*>(
        addComponentWithRequirements(bare, PlanarBoxCollider::kClassId, nullptr, message));
    ASSERT_NE(plain, nullptr) << message.c_str();
    EXPECT_EQ(plain->getSize().x, 1.0f);
    EXPECT_EQ(plain->getOffset().x, 0.0f);
    auto* plainEdge = static_cast<PlanarEdgeCollider*>(
        addComponentWithRequirements(bare, PlanarEdgeCollider::kClassId, nullptr, message));
    ASSERT_NE(plainEdge, nullptr) << message.c_str();
    // The default edge starts half a unit left of the entity, like the left face of the default
    // box.
    EXPECT_EQ(plainEdge->getPoints()[0].x, -0.5f);
    destroyObjectImmediately(drawn, true);
    destroyObjectImmediately(bare, true);
    // The mesh is separate from the entity that links to it, so it needs its own delete, once the
    // entity is gone.
    deleteObject(mesh);
    destroyComponentRules();
}

} // namespace
} // namespace vireo
