#pragma once
// ProceduralTextureService: the one engine-side service that turns procedural materials into textures. It
// owns a worker thread that runs generation jobs from a queue, and a processor-usage mode that sets how
// much of the machine that work may take.
//
// This is its least form, for the script calls that read and set the mode and stop the generation: the
// worker thread (idle until there is work), the mode, the queue of jobs with its discard, and the texture
// runtime's instance with the engine's callbacks installed. Nothing queues jobs yet: the procedural
// materials that would generate textures are not built.

#include "core/containers/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo {

class Object;
struct TexgenInstance;
struct TexgenPackage;
struct HostImageDescriptor;

// The class of procedural package assets, whose class callbacks make the service once the graphics
// device exists and destroy it at the end.
inline constexpr int32_t kProceduralPackageClassId = 184;

// The processor-usage modes: 1 (the start) uses one processor at the lowest worker priority, 2 half of
// the processors and 0 and 3 all of them; in modes 2 and 3 the worker runs at normal priority.
inline constexpr int32_t kProceduralModeAllProcessors = 0;
inline constexpr int32_t kProceduralModeOneProcessor = 1;
inline constexpr int32_t kProceduralModeHalfProcessors = 2;
inline constexpr int32_t kProceduralModeAllProcessorsNormalPriority = 3;

// One unit of work: the material to generate.
struct ProceduralJob {
    Object* material = nullptr;
};

class ProceduralTextureService {
public:
    ProceduralTextureService() = default;
    ~ProceduralTextureService();
    ProceduralTextureService(const ProceduralTextureService&) = delete;
    ProceduralTextureService& operator=(const ProceduralTextureService&) = delete;

    // Starts the worker (lowest priority) and sets mode 1.
    void create();
    // Stops and joins the worker and destroys the queued jobs; nothing when not created.
    void destroy();

    // Stores a mode of 0 to 3 and sets the worker's priority for it; another value is reported and
    // changes nothing.
    void setMode(int32_t mode);
    int32_t getMode() const { return mode.load(std::memory_order_relaxed); }

    // Destroys every queued job.
    void discardQueuedJobs();
    // True when no job is queued or running.
    bool isEpochIdle();
    // Blocks until isEpochIdle, polling at a fixed interval (scene loads would pass their progress record:
    // this form has no materials to count in it).
    void waitForEpoch();

    int32_t getQueuedJobCount();
    const Thread& getWorker() const { return worker; }
    // The texture runtime's instance (null when it could not be created).
    TexgenInstance* getRuntimeInstance() const { return runtimeInstance; }
    // The engine's texture memory level, 0 to kProceduralMemoryLevelHighest.
    int32_t getMemoryLevel() const { return memoryLevel.load(std::memory_order_relaxed); }

    // The runtime's callbacks, installed when the instance is made (allocate 5, free 6, host image 9,
    // host image release 10, memory budget 3, output ready 2).
    static void* onRuntimeAllocate(size_t size, size_t alignment);
    static void onRuntimeFree(void* block);
    static void onRuntimeImageInput(TexgenPackage* package, uintptr_t value, uint32_t inputIndex,
                                    void** hostImage, HostImageDescriptor* descriptor);
    static void onRuntimeImageRelease(TexgenPackage* package, uintptr_t value, uint32_t inputIndex,
                                      void* hostImage);
    static void onRuntimePassDone(TexgenPackage* package, uint32_t kind);
    static void onRuntimeOutputReady(TexgenPackage* package, uint32_t outputIndex, uint32_t tag);

private:
    static uint32_t workerMain(void* service);
    void createRuntimeInstance();

    Thread worker;
    Semaphore workSemaphore;
    Mutex queuedLock;
    Mutex currentLock;
    DynamicArray<ProceduralJob*> queuedJobs;
    ProceduralJob* currentJob = nullptr;
    std::atomic<int32_t> mode{kProceduralModeOneProcessor};
    std::atomic<uint8_t> waiting{0};
    std::atomic<bool> quitRequested{false};
    TexgenInstance* runtimeInstance = nullptr;
    std::atomic<int32_t> memoryLevel{0};
};

// The highest texture memory level; the budget callback raises the level up to it.
inline constexpr int32_t kProceduralMemoryLevelHighest = 3;

// The single service: made by createProceduralTextureService (after the graphics device exists) and
// destroyed by destroyProceduralTextureService; null before and after.
ProceduralTextureService* getProceduralTextureService();
void createProceduralTextureService();
void destroyProceduralTextureService();

// Discards the queued generation jobs and, when wait is set, waits until no work of the current load is
// left. Nothing without the service.
void stopProceduralGeneration(bool wait);

} // namespace vireo
