// The Direct3D 11 host layer's drawing half on the real Mesa: a clear and a triangle drawn into a texture
// and read back through a staging texture (the picture's top row first, the triangle where Direct3D puts
// it); a pixel program reading fewer components than the vertex program writes; a swap chain for the window
// with a linear and an sRGB view of its buffer; the bindings each draw sees after others changed (a buffer
// name the driver gives again among them), and a repeated draw sending little; a blend or depth-stencil state
// equal to the applied one not sent again whatever its description's padding holds; the depth buffer and a
// depth state; a blend state; a texture sampled with its first row at the top; the pixel stage's position
// counted from the top; a constant buffer reaching a pixel program; an event query answered once the work is
// done; stream output writing what the vertex program wrote (and counted by a stream-output statistics
// query); the swap chain presenting on the window's pbuffer; an occlusion predicate's answer and predication
// skipping the draws its answer names; pipeline statistics counting a draw's vertices, primitives and pixels;
// a program's viewport index choosing one of two viewports; hull and domain programs tessellating a patch.
// Every case runs with the programs in both forms the driver may take.
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "host/d3d11/D3D11ShaderTranslation.h"
#include "support/D3D11HostFixture.h"
#include "support/D3D11TestPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// Side of the square target in pixels. The fixed pixel positions and counts in the cases assume
// it: the staging rows are 32 * 4 = 128 bytes wide, the two viewports meet at column 16, and the
// diagonal of the half-target triangle passes through 32 pixel centres. A change here means
// working out the pixel statistics bounds again.
constexpr uint32_t kSize = 32;

// Eight floats with no padding, 32 bytes in all, so the colour starts at byte 16. The input layout
// in bindVertices names that offset by hand, and the two must change together. The colour slot
// also carries texture coordinates when a texture is sampled.
struct Vertex {
    float position[4];
    float color[4];
};

// Each case runs with the programs given to the driver as GLSL (from spirv-cross) and as SPIR-V.
class D3D11DrawingTest : public D3D11HostFixture, public testing::WithParamInterface<D3D11ProgramForm> {
protected:
    // The base fixture comes first, and the program form is set before the device exists, so that
    // whatever the case creates afterwards falls under the form it is parameterised with. On
    // return a viewport over the whole target and the target itself are bound, with no depth view;
    // cases that need depth bind the target again together with one.
    void SetUp() override {
        D3D11HostFixture::SetUp();
        setD3D11ProgramForm(GetParam());
        createDevice(&device, &context);
        // The same description makes both textures. CopyResource needs source and destination to
        // agree in size, mip count and format, so only the usage, bind flags and CPU access change
        // for the second one.
        D3D11_TEXTURE2D_DESC desc{kSize,
                                  kSize,
                                  1,
                                  1,
                                  DXGI_FORMAT_R8G8B8A8_UNORM,
                                  {1, 0},
                                  D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                  0,
                                  0};
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &target), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &targetView), S_OK);
        desc.Usage = D3D11_USAGE_STAGING;
        // Direct3D allows a staging resource no bind flags, so those of the render target have to
        // go before the second creation.
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        const D3D11_VIEWPORT viewport{0, 0, static_cast<float>(kSize), static_cast<float>(kSize), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->OMSetRenderTargets(1, &targetView, nullptr);
    }

    // Runs after a failed SetUp as well, which is why the device and the fixture's own pointers
    // are tested for null. The checks on refused calls and driver errors come before the releases,
    // while the device can still be asked.
    void TearDown() override {
        // The count must match exactly. A case that provokes a refusal on purpose sets
        // expectedRefusals itself, so a refusal nobody planned fails the case even when its pixels
        // come out right.
        EXPECT_EQ(d3d11RefusedCallTotal(), expectedRefusals);
        if (device != nullptr && device->gl() != nullptr) {
            EXPECT_EQ(device->gl()->takeGlError(), 0u)
                << "the drawing half sent the driver a call it refused";
        }
        // The objects the case made go before the context and the device they came from.
        for (IUnknown* object : held) {
            object->Release();
        }
        // The reverse of the order of use: the view before its texture, and the device last of
        // all.
        for (IUnknown* object : {static_cast<IUnknown*>(staging), static_cast<IUnknown*>(targetView),
                                 static_cast<IUnknown*>(target), static_cast<IUnknown*>(context),
                                 static_cast<IUnknown*>(device)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        // The form is set through a free function and would outlast this fixture, so it is put
        // back to GLSL for whatever test runs next in the process.
        setD3D11ProgramForm(D3D11ProgramForm::Glsl);
        D3D11HostFixture::TearDown();
    }

    // Takes over the reference a creation call handed out, so the caller must not release the
    // object itself. A null from a failed creation passes through without being stored, which
    // keeps the release loop in TearDown free of null checks.
    template <typename T> T* hold(T* object) {
        if (object != nullptr) {
            held.push_back(object);
        }
        return object;
    }

    // The target's pixels as RGBA words (red in the low byte), rows from the top.
    std::vector<uint32_t> readBack() {
        // The target has default usage and cannot be mapped by the CPU, so its pixels go through
        // the staging texture. Whatever the staging texture held from an earlier read is replaced.
        context->CopyResource(staging, target);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // With no flags Map waits for the copy to finish. EXPECT is used because ASSERT cannot
        // return from a function with a result; when the mapping fails pData stays null, the loop
        // is skipped and the caller gets zeroed pixels, whose alpha of 0 matches none of the
        // expected colours.
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint32_t> pixels(kSize * kSize);
        for (uint32_t row = 0; row < kSize && mapped.pData != nullptr; ++row) {
            // Rows are copied one by one because RowPitch may be larger than the 128 bytes of
            // pixels in a row. A single copy of the whole block would then shift every row after
            // the first.
            std::memcpy(&pixels[row * kSize], static_cast<uint8_t*>(mapped.pData) + row * mapped.RowPitch,
                        kSize * 4);
        }
        // A mapped resource may not be the destination of a copy, so the next readBack depends on
        // this.
        context->Unmap(staging, 0);
        return pixels;
    }

    // The bytecode is handed back beside the shader because bindVertices needs it: an input layout
    // is checked against the input signature in the vertex program's bytecode. The shader is
    // already held, so the caller only binds it.
    ID3D11VertexShader* vertexProgram(std::vector<uint8_t>* bytecode) {
        *bytecode = d3d11test::passThroughVertexProgram();
        ID3D11VertexShader* shader = nullptr;
        EXPECT_EQ(device->CreateVertexShader(bytecode->data(), bytecode->size(), nullptr, &shader), S_OK);
        return hold(shader);
    }

    ID3D11PixelShader* pixelProgram(const std::vector<uint8_t>& bytecode) {
        ID3D11PixelShader* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(bytecode.data(), bytecode.size(), nullptr, &shader), S_OK);
        return hold(shader);
    }

    // Binds a vertex buffer of the vertices with the layout of the pass-through program.
    void bindVertices(const std::vector<Vertex>& vertices, const std::vector<uint8_t>& vertexBytecode,
                      UINT bind = 0) {
        // The byte width follows from the vertex count: three vertices make 96 bytes, six make
        // 192. Both the buffer and the layout are held until TearDown, so a case may call this
        // again with other vertices and simply replace what slot 0 had.
        const D3D11_BUFFER_DESC desc{static_cast<UINT>(vertices.size() * sizeof(Vertex)),
                                     D3D11_USAGE_DEFAULT,
                                     D3D11_BIND_VERTEX_BUFFER | bind,
                                     0,
                                     0,
                                     0};
        const D3D11_SUBRESOURCE_DATA data{vertices.data(), 0, 0};
        ID3D11Buffer* buffer = nullptr;
        // This helper returns void, so ASSERT works here, but it leaves only the helper and not
        // the case that called it.
        ASSERT_EQ(device->CreateBuffer(&desc, &data, &buffer), S_OK);
        hold(buffer);
        // The semantic names have to match the inputs the vertex program declares. The offsets 0
        // and 16 are those of position and color in Vertex.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        ID3D11InputLayout* layout = nullptr;
        ASSERT_EQ(
            device->CreateInputLayout(elements, 2, vertexBytecode.data(), vertexBytecode.size(), &layout),
            S_OK);
        hold(layout);
        // The stride is the whole vertex, 32 bytes, so vertex 1 has its position at byte 32 and
        // its colour at byte 48.
        const UINT stride = sizeof(Vertex);
        const UINT offset = 0;
        context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        context->IASetInputLayout(layout);
    }

    void clear(const float color[4]) { context->ClearRenderTargetView(targetView, color); }
    // Polls the query until it answers; its data into `data`. The driver's threads finish the work in their
    // own time, which on a loaded machine can be long: the polls yield between them and only a minute
    // without an answer ends the wait (a hang, not a slow machine).
    HRESULT waitForData(ID3D11Asynchronous* query, void* data, UINT size) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // Asked once before the loop, so an answer that is already there costs no yield. S_FALSE
        // means not ready yet; any other result, an error included, ends the wait at once. When
        // the minute runs out S_FALSE is returned, and the caller's comparison with S_OK fails.
        // The flags of 0 let GetData flush pending commands, without which the polling might wait
        // for work not yet sent.
        HRESULT result = context->GetData(query, data, size, 0);
        while (result == S_FALSE && std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
            result = context->GetData(query, data, size, 0);
        }
        return result;
    }
    // The red triangle of the top-left half drawn with the pass-through programs.
    void bindTrianglePrograms(const float color[4]);
    // Draws a 2 x 2 texture over the whole target and checks each quarter shows its texel.
    void drawSampledTexture(bool narrowInput);

    // The pointers start as null so that TearDown can tell which of them SetUp got as far as
    // creating.
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11Texture2D* target = nullptr;
    ID3D11RenderTargetView* targetView = nullptr;
    ID3D11Texture2D* staging = nullptr;
    // Objects that live until TearDown, in order of creation; hold adds to it. Objects a case must
    // drop earlier are released by hand and must not be in here.
    std::vector<IUnknown*> held;
    // How many calls the case expects the host layer to refuse. TearDown compares it with the
    // total, so the case sets the final number and not a step.
    uint64_t expectedRefusals = 0;
};

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // The shifts bind tighter than the ors, so no parentheses are needed. Opaque blue, rgba(0, 0,
    // 255, 255), gives 0xFFFF0000. Each component must fit in 8 bits, as nothing masks it and a
    // larger one would spill into its neighbour.
    return r | g << 8 | b << 16 | a << 24;
}

// The triangle covering the top-left half of the target: (-1, 1), (1, 1), (-1, -1), clockwise as seen.
std::vector<Vertex> topLeftTriangle(const float color[4]) {
    std::vector<Vertex> vertices;
    // The order of the corners matters: the default rasterizer state culls back faces and takes
    // clockwise triangles as front ones. Swapping two corners would make the triangle vanish.
    const float corners[3][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (const auto& corner : corners) {
        // The depth of 0.5 lies inside the clip range 0 to 1, and with w at 1 the positions are
        // already normalised coordinates. All three corners share one colour, so interpolation
        // leaves it unchanged and exact values can be compared.
        vertices.push_back(
            Vertex{{corner[0], corner[1], 0.5f, 1.0f}, {color[0], color[1], color[2], color[3]}});
    }
    return vertices;
}

TEST_P(D3D11DrawingTest, AClearFillsTheWholeTarget) {
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    clear(blue);
    const std::vector<uint32_t> pixels = readBack();
    for (uint32_t pixel : pixels) {
        // ASSERT stops at the first wrong pixel, where EXPECT could report the same failure 1024
        // times.
        ASSERT_EQ(pixel, rgba(0, 0, 255, 255));
    }
}

TEST_P(D3D11DrawingTest, ATriangleLandsWhereDirect3DPutsItAndTheRestKeepsTheClear) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    bindVertices(topLeftTriangle(red), vertexBytecode);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The clear comes before the draw so that pixels outside the triangle have a known colour to
    // be compared with.
    clear(black);
    context->Draw(3, 0);
    const std::vector<uint32_t> pixels = readBack();
    // Above the diagonal from the bottom-left to the top-right corner: drawn; below it: the clear.
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            // A pixel's centre is half a pixel in from its corner, so it lies above the diagonal
            // when (x + 0.5) + (y + 0.5) is less than 32. Pixel (30, 0) gives 31 and is drawn. At
            // x + y = 31 the centre is exactly on the edge and the fill rule decides; those pixels
            // and the line at x + y = 32 are left unchecked.
            if (x + y + 1 < kSize) {
                EXPECT_EQ(pixels[y * kSize + x], rgba(255, 0, 0, 255)) << x << ", " << y;
            } else if (x + y > kSize) {
                EXPECT_EQ(pixels[y * kSize + x], rgba(0, 0, 0, 255)) << x << ", " << y;
            }
        }
    }
    // One Draw of three vertices must give a total of 3, so neither the clear nor the copy for the
    // read may count as drawing.
    EXPECT_EQ(d3d11DrawnVertexCount(), 3u);
}

TEST_P(D3D11DrawingTest, AConstantBufferReachesThePixelProgram) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::constantPixelProgram());
    // The vertices are transparent black, so the colour found later cannot have come from them and
    // must come from the constant buffer.
    const float unused[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bindVertices(topLeftTriangle(unused), vertexBytecode);
    // 16 bytes hold one four-component constant. Direct3D wants constant buffer sizes in multiples
    // of 16, so a smaller one would be refused.
    const D3D11_BUFFER_DESC desc{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ID3D11Buffer* constants = nullptr;
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, &constants), S_OK);
    hold(constants);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The buffer was created without data and is filled here, before the draw. The null box means
    // the whole buffer; the pitches have no meaning for a buffer.
    context->UpdateSubresource(constants, 0, nullptr, color, 16, 16);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->PSSetConstantBuffers(0, 1, &constants);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    clear(black);
    context->Draw(3, 0);
    const std::vector<uint32_t> pixels = readBack();
    // Pixel (2, 2) lies well inside the triangle, away from the edges and the fill rule. Many
    // cases below probe the same place.
    const uint32_t drawn = pixels[2 * kSize + 2];
    // 0.25, 0.5 and 0.75 of 255, rounded either way.
    EXPECT_NEAR(static_cast<int>(drawn & 0xFF), 64, 1);
    // 0.5 of 255 is 127.5, which a driver may store as 127 or 128, hence the tolerance of 1. The
    // other two come to 63.75 and 191.25.
    EXPECT_NEAR(static_cast<int>((drawn >> 8) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>((drawn >> 16) & 0xFF), 191, 1);
    // Pixel (30, 30) is far below the diagonal: the constant's colour must not show outside the
    // triangle.
    EXPECT_EQ(pixels[(kSize - 2) * kSize + kSize - 2], rgba(0, 0, 0, 255));
}

// What a repeat of the last draw sends: the draw itself and what every draw binds.
uint64_t repeatDrawCalls(ID3D11DeviceContext* context) {
    // The counter runs on over all driver calls, so the difference is the cost of this one draw.
    // It is a fair measure of a repeat only if the caller has already drawn once with the current
    // bindings; otherwise the first sending of changed state is counted in.
    const uint64_t before = d3d11GlCallCount();
    context->Draw(3, 0);
    return d3d11GlCallCount() - before;
}

TEST_P(D3D11DrawingTest, AStateEqualToTheAppliedOneIsNotSentAgainWhateverItsDescriptionsPaddingHolds) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    bindVertices(topLeftTriangle(red), vertexBytecode);
    const D3D11_TEXTURE2D_DESC depthDesc{kSize,
                                         kSize,
                                         1,
                                         1,
                                         DXGI_FORMAT_D24_UNORM_S8_UINT,
                                         {1, 0},
                                         D3D11_USAGE_DEFAULT,
                                         D3D11_BIND_DEPTH_STENCIL,
                                         0,
                                         0};
    ID3D11Texture2D* depth = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&depthDesc, nullptr, &depth), S_OK);
    hold(depth);
    ID3D11DepthStencilView* depthView = nullptr;
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &depthView), S_OK);
    hold(depthView);
    // With a depth-stencil view bound the depth-stencil state has a buffer to act on, so both
    // kinds of state compared below belong to the draw.
    context->OMSetRenderTargets(1, &targetView, depthView);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    // With the default states: a first draw sends them, a repeat sends only what every draw sends.
    context->Draw(3, 0);
    // The baseline is measured and not written as a number, so the case holds however many calls
    // an ordinary draw takes. The unmeasured draw before it has already sent the default states.
    const uint64_t repeat = repeatDrawCalls(context);
    // The default blend and depth-stencil states again, made from descriptions whose padding bytes are not
    // zero: the states are the same, so the draw sends no more than the repeat did.
    ID3D11Device1* device1 = nullptr;
    // The newer blend description, with its logic operations, is accepted only by the
    // ID3D11Device1 interface. The query adds a reference, so the interface is held like any
    // created object.
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Device1, reinterpret_cast<void**>(&device1)), S_OK);
    hold(device1);
    D3D11_BLEND_DESC1 blendDesc;
    // Fills the padding as well as the fields: the one-byte write mask at the end of each target's
    // entry is followed by three unused bytes. Every named field must then be assigned below,
    // since one left at 0xA5A5A5A5 would make a state that really differs.
    std::memset(&blendDesc, 0xA5, sizeof(blendDesc));
    blendDesc.AlphaToCoverageEnable = 0;
    blendDesc.IndependentBlendEnable = 0;
    // Every entry is filled in, although with independent blending off Direct3D uses only the
    // first.
    for (D3D11_RENDER_TARGET_BLEND_DESC1& target : blendDesc.RenderTarget) {
        target.BlendEnable = 0;
        target.LogicOpEnable = 0;
        target.SrcBlend = D3D11_BLEND_ONE;
        target.DestBlend = D3D11_BLEND_ZERO;
        target.BlendOp = D3D11_BLEND_OP_ADD;
        target.SrcBlendAlpha = D3D11_BLEND_ONE;
        target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.LogicOp = D3D11_LOGIC_OP_NOOP;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    ID3D11BlendState1* blend = nullptr;
    ASSERT_EQ(device1->CreateBlendState1(&blendDesc, &blend), S_OK);
    hold(blend);
    // A null blend factor stands for ones and the sample mask has every bit set. These are the
    // defaults too, so nothing about the blending differs from the baseline draw.
    context->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
    EXPECT_EQ(repeatDrawCalls(context), repeat) << "an unchanged blend state";
    D3D11_DEPTH_STENCIL_DESC depthStencilDesc;
    // The padding here lies in the middle: the two one-byte stencil masks are followed by two
    // unused bytes before the front face's operations. A comparison of raw bytes would see a
    // difference there.
    std::memset(&depthStencilDesc, 0xA5, sizeof(depthStencilDesc));
    depthStencilDesc.DepthEnable = 1;
    depthStencilDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    depthStencilDesc.DepthFunc = D3D11_COMPARISON_LESS;
    depthStencilDesc.StencilEnable = 0;
    depthStencilDesc.StencilReadMask = 0xFF;
    depthStencilDesc.StencilWriteMask = 0xFF;
    for (D3D11_DEPTH_STENCILOP_DESC* face : {&depthStencilDesc.FrontFace, &depthStencilDesc.BackFace}) {
        *face = D3D11_DEPTH_STENCILOP_DESC{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                           D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    }
    ID3D11DepthStencilState* depthStencil = nullptr;
    ASSERT_EQ(device->CreateDepthStencilState(&depthStencilDesc, &depthStencil), S_OK);
    hold(depthStencil);
    // The stencil reference is passed as 0, its default, because another value would be a real
    // change and could add calls.
    context->OMSetDepthStencilState(depthStencil, 0);
    EXPECT_EQ(repeatDrawCalls(context), repeat) << "an unchanged depth-stencil state";
}

TEST_P(D3D11DrawingTest, EachDrawSeesTheBindingsThatChangedAndARepeatSendsLittle) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* constantPixel = pixelProgram(d3d11test::constantPixelProgram());
    ID3D11PixelShader* colorPixel = pixelProgram(d3d11test::colorPixelProgram());
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Three colours tell the sources apart: red comes from the first constant buffer, green from
    // the second and blue from the vertices. A stale binding shows up as the colour of the step
    // before.
    bindVertices(topLeftTriangle(blue), vertexBytecode);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(constantPixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const D3D11_BUFFER_DESC desc{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const D3D11_SUBRESOURCE_DATA redData{red, 16, 16};
    ID3D11Buffer* first = nullptr;
    // Not given to hold, since the case releases it itself halfway through; holding it as well
    // would release it twice.
    ASSERT_EQ(device->CreateBuffer(&desc, &redData, &first), S_OK);
    context->PSSetConstantBuffers(0, 1, &first);
    context->Draw(3, 0);
    // Reading back between the draws also puts a copy between them, so the next draw has to be
    // right after other work has gone to the driver.
    EXPECT_EQ(readBack()[2 * kSize + 2], rgba(255, 0, 0, 255));
    // The buffer goes and another takes its place (the driver may give it the same name).
    first->Release();
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const D3D11_SUBRESOURCE_DATA greenData{green, 16, 16};
    ID3D11Buffer* second = nullptr;
    ASSERT_EQ(device->CreateBuffer(&desc, &greenData, &second), S_OK);
    hold(second);
    // The slot, size and usage are the same as before and only the buffer object differs. If the
    // layer took the binding for unchanged, the draw below would not show green.
    context->PSSetConstantBuffers(0, 1, &second);
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[2 * kSize + 2], rgba(0, 255, 0, 255));
    // Another program reads the vertices' colour.
    context->PSSetShader(colorPixel, nullptr, 0);
    // Only the pixel program has changed since the last draw. The constant buffer stays bound but
    // is not what this program shows, so blue proves that the switch took effect.
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[2 * kSize + 2], rgba(0, 0, 255, 255));
    // The same draw again sends only the draw itself and what every draw binds.
    EXPECT_LE(repeatDrawCalls(context), 8u);
}

// The top-left triangle at a depth, in a colour.
std::vector<Vertex> topLeftTriangleAt(float depth, const float color[4]) {
    std::vector<Vertex> vertices = topLeftTriangle(color);
    for (Vertex& vertex : vertices) {
        // Replaces the 0.5 that topLeftTriangle writes. As w is 1 and the viewport's depth range
        // is 0 to 1, this value is the one that reaches the depth buffer.
        vertex.position[2] = depth;
    }
    return vertices;
}

TEST_P(D3D11DrawingTest, TheDepthBufferKeepsTheNearerTriangle) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    const D3D11_TEXTURE2D_DESC depthDesc{kSize,
                                         kSize,
                                         1,
                                         1,
                                         DXGI_FORMAT_D24_UNORM_S8_UINT,
                                         {1, 0},
                                         D3D11_USAGE_DEFAULT,
                                         D3D11_BIND_DEPTH_STENCIL,
                                         0,
                                         0};
    ID3D11Texture2D* depth = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&depthDesc, nullptr, &depth), S_OK);
    hold(depth);
    ID3D11DepthStencilView* depthView = nullptr;
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &depthView), S_OK);
    hold(depthView);
    context->OMSetRenderTargets(1, &targetView, depthView);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    clear(black);
    // The depth starts at 1, the farthest value, so the first triangle passes the less test: 0.25
    // is less than 1. Without this clear the result would depend on what the new texture held.
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The default depth state: less, written. The farther blue triangle after the nearer red one is hidden.
    bindVertices(topLeftTriangleAt(0.25f, red), vertexBytecode);
    context->Draw(3, 0);
    // The depth buffer now holds 0.25 under the triangle, and 0.75 is not less than that, so the
    // blue pixels are dropped. Without a working depth test the later draw would win and the pixel
    // would be blue.
    bindVertices(topLeftTriangleAt(0.75f, blue), vertexBytecode);
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[2 * kSize + 2], rgba(255, 0, 0, 255));
    // A depth state that always passes lets it through; a cleared depth of 0 then hides even that.
    D3D11_DEPTH_STENCIL_DESC always{};
    // The stencil test stays off through the value initialisation, so the zeroed stencil
    // operations are not used.
    always.DepthEnable = 1;
    always.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    always.DepthFunc = D3D11_COMPARISON_ALWAYS;
    ID3D11DepthStencilState* state = nullptr;
    ASSERT_EQ(device->CreateDepthStencilState(&always, &state), S_OK);
    hold(state);
    context->OMSetDepthStencilState(state, 0);
    // The blue triangle at 0.75 is still bound from the hidden draw and needs no new vertices. It
    // passes now although 0.25 is nearer.
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[2 * kSize + 2], rgba(0, 0, 255, 255));
    // A null state brings back the default less test, which the last step needs.
    context->OMSetDepthStencilState(nullptr, 0);
    // Only the depth is cleared, to the nearest value. The red triangle at 0.1 would be in front
    // of everything drawn so far, but 0.1 is not less than 0, so the blue pixel stays.
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 0.0f, 0);
    bindVertices(topLeftTriangleAt(0.1f, red), vertexBytecode);
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[2 * kSize + 2], rgba(0, 0, 255, 255));
}

TEST_P(D3D11DrawingTest, ABlendStateMixesWithTheTarget) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    const float halfRed[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    bindVertices(topLeftTriangle(halfRed), vertexBytecode);
    D3D11_BLEND_DESC desc{};
    // Colour is source times its alpha plus target times the rest: half of red plus half of blue,
    // about 128 in each channel. The alpha factors one and zero would store the source's alpha of
    // 0.5, but the write mask leaves alpha out, so the clear's 255 must survive.
    desc.RenderTarget[0] = D3D11_RENDER_TARGET_BLEND_DESC{
        1,
        D3D11_BLEND_SRC_ALPHA,
        D3D11_BLEND_INV_SRC_ALPHA,
        D3D11_BLEND_OP_ADD,
        D3D11_BLEND_ONE,
        D3D11_BLEND_ZERO,
        D3D11_BLEND_OP_ADD,
        D3D11_COLOR_WRITE_ENABLE_RED | D3D11_COLOR_WRITE_ENABLE_GREEN | D3D11_COLOR_WRITE_ENABLE_BLUE};
    ID3D11BlendState* blend = nullptr;
    ASSERT_EQ(device->CreateBlendState(&desc, &blend), S_OK);
    hold(blend);
    // An equal description gives the same object.
    ID3D11BlendState* again = nullptr;
    // The second creation hands out a reference of its own to the shared object. It is released
    // straight away, while the first one stays with hold.
    ASSERT_EQ(device->CreateBlendState(&desc, &again), S_OK);
    EXPECT_EQ(again, blend);
    again->Release();
    context->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The blend state is already bound here, with alpha masked out. A Direct3D clear takes no
    // notice of the write mask, so its alpha of 1 must still land; the check on the top byte at
    // the end relies on it.
    clear(blue);
    context->Draw(3, 0);
    // Half red over blue; the alpha is not written (the mask leaves it).
    const uint32_t mixed = readBack()[2 * kSize + 2];
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 1);
    EXPECT_EQ((mixed >> 8) & 0xFF, 0u);
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(mixed >> 24, 255u);
}

TEST_P(D3D11DrawingTest, AMultisampledTargetResolvesIntoASingleSampledOne) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    const D3D11_TEXTURE2D_DESC desc{
        kSize, kSize, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {4, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET,
        0,     0};
    UINT levels = 0;
    ASSERT_EQ(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &levels), S_OK);
    // One quality level means that 0 is the only valid quality, which is the value the description
    // asks for beside its 4 samples.
    ASSERT_EQ(levels, 1u);
    ID3D11Texture2D* multisampled = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &multisampled), S_OK);
    hold(multisampled);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(multisampled, nullptr, &view), S_OK);
    hold(view);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bindVertices(topLeftTriangle(blue), vertexBytecode);
    // Takes the place of the fixture's target, which gets its pixels from the resolve and is not
    // drawn to in this case.
    context->OMSetRenderTargets(1, &view, nullptr);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Clears through the view directly, because the clear helper works on the fixture's
    // single-sampled target.
    context->ClearRenderTargetView(view, red);
    context->Draw(3, 0);
    // Averages the four samples of each pixel into one. The two textures have the same size and
    // format, and the result lands in the texture that readBack copies.
    context->ResolveSubresource(target, 0, multisampled, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    const std::vector<uint32_t> pixels = readBack();
    EXPECT_EQ(pixels[2 * kSize + 2], rgba(0, 0, 255, 255));
    EXPECT_EQ(pixels[(kSize - 3) * kSize + kSize - 3], rgba(255, 0, 0, 255));
    // On the diagonal the samples mix: some of each colour.
    const uint32_t edge = pixels[(kSize / 2) * kSize + kSize / 2 - 1];
    EXPECT_GT(edge & 0xFF, 0u);
    EXPECT_GT((edge >> 16) & 0xFF, 0u);
}

TEST_P(D3D11DrawingTest, AComputeProgramWritesIntoARawBuffer) {
    const std::vector<uint8_t> bytecode = d3d11test::storingComputeProgram();
    ID3D11ComputeShader* compute = nullptr;
    ASSERT_EQ(device->CreateComputeShader(bytecode.data(), bytecode.size(), nullptr, &compute), S_OK);
    hold(compute);
    // Direct3D allows a raw view only on a buffer created with the raw-views flag, so the flag
    // here and the one in the view description belong together.
    const D3D11_BUFFER_DESC desc{16,
                                 D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE,
                                 0,
                                 D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS,
                                 0};
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, &buffer), S_OK);
    hold(buffer);
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
    // Raw views must use this typeless 32-bit format. Their elements are 4-byte words, so first
    // element 0 and a count of 4 cover the whole 16 bytes.
    viewDesc.Format = DXGI_FORMAT_R32_TYPELESS;
    viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    viewDesc.Buffer = D3D11_BUFFER_UAV{0, 4, D3D11_BUFFER_UAV_FLAG_RAW};
    ID3D11UnorderedAccessView* view = nullptr;
    ASSERT_EQ(device->CreateUnorderedAccessView(buffer, &viewDesc, &view), S_OK);
    hold(view);
    context->CSSetShader(compute, nullptr, 0);
    context->CSSetUnorderedAccessViews(0, 1, &view, nullptr);
    context->Dispatch(1, 1, 1);
    // A default buffer cannot be read by the CPU. The staging one has the same 16 bytes because
    // CopyResource copies whole resources and wants equal sizes.
    const D3D11_BUFFER_DESC readDesc{16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* readable = nullptr;
    ASSERT_EQ(device->CreateBuffer(&readDesc, nullptr, &readable), S_OK);
    hold(readable);
    context->CopyResource(readable, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(readable, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(mapped.pData)[0], 42u);
    context->Unmap(readable, 0);
}

TEST_P(D3D11DrawingTest, ATextureIsSampledWithItsFirstRowAtTheTop) {
    // The pixel program reads two of the four components the vertex program writes: the stages still link.
    for (const bool narrowInput : {false, true}) {
        SCOPED_TRACE(narrowInput ? "narrow input" : "whole input");
        drawSampledTexture(narrowInput);
    }
}

// Makes its own programs, buffer, texture and sampler on every call, all held until TearDown, so
// the two runs share no objects beyond the fixture's. There is no clear because the two triangles
// cover every pixel of the target.
void D3D11DrawingTest::drawSampledTexture(bool narrowInput) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::texturePixelProgram(narrowInput));
    // The whole target, its coordinates running from (0, 0) at the top left to (1, 1).
    const float corners[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0},  {-1, -1, 0, 1},
                                 {1, 1, 1, 0},  {1, -1, 1, 1}, {-1, -1, 0, 1}};
    std::vector<Vertex> vertices;
    for (const auto& c : corners) {
        // The texture coordinates travel in the first two components of the colour. The other two
        // are filled in but are no part of the coordinates, which is what lets the narrow program
        // leave them out.
        vertices.push_back(Vertex{{c[0], c[1], 0.5f, 1.0f}, {c[2], c[3], 0.0f, 1.0f}});
    }
    bindVertices(vertices, vertexBytecode);
    // Four texels, the first row first: red, green / blue, white.
    const uint32_t texels[4] = {rgba(255, 0, 0, 255), rgba(0, 255, 0, 255), rgba(0, 0, 255, 255),
                                rgba(255, 255, 255, 255)};
    const D3D11_TEXTURE2D_DESC desc{
        2, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_IMMUTABLE, D3D11_BIND_SHADER_RESOURCE,
        0, 0};
    // A row of two texels is 2 * 4 = 8 bytes and the whole picture 16. Immutable textures must get
    // their data at creation, as nothing can write to them later.
    const D3D11_SUBRESOURCE_DATA data{texels, 8, 16};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
    hold(texture);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    hold(view);
    // Point filtering keeps the texels from mixing, so a quarter of the target shows one exact
    // colour and the checks need no tolerance.
    const D3D11_SAMPLER_DESC samplerDesc{D3D11_FILTER_MIN_MAG_MIP_POINT,
                                         D3D11_TEXTURE_ADDRESS_CLAMP,
                                         D3D11_TEXTURE_ADDRESS_CLAMP,
                                         D3D11_TEXTURE_ADDRESS_CLAMP,
                                         0.0f,
                                         1,
                                         D3D11_COMPARISON_NEVER,
                                         {0, 0, 0, 0},
                                         0.0f,
                                         D3D11_FLOAT32_MAX};
    ID3D11SamplerState* sampler = nullptr;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, &sampler), S_OK);
    hold(sampler);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->PSSetShaderResources(0, 1, &view);
    context->PSSetSamplers(0, 1, &sampler);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(6, 0);
    const std::vector<uint32_t> pixels = readBack();
    // Pixel (4, 4) has the coordinate 4.5 / 32, about 0.14, in both directions and falls in the
    // first texel. Pixel (27, 4) has 27.5 / 32, about 0.86, across and falls in the second. A
    // picture upside down would show blue and white in the upper rows.
    EXPECT_EQ(pixels[4 * kSize + 4], texels[0]);
    EXPECT_EQ(pixels[4 * kSize + kSize - 5], texels[1]);
    EXPECT_EQ(pixels[(kSize - 5) * kSize + 4], texels[2]);
    EXPECT_EQ(pixels[(kSize - 5) * kSize + kSize - 5], texels[3]);
}

TEST_P(D3D11DrawingTest, ThePixelStagesPositionCountsRowsFromTheTop) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::positionPixelProgram());
    // Two clockwise triangles that together cover the whole target, so every probed pixel is
    // written and no clear is needed.
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
    std::vector<Vertex> vertices;
    for (const auto& c : corners) {
        vertices.push_back(Vertex{{c[0], c[1], 0.5f, 1.0f}, {0, 0, 0, 0}});
    }
    bindVertices(vertices, vertexBytecode);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(6, 0);
    const std::vector<uint32_t> pixels = readBack();
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5): red and green are (x + 0.5) / 32 and (y + 0.5) / 32.
    for (uint32_t y : {0u, 7u, kSize - 1}) {
        // The columns check the horizontal direction: x = 0 gives 0.5 / 32 * 255, about 4, and x =
        // 20 gives about 163.
        for (uint32_t x : {0u, 20u}) {
            const uint32_t value = pixels[y * kSize + x];
            EXPECT_NEAR(static_cast<double>(value & 0xFF), (x + 0.5) / kSize * 255.0, 1.0) << x << ", " << y;
            // Row 7 tells the direction apart: counted from the top, 7.5 / 32 * 255 is about 60,
            // while counted from the bottom the same row would give 24.5 / 32 * 255, about 195.
            // The half pixel matters as well, since it is worth about 4 steps, more than the
            // tolerance.
            EXPECT_NEAR(static_cast<double>((value >> 8) & 0xFF), (y + 0.5) / kSize * 255.0, 1.0)
                << x << ", " << y;
        }
    }
}

TEST_P(D3D11DrawingTest, AnEventQueryIsAnsweredOnceTheWorkBeforeItIsDone) {
    const D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    ASSERT_EQ(device->CreateQuery(&desc, &query), S_OK);
    hold(query);
    // Not yet issued: a broken rule.
    BOOL done = 0;
    // No End has been called on the query yet, so there is nothing to wait for. The call must
    // report an error and not S_FALSE, which would have a caller poll for an answer that is not
    // coming.
    EXPECT_EQ(context->GetData(query, &done, sizeof(done), 0), E_INVALIDARG);
    expectedRefusals = 1;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    clear(green);
    // An event query has no Begin: End alone marks the point in the command stream whose
    // completion is asked for.
    context->End(query);
    EXPECT_EQ(waitForData(query, &done, sizeof(done)), S_OK);
    EXPECT_EQ(done, 1);
    // An answered query must leave the device's list of pending ones.
    EXPECT_EQ(device->pendingEventQueryCount(), 0u);
}

TEST_P(D3D11DrawingTest, StreamOutputWritesWhatTheVertexProgramWrote) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    // Stream 0, all four components of COLOR from the first one on, into output slot 0. The
    // position is not captured, so a vertex takes 16 bytes, which is the stride.
    const D3D11_SO_DECLARATION_ENTRY declaration[] = {{0, "COLOR", 0, 0, 4, 0}};
    const UINT stride = 16;
    ID3D11GeometryShader* streaming = nullptr;
    // Direct3D accepts a vertex program's bytecode here: the object then runs no geometry program
    // and only describes what to capture from the vertex stage. No stream is rasterized, so the
    // draws write no pixels.
    ASSERT_EQ(device->CreateGeometryShaderWithStreamOutput(
                  vertexBytecode.data(), vertexBytecode.size(), declaration, 1, &stride, 1,
                  D3D11_SO_NO_RASTERIZED_STREAM, nullptr, &streaming),
              S_OK);
    hold(streaming);
    std::vector<Vertex> vertices;
    for (int i = 0; i < 3; ++i) {
        const float f = static_cast<float>(i);
        // Twelve different values, so a swapped vertex or component would be noticed: vertex 1
        // holds 1.5, 10, -1 and 101. Floats represent all of them exactly, which allows comparing
        // for equality.
        vertices.push_back(Vertex{{0.0f, 0.0f, 0.0f, 1.0f}, {f + 0.5f, 10.0f * f, -f, 100.0f + f}});
    }
    bindVertices(vertices, vertexBytecode);
    const D3D11_BUFFER_DESC outputDesc{3 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_STREAM_OUTPUT, 0, 0, 0};
    ID3D11Buffer* output = nullptr;
    ASSERT_EQ(device->CreateBuffer(&outputDesc, nullptr, &output), S_OK);
    hold(output);
    const D3D11_BUFFER_DESC readDesc{3 * 16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* readable = nullptr;
    ASSERT_EQ(device->CreateBuffer(&readDesc, nullptr, &readable), S_OK);
    hold(readable);
    const UINT offset = 0;
    context->SOSetTargets(1, &output, &offset);
    context->VSSetShader(vertex, nullptr, 0);
    context->GSSetShader(streaming, nullptr, 0);
    context->PSSetShader(nullptr, nullptr, 0);
    // As points, three vertices make three primitives, which is what the statistics count. As a
    // triangle list they would make one.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    const D3D11_QUERY_DESC statisticsDesc{D3D11_QUERY_SO_STATISTICS, 0};
    ID3D11Query* statistics = nullptr;
    ASSERT_EQ(device->CreateQuery(&statisticsDesc, &statistics), S_OK);
    hold(statistics);
    context->Begin(statistics);
    context->Draw(3, 0);
    context->End(statistics);
    // The two counts start at 99, so the expected 3 can only come from the query's answer.
    D3D11_QUERY_DATA_SO_STATISTICS streamed{99, 99};
    ASSERT_EQ(waitForData(statistics, &streamed, sizeof(streamed)), S_OK);
    EXPECT_EQ(streamed.NumPrimitivesWritten, 3u);
    EXPECT_EQ(streamed.PrimitivesStorageNeeded, 3u);
    // Into a buffer with room for two of the three: two written, three needed.
    const D3D11_BUFFER_DESC smallDesc{2 * 16, D3D11_USAGE_DEFAULT, D3D11_BIND_STREAM_OUTPUT, 0, 0, 0};
    ID3D11Buffer* small = nullptr;
    ASSERT_EQ(device->CreateBuffer(&smallDesc, nullptr, &small), S_OK);
    hold(small);
    // 32 bytes take two captured points of 16 bytes. The third does not fit and is not written,
    // but it still counts as storage needed.
    context->SOSetTargets(1, &small, &offset);
    // The same query object is used again. Begin starts a new count, so the numbers of the first
    // draw must not be added in.
    context->Begin(statistics);
    context->Draw(3, 0);
    context->End(statistics);
    ASSERT_EQ(waitForData(statistics, &streamed, sizeof(streamed)), S_OK);
    EXPECT_EQ(streamed.NumPrimitivesWritten, 2u);
    EXPECT_EQ(streamed.PrimitivesStorageNeeded, 3u);
    // Takes the small buffer off the slot. Binding writes nothing by itself, so the large buffer
    // still holds the three vertices of the first draw when it is copied.
    context->SOSetTargets(1, &output, &offset);
    context->CopyResource(readable, output);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_EQ(context->Map(readable, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    const float* written = static_cast<const float*>(mapped.pData);
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 4; ++c) {
            // Four floats for each vertex, packed without gaps: component 2 of vertex 1 is float
            // 6.
            EXPECT_EQ(written[i * 4 + c], vertices[i].color[c]) << i << ", " << c;
        }
    }
    context->Unmap(readable, 0);
}

// Leaves the context ready for Draw(3, 0). It does not touch the render target, the viewport or
// the predication, and it does not clear.
void D3D11DrawingTest::bindTrianglePrograms(const float color[4]) {
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    bindVertices(topLeftTriangle(color), vertexBytecode);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
}

TEST_P(D3D11DrawingTest, AnOcclusionPredicateAnswersAndPredicationSkipsTheDrawsItsAnswerNames) {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    bindTrianglePrograms(red);
    const D3D11_QUERY_DESC desc{D3D11_QUERY_OCCLUSION_PREDICATE, 0};
    ID3D11Predicate* drawn = nullptr;
    ID3D11Predicate* empty = nullptr;
    ASSERT_EQ(device->CreatePredicate(&desc, &drawn), S_OK);
    ASSERT_EQ(device->CreatePredicate(&desc, &empty), S_OK);
    hold(drawn);
    hold(empty);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    clear(black);
    context->Begin(drawn);
    context->Draw(3, 0);
    context->End(drawn);
    // Nothing is drawn between Begin and End, so no sample passes and the answer must be false.
    context->Begin(empty);
    context->End(empty);
    // A value that is neither 0 nor 1 shows that the answer was really written.
    BOOL answer = 0x55;
    ASSERT_EQ(waitForData(drawn, &answer, sizeof(answer)), S_OK);
    EXPECT_EQ(answer, 1);
    answer = 0x55;
    ASSERT_EQ(waitForData(empty, &answer, sizeof(answer)), S_OK);
    EXPECT_EQ(answer, 0);
    // Each case: the predicate, the value that skips, and whether the draw shows.
    struct Case {
        ID3D11Predicate* predicate;
        BOOL value;
        bool shows;
    };
    // A draw is skipped when the predicate's answer equals the given value. The empty one answers
    // 0, so value 0 skips and value 1 draws; the drawn one answers 1, so it is the other way
    // round. With no predicate the value has no effect.
    const Case cases[] = {
        {empty, 0, false}, {drawn, 0, true}, {drawn, 1, false}, {empty, 1, true}, {nullptr, 0, true}};
    for (const Case& c : cases) {
        // Direct3D applies predication to clears and copies as well as to draws. It is turned off
        // here so that the clear happens and again before readBack so that the copy does;
        // otherwise a skipped case would show old pixels.
        context->SetPredication(nullptr, 0);
        clear(black);
        context->SetPredication(c.predicate, c.value);
        context->Draw(3, 0);
        context->SetPredication(nullptr, 0);
        EXPECT_EQ(readBack()[0], c.shows ? rgba(255, 0, 0, 255) : rgba(0, 0, 0, 255))
            << (c.predicate == drawn   ? "drawn"
                : c.predicate == empty ? "empty"
                                       : "none")
            << " " << c.value;
    }
    context->SetPredication(drawn, 1);
    ID3D11Predicate* set = nullptr;
    BOOL value = 0;
    // GetPredication adds a reference to the object it returns, which is why it is released below
    // although it is the same object the fixture holds.
    context->GetPredication(&set, &value);
    EXPECT_EQ(set, drawn);
    EXPECT_EQ(value, 1);
    set->Release();
    context->SetPredication(nullptr, 0);
    // Only an occlusion predicate predicates.
    const D3D11_QUERY_DESC occlusion{D3D11_QUERY_OCCLUSION, 0};
    ID3D11Predicate* notPredicate = nullptr;
    // The refusal must leave the output pointer null and adds one to the refused calls, which the
    // last line accounts for.
    EXPECT_EQ(device->CreatePredicate(&occlusion, &notPredicate), E_INVALIDARG);
    EXPECT_EQ(notPredicate, nullptr);
    expectedRefusals = 1;
}

TEST_P(D3D11DrawingTest, PipelineStatisticsCountADrawsVerticesPrimitivesAndPixels) {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    bindTrianglePrograms(red);
    const D3D11_QUERY_DESC desc{D3D11_QUERY_PIPELINE_STATISTICS, 0};
    ID3D11Query* query = nullptr;
    ASSERT_EQ(device->CreateQuery(&desc, &query), S_OK);
    hold(query);
    EXPECT_EQ(query->GetDataSize(), sizeof(D3D11_QUERY_DATA_PIPELINE_STATISTICS));
    context->Begin(query);
    context->Draw(3, 0);
    context->End(query);
    D3D11_QUERY_DATA_PIPELINE_STATISTICS counted{};
    // Fills every count with a value that is not zero, so the zeros expected of the unused stages
    // prove that the query wrote them.
    std::memset(&counted, 0xCD, sizeof(counted));
    ASSERT_EQ(waitForData(query, &counted, sizeof(counted)), S_OK);
    EXPECT_EQ(counted.IAVertices, 3u);
    EXPECT_EQ(counted.IAPrimitives, 1u);
    EXPECT_EQ(counted.VSInvocations, 3u);
    // The triangle lies wholly inside the clip volume, so the clipper gets one primitive and
    // passes one on without splitting it.
    EXPECT_EQ(counted.CInvocations, 1u);
    EXPECT_EQ(counted.CPrimitives, 1u);
    // The half above the diagonal: the 496 pixels whose centres lie inside, and the 32 on the diagonal
    // edge as the fill rule takes them.
    EXPECT_GE(counted.PSInvocations, 496u);
    // The rows hold 31, 30 and so on down to 1 pixel above the diagonal, 496 together. With all 32
    // pixels on the edge the number is 528, so any treatment of the edge fits the range.
    EXPECT_LE(counted.PSInvocations, 528u);
    // Nothing is bound to these stages and nothing is dispatched, so their counts must be zero.
    EXPECT_EQ(counted.GSInvocations, 0u);
    EXPECT_EQ(counted.HSInvocations, 0u);
    EXPECT_EQ(counted.DSInvocations, 0u);
    EXPECT_EQ(counted.CSInvocations, 0u);
}

TEST_P(D3D11DrawingTest, AProgramsViewportIndexPicksOneOfTheViewportsSet) {
    // Two viewports: the left half and the right half of the target.
    const D3D11_VIEWPORT halves[2] = {{0, 0, kSize / 2.0f, static_cast<float>(kSize), 0, 1},
                                      {kSize / 2.0f, 0, kSize / 2.0f, static_cast<float>(kSize), 0, 1}};
    // Replaces the single viewport from SetUp. The square spans the full clip space, so it fills
    // whichever viewport it is sent to, and its edges show which one was used.
    context->RSSetViewports(2, halves);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::vector<Vertex> square;
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
    for (const auto& corner : corners) {
        square.push_back(Vertex{{corner[0], corner[1], 0.5f, 1.0f}, {red[0], red[1], red[2], red[3]}});
    }
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    context->PSSetShader(pixel, nullptr, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Index 1 is the telling case, because a program whose index was ignored would draw into
    // viewport 0 and still pass the other one.
    for (uint32_t chosen : {1u, 0u}) {
        const std::vector<uint8_t> bytecode = d3d11test::viewportIndexVertexProgram(chosen);
        ID3D11VertexShader* vertex = nullptr;
        ASSERT_EQ(device->CreateVertexShader(bytecode.data(), bytecode.size(), nullptr, &vertex), S_OK);
        hold(vertex);
        // The vertex program is a new one for each index, so the input layout is made again from
        // its bytecode.
        bindVertices(square, bytecode);
        context->VSSetShader(vertex, nullptr, 0);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        clear(black);
        context->Draw(6, 0);
        const std::vector<uint32_t> pixels = readBack();
        // Every fifth row is enough, as the picture does not change from row to row. The columns
        // are all checked, so the border between 15 and 16 is found exactly.
        for (uint32_t y = 0; y < kSize; y += 5) {
            for (uint32_t x = 0; x < kSize; ++x) {
                // True when the pixel's half and the chosen half agree. Column 20 is in the right
                // half: with viewport 1 chosen it must be red, with viewport 0 it must keep the
                // clear.
                const bool inChosen = (x >= kSize / 2) == (chosen == 1);
                EXPECT_EQ(pixels[y * kSize + x], inChosen ? rgba(255, 0, 0, 255) : rgba(0, 0, 0, 255))
                    << "viewport " << chosen << " at " << x << ", " << y;
            }
        }
    }
}

TEST_P(D3D11DrawingTest, HullAndDomainProgramsTessellateAPatchIntoTheTriangleItSpans) {
    const std::vector<uint8_t> hullBytecode = d3d11test::passThroughHullProgram();
    const std::vector<uint8_t> domainBytecode = d3d11test::blendingDomainProgram();
    ID3D11HullShader* hull = nullptr;
    ID3D11DomainShader* domain = nullptr;
    ASSERT_EQ(device->CreateHullShader(hullBytecode.data(), hullBytecode.size(), nullptr, &hull), S_OK);
    hold(hull);
    ASSERT_EQ(device->CreateDomainShader(domainBytecode.data(), domainBytecode.size(), nullptr, &domain),
              S_OK);
    hold(domain);
    std::vector<uint8_t> vertexBytecode;
    ID3D11VertexShader* vertex = vertexProgram(&vertexBytecode);
    ID3D11PixelShader* pixel = pixelProgram(d3d11test::colorPixelProgram());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    bindVertices(topLeftTriangle(red), vertexBytecode);
    context->VSSetShader(vertex, nullptr, 0);
    context->HSSetShader(hull, nullptr, 0);
    context->DSSetShader(domain, nullptr, 0);
    context->PSSetShader(pixel, nullptr, 0);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    clear(black);
    // A triangle list with tessellation bound is refused and draws nothing.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Hull programs take patches, so this draw is the first of the two refusals counted at the
    // end. The black pixel read next shows that it left no trace, although (0, 0) lies inside the
    // triangle.
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[0], rgba(0, 0, 0, 255));
    // The same three vertices now form one patch of three control points, so neither the buffer
    // nor the programs need binding again.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST);
    context->Draw(3, 0);
    const std::vector<uint32_t> pixels = readBack();
    // With every factor 1 the patch is the triangle of its three points: above the diagonal from the
    // bottom-left to the top-right corner drawn, below it the clear.
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            // The same bounds as for the plain triangle: pixels with x + y of 31 or 32 are near
            // enough to the edge to be left out.
            if (x + y + 1 < kSize) {
                EXPECT_EQ(pixels[y * kSize + x], rgba(255, 0, 0, 255)) << x << ", " << y;
            } else if (x + y > kSize) {
                EXPECT_EQ(pixels[y * kSize + x], rgba(0, 0, 0, 255)) << x << ", " << y;
            }
        }
    }
    // A hull program declaring counter-clockwise triangles: the patch faces away and the default culling
    // drops it.
    const std::vector<uint8_t> turnedBytecode = d3d11test::passThroughHullProgram(4);
    ID3D11HullShader* turned = nullptr;
    ASSERT_EQ(device->CreateHullShader(turnedBytecode.data(), turnedBytecode.size(), nullptr, &turned), S_OK);
    hold(turned);
    // Only the hull program changes, so a missing triangle can be put down to its winding.
    context->HSSetShader(turned, nullptr, 0);
    clear(black);
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[0], rgba(0, 0, 0, 255));
    // Going back to the first hull program brings the triangle back. This shows that the draw
    // before was culled and that no state left behind keeps the patch from drawing.
    context->HSSetShader(hull, nullptr, 0);
    clear(black);
    context->Draw(3, 0);
    EXPECT_EQ(readBack()[0], rgba(255, 0, 0, 255));
    // A hull program without a domain program is refused too.
    context->DSSetShader(nullptr, nullptr, 0);
    // The domain stage is empty while the hull stage is still bound, which makes the second
    // refusal.
    context->Draw(3, 0);
    context->HSSetShader(nullptr, nullptr, 0);
    expectedRefusals = 2;
}

TEST_P(D3D11DrawingTest, TheSwapChainPresentsOnTheWindowsPbuffer) {
    // The usual way from a device to the factory that belongs to it: the DXGI device, its adapter
    // and the adapter's parent. Each step hands out a reference, and they are released by hand at
    // the end because the order of the releases is part of what this case checks.
    IDXGIDevice* dxgiDevice = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice)), S_OK);
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
    IDXGIFactory* factory = nullptr;
    ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Width and height stay zero from the initialisation. CreateSwapChain fills in the real size
    // in this same description, which is why it is read again after the call.
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = 1;
    IDXGISwapChain* swapChain = nullptr;
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    // A zero size takes the window's client size.
    EXPECT_EQ(desc.BufferDesc.Width, kWindowWidth);
    EXPECT_EQ(desc.BufferDesc.Height, kWindowHeight);
    ID3D11Texture2D* buffer = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, &view), S_OK);
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    context->ClearRenderTargetView(view, color);
    // One present that waits for the vertical blank and one that does not; both must succeed and
    // both must be counted.
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    EXPECT_EQ(swapChain->presentCount(), 2u);
    // Held buffers keep the swap chain from resizing.
    view->Release();
    // The view is gone but the buffer is still referenced, so the resize must fail and counts as a
    // refusal. The buffer count of 0 and the unknown format mean that both stay as they are.
    EXPECT_EQ(swapChain->ResizeBuffers(0, 64, 48, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    expectedRefusals = 1;
    buffer->Release();
    // The same call succeeds once the last outside reference is gone, and the present after it
    // shows that the chain still works at its new size.
    EXPECT_EQ(swapChain->ResizeBuffers(0, 64, 48, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    swapChain->Release();
    factory->Release();
    adapter->Release();
    dxgiDevice->Release();
}

// Runs every case of the fixture twice, the one defined below this included, since GoogleTest
// combines cases and instantiations when it registers them. The last argument gives the two runs
// readable suffixes in place of numbers.
INSTANTIATE_TEST_SUITE_P(ProgramForms, D3D11DrawingTest,
                         testing::Values(D3D11ProgramForm::Glsl, D3D11ProgramForm::Spirv),
                         [](const testing::TestParamInfo<D3D11ProgramForm>& info) {
                             return info.param == D3D11ProgramForm::Glsl ? "Glsl" : "Spirv";
                         });

TEST_P(D3D11DrawingTest, ASwapChainForTheWindowTakesALinearAndAnSrgbTargetView) {
    IDXGIFactory2* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
    // The size is that of the fixture's staging texture and not of the window, so the buffer can
    // be copied into that texture whole. The format matches it for the same reason.
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = kSize;
    desc.Height = kSize;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_SHADER_INPUT;
    desc.BufferCount = 1;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    IDXGISwapChain1* swapChain = nullptr;
    // The two null arguments leave out a full-screen description and an output to restrict the
    // chain to.
    ASSERT_EQ(factory->CreateSwapChainForHwnd(device, window, &desc, nullptr, nullptr, &swapChain), S_OK);
    DXGI_SWAP_CHAIN_DESC1 read{};
    ASSERT_EQ(swapChain->GetDesc1(&read), S_OK);
    EXPECT_EQ(read.Width, kSize);
    ID3D11Texture2D* buffer = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC viewDesc{};
    viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    viewDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    ID3D11RenderTargetView* linear = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(buffer, &viewDesc, &linear), S_OK);
    // Only the format changes between the two views. Both write to the same memory, so a
    // difference in the stored bytes comes from the encoding done by the view.
    viewDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    ID3D11RenderTargetView* srgb = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(buffer, &viewDesc, &srgb), S_OK);
    // A half clear through the linear view stores 128; through the sRGB view its encoding, 188.
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // Does for the swap chain's buffer what readBack does for the target, but for one pixel only,
    // as a clear makes all of them alike. A failed mapping gives 0, which neither of the expected
    // values allows.
    auto firstPixel = [&]() {
        context->CopyResource(staging, buffer);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        const uint32_t pixel = mapped.pData != nullptr ? *static_cast<const uint32_t*>(mapped.pData) : 0u;
        context->Unmap(staging, 0);
        return pixel;
    };
    // The linear view stores 0.5 * 255 = 127.5 as it is, rounded.
    context->ClearRenderTargetView(linear, half);
    EXPECT_NEAR(static_cast<int>(firstPixel() & 0xFF), 128, 1);
    // The sRGB encoding of 0.5 is 1.055 * 0.5^(1 / 2.4) - 0.055, about 0.735, and times 255 that
    // is about 188. Getting 128 here would mean that the view's format was ignored.
    context->ClearRenderTargetView(srgb, half);
    EXPECT_NEAR(static_cast<int>(firstPixel() & 0xFF), 188, 1);
    EXPECT_EQ(swapChain->Present(0, 0), S_OK);
    // The views go before the buffer they look at, the buffer before its swap chain, and the
    // factory last.
    for (IUnknown* object :
         {static_cast<IUnknown*>(srgb), static_cast<IUnknown*>(linear), static_cast<IUnknown*>(buffer),
          static_cast<IUnknown*>(swapChain), static_cast<IUnknown*>(factory)}) {
        object->Release();
    }
}

} // namespace

} // namespace vireo
