#pragma once
// The two start-up stages of the engine and its shutdown.
//
// The core stage registers every class, builds the manager table, the screen manager and the display
// list and runs the classes' init callbacks; initializeEngineWithDataFolder wraps it with the data
// folder's checks and loads the essential managers from the start-up data. The graphics stage creates the
// graphics device, the job queue and the shader defaults and completes the message system; startGraphics
// wraps it with the GPU check and completes the global managers. shutdownEngineSystems undoes both when a
// quit is accepted; unloadAllObjects destroys every object in a fixed order of passes.

#include "core/containers/String.h"

#include <cstdint>
#include <string_view>

namespace vireo {

class Object;

// Bit 17 of the object flag word: the object is kept across scene loads (it lies among the inherited
// flags, bits 15-18).
inline constexpr uint32_t kDontUnloadFlag = 1u << 17;
bool hasDontUnloadFlag(const Object& object);
void setDontUnloadFlag(Object& object, bool on);

// The class ids the passes tell apart.
// (script components, 114, and content bundles, 142, are named with the script services and the
// destruction).
inline constexpr int32_t kScriptAssetClassId = 115;
inline constexpr int32_t kFontAssetClassId = 128;

// Where the built-in packages are found below the base folder.
inline constexpr char kBuiltinResourcesRelativePath[] = "builtin/default_resources";

// Log lines and the start-up error of the stages.
inline constexpr char kEngineStartupHeading[] = "The game engine could not be started";
inline constexpr char kGraphicsStartFailedText[] = "The graphics device could not be started.";

// The native plug-in that the first stage preloads when the runtime options ask for it (switch15), before
// any script runs.
inline constexpr char kPreloadedPluginLibraryName[] = "libvireo_preload_plugin.so";
// The render plug-ins' device event of the preload: the plug-in system starts, no device exists yet.
inline constexpr int32_t kPreloadDeviceEvent = 0;

// When the runtime options of manager slot 10 have switch15 set: kPreloadedPluginLibraryName goes
// through the scripts' native-library resolver, then the render plug-ins receive device event 0 with no
// native device and the null renderer type. Nothing otherwise, or while the render plug-in services are
// missing.
void preloadNativePlugin();

// False when the start-up data file is not a regular file in the data folder (logged, no start-up error),
// when the core stage fails, or when the essential managers are missing from the start-up data (a start-up
// error with the loader's text).
bool initializeEngineWithDataFolder(const String& dataFolder, const String& baseFolder);
// Once: later calls return true at once.
bool initializeCoreSystems();
// The built-in packages' paths below the folder.
void registerBuiltinResourceFolders(const String& folder);
// initializeGraphicsSystems, the GPU check, the completion of the global managers and the GUI's default
// font. False after a start-up error (the graphics device, the GPU check) or a logged failure (the global
// managers).
bool startGraphics();
// Once: false when the graphics device cannot be created (the stage may then be tried again).
bool initializeGraphicsSystems();
void shutdownEngineSystems();
// keepMarked: objects with kDontUnloadFlag survive (except content bundles, script assets and script
// components). The settings of manager slot 0 always survive.
void unloadAllObjects(bool keepMarked);

bool areCoreSystemsInitialized();
bool areGraphicsSystemsInitialized();
// Clears both done flags (tests run the stages more than once per process).
void resetEngineStageFlags();

} // namespace vireo
