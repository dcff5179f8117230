// The Direct3D 11 host layer's drawing half in an X11 window under an X server of the test's own: a swap
// chain on a mapped window presents a triangle drawn into its buffer, read back from the X server with the
// picture's top row at the window's top; the device's own hidden window stays out of the way.
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "host/d3d11/D3D11Host.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "support/D3D11TestPrograms.h"
#include "support/MesaDriverPin.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace vireo {

namespace {

using namespace host;

// Each test gets a window system of its own: SetUp starts an X server, opens the host's X11
// windowing on it, creates a visible window, and builds a device, a factory and a swap chain for
// that window. The test draws through the immediate context and presents. The result is then read
// over m_peer, a separate X connection, so the check sees what the server holds rather than what
// the renderer believes it drew. TearDown releases the objects, checks the live and refused
// counts, and closes window, connections and server in that order.
host::LResult d3d11WindowTestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                  host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

class D3D11WindowTest : public testing::Test {
protected:
    // Shared by the window, the swap chain's buffer and the viewport, so one buffer pixel is one
    // window pixel and windowPixel needs no scaling.
    static constexpr uint32_t kWidth = 96;
    static constexpr uint32_t kHeight = 64;

    // A failed ASSERT leaves this function at once. The test body is then skipped but TearDown
    // still runs, so it has to cope with members that were not reached and are still null or 0.
    void SetUp() override {
        (void)g_mesaDriverPinned;
        ASSERT_TRUE(m_server.start()) << "Xvfb could not be started";
        // Filled here rather than at construction because the display name is needed from a
        // started server. Both variables have to be in place before the window system is opened.
        m_display.emplace("DISPLAY", m_server.name().c_str());
        m_runtimeDir.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        ASSERT_TRUE(openWindowSystem(WindowSystemKind::X11));
        m_peer = XOpenDisplay(m_server.name().c_str());
        ASSERT_NE(m_peer, nullptr);
        WindowClass windowClass{};
        windowClass.wndProc = d3d11WindowTestProc;
        windowClass.lpszClassName = u"D3D11WindowTestClass";
        ASSERT_NE(registerClass(windowClass), 0);
        // A popup has no frame to shift the picture, and WS_VISIBLE matters to the read back:
        // XGetImage fails on a window that is not viewable.
        m_window = createWindow(0, u"D3D11WindowTestClass", u"d3d11", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                kHeight, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        setD3D11RuntimeAvailable(true);
        // Configuration and log are reset before the first device call, because TearDown expects a
        // refused total of zero.
        resetD3D11HostConfig();
        resetD3D11CallLog();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, 0, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    &m_device, nullptr, &m_context),
                  S_OK);
        ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory, reinterpret_cast<void**>(&m_factory)), S_OK);
        DXGI_SWAP_CHAIN_DESC desc{};
        desc.BufferDesc.Width = kWidth;
        desc.BufferDesc.Height = kHeight;
        desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = m_window;
        desc.Windowed = 1;
        ASSERT_EQ(m_factory->CreateSwapChain(m_device, &desc, &m_swapChain), S_OK);
    }

    void TearDown() override {
        // Reverse order of creation: swap chain, factory, context, device.
        for (IUnknown* object : {static_cast<IUnknown*>(m_swapChain), static_cast<IUnknown*>(m_factory),
                                 static_cast<IUnknown*>(m_context), static_cast<IUnknown*>(m_device)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        // Meaningful only after the releases above. A test that stops early on a failed ASSERT
        // keeps its own objects alive and fails here as well.
        EXPECT_EQ(d3d11LiveObjectCount(), 0);
        EXPECT_EQ(d3d11RefusedCallTotal(), 0u);
        setD3D11RuntimeAvailable(false);
        if (m_window != 0) {
            // The window goes before the window system that made it, and the peer connection
            // closes while its server is still running.
            destroyWindow(m_window);
        }
        closeWindowSystem();
        if (m_peer != nullptr) {
            XCloseDisplay(m_peer);
        }
        m_server.stop();
    }

    // The window's pixel as 0xRRGGBB, as the X server holds it.
    uint32_t windowPixel(int x, int y) {
        XImage* image = XGetImage(m_peer, getNativeWindow(m_window), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            // The top byte is set, which a masked pixel can never have, so a failed read matches
            // no expected colour.
            return 0xDEADBEEFu;
        }
        // Drops the byte above the 24 colour bits. Reading the rest as RRGGBB relies on a visual
        // with red in bits 16 to 23.
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(image);
        return pixel;
    }

    // Members are destroyed in reverse order, so the two environment entries go before the scratch
    // directory and the server they were given names from.
    XvfbServer m_server;
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_display;
    std::optional<HostTestEnvironment> m_runtimeDir;
    Display* m_peer = nullptr;
    WindowHandle m_window = 0;
    // References owned by the fixture, null until SetUp creates them.
    ID3D11Device* m_device = nullptr;
    ID3D11DeviceContext* m_context = nullptr;
    IDXGIFactory* m_factory = nullptr;
    IDXGISwapChain* m_swapChain = nullptr;
};

TEST_F(D3D11WindowTest, APresentedTriangleShowsInTheWindowTopRowsFirst) {
    ID3D11Texture2D* buffer = nullptr;
    ASSERT_EQ(m_swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(m_device->CreateRenderTargetView(buffer, nullptr, &view), S_OK);
    const std::vector<uint8_t> vertexBytecode = d3d11test::passThroughVertexProgram();
    const std::vector<uint8_t> pixelBytecode = d3d11test::colorPixelProgram();
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* pixel = nullptr;
    ASSERT_EQ(m_device->CreateVertexShader(vertexBytecode.data(), vertexBytecode.size(), nullptr, &vertex),
              S_OK);
    ASSERT_EQ(m_device->CreatePixelShader(pixelBytecode.data(), pixelBytecode.size(), nullptr, &pixel), S_OK);
    // The top-left half in yellow.
    const float vertices[3][8] = {
        {-1, 1, 0.5f, 1, 1, 1, 0, 1}, {1, 1, 0.5f, 1, 1, 1, 0, 1}, {-1, -1, 0.5f, 1, 1, 1, 0, 1}};
    // 96 bytes: three vertices of eight floats.
    const D3D11_BUFFER_DESC bufferDesc{
        sizeof(vertices), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA data{vertices, 0, 0};
    ID3D11Buffer* vertexBuffer = nullptr;
    ASSERT_EQ(m_device->CreateBuffer(&bufferDesc, &data, &vertexBuffer), S_OK);
    // Four position floats take 16 bytes, so the colour starts at 16 and the stride is 32. The
    // layout is created against the vertex program's bytecode, whose input signature has to carry
    // the same semantic names.
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    ID3D11InputLayout* layout = nullptr;
    ASSERT_EQ(m_device->CreateInputLayout(elements, 2, vertexBytecode.data(), vertexBytecode.size(), &layout),
              S_OK);
    const UINT stride = 32;
    const UINT offset = 0;
    m_context->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    m_context->IASetInputLayout(layout);
    m_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    m_context->VSSetShader(vertex, nullptr, 0);
    m_context->PSSetShader(pixel, nullptr, 0);
    const D3D11_VIEWPORT viewport{0, 0, kWidth, kHeight, 0, 1};
    m_context->RSSetViewports(1, &viewport);
    m_context->OMSetRenderTargets(1, &view, nullptr);
    // In eight bits: 0.125 * 255 = 31.9 gives 0x20, 0.25 * 255 = 63.75 gives 0x40, and 0.75 * 255
    // = 191.25 gives 0xBF, hence the 0x2040BF expected below.
    const float blue[4] = {0.125f, 0.25f, 0.75f, 1.0f};
    m_context->ClearRenderTargetView(view, blue);
    m_context->Draw(3, 0);
    ASSERT_EQ(m_swapChain->Present(0, 0), S_OK);
    XSync(m_peer, False);
    // The pixel's centre gives 2.5 / 96 + 2.5 / 64 = 0.07, well under the 1 of the diagonal, so it
    // is yellow. The opposite corner's sum is about 1.9, so it keeps the clear colour.
    EXPECT_EQ(windowPixel(2, 2), 0xFFFF00u) << "the triangle is at the window's top left";
    EXPECT_EQ(windowPixel(kWidth - 3, kHeight - 3), 0x2040BFu);
    // The test's own references have to be gone before TearDown counts live objects.
    for (IUnknown* object :
         {static_cast<IUnknown*>(layout), static_cast<IUnknown*>(vertexBuffer), static_cast<IUnknown*>(pixel),
          static_cast<IUnknown*>(vertex), static_cast<IUnknown*>(view), static_cast<IUnknown*>(buffer)}) {
        object->Release();
    }
}

} // namespace

} // namespace vireo
