// The disk cache as scripts reach it through the registered bindings: the current folder's limits, usage,
// expiration delay and readiness, the enabled switch, and clearing the folder.
#include "scripting/bindings/DiskCacheBindings.h"
#include "core/paths/PathUtilities.h"
#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "platform/ShellBindingTable.h"
#include "scripting/bindings/BindingFramework.h"
#include "system/FileSystem.h"

#include "../ScriptComponentTestWorld.h"
#include "support/DiskCacheScratch.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

// Each test starts with an empty cache root and no cache object, then selects its own folder.
// Results are checked twice: against fixed values, and against the native folder's answers put
// into the probe's text form.
class DiskCacheBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
        // A failed assertion ends SetUp here, before the cache root is read and deleted.
        ASSERT_FALSE(diskCacheTestScratch().empty());
        root = getCacheRootPath();
        deletePath(root.view());
        ASSERT_TRUE(createDirectoryRecursive(root.view()));
        // Drops a cache that an earlier test may have left, so the next getDiskCache call starts
        // over on the empty root.
        destroyDiskCache();
    }

    void TearDown() override {
        // The cache goes before its files, so that it is not left working on a deleted folder.
        destroyDiskCache();
        deletePath(root.view());
        ScriptComponentTestWorld::TearDown();
    }

    static std::string read() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("DiskCacheBindingProbe", "Read", 0), nullptr));
    }

    static void set(int64_t maximumBytes, int32_t delay, bool enabled) {
        // The probe sets all three values on each call, so the maximum and the delay are both
        // applied even when a case is about one of them.
        void* arguments[3] = {&maximumBytes, &delay, &enabled};
        scriptingTestInvoke(scriptingTestMethod("DiskCacheBindingProbe", "Set", 3), arguments);
    }

    // What the native cache answers, in the probe's form.
    static std::string expected() {
        // The order of the six fields has to match the probe's: free, maximum and used bytes,
        // expiration delay, enabled, ready.
        DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
        return std::to_string(folder->getFreeBytes()) + " " + std::to_string(folder->getMaximumBytes()) +
               " " + std::to_string(folder->getUsedBytes()) + " " +
               std::to_string(folder->getExpirationDelay()) + " " +
               (getDiskCache().isCachingEnabled() ? "1" : "0") + " " + (folder->isReady() ? "1" : "0");
    }

    String root;
};

TEST_F(DiskCacheBindingsTest, ScriptsReadAndSetTheCurrentFolderWithinItsLimits) {
    ASSERT_TRUE(getDiskCache().useFolder("script-folder", 5000));
    DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
    ASSERT_NE(folder, nullptr);
    // Readiness and usage are part of the compared text, so the folder has to settle before the
    // script and the native side are read one after the other.
    folder->waitUntilReady();
    EXPECT_EQ(read(), expected());
    // The ten characters are the free and the maximum bytes, which are equal while the folder is
    // empty.
    EXPECT_EQ(read().substr(0, 10), "5000 5000 ");

    struct Case {
        const char* what;
        int64_t maximum;
        int32_t delay;
        bool enabled;
        int64_t expectedMaximum;
        int32_t expectedDelay;
        bool reported;
    };
    // The rows build on each other. The first lowers the limit to 3000; 8000 is above the folder's
    // own 5000, so it is refused and 3000 stays, not 5000. A delay that is too long is cut to the
    // longest instead. The last row may go back to 5000, because the bound is the folder's own
    // limit and not the one set last.
    const Case cases[] = {
        {"lowered limit and a short delay", 3000, 600, true, 3000, 600, false},
        {"a limit above the folder's own", 8000, 600, false, 3000, 600, true},
        {"a delay past the longest", 3000, kMaxExpirationDelay + 1, true, 3000, kMaxExpirationDelay, true},
        {"a 64-bit limit back up to the folder's", 5000, 60, false, 5000, 60, false},
    };
    for (const Case& c : cases) {
        ScriptingTestReportCapture capture;
        set(c.maximum, c.delay, c.enabled);
        EXPECT_EQ(folder->getMaximumBytes(), c.expectedMaximum) << c.what;
        EXPECT_EQ(folder->getExpirationDelay(), c.expectedDelay) << c.what;
        EXPECT_EQ(getDiskCache().isCachingEnabled(), c.enabled) << c.what;
        EXPECT_EQ(!capture.reports().empty(), c.reported) << c.what;
        EXPECT_EQ(read(), expected()) << c.what;
    }
}

TEST_F(DiskCacheBindingsTest, LimitsBeyondThirtyTwoBitsReachTheScriptWhole) {
    // This is 6442450944, past the 32-bit range. Cut to 32 bits, the limit set below would arrive
    // as 2147483647.
    const int64_t large = int64_t{6} * 1024 * 1024 * 1024;
    ASSERT_TRUE(getDiskCache().useFolder("large-folder", large));
    getDiskCache().getCurrentFolder()->waitUntilReady();
    set(large - 1, 60, true);
    EXPECT_EQ(getDiskCache().getCurrentFolder()->getMaximumBytes(), large - 1);
    EXPECT_EQ(read(), expected());
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // text begins with the full number.
    EXPECT_EQ(read().rfind(std::to_string(large - 1), 0), 0u) << read();
}

TEST_F(DiskCacheBindingsTest, ClearingDeletesTheFolderAndEmptiesItsIndex) {
    ASSERT_TRUE(getDiskCache().useFolder("cleared-folder", 5000));
    DiskCacheFolder* folder = getDiskCache().getCurrentFolder();
    folder->waitUntilReady();
    const String path = folder->pathFor("", true);
    // Checked first, so that the folder's absence further down is the work of ClearAll.
    ASSERT_TRUE(isDirectory(path.view()));
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("DiskCacheBindingProbe", "ClearAll", 0), nullptr)),
              "1");
    EXPECT_FALSE(isDirectory(path.view()));
    EXPECT_TRUE(folder->copyIndex().empty());
    // The folder object outlives its directory: it stays the current one and goes on answering
    // scripts.
    EXPECT_EQ(read(), expected());
}

} // namespace vireo
