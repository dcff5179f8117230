#include "scripting/ManagedRuntimeLibrary.h"
#include "scripting/ScriptRuntime.h"

#include "ScriptingTestRuntime.h"
#include "host/HostTestSupport.h"
#include "support/HangGuards.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The runtime keeps its own allocations until the process ends. The suppression file names the same
// module; it is repeated here because the test environment does not always reach the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libmonosgen-2.0.so\n";
}

namespace vireo {
namespace {

std::vector<std::string> g_runtimeLibraryTestErrors;

void runtimeLibraryTestCollectError(const char* message) {
    g_runtimeLibraryTestErrors.emplace_back(message);
}

bool runtimeLibraryTestAllSlotsNull() {
    for (int slot = 0; slot < kManagedRuntimeEntryPointCount; ++slot) {
        if (getManagedRuntimeSlot(slot) != nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

class ManagedRuntimeLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        g_runtimeLibraryTestErrors.clear();
        setStartupErrorSink(runtimeLibraryTestCollectError);
    }
    void TearDown() override { setStartupErrorSink(nullptr); }
};

TEST_F(ManagedRuntimeLibraryTest, EntryPointNamesAreUniqueAndInSlotOrder) {
    std::set<std::string> names;
    for (int slot = 0; slot < kManagedRuntimeEntryPointCount; ++slot) {
        const ManagedRuntimeEntryPoint& entry = kManagedRuntimeEntryPoints[slot];
        EXPECT_EQ(entry.offset, static_cast<size_t>(slot) * sizeof(void*)) << entry.name;
        names.insert(entry.name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kManagedRuntimeEntryPointCount));
    // The slots that other parts of the engine call by number.
    EXPECT_STREQ(kManagedRuntimeEntryPoints[10].name, "registerInternalCall");
    EXPECT_STREQ(kManagedRuntimeEntryPoints[22].name, "invokeMethod");
    EXPECT_STREQ(kManagedRuntimeEntryPoints[31].name, "getDomain");
    EXPECT_STREQ(kManagedRuntimeEntryPoints[58].name, "stringToUtf8");
    EXPECT_STREQ(kManagedRuntimeEntryPoints[130].name, "newGcHandle");
    EXPECT_STREQ(kManagedRuntimeEntryPoints[174].name, "getCoreLibraryImage");
    EXPECT_STREQ(kManagedRuntimeEntryPoints[205].name, "freeText");
}

TEST_F(ManagedRuntimeLibraryTest, FullLibraryBindsEverySlotAndStartsTheRuntime) {
    ScriptingTestRuntime& runtime = scriptingTestRuntime();
    ASSERT_TRUE(isScriptRuntimeLibraryLoaded());
    EXPECT_TRUE(isManagedRuntimeApiBound());
    EXPECT_TRUE(g_runtimeLibraryTestErrors.empty());
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    EXPECT_NE(api.getRootDomain(), nullptr);
    EXPECT_EQ(api.getThreadDomain(), api.getRootDomain());
    EXPECT_NE(runtime.engineImage, nullptr);
    EXPECT_NE(runtime.testImage, nullptr);
    EXPECT_STREQ(api.getImageName(api.getCoreLibraryImage()), "mscorlib");

    // The start recorded the search folder in its absolute form.
    const StringVector* folders = getAbsoluteScriptSearchDirectories();
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->size(), 1u);
    EXPECT_EQ(std::string((*folders)[0].c_str()), runtime.scratchFolder + "/Managed");
}

TEST_F(ManagedRuntimeLibraryTest, RuntimeReceivesEveryProcessArgument) {
    scriptingTestRuntime();
    const StringVector arguments = readProcessArguments();
    ASSERT_GE(arguments.size(), 1u);
    ManagedObject* count = scriptingTestInvoke(scriptingTestMethod("Probe", "ArgumentCount", 0), nullptr);
    EXPECT_EQ(scriptingTestUnboxInt(count), static_cast<int32_t>(arguments.size()));
    int32_t index = 0;
    void* indexArgument[1] = {&index};
    ManagedObject* first = scriptingTestInvoke(scriptingTestMethod("Probe", "Argument", 1), indexArgument);
    EXPECT_EQ(scriptingTestText(first), std::string(arguments[0].c_str()));
}

TEST_F(ManagedRuntimeLibraryTest, LibraryLackingTwoEntryPointsGivesTwoErrorsAndIsReleased) {
    // A runtime bound earlier in this process is released first (the library stays resident).
    unloadScriptRuntimeLibrary();
    g_runtimeLibraryTestErrors.clear();
    const String library((scriptingTestManagedFolder() + "/libvireo_managed_short.so").c_str());
    StringVector searchPaths;
    searchPaths.pushBack(String("/nonexistent"));
    EXPECT_FALSE(loadScriptRuntimeLibrary(searchPaths, String("/nonexistent"), library, nullptr, 0));
    ASSERT_EQ(g_runtimeLibraryTestErrors.size(), 2u);
    EXPECT_NE(g_runtimeLibraryTestErrors[0].find("vireo_managed_getStringChars"), std::string::npos)
        << g_runtimeLibraryTestErrors[0];
    EXPECT_NE(g_runtimeLibraryTestErrors[1].find("vireo_managed_getImageClassByIndex"), std::string::npos)
        << g_runtimeLibraryTestErrors[1];
    EXPECT_FALSE(isScriptRuntimeLibraryLoaded());
    EXPECT_TRUE(runtimeLibraryTestAllSlotsNull());
}

TEST_F(ManagedRuntimeLibraryTest, MissingLibraryGivesOneErrorNamingThePath) {
    unloadScriptRuntimeLibrary();
    g_runtimeLibraryTestErrors.clear();
    const String library("/nonexistent/libvireo_managed.so");
    EXPECT_FALSE(loadScriptRuntimeLibrary(StringVector(), String(), library, nullptr, 0));
    ASSERT_EQ(g_runtimeLibraryTestErrors.size(), 1u);
    EXPECT_NE(g_runtimeLibraryTestErrors[0].find("/nonexistent/libvireo_managed.so"), std::string::npos);
    EXPECT_FALSE(isScriptRuntimeLibraryLoaded());
    EXPECT_TRUE(runtimeLibraryTestAllSlotsNull());
}

// The loader is never handed what is not a library file: a named pipe in its place would hold it for ever.
// The load runs in a child process with a bound, so that a wait fails the test instead of hanging it.
TEST_F(ManagedRuntimeLibraryTest, APipeAFolderOrADeviceInPlaceOfTheLibraryGivesOneErrorAtOnce) {
    unloadScriptRuntimeLibrary();
    HostTestScratch scratch;
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"named pipe", scratch / "pipe.so", "it is a named pipe, not a regular file"},
        {"folder", scratch / "folder.so", "it is a folder, not a file"},
        {"device", "/dev/zero", "it is a device, not a regular file"},
    };
    ASSERT_EQ(::mkfifo(cases[0].path.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(cases[1].path.c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int failures = boundedChildRun([&] {
            g_runtimeLibraryTestErrors.clear();
            const bool loaded =
                loadScriptRuntimeLibrary(StringVector(), String(), String(c.path.c_str()), nullptr, 0);
            const bool named =
                g_runtimeLibraryTestErrors.size() == 1 &&
                g_runtimeLibraryTestErrors[0].find(c.path + "': " + c.reason) != std::string::npos;
            return (loaded ? 1 : 0) + (named ? 0 : 2) + (runtimeLibraryTestAllSlotsNull() ? 0 : 4);
        });
        EXPECT_EQ(failures, 0);
    }
}

// The runtime ends the process when it reads a working folder whose path is not UTF-8: a load from such a
// folder is refused with one error naming it (its bad bytes escaped) before anything is loaded. It runs in
// a child process, so that a runtime that ends the process fails the test instead of ending it.
TEST_F(ManagedRuntimeLibraryTest, AWorkingFolderWhoseNameIsNotUtf8IsRefusedBeforeTheRuntimeStarts) {
    const std::string library = scriptingTestManagedFolder() + "/libvireo_managed.so";
    unloadScriptRuntimeLibrary();
    HostTestScratch scratch;
    const std::string folder = scratch / "caf\xE9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const int failures = boundedChildRun([&] {
        g_runtimeLibraryTestErrors.clear();
        if (::chdir(folder.c_str()) != 0) {
            return 8;
        }
        const bool loaded =
            loadScriptRuntimeLibrary(StringVector(), String(), String(library.c_str()), nullptr, 0);
        const bool named = g_runtimeLibraryTestErrors.size() == 1 &&
                           g_runtimeLibraryTestErrors[0].find("caf%E9'") != std::string::npos &&
                           g_runtimeLibraryTestErrors[0].find("UTF-8") != std::string::npos;
        return (loaded ? 1 : 0) + (named ? 0 : 2) + (runtimeLibraryTestAllSlotsNull() ? 0 : 4);
    });
    EXPECT_EQ(failures, 0);
}

TEST_F(ManagedRuntimeLibraryTest, UnloadClearsEverySlotAndABoundRuntimeBindsAgain) {
    scriptingTestRuntime();
    ASSERT_TRUE(isManagedRuntimeApiBound());
    unloadScriptRuntimeLibrary();
    EXPECT_FALSE(isScriptRuntimeLibraryLoaded());
    EXPECT_TRUE(runtimeLibraryTestAllSlotsNull());
    // The runtime keeps running: binding again answers the same root domain.
    scriptingTestRuntime();
    EXPECT_TRUE(isManagedRuntimeApiBound());
    EXPECT_NE(getManagedRuntimeApi().getRootDomain(), nullptr);
    ManagedObject* sum = nullptr;
    int32_t a = 2;
    int32_t b = 40;
    void* arguments[2] = {&a, &b};
    sum = scriptingTestInvoke(scriptingTestMethod("Thrower", "Add", 2), arguments);
    EXPECT_EQ(scriptingTestUnboxInt(sum), 42);
}

TEST_F(ManagedRuntimeLibraryTest, LoadingASecondLibraryWhileOneIsBoundIsRefused) {
    scriptingTestRuntime();
    g_runtimeLibraryTestErrors.clear();
    const String library((scriptingTestManagedFolder() + "/libvireo_managed.so").c_str());
    EXPECT_FALSE(loadScriptRuntimeLibrary(StringVector(), String(), library, nullptr, 0));
    EXPECT_EQ(g_runtimeLibraryTestErrors.size(), 1u);
    EXPECT_TRUE(isManagedRuntimeApiBound());
}

TEST(ScriptSearchPathTest, SearchPathsJoinWithBackslashes) {
    StringVector paths;
    paths.pushBack(String("/data/Managed"));
    paths.pushBack(String("relative/Scripts"));
    EXPECT_STREQ(joinSearchPaths(paths).c_str(), "\\data\\Managed;relative\\Scripts");
    EXPECT_STREQ(joinSearchPaths(StringVector()).c_str(), "");
}

} // namespace vireo
