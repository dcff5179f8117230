// Textures made outside the engine on the Direct3D 9 device: a texture of the device handed to
// updateExternalTexture (a script's external texture) becomes the id's texture, the engine's own texture of
// the id freed and the outside texture's reference given back when the id goes; anything else (a vertex
// buffer, a pointer to no object of the device, the null id) is reported and changes nothing.
#include "gfx/images/TextureFormat.h"
#include "support/D3D9DeviceFixture.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

using namespace host;

uint32_t referencesOf(D3D9Unknown* object) {
    object->AddRef();
    return object->Release();
}

class D3D9OutsideTextureTest : public D3D9DeviceFixture {
protected:
    // An id with a texture of the engine's own.
    TextureId engineTexture() {
        const TextureId id = device->createTextureId();
        const std::vector<uint8_t> texels(4 * 4 * 4, 0x10);
        device->uploadTexture2D(id, 2, texels.data(), static_cast<int32_t>(texels.size()), 4, 4,
                                kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        EXPECT_NE(device->getNativeTexture(id), nullptr);
        return id;
    }
};

TEST_F(D3D9OutsideTextureTest, AnOutsideTextureBecomesTheIdsTextureAndIsLetGoOfWithTheId) {
    IDirect3DTexture9* outside = nullptr;
    ASSERT_EQ(native->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &outside, nullptr), D3D_OK);
    const uint32_t references = referencesOf(outside);
    const TextureId id = engineTexture();
    ReportCapture reports;
    device->updateExternalTexture(id, outside);
    EXPECT_EQ(reports.count(), 0u) << (reports.messages.empty() ? "" : reports.messages[0]);
    EXPECT_EQ(device->getNativeTexture(id), static_cast<IDirect3DBaseTexture9*>(outside));
    EXPECT_EQ(referencesOf(outside), references + 1);
    device->deleteTexture(id);
    EXPECT_EQ(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(referencesOf(outside), references);
    outside->Release();
}

TEST_F(D3D9OutsideTextureTest, AnythingButATextureOfTheDeviceIsReportedAndChangesNothing) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(native->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    IDirect3DTexture9* outside = nullptr;
    ASSERT_EQ(native->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &outside, nullptr), D3D_OK);
    int notAnObject = 0;
    const TextureId id = engineTexture();
    void* const engines = device->getNativeTexture(id);
    struct Case {
        const char* name;
        TextureId texture;
        void* object;
    };
    const Case cases[] = {{"a vertex buffer", id, buffer},
                          {"no object of the device", id, &notAnObject},
                          {"null", id, nullptr},
                          {"the null id", 0, outside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        device->updateExternalTexture(c.texture, c.object);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_FALSE(reports.contains("unsupported"));
        EXPECT_EQ(device->getNativeTexture(id), engines);
    }
    device->deleteTexture(id);
    outside->Release();
    buffer->Release();
}

} // namespace
} // namespace vireo
