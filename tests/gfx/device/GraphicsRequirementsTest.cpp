// The start-up requirement check and the extension word search: each desktop OpenGL version's required
// extensions, the first failing test giving its message with the device name and versions, the Direct3D 9
// shader versions, other renderers passing; render path 2 by shader level, features and memory; whole-word
// matches of extension names.
#include "gfx/device/GraphicsRequirements.h"
#include "gfx/device/ExtensionLists.h"
#include "gfx/device/GraphicsCaps.h"

#include "core/strings/StringUtilities.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vireo {

namespace {

// The installed extension query is a plain function that takes just a name, so the set it reads
// has to be global. SetUp assigns the whole set again before each test, so names a test erases or
// clears do not carry over to the next one.
std::set<std::string> g_offeredExtensions;

bool requirementsTestHasExtension(const char* name) {
    return g_offeredExtensions.count(name) != 0;
}

// Builds the expected text with the same device name that SetUp puts into caps. A negative major
// means the format takes the name alone. Zero has to count as a real number, because version 0 is
// expected to be reported as 0 and 0.
std::string formatted(const char* format, int32_t major = -1, int32_t minor = -1) {
    String text;
    if (major < 0) {
        formatString(text, format, "Test GPU");
    } else {
        formatString(text, format, "Test GPU", major, minor);
    }
    return text.c_str();
}

} // namespace

class GraphicsRequirementsTest : public testing::Test {
protected:
    // Starts from a record and an extension set that pass at OpenGL 1.2, the version that needs
    // the most extensions. A test then takes away one thing, so a failure can be traced to that
    // thing.
    void SetUp() override {
        caps.rendererName = String("Test GPU");
        caps.hasRequiredGlFeature = 1;
        setDesktopGlExtensionQuery(&requirementsTestHasExtension);
        g_offeredExtensions = {kRequiredGlExtensions[0],         kRequiredGlExtensions[1],
                               kRequiredGlExtensionBefore15,     kRequiredGlExtensionsBefore13[0],
                               kRequiredGlExtensionsBefore13[1], kRequiredGlExtensionsBefore13[2]};
    }
    // The query pointer is global state that outlives the fixture, so it is taken out again after
    // each test.
    void TearDown() override { setDesktopGlExtensionQuery(nullptr); }

    // glVersion holds major times ten plus minor, so 45 is OpenGL 4.5. The result is copied into a
    // std::string, which makes the comparisons in the tests compare text and not pointers. An
    // empty string means that the check passed.
    std::string check(int32_t glVersion) {
        caps.glVersion = glVersion;
        return describeMissingGraphicsRequirements(caps, kRendererOpenGL).c_str();
    }

    GraphicsCaps caps;
};

TEST_F(GraphicsRequirementsTest, OpenGLBelow12FailsWithItsVersionAnd12PassesThatTest) {
    // 11 is split into 1 and 1 for the message.
    EXPECT_EQ(check(11), formatted(kGlVersionTooOldFormat, 1, 1));
    EXPECT_EQ(check(0), formatted(kGlVersionTooOldFormat, 0, 0));
    EXPECT_EQ(check(12), "");
    caps.hasRequiredGlFeature = 0;
    // The version is high and the extensions are all offered, so the cleared feature flag is the
    // one thing left to fail.
    EXPECT_EQ(check(45), formatted(kGlFeatureMissingFormat));
}

TEST_F(GraphicsRequirementsTest, EachVersionNeedsExactlyItsExtensionsAndTheFirstMissingOneIsNamed) {
    // The rows sit on both sides of each version limit. The buffer extension is needed at 14 but
    // not at 15, and the cube map extension at 12 but not at 13, while the base pair is still
    // needed at 45.
    const struct {
        int32_t version;
        const char* missing;
        const char* message; // null: the check passes
    } cases[] = {
        {45, kRequiredGlExtensions[0], kGlBaseExtensionsMissingFormat},
        {45, kRequiredGlExtensions[1], kGlBaseExtensionsMissingFormat},
        {15, kRequiredGlExtensionBefore15, nullptr},
        {45, kRequiredGlExtensionsBefore13[0], nullptr},
        {14, kRequiredGlExtensionBefore15, kGlBufferExtensionMissingFormat},
        {14, kRequiredGlExtensionsBefore13[0], nullptr},
        {14, kRequiredGlExtensionsBefore13[2], nullptr},
        {13, kRequiredGlExtensionsBefore13[1], nullptr},
        {12, kRequiredGlExtensionBefore15, kGlBufferExtensionMissingFormat},
        {12, kRequiredGlExtensionsBefore13[0], kGlCubeMapExtensionMissingFormat},
        {12, kRequiredGlExtensionsBefore13[1], kGlDot3ExtensionMissingFormat},
        {12, kRequiredGlExtensionsBefore13[2], kGlBorderClampExtensionMissingFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " without " + c.missing);
        // One name is removed for the length of one row and put back at the end of the loop body.
        // Without putting it back, later rows would lack several extensions and could get the
        // message of an earlier one.
        g_offeredExtensions.erase(c.missing);
        EXPECT_EQ(check(c.version), c.message != nullptr ? formatted(c.message) : "");
        g_offeredExtensions.insert(c.missing);
    }
    // With no extensions at all, the base pair is what is named first, before the version-bound ones.
    g_offeredExtensions.clear();
    // Version 12 needs all six names, so each extension test would fail here and the message shows
    // which one runs first.
    EXPECT_EQ(check(12), formatted(kGlBaseExtensionsMissingFormat));
    // Without an installed query every extension is missing.
    setDesktopGlExtensionQuery(nullptr);
    // Refills the set that was cleared above. It also installs the query again, so the query has
    // to be removed after this call. The failure below then comes from the absent query and not
    // from an empty set.
    SetUp();
    setDesktopGlExtensionQuery(nullptr);
    EXPECT_EQ(check(45), formatted(kGlBaseExtensionsMissingFormat));
}

TEST_F(GraphicsRequirementsTest, Direct3D9NeedsPixelShaders20AndVertexShaders20WhereItHasThem) {
    // Versions keep the major number in the high byte and the minor in the low byte: 0x200 is 2.0
    // and 0x104 is 1.4. A vertex version of 0 passes, while 0x101 fails even beside pixel shaders
    // 3.0. 0x1FF is the largest value below 2.0.
    const struct {
        int32_t vertex;
        int32_t pixel;
        bool passes;
    } cases[] = {
        {0, 0x200, true},      {0x200, 0x200, true}, {0x101, 0x300, false},
        {0x300, 0x104, false}, {0, 0x1FF, false},
    };
    for (const auto& c : cases) {
        // The trace prints decimal numbers, so the row with 0x101 and 0x300 appears as 257/768.
        SCOPED_TRACE(std::to_string(c.vertex) + "/" + std::to_string(c.pixel));
        caps.vertexShaderVersion = c.vertex;
        caps.pixelShaderVersion = c.pixel;
        const std::string message = describeMissingGraphicsRequirements(caps, kRendererDirect3D9).c_str();
        EXPECT_EQ(message,
                  c.passes ? "" : formatted(kDirect3D9ShadersTooOldFormat, c.pixel >> 8, c.pixel & 0xFF));
    }
    // The message shows the pixel shader version: 3.0 here.
    caps.vertexShaderVersion = 0x101;
    caps.pixelShaderVersion = 0x300;
    EXPECT_NE(std::string(describeMissingGraphicsRequirements(caps, kRendererDirect3D9).c_str()).find("3.0"),
              std::string::npos);
    // Other renderers pass whatever their record says.
    caps.glVersion = 0;
    // The record now fails both earlier checks, with OpenGL version 0 and vertex shaders 1.1, so
    // an empty message shows that neither check is applied to these renderers.
    for (RendererType renderer :
         {kRendererDirect3D11, kRendererNull, kRendererOpenGLES2, kRendererOpenGLES3}) {
        EXPECT_EQ(std::string(describeMissingGraphicsRequirements(caps, renderer).c_str()), "") << renderer;
    }
}

TEST_F(GraphicsRequirementsTest, RenderPath2NeedsShaderLevel30TheFourFeaturesAndEnoughOrUnknownMemory) {
    // The four feature flags are not set in this test, so the first loop relies on a default
    // GraphicsCaps having them on.
    caps.shaderLevel = 30;
    const struct {
        const char* name;
        // A pointer to member lets one loop switch each flag off and on again by name.
        uint8_t GraphicsCaps::*feature;
    } features[] = {{"render textures", &GraphicsCaps::hasRenderTextures},
                    {"shadow maps", &GraphicsCaps::hasHardwareShadowMaps},
                    {"depth textures", &GraphicsCaps::hasDepthTextures},
                    {"two-sided stencil", &GraphicsCaps::hasTwoSidedStencil}};
    // 0 stands for unknown memory and passes, and 450 is the smallest known amount that does; 449
    // just below must fail.
    for (int32_t memory : {0, 450, 4096}) {
        updateRenderPath2Support(caps, memory);
        EXPECT_EQ(caps.supportsRenderPath2, 1) << memory;
    }
    updateRenderPath2Support(caps, 449);
    EXPECT_EQ(caps.supportsRenderPath2, 0);
    for (const auto& f : features) {
        SCOPED_TRACE(f.name);
        // Setting the result to 1 first proves that the call writes the 0 itself and that it is
        // not left over from the check before.
        caps.supportsRenderPath2 = 1;
        caps.*f.feature = 0;
        // Unknown memory passes, so the cleared feature is the sole reason for the refusal.
        updateRenderPath2Support(caps, 0);
        EXPECT_EQ(caps.supportsRenderPath2, 0);
        caps.*f.feature = 1;
    }
    // The flags are all back on and the memory is unknown, which leaves level 25 against the
    // needed 30 as the reason.
    caps.shaderLevel = 25;
    caps.supportsRenderPath2 = 1;
    updateRenderPath2Support(caps, 0);
    EXPECT_EQ(caps.supportsRenderPath2, 0);
}

// Both pointers may be null, and the expected answer is then false.
struct ExtensionListCase {
    const char* list;
    const char* name;
    bool found;
};

class ExtensionListTest : public testing::TestWithParam<ExtensionListCase> {};

TEST_P(ExtensionListTest, OnlyAWholeWordOfTheListCounts) {
    const ExtensionListCase& c = GetParam();
    EXPECT_EQ(isExtensionInList(c.list, c.name), c.found)
        << (c.name != nullptr ? c.name : "(null)") << " in '" << (c.list != nullptr ? c.list : "(null)")
        << "'";
}

// In "GL_AGL_A GL_A" the hit at offset 0 is followed by a letter and the hit at 4 is preceded by
// one, so the search has to go on to offset 9. A name with a space in it is refused although its
// text is in the list, and a trailing space ends a word just as the end of the list does.
INSTANTIATE_TEST_SUITE_P(
    Lists, ExtensionListTest,
    testing::Values(ExtensionListCase{"GL_A GL_B", "GL_A", true},
                    ExtensionListCase{"GL_A GL_B", "GL_B", true},
                    // The second word equals the name although the first begins with it.
                    ExtensionListCase{"GL_AB GL_A", "GL_A", true},
                    // The only word merely begins with the name, or ends with it.
                    ExtensionListCase{"GL_AB", "GL_A", false}, ExtensionListCase{"XGL_A", "GL_A", false},
                    ExtensionListCase{"GL_AGL_A", "GL_A", false},
                    // An occurrence that does not count is followed by one that does.
                    ExtensionListCase{"GL_AGL_A GL_A", "GL_A", true},
                    ExtensionListCase{"GL_A GL_B", "GL_A GL_B", false}, ExtensionListCase{"GL_A", "", false},
                    ExtensionListCase{"GL_A", nullptr, false}, ExtensionListCase{nullptr, "GL_A", false},
                    ExtensionListCase{"", "GL_A", false}, ExtensionListCase{"GL_A ", "GL_A", true}));

} // namespace vireo
