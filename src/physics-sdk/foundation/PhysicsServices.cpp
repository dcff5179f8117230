/*
 * Owns the single services object and runs its lifetime, its error reports and the process-wide
 * stack settings. Creation installs an allocator, builds the object and counts a reference; the
 * object is destroyed, and the allocator uninstalled, once the references are gone and no
 * observers remain. Reports from the free functions reach the object's report method, which
 * records the code under a lock and passes the text to the user's stream. The stack limits are
 * separate atomics, so they outlive the object and can be read without it.
 */
#include "physics-sdk/foundation/PhysicsServices.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace vireo::physicssdk {

namespace {

PhysicsServices* g_physicsServices = nullptr;
// Static, so that it exists without any allocation and can serve the allocation of the services
// object itself.
DefaultPhysicsAllocator g_defaultPhysicsAllocator;

// The temporary stack limit starts at 64 KiB with automatic sizing on; the query budget at 16 records.
constexpr uint32_t kDefaultTempStackLimit = 64 * 1024;
constexpr uint32_t kDefaultQueryStackBudget = 16 * 280;
// Atomic: SDK threads may start side by side, each adjusting the limit.
std::atomic<uint32_t> g_tempStackLimit{kDefaultTempStackLimit};
std::atomic<bool> g_tempStackAutoSized{true};
std::atomic<uint32_t> g_queryStackBudget{kDefaultQueryStackBudget};

// The refused five-argument allocation of the default allocator reports from this line of its source.
constexpr int32_t kDefaultAllocatorRefusalLine = 31;

// The global pointer is cleared before the delete, so an event that reaches handleEvent during
// destruction no longer matches and cannot destroy the object twice. The allocator is uninstalled
// last, after the object's memory has gone back.
void servicesDestroyGlobal() {
    PhysicsServices* services = g_physicsServices;
    g_physicsServices = nullptr;
    sdkDelete(services);
    installPhysicsAllocator(nullptr);
}

} // namespace

// ---- the free report functions ----

PhysicsServices* getPhysicsServices() {
    // Stops the process here instead of handing out null; code that may run without services uses
    // findPhysicsServices.
    if (g_physicsServices == nullptr) {
        __builtin_trap();
    }
    return g_physicsServices;
}

PhysicsServices* findPhysicsServices() {
    return g_physicsServices;
}

// Returns false whatever the stream answers, so a failing function can report and return in one
// statement, as reportInvalidOperation does. The services must exist, or the lookup traps.
bool reportPhysicsError(PhysicsErrorCode code, const char* file, int32_t line, bool* ignoreOut,
                        const char* format, ...) {
    PhysicsServices* services = getPhysicsServices();
    va_list arguments;
    va_start(arguments, format);
    services->report(code, file, line, ignoreOut, format, arguments);
    va_end(arguments);
    return false;
}

bool reportInvalidOperation(const char* message, const char* file, int32_t line) {
    // The message is passed through as text: a '%' in it is not a conversion.
    return reportPhysicsError(kPhysicsErrorInvalidOperation, file, line, nullptr, "%s", message);
}

// ---- the services object ----

PhysicsServices::PhysicsServices() {
    // Allocates through the SDK, so an allocator must already be installed when the object is
    // constructed.
    m_debuggerLink = sdkNew<RemoteDebuggerConnection>(kPhysicsTagDebuggerLink);
}

PhysicsServices::~PhysicsServices() {
    if (m_debuggerLink != nullptr) {
        sdkDelete(m_debuggerLink);
        m_debuggerLink = nullptr;
    }
    releaseObservers();
}

PhysicsAllocator* PhysicsServices::getAllocator() const {
    return getInstalledPhysicsAllocator();
}

// Reading clears the code, so a second call without a new report in between gives 0.
int32_t PhysicsServices::takeLastError() {
    const int32_t code = m_lastError;
    m_lastError = 0;
    return code;
}

// Clearing also re-arms the record, since report stores a first code only while this one is 0.
// After reports with codes 2 and then 4, the first error is 2 and the last is 4.
int32_t PhysicsServices::takeFirstError() {
    const int32_t code = m_firstError;
    m_firstError = 0;
    return code;
}

// Passing 0 only turns automatic sizing back on and keeps the number: after 32768 and then 0, the
// limit is still 32768, and thread starts can lower it further.
void PhysicsServices::setTempStackLimit(uint32_t bytes) {
    if (bytes != 0) {
        g_tempStackLimit.store(bytes, std::memory_order_relaxed);
    }
    g_tempStackAutoSized.store(bytes == 0, std::memory_order_relaxed);
}

void PhysicsServices::setQueryStackBudget(uint32_t bytes) {
    g_queryStackBudget.store(bytes, std::memory_order_relaxed);
}

bool PhysicsServices::report(PhysicsErrorCode code, const char* file, int32_t line, bool* ignoreOut,
                             const char* format, va_list arguments) {
    // Held until the stream has returned, so reports from several threads arrive one at a time; a
    // slow stream makes other reporting threads wait.
    ScopedPhysicsLock lock(&m_mutex);
    // Recorded before the stream is checked, so the error codes work without a stream too.
    m_lastError = code;
    if (m_firstError == 0) {
        m_firstError = code;
    }
    if (m_outputStream == nullptr) {
        return false;
    }
    if (code == kPhysicsErrorAssertion) {
        const int32_t answer = m_outputStream->assertionFailed(format, file, line);
        // The flag is only ever set to true here, so the caller must initialise it to false.
        if (answer == kAssertionIgnore && ignoreOut != nullptr) {
            *ignoreOut = true;
        }
        return answer == kAssertionBreak;
    }
    deliverFormatted(code, file, line, format, arguments);
    return false;
}

// Formats into the stack buffer, or into a heap buffer whose bound doubles until the text fits, and hands
// the text to the stream.
void PhysicsServices::deliverFormatted(PhysicsErrorCode code, const char* file, int32_t line,
                                       const char* format, va_list arguments) {
    char stackText[kReportBufferSize + 1];
    va_list pass;
    // Formatting uses up an argument list, and the text may be formatted several times, so each
    // pass works on its own copy.
    va_copy(pass, arguments);
    const int needed = std::vsnprintf(stackText, sizeof(stackText), format, pass);
    va_end(pass);
    const char* text = stackText;
    char* heap = nullptr;
    // The result of vsnprintf leaves out the terminator: 160 characters still fit the 161 bytes,
    // and 161 characters go to the heap.
    if (needed > static_cast<int>(kReportBufferSize)) {
        heap = static_cast<char*>(physicsAllocate(kReportBufferSize + 1, kPhysicsTagGrownReport));
        uint32_t bound = kReportBufferSize;
        // A text of 500 characters is tried at 320, which is too small, and then fits at 640. The
        // last bound tried is 1310720, the first doubling past the limit; longer text is delivered
        // cut off.
        while (heap != nullptr && bound < kReportBoundLimit) {
            bound *= 2;
            char* grown = static_cast<char*>(physicsReallocate(heap, bound + 1));
            // A failed reallocation leaves the old block valid, so heap keeps pointing to it and
            // it is still freed at the end.
            if (grown == nullptr) {
                break; // the text of the previous bound (or the stack's) is delivered
            }
            heap = grown;
            va_copy(pass, arguments);
            const int written = std::vsnprintf(heap, bound + 1, format, pass);
            va_end(pass);
            // Moved to the heap only once that buffer holds formatted text; until then the cut-off
            // stack text remains the one to deliver.
            text = heap;
            if (written <= static_cast<int>(bound)) {
                break;
            }
        }
    }
    if (code == kPhysicsErrorPrint) {
        m_outputStream->print(text);
    } else {
        m_outputStream->report(code, text, file, line);
    }
    // The text is gone after this, so a stream that wants to keep it must copy it during the call.
    physicsFreeIfSet(heap);
}

void PhysicsServices::release() {
    // The check keeps an extra release from wrapping the unsigned count.
    if (m_referenceCount != 0) {
        --m_referenceCount;
    }
    if (m_referenceCount != 0) {
        return;
    }
    // Cleared before the observers are counted: if some remain, handleEvent needs this flag to be
    // false to destroy the object when the list empties.
    m_held = false;
    if (observerCount() == 0 && g_physicsServices == this) {
        // Deletes this object, so no member may be touched after the call.
        servicesDestroyGlobal();
    }
}

// Finishes a release that observers held up. While a reference is held, an emptied observer list
// changes nothing.
void PhysicsServices::handleEvent(int32_t code, PhysicsObserver*) {
    if (code == kObserverEventListEmpty && !m_held && g_physicsServices == this) {
        servicesDestroyGlobal();
    }
}

// The allocator counts only when the object is created; while it exists, a later call's allocator
// is ignored. errorOut is written unconditionally and must not be null.
PhysicsServices* createPhysicsServices(uint32_t version, PhysicsOutputStream* stream,
                                       PhysicsAllocator* allocator, int32_t* errorOut) {
    *errorOut = kPhysicsErrorNone;
    if (version != kPhysicsServicesVersion) {
        *errorOut = kPhysicsErrorInvalidOperation;
        return nullptr;
    }
    if (g_physicsServices == nullptr) {
        // Installed before the object is built, because the object and its debugger link are
        // allocated through it.
        installPhysicsAllocator(allocator != nullptr ? allocator : &g_defaultPhysicsAllocator);
        g_physicsServices = sdkNew<PhysicsServices>(kPhysicsTagServices);
        if (g_physicsServices == nullptr) {
            installPhysicsAllocator(nullptr);
            *errorOut = kPhysicsErrorOutOfMemory;
            return nullptr;
        }
    }
    g_physicsServices->setOutputStream(stream);
    // Set again on each call, because the object may have lost its last reference and survived
    // only through observers; this stops their event from destroying it under the new holder.
    g_physicsServices->m_held = true;
    ++g_physicsServices->m_referenceCount;
    return g_physicsServices;
}

uint32_t getPhysicsTempStackLimit() {
    return g_tempStackLimit.load(std::memory_order_relaxed);
}

bool isPhysicsTempStackAutoSized() {
    return g_tempStackAutoSized.load(std::memory_order_relaxed);
}

uint32_t getPhysicsQueryStackBudget() {
    return g_queryStackBudget.load(std::memory_order_relaxed);
}

// With a limit of 65536, a stack of 100000 bytes lowers it to 50000; a later stack of 262144 bytes
// has a half of 131072 and changes nothing.
uint32_t adjustPhysicsTempStackLimitForThread(uint32_t stackSize) {
    uint32_t current = g_tempStackLimit.load(std::memory_order_relaxed);
    if (!g_tempStackAutoSized.load(std::memory_order_relaxed)) {
        return current;
    }
    // The limit only moves down, to half the smallest stack seen, however the starts interleave.
    const uint32_t half = stackSize / 2;
    while (half < current) {
        // A failed exchange loads the present limit into current, so the loop tests again and
        // gives up if another thread has already gone as low or lower.
        if (g_tempStackLimit.compare_exchange_weak(current, half, std::memory_order_relaxed)) {
            return half;
        }
    }
    return current;
}

// ---- the default allocator ----

void* DefaultPhysicsAllocator::allocateTagged(size_t, int32_t, const char*, int32_t, bool) {
    reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, kDefaultAllocatorRefusalLine, nullptr,
                       "the default allocator has no tagged debug allocation");
    return nullptr;
}

void* DefaultPhysicsAllocator::allocate(size_t size, int32_t) {
    // malloc(0) may return null, which a caller would take for exhausted memory, so one byte is
    // requested instead.
    return std::malloc(size == 0 ? 1 : size);
}

void* DefaultPhysicsAllocator::reallocate(void* pointer, size_t size) {
    // A size of 0 could free the block; asking for one byte keeps a valid pointer that the caller
    // still owns. A null pointer acts as a new allocation.
    return std::realloc(pointer, size == 0 ? 1 : size);
}

void DefaultPhysicsAllocator::free(void* pointer) {
    std::free(pointer);
}

} // namespace vireo::physicssdk
