#pragma once
// Rewrites one node of a linked graph from the input package's node data into the record the runtime
// reads: a 4-byte header (opcode, size nibbles, two flag bytes), then a layout chosen by the opcode, every
// parameter copied as a constant, compiled from a program or bound to a graph input or another node.
// Embedded tables, key lists, bitmaps and data blobs get chunks of their own, referenced in place where
// the stored form already fits the target. Every count, size and offset is checked against the document;
// node data that cannot be translated abandons the link with a message.

#include "proctex/linker/NodeTranslation.h"
#include "proctex/linker/ParamProgram.h"

namespace vireo {

// The default float of opcodes 24 and 25 when their second parameter is absent.
inline constexpr float kNodeDefaultSecondParameter = 1.0f;
// The scale applied to the stored u16 values of key-list items of kinds 1 and 2.
inline constexpr float kKeyListValueScale = 1.0f / 65535.0f;

// The runtime's node kind of a stored node opcode. Stored packages number their node types their own way
// (gradient maps 0/1, blends 2/3, transforms 4/5, grayscale 6, normal maps 37); the linked record's first
// byte is the runtime's kind of the same node type (blends 0/1, transforms 2/3, grayscale 4, normal maps
// 35, gradient maps 36/37). Opcodes without a layout of their own are written as uniform colours (12/13).
uint8_t runtimeNodeKind(uint32_t storedOpcode);

void translateNodeRecord(LinkOutputBuilder& builder, const PackageGraph& graph, uint32_t base, uint32_t local,
                         uint32_t nodeOffset);

// The parameter encoders, shared with the pattern tree translator. Each returns the mode it used.
class NodeParamEncoder {
public:
    NodeParamEncoder(NodeTranslation& translation, NodeDataCursor& cursor)
        : m_translation(translation), m_cursor(cursor) {}

    uint32_t writeFloatParam(uint32_t mode, uint32_t floats = 1);
    uint32_t writeFloat2Param(uint32_t mode) { return writeFloatParam(mode, 2); }
    uint32_t writeFloat4Param(uint32_t mode) { return writeFloatParam(mode, 4); }
    uint32_t writeFloatOrInputParam(uint32_t mode);
    uint32_t writeColorParam(uint32_t mode);
    uint32_t writeColorOrInputParam(uint32_t mode);
    uint32_t writeSeededFloatParam(bool prologue, uint32_t mode, uint32_t defaultBits);
    void writeNodeInput();
    void writeInputRef();
    void writeCommonParams();
    void writeCommonParamsAndTransform();
    ImageChunk* compileProgramChunk(const ParamProgram& program);
    void writeProgramRef(uint32_t offset);
    void writeProgramRefAt();
    void copyU16s(uint32_t count);
    void copyFloats(uint32_t count);
    void copyBytes4();
    bool hasPrologue() const {
        return m_translation.hasPrologueValue || m_translation.hasPrologueProgram ||
               m_translation.prologueFlag;
    }
    ChunkWriter& writer() { return *m_translation.writer; }
    NodeDataCursor& cursor() { return m_cursor; }
    NodeTranslation& translation() { return m_translation; }

private:
    void writeConstantProgram(uint32_t floatBits);

    NodeTranslation& m_translation;
    NodeDataCursor& m_cursor;
};

} // namespace vireo
