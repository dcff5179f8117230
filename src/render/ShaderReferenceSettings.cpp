/*
 * Gives a manager class its one list of shader references and the single transfer template that
 * describes its stored form, and registers the class. The class callbacks carry the render loop's
 * start and stop functions along with the registration.
 */
#include "render/ShaderReferenceSettings.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "render/CameraRendering.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <type_traits>

namespace vireo {

ShaderReferenceSettings::ShaderReferenceSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), references(kMemLabelShaderReferences) {}

template <typename Kind> void ShaderReferenceSettings::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    // Only the type tree builder and the converting reader are told the version; other kinds go
    // straight to the fields.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder> || std::is_same_v<Kind, ConvertingReader>) {
        kind.setVersion(kShaderReferenceSettingsTransferVersion);
    }
    transferObjectReferenceList(kind, references, kShaderReferenceSettingsListFieldName,
                                kShaderReferenceSettingsElementTypeName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ShaderReferenceSettings, ShaderReferenceSettings::kClassName);

Object* createShaderReferenceSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ShaderReferenceSettings, label, label, mode);
}

void registerShaderReferenceSettingsClass() {
    // The parent record comes first, because addClassRecord below names it as the base class.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(ShaderReferenceSettings::kClassId, GlobalManager::kClassId,
                   ShaderReferenceSettings::kClassName, static_cast<int32_t>(sizeof(ShaderReferenceSettings)),
                   createShaderReferenceSettingsObject, false);
}

void registerShaderReferenceSettingsClassCallbacks() {
    registerClassCallbacks(ShaderReferenceSettings::kClassId, registerShaderReferenceSettingsClass,
                           startRenderLoop, nullptr, stopRenderLoop);
}

} // namespace vireo
