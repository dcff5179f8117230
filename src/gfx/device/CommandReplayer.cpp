/*
 * Takes device commands out of a byte stream and carries them out on the real graphics device,
 * either on a render thread or on the calling one. One round picks the active ring, the stream's
 * own or that of the innermost captured list, reads an opcode, decodes its payload with a checked
 * reader and calls the matching device method through the addresses the payload carries. Where a
 * caller waits for a result, the result is written before the semaphore is signalled. Read space
 * goes back to the writer in batches, so that recording and replay can overlap. A payload that
 * does not add up gives a corrupt status: the main stream goes on with its next word, while
 * running lists are unwound. The list stack and the scratch arrays are shared by the thread's
 * loop, the replay of recorded bytes and lists run at once.
 */
#include "gfx/device/CommandReplayer.h"

#include "gfx/device/CapturedCommandList.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "gfx/device/DeviceCommands.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuSkinningBuffer.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/SkinningJob.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/device/ThreadedResources.h"
#include "gfx/device/VertexBuffer.h"
#include "math/VertexInputBindings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// The checked reader of one command's payload: every item is taken from the ring, which refuses (after its
// own report) an item that lies beyond the bytes it holds; the first refusal marks the command truncated
// and later items read as zero.
class CommandReader {
public:
    explicit CommandReader(ThreadedStreamBuffer& ring) : ring(ring) {}

    // Copied with memcpy because the stream aligns items to 4 bytes, which is too little for a
    // type with 64-bit members. T has to be plain data whose size and padding match what the
    // writer stored.
    template <typename T> [[gnu::always_inline]] T value() {
        T result{};
        if (const void* p = bytes(sizeof(T))) {
            std::memcpy(&result, p, sizeof(T));
        }
        return result;
    }
    // An address takes 8 bytes in the stream whatever the size of a pointer on the platform.
    template <typename T> T* pointer() { return reinterpret_cast<T*>(value<uint64_t>()); }
    // A flag fills a whole word, and any value but 0 counts as set.
    bool flag() { return value<uint32_t>() != 0; }
    // n bytes at the next 4-aligned position, valid until the next read; null when truncated.
    [[gnu::always_inline]] const void* bytes(uint32_t n) {
        // Once an item is missing nothing more is taken, since a later item that happened to fit
        // would come from the wrong place.
        if (truncated) {
            return nullptr;
        }
        const void* p = ring.reserveRead(n, 4);
        if (p == nullptr) {
            truncated = true;
        }
        return p;
    }
    // n bytes exactly at the position (no padding before or after), valid until the next read; null when
    // truncated.
    const void* unalignedBytes(uint32_t n) {
        if (truncated) {
            return nullptr;
        }
        // This alignment value turns padding off. The stage parameter bytes need that, as they
        // follow one another at odd lengths.
        const void* p = ring.reserveRead(n, ThreadedStreamBuffer::kUnalignedRecord);
        if (p == nullptr) {
            truncated = true;
        }
        return p;
    }
    Matrix4x4 matrix() { return value<Matrix4x4>(); }
    // A field that cannot be right (a length beyond what a command may carry): the command is corrupt.
    void markTruncated() { truncated = true; }
    ColorRGBA color() { return value<ColorRGBA>(); }
    bool isTruncated() const { return truncated; }
    // The read position goes back to the writer once a batch has been read (the ring publishes it as well
    // before the reader waits); publishNow gives it back at once.
    void publish() {
        // Batching spares an update of the shared position for every small command. An immediate
        // vertex takes 16 bytes with its opcode, so a run of them gives space back once per 128
        // vertices.
        if (ring.unpublishedReadBytes() >= kReleaseBatchBytes) {
            ring.releaseRead();
        }
    }
    void publishNow() { ring.releaseRead(); }
    static constexpr uint32_t kReleaseBatchBytes = 2048;
    ThreadedStreamBuffer& getRing() { return ring; }

    // A data block of length bytes: streamed into the scratch bytes when it is larger than half the
    // writer's ring (and not inside a captured list), else in place after a publish. Null when the block
    // cannot be read; a block of length 0 gives null as well.
    const void* dataBlock(uint32_t length, bool streamed, DynamicArray<uint8_t>& scratch) {
        // streamed has to match the way the writer stored the block. Otherwise size words and
        // markers would be taken for data, or data for markers, and the stream would be out of
        // step from there on.
        if (truncated) {
            return nullptr;
        }
        if (streamed) {
            return streamedBlock(length, scratch);
        }
        // Padded to a whole word, the largest lengths would wrap to a short reservation.
        if (length > kMaxInPlaceBlockBytes) {
            // A length of 0xFFFFFFFD plus 3 wraps to 0, while 0xFFFFFFFC, the largest one let
            // through, rounds to itself.
            return corrupt();
        }
        // What was read before the block, such as its header, is given back first, so that the
        // writer can use that space while the block is awaited. Pointers into the ring from
        // earlier reads are no longer valid after this.
        publishNow();
        // A length of 5 takes 8 bytes from the stream, which keeps the next item aligned; the
        // caller may use just the first 5.
        const void* p = bytes((length + 3u) & ~3u);
        return length != 0 ? p : nullptr;
    }
    // A streamed array of length bytes into the scratch bytes. The length comes from the stream, so the
    // scratch grows chunk by chunk as the bytes arrive rather than by the length up front; the size word
    // before the chunks must name the same length and every chunk must end in its marker, else the command
    // is corrupt. Null when the block cannot be read; a block of length 0 gives null as well.
    const void* streamedBlock(uint32_t length, DynamicArray<uint8_t>& scratch) {
        if (truncated) {
            return nullptr;
        }
        // Emptied first, so nothing of an earlier command's block is left. The scratch is shared,
        // so a second block read by the same command would overwrite the first.
        scratch.resizeUninitialized(0);
        if (readWord() != length) {
            return corrupt();
        }
        // A length of two and a half chunks takes three rounds, the last one with half a chunk,
        // and a marker follows each of them. For length 0 no round runs and the size word is all
        // that is consumed.
        for (uint32_t offset = 0; offset < length; offset += kStreamedArrayChunkSize) {
            const uint32_t n = std::min(length - offset, kStreamedArrayChunkSize);
            const void* chunk = ring.reserveRead(n, 4);
            if (chunk == nullptr) {
                return corrupt();
            }
            // The chunks read so far have to survive each growth, hence the second argument. The
            // array may move here, so its address is taken again after every resize.
            scratch.resizeUninitialized(static_cast<size_t>(offset) + n, true);
            std::memcpy(scratch.data() + offset, chunk, n);
            if (readWord() != kStreamedArrayMarker) {
                return corrupt();
            }
            // A block may be larger than the ring. Its first chunks must be given back before the
            // writer has room for the last ones; without this both sides would wait for each
            // other.
            ring.releaseRead();
        }
        return length != 0 ? scratch.data() : nullptr;
    }
    // A streamed array of length bytes into the destination (null: consumed and dropped).
    bool streamedArray(void* destination, uint32_t length) {
        if (truncated) {
            return false;
        }
        // A null destination still goes through here, because the bytes have to leave the stream:
        // otherwise the next opcode would be read from the middle of the array.
        if (!ring.readBlock(destination, length, 4, kStreamedArrayChunkSize)) {
            truncated = true;
        }
        return !truncated;
    }

private:
    // The next 4-byte word of the stream (a size word or a chunk marker); a value no block has when the
    // stream is cut short.
    uint32_t readWord() {
        // Goes to the ring directly and leaves the truncated mark alone; streamedBlock compares
        // the word and marks the command itself.
        const void* p = ring.reserveRead(4, 4);
        if (p == nullptr) {
            return kNoWord;
        }
        uint32_t word = 0;
        std::memcpy(&word, p, sizeof(word));
        return word;
    }
    const void* corrupt() {
        // Marks the command and gives null, so that a failed check can leave in a single
        // statement.
        truncated = true;
        return nullptr;
    }
    static constexpr uint32_t kNoWord = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxInPlaceBlockBytes = 0xFFFFFFFCu;

    ThreadedStreamBuffer& ring;
    // Set once and not cleared again; the next command gets a reader of its own.
    bool truncated = false;
};

// The read position goes back to the writer once a batch has been read (CommandReader::publish).
[[gnu::always_inline]] inline void replayReleaseBatch(ThreadedStreamBuffer& ring) {
    // The same batch rule for the quick path, which works on the ring without a reader.
    if (ring.unpublishedReadBytes() >= CommandReader::kReleaseBatchBytes) {
        ring.releaseRead();
    }
}

// There is no general body: a description type without a specialisation below does not build. Each
// of them stores the created state in the proxy, where the later set commands find it.
template <typename Desc> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<Desc>* proxy);
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<BlendStateDesc>* proxy) {
    proxy->real = device.createBlendState(proxy->desc);
}
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<DepthStateDesc>* proxy) {
    proxy->real = device.createDepthState(proxy->desc);
}
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<StencilStateDesc>* proxy) {
    proxy->real = device.createStencilState(proxy->desc);
}
template <> void createStateOnDevice(GraphicsDevice& device, ThreadedStateProxy<RasterStateDesc>* proxy) {
    proxy->real = device.createRasterState(proxy->desc);
}

// A null proxy stands for no state and reaches the device as null.
template <typename Desc> DeviceStateHandle realStateOf(const ThreadedStateProxy<Desc>* proxy) {
    return proxy == nullptr ? nullptr : proxy->real;
}

struct FourInts {
    int32_t values[4];
};

// The back end's surface behind a proxy: its own, or for a back-buffer proxy (or, where the position asks
// for it, a missing one) the back end's back-buffer surface of the kind.
RenderSurfaceHandle resolveSurface(GraphicsDevice& device, const ThreadedRenderSurface* proxy, bool color,
                                   bool missingIsBackBuffer) {
    // Discarding contents passes false for the missing case, so a null proxy gives null there and
    // nothing is discarded. Setting render targets passes true, so a null proxy means the back
    // buffer. The color flag matters only when a back-buffer surface has to be chosen.
    if (proxy != nullptr && proxy->real != nullptr) {
        return proxy->real;
    }
    const bool backBuffer = proxy != nullptr ? proxy->isBackBuffer != 0 : missingIsBackBuffer;
    if (!backBuffer) {
        return nullptr;
    }
    return color ? device.getBackBufferColorSurface() : device.getBackBufferDepthSurface();
}

// The stages' parameter bytes of a resolved-programs command: each stage of size at least 1 carries that
// many bytes, unaligned, one stage after the other. Each is copied out as soon as it is read (a reader
// that must wait gives the bytes before back to the writer) into the scratch bytes, at a multiple of 8 so
// that the device may read the heads in them in place; blobs[stage] points at the copy, null for a stage
// without bytes. False when the bytes run out (the reader is then truncated).
bool replayReadStageBlobs(CommandReader& in, const int32_t sizes[kShaderStageCount],
                          DynamicArray<uint8_t>& scratch, const void* blobs[kShaderStageCount]) {
    scratch.resizeUninitialized(0);
    // Offsets are kept in the first pass because growing the scratch for a later stage may move
    // it. The addresses are formed in the second pass, when the array has its final size.
    size_t offsets[kShaderStageCount] = {};
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        if (sizes[stage] <= 0) {
            continue;
        }
        // Sizes of 0 and below were skipped above, so the cast to unsigned cannot turn a negative
        // size into a huge one.
        const auto size = static_cast<uint32_t>(sizes[stage]);
        const void* bytes = in.unalignedBytes(size);
        if (bytes == nullptr) {
            return false;
        }
        offsets[stage] = scratch.size();
        scratch.resizeUninitialized(offsets[stage] + resolvedBlobStride(sizes[stage]), true);
        std::memcpy(scratch.data() + offsets[stage], bytes, size);
    }
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        blobs[stage] = sizes[stage] > 0 ? scratch.data() + offsets[stage] : nullptr;
    }
    return true;
}

// Gives null for a missing box as well as for a box without a buffer, so the commands need just
// one test.
VertexBuffer* boxedBuffer(const VertexBufferBox* box) {
    return box != nullptr ? box->real : nullptr;
}

} // namespace

// The main ring is borrowed and has to outlive the render thread, which reads from it until its
// loop ends.
CommandReplayer::CommandReplayer(ThreadedStreamBuffer* mainRing)
    : mainRing(mainRing), scratchBytes(kMemLabelGfxDynamicArrays), recordedEntries(kMemLabelGfxDynamicArrays),
      recordedValues(kMemLabelGfxDynamicArrays) {}

CommandReplayer::~CommandReplayer() {
    unwindCapturedLists(0);
    // Noted now because the pointer is cleared below, while the ownership step still has to know
    // whether a thread ran.
    const bool hadRenderThread = renderThread != nullptr;
    if (renderThread != nullptr) {
        // The device may be deleted only after this wait, as the thread's last act is to give up
        // the ownership it holds on it. The loop ends once quit is set, which the stop command
        // does, so that command has to be in the stream before the replayer is destroyed.
        renderThread->waitForExit(true);
        VIREO_DELETE(renderThread, kMemLabelGfxDevice);
        renderThread = nullptr;
    }
    if (realDevice != nullptr) {
        claimGraphicsDeviceThread();
        // The ended render thread gave the graphics API up: the device is destroyed holding it here.
        if (hadRenderThread && realDevice->threadOwnershipDepth == 0) {
            realDevice->acquireThreadOwnership();
        }
        // The global pointer is cleared before the deletion so that it does not name a dead
        // device. The comparison leaves it alone when another device has been installed since.
        if (getRealGraphicsDevice() == realDevice) {
            setRealGraphicsDevice(nullptr);
        }
        VIREO_DELETE(realDevice, kMemLabelGfxDevice);
        realDevice = nullptr;
    }
}

GraphicsDevice* CommandReplayer::createRealDevice(RendererType type, bool startThread,
                                                  bool alternateD3D9Mode) {
    GraphicsDevice* device = createGraphicsDevice(type, alternateD3D9Mode);
    if (device == nullptr) {
        return nullptr;
    }
    return adoptRealDevice(device, startThread);
}

GraphicsDevice* CommandReplayer::adoptRealDevice(GraphicsDevice* device, bool startThread) {
    if (device == nullptr) {
        return nullptr;
    }
    // The device belongs to the replayer from here on. The destructor frees it under the graphics
    // device label, so it must have been allocated under that one.
    realDevice = device;
    setRealGraphicsDevice(device);
    // Without a thread the commands run on whichever thread calls the replay methods.
    if (!startThread) {
        return device;
    }
    if (!startRenderThread()) {
        return nullptr;
    }
    // With this back end one wait on the frame semaphore passes before any present has been
    // replayed; the further signals come from presents that ask for one.
    if (device->rendererType == kRendererDirect3D11) {
        frameSemaphore.signal();
    }
    return device;
}

bool CommandReplayer::startRenderThread() {
    renderThread = VIREO_NEW(Thread, kMemLabelGfxDevice);
    renderThread->setName("Vireo render");
    // The creating thread gives up the graphics API: the ownership a creator took, or else whatever the
    // back end's creation left bound to this thread (the Direct3D layers' contexts); the render thread takes
    // it first thing.
    if (realDevice->threadOwnershipDepth > 0) {
        // This must happen before the thread is started below, since the new thread acquires the
        // device at once and this thread would still be holding it.
        realDevice->releaseThreadOwnership();
    } else {
        realDevice->bindToThread(false);
    }
    renderThread->run(&CommandReplayer::renderThreadMain, this, 0, -1);
    renderThread->setPriority(kThreadPriorityNormal);
    return true;
}

uint32_t CommandReplayer::renderThreadMain(void* userData) {
    auto* replayer = static_cast<CommandReplayer*>(userData);
    replayer->realDevice->acquireThreadOwnership();
    claimGraphicsDeviceThread();
    replayer->realDevice->bindToThread(true);
    // quit is set by the stop command, which this same thread replays, so the loop ends right
    // after that command.
    while (!replayer->quit) {
        // A corrupt command on the main stream is reported and the next word is read as an opcode; one in a
        // captured list ends the replay of that list.
        const int32_t depth = replayer->listDepth;
        ThreadedStreamBuffer& ring = replayer->activeRing(*replayer->mainRing);
        // Small commands that are already readable are taken in a run first; executeCommand then
        // handles the next one, whatever it is, and waits for its bytes if it has to.
        replayer->replayReadySmallCommands(ring);
        // The test uses the depth from before the command, so a corrupt call on the main stream,
        // which has pushed nothing, is not treated as a failing list. Unwinding goes down to 0: a
        // fault in an inner list ends the lists that called it too.
        if (replayer->executeCommand(ring) == ReplayStatus::kCorrupt && depth > 0) {
            replayer->unwindCapturedLists(0);
        }
    }
    // An ending render thread gives the graphics API up, so that the thread that joins it can take it.
    if (replayer->ownsDevice()) {
        replayer->realDevice->releaseThreadOwnership();
        // Stored after the release, so a thread that reads 0 here can count on the device having
        // been given up.
        replayer->ownsDeviceFlag.store(0, std::memory_order_release);
    }
    return 0;
}

// False as well when no render thread was started, even though the commands then run on the
// calling thread.
bool CommandReplayer::isOnRenderThread() const {
    return renderThread != nullptr && renderThread->getThreadId() == currentThreadId();
}

void CommandReplayer::waitForRenderWorker() {
    // One wait uses up one signal, so it belongs after recording exactly one command that signals,
    // such as a finish or a read of pixels.
    signalSemaphore.wait();
}

void CommandReplayer::waitForWorkerFence(int32_t fence) {
    // The difference is taken unsigned and then read as signed, which keeps the order right when
    // the counter wraps: for fence 0x80000001 and a count of 0x7FFFFFFF it is 2, so the wait goes
    // on. The count is polled every half millisecond rather than waited for.
    while (static_cast<int32_t>(static_cast<uint32_t>(fence) -
                                static_cast<uint32_t>(passedFences.load(std::memory_order_acquire))) > 0) {
        sleepSeconds(0.0005);
    }
}

void CommandReplayer::fetchWorkerStats(FrameStats& out) {
    // The publishing command holds the same lock while it writes, so the numbers copied here
    // belong to one publish and are not a mixture of two.
    MutexLock guard(statisticsLock);
    out = statisticsCopy;
}

bool CommandReplayer::replayRecordedBytes(const void* data, uint32_t size, uint32_t writerRingSize) {
    ThreadedStreamBuffer ring;
    ring.createForReading(data, size);
    // Puts the former ring size back on every way out of the function, so that a replay started
    // within another one does not leave its own size behind.
    struct RingSizeScope {
        uint32_t& field;
        uint32_t saved;
        ~RingSizeScope() { field = saved; }
    } ringSizeScope{recordedRingSize, recordedRingSize};
    // A writer size of 0 means that the recording's own size is taken as the size of the writer's
    // ring.
    recordedRingSize = writerRingSize != 0 ? writerRingSize : size;
    const int32_t baseDepth = listDepth;
    // The first condition is needed when the last command of the bytes is a call: the position has
    // then reached the end, but the list that was pushed has yet to run.
    while (listDepth > baseDepth || ring.getReadCursor().position < size) {
        const ReplayStatus status = executeCommand(activeRing(ring));
        if (status == ReplayStatus::kCorrupt) {
            // Only the lists opened by this replay are closed; those below the base depth belong
            // to whoever called it.
            unwindCapturedLists(baseDepth);
            return false;
        }
        if (status == ReplayStatus::kStop) {
            break;
        }
    }
    return true;
}

bool CommandReplayer::runCapturedList(CapturedCommandList* list) {
    const int32_t baseDepth = listDepth;
    // The return command at the end of the list drops one reference when it pops the list. This
    // extra one is for that pop, so the caller's own reference stays as it was.
    list->retain();
    if (!pushCapturedList(list)) {
        list->release();
        return false;
    }
    // The loop ends when the list's return command brings the depth back to its base. Bytes that
    // lack this command run into the end of the ring instead, which gives a corrupt status.
    while (listDepth > baseDepth) {
        if (executeCommand(activeRing(*mainRing)) == ReplayStatus::kCorrupt) {
            unwindCapturedLists(baseDepth);
            return false;
        }
    }
    return true;
}

bool CommandReplayer::pushCapturedList(CapturedCommandList* list) {
    // The limit also ends a chain of lists that call one another in a circle. On refusal the
    // caller still owns the reference it meant to hand over and has to release it.
    if (listDepth >= kListStackDepth) {
        VIREO_REPORT_ERROR("Captured command lists nest deeper than 4; the call is not replayed");
        return false;
    }
    // From here the stack holds the reference, and popCapturedList gives it back. The depth is
    // raised last, once the list and its ring are both in place.
    listStack[listDepth] = list;
    listRings[listDepth].createForReading(list->data(), list->size());
    listDepth += 1;
    return true;
}

void CommandReplayer::popCapturedList() {
    // Lowered first, because the innermost list sits at index depth - 1. The ring is closed before
    // the release, as the release may destroy the list together with the bytes the ring was opened
    // on.
    listDepth -= 1;
    listRings[listDepth].destroy();
    CapturedCommandList* list = listStack[listDepth];
    listStack[listDepth] = nullptr;
    list->release();
}

void CommandReplayer::unwindCapturedLists(int32_t depth) {
    while (listDepth > depth) {
        popCapturedList();
    }
}

bool CommandReplayer::sendReply(ThreadedStreamBuffer& ring, const void* data, uint32_t size) {
    CommandReader in(ring);
    const uint32_t capacity = in.value<uint32_t>();
    // The slot is a status word followed by capacity bytes. The bound keeps 4 + capacity from
    // wrapping: 0x7ffffff0 gives 0x7ffffff4, which still fits a signed 32-bit number. The const is
    // cast away because the answer is written into the stream's own bytes, where the front end
    // looks for it.
    void* slot =
        in.isTruncated() || capacity > 0x7ffffff0u ? nullptr : const_cast<void*>(in.bytes(4 + capacity));
    if (slot == nullptr) {
        VIREO_REPORT_ERROR("A reply slot reaches past the end of the command stream");
        return false;
    }
    // Both threads use this word at the same time, so it is accessed as an atomic; the reader's
    // 4-byte alignment is enough for it.
    auto* status = reinterpret_cast<std::atomic<int32_t>*>(slot);
    bool answered = true;
    // A reply exactly as large as the slot is refused too: a capacity of 64 takes at most 63
    // bytes.
    if (size >= capacity) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "A reply of %u bytes does not fit a reply slot of %u bytes; the reply is refused", size,
                      capacity);
        VIREO_REPORT_ERROR(text);
        // The front end learns of a refusal through the status word; without this store it would
        // go on waiting for an answer.
        status->store(kReplyRefused, std::memory_order_release);
        answered = false;
    } else {
        std::memcpy(static_cast<uint8_t*>(slot) + 4, data, size);
        // The store releases the answer's bytes to the front end, which reads them after it sees the status.
        status->store(static_cast<int32_t>(size), std::memory_order_seq_cst);
    }
    // Given back only after the answer is in place. Earlier, the writer could reuse the slot while
    // it is still being filled.
    in.publish();
    return answered;
}

void CommandReplayer::reportUnknownOpcode(uint32_t opcode) const {
    // The previous command is named because an unknown opcode often means that the one before it
    // consumed too few or too many bytes.
    char text[160];
    std::snprintf(text, sizeof(text), "Unknown device command %u in the command stream (previous command %u)",
                  opcode, previousOpcode);
    VIREO_REPORT_ERROR(text);
}

bool CommandReplayer::checkEntryCount(uint32_t opcode, int32_t count) {
    // Negative counts are refused as well, as they would slip through an upper bound alone. The
    // limit is the length of the fixed arrays that the callers fill.
    if (count >= 0 && count <= kMaxCommandArrayEntries) {
        return true;
    }
    char text[128];
    std::snprintf(text, sizeof(text), "Device command %u carries %d entries; at most %d are allowed", opcode,
                  count, kMaxCommandArrayEntries);
    VIREO_REPORT_ERROR(text);
    // Set here because the callers return at once and do not reach the end of executeCommand,
    // where it is set otherwise.
    previousOpcode = opcode;
    return false;
}

void CommandReplayer::reportTruncated(uint32_t opcode) const {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Device command %u reaches past the end of the command stream (previous command %u)",
                  opcode, previousOpcode);
    VIREO_REPORT_ERROR(text);
}

// A quick path for frequent small commands: it takes them for as long as they are readable whole,
// and leaves the first other command untouched for executeCommand. Timing alone decides which of
// the two functions runs a given command, so a case here has to have the same effect on the device
// as its twin there, and a changed payload has to be changed in both.
void CommandReplayer::replayReadySmallCommands(ThreadedStreamBuffer& ring) {
    GraphicsDevice& device = *realDevice;
    for (;;) {
        // Looks at the opcode without taking it, so a command this path cannot handle is still
        // complete for executeCommand.
        const void* head = ring.peekRead(4);
        if (head == nullptr) {
            return;
        }
        uint32_t opcode = 0;
        std::memcpy(&opcode, head, 4);
        // The opcode and its items when they are readable whole, else null with nothing taken.
        const auto whole = [&ring](uint32_t itemBytes) -> const uint8_t* {
            // Opcode and items are taken in one step, so a command is never left half read: a
            // colour asks for 20 bytes, 4 for the opcode and 16 for its channels. The address
            // returned lies behind the opcode.
            const auto* p = static_cast<const uint8_t*>(ring.tryReserveRead(4 + itemBytes));
            return p != nullptr ? p + 4 : nullptr;
        };
        const uint8_t* p = nullptr;
        switch (opcode) {
        case kCmdSetWorldMatrix:
        case kCmdSetViewMatrix:
        case kCmdSetProjectionMatrix: {
            // Nothing has been taken at this point, so leaving is harmless: executeCommand reads
            // the same command again and waits for the rest of it.
            if ((p = whole(sizeof(Matrix4x4))) == nullptr) {
                return;
            }
            Matrix4x4 matrix;
            std::memcpy(&matrix, p, sizeof(matrix));
            if (opcode == kCmdSetWorldMatrix) {
                device.setWorldMatrix(matrix);
            } else if (opcode == kCmdSetViewMatrix) {
                device.setViewMatrix(matrix);
            } else {
                device.setProjectionMatrix(matrix);
            }
            break;
        }
        case kCmdSetColor: {
            if ((p = whole(sizeof(ColorRGBA))) == nullptr) {
                return;
            }
            ColorRGBA color;
            std::memcpy(&color, p, sizeof(color));
            device.setColor(color);
            break;
        }
        case kCmdSetViewport:
        case kCmdSetScissorRect: {
            if ((p = whole(sizeof(FourInts))) == nullptr) {
                return;
            }
            FourInts r;
            std::memcpy(&r, p, sizeof(r));
            if (opcode == kCmdSetViewport) {
                device.setViewport(r.values[0], r.values[1], r.values[2], r.values[3]);
            } else {
                device.setScissorRect(r.values[0], r.values[1], r.values[2], r.values[3]);
            }
            break;
        }
        case kCmdSetBlendState: {
            // An 8-byte address and a 4-byte float. They are copied one by one, since a struct of
            // the two would normally be padded to 16 bytes and no longer match the stream.
            if ((p = whole(12)) == nullptr) {
                return;
            }
            uint64_t proxy = 0;
            float alphaReference = 0.0f;
            std::memcpy(&proxy, p, 8);
            std::memcpy(&alphaReference, p + 8, 4);
            device.setBlendState(
                realStateOf(reinterpret_cast<const ThreadedStateProxy<BlendStateDesc>*>(proxy)),
                alphaReference);
            break;
        }
        case kCmdSetDepthState: {
            if ((p = whole(8)) == nullptr) {
                return;
            }
            uint64_t proxy = 0;
            std::memcpy(&proxy, p, 8);
            device.setDepthState(
                realStateOf(reinterpret_cast<const ThreadedStateProxy<DepthStateDesc>*>(proxy)));
            break;
        }
        case kCmdSetStateVectorW:
        case kCmdImmediateBegin: {
            if ((p = whole(4)) == nullptr) {
                return;
            }
            if (opcode == kCmdSetStateVectorW) {
                float w = 0.0f;
                std::memcpy(&w, p, 4);
                device.setStateVectorW(w);
            } else {
                int32_t primitive = 0;
                std::memcpy(&primitive, p, 4);
                device.immediateBegin(primitive);
            }
            break;
        }
        case kCmdDisableScissor:
            // The look at the opcode has shown these 4 bytes to be readable, so the result needs
            // no test; the call serves to take them from the ring.
            whole(0);
            device.disableScissor();
            break;
        case kCmdImmediateVertex:
        case kCmdImmediateNormal:
        case kCmdImmediateTexCoordAll: {
            if ((p = whole(12)) == nullptr) {
                return;
            }
            float v[3];
            std::memcpy(v, p, sizeof(v));
            if (opcode == kCmdImmediateVertex) {
                device.immediateVertex(v[0], v[1], v[2]);
            } else if (opcode == kCmdImmediateNormal) {
                device.immediateNormal(v[0], v[1], v[2]);
            } else {
                device.immediateTexCoordAll(v[0], v[1], v[2]);
            }
            // Vertices come in long runs that may stay in this loop, so space is given back here
            // as well; otherwise the writer could run out of room during a run.
            replayReleaseBatch(ring);
            break;
        }
        case kCmdImmediateEnd:
            whole(0);
            device.immediateEnd();
            replayReleaseBatch(ring);
            break;
        default:
            return;
        }
        // Kept up to date so that a report from executeCommand names the command that really came
        // before.
        previousOpcode = opcode;
    }
}

// Runs one command. A case that finds its payload cut short or impossible marks the reader and
// breaks; the test after the switch turns the mark into one report and a corrupt status. Cases
// that have already reported the trouble themselves return directly and see to it that
// previousOpcode is set first. kStop comes from the stop command alone.
ReplayStatus CommandReplayer::executeCommand(ThreadedStreamBuffer& ring) {
    CommandReader in(ring);
    const uint32_t opcode = in.value<uint32_t>();
    if (in.isTruncated()) {
        // The opcode itself is missing here, so the report names 0.
        reportTruncated(0);
        return ReplayStatus::kCorrupt;
    }
    GraphicsDevice& device = *realDevice;
    ReplayStatus status = ReplayStatus::kContinue;
    switch (opcode) {
    case kCmdInvalidateState:
        device.invalidateState();
        break;
    case kCmdSetMaxBufferedFrames:
        device.setMaxBufferedFrames(in.value<int32_t>());
        break;
    case kCmdClear: {
        // The item structs in these cases mirror the writer's layout and are read in one piece,
        // here 28 bytes. A field added on one side only would shift everything that follows in the
        // stream.
        struct ClearItem {
            uint32_t flags;
            ColorRGBA color;
            float depth;
            int32_t stencil;
        };
        const ClearItem item = in.value<ClearItem>();
        if (!in.isTruncated()) {
            device.clear(item.flags, item.color, item.depth, item.stencil);
        }
        in.publish();
        break;
    }
    case kCmdSetInvertCulling:
        device.setInvertCulling(in.flag());
        break;
    case kCmdSetInvertProjectionMatrix:
        device.setInvertProjectionMatrix(in.flag());
        break;
    case kCmdCreateBlendState:
    case kCmdCreateDepthState:
    case kCmdCreateStencilState:
    case kCmdCreateRasterState: {
        // The four commands carry nothing but the proxy's address; the opcode alone says which
        // type it has, so the casts below have to follow it exactly.
        void* proxy = in.pointer<void>();
        if (in.isTruncated() || proxy == nullptr) {
            break;
        }
        if (opcode == kCmdCreateBlendState) {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<BlendStateDesc>*>(proxy));
        } else if (opcode == kCmdCreateDepthState) {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<DepthStateDesc>*>(proxy));
        } else if (opcode == kCmdCreateStencilState) {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<StencilStateDesc>*>(proxy));
        } else {
            createStateOnDevice(device, static_cast<ThreadedStateProxy<RasterStateDesc>*>(proxy));
        }
        in.publish();
        break;
    }
    case kCmdSetBlendState: {
        // The stream names the proxy and not the device's state, because the state may not exist
        // yet when the command is recorded. It is looked up now, after the creating command
        // earlier in the stream has run.
        auto* proxy = in.pointer<const ThreadedStateProxy<BlendStateDesc>>();
        const float alphaReference = in.value<float>();
        if (!in.isTruncated()) {
            device.setBlendState(realStateOf(proxy), alphaReference);
        }
        break;
    }
    case kCmdSetDepthState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<DepthStateDesc>>();
        if (!in.isTruncated()) {
            device.setDepthState(realStateOf(proxy));
        }
        break;
    }
    case kCmdSetStencilState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<StencilStateDesc>>();
        const int32_t reference = in.value<int32_t>();
        if (!in.isTruncated()) {
            device.setStencilState(realStateOf(proxy), reference);
        }
        break;
    }
    case kCmdSetRasterState: {
        auto* proxy = in.pointer<const ThreadedStateProxy<RasterStateDesc>>();
        if (!in.isTruncated()) {
            device.setRasterState(realStateOf(proxy));
        }
        break;
    }
    case kCmdSetSRGBWrite:
        device.setSRGBWrite(in.flag());
        break;
    case kCmdSetWireframe:
        device.setWireframe(in.flag());
        break;
    case kCmdSetWorldMatrix: {
        const Matrix4x4 matrix = in.matrix();
        if (!in.isTruncated()) {
            device.setWorldMatrix(matrix);
        }
        break;
    }
    case kCmdSetViewMatrix: {
        const Matrix4x4 matrix = in.matrix();
        if (!in.isTruncated()) {
            device.setViewMatrix(matrix);
        }
        break;
    }
    case kCmdSetProjectionMatrix: {
        const Matrix4x4 matrix = in.matrix();
        if (!in.isTruncated()) {
            device.setProjectionMatrix(matrix);
        }
        break;
    }
    case kCmdSetStateVectorW:
        device.setStateVectorW(in.value<float>());
        break;
    case kCmdSetNormalizationAndBackface: {
        // The padding is spelled out so that the item's 8 bytes are visible here and do not depend
        // on what the compiler adds.
        struct Item {
            int32_t mode;
            uint8_t backface;
            uint8_t padding[3];
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setNormalizationAndBackface(item.mode, item.backface != 0);
        }
        break;
    }
    case kCmdSetFixedFunctionLighting: {
        struct Item {
            uint8_t on;
            uint8_t separateSpecular;
            uint8_t padding[2];
            int32_t colorMaterialMode;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setFixedFunctionLighting(item.on != 0, item.separateSpecular != 0, item.colorMaterialMode);
        }
        break;
    }
    case kCmdSetMaterial: {
        struct Item {
            ColorRGBA colors[4];
            float shininess;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setMaterial(item.colors[0], item.colors[1], item.colors[2], item.colors[3],
                               item.shininess);
        }
        break;
    }
    case kCmdSetColor: {
        const ColorRGBA color = in.color();
        if (!in.isTruncated()) {
            device.setColor(color);
        }
        break;
    }
    case kCmdSetViewport:
    case kCmdSetScissorRect: {
        const FourInts r = in.value<FourInts>();
        if (in.isTruncated()) {
            break;
        }
        if (opcode == kCmdSetViewport) {
            device.setViewport(r.values[0], r.values[1], r.values[2], r.values[3]);
        } else {
            device.setScissorRect(r.values[0], r.values[1], r.values[2], r.values[3]);
        }
        break;
    }
    case kCmdDisableScissor:
        device.disableScissor();
        break;
    case kCmdSetTexture: {
        struct Item {
            int32_t stage, unit, sampler;
            TextureId texture;
            int32_t dimension;
            float mipBias;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setTexture(item.stage, item.unit, item.sampler, item.texture, item.dimension,
                              item.mipBias);
        }
        break;
    }
    case kCmdSetTextureParams: {
        struct Item {
            TextureId texture;
            int32_t dimension, filter, wrap, anisotropy;
            uint8_t hasMips;
            uint8_t padding[3];
            int32_t colorSpace;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.setTextureParams(item.texture, item.dimension, item.filter, item.wrap, item.anisotropy,
                                    item.hasMips != 0, item.colorSpace);
        }
        in.publish();
        break;
    }
    case kCmdSetTextureCombiners: {
        struct Item {
            int32_t value;
            uint32_t length;
        };
        const Item item = in.value<Item>();
        // The length is checked before any of the text is read, so a corrupt one can neither fill
        // the scratch nor keep the reader waiting for bytes that will not come.
        if (in.isTruncated() || item.length > kMaxCombinerTextBytes) {
            in.markTruncated();
            break;
        }
        const auto* text = static_cast<const char*>(
            in.dataBlock(item.length, isStreamedBlock(in.getRing(), item.length), scratchBytes));
        // A text must end in its terminator within the length it was given.
        if (in.isTruncated() || (item.length != 0 && text[item.length - 1] != '\0')) {
            in.markTruncated();
            break;
        }
        // A length of 0 arrives here as null. Otherwise the text lies in the ring or in the
        // scratch and is valid only until the next read, so the device cannot keep the address.
        device.setTextureCombiners(item.value, text);
        break;
    }
    case kCmdDisableLights:
        device.disableLights(in.value<int32_t>());
        break;
    case kCmdSetLight: {
        const int32_t index = in.value<int32_t>();
        const DeviceLightRecord light = in.value<DeviceLightRecord>();
        if (!in.isTruncated()) {
            device.setLight(index, light);
        }
        break;
    }
    case kCmdSetAmbient: {
        const ColorRGBA color = in.color();
        if (!in.isTruncated()) {
            device.setAmbient(color);
        }
        break;
    }
    case kCmdEnableFog: {
        const FogRecord fog = in.value<FogRecord>();
        if (!in.isTruncated()) {
            device.enableFog(fog);
        }
        break;
    }
    case kCmdDisableFog:
        device.disableFog();
        break;
    case kCmdAddDrawStats: {
        struct Item {
            int32_t primitives, vertices, draws;
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated()) {
            device.addDrawStats(item.primitives, item.vertices, item.draws);
        }
        in.publish();
        break;
    }
    case kCmdDeleteTexture:
        device.deleteTexture(in.value<TextureId>());
        in.publish();
        break;
    case kCmdBeginFrame:
        device.beginFrame();
        break;
    case kCmdEndFrame:
        device.endFrame();
        break;
    case kCmdPresentFrame: {
        struct Item {
            uint8_t signal;
            uint8_t hasParameters;
            uint8_t padding[2];
            uint32_t frame;
        };
        const Item item = in.value<Item>();
        // The parameters are in the stream only when the item says so. Reading them regardless
        // would swallow the start of the next command.
        const PresentParameters parameters =
            item.hasParameters != 0 ? in.value<PresentParameters>() : PresentParameters{};
        if (in.isTruncated()) {
            break;
        }
        // Every recorded present came from the front end's presentFrame (its present() calls presentFrame
        // without a rectangle), so it is replayed as one: a back end whose presentFrame does more than
        // present (Direct3D 11 copies an offscreen frame to the window) needs it without a rectangle too.
        device.presentFrame(item.hasParameters != 0 ? &parameters : nullptr);
        // Signalled after the device has presented, and only on request, so that the count matches
        // the waits on the other side.
        if (item.signal != 0) {
            frameSemaphore.signal();
        }
        // A sequentially consistent store orders the present and the semaphore before the frame number.
        presentedFrame.store(item.frame, std::memory_order_seq_cst);
        in.publish();
        break;
    }
    case kCmdFinishRendering:
        device.finishRendering();
        in.publish();
        // The front end waits for this in waitForRenderWorker. The signal comes last, so the
        // device has finished by the time the caller goes on.
        signalCaller();
        break;
    case kCmdCpuFence:
        in.publish();
        // The commands recorded before the fence have been replayed by now. waitForWorkerFence
        // compares a fence number with this count, so fences have to be numbered in the order they
        // are recorded, in steps of one.
        passedFences.fetch_add(1, std::memory_order_acq_rel);
        break;
    case kCmdImmediateVertex:
    case kCmdImmediateNormal:
    case kCmdImmediateTexCoordAll: {
        struct Item {
            float x, y, z;
        };
        // The three commands have the same payload of three floats, which is read once before the
        // opcode picks the call.
        const Item v = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        if (opcode == kCmdImmediateVertex) {
            device.immediateVertex(v.x, v.y, v.z);
        } else if (opcode == kCmdImmediateNormal) {
            device.immediateNormal(v.x, v.y, v.z);
        } else {
            device.immediateTexCoordAll(v.x, v.y, v.z);
        }
        in.publish();
        break;
    }
    case kCmdImmediateColor: {
        const ColorRGBA c = in.color();
        if (!in.isTruncated()) {
            device.immediateColor(c.r, c.g, c.b, c.a);
        }
        in.publish();
        break;
    }
    case kCmdImmediateTexCoord: {
        struct Item {
            int32_t unit;
            float s, t, r;
        };
        const Item v = in.value<Item>();
        if (!in.isTruncated()) {
            device.immediateTexCoord(v.unit, v.s, v.t, v.r);
        }
        in.publish();
        break;
    }
    case kCmdImmediateBegin:
        device.immediateBegin(in.value<int32_t>());
        break;
    case kCmdImmediateEnd:
        device.immediateEnd();
        in.publish();
        break;
    case kCmdResetFrameStats:
        device.resetFrameStats();
        break;
    case kCmdBeginRenderThreadTiming:
        device.beginFrameStats();
        break;
    case kCmdEndRenderThreadTiming:
        device.endFrameStats();
        break;
    case kCmdSaveFrameStats:
        device.saveFrameStats();
        break;
    case kCmdRestoreFrameStats:
        device.restoreFrameStats();
        break;
    case kCmdPublishFrameStats: {
        // Held until the end of the case, so that fetchWorkerStats on another thread sees either
        // the old numbers or the new ones.
        MutexLock guard(statisticsLock);
        device.fetchFrameStats();
        statisticsCopy = device.getFrameStats();
        break;
    }
    case kCmdStop:
        // quit ends the render thread's loop, while the stop status ends replayRecordedBytes,
        // which does not look at quit. Both are needed.
        quit = true;
        in.publish();
        signalCaller();
        status = ReplayStatus::kStop;
        break;
    case kCmdAcquireThreadOwnership:
        device.acquireThreadOwnership();
        claimGraphicsDeviceThread();
        // Stored before the signal, so the caller that wakes up reads the new state.
        ownsDeviceFlag.store(1, std::memory_order_release);
        in.publish();
        signalCaller();
        break;
    case kCmdReleaseThreadOwnership:
        // The mirror image of acquiring: the device is given up first, then the flag is cleared,
        // then the caller is woken and may take the device itself.
        device.releaseThreadOwnership();
        ownsDeviceFlag.store(0, std::memory_order_release);
        in.publish();
        signalCaller();
        break;
    case kCmdDestroyComputeBuffers: {
        // The count bounds a fixed array: a count outside 0..16 is refused before any entry is read.
        const int32_t count = in.value<int32_t>();
        if (in.isTruncated()) {
            break;
        }
        if (!checkEntryCount(opcode, count)) {
            return ReplayStatus::kCorrupt;
        }
        ComputeHandle handles[kMaxCommandArrayEntries] = {};
        // The device wants the addresses of the handles. They point at local copies, so whatever
        // it writes back through them ends with this case.
        ComputeHandle* handleAddresses[kMaxCommandArrayEntries] = {};
        for (int32_t i = 0; i < count; ++i) {
            handles[i] = in.value<ComputeHandle>();
            handleAddresses[i] = &handles[i];
        }
        // A list of handles that was cut short destroys nothing, as the missing ones would have
        // been read as zero.
        if (!in.isTruncated()) {
            device.destroyComputeBuffers(count, handleAddresses);
        }
        in.publish();
        break;
    }
    case kCmdCallCapturedList: {
        // The reference the call holds was taken when it was recorded; a refused push gives it back.
        auto* list = in.pointer<CapturedCommandList>();
        if (in.isTruncated() || list == nullptr) {
            break;
        }
        // A call inside a list holds no reference of its own (the enclosing list keeps the one it called):
        // the replay takes one for the time it runs.
        if (listDepth > 0) {
            list->retain();
        }
        // The patch values follow the call in the stream; they go into the list's bytes before it runs.
        if (!list->readPatchValues(in.getRing())) {
            // The call's reference has not passed to the stack yet, so it is dropped here;
            // otherwise the list would stay alive for good.
            list->release();
            previousOpcode = opcode;
            return ReplayStatus::kCorrupt;
        }
        // The push merely switches the active ring. The list's commands run in later rounds of the
        // caller's loop, and the stream goes on behind the call once the list returns.
        if (!pushCapturedList(list)) {
            list->release();
            previousOpcode = opcode;
            return ReplayStatus::kCorrupt;
        }
        break;
    }
    case kCmdReturnFromCapturedList:
        if (listDepth == 0) {
            VIREO_REPORT_ERROR("A return from a captured list outside any list in the command stream");
            previousOpcode = opcode;
            return ReplayStatus::kCorrupt;
        }
        // The pop closes the ring that the reader is working on and may destroy the list, so
        // nothing may be read or published in this case afterwards.
        popCapturedList();
        break;
    case kCmdMakeContextCurrent: {
        auto* context = in.pointer<GlContextRecord>();
        if (!in.isTruncated()) {
            device.makeContextCurrent(context);
        }
        break;
    }
    case kCmdSetStereoTarget:
        device.setStereoTarget(in.value<int32_t>());
        break;
    case kCmdUnbindResources:
        device.unbindResources();
        break;

    case kCmdSetMaterialPropertyBlock: {
        const uint32_t entryCount = in.value<uint32_t>();
        const uint32_t valueCount = in.value<uint32_t>();
        if (in.isTruncated()) {
            break;
        }
        // Both products are formed in 64 bits. A value count of 0x40000000 makes 0x100000000
        // bytes, which would wrap to 0 in 32 bits and look like an empty block.
        const uint64_t entryBytes = static_cast<uint64_t>(entryCount) * sizeof(PropertyBlockEntry);
        const uint64_t bytes = entryBytes + static_cast<uint64_t>(valueCount) * sizeof(uint32_t);
        if (bytes > kMaxRecordedBlockBytes) {
            in.markTruncated();
            break;
        }
        // With both counts at 0 no data follows in the stream, and the device is told that there
        // is no block.
        if (bytes == 0) {
            device.setMaterialPropertyBlock(nullptr);
            break;
        }
        const auto length = static_cast<uint32_t>(bytes);
        const auto* data = static_cast<const uint8_t*>(
            in.dataBlock(length, isStreamedBlock(in.getRing(), length), scratchBytes));
        // The length is not 0 here, so null can only mean that the block could not be read; the
        // test after the switch reports it.
        if (data == nullptr) {
            break;
        }
        // The block's arrays are copied out of the stream: the ring's bytes are only 4-aligned.
        recordedEntries.resizeUninitialized(entryCount);
        // These arrays are members, so their storage is used again by the next block. The entries
        // and values handed to the device are overwritten then.
        recordedValues.resizeUninitialized(valueCount);
        if (entryCount != 0) {
            std::memcpy(recordedEntries.data(), data, static_cast<size_t>(entryBytes));
        }
        if (valueCount != 0) {
            // The values follow the entries without a gap, so they start at entryBytes and fill
            // the rest of the block.
            std::memcpy(recordedValues.data(), data + entryBytes, static_cast<size_t>(bytes - entryBytes));
        }
        const MaterialPropertyBlock block = MaterialPropertyBlock::wrapRecorded(
            recordedEntries.data(), entryCount, recordedValues.data(), valueCount);
        device.setMaterialPropertyBlock(&block);
        in.publish();
        break;
    }
    case kCmdSetResolvedStagePrograms: {
        struct Item {
            uint64_t lists[kShaderStageCount];
            uint64_t programs[kShaderStageCount];
            int32_t sizes[kShaderStageCount];
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        for (int32_t size : item.sizes) {
            // The inner break leaves just this loop; the mark on the reader carries the failure to
            // the test below.
            if (size < 0) {
                in.markTruncated();
                break;
            }
        }
        const void* blobs[kShaderStageCount] = {};
        // The mark is tested first, so no stage bytes are read when one of the sizes is
        // impossible.
        if (in.isTruncated() || !replayReadStageBlobs(in, item.sizes, scratchBytes, blobs)) {
            break;
        }
        const GpuProgramList* lists[kShaderStageCount] = {};
        GpuProgram* programs[kShaderStageCount] = {};
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
            // The addresses travel as 64-bit numbers and become pointers again here. A stage that
            // was recorded with 0 reaches the device as null.
            lists[stage] = reinterpret_cast<const GpuProgramList*>(item.lists[stage]);
            programs[stage] = reinterpret_cast<GpuProgram*>(item.programs[stage]);
        }
        device.setResolvedStagePrograms(lists, programs, item.sizes, blobs);
        in.publish();
        break;
    }

    case kCmdCreateGpuProgram: {
        auto* record = in.pointer<GpuProgramRecord>();
        struct Item {
            int32_t count;
            uint8_t optionA;
            uint8_t optionB;
            uint8_t padding[2];
        };
        const Item item = in.value<Item>();
        if (!in.isTruncated() && record != nullptr) {
            // The front end holds the record already, so it does not have to wait for the program:
            // later commands in the stream find it in real. The entries must stay alive until this
            // has run.
            record->real = device.createGpuProgram(record->entryCount, record->entries, nullptr,
                                                   item.optionA != 0, item.optionB != 0);
        }
        break;
    }
    case kCmdDestroyGpuProgram: {
        auto* record = in.pointer<GpuProgramRecord>();
        if (!in.isTruncated() && record != nullptr) {
            destroyGpuProgramRecord(&device, record);
        }
        break;
    }
    case kCmdCreateShaderProgram: {
        struct Item {
            uint64_t text;
            int32_t kind;
            uint32_t padding;
            uint64_t result;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        // Both addresses point into memory of the caller, which has to stay valid until the signal
        // below.
        auto* result = reinterpret_cast<GpuProgram**>(item.result);
        const char* text = reinterpret_cast<const char*>(item.text);
        // A missing text is compiled as an empty one, so the caller still gets its signal.
        GpuProgram* program = device.createProgramFromSource(String(text != nullptr ? text : ""), item.kind);
        if (result != nullptr) {
            *result = program;
        }
        // The semaphore orders the result before the caller's read of it.
        signalCaller();
        in.publish();
        break;
    }
    case kCmdBeginSkinning:
        device.beginSkinning(in.value<int32_t>());
        break;
    case kCmdSkinMesh: {
        const SkinningJob job = in.value<SkinningJob>();
        auto* box = in.pointer<VertexBufferBox>();
        // The job has been copied out of the ring, so its bytes can go back before the skinning
        // starts and the writer need not wait for that.
        in.publish();
        if (!in.isTruncated()) {
            device.skinMesh(&job, boxedBuffer(box));
        }
        break;
    }
    case kCmdEndSkinning:
        device.endSkinning();
        break;
    case kCmdDeleteGpuSkinningBuffer: {
        auto* skin = in.pointer<GpuSkinningBuffer>();
        if (!in.isTruncated()) {
            device.deleteGpuSkinningBuffer(skin);
        }
        break;
    }
    case kCmdApplyGpuSkinning: {
        auto* skin = in.pointer<GpuSkinningBuffer>();
        auto* box = in.pointer<VertexBufferBox>();
        const int32_t flag = in.value<int32_t>();
        if (!in.isTruncated() && skin != nullptr) {
            // The destination is looked up during the replay, since the buffer in the box is
            // itself created by a replayed command. It has to be set before the skinning that
            // writes to it.
            skin->setDestination(boxedBuffer(box));
            device.applyGpuSkinning(skin, flag != 0);
        }
        break;
    }
    case kCmdUpdateGpuSkinningSource: {
        auto* skin = in.pointer<GpuSkinningBuffer>();
        const int32_t size = in.value<int32_t>();
        const int32_t flag = in.value<int32_t>();
        if (in.isTruncated() || size < 0) {
            in.markTruncated();
            break;
        }
        // This array is streamed whatever its size, so streamedBlock is called directly and no
        // choice is made by length. It is read before skin is tested below, so a null skin leaves
        // the stream in step.
        const void* source = in.streamedBlock(static_cast<uint32_t>(size), scratchBytes);
        if (!in.isTruncated() && skin != nullptr) {
            device.updateGpuSkinningSource(skin, size, source, flag != 0);
        }
        break;
    }
    case kCmdSetGpuSkinningBones: {
        auto* skin = in.pointer<GpuSkinningBuffer>();
        const int32_t count = in.value<int32_t>();
        // The upper bound keeps a corrupt count from reaching the product below, and with it a
        // huge block from being asked for.
        if (in.isTruncated() || count < 0 || count > kMaxGpuSkinningBones) {
            in.markTruncated();
            break;
        }
        const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(Matrix4x4);
        const void* bones = in.streamedBlock(bytes, scratchBytes);
        if (!in.isTruncated() && skin != nullptr) {
            device.setGpuSkinningBones(skin, count, static_cast<const Matrix4x4*>(bones));
        }
        break;
    }
    case kCmdUploadTexture2D:
    case kCmdUploadTextureSubRect:
    case kCmdUploadTextureCube:
    case kCmdUploadTexture3D:
    case kCmdUploadTextureTile: {
        // Room for the longest of the five commands. The words not sent stay 0, and the switch
        // below reads none beyond those its opcode carries.
        int32_t w[11] = {};
        const uint32_t wordCount = opcode == kCmdUploadTexture2D        ? 11u
                                   : opcode == kCmdUploadTextureSubRect ? 9u
                                   : opcode == kCmdUploadTextureTile    ? 6u
                                                                        : 8u;
        if (const void* p = in.bytes(4 * wordCount)) {
            std::memcpy(w, p, 4 * wordCount);
        }
        // The place of the data length among the words. That word is left out of the device call
        // below, where size is passed in its stead: a 2D upload passes words 0 and 1, then data
        // and size, then words 3 to 10.
        const int32_t lengthWord = opcode == kCmdUploadTexture2D     ? 2
                                   : opcode == kCmdUploadTextureTile ? 4
                                                                     : 1;
        // A negative length counts as 0 and ends up as an upload without data.
        const uint32_t length = w[lengthWord] > 0 ? static_cast<uint32_t>(w[lengthWord]) : 0u;
        const void* data = nullptr;
        // A tile of length 0 has no block in the stream at all. The other commands go through
        // dataBlock even for 0, which gives null.
        if (opcode != kCmdUploadTextureTile || length != 0) {
            data = in.dataBlock(length, isStreamedBlock(ring, length), scratchBytes);
        }
        if (in.isTruncated()) {
            break;
        }
        // Follows the data that was really obtained, so the device does not get null together with
        // a size.
        const int32_t size = data != nullptr ? static_cast<int32_t>(length) : 0;
        switch (opcode) {
        case kCmdUploadTexture2D:
            device.uploadTexture2D(w[0], w[1], data, size, w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]);
            break;
        case kCmdUploadTextureSubRect:
            device.uploadTextureSubRect(w[0], data, size, w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
            break;
        case kCmdUploadTextureCube:
            device.uploadTextureCube(w[0], data, size, w[2], w[3], w[4], w[5], w[6], w[7]);
            break;
        case kCmdUploadTexture3D:
            device.uploadTexture3D(w[0], data, size, w[2], w[3], w[4], w[5], w[6], w[7]);
            break;
        default:
            device.uploadTextureTile(w[0], w[1], w[2], w[3], data, size, w[5]);
            break;
        }
        in.publish();
        break;
    }
    case kCmdCreateTiledTexture: {
        struct Item {
            int32_t words[5];
            // Five words make 20 bytes; these 4 bring the address that follows to offset 24, a
            // multiple of 8.
            uint32_t padding;
            uint64_t settings;
            uint64_t result;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        // The settings and the result lie in the caller's memory. The caller must keep both until
        // the signal, which comes after the device has written the result.
        device.createTiledTexture(reinterpret_cast<int32_t*>(item.result), item.words[0], item.words[1],
                                  item.words[2], item.words[3], item.words[4],
                                  reinterpret_cast<const TiledTextureSettings*>(item.settings));
        in.publish();
        signalCaller();
        break;
    }
    case kCmdGetComputeBufferData: {
        struct Item {
            ComputeHandle handle;
            int32_t size;
            uint64_t destination;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        // Written straight into the caller's memory, which must have room for item.size bytes and
        // stay valid until the signal.
        device.getComputeBufferData(item.handle, reinterpret_cast<void*>(item.destination), item.size);
        in.publish();
        signalCaller();
        break;
    }
    case kCmdReadPixels: {
        struct Item {
            int32_t words[4];
            uint64_t destination;
            uint64_t result;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        const bool read = device.readPixels(item.words[0], item.words[1], item.words[2], item.words[3],
                                            reinterpret_cast<void*>(item.destination));
        // The result is optional, and it is stored before the signal, so the woken caller reads
        // the final value.
        if (auto* result = reinterpret_cast<uint32_t*>(item.result)) {
            *result = read ? 1u : 0u;
        }
        in.publish();
        signalCaller();
        break;
    }
    case kCmdCreateVertexBuffer: {
        auto* box = in.pointer<VertexBufferBox>();
        if (!in.isTruncated() && box != nullptr) {
            // The box was made when the command was recorded and is filled now. Later commands in
            // the stream reach the buffer through it, so the front end does not need to wait for
            // an answer.
            box->real = device.createVertexBuffer();
        }
        break;
    }
    case kCmdDeleteVertexBuffer: {
        auto* box = in.pointer<VertexBufferBox>();
        if (!in.isTruncated() && box != nullptr) {
            if (box->real != nullptr) {
                device.deleteVertexBuffer(box->real);
            }
            // The box is freed here and not by the front end, because commands recorded before the
            // deletion still name it until they have been replayed. No command after this one may
            // use it.
            VIREO_DELETE(box, kMemLabelGfxDevice);
        }
        break;
    }
    case kCmdUpdateVertexData: {
        auto* box = in.pointer<VertexBufferBox>();
        VertexDataDescriptor descriptor = in.value<VertexDataDescriptor>();
        if (in.isTruncated()) {
            break;
        }
        // The pointer inside the recorded descriptor is used only as a sign that vertex bytes
        // follow. It is replaced by the address of those bytes on this side before the buffer sees
        // the descriptor.
        if (descriptor.data != nullptr) {
            descriptor.data =
                in.dataBlock(descriptor.dataSize, isStreamedBlock(ring, descriptor.dataSize), scratchBytes);
        }
        if (!in.isTruncated() && boxedBuffer(box) != nullptr) {
            // Passed on before the data, so that the buffer knows of this use when its contents
            // arrive.
            if (box->deviceOutput.load(std::memory_order_relaxed) != 0) {
                box->real->useAsDeviceOutput();
            }
            box->real->updateVertexData(descriptor);
        }
        in.publish();
        break;
    }
    case kCmdUpdateIndexData: {
        auto* box = in.pointer<VertexBufferBox>();
        const uint32_t count = in.value<uint32_t>();
        const uint32_t topologyMask = in.value<uint32_t>();
        // At the limit the indices take 0x7ffffffe bytes, so twice the count cannot wrap in 32
        // bits.
        if (in.isTruncated() || count > 0x3fffffffu) {
            in.markTruncated();
            break;
        }
        const void* data = in.dataBlock(2u * count, isStreamedBlock(ring, 2u * count), scratchBytes);
        if (!in.isTruncated() && boxedBuffer(box) != nullptr) {
            // The count drops to 0 together with null data, so the buffer is not told of indices
            // that it cannot read.
            box->real->updateIndexData(IndexDataDescriptor{static_cast<const uint16_t*>(data),
                                                           data != nullptr ? count : 0u, topologyMask});
        }
        in.publish();
        break;
    }
    case kCmdDrawVertexBuffer: {
        const ThreadedDrawItem item = in.value<ThreadedDrawItem>();
        VertexBuffer* buffer = boxedBuffer(reinterpret_cast<const VertexBufferBox*>(item.box));
        // Without a buffer the draw is dropped. The item has been taken whole by then, so the next
        // command is found where it should be.
        if (!in.isTruncated() && buffer != nullptr) {
            buffer->draw(item.bindings, item.words[0], item.words[1], static_cast<int32_t>(item.words[2]),
                         item.words[3], item.words[4]);
        }
        in.publish();
        break;
    }
    case kCmdDrawCustomIndices: {
        const ThreadedDrawItem item = in.value<ThreadedDrawItem>();
        const uint32_t count = item.words[0];
        if (in.isTruncated() || count > 0x3fffffffu) {
            in.markTruncated();
            break;
        }
        // The indices always come as a streamed array, whatever their number, so there is no
        // choice by length here.
        const void* indices = in.streamedBlock(2u * count, scratchBytes);
        if (in.isTruncated()) {
            break;
        }
        VertexBuffer* buffer = boxedBuffer(reinterpret_cast<const VertexBufferBox*>(item.box));
        // Tested only after the indices have been read: a missing buffer drops the draw but may
        // not leave its indices in the stream.
        if (buffer != nullptr) {
            buffer->drawCustomIndices(item.bindings, static_cast<const uint16_t*>(indices), count,
                                      static_cast<int32_t>(item.words[1]), item.words[2], item.words[3],
                                      item.words[4]);
        }
        break;
    }
    case kCmdReleaseVertexBufferObjects:
    case kCmdRestoreVertexBufferStorage: {
        VertexBuffer* buffer = boxedBuffer(in.pointer<VertexBufferBox>());
        if (in.isTruncated() || buffer == nullptr) {
            break;
        }
        if (opcode == kCmdReleaseVertexBufferObjects) {
            buffer->releaseDeviceObjects();
        } else {
            buffer->restoreDeviceStorage();
        }
        break;
    }
    case kCmdUploadVertexStream: {
        const ThreadedStreamItem item = in.value<ThreadedStreamItem>();
        // The read position goes back before the array is read, whatever becomes of it.
        in.publishNow();
        if (in.isTruncated()) {
            break;
        }
        // A size below 0 counts as 0; the empty array is still read from the stream.
        const uint32_t size = item.value > 0 ? static_cast<uint32_t>(item.value) : 0u;
        VertexBuffer* buffer = boxedBuffer(reinterpret_cast<const VertexBufferBox*>(item.box));
        StreamWriteWindow window{};
        bool mapped = false;
        if (buffer != nullptr && device.isValidState()) {
            // Locked before the array is read, so that its bytes go from the ring straight into
            // the buffer's memory without a stop in the scratch.
            mapped = buffer->lockStream(window, item.stream);
            if (!mapped) {
                VIREO_REPORT_ERROR("A vertex stream could not be mapped; its upload is dropped");
            } else if (static_cast<uint64_t>(window.stride) * window.vertexCount < size) {
                // A stride of 16 and 100 vertices have room for 1600 bytes, so an upload of 1604
                // is dropped whole. The stream is unlocked right here and mapped goes back to
                // false, which prevents a second unlock below.
                VIREO_REPORT_ERROR("A vertex stream upload is larger than the stream; it is dropped");
                buffer->unlockStream(item.stream);
                mapped = false;
            }
        }
        // Runs in any case: with nothing mapped the bytes are consumed and dropped, which keeps
        // the stream in step.
        in.streamedArray(mapped ? window.data : nullptr, size);
        // The stream is unlocked even when the array was cut short, so that it does not stay
        // locked after a corrupt command.
        if (mapped) {
            buffer->unlockStream(item.stream);
        }
        break;
    }
    case kCmdSetStreamMode: {
        const ThreadedStreamItem item = in.value<ThreadedStreamItem>();
        VertexBuffer* buffer = boxedBuffer(reinterpret_cast<const VertexBufferBox*>(item.box));
        if (!in.isTruncated() && buffer != nullptr) {
            buffer->setStreamMode(item.stream, static_cast<uint8_t>(item.value));
        }
        break;
    }
    case kCmdSetIndexMode: {
        VertexBuffer* buffer = boxedBuffer(in.pointer<VertexBufferBox>());
        const bool volatileIndices = in.flag();
        if (!in.isTruncated() && buffer != nullptr) {
            buffer->setIndexMode(volatileIndices);
        }
        break;
    }
    case kCmdFillDynamicChunk: {
        struct Item {
            uint32_t channelMask, stride, vertexCount, indexCount, topology;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        // Formed in 64 bits, so that the check below sees the true size of the vertices.
        const uint64_t vertexBytes = static_cast<uint64_t>(item.stride) * item.vertexCount;
        // getChunk is told the channel mask and not the stride, so the stride in the stream has to
        // be the one that belongs to the mask; a larger one would write past the memory granted.
        // The two limits keep the byte counts of vertices and indices within 31 bits.
        if (item.stride != vertexStrideForMask(item.channelMask) || vertexBytes > 0x7fffffffu ||
            item.indexCount > 0x3fffffffu) {
            in.markTruncated();
            break;
        }
        DynamicVertexBuffer* chunk = device.getDynamicVertexBuffer();
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // The index address is asked for only when there are indices. A refusal leaves granted
        // false, and the arrays below are then consumed without being stored.
        const bool granted = chunk != nullptr && chunk->getChunk(item.channelMask, item.vertexCount,
                                                                 item.indexCount, item.topology, &vertices,
                                                                 item.indexCount != 0 ? &indices : nullptr);
        in.streamedArray(granted ? vertices : nullptr, static_cast<uint32_t>(vertexBytes));
        // With an index count of 0 the stream holds no index array, so none may be read.
        if (item.indexCount != 0) {
            in.streamedArray(granted ? indices : nullptr, 2u * item.indexCount);
        }
        if (granted && !in.isTruncated()) {
            chunk->releaseChunk(item.vertexCount, item.indexCount);
        }
        in.publish();
        break;
    }
    case kCmdDrawDynamicChunk: {
        const VertexInputBindings bindings = in.value<VertexInputBindings>();
        DynamicVertexBuffer* chunk = device.getDynamicVertexBuffer();
        // Draws from the device's shared dynamic buffer, so the chunk meant for this draw has to
        // be filled by a command earlier in the stream.
        if (!in.isTruncated() && chunk != nullptr) {
            chunk->drawChunk(bindings);
        }
        in.publish();
        break;
    }
    case kCmdCreateComputeBuffers: {
        const int32_t count = in.value<int32_t>();
        if (in.isTruncated()) {
            break;
        }
        if (!checkEntryCount(opcode, count)) {
            return ReplayStatus::kCorrupt;
        }
        ComputeProxy* proxies[kMaxCommandArrayEntries] = {};
        int32_t parameters[kMaxCommandArrayEntries] = {};
        for (int32_t i = 0; i < count; ++i) {
            // A null proxy keeps its place in the list with a parameter of 0, so that handle i
            // still belongs to proxy i when the results are handed out.
            proxies[i] = in.pointer<ComputeProxy>();
            parameters[i] = proxies[i] != nullptr ? proxies[i]->parameter : 0;
        }
        // Nothing is created from a list that was cut short, since the handles would have no
        // proxies to go to.
        if (in.isTruncated()) {
            break;
        }
        ComputeHandle handles[kMaxCommandArrayEntries] = {};
        device.createComputeBuffers(count, parameters, handles);
        for (int32_t i = 0; i < count; ++i) {
            if (proxies[i] != nullptr) {
                // Stored in the proxy for its later users; the recording side needs no answer.
                proxies[i]->handle = handles[i];
            }
        }
        in.publish();
        break;
    }
    case kCmdSetComputeConstants: {
        const int32_t count = in.value<int32_t>();
        if (in.isTruncated()) {
            break;
        }
        if (!checkEntryCount(opcode, count)) {
            return ReplayStatus::kCorrupt;
        }
        const uint32_t dirtyMask = in.value<uint32_t>();
        ComputeConstantBinding bindings[kMaxCommandArrayEntries] = {};
        for (int32_t i = 0; i < count; ++i) {
            bindings[i].buffer = in.value<ComputeHandle>();
            for (int32_t& word : bindings[i].words) {
                word = in.value<int32_t>();
            }
        }
        const uint32_t size = in.value<uint32_t>();
        // The device takes the size as a signed number, so the upper half of the unsigned range is
        // refused.
        if (in.isTruncated() || size > 0x7fffffffu) {
            in.markTruncated();
            break;
        }
        // Always streamed, and null for a size of 0. The bindings were copied into a local array,
        // so they stay valid while this reads on.
        const void* constants = in.streamedBlock(size, scratchBytes);
        if (!in.isTruncated()) {
            device.setComputeConstants(count, bindings, dirtyMask, constants, static_cast<int32_t>(size));
        }
        in.publish();
        break;
    }
    case kCmdSetComputeResources: {
        // Each list's count is checked before its entries fill the fixed arrays.
        int32_t pairsA[kMaxCommandArrayEntries * 2] = {};
        int32_t words[kMaxCommandArrayEntries] = {};
        int32_t pairsB[kMaxCommandArrayEntries * 2] = {};
        int32_t triples[kMaxCommandArrayEntries * 3] = {};
        int32_t* const lists[4] = {pairsA, words, pairsB, triples};
        // The number of words per entry of the four lists, in the order they follow each other in
        // the stream. Two entries in the third list are 4 words, and 16 in the last one are 48,
        // which is just what its array holds.
        constexpr int32_t kWidths[4] = {2, 1, 2, 3};
        int32_t counts[4] = {};
        for (int list = 0; list < 4 && !in.isTruncated(); ++list) {
            counts[list] = in.value<int32_t>();
            if (in.isTruncated()) {
                break;
            }
            if (!checkEntryCount(opcode, counts[list])) {
                return ReplayStatus::kCorrupt;
            }
            for (int32_t i = 0; i < counts[list] * kWidths[list]; ++i) {
                lists[list][i] = in.value<int32_t>();
            }
        }
        // The device is called only after the four lists have been read whole, so a fault in the
        // last one does not leave the first ones bound.
        if (!in.isTruncated()) {
            device.setComputeResources(counts[0], pairsA, counts[1], words, counts[2], pairsB, counts[3],
                                       triples);
        }
        in.publish();
        break;
    }

    case kCmdSetUnorderedAccessBuffer: {
        const int32_t index = in.value<int32_t>();
        const ComputeHandle buffer = in.value<ComputeHandle>();
        if (!in.isTruncated()) {
            device.setUnorderedAccessBuffer(index, buffer);
        }
        break;
    }
    case kCmdDrawGeneratedVertices:
    case kCmdDrawGeneratedVerticesIndirect: {
        // The topology, then the vertex and instance counts, or the argument buffer and its offset.
        const int32_t topology = in.value<int32_t>();
        // Read as unsigned because it is either a vertex count or a buffer handle; the casts below
        // pick the meaning by opcode.
        const uint32_t second = in.value<uint32_t>();
        const int32_t third = in.value<int32_t>();
        if (in.isTruncated()) {
            break;
        }
        if (opcode == kCmdDrawGeneratedVertices) {
            device.drawGeneratedVertices(topology, static_cast<int32_t>(second), third);
        } else {
            device.drawGeneratedVerticesIndirect(topology, static_cast<ComputeHandle>(second), third);
        }
        break;
    }

    case kCmdCreateRenderColorSurface:
    case kCmdCreateRenderDepthSurface: {
        auto* proxy = in.pointer<ThreadedRenderSurface>();
        int32_t w[8] = {};
        // A colour surface is described by 8 words and a depth surface by 7. Reading 8 for both
        // would take the opcode of the next command.
        const uint32_t count = opcode == kCmdCreateRenderColorSurface ? 8u : 7u;
        if (const void* p = in.bytes(4 * count)) {
            std::memcpy(w, p, 4 * count);
        }
        if (in.isTruncated() || proxy == nullptr) {
            break;
        }
        if (opcode == kCmdCreateRenderColorSurface) {
            device.createRenderColorSurface(proxy->real, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        } else {
            device.createRenderDepthSurface(proxy->real, w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
        }
        in.publish();
        break;
    }
    case kCmdDestroyRenderSurface: {
        auto* proxy = in.pointer<ThreadedRenderSurface>();
        if (in.isTruncated() || proxy == nullptr) {
            break;
        }
        RenderSurfaceHandle copy = proxy->real;
        // A proxy without a surface of its own, as for the back buffer, has nothing to destroy in
        // the device, but the proxy is still freed below. The device gets the address of a local
        // copy.
        if (copy != nullptr) {
            device.destroyRenderSurface(&copy);
        }
        VIREO_DELETE(proxy, kMemLabelGfxDevice);
        in.publish();
        break;
    }
    case kCmdDiscardContents: {
        auto* proxy = in.pointer<ThreadedRenderSurface>();
        if (in.isTruncated() || proxy == nullptr) {
            break;
        }
        // A back-buffer proxy is resolved to the surface the device has at this moment. Null is
        // left for a proxy that has no surface and is not the back buffer, and nothing is
        // discarded then.
        RenderSurfaceHandle copy = resolveSurface(device, proxy, proxy->isColor != 0, false);
        if (copy != nullptr) {
            device.discardContents(&copy);
        }
        in.publish();
        break;
    }
    case kCmdSetRenderTargetsWithoutFlags:
    case kCmdSetRenderTargets: {
        // The colour array is sent at full length whatever the count is, so the item has one size;
        // the entries beyond colorCount are ignored.
        struct Item {
            uint64_t colors[kMaxColorSurfaces];
            uint64_t depth;
            int32_t colorCount, mipLevel, cubeFace;
            uint32_t padding;
        };
        const Item item = in.value<Item>();
        // Only one of the two commands is followed by a flags word.
        const uint32_t flags = opcode == kCmdSetRenderTargets ? in.value<uint32_t>() : 0u;
        if (in.isTruncated()) {
            break;
        }
        // The count indexes two fixed arrays in the loop below, so it is checked before the first
        // use.
        if (item.colorCount < 0 || item.colorCount > kMaxColorSurfaces) {
            in.markTruncated();
            break;
        }
        RenderSurfaceHandle colors[kMaxColorSurfaces] = {};
        for (int32_t i = 0; i < item.colorCount; ++i) {
            colors[i] = resolveSurface(device, reinterpret_cast<const ThreadedRenderSurface*>(item.colors[i]),
                                       true, true);
            // Catches what resolveSurface leaves as null, such as a proxy that has no surface and
            // is not the back buffer; the device's back-buffer surface takes its place.
            if (colors[i] == nullptr) {
                colors[i] = device.getBackBufferColorSurface();
            }
        }
        RenderSurfaceHandle depth =
            resolveSurface(device, reinterpret_cast<const ThreadedRenderSurface*>(item.depth), false, true);
        if (depth == nullptr) {
            depth = device.getBackBufferDepthSurface();
        }
        if (opcode == kCmdSetRenderTargets) {
            device.setRenderTargets(item.colorCount, colors, depth, item.mipLevel, item.cubeFace, flags);
        } else {
            device.setRenderTargetsWithoutFlags(item.colorCount, colors, depth, item.mipLevel, item.cubeFace);
        }
        in.publish();
        break;
    }
    case kCmdResolveColorSurface:
    case kCmdResolveDepthSurface: {
        auto* first = in.pointer<ThreadedRenderSurface>();
        auto* second = in.pointer<ThreadedRenderSurface>();
        if (in.isTruncated()) {
            break;
        }
        if (opcode == kCmdResolveColorSurface) {
            device.resolveColorSurface(resolveSurface(device, first, true, false),
                                       resolveSurface(device, second, true, false));
        } else {
            // The colour flag matters for back-buffer proxies: the first surface then becomes the
            // back buffer's colour surface, the second its depth surface.
            device.resolveDepthSurface(resolveSurface(device, first, true, false),
                                       resolveSurface(device, second, false, false));
        }
        in.publish();
        break;
    }
    case kCmdSetSurfaceOption: {
        struct Item {
            uint64_t surface;
            int32_t option, value;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        auto* proxy = reinterpret_cast<const ThreadedRenderSurface*>(item.surface);
        // For a null proxy the test stops before isColor is read. The surface is null in that
        // case, because a missing one does not mean the back buffer here.
        device.setSurfaceOption(resolveSurface(device, proxy, proxy == nullptr || proxy->isColor != 0, false),
                                item.option, item.value);
        in.publish();
        break;
    }
    case kCmdTouchRenderSurface: {
        auto* proxy = in.pointer<ThreadedRenderSurface>();
        if (in.isTruncated() || proxy == nullptr) {
            break;
        }
        device.touchRenderSurface(resolveSurface(device, proxy, proxy->isColor != 0, false));
        in.publish();
        break;
    }
    case kCmdUpdateExternalTexture: {
        const auto texture = in.value<TextureId>();
        auto* nativeTexture = in.pointer<void>();
        if (!in.isTruncated()) {
            device.updateExternalTexture(texture, nativeTexture);
        }
        break;
    }
    case kCmdGrabIntoRenderTexture: {
        struct Item {
            uint64_t source, destination;
            int32_t x, y, width, height;
        };
        const Item item = in.value<Item>();
        if (in.isTruncated()) {
            break;
        }
        // A missing source means the back buffer, whereas a missing destination stays null.
        device.grabIntoRenderTexture(
            resolveSurface(device, reinterpret_cast<const ThreadedRenderSurface*>(item.source), true, true),
            resolveSurface(device, reinterpret_cast<const ThreadedRenderSurface*>(item.destination), true,
                           false),
            item.x, item.y, item.width, item.height);
        in.publish();
        break;
    }
    case kCmdReplyCapabilities: {
        // The record is filled here and then copied into the reply slot by sendReply, which sets
        // the status word last, so the front end does not see a half-written answer.
        GraphicsCapsRecord record;
        writeGraphicsCapsRecord(getGraphicsCaps(), record);
        sendReply(ring, &record, sizeof(record));
        break;
    }
    default:
        // The next word is read as an opcode; the previous command stays the last one that ran.
        reportUnknownOpcode(opcode);
        return ReplayStatus::kContinue;
    }
    if (in.isTruncated()) {
        reportTruncated(opcode);
        previousOpcode = opcode;
        return ReplayStatus::kCorrupt;
    }
    previousOpcode = opcode;
    return status;
}

} // namespace vireo
