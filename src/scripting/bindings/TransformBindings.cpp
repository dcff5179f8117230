#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

const char* const kTransformBindingsNames[] = {nullptr};
const void* const kTransformBindingsFunctions[] = {nullptr};

} // namespace

void registerTransformBindings() {
    registerBindingTable(kTransformBindingsNames, kTransformBindingsFunctions);
}

} // namespace vireo
