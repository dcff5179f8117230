// Huffman coding of texts: trees built from 256 byte counts with fixed tie-breaks (both peers build the
// same tree from the same table), the fill rule that ends every coded text on a byte boundary, and the
// process-wide compressor with its built-in language 0.
#include "network/peer/TextCompressor.h"

#include "network/peer/BitStream.h"

#include <cstring>

namespace vireo {

namespace {

// Language 0: byte counts of short English identifiers and messages (letters, digits, punctuation); the
// bytes that never occur count as 1 when the tree is built.
const uint32_t kBuiltInFrequencies[256] = {
    50,  0,    0,   0,   0,   0,   0,   0,  0,   0,   40,  0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   1800, 10, 20,  5,   0,   4,   5,   30,
    15,  15,   12,  6,   90,  60,  110, 40, 90,  90,  90,  90,  90,   90, 90,  90,  90,  90,  40,  8,
    0,   10,   0,   10,  5,   81,  15,  30, 40,  127, 22,  20,  60,   71, 2,   7,   41,  25,  71,  77,
    21,  2,    62,  66,  93,  28,  10,  18, 2,   17,  2,   0,   0,    0,  0,   70,  0,   650, 120, 240,
    320, 1020, 180, 160, 480, 570, 10,  60, 330, 200, 570, 620, 170,  10, 500, 530, 750, 230, 80,  150,
    15,  140,  8,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,   0,   0,   0,   0,
    0,   0,    0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,    0,  0,   0,
};

TextCompressor* g_textCompressor = nullptr;
uint32_t g_textCompressorReferences = 0;

uint32_t huffmanWeight(HuffmanNode* const& node) {
    return node->weight;
}

HuffmanNode* huffmanNewNode(uint8_t value, uint32_t weight) {
    HuffmanNode* node = VIREO_PEER_NEW(HuffmanNode);
    node->value = value;
    node->weight = weight;
    return node;
}

} // namespace

// ---- code tree ----

HuffmanCodeTree::~HuffmanCodeTree() {
    free();
}

void HuffmanCodeTree::build(const uint32_t frequencies[256]) {
    free();
    LinkedRing<HuffmanNode*> ring;
    HuffmanNode* leaves[256];
    for (int value = 0; value < 256; ++value) {
        leaves[value] = huffmanNewNode(uint8_t(value), frequencies[value] == 0 ? 1 : frequencies[value]);
        ring.insertByWeight(leaves[value], huffmanWeight);
    }
    for (;;) {
        ring.cursorToFirst();
        HuffmanNode* lighter = ring.removeAtCursor();
        ring.cursorToFirst();
        HuffmanNode* heavier = ring.removeAtCursor();
        HuffmanNode* parent = huffmanNewNode(0, lighter->weight + heavier->weight);
        parent->left = lighter;
        parent->right = heavier;
        lighter->parent = parent;
        heavier->parent = parent;
        if (ring.size() == 0) {
            root = parent;
            break;
        }
        ring.insertByWeight(parent, huffmanWeight);
    }
    for (int value = 0; value < 256; ++value) {
        buildCode(leaves[value], value);
    }
}

void HuffmanCodeTree::buildCode(HuffmanNode* leaf, int value) {
    bool path[256];
    int depth = 0;
    for (HuffmanNode* at = leaf; at->parent != nullptr; at = at->parent) {
        path[depth++] = at->parent->right == at;
    }
    BitStream scratch;
    for (int i = depth - 1; i >= 0; --i) {
        scratch.appendFlag(path[i]);
    }
    codeLengths[value] = uint16_t(scratch.copyOut(&codes[value]));
}

void HuffmanCodeTree::encode(const uint8_t* bytes, uint32_t count, BitStream& output) const {
    for (uint32_t i = 0; i < count; ++i) {
        output.appendBits(codes[bytes[i]], codeLengths[bytes[i]], false);
    }
    const uint32_t used = output.getBitsUsed() & 7;
    if (used == 0) {
        return;
    }
    // Fill bits that never complete a code: the start of a code longer than the free bits.
    const uint32_t free = 8 - used;
    for (int value = 0; value < 256; ++value) {
        if (codeLengths[value] > free) {
            output.appendBits(codes[value], free, false);
            return;
        }
    }
}

uint32_t HuffmanCodeTree::decodeToBuffer(BitStream& input, uint32_t bitCount, uint32_t capacity,
                                         uint8_t* buffer) const {
    uint32_t leaves = 0;
    const HuffmanNode* at = root;
    for (uint32_t i = 0; i < bitCount && at != nullptr; ++i) {
        at = input.takeBit() ? at->right : at->left;
        if (at->left == nullptr) {
            if (leaves < capacity) {
                buffer[leaves] = at->value;
            }
            ++leaves;
            at = root;
        }
    }
    return leaves;
}

void HuffmanCodeTree::decodeToStream(const uint8_t* bytes, uint32_t bitCount, BitStream& output) const {
    BitStream input(bytes, (bitCount + 7) / 8, false);
    const HuffmanNode* at = root;
    for (uint32_t i = 0; i < bitCount && at != nullptr; ++i) {
        at = input.takeBit() ? at->right : at->left;
        if (at->left == nullptr) {
            output.appendBits(&at->value, 8, true);
            at = root;
        }
    }
}

void HuffmanCodeTree::free() {
    if (root != nullptr) {
        CircularQueue<HuffmanNode*> pending;
        pending.push(root);
        while (!pending.empty()) {
            HuffmanNode* node = pending.pop();
            if (node->left != nullptr) {
                pending.push(node->left);
                pending.push(node->right);
            }
            VIREO_PEER_DELETE(node);
        }
        root = nullptr;
    }
    for (int value = 0; value < 256; ++value) {
        VIREO_PEER_FREE(codes[value]);
        codes[value] = nullptr;
        codeLengths[value] = 0;
    }
}

// ---- compressor ----

TextCompressor::TextCompressor() {
    addLanguage(0, kBuiltInFrequencies);
}

TextCompressor::~TextCompressor() {
    for (uint32_t i = 0; i < m_trees.size(); ++i) {
        VIREO_PEER_DELETE(m_trees[i].value);
    }
}

void TextCompressor::addLanguage(int32_t language, const uint32_t frequencies[256]) {
    HuffmanCodeTree* tree = VIREO_PEER_NEW(HuffmanCodeTree);
    tree->build(frequencies);
    bool found = false;
    const uint32_t at = m_trees.find(language, &found);
    if (found) {
        VIREO_PEER_DELETE(m_trees[at].value);
        m_trees[at].value = tree;
    } else {
        m_trees.insert(language, tree);
    }
}

const HuffmanCodeTree* TextCompressor::tree(int32_t language) const {
    bool found = false;
    const uint32_t at = m_trees.find(language, &found);
    return found ? m_trees[at].value : nullptr;
}

bool TextCompressor::encodeText(const char* text, int32_t capacity, BitStream& stream,
                                int32_t language) const {
    const HuffmanCodeTree* code = tree(language);
    if (code == nullptr) {
        return false;
    }
    if (text == nullptr) {
        stream.appendPackedUint32(0);
        return true;
    }
    const size_t length = std::strlen(text);
    const uint32_t count =
        capacity < 1 || length < size_t(capacity) ? uint32_t(length) : uint32_t(capacity - 1);
    BitStream scratch;
    code->encode(reinterpret_cast<const uint8_t*>(text), count, scratch);
    stream.appendPackedUint32(scratch.getBitsUsed());
    stream.appendBits(scratch.getData(), scratch.getBitsUsed(), true);
    return true;
}

bool TextCompressor::decodeText(char* buffer, int32_t capacity, BitStream& stream, int32_t language) const {
    const HuffmanCodeTree* code = tree(language);
    if (code == nullptr || capacity <= 0) {
        return false;
    }
    buffer[0] = '\0';
    uint32_t bitCount = 0;
    if (!stream.takePackedUint32(&bitCount) || bitCount > stream.unreadBits()) {
        return false;
    }
    const uint32_t decoded =
        code->decodeToBuffer(stream, bitCount, uint32_t(capacity), reinterpret_cast<uint8_t*>(buffer));
    buffer[decoded < uint32_t(capacity) ? decoded : uint32_t(capacity) - 1] = '\0';
    return true;
}

void TextCompressor::retainShared() {
    if (g_textCompressorReferences++ == 0) {
        g_textCompressor = VIREO_PEER_NEW(TextCompressor);
    }
}

void TextCompressor::releaseShared() {
    if (g_textCompressorReferences == 0) {
        return;
    }
    if (--g_textCompressorReferences == 0) {
        VIREO_PEER_DELETE(g_textCompressor);
        g_textCompressor = nullptr;
    }
}

TextCompressor* getTextCompressor() {
    return g_textCompressor;
}

} // namespace vireo
