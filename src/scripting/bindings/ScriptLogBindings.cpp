#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

const char* const kScriptLogBindingsNames[] = {nullptr};
const void* const kScriptLogBindingsFunctions[] = {nullptr};

} // namespace

void registerScriptUtilityBindings() {
    registerBindingTable(kScriptLogBindingsNames, kScriptLogBindingsFunctions);
}

} // namespace vireo
