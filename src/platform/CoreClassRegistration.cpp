/*
 * Builds the engine's table of class callbacks and attaches the hooks that tie subsystems to the
 * frame loop and to scene changes. Control enters at registerAllCoreClasses, which registers the
 * core classes first, then hands registerEngineModules to the module system and starts the module
 * initialisers, so physics, navigation, animation and UI add their classes last. A registration
 * only stores function pointers under a class id; the registry calls them afterwards. Hook edits
 * and install calls, in contrast, take effect at once on process-wide state, namely the global
 * hook lists and the shell's frame hook slots.
 */
#include "platform/CoreClassRegistration.h"

#include "animation/avatar/AvatarAsset.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/humanoid/HumanoidRig.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "animation/motion/ControllerOverrideAsset.h"
#include "audio/AudioModule.h"
#include "core/objects/ClassRegistry.h"
#include "core/startup/Modules.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/TextureClasses.h"
#include "input/InputManager.h"
#include "navigation/NavAgentComponent.h"
#include "navigation/NavLinkComponent.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "network/NetworkManagers.h"
#include "network/NetworkSessionManager.h"
#include "network/ReplicationComponent.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "physics/CharacterMover.h"
#include "physics/ClothComponent.h"
#include "physics/ClothMeshRenderer.h"
#include "physics/Collider.h"
#include "physics/FreeCloth.h"
#include "physics/HeightfieldCollider.h"
#include "physics/JointKinds.h"
#include "physics/MeshCollider.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SkinAttachedCloth.h"
#include "physics/SteadyForce.h"
#include "physics/SuspensionWheelCollider.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "platform/FrameFunction.h"
#include "platform/ProceduralDiskCache.h"
#include "platform/ShellServices.h"
#include "platform/SystemInformation.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "render/Camera.h"
#include "render/DetailLevelGroup.h"
#include "render/Renderer.h"
#include "render/ShaderReferenceSettings.h"
#include "render/TunableForce.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightingClasses.h"
#include "render/lighting/VisibilitySceneData.h"
#include "render/sprites/SpriteClasses.h"
#include "resources/ContentBundle.h"
#include "resources/PreloadList.h"
#include "resources/ResourceNameTable.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/TextAsset.h"
#include "terrain/TerrainModule.h"
#include "ui/LineComponent.h"
#include "ui/SpriteComponent.h"
#include "ui/TrailComponent.h"
#include "ui/UiAnchoredRect.h"
#include "ui/WorldTextComponent.h"
#include "ui/canvas/UiModule.h"
#include "ui/fonts/FontAsset.h"
#include "ui/screen/ScreenElements.h"
#include "world/AnimationBindingRegistry.h"
#include "world/DelayedCallManager.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ContentObject.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerBase.h"
#include "world/entities/NameTableManager.h"
#include "world/entities/NamedAsset.h"

namespace vireo {

// The one per-class function here that supplies more than a registration callback. The third
// argument creates the entity lists and the last one destroys the class state, so the two belong
// together: state added to one needs its counterpart in the other. The fourth callback stays null.
void registerEntityClassCallbacks() {
    registerClassCallbacks(Entity::kClassId, registerEntityClass, createEntityLists, nullptr,
                           destroyEntityClassState);
}

// Component shows the plain form which the per-class functions below repeat: a class id, the
// function that registers the class, and null for the three other callbacks, because the class has
// no state to set up or tear down through the registry. A new class of this kind needs its
// function here, a declaration in the header and a call in registerAllCoreClasses; without that
// call its row is never added.
void registerComponentClassCallbacks() {
    registerClassCallbacks(Component::kClassId, registerComponentClass, nullptr, nullptr, nullptr);
}

void registerSceneSettingsManagerClassCallbacks() {
    registerClassCallbacks(SceneSettingsManager::kClassId, registerSceneSettingsManagerClass, nullptr,
                           nullptr, nullptr);
}

void registerTransformClassCallbacks() {
    registerClassCallbacks(Transform::kClassId, registerTransformClass, nullptr, nullptr, nullptr);
}

void registerTimeManagerClassCallbacks() {
    registerClassCallbacks(TimeManager::kClassId, registerTimeManagerClass, nullptr, nullptr, nullptr);
}

void registerGlobalManagerClassCallbacks() {
    registerClassCallbacks(GlobalManager::kClassId, registerGlobalManagerClass, nullptr, nullptr, nullptr);
}

void registerManagerBaseClassCallbacks() {
    registerClassCallbacks(ManagerBase::kClassId, registerManagerBaseClass, nullptr, nullptr, nullptr);
}

void registerContentObjectClassCallbacks() {
    registerClassCallbacks(ContentObject::kClassId, registerContentObjectClass, nullptr, nullptr, nullptr);
}

void registerNameTableManagerClassCallbacks() {
    registerClassCallbacks(NameTableManager::kClassId, registerNameTableManagerClass, nullptr, nullptr,
                           nullptr);
}

void registerNamedAssetClassCallbacks() {
    registerClassCallbacks(NamedAsset::kClassId, registerNamedAssetClass, nullptr, nullptr, nullptr);
}

void registerDelayedCallManagerClassCallbacks() {
    registerClassCallbacks(DelayedCallManager::kClassId, registerDelayedCallManagerClass, nullptr, nullptr,
                           nullptr);
}

void registerVisibilitySceneDataClassCallbacks() {
    registerClassCallbacks(VisibilitySceneData::kClassId, registerVisibilitySceneDataClass, nullptr, nullptr,
                           nullptr);
}

void registerNetworkManagerClassCallbacks() {
    registerClassCallbacks(NetworkManager::kClassId, registerNetworkManagerClass, nullptr, nullptr, nullptr);
}

void registerNetworkSessionManagerClassCallbacks() {
    registerClassCallbacks(NetworkSessionManager::kClassId, registerNetworkSessionManagerClass, nullptr,
                           nullptr, nullptr);
}

namespace {

// The animation binding registry's script field tables are dropped when the animation hook list runs.
void registerAnimationBindingHooks() {
    // Held by reference because the edits must reach the global list; a copy would take the hook
    // and then be thrown away at the end of the function.
    HookList& hooks = getGlobalHookLists()[kHookListAnimation];
    // Removing before adding keeps a repeated registration from leaving a second entry. On a first
    // run there is nothing to remove, so this relies on remove accepting a function that is not in
    // the list.
    hooks.remove(clearScriptFieldTables);
    hooks.add(clearScriptFieldTables);
}

// The older particle components' random sequences restart from their seeds whenever a scene is loaded as
// the only scene (the scene loader runs the scene-loaded hook list then).
void registerSimpleParticleSeedingHook() {
    HookList& hooks = getGlobalHookLists().sceneLoaded;
    // The same remove-then-add order as for the animation hook. The entry is identified by the
    // function itself, so both lines must name the same function or the old entry would stay
    // behind.
    hooks.remove(seedSimpleParticleRandoms);
    hooks.add(seedSimpleParticleRandoms);
}

// The optional modules' initialise functions: each registers its own classes.
// The 3D physics module's frame hooks are the shell's five consecutive physics slots.
static_assert(kPhysicsFrameHookFirstSlot == kFrameHookPhysicsSimulate &&
                  kPhysicsFrameHookFirstSlot + 1 == kFrameHookPhysicsAfterFixedLoop &&
                  kPhysicsFrameHookFirstSlot + 2 == kFrameHookPhysicsBeforeFixedLoop &&
                  kPhysicsFrameHookFirstSlot + 3 == kFrameHookPhysicsAfterParticles &&
                  kPhysicsFrameHookFirstSlot + 4 == kFrameHookPhysicsFirstFixedStep,
              "the physics module fills the shell's physics hook slots in their order");
// The time scale of the zero-length step is the one the rigid body's animator move scales gravity by.
static_assert(static_cast<double>(kZeroStepTimeScale) == kPhysicsStillTimeScale,
              "the shell's zero-length step and the physics share one still time scale");

// Given to the physics module as its way into the scene-unloaded list. Because it removes the hook
// first, the module may start more than once in a process and the hook is still listed once.
void physicsAddSceneUnloadedHook(PhysicsFrameHook hook) {
    HookList& sceneUnloaded = getGlobalHookLists().sceneUnloaded;
    sceneUnloaded.remove(hook);
    sceneUnloaded.add(hook);
}

// Adds without removing first, unlike the scene-unloaded helper. The physics module receives this
// function together with physicsRemoveSceneLoadedHook, so the module itself decides how long its
// hook stays in the list.
void physicsAddSceneLoadedHook(PhysicsFrameHook hook) {
    getGlobalHookLists().sceneLoaded.add(hook);
}

void physicsRemoveSceneLoadedHook(PhysicsFrameHook hook) {
    getGlobalHookLists().sceneLoaded.remove(hook);
}

// The 3D physics module's classes in the module's order (class 55's initialisation starts the module and
// its clean-up stops it), after the shell services its start-up installs its hooks through.
void registerPhysicsClasses(void*) {
    // The initialiser is positional, and three of its five entries have the same signature: the
    // scene-unloaded add, the scene-loaded add and the scene-loaded remove. Swapping any of these
    // would still compile but would send hooks to the wrong list or take them out instead of
    // adding them, so check the order against the structure when changing it.
    setPhysicsShellHooks({setFrameHook, physicsAddSceneUnloadedHook, getProcessorCount,
                          physicsAddSceneLoadedHook, physicsRemoveSceneLoadedHook});
    // For the physics classes the third callback, where there is one, registers message handlers.
    // The rigid body, collider, mesh collider, heightfield collider and character mover rows have
    // it; passing null there instead would leave the class registered but its handlers never set
    // up.
    registerClassCallbacks(RigidBody::kClassId, registerRigidBodyClass, registerRigidBodyMessageHandlers,
                           nullptr, nullptr);
    // This call, like those for the physics material and the cloth component below, names no class
    // id because the row is put together in the class's own code. Reading only the
    // registerClassCallbacks calls here therefore gives an incomplete list of the module's
    // classes.
    registerPhysicsManagerCallbacks();
    registerClassCallbacks(Collider::kClassId, registerColliderClass, registerColliderMessageHandlers,
                           nullptr, nullptr);
    // The box's row registers the four primitive kinds.
    registerClassCallbacks(BoxCollider::kClassId, registerPrimitiveColliderClasses, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(SuspensionWheelCollider::kClassId, registerSuspensionWheelColliderClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(MeshCollider::kClassId, registerMeshColliderClass,
                           registerMeshColliderMessageHandlers, nullptr, nullptr);
    registerPhysicsMaterialCallbacks();
    // The base joint's row registers the four joint kinds.
    registerClassCallbacks(Joint::kClassId, registerJointClasses, nullptr, nullptr, nullptr);
    registerClassCallbacks(SteadyForce::kClassId, registerSteadyForceClass, nullptr, nullptr, nullptr);
    registerClothComponentCallbacks();
    registerClassCallbacks(FreeCloth::kClassId, registerFreeClothClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(HeightfieldCollider::kClassId, registerHeightfieldColliderClass,
                           registerHeightfieldColliderMessageHandlers, nullptr, nullptr);
    registerClassCallbacks(CharacterMover::kClassId, registerCharacterMoverClass,
                           registerCharacterMoverMessageHandlers, nullptr, nullptr);
    registerClassCallbacks(SkinAttachedCloth::kClassId, registerSkinAttachedClothClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(ClothMeshRenderer::kClassId, registerClothMeshRendererClass, nullptr, nullptr,
                           nullptr);
}
// The 2D physics: its classes (class 19 starts the module), its two frame hooks and its world reset after a
// scene's objects were destroyed.
void coreRegistrationPlanarPhysicsModule(void*) {
    registerPlanarPhysicsClasses();
    setFrameHook(kFrameHookPlanarPhysicsSimulate, runPlanarPhysicsFixedStep);
    setFrameHook(kFrameHookPlanarPhysicsAfterFixedLoop, runPlanarPhysicsInterpolation);
    // The same list the 3D physics reaches through physicsAddSceneUnloadedHook, edited directly
    // here with the same remove-then-add order so that the reset is listed once.
    HookList& sceneUnloaded = getGlobalHookLists().sceneUnloaded;
    sceneUnloaded.remove(resetPlanarB2WorldIfEmpty);
    sceneUnloaded.add(resetPlanarB2WorldIfEmpty);
}
// The navigation module: the area table, the mesh asset, the agent component, the scene settings whose
// initialisation creates the navigation manager that the frame's navigation hook runs, the link component
// and the obstacle component.
void coreRegistrationNavigationModule(void*) {
    registerClassCallbacks(NavAreaSettings::kClassId, registerNavAreaSettingsClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(NavMeshDataAsset::kClassId, registerNavMeshDataAssetClass, nullptr, nullptr,
                           nullptr);
    registerNavAgentComponentClass();
    // Ties the navigation manager's lifetime to this class's callbacks: the third creates it and
    // the last destroys it. The module itself is registered without a shutdown function, so this
    // row is where the manager's teardown is arranged.
    registerClassCallbacks(NavigationSceneSettings::kClassId, registerNavigationSceneSettingsClass,
                           createNavigationManager, nullptr, destroyNavigationManager);
    registerNavLinkComponentClass();
    registerNavObstacleComponentClass();
    // The slot is filled while the module initialises, whereas the manager is created only when
    // the registry later runs the class callbacks. Frames should therefore start only after both
    // steps.
    setFrameHook(kFrameHookNavigation, runNavigationFrameHook);
}
// The animation module: its asset classes, the avatar builder's human rig set-up, the older animation
// component with its start-up's frame hook through the shell's setter, the animator component whose
// start-up installs its manager's four hooks, the clip override controller's callbacks last.
void coreRegistrationAnimationModule(void*) {
    registerAnimationClipAssetCallbacks();
    registerAvatarAssetCallbacks();
    installHumanRigSetUp();
    // The shell's setter is passed as a function, here and to the animator component below, so the
    // animation code can fill frame slots itself when it starts. Nothing is put into a slot by
    // this function directly.
    installAnimationFrameHookInstaller(setFrameHook);
    registerSimpleAnimationComponentCallbacks();
    registerAnimatorComponentCallbacks(setFrameHook);
    registerControllerOverrideAssetCallbacks();
    registerAnimationControllerAssetCallbacks();
}
// Adapts registerUiModule, which wants the frame hook setter, to the void* signature that
// registerModule expects of an initialiser. The parameter is unnamed because its value is not
// needed.
void coreRegistrationUiModule(void*) {
    registerUiModule(setFrameHook);
}

} // namespace

// Passed as a function to setBuiltInModuleList by registerAllCoreClasses, not called there
// directly. The five modules added with registerModule have a null shutdown function, so whatever
// they must undo has to hang on their class callbacks, as the navigation manager's destruction
// does. Audio goes through a registration function of its own.
void registerEngineModules() {
    registerModule(registerPhysicsClasses, nullptr);
    registerModule(coreRegistrationPlanarPhysicsModule, nullptr);
    registerAudioModule();
    registerModule(coreRegistrationNavigationModule, nullptr);
    registerModule(coreRegistrationAnimationModule, nullptr);
    registerModule(coreRegistrationUiModule, nullptr);
}

// Calls the per-class functions above, the registration functions of other subsystems and a few
// installers. Since the registry sorts by class id, moving a plain class row within the list does
// not change when its callbacks run; the installers act immediately, so their place does count, as
// does the module start at the end.
void registerAllCoreClasses() {
    // In the order of the engine's class list; the registry runs the callbacks in class-id order.
    registerEntityClassCallbacks();
    registerComponentClassCallbacks();
    registerSceneSettingsManagerClassCallbacks();
    registerTransformClassCallbacks();
    registerTimeManagerClassCallbacks();
    registerGlobalManagerClassCallbacks();
    registerEnableableComponentCallbacks();
    registerManagerBaseClassCallbacks();
    registerInputManagerClassCallbacks();
    registerContentObjectClassCallbacks();
    registerGraphicsQualityLevelsClassCallbacks();
    registerNameTableManagerClassCallbacks();
    registerDelayedCallManagerClassCallbacks();
    registerApplicationSettingsClassCallbacks();
    registerNamedAssetClassCallbacks();
    registerVisibilitySceneDataClassCallbacks();
    registerNetworkManagerClassCallbacks();
    registerNetworkSessionManagerClassCallbacks();
    registerReplicationComponentClass();
    registerContentBundleClassCallbacks();
    registerPreloadListClassCallbacks();
    registerShaderReferenceSettingsClassCallbacks();
    registerRuntimeOptionsClassCallbacks();
    registerResourceNameTableClass();
    registerRendererCallbacks();
    registerCameraClass();
    registerLightClass();
    registerLightingClasses();
    registerSpriteClasses();
    registerClassCallbacks(Shader::kClassId, registerShaderClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(ShaderLookupManager::kClassId, registerShaderLookupManagerClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(NamedTextAsset::kClassId, registerNamedTextAssetClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(Material::kClassId, registerMaterialClass, nullptr, nullptr, nullptr);
    // The service is created by the fourth callback, not the third as the navigation manager is.
    // The two are separate callbacks of the registry, so moving the function to the other position
    // would change when the service comes into being. The last callback destroys it.
    registerClassCallbacks(ProceduralPackageAsset::kClassId, registerProceduralPackageAssetClass, nullptr,
                           createProceduralTextureService, destroyProceduralTextureService);
    registerTextureClasses();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
    // Not a class registration: no class id is involved and the registry's ordering does not apply
    // to it.
    installProceduralDiskCache();
    registerLightmapTableClass();
    registerComputeProgramClass();
    registerSpriteAndMarkerClasses();
    registerSpriteComponentCallbacks();
    registerLineComponentCallbacks();
    registerTrailComponentCallbacks();
    registerWorldTextComponentCallbacks();
    registerFontAssetCallbacks();
    registerScreenElementCallbacks();
    registerMeshClass();
    // Edits the global hook lists at this point, so those lists must already be usable when
    // registerAllCoreClasses is called. The particle seeding hook below has the same need.
    registerAnimationBindingHooks();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerSkinningRendererClassCallbacks();
    registerDetailLevelGroupClassCallbacks();
    registerParticleSystemCallbacks();
    registerParticleRenderComponentCallbacks();
    registerSimpleParticleCallbacks();
    registerSimpleParticleSeedingHook();
    // Terrain is registered here with the core classes although it is called a module;
    // registerEngineModules does not list it, so changing the built-in module list does not affect
    // it.
    registerTerrainModuleClasses();
    registerTunableComponentClassCallbacks();
    // The graphics device runs processor skinning jobs through the mesh code's kernels.
    installSkinningJobRoutine();
    registerTextAssetClass();
    registerScriptAssetCallbacks();
    registerScriptManagerCallbacks();
    registerScriptComponentCallbacks();
    // Must come before runModuleInitializers, which is not given the list as an argument. In the
    // other order the initialisers would start before the built-in modules were known.
    setBuiltInModuleList(registerEngineModules);
    // A zero whose address serves as the initialisers' void* argument; the ones defined above
    // ignore it. It is a local variable, so an initialiser that does read it must not keep the
    // pointer after runModuleInitializers returns.
    int moduleArgument = 0;
    runModuleInitializers(&moduleArgument);
}

} // namespace vireo
