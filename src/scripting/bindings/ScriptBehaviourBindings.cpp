#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

const char* const kScriptBehaviourBindingsNames[] = {nullptr};
const void* const kScriptBehaviourBindingsFunctions[] = {nullptr};

} // namespace

void registerInputBindings1() {
    registerBindingTable(kScriptBehaviourBindingsNames, kScriptBehaviourBindingsFunctions);
}

} // namespace vireo
