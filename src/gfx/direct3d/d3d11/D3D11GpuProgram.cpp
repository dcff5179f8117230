// The Direct3D 11 device's material programs, their fog variants, their parameter values and the shader
// back end that makes them.
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"
#include "gfx/direct3d/d3d11/D3D11ConstantBuffers.h"
#include "gfx/direct3d/d3d11/D3D11FogPatch.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/StageProgramBackEnd.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vireo {

using namespace host;

namespace {

// Parameters arrive as floats whatever their type; a valueType equal to this marks a vector whose
// components must be turned into integers before they reach the constant buffer.
constexpr int32_t kProgramIntegerType = 1;
constexpr int32_t kProgramRegisterBytes = 16;
// Used for every parameter that is not a plain vector, whatever its row count or array size, both
// when a buffer is sized and when it is written.
constexpr int32_t kProgramMatrixBytes = 64;
// Programs below shader model 4 are level-9 programs.
constexpr int32_t kProgramModel4 = 4;

const char* programKindName(int32_t kind) {
    // The names are indexed by kind, so their order must follow the kind constants. The empty
    // entry only fills index 0: the range test starts at the vertex kind, so kind 0 yields
    // "unknown".
    static const char* const kNames[] = {"", "vertex", "pixel", "geometry", "hull", "domain"};
    return kind >= kD3D11VertexProgramKind && kind <= kD3D11DomainProgramKind ? kNames[kind] : "unknown";
}

// The model a tag of renderer type 2 names: the level-9 tags 3, tags ending in 5 or 50 model 5, the rest 4.
int32_t programModelOfTag(const ProgramLanguageTag& tag) {
    if (tag.group == ProgramLanguageGroup::Direct3D11Low) {
        return 3;
    }
    // Reads the last two characters, so a tag of this group needs at least two. An ending of "50"
    // or "5" gives 5, while "40" gives 4. The low group has returned 3 before its ending is looked
    // at.
    const char last = tag.text[tag.length - 1];
    const char beforeLast = tag.text[tag.length - 2];
    return last == '5' || (last == '0' && beforeLast == '5') ? 5 : 4;
}

// Decides the stride of a parameter in the packed values as well as its size in the buffer.
// Sizing, uploading and skipping all ask here, so they stay in step; a one-row parameter with an
// array size of 2 or more takes the matrix path.
bool programIsVectorParameter(const ValueParameter& value) {
    return value.rowCount == 1 && value.arraySize <= 1;
}

} // namespace

// Works in three steps: recognise the tag and step over it, decode the letter pairs, then adjust
// programs below model 4. A text without a tag of this renderer is decoded from its first
// character and gives 0. A null text leaves out empty, since the clear comes first.
int32_t decodeProgramBytecodeText(const char* text, DynamicArray<uint8_t>& out) {
    out.clear();
    if (text == nullptr) {
        return 0;
    }
    int32_t model = 0;
    const char* payload = text;
    const ProgramLanguageTag* tag = findProgramLanguageTag(text);
    if (tag != nullptr && (tag->group == ProgramLanguageGroup::Direct3D11 ||
                           tag->group == ProgramLanguageGroup::Direct3D11Low)) {
        model = programModelOfTag(*tag);
        payload = text + tag->length;
    }
    const size_t length = std::strlen(payload);
    out.reserve(length / 2);
    for (size_t at = 0; at < length;) {
        const auto first = static_cast<unsigned char>(payload[at]);
        // Skipping applies only to the first letter of a pair, which lets line breaks stand
        // between pairs. The second character is taken whatever it is, so a separator inside a
        // pair would become part of the byte.
        if (first < 'a' || first >= 0x80) {
            ++at;
            continue;
        }
        // The terminating zero stands in for a lone last letter.
        const auto second = static_cast<unsigned char>(payload[at + 1]);
        // For example "ek" gives (4 << 4) + 10 = 74. A lone final "b" pairs with 0: 16 - 97 = -81,
        // which the cast stores as 175.
        out.pushBack(static_cast<uint8_t>(((first - 'a') << 4) + (second - 'a')));
        at += 2;
    }
    // Adapters that mis-run partial precision at the 9.x levels get the level-9 program without it.
    if (model < kProgramModel4 && getD3D11Caps().adapterPartialPrecisionQuirk != 0 && !out.empty()) {
        // Model 0, a text without a recognised tag, gets here too. The result is not needed: the
        // edit is made in place, and bytes without a level-9 chunk stay as they are.
        stripPartialPrecision(out.data(), out.size());
    }
    return model;
}

// Takes the furthest end of any parameter, so the layout's values may come in any order and may
// leave gaps. A three-component vector at byte 16 ends at 28 and gives a size of 32; a matrix at
// byte 32 gives 96. An empty layout still gets one register of 16 bytes.
int32_t programConstantBufferSize(const ConstantBufferLayout& layout) {
    int32_t size = 0;
    for (const ValueParameter& value : layout.values) {
        const int32_t bytes = programIsVectorParameter(value) ? value.columnCount * 4 : kProgramMatrixBytes;
        size = std::max(size, value.index + bytes);
    }
    size = (size + kProgramRegisterBytes - 1) / kProgramRegisterBytes * kProgramRegisterBytes;
    return std::max(size, kProgramRegisterBytes);
}

// Converting NaN or an out-of-range float to an integer is undefined in C++, hence the test and
// the clamp ahead of the cast. 3.9 gives 3, -3.9 gives -3 and 3e9 gives 2147483520.
int32_t d3d11TruncateToInteger(float value) {
    // The bounds are the floats nearest the integer range that lie inside it.
    constexpr float kLowest = -2147483648.0f;
    // The next float above this is 2147483648, which no longer fits an int32_t.
    constexpr float kHighest = 2147483520.0f;
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, kLowest, kHighest));
}

// Walks layout.values in the order the values were packed and moves the cursor by each parameter's
// packed size, which differs from the bytes written. The caller must continue from the returned
// pointer, or everything packed after this buffer is read from the wrong place.
const uint8_t* uploadProgramParameterValues(const ConstantBufferLayout& layout, const uint8_t* values,
                                            ConstantBufferSet& set, int32_t entry) {
    for (const ValueParameter& value : layout.values) {
        if (programIsVectorParameter(value)) {
            const int32_t count = std::clamp<int32_t>(value.columnCount, 1, 4);
            float floats[4];
            // A vector fills four floats in the packed values even when it has fewer components,
            // so all four are read but only count of them are written. Writing more would
            // overwrite whatever shares the register: a two-component vector writes 8 bytes.
            std::memcpy(floats, values, sizeof(floats));
            if (value.valueType == kProgramIntegerType) {
                int32_t integers[4];
                for (int i = 0; i < 4; ++i) {
                    integers[i] = d3d11TruncateToInteger(floats[i]);
                }
                set.setBytesAt(entry, value.index, integers, count * 4);
            } else {
                set.setBytesAt(entry, value.index, floats, count * 4);
            }
            values += kVectorValueBytes;
        } else {
            // The 4 steps over the count word in front of the matrix floats.
            set.setBytesAt(entry, value.index, values + 4, kProgramMatrixBytes);
            values += kMatrixValueBytes;
        }
    }
    return values;
}

// ---- programs ----

D3D11GpuProgram::D3D11GpuProgram(int32_t kind) : m_bytecode(kMemLabelScriptHandlers) {
    programType = kind;
}

D3D11GpuProgram::~D3D11GpuProgram() = default;

void D3D11GpuProgram::createFromText(const String& text) {
    // The base class field reserved holds the shader model from here on; shaderModel() reads it
    // back, and createFogVariant relies on it.
    reserved = static_cast<uint32_t>(decodeProgramBytecodeText(text.c_str(), m_bytecode));
    if (programType == kD3D11VertexProgramKind) {
        // Under a real device of another type the cast gives null and the signature stays null.
        // The signature is registered from the unpatched bytecode, and fog variants go on using
        // it.
        if (auto* device = dynamic_cast<D3D11GraphicsDevice*>(getRealGraphicsDevice())) {
            m_signature = device->registerInputSignature(m_bytecode.data(), m_bytecode.size());
        }
    }
    m_variants[0] = createNativeShader(m_bytecode.data(), m_bytecode.size());
    if (m_variants[0] == nullptr) {
        logPrintf("Direct3D 11: a %s program could not be created from its text:\n%s\n",
                  programKindName(programType), text.c_str());
        // The object stays alive with variant 0 null. The back end turns this flag into an error
        // for its caller.
        failed = true;
        return;
    }
    setDebugObjectName(m_variants[0],
                       String(("program text of " + std::to_string(text.size()) + " characters").c_str()));
}

namespace {

// One stage's create call of the device, its shader handed out as a device child.
using ProgramShaderMaker = HRESULT (*)(ID3D11Device* device, const uint8_t* bytes, size_t size,
                                       ComHolder<ID3D11DeviceChild>& shader);

// The create method is a template argument, so each stage gets a plain function of one common
// signature that fits the table below. The typed shader is then moved into the common base holder.
template <typename Shader,
          HRESULT (ID3D11Device::*kCreate)(const void*, SIZE_T, ID3D11ClassLinkage*, Shader**)>
HRESULT programMakeShader(ID3D11Device* device, const uint8_t* bytes, size_t size,
                          ComHolder<ID3D11DeviceChild>& shader) {
    ComHolder<Shader> made;
    const HRESULT result = (device->*kCreate)(bytes, size, nullptr, made.put());
    shader = std::move(made);
    return result;
}

// By program kind (the stage it binds); kind 0 makes nothing.
constexpr ProgramShaderMaker kProgramShaderMakers[kD3D11DomainProgramKind + 1] = {
    nullptr,
    programMakeShader<ID3D11VertexShader, &ID3D11Device::CreateVertexShader>,
    programMakeShader<ID3D11PixelShader, &ID3D11Device::CreatePixelShader>,
    programMakeShader<ID3D11GeometryShader, &ID3D11Device::CreateGeometryShader>,
    programMakeShader<ID3D11HullShader, &ID3D11Device::CreateHullShader>,
    programMakeShader<ID3D11DomainShader, &ID3D11Device::CreateDomainShader>};

} // namespace

ComHolder<ID3D11DeviceChild> D3D11GpuProgram::createNativeShader(const uint8_t* bytes, size_t size) const {
    ID3D11Device* device = getD3D11Device();
    // Without a device or bytes the result is null and nothing is logged here, unlike a refusal by
    // the device.
    if (device == nullptr || bytes == nullptr || size == 0) {
        return nullptr;
    }
    // Starting from a failure sends a kind outside the table through the same log and null return
    // as a refused program.
    HRESULT result = E_FAIL;
    ComHolder<ID3D11DeviceChild> shader;
    // The bounds keep the index inside the table and off its null entry 0.
    if (programType > 0 && programType <= kD3D11DomainProgramKind) {
        result = kProgramShaderMakers[programType](device, bytes, size, shader);
    }
    if (FAILED(result)) {
        logPrintf("Direct3D 11: the device refused a %s program (%s)\n", programKindName(programType),
                  d3d11ResultName(result));
        return nullptr;
    }
    return shader;
}

// The order of the tests matters: modes without a variant, then one already built, then one known
// to fail, and only then a build. Apart from the first use of a mode, a call costs just a few
// comparisons.
ID3D11DeviceChild* D3D11GpuProgram::getVariant(int32_t fogMode, bool domainStageActive, bool& fogDropped) {
    fogDropped = false;
    if (fogMode <= 0 || fogMode >= kD3D11FogVariants) {
        return m_variants[0];
    }
    if (m_variants[fogMode] != nullptr) {
        return m_variants[fogMode];
    }
    // One bit per mode: a failure of mode 2 sets the value 4. The bit is never cleared in this
    // class, so a failing patch is tried and logged once rather than on each request.
    if ((m_failedVariants >> fogMode & 1u) != 0) {
        fogDropped = true;
        return m_variants[0];
    }
    // Not a failure: no bit is set and fogDropped stays false, so the variant can still be built
    // by a later request without a domain stage.
    if (programType == kD3D11VertexProgramKind && domainStageActive) {
        return m_variants[0];
    }
    if (m_variants[0] != nullptr && createFogVariant(fogMode)) {
        return m_variants[fogMode];
    }
    // Also reached when variant 0 itself is null, in which case null is returned with fogDropped
    // set.
    m_failedVariants |= 1u << fogMode;
    fogDropped = true;
    return m_variants[0];
}

// Fills m_variants[fogMode] on success and leaves the failure bit to getVariant. The mode must be
// 1 to 3, as it indexes the array unchecked.
bool D3D11GpuProgram::createFogVariant(int32_t fogMode) {
    if (programType == kD3D11GeometryProgramKind || programType == kD3D11HullProgramKind) {
        m_variants[fogMode] = m_variants[0];
        return m_variants[fogMode] != nullptr;
    }
    // The fog patch edits shader-model-4 tokens, so level-9 programs (3) and texts without a tag
    // (0) cannot take it.
    if (shaderModel() < 4) {
        return false;
    }
    // The patch replaces the bytes it is given. Working on a copy keeps m_bytecode unpatched, so
    // each mode starts from the original program and fog is never added twice.
    DynamicArray<uint8_t> copy(kMemLabelScriptHandlers);
    copy.resizeUninitialized(m_bytecode.size());
    if (!m_bytecode.empty()) {
        std::memcpy(copy.data(), m_bytecode.data(), m_bytecode.size());
    }
    // Domain programs take the vertex patch as well, since either stage may be the one that
    // outputs the depth. That patch gets no mode: only the pixel program's blend depends on it.
    const bool patched = programType == kD3D11PixelProgramKind
                             ? addFogToPixelProgram(copy, static_cast<uint32_t>(fogMode))
                             : addFogToVertexProgram(copy);
    if (!patched) {
        logPrintf("Direct3D 11: a %s program could not take fog mode %d\n", programKindName(programType),
                  fogMode);
        return false;
    }
    m_variants[fogMode] = createNativeShader(copy.data(), copy.size());
    if (m_variants[fogMode] == nullptr) {
        return false;
    }
    setDebugObjectName(m_variants[fogMode], String(("fog variant " + std::to_string(fogMode) + " of " +
                                                    std::to_string(copy.size()) + " bytes")
                                                       .c_str()));
    return true;
}

// The packed values carry no offsets. They are read strictly in the order globals, constant
// buffers, textures, buffers, so every part must advance the cursor by its full size even when
// nothing is bound.
void D3D11GpuProgram::applyParameters(D3D11GraphicsDevice& device, const GpuProgramParameters& parameters,
                                      const uint8_t* values) {
    const int32_t stage = programType;
    if (stage == kD3D11VertexProgramKind) {
        d3d11CurrentInputSignature() = m_signature;
    }
    ConstantBufferSet& set = device.getConstantBufferSet();
    // Cleared before the loop sets this program's slots, so that slots set for an earlier program
    // of the stage do not linger.
    set.clearStageSlots(stage);
    // The globals are not part of a constant buffer; they take their room in the values all the same.
    for (const ValueParameter& value : parameters.globalValues) {
        values += programIsVectorParameter(value) ? kVectorValueBytes : kMatrixValueBytes;
    }
    for (size_t b = 0; b < parameters.constantBuffers.size(); ++b) {
        const ConstantBufferLayout& layout = parameters.constantBuffers[b];
        const int32_t size = programConstantBufferSize(layout);
        set.addBuffer(layout.nameId, size);
        // The slot is the buffer's position in parameters.constantBuffers, so the order of that
        // list has to match the registers the program was compiled with.
        const int32_t entry = set.findAndSetStageSlot(layout.nameId, stage, static_cast<int32_t>(b), size);
        if (entry < 0) {
            // A buffer without an entry is not written, but its values are still in the stream.
            // Without this walk the following buffers and textures would read them as their own.
            for (const ValueParameter& value : layout.values) {
                values += programIsVectorParameter(value) ? kVectorValueBytes : kMatrixValueBytes;
            }
            continue;
        }
        values = uploadProgramParameterValues(layout, values, set, entry);
    }
    for (const TextureParameter& texture : parameters.textureParameters) {
        TextureUnitRecord record;
        // Copied out rather than read through a cast pointer, because the packed position need not
        // be aligned for the record.
        std::memcpy(&record, values, sizeof(record));
        // The low four bits are the dimension and the next four go to setTextureTransform: flags
        // whose low byte is 0x32 give 2 and 3.
        const auto dimension = static_cast<int32_t>(record.flags & 0xFu);
        device.setTexture(stage, texture.index, texture.samplerIndex, record.textureId, dimension,
                          stage == kD3D11PixelProgramKind ? record.mipBias : 0.0f);
        // A pixel program's units 0-7 also give the vertex program its texture matrices.
        if (stage == kD3D11PixelProgramKind && texture.index >= 0 && texture.index < kD3D11TextureUnits) {
            Matrix4x4 matrix;
            std::memcpy(matrix.m, record.matrix, sizeof(matrix.m));
            device.setTextureTransform(texture.index, dimension,
                                       static_cast<int32_t>(record.flags >> 4 & 0xFu),
                                       (record.flags & kTextureUnitIdentityFlag) != 0, matrix);
        }
        values += kTextureValueBytes;
    }
    // Buffer bindings take their handles from the values; the slots are bound where buffers are.
    values += kBufferValueBytes * static_cast<int32_t>(parameters.bufferParameters.size());
    (void)values;
}

// The text is decoded and the shader made during construction. A refusal throws nothing, so check
// failed afterwards.
D3D11VertexProgram::D3D11VertexProgram(const String& text) : D3D11GpuProgram(kD3D11VertexProgramKind) {
    createFromText(text);
}
D3D11PixelProgram::D3D11PixelProgram(const String& text) : D3D11GpuProgram(kD3D11PixelProgramKind) {
    createFromText(text);
}
D3D11GeometryProgram::D3D11GeometryProgram(const String& text) : D3D11GpuProgram(kD3D11GeometryProgramKind) {
    createFromText(text);
}
D3D11HullProgram::D3D11HullProgram(const String& text) : D3D11GpuProgram(kD3D11HullProgramKind) {
    createFromText(text);
}
D3D11DomainProgram::D3D11DomainProgram(const String& text) : D3D11GpuProgram(kD3D11DomainProgramKind) {
    createFromText(text);
}

// The caller owns the result. A non-null pointer says only that the tag was recognised; the
// program may still have failed set.
D3D11GpuProgram* createD3D11GpuProgram(const String& text) {
    const ProgramLanguageTag* tag = findProgramLanguageTag(text.c_str());
    if (tag == nullptr || (tag->group != ProgramLanguageGroup::Direct3D11 &&
                           tag->group != ProgramLanguageGroup::Direct3D11Low)) {
        return nullptr;
    }
    // The letter naming the stage sits one character further on in the low group's tags.
    const char kind = tag->group == ProgramLanguageGroup::Direct3D11Low ? tag->text[5] : tag->text[4];
    switch (kind) {
    case 'v':
        return new D3D11VertexProgram(text);
    case 'p':
    case 'f':
        return new D3D11PixelProgram(text);
    case 'g':
        return new D3D11GeometryProgram(text);
    case 'h':
        return new D3D11HullProgram(text);
    case 'd':
        return new D3D11DomainProgram(text);
    default:
        return nullptr;
    }
}

// ---- the shader back end of renderer type 2 ----

namespace {

// A pass's texture stages (copied: the set points at them) and their combiner set.
class D3D11CombinerProgram final : public GpuProgram {
public:
    // Must not change once combiners exists: growing the array could move its elements away from
    // under the set's pointer.
    DynamicArray<TextureStage> stages{kMemLabelGfxDevice};
    D3D11TextureCombinerSet* combiners = nullptr;
};

// Programs are made and freed holding the device (a front end hands its back end over for it); bindings
// are resolved from the sheet here and handed to the device in one setResolvedStagePrograms call.
class D3D11ShaderBackEnd final
    : public StageProgramBackEnd<D3D11GraphicsDevice, kD3D11StageVertex, kD3D11StageDomain> {
public:
    GpuProgram* createShaderProgram(GraphicsDevice* device, const SubProgramNode& node,
                                    GpuProgramOutput& output) override {
        BackEndScope hold(device);
        D3D11GpuProgram* program = createD3D11GpuProgram(node.programText);
        // The failed program is returned along with the error, so the caller still has an object
        // to free. A text whose tag is not recognised gives null with no error added.
        if (program != nullptr && program->failed) {
            output.errors.pushBack(String("the Direct3D 11 device refused the program"));
        }
        return program;
    }

    // A pass without programs: its stages' combiners, which the device's generated programs run.
    GpuProgram* createFixedFunctionProgram(GraphicsDevice* device, int32_t stageCount,
                                           const TextureStage* stages, const PropertySheet*, bool,
                                           bool) override {
        D3D11GraphicsDevice* d3d11 = realDevice(device);
        // Zero stages are accepted, even with a null array; null is refused only when there are
        // stages to copy.
        if (d3d11 == nullptr || stageCount < 0 || (stageCount > 0 && stages == nullptr)) {
            return nullptr;
        }
        auto* program = new D3D11CombinerProgram();
        for (int32_t i = 0; i < stageCount; ++i) {
            // All stages are added before createTextureCombiners sees data(), since a later
            // pushBack could reallocate the array.
            program->stages.pushBack(stages[i]);
        }
        program->combiners = d3d11->createTextureCombiners(stageCount, program->stages.data());
        if (program->combiners == nullptr) {
            delete program;
            return nullptr;
        }
        return program;
    }
    // The set is freed without the device, which may be gone already, once no recorded bind of it is
    // pending.
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override {
        // Has to come before the set is freed: a recorded bind carries the bare pointer to it.
        drainRenderThread(getGraphicsDevice());
        auto* combiners = static_cast<D3D11CombinerProgram*>(program);
        if (combiners != nullptr) {
            D3D11GraphicsDevice::destroyTextureCombiners(&combiners->combiners);
        }
        delete combiners;
    }
    // The stages' textures and colours resolved from the sheet; the device binds them when the pass bound
    // no pixel program (a pass with one binds its own textures).
    void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                 const PropertySheet* sheet) override {
        if (realDevice(device) == nullptr || program == nullptr) {
            return;
        }
        const D3D11TextureCombinerSet* set = static_cast<D3D11CombinerProgram*>(program)->combiners;
        if (set == nullptr) {
            return;
        }
        // Both arrays hold kD3D11TextureUnits entries, which is the limit for the unitCount that
        // resolveTextureCombiners returns.
        TextureUnitRecord states[kD3D11TextureUnits];
        ColorRGBA colors[kD3D11TextureUnits] = {};
        D3D11ResolvedCombiners head;
        head.set = set;
        head.unitCount = D3D11GraphicsDevice::resolveTextureCombiners(*set, sheet, states, colors);
        const auto count = static_cast<size_t>(head.unitCount);
        DynamicArray<uint8_t>& bytes = m_values[0];
        // The block is the head, then all records, then all colours, with no padding between them.
        // For two units the colours start at sizeof(head) + 2 * sizeof(TextureUnitRecord). The
        // three copies below cover every byte, so leaving the storage uninitialised is fine; a
        // reader must use the same layout.
        bytes.resizeUninitialized(sizeof(head) + count * (sizeof(TextureUnitRecord) + sizeof(ColorRGBA)));
        // The head includes the raw set pointer, so the set must outlive every use of this block.
        std::memcpy(bytes.data(), &head, sizeof(head));
        std::memcpy(bytes.data() + sizeof(head), static_cast<const void*>(states),
                    count * sizeof(TextureUnitRecord));
        std::memcpy(bytes.data() + sizeof(head) + count * sizeof(TextureUnitRecord), colors,
                    count * sizeof(ColorRGBA));
        setFixedFunctionValues(device);
    }
};

} // namespace

void installD3D11ShaderBackEnd() {
    // Built on the first call and kept until the program exits, so the registered pointer stays
    // valid. Calling again registers the same object.
    static D3D11ShaderBackEnd backEnd;
    setShaderProgramBackEnd(kRendererDirect3D11, &backEnd);
}

} // namespace vireo
