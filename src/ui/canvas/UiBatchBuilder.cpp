#include "ui/canvas/UiBatchBuilder.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "core/strings/StringHelpers.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/textures/Texture.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Entries are grouped by this many for the overlap pre-test of the depth assignment.
constexpr int32_t kUiDepthGroupSize = 16;
// The inherited flags of the chunk meshes: made at run time, never stored.
constexpr uint32_t kUiChunkMeshInheritedFlags = 13;
// The sub-mesh box of a run without vertices.
constexpr CenterExtentBox kUiDefaultSubMeshBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
template <typename T> using UiScratchArray = std::vector<T, LabeledAllocator<T, kMemLabelUiCanvas>>;

// Reserve-only 16-bit indices without a bounds pass.
constexpr uint32_t kUiChunkIndexFlags = kIndices16Bit | kIndicesReserveOnly | kIndicesSkipBounds;

int32_t uiBatchMainTextureNameId() {
    static const int32_t id = NameId(kUiMainTextureProperty).id;
    return id;
}

Rect uiBatchUnion(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x);
    const float y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width);
    const float y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool uiBatchIsDropped(const UiBatchEntry& entry) {
    return entry.nestedCanvas == 0 && (uiEntryQuadVertexCount(entry) == 0 || entry.material == 0);
}

bool uiBatchKeyLess(const UiSortKey& a, const UiSortKey& b) {
    if (a.depth != b.depth) {
        return a.depth < b.depth;
    }
    if (a.material != b.material) {
        return a.material < b.material;
    }
    if (a.texture != b.texture) {
        return a.texture < b.texture;
    }
    return a.linkIndex < b.linkIndex;
}

// The entries of every kept key, in key order.
UiScratchArray<UiBatchEntry> uiBatchOrderEntries(const UiBatchEntry* entries, int32_t count) {
    UiScratchArray<UiSortKey> keys(static_cast<size_t>(count));
    assignBatchDepths(entries, count, keys.data());
    std::sort(keys.begin(), keys.end(), uiBatchKeyLess);
    UiScratchArray<UiBatchEntry> ordered;
    ordered.reserve(static_cast<size_t>(count));
    for (const UiSortKey& key : keys) {
        if (key.depth >= 0) {
            ordered.push_back(entries[key.entryIndex]);
        }
    }
    return ordered;
}

UiScratchArray<UiBatchRun> uiBatchSplitIntoRuns(const UiScratchArray<UiBatchEntry>& ordered) {
    UiScratchArray<UiBatchRun> runs;
    size_t i = 0;
    while (i < ordered.size()) {
        UiBatchRun run;
        run.first = &ordered[i];
        if (ordered[i].nestedCanvas != 0) {
            run.geometry = 0;
            run.entryCount = 1;
            ++i;
        } else {
            const UiBatchEntry& head = ordered[i];
            while (i < ordered.size() && ordered[i].nestedCanvas == 0 &&
                   ordered[i].material == head.material && ordered[i].texture == head.texture) {
                run.vertexCount += uiEntryQuadVertexCount(ordered[i]);
                ++run.entryCount;
                ++i;
            }
        }
        runs.push_back(run);
    }
    return runs;
}

// The chunk's output, with a fresh run-time mesh when it has none.
UiChunkOutput& uiBatchEnsureChunk(UiChunkOutputMap& outputs, int32_t index) {
    UiChunkOutput& output = outputs[index];
    if (output.mesh == nullptr) {
        output.mesh = createRuntimeMesh(kMemLabelRuntimeMesh, kAwakeFieldsCopied);
        if (output.mesh != nullptr) {
            output.meshInstanceId = output.mesh->getInstanceId();
            output.mesh->setInheritedFlags(kUiChunkMeshInheritedFlags);
            output.mesh->setName(kUiChunkMeshName);
        }
    }
    return output;
}

ColorRGBA uiBatchToActiveSpace(const ColorRGBA& c) {
    if (getActiveColorSpace() != 1) {
        return c;
    }
    return ColorRGBA{gammaToLinearChannel(c.r), gammaToLinearChannel(c.g), gammaToLinearChannel(c.b), c.a};
}

void uiBatchWriteRunVertices(int32_t w, Mesh& mesh, const UiBatchRun& run, float canvasTintAlpha,
                             MinMaxBox& bounds) {
    const ColorRGBA t = uiBatchToActiveSpace(ColorRGBA{1.0f, 1.0f, 1.0f, canvasTintAlpha});
    auto* out = reinterpret_cast<UiVertex*>(mesh.vertexData.data);
    for (int32_t e = 0; e < run.entryCount; ++e) {
        const UiBatchEntry& entry = run.first[e];
        const int32_t n = uiEntryQuadVertexCount(entry);
        if (n <= 0) {
            continue;
        }
        const ColorRGBA c = uiBatchToActiveSpace(entry.color);
        const ColorRGBA tint{t.r * c.r, t.g * c.g, t.b * c.b, t.a * c.a * entry.alpha};
        transformUiVertices(entry.vertices, out + w, n, entry.toCanvas, tint, bounds);
        w += n;
    }
}

// Writes the runs' vertices and indices into the mesh; false (reported, the mesh untouched) past the
// vertex limit.
bool uiBatchFillChunkMesh(Mesh& mesh, const UiBatchRun* runs, int32_t count, float canvasAlpha) {
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        total += runs[i].vertexCount;
    }
    if (total > kUiChunkVertexLimit) {
        VIREO_REPORT_ERROR(formatTempString("UI canvas: a batch of %lld vertices exceeds the %d vertices one "
                                            "mesh can index; it is not drawn",
                                            static_cast<long long>(total), kUiChunkVertexLimit)
                               .c_str());
        return false;
    }
    const auto t = static_cast<uint32_t>(total);
    mesh.resizeVertices(t, kChannelMaskAll, kDefaultVertexStreamMasks, kDefaultVertexFormats);
    mesh.setSubMeshCount(count, false);
    for (int32_t i = 0; i < count; ++i) {
        mesh.setSubMeshIndicesRaw(i, static_cast<uint32_t>(runs[i].vertexCount / 4) * 6, nullptr,
                                  kMeshTopologyTriangles, kUiChunkIndexFlags);
    }
    // The canvas tint byte: alpha times the byte maximum, rounded.
    const float tintByte = std::floor(canvasAlpha * kUiByteMax + kUiRoundingHalf);
    const float tintAlpha = std::clamp(tintByte, 0.0f, kUiByteMax) / kUiByteMax;
    MinMaxBox overall;
    overall.setEmpty();
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (runs[i].geometry == 0) {
            continue;
        }
        MinMaxBox runBounds;
        runBounds.setEmpty();
        uiBatchWriteRunVertices(w, mesh, runs[i], tintAlpha, runBounds);
        SubMesh& sub = mesh.subMeshes[static_cast<size_t>(i)];
        if (runBounds.isValid()) {
            sub.localBounds.fromMinMax(runBounds);
            overall.encapsulate(runBounds.min);
            overall.encapsulate(runBounds.max);
        } else {
            sub.localBounds = kUiDefaultSubMeshBox;
        }
        w += runs[i].vertexCount;
    }
    // Every run holds whole quads, so quad q of the buffer is quad q of its own run.
    auto* indices = const_cast<uint16_t*>(mesh.getSubMeshIndexData(0));
    for (uint32_t v = 0; indices != nullptr && v + 4 <= t; v += 4) {
        const uint16_t quad[6] = {static_cast<uint16_t>(v),     static_cast<uint16_t>(v + 1),
                                  static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 2),
                                  static_cast<uint16_t>(v + 3), static_cast<uint16_t>(v)};
        std::memcpy(indices, quad, sizeof(quad));
        indices += 6;
    }
    for (int32_t i = 0; i < count; ++i) {
        mesh.updateSubMeshVertexRange(i);
    }
    CenterExtentBox box = kUiDefaultSubMeshBox;
    if (overall.isValid()) {
        box.fromMinMax(overall);
    }
    mesh.setLocalBoundsRaw(box);
    mesh.markModified(true, true);
    return true;
}

MaterialPropertyBlock* uiBatchMakeTextureBlock(int32_t textureId) {
    Object* object = ObjectReference::resolve(textureId);
    if (object == nullptr || !isDerivedFrom(object->getClassId(), Texture::kClassId)) {
        return nullptr;
    }
    const auto* texture = static_cast<Texture*>(object);
    auto* block = VIREO_NEW(MaterialPropertyBlock, kMemLabelUiCanvas);
    block->addFlaggedValue(uiBatchMainTextureNameId(), static_cast<uint8_t>(texture->getDimension()),
                           static_cast<uint32_t>(texture->textureId));
    return block;
}

void uiBatchFillChunkOutput(UiChunkOutput& chunk, const UiBatchRun* runs, int32_t count, float canvasAlpha) {
    // A chunk whose mesh could not be filled keeps no batches: nothing may draw its missing sub-meshes.
    if (chunk.mesh == nullptr || !uiBatchFillChunkMesh(*chunk.mesh, runs, count, canvasAlpha)) {
        return;
    }
    chunk.materials.resize(static_cast<size_t>(count), 0);
    chunk.propertyBlocks.resize(static_cast<size_t>(count), nullptr);
    chunk.nestedFlags.resize(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        chunk.nestedFlags[at] = runs[i].geometry == 0 ? 1 : 0;
        if (runs[i].geometry == 0) {
            continue;
        }
        chunk.materials[at] = runs[i].first->material;
        if (runs[i].first->texture != 0) {
            chunk.propertyBlocks[at] = uiBatchMakeTextureBlock(runs[i].first->texture);
        }
    }
}

} // namespace

UiChunkOutput::UiChunkOutput()
    : materials(kMemLabelUiCanvas), propertyBlocks(kMemLabelUiCanvas), nestedFlags(kMemLabelUiCanvas) {}

int32_t uiEntryQuadVertexCount(const UiBatchEntry& entry) {
    if (entry.vertices == nullptr || entry.vertexCount <= 0) {
        return 0;
    }
    return entry.vertexCount - entry.vertexCount % 4;
}

bool uiRectanglesOverlap(const Rect& a, const Rect& b) {
    return !(a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height);
}

void assignBatchDepths(const UiBatchEntry* entries, int32_t count, UiSortKey* keys) {
    const int32_t groupCount = (count + kUiDepthGroupSize - 1) / kUiDepthGroupSize;
    UiScratchArray<Rect> groupRects(static_cast<size_t>(groupCount));
    UiScratchArray<Rect> rects(static_cast<size_t>(count));
    for (int32_t s = 0; s < count; ++s) {
        const UiBatchEntry& entry = entries[s];
        keys[s] = UiSortKey{0, s, entry.linkIndex, entry.material, entry.texture};
        const Rect& r = entry.canvasRect;
        const int32_t group = s / kUiDepthGroupSize;
        groupRects[static_cast<size_t>(group)] =
            s % kUiDepthGroupSize == 0 ? r : uiBatchUnion(groupRects[static_cast<size_t>(group)], r);
        if (uiBatchIsDropped(entry)) {
            keys[s].depth = -1;
            continue;
        }
        rects[static_cast<size_t>(s)] = r;
        int32_t depth = 0;
        for (int32_t g = 0; g <= group; ++g) {
            if (!uiRectanglesOverlap(r, groupRects[static_cast<size_t>(g)])) {
                continue;
            }
            const int32_t end = std::min(s, (g + 1) * kUiDepthGroupSize);
            for (int32_t j = g * kUiDepthGroupSize; j < end; ++j) {
                if (keys[j].depth < 0 || !uiRectanglesOverlap(rects[static_cast<size_t>(j)], r)) {
                    continue;
                }
                const bool sameBatch =
                    entries[j].material == entry.material && entries[j].texture == entry.texture;
                depth = std::max(depth, sameBatch ? keys[j].depth : keys[j].depth + 1);
            }
        }
        keys[s].depth = depth;
    }
}

void transformUiVertices(const UiVertex* in, UiVertex* out, int32_t count, const Matrix4x4& m,
                         const ColorRGBA& tint, MinMaxBox& bounds) {
    const bool linear = getActiveColorSpace() == 1;
    const bool bgra = getGraphicsCaps().swapsVertexColorRedBlue != 0;
    const float columnLength = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
    const float normalScale = columnLength > kUiTinyLength ? 1.0f / columnLength : 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        const UiVertex& v = in[i];
        UiVertex& o = out[i];
        o.position = m.multiplyPoint3(v.position);
        const Vector3 n = m.multiplyVector3(v.normal);
        o.normal = Vector3{n.x * normalScale, n.y * normalScale, n.z * normalScale};
        const Vector3 t = m.multiplyVector3(Vector3{v.tangent.x, v.tangent.y, v.tangent.z});
        o.tangent = Vector4{t.x * normalScale, t.y * normalScale, t.z * normalScale, v.tangent.w};
        float channel[4] = {v.color[0] / kUiByteMax, v.color[1] / kUiByteMax, v.color[2] / kUiByteMax,
                            v.color[3] / kUiByteMax};
        if (linear) {
            for (int k = 0; k < 3; ++k) {
                channel[k] = gammaToLinearChannel(channel[k]);
            }
        }
        const uint8_t r = unitFloatToByte(channel[0] * tint.r);
        const uint8_t g = unitFloatToByte(channel[1] * tint.g);
        const uint8_t b = unitFloatToByte(channel[2] * tint.b);
        o.color[0] = bgra ? b : r;
        o.color[1] = g;
        o.color[2] = bgra ? r : b;
        o.color[3] = unitFloatToByte(channel[3] * tint.a);
        o.uv0 = v.uv0;
        o.uv1 = v.uv1;
        bounds.encapsulate(o.position);
    }
}

void clearChunkOutputs(UiChunkOutputMap& outputs) {
    for (auto& [index, chunk] : outputs) {
        (void)index;
        if (chunk.mesh != nullptr && findObjectByInstanceId(chunk.meshInstanceId) == chunk.mesh) {
            destroyObject(chunk.mesh);
        }
        chunk.mesh = nullptr;
        chunk.meshInstanceId = 0;
        for (MaterialPropertyBlock* block : chunk.propertyBlocks) {
            if (block != nullptr) {
                VIREO_DELETE(block, kMemLabelUiCanvas);
            }
        }
        chunk.propertyBlocks.clear();
        chunk.materials.clear();
        // A chunk that this build does not reach must not keep markers for batches it no longer has.
        chunk.nestedFlags.clear();
    }
}

void releaseChunkOutputs(UiChunkOutputMap& outputs) {
    clearChunkOutputs(outputs);
    outputs.clear();
}

void buildCanvasBatches(const UiBatchEntry* entries, int32_t count, float canvasAlpha,
                        UiChunkOutputMap& outputs) {
    clearChunkOutputs(outputs);
    const UiScratchArray<UiBatchEntry> ordered = uiBatchOrderEntries(entries, std::max(count, 0));
    const UiScratchArray<UiBatchRun> runs = uiBatchSplitIntoRuns(ordered);
    uiBatchEnsureChunk(outputs, 0);
    int64_t h = 0;
    size_t e = 0;
    int32_t f = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        h += runs[i].vertexCount;
        if (h > kUiChunkVertexLimit) {
            if (i > e) {
                uiBatchFillChunkOutput(uiBatchEnsureChunk(outputs, f), runs.data() + e,
                                       static_cast<int32_t>(i - e), canvasAlpha);
            }
            ++f;
            uiBatchEnsureChunk(outputs, f);
            h = runs[i].vertexCount;
            e = i;
        }
    }
    if (!runs.empty()) {
        uiBatchFillChunkOutput(uiBatchEnsureChunk(outputs, f), runs.data() + e,
                               static_cast<int32_t>(runs.size() - e), canvasAlpha);
    }
}

} // namespace vireo
