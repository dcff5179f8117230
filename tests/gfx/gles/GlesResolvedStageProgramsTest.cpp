// The OpenGL ES device's side of setResolvedStagePrograms (the call a threaded front end records and its
// render thread replays): a user program's resolved values and the fixed-function combiners' resolved units
// are taken as their heads describe them; bytes that do not match their heads are refused with a report and
// leave what the device held. And setGpuPrograms, which binds the vertex stage's user program with its
// stage's values.
#include "core/names/NameId.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/Gles2DeviceFixture.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Shared by both user-program tests. The matrix is the device's own value, so tint is the one
// uniform a test has to supply, and a single 16-byte vector is the whole value block.
const char* const kResolvedTintProgram = "#ifdef VERTEX\n"
                                         "attribute highp vec4 vireo_Vertex;\n"
                                         "uniform highp mat4 vireo_MatrixMVP;\n"
                                         "void main() { gl_Position = vireo_MatrixMVP * vireo_Vertex; }\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "uniform lowp vec4 tint;\n"
                                         "void main() { gl_FragColor = tint; }\n"
                                         "#endif\n";

// One stage's bytes: a head, then the payload.
template <typename Head> std::vector<uint8_t> resolvedBytes(const Head& head, size_t payloadBytes) {
    // The payload starts as zeros. A case that is meant to be refused can leave it so, because
    // zeros differ from the values kept before and would show if they were taken.
    std::vector<uint8_t> bytes(sizeof(Head) + payloadBytes, 0);
    std::memcpy(bytes.data(), &head, sizeof(Head));
    return bytes;
}

// The call with one stage's bytes (stage 1 binds the program, stage 0 applies combiners).
void resolvedCall(GlesGraphicsDevice& device, GpuProgram* program, int32_t stage,
                  const std::vector<uint8_t>& bytes, int32_t size) {
    // Every stage not named by the caller stays null with size 0, so one call exercises one
    // stage's bytes alone.
    GpuProgram* programs[kShaderStageCount] = {};
    int32_t sizes[kShaderStageCount] = {};
    const void* blobs[kShaderStageCount] = {};
    programs[1] = program;
    // The size is passed apart from the vector so that a case can claim fewer bytes than exist.
    // The bytes behind the pointer are still all there, so a short claim never points at memory
    // the test does not own.
    sizes[stage] = size;
    blobs[stage] = bytes.data();
    device.setResolvedStagePrograms(nullptr, programs, sizes, blobs);
}

} // namespace

// One good call puts known values into the program, then each bad call has to leave exactly those
// in place. The good call must come first, since the later comparisons are against what it stored.
TEST_F(Gles2DeviceFixture, ResolvedProgramValuesAreKeptAndValuesPastTheirHeadAreRefused) {
    GlesGpuProgram* program = device->createGlesProgram(kResolvedTintProgram);
    ASSERT_TRUE(program->isUsable());
    GpuProgramParameters table;
    const DynamicArray<GlesUniformParameter>& parameters = program->getParameters(0);
    // A table entry refers to a uniform by its position in the program's parameter list, so the
    // index is looked up by name instead of being assumed.
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == "tint") {
            table.addVectorParameter(static_cast<int32_t>(i), 0, 4, "tint", -1, nullptr);
        }
    }
    // Fails here if the name was not found; with an empty table the value checks below would mean
    // nothing.
    ASSERT_EQ(table.globalValues.size(), 1u);
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    GlesResolvedProgramValues head;
    // The head carries a pointer to the table, not a copy, so the table has to outlive the calls
    // that use these bytes.
    head.table = &table;
    head.valueBytes = sizeof(tint);
    std::vector<uint8_t> good = resolvedBytes(head, sizeof(tint));
    // The values start right after the head, with no gap.
    std::memcpy(good.data() + sizeof(head), tint, sizeof(tint));
    {
        // A capture of its own, so the count covers the good call only and not the refusals
        // provoked later.
        ReportCapture reports;
        resolvedCall(*device, program, 1, good, static_cast<int32_t>(good.size()));
        EXPECT_EQ(reports.count(), 0u);
        EXPECT_EQ(device->deviceState().userProgram, program);
        EXPECT_EQ(std::memcmp(program->getStreamData(), tint, sizeof(tint)), 0);
    }
    struct Case {
        const char* name;
        const GpuProgramParameters* table;
        uint64_t valueBytes;
        int32_t size;
    };
    const auto headSize = static_cast<int32_t>(sizeof(head));
    // Each case breaks one thing. In the last, the head claims 16 + 4 = 20 value bytes while only
    // 16 follow it, so the claim runs 4 bytes past the end.
    const Case cases[] = {
        {"shorter than the head", &table, sizeof(tint), headSize - 4},
        {"no table", nullptr, sizeof(tint), static_cast<int32_t>(good.size())},
        {"values past the bytes", &table, sizeof(tint) + 4, static_cast<int32_t>(good.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlesResolvedProgramValues bad;
        bad.table = c.table;
        bad.valueBytes = c.valueBytes;
        std::vector<uint8_t> bytes = resolvedBytes(bad, sizeof(tint));
        std::memset(bytes.data() + sizeof(bad), 0, sizeof(tint));
        ReportCapture reports;
        resolvedCall(*device, program, 1, bytes, c.size);
        EXPECT_TRUE(reports.contains("the program's values do not match their size"));
        // The program is bound; the values kept before stay.
        EXPECT_EQ(device->deviceState().userProgram, program);
        EXPECT_EQ(std::memcmp(program->getStreamData(), tint, sizeof(tint)), 0);
    }
    // No program: back to the emulation.
    resolvedCall(*device, nullptr, 1, good, 0);
    EXPECT_EQ(device->deviceState().userProgram, nullptr);
    // Deleted only after the call above has taken it out of the device state.
    delete program;
}

// The programs of the six stages: only a usable user program in the vertex stage is bound, with the values
// its table sizes; a call without a table keeps the values it had.
TEST_F(Gles2DeviceFixture, OnlyAUserProgramOfTheVertexStageIsBoundWithItsStagesValues) {
    GlesGpuProgram* program = device->createGlesProgram(kResolvedTintProgram);
    ASSERT_TRUE(program->isUsable());
    GlesGpuProgram unusable(String(""), device->deviceState());
    ASSERT_FALSE(unusable.isUsable());
    GpuProgramParameters table;
    const DynamicArray<GlesUniformParameter>& parameters = program->getParameters(0);
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == "tint") {
            table.addVectorParameter(static_cast<int32_t>(i), 0, 4, "tint", -1, nullptr);
        }
    }
    // setGpuPrograms receives no byte counts, so the table alone says how much to read: one vector
    // of 4 floats, 4 * 4 = 16 bytes, which is exactly what tint and other hold.
    ASSERT_EQ(table.valueBufferSize, 16);
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float other[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Fills a single stage and leaves the others null, like resolvedCall, but passes the table and
    // the raw values directly, without a head.
    const auto bind = [&](int32_t stage, GpuProgram* bound, const GpuProgramParameters* stageTable,
                          const float* values) {
        GpuProgram* programs[kShaderStageCount] = {};
        const GpuProgramParameters* tables[kShaderStageCount] = {};
        const uint8_t* blocks[kShaderStageCount] = {};
        programs[stage] = bound;
        tables[stage] = stageTable;
        blocks[stage] = reinterpret_cast<const uint8_t*>(values);
        device->setGpuPrograms(programs, tables, blocks);
    };
    ReportCapture reports;
    bind(1, program, &table, tint);
    EXPECT_EQ(device->deviceState().userProgram, program);
    EXPECT_EQ(std::memcmp(program->getStreamData(), tint, sizeof(tint)), 0);
    // The values offered here differ from those kept, so the comparison below would fail if they
    // were read without a table.
    bind(1, program, nullptr, other);
    EXPECT_EQ(device->deviceState().userProgram, program);
    EXPECT_EQ(std::memcmp(program->getStreamData(), tint, sizeof(tint)), 0);
    // An object of the base class, which the device has to tell apart from its own kind of
    // program.
    GpuProgram foreign;
    struct Case {
        const char* name;
        int32_t stage;
        GpuProgram* program;
    };
    const Case emulated[] = {{"a program another factory made", 1, &foreign},
                             {"an unusable user program", 1, &unusable},
                             {"a user program in the fragment stage only", 2, program},
                             {"no program", 1, nullptr}};
    for (const Case& c : emulated) {
        SCOPED_TRACE(c.name);
        // Binds the good program anew before each case. Otherwise the null left by the previous
        // case would satisfy the check even if this call did nothing.
        bind(1, program, &table, tint);
        bind(c.stage, c.program, &table, other);
        EXPECT_EQ(device->deviceState().userProgram, nullptr);
        EXPECT_EQ(std::memcmp(program->getStreamData(), tint, sizeof(tint)), 0);
    }
    // Falling back to the emulation is an ordinary outcome here, not an error: none of the calls
    // above may report.
    EXPECT_EQ(reports.count(), 0u);
    delete program;
}

TEST_F(Gles2DeviceFixture, ResolvedCombinersThatDoNotMatchTheirHeadAreRefused) {
    TextureStage stages[2];
    GlesTextureCombinerSet* set = device->createTextureCombiners(2, stages, nullptr, false, false);
    ASSERT_NE(set, nullptr);
    // The payload for one unit is its record plus one colour; the cases size their bytes in these
    // steps.
    const size_t unitBytes = sizeof(TextureUnitRecord) + sizeof(ColorRGBA);
    struct Case {
        const char* name;
        const GlesTextureCombinerSet* set;
        int32_t unitCount;
        size_t payloadUnits;
        bool refused;
    };
    // Apart from the last two cases, the payload holds as many units as the count says, so a
    // refusal there comes from the missing set, the set's two stages or the unit limit. "Units
    // past the bytes" claims two units and carries one.
    const Case cases[] = {
        {"both units", set, 2, 2, false},
        {"no set", nullptr, 2, 2, true},
        {"fewer units than the set's stages", set, 1, 1, true},
        {"more units than the emulation has", set, kMaxFixedFunctionTextureUnits + 1,
         kMaxFixedFunctionTextureUnits + 1, true},
        {"units past the bytes", set, 2, 1, true},
        {"a negative count", set, -1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlesResolvedCombiners head;
        head.set = c.set;
        head.unitCount = c.unitCount;
        const std::vector<uint8_t> bytes = resolvedBytes(head, c.payloadUnits * unitBytes);
        ReportCapture reports;
        resolvedCall(*device, nullptr, 0, bytes, static_cast<int32_t>(bytes.size()));
        // Compared with the expected flag, so the matching case must stay silent just as the
        // others must report.
        EXPECT_EQ(reports.contains("the fixed-function combiners' values do not match"), c.refused);
    }
    // Bytes shorter than the head.
    GlesResolvedCombiners head;
    head.set = set;
    const std::vector<uint8_t> bytes = resolvedBytes(head, 0);
    ReportCapture reports;
    // The size stops 4 bytes short of the head, so the set named in it must not be acted on.
    resolvedCall(*device, nullptr, 0, bytes, static_cast<int32_t>(sizeof(head)) - 4);
    EXPECT_TRUE(reports.contains("the fixed-function combiners' values do not match"));
    GlesGraphicsDevice::destroyTextureCombiners(&set);
}

} // namespace vireo
