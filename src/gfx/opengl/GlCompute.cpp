// Compute on desktop OpenGL 4.3: a program's kernel is GLSL compute source text, compiled and linked into a
// program object whose name is the kernel's handle; an element buffer is a shader-storage buffer object
// (with a 4-byte counter buffer beside it for the counter kinds); constant buffers are uniform buffer
// objects. A dispatch binds constant buffers at their slots as uniform blocks, buffers and read-write
// buffers as shader-storage blocks, textures on texture units and read-write textures as RGBA8 images;
// after it a memory barrier makes the written buffers visible to read-backs and later draws, and the
// drawing program the device had bound is bound again. Element buffers also serve draws: as random-write
// buffers of a drawing program and as the arguments of an indirect draw of generated vertices.

#include "gfx/opengl/OpenGLGraphicsDevice.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlGpuProgram.h"
#include "gfx/opengl/GlVertexBuffer.h"
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/GpuElementBuffer.h"

#include <unordered_map>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kGlComputeShader = 0x91B9;
constexpr uint32_t kGlDrawIndirectBuffer = 0x8F3F;
constexpr uint32_t kGlShaderStorageBuffer = 0x90D2;
constexpr uint32_t kGlUniformBuffer = 0x8A11;
constexpr uint32_t kGlCopyReadBuffer = 0x8F36;
constexpr uint32_t kGlCopyWriteBuffer = 0x8F37;
constexpr uint32_t kGlDynamicCopy = 0x88EA;
constexpr uint32_t kGlDynamicDraw = 0x88E8;
constexpr uint32_t kGlCompileStatus = 0x8B81;
constexpr uint32_t kGlLinkStatus = 0x8B82;
// All bits set is the GL value that asks for every kind of barrier, so one call covers
// shader-storage, uniform, image, texture and indirect-command reads alike.
constexpr uint32_t kGlAllBarrierBits = 0xFFFFFFFFu;
constexpr uint32_t kGlReadWrite = 0x88BA;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlComputeSlotMask = 0xFFFFu;
// The arguments of an indirect draw of vertices: count, instance count, first vertex, base instance.
constexpr uint32_t kGlIndirectDrawArgumentBytes = 16;
// Textures are bound as the fragment stage binds them, through the device's unit caches.
constexpr int32_t kGlComputeTextureStage = 2;

// Gate for the methods that create objects, bind kernel inputs or dispatch. Methods that work on
// existing buffers test computeObjects for null instead, which is enough because that table is
// first made by a creation that has passed this check.
bool glComputeAvailable() {
    return getGraphicsCaps().hasComputeShaders != 0;
}

// The driver's log of a shader or program, for the report of a failed compile or link.
String glComputeInfoLog(uint32_t object, bool program) {
    // The array starts zeroed and the driver is offered one byte less than its size, so the text
    // ends in a zero even when the driver writes nothing. Logs longer than 1023 bytes are cut.
    char text[1024] = {};
    int32_t length = 0;
    if (program) {
        gl().getProgramInfoLog(object, sizeof(text) - 1, &length, text);
    } else {
        gl().getShaderInfoLog(object, sizeof(text) - 1, &length, text);
    }
    return String(text);
}

// Returns the linked program's GL name, or 0 after reporting the driver's log. The failure paths
// delete what they made, so a caller that gets 0 has nothing to free.
uint32_t glComputeBuildProgram(const char* source, int32_t size) {
    const uint32_t shader = gl().createShader(kGlComputeShader);
    // The length is passed explicitly, so the source text need not end in a zero byte.
    gl().shaderSource(shader, 1, &source, &size);
    gl().compileShader(shader);
    int32_t compiled = 0;
    gl().getShaderiv(shader, kGlCompileStatus, &compiled);
    if (compiled == 0) {
        String message;
        formatString(message, "A compute kernel does not compile: %s",
                     glComputeInfoLog(shader, false).c_str());
        VIREO_REPORT_ERROR(message.c_str());
        gl().deleteShader(shader);
        return 0;
    }
    const uint32_t program = gl().createProgram();
    gl().attachShader(program, shader);
    gl().linkProgram(program);
    // Deleting an attached shader just marks it: GL keeps it until the program goes away. Doing it
    // before the link check means both outcomes are covered by deleting the program alone.
    gl().deleteShader(shader);
    int32_t linked = 0;
    gl().getProgramiv(program, kGlLinkStatus, &linked);
    if (linked == 0) {
        String message;
        formatString(message, "A compute kernel does not link: %s", glComputeInfoLog(program, true).c_str());
        VIREO_REPORT_ERROR(message.c_str());
        gl().deleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

// The two tables are keyed differently. An element buffer is found by a handle the caller chose
// and maps to GL names, while a constant buffer's handle is its GL name itself.
struct OpenGLGraphicsDevice::GlComputeObjects {
    struct ElementBuffer {
        uint32_t buffer = 0;
        uint32_t counter = 0; // 0 unless the kind carries a counter
        // Size of the data store, the bound for reads, writes, counter copies and indirect
        // arguments. It never exceeds 0x7fffffff, because creation refuses more.
        uint32_t bytes = 0;
    };
    std::unordered_map<ComputeHandle, ElementBuffer> elementBuffers;
    // Constant buffers by GL name, with their sizes.
    std::unordered_map<ComputeHandle, int32_t> constantBuffers;
};

// Makes the tables on first use. The two creating methods come through here; lookups and
// destruction read computeObjects directly, so asking about an unknown handle allocates nothing.
OpenGLGraphicsDevice::GlComputeObjects& OpenGLGraphicsDevice::getComputeObjects() {
    if (computeObjects == nullptr) {
        computeObjects = VIREO_NEW(GlComputeObjects, kMemLabelGfxDevice);
    }
    return *computeObjects;
}

// Deletes the GL buffers of both tables, then the tables. Kernel programs are not recorded here,
// so they have to be released through destroyComputeProgram.
void OpenGLGraphicsDevice::releaseComputeObjects() {
    if (computeObjects == nullptr) {
        return;
    }
    for (auto& [handle, record] : computeObjects->elementBuffers) {
        (void)handle;
        for (uint32_t* name : {&record.buffer, &record.counter}) {
            // The entry point is tested because it may not have been loaded; the records are then
            // dropped without a GL call.
            if (*name != 0 && gl().deleteBuffers != nullptr) {
                gl().deleteBuffers(1, name);
            }
        }
    }
    for (auto& [name, size] : computeObjects->constantBuffers) {
        (void)size;
        if (gl().deleteBuffers != nullptr) {
            gl().deleteBuffers(1, &name);
        }
    }
    VIREO_DELETE(computeObjects, kMemLabelGfxDevice);
    // Cleared so that a second release returns at once and a later creation starts with empty
    // tables.
    computeObjects = nullptr;
}

// ---- element buffers ----

void OpenGLGraphicsDevice::createComputeBuffer(ComputeHandle handle, int32_t count, int32_t stride,
                                               int32_t type) {
    if (!glComputeAvailable()) {
        VIREO_REPORT_ERROR(kComputeUnsupportedText);
        return;
    }
    // The product is formed in 64 bits so the limit test sees the true size: 65536 elements of
    // 32768 bytes give 2147483648, one above the limit, where a 32-bit product would overflow.
    const int64_t bytes = static_cast<int64_t>(count) * stride;
    if (handle == 0 || count < 0 || stride < 0 || bytes > 0x7fffffff) {
        VIREO_REPORT_ERROR("A compute buffer needs a handle and at most 2 GB of elements");
        return;
    }
    GlComputeObjects::ElementBuffer record;
    record.bytes = static_cast<uint32_t>(bytes);
    gl().genBuffers(1, &record.buffer);
    gl().bindBuffer(kGlShaderStorageBuffer, record.buffer);
    gl().bufferData(kGlShaderStorageBuffer, static_cast<intptr_t>(bytes), nullptr, kGlDynamicCopy);
    // The counter lives in a buffer of its own and starts at 0, so the element data keeps its full
    // size and a read-back of the elements does not contain the count.
    if ((static_cast<uint32_t>(type) & kElementBufferCounterKinds) != 0) {
        const uint32_t zero = 0;
        gl().genBuffers(1, &record.counter);
        gl().bindBuffer(kGlShaderStorageBuffer, record.counter);
        gl().bufferData(kGlShaderStorageBuffer, sizeof(zero), &zero, kGlDynamicCopy);
    }
    gl().bindBuffer(kGlShaderStorageBuffer, 0);
    getComputeObjects().elementBuffers[handle] = record;
}

void OpenGLGraphicsDevice::destroyComputeBuffer(ComputeHandle handle) {
    if (computeObjects == nullptr) {
        return;
    }
    auto found = computeObjects->elementBuffers.find(handle);
    if (found == computeObjects->elementBuffers.end()) {
        return;
    }
    // A kind without a counter has 0 there and is passed over. An unknown handle has already
    // returned quietly, so destroying twice does nothing the second time.
    for (uint32_t* name : {&found->second.buffer, &found->second.counter}) {
        if (*name != 0) {
            gl().deleteBuffers(1, name);
        }
    }
    computeObjects->elementBuffers.erase(found);
}

void OpenGLGraphicsDevice::setComputeBufferData(ComputeHandle handle, const void* data, int32_t size) {
    if (computeObjects == nullptr || data == nullptr || size <= 0) {
        return;
    }
    auto found = computeObjects->elementBuffers.find(handle);
    // A write may be shorter than the buffer, in which case the bytes after it keep their
    // contents. The cast to unsigned is harmless here because sizes of 0 or less returned above.
    if (found == computeObjects->elementBuffers.end() || static_cast<uint32_t>(size) > found->second.bytes) {
        VIREO_REPORT_ERROR("A compute buffer write names no buffer or more bytes than it holds");
        return;
    }
    gl().bindBuffer(kGlShaderStorageBuffer, found->second.buffer);
    gl().bufferSubData(kGlShaderStorageBuffer, 0, size, data);
    gl().bindBuffer(kGlShaderStorageBuffer, 0);
}

void OpenGLGraphicsDevice::getComputeBufferData(ComputeHandle handle, void* destination, int32_t size) {
    if (computeObjects == nullptr || destination == nullptr || size <= 0) {
        return;
    }
    auto found = computeObjects->elementBuffers.find(handle);
    if (found == computeObjects->elementBuffers.end() || static_cast<uint32_t>(size) > found->second.bytes) {
        VIREO_REPORT_ERROR("A compute buffer read names no buffer or more bytes than it holds");
        return;
    }
    // Draws may have written the buffer as a random-write target: their writes become visible first.
    gl().memoryBarrier(kGlAllBarrierBits);
    gl().bindBuffer(kGlShaderStorageBuffer, found->second.buffer);
    // This call waits for the GPU to finish the work that writes the buffer, so a read-back in the
    // middle of a frame can stall the caller.
    gl().getBufferSubData(kGlShaderStorageBuffer, 0, size, destination);
    gl().bindBuffer(kGlShaderStorageBuffer, 0);
}

void OpenGLGraphicsDevice::copyBufferCounter(ComputeHandle source, ComputeHandle destination,
                                             int32_t offset) {
    if (computeObjects == nullptr || gl().copyBufferSubData == nullptr) {
        return;
    }
    auto from = computeObjects->elementBuffers.find(source);
    auto to = computeObjects->elementBuffers.find(destination);
    // A source without a counter is skipped in silence, like an unknown handle; an offset outside
    // the destination is reported.
    if (from == computeObjects->elementBuffers.end() || to == computeObjects->elementBuffers.end() ||
        from->second.counter == 0) {
        return;
    }
    // The four counter bytes must fit whole. With a 16-byte destination offset 12 passes (12 + 4 =
    // 16) and offset 16 is refused. The sum is taken in 64 bits so a large offset cannot wrap past
    // the test.
    if (offset < 0 || static_cast<uint64_t>(offset) + 4 > to->second.bytes) {
        VIREO_REPORT_ERROR("A compute buffer counter copy lands outside its destination");
        return;
    }
    // The copy targets exist for transfers like this one, so the shader-storage bindings that
    // kernels and draws use stay as they are.
    gl().bindBuffer(kGlCopyReadBuffer, from->second.counter);
    gl().bindBuffer(kGlCopyWriteBuffer, to->second.buffer);
    gl().copyBufferSubData(kGlCopyReadBuffer, kGlCopyWriteBuffer, 0, offset, 4);
    gl().bindBuffer(kGlCopyReadBuffer, 0);
    gl().bindBuffer(kGlCopyWriteBuffer, 0);
}

// ---- programs and constant buffers ----

void OpenGLGraphicsDevice::createComputeProgram(ComputeHandle& out, const void* bytecode, int32_t size) {
    // Cleared first, so each early return and a failed build leave 0, a kernel that
    // dispatchCompute ignores.
    out = 0;
    if (!glComputeAvailable()) {
        return;
    }
    if (bytecode == nullptr || size <= 0) {
        VIREO_REPORT_ERROR("A compute kernel has no program text");
        return;
    }
    out = glComputeBuildProgram(static_cast<const char*>(bytecode), size);
}

void OpenGLGraphicsDevice::destroyComputeProgram(ComputeHandle& program) {
    if (program != 0 && gl().deleteProgram != nullptr) {
        gl().deleteProgram(program);
    }
    program = 0;
}

void OpenGLGraphicsDevice::createComputeBuffers(int32_t count, const int32_t* sizes,
                                                ComputeHandle* outHandles) {
    for (int32_t i = 0; i < count && i < kMaxComputeConstantBuffers; ++i) {
        outHandles[i] = 0;
        // A refused entry keeps handle 0 and its place, so handles stay aligned with sizes: sizes
        // 64, 0, 16 give a name, 0, a name.
        if (!glComputeAvailable() || sizes[i] <= 0) {
            continue;
        }
        uint32_t name = 0;
        gl().genBuffers(1, &name);
        gl().bindBuffer(kGlUniformBuffer, name);
        gl().bufferData(kGlUniformBuffer, sizes[i], nullptr, kGlDynamicDraw);
        gl().bindBuffer(kGlUniformBuffer, 0);
        // The size is remembered because setComputeConstants accepts an upload only when it has
        // exactly this length.
        getComputeObjects().constantBuffers[name] = sizes[i];
        outHandles[i] = name;
    }
}

void OpenGLGraphicsDevice::destroyComputeBuffers(int32_t count, ComputeHandle* const* handles) {
    if (count < 0 || count > kMaxComputeConstantBuffers) {
        VIREO_REPORT_ERROR("At most 16 compute buffers are destroyed at once");
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (handles[i] == nullptr || *handles[i] == 0) {
            continue;
        }
        // erase returns how many records it removed, so a GL name is deleted only if this device
        // recorded it as a constant buffer. The caller's handle is zeroed either way, and a
        // repeated pointer in the list is then skipped.
        if (computeObjects != nullptr && computeObjects->constantBuffers.erase(*handles[i]) != 0) {
            gl().deleteBuffers(1, handles[i]);
        }
        *handles[i] = 0;
    }
}

// Uploads the constant buffers whose bit is set in the mask and binds the listed ones at their
// slots. Bit i refers to position i in the list, not to the slot number.
void OpenGLGraphicsDevice::setComputeConstants(int32_t count, const ComputeConstantBinding* buffers,
                                               uint32_t dirtyMask, const void* data, int32_t dataSize) {
    if (computeObjects == nullptr || count < 0 || count > kMaxComputeConstantBuffers) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const ComputeConstantBinding& binding = buffers[i];
        const int32_t slot = binding.words[kComputeConstantWordSlot];
        auto found = computeObjects->constantBuffers.find(binding.buffer);
        // A negative slot means the buffer is not bound, and its data is not uploaded either, even
        // when its dirty bit is set.
        if (slot < 0 || found == computeObjects->constantBuffers.end()) {
            continue;
        }
        const int32_t offset = binding.words[kComputeConstantWordOffset];
        const int32_t size = binding.words[kComputeConstantWordSize];
        if ((dirtyMask & (1u << i)) != 0 && data != nullptr) {
            // The upload replaces the whole store, so the size must equal the created one. For a
            // 64-byte buffer at offset 256, constant data of 320 bytes passes and 319 is refused.
            // A refused buffer is also not bound, so its slot keeps what it had.
            if (offset < 0 || size != found->second || static_cast<int64_t>(offset) + size > dataSize) {
                VIREO_REPORT_ERROR("A compute constant buffer's range lies outside the constant data");
                continue;
            }
            gl().bindBuffer(kGlUniformBuffer, binding.buffer);
            gl().bufferData(kGlUniformBuffer, size, static_cast<const uint8_t*>(data) + offset,
                            kGlDynamicDraw);
        }
        // Done for clean buffers too: their contents are unchanged, but the slot may hold another
        // kernel's buffer since the last call.
        gl().bindBufferBase(kGlUniformBuffer, static_cast<uint32_t>(slot), binding.buffer);
    }
}

// Textures and buffers come as pairs of handle and slot, read-write entries as triples of buffer
// handle, texture and slot word. The unnamed count and list are ignored.
void OpenGLGraphicsDevice::setComputeResources(int32_t textureCount, const int32_t* textures, int32_t,
                                               const int32_t*, int32_t bufferCount, const int32_t* buffers,
                                               int32_t readWriteCount, const int32_t* readWrites) {
    if (!glComputeAvailable()) {
        return;
    }
    // An unknown handle yields 0, and binding 0 empties the slot, so the kernel does not see a
    // buffer left there by an earlier dispatch.
    const auto storageName = [this](int32_t handle) -> uint32_t {
        if (computeObjects == nullptr) {
            return 0;
        }
        auto found = computeObjects->elementBuffers.find(static_cast<ComputeHandle>(handle));
        return found != computeObjects->elementBuffers.end() ? found->second.buffer : 0;
    };
    for (int32_t j = 0; j < textureCount; ++j) {
        // The low 16 bits of the slot word select the unit; a word of 0x00010002 gives unit 2.
        setTexture(kGlComputeTextureStage,
                   static_cast<int32_t>(static_cast<uint32_t>(textures[2 * j + 1]) & kGlComputeSlotMask), 0,
                   textures[2 * j], kTextureDimension2D, 0.0f);
    }
    for (int32_t j = 0; j < bufferCount; ++j) {
        gl().bindBufferBase(kGlShaderStorageBuffer, static_cast<uint32_t>(buffers[2 * j + 1]),
                            storageName(buffers[2 * j]));
    }
    // Read-write buffers share the shader-storage slots with the buffers bound above, and being
    // bound later they win when both name the same slot.
    for (int32_t j = 0; j < readWriteCount; ++j) {
        const uint32_t slot = static_cast<uint32_t>(readWrites[3 * j + 2]);
        const uint32_t unit = slot & ~kComputeReadWriteTextureBit;
        // The flag bit in the slot word decides which of the triple's first two values counts: the
        // texture when set, the buffer handle when clear. The remaining bits are the unit.
        if ((slot & kComputeReadWriteTextureBit) != 0) {
            const uint32_t name =
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(readWrites[3 * j + 1])));
            // Unlike a missing buffer, a texture that is not found leaves its image unit as it
            // was.
            if (name != 0 && gl().bindImageTexture != nullptr) {
                gl().bindImageTexture(unit, name, 0, 0, 0, kGlReadWrite, kGlRgba8);
            }
        } else {
            gl().bindBufferBase(kGlShaderStorageBuffer, unit, storageName(readWrites[3 * j]));
        }
    }
}

// Runs the kernel with whatever is bound at that moment, so setComputeConstants and
// setComputeResources must come first.
void OpenGLGraphicsDevice::dispatchCompute(ComputeHandle kernel, int32_t x, int32_t y, int32_t z) {
    if (!glComputeAvailable()) {
        VIREO_REPORT_ERROR(kComputeUnsupportedText);
        return;
    }
    // Negative counts must stop here, since the casts below would turn -1 into 4294967295 groups.
    // A kernel of 0 is one that failed to build.
    if (kernel == 0 || x <= 0 || y <= 0 || z <= 0) {
        return;
    }
    gl().useProgram(kernel);
    gl().dispatchCompute(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z));
    // Among the later uses this covers is an indirect draw whose arguments the kernel has just
    // written.
    gl().memoryBarrier(kGlAllBarrierBits);
    // The drawing program the stage caches name is bound again.
    const ProgramStage& vertex = programStages[1];
    // The useProgram call above does not go through the stage caches, which still name the drawing
    // program; without this the kernel would stay current behind their back. When the stage holds
    // no GLSL program, 0 is bound.
    gl().useProgram(vertex.kind == kGlProgramGlsl && vertex.object > 0 ? static_cast<uint32_t>(vertex.object)
                                                                       : 0);
}

// ---- random-write buffers and generated vertices ----

void OpenGLGraphicsDevice::setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) {
    if (!glComputeAvailable()) {
        VIREO_REPORT_ERROR(kComputeUnsupportedText);
        return;
    }
    if (index < 0) {
        VIREO_REPORT_ERROR("A random-write buffer needs an index of 0 or more");
        return;
    }
    // An unknown handle leaves 0, which empties the slot. These are the same shader-storage slots
    // setComputeResources fills, so the later of the two calls decides what an index holds.
    uint32_t name = 0;
    if (computeObjects != nullptr) {
        auto found = computeObjects->elementBuffers.find(buffer);
        name = found != computeObjects->elementBuffers.end() ? found->second.buffer : 0;
    }
    gl().bindBufferBase(kGlShaderStorageBuffer, static_cast<uint32_t>(index), name);
}

// The draw state of vertices a program generates: no vertex arrays and no buffers, the program's values.
void OpenGLGraphicsDevice::prepareGeneratedVertexDraw() {
    unbindGlBuffers();
    beforeDraw(false);
    // The requests are emptied before the array states are updated, so the update works from an
    // empty set and no array of an earlier draw stays requested.
    clearRequestedClientArrays();
    updateClientArrayStates();
    prepareDraw();
}

void OpenGLGraphicsDevice::drawGeneratedVertices(int32_t topology, int32_t vertexCount,
                                                 int32_t instanceCount) {
    // Only more than one instance needs the instanced entry point; a single one goes through
    // drawArrays and works in contexts that lack it.
    if (instanceCount > 1 && gl().drawArraysInstanced == nullptr) {
        VIREO_REPORT_ERROR("OpenGL: this context draws no instances; the generated vertices are not drawn");
        return;
    }
    if (vertexCount <= 0 || instanceCount <= 0) {
        return;
    }
    prepareGeneratedVertexDraw();
    const uint32_t mode = glModeForTopology(topology);
    if (instanceCount == 1) {
        gl().drawArrays(mode, 0, vertexCount);
    } else {
        gl().drawArraysInstanced(mode, 0, vertexCount, instanceCount);
    }
}

void OpenGLGraphicsDevice::drawGeneratedVerticesIndirect(int32_t topology, ComputeHandle buffer,
                                                         int32_t byteOffset) {
    if (gl().drawArraysIndirect == nullptr || !glComputeAvailable()) {
        VIREO_REPORT_ERROR(
            "OpenGL: this context has no indirect draws; the generated vertices are not drawn");
        return;
    }
    const GlComputeObjects::ElementBuffer* record = nullptr;
    if (computeObjects != nullptr) {
        auto found = computeObjects->elementBuffers.find(buffer);
        record = found != computeObjects->elementBuffers.end() ? &found->second : nullptr;
    }
    if (record == nullptr) {
        VIREO_REPORT_ERROR("OpenGL: an indirect draw names no element buffer of this device");
        return;
    }
    // The four 32-bit arguments must lie whole in the buffer. In a 32-byte buffer offset 16 passes
    // (16 + 16 = 32), 20 runs past the end and 18 is not a multiple of 4.
    if (byteOffset < 0 || byteOffset % 4 != 0 ||
        static_cast<uint64_t>(byteOffset) + kGlIndirectDrawArgumentBytes > record->bytes) {
        VIREO_REPORT_ERROR(
            "OpenGL: an indirect draw's arguments do not lie whole and 4-aligned in its buffer");
        return;
    }
    prepareGeneratedVertexDraw();
    // Bound after the draw state is prepared, so that nothing in the preparation can change this
    // target before the draw reads it.
    gl().bindBuffer(kGlDrawIndirectBuffer, record->buffer);
    // With a buffer on the indirect target GL takes the pointer argument as a byte offset into it,
    // hence the cast from an integer.
    gl().drawArraysIndirect(glModeForTopology(topology),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(byteOffset)));
    gl().bindBuffer(kGlDrawIndirectBuffer, 0);
}

} // namespace vireo
