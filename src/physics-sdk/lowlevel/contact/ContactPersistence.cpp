#include "physics-sdk/lowlevel/contact/ContactPersistence.h"

#include "physics-sdk/lowlevel/contact/ContactMath.h"

namespace vireo::physicssdk {

namespace {

Vector3 persistenceDifference(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// The y and z axes of a contact frame (the friction directions).
void persistenceTangents(const Quaternion& q, Vector3& tangent1, Vector3& tangent2) {
    tangent1.set(2.0f * (q.x * q.y - q.z * q.w), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                 2.0f * (q.y * q.z + q.x * q.w));
    tangent2.set(2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w),
                 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

// The first kept contact not yet matched in this update that lies within the tolerance of the raw contact
// on both bodies with agreeing normals; null when none does.
PersistentContact* persistenceFindMatch(ContactArray<PersistentContact>& persistent, const Vector3& pointA,
                                        const Vector3& pointB, const Vector3& normalA, const Vector3& normalB,
                                        float tolerance) {
    for (uint32_t i = 0; i < persistent.count; ++i) {
        PersistentContact& c = persistent[i];
        if (c.fresh != 0) {
            continue;
        }
        if (persistenceDifference(c.localPointA, pointA).lengthSquared() < tolerance &&
            persistenceDifference(c.localPointB, pointB).lengthSquared() < tolerance &&
            c.localNormalA.dot(normalA) > kNormalMatchCosine &&
            c.localNormalB.dot(normalB) > kNormalMatchCosine) {
            return &c;
        }
    }
    return nullptr;
}

// A matched contact takes the new point, separation, frame and features; its anchors stay, and their
// separation along the new frame's tangents becomes its drift.
void persistenceRefresh(PersistentContact& c, const RawContact& r, const AxisFrame& frameA,
                        const AxisFrame& frameB, float separationOffset) {
    c.fresh = 1;
    c.overridden = 0;
    c.point = r.point;
    c.separation = r.separation + separationOffset;
    c.frame = contactFrameFromNormal(r.normal);
    const Vector3 d =
        persistenceDifference(frameA.pointToWorld(c.localPointA), frameB.pointToWorld(c.localPointB));
    Vector3 tangent1;
    Vector3 tangent2;
    persistenceTangents(c.frame, tangent1, tangent2);
    c.drift1 = d.dot(tangent1);
    c.drift2 = d.dot(tangent2);
    c.featureA = r.featureA;
    c.featureB = r.featureB;
}

} // namespace

AxisFrame identityAxisFrame() {
    return AxisFrame{Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{0, 0, 0}};
}

Vector3 pointInAxisFrame(const AxisFrame& frame, const Vector3& point) {
    return directionInAxisFrame(frame, persistenceDifference(point, frame.origin));
}

Vector3 directionInAxisFrame(const AxisFrame& frame, const Vector3& direction) {
    return Vector3{direction.dot(frame.xAxis), direction.dot(frame.yAxis), direction.dot(frame.zAxis)};
}

void updatePersistentContacts(const AxisFrame& frameA, const AxisFrame& frameB,
                              ContactArray<PersistentContact>& persistent,
                              const ContactArray<RawContact>& raw, float matchDistance,
                              float separationOffset) {
    if (raw.count != persistent.count) {
        rebuildPersistentContacts(frameA, frameB, persistent, raw, separationOffset);
        return;
    }
    const float tolerance = matchDistance * matchDistance;
    for (uint32_t i = 0; i < raw.count; ++i) {
        const RawContact& r = raw[i];
        PersistentContact* match = persistenceFindMatch(
            persistent, pointInAxisFrame(frameA, r.point), pointInAxisFrame(frameB, r.point),
            directionInAxisFrame(frameA, r.normal), directionInAxisFrame(frameB, r.normal), tolerance);
        if (match == nullptr) {
            rebuildPersistentContacts(frameA, frameB, persistent, raw, separationOffset);
            return;
        }
        persistenceRefresh(*match, r, frameA, frameB, separationOffset);
    }
}

void rebuildPersistentContacts(const AxisFrame& frameA, const AxisFrame& frameB,
                               ContactArray<PersistentContact>& persistent,
                               const ContactArray<RawContact>& raw, float separationOffset) {
    persistent.count = 0;
    for (uint32_t i = 0; i < raw.count; ++i) {
        const RawContact& r = raw[i];
        PersistentContact& c = persistent.append();
        c.point = r.point;
        c.localPointA = pointInAxisFrame(frameA, r.point);
        c.localPointB = pointInAxisFrame(frameB, r.point);
        c.localNormalA = directionInAxisFrame(frameA, r.normal);
        c.localNormalB = directionInAxisFrame(frameB, r.normal);
        c.separation = r.separation + separationOffset;
        c.drift1 = 0.0f;
        c.drift2 = 0.0f;
        c.frame = contactFrameFromNormal(r.normal);
        c.featureA = r.featureA;
        c.featureB = r.featureB;
        c.fresh = 1;
        c.overridden = 0;
    }
}

} // namespace vireo::physicssdk
