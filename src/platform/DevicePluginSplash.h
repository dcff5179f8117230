#pragma once
// The splash of an optional device plug-in (a head-mounted display's, for one): when the runtime options
// switch it on, the plug-in's script library brings three managed classes, found by name among the loaded
// script assemblies. The first answers whether the plug-in still holds the splash back; the other two are
// the script components of the splash entity that the scene splash then shows in place of its own camera.
// Missing classes leave all of it inactive, without a report.
//
// The plug-in's native library is loaded at start-up by the first engine stage's preloadNativePlugin
// (EngineStages.h), which reads the same switch. Main thread only.

#include <cstdint>

namespace vireo {

class Entity;
struct ColorRGBA;

// The plug-in's script library, loaded through the scripts' native-library resolver at the first use.
inline constexpr char kDevicePluginScriptLibraryName[] = "libvireo_device_splash.so";
// The three classes (no namespace): the gate, whose static method tells whether the plug-in still holds
// the splash back, and the two script components of the splash entity.
inline constexpr char kDevicePluginGateClassName[] = "SplashGate";
inline constexpr char kDevicePluginViewClassName[] = "SplashView";
inline constexpr char kDevicePluginCameraClassName[] = "SplashCamera";
static_assert(sizeof(kDevicePluginGateClassName) - 1 == 10 && sizeof(kDevicePluginViewClassName) - 1 == 10 &&
              sizeof(kDevicePluginCameraClassName) - 1 == 12);
// The gate's static method: no parameters, a bool.
inline constexpr char kDevicePluginGateMethodName[] = "IsHoldingSplash";
// The splash entity's name and its engine components (before the two script components).
inline constexpr char kDevicePluginSplashEntityName[] = "Splash";
static_assert(sizeof(kDevicePluginSplashEntityName) - 1 == 6);
// The gate's answers of "not holding" that the splash waits for before it starts.
inline constexpr int32_t kDevicePluginSplashChecks = 3;

// The runtime options exist and switch the plug-in on (switch15).
bool isDevicePluginEnabled();
// Enabled and all three classes found (the set-up runs once, at the first call of this or the three
// below).
bool isDevicePluginReady();
// False unless ready; otherwise, while checks remain, asks the gate once and counts a "not holding" answer
// (an answer that throws counts too). True once every check is counted.
bool isDevicePluginSplashDone();
// The splash entity (the name, a transform, the view and camera script components), or null when not
// ready or when it cannot be made.
Entity* createDevicePluginSplash();
// When ready: the background colour of every camera of the camera registry.
void setCameraBackgroundsForDevicePlugin(const ColorRGBA& colour);
// Forgets the set-up, the classes and the checks (a new script runtime has other classes).
void resetDevicePluginState();

} // namespace vireo
