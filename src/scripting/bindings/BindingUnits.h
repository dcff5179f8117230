#pragma once
// The registration functions of the binding units, and the list that registerAllScriptBindings runs in
// order: the units of the world and the script objects first, then those of the subsystems. Keep the
// order: the runtime may depend on the order in which internal calls are registered. Each unit lives in
// a source of this folder named after what it binds; a new unit adds its source and its function here.

namespace vireo {

// Each unit's source; a name with a number or a vague word in it is the unit's given name, and the comment
// says what it binds.
void registerObjectBaseBindings();         // ObjectBindings.cpp
void registerComponentOwnerBindings();     // ComponentBindings.cpp
void registerEntityBindings();             // EntityBindings.cpp
void registerTransformBindings();          // TransformBindings.cpp
void registerInputBindings1();             // ScriptBehaviourBindings.cpp: script components, coroutines
void registerScriptUtilityBindings();      // ScriptLogBindings.cpp: the script log
void registerWrappedRecordBindings();      // WrappedRecordBindings.cpp
void registerAnimationBindings2();         // AnimationCurveBindings.cpp: float curve key editing
void registerAssetBindings();              // ContentBundleBindings.cpp: content bundles
void registerSpriteBindings();             // SpriteBindings.cpp
void registerDiskCacheBindings();          // DiskCacheBindings.cpp
void registerWebRequestBindings();         // WebRequestBindings.cpp
void registerMeshBindings();               // MeshBindings.cpp
void registerRendererBindings();           // RendererBindings.cpp
void registerSkinningRendererBindings();   // SkinningRendererBindings.cpp
void registerScreenshotBindings();         // ScreenshotBindings.cpp
void registerComputeBindings();            // ComputeBindings.cpp
void registerShaderBindings();             // ShaderBindings.cpp: text assets, global shader state
void registerMaterialBindings();           // MaterialBindings.cpp: shaders, materials
void registerPropertyBlockBindings();      // PropertyBlockBindings.cpp
void registerTextureBindings();            // TextureBindings.cpp
void registerApplicationBindings();        // ApplicationBindings.cpp
void registerLoggingBindings();            // LoggingBindings.cpp: the log callback, paths, scenes
void registerInputBindings2();             // InputBindings.cpp: player input
void registerClipboardBindings();          // ClipboardBindings.cpp
void registerGuiLayoutBindings6();         // InputEventBindings.cpp: input events
void registerMathBindings();               // MathBindings.cpp
void registerNetworkQuaternionBindings();  // QuaternionBindings.cpp: quaternion operations
void registerNetworkManagerBindings();     // NetworkManagerBindings.cpp
void registerNetworkReplicationBindings(); // NetworkReplicationBindings.cpp: connections, streams, replicas
void registerSystemInfoBindings();         // SystemInfoBindings.cpp
void registerRandomBindings();             // RandomBindings.cpp
void registerSettingsStoreBindings();      // SettingsStoreBindings.cpp
void registerSettingsBindings();           // RenderSettingsBindings.cpp, ScreenBindings.cpp: one table
void registerLightBindings();              // LightBindings.cpp
void registerSmallBindings();              // EnableableComponentBindings.cpp: enable switch, main camera
void registerCameraBindings();             // CameraBindings.cpp
void registerRenderingBindings();          // RenderingBindings.cpp
void registerWorldTextBindings();          // WorldTextBindings.cpp: world-space text, the line renderer
void registerGuiBindings();                // GuiBindings.cpp: fonts, the screen GUI elements
void registerPhysics2DContactBindings();   // Physics2DContactBindings.cpp: the script form of 2D contacts
void registerPhysicsContactBindings();     // PhysicsContactBindings.cpp: the script form of 3D contacts
void registerCharacterMoverBindings();     // CharacterMoverBindings.cpp: the character mover
void registerImmediateGuiBindings();       // ImmediateGuiBindings.cpp: the immediate-mode GUI's state
void registerGuiStyleBindings();           // GuiStyleBindings.cpp: control styles
void registerTerrainBindings();            // TerrainBindings.cpp: terrain components and terrain data
void registerTrailBindings();              // TrailBindings.cpp: the trail renderer's settings
void registerParticleBindings();           // ParticleBindings.cpp: particle systems and their renderer
void registerSimpleParticleBindings();     // SimpleParticleBindings.cpp: the older particle components
void registerUiBindings();                 // UiBindings.cpp: the UI canvas classes (four tables)
void registerAudioBindings();              // AudioBindings.cpp: audio settings, clips, sources, filters
void registerPlanarPhysicsBindings();      // Physics2DBindings.cpp: the 2D world, bodies, joints
void registerPhysicsBindings();            // PhysicsBindings.cpp: 3D colliders and rigid bodies
void registerVideoTextureBindings();       // VideoTextureBindings.cpp: movie and camera textures
void registerNavigationBindings();         // NavigationBindings.cpp, NavAgentBindings.cpp: navigation

// The animation and avatar units.
void registerAnimationBindings3();         // HumanSkeletonBindings.cpp: the human skeleton's catalogue
void registerAvatarBindings1();            // HumanSkeletonBindings.cpp: avatars built from a hierarchy
void registerAvatarBindings2();            // HumanSkeletonBindings.cpp: avatars' human data, the names
void registerControllerOverrideBindings(); // ControllerOverrideBindings.cpp: clip override controllers
void registerAnimatorBindings1();          // AnimatorBindings.cpp: the animator's layers and parameters
void registerAnimatorBindings2();          // AnimatorHierarchyBindings.cpp: flattening and restoring nodes
void registerAnimatorGoalBindings();       // AnimatorGoalBindings.cpp: IK goals, look-at, target matching

// Input a game's script replays through the window messages real devices give.
void registerReplayedInputBindings(); // ReplayedInputBindings.cpp

// Procedural materials and their output textures.
void registerProceduralTextureBindings(); // ProceduralTextureBindings.cpp

// Script objects by class name, built-in resources, coroutine handles, the empty string list.
void registerObjectBindings();     // ResourceBindings.cpp
void registerStringListBindings(); // ResourceBindings.cpp

using BindingRegistrationFunction = void (*)();
inline constexpr BindingRegistrationFunction kBindingRegistrationFunctions[] = {
    registerScriptUtilityBindings,
    registerInputBindings1,
    registerObjectBaseBindings,
    registerComponentOwnerBindings,
    registerEntityBindings,
    registerTransformBindings,
    registerWrappedRecordBindings,
    registerAnimationBindings2,
    registerAssetBindings,
    registerSpriteBindings,
    registerDiskCacheBindings,
    registerWebRequestBindings,
    registerMeshBindings,
    registerRendererBindings,
    registerSkinningRendererBindings,
    registerScreenshotBindings,
    registerComputeBindings,
    registerShaderBindings,
    registerMaterialBindings,
    registerPropertyBlockBindings,
    registerTextureBindings,
    registerApplicationBindings,
    registerLoggingBindings,
    registerInputBindings2,
    registerClipboardBindings,
    registerGuiLayoutBindings6,
    registerMathBindings,
    registerNetworkQuaternionBindings,
    registerNetworkManagerBindings,
    registerNetworkReplicationBindings,
    registerSystemInfoBindings,
    registerRandomBindings,
    registerSettingsStoreBindings,
    registerSettingsBindings,
    registerLightBindings,
    registerSmallBindings,
    registerCameraBindings,
    registerRenderingBindings,
    registerWorldTextBindings,
    registerGuiBindings,
    registerPhysics2DContactBindings,
    registerPhysicsContactBindings,
    registerCharacterMoverBindings,
    registerImmediateGuiBindings,
    registerGuiStyleBindings,
    registerTerrainBindings,
    registerTrailBindings,
    registerParticleBindings,
    registerSimpleParticleBindings,
    registerUiBindings,
    registerAudioBindings,
    registerVideoTextureBindings,
    registerPlanarPhysicsBindings,
    registerPhysicsBindings,
    registerAnimationBindings3,
    registerAvatarBindings1,
    registerAvatarBindings2,
    registerControllerOverrideBindings,
    registerAnimatorBindings1,
    registerAnimatorBindings2,
    registerAnimatorGoalBindings,
    registerNavigationBindings,
    registerReplayedInputBindings,
    registerProceduralTextureBindings,
    registerObjectBindings,
    registerStringListBindings,
};

} // namespace vireo
