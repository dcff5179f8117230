// The scripts' screenshot request (VireoEngine.Screenshot::Capture): the path and the super-size factor go
// to the shell's screenshots, which capture the frame at its end.

#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cstdint>

namespace vireo {

namespace {

void screenshotBindingsCapture(ManagedString* path, int32_t superSize) {
    String text;
    if (path != nullptr) {
        managedStringToString(text, path);
    }
    getShellBindingServices().requestScreenshot(text.c_str(), superSize);
}

const char* const kScreenshotBindingsNames[] = {
    "VireoEngine.Screenshot::Capture",
    nullptr,
};
const void* const kScreenshotBindingsFunctions[] = {
    reinterpret_cast<const void*>(&screenshotBindingsCapture),
    nullptr,
};
static_assert(sizeof(kScreenshotBindingsNames) == sizeof(kScreenshotBindingsFunctions));

} // namespace

void registerScreenshotBindings() {
    registerBindingTable(kScreenshotBindingsNames, kScreenshotBindingsFunctions);
}

} // namespace vireo
