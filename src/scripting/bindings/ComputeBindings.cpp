// GPU compute as scripts reach it. A managed element buffer's one field holds the native GpuElementBuffer;
// releasing it destroys the device buffer and frees the native object, and the managed side then clears
// the field so that no later call reaches the freed buffer. Names are interned before the receiver is
// resolved; a null name is no name, which matches nothing.

#include "scripting/bindings/ComputeBindings.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/ComputeProgram.h"
#include "gfx/shaders/GpuElementBuffer.h"
#include "gfx/textures/Texture.h"
#include "resources/RuntimeOptions.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "system/DesktopOpen.h"

#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// Shared by the allocation in computeBindingsCreateBuffer and the release in
// computeBindingsReleaseBuffer, so that both name the same label.
constexpr MemoryLabel kComputeBindingsLabel = kMemLabelGfxDevice;

// The pointer is read from the bytes directly behind the object header, so the managed class has
// to keep it as its first field. The object itself must not be null; computeBindingsBufferOrNull
// is the form that allows for that.
GpuElementBuffer* computeBindingsField(ManagedObject* self) {
    GpuElementBuffer* buffer = nullptr;
    std::memcpy(&buffer, reinterpret_cast<const char*>(self) + kManagedObjectHeaderSize, sizeof(buffer));
    return buffer;
}

void computeBindingsSetField(ManagedObject* self, GpuElementBuffer* buffer) {
    std::memcpy(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize, &buffer, sizeof(buffer));
}

// The native buffer of a managed element buffer (null for a null object or field).
GpuElementBuffer* computeBindingsBufferOrNull(ManagedObject* self) {
    return self != nullptr ? computeBindingsField(self) : nullptr;
}

// For calls that need a live buffer. A null object and a cleared field raise the same error, and
// the raise leaves the function, so the result is not null.
GpuElementBuffer* computeBindingsBuffer(ManagedObject* self) {
    GpuElementBuffer* buffer = computeBindingsBufferOrNull(self);
    if (buffer == nullptr) {
        raiseNullReferenceErrorWithMessage(kElementBufferReleasedText);
    }
    return buffer;
}

// The converted text lives only inside this function. It is therefore released before the caller
// resolves its receiver, a step that can raise and must not skip that release.
NameId computeBindingsName(ManagedString* name) {
    if (name == nullptr) {
        return NameId();
    }
    String text;
    managedStringToString(text, name);
    return NameId(text.c_str());
}

// The bytes of a managed array of elementSize-byte elements: length x elementSize, 0 for a null array or
// a size that is not positive.
uint32_t computeBindingsArrayBytes(ManagedArray* array, int32_t elementSize) {
    if (array == nullptr || elementSize <= 0) {
        return 0;
    }
    // Multiplied in 64 bits because the product may not fit in 32: 0x40000000 elements of 4 bytes
    // are 0x100000000 bytes, which would wrap to 0. Such a size is held at 0xFFFFFFFF.
    const uint64_t bytes =
        static_cast<uint64_t>(managedArrayLength(array)) * static_cast<uint64_t>(elementSize);
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

// An empty array has no element 0 to address, so it gives null just as a null array does, matching
// the 0 bytes of computeBindingsArrayBytes. The element size of 1 has no influence, since index 0
// lies at the start for any size.
void* computeBindingsArrayData(ManagedArray* array) {
    return array != nullptr && managedArrayLength(array) != 0 ? managedArrayElementAddress(array, 0, 1)
                                                              : nullptr;
}

// ---- element buffers ----

void computeBindingsCreateBuffer(ManagedObject* self, int32_t count, int32_t stride, int32_t type) {
    // Tested directly, because computeBindingsBuffer would also refuse the empty field of an
    // object that is only now getting its buffer.
    if (self == nullptr) {
        raiseNullReferenceErrorWithMessage(kElementBufferReleasedText);
    }
    // Has to come before the casts to unsigned below, where -1 would turn into 4294967295. Zero is
    // accepted for both values.
    if (count < 0 || stride < 0) {
        raiseArgumentError("A GPU element buffer needs a count and a stride of at least 0 (given %d and %d)",
                           count, stride);
    }
    // From here on the managed field holds the native object, and computeBindingsReleaseBuffer is
    // what frees it.
    computeBindingsSetField(self,
                            VIREO_NEW(GpuElementBuffer, kComputeBindingsLabel, static_cast<uint32_t>(count),
                                      static_cast<uint32_t>(stride), static_cast<uint32_t>(type)));
}

void computeBindingsReleaseBuffer(ManagedObject* self) {
    GpuElementBuffer* buffer = computeBindingsBufferOrNull(self);
    // A release without a buffer does nothing and raises nothing, so a second release after the
    // field was cleared is allowed.
    if (buffer == nullptr) {
        return;
    }
    // The device buffer goes first, while the native object that refers to it still exists.
    buffer->destroyDeviceBuffer();
    VIREO_DELETE(buffer, kComputeBindingsLabel);
}

// Null objects and cleared fields are passed on as null buffers here instead of raising, unlike in
// the calls that read or write data.
void computeBindingsCopyCount(ManagedObject* source, ManagedObject* destination, int32_t offset) {
    copyElementBufferCounter(computeBindingsBufferOrNull(source), computeBindingsBufferOrNull(destination),
                             offset);
}

int32_t computeBindingsStride(ManagedObject* self) {
    return static_cast<int32_t>(computeBindingsBuffer(self)->getStride());
}

// A released buffer raises before the array is looked at. Ten elements of 12 bytes upload 120
// bytes; a null or empty array arrives as a null pointer with 0 bytes.
void computeBindingsSetData(ManagedObject* self, ManagedArray* data, int32_t elementSize) {
    GpuElementBuffer* buffer = computeBindingsBuffer(self);
    buffer->upload(computeBindingsArrayData(data), computeBindingsArrayBytes(data, elementSize));
}

// The download gets the address of the managed array's own storage, so the script's array is
// filled in place and its byte length is the size asked for.
void computeBindingsGetData(ManagedObject* self, ManagedArray* data, int32_t elementSize) {
    GpuElementBuffer* buffer = computeBindingsBuffer(self);
    buffer->download(computeBindingsArrayData(data), computeBindingsArrayBytes(data, elementSize));
}

// ---- compute programs ----

int32_t computeBindingsFindKernel(ManagedObject* self, ManagedString* name) {
    const NameId id = computeBindingsName(name);
    return resolveBindingReceiver<ComputeProgram>(self)->kernelIndexForName(id);
}

// The value is passed on as four raw bytes without conversion. A float of 1.0 handed over as the
// bits 0x3F800000 is written as exactly those bits.
void computeBindingsSetFourBytes(ManagedObject* self, ManagedString* name, uint32_t value) {
    const NameId id = computeBindingsName(name);
    resolveBindingReceiver<ComputeProgram>(self)->writeConstant(id, 4, &value);
}

void computeBindingsSetVector(ManagedObject* self, ManagedString* name, const float* vector) {
    const NameId id = computeBindingsName(name);
    ComputeProgram* program = resolveBindingReceiver<ComputeProgram>(self);
    // A null vector writes nothing, but the program has already been resolved by then, so a dead
    // program still raises. The write covers four floats, 4 x 4 = 16 bytes.
    if (vector != nullptr) {
        program->writeConstant(id, 16, vector);
    }
}

void computeBindingsSetFourByteArray(ManagedObject* self, ManagedString* name, ManagedArray* values) {
    const NameId id = computeBindingsName(name);
    ComputeProgram* program = resolveBindingReceiver<ComputeProgram>(self);
    // The fixed size of 4 suits any array of 32-bit elements: three of them make 12 bytes. A null
    // or empty array gives 0 and the constant keeps its value.
    const uint32_t bytes = computeBindingsArrayBytes(values, 4);
    if (bytes != 0) {
        program->writeConstant(id, bytes, computeBindingsArrayData(values));
    }
}

void computeBindingsSetTexture(ManagedObject* self, int32_t kernel, ManagedString* name,
                               ManagedObject* texture) {
    const NameId id = computeBindingsName(name);
    ComputeProgram* program = resolveBindingReceiver<ComputeProgram>(self);
    Texture* resolved = resolveBindingArgument<Texture>(texture);
    // Arguments may resolve to null without raising, so this check has to come before textureId is
    // read.
    if (resolved == nullptr) {
        raiseNullReferenceError();
    }
    program->bindKernelTexture(kernel, id, resolved->textureId);
}

void computeBindingsSetBuffer(ManagedObject* self, int32_t kernel, ManagedString* name,
                              ManagedObject* buffer) {
    const NameId id = computeBindingsName(name);
    ComputeProgram* program = resolveBindingReceiver<ComputeProgram>(self);
    // The buffer is resolved last, so a dead program raises ahead of a released buffer. What is
    // bound is the device handle, not the native object.
    program->bindKernelBuffer(kernel, id, computeBindingsBuffer(buffer)->getHandle());
}

void computeBindingsDispatch(ManagedObject* self, int32_t kernel, int32_t x, int32_t y, int32_t z) {
    resolveBindingReceiver<ComputeProgram>(self)->runKernel(kernel, x, y, z);
}

// The runtime options' third stored switch; false without options.
uint8_t computeBindingsRuntimeSwitch3() {
    const RuntimeOptions* options = getRuntimeOptions();
    return bindingBoolResult(options != nullptr && options->getSwitch3());
}

// The log file in the desktop's viewer (a log line when there is no log file or no viewer took it).
void computeBindingsOpenLogFile() {
    openLogFileInShell();
}

// The one list behind both tables below. X is applied to each pair of name and function, so the
// two cannot fall out of step and a new binding takes a single line here.
#define VIREO_COMPUTE_BINDINGS(X)                                                                            \
    X("VireoEngine.GpuElementBuffer::InitBuffer", computeBindingsCreateBuffer)                               \
    X("VireoEngine.GpuElementBuffer::DestroyBuffer", computeBindingsReleaseBuffer)                           \
    X("VireoEngine.GpuElementBuffer::CopyCount", computeBindingsCopyCount)                                   \
    X("VireoEngine.GpuElementBuffer::get_Stride", computeBindingsStride)                                     \
    X("VireoEngine.GpuElementBuffer::SetDataNative", computeBindingsSetData)                                 \
    X("VireoEngine.GpuElementBuffer::GetDataNative", computeBindingsGetData)                                 \
    X("VireoEngine.ComputeProgram::FindKernel", computeBindingsFindKernel)                                   \
    X("VireoEngine.ComputeProgram::SetFourBytes", computeBindingsSetFourBytes)                               \
    X("VireoEngine.ComputeProgram::SetVectorByRef", computeBindingsSetVector)                                \
    X("VireoEngine.ComputeProgram::SetFourByteArray", computeBindingsSetFourByteArray)                       \
    X("VireoEngine.ComputeProgram::SetTexture", computeBindingsSetTexture)                                   \
    X("VireoEngine.ComputeProgram::SetBuffer", computeBindingsSetBuffer)                                     \
    X("VireoEngine.ComputeProgram::Dispatch", computeBindingsDispatch)                                       \
    X("VireoEngine.RuntimeOptions::get_Switch3", computeBindingsRuntimeSwitch3)                              \
    X("VireoEngine.Application::OpenLogFile", computeBindingsOpenLogFile)

// The comma belongs to the macro, so the expanded list ends in one and the closing nullptr can
// follow it directly.
#define VIREO_COMPUTE_BINDING_NAME(name, function) name,
#define VIREO_COMPUTE_BINDING_FUNCTION(name, function) reinterpret_cast<const void*>(&function),
// Row 0 is the InitBuffer name here and computeBindingsCreateBuffer in the table below, as both
// come from the first line of the list.
const char* const kComputeBindingNames[] = {VIREO_COMPUTE_BINDINGS(VIREO_COMPUTE_BINDING_NAME) nullptr};
const void* const kComputeBindingFunctions[] = {
    VIREO_COMPUTE_BINDINGS(VIREO_COMPUTE_BINDING_FUNCTION) nullptr};
#undef VIREO_COMPUTE_BINDING_NAME
#undef VIREO_COMPUTE_BINDING_FUNCTION
// Holds by itself while both tables come from the shared list; it fails when a row is written into
// one of them by hand.
static_assert(sizeof(kComputeBindingNames) == sizeof(kComputeBindingFunctions));

} // namespace

// Gives null instead of raising for a null object or an empty field, so the caller has to test the
// result.
GpuElementBuffer* elementBufferNative(ManagedObject* buffer) {
    return computeBindingsBufferOrNull(buffer);
}

// A handle of 0 stands for no buffer. Script calls that bind a buffer go through
// computeBindingsBuffer and raise in that case; this one does not.
ComputeHandle elementBufferDeviceHandle(ManagedObject* buffer) {
    const GpuElementBuffer* native = computeBindingsBufferOrNull(buffer);
    return native != nullptr ? native->getHandle() : 0;
}

void registerComputeBindings() {
    registerBindingTable(kComputeBindingNames, kComputeBindingFunctions);
}

} // namespace vireo
