// The procedural material's registration, construction, run-time copies and target quality.
#include "proctex/engine/ProceduralMaterial.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "proctex/engine/ProceduralPackageLinking.h"

#include <string_view>

namespace vireo {

namespace {

Object* proceduralMaterialCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ProceduralMaterial, label, label, mode);
}

void proceduralMaterialRegisterClass() {
    setProceduralLinkFunction(linkProceduralServiceMaterials);
    if (findClassRecord(Material::kClassId) == nullptr) {
        registerMaterialClass();
    }
    addClassRecord(ProceduralMaterial::kClassId, Material::kClassId, ProceduralMaterial::kClassName,
                   static_cast<int32_t>(sizeof(ProceduralMaterial)), proceduralMaterialCreate, false);
}

// The copy's flags: it shares linked data through the package asset and clones its outputs at its first
// rebuild, and never bakes its own relink inputs.
uint32_t proceduralMaterialCopyFlags(uint32_t sourceFlags) {
    return (sourceFlags & ~kProceduralMaterialBakedRelinkInputs) | kProceduralMaterialNeedsOwnOutputs |
           kProceduralMaterialSharedLinkedData;
}

} // namespace

int32_t proceduralInputComponentCount(int32_t valueType) {
    switch (valueType) {
    case 0:
    case 1:
    case 2:
    case 3:
        return valueType + 1;
    case 4:
        return 1;
    case 8:
    case 9:
    case 10:
        return valueType - 6;
    default:
        return -1;
    }
}

bool proceduralInputIsInteger(int32_t valueType) {
    return valueType == 4 || (valueType >= 8 && valueType <= 10);
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode)
    : Material(label, mode), outputReferences(label), outputTextures(label), inputs(label),
      imageInputs(kMemLabelProceduralTexture) {
    // A material belongs to the scene load under way when it is made: the load waits for its work.
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        loadEpoch = service->getLoadEpoch();
    }
}

ProceduralMaterial::~ProceduralMaterial() {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->forgetMaterial(this);
    }
    releasePackageInstance();
    releaseProceduralImageInputs(*this);
    for (ProceduralImageInput& record : imageInputs) {
        VIREO_FREE(kMemLabelProceduralTexture, record.wideBuffer);
        record.wideBuffer = nullptr;
    }
}

ProceduralMaterial* ProceduralMaterial::createRuntime(int32_t awakeMode, MemoryLabel label) {
    if (findClassRecord(kClassId) == nullptr) {
        return nullptr;
    }
    auto* material = static_cast<ProceduralMaterial*>(produceObject(kClassId, 0, label, kCreateRegistered));
    if (material == nullptr) {
        return nullptr;
    }
    material->reset();
    material->awake(awakeMode);
    return material;
}

ProceduralMaterial* ProceduralMaterial::createCopy(const ProceduralMaterial& source) {
    ProceduralMaterial* copy = createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
    if (copy == nullptr) {
        return nullptr;
    }
    copy->packageReference = source.packageReference;
    copy->nameTag = source.nameTag;
    copy->widthExponent = source.widthExponent;
    copy->heightExponent = source.heightExponent;
    copy->outputReferences = source.outputReferences;
    copy->animationRate = source.animationRate;
    copy->inputs = source.inputs;
    copy->loadingBehaviour = source.loadingBehaviour;
    copy->flags = proceduralMaterialCopyFlags(source.flags);
    return copy;
}

void ProceduralMaterial::setTargetQuality(int32_t q) {
    targetQuality = q;
    switch (q) {
    case 0:
        passIndex = 1;
        break;
    case 1:
        passIndex = 2;
        break;
    case 2:
    case 3:
        passIndex = 3;
        break;
    default:
        passIndex = 0;
        break;
    }
}

ProceduralInputDesc* ProceduralMaterial::findInput(std::string_view inputName) {
    for (ProceduralInputDesc& input : inputs) {
        if (input.name.view() == inputName) {
            return &input;
        }
    }
    return nullptr;
}

void registerProceduralMaterialClass() {
    registerClassCallbacks(ProceduralMaterial::kClassId, proceduralMaterialRegisterClass, nullptr, nullptr,
                           nullptr);
}

} // namespace vireo
