#pragma once
// CommandReplayer: the render-thread half of the threaded device. It owns the real device, runs the render
// thread, reads the command stream that ThreadedGraphicsDevice writes and calls the real device. Without a
// render thread it replays recorded bytes (a recorded frame, a captured list) on the calling thread.
//
// Every read of a command checks what it reads: an unknown opcode or an item that would reach past the
// recorded bytes is reported and ends the replay of those bytes; nothing is read beyond them.

#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/device/DeviceTypes.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class CapturedCommandList;
class GraphicsDevice;
class Thread;

// What reading one command did.
enum class ReplayStatus : uint8_t {
    kContinue, // the command ran; read the next one
    kStop,     // the stop command ran: the render loop ends
    kCorrupt,  // an unknown opcode or a truncated command: reported, nothing more is read from these bytes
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

    // Reads and runs exactly one command of the ring.
    ReplayStatus executeCommand(ThreadedStreamBuffer& ring);
    // Runs every command of a read-only ring over recorded bytes, in order; false after the report of a
    // corrupt command (the rest of the bytes are not read).
    bool replayRecordedBytes(const void* data, uint32_t size);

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
    // The previous opcode for the reports.
    void reportUnknownOpcode(uint32_t opcode) const;
    void reportTruncated(uint32_t opcode) const;

    ThreadedStreamBuffer* mainRing = nullptr;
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
