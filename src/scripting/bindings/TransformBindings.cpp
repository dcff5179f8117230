// Transforms and time for scripts: local and world placement, re-parenting, sibling order, child look-up,
// space conversions, look-at and axis rotations of a Transform, and the static reads and writes of the
// time manager. Every instance call resolves its receiver first; value results travel as out arguments.

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/TimeManager.h"
#include "world/Transform.h"

#include <cmath>

namespace vireo {

// The direction that a look-at without a usable up vector turns onto the target: the forward axis.
inline constexpr Vector3 kTransformLookAtReferenceDirection = {0.0f, 0.0f, 1.0f};
// Pi / 180. Scripts give the axis rotations in degrees, while the transform's rotateAbout calls
// are handed radians, so 90 becomes about 1.5708. The Euler angle calls don't use it, because
// their transform methods work in degrees.
inline constexpr float kTransformBindingDegreesToRadians = 0.017453292519943296f;

namespace {

// Setter modes of the re-parenting calls: keep the world placement, or keep the local values.
constexpr uint32_t kTransformBindingKeepWorld = kSetParentKeepWorldPlace;
// Zero means that the keep-world mode is not set. Only the re-parenting call with a mode argument
// can choose this; the plain one and the detaching of children pass the keep-world mode.
constexpr uint32_t kTransformBindingKeepLocal = 0;

// The callers use the result at once without a null test, so they depend on the resolver raising
// for a receiver it cannot resolve instead of handing back null.
Transform* transformBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Transform>(self);
}

// ---- placement ------------------------------------------------------------------------------------------

void transformBindingGetPosition(ManagedObject* self, Vector3* out) {
    *out = transformBindingSelf(self)->getWorldPosition();
}

void transformBindingSetPosition(ManagedObject* self, const Vector3* value) {
    transformBindingSelf(self)->setWorldPosition(*value);
}

void transformBindingGetLocalPosition(ManagedObject* self, Vector3* out) {
    *out = transformBindingSelf(self)->localPosition;
}

// The read above takes the field directly, but the write goes through the transform's setter.
// Assigning localPosition here would bypass whatever else the transform does when its placement
// changes; the same holds for the local rotation and scale below.
void transformBindingSetLocalPosition(ManagedObject* self, const Vector3* value) {
    transformBindingSelf(self)->setLocalPosition(*value);
}

void transformBindingGetLocalEulerAngles(ManagedObject* self, Vector3* out) {
    *out = transformBindingSelf(self)->getLocalAnglesDegrees();
}

// The three components are degrees and are passed on unconverted. Multiplying by the radians
// factor here, as the axis rotations do, would shrink each angle about 57 times.
void transformBindingSetLocalEulerAngles(ManagedObject* self, const Vector3* value) {
    transformBindingSelf(self)->setLocalAnglesDegrees(*value);
}

void transformBindingGetRotation(ManagedObject* self, Quaternion* out) {
    *out = transformBindingSelf(self)->getWorldRotation();
}

void transformBindingSetRotation(ManagedObject* self, const Quaternion* value) {
    transformBindingSelf(self)->setWorldRotation(*value);
}

void transformBindingGetLocalRotation(ManagedObject* self, Quaternion* out) {
    *out = transformBindingSelf(self)->localRotation;
}

// The quaternion is handed over as the script gave it: no normalising and no finite check happens
// at this level, unlike the axis rotations, which test their input first.
void transformBindingSetLocalRotation(ManagedObject* self, const Quaternion* value) {
    transformBindingSelf(self)->setLocalRotation(*value);
}

void transformBindingGetLocalScale(ManagedObject* self, Vector3* out) {
    *out = transformBindingSelf(self)->localScale;
}

void transformBindingSetLocalScale(ManagedObject* self, const Vector3* value) {
    transformBindingSelf(self)->setLocalScale(*value);
}

// Only an approximation, and with no matching write: a rotated child under an unevenly scaled
// parent can be sheared in world space, and three scale factors cannot express a shear.
void transformBindingGetLossyScale(ManagedObject* self, Vector3* out) {
    *out = transformBindingSelf(self)->getApproximateWorldScale();
}

void transformBindingGetWorldToLocalMatrix(ManagedObject* self, Matrix4x4* out) {
    *out = transformBindingSelf(self)->getFullWorldToLocalMatrix();
}

void transformBindingGetLocalToWorldMatrix(ManagedObject* self, Matrix4x4* out) {
    *out = transformBindingSelf(self)->getLocalToWorldMatrixCached();
}

// ---- hierarchy ------------------------------------------------------------------------------------------

ManagedObject* transformBindingGetParent(ManagedObject* self) {
    return bindingWrapperResult(transformBindingSelf(self)->getParent());
}

void transformBindingSetParent(ManagedObject* self, ManagedObject* parent) {
    // Null is a valid argument here and resolves to null. Passing it on to setParent makes the
    // transform a root, which is how the children are detached further down.
    Transform* newParent = resolveBindingArgument<Transform>(parent);
    // setParent returns false when the hierarchy refuses the move. That result is dropped here, so
    // the script gets no exception from this call and can only tell by reading the parent back.
    transformBindingSelf(self)->setParent(newParent, kTransformBindingKeepWorld);
}

void transformBindingSetParentWithMode(ManagedObject* self, ManagedObject* parent,
                                       uint32_t worldPositionStays) {
    Transform* newParent = resolveBindingArgument<Transform>(parent);
    // The script's boolean arrives as a 32-bit integer and is interpreted by the shared helper.
    // Example with an unrotated, unscaled new parent at x = 10 and a root child at x = 12: true
    // keeps the world place, so the local x becomes 2; false keeps the local 12, so the child ends
    // up at world x = 22.
    const uint32_t mode =
        bindingBoolArgument(worldPositionStays) ? kTransformBindingKeepWorld : kTransformBindingKeepLocal;
    transformBindingSelf(self)->setParent(newParent, mode);
}

ManagedObject* transformBindingGetRoot(ManagedObject* self) {
    return bindingWrapperResult(transformBindingSelf(self)->getRoot());
}

int32_t transformBindingGetChildCount(ManagedObject* self) {
    // The container counts in size_t and the script side takes a signed 32-bit integer, hence the
    // cast.
    return static_cast<int32_t>(transformBindingSelf(self)->getChildCount());
}

// Detaches the first child while children remain. A child that the hierarchy refuses to let go (its
// entity is being destroyed or activated) ends the loop instead of being tried forever.
void transformBindingDetachChildren(ManagedObject* self) {
    Transform* transform = transformBindingSelf(self);
    // The count is read again on each pass and the slot is always 0, because a successful detach
    // removes the child from this list and moves the rest up. Counting an index upwards instead
    // would skip every second child.
    while (transform->getChildCount() != 0) {
        Transform* child = transform->getChild(0);
        if (child == nullptr) {
            // A dead reference cannot be detached through the child: drop the slot itself.
            transform->children.erase(size_t{0});
            // Erasing has already shortened the list, so going back to the test makes progress
            // even if every slot is dead.
            continue;
        }
        // Children keep their world placement when they become roots. A refusal leaves that child
        // and those after it attached: with A, B and C where B refuses, A is detached while B and
        // C stay. Going on without the break would meet B in slot 0 again and again.
        if (!child->setParent(nullptr, kTransformBindingKeepWorld)) {
            break;
        }
    }
}

void transformBindingSetAsFirstSibling(ManagedObject* self) {
    transformBindingSelf(self)->moveToFirstSibling();
}

void transformBindingSetAsLastSibling(ManagedObject* self) {
    transformBindingSelf(self)->moveToLastSibling();
}

// The index is passed on signed and unchecked; how values outside the sibling range are treated is
// up to setChildPosition. This differs from the child look-up by index, which tests the range here
// and raises.
void transformBindingSetSiblingIndex(ManagedObject* self, int32_t index) {
    transformBindingSelf(self)->setChildPosition(index);
}

int32_t transformBindingGetSiblingIndex(ManagedObject* self) {
    return transformBindingSelf(self)->getChildPosition();
}

// The receiver is resolved before the path is converted: a raise never returns, so no converted text may
// be alive when it happens.
ManagedObject* transformBindingFind(ManagedObject* self, ManagedString* path) {
    Transform* transform = transformBindingSelf(self);
    // Declared outside the block so that the result outlives the converted path.
    Transform* found = nullptr;
    {
        // The inner block ends the life of this text before the wrapper result is made, so the
        // rule above also holds if making the wrapper raises. Moving the return into the block
        // would break that.
        String text;
        managedStringToString(text, path);
        found = transform->findByPath(text.c_str(), text.size());
    }
    return bindingWrapperResult(found);
}

uint8_t transformBindingIsChildOf(ManagedObject* self, ManagedObject* parent) {
    Transform* other = resolveBindingArgument<Transform>(parent);
    // An argument can resolve to null, which the re-parenting calls accept as "no parent". Here
    // there is nothing to compare with, so it raises. The argument is tested before the receiver
    // is resolved, so when both are bad the error is the one for the argument.
    if (other == nullptr) {
        raiseNullReferenceError();
    }
    return bindingBoolResult(transformBindingSelf(self)->isDescendantOf(other));
}

// Reading does not clear the flag. It stays set until a script writes false, so several readers of
// the same transform share one flag and the first to reset it hides the change from the others.
uint8_t transformBindingGetHasChanged(ManagedObject* self) {
    return bindingBoolResult(transformBindingSelf(self)->changedSinceReset != 0);
}

void transformBindingSetHasChanged(ManagedObject* self, uint32_t value) {
    transformBindingSelf(self)->changedSinceReset = bindingBoolArgument(value) ? 1 : 0;
}

ManagedObject* transformBindingGetChild(ManagedObject* self, int32_t index) {
    Transform* transform = transformBindingSelf(self);
    const size_t count = transform->getChildCount();
    // Valid indices run from 0 to count - 1: with 3 children, 0 to 2 pass while 3 and -1 raise,
    // and with no children every index raises. The sign is tested before the cast because size_t
    // cannot hold a negative value.
    if (index < 0 || static_cast<size_t>(index) >= count) {
        raiseScriptException("Transform child index %d is out of range (the transform has %zu children)",
                             index, count);
    }
    // Reached only with an index in range, since the raise does not return. The slot may still
    // hold a dead reference, for which getChild gives null, the case that the detaching loop
    // handles by erasing the slot.
    return bindingWrapperResult(transform->getChild(static_cast<size_t>(index)));
}

// ---- rotations ------------------------------------------------------------------------------------------

// False, with an error naming the transform, the call and the values, when the angle or the axis is not
// finite: a turn by NaN would leave the rotation NaN (and the transform's repair would zero it unseen).
bool transformBindingTurnAccepted(Transform* transform, const char* call, const Vector3& axis,
                                  float degrees) {
    // One bad component is enough to refuse the turn, and infinities are refused as well as NaN. A
    // zero axis is finite and passes, so its treatment is left to the transform's rotation
    // methods.
    if (std::isfinite(degrees) && std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z)) {
        return true;
    }
    // The text is built only on the failing path, so an accepted turn costs no string work.
    String text;
    formatString(
        text,
        "Transform.%s on '%s': the angle %g or the axis (%g, %g, %g) is not finite; the transform is "
        "not turned",
        call, transform->getName(), double(degrees), double(axis.x), double(axis.y), double(axis.z));
    // Reported as an error and not raised: the script continues after the call with the transform
    // unchanged. The instance id ties the report to this transform, which helps when several share
    // a name.
    reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, transform->getInstanceId(),
                     0);
    return false;
}

void transformBindingRotateAroundWorldAxis(ManagedObject* self, const Vector3* axis, float degrees) {
    Transform* transform = transformBindingSelf(self);
    // The check must come before the conversion and the turn, since its result decides whether the
    // transform is touched at all. An angle of 180 is passed on as about 3.14159 radians.
    if (transformBindingTurnAccepted(transform, "RotateAroundWorldAxis", *axis, degrees)) {
        transform->rotateAboutWorldAxis(*axis, degrees * kTransformBindingDegreesToRadians);
    }
}

void transformBindingRotateAroundParentAxis(ManagedObject* self, const Vector3* axis, float degrees) {
    Transform* transform = transformBindingSelf(self);
    // Same check and conversion as for the world axis, but the axis is read in the parent's space.
    // The two calls differ only when the parent is itself rotated. The name given here is the one
    // that appears in the error text.
    if (transformBindingTurnAccepted(transform, "RotateAroundParentAxis", *axis, degrees)) {
        transform->rotateAboutParentAxis(*axis, degrees * kTransformBindingDegreesToRadians);
    }
}

// Turns the forward axis toward the target with the up axis toward up; when no frame can be built from the
// two (the target straight along up), turns the forward axis onto the target without regard to up; a
// target at the transform's own position (or a direction that is not a number) changes nothing.
void transformBindingLookAt(ManagedObject* self, const Vector3* target, const Vector3* up) {
    // Not normalised: a transform at (1, 0, 0) and a target at (1, 0, 5) give (0, 0, 5). The
    // length is measured only if the fallback below needs it.
    const Vector3 direction = *target - transformBindingSelf(self)->getWorldPosition();
    Quaternion rotation = kQuaternionIdentity;
    // The usual path. A false result means that direction and up give no frame, and then the code
    // below decides between turning without up and leaving the transform alone.
    if (lookRotationQuaternion(direction, *up, rotation)) {
        transformBindingSelf(self)->setWorldRotation(rotation);
        return;
    }
    const float length = lengthVector3(direction);
    // Written as a negated "greater than" so that a NaN length, for which every ordered comparison
    // is false, also returns here; "length <= kLengthEpsilon" would let it through. It also keeps
    // the division below away from zero.
    if (!(length > kLengthEpsilon)) {
        return;
    }
    ColumnMatrix3x3 turn;
    // Both arguments are unit vectors, the second through the division. Example: transform at the
    // origin, target (0, 5, 0), up (0, 1, 0). No frame exists, the length is 5, the direction
    // becomes (0, 1, 0), and the turn carries (0, 0, 1) onto it. The roll about that direction is
    // whatever this turn yields.
    turn.setFromToRotation(kTransformLookAtReferenceDirection, direction / length);
    matrix3x3ToQuaternion(turn, rotation);
    transformBindingSelf(self)->setWorldRotation(rotation);
}

// ---- space conversions ----------------------------------------------------------------------------------

void transformBindingTransformDirection(ManagedObject* self, const Vector3* value, Vector3* out) {
    *out = transformBindingSelf(self)->transformDirection(*value);
}

void transformBindingInverseTransformDirection(ManagedObject* self, const Vector3* value, Vector3* out) {
    *out = transformBindingSelf(self)->inverseTransformDirection(*value);
}

void transformBindingTransformVector(ManagedObject* self, const Vector3* value, Vector3* out) {
    *out = transformBindingSelf(self)->localToWorldVector(*value);
}

void transformBindingInverseTransformVector(ManagedObject* self, const Vector3* value, Vector3* out) {
    *out = transformBindingSelf(self)->worldToLocalVector(*value);
}

// Points and vectors have separate calls because only a point is moved by the translation. For an
// unrotated, unscaled transform at (10, 0, 0), the local point (1, 0, 0) becomes (11, 0, 0), while
// the vector (1, 0, 0) stays as it is.
void transformBindingTransformPoint(ManagedObject* self, const Vector3* value, Vector3* out) {
    *out = transformBindingSelf(self)->transformPointFrom(*value);
}

void transformBindingInverseTransformPoint(ManagedObject* self, const Vector3* value, Vector3* out) {
    *out = transformBindingSelf(self)->worldToLocalPoint(*value);
}

// ---- time -----------------------------------------------------------------------------------------------

// The time manager, reported when the manager table has none (the reads then answer 0, the writes do
// nothing).
TimeManager* transformBindingTime() {
    TimeManager* time = getTimeManager();
    if (time == nullptr) {
        VIREO_REPORT_ERROR("Time is not available: there is no time manager");
    }
    // May be null, so each caller tests it. The report is made on each call, which means that a
    // script polling the time without a manager logs an error for every read.
    return time;
}

float timeBindingGetTime() {
    const TimeManager* time = transformBindingTime();
    // Narrowed to float for the script. A float has 24 significant bits, so past 65536 seconds
    // (about 18 hours) neighbouring values lie about 0.008 s apart; differences between two large
    // readings are coarse, and the delta is the better source for steps.
    return time != nullptr ? static_cast<float>(time->activeClock.time) : 0.0f;
}

float timeBindingGetTimeSinceLevelLoad() {
    const TimeManager* time = transformBindingTime();
    // The offset is added, so for a level loaded at 120 s it has to be -120: at 125 s the answer
    // is 5. The sum is made before the cast to float, which keeps the rounding of a large clock
    // value out of a small result.
    return time != nullptr ? static_cast<float>(time->activeClock.time + time->levelLoadOffset) : 0.0f;
}

float timeBindingGetDeltaTime() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? time->activeClock.deltaTime : 0.0f;
}

float timeBindingGetFixedTime() {
    const TimeManager* time = transformBindingTime();
    // Taken from the fixed clock by name, whereas the plain time and delta come from the active
    // clock.
    return time != nullptr ? static_cast<float>(time->fixedClock.time) : 0.0f;
}

float timeBindingGetUnscaledTime() {
    const TimeManager* time = transformBindingTime();
    // A value stored in the manager, in contrast to the real time since startup below, which is
    // asked for through a method call.
    return time != nullptr ? static_cast<float>(time->frameRealtime) : 0.0f;
}

float timeBindingGetUnscaledDeltaTime() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? static_cast<float>(time->realDeltaTime) : 0.0f;
}

float timeBindingGetFixedDeltaTime() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? time->getFixedDeltaTime() : 0.0f;
}

void timeBindingSetFixedDeltaTime(float value) {
    // Declaring the pointer in the condition limits it to the branch. Without a manager the value
    // is dropped after the error has been reported.
    if (TimeManager* time = transformBindingTime()) {
        time->setFixedDeltaTime(value);
    }
}

float timeBindingGetMaximumDeltaTime() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? time->maximumDeltaTime : 0.0f;
}

void timeBindingSetMaximumDeltaTime(float value) {
    if (TimeManager* time = transformBindingTime()) {
        // The write uses the setter although the read takes the field, so a script reading back
        // gets what the setter stored, which need not be the value it passed.
        time->setMaximumDeltaTime(value);
    }
}

float timeBindingGetSmoothDeltaTime() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? time->activeClock.smoothedDeltaTime : 0.0f;
}

float timeBindingGetTimeScale() {
    const TimeManager* time = transformBindingTime();
    // The fallback of 0 looks the same to a script as a real scale of 0; only the reported error
    // tells the two apart.
    return time != nullptr ? time->timeScale : 0.0f;
}

void timeBindingSetTimeScale(float value) {
    if (TimeManager* time = transformBindingTime()) {
        time->setTimeScale(value);
    }
}

int32_t timeBindingGetFrameCount() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? time->frameCount : 0;
}

int32_t timeBindingGetRenderedFrameCount() {
    const TimeManager* time = transformBindingTime();
    // A separate counter from the frame count above, so the two must not be swapped: a frame can
    // be counted without being drawn.
    return time != nullptr ? time->drawnFrameCount : 0;
}

float timeBindingGetRealtimeSinceStartup() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? static_cast<float>(time->getRealtimeSinceStartup()) : 0.0f;
}

int32_t timeBindingGetCaptureFramerate() {
    const TimeManager* time = transformBindingTime();
    return time != nullptr ? time->fixedCaptureRate : 0;
}

void timeBindingSetCaptureFramerate(int32_t value) {
    if (TimeManager* time = transformBindingTime()) {
        time->setCaptureFrameRate(value);
    }
}

// Erases the signature so that functions of different types fit in one table. From here on the
// compiler no longer checks the parameters, so each function must match its script declaration by
// hand: vectors, quaternions and matrices by pointer, booleans in as uint32_t and out as uint8_t.
template <typename Function> const void* transformBindingEntry(Function* function) {
    return reinterpret_cast<const void*>(function);
}

// Row i here names the function in row i of the next table, and a null closes each. The two sides
// don't always share a name: Time::get_Now is served by timeBindingGetTime and
// Time::get_FixedStepDelta by timeBindingGetFixedDeltaTime, so pair them by position.
const char* const kTransformBindingsNames[] = {
    "VireoEngine.Transform::ReadPositionByRef",
    "VireoEngine.Transform::WritePositionByRef",
    "VireoEngine.Transform::ReadLocalPositionByRef",
    "VireoEngine.Transform::WriteLocalPositionByRef",
    "VireoEngine.Transform::ReadLocalEulerAnglesByRef",
    "VireoEngine.Transform::WriteLocalEulerAnglesByRef",
    "VireoEngine.Transform::ReadRotationByRef",
    "VireoEngine.Transform::WriteRotationByRef",
    "VireoEngine.Transform::ReadLocalRotationByRef",
    "VireoEngine.Transform::WriteLocalRotationByRef",
    "VireoEngine.Transform::ReadLocalScaleByRef",
    "VireoEngine.Transform::WriteLocalScaleByRef",
    "VireoEngine.Transform::ReadParent",
    "VireoEngine.Transform::SetParentNative",
    "VireoEngine.Transform::SetParentWithModeNative",
    "VireoEngine.Transform::ReadWorldToLocalMatrixByRef",
    "VireoEngine.Transform::ReadLocalToWorldMatrixByRef",
    "VireoEngine.Transform::RotateAroundWorldAxisByRef",
    "VireoEngine.Transform::LookAtByRef",
    "VireoEngine.Transform::TransformDirectionByRef",
    "VireoEngine.Transform::InverseTransformDirectionByRef",
    "VireoEngine.Transform::TransformVectorByRef",
    "VireoEngine.Transform::InverseTransformVectorByRef",
    "VireoEngine.Transform::TransformPointByRef",
    "VireoEngine.Transform::InverseTransformPointByRef",
    "VireoEngine.Transform::get_Root",
    "VireoEngine.Transform::get_ChildCount",
    "VireoEngine.Transform::DetachChildren",
    "VireoEngine.Transform::SetAsFirstSibling",
    "VireoEngine.Transform::SetAsLastSibling",
    "VireoEngine.Transform::SetSiblingIndex",
    "VireoEngine.Transform::GetSiblingIndex",
    "VireoEngine.Transform::Find",
    "VireoEngine.Transform::ReadApproximateWorldScaleByRef",
    "VireoEngine.Transform::IsChildOf",
    "VireoEngine.Transform::get_HasChanged",
    "VireoEngine.Transform::set_HasChanged",
    "VireoEngine.Transform::RotateAroundParentAxisByRef",
    "VireoEngine.Transform::GetChild",
    "VireoEngine.Time::get_Now",
    "VireoEngine.Time::get_TimeSinceSceneLoad",
    "VireoEngine.Time::get_DeltaTime",
    "VireoEngine.Time::get_FixedStepTime",
    "VireoEngine.Time::get_UnscaledTime",
    "VireoEngine.Time::get_UnscaledDeltaTime",
    "VireoEngine.Time::get_FixedStepDelta",
    "VireoEngine.Time::set_FixedStepDelta",
    "VireoEngine.Time::get_MaximumDelta",
    "VireoEngine.Time::set_MaximumDelta",
    "VireoEngine.Time::get_SmoothedDeltaTime",
    "VireoEngine.Time::get_Scale",
    "VireoEngine.Time::set_Scale",
    "VireoEngine.Time::get_FrameCount",
    "VireoEngine.Time::get_RenderedFrameCount",
    "VireoEngine.Time::get_RealTime",
    "VireoEngine.Time::get_FixedCaptureRate",
    "VireoEngine.Time::set_FixedCaptureRate",
    nullptr,
};

// Insert, remove or move a row in both tables together. Two swapped rows still compile, but a
// script call would then reach a function with other parameters.
const void* const kTransformBindingsFunctions[] = {
    transformBindingEntry(&transformBindingGetPosition),
    transformBindingEntry(&transformBindingSetPosition),
    transformBindingEntry(&transformBindingGetLocalPosition),
    transformBindingEntry(&transformBindingSetLocalPosition),
    transformBindingEntry(&transformBindingGetLocalEulerAngles),
    transformBindingEntry(&transformBindingSetLocalEulerAngles),
    transformBindingEntry(&transformBindingGetRotation),
    transformBindingEntry(&transformBindingSetRotation),
    transformBindingEntry(&transformBindingGetLocalRotation),
    transformBindingEntry(&transformBindingSetLocalRotation),
    transformBindingEntry(&transformBindingGetLocalScale),
    transformBindingEntry(&transformBindingSetLocalScale),
    transformBindingEntry(&transformBindingGetParent),
    transformBindingEntry(&transformBindingSetParent),
    transformBindingEntry(&transformBindingSetParentWithMode),
    transformBindingEntry(&transformBindingGetWorldToLocalMatrix),
    transformBindingEntry(&transformBindingGetLocalToWorldMatrix),
    transformBindingEntry(&transformBindingRotateAroundWorldAxis),
    transformBindingEntry(&transformBindingLookAt),
    transformBindingEntry(&transformBindingTransformDirection),
    transformBindingEntry(&transformBindingInverseTransformDirection),
    transformBindingEntry(&transformBindingTransformVector),
    transformBindingEntry(&transformBindingInverseTransformVector),
    transformBindingEntry(&transformBindingTransformPoint),
    transformBindingEntry(&transformBindingInverseTransformPoint),
    transformBindingEntry(&transformBindingGetRoot),
    transformBindingEntry(&transformBindingGetChildCount),
    transformBindingEntry(&transformBindingDetachChildren),
    transformBindingEntry(&transformBindingSetAsFirstSibling),
    transformBindingEntry(&transformBindingSetAsLastSibling),
    transformBindingEntry(&transformBindingSetSiblingIndex),
    transformBindingEntry(&transformBindingGetSiblingIndex),
    transformBindingEntry(&transformBindingFind),
    transformBindingEntry(&transformBindingGetLossyScale),
    transformBindingEntry(&transformBindingIsChildOf),
    transformBindingEntry(&transformBindingGetHasChanged),
    transformBindingEntry(&transformBindingSetHasChanged),
    transformBindingEntry(&transformBindingRotateAroundParentAxis),
    transformBindingEntry(&transformBindingGetChild),
    transformBindingEntry(&timeBindingGetTime),
    transformBindingEntry(&timeBindingGetTimeSinceLevelLoad),
    transformBindingEntry(&timeBindingGetDeltaTime),
    transformBindingEntry(&timeBindingGetFixedTime),
    transformBindingEntry(&timeBindingGetUnscaledTime),
    transformBindingEntry(&timeBindingGetUnscaledDeltaTime),
    transformBindingEntry(&timeBindingGetFixedDeltaTime),
    transformBindingEntry(&timeBindingSetFixedDeltaTime),
    transformBindingEntry(&timeBindingGetMaximumDeltaTime),
    transformBindingEntry(&timeBindingSetMaximumDeltaTime),
    transformBindingEntry(&timeBindingGetSmoothDeltaTime),
    transformBindingEntry(&timeBindingGetTimeScale),
    transformBindingEntry(&timeBindingSetTimeScale),
    transformBindingEntry(&timeBindingGetFrameCount),
    transformBindingEntry(&timeBindingGetRenderedFrameCount),
    transformBindingEntry(&timeBindingGetRealtimeSinceStartup),
    transformBindingEntry(&timeBindingGetCaptureFramerate),
    transformBindingEntry(&timeBindingSetCaptureFramerate),
    nullptr,
};

// Both tables hold pointers of equal size, so equal byte sizes mean equal row counts. This catches
// a row added on one side only, but not rows in a different order.
static_assert(sizeof(kTransformBindingsNames) == sizeof(kTransformBindingsFunctions));

} // namespace

void registerTransformBindings() {
    // Both tables have static storage, so the names and function pointers stay valid after this
    // call returns.
    registerBindingTable(kTransformBindingsNames, kTransformBindingsFunctions);
}

} // namespace vireo
