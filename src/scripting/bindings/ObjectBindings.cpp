#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

const char* const kObjectBindingsNames[] = {nullptr};
const void* const kObjectBindingsFunctions[] = {nullptr};

} // namespace

void registerObjectBaseBindings() {
    registerBindingTable(kObjectBindingsNames, kObjectBindingsFunctions);
}

} // namespace vireo
