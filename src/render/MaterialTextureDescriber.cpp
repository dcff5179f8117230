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
    out.textureId = kind.textureId;
    out.dimension = kind.getDimension();
    out.width = static_cast<float>(kind.getDataWidth());
    out.height = static_cast<float>(kind.getDataHeight());
    return true;
}

void installMaterialTextureDescriber() {
    setMaterialTextureDescriber(&describeTextureForMaterials);
}

} // namespace vireo
