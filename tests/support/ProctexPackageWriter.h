#pragma once
// Writes procedural texture package blobs from a description: the header word, the output table (sorted
// by the caller), the node code offsets, the start program offset, the edge count, log2 of the value area,
// the input descriptors, then each node's code and each program. Node code starts with the kind, the size
// byte and the two flag bytes; the writer puts a node's input references where its kind keeps them and
// counts the edges. Every field can be set to a damaged value for the tests of the loader.
//
// The blob is returned in 32-bit words so that it is 4-byte aligned in memory, as the runtime requires.

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::test {

// Version 3 with bit 7 set and bit 15 clear.
inline constexpr uint16_t kProctexHeaderWord = 0x0083;

struct ProctexTestOutput {
    uint32_t id = 0;
    uint16_t format = 0;
    uint8_t flags = 0;
    uint32_t node = 0;
};

struct ProctexTestNode {
    uint8_t kind = 12; // a uniform colour: no inputs
    uint8_t sizeByte = 0x44;
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
    std::vector<uint32_t> inputs;
    std::vector<uint32_t> extraWords; // after the references, up to the end of the node's code
    uint32_t leadWord = 0;            // bytes 4-7 of the kinds whose references start at +8
};

struct ProctexTestInput {
    uint32_t type = 0;
    uint16_t slot = 16;
    uint32_t id = 0;
    bool allNodes = false;
    std::vector<uint32_t> nodes;
};

struct ProctexTestPackage {
    uint16_t headerWord = kProctexHeaderWord;
    std::vector<ProctexTestOutput> outputs;
    std::vector<ProctexTestNode> nodes;
    std::vector<ProctexTestInput> inputs;
    uint8_t log2Globals = 4;
    std::vector<uint32_t> startProgram; // words; none when empty
    int64_t edgeCount = -1;             // -1: the count of the nodes' references
};

// Byte offsets of a node's input references in its code, by kind pair (grey, colour), as the package
// format keeps them: blend +4 +8, transform +8, channel merge and lighting +8 +12, warps +4 +8, the
// single-input filters +4; pattern, shape and uniform colour nodes name none.
inline std::vector<uint32_t> proctexReferenceOffsets(uint8_t kind, size_t count) {
    std::vector<uint32_t> offsets;
    const uint32_t pair = (kind & 0x7F) / 2;
    uint32_t first = 4;
    if (pair == 1 || pair == 3 || pair == 8) {
        first = 8;
    }
    for (size_t i = 0; i < count; ++i) {
        offsets.push_back(first + 4 * static_cast<uint32_t>(i));
    }
    return offsets;
}

struct ProctexTestBlob {
    std::vector<uint32_t> words;
    std::vector<uint32_t> nodeCodeOffsets;
    uint32_t startProgramOffset = 0;
    uint32_t nodeCountOffset = 0;
    uint32_t trailerOffset = 0; // the start program offset's field; E, S and K follow
    uint32_t descriptorsOffset = 0;

    const void* data() const { return words.data(); }
    uint32_t size() const { return static_cast<uint32_t>(words.size() * 4); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    void put32(uint32_t offset, uint32_t value) { std::memcpy(bytes() + offset, &value, 4); }
    void put16(uint32_t offset, uint16_t value) { std::memcpy(bytes() + offset, &value, 2); }
    void put8(uint32_t offset, uint8_t value) { bytes()[offset] = value; }
};

namespace proctex_writer_detail {

inline void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

inline void pad4(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

inline std::vector<uint8_t> nodeCode(const ProctexTestNode& node) {
    std::vector<uint8_t> code = {node.kind, node.sizeByte, node.byte2, node.byte3};
    const std::vector<uint32_t> offsets = proctexReferenceOffsets(node.kind, node.inputs.size());
    uint32_t end = 4;
    for (uint32_t offset : offsets) {
        end = offset + 4 > end ? offset + 4 : end;
    }
    code.resize(end, 0);
    for (size_t i = 0; i < node.inputs.size(); ++i) {
        std::memcpy(code.data() + offsets[i], &node.inputs[i], 4);
    }
    if (!offsets.empty() && offsets[0] == 8) {
        std::memcpy(code.data() + 4, &node.leadWord, 4);
    }
    for (uint32_t word : node.extraWords) {
        put32(code, word);
    }
    // Room for the parameter stream a decoder may read after the references.
    code.resize(code.size() + 16, 0);
    return code;
}

} // namespace proctex_writer_detail

inline ProctexTestBlob writeProctexPackage(const ProctexTestPackage& package) {
    using namespace proctex_writer_detail;
    std::vector<uint8_t> out;
    ProctexTestBlob blob;
    put16(out, package.headerWord);
    put16(out, static_cast<uint16_t>(package.outputs.size()));
    for (const ProctexTestOutput& output : package.outputs) {
        put32(out, output.id);
        put16(out, output.format);
        out.push_back(output.flags);
        out.push_back(0);
        put32(out, output.node);
    }
    blob.nodeCountOffset = static_cast<uint32_t>(out.size());
    put32(out, static_cast<uint32_t>(package.nodes.size()));
    const size_t offsetsAt = out.size();
    for (size_t i = 0; i < package.nodes.size(); ++i) {
        put32(out, 0);
    }
    blob.trailerOffset = static_cast<uint32_t>(out.size());
    put32(out, 0); // start program offset, filled below
    int64_t edges = 0;
    for (const ProctexTestNode& node : package.nodes) {
        edges += static_cast<int64_t>(node.inputs.size());
    }
    put32(out, static_cast<uint32_t>(package.edgeCount >= 0 ? package.edgeCount : edges));
    out.push_back(package.log2Globals);
    out.push_back(0);
    put16(out, static_cast<uint16_t>(package.inputs.size()));
    blob.descriptorsOffset = static_cast<uint32_t>(out.size());
    for (const ProctexTestInput& input : package.inputs) {
        const uint32_t affected = input.allNodes ? 0xFFF : static_cast<uint32_t>(input.nodes.size());
        put16(out, static_cast<uint16_t>(input.type << 12 | affected));
        put16(out, input.slot);
        put32(out, input.id);
        if (!input.allNodes) {
            for (uint32_t node : input.nodes) {
                put32(out, node);
            }
        }
    }
    for (size_t i = 0; i < package.nodes.size(); ++i) {
        pad4(out);
        const uint32_t at = static_cast<uint32_t>(out.size());
        blob.nodeCodeOffsets.push_back(at);
        std::memcpy(out.data() + offsetsAt + 4 * i, &at, 4);
        const std::vector<uint8_t> code = nodeCode(package.nodes[i]);
        out.insert(out.end(), code.begin(), code.end());
    }
    pad4(out);
    if (!package.startProgram.empty()) {
        blob.startProgramOffset = static_cast<uint32_t>(out.size());
        std::memcpy(out.data() + blob.trailerOffset, &blob.startProgramOffset, 4);
        for (uint32_t word : package.startProgram) {
            put32(out, word);
        }
    }
    pad4(out);
    blob.words.resize(out.size() / 4);
    std::memcpy(blob.words.data(), out.data(), out.size());
    return blob;
}

} // namespace vireo::test
