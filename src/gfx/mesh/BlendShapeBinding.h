#pragma once
// The animation binding of a skinned renderer's blend-shape weights: a curve whose attribute name is the
// blend-shape prefix followed by a channel name drives that channel's weight. The skinned renderer's class
// initialisation registers the handler with the animation binding registry for class 137 under
// kBlendShapeBindingKind; its clean-up unregisters and frees it.

#include "core/containers/String.h"
#include "world/AnimationBindingRegistry.h"

#include <cstdint>

namespace vireo {

class Object;

inline constexpr int32_t kBlendShapeBindingKind = 20;
// The prefix of a blend-shape attribute name (the channel name follows) and of a channel's index path (the
// decimal channel index and ']' follow).
inline constexpr char kBlendShapeAttributePrefix[] = "blendShape.";
inline constexpr char kBlendShapeIndexPathPrefix[] = "blendShapeWeights[";

// False for a reference attribute or a name without the prefix; otherwise the attribute is the CRC-32 of
// the channel name.
bool parseBlendShapeAttributeName(const char* name, bool isReference, uint32_t& attribute);
// The channel of the renderer's mesh whose name hash is the attribute: kAnimationValueFloat with the
// channel index, or -1 (no mesh, no such channel, or not a skinned renderer).
int32_t bindBlendShapeAttribute(Object& renderer, uint32_t attribute, int32_t& outIndex);
float getBlendShapeAttributeValue(const AnimationBoundAttribute& binding);
void setBlendShapeAttributeValue(const AnimationBoundAttribute& binding, float value);
// The prefix and the channel name, for a skinned renderer with a mesh and an index below its channel
// count; else empty.
String getBlendShapeAttributeName(Object& renderer, int32_t index);
// The attribute name of the channel an index path names; empty for a path without the prefix.
String getBlendShapeAttributeNameFromIndexPath(Object& renderer, const char* path);
// The index path of a channel: the prefix, the decimal index and ']'.
String makeBlendShapeIndexPath(int32_t index);

// The handler of the registry over the functions above.
class BlendShapeBindingHandler final : public AnimationBindingHandler {
public:
    bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) override {
        return parseBlendShapeAttributeName(name, isReference, attribute);
    }
    int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) override {
        return bindBlendShapeAttribute(object, attribute, outIndex);
    }
    float getValue(const AnimationBoundAttribute& binding) override {
        return getBlendShapeAttributeValue(binding);
    }
    void setValue(const AnimationBoundAttribute& binding, float value) override {
        setBlendShapeAttributeValue(binding, value);
    }
    String getAttributeName(Object& object, int32_t index) override {
        return getBlendShapeAttributeName(object, index);
    }
    String getAttributeNameFromIndexPath(Object& object, const char* path) override {
        return getBlendShapeAttributeNameFromIndexPath(object, path);
    }
};

// The class initialisation's and clean-up's part: the handler made (label 17) and registered, then
// unregistered and freed.
void registerBlendShapeBinding();
void unregisterBlendShapeBinding();

} // namespace vireo
