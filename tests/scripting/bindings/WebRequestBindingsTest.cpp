// Web requests as scripts reach them through the registered bindings: a script coroutine downloads a
// content bundle from a loopback server, the disk cache keeps it and a second run (a fresh cache over the
// same folder) loads it from there with the server stopped, and a scene inside it loads; errors and
// progress reach the script; plain requests with paired headers; coroutines that wait for a disposed
// request, for a background bundle load, or whose component goes while they wait; the calls that need no
// waiting. What a request's body becomes through the audio module: nothing without one, the module's clip
// and movie operations for a plain request, refusals for a cached download, the movie capability asked
// first; the response check of a finished, a running and a finished cached request.
#include "scripting/bindings/WebRequestBindings.h"
#include "audio/AudioModuleInterface.h"
#include "core/paths/PathUtilities.h"
#include "core/time/Clock.h"
#include "math/ModuleInterfaceSlots.h"
#include "platform/ContentBundleServices.h"
#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "platform/ShellBindingTable.h"
#include "resources/ArchiveCacheDirectory.h"
#include "resources/BackgroundLoader.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "resources/ResourceDatabase.h"
#include "resources/SceneLoadOperation.h"
#include "resources/StreamedArchive.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/bindings/BindingFramework.h"
#include "system/FileSystem.h"
#include "world/entities/Entity.h"

#include "../ScriptComponentTestWorld.h"
#include "support/DiskCacheScratch.h"
#include "support/LoopbackHttpServer.h"
#include "support/OutsideLzmaEncoder.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "support/StreamedArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace vireo {

namespace {

// Has the signature of the registerScriptAssets hook, so the fixture can put it there. The bundle
// class joins the script asset class because these tests build, load and search for ContentBundle
// objects.
void webRequestBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerContentBundleClass();
}

// Wall-clock bound for runFramesUntil: a wait whose condition never comes true ends as a failed
// test after 30 seconds instead of hanging the run.
constexpr double kWebRequestBindingsTestSeconds = 30.0;

// An audio module that notes each call and makes nothing; it plays movies when asked to.
class WebRequestBindingsTestAudioModule : public AudioModuleInterface {
public:
    // The note is the whole effect. The null result is what lets a test expect "null" in the
    // script's answer even when the module was reached.
    Object* createClipFromRequest(WebRequest*) override {
        calls += "clip;";
        return nullptr;
    }
    Object* createClipFromRequestWithSettings(WebRequest*, bool threeD, bool stream, bool compressed,
                                              int32_t audioType) override {
        // std::to_string has no bool overload, so each flag is promoted to int and written as 1 or
        // 0: true, false, true and 7 give "settings 1 0 1 7;".
        calls += "settings " + std::to_string(threeD) + " " + std::to_string(stream) + " " +
                 std::to_string(compressed) + " " + std::to_string(audioType) + ";";
        return nullptr;
    }
    Object* createMovieFromRequest(WebRequest*) override {
        calls += "movie;";
        return nullptr;
    }
    // Notes the question as well as answering it, so a test can see that the capability was asked
    // before, or instead of, a "movie;" entry.
    bool hasCapability(const char* name) override {
        calls += std::string("can ") + name + ";";
        return playsMovies;
    }

    // Every call in order, each closed by a semicolon. It is never cleared, so a test that wants a
    // fresh record needs a fresh module.
    std::string calls;
    bool playsMovies = false;
};

// Counts the reports that carry at least one bit of flag and contain part. An empty part is found
// in every text, so "" counts all reports with that flag.
size_t webRequestBindingsTestCount(const std::vector<ScriptingTestReport>& reports, DiagnosticFlags flag,
                                   const std::string& part) {
    size_t count = 0;
    for (const ScriptingTestReport& report : reports) {
        // The conditional takes the whole && expression as its condition, so a report adds 1 only
        // when both the flag and the text match.
        count += (report.flags & flag) != 0 && report.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

} // namespace

// Fixture that gives each test a script world, a resource database and an empty disk cache folder.
// Its helpers call static methods of the script classes, step frames until a condition holds,
// build a bundle archive in memory, and load or unload what came out of it.
class WebRequestBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        // The hook is a global, so its old value is kept for TearDown. It is replaced before the
        // base SetUp, so that the replacement is in place while the base builds the world.
        previousRegistration = registerScriptAssets;
        registerScriptAssets = webRequestBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
        createResourceDatabase();
        // Checked before the root path is read, because the next lines delete that path
        // recursively and recreate it.
        ASSERT_FALSE(diskCacheTestScratch().empty());
        root = getCacheRootPath();
        deletePath(root.view());
        ASSERT_TRUE(createDirectoryRecursive(root.view()));
        // The cache object and the folder list are dropped after the directory has been emptied,
        // so the getDiskCache call below starts from the empty directory and not from state left
        // by an earlier test.
        destroyDiskCache();
        clearCacheFolderList();
        // Waits for the folder here, so no test body starts while the folder is still being made
        // ready.
        getDiskCache().getCurrentFolder()->waitUntilReady();
        installArchiveCacheServices();
        setContentBundleUnloader(nullptr);
        // The script's log is static and is read through a static method, so it is emptied before
        // each test.
        scriptingTestInvoke(scriptingTestMethod("WebRequestScript", "Reset", 0), nullptr);
    }

    void TearDown() override {
        // Uses find rather than get, as there may be no loader. One that exists is shut down
        // first, before the world and the database it may be working with go away.
        if (BackgroundLoader* loader = findBackgroundLoader()) {
            loader->shutdown();
        }
        ScriptComponentTestWorld::TearDown();
        // Drained after the base teardown, so that releases queued up to and during it are run
        // while the cache and the database still exist.
        drainQueuedWebRequestReleases();
        setArchiveCacheServices(ArchiveCacheServices());
        clearCacheFolderList();
        destroyDiskCache();
        destroyResourceDatabase();
        releasePooledArchiveChunks();
        // The directory is deleted only after the disk cache object over it has been destroyed.
        deletePath(root.view());
        registerScriptAssets = previousRegistration;
    }

    // The text logged since the last Reset. The tests compare it as a sequence of entries that
    // each end in a semicolon.
    static std::string scriptLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("WebRequestScript", "Log", 0), nullptr));
    }
    static void resetScript() {
        scriptingTestInvoke(scriptingTestMethod("WebRequestScript", "Reset", 0), nullptr);
    }
    // Wraps a C++ string as the single object argument that startCoroutineByName hands to the
    // coroutine.
    static ManagedObject* text(const std::string& value) {
        return reinterpret_cast<ManagedObject*>(newManagedString(value.c_str()));
    }
    static std::string call(const char* operation, const std::string& url, int32_t version = 0) {
        // Strings go in as managed references, while the integer goes in by address. That address
        // is of this call's own parameter, which lives until the invocation returns.
        void* arguments[3] = {newManagedString(operation), newManagedString(url.c_str()), &version};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("WebRequestBindingProbe", "Call", 3), arguments));
    }

    // Frames, with the shell's archive and loader upkeep, until done answers true or the bound passes.
    bool runFramesUntil(const std::function<bool()>& done) {
        // Measured in real time and not in frames, because downloads and loads progress on their
        // own clock however fast the frames run.
        const double end = getRealtimeSeconds() + kWebRequestBindingsTestSeconds;
        // The condition is tested before the first frame, so a wait for something already true
        // runs no frame at all. It is also tested before the time bound, so success on the last
        // pass still counts.
        while (!done()) {
            if (getRealtimeSeconds() > end) {
                return false;
            }
            // Archives and the loader are stepped before the frame, so a load that finishes in
            // this pass can be seen by a coroutine polled in the same frame.
            updateAllStreamedArchives();
            if (BackgroundLoader* loader = findBackgroundLoader()) {
                loader->step();
            }
            runFrame();
            // A short sleep leaves processor time to the server and to background work, instead of
            // spinning through frames.
            sleepSeconds(0.001);
        }
        return true;
    }
    bool runFramesUntilLogged(const char* ending) {
        return runFramesUntil([ending] {
            const std::string log = scriptLog();
            // The length test must come first: with the log "started;" (8) and the ending
            // "disposed;" (9) the subtraction would wrap round, and compare would throw for a
            // position past the end.
            return log.size() >= std::strlen(ending) &&
                   log.compare(log.size() - std::strlen(ending), std::string::npos, ending) == 0;
        });
    }

    // The bundle's package (a bundle named "levels") and a scene of one entity named "Tower" with its
    // transform, in an archive encoded by the outside LZMA encoder.
    DynamicArray<uint8_t> levelsArchive() {
        // Stays empty: the bundle object is written without any references to map.
        PackageReferenceMap none;
        ContentBundle stored(kMemLabelObject, kCreateForLoad);
        stored.setName("levels");
        PackageWriter bundleWriter(9, false);
        bundleWriter.objects.emplaceBack();
        bundleWriter.objects.back().entry.localId = 1;
        bundleWriter.objects.back().entry.typeId = ContentBundle::kClassId;
        bundleWriter.objects.back().entry.classId = ContentBundle::kClassId;
        bundleWriter.objects.back().data = writeObjectDataWithReferences(stored, false, none);
        const DynamicArray<uint8_t> bundlePackage = bundleWriter.write();

        Entity* tower = makeEntity(false);
        tower->setName("Tower");
        Object* transform = tower->getTransform();
        PackageReferenceMap references;
        // These local ids must equal the ones given to addLiveObject below. The entity and its
        // transform refer to each other, and the references are written as 1 and 2 through this
        // map instead of as instance ids.
        references.pairs[tower->getInstanceId()] = FileReference{0, 1};
        references.pairs[transform->getInstanceId()] = FileReference{0, 2};
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        // The provider is global, so the map is installed only while the two objects are written,
        // and the previous provider is put back straight after.
        setPersistentObjectProvider(&references);
        PackageWriter sceneWriter;
        sceneWriter.addLiveObject(1, *tower, kTransferRemapReferences);
        sceneWriter.addLiveObject(2, *transform, kTransferRemapReferences);
        setPersistentObjectProvider(previous);
        const DynamicArray<uint8_t> scenePackage = sceneWriter.write();
        // The live originals go once they are serialized. Otherwise findEntityNamed("Tower") could
        // find this entity and a test would pass without a scene having been loaded.
        deleteObject(transform);
        deleteObject(tower);

        StreamedArchiveWriter writer;
        writer.fileAlignment = kBundlePackageAlignment;
        writer.addFile("BundleEntry-levels", bundlePackage.data(),
                       static_cast<uint32_t>(bundlePackage.size()));
        // The name "tower" is the one the tests pass to loadSceneOfBundle, which compares it with
        // the last part of each package path.
        writer.addFile("tower", scenePackage.data(), static_cast<uint32_t>(scenePackage.size()));
        writer.header.isLzma = true;
        // Encoding comes after both files are added, as it works on the decoded payload they make
        // up. EXPECT is used because ASSERT macros cannot return from a function that gives back a
        // value.
        EXPECT_TRUE(encodeLzmaWithOutsideEncoder(writer.decodedPayload(), writer.lzmaPayload));
        return writer.write();
    }

    // Gives the first entity with exactly this name, or null. With several of the same name, which
    // one is returned depends on the search order.
    static Entity* findEntityNamed(const char* name) {
        DynamicArray<Object*> entities;
        findObjectsOfClass(Entity::kClassId, &entities, false);
        for (Object* entity : entities) {
            if (std::strcmp(entity->getName(), name) == 0) {
                return static_cast<Entity*>(entity);
            }
        }
        return nullptr;
    }

    // Loads the bundle's package of that name as an additive scene; the scene's entity named "Tower", or
    // null.
    Entity* loadSceneOfBundle(ContentBundle* bundle, const char* fileName) {
        StringVector paths;
        if (!bundle->getPackagePaths(paths)) {
            return nullptr;
        }
        for (const String& path : paths) {
            // The bundle answers with full paths, so only the file name is compared. Other
            // packages, such as the bundle's own entry, are passed over.
            if (pathFileName(path.view()) != String(fileName)) {
                continue;
            }
            // Additive mode keeps the test's own entities, among them the one whose component ran
            // the download.
            SceneLoadOperation* operation =
                queueSceneLoad(path.view(), "", -1, SceneLoadOperation::kModeAdditive, false);
            const bool loaded = runFramesUntil([operation] { return operation->isDone(); });
            // Released on success and on timeout alike. The operation is not touched afterwards,
            // which is why the result was copied into loaded first.
            operation->release();
            return loaded ? findEntityNamed("Tower") : nullptr;
        }
        return nullptr;
    }

    // The bundle the script took, its scene and its packages go, as a script's unload does.
    void unloadBundle(ContentBundle* bundle, Entity* tower) {
        // A null tower is accepted, for a bundle whose scene was not loaded.
        if (tower != nullptr) {
            destroyObject(tower);
        }
        StringVector paths;
        // The paths are fetched while the bundle still exists, since it is the one that knows
        // them; the packages are closed only after it has been destroyed.
        ASSERT_TRUE(bundle->getPackagePaths(paths));
        destroyObjectById(bundle->getInstanceId());
        for (const String& path : paths) {
            getResourceDatabase()->closePackage(path.view());
        }
    }

    // Null unless exactly one bundle is alive, so a leftover from an earlier pass shows up as a
    // failure and is not mistaken for the new one.
    ContentBundle* scriptBundle() {
        DynamicArray<Object*> bundles;
        findObjectsOfClass(ContentBundle::kClassId, &bundles, false);
        return bundles.size() == 1 ? static_cast<ContentBundle*>(bundles[0]) : nullptr;
    }

    EntityTestWorldStep previousRegistration = nullptr;
    String root;
};

TEST_F(WebRequestBindingsTest, ScriptDownloadIsKeptByTheCacheAndASecondRunLoadsItWithoutTheServer) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    const DynamicArray<uint8_t> archive = levelsArchive();
    LoopbackHttpRoute route;
    route.body.assign(reinterpret_cast<const char*>(archive.data()), archive.size());
    server.setRoute("/levels.bundle", route);
    // Taken once while the server runs and reused after it has stopped, so both passes ask for the
    // same URL and the second can match the cached entry.
    const std::string url = server.url("/levels.bundle");
    // Both passes must give the same log: the script cannot tell a cached load from a download.
    const char* const expected = "started;done:1 progress:1 error:none;bundle:levels;disposed;";

    for (const bool serverRunning : {true, false}) {
        SCOPED_TRACE(serverRunning ? "download" : "from the cache");
        resetScript();
        ScriptComponent* component = addScript(makeEntity(), "WebRequestScript");
        ASSERT_NE(component->startCoroutineByName("DownloadBundle", text(url)), nullptr);
        // The coroutine has already run to its first wait inside the start call, before any frame.
        EXPECT_EQ(scriptLog(), "started;");
        ASSERT_TRUE(runFramesUntilLogged("disposed;")) << scriptLog();
        EXPECT_EQ(scriptLog(), expected);
        // One request after the first pass and still one after the second, which shows that the
        // second pass never reached the server.
        EXPECT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(call("IsVersionCached", url, 1), "1");
        // The version is part of what identifies an entry: the same URL is cached as version 1 but
        // not as version 2.
        EXPECT_EQ(call("IsVersionCached", url, 2), "0");

        ContentBundle* bundle = scriptBundle();
        ASSERT_NE(bundle, nullptr);
        EXPECT_NE(bundle->cacheOrigin, nullptr);
        Entity* tower = loadSceneOfBundle(bundle, "tower");
        ASSERT_NE(tower, nullptr);
        EXPECT_NE(tower->getTransform(), nullptr);
        // Bundle, scene and packages go before the next pass, because scriptBundle accepts only a
        // single live bundle and findEntityNamed must not meet the old tower.
        unloadBundle(bundle, tower);
        destroyObject(component->getEntity());

        // The next run is a fresh cache over the same folder, the server gone.
        server.stop();
        // Destroys the cache object but not its files, so the new one has to find the entry on
        // disk again.
        destroyDiskCache();
        getDiskCache().getCurrentFolder()->waitUntilReady();
    }
}

TEST_F(WebRequestBindingsTest, DownloadErrorsReachTheScript) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    ScriptComponent* component = addScript(makeEntity(), "WebRequestScript");
    ScriptingTestReportCapture capture;
    ASSERT_NE(component->startCoroutineByName("DownloadBundle", text(server.url("/absent.bundle"))), nullptr);
    ASSERT_TRUE(runFramesUntilLogged("disposed;")) << scriptLog();
    const std::string log = scriptLog();
    // rfind with position 0 tests for a prefix. The progress value after it is left open, as a
    // failed download need not report a particular one.
    EXPECT_EQ(log.rfind("started;done:1 progress:", 0), 0u) << log;
    EXPECT_NE(log.find("404"), std::string::npos) << log;
    EXPECT_NE(log.find("bundle:null;disposed;"), std::string::npos) << log;
    // A failed download leaves no entry behind under its URL.
    EXPECT_EQ(call("IsVersionCached", server.url("/absent.bundle"), 1), "0");
}

TEST_F(WebRequestBindingsTest, PlainRequestSendsPairedHeadersAndGivesItsBody) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    LoopbackHttpRoute route;
    route.body = "hello there";
    server.setRoute("/hello", route);
    ScriptComponent* component = addScript(makeEntity(), "WebRequestScript");
    ASSERT_NE(component->startCoroutineByName("Fetch", text(server.url("/hello"))), nullptr);
    ASSERT_TRUE(runFramesUntilLogged(";")) << scriptLog();
    // "started;" already ends in a semicolon, so the end of the fetch is recognised by the "text:"
    // entry.
    ASSERT_TRUE(runFramesUntil([] { return scriptLog().find("text:") != std::string::npos; })) << scriptLog();
    // "hello there" is 5 + 1 + 5 = 11 characters, and the size and the byte array must both agree
    // with that.
    EXPECT_EQ(scriptLog(), "started;done:1 progress:1 error:none text:hello there size:11 bytes:11;");
    const std::vector<LoopbackHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A name given twice keeps its last value; a name without a value is not sent.
    EXPECT_NE(requests[0].headers.find("X-Probe: last"), std::string::npos) << requests[0].headers;
    EXPECT_EQ(requests[0].headers.find("X-Probe: first"), std::string::npos) << requests[0].headers;
    EXPECT_EQ(requests[0].headers.find("X-Odd"), std::string::npos) << requests[0].headers;
}

TEST_F(WebRequestBindingsTest, CoroutinesResumeAfterADisposedRequestAndABackgroundLoad) {
    ScriptComponent* component = addScript(makeEntity(), "WebRequestScript");
    // No server is needed: the log shows the request disposed before the first frame, and the
    // waiting coroutine must still be resumed by the next one.
    ASSERT_NE(component->startCoroutineByName("WaitForDisposed", text("http://127.0.0.1:1/")), nullptr);
    EXPECT_EQ(scriptLog(), "disposed;");
    runFrame();
    EXPECT_EQ(scriptLog(), "disposed;resumed;");

    resetScript();
    const DynamicArray<uint8_t> archive = levelsArchive();
    // A managed byte array of one dimension, filled with the raw archive, so this load starts from
    // memory with neither server nor cache involved.
    ManagedArray* bytes = newManagedArray(scripts->commonClasses().byteClass, 1, archive.size());
    std::memcpy(managedArrayElementAddress(bytes, 0, 1), archive.data(), archive.size());
    ASSERT_NE(component->startCoroutineByName("WaitForLoad", reinterpret_cast<ManagedObject*>(bytes)),
              nullptr);
    EXPECT_EQ(scriptLog(), "loading;");
    ASSERT_TRUE(runFramesUntilLogged("loaded:levels;asset:null;")) << scriptLog();
    // The coroutine has run to its end, so the component no longer counts it.
    EXPECT_EQ(component->getCoroutineCount(), 0u);
}

TEST_F(WebRequestBindingsTest, DestroyingTheComponentEndsItsWaitForARequest) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    LoopbackHttpRoute route;
    route.body = "late";
    server.setRoute("/late", route);
    // Taken before the component exists, so that the comparison at the end covers just the record
    // this test creates.
    const size_t recordsBefore = getScriptCoroutineRecordCount();
    Entity* entity = makeEntity();
    ScriptComponent* component = addScript(entity, "WebRequestScript");
    ASSERT_NE(component->startCoroutineByName("Fetch", text(server.url("/late"))), nullptr);
    EXPECT_EQ(component->getCoroutineCount(), 1u);
    // Destroyed at once, while the coroutine is still waiting. The component pointer must not be
    // used after this line.
    destroyObjectImmediately(component, true);
    // The poll went with the component: the request finishes, nothing resumes, the record is freed.
    ASSERT_TRUE(runFramesUntil([&server] { return server.requestCount() == 1u; }));
    // A few more frames after the server has seen the request, so that a coroutine resumed by
    // mistake would have time to add to the log.
    for (int i = 0; i < 3; ++i) {
        runFrame();
    }
    EXPECT_EQ(scriptLog(), "started;");
    EXPECT_EQ(getScriptCoroutineRecordCount(), recordsBefore);
}

TEST_F(WebRequestBindingsTest, CallsWithoutWaiting) {
    // A folder of its own, made on disk as a first download makes it.
    ASSERT_TRUE(getDiskCache().useFolder("script-folder", 5000));
    getDiskCache().getCurrentFolder()->waitUntilReady();
    ASSERT_TRUE(isDirectory(getDiskCache().getCurrentFolder()->pathFor("", true).view()));
    const std::string folderName = "script-folder";
    struct Case {
        const char* operation;
        std::string argument;
        int32_t version;
        std::string expected;
    };
    // The order matters: GetCacheFolders sees "script-folder:0;" while the folder exists,
    // DeleteCacheFolder then removes it, and the last GetCacheFolders must give an empty list. An
    // expected text starting with "!" names the exception the script call threw.
    const Case cases[] = {
        {"Priority", "http://127.0.0.1:1/", 4, "2->4"},
        {"Disposed", "http://127.0.0.1:1/", 0, "!NullReferenceException"},
        {"GetCacheFolders", "", 0, folderName + ":0;"},
        {"MarkAsUsed", "http://example.invalid/none.bundle", 1, "0"},
        {"IsVersionCached", "http://example.invalid/none.bundle", 1, "0"},
        // Nothing has arrived at the moment of the call (here: nothing ever can).
        {"GetTextAtOnce", "http://127.0.0.1:1/", 0, ""},
        {"LogText", "a line from a script", 0, "logged"},
        {"Finalized", "http://127.0.0.1:1/", 0, "collected"},
        {"DeleteCacheFolder", folderName, 0, "1"},
        {"GetCacheFolders", "", 0, ""},
    };
    for (const Case& c : cases) {
        // A capture for each case, so reports raised by one call are not mixed with those of the
        // next.
        ScriptingTestReportCapture capture;
        EXPECT_EQ(call(c.operation, c.argument, c.version), c.expected) << c.operation;
    }
    // The finalized request's release waited for the main thread.
    drainQueuedWebRequestReleases();
}

TEST_F(WebRequestBindingsTest, ABodyBecomesAudioAssetsOnlyThroughTheAudioModuleAndNeverFromTheCache) {
    const std::string file = std::string(root.c_str()) + "/body.bin";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the request reads it.
    std::ofstream(file) << "body bytes";
    const std::string fileUrl = "file://" + file;
    const std::string cachedUrl = "http://127.0.0.1:1/none.bundle";
    enum ModuleKind { kNoModule, kModuleWithoutMovies, kModuleWithMovies };
    const struct Case {
        ModuleKind module;
        bool cached;
        const char* answer;
        const char* calls;
        // The number of error reports expected. With a module that plays movies, a cached request
        // gives 3, one each for the clip, the clip with settings and the movie; without a module
        // only the clip is refused, giving 1.
        size_t refusals;
    } cases[] = {
        {kNoModule, false, "null null null checked", "", 0},
        // The clip asks for the receiver's kind first, the clip with settings and the movie the module.
        {kNoModule, true, "null null null running", "", 1},
        {kModuleWithoutMovies, false, "null null null checked", "clip;settings 1 0 1 7;can movie-textures;",
         1},
        {kModuleWithMovies, false, "null null null checked",
         "clip;settings 1 0 1 7;can movie-textures;movie;", 0},
        {kModuleWithMovies, true, "null null null running", "can movie-textures;", 3},
    };
    for (const Case& c : cases) {
        // A new module for each case starts with an empty call record. The interface keeps a bare
        // pointer to it, so that pointer is reset further down, before the module goes out of
        // scope.
        WebRequestBindingsTestAudioModule module;
        module.playsMovies = c.module == kModuleWithMovies;
        setAudioModuleInterface(c.module == kNoModule ? nullptr : &module);
        std::string answer;
        {
            ScriptingTestReportCapture capture;
            // The case is const and the argument array needs a plain pointer, so the flag is
            // copied into a local that outlives the call.
            bool cached = c.cached;
            void* arguments[2] = {newManagedString((c.cached ? cachedUrl : fileUrl).c_str()), &cached};
            answer = scriptingTestText(scriptingTestInvoke(
                scriptingTestMethod("WebRequestBindingProbe", "AudioAssets", 2), arguments));
            EXPECT_EQ(webRequestBindingsTestCount(capture.reports(), kDiagnosticError, ""), c.refusals)
                << c.answer << " " << c.calls;
            // A finished ordinary response is noted in the log with its URL.
            EXPECT_EQ(webRequestBindingsTestCount(capture.reports(), kDiagnosticLog, fileUrl),
                      c.cached ? 0u : 1u);
        }
        setAudioModuleInterface(nullptr);
        EXPECT_EQ(answer, c.answer) << c.calls;
        EXPECT_EQ(module.calls, c.calls) << c.answer;
        // The probe holds on to its request after AudioAssets returns, so it is disposed here
        // before the next case makes another.
        scriptingTestInvoke(scriptingTestMethod("WebRequestBindingProbe", "DisposeHeld", 0), nullptr);
    }
}

TEST_F(WebRequestBindingsTest, AFinishedCachedDownloadHasNoOrdinaryResponse) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    bool cached = true;
    void* arguments[2] = {newManagedString(server.url("/absent.bundle").c_str()), &cached};
    // Called for the request it leaves held, not for its answer: the following probe calls all
    // work on that request.
    scriptingTestInvoke(scriptingTestMethod("WebRequestBindingProbe", "AudioAssets", 2), arguments);
    ASSERT_TRUE(runFramesUntil([] {
        return scriptingTestText(scriptingTestInvoke(
                   scriptingTestMethod("WebRequestBindingProbe", "HeldIsDone", 0), nullptr)) == "1";
    }));
    // Completion does not make the check pass for a cached request: it throws, where a finished
    // plain request answers "checked" and one still under way answers "running".
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("WebRequestBindingProbe", "CheckHeld", 0), nullptr)),
              "!InvalidOperationException");
    scriptingTestInvoke(scriptingTestMethod("WebRequestBindingProbe", "DisposeHeld", 0), nullptr);
}

} // namespace vireo
