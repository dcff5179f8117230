#pragma once
// What the device front end needs of material and global shader properties to capture command lists
// whose values are not frozen: property references, and the look-ups that the shader code installs
// (the property sheets live above the device layer). Without an installed source every reference is
// taken as its literal value and every patch reads the fixed defaults.

#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

class PropertySheet;

// A value handed to the device as a property: the literal value, and the property it stands for (-1: the
// literal as it stands). A vector reference without a property of its own may name a float property per
// component (-1: that component's literal).
struct PropertyReference {
    ColorRGBA value = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t propertyId = -1;
    int32_t componentIds[4] = {-1, -1, -1, -1};
};

// How a property's value may change after a capture: fixed values need no patch; kinds 1 and 2 have a
// stable source address; kind 4 is looked up by its id at every call.
inline constexpr int32_t kPropertyKindFixed = 0;
inline constexpr int32_t kPropertyKindNeedsLookup = 4;
inline bool propertyKindNeedsPatch(int32_t kind) {
    return kind == 1 || kind == 2 || kind == 4;
}

// The fixed values of properties the global sheet does not have.
inline constexpr float kMissingPropertyFloat = 0.0f;
inline constexpr int32_t kMissingPropertyInteger = 0;

class CapturePropertySource {
public:
    virtual ~CapturePropertySource() = default;

    // A float or vector property of the sheet (or the global sheet behind it): its current value, the
    // address its value is read from later (null for kind 4) and its kind; false when there is none.
    virtual bool findFloat(const PropertySheet* sheet, int32_t id, float& value, const float*& source,
                           int32_t& kind) = 0;
    virtual bool findVector(const PropertySheet* sheet, int32_t id, ColorRGBA& value,
                            const ColorRGBA*& source, int32_t& kind) = 0;

    // The global sheet's current values by id; false when it has none (the caller takes the default).
    virtual bool globalFloat(int32_t id, float& out) = 0;
    virtual bool globalVector(int32_t id, ColorRGBA& out) = 0;
    // The matrix floats and their count, or null.
    virtual const float* globalMatrix(int32_t id, int32_t& floatCount) = 0;
    virtual bool globalInteger(int32_t id, int32_t& out) = 0;

    // A texture binding's 16-byte unit record for the word, and its 64-byte texture matrix for the matrix
    // property id, as the binding stands now.
    virtual void writeTextureRecord(const void* binding, uint32_t word, uint8_t out[16]) = 0;
    virtual void writeTextureMatrix(const void* binding, uint32_t matrixId, float out[16]) = 0;
};

// The process's source (null: none installed). The shader code installs it at start-up.
void setCapturePropertySource(CapturePropertySource* source);
CapturePropertySource* getCapturePropertySource();

} // namespace vireo
