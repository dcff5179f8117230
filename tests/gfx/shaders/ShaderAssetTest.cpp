// The shader asset: compiling its text, the fall-back to the default shader's parsed form with the log that
// says why, the light-mode passes, the maximum level of detail, the deferred fall-back of shaders whose
// programs fail, the recompile after a device reset, the default and clear shaders, and the stored forms of
// the shader and the two-note text asset (both byte orders, damaged records refused).
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"
#include "world/TextAsset.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "resources/SettingsTestSupport.h"
#include "support/EntityTestWorld.h"
#include "support/PackageWriter.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace vireo {

namespace {

// A local static that the log hook fills and the cases search. It lasts for the whole process, so
// SetUp has to empty it or lines from an earlier case would match.
std::vector<std::string>& shaderTestLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Lines longer than 1023 characters are cut by vsnprintf, so a fragment to search for must lie
// before that point.
bool shaderTestLogHook(int, const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    shaderTestLogLines().emplace_back(line);
    return true;
}

bool shaderTestLogContains(const std::string& fragment) {
    for (const std::string& line : shaderTestLogLines()) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void shaderTestRegisterClasses() {
    registerShaderClass();
    registerNamedTextAssetClass();
    registerShaderLookupManagerClass();
}

// Counters for the two material hooks, kept at file scope so that the plain functions below can
// reach them. SetUp zeroes both, and the cases compare them with exact counts.
int g_flushCount = 0;
int g_hashUpdateCount = 0;

void shaderTestCountFlush() {
    ++g_flushCount;
}

void shaderTestCountHashUpdate() {
    ++g_hashUpdateCount;
}

// Holds three passes. The first has a tag that is not a light-mode one, so the light-mode passes
// are expected at indices 1 and 2. Their tags differ in letter case for the matching test.
constexpr char kTwoPassSource[] = R"(shader "Test/Two Passes" {
    properties { tint ("Tint", colour) = (1, 0, 0, 1) }
    alternative {
        pass { tags { lightpass = "forwardfirst" } }
        pass { tags { lightpass = "ShadowWriter" } }
        pass { tags { lightpass = "SHADOWGATHERING" } }
    }
})";

// The cull value is what fails to compile. The name comes before it and can still be read, so the
// log line and getName can report it.
constexpr char kBrokenSource[] = R"(shader "Test/Broken" { alternative { pass { cull sideways } } })";

// The more detailed alternative comes first. A limit of 200 rules out 300 and leaves index 1,
// while a limit of 300 or more allows index 0.
constexpr char kTwoDetailSource[] = R"(shader "Test/Details" {
    alternative { detail 300 pass { } }
    alternative { detail 100 pass { } }
})";

} // namespace

class ShaderAssetTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(shaderTestRegisterClasses, nullptr);
        // Emptied after the world has started, so that lines logged during start-up can't satisfy
        // a search.
        shaderTestLogLines().clear();
        setLogHook(shaderTestLogHook);
        g_flushCount = 0;
        g_hashUpdateCount = 0;
        setShaderMaterialHooks({shaderTestCountFlush, shaderTestCountHashUpdate});
        // Asking for the default shader here also makes sure that it and its shared form exist
        // before a case needs them. A fatal failure in SetUp makes the test body be skipped.
        ASSERT_NE(getDefaultShader(), nullptr);
        ASSERT_NE(getDefaultParsedShader(), nullptr);
    }
    // The hooks go first, so stopping the world neither counts nor records anything. The shader
    // system is shut down after the world has stopped.
    void TearDown() override {
        setShaderMaterialHooks({});
        setLogHook(nullptr);
        stopEntityTestWorld();
        shutdownShaderSystem();
    }

    // With a null source nothing is compiled. Cases use that to check the result of setSource
    // themselves or to read stored data into the object.
    static Shader* makeShader(const char* source) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        if (source != nullptr) {
            shader->setSource(String(source));
        }
        return shader;
    }
};

TEST_F(ShaderAssetTest, ValidSourceIsSupportedAndBrokenSourceDrawsAsTheDefaultShaderWithALoggedReason) {
    Shader* valid = makeShader(nullptr);
    EXPECT_TRUE(valid->setSource(String(kTwoPassSource)));
    EXPECT_TRUE(valid->isSupported());
    EXPECT_NE(valid->parsedForm, getDefaultParsedShader());
    EXPECT_STREQ(valid->getName(), "Test/Two Passes");
    EXPECT_EQ(valid->getPassCount(), 3);

    Shader* broken = makeShader(nullptr);
    EXPECT_FALSE(broken->setSource(String(kBrokenSource)));
    // A failed shader keeps its own name but borrows the shared form. Callers must tell the two
    // states apart with isSupported, since parsedForm is not null in either.
    EXPECT_FALSE(broken->isSupported());
    EXPECT_EQ(broken->parsedForm, getDefaultParsedShader());
    EXPECT_STREQ(broken->getName(), "Test/Broken");
    EXPECT_TRUE(shaderTestLogContains("Shader 'Test/Broken': the source does not compile"));
    // The default shader has no light-mode passes, so the broken shader has none either.
    EXPECT_EQ(broken->getLightMode8Pass(0), nullptr);
    EXPECT_EQ(broken->getLightMode9Pass(0), nullptr);

    // The default shader itself draws its own form, which is the shared one.
    EXPECT_FALSE(getDefaultShader()->isSupported());
}

TEST_F(ShaderAssetTest, NewSourceOnAShaderThatUsedTheDefaultLeavesTheDefaultParsedFormAlive) {
    Shader* shader = makeShader(kBrokenSource);
    ParsedShader* fallback = getDefaultParsedShader();
    // The form is shared by plain pointer. Replacing the source or destroying the shader must let
    // go of it without freeing it, because the default shader and other failed shaders still use
    // it.
    ASSERT_EQ(shader->parsedForm, fallback);
    EXPECT_TRUE(shader->setSource(String(kTwoPassSource)));
    EXPECT_EQ(getDefaultParsedShader(), fallback);
    // Looks inside the form as well, since an equal pointer alone would not show whether its
    // contents survived.
    ASSERT_FALSE(fallback->alternatives.empty());
    EXPECT_FALSE(fallback->alternatives[0]->passes.empty());
    destroyObject(shader);
    EXPECT_EQ(getDefaultParsedShader(), fallback);
}

TEST_F(ShaderAssetTest, LightModePassesMatchTheirNamesWhateverTheCase) {
    Shader* shader = makeShader(kTwoPassSource);
    ASSERT_TRUE(shader->isSupported());
    const ShaderAlternative& alternative = *shader->parsedForm->alternatives[0];
    ASSERT_EQ(alternative.passes.size(), 3u);
    // The direct fields and the look-up by alternative index must lead to the same passes of the
    // first alternative.
    EXPECT_EQ(shader->lightMode8Pass, alternative.passes[1]);
    EXPECT_EQ(shader->lightMode9Pass, alternative.passes[2]);
    EXPECT_EQ(shader->getLightMode8Pass(0), alternative.passes[1]);
    EXPECT_EQ(shader->getLightMode9Pass(0), alternative.passes[2]);
    EXPECT_EQ(shader->getLightMode8Pass(5), nullptr) << "an alternative that does not exist";
}

TEST_F(ShaderAssetTest, TheGlobalLevelOfDetailReselectsEveryShaderOnlyWhenItChanges) {
    Shader* shader = makeShader(kTwoDetailSource);
    ASSERT_TRUE(shader->isSupported());
    EXPECT_EQ(shader->getActiveAlternativeIndex(), 0);
    // 300 is above the limit of 200 and 100 is not, so the selection moves to index 1.
    setGlobalMaximumLod(200);
    EXPECT_EQ(getGlobalMaximumLod(), 200);
    EXPECT_EQ(shader->getActiveAlternativeIndex(), 1);
    // Forcing another alternative by hand shows that setting the same value again selects nothing.
    shader->parsedForm->activeAlternative = 0;
    // With 200 already set this call must return without selecting. Had it selected again, the
    // index forced to 0 would go back to 1.
    setGlobalMaximumLod(200);
    EXPECT_EQ(shader->getActiveAlternativeIndex(), 0);
    setGlobalMaximumLod(1000);
    EXPECT_EQ(shader->getActiveAlternativeIndex(), 0);
    // The shader's own limit holds beside the global one, now 1000. The detail of 300 passes the
    // global limit but not 150, so index 1 is chosen.
    shader->setMaximumLod(150);
    EXPECT_EQ(shader->getMaximumLod(), 150);
    EXPECT_EQ(shader->getActiveAlternativeIndex(), 1);
}

TEST_F(ShaderAssetTest, AShaderQueuedTwiceSwitchesToTheDefaultOnceAndTheCachesAreFlushed) {
    Shader* shader = makeShader(kTwoPassSource);
    Shader* other = makeShader(kTwoDetailSource);
    ParsedShader* otherForm = other->parsedForm;
    // The queue takes the parsed form and not the shader. Applying it has to find the shader that
    // uses the form, and a second entry for the same form must change nothing.
    queueShaderForDefaultFallback(shader->parsedForm);
    queueShaderForDefaultFallback(shader->parsedForm);
    applyQueuedDefaultFallbacks();
    EXPECT_EQ(shader->parsedForm, getDefaultParsedShader());
    // This pointer led into the form that was given up, so it has to be cleared with the switch or
    // it would dangle.
    EXPECT_EQ(shader->lightMode8Pass, nullptr);
    EXPECT_FALSE(shader->isSupported());
    EXPECT_EQ(other->parsedForm, otherForm);
    // One flush covers the whole queue, however often a form was added.
    EXPECT_EQ(g_flushCount, 1);
    // An empty queue does nothing.
    applyQueuedDefaultFallbacks();
    EXPECT_EQ(g_flushCount, 1);
}

TEST_F(ShaderAssetTest, AParsedFormFreedWhileQueuedLeavesTheQueue) {
    Shader* shader = makeShader(kTwoPassSource);
    // The queue now refers to a form that the next setSource frees. Freeing must take it off the
    // queue, because a later form could be allocated at the same address and be switched by
    // mistake.
    queueShaderForDefaultFallback(shader->parsedForm);
    // The new compile frees the queued form; the new form must not be switched for it.
    ASSERT_TRUE(shader->setSource(String(kTwoDetailSource)));
    applyQueuedDefaultFallbacks();
    EXPECT_TRUE(shader->isSupported());
    // No flush shows that the queue was already empty when it was applied.
    EXPECT_EQ(g_flushCount, 0);
}

TEST_F(ShaderAssetTest, ReloadRecompilesOwnFormsAndLeavesTheDefaultAndFailedShadersAlone) {
    Shader* compiled = makeShader(kTwoDetailSource);
    Shader* failed = makeShader(kBrokenSource);
    ParsedShader* fallback = getDefaultParsedShader();
    // A mark on the old form that a new compile does not carry.
    compiled->parsedForm->maximumLod = 42;
    reloadAllShaders();
    // The default form must stay at its address through a reload, since failed shaders hold
    // pointers to it.
    EXPECT_EQ(getDefaultShader()->parsedForm, fallback);
    EXPECT_EQ(failed->parsedForm, fallback);
    ASSERT_TRUE(compiled->isSupported());
    // A newly compiled form has -1 here, so the mark of 42 being gone proves that the form was
    // replaced and not kept.
    EXPECT_EQ(compiled->parsedForm->maximumLod, -1);
    EXPECT_EQ(compiled->needsReparse, 0);
    // The material caches are flushed and the hashes updated once for the whole reload, not once
    // per shader.
    EXPECT_EQ(g_flushCount, 1);
    EXPECT_EQ(g_hashUpdateCount, 1);
}

TEST_F(ShaderAssetTest, AShaderThatLetGoOfTheDefaultCompilesAgainWhenLookedUp) {
    Shader* shader = makeShader(kBrokenSource);
    // Letting go leaves the shader without a form and marks it for a new compile, so parsedForm
    // can be null until reparseIfNeeded has run.
    shader->releaseDefaultFallback();
    EXPECT_EQ(shader->parsedForm, nullptr);
    EXPECT_EQ(shader->needsReparse, 1);
    // Written straight to the field because setSource would compile at once, and here the compile
    // has to come from reparseIfNeeded.
    shader->text = String(kTwoPassSource);
    // The current name is global state. A reparse can happen while another shader is being
    // compiled, so the outer name must be back in place afterwards.
    currentShaderName() = String("Outer/Compile");
    shader->reparseIfNeeded();
    EXPECT_TRUE(shader->isSupported());
    EXPECT_EQ(shader->needsReparse, 0);
    EXPECT_STREQ(currentShaderName().c_str(), "Outer/Compile");
}

TEST_F(ShaderAssetTest, TheClearShaderHasAPassForEveryCombinationOfClearFlags) {
    Shader* clear = getClearShader();
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isSupported());
    // A second request returns the same object and does not build another one.
    EXPECT_EQ(clear, getClearShader());
    EXPECT_EQ(getClearShaderPassCount(), 8);
    // The qualified call reads the name of the asset object. Shader's own getName returns the name
    // written in the source, as the first case shows.
    EXPECT_STREQ(clear->TextAsset::getName(), kClearShaderResourceName);
    EXPECT_STREQ(getDefaultShader()->TextAsset::getName(), kDefaultShaderResourceName);
}

TEST_F(ShaderAssetTest, TheDefaultShaderIsMadeAgainAfterItWasDestroyedAndKeepsTheSharedForm) {
    Shader* first = getDefaultShader();
    ParsedShader* fallback = getDefaultParsedShader();
    // The shared form has to outlive the shader object that was made with it. The case compares
    // forms and not shader pointers, because the second shader may be allocated at the address of
    // the first.
    destroyObject(first);
    EXPECT_EQ(getDefaultParsedShader(), fallback);
    Shader* second = getDefaultShader();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(getDefaultParsedShader(), fallback);
    Shader* broken = makeShader(kBrokenSource);
    EXPECT_EQ(broken->parsedForm, fallback);
}

// ---- stored forms ----

TEST_F(ShaderAssetTest, AStoredShaderReadsBackInBothByteOrdersAndResolvesFromItsStoredList) {
    // Its source names it "Test/Two Passes", which is the name the stored shader's fallback asks
    // for.
    Shader* dependency = makeShader(kTwoPassSource);
    Shader* stored = makeShader(nullptr);
    stored->setName("stored");
    stored->path = String("shaders/stored.shader");
    // Set to 0 so that the value 1 expected after loading can only come from the stored record.
    stored->resolveFromList = 0;
    ASSERT_TRUE(stored->setSource(
        String(R"(shader "Test/Stored" { alternative { pass { } } fallback "Test/Two Passes" })")));
    // No look-up manager knows the fallback: only the shader's own alternative is there.
    EXPECT_EQ(stored->parsedForm->alternatives.size(), 1u);
    // Added after the compile, so the list could not help it. It takes effect only when the loaded
    // copy compiles in awake.
    stored->dependencies.pushBack(dependency->getInstanceId());
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        DynamicArray<uint8_t> bytes = writeObjectData(*stored, bigEndian);
        auto* loaded =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const uint32_t end = settingsTestRead(*loaded, bytes, bigEndian);
        EXPECT_EQ(end, bytes.size());
        EXPECT_STREQ(loaded->TextAsset::getName(), "stored");
        EXPECT_EQ(loaded->text, stored->text);
        EXPECT_EQ(loaded->path, stored->path);
        ASSERT_EQ(loaded->dependencies.size(), 1u);
        EXPECT_EQ(loaded->dependencies[0], dependency->getInstanceId());
        // The writer stores the flag set whatever the shader held.
        EXPECT_EQ(loaded->resolveFromList, 1);
        loaded->awake(0);
        ASSERT_TRUE(loaded->isSupported());
        // The fallback was found in the stored list: its alternative follows the shader's own.
        EXPECT_EQ(loaded->parsedForm->alternatives.size(), 2u);
        // Resolving through the list must not add the same dependency a second time.
        EXPECT_EQ(loaded->dependencies.size(), 1u);
        // The next byte order then starts with a new object and nothing left over from this one.
        destroyObject(loaded);
    }
}

TEST_F(ShaderAssetTest, DamagedStoredShaderRecordsAreRefusedWithoutACrash) {
    Shader* stored = makeShader(kTwoPassSource);
    // The id 7 is only stored and read back here. This case never calls awake, so nothing tries to
    // resolve it.
    stored->dependencies.pushBack(7);
    DynamicArray<uint8_t> bytes = writeObjectData(*stored, false);
    struct Case {
        const char* name;
        uint32_t keep;
    };
    const Case cases[] = {{"nothing", 0},
                          {"the name only", 8},
                          {"half the text", 40},
                          {"no flag", static_cast<uint32_t>(bytes.size()) - 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shader* loaded = makeShader(nullptr);
        // The last argument limits how many bytes the reader is given. The end it reports must
        // stay within that limit even where a string or list claims more.
        const uint32_t end = settingsTestRead(*loaded, bytes, false, c.keep);
        EXPECT_LE(end, c.keep);
        destroyObject(loaded);
    }
    // A dependency count far beyond the bytes present is refused before anything is allocated.
    const size_t countAt = bytes.size() - 4 - 8 - 4;
    // In little-endian order these four bytes make 0x7fffffff, or 2147483647 entries, the largest
    // positive signed 32-bit value.
    bytes[countAt] = 0xff;
    bytes[countAt + 1] = 0xff;
    bytes[countAt + 2] = 0xff;
    bytes[countAt + 3] = 0x7f;
    Shader* loaded = makeShader(nullptr);
    settingsTestRead(*loaded, bytes, false);
    // The list may be left empty or hold the one real entry, but it must not grow towards the
    // false count.
    EXPECT_LE(loaded->dependencies.size(), 1u);
    destroyObject(loaded);
}

TEST_F(ShaderAssetTest, TheTwoNoteTextAssetStoresItsNotesAfterTheTextAsset) {
    auto* asset = static_cast<NamedTextAsset*>(
        produceObject(NamedTextAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->getClassId(), 109);
    // The asset must count as a text asset too, since its record begins with the fields of that
    // class.
    EXPECT_TRUE(isDerivedFrom(NamedTextAsset::kClassId, TextAsset::kClassId));
    EXPECT_TRUE(asset->firstNote.empty());
    EXPECT_TRUE(asset->secondNote.empty());
    asset->setName("notes");
    asset->setText(String("body"));
    asset->firstNote = String("one");
    asset->secondNote = String("second");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        DynamicArray<uint8_t> bytes = writeObjectData(*asset, bigEndian);
        // name (4 + 5 -> 12), text (4 + 4), path (4), notes (4 + 3 -> 8, 4 + 6 -> 12).
        EXPECT_EQ(bytes.size(), 12u + 8u + 4u + 8u + 12u);
        // A new object for each byte order, so notes read in the first round can't hide a failure
        // in the second.
        NamedTextAsset loaded(kMemLabelObject, kCreateRegistered);
        EXPECT_EQ(settingsTestRead(loaded, bytes, bigEndian), bytes.size());
        EXPECT_EQ(loaded.text, asset->text);
        EXPECT_EQ(loaded.firstNote, asset->firstNote);
        EXPECT_EQ(loaded.secondNote, asset->secondNote);
    }
}

} // namespace vireo
