#pragma once
// The real managed runtime for the scripting tests: the built runtime library is loaded and started once
// per process in a scratch folder holding the engine assembly and the test scripts, both assemblies are
// loaded, and a class-handle holder answers class look-ups over them with the common-class cache filled.
// The runtime cannot be started twice in one process, so it stays up until the process ends.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ManagedRuntimeLibrary.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptCoroutine.h"
#include "scripting/bindings/BindingFramework.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo {

inline constexpr char kScriptingTestAssemblyName[] = "VireoEngineTests.dll";
inline constexpr char kScriptingTestNamespace[] = "VireoEngineTests";

// Where the build put the runtime library and the assemblies: VIREO_MANAGED_DIR, else the managed folder
// beside the tests folder of the build tree.
inline std::string scriptingTestManagedFolder() {
    if (const char* folder = std::getenv("VIREO_MANAGED_DIR"); folder != nullptr && folder[0] != '\0') {
        return folder;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (executable.parent_path().parent_path() / "managed").string();
}

inline std::vector<char> scriptingTestReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Answers class look-ups by assembly name over the loaded images.
class ScriptingTestClassHolder : public ScriptClassHandleHolder {
public:
    ScriptingTestClassHolder(ManagedImage* engine, ManagedImage* tests)
        : ScriptClassHandleHolder(kMemLabelScripting, kCreateUnlocked), engineImage(engine),
          testImage(tests) {}

    ManagedClass* findClass(const char* className, const char* namespaceText,
                            const char* assemblyName) override {
        ManagedRuntimeApi& api = getManagedRuntimeApi();
        ManagedImage* image = nullptr;
        if (std::strcmp(assemblyName, kCoreLibraryAssemblyName) == 0) {
            image = api.getCoreLibraryImage();
        } else if (std::strcmp(assemblyName, kEngineScriptAssemblyName) == 0) {
            image = engineImage;
        } else if (std::strcmp(assemblyName, kScriptingTestAssemblyName) == 0) {
            image = testImage;
        }
        return image != nullptr ? api.findClassInImage(image, namespaceText, className) : nullptr;
    }
    ManagedImage* engineScriptImage() const override { return engineImage; }

    ManagedImage* engineImage;
    ManagedImage* testImage;
};

struct ScriptingTestRuntime {
    std::string managedFolder;
    std::string scratchFolder;
    ManagedImage* engineImage = nullptr;
    ManagedImage* testImage = nullptr;
    ScriptingTestClassHolder* holder = nullptr;
};

inline ManagedImage* scriptingTestLoadAssembly(const std::string& path) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    std::vector<char> bytes = scriptingTestReadFile(path);
    if (bytes.empty()) {
        ADD_FAILURE() << "cannot read " << path;
        return nullptr;
    }
    int32_t status = -1;
    ManagedImage* opened =
        api.openImageFromData(bytes.data(), static_cast<uint32_t>(bytes.size()), 1, &status, 0, path.c_str());
    if (opened == nullptr || status != 0) {
        ADD_FAILURE() << "cannot open the image " << path;
        return nullptr;
    }
    ManagedAssembly* assembly = api.loadAssemblyFromImage(opened, path.c_str(), &status, 0);
    ManagedImage* image = assembly != nullptr && status == 0 ? api.getAssemblyImage(assembly) : nullptr;
    api.closeImage(opened);
    if (image == nullptr) {
        ADD_FAILURE() << "cannot load the assembly " << path;
    }
    return image;
}

inline void scriptingTestRemoveScratch();

// Starts (or, after a test released the library, binds again) the runtime; every call returns the one
// process-wide runtime.
inline ScriptingTestRuntime& scriptingTestRuntime() {
    static ScriptingTestRuntime runtime;
    if (runtime.scratchFolder.empty()) {
        // Mono must not attach a debugger to itself when a test crashes.
        setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
        runtime.managedFolder = scriptingTestManagedFolder();
        char scratchTemplate[] = "/tmp/vireo-scripting-XXXXXX";
        const char* scratch = mkdtemp(scratchTemplate);
        if (scratch == nullptr) {
            ADD_FAILURE() << "cannot make a scratch folder";
            return runtime;
        }
        runtime.scratchFolder = scratch;
        const std::filesystem::path managed = std::filesystem::path(scratch) / "Managed";
        std::filesystem::create_directories(managed);
        std::filesystem::create_directories(std::filesystem::path(scratch) / "Config");
        for (const char* name : {kEngineScriptAssemblyName, kScriptingTestAssemblyName}) {
            std::filesystem::copy_file(std::filesystem::path(runtime.managedFolder) / name, managed / name);
        }
        if (chdir(scratch) != 0) {
            ADD_FAILURE() << "cannot enter the scratch folder";
        }
        std::atexit(scriptingTestRemoveScratch);
    }
    if (!isScriptRuntimeLibraryLoaded()) {
        StringVector searchPaths;
        searchPaths.pushBack(String((runtime.scratchFolder + "/Managed").c_str()));
        const String configuration((runtime.scratchFolder + "/Config").c_str());
        const String library((runtime.managedFolder + "/libvireo_managed.so").c_str());
        if (!loadScriptRuntimeLibrary(searchPaths, configuration, library, nullptr, 0)) {
            ADD_FAILURE() << "the runtime library did not load";
            return runtime;
        }
    }
    if (runtime.holder == nullptr) {
        runtime.engineImage =
            scriptingTestLoadAssembly(runtime.scratchFolder + "/Managed/" + kEngineScriptAssemblyName);
        runtime.testImage =
            scriptingTestLoadAssembly(runtime.scratchFolder + "/Managed/" + kScriptingTestAssemblyName);
        runtime.holder =
            VIREO_NEW(ScriptingTestClassHolder, kMemLabelScripting, runtime.engineImage, runtime.testImage);
        cacheCommonScriptClasses(runtime.holder->commonClasses());
        // As the program's runtime start does: the engine assembly's internal calls (its object
        // comparison among them) must be there before any script runs.
        registerAllScriptBindings();
    }
    return runtime;
}

inline void scriptingTestRemoveScratch() {
    std::error_code error;
    std::filesystem::remove_all(scriptingTestRuntime().scratchFolder, error);
}

inline ManagedClass* scriptingTestClass(const char* className) {
    ScriptingTestRuntime& runtime = scriptingTestRuntime();
    return getManagedRuntimeApi().findClassInImage(runtime.testImage, kScriptingTestNamespace, className);
}

inline ManagedClass* scriptingEngineClass(const char* className) {
    ScriptingTestRuntime& runtime = scriptingTestRuntime();
    return getManagedRuntimeApi().findClassInImage(runtime.engineImage, kEngineScriptNamespace, className);
}

inline ManagedMethod* scriptingTestMethod(const char* className, const char* methodName,
                                          int32_t parameterCount) {
    ManagedMethod* method = getManagedRuntimeApi().findMethodInClassByName(scriptingTestClass(className),
                                                                           methodName, parameterCount);
    EXPECT_NE(method, nullptr) << className << "." << methodName;
    return method;
}

// Runs a static method and fails the test when it throws.
inline ManagedObject* scriptingTestInvoke(ManagedMethod* method, void** arguments) {
    ManagedObject* exception = nullptr;
    ManagedObject* result = getManagedRuntimeApi().invokeMethod(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << "the script threw";
    return result;
}

inline std::string scriptingTestText(ManagedObject* managedString) {
    String text;
    managedStringToString(text, reinterpret_cast<ManagedString*>(managedString));
    return std::string(text.c_str(), text.size());
}

inline int32_t scriptingTestUnboxInt(ManagedObject* boxed) {
    int32_t value = 0;
    std::memcpy(&value, getManagedRuntimeApi().unboxValue(boxed), sizeof(value));
    return value;
}

// Lets go of a managed coroutine object's record now, as its release would, and clears the object's
// pointer so that its finalizer later has nothing to release.
inline void scriptingTestReleaseCoroutineObject(ManagedObject* coroutine) {
    if (coroutine == nullptr) {
        return;
    }
    ScriptCoroutine* record = nullptr;
    char* field = reinterpret_cast<char*>(coroutine) + kManagedObjectHeaderSize;
    std::memcpy(&record, field, sizeof(record));
    ScriptCoroutine::releaseManagedObject(record);
    std::memset(field, 0, sizeof(record));
}

// A full collection with the finalizers it queues run (on the runtime's finalizer thread).
inline void scriptingTestCollectAndFinalize() {
    ManagedClass* probe = getManagedRuntimeApi().findClassInImage(scriptingTestRuntime().testImage,
                                                                  kScriptingTestNamespace, "GarbageProbe");
    ManagedMethod* method = getManagedRuntimeApi().findMethodInClassByName(probe, "CollectAndFinalize", 0);
    ManagedObject* exception = nullptr;
    getManagedRuntimeApi().invokeMethod(method, nullptr, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
}

// Every report made while it lives: full text, flags and instance id.
struct ScriptingTestReport {
    std::string text;
    DiagnosticFlags flags;
    int32_t instanceId;
    int line;
    std::string file;
};

inline std::vector<ScriptingTestReport>& scriptingTestReports() {
    static std::vector<ScriptingTestReport> reports;
    return reports;
}

inline void scriptingTestPostReport(const String& fullText, const char*, const char* file, int line,
                                    DiagnosticFlags flags, int32_t instanceId, int32_t) {
    scriptingTestReports().push_back({std::string(fullText.c_str(), fullText.size()), flags, instanceId, line,
                                      file != nullptr ? file : ""});
}

class ScriptingTestReportCapture {
public:
    ScriptingTestReportCapture() {
        scriptingTestReports().clear();
        setDiagnosticPostReportHook(scriptingTestPostReport);
    }
    ~ScriptingTestReportCapture() { setDiagnosticPostReportHook(nullptr); }
    ScriptingTestReportCapture(const ScriptingTestReportCapture&) = delete;
    ScriptingTestReportCapture& operator=(const ScriptingTestReportCapture&) = delete;

    const std::vector<ScriptingTestReport>& reports() const { return scriptingTestReports(); }
};

} // namespace vireo
