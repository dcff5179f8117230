// The output builder: intake of graphs, the output filter, aliases, and the package image writer.
#include "proctex/linker/LinkOutputBuilder.h"

#include "proctex/linker/ChunkDeduplicator.h"
#include "proctex/linker/NodeRecordTranslator.h"

#include <algorithm>

namespace vireo {

namespace {

// Collects graph variants as node records plus outputs and inputs keyed by id, then serialises
// them into one package image. Graphs must be added before outputs are filtered or inputs aliased,
// because those calls work on entries that already exist. Nodes are named by their index in one
// shared table, and writing the image edits the same tables in place: output nodes are redirected,
// flags gathered, slots assigned and user lists rewritten. The writing steps hand results to each
// other through one layout structure, so their order matters. Damaged data or too many slots sets
// the environment's abandoned flag, which is tested on entry to both intake and writing.
constexpr uint32_t kImageFormatHeader = 0x83u;
// The count shares a 16-bit word with the input type, which leaves 12 bits. An input with 4095 or
// more users stores this value and no user list.
constexpr uint32_t kUserCountAll = 4095u;
// Slots are stored in 16-bit fields, both in the input table and in the upper half of a store
// instruction.
constexpr uint32_t kMaxSlot = 0xFFFFu;
// Runtime opcodes of the initialisation program.
constexpr uint32_t kInitEnd = 0;
// The pushed value follows as a word of its own, whereas kInitStore carries its slot in the upper
// 16 bits of the opcode word.
constexpr uint32_t kInitPush = 1;
constexpr uint32_t kInitDrop = 2;
constexpr uint32_t kInitStore = 6;

// Rounds down, so 2048 and 3000 both give 11. Zero and one both give 0.
uint32_t builderFloorLog2(uint32_t v) {
    uint32_t m = 0;
    while (v >>= 1) {
        ++m;
    }
    return m;
}

// Rounds up: 16 gives 4 and 17 gives 5. The 64-bit shift lets the loop end for values above 2^31,
// where a 32-bit one would run out of bits.
uint32_t builderCeilLog2(uint32_t v) {
    uint32_t m = 0;
    while ((1ull << m) < v) {
        ++m;
    }
    return m;
}

// The marking class of an opcode: 0 nothing, 1 marks the records it uses, 2 also marks itself.
int builderMarkingClass(uint32_t opcode) {
    // Opcodes named in neither list, such as 8 to 11, 18 to 23 or those above 37, fall through to
    // class 2.
    if (opcode <= 1 || (opcode >= 4 && opcode <= 6) || opcode == 12 || opcode == 13 ||
        (opcode >= 29 && opcode <= 33)) {
        return 0;
    }
    if (opcode == 2 || opcode == 3 || opcode == 7 || (opcode >= 14 && opcode <= 17) ||
        (opcode >= 24 && opcode <= 27) || opcode == 37) {
        return 1;
    }
    return 2;
}

} // namespace

// Working state of a single writeImage call, filled step by step and read by the later steps.
struct LinkOutputBuilder::ImageLayout {
    // Maps a node to the node it was merged into; a surviving node maps to itself. Empty means
    // that nothing was merged.
    LinkVector<uint32_t> remap;
    // Maps a builder index to its index in the image, with -1 for a node that is left out. Filled
    // only when compacted is set.
    LinkVector<int32_t> compaction;
    bool compacted = false;
    uint32_t outputCount = 0;
    uint32_t nodeCount = 0;
    uint32_t parameterSlots = 0;
    uint32_t inputCount = 0;
    // Sum of the dependency counts of the written nodes; a node that reads the same input twice
    // adds two.
    uint32_t linkCount = 0;
};

// The arena takes its byte order here, so the environment's platform must be set before the
// builder is made. The fixed input values are held by reference and have to outlive the builder.
LinkOutputBuilder::LinkOutputBuilder(LinkEnvironment& environment, const FixedInputValues& inputValues)
    : m_environment(environment), m_inputValues(inputValues), m_arena(environment.bigEndian()), m_pool(64) {}

// Keeps the maximum and not the sum: requests for 3 and then 5 slots leave the region at 5. The
// region number starts at 1.
void LinkOutputBuilder::growLocalRegion(int region, uint32_t slots) {
    uint32_t& size = m_regionSizes[region - 1];
    size = std::max(size, slots);
}

// Registers outputs and inputs first, then translates the nodes one by one. A failure part way
// leaves the entries added so far in the tables, and writeImage then refuses to run because the
// link is abandoned.
void LinkOutputBuilder::addGraph(const PackageGraph& graph, uint32_t variantIndex) {
    if (m_environment.abandoned || variantIndex >= graph.interface.variants.size()) {
        return;
    }
    const GraphVariant& variant = graph.interface.variants[variantIndex];
    // Records refer to the document's bytes in place (tables, bitmaps): it lives until the image is out.
    if (std::find(m_documents.begin(), m_documents.end(), graph.document) == m_documents.end()) {
        m_documents.push_back(graph.document);
    }
    // Turns graph-local node numbers into table indices: with 10 nodes already present, local node
    // 3 becomes 13.
    uint32_t base = static_cast<uint32_t>(m_nodes.size());
    int32_t description = -1;
    // A graph without a user value gets no description entry, and its nodes and inputs keep the
    // index -1.
    if (graph.userValue != 0) {
        description = static_cast<int32_t>(m_descriptions.size());
        m_descriptions.push_back({graph.packageValue, static_cast<uint32_t>(graph.graphIndex), variantIndex,
                                  static_cast<uint32_t>(graph.userValue),
                                  static_cast<uint32_t>(variant.nodes.size()),
                                  static_cast<uint32_t>(graph.interface.inputs.size())});
    }
    for (size_t o = 0; o < variant.outputEntries.size() && o < graph.interface.outputs.size(); ++o) {
        const GraphOutputEntry& item = variant.outputEntries[o];
        uint32_t id = graph.interface.outputs[o];
        m_outputs[id] = {item.format, item.node + base, id,
                         item.flag != 0 ? kOutputExported | kOutputSizeNotFixed : kOutputExported};
    }
    // Inputs go in before the nodes because translating a node looks up the input entry to add
    // itself as a user; a missing entry would lose that user.
    if (!addGraphInputs(graph, variant, description)) {
        return;
    }
    uint32_t maxSize = m_environment.option(kLinkerOptionMaxImageSize);
    // Node sizes are stored as log2 values, so the limit is converted too: 3000 becomes 11, which
    // is 2048. An option of zero becomes a limit no 4-bit size can exceed.
    uint32_t limit = maxSize != 0 ? builderFloorLog2(maxSize) : 0xFFFFFFFFu;
    // The table gets its full size before the loop, since growing it inside would move records
    // while references to them are held.
    m_nodes.resize(base + variant.nodes.size());
    for (uint32_t l = 0; l < variant.nodes.size(); ++l) {
        OutputNodeRecord& record = m_nodes[base + l];
        record.nodeWord = linkReadU32(graph.document->data() + variant.nodes[l]);
        record.finalIndex = base + l;
        record.localIndex = l;
        record.descriptionIndex = description;
        // Has to come before translation, which copies both sizes from the node word into the
        // record header.
        sizeLimitNode(record, limit);
        translateNodeRecord(*this, graph, base, l, variant.nodes[l]);
        if (m_environment.abandoned) {
            return;
        }
    }
}

// Default values lie back to back in the document for settable inputs alone, so the read position
// moves just for those. Returns false when they run past the document, with the link abandoned.
bool LinkOutputBuilder::addGraphInputs(const PackageGraph& graph, const GraphVariant& variant,
                                       int32_t description) {
    const PackageDocument& document = *graph.document;
    uint64_t defaults = variant.defaultValues;
    uint32_t sequence = 0;
    for (const GraphInput& declared : graph.interface.inputs) {
        // Counted before the invalid entries are skipped, so numbers match the declared positions:
        // an invalid second input leaves 0 and 2.
        uint32_t number = sequence++;
        if (declared.type == kGraphInputInvalid) {
            continue;
        }
        InputEntry entry;
        entry.type = declared.type;
        entry.id = declared.id;
        entry.sequence = number;
        entry.descriptionIndex = description;
        if (graphInputSettable(declared.type)) {
            uint32_t n = graphInputComponents(declared.type);
            if (!document.contains(defaults, 4ull * n)) {
                m_environment.abandon(kLinkMessageBadNodeData,
                                      "graph default values run past the package document");
                return false;
            }
            bool anyValue = false;
            for (uint32_t c = 0; c < n; ++c) {
                entry.values[c] = linkReadU32(document.data() + defaults + 4ull * c);
                // One non-zero component is enough to flag the input. A default made of zeros
                // alone stays unflagged and produces no initialisation code.
                anyValue = anyValue || entry.values[c] != 0;
            }
            defaults += 4ull * n;
            auto fixed = m_inputValues.find(declared.id);
            if (anyValue || fixed != m_inputValues.end()) {
                entry.flags |= kInputHasValue;
            }
            if (fixed != m_inputValues.end()) {
                // A fixed input gets no slot and no entry in the image. If its value is marked
                // absent, the entry keeps the document's default words but is fixed all the same.
                entry.flags = (entry.flags & ~kInputAlias) | kInputFixed;
                if (fixed->second.absent == 0) {
                    entry.flags |= kInputHasValue;
                    std::copy(fixed->second.words, fixed->second.words + n, entry.values);
                }
            }
        }
        m_inputs[declared.id] = std::move(entry);
    }
    return true;
}

// Clamps the two log2 sizes in bits 8-11 and 12-15 separately, so the aspect ratio can change:
// with a limit of 11, sizes 13 and 10 become 11 and 10.
void LinkOutputBuilder::sizeLimitNode(OutputNodeRecord& record, uint32_t limit) {
    uint32_t first = (record.nodeWord >> 8) & 0xFu;
    uint32_t second = (record.nodeWord >> 12) & 0xFu;
    if (first <= limit && second <= limit) {
        return;
    }
    uint32_t opcode = record.opcode();
    // For these opcodes a non-zero source field means pixels stored in the document. Their byte
    // count is derived from the sizes, so clamping would no longer match the stored data; the node
    // keeps its size and a message is added. With a source of zero the image comes from an input
    // and can be clamped.
    if ((opcode == 0x20 || opcode == 0x21) && ((record.nodeWord >> 24) & 0x3Fu) != 0) {
        m_environment.report(kLinkLevelInfo, kLinkMessageNodeTooLarge,
                             "node of stored pixels is larger than the size limit and cannot be reduced");
        return;
    }
    record.nodeWord =
        (record.nodeWord & ~0xFF00u) | (std::min(first, limit) << 8) | (std::min(second, limit) << 12);
}

// Flags are cleared and not set again, so repeated calls narrow the selection. An empty keep list
// clears them all, while an empty drop list changes nothing and leaves the link unfiltered.
void LinkOutputBuilder::filterOutputs(bool keepListed, const LinkSet<uint32_t>& ids) {
    if (!keepListed && ids.empty()) {
        return;
    }
    for (auto& [id, entry] : m_outputs) {
        bool listed = ids.count(id) != 0;
        // With a keep list of id 5, output 5 stays and output 7 is cleared; with a drop list of id
        // 5 it is the other way round.
        if (keepListed != listed) {
            entry.flags &= ~kOutputExported;
        }
    }
    // From here on, writeImage keeps just the nodes reachable from outputs that are still
    // exported.
    m_selective = true;
}

// The alias keeps its own map key, so references by its old id still find it, while its id field
// now names the target. Being flagged fixed, it gets no slot of its own; writeImageHeader copies
// the target's. Unknown ids are ignored.
void LinkOutputBuilder::aliasInput(uint32_t targetId, uint32_t aliasId) {
    auto target = m_inputs.find(targetId);
    auto alias = m_inputs.find(aliasId);
    if (target == m_inputs.end() || alias == m_inputs.end()) {
        return;
    }
    target->second.users.insert(target->second.users.end(), alias->second.users.begin(),
                                alias->second.users.end());
    alias->second.flags |= kInputFixed | kInputAlias;
    alias->second.id = targetId;
}

// Uses an explicit stack, so long dependency chains do not deepen the call stack. The kept flag
// doubles as the visited mark, which stops the walk at shared nodes and at cycles.
void LinkOutputBuilder::markReachable(uint32_t nodeIndex) {
    LinkVector<uint32_t> pending{nodeIndex};
    while (!pending.empty()) {
        uint32_t i = pending.back();
        pending.pop_back();
        if (i >= m_nodes.size() || (m_nodes[i].flags & kNodeKept) != 0) {
            continue;
        }
        m_nodes[i].flags |= kNodeKept;
        for (uint32_t d : m_nodes[i].dependencies) {
            pending.push_back(d);
        }
    }
}

// ---- package image ----

bool LinkOutputBuilder::nodeWritten(const ImageLayout& layout, size_t i) const {
    // Without compaction the whole table is written. Otherwise the kept flag settled by
    // writeImageCompaction decides.
    return !layout.compacted || (m_nodes[i].flags & kNodeKept) != 0;
}

void LinkOutputBuilder::writeImage(LinkBytes& output) {
    if (m_environment.abandoned) {
        return;
    }
    ImageLayout layout;
    ChunkDeduplicator deduplicator(m_environment);
    if (deduplicator.mergeChunks() || deduplicator.mergeNodes()) {
        deduplicator.mergeNodeTable(m_nodes);
        // If neither merge reports a change the remap stays empty, which the later steps read as
        // no merging.
        layout.remap = deduplicator.takeRemap();
    }
    // Outputs come first because they mark the reachable nodes that compaction then numbers.
    writeImageOutputs(layout);
    writeImageCompaction(layout);
    ImageChunk* initial = writeInitialProgram(layout);
    // Summed in 64 bits so that large regions cannot wrap below the limit. The built-in slots
    // count too: with 16 of them, 65519 remain for parameters and regions.
    uint64_t slots = uint64_t{m_firstParameterSlot} + layout.parameterSlots + m_regionSizes[0] +
                     m_regionSizes[1] + m_regionSizes[2];
    if (slots > kMaxSlot) {
        m_environment.abandon(kLinkMessageTooManySlots,
                              "link needs more value slots than a package image holds");
        return;
    }
    prepareInputUsers(layout);
    ImageChunk& rootChunk = m_pool.newChunk();
    ChunkWriter root;
    root.open(rootChunk, m_arena);
    writeImageHeader(layout, root, initial);
    // The marks are complete only once writeImageHeader has walked the dependencies of the written
    // nodes, so the records are patched after it and before the image is copied out.
    patchRecordFlags(layout);
    layoutImage(m_pool, root);
    resolveImageSlots(layout, rootChunk);
    root.close();
    copyImageOut(output, rootChunk);
}

void LinkOutputBuilder::writeImageOutputs(ImageLayout& layout) {
    // An unfiltered link counts the whole output table at once; a filtered one counts up in the
    // loop.
    layout.outputCount = m_selective ? 0u : static_cast<uint32_t>(m_outputs.size());
    for (auto& [id, entry] : m_outputs) {
        if ((entry.flags & kOutputExported) == 0) {
            continue;
        }
        // Redirects the output to the surviving node before the reachability walk, which would
        // otherwise start from a merged duplicate.
        if (!layout.remap.empty() && entry.node < layout.remap.size()) {
            entry.node = layout.remap[entry.node];
        }
        if (m_selective) {
            markReachable(entry.node);
            ++layout.outputCount;
        }
        if (entry.node < m_nodes.size()) {
            m_nodes[entry.node].flags |= kNodeMarked;
        }
    }
}

// Numbers the surviving nodes without gaps. With the remap 0, 1, 0, 3 and no filter, the image
// indices are 0, 1, 0, 2 and three nodes are written. Without filter or merging, builder indices
// are used as they are.
void LinkOutputBuilder::writeImageCompaction(ImageLayout& layout) {
    layout.nodeCount = static_cast<uint32_t>(m_nodes.size());
    if (!m_selective && layout.remap.empty()) {
        return;
    }
    layout.compacted = true;
    layout.compaction.assign(m_nodes.size(), -1);
    int32_t next = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        OutputNodeRecord& record = m_nodes[i];
        bool reached = !m_selective || (record.flags & kNodeKept) != 0;
        bool own = layout.remap.empty() || layout.remap[i] == i;
        if (reached && own) {
            record.flags |= kNodeKept;
            layout.compaction[i] = next++;
        } else if (!layout.remap.empty() && layout.remap[i] != i) {
            record.flags &= ~kNodeKept;
            // Takes over the survivor's index, which requires the survivor to stand earlier in the
            // table so that its number is already set.
            layout.compaction[i] = layout.compaction[layout.remap[i]];
        } else {
            record.flags &= ~kNodeKept;
        }
        record.finalIndex = static_cast<uint32_t>(layout.compaction[i]);
    }
    layout.nodeCount = static_cast<uint32_t>(next);
}

// Gives each input that is not fixed its slots, in id order because the map is sorted, and emits
// the code that stores the non-zero values. Runs before the header and the relocations, which read
// those slots.
ImageChunk* LinkOutputBuilder::writeInitialProgram(ImageLayout& layout) {
    if (m_inputs.empty()) {
        return nullptr;
    }
    // An upper bound: one end word plus four words (push, value, store, drop) for each component.
    uint64_t bytes = 4;
    for (const auto& [id, input] : m_inputs) {
        bytes += 16ull * graphInputComponents(input.type);
    }
    if (bytes > kChunkMaxBytes) {
        m_environment.abandon(kLinkMessageTooManySlots,
                              "link has more input values than a package image holds");
        return nullptr;
    }
    ImageChunk& chunk = m_pool.newChunk();
    ChunkWriter writer;
    writer.open(chunk, m_arena);
    writer.reserve(bytes);
    uint32_t p = 0;
    for (auto& [id, input] : m_inputs) {
        if ((input.flags & kInputFixed) != 0) {
            continue;
        }
        ++layout.inputCount;
        // This shared input lives in built-in slot 0. It is counted and listed like the others but
        // takes no parameter slot and gets no initialisation code.
        if (id == kSharedInputA) {
            input.slot = 0;
            continue;
        }
        uint32_t k = graphInputComponents(input.type);
        if ((input.flags & kInputHasValue) != 0) {
            for (uint32_t m = 0; m < k; ++m) {
                if (input.values[m] == 0) {
                    continue;
                }
                writer.writeU32(kInitPush);
                writer.writeU32(input.values[m]);
                // With a first slot of 16, three slots used before and component 1, the store goes
                // to slot 20, giving the word 0x00140006.
                writer.writeU32(((m_firstParameterSlot + p + m) << 16) | kInitStore);
                writer.writeU32(kInitDrop);
            }
        }
        input.slot = static_cast<int32_t>(m_firstParameterSlot + p);
        p += k;
    }
    writer.writeU32(kInitEnd);
    writer.close();
    layout.parameterSlots = p;
    return &chunk;
}

// Turns user lists from builder indices into image indices. Must follow compaction and precede the
// header, which writes the lists and their lengths.
void LinkOutputBuilder::prepareInputUsers(ImageLayout& layout) {
    for (auto& [id, input] : m_inputs) {
        bool notFixed = (input.flags & kInputFixed) == 0;
        bool described = layout.compacted && (input.flags & kInputAlias) == 0 && input.descriptionIndex >= 0;
        if (!notFixed && !described) {
            continue;
        }
        LinkVector<uint32_t>& users = input.users;
        // Filters in place; the write position cannot overtake the read position. Users whose
        // nodes are not written, merged duplicates included, drop out.
        if (layout.compacted) {
            size_t kept = 0;
            for (uint32_t u : users) {
                if (u < layout.compaction.size() && (m_nodes[u].flags & kNodeKept) != 0) {
                    users[kept++] = static_cast<uint32_t>(layout.compaction[u]);
                }
            }
            users.resize(kept);
        }
        // A node is added once per reference, so one that reads an input twice appears twice.
        // Sorting puts duplicates side by side, as std::unique needs.
        std::sort(users.begin(), users.end());
        users.erase(std::unique(users.begin(), users.end()), users.end());
    }
}

void LinkOutputBuilder::writeImageHeader(ImageLayout& layout, ChunkWriter& root, ImageChunk* initial) {
    // Fixed parts are the 4-byte start, the node count and a 12-byte tail. Two outputs and five
    // nodes need 4 + 24 + 4 + 20 + 12 = 64 bytes, before the inputs are added.
    uint64_t bytes = 4 + 12ull * layout.outputCount + 4 + 4ull * layout.nodeCount + 12;
    for (auto& [id, input] : m_inputs) {
        // Aliases have to take the target's slot before resolveImageSlots looks them up by their
        // old id.
        if ((input.flags & kInputAlias) != 0) {
            auto target = m_inputs.find(input.id);
            input.slot = target != m_inputs.end() ? target->second.slot : 0;
        }
        if ((input.flags & kInputFixed) == 0) {
            bytes += 8 + (input.users.size() < kUserCountAll ? 4ull * input.users.size() : 0);
        }
    }
    root.reserve(bytes);
    // The platform sits in bits 10-14: platform 5 gives 0x1483.
    root.writeU16(static_cast<uint16_t>(kImageFormatHeader |
                                        ((static_cast<uint32_t>(m_environment.platform) & 0x1Fu) << 10)));
    root.writeU16(static_cast<uint16_t>(layout.outputCount));
    for (const auto& [id, entry] : m_outputs) {
        if ((entry.flags & kOutputExported) == 0) {
            continue;
        }
        root.writeU32(id);
        root.writeU16(static_cast<uint16_t>(entry.format));
        root.writeU8((entry.flags & kOutputSizeNotFixed) != 0 ? 0x80 : 0);
        root.writeU8(0);
        root.writeU32(layout.compacted ? static_cast<uint32_t>(layout.compaction[entry.node]) : entry.node);
    }
    root.writeU32(layout.nodeCount);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (!nodeWritten(layout, i)) {
            continue;
        }
        OutputNodeRecord& record = m_nodes[i];
        root.writeChunkReference(record.recordChunk);
        record.flags |= kNodeKept;
        layout.linkCount += static_cast<uint32_t>(record.dependencies.size());
        int marking = builderMarkingClass(record.opcode());
        // Flags passed on to the nodes this one reads: that they are used, that their user draws
        // patterns, and a mark if the opcode's class asks for it.
        uint32_t w = kNodeUsedAsInput |
                     ((record.flags & kNodeUsesPatterns) != 0 ? kNodeUserUsesPatterns : 0u) |
                     (marking != 0 ? kNodeMarked : 0u);
        if (marking == 2) {
            record.flags |= kNodeMarked;
        }
        for (uint32_t d : record.dependencies) {
            OutputNodeRecord& used = m_nodes[d];
            // The first use sets the used flag; a second use finds it set and marks the node as
            // shared.
            if ((used.flags & kNodeUsedAsInput) != 0) {
                used.flags |= kNodeMarked;
            }
            used.flags |= w;
        }
    }
    if (initial != nullptr) {
        root.writeChunkReference(initial);
    } else {
        root.writeU32(0);
    }
    root.writeU32(layout.linkCount);
    uint32_t total = layout.parameterSlots + m_regionSizes[0] + m_regionSizes[1] + m_regionSizes[2];
    // Stored as a rounded-up log2, so 17 slots give 5. The built-in slots are not part of this
    // total, and an empty one is raised to 1 to give 0.
    root.writeU8(static_cast<uint8_t>(builderCeilLog2(std::max(total, 1u))));
    root.writeU8(0);
    root.writeU16(static_cast<uint16_t>(layout.inputCount));
    for (const auto& [id, input] : m_inputs) {
        if ((input.flags & kInputFixed) != 0) {
            continue;
        }
        uint32_t count = std::min(static_cast<uint32_t>(input.users.size()), kUserCountAll);
        root.writeU16(static_cast<uint16_t>((input.type << 12) | count));
        root.writeU16(static_cast<uint16_t>(input.slot));
        root.writeU32(id);
        if (count < kUserCountAll) {
            for (uint32_t u : input.users) {
                root.writeU32(u);
            }
        }
    }
}

// Edits the finished record bytes in the arena. The node kinds stay below 0x80, which leaves the
// top bit of byte 0 free; bit 6 of byte 2 is set for nodes that carry no mark.
void LinkOutputBuilder::patchRecordFlags(const ImageLayout& layout) {
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const OutputNodeRecord& record = m_nodes[i];
        if (!nodeWritten(layout, i)) {
            continue;
        }
        bool userPatterns = (record.flags & kNodeUserUsesPatterns) != 0;
        bool marked = (record.flags & kNodeMarked) != 0;
        if (!userPatterns && marked) {
            continue;
        }
        ImageChunk& chunk = *record.recordChunk;
        uint8_t* bytes = chunk.arena->storage() + chunk.offset;
        if (userPatterns) {
            bytes[0] |= 0x80;
        }
        if (!marked) {
            bytes[2] |= 0x40;
        }
    }
}

// Places the three local regions one after another behind the parameters: first slot 16, 5
// parameters and regions of 3 and 2 give bases 21, 24 and 26.
void LinkOutputBuilder::resolveImageSlots(const ImageLayout& layout, ImageChunk& root) {
    uint32_t base1 = m_firstParameterSlot + layout.parameterSlots;
    uint32_t base2 = base1 + m_regionSizes[0];
    uint32_t base3 = base2 + m_regionSizes[1];
    resolveRelocations(
        root,
        [](uint32_t kind) {
            return kind == kRelocParamSlot || kind == kRelocFirstLocalSlot || kind == kRelocSecondLocalSlot ||
                   kind == kRelocThirdLocalSlot;
        },
        [&](const ImageRelocation& r, ChunkWriter& writer) -> uint32_t {
            uint32_t value = static_cast<uint32_t>(r.value);
            switch (r.kind) {
            case kRelocParamSlot: {
                // A reference to an input without an entry (or without a slot) reads slot 0.
                auto input = m_inputs.find(value);
                int32_t slot = input != m_inputs.end() ? input->second.slot : 0;
                // The 16-bit word already stored at the reference is an offset added to the slot:
                // 2 stored and slot 20 give 22. An unassigned slot of -1 counts as 0.
                return writer.readU16Host(r.position) + static_cast<uint32_t>(std::max(slot, 0));
            }
            case kRelocFirstLocalSlot:
                return base1 + value;
            case kRelocSecondLocalSlot:
                return base2 + value;
            default:
                return base3 + value;
            }
        },
        2);
    // A separate pass, because node indices are four bytes wide while slots are two.
    resolveRelocations(
        root, [](uint32_t kind) { return kind == kRelocNodeIndex; },
        [&](const ImageRelocation& r, ChunkWriter&) -> uint32_t {
            uint32_t value = static_cast<uint32_t>(r.value);
            if (!layout.compacted) {
                return value;
            }
            return value < layout.compaction.size() ? static_cast<uint32_t>(layout.compaction[value])
                                                    : 0xFFFFFFFFu;
        },
        4);
}

} // namespace vireo
