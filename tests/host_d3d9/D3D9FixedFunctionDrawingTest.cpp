// The Direct3D 9 host layer's fixed-function vertex processing on the real Mesa: a quad placed by world,
// view and perspective projection matrices and lit by a directional light and a point light with
// attenuation and specular highlights, read back against the lighting formula evaluated here at the
// vertices and interpolated over each triangle; linear, exponential and squared exponential fog against
// their formulas at the quad's depth, and table fog under an orthographic projection on the depth across a
// slanted quad; the viewport and the scissor rectangle (for draws and clears) read
// back; the checks of the transform, light, material and scissor calls.
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace vireo {

// Named, so that the unity build's other test files keep their own helpers.
namespace fixed_function_drawing {

using namespace host;

// Tightly packed to 24 bytes: position at offset 0, normal at 12. kLitElements names the same
// offsets and the draws pass sizeof(LitVertex) as the stride, so a changed field needs the element
// list changed with it.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// Sixteen bytes: the position, then the packed colour at offset 12, as kColoredElements states it.
struct ColoredVertex {
    float x, y, z;
    D3DCOLOR color;
};

// CreateVertexDeclaration takes no element count, so the closing entry on stream kD3DDeclEndStream
// is what ends the list. It must stay last.
constexpr D3DVERTEXELEMENT9 kLitElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
constexpr D3DVERTEXELEMENT9 kColoredElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {kD3DDeclEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

constexpr D3DCOLOR kClearColor = 0xFF000000u;
// ORed into a pixel before an exact comparison, so that whatever the alpha byte reads back as
// plays no part and only red, green and blue count.
constexpr uint32_t kOpaque = 0xFF000000u;
// Pixels may differ from the formula by this many steps of 1/255.
constexpr int kTolerance = 2;

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The vector must not be zero: the division by its length has no guard and would give NaN. The
// tests here pass only directions and offsets that have a length.
Vec3 normalized(Vec3 v) {
    const float length = std::sqrt(dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

D3DMATRIX identityMatrix() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// Direct3D multiplies a row vector from the left, so the offset sits in the fourth row: (x, y, z,
// 1) picks up m[3][0..2] through its w of 1. With z = 4 the point (0, 0, 0) lands on (0, 0, 4).
D3DMATRIX translationMatrix(float x, float y, float z) {
    D3DMATRIX m = identityMatrix();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A left-handed perspective projection for row vectors: x and y divided by the depth, depth near..far to
// 0..1.
D3DMATRIX perspectiveMatrix(float nearZ, float farZ) {
    // With near 1 and far 10, m[2][2] is 10/9 and m[3][2] is -10/9. Depth 1 gives 0, depth 10
    // gives (11.11 - 1.11) / 10 = 1, and depth 5 gives (5.56 - 1.11) / 5 = 0.89. farZ must differ
    // from nearZ.
    D3DMATRIX m{};
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = farZ / (farZ - nearZ);
    // Copies the camera-space depth into w; the division by w is what makes distant points shrink.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearZ * farZ / (farZ - nearZ);
    return m;
}

// A left-handed orthographic projection for row vectors: x in [-halfWidth, halfWidth] and y in
// [-halfHeight, halfHeight] to the target, depth near..far to 0..1, w 1 throughout.
D3DMATRIX orthographicMatrix(float halfWidth, float halfHeight, float nearZ, float farZ) {
    // With near 1 and far 11 the depth is 0.1 * z - 0.1, so z = 2 gives 0.1 and z = 8 gives 0.7.
    // It is linear in z, unlike the perspective matrix.
    D3DMATRIX m{};
    m.m[0][0] = 1.0f / halfWidth;
    m.m[1][1] = 1.0f / halfHeight;
    m.m[2][2] = 1.0f / (farZ - nearZ);
    m.m[3][2] = -nearZ / (farZ - nearZ);
    m.m[3][3] = 1.0f;
    return m;
}

// The pixels are packed as 0xAARRGGBB: shift 16 takes red, 8 green and 0 blue. For 0xFFC08040 and
// shift 16 the result is 0xC0, which is 192.
uint32_t channelOf(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFFu;
}

// Clamped before scaling, as the render target saturates: 1.2 gives 255, not 306. Halves round
// away from zero, so 0.5 (127.5) gives 128.
int toByte(float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Compares red, green and blue in that order, the shift running 16, 8, 0 as c runs 0, 1, 2; alpha
// is left out. The expected values are fractions that may exceed 1, since toByte clamps them. The
// position serves only the failure message.
void expectNear(uint32_t pixel, const float expected[3], const char* what, uint32_t x, uint32_t y) {
    for (int c = 0; c < 3; ++c) {
        const int got = static_cast<int>(channelOf(pixel, 16 - 8 * c));
        EXPECT_LE(std::abs(got - toByte(expected[c])), kTolerance)
            << what << " channel " << c << " at " << x << ", " << y << ": " << got << " against "
            << expected[c] * 255.0f;
    }
}

// Gives each test a device with a cleared back buffer and an open scene. The fixture owns one
// reference to each of its five objects. Tests draw, call readBack once they are done and compare
// pixels; a test that provokes refused calls must set expectedRefusals, since TearDown compares
// the total.
class D3D9FixedFunctionDrawingTest : public D3D9HostFixture {
protected:
    // The base comes first, as the window passed to CreateDevice is the fixture's. A failed ASSERT
    // leaves the rest of the set-up undone and the later pointers null, which TearDown allows for.
    void SetUp() override {
        D3D9HostFixture::SetUp();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, 0, &backBuffer), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kLitElements, &litDeclaration), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kColoredElements, &coloredDeclaration), D3D_OK);
        // With culling off both triangles of a strip are drawn whichever way their corners wind,
        // so a test's vertex order cannot make a quad vanish.
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        // The first stage hands the lit (or vertex) colour on.
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
        ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
        // Depth 1 is the far end of the range, so quads drawn at smaller depths are not hidden by
        // what the depth buffer held before.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0),
                  D3D_OK);
        // The scene stays open for the test body. readBack closes and reopens it, and TearDown
        // ends it.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    void TearDown() override {
        // Read before the EndScene below, so that a refusal of that call, as when SetUp stopped
        // before its BeginScene, cannot change the total under test.
        EXPECT_EQ(d3d9RefusedCallTotal(), expectedRefusals);
        if (device != nullptr) {
            device->EndScene();
        }
        // The declarations and the back buffer go before the device and the device before the
        // runtime, so that nothing outlives the object that made it. Null entries come from a
        // SetUp that stopped early.
        for (D3D9Unknown* object :
             {static_cast<D3D9Unknown*>(litDeclaration), static_cast<D3D9Unknown*>(coloredDeclaration),
              static_cast<D3D9Unknown*>(backBuffer), static_cast<D3D9Unknown*>(device),
              static_cast<D3D9Unknown*>(runtime)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        D3D9HostFixture::TearDown();
    }

    // Returns the back buffer row by row, so pixel (x, y) is at y * kWindowWidth + x. The copy is
    // taken between two scenes, and the new one keeps the fixture's rule that a scene is open on
    // return.
    std::vector<uint32_t> readBack() {
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<uint32_t> pixels = readBackTarget(device, backBuffer);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        return pixels;
    }

    // A quad of clip-space corners (identity matrices) in one colour.
    void drawScreenQuad(D3DCOLOR color, float z) {
        // The corners at -1 and 1 fill whatever viewport is set, and w stays 1, so z is the depth
        // itself. This holds only while the world, view and projection matrices are still
        // identity.
        const ColoredVertex quad[4] = {{-1.0f, 1.0f, z, color},
                                       {1.0f, 1.0f, z, color},
                                       {-1.0f, -1.0f, z, color},
                                       {1.0f, -1.0f, z, color}};
        ASSERT_EQ(device->SetVertexDeclaration(coloredDeclaration), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)), D3D_OK);
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DVertexDeclaration9* litDeclaration = nullptr;
    IDirect3DVertexDeclaration9* coloredDeclaration = nullptr;
    // The refused calls a test provokes on purpose. Left at zero, a single refusal anywhere in the
    // test fails it in TearDown.
    uint64_t expectedRefusals = 0;
};

// ---- lighting ----

struct LightModel {
    // Selects how the next field is read: a direction the light travels in, or the position it
    // shines from. A directional light ignores the attenuation factors.
    bool directional;
    Vec3 positionOrDirection; // camera space
    // The constant, linear and quadratic factors, in that order. They must not all be zero for a
    // point light, as their sum is a divisor.
    float attenuation[3];
    float diffuse[3];
    float specular[3];
};

// The colour the fixed function gives a vertex at camera-space point p with normal n (local viewer,
// separate specular added after the stages, each part clamped).
void litColor(Vec3 p, Vec3 n, const LightModel* lights, int lightCount, const D3DMATERIAL9& material,
              const float globalAmbient[3], float out[3]) {
    // Copied into arrays so that the loops below can run over the channels by index.
    const float md[3] = {material.Diffuse.r, material.Diffuse.g, material.Diffuse.b};
    const float ma[3] = {material.Ambient.r, material.Ambient.g, material.Ambient.b};
    const float ms[3] = {material.Specular.r, material.Specular.g, material.Specular.b};
    const float me[3] = {material.Emissive.r, material.Emissive.g, material.Emissive.b};
    float primary[3];
    float secondary[3] = {0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 3; ++c) {
        // The part that needs no light: with no lights this is the whole result. The lights' own
        // ambient colour is not modelled, and the test leaves it at zero.
        primary[c] = me[c] + ma[c] * globalAmbient[c];
    }
    // In camera space the eye is the origin, so the way from the point to the eye is the negated
    // point.
    const Vec3 toEye = normalized(Vec3{-p.x, -p.y, -p.z});
    for (int i = 0; i < lightCount; ++i) {
        const LightModel& light = lights[i];
        Vec3 toLight;
        float attenuation = 1.0f;
        if (light.directional) {
            // The light stores the way its rays travel; the formula needs the way back to the
            // light, hence the negation.
            toLight = normalized(Vec3{-light.positionOrDirection.x, -light.positionOrDirection.y,
                                      -light.positionOrDirection.z});
        } else {
            const Vec3 offset = light.positionOrDirection - p;
            const float distance = std::sqrt(dot(offset, offset));
            toLight = normalized(offset);
            // For the corner (2.5, 2.5, 5) and the light at (0.8, 0.6, 3) the distance is
            // sqrt(2.89 + 3.61 + 4) = 3.24, which gives 1 / (0.5 + 0.648 + 0.525) = 0.598. No
            // range cut-off is modelled, so the light's range must exceed the distances used.
            attenuation = 1.0f / (light.attenuation[0] + light.attenuation[1] * distance +
                                  light.attenuation[2] * distance * distance);
        }
        // The cosine between normal and light, cut at zero so that a light behind the surface adds
        // nothing instead of darkening it.
        const float lambert = std::max(dot(n, toLight), 0.0f);
        // The highlight uses the vector halfway between light and eye. A surface turned away from
        // the light gets none, even where the halfway vector would still give a positive product.
        const float highlight =
            lambert > 0.0f ? std::pow(std::max(dot(n, normalized(toLight + toEye)), 0.0f), material.Power)
                           : 0.0f;
        for (int c = 0; c < 3; ++c) {
            primary[c] += attenuation * lambert * md[c] * light.diffuse[c];
            secondary[c] += attenuation * highlight * ms[c] * light.specular[c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        out[c] = std::min(std::clamp(primary[c], 0.0f, 1.0f) + std::clamp(secondary[c], 0.0f, 1.0f), 1.0f);
    }
}

// Barycentric weights of point (px, py) in the triangle; false when it lies outside (or on an edge).
bool barycentric(const float (*corners)[2], float px, float py, float weights[3]) {
    // Each weight is the signed area of a part triangle over that of the whole, so the winding
    // cancels out. For corners (0, 0), (10, 0), (0, 10) and the point (2, 3) the area term is 100,
    // and the weights are 0.5, 0.2 and 0.3 in corner order. The corners must not lie on one line,
    // as the area is a divisor.
    const float x0 = corners[0][0], y0 = corners[0][1];
    const float x1 = corners[1][0], y1 = corners[1][1];
    const float x2 = corners[2][0], y2 = corners[2][1];
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    weights[1] = ((px - x0) * (y2 - y0) - (x2 - x0) * (py - y0)) / area;
    weights[2] = ((x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)) / area;
    weights[0] = 1.0f - weights[1] - weights[2];
    // Points close to an edge count as outside. There the rasterizer's choice of covered pixels,
    // not the lighting, decides what is read back.
    constexpr float kMargin = 0.02f;
    return weights[0] > kMargin && weights[1] > kMargin && weights[2] > kMargin;
}

// The fixed function lights vertices, not pixels, so the expected picture is built the same way:
// litColor at the four corners, then a barycentric blend inside each triangle. Evaluating the
// formula per pixel would give other values, above all in the highlights.
TEST_F(D3D9FixedFunctionDrawingTest, ALitQuadMatchesTheLightingFormulaOfTwoLights) {
    // Object space: a quad of half-size 2.5 facing the camera; the world and view matrices move it 5 units
    // ahead of the eye, where the projection maps it onto the middle half of the target.
    constexpr float kHalf = 2.5f;
    // The camera looks along +z in this left-handed set-up, so a normal of -z faces it.
    const LitVertex quad[4] = {{-kHalf, kHalf, 0.0f, 0.0f, 0.0f, -1.0f},
                               {kHalf, kHalf, 0.0f, 0.0f, 0.0f, -1.0f},
                               {-kHalf, -kHalf, 0.0f, 0.0f, 0.0f, -1.0f},
                               {kHalf, -kHalf, 0.0f, 0.0f, 0.0f, -1.0f}};
    // The move is split between world and view so that each has to be applied: 4 + 1 puts the quad
    // at depth 5. The lights are given in world space and pass through the view matrix alone.
    const D3DMATRIX world = translationMatrix(0.0f, 0.0f, 4.0f);
    const D3DMATRIX view = translationMatrix(0.0f, 0.0f, 1.0f);
    // At depth 5 the corner 2.5 projects to 2.5 / 5 = 0.5, which is half of the way from the
    // centre to the target's edge.
    const D3DMATRIX projection = perspectiveMatrix(1.0f, 10.0f);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);

    D3DLIGHT9 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Diffuse = {0.6f, 0.5f, 0.4f, 1.0f};
    directional.Specular = {0.3f, 0.3f, 0.3f, 1.0f};
    // Deliberately not of unit length, so the match also depends on the direction being
    // normalized. The view matrix only translates, which leaves a direction unchanged.
    directional.Direction = {0.3f, -0.2f, 1.0f};
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {0.3f, 0.4f, 0.5f, 1.0f};
    point.Specular = {0.9f, 0.8f, 0.7f, 1.0f};
    // World space; the view matrix moves it one unit further.
    point.Position = {0.8f, 0.6f, 2.0f};
    // Far beyond the distance to any corner, so the range never cuts the light off and the model
    // can do without it.
    point.Range = 100.0f;
    point.Attenuation0 = 0.5f;
    point.Attenuation1 = 0.2f;
    point.Attenuation2 = 0.05f;
    ASSERT_EQ(device->SetLight(0, &directional), D3D_OK);
    ASSERT_EQ(device->SetLight(1, &point), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, 1), D3D_OK);
    ASSERT_EQ(device->LightEnable(1, 1), D3D_OK);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.8f, 0.7f, 0.6f, 1.0f};
    material.Ambient = {0.5f, 0.4f, 0.3f, 1.0f};
    material.Specular = {0.6f, 0.6f, 0.5f, 1.0f};
    material.Emissive = {0.05f, 0.0f, 0.02f, 0.0f};
    material.Power = 12.0f;
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    const D3DCOLOR ambientColor = 0xFF204060u;
    ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, ambientColor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    // Without this state the specular part is not added, and the model's secondary colour would
    // have no counterpart in the picture.
    ASSERT_EQ(device->SetRenderState(D3DRS_SPECULARENABLE, 1), D3D_OK);
    // Makes the highlight use the direction from each vertex to the eye, as toEye does in
    // litColor. Switched off, Direct3D takes one fixed view direction for all vertices and the
    // corners would differ.
    ASSERT_EQ(device->SetRenderState(D3DRS_LOCALVIEWER, 1), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(litDeclaration), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    // A fatal check, because the loops below index the vector by window coordinates.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);

    // The model: camera space is object space moved 5 ahead; the lights as the view matrix places them.
    const LightModel lights[2] = {
        {true, {0.3f, -0.2f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.6f, 0.5f, 0.4f}, {0.3f, 0.3f, 0.3f}},
        {false, {0.8f, 0.6f, 3.0f}, {0.5f, 0.2f, 0.05f}, {0.3f, 0.4f, 0.5f}, {0.9f, 0.8f, 0.7f}}};
    // The red channel 0x20 is 32 / 255 = 0.125, so the unlit start of red is 0.05 + 0.5 * 0.125 =
    // 0.113.
    const float globalAmbient[3] = {static_cast<float>(channelOf(ambientColor, 16)) / 255.0f,
                                    static_cast<float>(channelOf(ambientColor, 8)) / 255.0f,
                                    static_cast<float>(channelOf(ambientColor, 0)) / 255.0f};
    float vertexColors[4][3];
    float screen[4][2];
    for (int v = 0; v < 4; ++v) {
        // World and view together add 5 to z and nothing else, so the normal needs no
        // transformation.
        const Vec3 p{quad[v].x, quad[v].y, quad[v].z + 5.0f};
        litColor(p, Vec3{0.0f, 0.0f, -1.0f}, lights, 2, material, globalAmbient, vertexColors[v]);
        // Perspective division and the viewport (pixel centres on whole coordinates).
        screen[v][0] = (p.x / p.z + 1.0f) * 0.5f * kWindowWidth;
        // The y axis turns over: clip-space +1 is the top row. The corner at y / z = 0.5 lands a
        // quarter of the height down.
        screen[v][1] = (1.0f - p.y / p.z) * 0.5f * kWindowHeight;
    }
    // The strip's two triangles.
    const int triangles[2][3] = {{0, 1, 2}, {1, 2, 3}};
    int checked = 0;
    // Every third pixel in both directions keeps the number of comparisons down while still
    // covering both triangles.
    for (uint32_t y = 0; y < kWindowHeight; y += 3) {
        for (uint32_t x = 0; x < kWindowWidth; x += 3) {
            bool inside = false;
            float expected[3] = {};
            for (const auto& triangle : triangles) {
                const float corners[3][2] = {{screen[triangle[0]][0], screen[triangle[0]][1]},
                                             {screen[triangle[1]][0], screen[triangle[1]][1]},
                                             {screen[triangle[2]][0], screen[triangle[2]][1]}};
                float weights[3];
                if (!inside && barycentric(corners, static_cast<float>(x), static_cast<float>(y), weights)) {
                    inside = true;
                    for (int c = 0; c < 3; ++c) {
                        // Plain screen-space weights are enough because all four corners have the
                        // same depth; with differing depths the blend would need perspective
                        // correction.
                        expected[c] = weights[0] * vertexColors[triangle[0]][c] +
                                      weights[1] * vertexColors[triangle[1]][c] +
                                      weights[2] * vertexColors[triangle[2]][c];
                    }
                }
            }
            if (inside) {
                expectNear(pixels[y * kWindowWidth + x], expected, "lit", x, y);
                ++checked;
            }
        }
    }
    // Keeps the test from passing on nothing: if the computed corners left hardly any point
    // inside, the loop would have compared next to no pixels.
    EXPECT_GT(checked, 200);
    // Outside the quad the clear colour stays.
    EXPECT_EQ(pixels[5 * kWindowWidth + 5] | kOpaque, kClearColor);
}

// No transforms are set, so the corners are clip-space positions and fill the target. The lighting
// state is not set either: the test relies on Direct3D's default, which is on, and on specular
// being off by default.
TEST_F(D3D9FixedFunctionDrawingTest, WithoutSeparateSpecularAndLightsOffOnlyAmbientAndEmissiveRemain) {
    const LitVertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f, -1.0f},
                               {1.0f, 1.0f, 0.5f, 0.0f, 0.0f, -1.0f},
                               {-1.0f, -1.0f, 0.5f, 0.0f, 0.0f, -1.0f},
                               {1.0f, -1.0f, 0.5f, 0.0f, 0.0f, -1.0f}};
    D3DLIGHT9 directional{};
    directional.Type = D3DLIGHT_DIRECTIONAL;
    directional.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    directional.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light shines straight onto the quad's -z normal. If it were still on, its full white
    // diffuse part would saturate all channels, so the result tells the two states apart clearly.
    directional.Direction = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(device->SetLight(0, &directional), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, 1), D3D_OK);
    // Enabled first and then disabled, so the test covers switching a light off and not just a
    // light that was never on.
    ASSERT_EQ(device->LightEnable(0, 0), D3D_OK);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Emissive = {0.1f, 0.2f, 0.3f, 0.0f};
    material.Power = 4.0f;
    ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0xFF808080u), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(litDeclaration), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    ASSERT_FALSE(pixels.empty());
    // The ambient 0x80 is 128 / 255 = 0.502. Expected are red 0.1 + 0.502 = 0.602, green 0.2 +
    // 0.251 = 0.451 and blue 0.3 + 0.125 = 0.425.
    const float grey = 128.0f / 255.0f;
    const float expected[3] = {0.1f + grey, 0.2f + 0.5f * grey, 0.3f + 0.25f * grey};
    // One pixel is enough, as all four vertices get the same colour and the blend between them is
    // flat.
    expectNear(pixels[60 * kWindowWidth + 80], expected, "ambient", 80, 60);
}

// ---- fog ----

struct FogCase {
    // Goes into the failure messages and, with spaces turned into underscores, into the test's
    // name, so it must be unique among the cases.
    const char* name;
    D3DRENDERSTATETYPE modeState; // the table (pixel) or the vertex mode
    uint32_t mode;
    // Start and end matter to the linear mode only, the density to the two exponential ones.
    float start;
    float end;
    float density;
};

class D3D9FogDrawingTest : public D3D9FixedFunctionDrawingTest,
                           public testing::WithParamInterface<FogCase> {};

// Under a perspective projection the fog runs on the distance from the eye, so start and end are
// in camera units and the depth in the formula is 5, not the 0.89 the depth buffer holds.
TEST_P(D3D9FogDrawingTest, FogBlendsTowardsTheFogColourByTheFormulaAtTheQuadsDepth) {
    const FogCase& fog = GetParam();
    constexpr float kDepth = 5.0f;
    // A quad 5 units ahead covering the middle of the target.
    const D3DCOLOR color = 0xFFC08040u;
    // At depth 5 the half-size 2 projects to 0.4, so the quad covers 40 percent of the target
    // around its centre, where the sampled pixels lie.
    const ColoredVertex quad[4] = {{-2.0f, 2.0f, kDepth, color},
                                   {2.0f, 2.0f, kDepth, color},
                                   {-2.0f, -2.0f, kDepth, color},
                                   {2.0f, -2.0f, kDepth, color}};
    const D3DMATRIX projection = perspectiveMatrix(1.0f, 10.0f);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    const D3DCOLOR fogColor = 0xFF2060A0u;
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGCOLOR, fogColor), D3D_OK);
    // Just one of the two modes is set; the other keeps its default of no fog, so the result
    // belongs to the mode under test.
    ASSERT_EQ(device->SetRenderState(fog.modeState, fog.mode), D3D_OK);
    // SetRenderState takes 32-bit integers, and the float states expect the float's bits in them.
    // A numeric conversion would pass 2 for 2.0f, which read as a float is almost zero.
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<uint32_t>(fog.start)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGEND, std::bit_cast<uint32_t>(fog.end)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<uint32_t>(fog.density)), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(coloredDeclaration), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    ASSERT_FALSE(pixels.empty());

    // The share of the surface colour that remains. The four cases give (10 - 5) / 8 = 0.625,
    // exp(-0.75) = 0.472, exp(-0.36) = 0.698 and (7 - 5) / 6 = 0.333. Both linear cases keep the
    // depth between start and end, so no clamp is needed.
    float factor = 1.0f;
    switch (fog.mode) {
    case D3DFOG_LINEAR:
        factor = (fog.end - kDepth) / (fog.end - fog.start);
        break;
    case D3DFOG_EXP:
        factor = std::exp(-fog.density * kDepth);
        break;
    default:
        factor = std::exp(-(fog.density * kDepth) * (fog.density * kDepth));
        break;
    }
    float expected[3];
    for (int c = 0; c < 3; ++c) {
        const float surface = static_cast<float>(channelOf(color, 16 - 8 * c)) / 255.0f;
        const float fogged = static_cast<float>(channelOf(fogColor, 16 - 8 * c)) / 255.0f;
        // For the factor 0.625 the red channel is 0.625 * 192 + 0.375 * 32 = 132.
        expected[c] = factor * surface + (1.0f - factor) * fogged;
    }
    // The quad has one depth throughout, so the three points share one expected colour.
    for (const auto& [x, y] : {std::pair{80u, 60u}, std::pair{70u, 55u}, std::pair{90u, 66u}}) {
        expectNear(pixels[y * kWindowWidth + x], expected, fog.name, x, y);
    }
    // Fog colours nothing outside the drawn quad.
    EXPECT_EQ(pixels[2 * kWindowWidth + 2] | kOpaque, kClearColor);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, D3D9FogDrawingTest,
    testing::Values(FogCase{"linear table", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 2.0f, 10.0f, 0.0f},
                    FogCase{"exponential table", D3DRS_FOGTABLEMODE, D3DFOG_EXP, 0.0f, 1.0f, 0.15f},
                    FogCase{"squared exponential table", D3DRS_FOGTABLEMODE, D3DFOG_EXP2, 0.0f, 1.0f, 0.12f},
                    FogCase{"linear vertex", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, 1.0f, 7.0f, 0.0f}),
    [](const testing::TestParamInfo<FogCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the
        // spaces have to go.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// An orthographic projection leaves w at 1, which says nothing about distance. Table fog then
// works on the 0..1 depth, and start and end are given in that unit instead of camera units.
TEST_F(D3D9FixedFunctionDrawingTest, TableFogUnderAnOrthographicProjectionFollowsTheDepth) {
    // The view spans x -4..4 over the target's 160 pixels; the quad's x -2..2 slants from 2 to 8 units ahead,
    // depth 0.1 to 0.7 between the planes at 1 and 11.
    constexpr float kNear = 1.0f;
    constexpr float kFar = 11.0f;
    constexpr float kStart = 0.05f;
    constexpr float kEnd = 0.8f;
    // Gives 2 at x = -2 and 8 at x = 2. The vertices and the expected values both use it, so the
    // slant is defined once.
    const auto eyeDepthAt = [](float x) { return 5.0f + 1.5f * x; };
    const D3DCOLOR color = 0xFFC08040u;
    const ColoredVertex quad[4] = {{-2.0f, 2.0f, eyeDepthAt(-2.0f), color},
                                   {2.0f, 2.0f, eyeDepthAt(2.0f), color},
                                   {-2.0f, -2.0f, eyeDepthAt(-2.0f), color},
                                   {2.0f, -2.0f, eyeDepthAt(2.0f), color}};
    const D3DMATRIX projection = orthographicMatrix(4.0f, 3.0f, kNear, kFar);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    const D3DCOLOR fogColor = 0xFF2060A0u;
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGCOLOR, fogColor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<uint32_t>(kStart)), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_FOGEND, std::bit_cast<uint32_t>(kEnd)), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(coloredDeclaration), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    ASSERT_FALSE(pixels.empty());
    // The quad covers columns 40 to 119, so the samples from 44 to 119 stay inside it.
    for (uint32_t x = 44; x < 120; x += 5) {
        // The pixel centre's view x, its depth and the linear fog of that depth.
        const float viewX = ((static_cast<float>(x) + 0.5f) / kWindowWidth * 2.0f - 1.0f) * 4.0f;
        // Column 79 has view x -0.025, eye depth 4.9625 and depth 0.396, which gives the factor
        // (0.8 - 0.396) / 0.75 = 0.538. Over the sampled columns the depth runs from 0.134 to
        // 0.696, within start and end, so the factor needs no clamp.
        const float depth = (eyeDepthAt(viewX) - kNear) / (kFar - kNear);
        const float factor = (kEnd - depth) / (kEnd - kStart);
        float expected[3];
        for (int c = 0; c < 3; ++c) {
            const float surface = static_cast<float>(channelOf(color, 16 - 8 * c)) / 255.0f;
            const float fogged = static_cast<float>(channelOf(fogColor, 16 - 8 * c)) / 255.0f;
            expected[c] = factor * surface + (1.0f - factor) * fogged;
        }
        expectNear(pixels[60 * kWindowWidth + x], expected, "orthographic linear table fog", x, 60);
    }
}

// ---- viewport and scissor ----

TEST_F(D3D9FixedFunctionDrawingTest, DrawsAndClearsKeepToTheViewportAndTheScissorRectangle) {
    // Each of the three calls gets a colour of its own, so a wrong pixel shows which call wrote
    // it.
    const D3DCOLOR viewportColor = 0xFF00FF00u;
    const D3DCOLOR scissorColor = 0xFFFF0000u;
    const D3DCOLOR clearColor = 0xFF0000FFu;
    // Position and size, not corners: the viewport covers columns 10 to 69 and rows 20 to 59. The
    // scissor test is still off for this draw, so the viewport alone limits it.
    const D3DVIEWPORT9 viewport{10, 20, 60, 40, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    drawScreenQuad(viewportColor, 0.5f);
    // Opened to the whole target again, so that from here on only the scissor rectangle can limit
    // the draw and the clear.
    const D3DVIEWPORT9 whole{0, 0, kWindowWidth, kWindowHeight, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&whole), D3D_OK);
    // A RECT's right and bottom are exclusive, so this covers columns 100 to 129 and rows 70 to
    // 109.
    const RECT scissor{100, 70, 130, 110};
    ASSERT_EQ(device->SetScissorRect(&scissor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
    drawScreenQuad(scissorColor, 0.5f);
    const RECT clearScissor{140, 5, 150, 15};
    ASSERT_EQ(device->SetScissorRect(&clearScissor), D3D_OK);
    // No rectangles are passed, so the clear would fill the viewport, which is the whole target;
    // only the scissor rectangle cuts it down to 10 by 10 pixels.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor, 1.0f, 0), D3D_OK);
    RECT readBackRect{};
    ASSERT_EQ(device->GetScissorRect(&readBackRect), D3D_OK);
    EXPECT_EQ(readBackRect.left, clearScissor.left);
    EXPECT_EQ(readBackRect.bottom, clearScissor.bottom);
    const std::vector<uint32_t> pixels = readBack();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    // Every pixel is visited, so colour spilling past a border by one column or row is noticed.
    // The three areas do not overlap, and the order of the conditions has no effect.
    for (uint32_t y = 0; y < kWindowHeight; ++y) {
        for (uint32_t x = 0; x < kWindowWidth; ++x) {
            uint32_t expected = kClearColor;
            if (x >= 10 && x < 70 && y >= 20 && y < 60) {
                expected = viewportColor;
            }
            if (x >= 100 && x < 130 && y >= 70 && y < 110) {
                expected = scissorColor;
            }
            if (x >= 140 && x < 150 && y >= 5 && y < 15) {
                expected = clearColor;
            }
            // Flat colours are written without blending or interpolation, so the match is exact.
            // The fatal check stops at the first wrong pixel instead of reporting thousands.
            ASSERT_EQ(pixels[y * kWindowWidth + x] | kOpaque, expected) << x << ", " << y;
        }
    }
}

// The scissor test clips draws and clears, never a StretchRect copy: a copy after a scissored draw is whole.
TEST_F(D3D9FixedFunctionDrawingTest, AStretchRectAfterAScissoredDrawCopiesTheWholeRectangle) {
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &small, nullptr),
              D3D_OK);
    // Bound only to be filled with blue; the back buffer returns as the target before the draw.
    ASSERT_EQ(device->SetRenderTarget(0, small), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    // Has to follow the SetRenderTarget calls, since binding a first target puts the scissor
    // rectangle back to the whole surface.
    const RECT scissor{100, 70, 102, 72};
    ASSERT_EQ(device->SetScissorRect(&scissor), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1), D3D_OK);
    // Leaves a red patch of 2 by 2 pixels far from the corner checked below. Its purpose is to
    // have the scissor test in force when the copy comes.
    drawScreenQuad(0xFFFF0000u, 0.5f);
    const RECT corner{0, 0, 8, 4};
    // The 4 by 2 surface is stretched to 8 by 4, twice each way. The destination lies fully
    // outside the scissor rectangle, so a clipped copy would leave no blue at all.
    ASSERT_EQ(device->StretchRect(small, nullptr, backBuffer, &corner, D3DTEXF_POINT), D3D_OK);
    const std::vector<uint32_t> pixels = readBack();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    // Looks two pixels past the copy on the right and below, so a copy that is too large fails as
    // well as one that is cut.
    for (uint32_t y = 0; y < 6; ++y) {
        for (uint32_t x = 0; x < 10; ++x) {
            const uint32_t expected = x < 8 && y < 4 ? 0xFF0000FFu : kClearColor;
            EXPECT_EQ(pixels[y * kWindowWidth + x] | 0xFF000000u, expected) << x << ", " << y;
        }
    }
    // The fixture releases only its own five objects, so the test gives back the surface it made.
    small->Release();
}

// The back buffer is already the bound target: setting the same surface again is enough to reset
// the rectangle.
TEST_F(D3D9FixedFunctionDrawingTest, ANewFirstTargetPutsTheScissorRectangleOnTheWholeTarget) {
    const RECT small{1, 2, 3, 4};
    ASSERT_EQ(device->SetScissorRect(&small), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    RECT rect{};
    ASSERT_EQ(device->GetScissorRect(&rect), D3D_OK);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, static_cast<int32_t>(kWindowWidth));
    EXPECT_EQ(rect.bottom, static_cast<int32_t>(kWindowHeight));
}

// ---- the calls' checks ----

TEST_F(D3D9FixedFunctionDrawingTest, MalformedTransformLightAndScissorCallsAreRefused) {
    const D3DMATRIX matrix = identityMatrix();
    // Each malformed light breaks one rule. Here the direction stays zero, so there is nothing to
    // normalize.
    D3DLIGHT9 noDirection{};
    noDirection.Type = D3DLIGHT_DIRECTIONAL;
    // All three attenuation factors stay zero, which would make the light's formula divide by
    // zero.
    D3DLIGHT9 noAttenuation{};
    noAttenuation.Type = D3DLIGHT_POINT;
    noAttenuation.Range = 10.0f;
    // Direction, range and attenuation are filled in so that only the cones can be the reason: the
    // inner angle Theta of 1.0 exceeds the outer Phi of 0.5.
    D3DLIGHT9 invertedCones{};
    invertedCones.Type = D3DLIGHT_SPOT;
    invertedCones.Direction = {0.0f, 0.0f, 1.0f};
    invertedCones.Range = 10.0f;
    invertedCones.Attenuation0 = 1.0f;
    invertedCones.Theta = 1.0f;
    invertedCones.Phi = 0.5f;
    D3DLIGHT9 good = noDirection;
    good.Direction = {0.0f, 0.0f, 1.0f};
    // One column too wide, the smallest rectangle that leaves the target.
    const RECT outside{0, 0, static_cast<int32_t>(kWindowWidth) + 1, 10};
    const RECT inverted{10, 10, 5, 20};
    // The calls run in order while the array is being initialized; the loop below only looks at
    // the stored results. Valid arguments accompany the bad one in each row, such as the good
    // light with index 8.
    const struct {
        const char* what;
        HRESULT result;
    } cases[] = {
        {"an unknown transform", device->SetTransform(1, &matrix)},
        {"a ninth texture transform", device->SetTransform(D3DTS_TEXTURE0 + 8, &matrix)},
        {"a null matrix", device->SetTransform(D3DTS_WORLD, nullptr)},
        {"a directional light without a direction", device->SetLight(0, &noDirection)},
        {"a point light without attenuation", device->SetLight(0, &noAttenuation)},
        {"a spot whose inner cone is wider", device->SetLight(0, &invertedCones)},
        {"a light beyond the caps", device->SetLight(8, &good)},
        {"enabling a light beyond the caps", device->LightEnable(8, 1)},
        {"a light read before it was set", device->GetLight(3, &good)},
        {"a scissor rectangle past the target", device->SetScissorRect(&outside)},
        {"an inverted scissor rectangle", device->SetScissorRect(&inverted)},
        {"a null material", device->SetMaterial(nullptr)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
    }
    // Taken from the array's size, so a new row needs no second edit, provided each row makes
    // exactly one refused call. The calls after this line must all succeed.
    expectedRefusals = std::size(cases);
    // A light enabled before it was set is the default white directional light along +z.
    ASSERT_EQ(device->LightEnable(2, 1), D3D_OK);
    // Starts zeroed, so the values checked below can only come from GetLight.
    D3DLIGHT9 defaultLight{};
    ASSERT_EQ(device->GetLight(2, &defaultLight), D3D_OK);
    EXPECT_EQ(defaultLight.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(defaultLight.Diffuse.r, 1.0f);
    EXPECT_EQ(defaultLight.Direction.z, 1.0f);
    int32_t enabled = 0;
    ASSERT_EQ(device->GetLightEnable(2, &enabled), D3D_OK);
    EXPECT_EQ(enabled, 1);
}

} // namespace fixed_function_drawing

} // namespace vireo
