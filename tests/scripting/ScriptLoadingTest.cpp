// Script components of a scene read on the loader's worker: the worker binds each component to the class of
// its script asset, which the scene's dependency package brought in and the main thread woke just before.
// The asset's awake is made slow here (an injected delay), so that a worker going on before that awake has
// returned would read the scene in the middle of it; every component must be bound to its class all the
// same, load after load.
#include "ScriptComponentTestWorld.h"

#include "core/time/Clock.h"
#include "resources/BackgroundLoader.h"
#include "resources/LoaderServices.h"
#include "resources/ResourceDatabase.h"
#include "resources/SceneLoadOperation.h"
#include "scripting/TextAsset.h"
#include "serialize/PendingObjectList.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "world/entities/NamedAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vireo {

namespace {

constexpr double kScriptLoadingTestAwakeDelaySeconds = 0.05;
constexpr int kScriptLoadingTestRounds = 3;

int g_scriptLoadingTestMissingReports = 0;

// A script asset whose awake takes long before it looks its class up.
class ScriptLoadingTestSlowAsset : public ScriptAsset {
public:
    using ScriptAsset::ScriptAsset;
    void awake(int32_t mode) override {
        sleepSeconds(kScriptLoadingTestAwakeDelaySeconds);
        ScriptAsset::awake(mode);
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ScriptLoadingTestSlowAsset, label, label, mode);
    }
};

void scriptLoadingTestRegisterSlowAssets() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(TextAsset::kClassId, NamedAsset::kClassId, TextAsset::kClassName,
                   static_cast<int32_t>(sizeof(TextAsset)), createTextAssetObject, false);
    addClassRecord(ScriptAsset::kClassId, TextAsset::kClassId, ScriptAsset::kClassName,
                   static_cast<int32_t>(sizeof(ScriptLoadingTestSlowAsset)),
                   ScriptLoadingTestSlowAsset::create, false);
}

void scriptLoadingTestCountReports(const String& fullText, const char*, const char*, int, DiagnosticFlags,
                                   int32_t, int32_t) {
    if (std::string(fullText.c_str()).find("The script class cannot be found") != std::string::npos) {
        ++g_scriptLoadingTestMissingReports;
    }
}

// Stands in for the shell's scene activation.
void scriptLoadingTestActivate(int32_t, const String&, PendingObjectList& pending) {
    pending.registerAll();
    getResourceDatabase()->awakePendingList(pending);
}

void* scriptLoadingTestRootDomain() {
    return getManagedRuntimeApi().getRootDomain();
}

void scriptLoadingTestAttach(void* domain) {
    attachRuntimeThread(static_cast<ManagedDomain*>(domain));
}

void scriptLoadingTestDetach() {
    if (ManagedThread* thread = getManagedRuntimeApi().getCurrentThread()) {
        detachRuntimeThread(thread);
    }
}

} // namespace

class ScriptLoadingTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = scriptLoadingTestRegisterSlowAssets;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        if (HasFatalFailure()) {
            return;
        }
        createResourceDatabase();
        BackgroundLoaderServices loader;
        setBackgroundLoaderServices(loader);
        installResourceLoaderServices();
        loader = getBackgroundLoaderServices();
        // The worker binds the components it reads, which makes managed objects: it runs attached.
        loader.getRuntimeRootDomain = scriptLoadingTestRootDomain;
        loader.attachRuntimeThread = scriptLoadingTestAttach;
        loader.detachRuntimeThread = scriptLoadingTestDetach;
        setBackgroundLoaderServices(loader);
        SceneLoadServices scene;
        scene.activateLoadedScene = scriptLoadingTestActivate;
        setSceneLoadServices(scene);
        g_scriptLoadingTestMissingReports = 0;
        setDiagnosticPostReportHook(scriptLoadingTestCountReports);
        char pattern[] = "/tmp/vireo-script-loading-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder = made;
    }

    void TearDown() override {
        destroyBackgroundLoader();
        setSceneLoadServices(SceneLoadServices{});
        setBackgroundLoaderServices(BackgroundLoaderServices{});
        setDiagnosticPostReportHook(nullptr);
        ScriptComponentTestWorld::TearDown();
        destroyResourceDatabase();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // deps-N.pkg holds the script asset of the class at local 2; scene-N.pkg an entity (local 1) with its
    // transform (2) and a script component (3) of that asset. The objects written are deleted again.
    void writePackages(int round, const char* className, std::string& dependency, std::string& scene) {
        dependency = folder + "/deps-" + std::to_string(round) + ".pkg";
        scene = folder + "/scene-" + std::to_string(round) + ".pkg";
        ScriptAsset* asset = createScriptAssetForClass(testClass(className));
        Entity* entity = makeEntity(false);
        auto* component = static_cast<ScriptComponent*>(
            produceObject(ScriptComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->setScript(ObjectReference{asset->getInstanceId()}, nullptr);
        entity->attachComponent(component);
        Object* transform = entity->getTransform();

        PackageReferenceMap references;
        references.pairs[asset->getInstanceId()] = FileReference{1, 2};
        references.pairs[entity->getInstanceId()] = FileReference{0, 1};
        references.pairs[transform->getInstanceId()] = FileReference{0, 2};
        references.pairs[component->getInstanceId()] = FileReference{0, 3};
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        setPersistentObjectProvider(&references);
        PackageWriter dependencyWriter;
        dependencyWriter.addLiveObject(2, *asset, kTransferRemapReferences);
        PackageWriter sceneWriter;
        sceneWriter.addExternal(dependency.c_str());
        sceneWriter.addLiveObject(1, *entity, kTransferRemapReferences);
        sceneWriter.addLiveObject(2, *transform, kTransferRemapReferences);
        sceneWriter.addLiveObject(3, *component, kTransferRemapReferences);
        setPersistentObjectProvider(previous);
        ASSERT_TRUE(writePackageBytesToFile(dependencyWriter.write(), dependency.c_str()));
        ASSERT_TRUE(writePackageBytesToFile(sceneWriter.write(), scene.c_str()));

        for (Object* written : {static_cast<Object*>(component), transform, static_cast<Object*>(entity),
                                static_cast<Object*>(asset)}) {
            deleteObject(written);
        }
    }

    // Runs the loader's frame step until the request is done or 60 seconds pass.
    static bool stepUntilDone(LoadRequest& request) {
        const double end = getRealtimeSeconds() + 60.0;
        while (!request.isDone()) {
            if (getRealtimeSeconds() > end) {
                return false;
            }
            getBackgroundLoader()->step();
            sleepSeconds(0.001);
        }
        getBackgroundLoader()->update(false);
        return true;
    }

    std::string folder;
};

TEST_F(ScriptLoadingTest, ComponentsReadOnTheWorkerAreBoundToTheClassOfTheAssetWokenJustBefore) {
    ManagedClass* playerClass = testClass("PlayerScript");
    ASSERT_NE(playerClass, nullptr);
    for (int round = 0; round < kScriptLoadingTestRounds; ++round) {
        SCOPED_TRACE(round);
        std::string dependency;
        std::string scene;
        writePackages(round, "PlayerScript", dependency, scene);
        ASSERT_EQ(findObjectsOfClass(ScriptComponent::kClassId, nullptr, false), 0);

        SceneLoadOperation* operation =
            queueSceneLoad(scene, dependency, round, SceneLoadOperation::kModeReplace, false);
        ASSERT_NE(operation, nullptr);
        ASSERT_TRUE(stepUntilDone(*operation));

        DynamicArray<Object*> components;
        findObjectsOfClass(ScriptComponent::kClassId, &components, false);
        ASSERT_EQ(components.size(), 1u);
        auto* component = static_cast<ScriptComponent*>(components[0]);
        EXPECT_EQ(component->scriptClass(), playerClass);
        EXPECT_EQ(component->scriptType(), kScriptTypeBehaviour);
        EXPECT_TRUE(component->isInstanceBound());
        auto* asset = static_cast<ScriptAsset*>(component->script.resolve());
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->classRecord(), component->getClassRecord()) << "one shared record per class";
        EXPECT_EQ(g_scriptLoadingTestMissingReports, 0);
        // The next round loads its own packages: this round's scene goes.
        destroyObject(component);
    }
}

} // namespace vireo
