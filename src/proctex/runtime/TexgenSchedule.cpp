// Which nodes a render request needs and in which order they are evaluated: marking, the steps of a
// request, the dependency walk of one node with its inline inputs, result hand-over and eviction. Every
// walk over the graph keeps its own stack of node indices (a package's graph may be deep).
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"
#include "proctex/runtime/TexgenRunLoop.h"

#include <cstring>

namespace vireo {

namespace {

bool scheduleHas(const TexgenBitSet& set, uint32_t node) {
    return (set.words[node / 32] >> (node % 32) & 1) != 0;
}

// The bounds are kept as a half-open range around the set bits: low is the smallest member, high
// one past the largest. Setting 37 in an empty set writes bit 5 of word 1 and gives low 37 and
// high 38.
void scheduleSet(TexgenBitSet& set, uint32_t node) {
    set.words[node / 32] |= 1u << (node % 32);
    if (node < set.low) {
        set.low = node;
    }
    if (node + 1 > set.high) {
        set.high = node + 1;
    }
}

// A bound moves only when its own node goes, by scanning to the next member. With 3 and 9 set,
// clearing 9 takes high from 10 down to 4.
void scheduleClear(TexgenBitSet& set, uint32_t node) {
    set.words[node / 32] &= ~(1u << (node % 32));
    if (node == set.low) {
        while (set.low < set.high && !scheduleHas(set, set.low)) {
            ++set.low;
        }
    }
    if (node + 1 == set.high) {
        while (set.high > set.low && !scheduleHas(set, set.high - 1)) {
            --set.high;
        }
    }
    // The empty form has low at bitCount and high at 0, so the next scheduleSet moves both bounds
    // to its node.
    if (set.low >= set.high) {
        set.low = set.bitCount;
        set.high = 0;
    }
}

// The effective inputs of a node for an entry: its dynamic record's active inputs, else its fixed list.
uint32_t scheduleInputs(const TexgenPackage* package, const TexgenRequest* request, uint32_t node,
                        const uint32_t** inputs) {
    const TexgenNodeRecord& record = package->nodes[node];
    // Without a request, or for one that carries no dynamic records, a dynamic node falls back to
    // its fixed list, which names every input it could read.
    if (record.dynamicIndex >= 0 && request != nullptr && request->dynamicInputs != nullptr) {
        const TexgenDynamicInputs& dynamic = request->dynamicInputs[record.dynamicIndex];
        *inputs = dynamic.active;
        return dynamic.activeCount;
    }
    *inputs = record.inputs;
    return texgenNodeInputCount(record);
}

// A node's consumer list comes from its record and ignores selection, so walks towards consumers
// ask here whether the edge is active under the request at hand.
bool scheduleReads(const TexgenPackage* package, const TexgenRequest* request, uint32_t consumer,
                   uint32_t node) {
    const uint32_t* inputs = nullptr;
    const uint32_t count = scheduleInputs(package, request, consumer, &inputs);
    for (uint32_t i = 0; i < count; ++i) {
        if (inputs[i] == node) {
            return true;
        }
    }
    return false;
}

// A handed-over node counts as usable too: its record keeps an image without pixels, and
// walkEvaluate or scheduleDeliver gets the pixels back before they are read.
bool scheduleHasUsableResult(const TexgenPackage* package, uint32_t node) {
    const TexgenNodeRecord& record = package->nodes[node];
    return record.result != nullptr;
}

// A stack of node indices from the instance's allocator, sized for the package.
struct ScheduleStack {
    TexgenPackage* package;
    uint32_t* nodes;
    uint32_t size;
    uint32_t capacity;

    // A room of zero still asks for one entry. A failed allocation leaves nodes null, push then
    // refuses, and a walk that ends on size 0 stops at once.
    explicit ScheduleStack(TexgenPackage* owner, uint32_t room) : package(owner), size(0), capacity(room) {
        nodes = static_cast<uint32_t*>(texgenAllocate(owner->instance, 4ull * (room == 0 ? 1 : room), 16));
    }
    ~ScheduleStack() { texgenFree(package->instance, nodes); }
    ScheduleStack(const ScheduleStack&) = delete;
    ScheduleStack& operator=(const ScheduleStack&) = delete;
    bool push(uint32_t node) {
        if (nodes == nullptr || size == capacity) {
            return false;
        }
        nodes[size++] = node;
        return true;
    }
};

// Replays the queue up to the request, and the last entry that names the node decides. An earlier
// render will leave a result, so nothing is needed; an input batch makes it stale again. With a
// render of node 5 followed by a batch that affects node 5, the answer is true; in the opposite
// order it is false.
bool scheduleNeedsEvaluation(TexgenPackage* package, TexgenRequest* request, uint32_t node) {
    bool needs = !scheduleHasUsableResult(package, node);
    for (TexgenRequest* at = package->requests; at != nullptr && at != request; at = at->next) {
        if (scheduleHas(at->needed, node)) {
            needs = (at->flags & kRequestInputBatch) != 0;
        }
    }
    return needs;
}

// The earlier request now evaluates the node, so the next later one that had planned to can use
// that result. The search ends at an input batch, because requests behind it need the node
// evaluated with the new inputs.
void scheduleTakeFromLater(TexgenRequest* request, uint32_t node) {
    for (TexgenRequest* at = request->next; at != nullptr; at = at->next) {
        if ((at->flags & kRequestInputBatch) != 0) {
            return;
        }
        if (scheduleHas(at->needed, node)) {
            scheduleClear(at->needed, node);
            return;
        }
    }
}

} // namespace

void texgenMarkNeeded(TexgenRequest* request, uint32_t root) {
    TexgenPackage* package = request->package;
    // Each node is pushed at most once: it is marked before its inputs are pushed.
    ScheduleStack stack(package, package->nodeCount + kTexgenMaxNodeInputs);
    stack.push(root);
    while (stack.size != 0) {
        const uint32_t node = stack.nodes[--stack.size];
        // A node that will have a valid result ends its branch here. Its inputs are not visited,
        // so only the missing part of the graph gets marked.
        if (scheduleHas(request->needed, node) || !scheduleNeedsEvaluation(package, request, node)) {
            continue;
        }
        scheduleTakeFromLater(request, node);
        scheduleSet(request->needed, node);
        const uint32_t* inputs = nullptr;
        const uint32_t count = scheduleInputs(package, request, node, &inputs);
        // Inputs are those active under this request's selection, so branches that a dynamic node
        // has switched off are not evaluated for it.
        for (uint32_t i = 0; i < count; ++i) {
            if (!scheduleHas(request->needed, inputs[i])) {
                stack.push(inputs[i]);
            }
        }
    }
}

// Walks the opposite way to texgenMarkNeeded, from a changed node to all that read it. In a batch
// the needed set therefore means results that become stale, not nodes to evaluate, and the other
// walks treat it so.
void texgenMarkAffected(TexgenRequest* batch, uint32_t root) {
    TexgenPackage* package = batch->package;
    ScheduleStack stack(package, package->nodeCount + 1);
    // An already marked root ends the call, which relies on its consumers having been followed
    // when it was marked.
    if (scheduleHas(batch->needed, root)) {
        return;
    }
    scheduleSet(batch->needed, root);
    stack.push(root);
    while (stack.size != 0) {
        const uint32_t node = stack.nodes[--stack.size];
        const TexgenNodeRecord& record = package->nodes[node];
        for (uint32_t i = 0; i < record.consumerCount; ++i) {
            const uint32_t consumer = record.consumers[i];
            if (!scheduleHas(batch->needed, consumer) && scheduleReads(package, batch, consumer, node)) {
                // Marking before the push puts each node on the stack at most once, so nodeCount +
                // 1 entries are enough.
                scheduleSet(batch->needed, consumer);
                stack.push(consumer);
            }
        }
    }
}

// Finds the first request, from the given one on, that will still read the node's present result.
// Callers drop the result on null, and texgenEvict uses the returned request to rank results by
// how soon they are wanted.
TexgenRequest* texgenIsStillNeeded(TexgenRequest* request, uint32_t node) {
    TexgenPackage* package = request->package;
    for (TexgenRequest* at = request; at != nullptr; at = at->next) {
        if ((at->flags & kRequestInputBatch) != 0) {
            // From this batch on the present result is stale, so whatever later requests want is a
            // new evaluation and not this image.
            if (scheduleHas(at->needed, node)) {
                return nullptr;
            }
            continue;
        }
        if ((at->flags & kRequestMarker) != 0) {
            continue;
        }
        // An undelivered output needs the result even when no consumer is left to evaluate, so
        // this test comes before the consumer walk.
        if (scheduleHas(at->outputNodes, node)) {
            return at;
        }
        // Consumers, and through inline consumers their consumers, that the request still evaluates.
        ScheduleStack stack(package, package->nodeCount + 1);
        stack.push(node);
        while (stack.size != 0) {
            const uint32_t current = stack.nodes[--stack.size];
            const TexgenNodeRecord& record = package->nodes[current];
            for (uint32_t i = 0; i < record.consumerCount; ++i) {
                const uint32_t consumer = record.consumers[i];
                if (!scheduleReads(package, at, consumer, current)) {
                    continue;
                }
                if (scheduleHas(at->needed, consumer)) {
                    return at;
                }
                // An inline consumer is evaluated inside the step of the node that reads it, so
                // the present result is still read if one of the consumer's own consumers is
                // pending.
                if (texgenNodeIsInline(package, consumer)) {
                    stack.push(consumer);
                }
            }
        }
    }
    return nullptr;
}

void texgenInitDynamicInputs(TexgenPackage* package, TexgenRequest* request) {
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        const TexgenNodeRecord& record = package->nodes[node];
        if (record.dynamicIndex < 0) {
            continue;
        }
        TexgenDynamicInputs& dynamic = request->dynamicInputs[record.dynamicIndex];
        // All fixed inputs start out active and the parameters zero; the decoding hook, when
        // installed, then changes the record in place. Without a hook the full list stands.
        dynamic.activeCount = texgenNodeInputCount(record);
        for (uint32_t i = 0; i < dynamic.activeCount && i < kTexgenMaxNodeInputs; ++i) {
            dynamic.active[i] = record.inputs[i];
        }
        std::memset(dynamic.params, 0, sizeof(dynamic.params));
        if (g_texgenEvalHooks.decodeDynamicInputs != nullptr) {
            g_texgenEvalHooks.decodeDynamicInputs(package, node, &dynamic);
        } else {
            // Undecoded: the code's kind and size byte stand for the header.
            std::memcpy(dynamic.params, texgenNodeCode(package, node), 2);
        }
    }
}

// Insertion sort of the outputs by producing node. The node cursor rises through the indices, so
// targets must rise too, and scheduleDeliver needs the outputs of one node side by side. Nodes 7,
// 3, 7 become 3, 7, 7; the strict comparison keeps the two outputs of node 7 in their given order.
void texgenPlaceRender(TexgenPackage* package, TexgenRequest* request) {
    uint32_t* outputs = request->outputs;
    for (uint32_t i = 1; i < request->outputCount; ++i) {
        const uint32_t value = outputs[i];
        const uint32_t node = texgenOutputEntry(package, value).node;
        uint32_t j = i;
        while (j > 0 && texgenOutputEntry(package, outputs[j - 1]).node > node) {
            outputs[j] = outputs[j - 1];
            --j;
        }
        outputs[j] = value;
    }
    // The two sets differ: a node whose result already exists is not marked needed, yet it must
    // stay in outputNodes so that its result is held until delivery.
    for (uint32_t i = 0; i < request->outputCount; ++i) {
        const uint32_t node = texgenOutputEntry(package, outputs[i]).node;
        texgenMarkNeeded(request, node);
        scheduleSet(request->outputNodes, node);
    }
    request->outputCursor = 0;
    request->nodeCursor = 0;
}

// Moves nodeCursor to the next node with work and returns what to do there: 1 evaluate, 4 deliver,
// 5 both, 8 when all outputs are delivered. With target 6 and the ordinary nodes 2 and 6 needed,
// the calls stop at 2 with 1 and then at 6 with 5. Going by rising index relies on inputs having
// lower indices than their consumers.
uint32_t texgenNextStep(TexgenRequest* request) {
    TexgenPackage* package = request->package;
    if (request->outputCursor >= request->outputCount) {
        return 8;
    }
    const uint32_t target = texgenOutputEntry(package, request->outputs[request->outputCursor]).node;
    for (;;) {
        const uint32_t cursor = request->nodeCursor;
        uint32_t result = cursor == target ? 4 : 0;
        // Inline nodes are passed over although they can be marked needed: the walk of a consumer
        // evaluates them in frames of its own.
        if (cursor < package->nodeCount && scheduleHas(request->needed, cursor) &&
            !texgenNodeIsInline(package, cursor)) {
            // While the restart bit is set, needed nodes without the keep flag are put off.
            // Eviction dropped them because the current output can do without them, and evaluating
            // them now would fill the memory again.
            const bool skipped =
                (request->restart & 1) != 0 && (package->nodes[cursor].requestPosition & kNodeKeep) == 0;
            if (!skipped) {
                result |= 1;
            }
        }
        if (result != 0) {
            return result;
        }
        if (cursor >= package->nodeCount) {
            // The target lies behind the cursor (a restart moved past it): deliver from where it is.
            request->nodeCursor = target;
            continue;
        }
        ++request->nodeCursor;
    }
}

// ---- the dependency walk of one node ----

namespace {

// State of one node's evaluation. The frames lie in a single array that does not grow, so the
// parent and child pointers between them stay valid for the whole walk.
struct ScheduleWalk {
    TexgenPackage* package;
    TexgenRequest* request;
    TexgenEvalFrame* frames; // in visiting order: a frame's children follow it
    uint32_t frameCount;
    uint32_t capacity;
};

void walkFillSlots(ScheduleWalk& walk, TexgenEvalFrame& frame, uint32_t node) {
    const uint32_t* inputs = nullptr;
    const uint32_t count = scheduleInputs(walk.package, walk.request, node, &inputs);
    frame.slotCount = count < kTexgenMaxNodeInputs ? count : kTexgenMaxNodeInputs;
    for (uint32_t i = 0; i < frame.slotCount; ++i) {
        // A starting state only; walkVisit turns each slot into a child frame or a ready input
        // before anything is evaluated.
        frame.slots[i].state = kSlotEvaluate;
        frame.slots[i].node = inputs[i];
    }
}

void walkSynthesiseCopy(ScheduleWalk& walk, TexgenEvalFrame& frame, uint32_t node) {
    const TexgenNodeRecord& record = walk.package->nodes[node];
    if (record.dynamicIndex < 0) {
        return;
    }
    const TexgenDynamicInputs& dynamic = walk.request->dynamicInputs[record.dynamicIndex];
    if (dynamic.activeCount != 1) {
        return;
    }
    // A node whose selection leaves one active input evaluates as a copy of it: kind 5 for colour nodes,
    // else 4, at the size its decoded header gives (params[1]) and with its header's wrap bits (the low
    // three bits of params[3] are code byte 2's top three), the input at +4 and scale factors of 1.0.
    std::memset(frame.synthesised, 0, sizeof(frame.synthesised));
    // The top bit is a flag and not part of the kind: 0x8D gives kind 13, which is odd and
    // therefore becomes the colour copy.
    const uint32_t kind = dynamic.params[0] & 0x7F;
    frame.synthesised[0] = static_cast<uint8_t>((kind & 1) != 0 ? kTexgenCopyKindColor : kTexgenCopyKindGrey);
    frame.synthesised[1] = dynamic.params[1];
    // The three wrap bits go back to the top of code byte 2: a value of 5 is stored as 0xA0.
    frame.synthesised[2] = static_cast<uint8_t>((dynamic.params[3] & 7) << 5);
    std::memcpy(frame.synthesised + 4, &dynamic.active[0], 4);
    const float one = 1.0f;
    std::memcpy(frame.synthesised + 8, &one, 4);
    std::memcpy(frame.synthesised + 12, &one, 4);
    // The code pointer now leads into the frame itself, so a frame must not be moved or copied
    // once it is filled.
    frame.code = frame.synthesised;
    frame.slotCount = 1;
    frame.slots[0].state = kSlotEvaluate;
    frame.slots[0].node = dynamic.active[0];
}

TexgenEvalFrame* walkAddFrame(ScheduleWalk& walk, TexgenEvalFrame* parent, uint32_t node) {
    if (walk.frameCount == walk.capacity) {
        return nullptr;
    }
    TexgenEvalFrame& frame = walk.frames[walk.frameCount++];
    std::memset(static_cast<void*>(&frame), 0, sizeof(frame));
    frame.parent = parent;
    frame.node = node;
    frame.code = texgenNodeCode(walk.package, node);
    // Taken from the node's own code before walkSynthesiseCopy can replace it, since the copy's
    // first byte holds only the kind and would lose the flag.
    frame.flag7Clear = (frame.code[0] & 0x80) == 0 ? 1 : 0;
    walkFillSlots(walk, frame, node);
    // Only the root frame can become a copy. An inline child with one active input keeps its own
    // code and just has the single slot.
    if (parent == nullptr) {
        walkSynthesiseCopy(walk, frame, node);
    }
    return &frame;
}

// Visits the frames in order; each frame's inline inputs get child frames appended behind it.
void walkVisit(ScheduleWalk& walk) {
    TexgenPackage* package = walk.package;
    // frameCount grows while the loop runs, so appended children are visited in turn and nested
    // inline nodes need no recursion. An inline node read through two slots gets two frames.
    for (uint32_t at = 0; at < walk.frameCount; ++at) {
        TexgenEvalFrame* frame = &walk.frames[at];
        for (uint32_t i = 0; i < frame->slotCount; ++i) {
            TexgenFrameSlot& slot = frame->slots[i];
            if (texgenNodeIsInline(package, slot.node)) {
                slot.child = walkAddFrame(walk, frame, slot.node);
                frame = &walk.frames[at];
                // When the frames run out the slot is marked ready instead, and walkEvaluate takes
                // whatever result the node's record holds.
                slot.state = slot.child != nullptr ? kSlotChild : kSlotReady;
                continue;
            }
            slot.state = kSlotReady;
            TexgenNodeRecord& record = package->nodes[slot.node];
            // evictCandidate passes over marked nodes, so an eviction that runs during this
            // evaluation cannot take an input away. walkRelease removes the mark.
            record.inputCountAndFlags |= kNodeInUse;
            if ((record.inputCountAndFlags & kNodeHandedOver) != 0) {
                // Noted on the root frame so that walkEvaluate scans for results to restore only
                // when there is one.
                walk.frames[0].flags |= kFrameHandedOverInput;
            }
        }
    }
}

void walkTellEvaluation(TexgenPackage* package, TexgenRequest* request, uint32_t phase, uint32_t node) {
    if (auto tell =
            texgenCallback<TexgenNodeEvaluationCallback>(package->instance, kTexgenCallbackNodeEvaluation)) {
        tell(package, request->tag, phase, node);
    }
}

// Evaluates children before their parents: the frames in reverse visiting order.
void walkEvaluate(ScheduleWalk& walk) {
    TexgenPackage* package = walk.package;
    // All handed-over inputs are restored before the first frame is evaluated. A node found in
    // several slots is restored once, because its flag is clear by the second visit.
    if ((walk.frames[0].flags & kFrameHandedOverInput) != 0) {
        for (uint32_t f = 0; f < walk.frameCount; ++f) {
            for (uint32_t i = 0; i < walk.frames[f].slotCount; ++i) {
                const uint32_t input = walk.frames[f].slots[i].node;
                if ((package->nodes[input].inputCountAndFlags & kNodeHandedOver) != 0) {
                    texgenMakeResultExclusive(package, input);
                }
            }
        }
    }
    // Children always lie behind their parent, so going backwards completes them first. Three
    // frames run as 2, 1, 0, with the root last.
    for (uint32_t f = walk.frameCount; f-- > 0;) {
        TexgenEvalFrame& frame = walk.frames[f];
        for (uint32_t i = 0; i < frame.slotCount; ++i) {
            TexgenFrameSlot& slot = frame.slots[i];
            // The images are looked up only now because restoring an input replaces the image in
            // its record, and a child's result does not exist until its own frame has run.
            slot.image = slot.state == kSlotChild ? slot.child->result : package->nodes[slot.node].result;
        }
        if (g_texgenEvalHooks.evaluateNode != nullptr) {
            g_texgenEvalHooks.evaluateNode(walk.request, &frame, frame.node);
        }
    }
}

// Adds in 64 bits and stops at the largest int32_t, so a cost of 0x7FFFFFFF plus 1 stays where it
// is instead of turning negative and upsetting the eviction order.
int32_t walkAddCost(int32_t total, int32_t more) {
    const int64_t sum = static_cast<int64_t>(total) + more;
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(sum);
}

// Releases what the walk held: child results, the in-use marks of the inputs, and the inputs' results
// that no later request needs; sums the inputs' costs into the node's.
void walkRelease(ScheduleWalk& walk, uint32_t node) {
    TexgenPackage* package = walk.package;
    TexgenNodeRecord& root = package->nodes[node];
    root.cost = 0;
    // Stops before frame 0, which stands for the node itself; only the images of inline children
    // end with the walk.
    for (uint32_t f = walk.frameCount; f-- > 1;) {
        TexgenEvalFrame& child = walk.frames[f];
        texgenImageRelease(package, child.result);
        child.result = nullptr;
    }
    for (uint32_t f = 0; f < walk.frameCount; ++f) {
        TexgenEvalFrame& frame = walk.frames[f];
        for (uint32_t i = 0; i < frame.slotCount; ++i) {
            if (frame.slots[i].state != kSlotReady) {
                continue;
            }
            TexgenNodeRecord& input = package->nodes[frame.slots[i].node];
            // An input read through several slots is handled at its first ready slot. Later slots
            // find the mark gone, so its cost is added once and its result dropped at most once.
            if ((input.inputCountAndFlags & kNodeInUse) == 0) {
                continue;
            }
            input.inputCountAndFlags &= static_cast<uint16_t>(~kNodeInUse);
            root.cost = walkAddCost(root.cost, input.cost);
            if (texgenIsStillNeeded(walk.request, frame.slots[i].node) == nullptr) {
                texgenDropResult(package, frame.slots[i].node);
            }
        }
    }
}

// Cost shift adjustments of the node kinds whose evaluation costs more than its size says.
uint32_t walkKindCostShift(uint32_t kind) {
    switch (kind) {
    case 8:
    case 9:
        return 4; // pattern trees
    case 14:
    case 15:
    case 18:
    case 19:
        return 2; // warps
    case 20:
    case 21:
    case 22:
    case 23:
        return 3; // blurs
    default:
        return 0;
    }
}

// Records the size weight, a base-two logarithm, and adds the node's own cost to the input costs
// summed by walkRelease. Without a result, size byte 0xAA gives 10 + 10 = 20, and an odd kind
// makes it 22. For blur kind 21 the shift is 22 - 10 + 3 = 15, so 32768 is added.
void walkAccountCost(TexgenPackage* package, uint32_t node) {
    TexgenNodeRecord& record = package->nodes[node];
    const uint32_t kind = texgenNodeKind(package, node);
    uint32_t weight = 0;
    if (record.result != nullptr) {
        weight = record.result->log2Width + record.result->log2Height + (record.result->format & 0x0F);
    } else {
        const uint8_t size = texgenNodeCode(package, node)[1];
        weight = (size >> 4) + (size & 0x0F);
    }
    weight += (kind & 1) != 0 ? 2 : 0;
    record.sizeWeight = static_cast<uint16_t>(weight);
    // Subtracting the smaller of weight and 10 keeps the unsigned value from wrapping: a weight of
    // 6 gives 0, so small nodes all start from the same cost.
    const uint32_t shift = weight - (weight < 10 ? weight : 10) + walkKindCostShift(kind);
    // A shift of 31 would already leave the int32_t range, so it is replaced by the maximum before
    // the addition.
    record.cost = walkAddCost(record.cost, shift >= 31 ? 0x7FFFFFFF : static_cast<int32_t>(1u << shift));
}

void scheduleWalkNode(TexgenRequest* request, uint32_t node) {
    TexgenPackage* package = request->package;
    ScheduleWalk walk{package, request, nullptr, 0, package->nodeCount + 1};
    walk.frames = static_cast<TexgenEvalFrame*>(
        texgenAllocate(package->instance, sizeof(TexgenEvalFrame) * walk.capacity, 16));
    // Without memory for the frames the node is given up for this request: its needed bit goes,
    // its record stays as it was, and texgenStep moves on.
    if (walk.frames == nullptr) {
        scheduleClear(request->needed, node);
        return;
    }
    walkAddFrame(walk, nullptr, node);
    walkVisit(walk);
    walkTellEvaluation(package, request, 0, node);
    walkEvaluate(walk);
    // Must come before walkRelease. With the bit still set, texgenIsStillNeeded would see this
    // node as a pending consumer of each input, and no input's result would be dropped.
    scheduleClear(request->needed, node);
    walkTellEvaluation(package, request, 1, node);
    // The release starts the cost again from zero with the inputs' sum, so the node's own share
    // can only be added after it.
    walkRelease(walk, node);
    walkAccountCost(package, node);
    texgenFree(package->instance, walk.frames);
}

// Converts and announces all outputs of one node in a single step, then lets go of its result. It
// relies on texgenPlaceRender having placed these outputs next to each other.
void scheduleDeliver(TexgenRequest* request, uint32_t node) {
    TexgenPackage* package = request->package;
    TexgenNodeRecord& record = package->nodes[node];
    if ((record.inputCountAndFlags & kNodeHandedOver) != 0) {
        texgenMakeResultExclusive(package, node);
    }
    bool tookOver = false;
    while (request->outputCursor < request->outputCount) {
        const uint32_t output = request->outputs[request->outputCursor];
        const TexgenOutputEntry entry = texgenOutputEntry(package, output);
        if (entry.node != node) {
            break;
        }
        // Only the last output of the node may consume the image; an earlier conversion that took
        // it would leave the following ones without a source.
        const bool last =
            request->outputCursor + 1 == request->outputCount ||
            texgenOutputEntry(package, request->outputs[request->outputCursor + 1]).node != node;
        bool mayTakeOver = false;
        if (last) {
            // The bit must go before the question is asked, or this request itself would be
            // reported as still needing the node.
            scheduleClear(request->outputNodes, node);
            mayTakeOver = texgenIsStillNeeded(request, node) == nullptr;
        }
        bool consumed = false;
        TexgenOutputState converted{};
        // A missing hook counts as a failed conversion. A failed output keeps its old data and is
        // not announced, but the cursor still passes it, so one failure does not stall the
        // request.
        const int32_t failed =
            g_texgenEvalHooks.convertOutput != nullptr
                ? g_texgenEvalHooks.convertOutput(package, record.result, &converted, output, entry.format,
                                                  mayTakeOver ? &consumed : nullptr)
                : 1;
        if (failed == 0) {
            void* replaced = nullptr;
            {
                // The lock covers just the exchange of the output's data and state. Freeing the
                // old chain and calling the host happen after it is released.
                TexgenLockGuard guard(package->outputLock);
                replaced = package->outputs[output].data.pixels;
                package->outputs[output].data = converted.data;
                package->outputs[output].state = kOutputStateReady;
            }
            // A chain the runtime allocated lives until it is fetched (the fetch hands it over), the output
            // is converted again or the package goes.
            texgenFree(package->instance, replaced);
            if (auto ready = texgenCallback<TexgenOutputReadyCallback>(package->instance,
                                                                       kTexgenCallbackOutputReady)) {
                ready(package, output, request->tag);
            }
        }
        tookOver = tookOver || consumed;
        ++request->outputCursor;
    }
    record.inputCountAndFlags &= static_cast<uint16_t>(~kNodeInUse);
    if (tookOver) {
        // The conversion consumed the result.
        record.result = nullptr;
    } else if (texgenIsStillNeeded(request, node) == nullptr) {
        texgenDropResult(package, node);
    }
}

} // namespace

// The flag is only ever set to true here, so the caller has to clear it before the first step.
void texgenStep(TexgenRequest* request, bool* finished) {
    TexgenPackage* package = request->package;
    const uint32_t decision = texgenNextStep(request);
    if (decision == 8) {
        *finished = true;
        return;
    }
    // texgenNextStep may have moved the cursor, so the node is read after it. The node is marked
    // in use for the whole step, which keeps eviction from dropping a fresh result between
    // evaluation and delivery.
    const uint32_t node = request->nodeCursor;
    package->nodes[node].inputCountAndFlags |= kNodeInUse;
    if ((decision & 1) != 0) {
        scheduleWalkNode(request, node);
    }
    if ((decision & 4) != 0) {
        scheduleDeliver(request, node);
        // The output that eviction made room for is delivered, so the postponed nodes get their
        // turn. The cursor returns to the lowest needed node: with 4 and 9 needed it is set to 4.
        // When low is not a node index, as in an empty set, it starts at 0. scheduleDeliver has
        // already removed the in-use mark.
        if ((request->restart & 1) != 0) {
            request->restart &= static_cast<uint8_t>(~1u);
            request->nodeCursor = request->needed.low < package->nodeCount ? request->needed.low : 0;
            return;
        }
    }
    package->nodes[node].inputCountAndFlags &= static_cast<uint16_t>(~kNodeInUse);
    ++request->nodeCursor;
}

// ---- results: drop, hand-over, eviction ----

void texgenDropResult(TexgenPackage* package, uint32_t node) {
    TexgenNodeRecord& record = package->nodes[node];
    // The pixels of a handed-over result are with the host, which is told to forget them. Only the
    // image header is left here, and it goes back to the pool rather than through
    // texgenImageRelease.
    if ((record.inputCountAndFlags & kNodeHandedOver) != 0) {
        if (auto handOver =
                texgenCallback<TexgenHandOverCallback>(package->instance, kTexgenCallbackResultHandOver)) {
            handOver(package, kTexgenHandOverForget, node, nullptr, 0);
        }
        record.inputCountAndFlags &= static_cast<uint16_t>(~kNodeHandedOver);
        package->instance->imagePool.give(record.result);
        record.result = nullptr;
        return;
    }
    texgenImageRelease(package, record.result);
    record.result = nullptr;
}

void texgenHandOverResult(TexgenPackage* package, uint32_t node) {
    TexgenNodeRecord& record = package->nodes[node];
    TexgenImage* image = record.result;
    // A shared image is left alone because releasing one reference would not free its pixels.
    if (image == nullptr || image->referenceCount > 1 || (record.inputCountAndFlags & kNodeHandedOver) != 0) {
        return;
    }
    // The replacement header is taken first, so a failure here leaves the node with its result and
    // the host untold.
    auto* kept = static_cast<TexgenImage*>(package->instance->imagePool.take());
    if (kept == nullptr) {
        return;
    }
    *kept = *image;
    kept->pixelsOwned = 0;
    if (auto handOver =
            texgenCallback<TexgenHandOverCallback>(package->instance, kTexgenCallbackResultHandOver)) {
        // The host has to copy the pixels during this call, since the image is released right
        // after it.
        handOver(package, kTexgenHandOverKeep, node, image->pixels, texgenImageByteSize(image));
    }
    texgenImageRelease(package, image);
    kept->pixels = nullptr;
    record.result = kept;
    record.inputCountAndFlags |= kNodeHandedOver;
}

void texgenMakeResultExclusive(TexgenPackage* package, uint32_t node) {
    TexgenNodeRecord& record = package->nodes[node];
    TexgenImage* kept = record.result;
    if (kept == nullptr || (record.inputCountAndFlags & kNodeHandedOver) == 0) {
        return;
    }
    TexgenImage* fresh =
        texgenImageCreate(package->instance, kept->log2Width, kept->log2Height, kept->format);
    // The handed-over flag is still set during this allocation, so an eviction it causes passes
    // over this node.
    if (fresh != nullptr && !texgenImageAllocatePixels(package, fresh)) {
        texgenImageRelease(package, fresh);
        fresh = nullptr;
    }
    if (fresh != nullptr) {
        if (auto handOver =
                texgenCallback<TexgenHandOverCallback>(package->instance, kTexgenCallbackResultHandOver)) {
            handOver(package, kTexgenHandOverRestore, node, fresh->pixels, texgenImageByteSize(fresh));
        }
    }
    package->instance->imagePool.give(kept);
    // When no image could be had the record ends up without a result, and the flag is cleared in
    // that case as well.
    record.result = fresh;
    record.inputCountAndFlags &= static_cast<uint16_t>(~kNodeHandedOver);
}

namespace {

bool evictCandidate(const TexgenPackage* package, uint32_t node) {
    const TexgenNodeRecord& record = package->nodes[node];
    return record.result != nullptr && (record.inputCountAndFlags & (kNodeInUse | kNodeHandedOver)) == 0;
}

// High keys go first: large results that are cheap to make again. Weight 20 counts as 2^13 = 8192,
// so a cost of 1024 gives 7168, while a cost of 32768 gives -24576 and is dropped late.
int64_t evictKey(const TexgenNodeRecord& record) {
    const uint32_t w = record.sizeWeight;
    return (int64_t{1} << (w - (w < 7 ? w : 7))) - record.cost;
}

uint64_t evictSize(const TexgenNodeRecord& record) {
    return uint64_t{1} << (record.sizeWeight < 40 ? record.sizeWeight : 40);
}

void evictDrop(TexgenPackage* package, uint32_t kind, uint32_t node) {
    texgenDropResult(package, node);
    // For kind 0 the cache is trimmed after each drop, before evictGroup looks at the usage again.
    if (kind == 0) {
        reclaimKernelJobs(package->instance, package);
        package->blockCache.trim(false);
    }
}

bool evictAbove(const TexgenPackage* package, uint32_t kind, uint64_t target) {
    return package->budget.usage[kind] > target;
}

// Drops the candidates of one group (their request position): all when that is not enough, else by
// ascending eviction key from the end until usage is at the target.
// With spareKept, candidates with the keep flag stay.
uint32_t evictGroup(TexgenPackage* package, uint32_t kind, uint64_t target, uint16_t position,
                    TexgenRequest* request, bool spareKept = false) {
    uint32_t count = 0;
    uint64_t sum = 0;
    // The package's scratch block serves as the index list here and in evictHandOver, so it needs
    // room for one index per node and the two must not overlap in time.
    uint32_t* chosen = reinterpret_cast<uint32_t*>(package->evictionScratch);
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        const uint16_t field = package->nodes[node].requestPosition;
        if (evictCandidate(package, node) && (field & 0x7FFF) == position &&
            !(spareKept && (field & kNodeKeep) != 0)) {
            chosen[count++] = node;
            sum += evictSize(package->nodes[node]);
        }
    }
    // With usage 100, target 40 and a group of 30, 70 would remain, so the whole group goes
    // without further checks. A group of 80 could leave 20, so usage is tested before each drop.
    // The inner comparison keeps the difference from wrapping, as the sizes are estimates.
    const bool all = package->budget.usage[kind] - (sum < package->budget.usage[kind] ? sum : 0) > target;
    for (uint32_t i = 1; i < count; ++i) {
        const uint32_t value = chosen[i];
        uint32_t j = i;
        while (j > 0 && evictKey(package->nodes[chosen[j - 1]]) > evictKey(package->nodes[value])) {
            chosen[j] = chosen[j - 1];
            --j;
        }
        chosen[j] = value;
    }
    uint32_t dropped = 0;
    for (uint32_t i = count; i-- > 0;) {
        if (!all && !evictAbove(package, kind, target)) {
            break;
        }
        evictDrop(package, kind, chosen[i]);
        ++dropped;
        // The request has to evaluate the node again. This must follow the drop, because
        // texgenMarkNeeded ignores a node that still has its result.
        if (request != nullptr) {
            texgenMarkNeeded(request, chosen[i]);
        }
    }
    return dropped;
}

bool evictHasKeep(const TexgenNodeRecord& record) {
    return (record.requestPosition & kNodeKeep) != 0;
}

void evictSetKeep(TexgenNodeRecord& record) {
    record.requestPosition = kNodeKeep; // kept, and no request position
}

// The first request's walk towards its current output: the producing node and, through every kept node
// that has no usable result, its effective inputs get the keep flag; every other node loses it.
void evictMarkKeep(TexgenPackage* package, TexgenRequest* first, uint32_t target) {
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        package->nodes[node].requestPosition &= static_cast<uint16_t>(~kNodeKeep);
    }
    ScheduleStack stack(package, package->nodeCount + 1);
    evictSetKeep(package->nodes[target]);
    stack.push(target);
    while (stack.size != 0) {
        const uint32_t node = stack.nodes[--stack.size];
        // A node with a result can be used as it is, so what lies behind it is not needed for this
        // output and gets no keep flag.
        if (scheduleHasUsableResult(package, node)) {
            continue;
        }
        const uint32_t* inputs = nullptr;
        const uint32_t count = scheduleInputs(package, first, node, &inputs);
        for (uint32_t i = 0; i < count; ++i) {
            TexgenNodeRecord& input = package->nodes[inputs[i]];
            if (!evictHasKeep(input)) {
                evictSetKeep(input);
                stack.push(inputs[i]);
            }
        }
    }
}

// A consumer that will still be evaluated for the current output: kept, no request position, no usable
// result, not past the output's node.
bool evictConsumerPending(const TexgenPackage* package, uint32_t consumer, uint32_t target) {
    const TexgenNodeRecord& record = package->nodes[consumer];
    return evictHasKeep(record) && (record.requestPosition & 0x7FFF) == 0 &&
           !scheduleHasUsableResult(package, consumer) && consumer <= target;
}

// True when a consumer of the node still uses it for the current output: a pending consumer the node
// cursor has not passed, or a passed inline one (evaluated inside a later consumer's step) itself used so.
bool evictUsedForOutput(TexgenPackage* package, TexgenRequest* first, uint32_t node, uint32_t target) {
    ScheduleStack stack(package, package->nodeCount + 1);
    stack.push(node);
    while (stack.size != 0) {
        const uint32_t current = stack.nodes[--stack.size];
        const TexgenNodeRecord& record = package->nodes[current];
        for (uint32_t i = 0; i < record.consumerCount; ++i) {
            const uint32_t consumer = record.consumers[i];
            // Both tests apply on every level: the edge must be active for the request, and the
            // consumer must itself be waiting for the current output.
            if (!scheduleReads(package, first, consumer, current) ||
                !evictConsumerPending(package, consumer, target)) {
                continue;
            }
            if (consumer >= first->nodeCursor) {
                return true;
            }
            if (texgenNodeIsInline(package, consumer)) {
                stack.push(consumer);
            }
        }
    }
    return false;
}

// The first request's own results: keep what its current output still needs, drop the rest (marked needed
// again), and let its walk skip the dropped nodes until the output is delivered, then restart.
void evictForFirstRequest(TexgenPackage* package, uint32_t kind, uint64_t target, TexgenRequest* first) {
    const uint32_t output = texgenOutputEntry(package, first->outputs[first->outputCursor]).node;
    // With the restart bit clear, the first pass sets the keep flags and drops the other results.
    // The second pass then removes the flag from kept results that the output has finished with.
    // With the bit already set on entry, both passes do the latter.
    for (uint32_t pass = 0; pass < 2 && evictAbove(package, kind, target); ++pass) {
        bool candidates = false;
        for (uint32_t node = 0; node < package->nodeCount && !candidates; ++node) {
            candidates =
                evictCandidate(package, node) && (package->nodes[node].requestPosition & 0x7FFF) == 0;
        }
        if (!candidates) {
            return;
        }
        if ((first->restart & 1) == 0) {
            evictMarkKeep(package, first, output);
        } else {
            for (uint32_t node = 0; node < package->nodeCount; ++node) {
                TexgenNodeRecord& record = package->nodes[node];
                // The output's own node keeps its flag, since its result must last until delivery
                // even with no consumer left.
                if (node != output && evictCandidate(package, node) && evictHasKeep(record) &&
                    !evictUsedForOutput(package, first, node, output)) {
                    record.requestPosition &= static_cast<uint16_t>(~kNodeKeep);
                }
            }
        }
        // Kept nodes lost their request position; the others still name the request that needs them.
        const uint32_t dropped = evictGroup(package, kind, target, 0, first, true);
        // Tells texgenNextStep to pass over nodes without the keep flag, and later calls to refine
        // these flags instead of setting them anew, until texgenStep delivers the output.
        first->restart |= 1;
        if (dropped == 0) {
            return;
        }
    }
}

// Hands results to the host, largest first, until usage is at the target.
void evictHandOver(TexgenPackage* package, uint32_t kind, uint64_t target) {
    uint32_t* order = reinterpret_cast<uint32_t*>(package->evictionScratch);
    uint32_t count = 0;
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        if (!evictCandidate(package, node)) {
            continue;
        }
        // Inserts each candidate in descending order of weight while scanning: weights 12, 20, 16
        // end as 20, 16, 12.
        const uint16_t weight = package->nodes[node].sizeWeight;
        uint32_t j = count++;
        while (j > 0 && package->nodes[order[j - 1]].sizeWeight < weight) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = node;
    }
    // texgenHandOverResult can leave a shared image in place; usage then stays as it was and the
    // next result is tried.
    for (uint32_t i = 0; i < count && evictAbove(package, kind, target); ++i) {
        texgenHandOverResult(package, order[i]);
        if (kind == 0) {
            package->blockCache.trim(false);
        }
    }
}

} // namespace

// Frees memory in order of rising harm: results nobody needs, those of later requests from the
// last one back, the first request's own, and finally hand-over to the host. Each stage stops once
// usage is at the target.
void texgenEvict(TexgenPackage* package, uint32_t kind, uint64_t target) {
    uint32_t position = 0;
    for (TexgenRequest* at = package->requests; at != nullptr; at = at->next) {
        // Positions count render requests and markers but not input batches. They stay below
        // kNodeNoRequest, which is reserved for results that no request needs.
        if ((at->flags & kRequestInputBatch) == 0 && position < kNodeNoRequest) {
            at->position = position++;
            at->memorySum = 0;
        }
    }
    const uint32_t renderCount = position;
    for (uint32_t node = 0; node < package->nodeCount; ++node) {
        if (!evictCandidate(package, node)) {
            continue;
        }
        TexgenNodeRecord& record = package->nodes[node];
        TexgenRequest* needing =
            package->requests != nullptr ? texgenIsStillNeeded(package->requests, node) : nullptr;
        // The keep flag shares this field and has to survive the new position: while the first
        // request's restart bit is set, texgenNextStep and later evictions still go by it.
        const uint16_t keep = record.requestPosition & kNodeKeep;
        if (needing != nullptr) {
            record.requestPosition = static_cast<uint16_t>(keep | needing->position);
            needing->memorySum += evictSize(record);
        } else {
            record.requestPosition = static_cast<uint16_t>(keep | kNodeNoRequest);
        }
    }
    evictGroup(package, kind, target, kNodeNoRequest, nullptr);
    // With three requests this handles 2 and then 1, so results wanted furthest in the future go
    // first. Position 0 is left to evictForFirstRequest, which can spare what the current output
    // needs.
    for (uint32_t r = renderCount; r-- > 1 && evictAbove(package, kind, target);) {
        for (TexgenRequest* at = package->requests; at != nullptr; at = at->next) {
            if ((at->flags & kRequestInputBatch) == 0 && at->position == r && at->memorySum != 0) {
                evictGroup(package, kind, target, static_cast<uint16_t>(r), at);
            }
        }
    }
    TexgenRequest* first = nullptr;
    for (TexgenRequest* at = package->requests; at != nullptr && first == nullptr; at = at->next) {
        if ((at->flags & kRequestInputBatch) == 0) {
            first = at;
        }
    }
    // The cursor test protects the index into the outputs that evictForFirstRequest reads without
    // checking.
    if (first != nullptr && (first->flags & kRequestMarker) == 0 &&
        first->outputCursor < first->outputCount && evictAbove(package, kind, target)) {
        evictForFirstRequest(package, kind, target, first);
    }
    // Hand-over releases the pixels here, so it is tried only when a host callback is there to
    // keep them.
    if (evictAbove(package, kind, target) &&
        package->instance->callbacks[kTexgenCallbackResultHandOver] != nullptr) {
        evictHandOver(package, kind, target);
    }
}

} // namespace vireo
