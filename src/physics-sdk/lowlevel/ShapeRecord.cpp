/*
 * Holds one shape's geometry, answers its world box at a pose, and tells the scene when a
 * parameter changes. The kind set by setUp() decides which parameters count, and
 * computeWorldBounds() branches on it. Setters write their field and then report through the
 * scene: dirty bits for the shape's broad-phase proxies, a change stamp for its pairs. A kind-8
 * record is owned by the shape, while cooked data and heightfields are only pointed to. release()
 * readies the record for its return to the scene's pool.
 */
#include "physics-sdk/lowlevel/ShapeRecord.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::physicssdk {

namespace {

float shapeWordAsFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Copies the bits and converts nothing, so 1.0f becomes 0x3F800000; shapeWordAsFloat is the exact
// inverse.
uint32_t shapeFloatAsWord(float value) {
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// Plane bounds: unbounded unless the normal lies on an axis, in which case the box ends at the plane on
// that axis.
void shapePlaneBounds(const Vector3& position, const Matrix3x3& rotation, Vector3& centre, Vector3& extents) {
    Vector3 normal;
    rotation.columnInto(0, normal);
    centre.setZero();
    extents.setAll(kPlaneBoundsExtent);
    for (int i = 0; i < 3; ++i) {
        const float n = normal[i];
        // The comparison is exact: a normal tilted even slightly keeps the full box around the
        // origin. With normal +y and the plane at y = 5, the centre goes to 5 - 1000000 = -999995
        // and the half extent to about 1000001, so the box tops out near y = 6, about 1 past the
        // plane. A unit normal lies on one axis at most, hence the return.
        if (n == 1.0f || n == -1.0f) {
            const float c = position[i] - n * kPlaneBoundsExtent;
            *centre.componentAt(i) = c;
            *extents.componentAt(i) = std::fabs(c) * kPlaneBoundsMargin + kPlaneBoundsExtent;
            return;
        }
    }
}

// A local box turned into world bounds: |R| times the half extents around p + R times the centre.
void shapeLocalBoxBounds(const Vector3& position, const Matrix3x3& rotation, const Vector3& localCentre,
                         const Vector3& localExtents, Vector3& centre, Vector3& extents) {
    Vector3 offset;
    rotation.transformInto(localCentre, offset);
    position.addInto(centre, offset);
    // The absolute values make the box enclose the turned one: a cube of half extent 1 turned 45
    // degrees about z gets 0.707 + 0.707 = 1.414 along x and y, and 1 along z.
    for (int row = 0; row < 3; ++row) {
        *extents.componentAt(row) = std::fabs(rotation.at(row, 0)) * localExtents.x +
                                    std::fabs(rotation.at(row, 1)) * localExtents.y +
                                    std::fabs(rotation.at(row, 2)) * localExtents.z;
    }
}

void shapeBoxFromCorners(const Vector3& minimum, const Vector3& maximum, Vector3& localCentre,
                         Vector3& localExtents) {
    // Corners at -1 and 3 on an axis give centre 1 and half extent 2.
    localCentre.set((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
                    (minimum.z + maximum.z) * 0.5f);
    localExtents.set((maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f,
                     (maximum.z - minimum.z) * 0.5f);
}

CustomGeometryRecord* shapeBuildCustomRecord(const LowLevelShapeDescriptor& descriptor) {
    // The memory comes raw, with no constructor run, so each field has to be written below. Values
    // 0 to 2 are the minimum, 3 to 5 the maximum, 6 to 11 the floats and 12 to 15 the words, which
    // travel as float bits.
    auto* record = static_cast<CustomGeometryRecord*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(CustomGeometryRecord)));
    const float* v = descriptor.values;
    record->localMinimum.set(v[0], v[1], v[2]);
    record->localMaximum.set(v[3], v[4], v[5]);
    for (uint32_t i = 0; i < kCustomGeometryFloatValues; ++i) {
        record->floatValues[i] = v[6 + i];
    }
    for (uint32_t i = 0; i < kCustomGeometryWordValues; ++i) {
        record->wordValues[i] = shapeFloatAsWord(v[6 + kCustomGeometryFloatValues + i]);
    }
    return record;
}

} // namespace

ShapeRecord::~ShapeRecord() {
    // release() nulls custom after freeing it, so a shape released earlier is not freed twice
    // here.
    VIREO_LOWLEVEL_FREE(custom);
    proxies.release();
}

LowLevelHandle ShapeRecord::handle() const {
    return makeLowLevelHandle(scene->slot(), kLowLevelTypeShape, index);
}

bool ShapeRecord::setUp(const LowLevelShapeDescriptor& descriptor) {
    // These fields are written before the kind is checked, so they have changed even when the
    // result is false. Radius, half length and half extents keep old values where the new kind
    // does not use them.
    kind = descriptor.kind;
    userValue = descriptor.userValue;
    changeStamp = scene->changeStamp();
    meshFlag = 0;
    cooked = nullptr;
    // The pointer is dropped without a free, so a kind-8 record must have gone through release()
    // before the shape is set up again.
    custom = nullptr;
    heightfield = nullptr;
    switch (kind) {
    case kShapeKindSphere:
        radius = descriptor.values[0];
        return true;
    case kShapeKindPlane:
        return true;
    case kShapeKindCapsule:
        radius = descriptor.values[0];
        halfLength = descriptor.values[1];
        return true;
    case kShapeKindBox:
        for (int i = 0; i < 3; ++i) {
            halfExtents[i] = descriptor.values[i];
        }
        return true;
    case kShapeKindCookedA:
    case kShapeKindCookedB:
        cooked = descriptor.cooked;
        // Comparing with 0 keeps high bits: a word of 0x100 gives 1, where a plain cast to uint8_t
        // would give 0.
        meshFlag = descriptor.meshFlagWord != 0 ? 1 : 0;
        return true;
    case kShapeKindCustom:
        custom = shapeBuildCustomRecord(descriptor);
        return true;
    case kShapeKindHeightfield:
        if (descriptor.heightfield == nullptr) {
            lowLevelLog(kLowLevelLogWarning, "shape: a heightfield shape without its heightfield");
            return false;
        }
        heightfield = descriptor.heightfield;
        // Its bounds are cached in the heightfield: computed here once, later bounds queries (from any
        // thread) only read them until a setter of the heightfield clears them.
        heightfield->computeLocalBounds();
        return true;
    default:
        lowLevelLog(kLowLevelLogWarning, "shape: kind %d makes no shape", kind);
        return false;
    }
}

void ShapeRecord::release() {
    if (custom != nullptr) {
        VIREO_LOWLEVEL_FREE(custom);
        custom = nullptr;
    }
    // Drops the indices but keeps any array with the record; the destructor frees it. This comes
    // before the hand-over below, after which the record belongs to the pool.
    proxies.clear();
    scene->shapes().release(this);
}

void ShapeRecord::markProxiesDirty() {
    BitSet& dirty = scene->dirtyProxies();
    // Proxy indices are the bit numbers; a shape without proxies marks nothing.
    proxies.forEach([&](uint16_t proxy) { dirty.set(proxy); });
}

// Runs after the field is written. It copies the scene's current stamp and does not advance it.
void ShapeRecord::stampChange() {
    markProxiesDirty();
    changeStamp = scene->changeStamp();
}

// The kind is not checked here: a radius set on a box is stored and reported, though the box's
// bounds ignore it.
void ShapeRecord::setRadius(float value) {
    radius = value;
    stampChange();
}

void ShapeRecord::setHalfLength(float value) {
    halfLength = value;
    stampChange();
}

void ShapeRecord::setHalfExtents(const float (&value)[3]) {
    for (int i = 0; i < 3; ++i) {
        halfExtents[i] = value[i];
    }
    stampChange();
}

void ShapeRecord::setCookedData(const CookedShapeBounds* data) {
    // Only the pointer is kept, so the data must outlive its use by this shape.
    cooked = data;
    stampChange();
}

void ShapeRecord::setMeshFlag(uint8_t value) {
    meshFlag = value;
    // The proxies are not marked, because the world bounds do not depend on this flag.
    changeStamp = scene->changeStamp();
}

void ShapeRecord::setCustomFloat(uint32_t which, float value) {
    if (custom != nullptr && which < kCustomGeometryFloatValues) {
        setRecordFloatField(custom->floatValues[which], value);
        stampChange();
    }
}

// The index counts from 0 within the words, whereas customValue() counts them after the six
// floats: word 1 set here is read back there as value 7.
void ShapeRecord::setCustomWord(uint32_t which, uint32_t value) {
    if (custom != nullptr && which < kCustomGeometryWordValues) {
        setRecordWordField(custom->wordValues[which], value);
        stampChange();
    }
}

float ShapeRecord::customValue(uint32_t which) const {
    if (custom == nullptr) {
        return 0.0f;
    }
    if (which < kCustomGeometryFloatValues) {
        return custom->floatValues[which];
    }
    if (which < kCustomGeometryFloatValues + kCustomGeometryWordValues) {
        return shapeWordAsFloat(custom->wordValues[which - kCustomGeometryFloatValues]);
    }
    // Values 10 and 11 are derived on each call. A box from (0, 0, 0) to (2, 4, 6) has half
    // extents 1, 2 and 3, so value 10 is 8 * 1 * 2 * 3 = 48 and value 11 is 3.
    Vector3 localCentre;
    Vector3 localExtents;
    shapeBoxFromCorners(custom->localMinimum, custom->localMaximum, localCentre, localExtents);
    if (which == kCustomGeometryFloatValues + kCustomGeometryWordValues) {
        return 8.0f * localExtents.x * localExtents.y * localExtents.z;
    }
    if (which == kCustomGeometryReadableValues - 1) {
        return maxFloat(localExtents.x, maxFloat(localExtents.y, localExtents.z));
    }
    return 0.0f;
}

bool ShapeRecord::computeWorldBounds(const Vector3& position, const Quaternion& orientation, Vector3& centre,
                                     Vector3& extents) const {
    Matrix3x3 rotation;
    rotation.fromQuaternion(orientation);
    Vector3 localCentre{0, 0, 0};
    Vector3 localExtents{0, 0, 0};
    // Sphere, plane and capsule write the outputs themselves and return; the other known kinds
    // only fill the local box and break to the shared transform at the end.
    switch (kind) {
    case kShapeKindSphere:
        centre = position;
        extents.setAll(radius);
        return true;
    case kShapeKindPlane:
        shapePlaneBounds(position, rotation, centre, extents);
        return true;
    case kShapeKindCapsule: {
        Vector3 axis;
        rotation.columnInto(0, axis);
        centre = position;
        // The segment's reach along each axis plus the radius: half length 2 and radius 0.5 with
        // the axis along y give (0.5, 2.5, 0.5).
        extents.set(std::fabs(axis.x) * halfLength + radius, std::fabs(axis.y) * halfLength + radius,
                    std::fabs(axis.z) * halfLength + radius);
        return true;
    }
    case kShapeKindBox:
        localExtents.set(halfExtents[0], halfExtents[1], halfExtents[2]);
        break;
    case kShapeKindCookedA:
    case kShapeKindCookedB:
        // setUp() accepts a null cooked pointer, so it is caught here, with the outputs left
        // untouched.
        if (cooked == nullptr) {
            lowLevelLog(kLowLevelLogMissingPart, "shape %d: no cooked data to bound", index);
            return false;
        }
        shapeBoxFromCorners(cooked->minimum, cooked->maximum, localCentre, localExtents);
        break;
    case kShapeKindCustom:
        shapeBoxFromCorners(custom->localMinimum, custom->localMaximum, localCentre, localExtents);
        break;
    case kShapeKindHeightfield: {
        Vector3 minimum;
        Vector3 maximum;
        heightfield->getLocalBounds(minimum, maximum);
        shapeBoxFromCorners(minimum, maximum, localCentre, localExtents);
        break;
    }
    default:
        lowLevelLog(kLowLevelLogExpectation, "shape %d: no world bounds for kind %d", index, kind);
        return false;
    }
    shapeLocalBoxBounds(position, rotation, localCentre, localExtents, centre, extents);
    return true;
}

} // namespace vireo::physicssdk
