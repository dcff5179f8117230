// The device's vertex and pixel programs: made from token streams (checked against the caps' shader
// models, translated and compiled by the drawing half at creation), set per stage with a reference held,
// and their integer and boolean constant registers.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "host/d3d9/D3D9ShaderTokens.h"
#include "host/d3d9/D3D9ShaderTranslator.h"

#include <cstring>

namespace vireo::host {

namespace {

constexpr uint32_t kProgramsVertexVersionTag = 0xFFFE0000u;
constexpr uint32_t kProgramsPixelVersionTag = 0xFFFF0000u;
constexpr uint32_t kProgramsEndToken = 0x0000FFFFu;
constexpr uint32_t kProgramsCommentOpcode = 0xFFFEu;
// The longest stream looked at for its end token.
constexpr uint32_t kProgramsTokenLimit = 1u << 20;

// The tokens up to and with the end token, stepping over the payloads of comments and constant
// definitions (whose words may look like the end token); 0 when no end token comes within the limit.
uint32_t programsStreamLength(const uint32_t* tokens) {
    // Token 0 is the version token, which createShaderObject() checks itself, so the walk starts
    // behind it.
    uint32_t i = 1;
    while (i < kProgramsTokenLimit) {
        const uint32_t token = tokens[i];
        if (token == kProgramsEndToken) {
            return i + 1;
        }
        const uint32_t opcode = token & 0xFFFFu;
        // Only instruction tokens carry an opcode. A parameter token whose low half happens to
        // equal one must be stepped over as a single word.
        if ((token & kShaderTokenParameter) == 0) {
            if (opcode == kProgramsCommentOpcode) {
                // Bits 16 to 30 hold the payload length in words: the token 0x0003FFFE has 3 words
                // behind it, so the walk moves on by 4.
                i += 1 + ((token >> 16) & 0x7FFFu);
                continue;
            }
            if (opcode == kShaderOpDef || opcode == kShaderOpDefI) {
                // The instruction, its destination and four values make six words. The values are
                // raw numbers and must not be read as tokens.
                i += 6;
                continue;
            }
            if (opcode == kShaderOpDefB) {
                // A boolean definition has a single value: instruction, destination, value.
                i += 3;
                continue;
            }
        }
        ++i;
    }
    return 0;
}

} // namespace

// ---- the program objects ----

D3D9Shader::D3D9Shader(D3D9ObjectKind kind, IDirect3DDevice9* device, uint32_t* tokens, uint32_t tokenCount,
                       D3D9GlShader* glShader)
    : D3D9DeviceChild(kind, device, D3DPOOL_DEFAULT), m_tokens(tokens), m_tokenCount(tokenCount),
      m_glShader(glShader) {}

// The object owns its copy of the tokens. The compiled program goes first, while the base class
// still knows the device.
D3D9Shader::~D3D9Shader() {
    releaseDrawingObjects();
    freeLabeled(m_tokens, kMemLabelHostD3D9);
}

// The pointer is cleared whether or not there was a drawing half to destroy it with, so orphan()
// and the destructor can both come through here.
void D3D9Shader::releaseDrawingObjects() {
    if (m_glShader != nullptr && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->destroyShader(m_glShader);
    }
    m_glShader = nullptr;
}

// The token copy outlives the device's drawing objects and is freed only by the destructor.
void D3D9Shader::orphan() {
    releaseDrawingObjects();
}

// ---- creation ----

HRESULT IDirect3DDevice9::createShaderObject(D3D9Call call, const uint32_t* function, bool pixel,
                                             uint32_t** tokens, uint32_t* tokenCount,
                                             D3D9GlShader** glShader) {
    *tokens = nullptr;
    *glShader = nullptr;
    // Both output pointers are null from here on, and they are filled only on full success,
    // together with the count. Each failure below is recorded here, so the callers pass the result
    // on without recording it again.
    if (function == nullptr) {
        return d3d9Refuse(call);
    }
    const uint32_t version = function[0];
    const uint32_t tag = pixel ? kProgramsPixelVersionTag : kProgramsVertexVersionTag;
    const uint32_t limit = pixel ? adapter().caps.PixelShaderVersion : adapter().caps.VertexShaderVersion;
    // The high half tells vertex from pixel programs, the low half holds the shader model. With
    // caps of 0xFFFE0200, a stream starting 0xFFFE0300 is refused because 0x0300 is above 0x0200,
    // while 0xFFFE0101 passes; a pixel stream fails on its tag.
    if ((version & 0xFFFF0000u) != tag || (version & 0xFFFFu) > (limit & 0xFFFFu)) {
        return d3d9Refuse(call);
    }
    // The caller passes no length, so it is found by walking to the end token. Translation and the
    // copy below both rely on this count, which includes the end token.
    const uint32_t count = programsStreamLength(function);
    if (count == 0) {
        return d3d9Refuse(call);
    }
    D3D9TranslatedShader translated;
    DynamicArray<char> error(kMemLabelHostD3D9);
    // Translation comes before the injected failure, so a stream that cannot be translated is
    // refused as a bad argument in either case.
    if (!translateD3D9Shader(function, count, translated, error)) {
        logPrintf("Direct3D 9 layer: %s refused: %s\n", d3d9CallName(call),
                  error.empty() ? "" : error.data());
        return d3d9Refuse(call);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(call, &injected)) {
        return d3d9Record(call, injected);
    }
    // Memory for the copy is taken before compiling, so running out of it leaves no compiled
    // program to destroy.
    auto* copy = static_cast<uint32_t*>(
        allocateLabeled(sizeof(uint32_t) * count, 16, kMemLabelHostD3D9, kAllocMayFail, __FILE__, __LINE__));
    if (copy == nullptr) {
        return d3d9Record(call, E_OUTOFMEMORY);
    }
    std::memcpy(copy, function, sizeof(uint32_t) * count);
    D3D9GlShader* compiled = m_gl->createShader(translated);
    if (compiled == nullptr) {
        // No object owns the copy yet, so it has to be freed by hand.
        freeLabeled(copy, kMemLabelHostD3D9);
        return d3d9Record(call, D3DERR_DRIVERINTERNALERROR);
    }
    *tokens = copy;
    *tokenCount = count;
    *glShader = compiled;
    // Success is left unrecorded here; the caller records it once the program object exists.
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexShader(const uint32_t* function, IDirect3DVertexShader9** shader) {
    // The output pointer is tested before anything else because it is cleared next, so later
    // failures leave the caller with null.
    if (shader == nullptr) {
        return d3d9Refuse(D3D9Call::CreateVertexShader);
    }
    *shader = nullptr;
    uint32_t* tokens = nullptr;
    uint32_t count = 0;
    D3D9GlShader* compiled = nullptr;
    const HRESULT result =
        createShaderObject(D3D9Call::CreateVertexShader, function, false, &tokens, &count, &compiled);
    if (result != D3D_OK) {
        // Already recorded by createShaderObject(); recording here would count the call twice.
        return result;
    }
    *shader = VIREO_NEW(IDirect3DVertexShader9, kMemLabelHostD3D9, this, tokens, count, compiled);
    return d3d9Record(D3D9Call::CreateVertexShader, D3D_OK);
}

HRESULT IDirect3DDevice9::CreatePixelShader(const uint32_t* function, IDirect3DPixelShader9** shader) {
    if (shader == nullptr) {
        return d3d9Refuse(D3D9Call::CreatePixelShader);
    }
    *shader = nullptr;
    uint32_t* tokens = nullptr;
    uint32_t count = 0;
    D3D9GlShader* compiled = nullptr;
    // The same path as for vertex programs; the true argument selects the pixel tag and the pixel
    // limit of the caps.
    const HRESULT result =
        createShaderObject(D3D9Call::CreatePixelShader, function, true, &tokens, &count, &compiled);
    if (result != D3D_OK) {
        return result;
    }
    *shader = VIREO_NEW(IDirect3DPixelShader9, kMemLabelHostD3D9, this, tokens, count, compiled);
    return d3d9Record(D3D9Call::CreatePixelShader, D3D_OK);
}

// ---- binding ----

template <typename Shader> void IDirect3DDevice9::bindShader(Shader*& slot, Shader* shader) {
    // Setting the bound program again changes no counts.
    if (shader == slot) {
        return;
    }
    // The device's own references are counted in deviceReferences as well as in the normal count,
    // so both must move together, here and below.
    if (shader != nullptr) {
        shader->AddRef();
        ++shader->deviceReferences;
    }
    // The slot takes its new value before the old program is released, since that release may
    // delete it and the slot must not point to a dead object. For the same reason deviceReferences
    // is lowered before Release() and not after.
    Shader* previous = slot;
    slot = shader;
    if (previous != nullptr) {
        --previous->deviceReferences;
        previous->Release();
    }
}

void IDirect3DDevice9::unbindShaders() {
    // The cast is needed because the template cannot deduce its type from a bare nullptr.
    bindShader(m_vertexShader, static_cast<IDirect3DVertexShader9*>(nullptr));
    bindShader(m_pixelShader, static_cast<IDirect3DPixelShader9*>(nullptr));
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
    // A program belongs to the device that made it, and one from another device is refused with
    // the binding unchanged. Null is valid and unbinds.
    if (shader != nullptr && shader->device() != this) {
        return d3d9Refuse(D3D9Call::SetVertexShader);
    }
    bindShader(m_vertexShader, shader);
    return d3d9Record(D3D9Call::SetVertexShader, D3D_OK);
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
    if (shader != nullptr && shader->device() != this) {
        return d3d9Refuse(D3D9Call::SetPixelShader);
    }
    bindShader(m_pixelShader, shader);
    return d3d9Record(D3D9Call::SetPixelShader, D3D_OK);
}

// ---- integer and boolean constants ----

namespace {

// The four setters share this. The width is the number of 32-bit values in a register: 4 for
// integer registers, 1 for boolean ones.
HRESULT programsSetRegisters(D3D9Call call, int32_t* registers, uint32_t width, uint32_t start,
                             const int32_t* data, uint32_t count) {
    constexpr uint32_t kRegisters = 16;
    // Comparing the count with what is left avoids adding the two, which could wrap around. From
    // start 14 two registers are left, so a count of 3 is refused. The start is tested first to
    // keep the subtraction from wrapping; start 16 with count 0 passes and copies nothing.
    if (data == nullptr || start > kRegisters || count > kRegisters - start) {
        return d3d9RecordArguments(call, D3DERR_INVALIDCALL, true, start, count);
    }
    // For width 4, start 2 and count 3 this skips 8 values and copies 12, or 48 bytes.
    std::memcpy(registers + static_cast<size_t>(start) * width, data, sizeof(int32_t) * width * count);
    return d3d9RecordArguments(call, D3D_OK, false, start, count);
}

} // namespace

HRESULT IDirect3DDevice9::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    // The address of the first element lets the shared helper treat the rows of four as one flat
    // run.
    return programsSetRegisters(D3D9Call::SetVertexShaderConstantI, &m_vertexIntegerConstants[0][0], 4, start,
                                data, count);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    // Booleans are stored as the caller's 32-bit values, without being reduced to 0 or 1.
    return programsSetRegisters(D3D9Call::SetVertexShaderConstantB, m_vertexBooleanConstants, 1, start, data,
                                count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
    return programsSetRegisters(D3D9Call::SetPixelShaderConstantI, &m_pixelIntegerConstants[0][0], 4, start,
                                data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    return programsSetRegisters(D3D9Call::SetPixelShaderConstantB, m_pixelBooleanConstants, 1, start, data,
                                count);
}

// Gives the four values of one register, or null past the limit. The pointer leads into the
// device's own array, so later sets show through it.
const int32_t* IDirect3DDevice9::vertexShaderConstantI(uint32_t index) const {
    return index < kIntegerRegisterLimit ? m_vertexIntegerConstants[index] : nullptr;
}

const int32_t* IDirect3DDevice9::pixelShaderConstantI(uint32_t index) const {
    return index < kIntegerRegisterLimit ? m_pixelIntegerConstants[index] : nullptr;
}

// Points at a single value, unlike the integer getters, whose pointer leads to four.
const int32_t* IDirect3DDevice9::vertexShaderConstantB(uint32_t index) const {
    return index < kIntegerRegisterLimit ? &m_vertexBooleanConstants[index] : nullptr;
}

const int32_t* IDirect3DDevice9::pixelShaderConstantB(uint32_t index) const {
    return index < kIntegerRegisterLimit ? &m_pixelBooleanConstants[index] : nullptr;
}

} // namespace vireo::host
