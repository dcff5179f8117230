#pragma once
// Input axes: named virtual controls that game code reads instead of devices. An axis is a pair of key
// buttons driving a value between kAxisLowerBound and 1 with acceleration and return-to-centre, a single
// button, one mouse movement or wheel channel, or one joystick axis with a dead zone. The input manager
// owns the list, updates every axis once per frame and stores the list as its only setting. Several axes
// may share a name; the manager's queries combine them.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "input/KeyCodes.h"

#include <cstdint>

namespace vireo {

class InputManager;

enum InputAxisKind : int32_t {
    kInputAxisKeys = 0,
    kInputAxisMouse = 1,
    kInputAxisJoystick = 2,
};

// Gravity and sensitivity of a key pair: about a third of a second from rest to full.
inline constexpr float kKeyAxisResponse = 3.0f;
// Gravity and sensitivity of a button axis: full on the first frame.
inline constexpr float kButtonAxisResponse = 1000.0f;
// Sensitivity of a new axis, and the multiplier of a mouse axis.
inline constexpr float kDefaultAxisSensitivity = 0.1f;
inline constexpr float kDefaultAxisDeadZone = 0.001f;
inline constexpr float kDefaultJoystickDeadZone = 0.19f;
// The lower end of an axis value (the upper end is exactly 1), and the test against it.
inline constexpr float kAxisLowerBound = -1.0f;
inline constexpr double kAxisLowerBoundTest = -1.0;
// A joystick value just outside the dead zone reads this; 0 makes the mapping continuous.
inline constexpr double kDeadZoneEdgeValue = 0.0;

// The suffixes of getDisplayName for the two sides of a key pair without their own display names.
inline constexpr char kAxisPositiveSuffix[] = " (+)";
inline constexpr char kAxisNegativeSuffix[] = " (-)";

// The stored record's version and its type name in stored type trees.
inline constexpr int32_t kInputAxisVersion = 3;
inline constexpr char kInputAxisTypeName[] = "InputAxis";
// The fewest bytes one stored record takes: seven empty strings, three floats, two bools with their
// padding and three integers.
inline constexpr uint32_t kInputAxisMinStoredBytes = 56;

class InputAxis {
public:
    InputAxis() = default;
    explicit InputAxis(const char* axisName) : name(axisName) {}
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;
    InputAxis(InputAxis&&) = default;
    InputAxis& operator=(InputAxis&&) = default;
    virtual ~InputAxis() = default;

    // The per-frame step (see the source): reads the manager's key bits, deltas and joystick rows and the
    // active clock's delta of the time manager (0 without one).
    virtual void update(const InputManager& manager);

    // Kind 0 with four buttons, gravity = sensitivity = kKeyAxisResponse, snap on.
    void setKeyPair(KeyCode positive, KeyCode negative, KeyCode altPositive, KeyCode altNegative);
    // Kind 0 with positive buttons only, gravity = sensitivity = kButtonAxisResponse, snap off.
    void setButtons(KeyCode positive, KeyCode altPositive);
    // Kind 1 on channel n (0 x, 1 y, 2 vertical wheel, 3 horizontal wheel, others the vertical wheel).
    void setMouseAxis(int32_t n);
    // Kind 2 on joystick axis n: sensitivity 1, the joystick dead zone, no gravity, snap or inversion.
    void setJoystickAxis(int32_t n);

    // Kind 0 moves a key axis back toward 0 by gravity * dt without passing 0.
    void applyGravity(float dt);
    // rawValue for key axes, value for mouse and joystick axes.
    float getRawValue() const { return kind == kInputAxisKeys ? rawValue : value; }
    // The settings dialog's label of one side of the axis.
    String getDisplayName(bool negativeSide) const;

    // The stored record in every transfer kind (buttons as key names).
    template <typename Kind> void transfer(Kind& kind);

    String name;
    String descriptiveName;
    String descriptiveNegativeName;
    KeyCode positiveButton = kKeyNone;
    KeyCode negativeButton = kKeyNone;
    KeyCode altPositiveButton = kKeyNone;
    KeyCode altNegativeButton = kKeyNone;
    int32_t joystickNumber = 0;
    InputAxisKind kind = kInputAxisKeys;
    float value = 0;
    float rawValue = 0;
    int32_t axis = 0;
    float gravity = 0;
    float deadZone = kDefaultAxisDeadZone;
    float sensitivity = kDefaultAxisSensitivity;
    bool snap = false;
    bool invert = false;

private:
    void updateKeys(const InputManager& manager, float dt);
    void updateJoystick(float input);
};

using InputAxisList = DynamicArray<InputAxis>;

// The names of the default axes.
inline constexpr char kAxisNameMoveX[] = "MoveX";
inline constexpr char kAxisNameMoveY[] = "MoveY";
inline constexpr char kAxisNameActionA[] = "ActionA";
inline constexpr char kAxisNameActionB[] = "ActionB";
inline constexpr char kAxisNameActionC[] = "ActionC";
inline constexpr char kAxisNameLeap[] = "Leap";
inline constexpr char kAxisNamePointerX[] = "PointerX";
inline constexpr char kAxisNamePointerY[] = "PointerY";
inline constexpr char kAxisNameWheel[] = "Wheel";
inline constexpr char kAxisNameConfirm[] = "Confirm";
inline constexpr char kAxisNameBack[] = "Back";

// Appends the fifteen standard axes, then the three of addDefaultExtraAxes. The combined-joystick buttons
// are looked up by name, so the key-name table must exist.
void buildDefaultInputAxes(InputAxisList& axes);
// Appends the confirm and back axes (three records), which older stored settings lack.
void addDefaultExtraAxes(InputAxisList& axes);

} // namespace vireo
