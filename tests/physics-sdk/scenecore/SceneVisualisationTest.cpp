// Covers the scene core's end-of-simulate visualisation: with the visualisation scale (SDK parameter 9) at
// zero nothing is drawn whatever else is on; otherwise bodies, joints and the step's pairs (told the step
// stamp) draw first, then the bounds, then the shapes; shape bounds (yellow) cover each visualised shape,
// actor bounds (magenta) the union of an actor's shapes only when it has more than one and one of them is
// visualised; each shape visualisation parameter alone makes every shape draw itself; a body draws its
// island link only with its debug-lines flag and SDK parameter 22; debug items reach the renderable; an
// object shown to the remote debugger has its data sent (mask bit 0x20) and is drawn into the scene's
// renderable (mask bit 0x100) only while a debugger is connected, each as the mask asks; a shape's swept
// skeleton is drawn with SDK parameter 51 only, at the shape's pose.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerSocket.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/SceneJoints.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <string>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The three mark colours are distinct from each other and from the yellow and magenta of the
// scene's own drawing, so the colour of a line in the renderable tells which object drew it.
constexpr uint32_t kJointMarkColour = 0xFF112233u;
constexpr uint32_t kPairMarkColour = 0xFF445566u;
constexpr uint32_t kShapeMarkColour = 0xFF778899u;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
// The shape visualisation parameters as the visualisation lists them.
constexpr uint32_t kShapeParameters[] = {39, 40, 45, 42, 43, 44, 72, 51};

// What a drawing double saw of the renderable when it was called.
struct DrawSighting {
    // Both counts are taken before the caller adds its own mark. A value of 1 in lines therefore
    // means exactly one line was already there, which is how the tests prove drawing order without
    // a call log.
    uint32_t lines;
    uint32_t boxes;
};

// A box whose own visualisation draws one marked line and notes what was drawn before it.
class MarkedBox final : public ShapeCore {
public:
    MarkedBox(const ShapeCreationRecord& record, SceneCore* owner, ActorCore* actor, uint32_t index,
              const Vector3& half)
        : ShapeCore(record, owner, actor, index), halfExtents(half) {}
    // Reports the plain box kind, matching the kind that addBox puts in the creation record, so
    // code that switches on the kind sees an ordinary box.
    uint32_t getKind() const override { return kShapeBox; }
    void getLocalBounds(MinMaxBox& out) const override {
        out.set(-halfExtents.x, -halfExtents.y, -halfExtents.z, halfExtents.x, halfExtents.y, halfExtents.z);
    }
    // Points into this object, so the geometry is valid for as long as the box lives.
    const void* getGeometry() const override { return &halfExtents; }
    void visualize(DebugRenderer& renderer) override {
        // Recorded before addLine, otherwise the box would count its own mark. The number of
        // entries also tells how often the scene asked this shape to draw.
        sightings.push_back({scene->debugRenderable.lines.size(), scene->debugRenderable.boxes.size()});
        renderer.addLine(Vector3{0, 0, 0}, Vector3{1, 0, 0}, kShapeMarkColour);
    }
    Vector3 halfExtents;
    std::vector<DrawSighting> sightings;
};

// Stands in the scene's joint list and leaves one line per call. The base constructor is handed
// just the two bodies, so the scene whose renderable is measured is kept separately in drawnScene.
class MarkedJoint final : public JointCore {
public:
    MarkedJoint(RigidBodyCore* a, RigidBodyCore* b, SceneCore* owner) : JointCore(a, b), drawnScene(owner) {}
    void visualize(DebugRenderer& renderer) override {
        sightings.push_back(
            {drawnScene->debugRenderable.lines.size(), drawnScene->debugRenderable.boxes.size()});
        renderer.addLine(Vector3{0, 0, 0}, Vector3{0, 1, 0}, kJointMarkColour);
    }
    SceneCore* drawnScene;
    std::vector<DrawSighting> sightings;
};

// Replaces the step's pair manager through its virtual methods: drawPairs notes the stamp and what
// was drawn before it, and sendObjectToDebugger keeps the address instead of sending. The two
// records stay apart, so a test can tell drawing from sending.
class MarkedPairManager final : public ScenePairManager {
public:
    explicit MarkedPairManager(SceneCore* owner) : ScenePairManager(owner) {}
    void drawPairs(DebugRenderer& renderer, uint32_t stepStamp) override {
        stamps.push_back(stepStamp);
        sightings.push_back({scene->debugRenderable.lines.size(), scene->debugRenderable.boxes.size()});
        renderer.addLine(Vector3{0, 0, 0}, Vector3{0, 0, 1}, kPairMarkColour);
    }
    void sendObjectToDebugger(DebuggerDrawable& object) override { sentObjects.push_back(&object); }
    std::vector<uint32_t> stamps;
    std::vector<DrawSighting> sightings;
    std::vector<const DebuggerDrawable*> sentObjects;
};

// An object that notes every target it was asked to draw into.
class DrawnForDebugger final : public DebuggerDrawable {
public:
    // The target is kept as a pointer so that a test can check it is the scene's own renderable
    // and not merely some renderer.
    void drawForDebugger(DebugRenderer* target) override { targets.push_back(target); }
    std::vector<DebugRenderer*> targets;
};

// A debugger link's output that is connected while the test says so and keeps nothing.
class HeldDebuggerOutput final : public DebuggerOutput {
public:
    bool isConnected() const override { return connected; }
    // Claims that all bytes were taken, so a caller comparing the result with the requested size
    // sees a complete write although nothing is stored.
    uint32_t write(const void*, uint32_t bytes) override { return bytes; }
    bool flush() override { return true; }
    // Set before the output is attached; isConnected reads it afresh on each call.
    bool connected = true;
};

// Builds scenes of marked shapes, joints and pairs on top of the geometry fixture. The SDK
// parameter table is shared by the whole process, so SetUp saves it and switches the drawing
// parameters off, each test turns on what it needs, and TearDown puts the saved values back.
class SceneVisualisationTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        // Saved after the base SetUp, so TearDown restores the values as the base fixture left
        // them, before the zeroing below.
        for (uint32_t id = 0; id < kSdkParameterCount; ++id) {
            saved[id] = getSdkParameterTable().values[id];
        }
        // With these at zero a test starts from a scene that draws nothing, and whatever appears
        // later comes from the parameters the test itself sets.
        const uint32_t visual[] = {9, 22, 38, 41, 39, 40, 45, 42, 43, 44, 72, 51, 33, 34, 35, 36};
        for (uint32_t id : visual) {
            getSdkParameterTable().values[id] = 0.0f;
        }
    }
    void TearDown() override {
        // The joint and the pair manager are locals of the test body and are already destroyed
        // here. The scene must forget both pointers before the base TearDown takes it down.
        scene->jointListHead = nullptr;
        scene->stepPairManager = nullptr;
        // Shapes go before the actors they were created on, so no shape is left holding a pointer
        // to a destroyed actor.
        shapes.clear();
        actors.clear();
        for (uint32_t id = 0; id < kSdkParameterCount; ++id) {
            getSdkParameterTable().values[id] = saved[id];
        }
        GeometryTestScene::TearDown();
    }
    // Writes straight into the table and so skips the setter's range test and leaves the change
    // counter alone.
    static void setParameter(uint32_t id, float value) { getSdkParameterTable().values[id] = value; }

    ActorCore* makeStaticActor() {
        // The fixture owns the actor and the caller gets a plain pointer. It stays valid when the
        // vector grows, because the vector moves the owning pointers and not the actors
        // themselves.
        actors.push_back(std::make_unique<ActorCore>(scene.get(), true, 0));
        return actors.back().get();
    }
    // A box of the half extents at the position on the actor, visualised or not.
    MarkedBox* addBox(ActorCore* actor, const Vector3& position, const Vector3& half, bool visualised) {
        ShapeCreationRecord record;
        record.kind = kShapeBox;
        record.localPosition = position;
        // This assigns the whole flag word, so a box that is not visualised carries no shape flags
        // at all.
        record.shapeFlags = visualised ? kShapeFlagVisualization : 0;
        return makeShape<MarkedBox>(record, actor, half);
    }
    // Gives the bounds of an unrotated box. With position (14, 2, 0) and half extents (0.5, 1,
    // 1.5) the result runs from (13.5, 1, -1.5) to (14.5, 3, 1.5).
    static MinMaxBox boxAround(const Vector3& position, const Vector3& half) {
        MinMaxBox box;
        box.set(position.x - half.x, position.y - half.y, position.z - half.z, position.x + half.x,
                position.y + half.y, position.z + half.z);
        return box;
    }
    // The renderable stores a centre and half extents while the expectation is a minimum and
    // maximum, so each axis is converted. An x range of 9.5 to 14.5 must appear as centre 12 and
    // half extent 2.5.
    static void expectBox(const SceneDebugBox& drawn, const MinMaxBox& expected, uint32_t colour) {
        EXPECT_FLOAT_EQ(drawn.centre.x, 0.5f * (expected.minimum.x + expected.maximum.x));
        EXPECT_FLOAT_EQ(drawn.centre.y, 0.5f * (expected.minimum.y + expected.maximum.y));
        EXPECT_FLOAT_EQ(drawn.centre.z, 0.5f * (expected.minimum.z + expected.maximum.z));
        EXPECT_FLOAT_EQ(drawn.halfExtents.x, 0.5f * (expected.maximum.x - expected.minimum.x));
        EXPECT_FLOAT_EQ(drawn.halfExtents.y, 0.5f * (expected.maximum.y - expected.minimum.y));
        EXPECT_FLOAT_EQ(drawn.halfExtents.z, 0.5f * (expected.maximum.z - expected.minimum.z));
        // Bounds are axis-aligned, so the drawn rotation must be exactly the identity; no
        // tolerance is needed.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(drawn.rotation.at(r, c), r == c ? 1.0f : 0.0f);
            }
        }
        EXPECT_EQ(drawn.colour, colour);
    }

    float saved[kSdkParameterCount];
    std::vector<std::unique_ptr<ActorCore>> actors;
};

// Sets up one of each thing that could draw, with its own conditions met, so the zero scale is the
// sole reason for an empty result. The empty sightings show that the objects were not even called,
// which is stronger than finding no primitives.
TEST_F(SceneVisualisationTest, ZeroScaleDrawsNothingWhateverElseIsOn) {
    RigidBodyCore* root = makeBody(awakeDescriptor());
    RigidBodyCore* child = makeBody(awakeDescriptor());
    child->bodyFlags |= kBodyDebugLines;
    // A body that is its own root has no link to draw, so the child is hung under another body.
    child->islandParent = root;
    MarkedJoint joint(root, child, scene.get());
    scene->jointListHead = &joint;
    MarkedPairManager pairs(scene.get());
    scene->stepPairManager = &pairs;
    ActorCore* actor = makeStaticActor();
    MarkedBox* a = addBox(actor, Vector3{0, 0, 0}, Vector3{1, 1, 1}, true);
    MarkedBox* b = addBox(actor, Vector3{3, 0, 0}, Vector3{1, 1, 1}, true);
    // Parameter 9, the scale, is left out on purpose and keeps the zero from SetUp.
    for (uint32_t id : {22u, 38u, 41u, 39u, 40u, 45u, 42u, 43u, 44u, 72u, 51u}) {
        setParameter(id, 1.0f);
    }

    scene->visualize();

    EXPECT_EQ(scene->debugRenderable.primitiveCount(), 0u);
    EXPECT_TRUE(joint.sightings.empty());
    EXPECT_TRUE(pairs.stamps.empty());
    EXPECT_TRUE(a->sightings.empty());
    EXPECT_TRUE(b->sightings.empty());
}

TEST_F(SceneVisualisationTest, BodiesJointsAndPairsDrawBeforeBoundsAndBoundsBeforeShapes) {
    RigidBodyCore* root = makeBody(awakeDescriptor());
    RigidBodyCore* child = makeBody(awakeDescriptor());
    // The two positions share no coordinate, so the ends of the island link can be told apart: 4
    // in x belongs to the child and 3 in z to the root.
    root->massPose.position.set(1.0f, 2.0f, 3.0f);
    child->massPose.position.set(4.0f, 5.0f, 6.0f);
    child->bodyFlags |= kBodyDebugLines;
    child->islandParent = root;
    MarkedJoint joint(root, child, scene.get());
    scene->jointListHead = &joint;
    MarkedPairManager pairs(scene.get());
    scene->stepPairManager = &pairs;
    // An arbitrary stamp; it has to arrive unchanged in drawPairs.
    scene->stepStamp = 0x1234;
    ActorCore* actor = makeStaticActor();
    MarkedBox* box = addBox(actor, Vector3{0, 0, 0}, Vector3{1, 1, 1}, true);
    setParameter(kSdkParameterVisualizationScale, 1.0f);
    setParameter(kSdkParameterBodyDebugLines, 1.0f);
    setParameter(kSdkParameterShapeBounds, 1.0f);
    // The bounds parameter alone does not make a shape draw itself, so one shape parameter is
    // needed to get the box's own mark.
    setParameter(40, 1.0f);

    scene->visualize();

    const SceneDebugBuffer& drawn = scene->debugRenderable;
    // Fatal on a mismatch, because the checks below index all four lines.
    ASSERT_EQ(drawn.lines.size(), 4u);
    // The child's island link, then the joint's, the pairs' and the shape's marks.
    EXPECT_EQ(drawn.lines[0].start.x, 4.0f);
    EXPECT_EQ(drawn.lines[0].end.z, 3.0f);
    EXPECT_EQ(drawn.lines[0].colour, kYellow);
    EXPECT_EQ(drawn.lines[1].colour, kJointMarkColour);
    EXPECT_EQ(drawn.lines[2].colour, kPairMarkColour);
    EXPECT_EQ(drawn.lines[3].colour, kShapeMarkColour);
    ASSERT_EQ(joint.sightings.size(), 1u);
    // The one line already present is the child's island link, so bodies were drawn before joints.
    EXPECT_EQ(joint.sightings[0].lines, 1u);
    // Comparing the whole vector checks the stamp and also that the pairs were drawn exactly once.
    ASSERT_EQ(pairs.stamps, std::vector<uint32_t>{0x1234});
    // No box yet when the pairs draw, but one when the shape draws: together these place the
    // bounds between the two.
    EXPECT_EQ(pairs.sightings[0].boxes, 0u);
    ASSERT_EQ(box->sightings.size(), 1u);
    EXPECT_EQ(box->sightings[0].boxes, 1u);
    // The actor has a single shape and the actor bounds parameter is off, so the shape's own
    // bounds are the one box expected.
    EXPECT_EQ(drawn.boxes.size(), 1u);
}

TEST_F(SceneVisualisationTest, ABodyDrawsItsIslandLinkOnlyWithItsFlagAndParameter) {
    struct Case {
        bool flag;
        float parameter;
        bool root;
        uint32_t lines;
    };
    // The first case meets all conditions; each of the others breaks one of them: the body's flag,
    // the parameter, or having a parent other than itself.
    const Case cases[] = {
        {true, 1.0f, false, 1}, {false, 1.0f, false, 0}, {true, 0.0f, false, 0}, {true, 1.0f, true, 0}};
    RigidBodyCore* root = makeBody(awakeDescriptor());
    RigidBodyCore* child = makeBody(awakeDescriptor());
    setParameter(kSdkParameterVisualizationScale, 1.0f);
    for (const Case& c : cases) {
        // Assignment rather than OR, so the flag set by an earlier case does not carry over.
        child->bodyFlags = c.flag ? kBodyDebugLines : 0;
        child->islandParent = c.root ? child : root;
        setParameter(kSdkParameterBodyDebugLines, c.parameter);
        // Emptied before each case, so the line count belongs to that case alone.
        scene->debugRenderable.clear();
        scene->visualize();
        EXPECT_EQ(scene->debugRenderable.lines.size(), c.lines) << c.flag << c.parameter << c.root;
    }
}

// Three actors: one visualised box alone; a visualised and a plain box; two plain boxes.
TEST_F(SceneVisualisationTest, ShapeAndActorBoundsFollowTheVisualisationBitAndTheShapeCount) {
    // The half extents differ on each axis, so swapped axes would show up in the box checks.
    const Vector3 half{0.5f, 1.0f, 1.5f};
    ActorCore* lone = makeStaticActor();
    addBox(lone, Vector3{0, 0, 0}, half, true);
    ActorCore* mixed = makeStaticActor();
    addBox(mixed, Vector3{10, 0, 0}, half, true);
    // Offset in both x and y from its neighbour, so the union must grow on two axes: x from 9.5 to
    // 14.5 and y from -1 to 3.
    addBox(mixed, Vector3{14, 2, 0}, half, false);
    ActorCore* plain = makeStaticActor();
    addBox(plain, Vector3{-10, 0, 0}, half, false);
    addBox(plain, Vector3{-14, 0, 0}, half, false);
    setParameter(kSdkParameterVisualizationScale, 1.0f);

    struct Case {
        bool shapeBounds;
        bool actorBounds;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        setParameter(kSdkParameterShapeBounds, c.shapeBounds ? 1.0f : 0.0f);
        setParameter(kSdkParameterActorBounds, c.actorBounds ? 1.0f : 0.0f);
        scene->debugRenderable.clear();
        scene->visualize();
        const SceneDebugBuffer& drawn = scene->debugRenderable;
        std::vector<const SceneDebugBox*> yellow, magenta;
        // Any box that is not yellow lands in the magenta list. A stray colour is still caught,
        // either by the expected count or by the colour check in expectBox.
        for (uint32_t i = 0; i < drawn.boxes.size(); ++i) {
            (drawn.boxes[i].colour == kYellow ? yellow : magenta).push_back(&drawn.boxes[i]);
        }
        ASSERT_EQ(yellow.size(), c.shapeBounds ? 2u : 0u);
        // One magenta box at most: the lone actor has a single shape and the plain actor has no
        // visualised one, which leaves the mixed actor.
        ASSERT_EQ(magenta.size(), c.actorBounds ? 1u : 0u);
        if (c.shapeBounds) {
            // The boxes are expected in the order in which the shapes were created, the lone
            // actor's first.
            expectBox(*yellow[0], boxAround(Vector3{0, 0, 0}, half), kYellow);
            expectBox(*yellow[1], boxAround(Vector3{10, 0, 0}, half), kYellow);
        }
        if (c.actorBounds) {
            MinMaxBox united = boxAround(Vector3{10, 0, 0}, half);
            // The plain box counts towards the union although it has no yellow box of its own; one
            // visualised shape brings in all of the actor's shapes.
            united.include(boxAround(Vector3{14, 2, 0}, half));
            expectBox(*magenta[0], united, kMagenta);
        }
        // Bounds alone make no shape draw itself.
        EXPECT_EQ(drawn.lines.size(), 0u);
    }
}

TEST_F(SceneVisualisationTest, EachShapeParameterAloneMakesEveryShapeDrawItself) {
    ActorCore* actor = makeStaticActor();
    MarkedBox* visualised = addBox(actor, Vector3{0, 0, 0}, Vector3{1, 1, 1}, true);
    // Lacks the visualisation flag, yet must draw as often as the flagged box: that flag governs
    // the bounds, not the shape's own drawing.
    MarkedBox* plain = addBox(makeStaticActor(), Vector3{5, 0, 0}, Vector3{1, 1, 1}, false);
    setParameter(kSdkParameterVisualizationScale, 1.0f);
    // A baseline with the scale on and no shape parameter, showing that the scale by itself makes
    // no shape draw.
    scene->visualize();
    EXPECT_TRUE(visualised->sightings.empty());
    size_t expected = 0;
    for (uint32_t id : kShapeParameters) {
        setParameter(id, 1.0f);
        scene->visualize();
        // Switched off again before the next id, so each call runs with one shape parameter. The
        // sightings grow by one each round: after 39, 40 and 45 both boxes have three.
        setParameter(id, 0.0f);
        ++expected;
        EXPECT_EQ(visualised->sightings.size(), expected) << id;
        EXPECT_EQ(plain->sightings.size(), expected) << id;
    }
}

TEST_F(SceneVisualisationTest, AShapesSweptSkeletonIsDrawnOnlyWithParameter51) {
    // A tetrahedron skeleton on a box at (5, 0, 0): its four faces are the only triangles drawn.
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t triangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    SimpleTriangleMeshDescriptor d;
    d.vertexCount = 4;
    d.triangleCount = 4;
    d.vertexStride = sizeof(Vector3);
    // Three 32-bit indices per triangle make 12 bytes.
    d.triangleStride = 12;
    d.vertices = corners;
    d.triangles = triangles;
    SkeletonMesh skeleton;
    ASSERT_EQ(skeleton.build(d), 1u);
    ShapeCreationRecord record;
    record.kind = kShapeBox;
    record.localPosition = Vector3{5, 0, 0};
    record.sweptSkeleton = &skeleton;
    makeShape<MarkedBox>(record, makeStaticActor(), Vector3{1, 1, 1});
    setParameter(kSdkParameterVisualizationScale, 1.0f);
    // Parameter 39 makes the shape draw itself, so the absence of triangles is due to the
    // skeleton's own parameter and not to a shape that was skipped.
    setParameter(39, 1.0f);
    scene->visualize();
    EXPECT_EQ(scene->debugRenderable.triangles.size(), 0u) << "another shape parameter draws no skeleton";
    scene->debugRenderable.clear();
    setParameter(39, 0.0f);
    setParameter(kSdkParameterSkeletonDrawing, 1.0f);
    scene->visualize();
    ASSERT_EQ(scene->debugRenderable.triangles.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            const Vector3& drawn = scene->debugRenderable.triangles[i].corners[k];
            // Faces and corners are expected in the order of the source triangles, so a reordered
            // or reversed face fails as well as a misplaced one.
            const Vector3& own = corners[triangles[i][k]];
            // The corners are in the shape's space and the shape sits at x = 5, so the corner (1,
            // 0, 0) must be drawn at (6, 0, 0).
            EXPECT_FLOAT_EQ(drawn.x, own.x + 5.0f);
            EXPECT_FLOAT_EQ(drawn.y, own.y);
            EXPECT_FLOAT_EQ(drawn.z, own.z);
        }
    }
    scene->debugRenderable.clear();
}

// One setting of the debugger link and the calls it must lead to: sent counts the objects passed
// to the pair manager, drawn counts the requests to draw into the renderable.
struct DebuggerDrawCase {
    const char* name;
    bool connected;
    uint32_t mask;
    size_t sent;
    size_t drawn;
};

class SceneDebuggerDrawTest : public SceneVisualisationTest,
                              public ::testing::WithParamInterface<DebuggerDrawCase> {};

TEST_P(SceneDebuggerDrawTest, TheObjectIsSentAndDrawnOnlyAsTheConnectedDebuggersMaskAsks) {
    const DebuggerDrawCase& c = GetParam();
    PhysicsServices* services = getPhysicsServices();
    ASSERT_NE(services, nullptr);
    RemoteDebuggerConnection* link = services->getDebuggerLink();
    ASSERT_NE(link, nullptr);
    // The link belongs to the shared services and outlives this test, so its mask is kept here and
    // put back after the draw.
    const uint32_t maskBefore = link->getEventMask();
    HeldDebuggerOutput output;
    output.connected = c.connected;
    link->attachStreams(nullptr, &output);
    link->setEventMask(c.mask);
    MarkedPairManager pairs(scene.get());
    scene->stepPairManager = &pairs;
    DrawnForDebugger object;

    scene->debuggerDraw(object);
    // Detached before the checks. The output is a local, and a fatal check that returned early
    // would otherwise leave the link pointing at a destroyed object.
    link->attachStreams(nullptr, nullptr);
    link->setEventMask(maskBefore);

    EXPECT_EQ(pairs.sentObjects.size(), c.sent);
    if (c.sent != 0) {
        EXPECT_EQ(pairs.sentObjects[0], &object);
    }
    ASSERT_EQ(object.targets.size(), c.drawn);
    if (c.drawn != 0) {
        EXPECT_EQ(object.targets[0], &scene->debugRenderable);
    }
}

// The mask 0x120 is 0x20 and 0x100 together, and 0xFFFFFEDF is every bit except those two. The
// unconnected case sets all bits, so the missing connection is the one thing holding it back.
INSTANTIATE_TEST_SUITE_P(Masks, SceneDebuggerDrawTest,
                         ::testing::Values(DebuggerDrawCase{"NotConnected", false, 0xFFFFFFFFu, 0, 0},
                                           DebuggerDrawCase{"DataOnly", true, 0x20u, 1, 0},
                                           DebuggerDrawCase{"DrawingOnly", true, 0x100u, 0, 1},
                                           DebuggerDrawCase{"Both", true, 0x120u, 1, 1},
                                           DebuggerDrawCase{"NeitherBit", true, 0xFFFFFEDFu, 0, 0}),
                         [](const ::testing::TestParamInfo<DebuggerDrawCase>& info) {
                             // The name becomes part of the test's name in GoogleTest, so it must
                             // be unique within the suite and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST_F(SceneVisualisationTest, OnlyTheRenderableKindHasADebuggerTarget) {
    EXPECT_EQ(scene->getDebuggerTarget(kDebuggerTargetRenderable), &scene->debugRenderable);
    EXPECT_EQ(scene->getDebuggerTarget(0), nullptr);
    EXPECT_EQ(scene->getDebuggerTarget(2), nullptr);
}

TEST_F(SceneVisualisationTest, DebugItemsReachTheRenderableAsTheirKind) {
    // A line uses the first two positions, a triangle all three and a point just the first, with
    // the fourth value as its size. The colours differ in the last digit, which keeps the items
    // apart.
    DebugItem line{DebugItemKind::Line, {{0, 0, 0}, {1, 2, 3}, {}}, 0.0f, 0xFF000001u};
    DebugItem triangle{DebugItemKind::Triangle, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0.0f, 0xFF000002u};
    DebugItem point{DebugItemKind::Point, {{4, 5, 6}, {}, {}}, 0.25f, 0xFF000003u};
    // The same object must come back by reference, not a copy, hence the comparison of addresses.
    EXPECT_EQ(&scene->addDebugItem(line), &line);
    scene->addDebugItem(triangle);
    scene->addDebugItem(point);
    const SceneDebugBuffer& drawn = scene->debugRenderable;
    ASSERT_EQ(drawn.lines.size(), 1u);
    EXPECT_EQ(drawn.lines[0].end.z, 3.0f);
    ASSERT_EQ(drawn.triangles.size(), 1u);
    EXPECT_EQ(drawn.triangles[0].corners[2].y, 1.0f);
    ASSERT_EQ(drawn.points.size(), 1u);
    EXPECT_EQ(drawn.points[0].size, 0.25f);
    EXPECT_EQ(drawn.points[0].colour, 0xFF000003u);
    scene->debugRenderable.clear();
    // The name drawn is a reference to the scene's buffer, so it shows the cleared state.
    EXPECT_EQ(drawn.primitiveCount(), 0u);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
