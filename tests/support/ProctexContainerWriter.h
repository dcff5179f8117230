#pragma once
// Writes stored procedural texture packages: the exact inverse of the linker's container reader and graph
// reader. A package is a header (with its optional words), a chain of blocks of entries, the document
// (cut into 512 KiB data pieces) and graph entries whose node tables, output tables and default values
// lie in the document. ProctexDocument builds the document: node records, stored parameter programs (with
// the alignment padding their constants need) and pattern items. Words are little-endian, as the reader
// reads them; bigEndian writes every header, block and entry word the other way round (a damaged package
// for the reader, and the form of a container written on a big-endian machine without swapping).
// Also used by tools/builder for the sample game's package.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vireo::test {

inline void proctexPutU32(std::vector<uint8_t>& out, uint32_t v, bool bigEndian = false) {
    for (int i = 0; i < 4; ++i) {
        int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}
inline void proctexPutU16(std::vector<uint8_t>& out, uint16_t v, bool bigEndian = false) {
    out.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v));
    out.push_back(static_cast<uint8_t>(bigEndian ? v : v >> 8));
}
inline void proctexSetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline uint32_t proctexFloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Entry kinds and the info word of an entry.
inline constexpr uint32_t kProctexEntryData = 1;
inline constexpr uint32_t kProctexEntryGraph = 2;
inline uint32_t proctexDataPieceInfo(uint32_t pieceIndex) {
    return kProctexEntryData | (pieceIndex << 8);
}
inline uint32_t proctexGraphInfo(uint32_t variantByte) {
    return kProctexEntryGraph | (variantByte << 8);
}

struct ProctexEntry {
    uint32_t info = 0;
    std::vector<uint8_t> bytes;
};

struct ProctexBlock {
    std::vector<ProctexEntry> entries;
    uint32_t encoding = 0; // 0: stored as is
    bool last = false;
    // Overrides for damaged containers: the size word and the entry count as written.
    int64_t sizeOverride = -1;
    int64_t countOverride = -1;
};

struct ProctexContainer {
    uint32_t version = 0x00030000;
    uint32_t notRead = 0;
    uint32_t packageValue = 0;
    uint32_t flags = 0;
    uint32_t wordA = 0;
    uint32_t wordB = 0;
    std::vector<uint32_t> nWords; // written when flags bits 3-6 say so (missing ones as 0)
    uint32_t extraCount = 0;
    std::vector<ProctexBlock> blocks;
    bool bigEndian = false;
    int64_t declaredSizeOverride = -1;
    int64_t firstBlockOverride = -1;
    // Bytes between the header words and the first block.
    uint32_t gap = 0;

    std::vector<uint8_t> write() const {
        std::vector<uint8_t> out{'Z', 'E', 'K', 'T'};
        proctexPutU32(out, version, bigEndian);
        proctexPutU32(out, notRead, bigEndian);
        proctexPutU32(out, packageValue, bigEndian);
        proctexPutU32(out, 0, bigEndian); // declared size, below
        proctexPutU32(out, 0, bigEndian); // first block offset, below
        proctexPutU32(out, flags, bigEndian);
        if (flags & 1u) {
            proctexPutU32(out, wordA, bigEndian);
        }
        if (flags & 2u) {
            proctexPutU32(out, wordB, bigEndian);
        }
        uint32_t n = (flags >> 3) & 0xFu;
        for (uint32_t i = 0; i < n; ++i) {
            proctexPutU32(out, i < nWords.size() ? nWords[i] : 0, bigEndian);
        }
        if (flags & 0x40u) {
            proctexPutU32(out, extraCount, bigEndian);
        }
        out.resize(out.size() + gap, 0);
        uint32_t firstBlock = static_cast<uint32_t>(out.size());
        for (const ProctexBlock& block : blocks) {
            writeBlock(out, block);
        }
        uint32_t declared = declaredSizeOverride >= 0 ? static_cast<uint32_t>(declaredSizeOverride)
                                                      : static_cast<uint32_t>(out.size());
        uint32_t first = firstBlockOverride >= 0 ? static_cast<uint32_t>(firstBlockOverride) : firstBlock;
        std::vector<uint8_t> words;
        proctexPutU32(words, declared, bigEndian);
        proctexPutU32(words, first, bigEndian);
        std::memcpy(out.data() + 16, words.data(), 8);
        return out;
    }

private:
    void writeBlock(std::vector<uint8_t>& out, const ProctexBlock& block) const {
        size_t start = out.size();
        uint32_t count = static_cast<uint32_t>(block.entries.size());
        uint32_t payload = 0;
        std::vector<uint32_t> offsets;
        for (const ProctexEntry& entry : block.entries) {
            offsets.push_back(payload);
            payload += static_cast<uint32_t>((entry.bytes.size() + 3) & ~size_t{3});
        }
        uint32_t size = 8 + 8 * count + payload;
        uint32_t word = (block.countOverride >= 0 ? static_cast<uint32_t>(block.countOverride) : count) |
                        (block.last ? 1u << 16 : 0u) | ((block.encoding & 0xFFu) << 17);
        proctexPutU32(out, block.sizeOverride >= 0 ? static_cast<uint32_t>(block.sizeOverride) : size,
                      bigEndian);
        proctexPutU32(out, word, bigEndian);
        for (uint32_t i = 0; i < count; ++i) {
            proctexPutU32(out, offsets[i], bigEndian);
            proctexPutU32(out, block.entries[i].info, bigEndian);
        }
        for (const ProctexEntry& entry : block.entries) {
            out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
            out.resize(((out.size() - start + 3) & ~size_t{3}) + start, 0);
        }
    }
};

// One instruction of a stored parameter program: the immediate words are what the opcode reads (see
// ProctexDocument::program); operands are u16 instruction indices.
struct ProctexInstruction {
    uint32_t opcode = 0;
    uint32_t type = 0;
    std::vector<uint16_t> operands;
    std::vector<uint32_t> constant; // opcode 0 (type 1: its first word as the u16 flag), opcode 2 (the id)
    uint16_t index = 0;             // opcodes 1, 3-5, and the second word of 6-8, 16, 51, 52
    int32_t extraWords = -1;        // n as stored when not -1 (a damaged or padded instruction)
};

inline ProctexInstruction proctexConstant(uint32_t type, std::initializer_list<uint32_t> words) {
    ProctexInstruction i;
    i.opcode = 0;
    i.type = type;
    i.constant = words;
    return i;
}
inline ProctexInstruction proctexOp(uint32_t opcode, uint32_t type,
                                    std::initializer_list<uint16_t> operands) {
    ProctexInstruction i;
    i.opcode = opcode;
    i.type = type;
    i.operands = operands;
    return i;
}

// The document of a package, grown at its end; every record starts on a multiple of 4 (the document's
// own start is 4-aligned wherever the linker keeps it, so offsets and absolute addresses align alike).
struct ProctexDocument {
    std::vector<uint8_t> bytes;

    uint32_t align() {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
        return static_cast<uint32_t>(bytes.size());
    }
    uint32_t words(std::initializer_list<uint32_t> values) { return words(std::vector<uint32_t>(values)); }
    uint32_t words(const std::vector<uint32_t>& values) {
        uint32_t at = align();
        for (uint32_t v : values) {
            proctexPutU32(bytes, v);
        }
        return at;
    }
    uint32_t raw(const std::vector<uint8_t>& data) {
        uint32_t at = align();
        bytes.insert(bytes.end(), data.begin(), data.end());
        return at;
    }
    // A node record: the node word, then its data words.
    uint32_t node(uint32_t nodeWord, std::initializer_list<uint32_t> data = {}) {
        std::vector<uint32_t> all{nodeWord};
        all.insert(all.end(), data.begin(), data.end());
        return words(all);
    }
    // A stored program: u16 count, then per instruction its word w (opcode, type, n) and n u16 words.
    uint32_t program(const std::vector<ProctexInstruction>& instructions) {
        uint32_t at = align();
        proctexPutU16(bytes, static_cast<uint16_t>(instructions.size()));
        for (const ProctexInstruction& ins : instructions) {
            size_t wordAt = bytes.size();
            proctexPutU16(bytes, 0);
            size_t p = bytes.size();
            appendImmediate(ins);
            uint32_t n = ins.extraWords >= 0 ? static_cast<uint32_t>(ins.extraWords)
                                             : static_cast<uint32_t>((bytes.size() - p) / 2);
            uint16_t w = static_cast<uint16_t>((ins.opcode & 0x3Fu) | ((ins.type & 0xFu) << 6) | (n << 10));
            bytes[wordAt] = static_cast<uint8_t>(w);
            bytes[wordAt + 1] = static_cast<uint8_t>(w >> 8);
            if (ins.extraWords >= 0) {
                bytes.resize(p + 2 * n, 0);
            }
        }
        return at;
    }

private:
    void padToFour() {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    void appendImmediate(const ProctexInstruction& ins) {
        switch (ins.opcode) {
        case 0:
            if (ins.type == 1) {
                proctexPutU16(bytes, static_cast<uint16_t>(ins.constant.empty() ? 0 : ins.constant[0]));
            } else {
                padToFour();
                for (uint32_t v : ins.constant) {
                    proctexPutU32(bytes, v);
                }
            }
            break;
        case 1:
        case 3:
        case 4:
        case 5:
            proctexPutU16(bytes, ins.index);
            break;
        case 2:
            padToFour();
            proctexPutU32(bytes, ins.constant.empty() ? 0 : ins.constant[0]);
            break;
        case 6:
        case 7:
        case 8:
        case 16:
        case 51:
        case 52:
            proctexPutU16(bytes, ins.operands.empty() ? 0xFFFF : ins.operands[0]);
            proctexPutU16(bytes, ins.index);
            break;
        default:
            for (uint16_t o : ins.operands) {
                proctexPutU16(bytes, o);
            }
            break;
        }
    }
};

// One variant of a graph: its node records (document offsets), its outputs (stored word g and local node
// index h, one per graph output) and its default values (document offset).
struct ProctexVariant {
    uint32_t keyA = 0;
    uint32_t keyB = 0xFFFFFFFFu;
    std::vector<uint32_t> nodes;
    std::vector<std::pair<uint32_t, uint32_t>> outputs;
    uint32_t defaultValues = 0;
    // Overrides for damaged graphs.
    int64_t nodeCountOverride = -1;
    int64_t nodeTableOverride = -1;
    int64_t outputTableOverride = -1;
    int64_t defaultsOverride = -1;
};

struct ProctexGraph {
    std::vector<uint32_t> outputIds;
    std::vector<std::pair<uint32_t, uint32_t>> inputs; // type word, id
    std::vector<ProctexVariant> variants;
    uint32_t variantByte = 0; // 0: one variant without keys

    // Writes the node and output tables into the document and returns the graph entry.
    ProctexEntry entry(ProctexDocument& document) const {
        ProctexEntry e;
        e.info = proctexGraphInfo(variantByte);
        proctexPutU16(e.bytes, static_cast<uint16_t>(outputIds.size()));
        proctexPutU16(e.bytes, static_cast<uint16_t>(inputs.size()));
        for (uint32_t id : outputIds) {
            proctexPutU32(e.bytes, id);
        }
        for (const auto& input : inputs) {
            proctexPutU32(e.bytes, input.first);
            proctexPutU32(e.bytes, input.second);
        }
        for (const ProctexVariant& v : variants) {
            uint32_t nodeTable = document.words(v.nodes);
            std::vector<uint32_t> pairs;
            for (const auto& o : v.outputs) {
                pairs.push_back(o.first);
                pairs.push_back(o.second);
            }
            uint32_t outputTable = document.words(pairs);
            if (variantByte != 0) {
                proctexPutU32(e.bytes, v.keyA);
                proctexPutU32(e.bytes, v.keyB);
            }
            proctexPutU32(e.bytes, v.nodeCountOverride >= 0 ? static_cast<uint32_t>(v.nodeCountOverride)
                                                            : static_cast<uint32_t>(v.nodes.size()));
            proctexPutU32(e.bytes,
                          v.nodeTableOverride >= 0 ? static_cast<uint32_t>(v.nodeTableOverride) : nodeTable);
            proctexPutU32(e.bytes, v.outputTableOverride >= 0 ? static_cast<uint32_t>(v.outputTableOverride)
                                                              : outputTable);
            proctexPutU32(e.bytes, v.defaultsOverride >= 0 ? static_cast<uint32_t>(v.defaultsOverride)
                                                           : v.defaultValues);
        }
        return e;
    }
};

// The document's data pieces, 512 KiB each, in piece order.
inline std::vector<ProctexEntry> proctexDocumentPieces(const std::vector<uint8_t>& document) {
    std::vector<ProctexEntry> pieces;
    constexpr size_t kPiece = 524288;
    for (size_t at = 0, index = 0; at < document.size(); at += kPiece, ++index) {
        ProctexEntry piece;
        piece.info = proctexDataPieceInfo(static_cast<uint32_t>(index));
        size_t end = at + kPiece < document.size() ? at + kPiece : document.size();
        piece.bytes.assign(document.begin() + static_cast<ptrdiff_t>(at),
                           document.begin() + static_cast<ptrdiff_t>(end));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// A whole package: the graphs' tables go into the document first; then one plain block of the document's
// pieces and one last plain block of the graph entries.
inline std::vector<uint8_t> proctexPackage(ProctexDocument document, const std::vector<ProctexGraph>& graphs,
                                           uint32_t packageValue = 0) {
    ProctexBlock graphBlock;
    graphBlock.last = true;
    for (const ProctexGraph& graph : graphs) {
        graphBlock.entries.push_back(graph.entry(document));
    }
    ProctexContainer container;
    container.packageValue = packageValue;
    ProctexBlock dataBlock;
    dataBlock.entries = proctexDocumentPieces(document.bytes);
    container.blocks.push_back(std::move(dataBlock));
    container.blocks.push_back(std::move(graphBlock));
    return container.write();
}

} // namespace vireo::test
