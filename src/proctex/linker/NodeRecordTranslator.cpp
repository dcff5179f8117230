// Node record translation: the encoders, the per-opcode layouts and the embedded data chunks.
#include "proctex/linker/NodeRecordTranslator.h"

#include "proctex/linker/ParamProgramCompiler.h"
#include "proctex/linker/PatternTreeTranslator.h"

namespace vireo {

namespace {

// The largest log2 pixel count of a stored bitmap: the runtime's images hold at most 2^24 pixels (their
// tiled coordinate words keep log2 width + log2 height in 24 bits).
constexpr uint32_t kLinkMaxBitmapLog2Pixels = 24;
// The common fields take at most 12 bytes: a 4-byte reference to the second chunk and four 16-bit
// words.
constexpr uint32_t kRecordSlack = 32; // room beyond a layout's own size for the optional common fields

// Extracts a field of count bits starting at bit first: bits(0xC00000, 22, 2) is 3. The count has
// to stay below 32, since a full-width shift is undefined.
uint32_t bits(uint32_t word, uint32_t first, uint32_t count) {
    return (word >> first) & ((1u << count) - 1u);
}

// The node word's wrap bits (bit 18 horizontal, bit 19 vertical) where the runtime reads every node's
// wrapping: record byte 2 bit 5 (horizontal) and bit 7 (vertical), which no layout uses otherwise.
constexpr uint8_t kRecordWrapX = 0x20;
constexpr uint8_t kRecordWrapY = 0x80;

uint8_t nodeWrapBits(uint32_t word) {
    return static_cast<uint8_t>((bits(word, 18, 1) != 0 ? kRecordWrapX : 0u) |
                                (bits(word, 19, 1) != 0 ? kRecordWrapY : 0u));
}

} // namespace

// Fails at once on an abandoned link, so later reads do not touch the document. It does not move
// the position; the caller does that after reading.
bool NodeDataCursor::need(uint64_t bytes, const char* what) {
    if (m_environment->abandoned) {
        return false;
    }
    if (!has(bytes)) {
        m_environment->abandon(kLinkMessageBadNodeData, what);
        return false;
    }
    return true;
}

// A failed read gives 0 and leaves the position alone, which lets encoders carry on without a test
// after each read. The abandoned flag tells a real zero from a failure.
uint32_t NodeDataCursor::u32() {
    if (!need(4, "node data runs past the package document")) {
        return 0;
    }
    uint32_t v = linkReadU32(here());
    m_position += 4;
    return v;
}

uint16_t NodeDataCursor::u16() {
    if (!need(2, "node data runs past the package document")) {
        return 0;
    }
    uint16_t v = linkReadU16(here());
    m_position += 2;
    return v;
}

uint32_t NodeTranslation::nodeCount() const {
    return static_cast<uint32_t>(graph->interface.variants[0].nodes.size());
}

// ---- encoders ----

void NodeParamEncoder::writeNodeInput() {
    // The stored index is local to the graph. It is checked and then shifted by the graph's base
    // into the builder's table; on failure neither a field nor a dependency is added.
    uint32_t index = m_cursor.u32();
    if (m_cursor.failed()) {
        return;
    }
    if (index >= m_translation.nodeCount()) {
        m_translation.environment().abandon(kLinkMessageBadNodeData,
                                            "node input names a node outside its graph");
        return;
    }
    uint32_t global = m_translation.base + index;
    // Written as a relocation because the final index is known only after merging and compaction.
    writer().writeReference32(kRelocNodeIndex, global, 0);
    // This list drives the reachability walk, the link count and the detection of shared nodes, so
    // each node reference written to a record has to be entered here too.
    m_translation.record().dependencies.push_back(global);
}

// Applies the id renaming first, then enters this node as a user. An id without an entry still
// gets its relocation, which later resolves from slot 0.
void NodeParamEncoder::writeInputRef() {
    uint32_t id = m_translation.graph->interface.renamedInput(m_cursor.u32());
    auto input = m_translation.builder->inputs().find(id);
    if (input != m_translation.builder->inputs().end()) {
        input->second.users.push_back(m_translation.nodeIndex());
    }
    // The slot is patched as a 16-bit value in the low half of a 32-bit field. With swapped byte
    // order that half comes second, so the zero half is written first and the relocation placed
    // after it.
    if (writer().swap()) {
        writer().writeU16(0);
        writer().writeReference16(kRelocParamSlot, id, 0);
    } else {
        writer().writeReference32(kRelocParamSlot, id, 0);
    }
}

// Compiles a program into a chunk of its own, preceded by any pending prologue. The chunk is
// returned even when the link has been abandoned, so the caller has something to reference.
ImageChunk* NodeParamEncoder::compileProgramChunk(const ParamProgram& program) {
    LinkOutputBuilder& builder = *m_translation.builder;
    ImageChunk& chunk = builder.pool().newChunk();
    ChunkWriter writer;
    writer.open(chunk, builder.arena());
    ParamProgramCompiler compiler(m_translation);
    if (hasPrologue()) {
        // A prologue program takes precedence over a constant. If neither was stored, the constant
        // 0 is emitted.
        if (m_translation.hasPrologueProgram) {
            ParamProgram prologue(builder.environment());
            if (prologue.parse(*m_translation.document, m_translation.prologueProgram)) {
                compiler.compile(writer, prologue, true);
            }
        } else {
            compiler.emitPrologueConstant(writer,
                                          m_translation.hasPrologueValue ? m_translation.prologueValue : 0);
        }
        // The prologue goes to the first program compiled after it was read. Clearing the four
        // fields keeps later programs of the same node from repeating it.
        m_translation.hasPrologueValue = false;
        m_translation.hasPrologueProgram = false;
        m_translation.prologueValue = 0;
        m_translation.prologueFlag = false;
    }
    if (!builder.environment().abandoned) {
        compiler.compile(writer, program, false);
    }
    writer.close();
    return &chunk;
}

// A program that does not parse leaves a zero word in place of the reference, so the field keeps
// its four bytes.
void NodeParamEncoder::writeProgramRef(uint32_t offset) {
    ParamProgram program(m_translation.environment());
    if (!program.parse(*m_translation.document, offset)) {
        writer().writeU32(0);
        return;
    }
    writer().writeChunkReference(compileProgramChunk(program));
}

void NodeParamEncoder::writeProgramRefAt() {
    writeProgramRef(m_cursor.u32());
}

// Wraps a plain number in a program chunk, for fields where the record must hold a program
// reference.
void NodeParamEncoder::writeConstantProgram(uint32_t floatBits) {
    ParamProgram program(m_translation.environment());
    program.makeConstant(floatBits);
    writer().writeChunkReference(compileProgramChunk(program));
}

// Returns the mode that was really written, which the layouts pack into their flag bytes: 1 for
// floats in place, 2 for a program reference, 0 for nothing. Mode 3 has no meaning here and gives
// 0. The mask lets callers pass a shifted options word with other bits above the mode.
uint32_t NodeParamEncoder::writeFloatParam(uint32_t mode, uint32_t floats) {
    switch (mode & 3u) {
    case 1:
        copyFloats(floats);
        return 1;
    case 2:
        writeProgramRefAt();
        return 2;
    default:
        return 0;
    }
}

uint32_t NodeParamEncoder::writeFloatOrInputParam(uint32_t mode) {
    if ((mode & 3u) == 3) {
        writeNodeInput();
        return 3;
    }
    return writeFloatParam(mode);
}

// Bit 0 of the node word is the colour form: mode 1 then stores four floats where the grey form
// stores one. Mode 3 packs a colour into four bytes, which the grey form does not have, so it
// writes nothing and returns 0.
uint32_t NodeParamEncoder::writeColorParam(uint32_t mode) {
    bool colour = (m_translation.record().nodeWord & 1u) != 0;
    switch (mode & 3u) {
    case 1:
        copyFloats(colour ? 4 : 1);
        return 1;
    case 2:
        writeProgramRefAt();
        return 2;
    case 3:
        if (colour) {
            copyBytes4();
            return 3;
        }
        return 0;
    default:
        return 0;
    }
}

// Mode 3 means a node input here and hides the four-byte colour form of writeColorParam.
uint32_t NodeParamEncoder::writeColorOrInputParam(uint32_t mode) {
    if ((mode & 3u) == 3) {
        writeNodeInput();
        return 3;
    }
    return writeColorParam(mode);
}

// With a prologue the parameter has to be a program, so a stored number is wrapped and a missing
// one is replaced by the default. The result is then 2 in all cases, whatever the stored mode.
uint32_t NodeParamEncoder::writeSeededFloatParam(bool prologue, uint32_t mode, uint32_t defaultBits) {
    if (!prologue) {
        return writeFloatParam(mode);
    }
    switch (mode & 3u) {
    case 1:
        writeConstantProgram(m_cursor.u32());
        break;
    case 2:
        writeProgramRefAt();
        break;
    default:
        writeConstantProgram(defaultBits);
        break;
    }
    return 2;
}

// Reads the optional fields in their stored order, which must not change: prologue, second
// program, four 16-bit words. The prologue adds nothing to the record; it waits for the next
// compileProgramChunk call.
void NodeParamEncoder::writeCommonParams() {
    uint32_t word = m_translation.record().nodeWord;
    uint32_t prologueMode = bits(word, 22, 2);
    if (prologueMode == 1) {
        m_translation.prologueValue = m_cursor.u32();
        m_translation.hasPrologueValue = true;
    } else if (prologueMode == 2) {
        m_translation.prologueProgram = m_cursor.u32();
        m_translation.hasPrologueProgram = true;
    }
    if ((word & kNodeWordHasSecondChunk) != 0) {
        ParamProgram program(m_translation.environment());
        if (!program.parse(*m_translation.document, m_cursor.u32())) {
            writer().writeU32(0);
        } else {
            // This is the first program compiled after the prologue was read, so it is the one
            // that receives it. The chunk is also kept in the node record.
            ImageChunk* chunk = compileProgramChunk(program);
            m_translation.record().secondChunk = chunk;
            writer().writeChunkReference(chunk);
        }
    }
    if (bits(word, 17, 1) != 0) {
        copyU16s(4);
    }
}

// The extra pair of floats has its mode in bits 26-27 of the node word.
void NodeParamEncoder::writeCommonParamsAndTransform() {
    writeCommonParams();
    writeFloat2Param(bits(m_translation.record().nodeWord, 26, 2));
}

// Goes word by word so that the writer can apply the target's byte order; a block copy would keep
// the stored order.
void NodeParamEncoder::copyU16s(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        writer().writeU16(m_cursor.u16());
    }
}

void NodeParamEncoder::copyFloats(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        writer().writeU32(m_cursor.u32());
    }
}

// Copies four independent bytes, to which no byte order applies. On failure a zero word keeps the
// record's length.
void NodeParamEncoder::copyBytes4() {
    if (!m_cursor.need(4, "node data runs past the package document")) {
        writer().writeU32(0);
        return;
    }
    writer().writeBytes(m_cursor.here(), 4);
    m_cursor.skip(4);
}

namespace {

// ---- embedded data ----

class NodeBody {
public:
    // Takes a copy of the node word, which the builder has already clamped to the size limit.
    NodeBody(NodeTranslation& translation, NodeParamEncoder& encoder)
        : t(translation), e(encoder), w(translation.record().nodeWord) {}

    void write();

private:
    uint32_t f(uint32_t first, uint32_t count) const { return bits(w, first, count); }
    bool colour() const { return (w & 1u) != 0; }
    ChunkWriter& out() { return *t.writer; }
    uint32_t word() { return e.cursor().u32(); }
    // The caller has to close the writer, and in this class does so before the chunk is pointed at
    // document bytes or referenced.
    ImageChunk& openChunk(ChunkWriter& writer) {
        ImageChunk& chunk = t.builder->pool().newChunk();
        writer.open(chunk, t.builder->arena());
        return chunk;
    }
    // Callers pass the size of their own fields; the slack for the common fields is added here.
    void reserve(uint32_t bytes) { out().reserve(bytes + kRecordSlack); }
    const uint8_t* documentBytes(uint32_t offset, uint64_t bytes, const char* what);

    void writeTable(uint32_t count, uint32_t mode);
    void writeKeyList();
    void writeImageSource();
    void writeBitmap(uint32_t offset, uint32_t source);
    void writeBlobs(uint32_t offset, bool second);

    void writeMapNode();
    void writeCurveNode();
    void writeFilterNode();
    void writeGradientNode();
    void writeBlendNode();
    void writeKeyedNode();
    void writeColorNode();
    void writeTransformNode();
    void writeWarpNode();
    void writeTwoFloatNode(bool twoInputs);
    void writeOneFloatNode(bool shiftedFlags);
    void writeDirectionalNode();
    void writeSeedNode();
    void writeThreeFloatNode();
    void writeLevelsNode();
    void writeImageNode();
    void writeProgramNode();
    void writePlainNode();

    NodeTranslation& t;
    NodeParamEncoder& e;
    uint32_t w;
    // Bound through t, so t has to stay declared above it. The layouts in this class use bits 0-4
    // of this byte; the wrap bits and the mark from patchRecordFlags go into bits 5-7.
    uint8_t& a = t.header[2];
    uint8_t& b = t.header[3];
};

// Checks the range first and charges it to the document's read allowance second, so a range
// outside the document uses none of it. A null result means the link is abandoned, and callers
// then write a zero reference.
const uint8_t* NodeBody::documentBytes(uint32_t offset, uint64_t bytes, const char* what) {
    if (t.environment().abandoned) {
        return nullptr;
    }
    if (!t.document->contains(offset, bytes)) {
        t.environment().abandon(kLinkMessageBadNodeData, what);
        return nullptr;
    }
    if (!t.document->takeEmbeddedRead(bytes)) {
        t.environment().abandon(kLinkMessageBadNodeData,
                                "embedded node data reads more than its package holds");
        return nullptr;
    }
    return t.document->data() + offset;
}

void NodeBody::writeTable(uint32_t count, uint32_t mode) {
    uint32_t offset = word();
    // An entry takes 8 bytes in colour and 6 in grey, less 2 in modes 0 and 3, which lack a
    // trailing or middle word: grey in mode 0 takes 4, colour in mode 2 takes 8.
    uint32_t entrySize = (colour() ? 8u : 6u) - ((mode == 0 || mode == 3) ? 2u : 0u);
    uint64_t bytes = uint64_t{count} * entrySize;
    const uint8_t* stored = documentBytes(offset, bytes, "node table runs past the package document");
    if (stored == nullptr) {
        out().writeU32(0);
        return;
    }
    ChunkWriter writer;
    ImageChunk& chunk = openChunk(writer);
    // In the stored byte order the chunk can point straight at the document, which the builder
    // keeps alive until the image is out. Otherwise the entries are rewritten below.
    if (!writer.swap()) {
        writer.close();
        chunk.setExternal(stored, static_cast<uint32_t>(bytes));
    } else {
        writer.reserve(bytes);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = stored + uint64_t{i} * entrySize;
            // Grey entries consist of 16-bit words throughout, two or three of them, and each one
            // is swapped.
            if (!colour()) {
                for (uint32_t k = 0; k < entrySize / 2; ++k) {
                    writer.writeU16(linkReadU16(entry + 2 * k));
                }
            } else {
                writer.writeU16(linkReadU16(entry));
                // A colour entry is a 16-bit word, a run of single bytes and, except in mode 0, a
                // closing 16-bit word. In mode 3 the run is 2 bytes, giving 2 + 2 + 2 = 6; in mode
                // 2 it is 4, giving 8.
                uint32_t middle = (mode == 3) ? 2 : 4;
                writer.writeBytes(entry + 2, middle);
                if (mode != 0) {
                    writer.writeU16(linkReadU16(entry + 2 + middle));
                }
            }
        }
        writer.close();
    }
    out().writeChunkReference(&chunk);
}

// Converts a list of tagged items that ends with an item of kind 0. The first pass checks the
// bounds and adds up the output, so the second can write into reserved space without testing
// again; both have to agree on the sizes of each kind.
void NodeBody::writeKeyList() {
    uint32_t offset = word();
    if (t.environment().abandoned) {
        return;
    }
    // First pass: find the end item inside the document and size the output.
    const PackageDocument& document = *t.document;
    // Kept in 64 bits because a count has 29 bits: 8 + 8 times the largest one no longer fits in
    // 32.
    uint64_t p = offset;
    uint64_t size = 0;
    for (;;) {
        if (!document.contains(p, 4)) {
            t.environment().abandon(kLinkMessageBadNodeData,
                                    "key list has no end item inside the package document");
            out().writeU32(0);
            return;
        }
        uint32_t item = linkReadU32(document.data() + p);
        // The low three bits hold the kind and the rest is mostly a count. Kinds 3 and 5 keep
        // small fields there instead.
        uint32_t kind = item & 7u;
        uint64_t count = item >> 3;
        p += 4;
        uint64_t stored = 0;
        uint64_t written = 0;
        switch (kind) {
        case 0:
            written = 8;
            break;
        case 1:
        case 2:
            stored = 4 * count;
            // A kind and a count word, then two floats per entry: a count of 3 reads 12 bytes and
            // writes 32.
            written = 8 + 8 * count;
            break;
        case 3:
            written = 4;
            break;
        case 4:
            stored = 8 * count;
            written = 8 + 8 * count;
            break;
        case 5:
            stored = 12;
            written = 16;
            break;
        // Kinds 6 and 7 use up their item word and produce no output, in this pass and in the
        // next.
        default:
            break;
        }
        if (!document.contains(p, stored)) {
            t.environment().abandon(kLinkMessageBadNodeData, "key list item runs past the package document");
            out().writeU32(0);
            return;
        }
        p += stored;
        size += written;
        if (kind == 0) {
            break;
        }
    }
    if (size > kChunkMaxBytes) {
        t.environment().abandon(kLinkMessageBadNodeData, "key list is too long");
        out().writeU32(0);
        return;
    }
    // Charged once for the whole list, end item included, after its length has been established.
    if (!document.takeEmbeddedRead(p - offset)) {
        t.environment().abandon(kLinkMessageBadNodeData,
                                "embedded node data reads more than its package holds");
        out().writeU32(0);
        return;
    }
    ChunkWriter writer;
    ImageChunk& chunk = openChunk(writer);
    writer.reserve(size);
    p = offset;
    for (;;) {
        uint32_t item = linkReadU32(document.data() + p);
        uint32_t kind = item & 7u;
        uint32_t count = item >> 3;
        p += 4;
        const uint8_t* data = document.data() + p;
        // The end item is written as eight zero bytes, the size counted for it above.
        if (kind == 0) {
            writer.writeU32(0);
            writer.writeU32(0);
            break;
        }
        switch (kind) {
        case 1:
        case 2:
            writer.writeU8(static_cast<uint8_t>(kind));
            writer.writeU8(0);
            writer.writeU8(0);
            writer.writeU8(0);
            writer.writeU32(count);
            // Each entry holds two 16-bit values, hence twice the count. They are widened to
            // floats and scaled.
            for (uint64_t k = 0; k < 2ull * count; ++k) {
                writer.writeFloat(static_cast<float>(linkReadU16(data + 2 * k)) * kKeyListValueScale);
            }
            p += 4ull * count;
            break;
        case 3:
            // The three bytes come out of the item word, from bits 3, 11 and 19 on; the cast cuts
            // each to 8 bits. No further data follows this item.
            for (uint32_t v : {3u, item >> 3, item >> 11, item >> 19}) {
                writer.writeU8(static_cast<uint8_t>(v));
            }
            break;
        case 4:
            writer.writeU8(4);
            writer.writeU8(0);
            writer.writeU8(0);
            writer.writeU8(0);
            writer.writeU32(count);
            // Swapped field by field like a colour table entry: a 16-bit word, four single bytes
            // and another 16-bit word.
            for (uint64_t k = 0; k < count; ++k) {
                const uint8_t* entry = data + 8 * k;
                writer.writeU16(linkReadU16(entry));
                writer.writeBytes(entry + 2, 4);
                writer.writeU16(linkReadU16(entry + 6));
            }
            p += 8ull * count;
            break;
        case 5:
            // Bits 6-13 become the second byte and bits 3-5 the third: an item word of 5 + (2 <<
            // 3) + (9 << 6) gives 5, 9, 2, 0. Three 32-bit words follow.
            for (uint32_t v : {5u, item >> 6, (item >> 3) & 7u, 0u}) {
                writer.writeU8(static_cast<uint8_t>(v));
            }
            for (int k = 0; k < 3; ++k) {
                writer.writeU32(linkReadU32(data + 4 * k));
            }
            p += 12;
            break;
        default:
            break;
        }
    }
    writer.close();
    out().writeChunkReference(&chunk);
}

// Each stored blob is a 32-bit length followed by its bytes. The chunk puts the lengths first and
// the bytes after them, so two blobs become length, length, bytes, bytes. The contents are copied
// unchanged.
void NodeBody::writeBlobs(uint32_t offset, bool second) {
    uint32_t secondOffset = second ? word() : 0;
    const uint8_t* first = documentBytes(offset, 4, "data blob lies outside the package document");
    if (first == nullptr) {
        out().writeU32(0);
        return;
    }
    uint32_t firstLength = linkReadU32(first);
    const uint8_t* firstBytes = documentBytes(offset + 4ull > 0xFFFFFFFFull ? 0 : offset + 4, firstLength,
                                              "data blob length runs past the package document");
    const uint8_t* secondBytes = nullptr;
    uint32_t secondLength = 0;
    if (second && firstBytes != nullptr) {
        const uint8_t* head = documentBytes(secondOffset, 4, "data blob lies outside the package document");
        if (head != nullptr) {
            secondLength = linkReadU32(head);
            secondBytes = documentBytes(secondOffset + 4u, secondLength,
                                        "data blob length runs past the package document");
        }
    }
    // Both blobs have to be readable; if one fails, the record gets a zero reference instead of a
    // chunk with half the data.
    if (firstBytes == nullptr || (second && secondBytes == nullptr)) {
        out().writeU32(0);
        return;
    }
    // Added in 64 bits so that two large lengths cannot wrap. The 8 allows for two length words
    // even when just one is written.
    uint64_t total = 8ull + firstLength + secondLength;
    if (total > kChunkMaxBytes) {
        t.environment().abandon(kLinkMessageBadNodeData, "data blobs are too long");
        out().writeU32(0);
        return;
    }
    ChunkWriter writer;
    ImageChunk& chunk = openChunk(writer);
    writer.reserve(total);
    writer.writeU32(firstLength);
    if (second) {
        writer.writeU32(secondLength);
    }
    writer.writeBytes(firstBytes, firstLength);
    if (second) {
        writer.writeBytes(secondBytes, secondLength);
    }
    writer.close();
    out().writeChunkReference(&chunk);
}

void NodeBody::writeBitmap(uint32_t offset, uint32_t source) {
    // Stored bytes per pixel for each source format: 1, 3 and 4 for 8-bit channels, 2, 6 and 8 for
    // 16-bit ones. Formats 0 and 4 have no pixels, and writeImageSource does not send them here.
    static constexpr uint32_t kSourceBytes[8] = {0, 1, 3, 4, 0, 2, 6, 8};
    // The two log2 sizes add up to the log2 of the pixel count: 11 and 11 give 22, or 4194304
    // pixels, while 13 and 12 give 25 and are refused.
    uint32_t exponent = f(8, 4) + f(12, 4);
    if (exponent > kLinkMaxBitmapLog2Pixels) {
        // Refused before anything is read or reserved: the runtime holds no image this large.
        t.environment().abandon(kLinkMessageBadNodeData, "bitmap is larger than the runtime's images");
        out().writeU32(0);
        return;
    }
    uint64_t pixels = 1ull << exponent;
    // Uses the same numbering as the source formats: 1 is 8-bit grey, 3 is four 8-bit channels, 5
    // is 16-bit grey and 7 is four 16-bit channels.
    uint32_t target = (colour() ? 3u : 1u) + (f(20, 2) != 0 ? 4u : 0u);
    uint64_t storedBytes = pixels * kSourceBytes[source];
    bool plain = target == 1 || (target == 3 && source == 3);
    bool swapped = out().swap();
    // Single bytes have no byte order, so the 8-bit forms can stay in the document on either kind
    // of platform. The 16-bit forms can do so only when no swap is needed.
    bool inPlace = plain || (!swapped && ((target == 5 && source == 5) || (target == 7 && source == 7)));
    uint64_t readBytes = target == 1 ? pixels : storedBytes;
    const uint8_t* stored = documentBytes(offset, readBytes, "bitmap runs past the package document");
    if (stored == nullptr) {
        out().writeU32(0);
        return;
    }
    ChunkWriter writer;
    ImageChunk& chunk = openChunk(writer);
    if (inPlace) {
        writer.close();
        chunk.setExternal(stored, static_cast<uint32_t>(readBytes));
        out().writeChunkReference(&chunk);
        return;
    }
    uint32_t targetBytes = target == 3 ? 4 : (target == 5 ? 2 : 8);
    bool known = (target == 3 && (source == 1 || source == 2)) ||
                 (target == 5 && (source == 1 || source == 5)) || (target == 7 && source != 4);
    // A pair of formats with no conversion gets a reference to an empty chunk, and the link goes
    // on.
    if (!known) {
        writer.close();
        out().writeChunkReference(&chunk);
        return;
    }
    writer.reserve(pixels * targetBytes);
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes
    // 32896; a plain shift would not reach full scale.
    auto doubled = [](uint8_t v) { return static_cast<uint16_t>(v * 257u); };
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint8_t* px = stored + i * kSourceBytes[source];
        if (target == 3) {
            // A grey source repeats its one byte in all three channels. The fourth channel is set
            // to 255, as neither source handled here has one.
            uint8_t rgb[3] = {px[0], source == 1 ? px[0] : px[1], source == 1 ? px[0] : px[2]};
            writer.writeBytes(rgb, 3);
            writer.writeU8(255);
        } else if (target == 5) {
            writer.writeU16(source == 1 ? doubled(px[0]) : linkReadU16(px));
        } else {
            // The last channel starts at full scale and keeps that value for sources without a
            // fourth channel; the others overwrite it.
            uint16_t c[4] = {0, 0, 0, 0xFFFF};
            switch (source) {
            case 1:
                c[0] = c[1] = c[2] = doubled(px[0]);
                break;
            case 2:
            case 3:
                // Format 2 has three channels and format 3 has four, hence the plus one.
                for (uint32_t k = 0; k < source + 1; ++k) {
                    c[k] = doubled(px[k]);
                }
                break;
            case 5:
                c[0] = c[1] = c[2] = linkReadU16(px);
                break;
            default:
                for (uint32_t k = 0; k < (source == 6 ? 3u : 4u); ++k) {
                    c[k] = linkReadU16(px + 2 * k);
                }
                break;
            }
            for (uint16_t v : c) {
                writer.writeU16(v);
            }
        }
    }
    writer.close();
    out().writeChunkReference(&chunk);
}

// The source field selects where the pixels come from: 0 a graph input, 8 one blob, 9 two blobs,
// 1-3 and 5-7 a stored bitmap. Other values, or a zero offset, give a zero reference. The offset
// word is read in those cases too, so the cursor stays in step with the fields that follow.
void NodeBody::writeImageSource() {
    uint32_t s = f(24, 6);
    if (s == 0) {
        e.writeInputRef();
        a |= 8;
    } else {
        uint32_t offset = word();
        if (offset == 0 || s == 4 || s >= 10) {
            out().writeU32(0);
        } else if (s == 8 || s == 9) {
            writeBlobs(offset, s == 9);
        } else {
            writeBitmap(offset, s);
        }
    }
    // A single blob sets bit 0; for other sources the colour bit of the node word goes into bit 1.
    if (s == 8) {
        a |= 1;
    } else {
        a |= static_cast<uint8_t>((w & 1u) << 1);
    }
    if (s == 8 || s == 9) {
        b |= 4;
    }
}

// ---- layouts by opcode ----

// The runtime's kind of each stored opcode 0..37 (a node type's grey form is even, its colour form odd).
constexpr uint8_t kRuntimeKindOfOpcode[38] = {
    36, 37, // gradient map
    0,  1,  // blend
    2,  3,  // transform
    4,      // grayscale (grey output of a colour input)
    7,      // channel merge (colour)
    8,  9,  // pattern
    10, 11, // shape draw
    12, 13, // uniform colour
    14, 15, // warp
    16, 17, // slope lighting
    18, 19, // angle warp
    20, 21, // blur
    22, 23, // directional blur
    24, 25, // directional warp
    26, 27, // sharpen
    12,     // no layout of its own: a uniform colour
    29,     // HSL (colour)
    30, 31, // levels
    32, 33, // image import
    12, 13, // no layout of their own
    12,     // no layout of its own
    35,     // normal map (colour)
};

// Both entry counts are read together, ahead of the first table's offset, while the offset of the
// second table comes after the common fields.
void NodeBody::writeMapNode() {
    reserve(28);
    uint32_t mode = f(24, 2);
    a = static_cast<uint8_t>(f(18, 2) | f(20, 2) << 2 | f(16, 1) << 4);
    // Mode 2 with the four 16-bit words present gives 2 << 5 | 1 << 7, which is 0xC0.
    b = static_cast<uint8_t>(mode << 5 | f(17, 1) << 7);
    e.writeNodeInput();
    uint16_t d = e.cursor().u16();
    uint16_t second = e.cursor().u16();
    out().writeU16(d);
    out().writeU16(second);
    writeTable(d, mode);
    e.writeCommonParams();
    // The second table exists just for colour in mode 2. It is read in the mode 3 form, with
    // 6-byte entries.
    if (mode == 2 && colour()) {
        writeTable(second, 3);
    }
}

// An options word precedes two node inputs. Its bits 4-5 are the mode of the float or node
// parameter, and bits 6-7 select what follows that parameter.
void NodeBody::writeCurveNode() {
    reserve(24);
    uint32_t x = word();
    e.writeNodeInput();
    e.writeNodeInput();
    e.writeCommonParams();
    uint32_t result = e.writeFloatOrInputParam(x >> 4);
    switch (bits(x, 6, 2)) {
    case 1:
        e.copyU16s(4);
        break;
    case 2:
        writeKeyList();
        break;
    case 3:
        e.writeInputRef();
        break;
    default:
        break;
    }
    a = static_cast<uint8_t>(f(17, 1) | f(20, 2) << 2 | f(16, 1) << 4);
    // The 4-bit value is capped at 7 to fit its three bits; 9 would otherwise spill into bit 5,
    // which holds another option.
    b = static_cast<uint8_t>(bits(x, 6, 2) | std::min(bits(x, 0, 4), 7u) << 2 | bits(x, 8, 1) << 5 |
                             result << 6);
}

// Most choices sit in an options word, whose fields are repacked here as single bytes, so their
// order does not depend on the platform.
void NodeBody::writeFilterNode() {
    reserve(64);
    uint32_t x = word();
    uint8_t packed[4] = {static_cast<uint8_t>(bits(x, 25, 3) << 5 | bits(x, 0, 5)),
                         static_cast<uint8_t>(f(18, 2)), static_cast<uint8_t>(bits(x, 17, 8)),
                         static_cast<uint8_t>(bits(x, 9, 8))};
    out().writeBytes(packed, 4);
    e.writeNodeInput();
    e.writeCommonParams();
    // This one value of the 5-bit field brings an additional program, stored right after the
    // common fields.
    if (bits(x, 0, 5) == 30) {
        e.writeProgramRefAt();
    }
    // Values 1 and 2 are ordinary modes of a four-float parameter; 3 means two floats in place.
    uint32_t av = bits(x, 6, 3);
    if (av == 1 || av == 2) {
        e.writeFloat4Param(av);
    } else if (av == 3) {
        e.copyFloats(2);
    }
    uint32_t cv = bits(x, 25, 3);
    // Values 1 and 2 are ordinary modes of a two-float parameter, and 4 and up mean two 16-bit
    // words. Zero and 3 add nothing.
    if (cv == 1 || cv == 2) {
        e.writeFloat2Param(cv);
    } else if (cv >= 4) {
        e.copyU16s(2);
    }
    // The encoder looks at the low two bits of this 3-bit field, while flag byte b stores all
    // three.
    e.writeColorParam(bits(x, 28, 3));
    a = static_cast<uint8_t>(f(17, 1) | f(24, 2) << 1 | f(20, 2) << 3);
    b = static_cast<uint8_t>(f(16, 1) | bits(x, 5, 1) << 1 | bits(x, 6, 3) << 2 | bits(x, 28, 3) << 5);
}

void NodeBody::writeGradientNode() {
    reserve(32);
    e.writeNodeInput();
    e.writeCommonParams();
    uint32_t r4 = e.writeFloat4Param(f(24, 2));
    uint32_t rc = e.writeColorParam(f(26, 2));
    a = static_cast<uint8_t>(f(28, 1) | f(17, 1) << 1 | f(20, 2) << 2 | f(16, 1) << 4);
    b = static_cast<uint8_t>(r4 << 6 | rc << 4);
}

// Four single bytes come before the two node inputs, and flag byte b carries no options.
void NodeBody::writeBlendNode() {
    reserve(24);
    e.copyBytes4();
    e.writeNodeInput();
    e.writeNodeInput();
    e.writeCommonParams();
    a = static_cast<uint8_t>(f(17, 1) << 1 | f(20, 2) << 2 | f(16, 1) << 4);
    b = 0;
}

// Bit 24 decides between a key list taken from a graph input and one embedded in the document. The
// choice is repeated as 0x10 in flag byte b, because both leave a single 32-bit field in the
// record.
void NodeBody::writeKeyedNode() {
    reserve(32);
    bool input = f(24, 1) != 0;
    if (input) {
        e.writeInputRef();
    } else {
        writeKeyList();
    }
    e.writeCommonParams();
    uint32_t result = e.writeColorOrInputParam(f(25, 2));
    a = static_cast<uint8_t>(f(18, 2) << 1 | f(20, 2) << 3);
    b = static_cast<uint8_t>(f(16, 1) << 3 | f(17, 1) << 7 | (input ? 0x10 : 0) | result << 5);
}

void NodeBody::writeColorNode() {
    reserve(28);
    e.writeCommonParams();
    uint32_t result = e.writeColorParam(f(24, 2));
    // The colour's mode goes into flag byte B's bits 0-1, where the runtime's uniform colour node reads it:
    // flag byte A's low nibble is the node's output format there.
    a = static_cast<uint8_t>(f(17, 1) << 2 | f(20, 2) << 3);
    b = static_cast<uint8_t>(f(16, 1) << 7 | result);
}

// Two node inputs and the transform, then four optional 16-bit words announced by bit 28 and a
// float parameter. The returned float mode goes into the low two bits of flag byte b.
void NodeBody::writeTransformNode() {
    reserve(36);
    e.writeNodeInput();
    e.writeNodeInput();
    e.writeCommonParamsAndTransform();
    if (f(28, 1) != 0) {
        e.copyU16s(4);
    }
    uint32_t result = e.writeFloatParam(f(29, 2));
    a = static_cast<uint8_t>(f(24, 2) | f(20, 2) << 2 | f(16, 1) << 4);
    b = static_cast<uint8_t>(f(18, 2) << 2 | f(26, 2) << 4 | f(28, 1) << 6 | f(17, 1) << 7 | result);
}

void NodeBody::writeWarpNode() {
    reserve(76);
    uint32_t x = word();
    // Gathers the four parameter modes in one byte in reverse order, the first in the top bits: an
    // options word of 0x0A has modes 1, 1, 0, 0 and gives 0x50.
    uint8_t packed[4] = {
        static_cast<uint8_t>(bits(x, 1, 2) << 6 | bits(x, 3, 2) << 4 | bits(x, 5, 2) << 2 | bits(x, 7, 2)), 0,
        0, 0};
    out().writeBytes(packed, 4);
    e.writeNodeInput();
    e.writeNodeInput();
    e.writeCommonParamsAndTransform();
    if ((x & 1u) != 0) {
        e.copyU16s(4);
    }
    // The four parameters are read in the order of their modes in the options word, two floats and
    // then two colours.
    e.writeFloatParam(x >> 1);
    e.writeFloatParam(x >> 3);
    e.writeColorParam(x >> 5);
    e.writeColorParam(x >> 7);
    a = static_cast<uint8_t>(f(24, 2) | f(20, 2) << 2 | f(16, 1) << 4);
    b = static_cast<uint8_t>(f(18, 2) << 2 | f(26, 2) << 4 | (x & 1u) << 6 | f(17, 1) << 7);
}

// Shared by opcodes 18 and 19 with two node inputs and by 22 and 23 with one. The fields follow
// the same order in both; what differs is where the modes land in flag byte b.
void NodeBody::writeTwoFloatNode(bool twoInputs) {
    reserve(twoInputs ? 36 : 32);
    uint32_t x = word();
    e.writeNodeInput();
    if (twoInputs) {
        e.writeNodeInput();
    }
    e.writeCommonParamsAndTransform();
    uint32_t first = e.writeFloatParam(x);
    uint32_t second = e.writeFloatParam(x >> 2);
    a = static_cast<uint8_t>(f(26, 2) | f(17, 1) << 2 | f(24, 2) << 3);
    if (twoInputs) {
        b = static_cast<uint8_t>(f(16, 1) | first << 3 | second << 1 | f(20, 2) << 5 | f(19, 1) << 7);
    } else {
        b = static_cast<uint8_t>(f(16, 1) | f(19, 1) << 1 | first << 4 | second << 2 | f(20, 2) << 6);
    }
}

// Serves opcodes 20 and 21 as well as 26 and 27. The record fields are the same, and the parameter
// selects between two arrangements of the flag bits.
void NodeBody::writeOneFloatNode(bool shiftedFlags) {
    reserve(28);
    e.writeNodeInput();
    e.writeCommonParamsAndTransform();
    uint32_t result = e.writeFloatParam(f(28, 2));
    if (!shiftedFlags) {
        a = static_cast<uint8_t>(f(26, 2) | f(17, 1) << 2 | f(24, 2) << 3);
        b = static_cast<uint8_t>(f(20, 2) | f(16, 1) << 2 | result << 3 | f(18, 2) << 6);
    } else {
        a = static_cast<uint8_t>(f(24, 2) | f(20, 2) << 2 | f(16, 1) << 4);
        b = static_cast<uint8_t>(result << 1 | f(18, 2) << 3 | f(26, 2) << 5 | f(17, 1) << 7);
    }
}

void NodeBody::writeDirectionalNode() {
    reserve(40);
    uint32_t x = word();
    e.writeNodeInput();
    e.writeNodeInput();
    e.writeCommonParamsAndTransform();
    if ((x & 1u) != 0) {
        e.copyU16s(4);
    }
    uint32_t second = 0;
    if (bits(x, 1, 2) != 0) {
        second = e.writeFloatParam(x >> 1);
    } else {
        // A missing second parameter is written as a constant, so the record still holds a value
        // for it. Flag byte b then needs a single bit, which is set when a program stands there.
        out().writeFloat(kNodeDefaultSecondParameter);
    }
    uint32_t third = e.writeFloatParam(x >> 3);
    a = static_cast<uint8_t>(f(24, 2) | f(20, 2) << 2 | f(16, 1) << 4);
    b = static_cast<uint8_t>(third | (second == 2 ? 4 : 0) | f(19, 1) << 3 | f(26, 2) << 4 | (x & 1u) << 6 |
                             f(17, 1) << 7);
}

// The three modes are read from the lowest bits up but packed in reverse, with the first
// parameter's mode highest in flag byte b.
void NodeBody::writeThreeFloatNode() {
    reserve(28);
    e.writeNodeInput();
    e.writeCommonParams();
    uint32_t r24 = e.writeFloatParam(f(24, 2));
    uint32_t r26 = e.writeFloatParam(f(26, 2));
    uint32_t r28 = e.writeFloatParam(f(28, 2));
    a = static_cast<uint8_t>(f(18, 2) | f(20, 2) << 2 | f(16, 1) << 4);
    b = static_cast<uint8_t>(r28 << 1 | r26 << 3 | r24 << 5 | f(17, 1) << 7);
}

// Five colour parameters with 2-bit modes in the low ten bits of the options word. The first two
// are filled in when missing, the last three are left out.
void NodeBody::writeLevelsNode() {
    reserve(96);
    uint32_t x = word();
    e.writeNodeInput();
    e.writeCommonParams();
    uint32_t results[5] = {0, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 2; ++k) {
        if (bits(x, 2 * k, 2) != 0) {
            results[k] = e.writeColorParam(x >> (2 * k));
        } else {
            // Missing values become constants, 0 for the first parameter and 1 for the second,
            // over four channels in colour and one in grey.
            for (uint32_t c = 0; c < (colour() ? 4u : 1u); ++c) {
                out().writeFloat(k == 0 ? 0.0f : 1.0f);
            }
        }
    }
    for (uint32_t k = 2; k < 5; ++k) {
        results[k] = e.writeColorParam(x >> (2 * k));
    }
    // Because the first two parameters are filled in, one bit each is kept: a returned 2 becomes
    // bit 0 here and, for the second, bit 7 of flag byte b, while 0 and 1 leave it clear.
    a = static_cast<uint8_t>(f(17, 1) << 1 | f(20, 2) << 2 | f(16, 1) << 4 | results[0] >> 1);
    b = static_cast<uint8_t>(results[4] << 1 | results[3] << 3 | results[2] << 5 | (results[1] & ~1u) << 6);
}

void NodeBody::writeImageNode() {
    reserve(20);
    writeImageSource();
    e.writeCommonParams();
    // Added with or, since writeImageSource has already set bits 0, 1 or 3 of this byte and bit 2
    // of the other.
    a |= static_cast<uint8_t>(f(16, 1) << 2 | f(17, 1) << 4);
    b |= static_cast<uint8_t>(f(20, 2) << 6);
}

// The low two bits of the options word are the mode of a float parameter. The next two say whether
// a further program follows, which is so for the value 2.
void NodeBody::writeProgramNode() {
    reserve(32);
    uint32_t x = word();
    e.writeNodeInput();
    e.writeCommonParamsAndTransform();
    uint32_t result = e.writeFloatParam(x);
    if (bits(x, 2, 2) == 2) {
        e.writeProgramRefAt();
    }
    a = static_cast<uint8_t>(f(24, 2) | f(20, 2) << 2 | f(16, 1) << 4);
    // That second field is stored plus one, so the value 2 appears as 3.
    b = static_cast<uint8_t>((bits(x, 2, 2) + 1) | f(26, 2) << 4 | f(17, 1) << 6 | f(19, 1) << 7 |
                             result << 2);
}

// Used for opcodes without a layout of their own. It replaces the node kind with the uniform
// colour one, grey or colour by the opcode's low bit, and reads just the common fields.
void NodeBody::writePlainNode() {
    reserve(12);
    t.header[0] = runtimeNodeKind(12u + (w & 1u));
    e.writeCommonParams();
    a = static_cast<uint8_t>(f(17, 1) << 2 | f(20, 2) << 3);
    b = static_cast<uint8_t>(f(16, 1) << 7);
}

// Picks the layout from the low byte of the node word. The layouts read the cursor strictly
// forward, so within each of them the order of calls is the stored order of the fields.
void NodeBody::write() {
    switch (w & 0xFFu) {
    case 0:
    case 1:
        writeMapNode();
        break;
    case 2:
    case 3:
        writeCurveNode();
        break;
    case 4:
    case 5:
        writeFilterNode();
        break;
    case 6:
        writeGradientNode();
        break;
    case 7:
        writeBlendNode();
        break;
    case 8:
    case 9:
        // Pattern nodes are handled elsewhere, with the same translation state and encoder.
        translatePatternNode(t, e);
        break;
    case 10:
    case 11:
        writeKeyedNode();
        break;
    case 12:
    case 13:
        writeColorNode();
        break;
    case 14:
    case 15:
        writeTransformNode();
        break;
    case 16:
    case 17:
        writeWarpNode();
        break;
    case 18:
    case 19:
        writeTwoFloatNode(true);
        break;
    case 20:
    case 21:
        writeOneFloatNode(false);
        break;
    case 22:
    case 23:
        writeTwoFloatNode(false);
        break;
    case 24:
    case 25:
        writeDirectionalNode();
        break;
    case 26:
    case 27:
        writeOneFloatNode(true);
        break;
    case 29:
        writeThreeFloatNode();
        break;
    case 30:
    case 31:
        writeLevelsNode();
        break;
    case 32:
    case 33:
        writeImageNode();
        break;
    case 37:
        writeProgramNode();
        break;
    default:
        writePlainNode();
        break;
    }
}

} // namespace

uint8_t runtimeNodeKind(uint32_t storedOpcode) {
    // The entries are single bytes, so sizeof is also their number, 38. Opcodes beyond the table
    // become a uniform colour by parity: 40 gives 12 and 41 gives 13.
    if (storedOpcode < sizeof(kRuntimeKindOfOpcode)) {
        return kRuntimeKindOfOpcode[storedOpcode];
    }
    return static_cast<uint8_t>(12u + (storedOpcode & 1u));
}

// Builds the record chunk of one node. The node's word must already be in the builder's table. A
// four-byte header is reserved, the body is written from the document data after the word, and the
// header is filled in last, when the flags are known. If the data turns out damaged, the link is
// abandoned and the partly filled chunk stays in the pool.
void translateNodeRecord(LinkOutputBuilder& builder, const PackageGraph& graph, uint32_t base, uint32_t local,
                         uint32_t nodeOffset) {
    NodeTranslation translation;
    translation.builder = &builder;
    translation.graph = &graph;
    translation.document = graph.document.get();
    translation.base = base;
    translation.local = local;
    ImageChunk& chunk = builder.pool().newChunk();
    ChunkWriter writer;
    writer.open(chunk, builder.arena());
    translation.writer = &writer;
    OutputNodeRecord& record = translation.record();
    record.recordChunk = &chunk;
    record.secondChunk = nullptr;
    uint32_t word = record.nodeWord;
    writer.reserve(4);
    // A placeholder that fixes where the body starts; the real header replaces it at the end.
    writer.writeU32(0);
    translation.header[0] = runtimeNodeKind(word & 0xFFu);
    // Both log2 sizes share one byte, the one from bits 8-11 in the high half: 11 and 10 give
    // 0xBA.
    translation.header[1] = static_cast<uint8_t>(bits(word, 12, 4) | bits(word, 8, 4) << 4);
    // The extra 4 skips the node word, which addGraph has already read. The sum is made in 64 bits
    // so that it cannot wrap.
    NodeDataCursor cursor(*translation.document, uint64_t{nodeOffset} + 4, builder.environment());
    NodeParamEncoder encoder(translation, cursor);
    NodeBody body(translation, encoder);
    body.write();
    // Has to follow the body, because most layouts assign this byte outright and would erase the
    // wrap bits.
    translation.header[2] |= nodeWrapBits(word);
    // Records the full length before the writer is rewound, as the rewritten header alone would
    // leave it at four bytes.
    chunk.size = std::max(chunk.size, writer.length());
    writer.setLength(0);
    // Written as single bytes, so each keeps its position on either kind of platform;
    // patchRecordFlags relies on this when it edits bytes 0 and 2.
    for (uint8_t byte : translation.header) {
        writer.writeU8(byte);
    }
    writer.close();
}

} // namespace vireo
