// The input event bindings (the sixth GUI layout unit): the input events scripts hold, the next event of the
// frame's queue, an event's type as the GUI and one control see it, and two constants of the GUI's layout
// code, white and the identity matrix. A managed input event's first field holds its native InputEvent,
// which the managed object owns: its constructor makes it and its finalizer frees it.

#include "scripting/bindings/InputEventBindings.h"

#include "core/memory/MemoryManager.h"
#include "input/InputEvent.h"
#include "input/InputEventQueue.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "ui/gui/ImmediateGuiState.h"

#include <cstdint>

namespace vireo {

namespace {

// Allocation and release of the events below must name the same label, so both go through this
// alias.
constexpr MemoryLabel kMemLabelScriptInputEvents = kMemLabelScriptHandlers;

// ---- the event's life ----

// The event of a handle; a null handle or an empty field raises.
InputEvent& inputEventBindingsEvent(ManagedObject* self) {
    InputEvent* event = getWrappedRecord<InputEvent>(self);
    // The raise must not return, since the next statement dereferences the pointer. The reference
    // handed out is good only until the event's cleanup runs.
    if (event == nullptr) {
        raiseNullReferenceErrorWithMessage(kInputEventBindingsGoneText);
    }
    return *event;
}

// A failed allocation skips init and answers null. The null is then stored in the managed object,
// so the failure shows up as a raise on the first use of the event.
InputEvent* inputEventBindingsNew() {
    InputEvent* event = VIREO_NEW(InputEvent, kMemLabelScriptInputEvents);
    if (event != nullptr) {
        event->init();
    }
    return event;
}

// For a newly made managed object: whatever the field held before is overwritten and not freed.
void inputEventBindingsInit(ManagedObject* self) {
    setWrappedRecord(self, inputEventBindingsNew());
}

void inputEventBindingsCleanup(ManagedObject* self) {
    InputEvent* event = getWrappedRecord<InputEvent>(self);
    // The other calls raise on an empty field, but cleanup returns quietly: the field may be empty
    // because the allocation failed or because cleanup has already run.
    if (event == nullptr) {
        return;
    }
    // Emptied before the event is freed, so a later call on this object raises instead of reaching
    // released memory, and a second cleanup does nothing.
    setWrappedRecord<InputEvent>(self, nullptr);
    // The GUI may read this event as its current one: it goes back to its own record first.
    if (ImmediateGuiState* state = getImmediateGuiState(); state != nullptr && state->currentEvent == event) {
        // The GUI's own record is part of its state, so the current event still points at
        // something valid once this one is freed. Without this step it would point at released
        // memory.
        state->currentEvent = &state->ownEvent;
    }
    VIREO_DELETE(event, kMemLabelScriptInputEvents);
}

void inputEventBindingsInitFrom(ManagedObject* self, ManagedObject* source) {
    // The source is checked before anything is allocated, so an empty source raises without
    // leaving a stray event behind.
    const InputEvent& from = inputEventBindingsEvent(source);
    // The copy constructor fills the new event, so init is not called here; it belongs to events
    // that start out blank.
    InputEvent* copy = VIREO_NEW(InputEvent, kMemLabelScriptInputEvents, from);
    setWrappedRecord(self, copy);
}

// ---- type and fields ----

// Without a GUI every kind reads as it is.
int32_t inputEventBindingsType(ManagedObject* self) {
    // The event is fetched before the GUI is asked for, so an empty handle raises whether or not
    // there is a GUI.
    const InputEvent& event = inputEventBindingsEvent(self);
    const ImmediateGuiState* state = getImmediateGuiState();
    return state != nullptr ? eventKindSeenByScript(*state, event) : event.kind;
}

// Writes the stored kind directly, while the getter passes it through the GUI's view; a script can
// therefore read back another type than it set.
void inputEventBindingsSetType(ManagedObject* self, int32_t type) {
    inputEventBindingsEvent(self).kind = type;
}

// Like the type read above, but judged for one control: the same event may read differently for
// two control ids.
int32_t inputEventBindingsTypeForControl(ManagedObject* self, int32_t controlId) {
    const InputEvent& event = inputEventBindingsEvent(self);
    const ImmediateGuiState* state = getImmediateGuiState();
    return state != nullptr ? eventKindSeenByControl(*state, event, controlId) : event.kind;
}

// Vectors cross between scripts and native code by address, in both directions. A read from an
// empty handle raises and leaves the caller's vector unwritten.
void inputEventBindingsSetPosition(ManagedObject* self, const Vector2* position) {
    inputEventBindingsEvent(self).position = *position;
}

void inputEventBindingsPosition(ManagedObject* self, Vector2* out) {
    *out = inputEventBindingsEvent(self).position;
}

void inputEventBindingsSetDelta(ManagedObject* self, const Vector2* delta) {
    inputEventBindingsEvent(self).delta = *delta;
}

void inputEventBindingsDelta(ManagedObject* self, Vector2* out) {
    *out = inputEventBindingsEvent(self).delta;
}

int32_t inputEventBindingsButton(ManagedObject* self) {
    return inputEventBindingsEvent(self).button;
}

void inputEventBindingsSetButton(ManagedObject* self, int32_t button) {
    inputEventBindingsEvent(self).button = button;
}

int32_t inputEventBindingsModifiers(ManagedObject* self) {
    return inputEventBindingsEvent(self).modifiers;
}

void inputEventBindingsSetModifiers(ManagedObject* self, int32_t modifiers) {
    inputEventBindingsEvent(self).modifiers = modifiers;
}

float inputEventBindingsPressure(ManagedObject* self) {
    return inputEventBindingsEvent(self).pressure;
}

void inputEventBindingsSetPressure(ManagedObject* self, float pressure) {
    inputEventBindingsEvent(self).pressure = pressure;
}

// Write only for scripts: the table has no getter for the click count.
void inputEventBindingsSetClickCount(ManagedObject* self, int32_t count) {
    inputEventBindingsEvent(self).clickCount = count;
}

int32_t inputEventBindingsCharacter(ManagedObject* self) {
    return inputEventBindingsEvent(self).character;
}

void inputEventBindingsSetCharacter(ManagedObject* self, int32_t character) {
    // Only the low 16 bits are kept: 65601 is stored as 65, and -1 as 65535.
    inputEventBindingsEvent(self).character = static_cast<uint16_t>(character);
}

ManagedString* inputEventBindingsCommandName(ManagedObject* self) {
    // An event without a command has a null text here; scripts get an empty string for it.
    const char* text = inputEventBindingsEvent(self).commandText;
    return newManagedString(text != nullptr ? text : "");
}

void inputEventBindingsSetCommandName(ManagedObject* self, ManagedString* name) {
    // The event is fetched before the String exists, so a raise on an empty handle leaves no
    // String behind that would miss its destructor.
    InputEvent& event = inputEventBindingsEvent(self);
    String text;
    managedStringToString(text, name);
    // The local String is gone when this returns, so the text goes through the event's setter and
    // its pointer is not simply stored in the field.
    event.setCommandText(text.c_str());
}

int32_t inputEventBindingsKeyCode(ManagedObject* self) {
    return inputEventBindingsEvent(self).keyCode;
}

void inputEventBindingsSetKeyCode(ManagedObject* self, int32_t keyCode) {
    // Cut to 16 bits like the character, with no check that the number names a key.
    inputEventBindingsEvent(self).keyCode = static_cast<uint16_t>(keyCode);
}

// Only the kind changes. Position, key and the other fields keep their values, so a script can
// still read them from a used event.
void inputEventBindingsUse(ManagedObject* self) {
    inputEventBindingsEvent(self).kind = kInputEventUsed;
}

uint8_t inputEventBindingsPopNext(ManagedObject* self) {
    // The next event is written into the one the script already holds, so a loop over the queue
    // can reuse a single managed object without new allocations. The handle is checked before the
    // pop, so an empty one raises without taking an event from the queue.
    return bindingBoolResult(getInputEventQueue().pop(inputEventBindingsEvent(self)));
}

// ---- constants of the layout code ----

void guiLayoutBindingsWhite(ColorRGBA* out) {
    *out = {1.0f, 1.0f, 1.0f, 1.0f};
}

void guiLayoutBindingsIdentity(Matrix4x4* out) {
    out->setIdentity();
}

// Names and functions pair up by position, with a null at the end of each table. The last two
// entries belong to the layout code and take no event.
const char* const kGuiLayoutBindings6Names[] = {
    "VireoEngine.InputEvent::Init",
    "VireoEngine.InputEvent::Cleanup",
    "VireoEngine.InputEvent::InitFrom",
    "VireoEngine.InputEvent::get_Type",
    "VireoEngine.InputEvent::set_Type",
    "VireoEngine.InputEvent::TypeForControl",
    "VireoEngine.InputEvent::WritePosition",
    "VireoEngine.InputEvent::ReadPosition",
    "VireoEngine.InputEvent::WriteDelta",
    "VireoEngine.InputEvent::ReadDelta",
    "VireoEngine.InputEvent::get_Button",
    "VireoEngine.InputEvent::set_Button",
    "VireoEngine.InputEvent::get_Modifiers",
    "VireoEngine.InputEvent::set_Modifiers",
    "VireoEngine.InputEvent::get_Pressure",
    "VireoEngine.InputEvent::set_Pressure",
    "VireoEngine.InputEvent::set_ClickCount",
    "VireoEngine.InputEvent::get_Character",
    "VireoEngine.InputEvent::set_Character",
    "VireoEngine.InputEvent::get_CommandName",
    "VireoEngine.InputEvent::set_CommandName",
    "VireoEngine.InputEvent::get_KeyCode",
    "VireoEngine.InputEvent::set_KeyCode",
    "VireoEngine.InputEvent::Use",
    "VireoEngine.InputEvent::PopNext",
    "VireoEngine.GuiLayout::ReadWhite",
    "VireoEngine.GuiLayout::ReadIdentity",
    nullptr,
};
// With the signatures cast away, a wrong parameter list shows only when a script makes the call,
// so a changed function has to be matched on the script side.
const void* const kGuiLayoutBindings6Functions[] = {
    reinterpret_cast<const void*>(&inputEventBindingsInit),
    reinterpret_cast<const void*>(&inputEventBindingsCleanup),
    reinterpret_cast<const void*>(&inputEventBindingsInitFrom),
    reinterpret_cast<const void*>(&inputEventBindingsType),
    reinterpret_cast<const void*>(&inputEventBindingsSetType),
    reinterpret_cast<const void*>(&inputEventBindingsTypeForControl),
    reinterpret_cast<const void*>(&inputEventBindingsSetPosition),
    reinterpret_cast<const void*>(&inputEventBindingsPosition),
    reinterpret_cast<const void*>(&inputEventBindingsSetDelta),
    reinterpret_cast<const void*>(&inputEventBindingsDelta),
    reinterpret_cast<const void*>(&inputEventBindingsButton),
    reinterpret_cast<const void*>(&inputEventBindingsSetButton),
    reinterpret_cast<const void*>(&inputEventBindingsModifiers),
    reinterpret_cast<const void*>(&inputEventBindingsSetModifiers),
    reinterpret_cast<const void*>(&inputEventBindingsPressure),
    reinterpret_cast<const void*>(&inputEventBindingsSetPressure),
    reinterpret_cast<const void*>(&inputEventBindingsSetClickCount),
    reinterpret_cast<const void*>(&inputEventBindingsCharacter),
    reinterpret_cast<const void*>(&inputEventBindingsSetCharacter),
    reinterpret_cast<const void*>(&inputEventBindingsCommandName),
    reinterpret_cast<const void*>(&inputEventBindingsSetCommandName),
    reinterpret_cast<const void*>(&inputEventBindingsKeyCode),
    reinterpret_cast<const void*>(&inputEventBindingsSetKeyCode),
    reinterpret_cast<const void*>(&inputEventBindingsUse),
    reinterpret_cast<const void*>(&inputEventBindingsPopNext),
    reinterpret_cast<const void*>(&guiLayoutBindingsWhite),
    reinterpret_cast<const void*>(&guiLayoutBindingsIdentity),
    nullptr,
};
// Guards the number of entries, not their order; keep each getter and setter opposite its own
// name.
static_assert(sizeof(kGuiLayoutBindings6Names) == sizeof(kGuiLayoutBindings6Functions));

} // namespace

void registerGuiLayoutBindings6() {
    registerBindingTable(kGuiLayoutBindings6Names, kGuiLayoutBindings6Functions);
}

} // namespace vireo
