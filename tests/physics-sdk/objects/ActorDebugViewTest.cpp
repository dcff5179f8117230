// An actor's and a shape's debug view and the actor's per-step debugger report, over the doubles of the
// body, shape and scene cores with the real primitive shapes: each drawing item appears only with its own
// SDK parameter (scaled by parameter 9) - the actor's axes, the mass frame's axes, the two velocity arrows
// and the inertia box whose extents and grey level the test computes - a dynamic actor without the body's
// visualise flag draws its axes alone, a static actor draws its visualised shapes (axes and three bounding
// circles) and skips the others; the render buffer's boxes, circles and axes as lines; the per-step report
// (one actor frame with the first shape's bounds, the further shapes' bounds, pose and vectors without
// shapes, zeros and no refusal for a static actor, nothing while no debugger is connected).
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/RenderBuffer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vireo::physicssdk {

using testing_actors::DoubleSceneCore;
using testing_actors::RecordingBodyCore;

namespace {

// Every drawing call, with the primitives the buffer could draw as lines kept whole.
class DrawingRecorder final : public RenderBuffer {
public:
    // One record serves every kind of call, so the fields change meaning with it: a and b are
    // start and end for a line but origin and direction for an arrow, and length holds an arrow's
    // length, an axis length or a circle's radius.
    struct Drawn {
        std::string kind; // line, arrow, axes, box, circle
        Vector3 a{0.0f, 0.0f, 0.0f};
        Vector3 b{0.0f, 0.0f, 0.0f};
        float length = 0.0f;
        uint32_t colour = 0;
        uint32_t colours[3] = {0, 0, 0};
        Matrix3x4 pose;
        OrientedBox box{};
        uint32_t segments = 0;
    };
    // Entries stay in call order, and the tests index into them, so the order in which a view
    // draws its items is part of what is checked. A second drawing into the same buffer needs a
    // clear first.
    std::vector<Drawn> drawn;

    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        Drawn d;
        d.kind = "line";
        d.a = start;
        d.b = end;
        d.colour = colour;
        drawn.push_back(d);
    }
    void addArrow(const Vector3& origin, const Vector3& direction, float length, uint32_t colour) override {
        Drawn d;
        d.kind = "arrow";
        d.a = origin;
        d.b = direction;
        d.length = length;
        d.colour = colour;
        drawn.push_back(d);
    }
    // Recorded whole and not passed on to the base class, which would split the call into lines.
    // That is how a test can tell one axes call from three separate line calls.
    void addAxes(const Matrix3x4& pose, const uint32_t (&colours)[3], float length) override {
        Drawn d;
        d.kind = "axes";
        d.pose = pose;
        d.length = length;
        for (int i = 0; i < 3; ++i) {
            d.colours[i] = colours[i];
        }
        drawn.push_back(d);
    }
    void addBox(const OrientedBox& box, uint32_t colour) override {
        Drawn d;
        d.kind = "box";
        d.box = box;
        d.colour = colour;
        drawn.push_back(d);
    }
    void addCircle(uint32_t segments, const Matrix3x4& pose, uint32_t colour, float radius) override {
        Drawn d;
        d.kind = "circle";
        d.segments = segments;
        d.pose = pose;
        d.colour = colour;
        d.length = radius;
        drawn.push_back(d);
    }
    // Comparing this list checks number, kind and order at once. The tests assert on it before
    // they read drawn[i], so a missing item ends the test instead of indexing past the end.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Drawn& d : drawn) {
            out.push_back(d.kind);
        }
        return out;
    }
};

// Only lines and arrows: the buffer's own boxes, circles and axes.
class LineRecorder final : public RenderBuffer {
public:
    struct Line {
        Vector3 start;
        Vector3 end;
        uint32_t colour;
    };
    std::vector<Line> lines;
    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        lines.push_back({start, end, colour});
    }
    // Arrows are dropped, so the line counts below come from boxes, circles and axes alone.
    void addArrow(const Vector3&, const Vector3&, float, uint32_t) override {}
};

// With the item value below the product is 1, so a velocity arrow's expected length equals the
// speed itself.
constexpr float kDebugViewScale = 2.0f;
constexpr float kDebugViewItem = 0.5f; // each item's parameter: times the scale gives 1
constexpr float kDebugViewMass = 2.0f;
// The half extents of the box whose inertia the body has.
constexpr float kBoxA = 0.5f;
// The three half extents differ, so a box drawn with two of its axes swapped would not match.
constexpr float kBoxB = 1.0f;
constexpr float kBoxC = 1.5f;

// The tolerance is absolute and applies to each component separately. EXPECT, not ASSERT, lets one
// failing vector report all of its wrong components.
void debugViewExpectNear(const Vector3& got, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// The matrix is stored row by row, so column i is made of elements i, 3 + i and 6 + i. It is the
// frame's axis i seen in the outer frame: for the fixture's quarter turn column 0 is (0, 1, 0) and
// column 1 is (-1, 0, 0).
Vector3 debugViewColumn(const Matrix3x3& m, int i) {
    return Vector3{m.m[i], m.m[3 + i], m.m[6 + i]};
}

// Holds the SDK, the doubles and the actors for one test. The allocator, stream, link and scene
// core are handed out by address, so they live as members and outlast the explicit teardown in
// TearDown.
class ActorDebugViewTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        m_lock = std::make_unique<PhysicsMutex>();
        // Installed before a test creates its actors, so the link is already there during
        // creation. Tests of the step report therefore clear the recorded calls just before the
        // step.
        installObjectDebuggerLink(&m_link);
        // A quarter turn about z at (1, 2, 3).
        m_pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        m_pose.translation.set(1.0f, 2.0f, 3.0f);
    }
    // Takes things down against the order of use: actors first, while their scene core, mutex and
    // SDK still exist, then the link, the mutex and the root. The link must be uninstalled because
    // it points at a member of this fixture, which is gone after the test.
    void TearDown() override {
        for (api::ActorObject* actor : m_actors) {
            api::releaseActorObject(actor);
        }
        installObjectDebuggerLink(nullptr);
        m_lock.reset();
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    // Creation can give null, and only a real actor is noted for release in TearDown. Callers must
    // check the result themselves.
    api::ActorObject* create(const ActorDescriptor& descriptor) {
        api::ActorObject* actor = api::createActorObject(&m_sceneCore, m_lock.get(), 77, descriptor);
        if (actor != nullptr) {
            m_actors.push_back(actor);
        }
        return actor;
    }
    // A body with the inertia of a solid a x b x c box of the test's mass, moving and spinning.
    api::ActorObject* movingBody(uint32_t bodyFlags, const std::vector<ShapeDescriptor*>& shapes = {}) {
        const float m = kDebugViewMass;
        BodyDescriptor body;
        body.mass = m;
        // With mass 2 and half extents (0.5, 1, 1.5) the moments are 2/3 x 3.25 = 2.167, 2/3 x 2.5
        // = 1.667 and 2/3 x 1.25 = 0.833. The inertia box test expects the drawing to get back
        // from these to the half extents.
        body.principalInertia.set(m / 3 * (kBoxB * kBoxB + kBoxC * kBoxC),
                                  m / 3 * (kBoxA * kBoxA + kBoxC * kBoxC),
                                  m / 3 * (kBoxA * kBoxA + kBoxB * kBoxB));
        // A 3-4-5 vector: speed 5 and unit direction (0.6, 0, 0.8), so the arrow's expected values
        // are easy to state.
        body.linearVelocity.set(3.0f, 0.0f, 4.0f);
        body.angularVelocity.set(0.0f, 2.0f, 0.0f);
        // Lies between asleep and the value at which the inertia box turns white, so the box gets
        // a middle grey that neither end of the range could produce.
        body.wakeCountdown = 0.2f;
        body.flags = bodyFlags;
        ActorDescriptor descriptor;
        descriptor.worldPose = m_pose;
        descriptor.body = &body;
        // The order given here becomes the order of the actor's shape objects, which decides whose
        // bounds travel in the step report's actor frame.
        for (ShapeDescriptor* shape : shapes) {
            descriptor.shapes.pushBack(shape);
        }
        return create(descriptor);
    }
    // Turns on the scale and the listed items only; an item left out keeps its present value,
    // which is how a test isolates one drawing. An ASSERT that fails here returns from this
    // helper, not from the calling test.
    void setParameters(std::initializer_list<uint32_t> items) {
        ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, kDebugViewScale));
        for (uint32_t id : items) {
            ASSERT_TRUE(m_root->setParameter(id, kDebugViewItem));
        }
    }
    // The cast holds because the scene core double creates the bodies. Use it only for actors made
    // with a body; the reference is writable, so tests can set a wake counter or inverse mass
    // directly without going through the actor.
    RecordingBodyCore& bodyOf(api::ActorObject* actor) {
        return *static_cast<RecordingBodyCore*>(actor->getCore().body);
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    RecordingDebuggerLink m_link;
    SdkRoot* m_root = nullptr;
    DoubleSceneCore m_sceneCore;
    std::unique_ptr<PhysicsMutex> m_lock;
    // Plain pointers that the fixture owns: they are freed through releaseActorObject in TearDown,
    // not by the vector.
    std::vector<api::ActorObject*> m_actors;
    Matrix3x4 m_pose;
};

// ---- the actor's drawing ----

struct DebugItemCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    uint32_t parameter;
    std::vector<std::string> kinds;
};

class ActorDebugItemTest : public ActorDebugViewTest, public testing::WithParamInterface<DebugItemCase> {};

TEST_P(ActorDebugItemTest, EachItemIsDrawnOnlyWithItsOwnParameter) {
    const DebugItemCase& c = GetParam();
    api::ActorObject* actor = movingBody(api::kBodyFlagVisualize);
    ASSERT_NE(actor, nullptr);
    // The body already has its visualise flag, so this one parameter alone decides what appears.
    // The full list of kinds is compared, so an item that ignored its own parameter would show up
    // as an extra entry.
    setParameters({c.parameter});
    DrawingRecorder buffer;
    actor->getCore().visualize(buffer);
    ASSERT_EQ(buffer.kinds(), c.kinds);
    const Vector3 centre = m_pose.translation; // the mass frame is the actor frame
    const float length = kDebugViewItem * kDebugViewScale;
    switch (c.parameter) {
    case api::kSdkParameterActorAxes:
        EXPECT_EQ(buffer.drawn[0].length, length);
        debugViewExpectNear(buffer.drawn[0].pose.translation, m_pose.translation);
        debugViewExpectNear(debugViewColumn(buffer.drawn[0].pose.rotation, 0),
                            debugViewColumn(m_pose.rotation, 0));
        break;
    case api::kSdkParameterBodyMassAxes: {
        const uint32_t colours[3] = {0xff0000u, 0x00ff00u, 0x0000ffu};
        for (int i = 0; i < 3; ++i) {
            // A line stores its end point, not a direction. For axis 0 the end is (1, 2, 3) + 1 x
            // (0, 1, 0) = (1, 3, 3).
            const Vector3 axis = debugViewColumn(m_pose.rotation, i);
            debugViewExpectNear(buffer.drawn[i].a, centre);
            debugViewExpectNear(
                buffer.drawn[i].b,
                Vector3{centre.x + axis.x * length, centre.y + axis.y * length, centre.z + axis.z * length});
            EXPECT_EQ(buffer.drawn[i].colour, colours[i]);
        }
        break;
    }
    case api::kSdkParameterBodyLinearVelocity:
        // (3, 0, 4) is 5 long.
        debugViewExpectNear(buffer.drawn[0].a, centre);
        // The direction is the world velocity over its length, not turned by the actor's pose; in
        // the actor's frame it would be (0, -0.6, 0.8).
        debugViewExpectNear(buffer.drawn[0].b, Vector3{0.6f, 0.0f, 0.8f});
        EXPECT_NEAR(buffer.drawn[0].length, 5.0f * length, 1e-5f);
        EXPECT_EQ(buffer.drawn[0].colour, 0xffffffu);
        break;
    case api::kSdkParameterBodyAngularVelocity:
        // World space again: the spin (0, 2, 0) gives direction (0, 1, 0) and length 2, whereas
        // the turned actor's own frame would give (1, 0, 0).
        debugViewExpectNear(buffer.drawn[0].b, Vector3{0.0f, 1.0f, 0.0f});
        EXPECT_NEAR(buffer.drawn[0].length, 2.0f * length, 1e-5f);
        EXPECT_EQ(buffer.drawn[0].colour, 0x000000u);
        break;
    case api::kSdkParameterBodyInertiaBox: {
        const OrientedBox& box = buffer.drawn[0].box;
        debugViewExpectNear(box.centre, centre);
        // The first half extent follows from a^2 = 3 / (2m) x (Iy + Iz - Ix) = 0.75 x (1.667 +
        // 0.833 - 2.167) = 0.25, so a = 0.5; the others follow by turning the letters round. The
        // tolerance is wider than the default because rounding passes through inverses and a
        // square root.
        debugViewExpectNear(box.extents, Vector3{kBoxA, kBoxB, kBoxC}, 1e-4f);
        debugViewExpectNear(debugViewColumn(box.rotation, 0), debugViewColumn(m_pose.rotation, 0));
        // Awake with wake counter 0.2: grey 0.2 x 255 / 0.4 = 127.5, truncated.
        EXPECT_EQ(buffer.drawn[0].colour, 0xff000000u + 127u * 0x010101u);
        break;
    }
    default:
        break;
    }
}

// The mass frame's axes are expected as three line calls, while the actor's own axes come as one
// axes call.
INSTANTIATE_TEST_SUITE_P(
    Items, ActorDebugItemTest,
    testing::Values(DebugItemCase{"ActorAxes", api::kSdkParameterActorAxes, {"axes"}},
                    DebugItemCase{"MassAxes", api::kSdkParameterBodyMassAxes, {"line", "line", "line"}},
                    DebugItemCase{"LinearVelocity", api::kSdkParameterBodyLinearVelocity, {"arrow"}},
                    DebugItemCase{"AngularVelocity", api::kSdkParameterBodyAngularVelocity, {"arrow"}},
                    DebugItemCase{"InertiaBox", api::kSdkParameterBodyInertiaBox, {"box"}}),
    [](const testing::TestParamInfo<DebugItemCase>& info) { return info.param.name; });

TEST_F(ActorDebugViewTest, ADynamicActorWithoutTheVisualiseFlagDrawsItsAxesAloneAndNothingWithoutScale) {
    BoxShapeDescriptor box; // the default shape flags include the visualise flag
    box.dimensions.set(1.0f, 1.0f, 1.0f);
    api::ActorObject* actor = movingBody(0, {&box});
    ASSERT_NE(actor, nullptr);
    // Every item of the body and of its shape is switched on, so only the body's missing flag can
    // hold them back. The shape's own visualise flag does not bring it out either.
    setParameters({api::kSdkParameterActorAxes, api::kSdkParameterBodyMassAxes,
                   api::kSdkParameterBodyInertiaBox, api::kSdkParameterBodyLinearVelocity,
                   api::kSdkParameterBodyAngularVelocity, kSdkParameterShapeAxes, kSdkParameterShapeSpheres});
    DrawingRecorder buffer;
    actor->getCore().visualize(buffer);
    EXPECT_EQ(buffer.kinds(), std::vector<std::string>{"axes"});

    // The item parameters stay at 0.5, so the zero scale alone must silence the axes. Clearing the
    // buffer keeps the first drawing's entry from being counted.
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 0.0f));
    buffer.drawn.clear();
    actor->getCore().visualize(buffer);
    EXPECT_TRUE(buffer.drawn.empty());
}

TEST_F(ActorDebugViewTest, ASleepingBodysInertiaBoxIsRedAndAnInfiniteMassDrawsAFlatBox) {
    api::ActorObject* actor = movingBody(api::kBodyFlagVisualize);
    ASSERT_NE(actor, nullptr);
    setParameters({api::kSdkParameterBodyInertiaBox});
    // Zero is a case of its own: the grey formula would give 0 x 255 / 0.4 = 0, which is black,
    // but a sleeping body is drawn red.
    bodyOf(actor).wakeCounter = 0.0f;
    DrawingRecorder buffer;
    actor->getCore().visualize(buffer);
    ASSERT_EQ(buffer.kinds(), std::vector<std::string>{"box"});
    EXPECT_EQ(buffer.drawn[0].colour, 0xffff0000u);

    // A long wake counter saturates at white; inverse mass 0 gives no finite size.
    bodyOf(actor).wakeCounter = 10.0f;
    // The counter of 10 would give 10 x 255 / 0.4 = 6375, so the grey level must be limited to 255
    // before it is spread over the colour bytes. With inverse mass 0 the box is still drawn, with
    // zero extents in place of an infinite or undefined size.
    bodyOf(actor).inverseMass = 0.0f;
    buffer.drawn.clear();
    actor->getCore().visualize(buffer);
    ASSERT_EQ(buffer.kinds(), std::vector<std::string>{"box"});
    EXPECT_EQ(buffer.drawn[0].colour, 0xffffffffu);
    debugViewExpectNear(buffer.drawn[0].box.extents, Vector3{0.0f, 0.0f, 0.0f});
}

TEST_F(ActorDebugViewTest, AStaticActorDrawsItsVisualisedShapesAxesAndBoundingCircles) {
    BoxShapeDescriptor shown;
    shown.dimensions.set(1.0f, 1.0f, 1.0f);
    shown.localPose.translation.set(0.0f, 2.0f, 0.0f);
    // A copy that differs only in its visualise flag, so nothing else can explain why it is not
    // drawn. No body is set on the descriptor, which makes the actor static.
    BoxShapeDescriptor hidden = shown;
    hidden.flags &= ~kShapeFlagVisualize;
    ActorDescriptor descriptor;
    descriptor.worldPose = m_pose;
    descriptor.shapes.pushBack(&shown);
    descriptor.shapes.pushBack(&hidden);
    api::ActorObject* actor = create(descriptor);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->getShapeCount(), 2u);
    RecordingShapeCore* shownCore = nullptr;
    // The scene core also holds the compound made for a static actor with several shapes, hence
    // the test on the kind. The flag then leaves just the shown box.
    for (const auto& core : m_sceneCore.cores) {
        if (core->kind == kShapeBox && (core->flags & kShapeFlagVisualize) != 0) {
            shownCore = core.get();
        }
    }
    ASSERT_NE(shownCore, nullptr);
    // Deliberately away from the shape's own position at (-1, 2, 3), so the circles below can only
    // match if their centre and radius come from the core's world sphere.
    shownCore->worldSphere = Sphere{{4.0f, 5.0f, 6.0f}, 1.75f};
    setParameters({api::kSdkParameterActorAxes, kSdkParameterShapeAxes, kSdkParameterShapeSpheres});
    DrawingRecorder buffer;
    actor->getCore().visualize(buffer);
    ASSERT_EQ(buffer.kinds(),
              (std::vector<std::string>{"axes", "line", "line", "line", "circle", "circle", "circle"}));

    // The shape's world pose: the actor's pose times (0, 2, 0); the quarter turn takes it to (-2, 0, 0).
    const Vector3 shapeAt{-1.0f, 2.0f, 3.0f};
    const float length = kDebugViewItem * kDebugViewScale;
    const uint32_t colours[3] = {0xCF0000u, 0xCF00u, 0xCFu};
    for (int i = 0; i < 3; ++i) {
        // Entry 0 is the actor's axes, entries 1 to 3 the shape's axis lines and 4 to 6 its
        // circles; hence the offsets 1 and 4 in the two loops.
        const DrawingRecorder::Drawn& line = buffer.drawn[1 + i];
        const Vector3 axis = debugViewColumn(m_pose.rotation, i);
        debugViewExpectNear(line.a, shapeAt);
        debugViewExpectNear(line.b, Vector3{shapeAt.x + axis.x * length, shapeAt.y + axis.y * length,
                                            shapeAt.z + axis.z * length});
        EXPECT_EQ(line.colour, colours[i]);
    }
    // Circles in the planes (x, y), (y, z) and (z, x) of the pose, about the sphere's centre.
    const int planes[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int i = 0; i < 3; ++i) {
        const DrawingRecorder::Drawn& circle = buffer.drawn[4 + i];
        EXPECT_EQ(circle.segments, 20u);
        EXPECT_EQ(circle.colour, 0xFFFF00FFu);
        EXPECT_EQ(circle.length, 1.75f);
        debugViewExpectNear(circle.pose.translation, Vector3{4.0f, 5.0f, 6.0f});
        // A circle lies in the plane of its pose's first two axes, so these two columns fix the
        // plane. For i = 2 they must be the shape's z and x axes, in that order.
        debugViewExpectNear(debugViewColumn(circle.pose.rotation, 0),
                            debugViewColumn(m_pose.rotation, planes[i][0]));
        debugViewExpectNear(debugViewColumn(circle.pose.rotation, 1),
                            debugViewColumn(m_pose.rotation, planes[i][1]));
    }
}

// ---- the render buffer's own primitives ----

TEST(RenderBufferTest, BoxesCirclesAndAxesAreDrawnAsLinesOnTheirShapes) {
    LineRecorder buffer;
    OrientedBox box;
    Matrix3x3 turn;
    turn.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    box.set(Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.5f, 1.0f, 2.0f}, turn);
    buffer.addBox(box, 7u);
    ASSERT_EQ(buffer.lines.size(), 12u);
    // Every edge runs along one box axis over twice that axis's extent, between two corners.
    uint32_t perAxis[3] = {0, 0, 0};
    const float extents[3] = {0.5f, 1.0f, 2.0f};
    for (const auto& line : buffer.lines) {
        EXPECT_EQ(line.colour, 7u);
        // Edges are recognised by their projection on each box axis. Full lengths are 1, 2 and 4,
        // and an edge projects to 0 on the axes across it, so it can count for one axis only.
        const Vector3 d{line.end.x - line.start.x, line.end.y - line.start.y, line.end.z - line.start.z};
        for (int axis = 0; axis < 3; ++axis) {
            const Vector3 u = debugViewColumn(turn, axis);
            const float along = d.x * u.x + d.y * u.y + d.z * u.z;
            if (std::fabs(std::fabs(along) - 2.0f * extents[axis]) < 1e-5f) {
                ++perAxis[axis];
                // The projection already equals the full extent; an equal total length leaves no
                // sideways part, so the edge is parallel to the axis.
                EXPECT_NEAR(d.length(), 2.0f * extents[axis], 1e-5f);
            }
        }
        // An end point is a corner when its distance from the centre along each of the three axes
        // equals that axis's half extent, whatever the sign.
        for (const Vector3* p : {&line.start, &line.end}) {
            const Vector3 r{p->x - 1.0f, p->y - 2.0f, p->z - 3.0f};
            for (int axis = 0; axis < 3; ++axis) {
                const Vector3 u = debugViewColumn(turn, axis);
                EXPECT_NEAR(std::fabs(r.x * u.x + r.y * u.y + r.z * u.z), extents[axis], 1e-5f);
            }
        }
    }
    EXPECT_EQ(perAxis[0], 4u);
    EXPECT_EQ(perAxis[1], 4u);
    EXPECT_EQ(perAxis[2], 4u);

    buffer.lines.clear();
    Matrix3x4 pose;
    pose.rotation = turn;
    pose.translation.set(1.0f, 2.0f, 3.0f);
    buffer.addCircle(20, pose, 9u, 2.0f);
    ASSERT_EQ(buffer.lines.size(), 20u);
    for (size_t i = 0; i < buffer.lines.size(); ++i) {
        const Vector3 r{buffer.lines[i].start.x - 1.0f, buffer.lines[i].start.y - 2.0f,
                        buffer.lines[i].start.z - 3.0f};
        EXPECT_NEAR(r.length(), 2.0f, 1e-5f);
        EXPECT_NEAR(r.z, 0.0f, 1e-6f); // the plane of the pose's first two axes
        const auto& next = buffer.lines[(i + 1) % buffer.lines.size()];
        debugViewExpectNear(buffer.lines[i].end, next.start);
    }

    buffer.lines.clear();
    const uint32_t colours[3] = {1u, 2u, 3u};
    // Each line ends at the origin plus 4 times a column of the rotation: the first runs from (1,
    // 2, 3) to (1, 6, 3).
    buffer.addAxes(pose, colours, 4.0f);
    ASSERT_EQ(buffer.lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Vector3 u = debugViewColumn(turn, i);
        debugViewExpectNear(buffer.lines[i].start, pose.translation);
        debugViewExpectNear(buffer.lines[i].end,
                            Vector3{1.0f + 4.0f * u.x, 2.0f + 4.0f * u.y, 3.0f + 4.0f * u.z});
        EXPECT_EQ(buffer.lines[i].colour, colours[i]);
    }
}

// ---- the per-step debugger report ----

std::vector<float> debugViewFloats(std::initializer_list<Vector3> vectors) {
    // Lays the vectors out as x, y, z one after another, the flat form in which the recording link
    // keeps its floats.
    std::vector<float> out;
    for (const Vector3& v : vectors) {
        out.insert(out.end(), {v.x, v.y, v.z});
    }
    return out;
}

TEST_F(ActorDebugViewTest, EachStepSendsOneActorFrameWithTheFirstShapesBoundsThenTheOtherShapesBounds) {
    BoxShapeDescriptor first;
    first.dimensions.set(1.0f, 1.0f, 1.0f);
    BoxShapeDescriptor second = first;
    api::ActorObject* actor = movingBody(0, {&first, &second});
    ASSERT_NE(actor, nullptr);
    ShapeObject* const* objects = actor->getCore().getShapeObjects();
    ASSERT_EQ(actor->getShapeCount(), 2u);
    auto* firstCore = static_cast<RecordingShapeCore*>(objects[0]->getCore());
    auto* secondCore = static_cast<RecordingShapeCore*>(objects[1]->getCore());
    // The bounds are set as minimum and maximum corners but sent as centre and half extents: (0,
    // 0, 0) to (2, 4, 6) becomes (1, 2, 3) and (1, 2, 3).
    firstCore->worldBounds.set(0.0f, 0.0f, 0.0f, 2.0f, 4.0f, 6.0f);
    secondCore->worldBounds.set(-3.0f, -1.0f, 1.0f, -1.0f, 1.0f, 5.0f);
    m_link.calls.clear();
    actor->reportStepToDebugger();

    ASSERT_EQ(m_link.calls.size(), 3u);
    const RecordingDebuggerLink::Call& frame = m_link.calls[0];
    EXPECT_EQ(frame.operation, "sendActorFrame");
    EXPECT_EQ(frame.identity, actor->getDebuggerIdentity());
    // The bounds have an identity of their own, two bytes past the shape's. Here it is only
    // compared as an address, never read through.
    EXPECT_EQ(frame.other, static_cast<const char*>(objects[0]->identity()) + 2);
    EXPECT_EQ(frame.group, kActorDebugGroupMotion);
    // The frame holds 27 floats: rotation at 0 to 8, translation at 9, linear velocity at 12,
    // angular velocity at 15, a position at 18 that equals the translation here, then the first
    // shape's bounds centre at 21 and half extents at 24.
    std::vector<float> expected(m_pose.rotation.m, m_pose.rotation.m + 9);
    const std::vector<float> vectors =
        debugViewFloats({m_pose.translation, Vector3{3.0f, 0.0f, 4.0f}, Vector3{0.0f, 2.0f, 0.0f},
                         m_pose.translation, Vector3{1.0f, 2.0f, 3.0f}, Vector3{1.0f, 2.0f, 3.0f}});
    expected.insert(expected.end(), vectors.begin(), vectors.end());
    ASSERT_EQ(frame.floats.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(frame.floats[i], expected[i], 1e-6f) << "float " << i;
    }
    const void* secondBounds = static_cast<const char*>(objects[1]->identity()) + 2;
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(m_link.calls[i].operation, "sendVector");
        EXPECT_EQ(m_link.calls[i].identity, secondBounds);
        EXPECT_EQ(m_link.calls[i].group, kActorDebugGroupMotion);
    }
    // The second shape's corners (-3, -1, 1) and (-1, 1, 5) give centre (-2, 0, 3) and half
    // extents (1, 1, 2), sent in that order under one identity.
    EXPECT_EQ(m_link.calls[1].floats, debugViewFloats({Vector3{-2.0f, 0.0f, 3.0f}}));
    EXPECT_EQ(m_link.calls[2].floats, debugViewFloats({Vector3{1.0f, 1.0f, 2.0f}}));

    // The link stays installed and only reports itself as not connected, which must be enough to
    // stop all sending.
    m_link.connected = false;
    m_link.calls.clear();
    actor->reportStepToDebugger();
    EXPECT_TRUE(m_link.calls.empty());
}

TEST_F(ActorDebugViewTest, WithoutShapesThePoseAndVectorsGoAloneAndAStaticActorSendsZerosUnrefused) {
    api::ActorObject* actor = movingBody(0);
    ASSERT_NE(actor, nullptr);
    m_link.calls.clear();
    actor->reportStepToDebugger();
    // Without a shape there are no bounds to fill an actor frame, so the same data goes as one
    // pose and three vectors. The pose belongs to the object group, the vectors to the motion
    // group.
    ASSERT_EQ(m_link.calls.size(), 4u);
    EXPECT_EQ(m_link.calls[0].operation, "sendPose");
    EXPECT_EQ(m_link.calls[0].group, kActorDebugGroupObject);
    EXPECT_EQ(m_link.calls[1].floats, debugViewFloats({Vector3{3.0f, 0.0f, 4.0f}}));
    EXPECT_EQ(m_link.calls[2].floats, debugViewFloats({Vector3{0.0f, 2.0f, 0.0f}}));
    EXPECT_EQ(m_link.calls[3].floats, debugViewFloats({m_pose.translation}));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(m_link.calls[i].operation, "sendVector");
        EXPECT_EQ(m_link.calls[i].group, kActorDebugGroupMotion);
    }

    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor still;
    still.worldPose = m_pose;
    still.shapes.pushBack(&box);
    api::ActorObject* fixed = create(still);
    ASSERT_NE(fixed, nullptr);
    // Cleared so that the final check covers the step report alone: asking a static actor for its
    // velocities must not leave an error report behind.
    m_stream.reports.clear();
    m_link.calls.clear();
    fixed->reportStepToDebugger();
    // One shape means its bounds travel inside the frame and no further vectors follow.
    ASSERT_EQ(m_link.calls.size(), 1u);
    EXPECT_EQ(m_link.calls[0].operation, "sendActorFrame");
    // Nine floats from offset 12, after 9 of rotation and 3 of translation: both velocities and
    // the position after them. That position is zero here although the actor stands at (1, 2, 3).
    const std::vector<float> zeros(9, 0.0f);
    EXPECT_EQ(std::vector<float>(m_link.calls[0].floats.begin() + 12, m_link.calls[0].floats.begin() + 21),
              zeros);
    EXPECT_TRUE(m_stream.reports.empty());
}

} // namespace
} // namespace vireo::physicssdk
