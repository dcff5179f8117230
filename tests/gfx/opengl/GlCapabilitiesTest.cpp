// What the desktop OpenGL device reads from the driver's texts and numbers, tried with the strings of
// drivers that are not present here: the version parse, the limits' clamps, the shader level, the whole-word
// extension test, the version override and the driver workarounds (and the switch that turns them off);
// and the display adapter's PCI ids read from a sysfs tree of the test's own.
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/shaders/WordLists.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace vireo {

// Each test hands literal strings, numbers or small files to free functions and compares the
// result, so no test here creates an OpenGL context. The parse, word-list and PCI suites run one
// body over a table of records, where a new case is a new row. The workaround tests fill a
// GlCapabilities record, let applyGlDriverWorkarounds edit it in place and look at the fields that
// changed. They depend on an environment variable that the fixture sets up before the body runs
// and that one test overrides for part of its body.
struct GlVersionCase {
    const char* text;
    int32_t version;
    int32_t major;
    int32_t minor;
};

class GlVersionParseTest : public testing::TestWithParam<GlVersionCase> {};

TEST_P(GlVersionParseTest, TheVersionNumberIsTheMajorTimesTenPlusTheFirstMinorDigit) {
    // Both outputs start at -1, a value no case expects, so a parse that leaves one unwritten
    // fails.
    int32_t major = -1;
    int32_t minor = -1;
    EXPECT_EQ(parseGlVersion(GetParam().text, &major, &minor), GetParam().version);
    EXPECT_EQ(major, GetParam().major);
    EXPECT_EQ(minor, GetParam().minor);
}

// The minor number gives only its first digit: "1.10" is 1 x 10 + 1 = 11, not 20. A missing minor
// counts as 0, so "12." is 12 x 10 + 0 = 120. Text after the minor digit, such as a third number
// or a driver name, has no effect.
INSTANTIATE_TEST_SUITE_P(Texts, GlVersionParseTest,
                         testing::Values(GlVersionCase{"2.1.2 NVIDIA 190.0", 21, 2, 1},
                                         GlVersionCase{"3.3", 33, 3, 3}, GlVersionCase{"1.10", 11, 1, 1},
                                         GlVersionCase{"4.5 (Compatibility Profile) Mesa 22.3.6", 45, 4, 5},
                                         GlVersionCase{"", 0, 0, 0}, GlVersionCase{"12.", 120, 12, 0}));

TEST(GlCapabilitiesTest, TheLimitsAreClampedToWhatTheDeviceKeeps) {
    // Lights may go down to 0, while render targets and texture units keep at least 1. The inputs
    // lie outside the range on purpose: 12 lights become 8 and -3 become 0.
    EXPECT_EQ(clampGlMaxLights(12), 8);
    EXPECT_EQ(clampGlMaxLights(-3), 0);
    EXPECT_EQ(clampGlMaxRenderTargets(8), 4);
    EXPECT_EQ(clampGlMaxRenderTargets(0), 1);
    EXPECT_EQ(clampGlMaxTextureUnits(0), 1);
    EXPECT_EQ(clampGlMaxTextureUnits(40), 32);
    EXPECT_EQ(clampGlMaxTextureImageUnits(64), 32);
    EXPECT_EQ(clampGlMaxTextureCoords(16), 8);
}

TEST(GlCapabilitiesTest, TheShaderLevelIsThirtyOnlyWhenEveryFragmentLimitIsReached) {
    // All four limits stand exactly at their thresholds here, so reaching one is enough. Each
    // later line lowers a single limit by one, which shows that none of them can be left out of
    // the decision.
    EXPECT_EQ(glShaderLevelForLimits(1024, 512, 512, 32), 30);
    EXPECT_EQ(glShaderLevelForLimits(1023, 512, 512, 32), 20);
    EXPECT_EQ(glShaderLevelForLimits(1024, 511, 512, 32), 20);
    EXPECT_EQ(glShaderLevelForLimits(1024, 512, 511, 32), 20);
    EXPECT_EQ(glShaderLevelForLimits(1024, 512, 512, 31), 20);
}

struct WordCase {
    const char* word;
    const char* list;
    bool found;
};

class WordListTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordListTest, OnlyAWholeWordOfTheListIsFound) {
    EXPECT_EQ(isWordInList(GetParam().word, GetParam().list), GetParam().found)
        << GetParam().word << " in '" << (GetParam().list != nullptr ? GetParam().list : "(none)") << "'";
}

// In the fourth case the first hit, at offset 0, is followed by '_' and must not end the search;
// the whole word starts at offset 22. A name that matches only the end of a listed one is refused
// as well, and so is a text with a space in it, even when it equals the whole list. A null list
// holds no words.
INSTANTIATE_TEST_SUITE_P(
    Lists, WordListTest,
    testing::Values(WordCase{"GL_ARB_shadow", "GL_ARB_shadow GL_EXT_x", true},
                    WordCase{"GL_EXT_x", "GL_ARB_shadow GL_EXT_x", true},
                    // A prefix of a listed name is not the name, unless it is listed whole elsewhere.
                    WordCase{"GL_ARB_shadow", "GL_ARB_shadow_ambient GL_EXT_x", false},
                    WordCase{"GL_ARB_shadow", "GL_ARB_shadow_ambient GL_ARB_shadow", true},
                    WordCase{"ARB_shadow", "GL_ARB_shadow", false}, WordCase{"GL_A GL_B", "GL_A GL_B", false},
                    WordCase{"", "GL_A", false}, WordCase{"GL_A", nullptr, false}));

class GlWorkaroundTest : public testing::Test {
protected:
    // A record as a driver with every feature would give it.
    static GlCapabilities fullFeatured(const char* vendor, const char* renderer, const char* version) {
        GlCapabilities caps;
        caps.vendorString = vendor;
        caps.rendererString = renderer;
        caps.versionString = version;
        // Every feature starts switched on because the tests look for what a workaround takes
        // away; a field that began at 0 could not show the removal.
        caps.hasMeshIndexFeature = 1;
        caps.hasFramebufferObjects = 1;
        caps.hasRenderTextures = 1;
        caps.hasRenderTextureMipmaps = 1;
        caps.hasDepthTextures = 1;
        caps.has3DTextures = 1;
        caps.maxRenderTargets = 4;
        caps.videoMemoryMB = 256.0f;
        // Every entry is marked, so a test can tell a cleared format table from one left alone.
        for (uint8_t& format : caps.renderTextureFormats) {
            format = 1;
        }
        // This one is a quirk and not a feature. It starts at 1 so that the Mesa test and the
        // switched-off test can see it brought back to 0.
        caps.stripProgramComments = 1;
        return caps;
    }
    // The tests expect active workarounds, so the switch's variable is given no value here.
    // GoogleTest builds a new fixture for each test, which repeats this before every body.
    HostTestEnvironment workarounds{kGlWorkaroundsVariable, nullptr};
};

TEST_F(GlWorkaroundTest, MesaKeepsEveryFeatureAndGetsOnlyTheDummyColourAttachment) {
    GlCapabilities caps = fullFeatured("Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 Mesa 22.3.6");
    // The second argument is the OpenGL version times ten. The third is the operating system's
    // version in the same form, so 51 lies below version 6 and 60 does not.
    applyGlDriverWorkarounds(caps, 45, 60);
    EXPECT_EQ(caps.stripProgramComments, 0);
    EXPECT_EQ(caps.needsDummyColorAttachment, 1);
    EXPECT_EQ(caps.hasFramebufferObjects, 1);
    EXPECT_EQ(caps.hasDepthTextures, 1);
    EXPECT_EQ(caps.hasRenderTextureMipmaps, 1);
    EXPECT_EQ(caps.hasMeshIndexFeature, 1);
}

TEST_F(GlWorkaroundTest, AnOldDriverOfTheSecondGroupLosesItsFramebufferObjectsAndDepthTextures) {
    GlCapabilities caps = fullFeatured("Intel", "Intel GMA 950", "1.4.0 - Build 4.14.10.4543");
    applyGlDriverWorkarounds(caps, 14, 51);
    EXPECT_EQ(caps.hasFramebufferObjects, 0);
    EXPECT_EQ(caps.hasRenderTextures, 0);
    EXPECT_EQ(caps.hasDepthTextures, 0);
    // The count falls from 4 to 1 and not to 0, the same lower end that clampGlMaxRenderTargets
    // keeps.
    EXPECT_EQ(caps.maxRenderTargets, 1);
    EXPECT_EQ(caps.renderTextureFormats[0], 0);
}

TEST_F(GlWorkaroundTest, AnotherModelOfTheSecondGroupKeepsFramebufferObjectsButNoRenderTextures) {
    GlCapabilities caps = fullFeatured("Intel", "Intel HD Graphics", "3.0.0 - Build 8.15.10.2622");
    applyGlDriverWorkarounds(caps, 30, 61);
    EXPECT_EQ(caps.hasFramebufferObjects, 1);
    EXPECT_EQ(caps.hasRenderTextures, 0);
    EXPECT_EQ(caps.hasDepthTextures, 0);
    // The format table survives although hasRenderTextures is 0, so an entry in it does not by
    // itself mean that render textures can be used.
    EXPECT_EQ(caps.renderTextureFormats[0], 1);
}

TEST_F(GlWorkaroundTest, TheFirstGroupLosesItsMeshIndexFeatureAndOldBuildsTheirFramebufferObjects) {
    // The build is the third number of the version text. 5284 is the last one that loses
    // framebuffer objects, since 5285 below keeps them.
    GlCapabilities caps =
        fullFeatured("ATI Technologies Inc.", "Radeon RS4800 Series", "2.0.5284 WinXP Release");
    applyGlDriverWorkarounds(caps, 20, 51);
    EXPECT_EQ(caps.hasMeshIndexFeature, 0);
    EXPECT_EQ(caps.hasFramebufferObjects, 0);
    EXPECT_EQ(caps.hasRenderTextures, 0);
    // The operating system below version 6 keeps render-texture mipmaps for this model.
    EXPECT_EQ(caps.hasRenderTextureMipmaps, 1);
    // A later build keeps its framebuffer objects; a newer system loses the mipmaps.
    GlCapabilities later = fullFeatured("ATI Technologies Inc.", "Radeon RS4800 Series", "2.0.5285 Release");
    // Build and system both change in this second record, but each shows in a field of its own:
    // the build in hasFramebufferObjects, the system in the mipmaps.
    applyGlDriverWorkarounds(later, 20, 60);
    EXPECT_EQ(later.hasFramebufferObjects, 1);
    EXPECT_EQ(later.hasRenderTextureMipmaps, 0);
}

TEST_F(GlWorkaroundTest, TooLittleVideoMemoryIsRaisedToTheMinimum) {
    GlCapabilities caps = fullFeatured("Mesa/X.org", "llvmpipe", "4.5");
    caps.videoMemoryMB = 0.0f;
    applyGlDriverWorkarounds(caps, 45, 60);
    EXPECT_EQ(caps.videoMemoryMB, kGlMinimumVideoMemoryMB);
}

TEST_F(GlWorkaroundTest, TheEnvironmentSwitchTurnsTheWorkaroundsAndTheVersionOverrideOff) {
    GlCapabilities caps = fullFeatured("ATI Technologies Inc.", "Rage Radeon", "2.0.5000");
    int32_t version = 20;
    int32_t major = 2;
    int32_t minor = 0;
    // The override lowers 2.0 to 1.1 for this renderer and must write all three numbers, or the
    // combined version and its parts would disagree.
    applyGlVersionOverride(caps, version, major, minor);
    EXPECT_EQ(version, 11);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);

    // This local is destroyed at the end of the body, before the fixture's own member, so the two
    // settings of the same variable are undone in reverse order.
    HostTestEnvironment off(kGlWorkaroundsVariable, "OFF");
    EXPECT_TRUE(areGlDriverWorkaroundsDisabled());
    // The first call overwrote these three, so they are put back before the override is tried
    // again.
    version = 20;
    major = 2;
    minor = 0;
    applyGlVersionOverride(caps, version, major, minor);
    EXPECT_EQ(version, 20);
    applyGlDriverWorkarounds(caps, 20, 60);
    // The quirk bytes are cleared, nothing else changes.
    EXPECT_EQ(caps.stripProgramComments, 0);
    EXPECT_EQ(caps.needsDummyColorAttachment, 0);
    // With active workarounds this vendor's record would lose the feature, as the first group's
    // test shows.
    EXPECT_EQ(caps.hasMeshIndexFeature, 1);
    EXPECT_EQ(caps.hasFramebufferObjects, 1);
}

// A DRM device's PCI id files below a scratch sysfs root: the ids as the kernel writes them, and files that
// are missing or hold no 16-bit hexadecimal number.
struct PciIdFilesCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* vendor; // null: no such file
    const char* device;
    bool read;
    // -1 in the failing cases, the value the test puts in beforehand: a failed read must leave
    // both outputs alone.
    int32_t vendorId;
    int32_t deviceId;
};

class PciIdFilesTest : public testing::TestWithParam<PciIdFilesCase> {};

TEST_P(PciIdFilesTest, TheIdsAreReadOnlyFromTwoWellFormedFiles) {
    const PciIdFilesCase& testCase = GetParam();
    HostTestScratch root;
    std::string folder = root.path();
    // mkdir makes one level at a time, so the parts are appended and created from the top down.
    // The third names the device as major:minor, the same 226 and 128 that the call below passes.
    for (const char* part : {"/dev", "/char", "/226:128", "/device"}) {
        folder += part;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
    }
    if (testCase.vendor != nullptr) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the ids are read.
        std::ofstream(folder + "/vendor") << testCase.vendor;
    }
    if (testCase.device != nullptr) {
        std::ofstream(folder + "/device") << testCase.device;
    }
    int32_t vendorId = -1;
    int32_t deviceId = -1;
    EXPECT_EQ(readDrmDevicePciIds(root.path().c_str(), 226, 128, &vendorId, &deviceId), testCase.read);
    // This also covers a good vendor file beside a missing device file: the vendor id may not be
    // stored before both files have been parsed.
    EXPECT_EQ(vendorId, testCase.vendorId);
    EXPECT_EQ(deviceId, testCase.deviceId);
    // Another device's numbers find nothing.
    EXPECT_FALSE(readDrmDevicePciIds(root.path().c_str(), 226, 0, &vendorId, &deviceId));
}

// A line end is optional, but other text after the number makes the file malformed. 0x18086 needs
// 17 bits; cut down to 16 it would pass for 0x8086, so it has to be refused and not truncated.
INSTANTIATE_TEST_SUITE_P(
    Files, PciIdFilesTest,
    testing::Values(PciIdFilesCase{"AsTheKernelWritesThem", "0x8086\n", "0x3e92\n", true, 0x8086, 0x3e92},
                    PciIdFilesCase{"WithoutTheirLineEnd", "0x1002", "0x73bf", true, 0x1002, 0x73bf},
                    PciIdFilesCase{"WithoutADeviceFile", "0x10de\n", nullptr, false, -1, -1},
                    PciIdFilesCase{"WithoutAVendorFile", nullptr, "0x1c82\n", false, -1, -1},
                    PciIdFilesCase{"HoldingNoNumber", "none\n", "0x1c82\n", false, -1, -1},
                    PciIdFilesCase{"WiderThanSixteenBits", "0x18086\n", "0x1c82\n", false, -1, -1},
                    PciIdFilesCase{"WithTrailingText", "0x8086 intel\n", "0x1c82\n", false, -1, -1},
                    PciIdFilesCase{"Empty", "", "", false, -1, -1}),
    [](const testing::TestParamInfo<PciIdFilesCase>& info) { return info.param.name; });

} // namespace vireo
