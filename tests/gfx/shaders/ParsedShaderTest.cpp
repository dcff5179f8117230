// The parsed-shader builder and model: render-queue texts, the active alternative for a level-of-detail
// limit, the render paths an alternative serves, fallbacks (their alternatives appended and sharing the
// fallback's passes, a self-fallback refused with a warning), pass references (found, missing and
// malformed), and the tag registry with the compile message set's order.

#include "gfx/device/VertexChannels.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace vireo {
namespace {

// ---- render-queue texts ----

struct QueueTextCase {
    const char* text;
    bool parsed;
    // For a refused text this is -7, the value put in before the call.
    int32_t queue;
};

class RenderQueueTextTest : public ::testing::TestWithParam<QueueTextCase> {};

TEST_P(RenderQueueTextTest, ParsesABaseNameAndAnOptionalOffset) {
    const QueueTextCase& c = GetParam();
    // None of the accepted texts gives -7, so a refused text can be seen to leave the output
    // untouched.
    int32_t queue = -7;
    EXPECT_EQ(parseRenderQueueText(c.text, queue), c.parsed) << c.text;
    EXPECT_EQ(queue, c.queue) << c.text;
}

// A signed number is added to the base: "surfaces-10" is 2000 - 10 = 1990. After a space the
// number counts as positive, giving 4003 for "topmost 3 and more", and the words after the digits
// are ignored. Letter case matters, so "Surfaces" is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, RenderQueueTextTest,
    ::testing::Values(QueueTextCase{"backplates", true, 1000}, QueueTextCase{"surfaces", true, 2000},
                      QueueTextCase{"clippings", true, 2450}, QueueTextCase{"translucent", true, 3000},
                      QueueTextCase{"topmost", true, 4000}, QueueTextCase{"surfaces+10", true, 2010},
                      QueueTextCase{"surfaces-10", true, 1990},
                      QueueTextCase{"topmost 3 and more", true, 4003},
                      // No digits after the name: the next names are tried, and none fits.
                      QueueTextCase{"surfacesx", false, -7}, QueueTextCase{"Surfaces", false, -7},
                      QueueTextCase{"", false, -7}));

TEST(ParsedShaderTest, AnUnknownQueueTagLeavesTheDefaultQueue) {
    ShaderSourceCompile compile(R"(shader "Q" { alternative { tags { order = "nowhere" } pass { } } })");
    ASSERT_NE(compile.parsed, nullptr);
    EXPECT_EQ(compile.parsed->renderQueue, 2000);
    // The -1 marks an alternative without a queue of its own; getAlternativeRenderQueue then
    // answers with the shader's 2000. An unusable tag does not fail the compile.
    EXPECT_EQ(compile.parsed->alternatives[0]->renderQueue, -1);
    EXPECT_EQ(compile.parsed->getAlternativeRenderQueue(0), 2000);
}

// ---- level of detail and render paths ----

TEST(ParsedShaderTest, TheActiveAlternativeIsTheFirstWithinTheDetailLimit) {
    ShaderSourceCompile compile(R"(shader "Lod" {
        alternative { detail 300 tags { order = "translucent" } pass { } }
        alternative { detail 100 pass { } }
    })");
    ParsedShader& parsed = *compile.parsed;
    EXPECT_EQ(parsed.activeAlternative, 0);
    EXPECT_EQ(parsed.renderQueue, 3000);
    // 300 lies above the limit of 200 and 100 within it, so index 1 becomes active. The shader's
    // queue follows the active alternative: the second has no order tag, so 3000 gives way to the
    // default 2000.
    parsed.setMaximumLod(200);
    EXPECT_EQ(parsed.activeAlternative, 1);
    EXPECT_EQ(parsed.renderQueue, 2000);
    // Below every alternative's detail the first one draws.
    parsed.setMaximumLod(50);
    // Two answers differ here: the active alternative falls back to index 0, while the path table
    // has no entry and reads -1. Code that uses a path entry as an index must check for that.
    EXPECT_EQ(parsed.activeAlternative, 0);
    EXPECT_EQ(parsed.pathAlternative[0], -1);
}

TEST(ParsedShaderTest, UntaggedPassesServePathsZeroAndTwoAndLitPassesPathZero) {
    ShaderSourceCompile compile(R"(shader "Paths" {
        alternative { pass { } }
        alternative { pass { lighting on } }
        alternative { pass { tags { lightpass = "prelightbase" } } }
    })");
    const ParsedShader& parsed = *compile.parsed;
    // Bit n of pathFlags stands for path n. 5 is 1 + 4, paths 0 and 2; the lit pass gives 1, path
    // 0; the "prelightbase" pass gives 2, path 1.
    EXPECT_EQ(parsed.alternatives[0]->pathFlags, 5);
    EXPECT_EQ(parsed.alternatives[1]->pathFlags, 1);
    EXPECT_EQ(parsed.alternatives[2]->pathFlags, 2);
    // An entry is the first alternative whose flags have that path's bit. Alternatives 0 and 1
    // both serve path 0, so 0 wins; path 1 is found in alternative 2; path 3 is served by none and
    // stays -1.
    EXPECT_EQ(parsed.pathAlternative[0], 0);
    EXPECT_EQ(parsed.pathAlternative[1], 2);
    EXPECT_EQ(parsed.pathAlternative[2], 0);
    EXPECT_EQ(parsed.pathAlternative[3], -1);
}

TEST(ParsedShaderTest, PathTwoIsDroppedWhenAnEarlierAlternativeServesAPathBeforeIt) {
    ShaderSourceCompile compile(R"(shader "Drop" {
        alternative { pass { tags { lightpass = "vertexlit" } } }
        alternative { pass { tags { lightpass = "forwardfirst" } } }
    })");
    const ParsedShader& parsed = *compile.parsed;
    // Alternative 0 serves path 0, so the later one is not entered for path 2. In the test before,
    // path 2 was kept because one and the same alternative served both paths.
    EXPECT_EQ(parsed.pathAlternative[0], 0);
    EXPECT_EQ(parsed.pathAlternative[2], -1);
}

TEST(ParsedShaderTest, ShadowAndOptionTagsAndLightModePassesAreNoted) {
    ShaderSourceCompile compile(R"(shader "Tags" { alternative {
        tags { disableShadowCasting = "true" skipProjections = "true" }
        pass { }
        pass { tags { lightpass = "shadowwriter" } }
        pass { tags { lightpass = "shadowgathering" } }
    } })");
    const ParsedShader& parsed = *compile.parsed;
    EXPECT_EQ(parsed.optionTagSet, 1);
    EXPECT_EQ(parsed.alternatives[0]->shadowTagDefault, 0);
    // Both fields hold a pass index within the alternative: the plain pass is 0, "shadowwriter" 1
    // and "shadowgathering" 2.
    EXPECT_EQ(parsed.alternatives[0]->lightMode8Pass, 1);
    EXPECT_EQ(parsed.alternatives[0]->lightMode9Pass, 2);
    // Tag values are ids from the same registry as tag names, so the answer is compared with the
    // id of "true", not with text. An absent tag gives -1, which cannot be mistaken for an id, as
    // those count from 0.
    EXPECT_EQ(parsed.getTag(getShaderTagId("skipProjections"), true), getShaderTagId("true"));
    EXPECT_EQ(parsed.getTag(getShaderTagId("absent"), false), -1);
}

// ---- vertex input bindings ----

struct PassBindingCase {
    const char* bindList;
    uint8_t isDefault;
};

class PassBindingDefaultTest : public ::testing::TestWithParam<PassBindingCase> {};

// The default flag decides whether the pass's draws batch: each channel is default on its own slot only.
TEST_P(PassBindingDefaultTest, APassIsDefaultWhenEveryChannelSitsOnItsOwnSlot) {
    const PassBindingCase& c = GetParam();
    const std::string source =
        std::string(R"(shader "Bind" { alternative { pass { bind { )") + c.bindList + " } } } }";
    ShaderSourceCompile compile(source);
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    EXPECT_EQ(compile.parsed->alternatives[0]->passes[0]->inputBindings.isDefault, c.isDefault) << c.bindList;
}

// Read with the notes on slots, the targets texcoord1, texcoord2 and texcoord3 are slots 5, 6 and
// 7. One channel off its own slot is enough to make the flag 0, even with the position in place,
// as the last three cases show.
INSTANTIATE_TEST_SUITE_P(
    Lists, PassBindingDefaultTest,
    ::testing::Values(PassBindingCase{R"("position" = vertex, "normal" = normal)", 1},
                      PassBindingCase{R"("position" = vertex, "texcoord0" = texcoord1)", 1},
                      // The second coordinate and the tangent have default slots of their own (6, 7).
                      PassBindingCase{R"("position" = vertex, "texcoord1" = texcoord2)", 1},
                      PassBindingCase{R"("position" = vertex, "tangent" = texcoord3)", 1},
                      // The first coordinate is default on slot 5 only, not on later stages' slots.
                      PassBindingCase{R"("position" = vertex, "texcoord0" = texcoord2)", 0},
                      PassBindingCase{R"("position" = vertex, "tangent" = texcoord4)", 0},
                      PassBindingCase{R"("position" = vertex, "normal" = attribute2)", 0}));

TEST(ParsedShaderTest, DroppingTheSpareCoordinateSlotKeepsItsChannelInThePassMask) {
    ShaderSourceCompile compile(
        R"(shader "Spare" { alternative { pass { bind { "position" = vertex, "texcoord0" = texcoord0 } } } })");
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    ShaderPassState& pass = *compile.parsed->alternatives[0]->passes[0];
    const uint32_t mask = pass.getChannelMask();
    // The first coordinate was bound to the spare slot, which ends up with no channel (-1). What
    // remains is the position on its own slot, so the pass still counts as default.
    EXPECT_EQ(pass.inputBindings.channelOfSlot[kSpareCoordinateSlot], -1);
    EXPECT_EQ(pass.inputBindings.isDefault, 1);
    // A mask worked out from the slots alone would now lose the first coordinate. Its bit has to
    // remain both in the returned mask and in the stored one.
    EXPECT_NE(mask & (1u << kVertexChannelTexCoord0), 0u);
    EXPECT_NE(pass.inputBindings.channelMask & (1u << kVertexChannelTexCoord0), 0u);
}

// ---- fallbacks and pass references ----

std::map<std::string, ParsedShader*>& resolvableShaders() {
    static std::map<std::string, ParsedShader*> shaders;
    return shaders;
}

// A null answer means that the shader is not known; the test with "Nowhere" depends on it.
ParsedShader* resolveTestShader(const char* name, DynamicArray<int32_t>&, bool) {
    const auto found = resolvableShaders().find(name);
    return found != resolvableShaders().end() ? found->second : nullptr;
}

// The base shader must be compiled and listed before a test compiles a shader that names it, since
// references are resolved during the compile.
class ShaderReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_base = std::make_unique<ShaderSourceCompile>(R"(shader "Base" { alternative {
            pass { name "outline" cull front }
            pass { name "fill" }
        } })");
        ASSERT_NE(m_base->parsed, nullptr);
        resolvableShaders()["Base"] = m_base->parsed;
        setShaderReferenceResolver(resolveTestShader);
    }
    // The resolver and the map outlive the fixture, whereas m_base is destroyed with it, after
    // TearDown. An entry left behind would point to a deleted shader.
    void TearDown() override {
        setShaderReferenceResolver(nullptr);
        resolvableShaders().clear();
    }
    std::unique_ptr<ShaderSourceCompile> m_base;
};

TEST_F(ShaderReferenceTest, AFallbacksAlternativesComeLastAndShareItsPasses) {
    ShaderSourceCompile compile(R"(shader "Own" { alternative { pass { } } fallback "Base" })");
    ASSERT_NE(compile.parsed, nullptr);
    ASSERT_EQ(compile.parsed->alternatives.size(), 2u);
    const ShaderAlternative& imported = *compile.parsed->alternatives[1];
    ShaderPassState* shared = m_base->parsed->alternatives[0]->passes[0];
    EXPECT_EQ(imported.passes[0], shared);
    // The pass is shared, not copied: one reference from "Base" and one from this shader make 2,
    // so neither may delete it outright.
    EXPECT_EQ(shared->referenceCount, 2);
    EXPECT_EQ(imported.drawablePassCount, 2);
}

TEST_F(ShaderReferenceTest, APassReferenceTakesTheNamedPassOfTheShadersFirstAlternative) {
    ShaderSourceCompile compile(R"(shader "User" { alternative { reuse "Base/OUTLINE" pass { } } })");
    ASSERT_NE(compile.parsed, nullptr);
    ASSERT_EQ(compile.parsed->alternatives[0]->passes.size(), 2u);
    // The referenced pass takes the place of the reuse line, ahead of the plain pass. The source
    // says OUTLINE while the pass is named "outline", so letter case must not hinder the match.
    EXPECT_EQ(compile.parsed->alternatives[0]->passes[0], m_base->parsed->alternatives[0]->passes[0]);
    // The cast is valid because the first entry in this source is a reuse line. The tree keeps
    // that node with its text as written, while the parsed shader holds the real pass.
    const auto* reference = static_cast<const PassReferenceNode*>(compile.tree->alternatives[0]->passes[0]);
    EXPECT_EQ(reference->passName, String("Base/OUTLINE"));
}

TEST_F(ShaderReferenceTest, AReferenceToAMissingShaderDropsItsAlternative) {
    ShaderSourceCompile compile(R"(shader "User" { alternative { reuse "Nowhere/OUTLINE" } })");
    // The alternative goes with its reference, and as it was the sole one, no shader is left. The
    // message tells of that result and does not name "Nowhere".
    EXPECT_EQ(compile.parsed, nullptr);
    EXPECT_EQ(compile.describeMessages(), "-1 (warning): No alternative of this shader can be drawn.\n");
}

TEST_F(ShaderReferenceTest, AMalformedPassReferenceIsAnError) {
    for (const char* text : {"NoSlash", "/LEADING"}) {
        const std::string source = std::string("shader \"User\" { alternative { reuse \"") + text + "\" } }";
        ShaderSourceCompile compile(source);
        EXPECT_EQ(compile.parsed, nullptr);
        // The error comes first because the set sorts errors before warnings. The warning is its
        // consequence: the refused reference costs the shader its one alternative.
        EXPECT_EQ(compile.describeMessages(),
                  std::string("-1: A pass reference must name 'shader/PASS'; it reads: '") + text + "'\n" +
                      "-1 (warning): No alternative of this shader can be drawn.\n");
    }
}

TEST_F(ShaderReferenceTest, AShaderNamingItselfAsFallbackGetsAWarningAndNoFallback) {
    ShaderSourceCompile compile(R"(shader "Self" { alternative { pass { } } fallback "Self" })");
    ASSERT_NE(compile.parsed, nullptr);
    EXPECT_TRUE(compile.parsed->fallbackName.empty());
    EXPECT_EQ(compile.describeMessages(),
              "0 (warning): The shader 'Self' names itself as its fallback; the fallback is ignored\n");
}

TEST(ParsedShaderTest, NoAlternativeAndNoFallbackGivesNoWarning) {
    ShaderSourceCompile compile(R"(shader "Empty" { fallback off })");
    EXPECT_EQ(compile.parsed, nullptr);
    // Unlike a dropped alternative in the tests above, declaring none gives no message, so a null
    // parsed form can come without an explanation.
    EXPECT_TRUE(compile.messages.empty());
}

// ---- tags and messages ----

TEST(ShaderTagRegistryTest, IdsCountFromZeroInOrderOfFirstUseAndNamesAndValuesShareThem) {
    // The registry is shared by the tests of this process, so the ids count from 0 here only after
    // a clear.
    clearShaderTagRegistry();
    EXPECT_EQ(getShaderTagId("order"), 0);
    EXPECT_EQ(getShaderTagId("surfaces"), 1);
    EXPECT_EQ(getShaderTagId("order"), 0);
    EXPECT_EQ(getShaderTagName(1), String("surfaces"));
    EXPECT_EQ(getShaderTagName(57), String("<unknown tag>"));
    // Clearing starts the count again: "surfaces" had 1 and now gets 0. Ids kept from before a
    // clear are no longer valid.
    clearShaderTagRegistry();
    EXPECT_EQ(getShaderTagId("surfaces"), 0);
}

TEST(CompileMessageSetTest, EqualMessagesAreKeptOnceAndErrorsComeFirst) {
    CompileMessageSet set;
    // The four calls leave three entries, as the third repeats the second. The first has the same
    // text and line but is a warning, which makes it a different message.
    addCompileMessage(set, "same", 4, true, false);
    addCompileMessage(set, "same", 4, false, false);
    addCompileMessage(set, "same", 4, false, false);
    addCompileMessage(set, "same", 2, false, false);
    ASSERT_EQ(set.size(), 3u);
    auto it = set.begin();
    // Errors come first, and among them the lower line: error on 2, error on 4, warning on 4. The
    // increments move the iterator, so these checks depend on their order.
    EXPECT_EQ(it->line, 2);
    EXPECT_EQ((++it)->line, 4);
    EXPECT_EQ(it->isWarning, 0);
    EXPECT_EQ((++it)->isWarning, 1);
    EXPECT_TRUE(hasCompileError(set));
}

TEST(ChannelBindingTest, TargetsCheckTheirChannelsAndTargetZeroOnlyMarksTheChannel) {
    CompileMessageSet messages;
    EXPECT_FALSE(checkChannelBinding(0, 2, &messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.begin()->line, 0);
    EXPECT_TRUE(checkChannelBinding(5, 13, &messages));
    EXPECT_TRUE(checkChannelBinding(4, 12, &messages));
    ChannelBindingTable table;
    // Binding channel 3 to target 0 sets bit 3 in channelsUsed, which makes it 8, but records no
    // target.
    bindChannel(table, 3, 0, true, &messages);
    EXPECT_EQ(table.targetsGiven, 0u);
    EXPECT_EQ(table.channelsUsed, 1u << 3);
    // An unknown channel name (-1) is refused by the check and changes nothing without it.
    bindChannel(table, -1, 20, false, &messages);
    EXPECT_EQ(table.channels[20], -1);
    ChannelBindingTable merged;
    // Merging an empty table must leave both masks at 0, so its unbound entries are not taken for
    // bindings.
    mergeChannelBindings(merged, ChannelBindingTable());
    EXPECT_EQ(merged.targetsGiven, 0u);
    EXPECT_EQ(merged.channelsUsed, 0u);
}

} // namespace
} // namespace vireo
