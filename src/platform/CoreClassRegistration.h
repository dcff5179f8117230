#pragma once
// The classes the engine always contains: registerAllCoreClasses installs their class callbacks (the
// class registry then runs them in class-id order), then lets the optional modules install theirs.
// Classes of subsystems that are not part of the program yet join this list as they land.

namespace vireo {

void registerAllCoreClasses();

// One class-callback registration per class.
void registerEntityClassCallbacks();
void registerComponentClassCallbacks();
void registerSceneSettingsManagerClassCallbacks();
void registerTransformClassCallbacks();
void registerTimeManagerClassCallbacks();
void registerGlobalManagerClassCallbacks();
void registerManagerBaseClassCallbacks();
void registerContentObjectClassCallbacks();
void registerNameTableManagerClassCallbacks();
void registerNamedAssetClassCallbacks();
void registerDelayedCallManagerClassCallbacks();
void registerVisibilitySceneDataClassCallbacks();
void registerNetworkManagerClassCallbacks();
void registerNetworkSessionManagerClassCallbacks();
// The built-in module list: registers the (initialise, shutdown) pair of every optional module.
void registerEngineModules();

} // namespace vireo
