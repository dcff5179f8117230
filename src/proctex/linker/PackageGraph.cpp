// Reading the graph entries of a package.
#include "proctex/linker/PackageGraph.h"

namespace vireo {
namespace {

// Turns the graph entries of a package into PackageGraph objects. readPackageGraphs checks the
// container, assembles one document that the package's graphs share, and hands each graph entry to
// parseGraphEntry, which reads ids and inputs from the entry itself and follows each variant's
// offsets into the document. An entry is consumed front to back through a single cursor, and the
// outputs must be sized before the variants, whose output tables take their length from them.
// Results gather in a local list and reach the caller only once the whole package has parsed.
constexpr uint32_t kGraphTypeComponents[11] = {1, 2, 3, 4, 1, 2, 2, 2, 2, 3, 4};

bool graphRefuse(LinkEnvironment& environment, const char* text) {
    environment.report(kLinkLevelError, kLinkMessageBadGraph, text);
    return false;
}

// A bounded cursor over the bytes of one graph entry.
struct GraphEntryCursor {
    const uint8_t* p;
    uint64_t left;
    // Claims bytes from the budget without moving p, while u32 and u16 move p and check nothing. A
    // caller must therefore take the full size of a group before reading its fields: a keyed
    // variant takes 24 and then makes six u32 reads.
    bool take(uint64_t bytes) {
        if (bytes > left) {
            return false;
        }
        left -= bytes;
        return true;
    }
    uint32_t u32() {
        uint32_t v = linkReadU32(p);
        p += 4;
        return v;
    }
    uint16_t u16() {
        uint16_t v = linkReadU16(p);
        p += 2;
        return v;
    }
};

bool graphReadVariant(GraphInterface& graph, const PackageDocument& document, GraphEntryCursor& cursor,
                      bool keyed, GraphVariant& variant) {
    LinkEnvironment& environment = *graph.environment;
    if (!cursor.take(keyed ? 24 : 16)) {
        return graphRefuse(environment, "graph variant runs past its graph entry");
    }
    // Without keys in the entry, the variant keeps its defaults of 0 and 0xFFFFFFFF.
    if (keyed) {
        variant.keyA = cursor.u32();
        variant.keyB = cursor.u32();
    }
    uint32_t count = cursor.u32();
    uint32_t nodeTable = cursor.u32();
    uint32_t outputTable = cursor.u32();
    variant.defaultValues = cursor.u32();
    // The product is formed in 64 bits; in 32 bits a count of 0x40000001 would wrap to 4 bytes and
    // pass.
    if (!document.contains(nodeTable, 4ull * count)) {
        return graphRefuse(environment, "graph node table lies outside the package document");
    }
    uint64_t outputCount = graph.outputs.size();
    if (!document.contains(outputTable, 8ull * outputCount)) {
        return graphRefuse(environment, "graph output table lies outside the package document");
    }
    // A zero-byte check tests only where the default values start, not how many words follow.
    if (!document.contains(variant.defaultValues, 0)) {
        return graphRefuse(environment, "graph default values lie outside the package document");
    }
    // A node table in a document's zero gap would otherwise name a node for every four bytes of it.
    if (!document.takeEmbeddedRead(4ull * count)) {
        return graphRefuse(environment, "graph node table is larger than its package holds");
    }
    variant.nodes.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = linkReadU32(document.data() + nodeTable + 4ull * i);
        if (!document.contains(offset, 4)) {
            return graphRefuse(environment, "graph node record lies outside the package document");
        }
        variant.nodes[i] = offset;
    }
    variant.outputEntries.resize(graph.outputs.size());
    for (size_t o = 0; o < graph.outputs.size(); ++o) {
        const uint8_t* pair = document.data() + outputTable + 8ull * o;
        uint32_t g = linkReadU32(pair);
        GraphOutputEntry& out = variant.outputEntries[o];
        // A stored word of 0x00010005 gives flag 1 and format 5; bits 17 and up are dropped.
        out.flag = static_cast<uint8_t>((g >> 16) & 1u);
        out.format = g & 0xFFFFu;
        out.node = linkReadU32(pair + 4);
        // The node is a local index, so count itself is already out of range, and a variant with
        // no nodes is refused as soon as the graph has an output.
        if (out.node >= count) {
            return graphRefuse(environment, "graph output names a node outside its node table");
        }
    }
    return true;
}

} // namespace

uint32_t graphInputComponents(uint32_t type) {
    return type <= 10 ? kGraphTypeComponents[type] : 0;
}

bool graphInputSettable(uint32_t type) {
    return type < 5 || type > 7;
}

bool graphInputIsValueType(uint32_t type) {
    return type <= 4 || (type >= 8 && type <= 10);
}

bool parseGraphEntry(GraphInterface& graph, const PackageDocument& document, uint32_t entryInfo,
                     const uint8_t* entry, uint32_t entrySize) {
    LinkEnvironment& environment = *graph.environment;
    GraphEntryCursor cursor{entry, entrySize};
    if (!cursor.take(4)) {
        return graphRefuse(environment, "graph entry is shorter than its counts");
    }
    uint32_t outputCount = cursor.u16();
    uint32_t inputCount = cursor.u16();
    if (!cursor.take(4ull * outputCount + 8ull * inputCount)) {
        return graphRefuse(environment, "graph outputs and inputs run past their graph entry");
    }
    graph.outputs.resize(outputCount);
    for (uint32_t& id : graph.outputs) {
        id = cursor.u32();
    }
    graph.inputs.resize(inputCount);
    for (GraphInput& input : graph.inputs) {
        // Only the low four bits hold the type. Codes 11 to 15 become the invalid type and do not
        // refuse the graph.
        uint32_t type = cursor.u32() & 0xFu;
        input.type = type > 10 ? kGraphInputInvalid : type;
        input.id = cursor.u32();
    }
    // Byte 1 of the info word counts the variants. Zero stands for a single variant without keys
    // (16 bytes); any other value counts keyed ones, so 0x0300 means three variants in 72 bytes.
    uint32_t variantByte = (entryInfo >> 8) & 0xFFu;
    graph.variants.resize(variantByte == 0 ? 1 : variantByte);
    for (GraphVariant& variant : graph.variants) {
        if (!graphReadVariant(graph, document, cursor, variantByte != 0, variant)) {
            return false;
        }
    }
    return true;
}

bool readPackageGraphs(LinkEnvironment& environment, const uint8_t* bytes, uint32_t length, int32_t userValue,
                       PackageGraphList& graphs) {
    PackageReader reader(environment, bytes, length);
    if (!reader.ok()) {
        return false;
    }
    bool anyGraph = false;
    for (const PackageBlock& block : reader.blocks()) {
        for (const PackageEntry& entry : block.entries) {
            anyGraph = anyGraph || entry.kind == kPackageEntryGraph;
        }
    }
    if (!anyGraph) {
        environment.report(kLinkLevelError, kLinkMessageNoGraph, "package holds no graph");
        return false;
    }
    std::shared_ptr<PackageDocument> document = PackageDocument::assemble(environment, reader);
    if (document == nullptr) {
        return false;
    }
    PackageGraphList added;
    int32_t index = 0;
    for (const PackageBlock& block : reader.blocks()) {
        if (!block.plain) {
            continue;
        }
        for (const PackageEntry& entry : block.entries) {
            if (entry.kind != kPackageEntryGraph) {
                continue;
            }
            PackageGraph& graph = added.emplace_back();
            // A document made of one piece points into the input bytes and holds no copy, so those
            // bytes must outlive the graphs.
            graph.document = document;
            graph.interface.environment = &environment;
            if (!parseGraphEntry(graph.interface, *document, entry.info, block.entryData(entry),
                                 entry.size)) {
                return false;
            }
            graph.packageValue = reader.packageValue();
            graph.graphIndex = index++;
            graph.userValue = userValue;
        }
    }
    // Splicing moves the list nodes over without copying a graph, so the caller's list is never
    // left half extended.
    graphs.splice(graphs.end(), added);
    return true;
}

} // namespace vireo
