/*
 * Turns a package blob into a linked node graph inside one zeroed allocation, and answers lookups
 * on nodes and outputs from the blob's bytes. Loading runs in stages: header, tables, input
 * descriptors and edge count are checked first, then the offsets are planned, and only then is
 * memory taken and filled. The later stages and the lookups index the blob without repeating those
 * checks, so a new field needs its check in the early stages. The per-kind readers at the end
 * serve both the edge count and the linking, which keeps the two in agreement about a node's
 * inputs.
 */
#include "proctex/runtime/TexgenPackage.h"

#include "core/log/Log.h"
#include "core/threads/Thread.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenRunLoop.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// Copies the bytes instead of casting the pointer, because blob offsets need not be aligned. The
// value comes out in the machine's own byte order.
uint16_t packageRead16(const uint8_t* at) {
    uint16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
}

uint32_t packageRead32(const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

// Bit 7 of the first code byte is not part of the kind and is masked off. Program nodes must be
// told apart before texgenReadNodeInputs is called, since that reader reports no inputs for them.
bool packageIsProgramNode(const uint8_t* code) {
    const uint32_t kind = code[0] & 0x7F;
    return kind == 8 || kind == 9;
}

// Rounds up, for power-of-two alignments only: 20 with alignment 16 gives 35 & ~15 = 32, while 32
// stays 32.
uint64_t packageAlign(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// What loading learns from the blob before it allocates anything.
struct PackageLayout {
    // The offsets count from the start of the package's allocation, whereas firstDescriptor and
    // the header's table pointers point into the blob.
    TexgenPackageHeader header;
    const uint8_t* firstDescriptor;
    uint64_t descriptorsOffset;
    uint64_t globalsOffset;
    uint64_t nodesOffset;
    uint64_t edgesOffset;
    uint64_t scratchOffset;
    uint64_t outputsOffset;
    uint64_t globalsBOffset;
    uint64_t tagsOffset;
    uint64_t handlesOffset;
    uint64_t total;
};

// The constant false lets a check report and fail in one return statement.
bool packageRefuse(const char* why) {
    VIREO_REPORT_ERROR(why);
    return false;
}

// The fixed part after the output table: node count and offsets, then the trailer before the inputs.
bool packageReadTables(const uint8_t* blob, uint64_t size, PackageLayout& layout) {
    TexgenPackageHeader& header = layout.header;
    // The 4 is the header word and the output count. With 2 outputs and 5 nodes, the node count
    // lies at 28, the code offsets at 32, the trailer at 52 and the first input descriptor at 64.
    const uint64_t outputsEnd = 4 + static_cast<uint64_t>(kTexgenOutputEntryBytes) * header.outputCount;
    if (outputsEnd + 4 > size) {
        return packageRefuse("The texture package ends inside its output table");
    }
    header.outputTable = header.outputCount != 0 ? blob + 4 : nullptr;
    // Equal ids are refused as well as descending ones; texgenFindOutputId's binary search relies
    // on this order.
    for (uint32_t i = 1; i < header.outputCount; ++i) {
        if (packageRead32(blob + 4 + 12 * i) <= packageRead32(blob + 4 + 12 * (i - 1))) {
            return packageRefuse("The texture package's output ids are not ascending");
        }
    }
    header.nodeCount = packageRead32(blob + outputsEnd);
    const uint64_t offsetsStart = outputsEnd + 4;
    // The node count is an unchecked 32-bit value here, so the product is formed in 64 bits. The
    // size test below then bounds the count before any offset is read.
    const uint64_t trailer = offsetsStart + 4ull * header.nodeCount;
    if (trailer + 12 > size) {
        return packageRefuse("The texture package ends inside its node table");
    }
    header.nodeCodeOffsets = blob + offsetsStart;
    for (uint32_t i = 0; i < header.nodeCount; ++i) {
        // A node's code holds at least its four header bytes.
        const uint64_t at = packageRead32(header.nodeCodeOffsets + 4ull * i);
        // These four bytes are what the kind, the inline bit and bytes 2 and 3 are read from later
        // without another size test.
        if (at + 4 > size) {
            return packageRefuse("A node's code of the texture package lies outside the package");
        }
    }
    // This has to wait until the node count is known. A package without nodes can therefore have
    // no outputs.
    for (uint32_t i = 0; i < header.outputCount; ++i) {
        if (packageRead32(blob + 4 + 12 * i + 8) >= header.nodeCount) {
            return packageRefuse("An output of the texture package names a node that does not exist");
        }
    }
    // Zero means that there is no start program; other offsets count from the blob's start and
    // must be multiples of 4.
    header.initProgramOffset = packageRead32(blob + trailer);
    if (header.initProgramOffset != 0 &&
        (header.initProgramOffset % 4 != 0 || header.initProgramOffset >= size)) {
        return packageRefuse("The texture package's start program lies outside the package");
    }
    header.edgeCount = packageRead32(blob + trailer + 4);
    const uint32_t log2Globals = blob[trailer + 8];
    if (log2Globals > kTexgenMaxLog2Globals) {
        return packageRefuse("The texture package's value area is larger than 2^16 words");
    }
    // The stored byte is an exponent from 0 to 16, so the value area has between 1 and 65536
    // words; an exponent of 3 gives 8.
    header.globalCount = 1u << log2Globals;
    header.inputCount = packageRead16(blob + trailer + 10);
    layout.firstDescriptor = blob + trailer + 12;
    return true;
}

// Walks the input descriptors: each inside the blob, its value words inside the value area and its
// affected nodes below the node count.
bool packageCheckInputs(const uint8_t* blob, uint64_t size, const PackageLayout& layout) {
    // Descriptors vary in length, so each one's start is known only after the one before it has
    // been measured. texgenLoadPackage repeats this walk without tests to build its pointer table.
    const TexgenPackageHeader& header = layout.header;
    uint64_t at = static_cast<uint64_t>(layout.firstDescriptor - blob);
    for (uint32_t i = 0; i < header.inputCount; ++i) {
        if (at + 8 > size) {
            return packageRefuse("The texture package ends inside an input descriptor");
        }
        // Only the low 12 bits hold the affected count; the upper four bits are ignored here.
        const uint16_t first = packageRead16(blob + at);
        const uint32_t affected = first & 0x0FFF;
        const uint64_t slot = packageRead16(blob + at + 2);
        // Four words are required from the slot on, however many the input uses, so the last
        // accepted slot is globalCount + kTexgenExtraGlobals - 4.
        if (slot + 4 > static_cast<uint64_t>(header.globalCount) + kTexgenExtraGlobals) {
            return packageRefuse("An input of the texture package has its value outside the value area");
        }
        // The count 0xFFF stands for all nodes and has no list behind it, so that descriptor is 8
        // bytes long. A count of 3 gives 8 + 12 = 20 bytes.
        const uint64_t length = affected == kTexgenAllNodes ? 8 : 8 + 4ull * affected;
        if (at + length > size) {
            return packageRefuse("The texture package ends inside an input descriptor");
        }
        if (affected != kTexgenAllNodes) {
            for (uint32_t j = 0; j < affected; ++j) {
                if (packageRead32(blob + at + 8 + 4 * j) >= header.nodeCount) {
                    return packageRefuse("An input of the texture package names a node that does not exist");
                }
            }
        }
        at += length;
    }
    return true;
}

// Counts the edges the node code names, checking each input below its node, against the header's count.
bool packageCountEdges(const uint8_t* blob, const uint8_t* blobEnd, const PackageLayout& layout) {
    const TexgenPackageHeader& header = layout.header;
    // Summed in 64 bits so that a wrapped total cannot happen to equal the header's 32-bit count.
    uint64_t edges = 0;
    for (uint32_t node = 0; node < header.nodeCount; ++node) {
        const uint8_t* code = blob + packageRead32(header.nodeCodeOffsets + 4ull * node);
        if (packageIsProgramNode(code)) {
            TexgenProgramNodeLayout program{};
            if (!texgenReadProgramNodeLayout(code, blobEnd, &program)) {
                return packageRefuse(
                    "A program node's code of the texture package ends inside its references");
            }
            const uint64_t count = texgenProgramNodeInputCount(program);
            // The count later shares a 16-bit field with the node flags and has the low 13 bits,
            // so 8191 inputs is the limit.
            if (count > kNodeInputCountMask) {
                return packageRefuse("A program node of the texture package names too many nodes");
            }
            for (uint32_t i = 0; i < count; ++i) {
                // Requiring an input below its node rules out cycles and self references, and also
                // keeps the index below the node count. Node 0 can thus have no inputs.
                if (texgenProgramNodeInput(code, program, i) >= node) {
                    return packageRefuse("A node of the texture package reads a node that is not before it");
                }
            }
            edges += count;
            continue;
        }
        TexgenNodeInputs inputs{};
        if (!texgenReadNodeInputs(code, blobEnd, &inputs)) {
            return packageRefuse("A node's code of the texture package ends inside its input references");
        }
        for (uint32_t i = 0; i < inputs.count; ++i) {
            if (inputs.nodes[i] >= node) {
                return packageRefuse("A node of the texture package reads a node that is not before it");
            }
        }
        edges += inputs.count;
    }
    // The edge storage is sized from the header's count, while texgenLinkNodes writes as many
    // entries as the nodes name. A mismatch would overrun the table or leave part of it unused.
    if (edges != header.edgeCount) {
        return packageRefuse("The texture package's edge count does not match its nodes");
    }
    return true;
}

// Lays the tables out one after another behind the package head, each starting on a 16-byte
// boundary. The order here is free, but each size must match what texgenLoadPackage puts at that
// offset.
void packagePlanTables(PackageLayout& layout) {
    const TexgenPackageHeader& header = layout.header;
    // The byte size of one value area; it is reserved twice, once for each evaluation context.
    const uint64_t globals = (static_cast<uint64_t>(header.globalCount) + kTexgenExtraGlobals) * 4;
    uint64_t at = packageAlign(sizeof(TexgenPackage), 16);
    layout.descriptorsOffset = at;
    at = packageAlign(at + 8ull * header.inputCount, 16);
    layout.globalsOffset = at;
    at = packageAlign(at + globals, 16);
    layout.nodesOffset = at;
    at = packageAlign(at + sizeof(TexgenNodeRecord) * static_cast<uint64_t>(header.nodeCount), 16);
    layout.edgesOffset = at;
    // Eight bytes per edge hold two 32-bit entries: one in the reading node's input list and one
    // in the read node's consumer list.
    at = packageAlign(at + 8ull * header.edgeCount, 16);
    layout.scratchOffset = at;
    // One image pointer for each node.
    at = packageAlign(at + 8ull * header.nodeCount, 16);
    layout.outputsOffset = at;
    at = packageAlign(at + sizeof(TexgenOutputState) * static_cast<uint64_t>(header.outputCount), 16);
    layout.globalsBOffset = at;
    at = packageAlign(at + globals, 16);
    layout.tagsOffset = at;
    at = packageAlign(at + 4ull * header.inputCount, 16);
    layout.handlesOffset = at;
    layout.total = at + 8ull * header.inputCount;
}

void packageInitContext(TexgenEvalContext& context, const TexgenPackageHeader& header, uint32_t* globals) {
    std::memset(&context, 0, sizeof(context));
    context.header = header;
    // Must follow the header copy, which would otherwise overwrite the pointer. This is how the
    // two contexts share the blob's tables but keep separate value areas.
    context.header.globals = globals;
    std::memset(globals, 0, (static_cast<size_t>(header.globalCount) + kTexgenExtraGlobals) * 4);
}

void packageRunStartProgram(TexgenPackage* package) {
    uint32_t* globals = package->contextA.header.globals;
    const float one = 1.0f;
    // The value area is made of 32-bit words, so the float's bit pattern is copied in. Width and
    // height read as 1.0 while the start program runs.
    std::memcpy(&globals[kGlobalOutputWidth], &one, 4);
    std::memcpy(&globals[kGlobalOutputHeight], &one, 4);
    // Without a start program or an installed hook, the value area keeps its zeros apart from the
    // two size words.
    if (package->contextA.header.initProgramOffset != 0 && g_texgenEvalHooks.runStartProgram != nullptr) {
        g_texgenEvalHooks.runStartProgram(&package->contextA, package->contextA.header.initProgramOffset);
    }
}

} // namespace

bool texgenParseHeader(const uint8_t* blob, const uint8_t* blobEnd, TexgenPackageHeader* out) {
    if (blob == nullptr || blobEnd - blob < 4) {
        return false;
    }
    const uint16_t word = packageRead16(blob);
    // Bit 15 must be clear and bit 7 set.
    if ((word & kHeaderMustBeClear) != 0 || (word & kHeaderMustBeSet) == 0) {
        return false;
    }
    // The version is split around the marker bit 7: bits 0-6 stay in place and bits 8-9 move down
    // to bits 7-8. The word 0x0083 gives 3, while 0x0183 gives 3 + 128 = 131 and is refused.
    const uint32_t version = (word & 0x7Fu) | ((word & 0x300u) >> 1);
    if (version != kTexgenBlobVersion) {
        return false;
    }
    // Nothing is written before this point, so a refused header leaves the record as it was. The
    // table pointers stay null until packageReadTables sets them.
    std::memset(out, 0, sizeof(*out));
    out->blobStart = blob;
    out->blobEnd = blobEnd;
    out->headerField = (word >> 10) & 0x1F;
    out->version = version;
    out->outputCount = packageRead16(blob + 2);
    return true;
}

// Returns null when the blob is refused or memory runs out. All those exits come before the
// package is constructed and linked to the instance, so none has anything to undo. With null
// settings the package keeps its default settings.
TexgenPackage* texgenLoadPackage(TexgenInstance* instance, const void* data, uint32_t size,
                                 const TexgenSettings* settings) {
    const auto* blob = static_cast<const uint8_t*>(data);
    const uint8_t* blobEnd = blob + size;
    PackageLayout layout{};
    if (!texgenParseHeader(blob, blobEnd, &layout.header)) {
        packageRefuse("The texture package's header is not a version 3 header");
        return nullptr;
    }
    // The order matters: the tables give the input check its starting point and node count, and
    // the edge check reads node code through offsets that the first step has verified.
    if (!packageReadTables(blob, size, layout) || !packageCheckInputs(blob, size, layout) ||
        !packageCountEdges(blob, blobEnd, layout)) {
        return nullptr;
    }
    packagePlanTables(layout);
    // The limit of 2^40 bytes is tested while the total is still a 64-bit value, before the casts
    // to size_t.
    if (layout.total > (1ull << 40)) {
        packageRefuse("The texture package's tables are too large");
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(texgenAllocate(instance, static_cast<size_t>(layout.total), 128));
    if (base == nullptr) {
        packageRefuse("No memory for the texture package");
        return nullptr;
    }
    // Later steps depend on these zeros: consumer counts are built up by increments, and an output
    // state of 0 means none.
    std::memset(base, 0, static_cast<size_t>(layout.total));
    // The package head sits at the very start of the allocation, with the tables behind it.
    // Unloading therefore calls the destructor by hand and frees the block once.
    auto* package = new (base) TexgenPackage();
    package->instance = instance;
    package->allocation = base;
    texgenLinkPackage(instance, package);

    // Gives indexed access to descriptors of varying length: one that affects 2 nodes takes 16
    // bytes, so the next pointer lies 16 bytes further on.
    auto** descriptors = reinterpret_cast<const uint8_t**>(base + layout.descriptorsOffset);
    const uint8_t* at = layout.firstDescriptor;
    for (uint32_t i = 0; i < layout.header.inputCount; ++i) {
        descriptors[i] = at;
        const uint32_t affected = packageRead16(at) & 0x0FFF;
        at += affected == kTexgenAllNodes ? 8 : 8 + 4 * affected;
    }
    // Has to be set before either context is initialised, because packageInitContext copies the
    // header by value.
    layout.header.inputs = descriptors;

    packageInitContext(package->contextA, layout.header,
                       reinterpret_cast<uint32_t*>(base + layout.globalsOffset));
    // Runs before the node and output tables are attached, so a start program has only the
    // context's header and value area to work with.
    packageRunStartProgram(package);
    package->nodes = reinterpret_cast<TexgenNodeRecord*>(base + layout.nodesOffset);
    package->nodeCount = layout.header.nodeCount;
    // Needs contextA's header, the node pointer and the node count, all set above.
    texgenLinkNodes(package, reinterpret_cast<uint32_t*>(base + layout.edgesOffset));
    package->evictionScratch = reinterpret_cast<TexgenImage**>(base + layout.scratchOffset);
    package->outputs = reinterpret_cast<TexgenOutputState*>(base + layout.outputsOffset);
    package->outputCount = layout.header.outputCount;
    packageInitContext(package->contextB, layout.header,
                       reinterpret_cast<uint32_t*>(base + layout.globalsBOffset));
    package->inputTags = reinterpret_cast<uint32_t*>(base + layout.tagsOffset);
    package->inputHandles = reinterpret_cast<uintptr_t*>(base + layout.handlesOffset);

    if (settings != nullptr) {
        package->settings = *settings;
    }
    package->applied = package->settings;
    package->settingsChanged = 1;
    package->budget.init(package);
    package->budget.applyLimits(package->applied, true);
    package->blockCache.init(package, 128);
    texgenInitCommandQueue(package);
    // The start program ran on contextA alone; copying its value area gives the look-ahead context
    // the same starting values without a second run.
    std::memcpy(package->contextB.header.globals, package->contextA.header.globals,
                (static_cast<size_t>(layout.header.globalCount) + kTexgenExtraGlobals) * 4);
    return package;
}

// Works in two passes over storage of twice the edge count. The first writes the input lists to
// the front half and counts consumers, the second fills the back half with the consumer lists. The
// counts are only incremented, never reset, so the records must be zeroed beforehand and linked
// once.
void texgenLinkNodes(TexgenPackage* package, uint32_t* edges) {
    const TexgenPackageHeader& header = package->contextA.header;
    uint32_t edge = 0;
    package->dynamicCount = 0;
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        TexgenNodeRecord& record = package->nodes[node];
        // The list begins where the previous node's list ended, so a node without inputs gets a
        // position but a count of 0.
        record.inputs = edges + edge;
        const uint8_t* code = texgenNodeCode(package, node);
        TexgenNodeInputs inputs{};
        uint32_t count = 0;
        if (packageIsProgramNode(code)) {
            // The blob check has seen these lists inside the blob, below the node and within the count mask.
            TexgenProgramNodeLayout program{};
            texgenReadProgramNodeLayout(code, header.blobEnd, &program);
            count = static_cast<uint32_t>(texgenProgramNodeInputCount(program));
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t input = texgenProgramNodeInput(code, program, i);
                edges[edge++] = input;
                // A node that names the same input twice counts twice and will appear twice in
                // that input's consumer list.
                ++package->nodes[input].consumerCount;
            }
        } else {
            texgenReadNodeInputs(code, header.blobEnd, &inputs);
            for (uint32_t i = 0; i < inputs.count; ++i) {
                edges[edge++] = inputs.nodes[i];
                ++package->nodes[inputs.nodes[i]].consumerCount;
            }
            count = inputs.count;
        }
        // Replaces the low 13 bits with the count and leaves the flag bits above them alone.
        record.inputCountAndFlags =
            static_cast<uint16_t>((record.inputCountAndFlags & ~kNodeInputCountMask) | count);
        // Dynamic nodes are numbered consecutively, and the final dynamicCount is their total. A
        // program node gets -1, since its inputs record stays zeroed.
        record.dynamicIndex = inputs.dynamic ? static_cast<int32_t>(package->dynamicCount++) : -1;
        record.requestPosition = kNodeNoRequest;
    }
    // Consumer lists follow the input entries, in node order; each is filled from its end, so that a
    // list holds its consumers in descending order.
    uint32_t end = edge;
    // Points each list at its end for now. If node 1 reads 0, and node 2 reads 0 and 1, there are
    // 3 edges; the lists of nodes 0 and 1 end at entries 5 and 6.
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        end += package->nodes[node].consumerCount;
        package->nodes[node].consumers = edges + end;
    }
    // Stepping each pointer back before the write leaves it at its list's start when the loop is
    // done. In the example, consumer 1 goes to entry 4 and consumer 2 to entries 3 and 5, so node
    // 0's list reads 2, 1.
    for (uint32_t j = 0; j < package->nodeCount; ++j) {
        const TexgenNodeRecord& consumer = package->nodes[j];
        for (uint32_t i = 0; i < texgenNodeInputCount(consumer); ++i) {
            TexgenNodeRecord& input = package->nodes[consumer.inputs[i]];
            --input.consumers;
            *input.consumers = j;
        }
    }
}

// Takes apart what the package holds outside its own allocation and frees that allocation last,
// because the node, output and value tables used on the way lie inside it.
void texgenUnloadPackage(TexgenPackage* package) {
    TexgenInstance* instance = package->instance;
    discardKernelBatch(package);
    finishKernelJobs(package);
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        texgenDropResult(package, node);
    }
    texgenFreeRequests(package);
    texgenEmptyCommandQueue(package);
    for (uint32_t output = 0; output < package->outputCount; ++output) {
        texgenFree(instance, package->outputs[output].data.pixels);
    }
    if (package->renderThread != nullptr) {
        package->renderThread->waitForExit(false);
        package->renderThread->~Thread();
        // The explicit destructor call above ends the object's life; this step only returns its
        // memory to the instance.
        texgenFree(instance, package->renderThread);
        package->renderThread = nullptr;
    }
    package->blockCache.destroy();
    texgenUnlinkPackage(package);
    // Copied out, like the instance pointer at the top, because the package's members cannot be
    // read once its destructor has run.
    void* allocation = package->allocation;
    package->~TexgenPackage();
    texgenFree(instance, allocation);
}

// The index is not checked and must be below the node count. contextA and contextB carry the same
// table pointers, so either would do.
const uint8_t* texgenNodeCode(const TexgenPackage* package, uint32_t node) {
    const TexgenPackageHeader& header = package->contextA.header;
    return header.blobStart + packageRead32(header.nodeCodeOffsets + 4ull * node);
}

uint32_t texgenNodeKind(const TexgenPackage* package, uint32_t node) {
    return texgenNodeCode(package, node)[0] & 0x7F;
}

bool texgenNodeIsInline(const TexgenPackage* package, uint32_t node) {
    return (texgenNodeCode(package, node)[2] & kTexgenInlineNodeBit) != 0;
}

// Decodes a 12-byte entry: id at 0, format at 4, flags at 6 and node at 8. The index must be below
// the output count; the table pointer is null when there are no outputs.
TexgenOutputEntry texgenOutputEntry(const TexgenPackage* package, uint32_t index) {
    const uint8_t* entry = package->contextA.header.outputTable + 12ull * index;
    return {packageRead32(entry), packageRead16(entry + 4), entry[6], packageRead32(entry + 8)};
}

int32_t texgenFindOutputId(const TexgenPackage* package, uint32_t id) {
    // Signed bounds let the upper one drop to -1, which ends the search for an empty table or an
    // id below the first. With ids 5, 9 and 20, a search for 20 probes index 1, moves low to 2 and
    // returns 2.
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(package->outputCount) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const uint32_t at = texgenOutputEntry(package, static_cast<uint32_t>(middle)).id;
        if (at == id) {
            return static_cast<int32_t>(middle);
        }
        if (at < id) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

// ---- node input references ----

namespace {

// The numbers in these names are byte offsets from the start of the node's code.
enum PackageInputReader : uint8_t {
    kReadNone,
    kReadOneAt4,
    kReadTwoAt4And8,
    kReadTwoAt8And12,
    kReadOneAt8,
    kReadImageReference,
    kReadSelector,
};

// Tests on code byte 3 that decide whether a node's active inputs are chosen per request.
enum PackageDynamicTest : uint8_t {
    kDynamicNever,
    kDynamicByte3Bit2,
    kDynamicByte3Bits34Are2,
    kDynamicByte3From192,
    kDynamicByte3Bits01Are2,
};

// One table row serves two kinds and is found by kind / 2, so kinds 14 and 15 both use row 7, the
// warp.
struct PackageKindLinks {
    PackageInputReader reader;
    PackageDynamicTest dynamic;
};

// Kinds 0 to 37 in pairs (grey, colour) of one node type each.
constexpr PackageKindLinks kPackageKindLinks[19] = {
    {kReadSelector, kDynamicByte3From192},      // blend: background, foreground and the optional mask
    {kReadOneAt8, kDynamicNever},               // transform
    {kReadOneAt4, kDynamicNever},               // grayscale
    {kReadTwoAt8And12, kDynamicNever},          // channel merge: four selector bytes first
    {kReadNone, kDynamicNever},                 // program nodes: texgenReadProgramNodeLayout
    {kReadImageReference, kDynamicNever},       // shape draw: the optional start image
    {kReadNone, kDynamicNever},                 // uniform colour
    {kReadTwoAt4And8, kDynamicByte3Bits01Are2}, // warp
    {kReadTwoAt8And12, kDynamicNever},          // lighting
    {kReadTwoAt4And8, kDynamicByte3Bits34Are2}, // angle warp
    {kReadOneAt4, kDynamicNever},               // blur
    {kReadOneAt4, kDynamicNever},               // directional blur
    {kReadTwoAt4And8, kDynamicNever},           // directional warp
    {kReadOneAt4, kDynamicNever},               // sharpen
    {kReadOneAt4, kDynamicNever},               // HSL
    {kReadOneAt4, kDynamicNever},               // levels
    {kReadImageReference, kDynamicNever},       // image import
    {kReadOneAt4, kDynamicNever},               // normal map
    {kReadOneAt4, kDynamicNever},               // gradient map
};

// Appends one reference after testing that its four bytes lie inside the blob. The array has room
// for three, which is also the most a reader here takes. When a later reference fails, the earlier
// ones remain in the output.
bool packageTakeInput(const uint8_t* code, const uint8_t* blobEnd, uint32_t offset, TexgenNodeInputs* out) {
    if (blobEnd - code < static_cast<ptrdiff_t>(offset) + 4) {
        return false;
    }
    out->nodes[out->count++] = packageRead32(code + offset);
    return true;
}

bool packageDynamic(PackageDynamicTest test, uint8_t byte3) {
    switch (test) {
    case kDynamicByte3Bit2:
        return (byte3 & 0x04) != 0;
    case kDynamicByte3Bits34Are2:
        // A two-bit field, not a flag: byte 0x10 gives 2 and passes, 0x18 gives 3 and does not.
        return ((byte3 >> 3) & 3) == 2;
    case kDynamicByte3From192:
        // The same test as for the third input in the selector reader, so a blend node is dynamic
        // exactly when it names a mask.
        return byte3 >= 192;
    case kDynamicByte3Bits01Are2:
        return (byte3 & 3) == 2;
    default:
        return false;
    }
}

} // namespace

bool texgenReadProgramNodeLayout(const uint8_t* code, const uint8_t* blobEnd, TexgenProgramNodeLayout* out) {
    *out = TexgenProgramNodeLayout{};
    // A start at or beyond the blob's end counts as no bytes available, which keeps the difference
    // from wrapping.
    const uint64_t available = blobEnd > code ? static_cast<uint64_t>(blobEnd - code) : 0;
    if (available < kProgramNodeFixedBytes) {
        return false;
    }
    const uint8_t flags = code[4];
    // Walks the optional parts in their stored order. With flags 0x86, 2 sampled nodes, 1
    // referenced node and a background input, the size program is at 12, the rectangle at 16, the
    // sampled list at 28, the referenced node at 36, the background at 40 and the stream at 44.
    // Since all parts start at 12 or later, offset 0 is free to mean none.
    uint64_t at = kProgramNodeFixedBytes;
    if ((flags & kProgramNodeSizeProgram) != 0) {
        out->sizeProgramAt = static_cast<uint32_t>(at);
        at += 4;
    }
    if ((flags & kProgramNodeRect) != 0) {
        out->rectAt = static_cast<uint32_t>(at);
        at += 8;
    }
    if ((flags & kProgramNodeSampledList) != 0) {
        // The list's count is itself blob data, so its four bytes are tested before they are read.
        if (at + 4 > available) {
            return false;
        }
        out->sampledCount = packageRead32(code + at);
        at += 4;
        out->sampledAt = static_cast<uint32_t>(at);
        at += 4ull * out->sampledCount;
    }
    out->referencedCount = static_cast<uint32_t>(code[6]) | static_cast<uint32_t>(code[7]) << 8;
    // Tested before the narrowing below: a large sampled count can push the position past 32 bits.
    if (at > available) {
        return false;
    }
    out->referencedAt = static_cast<uint32_t>(at);
    at += 4ull * out->referencedCount;
    if (((code[3] >> 4) & 3) == 3) {
        out->backgroundInputAt = static_cast<uint32_t>(at);
        at += 4;
    }
    if (at > available) {
        return false;
    }
    // May equal the available size, in which case no bytes follow the references.
    out->streamAt = static_cast<uint32_t>(at);
    return true;
}

// Treats the two lists and the background input as one sequence: with 2 sampled and 1 referenced
// node, index 2 is the referenced one and index 3 the background. An index past both lists goes
// straight to the background, so it must be below texgenProgramNodeInputCount.
uint32_t texgenProgramNodeInput(const uint8_t* code, const TexgenProgramNodeLayout& layout, uint32_t index) {
    if (index < layout.sampledCount) {
        return packageRead32(code + layout.sampledAt + 4ull * index);
    }
    index -= layout.sampledCount;
    if (index < layout.referencedCount) {
        return packageRead32(code + layout.referencedAt + 4ull * index);
    }
    return packageRead32(code + layout.backgroundInputAt);
}

// Reads code bytes 0 to 3 without a size test, so the caller must know that they lie inside the
// blob; the package check on code offsets ensures this.
bool texgenReadNodeInputs(const uint8_t* code, const uint8_t* blobEnd, TexgenNodeInputs* out) {
    out->count = 0;
    out->dynamic = false;
    const uint32_t kind = code[0] & 0x7F;
    // Kinds above 37 have no row in the table and succeed with no inputs.
    if (kind > 37) {
        return true;
    }
    const PackageKindLinks links = kPackageKindLinks[kind / 2];
    const uint8_t byte2 = code[2];
    const uint8_t byte3 = code[3];
    out->dynamic = packageDynamic(links.dynamic, byte3);
    switch (links.reader) {
    case kReadNone:
        return true;
    case kReadOneAt4:
        return packageTakeInput(code, blobEnd, 4, out);
    case kReadOneAt8:
        return packageTakeInput(code, blobEnd, 8, out);
    case kReadTwoAt4And8:
        return packageTakeInput(code, blobEnd, 4, out) && packageTakeInput(code, blobEnd, 8, out);
    case kReadTwoAt8And12:
        return packageTakeInput(code, blobEnd, 8, out) && packageTakeInput(code, blobEnd, 12, out);
    case kReadImageReference:
        // The start image is present only when bits 5 and 6 are both set. Bits 7 and 3 report 8
        // and 4 more bytes in front of it: 0x60 puts the reference at 8, and 0xE8 at 8 + 8 + 4 =
        // 20.
        if (((byte3 >> 5) & 3) != 3) {
            return true;
        }
        return packageTakeInput(code, blobEnd, 8 + 8 * (byte3 >> 7) + 4 * ((byte3 >> 3) & 1), out);
    case kReadSelector:
        if (!packageTakeInput(code, blobEnd, 4, out) || !packageTakeInput(code, blobEnd, 8, out)) {
            return false;
        }
        // The mask follows two optional parts flagged in byte 2: bit 4 adds 4 bytes and bit 0 adds
        // 8. The reference is at 12 when both are clear and at 24 for byte 2 = 0x11.
        if (byte3 >= 192) {
            return packageTakeInput(code, blobEnd, 12 + 4 * ((byte2 >> 4) & 1) + 8 * (byte2 & 1), out);
        }
        return true;
    }
    return true;
}

} // namespace vireo
