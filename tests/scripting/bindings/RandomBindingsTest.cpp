// The scripts' random numbers and settings store through the registered bindings: the script's draws after
// seeding equal a generator seeded alike here (in the same order of draws), rotations keep w >= 0, and
// values round-trip through the per-user settings with their types kept apart.
#include "scripting/bindings/RandomBindings.h"
#include "platform/ShellBindingTable.h"

#include "platform/RegistrySettings.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace vireo {

namespace {

// Handed to setSettingsProductNamesSource by the settings test, so the names come from here while
// that test runs.
bool randomBindingsTestNames(String& company, String& product) {
    company = "Probe Company";
    product = "Probe Product";
    return true;
}

// Nine significant digits are enough to bring a float back unchanged: 0.1f is written as
// 0.100000001 and parses to the same float.
std::string randomBindingsTestFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

class RandomBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
    }
};

TEST_F(RandomBindingsTest, ScriptDrawsMatchAGeneratorSeededAlikeInTheSameOrder) {
    for (int32_t seed : {0, 1, 99991, -5}) {
        // A number goes to the script by its address, unlike the managed string in the settings
        // test, whose object pointer is itself the argument.
        void* arguments[1] = {&seed};
        const std::string drawn = scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("RandomBindingProbe", "Draw", 1), arguments));
        RandomGenerator reference;
        // The cast wraps -5 to 4294967291, while the expected text still begins with the signed
        // seed.
        reference.seed(static_cast<uint32_t>(seed));
        std::string expected = std::to_string(seed) + " ";
        expected += randomBindingsTestFloat(reference.nextFloat()) + " ";
        expected += randomBindingsTestFloat(reference.rangeFloat(2.0f, 8.0f)) + " ";
        expected += std::to_string(reference.rangeInt(3, 9)) + " ";
        expected += randomBindingsTestFloat(reference.onUnitSphere().x) + " ";
        // Each draw moves the generator on, so both rotations are taken in statements of their
        // own. Inside one sum of strings the order of the two calls would not be fixed, and the
        // values could swap.
        const Quaternion rotation = randomUniformRotation(reference);
        const Quaternion uniform = randomNormalizedRotation(reference);
        EXPECT_GE(rotation.w, 0.0f);
        EXPECT_GE(uniform.w, 0.0f);
        expected += randomBindingsTestFloat(rotation.w) + " " + randomBindingsTestFloat(uniform.w);
        // The script formats floats to round-trip; compare the parsed numbers token by token.
        EXPECT_EQ(drawn.substr(0, drawn.find(' ')), expected.substr(0, expected.find(' '))) << seed;
        std::istringstream a(drawn), b(expected);
        // The expected text drives the loop with its seven numbers: the seed, four draws and two w
        // parts. A script text that ends early stops the test at the assertion.
        for (double x = 0, y = 0; b >> y;) {
            ASSERT_TRUE(static_cast<bool>(a >> x)) << drawn;
            // Both sides are narrowed to float first, so texts with different digit counts, such
            // as 0.1 and 0.100000001, still compare equal.
            EXPECT_EQ(static_cast<float>(x), static_cast<float>(y)) << drawn << " / " << expected;
        }
    }
}

TEST_F(RandomBindingsTest, SettingsRoundTripAndTypesStayApart) {
    // Declared before the environment variable that points into it, so it is destroyed after it.
    HostTestScratch scratch;
    HostTestEnvironment xdg("XDG_CONFIG_HOME", (scratch.path() + "/config").c_str());
    setSettingsProductNamesSource(randomBindingsTestNames);
    ManagedString* key = newManagedString("best.score");
    void* arguments[1] = {key};
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("RandomBindingProbe", "Store", 1), arguments)),
              "1 17 2.5 none 1 héllo 0 0");
    // Read from the native side under the key with .text appended, so the script's text must have
    // reached the shared store. The accented letter would show a broken text conversion.
    EXPECT_EQ(getSettingString("best.score.text", String("")), String("héllo"));
    // Takes the names source out again so that later tests do not inherit it.
    setSettingsProductNamesSource(nullptr);
}

TEST(RandomRotationTest, RotationsAreUnitQuaternionsInTheIdentitysHemisphere) {
    RandomGenerator generator;
    generator.seed(2024);
    for (int i = 0; i < 5000; ++i) {
        // A braced list is evaluated left to right, so the two kinds of rotation alternate in a
        // fixed order from the one seed.
        for (const Quaternion q : {randomUniformRotation(generator), randomNormalizedRotation(generator)}) {
            ASSERT_GE(q.w, 0.0f);
            ASSERT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
        }
    }
}

} // namespace vireo
