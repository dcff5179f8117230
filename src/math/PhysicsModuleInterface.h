#pragma once
// The interface object that the 3D physics module publishes through the physics slot
// (ModuleInterfaceSlots.h) while it runs. The contract lives here, with the slot, so that code below the
// physics module (the particles' gravity, the terrain's heightfield) can reach the module without
// depending on it.

#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// The physics engine's heightfield object; opaque outside the physics module.
class PhysicsHeightfield;

// A heightfield handed to the physics engine: rowCount x columnCount samples of sampleStride bytes, the
// second index fastest. Each sample is the 16-bit height in bits 0-15, the material index in bits 16-22
// and again in 24-30, and bit 23 set. The caller owns the samples and frees them after the call.
struct PhysicsHeightfieldDescription {
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    int32_t format = 1;
    int32_t sampleStride = 4;
    uint32_t* samples = nullptr;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    // The thickness below the surface that still counts as inside, in the physics engine's units.
    float thickness = 0.0f;
    int32_t reserved2 = 0;
};

class PhysicsModuleInterface {
public:
    virtual ~PhysicsModuleInterface() = default;
    // The world gravity acceleration, in world space.
    virtual Vector3 getGravity() const = 0;

    // Heightfields: made from a description (null when the module cannot), reloaded whole, rewritten by
    // block (firstRow, firstColumn, rows x columns samples, rowStrideBytes apart) and released. A module
    // without heightfields keeps these defaults: none is made.
    virtual PhysicsHeightfield* createHeightfield(const PhysicsHeightfieldDescription& description) {
        (void)description;
        return nullptr;
    }
    virtual void reloadHeightfield(PhysicsHeightfield* heightfield,
                                   const PhysicsHeightfieldDescription& description) {
        (void)heightfield;
        (void)description;
    }
    virtual void writeHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow, int32_t firstColumn,
                                       int32_t rows, int32_t columns, int32_t rowStrideBytes,
                                       const uint32_t* samples) {
        (void)heightfield;
        (void)firstRow;
        (void)firstColumn;
        (void)rows;
        (void)columns;
        (void)rowStrideBytes;
        (void)samples;
    }
    virtual void releaseHeightfield(PhysicsHeightfield* heightfield) { (void)heightfield; }
    // The 32-bit index field of the physics material of that instance id; 0 for none.
    virtual int32_t getPhysicsMaterialIndex(int32_t materialInstanceId) const {
        (void)materialInstanceId;
        return 0;
    }
};

} // namespace vireo
