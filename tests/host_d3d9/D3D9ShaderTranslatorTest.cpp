// The Direct3D 9 host layer's shader translator on the real Mesa: assembled programs of every model turn
// into GLSL that compiles and links in pairs, and drawn into a float target they compute what the
// interface's instructions compute (values worked out by the test: arithmetic, dot products, comparisons,
// swizzles, masks and modifiers, saturation and the pixel 1.x shift, range and co-issue, matrix products,
// relative constants through a0 and aL, repeats and loops, model 3 varyings by usage); refused and cut
// streams give a message and no text.
#include "host/d3d9/D3D9ShaderTranslator.h"
#include "host/GlContext.h"
#include "host/d3d9/D3D9ShaderAssembler.h"
#include "support/D3D9HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using namespace host;

// The few OpenGL entry points the harness needs, looked up in the device's context.
struct TranslatorGl {
    using Uint = unsigned int;
    // These pointers stay null until loadAll() fills them, because the fixture value-initializes
    // the struct. The signatures are written by hand with GLenum and GLuint both as unsigned int,
    // and the lookup goes by name alone, so a wrong parameter list would still compile and go
    // wrong at the call.
    Uint (*createShader)(Uint);
    void (*shaderSource)(Uint, int, const char* const*, const int*);
    void (*compileShader)(Uint);
    void (*getShaderiv)(Uint, Uint, int*);
    void (*getShaderInfoLog)(Uint, int, int*, char*);
    Uint (*createProgram)();
    void (*attachShader)(Uint, Uint);
    void (*bindAttribLocation)(Uint, Uint, const char*);
    void (*linkProgram)(Uint);
    void (*getProgramiv)(Uint, Uint, int*);
    void (*getProgramInfoLog)(Uint, int, int*, char*);
    void (*useProgram)(Uint);
    int (*getUniformLocation)(Uint, const char*);
    void (*uniform4fv)(int, int, const float*);
    void (*uniform4iv)(int, int, const int*);
    void (*deleteShader)(Uint);
    void (*deleteProgram)(Uint);
    void (*genFramebuffers)(int, Uint*);
    void (*bindFramebuffer)(Uint, Uint);
    void (*framebufferTexture2D)(Uint, Uint, Uint, Uint, int);
    void (*deleteFramebuffers)(int, const Uint*);
    void (*genTextures)(int, Uint*);
    void (*bindTexture)(Uint, Uint);
    void (*texImage2D)(Uint, int, int, int, int, int, Uint, Uint, const void*);
    void (*texParameteri)(Uint, Uint, int);
    void (*deleteTextures)(int, const Uint*);
    void (*viewport)(int, int, int, int);
    void (*disable)(Uint);
    void (*getIntegerv)(Uint, int*);
    void (*enableVertexAttribArray)(Uint);
    void (*disableVertexAttribArray)(Uint);
    void (*vertexAttribPointer)(Uint, int, Uint, unsigned char, int, const void*);
    void (*bindBuffer)(Uint, Uint);
    void (*drawArrays)(Uint, int, int);
    void (*readPixels)(int, int, int, int, Uint, Uint, void*);
    void (*finish)();

    // F is deduced from the member passed in, so the looked-up address is cast to exactly that
    // member's type. The result is stored even when it is null, and the return value tells
    // loadAll() whether to go on.
    template <typename F> static bool load(F& f, const char* name) {
        f = reinterpret_cast<F>(getGlProcAddress(name));
        return f != nullptr;
    }
    // Needs a current GL context, which is why SetUp() calls it after creating the device. The &&
    // chain stops at the first name that is not found and leaves the later pointers null, so a
    // false result means the struct must not be used. A new entry point needs both a member above
    // and a link in this chain.
    bool loadAll() {
        return load(createShader, "glCreateShader") && load(shaderSource, "glShaderSource") &&
               load(compileShader, "glCompileShader") && load(getShaderiv, "glGetShaderiv") &&
               load(getShaderInfoLog, "glGetShaderInfoLog") && load(createProgram, "glCreateProgram") &&
               load(attachShader, "glAttachShader") && load(bindAttribLocation, "glBindAttribLocation") &&
               load(linkProgram, "glLinkProgram") && load(getProgramiv, "glGetProgramiv") &&
               load(getProgramInfoLog, "glGetProgramInfoLog") && load(useProgram, "glUseProgram") &&
               load(getUniformLocation, "glGetUniformLocation") && load(uniform4fv, "glUniform4fv") &&
               load(uniform4iv, "glUniform4iv") && load(deleteShader, "glDeleteShader") &&
               load(deleteProgram, "glDeleteProgram") && load(genFramebuffers, "glGenFramebuffers") &&
               load(bindFramebuffer, "glBindFramebuffer") &&
               load(framebufferTexture2D, "glFramebufferTexture2D") &&
               load(deleteFramebuffers, "glDeleteFramebuffers") && load(genTextures, "glGenTextures") &&
               load(bindTexture, "glBindTexture") && load(texImage2D, "glTexImage2D") &&
               load(texParameteri, "glTexParameteri") && load(deleteTextures, "glDeleteTextures") &&
               load(viewport, "glViewport") && load(disable, "glDisable") &&
               load(getIntegerv, "glGetIntegerv") &&
               load(enableVertexAttribArray, "glEnableVertexAttribArray") &&
               load(disableVertexAttribArray, "glDisableVertexAttribArray") &&
               load(vertexAttribPointer, "glVertexAttribPointer") && load(bindBuffer, "glBindBuffer") &&
               load(drawArrays, "glDrawArrays") && load(readPixels, "glReadPixels") &&
               load(finish, "glFinish");
    }
};

// The GL enumerants carry their numeric values here and are passed as plain unsigned int, matching
// the hand-written signatures above.
constexpr unsigned kGlFragmentShader = 0x8B30;
constexpr unsigned kGlVertexShader = 0x8B31;
constexpr unsigned kGlCompileStatus = 0x8B81;
constexpr unsigned kGlLinkStatus = 0x8B82;
constexpr unsigned kGlFramebuffer = 0x8D40;
constexpr unsigned kGlFramebufferBinding = 0x8CA6;
constexpr unsigned kGlColorAttachment0 = 0x8CE0;
constexpr unsigned kGlTexture2D = 0x0DE1;
constexpr unsigned kGlRgba32f = 0x8814;
constexpr unsigned kGlRgba = 0x1908;
constexpr unsigned kGlFloat = 0x1406;
constexpr unsigned kGlTriangles = 0x0004;
constexpr unsigned kGlArrayBuffer = 0x8892;
constexpr unsigned kGlDepthTest = 0x0B71;
constexpr unsigned kGlBlend = 0x0BE2;
constexpr unsigned kGlCullFace = 0x0B44;
constexpr unsigned kGlScissorTest = 0x0C11;
constexpr unsigned kGlTextureMinFilter = 0x2801;
constexpr unsigned kGlNearest = 0x2600;

// Turns shader assembly into its token words. Text that does not assemble is reported as a
// non-fatal failure together with the assembler's message, and the caller gets an empty vector.
std::vector<uint32_t> assembleOrFail(const std::string& text) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    std::vector<uint32_t> tokens;
    if (D3DXAssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code,
                           &errors) == D3D_OK) {
        const auto* words = static_cast<const uint32_t*>(code->GetBufferPointer());
        // The buffer size is in bytes and a token is four bytes, hence the division. The words are
        // copied before Release() because the pointer belongs to the buffer.
        tokens.assign(words, words + code->GetBufferSize() / 4);
        code->Release();
    } else if (errors != nullptr) {
        ADD_FAILURE() << text << "\n" << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return tokens;
}

// Assembles and translates in one step. The empty string is the failure signal that callers test
// for. When the text does not even assemble, the empty token vector still goes to the translator,
// which refuses it, so one bad text shows up as two failures. The shader object is the caller's
// because link() later needs its list of inputs.
std::string translateOrFail(const std::string& text, D3D9TranslatedShader& shader) {
    const std::vector<uint32_t> tokens = assembleOrFail(text);
    DynamicArray<char> error;
    if (!translateD3D9Shader(tokens.data(), tokens.size(), shader, error)) {
        ADD_FAILURE() << text << "\n" << (error.empty() ? "" : error.data());
        return {};
    }
    // The character pointer is converted to a std::string here, so the translator's source array
    // has to end in a zero character.
    return shader.source.data();
}

// A vertex program that puts v0 where it is and hands c0 .. c3 on as texture coordinates 0 .. 3.
const char* const kPassThroughVertex = "vs_2_0\n"
                                       "dcl_position v0\n"
                                       "mov oPos, v0\n"
                                       "mov oT0, c0\n"
                                       "mov oT1, c1\n";

// Four packed floats, so that v can be handed straight to glUniform4fv and glReadPixels. Being an
// aggregate with an array inside, it takes double braces in the tables below.
struct Vec4 {
    float v[4];
};

class D3D9ShaderTranslatorTest : public D3D9HostFixture {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown(), so the
    // members may be only partly set by then.
    void SetUp() override {
        D3D9HostFixture::SetUp();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        D3DPRESENT_PARAMETERS parameters = windowedParameters();
        ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &parameters, &device),
                  D3D_OK);
        // The entry points are looked up last because they come from the context that exists once
        // the device does.
        ASSERT_TRUE(gl.loadAll());
    }
    // Runs after a failed SetUp() as well, hence the null checks. The device goes before the
    // runtime that created it, and the base fixture, which supplies the window, is taken down
    // after both.
    void TearDown() override {
        if (device != nullptr) {
            device->Release();
        }
        if (runtime != nullptr) {
            runtime->Release();
        }
        D3D9HostFixture::TearDown();
    }

    // Compiles and links the pair; 0 (with the logs as a failure) when either does not.
    unsigned link(const std::string& vertex, const std::string& pixel, const D3D9TranslatedShader& vs) {
        unsigned shaders[2] = {gl.createShader(kGlVertexShader), gl.createShader(kGlFragmentShader)};
        const std::string* texts[2] = {&vertex, &pixel};
        // A compile error clears this flag but does not leave the loop, so a pair with two broken
        // shaders reports both logs in one run.
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            const char* source = texts[i]->c_str();
            gl.shaderSource(shaders[i], 1, &source, nullptr);
            gl.compileShader(shaders[i]);
            int status = 0;
            gl.getShaderiv(shaders[i], kGlCompileStatus, &status);
            if (status == 0) {
                char log[4096] = {};
                gl.getShaderInfoLog(shaders[i], sizeof(log), nullptr, log);
                ADD_FAILURE() << log << "\n" << *texts[i];
                ok = false;
            }
        }
        unsigned program = gl.createProgram();
        gl.attachShader(program, shaders[0]);
        gl.attachShader(program, shaders[1]);
        // Attribute locations take effect at the next link, so this has to come before
        // glLinkProgram. Giving input register n the location n is what lets draw() feed v0
        // through attribute 0. For that, vs must be the result of translating this same vertex
        // text.
        for (const D3D9ShaderInput& input : vs.inputs) {
            gl.bindAttribLocation(program, input.reg, ("d3d_v" + std::to_string(input.reg)).c_str());
        }
        gl.linkProgram(program);
        // Deleting an attached shader only marks it; GL frees it once the program is deleted.
        // Doing it here means that neither exit below has shaders to clean up.
        gl.deleteShader(shaders[0]);
        gl.deleteShader(shaders[1]);
        int linked = 0;
        gl.getProgramiv(program, kGlLinkStatus, &linked);
        // The flag is tested along with the link status so that a pair with a compile error yields
        // 0 whatever the linker reports. The program is deleted on this path; on success it
        // becomes the caller's to delete.
        if (!ok || linked == 0) {
            char log[4096] = {};
            gl.getProgramInfoLog(program, sizeof(log), nullptr, log);
            ADD_FAILURE() << "link: " << log << "\n" << vertex << "\n" << pixel;
            gl.deleteProgram(program);
            return 0;
        }
        return program;
    }

    // Draws one full-target triangle into a 1 x 1 float target with the pair and reads the pixel back.
    Vec4 draw(const std::string& vertexText, const std::string& pixelText,
              const std::vector<Vec4>& vertexConstants, const std::vector<Vec4>& pixelConstants,
              const std::vector<int> vertexIntegers = {}) {
        // NaN compares false with everything, so if draw() gives up early, expectNear() fails on
        // all four components instead of matching by chance.
        Vec4 result{{NAN, NAN, NAN, NAN}};
        D3D9TranslatedShader vs;
        D3D9TranslatedShader ps;
        const std::string vertex = translateOrFail(vertexText, vs);
        const std::string pixel = translateOrFail(pixelText, ps);
        // translateOrFail() has already recorded the failure, so returning the NaN result is
        // enough here. No GL object exists yet on this path.
        if (vertex.empty() || pixel.empty()) {
            return result;
        }
        unsigned program = link(vertex, pixel, vs);
        if (program == 0) {
            return result;
        }
        // The context is shared with the device, whose own framebuffer may be bound. Its name is
        // kept here and bound again after the read, before the temporary framebuffer is deleted.
        int previous = 0;
        gl.getIntegerv(kGlFramebufferBinding, &previous);
        unsigned texture = 0;
        unsigned framebuffer = 0;
        gl.genTextures(1, &texture);
        gl.bindTexture(kGlTexture2D, texture);
        // The default minification filter expects mipmaps, and this texture has a single level.
        gl.texParameteri(kGlTexture2D, kGlTextureMinFilter, kGlNearest);
        // A 32-bit float format keeps results outside 0..1 as they are. The tests expect values
        // such as -2.25, 8 and 444, which a normalized format would clamp.
        gl.texImage2D(kGlTexture2D, 0, kGlRgba32f, 1, 1, 0, kGlRgba, kGlFloat, nullptr);
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(kGlFramebuffer, framebuffer);
        gl.framebufferTexture2D(kGlFramebuffer, kGlColorAttachment0, kGlTexture2D, texture, 0);
        gl.viewport(0, 0, 1, 1);
        // Depth test, culling or scissoring could discard the triangle, and blending would mix the
        // result with the target's undefined contents, so the outcome must not depend on what the
        // device left enabled.
        for (unsigned cap : {kGlDepthTest, kGlBlend, kGlCullFace, kGlScissorTest}) {
            gl.disable(cap);
        }
        gl.useProgram(program);
        // Sets one array element at a time by its full name, for instance "d3d_pc[2]" for the
        // third vector. Elements beyond the supplied list keep the zero that GL gives uniforms at
        // link time.
        auto upload = [&](const char* name, const std::vector<Vec4>& values) {
            for (size_t i = 0; i < values.size(); ++i) {
                const std::string element = std::string(name) + "[" + std::to_string(i) + "]";
                const int location = gl.getUniformLocation(program, element.c_str());
                // GL reports -1 for an element the linked program does not use. Most cases read
                // just some of the constants they are given, so a missing location is normal and
                // not a failure.
                if (location >= 0) {
                    gl.uniform4fv(location, 1, values[i].v);
                }
            }
        };
        upload("d3d_vc", vertexConstants);
        upload("d3d_pc", pixelConstants);
        // Four integers make one register, and an incomplete group at the end is ignored. With
        // eight values, i = 0 gives 3 < 8 and i = 1 gives 7 < 8, so i0 and i1 are set; i = 2 gives
        // 11 and stops the loop.
        for (size_t i = 0; i * 4 + 3 < vertexIntegers.size(); ++i) {
            const int location =
                gl.getUniformLocation(program, ("d3d_vi[" + std::to_string(i) + "]").c_str());
            if (location >= 0) {
                gl.uniform4iv(location, 1, &vertexIntegers[i * 4]);
            }
        }
        const float fixup[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        // There is no location check here because glUniform calls silently ignore location -1.
        gl.uniform4fv(gl.getUniformLocation(program, "d3d_posFixup"), 1, fixup);
        const float noFog[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const int fogLocation = gl.getUniformLocation(program, "d3d_fogParams");
        if (fogLocation >= 0) {
            gl.uniform4fv(fogLocation, 1, noFog);
        }
        // One triangle over the whole target, at depth 0.5 in the interface's range.
        const float positions[12] = {-1.0f, -1.0f, 0.5f,  1.0f, 3.0f, -1.0f,
                                     0.5f,  1.0f,  -1.0f, 3.0f, 0.5f, 1.0f};
        // With no buffer bound, the pointer passed below is an address in client memory rather
        // than an offset into a buffer. The positions array therefore has to live until
        // glDrawArrays has run.
        gl.bindBuffer(kGlArrayBuffer, 0);
        gl.enableVertexAttribArray(0);
        // Stride 0 means tightly packed, four floats per vertex. The corners are (-1,-1), (3,-1)
        // and (-1,3), which enclose the whole -1..1 square. Only attribute 0 is fed, so vertex
        // programs drawn here must take their position from v0 and everything else from constants.
        gl.vertexAttribPointer(0, 4, kGlFloat, 0, 0, positions);
        gl.drawArrays(kGlTriangles, 0, 3);
        gl.disableVertexAttribArray(0);
        // The three vertices share the same constants, so outputs computed from them are equal at
        // all corners and interpolation leaves them unchanged. The single pixel thus holds the
        // computed value itself.
        gl.readPixels(0, 0, 1, 1, kGlRgba, kGlFloat, result.v);
        gl.finish();
        gl.useProgram(0);
        gl.bindFramebuffer(kGlFramebuffer, static_cast<unsigned>(previous));
        gl.deleteFramebuffers(1, &framebuffer);
        gl.deleteTextures(1, &texture);
        gl.deleteProgram(program);
        return result;
    }

    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    TranslatorGl gl{};
};

void expectNear(const Vec4& got, const Vec4& want, const std::string& what, float tolerance = 1e-4f) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got.v[i], want.v[i], tolerance * (1.0f + std::fabs(want.v[i])))
            << what << " component " << i;
    }
}

float dot3(const Vec4& a, const Vec4& b) {
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

// Each case is a short ps_2_0 body run with the same three constants, and the expected vector is
// worked out on the CPU. The inputs mix signs, a zero and values above 1, so that a wrong branch,
// a lost sign or an unwanted clamp changes the result.
TEST_F(D3D9ShaderTranslatorTest, PixelInstructionsComputeWhatTheInterfaceComputes) {
    const Vec4 a{{0.25f, -0.5f, 2.0f, 0.75f}};
    const Vec4 b{{4.0f, 0.5f, -1.5f, 0.125f}};
    const Vec4 c{{-1.0f, 0.0f, 3.0f, 0.5f}};
    struct Case {
        const char* body; // ps_2_0 lines computing oC0 from c0 (a), c1 (b), c2 (c)
        Vec4 expected;
    };
    const float d3 = dot3(a, b);
    // Some cases turn on one detail. In cmp, c2.y is 0 and must select c0, since zero counts as
    // not negative. In frc, -1.5 gives 0.5, the distance up from -2. nrm takes its length from xyz
    // alone, the square root of 10, yet divides w by it too. In the masked mov, y receives c0.z =
    // 2 and w receives c0.x = 0.25, while x and z keep c2.
    const Case cases[] = {
        {"mad r0, c0, c1, c2\nmov oC0, r0\n",
         {{a.v[0] * b.v[0] + c.v[0], a.v[1] * b.v[1] + c.v[1], a.v[2] * b.v[2] + c.v[2],
           a.v[3] * b.v[3] + c.v[3]}}},
        {"dp3 r0, c0, c1\nmov oC0, r0\n", {{d3, d3, d3, d3}}},
        {"mov r0, c2\nmov r0.yw, c0.wzyx\nmov oC0, r0\n", {{c.v[0], a.v[2], c.v[2], a.v[0]}}},
        {"mov r0, -c0_abs\nmov oC0, r0\n", {{-0.25f, -0.5f, -2.0f, -0.75f}}},
        {"mov_sat r0, c1\nmov oC0, r0\n", {{1.0f, 0.5f, 0.0f, 0.125f}}},
        {"cmp r0, c2, c0, c1\nmov oC0, r0\n", {{b.v[0], a.v[1], a.v[2], a.v[3]}}},
        {"lrp r0, c0.w, c1, c2\nmov oC0, r0\n",
         {{0.75f * b.v[0] + 0.25f * c.v[0], 0.75f * b.v[1] + 0.25f * c.v[1], 0.75f * b.v[2] + 0.25f * c.v[2],
           0.75f * b.v[3] + 0.25f * c.v[3]}}},
        {"rcp r0, c1.x\nrsq r1, c1.x\nmov r0.y, r1.x\nmov oC0, r0\n", {{0.25f, 0.5f, 0.25f, 0.25f}}},
        {"max r0, c0, c1\nmin r1, c0, c1\nadd r0, r0, r1\nmov oC0, r0\n",
         {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}},
        {"frc r0, c1\nmov oC0, r0\n", {{0.0f, 0.5f, 0.5f, 0.125f}}},
        {"exp r0, c2.z\nlog r1, c1.x\nmov r0.y, r1.x\nmov oC0, r0\n", {{8.0f, 2.0f, 8.0f, 8.0f}}},
        {"pow r0, c1.x, c2.w\nmov oC0, r0\n", {{2.0f, 2.0f, 2.0f, 2.0f}}},
        {"nrm r0, c2\nmov oC0, r0\n",
         {{-1.0f / std::sqrt(10.0f), 0.0f, 3.0f / std::sqrt(10.0f), 0.5f / std::sqrt(10.0f)}}},
        {"def c5, 1, 2, 3, 4\nadd r0, c5, c0\nmov oC0, r0\n", {{1.25f, 1.5f, 5.0f, 4.75f}}},
    };
    for (const Case& item : cases) {
        const std::string pixel = std::string("ps_2_0\n") + item.body;
        // c0, c1 and c2 are the pixel constants a, b and c. The c5 of the last case comes from its
        // own def line and is not uploaded.
        const Vec4 got = draw(kPassThroughVertex, pixel, {}, {a, b, c});
        expectNear(got, item.expected, item.body);
    }
}

// Pixel model 1.x has no output register of its own: what r0 holds at the end is the colour, so
// these texts contain no mov to oC0.
TEST_F(D3D9ShaderTranslatorTest, PixelModelOneShiftsClampsAndCoIssues) {
    const Vec4 a{{0.25f, 0.5f, 0.75f, 0.2f}};
    const Vec4 b{{6.0f, 0.5f, -0.25f, 0.9f}};
    struct Case {
        const char* text;
        Vec4 expected;
    };
    // Worked through: the doubled red is 0.25 * 6 * 2 = 3, so c1.x must arrive unclamped. In the
    // second case 6 + 6 = 12 is held at 8. With the complement, (1 - c) + (2c - 1) gives c back,
    // so the expected vector is c0 itself. Bias subtracts 0.5. The dot product is 1.5 + 0.25 -
    // 0.1875 = 1.5625, which saturates to 1.
    const Case cases[] = {
        // The colour half doubled; the co-issued alpha reads r0.b as it was before the colour half wrote it.
        {"ps_1_1\nmov r0, c0\nmul_x2 r0.rgb, r0, c1\n+mov r0.a, r0.b\n", {{3.0f, 0.5f, -0.375f, 0.75f}}},
        // Registers stay within +-8.
        {"ps_1_1\nadd r0, c1, c1\n", {{8.0f, 1.0f, -0.5f, 1.8f}}},
        // Complement, bias and sign-scaling.
        {"ps_1_1\nadd r0, 1-c0, c0_bx2\n", {{0.25f, 0.5f, 0.75f, 0.2f}}},
        {"ps_1_1\nmov r0, c0_bias\n", {{-0.25f, 0.0f, 0.25f, -0.3f}}},
        {"ps_1_1\ndp3_sat r0, c0, c1\n", {{1.0f, 1.0f, 1.0f, 1.0f}}},
    };
    for (const Case& item : cases) {
        const Vec4 got = draw(kPassThroughVertex, item.text, {}, {a, b});
        expectNear(got, item.expected, item.text);
    }
}

// The vertex program computes from constants and writes oD0; the fixed pixel program copies that
// colour to the target. The expected values all lie within 0..1, so a clamp on the colour output
// would not alter them.
TEST_F(D3D9ShaderTranslatorTest, VertexInstructionsReachThePixelThroughTheirOutputs) {
    // Constants: c0 .. c3 a matrix (rows), c4 a vector, c5 .. c8 a table read through a0.
    std::vector<Vec4> constants = {
        {{0.5f, 0.0f, 0.0f, 0.1f}},     {{0.0f, 0.25f, 0.0f, 0.2f}},    {{0.0f, 0.0f, 0.125f, 0.3f}},
        {{0.1f, 0.1f, 0.1f, 0.1f}},     {{0.2f, 0.4f, 0.6f, 2.0f}},     {{0.11f, 0.12f, 0.13f, 0.14f}},
        {{0.21f, 0.22f, 0.23f, 0.24f}}, {{0.31f, 0.32f, 0.33f, 0.34f}}, {{0.41f, 0.42f, 0.43f, 0.44f}}};
    const char* pixel = "ps_2_0\ndcl v0\nmov oC0, v0\n";
    struct Case {
        const char* body; // vs_2_0 lines writing oD0
        Vec4 expected;
    };
    const Vec4 v = constants[4];
    // mova loads 2 from c4.w, so c[a0.x + 5] is c7. In the comparison case 0.2 is neither below
    // 0.11 nor at least 0.21, which leaves x at 0, while the other components pass sge alone. dst
    // yields (1, y*y, z, w) for equal operands; scaling by 0.11 brings its w of 2 down to 0.22.
    // lit yields (1, x, y to the power w, 1), with 0.11 put into w as the exponent.
    const Case cases[] = {
        {"m4x4 r0, c4, c0\nmov oD0, r0\n",
         {{0.5f * v.v[0] + 0.1f * v.v[3], 0.25f * v.v[1] + 0.2f * v.v[3], 0.125f * v.v[2] + 0.3f * v.v[3],
           0.1f * (v.v[0] + v.v[1] + v.v[2] + v.v[3])}}},
        {"m3x3 r0, c4, c0\nmov r0.w, c4.x\nmov oD0, r0\n",
         {{0.5f * v.v[0], 0.25f * v.v[1], 0.125f * v.v[2], v.v[0]}}},
        {"mova a0.x, c4.w\nmov oD0, c[a0.x + 5]\n", constants[7]},
        {"slt r0, c4, c5.x\nsge r1, c4, c6.x\nadd r0, r0, r1\nmul oD0, r0, c5.x\n",
         {{0.0f, 0.11f, 0.11f, 0.11f}}},
        {"dst r0, c4, c4\nmul oD0, r0, c5.x\n", {{0.11f, 0.4f * 0.4f * 0.11f, 0.6f * 0.11f, 2.0f * 0.11f}}},
        {"mov r1, c4\nmov r1.w, c5.x\nlit r0, r1\nmul oD0, r0, c8\n",
         {{0.41f, 0.2f * 0.42f, std::pow(0.4f, 0.11f) * 0.43f, 0.44f}}},
    };
    for (const Case& item : cases) {
        const std::string vertex = std::string("vs_2_0\ndcl_position v0\nmov oPos, v0\n") + item.body;
        const Vec4 got = draw(vertex, pixel, constants, {});
        // This tolerance is twenty times the default. For an expected 0.31 it comes to about
        // 0.0026, still well under the 0.01 between neighbouring components of the c5 to c8 table,
        // so reading a wrong component or row is caught.
        expectNear(got, item.expected, item.body, 2e-3f);
    }
}

// The vertex side writes texcoord3 to o5 and the pixel side reads it from v2. The register numbers
// differ on purpose, so the value arrives only if the two programs are matched by usage and index.
TEST_F(D3D9ShaderTranslatorTest, ModelThreeProgramsLoopAndPassVaryingsByUsage) {
    std::vector<Vec4> constants = {{{0.1f, 0.2f, 0.3f, 0.4f}},
                                   {{0.01f, 0.02f, 0.03f, 0.04f}},
                                   {{1.0f, 2.0f, 3.0f, 4.0f}},
                                   {{10.0f, 20.0f, 30.0f, 40.0f}},
                                   {{100.0f, 200.0f, 300.0f, 400.0f}}};
    const char* pixel = "ps_3_0\ndcl_texcoord3 v2\nmov oC0, v2\n";
    // rep: c0 + 3 c1; loop over aL from 2: c2 + c3 + c4.
    const Vec4 repeated{{0.13f, 0.26f, 0.39f, 0.52f}};
    const Vec4 looped{{111.0f, 222.0f, 333.0f, 444.0f}};
    const std::string head = "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord3 o5\nmov o0, v0\n";
    const Vec4 got =
        draw(head + "defi i0, 3, 0, 1, 0\nmov r0, c0\nrep i0\nadd r0, r0, c1\nendrep\nmov o5, r0\n", pixel,
             constants, {});
    expectNear(got, repeated, "rep");
    // Here the loop register is uploaded instead of defined. The first four integers fill i0, the
    // next four set i1 to count 3, start 2 and step 1, so aL takes the values 2, 3 and 4 and x
    // sums to 1 + 10 + 100 = 111. The sub clears r0 beforehand.
    const Vec4 gotLoop =
        draw(head + "mov r0, c0\nsub r0, r0, c0\nloop aL, i1\nadd r0, r0, c[aL]\nendloop\nmov o5, r0\n",
             pixel, constants, std::vector<Vec4>{}, {0, 0, 0, 0, 3, 2, 1, 0});
    expectNear(gotLoop, looped, "loop");
}

// Nothing is drawn here: a pair passes if both texts translate, compile and link. That allows
// programs with samplers, several outputs and depth, for which draw() sets up no inputs.
TEST_F(D3D9ShaderTranslatorTest, EveryAssembledModelTranslatesAndCompiles) {
    const char* vertexPrograms[] = {
        "vs_1_1\ndcl_position v0\ndcl_normal v1\nm4x4 oPos, v0, c0\ndp3 r0, v1, c4\nmax r0, r0, c5.x\n"
        "mul oD0, r0, c6\nmov oT0.xy, v0\nexpp r1, c7.x\nlogp r2, c7.y\nmov a0.x, c8.x\nmov oD1, c[a0.x + "
        "9]\n"
        "mov oFog, c7.x\n",
        "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndefb b0, true\nm4x4 oPos, v0, c0\nif b0\nmov oT0, v1\n"
        "else\nmov oT0, c4\nendif\nsincos r0.xy, c5.x, c6, c7\nmov oT1, r0\n",
        "vs_3_0\ndcl_position v0\ndcl_normal v1\ndcl_position o0\ndcl_color o1\ndcl_fog o2\ndcl_normal o3\n"
        "m4x4 o0, v0, c0\nmov o1, c4\nmov o2, c5.x\nnrm r0, v1\nmov o3, r0\ndefi i0, 2, 0, 1, 0\nrep i0\n"
        "if_lt c4.x, c4.y\nbreak_ge c4.x, c4.y\nendif\nendrep\n",
    };
    const char* pixelPrograms[] = {
        "ps_1_1\ntex t0\ntex t1\nmul r0, t0, v0\nlrp r0.rgb, t1.a, t1, r0\n+mov r0.a, t0.a\ncnd r0, r0.a, "
        "r0, c0\n",
        "ps_1_4\ntexld r0, t0\ntexcrd r1.xyz, t1\nmul r0, r0, r1\nmov_x2 r0, r0\n",
        "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\ndcl_cube s1\ntexld r0, t0, s0\ntexld r1, t0, s1\nmul r0, r0, "
        "v0\n"
        "mad r0, r1, c0, r0\ntexkill t0\nmov oC0, r0\n",
        "ps_3_0\ndcl_texcoord0 v0.xy\ndcl_color v1\ndcl_normal v2\ndcl_2d s0\ndcl_volume s1\ntexld r0, v0, "
        "s0\n"
        "texldl r1, v0, s1\ndsx r2, v0\ndsy r3, v0\ndp2add r4, r2, r3, c0.x\nmul oC0, r0, v1\nmov oC1, r1\n"
        "mov oDepth, r4.x\n",
    };
    for (const char* v : vertexPrograms) {
        for (const char* p : pixelPrograms) {
            const std::string vertex = v;
            const std::string pixelText = p;
            // rfind with start position 0 can match only at the beginning, which makes it a prefix
            // test on the version line.
            const bool model3 = vertex.rfind("vs_3_0", 0) == 0;
            const bool pixel3 = pixelText.rfind("ps_3_0", 0) == 0;
            // Model 3 pairs with model 3; model 3 pixel inputs of other usages need a vertex program naming
            // them.
            if (model3 != pixel3 && pixel3) {
                // Only a ps_3_0 program with an older vertex program is skipped. vs_3_0 is still
                // linked with the three older pixel programs, so 10 of the 12 combinations run.
                continue;
            }
            D3D9TranslatedShader vs;
            D3D9TranslatedShader ps;
            const std::string vertexGlsl = translateOrFail(vertex, vs);
            const std::string pixelGlsl = translateOrFail(pixelText, ps);
            if (vertexGlsl.empty() || pixelGlsl.empty()) {
                continue;
            }
            const unsigned program = link(vertexGlsl, pixelGlsl, vs);
            EXPECT_NE(program, 0u) << v << "\n" << p;
            if (program != 0) {
                gl.deleteProgram(program);
            }
        }
    }
}

// A plain TEST without the fixture, since translation needs neither a device nor a GL context.
TEST(D3D9ShaderTranslatorStreamTest, CutAndRefusedStreamsGiveAMessageAndNoText) {
    const uint32_t end = 0x0000FFFF;
    struct Case {
        const char* name;
        std::vector<uint32_t> tokens;
    };
    // Each stream has one defect, named by its label. The two cut streams differ in where they
    // stop: one ends after a complete instruction but lacks the end token, the other ends in the
    // middle of an instruction. The comment case announces far more words than the single one that
    // follows, so its length has to be checked against the stream's end before it is skipped.
    const Case cases[] = {
        {"empty", {}},
        {"no version", {0x00000001u, end}},
        {"unknown model", {0xFFFE0400u, end}},
        {"no end token", {0xFFFE0200u, 0x02000001u, 0x800F0000u, 0x80E40000u}},
        {"instruction cut short", {0xFFFE0200u, 0x02000001u, 0x800F0000u}},
        {"comment past the end", {0xFFFE0200u, 0x7FFFFFFEu, end}},
        {"unknown opcode", {0xFFFE0200u, 0x00000077u, end}},
        {"predicated", {0xFFFF0300u, 0x12000001u, 0x800F0800u, 0xA0E40000u, end}},
        {"subroutine", {0xFFFE0200u, 0x0100001Eu, 0xA0E40000u, end}},
    };
    for (const Case& c : cases) {
        host::D3D9TranslatedShader shader;
        DynamicArray<char> error;
        // For the empty case the count is 0 and data() may be null, so the translator has to
        // refuse it without reading a token.
        EXPECT_FALSE(host::translateD3D9Shader(c.tokens.data(), c.tokens.size(), shader, error)) << c.name;
        EXPECT_TRUE(shader.source.empty()) << c.name;
        // This one is an ASSERT because strlen below needs a real string to read.
        ASSERT_FALSE(error.empty()) << c.name;
        EXPECT_GT(std::strlen(error.data()), 0u) << c.name;
    }
}

} // namespace
} // namespace vireo
