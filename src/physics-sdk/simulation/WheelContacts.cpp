/*
 * Gives a wheel at most one contact with the shape it is paired with, found by a single ray along
 * the wheel's segment. The generate functions differ only in the raycast hints and the WheelHitUse
 * they hand to wheelContact, which does the shared work. fillWheelContactRoutines enters them in
 * the dispatch table, where a pair's two kinds select the routine. Nothing is stored here between
 * calls: each result goes straight to the pair's interaction or to the wheel.
 */
#include "physics-sdk/simulation/WheelContacts.h"

#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/WheelShape.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

namespace vireo::physicssdk {

namespace {

// How the other shape's hit becomes the contact's normal, material and feature.
enum class WheelHitUse { PlaneNormal, HitNormal, Surface };

// The no-feature index.
constexpr uint32_t kNoFeature = 0xFFFFFFFFu;

void wheelContact(ShapeCore* first, ShapeCore* second, void* interaction, uint32_t hintFlags,
                  WheelHitUse use) {
    // With two wheels the other shape is a wheel too, and with none the fallback to second is no
    // wheel. The check below stops both cases, and the static_cast to WheelShape depends on it.
    ShapeCore* wheelCore = first->getKind() == static_cast<uint32_t>(kShapeWheel) ? first : second;
    ShapeCore* otherCore = wheelCore == first ? second : first;
    if (wheelCore->getKind() != static_cast<uint32_t>(kShapeWheel) ||
        otherCore->getKind() == static_cast<uint32_t>(kShapeWheel)) {
        return;
    }
    auto* wheel = static_cast<WheelShape*>(wheelCore);
    auto* other = dynamic_cast<SimulationShape*>(otherCore);
    if (other == nullptr) {
        return;
    }
    const WheelSegment segment = wheel->getSegment();
    Vector3 along;
    segment.end.subtractInto(along, segment.start);
    const float length = along.length();
    // Negated so that a length that is not a number leaves here as well as a zero one; the
    // division below needs a positive length.
    if (!(length > 0.0f)) {
        return;
    }
    Ray ray;
    ray.origin = segment.start;
    along.scaledInto(ray.direction, 1.0f / length);
    RaycastHit hit;
    // The direction has unit length, so the limit is a plain distance: a segment 0.4 long is
    // scaled by 2.5 and cast 0.4 far.
    if (!other->raycast(ray, length, hintFlags, hit, false)) {
        return;
    }
    Vector3 normal = hit.impactNormal;
    if (use == WheelHitUse::PlaneNormal) {
        float distance = 0.0f;
        // Overwrites the hit's normal with the plane's own; the distance is only needed to make
        // the call.
        other->getPlaneGeometry(normal, distance);
    }
    const bool surface = use == WheelHitUse::Surface;
    const uint16_t otherMaterial = surface ? hit.materialIndex : other->materialIndex;
    const uint32_t otherFeature = surface ? hit.faceIndex : kNoFeature;
    if (interaction != nullptr) {
        static_cast<PointContactPair*>(interaction)
            ->addContactPoint(wheel, other, 0.0f, hit.impactPoint, normal, kNoFeature, otherFeature,
                              wheel->materialIndex, otherMaterial);
        return;
    }
    // The bodies stand in the order wheel, other, whichever of the two shapes came first in the
    // pair.
    RigidBodyCore* const bodies[2] = {wheel->body, other->body};
    wheel->recordContact(bodies, hit.impactPoint, normal, 0.0f, other, otherMaterial, otherFeature);
}

} // namespace

void generateWheelPlaneContact(ShapeCore* first, ShapeCore* second, void* interaction, void*) {
    wheelContact(first, second, interaction, 0, WheelHitUse::PlaneNormal);
}

void generateWheelPrimitiveContact(ShapeCore* first, ShapeCore* second, void* interaction, void*) {
    wheelContact(first, second, interaction, kHitSmoothNormal, WheelHitUse::HitNormal);
}

void generateWheelCapsuleContact(ShapeCore* first, ShapeCore* second, void* interaction, void*) {
    wheelContact(first, second, interaction, kHitSmoothNormal, WheelHitUse::HitNormal);
}

void generateWheelConvexContact(ShapeCore* first, ShapeCore* second, void* interaction, void*) {
    wheelContact(first, second, interaction, kHitFaceNormal, WheelHitUse::HitNormal);
}

void generateWheelSurfaceContact(ShapeCore* first, ShapeCore* second, void* interaction, void*) {
    ShapeCore* surface = first->getKind() == static_cast<uint32_t>(kShapeWheel) ? second : first;
    const auto* shape = dynamic_cast<const SimulationShape*>(surface);
    // A shape that is no SimulationShape counts as not smooth here; wheelContact then leaves
    // without a contact.
    const bool smooth = shape != nullptr && (shape->getSurfaceFlags() & kSurfaceSmoothNormals) != 0;
    wheelContact(first, second, interaction, smooth ? kWheelSurfaceSmoothHints : kWheelSurfaceFaceHints,
                 WheelHitUse::Surface);
}

void fillWheelContactRoutines(ShapePairDispatch& dispatch) {
    const auto entry = [&dispatch](int32_t lower, int32_t higher, ContactRoutine routine) {
        // The wheel is the second kind for planes to capsules and the first for convexes, meshes
        // and heightfields. The routines take both orders, since wheelContact finds the wheel by
        // its kind.
        dispatch.contactRoutines[shapePairSlot(lower, higher)] = routine;
    };
    entry(kShapePlane, kShapeWheel, generateWheelPlaneContact);
    entry(kShapeSphere, kShapeWheel, generateWheelPrimitiveContact);
    entry(kShapeBox, kShapeWheel, generateWheelPrimitiveContact);
    entry(kShapeCapsule, kShapeWheel, generateWheelCapsuleContact);
    entry(kShapeWheel, kShapeConvex, generateWheelConvexContact);
    entry(kShapeWheel, kShapeTriangleMesh, generateWheelSurfaceContact);
    entry(kShapeWheel, kShapeHeightfield, generateWheelSurfaceContact);
    dispatch.meshSpecialRoutines[kShapeWheel] = generateWheelSurfaceContact;
}

} // namespace vireo::physicssdk
