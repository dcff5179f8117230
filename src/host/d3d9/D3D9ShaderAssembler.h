#pragma once
// The Direct3D 9 host layer's shader assembler: the stand-in for the platform's assembler entry
// (D3DXAssembleShader). It turns the shader assembly text the engine emits (vertex models 1.1, 2.0 and 3.0;
// pixel models 1.1 to 1.4, 2.0 and 3.0) into the token stream that CreateVertexShader and
// CreatePixelShader take: a version token, one instruction token per instruction followed by its
// destination and source parameter tokens (declarations and constant definitions carry their extra
// tokens), and the end token. Text it cannot read gives no code and an error buffer naming the line and
// what is wrong with it.
//
// Token layout (the interface's):
// - version: 0xFFFE0000 (vertex) or 0xFFFF0000 (pixel) | major << 8 | minor; end: 0x0000FFFF;
// - instruction: opcode in bits 0-15, controls in 16-23 (comparison, texture-load flavour), from model 2.0
//   on the count of tokens that follow in 24-27, predication in 28, co-issue (pixel 1.x "+") in 30;
// - destination and source parameters: bit 31 set, register number in 0-10, register type in 28-30 (low
//   three bits) and 11-12 (high two), relative addressing in 13 (a relative source is followed by its
//   address token from model 2.0 on); a destination's write mask in 16-19, result modifiers (saturate 1,
//   partial precision 2, centroid 4) in 20-23 and the pixel 1.x shift in 24-27; a source's swizzle in
//   16-23 (two bits per component) and its modifier in 24-27.

#include "host/d3d9/D3D9Types.h"

#include <cstddef>
#include <cstdint>

namespace vireo::host {

// The flag the engine passes; the layer validates as it assembles either way.
inline constexpr uint32_t D3DXSHADER_SKIPVALIDATION = 1u << 1;

// A reference-counted block of bytes: assembled code, or the text of the errors.
class ID3DXBuffer {
public:
    ID3DXBuffer(const ID3DXBuffer&) = delete;
    ID3DXBuffer& operator=(const ID3DXBuffer&) = delete;

    uint32_t AddRef();
    // The count left; the buffer is freed when it reaches 0.
    uint32_t Release();
    void* GetBufferPointer() { return m_bytes; }
    size_t GetBufferSize() const { return m_size; }

    // A buffer of size bytes (copied from bytes when given), or null without memory.
    static ID3DXBuffer* create(const void* bytes, size_t size);

private:
    ID3DXBuffer() = default;
    ~ID3DXBuffer();

    uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
    uint32_t m_references = 1;
};

// Buffers made by the assembler and not yet released (tests check that every one is released).
int32_t liveD3DXBufferCount();

// Assembles length bytes of text. D3D_OK with the code in *code (the caller releases it); on a text that
// does not assemble D3DERR_INVALIDCALL with *code null and, when errors is given, a buffer holding the
// error text (one line per error, NUL-terminated). defines and include are not supported and must be null.
HRESULT D3DXAssembleShader(const char* text, uint32_t length, const void* defines, void* include,
                           uint32_t flags, ID3DXBuffer** code, ID3DXBuffer** errors);

} // namespace vireo::host
