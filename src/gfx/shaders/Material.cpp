#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"

namespace vireo {

namespace {

// The built-in material by instance id, so that a destroyed one is noticed and made again.
int32_t g_defaultMaterialId = 0;

} // namespace

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}

Shader* Material::getShaderOrDefault() const {
    Object* object = shader.resolveChecked(Shader::kClassId);
    return object != nullptr ? static_cast<Shader*>(object) : getDefaultShader();
}

void Material::setShader(Shader* value) {
    shader.instanceId = value != nullptr ? value->getInstanceId() : 0;
}

int32_t Material::getPassCount() const {
    const Shader* s = getShaderOrDefault();
    return s != nullptr ? s->getPassCount() : 0;
}

void markMaterialSheetChanged(Material* material) {
    if (material != nullptr) {
        material->sheetChanged = 1;
    }
}

Material* getDefaultMaterial() {
    if (Object* cached = ObjectReference::resolve(g_defaultMaterialId)) {
        return static_cast<Material*>(cached);
    }
    if (findClassRecord(Material::kClassId) == nullptr) {
        return nullptr;
    }
    auto* material = static_cast<Material*>(
        produceObject(Material::kClassId, 0, kMemLabelBuiltinMaterials, kCreateRegistered));
    if (material == nullptr) {
        return nullptr;
    }
    material->setName("Default");
    material->setShader(getDefaultShader());
    g_defaultMaterialId = material->getInstanceId();
    return material;
}

Object* createMaterialObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Material, label, label, mode);
}

void registerMaterialClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(Material::kClassId, NamedAsset::kClassId, Material::kClassName,
                   static_cast<int32_t>(sizeof(Material)), createMaterialObject, false);
}

} // namespace vireo
