// The Direct3D 9 device's failures to make a texture: one the layer refuses (out of video memory) is the
// device's failure, noted naming the texture (what ends a batch run); one refused because the device is lost
// is not, since the device makes its resources again after the reset.
#include "gfx/images/TextureFormat.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vireo {
namespace {

struct RefusedTextureCase {
    const char* name;
    host::HRESULT result;
    bool noted;
};

// A case prints as its name.
void PrintTo(const RefusedTextureCase& c, std::ostream* out) {
    *out << c.name;
}

class D3D9RefusedTextureTest : public D3D9DeviceFixture,
                               public testing::WithParamInterface<RefusedTextureCase> {
protected:
    void TearDown() override {
        clearGraphicsDeviceFailure();
        D3D9DeviceFixture::TearDown();
    }
};

TEST_P(D3D9RefusedTextureTest, ATextureTheLayerRefusesIsTheDevicesFailureUnlessTheDeviceIsLost) {
    clearGraphicsDeviceFailure();
    const TextureId id = device->createTextureId();
    host::injectD3D9Failure(host::D3D9Call::CreateTexture, GetParam().result);
    const std::vector<uint8_t> texels(4 * 4 * 4, 0x30);
    device->uploadTexture2D(id, 2, texels.data(), static_cast<int32_t>(texels.size()), 4, 4,
                            kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    EXPECT_EQ(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(hasGraphicsDeviceFailure(), GetParam().noted);
    if (GetParam().noted) {
        const std::string failure = getGraphicsDeviceFailure();
        EXPECT_NE(failure.find("Direct3D 9: "), std::string::npos) << failure;
        EXPECT_NE(failure.find("(4 x 4, 1 levels"), std::string::npos) << failure;
        EXPECT_EQ(failure.find('\n'), std::string::npos) << failure;
    }
    device->deleteTexture(id);
}

INSTANTIATE_TEST_SUITE_P(
    Results, D3D9RefusedTextureTest,
    testing::Values(RefusedTextureCase{"OutOfVideoMemory", host::D3DERR_OUTOFVIDEOMEMORY, true},
                    RefusedTextureCase{"DeviceLost", host::D3DERR_DEVICELOST, false}),
    [](const testing::TestParamInfo<RefusedTextureCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
