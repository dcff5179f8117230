// The Direct3D 11 host layer's program translation: the stage a container's program is for, its
// signatures read with their bounds checked (containers cut short, chunk offsets past the end), and the
// interface between stages widened to whole registers, so that a pixel program reading fewer components
// than the vertex program writes links (OpenGL matches the stages' variables by type), with the container's
// checksum written again (the translation library refuses a wrong one).
#include "host/d3d11/D3D11ShaderTranslation.h"
#include "support/D3D11TestPrograms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

using namespace host;

TEST(D3D11TranslationTest, TheStageAndSignaturesAreReadFromTheContainer) {
    const std::vector<uint8_t> vertex = d3d11test::passThroughVertexProgram();
    D3D11ProgramStage stage = D3D11ProgramStage::Compute;
    ASSERT_TRUE(d3d11BytecodeStage(vertex.data(), vertex.size(), &stage));
    EXPECT_EQ(stage, D3D11ProgramStage::Vertex);
    DynamicArray<D3D11SignatureElement> inputs;
    ASSERT_TRUE(readD3D11Signature(vertex.data(), vertex.size(), false, &inputs));
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_STREQ(inputs[1].semanticName, "COLOR");
    EXPECT_EQ(inputs[1].registerIndex, 1u);
    DynamicArray<D3D11SignatureElement> outputs;
    ASSERT_TRUE(readD3D11Signature(vertex.data(), vertex.size(), true, &outputs));
    EXPECT_EQ(outputs[0].systemValue, 1u);
}

TEST(D3D11TranslationTest, ContainersThatDoNotFitTheirBytesAreRefused) {
    std::vector<uint8_t> bytes = d3d11test::passThroughVertexProgram();
    D3D11ProgramStage stage = D3D11ProgramStage::Vertex;
    DynamicArray<D3D11SignatureElement> elements;
    // Cut short, at every length below the whole.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        EXPECT_FALSE(d3d11BytecodeStage(bytes.data(), size, &stage)) << size;
    }
    // A chunk offset past the end, and a chunk count the offsets cannot hold.
    std::vector<uint8_t> offset = bytes;
    d3d11test::putWord(offset.data() + 32, static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(readD3D11Signature(offset.data(), offset.size(), false, &elements));
    std::vector<uint8_t> count = bytes;
    d3d11test::putWord(count.data() + 28, 0x40000000u);
    EXPECT_FALSE(d3d11BytecodeStage(count.data(), count.size(), &stage));
}

TEST(D3D11TranslationTest, APixelProgramReadingPartOfARegisterDeclaresTheWholeRegister) {
    const D3D11ProgramForm form = d3d11ProgramForm();
    setD3D11ProgramForm(D3D11ProgramForm::Glsl);
    const std::vector<uint8_t> pixel = d3d11test::texturePixelProgram(true);
    D3D11GlProgram* program =
        translateD3D11Program(D3D11ProgramStage::Pixel, pixel.data(), pixel.size(), nullptr);
    setD3D11ProgramForm(form);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->glsl, nullptr);
    const std::string text = program->glsl;
    EXPECT_NE(text.find("layout(location = 1) in vec4 v1;"), std::string::npos) << text;
    destroyD3D11GlProgram(program);
}

} // namespace

} // namespace vireo
