#pragma once
// A loaded package: the blob's graph of nodes with their links, the two evaluation contexts, the output
// state records, the command queue and request list of its run loop, its block cache and memory budget,
// all in one allocation of the instance with the tables behind the head.
//
// The blob is outside bytes, read in place for the package's life. Loading checks what the tables and
// links rely on: every size with 64-bit arithmetic, every table and descriptor inside the blob, node code
// offsets inside it, node indices below the node count, each node's inputs below the node itself (the node
// order is the evaluation order), the edges counted before any is written and equal to the header's count,
// S at most 16 and output ids ascending. Anything else refuses the blob (code 2).

#include "proctex/runtime/TexgenApi.h"
#include "proctex/runtime/TexgenEvalContext.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenSync.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class Thread;

inline constexpr uint32_t kTexgenBlobVersion = 3;
inline constexpr uint32_t kTexgenMaxLog2Globals = 16;
inline constexpr uint32_t kTexgenOutputEntryBytes = 12;
inline constexpr uint32_t kTexgenAllNodes = 0xFFF; // an input that affects every node
inline constexpr uint32_t kTexgenMaxNodeInputs = 3;
inline constexpr uint32_t kTexgenInlineNodeBit = 0x40; // code byte 2: evaluated inside its consumer's step

// Node flag bits above the input count.
inline constexpr uint16_t kNodeInputCountMask = 0x1FFF;
inline constexpr uint16_t kNodeInUse = 1u << 13;
inline constexpr uint16_t kNodeHandedOver = 1u << 14;
inline constexpr uint16_t kNodeNoRequest = 0x7FFF;
inline constexpr uint16_t kNodeKeep = 0x8000;

struct TexgenNodeRecord {
    TexgenImage* result;
    uint32_t* consumers; // descending node indices
    uint32_t* inputs;    // in the order the node's code names them
    uint16_t consumerCount;
    uint16_t inputCountAndFlags;
    int32_t dynamicIndex; // -1 when the node's inputs are fixed
    int32_t cost;
    uint16_t sizeWeight;
    uint16_t requestPosition; // bits 0-14, and the keep flag in bit 15
};

// Everything before the state byte is what texgenFetchOutput copies.
struct TexgenOutputState {
    TexgenOutputData data;
    uint8_t state; // 0 none, 1 ready, 2 fetched
};
inline constexpr uint8_t kOutputStateNone = 0;
inline constexpr uint8_t kOutputStateReady = 1;
inline constexpr uint8_t kOutputStateFetched = 2;

struct TexgenDynamicInputs {
    uint32_t active[kTexgenMaxNodeInputs];
    uint32_t activeCount;
    uint8_t params[20];
};

// Request flags.
inline constexpr uint32_t kRequestMarker = 1u << 4;   // render requests: evaluates nothing
inline constexpr uint32_t kRequestCopyOnly = 1u << 4; // input batches: only refresh the look-ahead values
inline constexpr uint32_t kRequestInputBatch = 1u << 8;
inline constexpr uint32_t kRequestPositionShift = 16;

struct TexgenBitSet {
    uint32_t* words;
    uint32_t bitCount;
    uint32_t low;  // lowest set index, bitCount when empty
    uint32_t high; // one past the highest, 0 when empty
};

inline constexpr uint32_t kTexgenBatchChanges = 16;

struct TexgenInputChange {
    uint32_t index;
    uint32_t slot;
    uint32_t wordCount;
    uint32_t words[4];
    uint32_t tag;
    uintptr_t handle; // image inputs: the host's handle, kept in the package's handle table
};

struct TexgenRequest {
    uint32_t flags;
    TexgenPackage* package;
    uint32_t* outputs; // render requests: the output index list
    TexgenRequest* next;
    TexgenRequest** backLink;
    TexgenBitSet needed; // render: needed nodes; batch: affected nodes
    TexgenDynamicInputs* dynamicInputs;
    // Render requests.
    TexgenBitSet outputNodes;
    uint32_t tag;
    uint32_t outputCount;
    uint32_t outputCursor;
    uint32_t nodeCursor;
    uint8_t restart;
    uint32_t position;
    uint64_t memorySum;
    // Input batches.
    uint32_t changeCount;
    TexgenInputChange changes[kTexgenBatchChanges];
};

// Commands of the queue.
inline constexpr uint32_t kCommandRender = 0;
inline constexpr uint32_t kCommandInput = 1;
inline constexpr uint32_t kCommandClear = 2;
inline constexpr uint32_t kCommandSettings = 4;

struct TexgenCommand {
    TexgenCommand* next;
    TexgenCommand** backLink;
    uint32_t kind;
    uint32_t flags;
    // render
    const uint32_t* callerList;
    uint32_t count;
    uint32_t tag;
    TexgenRequest* prepared;
    // input
    uint32_t index;
    uint32_t words[4];
    uint32_t wordCount;
    uintptr_t handle;
    // settings
    uint32_t noWait;
    TexgenSettings now;
    TexgenSettings later;
    uint32_t delay;
    uint64_t timeStamp;
    uint8_t fromRing;
};

inline constexpr uint32_t kTexgenCommandRing = 32;

struct TexgenCommandQueue {
    TexgenInstance* instance;
    TexgenCommand* head;
    TexgenCommand* tail;
    TexgenCommand ring[kTexgenCommandRing];
    uint32_t readPosition;
    uint32_t ringInUse;
};

// Loop flags.
inline constexpr uint32_t kLoopRunning = 1u << 0;
inline constexpr uint32_t kLoopOnThread = 1u << 1;
inline constexpr uint32_t kLoopPausedBySettings = 1u << 2;
inline constexpr uint32_t kLoopKeepThread = 1u << 3;
inline constexpr uint32_t kLoopWaitingForWork = 1u << 4;
inline constexpr uint32_t kLoopEvicting = 1u << 5;

// Settings-wait modes.
inline constexpr uint32_t kSettingsWaitNone = 0;
inline constexpr uint32_t kSettingsWaitNow = 1;
inline constexpr uint32_t kSettingsWaitDelayed = 2;

struct TexgenPackage {
    uint32_t reserved;
    TexgenInstance* instance;
    void* allocation;
    TexgenBlockCache blockCache;
    TexgenEvalContext contextA; // evaluation
    TexgenEvalContext contextB; // look-ahead for requests still queued
    // How many subtrees the last pattern walk had walked on worker slots (0: it ran on one thread).
    uint32_t patternSubtreesOnSlots;
    TexgenNodeRecord* nodes;
    uint32_t nodeCount;
    uint32_t dynamicCount;
    TexgenOutputState* outputs;
    uint32_t outputCount;
    TexgenLock outputLock;
    uint32_t* inputTags;
    // One pointer-sized handle per input: the value of an image input, named by its value word (the
    // input's index).
    uintptr_t* inputHandles;
    TexgenRequest* requests;
    std::atomic<uint32_t> loopFlags;
    TexgenCommandQueue queue;
    TexgenLock queueLock;
    Thread* renderThread;
    TexgenLockedSemaphore settingsSemaphore{1};
    uint32_t settingsWaitMode;
    TexgenLockedSemaphore workSemaphore{1};
    uint32_t commandWord;
    TexgenMemoryBudget budget;
    TexgenSettings settings;
    float pendingDelay;
    uint64_t delayStart;
    TexgenSettings delayedSettings;
    uint8_t settingsChanged;
    uint8_t callerWaits;
    TexgenSettings applied;
    TexgenImage** evictionScratch;
    void* patternState;
    TexgenPackage* nextPackage;
    TexgenPackage** backLink;
    bool copiedLookAheadThisRun;
};

// Header word bits.
inline constexpr uint16_t kHeaderMustBeClear = 0x8000;
inline constexpr uint16_t kHeaderMustBeSet = 0x0080;

// True when the header word is valid; fills the record's header fields (not the tables).
bool texgenParseHeader(const uint8_t* blob, const uint8_t* blobEnd, TexgenPackageHeader* out);
TexgenPackage* texgenLoadPackage(TexgenInstance* instance, const void* blob, uint32_t size,
                                 const TexgenSettings* settings);
void texgenUnloadPackage(TexgenPackage* package);
// Builds the node records' input and consumer lists in the edge storage (2 E entries).
void texgenLinkNodes(TexgenPackage* package, uint32_t* edges);

// The node's code in the blob, and its kind, inline flag and input count.
const uint8_t* texgenNodeCode(const TexgenPackage* package, uint32_t node);
uint32_t texgenNodeKind(const TexgenPackage* package, uint32_t node);
bool texgenNodeIsInline(const TexgenPackage* package, uint32_t node);
inline uint32_t texgenNodeInputCount(const TexgenNodeRecord& record) {
    return record.inputCountAndFlags & kNodeInputCountMask;
}

// One output entry of the blob.
struct TexgenOutputEntry {
    uint32_t id;
    uint16_t format;
    uint8_t flags;
    uint32_t node;
};
TexgenOutputEntry texgenOutputEntry(const TexgenPackage* package, uint32_t index);
// The index of the output id by binary search, or -1.
int32_t texgenFindOutputId(const TexgenPackage* package, uint32_t id);

// The per-kind readers of node input references (kinds 0-37; others have none).
struct TexgenNodeInputs {
    uint32_t count;
    uint32_t nodes[kTexgenMaxNodeInputs];
    bool dynamic; // the active inputs are chosen per request
};
// False when the code is too short for the references its kind names. Program nodes (kinds 8 and 9) name
// their inputs in lists: texgenReadProgramNodeLayout.
bool texgenReadNodeInputs(const uint8_t* code, const uint8_t* blobEnd, TexgenNodeInputs* out);

// Where a program node's (kinds 8 and 9) code keeps its references, all as offsets into the code. Byte 4
// holds the flags: bit 1 a sampled-node list follows the size, bit 2 a size program, bit 7 a rectangle,
// bits 3-4 and 5-6 the modes of the two 4-vectors; bytes 6-7 the count of referenced nodes; +8 the data
// offset of the pattern tree (0 for none); from +12 the size program and the rectangle, then the sampled
// list (a count and the node indices), the referenced nodes, and, when byte 3 bits 4-5 are 3, the node
// whose image the output starts from. Its inputs are these nodes in that order.
struct TexgenProgramNodeLayout {
    uint32_t sizeProgramAt; // 0: none
    uint32_t rectAt;        // 0: none
    uint32_t sampledCount;
    uint32_t sampledAt;
    uint32_t referencedCount;
    uint32_t referencedAt;
    uint32_t backgroundInputAt; // 0: none
    uint32_t streamAt;          // the parameters after the references
};
inline constexpr uint8_t kProgramNodeSampledList = 0x02;
inline constexpr uint8_t kProgramNodeSizeProgram = 0x04;
inline constexpr uint8_t kProgramNodeRect = 0x80;
inline constexpr uint32_t kProgramNodeDataOffset = 8;
inline constexpr uint32_t kProgramNodeFixedBytes = 12;
// False when the code ends inside its fixed words or its references.
bool texgenReadProgramNodeLayout(const uint8_t* code, const uint8_t* blobEnd, TexgenProgramNodeLayout* out);
// The program node's input at an index below its total (sampled, referenced, background input).
uint32_t texgenProgramNodeInput(const uint8_t* code, const TexgenProgramNodeLayout& layout, uint32_t index);
inline uint64_t texgenProgramNodeInputCount(const TexgenProgramNodeLayout& layout) {
    return uint64_t(layout.sampledCount) + layout.referencedCount + (layout.backgroundInputAt != 0 ? 1 : 0);
}

} // namespace vireo
