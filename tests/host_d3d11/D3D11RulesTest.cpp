// The Direct3D 11 host layer's rules and faults: a table of calls that break a rule (each refused, counted
// once, and leaving no object behind); a table of injected failures (the call answers the code and makes
// nothing, the next call of the kind works, and a skip count lets earlier calls through); device removal,
// at once or by the next present, answered by every later create, map, query and present; a tiled texture's
// tiling, its mappings checked against the pool, and tiles written where they lie; mappings applied (tiles on
// one pool tile share its content, unmapped tiles show zeros and drop writes, remapping shows the pool tile).
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "support/D3D11HostFixture.h"
#include "support/D3D11TestPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// A device with a few objects the cases use.
class D3D11RulesTest : public D3D11HostFixture {
public:
    // The base runs first because the device is made with its help. An ASSERT that fails here
    // returns early and leaves the later pointers null.
    void SetUp() override {
        D3D11HostFixture::SetUp();
        createDevice(&device, &context);
        // One level, one sample and bound as a shader resource alone. The table counts on this: a
        // target view of this texture and a view of its level 1 both have to be refused.
        const D3D11_TEXTURE2D_DESC textureDesc{
            32, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE,
            0,  0};
        ASSERT_EQ(device->CreateTexture2D(&textureDesc, nullptr, &texture), S_OK);
        // 64 bytes of default usage, bound as a vertex buffer and nothing else, so it serves as
        // the wrong kind for mapping, constant buffers and stream output.
        const D3D11_BUFFER_DESC vertexDesc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&vertexDesc, nullptr, &vertices), S_OK);
        // Dynamic usage with write access makes this the buffer that Map with WRITE_DISCARD
        // accepts, and the one UpdateSubresource must refuse.
        const D3D11_BUFFER_DESC dynamicDesc{
            64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&dynamicDesc, nullptr, &dynamic), S_OK);
        // 32 bytes are two whole registers of 16. The size must also stay different from the 64 of
        // vertices, because a copy between the two is expected to be refused for it.
        const D3D11_BUFFER_DESC constantDesc{32, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&constantDesc, nullptr, &constants), S_OK);
        // Write access without read access lets the cases map it for writing and be refused for
        // reading. Staging buffers take no bind flag.
        const D3D11_BUFFER_DESC stagingDesc{64, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&stagingDesc, nullptr, &staging), S_OK);
        vertexBytecode = d3d11test::passThroughVertexProgram();
        pixelBytecode = d3d11test::colorPixelProgram();
    }

    // GoogleTest runs this even when SetUp failed, hence the null checks. The list runs against
    // the order of creation, with the device last.
    void TearDown() override {
        for (IUnknown* object : {static_cast<IUnknown*>(staging), static_cast<IUnknown*>(constants),
                                 static_cast<IUnknown*>(dynamic), static_cast<IUnknown*>(vertices),
                                 static_cast<IUnknown*>(texture), static_cast<IUnknown*>(context),
                                 static_cast<IUnknown*>(device)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        // The base comes last, once the objects of this class have been released.
        D3D11HostFixture::TearDown();
    }

    // The caller owns the returned reference and must release it. If creation fails, the
    // expectation is recorded and null is returned.
    IDXGIFactory* factoryOf() {
        IDXGIFactory* factory = nullptr;
        EXPECT_EQ(CreateDXGIFactory1(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }

    // A valid description for the cases to spoil or use as it is. Width and height stay 0, which
    // DXGI takes as the size of the window.
    DXGI_SWAP_CHAIN_DESC swapChainDesc() const {
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = 1;
        return desc;
    }

    // These pointers own one reference each and start null, so TearDown can tell what was made.
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11Buffer* vertices = nullptr;
    ID3D11Buffer* dynamic = nullptr;
    ID3D11Buffer* constants = nullptr;
    ID3D11Buffer* staging = nullptr;
    // Kept as bytes because shader creation and the input layout take a pointer and a size. One
    // case passes half the size to cut the container short.
    std::vector<uint8_t> vertexBytecode;
    std::vector<uint8_t> pixelBytecode;
};

// A call that breaks a rule; it returns what the call answered (S_OK for the calls without a result, whose
// refusal only the count shows) and releases whatever it was handed.
struct RefusedCall {
    // Shown by SCOPED_TRACE, so a failure names the broken rule instead of a position in the
    // table.
    const char* name;
    // Takes the fixture as an argument, because the table is built once and outlives any one test
    // object.
    std::function<HRESULT(D3D11RulesTest&)> call;
};

// A template, so buffers, textures, views, shaders and swap chains share it. With a null object
// the call's own code is passed on unchanged.
template <typename T> HRESULT released(HRESULT result, T* object) {
    if (object != nullptr) {
        object->Release();
        return S_OK; // an object was made: the case fails on the result
    }
    return result;
}

// The bytes default to null, which is what the case of the immutable buffer relies on.
HRESULT createBuffer(D3D11RulesTest& t, const D3D11_BUFFER_DESC& desc,
                     const D3D11_SUBRESOURCE_DATA* data = nullptr) {
    ID3D11Buffer* buffer = nullptr;
    return released(t.device->CreateBuffer(&desc, data, &buffer), buffer);
}

HRESULT createTexture(D3D11RulesTest& t, const D3D11_TEXTURE2D_DESC& desc) {
    ID3D11Texture2D* made = nullptr;
    return released(t.device->CreateTexture2D(&desc, nullptr, &made), made);
}

// Valid as it stands, so a case that changes one field breaks one rule. The injected failures also
// create it unchanged and expect success.
constexpr D3D11_TEXTURE2D_DESC kPlainTexture{
    32, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};

// Works on a copy, so changes do not pile up between cases. Lambdas without captures convert to
// this plain function pointer.
D3D11_TEXTURE2D_DESC textureWith(void (*change)(D3D11_TEXTURE2D_DESC&)) {
    D3D11_TEXTURE2D_DESC desc = kPlainTexture;
    change(desc);
    return desc;
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new case must break exactly one rule, be counted once and release all it makes,
// or the loop over the table fails on it.
const std::vector<RefusedCall>& refusedCalls() {
    static const std::vector<RefusedCall> calls = {
        {"a buffer without a description",
         [](D3D11RulesTest& t) {
             ID3D11Buffer* buffer = nullptr;
             return released(t.device->CreateBuffer(nullptr, nullptr, &buffer), buffer);
         }},
        {"a buffer of no bytes",
         [](D3D11RulesTest& t) {
             return createBuffer(t, {0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0});
         }},
        {"a constant buffer of part of a register",
         [](D3D11RulesTest& t) {
             // Constant buffers are sized in registers of 16 bytes: 20 is one register and 4 bytes
             // over.
             return createBuffer(t, {20, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0});
         }},
        {"a constant buffer above 65,536 bytes",
         [](D3D11RulesTest& t) {
             // 65,552 is 65,536 + 16, still whole registers, so the upper limit is the rule that
             // is broken and not the alignment.
             return createBuffer(t, {65552, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0});
         }},
        {"a dynamic buffer the processor cannot write",
         [](D3D11RulesTest& t) {
             // The access flags are 0, while dynamic usage is meant to be written by the
             // processor.
             return createBuffer(t, {64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0});
         }},
        {"a staging buffer bound to the pipeline",
         [](D3D11RulesTest& t) {
             // Read access is legal for staging, which leaves the bind flag as the one thing
             // wrong.
             return createBuffer(
                 t, {64, D3D11_USAGE_STAGING, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_READ, 0, 0});
         }},
        {"an immutable buffer without its bytes",
         [](D3D11RulesTest& t) {
             // An immutable buffer can never be written later, so its content has to come with the
             // creation, and createBuffer passes null here.
             return createBuffer(t, {64, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0});
         }},
        {"a structured buffer whose size is not whole elements",
         [](D3D11RulesTest& t) {
             // 70 bytes are four elements of 16 and 6 bytes over.
             return createBuffer(t, {70, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0,
                                     D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16});
         }},
        {"a texture of no width",
         [](D3D11RulesTest& t) {
             return createTexture(t, textureWith([](D3D11_TEXTURE2D_DESC& d) { d.Width = 0; }));
         }},
        {"a texture with more levels than its size has",
         [](D3D11RulesTest& t) {
             // A side of 32 texels has six levels: 32, 16, 8, 4, 2 and 1. Seven is the first count
             // too many.
             return createTexture(t, textureWith([](D3D11_TEXTURE2D_DESC& d) { d.MipLevels = 7; }));
         }},
        {"a texture of a format the layer does not know",
         [](D3D11RulesTest& t) {
             return createTexture(
                 t, textureWith([](D3D11_TEXTURE2D_DESC& d) { d.Format = static_cast<DXGI_FORMAT>(100); }));
         }},
        {"a cube of one face",
         [](D3D11RulesTest& t) {
             // A cube needs six array slices and the plain texture has one.
             return createTexture(t, textureWith([](D3D11_TEXTURE2D_DESC& d) {
                                      d.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
                                  }));
         }},
        {"a multisampled texture of a count the adapter lacks",
         [](D3D11RulesTest& t) {
             // The bind flag changes as well, because a multisampled texture is normally a render
             // target, so the count of 8 stays the only reason to refuse. A count of 4 is accepted
             // in a later case.
             return createTexture(t, textureWith([](D3D11_TEXTURE2D_DESC& d) {
                                      d.SampleDesc.Count = 8;
                                      d.BindFlags = D3D11_BIND_RENDER_TARGET;
                                  }));
         }},
        {"a render-target view of a texture not bound as a target",
         [](D3D11RulesTest& t) {
             ID3D11RenderTargetView* view = nullptr;
             return released(t.device->CreateRenderTargetView(t.texture, nullptr, &view), view);
         }},
        {"a shader-resource view past the texture's levels",
         [](D3D11RulesTest& t) {
             D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
             desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
             desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
             // Starts at level 1 and asks for one level, but the texture has level 0 alone.
             desc.Texture2D = D3D11_TEX2D_SRV{1, 1};
             ID3D11ShaderResourceView* view = nullptr;
             return released(t.device->CreateShaderResourceView(t.texture, &desc, &view), view);
         }},
        {"a shader-resource view in a format of another size",
         [](D3D11RulesTest& t) {
             D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
             // R16 has 2 bytes a texel and the texture has 4, so its memory cannot be read in this
             // format. The level range is valid here.
             desc.Format = DXGI_FORMAT_R16_UNORM;
             desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
             desc.Texture2D = D3D11_TEX2D_SRV{0, 1};
             ID3D11ShaderResourceView* view = nullptr;
             return released(t.device->CreateShaderResourceView(t.texture, &desc, &view), view);
         }},
        {"an input layout without an element the program reads",
         [](D3D11RulesTest& t) {
             // The layout offers POSITION alone, so another input of the vertex program stays
             // without a source.
             const D3D11_INPUT_ELEMENT_DESC elements[] = {
                 {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
             ID3D11InputLayout* layout = nullptr;
             return released(t.device->CreateInputLayout(elements, 1, t.vertexBytecode.data(),
                                                         t.vertexBytecode.size(), &layout),
                             layout);
         }},
        {"a vertex program made from a pixel program",
         [](D3D11RulesTest& t) {
             // The container is whole and valid, but its program is of the wrong kind. The layer
             // has to look inside to see that.
             ID3D11VertexShader* shader = nullptr;
             return released(t.device->CreateVertexShader(t.pixelBytecode.data(), t.pixelBytecode.size(),
                                                          nullptr, &shader),
                             shader);
         }},
        {"a vertex program from a container cut short",
         [](D3D11RulesTest& t) {
             // The bytes are intact and only the size passed is halved, so the layer must check
             // against the size it was given and not read on.
             ID3D11VertexShader* shader = nullptr;
             return released(t.device->CreateVertexShader(t.vertexBytecode.data(),
                                                          t.vertexBytecode.size() / 2, nullptr, &shader),
                             shader);
         }},
        {"a sampler whose lowest level lies above its highest",
         [](D3D11RulesTest& t) {
             // The last two values are the lowest and the highest level, 4 and 1, which leaves an
             // empty range. The rest of the description is ordinary.
             D3D11_SAMPLER_DESC desc{D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                     D3D11_TEXTURE_ADDRESS_WRAP,
                                     D3D11_TEXTURE_ADDRESS_WRAP,
                                     D3D11_TEXTURE_ADDRESS_WRAP,
                                     0.0f,
                                     1,
                                     D3D11_COMPARISON_NEVER,
                                     {0, 0, 0, 0},
                                     4.0f,
                                     1.0f};
             ID3D11SamplerState* sampler = nullptr;
             return released(t.device->CreateSamplerState(&desc, &sampler), sampler);
         }},
        {"a query of a kind the layer does not answer",
         [](D3D11RulesTest& t) {
             const D3D11_QUERY_DESC desc{D3D11_QUERY_SO_OVERFLOW_PREDICATE, 0};
             ID3D11Query* query = nullptr;
             return released(t.device->CreateQuery(&desc, &query), query);
         }},
        {"mapping a buffer of the default usage",
         [](D3D11RulesTest& t) {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             // Default usage has no processor access, so no kind of mapping is open to it.
             return t.context->Map(t.vertices, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
         }},
        {"reading a staging buffer made for writing",
         [](D3D11RulesTest& t) {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             // The same buffer maps well for writing, so the refusal comes from the access flags
             // it was made with.
             return t.context->Map(t.staging, 0, D3D11_MAP_READ, 0, &mapped);
         }},
        {"mapping a subresource twice",
         [](D3D11RulesTest& t) {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             // The first mapping has to succeed, or the refusal counted would be this one and not
             // the second.
             EXPECT_EQ(t.context->Map(t.staging, 0, D3D11_MAP_WRITE, 0, &mapped), S_OK);
             const HRESULT second = t.context->Map(t.staging, 0, D3D11_MAP_WRITE, 0, &mapped);
             // Leaves the buffer unmapped. The next case unmaps it again and depends on finding it
             // so.
             t.context->Unmap(t.staging, 0);
             return second;
         }},
        {"unmapping what is not mapped",
         [](D3D11RulesTest& t) {
             t.context->Unmap(t.staging, 0);
             return S_OK;
         }},
        {"updating a dynamic buffer",
         [](D3D11RulesTest& t) {
             const uint8_t bytes[64] = {};
             // The null box and the full 64 bytes make the update itself well formed, so the
             // dynamic usage is what is refused.
             t.context->UpdateSubresource(t.dynamic, 0, nullptr, bytes, 64, 64);
             return S_OK;
         }},
        {"updating part of a constant buffer",
         [](D3D11RulesTest& t) {
             const uint8_t bytes[16] = {};
             // Bytes 0 to 16 of 32 are inside the buffer and are a whole register, yet a constant
             // buffer is replaced as a whole here.
             const D3D11_BOX box{0, 0, 0, 16, 1, 1};
             t.context->UpdateSubresource(t.constants, 0, &box, bytes, 16, 16);
             return S_OK;
         }},
        {"updating a buffer past its end",
         [](D3D11RulesTest& t) {
             const uint8_t bytes[64] = {};
             // For a buffer, left and right are byte offsets: 32 to 96 is 64 bytes long and ends
             // 32 past the end of the buffer.
             const D3D11_BOX box{32, 0, 0, 96, 1, 1};
             t.context->UpdateSubresource(t.vertices, 0, &box, bytes, 64, 64);
             return S_OK;
         }},
        {"copying between buffers of different sizes",
         [](D3D11RulesTest& t) {
             // CopyResource needs equal sizes, and these are 64 and 32 bytes. Both buffers have
             // default usage, so that is not the cause.
             t.context->CopyResource(t.vertices, t.constants);
             return S_OK;
         }},
        {"copying a region between textures of different sample counts",
         [](D3D11RulesTest& t) {
             const D3D11_TEXTURE2D_DESC desc{32,
                                             32,
                                             1,
                                             1,
                                             DXGI_FORMAT_R8G8B8A8_UNORM,
                                             {4, 0},
                                             D3D11_USAGE_DEFAULT,
                                             D3D11_BIND_RENDER_TARGET,
                                             0,
                                             0};
             ID3D11Texture2D* multisampled = nullptr;
             // Creation has to pass without a refusal, since the case may add just one to the
             // count.
             EXPECT_EQ(t.device->CreateTexture2D(&desc, nullptr, &multisampled), S_OK);
             const D3D11_BOX box{0, 0, 0, 8, 8, 1};
             // Format and size match and the box of 8 x 8 lies inside both, which leaves 4 samples
             // against 1.
             t.context->CopySubresourceRegion(multisampled, 0, 0, 0, 0, t.texture, 0, &box);
             // The texture must be gone before the loop compares the number of live objects.
             multisampled->Release();
             return S_OK;
         }},
        {"copying a resource onto itself",
         [](D3D11RulesTest& t) {
             t.context->CopyResource(t.vertices, t.vertices);
             return S_OK;
         }},
        {"drawing without a vertex program",
         [](D3D11RulesTest& t) {
             // The topology is set so that the missing program is what stops the draw.
             t.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
             t.context->Draw(3, 0);
             return S_OK;
         }},
        {"drawing indices past the index buffer",
         [](D3D11RulesTest& t) {
             // 12 bytes hold six indices of 16 bits, so the draw of seven below reads one past the
             // end.
             const D3D11_BUFFER_DESC desc{12, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
             ID3D11Buffer* indices = nullptr;
             EXPECT_EQ(t.device->CreateBuffer(&desc, nullptr, &indices), S_OK);
             t.context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 0);
             t.context->DrawIndexed(7, 0, 0);
             // Unbinding drops the context's hold on the buffer, so that the Release below ends it
             // and the live count returns to its start.
             t.context->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
             indices->Release();
             return S_OK;
         }},
        {"vertex buffers past the last slot",
         [](D3D11RulesTest& t) {
             const UINT strides[2] = {16, 16};
             const UINT offsets[2] = {0, 0};
             ID3D11Buffer* buffers[2] = {t.vertices, t.vertices};
             // Direct3D 11 has 32 vertex buffer slots, 0 to 31. Two buffers from slot 31 would
             // need a slot 32.
             t.context->IASetVertexBuffers(31, 2, buffers, strides, offsets);
             return S_OK;
         }},
        {"a vertex buffer as a constant buffer",
         [](D3D11RulesTest& t) {
             t.context->VSSetConstantBuffers(0, 1, &t.vertices);
             return S_OK;
         }},
        {"a stencil reference above a byte",
         [](D3D11RulesTest& t) {
             // The stencil reference is 8 bits wide, so 255 is the highest value and 256 the first
             // refused. A null state is legal and means the default one.
             t.context->OMSetDepthStencilState(nullptr, 256);
             return S_OK;
         }},
        {"stream output into a buffer not made for it",
         [](D3D11RulesTest& t) {
             const UINT offset = 0;
             t.context->SOSetTargets(1, &t.vertices, &offset);
             return S_OK;
         }},
        {"beginning an event query",
         [](D3D11RulesTest& t) {
             const D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
             ID3D11Query* query = nullptr;
             EXPECT_EQ(t.device->CreateQuery(&desc, &query), S_OK);
             // An event query marks a point in the command stream and has no beginning; End alone
             // issues it.
             t.context->Begin(query);
             query->Release();
             return S_OK;
         }},
        {"asking a query for data of the wrong size",
         [](D3D11RulesTest& t) {
             const D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
             ID3D11Query* query = nullptr;
             EXPECT_EQ(t.device->CreateQuery(&desc, &query), S_OK);
             // The query is ended first, so that asking for its data is legal and the size is the
             // one thing wrong.
             t.context->End(query);
             uint64_t data = 0;
             // An event query answers a BOOL of 4 bytes, while 8 are offered here.
             const HRESULT result = t.context->GetData(query, &data, sizeof(data), 0);
             query->Release();
             return result;
         }},
        {"stream output of an output the program does not write",
         [](D3D11RulesTest& t) {
             // Four components of 4 bytes fill the stride of 16 exactly, so the declaration is
             // sound apart from the name, which is not among the program's outputs. A vertex
             // program may be given here to stream without a geometry program.
             const D3D11_SO_DECLARATION_ENTRY entry{0, "TEXCOORD", 0, 0, 4, 0};
             const UINT stride = 16;
             ID3D11GeometryShader* shader = nullptr;
             return released(t.device->CreateGeometryShaderWithStreamOutput(
                                 t.vertexBytecode.data(), t.vertexBytecode.size(), &entry, 1, &stride, 1,
                                 D3D11_SO_NO_RASTERIZED_STREAM, nullptr, &shader),
                             shader);
         }},
        {"stream output of the position the rasterizer takes (the layer cannot stream system values)",
         [](D3D11RulesTest& t) {
             // The same declaration with a semantic the rasterizer uses, so the refusal depends on
             // the kind of output and not on the numbers.
             const D3D11_SO_DECLARATION_ENTRY entry{0, "SV_Position", 0, 0, 4, 0};
             const UINT stride = 16;
             ID3D11GeometryShader* shader = nullptr;
             return released(t.device->CreateGeometryShaderWithStreamOutput(
                                 t.vertexBytecode.data(), t.vertexBytecode.size(), &entry, 1, &stride, 1,
                                 D3D11_SO_NO_RASTERIZED_STREAM, nullptr, &shader),
                             shader);
         }},
        {"a device for another interface version",
         [](D3D11RulesTest&) {
             ID3D11Device* other = nullptr;
             // All other arguments are those of a creation that works elsewhere in these tests,
             // which leaves the version number as the cause.
             return released(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0,
                                               D3D11_SDK_VERSION + 1, &other, nullptr, nullptr),
                             other);
         }},
        {"a swap chain with no buffer",
         [](D3D11RulesTest& t) {
             IDXGIFactory* factory = t.factoryOf();
             DXGI_SWAP_CHAIN_DESC desc = t.swapChainDesc();
             // desc is this case's own copy, so the zero does not reach other cases.
             desc.BufferCount = 0;
             IDXGISwapChain* swapChain = nullptr;
             const HRESULT result =
                 released(factory->CreateSwapChain(t.device, &desc, &swapChain), swapChain);
             // The factory is the case's own and goes before the live objects are counted.
             factory->Release();
             return result;
         }},
    };
    return calls;
}

TEST_F(D3D11RulesTest, EveryCallThatBreaksARuleIsRefusedOnceAndLeavesNothingBehind) {
    for (const RefusedCall& refused : refusedCalls()) {
        SCOPED_TRACE(refused.name);
        // Both counts are taken anew for each case, so one failing case does not upset the figures
        // of those after it.
        const uint64_t before = d3d11RefusedCallTotal();
        const int32_t live = d3d11LiveObjectCount();
        const HRESULT result = refused.call(*this);
        // Exactly one more: a call let through adds none, and a call checked at two levels that
        // each count would add two.
        EXPECT_EQ(d3d11RefusedCallTotal(), before + 1);
        EXPECT_TRUE(result == S_OK || result == E_INVALIDARG || result == DXGI_ERROR_INVALID_CALL) << result;
        EXPECT_EQ(d3d11LiveObjectCount(), live);
    }
}

// A call that an injected failure stops: it makes its object (released at once) and returns the result.
struct InjectedCall {
    // Names the kind of call to fail, both for injectD3D11Failure and for the trace.
    D3D11Call call;
    // Run four times for each entry, so it must leave nothing behind, whether the call succeeds or
    // fails.
    std::function<HRESULT(D3D11RulesTest&)> make;
};

const std::vector<InjectedCall>& injectedCalls() {
    static const std::vector<InjectedCall> calls = {
        {D3D11Call::CreateBuffer,
         [](D3D11RulesTest& t) {
             const D3D11_BUFFER_DESC desc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
             ID3D11Buffer* buffer = nullptr;
             const HRESULT result = t.device->CreateBuffer(&desc, nullptr, &buffer);
             if (buffer != nullptr) {
                 buffer->Release();
             }
             return result;
         }},
        {D3D11Call::CreateTexture2D,
         [](D3D11RulesTest& t) {
             ID3D11Texture2D* made = nullptr;
             const HRESULT result = t.device->CreateTexture2D(&kPlainTexture, nullptr, &made);
             if (made != nullptr) {
                 made->Release();
             }
             return result;
         }},
        {D3D11Call::CreateShaderResourceView,
         [](D3D11RulesTest& t) {
             ID3D11ShaderResourceView* view = nullptr;
             // A null description asks for a view of the whole texture in its own format, so
             // nothing but the injection can stop it.
             const HRESULT result = t.device->CreateShaderResourceView(t.texture, nullptr, &view);
             if (view != nullptr) {
                 view->Release();
             }
             return result;
         }},
        {D3D11Call::CreateVertexShader,
         [](D3D11RulesTest& t) {
             ID3D11VertexShader* shader = nullptr;
             const HRESULT result = t.device->CreateVertexShader(t.vertexBytecode.data(),
                                                                 t.vertexBytecode.size(), nullptr, &shader);
             if (shader != nullptr) {
                 shader->Release();
             }
             return result;
         }},
        {D3D11Call::Map,
         [](D3D11RulesTest& t) {
             D3D11_MAPPED_SUBRESOURCE mapped{};
             const HRESULT result = t.context->Map(t.dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
             // A mapping makes no object to release; it is undone instead, or the next run would
             // be refused for mapping twice.
             if (result == S_OK) {
                 t.context->Unmap(t.dynamic, 0);
             } else {
                 // A failed Map must not leave an address that the caller could write through.
                 EXPECT_EQ(mapped.pData, nullptr);
             }
             return result;
         }},
        {D3D11Call::D3D11CreateDevice,
         [](D3D11RulesTest&) {
             ID3D11Device* other = nullptr;
             // This is a second device beside the fixture's, which stays alive and is not
             // affected.
             const HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0,
                                                      D3D11_SDK_VERSION, &other, nullptr, nullptr);
             if (other != nullptr) {
                 other->Release();
             }
             return result;
         }},
        {D3D11Call::CreateDXGIFactory,
         [](D3D11RulesTest&) {
             IDXGIFactory* factory = nullptr;
             const HRESULT result = CreateDXGIFactory1(IID_IDXGIFactory, reinterpret_cast<void**>(&factory));
             if (factory != nullptr) {
                 factory->Release();
             }
             return result;
         }},
        {D3D11Call::CreateSwapChain,
         [](D3D11RulesTest& t) {
             // Creating the factory is a call of another kind, so the failure set for
             // CreateSwapChain waits for the call below.
             IDXGIFactory* factory = t.factoryOf();
             DXGI_SWAP_CHAIN_DESC desc = t.swapChainDesc();
             IDXGISwapChain* swapChain = nullptr;
             const HRESULT result = factory->CreateSwapChain(t.device, &desc, &swapChain);
             if (swapChain != nullptr) {
                 swapChain->Release();
             }
             factory->Release();
             return result;
         }},
    };
    return calls;
}

TEST_F(D3D11RulesTest, AnInjectedFailureStopsTheCallOnceAndTheNextOneWorks) {
    for (const InjectedCall& injected : injectedCalls()) {
        SCOPED_TRACE(d3d11CallName(injected.call));
        const int32_t live = d3d11LiveObjectCount();
        // The failure is used up by the first call it stops, which is why the second run of make
        // works without anything being cleared.
        injectD3D11Failure(injected.call, E_OUTOFMEMORY);
        EXPECT_EQ(injected.make(*this), E_OUTOFMEMORY);
        EXPECT_EQ(d3d11LiveObjectCount(), live);
        EXPECT_EQ(injected.make(*this), S_OK);
        // With a skip, the calls before the failing one go through.
        injectD3D11Failure(injected.call, DXGI_ERROR_DEVICE_HUNG, 1);
        // A skip of 1 lets this call through and stops the next one. The other code,
        // DXGI_ERROR_DEVICE_HUNG, shows that the caller gets the code that was injected. It does
        // not remove the device, since the following entries still work.
        EXPECT_EQ(injected.make(*this), S_OK);
        EXPECT_EQ(injected.make(*this), DXGI_ERROR_DEVICE_HUNG);
        EXPECT_EQ(d3d11LiveObjectCount(), live);
    }
    // Injected failures are kept apart from broken rules: the calls were legal, so none is counted
    // as refused.
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11RulesTest, ATiledTextureReportsItsTilingAndTakesTilesWhereTheyLie) {
    ID3D11Device2* device2 = nullptr;
    // Tiling calls live on the second versions of the device and the context, so both are asked
    // for first.
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Device2, reinterpret_cast<void**>(&device2)), S_OK);
    ID3D11DeviceContext2* context2 = nullptr;
    ASSERT_EQ(context->QueryInterface(IID_ID3D11DeviceContext2, reinterpret_cast<void**>(&context2)), S_OK);
    // 256 x 256 texels of 32 bits in three levels: tiles of 128 x 128 texels.
    D3D11_TEXTURE2D_DESC desc{256,
                              256,
                              3,
                              1,
                              DXGI_FORMAT_R8G8B8A8_UNORM,
                              {1, 0},
                              D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE,
                              0,
                              D3D11_RESOURCE_MISC_TILED};
    ID3D11Texture2D* tiled = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &tiled), S_OK);
    UINT tiles = 0;
    D3D11_PACKED_MIP_DESC packed{};
    D3D11_TILE_SHAPE shape{};
    // Goes in as the room in the array: one entry, starting at subresource 0, so tiling describes
    // level 0.
    UINT tilings = 1;
    D3D11_SUBRESOURCE_TILING tiling{};
    device2->GetResourceTiling(tiled, &tiles, &packed, &shape, &tilings, 0, &tiling);
    // A tile is 64 KiB, and 128 x 128 texels of 4 bytes are 65,536 bytes.
    EXPECT_EQ(shape.WidthInTexels, 128u);
    EXPECT_EQ(shape.HeightInTexels, 128u);
    // Level 0 is 2 x 2 tiles and level 1 one tile (128 x 128); level 2 (64 x 64, 16 KiB) is packed into one.
    EXPECT_EQ(packed.NumStandardMips, 2u);
    EXPECT_EQ(packed.NumPackedMips, 1u);
    EXPECT_EQ(packed.NumTilesForPackedMips, 1u);
    // The sum of the parts: 4 for level 0, 1 for level 1 and 1 for the packed level.
    EXPECT_EQ(tiles, 6u);
    EXPECT_EQ(tiling.WidthInTiles, 2u);
    EXPECT_EQ(tiling.HeightInTiles, 2u);
    // 1 MiB divided by 64 KiB gives 16 pool tiles, numbered 0 to 15. A tile pool has no bind
    // flags.
    const D3D11_BUFFER_DESC poolDesc{1u << 20, D3D11_USAGE_DEFAULT, 0, 0, D3D11_RESOURCE_MISC_TILE_POOL, 0};
    ID3D11Buffer* pool = nullptr;
    ASSERT_EQ(device->CreateBuffer(&poolDesc, nullptr, &pool), S_OK);
    const UINT single = D3D11_TILE_RANGE_REUSE_SINGLE_TILE;
    const UINT start = 0;
    // Null coordinates and sizes with one region mean the whole texture. With the single-tile flag
    // all six tiles share pool tile 0, so no range of six is needed.
    EXPECT_EQ(context2->UpdateTileMappings(tiled, 1, nullptr, nullptr, pool, 1, &single, &start, nullptr,
                                           D3D11_TILE_MAPPING_NO_OVERWRITE),
              S_OK);
    // A range past the pool's 16 tiles is refused.
    const UINT past = 16;
    // Without a flag a range takes pool tiles one after another from its start, and the start of
    // 16 is one past the last.
    const UINT plain = 0;
    EXPECT_EQ(context2->UpdateTileMappings(tiled, 1, nullptr, nullptr, pool, 1, &plain, &past, nullptr, 0),
              E_INVALIDARG);
    // Tile (1, 0) of level 0, mapped to a pool tile of its own, in one colour lands in the top-right quarter.
    std::vector<uint32_t> tile(128 * 128, 0xFF00FF00u);
    // The fields are x, y, z in tiles and then the subresource, so this is the second tile of the
    // top row.
    const D3D11_TILED_RESOURCE_COORDINATE coordinate{1, 0, 0, 0};
    // One tile, with the box switched off, so the width, height and depth after it do not count.
    const D3D11_TILE_REGION_SIZE region{1, 0, 0, 0, 0};
    // Pool tile 1, because the other tiles still share pool tile 0. Written there, the colour
    // would show in all of them.
    const UINT own = 1;
    EXPECT_EQ(
        context2->UpdateTileMappings(tiled, 1, &coordinate, &region, pool, 1, &single, &own, nullptr, 0),
        S_OK);
    context2->UpdateTiles(tiled, &coordinate, &region, tile.data(), 0);
    // The description is reused for a texture the processor can read: level 0 alone, staging
    // usage, no binding and no tiling.
    desc.MipLevels = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* readable = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &readable), S_OK);
    const D3D11_BOX whole{0, 0, 0, 256, 256, 1};
    context->CopySubresourceRegion(readable, 0, 0, 0, 0, tiled, 0, &whole);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(readable, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    const auto* rows = static_cast<const uint8_t*>(mapped.pData);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        uint32_t value = 0;
        // Rows are RowPitch bytes apart, which may be more than the 1,024 bytes of 256 texels. The
        // copy also avoids reading a uint32_t through a byte pointer.
        std::memcpy(&value, rows + y * mapped.RowPitch + 4 * x, 4);
        return value;
    };
    // Tile (1, 0) covers x from 128 to 255 and y from 0 to 127. The next check takes its last row,
    // y = 127, to catch a tile that was written short.
    EXPECT_EQ(pixel(200, 10), 0xFF00FF00u);
    EXPECT_EQ(pixel(200, 127), 0xFF00FF00u);
    // This point lies in tile (0, 0) and the next in tile (1, 1), both on pool tile 0, so the
    // write must not have reached them.
    EXPECT_NE(pixel(10, 10), 0xFF00FF00u);
    EXPECT_NE(pixel(200, 200), 0xFF00FF00u);
    context->Unmap(readable, 0);
    // The one refusal is the range past the pool; every other call was accepted.
    EXPECT_EQ(d3d11RefusedCallTotal(), 1u);
    for (IUnknown* object :
         {static_cast<IUnknown*>(readable), static_cast<IUnknown*>(pool), static_cast<IUnknown*>(tiled),
          static_cast<IUnknown*>(context2), static_cast<IUnknown*>(device2)}) {
        object->Release();
    }
}

// A 256 x 256 tiled texture of one level (2 x 2 tiles of 128 x 128 texels) over a pool of 16 tiles, and
// the colour at the middle of each tile as read back.
struct TiledQuad {
    // A constructor has no result to return, so a failed step leaves its pointer null and the test
    // must check before it uses the quad.
    explicit TiledQuad(ID3D11Device* device, ID3D11DeviceContext* immediate)
        : owner(device), context(immediate) {
        context->QueryInterface(IID_ID3D11DeviceContext2, reinterpret_cast<void**>(&context2));
        const D3D11_TEXTURE2D_DESC desc{256,
                                        256,
                                        1,
                                        1,
                                        DXGI_FORMAT_R8G8B8A8_UNORM,
                                        {1, 0},
                                        D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_SHADER_RESOURCE,
                                        0,
                                        D3D11_RESOURCE_MISC_TILED};
        owner->CreateTexture2D(&desc, nullptr, &texture);
        // 16 << 16 bytes are 16 tiles of 64 KiB.
        const D3D11_BUFFER_DESC poolDesc{16u << 16, D3D11_USAGE_DEFAULT,           0,
                                         0,         D3D11_RESOURCE_MISC_TILE_POOL, 0};
        owner->CreateBuffer(&poolDesc, nullptr, &pool);
    }
    // Releases what the constructor acquired. The device and the context are borrowed and stay
    // untouched.
    ~TiledQuad() {
        for (IUnknown* object : {static_cast<IUnknown*>(pool), static_cast<IUnknown*>(texture),
                                 static_cast<IUnknown*>(context2)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
    }
    // Maps one tile of the texture to one pool tile. With D3D11_TILE_RANGE_NULL the tile is
    // unmapped instead and poolTile has no meaning.
    HRESULT map(UINT x, UINT y, UINT rangeFlag, UINT poolTile) {
        const D3D11_TILED_RESOURCE_COORDINATE start{x, y, 0, 0};
        const D3D11_TILE_REGION_SIZE size{1, 0, 0, 0, 0};
        return context2->UpdateTileMappings(texture, 1, &start, &size, pool, 1, &rangeFlag, &poolTile,
                                            nullptr, 0);
    }
    // Fills a whole tile through its place in the texture. The texels land in whatever pool tile
    // is mapped there at the time of the call.
    void write(UINT x, UINT y, uint32_t colour) {
        std::vector<uint32_t> bytes(128 * 128, colour);
        const D3D11_TILED_RESOURCE_COORDINATE start{x, y, 0, 0};
        const D3D11_TILE_REGION_SIZE size{1, 0, 0, 0, 0};
        context2->UpdateTiles(texture, &start, &size, bytes.data(), 0);
    }
    // Row by row from the top: tiles (0, 0), (1, 0), (0, 1), (1, 1).
    std::vector<uint32_t> colours() {
        // Stays empty if the copy cannot be made or mapped, so a comparison with four colours
        // fails instead of passing on stale values.
        std::vector<uint32_t> out;
        D3D11_TEXTURE2D_DESC desc{};
        // Taking the size, format and levels from the texture itself keeps the two alike, as
        // CopyResource requires. Usage, binding, access and flags may differ.
        texture->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        ID3D11Texture2D* readable = nullptr;
        if (owner->CreateTexture2D(&desc, nullptr, &readable) != S_OK) {
            return out;
        }
        context->CopyResource(readable, texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (context->Map(readable, 0, D3D11_MAP_READ, 0, &mapped) == S_OK) {
            // 64 is the middle of the first tile and 192 = 128 + 64 that of the second. With y in
            // the outer loop the order is row by row.
            for (uint32_t y : {64u, 192u}) {
                for (uint32_t x : {64u, 192u}) {
                    uint32_t value = 0;
                    std::memcpy(&value,
                                static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch + 4 * x, 4);
                    out.push_back(value);
                }
            }
            context->Unmap(readable, 0);
        }
        readable->Release();
        return out;
    }

    // Borrowed without a reference: the device and the context must outlive the quad, as they do
    // when it is a local of a test and TearDown releases them later.
    ID3D11Device* owner;
    ID3D11DeviceContext* context;
    ID3D11DeviceContext2* context2 = nullptr;
    ID3D11Texture2D* texture = nullptr;
    ID3D11Buffer* pool = nullptr;
};

TEST_F(D3D11RulesTest, EachTileShowsThePoolTileItIsMappedToAndAnUnmappedOneShowsZeros) {
    TiledQuad quad(device, context);
    // Checked here because the constructor cannot report a failure.
    ASSERT_NE(quad.context2, nullptr);
    ASSERT_NE(quad.texture, nullptr);
    // In R8G8B8A8 read as a little-endian number the lowest byte is red and the highest alpha, so
    // the middle FF is green, 0xFF0000FF is red and 0xFFFF0000 is blue.
    constexpr uint32_t kGreen = 0xFF00FF00u;
    constexpr uint32_t kRed = 0xFF0000FFu;
    constexpr uint32_t kBlue = 0xFFFF0000u;
    using Colours = std::vector<uint32_t>;
    EXPECT_EQ(quad.colours(), (Colours{0, 0, 0, 0})) << "nothing mapped";
    // Two tiles on one pool tile show one write.
    ASSERT_EQ(quad.map(0, 0, 0, 3), S_OK);
    // For a region of one tile the single-tile flag gives the same result as 0 in the call above:
    // the start of the range is the pool tile.
    ASSERT_EQ(quad.map(1, 1, D3D11_TILE_RANGE_REUSE_SINGLE_TILE, 3), S_OK);
    quad.write(0, 0, kGreen);
    // The write went through tile (0, 0) alone, yet (1, 1) shows it as well, because both are
    // mapped to pool tile 3.
    EXPECT_EQ(quad.colours(), (Colours{kGreen, 0, 0, kGreen}));
    // A write to a tile that shows no pool tile is dropped.
    quad.write(1, 0, kRed);
    // The red must not turn up in pool tile 3 either, which would colour the two mapped tiles.
    EXPECT_EQ(quad.colours(), (Colours{kGreen, 0, 0, kGreen}));
    // Mapping a tile onto a written pool tile shows its content at once.
    ASSERT_EQ(quad.map(1, 0, 0, 3), S_OK);
    // Nothing was written since the mapping, so the green comes from pool tile 3, and the red
    // dropped before has not been kept for this tile.
    EXPECT_EQ(quad.colours(), (Colours{kGreen, kGreen, 0, kGreen}));
    // Unmapping shows zeros again; the others keep the pool tile.
    ASSERT_EQ(quad.map(0, 0, D3D11_TILE_RANGE_NULL, 0), S_OK);
    // Unmapping changes the one tile and not the pool: (1, 0) and (1, 1) still show pool tile 3.
    EXPECT_EQ(quad.colours(), (Colours{0, kGreen, 0, kGreen}));
    // A box of two tiles onto two pool tiles, written in one call: each keeps its own.
    const D3D11_TILED_RESOURCE_COORDINATE row{0, 1, 0, 0};
    // Two tiles with the box switched on: 2 wide, 1 high and 1 deep, so the region is the whole
    // bottom row.
    const D3D11_TILE_REGION_SIZE box{2, 1, 2, 1, 1};
    // Flag 0, start 5 and count 2 hand out pool tiles in order: (0, 1) gets 5 and (1, 1) gets 6.
    const UINT plain = 0;
    const UINT first = 5;
    const UINT two = 2;
    ASSERT_EQ(
        quad.context2->UpdateTileMappings(quad.texture, 1, &row, &box, quad.pool, 1, &plain, &first, &two, 0),
        S_OK);
    // (1, 1) was green through pool tile 3 and now shows pool tile 6, which nothing has written
    // yet. Mapping over an old mapping needs no unmapping first.
    EXPECT_EQ(quad.colours(), (Colours{0, kGreen, 0, 0}));
    std::vector<uint32_t> bytes(2 * 128 * 128, kBlue);
    // UpdateTiles takes its data tile after tile, not in rows across the region: the first 16,384
    // texels belong to (0, 1) and the rest to (1, 1).
    std::fill(bytes.begin() + 128 * 128, bytes.end(), kRed);
    quad.context2->UpdateTiles(quad.texture, &row, &box, bytes.data(), 0);
    EXPECT_EQ(quad.colours(), (Colours{0, kGreen, kBlue, kRed}));
    // Regions outside the texture are refused.
    const D3D11_TILED_RESOURCE_COORDINATE outside{2, 0, 0, 0};
    const D3D11_TILE_REGION_SIZE one{1, 0, 0, 0, 0};
    // The texture is two tiles wide, so x = 2 is the first column outside. The pool range is
    // valid, which leaves the region as the cause.
    EXPECT_EQ(quad.context2->UpdateTileMappings(quad.texture, 1, &outside, &one, quad.pool, 1, &plain, &first,
                                                nullptr, 0),
              E_INVALIDARG);
    // The write to an unmapped tile was dropped without counting as a refusal, so this last call
    // is the only one counted.
    EXPECT_EQ(d3d11RefusedCallTotal(), 1u);
}

TEST_F(D3D11RulesTest, ARemovedDeviceAnswersEveryLaterCreateMapQueryAndPresent) {
    IDXGIFactory* factory = factoryOf();
    DXGI_SWAP_CHAIN_DESC desc = swapChainDesc();
    IDXGISwapChain* swapChain = nullptr;
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    const D3D11_QUERY_DESC queryDesc{D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    ASSERT_EQ(device->CreateQuery(&queryDesc, &query), S_OK);
    // The query is ended while the device still works, so that GetData below would be a legal call
    // if the device were there.
    context->End(query);
    // The removal comes with the next present.
    removeD3D11DeviceAtPresent(DXGI_ERROR_DEVICE_HUNG);
    // Arming the removal changes nothing yet; the device stays in order until a present comes.
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
    // Two codes are in play: calls answer DXGI_ERROR_DEVICE_REMOVED, while the reason that was
    // injected is given by GetDeviceRemovedReason alone.
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_HUNG);
    ID3D11Buffer* buffer = nullptr;
    const D3D11_BUFFER_DESC bufferDesc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    EXPECT_EQ(device->CreateBuffer(&bufferDesc, nullptr, &buffer), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(buffer, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // The same call on this buffer works on a healthy device, so the code can only come from the
    // removal.
    EXPECT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), DXGI_ERROR_DEVICE_REMOVED);
    BOOL done = 0;
    // done has the 4 bytes an event query answers with, so the call is not turned away for its
    // size.
    EXPECT_EQ(context->GetData(query, &done, sizeof(done), 0), DXGI_ERROR_DEVICE_REMOVED);
    // The removal lasts: the present that set it off is not the only one to fail.
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    // A removal at once answers the same.
    clearD3D11Faults();
    // Clearing the faults brings the same device and swap chain back into use, which a real
    // removal would not allow. The next part of the test needs no new objects because of it.
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    removeD3D11Device(DXGI_ERROR_DEVICE_RESET);
    // No present is needed this time, and the new reason replaces the one from the first removal.
    EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(swapChain->Present(0, 0), DXGI_ERROR_DEVICE_REMOVED);
    // Calls answered because of a removal break no rule, so they are not counted as refused.
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
    // Objects of a removed device are still released in the ordinary way. The fixture's own follow
    // in TearDown.
    query->Release();
    swapChain->Release();
    factory->Release();
}

} // namespace

} // namespace vireo
