/*
 * Decides how each light reaches one renderer and packs the result into a compact record: a header
 * with ambient and low-importance light as spherical harmonics, then pointers to the per-pixel and
 * vertex lights. buildForwardLightingData sorts the candidate lights by importance at the object's
 * centre, shares them out and cross-fades at the cuts so lights do not pop. The set-up functions
 * later turn a record into shader constants or device lights. Records share one word buffer and
 * are named by byte offset; they point into the active light list, which must therefore outlive
 * them unchanged in place.
 */
#include "render/lighting/ForwardLighting.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Renderer.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/SceneRenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace vireo {

namespace {

// Sorted entries of this many lights fit the stack (below 2000 bytes).
constexpr int32_t kForwardStackSortedLights = 240;

ForwardShaderConstants gForwardShaderConstants;

float forwardLengthSquared(const Vector3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The negated test also catches NaN; too short a vector gives zero instead of a division by almost
// nothing.
Vector3 forwardNormalizeSafe(const Vector3& v) {
    const float length = std::sqrt(forwardLengthSquared(v));
    if (!(length > 1e-5f)) {
        return {0.0f, 0.0f, 0.0f};
    }
    return v / length;
}

// A negative limit counts as 0, so the minimum taken with it cannot make a light count negative.
int32_t deviceLightLimit() {
    const int32_t limit = getGraphicsCaps().maxLights;
    return limit < 0 ? 0 : limit;
}

// The SH of a light that reaches the object with that weight.
void addLightToSh(const Light& light, float weight, const ForwardLightingObject& object, float* sh) {
    const Vector3 direction = light.type == kLightDirectional
                                  ? light.directionTowardsLight()
                                  : forwardNormalizeSafe(light.worldPosition - object.worldBounds.center);
    // Undoes the inverse scale so that the local extents are measured in world size: 0.5 gives a
    // scale of 2. An inverse of 0 falls back to 1.
    const float scale = object.inverseScale != 0.0f ? 1.0f / object.inverseScale : 1.0f;
    const ColorRGBA c =
        lightContributionAtBox(object.localBounds.extent, object.worldBounds.center, light, scale);
    // The same factor of 2 that setupBasePassLights puts on vertex light colours, so a light keeps
    // its strength when it moves between the two paths.
    const float f = 2.0f * weight;
    shAddLight(direction, {c.r * f, c.g * f, c.b * f, c.a * f}, sh);
}

// The lights of one renderer, in the order they are written: per-pixel, then vertex.
struct ForwardLightLists {
    const ActiveLight* pixel[64];
    int32_t pixelCount = 0;
    // One slot more than the limit, because crossFadeAtCuts shifts a full list by one before it
    // trims the count.
    const ActiveLight* vertex[kMaxForwardVertexLights + 1];
    int32_t vertexCount = 0;
};

// Smooths the change when lights swap ranks. The light at cut, the sorted position that used up
// the per-pixel budget, keeps a fade of f, and the remaining 1 - f is handed to the next cheaper
// path. A cut of -1 means the budget was not filled that way, and a cut of 0 has no stronger
// neighbour to measure against; both leave the fade at 1.
void crossFadeAtCuts(const SortedLight* sorted, int32_t count, const ActiveLightList& records, int32_t cut,
                     bool lightmapped, const ForwardLightingObject& object, ForwardLightingData& header,
                     ForwardLightLists& lists) {
    header.lastPixelLightFade = 1.0f;
    int32_t lastVertex = lists.pixelCount + lists.vertexCount - 1;
    float f = 1.0f;
    if (cut > 0 && interpolationFraction(cut, sorted, count, f)) {
        header.lastPixelLightFade = f;
        // Lightmapped objects take no vertex or SH lights, so they get the fade but no cheaper
        // copy.
        if (!lightmapped) {
            const ActiveLight& record = records.lights[static_cast<size_t>(sorted[cut].index)];
            // The vertex path works from light positions, so a directional light hands its
            // remainder to the SH instead.
            if (record.type == kLightDirectional) {
                addLightToSh(*record.light, 1.0f - f, object, header.sh);
            } else if (lists.pixelCount > 0) {
                // Makes room at the front, since setupBasePassLights gives slot 0 the weight 1 -
                // lastPixelLightFade. Copying from the back keeps entries from overwriting each
                // other.
                for (int32_t i = lists.vertexCount; i > 0; --i) {
                    lists.vertex[i] = lists.vertex[i - 1];
                }
                lists.vertex[0] = lists.pixel[lists.pixelCount - 1];
                ++lists.vertexCount;
                if (lists.vertexCount > kMaxForwardVertexLights) {
                    lists.vertexCount = kMaxForwardVertexLights;
                    // The copy in front is not a new light, so lastVertex moves back only when the
                    // shift pushed the last vertex light out.
                    --lastVertex;
                }
            }
        }
    }
    if (lists.vertexCount >= 1) {
        header.lastVertexLightFade = 1.0f;
        float g = 1.0f;
        if (lastVertex > 0 && interpolationFraction(lastVertex, sorted, count, g)) {
            header.lastVertexLightFade = g;
        }
    }
}

// The most lights one record lists: per-pixel, then vertex lights, and the one at the cut in both.
constexpr int32_t kForwardRecordMaxLights = 64 + kMaxForwardVertexLights + 1;
// Legacy records use the same reserved room, so their limit must fit in it too.
static_assert(kMaxLegacyVertexLights <= kForwardRecordMaxLights);

// Whole 8-byte words, so every record starts aligned for its pointers; the header and the pointers fill
// whole words.
static_assert(sizeof(ForwardLightingData) % sizeof(uint64_t) == 0 && sizeof(const ActiveLight*) == 8);
constexpr size_t kForwardHeaderWords = sizeof(ForwardLightingData) / sizeof(uint64_t);

// Room at the end of the buffer for the largest record, whose header is built there in place (zeroed);
// offset receives its byte offset. Nothing may grow the buffer until forwardFinishRecord.
ForwardLightingData& forwardBeginRecord(DynamicArray<uint64_t>& buffer, size_t& offset) {
    const size_t words = buffer.size();
    // Callers get an offset rather than a pointer because the buffer's storage may move when later
    // records grow it.
    offset = words * sizeof(uint64_t);
    buffer.resizeUninitialized(words + kForwardHeaderWords + kForwardRecordMaxLights, true);
    // Zeroed member by member, the coefficients four at a time and spelled out: a value-initialised header,
    // or a loop, becomes a string store, whose start-up costs more than the stores themselves at one
    // record per renderer.
    ForwardLightingData& header = *new (buffer.data() + words) ForwardLightingData;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    _mm_storeu_ps(header.sh + 0, zero);
    _mm_storeu_ps(header.sh + 4, zero);
    _mm_storeu_ps(header.sh + 8, zero);
    _mm_storeu_ps(header.sh + 12, zero);
    _mm_storeu_ps(header.sh + 16, zero);
    _mm_storeu_ps(header.sh + 20, zero);
    header.sh[24] = 0.0f;
    header.sh[25] = 0.0f;
    header.sh[26] = 0.0f;
#else
    std::memset(header.sh, 0, sizeof(header.sh));
#endif
    header.mainLight = nullptr;
    header.pixelLightCount = 0;
    header.vertexLightCount = 0;
    header.lastPixelLightFade = 0.0f;
    header.lastVertexLightFade = 0.0f;
    return header;
}

// Writes the record's lights after its header and keeps only the record's words; returns its offset.
size_t forwardFinishRecord(DynamicArray<uint64_t>& buffer, size_t offset, const ActiveLight* const* lights,
                           int32_t lightCount) {
    const size_t first = offset / sizeof(uint64_t) + kForwardHeaderWords;
    // One word at a time: a record has a few lights, fewer than a call to copy them costs.
    for (int32_t i = 0; i < lightCount; ++i) {
        // The buffer holds 64-bit words, so the pointer's bytes are copied rather than stored
        // through a cast pointer.
        std::memcpy(buffer.data() + first + static_cast<size_t>(i), lights + i, sizeof(const ActiveLight*));
    }
    // Gives back the unused part of the reservation: a record with 3 lights keeps the header words
    // plus 3, and the next record starts right after.
    buffer.resizeUninitialized(first + static_cast<size_t>(lightCount));
    return offset;
}

} // namespace

ForwardShaderConstants& getForwardShaderConstants() {
    return gForwardShaderConstants;
}

float quadraticAttenuationOf(float range) {
    // A range of 0 or less gives no falloff, so attenuationAt then returns 1 at any distance.
    return range > 0.0f ? kAttenuationConstant / (range * range) : 0.0f;
}

float attenuationAt(const Light& light, float squaredDistance) {
    // At a distance equal to the range this is 1 / (1 + kAttenuationConstant) whatever the range;
    // it does not reach zero there.
    return 1.0f / (1.0f + quadraticAttenuationOf(light.range) * squaredDistance);
}

namespace {

// The light's importance before attenuation.
float forwardLightBrightness(const Light& light) {
    float value =
        (kLuminanceGreen * light.color.g + kLuminanceRed * light.color.r + kLuminanceBlue * light.color.b) *
        light.intensity;
    // This factor affects ranking and the fades derived from it, not the colour the light is drawn
    // with.
    if (light.type == kLightDirectional && light.shadows.type != kLightShadowsNone) {
        value *= kShadowedLightBonus;
    }
    return value;
}

float forwardRenderModeBias(int32_t renderMode) {
    // An unknown mode uses entry 0, which keeps the index inside the table.
    return kRenderModeImportanceBias[renderMode >= 0 && renderMode <= 2 ? renderMode : 0];
}

// The key of a record from its importance parts, as lightImportance gives it.
float forwardImportanceKey(const ActiveLightImportance& parts, const Vector3& point) {
    // Must agree with lightImportance plus the mode bias, because forwardSortLights uses either
    // route depending on whether the parts were prepared.
    if (parts.directional != 0) {
        return parts.bias + parts.brightness;
    }
    const float attenuation =
        1.0f / (1.0f + parts.quadraticAttenuation * forwardLengthSquared(point - parts.position));
    return parts.bias + parts.brightness * attenuation;
}

// Up to this many entries std::sort does nothing but its insertion sort.
constexpr int32_t kForwardInsertionSortLimit = 16;

// Largest key first. A short list, which is nearly every renderer's, goes through the insertion sort that
// std::sort runs on it, step for step, so ties come out as std::sort leaves them; without its set-up.
[[gnu::always_inline]] inline void forwardSortByKey(SortedLight* out, int32_t count) {
    auto before = [](const SortedLight& a, const SortedLight& b) { return a.key > b.key; };
    if (count > kForwardInsertionSortLimit) {
        std::sort(out, out + count, before);
        return;
    }
    for (int32_t i = 1; i < count; ++i) {
        const SortedLight value = out[i];
        int32_t j = i;
        // An entry that beats the first moves the whole prefix. Otherwise out[0] stops the inner
        // loop, which therefore needs no check of j against 0. Keys 5, 3, 4: the 4 does not beat
        // 5, passes 3 and gives 5, 4, 3.
        if (before(value, out[0])) {
            for (; j > 0; --j) {
                out[j] = out[j - 1];
            }
        } else {
            for (; before(value, out[j - 1]); --j) {
                out[j] = out[j - 1];
            }
        }
        out[j] = value;
    }
}

// sortLightsByImportance from the list's prepared importance parts when it has them.
void forwardSortLights(const int32_t* indices, int32_t count, const ActiveLightList& records,
                       const Vector3& point, SortedLight* out) {
    // The prepared parts are indexed like the lights, so they are used only when there is one for
    // each light; otherwise the keys come from the lights themselves.
    if (records.importance.size() != records.lights.size()) {
        sortLightsByImportance(indices, count, records, point, out);
        return;
    }
    // The keys only order the lights and weigh the fades between neighbours: one light needs none.
    if (count == 1) {
        // A key of 0 does no harm: interpolationFraction refuses any index in a list of one.
        out[0] = {indices[0], 0.0f};
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        out[i] = {indices[i],
                  forwardImportanceKey(records.importance[static_cast<size_t>(indices[i])], point)};
    }
    forwardSortByKey(out, count);
}

} // namespace

// The render mode's bias is left out here; sortLightsByImportance adds it.
float lightImportance(const Light& light, const Vector3& point) {
    const float value = forwardLightBrightness(light);
    if (light.type == kLightDirectional) {
        return value;
    }
    return value * attenuationAt(light, forwardLengthSquared(point - light.worldPosition));
}

// Collects what does not depend on the lit point, so the light is read once instead of once per
// renderer. The parts go stale if the light moves or changes, and must then be built again.
ActiveLightImportance activeLightImportanceOf(const ActiveLight& record) {
    const Light& light = *record.light;
    return {light.worldPosition, forwardLightBrightness(light), quadraticAttenuationOf(light.range),
            forwardRenderModeBias(record.renderMode),
            light.type == kLightDirectional ? uint8_t{1} : uint8_t{0}};
}

// The indices refer to records.lights, and out needs room for count entries. Each entry keeps its
// light index, since its position changes in the sort.
void sortLightsByImportance(const int32_t* indices, int32_t count, const ActiveLightList& records,
                            const Vector3& point, SortedLight* out) {
    for (int32_t i = 0; i < count; ++i) {
        const ActiveLight& record = records.lights[static_cast<size_t>(indices[i])];
        out[i] = {indices[i],
                  forwardRenderModeBias(record.renderMode) + lightImportance(*record.light, point)};
    }
    forwardSortByKey(out, count);
}

// Tells how far the light at index stands above its lower neighbour, relative to the gap between
// both neighbours. Keys 3.0, 2.4 and 2.0 give about 0.4 / 1.0 = 0.4 if the span is below the
// limit. The fraction nears 0 as the light sinks to its lower neighbour's key, so it has faded out
// by the time they swap. On false, out is left untouched, and callers rely on their preset of 1.
bool interpolationFraction(int32_t index, const SortedLight* sorted, int32_t count, float& out) {
    // Both neighbours are read below, so the first and last lights have no fraction.
    if (index <= 0 || index >= count - 1) {
        return false;
    }
    const float span = sorted[index - 1].key - sorted[index + 1].key;
    if (!(span < kFadeSpanLimit)) {
        return false;
    }
    // The epsilon keeps the division defined when all three keys are equal; the result is then 0.
    float f = (sorted[index].key - sorted[index + 1].key) / (span + kFadeEpsilon);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    out = f;
    return true;
}

// Writes the constant term, three linear terms and five quadratic ones. The signs on x and y are a
// convention that shToShaderConstants undoes, so both must change together. The direction should
// have unit length; a zero vector leaves only entries 0 and 6 able to differ from zero.
void shBasis(const Vector3& d, float* out) {
    out[0] = kShBand0;
    out[1] = -d.y * kShBand1;
    out[2] = d.z * kShBand1;
    out[3] = -d.x * kShBand1;
    out[4] = d.x * d.y * kShBand2;
    out[5] = -d.y * d.z * kShBand2;
    out[6] = (d.z * d.z - kShZOffset) * kShBand2Z;
    out[7] = -d.x * d.z * kShBand2;
    out[8] = (d.x * d.x - d.y * d.y) * kShBand2XY;
}

void shAddLight(const Vector3& direction, const ColorRGBA& color, float* sh) {
    float basis[9];
    shBasis(direction, basis);
    for (int k = 0; k < 9; ++k) {
        // Coefficients are interleaved by channel: green of coefficient 2 is sh[7]. Alpha is not
        // used, and values are added, so the caller must zero the array first.
        sh[3 * k + 0] += basis[k] * color.r * kShLightScale;
        sh[3 * k + 1] += basis[k] * color.g * kShLightScale;
        sh[3 * k + 2] += basis[k] * color.b * kShLightScale;
    }
}

// Rearranges 27 coefficients into seven vectors that a shader can evaluate with dot products
// against a normal. The first three hold the linear and constant terms for red, green and blue,
// the next three most of the quadratic terms, and the last the x²-y² term of all channels.
void shToShaderConstants(const float* sh, Vector4* out) {
    static const float a = std::sqrt(kShConstantA);
    const float b = std::sqrt(kShConstantB) / (a * kShConstantB);
    const float c = 1.0f / (2.0f * a);
    const float e = std::sqrt(kShConstantC) / (a * kShConstantD);
    const float h = std::sqrt(kShConstantE) / (a * kShConstantF);
    auto k = [sh](int coefficient, int channel) { return sh[3 * coefficient + channel]; };
    for (int ch = 0; ch < 3; ++ch) {
        // The components pair with (x, y, z, 1). The z² basis function has a constant part, which
        // is taken off in w; its z² part goes into the next group.
        out[ch] = {-b * k(3, ch), -b * k(1, ch), b * k(2, ch), c * k(0, ch) - h * k(6, ch)};
    }
    for (int ch = 0; ch < 3; ++ch) {
        // The components pair with the products xy, yz, zz and xz of the normal.
        out[3 + ch] = {e * k(4, ch), -e * k(5, ch), h * kShConstantB * k(6, ch), -e * k(7, ch)};
    }
    out[6] = {0.5f * e * k(8, 0), 0.5f * e * k(8, 1), 0.5f * e * k(8, 2), 1.0f};
}

ColorRGBA lightContributionAtBox(const Vector3& extent, const Vector3& center, const Light& light,
                                 float scale) {
    const ColorRGBA c = colorToActiveColorSpace(light.color);
    if (light.type == kLightDirectional) {
        return {c.r * light.intensity, c.g * light.intensity, c.b * light.intensity, c.a * light.intensity};
    }
    // The squared half diagonal of the scaled box, used as the object's size in both adjustments
    // below.
    const float e2 = forwardLengthSquared(extent * scale);
    const float r2 = light.range * light.range;
    // A light whose range is smaller than the object reaches just part of it, so it is dimmed:
    // range 5 against a half diagonal of 10 gives 25/100, a quarter of the intensity.
    const float i = r2 < e2 ? light.intensity * (r2 / e2) : light.intensity;
    const float d2 = forwardLengthSquared(center - light.worldPosition);
    // The distance is not taken below the half diagonal, so a light inside a large object does not
    // count at full strength for the whole of it.
    const float f = i * attenuationAt(light, std::max(d2, e2));
    return {c.r * f, c.g * f, c.b * f, c.a * f};
}

namespace {
size_t forwardBuildRecord(DynamicArray<uint64_t>& buffer, const int32_t* indices, int32_t count,
                          SortedLight* sorted, const ActiveLightList& records,
                          const ForwardLightingObject& object, bool isLightmapped, bool mixedLightingMode,
                          int32_t maxPixelLights, const ColorRGBA& ambient, bool vertexLitOnly,
                          bool legacyVertexLit);

// The list's main light when it may light the object of that layer bit in the base pass, else null.
const ActiveLight* forwardMainLight(const ActiveLightList& records, uint32_t layerBit,
                                    bool probesReplaceMixed) {
    // By the list's convention the main light is entry 0 when hasMainLight is set. It is refused
    // if its mask leaves out the layer, if it has a cookie, or if it is mixed and the probes
    // already stand in for it.
    if (records.hasMainLight != 0 && !records.lights.empty()) {
        const ActiveLight& main = records.lights[0];
        if ((main.cullingMask & layerBit) != 0 && main.hasCookie == 0 &&
            !(probesReplaceMixed && main.bakeMode == kBakeMixed)) {
            return &main;
        }
    }
    return nullptr;
}

uint32_t forwardLayerBit(int32_t layer) {
    // A layer outside 0 to 31 gives no bit, so it matches no culling mask and avoids an undefined
    // shift; layer 3 gives 8.
    return layer >= 0 && layer < 32 ? 1u << layer : 0u;
}

// The record of an object without light probes that no light reaches but the main one, nearly every
// object's: what the whole assignment writes for it (the ambient SH, the main light, no other light), and
// true; false, writing nothing, for any other object.
bool forwardMainLightOnlyRecord(DynamicArray<uint64_t>& buffer, const int32_t* indices, int32_t count,
                                const ActiveLightList& records, const ForwardLightingObject& object,
                                bool isLightmapped, const ColorRGBA& ambient, size_t& offset) {
    if (count > 1 || (object.rendererKind != kRendererKindQueuedDraw && object.usesLightProbes)) {
        return false;
    }
    const ActiveLight* main = forwardMainLight(records, forwardLayerBit(object.layer), false);
    // The one light must be the main light and must not also be wanted as a per-pixel light. If
    // main is null the address comparison already succeeds, so main is not dereferenced.
    if (count == 1 && (&records.lights[static_cast<size_t>(indices[0])] != main ||
                       (isLightmapped && main->bakeMode == kBakeRealtimeOnly))) {
        return false;
    }
    ForwardLightingData& header = forwardBeginRecord(buffer, offset);
    header.mainLight = main;
    header.lastPixelLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;
    header.sh[0] = ambient.r * kAmbientShScale;
    header.sh[1] = ambient.g * kAmbientShScale;
    header.sh[2] = ambient.b * kAmbientShScale;
    forwardFinishRecord(buffer, offset, nullptr, 0);
    return true;
}

} // namespace

size_t buildForwardLightingData(DynamicArray<uint64_t>& buffer, const int32_t* indices, int32_t count,
                                const ActiveLightList& records, const ForwardLightingObject& object,
                                bool isLightmapped, bool mixedLightingMode, int32_t maxPixelLights,
                                const ColorRGBA& ambient, bool vertexLitOnly, bool legacyVertexLit) {
    if (!legacyVertexLit) {
        int32_t onScreen = 0;
        // Stops at the first off-screen light, so the indices must list the on-screen ones first:
        // flags 0, 0, 1, 1 keep two. Legacy vertex lighting skips this and considers the full
        // list.
        while (onScreen < count && records.lights[static_cast<size_t>(indices[onScreen])].offScreen == 0) {
            ++onScreen;
        }
        count = onScreen;
        size_t offset = 0;
        if (forwardMainLightOnlyRecord(buffer, indices, count, records, object, isLightmapped, ambient,
                                       offset)) {
            return offset;
        }
    }
    // Small lists are sorted on the stack, larger ones in temporary memory.
    if (count > kForwardStackSortedLights) {
        DynamicArray<SortedLight> heapSorted(kMemLabelTemp);
        heapSorted.resize(static_cast<size_t>(count));
        return forwardBuildRecord(buffer, indices, count, heapSorted.data(), records, object, isLightmapped,
                                  mixedLightingMode, maxPixelLights, ambient, vertexLitOnly, legacyVertexLit);
    }
    SortedLight stackSorted[kForwardStackSortedLights];
    return forwardBuildRecord(buffer, indices, count, stackSorted, records, object, isLightmapped,
                              mixedLightingMode, maxPixelLights, ambient, vertexLitOnly, legacyVertexLit);
}

namespace {

// buildForwardLightingData over the on-screen part of the indices, sorted into sorted (room for count).
size_t forwardBuildRecord(DynamicArray<uint64_t>& buffer, const int32_t* indices, int32_t count,
                          SortedLight* sorted, const ActiveLightList& records,
                          const ForwardLightingObject& object, bool isLightmapped, bool mixedLightingMode,
                          int32_t maxPixelLights, const ColorRGBA& ambient, bool vertexLitOnly,
                          bool legacyVertexLit) {
    const uint32_t layerBit = forwardLayerBit(object.layer);
    // The probe set is looked up only for an object that may use it.
    const bool wantsProbes = object.rendererKind != kRendererKindQueuedDraw && object.usesLightProbes;
    const LightProbeSet* probes = wantsProbes ? getLightProbes() : nullptr;
    // A probe set without tetrahedra has nothing to interpolate in and counts as no probes, so
    // mixed lights stay in use.
    const bool useProbes = probes != nullptr && !probes->tetrahedra.empty();
    const bool probesReplaceMixed = useProbes && !mixedLightingMode;
    forwardSortLights(indices, count, records, object.worldBounds.center, sorted);

    size_t offset = 0;
    ForwardLightingData& header = forwardBeginRecord(buffer, offset);
    header.mainLight = nullptr;
    header.lastPixelLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;

    if (legacyVertexLit) {
        // The strongest lights win, as the list is sorted. This path returns before ambient and
        // main light are set, so its record has zero SH and no main light.
        const int32_t n = std::min({count, kMaxLegacyVertexLights, deviceLightLimit()});
        header.vertexLightCount = n;
        const ActiveLight* lights[kMaxLegacyVertexLights];
        for (int32_t i = 0; i < n; ++i) {
            lights[i] = &records.lights[static_cast<size_t>(sorted[i].index)];
        }
        return forwardFinishRecord(buffer, offset, lights, n);
    }

    header.mainLight = forwardMainLight(records, layerBit, probesReplaceMixed);
    header.sh[0] = ambient.r * kAmbientShScale;
    header.sh[1] = ambient.g * kAmbientShScale;
    header.sh[2] = ambient.b * kAmbientShScale;

    ForwardLightLists lists;
    // Keeps the budget within the 64 entries of lists.pixel.
    const int32_t pixelLimit = std::min<int32_t>(maxPixelLights, 64);
    int32_t cut = -1;
    // Goes from the strongest light to the weakest and sends each to the first path that takes it:
    // main light, per-pixel, vertex, then SH. On a lightmapped object the last two are closed, and
    // a light that gets that far is dropped.
    for (int32_t position = 0; position < count; ++position) {
        const int32_t recordIndex = sorted[position].index;
        const ActiveLight& record = records.lights[static_cast<size_t>(recordIndex)];
        const bool realtimeOnLightmapped = isLightmapped && record.bakeMode == kBakeRealtimeOnly;
        if (header.mainLight != nullptr) {
            // The main light is lit by the base pass; on a lightmapped object a realtime-only main light
            // is offered as a per-pixel light as well.
            if (&record == header.mainLight && !realtimeOnLightmapped) {
                continue;
            }
        } else if (record.type == kLightDirectional && record.renderMode != kLightRenderNotPerPixel &&
                   record.hasCookie == 0 && !realtimeOnLightmapped) {
            // With no main light from the list, the strongest directional light that qualifies
            // takes the place; later ones go on to the other paths.
            header.mainLight = &record;
            continue;
        }
        // Lights marked per-pixel ignore the budget but still count towards it. With a limit of 2
        // and the order auto, auto, marked, auto, the first three become per-pixel and the fourth
        // does not. vertexLitOnly and the array size bind both kinds.
        const bool perPixel =
            (record.renderMode == kLightRenderPerPixel ||
             (record.renderMode != kLightRenderNotPerPixel && lists.pixelCount < pixelLimit)) &&
            !vertexLitOnly && lists.pixelCount < 64;
        if (perPixel) {
            lists.pixel[lists.pixelCount++] = &record;
            // Marks a cut only when an unmarked light takes the last place in the budget. A marked
            // light stays per-pixel whatever its rank, so it needs no fade.
            if (lists.pixelCount == maxPixelLights && record.renderMode != kLightRenderPerPixel) {
                cut = position;
            }
            continue;
        }
        if (isLightmapped) {
            continue;
        }
        // Directional lights and those beyond the vertex limit still add light, but as SH at full
        // weight.
        if (record.type == kLightDirectional || lists.vertexCount >= kMaxForwardVertexLights) {
            addLightToSh(*record.light, 1.0f, object, header.sh);
        } else {
            lists.vertex[lists.vertexCount++] = &record;
        }
    }
    // Must run before the counts are copied into the header below, since it can add a vertex
    // light.
    crossFadeAtCuts(sorted, count, records, cut, isLightmapped, object, header, lists);

    if (useProbes) {
        // The renderer's remembered cell is the starting guess for the probe search; -1 stands for
        // no guess.
        int32_t hint = object.renderer != nullptr ? object.renderer->probeCellHint : -1;
        Vector4 weights{0.0f, 0.0f, 0.0f, 0.0f};
        float probeSh[kProbeCoefficientCount];
        interpolateLightProbes(*probes, object.probePosition, object.renderer, hint, weights, probeSh,
                               nullptr);
        for (int k = 0; k < kProbeCoefficientCount; ++k) {
            // Added on top of the ambient term and the SH lights already stored, not assigned.
            header.sh[k] += probeSh[k];
        }
    }
    header.pixelLightCount = lists.pixelCount;
    header.vertexLightCount = lists.vertexCount;
    // Per-pixel lights go first, since setupBasePassLights finds the vertex lights by skipping
    // pixelLightCount pointers.
    const ActiveLight* lights[kForwardRecordMaxLights];
    int32_t n = 0;
    for (int32_t i = 0; i < lists.pixelCount; ++i) {
        lights[n++] = lists.pixel[i];
    }
    for (int32_t i = 0; i < lists.vertexCount; ++i) {
        lights[n++] = lists.vertex[i];
    }
    return forwardFinishRecord(buffer, offset, lights, n);
}

} // namespace

// ---- pass set-ups -----------------------------------------------------------------------------------------

void setupBasePassLights(const ForwardLightingData& data) {
    ForwardShaderConstants& constants = getForwardShaderConstants();
    shToShaderConstants(data.sh, constants.sh);
    const bool linear = getActiveColorSpace() == 1;
    Vector4 colors[4] = {};
    float x[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float y[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float z[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Slots without a light keep a black colour and an attenuation of 1, so they contribute
    // nothing.
    float attenuation[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const ActiveLight* const* vertexLights = data.lights() + data.pixelLightCount;
    const int32_t vertexCount = std::min(data.vertexLightCount, kMaxForwardVertexLights);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Light& light = *vertexLights[i]->light;
        float weight = 2.0f * light.intensity;
        // Slot 0 is where crossFadeAtCuts puts its copy of a positioned light at the cut, so it
        // gets the remainder: a fade of 0.25 leaves 0.75 here. The else means that a lone light in
        // slot 0 does not take both weights.
        if (i == 0 && data.lastPixelLightFade != 1.0f) {
            weight *= 1.0f - data.lastPixelLightFade;
        } else if (i == vertexCount - 1) {
            weight *= data.lastVertexLightFade;
        }
        ColorRGBA c = light.color;
        if (linear) {
            // Only the colour is converted; intensity and fades are multiplied in afterwards, so
            // they scale linearly.
            c = {gammaToLinearChannel(c.r), gammaToLinearChannel(c.g), gammaToLinearChannel(c.b), c.a};
        }
        colors[i] = {c.r * weight, c.g * weight, c.b * weight, c.a * weight};
        x[i] = light.worldPosition.x;
        y[i] = light.worldPosition.y;
        z[i] = light.worldPosition.z;
        attenuation[i] = quadraticAttenuationOf(light.range);
    }
    if (vertexCount > 0) {
        for (int i = 0; i < 4; ++i) {
            constants.vertexLightColors[i] = colors[i];
        }
        constants.vertexLightPositionX = {x[0], x[1], x[2], x[3]};
        constants.vertexLightPositionY = {y[0], y[1], y[2], y[3]};
        constants.vertexLightPositionZ = {z[0], z[1], z[2], z[3]};
        constants.vertexLightAttenuation = {attenuation[0], attenuation[1], attenuation[2], attenuation[3]};
        setGlobalShaderKeyword(kVertexLightsKeywordBit, true);
    } else {
        // The keyword is global and would otherwise stay on from an earlier object; the old vertex
        // constants can then remain as they are.
        setGlobalShaderKeyword(kVertexLightsKeywordBit, false);
    }
    LightShaderConstants& light = getLightShaderConstants();
    if (data.mainLight != nullptr) {
        const Light& main = *data.mainLight->light;
        const Vector3 d = main.directionTowardsLight();
        light.lightPosition[0] = d.x;
        light.lightPosition[1] = d.y;
        light.lightPosition[2] = d.z;
        // A w of 0 marks xyz as a direction, and 1, as in setupPixelLight, as a position.
        light.lightPosition[3] = 0.0f;
        main.publishLightTexture(1.0f);
    } else {
        // The colour is cleared because the previous object's main light would otherwise still be
        // in these shared constants; its position can stay.
        light.lightColor = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void setupPixelLight(const Light& light, float fade) {
    LightShaderConstants& constants = getLightShaderConstants();
    if (light.type == kLightDirectional) {
        const Vector3 d = light.directionTowardsLight();
        constants.lightPosition[0] = d.x;
        constants.lightPosition[1] = d.y;
        constants.lightPosition[2] = d.z;
        constants.lightPosition[3] = 0.0f;
    } else {
        constants.lightPosition[0] = light.worldPosition.x;
        constants.lightPosition[1] = light.worldPosition.y;
        constants.lightPosition[2] = light.worldPosition.z;
        constants.lightPosition[3] = 1.0f;
    }
    light.publishLightTexture(fade);
}

void applyLightsToDevice(Light* const* lights, int32_t count) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    if (const SceneRenderSettings* settings = getSceneRenderSettings()) {
        const ColorRGBA c = colorToActiveColorSpace(settings->ambientColor);
        device->setAmbient({c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a});
    }
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (lights[i] != nullptr) {
            // The slot number advances only for non-null lights, so slots stay dense: A, null, B
            // fill slots 0 and 1, and disableLights gets 2.
            lights[i]->applyDeviceLight(n++, 1.0f);
        }
    }
    device->disableLights(n);
}

void applyVertexLightsToDevice(const ActiveLight* const* records, int32_t count) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // Records beyond the device's limit are dropped from the end; in a legacy record, sorted by
    // importance, those are the weakest.
    const int32_t n = std::min(count, deviceLightLimit());
    for (int32_t i = 0; i < n; ++i) {
        // Each light uses the fade of its own active-light record, not the cross-fades in the
        // header.
        records[i]->light->applyDeviceLight(i, records[i]->fade);
    }
    device->disableLights(n);
}

} // namespace vireo
