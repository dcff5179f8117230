// Program variants and keywords: the keyword registry, scoring the variants of a set against the enabled
// keywords, the selection cache (also for the all-ones mask), and how a device that refuses programs
// shapes a set: refused variants are freed, a set of refused variants is not usable, and the device's
// reasons reach the compile messages.
#include "core/hash/MurmurHash.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

namespace {

// Variants of a null-renderer set: plain valid programs.
GpuProgramVariant* nullRendererVariant() {
    // Callers hand the result to addVariant and do not delete it themselves. The program inside
    // comes from plain new, not from the back end, so no shader text has to be compiled for the
    // scoring tests.
    auto* variant = VIREO_NEW(GpuProgramVariant, kMemLabelShader);
    variant->backEnd = getShaderProgramBackEnd(nullptr);
    variant->deviceProgram = new GpuProgram();
    return variant;
}

// An empty list gives 0, the mask of a variant without keywords. Indices 1 and 2 give binary 110,
// which is 6.
ShaderKeywordMask keywordBits(std::initializer_list<int> indices) {
    ShaderKeywordMask mask = 0;
    for (int i : indices) {
        mask |= shaderKeywordBit(i);
    }
    return mask;
}

// The winner is an index into masks, which is also the order in which the variants are added.
struct ScoreCase {
    const char* name;
    std::vector<ShaderKeywordMask> masks;
    ShaderKeywordMask enabled;
    int winner;
};

} // namespace

TEST(ProgramVariantTest, TheVariantWithTheBestKeywordScoreWinsAndTheFirstWinsTies) {
    // These indices lie past the built-in keywords. Nothing is registered for them, because
    // scoring works on the bits alone.
    constexpr int a = 20, b = 21, c = 22;
    const ScoreCase cases[] = {
        {"all enabled keywords beat some", {keywordBits({a}), keywordBits({a, b})}, keywordBits({a, b}), 1},
        {"a keyword that is not enabled costs 16",
         {keywordBits({a, c}), keywordBits({})},
         keywordBits({a, b}),
         1},
        {"equal scores: the first", {keywordBits({a}), keywordBits({b})}, keywordBits({a, b}), 0},
        {"nothing enabled: the plain variant", {keywordBits({a}), keywordBits({}), keywordBits({b})}, 0, 1},
    };
    // In the second case the first variant matches a but pays 16 for c, which is not enabled, and
    // one match does not make up for that, so the variant without keywords wins. In the third,
    // each variant matches one keyword and misses none, so the order of adding decides.
    for (const ScoreCase& testCase : cases) {
        ProgramVariantSet set(1, -1);
        std::vector<GpuProgramVariant*> made;
        for (ShaderKeywordMask mask : testCase.masks) {
            made.push_back(nullRendererVariant());
            set.addVariant(made.back(), mask, true);
        }
        EXPECT_EQ(set.findBestVariant(testCase.enabled), made[static_cast<size_t>(testCase.winner)])
            << testCase.name;
    }
}

TEST(ProgramVariantTest, SelectionIsScoredOncePerMaskAndAlsoCachesAnEmptyPick) {
    // The second argument is the set's value, with -1 for none. The 0 given here counts as a
    // value, so this set goes through selection although it holds no variants.
    ProgramVariantSet set(2, 0);
    // No variants but a set value: selection runs and finds nothing.
    EXPECT_EQ(set.select(keywordBits({3})), nullptr);
    // The answer must come from the cache even though it is null. A cache that took a null pick
    // for a missing entry would score again and push the count to 2.
    EXPECT_EQ(set.select(keywordBits({3})), nullptr);
    EXPECT_EQ(set.scoringRuns, 1);
    GpuProgramVariant* variant = nullRendererVariant();
    set.addVariant(variant, keywordBits({4}), true);
    // This mask has not been asked for before, so it costs one more run, and the repeat costs
    // none. The count goes from 1 to 2.
    EXPECT_EQ(set.select(keywordBits({4})), variant);
    EXPECT_EQ(set.select(keywordBits({4})), variant);
    EXPECT_EQ(set.scoringRuns, 2);
    // A set with neither variants nor a value selects null without scoring.
    ProgramVariantSet empty(1, -1);
    EXPECT_EQ(empty.select(keywordBits({4})), nullptr);
    EXPECT_EQ(empty.scoringRuns, 0);
}

TEST(ProgramVariantTest, TheAllOnesMaskIsSelectedAndKeptOutsideTheCache) {
    // The all-ones mask is the cache's empty key, which the map cannot hold.
    ProgramVariantSet set(1, -1);
    GpuProgramVariant* plain = nullRendererVariant();
    GpuProgramVariant* keyed = nullRendererVariant();
    set.addVariant(plain, 0, true);
    set.addVariant(keyed, keywordBits({1, 2}), true);
    // Each keyword bit is on, so the keyed variant matches both of its keywords and pays for none,
    // which puts it ahead of the plain one.
    const ShaderKeywordMask all = ~ShaderKeywordMask{0};
    EXPECT_EQ(set.select(all), keyed);
    EXPECT_EQ(set.select(all), keyed);
    // One run for two selections shows that this pick is remembered too, although it cannot go
    // into the map.
    EXPECT_EQ(set.scoringRuns, 1);
    EXPECT_EQ(set.select(0), plain);
    // The single entry belongs to mask 0, selected just above. The pick for the all-ones mask
    // added nothing to the map.
    EXPECT_EQ(set.selectionCache.size(), 1u);
}

TEST(ProgramVariantTest, TheSelectionCacheHashesMasksWithItsOwnHash) {
    struct Case {
        ShaderKeywordMask mask;
        uint32_t hash;
    };
    // The masks 0 and 1 << 63 share a hash, so equal hashes do not mean equal masks and the cache
    // has to compare keys as well. 1 << 32 hashes differently from 0, so bits of the upper half do
    // take part.
    const Case cases[] = {
        {0, 0x069D16A1u},          {1, 0x069F26C2u},          {0x10, 0x07001071u},
        {1ull << 32, 0x48A136A1u}, {1ull << 63, 0x069D16A1u}, {3, 0x0692C890u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hashKeywordMaskForSelection(c.mask), c.hash) << std::hex << c.mask;
        EXPECT_EQ(KeywordMaskSelectionHasher()(c.mask), c.hash);
    }
    ProgramVariantSet set(0, 0);
    // The map is asked for the hasher it was built with, which ties the cache itself to the
    // function checked above.
    EXPECT_EQ(set.selectionCache.hash_funct()(3), 0x0692C890u);
}

TEST(ProgramVariantTest, KeywordsPastTheBuiltInsTakeTheNextIndicesUpToSixtyFour) {
    // Indices are given out in order of first use, and the registry outlives a single test. Names
    // registered earlier would shift the numbers expected here, so the test begins with a new
    // registry.
    destroyShaderKeywordRegistry();
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i) {
        EXPECT_EQ(getShaderKeywordIndex(kBuiltinShaderKeywords[i]), i);
    }
    EXPECT_EQ(getShaderKeywordIndex("FIRST_OWN"), 19);
    EXPECT_EQ(getShaderKeywordIndex("SECOND_OWN"), 20);
    // Asking again for a known name returns its index and uses up no new one; the next new name
    // below still gets 21.
    EXPECT_EQ(getShaderKeywordIndex("FIRST_OWN"), 19);
    // With 19 built-ins and two own names, these 43 fillers bring the registry to 64 names, one
    // for each bit of the mask.
    for (int i = 21; i < 64; ++i) {
        EXPECT_EQ(getShaderKeywordIndex(("FILLER_" + std::to_string(i)).c_str()), i);
    }
    // The 65th distinct name gets 64 and is not stored; it changes no mask.
    EXPECT_EQ(getShaderKeywordIndex("ONE_TOO_MANY"), 64);
    EXPECT_EQ(getShaderKeywordIndex("ONE_TOO_MANY"), 64);
    // Shifting a 64-bit value by 64 is undefined in C++, so the overflow index needs a case of its
    // own. Its empty mask is what makes enabling such a keyword harmless below.
    EXPECT_EQ(shaderKeywordBit(64), 0u);
    const ShaderKeywordMask before = getGlobalShaderKeywordMask();
    enableGlobalShaderKeyword("ONE_TOO_MANY");
    EXPECT_EQ(getGlobalShaderKeywordMask(), before);
    // The full registry must not stay behind: a later test would get 64 for each new keyword and
    // its variants could no longer be told apart.
    destroyShaderKeywordRegistry();
}

TEST(ProgramVariantTest, SettingAndClearingGlobalAndMaterialKeywordsSelectsTheMatchingVariant) {
    ShaderSourceCompile compile(R"(shader "Keyworded" {
        alternative { pass { program vtx {
            compiled { text `plain` }
            compiled { text `red` keywords { TINT_RED } }
            compiled { text `blue` keywords { TINT_BLUE } }
        } } }
    })");
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    ShaderPassState* pass = compile.parsed->alternatives[0]->passes[0];
    // Slot 1 holds the vtx programs; the frg programs of the tests below are found in slot 2.
    ProgramVariantSet* set = pass->programs[1];
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->variants.size(), 3u);
    // Selection fills the slots of the whole pass from the masks in force at the time of the call,
    // so the lambda is called again after each change. The array starts out null on each call.
    const auto selected = [&] {
        GpuProgramVariant* out[kPassProgramSlotCount] = {};
        pass->selectPrograms(compile.parsed, out);
        return out[1];
    };
    // The getter returns a reference, so the global mask can be assigned. Keywords left on by
    // earlier code would change the first pick.
    getGlobalShaderKeywordMask() = 0;
    EXPECT_EQ(selected(), set->variants[0]);
    enableGlobalShaderKeyword("TINT_RED");
    EXPECT_EQ(selected(), set->variants[1]);
    disableGlobalShaderKeyword("TINT_RED");
    EXPECT_EQ(selected(), set->variants[0]);
    // A material's own keywords join the global ones while its passes are prepared.
    setPreparingMaterialKeywordMask(shaderKeywordBit(getShaderKeywordIndex("TINT_BLUE")));
    EXPECT_EQ(selected(), set->variants[2]);
    // This mask is shared state like the global one. Left set, it would go on adding TINT_BLUE to
    // later selections.
    setPreparingMaterialKeywordMask(0);
    EXPECT_EQ(selected(), set->variants[0]);
}

// A device whose driver refuses every program text that begins with "bad": it says why and counts the
// programs that are alive. A text that begins with "silent" makes no program and no message.
class RefusingBackEnd final : public ShaderProgramBackEnd {
public:
    ShaderDeviceCapabilities capabilities(GraphicsDevice*) override { return {}; }
    GpuProgram* createShaderProgram(GraphicsDevice*, const SubProgramNode& node,
                                    GpuProgramOutput& output) override {
        // Null with no message is the hardest case for the caller: there is neither a program to
        // ask for its failure nor a reason to pass on.
        if (std::strncmp(node.programText.c_str(), "silent", 6) == 0) {
            return nullptr;
        }
        auto* program = new GpuProgram();
        // The count goes up before the text is checked for refusal, so a failed program counts as
        // alive until it is handed back to deleteShaderProgram.
        ++live;
        if (std::strncmp(node.programText.c_str(), "bad", 3) == 0) {
            // A refused program is returned as an object with its flag set, not as null. Whoever
            // receives it still has to delete it, and the reason travels separately through the
            // output's errors.
            program->failed = true;
            output.errors.pushBack(String("the driver refused: ") + node.programText);
        }
        return program;
    }
    void deleteShaderProgram(GraphicsDevice*, GpuProgram* program) override {
        --live;
        delete program;
    }
    void setPrograms(GraphicsDevice*, GpuProgramVariant* const[kPassProgramSlotCount],
                     const PropertySheet*) override {}
    // Fixed-function programs are left out of the live count both here and in their destroy call,
    // so they cannot upset the numbers the tests compare.
    GpuProgram* createFixedFunctionProgram(GraphicsDevice*, int32_t, const TextureStage*,
                                           const PropertySheet*, bool, bool) override {
        return new GpuProgram();
    }
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override { delete program; }
    void setFixedFunctionProgram(GraphicsDevice*, GpuProgram*, const PropertySheet*) override {}

    int live = 0;
};

namespace {

constexpr RendererType kRefusingRenderer = 90;

} // namespace

class RefusingDeviceTest : public testing::Test {
protected:
    // The back end is registered under the device's type before the device becomes current. In the
    // other order there would be a moment when the current device's type has no back end. The
    // former device is remembered before it is replaced.
    void SetUp() override {
        device = VIREO_NEW(NullGraphicsDevice, kMemLabelGfxDevice);
        device->rendererType = kRefusingRenderer;
        setShaderProgramBackEnd(kRefusingRenderer, &backEnd);
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
    }
    // The former device comes back first, so that the one being deleted is no longer current. The
    // registration has to go as well, since it points at a member of this fixture.
    void TearDown() override {
        setGraphicsDevice(previous);
        setShaderProgramBackEnd(kRefusingRenderer, nullptr);
        VIREO_DELETE(device, kMemLabelGfxDevice);
    }
    RefusingBackEnd backEnd;
    NullGraphicsDevice* device = nullptr;
    GraphicsDevice* previous = nullptr;
};

TEST_F(RefusingDeviceTest, ARefusedVariantBesideAValidOneOfTheSameMaskIsFreed) {
    {
        // The compile lives in an inner block, so its shader is destroyed before the live count is
        // checked for 0 at the end of the test.
        ShaderSourceCompile compile(R"(shader "Mixed" {
            alternative { pass { program vtx {
                compiled { text `good plain` }
                compiled { text `bad lit` keywords { LIT_VARIANT } }
                compiled { text `good lit` keywords { LIT_VARIANT } }
            } } }
        })");
        ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
        const ProgramVariantSet* set = compile.parsed->alternatives[0]->passes[0]->programs[1];
        ASSERT_NE(set, nullptr);
        // Three variants are written and two remain. The refused one shares its keyword with a
        // good one, so no combination is left without a program and the set does not count as
        // failed.
        EXPECT_EQ(set->variants.size(), 2u);
        EXPECT_EQ(set->anyFailed, 0);
        EXPECT_EQ(backEnd.live, 2);
    }
    EXPECT_EQ(backEnd.live, 0);
}

TEST_F(RefusingDeviceTest, APassWhoseProgramsAreAllRefusedIsNotDrawnAndTheCompileSaysWhy) {
    ShaderSourceCompile compile(R"(shader "Refused" {
        alternative { pass { program frg { compiled { text `bad only` } } } }
    })");
    // The only variant is refused, so the pass has no usable program, and as it is the only pass
    // of the only alternative, no shader comes out of the compile.
    EXPECT_EQ(compile.parsed, nullptr);
    EXPECT_NE(compile.describeMessages().find("the driver refused: bad only"), std::string::npos)
        << compile.describeMessages();
    // The compile object is still alive here, so the refused program was already deleted during
    // the compile and not by the destructor.
    EXPECT_EQ(backEnd.live, 0);
}

TEST_F(RefusingDeviceTest, AProgramThatBuildsToNothingWithoutAMessageFailsItsSet) {
    // The first source has nothing but the silent program. In the second the plain variant is
    // good, yet the whole shader is still given up because of the keyword variant.
    for (const char* source : {R"(shader "Silent" {
            alternative { pass { program frg { compiled { text `silent only` } } } }
        })",
                               R"(shader "SilentVariant" {
            alternative { pass { program frg {
                compiled { text `good plain` }
                compiled { text `silent lit` keywords { LIT_VARIANT } }
            } } }
        })"}) {
        // The keyword combination whose program never came would otherwise draw with another one.
        ShaderSourceCompile compile(source);
        EXPECT_EQ(compile.parsed, nullptr) << source;
    }
    {
        // Beside a working variant of the same mask it loses, as a refused one does.
        ShaderSourceCompile compile(R"(shader "SilentBesideGood" {
            alternative { pass { program frg { compiled { text `silent one` } compiled { text `good one` } } } }
        })");
        ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
        const ProgramVariantSet* set = compile.parsed->alternatives[0]->passes[0]->programs[2];
        ASSERT_NE(set, nullptr);
        // Both variants have the empty mask, so the good one covers the combination that the
        // silent one left open.
        EXPECT_EQ(set->variants.size(), 1u);
        EXPECT_EQ(set->anyFailed, 0);
    }
    // The silent texts never raised the count, so 0 means that the good programs made along the
    // way were all handed back.
    EXPECT_EQ(backEnd.live, 0);
}

} // namespace vireo

namespace vireo {

TEST(ProgramVariantTest, TheParameterHashOfAPassWithManyValuesLeadsWithTheWholePassAddress) {
    // 26 textures take 2080 bytes of values: the hash buffer comes from the heap, sized for the pass's
    // address as this build holds it.
    std::string textures;
    // Each texture adds 80 bytes of values, and 26 of them make the 2080. The names differ, so
    // each one gets a binding of its own.
    for (int i = 0; i < 26; ++i) {
        textures += " texture \"hashTex" + std::to_string(i) + "\" 2d";
    }
    ShaderSourceCompile compile(
        "shader \"ManyValues\" { alternative { pass { program vtx { compiled { text `many`" + textures +
        " vector 0 \"hashTint\" } } } } }");
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    ShaderPassState* pass = compile.parsed->alternatives[0]->passes[0];
    ASSERT_NE(pass->programs[1], nullptr);
    // This guards the premise of the test. If the values became smaller, the hash below might
    // still match without the large buffer ever being used.
    ASSERT_GT(pass->programs[1]->variants[0]->parameterTables[0]->valueBufferSize, 1996);
    PropertySheet sheet;
    sheet.setVector(NameId("hashTint").id, PropertyVector{1, 2, 3, 4});
    const uint32_t first = pass->hashParameterValues(7, &sheet, compile.parsed);
    // The bytes hashed: the pass's address, the key, then the selected variant's values.
    GpuProgramParameters& table = *pass->programs[1]->variants[0]->parameterTables[0];
    // The prefix is the pointer followed by the 64-bit key, which makes 16 bytes where pointers
    // take eight. The pointer size is part of the sum, so the layout follows the build.
    std::vector<uint8_t> bytes(sizeof(ShaderPassState*) + sizeof(uint64_t) +
                               static_cast<size_t>(table.valueBufferSize));
    // The pointer is copied into a variable because the bytes of the address itself are hashed,
    // not those of the pass it points to. Two passes with equal values therefore feed different
    // bytes to the hash.
    const ShaderPassState* address = pass;
    const uint64_t key = 7;
    std::memcpy(bytes.data(), &address, sizeof(address));
    std::memcpy(bytes.data() + sizeof(address), &key, sizeof(key));
    bool missing = false;
    uint8_t* end = table.prepareValues(&sheet, bytes.data() + sizeof(address) + sizeof(key), missing);
    // prepareValues returns the end of what it wrote. It must land exactly on the end of the
    // buffer, or the hash below would cover bytes that were never filled or miss some that were.
    ASSERT_EQ(end, bytes.data() + bytes.size());
    EXPECT_EQ(first, murmurHash2A(bytes.data(), bytes.size(), kPropertyHashSeed));
    EXPECT_EQ(pass->hashParameterValues(7, &sheet, compile.parsed), first);
    // The key alone changes the hash, and further down a changed vector does too, while the repeat
    // just above with equal input gives the same number.
    EXPECT_NE(pass->hashParameterValues(8, &sheet, compile.parsed), first);
    sheet.setVector(NameId("hashTint").id, PropertyVector{4, 3, 2, 1});
    EXPECT_NE(pass->hashParameterValues(7, &sheet, compile.parsed), first);
}

} // namespace vireo
