// The translation of X key symbols and key codes into the host's virtual keys and scan codes, shared by
// the X11 window back end and the toolkit dialogs (whose key values are X key symbols too).

#include "host/X11Keys.h"

#include "host/WindowMessages.h"

#include <X11/keysym.h>

namespace vireo::host {

namespace {

struct X11SymbolKey {
    unsigned long symbol;
    uint32_t vk;
};
// Named keys by their unshifted key symbol; where several symbols give one virtual key, the first is
// the one a test press of that key sends.
constexpr X11SymbolKey kX11SymbolKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},
    {XK_Pause, VK_PAUSE},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Escape, VK_ESCAPE},
    {XK_Delete, VK_DELETE},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Insert, VK_INSERT},
    {XK_Print, VK_SNAPSHOT},
    {XK_Menu, VK_APPS},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_space, VK_SPACE},
    {XK_KP_Enter, VK_RETURN},
    {XK_KP_Home, VK_HOME},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_End, VK_END},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_less, VK_OEM_102},
};

} // namespace

// The keyboard's set-1 scan code of a Linux key code (the X key code less 8), and whether it is one of
// the extended keys.
uint32_t keyboardScanCode(unsigned int keycode, bool& extended) {
    extended = false;
    if (keycode < 8) {
        return 0;
    }
    unsigned int code = keycode - 8;
    if (code >= 1 && code <= 88) {
        return code;
    }
    struct ExtendedKey {
        unsigned int code;
        uint32_t scan;
        bool extended;
    };
    static const ExtendedKey kKeys[] = {
        {96, 0x1C, true},   {97, 0x1D, true},  {98, 0x35, true},  {99, 0x37, true},  {100, 0x38, true},
        {102, 0x47, true},  {103, 0x48, true}, {104, 0x49, true}, {105, 0x4B, true}, {106, 0x4D, true},
        {107, 0x4F, true},  {108, 0x50, true}, {109, 0x51, true}, {110, 0x52, true}, {111, 0x53, true},
        {119, 0x45, false}, {125, 0x5B, true}, {126, 0x5C, true}, {127, 0x5D, true},
    };
    for (const ExtendedKey& key : kKeys) {
        if (key.code == code) {
            extended = key.extended;
            return key.scan;
        }
    }
    if (code >= 183 && code <= 194) {
        return 0x64 + (code - 183); // F13 .. F24
    }
    return 0;
}

// The virtual key of a key, from its unshifted key symbol; the keypad's digits from the symbol that the
// current modifiers give (Num Lock).
uint32_t virtualKeyFromKeySymbols(unsigned long plain, unsigned long modified) {
    if (modified >= XK_KP_0 && modified <= XK_KP_9) {
        return VK_NUMPAD0 + static_cast<uint32_t>(modified - XK_KP_0);
    }
    if (plain >= XK_a && plain <= XK_z) {
        return 'A' + static_cast<uint32_t>(plain - XK_a);
    }
    if (plain >= XK_A && plain <= XK_Z) {
        return 'A' + static_cast<uint32_t>(plain - XK_A);
    }
    if (plain >= XK_0 && plain <= XK_9) {
        return '0' + static_cast<uint32_t>(plain - XK_0);
    }
    if (plain >= XK_F1 && plain <= XK_F24) {
        return VK_F1 + static_cast<uint32_t>(plain - XK_F1);
    }
    for (const X11SymbolKey& key : kX11SymbolKeys) {
        if (key.symbol == plain) {
            return key.vk;
        }
    }
    return 0;
}

unsigned long keySymbolOfVirtualKey(uint32_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return XK_a + (virtualKey - 'A');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return XK_0 + (virtualKey - '0');
    }
    if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 24) {
        return XK_F1 + (virtualKey - VK_F1);
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) {
        return XK_KP_0 + (virtualKey - VK_NUMPAD0);
    }
    for (const X11SymbolKey& key : kX11SymbolKeys) {
        if (key.vk == virtualKey) {
            return key.symbol;
        }
    }
    return 0;
}

} // namespace vireo::host
