// The math operations as scripts reach them through the registered bindings: the closest power of two and
// the one-bit test over a table, noise symmetric in the signs of its inputs and within [0, 1], rotations
// (clamped and unclamped slerp, inverse, from-to, angle and axis both ways with the no-rotation axis,
// degrees, look rotations of a zero and a plain forward vector, the lerp, Euler angles of a scaled
// identity), matrices (a singular one inverts to zeros and false, inverse, transpose, identity tests,
// translation, projections) and vectors and boxes (clamped slerp, bases, bounded turns, containment,
// distance, ray hits and misses, colour channels, the empty vector array). Expected values are worked out
// here from the geometry.
#include "scripting/bindings/MathBindings.h"
#include "platform/ShellBindingTable.h"

#include "gfx/shaders/Material.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/QuaternionBindings.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The text split at spaces, commas and colons.
std::vector<std::string> mathBindingsTestTokens(std::string text) {
    // The text is taken by value, so the separators are overwritten in a copy. Extraction with >>
    // skips runs of blanks, so a comma followed by a space yields no empty token: "1, 2:3" becomes
    // 1, 2 and 3.
    for (char& c : text) {
        if (c == ',' || c == ':') {
            c = ' ';
        }
    }
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) {
        tokens.push_back(token);
    }
    return tokens;
}

// Numbers within 1e-3 (the script prints four decimals), words exactly.
void mathBindingsTestExpect(const std::string& actual, const std::vector<std::string>& expected) {
    // The expected entry decides how each token is compared, and tokens are matched by position
    // alone.
    const std::vector<std::string> got = mathBindingsTestTokens(actual);
    // A fatal assertion returns from this helper only, before the loop can index past the shorter
    // list. The calling test would carry on, so the call belongs at the end of a test.
    ASSERT_EQ(got.size(), expected.size()) << actual;
    for (size_t i = 0; i < got.size(); ++i) {
        char* end = nullptr;
        const double want = std::strtod(expected[i].c_str(), &end);
        // strtod leaves end at the start when it reads nothing, and short of the terminator when
        // text follows the number. An entry is therefore numeric only if all of it was consumed:
        // "-3" is compared as a number, "False" as a word.
        if (end != expected[i].c_str() && *end == '\0') {
            // The tolerance absorbs the script's rounding and also lets a printed "-0.0000" match
            // an expected "0".
            EXPECT_NEAR(std::strtod(got[i].c_str(), nullptr), want, 1e-3)
                << "token " << i << " of " << actual;
        } else {
            EXPECT_EQ(got[i], expected[i]) << "token " << i << " of " << actual;
        }
    }
}

// A stream prints six significant digits by default, so sin(0.5) becomes 0.479426. That error is
// far below the 1e-3 tolerance for the small values used here.
std::string mathBindingsTestNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

// Drives the script-side MathBindingProbe through the registered bindings. Probes without
// parameters return all their results in one managed string, which the tests split into tokens;
// probes with parameters return a single boxed value, which the tests copy out of the object.
class MathBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
    }

    // The lookup takes the parameter count as well as the name, so a probe called here must have
    // no parameters, and null stands for the absent argument array.
    static std::string call(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("MathBindingProbe", method, 0), nullptr));
    }
};

TEST_F(MathBindingsTest, PowersOfTwoFollowTheirTables) {
    struct Case {
        uint32_t value;
        uint32_t closest;
        bool single;
    };
    // Ties go upward: 3 lies midway between 2 and 4 and gives 4, and 6 gives 8, while 5 is nearer
    // to 4. Above 0x80000000 the next power, 2^32, does not fit in 32 bits, so even 0xFFFFFFFF
    // comes back down to 0x80000000. Zero maps to itself and passes the one-bit test although it
    // has no bit set.
    const Case cases[] = {{0, 0, true},
                          {1, 1, true},
                          {3, 4, false},
                          {5, 4, false},
                          {6, 8, false},
                          {12, 16, false},
                          {2, 2, true},
                          {0x80000000u, 0x80000000u, true},
                          {0x80000001u, 0x80000000u, false},
                          {0xFFFFFFFFu, 0x80000000u, false}};
    ManagedMethod* closest = scriptingTestMethod("MathBindingProbe", "ClosestPowerOfTwo", 1);
    ManagedMethod* single = scriptingTestMethod("MathBindingProbe", "IsPowerOfTwo", 1);
    for (const Case& c : cases) {
        // The argument array holds plain void pointers, and the table entry is const, so its value
        // needs a mutable copy whose address can be passed.
        uint32_t value = c.value;
        void* arguments[1] = {&value};
        uint32_t got = 0;
        // The result is a boxed object whose value bytes start right after the header. Copying
        // them out avoids reading the object through a pointer of an unrelated type.
        std::memcpy(&got,
                    reinterpret_cast<const char*>(scriptingTestInvoke(closest, arguments)) +
                        kManagedObjectHeaderSize,
                    sizeof(got));
        EXPECT_EQ(got, c.closest) << c.value;
        bool one = false;
        std::memcpy(&one,
                    reinterpret_cast<const char*>(scriptingTestInvoke(single, arguments)) +
                        kManagedObjectHeaderSize,
                    sizeof(one));
        EXPECT_EQ(one, c.single) << c.value;
    }
}

TEST_F(MathBindingsTest, NoiseIgnoresTheSignsOfItsInputsAndStaysNearTheUnitRange) {
    ManagedMethod* noise = scriptingTestMethod("MathBindingProbe", "Noise", 2);
    // The parameters are by-value copies, so their addresses can go straight into the argument
    // array and stay valid for the whole call.
    auto at = [noise](float x, float y) {
        void* arguments[2] = {&x, &y};
        float value = 0;
        std::memcpy(&value,
                    reinterpret_cast<const char*>(scriptingTestInvoke(noise, arguments)) +
                        kManagedObjectHeaderSize,
                    sizeof(value));
        return value;
    };
    // Each extreme starts at the opposite end of the unit range, so ordinary samples pull both
    // inward to the values really seen.
    float lowest = 1, highest = 0;
    // The sweep takes 16 by 15 samples. Over this range x never lands on a whole number (0.13,
    // 0.90, 1.67 and so on), so no sample is an integer point, where the noise is a flat 0.5.
    for (float x = 0.13f; x < 12.0f; x += 0.77f) {
        for (float y = 0.41f; y < 9.0f; y += 0.59f) {
            const float v = at(x, y);
            // Exact equality is intended: flipping a sign has to give the same float, not merely a
            // close one.
            EXPECT_EQ(v, at(-x, y));
            EXPECT_EQ(v, at(x, -y));
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    // The bounds leave 0.05 of slack on either side of [0, 1].
    EXPECT_GE(lowest, -0.05f);
    EXPECT_LE(highest, 1.05f);
    // A constant 0.5 would pass the symmetry, range and integer-point checks, so these two limits
    // demand a real spread.
    EXPECT_LT(lowest, 0.4f) << "the noise varies";
    EXPECT_GT(highest, 0.6f);
    EXPECT_EQ(at(3.0f, 7.0f), 0.5f) << "zero noise at integer points";
}

TEST_F(MathBindingsTest, RotationsMatchTheirGeometry) {
    // A quaternion stores the sine and cosine of half its angle. So s and c describe a turn of 1
    // radian, and r, the sine and cosine of 45 degrees, describes one of 90 degrees.
    const double s = std::sin(0.5), c = std::cos(0.5), r = std::sqrt(0.5);
    const std::string sv = mathBindingsTestNumber(s), cv = mathBindingsTestNumber(c),
                      rv = mathBindingsTestNumber(r);
    // The first nine groups of four are quaternions in x, y, z, w order, turning about y or not at
    // all. The unclamped slerp reaches 1.5 radians, hence the sine and cosine of 0.75, where the
    // clamped one stops at 1. Then come two groups of axis and angle, and three Euler angles, 47
    // tokens in all. A result added to the probe shifts every entry after it.
    mathBindingsTestExpect(call("Rotations"), {"0",
                                               sv,
                                               "0",
                                               cv, // clamped
                                               "0",
                                               mathBindingsTestNumber(std::sin(0.75)),
                                               "0",
                                               mathBindingsTestNumber(std::cos(0.75)),
                                               "0",
                                               "-" + sv,
                                               "0",
                                               cv, // inverse
                                               "0",
                                               "-" + rv,
                                               "0",
                                               rv, // x onto z
                                               "0",
                                               rv,
                                               "0",
                                               rv, // 90 degrees
                                               "0",
                                               "0",
                                               "0",
                                               "1", // zero forward
                                               "0",
                                               rv,
                                               "0",
                                               rv, // looking along x
                                               "0",
                                               sv,
                                               "0",
                                               cv, // lerp, t clamped
                                               "0",
                                               "0",
                                               "0",
                                               "1", // zero axis
                                               "0",
                                               "1",
                                               "0",
                                               "1", // axis and angle
                                               mathBindingsTestNumber(kDefaultRotationAxis[0]),
                                               "0",
                                               "0",
                                               "0", // no rotation
                                               "0",
                                               "0",
                                               "0"});
}

TEST_F(MathBindingsTest, MatricesInvertTransposeAndBuildAsTheirDefinitionsSay) {
    // True and False must match exactly, while the other entries are compared within the
    // tolerance.
    mathBindingsTestExpect(call("Matrices"), {"0", "False", "0", "True", "0.5", "-3", "6", "False", "True",
                                              "1", "2", "3", "-1", "1", "-1"});
}

TEST_F(MathBindingsTest, VectorsAndBoxesFollowTheirGeometry) {
    // "TrueFalse" is one token because the probe prints two answers with no separator between
    // them. The two colour entries come from the engine's own conversion functions, so they check
    // that the script gets the same result, not the shape of the curve.
    mathBindingsTestExpect(call("VectorsAndBoxes"), {"0",
                                                     "2",
                                                     "0",
                                                     "0",
                                                     "1",
                                                     "0",
                                                     "1",
                                                     "0",
                                                     "0",
                                                     "0",
                                                     "0",
                                                     "1",
                                                     "1.5",
                                                     "0",
                                                     "0",
                                                     "TrueFalse",
                                                     "4",
                                                     "True",
                                                     "4",
                                                     "False",
                                                     mathBindingsTestNumber(gammaToLinearChannel(0.5f)),
                                                     mathBindingsTestNumber(linearToGammaChannel(0.5f)),
                                                     "0"});
}

} // namespace vireo
