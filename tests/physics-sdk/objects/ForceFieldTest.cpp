// Force fields made through a scene, with their kernels and shape groups: a body in a constant field gains
// F/m x t, or F x t as a plain kind, or nothing as kind 4 (a table), and the gain follows the simulated time
// for steps of half, one and two sub-steps (a table); a body in two overlapping include groups is pushed
// once; two fields sharing a kernel share one working copy, kept while either uses it; setKernel(null) and
// the refused addShapeGroup cases report code 1 and change nothing; a kernel still in use is not released
// (code 2); sampling puts a point inside an include group and a later exclude group outside, runs the
// spherical, cylindrical and posed cartesian frames, follows an actor, skips torques without a buffer and
// writes nothing without positions; element objects get their scaled vectors in the mode their kind and
// flags pick, through an allocated scratch past 256 elements, owners once per step; the shape group's
// containment, iteration, refused kinds and overlap registry, reached through the scene's task queue; a
// destroyed field leaves the name table; at a connected debugger a field is announced under its scene with
// its values and each shape's geometry block (a table of the three solid kinds; a convex hull's block holds
// both ends of every face edge), and withdrawn with its shapes; the scene's debug view draws a field's bounds
// only while visualization is on; checked setters are refused with code 2 while another thread holds the
// write lock; a noisy field gives a body the same push whether or not another scene's noisy field steps
// between its steps.

#include "physics-sdk/objects/ForceField.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ForceFieldKernel.h"
#include "physics-sdk/objects/ForceFieldShapeGroup.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SceneDebugRenderable.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Checks force fields through whole scenes: the fixture opens a test with a gravity-free scene,
// its helpers make kernels, box fields, groups and bodies in it, and the test then either steps
// the scene and reads velocities or calls samplePoints, which needs no step. Without gravity, a
// velocity shows the field's push and nothing else. Element objects are not found by the scene
// itself; the tests enter them by hand through the built-in scheduler before stepping. The
// debugger tests put a recording link in place before the field is made and read back what was
// sent to it.
constexpr float kFieldStep = 1.0f / 60.0f;
// 120 steps of 1/60 are two seconds, so a force of 3 on a mass of 2 must end at speed 3.
constexpr uint32_t kFieldSteps = 120;

// A pose with a shift and no turn. The bounds checks lean on this: a box of half-width 1 placed at
// x = 10 has to begin at exactly x = 9.
Matrix3x4 fieldPoseAt(float x, float y, float z) {
    Matrix3x4 pose;
    pose.initOptionalIdentity(1);
    pose.translation.set(x, y, z);
    return pose;
}

// The dimensions are half-widths, so 1 spans from -1 to 1. The descriptor comes back by value;
// callers keep it in a local for as long as a shape array points at it.
BoxShapeDescriptor fieldBox(const Vector3& half, const Vector3& at) {
    BoxShapeDescriptor box;
    box.dimensions = half;
    box.localPose = fieldPoseAt(at.x, at.y, at.z);
    return box;
}

// An element object of the scene as a force field meets it: its elements at given points, recording the
// vectors each call hands it.
struct RecordingElements final : ElementObject {
    // kind belongs to the base, so it is assigned in the body and not in the initializer list.
    // Leaving out the owner makes the object count as its own owner.
    explicit RecordingElements(uint32_t elementKind, ElementObject* ownerObject = nullptr)
        : owner(ownerObject) {
        kind = elementKind;
    }
    // Answers the object itself when no owner was given, so a caller gets a usable target either
    // way and the vectors land in the object whose calls and received the test reads.
    ElementObject* getOwner() override { return owner != nullptr ? owner : this; }
    uint16_t getGroup() const override { return 0; }
    void getGroupsMask(uint32_t (&out)[4]) const override { out[0] = out[1] = out[2] = out[3] = 0; }
    uint32_t getElementCount() const override { return static_cast<uint32_t>(positions.size()); }
    // Hands out the vector's own storage. A later push_back may move it, so the tests fill
    // positions before they step the scene.
    const uint8_t* getPositions(uint32_t& stride) const override {
        stride = sizeof(Vector3);
        return reinterpret_cast<const uint8_t*>(positions.data());
    }
    // Says that these elements have no velocities by answering null, though the stride is still
    // set. The constant kernels of the element tests do not need any.
    const uint8_t* getVelocities(uint32_t& stride) const override {
        stride = sizeof(Vector3);
        return nullptr;
    }
    uint16_t getForceFieldMaterial() const override { return 0; }
    float getElementMass() const override { return elementMass; }
    // A fixed box whatever positions holds, even with elements at x = 3. The tests register the
    // overlap themselves, so they do not wait for these bounds to find it.
    void getBounds(MinMaxBox& out) const override { out.set(-1, -1, -1, 1, 1, 1); }
    // Takes a copy, because the caller's buffer may be scratch that is gone after the call. The
    // copy reads positions.size() packed vectors, which fits only a stride of sizeof(Vector3); the
    // stride is kept so that the test can check it.
    void addElementVectors(uint32_t mode, const Vector3* vectors, uint32_t stride) override {
        ++calls;
        lastMode = mode;
        received.assign(vectors, vectors + positions.size());
        lastStride = stride;
    }

    // Borrowed, not owned: the owner has to outlive the objects that point at it, so tests declare
    // it first.
    ElementObject* owner;
    std::vector<Vector3> positions;
    std::vector<Vector3> received;
    // Not 1, so that dividing by the mass shows: a force of 2 over one step gives 0.0333 undivided
    // and 0.0167 divided.
    float elementMass = 2.0f;
    uint32_t calls = 0;
    uint32_t lastMode = 0;
    uint32_t lastStride = 0;
};

// The helpers work on the member scene and take no scene argument. A test that wants boxBody to
// build elsewhere has to swap that member and put it back.
class ForceFieldTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
    }
    // Sets the constant and leaves the other parameters at their defaults, so the force is the
    // same at any point inside the field. The result is not checked here; a refused kernel comes
    // back as null.
    LinearForceFieldKernel* constantKernel(const Vector3& force) {
        ForceFieldKernelDescriptor d;
        d.constant = force;
        return scene->createForceFieldKernel(d);
    }
    // A field whose own include group is one box about the origin.
    PhysicsForceField* boxField(ForceFieldKernel* kernel, float half, uint32_t bodyKind = 3,
                                uint32_t flags = 0) {
        // The descriptor points at these two locals, which end with this method, so
        // createForceField must be finished with them when it returns.
        BoxShapeDescriptor box = fieldBox(Vector3{half, half, half}, Vector3{0.0f, 0.0f, 0.0f});
        const ShapeDescriptor* shapes[] = {&box};
        ForceFieldDescriptor d;
        d.kernel = kernel;
        d.includeShapes = shapes;
        d.includeShapeCount = 1;
        // The default kind 3 gives a body force over mass: force 4 on mass 2 for two seconds ends
        // at speed 4. The other categories keep the descriptor's own kinds.
        d.interactionKinds[kForceFieldCategoryBodies] = bodyKind;
        d.flags = flags;
        return scene->createForceField(d);
    }
    PhysicsActor* boxBody(const Vector3& at, float mass) {
        BoxShapeDescriptor box;
        box.dimensions.set(0.25f, 0.25f, 0.25f);
        BodyDescriptor body;
        body.mass = mass;
        // A huge countdown keeps the body awake through the whole run. Otherwise a body could stop
        // being simulated, and a velocity of zero would no longer prove that the field left it
        // alone.
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose = fieldPoseAt(at.x, at.y, at.z);
        actor.shapes.pushBack(&box);
        actor.body = &body;
        return scene->createActor(actor);
    }
    void run(uint32_t steps) {
        for (uint32_t i = 0; i < steps; ++i) {
            stepScene(scene, kFieldStep);
        }
    }
    // Makes a group that stands on its own in the scene and pushes nothing until a field takes it,
    // through its descriptor or addShapeGroup. With kForceFieldGroupExclude in flags it cuts its
    // volume out of the field.
    ForceFieldShapeGroup* boxGroup(const Vector3& half, const Vector3& at, uint32_t flags) {
        BoxShapeDescriptor box = fieldBox(half, at);
        const ShapeDescriptor* shapes[] = {&box};
        ForceFieldShapeGroupDescriptor d;
        d.groupFlags = flags;
        d.shapeDescriptors = shapes;
        d.shapeCount = 1;
        return scene->createForceFieldShapeGroup(d);
    }

    SdkScene* scene = nullptr;
};

// ---- the step's application to bodies ----

struct BodyKindRow {
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores, as gtest demands.
    const char* name;
    uint32_t kind;
    uint32_t flags;
    // Read only when pushed is true; a body left alone is expected at speed zero whatever stands
    // here.
    bool dividedByMass;
    bool pushed;
};

// The acceleration flag does not change a body's gain: both refined rows expect force times time
// over mass. Only kind 0 skips the division, so with mass 2 an x force of 3 gives speed 3 in the
// first two rows and 6 in the third.
const BodyKindRow kBodyKindRows[] = {
    {"RefinedKindAsForce", kForceFieldKindRefined, 0, true, true},
    {"RefinedKindAsAcceleration", kForceFieldKindRefined, kForceFieldFlagBodyAcceleration, true, true},
    {"PlainKindIsAnAcceleration", 0, 0, false, true},
    {"KindFourLeavesBodiesAlone", kForceFieldKindNone, 0, false, false},
};

class ForceFieldBodyKind : public ForceFieldTest, public testing::WithParamInterface<BodyKindRow> {};

TEST_P(ForceFieldBodyKind, ABodyInAConstantFieldGainsTheForceOverTime) {
    const BodyKindRow& row = GetParam();
    const Vector3 force{3.0f, -1.5f, 0.75f};
    const float mass = 2.0f;
    // A half-width of 10 holds the body to the end. In the plain row it speeds up to 6 along x and
    // travels about 6 from its start at 1, ending near 7; with a smaller box it would leave and
    // gain less.
    ASSERT_NE(boxField(constantKernel(force), 10.0f, row.kind, row.flags), nullptr);
    PhysicsActor* body = boxBody(Vector3{1.0f, 0.5f, -0.5f}, mass);
    ASSERT_NE(body, nullptr);
    run(kFieldSteps);
    // One sub-step per call is what lets the number of calls stand for the simulated time in the
    // next line.
    ASSERT_EQ(scene->getSubStepCount(), 1u);
    const float time = kFieldSteps * kFieldStep;
    // Speed gained per unit of force: 2 / 2 = 1 when divided by the mass, 2 when not, and 0 when
    // the kind leaves bodies alone.
    const float perUnit = row.pushed ? (row.dividedByMass ? time / mass : time) : 0.0f;
    Vector3 velocity;
    body->getLinearVelocity(velocity);
    const Vector3 want{force.x * perUnit, force.y * perUnit, force.z * perUnit};
    // The first part of the tolerance grows with the expected speed and vanishes when that is
    // zero, so the small fixed part is what the kind that pushes nothing is measured with.
    EXPECT_NEAR(velocity.x, want.x, 1e-4f * std::fabs(want.x) + 1e-6f);
    EXPECT_NEAR(velocity.y, want.y, 1e-4f * std::fabs(want.y) + 1e-6f);
    EXPECT_NEAR(velocity.z, want.z, 1e-4f * std::fabs(want.z) + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForceFieldBodyKind, testing::ValuesIn(kBodyKindRows),
                         [](const testing::TestParamInfo<BodyKindRow>& info) {
                             return std::string(info.param.name);
                         });

struct StepLengthRow {
    const char* name;
    float elapsed;
    uint32_t calls;
};

// Each row simulates two seconds at the scene's sub-step of 1/60: half steps (every other one runs no
// sub-step), whole steps and double steps (two sub-steps each).
const StepLengthRow kStepLengthRows[] = {
    {"HalfSteps", 1.0f / 120.0f, 240},
    {"WholeSteps", 1.0f / 60.0f, 120},
    {"DoubleSteps", 1.0f / 30.0f, 60},
};

class ForceFieldStepLength : public ForceFieldTest, public testing::WithParamInterface<StepLengthRow> {};

TEST_P(ForceFieldStepLength, TheGainFollowsTheSimulatedTimeWhateverTheSubSteps) {
    const StepLengthRow& row = GetParam();
    const Vector3 force{4.0f, 0.0f, 0.0f};
    const float mass = 2.0f;
    ASSERT_NE(boxField(constantKernel(force), 20.0f), nullptr);
    PhysicsActor* body = boxBody(Vector3{0.0f, 0.0f, 0.0f}, mass);
    ASSERT_NE(body, nullptr);
    // The three rows catch different mistakes. If a call that runs no sub-step still pushed for a
    // full 1/60, the half steps would end at 8 and not 4; if a call with two sub-steps pushed for
    // just one, the double steps would end at 2.
    for (uint32_t i = 0; i < row.calls; ++i) {
        stepScene(scene, row.elapsed);
    }
    // The factor 2 is the seconds that elapsed times calls makes: 240/120, 120/60 and 60/30. A new
    // row has to keep that product, or this expected speed of 4 / 2 * 2 = 4 is wrong for it.
    const float want = force.x / mass * 2.0f;
    Vector3 velocity;
    body->getLinearVelocity(velocity);
    EXPECT_NEAR(velocity.x, want, 1e-4f * want);
}

INSTANTIATE_TEST_SUITE_P(Steps, ForceFieldStepLength, testing::ValuesIn(kStepLengthRows),
                         [](const testing::TestParamInfo<StepLengthRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ForceFieldTest, ABodyOutsideTheFieldIsNotPushed) {
    ASSERT_NE(boxField(constantKernel(Vector3{3.0f, 0.0f, 0.0f}), 1.0f), nullptr);
    // The body's near side is at 4.75 and the field ends at 1, so there is no contact even with
    // some margin around the bounds. Zero can be compared exactly because nothing else in the
    // scene moves the body.
    PhysicsActor* body = boxBody(Vector3{5.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(body, nullptr);
    run(10);
    Vector3 velocity;
    EXPECT_TRUE(body->getLinearVelocity(velocity).isZero());
}

TEST_F(ForceFieldTest, ABodyInTwoOverlappingIncludeGroupsIsPushedOnce) {
    const Vector3 force{2.0f, 0.0f, 0.0f};
    ForceFieldShapeGroup* first = boxGroup(Vector3{30.0f, 30.0f, 30.0f}, Vector3{0.0f, 0.0f, 0.0f}, 0);
    ForceFieldShapeGroup* second = boxGroup(Vector3{30.0f, 30.0f, 30.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ForceFieldShapeGroup* groups[] = {first, second};
    ForceFieldDescriptor d;
    d.kernel = constantKernel(force);
    d.shapeGroups = groups;
    d.shapeGroupCount = 2;
    PhysicsForceField* field = scene->createForceField(d);
    ASSERT_NE(field, nullptr);
    // Inside both boxes for the whole run: at a force of 2 it travels about 4, and the groups
    // reach beyond 29. A push for each group would end at 8 where 4 is expected. With mass 1 it
    // makes no difference whether the kind divides by the mass.
    PhysicsActor* body = boxBody(Vector3{0.5f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(body, nullptr);
    run(kFieldSteps);
    Vector3 velocity;
    body->getLinearVelocity(velocity);
    EXPECT_NEAR(velocity.x, force.x * kFieldSteps * kFieldStep, 1e-4f * force.x * kFieldSteps * kFieldStep);
}

TEST_F(ForceFieldTest, AReleasedBodyLeavesTheRegistriesAndAFieldThatFollowedItLosesIt) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 10.0f);
    ASSERT_NE(field, nullptr);
    PhysicsActor* body = boxBody(Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    PhysicsActor* carrier = boxBody(Vector3{2.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(carrier, nullptr);
    // The box now rides on the carrier at x = 2 and, reaching from -8 to 12, still covers both
    // bodies, so the steps that follow fill the registry.
    field->setActor(carrier);
    run(2);
    EXPECT_NE(field->getIncludeGroup()->getOverlapCount(), 0u);
    scene->releaseActor(body);
    // Releasing the followed actor is allowed: the field drops its link to it and a warning is
    // reported, which is the last report the test reads.
    scene->releaseActor(carrier);
    EXPECT_EQ(field->getIncludeGroup()->getOverlapCount(), 0u);
    EXPECT_EQ(field->getActor(), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
    // Nothing is compared here. The steps only have to get through, which an entry or an actor
    // pointer left over from the released bodies could prevent.
    run(2);
}

// ---- kernels ----

TEST_F(ForceFieldTest, TwoFieldsSharingAKernelShareOneWorkingCopy) {
    LinearForceFieldKernel* kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    PhysicsForceField* first = boxField(kernel, 1.0f);
    PhysicsForceField* second = boxField(kernel, 2.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SceneForceFields& fields = *scene->getForceFields();
    EXPECT_EQ(fields.getKernelCopyCount(), 1u);
    EXPECT_EQ(first->getKernelCopy(), second->getKernelCopy());
    // What the fields evaluate is a clone, not the object the caller holds, so sharing has to be
    // looked up by kernel and counted by use.
    EXPECT_NE(first->getKernelCopy(), kernel);
    // Moving one field to another kernel gives its use of the copy back; the other keeps it.
    first->setKernel(constantKernel(Vector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(fields.getKernelCopyCount(), 2u);
    EXPECT_EQ(fields.getKernelCopyUses(kernel), 1u);
    scene->releaseForceField(second);
    // With its last user gone the copy goes too, and asking about a kernel that has no copy
    // answers 0. The one copy left belongs to the kernel that first was moved to.
    EXPECT_EQ(fields.getKernelCopyUses(kernel), 0u);
    EXPECT_EQ(fields.getKernelCopyCount(), 1u);
}

TEST_F(ForceFieldTest, SetKernelWithNullReportsCodeOneAndKeepsThePreviousKernel) {
    LinearForceFieldKernel* kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    PhysicsForceField* field = boxField(kernel, 1.0f);
    ASSERT_NE(field, nullptr);
    // Null does not mean "no kernel" here. Creation refuses a field without one as well, so the
    // old kernel has to stay in place when the new one is refused.
    field->setKernel(nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(field->getKernel(), kernel);
}

TEST_F(ForceFieldTest, AKernelAFieldStillUsesIsNotReleased) {
    LinearForceFieldKernel* kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    PhysicsForceField* field = boxField(kernel, 1.0f);
    ASSERT_NE(field, nullptr);
    scene->releaseForceFieldKernel(kernel);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(scene->getForceFields()->getKernelCount(), 1u);
    const Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 force;
    // A report alone would not show that the kernel survived, so the field is sampled after the
    // refusal. Once the field is released, the same release call succeeds.
    field->samplePoints(1, &point, nullptr, &force, nullptr);
    EXPECT_EQ(force.x, 1.0f);
    scene->releaseForceField(field);
    scene->releaseForceFieldKernel(kernel);
    EXPECT_EQ(scene->getForceFields()->getKernelCount(), 0u);
}

TEST_F(ForceFieldTest, ARefusedDescriptorMakesNoField) {
    ForceFieldDescriptor noKernel;
    EXPECT_EQ(scene->createForceField(noKernel), nullptr);
    ForceFieldDescriptor highGroup;
    highGroup.kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    // The kernel is set this time, so the refusal cannot come from what the first descriptor
    // lacked. The count at the end shows that neither attempt left a field behind in the scene's
    // list.
    highGroup.collisionGroup = 32;
    EXPECT_EQ(scene->createForceField(highGroup), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(scene->getForceFields()->getForceFieldCount(), 0u);
}

// ---- groups of a field ----

TEST_F(ForceFieldTest, AddingAGroupTwiceOrAnotherFieldsOwnGroupIsRefused) {
    LinearForceFieldKernel* kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    PhysicsForceField* field = boxField(kernel, 1.0f);
    PhysicsForceField* other = boxField(kernel, 1.0f);
    ForceFieldShapeGroup* group = boxGroup(Vector3{1, 1, 1}, Vector3{0, 0, 0}, 0);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(group, nullptr);
    field->addShapeGroup(*group);
    // Two, because the field's own include group is counted along with the added one. That is also
    // why one is left after the added group is released.
    EXPECT_EQ(field->getShapeGroupCount(), 2u);
    // Both refusals report the same code, so the last code could not show that one of them went
    // unreported; the count of reports can.
    const size_t reports = reportCount();
    field->addShapeGroup(*group);
    field->addShapeGroup(*other->getIncludeGroup());
    EXPECT_EQ(reportCount(), reports + 2);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(field->getShapeGroupCount(), 2u);
    EXPECT_EQ(group->getForceFieldCount(), 1u);
    // A released group leaves the fields that used it.
    scene->releaseForceFieldShapeGroup(group);
    EXPECT_EQ(field->getShapeGroupCount(), 1u);
}

TEST_F(ForceFieldTest, SetPoseAndSetActorClearTheBoundsAndTheNextUseRecomputesThem) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 1.0f);
    ASSERT_NE(field, nullptr);
    field->updateBounds();
    ASSERT_TRUE(field->hasValidBounds());
    field->setPose(fieldPoseAt(10.0f, 0.0f, 0.0f));
    // Moving the field only marks the bounds as out of date. Code that reads getBounds after a
    // move has to call updateBounds first.
    EXPECT_FALSE(field->hasValidBounds());
    field->updateBounds();
    EXPECT_TRUE(field->hasValidBounds());
    EXPECT_FLOAT_EQ(field->getBounds().minimum.x, 9.0f);
    PhysicsActor* carrier = boxBody(Vector3{0.0f, 5.0f, 0.0f}, 1.0f);
    field->setActor(carrier);
    EXPECT_FALSE(field->hasValidBounds());
    field->updateBounds();
    // The centre's y is the carrier's 5, to which the field's own pose adds 0, so the box of
    // half-width 1 begins at 4.
    EXPECT_FLOAT_EQ(field->getBounds().minimum.y, 4.0f);
}

// ---- sampling ----

TEST_F(ForceFieldTest, APointInAnIncludeGroupAndALaterExcludeGroupIsOutside) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 2.0f, 3.0f}), 2.0f);
    // The hole covers x from 0.5 to 1.5 inside a field that reaches from -2 to 2, so the first
    // point is in both groups, the second only in the include group and the third in neither.
    ForceFieldShapeGroup* hole =
        boxGroup(Vector3{0.5f, 0.5f, 0.5f}, Vector3{1.0f, 0.0f, 0.0f}, kForceFieldGroupExclude);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(hole, nullptr);
    // The hole joins after the field's own include group, and that order decides: the later group
    // has the last word on a point that lies in both.
    field->addShapeGroup(*hole);
    const Vector3 points[] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}};
    Vector3 forces[3];
    Vector3 torques[3];
    field->samplePoints(3, points, nullptr, forces, torques);
    EXPECT_TRUE(forces[0].isZero()) << "in the hole";
    EXPECT_EQ(forces[1].y, 2.0f);
    EXPECT_TRUE(forces[2].isZero()) << "outside every group";
    EXPECT_TRUE(torques[1].isZero());
}

TEST_F(ForceFieldTest, SamplingWithoutATorqueBufferWritesForcesOnlyAndWithoutPositionsNothing) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 2.0f);
    ASSERT_NE(field, nullptr);
    const Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 force{7.0f, 7.0f, 7.0f};
    field->samplePoints(1, &point, nullptr, &force, nullptr);
    EXPECT_EQ(force.x, 1.0f);
    // Seven is neither the kernel's force nor zero, so the check fails if the buffer is cleared as
    // well as if a force is written.
    Vector3 untouched{7.0f, 7.0f, 7.0f};
    field->samplePoints(1, nullptr, nullptr, &untouched, nullptr);
    EXPECT_EQ(untouched.x, 7.0f);
}

struct FrameRow {
    const char* name;
    uint32_t coordinates;
    // Given in the frame that coordinates picks, while point and want are in world space. In the
    // spherical row only the first component may show; a trace of either 5 in the answer would
    // mean that the components were mixed up.
    Vector3 constant;
    Vector3 point;
    Vector3 want;
};

// The field sits at (1, 0, 0) turned a quarter about z (local x is world y), so each frame's answer is the
// local one turned: the spherical frame's force lies along the local offset, the cylindrical one's along
// its radial part and the axis.
const FrameRow kFrameRows[] = {
    {"Cartesian",
     kForceFieldCoordinatesCartesian,
     {1.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 0.0f},
     {0.0f, 1.0f, 0.0f}},
    // World (1, 3, 0) is local (3, 0, 0): force 2 along local x, world y.
    {"Spherical",
     kForceFieldCoordinatesSpherical,
     {2.0f, 5.0f, 5.0f},
     {1.0f, 3.0f, 0.0f},
     {0.0f, 2.0f, 0.0f}},
    // World (1, 0, 2) is local (0, 0, 2): radial along local z (world z), the axis local y (world -x).
    {"Cylindrical",
     kForceFieldCoordinatesCylindrical,
     {1.0f, 0.5f, 0.0f},
     {1.0f, 0.0f, 2.0f},
     {-0.5f, 0.0f, 1.0f}},
};

class ForceFieldFrame : public ForceFieldTest, public testing::WithParamInterface<FrameRow> {};

TEST_P(ForceFieldFrame, SamplingTurnsTheKernelsAnswerBackToTheWorld) {
    const FrameRow& row = GetParam();
    // Half-width 5 takes in the points of the table, the farthest of which is 3 from the field's
    // centre. A point outside would be answered with zero and test nothing about the frame.
    PhysicsForceField* field = boxField(constantKernel(row.constant), 5.0f);
    ASSERT_NE(field, nullptr);
    Matrix3x4 pose = fieldPoseAt(1.0f, 0.0f, 0.0f);
    // Local x becomes world y. Were the matrix taken as its transpose, the turn would go the other
    // way and the cartesian row would answer (0, -1, 0).
    pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    field->setPose(pose);
    // The frame is set on the field and not on the kernel, so the kernel keeps its parameters and
    // the field decides how they are read.
    field->setCoordinates(row.coordinates);
    Vector3 force;
    Vector3 torque;
    field->samplePoints(1, &row.point, nullptr, &force, &torque);
    EXPECT_NEAR(force.x, row.want.x, 1e-5f);
    EXPECT_NEAR(force.y, row.want.y, 1e-5f);
    EXPECT_NEAR(force.z, row.want.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Frames, ForceFieldFrame, testing::ValuesIn(kFrameRows),
                         [](const testing::TestParamInfo<FrameRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ForceFieldTest, AFieldOnAnActorMovesWithIt) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 1.0f);
    PhysicsActor* carrier = boxBody(Vector3{5.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(carrier, nullptr);
    field->setActor(carrier);
    // The origin was inside the unit box before setActor, so a field that stayed where it was
    // would give exactly the opposite pair of answers. No step runs in between: sampling has to
    // take the actor's pose itself.
    const Vector3 points[] = {{5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Vector3 forces[2];
    Vector3 torques[2];
    field->samplePoints(2, points, nullptr, forces, torques);
    EXPECT_EQ(forces[0].x, 1.0f);
    EXPECT_TRUE(forces[1].isZero());
}

// ---- element objects ----

struct ElementRow {
    const char* name;
    uint32_t elementKind;
    uint32_t secondKind; // the second category's interaction kind
    uint32_t flags;
    uint32_t count;
    uint32_t wantMode; // 0: no call
    bool dividedByMass;
};

// The mode tells the receiver what it gets. A refined kind hands over a force undivided, or with
// the flag an acceleration that has already been divided by the element mass. A plain kind's
// answer counts as an acceleration as it stands, so it is not divided although the mode is the
// same.
const ElementRow kElementRows[] = {
    {"RefinedAsForce", kElementKindSecond, kForceFieldKindRefined, 0, 10, kElementForceModeForce, false},
    {"RefinedAsAcceleration", kElementKindSecond, kForceFieldKindRefined, kForceFieldFlagSecondAcceleration,
     10, kElementForceModeAcceleration, true},
    {"PlainKind", kElementKindSecond, 0, 0, 10, kElementForceModeAcceleration, false},
    {"KindFourLeavesThemAlone", kElementKindSecond, kForceFieldKindNone, 0, 10, 0, false},
    {"PastTheStackScratch", kElementKindSecond, kForceFieldKindRefined, 0, 300, kElementForceModeForce,
     false},
};

class ForceFieldElements : public ForceFieldTest, public testing::WithParamInterface<ElementRow> {};

TEST_P(ForceFieldElements, ElementsInsideGetTheScaledForceInTheirMode) {
    const ElementRow& row = GetParam();
    const Vector3 force{2.0f, 0.0f, -1.0f};
    LinearForceFieldKernel* kernel = constantKernel(force);
    BoxShapeDescriptor box = fieldBox(Vector3{1.0f, 1.0f, 1.0f}, Vector3{0.0f, 0.0f, 0.0f});
    const ShapeDescriptor* shapes[] = {&box};
    ForceFieldDescriptor d;
    d.kernel = kernel;
    d.includeShapes = shapes;
    d.includeShapeCount = 1;
    d.interactionKinds[kForceFieldCategorySecond] = row.secondKind;
    d.flags = row.flags;
    PhysicsForceField* field = scene->createForceField(d);
    ASSERT_NE(field, nullptr);
    RecordingElements elements(row.elementKind);
    for (uint32_t i = 0; i < row.count; ++i) {
        // Every other element outside the box.
        elements.positions.push_back(Vector3{(i % 2 == 0) ? 0.5f : 3.0f, 0.0f, 0.0f});
    }
    // The recording object is not known to the scene, so the overlap is announced here in the way
    // the scheduler would announce one it had found. Without this line the step would have no
    // elements to push.
    scene->getBuiltInScheduler().onGroupElementAdded(&field->getIncludeGroup()->pairSide(), &elements);
    stepScene(scene, kFieldStep);
    if (row.wantMode == 0) {
        EXPECT_EQ(elements.calls, 0u);
        return;
    }
    // Fatal on purpose: without a call received is empty, and the loop below would read past its
    // end.
    ASSERT_EQ(elements.calls, 1u);
    EXPECT_EQ(elements.lastMode, row.wantMode);
    EXPECT_EQ(elements.lastStride, sizeof(Vector3));
    // The vectors arrive already multiplied by the step time. An x force of 2 becomes 2/60 =
    // 0.0333, or 0.0167 when it is divided by the mass of 2 as well.
    const float scale = kFieldStep / (row.dividedByMass ? elements.elementMass : 1.0f);
    for (uint32_t i = 0; i < row.count; ++i) {
        const bool inside = i % 2 == 0;
        // Elements outside the box get a zero entry and are not left out, so entry i belongs to
        // position i for the receiver.
        EXPECT_NEAR(elements.received[i].x, inside ? force.x * scale : 0.0f, 1e-6f) << i;
        EXPECT_NEAR(elements.received[i].z, inside ? force.z * scale : 0.0f, 1e-6f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForceFieldElements, testing::ValuesIn(kElementRows),
                         [](const testing::TestParamInfo<ElementRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ForceFieldTest, OwnedElementObjectsReachTheirOwnerOncePerStep) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 1.0f);
    ASSERT_NE(field, nullptr);
    RecordingElements owner(kElementKindSecond);
    // Only the owner has a position. The two owned objects are empty and serve just to lead the
    // field to it, twice.
    owner.positions.push_back(Vector3{0.0f, 0.0f, 0.0f});
    RecordingElements first(kElementKindSecondOwned, &owner);
    RecordingElements second(kElementKindSecondOwned, &owner);
    ShapeGroupSide& side = field->getIncludeGroup()->pairSide();
    scene->getBuiltInScheduler().onGroupElementAdded(&side, &first);
    // The two sides are passed the other way round from the line before: the notification has to
    // find out for itself which of them is the group.
    scene->getBuiltInScheduler().onGroupElementAdded(&second, &side);
    stepScene(scene, kFieldStep);
    // Two overlaps lead to the same owner, yet it is pushed once. A call for each owned object
    // would double its gain.
    EXPECT_EQ(owner.calls, 1u);
    EXPECT_EQ(first.calls, 0u);
}

// ---- the shape group ----

TEST_F(ForceFieldTest, AGroupsPointTestNeedsAVolumeAndNotOnlyItsBounds) {
    SphereShapeDescriptor a;
    a.radius = 1.0f;
    a.localPose = fieldPoseAt(-2.0f, 0.0f, 0.0f);
    SphereShapeDescriptor b;
    b.radius = 1.0f;
    b.localPose = fieldPoseAt(2.0f, 0.0f, 0.0f);
    const ShapeDescriptor* shapes[] = {&a, &b};
    ForceFieldShapeGroupDescriptor d;
    d.shapeDescriptors = shapes;
    d.shapeCount = 2;
    ForceFieldShapeGroup* group = scene->createForceFieldShapeGroup(d);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(scene->getForceFields()->isRegistered(group));
    // The group is in no field and no step has run, so the test brings the bounds and then the
    // shapes up to date itself before it asks about points.
    EXPECT_TRUE(group->updateBounds());
    group->refreshShapes();
    EXPECT_TRUE(group->containsPoint(Vector3{2.5f, 0.0f, 0.0f}));
    // The spheres of radius 1 at -2 and 2 give bounds from -3 to 3, which hold the origin, but the
    // origin is 2 away from either centre.
    EXPECT_FALSE(group->containsPoint(Vector3{0.0f, 0.0f, 0.0f})) << "inside the bounds, between the spheres";
    EXPECT_FALSE(group->containsPoint(Vector3{0.0f, 5.0f, 0.0f}));
}

TEST_F(ForceFieldTest, TheShapeIteratorWalksTheShapesThenAnswersNull) {
    ForceFieldShapeGroup* group = boxGroup(Vector3{1, 1, 1}, Vector3{0, 0, 0}, 0);
    ASSERT_NE(group, nullptr);
    SphereShapeDescriptor sphere;
    ForceFieldShape* second = group->createShape(sphere);
    ASSERT_NE(second, nullptr);
    group->resetShapeIterator();
    ForceFieldShape* first = group->getNextShape();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getKind(), kVolumeKindBox);
    EXPECT_EQ(group->getNextShape(), second);
    EXPECT_EQ(group->getNextShape(), nullptr);
    // Asked twice, to show that the walk stays at its end and does not start over until
    // resetShapeIterator is called.
    EXPECT_EQ(group->getNextShape(), nullptr);
    // The index is signed, and a negative one is answered with null, not used to read before the
    // first shape.
    EXPECT_EQ(group->getShape(-1), nullptr);
    EXPECT_EQ(group->getShape(1), second);
    group->releaseShape(*second);
    EXPECT_EQ(group->getShapeCount(), 1u);
}

TEST_F(ForceFieldTest, AShapeOfAnotherKindMakesNoVolume) {
    ForceFieldShapeGroup* group = boxGroup(Vector3{1, 1, 1}, Vector3{0, 0, 0}, 0);
    ASSERT_NE(group, nullptr);
    PlaneShapeDescriptor plane;
    // A plane encloses nothing, so it cannot be a field volume. The refusal leaves the group with
    // just the box it had.
    EXPECT_EQ(group->createShape(plane), nullptr);
    EXPECT_EQ(group->getShapeCount(), 1u);
    SphereShapeDescriptor bad;
    // Here the unusable shape comes with the group's own descriptor, and one such shape is enough
    // to refuse the whole group.
    bad.radius = -1.0f;
    const ShapeDescriptor* shapes[] = {&bad};
    ForceFieldShapeGroupDescriptor d;
    d.shapeDescriptors = shapes;
    d.shapeCount = 1;
    EXPECT_EQ(scene->createForceFieldShapeGroup(d), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
}

TEST_F(ForceFieldTest, TheSceneQueuesNotificationsReachTheGroupsRegistry) {
    ForceFieldShapeGroup* group = boxGroup(Vector3{1, 1, 1}, Vector3{0, 0, 0}, 0);
    PhysicsActor* one = boxBody(Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(one, nullptr);
    ShapeCoreInterface* core = one->getShapes()[0]->getCoreCopy();
    ASSERT_NE(core, nullptr);
    SceneTaskQueue& queue = scene->getBuiltInScheduler();
    queue.onGroupShapeAdded(&group->pairSide(), core);
    // The same pair announced again adds no second record: a single removal further down is enough
    // to bring the count back to 0.
    queue.onGroupShapeAdded(&group->pairSide(), core);
    EXPECT_EQ(group->getOverlapCount(), 1u);
    EXPECT_TRUE(group->holdsOverlap(core));
    // Only the address matters here. It is not a shape core at all, so removeOverlap must look it
    // up without reading through it.
    EXPECT_FALSE(group->removeOverlap(reinterpret_cast<ShapeCoreInterface*>(group))) << "not registered";
    queue.onGroupShapeRemoved(core, &group->pairSide());
    EXPECT_EQ(group->getOverlapCount(), 0u) << "the chain's last record removes the entry";
    // The chained answers: one entry now, then empty again.
    EXPECT_TRUE(group->addOverlap(core));
    EXPECT_TRUE(group->removeOverlap(core));
    GroupPairObject plain{kElementKindSecond};
    EXPECT_TRUE(group->addPlainOverlap(&plain));
    EXPECT_TRUE(group->removePlainOverlap(&plain));
    // The entry left with the call before, so a repeated removal answers false and is not an
    // error.
    EXPECT_FALSE(group->removePlainOverlap(&plain));
}

TEST_F(ForceFieldTest, ADestroyedFieldLeavesTheNameTable) {
    PhysicsForceField* field = boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 1.0f);
    ASSERT_NE(field, nullptr);
    field->setName("updraft");
    EXPECT_STREQ(field->getName(), "updraft");
    // Names are kept by address, so the address is saved before the release and only compared
    // afterwards. An entry left behind would give its name to whatever object is placed there
    // next.
    const void* address = field;
    scene->releaseForceField(field);
    EXPECT_EQ(getObjectName(address), nullptr);
}

// ---- the scene's debug view, the write lock and the noise word ----

uint32_t linesOfColour(const DebugRenderableView* view, uint32_t colour) {
    uint32_t count = 0;
    // A null view counts as one without lines, so callers can pass the scene's answer straight in.
    for (uint32_t i = 0; view != nullptr && i < view->lineCount; ++i) {
        count += view->lines[i].colour == colour ? 1u : 0u;
    }
    return count;
}

TEST_F(ForceFieldTest, TheDebugViewDrawsAFieldsBoundsOnlyWhileVisualizationIsOn) {
    ASSERT_NE(boxField(constantKernel(Vector3{1.0f, 0.0f, 0.0f}), 1.0f), nullptr);
    // Set outright, so the check does not depend on the parameter's default. No step runs before
    // either look: the view has to follow the parameter when it is asked for. Counting by colour
    // leaves out lines drawn for anything else.
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 0.0f));
    EXPECT_EQ(linesOfColour(scene->getDebugRenderable(), kForceFieldBoundsColour), 0u);
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 1.0f));
    EXPECT_EQ(linesOfColour(scene->getDebugRenderable(), kForceFieldBoundsColour), 12u) << "a box's edges";
}

TEST_F(ForceFieldTest, CheckedSettersAreRefusedWhileAnotherThreadHoldsTheWriteLock) {
    LinearForceFieldKernel* kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    PhysicsForceField* field = boxField(kernel, 1.0f);
    ASSERT_NE(field, nullptr);
    WriteLockHolder holder(*scene->getWriteLock());
    ASSERT_TRUE(holder.acquired());
    kernel->setConstant(Vector3{5.0f, 0.0f, 0.0f});
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    field->setFlags(kForceFieldFlagBodyAcceleration);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    holder.release();
    Vector3 constant;
    // Both setters report the same code, so it is these unchanged values that show that each of
    // them was refused.
    EXPECT_EQ(kernel->getConstant(constant).x, 1.0f);
    EXPECT_EQ(field->getFlags(), 0u);
}

TEST_F(ForceFieldTest, ANoisyFieldPushesTheSameWhetherOrNotAnotherScenesFieldStepsBetween) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, 0.0f, 0.0f);
    auto noisyScene = [&](SdkScene* into, PhysicsActor*& body) {
        ForceFieldKernelDescriptor d;
        d.constant.set(1.0f, 1.0f, 1.0f);
        d.noise.set(0.5f, 0.5f, 0.5f);
        BoxShapeDescriptor box = fieldBox(Vector3{20.0f, 20.0f, 20.0f}, Vector3{0.0f, 0.0f, 0.0f});
        const ShapeDescriptor* shapes[] = {&box};
        ForceFieldDescriptor field;
        field.kernel = into->createForceFieldKernel(d);
        field.includeShapes = shapes;
        field.includeShapeCount = 1;
        ASSERT_NE(into->createForceField(field), nullptr);
        // boxBody builds in the member scene, so the member is switched for that one call. It is
        // put back before the assertion, because a failed ASSERT leaves the lambda at once and
        // would otherwise skip the restore.
        SdkScene* kept = scene;
        scene = into;
        body = boxBody(Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
        scene = kept;
        ASSERT_NE(body, nullptr);
    };
    SdkScene* alone = createScene(descriptor);
    SdkScene* first = createScene(descriptor);
    SdkScene* second = createScene(descriptor);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    PhysicsActor* aloneBody = nullptr;
    PhysicsActor* firstBody = nullptr;
    PhysicsActor* secondBody = nullptr;
    noisyScene(alone, aloneBody);
    noisyScene(first, firstBody);
    noisyScene(second, secondBody);
    // The reference run: 30 steps with no other noisy field stepping in between. The second
    // scene's body is not read later; that scene is there to draw noise between the first one's
    // steps.
    for (int i = 0; i < 30; ++i) {
        stepScene(alone, kFieldStep);
    }
    for (int i = 0; i < 30; ++i) {
        stepScene(first, kFieldStep);
        stepScene(second, kFieldStep);
    }
    Vector3 want;
    Vector3 got;
    aloneBody->getLinearVelocity(want);
    firstBody->getLinearVelocity(got);
    // Compared exactly, since both scenes run the same operations from the same starting word. If
    // the scenes shared one noise word, the second scene's draws would shift the first one's and
    // the values would part.
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    // The constant is the same on the three axes, so without noise x and y would be equal. This
    // keeps the comparison above from passing on a field that draws no noise at all.
    EXPECT_NE(want.x, want.y) << "the noise changed the push";
}

// ---- the remote debugger ----

struct GeometryBlockRow {
    const char* name;
    uint32_t kind;
    // The whole block: 8 bytes of size and kind, 36 of rotation, 12 of position, then the sizes as
    // floats. A sphere has one, so 8 + 48 + 4 = 60; a capsule has two, 64; a box has three, 68.
    uint32_t bytes;
    // The first float after the position: a radius, or a box's half-width along x. It has to match
    // the descriptor that the test builds for the same kind.
    float firstSize;
};

const GeometryBlockRow kGeometryBlockRows[] = {
    {"Sphere", kVolumeKindSphere, 60, 0.5f},
    {"Box", kVolumeKindBox, 68, 0.25f},
    {"Capsule", kVolumeKindCapsule, 64, 0.75f},
};

class ForceFieldDebugger : public ForceFieldTest, public testing::WithParamInterface<GeometryBlockRow> {
protected:
    void SetUp() override {
        ForceFieldTest::SetUp();
        // Put in place after the scene exists and before the test makes its field, so the recorded
        // calls include the whole life of the field.
        installObjectDebuggerLink(&link);
    }
    void TearDown() override {
        // The link is a member of the fixture and is installed by pointer, so it is taken out
        // first; the scene's teardown then sends nothing to it.
        installObjectDebuggerLink(nullptr);
        ForceFieldTest::TearDown();
    }
    // Walks to the end and keeps the latest match, because a buffer may be sent more than once for
    // one shape; null means no such call. The answer points into the recorded calls, so use it
    // before anything else is made or released.
    const RecordingDebuggerLink::Call* lastCall(const char* operation, const void* identity) const {
        const RecordingDebuggerLink::Call* found = nullptr;
        for (const auto& call : link.calls) {
            if (call.operation == operation && call.identity == identity) {
                found = &call;
            }
        }
        return found;
    }

    RecordingDebuggerLink link;
};

TEST_P(ForceFieldDebugger, AFieldIsAnnouncedWithItsShapesGeometryAndWithdrawnWithThem) {
    const GeometryBlockRow& row = GetParam();
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    BoxShapeDescriptor box;
    box.dimensions.set(0.25f, 1.0f, 2.0f);
    CapsuleShapeDescriptor capsule;
    capsule.radius = 0.75f;
    capsule.height = 2.0f;
    const ShapeDescriptor* shape =
        row.kind == kVolumeKindSphere ? static_cast<const ShapeDescriptor*>(&sphere)
        : row.kind == kVolumeKindBox  ? static_cast<const ShapeDescriptor*>(&box)
                                      : static_cast<const ShapeDescriptor*>(&capsule);
    ForceFieldDescriptor d;
    d.kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    // The address of one pointer serves as an array of length one, so shape has to stay in place
    // until the field is created.
    d.includeShapes = &shape;
    d.includeShapeCount = 1;
    d.pose = fieldPoseAt(1.0f, 2.0f, 3.0f);
    PhysicsForceField* field = scene->createForceField(d);
    ASSERT_NE(field, nullptr);
    const RecordingDebuggerLink::Call* created = lastCall("createObject", field);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->typeCode, kFieldDebugTypeCode);
    bool attached = false;
    for (const auto& call : link.calls) {
        // Other objects are attached too, so any match will do. The scene pointer is read as
        // bytes, which makes the plus two an offset of two bytes and not of two scenes.
        attached |= call.operation == "attachObject" && call.other == field &&
                    call.identity == reinterpret_cast<const char*>(scene) + 2;
    }
    EXPECT_TRUE(attached) << "under the scene's identity plus two";
    ForceFieldShape* volume = field->getIncludeGroup()->getShape(0);
    ASSERT_NE(volume, nullptr);
    const RecordingDebuggerLink::Call* block = lastCall("sendBuffer", volume);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->bytes.size(), row.bytes);
    uint32_t words[2];
    std::memcpy(words, block->bytes.data(), sizeof(words));
    EXPECT_EQ(words[0], row.bytes);
    EXPECT_EQ(words[1], row.kind);
    float position[3];
    // Skips the 8 bytes of size and kind and the nine rotation floats. The sizes follow this
    // position, at 8 + 48.
    std::memcpy(position, block->bytes.data() + 8 + 36, sizeof(position));
    EXPECT_EQ(position[0], 1.0f) << "the shape's world position follows the field's pose";
    EXPECT_EQ(position[2], 3.0f);
    float firstSize = 0.0f;
    std::memcpy(&firstSize, block->bytes.data() + 8 + 48, sizeof(firstSize));
    EXPECT_EQ(firstSize, row.firstSize);
    scene->releaseForceField(field);
    // Both objects are gone by now, and their pointers serve only as identities to look up in the
    // record.
    EXPECT_NE(lastCall("removeObject", volume), nullptr);
    EXPECT_NE(lastCall("removeObject", field), nullptr);
}

using ForceFieldDebuggerConvex = ForceFieldDebugger;

// Uses TEST_F on a fixture that carries a parameter interface, so GetParam must not be called: no
// row is set here. The alias gives the test a suite name of its own and so keeps it apart from the
// parameterized one.
TEST_F(ForceFieldDebuggerConvex, AConvexShapesBlockHoldsBothEndsOfEveryFaceEdgeInTheWorld) {
    ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    std::vector<Vector3> points;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs of x, y and z, which gives the eight corners of a
        // cube: i = 5 is (1, -1, 1).
        points.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    }
    MeshDescription description;
    description.vertexCount = 8;
    description.pointStride = sizeof(Vector3);
    description.points = points.data();
    // Only points are given and no faces, so the cooking has to work out the hull itself.
    description.flags = kConvexFlagComputeHull;
    PhysicsByteStream cooked;
    ASSERT_TRUE(cookConvexMesh(description, cooked));
    PhysicsConvexMesh* mesh = m_root->createConvexMesh(cooked);
    ASSERT_NE(mesh, nullptr);
    ConvexShapeDescriptor convex;
    convex.mesh = mesh;
    const ShapeDescriptor* shape = &convex;
    ForceFieldDescriptor d;
    d.kernel = constantKernel(Vector3{1.0f, 0.0f, 0.0f});
    d.includeShapes = &shape;
    d.includeShapeCount = 1;
    d.pose = fieldPoseAt(10.0f, 0.0f, 0.0f);
    PhysicsForceField* field = scene->createForceField(d);
    ASSERT_NE(field, nullptr);
    const RecordingDebuggerLink::Call* block = lastCall("sendBuffer", field->getIncludeGroup()->getShape(0));
    ASSERT_NE(block, nullptr);
    // The box's hull: six faces of four edges each.
    ASSERT_EQ(block->bytes.size(), 8u + 24u * 24u);
    // An edge takes two ends of three floats, 24 bytes. The 24 edges are the cube's 12 counted
    // twice, as two faces share each, so 576 bytes make 144 floats.
    std::vector<float> ends((block->bytes.size() - 8) / 4);
    std::memcpy(ends.data(), block->bytes.data() + 8, block->bytes.size() - 8);
    for (size_t e = 0; e < ends.size(); e += 6) {
        // Each end is a corner of the box about (10, 0, 0); the two ends of an edge differ on one axis.
        int differing = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const float centre = axis == 0 ? 10.0f : 0.0f;
            EXPECT_NEAR(std::fabs(ends[e + axis] - centre), 1.0f, 1e-5f);
            // Along one axis two corners are either 2 apart or level, so a threshold of 1 tells
            // these cases apart with room for rounding.
            differing += std::fabs(ends[e + axis] - ends[e + 3 + axis]) > 1.0f ? 1 : 0;
        }
        EXPECT_EQ(differing, 1) << "edge " << e / 6;
    }
    // The order runs from user to used: the field with its convex shape goes first, then the mesh
    // it was made from, and the cooking library is closed last.
    scene->releaseForceField(field);
    m_root->releaseConvexMesh(mesh);
    closePhysicsCooking();
}

// Covers only the TEST_P case of the fixture; the convex test is registered under its alias and
// runs once, without a row.
INSTANTIATE_TEST_SUITE_P(Kinds, ForceFieldDebugger, testing::ValuesIn(kGeometryBlockRows),
                         [](const testing::TestParamInfo<GeometryBlockRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo::physicssdk
