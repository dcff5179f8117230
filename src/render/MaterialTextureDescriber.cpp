#include "render/MaterialTextureDescriber.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture.h"

namespace vireo {

bool describeTextureForMaterials(Object& texture, MaterialTextureDescription& out) {
    if (!isDerivedFrom(texture.getClassId(), Texture::kClassId)) {
        return false;
    }
    const Texture& kind = static_cast<const Texture&>(texture);
    // A texture the device could not take at its own size draws through its padded copy.
    out.textureId = kind.getPaddedTextureId();
    out.dimension = kind.getDimension();
    out.width = static_cast<float>(kind.getWidth());
    out.height = static_cast<float>(kind.getHeight());
    return true;
}

void installMaterialTextureDescriber() {
    setMaterialTextureDescriber(&describeTextureForMaterials);
}

} // namespace vireo
