/*
 * Turns key states, mouse deltas and joystick readings into named axis values once per frame, and
 * also stores the axes and builds the default list. The set-up methods choose a kind, and update
 * switches on it to run the matching step. For key axes the value is also the accumulator carried
 * from frame to frame, whereas mouse and joystick axes compute it afresh. Inversion wraps the
 * whole step, so the steps themselves work on the sign before inversion. One transfer template
 * serves the different transfer kinds, with buttons stored as key names.
 */
#include "input/InputAxes.h"

#include "input/InputManager.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/StringTransfers.h"
#include "world/TimeManager.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace vireo {

namespace {

// Buttons, the sensitivity and the kind are plain settings; the other fields carry no meta flags.
constexpr uint32_t kInputAxisSettingMetaFlags = 0x800;

// One button as its key name: written from keyCodeToName (a code without a name writes an empty text)
// and read back through keyNameToCode (an unknown or empty name reads as 0).
template <typename Kind> void inputAxisTransferButton(Kind& kind, KeyCode& code, const char* fieldName) {
    // A button is a plain code and holds no object reference, so there is nothing to remap.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)kind;
        (void)code;
        (void)fieldName;
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // A field stored with another type keeps the button, as an absent one does.
        const int32_t found = kind.beginField(fieldName, kStringTypeName, nullptr, false);
        // Only a missing field leaves without endField. One that was found but cannot be read as
        // text skips the read and is still closed below.
        if (found == kFieldMissing) {
            return;
        }
        if (found > 0) {
            String keyName;
            transferStringConvertingRead(kind, keyName);
            code = keyNameToCode(keyName.view());
        }
        kind.endField();
    } else if constexpr (Kind::kIsReading) {
        String keyName;
        transferStringField(kind, keyName, fieldName, kInputAxisSettingMetaFlags);
        code = keyNameToCode(keyName.view());
    } else {
        String keyName = keyCodeToName(code);
        transferStringField(kind, keyName, fieldName, kInputAxisSettingMetaFlags);
    }
}

float inputAxisDeltaTime() {
    // A step of 0 stops key axes from accelerating or returning, though a snap can still zero
    // them. Mouse and joystick axes do not use the step.
    const TimeManager* time = getTimeManager();
    return time != nullptr ? time->getDeltaTime() : 0.0f;
}

} // namespace

// ---- set-up ---------------------------------------------------------------------------------------------

void InputAxis::setKeyPair(KeyCode positive, KeyCode negative, KeyCode altPositive, KeyCode altNegative) {
    // The fields invert, axis and deadZone are left as they were, so an axis that is set up again
    // keeps its inversion.
    kind = kInputAxisKeys;
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    gravity = kKeyAxisResponse;
    sensitivity = kKeyAxisResponse;
    snap = true;
}

void InputAxis::setButtons(KeyCode positive, KeyCode altPositive) {
    kind = kInputAxisKeys;
    positiveButton = positive;
    altPositiveButton = altPositive;
    // Clearing the negative side keeps a reused axis from being driven below 0, and makes
    // getDisplayName leave out the positive suffix.
    negativeButton = kKeyNone;
    altNegativeButton = kKeyNone;
    // At 1000 per second the value reaches 1 in one frame if the frame lasts about 1 ms or more; a
    // shorter frame leaves it part of the way.
    gravity = kButtonAxisResponse;
    sensitivity = kButtonAxisResponse;
    snap = false;
}

void InputAxis::setMouseAxis(int32_t n) {
    kind = kInputAxisMouse;
    axis = n;
    deadZone = 0.0f;
    sensitivity = kDefaultAxisSensitivity;
}

void InputAxis::setJoystickAxis(int32_t n) {
    kind = kInputAxisJoystick;
    axis = n;
    sensitivity = 1.0f;
    deadZone = kDefaultJoystickDeadZone;
    // The joystick step reads neither gravity nor snap. It does obey invert, so a caller that
    // wants inversion must set it after this call.
    gravity = 0.0f;
    snap = false;
    invert = false;
}

// ---- the per-frame update -------------------------------------------------------------------------------

void InputAxis::applyGravity(float dt) {
    // Without gravity the value stays where the keys left it after they are released.
    if (gravity == 0.0f) {
        return;
    }
    if (value > 0.0f) {
        value -= gravity * dt;
        // Stopping at 0 keeps the value from swinging around the centre: 0.04 less a step of 0.06
        // would give -0.02, and the next frame would push it back up.
        if (value < 0.0f) {
            value = 0.0f;
        }
    } else if (value < 0.0f) {
        value += gravity * dt;
        if (value > 0.0f) {
            value = 0.0f;
        }
    }
}

void InputAxis::updateKeys(const InputManager& manager, float dt) {
    const bool positiveDown =
        manager.isKeyDownForAxes(positiveButton) || manager.isKeyDownForAxes(altPositiveButton);
    const bool negativeDown =
        manager.isKeyDownForAxes(negativeButton) || manager.isKeyDownForAxes(altNegativeButton);
    // Cleared before the test for both sides, so holding both gives a raw value of 0 even while
    // the smoothed value stays, for example, at 0.7.
    rawValue = 0.0f;
    if (positiveDown && negativeDown) {
        // Both sides held: the value stays where it is.
        return;
    }
    if (positiveDown) {
        // The frame that snaps only zeroes the value, and growth starts on the next one. With
        // sensitivity 3 and a step of 0.02 s, -0.6 becomes 0 and then 0.06, while rawValue is 1
        // from the first of these frames.
        if (snap && value < 0.0f) {
            value = 0.0f;
        } else {
            // Without snap, and with gravity and sensitivity both 3, a step of 0.02 s takes -0.5
            // to -0.44 and then, since it is still negative, to -0.38.
            value += sensitivity * dt;
            // Still on the other side: gravity helps the way back.
            if (value < 0.0f) {
                value += gravity * dt;
            }
        }
        if (value >= 1.0f) {
            value = 1.0f;
        }
        rawValue = 1.0f;
        return;
    }
    if (negativeDown) {
        if (snap && value > 0.0f) {
            value = 0.0f;
        } else {
            value -= sensitivity * dt;
            if (value > 0.0f) {
                value -= gravity * dt;
            }
        }
        if (static_cast<double>(value) <= kAxisLowerBoundTest) {
            value = kAxisLowerBound;
        }
        rawValue = kAxisLowerBound;
        return;
    }
    applyGravity(dt);
}

void InputAxis::updateJoystick(float input) {
    // This is the input before sensitivity and dead zone. getRawValue returns value for joystick
    // axes, so this number is seen only by code that reads the field directly.
    rawValue = input;
    // Sensitivity comes before the dead zone, so it changes how far the stick must move: at
    // sensitivity 2 an input of 0.1 becomes 0.2 and already leaves a dead zone of 0.19.
    const float v = input * sensitivity;
    if (v > 1.0f) {
        value = 1.0f;
    } else if (v < kAxisLowerBound) {
        value = kAxisLowerBound;
    } else if (-deadZone < v && v < deadZone) {
        value = 0.0f;
    } else {
        // The range outside the dead zone maps onto [edge, 1]; a dead zone of 1 or more leaves no range,
        // and the value is then full on its side instead of the 0/0 of the division.
        const float span = 1.0f - deadZone;
        const float magnitude = v > 0.0f ? v : -v;
        // With a dead zone of 0.19, a scaled input of 0.595 gives (0.595 - 0.19) / 0.81 = 0.5, and
        // -0.595 gives -0.5. Exactly 0.19 gives 0, so the value does not jump at the edge.
        const float e = span > 0.0f ? static_cast<float>((magnitude - deadZone) / span) : 1.0f;
        const float mapped =
            static_cast<float>(static_cast<double>(e) + static_cast<double>(1.0f - e) * kDeadZoneEdgeValue);
        value = v > 0.0f ? mapped : -mapped;
    }
}

void InputAxis::update(const InputManager& manager) {
    const float dt = inputAxisDeltaTime();
    // Undo the previous frame's negation, so that a key axis accumulates in its own sense.
    if (invert) {
        value = -value;
    }
    switch (kind) {
    case kInputAxisKeys:
        updateKeys(manager, dt);
        break;
    case kInputAxisMouse: {
        float source;
        switch (axis) {
        case 0:
            source = manager.mouseDelta.x;
            break;
        case 1:
            source = manager.mouseDelta.y;
            break;
        case 3:
            source = manager.scrollDelta.x;
            break;
        default:
            source = manager.scrollDelta.y;
            break;
        }
        rawValue = source;
        // The delta is not multiplied by the time step, and the result is not limited to the range
        // -1 to 1: a delta of 40 at sensitivity 0.1 gives 4.
        value = sensitivity * source;
        break;
    }
    case kInputAxisJoystick:
        updateJoystick(manager.getJoystickAxisValue(joystickNumber, axis));
        break;
    default:
        // A stored kind this code does not know: the axis keeps its value.
        break;
    }
    // An inverted key axis with its positive key held publishes -0.06 and then -0.12 at
    // sensitivity 3 and a step of 0.02 s, because the negation is undone before each step. The raw
    // value needs no undoing, as the three known kinds write it anew each frame.
    if (invert) {
        value = -value;
        rawValue = -rawValue;
    }
}

// ---- display names --------------------------------------------------------------------------------------

String InputAxis::getDisplayName(bool negativeSide) const {
    String result;
    if (negativeSide) {
        if (!descriptiveNegativeName.empty()) {
            return descriptiveNegativeName;
        }
        // This branch does not check for a negative button, so a button axis named Leap answers
        // "Leap (-)" when asked for its negative side.
        result = descriptiveName.empty() ? name : descriptiveName;
        result.append(kAxisNegativeSuffix);
        return result;
    }
    // Only the main negative button counts here; an axis with just an alternative negative button
    // gets no positive suffix.
    const bool hasNegativeSide = negativeButton != kKeyNone;
    if (!descriptiveName.empty()) {
        result = descriptiveName;
        // A negative side with its own name already tells the two apart, so the positive name
        // stands without a suffix.
        if (hasNegativeSide && descriptiveNegativeName.empty()) {
            result.append(kAxisPositiveSuffix);
        }
        return result;
    }
    result = name;
    if (hasNegativeSide) {
        result.append(kAxisPositiveSuffix);
    }
    return result;
}

// ---- stored form ----------------------------------------------------------------------------------------

template <typename Kind> void InputAxis::transfer(Kind& transferer) {
    // The order of these calls is the stored layout, so moving or adding a field changes the
    // format. The smallest record is 7 * 4 bytes of empty strings, 3 * 4 of floats, 4 for the
    // padded bools and 3 * 4 of integers, 56 in all, and kInputAxisMinStoredBytes must agree. The
    // current value and rawValue are not stored.
    transferer.setVersion(kInputAxisVersion);
    transferStringField(transferer, name, "name", 0);
    transferStringField(transferer, descriptiveName, "descriptiveName", 0);
    transferStringField(transferer, descriptiveNegativeName, "descriptiveNegativeName", 0);
    inputAxisTransferButton(transferer, negativeButton, "negativeButton");
    inputAxisTransferButton(transferer, positiveButton, "positiveButton");
    inputAxisTransferButton(transferer, altNegativeButton, "altNegativeButton");
    inputAxisTransferButton(transferer, altPositiveButton, "altPositiveButton");
    transferer.transfer(gravity, "gravity", 0);
    transferer.transfer(deadZone, "deadZone", 0);
    transferer.transfer(sensitivity, "sensitivity", kInputAxisSettingMetaFlags);
    transferer.transfer(snap, "snap", 0);
    transferer.transfer(invert, "invert", 0);
    // Pads after the two bools so that the integers that follow start on an aligned position.
    transferer.align();
    transferer.transfer(kind, "kind", kInputAxisSettingMetaFlags);
    transferer.transfer(axis, "axis", 0);
    transferer.transfer(joystickNumber, "joystickNumber", 0);
}

// The template's body is visible only in this source, so each transfer kind used elsewhere needs
// its instantiation here to link.
template void InputAxis::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void InputAxis::transfer<StreamReader>(StreamReader&);
template void InputAxis::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void InputAxis::transfer<StreamWriter>(StreamWriter&);
template void InputAxis::transfer<ConvertingReader>(ConvertingReader&);
template void InputAxis::transfer<ReferenceRemapper>(ReferenceRemapper&);

// ---- the default axes -----------------------------------------------------------------------------------

namespace {

// Button b of the combined joystick, by its name.
KeyCode inputAxisAnyJoystickButton(int button) {
    char buffer[40];
    const int written = std::snprintf(buffer, sizeof(buffer), kAnyJoystickButtonNamePattern, button);
    // snprintf returns the length the full text needs, so a result of 40 or more means the name
    // was cut; no key is returned rather than looking up a partial name.
    if (written <= 0 || static_cast<size_t>(written) >= sizeof(buffer)) {
        return kKeyNone;
    }
    return keyNameToCode(buffer);
}

void inputAxisAppendKeyPair(InputAxisList& axes, const char* name, KeyCode positive, KeyCode negative,
                            KeyCode altPositive, KeyCode altNegative) {
    InputAxis axis(name);
    axis.setKeyPair(positive, negative, altPositive, altNegative);
    axes.pushBack(std::move(axis));
}

void inputAxisAppendButtons(InputAxisList& axes, const char* name, KeyCode positive, KeyCode altPositive) {
    InputAxis axis(name);
    axis.setButtons(positive, altPositive);
    axes.pushBack(std::move(axis));
}

void inputAxisAppendMouse(InputAxisList& axes, const char* name, int32_t channel) {
    InputAxis axis(name);
    axis.setMouseAxis(channel);
    axes.pushBack(std::move(axis));
}

void inputAxisAppendJoystick(InputAxisList& axes, const char* name, int32_t axisIndex, bool inverted) {
    InputAxis axis(name);
    axis.setJoystickAxis(axisIndex);
    axis.invert = inverted;
    axes.pushBack(std::move(axis));
}

} // namespace

// Entries are appended and existing ones stay, so calling this on a filled list adds a second set.
// Names repeat on purpose: MoveX is both a key pair and a joystick axis.
void buildDefaultInputAxes(InputAxisList& axes) {
    inputAxisAppendKeyPair(axes, kAxisNameMoveX, kKeyRightArrow, kKeyLeftArrow, 'd', 'a');
    inputAxisAppendKeyPair(axes, kAxisNameMoveY, kKeyUpArrow, kKeyDownArrow, 'w', 's');
    inputAxisAppendButtons(axes, kAxisNameActionA, kKeyLeftControl, kMouseButtonKeyBase + 0);
    inputAxisAppendButtons(axes, kAxisNameActionB, kKeyLeftAlt, kMouseButtonKeyBase + 1);
    inputAxisAppendButtons(axes, kAxisNameActionC, kKeyLeftWindows, kMouseButtonKeyBase + 2);
    inputAxisAppendButtons(axes, kAxisNameLeap, kKeySpace, kKeyNone);
    inputAxisAppendMouse(axes, kAxisNamePointerX, 0);
    inputAxisAppendMouse(axes, kAxisNamePointerY, 1);
    inputAxisAppendMouse(axes, kAxisNameWheel, 2);
    inputAxisAppendJoystick(axes, kAxisNameMoveX, 0, false);
    // Inverted, so a reading of 1 on this joystick axis gives -1.
    inputAxisAppendJoystick(axes, kAxisNameMoveY, 1, true);
    inputAxisAppendButtons(axes, kAxisNameActionA, inputAxisAnyJoystickButton(0), kKeyNone);
    inputAxisAppendButtons(axes, kAxisNameActionB, inputAxisAnyJoystickButton(1), kKeyNone);
    inputAxisAppendButtons(axes, kAxisNameActionC, inputAxisAnyJoystickButton(2), kKeyNone);
    inputAxisAppendButtons(axes, kAxisNameLeap, inputAxisAnyJoystickButton(3), kKeyNone);
    addDefaultExtraAxes(axes);
}

void addDefaultExtraAxes(InputAxisList& axes) {
    // A button axis holds two buttons, so the four confirm buttons take two records of the same
    // name. Joystick buttons 0 and 1 also drive ActionA and ActionB in the standard set.
    inputAxisAppendButtons(axes, kAxisNameConfirm, kKeyReturn, inputAxisAnyJoystickButton(0));
    inputAxisAppendButtons(axes, kAxisNameConfirm, kKeyKeypadEnter, kKeySpace);
    inputAxisAppendButtons(axes, kAxisNameBack, kKeyEscape, inputAxisAnyJoystickButton(1));
}

} // namespace vireo
