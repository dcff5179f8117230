/*
 * Connects animation curves to the blend-shape weights of skinned renderers. A curve's attribute
 * name is reduced to a hash of its channel name, binding looks that hash up in the renderer's
 * mesh, and the getter and setter then work by the resulting channel index alone. The naming
 * functions go the other way, from an index or index path back to the attribute name. One handler,
 * created at registration, serves the registry until it is unregistered.
 */
#include "gfx/mesh/BlendShapeBinding.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "resources/Digests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo {

namespace {

// The label of the registered handler.
constexpr MemoryLabel kMemLabelBlendShapeBinding = 17;

// Owned here: null before the first registration and again after unregistration.
BlendShapeBindingHandler* g_blendShapeBinding = nullptr;

// The object as a skinned renderer, or null.
SkinningRenderer* blendShapeRendererOf(Object* object) {
    // static_cast checks nothing at run time, so the class test must come first; it also admits
    // derived classes.
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), SkinningRenderer::kClassId)) {
        return nullptr;
    }
    return static_cast<SkinningRenderer*>(object);
}

} // namespace

// For "blendShape.Smile" only "Smile" is hashed, because the mesh is searched by the hash of the
// bare channel name. On false, attribute is left unchanged.
bool parseBlendShapeAttributeName(const char* name, bool isReference, uint32_t& attribute) {
    const size_t prefixLength = std::strlen(kBlendShapeAttributePrefix);
    if (isReference || name == nullptr || std::strncmp(name, kBlendShapeAttributePrefix, prefixLength) != 0) {
        return false;
    }
    const char* channel = name + prefixLength;
    attribute = crc32End(crc32Update(crc32Begin(), channel, std::strlen(channel)));
    return true;
}

// outIndex is written only on success. The index belongs to the mesh held at bind time, and the
// hash is not consulted again afterwards.
int32_t bindBlendShapeAttribute(Object& renderer, uint32_t attribute, int32_t& outIndex) {
    SkinningRenderer* skinned = blendShapeRendererOf(&renderer);
    Mesh* mesh = skinned != nullptr ? skinned->getMesh() : nullptr;
    if (mesh == nullptr) {
        return -1;
    }
    const int32_t channel = mesh->blendShapeData.findChannelByNameHash(attribute);
    if (channel < 0) {
        return -1;
    }
    outIndex = channel;
    return kAnimationValueFloat;
}

// A negative index must be caught before the cast, which would turn -1 into 4294967295. It reads
// as 0, and the setter ignores it.
float getBlendShapeAttributeValue(const AnimationBoundAttribute& binding) {
    SkinningRenderer* skinned = blendShapeRendererOf(binding.target);
    return skinned != nullptr && binding.index >= 0
               ? skinned->getBlendShapeWeight(static_cast<uint32_t>(binding.index))
               : 0.0f;
}

void setBlendShapeAttributeValue(const AnimationBoundAttribute& binding, float value) {
    SkinningRenderer* skinned = blendShapeRendererOf(binding.target);
    if (skinned != nullptr && binding.index >= 0) {
        skinned->setBlendShapeWeight(static_cast<uint32_t>(binding.index), value);
    }
}

String getBlendShapeAttributeName(Object& renderer, int32_t index) {
    SkinningRenderer* skinned = blendShapeRendererOf(&renderer);
    Mesh* mesh = skinned != nullptr ? skinned->getMesh() : nullptr;
    if (mesh == nullptr || index < 0 || static_cast<size_t>(index) >= mesh->blendShapeData.channels.size()) {
        return String();
    }
    String name(kBlendShapeAttributePrefix);
    name += mesh->blendShapeData.getChannelName(index);
    return name;
}

// "blendShapeWeights[3]" leaves "3]" after the prefix; strtol stops at the bracket and channel 3
// is looked up.
String getBlendShapeAttributeNameFromIndexPath(Object& renderer, const char* path) {
    const size_t prefixLength = std::strlen(kBlendShapeIndexPathPrefix);
    if (path == nullptr || std::strncmp(path, kBlendShapeIndexPathPrefix, prefixLength) != 0) {
        return String();
    }
    const char* digits = path + prefixLength;
    char* end = nullptr;
    const long index = std::strtol(digits, &end, 10);
    // end equals digits when no number was found. long can be wider than 32 bits, so the upper
    // limit protects the cast below.
    if (end == digits || index < 0 || index > INT32_MAX) {
        return String();
    }
    return getBlendShapeAttributeName(renderer, static_cast<int32_t>(index));
}

// The longest result is 18 prefix characters, 11 for the number, the bracket and the terminator,
// 31 in all, so 64 bytes suffice.
String makeBlendShapeIndexPath(int32_t index) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s%d]", kBlendShapeIndexPathPrefix, index);
    return String(text);
}

// A repeated call reuses the existing handler and registers it again.
void registerBlendShapeBinding() {
    if (g_blendShapeBinding == nullptr) {
        g_blendShapeBinding = VIREO_NEW(BlendShapeBindingHandler, kMemLabelBlendShapeBinding);
    }
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(SkinningRenderer::kClassId, kBlendShapeBindingKind,
                                        g_blendShapeBinding);
    }
}

// The registry entry is set to null before the handler is freed, so the registry is not left with
// a dangling pointer.
void unregisterBlendShapeBinding() {
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(SkinningRenderer::kClassId, kBlendShapeBindingKind, nullptr);
    }
    VIREO_DELETE(g_blendShapeBinding, kMemLabelBlendShapeBinding);
    g_blendShapeBinding = nullptr;
}

} // namespace vireo
