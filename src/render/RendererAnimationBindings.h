#pragma once
// The two animation bindings of renderers: curves that animate a renderer's material slots (object
// references by slot number) and curves that animate material property values (floats, and single
// components of vector and colour properties) through the renderer's property block. Both are registered
// with the animation binding registry for class 25 as custom kinds 21 and 22 by the renderer's class
// initialisation.

#include "core/objects/ObjectReference.h"
#include "world/AnimationBindingRegistry.h"

#include <cstdint>

namespace vireo {

class Renderer;

inline constexpr int32_t kRendererBindingMaterialSlots = 21;
inline constexpr int32_t kRendererBindingMaterialProperties = 22;
// The attribute-name prefixes of the two bindings.
inline constexpr char kMaterialSlotBindingPrefix[] = "materials[";
inline constexpr char kMaterialPropertyBindingPrefix[] = "material.";
// The value type that the property binding reports: a float.
inline constexpr int32_t kAnimationFloatValueType = 100002;

// Kind bits (30-31) of a property attribute code.
inline constexpr uint32_t kPropertyAttributeVectorComponent = 0u;
inline constexpr uint32_t kPropertyAttributeColorComponent = 1u;
inline constexpr uint32_t kPropertyAttributeFloat = 2u;

class MaterialSlotBinding {
public:
    // The slot number of "<prefix>N]..." into attribute; false when the name does not match.
    static bool parseAttribute(const char* name, uint32_t& attribute);
    // The slot's reference (none when the slot is past the renderer's material count).
    static ObjectReference read(Renderer& renderer, uint32_t attribute);
    // Stores the reference when the slot is inside the material count.
    static void write(Renderer& renderer, uint32_t attribute, const ObjectReference& value);
};

class MaterialPropertyBinding {
public:
    // "<prefix>name" or "<prefix>name.c" into the attribute code: bits 0-27 the low 28 bits of the
    // CRC-32 of the name, 28-29 the component, 30-31 the kind. False for a name without the prefix, an
    // empty property name, an unknown component letter or more than one letter after the dot.
    static bool parseAttribute(const char* name, uint32_t& attribute);
    // The property block first, then the materials in slot order; 0 when none has the property.
    static float read(Renderer& renderer, uint32_t attribute);
    // Into the renderer's property block (made when missing); the block's hash is recomputed.
    static void write(Renderer& renderer, uint32_t attribute, float value);
    static int32_t getValueType() { return kAnimationFloatValueType; }
    // The attribute with its low 28 bits replaced by the interned name id of the property.
    static uint32_t getReportedAttribute(uint32_t attribute);
};

// The registry's handler of kind 21: object-reference curves on material slots (value type: the material
// class). The attribute is the slot number.
class MaterialSlotBindingHandler final : public AnimationBindingHandler {
public:
    bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) override;
    int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) override;
    float getValue(const AnimationBoundAttribute&) override { return 0.0f; }
    void setValue(const AnimationBoundAttribute&, float) override {}
    int32_t getReference(const BoundValue& value) override;
    void setReference(const BoundValue& value, int32_t instanceId) override;
    String getAttributeName(Object& object, int32_t index) override;
    String getAttributeNameFromIndexPath(Object&, const char*) override { return String(); }
};

// The registry's handler of kind 22: float curves on material property values (value type: a float). The
// attribute is the property code of MaterialPropertyBinding.
class MaterialPropertyBindingHandler final : public AnimationBindingHandler {
public:
    bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) override;
    int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) override;
    float getValue(const AnimationBoundAttribute& binding) override;
    void setValue(const AnimationBoundAttribute& binding, float value) override;
    String getAttributeName(Object&, int32_t) override { return String(); }
    String getAttributeNameFromIndexPath(Object&, const char*) override { return String(); }
};

// The renderer class's initialisation: both handlers made (under the registry's label) and registered
// when the registry exists; the clean-up unregisters and frees them.
void registerRendererAnimationBindings();
void releaseRendererAnimationBindings();

} // namespace vireo
