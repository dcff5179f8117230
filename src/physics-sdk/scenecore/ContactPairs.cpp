// The contact-constraint pair: its low-level contact constraint (creation from the pair's flags, shapes
// and groups, refresh of its parameters, recreation and activity), the per-point material pass with the
// user's contact modification, and the contact reports with the forces they carry.

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/LowLevelPairLink.h"
#include "physics-sdk/scenecore/MaterialCombination.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// The most points a constraint's handle buffer takes from the stack; more come from the SDK allocator.
constexpr uint32_t kStackPointHandles = 64;
constexpr int32_t kPhysicsTagPointHandles = 116;
// The count word of a contact constraint's descriptor.
constexpr int32_t kContactConstraintCount = 40;

// The descriptor keeps its material values in integer words, so a float has to go in by its bits
// rather than by conversion.
uint32_t descriptorFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The distance at which the pair's contacts begin to count. It is given to the constraint as its
// offset, and the reports subtract it again from the low level's separation.
float pairSkinWidths(const PairInteraction& pair) {
    return pair.shapes[0]->skinWidth + pair.shapes[1]->skinWidth;
}

// The mass pose of a side's body; the identity without a body.
RigidPose sideMassPose(const ShapeCore* shape) {
    RigidPose pose;
    if (shape != nullptr && shape->body != nullptr) {
        return shape->body->massPose;
    }
    // With the identity, a bodiless side's point frames are taken as world frames, so the callers
    // need no separate case for it.
    return setIdentityPose(pose);
}

void pairDominance(const PairInteraction& pair, float (&out)[2]) {
    // Equal weights stand whenever the scene or either actor is missing.
    out[0] = 1.0f;
    out[1] = 1.0f;
    if (pair.scene != nullptr && pair.actors[0] != nullptr && pair.actors[1] != nullptr) {
        pair.scene->getDominancePair(pair.actors[0]->dominanceGroup, pair.actors[1]->dominanceGroup, out);
    }
}

// The contact points of a constraint, their handles in a buffer of their own.
class PointHandles {
public:
    // Reads the count first, since it decides where the handles go: 64 points still fit the local
    // array, 65 need an allocation. If that allocation fails the count becomes 0, so callers see a
    // constraint without points and their loops do nothing.
    explicit PointHandles(LowLevelHandle constraint) {
        const LowLevelPairCalls& ll = getLowLevelPairCalls();
        count = ll.pointCount(constraint);
        if (count == 0) {
            return;
        }
        if (count > kStackPointHandles) {
            heap = static_cast<LowLevelHandle*>(
                physicsAllocate(sizeof(LowLevelHandle) * count, kPhysicsTagPointHandles));
            if (heap == nullptr) {
                count = 0;
                return;
            }
        }
        ll.fillPoints(constraint, data());
    }
    // Frees the buffer only if one was allocated; copying is deleted because two copies would free
    // the same one.
    ~PointHandles() { physicsFreeIfSet(heap); }
    PointHandles(const PointHandles&) = delete;
    PointHandles& operator=(const PointHandles&) = delete;

    LowLevelHandle* data() { return heap != nullptr ? heap : local; }
    LowLevelHandle at(uint32_t i) { return data()[i]; }
    uint32_t count = 0;

private:
    LowLevelHandle local[kStackPointHandles];
    LowLevelHandle* heap = nullptr;
};

// The material a side's feature names: the shape's own while its kind keeps no per-triangle materials.
uint16_t featureMaterialOf(const ShapeCore* shape, int32_t) {
    return shape->materialIndex;
}

// In a contact frame x runs along the normal, so this drops both tangential components: (2, 0.5,
// 0.1) becomes (2, 0, 0).
Vector3 keepFirstComponent(const Vector3& v) {
    return Vector3{v.x, 0.0f, 0.0f};
}

} // namespace

PairInteraction::~PairInteraction() {
    releaseContactConstraint();
    // The record belongs to the manager's stock, so it goes back there and is not freed here.
    if (forceRecord != nullptr && manager != nullptr) {
        manager->returnForceRecord(forceRecord);
    }
    forceRecord = nullptr;
}

// Only fills in the fields; the contact constraint is made later. The scene comes from shape0
// alone, so a null shape0 leaves the pair without a scene, and createContactConstraint then does
// nothing.
void PairInteraction::initKindOneLevel(ShapeCore* shape0, ShapeCore* shape1, ActorPair* pairOfActors,
                                       PairManager* owner, uint32_t pairKind) {
    shapes[0] = shape0;
    shapes[1] = shape1;
    actors[0] = shape0 != nullptr ? shape0->getOwner() : nullptr;
    actors[1] = shape1 != nullptr ? shape1->getOwner() : nullptr;
    actorPair = pairOfActors;
    manager = owner;
    scene = shape0 != nullptr ? shape0->scene : nullptr;
    kind = pairKind;
    contactConstraint = 0;
    touchStartStamp = -1;
    touchEndStamp = -1;
    touchState = 0;
}

// Builds the descriptor from the pair's present flags, materials, skin widths and dominance, then
// asks the scene's low level for the constraint. It does not release an existing one, so callers
// must do that first or the old handle is overwritten.
void PairInteraction::createContactConstraint() {
    if (scene == nullptr || shapes[0] == nullptr || shapes[1] == nullptr) {
        return;
    }
    LowLevelConstraintDesc desc;
    initLowLevelConstraintDesc(&desc);
    desc.kind = kLowLevelConstraintKindContact;
    desc.owner = 0;
    desc.body0 = shapes[0]->lowLevelShape;
    desc.body1 = shapes[1]->lowLevelShape;
    // Only the two friction words are zeroed by this flag; restitution is combined in either case.
    if (hasFlag(kPairFlagNoMaterialValues)) {
        desc.firstMaterialValue = descriptorFloatBits(0.0f);
        desc.secondMaterialValue = descriptorFloatBits(0.0f);
    } else {
        FrictionParameters combined;
        combineFrictionByIndices(*scene, materialKey(), combined);
        desc.firstMaterialValue = descriptorFloatBits(combined.staticFrictionU);
        desc.secondMaterialValue = descriptorFloatBits(combined.dynamicFrictionU);
    }
    float restitution = 0.0f;
    combineRestitutionByIndices(*scene, materialKey(), restitution);
    desc.combinedValue = descriptorFloatBits(restitution);
    desc.count = kContactConstraintCount;
    // The option words are set only here, and refresh has no parameter call for them. A change in
    // the flags behind them therefore takes effect only with a new constraint.
    desc.optionWords[0] = hasFlag(kPairFlagReportForces | kPairFlagReportPointForces | kPairFlagReportPoints);
    desc.optionWords[1] = hasFlag(kPairFlagReportForces | kPairFlagReportPointForces);
    desc.optionWords[2] = hasFlag(kPairFlagMaterialPass | kPairFlagContactModify | kPairFlagSweptContacts) ||
                          hasTouch(kTouchActivityRequest);
    desc.offset = pairSkinWidths(*this);
    desc.scaledOffset = desc.offset * kConstraintOffsetScale;
    desc.optionWord = hasFlag(kPairFlagNoPointConstraints);
    pairDominance(*this, desc.groupValues);

    contactConstraint = getLowLevelPairCalls().createConstraint(scene->getLowLevelScene(), desc);
    if (contactConstraint != 0) {
        // The low level makes the constraint inactive; it is deactivated once more when both sides rest (the
        // activity test leaves a resting constraint alone), and the activity test activates it otherwise.
        setTouch(kTouchConstraintResting);
        if (bothSidesMayRest()) {
            getLowLevelPairCalls().deactivateObject(contactConstraint);
        }
        updateConstraintActivity();
    }
    // Runs even when the low level returned 0, so it cannot take a constraint for granted. The
    // early return at the top skips it.
    afterConstraintCreated();
}

// Clearing the handle makes a second call do nothing, so the destructor, refresh and recreation
// can all call it without checking. The touch state is left as it was.
void PairInteraction::releaseContactConstraint() {
    if (contactConstraint != 0) {
        getLowLevelPairCalls().releaseObject(contactConstraint);
        contactConstraint = 0;
    }
}

// The check-pending mark is set only if there was a constraint to replace. When called from
// refresh, a mark still set at the end makes a found touch count as lost, because the contact
// belonged to the old constraint.
void PairInteraction::recreateContactConstraint() {
    if (contactConstraint != 0) {
        releaseContactConstraint();
        setTouch(kTouchCheckPending);
    }
    createContactConstraint();
}

void PairInteraction::ensureContactConstraint() {
    if (contactConstraint != 0) {
        updateConstraintActivity();
    } else {
        createContactConstraint();
    }
}

// The request bit feeds an option word of the descriptor, so switching it means building the
// constraint anew. The bit has to change before the creation reads it. A disabled pair or an
// unchanged request returns early, which avoids a needless rebuild.
void PairInteraction::setActivityRequest(bool on) {
    if (hasFlag(kPairFlagDisabled) || hasTouch(kTouchActivityRequest) == on) {
        return;
    }
    on ? setTouch(kTouchActivityRequest) : clearTouch(kTouchActivityRequest);
    releaseContactConstraint();
    createContactConstraint();
}

// Brings the pair up to date after a change: report flags first, then the material key, then the
// constraint, and last the touch, which depends on whether a constraint is left.
void PairInteraction::refresh() {
    const uint32_t keyBefore = constraintMaterialKey;
    const uint32_t reasons = refreshReasons;
    // Cleared before the work starts, so a reason raised while the refresh runs is kept for the
    // next one instead of being wiped at the end.
    refreshReasons = 0;
    refreshReportFlags(reasons);
    const uint32_t keyNow = materialKey();
    constraintMaterialKey = keyNow;
    if (hasFlag(kPairFlagDisabled)) {
        releaseContactConstraint();
    } else {
        clearTouch(kTouchCheckPending);
        // Changed parameters are written to the live constraint where possible, which keeps it and
        // its points. A pair without a constraint skips this, as creation below reads the current
        // values anyway.
        if (contactConstraint != 0 && scene != nullptr) {
            const LowLevelPairCalls& ll = getLowLevelPairCalls();
            if ((reasons & kRefreshDominance) != 0) {
                float dominance[2];
                pairDominance(*this, dominance);
                ll.setObjectParameter(contactConstraint, kConstraintParameterFirstBodyWeight, dominance[0]);
                ll.setObjectParameter(contactConstraint, kConstraintParameterSecondBodyWeight, dominance[1]);
            }
            if ((reasons & kRefreshMaterial) != 0) {
                FrictionParameters combined;
                combineFrictionByIndices(*scene, keyNow, combined);
                float restitution = 0.0f;
                combineRestitutionByIndices(*scene, keyNow, restitution);
                ll.setObjectParameter(contactConstraint, kConstraintParameterCombined, restitution);
                ll.setObjectParameter(contactConstraint, kConstraintParameterSecondMaterial,
                                      combined.dynamicFrictionU);
                ll.setObjectParameter(contactConstraint, kConstraintParameterFirstMaterial,
                                      combined.staticFrictionU);
            }
            if ((reasons & kRefreshSkinWidth) != 0) {
                ll.setObjectParameter(contactConstraint, kConstraintParameterOffset, pairSkinWidths(*this));
            }
        }
        // A different material key or an explicit request replaces the constraint. Otherwise the
        // existing one only has its activity tested, or a missing one is created.
        if (keyNow != keyBefore || hasTouch(kTouchRecreate)) {
            recreateContactConstraint();
            clearTouch(kTouchRecreate);
        } else {
            ensureContactConstraint();
        }
    }
    // A touch cannot outlive its constraint, so a pair that was disabled, or whose creation
    // failed, reports it lost here. The second case covers a pair that has a constraint but still
    // carries the check-pending mark, which is then used up so that the loss is not reported
    // again.
    if (contactConstraint == 0 && hasTouch(kTouchFound)) {
        reportTouchLost();
    } else if (hasTouch(kTouchCheckPending) && hasTouch(kTouchFound)) {
        reportTouchLost();
        clearTouch(kTouchCheckPending);
    }
}

void PairInteraction::reportTouchLost() {
    if (manager != nullptr) {
        manager->onTouchLost(this);
    }
}

// When both sides may rest, the activity test decides. Otherwise the constraint is reactivated and
// the active count is brought into line with it.
void PairInteraction::onRestCheck() {
    if (bothSidesMayRest()) {
        updateConstraintActivity();
    } else {
        reactivateConstraint();
        updateActiveCount();
    }
}

// Each side is judged by its shape's body, or by its actor when there is no body. A side with
// neither counts as not awake, and one awake side is enough.
bool PairInteraction::anyActorAwake() const {
    for (uint32_t side = 0; side < 2; ++side) {
        const ActorElement* element = shapes[side] != nullptr && shapes[side]->body != nullptr
                                          ? static_cast<const ActorElement*>(shapes[side]->body)
                                          : actors[side];
        if (element != nullptr && element->isAwake()) {
            return true;
        }
    }
    return false;
}

// Writes material values into the constraint's points in one of three ways: looked up per point,
// through rebuilt frames, or by restricting the separation alone. The user's modification comes
// last, so it works on the values the material pass has set. Without points neither part runs.
void PairInteraction::applyMaterialsToPoints() {
    PointHandles points(contactConstraint);
    if (points.count == 0) {
        return;
    }
    const LowLevelPairCalls& ll = getLowLevelPairCalls();
    if (scene == nullptr) {
        // Without a scene there are no materials to look up; only the user's modification runs.
    } else if (hasFlag(kPairFlagTriangleMaterial0 | kPairFlagTriangleMaterial1)) {
        // One side is looked up by its feature, side 1 if its flag is set and side 0 otherwise;
        // the other side keeps its shape's material.
        const uint32_t side = hasFlag(kPairFlagTriangleMaterial1) ? 1 : 0;
        for (uint32_t i = 0; i < points.count; ++i) {
            const LowLevelHandle point = points.at(i);
            const int32_t feature = ll.getPointInt(point, side == 1 ? kPointIntFeatureB : kPointIntFeatureA);
            uint16_t index[2] = {shapes[0]->materialIndex, shapes[1]->materialIndex};
            index[side] = featureMaterialOf(shapes[side], feature);
            const MaterialCoreDescriptor* m0 = scene->getMaterialParameters(index[0]);
            const MaterialCoreDescriptor* m1 = scene->getMaterialParameters(index[1]);
            // Direction-dependent friction needs the point's frames turned to the friction
            // directions. That function also writes friction and restitution, so the plain path
            // below is skipped for this point.
            if (((m0->flags | m1->flags) & kMaterialAnisotropic) != 0) {
                applyFrameMaterial(point, *m0, *m1);
                continue;
            }
            const MaterialRecord r0 = materialRecordOf(*m0);
            const MaterialRecord r1 = materialRecordOf(*m1);
            FrictionParameters combined;
            combineFriction(r0, r1, combined);
            const float restitution = combineRestitution(r0, r1);
            // The order must match the four consecutive float slots starting at
            // kPointFloatFriction1: static U, static V, dynamic U, dynamic V. For k = 2 the loop
            // below writes dynamic U.
            float values[4] = {combined.staticFrictionU, combined.staticFrictionV, combined.dynamicFrictionU,
                               combined.dynamicFrictionV};
            if ((combined.frictionFlags & kMaterialComboNoFriction) != 0) {
                values[0] = values[1] = values[2] = values[3] = 0.0f;
            }
            if ((combined.frictionFlags & kMaterialComboRestricted) != 0) {
                ll.setPointVector(point, kPointVectorSeparation,
                                  keepFirstComponent(ll.getPointVector(point, kPointVectorSeparation)));
            }
            for (uint32_t k = 0; k < 4; ++k) {
                ll.setPointFloat(point, kPointFloatFriction1 + k, values[k]);
            }
            ll.setPointFloat(point, kPointFloatRestitution, restitution);
        }
    } else if (hasFlag(kPairFlagFrameMaterial)) {
        // Here the materials depend on the shapes alone, so one lookup serves all points.
        const MaterialCoreDescriptor* m0 = scene->getMaterialParameters(shapes[0]->materialIndex);
        const MaterialCoreDescriptor* m1 = scene->getMaterialParameters(shapes[1]->materialIndex);
        for (uint32_t i = 0; i < points.count; ++i) {
            applyFrameMaterial(points.at(i), *m0, *m1);
        }
    } else if (hasFlag(kPairFlagRestricted)) {
        for (uint32_t i = 0; i < points.count; ++i) {
            const LowLevelHandle point = points.at(i);
            ll.setPointVector(point, kPointVectorSeparation,
                              keepFirstComponent(ll.getPointVector(point, kPointVectorSeparation)));
        }
    }
    if (hasFlag(kPairFlagContactModify) && manager != nullptr && manager->contactModifyCallback != nullptr) {
        for (uint32_t i = 0; i < points.count; ++i) {
            runContactModifyCallback(points.at(i), *manager->contactModifyCallback,
                                     shapeReferenceOf(shapes[0]), shapeReferenceOf(shapes[1]));
        }
    }
}

// Recomputes friction for one point and turns its frame on both bodies so that x is the contact
// normal and y and z are the two friction directions. The frames' positions are kept; only their
// rotations are replaced.
void PairInteraction::applyFrameMaterial(LowLevelHandle point, const MaterialCoreDescriptor& material0,
                                         const MaterialCoreDescriptor& material1) {
    const LowLevelPairCalls& ll = getLowLevelPairCalls();
    RigidPose frame0 = ll.getPointFrame(point, 0);
    RigidPose frame1 = ll.getPointFrame(point, 1);
    Vector3 separation = ll.getPointVector(point, kPointVectorSeparation);
    const RigidPose body0 = sideMassPose(shapes[0]);
    const RigidPose body1 = sideMassPose(shapes[1]);
    Quaternion worldFrame;
    // Body rotation times local rotation gives the frame in world space, whose x axis is the
    // normal. This must be read before frame0's rotation is overwritten below.
    body0.rotation.multiplyInto(worldFrame, frame0.rotation);
    const Vector3 normal = worldFrame.rotateVector(Vector3{1.0f, 0.0f, 0.0f});

    const MaterialRecord r0 = materialRecordOf(material0);
    const MaterialRecord r1 = materialRecordOf(material1);
    FrictionParameters combined;
    Vector3 directions[2];
    prepareContactFriction(materialShapePairOf(shapes[0], shapes[1]), r0, r1, normal, combined, directions[0],
                           directions[1]);
    float values[4] = {combined.staticFrictionU, combined.staticFrictionV, combined.dynamicFrictionU,
                       combined.dynamicFrictionV};
    Matrix3x3 axes;
    // The column order fixes the meaning of the axes: the U friction values belong to the second
    // column and the V values to the third.
    axes.setColumn(0, normal).setColumn(1, directions[0]).setColumn(2, directions[1]);
    Quaternion contactRotation;
    Quaternion::fromMatrix3x3(contactRotation, axes);
    Quaternion inverse0;
    Quaternion inverse1;
    // For unit quaternions the conjugate is the inverse. Multiplying it by the world contact
    // rotation gives each body's local frame, so both frames describe the same world axes. If a
    // body and the contact are both turned 90 degrees about z, that body's local rotation is the
    // identity.
    body0.rotation.conjugateInto(inverse0);
    body1.rotation.conjugateInto(inverse1);
    inverse0.multiplyInto(frame0.rotation, contactRotation);
    inverse1.multiplyInto(frame1.rotation, contactRotation);
    if ((combined.frictionFlags & kMaterialComboNoFriction) != 0) {
        values[0] = values[1] = values[2] = values[3] = 0.0f;
    }
    if ((combined.frictionFlags & kMaterialComboRestricted) != 0) {
        separation = keepFirstComponent(separation);
    }
    ll.setPointFrame(point, 0, frame0);
    ll.setPointFrame(point, 1, frame1);
    for (uint32_t k = 0; k < 4; ++k) {
        ll.setPointFloat(point, kPointFloatFriction1 + k, values[k]);
    }
    ll.setPointVector(point, kPointVectorSeparation, separation);
    // Tells the point that its friction values differ by direction, as the V values may not equal
    // the U values.
    ll.setPointInt(point, kPointIntPerDirectionFriction, 1);
    ll.setPointFloat(point, kPointFloatRestitution, combineRestitution(r0, r1));
}

// Visits nothing when there is no constraint or it is resting. Positions and normals are handed
// out in world space, worked out from body 0's side alone.
void PairInteraction::visitContactPoints(ContactPointVisitor visit, void* context) const {
    if (contactConstraint == 0 || hasTouch(kTouchConstraintResting)) {
        return;
    }
    PointHandles points(contactConstraint);
    const LowLevelPairCalls& ll = getLowLevelPairCalls();
    const RigidPose body0 = sideMassPose(shapes[0]);
    for (uint32_t i = 0; i < points.count; ++i) {
        const LowLevelHandle point = points.at(i);
        const RigidPose frame0 = ll.getPointFrame(point, 0);
        Quaternion q;
        body0.rotation.multiplyInto(q, frame0.rotation);
        const Vector3 normal = q.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
        Vector3 position;
        // Rotate first, then translate: with an unrotated body at (1, 0, 0) and a local point (0,
        // 2, 0), the position is (1, 2, 0).
        body0.rotation.rotateInto(position, frame0.position);
        position.addInPlace(body0.position);
        // With a low-level separation of 0.03 and skin widths of 0.02 each, the visitor receives
        // -0.01, an overlap.
        visit(context, position, normal,
              ll.getPointVector(point, kPointVectorSeparation).x - pairSkinWidths(*this));
    }
}

// Streams the points and sums the forces over them, as the flags returned by prepareForceRecord
// ask. A resting constraint or one without points returns before the totals at the end, while a
// pair with no constraint goes straight to them.
void PairInteraction::reportContacts() {
    const uint32_t f = prepareForceRecord();
    // Turns impulses into forces: an impulse of 0.5 at 60 steps per second is a force of 30.
    // Without a scene it is 0, and so are the reported forces.
    const float invDt = scene != nullptr ? scene->getInverseTimeStep() : 0.0f;
    if (contactConstraint != 0) {
        if (hasTouch(kTouchConstraintResting)) {
            return;
        }
        PointHandles points(contactConstraint);
        if (points.count == 0) {
            return;
        }
        const LowLevelPairCalls& ll = getLowLevelPairCalls();
        const RigidPose body0 = sideMassPose(shapes[0]);
        for (uint32_t i = 0; i < points.count; ++i) {
            const LowLevelHandle point = points.at(i);
            const RigidPose frame0 = ll.getPointFrame(point, 0);
            Quaternion q;
            body0.rotation.multiplyInto(q, frame0.rotation);
            const Vector3 normal = q.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
            Vector3 impulse{0.0f, 0.0f, 0.0f};
            Vector3 worldImpulse{0.0f, 0.0f, 0.0f};
            // The impulse is read in the contact frame, where x is the normal part, and rotated
            // into world space for the split below. It stays zero if no force was asked for.
            if ((f & (kPairFlagReportForces | kPairFlagReportPointForces)) != 0) {
                impulse = ll.getPointVector(point, kPointVectorImpulse);
                worldImpulse = q.rotateVector(impulse);
            }
            if ((f & kPairFlagReportPoints) != 0 && actorPair != nullptr) {
                Vector3 position;
                body0.rotation.rotateInto(position, frame0.position);
                position.addInPlace(body0.position);
                float separation = ll.getPointVector(point, kPointVectorSeparation).x - pairSkinWidths(*this);
                // A small positive gap is reported as exact touching; overlaps keep their negative
                // value.
                if (separation > 0.0f && separation < kReportSeparationSnap) {
                    separation = 0.0f;
                }
                const auto feature0 = static_cast<uint32_t>(ll.getPointInt(point, kPointIntFeatureA));
                const auto feature1 = static_cast<uint32_t>(ll.getPointInt(point, kPointIntFeatureB));
                const float force = (f & kPairFlagReportPointForces) != 0 ? impulse.x * invDt : 0.0f;
                actorPair->stream.addPoint(shapes[0], shapes[1], separation, position, normal, feature0,
                                           feature1, force);
            }
            if ((f & kPairFlagReportForces) != 0) {
                // Splits the world impulse into a normal and a tangential part. The subtraction
                // must come before the scaling, while both are still impulses. With normal (0, 1,
                // 0), impulse.x = 3 and world impulse (0.5, 3, 0), the parts are (0, 3, 0) and
                // (0.5, 0, 0); at 60 steps per second they become (0, 180, 0) and (30, 0, 0).
                Vector3 normalPart = normal;
                normalPart.scaleInPlace(impulse.x);
                Vector3 tangentPart;
                worldImpulse.subtractInto(tangentPart, normalPart);
                normalPart.scaleInPlace(invDt);
                tangentPart.scaleInPlace(invDt);
                addForce0(normalPart);
                addForce1(tangentPart);
            }
        }
    }
    // Passed on once, after the loop, because the pair's own sums have to be complete; inside the
    // loop earlier points would be counted repeatedly.
    if (actorPair != nullptr) {
        actorPair->addForce0(force0());
        actorPair->addForce1(force1());
    }
}

} // namespace vireo::physicssdk
