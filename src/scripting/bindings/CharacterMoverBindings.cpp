// The character mover as scripts reach it (class 143): the two moves, the ground flag, the last move's
// velocity and flags, and its settings. Vectors cross by reference. A move or a setting with a value that
// is not finite (or a negative size) is refused with a report and changes nothing; a null or dead receiver
// raises the managed null-reference exception.

#include "core/log/Log.h"
#include "physics/CharacterMover.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

// The bindings call this before they look at any value, so a bad receiver raises its exception
// first and the checks below can rely on a live mover for their report.
CharacterMover* moverBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<CharacterMover>(self);
}

// One NaN or infinite component is enough to refuse the whole vector. The last argument is the
// word placed in the report, as in "A character mover's motion from a script is not finite".
bool moverBindingFinite(const Vector3& v, const CharacterMover& mover, const char* what) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) {
        return true;
    }
    String text("A character mover's ");
    text.append(what);
    text.append(" from a script is not finite; it is refused");
    VIREO_REPORT(text.c_str(), kDiagnosticError, mover.getInstanceId());
    return false;
}

bool moverBindingSize(float value, const CharacterMover& mover, const char* what) {
    // Zero is accepted as a size; -1, infinity and NaN are not. The finite test is needed as well
    // as the comparison, because positive infinity would pass the latter.
    if (std::isfinite(value) && value >= 0.0f) {
        return true;
    }
    String text("A character mover's ");
    text.append(what);
    text.append(" from a script is negative or not finite; it is refused");
    VIREO_REPORT(text.c_str(), kDiagnosticError, mover.getInstanceId());
    return false;
}

int32_t moverBindingMove(ManagedObject* self, const Vector3* motion) {
    CharacterMover* mover = moverBindingSelf(self);
    // A refused motion returns 0, the same as a move with no flags set, so the report is what
    // tells the two apart. The mover is not moved, and its flags from the previous move stay
    // readable.
    return moverBindingFinite(*motion, *mover, "motion") ? static_cast<int32_t>(mover->move(*motion)) : 0;
}

// When the speed is refused the mover stays where it is and the answer is its present ground flag,
// not a plain false. A script that uses the result to decide whether it stands on something thus
// does not see a false fall.
uint8_t moverBindingMoveWithGravity(ManagedObject* self, const Vector3* speed) {
    CharacterMover* mover = moverBindingSelf(self);
    if (!moverBindingFinite(*speed, *mover, "speed")) {
        return bindingBoolResult(mover->isOnGround());
    }
    return bindingBoolResult(mover->moveWithGravity(*speed));
}

uint8_t moverBindingIsOnGround(ManagedObject* self) {
    return bindingBoolResult(moverBindingSelf(self)->isOnGround());
}

void moverBindingVelocity(ManagedObject* self, Vector3* out) {
    *out = moverBindingSelf(self)->getVelocity();
}

int32_t moverBindingMoveFlags(ManagedObject* self) {
    return static_cast<int32_t>(moverBindingSelf(self)->getMoveFlags());
}

float moverBindingRadius(ManagedObject* self) {
    return moverBindingSelf(self)->getRadius();
}

// A refused radius leaves the old one in place, and the script gets no exception. Height and step
// offset follow the same pattern.
void moverBindingSetRadius(ManagedObject* self, float value) {
    CharacterMover* mover = moverBindingSelf(self);
    if (moverBindingSize(value, *mover, "radius")) {
        mover->setRadius(value);
    }
}

float moverBindingHeight(ManagedObject* self) {
    return moverBindingSelf(self)->getHeight();
}

void moverBindingSetHeight(ManagedObject* self, float value) {
    CharacterMover* mover = moverBindingSelf(self);
    if (moverBindingSize(value, *mover, "height")) {
        mover->setHeight(value);
    }
}

void moverBindingCenter(ManagedObject* self, Vector3* out) {
    *out = moverBindingSelf(self)->getCenter();
}

// The centre is a position, so negative components are allowed and only finiteness is tested.
void moverBindingSetCenter(ManagedObject* self, const Vector3* value) {
    CharacterMover* mover = moverBindingSelf(self);
    if (moverBindingFinite(*value, *mover, "centre")) {
        mover->setCenter(*value);
    }
}

float moverBindingSlopeLimit(ManagedObject* self) {
    return moverBindingSelf(self)->getMaxSlopeAngle();
}

void moverBindingSetSlopeLimit(ManagedObject* self, float value) {
    CharacterMover* mover = moverBindingSelf(self);
    // The slope limit is an angle and not a size, so a finite negative value is passed on to the
    // mover.
    if (std::isfinite(value)) {
        mover->setMaxSlopeAngle(value);
    } else {
        // Called for its report alone. The value is known not to be finite at this point, so the
        // check fails and its result can be ignored.
        moverBindingSize(value, *mover, "slope limit");
    }
}

float moverBindingStepOffset(ManagedObject* self) {
    return moverBindingSelf(self)->getStepHeight();
}

void moverBindingSetStepOffset(ManagedObject* self, float value) {
    CharacterMover* mover = moverBindingSelf(self);
    if (moverBindingSize(value, *mover, "step height")) {
        mover->setStepHeight(value);
    }
}

uint8_t moverBindingDetectCollisions(ManagedObject* self) {
    return bindingBoolResult(moverBindingSelf(self)->getCollisionsEnabled());
}

// Scripts pass the boolean as a 32-bit integer, which is converted before it reaches the mover.
void moverBindingSetDetectCollisions(ManagedObject* self, uint32_t value) {
    moverBindingSelf(self)->setCollisionsEnabled(bindingBoolArgument(value));
}

// The untyped pointer hides each function's signature from the compiler, so a change to a
// parameter or return type here must be made in the script declaration too.
#define VIREO_MOVER_BINDING(name, function)                                                                  \
    { "VireoEngine.CharacterMover::" name, reinterpret_cast<const void*>(&function) }

const BindingEntry kCharacterMoverBindingRows[] = {
    VIREO_MOVER_BINDING("MoveByRef", moverBindingMove),
    VIREO_MOVER_BINDING("MoveWithGravityByRef", moverBindingMoveWithGravity),
    VIREO_MOVER_BINDING("get_IsOnGround", moverBindingIsOnGround),
    VIREO_MOVER_BINDING("GetVelocityByRef", moverBindingVelocity),
    VIREO_MOVER_BINDING("get_MoveFlags", moverBindingMoveFlags),
    VIREO_MOVER_BINDING("get_Radius", moverBindingRadius),
    VIREO_MOVER_BINDING("set_Radius", moverBindingSetRadius),
    VIREO_MOVER_BINDING("get_Height", moverBindingHeight),
    VIREO_MOVER_BINDING("set_Height", moverBindingSetHeight),
    VIREO_MOVER_BINDING("GetCenterByRef", moverBindingCenter),
    VIREO_MOVER_BINDING("SetCenterByRef", moverBindingSetCenter),
    VIREO_MOVER_BINDING("get_SlopeLimit", moverBindingSlopeLimit),
    VIREO_MOVER_BINDING("set_SlopeLimit", moverBindingSetSlopeLimit),
    VIREO_MOVER_BINDING("get_StepOffset", moverBindingStepOffset),
    VIREO_MOVER_BINDING("set_StepOffset", moverBindingSetStepOffset),
    VIREO_MOVER_BINDING("get_DetectCollisions", moverBindingDetectCollisions),
    VIREO_MOVER_BINDING("set_DetectCollisions", moverBindingSetDetectCollisions),
};

#undef VIREO_MOVER_BINDING

} // namespace

// The table itself is the template argument, so no row count has to be kept in step when a binding
// is added.
void registerCharacterMoverBindings() {
    registerBindingRows<kCharacterMoverBindingRows>();
}

} // namespace vireo
