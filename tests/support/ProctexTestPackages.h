#pragma once
// Small stored packages for the linker's tests: graphs of plain nodes (the 12-byte record kind) with the
// outputs and inputs a test names, written by ProctexContainerWriter.

#include "support/ProctexContainerWriter.h"

#include <utility>
#include <vector>

namespace vireo::test {

// A node word of a plain node: opcode 0x40 (a kind without parameters), size exponents 8 and 8.
inline constexpr uint32_t kProctexPlainNodeWord = 0x40u | (8u << 8) | (8u << 12);

// One graph of nodeCount plain nodes; output i is made by node (i % nodeCount), with format 0x10 + i.
// Value inputs take their default words from a list of zeros long enough for all of them.
inline ProctexGraph proctexPlainGraph(ProctexDocument& document, const std::vector<uint32_t>& outputIds,
                                      const std::vector<std::pair<uint32_t, uint32_t>>& inputs,
                                      uint32_t nodeCount = 1) {
    ProctexGraph graph;
    graph.outputIds = outputIds;
    graph.inputs = inputs;
    graph.variants.resize(1);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        graph.variants[0].nodes.push_back(document.node(kProctexPlainNodeWord));
    }
    for (size_t i = 0; i < outputIds.size(); ++i) {
        graph.variants[0].outputs.push_back(
            {0x10u + static_cast<uint32_t>(i), static_cast<uint32_t>(i % nodeCount)});
    }
    graph.variants[0].defaultValues = document.words(std::vector<uint32_t>(4 * inputs.size() + 4, 0));
    return graph;
}

inline std::vector<uint8_t> proctexPlainPackage(const std::vector<uint32_t>& outputIds,
                                                const std::vector<std::pair<uint32_t, uint32_t>>& inputs,
                                                uint32_t nodeCount = 1, uint32_t packageValue = 0) {
    ProctexDocument document;
    ProctexGraph graph = proctexPlainGraph(document, outputIds, inputs, nodeCount);
    return proctexPackage(document, {graph}, packageValue);
}

// Ids of the sample package's outputs and inputs.
inline constexpr uint32_t kProctexSampleBlendOutput = 1;
inline constexpr uint32_t kProctexSampleLevelsOutput = 2;
inline constexpr uint32_t kProctexSampleTransformOutput = 3;
inline constexpr uint32_t kProctexSampleScalarInput = 10;
inline constexpr uint32_t kProctexSampleColorInput = 11;

// A sample graph of seven nodes of several kinds, most of them linked: a plain node (0), a colour image
// of stored RGBA pixels (1), a gradient over node 0 with an inline vector and a colour program that uses
// a graph input and a sum twice (2), a blend of nodes 1 and 2 (3, output 1), colour levels over the blend
// (4, output 2), a key-list node (5) and a transform of nodes 0 and 5 with four stored u16 values and an
// inline float (6, output 3). Inputs: a float (default 0.25), a colour vector and the shared input.
inline ProctexGraph proctexSampleGraph(ProctexDocument& d, uint32_t firstOutput = kProctexSampleBlendOutput,
                                       uint32_t firstInput = kProctexSampleScalarInput) {
    constexpr uint32_t kSize44 = (2u << 8) | (2u << 12);
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < 16 * 4; ++i) {
        pixels.push_back(static_cast<uint8_t>(i * 7 + 1));
    }
    uint32_t bitmap = d.raw(pixels);
    ProctexInstruction input;
    input.opcode = 2;
    input.type = 4;
    input.constant = {firstInput};
    uint32_t program = d.program({input, proctexConstant(4, {proctexFloatBits(0.5f)}),
                                  proctexOp(19, 4, {0, 1}), proctexOp(20, 4, {2, 2})});
    uint32_t keys =
        d.words({1u | (1u << 3), 0x8000u | (0xFFFFu << 16), 3u | (5u << 3) | (9u << 11), 5u | (2u << 3),
                 proctexFloatBits(1.0f), proctexFloatBits(2.0f), proctexFloatBits(3.0f), 0});
    std::vector<uint32_t> nodes;
    nodes.push_back(d.node(kProctexPlainNodeWord));
    nodes.push_back(d.node(33u | kSize44 | (3u << 24), {bitmap}));
    nodes.push_back(d.node(6u | kSize44 | (1u << 24) | (2u << 26),
                           {0, proctexFloatBits(0.1f), proctexFloatBits(0.2f), proctexFloatBits(0.3f),
                            proctexFloatBits(0.4f), program}));
    nodes.push_back(d.node(7u | kSize44, {0x04030201u, 1, 2}));
    nodes.push_back(d.node(31u | kSize44, {1u, 3, proctexFloatBits(0.5f), proctexFloatBits(0.6f),
                                           proctexFloatBits(0.7f), proctexFloatBits(0.8f)}));
    nodes.push_back(d.node(10u | kSize44, {keys}));
    nodes.push_back(d.node(14u | kSize44 | (1u << 28) | (1u << 29),
                           {0, 5, 0x00020001u, 0x00040003u, proctexFloatBits(1.5f)}));
    ProctexGraph graph;
    graph.outputIds = {firstOutput, firstOutput + 1, firstOutput + 2};
    graph.inputs = {{0, firstInput}, {3, firstInput + 1}, {0, 0x80000000u}};
    graph.variants.resize(1);
    graph.variants[0].nodes = nodes;
    graph.variants[0].outputs = {{0x10021, 3}, {0x22, 4}, {0x23, 6}};
    graph.variants[0].defaultValues = d.words({proctexFloatBits(0.25f), 0, proctexFloatBits(1.0f), 0, 0, 0});
    return graph;
}

inline std::vector<uint8_t> proctexSamplePackage(uint32_t packageValue = 0) {
    ProctexDocument document;
    ProctexGraph graph = proctexSampleGraph(document);
    return proctexPackage(document, {graph}, packageValue);
}

// Stored bitmap layouts of an image node (the source field of its node word).
inline constexpr uint32_t kProctexBitmapGrey8 = 1;
inline constexpr uint32_t kProctexBitmapRgb8 = 2;
inline constexpr uint32_t kProctexBitmapRgba8 = 3;
inline constexpr uint32_t kProctexBitmapGrey16 = 5;

// One graph whose only node (output 1) is an image node of stored pixels: size exponents log2Width and
// log2Height, the stored layout `source`, a colour or grey node, 16-bit (wide) or 8-bit. The pixels are
// stored as given, whether or not they are as many as the exponents say.
inline std::vector<uint8_t> proctexBitmapPackage(uint32_t log2Width, uint32_t log2Height, uint32_t source,
                                                 bool colour, bool wide, const std::vector<uint8_t>& pixels) {
    ProctexDocument document;
    document.words({0xDEADBEEF}); // keeps every real offset above 0
    uint32_t at = document.raw(pixels.empty() ? std::vector<uint8_t>{0, 0, 0, 0} : pixels);
    uint32_t word = (colour ? 33u : 32u) | (log2Width << 8) | (log2Height << 12) | (wide ? 1u << 20 : 0u) |
                    (source << 24);
    ProctexGraph graph;
    graph.outputIds = {1};
    graph.variants.resize(1);
    graph.variants[0].nodes = {document.words({word, at})};
    graph.variants[0].outputs = {{0, 0}};
    graph.variants[0].defaultValues = document.words({0});
    return proctexPackage(document, {graph});
}

} // namespace vireo::test
