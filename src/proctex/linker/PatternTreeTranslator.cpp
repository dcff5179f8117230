// Pattern tree translation for the pattern-drawing nodes.
#include "proctex/linker/PatternTreeTranslator.h"

#include "proctex/linker/ParamProgramCompiler.h"

#include <cmath>

namespace vireo {
namespace {

// translateItem recurses through translateItemAt and writeChild, so nesting in the package turns
// into stack use. With 256 items open, the next one down abandons the link.
constexpr uint32_t kPatternMaxDepth = 256;
// The child count is stored in a single header byte, so a larger value would not fit.
constexpr uint32_t kPatternMaxChildren = 255;

// Takes count bits starting at bit first, so patternBits(0x1230, 4, 8) is 0x23. count must stay
// below 32, because shifting a 32-bit value by 32 is undefined.
uint32_t patternBits(uint32_t word, uint32_t first, uint32_t count) {
    return (word >> first) & ((1u << count) - 1u);
}

// Translates one node's items depth first, keyed by their offset in the document. translateItem
// guards and caches, translateItemAt opens a chunk and picks the writer for the item's kind, and
// that writer comes back through writeChild for sub-items. The parameter encoder gets no writer of
// its own, so t.writer is pointed at the chunk being filled and restored afterwards. The prologue
// fields in t are not restored, which is why each writer encodes its parameters before it
// translates children.
class PatternTree {
public:
    PatternTree(NodeTranslation& translation, NodeParamEncoder& nodeEncoder,
                const LinkVector<uint32_t>& entries)
        : t(translation), m_nodeEncoder(nodeEncoder), m_entries(entries) {}

    ImageChunk* translateItem(uint32_t offset);
    const LinkVector<uint32_t>& patternKeys() const { return m_patternKeys; }

private:
    ImageChunk* translateItemAt(uint32_t offset, uint32_t word, NodeDataCursor& data);
    void readItemPrologue(uint32_t word, NodeDataCursor& data);
    void writeChild(ChunkWriter& writer, uint32_t offset);
    void writeMultiItem(ChunkWriter& writer, uint32_t word, NodeDataCursor& data, uint8_t* header);
    void writeCountItem(ChunkWriter& writer, uint32_t word, NodeDataCursor& data, uint8_t* header);
    void writePatternItem(ChunkWriter& writer, uint32_t word, NodeDataCursor& data, uint8_t* header);
    ImageChunk* writePatternParameters(uint32_t word, NodeDataCursor& block, uint8_t* header);
    uint32_t patternNumber(uint32_t word);

    NodeTranslation& t;
    NodeParamEncoder& m_nodeEncoder;
    const LinkVector<uint32_t>& m_entries;
    // Finished items by document offset; a second reference to an offset gets the same chunk. Null
    // results are not stored.
    LinkMap<uint32_t, ImageChunk*> m_done;
    // Offsets on the path from the root to the current item. They are erased on the way out, so
    // siblings may share an item and only a real cycle is caught.
    LinkSet<uint32_t> m_inProgress;
    // Distinct image patterns in order of first use; a key's position is the number written in the
    // item header. translatePatternNode writes the input references in the same order, so this
    // must not be reordered.
    LinkVector<uint32_t> m_patternKeys;
    uint32_t m_depth = 0;
};

// Returns null for offset 0, an unreadable first word, an unknown kind or an abandoned link. Only
// a cycle or excessive depth abandons the link here; the other cases leave an empty child slot.
ImageChunk* PatternTree::translateItem(uint32_t offset) {
    if (offset == 0 || t.environment().abandoned) {
        return nullptr;
    }
    auto done = m_done.find(offset);
    if (done != m_done.end()) {
        return done->second;
    }
    if (m_inProgress.count(offset) != 0) {
        t.environment().abandon(kLinkMessageBadNodeData, "pattern item is its own descendant");
        return nullptr;
    }
    if (m_depth >= kPatternMaxDepth) {
        t.environment().abandon(kLinkMessageBadNodeData, "pattern tree is nested too deeply");
        return nullptr;
    }
    NodeDataCursor data(*t.document, offset, t.environment());
    uint32_t word = data.u32();
    if (data.failed()) {
        return nullptr;
    }
    // The low three bits select the kind, and 0 to 3 are handled. A higher value counts as an
    // absent item, not an error.
    if ((word & 7u) > 3) {
        return nullptr;
    }
    m_inProgress.insert(offset);
    ++m_depth;
    ImageChunk* chunk = translateItemAt(offset, word, data);
    --m_depth;
    m_inProgress.erase(offset);
    if (chunk != nullptr) {
        m_done[offset] = chunk;
    }
    return chunk;
}

// Takes one word from the cursor in mode 1 or 2 and none otherwise, so it has to be called exactly
// where that word sits: after the item's first word, or at the start of a pattern item's data
// block. The other modes leave the fields in t as they were.
void PatternTree::readItemPrologue(uint32_t word, NodeDataCursor& data) {
    uint32_t mode = patternBits(word, 4, 2);
    if (mode == 1) {
        t.prologueValue = data.u32();
        t.hasPrologueValue = true;
    } else if (mode == 2) {
        t.prologueProgram = data.u32();
        t.hasPrologueProgram = true;
    }
}

void PatternTree::writeChild(ChunkWriter& writer, uint32_t offset) {
    ImageChunk* child = translateItem(offset);
    if (child != nullptr) {
        writer.writeChunkReference(child);
    } else {
        // A missing child still takes up its four bytes, so the slots after it keep their
        // positions.
        writer.writeU32(0);
    }
}

ImageChunk* PatternTree::translateItemAt(uint32_t offset, uint32_t word, NodeDataCursor& data) {
    (void)offset;
    ImageChunk& chunk = t.builder->pool().newChunk();
    ChunkWriter writer;
    writer.open(chunk, t.builder->arena());
    uint8_t header[4] = {0, 0, 0, 0};
    // Bit 3 is inverted: the flag is on when the bit is clear. Translating a child overwrites it,
    // and it is not put back afterwards.
    t.prologueFlag = (word & 8u) == 0;
    ChunkWriter* saved = t.writer;
    t.writer = &writer;
    switch (word & 7u) {
    case 1:
    case 2:
        writeMultiItem(writer, word, data, header);
        break;
    case 3:
        writeCountItem(writer, word, data, header);
        break;
    default:
        writePatternItem(writer, word, data, header);
        break;
    }
    t.writer = saved;
    // The length has to be recorded before rewinding to byte 0 for the header, because afterwards
    // the writer stands at byte 4. The header comes last because the item writers fill in its
    // bytes as they go.
    chunk.size = std::max(chunk.size, writer.length());
    writer.setLength(0);
    for (uint8_t byte : header) {
        writer.writeU8(byte);
    }
    writer.close();
    return &chunk;
}

// Kind 1 has exactly two children and a fixed 16-byte layout: header, child, child, parameter.
// Kind 2 has a variable number: header, parameter, then the children.
void PatternTree::writeMultiItem(ChunkWriter& writer, uint32_t word, NodeDataCursor& data, uint8_t* header) {
    NodeParamEncoder encoder(t, data);
    bool two = (word & 7u) == 1;
    // A stored count of 300 is cut to 255, and only the first 255 child offsets are read.
    uint32_t children = two ? 2u : std::min(patternBits(word, 8, 16), kPatternMaxChildren);
    writer.reserve(8 + 4 * children + 8);
    writer.writeU32(0);
    readItemPrologue(word, data);
    // Bit 7 gives mode 0 or 2. It is also the upper bit of the two-bit field at bit 6 used for the
    // fallback, so bits 01 mean mode 0 with value 1, while 10 means mode 2.
    uint32_t mode = patternBits(word, 7, 1) * 2;
    if (two) {
        header[0] = 0x20;
        writer.writeU32(0);
        writer.writeU32(0);
        writer.setLength(12);
        float fallback = static_cast<float>(patternBits(word, 6, 2));
        encoder.writeSeededFloatParam(true, mode, linkFloatToBits(fallback));
        uint32_t first = data.u32();
        uint32_t second = data.u32();
        // The parameter at byte 12 comes first in the document and is encoded first, so the writer
        // goes back to byte 4 for the two children.
        writer.setLength(4);
        writeChild(writer, first);
        writeChild(writer, second);
        // After the children the writer stands at byte 12. Moving it to 16 puts the parameter
        // inside the length that translateItemAt reads.
        writer.setLength(16);
        return;
    }
    header[0] = 0x40;
    header[3] = static_cast<uint8_t>(children);
    // Here the fallback is an integer word in the item's data, present only when the field is 1.
    // It lies between the prologue word and the child offsets, so reading it at another point
    // would shift every offset.
    uint32_t fallback = patternBits(word, 6, 2) == 1 ? data.u32() : 0u;
    writer.setLength(4);
    encoder.writeSeededFloatParam(true, mode, linkFloatToBits(static_cast<float>(fallback)));
    if (!data.need(4ull * children, "pattern item children run past the package document")) {
        return;
    }
    LinkVector<uint32_t> offsets(children);
    for (uint32_t& o : offsets) {
        o = data.u32();
    }
    for (uint32_t o : offsets) {
        writeChild(writer, o);
    }
}

// The layout is fixed at 16 bytes: header, optional child at 4, child at 8, count parameter at 12.
// All four words are zeroed first, so slots that are not filled read as zero.
void PatternTree::writeCountItem(ChunkWriter& writer, uint32_t word, NodeDataCursor& data, uint8_t* header) {
    NodeParamEncoder encoder(t, data);
    writer.reserve(16 + 8);
    for (int k = 0; k < 4; ++k) {
        writer.writeU32(0);
    }
    readItemPrologue(word, data);
    bool twoChildren = patternBits(word, 6, 1) != 0;
    uint32_t count = patternBits(word, 8, 20);
    // A plain count that fits a byte goes into the header. Without a prologue and with bit 7
    // clear, 200 gives 0x60 with 200 in byte 3, while 300 gives 0x70 and is passed as the float
    // 300.0 for byte 12. The prologue must already have been read, since hasPrologue is part of
    // the test.
    bool inline_ = patternBits(word, 7, 1) == 0 && !encoder.hasPrologue() && count <= 255;
    header[0] = 0x60;
    if (inline_) {
        header[3] = static_cast<uint8_t>(count);
    } else {
        header[0] = 0x70;
        writer.setLength(12);
        encoder.writeSeededFloatParam(true, patternBits(word, 7, 1) * 2,
                                      linkFloatToBits(static_cast<float>(count)));
    }
    // The document stores the child for byte 8 first and the optional one for byte 4 after it, so
    // the reads run opposite to the slot order.
    uint32_t second = data.u32();
    uint32_t first = twoChildren ? data.u32() : 0u;
    writer.setLength(8);
    writeChild(writer, second);
    if (twoChildren) {
        writer.setLength(4);
        writeChild(writer, first);
    }
    writer.setLength(16);
}

// Returns the number for header byte 3. Source 1 allows 0 to 14 and turns anything higher into 0;
// source 2 gives the image's position in m_patternKeys, adding it on first use; other sources pass
// the stored number through.
uint32_t PatternTree::patternNumber(uint32_t word) {
    uint32_t source = patternBits(word, 6, 2);
    uint32_t n = patternBits(word, 8, 8);
    if (source == 1) {
        return n > 14 ? 0 : n;
    }
    if (source != 2) {
        return n;
    }
    // Bits 8 to 15 name the image input and bit 18 becomes bit 0 of the key, so input 3 with bit
    // 18 set gives 0x0301. The same input with and without bit 18 counts as two patterns.
    uint32_t key = (word & 0xFF00u) | patternBits(word, 18, 1);
    for (size_t k = 0; k < m_patternKeys.size(); ++k) {
        if (m_patternKeys[k] == key) {
            return static_cast<uint32_t>(k);
        }
    }
    m_patternKeys.push_back(key);
    return static_cast<uint32_t>(m_patternKeys.size() - 1);
}

// Fills a separate chunk from the item's data block, while the header bytes set here belong to the
// item's own chunk. The parameter chunk has no header, so the encoder calls must keep their order
// for the mode bits to describe it.
ImageChunk* PatternTree::writePatternParameters(uint32_t word, NodeDataCursor& block, uint8_t* header) {
    NodeParamEncoder encoder(t, block);
    ImageChunk& chunk = t.builder->pool().newChunk();
    ChunkWriter writer;
    writer.open(chunk, t.builder->arena());
    writer.reserve(56 + 8);
    ChunkWriter* saved = t.writer;
    t.writer = &writer;
    readItemPrologue(word, block);
    uint32_t scaleMode = patternBits(word, 25, 2);
    uint32_t rotationMode = patternBits(word, 27, 2);
    bool box = scaleMode != 0 || rotationMode != 0;
    if (box) {
        float width = 0.0f;
        float height = 0.0f;
        // The box can only be computed here when neither scale nor rotation is in mode 2;
        // otherwise it is written as 0 by 0. A part whose mode is not 1 counts as scale 1 by 1 or
        // rotation 0.
        if (scaleMode != 2 && rotationMode != 2) {
            float sx = 1.0f;
            float sy = 1.0f;
            float r = 0.0f;
            if (scaleMode == 1) {
                sx = linkBitsToFloat(block.u32());
                sy = linkBitsToFloat(block.u32());
            }
            if (rotationMode == 1) {
                r = linkBitsToFloat(block.u32());
            }
            patternBox(sx, sy, r, width, height);
        }
        writer.writeFloat(width);
        writer.writeFloat(height);
    }
    uint32_t colour = encoder.writeColorParam(word >> 19);
    uint32_t firstPair = encoder.writeFloat2Param(word >> 21);
    uint32_t secondPair = encoder.writeFloat2Param(word >> 23);
    uint32_t scale = encoder.writeFloat2Param(scaleMode);
    uint32_t rotation = encoder.writeFloatParam(rotationMode);
    uint32_t seeded = encoder.writeSeededFloatParam(encoder.hasPrologue(), word >> 29, 0);
    // Packs the modes the encoder returned, two bits each, plus 0x10 when a box leads the chunk.
    // Colour 2 and first pair 1 with a box give 0x19; second pair 1, scale 2, rotation 0 and
    // seeded 2 give 0x62 in the next byte.
    header[0] = static_cast<uint8_t>(colour << 2 | firstPair | (box ? 0x10 : 0));
    header[1] = static_cast<uint8_t>(secondPair << 6 | scale << 4 | rotation << 2 | seeded);
    t.writer = saved;
    writer.close();
    return &chunk;
}

void PatternTree::writePatternItem(ChunkWriter& writer, uint32_t word, NodeDataCursor& data,
                                   uint8_t* header) {
    writer.reserve(4 + 4 + 16 + 8);
    writer.writeU32(0);
    uint32_t blockOffset = data.u32();
    // Bits 19 to 30 hold six two-bit parameter modes, so one test of twelve bits shows whether any
    // is in use. A prologue mode also counts, because its word is stored in the data block.
    bool parameters = patternBits(word, 4, 2) != 0 || patternBits(word, 19, 12) != 0;
    if (parameters) {
        NodeDataCursor block(*t.document, blockOffset, t.environment());
        if (blockOffset == 0 && (patternBits(word, 4, 2) != 0 || patternBits(word, 19, 12) != 0)) {
            t.environment().abandon(kLinkMessageBadNodeData, "pattern item has parameters but no data block");
            return;
        }
        writer.writeChunkReference(writePatternParameters(word, block, header));
    } else {
        NodeParamEncoder encoder(t, data);
        if (encoder.hasPrologue()) {
            // With a prologue but no parameters, the item still needs a program to attach it to.
            // The holder takes the place of the parameter chunk and contains only a reference to a
            // program yielding constant 0; header byte 1 is 2, which is mode 2 in the seeded
            // field.
            ImageChunk& holder = t.builder->pool().newChunk();
            ChunkWriter holderWriter;
            holderWriter.open(holder, t.builder->arena());
            holderWriter.reserve(4);
            ChunkWriter* saved = t.writer;
            t.writer = &holderWriter;
            ParamProgram zero(t.environment());
            zero.makeConstant(0);
            holderWriter.writeChunkReference(encoder.compileProgramChunk(zero));
            t.writer = saved;
            holderWriter.close();
            writer.writeChunkReference(&holder);
            header[1] = 2;
        } else {
            writer.writeU32(0);
        }
    }
    uint32_t source = patternBits(word, 6, 2);
    // Bits 0 and 1 hold the source, bit 5 copies bit 18 of the word, and bit 4 is set when bit 16
    // is clear. Source 2 with bit 18 set and bit 16 clear gives 0x32.
    header[2] =
        static_cast<uint8_t>((source == 1 || source == 2 ? source : 0u) | patternBits(word, 18, 1) << 5 |
                             (patternBits(word, 16, 1) == 0 ? 0x10 : 0));
    // This runs before the children are translated, so a parent's image is numbered ahead of any
    // new ones below it.
    header[3] = static_cast<uint8_t>(patternNumber(word));
    uint32_t layout = patternBits(word, 16, 2);
    // Layout 1 has four children, layout 2 has one, and the others have none but still write one
    // zero word.
    uint32_t children = layout == 1 ? 4u : (layout == 2 ? 1u : 0u);
    if (children == 0) {
        writer.writeU32(0);
        return;
    }
    uint32_t offsets[4] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < children; ++k) {
        offsets[k] = data.u32();
    }
    for (uint32_t k = 0; k < children; ++k) {
        writeChild(writer, offsets[k]);
    }
}

// Numbers the image inputs that the tree's programs sample, in walk order, and resolves their references.
void patternNumberSamples(ImageChunk* root, const LinkVector<uint32_t>& entries,
                          LinkVector<uint32_t>& sampled) {
    // Maps a position in entries to its sample number, with all bits set meaning not numbered yet.
    // Programs that sample positions 5, 2 and 5 get 0, 1 and 0, and sampled holds entries[5] then
    // entries[2].
    LinkVector<uint32_t> numbers(entries.size(), 0xFFFFFFFFu);
    LinkSet<ImageChunk*> seen;
    LinkVector<ImageChunk*> stack{root};
    while (!stack.empty()) {
        ImageChunk* chunk = stack.back();
        stack.pop_back();
        // Shared items are reachable by several paths, so each chunk is handled only on the first
        // visit.
        if (!seen.insert(chunk).second || chunk->arena == nullptr) {
            continue;
        }
        resolveRelocations(
            *chunk, [](uint32_t kind) { return kind == kRelocSharedIndex; },
            [&](const ImageRelocation& r, ChunkWriter&) -> uint32_t {
                if (r.value >= entries.size()) {
                    return 0;
                }
                uint32_t& n = numbers[static_cast<size_t>(r.value)];
                if (n == 0xFFFFFFFFu) {
                    n = static_cast<uint32_t>(sampled.size());
                    sampled.push_back(entries[static_cast<size_t>(r.value)]);
                }
                return n;
            },
            2);
        // Children in reference order: pushed in reverse so the first is walked first.
        for (size_t k = chunk->relocations.size(); k-- > 0;) {
            if (chunk->relocations[k].kind == kRelocChunk) {
                stack.push_back(chunk->relocations[k].chunk());
            }
        }
    }
}

} // namespace

// Half a turn maps the rectangle onto itself, so only r modulo 0.5 matters. The two exact cases
// return early and avoid trigonometric rounding: 0.75 leaves 0.25 and swaps the sides. fmod keeps
// the sign of r, hence the fabs for negative quarter turns.
void patternBox(float sx, float sy, float r, float& width, float& height) {
    float remainder = std::fmod(r, kPatternRotationPeriod);
    if (remainder == 0.0f) {
        width = sx;
        height = sy;
        return;
    }
    if (std::fabs(remainder) == kPatternRotationQuarter) {
        width = sy;
        height = sx;
        return;
    }
    float theta = 2.0f * r * kPatternAngleFactor;
    float a = sx * std::cos(theta);
    float b = sy * std::sin(theta);
    float c = sx * std::sin(theta);
    float d = sy * std::cos(theta);
    // The opposite corners pair up, so each full extent is the larger of the sum and the
    // difference. A 2 by 1 pattern at r = 0.125 has theta of 45 degrees, a = 1.414 and b = 0.707,
    // and so a width of about 2.121.
    width = std::max(std::fabs(a + b), std::fabs(a - b));
    height = std::max(std::fabs(c + d), std::fabs(c - d));
}

// Writes the node's own record around the tree. The tree has to be complete before the input lists
// are written, because walking it determines which inputs are sampled and which are drawn as
// patterns, and in what order.
void translatePatternNode(NodeTranslation& t, NodeParamEncoder& e) {
    ChunkWriter& out = *t.writer;
    NodeDataCursor& cursor = e.cursor();
    uint32_t w = t.record().nodeWord;
    uint32_t x = cursor.u32();
    uint32_t rootOffset = cursor.u32();
    uint32_t count = patternBits(x, 10, 16);
    // The count can reach 65535, so it is checked against the document before the vector is
    // allocated and filled.
    if (!cursor.need(4ull * count, "pattern node image inputs run past the package document")) {
        return;
    }
    LinkVector<uint32_t> entries(count);
    for (uint32_t& entry : entries) {
        entry = cursor.u32();
        if (entry >= t.nodeCount()) {
            t.environment().abandon(kLinkMessageBadNodeData,
                                    "pattern node image input names a node outside its graph");
            return;
        }
    }
    t.imageInputs = &entries;
    // An input can appear once in the sampled list and twice among the pattern keys, with bit 18
    // set or clear, which makes up to 12 bytes per input.
    out.reserve(12 * count + 80 + 32);
    out.writeU32(0); // byte G, 0, pattern image count: patched below
    PatternTree tree(t, e, entries);
    ImageChunk* root = tree.translateItem(rootOffset);
    if (t.environment().abandoned) {
        return;
    }
    // The items leave behind the flag of whichever was translated last; it is cleared so that the
    // node's own parameters do not inherit it.
    t.prologueFlag = false;
    if (root != nullptr) {
        out.writeChunkReference(root);
    } else {
        out.writeU32(0);
    }
    e.writeCommonParams();
    LinkVector<uint32_t> sampled;
    if (count > 0 && root != nullptr) {
        patternNumberSamples(root, entries, sampled);
    }
    // Entries are numbered within the graph and t.base turns them into global node numbers. Each
    // reference also adds a dependency, so an input that is both sampled and drawn is listed more
    // than once.
    auto writeInputOf = [&](uint32_t local) {
        uint32_t global = t.base + local;
        out.writeReference32(kRelocNodeIndex, global, 0);
        t.record().dependencies.push_back(global);
    };
    // The count and list are left out entirely when nothing is sampled; the value 2 in byte 4
    // tells the reader whether they are there.
    if (!sampled.empty()) {
        out.writeU32(static_cast<uint32_t>(sampled.size()));
        for (uint32_t local : sampled) {
            writeInputOf(local);
        }
    }
    const LinkVector<uint32_t>& keys = tree.patternKeys();
    for (uint32_t key : keys) {
        uint32_t index = (key >> 8) & 0xFFu;
        if (index >= entries.size()) {
            t.environment().abandon(kLinkMessageBadNodeData,
                                    "pattern image names an image input the node lacks");
            return;
        }
        writeInputOf(entries[index]);
    }
    if (!keys.empty()) {
        t.record().flags |= kNodeUsesPatterns;
    }
    // The parameters follow the input lists, and their order sets the record's layout. The
    // returned modes are needed for t.header[3] below.
    uint32_t colour = e.writeColorOrInputParam(x);
    uint32_t seeded = e.writeSeededFloatParam(e.hasPrologue(), x >> 2, 0x3F800000u);
    uint32_t single = e.writeFloatParam(x >> 4);
    e.writeFloat4Param(x >> 6);
    e.writeFloat4Param(x >> 8);
    // The modes of the two four-float parameters are copied straight from x: bits 6 and 7 go to
    // bits 5 and 6, bits 8 and 9 to bits 3 and 4. With only x bit 6 set and something sampled, the
    // result is 0x22.
    uint32_t g = patternBits(w, 16, 1) << 2 | patternBits(x, 8, 2) << 3 | patternBits(x, 6, 2) << 5 |
                 patternBits(w, 17, 1) << 7 | (sampled.empty() ? 0u : 2u);
    out.patchU8(4, static_cast<uint8_t>(g));
    out.patchU8(5, 0);
    uint16_t images = static_cast<uint16_t>(keys.size());
    // writeU16 writes at the current position, so the writer steps back to byte 6 for the pattern
    // image count and then returns to the end; otherwise the record would be cut short.
    uint32_t end = out.length();
    out.setLength(6);
    out.writeU16(images);
    out.setLength(end);
    t.header[2] = static_cast<uint8_t>(patternBits(w, 18, 2) << 1 | patternBits(w, 20, 2) << 3);
    t.header[3] = static_cast<uint8_t>(patternBits(w, 24, 2) | colour << 4 | seeded << 6 | single << 2);
    t.imageInputs = nullptr;
}

} // namespace vireo
