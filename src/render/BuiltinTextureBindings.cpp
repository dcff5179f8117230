#include "render/BuiltinTextureBindings.h"

#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/Texture.h"

namespace vireo {

void setBuiltinTextureBinding(int32_t record, Texture* texture, int32_t texelSizeVector) {
    ShaderBuiltinValues& builtins = getShaderBuiltinValues();
    if (record < 0 || record >= kShaderBuiltinTextureCount) {
        return;
    }
    TextureBinding& binding = builtins.textures[record];
    if (texture == nullptr) {
        binding.assignTexture(0, 0, nullptr);
        return;
    }
    binding.assignTexture(texture->textureId, texture->getDimension(), nullptr);
    binding.uvScale[0] = texture->uvScale.x;
    binding.uvScale[1] = texture->uvScale.y;
    binding.mipBias = texture->settings.mipBias;
    if (texelSizeVector >= 0 && texelSizeVector < kShaderBuiltinVectorCount) {
        const float width = static_cast<float>(texture->getWidth());
        const float height = static_cast<float>(texture->getHeight());
        builtins.vectors[texelSizeVector] =
            PropertyVector{texture->texelSize.x, texture->texelSize.y, width, height};
    }
}

TextureId getDefaultTextureIdForDimension(int32_t dimension) {
    // A binding of no dimension, or of any, is drawn as a 2D texture: it samples the 2D default. Without
    // one the unit would be given no texture, and the device would leave the unit's previous texture bound
    // (whatever was drawn before).
    const bool drawnAs2D = dimension == 0 || dimension == TextureBinding::kTextureDimensionAnyCode;
    Texture* texture = getDefaultTextureForDimension(drawnAs2D ? kTextureDimension2D : dimension);
    return texture != nullptr ? texture->textureId : 0;
}

void installBuiltinTextureBindings() {
    setBuiltinTextureBindingSink(&setBuiltinTextureBinding);
    setDefaultTextureProvider(&getDefaultTextureIdForDimension);
}

void uninstallBuiltinTextureBindings() {
    for (int32_t record = 0; record < kShaderBuiltinTextureCount; ++record) {
        setBuiltinTextureBinding(record, nullptr, -1);
    }
    setBuiltinTextureBindingSink(nullptr);
    setDefaultTextureProvider(nullptr);
}

} // namespace vireo
