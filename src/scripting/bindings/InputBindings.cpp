// The input bindings. Every call reads or writes the global input manager; without one the reads answer
// false, 0 or empty and the writes do nothing.

#include "scripting/bindings/InputBindings.h"

#include "core/containers/StringVector.h"
#include "core/log/Log.h"
#include "input/InputDeviceManager.h"
#include "input/InputManager.h"
#include "math/Quaternion.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptQueries.h"
#include "scripting/bindings/BindingFramework.h"

#include <cstdint>
#include <cstdio>

namespace vireo {

namespace {

// How far this platform supports touch input: not at all (2 would be full support).
constexpr int32_t kInputBindingsTouchSupportLevel = 0;
// The touch read compares the support level with this value. With the level at 0 the two never
// match, so each touch read logs its line.
constexpr int32_t kInputBindingsFullTouchSupport = 2;

// The touch record scripts receive; never filled here.
struct InputBindingsTouch {
    // The fields go out by value through the script's pointer, so their order and sizes are what
    // the caller receives. A read clears the record, which gives finger 0, no movement, no taps
    // and phase 0.
    int32_t fingerId;
    Vector2 position;
    Vector2 delta;
    float deltaTime;
    int32_t tapCount;
    int32_t phase;
};

// The compass this platform lacks: three readings, the raw vector and a time stamp, all zero.
struct InputBindingsCompass {
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    float headingAccuracy = 0.0f;
    Vector3 rawVector = {0.0f, 0.0f, 0.0f};
    float timestamp = 0.0f;
};
// The five compass reads share this one constant, and nothing writes it. It can be declared const
// without a value because each field has its own initialiser; a plain number added without one
// would not compile.
const InputBindingsCompass kInputBindingsCompass;

// Code 0 is no key (false); any other code outside 1..569 raises.
bool inputBindingsCheckKeyCode(int32_t code) {
    // The none code answers false instead of raising, so a caller that chains this check with &&
    // stops there and reports the key as not active.
    if (code == kKeyNone) {
        return false;
    }
    // The upper bound is exclusive: 569 passes, 570 raises, and so does any negative code. Past
    // this test the code can be handed to the input manager's key queries.
    if (code < 1 || code >= kKeyCodeCount) {
        raiseScriptException(kInputBindingsBadKeyCodeText, code);
    }
    return true;
}

// The raise never returns, so the name's text is copied to the stack and its String gone before it.
KeyCode inputBindingsKeyForName(ManagedString* name) {
    // Only the error text uses this copy. It holds 127 bytes and a terminator, so a longer name is
    // cut in the message, while the lookup below still runs on the whole name.
    char shown[128];
    KeyCode code = kKeyNone;
    {
        String text;
        managedStringToString(text, name);
        code = keyNameToCode(text.view());
        std::snprintf(shown, sizeof(shown), "%s", text.c_str());
    }
    // The none code doubles as the lookup's failure answer. The callers by name therefore never
    // receive it, unlike the calls by number, where a 0 may come in and reads false.
    if (code == kKeyNone) {
        raiseScriptException(kInputBindingsUnknownKeyNameText, shown);
    }
    return code;
}

// The String comes back by value and belongs to the caller, who has to keep it in a local for as
// long as a view of it is in use.
String inputBindingsText(ManagedString* text) {
    String out;
    managedStringToString(out, text);
    return out;
}

// ---- sensors this platform does not have ----

void inputBindingsZeroVector(Vector3* out) {
    *out = {0.0f, 0.0f, 0.0f};
}

// The missing attitude sensor answers the identity and not four zeros, because a zero quaternion
// is no rotation and would spoil whatever a script multiplies by it.
void inputBindingsIdentityRotation(Quaternion* out) {
    *out = kQuaternionIdentity;
}

// Bound to the gyroscope's enabled getter. The matching setter ignores its value, so a script that
// switches the gyroscope on still reads it as off.
uint8_t inputBindingsFalse() {
    return 0;
}

// Bound to the multi-touch getter alone. It answers a fixed 1, while the touch count stays 0.
uint8_t inputBindingsTrue() {
    return 1;
}

// Three setters share this one: the gyroscope, the compass and the touch simulation. Sharing works
// because they all take a single flag; a setter with other parameters needs a function of its own
// shape, hence the variants below.
void inputBindingsIgnoreFlag(uint32_t) {}

void inputBindingsIgnoreOne(int32_t) {}

// Takes the gyroscope interval and drops it: after a script sets 0.5 the getter still answers 0.
void inputBindingsIgnoreFloat(float) {}

void inputBindingsIgnoreThree(int32_t, int32_t, int32_t) {}

float inputBindingsZeroFloat() {
    return 0.0f;
}

// The touch count. A script that loops over the count makes no touch read at all, and so causes no
// log line.
int32_t inputBindingsZeroInt() {
    return 0;
}

// The index plays no part: whichever touch is asked for, the record comes back zeroed. The line is
// logged on every call, so a script that reads a touch each frame logs each frame.
void inputBindingsTouchAt(int32_t, InputBindingsTouch* out) {
    if (kInputBindingsTouchSupportLevel != kInputBindingsFullTouchSupport) {
        logPrintf("%s\n", kInputBindingsNoTouchLine);
    }
    *out = {};
}

// This and the other compass reads go to the shared constant and not to the input manager, so they
// answer the same with or without one.
float inputBindingsCompassMagneticHeading() {
    return kInputBindingsCompass.magneticHeading;
}

float inputBindingsCompassTrueHeading() {
    return kInputBindingsCompass.trueHeading;
}

float inputBindingsCompassAccuracy() {
    return kInputBindingsCompass.headingAccuracy;
}

void inputBindingsCompassRawVector(Vector3* out) {
    *out = kInputBindingsCompass.rawVector;
}

float inputBindingsCompassTimestamp() {
    return kInputBindingsCompass.timestamp;
}

// The output is zeroed before the raise because nothing after the raise runs; the caller's vector
// is thus defined even when the script catches the exception. No index is accepted, not even 0.
[[noreturn]] void inputBindingsMotionEvent(int32_t index, Vector3* out) {
    *out = {0.0f, 0.0f, 0.0f};
    raiseScriptException(kInputBindingsNoMotionEventText, index);
}

// ---- the pointer, the text-input state and the any-key tests ----

void inputBindingsResetAxes() {
    // Scripts know this as ResetAxes, but the call resets all input and not only the named axes.
    resetAllInput();
}

// Zero is written first, so the script's vector is set even without an input manager. The pointer
// has two coordinates; the third is fixed at 0.
void inputBindingsMousePosition(Vector3* out) {
    InputManager* input = getInputManager();
    *out = {0.0f, 0.0f, 0.0f};
    if ((input != nullptr)) {
        const Vector2 position = input->mousePosition;
        *out = {position.x, position.y, 0.0f};
    }
}

void inputBindingsScrollDelta(Vector3* out) {
    InputManager* input = getInputManager();
    *out = (input != nullptr) ? input->getScrollDeltaVector() : Vector3{0, 0, 0};
}

// The flag lives in the input manager, so a value set while there is no manager is lost and the
// next read answers false.
uint8_t inputBindingsScriptSwitch() {
    InputManager* input = getInputManager();
    return bindingBoolResult((input != nullptr) && input->scriptSwitch);
}

// Flags arrive from scripts as 32-bit values and leave as single bytes; the two binding helpers
// convert between those and bool, and the setters and getters here go through them.
void inputBindingsSetScriptSwitch(uint32_t value) {
    InputManager* input = getInputManager();
    if ((input != nullptr)) {
        input->scriptSwitch = bindingBoolArgument(value);
    }
}

uint8_t inputBindingsAnyKeyHeld() {
    InputManager* input = getInputManager();
    return bindingBoolResult((input != nullptr) && input->isAnyKeyHeld());
}

// This asks for a press, where the call above asks for a key being held; a key kept down can
// satisfy the one and not the other.
uint8_t inputBindingsAnyKeyDown() {
    InputManager* input = getInputManager();
    return bindingBoolResult((input != nullptr) && input->wasAnyKeyPressed());
}

// Not the reading half of the setter below: the manager works this answer out itself, while the
// setter only stores whether a text entry has the focus. A script may therefore set true and still
// read false.
uint8_t inputBindingsCompositionActive() {
    InputManager* input = getInputManager();
    return bindingBoolResult((input != nullptr) && input->wantsImeComposition());
}

void inputBindingsSetCompositionFlag(uint32_t value) {
    InputManager* input = getInputManager();
    if ((input != nullptr)) {
        input->textEntryFocused = bindingBoolArgument(value);
    }
}

// Without a manager this answers mode 0, which a script cannot tell from a manager whose mode is
// 0.
int32_t inputBindingsCompositionMode() {
    InputManager* input = getInputManager();
    return (input != nullptr) ? input->imeMode : 0;
}

void inputBindingsSetCompositionMode(int32_t mode) {
    InputManager* input = getInputManager();
    if ((input != nullptr)) {
        input->imeMode = mode;
    }
}

// Scripts can only read this flag; the table has no setter for it.
uint8_t inputBindingsNativeComposition() {
    InputManager* input = getInputManager();
    return bindingBoolResult((input != nullptr) && input->imeNativeMode);
}

void inputBindingsCompositionPosition(Vector2* out) {
    InputManager* input = getInputManager();
    *out = (input != nullptr) ? input->imeCursorPosition : Vector2{0, 0};
}

// The position is read through the pointer only when there is a manager to store it in.
void inputBindingsSetCompositionPosition(const Vector2* position) {
    InputManager* input = getInputManager();
    if ((input != nullptr)) {
        input->imeCursorPosition = *position;
    }
}

// ---- keys and mouse buttons ----

uint8_t inputBindingsKeyHeld(int32_t code) {
    // The code check stands first in the && chain on purpose: a bad code such as 570 raises even
    // without an input manager, and code 0 ends the chain as false before the manager is asked.
    InputManager* input = getInputManager();
    return bindingBoolResult(inputBindingsCheckKeyCode(code) && (input != nullptr) &&
                             input->isKeyDownForAxes(code));
}

uint8_t inputBindingsKeyUp(int32_t code) {
    InputManager* input = getInputManager();
    return bindingBoolResult(inputBindingsCheckKeyCode(code) && (input != nullptr) &&
                             input->wasKeyReleased(code));
}

// Same order of tests as for a held key, so the three calls by code agree on which codes raise and
// which read false.
uint8_t inputBindingsKeyDown(int32_t code) {
    InputManager* input = getInputManager();
    return bindingBoolResult(inputBindingsCheckKeyCode(code) && (input != nullptr) &&
                             input->wasKeyPressed(code));
}

// Buttons whose key code falls outside the key range read false.
uint8_t inputBindingsMouseHeld(int32_t button) {
    InputManager* input = getInputManager();
    // The sum is made in 64 bits, so an extreme button number such as 2147483647 cannot overflow
    // it. The range test then rejects the result, and only a code known to fit is cast back to a
    // key code.
    const int64_t code = static_cast<int64_t>(kMouseButtonKeyBase) + button;
    return bindingBoolResult(code >= 0 && code < kKeyCodeCount && (input != nullptr) &&
                             input->isKeyDownForAxes(static_cast<KeyCode>(code)));
}

// Unlike the calls by key code, an unknown button does not raise here; it just reads false.
uint8_t inputBindingsMouseDown(int32_t button) {
    InputManager* input = getInputManager();
    const int64_t code = static_cast<int64_t>(kMouseButtonKeyBase) + button;
    return bindingBoolResult(code >= 0 && code < kKeyCodeCount && (input != nullptr) &&
                             input->wasKeyPressed(static_cast<KeyCode>(code)));
}

uint8_t inputBindingsMouseUp(int32_t button) {
    InputManager* input = getInputManager();
    const int64_t code = static_cast<int64_t>(kMouseButtonKeyBase) + button;
    return bindingBoolResult(code >= 0 && code < kKeyCodeCount && (input != nullptr) &&
                             input->wasKeyReleased(static_cast<KeyCode>(code)));
}

// Without a manager scripts get an empty string and not null, so they can use the result without a
// test.
ManagedString* inputBindingsTypedText() {
    InputManager* input = getInputManager();
    if (!(input != nullptr)) {
        return newManagedString("");
    }
    // A reference is enough because the manager keeps the text and the managed string is built
    // before this returns. The byte length is passed along with the pointer.
    const String& text = input->typedText;
    return newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

ManagedString* inputBindingsCompositionText() {
    InputManager* input = getInputManager();
    if (!(input != nullptr)) {
        return newManagedString("");
    }
    const String& text = input->imeCompositionText;
    return newManagedStringUtf8(text.c_str(), static_cast<uint32_t>(text.size()));
}

uint8_t inputBindingsNamedKeyHeld(ManagedString* name) {
    InputManager* input = getInputManager();
    // The name is looked up outside the manager test, so an unknown name raises even when there is
    // no input manager. The two calls below do the same.
    const KeyCode code = inputBindingsKeyForName(name);
    return bindingBoolResult((input != nullptr) && input->isKeyDownForAxes(code));
}

uint8_t inputBindingsNamedKeyUp(ManagedString* name) {
    InputManager* input = getInputManager();
    const KeyCode code = inputBindingsKeyForName(name);
    return bindingBoolResult((input != nullptr) && input->wasKeyReleased(code));
}

uint8_t inputBindingsNamedKeyDown(ManagedString* name) {
    InputManager* input = getInputManager();
    const KeyCode code = inputBindingsKeyForName(name);
    return bindingBoolResult((input != nullptr) && input->wasKeyPressed(code));
}

// ---- named axes ----

float inputBindingsAxis(ManagedString* name) {
    // The converted name sits in a local because the axis read only takes a view of it; the String
    // has to outlive that call.
    InputManager* input = getInputManager();
    const String text = inputBindingsText(name);
    return (input != nullptr) ? input->readAxis(text.view()) : 0.0f;
}

// Differs from the call above only in skipping the manager's smoothing of the value.
float inputBindingsAxisRaw(ManagedString* name) {
    InputManager* input = getInputManager();
    const String text = inputBindingsText(name);
    return (input != nullptr) ? input->readAxisUnsmoothed(text.view()) : 0.0f;
}

// Buttons are looked up by name among the axes, so the name given here is an axis name and not a
// key name.
uint8_t inputBindingsButton(ManagedString* name) {
    InputManager* input = getInputManager();
    const String text = inputBindingsText(name);
    return bindingBoolResult((input != nullptr) && input->isAxisButtonHeld(text.view()));
}

// The press and release forms ask the manager about a change, not about the held state; the name
// is handled as in the axis reads.
uint8_t inputBindingsButtonDown(ManagedString* name) {
    InputManager* input = getInputManager();
    const String text = inputBindingsText(name);
    return bindingBoolResult((input != nullptr) && input->wasAxisButtonPressed(text.view()));
}

uint8_t inputBindingsButtonUp(ManagedString* name) {
    InputManager* input = getInputManager();
    const String text = inputBindingsText(name);
    return bindingBoolResult((input != nullptr) && input->wasAxisButtonReleased(text.view()));
}

// ---- controllers and object lists ----

ManagedArray* inputBindingsControllerNames() {
    // The list is gathered anew on each call and turned into a managed array before the local
    // vector goes, so the script's array does not follow later changes.
    StringVector names;
    listJoystickNames(names);
    return stringVectorToManagedArray(names);
}

// The two finds differ only in the flag they pass: this one restricts the search to active
// objects, the next uses the default search. Neither touches the input manager.
ManagedArray* inputBindingsFindActiveObjects(ManagedObject* type) {
    return findObjectsOfType(type, kFindObjectsActiveOnly);
}

ManagedArray* inputBindingsFindObjects(ManagedObject* type) {
    return findObjectsOfType(type, kFindObjectsDefault);
}

// Each name is bound to the function at the same position in the table below, so an entry must be
// added, moved or removed in both. The closing null ends the list.
const char* const kInputBindingsNames[] = {
    "VireoEngine.PlayerInput::ReadAcceleration",
    "VireoEngine.PlayerInput::ReadAttitude",
    "VireoEngine.PlayerInput::get_GyroscopeEnabled",
    "VireoEngine.PlayerInput::set_GyroscopeEnabled",
    "VireoEngine.PlayerInput::get_GyroscopeInterval",
    "VireoEngine.PlayerInput::set_GyroscopeInterval",
    "VireoEngine.PlayerInput::get_MultiTouchEnabled",
    "VireoEngine.PlayerInput::ReadTouch",
    "VireoEngine.PlayerInput::SetLocationService",
    "VireoEngine.PlayerInput::set_CompassEnabled",
    "VireoEngine.PlayerInput::get_CompassMagneticHeading",
    "VireoEngine.PlayerInput::get_CompassTrueHeading",
    "VireoEngine.PlayerInput::get_CompassAccuracy",
    "VireoEngine.PlayerInput::ReadCompassRawVector",
    "VireoEngine.PlayerInput::get_CompassTimestamp",
    "VireoEngine.PlayerInput::set_TouchSimulation",
    "VireoEngine.PlayerInput::get_TouchCount",
    "VireoEngine.PlayerInput::set_DeviceOrientationHint",
    "VireoEngine.PlayerInput::ResetAxes",
    "VireoEngine.PlayerInput::ReadPointerPosition",
    "VireoEngine.PlayerInput::ReadWheelDelta",
    "VireoEngine.PlayerInput::get_ScriptSwitch",
    "VireoEngine.PlayerInput::set_ScriptSwitch",
    "VireoEngine.PlayerInput::get_AnyKeyHeld",
    "VireoEngine.PlayerInput::get_AnyKeyDown",
    "VireoEngine.PlayerInput::ReadGravity",
    "VireoEngine.PlayerInput::get_CompositionActive",
    "VireoEngine.PlayerInput::set_TextEntryFocused",
    "VireoEngine.PlayerInput::get_CompositionMode",
    "VireoEngine.PlayerInput::set_CompositionMode",
    "VireoEngine.PlayerInput::get_NativeComposition",
    "VireoEngine.PlayerInput::ReadCompositionPosition",
    "VireoEngine.PlayerInput::WriteCompositionPosition",
    "VireoEngine.PlayerInput::KeyHeldByCode",
    "VireoEngine.PlayerInput::KeyUpByCode",
    "VireoEngine.PlayerInput::KeyDownByCode",
    "VireoEngine.PlayerInput::ReadMotionEvent",
    "VireoEngine.PlayerInput::MouseButtonHeld",
    "VireoEngine.PlayerInput::MouseButtonDown",
    "VireoEngine.PlayerInput::MouseButtonUp",
    "VireoEngine.PlayerInput::get_TypedText",
    "VireoEngine.PlayerInput::get_CompositionText",
    "VireoEngine.PlayerInput::KeyHeldByName",
    "VireoEngine.PlayerInput::KeyUpByName",
    "VireoEngine.PlayerInput::KeyDownByName",
    "VireoEngine.PlayerInput::Axis",
    "VireoEngine.PlayerInput::AxisRaw",
    "VireoEngine.PlayerInput::Button",
    "VireoEngine.PlayerInput::ButtonDown",
    "VireoEngine.PlayerInput::ButtonUp",
    "VireoEngine.PlayerInput::get_ControllerNames",
    "VireoEngine.PlayerInput::FindSceneObjectsOfType",
    "VireoEngine.PlayerInput::FindObjectsOfType",
    nullptr,
};
// The casts drop the signatures, so the compiler cannot tell whether a function fits its name;
// parameters and result must match what scripts declare. A function may appear more than once: the
// zero vector serves both acceleration and gravity.
const void* const kInputBindingsFunctions[] = {
    reinterpret_cast<const void*>(&inputBindingsZeroVector),
    reinterpret_cast<const void*>(&inputBindingsIdentityRotation),
    reinterpret_cast<const void*>(&inputBindingsFalse),
    reinterpret_cast<const void*>(&inputBindingsIgnoreFlag),
    reinterpret_cast<const void*>(&inputBindingsZeroFloat),
    reinterpret_cast<const void*>(&inputBindingsIgnoreFloat),
    reinterpret_cast<const void*>(&inputBindingsTrue),
    reinterpret_cast<const void*>(&inputBindingsTouchAt),
    reinterpret_cast<const void*>(&inputBindingsIgnoreThree),
    reinterpret_cast<const void*>(&inputBindingsIgnoreFlag),
    reinterpret_cast<const void*>(&inputBindingsCompassMagneticHeading),
    reinterpret_cast<const void*>(&inputBindingsCompassTrueHeading),
    reinterpret_cast<const void*>(&inputBindingsCompassAccuracy),
    reinterpret_cast<const void*>(&inputBindingsCompassRawVector),
    reinterpret_cast<const void*>(&inputBindingsCompassTimestamp),
    reinterpret_cast<const void*>(&inputBindingsIgnoreFlag),
    reinterpret_cast<const void*>(&inputBindingsZeroInt),
    reinterpret_cast<const void*>(&inputBindingsIgnoreOne),
    reinterpret_cast<const void*>(&inputBindingsResetAxes),
    reinterpret_cast<const void*>(&inputBindingsMousePosition),
    reinterpret_cast<const void*>(&inputBindingsScrollDelta),
    reinterpret_cast<const void*>(&inputBindingsScriptSwitch),
    reinterpret_cast<const void*>(&inputBindingsSetScriptSwitch),
    reinterpret_cast<const void*>(&inputBindingsAnyKeyHeld),
    reinterpret_cast<const void*>(&inputBindingsAnyKeyDown),
    reinterpret_cast<const void*>(&inputBindingsZeroVector),
    reinterpret_cast<const void*>(&inputBindingsCompositionActive),
    reinterpret_cast<const void*>(&inputBindingsSetCompositionFlag),
    reinterpret_cast<const void*>(&inputBindingsCompositionMode),
    reinterpret_cast<const void*>(&inputBindingsSetCompositionMode),
    reinterpret_cast<const void*>(&inputBindingsNativeComposition),
    reinterpret_cast<const void*>(&inputBindingsCompositionPosition),
    reinterpret_cast<const void*>(&inputBindingsSetCompositionPosition),
    reinterpret_cast<const void*>(&inputBindingsKeyHeld),
    reinterpret_cast<const void*>(&inputBindingsKeyUp),
    reinterpret_cast<const void*>(&inputBindingsKeyDown),
    reinterpret_cast<const void*>(&inputBindingsMotionEvent),
    reinterpret_cast<const void*>(&inputBindingsMouseHeld),
    reinterpret_cast<const void*>(&inputBindingsMouseDown),
    reinterpret_cast<const void*>(&inputBindingsMouseUp),
    reinterpret_cast<const void*>(&inputBindingsTypedText),
    reinterpret_cast<const void*>(&inputBindingsCompositionText),
    reinterpret_cast<const void*>(&inputBindingsNamedKeyHeld),
    reinterpret_cast<const void*>(&inputBindingsNamedKeyUp),
    reinterpret_cast<const void*>(&inputBindingsNamedKeyDown),
    reinterpret_cast<const void*>(&inputBindingsAxis),
    reinterpret_cast<const void*>(&inputBindingsAxisRaw),
    reinterpret_cast<const void*>(&inputBindingsButton),
    reinterpret_cast<const void*>(&inputBindingsButtonDown),
    reinterpret_cast<const void*>(&inputBindingsButtonUp),
    reinterpret_cast<const void*>(&inputBindingsControllerNames),
    reinterpret_cast<const void*>(&inputBindingsFindActiveObjects),
    reinterpret_cast<const void*>(&inputBindingsFindObjects),
    nullptr,
};
// This catches an entry added to one table only. It does not see order: two names swapped in one
// table still compile and call each other's functions.
static_assert(sizeof(kInputBindingsNames) == sizeof(kInputBindingsFunctions));

} // namespace

// Both tables have static storage, so the pointers handed over stay valid after this returns.
void registerInputBindings2() {
    registerBindingTable(kInputBindingsNames, kInputBindingsFunctions);
}

} // namespace vireo
