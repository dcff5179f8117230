// The immediate context: bindings checked and kept, draws and dispatches turned into the drawing half's
// calls, and the resource operations (map, update, copy, resolve, clears) and queries.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11Resources.h"
#include "host/d3d11/D3D11ShaderTranslation.h"

#include <cstring>

namespace vireo::host {

namespace {

// The recorded stage is the enum's own number, one higher than the index stageIndex gives for the
// same stage, so the two must not be swapped.
uint32_t stageArgument(D3D11Stage stage) {
    return static_cast<uint32_t>(stage);
}

// Stage numbers start at 1 and the bindings array at 0. The drawing code reads the array by
// literal index (0 vertex, 1 pixel, 2 geometry, 3 hull, 4 domain, 5 compute), so renumbering the
// enum would make draws pick up another stage's bindings.
int stageIndex(D3D11Stage stage) {
    return static_cast<int>(stage) - 1;
}

} // namespace

// ---- lifetime ----

ID3D11DeviceContext::ID3D11DeviceContext(ID3D11Device* device)
    : IUnknown(D3D11ObjectKind::Context), m_device(device) {}

ID3D11DeviceContext2::ID3D11DeviceContext2(ID3D11Device* device) : ID3D11DeviceContext1(device) {}

ID3D11DeviceContext::~ID3D11DeviceContext() = default;

// Cuts the context loose from its device. With m_device null, ownChild refuses any object and the
// setters, draws and resource operations take their E_INVALIDARG path, so a context that outlives
// its device stays callable without reaching the device.
void ID3D11DeviceContext::orphan() {
    m_bindings = Bindings();
    m_device = nullptr;
}

// The base context and device-child interfaces are always answered. The two newer interfaces are
// answered only while a device is attached whose adapter model has hasContext2, and one flag
// decides both; asking for them otherwise gives null, not the base class's answer.
void* ID3D11DeviceContext::findInterface(REFIID iid) {
    if (sameGuid(iid, IID_ID3D11DeviceContext) || sameGuid(iid, IID_ID3D11DeviceChild)) {
        return this;
    }
    const bool newer = m_device != nullptr && m_device->adapter()->model().hasContext2;
    if (sameGuid(iid, IID_ID3D11DeviceContext1) || sameGuid(iid, IID_ID3D11DeviceContext2)) {
        return newer ? this : nullptr;
    }
    return IUnknown::findInterface(iid);
}

void ID3D11DeviceContext::GetDevice(ID3D11Device** device) {
    if (device == nullptr) {
        return;
    }
    *device = m_device;
    // The caller gets a reference of its own and must release it. An orphaned context hands out
    // null and has nothing to count.
    if (m_device != nullptr) {
        m_device->AddRef();
    }
}

namespace {

// Clears each slot that holds the object, not just the first, since one object may be bound at
// several slots at once. The comparison is by address alone.
template <typename T, size_t N> void forgetIn(T* (&slots)[N], const void* object) {
    for (T*& slot : slots) {
        if (slot == object) {
            slot = nullptr;
        }
    }
}

} // namespace

// Bindings are bare pointers and the setters take no reference, so an object about to go away must
// be taken out of every slot here, or a later draw would follow a dangling pointer. A new kind of
// binding needs its own line in this method.
void ID3D11DeviceContext::forget(IUnknown* object) {
    // Conditional rendering started for this predicate is stopped before the pointer is dropped,
    // while the predicate can still be told from the others.
    if (m_predicate != nullptr && static_cast<IUnknown*>(m_predicate) == object) {
        stopConditionalRender();
        m_predicate = nullptr;
    }
    Bindings& b = m_bindings;
    // A buffer can be bound to several stages and in several roles, say as constant buffer and
    // vertex buffer, so the search goes on after a match instead of returning.
    for (StageBindings& stage : b.stages) {
        if (stage.shader == object) {
            stage.shader = nullptr;
        }
        forgetIn(stage.constantBuffers, object);
        forgetIn(stage.resources, object);
        forgetIn(stage.samplers, object);
    }
    forgetIn(b.computeAccess, object);
    forgetIn(b.pixelAccess, object);
    forgetIn(b.vertexBuffers, object);
    forgetIn(b.streamOutput, object);
    forgetIn(b.renderTargets, object);
    if (b.inputLayout == object) {
        b.inputLayout = nullptr;
    }
    if (b.indexBuffer == object) {
        b.indexBuffer = nullptr;
    }
    if (b.rasterizer == object) {
        b.rasterizer = nullptr;
    }
    if (b.depthStencil == object) {
        b.depthStencil = nullptr;
    }
    if (b.blend == object) {
        b.blend = nullptr;
    }
    if (b.depthStencilState == object) {
        b.depthStencilState = nullptr;
    }
}

// ---- shaders ----

#define VIREO_D3D11_SET_SHADER(Method, Type, Stage)                                                          \
    void ID3D11DeviceContext::Method(Type* shader, ID3D11ClassInstance* const* instances,                    \
                                     UINT instanceCount) {                                                   \
        if (m_device == nullptr || !ownChild(shader) || instanceCount != 0 || instances != nullptr) {        \
            d3d11Record(D3D11Call::SetShader, E_INVALIDARG, true, stageArgument(D3D11Stage::Stage));         \
            return;                                                                                          \
        }                                                                                                    \
        m_bindings.stages[stageIndex(D3D11Stage::Stage)].shader = shader;                                    \
        d3d11Record(D3D11Call::SetShader, S_OK, false, stageArgument(D3D11Stage::Stage));                    \
    }
// Shader class instances are not supported: a non-null instance array or a non-zero count is
// refused and the shader bound before stays. A null shader passes ownChild and unbinds the stage,
// so PSSetShader(nullptr, nullptr, 0) leaves draws without a pixel program.
VIREO_D3D11_SET_SHADER(VSSetShader, ID3D11VertexShader, Vertex)
VIREO_D3D11_SET_SHADER(PSSetShader, ID3D11PixelShader, Pixel)
VIREO_D3D11_SET_SHADER(GSSetShader, ID3D11GeometryShader, Geometry)
VIREO_D3D11_SET_SHADER(HSSetShader, ID3D11HullShader, Hull)
VIREO_D3D11_SET_SHADER(DSSetShader, ID3D11DomainShader, Domain)
VIREO_D3D11_SET_SHADER(CSSetShader, ID3D11ComputeShader, Compute)
#undef VIREO_D3D11_SET_SHADER

#define VIREO_D3D11_GET_SHADER(Method, Type, Stage)                                                          \
    void ID3D11DeviceContext::Method(Type** shader, ID3D11ClassInstance**, UINT* instanceCount) {            \
        if (instanceCount != nullptr) {                                                                      \
            *instanceCount = 0;                                                                              \
        }                                                                                                    \
        if (shader == nullptr) {                                                                             \
            return;                                                                                          \
        }                                                                                                    \
        *shader = static_cast<Type*>(m_bindings.stages[stageIndex(D3D11Stage::Stage)].shader);               \
        if (*shader != nullptr) {                                                                            \
            (*shader)->AddRef();                                                                             \
        }                                                                                                    \
    }
VIREO_D3D11_GET_SHADER(VSGetShader, ID3D11VertexShader, Vertex)
VIREO_D3D11_GET_SHADER(PSGetShader, ID3D11PixelShader, Pixel)
VIREO_D3D11_GET_SHADER(GSGetShader, ID3D11GeometryShader, Geometry)
#undef VIREO_D3D11_GET_SHADER

void ID3D11DeviceContext::VSGetConstantBuffers(UINT start, UINT count, ID3D11Buffer** buffers) {
    // Without an output array there is nowhere to put the pointers, so no reference may be taken
    // either.
    if (buffers == nullptr) {
        return;
    }
    const StageBindings& stage = m_bindings.stages[stageIndex(D3D11Stage::Vertex)];
    // Slots past the API's 14 read as null instead of running off the array: start 12 and count 4
    // return slots 12 and 13, then two nulls. Each non-null buffer carries a reference the caller
    // must release.
    for (UINT i = 0; i < count; ++i) {
        const UINT slot = start + i;
        buffers[i] =
            slot < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT ? stage.constantBuffers[slot] : nullptr;
        if (buffers[i] != nullptr) {
            buffers[i]->AddRef();
        }
    }
}

void ID3D11DeviceContext::IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) {
    if (topology != nullptr) {
        *topology = m_bindings.topology;
    }
}

// ---- stage resources ----

namespace {

// Shared body of the constant buffer, shader resource and sampler setters. It returns false with
// nothing changed, or true with the whole range written; the caller turns the result into the
// recorded status.
template <typename T, size_t N>
bool setSlots(const ID3D11DeviceContext* context, T* (&slots)[N], UINT start, UINT count, T* const* objects,
              bool (*fits)(const T*)) {
    // Testing start against N first keeps N - start from wrapping below zero. With 16 slots, start
    // 14 and count 3 fail because 3 is more than 2, while start 16 with count 0 is a valid empty
    // call. The array may be null only for an empty range.
    if (context->device() == nullptr || start > N || count > N - start || (count > 0 && objects == nullptr)) {
        return false;
    }
    // The whole range is checked before anything is written, so one bad entry cannot leave half of
    // the new bindings in place. Null entries skip the checks because they unbind their slots.
    for (UINT i = 0; i < count; ++i) {
        if (objects[i] != nullptr && (!context->ownChild(objects[i]) || !fits(objects[i]))) {
            return false;
        }
    }
    for (UINT i = 0; i < count; ++i) {
        slots[start + i] = objects[i];
    }
    return true;
}

// A buffer must have been created with the constant buffer flag, whatever other bind flags it also
// has.
bool constantBufferFits(const ID3D11Buffer* buffer) {
    return (buffer->bindFlags() & D3D11_BIND_CONSTANT_BUFFER) != 0;
}

bool anyView(const ID3D11ShaderResourceView*) {
    return true;
}

bool anySampler(const ID3D11SamplerState*) {
    return true;
}

} // namespace

// Makes one setter: the slots are filled by setSlots, then the call is recorded with its stage,
// start and count. The failure flag and the status both come from the one result, so they cannot
// disagree.
#define VIREO_D3D11_SET_STAGE_SLOTS(Method, Type, Member, Stage, Call, Fits)                                 \
    void ID3D11DeviceContext::Method(UINT start, UINT count, Type* const* objects) {                         \
        const bool done = setSlots(this, m_bindings.stages[stageIndex(D3D11Stage::Stage)].Member, start,     \
                                   count, objects, Fits);                                                    \
        d3d11Record(D3D11Call::Call, done ? S_OK : E_INVALIDARG, !done, stageArgument(D3D11Stage::Stage),    \
                    start, count);                                                                           \
    }
// Gives a stage its three setters. Prefix is pasted onto the method names, while Stage picks both
// the bindings that are written and the stage number that is recorded.
#define VIREO_D3D11_STAGE_METHODS(Prefix, Stage)                                                             \
    VIREO_D3D11_SET_STAGE_SLOTS(Prefix##SetConstantBuffers, ID3D11Buffer, constantBuffers, Stage,            \
                                SetConstantBuffers, constantBufferFits)                                      \
    VIREO_D3D11_SET_STAGE_SLOTS(Prefix##SetShaderResources, ID3D11ShaderResourceView, resources, Stage,      \
                                SetShaderResources, anyView)                                                 \
    VIREO_D3D11_SET_STAGE_SLOTS(Prefix##SetSamplers, ID3D11SamplerState, samplers, Stage, SetSamplers,       \
                                anySampler)
// These six lines define eighteen methods, such as VSSetConstantBuffers and CSSetSamplers.
// Searching for the full method name finds no body here, because it exists only after expansion.
VIREO_D3D11_STAGE_METHODS(VS, Vertex)
VIREO_D3D11_STAGE_METHODS(PS, Pixel)
VIREO_D3D11_STAGE_METHODS(GS, Geometry)
VIREO_D3D11_STAGE_METHODS(HS, Hull)
VIREO_D3D11_STAGE_METHODS(DS, Domain)
VIREO_D3D11_STAGE_METHODS(CS, Compute)
#undef VIREO_D3D11_STAGE_METHODS
#undef VIREO_D3D11_SET_STAGE_SLOTS

void ID3D11DeviceContext::CSSetUnorderedAccessViews(UINT start, UINT count,
                                                    ID3D11UnorderedAccessView* const* views,
                                                    const UINT* initialCounts) {
    constexpr D3D11Call kCall = D3D11Call::CSSetUnorderedAccessViews;
    // The same range test as in setSlots, over the 8 access view registers: start 6 with count 3
    // fails because only 2 registers remain.
    if (m_device == nullptr || start > D3D11_PS_CS_UAV_REGISTER_COUNT ||
        count > D3D11_PS_CS_UAV_REGISTER_COUNT - start || (count > 0 && views == nullptr)) {
        d3d11Record(kCall, E_INVALIDARG, true, start, count);
        return;
    }
    // Ownership of every view is settled before the first slot or counter changes, so a refused
    // call has no effect.
    for (UINT i = 0; i < count; ++i) {
        if (!ownChild(views[i])) {
            d3d11Record(kCall, E_INVALIDARG, true, start, count);
            return;
        }
    }
    for (UINT i = 0; i < count; ++i) {
        m_bindings.computeAccess[start + i] = views[i];
        // An initial count of 0xFFFFFFFF means the view keeps its counter. Counts {0, 0xFFFFFFFF}
        // reset the first view's counter and leave the second's alone. The counter belongs to the
        // view, so it survives unbinding, and CopyStructureCount reads it later.
        if (views[i] != nullptr && initialCounts != nullptr && initialCounts[i] != 0xFFFFFFFFu) {
            views[i]->counter = initialCounts[i];
        }
    }
    d3d11Record(kCall, S_OK, false, start, count);
}

// ---- input assembly and stream output ----

void ID3D11DeviceContext::IASetInputLayout(ID3D11InputLayout* layout) {
    // A null layout is accepted and unbinds; a draw then has no vertex attributes at all.
    if (m_device == nullptr || !ownChild(layout)) {
        d3d11Record(D3D11Call::IASetInputLayout, E_INVALIDARG, true);
        return;
    }
    m_bindings.inputLayout = layout;
    d3d11Record(D3D11Call::IASetInputLayout, S_OK);
}

void ID3D11DeviceContext::IASetVertexBuffers(UINT start, UINT count, ID3D11Buffer* const* buffers,
                                             const UINT* strides, const UINT* offsets) {
    constexpr D3D11Call kCall = D3D11Call::IASetVertexBuffers;
    constexpr UINT kSlots = D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
    // All three arrays are needed as soon as count is above zero, even when every buffer in the
    // call is null, since strides and offsets are read for each slot.
    if (m_device == nullptr || start > kSlots || count > kSlots - start ||
        (count > 0 && (buffers == nullptr || strides == nullptr || offsets == nullptr))) {
        d3d11Record(kCall, E_INVALIDARG, true, start, count);
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        // Flags and the 2048-byte stride limit are checked only for slots that get a buffer. A
        // null entry unbinds, and its stride and offset are stored unchecked because a draw skips
        // slots without a buffer.
        if (buffers[i] != nullptr &&
            (!ownChild(buffers[i]) || (buffers[i]->bindFlags() & D3D11_BIND_VERTEX_BUFFER) == 0 ||
             strides[i] > 2048)) {
            d3d11Record(kCall, E_INVALIDARG, true, start, count);
            return;
        }
    }
    for (UINT i = 0; i < count; ++i) {
        m_bindings.vertexBuffers[start + i] = buffers[i];
        m_bindings.strides[start + i] = strides[i];
        m_bindings.offsets[start + i] = offsets[i];
    }
    d3d11Record(kCall, S_OK, false, start, count);
}

void ID3D11DeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) {
    constexpr D3D11Call kCall = D3D11Call::IASetIndexBuffer;
    // Indices are 16 or 32 bits wide. The unknown format is allowed only together with a null
    // buffer, the usual way to unbind.
    const bool formatFits = format == DXGI_FORMAT_R16_UINT || format == DXGI_FORMAT_R32_UINT ||
                            (buffer == nullptr && format == DXGI_FORMAT_UNKNOWN);
    // The offset must be a multiple of the index size: 6 is accepted for 16-bit indices and
    // refused for 32-bit ones. With a null buffer, neither the flags nor the offset matter.
    if (m_device == nullptr || !ownChild(buffer) || !formatFits ||
        (buffer != nullptr && ((buffer->bindFlags() & D3D11_BIND_INDEX_BUFFER) == 0 ||
                               offset % (format == DXGI_FORMAT_R32_UINT ? 4u : 2u) != 0))) {
        d3d11Record(kCall, E_INVALIDARG, true, static_cast<uint32_t>(format), offset);
        return;
    }
    m_bindings.indexBuffer = buffer;
    m_bindings.indexFormat = format;
    m_bindings.indexOffset = offset;
    d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(format), offset);
}

void ID3D11DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    constexpr D3D11Call kCall = D3D11Call::IASetPrimitiveTopology;
    const uint32_t value = topology;
    // The accepted values are the API's lists and strips (1 to 5), their forms with adjacency (10
    // to 13) and patch lists of 1 to 32 control points (33 to 64). Undefined, which is 0, is
    // refused, so this method cannot be used to unset the topology.
    const bool known =
        (value >= 1 && value <= 5) || (value >= 10 && value <= 13) || (value >= 33 && value <= 64);
    if (m_device == nullptr || !known) {
        d3d11Record(kCall, E_INVALIDARG, true, value);
        return;
    }
    m_bindings.topology = topology;
    d3d11Record(kCall, S_OK, false, value);
}

void ID3D11DeviceContext::SOSetTargets(UINT count, ID3D11Buffer* const* buffers, const UINT* offsets) {
    constexpr D3D11Call kCall = D3D11Call::SOSetTargets;
    if (m_device == nullptr || count > D3D11_SO_BUFFER_SLOT_COUNT || (count > 0 && buffers == nullptr)) {
        d3d11Record(kCall, E_INVALIDARG, true, count);
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        if (buffers[i] != nullptr &&
            (!ownChild(buffers[i]) || (buffers[i]->bindFlags() & D3D11_BIND_STREAM_OUTPUT) == 0)) {
            d3d11Record(kCall, E_INVALIDARG, true, count);
            return;
        }
    }
    // The loop runs over all slots, not just count, because the call replaces the whole set: slots
    // past count become null with offset 0. SOSetTargets(0, nullptr, nullptr) therefore unbinds
    // every stream output buffer.
    for (UINT i = 0; i < D3D11_SO_BUFFER_SLOT_COUNT; ++i) {
        m_bindings.streamOutput[i] = i < count ? buffers[i] : nullptr;
        // An offset of -1 goes on where the last stream output into the buffer stopped.
        const UINT offset = i < count && offsets != nullptr ? offsets[i] : 0;
        // A kept offset is the one drawWith moved forward after its last streamed draw. It belongs
        // to the slot, not to the buffer.
        if (offset != 0xFFFFFFFFu) {
            m_bindings.streamOutputOffsets[i] = offset;
        }
    }
    d3d11Record(kCall, S_OK, false, count);
}

// ---- rasterizer and output merger ----

void ID3D11DeviceContext::RSSetState(ID3D11RasterizerState* state) {
    if (m_device == nullptr || !ownChild(state)) {
        d3d11Record(D3D11Call::RSSetState, E_INVALIDARG, true);
        return;
    }
    m_bindings.rasterizer = state;
    d3d11Record(D3D11Call::RSSetState, S_OK);
}

void ID3D11DeviceContext::RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) {
    constexpr D3D11Call kCall = D3D11Call::RSSetViewports;
    if (m_device == nullptr || count > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE ||
        (count > 0 && viewports == nullptr)) {
        d3d11Record(kCall, E_INVALIDARG, true, count);
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        const D3D11_VIEWPORT& v = viewports[i];
        // Width, height and depth tests are written as negated comparisons so that NaN fails them,
        // every comparison with NaN being false. The corners may be negative, so they are only
        // compared with themselves, which is unequal just for NaN.
        if (!(v.Width >= 0.0f) || !(v.Height >= 0.0f) || !(v.MinDepth >= 0.0f && v.MinDepth <= 1.0f) ||
            !(v.MaxDepth >= 0.0f && v.MaxDepth <= 1.0f) || v.TopLeftX != v.TopLeftX ||
            v.TopLeftY != v.TopLeftY) {
            d3d11Record(kCall, E_INVALIDARG, true, count);
            return;
        }
    }
    // Only the first count entries are overwritten; older ones stay behind them. viewportCount
    // says how many are valid, and a draw copies no more than that.
    for (UINT i = 0; i < count; ++i) {
        m_bindings.viewports[i] = viewports[i];
    }
    m_bindings.viewportCount = count;
    d3d11Record(kCall, S_OK, false, count);
}

void ID3D11DeviceContext::RSSetScissorRects(UINT count, const D3D11_RECT* rects) {
    constexpr D3D11Call kCall = D3D11Call::RSSetScissorRects;
    // The count limit matters beyond this method: drawWith copies scissorCount rectangles into a
    // fixed array without checking again. The rectangles themselves are stored as given.
    if (m_device == nullptr || count > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE ||
        (count > 0 && rects == nullptr)) {
        d3d11Record(kCall, E_INVALIDARG, true, count);
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        m_bindings.scissors[i] = rects[i];
    }
    m_bindings.scissorCount = count;
    d3d11Record(kCall, S_OK, false, count);
}

namespace {

// The size is taken from the attachment description that a draw or clear uses for the same view,
// so the check compares what will really be attached.
bool viewSize(ID3D11View* view, uint32_t* width, uint32_t* height) {
    const D3D11GlAttachment attachment = d3d11Attachment(view);
    *width = static_cast<uint32_t>(attachment.width);
    *height = static_cast<uint32_t>(attachment.height);
    return true;
}

} // namespace

void ID3D11DeviceContext::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                             ID3D11DepthStencilView* depth) {
    // Passing the keep value leaves the pixel stage's access views as they are; only the targets
    // and the depth view are replaced.
    OMSetRenderTargetsAndUnorderedAccessViews(count, views, depth, D3D11_KEEP_UNORDERED_ACCESS_VIEWS, 0,
                                              nullptr, nullptr);
}

void ID3D11DeviceContext::OMSetRenderTargetsAndUnorderedAccessViews(
    UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth, UINT accessStart,
    UINT accessCount, ID3D11UnorderedAccessView* const* accessViews, const UINT* initialCounts) {
    // Both entry points end here, so the recorded call is told from the arguments: the keep value
    // with no access views counts as the plain OMSetRenderTargets, even if the longer method was
    // called directly.
    const D3D11Call call = accessStart == D3D11_KEEP_UNORDERED_ACCESS_VIEWS && accessCount == 0
                               ? D3D11Call::OMSetRenderTargets
                               : D3D11Call::OMSetRenderTargetsAndUnorderedAccessViews;
    if (m_device == nullptr || count > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT ||
        (count > 0 && views == nullptr) || !ownChild(depth)) {
        d3d11Record(call, E_INVALIDARG, true, count);
        return;
    }
    // Every target the same size (the depth view's too).
    uint32_t width = 0;
    uint32_t height = 0;
    bool sized = false;
    // The first view seen sets the size and the later ones must match it. With a 1280x720 target
    // first, a 1280x720 depth view passes and a 1024x1024 one is refused. Null targets are never
    // passed in, so gaps between targets do not matter.
    auto sizeFits = [&](ID3D11View* view) {
        uint32_t w = 0;
        uint32_t h = 0;
        viewSize(view, &w, &h);
        if (!sized) {
            width = w;
            height = h;
            sized = true;
            return true;
        }
        return w == width && h == height;
    };
    for (UINT i = 0; i < count; ++i) {
        if (views[i] != nullptr && (!ownChild(views[i]) || !sizeFits(views[i]))) {
            d3d11Record(call, E_INVALIDARG, true, count);
            return;
        }
    }
    // The depth view comes last, so it is measured against the colour targets, or sets the size
    // itself when there are none.
    if (depth != nullptr && !sizeFits(depth)) {
        d3d11Record(call, E_INVALIDARG, true, count);
        return;
    }
    const bool keepAccess = accessStart == D3D11_KEEP_UNORDERED_ACCESS_VIEWS;
    // Access views share the output slots with the render targets and must start after them. With
    // 2 targets, a start of 2 and 3 views fill slots 2 to 4; a start of 1 would collide with the
    // second target and is refused.
    if (!keepAccess && (accessStart < count || accessStart > D3D11_PS_CS_UAV_REGISTER_COUNT ||
                        accessCount > D3D11_PS_CS_UAV_REGISTER_COUNT - accessStart ||
                        (accessCount > 0 && accessViews == nullptr))) {
        d3d11Record(call, E_INVALIDARG, true, count);
        return;
    }
    // Slots past count are nulled, so targets from an earlier, longer call do not linger. The
    // count is stored as given, null entries included, which keeps each target at its own output
    // index.
    for (UINT i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        m_bindings.renderTargets[i] = i < count ? views[i] : nullptr;
    }
    m_bindings.renderTargetCount = count;
    m_bindings.depthStencil = depth;
    if (!keepAccess) {
        // Unless they are kept, the old access views all go first: the new range need not cover
        // the slots the last call used. Initial counts work as in CSSetUnorderedAccessViews, with
        // 0xFFFFFFFF leaving a view's counter alone.
        for (ID3D11UnorderedAccessView*& slot : m_bindings.pixelAccess) {
            slot = nullptr;
        }
        for (UINT i = 0; i < accessCount; ++i) {
            m_bindings.pixelAccess[accessStart + i] = accessViews[i];
            if (accessViews[i] != nullptr && initialCounts != nullptr && initialCounts[i] != 0xFFFFFFFFu) {
                accessViews[i]->counter = initialCounts[i];
            }
        }
    }
    d3d11Record(call, S_OK, false, count);
}

void ID3D11DeviceContext::OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT sampleMask) {
    if (m_device == nullptr || !ownChild(state)) {
        d3d11Record(D3D11Call::OMSetBlendState, E_INVALIDARG, true);
        return;
    }
    m_bindings.blend = state;
    for (int i = 0; i < 4; ++i) {
        // A null factor means 1 in all four channels, the API's default. A null state is stored as
        // null too, and the draw puts the default blend description in its place.
        m_bindings.blendFactor[i] = factor != nullptr ? factor[i] : 1.0f;
    }
    m_bindings.sampleMask = sampleMask;
    d3d11Record(D3D11Call::OMSetBlendState, S_OK, false, sampleMask);
}

void ID3D11DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilReference) {
    // The stencil reference is held to 8 bits, so 256 is refused instead of being cut down to 0.
    if (m_device == nullptr || !ownChild(state) || stencilReference > 0xFF) {
        d3d11Record(D3D11Call::OMSetDepthStencilState, E_INVALIDARG, true, stencilReference);
        return;
    }
    m_bindings.depthStencilState = state;
    m_bindings.stencilReference = stencilReference;
    d3d11Record(D3D11Call::OMSetDepthStencilState, S_OK, false, stencilReference);
}

// Either output may be null and is then skipped. A returned state carries a reference the caller
// must release.
void ID3D11DeviceContext::OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilReference) {
    if (state != nullptr) {
        *state = m_bindings.depthStencilState;
        if (*state != nullptr) {
            (*state)->AddRef();
        }
    }
    if (stencilReference != nullptr) {
        *stencilReference = m_bindings.stencilReference;
    }
}

// Replaces the bindings with a freshly built set, which also drops kept stream output offsets. It
// needs no device, so it works on an orphaned context as well.
void ID3D11DeviceContext::ClearState() {
    m_bindings = Bindings();
    d3d11Record(D3D11Call::ClearState, S_OK);
}

void ID3D11DeviceContext::Flush() {
    // The flush reaches the drawing half only when its context can be made current. The call is
    // recorded as successful either way, since it has no result to return to the caller.
    if (m_device != nullptr && m_device->gl() != nullptr && m_device->gl()->makeCurrent()) {
        m_device->gl()->flush();
    }
    d3d11Record(D3D11Call::Flush, S_OK);
}

} // namespace vireo::host
