// The scene activation on the main thread: unloading the current scene (roots take their children, kept
// and persistent entities stay, scene settings managers go), objects kept across a scene change with what
// they reach, the record of the current scene, the additive scene's lightmap table, and the choice of a
// package's objects by load mode.
#include "platform/SceneActivation.h"

#include "ShellTestWorld.h"
#include "host/HostTestSupport.h"
#include "render/lighting/VisibilitySceneData.h"
#include "resources/ResourceDatabase.h"
#include "resources/SceneLoadOperation.h"
#include "serialize/PendingObjectList.h"
#include "support/PackageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

namespace {

// Results of the hooks and of the lightmap service. The lambdas that raise these counters capture
// nothing, so they count at file level, and SetUp zeroes the counters because they outlive each
// test.
int g_sceneTestUnloadedHooks = 0;
int g_sceneTestLoadedHooks = 0;
int g_sceneTestLightmapMerges = 0;

// The lightmap table of an additive scene, as a scene settings manager.
class SceneTestLightmapTable : public SceneSettingsManager {
public:
    SceneTestLightmapTable(MemoryLabel label, ObjectCreationMode mode) : SceneSettingsManager(label, mode) {}
    // The id marks the object as a lightmap table while its base class keeps it a scene settings
    // manager. The additive load modes depend on that difference: they leave out other scene
    // settings but take this one.
    int32_t getClassId() const override { return kLightmapTableClassId; }
    // Goes into the class record in SetUp, so that an object of this class can be made from the
    // class id alone.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(SceneTestLightmapTable, label, label, mode);
    }
};

} // namespace

class SceneActivationTestFixture : public ShellTestWorld {
protected:
    void SetUp() override {
        // Set before the base SetUp, which runs with these registrations in place, and replaced by
        // an empty function right after it.
        registerMoreClasses = [] {
            registerVisibilitySceneDataClass();
            // The second id names the parent class. Without SceneSettingsManager there, the table
            // would not count as scene settings and the additive cases would prove nothing about
            // the exception made for lightmaps.
            addClassRecord(kLightmapTableClassId, SceneSettingsManager::kClassId, "LightmapTable",
                           sizeof(SceneTestLightmapTable), SceneTestLightmapTable::create, false);
        };
        ShellTestWorld::SetUp();
        registerMoreClasses = [] {};
        g_sceneTestUnloadedHooks = 0;
        g_sceneTestLoadedHooks = 0;
        g_sceneTestLightmapMerges = 0;
        // The tests expect counts of exactly 1, so a hook must not be in a list twice when a scene
        // is unloaded or loaded.
        getGlobalHookLists().sceneUnloaded.add([] { ++g_sceneTestUnloadedHooks; });
        getGlobalHookLists().sceneLoaded.add([] { ++g_sceneTestLoadedHooks; });
    }
};

TEST_F(SceneActivationTestFixture, UnloadingTakesChildrenWithTheirRootsAndLeavesKeptAndPersistentEntities) {
    HostTestCapture capture;
    Entity* root = makeEntity("Root", false);
    Entity* child = makeEntity("Child", false, root);
    Entity* kept = makeEntity("Kept", false);
    Entity* stored = makeEntity("Stored", false);
    // Two independent ways to survive are tested: the flag on one entity and the persistent mark
    // on the other. The root and its child have neither.
    setDontUnloadFlag(*kept, true);
    stored->setPersistent(true);
    Object* sceneSettings = make(VisibilitySceneData::kClassId);
    // The manager sits in its slot so that the test can see both halves of its removal: the object
    // is destroyed and the slot becomes null, leaving no pointer to a dead manager.
    setManagerInTable(kManagerSlotVisibility, sceneSettings);
    // Ids are taken before the unload because the pointers of destroyed objects may not be read
    // afterwards. The two surviving entities can still be asked for theirs.
    const int32_t rootId = root->getInstanceId();
    const int32_t childId = child->getInstanceId();
    const int32_t childTransformId = child->getTransform()->getInstanceId();
    const int32_t settingsId = sceneSettings->getInstanceId();

    unloadSceneObjects();
    EXPECT_FALSE(alive(rootId));
    EXPECT_FALSE(alive(childId));
    EXPECT_FALSE(alive(childTransformId));
    EXPECT_TRUE(alive(kept->getInstanceId()));
    EXPECT_TRUE(alive(stored->getInstanceId()));
    EXPECT_FALSE(alive(settingsId));
    EXPECT_EQ(getManagerFromTable(kManagerSlotVisibility), nullptr);
    EXPECT_EQ(g_sceneTestUnloadedHooks, 1);
    EXPECT_TRUE(capture.logged("Unloaded the scene's objects in"));
    EXPECT_EQ(capture.errors(), 0) << capture.allReports();
    stored->setPersistent(false);
}

TEST_F(SceneActivationTestFixture, AKeptObjectSurvivesTheSceneChangeWithWhatItReachesAndLosesTheMark) {
    Entity* kept = makeEntity("Kept", true);
    Entity* other = makeEntity("Other", true);
    const int32_t keptTransformId = kept->getTransform()->getInstanceId();
    const int32_t otherId = other->getInstanceId();
    // One call records two objects, the entity and the transform reached from it. The null call
    // that follows adds nothing, hence the size of 2.
    keepObjectAcrossSceneLoad(kept);
    keepObjectAcrossSceneLoad(nullptr);
    EXPECT_EQ(getSceneInfo().keptObjects.size(), 2u);

    // An empty list stands for a new scene that brings no objects, so what is alive afterwards is
    // what the change left over.
    PendingObjectList pending(kMemLabelSceneIdLists);
    // The message list is compared as a whole below, so anything recorded while the entities were
    // made has to go first.
    g_shellTestMessages.clear();
    activateLoadedScene(3, String("scene2"), pending);
    EXPECT_TRUE(alive(kept->getInstanceId()));
    EXPECT_TRUE(alive(keptTransformId)) << "the kept entity's transform is reached from it";
    EXPECT_FALSE(alive(otherId));
    EXPECT_FALSE(hasDontUnloadFlag(*kept)) << "the mark lasted for this change only";
    EXPECT_FALSE(hasDontUnloadFlag(*kept->getTransform()));
    EXPECT_EQ(getSceneInfo().sceneIndex, 3);
    EXPECT_FALSE(getSceneInfo().loadedByPath);
    EXPECT_EQ(g_shellTestMessages, std::vector<std::string>{"scene 3"});
    EXPECT_EQ(g_sceneTestLoadedHooks, 1);

    // A scene loaded by path takes the requested path as its name.
    getSceneInfo().requestedPath = "Levels/Cave";
    // With index -1 the name comes from the requested path and not from the argument: the result
    // is "Levels/Cave", not "cave". The path is used up by this, so it cannot name the next scene
    // as well.
    activateLoadedScene(-1, String("cave"), pending);
    EXPECT_TRUE(getSceneInfo().loadedByPath);
    EXPECT_EQ(std::string(getSceneInfo().sceneName.c_str()), "Levels/Cave");
    EXPECT_TRUE(getSceneInfo().requestedPath.empty());
    getSceneInfo().reset(0);
    EXPECT_TRUE(getSceneInfo().keptObjects.empty());
    EXPECT_TRUE(getSceneInfo().sceneName.empty());
}

TEST_F(SceneActivationTestFixture, AnAdditiveScenesLightmapTableIsMergedAndDestroyed) {
    ShellServices services;
    services.mergeAdditiveLightmaps = [](Object* table, PendingObjectList&) {
        EXPECT_EQ(table->getClassId(), kLightmapTableClassId);
        ++g_sceneTestLightmapMerges;
    };
    setShellServices(&services);
    PendingObjectList pending(kMemLabelSceneIdLists);
    Object* table = make(kLightmapTableClassId);
    // Taken now, since the table no longer exists when the check needs its id.
    const int32_t tableId = table->getInstanceId();
    pending.add(table);
    mergeAdditiveLightmaps(pending);
    EXPECT_EQ(g_sceneTestLightmapMerges, 1);
    EXPECT_FALSE(alive(tableId));
}

TEST_F(SceneActivationTestFixture,
       AdditiveLoadsTakeNoSceneSettingsButTheLightmapsAndNoLoadTakesGlobalManagers) {
    HostTestScratch scratch;
    const std::string path = scratch / "scene.data";
    PackageWriter writer;
    // Each stored object gets the same four zero bytes; the expected choice differs by class id
    // alone.
    const uint8_t bytes[4] = {};
    struct Stored {
        int32_t localId;
        int16_t classId;
    };
    // Objects 1 and 6 are global managers and appear in no expected list. Objects 2 and 3 are
    // scene settings, 4 and 5 an entity and its transform.
    const Stored stored[] = {{1, TimeManager::kClassId}, {2, VisibilitySceneData::kClassId},
                             {3, kLightmapTableClassId}, {4, Entity::kClassId},
                             {5, Transform::kClassId},   {6, ApplicationSettings::kClassId}};
    for (const Stored& s : stored) {
        writer.addObject(s.localId, s.classId, s.classId, bytes, sizeof(bytes));
    }
    ASSERT_TRUE(writePackageBytesToFile(writer.write(), path.c_str()));
    ASSERT_NE(createResourceDatabase(), nullptr);

    struct Case {
        int32_t mode;
        std::vector<int32_t> localIds;
    };
    // Replacing and start-up loads take 2 to 5. Both additive modes drop 2, so the running scene's
    // settings stay in force, but keep 3, whose lightmaps are to be merged.
    const Case cases[] = {{kSceneLoadReplace, {2, 3, 4, 5}},
                          {kSceneLoadStartupData, {2, 3, 4, 5}},
                          {kSceneLoadAdditive, {3, 4, 5}},
                          {kSceneLoadAdditiveAsync, {3, 4, 5}}};
    for (const Case& c : cases) {
        // The comparison covers the order too: the ids must come out as they were stored.
        const DynamicArray<int32_t> out = SceneLoadOperation::collectSceneObjects(path.c_str(), c.mode);
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.end()), c.localIds) << "mode " << c.mode;
    }
    // A file that does not exist gives an empty list.
    EXPECT_TRUE(SceneLoadOperation::collectSceneObjects((scratch / "absent.data").c_str(), kSceneLoadReplace)
                    .empty());
    destroyResourceDatabase();
}

} // namespace vireo
