// libFuzzer entry point for the stored form of a compute program: reads the input as a program's stream
// (either byte order) through a block list with small pages, then builds its device side on the null
// device and uses every name it holds: each constant written with 4, 16 and 64 bytes, each texture,
// buffer and read-write name bound, each kernel dispatched (with device compute switched on so that the
// tables are walked). Whatever the bytes, nothing reads or writes outside the program's tables and its
// constant block. The seeds are small programs of a few kernels and constant buffers in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/shaders/ComputeProgram.h"

#include <cstdio>
#include <cstring>

namespace vireo {
namespace {

ComputeBindingEntry computeFuzzEntry(const char* name, int32_t slot) {
    ComputeBindingEntry entry;
    entry.name = NameId(name);
    entry.slot = slot;
    return entry;
}

void computeFuzzExercise(ComputeProgram& program) {
    program.awake(0);
    uint8_t values[64] = {};
    for (const ComputeConstantBufferRecord& buffer : program.constantBuffers) {
        for (const ComputeConstantRecord& constant : buffer.constants) {
            for (uint32_t bytes : {4u, 16u, 64u}) {
                program.writeConstant(constant.name, bytes, values);
            }
        }
    }
    for (int32_t k = 0; k < program.getKernelCount(); ++k) {
        const ComputeKernelRecord& kernel = program.kernels[static_cast<size_t>(k)];
        for (const auto* list :
             {&kernel.textureBindings, &kernel.bufferBindings, &kernel.readWriteBindings}) {
            for (const ComputeBindingEntry& entry : *list) {
                program.bindKernelTexture(k, entry.name, 7);
                program.bindKernelBuffer(k, entry.name, 9);
            }
        }
        program.runKernel(k, 1, 1, 1);
    }
}

void computeFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t selector : {0, 1}) {
        ComputeProgram program(kMemLabelObject, kCreateRegistered);
        program.setName("seed");
        ComputeConstantBufferRecord globals;
        globals.name = NameId("Globals");
        globals.byteSize = 32;
        ComputeConstantRecord scale;
        scale.name = NameId("scale");
        scale.offset = 12;
        globals.constants.push_back(scale);
        program.constantBuffers.push_back(globals);
        ComputeKernelRecord kernel;
        kernel.name = NameId("Main");
        kernel.constantBufferBindings.push_back(computeFuzzEntry("Globals", 0));
        kernel.textureBindings.push_back(computeFuzzEntry("source", 1));
        kernel.samplerBindings.push_back(ComputeSamplerEntry{1, 2});
        kernel.bufferBindings.push_back(computeFuzzEntry("values", 2));
        kernel.readWriteBindings.push_back(computeFuzzEntry("results", 3));
        kernel.bytecode.push_back('k');
        program.kernels.push_back(kernel);
        const DynamicArray<uint8_t> out =
            fuzzStoredObjectSeed(program, static_cast<uint8_t>(selector | 0x20u), 0);
        char name[32];
        std::snprintf(name, sizeof(name), "compute-%u", selector);
        seeds.add(name, out);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::fuzzWriteSeedsWhenAsked(vireo::computeFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    ComputeProgram program(kMemLabelObject, kCreateRegistered);
    fuzzReadStoredObject(program, data, size);
    getGraphicsCaps().hasComputeShaders = 1;
    computeFuzzExercise(program);
    return 0;
}
