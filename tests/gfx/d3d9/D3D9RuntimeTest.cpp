// The Direct3D 9 back end's runtime and capabilities: loading without the runtime and on an adapter ordinal
// beyond the count, the enumeration's vertex-processing kinds and default adapter format, the choice of
// presentation parameters (scores, the first best combo, intervals, the multisample budget, the fallback
// without a candidate), the result names, the format bit counts and multisample types; the caps record
// (colour targets without post-blend MRTs, the vendor workarounds at the old-driver boundary, the depth
// resolve flag by vendor) and the texture-format fallbacks.
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "core/containers/String.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VideoMemory.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "host/HostTestSupport.h"
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

using namespace host;

// Drives the Direct3D 9 start-up code against a modelled adapter instead of a real one. A test
// that needs other hardware edits the first adapter of getD3D9HostConfig() and then calls
// loadDirect3D9Runtime, so the edit has to come before the load; the results are read from the
// runtime's enumeration or from the caps records. The runtime, the video memory amount and the
// graphics caps are reached through global accessors, so what a test changes there has to be put
// back before the next one runs. The tests of presentation parameters and of the format helpers
// skip the load and call their functions on hand-made input.
class D3D9RuntimeTest : public D3D9HostFixture {
protected:
    // Releases the runtime first, since the module count checked below can be zero only after
    // that, and calls the base fixture last, once nothing of the runtime is in use. The adapter
    // ordinal is set back by hand because one test stores another value in the shared runtime.
    void TearDown() override {
        releaseDirect3D9Runtime();
        getD3D9Runtime().adapterOrdinal = 0;
        clearVideoMemoryAmount();
        EXPECT_EQ(d3d9LoadedModuleCount(), 0);
        D3D9HostFixture::TearDown();
    }
    // Collects the log during the test, so that a failed load can be checked for its reason as
    // well as for its result.
    HostTestCapture capture;
};

TEST_F(D3D9RuntimeTest, WithoutTheRuntimeLoadingFailsAndLeavesNothingBehind) {
    setD3D9RuntimeAvailable(false);
    EXPECT_FALSE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
    EXPECT_EQ(getDirect3D9(), nullptr);
    // A failed load has to look like no load at all: no interface, no library handle and no module
    // still counted.
    EXPECT_EQ(getD3D9Runtime().library, 0u);
    EXPECT_EQ(d3d9LoadedModuleCount(), 0);
    EXPECT_TRUE(capture.logged("could not be loaded"));
}

TEST_F(D3D9RuntimeTest, AFailedCheckOfTheDeviceTypeUnloadsTheRuntime) {
    // The failure comes at a later stage than in the test above: the runtime itself is available
    // and only the device type check is refused, so the load has something to undo.
    injectD3D9Failure(D3D9Call::CheckDeviceType, D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
    EXPECT_EQ(getDirect3D9(), nullptr);
    // Compared with the count at the start of the test rather than with zero, so only objects left
    // over by the failed load make a difference.
    EXPECT_EQ(d3d9LiveObjectCount(), liveAtStart);
    EXPECT_TRUE(capture.logged("D3DERR_NOTAVAILABLE"));
}

TEST_F(D3D9RuntimeTest, AnAdapterOrdinalBeyondTheCountLoadsOnAdapterZero) {
    // Ordinals count from zero, so 1 is already past the end with a single adapter. The load
    // succeeds all the same and writes the ordinal it really used back into the runtime.
    getD3D9Runtime().adapterOrdinal = 1;
    ASSERT_TRUE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
    EXPECT_EQ(getD3D9Runtime().adapterOrdinal, 0u);
    EXPECT_FALSE(getD3D9Runtime().enumeration->combos.empty());
}

// A set of device caps and the mask of vertex-processing kinds expected from it. Bit 8 is there in
// every case, hardware transform adds 4 and 2 (8 + 4 + 2 = 14), and a pure device adds 1 only
// together with hardware transform (15); alone it leaves the mask at 8.
struct D3D9ProcessingCase {
    uint32_t devCaps;
    uint32_t kinds;
};

class D3D9ProcessingKindsTest : public D3D9RuntimeTest,
                                public testing::WithParamInterface<D3D9ProcessingCase> {};

TEST_P(D3D9ProcessingKindsTest, TheKindsFollowTheTransformAndPureDeviceCaps) {
    // Set before the load, because the enumeration the test reads is built by it.
    getD3D9HostConfig().adapters[0].caps.DevCaps = GetParam().devCaps;
    ASSERT_TRUE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
    EXPECT_EQ(getD3D9Runtime().enumeration->vertexProcessingKinds, GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Caps, D3D9ProcessingKindsTest,
    testing::Values(D3D9ProcessingCase{0, 8}, D3D9ProcessingCase{D3DDEVCAPS_PUREDEVICE, 8},
                    D3D9ProcessingCase{D3DDEVCAPS_HWTRANSFORMANDLIGHT, 14},
                    D3D9ProcessingCase{D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 15}));

// The two halves complement each other. Were 640 x 300 large enough, the first load would give
// R5G6B5; were 500 x 400 large enough, its X8R8G8B8 would be there to compete in the second load,
// which expects R5G6B5 from the added 800 x 600 mode.
TEST_F(D3D9RuntimeTest, WithoutLargeEnoughModesTheDefaultAdapterFormatIsX8R8G8B8) {
    D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    model.displayModes.clear();
    model.displayModes.pushBack(D3DDISPLAYMODE{640, 300, 60, D3DFMT_R5G6B5});
    model.displayModes.pushBack(D3DDISPLAYMODE{500, 400, 60, D3DFMT_X8R8G8B8});
    ASSERT_TRUE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
    EXPECT_EQ(getDefaultAdapterFormat(), D3DFMT_X8R8G8B8);
    model.displayModes.pushBack(D3DDISPLAYMODE{800, 600, 60, D3DFMT_R5G6B5});
    // The runtime has to be released and loaded again for the added mode to be seen. The model
    // belongs to the host configuration and not to the runtime, so the reference to it stays
    // usable across the release.
    releaseDirect3D9Runtime();
    ASSERT_TRUE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
    EXPECT_EQ(getDefaultAdapterFormat(), D3DFMT_R5G6B5) << "the first format with a large enough mode";
}

// ---- presentation parameters ----

D3D9DeviceCombo makeCombo(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool windowed,
                          uint32_t intervals, std::initializer_list<D3DFORMAT> depths,
                          std::initializer_list<uint32_t> samples) {
    // Only the fields passed in are set here; the others keep what the combo's own initialisation
    // gives them.
    D3D9DeviceCombo combo;
    combo.adapterFormat = adapterFormat;
    combo.backBufferFormat = backBufferFormat;
    combo.windowed = windowed ? 1 : 0;
    combo.presentIntervals = intervals;
    // The order of the list is kept and matters: the cases below expect the first depth format of
    // the chosen combo, such as D24X8 from {D24X8, D16}.
    for (D3DFORMAT depth : depths) {
        combo.depthStencilFormats.pushBack(depth);
    }
    // Sample counts go in as plain numbers, with 0 for no multisampling.
    for (uint32_t count : samples) {
        combo.multisampleTypes.pushBack(count);
    }
    return combo;
}

// The intervals are separate bits, so a combo's support for one of them is a test of the mask.
constexpr uint32_t kAllIntervals =
    D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_IMMEDIATE;

// One request (display format, window or full screen, vsync, samples, memory) followed by the four
// parameters it should produce. With enough memory the samples are the largest listed count not
// above the request: 6 out of {0, 2, 4, 8} gives 4. With 20 MB, one sample needs (8 + 4) x 300 =
// 3600 KB and fits in 4096 KB, but two need (16 + 4) x 300 = 6000 KB, so the result is 0.
struct D3D9ChoiceCase {
    const char* what;
    D3DFORMAT displayFormat;
    bool windowed;
    int32_t vsync;
    int32_t antialiasing;
    float videoMemoryMB; // 0: unknown
    D3DFORMAT backBuffer;
    D3DFORMAT depth;
    uint32_t interval;
    uint32_t multisample;
};

// Needs no host fixture, since the choice works on a hand-made enumeration. The video memory
// amount is the only shared state these cases touch.
class D3D9PresentChoiceTest : public testing::TestWithParam<D3D9ChoiceCase> {
protected:
    void TearDown() override { clearVideoMemoryAmount(); }
};

// The combos: windowed X8 with an X8 and an A8 back buffer (the A8 one with two depth formats), a windowed
// R5G6B5 display's own combo with intervals one only, and full-screen combos of both.
D3D9Enumeration makeEnumeration() {
    // The depth formats differ between the combos that compete for a request, so the expected
    // depth format also tells which combo was taken, even where the back buffer formats are equal.
    D3D9Enumeration enumeration;
    enumeration.combos.pushBack(
        makeCombo(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, kAllIntervals, {D3DFMT_D24S8}, {0, 2, 4, 8}));
    // Beats the combo before it although it comes later: a windowed X8R8G8B8 display is expected
    // to get the A8R8G8B8 back buffer, so the score decides before the order does.
    enumeration.combos.pushBack(makeCombo(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, kAllIntervals,
                                          {D3DFMT_D24X8, D3DFMT_D16}, {0, 2, 4, 8}));
    // Serves full-screen requests only. A windowed request on an R5G6B5 display finds no candidate
    // and ends in the fallback, which takes the display format with D16, the default interval and
    // no samples even when 4 are asked for and memory is plentiful.
    enumeration.combos.pushBack(
        makeCombo(D3DFMT_R5G6B5, D3DFMT_R5G6B5, false, D3DPRESENT_INTERVAL_ONE, {D3DFMT_D16}, {0}));
    // Its D24S8 is what the full-screen case expects; a tie going to the later combo would show up
    // as D32.
    enumeration.combos.pushBack(
        makeCombo(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false, kAllIntervals, {D3DFMT_D24S8}, {0, 4}));
    // Scores as high as the one before it: never chosen over it.
    enumeration.combos.pushBack(
        makeCombo(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false, kAllIntervals, {D3DFMT_D32}, {0, 4}));
    return enumeration;
}

TEST_P(D3D9PresentChoiceTest, TheBestCandidateAndItsIntervalAndSamplesAreChosen) {
    const D3D9ChoiceCase& choice = GetParam();
    // Zero stands for an unknown amount, which is a state of its own and not a budget of nothing:
    // it is reached by clearing the value, and it yields no multisampling even for a request of 8.
    if (choice.videoMemoryMB > 0.0f) {
        setVideoMemoryAmount(choice.videoMemoryMB);
    } else {
        clearVideoMemoryAmount();
    }
    const D3D9Enumeration enumeration = makeEnumeration();
    D3DPRESENT_PARAMETERS parameters{};
    // A value that could not be right is put in beforehand, so the zero expected below proves that
    // the quality is written and not merely left alone.
    parameters.MultiSampleQuality = 7;
    enumeration.choosePresentParameters(640, 480, choice.displayFormat, choice.windowed, choice.vsync,
                                        choice.antialiasing, parameters);
    EXPECT_EQ(parameters.BackBufferFormat, choice.backBuffer) << choice.what;
    EXPECT_EQ(parameters.AutoDepthStencilFormat, choice.depth) << choice.what;
    EXPECT_EQ(parameters.PresentationInterval, choice.interval) << choice.what;
    EXPECT_EQ(parameters.MultiSampleType, choice.multisample) << choice.what;
    EXPECT_EQ(parameters.MultiSampleQuality, 0u) << choice.what;
}

// A budget of 1 GB takes 8 samples at 640 x 480; 20 MB leaves 4096 KB, where (s x 8 + 4) x 300 KB fits only
// one sample.
INSTANTIATE_TEST_SUITE_P(
    Cases, D3D9PresentChoiceTest,
    testing::Values(D3D9ChoiceCase{"alpha twin wins in a window", D3DFMT_X8R8G8B8, true, 0, 0, 0.0f,
                                   D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DPRESENT_INTERVAL_IMMEDIATE, 0},
                    D3D9ChoiceCase{"vsync 2 in a window is one", D3DFMT_X8R8G8B8, true, 2, 0, 0.0f,
                                   D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DPRESENT_INTERVAL_ONE, 0},
                    D3D9ChoiceCase{"vsync 2 full screen is two", D3DFMT_X8R8G8B8, false, 2, 0, 0.0f,
                                   D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DPRESENT_INTERVAL_TWO, 0},
                    D3D9ChoiceCase{"6 samples of {0,2,4,8} give 4", D3DFMT_X8R8G8B8, true, 1, 6, 1024.0f,
                                   D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DPRESENT_INTERVAL_ONE, 4},
                    D3D9ChoiceCase{"the budget refuses samples", D3DFMT_X8R8G8B8, true, 1, 4, 20.0f,
                                   D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DPRESENT_INTERVAL_ONE, 0},
                    D3D9ChoiceCase{"unknown memory gives none", D3DFMT_X8R8G8B8, true, 1, 8, 0.0f,
                                   D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DPRESENT_INTERVAL_ONE, 0},
                    D3D9ChoiceCase{"full screen on a 16-bit display takes its own combo", D3DFMT_R5G6B5,
                                   false, 0, 0, 0.0f, D3DFMT_R5G6B5, D3DFMT_D16, D3DPRESENT_INTERVAL_DEFAULT,
                                   0},
                    D3D9ChoiceCase{"no windowed combo gives the fallback", D3DFMT_R5G6B5, true, 1, 4, 1024.0f,
                                   D3DFMT_R5G6B5, D3DFMT_D16, D3DPRESENT_INTERVAL_DEFAULT, 0}));

// The combo offers only the interval of two, so neither request can be met: no vsync would need
// immediate presents and vsync 1 would need the interval of one. Both end at the default interval
// instead of one the combo does not list.
TEST(D3D9PresentIntervalTest, WithoutImmediatePresentsNoVsyncIsTheDefaultInterval) {
    D3D9Enumeration enumeration;
    enumeration.combos.pushBack(
        makeCombo(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, D3DPRESENT_INTERVAL_TWO, {D3DFMT_D16}, {0}));
    D3DPRESENT_PARAMETERS parameters{};
    enumeration.choosePresentParameters(64, 64, D3DFMT_X8R8G8B8, true, 0, 0, parameters);
    EXPECT_EQ(parameters.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    enumeration.choosePresentParameters(64, 64, D3DFMT_X8R8G8B8, true, 1, 0, parameters);
    EXPECT_EQ(parameters.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT)
        << "one is not among the intervals";
}

// ---- helpers ----

TEST(D3D9ResultNameTest, EveryKnownCodeHasItsNameAndUnknownCodesShareOneBuffer) {
    struct Known {
        HRESULT code;
        const char* name;
    };
    // The list macro is expanded into pairs of code and spelled name, so an entry added to the
    // list is checked here without being typed again.
    const Known known[] = {
#define VIREO_TEST_RESULT(name, value) {static_cast<HRESULT>(value), #name},
        VIREO_D3D9_RESULT_LIST(VIREO_TEST_RESULT)
#undef VIREO_TEST_RESULT
    };
    // Guards the loop below: without a fixed count, an entry dropped from the list would simply no
    // longer be tested. A change of the list has to change this number too.
    ASSERT_EQ(sizeof(known) / sizeof(known[0]), 27u);
    for (const Known& entry : known) {
        EXPECT_STREQ(d3d9ResultName(entry.code), entry.name);
    }
    // Written as a number and not taken from the list, which would agree with itself even if a
    // value in it were wrong.
    EXPECT_STREQ(d3d9ResultName(static_cast<HRESULT>(0x88760868u)), "D3DERR_DEVICELOST");
    // An unknown code is returned as 0x and eight upper-case hexadecimal digits. The text has to
    // be compared before the next unknown code is looked up, because that call writes over it.
    const char* first = d3d9ResultName(static_cast<HRESULT>(0x12345678u));
    EXPECT_STREQ(first, "0x12345678");
    const char* second = d3d9ResultName(static_cast<HRESULT>(0x8000FFFFu));
    // Equal pointers, not equal texts: a caller that keeps the name of an unknown code has to copy
    // it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "0x8000FFFF");
}

TEST(D3D9FormatHelperTest, BitsStencilBitsAndMultisampleTypesFollowTheTables) {
    HostTestCapture capture;
    // The bits are those counted for storage, so R8G8B8 has 32 and not 24. Block formats give the
    // average over a 4 x 4 block: DXT1 has 8 bytes for 16 pixels, hence 4 bits, and DXT5 has 16
    // bytes, hence 8.
    const struct {
        D3DFORMAT format;
        int32_t bits;
        int32_t stencil;
    } formats[] = {{D3DFMT_R8G8B8, 32, 0},
                   {D3DFMT_A8R8G8B8, 32, 0},
                   {D3DFMT_R5G6B5, 16, 0},
                   {D3DFMT_D24S8, 32, 8},
                   {D3DFMT_D24X4S4, 32, 4},
                   {D3DFMT_D15S1, 16, 1},
                   {D3DFMT_D16, 16, 0},
                   {D3DFMT_DXT1, 4, 0},
                   {D3DFMT_DXT5, 8, 0},
                   {D3DFMT_A16B16G16R16F, 64, 0},
                   {D3DFMT_A32B32G32R32F, 128, 0},
                   {kD3DFormatINTZ, 32, 8},
                   {kD3DFormatDF16, 16, 0},
                   {kD3DFormatNULL, 0, 0},
                   {D3DFMT_UNKNOWN, 0, 0}};
    for (const auto& entry : formats) {
        EXPECT_EQ(d3d9FormatBitsPerPixel(entry.format), entry.bits) << entry.format;
        EXPECT_EQ(d3d9FormatStencilBits(entry.format), entry.stencil) << entry.format;
    }
    // Has to stand before the unknown format below. It shows that the formats of zero bits,
    // D3DFMT_UNKNOWN among them, are answers from the table and not errors.
    EXPECT_EQ(capture.errors(), 0);
    // A format outside the table is reported once and then counted as 32 bits, so the caller still
    // gets a usable size.
    EXPECT_EQ(d3d9FormatBitsPerPixel(999), 32);
    EXPECT_EQ(capture.errors("size of a pixel"), 1);
    EXPECT_EQ(d3d9MultisampleTypeFor(0), D3DMULTISAMPLE_NONE);
    // One sample cannot be passed on as it is, because the value 1 in Direct3D 9 means the
    // non-maskable type. From 2 to 16 the count and the type have the same number.
    EXPECT_EQ(d3d9MultisampleTypeFor(1), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(d3d9MultisampleTypeFor(2), 2u);
    EXPECT_EQ(d3d9MultisampleTypeFor(16), 16u);
    EXPECT_EQ(d3d9MultisampleTypeFor(17), D3DMULTISAMPLE_NONE);
    EXPECT_EQ(d3d9MultisampleTypeFor(-3), D3DMULTISAMPLE_NONE);
    // Only 17 and -3 are reported; 0 and 1 give no multisampling without an error.
    EXPECT_EQ(capture.errors("sample count"), 2);
}

// ---- capabilities ----

class D3D9CapsTest : public D3D9RuntimeTest {
protected:
    // The test's own record, separate from the one getGraphicsCaps() returns.
    GraphicsCaps caps;
    // An ASSERT in a helper leaves only the helper, so the tests wrap this call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. Changes to the adapter model have to be made before
    // it.
    void load() {
        ASSERT_TRUE(loadDirect3D9Runtime(D3DDEVTYPE_HAL));
        fillD3D9Caps(caps);
    }
};

TEST_F(D3D9CapsTest, TheDefaultAdapterFillsTheRecordFromItsCaps) {
    ASSERT_NO_FATAL_FAILURE(load());
    const D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    EXPECT_STREQ(caps.rendererName.c_str(), kD3D9AdapterDescription);
    // The version text ends with the driver's file name and its version in four parts, closed by
    // the bracket that the prefix leaves open.
    EXPECT_EQ(caps.fullVersionText.c_str(), std::string(kD3D9VersionPrefix) + "vireo_host_d3d9 9.18.0.1]");
    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.maxColorSurfaces, 4);
    EXPECT_EQ(caps.maxTextureSize, static_cast<int32_t>(model.caps.MaxTextureWidth));
    EXPECT_EQ(caps.maxAnisotropy, static_cast<int32_t>(model.caps.MaxAnisotropy));
    EXPECT_EQ(caps.hasCompressedTextures, 1);
    EXPECT_EQ(caps.hasNativeDepthTexture, 1);
    EXPECT_EQ(caps.hasHardwareShadowMaps, 1);
    EXPECT_EQ(caps.nonPowerOfTwoLevel, 2);
    const D3D9CapsRecord& record = getD3D9Caps();
    EXPECT_EQ(record.maxPresentInterval, 2);
    // Two entries that must agree whatever the adapter supports, so they are compared with each
    // other and not with a fixed value.
    EXPECT_EQ(record.renderTextureFormatSupported[7], record.renderTextureFormatSupported[0]);
    EXPECT_EQ(record.renderTextureFormatSupported[3], 1) << "render textures and D16 depth textures";
    EXPECT_GE(record.videoMemoryMB, kD3D9MinimumVideoMemoryMB);
    // The host counts the calls it refuses; none here means that the caps were gathered with calls
    // it accepts.
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
}

TEST_F(D3D9CapsTest, WithoutPostBlendTargetsThereIsOneColourTarget) {
    D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    model.caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    // Four targets are still claimed, so the single one expected can only come from the missing
    // blending bit.
    model.caps.NumSimultaneousRTs = 4;
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(caps.maxColorSurfaces, 1);
}

// An adapter's identity and the three flags expected from it. The old GPU flag needs vendor 0x10DE
// with pixel shader 2.0, and the old driver flag needs that and a driver up to the boundary:
// ending in 23BB it is set, one higher in 23BC it is not, and with shader 3.0 it stays clear even
// at 23BB. The depth resolve needs both the RESZ format and vendor 0x1002.
struct D3D9WorkaroundCase {
    uint32_t vendor;
    uint32_t pixelShaderVersion;
    uint64_t driverVersion;
    bool resz;
    uint8_t oldGpu;
    uint8_t oldDriver;
    uint8_t reszResolve;
};

// The fixture is already a gtest test class, so only the parameter interface is added to it.
class D3D9WorkaroundTest : public D3D9CapsTest, public testing::WithParamInterface<D3D9WorkaroundCase> {};

TEST_P(D3D9WorkaroundTest, VendorAndDriverSetTheirFlags) {
    const D3D9WorkaroundCase& workaround = GetParam();
    D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    model.identifier.VendorId = workaround.vendor;
    model.identifier.DriverVersion = workaround.driverVersion;
    model.caps.PixelShaderVersion = workaround.pixelShaderVersion;
    // The adapter announces this depth resolve as a render-target surface of a special format, so
    // adding the format to the model is enough to offer it.
    if (workaround.resz) {
        model.formats.pushBack(
            D3D9FormatSupport{kD3DFormatRESZ, D3DUSAGE_RENDERTARGET, 1u << D3DRTYPE_SURFACE});
    }
    ASSERT_NO_FATAL_FAILURE(load());
    const D3D9CapsRecord& record = getD3D9Caps();
    EXPECT_EQ(record.isOldGpu, workaround.oldGpu);
    EXPECT_EQ(record.isOldDriver, workaround.oldDriver);
    EXPECT_EQ(record.hasReszResolve, workaround.reszResolve);
    // An old GPU also loses depth textures, hardware shadow maps and entry 1 of the render texture
    // formats, whatever the model's format list says.
    if (workaround.oldGpu != 0) {
        EXPECT_EQ(caps.hasDepthTextures, 0);
        EXPECT_EQ(caps.hasHardwareShadowMaps, 0);
        EXPECT_EQ(record.renderTextureFormatSupported[1], 0);
    }
}

// 6.14.10.9147 is 0x0006000E000A23BB.
INSTANTIATE_TEST_SUITE_P(
    Drivers, D3D9WorkaroundTest,
    testing::Values(
        D3D9WorkaroundCase{0x10DE, d3dPixelShaderVersion(2, 0), 0x0006000E000A23BBull, false, 1, 1, 0},
        D3D9WorkaroundCase{0x10DE, d3dPixelShaderVersion(2, 0), 0x0006000E000A23BCull, false, 1, 0, 0},
        D3D9WorkaroundCase{0x10DE, d3dPixelShaderVersion(3, 0), 0x0006000E000A23BBull, false, 0, 0, 0},
        D3D9WorkaroundCase{0x1002, d3dPixelShaderVersion(3, 0), 0, true, 0, 0, 1},
        D3D9WorkaroundCase{0x10DE, d3dPixelShaderVersion(3, 0), 0, true, 0, 0, 0},
        D3D9WorkaroundCase{0x1002, d3dPixelShaderVersion(3, 0), 0, false, 0, 0, 0}));

TEST_F(D3D9CapsTest, TextureFormatsFallBackAsTheTableSays) {
    D3D9AdapterModel& model = getD3D9HostConfig().adapters[0];
    // The index stays where it is after an erase, because the next format has moved into that
    // place; stepping on would skip it.
    for (size_t i = 0; i < model.formats.size();) {
        if (model.formats[i].format == D3DFMT_DXT5 || model.formats[i].format == D3DFMT_A8) {
            model.formats.erase(i);
        } else {
            ++i;
        }
    }
    ASSERT_NO_FATAL_FAILURE(load());
    // The format lookup reads the global caps, while load() filled the test's own record, so the
    // flag is carried over before the first lookup.
    getGraphicsCaps().hasCompressedTextures = caps.hasCompressedTextures;
    const D3D9FormatInfo& fallback = getTextureFormatInfo(kTextureFormatA8R8G8B8, true);
    EXPECT_EQ(fallback.format, D3DFMT_A8R8G8B8);
    // Compares addresses: both lookups have to end at the same table entry, not just at one with
    // an equal format.
    EXPECT_EQ(&getTextureFormatInfo(kTextureFormatDxt5, false), &fallback) << "needs all three block formats";
    EXPECT_EQ(&getTextureFormatInfo(kTextureFormatDxt3, false), &fallback) << "DXT3 alone is not enough";
    EXPECT_EQ(getTextureFormatInfo(kTextureFormatA8, false).format, D3DFMT_A8L8)
        << "alpha through luminance-alpha";
    EXPECT_EQ(getTextureFormatInfo(kTextureFormatR5G6B5, false).format, D3DFMT_R5G6B5);
    // The two block formats fall back by their alpha: the RGBA one keeps an alpha channel in
    // A8R8G8B8, and the RGB one goes to X8R8G8B8, which has none.
    EXPECT_EQ(getTextureFormatInfo(kTextureFormatBlock16Rgba, false).format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(getTextureFormatInfo(kTextureFormatBlock8Rgb, false).format, D3DFMT_X8R8G8B8);
    // Undoes the change to the global caps, which the fixture's TearDown does not touch.
    getGraphicsCaps().reset();
}

} // namespace

} // namespace vireo
