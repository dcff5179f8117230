// How parameter values reach the desktop OpenGL device's programs: a parameter table with its value block
// (vectors, a matrix, a texture-unit record) bound with the programs of the six stages, for a GLSL program's
// base program and its fog variant and for an ARB fragment program; the resolved values of a pass (its
// variant's table and prepared values) and the refusal of values that do not match their size; a stage
// without a table, which keeps what the program held; and a bound program destroyed through the device. Every
// expected pixel is computed here, within one step of 8 bits.
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlGpuProgram.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PropertySheet.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr int kParameterTextureSize = 2;

// A program whose colour shows a vector, a matrix element and the red channel of a texture.
constexpr const char* kParameterProgram =
    "uniform vec4 _Tint;\n"
    "uniform mat4 _Offset;\n"
    "uniform sampler2D _MainTex;\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() {\n"
    "    uv = gl_MultiTexCoord0.xy;\n"
    "    gl_Position = ftransform();\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "    gl_FragColor = vec4(texture2D(_MainTex, uv).r * _Tint.r, _Offset[3].y,\n"
    "                        _Tint.b, 1.0);\n"
    "}\n"
    "#endif\n";

uint8_t parameterTexelRed(int x, int y) {
    return static_cast<uint8_t>(60 + 100 * x + 40 * y);
}

bool parametersNear(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1 &&
           std::abs(a.a - b.a) <= 1;
}

// A value block in the layout of a parameter table: bytes appended in table order.
struct ParameterValueBlock {
    std::vector<uint8_t> bytes;
    void vector(const float values[4]) { append(values, sizeof(float) * 4); }
    void matrix(const Matrix4x4& m) {
        const uint32_t floats = 16;
        append(&floats, sizeof(floats));
        append(m.m, sizeof(m.m));
    }
    void texture(TextureId texture, int32_t unit) {
        TextureUnitRecord record;
        record.textureId = texture;
        record.unit = unit;
        record.flags = 2u | kTextureUnitIdentityFlag;
        Matrix4x4 identity;
        identity.setIdentity();
        std::memcpy(record.matrix, identity.m, sizeof(record.matrix));
        append(&record, sizeof(record));
    }
    void append(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

class OpenGLProgramParametersTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        texture = device->createTextureId();
        std::vector<uint8_t> pixels;
        for (int y = 0; y < kParameterTextureSize; ++y) {
            for (int x = 0; x < kParameterTextureSize; ++x) {
                pixels.insert(pixels.end(), {parameterTexelRed(x, y), 0, 0, 255});
            }
        }
        device->uploadTexture2D(texture, 2, pixels.data(), static_cast<int32_t>(pixels.size()),
                                kParameterTextureSize, kParameterTextureSize, kTextureFormatR8G8B8A8, 1, 0, 0,
                                0, 0);
        device->setTextureParams(texture, 2, 0, 1, 1, false, 0);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->deleteTexture(texture);
        }
        OpenGLDeviceFixture::TearDown();
    }
    // Binds the program of the stage with the table and block, draws the quad and unbinds.
    void drawWith(int32_t stage, GlGpuProgramBase& program, const GpuProgramParameters* table,
                  const std::vector<uint8_t>& values) {
        GpuProgram* programs[kShaderStageCount] = {};
        const GpuProgramParameters* tables[kShaderStageCount] = {};
        const uint8_t* blocks[kShaderStageCount] = {};
        programs[stage] = &program;
        tables[stage] = table;
        blocks[stage] = values.empty() ? nullptr : values.data();
        glDevice().setGpuPrograms(programs, tables, blocks);
        drawFullScreenQuad(ColorRGBA{1.0f, 0.5f, 0.25f, 1.0f});
        glDevice().setGpuPrograms(nullptr, nullptr);
    }
    // The screen the parameter program draws with tint (1, -, b) and the matrix element offset.
    void expectParameterColours(float offset, float blue) {
        const std::vector<Rgba> screen = readBack();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgba want = {parameterTexelRed(x * kParameterTextureSize / kWidth,
                                                     y * kParameterTextureSize / kHeight),
                                   unorm8(offset), unorm8(blue), 255};
                const Rgba got = pixelAt(screen, x, y);
                ASSERT_TRUE(parametersNear(got, want))
                    << x << ", " << y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
            }
        }
    }
    TextureId texture = 0;
};

// The parameter program's table, from the uniforms it lists, and a block of values for it.
GpuProgramParameters parameterTable(const GlslGpuProgram& program) {
    GpuProgramParameters table;
    table.addVectorParameter(program.findParameter("_Tint")->location, 0, 4, "_Tint", -1, nullptr);
    table.addMatrixParameter(program.findParameter("_Offset")->location, 0, "_Offset", 4, 4, -1, nullptr);
    table.addTextureParameter(program.findParameter("_MainTex")->textureUnit, 0, "_MainTex", 2, nullptr);
    return table;
}

std::vector<uint8_t> parameterValues(float offset, float blue, TextureId texture) {
    ParameterValueBlock block;
    const float tint[4] = {1.0f, 0.0f, blue, 1.0f};
    block.vector(tint);
    Matrix4x4 matrix;
    matrix.setIdentity();
    matrix.m[13] = offset;
    block.matrix(matrix);
    block.texture(texture, 0);
    return block.bytes;
}

struct FogUse {
    const char* name;
    int32_t mode;
};

class GlslTableTest : public OpenGLProgramParametersTest, public testing::WithParamInterface<FogUse> {};

// The fog variant is another program object, whose uniforms lie elsewhere: the table's locations (those of
// the base program) still reach them. Fog from 10 to 20 leaves the quad's colour as it is.
TEST_P(GlslTableTest, ATablesValuesReachTheProgramTheFogModeDrawsWith) {
    ASSERT_TRUE(getGlCapabilities().hasGlsl);
    GlslGpuProgram program(kParameterProgram);
    ASSERT_FALSE(program.failed);
    const GpuProgramParameters table = parameterTable(program);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    FogRecord fog;
    fog.mode = GetParam().mode;
    fog.color = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    fog.start = 10.0f;
    fog.end = 20.0f;
    if (fog.mode > 0) {
        device->enableFog(fog);
    }
    drawWith(1, program, &table, parameterValues(0.4f, 0.6f, texture));
    device->disableFog();
    EXPECT_EQ(program.hasVariant(1), GetParam().mode == 1);
    expectParameterColours(0.4f, 0.6f);
    glDevice().forgetProgramBindings(&program);
}

INSTANTIATE_TEST_SUITE_P(FogModes, GlslTableTest, testing::Values(FogUse{"Base", 0}, FogUse{"LinearFog", 1}),
                         [](const testing::TestParamInfo<FogUse>& info) {
                             return std::string(info.param.name);
                         });

// Without a table a stage applies no values: the program draws with what it held.
TEST_F(OpenGLProgramParametersTest, AStageWithoutATableKeepsTheValuesItsProgramHeld) {
    ASSERT_TRUE(getGlCapabilities().hasGlsl);
    GlslGpuProgram program(kParameterProgram);
    ASSERT_FALSE(program.failed);
    const GpuProgramParameters table = parameterTable(program);
    drawPlainly(*device);
    drawWith(1, program, &table, parameterValues(0.2f, 0.8f, texture));
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawWith(1, program, nullptr, {});
    expectParameterColours(0.2f, 0.8f);
    glDevice().forgetProgramBindings(&program);
}

// An ARB fragment program: vectors to local parameters, a matrix as four rows from its index on.
TEST_F(OpenGLProgramParametersTest, AnArbProgramTakesItsVectorsAndMatrixRowsAsLocalParameters) {
    ASSERT_TRUE(getGlCapabilities().hasArbPrograms);
    ArbGpuProgram program("!!ARBfp1.0\n"
                          "PARAM tint = program.local[3];\n"
                          "PARAM row = program.local[5];\n"
                          "TEMP tinted;\n"
                          "MUL tinted, fragment.color, tint;\n"
                          "ADD result.color, tinted, row;\n"
                          "END\n",
                          kGlProgramArbFragment);
    ASSERT_FALSE(program.failed);
    GpuProgramParameters table;
    table.addVectorParameter(3, 0, 4, "tint", -1, nullptr);
    table.addMatrixParameter(4, 0, "offsets", 4, 4, -1, nullptr);
    ParameterValueBlock block;
    const float tint[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    block.vector(tint);
    // Row 1 of the matrix: its second element of each column.
    Matrix4x4 matrix;
    matrix.setIdentity();
    matrix.m[1] = 0.25f;
    matrix.m[5] = 0.1f;
    matrix.m[9] = 0.0f;
    matrix.m[13] = 0.0f;
    block.matrix(matrix);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    drawWith(2, program, &table, block.bytes);
    // The quad's colour (1, 0.5, 0.25) tinted, plus the row.
    const Rgba want = {unorm8(0.5f + 0.25f), unorm8(0.25f + 0.1f), unorm8(0.25f), 255};
    for (const Rgba& got : readBack()) {
        ASSERT_TRUE(parametersNear(got, want)) << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }
    glDevice().forgetProgramBindings(&program);
}

// A stage's resolved data: the head with the variant's table, then the values as the table lays them out.
std::vector<uint8_t> resolvedStageBytes(const GpuProgramParameters* table, uint64_t valueBytes,
                                        const std::vector<uint8_t>& values) {
    GlResolvedProgramValues head;
    head.table = table;
    head.valueBytes = valueBytes;
    // Sized once and filled in place: growing the vector by an insert makes g++ 12 at -O2 report a false
    // out-of-bounds copy.
    std::vector<uint8_t> bytes(sizeof(head) + values.size());
    std::memcpy(bytes.data(), &head, sizeof(head));
    if (!values.empty()) {
        std::memcpy(bytes.data() + sizeof(head), values.data(), values.size());
    }
    return bytes;
}

// A pass's resolved values bind the program with its table and values; values that do not match their size
// are refused with a report, and the program draws with what it held.
TEST_F(OpenGLProgramParametersTest, ResolvedValuesReachTheProgramAndMismatchedOnesAreRefused) {
    ASSERT_TRUE(getGlCapabilities().hasGlsl);
    GlslGpuProgram program(kParameterProgram);
    ASSERT_FALSE(program.failed);
    const GpuProgramParameters table = parameterTable(program);
    const std::vector<uint8_t> values = parameterValues(0.7f, 0.3f, texture);
    ASSERT_EQ(values.size(), static_cast<size_t>(table.valueBufferSize));
    const auto drawResolved = [&](const std::vector<uint8_t>& bytes, int32_t size) {
        GpuProgram* programs[kShaderStageCount] = {};
        int32_t sizes[kShaderStageCount] = {};
        const void* blobs[kShaderStageCount] = {};
        programs[1] = &program;
        sizes[1] = size;
        blobs[1] = bytes.data();
        device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        drawPlainly(*device);
        glDevice().setResolvedStagePrograms(nullptr, programs, sizes, blobs);
        drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
        glDevice().setGpuPrograms(nullptr, nullptr);
    };
    const std::vector<uint8_t> good = resolvedStageBytes(&table, values.size(), values);
    {
        ReportCapture reports;
        drawResolved(good, static_cast<int32_t>(good.size()));
        EXPECT_EQ(reports.count(), 0u);
        expectParameterColours(0.7f, 0.3f);
    }
    struct Case {
        const char* name;
        const GpuProgramParameters* table;
        uint64_t valueBytes;
        int32_t size;
    };
    const auto full = static_cast<int32_t>(good.size());
    const Case cases[] = {
        {"shorter than the head", &table, values.size(),
         static_cast<int32_t>(sizeof(GlResolvedProgramValues)) - 4},
        {"no table", nullptr, values.size(), full},
        {"values past the bytes", &table, values.size() + 4, full},
        {"fewer values than the table lays out", &table, values.size() - 16, full},
    };
    const std::vector<uint8_t> other = parameterValues(0.1f, 0.9f, texture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = resolvedStageBytes(c.table, c.valueBytes, other);
        ReportCapture reports;
        drawResolved(bytes, c.size);
        EXPECT_TRUE(reports.contains("a program's values do not match their size"));
        expectParameterColours(0.7f, 0.3f);
    }
    glDevice().forgetProgramBindings(&program);
}

// A bound program destroyed through the device leaves no stage holding it: the next draw binds nothing of
// it (the sanitizer build would see a freed program touched).
TEST_F(OpenGLProgramParametersTest, ADestroyedBoundProgramIsForgottenByTheStagesThatHeldIt) {
    ASSERT_TRUE(getGlCapabilities().hasGlsl);
    auto* program = new GlslGpuProgram(kParameterProgram);
    ASSERT_FALSE(program->failed);
    const GpuProgramParameters table = parameterTable(*program);
    const std::vector<uint8_t> values = parameterValues(0.4f, 0.6f, texture);
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* tables[kShaderStageCount] = {};
    const uint8_t* blocks[kShaderStageCount] = {};
    programs[1] = program;
    tables[1] = &table;
    blocks[1] = values.data();
    drawPlainly(*device);
    glDevice().setGpuPrograms(programs, tables, blocks);
    ASSERT_TRUE(glDevice().isShaderStageActive(1));
    device->destroyShaderProgram(program);
    EXPECT_FALSE(glDevice().isShaderStageActive(1));
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    // The program's texture stays on unit 0 (its target on): the fixed-function draw goes without it.
    drawPlainly(*device);
    drawFullScreenQuad(ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f});
    for (const Rgba& got : readBack()) {
        ASSERT_EQ(got, (Rgba{0, 255, 0, 255}));
    }
    device->destroyShaderProgram(nullptr);
}

} // namespace

} // namespace vireo
