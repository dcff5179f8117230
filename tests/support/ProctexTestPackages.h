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

} // namespace vireo::test
