// Script access to the two forms of an animated character: restoring one transform per skeleton node, and
// flattening the node transforms down to the exposed ones. Both take the entity; a null or dead entity
// raises the null-reference error.

#include "animation/component/TransformHierarchyFlattening.h"
#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/entities/Entity.h"

#include <vector>

namespace vireo {

namespace {

uint8_t hierarchyBindingRestore(ManagedObject* entity) {
    return bindingBoolResult(restoreTransformHierarchy(*resolveBindingReceiver<Entity>(entity)));
}

// The exposed paths arrive as managed strings; a null array exposes nothing.
void hierarchyBindingFlatten(ManagedObject* entity, ManagedArray* exposedPaths) {
    Entity& target = *resolveBindingReceiver<Entity>(entity);
    const uint32_t count = exposedPaths != nullptr ? managedArrayLength(exposedPaths) : 0;
    std::vector<String> paths(count);
    std::vector<const char*> texts(count);
    for (uint32_t i = 0; i < count; ++i) {
        managedStringToString(
            paths[i], reinterpret_cast<const ManagedString*>(getManagedArrayElementRef(exposedPaths, i)));
        texts[i] = paths[i].c_str();
    }
    flattenTransformHierarchy(target, texts.data(), count);
}

template <typename Function> const void* hierarchyBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

const BindingEntry kAnimatorHierarchyBindingRows[] = {
    {"VireoEngine.AnimatorHierarchy::Restore", hierarchyBindingFunction(&hierarchyBindingRestore)},
    {"VireoEngine.AnimatorHierarchy::Flatten", hierarchyBindingFunction(&hierarchyBindingFlatten)},
};

} // namespace

void registerAnimatorBindings2() {
    registerBindingRows<kAnimatorHierarchyBindingRows>();
}

} // namespace vireo
