// The small unit: the enable switch of any enable-able component (read and set, and whether the component
// is active and enabled), the main camera and the screen's width and height.

#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "world/EnableableComponent.h"
#include "world/components/EntityQueries.h"

#include <cstdint>

namespace vireo {

namespace {

// Resolving to the base class lets one set of thunks serve every component class derived from it.
EnableableComponent* enableableBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<EnableableComponent>(self);
}

uint8_t enableableBindingEnabled(ManagedObject* self) {
    return bindingBoolResult(enableableBindingSelf(self)->isEnabled());
}

// The flag arrives as a 32-bit integer and is turned into a bool before it reaches the component.
void enableableBindingSetEnabled(ManagedObject* self, uint32_t value) {
    enableableBindingSelf(self)->setEnabled(bindingBoolArgument(value));
}

// Differs from the enable switch: a component can be enabled and still answer false here.
uint8_t enableableBindingActive(ManagedObject* self) {
    return bindingBoolResult(enableableBindingSelf(self)->isActive());
}

// A static call without a receiver; the answer is null when no main camera is found.
ManagedObject* enableableBindingMainCamera() {
    return bindingWrapperResult(findMainCamera());
}

// The screen is asked for first, so without one the width reads 0 and screenWidth() is not called.
// A width of 1920 is handed out as 1920.0.
float enableableBindingScreenWidth() {
    const ShellBindingServices& shell = getShellBindingServices();
    return shell.hasScreen() ? static_cast<float>(shell.screenWidth()) : 0.0f;
}

float enableableBindingScreenHeight() {
    const ShellBindingServices& shell = getShellBindingServices();
    return shell.hasScreen() ? static_cast<float>(shell.screenHeight()) : 0.0f;
}

// Casts each thunk to the untyped pointer a row holds; the macro is needed for this table only and
// is undefined right after it.
#define VIREO_ENABLEABLE_BINDING(name, function)                                                             \
    { name, reinterpret_cast<const void*>(&function) }

const BindingEntry kEnableableBindingRows[] = {
    VIREO_ENABLEABLE_BINDING("VireoEngine.EnableableComponent::get_Enabled", enableableBindingEnabled),
    VIREO_ENABLEABLE_BINDING("VireoEngine.EnableableComponent::set_Enabled", enableableBindingSetEnabled),
    VIREO_ENABLEABLE_BINDING("VireoEngine.EnableableComponent::get_IsActiveAndEnabled",
                             enableableBindingActive),
    VIREO_ENABLEABLE_BINDING("VireoEngine.Camera::get_Primary", enableableBindingMainCamera),
    VIREO_ENABLEABLE_BINDING("VireoEngine.Screen::get_WindowWidth", enableableBindingScreenWidth),
    VIREO_ENABLEABLE_BINDING("VireoEngine.Screen::get_WindowHeight", enableableBindingScreenHeight),
};

#undef VIREO_ENABLEABLE_BINDING

} // namespace

// Registers the component, camera and screen rows together, as they share one table.
void registerSmallBindings() {
    registerBindingRows<kEnableableBindingRows>();
}

} // namespace vireo
