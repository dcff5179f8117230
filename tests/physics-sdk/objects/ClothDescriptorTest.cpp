// Cloth descriptor validity: one change to a valid descriptor per row, a row for each boundary of each
// rule (both sides of every float range, NaN and infinity where a range is checked, any value where none
// is), the receive-buffer record's and the tear record's pairings of count and buffer and their strides,
// the collision group's bound, the grid spacing's minimum and the refused flag bit; and the defaults.
#include "physics-sdk/public/ClothDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Stands for the cloth mesh and any buffer: the rules read addresses only.
uint32_t g_clothWords[16] = {};
// An address that is not null is all a mesh has to be here. No mesh object lives behind it, so
// code under test that called a method through it would read unrelated words.
auto* const kClothSomeMesh = reinterpret_cast<PhysicsClothMesh*>(&g_clothWords[0]);

// NaN compares false with every number, so a rule written as "refuse if value < 0" would let it
// through. Its rows hold the rules to a form that refuses it.
constexpr float kClothDescriptorNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kClothDescriptorInfinity = std::numeric_limits<float>::infinity();
// The neighbours of 0 are the smallest denormals, about 1.4e-45 in size, so no float lies between
// a boundary and its row. A processor mode that treats denormals as zero would make them compare
// equal to 0 and change what their rows expect.
const float kClothBelowZero = std::nextafter(0.0f, -1.0f);
const float kClothAboveZero = std::nextafter(0.0f, 1.0f);
// Float spacing halves below 1: this is 1 + 2^-23, about 1.00000012, while the neighbour below is
// 1 - 2^-24, about 0.99999994. Both come from nextafter, so no epsilon has to be chosen.
const float kClothAboveOne = std::nextafter(1.0f, 2.0f);
const float kClothBelowOne = std::nextafter(1.0f, 0.0f);

// The baseline of every row. It is valid only while the defaults pass each rule by themselves,
// which the defaults test at the end checks; a default that broke a rule would fail every row
// expecting true.
ClothDescriptor clothValidDescriptor() {
    ClothDescriptor d;
    d.mesh = kClothSomeMesh;
    return d;
}

// One row. The change is a std::function rather than a plain function pointer because the
// generated rows capture a field and a value. The name also becomes the test's name, so two rows
// must still differ once their punctuation is replaced.
struct ClothCase {
    std::string name;
    std::function<void(ClothDescriptor&)> change;
    bool valid;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClothCase. Without it a failure would print the raw bytes of the structure in place of the row's
// name.
void PrintTo(const ClothCase& c, std::ostream* os) {
    *os << c.name;
}

// The rules a float field can have, and the values on either side of each boundary.
enum class ClothRule { AtLeastZero, AboveZero, UnitClosed, UnitOpenBelow, AboveOne, None };

// The label is joined to a field's name to name the row, and valid is the answer expected from
// isValid() when that field alone holds the value.
struct ClothBoundary {
    const char* label;
    float value;
    bool valid;
};

// Turns a rule into its rows. A field with a new kind of range needs a new enumerator and a case
// here; the table of fields then only names it.
std::vector<ClothBoundary> clothBoundaries(ClothRule rule) {
    switch (rule) {
    // Closed at 0 with no upper limit except finiteness: 1e30 passes and infinity does not.
    case ClothRule::AtLeastZero:
        return {{"0", 0.0f, true},
                {"below 0", kClothBelowZero, false},
                {"1e30", 1e30f, true},
                {"infinity", kClothDescriptorInfinity, false},
                {"NaN", kClothDescriptorNaN, false}};
    // Differs from the rule above only at the boundary: 0 itself is refused and the next float up,
    // about 1.4e-45, is accepted.
    case ClothRule::AboveZero:
        return {{"0", 0.0f, false},
                {"just above 0", kClothAboveZero, true},
                {"1e30", 1e30f, true},
                {"infinity", kClothDescriptorInfinity, false},
                {"NaN", kClothDescriptorNaN, false}};
    // Infinity has no row of its own here, since it lies on the same side as the value just above
    // 1.
    case ClothRule::UnitClosed:
        return {{"0", 0.0f, true},
                {"below 0", kClothBelowZero, false},
                {"1", 1.0f, true},
                {"above 1", kClothAboveOne, false},
                {"NaN", kClothDescriptorNaN, false}};
    case ClothRule::UnitOpenBelow:
        return {{"0", 0.0f, false},
                {"just above 0", kClothAboveZero, true},
                {"1", 1.0f, true},
                {"above 1", kClothAboveOne, false},
                {"NaN", kClothDescriptorNaN, false}};
    // Exactly 1 is refused, so a check written with >= would fail the first row.
    case ClothRule::AboveOne:
        return {{"1", 1.0f, false},
                {"below 1", kClothBelowOne, false},
                {"just above 1", kClothAboveOne, true},
                {"infinity", kClothDescriptorInfinity, false},
                {"NaN", kClothDescriptorNaN, false}};
    // Accepting NaN and infinity is the point of these rows: a finiteness check added to such a
    // field would make them fail.
    case ClothRule::None:
        return {{"-1e30", -1e30f, true},
                {"infinity", kClothDescriptorInfinity, true},
                {"NaN", kClothDescriptorNaN, true}};
    }
    // Reached only by a value that is no enumerator. It gives the field no rows at all, so a rule
    // added without its case would leave fields untested without failing anything.
    return {};
}

// A pointer to member lets one lambda write any of these fields, so the table needs no lambda per
// field.
struct ClothFloatField {
    const char* name;
    float ClothDescriptor::*field;
    ClothRule rule;
};

// Of the 18 fields, 16 have five rows and the two without a rule have three, which makes 86
// generated rows. scalar19 is not among them because its lower bound is kClothMinimumGridSpacing,
// not 0 or 1; its rows are written out by hand.
const ClothFloatField kClothFloatFields[] = {
    {"scalar1", &ClothDescriptor::scalar1, ClothRule::AtLeastZero},
    {"scalar2", &ClothDescriptor::scalar2, ClothRule::AboveZero},
    {"scalar3", &ClothDescriptor::scalar3, ClothRule::AboveZero},
    {"scalar4", &ClothDescriptor::scalar4, ClothRule::UnitClosed},
    {"scalar5", &ClothDescriptor::scalar5, ClothRule::UnitOpenBelow},
    {"scalar6", &ClothDescriptor::scalar6, ClothRule::None},
    {"scalar7", &ClothDescriptor::scalar7, ClothRule::UnitClosed},
    {"scalar8", &ClothDescriptor::scalar8, ClothRule::UnitClosed},
    {"scalar9", &ClothDescriptor::scalar9, ClothRule::AtLeastZero},
    {"scalar10", &ClothDescriptor::scalar10, ClothRule::AboveOne},
    {"scalar11", &ClothDescriptor::scalar11, ClothRule::AtLeastZero},
    {"scalar12", &ClothDescriptor::scalar12, ClothRule::UnitClosed},
    {"scalar13", &ClothDescriptor::scalar13, ClothRule::AboveOne},
    {"scalar14", &ClothDescriptor::scalar14, ClothRule::AtLeastZero},
    {"scalar15", &ClothDescriptor::scalar15, ClothRule::AtLeastZero},
    {"scalar16", &ClothDescriptor::scalar16, ClothRule::AtLeastZero},
    {"wakeCountdown", &ClothDescriptor::wakeCountdown, ClothRule::AtLeastZero},
    {"scalar17", &ClothDescriptor::scalar17, ClothRule::None},
};

// The index must stay below 16. Each index gives its own address, so a row's buffer and its count
// never share a word.
uint32_t* clothWord(uint32_t i) {
    return &g_clothWords[i];
}

// The rows of the fields that are not numbered floats.
std::vector<ClothCase> clothOtherCases() {
    // The first row changes nothing and so tests the baseline itself. Each later row starts from a
    // fresh descriptor, so the order of the rows does not matter and no row has to undo its
    // change.
    return {
        {"unchanged", [](ClothDescriptor&) {}, true},
        {"no mesh", [](ClothDescriptor& d) { d.mesh = nullptr; }, false},
        {"pose translation infinite",
         [](ClothDescriptor& d) { d.worldPose.translation.y = kClothDescriptorInfinity; }, false},
        {"pose rotation NaN", [](ClothDescriptor& d) { d.worldPose.rotation.m[4] = kClothDescriptorNaN; },
         false},
        {"pose far but finite", [](ClothDescriptor& d) { d.worldPose.translation.x = 1e30f; }, true},
        {"iterationCount 0", [](ClothDescriptor& d) { d.iterationCount = 0; }, false},
        {"iterationCount 1", [](ClothDescriptor& d) { d.iterationCount = 1; }, true},
        {"integerValue and vectors unchecked",
         [](ClothDescriptor& d) {
             // Three fields in one row are enough because the expected answer is true: a check on
             // any one of them would turn it false.
             d.integerValue = -7;
             d.vector1.x = kClothDescriptorNaN;
             d.vector2.z = kClothDescriptorInfinity;
         },
         true},
        // The receive-buffer record.
        {"positions with count and stride",
         [](ClothDescriptor& d) {
             // Positions and normals share vertexCountOut, while indices and parents each have a
             // count of their own. This complete set is the reference from which the next two rows
             // each leave out one part.
             d.meshData.positions = reinterpret_cast<float*>(clothWord(1));
             d.meshData.positionStride = 12;
             d.meshData.vertexCountOut = clothWord(2);
         },
         true},
        {"positions without the shared count",
         [](ClothDescriptor& d) {
             d.meshData.positions = reinterpret_cast<float*>(clothWord(1));
             d.meshData.positionStride = 12;
         },
         false},
        {"positions with stride 0",
         [](ClothDescriptor& d) {
             // The stride stays as the default descriptor has it. Nothing else differs from the
             // complete set, so the refusal comes from the stride alone.
             d.meshData.positions = reinterpret_cast<float*>(clothWord(1));
             d.meshData.vertexCountOut = clothWord(2);
         },
         false},
        {"normals alone with count and stride",
         [](ClothDescriptor& d) {
             // The shared count is satisfied by either buffer, so normals without positions are
             // valid. A rule that tied the count to positions only would fail here.
             d.meshData.normals = reinterpret_cast<float*>(clothWord(1));
             d.meshData.normalStride = 12;
             d.meshData.vertexCountOut = clothWord(2);
         },
         true},
        {"normals with stride 0",
         [](ClothDescriptor& d) {
             d.meshData.normals = reinterpret_cast<float*>(clothWord(1));
             d.meshData.vertexCountOut = clothWord(2);
         },
         false},
        {"shared count without either buffer",
         [](ClothDescriptor& d) { d.meshData.vertexCountOut = clothWord(2); }, false},
        {"indices with count and stride",
         [](ClothDescriptor& d) {
             d.meshData.indices = clothWord(3);
             d.meshData.indexStride = 4;
             d.meshData.indexCountOut = clothWord(4);
         },
         true},
        {"indices without their count",
         [](ClothDescriptor& d) {
             d.meshData.indices = clothWord(3);
             d.meshData.indexStride = 4;
         },
         false},
        {"indices with stride 0",
         [](ClothDescriptor& d) {
             d.meshData.indices = clothWord(3);
             d.meshData.indexCountOut = clothWord(4);
         },
         false},
        {"index count without indices", [](ClothDescriptor& d) { d.meshData.indexCountOut = clothWord(4); },
         false},
        {"parents with count and stride",
         [](ClothDescriptor& d) {
             d.meshData.parentIndices = clothWord(5);
             d.meshData.parentIndexStride = 4;
             d.meshData.parentIndexCountOut = clothWord(6);
         },
         true},
        {"parents without their count",
         [](ClothDescriptor& d) {
             d.meshData.parentIndices = clothWord(5);
             d.meshData.parentIndexStride = 4;
         },
         false},
        {"parents with stride 0",
         [](ClothDescriptor& d) {
             d.meshData.parentIndices = clothWord(5);
             d.meshData.parentIndexCountOut = clothWord(6);
         },
         false},
        {"parent count without parents",
         [](ClothDescriptor& d) { d.meshData.parentIndexCountOut = clothWord(6); }, false},
        {"strides and spare words without buffers",
         [](ClothDescriptor& d) {
             // A stride matters only beside its buffer. The capacity, the record's flags and the
             // reserved word are not checked, even with every flag bit set.
             d.meshData.positionStride = 12;
             d.meshData.maxVertices = 9;
             d.meshData.flags = 0xFFFFFFFFu;
             d.meshData.reserved = 3;
         },
         true},
        // The tear record.
        {"tear records with count and size",
         [](ClothDescriptor& d) {
             // Three words, 7 to 9, cover one record of 12 bytes, and the count sits just past
             // them in word 10.
             d.secondRecord.records = reinterpret_cast<ClothSplitRecord*>(clothWord(7));
             d.secondRecord.recordCountOut = clothWord(10);
             d.secondRecord.recordStride = 12;
         },
         true},
        {"tear records without a count",
         [](ClothDescriptor& d) {
             d.secondRecord.records = reinterpret_cast<ClothSplitRecord*>(clothWord(7));
             d.secondRecord.recordStride = 12;
         },
         false},
        {"tear records with size 0",
         [](ClothDescriptor& d) {
             d.secondRecord.records = reinterpret_cast<ClothSplitRecord*>(clothWord(7));
             d.secondRecord.recordCountOut = clothWord(10);
         },
         false},
        {"tear count without records",
         [](ClothDescriptor& d) { d.secondRecord.recordCountOut = clothWord(10); }, false},
        {"tear first word alone", [](ClothDescriptor& d) { d.secondRecord.maxRecords = 4; }, true},
        // Group, grid spacing, flags and the unchecked words.
        {"collisionGroup 31", [](ClothDescriptor& d) { d.collisionGroup = 31; }, true},
        {"collisionGroup 32", [](ClothDescriptor& d) { d.collisionGroup = 32; }, false},
        {"scalar19 at its minimum", [](ClothDescriptor& d) { d.scalar19 = kClothMinimumGridSpacing; }, true},
        {"scalar19 below its minimum",
         [](ClothDescriptor& d) { d.scalar19 = std::nextafter(kClothMinimumGridSpacing, 0.0f); }, false},
        {"scalar19 infinite", [](ClothDescriptor& d) { d.scalar19 = kClothDescriptorInfinity; }, false},
        {"scalar19 NaN", [](ClothDescriptor& d) { d.scalar19 = kClothDescriptorNaN; }, false},
        {"flag bit 22 alone", [](ClothDescriptor& d) { d.flags = 0x400000; }, false},
        {"flag bit 22 with the others", [](ClothDescriptor& d) { d.flags |= 0x400000; }, false},
        {"every other flag bit", [](ClothDescriptor& d) { d.flags = ~0x400000u; }, true},
        {"unchecked words",
         [](ClothDescriptor& d) {
             // The compartment is an arbitrary address here and still passes: isValid() does not
             // ask what it points to. Creation in a scene does, and refuses with a different code.
             d.filterMask[0] = d.filterMask[3] = 0xFFFFFFFFu;
             d.word18 = 0xDEADBEEFu;
             d.validBounds.minimum.x = kClothDescriptorNaN;
             d.userData = clothWord(11);
             d.name = "cloth";
             d.compartment = clothWord(12);
         },
         true},
    };
}

// Appends a row for each pair of field and boundary. For example scalar4 with UnitClosed gives
// "scalar4 above 1", which sets scalar4 to about 1.00000012 and expects false.
std::vector<ClothCase> clothCases() {
    std::vector<ClothCase> cases = clothOtherCases();
    for (const ClothFloatField& f : kClothFloatFields) {
        for (const ClothBoundary& b : clothBoundaries(f.rule)) {
            // Copied so that the lambda can capture by value. b refers into a vector that dies
            // with the inner loop, while the row runs much later; a captured reference would
            // dangle.
            auto field = f.field;
            const float value = b.value;
            cases.push_back({std::string(f.name) + " " + b.label,
                             [field, value](ClothDescriptor& d) { d.*field = value; }, b.valid});
        }
    }
    return cases;
}

class ClothDescriptorRuleTest : public testing::TestWithParam<ClothCase> {};

// The descriptor is built anew for each row, so the one change is the only difference from the
// valid baseline and alone decides the answer.
TEST_P(ClothDescriptorRuleTest, OneChangeToAValidDescriptorDecidesItsValidity) {
    ClothDescriptor d = clothValidDescriptor();
    GetParam().change(d);
    EXPECT_EQ(d.isValid(), GetParam().valid);
}

// Googletest takes only letters, digits and underscores in a parameter's name and requires the
// names to be unique. "scalar1 below 0" becomes "scalar1_below_0", and "scalar6 -1e30" becomes
// "scalar6__1e30".
INSTANTIATE_TEST_SUITE_P(Rules, ClothDescriptorRuleTest, testing::ValuesIn(clothCases()),
                         [](const testing::TestParamInfo<ClothCase>& info) {
                             std::string name;
                             // The cast matters where char is signed: isalnum has undefined
                             // behaviour for a negative argument other than EOF.
                             for (char c : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(ClothDescriptorDefaultTest, TheDefaultsAreTheDocumentedValuesAndSetToDefaultRestoresThem) {
    ClothDescriptor d;
    EXPECT_EQ(d.mesh, nullptr);
    // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix, so the loop checks for the
    // identity.
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(d.worldPose.rotation.m[i], i % 4 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(d.worldPose.translation.x, 0.0f);
    for (float v :
         {d.scalar3, d.scalar4, d.scalar5, d.scalar6, d.scalar9, d.scalar14, d.scalar15, d.scalar16}) {
        EXPECT_EQ(v, 1.0f);
    }
    EXPECT_EQ(d.scalar1, kClothMinimumGridSpacing);
    // From here some defaults are checked by their relations and ranges, not by a literal.
    // Changing one of an equal pair alone fails, and so does moving a value out of the range its
    // rule allows.
    EXPECT_EQ(d.scalar2, d.scalar11);
    EXPECT_EQ(d.scalar2, d.scalar12);
    EXPECT_GT(d.scalar2, 0.0f);
    EXPECT_LE(d.scalar2, 1.0f);
    EXPECT_EQ(d.scalar7, d.scalar8);
    EXPECT_GE(d.scalar7, 0.0f);
    EXPECT_LE(d.scalar7, 1.0f);
    EXPECT_EQ(d.scalar10, d.scalar13);
    EXPECT_GT(d.scalar10, 1.0f);
    EXPECT_EQ(d.iterationCount, 5u);
    EXPECT_EQ(d.integerValue, 2);
    EXPECT_EQ(d.flags, 32u);
    EXPECT_EQ(d.collisionGroup, 0u);
    EXPECT_EQ(d.meshData.positions, nullptr);
    EXPECT_EQ(d.secondRecord.records, nullptr);
    // Minimum above maximum means an empty box, so the default bounds contain no point.
    EXPECT_GT(d.validBounds.minimum.x, d.validBounds.maximum.x);
    EXPECT_EQ(d.userData, nullptr);
    EXPECT_EQ(d.name, nullptr);
    EXPECT_EQ(d.compartment, nullptr);
    // Only the mesh is missing for a valid default descriptor.
    EXPECT_FALSE(d.isValid());
    d.mesh = kClothSomeMesh;
    EXPECT_TRUE(d.isValid());

    // The fields are moved off their defaults first; otherwise a setToDefault() that did nothing
    // would pass. Expected are 0.25 back to 1, 9 back to 5 and 0 back to 32.
    d.scalar4 = 0.25f;
    d.iterationCount = 9;
    d.flags = 0;
    d.setToDefault();
    // The mesh goes too, so a descriptor that is reset for reuse is invalid until a mesh is set
    // again.
    EXPECT_EQ(d.mesh, nullptr);
    EXPECT_EQ(d.scalar4, 1.0f);
    EXPECT_EQ(d.iterationCount, 5u);
    EXPECT_EQ(d.flags, 32u);
}

} // namespace
} // namespace vireo::physicssdk
