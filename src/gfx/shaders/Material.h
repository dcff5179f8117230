#pragma once
// Shader and Material in the form the render loop needs of them: a shader with its render queue and, per
// sub-shader, an own queue, a pass count and the tags by which override shaders pick a sub-shader; a
// material that binds a shader and may set its own queue. The shader description language, property
// sheets and pass bindings extend these classes; the render queue reads only what is declared here.

#include "core/objects/ObjectReference.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

// The label of the built-in default shader and material.
inline constexpr MemoryLabel kMemLabelBuiltinMaterials = 13;

// The queue of a shader that names none, and the queue limit of the opaque items.
inline constexpr int32_t kDefaultShaderRenderQueue = 2000;

inline constexpr int kMaxSubShaders = 4;
inline constexpr int kMaxSubShaderTags = 4;

// One (tag name id, value id) pair of a sub-shader.
struct ShaderTag {
    int32_t nameId = -1;
    int32_t valueId = -1;
};

struct SubShader {
    // -1: the shader's queue.
    int32_t renderQueue = -1;
    int32_t passCount = 1;
    int32_t tagCount = 0;
    ShaderTag tags[kMaxSubShaderTags];

    // The value of a tag, or -1 when the sub-shader has none for it.
    int32_t findTagValue(int32_t tagNameId) const;
    // False when the tag table is full.
    bool setTag(int32_t tagNameId, int32_t valueId);
};

class Shader : public NamedAsset {
public:
    static constexpr int32_t kClassId = 48;
    static constexpr char kClassName[] = "Shader";

    // One sub-shader of one pass, queue kDefaultShaderRenderQueue.
    Shader(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // The value of a tag in the active sub-shader, or -1 (negative) when it has none.
    int32_t findTagValue(int32_t tagNameId) const;
    // The first sub-shader whose value for the tag is value, or -1.
    int32_t findSubShaderByTag(int32_t tagNameId, int32_t valueId) const;
    // The sub-shader's own queue, or the shader's when it has none (or the index is out of range).
    int32_t getSubShaderQueue(int32_t index) const;
    // The pass count of the active sub-shader.
    int32_t getPassCount() const;
    // A sub-shader index outside 0..subShaderCount-1 is clamped into it.
    const SubShader& getSubShader(int32_t index) const;

    int32_t renderQueue = kDefaultShaderRenderQueue;
    int32_t subShaderCount = 1;
    int32_t activeSubShader = 0;
    // The pass of the light pre-pass (-1: the shader has none).
    int32_t prepassPassIndex = -1;
    SubShader subShaders[kMaxSubShaders];
};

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

// The built-in default shader and material, made on first use (label 13) and made again when the cached
// object has been destroyed. Null before Shader and Material are registered.
Shader* getDefaultShader();
Material* getDefaultMaterial();

// A name to its interned id (the same text always gives the same id; -1 for null).
int32_t getShaderTagNameId(const char* name);

Object* createShaderObject(MemoryLabel label, ObjectCreationMode mode);
Object* createMaterialObject(MemoryLabel label, ObjectCreationMode mode);
// Classes 48 and 21, both derived from NamedAsset (registered first when missing).
void registerShaderClass();
void registerMaterialClass();

} // namespace vireo
