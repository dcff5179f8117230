// The Direct3D 9 host layer's buffers and draws on the real Mesa: a coloured triangle from the caller's
// memory and from vertex and index buffers read back pixel by pixel against the triangle's own edge test;
// the depth test, blending, culling and wireframe fill; buffer locks (the flags' rules, no-overwrite appends
// that keep what was drawn before); the checks every draw makes (declaration, streams, index range,
// primitive counts, the scene bracket) and the primitives counted; default-pool buffers holding back a
// Reset until they are released, managed ones not.
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

using namespace host;

// Draws a triangle over the upper-left half of a small target and compares the pixels with a
// computed edge test. The fixture leaves each test a cleared target, a bound declaration for this
// vertex layout and an open scene; the test draws into it, and readBack closes the scene, copies
// the pixels and opens it again. Most checks then go through expectUpperLeft, which skips a narrow
// band along the diagonal. Tests that provoke refusals reset the call log around them, and a test
// that closes the scene itself opens it again before it ends.
struct ColoredVertex {
    float x, y, z;
    D3DCOLOR color;
};

// Must match ColoredVertex byte for byte: three floats fill bytes 0 to 11, the colour sits at 12,
// and a vertex is 16 bytes, the stride the draws pass.
constexpr D3DVERTEXELEMENT9 kColoredElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// Colours are 0xAARRGGBB. They are opaque because expectUpperLeft forces the alpha of what it
// reads to 0xFF before comparing.
constexpr D3DCOLOR kClearColor = 0xFF102030u;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;

class D3D9BufferDrawingTest : public D3D9HostFixture {
protected:
    void SetUp() override {
        // Runs first, since the window handed to CreateDevice comes from the base fixture.
        D3D9HostFixture::SetUp();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        // Hands out a reference the fixture must release. While it is held it also counts against
        // a Reset, which is why the reset test gives it up first.
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kColoredElements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        // Depth starts at 1.0, the farthest value, so the first triangle passes the default
        // less-or-equal test at any of the depths used here.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        if (device != nullptr) {
            // The result is ignored: a test that stopped early may already have closed the scene.
            device->EndScene();
        }
        // Reverse order of creation, skipping what a failed SetUp never made.
        for (D3D9Unknown* object :
             {static_cast<D3D9Unknown*>(declaration), static_cast<D3D9Unknown*>(backBuffer),
              static_cast<D3D9Unknown*>(device), static_cast<D3D9Unknown*>(runtime)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        D3D9HostFixture::TearDown();
    }

    // Reads the target between two scenes and leaves a new one open, so a test can go on drawing.
    // Nothing is cleared, and later draws land on the same picture. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::vector<uint32_t> readBack() {
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<uint32_t> pixels = readBackTarget(device, backBuffer);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        return pixels;
    }

    // Creates a buffer of exactly `count` vertices and copies them in. The caller owns the
    // returned reference, and gets null when creation fails.
    IDirect3DVertexBuffer9* makeVertexBuffer(const ColoredVertex* vertices, uint32_t count, uint32_t usage,
                                             D3DPOOL pool) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        const uint32_t bytes = count * sizeof(ColoredVertex);
        EXPECT_EQ(device->CreateVertexBuffer(bytes, usage, 0, pool, &buffer, nullptr), D3D_OK);
        void* data = nullptr;
        // Offset 0 with size 0 locks the whole buffer.
        if (buffer != nullptr && buffer->Lock(0, 0, &data, 0) == D3D_OK) {
            std::memcpy(data, vertices, bytes);
            buffer->Unlock();
        }
        return buffer;
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// The upper-left half of the target as clip-space corners: top left, top right, bottom left (clockwise on
// the screen, so the default culling keeps it).
void upperLeftTriangle(ColoredVertex out[3], D3DCOLOR color, float z) {
    // The fixture sets no transforms, so the default identity matrices leave these as clip-space
    // positions and z becomes the depth value directly. One colour on all three corners keeps the
    // interpolated colour constant.
    out[0] = ColoredVertex{-1.0f, 1.0f, z, color};
    out[1] = ColoredVertex{1.0f, 1.0f, z, color};
    out[2] = ColoredVertex{-1.0f, -1.0f, z, color};
}

// Pixel (x, y), rows from the top, against the triangle's diagonal x / W + y / H = 1 with Direct3D's pixel
// centres on whole coordinates: 1 inside, 0 outside, -1 too near the edge to say.
int upperLeftCoverage(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    // Negative on the upper-left side of the diagonal, positive beyond it. In a 100 by 50 target,
    // pixel (10, 10) gives 0.1 + 0.2 - 1 = -0.7.
    const double distance = static_cast<double>(x) / width + static_cast<double>(y) / height - 1.0;
    // One and a half pixels of the shorter side: 1.5 / 50 = 0.03 in that example, so (10, 10) is
    // clearly inside. Pixels within the margin are left undecided, because rounding at the edge
    // may take them either way.
    const double margin = 1.5 / std::min(width, height);
    return distance < -margin ? 1 : (distance > margin ? 0 : -1);
}

// Checks every pixel the edge test decides: `inside` within the upper-left triangle, `outside` elsewhere.
void expectUpperLeft(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, uint32_t inside,
                     uint32_t outside) {
    // Keeps the loop from indexing past a short or empty read back. It leaves this helper only;
    // the calling test carries on.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    // Mismatches are counted, so a wrong picture yields one failure instead of one per pixel.
    int wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const int coverage = upperLeftCoverage(x, y, width, height);
            // The target's alpha is not under test. Callers have to pass `inside` and `outside`
            // with alpha 0xFF, or nothing would match.
            const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x] | 0xFF000000u;
            if ((coverage == 1 && pixel != inside) || (coverage == 0 && pixel != outside)) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(D3D9BufferDrawingTest, ATriangleFromTheCallersMemoryCoversItsPixels) {
    ColoredVertex vertices[3];
    upperLeftTriangle(vertices, kRed, 0.5f);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(ColoredVertex)), D3D_OK);
    expectUpperLeft(readBack(), kWindowWidth, kWindowHeight, kRed, kClearColor);
    // The clear and the read back add nothing to the count; the one triangle does.
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 1u);
}

TEST_F(D3D9BufferDrawingTest, IndexedTrianglesFromBuffersCoverTheirPixels) {
    // Two triangles of one index buffer, the second at a base vertex: a quad over the upper-left half split
    // along the other diagonal would show; here both halves are the same triangle drawn from two places.
    ColoredVertex vertices[6];
    upperLeftTriangle(vertices, kBlue, 0.5f);
    upperLeftTriangle(vertices + 3, kBlue, 0.5f);
    IDirect3DVertexBuffer9* buffer = makeVertexBuffer(vertices, 6, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    IDirect3DIndexBuffer9* indices = nullptr;
    // Twelve bytes hold six 16-bit indices.
    ASSERT_EQ(
        device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr),
        D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const uint16_t written[6] = {0, 1, 2, 0, 1, 2};
    std::memcpy(data, written, sizeof(written));
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(ColoredVertex)), D3D_OK);
    ASSERT_EQ(device->SetIndices(indices), D3D_OK);
    // Starts at index 3, so it reads the second 0, 1, 2; base vertex 3 turns these into vertices
    // 3, 4 and 5. The minimum index 0 and the count of 3 describe the index values before the base
    // is added.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3, 0, 3, 3, 1), D3D_OK);
    expectUpperLeft(readBack(), kWindowWidth, kWindowHeight, kBlue, kClearColor);
    // Unbound first, so the device no longer refers to the buffers when the test gives up its own
    // references.
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(device->SetIndices(nullptr), D3D_OK);
    buffer->Release();
    indices->Release();
}

TEST_F(D3D9BufferDrawingTest, TheDepthTestKeepsTheNearerTriangle) {
    ColoredVertex nearer[3];
    ColoredVertex farther[3];
    upperLeftTriangle(nearer, kRed, 0.25f);
    upperLeftTriangle(farther, kBlue, 0.75f);
    // The nearer triangle has to come first: drawn last, it would win even without a depth test.
    // The second one's 0.75 is not less than or equal to the stored 0.25, so it is rejected.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nearer, sizeof(ColoredVertex)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, farther, sizeof(ColoredVertex)), D3D_OK);
    expectUpperLeft(readBack(), kWindowWidth, kWindowHeight, kRed, kClearColor);
    // Without the test the later one wins.
    ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    // Drawn over the red picture without a clear, so blue can appear only if the stored depth is
    // ignored.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, farther, sizeof(ColoredVertex)), D3D_OK);
    expectUpperLeft(readBack(), kWindowWidth, kWindowHeight, kBlue, kClearColor);
}

TEST_F(D3D9BufferDrawingTest, BlendingMixesBySourceAlpha) {
    // Half-transparent white (alpha 0x80) over the clear colour: each channel c becomes
    // c + (255 - c) * 128 / 255, within one step of rounding.
    ColoredVertex vertices[3];
    upperLeftTriangle(vertices, 0x80FFFFFFu, 0.5f);
    // Blending is off by default. These states give source * alpha + target * (1 - alpha).
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(ColoredVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    // Row 10, column 10, near the filled corner and away from the diagonal. One pixel is enough,
    // as the triangle has a single colour.
    const uint32_t pixel = pixels[static_cast<size_t>(10) * kWindowWidth + 10];
    // Red, green and blue; alpha is not compared. Red, for example, starts at 16 and should become
    // 16 + 239 * 128 / 255, about 136; green goes from 32 to about 144 and blue from 48 to about
    // 152.
    for (int shift : {16, 8, 0}) {
        const double clear = static_cast<double>((kClearColor >> shift) & 0xFF);
        const double expected = clear + (255.0 - clear) * 128.0 / 255.0;
        EXPECT_NEAR(static_cast<double>((pixel >> shift) & 0xFF), expected, 1.0) << "channel at " << shift;
    }
}

TEST_F(D3D9BufferDrawingTest, CullingDropsTheWindingItNamesAndWireframeLeavesTheInsideOpen) {
    ColoredVertex clockwise[3];
    upperLeftTriangle(clockwise, kRed, 0.5f);
    // Swapping the last two corners reverses the winding and leaves the covered area the same.
    const ColoredVertex counterClockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
    struct Case {
        uint32_t cull;
        const ColoredVertex* vertices;
        bool drawn;
    };
    // D3DCULL_CCW drops counter-clockwise triangles and D3DCULL_CW clockwise ones. Each mode meets
    // both windings, so a mode that dropped everything or nothing would fail one of its two rows.
    const Case cases[] = {{D3DCULL_CCW, clockwise, true},
                          {D3DCULL_CCW, counterClockwise, false},
                          {D3DCULL_CW, clockwise, false},
                          {D3DCULL_CW, counterClockwise, true},
                          {D3DCULL_NONE, counterClockwise, true}};
    for (const Case& c : cases) {
        // Without a fresh clear, red left by the previous case would show where a culled triangle
        // should leave nothing.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.cull), D3D_OK);
        // A culled draw still succeeds; only the picture tells the cases apart.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.vertices, sizeof(ColoredVertex)), D3D_OK);
        SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.drawn ? " drawn" : " culled"));
        // For a culled case inside and outside are both the clear colour, so the helper checks
        // that nothing was drawn.
        expectUpperLeft(readBack(), kWindowWidth, kWindowHeight, c.drawn ? kRed : kClearColor, kClearColor);
    }
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0), D3D_OK);
    // Set again so the wireframe draw does not depend on which case the loop ended with.
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ColoredVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    // A pixel well inside stays clear; the top edge's row is drawn.
    EXPECT_EQ(pixels[static_cast<size_t>(kWindowHeight / 4) * kWindowWidth + kWindowWidth / 4] | 0xFF000000u,
              kClearColor);
    // Looks at the left half of row 0, where the triangle's top edge runs. More than half of those
    // pixels have to be red, which leaves room for differences in how lines are rasterised.
    int drawnOnTopRow = 0;
    for (uint32_t x = 0; x < kWindowWidth / 2; ++x) {
        drawnOnTopRow += (pixels[x] | 0xFF000000u) == kRed ? 1 : 0;
    }
    EXPECT_GT(drawnOnTopRow, static_cast<int>(kWindowWidth / 4));
}

TEST_F(D3D9BufferDrawingTest, NoOverwriteAppendsKeepWhatWasDrawnFromTheBufferBefore) {
    // A dynamic buffer written in two pieces, the second with no-overwrite after a draw of the first: both
    // draws show, and the second lock hands out the bytes after the first piece.
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(ColoredVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                         D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    ColoredVertex first[3];
    upperLeftTriangle(first, kRed, 0.75f);
    ColoredVertex second[3];
    upperLeftTriangle(second, kBlue, 0.25f);
    void* data = nullptr;
    // Discard is accepted because the buffer is dynamic. Only the first 48 bytes, three vertices,
    // are locked and written.
    ASSERT_EQ(buffer->Lock(0, sizeof(first), &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, first, sizeof(first));
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(ColoredVertex)), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    void* appended = nullptr;
    ASSERT_EQ(buffer->Lock(sizeof(first), sizeof(second), &appended, D3DLOCK_NOOVERWRITE), D3D_OK);
    // No-overwrite must hand out the same memory as before, so the pointers lie 48 bytes apart.
    // `data` is used only for this subtraction; nothing is written through it after its unlock.
    EXPECT_EQ(static_cast<uint8_t*>(appended) - static_cast<uint8_t*>(data),
              static_cast<ptrdiff_t>(sizeof(first)));
    std::memcpy(appended, second, sizeof(second));
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // Starts at vertex 3, the first one of the appended piece.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    // The appended triangle is nearer, 0.25 against 0.75, and covers the first one completely. The
    // first draw is therefore confirmed by the primitive count, not by the picture.
    expectUpperLeft(readBack(), kWindowWidth, kWindowHeight, kBlue, kClearColor);
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 2u);
    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    buffer->Release();
}

TEST_F(D3D9BufferDrawingTest, LocksFollowTheUsageRules) {
    IDirect3DVertexBuffer9* fixed = nullptr;
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &fixed, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                         &dynamic, nullptr),
              D3D_OK);
    // One lock request and whether it should be accepted. The loop compares acceptance only, not
    // which error comes back.
    struct Case {
        IDirect3DVertexBuffer9* buffer;
        uint32_t offset;
        uint32_t size;
        uint32_t flags;
        bool taken;
    };
    // Both buffers hold 64 bytes. Discard and no-overwrite need a dynamic buffer, and discard
    // cannot be combined with read-only. For ranges, 16 + 16 = 32 fits, 60 + 8 = 68 runs past the
    // end, and offset 65 is already outside even with size 0. The last row passes a flag bit that
    // Lock does not accept.
    const Case cases[] = {{fixed, 0, 0, 0, true},
                          {fixed, 0, 64, D3DLOCK_READONLY, true},
                          {fixed, 0, 0, D3DLOCK_DISCARD, false},
                          {fixed, 0, 0, D3DLOCK_NOOVERWRITE, false},
                          {dynamic, 16, 16, D3DLOCK_NOOVERWRITE, true},
                          {dynamic, 0, 0, D3DLOCK_DISCARD, true},
                          {dynamic, 0, 0, D3DLOCK_DISCARD | D3DLOCK_READONLY, false},
                          {dynamic, 60, 8, 0, false},
                          {dynamic, 65, 0, 0, false},
                          {dynamic, 0, 0, 0x1, false}};
    for (const Case& c : cases) {
        // A non-null start value, so finding null after a refusal proves that Lock itself cleared
        // the pointer.
        void* data = reinterpret_cast<void*>(1);
        const HRESULT result = c.buffer->Lock(c.offset, c.size, &data, c.flags);
        EXPECT_EQ(result == D3D_OK, c.taken)
            << "offset " << c.offset << " size " << c.size << " flags " << c.flags;
        if (result == D3D_OK) {
            EXPECT_NE(data, nullptr);
            // Each accepted lock is paired here, so the next case starts with an unlocked buffer.
            EXPECT_EQ(c.buffer->Unlock(), D3D_OK);
        } else {
            EXPECT_EQ(data, nullptr);
        }
    }
    // The loop left no lock open, so this Unlock has nothing to end and is refused.
    EXPECT_EQ(fixed->Unlock(), D3DERR_INVALIDCALL);
    fixed->Release();
    dynamic->Release();
    // The refusals above were intended and should not stay in the log.
    resetD3D9CallLog();
}

TEST_F(D3D9BufferDrawingTest, EveryDrawIsCheckedBeforeItReadsAVertex) {
    ColoredVertex vertices[3];
    upperLeftTriangle(vertices, kRed, 0.5f);
    IDirect3DVertexBuffer9* buffer = makeVertexBuffer(vertices, 3, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    IDirect3DIndexBuffer9* indices = nullptr;
    // Six bytes, exactly three 16-bit indices, so the draws below can overrun the index buffer by
    // asking for a fourth.
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const uint16_t written[3] = {0, 1, 2};
    std::memcpy(data, written, sizeof(written));
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(ColoredVertex)), D3D_OK);
    ASSERT_EQ(device->SetIndices(indices), D3D_OK);
    // The totals checked at the end count from here: the two accepted draws, then the refused
    // ones.
    resetD3D9CallLog();

    // Accepted first, then one broken rule each.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    // Needs vertices 1 to 3, but the buffer ends at vertex 2.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);  // past the stream
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL); // 4 vertices
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);  // nothing
    EXPECT_EQ(device->DrawPrimitive(0, 0, 1), D3DERR_INVALIDCALL);                   // no such type
    // The call declares two vertices from index 0, so only indices 0 and 1 are allowed, while the
    // buffer also holds a 2.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 2, 0, 1), D3DERR_INVALIDCALL); // index 2
    // The indices fit the declared range, but base 1 plus index 2 reaches vertex 3 of a
    // three-vertex buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 3, 0, 1),
              D3DERR_INVALIDCALL);                                                              // vertex 3
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL); // 4 indices
    // Base -1 plus index 0 would address vertex -1.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 3, 0, 1),
              D3DERR_INVALIDCALL); // below 0
    // Index 7 lies outside the three vertices declared to the call, which has no buffer size to
    // check caller memory against.
    const uint16_t wild[3] = {0, 1, 7};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, wild, D3DFMT_INDEX16, vertices,
                                             sizeof(ColoredVertex)),
              D3DERR_INVALIDCALL);
    // A stride shorter than the declaration's vertex.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 12), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // outside the scene
    // The scene is opened again so that the next refusal can come only from the missing
    // declaration.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(nullptr), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // no declaration
    // Two accepted triangles, and one refusal for each of the twelve broken rules. A refused draw
    // adds no primitives.
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 2u);
    EXPECT_EQ(d3d9RefusedCallTotal(), 12u);

    ASSERT_EQ(device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(device->SetIndices(nullptr), D3D_OK);
    buffer->Release();
    indices->Release();
    resetD3D9CallLog();
}

TEST_F(D3D9BufferDrawingTest, DefaultPoolBuffersHoldBackAResetUntilReleased) {
    IDirect3DVertexBuffer9* managed = nullptr;
    IDirect3DIndexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                        D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    // Gives the device a hold on the buffer besides the test's own reference.
    ASSERT_EQ(device->SetIndices(dynamic), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // The back buffer reference would hold back the reset too. With it gone, the index buffer is
    // the one left to cause the refusal below. The pointer is nulled so that TearDown does not
    // release it twice if a later check stops the test.
    backBuffer->Release();
    backBuffer = nullptr;
    D3DPRESENT_PARAMETERS parameters = windowedParameters();
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    dynamic->Release();
    // Bound only by the device now: the reset unbinds and frees it, and the managed buffer lives on.
    const int32_t liveBefore = d3d9LiveObjectCount();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->indices(), nullptr);
    EXPECT_EQ(d3d9LiveObjectCount(), liveBefore - 1);
    void* data = nullptr;
    // The managed buffer has to remain usable after the reset, not merely allocated.
    EXPECT_EQ(managed->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(managed->Unlock(), D3D_OK);
    managed->Release();
    // Puts back what TearDown expects: a back buffer reference to release and an open scene to
    // end. The declaration is bound again because a reset returns device state to its defaults.
    ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Removes the deliberately refused Reset from the log.
    resetD3D9CallLog();
}

} // namespace

} // namespace vireo
