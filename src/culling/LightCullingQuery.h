#pragma once
// LightCullingQuery: what a directional light's shadow-caster selection needs, built once per light and
// camera. It holds the culling volume (the camera frustum swept along the light direction), a 128 x 128 map
// of 16-bit light depths fitted around every visible receiver (the farthest receiver depth per texel), and
// the bits of the objects the camera's own query found visible. collectShadowCasterObjects and
// collectShadowCasterBoxes then keep the data objects and extra boxes that can throw a shadow onto
// something the camera sees. The record is one self-contained 40960-byte block, read by any number of
// threads once built.
//
// A record whose build did not succeed (no data, no camera result, no usable far plane) is marked so;
// the selections then keep every candidate, never dropping a caster on defaults.

#include "culling/QueryContext.h"
#include "culling/VisibilityData.h"

#include <cstdint>

namespace vireo {

struct VisibilityResultSet;
struct DepthTarget;

inline constexpr size_t kLightCullingQueryBytes = 40960;
inline constexpr int32_t kLightVolumeSlots = 32;
inline constexpr int32_t kReceiverMapSize = 128;
// Light depth 1.0 in the receiver map.
inline constexpr float kLightDepthScale = 65535.0f;
// Objects per part are rounded up to this.
inline constexpr int32_t kShadowPartRounding = 4;
// Below this length the camera's forward direction counts as parallel to the light.
inline constexpr float kLightFrameThreshold = 1e-4f;

// Build results.
inline constexpr int32_t kLightQueryBuilt = 0;
inline constexpr int32_t kLightQueryNotBuilt = -1;

struct PlaneRecord {
    float plane[4];
    uint32_t mask[4];

    bool boxNotBehind(const float* boxMin, const float* boxMax) const;
};

struct LightCullingQuery {
    float lightViewProjection[16];
    float secondMatrix[16];
    float rasterConstants[3][4];
    uint16_t receiverDepth[kReceiverMapSize * kReceiverMapSize];
    float lightRows[3][4];
    uint32_t laneMasks[2][4];
    uint32_t farMask[4];
    float farPlane[4];
    PlaneRecord volume[kLightVolumeSlots];
    int32_t volumeCount;
    int32_t carried[3];
    // kLightQueryBuilt once the build succeeded; otherwise the build's status (3, 6, 7) or
    // kLightQueryNotBuilt.
    int32_t buildStatus;
    ScratchArena allocator;
    int32_t ids[2];
    uint32_t* visibleBits;

    static LightCullingQuery* construct(void* buffer);
    int32_t build(const VisibilityData* data, const void* cameraResult, const float* lightDirection,
                  const float* receiverBoxes, int32_t receiverCount, const void* receiverList,
                  const float* shadowDistance);
    bool boxInsideVolume(const float* boxMin, const float* boxMax) const;
    void lightSpaceBounds(float* low, float* high, const float* boxMin, const float* boxMax) const;
    // The receiver test: some visible receiver lies behind the box as seen from the light.
    bool receiverBehind(const float* boxMin, const float* boxMax) const;
};
static_assert(sizeof(LightCullingQuery) + 64 <= kLightCullingQueryBytes,
              "the record leaves room for its bits");

LightCullingQuery* lightCullingQueryAt(const void* handle);

// Builds the record in the buffer (40960 bytes from its address rounded up to 16) and returns the buffer
// as passed; the build's result is in the record's buildStatus (and in *status when given).
void* buildVisibilityQuery(void* buffer, const VisibilityData* data, const void* cameraResult,
                           const float* lightDirection, const float* receiverBoxes, int32_t receiverCount,
                           const void* receiverList, const float* shadowDistance, int32_t* status = nullptr);

// Data objects of part `part` of `partCount` that can cast into view, written to the list (entries past its
// capacity are counted, not written; the result is then kQueryErrorOutOfSpace): 0, 2, 3 or 6.
int32_t collectShadowCasterObjects(void* runtime, const void* lightQuery, void* list, int32_t part,
                                   int32_t partCount);
// The indices of the boxes (24 bytes each) that can cast into view: 0, or 3 for a list shorter than the
// boxes (left unchanged).
int32_t collectShadowCasterBoxes(void* runtime, const void* lightQuery, void* list, const float* boxes,
                                 int32_t boxCount);

// ---- the light frame and the receiver map ----

void buildLightFrame(float* destination, const float* cameraViewProjection, const float* lightAxis);
void reduceCameraDepthTiles(const DepthTarget& camera, float* tiles);
void rasterizeCameraReceivers(LightCullingQuery& query, const float* inverseViewProjection,
                              const float* lightViewProjection, const DepthTarget& camera);
void rasterizeReceiverBox(LightCullingQuery& query, const float* boxMin, const float* boxMax);
void projectBoxBounds(const float (*rows)[4], const float* boxMin, const float* boxMax, float* low,
                      float* high);
// x0, y0, x1, y1, z0, z1; false for a rectangle that starts at or past the map's end or is empty.
bool receiverRectFromBounds(const float* low, const float* high, int32_t* rect);
bool mergeReceiverRect(LightCullingQuery& query, const float* low, const float* high);

} // namespace vireo
