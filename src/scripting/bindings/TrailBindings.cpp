// The trail renderer's four settings as scripts reach them: the point
// lifetime, the first and second widths and the auto-destruct flag, plain fields of the trail (class 96).
// The minimum vertex distance stored between the widths and the flag is not reached from here.

#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "ui/TrailComponent.h"

#include <cstdint>

namespace vireo {

namespace {

TrailComponent* trailBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<TrailComponent>(self);
}

float trailBindingTime(ManagedObject* self) {
    return trailBindingSelf(self)->time;
}

void trailBindingSetTime(ManagedObject* self, float value) {
    trailBindingSelf(self)->time = value;
}

float trailBindingStartWidth(ManagedObject* self) {
    return trailBindingSelf(self)->parameters.startWidth;
}

void trailBindingSetStartWidth(ManagedObject* self, float value) {
    trailBindingSelf(self)->parameters.startWidth = value;
}

float trailBindingEndWidth(ManagedObject* self) {
    return trailBindingSelf(self)->parameters.endWidth;
}

void trailBindingSetEndWidth(ManagedObject* self, float value) {
    trailBindingSelf(self)->parameters.endWidth = value;
}

uint8_t trailBindingAutodestruct(ManagedObject* self) {
    return bindingBoolResult(trailBindingSelf(self)->autodestruct != 0);
}

void trailBindingSetAutodestruct(ManagedObject* self, uint32_t value) {
    trailBindingSelf(self)->autodestruct = bindingBoolArgument(value) ? 1 : 0;
}

#define VIREO_TRAIL_BINDING(name, function)                                                                  \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

const BindingEntry kTrailBindingRows[] = {
    VIREO_TRAIL_BINDING("TrailComponent::get_Time", trailBindingTime),
    VIREO_TRAIL_BINDING("TrailComponent::set_Time", trailBindingSetTime),
    VIREO_TRAIL_BINDING("TrailComponent::get_StartWidth", trailBindingStartWidth),
    VIREO_TRAIL_BINDING("TrailComponent::set_StartWidth", trailBindingSetStartWidth),
    VIREO_TRAIL_BINDING("TrailComponent::get_EndWidth", trailBindingEndWidth),
    VIREO_TRAIL_BINDING("TrailComponent::set_EndWidth", trailBindingSetEndWidth),
    VIREO_TRAIL_BINDING("TrailComponent::get_Autodestruct", trailBindingAutodestruct),
    VIREO_TRAIL_BINDING("TrailComponent::set_Autodestruct", trailBindingSetAutodestruct),
};

#undef VIREO_TRAIL_BINDING

} // namespace

void registerTrailBindings() {
    registerBindingRows<kTrailBindingRows>();
}

} // namespace vireo
