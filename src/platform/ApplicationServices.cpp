/*
 * Answers the script bindings' questions about scenes, background loading and the script runtime's
 * location, and turns a requested scene into the packages to read. It keeps no state of its own:
 * the answers come from the scene info, runtime options, application settings, background loader
 * and resource database, most of which may be absent, in which case a neutral value is returned.
 * resolveSceneToLoad is the central step; it tries opened bundle scenes before the scene list and
 * fills a record without starting the load.
 */
#include "platform/ApplicationServices.h"

#include "core/log/Log.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "platform/ApplicationFolders.h"
#include "platform/MainLoop.h"
#include "platform/SceneActivation.h"
#include "platform/Startup.h"
#include "resources/BackgroundLoader.h"
#include "resources/BuiltinResources.h"
#include "resources/ResourceDatabase.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"

#include <cstdio>
#include <string>

namespace vireo {

namespace {

// The name is copied into a std::string because a string_view need not end in a zero, which %s
// requires. "Arena" gives "BundleScene-Arena".
String applicationBundleScenePath(std::string_view name) {
    String path;
    formatString(path, kBundleScenePackageFormat, std::string(name).c_str());
    return path;
}

// The scene's data file as the file system finds it: names of the list are relative to the data folder.
String applicationSceneFilePath(const String& file) {
    if (file.empty() || isAbsolutePath(file.view())) {
        return file;
    }
    const String& dataFolder = getDataFolderPath();
    // Without a data folder the name is left as it is, and so is looked up relative to the working
    // directory.
    return dataFolder.empty() ? file : joinPath(dataFolder.view(), file.view());
}

// The first scene shares the start-up package; scene 3, for example, depends on "scene3Shared".
String applicationSceneDependency(int32_t index) {
    if (index == 0) {
        return String(kStartupDependencyPackageName);
    }
    String path;
    formatString(path, kSceneDependencyPackageFormat, static_cast<int>(index));
    return path;
}

} // namespace

bool isLoadingInBackground() {
    BackgroundLoader* loader = getBackgroundLoader();
    return loader != nullptr && loader->isBusy();
}

int32_t getCurrentSceneIndex() {
    return getSceneInfo().sceneIndex;
}

String getCurrentSceneName() {
    const SceneInfo& info = getSceneInfo();
    // A negative index covers two cases, a scene loaded by path and no such scene; loadedByPath
    // tells them apart.
    if (info.sceneIndex >= 0) {
        const RuntimeOptions* options = getRuntimeOptions();
        return options != nullptr ? options->sceneNameAt(info.sceneIndex) : String();
    }
    return info.loadedByPath ? info.sceneName : String();
}

int32_t getSceneCount() {
    const RuntimeOptions* options = getRuntimeOptions();
    return options != nullptr ? options->sceneCount() : 0;
}

bool isScenePackageOpen(std::string_view name) {
    ResourceDatabase* database = getResourceDatabase();
    // The empty name is refused first, since it would otherwise format to the bare prefix
    // "BundleScene-".
    return database != nullptr && !name.empty() &&
           database->isExplicitlyOpened(applicationBundleScenePath(name).view());
}

bool resolveSceneToLoad(std::string_view name, int32_t index, SceneToLoad& out) {
    // Clearing the record first means that a failed call leaves default values rather than those
    // of an earlier request.
    out = SceneToLoad{};
    if (index == -1) {
        // A bundle scene wins over a list scene of the same name. This branch leaves sceneIndex at
        // its default, as the scene has no place in the list, and notes the name in the shared
        // scene info instead.
        if (isScenePackageOpen(name)) {
            out.scenePath = applicationBundleScenePath(name);
            formatString(out.dependencyPath, kBundleSceneDependencyFormat, std::string(name).c_str());
            getSceneInfo().requestedPath = String(name);
            return true;
        }
        const RuntimeOptions* options = getRuntimeOptions();
        // Without runtime options the index stays -1 and the file name below is empty, which leads
        // to the error.
        index = options != nullptr ? options->findSceneIndex(name) : -1;
    }
    const RuntimeOptions* options = getRuntimeOptions();
    const String file = options != nullptr ? options->sceneFileAt(index) : String();
    const String path = applicationSceneFilePath(file);
    // The full path serves for this check alone; the record receives the list's own name, relative
    // to the data folder where it was so.
    if (file.empty() || !isRegularFile(path.view())) {
        // snprintf cuts a message that is too long for the buffer and still ends it with a zero.
        char message[512];
        std::snprintf(
            message, sizeof(message),
            "The scene '%s' (build index %d) cannot be loaded: it is not in the game's scene list or "
            "its data file is missing",
            std::string(name).c_str(), static_cast<int>(index));
        VIREO_REPORT_ERROR(message);
        return false;
    }
    out.scenePath = file;
    out.dependencyPath = applicationSceneDependency(index);
    out.sceneIndex = index;
    return true;
}

void setRunInBackground(bool enabled) {
    ApplicationSettings* settings = getApplicationSettings();
    // The setting is stored as a number, so it is compared as a bool: a non-zero value already
    // counts as enabled, and setting it again does nothing.
    if (settings == nullptr || (settings->runInBackground != 0) == enabled) {
        return;
    }
    settings->runInBackground = enabled ? 1 : 0;
    // A paused application that may now run in the background resumes at once: audio and the clocks go on,
    // the pressed keys are forgotten and the active entities hear that the pause is over.
    if (enabled && getApplicationState() != kApplicationRunning) {
        setApplicationState(kApplicationRunning);
    }
}

bool setBackgroundLoadingPriority(ThreadPriority level) {
    BackgroundLoader* loader = getBackgroundLoader();
    return loader != nullptr && loader->setPriority(level);
}

ThreadPriority getBackgroundLoadingPriority() {
    // Looks for an existing loader through findBackgroundLoader, unlike the setter, so that
    // reading the priority need not bring a loader into being.
    const BackgroundLoader* loader = findBackgroundLoader();
    return loader != nullptr ? loader->getPriority() : kThreadPriorityNormal;
}

String findScriptRuntimeSubfolder() {
    const String& folderName = g_shellState.runtimeFolderName;
    const String base =
        joinPath(getDataFolderPath().view(),
                 folderName.empty() ? std::string_view(kRuntimeFolderName) : folderName.view());
    // The order matters: when both sub-folders exist, the architecture folder wins. If neither
    // does, the base is returned without a check that it exists.
    for (const char* sub : {kScriptRuntimeArchitectureFolder, kScriptRuntimeLibraryFolder}) {
        String candidate = joinPath(base.view(), sub);
        if (isDirectory(candidate.view())) {
            return candidate;
        }
    }
    return base;
}

} // namespace vireo
