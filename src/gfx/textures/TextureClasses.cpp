/*
 * Forwards to the registration function of each texture class, 2D textures first and render
 * targets last, and keeps no state of its own.
 */
#include "gfx/textures/TextureClasses.h"

#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TiledTexture.h"
#include "gfx/textures/VolumeTexture.h"

namespace vireo {

void registerTextureClasses() {
    registerTexture2DClass();
    registerCubeTextureClass();
    registerVolumeTextureClass();
    registerTiledTextureClass();
    registerRenderTargetTextureClass();
}

} // namespace vireo
