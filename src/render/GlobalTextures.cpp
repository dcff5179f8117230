#include "render/GlobalTextures.h"

#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/Texture.h"

namespace vireo {

TextureBinding* setGlobalTexture(int32_t nameId, const Texture* texture) {
    PropertySheet& sheet = getGlobalPropertySheet();
    if (texture == nullptr) {
        return sheet.setTextureWithScaleOffset(nameId, 0, kTextureDimension2D, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                               0.0f);
    }
    // A texture the device could not take at its own size is sampled through its padded copy.
    return sheet.setTextureWithScaleOffset(nameId, texture->getPaddedTextureId(), texture->getDimension(),
                                           static_cast<float>(texture->getWidth()),
                                           static_cast<float>(texture->getHeight()), 1.0f, 1.0f, 0.0f, 0.0f);
}

} // namespace vireo
