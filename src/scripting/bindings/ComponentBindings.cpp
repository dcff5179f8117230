#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

const char* const kComponentBindingsNames[] = {nullptr};
const void* const kComponentBindingsFunctions[] = {nullptr};

} // namespace

void registerComponentOwnerBindings() {
    registerBindingTable(kComponentBindingsNames, kComponentBindingsFunctions);
}

} // namespace vireo
