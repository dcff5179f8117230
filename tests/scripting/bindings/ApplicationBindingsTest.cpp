// The application as scripts reach it through the registered bindings: the scene index and count, the
// playing and run-in-background state, the frame rate, language, platform and request mark; quitting and
// cancelling; the loader's priority; forced error reports; and background operations' state, priority and
// activation switch, with a released operation raising the null-reference error; content requests with
// their masks and operations and the project's version number; a method list called on a target. Also the
// language codes of locale names.
#include "scripting/bindings/ApplicationBindings.h"
#include "platform/ShellBindingTable.h"

#include "core/jobs/LoadRequest.h"
#include "core/strings/StringUtilities.h"
#include "input/InputManager.h"
#include "platform/ApplicationFolders.h"
#include "platform/ApplicationServices.h"
#include "platform/FrameFunction.h"
#include "platform/SceneActivation.h"
#include "platform/SystemLanguage.h"
#include "resources/BackgroundLoader.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ContentRequests.h"
#include "scripting/bindings/LoggingBindings.h"
#include "world/entities/ManagerTable.h"

#include "../ScriptComponentTestWorld.h"
#include "host/HostTestSupport.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace vireo {

namespace {

// SetUp installs this function as the registerScriptAssets hook. It adds the three manager classes
// to the script asset class, because produceObject in SetUp can make them by class id only once
// they are registered.
void applicationBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerInputManagerClass();
    registerRuntimeOptionsClass();
    registerApplicationSettingsClass();
}

// Gives null when the object cannot be produced. reset is then skipped, and SetUp's assertion
// fails the test.
Object* applicationBindingsTestMake(int32_t classId) {
    Object* object = produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
    if (object != nullptr) {
        object->reset();
    }
    return object;
}

} // namespace

// Fixture that puts an input manager, runtime options and application settings into the global
// manager table and lists two scenes. Tests compare what the managed probe methods return as text
// with the native objects held here. What SetUp changes in global state, TearDown puts back or
// clears.
class ApplicationBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        // The hook is global, so its old value is saved first. It has to be replaced before the
        // base SetUp runs, so that the classes are registered during that start-up.
        previousRegistration = registerScriptAssets;
        registerScriptAssets = applicationBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
        input = static_cast<InputManager*>(applicationBindingsTestMake(InputManager::kClassId));
        options = static_cast<RuntimeOptions*>(applicationBindingsTestMake(RuntimeOptions::kClassId));
        settings =
            static_cast<ApplicationSettings*>(applicationBindingsTestMake(ApplicationSettings::kClassId));
        // A failure here leaves SetUp before the table is filled, so no null manager is stored;
        // TearDown still runs.
        ASSERT_TRUE(input != nullptr && options != nullptr && settings != nullptr);
        setManagerInTable(kManagerSlotInput, input);
        setManagerInTable(kManagerSlotRuntimeOptions, options);
        setManagerInTable(kManagerSlotApplicationSettings, settings);
        // The order fixes the scene indices the tests rely on: Title is 0 and Field is 1.
        options->scenePaths.pushBack(String("Assets/Title.scene"));
        options->scenePaths.pushBack(String("Assets/Field.scene"));
        // The paths are written straight into the field, so the step that follows reading is
        // called by hand. The content test does the same after it changes versionText.
        options->afterRead();
        previousRate = getTargetFrameRate();
    }

    void TearDown() override {
        setTargetFrameRate(previousRate);
        getSceneInfo().reset(0);
        // Also covers the scene test, which ends without waiting for the load it started.
        destroyBackgroundLoader();
        setManagerInTable(kManagerSlotInput, nullptr);
        setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
        setManagerInTable(kManagerSlotApplicationSettings, nullptr);
        ScriptComponentTestWorld::TearDown();
        registerScriptAssets = previousRegistration;
    }

    static std::string read() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "Read", 0), nullptr));
    }

    // A managed background operation holding request (which it keeps one reference to).
    static ManagedObject* wrapOperation(LoadRequest* request) {
        ManagedClass* operationClass = scriptingEngineClass(kBackgroundOperationClassName);
        EXPECT_NE(operationClass, nullptr);
        ManagedObject* handle = newManagedObject(operationClass);
        std::memcpy(reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, &request, sizeof(request));
        return handle;
    }

    // The operation is passed as the object itself, while the two value arguments are passed by
    // address. The answer reads as done, progress and priority, so "0 0.50 7" is an unfinished
    // request halfway through at priority 7; for a released operation it is the error's text.
    static std::string operate(ManagedObject* operation, int32_t priority, bool allow) {
        void* arguments[3] = {operation, &priority, &allow};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "Operate", 3), arguments));
    }

    EntityTestWorldStep previousRegistration = nullptr;
    InputManager* input = nullptr;
    RuntimeOptions* options = nullptr;
    ApplicationSettings* settings = nullptr;
    int32_t previousRate = 0;
};

TEST_F(ApplicationBindingsTest, ScriptsReadAndChangeTheApplicationsState) {
    // The language in the expected text depends on the process's locale, so the locale is fixed
    // before the script reads it.
    HostTestEnvironment language("LC_ALL", "de_DE.UTF-8");
    setGameRunning(true);
    getSceneInfo().reset(1);
    EXPECT_EQ(read(), "1 2 1 0 " + std::to_string(getTargetFrameRate()) + " 15 0 2 runtime[] 0 2");

    bool runInBackground = true;
    int32_t rate = 48;
    void* arguments[2] = {&runInBackground, &rate};
    scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "Set", 2), arguments);
    EXPECT_TRUE(settings->runInBackground != 0);
    EXPECT_EQ(getTargetFrameRate(), 48);
    // Eleven characters take in the first five values and the space after 48, so a rate of 480
    // would not pass. The fourth value has gone from 0 to 1 with the run-in-background setting.
    EXPECT_EQ(read().substr(0, 11), "1 2 1 1 48 ");

    bool cancel = false;
    // The array holds the address of cancel, so assigning to cancel is enough to change what the
    // second Quit call receives.
    void* quitArguments[1] = {&cancel};
    scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "Quit", 1), quitArguments);
    EXPECT_TRUE(input->quitAllowed);
    cancel = true;
    scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "Quit", 1), quitArguments);
    EXPECT_FALSE(input->quitAllowed);

    int32_t priority = kThreadPriorityHighest;
    void* priorityArguments[1] = {&priority};
    EXPECT_EQ(
        scriptingTestText(scriptingTestInvoke(
            scriptingTestMethod("ApplicationBindingProbe", "SetLoadingPriority", 1), priorityArguments)),
        "0")
        << "the loader's thread is not running";

    ReportCapture reports;
    scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "ForceErrorReport", 0), nullptr);
    EXPECT_TRUE(reports.contains(kForcedFaultReportText));
}

TEST_F(ApplicationBindingsTest, BackgroundOperationsReportTheirStateAndTakeTheScriptsSettings) {
    // A new request starts with one reference, and retain adds the one the managed object will
    // own. The count of 2 checked near the end shows that the script calls left it balanced.
    auto* request = new LoadRequest();
    request->setProgress(0.5f);
    request->retain();
    ManagedObject* operation = wrapOperation(request);
    {
        ReportCapture reports;
        // The priority of -3 is reported and comes back as 0, while the activation switch passed
        // in the same call still takes effect.
        EXPECT_EQ(operate(operation, -3, false), "0 0.50 0");
        EXPECT_TRUE(reports.contains(kAsyncOperationNegativePriorityText));
    }
    EXPECT_FALSE(request->isActivationAllowed());
    EXPECT_EQ(operate(operation, 7, true), "0 0.50 7");
    EXPECT_TRUE(request->isActivationAllowed());
    EXPECT_EQ(request->priority(), 7);
    request->setProgress(1.0f);
    request->markDone();
    EXPECT_EQ(operate(operation, 7, true), "1 1.00 7");

    ManagedObject* gone = wrapOperation(nullptr);
    EXPECT_EQ(operate(gone, 1, true), kAsyncOperationGoneText);
    // The managed object keeps its own reference; the test gives it back here and empties the field so
    // that the object's finalizer has nothing left to release.
    EXPECT_EQ(request->getReferenceCount(), 2);
    LoadRequest* none = nullptr;
    std::memcpy(reinterpret_cast<char*>(operation) + kManagedObjectHeaderSize, &none, sizeof(none));
    // One release is for the creating reference and one for the managed object's. The count goes
    // from 2 to 0, so the request must not be used after this.
    request->release();
    request->release();
}

namespace {

// Takes the native operation out of a managed one (so that its finalizer has nothing to release) and gives
// back the reference it held.
void applicationBindingsTestDropOperation(ManagedObject* handle) {
    LoadRequest* request = nullptr;
    std::memcpy(&request, reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, sizeof(request));
    // The field is emptied before the reference goes back, so the finalizer cannot release the
    // same request a second time.
    LoadRequest* none = nullptr;
    std::memcpy(reinterpret_cast<char*>(handle) + kManagedObjectHeaderSize, &none, sizeof(none));
    // A fatal assertion leaves only this helper, so the caller's loop still goes on to the
    // remaining operations. Calling it twice on one handle fails here, because the first call
    // cleared the field.
    ASSERT_NE(request, nullptr);
    request->release();
}

} // namespace

TEST_F(ApplicationBindingsTest, ContentRequestsFromScriptsEndWhenFinishedAndOnlySuccessesLoadTheirGroups) {
    options->versionText = String("2.6.1f3");
    options->afterRead();
    const std::string version = std::to_string(static_cast<int32_t>(options->getVersionNumber()));
    // A version of zero would let an unset number pass the comparisons below.
    ASSERT_NE(options->getVersionNumber(), 0u);
    auto request = [](int32_t mask) {
        void* arguments[1] = {&mask};
        return scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "RequestContent", 1),
                                   arguments);
    };
    // The answer holds four values: whether the groups in mask are loaded, the mask still pending,
    // whether this operation has finished, and the version number. For the first request, 0b0110,
    // that gives "0 6 0" while pending and "1 0 1" once it has succeeded.
    auto state = [](ManagedObject* operation, int32_t mask) {
        void* arguments[2] = {operation, &mask};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "Content", 2), arguments));
    };
    // Ends the pending request. markLoaded decides whether its groups count as loaded afterwards;
    // either way the pending mask returns to 0.
    auto finish = [](bool markLoaded) {
        void* arguments[1] = {&markLoaded};
        scriptingTestInvoke(scriptingTestMethod("ApplicationBindingProbe", "FinishContent", 1), arguments);
    };

    ManagedObject* first = request(0b0110);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(state(first, 0b0110), "0 6 0 " + version);
    ManagedObject* second = nullptr;
    {
        ReportCapture reports;
        // The refused request still returns an operation, not null, so a script can wait on it as
        // usual. Mask 8 is never made pending, which is why the next state still shows 6.
        second = request(0b1000);
        EXPECT_EQ(reports.count(), 1u) << "one request at a time";
    }
    EXPECT_EQ(state(second, 0b1000), "0 6 1 " + version) << "answered as finished; the first stays pending";
    finish(true);
    EXPECT_EQ(state(first, 0b0110), "1 0 1 " + version);
    // Groups 0b0110 are loaded by now and 0b0010 lies within them, so the operation is finished at
    // once and nothing becomes pending.
    ManagedObject* loaded = request(0b0010);
    EXPECT_EQ(state(loaded, 0b0010), "1 0 1 " + version) << "groups that are loaded need no request";
    // Bit 0b1000 was refused earlier and never loaded, so this time it becomes a real pending
    // request.
    ManagedObject* failed = request(0b1000);
    EXPECT_EQ(state(failed, 0b1000), "0 8 0 " + version);
    finish(false);
    EXPECT_EQ(state(failed, 0b1000), "0 0 1 " + version) << "a failed request ends without its groups";
    for (ManagedObject* operation : {first, second, loaded, failed}) {
        applicationBindingsTestDropOperation(operation);
    }
    // The loaded mask is shared state and still holds 6 here. Left as it is, later requests for
    // those groups would finish at once.
    getContentLoadState().loadedMask = 0;
}

TEST_F(ApplicationBindingsTest, ScriptsQueryAndLoadScenesAndHearTheLogWhileTheyListen) {
    HostTestScratch scratch;
    setDataFolderPath(scratch.path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load looks for it. Only Field, at index 1, gets a data file.
    std::ofstream(scratch / options->sceneFileAt(1).c_str()) << "data";
    getSceneInfo().reset(1);
    const std::string read =
        scriptingTestText(scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Read", 0), nullptr));
    EXPECT_EQ(read, "1 1 0 0 Field " + std::to_string(static_cast<int32_t>(parseVersionNumber("2.6.1f3"))) +
                        " 1 0");
    EXPECT_EQ(
        scriptingTestText(scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Paths", 0), nullptr)),
        std::string(getDataFolderForScripts().c_str()) + "|" + getDataSubfolderPath().c_str());

    // A listed scene with its data file loads; one without (or an unknown name) gives null and a report.
    auto load = [](const char* name, int32_t index) {
        // A null name leaves the scene to be chosen by index; the calls that give a name pass -1
        // as the index.
        ManagedString* text = name != nullptr ? newManagedString(name) : nullptr;
        void* arguments[2] = {text, &index};
        return scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Load", 2), arguments);
    };
    // The listed path is Assets/Field.scene, so a scene is found by its bare name whatever the
    // letter case.
    ManagedObject* loading = load("field", -1);
    ASSERT_NE(loading, nullptr);
    LoadRequest* request = nullptr;
    // Only looks at the request: no reference is taken, and the managed object keeps its own.
    std::memcpy(&request, reinterpret_cast<const char*>(loading) + kManagedObjectHeaderSize, sizeof(request));
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->isDone());
    {
        ReportCapture reports;
        EXPECT_EQ(load("Title", -1), nullptr) << "its data file is missing";
        // Index 5 lies outside the two listed scenes.
        EXPECT_EQ(load(nullptr, 5), nullptr);
        EXPECT_TRUE(reports.contains("cannot be loaded"));
    }

    // The log callback hears reports while it is registered, and nothing after.
    bool on = true;
    void* listen[1] = {&on};
    scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Listen", 1), listen);
    ManagedString* line = newManagedString("from the launcher");
    void* external[1] = {line};
    scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "External", 1), external);
    VIREO_REPORT_ERROR("a native error");
    // Each entry is a type number, a colon, the text and a closing bar. The test searches for its
    // two entries instead of comparing the whole text, so other reports heard meanwhile do no
    // harm. Taking the log also empties it, which the empty answer after listening stops depends
    // on.
    const std::string heard = scriptingTestText(
        scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "TakeLog", 0), nullptr));
    EXPECT_NE(heard.find("3:External: from the launcher|"), std::string::npos) << heard;
    EXPECT_NE(heard.find("0:a native error|"), std::string::npos) << heard;
    on = false;
    scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Listen", 1), listen);
    VIREO_REPORT_ERROR("not heard");
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "TakeLog", 0), nullptr)),
              "");
    // The registered callback and the data folder outlive the fixture's objects, so this test
    // resets both itself.
    resetLoggingBindings();
    setDataFolderPath("");
}

TEST_F(ApplicationBindingsTest, KeptObjectsSurviveTheNextSceneChangeAndNullIsIgnored) {
    Entity* entity = makeEntity();
    void* arguments[1] = {bindingWrapperResult(entity)};
    scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Keep", 1), arguments);
    arguments[0] = nullptr;
    scriptingTestInvoke(scriptingTestMethod("SceneBindingProbe", "Keep", 1), arguments);
    // The list holds instance ids, not pointers. Its size of 1 after two calls shows that the null
    // added no entry.
    const DynamicArray<int32_t>& kept = getSceneInfo().keptObjects;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], entity->getInstanceId());
}

TEST_F(ApplicationBindingsTest, AMethodListRunsEveryMethodOnItsTargetAndLogsAThrowOnTheWay) {
    auto run = [](bool withTarget) {
        void* arguments[1] = {&withTarget};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("MethodListProbe", "Run", 1), arguments));
    };
    {
        ReportCapture reports;
        // The second method throws after writing its word, and the third still runs. The throw
        // becomes a single report carrying the prefix and the exception's own message.
        EXPECT_EQ(run(true), "first:go7 fails last:7 ");
        ASSERT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains(kMethodListExceptionPrefix)) << reports.messages[0];
        EXPECT_TRUE(reports.contains("probe failure go")) << reports.messages[0];
    }
    // A fresh capture, so the report from the first run is not counted here.
    ReportCapture reports;
    EXPECT_EQ(run(false), "") << "a null target runs nothing";
    EXPECT_EQ(reports.count(), 0u);
}

TEST(SystemLanguageTest, LocaleNamesGiveTheEnginesLanguageCodes) {
    struct Case {
        const char* locale;
        int32_t id;
    };
    // The rows vary the form of the name as well as the language. A country, an encoding after the
    // dot or a modifier after the @ may be present or absent, and C.UTF-8 gives the same 10 as
    // plain C and en_US.
    const Case cases[] = {{"en_US.UTF-8", 10}, {"pt_BR", 28},   {"nb_NO.UTF-8", 26}, {"sr_RS@latin", 31},
                          {"zh_TW.Big5", 6},   {"af", 0},       {"vi_VN", 39},       {"C", 10},
                          {"POSIX", 10},       {"C.UTF-8", 10}, {"eo", 40},          {"", 40}};
    for (const Case& c : cases) {
        EXPECT_EQ(languageIdForLocale(c.locale), c.id) << c.locale;
    }
}

} // namespace vireo
