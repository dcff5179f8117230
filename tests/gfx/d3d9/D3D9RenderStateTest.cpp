// The Direct3D 9 device's render-state objects and setters over the host layer: equal descriptors share a
// handle; a blend handle set again sends nothing and a new reference only the alpha-test states (truncated,
// unclamped); (one, zero) blending turns blending off without factors; min/max on a device without them is
// neither sent nor cached; the colour-write mask (re-ordered, and 0 on a dummy colour target); the stencil
// faces with the Y flip; culling inverted twice; depth bias; null raster and depth handles; wireframe and
// sRGB writes; a replayed frame of state sends no native call the second time, and a cache reset makes the
// next one send again (with its own set-up calls).
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace vireo {

namespace {

using namespace host;
using StateList = std::vector<std::pair<uint32_t, uint32_t>>;

// Engine numbers (the device interface's): blend factors, operations, comparisons, stencil operations.
constexpr int32_t kZero = 0;
constexpr int32_t kOne = 1;
constexpr int32_t kSourceAlpha = 5;
constexpr int32_t kOneMinusSourceAlpha = 10;
constexpr int32_t kOperationMin = 3;
// Comparisons and blend operations are numbered separately, so this 3 and kOperationMin's 3 are
// different things. A constant has a meaning only in the kind of descriptor field it is assigned
// to.
constexpr int32_t kEqual = 3;
constexpr int32_t kGreater = 5;
constexpr int32_t kNotEqual = 6;
constexpr int32_t kLessEqual = 4;
constexpr int32_t kStencilReplace = 2;
constexpr int32_t kStencilIncrementWrap = 6;

// Colour and alpha get the same factor pair, which is why the separate alpha blend stays off for
// this state. Fields not set here keep the descriptor's defaults. alphaTest takes a comparison
// number such as kGreater, and tests that are not about the alpha test pass 0.
BlendStateDesc alphaBlended(int32_t alphaTest) {
    BlendStateDesc desc;
    desc.sourceColorFactor = kSourceAlpha;
    desc.destinationColorFactor = kOneMinusSourceAlpha;
    desc.sourceAlphaFactor = kSourceAlpha;
    desc.destinationAlphaFactor = kOneMinusSourceAlpha;
    desc.alphaTest = alphaTest;
    return desc;
}

// Looks at the state's number alone and ignores the value it was sent with. Tests that care about
// the value read it from native->renderState or compare the whole list.
bool sends(const StateList& states, uint32_t state) {
    for (const auto& [sent, value] : states) {
        if (sent == state) {
            return true;
        }
    }
    return false;
}

// Adds nothing to the fixture but a suite name. The tests share one pattern: record() starts the
// capture afresh, the device is driven, then sentStates() gives the state and value pairs sent
// since, while native->renderState gives the value now held, whenever it was set.
class D3D9RenderStateTest : public D3D9DeviceFixture {};

TEST_F(D3D9RenderStateTest, EqualDescriptorsShareOneHandleAndAnyDifferenceMakesAnother) {
    BlendStateDesc blend = alphaBlended(0);
    // Each pair below differs in a single field, so a field left out of the descriptor comparison
    // would make two different states share a handle. The equal cases build their second
    // descriptor separately, which shows that contents are compared and not addresses.
    BlendStateDesc other = blend;
    other.colorWriteMask = 7;
    EXPECT_EQ(device->createBlendState(blend), device->createBlendState(alphaBlended(0)));
    EXPECT_NE(device->createBlendState(blend), device->createBlendState(other));
    DepthStateDesc depth;
    DepthStateDesc noWrite;
    noWrite.depthWrite = 0;
    EXPECT_EQ(device->createDepthState(depth), device->createDepthState(DepthStateDesc{}));
    EXPECT_NE(device->createDepthState(depth), device->createDepthState(noWrite));
    StencilStateDesc stencil;
    StencilStateDesc otherStencil;
    otherStencil.backPass = kStencilReplace;
    EXPECT_EQ(device->createStencilState(stencil), device->createStencilState(StencilStateDesc{}));
    EXPECT_NE(device->createStencilState(stencil), device->createStencilState(otherStencil));
    RasterStateDesc raster;
    RasterStateDesc biased;
    biased.slopeScaledDepthBias = 1.0f;
    EXPECT_EQ(device->createRasterState(raster), device->createRasterState(RasterStateDesc{}));
    EXPECT_NE(device->createRasterState(raster), device->createRasterState(biased));
}

TEST_F(D3D9RenderStateTest, TheSameBlendHandleTwiceSendsNothingAndANewReferenceOnlyTheAlphaTest) {
    BlendStateDesc desc = alphaBlended(kGreater);
    desc.colorWriteMask = 8 | 1; // red and alpha
    const DeviceStateHandle blend = device->createBlendState(desc);
    record();
    device->setBlendState(blend, 0.5f);
    const StateList first = sentStates();
    // Red and alpha in the interface's order; source alpha and its complement; 0.5 x 255 = 127.5 truncated.
    EXPECT_TRUE(sends(first, D3DRS_COLORWRITEENABLE));
    // The value held could also be left from earlier, so the check above that the mask was really
    // sent is needed besides this one.
    EXPECT_EQ(native->renderState(D3DRS_COLORWRITEENABLE),
              D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    EXPECT_EQ(native->renderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
    EXPECT_EQ(native->renderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(native->renderState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(native->renderState(D3DRS_SEPARATEALPHABLENDENABLE), 0u) << "alpha blends as colour does";
    EXPECT_EQ(native->renderState(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(native->renderState(D3DRS_ALPHAFUNC), D3DCMP_GREATER);
    EXPECT_EQ(native->renderState(D3DRS_ALPHAREF), 127u);

    record();
    device->setBlendState(blend, 0.5f);
    EXPECT_TRUE(sentStates().empty());
    // Counts the raw calls as well as the listed pairs: an unchanged handle and reference must
    // stop before the interface is reached at all.
    EXPECT_EQ(d3d9CallCount(D3D9Call::SetRenderState), 0u);

    record();
    // 0.25 x 255 = 63.75, truncated to 63. The handle is unchanged, so factors and colour mask are
    // not gone through again.
    device->setBlendState(blend, 0.25f);
    // The three alpha-test states go as a group: the enable and the comparison are sent again
    // although only the reference differs. The comparison of lists is exact, so order counts and a
    // fourth state would fail it.
    const StateList expected{
        {D3DRS_ALPHATESTENABLE, 1u}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 63u}};
    EXPECT_EQ(sentStates(), expected);

    // Neither clamped nor rounded: 1.5 x 255 = 382.5 goes as 382, -0.1 x 255 = -25.5 as -25.
    record();
    device->setBlendState(blend, 1.5f);
    EXPECT_EQ(native->renderState(D3DRS_ALPHAREF), 382u);
    device->setBlendState(blend, -0.1f);
    // The interface takes an unsigned 32-bit value, so the negative reference arrives wrapped
    // around: -25 becomes 4294967271.
    EXPECT_EQ(native->renderState(D3DRS_ALPHAREF), static_cast<uint32_t>(-25));
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9RenderStateTest, OneZeroBlendingTurnsBlendingOffAndSendsNoFactors) {
    const DeviceStateHandle blended = device->createBlendState(alphaBlended(0));
    const DeviceStateHandle opaque = device->createBlendState(BlendStateDesc{});
    // Blending has to be on with known factors first. Otherwise the opaque state might find
    // nothing to turn off, and the last check could not show that the old factors survive.
    device->setBlendState(blended, 0.0f);
    ASSERT_EQ(native->renderState(D3DRS_ALPHABLENDENABLE), 1u);
    record();
    device->setBlendState(opaque, 0.0f);
    // One pair is the whole list: the two descriptors agree on the colour mask, alpha test and
    // operations, so the cache holds those back, and the changed factors are left out because
    // blending is off.
    const StateList expected{{D3DRS_ALPHABLENDENABLE, 0u}};
    EXPECT_EQ(sentStates(), expected);
    EXPECT_EQ(native->renderState(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA) << "the factors stay as they were";
}

TEST_F(D3D9RenderStateTest, MinAndMaxOnADeviceWithoutThemAreNeitherSentNorCached) {
    BlendStateDesc desc = alphaBlended(0);
    desc.colorOperation = kOperationMin;
    desc.alphaOperation = kOperationMin;
    const DeviceStateHandle minimum = device->createBlendState(desc);
    // Cleared after the state was created, so the test depends on the capability being looked up
    // when the state is set, not when its handle is made. It is put back to 1 further down, before
    // the second half.
    getGraphicsCaps().hasBlendMinMax = 0;
    record();
    device->setBlendState(minimum, 0.0f);
    const StateList sent = sentStates();
    EXPECT_FALSE(sends(sent, D3DRS_BLENDOP));
    EXPECT_FALSE(sends(sent, D3DRS_BLENDOPALPHA));
    EXPECT_TRUE(sends(sent, D3DRS_SRCBLEND)) << "the rest of the state goes";
    // -1 matches no operation number used here. Had the unsent minimum been cached instead, a
    // later state asking for it would be taken as already in place and would never be sent.
    EXPECT_EQ(device->renderStateCache().colorBlendOperation, -1);
    EXPECT_EQ(device->renderStateCache().alphaBlendOperation, -1);
    // With the operations, a state that uses them sends them.
    getGraphicsCaps().hasBlendMinMax = 1;
    // Changing the alpha test yields a different handle. Setting the old one again with the same
    // reference would be skipped as unchanged, and the operations would not be looked at.
    desc.alphaTest = kGreater;
    device->setBlendState(device->createBlendState(desc), 0.0f);
    EXPECT_EQ(native->renderState(D3DRS_BLENDOP), D3DBLENDOP_MIN);
    EXPECT_EQ(native->renderState(D3DRS_BLENDOPALPHA), D3DBLENDOP_MIN);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9RenderStateTest, ADummyColourTargetGivesAColourWriteMaskOfZero) {
    D3D9RenderSurface dummy;
    dummy.width = 160;
    dummy.height = 120;
    dummy.isColor = 1;
    dummy.flags = kD3D9SurfaceDummyColor;
    ASSERT_TRUE(createNativeColorSurface(dummy));
    RenderSurfaceHandle colors[1] = {&dummy};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, 0);
    // The default descriptor asks for all four channels, as the check on the screen below shows,
    // so the 0 comes from the bound target and not from the state.
    device->setBlendState(device->createBlendState(BlendStateDesc{}), 0.0f);
    EXPECT_EQ(native->renderState(D3DRS_COLORWRITEENABLE), 0u);
    // Back on the screen the same state writes every channel: the binding forgot the blend handle.
    RenderSurfaceHandle screen[1] = {device->getBackBufferColorSurface()};
    device->setRenderTargetsWithoutFlags(1, screen, device->getBackBufferDepthSurface(), 0, 0);
    // Equal descriptors share a handle, so this is the very handle set on the dummy target. If
    // binding the screen had left it cached, the call would send nothing and the mask would stay
    // 0.
    device->setBlendState(device->createBlendState(BlendStateDesc{}), 0.0f);
    EXPECT_EQ(native->renderState(D3DRS_COLORWRITEENABLE), 15u);
    // The record lives on this test's stack, so its native surface is given back here, once the
    // screen has replaced it as the bound target.
    releaseRenderSurfaceRecord(dummy);
}

TEST_F(D3D9RenderStateTest, WithTheYAxisFlippedTheFrontStencilValuesGoToTheCounterClockwiseStates) {
    StencilStateDesc desc;
    desc.enabled = 1;
    // The two masks have no bit in common, and front and back differ in both function and pass
    // operation, so any mix-up between them shows in a value.
    desc.readMask = 0x0F;
    desc.writeMask = 0xF0;
    desc.frontFunction = kEqual;
    desc.frontPass = kStencilReplace;
    desc.backFunction = kNotEqual;
    // Direct3D 9's INCR is the increment that wraps (INCRSAT is the one that clamps), hence
    // D3DSTENCILOP_INCR in the table below.
    desc.backPass = kStencilIncrementWrap;
    const DeviceStateHandle stencil = device->createStencilState(desc);
    struct Case {
        bool flipped;
        // The clockwise columns are read from the plain stencil states and the counter columns
        // from the CCW ones. Unflipped, the front values belong to the clockwise side.
        uint32_t clockwiseFunction, clockwisePass, counterFunction, counterPass;
    };
    const Case cases[] = {
        {false, D3DCMP_EQUAL, D3DSTENCILOP_REPLACE, D3DCMP_NOTEQUAL, D3DSTENCILOP_INCR},
        {true, D3DCMP_NOTEQUAL, D3DSTENCILOP_INCR, D3DCMP_EQUAL, D3DSTENCILOP_REPLACE},
    };
    int32_t reference = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flipped ? "flipped" : "not flipped");
        device->setInvertProjectionMatrix(c.flipped);
        ASSERT_EQ(device->isYFlipped(), c.flipped);
        // The reference is raised before each use, giving 4 and then 5. Both cases use one handle,
        // and a handle set again with the same reference sends nothing, so the new reference makes
        // sure the second case is sent. The flip is set first so that this call sees it.
        device->setStencilState(stencil, ++reference);
        EXPECT_EQ(native->renderState(D3DRS_STENCILFUNC), c.clockwiseFunction);
        EXPECT_EQ(native->renderState(D3DRS_STENCILPASS), c.clockwisePass);
        EXPECT_EQ(native->renderState(D3DRS_CCW_STENCILFUNC), c.counterFunction);
        EXPECT_EQ(native->renderState(D3DRS_CCW_STENCILPASS), c.counterPass);
        EXPECT_EQ(native->renderState(D3DRS_STENCILFAIL), D3DSTENCILOP_KEEP);
        EXPECT_EQ(native->renderState(D3DRS_CCW_STENCILZFAIL), D3DSTENCILOP_KEEP);
        EXPECT_EQ(native->renderState(D3DRS_STENCILENABLE), 1u);
        EXPECT_EQ(native->renderState(D3DRS_TWOSIDEDSTENCILMODE), 1u);
        EXPECT_EQ(native->renderState(D3DRS_STENCILMASK), 0x0Fu);
        EXPECT_EQ(native->renderState(D3DRS_STENCILWRITEMASK), 0xF0u);
        EXPECT_EQ(native->renderState(D3DRS_STENCILREF), static_cast<uint32_t>(reference));
    }
    // The same handle and reference again send nothing.
    record();
    device->setStencilState(stencil, reference);
    EXPECT_TRUE(sentStates().empty());
}

TEST_F(D3D9RenderStateTest, CullingInvertedTwiceReturnsToTheStartingValues) {
    RasterStateDesc back;
    back.cullMode = 2;
    RasterStateDesc front;
    front.cullMode = 1;
    const DeviceStateHandle backCull = device->createRasterState(back);
    const DeviceStateHandle frontCull = device->createRasterState(front);
    // Unflipped and uninverted, clockwise triangles face the camera: back culling culls counter-clockwise.
    device->setRasterState(backCull);
    EXPECT_EQ(native->renderState(D3DRS_CULLMODE), D3DCULL_CCW);
    // Takes effect at once on the raster state in force, with no need to set the handle again:
    // counter-clockwise culling becomes clockwise.
    device->setInvertCulling(true);
    EXPECT_EQ(native->renderState(D3DRS_CULLMODE), D3DCULL_CW);
    // Front culling removes clockwise triangles when nothing is inverted. The inversion is still
    // on, so it comes out counter-clockwise, and turning the inversion off below brings back
    // clockwise.
    device->setRasterState(frontCull);
    EXPECT_EQ(native->renderState(D3DRS_CULLMODE), D3DCULL_CCW);
    device->setInvertCulling(false);
    EXPECT_EQ(native->renderState(D3DRS_CULLMODE), D3DCULL_CW);
    device->setRasterState(backCull);
    EXPECT_EQ(native->renderState(D3DRS_CULLMODE), D3DCULL_CCW);
    // The same flag again changes nothing; the Y flip alone turns the faces over too.
    record();
    device->setInvertCulling(false);
    EXPECT_TRUE(sentStates().empty());
    device->setInvertProjectionMatrix(true);
    // Works out the cull mode again for the flip passed in. Back culling is still the current
    // raster state and the inversion is off, so the flip alone turns counter-clockwise into
    // clockwise.
    device->applyD3D9CullMode(device->isYFlipped());
    EXPECT_EQ(native->renderState(D3DRS_CULLMODE), D3DCULL_CW);
    device->setInvertProjectionMatrix(false);
}

TEST_F(D3D9RenderStateTest, DepthBiasIsSentScaledAsFloatBitsOnlyWhenItChanges) {
    RasterStateDesc desc;
    desc.depthBias = -2;
    desc.slopeScaledDepthBias = 1.5f;
    const DeviceStateHandle biased = device->createRasterState(desc);
    device->setRasterState(biased);
    // The integer bias is divided by 16777215, which is 2^24 - 1, so -2 becomes about -0.00000012.
    // Render states are 32-bit integers, so the float's bit pattern is passed; a numeric
    // conversion would lose the fraction.
    EXPECT_EQ(native->renderState(D3DRS_DEPTHBIAS), std::bit_cast<uint32_t>(-2.0f / 16777215.0f));
    EXPECT_EQ(native->renderState(D3DRS_SLOPESCALEDEPTHBIAS), std::bit_cast<uint32_t>(1.5f));
    record();
    device->setRasterState(biased);
    EXPECT_TRUE(sentStates().empty()) << "a raster handle set again finds every value cached";
}

TEST_F(D3D9RenderStateTest, NullRasterAndDepthHandlesSendNothing) {
    record();
    device->setRasterState(nullptr);
    device->setDepthState(nullptr);
    device->setStencilState(nullptr, 0);
    device->setBlendState(nullptr, 0.0f);
    EXPECT_TRUE(sentStates().empty());
    // With null remembered for both, any real handle set next differs from the cached one.
    EXPECT_EQ(device->renderStateCache().raster, nullptr);
    EXPECT_EQ(device->renderStateCache().depth, nullptr);
}

TEST_F(D3D9RenderStateTest, DepthStateSendsTheComparisonAndTheWriteFlagAsTheyChange) {
    DepthStateDesc lessEqual;
    lessEqual.depthFunction = kLessEqual;
    DepthStateDesc noTest;
    noTest.depthFunction = 0;
    noTest.depthWrite = 0;
    // Shares the cleared write flag with noTest and differs in the comparison, so going from one
    // to the other must send D3DRS_ZFUNC alone.
    DepthStateDesc equalNoWrite;
    equalNoWrite.depthFunction = kEqual;
    equalNoWrite.depthWrite = 0;
    device->setDepthState(device->createDepthState(lessEqual));
    EXPECT_EQ(native->renderState(D3DRS_ZFUNC), D3DCMP_LESSEQUAL);
    EXPECT_EQ(native->renderState(D3DRS_ZWRITEENABLE), 1u);
    device->setDepthState(device->createDepthState(noTest));
    EXPECT_EQ(native->renderState(D3DRS_ZFUNC), D3DCMP_ALWAYS) << "no depth test passes everything";
    EXPECT_EQ(native->renderState(D3DRS_ZWRITEENABLE), 0u);
    record();
    device->setDepthState(device->createDepthState(equalNoWrite));
    const StateList expected{{D3DRS_ZFUNC, D3DCMP_EQUAL}};
    EXPECT_EQ(sentStates(), expected);
}

TEST_F(D3D9RenderStateTest, WireframeAndSRGBWritesAreAlwaysSentAndReadBack) {
    record();
    device->setWireframe(true);
    device->setWireframe(true);
    EXPECT_TRUE(device->getWireframe());
    EXPECT_EQ(native->renderState(D3DRS_FILLMODE), D3DFILL_WIREFRAME);
    device->setWireframe(false);
    EXPECT_FALSE(device->getWireframe());
    EXPECT_EQ(native->renderState(D3DRS_FILLMODE), D3DFILL_SOLID);
    EXPECT_FALSE(device->getSRGBWrite());
    device->setSRGBWrite(true);
    EXPECT_TRUE(device->getSRGBWrite());
    device->setSRGBWrite(false);
    EXPECT_FALSE(device->getSRGBWrite());
    // Three wireframe calls and two sRGB calls make five. The repeated setWireframe(true) is
    // counted too, since these setters do not skip an unchanged value, and the getters send
    // nothing.
    EXPECT_EQ(d3d9CallCount(D3D9Call::SetRenderState), 5u);
}

// A frame's worth of state changes.
void setFrameStates(GraphicsDevice& device, const DeviceStateHandle (&states)[6]) {
    // Slots 0 and 4 are blend states, 1 depth, 2 stencil, 3 and 5 raster. The later blend and
    // raster states replace the earlier ones, so a replayed frame starts from slots 4 and 5 of the
    // one before. If those equal slots 0 and 3, a replay changes nothing.
    device.setBlendState(states[0], 0.5f);
    device.setDepthState(states[1]);
    device.setStencilState(states[2], 1);
    device.setRasterState(states[3]);
    device.setBlendState(states[4], 0.5f);
    device.setRasterState(states[5]);
}

TEST_F(D3D9RenderStateTest, AFrameReplayedSendsNoUnchangedStateAndACacheResetSendsItAgain) {
    StencilStateDesc stencil;
    stencil.enabled = 1;
    RasterStateDesc none;
    none.cullMode = 0;
    RasterStateDesc back;
    // Differs from the first blend state in its alpha test (0 against kGreater) as well as its
    // colour factors, so alternating between them also brings alpha-test states into the replay.
    BlendStateDesc additive = alphaBlended(0);
    additive.sourceColorFactor = kOne;
    additive.destinationColorFactor = kOne;
    const DeviceStateHandle states[6] = {device->createBlendState(alphaBlended(kGreater)),
                                         device->createDepthState(DepthStateDesc{}),
                                         device->createStencilState(stencil),
                                         device->createRasterState(none),
                                         device->createBlendState(additive),
                                         device->createRasterState(back)};
    // Not recorded: this pass fills the cache, so that the replays start from the end of an
    // identical frame.
    setFrameStates(*device, states);
    record();
    setFrameStates(*device, states);
    // The frame ends on the states it started from, except the blend and raster handles it changes: those
    // send only what differs between the two, which the first frame has already left in place.
    const StateList second = sentStates();
    record();
    setFrameStates(*device, states);
    // The whole lists are compared, values and order included, so a state that drifts from one
    // replay to the next would be caught.
    EXPECT_EQ(sentStates(), second) << "every replay of the frame sends the same";
    // Only the blend factors and the cull mode change within the frame; nothing else goes again.
    for (const auto& [state, value] : second) {
        EXPECT_TRUE(state == D3DRS_SRCBLEND || state == D3DRS_DESTBLEND || state == D3DRS_CULLMODE ||
                    state == D3DRS_ALPHATESTENABLE || state == D3DRS_ALPHAFUNC || state == D3DRS_ALPHAREF)
            << "state " << state << " was sent again";
    }
    EXPECT_FALSE(sends(second, D3DRS_ZFUNC));
    EXPECT_FALSE(sends(second, D3DRS_STENCILENABLE));
    // Neither blend state is (one, zero), so blending stays on throughout and its enable has no
    // reason to go again.
    EXPECT_FALSE(sends(second, D3DRS_ALPHABLENDENABLE));

    // A frame of one state each, replayed: nothing at all the second time.
    const DeviceStateHandle steady[6] = {states[0], states[1], states[2], states[3], states[0], states[3]};
    // The first steady frame may still send what differs from the end of the previous frame, so it
    // runs before the recording starts.
    setFrameStates(*device, steady);
    record();
    setFrameStates(*device, steady);
    EXPECT_EQ(d3d9CallCount(D3D9Call::SetRenderState), 0u);

    // After a cache reset the same frame reaches the interface again, after the reset's own calls.
    record();
    // Forgets the cached state and also makes calls of its own, which are checked here exactly and
    // kept apart from the frame's by the record() that follows.
    device->invalidateState();
    EXPECT_EQ(recorded(D3D9Call::SetVertexShader).size(), 1u);
    EXPECT_EQ(recorded(D3D9Call::SetPixelShader).size(), 1u);
    // The render-state reset's local viewer, then the fixed function's defaults.
    const StateList resetCalls{{D3DRS_LOCALVIEWER, 1u},
                               {D3DRS_COLORVERTEX, 0u},
                               {D3DRS_AMBIENT, 0u},
                               {D3DRS_LIGHTING, 0u},
                               {D3DRS_SPECULARENABLE, 0u}};
    EXPECT_EQ(sentStates(), resetCalls);
    record();
    setFrameStates(*device, steady);
    const StateList afterReset = sentStates();
    // The frame asks for the same states as before the reset, so under an intact cache none of
    // these would be sent. Their return shows that depth, stencil, raster and blend were all
    // forgotten.
    EXPECT_TRUE(sends(afterReset, D3DRS_ZFUNC));
    EXPECT_TRUE(sends(afterReset, D3DRS_STENCILENABLE));
    EXPECT_TRUE(sends(afterReset, D3DRS_CULLMODE));
    EXPECT_TRUE(sends(afterReset, D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

} // namespace

} // namespace vireo
