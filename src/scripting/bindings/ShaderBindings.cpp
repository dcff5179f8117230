// Text assets and the global shader state as scripts reach them: a text asset's text and bytes, the global
// shader level of detail, global vector, float and matrix properties, property name ids, the coordinate
// mode and matrix property of a global texture, and warming up every shader. Property names arrive as name
// ids (scripts get them from the name look-up call) or as strings, turned into name ids here.

#include "core/log/Log.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "render/lighting/ShaderWarmUp.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ScriptNames.h"
#include "world/TextAsset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

int32_t shaderBindingNameId(ManagedString* text) {
    return nameIdFromManagedString(text).id;
}

// ---- text assets ----

ManagedString* textAssetBindingText(ManagedObject* self) {
    const String& text = resolveBindingReceiver<TextAsset>(self)->text;
    // Up to the first zero byte.
    const size_t length = std::strlen(text.c_str());
    return newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(std::min(length, text.size())));
}

ManagedArray* textAssetBindingBytes(ManagedObject* self) {
    const String& text = resolveBindingReceiver<TextAsset>(self)->text;
    ManagedArray* array = newManagedArray(getScriptClassHandleHolder()->commonClasses().byteClass, 1,
                                          static_cast<uintptr_t>(text.size()));
    if (array != nullptr && !text.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, 1), text.data(), text.size());
    }
    return array;
}

// ---- global shader state ----

int32_t shaderBindingGlobalLod() {
    return getGlobalMaximumLod();
}

void shaderBindingSetGlobalLod(int32_t lod) {
    setGlobalMaximumLod(lod);
}

void shaderBindingSetGlobalVector(int32_t name, const Vector4* value) {
    getGlobalPropertySheet().setVector(name, PropertyVector{value->x, value->y, value->z, value->w});
}

void shaderBindingSetGlobalFloat(int32_t name, float value) {
    getGlobalPropertySheet().setFloat(name, value);
}

void shaderBindingSetGlobalMatrix(int32_t name, const Matrix4x4* value) {
    getGlobalPropertySheet().setMatrix(name, 1, value->m);
}

int32_t shaderBindingPropertyToId(ManagedString* name) {
    return shaderBindingNameId(name);
}

// The coordinate generation mode of a global texture property; a name the global sheet has no texture
// property of changes nothing.
void shaderBindingSetGlobalTextureCoordinateMode(ManagedString* name, int32_t mode) {
    TextureBinding* binding = getGlobalPropertySheet().findTextureBinding(shaderBindingNameId(name));
    if (binding != nullptr) {
        binding->setTexGenMode(mode);
    }
}

// Makes a global texture property read its texture matrix from the named matrix property.
void shaderBindingSetGlobalTextureMatrixProperty(ManagedString* name, ManagedString* matrixName) {
    if (name == nullptr) {
        VIREO_REPORT("The texture property name of a texture matrix property is null; nothing changes",
                     kDiagnosticError, 0);
        return;
    }
    if (matrixName == nullptr) {
        VIREO_REPORT("The matrix property name of a texture property is null; nothing changes",
                     kDiagnosticError, 0);
        return;
    }
    TextureBinding* binding = getGlobalPropertySheet().findTextureBinding(shaderBindingNameId(name));
    if (binding != nullptr) {
        binding->matrixProperty = shaderBindingNameId(matrixName);
        binding->matrixIsIdentity = 0;
    }
}

// ---- shader warm-up ----

void shaderBindingWarmUpAll() {
    warmUpAllShaders();
}

#define VIREO_SHADER_BINDING(name, function)                                                                 \
    { name, reinterpret_cast<const void*>(&function) }

const BindingEntry kShaderBindingRows[] = {
    VIREO_SHADER_BINDING("VireoEngine.TextAsset::get_Text", textAssetBindingText),
    VIREO_SHADER_BINDING("VireoEngine.TextAsset::get_Bytes", textAssetBindingBytes),
    VIREO_SHADER_BINDING("VireoEngine.Shader::get_GlobalMaximumLod", shaderBindingGlobalLod),
    VIREO_SHADER_BINDING("VireoEngine.Shader::set_GlobalMaximumLod", shaderBindingSetGlobalLod),
    VIREO_SHADER_BINDING("VireoEngine.Shader::SetGlobalVectorByRef", shaderBindingSetGlobalVector),
    VIREO_SHADER_BINDING("VireoEngine.Shader::SetGlobalFloat", shaderBindingSetGlobalFloat),
    VIREO_SHADER_BINDING("VireoEngine.Shader::SetGlobalMatrixByRef", shaderBindingSetGlobalMatrix),
    VIREO_SHADER_BINDING("VireoEngine.Shader::NameIdOf", shaderBindingPropertyToId),
    VIREO_SHADER_BINDING("VireoEngine.Shader::SetGlobalTextureCoordinateMode",
                         shaderBindingSetGlobalTextureCoordinateMode),
    VIREO_SHADER_BINDING("VireoEngine.Shader::SetGlobalTextureMatrixProperty",
                         shaderBindingSetGlobalTextureMatrixProperty),
    VIREO_SHADER_BINDING("VireoEngine.Shader::WarmUpAll", shaderBindingWarmUpAll),
};

#undef VIREO_SHADER_BINDING

} // namespace

void registerShaderBindings() {
    registerBindingRows<kShaderBindingRows>();
}

} // namespace vireo
