// Covers the contact points a scene core's real step hands its users, for a unit box resting on a static
// box through the box-box kernel: with contact reports on (through the body's contact notification, whose
// forces keep a point store, and through a contact drawing parameter alone, which keeps a patch store) the
// pair's contact stream (also when the modification callback read the points before the solve) parses back to
// the four lower corners on the ground's top face with the face's normal, pointing from the second shape to
// the first, and each separation that corner's gap at the pose its contacts were found at, for both stores
// alike (the surfaces' distance, skin widths taken off), and only the last step's report (each step starts
// the stream afresh and its forces are that step's); the contact drawing draws
// each normal from those corners; and a contact modification callback changes what the solver gives:
// it runs on every point before the solve and again in the island pass; unchanged points stop a sliding
// box at the friction's rate, points with their friction taken away let it
// slide on at its speed, and refused points let it fall freely.

#include "SceneStepTestScene.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kPointsStep = 1.0f / 60.0f;
constexpr float kPointsGravity = 9.81f;
// Each shape's skin width: the pair's contact distance is their sum.
constexpr float kPointsSkin = 0.01f;
constexpr uint32_t kDrawNormalParameter = 34;
constexpr uint32_t kDrawCrossParameter = 33;
// An actor flag that asks for the user's contact modification.
constexpr uint32_t kActorContactModify = 0x10;
// A report bit of an actor's report word.
constexpr uint32_t kActorReportTouch = 0x4;

float wordFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// One point of a parsed contact stream.
struct StreamPoint {
    Vector3 point;
    Vector3 normal;
    float separation;
};

// The pairs' points of a contact stream, and its pair count and first pair's shape references.
struct ParsedStream {
    uint32_t pairCount = 0;
    const void* first = nullptr;
    const void* second = nullptr;
    std::vector<StreamPoint> points;
};

ParsedStream parseStream(const uint32_t* words, uint32_t count) {
    ParsedStream parsed;
    uint32_t at = 0;
    auto next = [&]() { return at < count ? words[at++] : 0u; };
    auto vector = [&]() {
        const float x = wordFloat(next());
        const float y = wordFloat(next());
        return Vector3{x, y, wordFloat(next())};
    };
    parsed.pairCount = next();
    for (uint32_t pair = 0; pair < parsed.pairCount && at < count; ++pair) {
        if (pair == 0) {
            parsed.first = readStreamReference(words, at);
            parsed.second = readStreamReference(words, at + 2);
        }
        at += 4;
        const uint32_t header = next();
        const uint32_t flags = header >> 16;
        for (uint32_t patch = 0; patch < (header & 0xFFFF) && at < count; ++patch) {
            const Vector3 normal = vector();
            const uint32_t points = next();
            for (uint32_t p = 0; p < points && at < count; ++p) {
                StreamPoint point{vector(), normal, 0.0f};
                const uint32_t separationWord = next();
                // Bits 0-30 carry the separation's magnitude; bit 31 is the wide-feature mark.
                point.separation = wordFloat(separationWord & 0x7FFFFFFFu);
                if ((flags & kStreamPairForces) != 0) {
                    next();
                }
                if ((flags & kStreamPairFeatures) != 0) {
                    next();
                    if ((separationWord & kStreamSeparationWideFeatures) != 0) {
                        next();
                    }
                }
                parsed.points.push_back(point);
            }
        }
    }
    return parsed;
}

class SceneContactPointsTest : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        // Box pairs go through the box-box kernel, whatever another test left in the table.
        kernelBefore = contactFunction(kShapeKindBox, kShapeKindBox);
        setContactFunction(kShapeKindBox, kShapeKindBox, &collideBoxBox);
        for (uint32_t id : kDrawingParameters) {
            saved[id] = getSdkParameterTable().values[id];
        }
        makeStepScene(Vector3{0.0f, -kPointsGravity, 0.0f});
    }
    void TearDown() override {
        for (uint32_t id : kDrawingParameters) {
            getSdkParameterTable().values[id] = saved[id];
        }
        SceneStepTestScene::TearDown();
        setContactFunction(kShapeKindBox, kShapeKindBox, kernelBefore);
    }
    static void setParameter(uint32_t id, float value) { getSdkParameterTable().values[id] = value; }

    ShapeCore* makeSkinnedBox(RigidBodyCore* owner, const Vector3& halfExtents, const Vector3& position) {
        ShapeCreationRecord record;
        record.kind = kShapeBox;
        record.body = owner;
        record.halfExtents = halfExtents;
        record.localPosition = position;
        record.skinWidth = kPointsSkin;
        auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }
    // The ground (10 x 1 x 10, its top face at y = 0) and a unit box of mass 1 on it, resting one contact
    // distance deep, moving at the velocity.
    void buildBoxOnGround(const Vector3& velocity = Vector3{0.0f, 0.0f, 0.0f}) {
        ground = makeSkinnedBox(nullptr, Vector3{5.0f, 0.5f, 5.0f}, Vector3{0.0f, -0.5f, 0.0f});
        BodyCoreDescriptor descriptor =
            boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.0f, 0.5f - 2 * kPointsSkin, 0.0f}, 1.0f);
        descriptor.linearVelocity = velocity;
        box = makeBody(descriptor);
        makeSkinnedBox(box, Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.0f, 0.0f, 0.0f});
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            stepOnce(kPointsStep);
        }
    }
    PairInteraction* onlyPair() {
        ScenePairManager* pairs = stepScene->getPairManager();
        EXPECT_NE(pairs, nullptr);
        EXPECT_EQ(pairs != nullptr ? pairs->interactionCount() : 0u, 1u);
        return pairs != nullptr && pairs->interactionCount() == 1 ? pairs->interactionAt(0) : nullptr;
    }
    // Whether the pair's low-level constraint keeps a point store (else a patch store).
    bool keepsPointStore(const PairInteraction& pair) {
        LowLevelScene* lowLevel = findSceneByHandle(stepScene->getLowLevelScene());
        const PairRecord* record = lowLevel != nullptr ? lowLevel->findPair(pair.contactConstraint) : nullptr;
        EXPECT_NE(record, nullptr);
        return record != nullptr && record->pointStore() != nullptr;
    }
    // The contact normal: from the pair's second shape towards its first.
    float normalTowardsFirst(const PairInteraction& pair) const {
        return pair.shapes[0] == ground ? -1.0f : 1.0f;
    }

    void expectCorner(const Vector3& point, const char* what) const {
        const Vector3 centre = box->massPose.position;
        EXPECT_NEAR(std::fabs(point.x - centre.x), 0.5f, 1e-3f) << what;
        EXPECT_NEAR(std::fabs(point.z - centre.z), 0.5f, 1e-3f) << what;
        // On the touching faces: between the box's lower face and the ground's top face.
        EXPECT_LE(point.y, 1e-3f) << what;
        EXPECT_GE(point.y, centre.y - 0.5f - 1e-3f) << what;
    }

    static constexpr uint32_t kDrawingParameters[] = {kSdkParameterVisualizationScale, 33, 34, 35, 36};
    float saved[kSdkParameterCount] = {};
    NarrowPhaseFunction kernelBefore = nullptr;
    ShapeCore* ground = nullptr;
    RigidBodyCore* box = nullptr;
};

struct ReportCase {
    const char* name;
    bool notify;     // the body's contact notification: forces reported, a point store
    bool modify;     // a contact modification callback that changes nothing: the points are read first
    bool pointStore; // the store the pair keeps
};

class UnchangingModifier : public ContactModifyCallback {
public:
    bool onContactConstraint(uint32_t&, const void*, const void*, int32_t, int32_t,
                             ContactModifyRecord&) override {
        return true;
    }
};

class SceneContactStreamTest : public SceneContactPointsTest,
                               public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SceneContactStreamTest, TheStreamParsesBackToTheCornersOnTheTouchingFacesWithTheFaceNormal) {
    const ReportCase& c = GetParam();
    buildBoxOnGround();
    box->reportFlags |= kActorReportTouch;
    if (c.notify) {
        box->setStateFlag(kBodyStateNotifyContacts);
    } else {
        // Drawing crosses alone asks for the points.
        setParameter(kSdkParameterVisualizationScale, 1.0f);
        setParameter(kDrawCrossParameter, 1.0f);
    }
    UnchangingModifier modifier;
    if (c.modify) {
        box->actorFlags |= kActorContactModify;
        stepScene->getPairManager()->contactModifyCallback = &modifier;
    }
    steps(60);
    PairInteraction* pair = onlyPair();
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->actorPair, nullptr);
    EXPECT_EQ(keepsPointStore(*pair), c.pointStore);
    // The stream holds the last step's report alone.
    stepOnce(kPointsStep);

    const ContactStreamWriter& stream = pair->actorPair->stream;
    const ParsedStream parsed = parseStream(stream.words(), stream.wordCount());
    ASSERT_EQ(parsed.pairCount, 1u);
    EXPECT_EQ(parsed.first, shapeReferenceOf(pair->shapes[0]));
    EXPECT_EQ(parsed.second, shapeReferenceOf(pair->shapes[1]));
    ASSERT_EQ(parsed.points.size(), 4u) << "the four lower corners";
    const float up = normalTowardsFirst(*pair);
    // Each corner's gap below the ground's top face (y = 0) at the pose the step's contacts were found at
    // (the box rocks by micrometres, so each corner has its own): the surfaces' distance, skins taken off.
    const RigidPose found = box->previousMassPose;
    auto cornerGap = [&](const Vector3& point) {
        const Vector3 local{point.x > found.position.x ? 0.5f : -0.5f, -0.5f,
                            point.z > found.position.z ? 0.5f : -0.5f};
        return static_cast<double>(found.position.y) +
               static_cast<double>(found.rotation.rotateVector(local).y);
    };
    bool corners[2][2] = {{false, false}, {false, false}};
    for (const StreamPoint& point : parsed.points) {
        expectCorner(point.point, c.name);
        corners[point.point.x > 0 ? 1 : 0][point.point.z > 0 ? 1 : 0] = true;
        EXPECT_NEAR(point.normal.x, 0.0f, 1e-5f);
        EXPECT_NEAR(point.normal.y, up, 1e-5f);
        EXPECT_NEAR(point.normal.z, 0.0f, 1e-5f);
        // The stream keeps the separation's magnitude (its sign bit is the wide-feature mark).
        EXPECT_NEAR(point.separation, std::fabs(cornerGap(point.point)), 1e-6) << c.name;
        EXPECT_LE(point.separation, 2 * kPointsSkin + 2e-3f) << "within the contact distance";
    }
    for (const auto& row : corners) {
        EXPECT_TRUE(row[0] && row[1]) << "each corner once";
    }
    stepScene->getPairManager()->contactModifyCallback = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Reports, SceneContactStreamTest,
                         ::testing::Values(ReportCase{"PointStoreByNotification", true, false, true},
                                           ReportCase{"PointStoreReadBeforeTheSolve", true, true, true},
                                           ReportCase{"PatchStoreByDrawing", false, false, false}),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SceneContactPointsTest, EachStepsStreamHoldsThatStepsPointsAndItsForcesOnly) {
    buildBoxOnGround();
    box->reportFlags |= kActorReportTouch;
    box->setStateFlag(kBodyStateNotifyContacts);
    steps(60);
    PairInteraction* pair = onlyPair();
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->actorPair, nullptr);
    for (int step = 0; step < 3; ++step) {
        stepOnce(kPointsStep);
        const ContactStreamWriter& stream = pair->actorPair->stream;
        const ParsedStream parsed = parseStream(stream.words(), stream.wordCount());
        EXPECT_EQ(parsed.pairCount, 1u) << "step " << step;
        EXPECT_EQ(stream.pointCount, 4u) << "step " << step;
        EXPECT_EQ(parsed.points.size(), 4u) << "step " << step;
        // The resting box's weight, held by the ground, is the pair's normal force of this step alone (the
        // actor pair's sums answer only within their step).
        const Vector3 normalForce = pair->force0();
        EXPECT_NEAR(std::fabs(normalForce.y), kPointsGravity, 0.05f * kPointsGravity) << "step " << step;
    }
}

TEST_F(SceneContactPointsTest, TheContactDrawingDrawsEachNormalFromTheRealCorners) {
    buildBoxOnGround();
    setParameter(kSdkParameterVisualizationScale, 2.0f);
    setParameter(kDrawNormalParameter, 0.25f);
    steps(60);
    PairInteraction* pair = onlyPair();
    ASSERT_NE(pair, nullptr);
    const float up = normalTowardsFirst(*pair);
    const auto& lines = stepScene->debugRenderable.lines;
    ASSERT_EQ(lines.size(), 4u) << "one normal per corner";
    for (uint32_t i = 0; i < lines.size(); ++i) {
        const SceneDebugLine& line = lines[i];
        expectCorner(line.start, "line start");
        EXPECT_NEAR(line.end.x, line.start.x, 1e-5f);
        EXPECT_NEAR(line.end.y, line.start.y + up * 0.25f * 2.0f, 1e-5f);
        EXPECT_NEAR(line.end.z, line.start.z, 1e-5f);
    }
}

// A callback that takes each point's friction away, or refuses each point.
class PointsModifier : public ContactModifyCallback {
public:
    enum class Change { None, NoFriction, Refuse };
    explicit PointsModifier(Change what) : change(what) {}
    bool onContactConstraint(uint32_t& changes, const void*, const void*, int32_t, int32_t,
                             ContactModifyRecord& record) override {
        ++calls;
        if (change == Change::Refuse) {
            return false;
        }
        if (change == Change::NoFriction) {
            for (uint32_t i = 0; i < 4; ++i) {
                record.coefficients[i] = 0.0f;
                changes |= kModifyCoefficient0 << i;
            }
        }
        return true;
    }
    Change change;
    uint32_t calls = 0;
};

struct ModifyCase {
    const char* name;
    PointsModifier::Change change;
};

class SceneContactModifyTest : public SceneContactPointsTest,
                               public ::testing::WithParamInterface<ModifyCase> {};

TEST_P(SceneContactModifyTest, TheCallbacksChangesReachTheSolversMotionOfTheBox) {
    const ModifyCase& c = GetParam();
    const float speed = 2.0f;
    buildBoxOnGround(Vector3{speed, 0.0f, 0.0f});
    box->actorFlags |= kActorContactModify;
    PointsModifier modifier(c.change);
    ScenePairManager* pairs = stepScene->getPairManager();
    ASSERT_NE(pairs, nullptr);
    pairs->contactModifyCallback = &modifier;
    const float y0 = box->massPose.position.y;
    constexpr int kSteps = 20;
    steps(kSteps);
    pairs->contactModifyCallback = nullptr;
    EXPECT_GT(modifier.calls, 0u);
    PairInteraction* pair = onlyPair();
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(keepsPointStore(*pair)) << "changed points keep a point store";

    const float friction = kStepFriction;
    const double n = kSteps;
    const double dt = kPointsStep;
    switch (c.change) {
    case PointsModifier::Change::None:
        // Sliding friction slows it by friction x g per second; the ground holds it up.
        EXPECT_NEAR(box->linearVelocity.x, speed - friction * kPointsGravity * n * dt, 0.05);
        EXPECT_NEAR(box->massPose.position.y, y0, 2 * kPointsSkin);
        break;
    case PointsModifier::Change::NoFriction:
        EXPECT_NEAR(box->linearVelocity.x, speed, 1e-3);
        EXPECT_NEAR(box->massPose.position.y, y0, 2 * kPointsSkin);
        break;
    case PointsModifier::Change::Refuse:
        // No impulse at all: the integrator's discrete free fall, y_n = y_0 - g dt^2 n (n + 1) / 2.
        EXPECT_NEAR(box->massPose.position.y, y0 - kPointsGravity * dt * dt * n * (n + 1) / 2, 1e-3);
        EXPECT_NEAR(box->linearVelocity.x, speed, 1e-3);
        break;
    }
}

TEST_F(SceneContactPointsTest, TheModificationRunsOnEveryPointBeforeTheSolveAndAgainInTheIslandPass) {
    buildBoxOnGround();
    box->actorFlags |= kActorContactModify;
    PointsModifier modifier(PointsModifier::Change::None);
    ScenePairManager* pairs = stepScene->getPairManager();
    ASSERT_NE(pairs, nullptr);
    pairs->contactModifyCallback = &modifier;
    steps(30);
    PairInteraction* pair = onlyPair();
    ASSERT_NE(pair, nullptr);
    for (int step = 0; step < 3; ++step) {
        const uint32_t before = modifier.calls;
        stepOnce(kPointsStep);
        const uint32_t points = getLowLevelObjectData(pair->contactConstraint);
        EXPECT_EQ(points, 4u) << "the four lower corners";
        EXPECT_EQ(modifier.calls - before, 2 * points) << "step " << step;
    }
    pairs->contactModifyCallback = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Callbacks, SceneContactModifyTest,
                         ::testing::Values(ModifyCase{"Unchanged", PointsModifier::Change::None},
                                           ModifyCase{"NoFriction", PointsModifier::Change::NoFriction},
                                           ModifyCase{"Refused", PointsModifier::Change::Refuse}),
                         [](const ::testing::TestParamInfo<ModifyCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo::physicssdk::geometrytest
