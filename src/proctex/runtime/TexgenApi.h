#pragma once
// The procedural texture runtime's C-style interface: a fixed pool of runtime instances, the callbacks
// through which the runtime allocates memory and reports events, packages loaded from blobs, their inputs
// and outputs, render requests, the run loop and the fetching of finished output images. Every entry
// point takes plain handles, pointers and integers and returns a TexgenResult code; nothing is thrown.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;

// The runtime's one table of result codes.
enum TexgenResult : int32_t {
    kTexgenSuccess = 0,
    kTexgenIndexOutOfRange = 1,       // input or output index, or an entry of an output index list
    kTexgenPackageNotLoaded = 2,      // invalid or damaged blob, or an allocation failure
    kTexgenDataNotAligned = 6,        // package data not aligned to 4 bytes
    kTexgenInvalidInstance = 7,       // null instance handle, or not one of the pool's instances
    kTexgenInvalidPackage = 9,        // null package handle (texgenCreatePackage: null result pointer)
    kTexgenPackageBusy = 10,          // the package's run loop is active
    kTexgenTypeMismatch = 12,         // value type does not match the input's declared type
    kTexgenTypeNotSupported = 14,     // value type not supported
    kTexgenNoFreeInstance = 15,       // all 8 instances are in use
    kTexgenInvalidArgument = 16,      // null result or data pointer, callback index above 12, zero count
    kTexgenTypeOutOfRange = 17,       // value type above 10
    kTexgenOutputNotReady = 18,       // output not ready
    kTexgenInitialisationFailed = 19, // the processor lacks SSE2
    kTexgenSettingsPending = 21,      // a settings change that a caller waits for is still pending
    kTexgenEmptyOutputList = 22,      // empty output list
    kTexgenUnknownOutputId = 23,      // output id not in the package's output table
    kTexgenShuttingDown = 24,         // the instance is shutting down
    kTexgenUnsupportedVersion = 30,   // unsupported interface major version
    kTexgenUnsupportedFlags = 31,     // unsupported creation flags
};

// What the runtime passes to each callback (index: role).
enum TexgenCallbackIndex : int32_t {
    kTexgenCallbackProgress = 0,       // (package, steps done, steps in total)
    kTexgenCallbackOutputReady = 2,    // (package, output index, request tag)
    kTexgenCallbackBudgetExceeded = 3, // (package, 0 for memory kind 0, 16 for kinds 1-4)
    kTexgenCallbackRequestDone = 4,    // (package, request tag)
    kTexgenCallbackAllocate = 5,       // (byte size, alignment) -> block or null
    kTexgenCallbackFree = 6,           // (block)
    kTexgenCallbackOutputBuffer = 8,   // (package, tag, output, level, row pitch, byte size, 16) -> memory
    kTexgenCallbackHostImage = 9,      // (package, input value word, input index, &host image, &descriptor)
    kTexgenCallbackHostImageRelease = 10, // (package, input value word, input index, host image)
    kTexgenCallbackResultHandOver = 11,   // (package, event, node index, pixels or null, byte size)
    kTexgenCallbackNodeEvaluation = 12,   // (package, tag, 0 before and 1 after, node index)
};
inline constexpr int32_t kTexgenCallbackCount = 13;

// The callback signatures by index; texgenSetCallback takes any of them as a TexgenCallback.
using TexgenCallback = void (*)();
using TexgenProgressCallback = void (*)(TexgenPackage* package, uint32_t done, uint32_t total);
using TexgenOutputReadyCallback = void (*)(TexgenPackage* package, uint32_t outputIndex, uint32_t tag);
using TexgenBudgetCallback = void (*)(TexgenPackage* package, uint32_t kind);
using TexgenRequestDoneCallback = void (*)(TexgenPackage* package, uint32_t tag);
using TexgenAllocateCallback = void* (*)(size_t size, size_t alignment);
using TexgenFreeCallback = void (*)(void* block);
using TexgenOutputBufferCallback = void* (*)(TexgenPackage* package, uint32_t tag, uint32_t outputIndex,
                                             uint32_t level, uint32_t* rowPitch, size_t bytes,
                                             uint32_t align);
// What the host tells the runtime about an image it supplies for an image input (the first 32 bytes of
// the host's image record, which the runtime copies). The fields keep their order; on 64-bit the pixel
// pointer takes 8 bytes and every later field moves by 4, with 4 bytes of padding at the end. Before it
// asks the host, the runtime fills width, height and format with what the node would like and sets the
// first reserved byte to 1.
struct HostImageDescriptor {
    void* pixels;
    // Bytes 0-1: the row length in pixels, rows lying that many pixels apart (0: the width); bytes 2-4 are
    // not read (a host may keep its own record of the image there). A compressed stream keeps its length
    // in bytes 0-3 instead.
    uint8_t layout[5];
    // Source channel of red, green and blue in bits 0-1, 2-3 and 4-5 (0 stands for the identity 0xE4).
    uint8_t swizzle;
    uint8_t reserved0[2];
    uint32_t width;
    uint32_t height;
    uint8_t format; // source format code in the low five bits (kHostImage... below)
    uint8_t reserved1[3];
};
static_assert(sizeof(HostImageDescriptor) == 32, "the descriptor is 32 bytes on 64-bit");

// Source format codes of a host image (the others give no image): bit 4 marks 16-bit channels, bit 0
// block compression.
inline constexpr uint8_t kHostImageRgba8 = 0;       // red, green, blue, alpha bytes
inline constexpr uint8_t kHostImageBc1 = 1;         // 4 x 4 blocks of 8 bytes
inline constexpr uint8_t kHostImageCompressed = 2;  // a compressed stream (its length in the layout)
inline constexpr uint8_t kHostImageRgb8 = 8;        // red, green, blue bytes; alpha reads 255
inline constexpr uint8_t kHostImageBc2 = 9;         // 4 x 4 blocks of 16 bytes
inline constexpr uint8_t kHostImageGrey8 = 12;      // one 8-bit value
inline constexpr uint8_t kHostImageRgba16 = 16;     // four 16-bit channels
inline constexpr uint8_t kHostImageBc3 = 17;        // 4 x 4 blocks of 16 bytes
inline constexpr uint8_t kHostImageRgb16 = 24;      // three 16-bit channels; alpha reads 255
inline constexpr uint8_t kHostImageTwoChannel = 25; // two single-channel blocks of 8 bytes each
inline constexpr uint8_t kHostImageGrey16 = 28;     // one full-range 16-bit value
inline constexpr uint8_t kHostImageFormatMask = 0x1F;
// The largest side of a host image (log2 12); larger ones give no image.
inline constexpr uint32_t kHostImageMaxSide = 4096;

using TexgenHostImageCallback = void (*)(TexgenPackage* package, uintptr_t value, uint32_t inputIndex,
                                         void** hostImage, HostImageDescriptor* descriptor);
using TexgenHostImageReleaseCallback = void (*)(TexgenPackage* package, uintptr_t value, uint32_t inputIndex,
                                                void* hostImage);
using TexgenHandOverCallback = void (*)(TexgenPackage* package, uint32_t event, uint32_t node, void* pixels,
                                        size_t bytes);
using TexgenNodeEvaluationCallback = void (*)(TexgenPackage* package, uint32_t tag, uint32_t phase,
                                              uint32_t node);

// Events of the result hand-over callback.
inline constexpr uint32_t kTexgenHandOverKeep = 1;    // the result's pixels are about to be freed
inline constexpr uint32_t kTexgenHandOverForget = 4;  // the kept copy is no longer needed
inline constexpr uint32_t kTexgenHandOverRestore = 6; // fill this fresh buffer with the kept copy

// The interface version the runtime serves (major version 1; the low 16 bits are not checked).
inline constexpr uint32_t kTexgenInterfaceVersion = 0x10003;

inline constexpr int kTexgenMaxWorkers = 32;
inline constexpr int kTexgenMemoryKinds = 5;

// A worker byte of kTexgenWorkerExcluded keeps that worker away from the package's work.
inline constexpr uint8_t kTexgenWorkerExcluded = 1;

// Settings of a package (88 bytes, passed by pointer and copied).
struct TexgenSettings {
    uint8_t reserved0[4];
    uint8_t workers[kTexgenMaxWorkers]; // 1 excludes that worker from this package's work
    uint8_t reserved1[32];
    uint32_t memoryLimits[kTexgenMemoryKinds]; // bytes per memory kind, 0 for none
};
static_assert(sizeof(TexgenSettings) == 88, "the settings record is 88 bytes");

struct TexgenInputInfo {
    uint32_t id;
    uint32_t type;   // the top four bits of the input's first descriptor word
    uint32_t* value; // the input's current value words in the evaluation state
};

struct TexgenOutputInfo {
    uint32_t id;
    uint32_t width; // 0 with the height when the size is not fixed in the package
    uint32_t height;
    uint8_t format; // bits 4-11 of the output entry's format word
    uint8_t mips;   // bits 0-3
    uint32_t state; // 0 nothing produced, 1 ready, 2 already fetched
};

// One fetched output (16 bytes): the output state record before its state byte.
struct TexgenOutputData {
    void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t channelOrder; // 228 for the identity order, else 0
    uint8_t mipCount;
    uint8_t reserved;
};
static_assert(sizeof(TexgenOutputData) == 16, "the fetched output record is 16 bytes");

// Flags of texgenQueueRender, texgenSetInput and texgenFetchOutput.
inline constexpr uint32_t kTexgenRenderById = 2;             // list entries (fetch: first) are output ids
inline constexpr uint32_t kTexgenRenderMarker = 0x800;       // a render that evaluates nothing
inline constexpr uint32_t kTexgenInputNoValue = 0x800;       // an input change without value words
inline constexpr uint32_t kTexgenRenderListInPlace = 0x1000; // the caller's index list is copied later
// Flags of texgenRun.
inline constexpr uint32_t kTexgenRunOnThread = 1;
inline constexpr uint32_t kTexgenRunKeepThread = 2;

// Input value types.
inline constexpr uint32_t kTexgenValueImage = 5; // a pointer-sized handle carried as the pointer itself
inline constexpr uint32_t kTexgenValueTypeMax = 10;

int32_t texgenCreateInstance(TexgenInstance** out, void* user, uint32_t version, int32_t flags);
int32_t texgenDestroyInstance(TexgenInstance* instance);
int32_t texgenSetCallback(TexgenInstance* instance, int32_t index, TexgenCallback callback);
int32_t texgenCreatePackage(TexgenPackage** out, TexgenInstance* instance, const void* data, uint32_t size,
                            const TexgenSettings* settings);
int32_t texgenReleasePackage(TexgenPackage* package);
int32_t texgenGetInputInfo(TexgenPackage* package, uint32_t index, TexgenInputInfo* out);
int32_t texgenSetInput(TexgenPackage* package, uint32_t flags, uint32_t index, uint32_t type,
                       const void* value, uint32_t tag);
int32_t texgenGetOutputInfo(TexgenPackage* package, uint32_t index, TexgenOutputInfo* out);
int32_t texgenQueueRender(TexgenPackage* package, uint32_t flags, const uint32_t* outputs, uint32_t count,
                          uint32_t tag);
int32_t texgenCancelRenders(TexgenPackage* package);
int32_t texgenRun(TexgenPackage* package, uint32_t flags);
int32_t texgenApplySettings(TexgenPackage* package, uint32_t noWait, const TexgenSettings* now,
                            const TexgenSettings* later, uint32_t delay);
// Hands each ready output's converted chain to the caller, who frees its pixels (as the instance's free
// callback would); the runtime forgets them.
int32_t texgenFetchOutput(TexgenPackage* package, uint32_t flags, uint32_t first, uint32_t count,
                          TexgenOutputData* out);

} // namespace vireo
