// Shaders and materials as scripts reach them (the material unit). Property names arrive as name ids (scripts
// get them from the name look-up call) or as strings, turned into name ids before the receiver is resolved.
// Object arguments are resolved before the receiver; a null or dead receiver raises the null-reference
// error.

#include "scripting/bindings/MaterialBindings.h"

#include "render/GlobalTextures.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/textures/Texture.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "render/GlobalTextures.h"
#include "resources/BuiltinResources.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ComputeBindings.h"
#include "scripting/bindings/ScriptNames.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

String materialBindingString(ManagedString* text) {
    String out;
    if (text != nullptr) {
        managedStringToString(out, text);
    }
    return out;
}

int32_t materialBindingNameId(ManagedString* text) {
    return nameIdFromManagedString(text).id;
}

Material* materialBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Material>(self);
}

Shader* materialBindingShader(ManagedObject* self) {
    return resolveBindingReceiver<Shader>(self);
}

// ---- shaders ----

ManagedObject* shaderBindingFind(ManagedString* name) {
    ShaderLookupManager* lookup = getShaderLookupManager();
    return lookup != nullptr ? bindingWrapperResult(lookup->findShaderByName(materialBindingString(name)))
                             : nullptr;
}

ManagedObject* shaderBindingFindBuiltin(ManagedString* name) {
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    if (index == nullptr) {
        return nullptr;
    }
    const String text = materialBindingString(name);
    return bindingWrapperResult(index->find(Shader::kClassId, std::string_view(text.c_str(), text.size())));
}

void shaderBindingEnableGlobalKeyword(ManagedString* keyword) {
    enableGlobalShaderKeyword(materialBindingString(keyword).c_str());
}

void shaderBindingDisableGlobalKeyword(ManagedString* keyword) {
    disableGlobalShaderKeyword(materialBindingString(keyword).c_str());
}

// A shader compiled from the source for the current device, bound to the new managed object.
void shaderBindingCreateFromSource(ManagedObject* self, ManagedString* source) {
    const String text = materialBindingString(source);
    auto* shader =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelRuntimeAssets, kCreateRegistered));
    if (shader == nullptr) {
        return;
    }
    shader->setSource(text);
    bindScriptWrapper(asScriptWrapper(self), shader);
}

// The same entry as the native setter: the scale and offset go back to identity with every new texture.
void shaderBindingSetGlobalTexture(int32_t name, ManagedObject* texture) {
    setGlobalTexture(name, resolveBindingArgument<Texture>(texture));
}

// Buffer properties are the sheet's 32-bit handles that program buffer parameters receive.
uint8_t shaderBindingSetGlobalBuffer(ManagedString* name, ManagedObject* buffer) {
    getGlobalPropertySheet().setInt(materialBindingNameId(name),
                                    static_cast<int32_t>(elementBufferDeviceHandle(buffer)));
    return bindingBoolResult(true);
}

uint8_t shaderBindingIsSupported(ManagedObject* self) {
    return bindingBoolResult(materialBindingShader(self)->isSupported());
}

int32_t shaderBindingMaximumLod(ManagedObject* self) {
    return materialBindingShader(self)->getMaximumLod();
}

void shaderBindingSetMaximumLod(ManagedObject* self, int32_t lod) {
    Shader* shader = materialBindingShader(self);
    if (shader->getMaximumLod() != lod) {
        shader->setMaximumLod(lod);
    }
}

int32_t shaderBindingRenderQueue(ManagedObject* self) {
    const ParsedShader* parsed = getShaderParsedForm(materialBindingShader(self));
    return parsed != nullptr ? parsed->renderQueue : materialBindingShader(self)->renderQueue;
}

// ---- a material's shader and properties ----

ManagedObject* materialBindingGetShader(ManagedObject* self) {
    return bindingWrapperResult(materialBindingSelf(self)->getShaderOrDefault());
}

void materialBindingSetShader(ManagedObject* self, ManagedObject* shader) {
    Shader* resolved = resolveBindingArgument<Shader>(shader);
    materialBindingSelf(self)->setShader(resolved);
}

void materialBindingSetColor(ManagedObject* self, int32_t name, const ColorRGBA* value) {
    materialBindingSelf(self)->setColor(name, *value);
}

void materialBindingGetColor(ManagedObject* self, int32_t name, ColorRGBA* out) {
    *out = materialBindingSelf(self)->getColor(name);
}

void materialBindingSetTexture(ManagedObject* self, int32_t name, ManagedObject* texture) {
    Texture* resolved = resolveBindingArgument<Texture>(texture);
    materialBindingSelf(self)->setTexture(name, resolved);
}

ManagedObject* materialBindingGetTexture(ManagedObject* self, int32_t name) {
    return bindingWrapperResult(materialBindingSelf(self)->getTexture(name));
}

void materialBindingGetTextureOffset(ManagedObject* self, ManagedString* name, Vector2* out) {
    const int32_t id = materialBindingNameId(name);
    *out = materialBindingSelf(self)->getTextureOffset(id);
}

void materialBindingGetTextureScale(ManagedObject* self, ManagedString* name, Vector2* out) {
    const int32_t id = materialBindingNameId(name);
    *out = materialBindingSelf(self)->getTextureScale(id);
}

void materialBindingSetTextureOffset(ManagedObject* self, ManagedString* name, const Vector2* value) {
    const int32_t id = materialBindingNameId(name);
    materialBindingSelf(self)->setTextureOffset(id, *value);
}

void materialBindingSetTextureScale(ManagedObject* self, ManagedString* name, const Vector2* value) {
    const int32_t id = materialBindingNameId(name);
    materialBindingSelf(self)->setTextureScale(id, *value);
}

void materialBindingSetMatrix(ManagedObject* self, int32_t name, const Matrix4x4* value) {
    materialBindingSelf(self)->setMatrix(name, value->m);
}

void materialBindingGetMatrix(ManagedObject* self, int32_t name, Matrix4x4* out) {
    std::memcpy(out->m, materialBindingSelf(self)->getMatrix(name), sizeof(out->m));
}

void materialBindingSetFloat(ManagedObject* self, int32_t name, float value) {
    materialBindingSelf(self)->setFloat(name, value);
}

float materialBindingGetFloat(ManagedObject* self, int32_t name) {
    return materialBindingSelf(self)->getFloat(name);
}

// The name is converted before the receiver is resolved.
uint8_t materialBindingSetBuffer(ManagedObject* self, ManagedString* name, ManagedObject* buffer) {
    const int32_t nameId = materialBindingNameId(name);
    const auto handle = static_cast<int32_t>(elementBufferDeviceHandle(buffer));
    return bindingBoolResult(materialBindingSelf(self)->setInt(nameId, handle));
}

uint8_t materialBindingHasProperty(ManagedObject* self, int32_t name) {
    return bindingBoolResult(materialBindingSelf(self)->hasProperty(name));
}

ManagedString* materialBindingGetTag(ManagedObject* self, ManagedString* tag, uint32_t searchFallbacks,
                                     ManagedString* defaultValue) {
    const String tagText = materialBindingString(tag);
    const String defaultText = materialBindingString(defaultValue);
    const String value = materialBindingSelf(self)->getTag(
        tagText.c_str(), !bindingBoolArgument(searchFallbacks), defaultText.c_str());
    return newManagedStringUtf8(value.c_str(), static_cast<uint32_t>(value.size()));
}

// The receiver's sheet becomes the blend of the two others' at t (clamped to [0, 1]).
void materialBindingLerp(ManagedObject* self, ManagedObject* start, ManagedObject* end, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Material* a = resolveBindingArgument<Material>(start);
    if (a == nullptr) {
        raiseNullReferenceError();
    }
    Material* b = resolveBindingArgument<Material>(end);
    if (b == nullptr) {
        raiseNullReferenceError();
    }
    Material* material = materialBindingSelf(self);
    for (Material* m : {a, b, material}) {
        if (m->propertySheet == nullptr) {
            m->buildPropertySheet();
        }
    }
    if (a->propertySheet == nullptr || b->propertySheet == nullptr || material->propertySheet == nullptr) {
        return;
    }
    material->sheetChanged = 1;
    material->propertySheet->blend(*a->propertySheet, *b->propertySheet, t);
    material->flushPassCaches();
}

int32_t materialBindingPassCount(ManagedObject* self) {
    return materialBindingSelf(self)->getPassCount();
}

// Prepares the pass for immediate drawing and keeps it as the script pass state.
uint8_t materialBindingSetPass(ManagedObject* self, int32_t pass) {
    Material* material = materialBindingSelf(self);
    const int32_t count = material->getPassCount();
    if (pass < 0 || pass >= count) {
        char message[320];
        std::snprintf(message, sizeof(message),
                      "Pass %d was set on material '%s', which has %d passes; nothing is drawn with it", pass,
                      material->getName(), count);
        reportDiagnostic(message, nullptr, __FILE__, __LINE__, kDiagnosticError, material->getInstanceId(),
                         0);
        return bindingBoolResult(false);
    }
    ScriptPassState& state = getScriptPassState();
    state.shader = material->shader;
    state.binding = material->applyPass(pass, 0, true);
    return bindingBoolResult(state.binding != nullptr);
}

int32_t materialBindingRenderQueue(ManagedObject* self) {
    return materialBindingSelf(self)->getRenderQueue();
}

void materialBindingSetRenderQueue(ManagedObject* self, int32_t queue) {
    Material* material = materialBindingSelf(self);
    if (material->customRenderQueue != queue) {
        material->customRenderQueue = queue;
    }
}

void materialBindingCreateForShader(ManagedObject* self, ManagedObject* shader) {
    Material* material = Material::createForShader(resolveBindingArgument<Shader>(shader), 0);
    if (material != nullptr) {
        bindScriptWrapper(asScriptWrapper(self), material);
    }
}

void materialBindingCreateCopy(ManagedObject* self, ManagedObject* source) {
    Material* from = resolveBindingArgument<Material>(source);
    if (from == nullptr) {
        raiseNullReferenceError();
    }
    Material* material = Material::createCopy(*from, 0);
    if (material != nullptr) {
        bindScriptWrapper(asScriptWrapper(self), material);
    }
}

void materialBindingEnableKeyword(ManagedObject* self, ManagedString* keyword) {
    const String text = materialBindingString(keyword);
    materialBindingSelf(self)->enableKeyword(text.c_str());
}

void materialBindingDisableKeyword(ManagedObject* self, ManagedString* keyword) {
    const String text = materialBindingString(keyword);
    materialBindingSelf(self)->disableKeyword(text.c_str());
}

ManagedArray* materialBindingKeywords(ManagedObject* self) {
    const uintptr_t count = materialBindingSelf(self)->keywordNames.size();
    ManagedArray* array =
        newManagedArray(getScriptClassHandleHolder()->commonClasses().stringClass, sizeof(void*), count);
    for (uintptr_t i = 0; i < count && array != nullptr; ++i) {
        const String& name = materialBindingSelf(self)->keywordNames[i];
        setManagedArrayElementRef(array, i,
                                  reinterpret_cast<ManagedObject*>(newManagedStringUtf8(
                                      name.c_str(), static_cast<uint32_t>(name.size()))));
    }
    return array;
}

void materialBindingSetKeywords(ManagedObject* self, ManagedArray* keywords) {
    StringVector names;
    const uint32_t count = keywords != nullptr ? managedArrayLength(keywords) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* text = reinterpret_cast<ManagedString*>(getManagedArrayElementRef(keywords, i));
        names.push_back(materialBindingString(text));
    }
    materialBindingSelf(self)->setKeywordNames(names);
}

// ---- procedural textures ----

void proceduralBindingStopGeneration() {
    stopProceduralGeneration(false);
}

// The mode of the service; the mode it starts with while there is no service.
int32_t proceduralBindingProcessorMode() {
    const ProceduralTextureService* service = getProceduralTextureService();
    return service != nullptr ? service->getMode() : kProceduralModeOneProcessor;
}

void proceduralBindingSetProcessorMode(int32_t mode) {
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->setMode(mode);
    }
}

#define VIREO_MATERIAL_BINDING(name, function)                                                               \
    { name, reinterpret_cast<const void*>(&function) }

const BindingEntry kMaterialBindingRows[] = {
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::Find", shaderBindingFind),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::FindBuiltin", shaderBindingFindBuiltin),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::EnableKeyword", shaderBindingEnableGlobalKeyword),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::DisableKeyword", shaderBindingDisableGlobalKeyword),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::CreateFromSourceNative", shaderBindingCreateFromSource),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::SetGlobalTexture", shaderBindingSetGlobalTexture),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::SetGlobalBuffer", shaderBindingSetGlobalBuffer),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::get_IsSupported", shaderBindingIsSupported),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::get_MaximumLod", shaderBindingMaximumLod),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::set_MaximumLod", shaderBindingSetMaximumLod),
    VIREO_MATERIAL_BINDING("VireoEngine.Shader::get_RenderQueue", shaderBindingRenderQueue),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::get_Shader", materialBindingGetShader),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::set_Shader", materialBindingSetShader),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetColorByRef", materialBindingSetColor),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetColorByRef", materialBindingGetColor),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetTexture", materialBindingSetTexture),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetTexture", materialBindingGetTexture),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetTextureOffsetByRef", materialBindingGetTextureOffset),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetTextureScaleByRef", materialBindingGetTextureScale),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetTextureOffsetByRef", materialBindingSetTextureOffset),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetTextureScaleByRef", materialBindingSetTextureScale),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetMatrixByRef", materialBindingSetMatrix),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetMatrixByRef", materialBindingGetMatrix),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetFloat", materialBindingSetFloat),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetFloat", materialBindingGetFloat),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetBuffer", materialBindingSetBuffer),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::HasProperty", materialBindingHasProperty),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::GetTag", materialBindingGetTag),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::Lerp", materialBindingLerp),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::get_PassCount", materialBindingPassCount),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::SetPass", materialBindingSetPass),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::get_RenderQueue", materialBindingRenderQueue),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::set_RenderQueue", materialBindingSetRenderQueue),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::CreateWithShaderNative", materialBindingCreateForShader),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::CreateWithMaterialNative", materialBindingCreateCopy),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::EnableKeyword", materialBindingEnableKeyword),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::DisableKeyword", materialBindingDisableKeyword),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::get_ShaderKeywords", materialBindingKeywords),
    VIREO_MATERIAL_BINDING("VireoEngine.Material::set_ShaderKeywords", materialBindingSetKeywords),
    VIREO_MATERIAL_BINDING("VireoEngine.ProceduralTextures::StopGeneration", proceduralBindingStopGeneration),
    VIREO_MATERIAL_BINDING("VireoEngine.ProceduralTextures::get_ProcessorMode",
                           proceduralBindingProcessorMode),
    VIREO_MATERIAL_BINDING("VireoEngine.ProceduralTextures::set_ProcessorMode",
                           proceduralBindingSetProcessorMode),
};

#undef VIREO_MATERIAL_BINDING

} // namespace

ScriptPassState& getScriptPassState() {
    static ScriptPassState state;
    return state;
}

void registerMaterialBindings() {
    registerBindingRows<kMaterialBindingRows>();
}

} // namespace vireo
