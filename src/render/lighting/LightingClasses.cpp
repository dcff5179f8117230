/*
 * Makes the lighting classes known to the class registry: the scene render settings register
 * through their own call, while light probe sets, visibility portals, visibility boxes, material
 * projectors and sky material overrides are each handed over as a class id with its registration
 * function.
 */
#include "render/lighting/LightingClasses.h"

#include "core/objects/ClassRegistry.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/MaterialProjector.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/lighting/SkyDrawing.h"
#include "render/lighting/VisibilityPortals.h"

namespace vireo {

void registerLightingClasses() {
    registerSceneRenderSettingsClass();
    // The three null arguments supply no further callbacks for the class.
    registerClassCallbacks(LightProbeSet::kClassId, registerLightProbeSetClass, nullptr, nullptr, nullptr);
    registerClassCallbacks(VisibilityPortal::kClassId, registerVisibilityPortalClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(VisibilityBoxVolume::kClassId, registerVisibilityBoxVolumeClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(MaterialProjector::kClassId, registerMaterialProjectorClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(SkyMaterialOverride::kClassId, registerSkyMaterialOverrideClass, nullptr, nullptr,
                           nullptr);
}

} // namespace vireo
