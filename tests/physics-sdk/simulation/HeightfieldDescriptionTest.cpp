// Heightfield descriptions from stored data made into shapes through the scene core: a table of damaged
// descriptions and shape records (one row, no columns, a stride below a sample, a grid past the bytes,
// rows x columns past 32 bits, the vertical extent, thickness and convex-edge threshold NaN or infinite,
// -0 values, the extreme sample heights, a NaN or infinite scale, no grid at all) either refused by the load
// (code 1, no grid) or by the shape creation (code 1, no shape and nothing registered), or loaded and made
// into a shape whose raycast, box enumeration and overlaps answer from the grid (under the sanitizers:
// nothing read outside the samples).
#include "HeightfieldShapeTestScene.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/simulation/HeightfieldOverlaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vireo::physicssdk::geometrytest {
namespace {

// Each table row changes one sound 5 x 6 grid description, its byte count or its shape record
// through a callback, and names the stage where the path should end. The parameterised test runs
// that path in order: damage, load, creation, queries, then teardown by hand. The load takes only
// the descriptor and byte count, so damage to the record can show no earlier than creation. The
// fixture's error stream is cleared before each checked call, so the counted reports belong to
// that call.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A bad value need not stop at the first stage: a NaN threshold is refused by the load, while an
// infinite threshold or a NaN thickness passes it and is refused at shape creation.
enum class DescriptionOutcome { LoadRefused, ShapeRefused, Made };

struct DescriptionRow {
    const char* name;
    // The byte count is an argument of its own because the load receives it apart from the
    // descriptor, so a row can make the two disagree.
    std::function<void(HeightFieldDescriptor&, size_t&, ShapeCreationRecord&)> damage;
    DescriptionOutcome outcome;
};

class HeightfieldDescriptionTest : public HeightfieldShapeTestScene,
                                   public testing::WithParamInterface<DescriptionRow> {};

class CountingTriangles final : public HeightfieldTriangleReport {
public:
    // Adds rather than assigns, since the enumeration may hand over its triangles in several
    // batches.
    void onTriangles(uint32_t count, const uint32_t*) override { total += count; }
    uint32_t total = 0;
};

TEST_P(HeightfieldDescriptionTest, ADamagedDescriptionIsRefusedOrMakesAShapeThatAnswersFromItsGrid) {
    const DescriptionRow& row = GetParam();
    HeightfieldTestGrid grid(5, 6);
    for (uint32_t v = 0; v < 30; ++v) {
        // Gives uneven heights from -4 to 4 in which neighbours along a row or column differ. The
        // subtraction is unsigned: for v = 0 it yields 4294967292, which the cast turns into -4.
        grid.samples[v].height = static_cast<int16_t>((v * 7) % 9 - 4);
    }
    HeightFieldDescriptor descriptor = grid.descriptor();
    size_t bytes = grid.samples.size() * sizeof(HeightfieldSample);
    ShapeCreationRecord record;
    record.kind = kShapeHeightfield;
    record.holeMaterial = kTestHoleMaterial;
    row.damage(descriptor, bytes, record);
    HeightFieldData data;
    stream.reports.clear();
    const bool loaded = data.load(descriptor, bytes);
    if (row.outcome == DescriptionOutcome::LoadRefused) {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
        EXPECT_EQ(data.getSamples(), nullptr);
        return;
    }
    ASSERT_TRUE(loaded);
    // Set after row.damage because the grid exists only once loaded; data is a local and has to
    // outlive the shape made from it.
    record.heightField = &data;
    stream.reports.clear();
    const uint32_t shapesBefore = scene->getShapeCount();
    void* made = scene->createShape(record);
    if (row.outcome == DescriptionOutcome::ShapeRefused) {
        EXPECT_EQ(made, nullptr);
        EXPECT_GE(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
        EXPECT_EQ(scene->getShapeCount(), shapesBefore);
        return;
    }
    ASSERT_NE(made, nullptr);
    auto* shape = static_cast<HeightfieldShape*>(made);
    RaycastHit hit;
    // The ray drops at 1.3 rows and 2.6 columns, inside cell (1, 2); multiplying by the record's
    // scales keeps it over that cell. A miss is accepted only from a shape that faces down.
    const bool struck = shape->raycast(
        Ray{Vector3{1.3f * record.rowScale, 100.0f, 2.6f * record.columnScale}, Vector3{0, -1, 0}}, 1000.0f,
        kHitDistance, hit, false);
    EXPECT_TRUE(struck || shape->facesDown());
    CountingTriangles triangles;
    MinMaxBox all;
    all.set(-1e4f, -1e4f, -1e4f, 1e4f, 1e4f, 1e4f);
    shape->overlapBoxTriangles(all, 0, triangles);
    // 5 x 6 samples bound 4 x 5 cells of two triangles, so 40 at most. This is only an upper
    // limit, since cells wholly above or below the box are left out.
    EXPECT_LE(triangles.total, 2u * 4u * 5u);
    // The answers of both overlap calls are ignored, as heights and solid side differ between
    // rows; the calls matter for the samples they read.
    sphereOverlapsHeightfield(*shape, Vector3{2.0f, 0.0f, 2.0f}, 1.0f);
    capsuleOverlapsHeightfield(*shape, Vector3{-1.0f, 0.0f, -1.0f}, Vector3{9.0f, 0.5f, 9.0f}, 0.5f);
    shape->release();
    // Read before the destructor runs, because the pointer is fetched from the shape itself; the
    // owner is then destroyed after the shape.
    ActorCore* owner = shape->getOwner();
    shape->~HeightfieldShape();
    physicsFree(shape);
    if (owner != nullptr) {
        owner->~ActorCore();
        physicsFree(owner);
    }
}

const DescriptionRow kDescriptionRows[] = {
    {"Sound", [](HeightFieldDescriptor&, size_t&, ShapeCreationRecord&) {}, DescriptionOutcome::Made},
    {"OneRow", [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.rowCount = 1; },
     DescriptionOutcome::LoadRefused},
    {"NoColumns", [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.columnCount = 0; },
     DescriptionOutcome::LoadRefused},
    {"StrideBelowASample",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.sampleStride = 3; },
     DescriptionOutcome::LoadRefused},
    {"GridPastTheBytes", [](HeightFieldDescriptor&, size_t& bytes, ShapeCreationRecord&) { bytes -= 1; },
     DescriptionOutcome::LoadRefused},
    {"StridePastTheBytes",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.sampleStride = 8; },
     DescriptionOutcome::LoadRefused},
    {"CountsPast32Bits",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) {
         // 65536 x 65537 is 4295032832, which wraps to 65536 in 32 bits, so a 32-bit product would
         // hide most of the claimed samples.
         d.rowCount = 65536;
         d.columnCount = 65537;
     },
     DescriptionOutcome::LoadRefused},
    {"ThresholdNaN",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.heightfieldValueC = kNaN; },
     DescriptionOutcome::LoadRefused},
    {"ThresholdInfinite",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.heightfieldValueC = kInfinity; },
     DescriptionOutcome::ShapeRefused},
    {"ThicknessNaN",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.heightfieldValueB = kNaN; },
     DescriptionOutcome::ShapeRefused},
    {"VerticalExtentInfinite",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.heightfieldValueA = -kInfinity; },
     DescriptionOutcome::ShapeRefused},
    {"NegativeZeroValues",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) {
         // Negative zero compares equal to zero although its sign bit is set, so these values must
         // act as plain zeros.
         d.heightfieldValueA = -0.0f;
         d.heightfieldValueB = -0.0f;
         d.heightfieldValueC = -0.0f;
     },
     DescriptionOutcome::Made},
    {"ExtremeHeights",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) {
         auto* samples = static_cast<HeightfieldSample*>(const_cast<void*>(d.samples));
         // The two limits of int16_t go to the first and last samples, opposite corners of the
         // grid, before the load reads them.
         samples[0].height = -32768;
         samples[29].height = 32767;
     },
     DescriptionOutcome::Made},
    {"SolidAbove",
     [](HeightFieldDescriptor& d, size_t&, ShapeCreationRecord&) { d.heightfieldValueB = 3.0f; },
     DescriptionOutcome::Made},
    {"ScaleNaN", [](HeightFieldDescriptor&, size_t&, ShapeCreationRecord& r) { r.rowScale = kNaN; },
     DescriptionOutcome::ShapeRefused},
    {"ScaleInfinite",
     [](HeightFieldDescriptor&, size_t&, ShapeCreationRecord& r) { r.heightScale = kInfinity; },
     DescriptionOutcome::ShapeRefused},
};

TEST_F(HeightfieldShapeTestScene, AShapeRecordWithoutAGridMakesNoShape) {
    ShapeCreationRecord record;
    record.kind = kShapeHeightfield;
    stream.reports.clear();
    EXPECT_EQ(scene->createShape(record), nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
    EXPECT_EQ(scene->getShapeCount(), 0u);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, HeightfieldDescriptionTest, testing::ValuesIn(kDescriptionRows),
                         [](const testing::TestParamInfo<DescriptionRow>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk::geometrytest
