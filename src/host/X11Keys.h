#pragma once
// Keys of the X display as the host's window messages name them. Key symbols are X key symbols (the
// toolkit's key values are the same numbers); this header needs no X11 header.

#include <cstdint>

namespace vireo::host {

// The keyboard's set-1 scan code of an X key code, and whether the key is one of the extended keys.
uint32_t keyboardScanCode(unsigned int keycode, bool& extended);
// The virtual key of a key from its unshifted key symbol; the keypad's digits from the symbol that the
// current modifiers give (Num Lock). 0 for a key without one.
uint32_t virtualKeyFromKeySymbols(unsigned long plain, unsigned long modified);
// The unshifted key symbol of a virtual key (0 for none): what a press of that key reports.
unsigned long keySymbolOfVirtualKey(uint32_t virtualKey);

} // namespace vireo::host
