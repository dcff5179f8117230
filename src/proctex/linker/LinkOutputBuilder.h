#pragma once
// The back end of the linker: takes in graphs as node records (each translated into its record chunk),
// the output selection, the packed outputs and the input aliases, then writes the package image and the
// description stream. Node indices, not pointers, are held across calls: the node table grows while
// graphs are added.

#include "proctex/linker/ImageChunk.h"
#include "proctex/linker/LinkContext.h"
#include "proctex/linker/LinkerTypes.h"

#include <memory>

namespace vireo {

// Output entry flags.
inline constexpr uint32_t kOutputExported = 1u;
inline constexpr uint32_t kOutputSizeNotFixed = 2u;

// Input entry flags.
inline constexpr uint32_t kInputFixed = 1u;    // the value is known at link time and baked into programs
inline constexpr uint32_t kInputAlias = 2u;    // takes the slot of the input whose id it now carries
inline constexpr uint32_t kInputHasValue = 4u; // a value that the initialisation program writes

// Node record flags.
inline constexpr uint32_t kNodeKept = 1u;             // reachable, or written
inline constexpr uint32_t kNodeUsesPatterns = 4u;     // draws pattern images
inline constexpr uint32_t kNodeUserUsesPatterns = 8u; // a node that uses this one draws pattern images
inline constexpr uint32_t kNodeMarked = 16u;          // exported, shared, or of the marking class
inline constexpr uint32_t kNodeUsedAsInput = 32u;

// Node word fields.
inline constexpr uint32_t kNodeWordHasSecondChunk = 1u << 16;

struct OutputEntry {
    uint32_t format = 0;
    uint32_t node = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
};

struct InputEntry {
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t values[4] = {0, 0, 0, 0};
    int32_t slot = -1;
    LinkVector<uint32_t> users;
    uint32_t flags = 0;
    uint32_t sequence = 0;
    int32_t descriptionIndex = -1;
};

struct OutputNodeRecord {
    uint32_t nodeWord = 0;
    ImageChunk* recordChunk = nullptr;
    ImageChunk* secondChunk = nullptr;
    LinkVector<uint32_t> dependencies;
    uint32_t flags = 0;
    uint32_t finalIndex = 0;
    uint32_t localIndex = 0;
    int32_t descriptionIndex = -1;

    uint32_t opcode() const { return nodeWord & 0xFFu; }
};

struct DescriptionEntry {
    uint32_t packageValue = 0;
    uint32_t graphIndex = 0;
    uint32_t variantIndex = 0;
    uint32_t userValue = 0;
    uint32_t nodeCount = 0;
    uint32_t inputCount = 0;
};

// The first value slot after the 16 built-in ones.
inline constexpr uint32_t kFirstParameterSlot = 16;

class LinkOutputBuilder {
public:
    LinkOutputBuilder(LinkEnvironment& environment, const FixedInputValues& inputValues);
    LinkOutputBuilder(const LinkOutputBuilder&) = delete;
    LinkOutputBuilder& operator=(const LinkOutputBuilder&) = delete;

    void addGraph(const PackageGraph& graph, uint32_t variantIndex);
    void filterOutputs(bool keepListed, const LinkSet<uint32_t>& ids);
    void addChannelOutput(const PackedOutputRecord& record);
    void aliasInput(uint32_t targetId, uint32_t aliasId);
    void markReachable(uint32_t nodeIndex);
    void writeImage(LinkBytes& output);
    bool writeDescription(LinkBytes& output);

    LinkEnvironment& environment() { return m_environment; }
    ImageArena& arena() { return m_arena; }
    ChunkPool& pool() { return m_pool; }
    LinkVector<OutputNodeRecord>& nodes() { return m_nodes; }
    LinkMap<uint32_t, OutputEntry>& outputs() { return m_outputs; }
    LinkMap<uint32_t, InputEntry>& inputs() { return m_inputs; }
    const LinkVector<DescriptionEntry>& descriptionEntries() const { return m_descriptions; }
    bool selective() const { return m_selective; }
    // Grows a local slot region (1, 2 or 3) to hold at least `slots` slots.
    void growLocalRegion(int region, uint32_t slots);
    uint32_t localRegionSize(int region) const { return m_regionSizes[region - 1]; }

private:
    struct ImageLayout;
    bool addGraphInputs(const PackageGraph& graph, const GraphVariant& variant, int32_t description);
    void sizeLimitNode(OutputNodeRecord& record, uint32_t limit);
    void writeImageOutputs(ImageLayout& layout);
    void writeImageCompaction(ImageLayout& layout);
    ImageChunk* writeInitialProgram(ImageLayout& layout);
    void prepareInputUsers(ImageLayout& layout);
    void writeImageHeader(ImageLayout& layout, ChunkWriter& root, ImageChunk* initial);
    void patchRecordFlags(const ImageLayout& layout);
    void resolveImageSlots(const ImageLayout& layout, ImageChunk& root);
    bool nodeWritten(const ImageLayout& layout, size_t i) const;

    LinkEnvironment& m_environment;
    const FixedInputValues& m_inputValues;
    LinkMap<uint32_t, OutputEntry> m_outputs;
    LinkMap<uint32_t, InputEntry> m_inputs;
    LinkVector<OutputNodeRecord> m_nodes;
    // The documents of the graphs added: chunks refer to their bytes in place until the image is written.
    LinkVector<std::shared_ptr<PackageDocument>> m_documents;
    ImageArena m_arena;
    ChunkPool m_pool;
    bool m_selective = false;
    uint32_t m_firstParameterSlot = kFirstParameterSlot;
    uint32_t m_regionSizes[3] = {0, 0, 0};
    LinkVector<DescriptionEntry> m_descriptions;
};

} // namespace vireo
