#pragma once
// The Direct3D 11 device's compute objects, by the handles the engine holds: program buffers (a buffer with
// its shader-resource and unordered-access views, any of which may be missing) keyed by the handle the
// base hands out, compute programs and compute constant buffers under handles of their own (an engine
// handle is 32 bits and cannot carry an interface pointer).
//
// Reads and writes of a program buffer touch at most its byte width; a buffer whose element count times
// stride does not fit in 32 bits is refused.

#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11Buffer;
class ID3D11ShaderResourceView;
class ID3D11UnorderedAccessView;
class ID3D11ComputeShader;
} // namespace host

// Compute-buffer flags as the engine passes them: byte-address, append, counter (the three access-view
// flags), and the arguments of an indirect draw.
inline constexpr uint32_t kD3D11ComputeBufferRaw = 0x1;
inline constexpr uint32_t kD3D11ComputeBufferAppend = 0x2;
inline constexpr uint32_t kD3D11ComputeBufferCounter = 0x4;
inline constexpr uint32_t kD3D11ComputeBufferAccessFlags = 0x7;
inline constexpr uint32_t kD3D11ComputeBufferIndirectArguments = 0x100;
// An indirect-argument buffer holds at least one draw's three leading words at 11.0.
inline constexpr uint32_t kD3D11IndirectArgumentMinimumBytes = 12;
// The compute stage's unordered-access slots, all cleared after a dispatch.
inline constexpr uint32_t kD3D11ComputeAccessSlots = 8;
// A texture slot word: the view slot in the low half, the sampler slot in the high half (this value: none).
inline constexpr uint32_t kD3D11ComputeNoSampler = 0xFFFF;

struct D3D11ProgramBuffer {
    host::ComHolder<host::ID3D11Buffer> buffer;
    host::ComHolder<host::ID3D11ShaderResourceView> shaderView;
    host::ComHolder<host::ID3D11UnorderedAccessView> accessView;
    // The buffer's byte width as made (0 when it was not made).
    uint32_t byteWidth = 0;
};

// Everything the device keeps for compute; the device releases it before the native device goes.
class D3D11ComputeObjects {
public:
    D3D11ComputeObjects() = default;
    ~D3D11ComputeObjects();
    D3D11ComputeObjects(const D3D11ComputeObjects&) = delete;
    D3D11ComputeObjects& operator=(const D3D11ComputeObjects&) = delete;

    // The id's record, or null.
    D3D11ProgramBuffer* findProgramBuffer(ComputeHandle id);
    // Replaces the id's record (an older one is released first).
    void registerProgramBuffer(ComputeHandle id, D3D11ProgramBuffer&& record);
    // Untracks and releases the id's objects; nothing for an unknown id.
    void forgetProgramBuffer(ComputeHandle id);

    // A new handle (never 0) for the program, or 0 for null.
    ComputeHandle addProgram(host::ComHolder<host::ID3D11ComputeShader> program);
    host::ID3D11ComputeShader* findProgram(ComputeHandle handle) const;
    void releaseProgram(ComputeHandle handle);

    // A new handle (never 0) for the constant buffer of the size, or 0 for null.
    ComputeHandle addConstantBuffer(host::ComHolder<host::ID3D11Buffer> buffer, int32_t size);
    host::ID3D11Buffer* findConstantBuffer(ComputeHandle handle, int32_t* size) const;
    void releaseConstantBuffer(ComputeHandle handle);

    // Every object untracked where tracked and released.
    void releaseAll();
    size_t programBufferCount() const { return m_programBuffers.size(); }

private:
    struct ConstantBuffer {
        host::ComHolder<host::ID3D11Buffer> buffer;
        int32_t size = 0;
    };
    TreeMap<ComputeHandle, D3D11ProgramBuffer> m_programBuffers;
    TreeMap<ComputeHandle, host::ComHolder<host::ID3D11ComputeShader>> m_programs;
    TreeMap<ComputeHandle, ConstantBuffer> m_constantBuffers;
    ComputeHandle m_nextHandle = 1;
};

// The byte width of count elements of stride bytes, or -1 when either is negative or the product does not
// fit in 32 bits.
int64_t d3d11ComputeBufferBytes(int32_t count, int32_t stride);
// The bytes a read or write of size touches in a buffer of byteWidth bytes (0 for a size of 0 or less).
uint32_t d3d11ClampComputeTransfer(int32_t size, uint32_t byteWidth);

} // namespace vireo
