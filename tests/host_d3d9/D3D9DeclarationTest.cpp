// The host layer's vertex declarations: elements the interface refuses (the unused type before the closing
// element, an offset off a 4-byte boundary, a stream the adapter lacks, a method other than the default, a
// usage and index twice, half floats on an adapter without them, more than 64 elements), the elements read
// back with their closing one, and the device's binding holding one reference until it is replaced, reset or
// the device goes.
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

using namespace host;

constexpr D3DVERTEXELEMENT9 kEnd{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
constexpr D3DVERTEXELEMENT9 kPosition{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0};

class D3D9DeclarationTest : public D3D9HostFixture {
protected:
    void TearDown() override {
        if (device != nullptr) {
            device->Release();
        }
        if (runtime != nullptr) {
            runtime->Release();
        }
        D3D9HostFixture::TearDown();
    }
    void createDevice() {
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
    }
    HRESULT create(std::vector<D3DVERTEXELEMENT9> elements, IDirect3DVertexDeclaration9** out) {
        elements.push_back(kEnd);
        return device->CreateVertexDeclaration(elements.data(), out);
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(D3D9DeclarationTest, ElementsTheInterfaceRefusesMakeNoDeclaration) {
    getD3D9HostConfig().adapters[0].caps.DeclTypes = 0;
    ASSERT_NO_FATAL_FAILURE(createDevice());
    const std::vector<std::vector<D3DVERTEXELEMENT9>> refused = {
        {kPosition, {0, 12, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_TEXCOORD, 0}},
        {kPosition, {0, 14, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}},
        {kPosition, {16, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}},
        {kPosition, {0, 12, D3DDECLTYPE_FLOAT2, 1, D3DDECLUSAGE_TEXCOORD, 0}},
        {kPosition, {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}},
        {kPosition, {0, 12, D3DDECLTYPE_FLOAT16_2, 0, D3DDECLUSAGE_TEXCOORD, 0}},
        {kPosition, {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_SAMPLE + 1, 0}},
        std::vector<D3DVERTEXELEMENT9>(
            65, D3DVERTEXELEMENT9{0, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0}),
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        IDirect3DVertexDeclaration9* declaration = reinterpret_cast<IDirect3DVertexDeclaration9*>(device);
        EXPECT_EQ(create(refused[i], &declaration), D3DERR_INVALIDCALL) << "case " << i;
        EXPECT_EQ(declaration, nullptr);
    }
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::CreateVertexDeclaration), refused.size());
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart + 4);
}

TEST_F(D3D9DeclarationTest, TheElementsReadBackAndTheBindingHoldsOneReference) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(create({kPosition,
                      {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                      {1, 0, D3DDECLTYPE_FLOAT16_4, 0, D3DDECLUSAGE_TEXCOORD, 0}},
                     &declaration),
              D3D_OK);
    uint32_t count = 2;
    D3DVERTEXELEMENT9 read[4]{};
    EXPECT_EQ(declaration->GetDeclaration(read, &count), D3DERR_INVALIDCALL) << "no room for all four";
    count = 4;
    ASSERT_EQ(declaration->GetDeclaration(read, &count), D3D_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(read[2].Type, D3DDECLTYPE_FLOAT16_4);
    EXPECT_EQ(read[3].Stream, 0xFFu);

    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    EXPECT_EQ(device->vertexDeclaration(), declaration);
    EXPECT_EQ(declaration->AddRef(), 3u) << "the caller's, the binding's and this one";
    declaration->Release();
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    EXPECT_EQ(declaration->referenceCount(), 2u) << "binding it again takes no second reference";
    // A reset unbinds it; a declaration is not a default-pool object, so holding it does not stop the reset.
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->vertexDeclaration(), nullptr);
    EXPECT_EQ(declaration->referenceCount(), 1u);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    EXPECT_EQ(declaration->Release(), 1u);
    // The device going releases its binding, and with it the declaration.
    const int32_t live = d3d9LiveObjectCount();
    device->Release();
    device = nullptr;
    EXPECT_EQ(d3d9LiveObjectCount(), live - 4);
}

} // namespace

} // namespace vireo
