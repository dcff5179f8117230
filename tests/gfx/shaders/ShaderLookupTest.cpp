// Shader look-up by name: the manager's name index (later shaders of the same name win unless they carry
// the keep flags), former names, the look-up the compiler uses (from the referring shader's list, or through
// the manager with the found shader joining the list once), the manager's stored form with damaged records,
// the keyword registry's indices, and keywords set globally choosing a pass's program variant.
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"

#include "core/objects/ClassRegistry.h"
#include "resources/SettingsTestSupport.h"
#include "support/EntityTestWorld.h"
#include "support/PackageWriter.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void lookupTestRegisterClasses() {
    registerShaderClass();
    registerShaderLookupManagerClass();
}

std::string lookupTestSource(const char* name) {
    return std::string("shader \"") + name + "\" { alternative { pass { } } }";
}

} // namespace

class ShaderLookupTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(lookupTestRegisterClasses, nullptr);
        manager = static_cast<ShaderLookupManager*>(
            produceObject(ShaderLookupManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotShaderLookup, manager);
    }
    void TearDown() override {
        stopEntityTestWorld();
        shutdownShaderSystem();
    }

    // A shader compiled from a one-pass source that declares name, listed in the manager under listedName.
    Shader* addShader(const char* name, const char* listedName, uint32_t inheritedFlags = 0) {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->setSource(String(lookupTestSource(name).c_str()));
        shader->storeInheritedFlags(inheritedFlags);
        manager->shaderNames[shader->getInstanceId()] = String(listedName);
        manager->rebuildNameIndex();
        return shader;
    }

    ShaderLookupManager* manager = nullptr;
};

TEST_F(ShaderLookupTest, TheManagerAnswersFromTheSlot) {
    EXPECT_EQ(getShaderLookupManager(), manager);
    EXPECT_EQ(manager->getClassId(), 94);
}

TEST_F(ShaderLookupTest, OfTwoShadersOfOneNameTheLaterWinsUnlessItCarriesTheKeepFlags) {
    // Inherited flags 13 are bits 15, 17 and 18 of the flag word.
    ASSERT_EQ(13u << kObjectInheritedFlagsShift, kShaderKeptByLookupFlags);
    struct Case {
        const char* name;
        uint32_t laterFlags;
        bool laterWins;
    };
    const Case cases[] = {{"plain", 0, true}, {"all three bits", 13, false}, {"two of the bits", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->shaderNames.clear();
        Shader* first = addShader("Same/Name", "Same/Name");
        Shader* second = addShader("Same/Name", "Same/Name");
        // The index lists equal names in id order: the greater id is the later candidate.
        Shader* earlier = first->getInstanceId() < second->getInstanceId() ? first : second;
        Shader* later = earlier == first ? second : first;
        later->storeInheritedFlags(c.laterFlags);
        EXPECT_EQ(manager->findShaderByName(String("Same/Name")), c.laterWins ? later : earlier);
    }
}

TEST_F(ShaderLookupTest, AFormerNameFindsTheShaderOfItsCurrentNameAndUnknownNamesFindNothing) {
    const ShaderOldName& pair = kShaderOldNames[0];
    Shader* current = addShader(pair.currentName, pair.currentName);
    EXPECT_EQ(manager->findShaderByName(String(pair.oldName)), current);
    EXPECT_EQ(manager->findAllByName(String(pair.oldName)), nullptr);
    EXPECT_EQ(manager->findShaderByName(String("Nobody/Knows")), nullptr);
    EXPECT_STREQ(findCurrentShaderName(pair.oldName), pair.currentName);
    // Former names are compared exactly.
    std::string lower = pair.oldName;
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    EXPECT_EQ(findCurrentShaderName(lower.c_str()), nullptr);
}

TEST_F(ShaderLookupTest, TheCompilersLookUpUsesTheListOrTheManagerAndListsAFoundShaderOnce) {
    Shader* known = addShader("Known/Shader", "Known/Shader");
    DynamicArray<int32_t> list;
    // From the list only: the manager knows it, the list does not.
    EXPECT_EQ(findShaderForReference("Known/Shader", list, true), nullptr);
    // Through the manager: found and listed once, however often it is looked up.
    EXPECT_EQ(findShaderForReference("Known/Shader", list, false), known);
    EXPECT_EQ(findShaderForReference("Known/Shader", list, false), known);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], known->getInstanceId());
    // Now the list has it.
    EXPECT_EQ(findShaderForReference("Known/Shader", list, true), known);
    // Ids of 0 and ids that resolve to nothing are passed over.
    DynamicArray<int32_t> stale;
    stale.pushBack(0);
    stale.pushBack(999999);
    stale.pushBack(known->getInstanceId());
    EXPECT_EQ(findShaderForReference("Known/Shader", stale, true), known);
    EXPECT_EQ(findShaderForReference("Unknown/Shader", stale, false), nullptr);
    EXPECT_EQ(stale.size(), 3u);
}

TEST_F(ShaderLookupTest, ASourceFallingBackToAnotherShaderFindsItAndTheOuterCompileKeepsItsName) {
    Shader* fallback = addShader("Base/Fallback", "Base/Fallback");
    // The named shader waits for a recompile: the look-up compiles it in the middle of this compile.
    fallback->needsReparse = 1;
    auto* user = static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_TRUE(user->setSource(String(R"(shader "Uses/Fallback" {
        alternative { pass { } }
        fallback "Base/Fallback"
    })")));
    EXPECT_STREQ(user->getName(), "Uses/Fallback");
    ASSERT_EQ(user->dependencies.size(), 1u);
    EXPECT_EQ(user->dependencies[0], fallback->getInstanceId());
    EXPECT_EQ(fallback->needsReparse, 0);
    EXPECT_STREQ(fallback->getName(), "Base/Fallback");
}

TEST_F(ShaderLookupTest, TheStoredNameMapReadsBackInBothByteOrdersAndRebuildsTheIndex) {
    Shader* a = addShader("Stored/A", "Stored/A");
    Shader* b = addShader("Stored/B", "Stored/B");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        DynamicArray<uint8_t> bytes = writeObjectData(*manager, bigEndian);
        // count, then per pair a reference (8), the string (4 + 8), aligned.
        EXPECT_EQ(bytes.size(), 4u + 2u * (8u + 12u));
        ShaderLookupManager loaded(kMemLabelObject, kCreateRegistered);
        EXPECT_EQ(settingsTestRead(loaded, bytes, bigEndian), bytes.size());
        ASSERT_EQ(loaded.shaderNames.size(), 2u);
        EXPECT_EQ(loaded.findAllByName(String("Stored/A")), a);
        EXPECT_EQ(loaded.findAllByName(String("Stored/B")), b);
    }
}

TEST_F(ShaderLookupTest, DamagedStoredNameMapsAreRefusedWithoutACrash) {
    addShader("Stored/A", "Stored/A");
    const DynamicArray<uint8_t> good = writeObjectData(*manager, false);
    struct Case {
        const char* name;
        uint32_t keep;
        uint32_t count;
    };
    const Case cases[] = {{"empty", 0, 1},
                          {"count only", 4, 1},
                          {"cut in the string", 14, 1},
                          {"count beyond the bytes", 0, 0x7fffffff}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicArray<uint8_t> bytes = good;
        std::memcpy(bytes.data(), &c.count, 4);
        ShaderLookupManager loaded(kMemLabelObject, kCreateRegistered);
        settingsTestRead(loaded, bytes, false, c.keep == 0 ? 0xffffffffu : c.keep);
        EXPECT_LE(loaded.shaderNames.size(), 1u);
    }
}

TEST_F(ShaderLookupTest, KeywordNamesPastTheBuiltInOnesTakeTheNextIndicesUpToTheLimit) {
    destroyShaderKeywordRegistry();
    EXPECT_EQ(getShaderKeywordIndex(kBuiltinShaderKeywords[0]), 0);
    EXPECT_EQ(getShaderKeywordIndex(kBuiltinShaderKeywords[18]), 18);
    EXPECT_EQ(getShaderKeywordIndex("LOOKUP_FIRST"), 19);
    EXPECT_EQ(getShaderKeywordIndex("LOOKUP_SECOND"), 20);
    EXPECT_EQ(getShaderKeywordIndex("LOOKUP_FIRST"), 19);
    for (int i = 21; i < 64; ++i) {
        EXPECT_EQ(getShaderKeywordIndex(("LOOKUP_FILL_" + std::to_string(i)).c_str()), i);
    }
    EXPECT_EQ(getShaderKeywordIndex("LOOKUP_OVERFLOW"), 64);
    EXPECT_EQ(getShaderKeywordIndex("LOOKUP_OVERFLOW"), 64);
    EXPECT_EQ(shaderKeywordBit(64), 0u);
    const ShaderKeywordMask before = getGlobalShaderKeywordMask();
    enableGlobalShaderKeyword("LOOKUP_OVERFLOW");
    EXPECT_EQ(getGlobalShaderKeywordMask(), before);
    destroyShaderKeywordRegistry();
    EXPECT_EQ(getShaderKeywordIndex("LOOKUP_SECOND"), 19) << "a new registry starts over";
}

} // namespace vireo
