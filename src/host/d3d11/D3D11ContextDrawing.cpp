// The immediate context's work: draws and dispatches turned into the drawing half's calls, and the
// resource operations (map, update, copy, resolve, mip generation, clears) and queries.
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

// Used when no rasterizer state is bound: solid fill, back faces culled, no bias, depth clipping
// on, scissoring off.
constexpr D3D11_RASTERIZER_DESC kDefaultRasterizer = {
    D3D11_FILL_SOLID, D3D11_CULL_BACK, 0, 0, 0.0f, 0.0f, 1, 0, 0, 0};

// Used when no depth-stencil state is bound: depth tested with less and written, stencil off but
// with full masks and operations that keep the stored value. drawWith still turns the depth test
// off if no depth view is bound.
D3D11_DEPTH_STENCIL_DESC defaultDepthStencil() {
    D3D11_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = 1;
    desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    desc.DepthFunc = D3D11_COMPARISON_LESS;
    desc.StencilReadMask = 0xFF;
    desc.StencilWriteMask = 0xFF;
    const D3D11_DEPTH_STENCILOP_DESC face{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                          D3D11_COMPARISON_ALWAYS};
    desc.FrontFace = face;
    desc.BackFace = face;
    return desc;
}

// Used when no blend state is bound. All targets get the same entry: blending and logic operations
// off, source times one plus destination times zero, every channel written.
D3D11_BLEND_DESC1 defaultBlend() {
    D3D11_BLEND_DESC1 desc{};
    for (D3D11_RENDER_TARGET_BLEND_DESC1& target : desc.RenderTarget) {
        target = D3D11_RENDER_TARGET_BLEND_DESC1{0,
                                                 0,
                                                 D3D11_BLEND_ONE,
                                                 D3D11_BLEND_ZERO,
                                                 D3D11_BLEND_OP_ADD,
                                                 D3D11_BLEND_ONE,
                                                 D3D11_BLEND_ZERO,
                                                 D3D11_BLEND_OP_ADD,
                                                 D3D11_LOGIC_OP_NOOP,
                                                 D3D11_COLOR_WRITE_ENABLE_ALL};
    }
    return desc;
}

// A draw's list of resource bindings: its first Inline entries on the stack, the rest (a program that
// reads more) on the heap, so that an ordinary draw allocates nothing.
template <typename T, size_t Inline> class DrawingResourceList {
public:
    void pushBack(const T& value) {
        // Entries go into the inline array until it is full. For a list of 16, the sixteenth push
        // still lands inline and only the seventeenth reaches the heap.
        if (m_size < Inline) {
            m_inline[m_size++] = value;
            return;
        }
        // On the first overflow the inline entries are copied over so that the heap array holds
        // the complete list in order, since data() returns a single contiguous array. The reserve
        // leaves room for as many entries again before the array must grow.
        if (m_size == Inline) {
            m_heap.reserve(2 * Inline);
            for (const T& held : m_inline) {
                m_heap.pushBack(held);
            }
        }
        m_heap.pushBack(value);
        ++m_size;
    }
    // The heap array has to be emptied along with the size. Otherwise the next overflow would copy
    // the inline entries in behind stale ones, and data() would start with the old list.
    void clear() {
        m_size = 0;
        m_heap.clear();
    }
    // The address changes when the list moves to the heap and may change as the heap array grows,
    // so take it only after the last push. drawWith and Dispatch do so once every stage is
    // collected.
    const T* data() const { return m_size > Inline ? m_heap.data() : m_inline; }
    uint32_t size() const { return static_cast<uint32_t>(m_size); }

private:
    T m_inline[Inline] = {};
    // Counts all entries wherever they are held; being above Inline is what marks the heap array
    // as the valid one.
    size_t m_size = 0;
    DynamicArray<T> m_heap = DynamicArray<T>(kMemLabelTemp);
};

using DrawingUniforms = DrawingResourceList<D3D11GlBufferBinding, 16>;
using DrawingTextures = DrawingResourceList<D3D11GlTextureUnit, 16>;
using DrawingImages = DrawingResourceList<D3D11GlImageBinding, 8>;

// A bound shader may still have no translated program. Both cases give null here, so callers treat
// such a shader like an empty stage.
D3D11GlProgram* stageProgram(const ID3D11DeviceContext::StageBindings& stage) {
    return stage.shader != nullptr ? stage.shader->glProgram : nullptr;
}

// The uniform buffers and texture units a stage's program reads, appended to the lists.
void collectStageResources(const ID3D11DeviceContext::StageBindings& stage, uint32_t stageNumber,
                           DrawingUniforms& uniforms, DrawingTextures& textures, DrawingImages& images) {
    (void)images;
    const D3D11GlProgram* program = stageProgram(stage);
    // A stage without a program reads nothing, so whatever is still bound to its slots is left out
    // of the draw.
    if (program == nullptr) {
        return;
    }
    // Only slots in the program's constant buffer mask are passed on, so a buffer left in a slot
    // the program does not read costs nothing.
    for (uint32_t slot = 0; slot < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++slot) {
        if ((program->constantBuffers & (1u << slot)) == 0) {
            continue;
        }
        const ID3D11Buffer* buffer = stage.constantBuffers[slot];
        // Each stage owns a run of kD3D11UniformBindingsPerStage binding points, so slot 2 of
        // stage 1 becomes that constant plus 2. A slot the program reads but nobody filled is
        // passed as buffer 0; skipping it would leave an earlier draw's buffer at that point.
        uniforms.pushBack(D3D11GlBufferBinding{stageNumber * kD3D11UniformBindingsPerStage + slot,
                                               buffer != nullptr ? buffer->glBuffer : 0u});
    }
    // The translated program samples through numbered units, each standing for one pairing of a
    // texture register and a sampler register. One texture used with two samplers thus takes two
    // units. Registers outside the slot ranges count as unbound.
    for (const D3D11SamplerPair& pair : program->samplerPairs) {
        const ID3D11ShaderResourceView* view =
            pair.textureRegister < D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT
                ? stage.resources[pair.textureRegister]
                : nullptr;
        // A buffer view is read through its buffer texture at the unit, without a sampler.
        const ID3D11SamplerState* sampler = pair.samplerRegister < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT
                                                ? stage.samplers[pair.samplerRegister]
                                                : nullptr;
        // An empty texture slot still produces an entry with zeros, so the unit is set for this
        // draw instead of being left out of the list.
        textures.pushBack(D3D11GlTextureUnit{pair.unit, view != nullptr ? view->glTexture : 0u,
                                             view != nullptr ? view->glTarget : 0u,
                                             sampler != nullptr ? sampler->glSampler : 0u});
    }
}

// Each access view the program uses is an image binding of its slot: a buffer view's buffer texture, or a
// level (every layer of it) of a texture.
void appendAccessViews(ID3D11UnorderedAccessView* const* views, uint32_t accessMask, DrawingImages& images) {
    for (uint32_t slot = 0; slot < D3D11_PS_CS_UAV_REGISTER_COUNT; ++slot) {
        if ((accessMask & (1u << slot)) == 0) {
            continue;
        }
        const ID3D11UnorderedAccessView* view = views[slot];
        // A slot the program uses without a view gets an entry of zeros, so the drawing half is
        // told about the slot instead of having it silently missing.
        if (view == nullptr) {
            images.pushBack(D3D11GlImageBinding{slot, 0, 0, false, 0, 0});
            continue;
        }
        // Everything but plain 2D and buffer textures is bound with all its layers, so the program
        // can address arrays and volumes by layer. A negative layer in the view is passed as 0.
        const bool layered = view->glTarget != kGlTexture2D && view->glTarget != kGlTextureBuffer;
        images.pushBack(D3D11GlImageBinding{slot, view->glTexture, static_cast<int32_t>(view->glLevel),
                                            layered, view->glLayer > 0 ? view->glLayer : 0,
                                            view->glInternalFormat});
    }
}

// The domain program translated for what the hull program declares: its own translation for the
// defaults, else one made for the hull program's (kept until another is needed).
D3D11GlProgram* tessellatedDomainProgram(D3D11Shader* hull, D3D11Shader* domain) {
    // Without a hull program there is nothing to adapt to: the domain shader's own program is
    // returned, or null if there is no domain shader. drawWith refuses a domain shader without a
    // hull shader afterwards.
    if (hull == nullptr || domain == nullptr) {
        return domain != nullptr ? domain->glProgram : nullptr;
    }
    D3D11Tessellation declared;
    // The declaration is read from the hull bytecode on each call, so a change of hull shader is
    // noticed without any signal from HSSetShader.
    readD3D11HullTessellation(hull->bytecode(), hull->bytecodeSize(), &declared);
    if (declared == D3D11Tessellation()) {
        return domain->glProgram;
    }
    // One adapted program is kept per domain shader, with the declaration it was made for. Drawing
    // repeatedly with the same hull settings reuses it, while alternating between two settings
    // translates again at each switch.
    if (domain->tessellatedProgram != nullptr && domain->tessellatedFor == declared) {
        return domain->tessellatedProgram;
    }
    if (domain->tessellatedProgram != nullptr) {
        D3D11GlDevice* gl = domain->device() != nullptr ? domain->device()->gl() : nullptr;
        if (gl != nullptr) {
            // The drawing half must drop what it keeps for the old program before the object is
            // destroyed, or it would be left holding a pointer to freed memory. The order is
            // forget, delete the stage, then destroy the program.
            gl->forgetStage(domain->tessellatedProgram);
            gl->deleteStage(domain->tessellatedProgram);
        }
        destroyD3D11GlProgram(domain->tessellatedProgram);
    }
    domain->tessellatedProgram = translateD3D11Program(D3D11ProgramStage::Domain, domain->bytecode(),
                                                       domain->bytecodeSize(), nullptr, &declared);
    domain->tessellatedFor = declared;
    return domain->tessellatedProgram;
}

} // namespace

// ---- draws ----

bool ID3D11DeviceContext::drawWith(D3D11Call call, const D3D11GlDraw& draw) {
    // All draws end here. Bindings are checked and the call recorded, the stages are linked,
    // inputs and targets are gathered into a DrawSetup, and the counters move once the draw went
    // through. It returns true only if the drawing half drew; false covers refused calls and empty
    // draws alike.
    const Bindings& b = m_bindings;
    const StageBindings& vertexStage = b.stages[0];
    const StageBindings& geometryStage = b.stages[2];
    const D3D11Shader* geometry = geometryStage.shader;
    // A stream-output stage made from a vertex program stands in for the vertex stage.
    const bool streamsVertex = geometry != nullptr && geometry->streamsVertexProgram;
    D3D11GlProgram* vertex = streamsVertex ? geometry->glProgram : stageProgram(vertexStage);
    D3D11GlProgram* pixel = stageProgram(b.stages[1]);
    D3D11GlProgram* geometryProgram = streamsVertex ? nullptr : stageProgram(geometryStage);
    // Hull and domain programs come together, and only with a patch topology.
    D3D11GlProgram* hull = stageProgram(b.stages[3]);
    D3D11GlProgram* domain = tessellatedDomainProgram(b.stages[3].shader, b.stages[4].shader);
    // True for the 32 patch list topologies, values 33 to 64.
    const bool patches = b.topology >= D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST &&
                         b.topology <= D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST;
    // A vertex program and a topology are required, a pixel program is not. Hull shader, domain
    // shader and patch topology must be all present or all absent: a patch list without a hull
    // shader is refused, and so is a triangle list with one.
    if (m_device == nullptr || vertex == nullptr || b.topology == D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED ||
        (b.stages[3].shader != nullptr) != (b.stages[4].shader != nullptr) ||
        (b.stages[3].shader != nullptr) != patches) {
        d3d11Record(call, E_INVALIDARG, true, draw.vertexCount, draw.instanceCount, draw.firstVertex);
        return false;
    }
    // The call is recorded as valid before any drawing, so the record speaks of the arguments, not
    // the outcome: a draw on a removed device or of zero vertices counts as accepted and does
    // nothing.
    d3d11Record(call, S_OK, false, draw.vertexCount, draw.instanceCount, draw.firstVertex);
    D3D11GlDevice* gl = m_device->gl();
    if (m_device->isRemoved() || gl == nullptr || !gl->makeCurrent() || draw.vertexCount == 0 ||
        draw.instanceCount == 0) {
        return false;
    }
    // Linking takes the adapted domain program, not the domain shader's own, so that it agrees
    // with what the hull program declares.
    const uint32_t program = gl->linkProgram(vertex, pixel, geometryProgram, hull, domain);
    if (program == 0) {
        return false;
    }
    // Vertex input: each element the program reads, from its slot's buffer.
    D3D11GlAttribute attributes[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT];
    // Counts the attributes really used. Skipped elements leave no gap in the array, because each
    // attribute carries its own location.
    uint32_t attributeCount = 0;
    if (b.inputLayout != nullptr) {
        for (UINT i = 0;
             i < b.inputLayout->elementCount() && attributeCount < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
             ++i) {
            const D3D11_INPUT_ELEMENT_DESC& element = b.inputLayout->element(i);
            const uint32_t location = b.inputLayout->registers[i];
            const ID3D11Buffer* buffer = b.vertexBuffers[element.InputSlot];
            // An element is left out if its register is 0xFFFFFFFF, the mark for no location in
            // the program, or if its slot has no buffer.
            if (location == 0xFFFFFFFFu || buffer == nullptr) {
                continue;
            }
            // The start of the data is the slot's bound offset plus the element's place in the
            // vertex: a buffer bound at 256 with an element at byte 12 is read from 268. The sum
            // is made in pointer width.
            attributes[attributeCount++] = D3D11GlAttribute{
                location,
                buffer->glBuffer,
                static_cast<uintptr_t>(b.offsets[element.InputSlot]) + element.AlignedByteOffset,
                static_cast<int32_t>(b.strides[element.InputSlot]),
                element.Format,
                element.InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA,
                element.InstanceDataStepRate};
        }
    }
    DrawingUniforms uniforms;
    DrawingTextures textures;
    DrawingImages storage;
    // The stage number passed here sets the uniform binding points, so it must agree with the
    // numbering the programs were translated with: 0 vertex, 1 pixel, 2 geometry, 3 hull, 4
    // domain, 5 compute.
    collectStageResources(streamsVertex ? geometryStage : vertexStage, 0, uniforms, textures, storage);
    if (streamsVertex) {
        // The stand-in reads the vertex stage's resources.
        uniforms.clear();
        textures.clear();
        storage.clear();
        StageBindings standIn = vertexStage;
        standIn.shader = const_cast<D3D11Shader*>(geometry);
        collectStageResources(standIn, 0, uniforms, textures, storage);
    }
    collectStageResources(b.stages[1], 1, uniforms, textures, storage);
    if (geometryProgram != nullptr) {
        collectStageResources(geometryStage, 2, uniforms, textures, storage);
    }
    if (hull != nullptr && domain != nullptr) {
        collectStageResources(b.stages[3], 3, uniforms, textures, storage);
        collectStageResources(b.stages[4], 4, uniforms, textures, storage);
    }
    // Access views of the pixel stage come from the output merger's slots, not from the stage's
    // own bindings, and are added only for a program that could use them.
    if (pixel != nullptr) {
        appendAccessViews(b.pixelAccess, pixel->accessViews, storage);
    }
    // Targets.
    D3D11GlAttachment colors[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT];
    // A null target still takes its place as an empty attachment, so the targets after it keep
    // their output numbers.
    for (UINT i = 0; i < b.renderTargetCount; ++i) {
        colors[i] = b.renderTargets[i] != nullptr ? d3d11Attachment(b.renderTargets[i]) : D3D11GlAttachment{};
    }
    D3D11GlAttachment depth;
    if (b.depthStencil != nullptr) {
        depth = d3d11Attachment(b.depthStencil);
    }
    // Fixed-function state.
    // Zeroed whole: the viewports and scissors past the counts stay zero, as the drawing half's comparison
    // with the last state it applied expects.
    D3D11GlPipelineState state;
    std::memset(static_cast<void*>(&state), 0, sizeof(state));
    // Refers to the bound state's description or to the default and copies neither; it is read
    // only within this method.
    const D3D11_RASTERIZER_DESC& rasterizer =
        b.rasterizer != nullptr ? b.rasterizer->desc() : kDefaultRasterizer;
    state.cullFront = rasterizer.CullMode == D3D11_CULL_FRONT;
    state.cullBack = rasterizer.CullMode == D3D11_CULL_BACK;
    state.frontCounterClockwise = rasterizer.FrontCounterClockwise != 0;
    state.wireframe = rasterizer.FillMode == D3D11_FILL_WIREFRAME;
    state.scissorEnable = rasterizer.ScissorEnable != 0;
    state.depthClip = rasterizer.DepthClipEnable != 0;
    // The bias is an integer in the API and a float in the drawing half's state.
    state.depthBias = static_cast<float>(rasterizer.DepthBias);
    state.slopeScaledDepthBias = rasterizer.SlopeScaledDepthBias;
    state.blend = b.blend != nullptr ? b.blend->desc1() : defaultBlend();
    for (int i = 0; i < 4; ++i) {
        state.blendFactor[i] = b.blendFactor[i];
    }
    state.depthStencil = b.depthStencilState != nullptr ? b.depthStencilState->desc() : defaultDepthStencil();
    // With no depth view there is nothing to test against, so depth and stencil are switched off
    // whatever the bound state says. Only this draw's copy changes; the state object can be shared
    // with later draws that do have a view.
    if (b.depthStencil == nullptr) {
        state.depthStencil.DepthEnable = 0;
        state.depthStencil.StencilEnable = 0;
    }
    state.stencilReference = b.stencilReference;
    state.viewportCount = b.viewportCount;
    state.scissorCount = b.scissorCount;
    // The counts were limited by RSSetViewports and RSSetScissorRects, which is what keeps these
    // copies within the arrays.
    std::memcpy(state.viewports, b.viewports, sizeof(D3D11_VIEWPORT) * b.viewportCount);
    std::memcpy(state.scissors, b.scissors, sizeof(D3D11_RECT) * b.scissorCount);
    // Stream output.
    D3D11GlStreamTarget streamTargets[D3D11_SO_BUFFER_SLOT_COUNT];
    uint32_t streamTargetCount = 0;
    // Streaming is on when the geometry shader was created with stream output declarations,
    // whether or not buffers are bound for them.
    const bool streaming = geometry != nullptr && geometry->streamOutput.size() > 0;
    if (streaming) {
        // Slots are limited to those the shader declares a stride for, so other buffers left bound
        // are not written.
        for (UINT i = 0; i < D3D11_SO_BUFFER_SLOT_COUNT && i < geometry->streamOutputStrideCount; ++i) {
            const ID3D11Buffer* buffer = b.streamOutput[i];
            const uint32_t offset = b.streamOutputOffsets[i];
            // The room is what remains behind the offset: 1024 bytes with offset 256 leave 768. An
            // offset at or past the end gives 0, where a plain unsigned subtraction would wrap to
            // a huge size.
            const uint32_t size = buffer != nullptr && buffer->desc().ByteWidth > offset
                                      ? buffer->desc().ByteWidth - offset
                                      : 0;
            // A declared slot without a buffer is still listed, as buffer 0 with size 0, so the
            // index of a target stays equal to its slot. The offset update after the draw relies
            // on that.
            streamTargets[streamTargetCount++] =
                D3D11GlStreamTarget{buffer != nullptr ? buffer->glBuffer : 0u, offset, size};
        }
    }
    // The setup only points at the arrays and lists on this stack frame, so it is valid for the
    // draw call below and must not be kept.
    D3D11GlDevice::DrawSetup setup;
    setup.program = program;
    setup.colors = colors;
    setup.colorCount = b.renderTargetCount;
    // A null pointer says there is no depth attachment; the default-built one is never passed as
    // if it were real.
    setup.depth = b.depthStencil != nullptr ? &depth : nullptr;
    setup.state = &state;
    setup.attributes = attributes;
    setup.attributeCount = attributeCount;
    setup.uniformBuffers = uniforms.data();
    setup.uniformBufferCount = uniforms.size();
    setup.images = storage.data();
    setup.imageCount = storage.size();
    setup.textures = textures.data();
    setup.textureCount = textures.size();
    setup.streamTargets = streamTargets;
    setup.streamTargetCount = streamTargetCount;
    // With no stream chosen for rasterization, the draw only fills buffers and produces no pixels.
    setup.rasterizerDiscard = streaming && geometry->rasterizedStream == D3D11_SO_NO_RASTERIZED_STREAM;
    // The drawing half reports through this pointer how many primitives were written. The counters
    // and offsets below are computed from it, and it is asked for only when streaming.
    setup.primitivesWritten = streaming ? &m_streamPrimitives : nullptr;
    // After a failed draw neither the statistics nor the stream offsets move, so a later appending
    // draw starts where it would have without this one.
    if (!gl->draw(setup, draw)) {
        return false;
    }
    // Widened before multiplying: 100,000 vertices in 50,000 instances make 5,000,000,000, more
    // than 32 bits hold.
    d3d11CountVertices(static_cast<uint64_t>(draw.vertexCount) * draw.instanceCount);
    m_submittedVertices += static_cast<uint64_t>(draw.vertexCount) * draw.instanceCount;
    m_submittedPrimitives += d3d11PrimitiveCount(draw.topology, draw.vertexCount) * draw.instanceCount;
    if (streaming) {
        // Written and needed primitives are summed apart, so a shortfall shows as a difference
        // between the two totals.
        m_streamedPrimitives += m_streamPrimitives;
        // A streamed vertex program makes one primitive per input primitive, written or not; what a
        // geometry program made beyond the buffers is not known.
        m_streamNeeded += streamsVertex
                              ? d3d11PrimitiveCount(draw.topology, draw.vertexCount) * draw.instanceCount
                              : m_streamPrimitives;
        // The next -1 offset goes on after what this draw wrote.
        for (UINT i = 0; i < streamTargetCount; ++i) {
            // Each slot moves on by vertices written times its own stride: 30 vertices at stride
            // 16 advance the offset by 480 bytes. Slots differ in stride, so the offsets must be
            // kept per slot.
            const uint64_t vertices =
                static_cast<uint64_t>(m_streamPrimitives) * d3d11TopologyVertices(b.topology);
            m_bindings.streamOutputOffsets[i] +=
                static_cast<uint32_t>(vertices * geometry->streamOutputStrides[i]);
        }
    }
    return true;
}

namespace {

// Fills in a draw without indices: base vertex, index buffer and index offset are zero and both
// flags are false. Going through one helper keeps the argument order of the aggregate in one
// place.
D3D11GlDraw plainDraw(D3D11_PRIMITIVE_TOPOLOGY topology, UINT count, UINT instances, UINT first,
                      UINT firstInstance) {
    return D3D11GlDraw{topology, count, instances, first, 0, firstInstance, false, 0, 0, false};
}

} // namespace

// A plain draw is an instanced one with a single instance starting at 0, so both share one path
// and differ only in the recorded call.
void ID3D11DeviceContext::Draw(UINT vertexCount, UINT startVertex) {
    drawWith(D3D11Call::Draw, plainDraw(m_bindings.topology, vertexCount, 1, startVertex, 0));
}

void ID3D11DeviceContext::DrawInstanced(UINT vertexCountPerInstance, UINT instanceCount, UINT startVertex,
                                        UINT startInstance) {
    drawWith(D3D11Call::DrawInstanced, plainDraw(m_bindings.topology, vertexCountPerInstance, instanceCount,
                                                 startVertex, startInstance));
}

// Does the checks only indexed draws need, then leaves the rest to drawWith. A call refused here
// never gets there, so it is recorded once either way.
bool ID3D11DeviceContext::indexedDraw(D3D11Call call, UINT indexCount, UINT instanceCount, UINT startIndex,
                                      INT baseVertex, UINT startInstance) {
    const ID3D11Buffer* indices = m_bindings.indexBuffer;
    // IASetIndexBuffer lets through no buffer with a format other than the two index formats, so
    // whatever is not 32-bit is 16-bit here.
    const uint32_t indexSize = m_bindings.indexFormat == DXGI_FORMAT_R32_UINT ? 4u : 2u;
    // The indices must lie in the buffer.
    if (indices == nullptr || static_cast<uint64_t>(m_bindings.indexOffset) +
                                      (static_cast<uint64_t>(startIndex) + indexCount) * indexSize >
                                  indices->desc().ByteWidth) {
        d3d11Record(call, E_INVALIDARG, true, indexCount, instanceCount, startIndex);
        return false;
    }
    // The start stays counted in indices while the bound offset is in bytes, so the drawing half
    // has to scale only the first. Checking the range by example: offset 4, start 6 and 30 indices
    // of 2 bytes need a buffer of at least 4 + 36 * 2 = 76 bytes.
    const D3D11GlDraw draw{m_bindings.topology,
                           indexCount,
                           instanceCount,
                           startIndex,
                           baseVertex,
                           startInstance,
                           true,
                           indices->glBuffer,
                           m_bindings.indexOffset,
                           indexSize == 4};
    return drawWith(call, draw);
}

void ID3D11DeviceContext::DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) {
    indexedDraw(D3D11Call::DrawIndexed, indexCount, 1, startIndex, baseVertex, 0);
}

void ID3D11DeviceContext::DrawIndexedInstanced(UINT indexCountPerInstance, UINT instanceCount,
                                               UINT startIndex, INT baseVertex, UINT startInstance) {
    indexedDraw(D3D11Call::DrawIndexedInstanced, indexCountPerInstance, instanceCount, startIndex, baseVertex,
                startInstance);
}

void ID3D11DeviceContext::DrawInstancedIndirect(ID3D11Buffer* arguments, UINT offset) {
    constexpr D3D11Call kCall = D3D11Call::DrawInstancedIndirect;
    // The argument block is four 32-bit words, so the offset must be 4-byte aligned with 16 bytes
    // left after it: in a 64-byte buffer, 48 is the last offset accepted. The sum is 64-bit so
    // that a huge offset cannot wrap past the test.
    if (arguments == nullptr || !ownChild(arguments) ||
        (arguments->miscFlags() & D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS) == 0 || offset % 4 != 0 ||
        static_cast<uint64_t>(offset) + 16 > arguments->desc().ByteWidth || m_device == nullptr ||
        m_device->gl() == nullptr) {
        d3d11Record(kCall, E_INVALIDARG, true, offset);
        return;
    }
    // The arguments are read back and drawn as a direct draw (the layer's draws are counted on the
    // processor).
    uint32_t words[4] = {};
    if (m_device->gl()->makeCurrent()) {
        m_device->gl()->readBuffer(arguments->glBuffer, offset, sizeof(words), words);
    }
    // The words come in the order the API lays down: vertices per instance, instances, first
    // vertex, first instance. If the read could not happen they are still zero, and drawWith
    // treats the call as an empty draw. The topology is the bound one.
    drawWith(kCall, plainDraw(m_bindings.topology, words[0], words[1], words[2], words[3]));
}

void ID3D11DeviceContext::Dispatch(UINT x, UINT y, UINT z) {
    constexpr D3D11Call kCall = D3D11Call::Dispatch;
    const StageBindings& compute = m_bindings.stages[5];
    // Compute uses only its own stage and access views, so a dispatch does not depend on the state
    // set for draws.
    D3D11GlProgram* program = stageProgram(compute);
    // Each dimension may be at most 65535 groups, the API's limit; the product of the three is not
    // checked.
    if (m_device == nullptr || program == nullptr || x > 65535 || y > 65535 || z > 65535) {
        d3d11Record(kCall, E_INVALIDARG, true, x, y, z);
        return;
    }
    d3d11Record(kCall, S_OK, false, x, y, z);
    D3D11GlDevice* gl = m_device->gl();
    // A zero in any dimension is a valid call with no work. It is sorted out after the record, as
    // are a removed device and a context that cannot be made current.
    if (m_device->isRemoved() || gl == nullptr || !gl->makeCurrent() || x == 0 || y == 0 || z == 0) {
        return;
    }
    const uint32_t linked = gl->linkCompute(program);
    if (linked == 0) {
        return;
    }
    DrawingUniforms uniforms;
    DrawingTextures textures;
    DrawingImages storage;
    collectStageResources(compute, 5, uniforms, textures, storage);
    // Compute has its own set of access views, apart from the ones the output merger binds for the
    // pixel stage.
    appendAccessViews(m_bindings.computeAccess, program->accessViews, storage);
    gl->dispatch(linked, uniforms.data(), uniforms.size(), textures.data(), textures.size(), storage.data(),
                 storage.size(), x, y, z);
}

// Null counts as belonging, which lets the setters use it for unbinding; operations that need an
// object must test for null themselves. Without a device no object passes, not even one that has
// lost its device too.
bool ID3D11DeviceContext::ownChild(const ID3D11DeviceChild* child) const {
    return child == nullptr || (m_device != nullptr && child->device() == m_device);
}

// ---- map and unmap ----

HRESULT ID3D11DeviceContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                 D3D11_MAPPED_SUBRESOURCE* mapped) {
    constexpr D3D11Call kCall = D3D11Call::Map;
    // The output is emptied before any check, so a caller that ignores the result finds a null
    // pointer, not an old mapping.
    if (mapped != nullptr) {
        *mapped = D3D11_MAPPED_SUBRESOURCE{nullptr, 0, 0};
    }
    // Mapped subresources are tracked as bits of a 64-bit mask, hence the limit of 64: a larger
    // shift would be undefined. A bit already set means the subresource is mapped, and a second
    // map is refused. Of the flags only the do-not-wait one is accepted.
    if (m_device == nullptr || resource == nullptr || mapped == nullptr || !ownChild(resource) ||
        subresource >= resource->subresourceCount() || subresource >= 64 ||
        (flags & ~D3D11_MAP_FLAG_DO_NOT_WAIT) != 0 ||
        (resource->mappedSubresources & (1ull << subresource)) != 0) {
        return d3d11Record(kCall, E_INVALIDARG, true, subresource, static_cast<uint32_t>(type), flags);
    }
    // The kind of map has to suit how the resource was created. Staging resources are read or
    // written according to their access flags, dynamic ones only written. Default and immutable
    // resources match no case and stay refused.
    const UINT access = resource->cpuAccessFlags();
    bool fits = false;
    switch (type) {
    case D3D11_MAP_READ:
        fits = resource->usage() == D3D11_USAGE_STAGING && (access & D3D11_CPU_ACCESS_READ) != 0;
        break;
    case D3D11_MAP_WRITE:
        fits = resource->usage() == D3D11_USAGE_STAGING && (access & D3D11_CPU_ACCESS_WRITE) != 0;
        break;
    case D3D11_MAP_READ_WRITE:
        // Reading and writing together needs both access flags, where the two cases above need
        // just their own.
        fits = resource->usage() == D3D11_USAGE_STAGING &&
               access == (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE);
        break;
    case D3D11_MAP_WRITE_DISCARD:
        fits = resource->usage() == D3D11_USAGE_DYNAMIC;
        break;
    case D3D11_MAP_WRITE_NO_OVERWRITE:
        // Writing without overwriting is for dynamic buffers only; a dynamic texture has to be
        // mapped with discard.
        fits = resource->usage() == D3D11_USAGE_DYNAMIC && resource->objectKind() == D3D11ObjectKind::Buffer;
        break;
    default:
        break;
    }
    if (!fits) {
        return d3d11Record(kCall, E_INVALIDARG, true, subresource, static_cast<uint32_t>(type), flags);
    }
    HRESULT injected = S_OK;
    // Injected failures come after validation, so a wrong call is always reported as wrong. They
    // are recorded with the invalid-call flag off, like the removed device below, because the
    // caller made no mistake.
    if (d3d11TakeInjectedFailure(kCall, &injected)) {
        return d3d11Record(kCall, injected, false, subresource, static_cast<uint32_t>(type), flags);
    }
    if (m_device->isRemoved()) {
        return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED, false, subresource, static_cast<uint32_t>(type),
                           flags);
    }
    D3D11GlDevice* gl = m_device->gl();
    switch (resource->objectKind()) {
    case D3D11ObjectKind::Buffer: {
        ID3D11Buffer* buffer = static_cast<ID3D11Buffer*>(resource);
        // After the checks above a mappable buffer is dynamic or staging. The dynamic one is
        // mapped through the drawing half and needs its context current, while the staging one is
        // plain memory and can be handed out without it.
        if (buffer->usage() == D3D11_USAGE_DYNAMIC) {
            if (gl == nullptr || !gl->makeCurrent()) {
                return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED);
            }
            // The last argument tells the drawing half whether the old contents may be thrown
            // away; mapping without overwrite has to keep them.
            mapped->pData =
                gl->mapBuffer(buffer->glBuffer, buffer->desc().ByteWidth, type == D3D11_MAP_WRITE_DISCARD);
            if (mapped->pData == nullptr) {
                return d3d11Record(kCall, E_OUTOFMEMORY);
            }
        } else {
            mapped->pData = buffer->memory;
        }
        // A buffer has no rows, so both pitches give its full size.
        mapped->RowPitch = buffer->desc().ByteWidth;
        mapped->DepthPitch = buffer->desc().ByteWidth;
        break;
    }
    case D3D11ObjectKind::Texture2D: {
        ID3D11Texture2D* texture = static_cast<ID3D11Texture2D*>(resource);
        // The memory holds all subresources one after another, and the layout gives this one's
        // offset and pitches. Callers must step by the returned RowPitch and not by a width of
        // their own.
        const D3D11SubresourceLayout layout = d3d11Texture2DSubresource(texture->desc(), subresource);
        mapped->pData = texture->memory + layout.offset;
        mapped->RowPitch = layout.rowPitch;
        mapped->DepthPitch = layout.depthPitch;
        break;
    }
    case D3D11ObjectKind::Texture3D: {
        ID3D11Texture3D* texture = static_cast<ID3D11Texture3D*>(resource);
        const D3D11SubresourceLayout layout = d3d11Texture3DSubresource(texture->desc(), subresource);
        mapped->pData = texture->memory + layout.offset;
        mapped->RowPitch = layout.rowPitch;
        mapped->DepthPitch = layout.depthPitch;
        break;
    }
    default:
        return d3d11Record(kCall, E_INVALIDARG, true);
    }
    // Marked only once everything has worked, so a failed map needs no unmap and can be tried
    // again.
    resource->mappedSubresources |= 1ull << subresource;
    return d3d11Record(kCall, S_OK, false, subresource, static_cast<uint32_t>(type), flags);
}

void ID3D11DeviceContext::Unmap(ID3D11Resource* resource, UINT subresource) {
    constexpr D3D11Call kCall = D3D11Call::Unmap;
    // The limit of 64 is tested before the shift, as in Map. Unmapping what is not mapped is
    // refused, which also catches a second unmap.
    if (m_device == nullptr || resource == nullptr || !ownChild(resource) || subresource >= 64 ||
        (resource->mappedSubresources & (1ull << subresource)) == 0) {
        d3d11Record(kCall, E_INVALIDARG, true, subresource);
        return;
    }
    // The bit is cleared before the drawing half is involved, so the resource counts as unmapped
    // even when the context cannot be made current.
    resource->mappedSubresources &= ~(1ull << subresource);
    D3D11GlDevice* gl = m_device->gl();
    // Staging resources have no work left here: the caller wrote straight into their memory, and
    // copies read it from there.
    if (resource->usage() == D3D11_USAGE_DYNAMIC && gl != nullptr && gl->makeCurrent()) {
        if (resource->objectKind() == D3D11ObjectKind::Buffer) {
            gl->unmapBuffer(static_cast<ID3D11Buffer*>(resource)->glBuffer);
        } else if (resource->objectKind() == D3D11ObjectKind::Texture2D) {
            // A dynamic texture's bytes go up whole at unmap.
            ID3D11Texture2D* texture = static_cast<ID3D11Texture2D*>(resource);
            // The layout is computed again from the same description and subresource as in Map, so
            // it finds the very bytes the caller was given.
            const D3D11SubresourceLayout layout = d3d11Texture2DSubresource(texture->desc(), subresource);
            const D3D11_BOX box{0, 0, 0, layout.width, layout.height, 1};
            gl->writeTexture(texture->glTexture, texture->glTarget, texture->desc().Format, layout.level,
                             layout.layer, box, texture->memory + layout.offset, layout.rowPitch,
                             layout.depthPitch);
        }
    }
    d3d11Record(kCall, S_OK, false, subresource);
}

// ---- updates and copies ----

namespace {

// The extent of a subresource of a texture resource: level, layer and size.
struct SubresourceExtent {
    uint32_t level;
    // Array layer for 2D textures; 0 for 3D textures, whose slices are counted by depth instead.
    uint32_t layer;
    uint32_t width;
    uint32_t height;
    // Always 1 for a 2D texture, so one box test serves both kinds.
    uint32_t depth;
    DXGI_FORMAT format;
    uint32_t glTexture;
    uint32_t glTarget;
    // Null when the contents live in a GL texture. copyBox picks its path by this field.
    uint8_t* memory;
    // Offset and pitches of the subresource within memory; of use only when memory is set.
    D3D11SubresourceLayout layout;
};

// Describes 2D and 3D textures alike, so the update and copy code need not tell them apart. It
// returns false for an index out of range and for buffers, which have no extent of this kind.
bool subresourceExtent(ID3D11Resource* resource, UINT subresource, SubresourceExtent* extent) {
    if (subresource >= resource->subresourceCount()) {
        return false;
    }
    if (resource->objectKind() == D3D11ObjectKind::Texture2D) {
        ID3D11Texture2D* texture = static_cast<ID3D11Texture2D*>(resource);
        const D3D11SubresourceLayout layout = d3d11Texture2DSubresource(texture->desc(), subresource);
        *extent = SubresourceExtent{
            layout.level,           layout.layer,       layout.width,      layout.height,   1,
            texture->desc().Format, texture->glTexture, texture->glTarget, texture->memory, layout};
        return true;
    }
    if (resource->objectKind() == D3D11ObjectKind::Texture3D) {
        ID3D11Texture3D* texture = static_cast<ID3D11Texture3D*>(resource);
        const D3D11SubresourceLayout layout = d3d11Texture3DSubresource(texture->desc(), subresource);
        *extent = SubresourceExtent{layout.level,       0,
                                    layout.width,       layout.height,
                                    layout.depth,       texture->desc().Format,
                                    texture->glTexture, kGlTexture3D,
                                    texture->memory,    layout};
        return true;
    }
    return false;
}

// Samples a pixel of the texture holds (1 but for multisampled 2D textures): copies keep them as they are,
// so both sides of a copy hold as many.
uint32_t copySampleCount(ID3D11Resource* resource) {
    return resource->objectKind() == D3D11ObjectKind::Texture2D
               ? static_cast<ID3D11Texture2D*>(resource)->desc().SampleDesc.Count
               : 1u;
}

// Boxes are half-open: 0 to 256 fits a width of 256. An empty or reversed box fails, so copies and
// updates of no size are refused, and code after this test can subtract the edges without
// wrapping.
bool boxInside(const D3D11_BOX& box, uint32_t width, uint32_t height, uint32_t depth) {
    return box.left < box.right && box.top < box.bottom && box.front < box.back && box.right <= width &&
           box.bottom <= height && box.back <= depth;
}

// Copies a box of one subresource into another (x, y, z), whichever side lives in memory.
void copyBox(D3D11GlDevice* gl, const SubresourceExtent& from, const D3D11_BOX& box,
             const SubresourceExtent& to, uint32_t x, uint32_t y, uint32_t z) {
    const bool fromMemory = from.memory != nullptr;
    const bool toMemory = to.memory != nullptr;
    // Rows are counted in the format's storage rows, which for block-compressed formats are rows
    // of blocks: 64 texel rows of a 4x4 block format are 16 rows to copy.
    const uint32_t blockRows = d3d11RowCount(from.format, box.bottom - box.top);
    const uint32_t rowBytes = d3d11RowPitch(from.format, box.right - box.left);
    // The row count up to and including the top texel, less one, is the index of the storage row
    // holding it. For 4x4 blocks a top of 8 gives 3 - 1 = 2; for plain formats a top of 5 gives 6
    // - 1 = 5.
    const uint32_t firstRow = d3d11RowCount(from.format, box.top + 1) - 1;
    // Finds the bytes before the left edge in the same way: at 4 bytes a pixel, left 10 gives 44 -
    // 4 = 40. Taking the difference of two pitches also serves block formats, where a plain
    // multiplication would not.
    const uint32_t firstColumnBytes =
        d3d11RowPitch(from.format, box.left + 1) - d3d11RowPitch(from.format, 1);
    // With both sides in GL the copy stays there, and no bytes pass through the processor.
    if (!fromMemory && !toMemory) {
        gl->copyTexture(from.glTexture, from.glTarget, from.level, from.layer, box, to.glTexture, to.glTarget,
                        to.level, to.layer, x, y, z);
        return;
    }
    if (fromMemory && !toMemory) {
        // The source pointer is moved to the first byte of the box, but the pitches stay those of
        // the whole subresource, so the upload steps over the parts of each row outside the box.
        // The products are 64-bit for large volumes.
        const uint8_t* source = from.memory + from.layout.offset +
                                static_cast<uint64_t>(box.front) * from.layout.depthPitch +
                                static_cast<uint64_t>(firstRow) * from.layout.rowPitch + firstColumnBytes;
        // The target box has the size of the source box, moved to x, y, z.
        const D3D11_BOX target{
            x, y, z, x + box.right - box.left, y + box.bottom - box.top, z + box.back - box.front};
        gl->writeTexture(to.glTexture, to.glTarget, to.format, to.level, to.layer, target, source,
                         from.layout.rowPitch, from.layout.depthPitch);
        return;
    }
    // Into memory: a texture level is read back whole into a scratch copy first.
    const uint8_t* sourceBase = nullptr;
    uint8_t* scratch = nullptr;
    uint32_t sourcePitch = 0;
    uint32_t sourceDepthPitch = 0;
    if (fromMemory) {
        sourceBase = from.memory + from.layout.offset;
        sourcePitch = from.layout.rowPitch;
        sourceDepthPitch = from.layout.depthPitch;
    } else {
        // The scratch copy is packed without gaps, so its pitches come from the level's size and
        // not from a memory layout. The size is multiplied in 64 bits because a volume can be
        // large.
        sourcePitch = d3d11RowPitch(from.format, from.width);
        sourceDepthPitch = sourcePitch * d3d11RowCount(from.format, from.height);
        const uint64_t size = static_cast<uint64_t>(sourceDepthPitch) * from.depth;
        scratch = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D11, static_cast<size_t>(size)));
        // Without the scratch memory nothing is read or written and the destination keeps its
        // contents.
        if (scratch == nullptr) {
            return;
        }
        gl->readTexture(from.glTexture, from.glTarget, from.format, from.level, from.layer, from.width,
                        from.height, from.depth, scratch, static_cast<uint32_t>(size));
        sourceBase = scratch;
    }
    // The target's first row and column follow from its own format, by the same steps as for the
    // source above.
    const uint32_t targetFirstRow = d3d11RowCount(to.format, y + 1) - 1;
    const uint32_t targetColumnBytes = d3d11RowPitch(to.format, x + 1) - d3d11RowPitch(to.format, 1);
    for (uint32_t slice = 0; slice < box.back - box.front; ++slice) {
        for (uint32_t row = 0; row < blockRows; ++row) {
            // Slices and rows start at the box on the source side and at z and the target's first
            // row on the other, each side with its own pitches. The two layouts may differ as long
            // as one storage row of the box has the same bytes.
            const uint8_t* source = sourceBase + static_cast<uint64_t>(box.front + slice) * sourceDepthPitch +
                                    static_cast<uint64_t>(firstRow + row) * sourcePitch + firstColumnBytes;
            uint8_t* target =
                to.memory + to.layout.offset + static_cast<uint64_t>(z + slice) * to.layout.depthPitch +
                static_cast<uint64_t>(targetFirstRow + row) * to.layout.rowPitch + targetColumnBytes;
            // Copies only the box's bytes of a row, so the target's texels to either side and any
            // padding are left alone.
            std::memcpy(target, source, rowBytes);
        }
    }
    // Only the path that read a texture back allocated anything; a source already in memory is not
    // this function's to free.
    if (scratch != nullptr) {
        freeLabeled(scratch, kMemLabelHostD3D11);
    }
}

void copyBufferRange(D3D11GlDevice* gl, ID3D11Buffer* from, uint32_t fromOffset, ID3D11Buffer* to,
                     uint32_t toOffset, uint32_t size) {
    // A buffer without a GL name keeps its bytes in its memory. The four combinations below each
    // move the bytes directly, with no scratch copy.
    const bool fromMemory = from->glBuffer == 0;
    const bool toMemory = to->glBuffer == 0;
    if (fromMemory && toMemory) {
        // A move and not a copy, because both sides may be the same buffer.
        std::memmove(to->memory + toOffset, from->memory + fromOffset, size);
    } else if (fromMemory) {
        gl->writeBuffer(to->glBuffer, toOffset, size, from->memory + fromOffset);
    } else if (toMemory) {
        gl->readBuffer(from->glBuffer, fromOffset, size, to->memory + toOffset);
    } else {
        gl->copyBuffer(from->glBuffer, fromOffset, to->glBuffer, toOffset, size);
    }
}

// Formats fit if a texel takes as many bytes and both are compressed or both are not, since a copy
// moves bits without converting. An RGBA8 texture can thus go into an R32 float one, but not into
// a 16-bit one.
bool copyFormatsFit(DXGI_FORMAT a, DXGI_FORMAT b) {
    return a == b || (d3d11GlFormat(a).bytesPerPixel == d3d11GlFormat(b).bytesPerPixel &&
                      d3d11GlFormat(a).compressed == d3d11GlFormat(b).compressed);
}

} // namespace

void ID3D11DeviceContext::UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box,
                                            const void* data, UINT rowPitch, UINT depthPitch) {
    constexpr D3D11Call kCall = D3D11Call::UpdateSubresource;
    // Only default-usage resources are updated this way; dynamic and staging ones are written
    // through Map. Depth-stencil resources are refused too.
    if (m_device == nullptr || resource == nullptr || data == nullptr || !ownChild(resource) ||
        resource->usage() != D3D11_USAGE_DEFAULT || subresource >= resource->subresourceCount() ||
        (resource->bindFlags() & D3D11_BIND_DEPTH_STENCIL) != 0) {
        d3d11Record(kCall, E_INVALIDARG, true, subresource);
        return;
    }
    D3D11GlDevice* gl = m_device->gl();
    if (resource->objectKind() == D3D11ObjectKind::Buffer) {
        ID3D11Buffer* buffer = static_cast<ID3D11Buffer*>(resource);
        const uint32_t width = buffer->desc().ByteWidth;
        // A buffer is handled as a box one texel high and deep, counted in bytes along x: left 64
        // and right 128 update the 64 bytes from 64 on.
        D3D11_BOX range = box != nullptr ? *box : D3D11_BOX{0, 0, 0, width, 1, 1};
        // A constant buffer is written whole.
        if (!boxInside(range, width, 1, 1) || ((buffer->bindFlags() & D3D11_BIND_CONSTANT_BUFFER) != 0 &&
                                               (range.left != 0 || range.right != width))) {
            d3d11Record(kCall, E_INVALIDARG, true, subresource);
            return;
        }
        d3d11Record(kCall, S_OK, false, subresource, range.left, range.right - range.left);
        if (gl != nullptr && gl->makeCurrent() && buffer->glBuffer != 0) {
            // The data starts with the first byte of the range, not of the buffer, so no offset is
            // added to it.
            gl->writeBuffer(buffer->glBuffer, range.left, range.right - range.left, data);
        }
        return;
    }
    SubresourceExtent extent{};
    if (!subresourceExtent(resource, subresource, &extent)) {
        d3d11Record(kCall, E_INVALIDARG, true, subresource);
        return;
    }
    const D3D11_BOX range =
        box != nullptr ? *box : D3D11_BOX{0, 0, 0, extent.width, extent.height, extent.depth};
    // The caller's pitch must hold at least one row of the box: 256 pixels at 4 bytes need 1024.
    // The depth pitch is checked only for more than one slice, so 2D updates may pass 0 for it.
    if (!boxInside(range, extent.width, extent.height, extent.depth) ||
        rowPitch < d3d11RowPitch(extent.format, range.right - range.left) ||
        (range.back - range.front > 1 &&
         depthPitch < rowPitch * d3d11RowCount(extent.format, range.bottom - range.top))) {
        d3d11Record(kCall, E_INVALIDARG, true, subresource);
        return;
    }
    d3d11Record(kCall, S_OK, false, subresource, range.right - range.left, range.bottom - range.top);
    if (gl != nullptr && gl->makeCurrent() && extent.glTexture != 0) {
        // As with buffers, the data belongs to the box's first texel; the range says where it
        // lands in the texture.
        gl->writeTexture(extent.glTexture, extent.glTarget, extent.format, extent.level, extent.layer, range,
                         data, rowPitch, depthPitch);
    }
}

void ID3D11DeviceContext::CopyResource(ID3D11Resource* destination, ID3D11Resource* source) {
    constexpr D3D11Call kCall = D3D11Call::CopyResource;
    // Copying a resource onto itself is refused, as is one with either side mapped, since the
    // caller may still be writing or reading those bytes. Immutable resources can be a source but
    // not a destination.
    if (m_device == nullptr || destination == nullptr || source == nullptr || destination == source ||
        !ownChild(destination) || !ownChild(source) || destination->objectKind() != source->objectKind() ||
        destination->usage() == D3D11_USAGE_IMMUTABLE || destination->mappedSubresources != 0 ||
        source->mappedSubresources != 0) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    D3D11GlDevice* gl = m_device->gl();
    if (destination->objectKind() == D3D11ObjectKind::Buffer) {
        ID3D11Buffer* to = static_cast<ID3D11Buffer*>(destination);
        ID3D11Buffer* from = static_cast<ID3D11Buffer*>(source);
        // A whole copy of buffers needs equal sizes; different sizes take CopySubresourceRegion.
        if (to->desc().ByteWidth != from->desc().ByteWidth) {
            d3d11Record(kCall, E_INVALIDARG, true);
            return;
        }
        d3d11Record(kCall, S_OK);
        if (gl != nullptr && gl->makeCurrent()) {
            copyBufferRange(gl, from, 0, to, 0, to->desc().ByteWidth);
        }
        return;
    }
    if (destination->subresourceCount() != source->subresourceCount()) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    // Every subresource is compared before the first is copied, so a mismatch in a late mip level
    // cannot leave the destination half overwritten.
    for (UINT i = 0; i < destination->subresourceCount(); ++i) {
        SubresourceExtent to{};
        SubresourceExtent from{};
        if (!subresourceExtent(destination, i, &to) || !subresourceExtent(source, i, &from) ||
            to.width != from.width || to.height != from.height || to.depth != from.depth ||
            !copyFormatsFit(to.format, from.format)) {
            d3d11Record(kCall, E_INVALIDARG, true);
            return;
        }
    }
    // The objects were already found to be of the same kind, so testing the source's kind allows
    // both casts.
    if (source->objectKind() == D3D11ObjectKind::Texture2D &&
        (static_cast<ID3D11Texture2D*>(source)->desc().SampleDesc.Count !=
         static_cast<ID3D11Texture2D*>(destination)->desc().SampleDesc.Count)) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    d3d11Record(kCall, S_OK);
    if (gl == nullptr || !gl->makeCurrent()) {
        return;
    }
    // The extents are fetched again and the results not tested, because the loop above has already
    // succeeded for the same indices.
    for (UINT i = 0; i < destination->subresourceCount(); ++i) {
        SubresourceExtent to{};
        SubresourceExtent from{};
        subresourceExtent(destination, i, &to);
        subresourceExtent(source, i, &from);
        copyBox(gl, from, D3D11_BOX{0, 0, 0, from.width, from.height, from.depth}, to, 0, 0, 0);
    }
}

void ID3D11DeviceContext::CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource,
                                                UINT x, UINT y, UINT z, ID3D11Resource* source,
                                                UINT sourceSubresource, const D3D11_BOX* box) {
    constexpr D3D11Call kCall = D3D11Call::CopySubresourceRegion;
    if (m_device == nullptr || destination == nullptr || source == nullptr || !ownChild(destination) ||
        !ownChild(source) || destination->objectKind() != source->objectKind() ||
        destination->usage() == D3D11_USAGE_IMMUTABLE) {
        d3d11Record(kCall, E_INVALIDARG, true, destinationSubresource, sourceSubresource);
        return;
    }
    D3D11GlDevice* gl = m_device->gl();
    if (destination->objectKind() == D3D11ObjectKind::Buffer) {
        ID3D11Buffer* to = static_cast<ID3D11Buffer*>(destination);
        ID3D11Buffer* from = static_cast<ID3D11Buffer*>(source);
        // For buffers x is a byte offset, and no box means the whole source.
        const D3D11_BOX range = box != nullptr ? *box : D3D11_BOX{0, 0, 0, from->desc().ByteWidth, 1, 1};
        // Within one buffer the ranges may not overlap: bytes 0 to 64 copied to 32 are refused,
        // while a copy to 64 just touches and passes. The size test is 64-bit and comes first, so
        // the 32-bit sum after it cannot wrap.
        if (destinationSubresource != 0 || sourceSubresource != 0 ||
            !boxInside(range, from->desc().ByteWidth, 1, 1) ||
            static_cast<uint64_t>(x) + (range.right - range.left) > to->desc().ByteWidth ||
            (to == from && x < range.right && range.left < x + (range.right - range.left))) {
            d3d11Record(kCall, E_INVALIDARG, true, destinationSubresource, sourceSubresource);
            return;
        }
        d3d11Record(kCall, S_OK, false, destinationSubresource, sourceSubresource);
        if (gl != nullptr && gl->makeCurrent()) {
            copyBufferRange(gl, from, range.left, to, x, range.right - range.left);
        }
        return;
    }
    SubresourceExtent to{};
    SubresourceExtent from{};
    if (!subresourceExtent(destination, destinationSubresource, &to) ||
        !subresourceExtent(source, sourceSubresource, &from) || !copyFormatsFit(to.format, from.format) ||
        copySampleCount(destination) != copySampleCount(source)) {
        d3d11Record(kCall, E_INVALIDARG, true, destinationSubresource, sourceSubresource);
        return;
    }
    const D3D11_BOX range = box != nullptr ? *box : D3D11_BOX{0, 0, 0, from.width, from.height, from.depth};
    // The box must lie in the source, and a box of the same size at x, y, z in the destination.
    // Copying within one subresource is refused even when the areas are apart, but one mip level
    // or layer of a texture may be copied to another.
    if (!boxInside(range, from.width, from.height, from.depth) ||
        !boxInside(D3D11_BOX{x, y, z, x + range.right - range.left, y + range.bottom - range.top,
                             z + range.back - range.front},
                   to.width, to.height, to.depth) ||
        (destination == source && destinationSubresource == sourceSubresource)) {
        d3d11Record(kCall, E_INVALIDARG, true, destinationSubresource, sourceSubresource);
        return;
    }
    d3d11Record(kCall, S_OK, false, destinationSubresource, sourceSubresource);
    if (gl != nullptr && gl->makeCurrent()) {
        copyBox(gl, from, range, to, x, y, z);
    }
}

void ID3D11DeviceContext::CopyStructureCount(ID3D11Buffer* destination, UINT offset,
                                             ID3D11UnorderedAccessView* source) {
    constexpr D3D11Call kCall = D3D11Call::CopyStructureCount;
    // The view must be an append or counter view, the only kinds with a count to copy. The count
    // takes 4 bytes, so the offset is a multiple of 4 with at least 4 bytes after it.
    if (m_device == nullptr || destination == nullptr || source == nullptr || !ownChild(destination) ||
        !ownChild(source) || offset % 4 != 0 ||
        static_cast<uint64_t>(offset) + 4 > destination->desc().ByteWidth ||
        destination->usage() != D3D11_USAGE_DEFAULT ||
        (source->desc().Buffer.Flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) == 0) {
        d3d11Record(kCall, E_INVALIDARG, true, offset);
        return;
    }
    d3d11Record(kCall, S_OK, false, offset);
    // The number comes from the counter held in the view object, the same field the initial counts
    // are written to, and not from a GL buffer.
    const uint32_t count = source->counter;
    if (m_device->gl() != nullptr && m_device->gl()->makeCurrent()) {
        m_device->gl()->writeBuffer(destination->glBuffer, offset, sizeof(count), &count);
    }
}

void ID3D11DeviceContext::ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource,
                                             ID3D11Resource* source, UINT sourceSubresource,
                                             DXGI_FORMAT format) {
    constexpr D3D11Call kCall = D3D11Call::ResolveSubresource;
    if (m_device == nullptr || destination == nullptr || source == nullptr || !ownChild(destination) ||
        !ownChild(source) || destination->objectKind() != D3D11ObjectKind::Texture2D ||
        source->objectKind() != D3D11ObjectKind::Texture2D) {
        d3d11Record(kCall, E_INVALIDARG, true, destinationSubresource, sourceSubresource);
        return;
    }
    ID3D11Texture2D* to = static_cast<ID3D11Texture2D*>(destination);
    ID3D11Texture2D* from = static_cast<ID3D11Texture2D*>(source);
    SubresourceExtent toExtent{};
    SubresourceExtent fromExtent{};
    // A resolve goes from a source of 2 or more samples to a destination with exactly 1, of equal
    // size. Each texture is matched with the requested format and not with the other one, and
    // depth formats are refused.
    if (from->desc().SampleDesc.Count < 2 || to->desc().SampleDesc.Count != 1 ||
        to->usage() != D3D11_USAGE_DEFAULT ||
        !subresourceExtent(destination, destinationSubresource, &toExtent) ||
        !subresourceExtent(source, sourceSubresource, &fromExtent) || toExtent.width != fromExtent.width ||
        toExtent.height != fromExtent.height || !copyFormatsFit(to->desc().Format, format) ||
        !copyFormatsFit(from->desc().Format, format) || d3d11GlFormat(format).depth) {
        d3d11Record(kCall, E_INVALIDARG, true, destinationSubresource, sourceSubresource);
        return;
    }
    d3d11Record(kCall, S_OK, false, destinationSubresource, sourceSubresource);
    if (m_device->gl() != nullptr && m_device->gl()->makeCurrent()) {
        // Only a layer is given for the source because multisampled textures have a single mip
        // level; the destination needs both level and layer.
        m_device->gl()->resolveTexture(from->glTexture, fromExtent.layer, to->glTexture, to->glTarget,
                                       toExtent.level, toExtent.layer, static_cast<int32_t>(toExtent.width),
                                       static_cast<int32_t>(toExtent.height));
    }
}

void ID3D11DeviceContext::GenerateMips(ID3D11ShaderResourceView* view) {
    constexpr D3D11Call kCall = D3D11Call::GenerateMips;
    // The flag is asked of the resource behind the view, because the right to generate levels is
    // fixed when the texture is created. A null view is refused first, as ownChild would let it
    // through.
    if (m_device == nullptr || view == nullptr || !ownChild(view) ||
        (view->resource()->miscFlags() & D3D11_RESOURCE_MISC_GENERATE_MIPS) == 0) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    d3d11Record(kCall, S_OK);
    if (m_device->gl() != nullptr && m_device->gl()->makeCurrent() && view->glTexture != 0) {
        m_device->gl()->generateMipmaps(view->glTexture, view->glTarget);
    }
}

void ID3D11DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) {
    constexpr D3D11Call kCall = D3D11Call::ClearRenderTargetView;
    if (m_device == nullptr || view == nullptr || color == nullptr || !ownChild(view)) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    d3d11Record(kCall, S_OK);
    // The clear acts on the view passed in, which need not be bound as a render target. On a
    // removed device the call counts as valid but draws nothing.
    if (!m_device->isRemoved() && m_device->gl() != nullptr && m_device->gl()->makeCurrent()) {
        m_device->gl()->clearColor(d3d11Attachment(view), color);
    }
}

void ID3D11DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth,
                                                UINT8 stencil) {
    constexpr D3D11Call kCall = D3D11Call::ClearDepthStencilView;
    // Depth must be within 0 to 1 even if only stencil is being cleared, and the negated test
    // refuses NaN as well. Flag bits other than depth and stencil are refused.
    if (m_device == nullptr || view == nullptr || !ownChild(view) ||
        (flags & ~(D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL)) != 0 || !(depth >= 0.0f && depth <= 1.0f)) {
        d3d11Record(kCall, E_INVALIDARG, true, flags);
        return;
    }
    d3d11Record(kCall, S_OK, false, flags);
    if (!m_device->isRemoved() && m_device->gl() != nullptr && m_device->gl()->makeCurrent()) {
        const D3D11GlAttachment target = d3d11Attachment(view);
        // Stencil is cleared only if the attachment has it: asking for both on a depth-only view
        // clears the depth and drops the stencil part without an error.
        m_device->gl()->clearDepthStencil(target, (flags & D3D11_CLEAR_DEPTH) != 0, depth,
                                          (flags & D3D11_CLEAR_STENCIL) != 0 && target.stencil, stencil);
    }
}

} // namespace vireo::host
