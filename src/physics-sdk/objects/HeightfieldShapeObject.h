#pragma once
// The heightfield shape kind of the object layer (kind 7): a shared heightfield data object
// (PhysicsHeightField, made by the SDK root) placed on an actor and scaled by a height, a row and a column
// scale. Many shapes may share one data object; each shape counts one hold on it from the moment it has
// its core until it is destroyed, so the root refuses to release a data object a shape still uses.
//
// The shape object forwards its settings and point queries to the simulation's heightfield shape; its
// setters take the scene write lock and check nothing (a zero scale set later reaches the core, which
// reports it). Its mass properties are those of a solid box over the grid, and its debugger report exports
// the grid's samples in one buffer (heightfieldExportSize gives the buffer's length).

#include "physics-sdk/objects/ShapeObject.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsHeightField;
class HeightfieldTriangleReport;

// The scales' lower bound: a height scale, and the magnitude of a row or column scale, must be above it.
inline constexpr float kHeightfieldScaleThreshold = 1.0e-6f;
// The half height of the mass-property box, in samples: the reach of a 16-bit sample.
inline constexpr float kHeightfieldMassBoxHeightFactor = 32767.0f;
// The only sample format a heightfield shape takes.
inline constexpr uint32_t kHeightfieldShapeSampleFormat = 1;
// The bits of materialIndexHighBits that belong to a triangle's own material (they must be 0), the largest
// auxiliary material, and the one flag bit.
inline constexpr uint16_t kHeightfieldMaterialLowBits = 0x7F;
inline constexpr uint16_t kHeightfieldAuxMaterialLimit = 0x7F;
inline constexpr uint32_t kHeightfieldShapeFlagLimit = 2;
// Allocation tag of the shape object and the debugger's type code of the shape.
inline constexpr int32_t kPhysicsTagHeightfieldShape = 121;
inline constexpr uint32_t kShapeDebugTypeHeightfield = 0;
// The exported buffer: the header (size word, three scales, a 16-bit material) before the samples, and the
// bytes each sample takes.
inline constexpr uint32_t kHeightfieldExportHeaderBytes = 18;
inline constexpr uint32_t kHeightfieldExportSampleBytes = 4;

// The length of the exported sample buffer of a grid: 18 + rows x columns x 4 bytes; 0 when that does not
// fit the buffer's 32-bit size word.
uint32_t heightfieldExportSize(uint32_t rows, uint32_t columns);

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

class HeightfieldShapeImpl final : public ShapeImpl<PhysicsHeightfieldShape> {
public:
    HeightfieldShapeImpl();
    // Gives back the shape's hold on its data object (when it has a core).
    ~HeightfieldShapeImpl() override;

    void writeDescriptor(HeightfieldShapeDescriptor& out) const override;
    PhysicsHeightField* getHeightField() const override;
    float getHeightScale() const override;
    float getRowScale() const override;
    float getColumnScale() const override;
    uint16_t getMaterialIndexHighBits() const override;
    uint16_t getAuxMaterialIndex() const override;
    uint32_t getHeightFieldFlags() const override;
    void setHeightScale(float scale) override;
    void setRowScale(float scale) override;
    void setColumnScale(float scale) override;
    void setMaterialIndexHighBits(uint32_t bits) override;
    void setAuxMaterialIndex(uint32_t index) override;
    void setHeightFieldFlags(uint32_t flags) override;
    bool gridQuery(const MinMaxBox& box, uint32_t flags, HeightfieldTriangleReport& report) const override;
    float pointQueryA(float x, float z) const override;
    int32_t pointQueryB(float x, float z) const override;
    uint16_t pointQueryC(float x, float z) const override;
    Vector3& pointRecordQueryA(Vector3& out, float x, float z) const override;
    Vector3& pointRecordQueryB(Vector3& out, float x, float z) const override;

    // A box of half extents (|rows x rowScale / 2|, heightScale x kHeightfieldMassBoxHeightFactor,
    // |columns x columnScale / 2|) centred at the local pose's image of (rows x rowScale / 2, 0,
    // columns x columnScale / 2), turned by the local pose.
    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;

    // The core and the owner attached, the hold on the data object taken, the descriptor's values given.
    void initialise(const HeightfieldShapeDescriptor& descriptor, ShapeCoreInterface* shapeCore,
                    ShapeOwnerActor* owner);

private:
    void sendSamples() const;
    bool m_holdsData = false;
};

// The actor core's halves of creation, as for the primitive kinds: the object allocated and constructed
// (null, code 3, when the memory cannot be had), then initialised over its core (null when the object is
// not a heightfield shape or the descriptor is of another kind); and the object destroyed (false, nothing
// done, for a shape of another kind).
ShapeObject* constructHeightfieldShape();
PhysicsShape* initialiseHeightfieldShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                         ShapeCoreInterface* core, ShapeOwnerActor* owner);
bool releaseHeightfieldShape(PhysicsShape* shape);

} // namespace vireo::physicssdk
