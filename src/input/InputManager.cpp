/*
 * Holds the current input state and answers questions about it. Device values come in through
 * setKeyState and setJoystickAxisValue, updateAxes turns them into axis values, and the by-name
 * readers scan the axis list that holds those values. endFrame then drops what belongs to a single
 * frame, while held keys and joystick values carry over. The axis list is also the stored setting:
 * transfer passes it to each kind of serializer, and the constructor and reset fill it with
 * defaults. The last functions enter the class in the registry.
 */
#include "input/InputManager.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// The axis list is one plain-setting field.
constexpr uint32_t kInputManagerAxesMetaFlags = 0x800;
constexpr char kInputManagerAxesFieldName[] = "axes";
// Stored settings of this version or older predate the extra default axes.
constexpr int32_t kInputManagerVersionWithoutExtraAxes = 1;

// The four buttons of an axis.
template <typename Test> bool inputManagerAnyAxisButton(const InputAxis& axis, Test&& test) {
    return test(axis.positiveButton) || test(axis.negativeButton) || test(axis.altPositiveButton) ||
           test(axis.altNegativeButton);
}

// The axis list as one field: a vector whose elements are axis records.
template <typename Kind> void inputManagerTransferAxes(Kind& kind, InputAxisList& axes) {
    // The type tree describes a layout, so one default element stands for all and the list's
    // contents do not matter. The nodes must follow the order and alignment of the data branch
    // below, or the description would not fit the stored bytes.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kInputManagerAxesFieldName, kVectorTypeName, &axes, kInputManagerAxesMetaFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        InputAxis element;
        kind.beginNode(kArrayElementName, kInputAxisTypeName, nullptr, 0);
        element.transfer(kind);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
        kind.align();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // Axes hold no references.
        (void)kind;
        (void)axes;
    } else {
        uint32_t count = static_cast<uint32_t>(axes.size());
        kind.transferElementCount(count, kInputAxisMinStoredBytes);
        if constexpr (Kind::kIsReading) {
            // The stored axes replace the list; each starts from the constructor's defaults.
            axes.clear();
            // Without the clear before it, resize would keep old elements with their current
            // values instead of fresh defaults.
            axes.resize(count);
        }
        for (InputAxis& axis : axes) {
            axis.transfer(kind);
        }
        kind.align();
    }
}

// The converting read of the list; true when the stored data has it.
bool inputManagerConvertAxes(ConvertingReader& reader, InputAxisList& axes) {
    if (!reader.beginFieldOrConvert(&axes, kInputManagerAxesFieldName, kVectorTypeName)) {
        return false;
    }
    // The first callback sizes the list, so it has to run before the other two index it by k. The
    // second reads an element in place; the third hands it to a converter.
    const bool present = transferArrayConvertingRead(
        reader, kInputAxisTypeName, true,
        [&](uint32_t count) {
            axes.clear();
            axes.resize(count);
        },
        [&](uint32_t k) { axes[k].transfer(reader); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&axes[k], reader); });
    reader.endField();
    return present;
}

} // namespace

// ---- key bits -------------------------------------------------------------------------------------------

void KeyStateBits::clearAll() {
    std::memset(words, 0, sizeof(words));
}

bool KeyStateBits::any() const {
    for (uint32_t word : words) {
        if (word != 0) {
            return true;
        }
    }
    return false;
}

// ---- construction ---------------------------------------------------------------------------------------

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), axes(label) {
    buildDefaultInputAxes(axes);
}

// Key bits, joystick values and deltas are left alone here; resetInputState clears those and in
// turn keeps the axis list.
void InputManager::reset() {
    axes.clear();
    imeCompositionText.clear();
    buildDefaultInputAxes(axes);
}

// ---- key state ------------------------------------------------------------------------------------------

void InputManager::setKeyState(KeyCode code, bool down) {
    // Codes come from device tables and stored names; anything else would write past the bit sets.
    if (!isValidKeyCode(code)) {
        return;
    }
    // The old state has to be read before heldKeys changes, since it tells a change from a repeat.
    // For code 32, down sets pressed and held, a repeated down adds nothing, and up sets released
    // and clears held. If all that happens in one frame, pressed and released are both set until
    // endFrame while held is clear.
    const bool held = heldKeys.test(code);
    if (down && !held) {
        pressedKeys.set(code, true);
    }
    if (!down && held) {
        releasedKeys.set(code, true);
    }
    heldKeys.set(code, down);
}

bool InputManager::isKeyHeld(std::string_view keyName) const {
    // Code 0 passes isValidKeyCode, so without the kKeyNone test an unknown name would read the
    // bit of code 0.
    const KeyCode code = keyNameToCode(keyName);
    return code != kKeyNone && isKeyHeld(code);
}

bool InputManager::wasKeyPressed(std::string_view keyName) const {
    const KeyCode code = keyNameToCode(keyName);
    return code != kKeyNone && wasKeyPressed(code);
}

bool InputManager::wasKeyReleased(std::string_view keyName) const {
    const KeyCode code = keyNameToCode(keyName);
    return code != kKeyNone && wasKeyReleased(code);
}

bool InputManager::isMouseButtonHeld(int32_t button) const {
    // The range test keeps neighbouring codes out: button 7 would give 330, the combined
    // joystick's button 0, and button -1 would give 322, a keyboard key.
    return button >= 0 && button < kMouseButtonCount && isKeyHeld(kMouseButtonKeyBase + button);
}

bool InputManager::wasMouseButtonPressed(int32_t button) const {
    return button >= 0 && button < kMouseButtonCount && wasKeyPressed(kMouseButtonKeyBase + button);
}

bool InputManager::wasMouseButtonReleased(int32_t button) const {
    return button >= 0 && button < kMouseButtonCount && wasKeyReleased(kMouseButtonKeyBase + button);
}

bool InputManager::findFirstPressedKey(KeyCode* out) const {
    // The combined-joystick buttons are left out: a rebinding takes the button of one device.
    for (KeyCode code = 0; code < kKeyCodeCount; ++code) {
        // At 330 the loop jumps to 350 and tests that code in the same pass, so button 0 of
        // joystick 1 is not missed.
        if (code == kJoystickButtonKeyBase) {
            code += kJoystickButtonsPerJoystick;
        }
        if (pressedKeys.test(code)) {
            if (out != nullptr) {
                *out = code;
            }
            return true;
        }
    }
    return false;
}

// ---- axes by name ---------------------------------------------------------------------------------------

bool InputManager::isAxisButtonHeld(std::string_view axisName) const {
    // isKeyDownForAxes also looks at the pressed bits, so a key that went down and up within the
    // frame still counts as held here.
    for (const InputAxis& axis : axes) {
        if (axis.name.view() == axisName &&
            inputManagerAnyAxisButton(axis, [this](KeyCode code) { return isKeyDownForAxes(code); })) {
            return true;
        }
    }
    return false;
}

bool InputManager::wasAxisButtonPressed(std::string_view axisName) const {
    for (const InputAxis& axis : axes) {
        // Unlike in isAxisButtonHeld, axes of other kinds are passed over even if they have
        // buttons.
        if (axis.kind == kInputAxisKeys && axis.name.view() == axisName &&
            inputManagerAnyAxisButton(axis, [this](KeyCode code) { return wasKeyPressed(code); })) {
            return true;
        }
    }
    return false;
}

bool InputManager::wasAxisButtonReleased(std::string_view axisName) const {
    for (const InputAxis& axis : axes) {
        if (axis.kind == kInputAxisKeys && axis.name.view() == axisName &&
            inputManagerAnyAxisButton(axis, [this](KeyCode code) { return wasKeyReleased(code); })) {
            return true;
        }
    }
    return false;
}

float InputManager::readAxis(std::string_view axisName) const {
    float result = 0.0f;
    for (const InputAxis& axis : axes) {
        // Only magnitudes are compared, so the sign survives: 0.5 and then -0.8 gives -0.8. The
        // strict comparison keeps the first of equals: 0.5 and then -0.5 gives 0.5.
        if (axis.name.view() == axisName && std::fabs(axis.value) > std::fabs(result)) {
            result = axis.value;
        }
    }
    return result;
}

float InputManager::readAxisUnsmoothed(std::string_view axisName) const {
    float result = 0.0f;
    for (const InputAxis& axis : axes) {
        if (axis.name.view() == axisName) {
            const float raw = axis.getRawValue();
            if (std::fabs(raw) > std::fabs(result)) {
                result = raw;
            }
        }
    }
    return result;
}

// ---- joysticks ------------------------------------------------------------------------------------------

float InputManager::getJoystickAxisValue(int32_t joystick, int32_t axisIndex) const {
    if (joystick < 0 || joystick >= kJoystickRowCount || axisIndex < 0 || axisIndex >= kJoystickAxisCount) {
        return 0.0f;
    }
    return joystickAxes[joystick][axisIndex];
}

// Row 0 is accepted too, but the next updateAxes overwrites whatever was put there.
void InputManager::setJoystickAxisValue(int32_t joystick, int32_t axisIndex, float axisValue) {
    if (joystick < 0 || joystick >= kJoystickRowCount || axisIndex < 0 || axisIndex >= kJoystickAxisCount) {
        return;
    }
    joystickAxes[joystick][axisIndex] = axisValue;
}

// ---- frame bookkeeping ----------------------------------------------------------------------------------

void InputManager::updateAxes() {
    // Row 0 is rebuilt from zero at each call. Since only a larger magnitude replaces a value, an
    // old peak would otherwise stay after the stick went back to the centre.
    float* combined = joystickAxes[0];
    for (int32_t i = 0; i < kJoystickAxisCount; ++i) {
        combined[i] = 0.0f;
    }
    // Per axis the value of largest magnitude over the devices, the earliest device on a tie.
    for (int32_t row = 1; row < kJoystickRowCount; ++row) {
        for (int32_t i = 0; i < kJoystickAxisCount; ++i) {
            // Values 0.3, -0.7 and 0.7 in rows 1 to 3 leave -0.7: row 2 replaces row 1, but row 3
            // is not larger and changes nothing.
            if (std::fabs(combined[i]) < std::fabs(joystickAxes[row][i])) {
                combined[i] = joystickAxes[row][i];
            }
        }
    }
    // The axes get this manager as their source, so they update after row 0 is complete.
    for (InputAxis& axis : axes) {
        axis.update(*this);
    }
}

// The held bits must outlive the frame, or a key kept down would count as newly pressed at its
// next repeat.
void InputManager::endFrame() {
    pressedKeys.clearAll();
    releasedKeys.clearAll();
    mouseDelta = {0, 0};
    scrollDelta = {0, 0};
    typedText.clear();
}

// No released bits are set for keys that were held. An up that arrives later finds the key not
// held and reports no release, while a further down counts as a new press.
void InputManager::resetInputState() {
    for (InputAxis& axis : axes) {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    heldKeys.clearAll();
    pressedKeys.clearAll();
    releasedKeys.clearAll();
    std::memset(joystickAxes, 0, sizeof(joystickAxes));
    mouseDelta = {0, 0};
    scrollDelta = {0, 0};
}

// ---- text entry and IME ---------------------------------------------------------------------------------

bool InputManager::wantsImeComposition() const {
    switch (imeMode) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return textEntryFocused;
    }
}

namespace {

bool (*g_guiKeyboardOwnerQuery)() = nullptr;

} // namespace

void setGuiKeyboardOwnerQuery(bool (*query)()) {
    g_guiKeyboardOwnerQuery = query;
}

bool InputManager::isKeyboardCaptured() const {
    return eatKeysWhenTextEntryFocused || (g_guiKeyboardOwnerQuery != nullptr && g_guiKeyboardOwnerQuery());
}

// ---- stored settings ------------------------------------------------------------------------------------

template <typename Kind> void InputManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    kind.setVersion(kTransferVersion);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Older settings were stored before the extra axes existed: they join the stored list.
        if (inputManagerConvertAxes(kind, axes) &&
            kind.isVersionAtMost(kInputManagerVersionWithoutExtraAxes)) {
            // A version 1 list gains the extra axes after it is read. A version 2 list is kept as
            // stored, so an extra axis deleted from it does not come back.
            addDefaultExtraAxes(axes);
        }
    } else {
        inputManagerTransferAxes(kind, axes);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(InputManager, InputManager::kClassName);

// ---- class registration ---------------------------------------------------------------------------------

InputManager* getInputManager() {
    // The cast is unchecked, so this slot must hold an InputManager or nothing; null stays null.
    return static_cast<InputManager*>(getManagerFromTable(kManagerSlotInput));
}

Object* createInputManager(MemoryLabel label, ObjectCreationMode mode) {
    // The first label is for the allocation, the second goes to the constructor, which passes it
    // on to the axis list.
    return VIREO_NEW(InputManager, label, label, mode);
}

void registerInputManagerClass() {
    // The record added below names its base class by id, so the base is registered first; the
    // look-up avoids registering it twice.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(InputManager::kClassId, GlobalManager::kClassId, InputManager::kClassName,
                   static_cast<int32_t>(sizeof(InputManager)), createInputManager, false);
}

void registerInputManagerClassCallbacks() {
    // Until the start-up callback has filled the tables, names look up as code 0 and the by-name
    // key queries answer false.
    registerClassCallbacks(InputManager::kClassId, registerInputManagerClass, initializeKeyNameTables,
                           nullptr, releaseKeyNameTables);
}

} // namespace vireo
