// The cloth object through a real scene: creation from a cooked cloth mesh (its values, name, user data,
// the mesh's count of cloths, the receive buffers each step writes) and release; refused creations; the
// setters' edge cases as tables (each float rule's boundaries, NaN and infinity; counts, groups, the
// default rest speed, waking, the flag bit that cannot change); the write lock over every checked
// operation; the full report to the debugger; and what a cloth does with a shape that is released while it
// holds particles on it.
#include "physics-sdk/objects/ClothObject.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr float kClothObjectNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kClothObjectInfinity = std::numeric_limits<float>::infinity();
// Sixty steps make one second of simulated time.
constexpr float kClothObjectStep = 1.0f / 60.0f;
// The sheet: (kClothColumns + 1) x (kClothRows + 1) vertices kClothSpacing apart, hanging in the x-y plane
// from kClothTop.
constexpr uint32_t kClothColumns = 4;
constexpr uint32_t kClothRows = 4;
constexpr float kClothSpacing = 0.1f;
constexpr float kClothTop = 1.0f;
// 5 x 5 = 25 vertices. The receive buffers, the coefficient records and the vertex loops below are
// sized by this, so the sheet can be resized through the constants above.
constexpr uint32_t kClothVertexCount = (kClothColumns + 1) * (kClothRows + 1);

// Builds the sheet and returns its cooked bytes. Cooking must have been initialised first, which
// is why SetUp calls this only after initPhysicsCooking.
std::vector<uint8_t> clothCookSheet() {
    std::vector<Vector3> positions;
    std::vector<uint32_t> triangles;
    // Vertices are laid out row by row from the top, so vertex v = r * 5 + c. Row 0 is at height
    // 1.0 with indices 0 to 4, and row 4 is at 0.6 with indices 20 to 24. The pinning and hold
    // tests rely on this order.
    for (uint32_t r = 0; r <= kClothRows; ++r) {
        for (uint32_t c = 0; c <= kClothColumns; ++c) {
            positions.push_back(
                Vector3{float(c) * kClothSpacing, kClothTop - float(r) * kClothSpacing, 0.0f});
        }
    }
    for (uint32_t r = 0; r < kClothRows; ++r) {
        for (uint32_t c = 0; c < kClothColumns; ++c) {
            // Corners of one cell: a and b on the upper row, d and e below them. For r = 1, c = 2
            // they are 7, 8, 12 and 13, giving the triangles (7, 12, 8) and (8, 12, 13), which
            // share the diagonal and wind the same way.
            const uint32_t a = r * (kClothColumns + 1) + c, b = a + 1, d = a + kClothColumns + 1, e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
    }
    // The description only points into the two vectors, so they must stay alive and must not grow
    // until cooking returns.
    ClothMeshDescription d;
    d.kind = kClothPrimitiveTriangles;
    d.vertexCount = uint32_t(positions.size());
    d.positionStride = sizeof(Vector3);
    d.positions = positions.data();
    // 16 cells of two triangles give 96 indices and so 32 triangles; the stride of 12 is three
    // 32-bit indices.
    d.triangleCount = uint32_t(triangles.size() / 3);
    d.triangleStride = 12;
    d.triangles = triangles.data();
    PhysicsByteStream stream;
    // Googletest's ASSERT macros need a function returning void, so a failure here is recorded and
    // execution goes on. The check of the mesh in SetUp is what then stops the test.
    EXPECT_TRUE(cookClothMesh(d, stream));
    return stream.bytes;
}

// An unchecked downcast to reach state that the public interface does not show. It holds only for
// a pointer that a scene's createCloth returned.
CoreCloth* clothCoreOf(PhysicsCloth* cloth) {
    return static_cast<ClothObject*>(cloth)->getCore();
}

// Gives each test a cooked sheet mesh, an empty scene under gravity and a recording debugger link.
// Cloths are made through makeCloth, and the tests then look at the link, the error stream and the
// allocator for side effects. Every test starts with a mesh that no cloth uses.
class ClothObjectTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        // Installed before the base class sets up, so the link is in place when the SDK objects
        // are made. What it records on the way is cleared on the last line, and a test sees only
        // its own calls.
        installObjectDebuggerLink(&link);
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        PhysicsByteStream stream;
        stream.bytes = clothCookSheet();
        mesh = m_root->createClothMesh(stream);
        ASSERT_NE(mesh, nullptr);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        link.calls.clear();
    }
    // Runs even when SetUp stopped at a failed assertion, hence the check of m_root. The root goes
    // first, while cooking and the link are still in place, and it takes along whatever cloths and
    // meshes a test left. The link is uninstalled last because it is a member that dies with the
    // fixture.
    void TearDown() override {
        if (m_root != nullptr) {
            m_root->release();
            m_root = nullptr;
        }
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
        installObjectDebuggerLink(nullptr);
    }

    ClothDescriptor sheetDescriptor() const {
        ClothDescriptor d;
        d.mesh = mesh;
        return d;
    }
    // Applies the adjustment, if there is one, to a descriptor that is otherwise the default with
    // the sheet as its mesh. The result is null when the scene refuses the creation, so a test
    // that needs the cloth asserts on it.
    PhysicsCloth* makeCloth(const std::function<void(ClothDescriptor&)>& adjust = nullptr) {
        ClothDescriptor d = sheetDescriptor();
        if (adjust) {
            adjust(d);
        }
        return scene->createCloth(d);
    }
    // The calls the link recorded for the cloth or its bounds box.
    std::vector<RecordingDebuggerLink::Call> callsFor(const PhysicsCloth* cloth) const {
        // The bounds box has no object of its own; the debugger knows it by the cloth's address
        // plus one byte. Calls that name the cloth only as their other object are left out, so an
        // attachment under the scene has to be looked for in link.calls.
        std::vector<RecordingDebuggerLink::Call> out;
        for (const auto& call : link.calls) {
            if (call.identity == cloth || call.identity == reinterpret_cast<const char*>(cloth) + 1) {
                out.push_back(call);
            }
        }
        return out;
    }
    // A static actor of one box.
    PhysicsActor* addStaticBox(SdkScene* into, const Vector3& centre, const Vector3& halfExtents) {
        // The dimensions are half extents. The actor descriptor holds only a pointer to the local
        // box, so the box has to outlive createActor. No body is given, which makes the actor
        // static.
        BoxShapeDescriptor box;
        box.dimensions = halfExtents;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = centre;
        actor.shapes.pushBack(&box);
        return into->createActor(actor);
    }
    // Counts the vertices whose value is exactly kClothHoldShape; a vertex in any other state adds
    // nothing.
    uint32_t heldVertices(PhysicsCloth* cloth) const {
        uint32_t held = 0;
        for (uint32_t v = 0; v < cloth->getVertexCount(); ++v) {
            held += cloth->getCoreValueF(v) == kClothHoldShape ? 1 : 0;
        }
        return held;
    }

    // The SDK keeps the address of this recorder while it is installed, so it has to be a member
    // and not a local of SetUp.
    RecordingDebuggerLink link;
    PhysicsClothMesh* mesh = nullptr;
    SdkScene* scene = nullptr;
};

// ---- creation and release ----

TEST_F(ClothObjectTest, ACreatedClothCarriesItsDescriptorAndEachStepWritesItsReceiveBuffers) {
    // The cloth writes through these addresses on each step, so the buffer and the count must live
    // until the cloth is released. They are locals of the test for that reason, not of the lambda
    // that fills in the descriptor.
    std::vector<float> positions(3 * kClothVertexCount, -100.0f);
    uint32_t written = 0;
    static const char* const kName = "flag";
    int owner = 0;
    PhysicsCloth* cloth = makeCloth([&](ClothDescriptor& d) {
        d.scalar4 = 0.25f;
        d.scalar8 = 0.75f;
        d.iterationCount = 7;
        d.collisionGroup = 5;
        // Added to the default flags, not assigned, which is why kClothGravity appears in the
        // flags expected below.
        d.flags |= kClothBending;
        d.name = kName;
        d.userData = &owner;
        d.meshData.positions = positions.data();
        d.meshData.positionStride = 12;
        d.meshData.maxVertices = kClothVertexCount;
        d.meshData.vertexCountOut = &written;
    });
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(scene->getClothCount(), 1u);
    EXPECT_EQ(scene->getCloths()[0], cloth);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeClothCreated);
    EXPECT_EQ(mesh->getReferenceCount(), 1u);
    EXPECT_EQ(cloth->getClothMesh(), mesh);
    EXPECT_EQ(cloth->getScene(), scene);
    EXPECT_EQ(cloth->getVertexCount(), kClothVertexCount);
    EXPECT_EQ(cloth->userData, &owner);
    EXPECT_STREQ(cloth->getName(), kName);
    EXPECT_EQ(cloth->getUnitCoefficientA(), 0.25f);
    EXPECT_EQ(cloth->getUnitCoefficientB(), 0.75f);
    EXPECT_EQ(cloth->getIterationCount(), 7u);
    EXPECT_EQ(cloth->getCollisionGroup(), 5u);
    EXPECT_EQ(cloth->getFlags(), kClothGravity | kClothBending);

    // The descriptor written back is the one given, field by field.
    ClothDescriptor given = sheetDescriptor();
    // Starts as a default descriptor, so the values that differ from the defaults, such as 0.25,
    // 0.75 and 7, prove that writeDescriptor filled it.
    ClothDescriptor back;
    ASSERT_TRUE(cloth->writeDescriptor(back));
    EXPECT_EQ(back.mesh, mesh);
    EXPECT_EQ(back.scalar1, given.scalar1);
    EXPECT_EQ(back.scalar3, given.scalar3);
    EXPECT_EQ(back.scalar4, 0.25f);
    EXPECT_EQ(back.scalar8, 0.75f);
    EXPECT_EQ(back.scalar10, given.scalar10);
    EXPECT_EQ(back.scalar13, given.scalar13);
    EXPECT_EQ(back.iterationCount, 7u);
    EXPECT_EQ(back.integerValue, given.integerValue);
    EXPECT_EQ(back.scalar19, given.scalar19);
    EXPECT_EQ(back.meshData.positions, positions.data());
    EXPECT_EQ(back.flags, kClothGravity | kClothBending);
    EXPECT_EQ(back.userData, &owner);
    EXPECT_STREQ(back.name, kName);
    EXPECT_EQ(back.compartment, nullptr);

    // A step writes every vertex; under gravity each is below where it started.
    stepScene(scene, kClothObjectStep);
    EXPECT_EQ(written, kClothVertexCount);
    // Each vertex is compared with its own cooked height, since one step moves the sheet only a
    // little. Vertex 12 is r = 2, c = 2: its y is positions[37], and it has to be below 0.8.
    for (uint32_t r = 0; r <= kClothRows; ++r) {
        for (uint32_t c = 0; c <= kClothColumns; ++c) {
            const uint32_t v = r * (kClothColumns + 1) + c;
            EXPECT_LT(positions[3 * v + 1], kClothTop - float(r) * kClothSpacing) << v;
        }
    }

    // The mesh cannot go while the cloth is made on it.
    m_root->releaseClothMesh(mesh);
    // The reference count of 1 checked above is what blocks the release. The mesh stays usable, as
    // the steps after this show.
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);

    scene->releaseCloth(cloth);
    EXPECT_EQ(scene->getClothCount(), 0u);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeClothReleased);
    EXPECT_EQ(mesh->getReferenceCount(), 0u);
    // Its receive buffers are no longer written.
    const std::vector<float> before = positions;
    // Cleared so that a write by the next step would show. The positions are compared bit by bit
    // with a copy, because a released cloth must not touch the caller's memory.
    written = 0;
    stepScene(scene, kClothObjectStep);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(std::memcmp(before.data(), positions.data(), before.size() * sizeof(float)), 0);
    // lastReportCode() would still give the earlier refusal, so the accepted release is recognised
    // by the number of reports staying the same.
    const size_t reports = reportCount();
    m_root->releaseClothMesh(mesh);
    EXPECT_EQ(reportCount(), reports);
    mesh = nullptr;
}

// Each refusal is checked for its code and for leaving nothing behind: no cloth in the scene, no
// reference on the mesh and no block still allocated.
TEST_F(ClothObjectTest, RefusedCreationsReportTheirCodeAndMakeNothing) {
    CompartmentDescriptor actors;
    actors.type = kCompartmentTypeActors;
    SceneCompartment* actorCompartment = scene->createCompartment(actors);
    ASSERT_NE(actorCompartment, nullptr);
    // Two codes are told apart. Changes that make the descriptor itself invalid give
    // kPhysicsErrorInvalidParameter, while a well-formed descriptor naming an unsuitable
    // compartment gives kPhysicsErrorInvalidOperation. The last row uses the descriptor's own
    // address as a compartment that the scene cannot know.
    const struct {
        const char* name;
        std::function<void(ClothDescriptor&)> change;
        int32_t code;
    } cases[] = {
        {"no mesh", [](ClothDescriptor& d) { d.mesh = nullptr; }, kPhysicsErrorInvalidParameter},
        {"iteration count 0", [](ClothDescriptor& d) { d.iterationCount = 0; },
         kPhysicsErrorInvalidParameter},
        {"NaN stiffness", [](ClothDescriptor& d) { d.scalar4 = kClothObjectNaN; },
         kPhysicsErrorInvalidParameter},
        {"flag bit 22", [](ClothDescriptor& d) { d.flags |= 0x400000; }, kPhysicsErrorInvalidParameter},
        {"an actor compartment", [&](ClothDescriptor& d) { d.compartment = actorCompartment; },
         kPhysicsErrorInvalidOperation},
        {"a compartment of no scene", [&](ClothDescriptor& d) { d.compartment = &d; },
         kPhysicsErrorInvalidOperation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted for each row, so a leak is charged to the refusal that caused it. An equal count
        // afterwards means that whatever was allocated before the refusal has been freed.
        const size_t blocks = m_allocator.liveBlocks();
        EXPECT_EQ(makeCloth(c.change), nullptr);
        EXPECT_EQ(lastReportCode(), c.code);
        EXPECT_EQ(scene->getClothCount(), 0u);
        EXPECT_EQ(mesh->getReferenceCount(), 0u);
        EXPECT_EQ(m_allocator.liveBlocks(), blocks);
    }
    // Another thread holding the write lock: code 2 and nothing made.
    WriteLockHolder holder(*scene->getWriteLock());
    ASSERT_TRUE(holder.acquired());
    EXPECT_EQ(makeCloth(), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    // The message has to name the refused function, since code 2 alone also stands for the
    // compartment refusals above.
    EXPECT_NE(m_stream.reports.back().message.find("PhysicsScene::createCloth"), std::string::npos);
    EXPECT_EQ(scene->getClothCount(), 0u);
}

TEST_F(ClothObjectTest, AClothInACompartmentStepsThereAndKeepsItsCompartment) {
    CompartmentDescriptor clothKind;
    clothKind.type = kCompartmentTypeCloth;
    SceneCompartment* compartment = scene->createCompartment(clothKind);
    ASSERT_NE(compartment, nullptr);
    std::vector<float> positions(3 * kClothVertexCount, 0.0f);
    uint32_t written = 0;
    PhysicsCloth* cloth = makeCloth([&](ClothDescriptor& d) {
        d.compartment = compartment;
        d.meshData.positions = positions.data();
        d.meshData.positionStride = 12;
        d.meshData.maxVertices = kClothVertexCount;
        d.meshData.vertexCountOut = &written;
    });
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->getCompartment(), compartment);
    // The low-level cloth lives in the compartment's own scene and not in the scene that created
    // it, although createCloth was called on the latter.
    EXPECT_EQ(clothCoreOf(cloth)->getScene(), compartment->getLowLevelScene());
    // Only the parent scene is stepped; the written count shows that this steps the compartment
    // too and fills the buffers. positions[1] is the height of vertex 0, which starts at 1.0.
    stepScene(scene, kClothObjectStep);
    EXPECT_EQ(written, kClothVertexCount);
    EXPECT_LT(positions[1], kClothTop);
    ClothDescriptor back;
    ASSERT_TRUE(cloth->writeDescriptor(back));
    EXPECT_EQ(back.compartment, compartment);
}

TEST_F(ClothObjectTest, TheDestroyedClothDropsItsNameSoNoLaterObjectInheritsIt) {
    PhysicsCloth* cloth = makeCloth([](ClothDescriptor& d) { d.name = "named"; });
    ASSERT_NE(cloth, nullptr);
    // Kept past the release only as the key for looking up the name. The object behind it is gone
    // by then and must not be read.
    const CoreCloth* core = clothCoreOf(cloth);
    EXPECT_STREQ(getObjectName(core), "named");
    scene->releaseCloth(cloth);
    EXPECT_EQ(getObjectName(core), nullptr);
    // The allocator may give the new cloth the address of the old one. A name entry left in the
    // table would then appear on a cloth that was never named.
    PhysicsCloth* next = makeCloth();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getName(), nullptr);
}

TEST_F(ClothObjectTest, ASheetPinnedAlongOneEdgeSwingsDownAndComesToRestThroughTheScenesSteps) {
    // The sheet turned a quarter about x lies flat at height kClothTop, its rows kClothSpacing apart
    // along z.
    PhysicsCloth* cloth = makeCloth([](ClothDescriptor& d) {
        // Every cooked vertex has z = 0 and the new matrix takes world height from z alone, so
        // each height becomes 0 plus the translation, 1.0. The cooked height moves to the z axis
        // instead.
        d.worldPose.rotation.setIdentity();
        d.worldPose.rotation.m[4] = 0.0f;
        d.worldPose.rotation.m[5] = -1.0f;
        d.worldPose.rotation.m[7] = 1.0f;
        d.worldPose.rotation.m[8] = 0.0f;
        d.worldPose.translation = Vector3{0.0f, kClothTop, 0.0f};
        d.flags |= kClothDamping;
    });
    ASSERT_NE(cloth, nullptr);
    // The extremes start outside any height the sheet can have, so the first vertex replaces both.
    float highest = -1e30f;
    float lowest = 1e30f;
    for (uint32_t v = 0; v < kClothVertexCount; ++v) {
        highest = std::max(highest, cloth->getVertexValueA(v).y);
        lowest = std::min(lowest, cloth->getVertexValueA(v).y);
    }
    ASSERT_NEAR(highest - lowest, 0.0f, 1e-5f) << "the sheet starts flat";
    const float pinnedHeight = highest;
    // Vertices 0 to 4 are the first row. Each is pinned exactly where it already is, so the pins
    // do not stretch the sheet and the other 20 vertices stay free to fall.
    for (uint32_t c = 0; c <= kClothColumns; ++c) {
        cloth->pinVertexAtWorldPosition(c, cloth->getVertexValueA(c));
    }
    // 300 steps are five seconds, the time allowed for the swing to die down before speeds are
    // measured.
    for (int i = 0; i < 300; ++i) {
        stepScene(scene, kClothObjectStep);
    }
    float fastest = 0.0f;
    float lowestRow = 1e30f;
    for (uint32_t v = 0; v < kClothVertexCount; ++v) {
        const Vector3 u = cloth->getVertexValueB(v);
        fastest = std::max(fastest, std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z));
    }
    // The last row is vertices 20 to 24. Taking its lowest point, the final check asks for less
    // than 1.0 - 0.5 * 0.4 = 0.8, that is, at least half a sheet's length below the pins. The
    // pinned row may have moved by no more than 1e-4.
    for (uint32_t c = 0; c <= kClothColumns; ++c) {
        lowestRow = std::min(lowestRow, cloth->getVertexValueA(kClothRows * (kClothColumns + 1) + c).y);
        EXPECT_NEAR(cloth->getVertexValueA(c).y, pinnedHeight, 1e-4f);
    }
    EXPECT_LT(fastest, 1e-3f);
    // Hanging, the free edge lies near a sheet's length below the pinned one.
    EXPECT_LT(lowestRow, pinnedHeight - 0.5f * kClothRows * kClothSpacing);
}

// ---- the float setters ----

enum class ClothSetterRule { AtLeastZero, AtLeastOne, AboveOne, UnitClosed, UnitOpenBelow };

// The counterpart of the descriptor's boundary rows for setters: accepted means that the value is
// stored and nothing is reported.
struct ClothSetterBoundary {
    const char* label;
    float value;
    bool accepted;
};

// Supplies the values tried on every setter with the given rule. Both sides of each bound are
// neighbouring floats, so a check that confuses > with >= fails on exactly one row.
std::vector<ClothSetterBoundary> clothSetterBoundaries(ClothSetterRule rule) {
    const float belowZero = std::nextafter(0.0f, -1.0f);
    const float aboveZero = std::nextafter(0.0f, 1.0f);
    const float belowOne = std::nextafter(1.0f, 0.0f);
    const float aboveOne = std::nextafter(1.0f, 2.0f);
    switch (rule) {
    case ClothSetterRule::AtLeastZero:
        return {{"0", 0.0f, true},
                {"below 0", belowZero, false},
                {"1e6", 1e6f, true},
                {"infinity", kClothObjectInfinity, false},
                {"NaN", kClothObjectNaN, false}};
    // 1 itself is accepted here and refused by AboveOne; that one value is the whole difference
    // between the two rules.
    case ClothSetterRule::AtLeastOne:
        return {{"1", 1.0f, true},
                {"below 1", belowOne, false},
                {"infinity", kClothObjectInfinity, false},
                {"NaN", kClothObjectNaN, false}};
    case ClothSetterRule::AboveOne:
        return {{"1", 1.0f, false},
                {"just above 1", aboveOne, true},
                {"infinity", kClothObjectInfinity, false},
                {"NaN", kClothObjectNaN, false}};
    // The values beyond each end are the nearest floats outside the range; infinity would only
    // repeat the case above 1.
    case ClothSetterRule::UnitClosed:
        return {{"0", 0.0f, true},
                {"1", 1.0f, true},
                {"below 0", belowZero, false},
                {"above 1", aboveOne, false},
                {"NaN", kClothObjectNaN, false}};
    case ClothSetterRule::UnitOpenBelow:
        return {{"0", 0.0f, false},
                {"just above 0", aboveZero, true},
                {"1", 1.0f, true},
                {"above 1", aboveOne, false},
                {"NaN", kClothObjectNaN, false}};
    }
    return {};
}

// Pairs a setter with the getter that reads the same stored value. Two setters may share a getter,
// which is how the second names at the end of the table are shown to write the same value as the
// first.
struct ClothFloatSetter {
    const char* name;
    void (PhysicsCloth::*set)(float);
    float (PhysicsCloth::*get)() const;
    ClothSetterRule rule;
};

// A setter added to the cloth needs a row here and one in clothCheckedCalls; the tests walk these
// tables and do not discover methods by themselves.
const ClothFloatSetter kClothFloatSetters[] = {
    {"setUnitCoefficientA", &PhysicsCloth::setUnitCoefficientA, &PhysicsCloth::getUnitCoefficientA,
     ClothSetterRule::UnitClosed},
    {"setPositiveUnitCoefficient", &PhysicsCloth::setPositiveUnitCoefficient,
     &PhysicsCloth::getPositiveUnitCoefficient, ClothSetterRule::UnitOpenBelow},
    {"setFactorAtLeastOne", &PhysicsCloth::setFactorAtLeastOne, &PhysicsCloth::getFactorAtLeastOne,
     ClothSetterRule::AtLeastOne},
    {"setMagnitudeB", &PhysicsCloth::setMagnitudeB, &PhysicsCloth::getMagnitudeB,
     ClothSetterRule::AtLeastZero},
    {"setMagnitudeC", &PhysicsCloth::setMagnitudeC, &PhysicsCloth::getMagnitudeC,
     ClothSetterRule::AtLeastZero},
    {"setUnitCoefficientC", &PhysicsCloth::setUnitCoefficientC, &PhysicsCloth::getUnitCoefficientC,
     ClothSetterRule::UnitClosed},
    {"setMagnitudeD", &PhysicsCloth::setMagnitudeD, &PhysicsCloth::getMagnitudeD,
     ClothSetterRule::AtLeastZero},
    {"setUnitCoefficientD", &PhysicsCloth::setUnitCoefficientD, &PhysicsCloth::getUnitCoefficientD,
     ClothSetterRule::UnitClosed},
    {"setMagnitudeE", &PhysicsCloth::setMagnitudeE, &PhysicsCloth::getMagnitudeE,
     ClothSetterRule::AtLeastZero},
    {"setMagnitudeF", &PhysicsCloth::setMagnitudeF, &PhysicsCloth::getMagnitudeF,
     ClothSetterRule::AtLeastZero},
    {"setMagnitudeG", &PhysicsCloth::setMagnitudeG, &PhysicsCloth::getMagnitudeG,
     ClothSetterRule::AtLeastZero},
    {"setMagnitudeA", &PhysicsCloth::setMagnitudeA, &PhysicsCloth::getMagnitudeA,
     ClothSetterRule::AtLeastZero},
    {"setFactorAboveOneA", &PhysicsCloth::setFactorAboveOneA, &PhysicsCloth::getFactorAboveOneA,
     ClothSetterRule::AboveOne},
    {"setFactorAboveOneB", &PhysicsCloth::setFactorAboveOneB, &PhysicsCloth::getFactorAboveOneB,
     ClothSetterRule::AboveOne},
    {"setUnitCoefficientB", &PhysicsCloth::setUnitCoefficientB, &PhysicsCloth::getUnitCoefficientB,
     ClothSetterRule::UnitClosed},
    // The cloth components' names of the same values.
    {"setCoefficientC", &PhysicsCloth::setCoefficientC, &PhysicsCloth::getUnitCoefficientC,
     ClothSetterRule::UnitClosed},
    {"setValueD", &PhysicsCloth::setValueD, &PhysicsCloth::getMagnitudeB, ClothSetterRule::AtLeastZero},
    {"setValueDSecond", &PhysicsCloth::setValueDSecond, &PhysicsCloth::getMagnitudeC,
     ClothSetterRule::AtLeastZero},
    {"setAmountG", &PhysicsCloth::setAmountG, &PhysicsCloth::getMagnitudeD, ClothSetterRule::AtLeastZero},
    {"setCoefficientI", &PhysicsCloth::setCoefficientI, &PhysicsCloth::getUnitCoefficientD,
     ClothSetterRule::UnitClosed},
};

TEST_F(ClothObjectTest, EachFloatSetterKeepsTheValuesItsRuleAcceptsAndRefusesTheOthersWithCodeOne) {
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    for (const ClothFloatSetter& setter : kClothFloatSetters) {
        for (const ClothSetterBoundary& b : clothSetterBoundaries(setter.rule)) {
            SCOPED_TRACE(std::string(setter.name) + " " + b.label);
            // A value inside every rule first, so that an accepted boundary is a change.
            (cloth->*setter.set)(
                0.5f + (setter.rule == ClothSetterRule::AboveOne || setter.rule == ClothSetterRule::AtLeastOne
                            ? 1.5f
                            : 0.0f));
            // The value just set: 2.0 for the two rules that start at 1, and 0.5 for the others.
            // Reading it back gives a refused row something to compare with, whatever the previous
            // row left in the cloth.
            const float before = (cloth->*setter.get)();
            // Drops the report of the preparing call, so the counts below belong to the boundary
            // value alone.
            link.calls.clear();
            const size_t reports = reportCount();
            (cloth->*setter.set)(b.value);
            const auto calls = callsFor(cloth);
            if (b.accepted) {
                EXPECT_EQ(reportCount(), reports);
                // Compared exactly: an accepted value must be stored as passed, without clamping
                // or rounding, even the smallest denormal.
                EXPECT_EQ((cloth->*setter.get)(), b.value);
                // Reported once, as passed, in the cloth's group.
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].operation, "sendFloat");
                EXPECT_EQ(calls[0].identity, cloth);
                EXPECT_EQ(calls[0].group, kClothDebugGroupValues);
                EXPECT_FALSE(calls[0].initial);
                ASSERT_EQ(calls[0].floats.size(), 1u);
                EXPECT_EQ(calls[0].floats[0], b.value);
            } else {
                // A refusal has three sides: exactly one report, the old value kept and nothing
                // sent to the debugger. A setter that notified the debugger before checking its
                // argument would fail the last of them.
                EXPECT_EQ(reportCount(), reports + 1);
                EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
                EXPECT_EQ((cloth->*setter.get)(), before);
                EXPECT_TRUE(calls.empty());
            }
        }
    }
}

// ---- the other setters' edge cases ----

TEST_F(ClothObjectTest, CountsGroupsRestSpeedAndWakingFollowTheirRules) {
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    // The rows run in order on one cloth and lean on each other. Group 32 is refused and 31 must
    // remain from the row before; the refused wake counters expect the cloth still awake from
    // 0.25. Moving a row can break its neighbour.
    const struct {
        const char* name;
        std::function<void()> call;
        int32_t code; // 0: accepted
        // Evaluated after the call. For a refused row it states the value left by an earlier row
        // or by the defaults, such as the iteration count of 5.
        std::function<bool()> holds;
    } cases[] = {
        {"iteration count 0 refused", [&] { cloth->setIterationCount(0); }, kPhysicsErrorInvalidParameter,
         [&] { return cloth->getIterationCount() == 5; }},
        {"iteration count 1 kept", [&] { cloth->setIterationCount(1); }, 0,
         [&] { return cloth->getIterationCount() == 1; }},
        {"collision group 31 kept", [&] { cloth->setCollisionGroup(31); }, 0,
         [&] { return cloth->getCollisionGroup() == 31; }},
        {"collision group 32 refused", [&] { cloth->setCollisionGroup(32); }, kPhysicsErrorInvalidParameter,
         [&] { return cloth->getCollisionGroup() == 31; }},
        {"rest speed 0.5 kept", [&] { cloth->setRestLinearSpeed(0.5f); }, 0,
         [&] { return cloth->getRestLinearSpeed() == 0.5f; }},
        {"rest speed NaN refused", [&] { cloth->setRestLinearSpeed(kClothObjectNaN); },
         kPhysicsErrorInvalidParameter, [&] { return cloth->getRestLinearSpeed() == 0.5f; }},
        {"wake counter 0 puts to sleep", [&] { cloth->wakeUp(0.0f); }, 0,
         [&] { return cloth->isSleeping(); }},
        {"wake counter 0.25 wakes", [&] { cloth->wakeUp(0.25f); }, 0, [&] { return !cloth->isSleeping(); }},
        {"wake counter -0.5 refused", [&] { cloth->wakeUp(-0.5f); }, kPhysicsErrorInvalidParameter,
         [&] { return !cloth->isSleeping(); }},
        {"wake counter NaN refused", [&] { cloth->wakeUp(kClothObjectNaN); }, kPhysicsErrorInvalidParameter,
         [&] { return !cloth->isSleeping(); }},
        {"force sleep", [&] { cloth->forceSleep(); }, 0, [&] { return cloth->isSleeping(); }},
        {"coefficients need an address", [&] { cloth->setVertexCoefficients(nullptr, 16); },
         kPhysicsErrorInvalidParameter,
         [&] { return clothCoreOf(cloth)->particleGraph.attachments.size() == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t reports = reportCount();
        c.call();
        // Exactly one report for a refused row and none for an accepted one, so a setter that
        // reports twice fails as well.
        EXPECT_EQ(reportCount(), reports + (c.code != 0 ? 1 : 0));
        if (c.code != 0) {
            EXPECT_EQ(lastReportCode(), c.code);
        }
        EXPECT_TRUE(c.holds());
    }
}

TEST_F(ClothObjectTest, ANegativeRestSpeedStoresAndReportsTheRootOfTheSdkDefault) {
    // Set before the cloth is made. The test expects the default to be held as a square, 0.09, and
    // the cloth to answer with its root, about 0.3.
    ASSERT_TRUE(m_root->setParameter(2, 0.09f));
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    link.calls.clear();
    cloth->setRestLinearSpeed(-1.0f);
    // Computed from the same float by the same function, which is what allows the exact
    // comparisons below.
    const float expected = std::sqrt(0.09f);
    EXPECT_EQ(cloth->getRestLinearSpeed(), expected);
    const auto calls = callsFor(cloth);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].floats.size(), 1u);
    // The debugger gets the resolved speed and not the -1 that was passed, so it shows what the
    // cloth actually uses.
    EXPECT_EQ(calls[0].floats[0], expected);
}

TEST_F(ClothObjectTest, VertexCoefficientsAreRefusedForAShortStrideOrAValueThatIsNotFinite) {
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    // Four floats per vertex make a record of 16 bytes, and 25 vertices need 100 floats. A stride
    // of 15 would make neighbouring records overlap by a byte.
    std::vector<float> records(4 * kClothVertexCount, 0.25f);
    const struct {
        const char* name;
        uint32_t stride;
        // Index 99 is the last float of the last record, so finding it takes a check of the whole
        // array and not only of its beginning. ~0u lies past the end and leaves the records
        // finite.
        uint32_t badFloat; // index of a NaN, or past the end for none
        bool accepted;
    } cases[] = {
        {"stride 15", 15, ~0u, false},
        {"NaN in the last record", 16, 4 * kClothVertexCount - 1, false},
        {"infinity in the first record", 16, 0, false},
        {"finite records", 16, ~0u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> given = records;
        if (c.badFloat < given.size()) {
            // Index 0 gets infinity and any other index gets NaN, so both kinds of non-finite
            // value are covered by one field.
            given[c.badFloat] = c.badFloat == 0 ? kClothObjectInfinity : kClothObjectNaN;
        }
        const size_t reports = reportCount();
        cloth->setVertexCoefficients(given.data(), c.stride);
        EXPECT_EQ(reportCount(), reports + (c.accepted ? 0 : 1));
        // The accepted row has to come last: the refused rows expect no attachments at all, which
        // holds only while nothing has been stored yet. Once accepted, there is one attachment for
        // each particle.
        EXPECT_EQ(clothCoreOf(cloth)->particleGraph.attachments.size(),
                  c.accepted ? clothCoreOf(cloth)->getParticleCount() : 0u);
    }
}

TEST_F(ClothObjectTest, TheCompartmentBitOfTheFlagsKeepsItsCreationValueWithOneWarning) {
    // Both starting states are tried, because the bit must neither be switched on nor switched off
    // later.
    for (const uint32_t creation : {0u, kClothFlagDeviceCompartment}) {
        SCOPED_TRACE(creation);
        PhysicsCloth* cloth = makeCloth([&](ClothDescriptor& d) { d.flags |= creation; });
        ASSERT_NE(cloth, nullptr);
        EXPECT_EQ(cloth->getFlags(), kClothGravity | creation);
        link.calls.clear();
        const size_t reports = reportCount();
        // Toggle the compartment bit and raise the valid-bounds bit.
        cloth->setFlags((kClothGravity | creation | kClothValidBounds) ^ kClothFlagDeviceCompartment);
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
        // The refused bit does not spoil the rest of the call. Created without the compartment
        // bit, the cloth is passed gravity, valid bounds and that bit, and keeps the first two.
        // Created with it, the cloth is passed the first two and keeps all three.
        const uint32_t kept = kClothGravity | creation | kClothValidBounds;
        EXPECT_EQ(cloth->getFlags(), kept);
        const auto calls = callsFor(cloth);
        // The flags go out as they were kept, not as they were passed. The second call switches
        // the bounds box on and therefore carries the box's identity, the cloth's address plus
        // one.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].operation, "sendInteger");
        EXPECT_EQ(calls[0].integer, int32_t(kept));
        EXPECT_EQ(calls[1].operation, "sendBool");
        EXPECT_EQ(calls[1].identity, reinterpret_cast<const char*>(cloth) + 1);
        EXPECT_EQ(calls[1].integer, 1);
        // Without a change of the bit there is no warning.
        cloth->setFlags(kClothGravity | creation);
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(cloth->getFlags(), kClothGravity | creation);
        scene->releaseCloth(cloth);
    }
}

// ---- the write lock ----

struct ClothCheckedCall {
    // Must be spelled exactly like the method: the lock test looks for "PhysicsCloth::" followed
    // by this name in the report.
    const char* name;
    // The shape is passed to every row so that the signatures agree; operations that need none
    // ignore it.
    std::function<void(PhysicsCloth&, PhysicsShape*)> call;
};

// One row for each operation that checks the lock. The arguments are meant to be visible in
// clothSnapshot if the call went through: waking with 0, for example, would put a new cloth to
// sleep. The locals are static so that the lambdas can use them without capturing, and so that
// they outlive this function, whose rows are run after it returns.
std::vector<ClothCheckedCall> clothCheckedCalls() {
    static Vector3 kPoint{0.1f, 0.5f, 0.0f};
    static Vector3 kDirection{0.0f, 0.0f, 1.0f};
    // Three floats per vertex for the operations called with a stride of 12; the records below
    // have four for those called with 16.
    static std::vector<float> kTriples(3 * kClothVertexCount, 0.5f);
    static std::vector<float> kRecords(4 * kClothVertexCount, 0.25f);
    return {
        {"setUnitCoefficientB", [](PhysicsCloth& c, PhysicsShape*) { c.setUnitCoefficientB(0.125f); }},
        {"setMagnitudeA", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeA(3.0f); }},
        {"setFactorAboveOneA", [](PhysicsCloth& c, PhysicsShape*) { c.setFactorAboveOneA(3.0f); }},
        {"setFactorAboveOneB", [](PhysicsCloth& c, PhysicsShape*) { c.setFactorAboveOneB(3.0f); }},
        {"setUnitCoefficientA", [](PhysicsCloth& c, PhysicsShape*) { c.setUnitCoefficientA(0.125f); }},
        {"setPositiveUnitCoefficient",
         [](PhysicsCloth& c, PhysicsShape*) { c.setPositiveUnitCoefficient(0.125f); }},
        {"setFactorAtLeastOne", [](PhysicsCloth& c, PhysicsShape*) { c.setFactorAtLeastOne(3.0f); }},
        {"setMagnitudeB", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeB(3.0f); }},
        {"setMagnitudeC", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeC(3.0f); }},
        {"setUnitCoefficientC", [](PhysicsCloth& c, PhysicsShape*) { c.setUnitCoefficientC(0.125f); }},
        {"setMagnitudeD", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeD(3.0f); }},
        {"setUnitCoefficientD", [](PhysicsCloth& c, PhysicsShape*) { c.setUnitCoefficientD(0.125f); }},
        {"setMagnitudeE", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeE(3.0f); }},
        {"setMagnitudeF", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeF(3.0f); }},
        {"setMagnitudeG", [](PhysicsCloth& c, PhysicsShape*) { c.setMagnitudeG(3.0f); }},
        {"setCoefficientC", [](PhysicsCloth& c, PhysicsShape*) { c.setCoefficientC(0.125f); }},
        {"setValueD", [](PhysicsCloth& c, PhysicsShape*) { c.setValueD(3.0f); }},
        {"setValueDSecond", [](PhysicsCloth& c, PhysicsShape*) { c.setValueDSecond(3.0f); }},
        {"setAcceleration", [](PhysicsCloth& c, PhysicsShape*) { c.setAcceleration(1.0f, 2.0f, 3.0f); }},
        {"setAmountG", [](PhysicsCloth& c, PhysicsShape*) { c.setAmountG(3.0f); }},
        {"setCoefficientI", [](PhysicsCloth& c, PhysicsShape*) { c.setCoefficientI(0.125f); }},
        {"setIterationCount", [](PhysicsCloth& c, PhysicsShape*) { c.setIterationCount(9); }},
        {"setIntegerValue", [](PhysicsCloth& c, PhysicsShape*) { c.setIntegerValue(9); }},
        {"setVectorA", [](PhysicsCloth& c, PhysicsShape*) { c.setVectorA(kDirection); }},
        {"setVectorB", [](PhysicsCloth& c, PhysicsShape*) { c.setVectorB(kDirection); }},
        {"setValidBounds",
         [](PhysicsCloth& c, PhysicsShape*) {
             c.setValidBounds(MinMaxBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}});
         }},
        {"setVertexValueA", [](PhysicsCloth& c, PhysicsShape*) { c.setVertexValueA(kPoint, 3); }},
        {"setVertexValueB", [](PhysicsCloth& c, PhysicsShape*) { c.setVertexValueB(kDirection, 3); }},
        {"setSingleValue", [](PhysicsCloth& c, PhysicsShape*) { c.setSingleValue(7); }},
        {"setPairValue", [](PhysicsCloth& c, PhysicsShape*) { c.setPairValue(7, 8); }},
        {"setRestLinearSpeed", [](PhysicsCloth& c, PhysicsShape*) { c.setRestLinearSpeed(0.75f); }},
        {"pinToShape", [](PhysicsCloth& c, PhysicsShape* s) { c.pinToShape(s, 0); }},
        {"pinToTouchingShapes", [](PhysicsCloth& c, PhysicsShape*) { c.pinToTouchingShapes(0); }},
        {"detachFromShape", [](PhysicsCloth& c, PhysicsShape* s) { c.detachFromShape(s); }},
        {"pinVertexToShape", [](PhysicsCloth& c, PhysicsShape* s) { c.pinVertexToShape(2, s, kPoint, 0); }},
        {"pinVertexAtWorldPosition",
         [](PhysicsCloth& c, PhysicsShape*) { c.pinVertexAtWorldPosition(2, kPoint); }},
        {"unpinVertex", [](PhysicsCloth& c, PhysicsShape*) { c.unpinVertex(0); }},
        {"setVertexScalarPair", [](PhysicsCloth& c, PhysicsShape*) { c.setVertexScalarPair(2, 1.0f, 1.0f); }},
        {"attachToActor",
         [](PhysicsCloth& c, PhysicsShape* s) { c.attachToActor(s->getActor(), 0.0f, 0.0f, 0.0f); }},
        {"setParticlePositions",
         [](PhysicsCloth& c, PhysicsShape*) { c.setParticlePositions(kTriples.data(), 12); }},
        {"setBufferValuesB", [](PhysicsCloth& c, PhysicsShape*) { c.setBufferValuesB(kTriples.data(), 12); }},
        {"setBufferValuesC", [](PhysicsCloth& c, PhysicsShape*) { c.setBufferValuesC(kRecords.data(), 16); }},
        {"setCoreValueA", [](PhysicsCloth& c, PhysicsShape*) { c.setCoreValueA(7); }},
        {"setCoreValueB", [](PhysicsCloth& c, PhysicsShape*) { c.setCoreValueB(7); }},
        {"queryPair", [](PhysicsCloth& c, PhysicsShape*) { EXPECT_FALSE(c.queryPair(2, nullptr)); }},
        {"applyInputA",
         [](PhysicsCloth& c, PhysicsShape*) { c.applyInputA(kDirection, 2, kClothInputImpulse); }},
        {"applyInputB", [](PhysicsCloth& c,
                           PhysicsShape*) { c.applyInputB(&kPoint, 1.0f, 1.0f, kClothInputVelocityChange); }},
        {"setTargetPositions",
         [](PhysicsCloth& c, PhysicsShape*) { c.setTargetPositions(kTriples.data(), 12); }},
        {"setTargetNormals", [](PhysicsCloth& c, PhysicsShape*) { c.setTargetNormals(kTriples.data(), 12); }},
        {"setVertexCoefficients",
         [](PhysicsCloth& c, PhysicsShape*) { c.setVertexCoefficients(kRecords.data(), 16); }},
        {"setReceiveBuffers",
         [](PhysicsCloth& c, PhysicsShape*) {
             // Empty but for the flags word, which the snapshot includes, so even a record without
             // buffers would leave a trace.
             ClothReceiveBuffers buffers;
             buffers.flags = 1;
             c.setReceiveBuffers(buffers);
         }},
        {"setCollisionGroup", [](PhysicsCloth& c, PhysicsShape*) { c.setCollisionGroup(9); }},
        {"setFilterMask",
         [](PhysicsCloth& c, PhysicsShape*) {
             // The first and last words are the ones the snapshot reads, and both differ from zero
             // here.
             const uint32_t mask[4] = {1, 2, 3, 4};
             c.setFilterMask(mask);
         }},
        {"wakeUp", [](PhysicsCloth& c, PhysicsShape*) { c.wakeUp(0.0f); }},
        {"forceSleep", [](PhysicsCloth& c, PhysicsShape*) { c.forceSleep(); }},
        {"setFlags", [](PhysicsCloth& c, PhysicsShape*) { c.setFlags(kClothGravity | kClothDamping); }},
        {"setName", [](PhysicsCloth& c, PhysicsShape*) { c.setName("renamed"); }},
        {"applyInputC",
         [](PhysicsCloth& c, PhysicsShape*) {
             c.applyInputC(&kPoint, &kDirection, 1.0f, kClothInputVelocityChange);
         }},
    };
}

// What a refused call must leave as it was: every value of the descriptor, every vertex and its hold.
std::vector<uint8_t> clothSnapshot(PhysicsCloth& cloth) {
    // Everything is read through writeDescriptor and the getters, which work while another thread
    // holds the lock. That lets the snapshot be taken during a refused call's check.
    ClothDescriptor d;
    EXPECT_TRUE(cloth.writeDescriptor(d));
    std::vector<float> values = {d.scalar1,
                                 d.scalar2,
                                 d.scalar3,
                                 d.scalar4,
                                 d.scalar5,
                                 d.scalar6,
                                 d.scalar7,
                                 d.scalar8,
                                 d.scalar9,
                                 d.scalar10,
                                 d.scalar11,
                                 d.scalar12,
                                 d.scalar13,
                                 d.scalar14,
                                 d.scalar15,
                                 d.scalar16,
                                 d.scalar17,
                                 d.vector1.x,
                                 d.vector1.y,
                                 d.vector1.z,
                                 d.vector2.x,
                                 d.vector2.y,
                                 d.vector2.z,
                                 d.validBounds.minimum.x,
                                 d.validBounds.maximum.y,
                                 d.scalar19};
    // The flags, the sleep state and the sizes of the core's pin and attachment lists cannot be
    // told from the floats. A pin added by a refused call would show as a longer list even if no
    // vertex had moved yet.
    const uint32_t words[] = {d.iterationCount,
                              uint32_t(d.integerValue),
                              d.collisionGroup,
                              d.filterMask[0],
                              d.filterMask[3],
                              d.word18,
                              d.flags,
                              d.meshData.flags,
                              uint32_t(cloth.isSleeping()),
                              clothCoreOf(&cloth)->reservedWordA,
                              clothCoreOf(&cloth)->reservedWordB,
                              clothCoreOf(&cloth)->particleGraph.attachments.size(),
                              clothCoreOf(&cloth)->particleGraph.anchorPositions.size(),
                              clothCoreOf(&cloth)->pins.size()};
    // Seven floats per vertex: position, velocity and the hold state.
    for (uint32_t v = 0; v < cloth.getVertexCount(); ++v) {
        const Vector3 p = cloth.getVertexValueA(v);
        const Vector3 u = cloth.getVertexValueB(v);
        values.insert(values.end(), {p.x, p.y, p.z, u.x, u.y, u.z, float(cloth.getCoreValueF(v))});
    }
    // One flat byte vector lets two snapshots be compared with a single ==, bit by bit, so even a
    // NaN equals itself. For this sheet it holds 26 + 25 * 7 = 201 floats, then 14 words and a
    // pointer.
    std::vector<uint8_t> bytes(values.size() * sizeof(float) + sizeof(words) + sizeof(const char*));
    std::memcpy(bytes.data(), values.data(), values.size() * sizeof(float));
    std::memcpy(bytes.data() + values.size() * sizeof(float), words, sizeof(words));
    // The address is stored and not the text, so a new name shows through its new pointer.
    const char* name = cloth.getName();
    std::memcpy(bytes.data() + values.size() * sizeof(float) + sizeof(words), &name, sizeof(name));
    return bytes;
}

TEST_F(ClothObjectTest, EveryCheckedOperationIsRefusedWithCodeTwoWhileAnotherThreadHoldsTheLock) {
    // A box the shape operations name, touching the sheet's bottom row.
    PhysicsActor* box = addStaticBox(scene, Vector3{0.2f, kClothTop - kClothRows * kClothSpacing, 0.0f},
                                     Vector3{0.5f, 0.02f, 0.5f});
    ASSERT_NE(box, nullptr);
    // Owned by the box, which outlives every row; a row only borrows it. At 0.58 to 0.62 in height
    // the box takes in the bottom row at 0.6 and stays clear of the row at 0.7.
    PhysicsShape* shape = box->getShapes()[0];
    for (const ClothCheckedCall& row : clothCheckedCalls()) {
        SCOPED_TRACE(row.name);
        // Each row gets a cloth of its own, so what the previous operation did when it was allowed
        // to run cannot change this row's result.
        PhysicsCloth* cloth = makeCloth();
        ASSERT_NE(cloth, nullptr);
        const std::vector<uint8_t> before = clothSnapshot(*cloth);
        link.calls.clear();
        {
            // Another thread holds the lock until the end of this block. The block has to close
            // before the same call is tried again, or that call would be refused too.
            WriteLockHolder holder(*scene->getWriteLock());
            ASSERT_TRUE(holder.acquired());
            const size_t reports = reportCount();
            row.call(*cloth, shape);
            // An ASSERT because the next checks read the last report; without a new one they would
            // judge a report from an earlier row.
            ASSERT_EQ(reportCount(), reports + 1);
            EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
            EXPECT_NE(m_stream.reports.back().message.find(std::string("PhysicsCloth::") + row.name),
                      std::string::npos)
                << m_stream.reports.back().message;
            EXPECT_TRUE(callsFor(cloth).empty());
            EXPECT_EQ(clothSnapshot(*cloth), before);
            // A getter answers meanwhile, without a report.
            EXPECT_EQ(cloth->getVertexCount(), kClothVertexCount);
            EXPECT_EQ(reportCount(), reports + 1);
        }
        // On the thread that holds the lock the operation runs (the lock is re-entrant).
        ASSERT_TRUE(scene->getWriteLock()->lock());
        const size_t reports = reportCount();
        row.call(*cloth, shape);
        // Only a lock refusal is ruled out here. An operation may still report something else
        // about its arguments, and that is no failure of the lock.
        for (size_t i = reports; i < m_stream.reports.size(); ++i) {
            EXPECT_NE(m_stream.reports[i].code, kPhysicsErrorInvalidOperation) << m_stream.reports[i].message;
        }
        // Unlocked before the release, so each row leaves the scene's lock as it found it.
        scene->getWriteLock()->unlock();
        scene->releaseCloth(cloth);
    }
}

TEST_F(ClothObjectTest, NoSetterAllocatesWithNoDebuggerConnected) {
    // Disconnected before the cloth is made, so neither creation nor the setters have anyone to
    // report to.
    link.connected = false;
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    // Taken after creation, which does allocate. Requests are counted and not live blocks, so a
    // temporary block that is freed again at once is noticed as well.
    const size_t requests = m_allocator.requests().size();
    // 1.0 satisfies every rule but AboveOne, which gets 2.0. Each call therefore takes the
    // accepting path and not the one that reports an error.
    for (const ClothFloatSetter& setter : kClothFloatSetters) {
        (cloth->*setter.set)(setter.rule == ClothSetterRule::AboveOne ? 2.0f : 1.0f);
    }
    cloth->setIterationCount(3);
    cloth->setCollisionGroup(4);
    // The negative value takes the path through the SDK's default speed, which must not allocate
    // either.
    cloth->setRestLinearSpeed(-1.0f);
    cloth->setVectorA(Vector3{0.0f, 1.0f, 0.0f});
    cloth->setFlags(kClothGravity | kClothDamping);
    cloth->wakeUp(1.0f);
    EXPECT_EQ(m_allocator.requests().size(), requests);
}

TEST_F(ClothObjectTest, ReleaseIsRefusedWithCodeTwoWhileAnotherThreadHoldsTheLock) {
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    {
        // The refusal has to leave the cloth in the list and its reference on the mesh, or the
        // later release would take them away twice.
        WriteLockHolder holder(*scene->getWriteLock());
        ASSERT_TRUE(holder.acquired());
        scene->releaseCloth(cloth);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
        EXPECT_EQ(scene->getClothCount(), 1u);
        EXPECT_EQ(mesh->getReferenceCount(), 1u);
    }
    // A cloth that is not one of the scene's changes nothing.
    const size_t reports = reportCount();
    // Only its address is used. Looking it up in the scene's list must fail before anything is
    // read through it, since there is no cloth behind it.
    uint32_t notACloth = 0;
    scene->releaseCloth(reinterpret_cast<PhysicsCloth*>(&notACloth));
    EXPECT_EQ(scene->getClothCount(), 1u);
    EXPECT_EQ(reportCount(), reports);
    scene->releaseCloth(cloth);
    EXPECT_EQ(scene->getClothCount(), 0u);
}

TEST_F(ClothObjectTest, ARefusedArgumentFreesTheLockForTheNextThread) {
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    // 2.0 lies outside the closed unit range, so the setter leaves early, after it has taken the
    // lock. The holder's thread can take the lock afterwards only if that early way out gave it
    // back.
    cloth->setUnitCoefficientA(2.0f);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    WriteLockHolder holder(*scene->getWriteLock());
    EXPECT_TRUE(holder.acquired());
}

// ---- the debugger ----

TEST_F(ClothObjectTest, TheFullReportAnnouncesTheClothUnderTheSceneAndSendsItsValuesInItsGroup) {
    PhysicsCloth* cloth = makeCloth([](ClothDescriptor& d) { d.name = "sheet"; });
    ASSERT_NE(cloth, nullptr);
    // Creation alone fills this list. The first call has to announce the object, because the
    // values that follow refer to its identity.
    const auto calls = callsFor(cloth);
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0].operation, "createObject");
    EXPECT_EQ(calls[0].identity, cloth);
    EXPECT_EQ(calls[0].typeCode, kClothDebugTypeCode);
    EXPECT_EQ(calls[0].group, kClothDebugGroupObject);
    // Attached under the scene's address plus two, then the bounds box at the cloth's address plus one.
    bool underScene = false;
    // Searched in all the recorded calls: here the cloth is the object being attached and the
    // scene is the identity, so callsFor does not return this call.
    for (const auto& call : link.calls) {
        underScene = underScene || (call.operation == "attachObject" && call.other == cloth &&
                                    call.identity == reinterpret_cast<const char*>(scene) + 2);
    }
    EXPECT_TRUE(underScene);
    uint32_t buffers = 0;
    for (const auto& call : calls) {
        // The values sent on creation are marked as initial. The three operations that build up
        // the object are not, as they carry no value.
        EXPECT_EQ(call.initial, call.operation != "createObject" && call.operation != "attachObject" &&
                                    call.operation != "declareFlagNames");
        if (call.operation == "sendBuffer") {
            ++buffers;
            EXPECT_EQ(call.group, kClothDebugGroupBuffers);
            // The payload is a single word that gives its own size in bytes, 4, so the buffer
            // carries nothing beyond this length.
            ASSERT_EQ(call.bytes.size(), 4u);
            uint32_t size = 0;
            std::memcpy(&size, call.bytes.data(), 4);
            EXPECT_EQ(size, 4u);
        } else if (call.operation.rfind("send", 0) == 0) {
            EXPECT_EQ(call.group, kClothDebugGroupValues) << call.name;
        }
    }
    EXPECT_EQ(buffers, 2u);

    // Resynchronising sends the values again without announcing.
    link.calls.clear();
    // The counterpart of the creation report: the object is already known to the debugger, so the
    // values go out as ordinary updates and none is marked as initial.
    cloth->resynchronise();
    const auto again = callsFor(cloth);
    EXPECT_FALSE(again.empty());
    for (const auto& call : again) {
        EXPECT_NE(call.operation, "createObject");
        EXPECT_FALSE(call.initial);
    }

    // Release withdraws the bounds box, then the cloth.
    link.calls.clear();
    scene->releaseCloth(cloth);
    const auto removed = callsFor(cloth);
    // Exactly two removals, in the reverse of the order of announcement: first the box at the
    // cloth's address plus one, then the cloth it belongs to.
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].operation, "removeObject");
    EXPECT_EQ(removed[0].identity, reinterpret_cast<const char*>(cloth) + 1);
    EXPECT_EQ(removed[1].identity, cloth);
}

TEST_F(ClothObjectTest, TheScenesAnnouncementReportsEveryClothAfresh) {
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    link.calls.clear();
    // Nothing about the cloth has changed since its creation, so the calls that follow come from
    // the scene walking its cloths and announcing each one again.
    scene->announceAllToDebugger();
    const auto calls = callsFor(cloth);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].operation, "createObject");
    EXPECT_EQ(calls[0].typeCode, kClothDebugTypeCode);
}

TEST_F(ClothObjectTest, TheScenesDebugViewDrawsEachClothThatAsksToBeDrawn) {
    // Visualisation on, with the cloth mesh category: three lines a triangle.
    const float scale = m_root->getParameter(kSdkParameterVisualizationScale);
    // Both parameters are saved here and put back at the end, because they belong to the SDK and
    // not to the scene.
    const float meshCategory = m_root->getParameter(63);
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 1.0f));
    ASSERT_TRUE(m_root->setParameter(63, 1.0f));
    PhysicsCloth* cloth = makeCloth([](ClothDescriptor& d) { d.flags |= kClothVisualize; });
    ASSERT_NE(cloth, nullptr);
    const DebugRenderableView* drawn = scene->getDebugRenderable();
    ASSERT_NE(drawn, nullptr);
    // Copied out before the second request, since the scene may reuse the same view and overwrite
    // its count.
    const uint32_t withCloth = drawn->lineCount;
    cloth->setFlags(cloth->getFlags() & ~kClothVisualize);
    drawn = scene->getDebugRenderable();
    ASSERT_NE(drawn, nullptr);
    // Taking the difference of two drawings of the same scene cancels every line that is not the
    // cloth's. It is 3 * 2 * 4 * 4 = 96: an edge shared by two triangles is drawn once for each.
    EXPECT_EQ(withCloth - drawn->lineCount, 3u * 2u * kClothColumns * kClothRows);
    m_root->setParameter(kSdkParameterVisualizationScale, scale);
    m_root->setParameter(63, meshCategory);
}

TEST_F(ClothObjectTest, WithNoDebuggerConnectedTheFullReportSendsNothing) {
    // Creation, resynchronising and the explicit full report are all covered, because the link is
    // marked as disconnected before the first of them and SetUp has cleared its calls.
    link.connected = false;
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    cloth->resynchronise();
    cloth->reportToDebugger(true);
    EXPECT_TRUE(link.calls.empty());
}

// ---- shapes released under a cloth ----

TEST_F(ClothObjectTest, AReleasedShapeLetsGoOfEveryClothVertexItHeld) {
    // The bottom row hangs at 1.0 - 4 * 0.1 = 0.6. The box reaches from 0.58 to 0.62 in height and
    // from -0.3 to 0.7 in x, so it holds the row's five vertices at x = 0 to 0.4; the row above is
    // at 0.7.
    const Vector3 centre{0.2f, kClothTop - kClothRows * kClothSpacing, 0.0f};
    const Vector3 half{0.5f, 0.02f, 0.5f};
    // The bottom row lies inside the box; no other row comes near it.
    const uint32_t bottomRow = kClothColumns + 1;
    CompartmentDescriptor clothKind;
    clothKind.type = kCompartmentTypeCloth;
    SceneCompartment* compartment = scene->createCompartment(clothKind);
    ASSERT_NE(compartment, nullptr);
    // The two flags choose the path the release takes. Releasing the actor and releasing a single
    // shape are separate operations, and the cloth may live in the scene or in a compartment; each
    // way has to find the vertices held. The order matters for the first row.
    struct {
        const char* name;
        bool releaseWholeActor;
        bool inCompartment;
    } cases[] = {// First, while the scene has no cloth of its own.
                 {"the actor of a compartment's cloth released", true, true},
                 {"the static actor released", true, false},
                 {"one shape of two released", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsCloth* cloth =
            makeCloth([&](ClothDescriptor& d) { d.compartment = c.inCompartment ? compartment : nullptr; });
        ASSERT_NE(cloth, nullptr);
        BoxShapeDescriptor box;
        box.dimensions = half;
        BoxShapeDescriptor farBox;
        farBox.dimensions = half;
        // Ten units below the first box, far from the sheet, so only the other shape can hold
        // vertices. It is there so that the actor still has a shape when the held one is released.
        farBox.localPose.translation = Vector3{0.0f, -10.0f, 0.0f};
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = centre;
        actor.shapes.pushBack(&farBox);
        actor.shapes.pushBack(&box);
        PhysicsActor* holder = scene->createActor(actor);
        ASSERT_NE(holder, nullptr);
        // Index 1 follows from the order in which the shapes were pushed: the far box first, then
        // the box on the sheet.
        PhysicsShape* shape = holder->getShapes()[1];
        cloth->pinToShape(shape, 0);
        EXPECT_EQ(heldVertices(cloth), bottomRow);
        if (c.releaseWholeActor) {
            scene->releaseActor(holder);
        } else {
            holder->releaseShape(*shape);
        }
        // Checked before any step: the vertices have to be let go during the release itself,
        // because the shape they refer to no longer exists afterwards.
        EXPECT_EQ(heldVertices(cloth), 0u);
        // The steps would expose a reference to the released shape that survived somewhere in the
        // simulation, or a vertex that was taken hold of again.
        for (int i = 0; i < 10; ++i) {
            stepScene(scene, kClothObjectStep);
        }
        EXPECT_EQ(heldVertices(cloth), 0u);
        // With one shape released the actor is still there and has to go separately, or it would
        // stay in the scene and touch the next row's cloth.
        if (!c.releaseWholeActor) {
            scene->releaseActor(holder);
        }
        scene->releaseCloth(cloth);
    }
}

TEST_F(ClothObjectTest, AShapeOfAnotherSceneIsRefusedByThePinOperations) {
    SceneDescriptor descriptor;
    SdkScene* other = createScene(descriptor);
    ASSERT_NE(other, nullptr);
    // Placed exactly where it would touch the sheet if both were in one scene. The refusal
    // therefore comes from the scene the shape belongs to and not from a lack of contact.
    PhysicsActor* box = addStaticBox(other, Vector3{0.2f, kClothTop - kClothRows * kClothSpacing, 0.0f},
                                     Vector3{0.5f, 0.02f, 0.5f});
    ASSERT_NE(box, nullptr);
    PhysicsShape* shape = box->getShapes()[0];
    PhysicsCloth* cloth = makeCloth();
    ASSERT_NE(cloth, nullptr);
    const std::function<void()> calls[] = {
        [&] { cloth->pinToShape(shape, 0); },
        [&] {
            // Vertex 24 is the last corner of the bottom row, a valid index, so the shape is the
            // only argument to object to.
            cloth->pinVertexToShape(kClothVertexCount - 1, shape, Vector3{0.0f, 0.0f, 0.0f}, 0);
        },
        [&] { cloth->detachFromShape(shape); },
        [&] { cloth->attachToActor(box, 0.0f, 0.0f, 0.0f); },
    };
    for (const auto& call : calls) {
        const size_t reports = reportCount();
        call();
        // Counted for each call, since lastReportCode() alone would still show the previous
        // refusal if a call reported nothing. The hold count then shows that no vertex was pinned
        // before the check.
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        EXPECT_EQ(heldVertices(cloth), 0u);
    }
}

} // namespace
} // namespace vireo::physicssdk
