#pragma once
// TerrainLayerMaterialSet: the materials one terrain's patches draw with. Near ground draws in passes of
// four layers: pass 0 with the first-pass shader, every further pass with the add-pass shader blended
// over it; far ground draws once with the base material, which shows the pre-blended base texture. Each
// pass gets its control texture (the weight texture of its four layers) and the texture, tiling and
// second texture of each of its layers. A template material (the terrain's own material) gives its shader
// and properties to every material of the set; without one the built-in terrain shaders serve.
//
// At most kMaxLayerPasses passes are drawn (128 layers); the layers beyond them are not drawn.

#include "core/objects/ObjectReference.h"

#include <cstdint>

namespace vireo {

class Material;
class Shader;
class TerrainDataAsset;

inline constexpr int32_t kMaxLayerPasses = 32;
// The layers one pass draws.
inline constexpr int32_t kLayersPerPass = 4;

// Property names of the terrain shaders.
inline constexpr char kTerrainControlProperty[] = "_Control";
inline constexpr char kTerrainBaseTextureProperty[] = "_MainTex";
inline constexpr const char* kTerrainLayerProperties[kLayersPerPass] = {"_Splat0", "_Splat1", "_Splat2",
                                                                        "_Splat3"};
inline constexpr const char* kTerrainSecondLayerProperties[kLayersPerPass] = {"_Normal0", "_Normal1",
                                                                              "_Normal2", "_Normal3"};

class TerrainLayerMaterialSet {
public:
    explicit TerrainLayerMaterialSet(int32_t terrainDataId) { owner.instanceId = terrainDataId; }
    ~TerrainLayerMaterialSet() { clear(); }
    TerrainLayerMaterialSet(const TerrainLayerMaterialSet&) = delete;
    TerrainLayerMaterialSet& operator=(const TerrainLayerMaterialSet&) = delete;

    void findShaders(Material* templateMaterial);
    Material* getBaseMaterial(Material* templateMaterial);
    // The pass materials to draw, in order; passCount of them.
    Material* const* getPassMaterials(Material* templateMaterial, int32_t& passCount);
    void setLayerProperties(Material& material, int32_t channel, int32_t layerIndex, bool useSecondTextures);
    // Forgets the shaders and the template and destroys every material of the set.
    void clear();

    ObjectReference owner;
    Shader* baseShader = nullptr;
    Shader* firstPassShader = nullptr;
    Shader* addPassShader = nullptr;
    Material* passMaterials[kMaxLayerPasses] = {};
    Material* baseMaterial = nullptr;
    Material* templateMaterial = nullptr;

private:
    TerrainDataAsset* resolveOwner() const;
};

} // namespace vireo
