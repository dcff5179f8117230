#include "gfx/shaders/PropertySheet.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

namespace vireo {

void PropertySheet::release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VIREO_DELETE(this, kMemLabelShader);
    }
}

void PropertySheet::addTexture(int32_t nameId, const PropertyNode& declaration) {
    TextureBinding binding;
    binding.defaultTextureName = declaration.defaultTextureName;
    binding.dimension = declaration.textureDimension;
    binding.texGenMode = declaration.texGenMode;
    binding.matrixProperty =
        declaration.textureMatrixName.empty() ? -1 : NameId(declaration.textureMatrixName.c_str()).id;
    textures[nameId] = binding;
}

} // namespace vireo
