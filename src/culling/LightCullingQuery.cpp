/*
 * Builds, in one caller-supplied buffer, the data for choosing shadow casters for one light and
 * camera, then runs that selection over data objects or loose boxes. A build goes from the
 * camera's planes to a swept volume, then to an orthographic light projection fitted around the
 * receivers, and last to a depth map filled from the camera's depth tiles and the listed receiver
 * boxes. The selections only read the record: they check its build status first, then test
 * candidates against the volume and the map. The map is filled and read with the same light
 * matrix, so the matrix must be stored before anything is merged or tested.
 */
#include "culling/LightCullingQuery.h"

#include "culling/QueryView.h"
#include "culling/VisibilityLayout.h"
#include "culling/VisibilityMath.h"
#include "culling/VisibilityRuntime.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

void lightIdentity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

float lightDot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The masks record which components are positive, so that a box test can pick the box corner
// farthest along the plane normal without looking at the signs again.
PlaneRecord lightPlaneRecord(const float* plane) {
    PlaneRecord record;
    for (int i = 0; i < 4; ++i) {
        record.plane[i] = plane[i];
        record.mask[i] = plane[i] > 0.0f ? 0xFFFFFFFFu : 0u;
    }
    return record;
}

// Gives the largest plane value over the whole box by taking boxMax where the normal component is
// positive and boxMin elsewhere. A negative result therefore means that every corner is behind the
// plane. For plane (1, 0, -1, -2) and the box (0,0,0)..(3,1,1) the sum is -2 + 3 + 0 - 0 = 1, so
// part of the box is in front.
float lightPositiveVertexValue(const PlaneRecord& record, const float* boxMin, const float* boxMax) {
    float value = record.plane[3];
    for (int a = 0; a < 3; ++a) {
        value += record.plane[a] * (record.mask[a] != 0 ? boxMax[a] : boxMin[a]);
    }
    return value;
}

// Takes a point after the perspective divide (x and y in -1..1, z 0 on the near plane) and needs
// its own divide by h[3] to get back to world space.
void lightUnproject(const float* inverse, float x, float y, float z, float* out) {
    const float p[3] = {x, y, z};
    float h[4];
    transformPoint4(inverse, p, h);
    out[0] = h[0] / h[3];
    out[1] = h[1] / h[3];
    out[2] = h[2] / h[3];
}

// Both limits are compared as floats before the cast, because converting a float that does not fit
// an int32_t is undefined. The negated first test also sends NaN to low. With a low limit of 0 the
// truncation equals rounding down: 5.9 gives 5 and -0.5 gives 0.
int32_t lightClampTruncate(float v, int32_t low, int32_t high) {
    if (!(v > static_cast<float>(low))) {
        return low;
    }
    if (v >= static_cast<float>(high)) {
        return high;
    }
    return static_cast<int32_t>(v);
}

// The union of the visible objects' stored boxes and the listed receiver boxes; false when empty.
bool lightUnionReceivers(const VisibilityData& data, const ResultList* visible, const float* receiverBoxes,
                         int32_t receiverCount, const ResultList* receivers, float* box) {
    // Starts from an inverted box, so the first box grown into it replaces every bound.
    for (int a = 0; a < 3; ++a) {
        box[a] = kEmptyBoxBound;
        box[3 + a] = -kEmptyBoxBound;
    }
    const int32_t visibleCount = visible != nullptr ? visible->writtenCount() : 0;
    const int32_t receiverTotal =
        receivers != nullptr && receivers->data != nullptr ? receivers->writtenCount() : 0;
    if (visibleCount == 0 && receiverTotal == 0) {
        return false;
    }
    auto grow = [box](const float* low, const float* high) {
        for (int a = 0; a < 3; ++a) {
            box[a] = low[a] < box[a] ? low[a] : box[a];
            box[3 + a] = high[a] > box[3 + a] ? high[a] : box[3 + a];
        }
    };
    const uint8_t* bounds = static_cast<const uint8_t*>(data.section(kVisibilityHeaderObjectBoxes));
    if (bounds != nullptr) {
        for (int32_t i = 0; i < visibleCount; ++i) {
            const int32_t object = visible->data[i];
            // Indices outside the data are skipped, since the list's numbers are used directly as
            // offsets into the stored boxes.
            if (object < 0 || static_cast<uint32_t>(object) >= data.objectCount()) {
                continue;
            }
            float b[6];
            std::memcpy(b, bounds + static_cast<uint32_t>(object) * kObjectBoxBytes, sizeof(b));
            grow(b, b + 3);
        }
    }
    if (receiverBoxes != nullptr) {
        for (int32_t i = 0; i < receiverTotal; ++i) {
            const int32_t index = receivers->data[i];
            // The list names boxes of the caller's array: one outside it is not read.
            if (index < 0 || index >= receiverCount) {
                continue;
            }
            grow(receiverBoxes + index * 6, receiverBoxes + index * 6 + 3);
        }
    }
    // If every listed entry was skipped, the box is still inverted and this reports it as empty,
    // even though the counts above were not zero.
    return box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
}

} // namespace

// A box that touches the plane (value 0) counts as not behind, and so does a NaN value, because
// the comparison is negated. In doubt the box is kept.
bool PlaneRecord::boxNotBehind(const float* boxMin, const float* boxMax) const {
    return !(lightPositiveVertexValue(*this, boxMin, boxMax) < 0.0f);
}

// Applies the same 16-byte rounding that construct uses, so the unaligned buffer pointer the
// caller holds leads to the same record.
LightCullingQuery* lightCullingQueryAt(const void* handle) {
    return visibilityAlignHandle<LightCullingQuery>(handle, 16);
}

// Leaves the record in a state that is valid but marked as not built. The cleared receiver map
// matters: merging only ever raises texels, so they must start at 0.
LightCullingQuery* LightCullingQuery::construct(void* buffer) {
    LightCullingQuery* q = lightCullingQueryAt(buffer);
    std::memset(q, 0, sizeof(*q));
    lightIdentity(q->lightViewProjection);
    lightIdentity(q->secondMatrix);
    for (int i = 0; i < 4; ++i) {
        q->rasterConstants[0][i] = 64.0f;
        q->rasterConstants[1][i] = static_cast<float>(kReceiverMapSize);
        q->rasterConstants[2][i] = kLightDepthScale;
    }
    q->buildStatus = kLightQueryNotBuilt;
    // The rest of the 40960-byte block behind the record becomes the arena from which the
    // visible-object bits are taken, so the bits live and die with the buffer.
    uint8_t* begin = visibilityAlignHandle<uint8_t>(reinterpret_cast<uint8_t*>(q) + sizeof(*q), 16);
    q->allocator = {nullptr, begin, reinterpret_cast<uint8_t*>(q) + kLightCullingQueryBytes, begin,
                    static_cast<size_t>(reinterpret_cast<uint8_t*>(q) + kLightCullingQueryBytes - begin)};
    q->ids[0] = q->ids[1] = 1;
    q->visibleBits = nullptr;
    return q;
}

// Expects a freshly constructed record, because it merges into the receiver map without clearing
// it. The returned status is not stored here; buildVisibilityQuery does that, and a direct caller
// must do the same or the selections treat the record as not built.
int32_t LightCullingQuery::build(const VisibilityData* data, const void* cameraResult,
                                 const float* lightDirection, const float* receiverBoxes,
                                 int32_t receiverCount, const void* receiverList,
                                 const float* shadowDistance) {
    if (data == nullptr) {
        return kQueryErrorNoData;
    }
    const VisibilityResultSet* result = cameraResult != nullptr ? resultSetAt(cameraResult) : nullptr;
    if (result == nullptr || result->depthTarget == nullptr) {
        return kQueryErrorZoneWithoutCells;
    }
    // Normalized because the sweep direction below also serves as the z axis of the light frame,
    // which has to be of unit length. The caller must pass a direction that is not zero.
    float d[3] = {lightDirection[0], lightDirection[1], lightDirection[2]};
    const float length = std::sqrt(lightDot3(d, d));
    for (float& c : d) {
        c /= length;
    }
    const float distance = shadowDistance != nullptr ? *shadowDistance : kEmptyBoxBound;
    const DepthTarget& state = *depthTargetAt(result->depthTarget);
    const float* vp = state.view.clipMatrix;
    float inverse[16];
    invertMatrixCofactor(inverse, vp);
    const float* eye = state.view.cameraPosition;
    float planes[6][4];
    const bool farValid = frustumPlanesFromMatrix(vp, planes);
    // A shadow distance moves the far plane to that distance from the eye and keeps its normal,
    // which points back towards the camera. With the eye at the origin, normal (0, 0, -1) and
    // distance 50, p is (0, 0, 50) and the offset becomes 50; a point at z = 60 then gives -10 and
    // is behind. Only without a shadow distance does an unusable far plane end the build.
    if (shadowDistance != nullptr) {
        const float* n = planes[5];
        const float p[3] = {eye[0] - distance * n[0], eye[1] - distance * n[1], eye[2] - distance * n[2]};
        planes[5][3] = -lightDot3(n, p);
    } else if (!farValid) {
        return kQueryErrorBadArgument;
    }
    const float sweep[3] = {-d[0], -d[1], -d[2]};
    float volumePlanes[kLightVolumeMostPlanes][4];
    // Built from the planes after the far plane was moved, so a shadow distance limits the swept
    // volume too.
    volumeCount = buildLightCullingVolume(vp, sweep, planes, volumePlanes);
    for (int32_t i = 0; i < volumeCount; ++i) {
        volume[i] = lightPlaneRecord(volumePlanes[i]);
    }
    const ResultList* visible = result->visibleList != nullptr ? resultListAt(result->visibleList) : nullptr;
    const ResultList* receivers = receiverList != nullptr ? resultListAt(receiverList) : nullptr;
    float receiversBox[6];
    if (!lightUnionReceivers(*data, visible, receiverBoxes, receiverCount, receivers, receiversBox)) {
        // Having no receivers is not an error. The volume is already set, while the map and
        // lightRows stay zero, so receiverBehind projects every box to texel (64, 64) at depth 0
        // and accepts it. The volume test alone then decides.
        return kQueryOk;
    }
    float light[16], lightBox[6], projection[16], lightVP[16];
    // The receivers' bounds are taken in the rotated light frame and not in world space, so that
    // the orthographic projection fits them along the light's own axes. The combined matrix
    // applies the frame first and the projection second.
    buildLightFrame(light, vp, sweep);
    transformBoxBounds(lightBox, light, receiversBox);
    makeOrthoProjectionForBox(projection, lightBox, lightBox + 3);
    multiplyMatrixInto(lightVP, light, projection);
    // Has to come before the receiver boxes below: it stores the light matrix that
    // rasterizeReceiverBox reads back from the query.
    rasterizeCameraReceivers(*this, inverse, lightVP, state);
    if (receiverBoxes != nullptr && receivers != nullptr && receivers->data != nullptr) {
        for (int32_t i = 0; i < receivers->writtenCount(); ++i) {
            const int32_t index = receivers->data[i];
            if (index >= 0 && index < receiverCount) {
                rasterizeReceiverBox(*this, receiverBoxes + index * 6, receiverBoxes + index * 6 + 3);
            }
        }
    }
    // Kept apart from the volume because objects the camera already sees are tested against this
    // plane alone.
    const PlaneRecord far = lightPlaneRecord(planes[5]);
    std::memcpy(farMask, far.mask, sizeof(farMask));
    std::memcpy(farPlane, far.plane, sizeof(farPlane));
    if (visible != nullptr) {
        const uint32_t words = visibilityBitsetWords(data->objectCount());
        visibleBits = static_cast<uint32_t*>(allocateAligned16(allocator, size_t{words} * 4u));
        // When the arena cannot supply the bits, the pointer stays null and visible objects go
        // through the volume and map tests like all the others.
        if (visibleBits != nullptr) {
            std::memset(visibleBits, 0, size_t{words} * 4u);
            for (int32_t i = 0; i < visible->writtenCount(); ++i) {
                const int32_t object = visible->data[i];
                if (object >= 0 && static_cast<uint32_t>(object) < data->objectCount()) {
                    // One bit per object, 32 to a word: object 37 sets bit 5 of word 1. An object
                    // listed twice just sets the same bit again.
                    visibleBits[object >> 5] |= 1u << (object & 31);
                }
            }
        }
    }
    return kQueryOk;
}

void* buildVisibilityQuery(void* buffer, const VisibilityData* data, const void* cameraResult,
                           const float* lightDirection, const float* receiverBoxes, int32_t receiverCount,
                           const void* receiverList, const float* shadowDistance, int32_t* status) {
    if (buffer == nullptr) {
        if (status != nullptr) {
            *status = kQueryErrorBadArgument;
        }
        return nullptr;
    }
    const QueryExceptionMaskScope masks;
    LightCullingQuery* query = LightCullingQuery::construct(buffer);
    const int32_t result = query->build(data, cameraResult, lightDirection, receiverBoxes, receiverCount,
                                        receiverList, shadowDistance);
    // A build can stop with the record partly filled, so its status is kept inside the record,
    // where the selections look before using any other field.
    query->buildStatus = result;
    if (status != nullptr) {
        *status = result;
    }
    return buffer;
}

// ---- the receiver test ----

bool LightCullingQuery::boxInsideVolume(const float* boxMin, const float* boxMax) const {
    // Rejects a box only when it lies wholly behind a single plane. A box outside near an edge or
    // corner of the volume may still pass, which keeps an extra caster but loses none. With no
    // planes every box passes.
    for (int32_t i = 0; i < volumeCount; ++i) {
        if (lightPositiveVertexValue(volume[i], boxMin, boxMax) < 0.0f) {
            return false;
        }
    }
    return true;
}

// Bounds the transformed box without visiting its eight corners: for each row, the smaller product
// of each axis goes into the low sum and the larger into the high sum. Row (2, -1, 0, 3) with the
// box (0,1,0)..(1,4,0) gives 3 + 0 - 4 = -1 and 3 + 2 - 1 = 4. There is no divide by w, which is
// right only because the light projection is orthographic.
void LightCullingQuery::lightSpaceBounds(float* low, float* high, const float* boxMin,
                                         const float* boxMax) const {
    float smallest[3], largest[3];
    for (int r = 0; r < 3; ++r) {
        float s = lightRows[r][3], l = lightRows[r][3];
        for (int a = 0; a < 3; ++a) {
            const float u = lightRows[r][a] * boxMin[a], v = lightRows[r][a] * boxMax[a];
            s += u < v ? u : v;
            l += u < v ? v : u;
        }
        smallest[r] = s;
        largest[r] = l;
    }
    // Both outputs must have room for four floats, as the z bound is written twice.
    low[0] = smallest[0], low[1] = smallest[1], low[2] = low[3] = smallest[2];
    high[0] = largest[0], high[1] = largest[1], high[2] = high[3] = largest[2];
}

// Covers every texel the box touches, with the end exclusive: x from -0.5 to 0.25 gives 32 and 81,
// so columns 32 to 80 are read. A box wholly beside the map clamps to an empty range and returns
// false, as no receiver can be there.
bool LightCullingQuery::receiverBehind(const float* boxMin, const float* boxMax) const {
    float low[4], high[4];
    lightSpaceBounds(low, high, boxMin, boxMax);
    const float s = rasterConstants[0][0];
    const int32_t x0 = lightClampTruncate(s * low[0] + s, 0, kReceiverMapSize);
    const int32_t y0 = lightClampTruncate(s * low[1] + s, 0, kReceiverMapSize);
    const int32_t x1 = lightClampTruncate(s * high[0] + s + 1.0f, 0, kReceiverMapSize);
    const int32_t y1 = lightClampTruncate(s * high[1] + s + 1.0f, 0, kReceiverMapSize);
    // Uses the box's smallest depth, its side nearest the light, against the farthest receiver
    // depth in each texel. Both are scaled and truncated alike, so rounding cannot put a receiver
    // in front of a caster it was behind.
    const int32_t depth =
        lightClampTruncate(low[2] * kLightDepthScale, 0, static_cast<int32_t>(kLightDepthScale));
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            // Equality counts as behind. A box whose depth clamps to 0 therefore passes on any
            // texel in its range, even one that no receiver was merged into.
            if (receiverDepth[y * kReceiverMapSize + x] >= depth) {
                return true;
            }
        }
    }
    return false;
}

int32_t collectShadowCasterObjects(void* runtimeHandle, const void* lightQuery, void* listHandle,
                                   int32_t part, int32_t partCount) {
    QueryContext ctx;
    ctx.open(runtimeHandle, 0);
    const VisibilityData* data = ctx.runtime->data;
    if (data == nullptr) {
        ctx.close();
        return kQueryErrorNoData;
    }
    // This also rules out a partCount of zero or less, which the division below relies on.
    if (part < 0 || part >= partCount) {
        ctx.close();
        return kQueryErrorBadArgument;
    }
    const LightCullingQuery& q = *lightCullingQueryAt(lightQuery);
    ResultList& list = *resultListAt(listHandle);
    const int64_t n = data->objectCount();
    // Rounds the share up, then up again to a multiple of four, and caps it at the object count.
    // Ten objects in three parts give 4 per part: 0..3, 4..7 and 8..9. Ten objects in four parts
    // also give 4, so the last part would start at 12 and has nothing to do. Parts never overlap,
    // and together they cover every object.
    int64_t c = (n + partCount - 1) / partCount;
    c = (c + kShadowPartRounding - 1) / kShadowPartRounding * kShadowPartRounding;
    c = c > n ? n : c;
    const int64_t first = part * c;
    const uint8_t* bounds = static_cast<const uint8_t*>(data->section(kVisibilityHeaderObjectBoxes));
    if (first >= n || bounds == nullptr) {
        ctx.close();
        return kQueryOk;
    }
    const int64_t end = first + c < n ? first + c : n;
    const int32_t rangeId = ctx.takeId();
    list.count = 0;
    const bool built = q.buildStatus == kLightQueryBuilt;
    for (int64_t k = first; k < end; ++k) {
        float box[6];
        std::memcpy(box, bounds + k * kObjectBoxBytes, sizeof(box));
        bool caster;
        if (!built) {
            caster = true;
        } else if (q.visibleBits != nullptr && (q.visibleBits[k >> 5] & (1u << (k & 31))) != 0) {
            // A visible object skips the volume and the map, since it is on screen itself; it is
            // dropped only if it lies wholly beyond the far plane or the shadow distance.
            PlaneRecord far;
            std::memcpy(far.plane, q.farPlane, sizeof(far.plane));
            std::memcpy(far.mask, q.farMask, sizeof(far.mask));
            caster = far.boxNotBehind(box, box + 3);
        } else {
            // The volume goes first because it costs a few plane sums, while the map test may scan
            // many texels. An object has to pass both.
            caster = q.boxInsideVolume(box, box + 3) && q.receiverBehind(box, box + 3);
        }
        if (caster) {
            list.append(static_cast<int32_t>(k));
        }
    }
    ctx.nextId = rangeId;
    ctx.close();
    return list.count > list.capacity ? kQueryErrorOutOfSpace : kQueryOk;
}

int32_t collectShadowCasterBoxes(void* runtime, const void* lightQuery, void* listHandle, const float* boxes,
                                 int32_t boxCount) {
    (void)runtime;
    if (boxes == nullptr || boxCount <= 0) {
        return kQueryOk;
    }
    ResultList& list = *resultListAt(listHandle);
    // Requires room for the worst case, in which every box is kept, so the loop can write to the
    // list without checking bounds.
    if (list.capacity < boxCount) {
        return kQueryErrorBadArgument;
    }
    const QueryExceptionMaskScope masks;
    const LightCullingQuery& q = *lightCullingQueryAt(lightQuery);
    const bool built = q.buildStatus == kLightQueryBuilt;
    int32_t written = 0;
    for (int32_t j = 0; j < boxCount; ++j) {
        const float* box = boxes + j * 6;
        // Loose boxes have no visible bit, so each one takes the full volume and map test. The
        // index j stored in the list refers to the caller's array.
        if (!built || (q.boxInsideVolume(box, box + 3) && q.receiverBehind(box, box + 3))) {
            list.data[written++] = j;
        }
    }
    list.count = written;
    return kQueryOk;
}

// ---- the light frame and the receiver map ----

void buildLightFrame(float* destination, const float* cameraViewProjection, const float* lightAxis) {
    // The frame's z axis is the light axis, and its x axis is the camera's forward direction
    // flattened onto the plane across the light. The flattening adds up the parts of f along the
    // two basis axes perpendicular to the light. For light axis (0, 0, 1) and forward (0.6, 0,
    // 0.8) this leaves (0.6, 0, 0), so x becomes (1, 0, 0) and y becomes (0, 1, 0).
    float f[3];
    viewDirectionFromMatrix(cameraViewProjection, f);
    float basis[16];
    basisFromDirection(basis, lightAxis);
    const float c0[3] = {basis[0], basis[4], basis[8]};
    const float c1[3] = {basis[1], basis[5], basis[9]};
    const float d0 = lightDot3(f, c0), d1 = lightDot3(f, c1);
    float p[3] = {d1 * c1[0] + d0 * c0[0], d1 * c1[1] + d0 * c0[1], d1 * c1[2] + d0 * c0[2]};
    const float length = std::sqrt(lightDot3(p, p));
    // When the camera looks almost straight along the light, the flattened vector is too short to
    // normalize with any meaning, so the arbitrary basis around the light axis is used instead.
    if (length > kLightFrameThreshold) {
        const float x[3] = {p[0] / length, p[1] / length, p[2] / length};
        float y[3] = {lightAxis[1] * x[2] - lightAxis[2] * x[1], lightAxis[2] * x[0] - lightAxis[0] * x[2],
                      lightAxis[0] * x[1] - lightAxis[1] * x[0]};
        const float yl = std::sqrt(lightDot3(y, y));
        for (float& c : y) {
            c /= yl;
        }
        std::memset(destination, 0, 16 * sizeof(float));
        for (int r = 0; r < 3; ++r) {
            destination[r * 4] = x[r];
            destination[r * 4 + 1] = y[r];
            destination[r * 4 + 2] = lightAxis[r];
        }
        destination[15] = 1.0f;
    } else {
        std::memcpy(destination, basis, sizeof(basis));
    }
    // Both branches leave the axes in columns; the transpose turns them into rows, the layout in
    // which the projection code takes its dot products.
    transposeMatrixInPlace(destination);
}

// Shrinks the 128 x 128 camera depth to 16 x 16 tiles, each holding the farthest depth among its 8
// x 8 pixels. A tile of 0 means that no pixel counted.
void reduceCameraDepthTiles(const DepthTarget& camera, float* tiles) {
    for (int32_t r = 0; r < 16; ++r) {
        for (int32_t c = 0; c < 16; ++c) {
            float largest = 0.0f;
            for (int32_t y = r * 8; y < r * 8 + 8; ++y) {
                for (int32_t x = c * 8; x < c * 8 + 8; ++x) {
                    const float v = camera.depth[depthGridIndex(x, y)];
                    // A depth of exactly 1.0 is left out; a single such pixel would otherwise
                    // stretch the tile's receiver space all the way to the far plane.
                    if (v != 1.0f && v > largest) {
                        largest = v;
                    }
                }
            }
            tiles[r * 16 + c] = largest;
        }
    }
}

// Treats all space between the near plane and each tile's farthest depth as possible receivers,
// and merges its light-space bounds into the map. Nothing inside that space is resolved further,
// so the map may claim too much receiver depth but not too little for the tile.
void rasterizeCameraReceivers(LightCullingQuery& query, const float* inverse, const float* lightVP,
                              const DepthTarget& camera) {
    std::memcpy(query.lightViewProjection, lightVP, sizeof(query.lightViewProjection));
    const float(*rows)[4] = reinterpret_cast<const float(*)[4]>(lightVP);
    if (camera.depth != nullptr) {
        float tiles[256];
        reduceCameraDepthTiles(camera, tiles);
        float p0[3], px[3], py[3];
        lightUnproject(inverse, -1.0f, -1.0f, 0.0f, p0);
        lightUnproject(inverse, 1.0f, -1.0f, 0.0f, px);
        lightUnproject(inverse, -1.0f, 1.0f, 0.0f, py);
        float sx[3], sy[3];
        // The near plane is flat in world space, so equal steps between three unprojected corners
        // reach every tile corner without unprojecting each one.
        for (int a = 0; a < 3; ++a) {
            sx[a] = (px[a] - p0[a]) / 16.0f;
            sy[a] = (py[a] - p0[a]) / 16.0f;
        }
        for (int32_t r = 0; r < 16; ++r) {
            for (int32_t c = 0; c < 16; ++c) {
                const float z = tiles[r * 16 + c];
                if (z == 0.0f) {
                    continue;
                }
                float nearCorner[4][3], farCorner[4][3];
                for (int a = 0; a < 3; ++a) {
                    const float p = p0[a] + static_cast<float>(c) * sx[a] + static_cast<float>(r) * sy[a];
                    nearCorner[0][a] = p;
                    nearCorner[1][a] = p + sy[a];
                    nearCorner[2][a] = p + sx[a] + sy[a];
                    nearCorner[3][a] = p + sx[a];
                }
                // The far corners are unprojected one by one at the tile's own depth. Tile column
                // 3 gives cx = 3.5 * 0.125 - 1 = -0.5625, so its sides are at -0.625 and -0.5,
                // matching the near corners. Both sets list their corners in the same order,
                // because corner k of one is joined to corner k of the other.
                const float cx = (static_cast<float>(c) + 0.5f) * 0.125f - 1.0f;
                const float cy = (static_cast<float>(r) + 0.5f) * 0.125f - 1.0f;
                const float h = 0.0625f;
                lightUnproject(inverse, cx - h, cy - h, z, farCorner[0]);
                lightUnproject(inverse, cx - h, cy + h, z, farCorner[1]);
                lightUnproject(inverse, cx + h, cy + h, z, farCorner[2]);
                lightUnproject(inverse, cx + h, cy - h, z, farCorner[3]);
                // Cuts the tile's volume into four slices from near to far and bounds each on its
                // own. One box around the whole volume would give its greatest depth to every
                // texel beneath it; the slices keep nearer parts at their smaller depth.
                for (int s = 0; s < 4; ++s) {
                    float low[3] = {kEmptyBoxBound, kEmptyBoxBound, kEmptyBoxBound};
                    float high[3] = {-kEmptyBoxBound, -kEmptyBoxBound, -kEmptyBoxBound};
                    for (int k = 0; k < 4; ++k) {
                        for (int end = 0; end < 2; ++end) {
                            const float t = static_cast<float>(s + end) / 4.0f;
                            float point[3];
                            for (int a = 0; a < 3; ++a) {
                                point[a] = nearCorner[k][a] + t * (farCorner[k][a] - nearCorner[k][a]);
                            }
                            for (int i = 0; i < 3; ++i) {
                                const float v = rows[i][0] * point[0] + rows[i][1] * point[1] +
                                                rows[i][2] * point[2] + rows[i][3];
                                low[i] = v < low[i] ? v : low[i];
                                high[i] = v > high[i] ? v : high[i];
                            }
                        }
                    }
                    mergeReceiverRect(query, low, high);
                }
            }
        }
    }
    // Set even when there is no camera depth, because receiver boxes may still fill the map and
    // the box tests need these rows to read it.
    std::memcpy(query.lightRows, lightVP, sizeof(query.lightRows));
    for (int i = 0; i < 4; ++i) {
        query.laneMasks[0][i] = i == 0 ? 0u : 0xFFFFFFFFu;
        query.laneMasks[1][i] = i < 2 ? 0u : 0xFFFFFFFFu;
    }
}

// Uses the same smallest and largest sums as lightSpaceBounds, but with rows given by the caller
// and three values per bound.
void projectBoxBounds(const float (*rows)[4], const float* boxMin, const float* boxMax, float* low,
                      float* high) {
    for (int i = 0; i < 3; ++i) {
        float s = rows[i][3], l = rows[i][3];
        for (int k = 0; k < 3; ++k) {
            const float u = rows[i][k] * boxMin[k], v = rows[i][k] * boxMax[k];
            s += u < v ? u : v;
            l += u < v ? v : u;
        }
        low[i] = s;
        high[i] = l;
    }
}

// The whole box goes in as one rectangle at its farthest depth, which overstates a slanted box but
// never misses part of it.
void rasterizeReceiverBox(LightCullingQuery& query, const float* boxMin, const float* boxMax) {
    float low[3], high[3];
    projectBoxBounds(reinterpret_cast<const float(*)[4]>(query.lightViewProjection), boxMin, boxMax, low,
                     high);
    mergeReceiverRect(query, low, high);
}

// Maps -1..1 to texels 0..128 and depth 0..1 to 0..65535. The end is the last touched texel plus
// one: x from -0.5 to 0.25 gives 32 and 81, the same columns receiverBehind would read for those
// bounds.
bool receiverRectFromBounds(const float* low, const float* high, int32_t* rect) {
    rect[0] = lightClampTruncate((low[0] + 1.0f) * 64.0f, 0, kReceiverMapSize);
    rect[1] = lightClampTruncate((low[1] + 1.0f) * 64.0f, 0, kReceiverMapSize);
    rect[2] = lightClampTruncate(1.0f + std::trunc((high[0] + 1.0f) * 64.0f), 0, kReceiverMapSize);
    rect[3] = lightClampTruncate(1.0f + std::trunc((high[1] + 1.0f) * 64.0f), 0, kReceiverMapSize);
    rect[4] = lightClampTruncate(low[2] * kLightDepthScale, 0, 65535);
    rect[5] = lightClampTruncate(high[2] * kLightDepthScale, 0, 65535);
    // Clamping leaves a rectangle off the low side with start and end both 0, and one off the high
    // side with its start at 128, so these comparisons catch both cases.
    return !(rect[0] == rect[2] || rect[0] == kReceiverMapSize || rect[1] == rect[3] ||
             rect[1] == kReceiverMapSize);
}

bool mergeReceiverRect(LightCullingQuery& query, const float* low, const float* high) {
    int32_t rect[6];
    if (!receiverRectFromBounds(low, high, rect)) {
        return false;
    }
    // The depth was clamped to 65535, so it fits 16 bits without wrapping.
    const uint16_t depth = static_cast<uint16_t>(rect[5]);
    for (int32_t y = rect[1]; y < rect[3]; ++y) {
        for (int32_t x = rect[0]; x < rect[2]; ++x) {
            uint16_t& texel = query.receiverDepth[y * kReceiverMapSize + x];
            // Keeping the maximum makes the result independent of the order in which tiles and
            // boxes are merged.
            texel = depth > texel ? depth : texel;
        }
    }
    return true;
}

} // namespace vireo
