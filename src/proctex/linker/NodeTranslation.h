#pragma once
// The state shared by the node translator, the pattern tree translator and the program compiler while one
// node record is written, and a bounded cursor over the node's data in the package document: a read past
// the document abandons the link with a message and yields zeros.

#include "proctex/linker/ImageChunk.h"
#include "proctex/linker/LinkOutputBuilder.h"
#include "proctex/linker/PackageGraph.h"

namespace vireo {

class NodeDataCursor {
public:
    NodeDataCursor(const PackageDocument& document, uint64_t offset, LinkEnvironment& environment)
        : m_document(&document), m_position(offset), m_environment(&environment) {}

    bool has(uint64_t bytes) const { return m_document->contains(m_position, bytes); }
    // Abandons the link unless the bytes are there.
    bool need(uint64_t bytes, const char* what);
    uint32_t u32();
    uint16_t u16();
    const uint8_t* here() const { return m_document->data() + m_position; }
    uint64_t position() const { return m_position; }
    void skip(uint64_t bytes) { m_position += bytes; }
    bool failed() const { return m_environment->abandoned; }

private:
    const PackageDocument* m_document;
    uint64_t m_position;
    LinkEnvironment* m_environment;
};

struct NodeTranslation {
    LinkOutputBuilder* builder = nullptr;
    const PackageGraph* graph = nullptr;
    const PackageDocument* document = nullptr;
    uint32_t base = 0;  // the graph's first node index
    uint32_t local = 0; // the node's index inside its graph
    ChunkWriter* writer = nullptr;
    // The prologue of the node's programs: a value, a stored program (document offset) or a flag that only
    // pattern items set.
    uint32_t prologueValue = 0;
    bool hasPrologueValue = false;
    uint64_t prologueProgram = 0;
    bool hasPrologueProgram = false;
    bool prologueFlag = false;
    uint8_t header[4] = {0, 0, 0, 0};
    // The node's image inputs (local node indices) that pattern programs sample.
    const LinkVector<uint32_t>* imageInputs = nullptr;

    uint32_t nodeIndex() const { return base + local; }
    OutputNodeRecord& record() const { return builder->nodes()[base + local]; }
    LinkEnvironment& environment() const { return builder->environment(); }
    uint32_t nodeCount() const;
};

} // namespace vireo
