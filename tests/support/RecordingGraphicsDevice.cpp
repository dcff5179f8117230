/*
 * Turns device calls into comparable text and then passes most of them on to the null device. An
 * override formats its arguments and opens a CallScope, which appends one entry to recordedCalls
 * if no other device call is in progress; the base method then runs while that scope is still
 * open. Draws made through a vertex buffer reach the same list through recordDraw, because they
 * arrive at the buffer and not at the device. Streaming-buffer chunks go to drawnChunks instead,
 * linked to the call list by a position count. Both lists, the depth counter and the recording
 * flag are plain members without locking, so a device must be used by one thread at a time.
 */
#include "support/RecordingGraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/device/VertexBuffer.h"

#include <charconv>
#include <utility>

namespace vireo {

namespace {

// Puts a comma before a part once the output holds some text, so an empty first part leaves no
// separator behind: {"", "a"} gives "a", while {"a", "", "b"} gives "a,,b". Expected texts depend
// on this exact form, with no space after the comma.
std::string recordingJoin(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out += ",";
        }
        out += part;
    }
    return out;
}

// Taking int64_t lets signed and unsigned 32-bit arguments share one helper without changing
// value: -1 is written as "-1", and a uint32_t of 4294967295 keeps all its digits instead of
// turning negative.
std::string recordingInt(int64_t value) {
    return std::to_string(value);
}

// Flags are written as digits, so an expected text reads "setWireframe(1)" and not
// "setWireframe(true)".
std::string recordingBool(bool value) {
    return value ? "1" : "0";
}

// A vertex buffer of the recording device: its draws are recorded with the index range they draw.
class RecordingVertexBuffer : public NullVertexBuffer {
public:
    // The device is kept a second time under its recording type, since recordDraw is not part of
    // the base device. The pointer is not owned, so the device must outlive any draw made through
    // this buffer.
    explicit RecordingVertexBuffer(RecordingGraphicsDevice* device)
        : NullVertexBuffer(device), recorder(device) {}

    void draw(const VertexInputBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
              int32_t topology, uint32_t firstVertex, uint32_t vertexCount) override {
        // The entry is written before the base draw runs. The scope inside recordDraw has already
        // closed by then, so the base draw itself is not covered by it. Five numbers are recorded
        // in parameter order, for example "draw(0,36,4,0,24)" for 36 indices from byte 0 over 24
        // vertices with topology 4; the bindings are left out.
        recorder->recordDraw("draw", recordingJoin({recordingInt(firstIndexByte), recordingInt(indexCount),
                                                    recordingInt(topology), recordingInt(firstVertex),
                                                    recordingInt(vertexCount)}));
        NullVertexBuffer::draw(bindings, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
    }
    void drawCustomIndices(const VertexInputBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int32_t topology, uint32_t rangeBegin, uint32_t rangeEnd,
                           uint32_t drawnVertexCount) override {
        // Neither the index values nor drawnVertexCount is part of the text, so two draws that
        // differ only in those produce equal entries.
        recorder->recordDraw("drawCustomIndices",
                             recordingJoin({recordingInt(indexCount), recordingInt(topology),
                                            recordingInt(rangeBegin), recordingInt(rangeEnd)}));
        NullVertexBuffer::drawCustomIndices(bindings, indices, indexCount, topology, rangeBegin, rangeEnd,
                                            drawnVertexCount);
    }

private:
    RecordingGraphicsDevice* recorder;
};

// The streaming buffer of the recording device: each chunk it draws is copied out before it is drawn.
class RecordingDynamicVertexBuffer : public NullDynamicVertexBuffer {
public:
    // Holds the same unowned device pointer as the vertex buffer above; here the device owns this
    // object and deletes it in its destructor.
    explicit RecordingDynamicVertexBuffer(RecordingGraphicsDevice* device)
        : NullDynamicVertexBuffer(device), recorder(device) {}

    void drawChunk(const VertexInputBindings& bindings) override {
        // A chunk is copied only if it has channels, is not locked and has vertex memory. In any
        // other case no entry is made, but the base drawChunk is still called, so the streaming
        // buffer behaves the same either way.
        if (channelMask != 0 && locked == 0 && vertexScratch != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(vertexScratch);
            // Stays empty for topologies without indices, so a reader of RecordedChunkDraw can
            // tell the two kinds apart by the size of this list.
            std::vector<uint16_t> copied;
            if (isIndexedChunk(topology) && indexScratch != nullptr) {
                copied.assign(indexScratch, indexScratch + indexCount);
            }
            // The values are in the field order of RecordedChunkDraw, so reordering that struct
            // means changing this line too. The leading 0 is a placeholder for callsBefore, which
            // recordChunkDraw fills in. The vertex copy covers exactly the bytes in use: 4
            // vertices with a stride of 24 give 96 bytes. The copies belong to the entry and
            // remain readable when the scratch memory is written again.
            recorder->recordChunkDraw({0, channelMask, topology, vertexCount,
                                       std::vector<uint8_t>(bytes, bytes + vertexCount * stride),
                                       std::move(copied)});
        }
        // Runs after the copy, so whatever the base does to the chunk's state cannot alter what
        // was recorded.
        NullDynamicVertexBuffer::drawChunk(bindings);
    }

private:
    RecordingGraphicsDevice* recorder;
};

} // namespace

// The streaming buffer is not handed to trackResource, unlike the buffers from createVertexBuffer,
// so it is released here with the label it was allocated with. This happens before the base
// destructor runs, while the device the buffer points to still has its base part.
RecordingGraphicsDevice::~RecordingGraphicsDevice() {
    VIREO_DELETE(recordingDynamicBuffer, kMemLabelGfxDevice);
}

// Creates the buffer on first use and returns the same one afterwards, so chunks from different
// callers all pass through one recorder. The device keeps ownership and callers must not delete
// it. The request itself leaves no entry in the call list.
DynamicVertexBuffer* RecordingGraphicsDevice::getDynamicVertexBuffer() {
    if (recordingDynamicBuffer == nullptr) {
        recordingDynamicBuffer = VIREO_NEW(RecordingDynamicVertexBuffer, kMemLabelGfxDevice, this);
    }
    return recordingDynamicBuffer;
}

void RecordingGraphicsDevice::recordChunkDraw(RecordedChunkDraw draw) {
    if (recording) {
        // Places the chunk among the calls: with 3 calls recorded so far it gets 3, meaning it was
        // drawn after recordedCalls[2] and before recordedCalls[3]. The count refers to the
        // current list, so clearing the calls but keeping the chunks leaves older chunks with
        // positions that no longer match.
        draw.callsBefore = recordedCalls.size();
        drawnChunks.push_back(std::move(draw));
    }
}

// Adds the bytes as unsigned values, so {1, 2, 255} gives "258". The order of the bytes does not
// affect the result: {1, 2} and {2, 1} both give "3". Data that is present but has size 0 gives
// "0", which stays distinct from "null". For non-null data, size must not exceed the readable
// bytes.
std::string formatRecordedBytes(const void* data, int32_t size) {
    if (data == nullptr) {
        return "null";
    }
    uint64_t sum = 0;
    for (int32_t i = 0; i < size; ++i) {
        sum += static_cast<const uint8_t*>(data)[i];
    }
    return std::to_string(sum);
}

// Uses to_chars without a precision, which yields the shortest text that reads back as the same
// float and does not depend on the locale: 1.0f becomes "1" and 0.1f becomes "0.1".
std::string formatRecordedFloat(float value) {
    if (value == 0.0f) {
        return "0"; // -0 and 0 read the same in an expected list
    }
    // The shortest form of a float, including sign and exponent, fits well within 32 characters.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    // to_chars writes no terminating zero, so the end of the text has to come from result.ptr.
    return std::string(text, result.ptr);
}

// Separates the values with spaces inside brackets, so a matrix stays a single item in a
// comma-separated argument list. The identity is written as "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]".
std::string formatRecordedMatrix(const Matrix4x4& matrix) {
    std::string out = "[";
    for (int i = 0; i < 16; ++i) {
        if (i != 0) {
            out += " ";
        }
        out += formatRecordedFloat(matrix.m[i]);
    }
    return out + "]";
}

// Yields four plain comma-separated numbers without brackets, so a colour takes up four places in
// the argument list: opaque red is "1,0,0,1".
std::string formatRecordedColor(const ColorRGBA& color) {
    return recordingJoin({formatRecordedFloat(color.r), formatRecordedFloat(color.g),
                          formatRecordedFloat(color.b), formatRecordedFloat(color.a)});
}

RecordingGraphicsDevice::CallScope::CallScope(RecordingGraphicsDevice& device, const char* name,
                                              std::string arguments)
    : device(device) {
    // Only a call arriving at depth 0 is stored. If a base method calls another override, that one
    // sees depth 1 or more and adds nothing. Storing on entry also means the list follows the
    // order in which calls start.
    if (device.callDepth == 0 && device.recording) {
        device.recordedCalls.push_back({name, std::move(arguments)});
    }
    // Counts up even while recording is off, because the destructor counts down in every case; 0
    // -> 1 -> 2 -> 1 -> 0 for one nested call. It comes after the push_back so that an exception
    // there, which keeps the destructor from running, leaves the depth unchanged.
    ++device.callDepth;
}

// Builds new strings on each call, so the result stays valid after clearRecordedCalls. An entry
// reads like "setViewport(0,0,640,480)", and a call without arguments keeps its empty parentheses.
std::vector<std::string> RecordingGraphicsDevice::getRecordedTexts() const {
    std::vector<std::string> out;
    out.reserve(recordedCalls.size());
    for (const RecordedDeviceCall& call : recordedCalls) {
        out.push_back(call.text());
    }
    return out;
}

// Suits comparisons where the sequence matters but the argument values do not. Like the texts, the
// names are copies.
std::vector<std::string> RecordingGraphicsDevice::getRecordedNames() const {
    std::vector<std::string> out;
    out.reserve(recordedCalls.size());
    for (const RecordedDeviceCall& call : recordedCalls) {
        out.push_back(call.name);
    }
    return out;
}

// Records and does nothing else: the base is not called. The data is read during the call to form
// its byte sum, and the pointer is not kept. In the text the size comes before the sum.
void RecordingGraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                              int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                              int32_t mipCount, int32_t flags, int32_t skippedMips,
                                              int32_t usageMode, int32_t colorSpace) {
    CallScope scope(
        *this, "uploadTexture2D",
        recordingJoin({recordingInt(texture), recordingInt(dimension), recordingInt(dataSize),
                       formatRecordedBytes(data, dataSize), recordingInt(width), recordingInt(height),
                       recordingInt(format), recordingInt(mipCount), recordingInt(flags),
                       recordingInt(skippedMips), recordingInt(usageMode), recordingInt(colorSpace)}));
}

// Also records without calling the base. Here the byte sum comes before the size, the reverse of
// uploadTexture2D, so an expected text cannot reuse that order.
void RecordingGraphicsDevice::uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY,
                                                int32_t mipLevel, const void* data, int32_t dataSize,
                                                int32_t rowPitch) {
    CallScope scope(*this, "uploadTextureTile",
                    recordingJoin({recordingInt(texture), recordingInt(tileX), recordingInt(tileY),
                                   recordingInt(mipLevel), formatRecordedBytes(data, dataSize),
                                   recordingInt(dataSize), recordingInt(rowPitch)}));
}

// Gives buffer draws the same depth rule as device calls: a draw issued while a device call is in
// progress is left out. The scope ends on return, so it covers the entry and not the draw that
// follows.
void RecordingGraphicsDevice::recordDraw(const char* name, std::string arguments) {
    CallScope scope(*this, name, std::move(arguments));
}

void RecordingGraphicsDevice::invalidateState() {
    // The scope must be a named local, here and in the overrides below. It then lives until the
    // base method has returned, which hides any overrides the base calls on the way; an unnamed
    // temporary would be destroyed at the end of this statement and let them through.
    CallScope scope(*this, "invalidateState", "");
    NullGraphicsDevice::invalidateState();
}

void RecordingGraphicsDevice::clear(uint32_t flags, const ColorRGBA& color, float depth, int32_t stencil) {
    // The colour expands to four values, so the entry holds seven: flags, r, g, b, a, depth and
    // stencil.
    CallScope scope(*this, "clear",
                    recordingJoin({recordingInt(flags), formatRecordedColor(color),
                                   formatRecordedFloat(depth), recordingInt(stencil)}));
    NullGraphicsDevice::clear(flags, color, depth, stencil);
}

void RecordingGraphicsDevice::setInvertProjectionMatrix(bool invert) {
    CallScope scope(*this, "setInvertProjectionMatrix", recordingBool(invert));
    NullGraphicsDevice::setInvertProjectionMatrix(invert);
}

void RecordingGraphicsDevice::setBlendState(DeviceStateHandle state, float alphaReference) {
    // The state handle is not written, so switching between two blend states with the same alpha
    // reference shows up as two equal entries. The raster, depth and stencil setters leave their
    // handles out in the same way.
    CallScope scope(*this, "setBlendState", formatRecordedFloat(alphaReference));
    NullGraphicsDevice::setBlendState(state, alphaReference);
}

void RecordingGraphicsDevice::setRasterState(DeviceStateHandle state) {
    CallScope scope(*this, "setRasterState", "");
    NullGraphicsDevice::setRasterState(state);
}

void RecordingGraphicsDevice::setDepthState(DeviceStateHandle state) {
    CallScope scope(*this, "setDepthState", "");
    NullGraphicsDevice::setDepthState(state);
}

void RecordingGraphicsDevice::setStencilState(DeviceStateHandle state, int32_t reference) {
    CallScope scope(*this, "setStencilState", recordingInt(reference));
    NullGraphicsDevice::setStencilState(state, reference);
}

void RecordingGraphicsDevice::setSRGBWrite(bool enabled) {
    CallScope scope(*this, "setSRGBWrite", recordingBool(enabled));
    NullGraphicsDevice::setSRGBWrite(enabled);
}

void RecordingGraphicsDevice::setInvertCulling(bool invert) {
    CallScope scope(*this, "setInvertCulling", recordingBool(invert));
    NullGraphicsDevice::setInvertCulling(invert);
}

void RecordingGraphicsDevice::setWireframe(bool wireframe) {
    CallScope scope(*this, "setWireframe", recordingBool(wireframe));
    NullGraphicsDevice::setWireframe(wireframe);
}

void RecordingGraphicsDevice::setWorldMatrixAndType(const Matrix4x4& matrix, uint32_t type) {
    // The matrix comes first as one bracketed item, followed by the type, for example "[1 0 ...
    // 1],0".
    CallScope scope(*this, "setWorldMatrixAndType",
                    recordingJoin({formatRecordedMatrix(matrix), recordingInt(type)}));
    NullGraphicsDevice::setWorldMatrixAndType(matrix, type);
}

void RecordingGraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    CallScope scope(*this, "setWorldMatrix", formatRecordedMatrix(matrix));
    NullGraphicsDevice::setWorldMatrix(matrix);
}

void RecordingGraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    CallScope scope(*this, "setViewMatrix", formatRecordedMatrix(matrix));
    NullGraphicsDevice::setViewMatrix(matrix);
}

void RecordingGraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    CallScope scope(*this, "setProjectionMatrix", formatRecordedMatrix(matrix));
    NullGraphicsDevice::setProjectionMatrix(matrix);
}

void RecordingGraphicsDevice::setStateVectorW(float w) {
    CallScope scope(*this, "setStateVectorW", formatRecordedFloat(w));
    NullGraphicsDevice::setStateVectorW(w);
}

void RecordingGraphicsDevice::setNormalizationAndBackface(int32_t mode, bool backface) {
    CallScope scope(*this, "setNormalizationAndBackface",
                    recordingJoin({recordingInt(mode), recordingBool(backface)}));
    NullGraphicsDevice::setNormalizationAndBackface(mode, backface);
}

void RecordingGraphicsDevice::setFixedFunctionLighting(bool on, bool separateSpecular,
                                                       int32_t colorMaterialMode) {
    CallScope scope(
        *this, "setFixedFunctionLighting",
        recordingJoin({recordingBool(on), recordingBool(separateSpecular), recordingInt(colorMaterialMode)}));
    NullGraphicsDevice::setFixedFunctionLighting(on, separateSpecular, colorMaterialMode);
}

void RecordingGraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                          const ColorRGBA& specular, const ColorRGBA& emissive,
                                          float shininess) {
    // Four colours of four values each and the shininess make 17 comma-separated numbers, in
    // parameter order.
    CallScope scope(*this, "setMaterial",
                    recordingJoin({formatRecordedColor(ambient), formatRecordedColor(diffuse),
                                   formatRecordedColor(specular), formatRecordedColor(emissive),
                                   formatRecordedFloat(shininess)}));
    NullGraphicsDevice::setMaterial(ambient, diffuse, specular, emissive, shininess);
}

void RecordingGraphicsDevice::setColor(const ColorRGBA& color) {
    CallScope scope(*this, "setColor", formatRecordedColor(color));
    NullGraphicsDevice::setColor(color);
}

void RecordingGraphicsDevice::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    CallScope scope(
        *this, "setViewport",
        recordingJoin({recordingInt(x), recordingInt(y), recordingInt(width), recordingInt(height)}));
    NullGraphicsDevice::setViewport(x, y, width, height);
}

void RecordingGraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    CallScope scope(
        *this, "setScissorRect",
        recordingJoin({recordingInt(x), recordingInt(y), recordingInt(width), recordingInt(height)}));
    NullGraphicsDevice::setScissorRect(x, y, width, height);
}

void RecordingGraphicsDevice::disableScissor() {
    CallScope scope(*this, "disableScissor", "");
    NullGraphicsDevice::disableScissor();
}

void RecordingGraphicsDevice::setTexture(int32_t stage, int32_t unit, int32_t sampler, TextureId texture,
                                         int32_t dimension, float mipBias) {
    CallScope scope(
        *this, "setTexture",
        recordingJoin({recordingInt(stage), recordingInt(unit), recordingInt(sampler), recordingInt(texture),
                       recordingInt(dimension), formatRecordedFloat(mipBias)}));
    NullGraphicsDevice::setTexture(stage, unit, sampler, texture, dimension, mipBias);
}

// Only the number of values is recorded, not their contents. An empty block gives "0", so it can
// still be told from passing no block at all.
void RecordingGraphicsDevice::setMaterialPropertyBlock(const MaterialPropertyBlock* block) {
    // The block's size is what tells blocks apart in a sequence; null is "none".
    CallScope scope(*this, "setMaterialPropertyBlock",
                    block == nullptr ? std::string("none")
                                     : recordingInt(static_cast<int64_t>(block->values.size())));
    NullGraphicsDevice::setMaterialPropertyBlock(block);
}

void RecordingGraphicsDevice::setStagePrograms(const StageProgramSet& programs, int32_t variant) {
    // Identifies the programs by the variant number alone; the program set is passed to the base
    // but does not appear in the text.
    CallScope scope(*this, "setStagePrograms", recordingInt(variant));
    NullGraphicsDevice::setStagePrograms(programs, variant);
}

void RecordingGraphicsDevice::disableLights(int32_t firstIndex) {
    CallScope scope(*this, "disableLights", recordingInt(firstIndex));
    NullGraphicsDevice::disableLights(firstIndex);
}

void RecordingGraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    // The entry shows which light slot was set and not the light's properties, so a test that
    // cares about those has to check them another way.
    CallScope scope(*this, "setLight", recordingInt(index));
    NullGraphicsDevice::setLight(index, light);
}

void RecordingGraphicsDevice::setAmbient(const ColorRGBA& color) {
    CallScope scope(*this, "setAmbient", formatRecordedColor(color));
    NullGraphicsDevice::setAmbient(color);
}

void RecordingGraphicsDevice::enableFog(const FogRecord& fog) {
    // Of the fog record only the mode is written; two records with the same mode give equal
    // entries.
    CallScope scope(*this, "enableFog", recordingInt(fog.mode));
    NullGraphicsDevice::enableFog(fog);
}

void RecordingGraphicsDevice::disableFog() {
    CallScope scope(*this, "disableFog", "");
    NullGraphicsDevice::disableFog();
}

// Builds the buffer here and does not ask the base for one, because only a RecordingVertexBuffer
// reports its draws back to this device. trackResource then registers it with the device as a
// resource. The scope stays open throughout, so creation appears as a single entry.
VertexBuffer* RecordingGraphicsDevice::createVertexBuffer() {
    CallScope scope(*this, "createVertexBuffer", "");
    RecordingVertexBuffer* buffer = VIREO_NEW(RecordingVertexBuffer, kMemLabelGfxDevice, this);
    trackResource(buffer);
    return buffer;
}

void RecordingGraphicsDevice::setRenderTargets(int32_t colorCount, const RenderSurfaceHandle* colors,
                                               RenderSurfaceHandle depth, int32_t mipLevel, int32_t cubeFace,
                                               uint32_t flags) {
    // The colour and depth surfaces are left out of the text; what remains is the colour count,
    // mip level, cube face and flags.
    CallScope scope(*this, "setRenderTargets",
                    recordingJoin({recordingInt(colorCount), recordingInt(mipLevel), recordingInt(cubeFace),
                                   recordingInt(flags)}));
    NullGraphicsDevice::setRenderTargets(colorCount, colors, depth, mipLevel, cubeFace, flags);
}

void RecordingGraphicsDevice::setRenderTargetsWithoutFlags(int32_t colorCount,
                                                           const RenderSurfaceHandle* colors,
                                                           RenderSurfaceHandle depth, int32_t mipLevel,
                                                           int32_t cubeFace) {
    // Has a name of its own and no flags value, so it is distinguishable from setRenderTargets.
    // Should the base forward to that method, the open scope keeps the second name out of the
    // list.
    CallScope scope(
        *this, "setRenderTargetsWithoutFlags",
        recordingJoin({recordingInt(colorCount), recordingInt(mipLevel), recordingInt(cubeFace)}));
    NullGraphicsDevice::setRenderTargetsWithoutFlags(colorCount, colors, depth, mipLevel, cubeFace);
}

void RecordingGraphicsDevice::discardContents(RenderSurfaceHandle* surface) {
    CallScope scope(*this, "discardContents", "");
    NullGraphicsDevice::discardContents(surface);
}

void RecordingGraphicsDevice::markBoundSurfacesUndefined() {
    CallScope scope(*this, "markBoundSurfacesUndefined", "");
    NullGraphicsDevice::markBoundSurfacesUndefined();
}

void RecordingGraphicsDevice::beginFrame() {
    CallScope scope(*this, "beginFrame", "");
    NullGraphicsDevice::beginFrame();
}

void RecordingGraphicsDevice::endFrame() {
    CallScope scope(*this, "endFrame", "");
    NullGraphicsDevice::endFrame();
}

void RecordingGraphicsDevice::presentFrame(const PresentParameters* parameters) {
    // A present with a rectangle names it: the target's four numbers, then the source's.
    std::string arguments;
    // Null parameters leave the text empty and give "presentFrame()". With parameters there are
    // eight numbers, for example "presentFrame(0,0,640,480,0,0,320,240)" for a 320 by 240 source
    // shown in a 640 by 480 target.
    if (parameters != nullptr) {
        const PresentParameters& p = *parameters;
        arguments =
            recordingJoin({recordingInt(p.targetX), recordingInt(p.targetY), recordingInt(p.targetWidth),
                           recordingInt(p.targetHeight), recordingInt(p.sourceX), recordingInt(p.sourceY),
                           recordingInt(p.sourceWidth), recordingInt(p.sourceHeight)});
    }
    CallScope scope(*this, "presentFrame", arguments);
    NullGraphicsDevice::presentFrame(parameters);
}

void RecordingGraphicsDevice::setTextureCombiners(int32_t value, const char* text) {
    // The null check is needed because building a std::string from a null pointer is undefined.
    // The text is inserted as it is, so commas inside it look like further arguments.
    CallScope scope(*this, "setTextureCombiners",
                    recordingJoin({recordingInt(value), text != nullptr ? std::string(text) : "null"}));
    NullGraphicsDevice::setTextureCombiners(value, text);
}

void RecordingGraphicsDevice::immediateBegin(int32_t primitive) {
    CallScope scope(*this, "immediateBegin", recordingInt(primitive));
    NullGraphicsDevice::immediateBegin(primitive);
}

void RecordingGraphicsDevice::immediateEnd() {
    CallScope scope(*this, "immediateEnd", "");
    NullGraphicsDevice::immediateEnd();
}

void RecordingGraphicsDevice::setStereoTarget(int32_t eye) {
    CallScope scope(*this, "setStereoTarget", recordingInt(eye));
    NullGraphicsDevice::setStereoTarget(eye);
}

void RecordingGraphicsDevice::setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) {
    CallScope scope(*this, "setUnorderedAccessBuffer",
                    recordingJoin({recordingInt(index), recordingInt(buffer)}));
    NullGraphicsDevice::setUnorderedAccessBuffer(index, buffer);
}

void RecordingGraphicsDevice::setUnorderedAccessSurface(int32_t index, RenderSurfaceHandle surface) {
    // Records presence and not identity: binding a surface at index 1 gives "1,1" and unbinding it
    // gives "1,0".
    CallScope scope(*this, "setUnorderedAccessSurface",
                    recordingJoin({recordingInt(index), recordingBool(surface != nullptr)}));
    NullGraphicsDevice::setUnorderedAccessSurface(index, surface);
}

void RecordingGraphicsDevice::drawGeneratedVertices(int32_t topology, int32_t vertexCount,
                                                    int32_t instanceCount) {
    // This draw is a device method, so it opens its scope directly and does not go through
    // recordDraw; the base call is therefore covered by the scope as well.
    CallScope scope(
        *this, "drawGeneratedVertices",
        recordingJoin({recordingInt(topology), recordingInt(vertexCount), recordingInt(instanceCount)}));
    NullGraphicsDevice::drawGeneratedVertices(topology, vertexCount, instanceCount);
}

void RecordingGraphicsDevice::drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer,
                                                            int32_t byteOffset) {
    CallScope scope(*this, "drawGeneratedVerticesIndirect",
                    recordingJoin({recordingInt(topology), recordingInt(buffer), recordingInt(byteOffset)}));
    NullGraphicsDevice::drawGeneratedVerticesIndirect(topology, buffer, byteOffset);
}

void RecordingGraphicsDevice::makeContextCurrent(GlContextRecord* context) {
    // The address is written in decimal and can change from run to run, so an expected text has to
    // be built from the same pointer and not from a fixed number.
    CallScope scope(*this, "makeContextCurrent",
                    recordingInt(static_cast<int64_t>(reinterpret_cast<uintptr_t>(context))));
    NullGraphicsDevice::makeContextCurrent(context);
}

RecordingGraphicsDevice* createRecordingGraphicsDevice() {
    // The null device's creator fills the capability record; the device it makes is not needed.
    GraphicsDevice* filler = createNullGraphicsDevice();
    // The filler is deleted before the recording device is constructed, so the two do not exist at
    // the same time. The capability record has to outlast the filler for this order to work.
    VIREO_DELETE(filler, kMemLabelGfxDevice);
    // The new device is returned without being installed anywhere, and the caller takes charge of
    // it. It was allocated under kMemLabelGfxDevice, the label to use when deleting it.
    return VIREO_NEW(RecordingGraphicsDevice, kMemLabelGfxDevice);
}

} // namespace vireo
