// The Direct3D 11 device's render-state objects: interning (equal descriptors, one handle and one native
// object), the blend description (no blending for One/Zero whatever the operations, the write mask's bit
// order, a logical operation through the newer interface), the draw-time depth-stencil object (a stencil
// reference change re-sets the same object) and rasterizer object (culling off shares one object across
// the culling flags, culling on follows them), and the stale marks of the setters.
#include "gfx/direct3d/d3d11/D3D11RenderStates.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

using namespace host;

// Drives the device's setters and apply calls and checks what the host's Direct3D 11 objects and
// context end up holding. Blend tests create a state and read the native description back through
// its handle. Depth-stencil and rasterizer tests set states and flags first and then apply them,
// because the native object is put together from several setters only at that point. Comparing
// bound pointers tells a reused object from a new one, and differences in call counts tell whether
// the device spoke to Direct3D at all.
class D3D11RenderStateTest : public D3D11DeviceFixture {
protected:
    // The handle is the address of a D3D11BlendState record, so it is cast back instead of being
    // looked up. The result refers to the native object's own description and is meant to be read
    // while that object lives.
    const D3D11_BLEND_DESC1& nativeBlend(DeviceStateHandle handle) const {
        const auto* record = reinterpret_cast<const D3D11BlendState*>(handle);
        EXPECT_NE(record->native, nullptr);
        return record->native->desc1();
    }
    ID3D11RasterizerState* boundRasterizer() const { return context->bindings().rasterizer; }
    ID3D11DepthStencilState* boundDepthStencil() const { return context->bindings().depthStencilState; }
};

TEST_F(D3D11RenderStateTest, EqualDescriptorsShareOneHandleAndOneNativeObject) {
    BlendStateDesc blend;
    blend.sourceColorFactor = 5;
    blend.destinationColorFactor = 10;
    // Counts are compared as differences throughout, so calls made earlier, by the fixture for
    // example, do not matter.
    const uint64_t before = d3d11CallCount(D3D11Call::CreateBlendState);
    const DeviceStateHandle first = device->createBlendState(blend);
    const DeviceStateHandle second = device->createBlendState(blend);
    EXPECT_EQ(first, second);
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateBlendState) - before, 1u);
    DepthStateDesc depth;
    depth.depthFunction = 4;
    EXPECT_EQ(device->createDepthState(depth), device->createDepthState(depth));
    // Sharing must stop as soon as a field differs: a descriptor with depth writes off may not
    // find the default descriptor's object.
    depth.depthWrite = 0;
    EXPECT_NE(device->createDepthState(depth), device->createDepthState(DepthStateDesc()));
    StencilStateDesc stencil;
    stencil.enabled = 1;
    EXPECT_EQ(device->createStencilState(stencil), device->createStencilState(stencil));
    RasterStateDesc raster;
    EXPECT_EQ(device->createRasterState(raster), device->createRasterState(raster));
}

// One row of factors and the BlendEnable value they must give. The single operation goes to colour
// and alpha alike.
struct BlendCase {
    int32_t sourceColor;
    int32_t destinationColor;
    int32_t sourceAlpha;
    int32_t destinationAlpha;
    int32_t operation;
    BOOL enabled;
};

class D3D11BlendEnableTest : public D3D11RenderStateTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(D3D11BlendEnableTest, OnlyOneAndZeroInBothChannelsLeaveBlendingOff) {
    BlendStateDesc blend;
    blend.sourceColorFactor = GetParam().sourceColor;
    blend.destinationColorFactor = GetParam().destinationColor;
    blend.sourceAlphaFactor = GetParam().sourceAlpha;
    blend.destinationAlphaFactor = GetParam().destinationAlpha;
    blend.colorOperation = GetParam().operation;
    blend.alphaOperation = GetParam().operation;
    EXPECT_EQ(nativeBlend(device->createBlendState(blend)).RenderTarget[0].BlendEnable, GetParam().enabled);
}

// The first three rows keep One/Zero and vary the operation over 0, 1 and 4, which must not turn
// blending on. The fourth changes only the colour factors and the fifth only the alpha factors,
// since either channel is enough to need blending. In the last, a destination factor of 1 in place
// of 0 is enough.
INSTANTIATE_TEST_SUITE_P(Factors, D3D11BlendEnableTest,
                         ::testing::Values(BlendCase{1, 0, 1, 0, 0, 0}, BlendCase{1, 0, 1, 0, 1, 0},
                                           BlendCase{1, 0, 1, 0, 4, 0}, BlendCase{5, 10, 1, 0, 0, 1},
                                           BlendCase{1, 0, 5, 10, 0, 1}, BlendCase{1, 1, 1, 1, 0, 1}));

TEST_F(D3D11RenderStateTest, TheWriteMaskTakesTheInterfacesBitOrder) {
    for (int32_t mask = 0; mask < 16; ++mask) {
        BlendStateDesc blend;
        blend.colorWriteMask = mask;
        // The four bits are mirrored: 8 becomes 1, 4 becomes 2, 2 becomes 4 and 1 becomes 8. Mask
        // 3, for example, has bits 2 and 1 set and must arrive as 4 + 8 = 12.
        const uint32_t expected = ((mask & 8) != 0 ? 1u : 0u) | ((mask & 4) != 0 ? 2u : 0u) |
                                  ((mask & 2) != 0 ? 4u : 0u) | ((mask & 1) != 0 ? 8u : 0u);
        EXPECT_EQ(nativeBlend(device->createBlendState(blend)).RenderTarget[0].RenderTargetWriteMask,
                  expected)
            << "mask " << mask;
    }
    // Mask 9 is its own mirror image: 8 becomes 1 and 1 becomes 8, which gives 9 again.
    BlendStateDesc redAndAlpha;
    redAndAlpha.colorWriteMask = 9;
    EXPECT_EQ(nativeBlend(device->createBlendState(redAndAlpha)).RenderTarget[0].RenderTargetWriteMask, 9u);
}

TEST_F(D3D11RenderStateTest, ALogicalOperationGoesThroughTheNewerInterface) {
    BlendStateDesc blend;
    // Logical operations share the field with the blend operations, starting at
    // kD3D11FirstLogicOperation. The offset of 10 is the value of D3D11_LOGIC_OP_XOR itself.
    blend.colorOperation = kD3D11FirstLogicOperation + 10;
    const uint64_t before = d3d11CallCount(D3D11Call::CreateBlendState1);
    const D3D11_BLEND_DESC1& desc = nativeBlend(device->createBlendState(blend));
    // Only the description taken by CreateBlendState1 has logical operation fields, so the older
    // call could not carry this state.
    EXPECT_EQ(d3d11CallCount(D3D11Call::CreateBlendState1) - before, 1u);
    EXPECT_EQ(desc.RenderTarget[0].LogicOpEnable, 1);
    // Direct3D 11 does not allow blending and a logical operation to be enabled together on a
    // target.
    EXPECT_EQ(desc.RenderTarget[0].BlendEnable, 0);
    EXPECT_EQ(desc.RenderTarget[0].LogicOp, D3D11_LOGIC_OP_XOR);
}

TEST_F(D3D11RenderStateTest, AStencilReferenceChangeSetsTheSameObjectAgain) {
    DepthStateDesc depth;
    StencilStateDesc stencil;
    stencil.enabled = 1;
    stencil.frontFunction = 3;
    // Depth and stencil states are set separately, but Direct3D 11 binds one object for both, so
    // the apply call has to combine them.
    device->setDepthState(device->createDepthState(depth));
    device->setStencilState(device->createStencilState(stencil), 1);
    const uint64_t before = d3d11CallCount(D3D11Call::OMSetDepthStencilState);
    device->applyDepthStencilState();
    ID3D11DepthStencilState* first = boundDepthStencil();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->desc().StencilEnable, 1);
    EXPECT_EQ(first->desc().FrontFace.StencilFunc, D3D11_COMPARISON_EQUAL);
    // The second apply follows no setter and must not reach the context, which leaves the count at
    // 1 for both calls.
    device->applyDepthStencilState();
    EXPECT_EQ(d3d11CallCount(D3D11Call::OMSetDepthStencilState) - before, 1u) << "nothing changed";
    // The reference value is an argument of OMSetDepthStencilState and not part of the object's
    // description. Going from 1 to 2 therefore needs another set call but no other object.
    device->setStencilState(device->createStencilState(stencil), 2);
    device->applyDepthStencilState();
    EXPECT_EQ(d3d11CallCount(D3D11Call::OMSetDepthStencilState) - before, 2u);
    EXPECT_EQ(boundDepthStencil(), first);
    EXPECT_EQ(context->bindings().stencilReference, 2u);
}

TEST_F(D3D11RenderStateTest, WithCullingOffTheCullingFlagsShareOneRasterizerObject) {
    RasterStateDesc none;
    // Cull mode 0 must arrive as D3D11_CULL_NONE. The object bound here is the one the later apply
    // has to come back to.
    none.cullMode = 0;
    device->setRasterState(device->createRasterState(none));
    device->applyRasterizerState();
    ID3D11RasterizerState* first = boundRasterizer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->desc().FrontCounterClockwise, 0);
    EXPECT_EQ(first->desc().CullMode, D3D11_CULL_NONE);
    device->setNormalizationAndBackface(0, true);
    device->setInvertCulling(true);
    device->applyRasterizerState();
    EXPECT_EQ(boundRasterizer(), first);
}

// A combination of the three flags that decide the winding, with the FrontCounterClockwise value
// written out by hand.
struct CullCase {
    bool backface;
    bool invertCulling;
    bool invertProjection;
    BOOL frontCounterClockwise;
};

class D3D11CullingTest : public D3D11RenderStateTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(D3D11CullingTest, TheFrontFaceFollowsTheFlagsWhileCulling) {
    RasterStateDesc back;
    back.cullMode = 2;
    // The bias is expected in the native description as the same integer, unscaled.
    back.depthBias = 3;
    device->setRasterState(device->createRasterState(back));
    device->setNormalizationAndBackface(0, GetParam().backface);
    device->setInvertCulling(GetParam().invertCulling);
    device->setInvertProjectionMatrix(GetParam().invertProjection);
    device->applyRasterizerState();
    ASSERT_NE(boundRasterizer(), nullptr);
    // Clockwise front faces, as desktop OpenGL's and Direct3D 9's, unless exactly one of (backface differs
    // from invert culling) and the flip turns them round.
    const bool expected = (GetParam().backface != GetParam().invertCulling) != GetParam().invertProjection;
    EXPECT_EQ(boundRasterizer()->desc().FrontCounterClockwise, expected ? 1 : 0);
    // The table's value is checked beside the computed one, so formula and table have to agree.
    // For backface and inverted projection together, (true != false) != true is false, which gives
    // 0.
    EXPECT_EQ(boundRasterizer()->desc().FrontCounterClockwise, GetParam().frontCounterClockwise);
    EXPECT_EQ(boundRasterizer()->desc().CullMode, D3D11_CULL_BACK);
    EXPECT_EQ(boundRasterizer()->desc().DepthBias, 3);
    // Depth clipping has to be switched on explicitly, as a description filled with zeros would
    // turn it off.
    EXPECT_EQ(boundRasterizer()->desc().DepthClipEnable, 1);
}

// One flag alone turns the front face round, and two of them cancel each other out, as the fourth
// and sixth rows show.
INSTANTIATE_TEST_SUITE_P(Flags, D3D11CullingTest,
                         ::testing::Values(CullCase{false, false, false, 0}, CullCase{true, false, false, 1},
                                           CullCase{false, true, false, 1}, CullCase{true, true, false, 0},
                                           CullCase{false, false, true, 1}, CullCase{true, false, true, 0}));

TEST_F(D3D11RenderStateTest, WireframeAndScissorMakeTheRasterizerStale) {
    RasterStateDesc back;
    device->setRasterState(device->createRasterState(back));
    device->applyRasterizerState();
    ID3D11RasterizerState* solid = boundRasterizer();
    device->setWireframe(true);
    device->applyRasterizerState();
    // A changed fill mode needs another object, because Direct3D 11 state objects cannot be
    // altered once made.
    ASSERT_NE(boundRasterizer(), solid);
    EXPECT_EQ(boundRasterizer()->desc().FillMode, D3D11_FILL_WIREFRAME);
    device->setScissorRect(4, 8, 16, 32);
    device->applyRasterizerState();
    EXPECT_EQ(boundRasterizer()->desc().ScissorEnable, 1);
    // The setter takes a position and a size while the native rectangle holds edges: 4 + 16 = 20
    // on the right and 8 + 32 = 40 at the bottom.
    EXPECT_EQ(context->bindings().scissors[0].right, 20);
    EXPECT_EQ(context->bindings().scissors[0].bottom, 40);
    // Both changes have to be taken back before the apply, since the fill mode and the scissor
    // switch are each part of the object's description.
    device->disableScissor();
    device->setWireframe(false);
    device->applyRasterizerState();
    EXPECT_EQ(boundRasterizer(), solid) << "the first combination's object is found again";
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
