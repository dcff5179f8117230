// The Direct3D 9 device's vertex declarations over the host layer: the element type of each channel format
// and dimension; one declaration per distinct layout (one offset byte apart makes two, the same layout twice
// one native call); stream 0's elements before stream 1's; a channel without an element type (half floats of
// dimension 3) left out so the rest of the layout still gets a declaration; a refused layout reported once
// and answered null from the cache without another native call; every declaration released with the device.
#include "gfx/direct3d/d3d9/D3D9VertexDeclarations.h"
#include "host/HostTestSupport.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

using namespace host;

struct TypeCase {
    uint8_t format;
    uint8_t dimension;
    uint8_t type;
};

TEST(D3D9DeclarationTypeTest, EachChannelFormatAndDimensionHasItsElementType) {
    const TypeCase cases[] = {
        {0, 1, D3DDECLTYPE_FLOAT1},    {0, 2, D3DDECLTYPE_FLOAT2},   {0, 3, D3DDECLTYPE_FLOAT3},
        {0, 4, D3DDECLTYPE_FLOAT4},    {0, 5, D3DDECLTYPE_UNUSED},   {1, 1, D3DDECLTYPE_UNUSED},
        {1, 2, D3DDECLTYPE_FLOAT16_2}, {1, 3, D3DDECLTYPE_UNUSED},   {1, 4, D3DDECLTYPE_FLOAT16_4},
        {2, 1, D3DDECLTYPE_D3DCOLOR},  {2, 4, D3DDECLTYPE_D3DCOLOR}, {3, 4, D3DDECLTYPE_UNUSED},
        {200, 2, D3DDECLTYPE_UNUSED},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(d3d9DeclarationTypeFor(c.format, c.dimension), c.type)
            << "format " << int(c.format) << " dimension " << int(c.dimension);
    }
}

// Position (three floats) and colour (four bytes) in stream 0, the first texture coordinates (two floats)
// in stream 1.
VertexChannelLayout twoStreamLayout() {
    VertexChannelLayout layout{};
    layout.channels[kVertexChannelPosition] = {0, 0, 0, 3};
    layout.channels[kVertexChannelColor] = {0, 12, 2, 4};
    layout.channels[kVertexChannelTexCoord0] = {1, 0, 0, 2};
    return layout;
}

class D3D9VertexDeclarationTest : public D3D9DeviceFixture {
protected:
    std::vector<D3DVERTEXELEMENT9> elementsOf(IDirect3DVertexDeclaration9* declaration) {
        uint32_t count = 0;
        EXPECT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
        std::vector<D3DVERTEXELEMENT9> elements(count);
        EXPECT_EQ(declaration->GetDeclaration(elements.data(), &count), D3D_OK);
        return elements;
    }
};

TEST_F(D3D9VertexDeclarationTest, TheSameLayoutMakesOneDeclarationAndAnotherOffsetAnother) {
    const VertexChannelLayout layout = twoStreamLayout();
    VertexChannelLayout moved = layout;
    moved.channels[kVertexChannelColor].offset = 16;
    IDirect3DVertexDeclaration9* first = device->getVertexDeclaration(layout);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device->getVertexDeclaration(layout), first);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexDeclaration), 1u);
    IDirect3DVertexDeclaration9* second = device->getVertexDeclaration(moved);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexDeclaration), 2u);
    EXPECT_EQ(elementsOf(second)[1].Offset, 16u);
}

TEST_F(D3D9VertexDeclarationTest, StreamZerosElementsComeFirstWithTheirUsages) {
    // The texture coordinates in stream 0, position and normal in stream 1: channel order within a stream.
    VertexChannelLayout layout{};
    layout.channels[kVertexChannelPosition] = {1, 0, 0, 3};
    layout.channels[kVertexChannelNormal] = {1, 12, 0, 3};
    layout.channels[kVertexChannelTexCoord1] = {0, 8, 0, 2};
    layout.channels[kVertexChannelTexCoord0] = {0, 0, 0, 2};
    IDirect3DVertexDeclaration9* declaration = device->getVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr);
    const std::vector<D3DVERTEXELEMENT9> elements = elementsOf(declaration);
    ASSERT_EQ(elements.size(), 5u);
    const D3DVERTEXELEMENT9 expected[5] = {
        {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
        {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {1, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(elements[i].Stream, expected[i].Stream);
        EXPECT_EQ(elements[i].Offset, expected[i].Offset);
        EXPECT_EQ(elements[i].Type, expected[i].Type);
        EXPECT_EQ(elements[i].Method, expected[i].Method);
        EXPECT_EQ(elements[i].Usage, expected[i].Usage);
        EXPECT_EQ(elements[i].UsageIndex, expected[i].UsageIndex);
    }
}

TEST_F(D3D9VertexDeclarationTest, AChannelWithoutAnElementTypeIsLeftOutAndTheRestStillDeclares) {
    HostTestCapture capture;
    VertexChannelLayout layout = twoStreamLayout();
    layout.channels[kVertexChannelTexCoord1] = {0, 16, 1, 3}; // three half floats
    IDirect3DVertexDeclaration9* declaration = device->getVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr) << "the position, colour and first coordinates still draw";
    const std::vector<D3DVERTEXELEMENT9> elements = elementsOf(declaration);
    ASSERT_EQ(elements.size(), 4u);
    for (const D3DVERTEXELEMENT9& element : elements) {
        EXPECT_FALSE(element.Usage == D3DDECLUSAGE_TEXCOORD && element.UsageIndex == 1);
    }
    EXPECT_EQ(capture.count(kDiagnosticLevelWarning, "left out of the declaration"), 1);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9VertexDeclarationTest, ARefusedLayoutIsReportedOnceAndAnswersNullWithoutAnotherCall) {
    HostTestCapture capture;
    injectD3D9Failure(D3D9Call::CreateVertexDeclaration, E_OUTOFMEMORY);
    const VertexChannelLayout layout = twoStreamLayout();
    EXPECT_EQ(device->getVertexDeclaration(layout), nullptr);
    EXPECT_EQ(device->getVertexDeclaration(layout), nullptr);
    EXPECT_EQ(d3d9CallCount(D3D9Call::CreateVertexDeclaration), 1u);
    EXPECT_EQ(capture.count(kDiagnosticLevelError, "a vertex declaration could not be created"), 1);
    // Another layout is made as usual; releasing the cache with a null entry in it is safe.
    VertexChannelLayout other = layout;
    other.channels[kVertexChannelTexCoord0].offset = 4;
    EXPECT_NE(device->getVertexDeclaration(other), nullptr);
    device->releaseVertexDeclarations();
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart + 4)
        << "the runtime, the device and its two screen surfaces";
}

} // namespace

} // namespace vireo
