// Textures made outside the engine on the Direct3D 11 device: a shader view or a texture of the device
// handed to updateExternalTexture (a script's external texture) becomes the id's texture, bound when the id
// is, the engine's own texture of the id freed and the outside objects' references given back when the id
// goes; anything else (a buffer's view, a pointer to no object of the device, the null id) is reported and
// changes nothing. A view attached to an id or made into a record of its own carries the view's texture.
#include "gfx/direct3d/d3d11/D3D11TextureStore.h"
#include "gfx/images/TextureFormat.h"
#include "support/D3D11DeviceFixture.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vireo {
namespace {

using namespace host;

// A 4 x 4 texture made outside the engine and its shader view, each with the one reference of its maker.
struct OutsideTexture {
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;

    OutsideTexture() {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = 4;
        desc.Height = 4;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        const std::vector<uint8_t> texels(4 * 4 * 4, 0x7f);
        D3D11_SUBRESOURCE_DATA data{texels.data(), 16, 0};
        EXPECT_EQ(getD3D11Device()->CreateTexture2D(&desc, &data, &texture), S_OK);
        EXPECT_EQ(getD3D11Device()->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    }
    ~OutsideTexture() {
        view->Release();
        texture->Release();
    }
    OutsideTexture(const OutsideTexture&) = delete;
    OutsideTexture& operator=(const OutsideTexture&) = delete;
};

// The references an object has now.
uint32_t referencesOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class D3D11OutsideTextureTest : public D3D11DeviceFixture {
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

    // The resource of the pixel stage's view in slot 0.
    ID3D11Resource* boundPixelTexture() const {
        const int pixel = static_cast<int>(D3D11Stage::Pixel) - 1;
        const ID3D11ShaderResourceView* bound = context->bindings().stages[pixel].resources[0];
        return bound != nullptr ? bound->resource() : nullptr;
    }
};

struct OutsideObjectCase {
    const char* name;
    bool passView; // else the texture itself
};

// A case prints as its name (its bytes hold pointers).
void PrintTo(const OutsideObjectCase& c, std::ostream* out) {
    *out << c.name;
}

class D3D11OutsideObjectTest : public D3D11OutsideTextureTest,
                               public testing::WithParamInterface<OutsideObjectCase> {};

TEST_P(D3D11OutsideObjectTest, AnOutsideTextureBecomesTheIdsTextureAndIsLetGoOfWithTheId) {
    OutsideTexture outside;
    const uint32_t textureReferences = referencesOf(outside.texture);
    const uint32_t viewReferences = referencesOf(outside.view);
    const TextureId id = engineTexture();
    const int32_t liveBefore = d3d11LiveObjectCount();
    ReportCapture reports;
    device->updateExternalTexture(id, GetParam().passView ? static_cast<void*>(outside.view)
                                                          : static_cast<void*>(outside.texture));
    EXPECT_EQ(reports.count(), 0u) << (reports.messages.empty() ? "" : reports.messages[0]);
    EXPECT_EQ(device->getNativeTexture(id), static_cast<ID3D11Resource*>(outside.texture));
    // The engine's texture and its view went; a texture handed in got a view of the device's making.
    EXPECT_EQ(d3d11LiveObjectCount(), liveBefore - 2 + (GetParam().passView ? 0 : 1));
    device->setTexture(kD3D11StagePixel, 0, 0, id, 2, 0.0f);
    EXPECT_EQ(boundPixelTexture(), static_cast<ID3D11Resource*>(outside.texture));
    device->deleteTexture(id);
    EXPECT_EQ(device->getNativeTexture(id), nullptr);
    EXPECT_EQ(referencesOf(outside.texture), textureReferences);
    EXPECT_EQ(referencesOf(outside.view), viewReferences);
}

INSTANTIATE_TEST_SUITE_P(Objects, D3D11OutsideObjectTest,
                         testing::Values(OutsideObjectCase{"ShaderView", true},
                                         OutsideObjectCase{"Texture", false}),
                         [](const testing::TestParamInfo<OutsideObjectCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(D3D11OutsideTextureTest, AnythingButATextureOrItsViewIsReportedAndChangesNothing) {
    D3D11_BUFFER_DESC bufferDesc{};
    bufferDesc.ByteWidth = 64;
    bufferDesc.Usage = D3D11_USAGE_DEFAULT;
    bufferDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Buffer* buffer = nullptr;
    ASSERT_EQ(getD3D11Device()->CreateBuffer(&bufferDesc, nullptr, &buffer), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_R32_FLOAT;
    viewDesc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    viewDesc.Buffer.NumElements = 16;
    ID3D11ShaderResourceView* bufferView = nullptr;
    ASSERT_EQ(getD3D11Device()->CreateShaderResourceView(buffer, &viewDesc, &bufferView), S_OK);
    int notAnObject = 0;
    const TextureId id = engineTexture();
    void* const engines = device->getNativeTexture(id);
    struct Case {
        const char* name;
        TextureId texture;
        void* object;
    };
    OutsideTexture outside;
    const Case cases[] = {{"a buffer's view", id, bufferView},
                          {"a buffer", id, buffer},
                          {"no object of the device", id, &notAnObject},
                          {"null", id, nullptr},
                          {"the null id", 0, outside.view}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        device->updateExternalTexture(c.texture, c.object);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_FALSE(reports.contains("unsupported"));
        EXPECT_EQ(device->getNativeTexture(id), engines);
    }
    bufferView->Release();
    buffer->Release();
    device->deleteTexture(id);
}

TEST_F(D3D11OutsideTextureTest, AViewsRecordHoldsItsTextureAndAnAttachedViewReplacesTheIdsTexture) {
    OutsideTexture outside;
    const uint32_t textureReferences = referencesOf(outside.texture);
    D3D11TextureRecord* record = device->createTextureRecordFromNativeView(outside.view);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, static_cast<ID3D11Resource*>(outside.texture));
    EXPECT_EQ(record->shaderView, outside.view);
    EXPECT_EQ(referencesOf(outside.texture), textureReferences + 1);
    releaseD3D11TextureRecord(record);
    EXPECT_EQ(referencesOf(outside.texture), textureReferences);

    const TextureId fresh = device->createTextureId();
    ASSERT_TRUE(device->attachNativeViewToTexture(fresh, outside.view));
    EXPECT_EQ(device->getNativeTexture(fresh), static_cast<ID3D11Resource*>(outside.texture));
    EXPECT_FALSE(device->attachNativeViewToTexture(fresh, nullptr));
    device->deleteTexture(fresh);
    EXPECT_EQ(referencesOf(outside.texture), textureReferences);
}

} // namespace
} // namespace vireo
