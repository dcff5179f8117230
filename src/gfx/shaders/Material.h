#pragma once
// The material in the form the render loop needs of it: it binds a shader and may set its own queue. Property
// sheets and pass bindings extend this class; the render queue reads only what is declared here.

#include "gfx/shaders/Shader.h"

#include <cstdint>

namespace vireo {

class Material : public NamedAsset {
public:
    static constexpr int32_t kClassId = 21;
    static constexpr char kClassName[] = "Material";

    Material(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // The material's shader, or the default shader when it has none (or the shader is gone).
    Shader* getShaderOrDefault() const;
    void setShader(Shader* value);
    // The passes of the shader's active sub-shader.
    int32_t getPassCount() const;

    ObjectReference shader;
    // Negative: the shader's queue decides.
    int32_t customRenderQueue = -1;
    // A binding of the material's sheet changed since its passes were last prepared.
    uint8_t sheetChanged = 0;
};

// The built-in default material over the default shader, made on first use (label 13) and made again when
// the cached object has been destroyed. Null before Material is registered.
Material* getDefaultMaterial();

Object* createMaterialObject(MemoryLabel label, ObjectCreationMode mode);
// Class 21, derived from NamedAsset (registered first when missing).
void registerMaterialClass();

} // namespace vireo
