/*
 * Finds the shaders for a terrain's layer passes and its far-ground draw, then makes and refreshes
 * the materials that use them. Both getters start with findShaders, which keeps its result per
 * template and throws the whole set away when the template changes. Materials are created on first
 * need and reused, but template properties and terrain textures are written again on each call, so
 * layer edits show without a rebuild. The terrain data is resolved from its id each time, and a
 * null result is handled as a terrain without layers.
 */
#include "terrain/render/TerrainLayerMaterialSet.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "terrain/TerrainDataAsset.h"

#include <algorithm>

namespace vireo {

namespace {

// The template shader's dependencies that name the other two terrain shaders.
constexpr char kTerrainAddPassDependency[] = "AddPassShader";
constexpr char kTerrainBaseDependency[] = "BaseMapShader";
// The built-in terrain shaders, and the shader every terrain material falls back to.
constexpr char kTerrainBuiltinBaseShader[] = "Terrain/Base";
constexpr char kTerrainBuiltinFirstPassShader[] = "Terrain/Layers/First Pass";
constexpr char kTerrainBuiltinAddPassShader[] = "Terrain/Layers/Add Pass";
constexpr char kTerrainFallbackShader[] = "Diffuse";
// A shader whose tag of this name holds this value sets the layer textures of its passes.
constexpr char kTerrainSplatTag[] = "SplatCount";
constexpr char kTerrainSplatTagValue[] = "4";
constexpr uint32_t kTerrainMaterialFlags = 13;

Material* terrainMakeMaterial(Shader* shader) {
    Material* material = Material::createForShader(shader, kTerrainMaterialFlags);
    return material;
}

// Callers run this before they set the terrain's own textures, because a copy made afterwards
// could overwrite them with the template's values.
void terrainTakeTemplate(Material& material, Material* templateMaterial) {
    if (templateMaterial != nullptr) {
        material.copyPropertiesFrom(*templateMaterial);
    }
}

} // namespace

TerrainDataAsset* TerrainLayerMaterialSet::resolveOwner() const {
    return static_cast<TerrainDataAsset*>(owner.resolveChecked(TerrainDataAsset::kClassId));
}

// Material pointers handed out earlier by the getters are dead after this. The shaders and the
// template are only forgotten, as the set does not own them.
void TerrainLayerMaterialSet::clear() {
    baseShader = nullptr;
    firstPassShader = nullptr;
    addPassShader = nullptr;
    templateMaterial = nullptr;
    for (Material*& material : passMaterials) {
        destroyObject(material);
        material = nullptr;
    }
    destroyObject(baseMaterial);
    baseMaterial = nullptr;
}

// Fills the three shader slots by preference: the template's shader and its dependencies, then the
// built-in shaders by name, then the fallback. A repeated call with the same template returns at
// once while a base shader is held; clear() forces a new search.
void TerrainLayerMaterialSet::findShaders(Material* templateValue) {
    if (baseShader != nullptr && templateValue == templateMaterial) {
        return;
    }
    // The kept materials were made from the old template's shaders, so they go with it. clear()
    // also nulls templateMaterial, which is why the new value is stored after the call.
    if (templateValue != templateMaterial) {
        clear();
        templateMaterial = templateValue;
    }
    if (templateValue != nullptr) {
        firstPassShader = templateValue->getShaderOrDefault();
        if (firstPassShader != nullptr) {
            addPassShader = firstPassShader->findDependency(String(kTerrainAddPassDependency));
            baseShader = firstPassShader->findDependency(String(kTerrainBaseDependency));
        }
    }
    if (baseShader == nullptr) {
        baseShader = findShaderByNameForMaterials(kTerrainBuiltinBaseShader);
    }
    if (firstPassShader == nullptr) {
        firstPassShader = findShaderByNameForMaterials(kTerrainBuiltinFirstPassShader);
    }
    if (addPassShader == nullptr) {
        addPassShader = findShaderByNameForMaterials(kTerrainBuiltinAddPassShader);
    }
    // A template's shader that names no add-pass shader falls back without a report: terrains of up to
    // four layers never draw an add pass. A terrain without any first-pass shader is reported.
    if (firstPassShader == nullptr || addPassShader == nullptr) {
        Shader* fallback = findShaderByNameForMaterials(kTerrainFallbackShader);
        if (firstPassShader == nullptr) {
            VIREO_REPORT("The terrain's layer shaders were not found; the fallback shader draws the layers",
                         kDiagnosticError, owner.instanceId);
        }
        firstPassShader = firstPassShader != nullptr ? firstPassShader : fallback;
        addPassShader = addPassShader != nullptr ? addPassShader : fallback;
    }
    // Comes last so that firstPassShader has already had its own fallback; far ground then draws
    // with whatever shader the first pass got.
    if (baseShader == nullptr) {
        baseShader = firstPassShader;
    }
}

// Returns null when no material could be made. The material belongs to the set and a later call
// may replace it, so fetch it for each use instead of keeping the pointer.
Material* TerrainLayerMaterialSet::getBaseMaterial(Material* templateValue) {
    findShaders(templateValue);
    TerrainDataAsset* data = resolveOwner();
    Texture2D* baseTexture = data != nullptr ? data->textureLayers.getBaseTexture() : nullptr;
    const int32_t baseName = NameId(kTerrainBaseTextureProperty).id;
    // A kept material whose base texture reads back null is made anew rather than refreshed.
    if (baseMaterial == nullptr || baseMaterial->getTexture(baseName) == nullptr) {
        destroyObject(baseMaterial);
        baseMaterial = terrainMakeMaterial(baseShader);
    }
    if (baseMaterial == nullptr) {
        return nullptr;
    }
    terrainTakeTemplate(*baseMaterial, templateValue);
    baseMaterial->setTexture(baseName, baseTexture);
    return baseMaterial;
}

// Walks layers, not passes: the first layer of each group of four prepares the pass material, then
// each layer fills its own channel. With 6 layers, i = 4 opens pass 1 at channel 0, i = 5 fills
// channel 1, and passCount becomes 2. The returned array is the set's own storage.
Material* const* TerrainLayerMaterialSet::getPassMaterials(Material* templateValue, int32_t& passCount) {
    findShaders(templateValue);
    TerrainDataAsset* data = resolveOwner();
    // With no layers the loop below still runs once, so pass 0 is prepared and the ground can be
    // drawn.
    const int32_t layerCount = data != nullptr ? static_cast<int32_t>(data->textureLayers.layers.size()) : 0;
    // The passes beyond the cap are not drawn: their layers go without.
    const int32_t drawn = std::min(std::max(layerCount, 1), kMaxLayerPasses * kLayersPerPass);
    const int32_t baseName = NameId(kTerrainBaseTextureProperty).id;
    const int32_t controlName = NameId(kTerrainControlProperty).id;
    int32_t lastPass = 0;
    for (int32_t i = 0; i < drawn; ++i) {
        const int32_t pass = i / kLayersPerPass;
        Material*& material = passMaterials[pass];
        if (i % kLayersPerPass == 0) {
            lastPass = pass;
            if (material == nullptr) {
                Shader* shader = pass == 0 ? firstPassShader : addPassShader;
                if (shader == nullptr) {
                    VIREO_REPORT("The terrain's layer pass shader was not found; its layers are not drawn",
                                 kDiagnosticError, owner.instanceId);
                    break;
                }
                material = terrainMakeMaterial(shader);
                if (material == nullptr) {
                    break;
                }
                // Each pass sorts one step after the one before it, so add passes blend over
                // ground already drawn; pass 2 gets the material's own queue plus 2. This is done
                // at creation only, so that the pass number is not added again on later calls.
                material->customRenderQueue = material->getRenderQueue() + pass;
            }
            terrainTakeTemplate(*material, templateValue);
            if (material->hasProperty(baseName) && data != nullptr) {
                material->setTexture(baseName, data->textureLayers.getBaseTexture());
            }
            // Without the tag the loop ends here. The pass still counts, since lastPass is already
            // set, but it gets no control or layer textures and no further pass is prepared.
            if (material->getTag(kTerrainSplatTag, false, "") != String(kTerrainSplatTagValue)) {
                break;
            }
            Texture2D* control =
                layerCount > 0 && data != nullptr ? data->textureLayers.getWeightTexture(pass) : nullptr;
            material->setTexture(controlName, control);
        }
        setLayerProperties(*material, i - kLayersPerPass * pass, i, true);
    }
    passCount = lastPass + 1;
    return passMaterials;
}

// The channel picks the property names and must be 0 to 3, while layerIndex counts across the
// whole terrain: layer 6 is channel 2 of pass 1. An index outside the layer list is allowed and
// clears the channel's textures.
void TerrainLayerMaterialSet::setLayerProperties(Material& material, int32_t channel, int32_t layerIndex,
                                                 bool useSecondTextures) {
    const int32_t layerName = NameId(kTerrainLayerProperties[channel]).id;
    const int32_t secondName = NameId(kTerrainSecondLayerProperties[channel]).id;
    const bool setSecond = useSecondTextures && material.hasProperty(secondName);
    TerrainDataAsset* data = resolveOwner();
    if (data != nullptr && layerIndex >= 0 &&
        static_cast<size_t>(layerIndex) < data->textureLayers.layers.size()) {
        const TerrainTextureLayer& layer = data->textureLayers.layers[static_cast<size_t>(layerIndex)];
        const Vector3 size = data->heightGrid.getWorldSize();
        if (material.hasProperty(layerName)) {
            material.setTexture(layerName, layer.texture.resolveChecked(Texture2D::kClassId));
            // The scale is the number of repeats across the terrain: a width of 1000 with tiles of
            // 10 gives 100, and a tile offset of 5 gives 0.5. tileSize.y runs along the ground's z
            // axis. A zero, negative or NaN tile size gives one repeat without offset and avoids
            // the division.
            const bool usable = layer.tileSize.x > 0.0f && layer.tileSize.y > 0.0f;
            material.setTextureScale(layerName,
                                     usable ? Vector2{size.x / layer.tileSize.x, size.z / layer.tileSize.y}
                                            : Vector2{1.0f, 1.0f});
            material.setTextureOffset(layerName, usable ? Vector2{layer.tileOffset.x / layer.tileSize.x,
                                                                  layer.tileOffset.y / layer.tileSize.y}
                                                        : Vector2{0.0f, 0.0f});
        }
        if (setSecond) {
            material.setTexture(secondName, layer.secondTexture.resolveChecked(Texture2D::kClassId));
        }
        return;
    }
    // There is no such layer, so null textures keep a reused material from showing one that was
    // here before.
    if (material.hasProperty(layerName)) {
        material.setTexture(layerName, nullptr);
    }
    if (setSecond) {
        material.setTexture(secondName, nullptr);
    }
}

} // namespace vireo
