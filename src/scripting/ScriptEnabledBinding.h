#pragma once
// The animated enabled flag of script components: custom binding kind 24 of class 114. A float curve on
// the property "enabled" reads 1 when the component is enabled, else 0; a written value enables the
// component above the registry's upper boolean threshold or below its lower one, and disables it
// otherwise (a NaN disables it too). Object-reference curves are never bound.

#include "world/AnimationBindingRegistry.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kScriptEnabledBindingKind = 24;
inline constexpr char kScriptEnabledPropertyName[] = "enabled";

class ScriptEnabledBinding final : public AnimationBindingHandler {
public:
    bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) override;
    int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) override;
    float getValue(const AnimationBoundAttribute& binding) override;
    void setValue(const AnimationBoundAttribute& binding, float value) override;
    String getAttributeName(Object& object, int32_t index) override;
    String getAttributeNameFromIndexPath(Object& object, const char* path) override;
};

// The script component class's initialisation: the binding made and registered with the registry (when
// the registry exists); the clean-up unregisters and frees it.
void registerScriptEnabledBinding();
void releaseScriptEnabledBinding();
ScriptEnabledBinding* getScriptEnabledBinding();

} // namespace vireo
