// Replayed input as scripts reach it: a game's script that replays a recorded input sequence moves the
// pointer, presses mouse buttons and keys through the window messages real devices give (see
// input/ReplayedInput.h). Every call answers whether its message was posted; a wrong argument is reported
// and answers false.

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "input/KeyCodes.h"
#include "input/ReplayedInput.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

#include <cstdint>

namespace vireo {

namespace {

uint8_t replayedInputBindingsMovePointer(const Vector2* position) {
    return bindingBoolResult(postReplayedPointerMove(*position));
}

uint8_t replayedInputBindingsSetMouseButton(int32_t button, uint32_t down) {
    return bindingBoolResult(postReplayedMouseButton(button, bindingBoolArgument(down)));
}

uint8_t replayedInputBindingsSetKey(ManagedString* name, uint32_t down) {
    String text;
    managedStringToString(text, name);
    const KeyCode code = keyNameToCode(text.view());
    if (code == kKeyNone) {
        String message("Replayed input: no key is named \"");
        message.append(text.c_str());
        message.append("\"");
        VIREO_REPORT_ERROR(message.c_str());
        return bindingBoolResult(false);
    }
    return bindingBoolResult(postReplayedKey(code, bindingBoolArgument(down)));
}

const char* const kReplayedInputBindingsNames[] = {
    "VireoEngine.ReplayedInput::MovePointerByRef",
    "VireoEngine.ReplayedInput::SetMouseButton",
    "VireoEngine.ReplayedInput::SetKey",
    nullptr,
};
const void* const kReplayedInputBindingsFunctions[] = {
    reinterpret_cast<const void*>(&replayedInputBindingsMovePointer),
    reinterpret_cast<const void*>(&replayedInputBindingsSetMouseButton),
    reinterpret_cast<const void*>(&replayedInputBindingsSetKey),
    nullptr,
};
static_assert(sizeof(kReplayedInputBindingsNames) == sizeof(kReplayedInputBindingsFunctions));

} // namespace

void registerReplayedInputBindings() {
    registerBindingTable(kReplayedInputBindingsNames, kReplayedInputBindingsFunctions);
}

} // namespace vireo
