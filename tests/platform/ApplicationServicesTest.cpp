// What scripts read and change of the application: the current scene's name after loads by index and by
// path, scene loads resolved by name, index and opened bundle scene (and refused with a report), the
// run-in-background switch resuming a paused application, and the script runtime's folder.
#include "platform/ApplicationServices.h"

#include "ShellTestWorld.h"
#include "host/HostTestSupport.h"
#include "platform/ApplicationFolders.h"
#include "platform/Startup.h"
#include "resources/BackgroundLoader.h"
#include "resources/ResourceDatabase.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace vireo {

// Runs the application services on a three-scene list whose data folder is a scratch directory.
// SetUp fills the list and writes files for two of the scenes, so that a lookup can succeed, fail
// on a missing file or fail on an unknown entry. The tests then drive the shared scene
// information, application state and resource database directly and read the outcome back through
// the service functions. No scene is actually loaded: resolving only fills a SceneToLoad.
class ApplicationServicesTest : public ShellTestWorld {
protected:
    void SetUp() override {
        ShellTestWorld::SetUp();
        setDataFolderPath(scratch.path());
        options->scenePaths.pushBack(String("Assets/Scenes/Intro.scene"));
        options->scenePaths.pushBack(String("Assets/Scenes/Arena.scene"));
        options->scenePaths.pushBack(String("Assets/Scenes/Credits.scene"));
        options->afterRead();
        // The first two scenes have data files; the third one's is missing.
        std::ofstream(scratch / options->sceneFileAt(0).c_str()) << "data";
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a test looks for it.
        std::ofstream(scratch / options->sceneFileAt(1).c_str()) << "data";
    }
    void TearDown() override {
        setDataFolderPath("");
        ShellTestWorld::TearDown();
    }

    HostTestScratch scratch;
};

TEST_F(ApplicationServicesTest, TheCurrentSceneNameFollowsLoadsByIndexAndByPath) {
    EXPECT_EQ(getSceneCount(), 3);
    EXPECT_EQ(getCurrentSceneIndex(), 0);
    EXPECT_EQ(getCurrentSceneName(), String("Intro")) << "before any load the first scene is current";
    // For a listed scene the name is derived from its path: index 2 holds
    // "Assets/Scenes/Credits.scene" and gives "Credits", without folder or extension.
    getSceneInfo().reset(2);
    EXPECT_EQ(getCurrentSceneName(), String("Credits"));
    getSceneInfo().reset(-1);
    getSceneInfo().loadedByPath = true;
    // A scene loaded by path has no list entry to derive a name from, so the stored name comes
    // back unchanged, prefix included.
    getSceneInfo().sceneName = String("BundleScene-Dungeon");
    EXPECT_EQ(getCurrentSceneIndex(), -1);
    EXPECT_EQ(getCurrentSceneName(), String("BundleScene-Dungeon"));
}

TEST_F(ApplicationServicesTest, ScenesResolveByNameAndIndexAndMissingOnesAreReported) {
    struct Case {
        const char* name;
        int32_t index;
        bool resolves;
        int32_t expectedIndex;
        const char* dependency;
    };
    // Rows with index -1 look the scene up by name; rows with an empty name use the index. Scene 0
    // depends on the start-up package, scene 1 on a shared file of its own.
    const Case cases[] = {
        {"arena", -1, true, 1, "scene1Shared"}, // names match without regard to ASCII case
        {"", 0, true, 0, kStartupDependencyPackageName},
        {"Credits", -1, false, -1, ""}, // in the list, but its data file is missing
        {"Nowhere", -1, false, -1, ""}, // unknown name
        {"", 7, false, -1, ""},         // index past the list
    };
    for (const Case& c : cases) {
        ReportCapture reports;
        SceneToLoad out;
        // 99 is not a valid index, so the failing rows prove that a refused lookup resets the
        // output to -1 instead of leaving it untouched.
        out.sceneIndex = 99;
        EXPECT_EQ(resolveSceneToLoad(c.name, c.index, out), c.resolves) << c.name << " " << c.index;
        EXPECT_EQ(out.sceneIndex, c.expectedIndex) << c.name;
        EXPECT_EQ(out.dependencyPath, String(c.dependency)) << c.name;
        if (c.resolves) {
            EXPECT_EQ(out.scenePath, options->sceneFileAt(c.expectedIndex)) << c.name;
            EXPECT_EQ(reports.count(), 0u) << c.name;
        } else {
            EXPECT_TRUE(out.scenePath.empty()) << c.name;
            EXPECT_TRUE(reports.contains("cannot be loaded")) << c.name;
        }
    }
}

TEST_F(ApplicationServicesTest, AnOpenedBundleSceneIsLoadedByItsNameBeforeTheList) {
    PackageWriter writer;
    // The object's contents do not matter, as the test only needs a package that can be opened
    // under a scene's name.
    const uint8_t bytes[4] = {};
    writer.addObject(1, Entity::kClassId, Entity::kClassId, bytes, sizeof(bytes));
    const std::string file = scratch / "bundle-scene.data";
    ASSERT_TRUE(writePackageBytesToFile(writer.write(), file.c_str()));
    ASSERT_NE(createResourceDatabase(), nullptr);
    EXPECT_FALSE(isScenePackageOpen("Arena"));
    // The package is opened under the prefixed name, while the queries use the bare "Arena"; the
    // lookup adds the prefix itself.
    ASSERT_TRUE(getResourceDatabase()->openPackageFromFile("BundleScene-Arena", file));
    EXPECT_TRUE(isScenePackageOpen("Arena"));
    EXPECT_FALSE(isScenePackageOpen(""));

    SceneToLoad out;
    ASSERT_TRUE(resolveSceneToLoad("Arena", -1, out));
    EXPECT_EQ(out.scenePath, String("BundleScene-Arena"));
    EXPECT_EQ(out.dependencyPath, String("BundleScene-Arena-shared"));
    // Arena is also entry 1 of the list, so -1 shows that the open bundle was chosen and the list
    // was not used.
    EXPECT_EQ(out.sceneIndex, -1);
    // The request is remembered as the caller wrote it, not as the resolved package name.
    EXPECT_EQ(getSceneInfo().requestedPath, String("Arena"));
    // An explicit index still reads the list.
    ASSERT_TRUE(resolveSceneToLoad("Arena", 0, out));
    // Index 0 is Intro, so the index wins over the name even though a bundle scene called Arena is
    // open.
    EXPECT_EQ(out.sceneIndex, 0);
    destroyResourceDatabase();
}

TEST_F(ApplicationServicesTest, RunningInTheBackgroundResumesAPausedApplicationAtOnce) {
    makeEntity("Listener", true);
    setApplicationState(kApplicationPaused);
    // Cleared after the pause, so that what is recorded later comes only from the background
    // switch.
    g_shellTestMessages.clear();
    setRunInBackground(false);
    EXPECT_EQ(getApplicationState(), kApplicationPaused) << "the same value changes nothing";
    setRunInBackground(true);
    EXPECT_TRUE(isRunInBackgroundEnabled());
    EXPECT_EQ(getApplicationState(), kApplicationRunning);
    // Comparing the whole list also proves that the resume is announced exactly once.
    EXPECT_EQ(g_shellTestMessages, std::vector<std::string>{"pause 0"});
    // Turning it off again does not pause.
    setRunInBackground(false);
    EXPECT_FALSE(isRunInBackgroundEnabled());
    EXPECT_EQ(getApplicationState(), kApplicationRunning);
}

TEST_F(ApplicationServicesTest, TheLoaderPriorityNeedsARunningLoaderThread) {
    EXPECT_FALSE(isLoadingInBackground());
    EXPECT_FALSE(setBackgroundLoadingPriority(kThreadPriorityHighest))
        << "the loader's thread has not started";
    // The refused request leaves no trace: the priority still reads as normal, not highest.
    EXPECT_EQ(getBackgroundLoadingPriority(), kThreadPriorityNormal);
    destroyBackgroundLoader();
}

TEST_F(ApplicationServicesTest, TheScriptRuntimeFolderIsItsFirstExistingSubfolder) {
    const std::string base = scratch / kRuntimeFolderName;
    // Without any candidate on disk the base path itself is returned, although it does not exist
    // either.
    EXPECT_EQ(findScriptRuntimeSubfolder(), String(base.c_str())) << "no folder at all";
    // mkdir creates a single level, so the base has to be made before its subfolders.
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((base + "/lib").c_str(), 0755), 0);
    EXPECT_EQ(findScriptRuntimeSubfolder(), String((base + "/lib").c_str()));
    ASSERT_EQ(::mkdir((base + "/x86_64").c_str(), 0755), 0);
    // Both subfolders exist now and the newer x86_64 wins over lib, so "first" means the fixed
    // search order and not the order of creation.
    EXPECT_EQ(findScriptRuntimeSubfolder(), String((base + "/x86_64").c_str()));
}

} // namespace vireo
