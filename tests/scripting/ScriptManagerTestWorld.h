#pragma once
// The world of the script manager tests: the entity test world with the script manager and script asset
// classes and a stand-in script component class, a script manager in its manager slot that loaded the
// engine assembly and the test scripts from the scratch folder, and the shared test runtime's class
// holder put back afterwards.

#include "scripting/ScriptAsset.h"
#include "scripting/ScriptManager.h"
#include "support/EntityTestWorld.h"
#include "system/FileSystem.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/ManagerTable.h"

#include "ScriptingTestRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

// An object of class 114 standing in for a script component.
class ScriptManagerTestComponent : public Component {
public:
    ScriptManagerTestComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kScriptComponentClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ScriptManagerTestComponent, label, label, mode);
    }
};

inline std::vector<int32_t>& scriptManagerTestReleased() {
    static std::vector<int32_t> released;
    return released;
}

inline void scriptManagerTestRelease(Object* component) {
    scriptManagerTestReleased().push_back(component->getInstanceId());
}

struct ScriptManagerTestWorld {
    // Messages the test world's handler table holds (they sort after every other message).
    using RegisterHandlers = void (*)();

    // The native libraries load from libraryFolder, or from the runtime's managed folder when it is empty.
    explicit ScriptManagerTestWorld(RegisterHandlers registerHandlers = nullptr,
                                    const std::string& libraryFolder = std::string()) {
        runtime = &scriptingTestRuntime();
        startEntityTestWorld(
            [] {
                registerScriptManagerClass();
                registerScriptAssetClass();
                addClassRecord(kScriptComponentClassId, Component::kClassId, "ScriptComponent",
                               sizeof(ScriptManagerTestComponent), &ScriptManagerTestComponent::create,
                               false);
            },
            registerHandlers);
        setBaseFolder(runtime->scratchFolder);
        setScriptNativeLibraryFolder(
            String(libraryFolder.empty() ? runtime->managedFolder.c_str() : libraryFolder.c_str()));
        scriptManagerTestReleased().clear();
        setScriptComponentReleaseFunction(scriptManagerTestRelease);
        manager = static_cast<ScriptManager*>(
            produceObject(ScriptManager::kClassId, 0, kMemLabelScripting, kCreateRegistered));
        setManagerInTable(kManagerSlotScripts, manager);
        manager->assemblyNames.pushBack(String(kEngineScriptAssemblyName));
        manager->assemblyNames.pushBack(String());
        manager->assemblyNames.pushBack(String(kScriptingTestAssemblyName));
    }

    ~ScriptManagerTestWorld() {
        stopEntityTestWorld();
        setScriptComponentReleaseFunction(nullptr);
        setScriptNativeLibraryFolder(String());
        clearBaseFolder();
        // The manager took over the process's class holder; the shared runtime gets a fresh one.
        VIREO_DELETE(runtime->holder, kMemLabelScripting);
        runtime->holder =
            VIREO_NEW(ScriptingTestClassHolder, kMemLabelScripting, runtime->engineImage, runtime->testImage);
        cacheCommonScriptClasses(runtime->holder->commonClasses());
    }

    int32_t reload() { return manager->reloadAssemblies(); }

    ManagedClass* testClass(const char* name) const {
        return manager->findClass(name, kScriptingTestNamespace, kScriptingTestAssemblyName);
    }

    ScriptingTestRuntime* runtime = nullptr;
    ScriptManager* manager = nullptr;
};

inline int scriptManagerTestCountReports(const ScriptingTestReportCapture& capture, DiagnosticFlags flags,
                                         const char* fragment = nullptr) {
    int count = 0;
    for (const ScriptingTestReport& report : capture.reports()) {
        if (report.flags == flags &&
            (fragment == nullptr || report.text.find(fragment) != std::string::npos)) {
            ++count;
        }
    }
    return count;
}

} // namespace vireo
