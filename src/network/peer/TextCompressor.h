#pragma once
// Huffman coding of the texts that travel in peer messages. A tree is built from 256 byte counts; its
// tie-breaks are part of the protocol (two peers build identical trees from identical tables). The
// process-wide TextCompressor keeps one tree per language number; language 0 is built in.
#include "network/peer/PeerContainers.h"

#include <cstdint>

namespace vireo {

class BitStream;

struct HuffmanNode {
    uint8_t value = 0;
    uint32_t weight = 0;
    HuffmanNode* left = nullptr; // both null for a leaf
    HuffmanNode* right = nullptr;
    HuffmanNode* parent = nullptr;
};

class HuffmanCodeTree {
public:
    HuffmanCodeTree() = default;
    ~HuffmanCodeTree();
    HuffmanCodeTree(const HuffmanCodeTree&) = delete;
    HuffmanCodeTree& operator=(const HuffmanCodeTree&) = delete;

    // Frees any previous tree; a count of 0 counts as 1.
    void build(const uint32_t frequencies[256]);
    // The codes of the bytes, then fill bits (the start of a longer code) up to a byte boundary.
    void encode(const uint8_t* bytes, uint32_t count, BitStream& output) const;
    // Walks the bits (the caller has checked they are there); stores at most capacity bytes and returns the
    // leaves reached.
    uint32_t decodeToBuffer(BitStream& input, uint32_t bitCount, uint32_t capacity, uint8_t* buffer) const;
    void decodeToStream(const uint8_t* bytes, uint32_t bitCount, BitStream& output) const;
    void free();

    uint16_t codeLength(uint8_t value) const { return codeLengths[value]; }
    const uint8_t* code(uint8_t value) const { return codes[value]; }

private:
    void buildCode(HuffmanNode* leaf, int value);

    HuffmanNode* root = nullptr;
    uint8_t* codes[256] = {};
    uint16_t codeLengths[256] = {};
};

class TextCompressor {
public:
    TextCompressor();
    ~TextCompressor();
    TextCompressor(const TextCompressor&) = delete;
    TextCompressor& operator=(const TextCompressor&) = delete;

    // Builds (or rebuilds) the language's tree.
    void addLanguage(int32_t language, const uint32_t frequencies[256]);
    const HuffmanCodeTree* tree(int32_t language) const;
    // The coded bit count (packed), then the code bits; at most capacity - 1 bytes for a positive capacity.
    // False when the language has no tree.
    bool encodeText(const char* text, int32_t capacity, BitStream& stream, int32_t language) const;
    // False without a tree, for a capacity below 1, or when the announced bits are not all there.
    bool decodeText(char* buffer, int32_t capacity, BitStream& stream, int32_t language) const;

    // The process-wide instance: made by the first reference, destroyed with the last.
    static void retainShared();
    static void releaseShared();

private:
    SortedPairArray<int32_t, HuffmanCodeTree*> m_trees;
};

// The shared instance, or null while nobody holds it.
TextCompressor* getTextCompressor();

} // namespace vireo
