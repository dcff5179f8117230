#include "gfx/shaders/Shader.h"

#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"

namespace vireo {

namespace {

// The built-in shader by instance id, so that a destroyed one is noticed and made again.
int32_t g_defaultShaderId = 0;

} // namespace

int32_t SubShader::findTagValue(int32_t tagNameId) const {
    for (int32_t i = 0; i < tagCount; ++i) {
        if (tags[i].nameId == tagNameId) {
            return tags[i].valueId;
        }
    }
    return -1;
}

bool SubShader::setTag(int32_t tagNameId, int32_t valueId) {
    for (int32_t i = 0; i < tagCount; ++i) {
        if (tags[i].nameId == tagNameId) {
            tags[i].valueId = valueId;
            return true;
        }
    }
    if (tagCount >= kMaxSubShaderTags) {
        return false;
    }
    tags[tagCount].nameId = tagNameId;
    tags[tagCount].valueId = valueId;
    ++tagCount;
    return true;
}

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}

const SubShader& Shader::getSubShader(int32_t index) const {
    const int32_t count =
        subShaderCount < 1 ? 1 : (subShaderCount > kMaxSubShaders ? kMaxSubShaders : subShaderCount);
    if (index < 0) {
        index = 0;
    }
    if (index >= count) {
        index = count - 1;
    }
    return subShaders[index];
}

int32_t Shader::findTagValue(int32_t tagNameId) const {
    return getSubShader(activeSubShader).findTagValue(tagNameId);
}

int32_t Shader::findSubShaderByTag(int32_t tagNameId, int32_t valueId) const {
    for (int32_t i = 0; i < subShaderCount && i < kMaxSubShaders; ++i) {
        if (subShaders[i].findTagValue(tagNameId) == valueId) {
            return i;
        }
    }
    return -1;
}

int32_t Shader::getSubShaderQueue(int32_t index) const {
    if (index < 0 || index >= subShaderCount || index >= kMaxSubShaders) {
        return renderQueue;
    }
    const int32_t own = subShaders[index].renderQueue;
    return own >= 0 ? own : renderQueue;
}

int32_t Shader::getPassCount() const {
    return getSubShader(activeSubShader).passCount;
}

Shader* getDefaultShader() {
    if (Object* cached = ObjectReference::resolve(g_defaultShaderId)) {
        return static_cast<Shader*>(cached);
    }
    if (findClassRecord(Shader::kClassId) == nullptr) {
        return nullptr;
    }
    auto* shader = static_cast<Shader*>(
        produceObject(Shader::kClassId, 0, kMemLabelBuiltinMaterials, kCreateRegistered));
    if (shader == nullptr) {
        return nullptr;
    }
    shader->setName("Default");
    g_defaultShaderId = shader->getInstanceId();
    return shader;
}

int32_t getShaderTagNameId(const char* name) {
    return name != nullptr ? getShaderTagId(name) : -1;
}

Object* createShaderObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Shader, label, label, mode);
}

void registerShaderClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(Shader::kClassId, NamedAsset::kClassId, Shader::kClassName,
                   static_cast<int32_t>(sizeof(Shader)), createShaderObject, false);
}

} // namespace vireo
