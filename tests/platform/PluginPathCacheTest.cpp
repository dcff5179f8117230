// The plug-in path cache: a library name becomes the path of its file in the data folder's plug-in folder
// (the architecture sub-folder when that exists) while the file exists, and stays the bare name otherwise;
// without a cache every name comes back unchanged.
#include "platform/PluginPathCache.h"

#include "platform/ApplicationFolders.h"

#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace vireo {

class PluginPathCacheTest : public testing::Test {
protected:
    void SetUp() override {
        previousDataFolder = getDataFolderPath().c_str();
        setDataFolderPath(scratch.path());
        ASSERT_TRUE(createPluginPathCache());
        makeFolder("Plugins");
    }
    void TearDown() override {
        destroyPluginPathCache();
        setDataFolderPath(previousDataFolder);
    }

    void makeFolder(const std::string& name) const {
        ASSERT_EQ(::mkdir((scratch / name).c_str(), 0755), 0) << name;
    }
    void makeFile(const std::string& name) const { std::ofstream(scratch / name) << "library"; }
    void removeFile(const std::string& name) const { ASSERT_EQ(std::remove((scratch / name).c_str()), 0); }

    HostTestScratch scratch;
    std::string previousDataFolder;
};

TEST_F(PluginPathCacheTest, AnAbsentLibraryIsTheBareNameUntilItsFileAppears) {
    const char* name = "libprobe";
    EXPECT_EQ(resolvePluginLibraryPath(name), name);
    makeFile("Plugins/libprobe.so");
    const char* path = resolvePluginLibraryPath(name);
    ASSERT_NE(path, name);
    EXPECT_EQ(std::string(path), scratch / "Plugins/libprobe.so");
    // The cached text is handed out again while the file exists.
    EXPECT_EQ(resolvePluginLibraryPath(name), path);
    // Once the file is gone the name comes back and the entry is dropped; a new file is found again.
    removeFile("Plugins/libprobe.so");
    EXPECT_EQ(resolvePluginLibraryPath(name), name);
    makeFile("Plugins/libprobe.so");
    EXPECT_EQ(std::string(resolvePluginLibraryPath(name)), scratch / "Plugins/libprobe.so");
}

TEST_F(PluginPathCacheTest, AnExistingArchitectureFolderIsChosenEvenWhenTheFileLiesOnlyBesideIt) {
    makeFolder("Plugins/x86_64");
    makeFile("Plugins/libprobe.so");
    const char* name = "libprobe";
    EXPECT_EQ(resolvePluginLibraryPath(name), name);
    makeFile("Plugins/x86_64/libprobe.so");
    EXPECT_EQ(std::string(resolvePluginLibraryPath(name)), scratch / "Plugins/x86_64/libprobe.so");
}

TEST_F(PluginPathCacheTest, WithoutACacheEveryNameComesBackUnchanged) {
    makeFile("Plugins/libprobe.so");
    destroyPluginPathCache();
    const char* name = "libprobe";
    EXPECT_EQ(resolvePluginLibraryPath(name), name);
    EXPECT_EQ(resolvePluginLibraryPath(nullptr), nullptr);
}

} // namespace vireo
