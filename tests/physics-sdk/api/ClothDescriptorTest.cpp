// Cloth descriptor validity: a descriptor that meets every rule is valid; each rule's boundary values on
// both sides (a table of one change each to a valid descriptor), not-a-number settings failing every
// ordered rule, the buffer set's count and pointer pairings and strides, the buffer pair's, the collision
// group's bound, the minimum thickness and the refused flag bit.
#include "physics-sdk/api/ClothDescriptor.h"
#include "physics-sdk/geometry/primitives/DistanceTests.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace vireo::physicssdk {
namespace {

// Its address stands for every mesh and buffer pointer below. Only null or not null matters: a
// count of 4 with a stride of 12 would span 48 bytes, far more than one int, so the validity check
// must not read through the pointer.
int g_clothBufferWord = 0;

// The starting point of every case. It has to be valid itself, or a case expected to fail would
// fail for the wrong reason; the "unchanged" row checks that.
ClothDescriptor clothValidDescriptor() {
    ClothDescriptor d;
    d.mesh = &g_clothBufferWord;
    d.pose.initOptionalIdentity(1);
    // Each numbered setting at a value inside its range: 0.5 is inside every unit range, 2 above one.
    for (float& s : d.settings) {
        s = 0.5f;
    }
    // Index 9 is setting 10 and index 12 is setting 13, as the numbering starts at 1. Both must
    // lie strictly above 1, so the 0.5 from the loop would make the descriptor invalid.
    d.settings[9] = 2.0f;
    d.settings[12] = 2.0f;
    d.iterationCount = 5;
    d.minimumThickness = 0.01f;
    return d;
}

// The change is applied to a fresh valid descriptor, and valid is the answer isValid() must then
// give. The name also becomes part of the test's name.
struct ClothCase {
    const char* name;
    std::function<void(ClothDescriptor&)> change;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClothCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ClothCase& c, std::ostream* os) {
    *os << c.name;
}

class ClothDescriptorRuleTest : public testing::TestWithParam<ClothCase> {};

TEST_P(ClothDescriptorRuleTest, OneChangeToAValidDescriptorDecidesItsValidity) {
    // Built anew for each case, so the change under test is the only difference from a valid
    // descriptor and alone decides the result.
    ClothDescriptor d = clothValidDescriptor();
    GetParam().change(d);
    EXPECT_EQ(d.isValid(), GetParam().valid);
}

// Every ordered comparison with a NaN is false. A rule written as "refuse if s < 0" would
// therefore let it through, while "refuse unless s >= 0" stops it; the NaN rows tell the two forms
// apart.
constexpr float kClothNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kClothInfinity = std::numeric_limits<float>::infinity();

// setting(n, v) sets the numbered setting n to v.
std::function<void(ClothDescriptor&)> clothSetting(int n, float v) {
    // Settings are numbered from 1, so clothSetting(10, v) writes settings[9]; n must be 1 to 16,
    // and setting 17 is a member of its own. Both values are captured by copy because the function
    // outlives this call.
    return [n, v](ClothDescriptor& d) { d.settings[n - 1] = v; };
}

// Rows on both sides of a bound show whether the bound itself is allowed. Setting 5 refuses 0,
// takes 1 and refuses 1.5, so its range is open at 0 and closed at 1; setting 10 refuses 1 and
// takes 1.0001. Setting 6 has no rule, and even NaN passes.
const ClothCase kClothCases[] = {
    {"unchanged", [](ClothDescriptor&) {}, true},
    {"no mesh", [](ClothDescriptor& d) { d.mesh = nullptr; }, false},
    {"infinite pose", [](ClothDescriptor& d) { d.pose.translation.y = kClothInfinity; }, false},
    {"NaN rotation", [](ClothDescriptor& d) { d.pose.rotation.m[4] = kClothNaN; }, false},
    {"setting 1 at 0", clothSetting(1, 0.0f), true},
    {"setting 1 below 0", clothSetting(1, -1e-6f), false},
    {"setting 2 at 0", clothSetting(2, 0.0f), false},
    {"setting 3 at 0", clothSetting(3, 0.0f), false},
    {"setting 3 tiny", clothSetting(3, 1e-30f), true},
    {"setting 4 at 0", clothSetting(4, 0.0f), true},
    {"setting 4 at 1", clothSetting(4, 1.0f), true},
    {"setting 4 above 1", clothSetting(4, 1.0001f), false},
    {"setting 5 at 0", clothSetting(5, 0.0f), false},
    {"setting 5 at 1", clothSetting(5, 1.0f), true},
    {"setting 5 above 1", clothSetting(5, 1.5f), false},
    {"setting 6 anything", clothSetting(6, -1e9f), true},
    {"setting 6 NaN", clothSetting(6, kClothNaN), true},
    {"setting 7 below 0", clothSetting(7, -0.1f), false},
    {"setting 8 above 1", clothSetting(8, 2.0f), false},
    {"setting 9 below 0", clothSetting(9, -2.0f), false},
    {"setting 10 at 1", clothSetting(10, 1.0f), false},
    {"setting 10 just above 1", clothSetting(10, 1.0001f), true},
    {"setting 11 below 0", clothSetting(11, -1.0f), false},
    {"setting 12 at 1", clothSetting(12, 1.0f), true},
    {"setting 12 above 1", clothSetting(12, 1.1f), false},
    {"setting 13 at 1", clothSetting(13, 1.0f), false},
    {"setting 14 below 0", clothSetting(14, -1.0f), false},
    {"setting 15 below 0", clothSetting(15, -1.0f), false},
    {"setting 16 below 0", clothSetting(16, -1.0f), false},
    {"setting 16 NaN", clothSetting(16, kClothNaN), false},
    {"setting 4 NaN", clothSetting(4, kClothNaN), false},
    {"setting 10 NaN", clothSetting(10, kClothNaN), false},
    {"no iterations", [](ClothDescriptor& d) { d.iterationCount = 0; }, false},
    {"setting 17 below 0", [](ClothDescriptor& d) { d.setting17 = -1.0f; }, false},
    {"setting 17 NaN", [](ClothDescriptor& d) { d.setting17 = kClothNaN; }, false},
    {"unchecked words", [](ClothDescriptor& d) { d.unchecked0[3] = d.unchecked4[10] = 0xFFFFFFFFu; }, true},
    {"shared count with the second buffer",
     [](ClothDescriptor& d) {
         // The shared count needs at least one of the first two buffers; the second alone, with
         // its stride, is enough.
         d.buffers.sharedCount = 4;
         d.buffers.second = &g_clothBufferWord;
         d.buffers.secondStride = 12;
     },
     true},
    {"shared count with no buffer", [](ClothDescriptor& d) { d.buffers.sharedCount = 4; }, false},
    {"first buffer with count 0",
     [](ClothDescriptor& d) {
         // The reverse pairing: a buffer with a stride is still refused while the shared count is
         // left at its default.
         d.buffers.first = &g_clothBufferWord;
         d.buffers.firstStride = 12;
     },
     false},
    {"first buffer without a stride",
     [](ClothDescriptor& d) {
         d.buffers.first = &g_clothBufferWord;
         d.buffers.sharedCount = 1;
     },
     false},
    {"third count without its buffer", [](ClothDescriptor& d) { d.buffers.thirdCount = 2; }, false},
    {"third buffer with count 0",
     [](ClothDescriptor& d) {
         d.buffers.third = &g_clothBufferWord;
         d.buffers.thirdStride = 4;
     },
     false},
    {"third buffer, count and stride",
     [](ClothDescriptor& d) {
         // The third buffer has a count of its own, so it is valid without the shared count or the
         // first two buffers. The rows above leave out the buffer or the count, and each is
         // refused.
         d.buffers.third = &g_clothBufferWord;
         d.buffers.thirdStride = 4;
         d.buffers.thirdCount = 2;
     },
     true},
    {"fourth buffer without a stride",
     [](ClothDescriptor& d) {
         d.buffers.fourth = &g_clothBufferWord;
         d.buffers.fourthCount = 2;
     },
     false},
    {"fourth count without its buffer", [](ClothDescriptor& d) { d.buffers.fourthCount = 1; }, false},
    {"pair buffer, count and stride",
     [](ClothDescriptor& d) {
         // All three parts together pass, and the next rows drop one at a time. A count without a
         // buffer is refused, but a stride without a buffer is accepted, since it describes
         // nothing.
         d.bufferPair.buffer = &g_clothBufferWord;
         d.bufferPair.count = 3;
         d.bufferPair.stride = 8;
     },
     true},
    {"pair buffer without a count",
     [](ClothDescriptor& d) {
         d.bufferPair.buffer = &g_clothBufferWord;
         d.bufferPair.stride = 8;
     },
     false},
    {"pair buffer without a stride",
     [](ClothDescriptor& d) {
         d.bufferPair.buffer = &g_clothBufferWord;
         d.bufferPair.count = 3;
     },
     false},
    {"pair count without a buffer", [](ClothDescriptor& d) { d.bufferPair.count = 3; }, false},
    {"pair stride without a buffer", [](ClothDescriptor& d) { d.bufferPair.stride = 3; }, true},
    {"collision group 31", [](ClothDescriptor& d) { d.collisionGroup = 31; }, true},
    {"collision group 32", [](ClothDescriptor& d) { d.collisionGroup = 32; }, false},
    {"minimum thickness at the epsilon", [](ClothDescriptor& d) { d.minimumThickness = kGeometryEpsilon; },
     true},
    {"minimum thickness below the epsilon",
     [](ClothDescriptor& d) { d.minimumThickness = kGeometryEpsilon * 0.5f; }, false},
    {"refused flag alone", [](ClothDescriptor& d) { d.flags = kClothFlagRefused; }, false},
    {"every other flag", [](ClothDescriptor& d) { d.flags = ~kClothFlagRefused; }, true},
    {"caller words", [](ClothDescriptor& d) { d.callerWords[0] = d.callerWords[2] = 0xDEADBEEFu; }, true},
};

// Each row becomes a separate test, so one failing rule does not hide the rows after it.
INSTANTIATE_TEST_SUITE_P(Rules, ClothDescriptorRuleTest, testing::ValuesIn(kClothCases),
                         [](const testing::TestParamInfo<ClothCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 // Characters GoogleTest does not allow in a name become
                                 // underscores, so "setting 4 at 0" turns into "setting_4_at_0";
                                 // two names that differ only in such characters would collide.
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace vireo::physicssdk
