#pragma once
// The application's state as the script bindings give it to game scripts: the current scene and the scene
// list, whether background loading is busy, running in the background, the background loader's thread
// priority, built-in resources by managed type and name, and where the script runtime's files lie.

#include "core/containers/String.h"
#include "core/threads/Thread.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cstdint>
#include <string_view>

namespace vireo {

struct ManagedObject;
struct ScriptWrapper;

// A scene that a content bundle brings is the package of this name (the scene's name in it), with its
// dependency list in the second package; scenes of the list depend on "scene<index>Shared" (the first one
// on the start-up dependency package).
inline constexpr char kBundleScenePackageFormat[] = "BundleScene-%s";
inline constexpr char kBundleSceneDependencyFormat[] = "BundleScene-%s-shared";
inline constexpr char kSceneDependencyPackageFormat[] = "scene%dShared";
// The script runtime's files: this folder of the data folder, or its first sub-folder of these that exists.
inline constexpr char kScriptRuntimeArchitectureFolder[] = "x86_64";
inline constexpr char kScriptRuntimeLibraryFolder[] = "lib";

// The process's background loader is busy (the loader is made on first use).
bool isLoadingInBackground();
// The current scene's build index (negative after a load by path).
int32_t getCurrentSceneIndex();
// The list's name of the current scene, the path of a scene loaded by path, else empty.
String getCurrentSceneName();
// The scenes of the runtime options' list (0 without runtime options).
int32_t getSceneCount();
// A content bundle has opened the package of the scene of this name.
bool isScenePackageOpen(std::string_view name);

// The scene that a load by name or build index reads (SceneToLoad is the bindings' record).
// Index -1 looks the name up among the opened bundle scenes, then in the scene list (ignoring ASCII case).
// False, with an error naming the scene, when no scene of that name or index has a data file.
bool resolveSceneToLoad(std::string_view name, int32_t index, SceneToLoad& out);

// The project's run-in-background setting; turning it on while the application is paused resumes at once.
void setRunInBackground(bool enabled);
// False when the loader's thread is not running.
bool setBackgroundLoadingPriority(ThreadPriority level);
// The loader's thread priority (normal when there is no loader).
ThreadPriority getBackgroundLoadingPriority();

// The folder that holds the script runtime's files (see above).
String findScriptRuntimeSubfolder();

} // namespace vireo
