// Script assets: set-up from a class, the record they hold, the look-ups over the script manager's set
// (stale ids erased on the way), awake modes, the qualified name and the stored form with the conversion
// of the first version's assembly identifier.
#include "scripting/ScriptAsset.h"

#include "resources/SettingsTestSupport.h"
#include "scripting/ScriptClassRecord.h"
#include "serialize/StringTransfers.h"

#include "ScriptManagerTestWorld.h"

namespace vireo {

class ScriptAssetTestFixture : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with a manager
    // whose reload failed.
    void SetUp() override { ASSERT_EQ(world.reload(), kReloadSucceeded); }

    // Fills in the names, the text "source" and a true flag, but looks no class up: the record
    // stays null until awake or refreshClassRecord is called.
    static ScriptAsset* makeAsset(const char* className, const char* namespaceText,
                                  const char* assemblyName) {
        ScriptAsset* asset = static_cast<ScriptAsset*>(
            produceObject(ScriptAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        asset->setUp(String("source"), String(className), String(namespaceText), String(assemblyName), true);
        return asset;
    }

    ScriptManagerTestWorld world;
};

TEST_F(ScriptAssetTestFixture, AssetForAClassNamesItAndHoldsItsRecord) {
    ManagedClass* playerClass = world.testClass("PlayerScript");
    ScriptAsset* asset = createScriptAssetForClass(playerClass);
    ASSERT_NE(asset, nullptr);
    // Run-time objects get negative ids, which also decides the order in which the look-ups meet
    // the assets.
    EXPECT_LT(asset->getInstanceId(), 0);
    EXPECT_EQ(asset->className(), "PlayerScript");
    EXPECT_EQ(asset->namespaceName(), kScriptingTestNamespace);
    EXPECT_EQ(asset->assemblyName(), kScriptingTestAssemblyName);
    EXPECT_TRUE(asset->getText().empty());
    EXPECT_FALSE(asset->flag());
    EXPECT_EQ(asset->scriptClass(), playerClass);
    EXPECT_EQ(asset->scriptType(), kScriptTypeBehaviour);
    ASSERT_NE(asset->classRecord(), nullptr);
    EXPECT_EQ(asset->classRecord()->getReferenceCount(), 2); // the map's and the asset's
    EXPECT_EQ(world.manager->scriptAssets.count(asset->getInstanceId()), 1u);
    EXPECT_EQ(world.manager->findScriptAssetByClass(playerClass), asset);
    EXPECT_EQ(world.manager->findScriptAssetByName("PlayerScript"), asset);
    EXPECT_EQ(world.manager->findScriptAssetByKey("PlayerScript", kScriptingTestNamespace,
                                                  kScriptingTestAssemblyName),
              asset);
    // All three parts of the key must match. An empty namespace means a class without one and does
    // not stand for any namespace.
    EXPECT_EQ(world.manager->findScriptAssetByKey("PlayerScript", "", kScriptingTestAssemblyName), nullptr);
    // Names are compared whole: "Player" is only the beginning of "PlayerScript" and finds
    // nothing.
    EXPECT_EQ(world.manager->findScriptAssetByName("Player"), nullptr);
    EXPECT_EQ(world.manager->findScriptAssetByClass(nullptr), nullptr);

    // Destroying the asset releases the record, which then goes with the map's reference.
    const int32_t hash = asset->classRecord()->getKeyHash();
    // The hash was copied out first, because the record can no longer be reached through the asset
    // once this call returns.
    destroyObject(asset);
    EXPECT_EQ(world.manager->findClassRecord(hash), nullptr);
}

TEST_F(ScriptAssetTestFixture, LookUpsEraseStaleIdsAndFindTheSmallestIdFirst) {
    ManagedClass* playerClass = world.testClass("PlayerScript");
    ScriptAsset* older = createScriptAssetForClass(playerClass);
    ScriptAsset* newer = createScriptAssetForClass(playerClass); // run-time ids count down
    // The smaller id belongs to the later asset. With ids of -10 and then -12, for example, the
    // ordered set visits -12 first, so the later asset wins every look-up that both match.
    ASSERT_LT(newer->getInstanceId(), older->getInstanceId());
    EXPECT_EQ(world.manager->findScriptAssetByClass(playerClass), newer);

    const int32_t staleId = newer->getInstanceId();
    destroyObject(newer);
    // Destroying an asset leaves its id in the set; the next look-up that meets the id removes it.
    // The stale id is the smaller one here, so the search by name has to pass it before it reaches
    // the older asset.
    EXPECT_EQ(world.manager->scriptAssets.count(staleId), 1u);
    EXPECT_EQ(world.manager->findScriptAssetByName("PlayerScript"), older);
    EXPECT_EQ(world.manager->scriptAssets.count(staleId), 0u);
    EXPECT_EQ(world.manager->scriptAssets.size(), 1u);
}

TEST_F(ScriptAssetTestFixture, AwakeLooksTheClassUpUnlessTheModeSkipsIt) {
    ScriptAsset* asset = makeAsset("PlayerScript", kScriptingTestNamespace, kScriptingTestAssemblyName);
    EXPECT_EQ(asset->getText(), "source");
    EXPECT_TRUE(asset->flag());
    EXPECT_EQ(asset->scriptType(), kScriptTypeUnclassified);
    // Skipping leaves the record null, and the mode is not remembered: the same asset finds its
    // class at the next default awake.
    asset->awake(kScriptAssetAwakeSkipLookup);
    EXPECT_EQ(asset->classRecord(), nullptr);
    asset->awake(kAwakeDefault);
    EXPECT_EQ(asset->scriptClass(), world.testClass("PlayerScript"));
    // An asset read on the loader's worker finds its class at integration like any other.
    ScriptAsset* loaded = makeAsset("PlayerScript", kScriptingTestNamespace, kScriptingTestAssemblyName);
    loaded->awake(kAwakeLoadedOnWorker);
    EXPECT_EQ(loaded->scriptClass(), world.testClass("PlayerScript"));

    // A class that cannot be found gives the shared missing-class record.
    ScriptAsset* missing = makeAsset("NoSuchScript", kScriptingTestNamespace, kScriptingTestAssemblyName);
    // Called directly, without awake. Afterwards a null record still means "not looked up yet",
    // while a class that was searched for in vain has a record of type kScriptTypeMissing and no
    // managed class.
    missing->refreshClassRecord();
    ASSERT_NE(missing->classRecord(), nullptr);
    EXPECT_EQ(missing->scriptType(), kScriptTypeMissing);
    EXPECT_EQ(missing->scriptClass(), nullptr);
    ScriptAsset* alsoMissing = makeAsset("Other", "", "Nowhere.dll");
    alsoMissing->refreshClassRecord();
    // The two assets differ in class, namespace and assembly and still get the same pointer, so
    // the names asked for play no part in the missing-class record.
    EXPECT_EQ(alsoMissing->classRecord(), missing->classRecord());
}

TEST_F(ScriptAssetTestFixture, QualifiedNameJoinsTheNamespaceOnlyWhenThereIsOne) {
    struct Case {
        const char* namespaceText;
        const char* expected;
    };
    // An empty namespace must not leave a leading dot, and the dots inside a nested namespace are
    // kept as they are.
    const Case cases[] = {{"", "Mover"}, {"Game", "Game.Mover"}, {"Game.Parts", "Game.Parts.Mover"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScriptAsset* asset = makeAsset("Mover", c.namespaceText, "Game.dll");
        String name;
        asset->qualifiedClassName(name);
        EXPECT_EQ(name, c.expected);
    }
}

TEST_F(ScriptAssetTestFixture, StoredFormAndItsReadBackInEveryKind) {
    ScriptAsset* asset = makeAsset("Mover", "Game", "Game.dll");
    asset->setName("mv");
    // The field is unsigned but carries a signed order: -5 is held as 0xfffffffb and becomes -5
    // again through the casts below.
    asset->executionOrder = static_cast<uint32_t>(-5);
    // Four different bytes with the top bit set, so that a wrong byte order or a lost high bit
    // shows in the reads.
    asset->checkValue = 0xa1b2c3d4u;
    const SettingsTestBytes bytes = settingsTestWrite(*asset);
    // Name "mv" (4 + 2 -> 8), order, check value, "Mover" (4 + 5 -> 12), "Game" (8), "Game.dll" (12), flag.
    ASSERT_EQ(bytes.size(), 8u + 4u + 4u + 12u + 8u + 12u + 1u);
    EXPECT_EQ(settingsTestInt32At(bytes, 8), -5);
    EXPECT_EQ(static_cast<uint32_t>(settingsTestInt32At(bytes, 12)), 0xa1b2c3d4u);
    EXPECT_EQ(settingsTestInt32At(bytes, 16), 5);
    EXPECT_EQ(bytes[bytes.size() - 1], 1);

    TypeTree tree;
    // The tree describes the stored fields. The swapped round needs it to know which bytes belong
    // together, and the converting round to match the stored fields with the object's.
    settingsTestBuildTree(*asset, tree, sizeof(ScriptAsset));
    // Kind 0 reads the bytes as written and must use up all of them, kind 1 reads them in the
    // opposite byte order, and kind 2 goes through the converting reader.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // A new object for each round, so values left by an earlier read cannot satisfy the
        // checks.
        ScriptAsset* copy = static_cast<ScriptAsset*>(
            produceObject(ScriptAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        if (kind == 0) {
            EXPECT_EQ(settingsTestRead(*copy, bytes, false), bytes.size());
        } else if (kind == 1) {
            settingsTestRead(*copy, settingsTestSwapped(tree, bytes), true);
        } else {
            settingsTestConvertingRead(*copy, tree, bytes, false);
        }
        EXPECT_STREQ(copy->getName(), "mv");
        EXPECT_EQ(static_cast<int32_t>(copy->executionOrder), -5);
        EXPECT_EQ(copy->checkValue, 0xa1b2c3d4u);
        EXPECT_EQ(copy->className(), "Mover");
        EXPECT_EQ(copy->namespaceName(), "Game");
        EXPECT_EQ(copy->assemblyName(), "Game.dll");
        EXPECT_TRUE(copy->flag());
        // The text asset's own fields are not stored.
        EXPECT_TRUE(copy->getText().empty());
    }
}

// The stored form of the first version: the fields of today and the old assembly identifier after them.
class ScriptAssetTestOldForm : public NamedAsset {
public:
    ScriptAssetTestOldForm() : NamedAsset(kMemLabelObject, kCreateRegistered) {}
    // Reports the id of the real class, so the old form is written as if it were a ScriptAsset.
    int32_t getClassId() const override { return ScriptAsset::kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();

    uint32_t order = 0;
    uint32_t check = 0;
    String className{"Mover"};
    // A value no conversion would produce: finding "Kept" after the read proves that the namespace
    // was left alone.
    String namespaceText{"Kept"};
    String assemblyName;
    bool flag = false;
    // The identifier under test, set by each case. The assemblyName field above keeps its default,
    // so the name found after the read must come from here.
    String oldAssembly;
};

// The order of the calls is the order of the stored fields, with the old identifier last. The
// field names are the constants of the real class, which lets the converting reader match them.
template <typename Kind> void ScriptAssetTestOldForm::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    // Marks the data as the first version, the one whose assembly identifier is converted on
    // reading.
    kind.setVersion(1);
    kind.transfer(order, kScriptAssetExecutionOrderField);
    kind.transfer(check, kScriptAssetCheckValueField);
    transferStringField(kind, className, kScriptAssetClassNameField);
    transferStringField(kind, namespaceText, kScriptAssetNamespaceField);
    transferStringField(kind, assemblyName, kScriptAssetAssemblyField);
    kind.transfer(flag, kScriptAssetFlagField);
    transferStringField(kind, oldAssembly, kScriptAssetOldAssemblyField);
}

// Passes the class name of ScriptAsset and not the test type's own. It follows the transfer
// template because it needs its definition.
VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScriptAssetTestOldForm, ScriptAsset::kClassName);

TEST_F(ScriptAssetTestFixture, FirstVersionAssemblyIdentifierBecomesTodaysAssemblyName) {
    struct Case {
        const char* old;
        const char* assembly;
        const char* namespaceText;
    };
    // The two known identifiers replace the assembly and the namespace. Another one is wrapped,
    // "Gameplay" giving "Legacy-Gameplay.dll", and keeps the stored namespace.
    const Case cases[] = {
        {kScriptAssetOldEngineAssembly, kEngineScriptAssemblyName, kEngineScriptNamespace},
        {kScriptAssetOldUiAssembly, kScriptAssetUiAssembly, kScriptAssetUiNamespace},
        {"Gameplay", "Legacy-Gameplay.dll", "Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        ScriptAssetTestOldForm old;
        old.oldAssembly = c.old;
        TypeTree tree;
        settingsTestBuildTree(old, tree, sizeof(old));
        const SettingsTestBytes bytes = settingsTestWrite(old);
        ScriptAsset* asset = static_cast<ScriptAsset*>(
            produceObject(ScriptAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The old layout has one field more than today's, so it has to be read through its own
        // tree and not byte for byte.
        settingsTestConvertingRead(*asset, tree, bytes, false);
        EXPECT_EQ(asset->className(), "Mover");
        EXPECT_EQ(asset->assemblyName(), c.assembly);
        EXPECT_EQ(asset->namespaceName(), c.namespaceText);
    }
}

TEST_F(ScriptAssetTestFixture, RegisteredAsATextAsset) {
    const ClassRecord* record = findClassRecord(ScriptAsset::kClassId);
    ASSERT_NE(record, nullptr);
    // This checks the direct parent in the class registry; the last line asks the same through the
    // general derivation test.
    EXPECT_EQ(record->base->classId, TextAsset::kClassId);
    EXPECT_EQ(record->name, "ScriptAsset");
    EXPECT_TRUE(isDerivedFrom(ScriptAsset::kClassId, TextAsset::kClassId));
}

} // namespace vireo
