// Direct3D 11 draw preparation over the host layer on the real Mesa: texture combiner sets (refused above
// eight stages, the device's units, or without stage records; their unit states setting the key's stage
// count, combiner words and per-unit masks, the stage colours and texture matrices); fixed-function passes
// made and applied through the installed shader back end drawing their stages' textures and colours
// (closed forms of the combiner words); the built-in values of material programs (each matrix entry, the
// texture matrices and the per-draw vector against this test's own matrix arithmetic, at the offsets the
// program's parameters name) and a stored program transforming by the model-view-projection the device
// writes; a fog variant the device refuses leaving the draw unfogged with the fog off; per-object property
// values written into the stage buffers that name them (integers truncated, NaN and huge values without
// undefined conversion) and the list emptied; an alpha-only texture read as black with its alpha.
#include "core/names/NameId.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11GpuProgram.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "support/D3D11DeviceFixture.h"
#include "support/D3D11TestPrograms.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

using namespace host;

// Source kinds of a combiner word.
constexpr uint32_t kPrevious = 0;
// A source kind fills the low bits of its own byte in the word, so kPrevious and kReplace can both
// be 0 without clashing: the operation sits in another byte.
constexpr uint32_t kTexture = 1;
constexpr uint32_t kConstant = 2;
constexpr uint32_t kPrimary = 3;
constexpr uint32_t kReplace = 0;
constexpr uint32_t kModulate = 1;
constexpr uint32_t kAdd = 2;

// A two-source word: operation op on s0 and s1 (kinds), scale 1.
uint32_t twoSource(uint32_t op, uint32_t kind0, uint32_t kind1) {
    // Adding the texture to the previous stage, twoSource(kAdd, kTexture, kPrevious), gives 0 | 2
    // << 8 | 1 << 16 | 1 << 24 = 0x01010200. The shifts bind tighter than the bitwise or, so no
    // brackets are needed.
    return kind1 | op << 8 | kind0 << 16 | 1u << 24;
}

// The constant colour is left at its default. Callers pass -1 where no texture property is known
// yet, and the drawing tests overwrite it with a real name id before the stage is used.
TextureStage stageOf(int32_t textureProperty, uint32_t color, uint32_t alpha) {
    TextureStage stage;
    stage.textureProperty = textureProperty;
    stage.colorCombiner = color;
    stage.alphaCombiner = alpha;
    return stage;
}

using Color = std::array<float, 4>;

// Gives the value a colour really has once stored in eight bits, so expectations start from what
// the texture holds: 0.5 x 255 = 127.5 rounds to 128, which reads back as about 0.50196.
float roundToByte(float value) {
    return std::round(value * 255.0f) / 255.0f;
}

// ---- a small column-major matrix model of the test's own ----

using Mat = std::array<float, 16>;

// The sixteen floats are copied in storage order, so element column * 4 + row means the same in
// both types and no transposition slips in.
Mat matOf(const Matrix4x4& m) {
    Mat out;
    std::memcpy(out.data(), m.m, sizeof(m.m));
    return out;
}

Matrix4x4 toMatrix(const Mat& m) {
    Matrix4x4 out;
    std::memcpy(out.m, m.data(), sizeof(out.m));
    return out;
}

// Column vectors are assumed, so b acts first and a second: product(view, world) takes a point
// through the world matrix and then through the view. The result is a new array, so an argument
// may be passed twice.
Mat product(const Mat& a, const Mat& b) {
    Mat out{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            out[column * 4 + row] = sum;
        }
    }
    return out;
}

// The element at column 0, row 1, which is a[1], moves to out[4]; the diagonal stays where it is.
Mat transposed(const Mat& a) {
    Mat out{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            out[row * 4 + column] = a[column * 4 + row];
        }
    }
    return out;
}

// Gauss-Jordan elimination with partial pivoting, in doubles.
Mat inverted(const Mat& a) {
    // Each row holds the matrix in its left four columns and the identity in its right four.
    // Unlike Mat this array is indexed row first, so the copy in and the copy out both translate
    // the index.
    double m[4][8] = {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            m[row][column] = a[column * 4 + row];
        }
        m[row][4 + row] = 1.0;
    }
    for (int pivot = 0; pivot < 4; ++pivot) {
        // The row with the largest entry in this column is swapped up, which copes with a zero on
        // the diagonal and keeps rounding errors small. The matrix must be invertible, for
        // otherwise the scale below would be zero.
        int best = pivot;
        for (int row = pivot + 1; row < 4; ++row) {
            if (std::fabs(m[row][pivot]) > std::fabs(m[best][pivot])) {
                best = row;
            }
        }
        std::swap(m[pivot], m[best]);
        // Held in a variable because the loop overwrites the pivot itself; dividing by the element
        // directly would use 1 for the columns after it.
        const double scale = m[pivot][pivot];
        for (double& value : m[pivot]) {
            value /= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row != pivot) {
                // Saved before the loop for the same reason as the scale: the subtraction turns
                // this element to zero, and the remaining columns still need its old value.
                const double factor = m[row][pivot];
                for (int column = 0; column < 8; ++column) {
                    m[row][column] -= factor * m[pivot][column];
                }
            }
        }
    }
    Mat out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // The left half is the identity by now, so the right half holds the inverse; it is
            // narrowed to float only here.
            out[column * 4 + row] = static_cast<float>(m[row][4 + column]);
        }
    }
    return out;
}

// Takes its matrix by value and leaves the caller's alone. The translation in elements 12 to 14
// and the bottom row are untouched, which the expected inverses further down rely on.
Mat scaledUpperLeft(Mat a, float factor) {
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            a[column * 4 + row] *= factor;
        }
    }
    return a;
}

// Rotation about the axis (normalised) by the angle, then the translation; scaled by s.
Mat rigid(float ax, float ay, float az, float angle, float s, float tx, float ty, float tz) {
    // The axis may have any length except zero, which would divide by zero here. The angle is in
    // radians, as std::cos and std::sin take it.
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    const float x = ax / length, y = ay / length, z = az / length;
    const float c = std::cos(angle), n = std::sin(angle), t = 1.0f - c;
    // The usual axis-angle rotation, written row by row as on paper; the loop below turns it into
    // column-major order.
    const float r[3][3] = {{t * x * x + c, t * x * y - n * z, t * x * z + n * y},
                           {t * x * y + n * z, t * y * y + c, t * y * z - n * x},
                           {t * x * z - n * y, t * y * z + n * x, t * z * z + c}};
    Mat out{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            out[column * 4 + row] = r[row][column] * s;
        }
    }
    // The scale was applied to the rotation alone, so the translation arrives exactly as given,
    // whatever s is.
    out[12] = tx, out[13] = ty, out[14] = tz, out[15] = 1.0f;
    return out;
}

// The bytes are copied into floats first, since a byte pointer into a buffer promises neither
// alignment nor type. A failure reports the storage index, so element 13 is column 3, row 1.
void expectMatrix(const uint8_t* bytes, const Mat& want, const char* what) {
    float got[16];
    std::memcpy(got, bytes, sizeof(got));
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " element " << i;
    }
}

// ---- programs ----

// The bytes as a stored program text after the tag.
std::string programText(const char* tag, const std::vector<uint8_t>& bytes) {
    // A byte becomes two letters from 'a' to 'p', high half first: 0x4D is written as "en". No
    // zero byte can appear in the text, so it survives the trip through c_str() in make().
    std::string text(tag);
    for (uint8_t byte : bytes) {
        text += static_cast<char>('a' + (byte >> 4));
        text += static_cast<char>('a' + (byte & 15));
    }
    return text;
}

// POSITION (v0) times the column-major matrix in cb0[0..3] to SV_Position, COLOR (v1) passed on: what a
// compiler makes of mul(matrix, position) for a column-major matrix.
std::vector<uint8_t> matrixVertexProgram() {
    using namespace d3d11test;
    constexpr uint32_t kTempMask = 0x001000F2u;                                         // r#.xyzw
    constexpr uint32_t kTempSwizzle = 0x00100E46u;                                      // r#.xyzw
    const uint32_t replicate[4] = {0x00101006u, 0x00101556u, 0x00101AA6u, 0x00101FF6u}; // v#.xxxx ... wwww
    // The second argument of opcode is the length of the instruction in 32-bit words with the
    // opcode word counted, so opcode(0x59, 4) is followed by three words. Adding or dropping an
    // operand means changing that length too.
    std::vector<uint32_t> code = {opcode(0x59, 4),
                                  kConstantSwizzle,
                                  0,
                                  4, // dcl_constantbuffer cb0[4]
                                  opcode(0x5F, 3),
                                  kInputMask,
                                  0, // dcl_input v0
                                  opcode(0x5F, 3),
                                  kInputMask,
                                  1, // dcl_input v1
                                  opcode(0x67, 4),
                                  kOutputMask,
                                  0,
                                  1, // dcl_output_siv o0, position
                                  opcode(0x65, 3),
                                  kOutputMask,
                                  1, // dcl_output o1
                                  opcode(0x68, 2),
                                  1, // dcl_temps 1
                                  opcode(0x38, 8),
                                  kTempMask,
                                  0,
                                  replicate[0],
                                  0,
                                  kConstantSwizzle,
                                  0,
                                  0};
    // One instruction for each remaining column: the position's y, z and w pick out cb0[1], cb0[2]
    // and cb0[3], and the running sum in r0 is added. The last one writes to the output o0 instead
    // of the temporary.
    for (uint32_t column = 1; column < 4; ++column) {
        const bool last = column == 3;
        code.insert(code.end(), {opcode(0x32, 10), last ? kOutputMask : kTempMask, 0, replicate[column], 0,
                                 kConstantSwizzle, 0, column, kTempSwizzle, 0});
    }
    // The colour is copied from v1 to o1 unchanged, and the closing one-word instruction ends the
    // program.
    code.insert(code.end(), {opcode(0x36, 5), kOutputMask, 1, kInputSwizzle, 1, opcode(0x3E, 1)});
    // The registers in the signatures must agree with the declarations above: position in v0 and
    // o0, colour in v1 and o1. The code declares o0 as the position, and the output signature
    // marks it in the same way.
    return container(
        {{"ISGN", signatureChunk({{"POSITION", 0, 0, 0, 0xF, 0xF}, {"COLOR", 0, 0, 1, 0xF, 0xF}})},
         {"OSGN", signatureChunk({{"SV_Position", 0, 1, 0, 0xF, 0}, {"COLOR", 0, 0, 1, 0xF, 0}})},
         {"SHDR", codeChunk(kVertexVersion, code)}});
}

// The offset is counted in bytes from the start of the constant buffer, not in registers or
// entries: the second 4 x 4 matrix of a table sits at 64. A test passes a type other than 0 for
// values stored as integers.
ValueParameter parameterAt(const char* name, int32_t offset, uint8_t rows, uint8_t columns,
                           int32_t type = 0) {
    ValueParameter value;
    value.nameId = NameId(name).id;
    value.index = offset;
    value.rowCount = rows;
    value.columnCount = columns;
    value.valueType = type;
    return value;
}

// The packed values a table's constant buffers take (zeros: the device writes what the test reads).
std::vector<uint8_t> zeroValues(const GpuProgramParameters& table) {
    // Starting at 16 keeps the vector from being empty, so data() points at real storage even for
    // a table without values.
    size_t bytes = 16;
    for (const ConstantBufferLayout& layout : table.constantBuffers) {
        for (const ValueParameter& value : layout.values) {
            // The packed size depends on the row count alone: one row takes a vector's space
            // whatever its column count, and anything else a matrix's.
            bytes += value.rowCount == 1 ? kVectorValueBytes : kMatrixValueBytes;
        }
    }
    return std::vector<uint8_t>(bytes, 0);
}

// Common ground of the tests in this file: it sets a neutral device state, draws and reads back
// quads, finds constant buffers by name, and keeps the programs and textures a test makes until
// TearDown has removed them from the device.
class D3D11DrawPreparationTest : public D3D11DeviceFixture {
protected:
    void SetUp() override {
        D3D11DeviceFixture::SetUp();
        device->setViewport(0, 0, 160, 120);
        // The identity has to be filled before it is handed to the three setters. With it in place
        // the corners given to drawQuad are clip-space positions, unless a test sets matrices of
        // its own.
        identity.setIdentity();
        device->setViewMatrix(identity);
        device->setProjectionMatrix(identity);
        device->setWorldMatrix(identity);
        // Without culling the order of a quad's corners cannot make it vanish.
        RasterStateDesc none;
        none.cullMode = 0;
        device->setRasterState(device->createRasterState(none));
    }

    // The order matters: programs are unbound, then forgotten by the device, and only then
    // destroyed, so the device is not left with pointers to dead programs. All of this needs the
    // device, so the base class comes last.
    void TearDown() override {
        unbindPrograms();
        for (std::unique_ptr<D3D11GpuProgram>& program : programs) {
            device->forgetShaderProgram(program.get());
            program.reset();
        }
        for (TextureId id : textures) {
            device->deleteTexture(id);
        }
        // Some tests install the shader back end; removing it here covers those and does no harm
        // after the others.
        setShaderProgramBackEnd(kRendererDirect3D11, nullptr);
        D3D11DeviceFixture::TearDown();
    }

    // A program of the stored text, kept until the test ends (the device forgets it first).
    D3D11GpuProgram* make(const char* tag, const std::vector<uint8_t>& bytes) {
        // The vector owns the program and callers get a plain pointer. It stays valid when more
        // programs are added, because growing the vector moves the owning pointers and not the
        // programs.
        programs.emplace_back(createD3D11GpuProgram(String(programText(tag, bytes).c_str())));
        return programs.back().get();
    }

    void bindPrograms(GpuProgram* vertex, const GpuProgramParameters* vertexTable,
                      const uint8_t* vertexValues, GpuProgram* pixel) {
        // The local array hides the member of the same name. Index 0 of the stage arrays stays
        // null, the vertex program takes 1 and the pixel program 2; the pixel stage gets an empty
        // table with zero values.
        GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
        const GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, vertexTable, &emptyTable};
        const uint8_t* values[kShaderStageCount] = {nullptr, vertexValues, noValues};
        device->setGpuPrograms(programs, parameters, values);
    }

    void unbindPrograms() {
        GpuProgram* none[kShaderStageCount] = {};
        const GpuProgramParameters* noParameters[kShaderStageCount] = {};
        const uint8_t* noStageValues[kShaderStageCount] = {};
        device->setGpuPrograms(none, noParameters, noStageValues);
    }

    // A 1 x 1 texture of the colour (point sampled, clamped).
    TextureId uploadTexel(const Color& color) {
        const TextureId id = device->createTextureId();
        // Recorded before the upload, so TearDown deletes the texture even if a later step of the
        // test fails.
        textures.push_back(id);
        uint8_t texel[4];
        for (int c = 0; c < 4; ++c) {
            // Rounds as roundToByte does, so a colour prepared with that function is stored
            // without a further change: 0.4 becomes 102 both times.
            texel[c] = static_cast<uint8_t>(std::lround(color[c] * 255.0f));
        }
        device->uploadTexture2D(id, 2, texel, 4, 1, 1, kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
        device->setTextureParams(id, 2, 0, 1, 1, false, 0);
        return id;
    }

    // A quad of the colour over the target (x from x0 to x1 in clip space) at depth 0.5, read back at the
    // pixel.
    std::array<int, 4> drawQuad(const Color& color, float x0, float x1, int px, int py) {
        // Clearing to zero in every channel lets a test tell a pixel that was not drawn from one
        // that was.
        device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        device->immediateBegin(kD3D11ImmediateQuads);
        // Colour and texture coordinate are set once before the vertices and hold for all four of
        // them. The coordinate (0.5, 0.5) is the centre of the 1 x 1 textures used here.
        device->immediateColor(color[0], color[1], color[2], color[3]);
        device->immediateTexCoordAll(0.5f, 0.5f, 0.0f);
        // The corners run around the quad and not in the zigzag of a triangle strip.
        const float corners[4][2] = {{x0, -1.0f}, {x1, -1.0f}, {x1, 1.0f}, {x0, 1.0f}};
        for (const auto& corner : corners) {
            device->immediateVertex(corner[0], corner[1], 0.5f);
        }
        device->immediateEnd();
        // Zeroed beforehand, so a failed read gives a defined black pixel besides the failed
        // expectation.
        uint8_t pixel[4] = {};
        EXPECT_TRUE(device->readPixels(px, py, 1, 1, pixel));
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    // The contents of the constant buffer of the name id and size.
    const uint8_t* bufferContents(int32_t nameId, int32_t size) {
        // The buffer is looked up by name and size together, so the caller must pass the full size
        // its table leads to. A missing entry comes back as null, which callers assert on before
        // reading.
        const int32_t entry = device->getConstantBufferSet().findAndSetStageSlot(nameId, 0, -1, size);
        EXPECT_GE(entry, 0);
        return entry >= 0 ? device->getConstantBufferSet().entry(entry).contents : nullptr;
    }

    Matrix4x4 identity;
    GpuProgramParameters emptyTable;
    const uint8_t noValues[16] = {};
    std::vector<TextureId> textures;
    std::vector<std::unique_ptr<D3D11GpuProgram>> programs;
};

// ---- texture combiners ----

TEST_F(D3D11DrawPreparationTest, ACombinerSetAboveEightStagesOrWithoutItsStagesIsRefused) {
    // More records than the counts of eight and nine need, so the refusal at nine is due to the
    // limit and not to a short array.
    const std::vector<TextureStage> stages(33, stageOf(-1, twoSource(kModulate, kTexture, kPrevious),
                                                       twoSource(kModulate, kTexture, kPrevious)));
    D3D11TextureCombinerSet* eight = device->createTextureCombiners(8, stages.data());
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->count, 8);
    // Takes the address of the pointer because it also sets it to null, as the next expectation
    // checks.
    D3D11GraphicsDevice::destroyTextureCombiners(&eight);
    EXPECT_EQ(eight, nullptr);
    {
        // The capture lives only in this block, so the message found belongs to the request for
        // nine stages.
        ReportCapture reports;
        EXPECT_EQ(device->createTextureCombiners(9, stages.data()), nullptr);
        EXPECT_TRUE(reports.contains("more than eight texture stages"));
    }
    // Beyond the device's units, negative counts and missing records: no set.
    EXPECT_EQ(device->createTextureCombiners(getGraphicsCaps().fixedFunctionTextureUnits + 1, stages.data()),
              nullptr);
    EXPECT_EQ(device->createTextureCombiners(-1, stages.data()), nullptr);
    EXPECT_EQ(device->createTextureCombiners(2, nullptr), nullptr);
    // No stage records are needed for a count of zero, so null is accepted here though it was
    // refused for two stages just before.
    D3D11TextureCombinerSet* empty = device->createTextureCombiners(0, nullptr);
    ASSERT_NE(empty, nullptr);
    D3D11GraphicsDevice::destroyTextureCombiners(&empty);
}

TEST_F(D3D11DrawPreparationTest, UnitStatesSetTheKeyTheStageColoursAndTheTextureMatrices) {
    // Four cube units first: the set of two keeps only its own units' bits.
    const TextureId cube = device->createTextureId();
    for (int32_t unit = 0; unit < 4; ++unit) {
        device->setTexture(kD3D11StagePixel, unit, unit, cube, 4, 0.0f);
    }
    // Bits 0 to 3 stand for the four units just set. Without this starting point the later mask of
    // 0x2 would not show that units 2 and 3 were dropped.
    ASSERT_EQ(device->fixedFunctionKey().cubeMask, 0xFu);
    // The four words all differ, so a mix-up between stages, or between colour and alpha, shows in
    // the key.
    const TextureStage stages[2] = {
        stageOf(-1, twoSource(kModulate, kTexture, kPrimary), twoSource(kReplace, kTexture, kPrevious)),
        stageOf(-1, twoSource(kAdd, kConstant, kPrevious), twoSource(kModulate, kConstant, kPrevious))};
    D3D11TextureCombinerSet* set = device->createTextureCombiners(2, stages);
    ASSERT_NE(set, nullptr);
    TextureUnitRecord states[2];
    states[0].textureId = uploadTexel({1, 1, 1, 1});
    // The flag asks for the identity matrix, so this record's own matrix is not filled in; unit 1
    // lacks the flag and must have its matrix taken over.
    states[0].flags = 2 | kTextureUnitIdentityFlag;
    states[1].textureId = uploadTexel({1, 1, 1, 1});
    // Both textures are uploaded in the same way, so the cube bit expected for unit 1 can come
    // only from these flags.
    states[1].flags = 4;
    for (int i = 0; i < 16; ++i) {
        // Multiples of 0.25 are exact in a float, which allows the comparison by memcmp below, and
        // the pattern cannot be mistaken for the identity.
        states[1].matrix[i] = static_cast<float>(i) * 0.25f;
    }
    const ColorRGBA colors[2] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    device->setTextureCombinersWithUnitStates(set, states, colors);

    const D3D11FixedFunctionKey& key = device->fixedFunctionKey();
    EXPECT_EQ(key.stageCount, 2u);
    EXPECT_EQ(key.colorCombiners[0], stages[0].colorCombiner);
    EXPECT_EQ(key.alphaCombiners[0], stages[0].alphaCombiner);
    EXPECT_EQ(key.colorCombiners[1], stages[1].colorCombiner);
    EXPECT_EQ(key.alphaCombiners[1], stages[1].alphaCombiner);
    EXPECT_EQ(key.cubeMask, 0x2u) << "unit 1 is a cube, unit 0 a plane texture, units 2-3 forgotten";
    for (int32_t i = 0; i < 2; ++i) {
        // The stage colours lie next to each other among the built-in vectors, so the second
        // stage's is found one index after the first.
        const Vector4& colour = device->builtinVector(kD3D11VectorStageColor0 + i);
        EXPECT_EQ(colour.x, colors[i].r);
        EXPECT_EQ(colour.w, colors[i].a);
    }
    EXPECT_EQ(std::memcmp(device->textureMatrix(0).m, identity.m, sizeof(identity.m)), 0);
    EXPECT_EQ(std::memcmp(device->textureMatrix(1).m, states[1].matrix, sizeof(states[1].matrix)), 0);
    D3D11GraphicsDevice::destroyTextureCombiners(&set);
}

// Expected colours come from a plain function for each case, written out by hand from the stage
// words, so the test does not repeat the translation it is checking.
struct CombinerDrawCase {
    const char* name;
    std::vector<TextureStage> stages;
    // The drawn colour from the texels of the two stages, the stages' constant colour and the vertex colour.
    Color (*want)(const Color texels[2], const Color& constant, const Color& primary);
};

class D3D11CombinerDrawTest : public D3D11DrawPreparationTest,
                              public ::testing::WithParamInterface<CombinerDrawCase> {};

TEST_P(D3D11CombinerDrawTest, APassesStagesDrawThroughTheShaderBackEndAsTheirWordsSay) {
    installD3D11ShaderBackEnd();
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(device);
    ASSERT_NE(backEnd, nullptr);
    // Texels and vertex colour are rounded to bytes before the expectation is worked out, while
    // the constant stays as it is. For texture times primary, red is 0.8 x 0.50196 x 255, about
    // 102.4.
    const Color texels[2] = {{roundToByte(0.8f), roundToByte(0.4f), roundToByte(0.6f), roundToByte(0.5f)},
                             {roundToByte(0.1f), roundToByte(0.3f), roundToByte(0.2f), roundToByte(0.25f)}};
    const Color constant = {0.2f, 0.1f, 0.3f, 0.4f};
    const Color primary = {roundToByte(0.5f), roundToByte(0.75f), roundToByte(1.0f), roundToByte(0.6f)};
    PropertySheet sheet;
    const int32_t names[2] = {NameId("_StageTexture0").id, NameId("_StageTexture1").id};
    for (int i = 0; i < 2; ++i) {
        sheet.setTexture(names[i], uploadTexel(texels[i]), 2, 1.0f, 1.0f);
    }
    // The parameter is shared and constant, so the stages are copied before the texture names and
    // the constant colour are filled in; the colour is given to each stage, whether or not its
    // words use it.
    std::vector<TextureStage> stages = GetParam().stages;
    for (size_t i = 0; i < stages.size(); ++i) {
        stages[i].textureProperty = names[i];
        stages[i].constantColor =
            StateVector::fromLiterals(constant[0], constant[1], constant[2], constant[3]);
        stages[i].hasConstantColor = 1;
    }
    GpuProgram* program = backEnd->createFixedFunctionProgram(device, static_cast<int32_t>(stages.size()),
                                                              stages.data(), &sheet, false, false);
    ASSERT_NE(program, nullptr);
    // Material programs are taken off first, so that the draw goes through the fixed-function
    // program applied next.
    unbindPrograms();
    backEnd->setFixedFunctionProgram(device, program, &sheet);
    const std::array<int, 4> got = drawQuad(primary, -1.0f, 1.0f, 80, 60);
    const Color want = GetParam().want(texels, constant, primary);
    for (int c = 0; c < 4; ++c) {
        // The expectation is clamped because a target of eight bits cannot hold more than 1. The
        // present sums stay below that, the largest being about 0.9, but a brighter added texel
        // would need it.
        EXPECT_NEAR(got[c], std::clamp(want[c], 0.0f, 1.0f) * 255.0f, 2.0f)
            << GetParam().name << " channel " << c;
    }
    // The back end made this program and takes it back; TearDown knows only the ones made by
    // make().
    backEnd->destroyFixedFunctionProgram(device, program);
}

INSTANTIATE_TEST_SUITE_P(
    Words, D3D11CombinerDrawTest,
    ::testing::Values(
        CombinerDrawCase{
            "texture times primary",
            {stageOf(-1, twoSource(kModulate, kTexture, kPrimary), twoSource(kModulate, kTexture, kPrimary))},
            [](const Color t[2], const Color&, const Color& p) {
                return Color{t[0][0] * p[0], t[0][1] * p[1], t[0][2] * p[2], t[0][3] * p[3]};
            }},
        CombinerDrawCase{
            "the second texture added to the first",
            {stageOf(-1, twoSource(kReplace, kTexture, kPrevious), twoSource(kReplace, kTexture, kPrevious)),
             stageOf(-1, twoSource(kAdd, kTexture, kPrevious), twoSource(kReplace, kPrevious, 0))},
            [](const Color t[2], const Color&, const Color&) {
                // The second stage adds colour only. Its alpha word replaces with the previous
                // result, so the first texture's alpha of about 0.5 comes through and the second's
                // 0.25 must not show.
                return Color{t[0][0] + t[1][0], t[0][1] + t[1][1], t[0][2] + t[1][2], t[0][3]};
            }},
        CombinerDrawCase{"the stage constant times the texture with the constant's alpha",
                         {stageOf(-1, twoSource(kModulate, kConstant, kTexture),
                                  twoSource(kReplace, kConstant, kPrevious))},
                         [](const Color t[2], const Color& k, const Color&) {
                             // The alpha is the constant's own 0.4, about 102 as a byte; the
                             // texture's 0.5 would give 128, well outside the tolerance.
                             return Color{k[0] * t[0][0], k[1] * t[0][1], k[2] * t[0][2], k[3]};
                         }},
        // Alpha-only copies: the translation once stored them whole, over the colour.
        CombinerDrawCase{
            "the primary colour with the texture's alpha",
            {stageOf(-1, twoSource(kReplace, kPrimary, kPrevious), twoSource(kReplace, kTexture, kPrevious))},
            [](const Color t[2], const Color&, const Color& p) {
                return Color{p[0], p[1], p[2], t[0][3]};
            }}),
    [](const ::testing::TestParamInfo<CombinerDrawCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "texture
        // times primary" becomes "texture_times_primary". Two cases whose names differ only in
        // punctuation would clash.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// An alpha-only texture (the glyph atlas of GUI text) reads as black with its coverage in alpha: the text
// stage takes the vertex colour with that alpha, and the texture's own colour is zero. Stored in GL's red
// channel, it once read as (coverage, 0, 0, 1), so every glyph drew as a solid block.
TEST_F(D3D11DrawPreparationTest, AnAlphaOnlyTextureReadsAsBlackWithItsCoverageInAlpha) {
    installD3D11ShaderBackEnd();
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(device);
    ASSERT_NE(backEnd, nullptr);
    // A value well away from both 0 and 255, so that an alpha read as fully opaque or fully clear
    // fails the test.
    const uint8_t coverage = 64;
    const TextureId atlas = device->createTextureId();
    textures.push_back(atlas);
    device->uploadTexture2D(atlas, 2, &coverage, 1, 1, 1, kTextureFormatA8, 1, 0, 0, 0, 0);
    device->setTextureParams(atlas, 2, 0, 1, 1, false, 0);
    // The vertex alpha is 1, so multiplying it with the texture's alpha leaves the coverage as it
    // is. The first case therefore expects about 128, 191, 255 and 64.
    const Color primary = {roundToByte(0.5f), roundToByte(0.75f), roundToByte(1.0f), 1.0f};
    struct Case {
        const char* name;
        TextureStage stage;
        std::array<float, 4> want;
    };
    const float a = coverage / 255.0f;
    const Case cases[] = {
        {"the primary colour with the texture's alpha",
         stageOf(-1, twoSource(kReplace, kPrimary, kPrevious), twoSource(kModulate, kTexture, kPrimary)),
         {primary[0], primary[1], primary[2], a}},
        {"the texture's own colour and alpha",
         stageOf(-1, twoSource(kReplace, kTexture, kPrevious), twoSource(kReplace, kTexture, kPrevious)),
         {0.0f, 0.0f, 0.0f, a}},
    };
    const int32_t name = NameId("_MainTex").id;
    for (const Case& c : cases) {
        // A new sheet and a new program for each case, so nothing set for the first carries over
        // to the second.
        PropertySheet sheet;
        sheet.setTexture(name, atlas, 2, 1.0f, 1.0f);
        TextureStage stage = c.stage;
        stage.textureProperty = name;
        GpuProgram* program = backEnd->createFixedFunctionProgram(device, 1, &stage, &sheet, false, false);
        ASSERT_NE(program, nullptr) << c.name;
        unbindPrograms();
        backEnd->setFixedFunctionProgram(device, program, &sheet);
        const std::array<int, 4> got = drawQuad(primary, -1.0f, 1.0f, 80, 60);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], c.want[k] * 255.0f, 2.0f) << c.name << " channel " << k;
        }
        backEnd->destroyFixedFunctionProgram(device, program);
    }
}

// ---- built-in values of material programs ----

TEST_F(D3D11DrawPreparationTest, EachBuiltinValueIsWrittenWhereTheProgramsParametersNameIt) {
    auto vertex = make("#d11v4", matrixVertexProgram());
    auto pixel = make("#d11p4", d3d11test::colorPixelProgram());
    ASSERT_FALSE(vertex->failed);
    ASSERT_FALSE(pixel->failed);
    // The order of the names fixes the layout: entry i is placed at byte 64 * i, and the checks
    // below read the matrices back at those same offsets.
    const char* const names[] = {"vr_MatrixMVP",     "vr_MatrixMV",          "vr_ObjectToWorld",
                                 "vr_WorldToObject", "vr_MatrixTransposeMV", "vr_MatrixInverseTransposeMV",
                                 "vr_TextureMatrix3"};
    GpuProgramParameters table;
    const int32_t bufferName = NameId("VireoTestBuiltins").id;
    table.addConstantBuffer(bufferName);
    for (int32_t i = 0; i < 7; ++i) {
        table.constantBuffers[0].values.pushBack(parameterAt(names[i], 64 * i, 4, 4));
    }
    table.constantBuffers[0].values.pushBack(parameterAt("vr_AuxiliaryVector", 64 * 7, 1, 3));
    // Seven matrices and one vector make 464 bytes. The vector names only three columns but still
    // fills a whole 16-byte register.
    const int32_t size = 64 * 7 + 16;
    const std::vector<uint8_t> values = zeroValues(table);

    // The world carries a uniform scale of 2 and the view none. Skewed axes and odd angles leave
    // no symmetry that could hide a transposed matrix or a wrong order of multiplication.
    const Mat world = rigid(1.0f, 2.0f, 0.5f, 0.7f, 2.0f, 0.3f, -0.2f, 1.5f);
    const Mat view = rigid(0.0f, 1.0f, 0.2f, -0.4f, 1.0f, -1.0f, 0.5f, -4.0f);
    Mat projection{};
    projection[0] = 1.2f, projection[5] = 1.6f, projection[10] = -1.01f, projection[11] = -1.0f;
    projection[14] = -0.2f;
    device->setProjectionMatrix(toMatrix(projection));
    device->setViewMatrix(toMatrix(view));
    device->setWorldMatrix(toMatrix(world));
    // The reciprocal of the world's scale of 2; the two must be changed together, since the
    // expected inverse world and normal matrix depend on both.
    device->setInverseScale(0.5f);
    Mat texture{};
    for (int i = 0; i < 16; ++i) {
        texture[i] = 0.1f * static_cast<float>(i + 1);
    }
    device->setTextureTransform(3, 2, 0, false, toMatrix(texture));
    // The fourth component is deliberately not zero: it must not appear in the buffer, as the
    // parameter has three columns.
    device->stateVector = {1.5f, -2.5f, 3.5f, 9.0f};

    bindPrograms(vertex, &table, values.data(), pixel);
    // Writes the built-in values without drawing anything, which is all this test needs.
    device->prepareDraw();
    const uint8_t* contents = bufferContents(bufferName, size);
    ASSERT_NE(contents, nullptr);
    const Mat modelView = product(view, world);
    // Taken from the device and not from the matrix set above, since the device may hold the
    // projection in a form of its own. What is tested is its product with view and world.
    const Mat deviceProjection = matOf(*device->getDeviceProjectionMatrix());
    expectMatrix(contents, product(deviceProjection, modelView), "model-view-projection");
    expectMatrix(contents + 64, modelView, "modelview");
    expectMatrix(contents + 128, world, "world");
    // The factor of 0.5 takes the scale out of the upper-left part before the inversion, so the
    // expected matrix inverts a pure rotation with the full translation.
    expectMatrix(contents + 192, inverted(scaledUpperLeft(world, 0.5f)), "inverse world");
    expectMatrix(contents + 256, transposed(modelView), "transposed modelview");
    // The world's scale of 2 undone: the rotation part of the inverse transpose of view x world.
    expectMatrix(contents + 320, transposed(scaledUpperLeft(inverted(modelView), 2.0f)), "normal matrix");
    expectMatrix(contents + 384, texture, "texture matrix 3");
    float extra[4];
    std::memcpy(extra, contents + 448, sizeof(extra));
    EXPECT_EQ(extra[0], 1.5f);
    EXPECT_EQ(extra[1], -2.5f);
    EXPECT_EQ(extra[2], 3.5f);
    EXPECT_EQ(extra[3], 0.0f) << "three floats are read";
    EXPECT_TRUE(device->stageBuiltins(kD3D11StageVertex).any);
    // The pixel stage was bound with the empty table, so it has no built-in value to write.
    EXPECT_FALSE(device->stageBuiltins(kD3D11StagePixel).any);
}

TEST_F(D3D11DrawPreparationTest, AStoredProgramDrawsThroughTheModelViewProjectionTheDeviceWrites) {
    auto vertex = make("#d11v4", matrixVertexProgram());
    auto pixel = make("#d11p4", d3d11test::colorPixelProgram());
    GpuProgramParameters table;
    const int32_t bufferName = NameId("VireoTestObject").id;
    table.addConstantBuffer(bufferName);
    table.constantBuffers[0].values.pushBack(parameterAt("vr_MatrixMVP", 0, 4, 4));
    const std::vector<uint8_t> values = zeroValues(table);
    // The quad spans x -0.25 to 0.25; the world moves it to 0.25 to 0.75 (pixels 100 to 140 of 160).
    Matrix4x4 world;
    world.setIdentity();
    // Element 12 is the x translation of a column-major matrix. In the transposed order the same
    // number would alter w instead, and the quad would not land where it is looked for.
    world.m[12] = 0.5f;
    device->setWorldMatrix(world);
    bindPrograms(vertex, &table, values.data(), pixel);
    const Color colour = {roundToByte(0.9f), roundToByte(0.3f), roundToByte(0.1f), 1.0f};
    // Clip x maps to pixel (x + 1) * 80, so 120 is the middle of the moved quad.
    const std::array<int, 4> inside = drawQuad(colour, -0.25f, 0.25f, 120, 60);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(inside[c], colour[c] * 255.0f, 1.0f) << "channel " << c;
    }
    // A quad left in place would cover pixels 60 to 100, so 80 would be coloured. It must still be
    // the cleared 0; red is the channel to check because the colour has 0.9 there.
    const std::array<int, 4> untranslated = drawQuad(colour, -0.25f, 0.25f, 80, 60);
    EXPECT_EQ(untranslated[0], 0) << "the quad was not moved";
}

TEST_F(D3D11DrawPreparationTest, AFogVariantTheDeviceRefusesDrawsUnfoggedAndTurnsTheFogOff) {
    auto vertex = make("#d11v4", d3d11test::passThroughVertexProgram());
    auto pixel = make("#d11p4", d3d11test::colorPixelProgram());
    bindPrograms(vertex, &emptyTable, noValues, pixel);
    FogRecord fog;
    fog.mode = 2;
    // Dense blue fog, so a draw that was fogged after all would miss the expected reddish colour
    // by far more than the tolerance of one.
    fog.density = 3.0f;
    fog.color = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    device->enableFog(fog);
    // Injected after the programs are made, so that it meets the fog variant built for the draw
    // and not the plain pixel shader, which must remain usable as the fallback.
    injectD3D11Failure(D3D11Call::CreatePixelShader, E_FAIL);
    const Color colour = {roundToByte(0.8f), roundToByte(0.6f), roundToByte(0.2f), 1.0f};
    const std::array<int, 4> got = drawQuad(colour, -1.0f, 1.0f, 80, 60);
    EXPECT_EQ(device->fog.mode, 0);
    EXPECT_EQ(device->boundShader(kD3D11StagePixel), pixel->variant(0));
    // The failure is remembered under the fog mode's bit, here bit 2 for mode 2, while variant 0
    // is the one left bound.
    EXPECT_NE(pixel->failedVariants() & (1u << 2), 0u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], colour[c] * 255.0f, 1.0f) << "channel " << c;
    }
}

TEST_F(D3D11DrawPreparationTest, PerObjectPropertiesAreWrittenIntoTheBuffersThatNameThem) {
    auto vertex = make("#d11v4", matrixVertexProgram());
    auto pixel = make("#d11p4", d3d11test::colorPixelProgram());
    GpuProgramParameters table;
    const int32_t bufferName = NameId("VireoTestOverrides").id;
    table.addConstantBuffer(bufferName);
    // The four entries start at 0, 16, 32 and 48, and the matrix ends at 112, the size used for
    // the lookup below. The second entry has value type 1, which makes the device store integers
    // there.
    table.constantBuffers[0].values.pushBack(parameterAt("_OverrideTint", 0, 1, 4));
    table.constantBuffers[0].values.pushBack(parameterAt("_OverrideCounts", 16, 1, 4, 1));
    table.constantBuffers[0].values.pushBack(parameterAt("_OverrideScale", 32, 1, 2));
    table.constantBuffers[0].values.pushBack(parameterAt("_OverrideShear", 48, 4, 4));
    const std::vector<uint8_t> values = zeroValues(table);
    bindPrograms(vertex, &table, values.data(), pixel);

    MaterialPropertyBlock& block = device->propertyBlock;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    block.addVector(NameId("_OverrideTint").id, tint);
    // Truncated towards zero; NaN and values beyond the integer range reach no undefined conversion.
    const float counts[4] = {3.9f, -2.5f, std::numeric_limits<float>::quiet_NaN(), 1.0e20f};
    block.addVector(NameId("_OverrideCounts").id, counts);
    // Only one float is given for an entry of two columns, to see what the second one receives.
    block.addFloat(NameId("_OverrideScale").id, 6.5f);
    float shear[16];
    for (int i = 0; i < 16; ++i) {
        // Runs from -7.5 to 7.5 in steps of one; halves are exact in a float, so the matrix can be
        // compared byte for byte.
        shear[i] = static_cast<float>(i) - 7.5f;
    }
    block.addMatrix(NameId("_OverrideShear").id, shear);
    // No buffer in the table has this name. The entry has to be passed over without disturbing the
    // others, and the list must still end up empty.
    block.addFloat(NameId("_OverrideAbsent").id, 1.0f);
    device->prepareDraw();
    EXPECT_TRUE(block.empty());

    const uint8_t* contents = bufferContents(bufferName, 112);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(std::memcmp(contents, tint, sizeof(tint)), 0);
    int32_t integers[4];
    std::memcpy(integers, contents + 16, sizeof(integers));
    EXPECT_EQ(integers[0], 3);
    EXPECT_EQ(integers[1], -2);
    // NaN has no integer to truncate to and is stored as 0.
    EXPECT_EQ(integers[2], 0);
    // This is 2147483520, the largest float below 2 to the power of 31: floats of that size are
    // 128 apart, so the integer maximum itself cannot be reached by clamping in float.
    EXPECT_EQ(integers[3], std::numeric_limits<int32_t>::max() - 127);
    float scale[4];
    std::memcpy(scale, contents + 32, sizeof(scale));
    EXPECT_EQ(scale[0], 6.5f);
    EXPECT_EQ(scale[1], 0.0f) << "a one-float entry gives (value, 0, 0, 0)";
    // The sixteen floats are expected in the order they were given, so the matrix is neither
    // transposed nor combined with another on the way.
    EXPECT_EQ(std::memcmp(contents + 48, shear, sizeof(shear)), 0);
}

} // namespace
} // namespace vireo
