#pragma once
// A reader of linked package images written from the runtime's loading rules, with the runtime's load
// checks: the header word (bit 15 clear, bit 7 set, format 3), the output table sorted by ascending id,
// node code offsets, the initialisation program and every input descriptor inside the image and 4-aligned,
// S at most 16, node indices inside the node list, every node input naming an earlier node and the edge
// count equal to the inputs found. Node inputs are read for the node kinds whose layout the tests use;
// any other kind fails the parse. Reads either byte order.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::test {

struct ParsedOutput {
    uint32_t id = 0;
    uint16_t format = 0;
    uint8_t flags = 0;
    uint32_t node = 0;
};

struct ParsedInput {
    uint32_t type = 0;
    uint32_t count = 0; // 0xFFF: every node
    uint16_t slot = 0;
    uint32_t id = 0;
    std::vector<uint32_t> nodes;
};

struct ParsedNode {
    uint32_t offset = 0;
    uint32_t kind = 0;
    std::vector<uint8_t> header;   // the four header bytes
    std::vector<uint32_t> inputs;  // node indices
    std::vector<uint32_t> inputAt; // byte offsets of the input references in the node code
};

struct ParsedImage {
    bool ok = false;
    std::string error;
    uint16_t headerWord = 0;
    uint32_t platform = 0;
    std::vector<ParsedOutput> outputs;
    std::vector<ParsedNode> nodes;
    uint32_t initialProgram = 0;
    uint32_t edges = 0;
    uint32_t slotExponent = 0;
    std::vector<ParsedInput> inputs;
    size_t tablesEnd = 0; // the first byte after the input descriptors, where the chunks begin
};

class PackageImageParser {
public:
    PackageImageParser(const uint8_t* data, size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_big(bigEndian) {}

    ParsedImage parse() {
        ParsedImage image;
        image.ok = parseInto(image);
        return image;
    }

    uint32_t u32(size_t at) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<uint32_t>(m_data[at + i]) << (m_big ? 24 - 8 * i : 8 * i);
        }
        return v;
    }
    uint16_t u16(size_t at) const {
        return static_cast<uint16_t>(m_big ? (m_data[at] << 8) | m_data[at + 1]
                                           : m_data[at] | (m_data[at + 1] << 8));
    }

    // Byte offsets of the node input references for the node kinds the tests use (the runtime's kinds,
    // which the linked records carry).
    static bool inputPositions(uint32_t kind, std::vector<uint32_t>& at) {
        switch (kind) {
        case 0x0C:
        case 0x0D:
            return true;
        case 8:
        case 9:
            // Pattern nodes of the tests' graphs name no image inputs.
            return true;
        case 36: // gradient maps
        case 37:
        case 4: // grayscale
        case 20:
        case 21:
        case 22:
        case 23:
        case 26:
        case 27:
        case 29:
        case 30:
        case 31:
        case 35: // normal maps
            at = {4};
            return true;
        case 10:
        case 11:
        case 32:
        case 33:
            return true;
        case 7:
        case 16:
        case 17:
            at = {8, 12};
            return true;
        case 0: // blends
        case 1:
        case 18:
        case 19:
        case 24:
        case 25:
            at = {4, 8};
            return true;
        case 2: // transforms, and the conversion nodes of channel outputs
        case 3:
            at = {8};
            return true;
        case 14:
        case 15:
            at = {4, 8};
            return true;
        default:
            return false;
        }
    }

private:
    bool fail(ParsedImage& image, const std::string& why) {
        image.error = why;
        return false;
    }
    bool inside(size_t at, size_t bytes) const { return at <= m_size && bytes <= m_size - at; }

    bool parseInto(ParsedImage& image) {
        if (reinterpret_cast<uintptr_t>(m_data) % 4 != 0) {
            return fail(image, "image not 4-aligned");
        }
        if (!inside(0, 4)) {
            return fail(image, "image shorter than its header");
        }
        uint16_t w = u16(0);
        image.headerWord = w;
        if ((w & 0x8000u) != 0 || (w & 0x80u) == 0 || ((w & 0x7Fu) | ((w & 0x300u) >> 1)) != 3) {
            return fail(image, "bad header word");
        }
        image.platform = (w >> 10) & 0x1Fu;
        uint32_t n = u16(2);
        if (!inside(4, 12ull * n + 4)) {
            return fail(image, "output table outside the image");
        }
        for (uint32_t i = 0; i < n; ++i) {
            size_t at = 4 + 12ull * i;
            ParsedOutput out{u32(at), u16(at + 4), m_data[at + 6], u32(at + 8)};
            if (!image.outputs.empty() && out.id <= image.outputs.back().id) {
                return fail(image, "output ids not ascending");
            }
            image.outputs.push_back(out);
        }
        size_t at = 4 + 12ull * n;
        uint32_t m = u32(at);
        at += 4;
        if (!inside(at, 4ull * m + 12)) {
            return fail(image, "node table outside the image");
        }
        for (uint32_t i = 0; i < m; ++i) {
            ParsedNode node;
            node.offset = u32(at + 4ull * i);
            if (node.offset % 4 != 0 || !inside(node.offset, 4)) {
                return fail(image, "node code outside the image or unaligned");
            }
            node.header.assign(m_data + node.offset, m_data + node.offset + 4);
            node.kind = m_data[node.offset] & 0x7Fu;
            image.nodes.push_back(node);
        }
        at += 4ull * m;
        image.initialProgram = u32(at);
        image.edges = u32(at + 4);
        image.slotExponent = m_data[at + 8];
        uint32_t k = u16(at + 10);
        at += 12;
        if (image.initialProgram != 0 &&
            (image.initialProgram % 4 != 0 || !inside(image.initialProgram, 4))) {
            return fail(image, "initialisation program outside the image or unaligned");
        }
        if (image.slotExponent > 16) {
            return fail(image, "slot exponent above 16");
        }
        for (uint32_t i = 0; i < k; ++i) {
            if (at % 4 != 0 || !inside(at, 8)) {
                return fail(image, "input descriptor outside the image");
            }
            ParsedInput input;
            uint16_t first = u16(at);
            input.type = first >> 12;
            input.count = first & 0xFFFu;
            input.slot = u16(at + 2);
            input.id = u32(at + 4);
            at += 8;
            if (input.count != 0xFFF) {
                if (!inside(at, 4ull * input.count)) {
                    return fail(image, "input descriptor nodes outside the image");
                }
                for (uint32_t j = 0; j < input.count; ++j) {
                    uint32_t node = u32(at + 4ull * j);
                    if (node >= m) {
                        return fail(image, "input names a node outside the node list");
                    }
                    input.nodes.push_back(node);
                }
                at += 4ull * input.count;
            }
            image.inputs.push_back(input);
        }
        image.tablesEnd = at;
        for (const ParsedOutput& out : image.outputs) {
            if (out.node >= m) {
                return fail(image, "output names a node outside the node list");
            }
        }
        uint32_t edges = 0;
        for (uint32_t i = 0; i < m; ++i) {
            ParsedNode& node = image.nodes[i];
            std::vector<uint32_t> positions;
            if (!inputPositions(node.kind, positions)) {
                return fail(image, "node kind " + std::to_string(node.kind) + " not known to the parser");
            }
            for (uint32_t p : positions) {
                if (!inside(node.offset + p, 4)) {
                    return fail(image, "node input outside the image");
                }
                uint32_t input = u32(node.offset + p);
                if (input >= i) {
                    return fail(image, "node input does not name an earlier node");
                }
                node.inputs.push_back(input);
                node.inputAt.push_back(p);
            }
            edges += static_cast<uint32_t>(positions.size());
        }
        if (edges != image.edges) {
            return fail(image, "edge count differs from the node inputs");
        }
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    bool m_big;
};

} // namespace vireo::test
