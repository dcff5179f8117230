/*
 * Turns the stored kernel and constant-buffer records into device programs, device buffers and
 * per-kernel binding tables, and dispatches kernels from them. awake drops the former device side
 * and builds a new one; the write and bind methods then change host memory only, and runKernel
 * hands that state to the device. Records and tables run in parallel, with the same index meaning
 * the same entry in both, so changed records need a new awake before the tables are used again. A
 * set bit in dirtyConstantBuffers marks a constant buffer whose host bytes have yet to be sent.
 */
#include "gfx/shaders/ComputeProgram.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"

#include <cstring>

namespace vireo {

namespace {

// The memory label of the device-side tables and the constant block.
constexpr MemoryLabel kComputeTablesLabel = kMemLabelGfxDevice;

// Linear search that needs only a name member, so it serves kernels, constant buffers and binding
// entries alike. With duplicate names the first entry wins.
template <typename Entry> int32_t computeFindEntry(const DynamicArray<Entry>& entries, NameId name) {
    for (size_t j = 0; j < entries.size(); ++j) {
        if (entries[j].name == name) {
            return static_cast<int32_t>(j);
        }
    }
    return -1;
}

} // namespace

ComputeProgram::ComputeProgram(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), kernels(label), constantBuffers(label) {}

ComputeProgram::~ComputeProgram() {
    releaseDeviceKernels();
}

// The release has to come first: createDeviceKernels overwrites the table and constant pointers
// without freeing what they held.
void ComputeProgram::awake(int32_t mode) {
    NamedAsset::awake(mode);
    releaseDeviceKernels();
    createDeviceKernels();
}

// Guards the fixed-size arrays. The code that fills the tables and the local arrays of runKernel
// index them without further checks, so nothing may be built from records that fail here. All
// records are looked at before the single report. A negative byteSize passes and is laid out as an
// empty buffer.
bool ComputeProgram::recordsFitTables() const {
    bool fits = constantBuffers.size() <= static_cast<size_t>(kMaxComputeConstantBuffers);
    for (const ComputeConstantBufferRecord& buffer : constantBuffers) {
        fits = fits && buffer.byteSize <= kMaxComputeConstantBufferBytes;
    }
    for (const ComputeKernelRecord& kernel : kernels) {
        for (size_t n :
             {kernel.constantBufferBindings.size(), kernel.textureBindings.size(),
              kernel.samplerBindings.size(), kernel.bufferBindings.size(), kernel.readWriteBindings.size()}) {
            fits = fits && n <= static_cast<size_t>(kMaxComputeConstantBuffers);
        }
    }
    if (!fits) {
        VIREO_REPORT(kComputeTooManyBindingsText, kDiagnosticError, getInstanceId());
    }
    return fits;
}

// Turns one record into the table the device reads. The table arrives as raw memory, so it is
// zeroed first; that also leaves each texture and buffer unbound and, without a device, the
// program handle zero.
void ComputeProgram::fillKernelTable(const ComputeKernelRecord& record, ComputeKernelBindings& table) {
    std::memset(&table, 0, sizeof(table));
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->createComputeProgram(table.program, record.bytecode.data(),
                                     static_cast<int32_t>(record.bytecode.size()));
    }
    // Zero is a usable slot, so the mark for an unused constant buffer has to be -1 and must be
    // set after the memset.
    for (int32_t& slot : table.constantBufferSlots) {
        slot = -1;
    }
    // This list is indexed by the program's constant buffer, not by the position in the record. If
    // a kernel binds only the program's third buffer at slot 0, constantBufferSlots[2] becomes 0
    // and the others stay -1. Names that the program does not declare are skipped.
    for (const ComputeBindingEntry& entry : record.constantBufferBindings) {
        const int32_t buffer = computeFindEntry(constantBuffers, entry.name);
        if (buffer >= 0) {
            table.constantBufferSlots[buffer] = entry.slot;
        }
    }
    for (size_t j = 0; j < record.textureBindings.size(); ++j) {
        table.textureSlots[j] = record.textureBindings[j].slot;
    }
    for (size_t j = 0; j < record.samplerBindings.size(); ++j) {
        const ComputeSamplerEntry& sampler = record.samplerBindings[j];
        // Packing goes through unsigned values, and the mask keeps a negative second from spilling
        // into the upper half. A first of 2 and a second of 5 give 0x00020005.
        table.samplers[j] = static_cast<int32_t>(static_cast<uint32_t>(sampler.first) << 16 |
                                                 (static_cast<uint32_t>(sampler.second) & 0xFFFFu));
    }
    for (size_t j = 0; j < record.bufferBindings.size(); ++j) {
        table.bufferSlots[j] = record.bufferBindings[j].slot;
    }
    for (size_t j = 0; j < record.readWriteBindings.size(); ++j) {
        table.readWriteSlots[j] = static_cast<uint32_t>(record.readWriteBindings[j].slot);
    }
}

// Places the constant buffers one after another in a single host block and records the size and
// start of each. Sizes of 64 and 32 give offsets 0 and 64 and a constantDataSize of 96. With at
// most 16 buffers of 65536 bytes the sum stays far inside int32_t.
void ComputeProgram::layOutConstantData() {
    dirtyConstantBuffers = 0;
    int32_t running = 0;
    for (size_t i = 0; i < constantBuffers.size(); ++i) {
        const int32_t size = constantBuffers[i].byteSize > 0 ? constantBuffers[i].byteSize : 0;
        constantBufferSizes[i] = size;
        constantBufferOffsets[i] = running;
        running += size;
    }
    constantDataSize = running;
    // The extra byte keeps the request above zero when there are no constants. A non-null
    // constantData also serves as the sign that the device side was laid out, which
    // releaseDeviceKernels and writeConstant test.
    constantData = static_cast<uint8_t*>(allocateLabeled(
        static_cast<size_t>(running) + 1, 16, kComputeTablesLabel, kAllocNoFlags, __FILE__, __LINE__));
    std::memset(constantData, 0, static_cast<size_t>(running) + 1);
}

// Expects a released state. When the records do not fit, kernelCount stays 0 and constantData
// null, so later binds, constant writes and dispatches find nothing to work on and return.
void ComputeProgram::createDeviceKernels() {
    if (!recordsFitTables()) {
        return;
    }
    kernelCount = static_cast<int32_t>(kernels.size());
    if (kernelCount > 0) {
        kernelBindings = static_cast<ComputeKernelBindings*>(allocateLabeled(
            sizeof(ComputeKernelBindings) * static_cast<size_t>(kernelCount), alignof(ComputeKernelBindings),
            kComputeTablesLabel, kAllocNoFlags, __FILE__, __LINE__));
        for (int32_t k = 0; k < kernelCount; ++k) {
            fillKernelTable(kernels[static_cast<size_t>(k)], kernelBindings[k]);
        }
    }
    // The layout has to precede the device call, which takes the sizes computed here.
    layOutConstantData();
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->createComputeBuffers(static_cast<int32_t>(constantBuffers.size()), constantBufferSizes,
                                     constantBufferHandles);
    }
}

// Can be called repeatedly, since each pointer and count is reset once its resource is gone. Host
// memory is freed even when there is no device any more.
void ComputeProgram::releaseDeviceKernels() {
    GraphicsDevice* device = getGraphicsDevice();
    // The program handles live in the table, so they are destroyed before it is freed.
    for (int32_t k = 0; k < kernelCount; ++k) {
        if (device != nullptr) {
            device->destroyComputeProgram(kernelBindings[k].program);
        }
    }
    if (kernelBindings != nullptr) {
        freeLabeled(kernelBindings, kComputeTablesLabel);
        kernelBindings = nullptr;
    }
    kernelCount = 0;
    if (constantData != nullptr) {
        const int32_t count = static_cast<int32_t>(constantBuffers.size());
        // The device takes pointers to the handles rather than the handles themselves, hence this
        // temporary array.
        ComputeHandle* handles[kMaxComputeConstantBuffers] = {};
        for (int32_t i = 0; i < count && i < kMaxComputeConstantBuffers; ++i) {
            handles[i] = &constantBufferHandles[i];
        }
        if (device != nullptr) {
            device->destroyComputeBuffers(count, handles);
        }
        std::memset(constantBufferHandles, 0, sizeof(constantBufferHandles));
        freeLabeled(constantData, kComputeTablesLabel);
        constantData = nullptr;
    }
    constantDataSize = 0;
    dirtyConstantBuffers = 0;
}

// Searches the records, not the tables, so it can return an index even if no device kernels were
// created; the methods that take an index check it against kernelCount.
int32_t ComputeProgram::kernelIndexForName(NameId name) const {
    return computeFindEntry(kernels, name);
}

// The pointer leads into the live table and is valid until the next release or awake.
const ComputeKernelBindings* ComputeProgram::getKernelBindings(int32_t kernel) const {
    return kernel >= 0 && kernel < kernelCount ? &kernelBindings[kernel] : nullptr;
}

void ComputeProgram::writeConstant(NameId name, uint32_t byteCount, const void* source) {
    if (constantData == nullptr || source == nullptr) {
        return;
    }
    for (size_t i = 0; i < constantBuffers.size(); ++i) {
        const int64_t size = constantBufferSizes[i];
        for (const ComputeConstantRecord& constant : constantBuffers[i].constants) {
            if (!(constant.name == name)) {
                continue;
            }
            // The sum is formed in 64 bits so that a large byteCount cannot wrap past the test. In
            // a 64-byte buffer, 16 bytes at offset 48 end at 64 and fit, while 20 bytes end at 68
            // and are refused. Matches in earlier buffers stay written.
            if (constant.offset < 0 || constant.offset >= size ||
                static_cast<int64_t>(constant.offset) + byteCount > size) {
                return;
            }
            dirtyConstantBuffers |= 1u << i;
            std::memcpy(constantData + constantBufferOffsets[i] + constant.offset, source, byteCount);
        }
    }
}

// A name may stand in both the texture and the read-write list; each list is searched on its own
// and both are updated.
void ComputeProgram::bindKernelTexture(int32_t kernel, NameId name, TextureId texture) {
    if (kernel < 0 || kernel >= kernelCount) {
        return;
    }
    const ComputeKernelRecord& record = kernels[static_cast<size_t>(kernel)];
    ComputeKernelBindings& table = kernelBindings[kernel];
    const int32_t textureIndex = computeFindEntry(record.textureBindings, name);
    if (textureIndex >= 0) {
        table.textureIds[textureIndex] = texture;
    }
    const int32_t readWrite = computeFindEntry(record.readWriteBindings, name);
    if (readWrite >= 0) {
        table.readWriteTextures[readWrite] = texture;
        // Marks the slot word as holding a texture: slot 3 becomes 0x80000003. A buffer handle
        // bound earlier stays in readWriteBuffers, and this bit tells which of the two counts.
        table.readWriteSlots[readWrite] |= kComputeReadWriteTextureBit;
    }
}

void ComputeProgram::bindKernelBuffer(int32_t kernel, NameId name, ComputeHandle buffer) {
    if (kernel < 0 || kernel >= kernelCount) {
        return;
    }
    const ComputeKernelRecord& record = kernels[static_cast<size_t>(kernel)];
    ComputeKernelBindings& table = kernelBindings[kernel];
    const int32_t bufferIndex = computeFindEntry(record.bufferBindings, name);
    if (bufferIndex >= 0) {
        table.bufferHandles[bufferIndex] = static_cast<int32_t>(buffer);
    }
    const int32_t readWrite = computeFindEntry(record.readWriteBindings, name);
    if (readWrite >= 0) {
        table.readWriteBuffers[readWrite] = static_cast<int32_t>(buffer);
        // Clears the texture mark again, so 0x80000003 goes back to 3 and the buffer is the one
        // that counts.
        table.readWriteSlots[readWrite] &= ~kComputeReadWriteTextureBit;
    }
}

// Gathers the kernel's table into the flat arrays the device calls take, then sets constants, sets
// resources and dispatches, in that order. The group counts are passed on unchecked.
void ComputeProgram::runKernel(int32_t kernel, int32_t x, int32_t y, int32_t z) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr || getGraphicsCaps().hasComputeShaders == 0) {
        VIREO_REPORT(kComputeUnsupportedText, kDiagnosticError, getInstanceId());
        return;
    }
    if (kernel < 0 || kernel >= kernelCount) {
        return;
    }
    const ComputeKernelRecord& record = kernels[static_cast<size_t>(kernel)];
    const ComputeKernelBindings& table = kernelBindings[kernel];
    const int32_t bufferCount = static_cast<int32_t>(constantBuffers.size());

    ComputeConstantBinding constants[kMaxComputeConstantBuffers];
    // Every constant buffer of the program is listed, including those this kernel does not use,
    // which carry slot -1. The index therefore matches the bits of dirtyConstantBuffers.
    for (int32_t i = 0; i < bufferCount; ++i) {
        constants[i].buffer = constantBufferHandles[i];
        constants[i].words[kComputeConstantWordOffset] = constantBufferOffsets[i];
        constants[i].words[kComputeConstantWordSize] = constantBufferSizes[i];
        constants[i].words[kComputeConstantWordSlot] = table.constantBufferSlots[i];
    }
    device->setComputeConstants(bufferCount, constants, dirtyConstantBuffers, constantData, constantDataSize);

    int32_t textures[kMaxComputeConstantBuffers * 2];
    int32_t buffers[kMaxComputeConstantBuffers * 2];
    int32_t readWrites[kMaxComputeConstantBuffers * 3];
    const int32_t textureCount = static_cast<int32_t>(record.textureBindings.size());
    const int32_t samplerCount = static_cast<int32_t>(record.samplerBindings.size());
    const int32_t bufferBindingCount = static_cast<int32_t>(record.bufferBindings.size());
    const int32_t readWriteCount = static_cast<int32_t>(record.readWriteBindings.size());
    // Textures and buffers go out as pairs of resource and slot, read-write entries as triples of
    // buffer, texture and slot word. Samplers are already packed and are passed straight from the
    // table.
    for (int32_t j = 0; j < textureCount; ++j) {
        textures[2 * j] = table.textureIds[j];
        textures[2 * j + 1] = table.textureSlots[j];
    }
    for (int32_t j = 0; j < bufferBindingCount; ++j) {
        buffers[2 * j] = table.bufferHandles[j];
        buffers[2 * j + 1] = table.bufferSlots[j];
    }
    for (int32_t j = 0; j < readWriteCount; ++j) {
        readWrites[3 * j] = table.readWriteBuffers[j];
        readWrites[3 * j + 1] = table.readWriteTextures[j];
        readWrites[3 * j + 2] = static_cast<int32_t>(table.readWriteSlots[j]);
    }
    device->setComputeResources(textureCount, textures, samplerCount, table.samplers, bufferBindingCount,
                                buffers, readWriteCount, readWrites);
    device->dispatchCompute(table.program, x, y, z);

    // Only the buffers this kernel uses become clean. With bits 0 and 2 dirty and a kernel that
    // uses buffer 0 alone, bit 2 stays set for a later kernel that needs it.
    for (int32_t i = 0; i < bufferCount; ++i) {
        if (table.constantBufferSlots[i] >= 0) {
            dirtyConstantBuffers &= ~(1u << i);
        }
    }
}

Object* createComputeProgramObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ComputeProgram, label, label, mode);
}

namespace {

// The base class record has to exist before a class derived from it is added; the test keeps it
// from being registered twice.
void computeProgramRegisterClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(ComputeProgram::kClassId, NamedAsset::kClassId, ComputeProgram::kClassName,
                   static_cast<int32_t>(sizeof(ComputeProgram)), createComputeProgramObject, false);
}

} // namespace

// Only hands over the callback; the class record itself is added when that callback runs.
void registerComputeProgramClass() {
    registerClassCallbacks(ComputeProgram::kClassId, computeProgramRegisterClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
