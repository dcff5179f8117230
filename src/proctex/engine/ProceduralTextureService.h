#pragma once
// ProceduralTextureService: the one engine-side service that turns procedural materials into textures. It
// owns one instance of the texture runtime, one worker thread that links packages and runs generation
// jobs, and the lists through which the main thread hands work to that worker and takes finished images
// back: input changes, queued jobs, finished jobs and materials scheduled for linking. The main thread
// uploads finished images once per frame (update), and the scene loader waits through it until every
// material of its load is generated (waitForEpoch).
//
// Locks and their order: the materials' input lock before the link lock; input-change before queued; animated
// before link before scheduled; queued before current. Every other lock is taken alone. Waits poll at a short
// fixed interval and give up with a report after a generous limit, so that a stuck worker cannot hang a scene
// load or a destruction for ever.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "proctex/engine/ProceduralTextureServiceRuntime.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo {

struct LoadProgress;
class ProceduralTextureAsset;
struct TexgenInstance;
struct TexgenPackage;
struct HostImageDescriptor;

// The processor-usage modes: 1 (the start) uses one processor at the lowest worker priority, 2 half of
// the processors and 0 and 3 all of them; in modes 2 and 3 the worker runs at normal priority.
inline constexpr int32_t kProceduralModeAllProcessors = 0;
inline constexpr int32_t kProceduralModeOneProcessor = 1;
inline constexpr int32_t kProceduralModeHalfProcessors = 2;
inline constexpr int32_t kProceduralModeAllProcessorsNormalPriority = 3;

// The bits of a procedural material's flag word that the service reads and writes.
inline constexpr uint32_t kProceduralFlagAnimated = 0x4;            // inputs driven by time, every frame
inline constexpr uint32_t kProceduralFlagGenerateAfterLink = 0x40;  // generate once the link is done
inline constexpr uint32_t kProceduralFlagBroken = 0x800;            // never linked or generated again
inline constexpr uint32_t kProceduralFlagFinalPassPending = 0x2000; // put the runtime back after the job
inline constexpr uint32_t kProceduralFlagForgotten = 0x4000;        // the service holds nothing of it

// Loading behaviours that do not generate while the game runs until asked.
inline constexpr int32_t kProceduralLoadingDoNothing = 0;
inline constexpr int32_t kProceduralLoadingDoNothingAndCache = 5;

// One queued input value: the components of a float or integer input, as floats, and the texture
// instance id of an image input (0 otherwise).
struct ProceduralInputValue {
    float components[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t textureInstanceId = 0;
};

// One generated image: the runtime's fetched record (pixels from the runtime's allocate callback, width,
// height, format, channel order, mip count, of which a mip count of 0 means "from the size") and a
// spare word.
struct ProceduralOutputImage {
    void* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t channelOrder = 0;
    uint8_t mipCount = 0;
    uint8_t reserved = 0;
    uint32_t spare = 0;
};

using ProceduralInputValueMap = TreeMap<String, ProceduralInputValue, kMemLabelProceduralTexture>;
using ProceduralOutputImageMap =
    TreeMap<ProceduralTextureAsset*, ProceduralOutputImage, kMemLabelProceduralTexture>;

class ProceduralServiceMaterial;

// One unit of work: the material, the input changes to apply before generating (a later value for a
// name replaces the earlier) and the images generated for its output textures.
struct ProceduralJob {
    ProceduralServiceMaterial* material = nullptr;
    ProceduralInputValueMap inputValues;
    ProceduralOutputImageMap outputImages;
};

// What the service needs of a procedural material: its flag word, its load epoch and loading behaviour,
// its runtime package, and the operations the worker and the main thread run on it. The procedural
// material derives from this; the service holds materials only through it.
class ProceduralServiceMaterial {
public:
    virtual ~ProceduralServiceMaterial() = default;

    virtual uint32_t getProceduralFlags() const = 0;
    // Sets (or clears) the given bits, leaving the others as they are.
    virtual void setProceduralFlags(uint32_t bits) = 0;
    virtual void clearProceduralFlags(uint32_t bits) = 0;
    // The service's load epoch when the material was made.
    virtual int32_t getLoadEpoch() const = 0;
    virtual int32_t getLoadingBehaviour() const = 0;
    virtual int32_t getMaterialInstanceId() const = 0;
    // The runtime package of the material's package instance; null while it has none.
    virtual TexgenPackage* getPackageHandle() const = 0;
    // The resolved package asset (compared by identity only); null when none resolves.
    virtual const void* getPackageAsset() const = 0;
    // The pass index (0 to 3) and the target quality of the runtime's passes.
    virtual int32_t getPassIndex() const = 0;
    virtual void setPassIndex(int32_t index) = 0;
    virtual int32_t getTargetQuality() const = 0;

    // Worker (or main thread while the material has no package instance): one input change.
    virtual void applyInputValue(const String& name, const ProceduralInputValue& value) = 0;
    // Worker: one generation into the job's images; true keeps the job for upload.
    virtual bool runGeneration(ProceduralOutputImageMap& images) = 0;
    // Worker: frees the converted pixels of the image inputs after the final pass.
    virtual void releaseImageInputs() = 0;
    // Main thread: time-driven inputs, once a frame while the material is animated.
    virtual void updateAnimation(float now) = 0;
    // Main thread: one generated image into one of the material's output textures.
    virtual void uploadOutput(ProceduralTextureAsset* texture, const ProceduralOutputImage& image) = 0;
    // Worker: the pixels of the image input at runtime input index, as descriptor asks (see the
    // generation pass). Without image inputs the request is reported and left unfilled.
    virtual void supplyImageInput(uint32_t inputIndex, HostImageDescriptor* descriptor);
};

// A texture that receives an output of the generation in progress, with the uid the last link gave it.
struct ProceduralOutputTarget {
    ProceduralTextureAsset* texture = nullptr;
    uint32_t linkedUid = 0;
};

class ProceduralTextureService {
public:
    ProceduralTextureService() = default;
    ~ProceduralTextureService();
    ProceduralTextureService(const ProceduralTextureService&) = delete;
    ProceduralTextureService& operator=(const ProceduralTextureService&) = delete;

    // Makes the runtime instance with the engine's callbacks, starts the worker (lowest priority) and sets
    // mode 1.
    void create();
    // Stops and joins the worker, destroys the runtime instance and every job; nothing when not created.
    // The wait for the worker is bounded by the wait limit: false, with an error report and nothing
    // destroyed, when the worker did not stop in time (a later call tries again).
    bool destroy();

    // ---- main-thread operations ----
    void queueGeneration(ProceduralServiceMaterial* material);
    void queueForcedGeneration(ProceduralServiceMaterial* material);
    void scheduleLink(ProceduralServiceMaterial* material);
    void queueInputValue(ProceduralServiceMaterial* material, String name, const ProceduralInputValue& value);
    // Removes every trace of a material being destroyed; returns once the worker no longer uses its
    // package instance (or, with a report, after the wait limit).
    void forgetMaterial(ProceduralServiceMaterial* material);
    // The same for every material whose resolved package asset is package (no flag is set).
    void forgetPackage(const void* package);
    void discardQueuedJobs();
    void trackAnimated(ProceduralServiceMaterial* material);
    // The current job's images become a copy of images (the disk cache's path).
    void setCurrentJobOutputs(const ProceduralOutputImageMap& images);
    bool isMaterialBusy(ProceduralServiceMaterial* material);
    bool isEpochIdle();
    // Blocks until isEpochIdle; on the main thread it runs update meanwhile. Progress may be null.
    void waitForEpoch(LoadProgress* progress);
    // Blocks until the material is not busy; false.
    bool waitForMaterial(ProceduralServiceMaterial* material);
    // The per-frame step: wakes the worker when there is work, drops unclaimed input changes, animates,
    // uploads at most budget + 1 finished jobs and, with discardQueued, empties the queued list.
    void update(bool discardQueued);

    // Stores a mode of 0 to 3 and sets the worker's priority for it; another value is reported and
    // changes nothing.
    void setMode(int32_t mode);
    int32_t getMode() const { return mode.load(std::memory_order_relaxed); }

    int32_t getLoadEpoch() const { return loadEpoch.load(std::memory_order_acquire); }
    // A scene load begins: the materials made from now on belong to the new epoch.
    void beginLoadEpoch() { loadEpoch.fetch_add(1, std::memory_order_acq_rel); }

    // ---- worker side ----
    // Links the scheduled materials, then runs the first queued job.
    void runNextJob();
    void linkScheduled();
    // Links materials at once on the calling thread, under the link lock like the worker's links, so that
    // no two links ever run together (they share the material being linked and the package assets' marks).
    // A relink after an input change calls it holding the material's input lock: input lock first.
    void linkMaterialsNow(DynamicArray<ProceduralServiceMaterial*>& materials);
    // Generation pass helpers the worker's material calls: the output map of the generation in progress.
    void clearOutputMap();
    void mapOutput(uint32_t key, ProceduralTextureAsset* texture, uint32_t linkedUid);
    // The runtime pass settings of a material (see the generation pass).
    void configureRuntimePass(ProceduralServiceMaterial* material, bool useProgress, bool advance);
    void beginMaterialPass();
    ProceduralServiceMaterial* getCurrentMaterial();

    // ---- state read by tests and callers ----
    int32_t getQueuedJobCount();
    int32_t getFinishedJobCount();
    int32_t getInputChangeCount();
    int32_t getScheduledCount();
    size_t getAnimatedCount() const { return animatedMaterials.size(); }
    // The input values of the queued job of material, or of its input-change record (queued first);
    // false when it has neither.
    bool copyPendingInputValues(ProceduralServiceMaterial* material, ProceduralInputValueMap& values);
    bool isWaiting() const { return waiting.load(std::memory_order_relaxed) != 0; }
    const Thread& getWorker() const { return worker; }
    // The texture runtime's instance (null when it could not be created).
    TexgenInstance* getRuntimeInstance() const { return runtimeInstance; }

    // The runtime's callbacks, installed when the instance is made (allocate 5, free 6, host image 9,
    // host image release 10, pass done 3, output ready 2).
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
    bool hasPendingWork();
    void wakeWorker();
    void dropInputChanges();
    void animateMaterials();
    void uploadFinishedJobs();
    void uploadJob(ProceduralJob* job);
    void destroyJob(ProceduralJob* job);
    void freeJobImages(ProceduralJob* job);
    bool takeQueuedInputChange(ProceduralServiceMaterial* material);
    void removeScheduled(ProceduralServiceMaterial* material);
    void removeAnimated(ProceduralServiceMaterial* material);
    void destroyQueuedJobsOf(ProceduralServiceMaterial* material);
    void freeFinishedJobsOf(ProceduralServiceMaterial* material);
    template <typename Matches> void destroyQueuedJobsWhere(Matches matches);
    template <typename Matches> void freeFinishedJobsWhere(Matches matches);
    template <typename Busy> void waitWhileCurrent(Busy busy);
    bool materialQualifiesAfterLink(ProceduralServiceMaterial* material) const;
    bool materialHasWork(ProceduralServiceMaterial* material, bool countInputChanges, bool ofEpochOnly);

    TreeMap<uint32_t, ProceduralOutputTarget, kMemLabelProceduralTexture> outputMap;
    std::atomic<int32_t> loadEpoch{0};
    DynamicArray<ProceduralJob*> inputChanges{kMemLabelProceduralTexture};
    DynamicArray<ProceduralJob*> queuedJobs{kMemLabelProceduralTexture};
    DynamicArray<ProceduralJob*> finishedJobs{kMemLabelProceduralTexture};
    DynamicArray<ProceduralServiceMaterial*> scheduledMaterials{kMemLabelProceduralTexture};
    Thread worker;
    Mutex queuedLock;
    Mutex finishedLock;
    Mutex currentLock;
    Mutex scheduledLock;
    Mutex inputChangeLock;
    ProceduralJob* currentJob = nullptr;
    ProceduralServiceMaterial* lastMaterial = nullptr;
    Mutex lastMaterialLock;
    DynamicArray<ProceduralServiceMaterial*> animatedMaterials{kMemLabelProceduralTexture};
    std::atomic<int32_t> mode{kProceduralModeOneProcessor};
    Mutex linkLock;
    Mutex animatedLock;
    std::atomic<uint8_t> waiting{0};
    Semaphore workSemaphore;
    std::atomic<int32_t> wakePending{0};
    std::atomic<bool> quitRequested{false};
    std::atomic<bool> workerStopped{false}; // set by the worker as it leaves its loop
    TexgenInstance* runtimeInstance = nullptr;
    bool created = false;
};

// The single service: made by createProceduralTextureService (after the graphics device exists) and
// destroyed by destroyProceduralTextureService; null before and after.
ProceduralTextureService* getProceduralTextureService();
void createProceduralTextureService();
void destroyProceduralTextureService();
// Frees the runtime blocks kept for reuse (the service's destruction does it too).
void releaseKeptProceduralRuntimeBlocks();

// Discards the queued generation jobs and, when wait is set, waits until no work of the current load is
// left. Nothing without the service.
void stopProceduralGeneration(bool wait);

// The per-step job budget: how many jobs the worker runs per wake-up and how many finished jobs beyond
// the first one update uploads. At least 1 (a smaller value is reported and ignored).
int32_t getProceduralJobBudget();
void setProceduralJobBudget(int32_t budget);

// How long a wait of the service polls before it gives up with an error report, in seconds (positive;
// another value is reported and ignored).
double getProceduralWaitLimit();
void setProceduralWaitLimit(double seconds);

// The process-wide lock of every procedural material's input reads and writes: the worker applies queued
// values while scripts read them. Every link takes it before the link lock (a relink from an input change
// already holds it), never the reverse.
Mutex& getProceduralInputLock();

// The link step, installed by the package asset's linking: links a batch of scheduled materials on the
// worker under the link lock. Without it nothing is linked and the materials stay as they are.
using ProceduralLinkFunction = void (*)(DynamicArray<ProceduralServiceMaterial*>& materials);
void setProceduralLinkFunction(ProceduralLinkFunction link);

} // namespace vireo
