#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

const char* const kEntityBindingsNames[] = {nullptr};
const void* const kEntityBindingsFunctions[] = {nullptr};

} // namespace

void registerEntityBindings() {
    registerBindingTable(kEntityBindingsNames, kEntityBindingsFunctions);
}

} // namespace vireo
