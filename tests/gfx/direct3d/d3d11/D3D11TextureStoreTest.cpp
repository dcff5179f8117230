// The Direct3D 11 texture records and samplers: the record pool (the 256th record opens a second block, a
// slot released in the first block is handed out again once the block in use is full), a render texture's
// record adopted and bound (the bias kept through a NaN, one SetSamplers for the same sampler twice, the
// colour target being rendered to never bound), the sampler's filter (anisotropic at 10.0 and above only,
// comparison filters for comparison sampling), parameters and deletion.
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "support/D3D11DeviceFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vireo {

namespace {

using namespace host;

// The context keeps its stages from the vertex stage on.
constexpr int kPixelStageIndex = static_cast<int>(D3D11Stage::Pixel) - 1;

// Follows the pool through one full block and into the next. A block holds 255 records, so the
// first loop fills block one and the allocation after it opens block two. A slot freed in block
// one is not reused at once: allocation stays with the block in use until that is full, and only
// then falls back to earlier free slots before a third block would be opened.
TEST(D3D11TextureRecordPoolTest, TheNextBlockOpensAtThe256thRecordAndFreedSlotsComeBack) {
    D3D11TextureRecordPool pool(kMemLabelGfxDevice);
    std::vector<D3D11TextureRecord*> records;
    for (uint32_t i = 0; i < kD3D11TextureRecordBlockSlots; ++i) {
        records.push_back(pool.allocate());
    }
    EXPECT_EQ(pool.blockCount(), 1u);
    records.push_back(pool.allocate());
    EXPECT_EQ(pool.blockCount(), 2u) << "the 256th record";
    D3D11TextureRecord* freed = records[10];
    pool.release(freed);
    // The second block is in use and has room: the freed slot waits.
    D3D11TextureRecord* next = pool.allocate();
    EXPECT_NE(next, freed);
    // Two slots of the second block are already taken, so counting from 2 hands out the remaining
    // 253 and fills it exactly.
    for (uint32_t i = 2; i < kD3D11TextureRecordBlockSlots; ++i) {
        pool.allocate();
    }
    EXPECT_EQ(pool.allocate(), freed) << "once the second block is full the first block's free slot serves";
    EXPECT_EQ(pool.blockCount(), 2u);
    // Both blocks are full again: 255 + 1, less the one released, plus 1 + 253 + 1 makes 510.
    EXPECT_EQ(pool.liveRecords(), 2 * kD3D11TextureRecordBlockSlots);
    pool.release(nullptr);
}

// Adds one 8x8 colour surface whose texture is registered with the store under its own id, giving
// the tests a texture to bind without uploading any data.
class D3D11TextureStoreTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        // A fatal failure in the base SetUp does not stop this one, so it has to leave by itself
        // when there is no device.
        if (device == nullptr) {
            return;
        }
        // The id must be set before the surface's objects are made, because the store's record is
        // found by that id.
        surface.textureId = device->createTextureId();
        surface.width = 8;
        surface.height = 8;
        ASSERT_TRUE(createD3D11ColorSurfaceObjects(surface));
        ASSERT_NE(findD3D11TextureRecord(surface.textureId), nullptr) << "a render texture is adopted";
    }
    void TearDown() override {
        // The surface's views go before the base fixture takes down the device they were made on.
        surface.releaseViews();
        D3D11DeviceFixture::TearDown();
    }
    // Dereferences the look-up without a check, relying on SetUp having asserted that the record
    // exists.
    const D3D11TextureRecord& record() const { return *findD3D11TextureRecord(surface.textureId); }

    D3D11ColorSurface surface;
};

TEST_F(D3D11TextureStoreTest, BindingKeepsTheBiasThroughANaNAndSetsTheSameSamplerOnce) {
    // Taken as a starting point, so that only the sampler calls made by the three bindings below
    // are counted.
    const uint64_t samplers = d3d11CallCount(D3D11Call::SetSamplers);
    device->setTexture(2, 0, 0, surface.textureId, 2, 0.5f);
    EXPECT_FLOAT_EQ(record().sampling.mipBias, 0.5f);
    EXPECT_EQ(context->bindings().stages[kPixelStageIndex].resources[0], record().shaderView);
    device->getTextureStore().bindTexture(2, 0, 0, surface.textureId,
                                          std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(record().sampling.mipBias, 0.5f) << "a NaN keeps the bias";
    device->getTextureStore().bindTexture(2, 0, 0, surface.textureId, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(record().sampling.mipBias, 0.5f);
    // Neither NaN nor infinity replaces the bias of 0.5, so all three bindings ask for the same
    // sampler and only the first reaches the context.
    EXPECT_EQ(d3d11CallCount(D3D11Call::SetSamplers) - samplers, 1u) << "the same sampler at the same slot";
    EXPECT_EQ(device->fixedFunctionKey().stageCount, 1u);
    EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
}

TEST_F(D3D11TextureStoreTest, TheColourTargetBeingRenderedToIsNeverBound) {
    RenderSurfaceHandle colors[1] = {&surface};
    device->setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    // Direct3D 11 does not allow a resource to be read by a shader while it is bound for output,
    // so the store refuses and the slot stays empty.
    EXPECT_FALSE(device->getTextureStore().bindTexture(2, 1, 1, surface.textureId, 0.0f));
    EXPECT_EQ(context->bindings().stages[kPixelStageIndex].resources[1], nullptr);
    bindEyeRenderSurfaces(0);
    // The same call succeeds once the eye surfaces are the target again, which shows that the
    // refusal came from the render target and not from the id or the slot.
    EXPECT_TRUE(device->getTextureStore().bindTexture(2, 1, 1, surface.textureId, 0.0f));
}

// One row: the feature level, the sampling key's filter, anisotropy and flags, and the Direct3D
// filter that these must give.
struct FilterCase {
    int32_t level;
    int32_t filter;
    int32_t anisotropy;
    uint8_t flags;
    D3D11_FILTER expected;
};

class D3D11SamplerFilterTest : public D3D11DeviceFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(D3D11SamplerFilterTest, AnisotropyNeedsLevel10AndComparisonSamplingItsOwnFilters) {
    // The level is overwritten in the capability record before a sampler is asked for, so one
    // device can stand for several levels.
    getD3D11Caps().featureLevel = GetParam().level;
    D3D11SamplingKey key;
    key.filter = static_cast<uint8_t>(GetParam().filter);
    key.anisotropy = static_cast<uint8_t>(GetParam().anisotropy);
    key.flags = GetParam().flags;
    ID3D11SamplerState* sampler = device->getTextureStore().getSamplerState(key);
    ASSERT_NE(sampler, nullptr);
    D3D11_SAMPLER_DESC desc{};
    sampler->GetDesc(&desc);
    EXPECT_EQ(desc.Filter, GetParam().expected);
    EXPECT_EQ(desc.ComparisonFunc,
              GetParam().level < kD3D11Level100 ? D3D11_COMPARISON_LESS_EQUAL : D3D11_COMPARISON_LESS);
    // Asking again with an equal key must give the same object.
    EXPECT_EQ(device->getTextureStore().getSamplerState(key), sampler) << "one sampler per key";
}

// The rows mark the edges of the choice. Anisotropy 2 at level 10.0 wins over filter 1, but a
// value of 1 does not count as anisotropic, and 8 at level 9.3 falls back to the plain filter. In
// the last row the comparison flag beats an anisotropy of 8.
INSTANTIATE_TEST_SUITE_P(
    Keys, D3D11SamplerFilterTest,
    ::testing::Values(FilterCase{kD3D11Level110, 0, 0, 0, D3D11_FILTER_MIN_MAG_MIP_POINT},
                      FilterCase{kD3D11Level110, 1, 0, 0, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
                      FilterCase{kD3D11Level110, 2, 0, 0, D3D11_FILTER_MIN_MAG_MIP_LINEAR},
                      FilterCase{kD3D11Level110, 0, 4, 0, D3D11_FILTER_ANISOTROPIC},
                      FilterCase{kD3D11Level100, 1, 2, 0, D3D11_FILTER_ANISOTROPIC},
                      FilterCase{kD3D11Level93, 1, 8, 0, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
                      FilterCase{kD3D11Level110, 1, 1, 0, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT},
                      FilterCase{kD3D11Level110, 1, 8, kD3D11SamplingComparison,
                                 D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT}));

TEST_F(D3D11TextureStoreTest, ParametersSetTheSamplingKeyAndUnknownIdsChangeNothing) {
    device->setTextureParams(surface.textureId, 2, 2, 1, 4, false, 0);
    EXPECT_EQ(record().sampling.filter, kD3D11FilterTrilinear);
    EXPECT_EQ(record().sampling.wrap, kD3D11WrapClamp);
    EXPECT_EQ(record().sampling.anisotropy, 4);
    EXPECT_NE(record().sampling.flags & kD3D11SamplingParamsSet, 0);
    // An id that has no record: setting its sampling gives null and binding it gives false, and
    // the known texture is still in place afterwards.
    EXPECT_EQ(device->getTextureStore().setTextureSampling(surface.textureId + 1000, 1, 0, 0, 1), nullptr);
    EXPECT_FALSE(device->getTextureStore().bindTexture(2, 0, 0, surface.textureId + 1000, 0.0f));
    EXPECT_EQ(device->getNativeTexture(surface.textureId), record().texture);
}

TEST_F(D3D11TextureStoreTest, TexturesOnPixelUnitsAboveSevenNeverRaiseTheKeyAboveEightStages) {
    for (int32_t unit = 0; unit < 16; ++unit) {
        // Binds all sixteen units and makes unit 9 the only cube, so a stage count or cube mask
        // that did not stop at eight would show it.
        device->setTexture(2, unit, unit, surface.textureId, unit == 9 ? 4 : 2, 0.0f);
    }
    EXPECT_EQ(device->fixedFunctionKey().stageCount, 8u) << "the fixed-function layouts hold eight stages";
    EXPECT_EQ(device->fixedFunctionKey().cubeMask, 0u) << "unit 9's cube is no fixed-function stage";
    device->setTexture(2, 3, 3, surface.textureId, 4, 0.0f);
    // A cube on unit 3 does set its bit, giving a mask of 8. Without this the zero above could
    // simply mean that the mask is never filled.
    EXPECT_EQ(device->fixedFunctionKey().cubeMask, 1u << 3);
}

} // namespace

} // namespace vireo
