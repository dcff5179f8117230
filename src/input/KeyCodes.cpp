/*
 * Translates between key codes and key names through two process-wide maps.
 * initializeKeyNameTables creates the maps and buildKeyNameTable fills them, first code to name
 * and then the reverse map derived from it. The look-ups only read the maps and give an empty name
 * or code 0 while these do not exist. releaseKeyNameTables frees both, after which they can be
 * created again.
 */
#include "input/KeyCodes.h"

#include "core/containers/TreeMap.h"
#include "core/memory/MemoryManager.h"

#include <cstdio>

namespace vireo {

namespace {

// Code -> name owns the texts; name -> code views them (map nodes never move, so the views stay valid
// until the first map is freed).
using KeyNameByCode = TreeMap<KeyCode, String>;
using KeyCodeByName = TreeMap<std::string_view, KeyCode>;

constexpr MemoryLabel kKeyNameTableLabel = kMemLabelDefault;

KeyNameByCode* g_keyNamesByCode = nullptr;
KeyCodeByName* g_keyCodesByName = nullptr;
// Guards against a second fill; it goes back to false when the maps are freed, so that new ones
// get filled.
bool g_keyNameTableBuilt = false;

struct KeyNameEntry {
    KeyCode code;
    const char* name;
};

// The keyboard keys whose names are words (the one-character names are the characters themselves).
constexpr KeyNameEntry kKeyNameWords[] = {
    {8, "Backspace"},        {9, "Tab"},
    {12, "Clear"},           {13, "Return"},
    {19, "Pause"},           {27, "Escape"},
    {32, "Space"},           {127, "Delete"},
    {266, "KeypadPeriod"},   {267, "KeypadDivide"},
    {268, "KeypadMultiply"}, {269, "KeypadMinus"},
    {270, "KeypadPlus"},     {271, "KeypadEnter"},
    {272, "KeypadEquals"},   {273, "UpArrow"},
    {274, "DownArrow"},      {275, "RightArrow"},
    {276, "LeftArrow"},      {277, "Insert"},
    {278, "Home"},           {279, "End"},
    {280, "PageUp"},         {281, "PageDown"},
    {300, "NumLock"},        {301, "CapsLock"},
    {302, "ScrollLock"},     {303, "RightShift"},
    {304, "LeftShift"},      {305, "RightControl"},
    {306, "LeftControl"},    {307, "RightAlt"},
    {308, "LeftAlt"},        {309, "RightWindows"},
    {310, "LeftWindows"},    {311, "LeftSuper"},
    {312, "RightSuper"},     {313, "AltGr"},
    {314, "Compose"},        {315, "Help"},
    {316, "Print"},          {317, "PrintScreen"},
    {318, "Break"},          {319, "Menu"},
    {320, "Power"},          {321, "Euro"},
    {322, "Undo"},
};

// The international keys 160..255, the keypad digits, the function keys and the mouse buttons are
// numbered names.
constexpr KeyCode kKeyNameIntlFirst = 160;
constexpr KeyCode kKeyNameIntlLast = 255;
// With kKeyF1 at 282 this gives the fifteen names F1 to F15.
constexpr KeyCode kKeyNameFunctionLast = 296;

// The map keeps its own copy of the text, so callers may pass a local buffer. Names are added only
// before the reverse map is filled: replacing one later could leave that map viewing freed text.
void keyNameAdd(KeyCode code, const char* name) {
    (*g_keyNamesByCode)[code] = name;
}

void keyNameAddFormatted(KeyCode code, const char* format, int first, int second = 0) {
    char buffer[40];
    // snprintf returns the full length even when it had to cut the text, so a result of 40 or more
    // means a truncated name, which is dropped. The longest joystick name, Pad11Button19, needs 13
    // characters. Patterns with one number ignore the second argument.
    const int written = std::snprintf(buffer, sizeof(buffer), format, first, second);
    if (written > 0 && static_cast<size_t>(written) < sizeof(buffer)) {
        keyNameAdd(code, buffer);
    }
}

void keyNameAddCharacters(KeyCode first, KeyCode last) {
    for (KeyCode code = first; code <= last; ++code) {
        const char text[2] = {static_cast<char>(code), '\0'};
        keyNameAdd(code, text);
    }
}

} // namespace

KeyCode joystickButtonKeyCode(int32_t joystick, int32_t button) {
    if (joystick < 0 || joystick > kJoystickDeviceCount || button < 0 ||
        button >= kJoystickButtonsPerJoystick) {
        return kKeyNone;
    }
    // Joystick 2, button 3 gives 330 + 40 + 3 = 373; the highest pair, 11 and 19, gives 569, the
    // last valid code.
    return kJoystickButtonKeyBase + joystick * kJoystickButtonsPerJoystick + button;
}

void initializeKeyNameTables() {
    // The two maps are made and freed as a pair, so testing one is enough. A repeated call keeps
    // the existing maps, and the build below then returns at once.
    if (g_keyNamesByCode == nullptr) {
        g_keyNamesByCode = VIREO_NEW(KeyNameByCode, kKeyNameTableLabel);
        g_keyCodesByName = VIREO_NEW(KeyCodeByName, kKeyNameTableLabel);
        g_keyNameTableBuilt = false;
    }
    buildKeyNameTable();
}

void releaseKeyNameTables() {
    // The views of the name map point into the code map: free it first.
    if (g_keyCodesByName != nullptr) {
        VIREO_DELETE(g_keyCodesByName, kKeyNameTableLabel);
        g_keyCodesByName = nullptr;
    }
    if (g_keyNamesByCode != nullptr) {
        VIREO_DELETE(g_keyNamesByCode, kKeyNameTableLabel);
        g_keyNamesByCode = nullptr;
    }
    g_keyNameTableBuilt = false;
}

bool areKeyNameTablesCreated() {
    return g_keyNamesByCode != nullptr;
}

void buildKeyNameTable() {
    if (g_keyNameTableBuilt || g_keyNamesByCode == nullptr || g_keyCodesByName == nullptr) {
        return;
    }
    g_keyNameTableBuilt = true;

    for (const KeyNameEntry& entry : kKeyNameWords) {
        keyNameAdd(entry.code, entry.name);
    }
    // One-character names: ! " # $ and & through @ (37 has no name), then [ through z.
    keyNameAddCharacters(33, 36);
    keyNameAddCharacters(38, 64);
    // Codes 65 to 90 are left without a name, so letters are known in lower case only: "a" is 97
    // and "A" is unknown.
    keyNameAddCharacters(91, 122);
    for (KeyCode code = kKeyNameIntlFirst; code <= kKeyNameIntlLast; ++code) {
        keyNameAddFormatted(code, "Intl%d", code - kKeyNameIntlFirst);
    }
    for (int digit = 0; digit <= 9; ++digit) {
        keyNameAddFormatted(kKeyKeypad0 + digit, "Keypad%d", digit);
    }
    for (KeyCode code = kKeyF1; code <= kKeyNameFunctionLast; ++code) {
        keyNameAddFormatted(code, "F%d", code - kKeyF1 + 1);
    }
    for (int button = 0; button < kMouseButtonCount; ++button) {
        keyNameAddFormatted(kMouseButtonKeyBase + button, "MouseButton%d", button);
    }
    for (int button = 0; button < kJoystickButtonsPerJoystick; ++button) {
        keyNameAddFormatted(joystickButtonKeyCode(0, button), kAnyJoystickButtonNamePattern, button);
    }
    // Device numbers start at 1 here because number 0 is the combined joystick, named above with
    // its own pattern. Joystick 1, button 0 is code 350, Pad1Button0.
    for (int joystick = 1; joystick <= kJoystickDeviceCount; ++joystick) {
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button) {
            keyNameAddFormatted(joystickButtonKeyCode(joystick, button), kJoystickButtonNamePattern, joystick,
                                button);
        }
    }

    // The reverse map, walking the codes in ascending order: a name given to two codes names the higher.
    g_keyCodesByName->clear();
    // This comes after every name has been added, because the keys are views into the texts of the
    // first map.
    for (const auto& [code, name] : *g_keyNamesByCode) {
        (*g_keyCodesByName)[name.view()] = code;
    }
}

String keyCodeToName(KeyCode code) {
    if (g_keyNamesByCode == nullptr) {
        return String();
    }
    // find leaves the map unchanged, whereas operator[] would insert an empty name for an unnamed
    // code. The result is a String of the caller's own.
    const auto found = g_keyNamesByCode->find(code);
    return found != g_keyNamesByCode->end() ? found->second : String();
}

KeyCode keyNameToCode(std::string_view name) {
    if (g_keyCodesByName == nullptr) {
        return kKeyNone;
    }
    const auto found = g_keyCodesByName->find(name);
    return found != g_keyCodesByName->end() ? found->second : kKeyNone;
}

KeyCode keyNameToCode(const char* name) {
    // A string_view must not be built from a null pointer, so null is answered before the
    // conversion.
    return name != nullptr ? keyNameToCode(std::string_view(name)) : kKeyNone;
}

} // namespace vireo
