#pragma once
// ComputeProgram: the asset of general-purpose device programs ("kernels") in the form the back end
// accepts, with the reflection data that binds them: per kernel, the constant buffers, textures, samplers,
// buffers and read-write resources it uses and at which slots; for the program, its constant buffers and
// the byte offsets of their named constants. Awake creates one device program per kernel and the device
// constant buffers and keeps one binding table per kernel. Scripts look kernels up by name, write constants
// by name, bind textures and element buffers by resource name and dispatch a kernel with group counts.
//
// Unknown names and kernel indices are ignored silently; a dispatch on a device without compute reports
// an error and does nothing.

#include "core/containers/DynamicArray.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceTypes.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

// The tables hold this many constant buffers per program and entries per binding list of a kernel.
inline constexpr int32_t kMaxComputeConstantBuffers = 16;
// The largest constant buffer a program may declare (a device's constant buffers hold at most 4096
// four-float vectors).
inline constexpr int32_t kMaxComputeConstantBufferBytes = 65536;
// The top bit of a read-write slot word: a texture (not a buffer) is bound there.
inline constexpr uint32_t kComputeReadWriteTextureBit = 0x80000000u;

struct ComputeBindingEntry {
    NameId name;
    int32_t slot = 0;
};

struct ComputeSamplerEntry {
    int32_t first = 0;
    int32_t second = 0;
};

struct ComputeKernelRecord {
    NameId name;
    DynamicArray<ComputeBindingEntry> constantBufferBindings;
    DynamicArray<ComputeBindingEntry> textureBindings;
    DynamicArray<ComputeSamplerEntry> samplerBindings;
    DynamicArray<ComputeBindingEntry> bufferBindings;
    DynamicArray<ComputeBindingEntry> readWriteBindings;
    DynamicArray<uint8_t> bytecode;
};

// The stored form keeps four values beside the name and the offset; only those two are used.
struct ComputeConstantRecord {
    NameId name;
    int32_t storedValue = 0;
    int32_t offset = 0;
    int32_t storedExtra[3] = {};
};

struct ComputeConstantBufferRecord {
    NameId name;
    int32_t byteSize = 0;
    DynamicArray<ComputeConstantRecord> constants;
};

// One kernel's binding table as the device receives it (145 words).
struct ComputeKernelBindings {
    ComputeHandle program;
    // Per constant buffer of the program: the kernel's slot for it, or -1 when it does not use it.
    int32_t constantBufferSlots[kMaxComputeConstantBuffers];
    // In textureBindings order: the slot words and the texture bound to each (0 none).
    int32_t textureSlots[kMaxComputeConstantBuffers];
    int32_t textureIds[kMaxComputeConstantBuffers];
    // In samplerBindings order: first << 16 | second.
    int32_t samplers[kMaxComputeConstantBuffers];
    // In bufferBindings order: the slots and the element-buffer handle bound to each (0 none).
    int32_t bufferSlots[kMaxComputeConstantBuffers];
    int32_t bufferHandles[kMaxComputeConstantBuffers];
    // In readWriteBindings order: the slot words (kComputeReadWriteTextureBit while a texture is bound),
    // the element-buffer handle and the texture bound to each.
    uint32_t readWriteSlots[kMaxComputeConstantBuffers];
    int32_t readWriteBuffers[kMaxComputeConstantBuffers];
    int32_t readWriteTextures[kMaxComputeConstantBuffers];
};
static_assert(sizeof(ComputeKernelBindings) == 145 * 4, "a kernel's binding table is 145 words");

class ComputeProgram : public NamedAsset {
public:
    static constexpr int32_t kClassId = 72;
    static constexpr char kClassName[] = "ComputeProgram";

    ComputeProgram(MemoryLabel label, ObjectCreationMode mode);
    ~ComputeProgram() override;
    int32_t getClassId() const override { return kClassId; }

    // Rebuilds the device side from the records (bindings set before are lost).
    void awake(int32_t mode) override;

    // The first kernel of that name, or -1.
    int32_t kernelIndexForName(NameId name) const;
    // Writes byteCount bytes into every constant of that name, in buffer order; stops at the first match
    // that does not fit its buffer.
    void writeConstant(NameId name, uint32_t byteCount, const void* source);
    void bindKernelTexture(int32_t kernel, NameId name, TextureId texture);
    void bindKernelBuffer(int32_t kernel, NameId name, ComputeHandle buffer);
    // Uploads the kernel's dirty constant buffers, binds its resources and dispatches x * y * z groups.
    void runKernel(int32_t kernel, int32_t x, int32_t y, int32_t z);

    void createDeviceKernels();
    void releaseDeviceKernels();

    int32_t getKernelCount() const { return kernelCount; }
    const ComputeKernelBindings* getKernelBindings(int32_t kernel) const;
    uint32_t getDirtyConstantBuffers() const { return dirtyConstantBuffers; }
    const uint8_t* getConstantData() const { return constantData; }
    int32_t getConstantDataSize() const { return constantDataSize; }
    ComputeHandle getConstantBufferHandle(int32_t index) const { return constantBufferHandles[index]; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    DynamicArray<ComputeKernelRecord> kernels;
    DynamicArray<ComputeConstantBufferRecord> constantBuffers;

private:
    // False, with a report, when the records need more room than the tables have or declare a constant
    // buffer over kMaxComputeConstantBufferBytes.
    bool recordsFitTables() const;
    void fillKernelTable(const ComputeKernelRecord& record, ComputeKernelBindings& table);
    void layOutConstantData();

    ComputeKernelBindings* kernelBindings = nullptr;
    int32_t kernelCount = 0;
    uint8_t* constantData = nullptr;
    int32_t constantDataSize = 0;
    uint32_t dirtyConstantBuffers = 0;
    int32_t constantBufferOffsets[kMaxComputeConstantBuffers] = {};
    int32_t constantBufferSizes[kMaxComputeConstantBuffers] = {};
    ComputeHandle constantBufferHandles[kMaxComputeConstantBuffers] = {};
};

Object* createComputeProgramObject(MemoryLabel label, ObjectCreationMode mode);
void registerComputeProgramClass();

// The error a dispatch reports on a device without compute.
inline constexpr char kComputeUnsupportedText[] = "Compute programs cannot run on this graphics device";
// The error of a program whose records need more than 16 constant buffers or list entries, or a constant
// buffer larger than kMaxComputeConstantBufferBytes.
inline constexpr char kComputeTooManyBindingsText[] = "A compute program has more than 16 constant buffers "
                                                      "or binding entries, or a constant buffer over 64 KB; "
                                                      "it has no kernels";

} // namespace vireo
