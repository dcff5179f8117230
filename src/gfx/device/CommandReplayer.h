#pragma once
// CommandReplayer: the render-thread half of the threaded device. It owns the real device, runs the render
// thread, reads the command stream that ThreadedGraphicsDevice writes and calls the real device. Without a
// render thread it replays recorded bytes (a recorded frame, a captured list) on the calling thread.
//
// Every read of a command checks what it reads: an item that would reach past the recorded bytes is
// reported and ends the replay of those bytes; nothing is read beyond them. An unknown opcode is reported
// (with the last command that ran) and the word after it is read as the next opcode.

#include "core/containers/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/MaterialPropertyBlock.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class CapturedCommandList;
class GraphicsDevice;
class Thread;

// What reading one command did.
enum class ReplayStatus : uint8_t {
    kContinue, // the command ran, or an unknown opcode was reported; read the next one
    kStop,     // the stop command ran: the render loop ends
    kCorrupt,  // a truncated or malformed command: reported, nothing more is read from these bytes
};

class CommandReplayer {
public:
    CommandReplayer(ThreadedStreamBuffer* mainRing);
    ~CommandReplayer();
    CommandReplayer(const CommandReplayer&) = delete;
    CommandReplayer& operator=(const CommandReplayer&) = delete;

    // Builds the back end of the type and, when startThread, the render thread that drives it; null (and no
    // thread) when the back end cannot be created.
    GraphicsDevice* createRealDevice(RendererType type, bool startThread, bool alternateD3D9Mode);
    // The same over a back end already made (made with the device label; the replayer owns it from here).
    GraphicsDevice* adoptRealDevice(GraphicsDevice* device, bool startThread);
    GraphicsDevice* getRealDevice() const { return realDevice; }
    bool hasRenderThread() const { return renderThread != nullptr; }
    // True on the render thread itself (which holds the back end while it replays).
    bool isOnRenderThread() const;

    // Reads and runs exactly one command of the ring.
    ReplayStatus executeCommand(ThreadedStreamBuffer& ring);
    // Runs the commonest small commands (matrices, colours, rectangles, state handles, immediate-mode
    // vertices) straight from the ring while each one's bytes are already readable whole; returns at the
    // first other command, or at one not yet readable whole, for executeCommand to read. The same calls in
    // the same order as executeCommand makes for them.
    void replayReadySmallCommands(ThreadedStreamBuffer& ring);
    // Runs every command of a read-only ring over recorded bytes, in order; false after the report of a
    // corrupt command (the rest of the bytes are not read). writerRingSize: the size of the ring the bytes
    // were recorded into, which decides how their data blocks travel (0: the bytes' own size).
    bool replayRecordedBytes(const void* data, uint32_t size, uint32_t writerRingSize = 0);

    // The reader's half of a reply slot: reads the capacity and the slot from the ring and answers with the
    // bytes. An answer must be shorter than the slot (a full slot would make the front end wait for a
    // second one): one that is not is refused with a report and the status kReplyRefused. False when
    // refused or when the slot cannot be read.
    bool sendReply(ThreadedStreamBuffer& ring, const void* data, uint32_t size);

    // Replays a captured list to its end on the calling thread (no render thread); false after the report
    // of a corrupt command in it.
    bool runCapturedList(CapturedCommandList* list);
    // Captured lists being replayed, innermost last.
    int32_t getListDepth() const { return listDepth; }
    static constexpr int32_t kListStackDepth = 4;

    // The front end's half of the synchronous commands.
    void waitForRenderWorker();
    void signalCaller() { signalSemaphore.signal(); }
    // Returns once fence commands up to the number have run (wrapping signed comparison).
    void waitForWorkerFence(int32_t fence);
    int32_t getPassedFenceCount() const { return passedFences.load(std::memory_order_acquire); }
    uint32_t getPresentedFrame() const { return presentedFrame.load(std::memory_order_acquire); }
    void waitFrameSemaphore() { frameSemaphore.wait(); }
    void signalFrameSemaphore() { frameSemaphore.signal(); }
    // The statistics the render thread last published.
    void fetchWorkerStats(FrameStats& out);
    bool ownsDevice() const { return ownsDeviceFlag.load(std::memory_order_acquire) != 0; }

    static uint32_t renderThreadMain(void* replayer);

private:
    bool startRenderThread();
    // The ring to read next: the innermost list's, else the given base ring.
    ThreadedStreamBuffer& activeRing(ThreadedStreamBuffer& base) {
        return listDepth > 0 ? listRings[listDepth - 1] : base;
    }
    bool pushCapturedList(CapturedCommandList* list);
    void popCapturedList();
    // Drops the lists above the depth (after a corrupt command in one of them).
    void unwindCapturedLists(int32_t depth);
    // Reports carry the opcode and the last command that ran.
    void reportUnknownOpcode(uint32_t opcode) const;
    void reportTruncated(uint32_t opcode) const;
    // False, after a report, for a count outside 0..16 (the commands' fixed arrays hold 16 entries).
    bool checkEntryCount(uint32_t opcode, int32_t count);
    // Whether a data block of the length, read from the ring now, comes as a streamed array.
    bool isStreamedBlock(const ThreadedStreamBuffer& ring, uint32_t length) const {
        return listDepth == 0 &&
               static_cast<int64_t>(length) > static_cast<int64_t>(dataBlockRingSize(ring) / 2);
    }

    // The size that decides whether a data block of the ring being read (at list depth 0) came in place or
    // streamed: the writer's ring size.
    uint32_t dataBlockRingSize(const ThreadedStreamBuffer& ring) const {
        return recordedRingSize != 0 ? recordedRingSize : ring.getSize();
    }

    ThreadedStreamBuffer* mainRing = nullptr;
    // The writer's ring size of the recorded bytes being replayed (0: none).
    uint32_t recordedRingSize = 0;
    // Data blocks and arrays that arrive streamed.
    DynamicArray<uint8_t> scratchBytes;
    // A recorded property block's arrays, copied out of the stream for the call.
    DynamicArray<PropertyBlockEntry> recordedEntries;
    DynamicArray<uint32_t> recordedValues;
    Thread* renderThread = nullptr;
    GraphicsDevice* realDevice = nullptr;
    Semaphore frameSemaphore;
    Semaphore signalSemaphore;
    Mutex statisticsLock;
    FrameStats statisticsCopy;
    std::atomic<int32_t> passedFences{0};
    std::atomic<uint32_t> presentedFrame{0};
    std::atomic<uint8_t> ownsDeviceFlag{1};
    ThreadedStreamBuffer listRings[kListStackDepth];
    CapturedCommandList* listStack[kListStackDepth] = {};
    int32_t listDepth = 0;
    bool quit = false;
    uint32_t previousOpcode = 0;
};

} // namespace vireo
