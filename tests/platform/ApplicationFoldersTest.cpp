// The game's folders: the data sub-folder, and the per-user folders named after company and product (an
// empty name leaves no empty path element).
#include "platform/ApplicationFolders.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "platform/PlatformServices.h"
#include "platform/RegistrySettings.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/SettingsServices.h"
#include "system/FileSystem.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vireo {

// Checks the folder functions against a temporary directory instead of the user's real folders.
// SetUp points XDG_DATA_HOME below that directory and puts a settings object with known names in
// the manager table; each test then calls the path functions and compares their results with that
// base or with a data folder it sets itself. The environment, the manager slot and the data folder
// path are shared by the whole process, so TearDown restores or clears them for the tests that
// follow.
class ApplicationFoldersTestWorld : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vireo-folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOldData = old != nullptr;
        // The old value is copied because the setenv below may invalidate the pointer from getenv.
        // The separate flag tells an unset variable from an empty one.
        oldData = old != nullptr ? old : "";
        setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
        settings = static_cast<ApplicationSettings*>(
            createApplicationSettingsObject(kMemLabelObject, kCreateRegistered));
        settings->companyName = "Acme Games";
        settings->productName = "Space:Run";
        setManagerInTable(kManagerSlotApplicationSettings, settings);
    }
    void TearDown() override {
        // The slot is emptied before the object is deleted, so the table never holds a dangling
        // pointer.
        setManagerInTable(kManagerSlotApplicationSettings, nullptr);
        deleteObjectWithoutUnregister(settings);
        if (hadOldData) {
            setenv("XDG_DATA_HOME", oldData.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        deleteDirectoryTree(scratch);
        setDataFolderPath("");
    }

    std::string scratch;
    std::string oldData;
    bool hadOldData = false;
    ApplicationSettings* settings = nullptr;
};

TEST_F(ApplicationFoldersTestWorld, PersistentDataFolderIsMadeUnderTheUserDataFolder) {
    const String path = getPersistentDataPath();
    ASSERT_FALSE(path.empty());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(path.c_str()).rfind(scratch + "/data/", 0), 0u) << path.c_str();
    EXPECT_TRUE(isDirectory(std::string_view(path.c_str(), path.size())));
    EXPECT_EQ(std::string(getCompanyProductSubpath(false).c_str()).find(':'), std::string::npos);
    // Asking again gives the same folder.
    EXPECT_EQ(getPersistentDataPath(), path);
}

TEST_F(ApplicationFoldersTestWorld, AnEmptyCompanyOrProductNameLeavesNoEmptyPathElement) {
    struct Case {
        const char* company;
        const char* product;
        const char* expectedBelowBase;
    };
    // The colon in the product name comes out as an underscore. With both names empty the result
    // is the base folder itself, without a trailing slash.
    const Case cases[] = {
        {"", "Space:Run", "/Space_Run"},
        {"Acme Games", "", "/Acme Games"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.company) + " / " + c.product);
        settings->companyName = c.company;
        settings->productName = c.product;
        const std::string path = getPersistentDataPath().c_str();
        EXPECT_EQ(path, scratch + "/data" + c.expectedBelowBase);
        EXPECT_EQ(path.find("//"), std::string::npos);
    }
}

TEST_F(ApplicationFoldersTestWorld, AnExistingLegacyFolderIsPreferred) {
    // The legacy folder has to exist before the first query, because its presence on disk is what
    // makes the query choose it.
    const String legacy = String((scratch + "/data/").c_str()) + getCompanyProductSubpath(true);
    ASSERT_TRUE(createDirectoryWithParents(std::string_view(legacy.c_str(), legacy.size())));
    EXPECT_EQ(getPersistentDataPath(), legacy);
}

TEST_F(ApplicationFoldersTestWorld, DataSubfolderAndScriptFolderFollowTheDataFolder) {
    setDataFolderPath("/games/demo_content");
    EXPECT_EQ(getDataFolderForScripts(), String("/games/demo_content"));
    EXPECT_EQ(getDataSubfolderPath(), String("/games/demo_content/bundled_content"));
}

TEST_F(ApplicationFoldersTestWorld, SettingsServicesReachTheRegistryThroughTheProductKey) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    installPlatformSettingsServices();
    EXPECT_TRUE(setSettingInt("Quality", 4));
    // The fallback of -1 differs from the stored 4, so a failed read cannot pass for a stored
    // value.
    EXPECT_EQ(getSettingInt("Quality", -1), 4);
    // The store and the names source outlast this test unless they are cleared here, while the
    // settings object they were used with is deleted in TearDown.
    setQualitySettingsStore(nullptr, nullptr);
    setSettingsProductNamesSource(nullptr);
    if (old != nullptr) {
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace vireo
