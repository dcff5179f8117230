#pragma once
// The registration functions of the binding units, and the list that registerAllScriptBindings runs in
// order: the units of the world and the script objects first, then those of the subsystems. Each unit lives
// in a source of this folder named after what it binds; a new unit adds its function here.

namespace vireo {

void registerObjectBaseBindings();
void registerComponentOwnerBindings();
void registerEntityBindings();
void registerTransformBindings();
void registerInputBindings1();
void registerScriptUtilityBindings();
void registerWrappedRecordBindings();
void registerAssetBindings();
void registerSpriteAndDiskCacheBindings(); // DiskCacheBindings.cpp
void registerWebRequestBindings();         // WebRequestBindings.cpp
void registerMeshBindings();               // MeshBindings.cpp
void registerRendererBindings();           // RendererBindings.cpp
void registerSkinningRendererBindings();   // SkinningRendererBindings.cpp
void registerScreenshotBindings();         // ScreenshotBindings.cpp
void registerComputeBindings();            // ComputeBindings.cpp
void registerShaderBindings();             // MaterialBindings.cpp
void registerMaterialBindings();           // MaterialBindings.cpp
void registerPropertyBlockBindings();      // PropertyBlockBindings.cpp
void registerTextureBindings();            // TextureBindings.cpp
void registerApplicationBindings();        // ApplicationBindings.cpp
void registerLoggingBindings();            // ApplicationBindings.cpp
void registerInputBindings2();             // InputBindings.cpp
void registerClipboardBindings();          // InputEventBindings.cpp
void registerGuiLayoutBindings6();         // InputEventBindings.cpp
void registerMathBindings();               // MathBindings.cpp
void registerNetworkQuaternionBindings();  // MathBindings.cpp
void registerSystemInfoBindings();         // SystemInfoBindings.cpp
void registerRandomBindings();             // RandomBindings.cpp
void registerSettingsStoreBindings();      // RandomBindings.cpp
void registerSettingsBindings();           // ScreenBindings.cpp
void registerLightBindings();              // LightBindings.cpp
void registerSmallBindings();              // LightBindings.cpp
void registerCameraBindings();             // CameraBindings.cpp
void registerRenderingBindings();          // RenderingBindings.cpp

using BindingRegistrationFunction = void (*)();
inline constexpr BindingRegistrationFunction kBindingRegistrationFunctions[] = {
    registerScriptUtilityBindings,
    registerInputBindings1,
    registerObjectBaseBindings,
    registerComponentOwnerBindings,
    registerEntityBindings,
    registerTransformBindings,
    registerWrappedRecordBindings,
    registerAssetBindings,
    registerSpriteAndDiskCacheBindings,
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
    registerSystemInfoBindings,
    registerRandomBindings,
    registerSettingsStoreBindings,
    registerSettingsBindings,
    registerLightBindings,
    registerSmallBindings,
    registerCameraBindings,
    registerRenderingBindings,
};

} // namespace vireo
