#pragma once
// The key of one animated non-transform property: the hash of the transform path below the animated root,
// the hash of the attribute, the script asset for script fields, the class of the animated component and
// two flags. It is the element of a clip's compiled binding table and of the animator's binding lists.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

// Classes that keys name directly.
inline constexpr uint16_t kBindingClassEntity = 1;
inline constexpr uint16_t kBindingClassTransform = 4;
inline constexpr uint16_t kBindingClassAnimator = 95;
inline constexpr uint16_t kBindingClassScriptComponent = 114;
inline constexpr uint16_t kBindingClassAnchoredRect = 224;

// Attributes of the transform channels (class 4).
inline constexpr uint32_t kBindingAttributePosition = 1;
inline constexpr uint32_t kBindingAttributeRotation = 2;
inline constexpr uint32_t kBindingAttributeScale = 3;

// The custom kind of animator parameters (class 95).
inline constexpr uint8_t kBindingKindAnimatorParameter = 8;

struct PropertyBindingKey {
    uint32_t path = 0;
    uint32_t attribute = 0;
    // The instance id of the script asset for bindings on class 114, else the custom handler's.
    int32_t script = 0;
    uint16_t classId = 0;
    uint8_t customKind = 0;
    uint8_t isObjectReferenceCurve = 0;
};
static_assert(sizeof(PropertyBindingKey) == 16, "a binding key is 16 bytes");

using PropertyBindingKeyArray = DynamicArray<PropertyBindingKey>;

// Appends one key, doubling the capacity (from 1) when the array is full.
void appendPropertyBindingKey(PropertyBindingKeyArray& array, const PropertyBindingKey& key);

inline bool isTransformClass(int32_t classId) {
    return classId == kBindingClassTransform || classId == kBindingClassAnchoredRect;
}
inline bool isAnimatorParameterBinding(const PropertyBindingKey& key) {
    return key.classId == kBindingClassAnimator && key.customKind == kBindingKindAnimatorParameter;
}

} // namespace vireo
