/*
 * Lets float animation curves read and drive the enabled flag of script components through one
 * handler object kept for the whole process. A property name is turned into a hash, binding
 * accepts that hash only for a script component, and reads and writes then convert between the
 * flag and a float on the bound target. Registration makes the handler and hands its pointer to
 * the binding registry, so release has to withdraw that pointer before the handler is freed.
 */
#include "scripting/ScriptEnabledBinding.h"

#include "animation/binding/NameHash.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "scripting/ScriptComponent.h"

#include <cstring>

namespace vireo {

namespace {

// The registry's label: the handlers live as long as it does.
constexpr MemoryLabel kMemLabelScriptEnabledBinding = kMemLabelScriptHandlers;

ScriptEnabledBinding* g_scriptEnabledBinding = nullptr;

// The class id is checked at run time because the static_cast below checks nothing; null stands
// for both a missing object and one of another class.
ScriptComponent* scriptEnabledTarget(Object* object) {
    if (object == nullptr || !isDerivedFrom(object->getClassId(), ScriptComponent::kClassId)) {
        return nullptr;
    }
    return static_cast<ScriptComponent*>(object);
}

} // namespace

bool ScriptEnabledBinding::parseAttributeName(const char* name, bool isReference, uint32_t& attribute) {
    if (isReference || name == nullptr || std::strcmp(name, kScriptEnabledPropertyName) != 0) {
        return false;
    }
    // bindAttribute compares against the hash of this same constant, so the two must keep using
    // one name.
    attribute = crc32OfString(kScriptEnabledPropertyName);
    return true;
}

int32_t ScriptEnabledBinding::bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) {
    if (attribute != crc32OfString(kScriptEnabledPropertyName) || scriptEnabledTarget(&object) == nullptr) {
        return kAnimationValueNotBound;
    }
    outIndex = 0;
    return kAnimationValueBool;
}

float ScriptEnabledBinding::getValue(const AnimationBoundAttribute& binding) {
    const ScriptComponent* component = scriptEnabledTarget(binding.target);
    // The && binds tighter than the ?:, so a missing target reads 0, just like a disabled
    // component.
    return component != nullptr && component->isEnabled() ? 1.0f : 0.0f;
}

void ScriptEnabledBinding::setValue(const AnimationBoundAttribute& binding, float value) {
    ScriptComponent* component = scriptEnabledTarget(binding.target);
    if (component == nullptr) {
        return;
    }
    // Both comparisons fail for a NaN, which therefore disables.
    component->setEnabled(value > kBindingBoolUpperThreshold || value < kBindingBoolLowerThreshold);
}

String ScriptEnabledBinding::getAttributeName(Object& object, int32_t index) {
    if (index != 0 || scriptEnabledTarget(&object) == nullptr) {
        return String();
    }
    return String(kScriptEnabledPropertyName);
}

String ScriptEnabledBinding::getAttributeNameFromIndexPath(Object&, const char*) {
    // The flag is a single property: it has no index paths.
    return String();
}

void registerScriptEnabledBinding() {
    // A repeated call keeps the existing handler and only registers it again, which also covers a
    // first call made before the registry existed.
    if (g_scriptEnabledBinding == nullptr) {
        g_scriptEnabledBinding = VIREO_NEW(ScriptEnabledBinding, kMemLabelScriptEnabledBinding);
    }
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind,
                                        g_scriptEnabledBinding);
    }
}

void releaseScriptEnabledBinding() {
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        // A different handler registered meanwhile under this class and kind is left in place.
        if (registry->findCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind) ==
            g_scriptEnabledBinding) {
            registry->registerCustomBinding(ScriptComponent::kClassId, kScriptEnabledBindingKind, nullptr);
        }
    }
    VIREO_DELETE(g_scriptEnabledBinding, kMemLabelScriptEnabledBinding);
    g_scriptEnabledBinding = nullptr;
}

ScriptEnabledBinding* getScriptEnabledBinding() {
    return g_scriptEnabledBinding;
}

} // namespace vireo
