// The host layer's render, sampler and texture-stage states: the values a new device starts with and gets
// back at Reset, values outside a state's rule refused and counted (unknown states, enumerations out of
// range, flags other than 0 and 1, operations and separate alpha the adapter lacks, samplers and stages that
// do not exist), the call record keeping each call's place and value, and software vertex processing only
// on a mixed device.
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace vireo {

namespace {

using namespace host;

class D3D9StatesTest : public D3D9HostFixture {
protected:
    // Runs after a failed createDevice() too, so either pointer may be null. The device is
    // released before the runtime, and the base fixture goes last.
    void TearDown() override {
        if (device != nullptr) {
            device->Release();
        }
        if (runtime != nullptr) {
            runtime->Release();
        }
        D3D9HostFixture::TearDown();
    }

    // Called by the tests instead of from SetUp(), so that a test can first change the host
    // configuration or choose other behaviour flags. The ASSERTs leave only this function, which
    // is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. It overwrites both
    // pointers, so earlier objects must be released first.
    void createDevice(uint32_t behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, behavior, &parameters, &device), D3D_OK);
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Serves both as a state with its expected default and as a state with a value to be refused.
struct StateValue {
    uint32_t state;
    uint32_t value;
};

TEST_F(D3D9StatesTest, ANewDeviceStartsOnTheInterfacesDefaultsAndResetPutsThemBack) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    // Float states travel as the bits of the float, hence the bit_cast: 1.0f is stored as
    // 0x3F800000, not as the integer 1. The colour write mask of 15 is the four channel bits 1, 2,
    // 4 and 8 together.
    const StateValue defaults[] = {
        {D3DRS_ZENABLE, 1}, // an automatic depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFFu},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
        {D3DRS_LIGHTING, 1},
        {D3DRS_FOGEND, std::bit_cast<uint32_t>(1.0f)},
        {D3DRS_COLORWRITEENABLE, 15},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_POINTSIZE_MAX, std::bit_cast<uint32_t>(64.0f)},
    };
    for (const StateValue& expected : defaults) {
        // Starting from a value that is no default in the table means a call that reports success
        // without writing anything is caught, even where the default is 0.
        uint32_t value = 0xDEADu;
        EXPECT_EQ(device->GetRenderState(expected.state, &value), D3D_OK);
        EXPECT_EQ(value, expected.value) << "state " << expected.state;
    }
    uint32_t value = 0;
    EXPECT_EQ(device->GetSamplerState(3, D3DSAMP_ADDRESSU, &value), D3D_OK);
    EXPECT_EQ(value, D3DTADDRESS_WRAP);
    // Vertex samplers have their own number range starting at D3DVERTEXTEXTURESAMPLER0; + 3 is the
    // last of the four.
    EXPECT_EQ(device->GetSamplerState(D3DVERTEXTEXTURESAMPLER0 + 3, D3DSAMP_MAXANISOTROPY, &value), D3D_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, D3DTOP_MODULATE);
    // Stage 0 starts on modulate and stage 1 on disable, so the default of this state depends on
    // the stage.
    EXPECT_EQ(device->GetTextureStageState(1, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, D3DTOP_DISABLE);
    EXPECT_EQ(device->GetTextureStageState(2, D3DTSS_COLORARG1, &value), D3D_OK);
    EXPECT_EQ(value, D3DTA_TEXTURE);
    EXPECT_EQ(device->GetTextureStageState(0, 12, &value), D3DERR_INVALIDCALL) << "no such state";
    // The default coordinate set is the stage's own number, so no single constant could serve for
    // all stages.
    EXPECT_EQ(device->textureStageState(5, D3DTSS_TEXCOORDINDEX), 5u);

    // One state of each kind is moved off its default and read back first. Without that check, the
    // defaults seen after Reset could simply mean that the sets had no effect.
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    EXPECT_EQ(device->renderState(D3DRS_CULLMODE), D3DCULL_NONE);
    EXPECT_EQ(device->samplerState(0, D3DSAMP_MINFILTER), D3DTEXF_LINEAR);
    EXPECT_EQ(device->textureStageState(0, D3DTSS_COLOROP), D3DTOP_SELECTARG2);
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->renderState(D3DRS_CULLMODE), D3DCULL_CCW);
    EXPECT_EQ(device->samplerState(0, D3DSAMP_MINFILTER), D3DTEXF_POINT);
    EXPECT_EQ(device->textureStageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
}

TEST_F(D3D9StatesTest, ValuesOutsideAStatesRuleAreRefusedCountedAndChangeNothing) {
    // An adapter without blend operations or separate alpha blending.
    D3D9AdapterModel& adapter = getD3D9HostConfig().adapters[0];
    // The reference points into the host's configuration, and the capability bits are cleared
    // before the device is created so that it starts out on the reduced adapter.
    adapter.caps.PrimitiveMiscCaps &= ~(D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND);
    ASSERT_NO_FATAL_FAILURE(createDevice());
    const StateValue refused[] = {
        {1, 0},                            // not a render state
        {kD3D9RenderStateLimit, 0},        // beyond them all
        {D3DRS_CULLMODE, 0},               // below the enumeration
        {D3DRS_CULLMODE, D3DCULL_CCW + 1}, // above it
        {D3DRS_ZFUNC, D3DCMP_ALWAYS + 1},  // no such comparison
        {D3DRS_STENCILPASS, D3DSTENCILOP_DECR + 1},
        {D3DRS_ZWRITEENABLE, 2},         // a flag is 0 or 1
        {D3DRS_COLORWRITEENABLE, 16},    // four channels
        {D3DRS_BLENDOP, D3DBLENDOP_MIN}, // the adapter has no blend operations
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_SUBTRACT},
        {D3DRS_SEPARATEALPHABLENDENABLE, 1}, // nor separate alpha
        {D3DRS_SRCBLEND, 0},
    };
    for (const StateValue& entry : refused) {
        // renderState() is also asked about the two state numbers that do not exist, so it has to
        // accept those and give the same answer before and after the refused call.
        const uint32_t before = device->renderState(entry.state);
        EXPECT_EQ(device->SetRenderState(entry.state, entry.value), D3DERR_INVALIDCALL)
            << "state " << entry.state;
        EXPECT_EQ(device->renderState(entry.state), before);
    }
    // Compares with the table's length, so new rows need no other edit. It relies on the count
    // being zero when the test starts and on device creation adding no refused calls.
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::SetRenderState), std::size(refused));
    // What the rules allow goes through.
    EXPECT_EQ(device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD), D3D_OK);
    // The missing capabilities block just the values that need them: plain addition and switching
    // separate alpha off are still accepted.
    EXPECT_EQ(device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 0), D3D_OK);
    // 382 is 0x17E, so it does not fit in a byte, yet the call must succeed. Its low byte is 0x7E,
    // or 126.
    EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAREF, 382), D3D_OK)
        << "the reference is compared in its low byte";

    struct SamplerValue {
        uint32_t sampler, type, value;
    };
    const SamplerValue refusedSamplers[] = {
        {16, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},                           // pixel samplers are 0-15
        {D3DVERTEXTEXTURESAMPLER0 + 4, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, // four vertex samplers
        {0, 0, 0},                                                          // no such state
        {0, kD3D9SamplerStateLimit, 0},
        {0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE + 1},
        {0, D3DSAMP_MAGFILTER, D3DTEXF_NONE},
        {0, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC},
        {0, D3DSAMP_MAXANISOTROPY, 17}, // the adapter's most is 16
        {0, D3DSAMP_SRGBTEXTURE, 2},
    };
    // For samplers, as for the stages further down, the loop checks the result and afterwards the
    // count; unlike the render states, the stored value is not compared.
    for (const SamplerValue& entry : refusedSamplers) {
        EXPECT_EQ(device->SetSamplerState(entry.sampler, entry.type, entry.value), D3DERR_INVALIDCALL)
            << "sampler " << entry.sampler << " state " << entry.type;
    }
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::SetSamplerState), std::size(refusedSamplers));
    // 16 is accepted where 17 was refused above, which pins the limit exactly, and on the last
    // vertex sampler.
    EXPECT_EQ(device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0 + 3, D3DSAMP_MAXANISOTROPY, 16), D3D_OK);
    EXPECT_EQ(device->samplerState(D3DVERTEXTEXTURESAMPLER0 + 3, D3DSAMP_MAXANISOTROPY), 16u);

    // The sampler struct is reused here, with its first field holding the stage number.
    const SamplerValue refusedStages[] = {
        {8, D3DTSS_COLOROP, D3DTOP_MODULATE}, // eight stages
        {0, 12, 0},                           // no such state
        {0, D3DTSS_COLOROP, 0},               // operations are 1-26
        {0, D3DTSS_ALPHAOP, D3DTOP_LERP + 1},
        {0, D3DTSS_COLORARG1, D3DTA_CONSTANT + 1},   // no such source
        {0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE | 0x40}, // no such modifier
        {0, D3DTSS_RESULTARG, D3DTA_TEXTURE},        // results go to current or temp
        {0, D3DTSS_TEXCOORDINDEX, 8},                // eight coordinate sets
        {0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP + 0x10000},
        {0, D3DTSS_TEXTURETRANSFORMFLAGS, 5},
    };
    for (const SamplerValue& entry : refusedStages) {
        EXPECT_EQ(device->SetTextureStageState(entry.sampler, entry.type, entry.value), D3DERR_INVALIDCALL)
            << "stage " << entry.sampler << " state " << entry.type;
    }
    EXPECT_EQ(d3d9RefusedCallCount(D3D9Call::SetTextureStageState), std::size(refusedStages));
    // Accepted counterparts of the refused rows: the last stage, a source combined with a
    // modifier, a generated-coordinate mode combined with a set number, and the projected flag
    // combined with a count of 3. A check that compared the whole value with one enumeration would
    // wrongly turn the combined ones away.
    EXPECT_EQ(device->SetTextureStageState(7, D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT), D3D_OK);
    EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1),
              D3D_OK);
    EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED | 3), D3D_OK);
    EXPECT_EQ(device->textureStageState(7, D3DTSS_COLORARG1), D3DTA_TFACTOR | D3DTA_COMPLEMENT);
}

TEST_F(D3D9StatesTest, TheRecordKeepsEachStateCallWithItsPlaceAndValue) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    // Recording starts after the device exists, so calls made during creation stay out and the
    // indices below match the five calls that follow.
    setD3D9CallRecording(true);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetSamplerState(2, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(3, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    setD3D9CallRecording(false);
    // The order is the call order: 0 and 1 are the identical pair, 2 is the refused call, 3 the
    // sampler and 4 the stage. A refused call keeps its arguments along with its error result.
    // Render states record state and value; the sampler call has three arguments, beginning with
    // the sampler number.
    const DynamicArray<D3D9CallRecord>& records = getD3D9CallRecords();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].call, D3D9Call::SetRenderState);
    EXPECT_EQ(records[0].arguments[0], D3DRS_ZFUNC);
    EXPECT_EQ(records[0].arguments[1], D3DCMP_GREATER);
    EXPECT_EQ(records[2].result, D3DERR_INVALIDCALL);
    EXPECT_EQ(records[2].arguments[1], 0u);
    EXPECT_EQ(records[3].call, D3D9Call::SetSamplerState);
    EXPECT_EQ(records[3].arguments[0], 2u);
    EXPECT_EQ(records[3].arguments[1], D3DSAMP_MIPFILTER);
    EXPECT_EQ(records[3].arguments[2], D3DTEXF_LINEAR);
    EXPECT_EQ(records[4].call, D3D9Call::SetTextureStageState);
    EXPECT_EQ(records[4].arguments[0], 3u);
    // Every call reaches the interface: the layer counts each, the same value twice too.
    EXPECT_EQ(d3d9CallCount(D3D9Call::SetRenderState), 3u);
}

TEST_F(D3D9StatesTest, OnlyAMixedDeviceSwitchesSoftwareVertexProcessing) {
    ASSERT_NO_FATAL_FAILURE(createDevice());
    EXPECT_EQ(device->SetSoftwareVertexProcessing(1), D3DERR_INVALIDCALL);
    EXPECT_FALSE(device->softwareVertexProcessing());
    // Both pointers are cleared after release because createDevice() may fail before it sets them
    // again, and TearDown() would then release the old objects a second time.
    device->Release();
    device = nullptr;
    runtime->Release();
    runtime = nullptr;
    ASSERT_NO_FATAL_FAILURE(createDevice(D3DCREATE_MIXED_VERTEXPROCESSING));
    EXPECT_EQ(device->SetSoftwareVertexProcessing(1), D3D_OK);
    EXPECT_TRUE(device->softwareVertexProcessing());
    EXPECT_EQ(device->SetSoftwareVertexProcessing(0), D3D_OK);
    EXPECT_FALSE(device->softwareVertexProcessing());
    // Null is a valid argument for both shader setters and means that no shader is bound.
    EXPECT_EQ(device->SetVertexShader(nullptr), D3D_OK);
    EXPECT_EQ(device->SetPixelShader(nullptr), D3D_OK);
}

} // namespace

} // namespace vireo
