// The clipboard as scripts reach it: the desktop clipboard's text, read and written as UTF-8, and the text
// caret's flash rate.

#include "scripting/bindings/ClipboardBindings.h"

#include "core/containers/String.h"
#include "host/SystemInfo.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "system/TextEncoding.h"

#include <cstdint>

namespace vireo {

namespace {

// The text goes over with its byte count, so the managed string is built from the UTF-8 bytes of a
// local copy that ends with this call.
ManagedString* clipboardBindingsText() {
    const String text = getClipboardText();
    return newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

void clipboardBindingsSetText(ManagedString* text) {
    String utf8;
    managedStringToString(utf8, text);
    setClipboardText(utf8);
}

// An interval of 500 ms gives 1000 / 500 = 2 flashes per second. An interval of 0 is answered with
// a rate of 0 instead of being divided by.
float clipboardBindingsCaretFlashRate() {
    const uint32_t interval = host::getCaretBlinkMilliseconds();
    return interval != 0 ? kCaretFlashRateScale / static_cast<float>(interval) : 0.0f;
}

// Row i names the function in row i of the table below, so a new binding goes into both tables at
// the same place, ahead of the closing null.
const char* const kClipboardBindingsNames[] = {
    "VireoEngine.SystemClipboard::get_Text",
    "VireoEngine.SystemClipboard::set_Text",
    "VireoEngine.SystemClipboard::get_CaretFlashRate",
    nullptr,
};
const void* const kClipboardBindingsFunctions[] = {
    reinterpret_cast<const void*>(&clipboardBindingsText),
    reinterpret_cast<const void*>(&clipboardBindingsSetText),
    reinterpret_cast<const void*>(&clipboardBindingsCaretFlashRate),
    nullptr,
};
// Catches a row added to one table alone; it cannot notice two rows in a different order.
static_assert(sizeof(kClipboardBindingsNames) == sizeof(kClipboardBindingsFunctions));

} // namespace

void registerClipboardBindings() {
    registerBindingTable(kClipboardBindingsNames, kClipboardBindingsFunctions);
}

} // namespace vireo
