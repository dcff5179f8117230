#pragma once
// The shader in the form the render loop needs of it: a render queue and, per sub-shader, an own queue, a
// pass count and the tags by which override shaders pick a sub-shader. The shader description language,
// property sheets and pass bindings extend this class; the render queue reads only what is declared here.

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

// The built-in default shader, made on first use (label 13) and made again when the cached object has been
// destroyed. Null before Shader is registered.
Shader* getDefaultShader();

// A name to its interned id (the same text always gives the same id; -1 for null).
int32_t getShaderTagNameId(const char* name);

Object* createShaderObject(MemoryLabel label, ObjectCreationMode mode);
// Class 48, derived from NamedAsset (registered first when missing).
void registerShaderClass();

} // namespace vireo
