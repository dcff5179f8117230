#pragma once
// InputManager: the process-wide store of the current input state (class 13, a global manager in slot 1
// of the manager table). The window-message layer, the raw-input and controller layer and the text-input
// layer write into it; game code, the GUI, the settings dialog and the script layer read from it.
//
// Per frame it keeps the state of every KeyCode as three packed bit sets (held now, pressed during this
// frame, released during this frame), the mouse and wheel deltas, the pointer position, twelve rows of
// twenty joystick axis values (row 0 the combined joystick, rows 1..11 the devices), the text typed during
// the frame and the IME state. The frame function calls updateAxes before the fixed-step loop and
// endFrame at the end of the frame, so presses and releases reported before frame N are visible during
// the whole of frame N and gone in frame N+1. Main thread only; nothing is locked.
//
// Stored settings (after the manager base, version 2): the axis list.

#include "core/containers/String.h"
#include "input/InputAxes.h"
#include "input/KeyCodes.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

inline constexpr int32_t kJoystickRowCount = 12;
inline constexpr int32_t kJoystickAxisCount = 20;

// One bit per KeyCode, packed into 32-bit words so that the any-key tests scan whole words and the
// per-frame clear is one fill.
struct KeyStateBits {
    static constexpr uint32_t kWordCount = (kKeyCodeCount + 31) / 32;

    bool test(KeyCode code) const { return (words[code >> 5] >> (code & 31)) & 1u; }
    void set(KeyCode code, bool on) {
        if (on) {
            words[code >> 5] |= 1u << (code & 31);
        } else {
            words[code >> 5] &= ~(1u << (code & 31));
        }
    }
    void clearAll();
    bool any() const;

    uint32_t words[kWordCount] = {};
};

class InputManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 13;
    static constexpr char kClassName[] = "InputManager";
    static constexpr int32_t kTransferVersion = 2;

    // Default axes, every key bit clear, every value 0, eatKeysWhenTextEntryFocused and the script flag on.
    InputManager(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    // Empties the axes and the composition text, then builds the default axes again.
    void reset() override;

    // ---- key state ----
    // Down while not held sets the pressed bit, up while held the released bit; then held := down. Codes
    // outside 0..569 are ignored.
    void setKeyState(KeyCode code, bool down);
    // By code (false outside 0..569) and by name (false for an unknown name).
    bool isKeyHeld(KeyCode code) const { return isValidKeyCode(code) && heldKeys.test(code); }
    bool wasKeyPressed(KeyCode code) const { return isValidKeyCode(code) && pressedKeys.test(code); }
    bool wasKeyReleased(KeyCode code) const { return isValidKeyCode(code) && releasedKeys.test(code); }
    bool isKeyHeld(std::string_view keyName) const;
    bool wasKeyPressed(std::string_view keyName) const;
    bool wasKeyReleased(std::string_view keyName) const;
    // Mouse button 0..6 (false otherwise).
    bool isMouseButtonHeld(int32_t button) const;
    bool wasMouseButtonPressed(int32_t button) const;
    bool wasMouseButtonReleased(int32_t button) const;
    // Held or pressed bits anywhere (the released bits are not looked at).
    bool isAnyKeyHeld() const { return heldKeys.any() || pressedKeys.any(); }
    bool wasAnyKeyPressed() const { return pressedKeys.any(); }
    // The lowest pressed code among 0..329 and 350..569 (the combined-joystick buttons are skipped).
    bool findFirstPressedKey(KeyCode* out) const;
    // Held or pressed: the state a key axis reads.
    bool isKeyDownForAxes(KeyCode code) const {
        return isValidKeyCode(code) && (heldKeys.test(code) || pressedKeys.test(code));
    }
    static bool isValidKeyCode(KeyCode code) { return code >= 0 && code < kKeyCodeCount; }

    // ---- axes by name (exact, case-sensitive; every axis of the name counts) ----
    // Any of the four buttons of any axis of the name held or pressed, whatever the axis kind.
    bool isAxisButtonHeld(std::string_view axisName) const;
    // Any of the four buttons of a key axis of the name pressed / released this frame.
    bool wasAxisButtonPressed(std::string_view axisName) const;
    bool wasAxisButtonReleased(std::string_view axisName) const;
    // The value of largest magnitude among the axes of the name (the earliest on a tie); 0 for none.
    float readAxis(std::string_view axisName) const;
    // The same over the raw values.
    float readAxisUnsmoothed(std::string_view axisName) const;

    // ---- joysticks: row 0 combined, 1..11 the devices; out-of-range reads 0 and writes are ignored ----
    float getJoystickAxisValue(int32_t joystick, int32_t axisIndex) const;
    void setJoystickAxisValue(int32_t joystick, int32_t axisIndex, float axisValue);

    // ---- frame bookkeeping ----
    // Row 0 takes, per axis, the value of largest magnitude over the devices; then every axis updates.
    void updateAxes();
    // Clears the pressed and released bits, the deltas and the typed text.
    void endFrame();
    // Every axis value, key bit, joystick value and delta back to 0; texts, pointer and flags kept.
    void resetInputState();

    // ---- writers of the device layers ----
    void setMousePosition(Vector2 position) { mousePosition = position; }
    void setMouseDelta(Vector2 delta) { mouseDelta = delta; }
    void setScrollDelta(Vector2 delta) { scrollDelta = delta; }
    // Appends UTF-8 bytes to the text typed this frame.
    void appendTypedText(const char* bytes, size_t count) { typedText.append(bytes, count); }
    void setImeCompositionText(std::string_view text) { imeCompositionText.assign(text); }

    // ---- text entry and IME ----
    bool isTextEntryFocused() const { return textEntryFocused; }
    // imeMode 1 on, 2 off, otherwise while text entry is focused.
    bool wantsImeComposition() const;
    // The keys are eaten while text entry is focused, or an immediate-mode control owns the keyboard (the
    // GUI's query, setGuiKeyboardOwnerQuery, says so).
    bool isKeyboardCaptured() const;

    // The wheel as the script layer sees it: (x, y, 0).
    Vector3 getScrollDeltaVector() const { return {scrollDelta.x, scrollDelta.y, 0.0f}; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    InputAxisList axes;
    KeyStateBits heldKeys;
    KeyStateBits pressedKeys;
    KeyStateBits releasedKeys;
    Vector2 mouseDelta = {0, 0};
    Vector2 scrollDelta = {0, 0};
    Vector2 mousePosition = {0, 0};
    float joystickAxes[kJoystickRowCount][kJoystickAxisCount] = {};
    String typedText;
    String imeCompositionText;
    Vector2 imeCursorPosition = {0, 0};
    bool textEntryFocused = false;
    bool eatKeysWhenTextEntryFocused = true;
    // 0 follow textEntryFocused, 1 composition on, 2 composition off.
    int32_t imeMode = 0;
    bool imeNativeMode = false;
    // Set at each quit request before the quit handlers run; a handler that clears it cancels the quit.
    bool quitAllowed = false;
    // Kept for the script layer, which alone reads and writes it.
    bool scriptSwitch = true;
};

// The manager table's input manager, or null.
InputManager* getInputManager();
// The immediate-mode GUI, which lies above the input, answers whether one of its controls owns the
// keyboard (null: none does).
void setGuiKeyboardOwnerQuery(bool (*query)());

Object* createInputManager(MemoryLabel label, ObjectCreationMode mode);
// Registers class 13 (and class 6 first when it is missing).
void registerInputManagerClass();
// Registers the class callbacks of class 13: the registration above, the key-name table's creation at
// start-up and its release at clean-up.
void registerInputManagerClassCallbacks();

} // namespace vireo
