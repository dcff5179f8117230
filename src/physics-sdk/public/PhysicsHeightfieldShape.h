#pragma once
// The heightfield shape (kind 7) as the SDK's users see it: its descriptor with the limits its check
// applies, and its interface. The shape places a shared heightfield data object (PhysicsHeightField, made by
// the SDK root) on an actor, scaled by a height, a row and a column scale. The object layer's
// HeightfieldShapeObject.h implements it.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class HeightfieldTriangleReport;
class PhysicsHeightField;

// The scales' lower bound: a height scale, and the magnitude of a row or column scale, must be above it.
inline constexpr float kHeightfieldScaleThreshold = 1.0e-6f;
// The only sample format a heightfield shape takes.
inline constexpr uint32_t kHeightfieldShapeSampleFormat = 1;
// The bits of materialIndexHighBits that belong to a triangle's own material (they must be 0), the largest
// auxiliary material, and the one flag bit.
inline constexpr uint16_t kHeightfieldMaterialLowBits = 0x7F;
inline constexpr uint16_t kHeightfieldAuxMaterialLimit = 0x7F;
inline constexpr uint32_t kHeightfieldShapeFlagLimit = 2;

class HeightfieldShapeDescriptor final : public ShapeDescriptor {
public:
    HeightfieldShapeDescriptor() : ShapeDescriptor(kShapeHeightfield) {}
    HeightfieldShapeDescriptor(const HeightfieldShapeDescriptor&) = default;
    void setToDefault() override;
    // In order: a data object; the height scale above kHeightfieldScaleThreshold and the row and column
    // scales above it in magnitude; the data object's sample format 1; no low material bit; the auxiliary
    // material at most 0x7F; flags below 2; then the common checks.
    bool isValid() const override;

    PhysicsHeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t auxMaterialIndex = 0;
    uint32_t heightFieldFlags = 0;
};

class PhysicsHeightfieldShape : public PhysicsShape {
public:
    virtual void writeDescriptor(HeightfieldShapeDescriptor& out) const = 0;
    virtual PhysicsHeightField* getHeightField() const = 0;
    virtual float getHeightScale() const = 0;
    virtual float getRowScale() const = 0;
    virtual float getColumnScale() const = 0;
    virtual uint16_t getMaterialIndexHighBits() const = 0;
    virtual uint16_t getAuxMaterialIndex() const = 0;
    virtual uint32_t getHeightFieldFlags() const = 0;
    virtual void setHeightScale(float scale) = 0;
    virtual void setRowScale(float scale) = 0;
    virtual void setColumnScale(float scale) = 0;
    virtual void setMaterialIndexHighBits(uint32_t bits) = 0;
    virtual void setAuxMaterialIndex(uint32_t index) = 0;
    virtual void setHeightFieldFlags(uint32_t flags) = 0;
    // The grid and point queries keep the names they were given; each forwards to the simulation shape
    // unchanged, x and z in the shape's frame:
    // gridQuery: the solid triangles under a box (in batches to the report); true when any was reported.
    virtual bool gridQuery(const MinMaxBox& box, uint32_t flags, HeightfieldTriangleReport& report) const = 0;
    // pointQueryA: the surface height; pointQueryB: the triangle index (-1 off the grid); pointQueryC: the
    // triangle's material (0xFFFF off the grid).
    virtual float pointQueryA(float x, float z) const = 0;
    virtual int32_t pointQueryB(float x, float z) const = 0;
    virtual uint16_t pointQueryC(float x, float z) const = 0;
    // pointRecordQueryA: the triangle's normal; pointRecordQueryB: the smoothed normal.
    virtual Vector3& pointRecordQueryA(Vector3& out, float x, float z) const = 0;
    virtual Vector3& pointRecordQueryB(Vector3& out, float x, float z) const = 0;
};

} // namespace vireo::physicssdk
