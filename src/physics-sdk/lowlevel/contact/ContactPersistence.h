#pragma once
// Contacts kept from one step to the next. After each kernel call a pair's raw contacts become persistent
// contacts: when the step reports as many contacts as the pair kept and each new one lies within the match
// distance of a kept one on both bodies with agreeing normals, the kept records stay (their anchors on the
// two bodies unchanged) and the drift of the anchors along the two friction directions is measured;
// otherwise the whole list is rebuilt from the new contacts with zero drift. Every contact carries its
// contact frame, the rotation taking the x axis onto its normal (contactFrameFromNormal, ContactMath.h),
// whose y and z axes are the friction directions.
//
// Body frames are the frames of the two shapes' bodies, the identity for a shape without a body, so the
// anchors and local normals of a static side are in world coordinates.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/contact/ContactArray.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <cstdint>

namespace vireo::physicssdk {

// Two normals count as the same when their dot product is above this (about 2.6 degrees apart).
inline constexpr float kNormalMatchCosine = 0.999f;

// One contact as the kernel reported it in the current update, in the pair's shape order (A, B) whatever
// order the kernel was called in.
struct RawContact {
    Vector3 point;    // world
    Vector3 normal;   // world, unit, from shape B towards shape A
    float separation; // negative in penetration
    uint32_t featureA;
    uint32_t featureB;
};

// One contact kept across steps.
struct PersistentContact {
    Vector3 point;        // world, of the latest update
    Vector3 localPointA;  // the anchor on body A, in A's body frame
    Vector3 localPointB;  // the anchor on body B, in B's body frame
    Vector3 localNormalA; // the normal in A's body frame
    Vector3 localNormalB; // the normal in B's body frame
    float separation;     // the kernel's separation plus the pair's separation offset
    // The distance from the anchor on B to the anchor on A along the frame's y and z axes (0 when new).
    float drift1;
    float drift2;
    Quaternion frame; // takes the x axis onto the world normal
    uint32_t featureA;
    uint32_t featureB;
    uint8_t fresh;      // created or matched by the latest update
    uint8_t overridden; // promoted to a modified contact or ignored through its handle: writes no row
};

// The body frame of no body: axes x, y, z, origin 0.
AxisFrame identityAxisFrame();
// A world point in a frame: the dot products of (point - origin) with the frame's axes.
Vector3 pointInAxisFrame(const AxisFrame& frame, const Vector3& point);
// A world direction in a frame: its dot products with the frame's axes.
Vector3 directionInAxisFrame(const AxisFrame& frame, const Vector3& direction);

// The step's entry: keeps and refreshes the persistent contacts when every raw contact matches one of them
// (a kept contact matches at most one raw contact), else rebuilds them. The kept contacts come in with
// their fresh flags clear.
void updatePersistentContacts(const AxisFrame& frameA, const AxisFrame& frameB,
                              ContactArray<PersistentContact>& persistent,
                              const ContactArray<RawContact>& raw, float matchDistance,
                              float separationOffset);
// One fresh record per raw contact, in order, anchored where the contact lies now, with zero drift.
void rebuildPersistentContacts(const AxisFrame& frameA, const AxisFrame& frameB,
                               ContactArray<PersistentContact>& persistent,
                               const ContactArray<RawContact>& raw, float separationOffset);

} // namespace vireo::physicssdk
