// The script manager: the two-phase assembly reload, its results and its log lines, class look-up by
// assembly name, the runtime's path and native-library callbacks, objects for engine class ids, and the
// stored form.
#include "scripting/ScriptManager.h"

#include "core/log/Log.h"
#include "resources/SettingsTestSupport.h"
#include "scripting/ScriptWrappers.h"
#include "serialize/StringTransfers.h"
#include "support/HangGuards.h"

#include "ScriptManagerTestWorld.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// The log lines written while a recording stands (through the log hook, which sees every line).
std::vector<std::string> g_scriptManagerTestLogLines;

// The argument list is valid just for the length of this call, so the text is formatted at once
// and stored as a string. A line longer than 2047 characters is cut to fit the buffer.
bool scriptManagerTestLogHook(int, const char* format, va_list arguments) {
    char line[2048];
    std::vsnprintf(line, sizeof(line), format, arguments);
    g_scriptManagerTestLogLines.emplace_back(line);
    return true;
}

// Empties the shared list and installs the hook on construction. The destructor sets the hook to
// null instead of putting back an earlier one, so two recordings must not overlap. The lines stay
// in the list after the recording ends, until the next one clears them.
struct ScriptManagerTestLogRecording {
    ScriptManagerTestLogRecording() {
        g_scriptManagerTestLogLines.clear();
        setLogHook(scriptManagerTestLogHook);
    }
    ~ScriptManagerTestLogRecording() { setLogHook(nullptr); }
    // A copy's destructor would remove the hook while the first recording still stands.
    ScriptManagerTestLogRecording(const ScriptManagerTestLogRecording&) = delete;
    ScriptManagerTestLogRecording& operator=(const ScriptManagerTestLogRecording&) = delete;

    // Compares whole lines, so the text looked for must include the closing newline.
    static bool hasLine(const std::string& line) {
        for (const std::string& logged : g_scriptManagerTestLogLines) {
            if (logged == line) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

class ScriptManagerTestFixture : public testing::Test {
protected:
    // Built anew for each test. Its name list starts as the engine assembly at 0, an empty
    // reserved entry at 1 and the test scripts at 2, and nothing is loaded until a test calls
    // reload(), so a test can change the names first.
    ScriptManagerTestWorld world;

    std::string managedPath(const char* name) const {
        return world.runtime->scratchFolder + "/Managed/" + name;
    }
    // Managed code keeps this count in the runtime that the tests share, so a test compares it
    // with a value taken earlier and not with a fixed number.
    static int32_t startCount() {
        return scriptingTestUnboxInt(
            scriptingTestInvoke(scriptingTestMethod("EngineStartupProbe", "StartCount", 0), nullptr));
    }
};

TEST_F(ScriptManagerTestFixture, ReloadLoadsEngineAndProjectAssembliesAndRunsStartAndInitializerOnce) {
    const int32_t startsBefore = startCount();
    ScriptingTestReportCapture capture;
    ASSERT_EQ(world.reload(), kReloadSucceeded);
    // The streamed message is evaluated only when the expectation fails, and then the list has a
    // first report, so front() is never called on an empty list.
    EXPECT_TRUE(capture.reports().empty()) << capture.reports().front().text;
    // Images are indexed like assemblyNames: three names give three places, and the reserved entry
    // 1 keeps its place with a null image.
    ASSERT_EQ(world.manager->images.size(), 3u);
    EXPECT_EQ(world.manager->images[0], world.runtime->engineImage);
    EXPECT_EQ(world.manager->images[1], nullptr);
    EXPECT_EQ(world.manager->images[2], world.runtime->testImage);
    EXPECT_EQ(world.manager->engineScriptImage(), world.runtime->engineImage);
    EXPECT_EQ(world.manager->assemblyIndexOfImage(world.runtime->testImage), 2);
    // A null image must give -1 even though images[1] is null, so the look-up may not match an
    // empty place.
    EXPECT_EQ(world.manager->assemblyIndexOfImage(nullptr), -1);
    // The start method runs once per reload (the second phase does not load the engine again).
    EXPECT_EQ(startCount(), startsBefore + 1);
    // Managed code sees the data folder with backslashes and a closing separator: a scratch folder
    // "/tmp/x" is expected as "\tmp\x\".
    std::string expected = world.runtime->scratchFolder + "/";
    for (char& c : expected) {
        if (c == '/') {
            c = '\\';
        }
    }
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("EngineStartupProbe", "DataFolder", 0), nullptr)),
              expected);
    EXPECT_NE(world.manager->commonClasses().scriptComponentClass, nullptr);
    EXPECT_NE(world.manager->eventClasses().enumeratorClass, nullptr);
    EXPECT_NE(world.manager->eventClasses().floatArrayClass, nullptr);

    // A second reload starts from scratch and gives the same result.
    ASSERT_EQ(world.reload(), kReloadSucceeded);
    // One more start than after the first reload, so repeated reloads neither skip the start
    // method nor run it twice.
    EXPECT_EQ(startCount(), startsBefore + 2);
}

TEST_F(ScriptManagerTestFixture, ReloadReleasesScriptComponentsAndDropsEveryWrapper) {
    ASSERT_EQ(world.reload(), kReloadSucceeded);
    // The entity is given a wrapper so that the reload has one to drop; the entity itself must
    // live on, as its pointer is used afterwards.
    Object* entity = produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered);
    ASSERT_NE(getOrCreateScriptWrapper(entity), nullptr);
    // The release function the world installs just records the id and destroys nothing, so this
    // component is still there when the second phase looks for leftovers.
    Object* component = produceObject(kScriptComponentClassId, 0, kMemLabelObject, kCreateRegistered);
    ScriptingTestReportCapture capture;
    EXPECT_EQ(world.reload(), kReloadSucceeded);
    EXPECT_EQ(entity->getScriptWrapper(), nullptr);
    // Comparing with a one-element list checks three things at once: the component was released,
    // it was released once, and the entity was not passed to the release function.
    EXPECT_EQ(scriptManagerTestReleased(), std::vector<int32_t>{component->getInstanceId()});
    // A script component that outlived its release is reported by the second phase.
    EXPECT_EQ(scriptManagerTestCountReports(capture, kDiagnosticError, "Script components exist"), 1);
}

TEST_F(ScriptManagerTestFixture, BrokenProjectAssemblyGivesResultOneAndTheOthersStillLoad) {
    {
        // The inner scope closes the stream, so the bytes are in the file before the reload opens
        // it.
        std::ofstream broken(managedPath("Broken.dll"), std::ios::binary);
        broken << "not an assembly";
    }
    // The list becomes engine, empty, Broken.dll, test scripts, NotThere.dll, at places 0 to 4.
    // The broken entry comes before a good one to show that loading goes on after a failure.
    world.manager->assemblyNames[2] = "Broken.dll";
    world.manager->assemblyNames.pushBack(String(kScriptingTestAssemblyName));
    world.manager->assemblyNames.pushBack(String("NotThere.dll"));
    ScriptingTestReportCapture capture;
    EXPECT_EQ(world.reload(), kReloadProjectAssemblyFailed);
    // Removed before the ASSERT below, which would leave the test early and keep the file in the
    // scratch folder that other tests use.
    std::filesystem::remove(managedPath("Broken.dll"));
    // The helper compares the flags for equality, so a report with further flags set would not be
    // counted.
    EXPECT_EQ(scriptManagerTestCountReports(capture, 0x44, "Managed/Broken.dll"), 1);
    // An absent file is not tried at all, so the images end at the last assembly tried.
    ASSERT_EQ(world.manager->images.size(), 4u);
    // Broken.dll was tried and keeps a null place, so the test scripts stay at 3, the index of
    // their name. NotThere.dll at 4 gets no place, which is why the size is 4 and not 5.
    EXPECT_EQ(world.manager->images[2], nullptr);
    EXPECT_EQ(world.manager->images[3], world.runtime->testImage);
    // A failed project assembly does not stop the engine's common classes from being looked up.
    EXPECT_NE(world.manager->commonClasses().scriptComponentClass, nullptr);
}

TEST_F(ScriptManagerTestFixture, AssemblyLoadLinesNameThePathsFromTheDataFolder) {
    {
        std::ofstream broken(managedPath("Broken.dll"), std::ios::binary);
        broken << "not an assembly";
    }
    world.manager->assemblyNames[2] = "Broken.dll";
    world.manager->assemblyNames.pushBack(String(kScriptingTestAssemblyName));
    // The absolute, normalized form of the scratch folder is what a full path in a log line would
    // contain; the loop below searches for it.
    const std::string folder =
        std::filesystem::absolute(world.runtime->scratchFolder).lexically_normal().string();
    ScriptingTestReportCapture capture;
    {
        // The hook is removed at the end of this block, so the list holds nothing but lines from
        // this reload.
        ScriptManagerTestLogRecording recording;
        EXPECT_EQ(world.reload(), kReloadProjectAssemblyFailed);
        EXPECT_TRUE(recording.hasLine(std::string("Loading the script assembly Managed/") +
                                      kEngineScriptAssemblyName + "\n"));
        EXPECT_TRUE(recording.hasLine(std::string("Loading the script assembly Managed/") +
                                      kScriptingTestAssemblyName + "\n"));
        EXPECT_TRUE(recording.hasLine("The script assembly image Managed/Broken.dll could not be opened\n"));
        // Covers each line logged during the reload, not just the three above: none may hold a
        // backslash or the full folder, so paths must be written relative to the data folder and
        // with forward slashes.
        for (const std::string& line : g_scriptManagerTestLogLines) {
            EXPECT_EQ(line.find('\\'), std::string::npos) << line;
            EXPECT_EQ(line.find(folder), std::string::npos) << line;
        }
    }
    // The checks above are all EXPECTs, which do not leave the test, so this removal is reached
    // even when one fails.
    std::filesystem::remove(managedPath("Broken.dll"));
}

TEST_F(ScriptManagerTestFixture, MissingEngineAssemblyGivesResultTwoAndLeavesTheTablesEmpty) {
    // Entry 0 is the engine's place, so a missing file here fails the whole reload, unlike a
    // missing project assembly further down the list.
    world.manager->assemblyNames[0] = "NoEngine.dll";
    ScriptingTestReportCapture capture;
    EXPECT_EQ(world.reload(), kReloadEngineAssemblyFailed);
    EXPECT_EQ(scriptManagerTestCountReports(capture, 0x44, "NoEngine.dll"), 1);
    // The number of places is left open: the loop passes for an empty list as well as for one of
    // null images.
    for (ManagedImage* image : world.manager->images) {
        EXPECT_EQ(image, nullptr);
    }
    EXPECT_EQ(world.manager->commonClasses().scriptComponentClass, nullptr);
    EXPECT_TRUE(world.manager->classIdTable().empty());
    // With the class id table empty, asking for an object must give null and not index into the
    // table.
    EXPECT_EQ(newManagedObjectFromClassRuntimeRecord(Entity::kClassId), nullptr);
}

TEST_F(ScriptManagerTestFixture, ReservedEntryIsNeverLoadedWhateverItsName) {
    // A name that can be loaded is put in the reserved entry, which shows that the entry is
    // skipped for its index and not for being empty.
    world.manager->assemblyNames[1] = kScriptingTestAssemblyName;
    ASSERT_EQ(world.reload(), kReloadSucceeded);
    EXPECT_EQ(world.manager->images[1], nullptr);
    // One flag per entry of the name list, true where the entry is to be loaded.
    DynamicArray<bool> bits;
    world.manager->findAssembliesToLoad(bits);
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);
    EXPECT_TRUE(bits[2]);
}

TEST_F(ScriptManagerTestFixture, FindClassResolvesCoreLibraryNameListAndAlreadyLoadedAssemblies) {
    // The list now has five entries, with the core library's name at 3 and Unloaded.dll at 4;
    // neither has an image after the reload.
    world.manager->assemblyNames.pushBack(String(kCoreLibraryAssemblyName));
    world.manager->assemblyNames.pushBack(String("Unloaded.dll"));
    ASSERT_EQ(world.reload(), kReloadSucceeded);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // The expected class is taken straight from the runtime, so the look-ups below are checked
    // against a result that does not pass through the manager.
    ManagedClass* coreObject = api.findClassInImage(api.getCoreLibraryImage(), "System", "Object");
    ScriptManager& manager = *world.manager;
    // The core library's name wins even though the name list holds it too (its entry has no image).
    EXPECT_EQ(manager.findClass("Object", "System", kCoreLibraryAssemblyName), coreObject);
    EXPECT_EQ(manager.findClass("PlayerScript", kScriptingTestNamespace, kScriptingTestAssemblyName),
              scriptingTestClass("PlayerScript"));
    EXPECT_EQ(manager.findClass("Missing", kScriptingTestNamespace, kScriptingTestAssemblyName), nullptr);
    // An entry of the list without an image gives nothing, even when the runtime has such an assembly.
    EXPECT_EQ(manager.findClass("Object", "System", "Unloaded.dll"), nullptr);
    // A name outside the list is looked up among the loaded assemblies, without its extension.
    EXPECT_EQ(manager.findClass("Object", "System", "mscorlib"), coreObject);
    // Renaming the entry after loading takes the test assembly's name out of the list. The look-up
    // must then fall back to the assemblies the runtime has loaded and find the same class.
    manager.assemblyNames[2] = "Renamed.dll";
    EXPECT_EQ(manager.findClass("PlayerScript", kScriptingTestNamespace, kScriptingTestAssemblyName),
              scriptingTestClass("PlayerScript"));
    // Neither in the list nor loaded, so both ways of looking it up end in null.
    EXPECT_EQ(manager.findClass("Object", "System", "NeverLoaded.dll"), nullptr);

    ScriptingTestReportCapture capture;
    // The second argument decides what a missing class does: with true the result is a silent
    // null, with false it is null and one error naming the class.
    EXPECT_EQ(manager.findEngineNamespaceClass("Transform", false), scriptingEngineClass("Transform"));
    EXPECT_EQ(manager.findEngineNamespaceClass("NoSuchClass", true), nullptr);
    EXPECT_TRUE(capture.reports().empty());
    EXPECT_EQ(manager.findEngineNamespaceClass("NoSuchClass", false), nullptr);
    EXPECT_EQ(scriptManagerTestCountReports(capture, kDiagnosticError, "NoSuchClass"), 1);
}

TEST_F(ScriptManagerTestFixture, AssemblyPathsAreAllowedOnlyInsideASearchFolderItself) {
    const std::string managed = world.runtime->scratchFolder + "/Managed";
    // The same allowed path with every slash turned round, to check that both separators are
    // understood.
    std::string backslashed = managed + "/Script.dll";
    for (char& c : backslashed) {
        if (c == '/') {
            c = '\\';
        }
    }
    struct Case {
        std::string path;
        bool allowed;
    };
    // The file's own folder must be a search folder. A folder below it ("sub") and the one above
    // it are refused, a "." step changes nothing, and an empty path is refused.
    const Case cases[] = {
        {managed + "/Script.dll", true},
        {backslashed, true},
        {"Managed/Script.dll", true}, // relative to the working folder, the scratch folder
        {managed + "/./Script.dll", true},
        {managed + "/sub/Script.dll", false},
        {world.runtime->scratchFolder + "/Script.dll", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isAssemblyPathAllowed(c.path.c_str()), c.allowed);
    }
}

TEST_F(ScriptManagerTestFixture, NativeLibrariesLoadFromTheLibraryFolderAndAbsoluteNamesAreLeftToTheRuntime) {
    char* error = nullptr;
    // Three ways a name counts as absolute: a leading slash, a leading backslash and a drive
    // letter with a colon. Each gives null even if such a library exists, which leaves the name to
    // the runtime.
    for (const char* name : {"/usr/lib/libm.so.6", "\\lib.so", "C:lib.so"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openDynamicLibraryForRuntime(name, 0, &error, nullptr), nullptr);
    }
    // The fixture's world is built without a library folder, so a bare name is looked for in the
    // runtime's managed folder, where this library lies.
    void* library = openDynamicLibraryForRuntime("libvireo_managed.so", 0, &error, nullptr);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(findLibrarySymbolForRuntime(library, "vireo_managed_getDomain", &error, nullptr), nullptr);
    EXPECT_EQ(findLibrarySymbolForRuntime(library, "no_such_symbol", &error, nullptr), nullptr);
    EXPECT_EQ(closeDynamicLibraryForRuntime(library, nullptr), nullptr);
    EXPECT_EQ(openDynamicLibraryForRuntime("libno-such-library.so", 0, &error, nullptr), nullptr);
}

// A named pipe or a folder in a native library's place is refused with one error naming it, before the
// dynamic loader could wait on it; a missing library stays a plain failure of the loader, without an error.
TEST(ScriptManagerPluginFolderTest, NativeLibrariesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array, and
    // the path is taken from it only after the call.
    char folderTemplate[] = "/tmp/vireo-plugins-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    // Opening a pipe for reading blocks while nobody has it open for writing, so a loader that got
    // this file could hang the test.
    ASSERT_EQ(::mkfifo((folder / "libpipe.so").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "libfolder.so");
    {
        // The world lives in an inner block so that it is gone before its library folder is
        // deleted.
        ScriptManagerTestWorld world(nullptr, folder.string());
        struct Case {
            const char* name;
            const char* problem; // the end of the one error, or null for none
        };
        const Case cases[] = {
            {"libpipe.so", "it is a named pipe, not a regular file"},
            {"libfolder.so", "it is a folder"},
            {"libmissing.so", nullptr},
        };
        // Set up before the first open and asked after the last one, so it covers the whole loop;
        // finish() must give false.
        NamedPipeWatch watch((folder / "libpipe.so").string());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new capture for each case keeps the count of one report from including those of
            // the cases before.
            ScriptingTestReportCapture capture;
            char* error = nullptr;
            EXPECT_EQ(openDynamicLibraryForRuntime(c.name, 0, &error, nullptr), nullptr);
            // The missing library must leave no report, and the checks below need one to look at,
            // so the case ends here.
            if (c.problem == nullptr) {
                EXPECT_TRUE(capture.reports().empty());
                continue;
            }
            ASSERT_EQ(capture.reports().size(), 1u);
            const std::string& text = capture.reports()[0].text;
            // Tests the error bits by mask, so the report may carry other flags too.
            EXPECT_EQ(capture.reports()[0].flags & kDiagnosticError, kDiagnosticError) << text;
            EXPECT_NE(text.find((folder / c.name).string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.problem), std::string::npos) << text;
        }
        EXPECT_FALSE(watch.finish()) << "the dynamic loader waited on the named pipe";
    }
    std::filesystem::remove_all(folder);
}

// A script's native library name may not climb out of the game's library folder, even to a library that is
// there to be loaded; a ".." inside a file name is no folder step.
TEST(ScriptManagerPluginFolderTest, NativeLibraryNamesThatLeaveTheLibraryFolderAreRefused) {
    char folderTemplate[] = "/tmp/vireo-plugins-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    // "sub" really exists, so the names that pass through it lead to a real file and are not
    // refused merely because a folder is missing.
    std::filesystem::create_directories(folder / "Plugins" / "sub");
    const std::filesystem::path managed = scriptingTestManagedFolder() + "/libvireo_managed.so";
    // A library that can be loaded lies just outside the library folder, so a refusal must come
    // from the name and not from a missing or damaged file.
    std::filesystem::copy_file(managed, folder / "liboutside.so");
    std::filesystem::copy_file(managed, folder / "Plugins" / "lib..inside.so");
    {
        ScriptManagerTestWorld world(nullptr, (folder / "Plugins").string());
        // Each name ends at the same outside file: "sub/../../liboutside.so" goes into sub, back
        // to Plugins and then one step above it. The last name does the same with backslashes.
        for (const char* name :
             {"../liboutside.so", "sub/../../liboutside.so", "sub\\..\\..\\liboutside.so"}) {
            SCOPED_TRACE(name);
            ScriptingTestReportCapture capture;
            char* error = nullptr;
            EXPECT_EQ(openDynamicLibraryForRuntime(name, 0, &error, nullptr), nullptr);
            ASSERT_EQ(capture.reports().size(), 1u);
            EXPECT_NE(capture.reports()[0].text.find("its name leaves the library folder"), std::string::npos)
                << capture.reports()[0].text;
        }
        char* error = nullptr;
        // The dots here are part of a file name between other characters, so a plain search for
        // ".." would wrongly refuse it.
        void* library = openDynamicLibraryForRuntime("lib..inside.so", 0, &error, nullptr);
        EXPECT_NE(library, nullptr);
        closeDynamicLibraryForRuntime(library, nullptr);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(ScriptManagerTestFixture, ObjectsForEngineClassIdsComeFromTheMappedClassUntilRecordsAreReleased) {
    ASSERT_EQ(world.reload(), kReloadSucceeded);
    ManagedObject* object = newManagedObjectFromClassRuntimeRecord(Transform::kClassId);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(managedObjectClass(object), scriptingEngineClass("Transform"));
    // Ids below zero and beyond the number of classes must give null and not read outside the
    // table.
    EXPECT_EQ(newManagedObjectFromClassRuntimeRecord(-1), nullptr);
    EXPECT_EQ(newManagedObjectFromClassRuntimeRecord(kClassIdCount + 5), nullptr);
    // After the release, the same call that gave an object at the start of the test gives null.
    EXPECT_TRUE(world.manager->releaseClassRuntimeRecords());
    EXPECT_EQ(newManagedObjectFromClassRuntimeRecord(Transform::kClassId), nullptr);
}

TEST_F(ScriptManagerTestFixture, StoredFormIsTheAssetReferencesThenTheNameListInEveryKind) {
    ScriptManager& manager = *world.manager;
    // Given out of order on purpose: the set is stored ascending, as 10, 20, 30.
    manager.scriptAssets = {30, 10, 20};
    const SettingsTestBytes bytes = settingsTestWrite(manager);
    // Count, three (id, 0) pairs ascending, then the names: "VireoEngine.dll" (4 + 15 + 1), "" and
    // "VireoEngineTests.dll" (4 + 20).
    ASSERT_EQ(bytes.size(), 4u + 24u + 4u + 20u + 4u + 24u);
    // The ids lie at 4, 12 and 20, each followed by four bytes of zero. The references thus end at
    // 4 + 24 = 28, where the name count stands, and the first name's length follows at 32.
    EXPECT_EQ(settingsTestInt32At(bytes, 0), 3);
    EXPECT_EQ(settingsTestInt32At(bytes, 4), 10);
    EXPECT_EQ(settingsTestInt32At(bytes, 8), 0);
    EXPECT_EQ(settingsTestInt32At(bytes, 20), 30);
    EXPECT_EQ(settingsTestInt32At(bytes, 28), 3);
    EXPECT_EQ(settingsTestInt32At(bytes, 32), 15);

    TypeTree tree;
    settingsTestBuildTree(manager, tree, sizeof(ScriptManager));
    // Kind 0 reads the bytes as written, kind 1 reads them with the byte order swapped, and kind 2
    // goes through the type tree with the converting reader. The three must give the same object.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ScriptManager* copy = static_cast<ScriptManager*>(
            produceObject(ScriptManager::kClassId, 0, kMemLabelScripting, kCreateRegistered));
        // A value that is not in the stored data, to show that reading replaces the set and does
        // not add to it.
        copy->scriptAssets = {99};
        if (kind == 0) {
            settingsTestRead(*copy, bytes, false);
        } else if (kind == 1) {
            settingsTestRead(*copy, settingsTestSwapped(tree, bytes), true);
        } else {
            settingsTestConvertingRead(*copy, tree, bytes, false);
        }
        EXPECT_EQ(copy->scriptAssets, (ScriptAssetIdSet{10, 20, 30}));
        ASSERT_EQ(copy->assemblyNames.size(), 3u);
        EXPECT_EQ(copy->assemblyNames[2], kScriptingTestAssemblyName);
        EXPECT_TRUE(copy->assemblyNames[1].empty());
        destroyObject(copy);
    }
}

TEST_F(ScriptManagerTestFixture, TruncatedOrOversizedStoredDataReadsWithoutACrash) {
    ScriptManager& manager = *world.manager;
    manager.scriptAssets = {10, 20};
    const SettingsTestBytes bytes = settingsTestWrite(manager);
    ScriptingTestReportCapture capture;
    // With two references the names start at 20. The lengths stop before any data, inside the
    // first count, right after it, inside the first pair, right after the references, and two
    // bytes into the first name.
    for (uint32_t length : {0u, 3u, 4u, 11u, 20u, 30u}) {
        SCOPED_TRACE(length);
        ScriptManager* copy = static_cast<ScriptManager*>(
            produceObject(ScriptManager::kClassId, 0, kMemLabelScripting, kCreateRegistered));
        // What the read returns may not pass the length it was given.
        EXPECT_LE(settingsTestRead(*copy, bytes, false, length), length);
        EXPECT_LE(copy->scriptAssets.size(), 2u);
        destroyObject(copy);
    }
    // A count the stream cannot hold is refused before anything is read or allocated.
    SettingsTestBytes oversized = bytes;
    // The four bytes make the little-endian count 0x7fffffff, or 2147483647, far more than the
    // stream can hold.
    oversized[0] = 0xff;
    oversized[1] = 0xff;
    oversized[2] = 0xff;
    oversized[3] = 0x7f;
    ScriptManager* copy = static_cast<ScriptManager*>(
        produceObject(ScriptManager::kClassId, 0, kMemLabelScripting, kCreateRegistered));
    // Filled beforehand so that the check below shows the refused read leaving the set empty and
    // not with its old content.
    copy->scriptAssets = {5};
    settingsTestRead(*copy, oversized, false);
    EXPECT_TRUE(copy->scriptAssets.empty());
    EXPECT_FALSE(capture.reports().empty());
    destroyObject(copy);
}

// The stored form of the first version: the same two fields and the old set of assembly names.
class ScriptManagerTestOldForm : public GlobalManager {
public:
    ScriptManagerTestOldForm() : GlobalManager(kMemLabelScripting, kCreateRegistered) {}
    // Uses the script manager's class id, and its class name below, so that the stored data passes
    // for an older script manager.
    int32_t getClassId() const override { return ScriptManager::kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();

    ScriptAssetIdSet assets;
    StringVector names;
    StringVector oldSet;
};

// Only the type tree builder and the stream writer have a branch, because this class is described
// and written but never read. Both must list the fields in the same order, since the converting
// reader uses the tree to find its way through the bytes.
template <typename Kind> void ScriptManagerTestOldForm::transfer(Kind& kind) {
    ManagerBase::transfer(kind);
    kind.setVersion(1);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        transferObjectReferenceSetTypeTree(kind, assets, kScriptManagerAssetsField);
        transferStringVectorField(kind, names, kScriptManagerAssemblyNamesField);
        // The old names are kept in a vector here, but the tree must call the field a string set,
        // so the node is opened by hand around the vector's layout.
        kind.beginNode(kScriptManagerOldAssemblySetField, kStringSetTypeName, &oldSet, 0);
        transferStringVectorTypeTree(kind, &oldSet, 0);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        transferObjectReferenceSetStreamWrite(kind, assets);
        transferStringVectorField(kind, names, kScriptManagerAssemblyNamesField);
        transferStringVectorField(kind, oldSet, kScriptManagerOldAssemblySetField);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScriptManagerTestOldForm, ScriptManager::kClassName);

TEST_F(ScriptManagerTestFixture, FirstVersionPutsTheEngineFirstAndAppendsTheOldNamesNotYetListed) {
    ScriptManagerTestOldForm old;
    old.assets = {-20};
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
        old.names.pushBack(String(name));
    }
    for (const char* name : {"c.dll", "d.dll"}) {
        old.oldSet.pushBack(String(name));
    }
    TypeTree tree;
    settingsTestBuildTree(old, tree, sizeof(old));
    const SettingsTestBytes bytes = settingsTestWrite(old);
    ScriptManager& manager = *world.manager;
    // Reads into the world's manager, so the three names it already had must be replaced as well.
    settingsTestConvertingRead(manager, tree, bytes, false);
    EXPECT_EQ(manager.scriptAssets, ScriptAssetIdSet{-20});
    // From a, b, c and the old set c, d come four entries. The engine and the empty reserved entry
    // stand at 0 and 1 in place of a and b, c stays at 2 without being added twice, and d is
    // appended at 3.
    ASSERT_EQ(manager.assemblyNames.size(), 4u);
    EXPECT_EQ(manager.assemblyNames[0], kEngineScriptAssemblyName);
    EXPECT_TRUE(manager.assemblyNames[1].empty());
    EXPECT_EQ(manager.assemblyNames[2], "c.dll");
    EXPECT_EQ(manager.assemblyNames[3], "d.dll");
}

TEST_F(ScriptManagerTestFixture, RegisteredAsGlobalManagerFiveWithItsFactory) {
    const ClassRecord* record = findClassRecord(ScriptManager::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->base->classId, GlobalManager::kClassId);
    EXPECT_EQ(record->name, "ScriptManager");
    EXPECT_EQ(std::string(getManagerSlotClassName(kManagerSlotScripts)), "ScriptManager");
    // The world put its manager into the slot, and the global accessor must return that same
    // object.
    EXPECT_EQ(getScriptManager(), world.manager);
}

} // namespace vireo
