// The sample scene's swatch: a procedural package of the runtime's own node kinds (two uniform colours, a
// blend of one over the other inside a clip rectangle, a transform that shifts the blend), written with the
// package linker's container writer; its procedural material, whose one colour input reaches the backdrop's
// colour node through a parameter program, and whose one output texture is drawn unlit on a quad; and the
// director whose script changes the input while the game runs (tools/sample/ProceduralSwatch.cs).

#include "SampleBuilder.h"
#include "SampleSwatchLayout.h"

#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/shaders/Shader.h"
#include "proctex/engine/GenerationPass.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "support/ProctexContainerWriter.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <vector>

namespace vireo {

namespace {

// The package's one output and one input, by their ids in the package.
constexpr uint32_t kSwatchOutputId = 1;
constexpr uint32_t kSwatchInputId = 11;
// A graph input of four floats.
constexpr uint32_t kSwatchInputTypeFloat4 = 3;
// The material's value type of four floats.
constexpr int32_t kSwatchValueTypeFloat4 = 3;

// ---- stored node words ----
// Every node's size: the side exponent for the width (bits 8-11) and the height (bits 12-15).
constexpr uint32_t kSwatchNodeSize = (kSampleSwatchSideExponent << 8) | (kSampleSwatchSideExponent << 12);
// A uniform colour node; bits 24-25 say where its colour comes from: four constant floats or a program.
constexpr uint32_t kSwatchColourNode = 13;
constexpr uint32_t kSwatchColourFromFloats = 1u << 24;
constexpr uint32_t kSwatchColourFromProgram = 2u << 24;
// A blend of two nodes. Its first data word: the opacity as a constant float (bits 4-5 = 1) and a clip
// rectangle of four u16 values (bits 6-7 = 1).
constexpr uint32_t kSwatchBlendNode = 3;
constexpr uint32_t kSwatchBlendConstantOpacity = 1u << 4;
constexpr uint32_t kSwatchBlendClipRectangle = 1u << 6;
// A transform of one node; its first data word says the offset is two constant floats (bits 25-27 = 1).
constexpr uint32_t kSwatchTransformNode = 5;
constexpr uint32_t kSwatchTransformConstantOffset = 1u << 25;
// The program instruction that reads a graph input, and its result type of four floats.
constexpr uint32_t kSwatchProgramReadInput = 2;
constexpr uint32_t kSwatchProgramFloat4 = 7;

// The nodes' indices in the graph.
constexpr uint32_t kSwatchBackdropNode = 0;
constexpr uint32_t kSwatchInlayNode = 1;
constexpr uint32_t kSwatchBlendIndex = 2;
constexpr uint32_t kSwatchTransformIndex = 3;
// The output's stored word (its format code).
constexpr uint32_t kSwatchOutputWord = 0x10;

uint32_t swatchRectangleWord(int32_t x, int32_t y) {
    return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
}

// The stored package: the backdrop's colour from the colour input (through a program that reads it), the
// inlay's constant colour, the inlay copied over the backdrop inside the clip rectangle, and that blend
// shifted by the transform, which makes the output. The input's default is the backdrop's stored colour.
std::vector<uint8_t> swatchPackageBytes() {
    using test::proctexFloatBits;
    test::ProctexDocument document;
    // Offset 0 of the document stands for no data: the records come after a first word.
    document.words({0u});
    test::ProctexInstruction readInput;
    readInput.opcode = kSwatchProgramReadInput;
    readInput.type = kSwatchProgramFloat4;
    readInput.constant = {kSwatchInputId};
    const uint32_t program = document.program({readInput});
    test::ProctexGraph graph;
    graph.outputIds = {kSwatchOutputId};
    graph.inputs = {{kSwatchInputTypeFloat4, kSwatchInputId}};
    graph.variants.resize(1);
    std::vector<uint32_t>& nodes = graph.variants[0].nodes;
    nodes.push_back(document.node(kSwatchColourNode | kSwatchNodeSize | kSwatchColourFromProgram, {program}));
    nodes.push_back(
        document.node(kSwatchColourNode | kSwatchNodeSize | kSwatchColourFromFloats,
                      {proctexFloatBits(kSampleSwatchInlay[0]), proctexFloatBits(kSampleSwatchInlay[1]),
                       proctexFloatBits(kSampleSwatchInlay[2]), proctexFloatBits(kSampleSwatchInlay[3])}));
    nodes.push_back(document.node(kSwatchBlendNode | kSwatchNodeSize,
                                  {kSwatchBlendConstantOpacity | kSwatchBlendClipRectangle,
                                   kSwatchBackdropNode, kSwatchInlayNode, proctexFloatBits(1.0f),
                                   swatchRectangleWord(kSampleSwatchClip[0], kSampleSwatchClip[1]),
                                   swatchRectangleWord(kSampleSwatchClip[2], kSampleSwatchClip[3])}));
    nodes.push_back(document.node(kSwatchTransformNode | kSwatchNodeSize,
                                  {kSwatchTransformConstantOffset, kSwatchBlendIndex,
                                   proctexFloatBits(kSampleSwatchShift), proctexFloatBits(0.0f)}));
    graph.variants[0].outputs = {{kSwatchOutputWord, kSwatchTransformIndex}};
    graph.variants[0].defaultValues = document.words(
        {proctexFloatBits(kSampleSwatchBackdrop[0]), proctexFloatBits(kSampleSwatchBackdrop[1]),
         proctexFloatBits(kSampleSwatchBackdrop[2]), proctexFloatBits(kSampleSwatchBackdrop[3])});
    return test::proctexPackage(document, {graph});
}

// The material's colour input: the package's only input (runtime index 0), clamped to 0..1, whose changes
// change the one output.
ProceduralInputDesc swatchBackdropInput() {
    ProceduralInputDesc input;
    input.name = kSampleSwatchInputName;
    input.label = kSampleSwatchInputName;
    input.valueType = kSwatchValueTypeFloat4;
    input.runtimeInputIndex = 0;
    for (int32_t c = 0; c < 4; ++c) {
        input.value[c] = kSampleSwatchBackdrop[c];
    }
    input.minimum = 0.0f;
    input.maximum = 1.0f;
    input.flags |= kProceduralInputFlagClamp;
    input.affectedOutputs.insert(kSwatchOutputId);
    return input;
}

// The swatch's shader: its texture as it is, unlit, both faces.
constexpr char kSwatchShaderSource[] = R"(shader "Vireo/Sample Swatch" {
    properties {
        _MainTex ("Swatch", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "texcoord0" = texcoord0 }
            cull off lighting off
            stage _MainTex { combine texture }
        }
    }
})";

} // namespace

void sampleBuilderSwatch(SampleBuilderPackage& package, SampleScripts& scripts, int32_t& nextLocalId) {
    auto* asset = static_cast<ProceduralPackageAsset*>(sampleBuilderMake(ProceduralPackageAsset::kClassId));
    asset->setName("swatch package");
    for (uint8_t byte : swatchPackageBytes()) {
        asset->packageBytes.pushBack(byte);
    }
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Sample Swatch");
    shader->setSource(String(kSwatchShaderSource));
    auto* material = static_cast<ProceduralMaterial*>(sampleBuilderMake(ProceduralMaterial::kClassId));
    auto* texture = static_cast<ProceduralTextureAsset*>(sampleBuilderMake(ProceduralTextureAsset::kClassId));
    material->setName("swatch");
    material->nameTag = "swatch";
    material->setShader(shader);
    material->packageReference.instanceId = asset->getInstanceId();
    material->widthExponent = static_cast<int32_t>(kSampleSwatchSideExponent);
    material->heightExponent = static_cast<int32_t>(kSampleSwatchSideExponent);
    material->loadingBehaviour = kProceduralLoadLinkWhileLoading;
    material->outputReferences.pushBack(ObjectReference{texture->getInstanceId()});
    material->inputs.pushBack(swatchBackdropInput());
    texture->setName("swatch colours");
    texture->outputType = kProceduralOutputRgba;
    texture->updateFormat();
    texture->outputKey = kSwatchOutputId;
    // The alpha from the output's own alpha channel.
    texture->alphaFromFirstChannel = 0;
    texture->materialReference.instanceId = material->getInstanceId();
    material->setTexture(NameId("_MainTex").id, texture);
    package.add(nextLocalId++, asset);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, texture);
    package.add(nextLocalId++, material);
    Entity* swatch = sampleBuilderEntity(
        kSampleSwatchName,
        Vector3{kSampleSwatchPosition[0], kSampleSwatchPosition[1], kSampleSwatchPosition[2]}, nullptr,
        package, nextLocalId);
    static_cast<Transform*>(swatch->getTransform())
        ->setLocalScale(Vector3{kSampleSwatchSize[0], kSampleSwatchSize[1], 1.0f});
    sampleBuilderMeshOn(swatch, PrimitiveMeshShape::kQuad, material, package, nextLocalId);
    scripts.director("Swatch Director", "ProceduralSwatch", nextLocalId);
}

} // namespace vireo
