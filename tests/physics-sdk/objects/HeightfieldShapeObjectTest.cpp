// The heightfield shape of the object layer, made through the real SDK root and scene: the descriptor's
// validity rules as one table (each accepted row becomes a static actor's shape that writes back what it was
// made with, each refused row makes no actor); the unit-density mass box as one table checked against the
// closed forms of a solid box; the debugger's sample export, whose length and fields the test reads back
// from the buffer's layout; the shapes' holds on the shared data object (the root refuses to release it
// while a shape uses it); setters and point queries reaching the simulation shape; and a sphere dropped on
// a flat 65 x 65 heightfield resting on its surface.
#include "physics-sdk/objects/HeightfieldShapeObject.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace vireo::physicssdk {

namespace {

// NaN fails every ordered comparison, so a range rule written the wrong way round would let it
// through. The validity table uses it for that.
constexpr float kHeightfieldTestNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kHeightfieldTestStep = 1.0f / 60.0f;
// The triangles' material: a triangle of the auxiliary material is a hole, and the descriptors here keep
// the auxiliary material 0.
constexpr uint8_t kHeightfieldTestMaterial = 3;

// A data object whose sample format is not the one the shape takes (it has no grid).
class OtherFormatHeightField final : public PhysicsHeightField {
public:
    OtherFormatHeightField() : PhysicsHeightField(nullptr) {}
    // One off the accepted format, so the validity rule has to refuse the object for its format
    // alone.
    uint32_t getFormat() const override { return kHeightfieldShapeSampleFormat + 1; }
};

// An unturned pose, so a shape's own local pose is the only source of rotation in these tests.
Matrix3x4 heightfieldTestPose(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

// The bytes are joined low byte first, then the bits are copied into a float. Reading this way
// needs no alignment and does not depend on the byte order of the machine running the test.
float readFloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t bits = static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
                    (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
                    (static_cast<uint32_t>(bytes[offset + 3]) << 24);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The same low-byte-first order as readFloatAt, kept as an integer for the export's length word.
uint32_t readWordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

} // namespace

// Scenes and data objects are made through the base fixture's root. The helpers return null on
// failure instead of asserting, so each test asserts on the result before using it.
class HeightfieldShapeObjectTest : public SdkSceneFixture {
protected:
    void TearDown() override {
        // The recording link is a local of the export test. If an assertion leaves that test
        // early, the installed pointer would outlive the link, so it is cleared here before the
        // base fixture takes its objects down.
        installObjectDebuggerLink(nullptr);
        SdkSceneFixture::TearDown();
    }
    SdkScene* makeScene(float gravity) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, gravity, 0.0f);
        SdkScene* scene = createScene(descriptor);
        if (scene != nullptr) {
            // Material 0 gets fixed coefficients, so the resting test does not depend on the
            // scene's defaults.
            MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
            material->setCoefficient(0, 0.5f);
            material->setCoefficient(1, 0.5f);
            material->setCoefficient(2, 0.0f);
        }
        return scene;
    }
    // A rows x columns grid whose sample (r, c) holds height(r, c), every triangle solid, made by the root.
    PhysicsHeightField* makeHeightField(uint32_t rows, uint32_t columns,
                                        const std::function<int16_t(uint32_t, uint32_t)>& height) {
        // One factor is widened to size_t first, so the product is not formed in 32 bits.
        std::vector<HeightfieldSample> samples(size_t{rows} * columns);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) {
                // Samples are stored row by row: in a 3 x 5 grid, sample (2, 1) sits at index 2 x
                // 5 + 1 = 11. The export test reads them back in this order.
                samples[size_t{r} * columns + c] =
                    HeightfieldSample{height(r, c), kHeightfieldTestMaterial, kHeightfieldTestMaterial};
            }
        }
        HeightFieldDescriptor descriptor;
        descriptor.rowCount = rows;
        descriptor.columnCount = columns;
        descriptor.sampleStride = sizeof(HeightfieldSample);
        // The descriptor points into the local vector, which must stay alive until
        // createHeightField returns. The second argument of that call is the array's size in
        // bytes, not a sample count.
        descriptor.samples = samples.data();
        return m_root->createHeightField(descriptor, samples.size() * sizeof(HeightfieldSample));
    }
    PhysicsHeightField* makeFlatHeightField(uint32_t rows, uint32_t columns, int16_t height = 0) {
        return makeHeightField(rows, columns, [height](uint32_t, uint32_t) { return height; });
    }
    // No body is set, which is what makes the actor static. The shape is passed by pointer, so the
    // caller's descriptor must live through the call.
    PhysicsActor* addStatic(SdkScene* scene, const Vector3& position, ShapeDescriptor& shape) {
        ActorDescriptor actor;
        actor.worldPose = heightfieldTestPose(position);
        actor.shapes.pushBack(&shape);
        return scene->createActor(actor);
    }
    // A missing actor, a shape count other than one and a shape of another kind all give null, so
    // callers need a single assertion.
    static PhysicsHeightfieldShape* heightfieldOf(PhysicsActor* actor) {
        return actor != nullptr && actor->getShapeCount() == 1
                   ? static_cast<PhysicsHeightfieldShape*>(actor->getShapes()[0]->isKind(kShapeHeightfield))
                   : nullptr;
    }
};

// ---- validity ----

struct HeightfieldValidityRow {
    const char* name;
    // Changes one setting of a descriptor that is otherwise valid, so a refusal can be put down to
    // that setting. The second argument is used only by the row with the foreign sample format.
    std::function<void(HeightfieldShapeDescriptor&, PhysicsHeightField* other)> change;
    bool valid;
};

TEST_F(HeightfieldShapeObjectTest, TheDescriptorRulesAcceptAndRefuseAsTheTableSays) {
    // Rows mostly stand on either side of a limit. The height scale must be positive, while the
    // row and column scales may be negative and are judged by magnitude: -1 passes, but minus the
    // threshold does not. High bits of 0x80 pass and 0x81 does not, since the low bits must stay
    // clear; an auxiliary index passes up to 0x7F.
    const std::vector<HeightfieldValidityRow> rows = {
        {"DefaultWithAGrid", [](HeightfieldShapeDescriptor&, PhysicsHeightField*) {}, true},
        {"NoGrid", [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.heightField = nullptr; },
         false},
        {"OtherSampleFormat",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField* other) { d.heightField = other; }, false},
        {"HeightScaleMinusOne",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.heightScale = -1.0f; }, false},
        {"HeightScaleAtThreshold",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) {
             // The threshold itself is refused, so the comparison is strict; the next row shows
             // that twice the threshold is enough.
             d.heightScale = kHeightfieldScaleThreshold;
         },
         false},
        {"HeightScaleTwiceThreshold",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) {
             d.heightScale = 2.0f * kHeightfieldScaleThreshold;
         },
         true},
        {"HeightScaleNan",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.heightScale = kHeightfieldTestNan; },
         false},
        {"RowScaleMinusOne", [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.rowScale = -1.0f; },
         true},
        {"RowScaleZero", [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.rowScale = 0.0f; },
         false},
        {"RowScaleMinusThreshold",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.rowScale = -kHeightfieldScaleThreshold; },
         false},
        {"ColumnScaleMinusTwo",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.columnScale = -2.0f; }, true},
        {"ColumnScaleNan",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.columnScale = kHeightfieldTestNan; },
         false},
        {"HighBits0x80",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.materialIndexHighBits = 0x80; }, true},
        {"HighBits0x81",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.materialIndexHighBits = 0x81; }, false},
        {"AuxMaterial0x7F",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.auxMaterialIndex = 0x7F; }, true},
        {"AuxMaterial0x80",
         [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.auxMaterialIndex = 0x80; }, false},
        {"Flags1", [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.heightFieldFlags = 1; }, true},
        {"Flags2", [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.heightFieldFlags = 2; }, false},
        {"CommonGroup32", [](HeightfieldShapeDescriptor& d, PhysicsHeightField*) { d.group = 32; }, false},
    };
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    PhysicsHeightField* grid = makeFlatHeightField(4, 6);
    ASSERT_NE(grid, nullptr);
    OtherFormatHeightField other;
    for (const HeightfieldValidityRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh descriptor for each row keeps one row's change from reaching the next.
        HeightfieldShapeDescriptor descriptor;
        descriptor.heightField = grid;
        row.change(descriptor, &other);
        // The rule is asked directly first. The creation below must then agree with it, so a
        // creation path that skipped the check would show up here.
        EXPECT_EQ(descriptor.isValid(), row.valid);
        const uint32_t actors = scene->getActorCount();
        PhysicsActor* actor = addStatic(scene, Vector3{1.0f, 2.0f, 3.0f}, descriptor);
        if (!row.valid) {
            EXPECT_EQ(actor, nullptr);
            // A refused descriptor must not leave a half-made actor in the scene.
            EXPECT_EQ(scene->getActorCount(), actors);
            continue;
        }
        PhysicsHeightfieldShape* shape = heightfieldOf(actor);
        ASSERT_NE(shape, nullptr);
        HeightfieldShapeDescriptor back;
        // Written into a new default descriptor, so a field the shape fails to write keeps its
        // default and differs wherever the row changed it. Exact comparison works because the
        // values are only stored, and the NaN rows never get this far.
        shape->writeDescriptor(back);
        EXPECT_EQ(back.heightField, grid);
        EXPECT_EQ(back.heightScale, descriptor.heightScale);
        EXPECT_EQ(back.rowScale, descriptor.rowScale);
        EXPECT_EQ(back.columnScale, descriptor.columnScale);
        EXPECT_EQ(back.materialIndexHighBits, descriptor.materialIndexHighBits);
        EXPECT_EQ(back.auxMaterialIndex, descriptor.auxMaterialIndex);
        EXPECT_EQ(back.heightFieldFlags, descriptor.heightFieldFlags);
        EXPECT_EQ(shape->getType(), kShapeHeightfield);
        // Released within the loop so that the shape's hold on the grid ends with its row; the
        // count checked after the loop depends on it.
        scene->releaseActor(actor);
    }
    EXPECT_EQ(grid->getReferenceCount(), 0u) << "every released shape gave its hold back";
}

// ---- mass box ----

struct HeightfieldMassRow {
    const char* name;
    uint32_t rows;
    uint32_t columns;
    float rowScale;
    float columnScale;
    float heightScale;
    Vector3 localPosition;
    bool quarterTurnAboutY;
};

TEST_F(HeightfieldShapeObjectTest, TheMassPropertiesAreThoseOfTheSolidBoxOverTheGrid) {
    // The grids are flat at height 0, so the thickness of the box can come only from the height
    // scale. The rows then vary one matter at a time: a mirrored row axis, a shifted local pose
    // and a turned one.
    const HeightfieldMassRow rows[] = {
        {"ThreeByFive", 3, 5, 2.0f, 4.0f, 1.0e-4f, {0.0f, 0.0f, 0.0f}, false},
        {"NegativeRowScale", 3, 5, -2.0f, 4.0f, 1.0e-4f, {0.0f, 0.0f, 0.0f}, false},
        {"MovedLocalPose", 4, 2, 1.0f, 0.5f, 2.0e-4f, {1.0f, -2.0f, 3.0f}, false},
        {"TurnedLocalPose", 3, 5, 2.0f, 4.0f, 1.0e-4f, {0.5f, 0.0f, 0.0f}, true},
    };
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    for (const HeightfieldMassRow& row : rows) {
        SCOPED_TRACE(row.name);
        PhysicsHeightField* grid = makeFlatHeightField(row.rows, row.columns);
        ASSERT_NE(grid, nullptr);
        HeightfieldShapeDescriptor descriptor;
        descriptor.heightField = grid;
        descriptor.rowScale = row.rowScale;
        descriptor.columnScale = row.columnScale;
        descriptor.heightScale = row.heightScale;
        descriptor.localPose.translation = row.localPosition;
        if (row.quarterTurnAboutY) {
            // x goes to -z and z to x.
            descriptor.localPose.rotation.m[0] = 0.0f;
            // Matrix elements run row by row: m[2] = 1 makes the new x the old z, and m[6] = -1
            // makes the new z the negated old x. Element m[4] keeps its value, so y is unchanged.
            descriptor.localPose.rotation.m[2] = 1.0f;
            descriptor.localPose.rotation.m[6] = -1.0f;
            descriptor.localPose.rotation.m[8] = 0.0f;
        }
        PhysicsActor* actor = addStatic(scene, Vector3{0.0f, 0.0f, 0.0f}, descriptor);
        ASSERT_NE(actor, nullptr);
        // The mass properties are asked of the shape's inner object, because the static actor has
        // no body whose mass could be read.
        ShapeObject* object = shapeObjectOf(actor->getShapes()[0]);
        ASSERT_NE(object, nullptr);
        ShapeMassProperties mass;
        ASSERT_TRUE(object->computeMassProperties(mass));

        // The extent uses the full row count, not the number of cells between rows. Three rows at
        // scale 2 give x = 3, and five columns at scale 4 give z = 10. With a row scale of -2 the
        // centre moves to x = -3.
        const float x = static_cast<float>(row.rows) * row.rowScale * 0.5f;
        const float z = static_cast<float>(row.columns) * row.columnScale * 0.5f;
        // The signed values place the centre; the half extents need magnitudes, or a mirrored grid
        // would get a negative mass.
        const float hx = std::fabs(x);
        const float hy = row.heightScale * kHeightfieldMassBoxHeightFactor;
        const float hz = std::fabs(z);
        // These are half extents, so the volume carries a factor of 2 x 2 x 2 = 8. At unit density
        // the volume is the mass.
        const float expectedMass = 8.0f * hx * hy * hz;
        EXPECT_NEAR(mass.mass, expectedMass, expectedMass * 1e-5f);
        Vector3 centre{x, 0.0f, z};
        if (row.quarterTurnAboutY) {
            // The centre is turned before the local position is added. In the turned row (3, 0,
            // 10) becomes (10, 0, -3), and the shift of 0.5 then gives (10.5, 0, -3).
            centre = Vector3{z, 0.0f, -x};
        }
        EXPECT_NEAR(mass.centre.x, centre.x + row.localPosition.x, 1e-4f);
        EXPECT_NEAR(mass.centre.y, centre.y + row.localPosition.y, 1e-4f);
        EXPECT_NEAR(mass.centre.z, centre.z + row.localPosition.z, 1e-4f);
        // A solid box's moments about its centre: m / 3 times the sum of the other two squared half extents;
        // a quarter turn about y swaps the x and z moments.
        float ixx = expectedMass / 3.0f * (hy * hy + hz * hz);
        const float iyy = expectedMass / 3.0f * (hx * hx + hz * hz);
        float izz = expectedMass / 3.0f * (hx * hx + hy * hy);
        if (row.quarterTurnAboutY) {
            // Must follow the computation of all three moments, since each is worked out in the
            // unturned frame. The y moment is the same either way.
            std::swap(ixx, izz);
        }
        // Tolerances are relative, because the moments differ widely in size: the box is very thin
        // in y.
        EXPECT_NEAR(mass.inertia.m[0], ixx, ixx * 1e-4f);
        EXPECT_NEAR(mass.inertia.m[4], iyy, iyy * 1e-4f);
        EXPECT_NEAR(mass.inertia.m[8], izz, izz * 1e-4f);
        // A quarter turn leaves the box aligned with the axes, so no product of inertia may
        // appear.
        EXPECT_NEAR(mass.inertia.m[1], 0.0f, ixx * 1e-5f);
        scene->releaseActor(actor);
    }
}

// ---- debugger export ----

TEST_F(HeightfieldShapeObjectTest, TheDebuggerExportHoldsTheHeaderAndEverySampleAsItsLayoutGives) {
    struct ExportCase {
        uint32_t rows;
        uint32_t columns;
    };
    // The first size is a single cell, and the second has unequal sides so that a mix-up of rows
    // and columns shows. Their exports take 18 + 16 = 34 and 18 + 60 = 78 bytes.
    for (const ExportCase& size : {ExportCase{2, 2}, ExportCase{3, 5}}) {
        SCOPED_TRACE(size.rows * 100 + size.columns);
        RecordingDebuggerLink link;
        // Installed before the scene and the actor are made, because the calls checked below are
        // recorded while they are created.
        installObjectDebuggerLink(&link);
        SdkScene* scene = makeScene(0.0f);
        ASSERT_NE(scene, nullptr);
        PhysicsHeightField* grid = makeHeightField(size.rows, size.columns, [](uint32_t r, uint32_t c) {
            // A column adds at most 4 x 7 = 28, less than the 100 a row adds, so no two samples
            // share a height and a misplaced sample is noticed.
            return static_cast<int16_t>(100 * r + 7 * c);
        });
        ASSERT_NE(grid, nullptr);
        HeightfieldShapeDescriptor descriptor;
        descriptor.heightField = grid;
        // The three scales differ from one another, so two exchanged fields in the header cannot
        // go unseen.
        descriptor.heightScale = 0.25f;
        descriptor.rowScale = 1.5f;
        descriptor.columnScale = -3.0f;
        descriptor.materialIndexHighBits = 0x0380;
        PhysicsActor* actor = addStatic(scene, Vector3{0.0f, 0.0f, 0.0f}, descriptor);
        ASSERT_NE(actor, nullptr);

        const auto buffers = link.callsOf("sendBuffer");
        ASSERT_EQ(buffers.size(), 1u);
        const std::vector<uint8_t>& bytes = buffers[0].bytes;
        // The header is a 4-byte length, three 4-byte scales and a 2-byte material field, 18 bytes
        // in all. Each sample adds 4.
        const size_t expected = 18 + size_t{size.rows} * size.columns * 4;
        EXPECT_EQ(static_cast<size_t>(buffers[0].integer), expected);
        // Asserted rather than expected, since the reads below index the bytes without a range
        // check.
        ASSERT_EQ(bytes.size(), expected);
        EXPECT_EQ(buffers[0].identity, grid) << "the samples belong to the data object";
        EXPECT_TRUE(buffers[0].initial);
        // The length word counts the whole export, itself included.
        EXPECT_EQ(readWordAt(bytes, 0), expected);
        EXPECT_EQ(readFloatAt(bytes, 4), 0.25f);
        // The column scale comes before the row scale in the layout, the reverse of the order in
        // which the descriptor was filled above.
        EXPECT_EQ(readFloatAt(bytes, 8), -3.0f);
        EXPECT_EQ(readFloatAt(bytes, 12), 1.5f);
        EXPECT_EQ(bytes[16] | (bytes[17] << 8), 0x0380);
        for (uint32_t r = 0; r < size.rows; ++r) {
            for (uint32_t c = 0; c < size.columns; ++c) {
                // Samples start straight after the 18 header bytes, at offsets that need not be
                // multiples of 4. In the 3 x 5 case sample (1, 2) begins at 18 + 7 x 4 = 46.
                const size_t at = 18 + (size_t{r} * size.columns + c) * 4;
                // The height is the first two bytes of a sample, low byte first; the cast restores
                // its sign.
                const auto height = static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
                EXPECT_EQ(height, static_cast<int16_t>(100 * r + 7 * c));
            }
        }
        // The announcement names the kind; the data object hangs under the shape.
        const auto attached = link.callsOf("attachObject");
        bool underShape = false;
        for (const auto& call : attached) {
            // Other attachments may be recorded too, so it is enough that one of them names the
            // grid.
            underShape = underShape || call.other == grid;
        }
        EXPECT_TRUE(underShape);
        EXPECT_FALSE(link.callsOf("createObject", "heightfield").empty());
        // The actor and the scene go while the link is still installed and alive. The link is then
        // removed before it is destroyed at the end of this pass, so the next pass starts with its
        // own.
        scene->releaseActor(actor);
        m_root->releaseScene(scene);
        installObjectDebuggerLink(nullptr);
    }
}

// ---- the data object's holds ----

TEST_F(HeightfieldShapeObjectTest, TheRootRefusesToReleaseADataObjectWhileAShapeHoldsIt) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    PhysicsHeightField* grid = makeFlatHeightField(3, 3);
    ASSERT_NE(grid, nullptr);
    HeightfieldShapeDescriptor descriptor;
    descriptor.heightField = grid;
    PhysicsActor* first = addStatic(scene, Vector3{0.0f, 0.0f, 0.0f}, descriptor);
    // Both actors use the same descriptor, yet the grid is held once for each shape made from it.
    PhysicsActor* second = addStatic(scene, Vector3{5.0f, 0.0f, 0.0f}, descriptor);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(grid->getReferenceCount(), 2u);
    const uint32_t fields = m_root->getHeightFieldCount();
    // A refused release leaves the grid usable: the test goes on reading its count. The refusal
    // shows only as a report with code 2 and an unchanged number of fields.
    m_root->releaseHeightField(grid);
    EXPECT_EQ(m_root->getHeightFieldCount(), fields) << "refused while used";
    EXPECT_EQ(lastReportCode(), 2);
    scene->releaseActor(first);
    EXPECT_EQ(grid->getReferenceCount(), 1u);
    scene->releaseActor(second);
    EXPECT_EQ(grid->getReferenceCount(), 0u);
    // The same call succeeds once the count is 0. The grid pointer must not be used after this.
    m_root->releaseHeightField(grid);
    EXPECT_EQ(m_root->getHeightFieldCount(), fields - 1);
}

// ---- setters and queries ----

TEST_F(HeightfieldShapeObjectTest, SettersReachTheSimulationShapeAndPointQueriesAnswerItsSurface) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    // Heights rise by 10 samples per row: the surface is h(x) = 10 x heightScale x / rowScale.
    PhysicsHeightField* grid =
        makeHeightField(5, 5, [](uint32_t r, uint32_t) { return static_cast<int16_t>(10 * r); });
    ASSERT_NE(grid, nullptr);
    HeightfieldShapeDescriptor descriptor;
    descriptor.heightField = grid;
    descriptor.heightScale = 0.1f;
    descriptor.rowScale = 2.0f;
    descriptor.columnScale = 2.0f;
    PhysicsHeightfieldShape* shape = heightfieldOf(addStatic(scene, Vector3{0.0f, 0.0f, 0.0f}, descriptor));
    ASSERT_NE(shape, nullptr);
    // The points fall in three different rows of cells, at x = 0.5, 3 and 6.25, so the height must
    // be interpolated within the right cell. At x = 3 it is 1.5.
    for (float x : {0.5f, 3.0f, 6.25f}) {
        EXPECT_NEAR(shape->pointQueryA(x, 3.0f), 10.0f * 0.1f * x / 2.0f, 1e-4f);
        // On the grid the answer is a non-negative index; the check further down shows -1 for a
        // point outside.
        EXPECT_GE(shape->pointQueryB(x, 3.0f), 0);
    }
    // Both triangles of a cell carry the same material, so the answer does not depend on which one
    // the point falls in.
    EXPECT_EQ(shape->pointQueryC(3.0f, 3.0f), kHeightfieldTestMaterial);
    EXPECT_EQ(shape->pointQueryB(-1.0f, 3.0f), -1) << "off the grid";
    // The plane y = 0.5 x has normals along (-0.5, 1, 0).
    for (int record = 0; record < 2; ++record) {
        Vector3 normal;
        if (record == 0) {
            shape->pointRecordQueryA(normal, 3.0f, 3.0f);
        } else {
            shape->pointRecordQueryB(normal, 3.0f, 3.0f);
        }
        SCOPED_TRACE(record);
        // The ratio is compared instead of the components, so the check holds whether or not the
        // normal has unit length.
        EXPECT_NEAR(normal.x / normal.y, -0.5f, 1e-4f);
        EXPECT_NEAR(normal.z, 0.0f, 1e-4f);
    }

    // The new values differ from those in the descriptor, so a setter that did nothing would be
    // caught. The negative row scale shows that mirroring can also be set afterwards.
    shape->setHeightScale(0.2f);
    shape->setRowScale(-4.0f);
    shape->setColumnScale(3.0f);
    shape->setMaterialIndexHighBits(0x100);
    shape->setAuxMaterialIndex(5);
    shape->setHeightFieldFlags(1);
    EXPECT_EQ(shape->getHeightScale(), 0.2f);
    EXPECT_EQ(shape->getRowScale(), -4.0f);
    EXPECT_EQ(shape->getColumnScale(), 3.0f);
    EXPECT_EQ(shape->getMaterialIndexHighBits(), 0x100);
    EXPECT_EQ(shape->getAuxMaterialIndex(), 5);
    EXPECT_EQ(shape->getHeightFieldFlags(), 1u);
    // The setters check nothing: the simulation shape receives a zero scale and reports it itself.
    shape->setColumnScale(0.0f);
    EXPECT_EQ(shape->getColumnScale(), 0.0f);
    // The zero is stored as well as reported: the getter above returns it and the last report has
    // code 1. A caller who wants a bad scale refused has to check it before calling the setter.
    EXPECT_EQ(lastReportCode(), 1);
}

// ---- resting ----

TEST_F(HeightfieldShapeObjectTest, ASphereDroppedOnAFlat65By65HeightfieldRestsOnItsSurface) {
    SdkScene* scene = makeScene(-9.81f);
    ASSERT_NE(scene, nullptr);
    constexpr int16_t kSample = 2000;
    constexpr float kHeightScale = 0.001f;
    PhysicsHeightField* grid = makeFlatHeightField(65, 65, kSample);
    ASSERT_NE(grid, nullptr);
    HeightfieldShapeDescriptor descriptor;
    descriptor.heightField = grid;
    descriptor.heightScale = kHeightScale;
    // There are 64 cells between 65 samples, so at a spacing of 1 this origin puts the middle of
    // the grid at x = z = 0, well away from its borders.
    const Vector3 origin{-32.0f, 1.0f, -32.0f};
    ASSERT_NE(addStatic(scene, origin, descriptor), nullptr);
    // The actor's height plus the scaled sample: 1 + 2000 x 0.001 = 3.
    const float surface = origin.y + static_cast<float>(kSample) * kHeightScale;
    constexpr float kRadius = 0.5f;
    SphereShapeDescriptor sphere;
    sphere.radius = kRadius;
    ActorDescriptor ball;
    // The ball's centre starts at y = 6, so its lowest point is 2.5 above the surface. The uneven
    // x and z keep it from landing exactly on a grid line.
    ball.worldPose = heightfieldTestPose(Vector3{0.3f, surface + 3.0f, -0.7f});
    ball.shapes.pushBack(&sphere);
    BodyDescriptor body;
    // The body is what makes this actor dynamic, unlike those from addStatic. Its mass comes from
    // the density and the sphere's volume.
    ball.body = &body;
    ball.density = 1.0f;
    PhysicsActor* actor = scene->createActor(ball);
    ASSERT_NE(actor, nullptr);
    // 240 steps of 1/60 s are 4 s. The fall of 2.5 takes about 0.7 s, which leaves the rest of the
    // time for the ball to settle.
    for (uint32_t i = 0; i < 240; ++i) {
        stepScene(scene, kHeightfieldTestStep);
    }
    Vector3 rest;
    actor->getWorldPosition(rest);
    // The centre must come to rest one radius above the surface, at y = 3.5.
    EXPECT_NEAR(rest.y, surface + kRadius, 0.01f);
    // A flat field may push only straight up, so any drift in x or z would point to a tilted
    // contact normal, for instance at an edge between triangles.
    EXPECT_NEAR(rest.x, 0.3f, 0.01f);
    EXPECT_NEAR(rest.z, -0.7f, 0.01f);
}

} // namespace vireo::physicssdk
