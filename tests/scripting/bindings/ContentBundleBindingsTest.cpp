// Content bundles as scripts reach them through the registered bindings: the asset look-ups of a bundle
// by name (letter case not counting) and by type, its main asset and its unloading, and the loaders'
// answers to null, empty and damaged data and to a missing file.
#include "resources/BackgroundLoader.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "resources/ResourceDatabase.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/entities/Entity.h"

#include "../ScriptComponentTestWorld.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "support/StreamedArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace vireo {

namespace {

void contentBundleBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerContentBundleClass();
}

// Bundles refer to their assets by instance id, not by pointer; the remaining fields keep their
// defaults.
AssetInfo contentBundleBindingsTestInfo(int32_t assetId) {
    AssetInfo info;
    info.asset.instanceId = assetId;
    return info;
}

} // namespace

// Each test gets a bundle named "levels" that lists two entities, with Gate as its main asset. The
// tests reach it through one managed probe class and compare the text that comes back.
class ContentBundleBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        previousRegistration = registerScriptAssets;
        // Has to be in place before the base SetUp runs, because the bundle below is produced by
        // class id and needs its class registered.
        registerScriptAssets = contentBundleBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();

        // The entity names are capitalised while the container keys are not, so "Castle" in a
        // result is the name of the loaded entity and not an echo of the key.
        castle = makeEntity();
        castle->setName("Castle");
        gate = makeEntity();
        gate->setName("Gate");
        bundle = static_cast<ContentBundle*>(
            produceObject(ContentBundle::kClassId, 0, kMemLabelObject, kCreateRegistered));
        bundle->setName("levels");
        // The keys are stored in lower case, as the bundle writer stores them.
        bundle->container.emplace(String("castle"), contentBundleBindingsTestInfo(castle->getInstanceId()));
        bundle->container.emplace(String("gate"), contentBundleBindingsTestInfo(gate->getInstanceId()));
        // Gate is the second asset in the order LoadAll gives, so an answer that merely took the
        // first would be noticed.
        bundle->mainAsset = contentBundleBindingsTestInfo(gate->getInstanceId());
    }

    void TearDown() override {
        // Looks for a loader without making one, as most tests load nothing in the background. It
        // is stopped before the world goes, so no load can finish into a world that is already
        // torn down.
        if (BackgroundLoader* loader = findBackgroundLoader()) {
            loader->shutdown();
        }
        ScriptComponentTestWorld::TearDown();
        // The archive test creates the database; destroying it here also covers a run of that test
        // that ends early.
        destroyResourceDatabase();
        registerScriptAssets = previousRegistration;
    }

    static ManagedObject* wrapperOf(Object* object) {
        return asManagedObject(getOrCreateScriptWrapper(object));
    }

    // One managed method serves every operation, chosen by its name, so all four arguments are
    // passed whether the operation uses them or not. A result that starts with "!" names the
    // exception raised.
    static std::string call(ManagedObject* target, const char* operation, const char* name = "",
                            const char* typeName = "Entity") {
        void* arguments[4] = {target, newManagedString(operation), newManagedString(name),
                              newManagedString(typeName)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ContentBundleBindingProbe", "Call", 4), arguments));
    }

    // Null bytes pass a null array, while a real pointer with length 0 passes an empty one; the
    // loaders answer the two differently. The last argument chooses between loading at once and in
    // the background.
    std::string fromMemory(const void* bytes, int32_t length, const char* how) {
        ManagedArray* array = nullptr;
        if (bytes != nullptr) {
            array = newManagedArray(scripts->commonClasses().byteClass, 1, static_cast<uintptr_t>(length));
            std::memcpy(managedArrayElementAddress(array, 0, 1), bytes, static_cast<size_t>(length));
        }
        void* arguments[2] = {array, newManagedString(how)};
        return scriptingTestText(scriptingTestInvoke(
            scriptingTestMethod("ContentBundleBindingProbe", "FromMemory", 2), arguments));
    }

    EntityTestWorldStep previousRegistration = nullptr;
    Entity* castle = nullptr;
    Entity* gate = nullptr;
    ContentBundle* bundle = nullptr;
};

TEST_F(ContentBundleBindingsTest, AssetsAreFoundByNameWhateverTheLetterCaseAndByType) {
    ManagedObject* self = wrapperOf(bundle);
    ASSERT_NE(self, nullptr);
    struct Case {
        const char* operation;
        const char* name;
        const char* typeName;
        const char* expected;
    };
    // The type narrows a look-up by name as well: "gate" loads as Object, which an entity is, but
    // gives null as Transform although the key matches. An unknown name also gives null and raises
    // nothing.
    const Case cases[] = {
        {"Contains", "castle", "", "1"},     {"Contains", "CaStLe", "", "1"},
        {"Contains", "tower", "", "0"},      {"Load", "CASTLE", "Entity", "Castle"},
        {"Load", "gate", "Object", "Gate"},  {"Load", "gate", "Transform", "null"},
        {"Load", "tower", "Entity", "null"}, {"LoadAll", "", "Entity", "[Castle;Gate;]"},
        {"LoadAll", "", "Transform", "[]"},  {"mainAsset", "", "", "Gate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(self, c.operation, c.name, c.typeName), c.expected)
            << c.operation << " " << c.name << " " << c.typeName;
    }
}

TEST_F(ContentBundleBindingsTest, NullTypesAndDeadBundlesRaiseTheNullReferenceError) {
    ManagedObject* self = wrapperOf(bundle);
    // The type is checked before the receiver: a null type raises even for a null bundle.
    for (ManagedObject* target : {self, static_cast<ManagedObject*>(nullptr)}) {
        // The probe takes the word "none" as a null type.
        EXPECT_EQ(call(target, "Load", "castle", "none"), "!NullReferenceException");
        EXPECT_EQ(call(target, "LoadAll", "", "none"), "!NullReferenceException");
    }
    // The type name keeps its default here, so the type is valid and only the null receiver can be
    // what raises.
    for (const char* operation : {"Contains", "Load", "LoadAll", "mainAsset", "Unload"}) {
        EXPECT_EQ(call(nullptr, operation, "castle"), "!NullReferenceException") << operation;
    }
}

TEST_F(ContentBundleBindingsTest, UnloadingTakesTheBundleAwayFromScripts) {
    ManagedObject* self = wrapperOf(bundle);
    // Read beforehand, because the bundle pointer must not be used once the script has unloaded
    // it.
    const int32_t bundleId = bundle->getInstanceId();
    EXPECT_EQ(call(self, "Unload", "all"), "done");
    EXPECT_EQ(ObjectReference::resolve(bundleId), nullptr);
    // The wrapper outlives the bundle, and a call through it raises just as a call on null does.
    EXPECT_EQ(call(self, "Contains", "castle"), "!NullReferenceException");
}

TEST_F(ContentBundleBindingsTest, NullEmptyAndDamagedDataLoadNoBundle) {
    const char garbage[] = "neither header nor archive, just words";
    struct Case {
        const char* what;
        const void* bytes;
        int32_t length;
        const char* how;
        const char* expected;
        bool reported;
    };
    // The empty rows pass a real pointer with length 0 to get an empty array, not a null one. At
    // once, null and empty data both give null without a report. In the background, null data
    // gives no load object at all, while empty data gives a load that ends without a bundle and is
    // reported.
    const Case cases[] = {
        {"null array now", nullptr, 0, "now", "null", false},
        {"empty array now", garbage, 0, "now", "null", false},
        {"damaged data now", garbage, static_cast<int32_t>(sizeof(garbage)), "now", "null", true},
        {"null array later", nullptr, 0, "later", "no load", false},
        {"empty array later", garbage, 0, "later", "load:null", true},
        {"damaged data later", garbage, static_cast<int32_t>(sizeof(garbage)), "later", "load:null", true},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row keeps a report of one case from counting for the next.
        ScriptingTestReportCapture capture;
        EXPECT_EQ(fromMemory(c.bytes, c.length, c.how), c.expected) << c.what;
        EXPECT_EQ(!capture.reports().empty(), c.reported) << c.what;
    }
    // A background load of damaged data has finished at once and never gives a bundle.
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("ContentBundleBindingProbe", "BundleOfLastLoad", 0), nullptr)),
              "null");
}

TEST_F(ContentBundleBindingsTest, MissingAndShortFilesLoadNoBundle) {
    // mkstemp writes the final name into this array, so it must be writable, and it holds the
    // file's path from then on.
    char pattern[] = "/tmp/vireo-bundle-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    const char words[] = "too short for a stored archive";
    ASSERT_EQ(write(descriptor, words, sizeof(words)), static_cast<ssize_t>(sizeof(words)));
    close(descriptor);
    struct Case {
        const char* path;
        bool reported;
    };
    // A missing file gives null silently; a file that exists but holds no archive gives null with
    // a report.
    const Case cases[] = {{"no-such-folder/no-such-bundle.vcb", false}, {pattern, true}};
    for (const Case& c : cases) {
        ScriptingTestReportCapture capture;
        void* arguments[1] = {newManagedString(c.path)};
        EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                      scriptingTestMethod("ContentBundleBindingProbe", "FromFile", 1), arguments)),
                  "null")
            << c.path;
        EXPECT_EQ(!capture.reports().empty(), c.reported) << c.path;
    }
    unlink(pattern);
}

// A streamed archive whose one package holds a bundle named "stored", under the package path given.
DynamicArray<uint8_t> contentBundleBindingsTestArchive(const char* packagePath) {
    PackageReferenceMap references;
    // This bundle exists only to be serialised and ends with the function; the loaders build their
    // own from the bytes.
    ContentBundle stored(kMemLabelObject, kCreateForLoad);
    stored.setName("stored");
    PackageWriter writer(9, false);
    writer.objects.emplaceBack();
    // The package holds this one object, and its type and class entries both have to say content
    // bundle for the loader to make one.
    writer.objects.back().entry.localId = 1;
    writer.objects.back().entry.typeId = ContentBundle::kClassId;
    writer.objects.back().entry.classId = ContentBundle::kClassId;
    writer.objects.back().data = writeObjectDataWithReferences(stored, false, references);
    const DynamicArray<uint8_t> package = writer.write();
    StreamedArchiveWriter archive;
    archive.fileAlignment = kBundlePackageAlignment;
    archive.addFile(packagePath, package.data(), static_cast<uint32_t>(package.size()));
    return archive.write();
}

TEST_F(ContentBundleBindingsTest, ArchivesMountTheirStoredBundleAtOnceAndInTheBackground) {
    // Mounting an archive needs the resource database, which the fixture does not create; TearDown
    // destroys it.
    createResourceDatabase();
    const DynamicArray<uint8_t> now = contentBundleBindingsTestArchive("BundleEntry-now");
    EXPECT_EQ(fromMemory(now.data(), static_cast<int32_t>(now.size()), "now"), "stored");

    // A second package path is used because the first archive was not unloaded and is still
    // mounted in the same database.
    const DynamicArray<uint8_t> later = contentBundleBindingsTestArchive("BundleEntry-later");
    // The load object comes back before its bundle does, so the text matches that of a failed
    // load. Only the query after waitForAll tells the two apart.
    EXPECT_EQ(fromMemory(later.data(), static_cast<int32_t>(later.size()), "later"), "load:null");
    getBackgroundLoader()->waitForAll();
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("ContentBundleBindingProbe", "BundleOfLastLoad", 0), nullptr)),
              "stored");
}

} // namespace vireo
